#pragma once
// Bank slips on the modality form: which page's controls hold a slip's code for each paying
// bank, the tests of a typed code, and the typed line turned into its bar code.
#include <QString>

#include <optional>
#include <vector>

struct TPaginaBoleto {
  int banco;
  int cnab240;            // 237 only: 1 the "CNAB 240" page, 0 the other one; -1 any other bank
  const char* sub;        // the slip sub-page
  const char* codigo;     // code edit
  const char* layout;     // radio group: 0 bar code, 1 typed line
  const char* rotulo;     // label that shows the chosen layout
  const char* limpa;      // clear button
  const char* formas;     // forms of payment whose codes are tested on leaving the edit
  const char* bancoForn;  // supplier-bank edit that must be filled first, or null
  enum TEnter { Comum, Aparado, ComColunas } enter;  // trims the code / writes both code columns
  bool guardaCodigo;      // stores the tested code (or the bar code of a typed line)
};

// In the order the paying banks are compared.
const std::vector<TPaginaBoleto>& PaginasBoleto();
// The page of a paying bank; 237 chooses by the PagFor layout. Null for a bank without one.
const TPaginaBoleto* PaginaBoleto(double banco, const QString& leiautePagfor);

// Bar code from a 47-digit typed line: positions 1-3, 4, 33, 34-47, 5-9, 11-20, 22-31. A shorter
// line gives a shorter code.
QString LinhaDigitavelParaCodigoBarras(const QString& linha);

// The box a code left in an edit deserves: wrong length (also too short to reach the check
// digits), then wrong check digits; nothing for a sound code.
std::optional<QString> ChecaCodigoBoleto(const QString& codigo, bool linhaDigitavel);

// The box of a code that does not reach the last position of its layout.
QString MensagemCodigoCurto(int posicaoMaxima, int tamanho);
