/*
 * Describes bank 604 with the shared digit and free field for agency, cart(3) and nosso(10); only
 * the printed texts are its own. They show the agency with its digit directly attached, both in
 * the agency text and before nosso.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob604 {

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  const QString dv = comum::DigitoAgCart3Nosso10(t);
  ag = Z(f.ag, 4) + Z(f.dvag, 1) + u'/' + Z(f.ced, 8) + Z(f.dvced, 1);
  nosso = Z(f.ag, 4) + Z(f.dvag, 1) + u'/' + Z(f.cart, 3) + u'/' + Z(f.nosso, 10) + u'-' + dv;
  uso = Trim(f.uso);
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
}

Regras regras() {
  return {QStringLiteral("604"), QStringLiteral("BANCO INDUSTRIAL DO BRASIL"), comum::DigitoAgCart3Nosso10,
          comum::LivreAgCart3Conv7Nosso10, formatar, Arquivos::RecusadosOutroRetorno, {}};
}

}  // namespace cob604

GB_CLASSE_BANCO(604, cob604::regras)
