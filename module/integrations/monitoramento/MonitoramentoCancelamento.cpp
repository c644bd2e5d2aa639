// Cancela and Resolve on the form's load, per platform, and the route's cancellation at the
// router: the Trafegus trip cancelled (state 3), the PathFind release reversed (state 0), the
// Ravex trip cancelled and its ids cleared, the SMP cancelled or asked after.
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"

using monitoramento::MensagemDe;
using monitoramento::Num;
using net::TJSONValue;

namespace {

// Withdraws a load from its monitoring platform, moves a pending trip forward on Resolve, and
// cancels the route and orders at the router. Each dispatcher validates the settings,
// authenticates and then hands over to the method for the layout letter it received. The methods
// follow one path: VerificaRecurso first, then an address built from Q_ParametrosIntegracao, the
// request, a verdict on restResponse, and last the database changes, the screen line and the log
// row. They share the form's restRequest and restResponse, so each new request replaces the
// previous answer. The dispatchers return an empty string in every case, so the outcome shows only
// in the log and the stored state.
const QString kVerique = QStringLiteral(", verique no console de integração");
const QString kVerifique = QStringLiteral(", verifique no console de integração");

// The resource's address with each placeholder replaced by its value, percent-encoded.
QString EnderecoCancelamento(const TF_IntegracaoMonitoramentoViagens& f, const QString& marcador, const QString& valor) {
  // QString::replace changes every occurrence, including the start of a longer placeholder. With
  // marker ":id_viagem", value 5 and an address holding ":id_viagem_monitoramento", the result
  // would contain "5_monitoramento", so pass the whole placeholder. An address without the marker
  // comes back unchanged.
  QString e = f.Q_ParametrosIntegracao->FieldByName(QStringLiteral("RECURSO"))->AsString();
  return e.replace(marcador, monitoramento::Codifica(valor));
}

// One request; the answer's text (the transport's message when none came).
void ExecutaCancelamento(TF_IntegracaoMonitoramentoViagens& f, net::TRESTRequestMethod metodo, const QString& endereco,
             const QString& corpo, bool trafegus) {
  // Nothing is caught here: an exception from any of these calls goes to the caller, and each
  // caller makes this call inside its own try block.
  f.PreparaRequisicao(endereco, trafegus);
  f.restRequest.Method = metodo;
  f.restRequest.SetBody(corpo, QStringLiteral("application/json"));
  f.restRequest.Execute();
}

// The platform's own text wins over the exception's message, because it usually says why the
// request was refused. The message serves only when the content is empty, as when no answer
// arrived.
QString RespostaCancelamento(const TF_IntegracaoMonitoramentoViagens& f, const std::exception& e) {
  return f.restResponse.Content.isEmpty() ? MensagemDe(e) : f.restResponse.Content;
}

// Both conditions must hold, so a 200 whose body says otherwise is a refusal, and so is a 201. The
// field search goes depth first: {"data":{"success":"false"},"success":"true"} yields "false". An
// empty array ahead of the field yields an empty text, which also counts as failure.
bool Sucesso(const TF_IntegracaoMonitoramentoViagens& f) {
  return f.restResponse.StatusCode == 200 &&
         TF_IntegracaoMonitoramentoViagens::getCamposJsonString(f.restResponse.Content, QStringLiteral("success")) ==
             QLatin1String("true");
}

// A route cancellation's identifier: its answer's `data` when that is a plain value.
QString DadoTexto(const QString& resposta) {
  // An answer that does not parse, or whose root is not an object, leaves d null and gives an
  // empty identifier instead of an error. {"data":"57"} gives 57, while {"data":{"id":57}} gives
  // an empty text.
  const auto raiz = TJSONValue::Parse(resposta);
  const TJSONValue* d = raiz && raiz->IsObject() ? raiz->Find(QStringLiteral("data")) : nullptr;
  return d && !d->IsObject() && !d->IsArray() && !d->IsNull() ? d->Value() : QString();
}

// The statement must name its key :CHAVE. It runs on the same Data_Base connection name on which
// cancelarViagemFaturada opens its transaction, so that the updates can be committed or rolled
// back together.
void Limpa(const char* sql, double chave) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QString::fromLatin1(sql));
  q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
  q.ExecSQL();
}

}  // namespace

// ------------------------------------------------------------------------------- dispatchers

