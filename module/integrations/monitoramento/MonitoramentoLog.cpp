// The answer-field search, the form's log writer, the operation buttons and the datasets
// per process.
#include "module/integrations/console/ConsoleIntegracao.h"
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"

using monitoramento::MensagemDe;
using monitoramento::Num;
using net::TJSONValue;

namespace {

// Finds fields in JSON answers, writes integration log rows, runs the operation buttons and opens
// the Ravex datasets. A button goes through FrameBotao, which resets the shared context, calls the
// operation through a member pointer and turns an escaping exception into a screen line and a log
// row. Operations that fail fill vStatusCode, vJsonEnvio and vIdentificador before they throw, and
// the frame reads them afterwards. GravarLogIntegracao then stores the row and normally moves the
// resource's pointer to the same time.
struct FalhaBusca {};  // an empty or non-object array met before the field

// Depth first in document order; a match ends the search of the object that holds it.
QString Procura(const TJSONValue& objeto, const QString& nome) {
  // Takes members in order and goes down into each object before looking at the next one. In
  // {"a":{"id":""},"ID":"7"} a search for id finds the empty inner value, carries on and returns
  // 7.
  for (const auto& [chave, valor] : objeto.Members()) {
    QString r;
    if (valor.IsObject()) {
      r = Procura(valor, nome);
    } else if (valor.IsArray()) {
      // Only the first element of an array is searched. An empty array, or one starting with a
      // plain value, ends the whole search through the exception, even if the field stands later
      // in the document.
      if (valor.Items().empty() || !valor.Items().front().IsObject()) throw FalhaBusca{};
      r = Procura(valor.Items().front(), nome);
    } else if (chave.trimmed().compare(nome, Qt::CaseInsensitive) == 0) {
      return valor.Value();
    }
    // An empty result from a nested object counts as not found, so the search goes on with the
    // next member.
    if (!r.isEmpty()) return r;
  }
  return {};
}

// The pair stored in the log's SITUACAO and RESOLVE_INTEGRACAO columns: resolve is 0 for a 2xx
// status and 1 for everything else.
struct Situacao {
  QString texto;
  int resolve;
};

// A 201 gives the concluded text with 0, and a 404 gives the client text with 1. A status outside
// the listed ranges, such as 0, gets the unknown-error text with 1.
Situacao SituacaoDoStatus(int status) {
  const int resolve = status >= 200 && status <= 299 ? 0 : 1;
  if (status >= 200 && status <= 299) return {QStringLiteral("Integração Concluida"), resolve};
  if (status >= 300 && status <= 414) return {QStringLiteral("Integração Pendente (Cliente)"), resolve};
  if (status >= 500 && status <= 511) return {QStringLiteral("Integração Pendente (Servidor)"), resolve};
  if (status == 999) return {QStringLiteral("Integração Pendente (Falha)"), resolve};
  return {QStringLiteral("ERRO DESCONHECIDO"), resolve};
}

// In this Delphi-style format nn stands for minutes, because mm is the month.
QString Agora() { return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Now()); }

}  // namespace

// Text that does not parse, a root that is not an object, a missing field and an interrupted
// search all return an empty text, so callers cannot tell them apart.
QString TF_IntegracaoMonitoramentoViagens::getCamposJsonString(const QString& json, const QString& value) {
  const auto raiz = TJSONValue::Parse(json);
  if (!raiz || !raiz->IsObject()) return {};
  try {
    return Procura(*raiz, value);
  } catch (const FalhaBusca&) {
    return {};
  }
}

