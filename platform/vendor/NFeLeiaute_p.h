#pragma once
// The NF-e 4.00 layout tree (groups, elements and attributes in schema order) that the
// converter writes by and the schema check reads by.
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vendor::nfe {

struct No {
  QString nome;
  QByteArray nome8;  // nome in UTF-8, as the XML writer and checker compare it
  QString id;       // the layout id ("I02")
  QStringList ids;  // every id the builders write it under
  QString tipo;     // elements and attributes: the value type; empty for groups
  QString parte;    // the TX2 part that opens an occurrence
  QString quandoId; // variants of a choice: the field that selects them
  QStringList quandoValores;
  QString comId;    // a variant that also needs this field present
  QStringList idsU;           // ids, quandoId and comId in upper case, as the values are keyed
  QString quandoIdU, comIdU;
  // The same as numbers: an id's place among the layout's ids in order (-1: none).
  std::vector<int> idsN;
  int quandoIdN = -1, comIdN = -1;
  QList<QByteArray> quandoValores8;  // quandoValores in UTF-8, as the converter keeps values
  // The type read once (N, D, C and E), for checking plain ASCII values without a QString.
  struct Tipo {
    char k = 0;  // 0: only the general check
    int mn = 0, mx = 0, inteiros = 0, decMin = 0, decMax = 0;
    QList<QByteArray> lista;
  } tipoLido;
  bool elemento = false, atributo = false, obrigatorio = false, repete = false, escolha = false;
  bool transparente = false;  // a choice without an element of its own
  No* pai = nullptr;
  std::vector<No*> filhos;
};

struct Leiaute {
  No* raiz = nullptr;
  std::vector<std::unique_ptr<No>> nos;
  std::map<QString, No*> porId;              // upper-case id -> first element with it
  std::map<QString, const No*> escolhaDoId;  // upper-case id -> the choice that holds it
  std::set<QString> foraDoLeiaute;           // upper-case whole field ids without an element
  std::vector<QString> ids;                  // porId's ids in order: an id's number is its place
  int numero(const QString& idU) const;      // -1: not a layout id
};

const Leiaute& LeiauteNFe();

// Whether a value fits an element's type (see the table's header).
bool ValorAtendeTipo(const QString& tipo, const QString& valor);
// The same for a node's type and a UTF-8 value.
bool ValorAtendeTipo(const No& no, const char* valor, size_t tamanho);

}  // namespace vendor::nfe
