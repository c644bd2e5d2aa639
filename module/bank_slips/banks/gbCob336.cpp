/*
 * Describes bank 336 with its own digit, free field and printed texts; digito serves both the
 * printed nosso and the registered rules.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob336 {

QString digito(TgbTitulo& t) {
  const Campos f(t);
  // A remainder of 1 gives 10 and prints P, 0 gives 11 and prints 0, and 4 gives 7.
  const int v = 11 - R11(Z(f.cart, 3) + Z(f.nosso, 10), 7);
  if (v == 10) return QStringLiteral("P");
  if (v == 11) return QStringLiteral("0");
  return QString::number(v);
}

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // The widths 12, 10, 2 and 1 make 25; cart takes two positions here and three in digito.
  return Z(f.ced, 12) + Z(f.nosso, 10) + Z(f.cart, 2) + (t.TipoImpressaoBoleto != 0 ? u'4' : u'3');
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'-' + f.dvag + u'/' + CedW(f.ced) + u'-' + f.dvced;
  nosso = Z(f.cart, 3) + Z(f.nosso, 10) + digito(t);
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
  uso = f.uso;
}

Regras regras() {
  return {QStringLiteral("336"), QStringLiteral("C6 BANK"), digito, campoLivre, formatar,
          Arquivos::Nenhum, {}};
}

}  // namespace cob336

GB_CLASSE_BANCO(336, cob336::regras)
