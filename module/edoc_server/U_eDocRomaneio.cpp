// Around the NF-e send on the romaneio page: the card payments of the orders (checked before
// the send, captured after it and after a resolve), the credit service's steps run by the
// database, and the outside services of the romaneios.
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_FaturamentoEdoc.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/edoc_control/U_EmailTransportadora.h"
#include "module/edoc_control/U_PassosRomaneio.h"

#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"


namespace {

std::unique_ptr<TQuery> ConsultaRomaneio(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

}  // namespace

// ------------------------------------------------------------------------------- card payments

void TF_eDoc::consultarPagamentosCartao() {
  // The step itself lives in edocpassos and knows nothing of the form: it reports through two
  // callbacks, one writing to the log and one setting the processing status of the NF-e whose id
  // it passes.
  edocpassos::ConsultarPagamentosCartao([this](const QString& t, TColor c) { exibirLog(t, c); },
                                        [this](double id) { setarSituacaoNFeProcessamento(id); });
}

void TF_eDoc::capturarPagamentosCartao() {
  edocpassos::CapturarTransacoesCartao([this](const QString& t, TColor c) { exibirLog(t, c); },
                                       [this](double id) { setarSituacaoNFeProcessamento(id); });
}

// ------------------------------------------------------------------------------- credit service

void TF_eDoc::validarPreAutorizacoesSupplierPay() {
  // Takes the log callback alone, so unlike the billing step below it has no way to change the
  // status of an NF-e through this form.
  edocpassos::ValidarPreAutorizacoesSupplierPay([this](const QString& t, TColor c) { exibirLog(t, c); });
}

void TF_eDoc::enviarFaturamentoSupplierPay() {
  // Here the status callback is passed too, which lets the step mark an NF-e as being processed
  // from its id.
  edocpassos::EnviarFaturamentoSupplierPay([this](const QString& t, TColor c) { exibirLog(t, c); },
                                           [this](double id) { setarSituacaoNFeProcessamento(id); });
}

void TF_eDoc::solicitarBoletosSupplierPay() {
  edocpassos::SolicitarBoletosSupplierPay([this](const QString& t, TColor c) { exibirLog(t, c); });
}

// Messages of the cancellation go to the log, green when the step reports ok and black otherwise.
// A failure does not end here: it reaches the caller as an exception, so the caller must be ready
// to stop.
void TF_eDoc::cancelarSupplierPay(double id_nota_fiscal) {
  try {
    edocfat::CancelarFaturamentoSupplierPay(id_nota_fiscal,
                                            [this](const QString& t, bool ok) { exibirLog(t, ok ? clGreen : clBlack); });
  } catch (const EAbort&) {
    // EAbort is itself an Exception, so it is caught first and passed on unchanged; the handler
    // below would turn a silent abort into an error with a message.
    throw;
  } catch (const Exception& e) {
    // The status is set before the throw, since nothing after the throw would run. The caller then
    // gets a new Exception carrying the text made by MensagemServidor.
    setarSituacaoNFeProcessamento(id_nota_fiscal);
    throw Exception(MensagemServidor(e.Message()));
  }
}

// ------------------------------------------------------------------------------- outside services

bool TF_eDoc::monitoramentoAposLote() {
  // With no current document the answer is false. Otherwise the company of the row the document
  // query is on decides, so the result holds for that row and not for a whole selection.
  const TQuery* doc = documentoAtual();
  return doc && edocpassos::IntegracaoMonitoramentoConfigurada(doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger(),
                                                               true);
}

// ------------------------------------------------------------------------------- expedition file

void TF_eDoc::gerarNotificacaoArquivoExpedicao(const QString& arquivo, const QString& destinatario, double codigo_empresa,
                                               const QString&, const QString& chave) {
  // The order number is that of the row Q_Romaneio is on. FindField is asked first because
  // FieldByName raises when the column is absent; with the query closed or the column missing, the
  // notification goes out with an empty order number.
  const QString pedido = Q_Romaneio->Active() && Q_Romaneio->FindField(QStringLiteral("NUMERO_PEDIDO"))
                             ? Q_Romaneio->FieldByName(QStringLiteral("NUMERO_PEDIDO"))->AsString()
                             : QString();
  // The notification row, committed by its block, stays when its attachment fails.
  vExisteAutoTexto = edocnotif::NotificarArquivoExpedicao([this](const QString& t, TColor c) { exibirLog(t, c); }, arquivo,
                                                          destinatario, codigo_empresa, chave, pedido, false);
}
