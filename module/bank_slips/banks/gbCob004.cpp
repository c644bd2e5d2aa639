/*
 * Supplies bank 004's digit, free field and printed texts through regras(), with the nosso número
 * held to 7 positions in all three.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob004 {

QString digito(TgbTitulo& t) { return M11(Z(Campos(t).nosso, 7), 9); }

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // 4 + 7 + 1 + 7 + 1 + 2 + 3 makes 25 positions, so a width cannot change alone.
  return Z(f.ag, 4) + Z(f.conta, 7) + Z(f.dvconta, 1) + Z(f.nosso, 7) + Z(digito(t), 1) +
         Z(f.cart, 2) + QStringLiteral("000");
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'-' + f.dvag + u'/' + Z(f.ced, 7) + u'-' + f.dvced;
  nosso = Z(f.nosso, 7) + u'-' + digito(t);
  cart = Z(f.cart, 2);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("004"), QStringLiteral("BANCO DO NORDESTE"), digito, campoLivre, formatar,
          Arquivos::Recusados, {}};
}

}  // namespace cob004

GB_CLASSE_BANCO(004, cob004::regras)
