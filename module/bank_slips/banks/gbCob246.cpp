#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace {

Regras regras() {
  return {QStringLiteral("246"), QStringLiteral("ABC do Brasil"), comum::DigitoAgCart3Nosso10,
          comum::LivreAgCart3Conv7Nosso10, comum::FormatarAg5Ced8, Arquivos::Recusados, {}};
}

}  // namespace

GB_CLASSE_BANCO(246, regras)
