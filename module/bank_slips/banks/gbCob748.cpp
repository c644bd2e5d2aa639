/*
 * Describes bank 748, whose free field holds two digits: digito, over agency, posto, code and
 * nosso, and a closing one over everything before it.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob748 {

// The beneficiary code, or the account when the code is all zeros.
QString codigo(const Campos& f) {
  const QString c = Z(f.ced, 5);
  return c == QLatin1String("00000") ? Z(f.conta, 5) : c;
}

QString digito(TgbTitulo& t) {
  const Campos f(t);
  return M11(Z(f.ag, 4) + Z(f.posto, 2) + codigo(f) + Z(f.nosso, 8), 9);
}

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // The widths 1, 1, 9, 4, 2, 5 and 2 make 24 positions, and the last digit brings them to 25. It
  // must be computed after s is complete.
  const QString s = (t.CobrancaRegistrada == 1 ? u'1' : u'3') + Z(f.cart, 1) + Z(f.nosso + digito(t), 9) +
                    Z(f.ag, 4) + Z(f.posto, 2) + codigo(f) + QStringLiteral("10");
  return s + M11(s, 9);
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'.' + f.posto + u'.' + Z(f.ced, 5);
  // A nosso of 25200004 prints as 25/200004 and the digit.
  nosso = Z(f.nosso.left(2), 2) + u'/' + Z(f.nosso.mid(2, 6), 6) + u'-' + digito(t);
  cart = Z(f.cart, 3);
  especie = QStringLiteral("DM");
  comum::UsoSePreenchido(f.uso, uso);
}

Regras regras() {
  return {QStringLiteral("748"), QStringLiteral("SICREDI"), digito, campoLivre, formatar,
          Arquivos::Nenhum, {}};
}

}  // namespace cob748

GB_CLASSE_BANCO(748, cob748::regras)
