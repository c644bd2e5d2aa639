/*
 * Describes bank 643 with the shared digit and free field for agency, cart(3) and nosso(10). Its
 * printed texts show ced without a digit, and nosso with the digit attached without a dash.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob643 {

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  const QString dv = comum::DigitoAgCart3Nosso10(t);
  ag = Z(f.ag, 4) + u'/' + Z(f.ced, 7);
  nosso = Z(f.ag, 4) + u'/' + Z(f.cart, 3) + u'/' + Z(f.nosso, 10) + dv;
  uso = f.uso;
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
}

Regras regras() {
  return {QStringLiteral("643"), QStringLiteral("Banco Pine S/A"), comum::DigitoAgCart3Nosso10,
          comum::LivreAgCart3Conv7Nosso10, formatar, Arquivos::Recusados, {}};
}

}  // namespace cob643

GB_CLASSE_BANCO(643, cob643::regras)
