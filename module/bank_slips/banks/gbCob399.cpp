#include "module/bank_slips/banks/gbBanco_p.h"

using namespace gbBanco;

namespace cob399 {

QString digito(TgbTitulo& t) {
  const Campos f(t);
  if (t.CobrancaRegistrada != 0) return M11(Z(f.nosso, 10), 7);
  return M11(f.nosso, 9);
}

// A correspondent 637 with a one-character account digit takes the account in 6 positions.
QString conta(const Campos& f, const QString& separador) {
  if (f.corr == QLatin1String("637") && f.dvconta.size() == 1)
    return Z(f.conta, 6) + separador + f.dvconta;
  return Z(f.conta, 5) + separador + Z(f.dvconta, 2);
}

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  if (t.CobrancaRegistrada != 0)
    return Z(f.nosso, 10) + M11(Z(f.nosso, 10), 7) + Z(f.ag, 4) + conta(f, QString()) + QStringLiteral("001");
  return Z(f.ced, 7) + Z(f.nosso.left(qMax<qsizetype>(0, f.nosso.size() - 3)), 13) + Z(f.juliana, 4) + u'2';
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString&, QString& especie, QString& uso) {
  especie.clear();
  if (t.CobrancaRegistrada != 1) return;
  const Campos f(t);
  ag = Z(f.ag, 4) + u'/' + conta(f, QStringLiteral("-"));
  nosso = Z(f.nosso, 10) + u'-' + digito(t);
  uso = Trim(f.uso);
}

// The Julian form of a date as the bank writes it: the day of the year in three digits
// followed by the last digit of the year (10/03/2025 gives 0695, returned as 695).
int DataJuliano(TDateTime Data) {
  const int dia = static_cast<int>(DateOf(Data).value - EncodeDate(YearOf(Data), 1, 1).value) + 1;
  return dia * 10 + YearOf(Data) % 10;
}

Regras regras() {
  return {QStringLiteral("399"), QStringLiteral("HSBC"), digito, campoLivre, formatar,
          Arquivos::Recusados, DataJuliano};
}

}  // namespace cob399

GB_CLASSE_BANCO(399, cob399::regras)
