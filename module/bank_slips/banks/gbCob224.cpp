/*
 * Sets up bank 224 on the shared agency, cart(3) and nosso(10) rules; only the printed texts are
 * its own. formatar takes its digit from the same function that regras registers, so the slip and
 * the rules agree.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob224 {

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  const QString dv = comum::DigitoAgCart3Nosso10(t);
  ag = Z(f.ag, 4) + u'/' + Z(f.ced, 9) + f.dvced;
  nosso = Z(f.ag, 4) + u'/' + Z(f.cart, 3) + u'/' + Z(f.nosso, 10) + u'-' + dv;
  uso = f.uso;
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
}

Regras regras() {
  return {QStringLiteral("224"), QStringLiteral("BANCO FIBRA"), comum::DigitoAgCart3Nosso10,
          comum::LivreAgCart3Conv7Nosso10, formatar, Arquivos::Nenhum, {}};
}

}  // namespace cob224

GB_CLASSE_BANCO(224, cob224::regras)
