/*
 * Describes bank 212 entirely with shared comum functions for digit, free field and printing,
 * adding only code and name.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob212 {

Regras regras() {
  return {QStringLiteral("212"), QStringLiteral(" Banco Original S/A"), comum::DigitoAgCart3Nosso10,
          comum::LivreAgCart3Conv7Nosso10, comum::FormatarAg5Ced8, Arquivos::Recusados, {}};
}

}  // namespace cob212

GB_CLASSE_BANCO(212, cob212::regras)
