/*
 * Describes bank 756, whose digit uses its own weighting over agency, ced with its digit, and
 * nosso. The free field always carries that digit, while the printed nosso shows it only when the
 * account asks for it.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob756 {

// Weights 3, 1, 9, 7 repeated from the left; 11 minus the remainder, 0 for remainders 0 and 1.
QString Modulo11Pesos3197(const QString& s) {
  static constexpr int kPesos[4] = {3, 1, 9, 7};
  // Runs before the loop because subtracting '0' gives a value only for digits. For 1234 the sum
  // is 3 + 2 + 27 + 28 = 60, the remainder 5 and the result 6.
  ExigeDigitos(s);
  int soma = 0;
  for (qsizetype i = 0; i < s.size(); ++i) soma += (s[i].unicode() - u'0') * kPesos[i % 4];
  const int r = soma % 11;
  return QString::number(r <= 1 ? 0 : 11 - r);
}

QString digito(TgbTitulo& t) {
  const Campos f(t);
  // Weights count from the left, so a changed padding width shifts them and alters the digit.
  return Modulo11Pesos3197(Z(f.ag, 4) + Z(Z(f.ced, 9) + Z(f.dvced, 1), 10) + Z(f.nosso, 7));
}

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  return Z(f.cart, 1) + Z(f.ag, 4) + Z(f.cart, 2) + Z(TirarZerosEsquerda(f.ced), 6) + Z(f.dvced, 1) +
         Z(f.nosso, 7) + Z(digito(t), 1) + EZ(f.parcela, 3);
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'/' + Z(TirarZerosEsquerda(f.ced), 6) + f.dvced;
  nosso = Z(f.nosso, 7);
  if (t.Cedente.ContaBancaria.ImprimirDigitoBoleto == 1) nosso += u'-' + digito(t);
  cart = Z(f.cart, 1);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("756"), QStringLiteral("SICOOB"), digito, campoLivre, formatar,
          Arquivos::Nenhum, {}};
}

}  // namespace cob756

GB_CLASSE_BANCO(756, cob756::regras)
