/*
 * Describes bank 422, with a digit over nosso(8) that goes into the free field, the printed nosso
 * and the registered rules.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob422 {

QString digito(TgbTitulo& t) { return M11V(Z(Campos(t).nosso, 8), 9); }

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // A fixed 7 and a fixed 2 frame the fields; the widths 1, 5, 8, 1, 8, 1 and 1 make 25.
  return u'7' + Z(f.ag, 5) + Z(f.conta, 8) + Z(f.dvced, 1) + Z(f.nosso, 8) + Z(digito(t), 1) + u'2';
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 5) + u'/' + Z(f.ced, 8) + u'-' + Z(f.dvced, 1);
  nosso = Z(f.nosso, 8) + u'-' + digito(t);
  cart = Z(f.cart, 2);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("422"), QStringLiteral("Banco Safra"), digito, campoLivre, formatar,
          Arquivos::Recusados, {}};
}

}  // namespace cob422

GB_CLASSE_BANCO(422, cob422::regras)
