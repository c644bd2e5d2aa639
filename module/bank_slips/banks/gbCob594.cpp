/*
 * Describes bank 594 with shared functions; formatar hands the digit over agency, cart(3) and
 * nosso(10), the one regras registers, to the shared nosso(11) layout.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob594 {

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  comum::FormatarNosso11(t, ag, nosso, cart, especie, uso, comum::DigitoAgCart3Nosso10(t));
}

Regras regras() {
  return {QStringLiteral("594"), QStringLiteral("ASA SCD."), comum::DigitoAgCart3Nosso10,
          comum::LivreAgCart3Conv7Nosso10, formatar, Arquivos::Recusados, {}};
}

}  // namespace cob594

GB_CLASSE_BANCO(594, cob594::regras)
