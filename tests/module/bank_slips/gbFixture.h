#pragma once
// A slip filled from a small table row, and the bank operations called as the slip calls them.

#include <QString>
#include <memory>
#include <ostream>

#include "module/bank_slips/gbCobranca.h"

#include "support/QStringPrint.h"

namespace gbteste {

// Fields of a slip by the short names of the bank rules; the bank-use field is "  U1 " unless
// a row says otherwise, so T(uso), uso and uso(7) differ.
struct Entrada {
  QString ag, dvag, posto, conta, dvconta, tipoconta, tipocontrato, contrato, dvcontrato, corr,
      agcorr, uso = "  U1 ", ced, dvced, conv, emp, cart, nosso, parcela, juliana;
  TDateTime venc;
  TEspecieDocumento especie = edDuplicataMercantil;
  int cobrancaRegistrada = 1;
  int tipoImpressao = 0;
  bool ced7 = false;
  int imprimirDigito = 0;
  int regraPadrao = 0;
};

// What a bank answers; FormatarBoleto starts from "AG0", "NN0", "CA0", "ES0", "US0", so an
// output the bank leaves alone shows as that.
struct Esperado {
  QString dv, livre, ag, nosso, cart, especie, uso;
};

struct Caso {
  Entrada in;
  Esperado out;
};

std::unique_ptr<TgbTitulo> Titulo(const QString& banco, const Entrada& e = {});
Esperado Responde(const QString& banco, const Entrada& e);
// Checks every row against the bank and that every free field has 25 characters.
void Confere(const QString& banco, std::initializer_list<Caso> casos);

}  // namespace gbteste