QString TF_IntegracaoMonitoramentoViagens::OperacaoCancela(double AIdAPI, const QString& AIntegracao) {
  const QString L = AIntegracao;
  // Layout A skips this validation, which is why the state below is fixed at 0 for it:
  // Q_ValidaStatusRomaneio is read only after a validation that succeeded.
  if (L != QLatin1String("A") && !ValidaParametrizacao(AIdAPI, L)) return {};
  // The state as the validation read it, whatever a step does to the row.
  const int S = L == QLatin1String("A") ? 0 : Q_ValidaStatusRomaneio->FieldByName(QStringLiteral("STATUS_MONITORAMENTO"))->AsInteger();
  // The short circuit means authentication is attempted only while vErro is clear. FrameBotao
  // clears the flag before the operation starts.
  if (!vErro && !Autenticacao(AIdAPI, L == QLatin1String("A") ? QStringLiteral("SMP") : QStringLiteral("Authenticate"))) return {};
  if (L == QLatin1String("P")) {
    ReverterLiberacaoViagem(AIdAPI, QStringLiteral("reverterliberacaoViagem"));
  } else if (L == QLatin1String("T")) {
    // Only a trip in state 1 or 2 is cancelled. A load in state 0 or 3 passes through validation
    // and authentication, but no cancellation is sent for it.
    if ((S == 1 || S == 2) && !CancelarViagem(AIdAPI, QStringLiteral("cancelarViagem"))) return {};
  } else if (L == QLatin1String("X")) {
    cancelarViagemFaturada(AIdAPI, QStringLiteral("cancelarViagemFaturada"));
  } else if (L == QLatin1String("A")) {
    btnApisulCancelaClick(nullptr);
  }
  return {};
}

// Moves a trip one step forward from the state stored for the load. Unlike OperacaoCancela, it
// authenticates without looking at vErro.
QString TF_IntegracaoMonitoramentoViagens::OperacaoResolve(double AIdAPI, const QString& AIntegracao) {
  const QString L = AIntegracao;
  if (L != QLatin1String("A") && !ValidaParametrizacao(AIdAPI, L)) return {};
  // The state is read once, before any step changes the row. With S = 1, LiberarViagem stores
  // state 2 but S stays 1, so the release query waits for the next click, which reads 2.
  const int S = L == QLatin1String("A") ? 0 : Q_ValidaStatusRomaneio->FieldByName(QStringLiteral("STATUS_MONITORAMENTO"))->AsInteger();
  if (!Autenticacao(AIdAPI, L == QLatin1String("A") ? QStringLiteral("SMP") : QStringLiteral("Authenticate"))) return {};
  if (L == QLatin1String("P")) {
    // One click does at most one of the two.
    if (S == 1 && !LiberarViagem(AIdAPI, QStringLiteral("liberarViagem"))) return {};
    if (S == 2 && !ConsultarLiberacaoViagem(AIdAPI, QStringLiteral("consultaliberacaoViagem"))) return {};
  } else if (L == QLatin1String("T")) {
    if (S == 1 && !AtualizarViagem(AIdAPI, QStringLiteral("AtualizarViagem"))) return {};
  } else if (L == QLatin1String("A")) {
    btnApisulBuscaClick(nullptr);
  }
  return {};
}

// The return id has to be loaded into vidRetornoRoteirizador before cancelarRota is called,
// because both cancelarRota and cancelarPedido build their addresses from that field.
QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas(double AIdAPI, const QString& AIntegracao) {
  if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
  if (!Autenticacao(AIdAPI, QStringLiteral("Authenticate"))) return {};
  // The route return the load came from.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT NVL(R.ID_RETORNO_ROTEIRIZADOR, 0) ID_RETORNO_ROTEIRIZADOR FROM TAVRO_VEN.ROMANEIO R\n"
                                 " WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"));
  q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
  q.Open();
  // A load that is not found and a load without a return id both end as 0: IsEmpty covers the
  // first case and the NVL in the query covers the second.
  vidRetornoRoteirizador = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("ID_RETORNO_ROTEIRIZADOR"))->AsFloat();
  cancelarRota(AIdAPI, QStringLiteral("cancelarRota"));
  return {};
}

// ------------------------------------------------------------------------------- Trafegus

