/*
 * Lets an operation go on only when the billing date is open for the company and the invoice
 * leaves on that same day. The situation is read from the control table first, and the dates are
 * compared only once it passes. Each refusal shows its box and aborts, so a normal return is the
 * approval.
 */
#include "module/edoc_control/U_DataFaturamento.h"

#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"

namespace edoc {

namespace {
// Abort throws, so the checks that follow a refusal need no else.
[[noreturn]] void Recusa(const QString& texto) {
  MessageDlg(texto, mtError, mbOK);
  Abort();
}
}  // namespace

void validarDataFaturamento(const QString& dataFaturamento, const QString& dataSaida, int codigoEmpresa) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT SITUACAO FROM TAVRO_FIS.CONTROLE_DATA_FATURAMENTO\n"
                                 " WHERE DATA_FATURAMENTO = TO_DATE(:DATA, 'dd/mm/yyyy')\n"
                                 "   AND CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  q.ParamByName(QStringLiteral("DATA")).SetValue(Variant(dataFaturamento));
  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(codigoEmpresa));
  q.Open();
  // A date with no row gives the same empty text as a blank situation, and both are refused like
  // P.
  const QString s = q.IsEmpty() ? QString() : q.Fields().Fields(0)->AsString().trimmed();
  q.Close();
  if (s.isEmpty() || s == u"P") Recusa(QStringLiteral("Operação não permitida! A Data de Faturamento escolhida não foi aberta! "));
  if (s == u"F") Recusa(QStringLiteral("Operação não permitida! A Data de Faturamento escolhida está Fechada! "));
  const TDateTime saida = DateOf(StrToDate(dataSaida)), faturamento = DateOf(StrToDate(dataFaturamento));
  if (saida < faturamento)
    Recusa(QStringLiteral("Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na "
                          "tela principal! (Data Saída Nota: ") +
           dataSaida + QStringLiteral(" Data de Faturamento: ") + dataFaturamento + u')');
  if (saida > faturamento)
    Recusa(QStringLiteral("A Data Movimento ") + dataSaida + QStringLiteral(" maior que a Data do Faturamento ") + dataFaturamento);
}

}  // namespace edoc
