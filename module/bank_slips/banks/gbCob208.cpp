/*
 * Describes bank 208 with the shared comum rules; formatar passes on the digit from the same
 * function that regras() registers, so print and calculation agree.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob208 {

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  comum::FormatarAgCart2Nosso11(t, ag, nosso, cart, especie, uso, comum::DigitoCorrespondente(t));
}

Regras regras() {
  return {QStringLiteral("208"), QStringLiteral("BTG Pactual"), comum::DigitoCorrespondente,
          comum::LivreCorrespondente, formatar, Arquivos::Nenhum, {}};
}

}  // namespace cob208

GB_CLASSE_BANCO(208, cob208::regras)