bool TF_IntegracaoMonitoramentoViagens::CancelarViagem(double AIdAPI, const QString& ARecurso) {
  // This check stands outside the try block, so its Abort leaves the method directly and is not
  // reported by the handler below as a failed cancellation.
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("cancelarViagem"), QStringLiteral("CancelarViagem"))) Abort();
  // Has to come before the address is built, since ID_VIAGEM_TRAFEGUS is read from Q_Romaneio.
  AbreDoRomaneio(*Q_Romaneio);
  const QString corpo = QStringLiteral(" {\"status_viagem\": {\"id_novo_status\": 2}}");
  try {
    ExecutaCancelamento(*this, net::rmPUT, EnderecoCancelamento(*this, QStringLiteral(":id_viagem"), Q_Romaneio->FieldByName(QStringLiteral("ID_VIAGEM_TRAFEGUS"))->AsString()),
            corpo, true);
    const QString chave = Num(vSequencialRomaneio);
    // Success here is 201 and nothing else. The state is stored before the green line is shown, so
    // an update that throws goes to the handler without the success message having appeared.
    if (restResponse.StatusCode == 201) {
      vStatusCode = 201;
      monitoramento::Estado(vSequencialRomaneio, 3);
      exibirLog(QStringLiteral("Viagem Cancelada com sucesso!"), clGreen);
    } else {
      exibirLog(restResponse.Content, clRed);
    }
    // A refused cancellation keeps its row too, with the status received.
    GravarLogIntegracao(ARecurso, 0, QStringLiteral("Cancelamento viagem"), restResponse.Content, corpo, chave,
                        restResponse.StatusCode, AIdAPI);
    // True means that the exchange was completed, not that the trip was cancelled: a refusal
    // returns true as well. False comes only from the handler.
    return true;
  } catch (const std::exception& e) {
    // The exception ends here, so FrameBotao does not see it and writes no log row for it. The red
    // line is the only trace.
    exibirLog(QStringLiteral("Atenção! Falha no cancelamento da viagem - ") + RespostaCancelamento(*this, e) + kVerique, clRed);
    return false;
  }
}

// ------------------------------------------------------------------------------- Ravex

bool TF_IntegracaoMonitoramentoViagens::cancelarViagemFaturada(double AIdAPI, const QString& ARecurso) {
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("cancelarViagemFaturada"), QStringLiteral("Cancelando Viagem Faturada")))
    Abort();
  AbreViagemFaturada();
  // A closed dataset, an empty one and a null id all lead to "0" in the address, so no field is
  // read from a row that is not there.
  const TField* id = Q_ViagemFaturada->Active() && !Q_ViagemFaturada->IsEmpty()
                         ? Q_ViagemFaturada->FieldByName(QStringLiteral("ID_MONITORAMENTO"))
                         : nullptr;
  const QString viagem = id && !id->IsNull() ? id->AsString() : QStringLiteral("0");
  TJSONValue o = TJSONValue::Object();
  o.AddPair(QStringLiteral("motivoId"), TJSONValue::Number(qint64(20020)));
  const QString corpo = o.ToJSON();
  // The result may be null. The code below then opens no transaction of its own, and the updates
  // run without one from this method.
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  // True only while a transaction started by this method may be open. The handler relies on it to
  // decide whether to roll back and which message to show.
  bool propria = false;
  try {
    ExecutaCancelamento(*this, net::rmPUT, EnderecoCancelamento(*this, QStringLiteral(":id_viagem_monitoramento"), viagem), corpo, false);
    // A refusal leaves before any id is touched, so the stored ids still match the trip on the
    // platform. It is logged with an empty key and returns true.
    if (!Sucesso(*this)) {
      exibirLog(restResponse.Content, clRed);
      GravarLogIntegracao(ARecurso, 0, QStringLiteral("Cancelamento Viagem Faturada"), restResponse.Content, corpo, {},
                          restResponse.StatusCode, AIdAPI);
      return true;
    }
    vStatusCode = restResponse.StatusCode;
    // The ids go together or not at all, so that a failure leaves the trip as the platform had it.
    propria = db && !db->InTransaction();
    // When the caller already has a transaction open, the updates join it, and committing or
    // rolling back stays with the caller.
    if (propria) db->StartTransaction();
    // One update clears the load, then one follows for each order, invoice and invoice item. Two
    // orders and one invoice with three items make 1 + 2 + 1 + 3 = 7 updates.
    Limpa("UPDATE TAVRO_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = NULL WHERE SEQUENCIAL_ROMANEIO = :CHAVE", vSequencialRomaneio);
    // Opens Q_Entregas and Q_NotasFiscais for this load. openQuerys does nothing unless Layout()
    // is X, so these loops depend on that layout.
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    for (Q_Entregas->First(); !Q_Entregas->Eof(); Q_Entregas->Next()) {
      // The loops store their keys in form fields, which afterwards hold the last row visited.
      vSequencialPedido = Q_Entregas->FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->AsFloat();
      Limpa("UPDATE TAVRO_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = NULL WHERE SEQUENCIAL_PEDIDO = :CHAVE", vSequencialPedido);
    }
    for (Q_NotasFiscais->First(); !Q_NotasFiscais->Eof(); Q_NotasFiscais->Next()) {
      vSequencialNota = Q_NotasFiscais->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
      Limpa("UPDATE TAVRO_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE ID_NOTA_FISCAL = :CHAVE", vSequencialNota);
      // The item query is closed and opened again for every invoice so that it runs with the new
      // ID_NOTA_FISCAL. Without this the inner loop would go over the previous invoice's items.
      Q_ItensNotasFiscais->Close();
      Q_ItensNotasFiscais->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(vSequencialNota);
      Q_ItensNotasFiscais->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
      Q_ItensNotasFiscais->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
      Q_ItensNotasFiscais->Open();
      for (Q_ItensNotasFiscais->First(); !Q_ItensNotasFiscais->Eof(); Q_ItensNotasFiscais->Next()) {
        vSequencialItemNota = Q_ItensNotasFiscais->FieldByName(QStringLiteral("ID_ITEM_NOTA"))->AsFloat();
        Limpa("UPDATE TAVRO_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE ID_ITEM_NOTA = :CHAVE", vSequencialItemNota);
      }
    }
    if (propria) db->Commit();
    // Cleared straight after the commit, so an exception from the log calls below is not taken for
    // a failed update and rolled back.
    propria = false;
    exibirLog(QStringLiteral("Viagem Faturada cancelada com sucesso"), clGreen);
    GravarLogIntegracao(ARecurso, 0, QString::fromUtf8("Cancelamento Viagem Faturada Concluído"), restResponse.Content, corpo, {},
                        vStatusCode, AIdAPI);
    return true;
  } catch (const std::exception& e) {
    QString resposta = RespostaCancelamento(*this, e);
    if (propria) {
      // The flag is set before StartTransaction, so a failure there arrives with nothing open. The
      // InTransaction test avoids a rollback without a transaction.
      if (db->InTransaction()) db->Rollback();
      resposta = MensagemDe(e);  // the platform cancelled; storing failed
    }
    exibirLog(QStringLiteral("Atenção! Falha no Cancelamento da Viagem Faturada - ") + resposta + kVerique, clRed);
    return false;
  }
}

