#pragma once
// TX2 document text: field lines "id=value", blocks opened by INCLUIR... and closed by
// SALVAR... markers, and header lines before the first block. Reading checks the grammar
// only; what the fields mean is the converter's.
#include <QString>

#include <vector>

namespace vendor::tx2 {

struct Campo {
  QString id;     // as written (ids compare without case)
  QString valor;  // up to the end of the line
  int linha = 0;  // 1-based
};

struct Bloco {
  QString nome;  // "" for a document (INCLUIR), "ITEM", "COBRANCA", a part's name, or a group's
  bool parte = false;  // opened with "INCLUIRPARTE="
  int linha = 0;
  // Fields and sub-blocks in text order: each entry is a field (bloco < 0) or a sub-block.
  struct Entrada {
    int campo = -1, bloco = -1;
  };
  std::vector<Campo> campos;
  std::vector<Bloco> blocos;
  std::vector<Entrada> ordem;
};

struct Texto {
  std::vector<Campo> cabecalho;  // lines before the first block
  std::vector<Bloco> documentos; // the outermost blocks
  // Directives to the component after the documents ("ignorarmodo=true": send in the
  // normal mode whatever the component's mode).
  std::vector<Campo> diretivas;
};

// Raises Exception with a Portuguese message naming the line when the text breaks the
// grammar: a line that is neither a field nor a marker, a block closed by another name or
// never closed, a closing marker without its opening one, a field outside every block after
// the first one (but a directive).
Texto Ler(const QString& texto);

}  // namespace vendor::tx2
