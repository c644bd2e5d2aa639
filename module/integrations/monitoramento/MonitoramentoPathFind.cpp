// The PathFind loading confirmation (state 1), the trip's release request (state 2) and the
// release query (state 3 when "DONE").
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"

using monitoramento::MensagemDe;
using monitoramento::Num;
using net::TJSONValue;

// Takes a load through PathFind's three steps and stores how far it has come, using an update that
// the cancellations share. Confirmation stores 1, an accepted release request stores 2, and a
// release reported as finished stores 3. Each step checks its resource, sends one request and
// changes the state only after the expected answer. Any exception inside a step's try block goes
// to Falha, which fills the form's context and ends the operation, so a failed request leaves the
// stored state as it was.
void monitoramento::Estado(double romaneio, int estado) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("UPDATE TAVRO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :STATUS_MONITORAMENTO\n"
                                 " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"));
  q.ParamByName(QStringLiteral("STATUS_MONITORAMENTO")).SetAsInteger(estado);
  q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(romaneio);
  q.ExecSQL();
}

namespace {

using monitoramento::Estado;

// The failure of one of the three: its context (logged by the send's button under the loading
// confirmation's name), its red line, the silent end.
[[noreturn]] void Falha(TF_IntegracaoMonitoramentoViagens& f, const std::exception& e, const QString& envio,
                        const QString& identificador, const QString& vermelho, const QString& fim) {
  // The received body is preferred to the exception's message, which serves only when the content
  // is empty.
  const QString resposta = f.restResponse.Content.isEmpty() ? MensagemDe(e) : f.restResponse.Content;
  // The fields are set before Abort because FrameBotao uses the status, sent text and identifier
  // for its log row.
  f.vStatusCode = f.restResponse.StatusCode;
  f.vRecurso = QStringLiteral("confirmarCarregamento");
  f.vJsonEnvio = envio;
  f.vIdentificador = identificador;
  f.exibirLog(vermelho + resposta + fim, clRed);
  Abort();
}

// The release address: the route id of the load's first order in the resource's placeholder.
QString EnderecoRota(const TF_IntegracaoMonitoramentoViagens& f) {
  // The route id is read from the row on which Q_Romaneio stands, and it is percent-encoded before
  // it enters the address.
  QString endereco = f.Q_ParametrosIntegracao->FieldByName(QStringLiteral("RECURSO"))->AsString();
  return endereco.replace(QStringLiteral(":idRoute"),
                          monitoramento::Codifica(f.Q_Romaneio->FieldByName(QStringLiteral("ROTA_MONITORAMENTO_ID"))->AsString()));
}

}  // namespace

// Sends the load's route with its points as one JSON array, and stores state 1 when the answer is
// 200.
bool TF_IntegracaoMonitoramentoViagens::ConfirmarCarregamento(double AIdAPI, const QString& ARecurso) {
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("confirmarCarregamento"), QStringLiteral("Enviando Carregamento dos Pedidos")))
    Abort();
  // One route: the id of the current row, the points from it to the last.
  TQuery& poi = *Q_ValidaRotaMonitoramentoPOI;
  TJSONValue rota = TJSONValue::Object();
  // The route id must be read before the loop, which leaves the dataset past its last row.
  rota.AddPair(QStringLiteral("idRoute"), TJSONValue::String(poi.FieldByName(QStringLiteral("ROTA_MONITORAMENTO_ID"))->AsString()));
  TJSONValue pois = TJSONValue::Array();
  // Starts at the current row without going back to the first. From route 12 with points A and B
  // the body becomes [{"idRoute":"12","pois":["A","B"]}].
  for (; !poi.Eof(); poi.Next()) pois.Add(TJSONValue::String(poi.FieldByName(QStringLiteral("ROTA_MONITORAMENTO_POI"))->AsString()));
  rota.AddPair(QStringLiteral("pois"), std::move(pois));
  TJSONValue corpo = TJSONValue::Array();
  corpo.Add(std::move(rota));
  // Serialised once, so the request, the log row and the failure context all hold the same text.
  const QString envio = corpo.ToJSON();
  try {
    PreparaRequisicao(EnderecoRecurso(), false);
    restRequest.Method = net::rmPOST;
    restRequest.SetBody(envio, QStringLiteral("application/json"));
    restRequest.Execute();
    // Any other status, even another 2xx, is thrown with its body, so Falha handles it just like a
    // transport error.
    if (restResponse.StatusCode != 200) throw Exception(restResponse.Content);
    Estado(vSequencialRomaneio, 1);
    GravarLogIntegracao(ARecurso, 0, QStringLiteral("Confirmação de Careregamento Concluído"), restResponse.Content, envio,
                        Num(vSequencialRomaneio), restResponse.StatusCode, AIdAPI);
    exibirLog(QStringLiteral("Carregamento de Pedidos confirmado"), clGreen);
    return true;
  } catch (const std::exception& e) {
    Falha(*this, e, envio, QStringLiteral("Confirmação de Careregamento Pendente"),
          QStringLiteral("Atenção! Falha na Confirmação do Carregamento de Pedidos - "), QStringLiteral(", verique no console de integração"));
  }
}

