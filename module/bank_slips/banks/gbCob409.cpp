/*
 * Describes bank 409, whose nosso carries two chained digits: superDigito takes the result of
 * digito as part of its input. The free field and the printed nosso show both in that order, so a
 * change to digito also changes the second one.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

#include "platform/rtl/SysUtils.h"

using namespace gbBanco;

namespace cob409 {

QString digito(TgbTitulo& t) { return M11(Z(Campos(t).nosso, 10), 9); }

// The "super digit" over "1" + nosso(10) + DV.
QString superDigito(TgbTitulo& t) { return M11(u'1' + Z(Campos(t).nosso, 10) + digito(t), 9); }

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // The due date goes in year first: 10/03/2025 becomes 250310. The widths 2, 6, 4, 1, 10, 1 and 1
  // make 25.
  return QStringLiteral("04") + FormatDateTime(QStringLiteral("yymmdd"), f.venc) + Z(f.ag, 4) +
         Z(f.dvag, 1) + Z(f.nosso, 10) + digito(t) + superDigito(t);
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = B(f.ag, 4) + u'-' + Z(f.dvag, 1) + u'/' + Z(f.ced, 6) + u'-' + Z(f.dvced, 1);
  nosso = QStringLiteral("1/") + Z(f.nosso, 10) + digito(t) + u'/' + superDigito(t);
  cart = E(f.cart, 3);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("409"), QStringLiteral("UNIBANCO"), digito, campoLivre, formatar,
          Arquivos::Recusados, {}};
}

}  // namespace cob409

GB_CLASSE_BANCO(409, cob409::regras)