// ------------------------------------------------------------------------------- PathFind

bool TF_IntegracaoMonitoramentoViagens::ReverterLiberacaoViagem(double AIdAPI, const QString& ARecurso) {
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("reverterliberacaoViagem"), QString::fromUtf8("Cancelando Liberação de Viagem")))
    Abort();
  // Goes back to the first row, because the route id in the address is read from the current row.
  if (Q_Romaneio->Active()) Q_Romaneio->First();
  const QString endereco =
      EnderecoCancelamento(*this, QStringLiteral(":idRoute"), Q_Romaneio->FieldByName(QStringLiteral("ROTA_MONITORAMENTO_ID"))->AsString());
  try {
    ExecutaCancelamento(*this, net::rmPOST, endereco, QStringLiteral("{}"), false);
    const auto raiz = TJSONValue::Parse(restResponse.Content);
    const TJSONValue* status = raiz && raiz->IsObject() ? raiz->Find(QStringLiteral("status")) : nullptr;
    // The verdict rests on the body's status field and not on the HTTP code. Without a plain
    // status value the whole answer is thrown, so that the handler shows it.
    if (!status || status->IsObject() || status->IsArray()) throw Exception(restResponse.Content);
    const QString chave = Num(vSequencialRomaneio);
    // The comparison is exact and case sensitive. Any other status takes the refusal path below,
    // which leaves the stored state alone but still writes a row.
    if (status->Value() == QLatin1String("REVERTED")) {
      vStatusCode = restResponse.StatusCode;
      // Back in state 0, the load matches neither PathFind step of OperacaoResolve until its
      // loading is confirmed again.
      monitoramento::Estado(vSequencialRomaneio, 0);
      exibirLog(QString::fromUtf8("Liberação de Viagem Cancelada"), clGreen);
      // The request body is only "{}", so the address, which carries the route id, is stored in
      // place of the sent JSON.
      GravarLogIntegracao(ARecurso, 0, QString::fromUtf8("Processo de Cancelamento da Liberação de Viagem Concluído"),
                          restResponse.Content, endereco, chave, vStatusCode, AIdAPI);
      return true;
    }
    exibirLog(QStringLiteral("statuscode: ") + QString::number(restResponse.StatusCode) + QStringLiteral(" error: ") +
                  restResponse.Content,
              clRed);
    GravarLogIntegracao(ARecurso, 0, QString::fromUtf8("Processo de Cancelamento da Liberação de Viagem"), restResponse.Content,
                        endereco, chave, restResponse.StatusCode, AIdAPI);
    return true;
  } catch (const std::exception& e) {
    exibirLog(QString::fromUtf8("Atenção! Falha no Cancelamento da Liberação da Viagem - ") + RespostaCancelamento(*this, e), clRed);
    return false;
  }
}

