/*
 * Describes bank 457 with shared functions; formatar only hands the cart(2) and nosso(11) digit,
 * the one regras registers, to the shared layout.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob457 {

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  comum::FormatarAgCart2Nosso11(t, ag, nosso, cart, especie, uso, comum::DigitoCart2Nosso11(t));
}

Regras regras() {
  return {QStringLiteral("457"), QStringLiteral("UY3"), comum::DigitoCart2Nosso11,
          comum::LivreAgCart2Nosso11Conta7, formatar, Arquivos::Nenhum, {}};
}

}  // namespace cob457

GB_CLASSE_BANCO(457, cob457::regras)
