#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob021 {

QString digito(TgbTitulo& t) {
  const QString n = Z(Campos(t).nosso, 8);
  const QString d1 = M11(n, 9);
  return d1 + M11(n + d1, 10);
}

// The first digit of the key: weights 2, 1 from the right, products above 9 less 9.
int Modulo10Asbace(const QString& k) {
  int soma = 0, peso = 2;
  ExigeDigitos(k);
  for (qsizetype i = k.size() - 1; i >= 0; --i) {
    const int p = (k[i].unicode() - u'0') * peso;
    soma += p > 9 ? p - 9 : p;
    peso = peso == 2 ? 1 : 2;
  }
  return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

// The second digit over the key and the first; a remainder of 1 moves the first digit on.
int Modulo11Asbace(const QString& k, int& d1) {
  int r = R11(k + QString::number(d1), 7);
  while (r == 1) {
    d1 = (d1 + 1) % 10;
    r = R11(k + QString::number(d1), 7);
  }
  return r > 1 ? 11 - r : 0;
}

QString CalcularDigitosAsbace(const QString& k) {
  int d1 = Modulo10Asbace(k);
  const int d2 = Modulo11Asbace(k, d1);
  return QString::number(d1) + QString::number(d2);
}

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  const QString k = Z(f.nosso, 8) + Z((f.conta + f.dvconta).left(11), 11) + QStringLiteral("4021");
  return k + CalcularDigitosAsbace(k);
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie, QString& uso) {
  const Campos f(t);
  ag = Z(f.ag, 4) + u'/' + Z(f.ced, 11) + u'-' + f.dvced;
  nosso = Z(f.nosso, 8) + u'-' + digito(t);
  cart = Z(f.cart, 2);
  especie = QStringLiteral("DM");
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("021"), QStringLiteral("BANESTES"), digito, campoLivre, formatar,
          Arquivos::Recusados, {}};
}

}  // namespace cob021

GB_CLASSE_BANCO(021, cob021::regras)