void TF_IntegracaoMonitoramentoViagens::GravarLogIntegracao(const QString& ARecurso, unsigned char AOperacao,
                                                            const QString& AIdentificador, const QString& AJsonRetorno,
                                                            const QString& AJsonEnvio, const QString& AChave,
                                                            int AStatusCode, double AIdAPI) {
  const QString identificador = integracoes::IdentificadorLog(AIdentificador, AOperacao);
  const Situacao st = SituacaoDoStatus(AStatusCode);
  // Closed and reopened with this call's resource name and API id, and left open on that row. Code
  // that needs another resource's address afterwards has to select it again.
  Q_ParametrosIntegracao->Close();
  Q_ParametrosIntegracao->ParamByName(QStringLiteral("NOME_RECURSO")).SetAsString(ARecurso);
  Q_ParametrosIntegracao->ParamByName(QStringLiteral("ID_INTEGRACAO_API")).SetAsFloat(AIdAPI);
  Q_ParametrosIntegracao->Open();
  // Without a matching resource there is no id to attach the row to, so nothing is logged and no
  // pointer moves.
  if (Q_ParametrosIntegracao->IsEmpty()) return;
  const double recurso = Q_ParametrosIntegracao->FieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO"))->AsFloat();
  // Taken once, so that the log row and the resource's pointer carry exactly the same time.
  const QString agora = Agora();
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "INSERT INTO TAVRO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG, IDENTIFICADOR, CHAVE,\n"
      "       SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, RESOLVE_INTEGRACAO)\n"
      "VALUES (:ID_INTEGRACAO_LOG, :ID_INTEGRACAO_RECURSO, :TIMESTAMP_LOG, :IDENTIFICADOR, :CHAVE, :SITUACAO, :JSON_ENVIO,\n"
      "        :JSON_RETORNO, :MENSAGEM_RETORNO, :RESOLVE_INTEGRACAO)"));
  q.ParamByName(QStringLiteral("ID_INTEGRACAO_LOG")).SetAsFloat(Sequence(QStringLiteral("tavro_mat.sq_integracao_log")));
  q.ParamByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).SetAsFloat(recurso);
  q.ParamByName(QStringLiteral("TIMESTAMP_LOG")).SetAsString(agora);
  q.ParamByName(QStringLiteral("IDENTIFICADOR")).SetAsString(identificador);
  q.ParamByName(QStringLiteral("CHAVE")).SetAsString(AChave);
  q.ParamByName(QStringLiteral("SITUACAO")).SetAsString(st.texto);
  q.ParamByName(QStringLiteral("JSON_ENVIO")).SetAsString(AJsonEnvio);
  // The answer is cut to its first 2000 characters, so one of 5000 loses the last 3000. The sent
  // JSON is stored at full length.
  q.ParamByName(QStringLiteral("JSON_RETORNO")).SetAsString(AJsonRetorno.left(2000));
  // Layout T stores the message kept in vMsgRetorno; the other layouts repeat the shortened
  // answer.
  q.ParamByName(QStringLiteral("MENSAGEM_RETORNO"))
      .SetAsString(Layout() == QLatin1String("T") ? vMsgRetorno : AJsonRetorno.left(2000));
  q.ParamByName(QStringLiteral("RESOLVE_INTEGRACAO")).SetAsInteger(st.resolve);
  q.ExecSQL();
  // The route import moves its own pointer.
  if (ARecurso.compare(QLatin1String("obterRotas"), Qt::CaseInsensitive) == 0) return;
  TQuery p;
  p.SetDatabaseName(QStringLiteral("Data_Base"));
  p.SQL().SetText(QStringLiteral("UPDATE TAVRO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :PONTEIRO_INTEGRACAO\n"
                                 " WHERE ID_INTEGRACAO_RECURSO = :ID_INTEGRACAO_RECURSO"));
  p.ParamByName(QStringLiteral("PONTEIRO_INTEGRACAO")).SetAsString(agora);
  p.ParamByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).SetAsFloat(recurso);
  p.ExecSQL();
}

// ------------------------------------------------------------------------------- buttons

