/*
 * Describes bank 246 entirely through shared digit, free field and print functions; nothing is
 * computed here.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob246 {

Regras regras() {
  return {QStringLiteral("246"), QStringLiteral("ABC do Brasil"), comum::DigitoAgCart3Nosso10,
          comum::LivreAgCart3Conv7Nosso10, comum::FormatarAg5Ced8, Arquivos::Recusados, {}};
}

}  // namespace cob246

GB_CLASSE_BANCO(246, cob246::regras)
