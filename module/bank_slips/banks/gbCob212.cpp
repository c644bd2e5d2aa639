#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace {

Regras regras() {
  return {QStringLiteral("212"), QStringLiteral(" Banco Original S/A"), comum::DigitoAgCart3Nosso10,
          comum::LivreAgCart3Conv7Nosso10, comum::FormatarAg5Ced8, Arquivos::Recusados, {}};
}

}  // namespace

GB_CLASSE_BANCO(212, regras)
