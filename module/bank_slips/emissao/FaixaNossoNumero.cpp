/*
 * Compares the next number of a range with the range's end and words the warning for the user. It
 * reads no database and shows nothing: the caller gets a flag and a text and decides what to do
 * with them.
 */
#include "module/bank_slips/emissao/FaixaNossoNumero.h"

#include "platform/rtl/SysUtils.h"

namespace {

QString TextoFaixaNossoNumero(const QString& Abertura, const QString& Estado, double Proximo, double Fim,
              const QString& NomeBanco) {
  const QString cr = QStringLiteral("\r");
  return Abertura + Estado + cr + QStringLiteral("Nosso-Número: ") + cr + QStringLiteral(" Atual  -> ") +
         FloatToStr(Proximo) + cr + QStringLiteral(" Limite -> ") + FloatToStr(Fim) + cr + cr +
         QStringLiteral("Entre em contato com o Banco ") + NomeBanco +
         QStringLiteral(", para obter uma nova faixa.");
}

}  // namespace

TAvaliacaoFaixa AvaliaFaixaNossoNumero(const TFaixaNossoNumero& F) {
  TAvaliacaoFaixa r;
  // Without an end there is nothing to compare, so the default result stands: not used up, no
  // message.
  if (!F.NossoNumeroFim) return r;
  const double fim = *F.NossoNumeroFim;
  const double proximo = F.NumeroBoleto + 1;
  const bool porBanco = F.TipoNumeracao == QLatin1String("B");
  const QString conta = QStringLiteral("da conta corrente ") + F.NomeConta;
  // With an end of 1000, last number 999 makes 1000 the next: the text already says the range is
  // over, yet Esgotada stays false because 1000 can still be used. Last number 1000 sets it.
  if (fim <= proximo) {
    r.Esgotada = fim < proximo;
    r.Mensagem = TextoFaixaNossoNumero(QStringLiteral("A faixa de nosso-número "),
                       porBanco ? QStringLiteral("acabou!") : conta + QStringLiteral(" acabou!"),
                       proximo, fim, F.NomeBanco);
  } else if (F.NumeroBoleto + F.QuantidadeRestaMsg >= fim && F.FlagMensagem == 1) {
    // With an end of 1000 and QuantidadeRestaMsg 50, this warning starts at last number 950.
    r.Mensagem = TextoFaixaNossoNumero(QStringLiteral("A faixa de nosso-número atual "),
                       porBanco ? QStringLiteral("está acabando!!")
                                : conta + QStringLiteral(" está acabando!!"),
                       proximo, fim, F.NomeBanco);
  }
  return r;
}
