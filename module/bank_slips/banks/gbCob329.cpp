#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace {

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  comum::FormatarNosso11(t, ag, nosso, cart, especie, uso, comum::DigitoCart2Nosso11(t));
}

Regras regras() {
  return {QStringLiteral("329"), QStringLiteral("QI SCD"), comum::DigitoCart2Nosso11,
          comum::LivreAgCart2Nosso11Conta7, formatar, Arquivos::Nenhum, {}};
}

}  // namespace

GB_CLASSE_BANCO(329, regras)
