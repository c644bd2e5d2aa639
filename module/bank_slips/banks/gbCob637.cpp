/*
 * Describes bank 637 with the shared digit and free field for agency, cart(3) and nosso(10), and
 * its own printed texts.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob637 {

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  const QString dv = comum::DigitoAgCart3Nosso10(t);
  ag = Z(f.ag, 4) + u'/' + CedW(f.ced) + f.dvced;
  // Only the first ten characters of nosso are printed: 123456789012 shows as 1234567890.
  nosso = Z(f.ag, 4) + u'/' + Z(f.cart, 3) + u'/' + Z(f.nosso.left(10), 10) + u'-' + dv;
  comum::UsoSePreenchido(f.uso, uso);
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
}

Regras regras() {
  return {QStringLiteral("637"), QStringLiteral("Banco Sofisa S.A."), comum::DigitoAgCart3Nosso10,
          comum::LivreAgCart3Conv7Nosso10, formatar, Arquivos::Recusados, {}};
}

}  // namespace cob637

GB_CLASSE_BANCO(637, cob637::regras)
