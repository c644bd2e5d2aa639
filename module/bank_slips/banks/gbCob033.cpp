/*
 * Supplies bank 033's digit, free field and printed texts, which all take the nosso número from
 * nossoFormatado so that its width matches.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob033 {

// A nosso número of more than seven characters takes 12 positions, else 7.
QString nossoFormatado(const Campos& f) { return Z(f.nosso, f.nosso.size() > 7 ? 12 : 7); }

QString digito(TgbTitulo& t) { return M11(nossoFormatado(Campos(t)), 9); }

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // Both forms give 13 positions, 5 + 7 + 1 or 12 + 1, which keeps the key at 1 + 7 + 13 + 1 + 3 =
  // 25.
  const QString y = (f.nosso.size() > 7 ? QString() : QStringLiteral("00000")) + nossoFormatado(f) + digito(t);
  return u'9' + Z(f.ced, 7) + y + u'0' + Z(f.cart, 3);
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'/' + Z(f.ced, f.ced.size() > 7 ? 9 : 7);
  nosso = nossoFormatado(f) + u'-' + digito(t);
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("033"), QStringLiteral("Santander"), digito, campoLivre, formatar,
          Arquivos::Recusados, {}};
}

}  // namespace cob033

GB_CLASSE_BANCO(033, cob033::regras)