// ------------------------------------------------------------------------------- router

namespace {

// The key of a route cancellation's row: the vehicle when the load sending opened it, else the load.
QString ChaveRota(const TF_IntegracaoMonitoramentoViagens& f) {
  // FindField tests that the column exists before FieldByName reads it, so a vehicle dataset
  // without that column falls back to the load's number.
  const TQuery& v = *f.Q_Veiculo;
  if (v.Active() && !v.IsEmpty() && v.FindField(QStringLiteral("CODIGO_EQUIPAMENTO")))
    return v.FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->AsString();
  return Num(f.vSequencialRomaneio);
}

// A failed route or order cancellation: its context for the button frame, its line, the end.
[[noreturn]] void FalhaRota(TF_IntegracaoMonitoramentoViagens& f, const QString& resposta, const QString& linha) {
  // These fields must be filled before Abort, because FrameBotao reads them for its log row once
  // the exception reaches it.
  f.vStatusCode = f.restResponse.StatusCode;
  f.vJsonEnvio = QStringLiteral("{}");
  f.vIdentificador = QString::fromUtf8("Cancelamento da Roteirização Pendente");
  f.exibirLog(linha + resposta + kVerifique, clRed);
  Abort();
}

}  // namespace

// Cancels the route first and its orders second. The route's own log row is written only after
// cancelarPedido has succeeded, so it follows the row for the orders.
bool TF_IntegracaoMonitoramentoViagens::cancelarRota(double AIdAPI, const QString& ARecurso) {
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("cancelarRota"), QStringLiteral("Cancelando Rota..."))) Abort();
  try {
    ExecutaCancelamento(*this, net::rmPUT, EnderecoCancelamento(*this, QStringLiteral(":roteiro_integracao_ravex"), Num(vidRetornoRoteirizador)),
            QStringLiteral("{}"), false);
    if (!Sucesso(*this)) throw Exception(restResponse.Content);
    vStatusCode = restResponse.StatusCode;
    // The answer and its status are copied because cancelarPedido sends another request through
    // the same restResponse and overwrites vStatusCode. Without the copies the route's row would
    // hold the orders' answer.
    const QString resposta = restResponse.Content;
    const int status = vStatusCode;
    if (cancelarPedido(AIdAPI, QStringLiteral("cancelarPedido")))
      GravarLogIntegracao(ARecurso, 0, DadoTexto(resposta), resposta, QStringLiteral("{}"), ChaveRota(*this), status, AIdAPI);
    return true;
  } catch (const std::exception& e) {
    FalhaRota(*this, RespostaCancelamento(*this, e), QString::fromUtf8("Atenção! Falha no Cancelamento da Roteirização - "));
  }
}

// Uses the same return id and placeholder as cancelarRota, but under its own resource. It leaves
// Q_ParametrosIntegracao on that resource, which does the caller no harm since GravarLogIntegracao
// reopens the dataset by name.
bool TF_IntegracaoMonitoramentoViagens::cancelarPedido(double AIdAPI, const QString& ARecurso) {
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("cancelarPedido"), QStringLiteral("Cancelando Pedidos..."))) Abort();
  try {
    ExecutaCancelamento(*this, net::rmPUT, EnderecoCancelamento(*this, QStringLiteral(":roteiro_integracao_ravex"), Num(vidRetornoRoteirizador)),
            QStringLiteral("{}"), false);
    // The refused answer becomes an exception, so refusals and transport errors share one handler.
    // FalhaRota does not return, hence no return statement after it.
    if (!Sucesso(*this)) throw Exception(restResponse.Content);
    vStatusCode = restResponse.StatusCode;
    exibirLog(QString::fromUtf8("Roteirização Cancelada com sucesso..."), clGreen);
    GravarLogIntegracao(ARecurso, 0, DadoTexto(restResponse.Content), restResponse.Content, QStringLiteral("{}"), ChaveRota(*this),
                        vStatusCode, AIdAPI);
    return true;
  } catch (const std::exception& e) {
    FalhaRota(*this, RespostaCancelamento(*this, e), QString::fromUtf8("Atenção! Falha na Atualização do Veículo - "));
  }
}
