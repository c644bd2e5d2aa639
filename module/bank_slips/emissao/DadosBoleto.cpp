/*
 * Pure functions that turn columns of a title's row into slip fields; they keep no state and open
 * no query. The issuing run calls CodigoCedenteBoleto twice per new slip: before the number is
 * drawn, just for its exception, and again while the slip is filled.
 */
#include "module/bank_slips/emissao/DadosBoleto.h"

#include "platform/rtl/SysUtils.h"

QString CodigoBancoBiblioteca(int Banco) {
  if (Banco == 107 || Banco == 741) return QStringLiteral("237");
  return QString::number(Banco);
}

QString LocalPagamentoBoleto(const std::optional<QString>& LocalPagamento, int Banco,
                             const QString& CidadeCliente) {
  if (LocalPagamento) return *LocalPagamento;
  if (Banco == 341) return QStringLiteral("APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ");
  return CidadeCliente;
}

namespace {
// Only the digits 0 to 9 pass after trimming, so a sign, a dot or an inner blank throws as well.
double NumeroCedente(const QString& Codigo, const QString& Conta) {
  const QString c = Trim(Codigo);
  if (c.isEmpty()) return 0;
  bool ok = true;
  for (QChar ch : c) ok = ok && ch >= u'0' && ch <= u'9';
  if (!ok)
    throw Exception(QStringLiteral("O código do cedente \"") + c + QStringLiteral("\" da conta corrente ") + Conta +
                    QStringLiteral(" não é um número. Corrija o cadastro da conta antes de gerar o boleto."));
  return c.toDouble();
}
}  // namespace

QString CodigoCedenteBoleto(int Banco, const QString& CodigoCedente, const QString& CodigoCedenteDaycoval,
                            const QString& Conta) {
  if (Banco == 707) return FormatFloat(QStringLiteral("000000000"), NumeroCedente(CodigoCedenteDaycoval, Conta));
  // "12345" gives "0012345" here, while "12345678" has 8 characters and takes the nine-digit mask
  // below as "012345678".
  if (Banco == 33 && CodigoCedente.size() < 8)
    return FormatFloat(QStringLiteral("0000000"), NumeroCedente(CodigoCedente, Conta));
  return FormatFloat(QStringLiteral("000000000"), NumeroCedente(CodigoCedente, Conta));
}

QString CarteiraBoleto(const TDadosCarteira& D) {
  const bool registrada = D.CobrancaRegistrada == 1;
  // A print portfolio, even an empty one, wins over the rules further down, except for 741 and for
  // 399 with TipoCobrancaCarteira 0.
  if (D.CarteiraImpressao) {
    if (D.Banco == 741) return QStringLiteral("19");
    if (D.Banco == 399 && D.TipoCobrancaCarteira == 0) {
      if (D.CobrancaRegistrada == 1) return QStringLiteral("CSB");
      if (D.CobrancaRegistrada == 0) return QStringLiteral("CNR");
    }
    return *D.CarteiraImpressao;
  }
  if (D.Banco == 453) return QStringLiteral("CS-46");
  if (D.Banco == 422 && D.MetodoFaturamento == QLatin1String("METODO_H")) return QStringLiteral("02");
  if (D.Banco == 399) return registrada ? QStringLiteral("CSB") : QStringLiteral("CNR");
  if (D.Banco == 741) return QStringLiteral("19");
  return D.Carteira;
}

QString FormataCNPJAvalista(const QString& Texto) {
  QString digitos;
  for (QChar c : Texto)
    if (c >= QChar('0') && c <= QChar('9')) digitos += c;
  if (digitos.isEmpty()) return QStringLiteral("000000000000000");
  while (digitos.size() > 14 && digitos.startsWith(QChar('0'))) digitos.remove(0, 1);
  // "123" becomes "00000000000123"; a 15-digit text with a leading zero has already lost that
  // zero.
  return digitos.rightJustified(14, QChar('0'));
}
