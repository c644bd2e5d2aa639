/*
 * Supplies bank 094's digit, free field and printed texts; the digit covers the carteira as well
 * as the nosso número, so changing either changes it.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob094 {

QString digito(TgbTitulo& t) {
  const Campos f(t);
  return RegraP(R11(Z(f.cart, 2) + Z(f.nosso, 10), 7));
}

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // 12 + 10 + 2 + 1 makes the 25 positions of the free field.
  return Z(f.ced, 12) + Z(f.nosso, 10) + Z(f.cart, 2) + u'3';
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'-' + f.dvag + u'/' + CedW(f.ced) + u'-' + f.dvced;
  nosso = Z(f.nosso.left(10), 10) + u'-' + digito(t);
  cart = Z(f.cart, 2);
  especie = QStringLiteral("DM");
  comum::UsoSePreenchido(f.uso, uso);
}

Regras regras() {
  return {QStringLiteral("094"), QStringLiteral("Banco FINAXIS"), digito, campoLivre, formatar,
          Arquivos::Nenhum, {}};
}

}  // namespace cob094

GB_CLASSE_BANCO(094, cob094::regras)