// Asks for the trip's release, which PathFind finishes later: success here means only that the
// request was accepted.
bool TF_IntegracaoMonitoramentoViagens::LiberarViagem(double AIdAPI, const QString& ARecurso) {
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("liberarViagem"), QStringLiteral("Enviando Liberação de Viagem"))) Abort();
  const QString endereco = EnderecoRota(*this);
  try {
    PreparaRequisicao(endereco, false);
    restRequest.Method = net::rmPOST;
    restRequest.SetBody(QStringLiteral("{}"), QStringLiteral("application/json"));
    restRequest.Execute();
    // 202 is HTTP's code for accepted but not yet completed, which is why the load goes to state 2
    // and not to 3.
    if (restResponse.StatusCode != 202) throw Exception(restResponse.Content);
    Estado(vSequencialRomaneio, 2);
    exibirLog(QStringLiteral("Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem foi Liberada pelo "
                             "sistema de monitoramento"),
              clHighlight);
    // The address is logged as the sent text, since the body is an empty object and the route id
    // appears only in the address.
    GravarLogIntegracao(ARecurso, 0, QStringLiteral("Liberação de Viagem Concluído"), restResponse.Content, endereco,
                        Num(vSequencialRomaneio), restResponse.StatusCode, AIdAPI);
    return true;
  } catch (const std::exception& e) {
    Falha(*this, e, QStringLiteral("Apenas url: ") + endereco, QStringLiteral("Liberação de Viagem Pendente"),
          QStringLiteral("Atenção! Falha na Liberação da Viagem - "), {});
  }
}

// Asks whether the release has finished. It can be repeated, because an unfinished release changes
// nothing in the database.
bool TF_IntegracaoMonitoramentoViagens::ConsultarLiberacaoViagem(double AIdAPI, const QString& ARecurso) {
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("ConsultarLiberacaoViagem"), QStringLiteral("Consultando Liberação de Viagem")))
    Abort();
  const QString endereco = EnderecoRota(*this);
  try {
    PreparaRequisicao(endereco, false);
    restRequest.Method = net::rmGET;
    restRequest.SetBody(QStringLiteral("{}"), QStringLiteral("application/json"));
    restRequest.Execute();
    const auto raiz = TJSONValue::Parse(restResponse.Content);
    const TJSONValue* status = raiz && raiz->IsObject() ? raiz->Find(QStringLiteral("status")) : nullptr;
    // The HTTP code is not compared here. What counts is a plain status value in the body, and an
    // answer without one is thrown whole.
    if (!status || status->IsObject() || status->IsArray()) throw Exception(restResponse.Content);
    // Any status other than the exact text DONE is treated as pending: no state is stored and no
    // log row is written. The load stays in state 2, so the next Resolve click asks again.
    if (status->Value() != QLatin1String("DONE")) {
      exibirLog(QStringLiteral("Processo de Liberação Viagem pendente no Pathfind"), clHighlight);
      return true;
    }
    Estado(vSequencialRomaneio, 3);
    exibirLog(QStringLiteral("Processo de Liberação de Viagem Concluído"), clGreen);
    GravarLogIntegracao(ARecurso, 0, QStringLiteral("Processo de Liberação de Viagem Concluído"), restResponse.Content, endereco,
                        Num(vSequencialRomaneio), restResponse.StatusCode, AIdAPI);
    return true;
  } catch (const std::exception& e) {
    // Falha does not return, so this path needs no return value.
    Falha(*this, e, QStringLiteral("Apenas url: ") + endereco, QStringLiteral("Processo de Liberação de Viagem Pendente"),
          QStringLiteral("Atenção! Falha na Liberação da Viagem - "), {});
  }
}