void TF_IntegracaoMonitoramentoViagens::FrameBotao(const QString& acao,
                                                   QString (TF_IntegracaoMonitoramentoViagens::*operacao)(double, const QString&),
                                                   bool mapeiaStatus) {
  // The context is emptied first, so that a log row written after a failure does not carry the
  // texts of the previous button's operation.
  actionButton = acao;
  vRecurso.clear();
  vJsonEnvio.clear();
  vJsonRetorno.clear();
  vIdentificador.clear();
  // A flag left by an earlier operation of this form must not steer this one.
  vErro = false;
  try {
    (this->*operacao)(vIdApi, Layout());
  } catch (const std::exception& e) {
    // Only exceptions that escape the operation arrive here. Methods that catch their own failure
    // and return false have already reported it.
    vJsonRetorno = MensagemDe(e);
    TColor cor = clBlack;
    if (mapeiaStatus) {
      cor = clRed;
      // Only the load sending passes true, which gets it a message derived from the HTTP status
      // and a red line. The other buttons show the plain message in black.
      vJsonRetorno = monitoramento::MensagemDoStatus(restResponse.StatusCode, vJsonRetorno, false);
    }
    exibirLog(vJsonRetorno, cor);
    // The failing resource is taken from the row left open by the operation. It is copied before
    // GravarLogIntegracao closes that dataset, and stays empty when nothing is open.
    const QString recurso = Q_ParametrosIntegracao->Active() && !Q_ParametrosIntegracao->IsEmpty()
                                ? Q_ParametrosIntegracao->FieldByName(QStringLiteral("NOME_RECURSO"))->AsString()
                                : QString();
    GravarLogIntegracao(recurso, 0, vIdentificador, vJsonRetorno, vJsonEnvio, Num(vSequencialRomaneio), vStatusCode, vIdApi);
  }
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaClick(TObject*) {
  // Any answer other than Yes leaves before FrameBotao, so nothing is reset or sent.
  if (MessageDlg(QStringLiteral("Atenção! Confirma o cancelamento?!"), mtConfirmation, mbYes | mbNo) != mrYes) return;
  FrameBotao(QStringLiteral("Cancela"), &TF_IntegracaoMonitoramentoViagens::OperacaoCancela, false);
}

void TF_IntegracaoMonitoramentoViagens::btnCorrigeClick(TObject*) {
  FrameBotao(QStringLiteral("Resolve"), &TF_IntegracaoMonitoramentoViagens::OperacaoResolve, false);
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick(TObject*) {
  FrameBotao(QStringLiteral("Cancela Rota"), &TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas, false);
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick(TObject*) {
  FrameBotao(QStringLiteral("Envia Carga"), &TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga, true);
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick(TObject*) {
  FrameBotao(QStringLiteral("Envia Pedido"), &TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido, false);
}

void TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick(TObject*) {
  FrameBotao(QStringLiteral("Processa Retorno"), &TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno, false);
}

// ------------------------------------------------------------------------------- datasets

void TF_IntegracaoMonitoramentoViagens::openQuerys(const QString& vProcesso) {
  // For every layout but X the call does nothing and leaves the datasets as they were.
  if (Layout() != QLatin1String("X")) return;
  if (vProcesso == QLatin1String("EnviaPedidoRavex")) {
    Q_Pedido->Close();
    Q_Pedido->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
    Q_Pedido->ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(vSequencialPedido);
    Q_Pedido->Open();
    Q_ValidaClienteRavex->Close();
    // The client's key comes from the order just opened, so Q_Pedido has to be opened before this
    // query.
    Q_ValidaClienteRavex->ParamByName(QStringLiteral("CODIGO_CLIENTE")).SetAsFloat(Q_Pedido->FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsFloat());
    Q_ValidaClienteRavex->Open();
    vCodigoCliente = Q_ValidaClienteRavex->FieldByName(QStringLiteral("CODIGO_CLIENTE"))->AsFloat();
    vSequencialTipoCliente = Q_ValidaClienteRavex->FieldByName(QStringLiteral("SEQUENCIAL_TIPO_CLIENTE"))->AsFloat();
  } else if (vProcesso == QLatin1String("MonitoramentoRavex")) {
    AbreViagemFaturada();
    // Both queries take the same two parameters. Each is closed first so that it runs again with
    // the current load and company.
    for (TQuery* q : {Q_Entregas.get(), Q_NotasFiscais.get()}) {
      q->Close();
      q->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
      q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
      q->Open();
    }
  }
}
