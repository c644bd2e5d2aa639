// The router's return ("Processa Retorno"): each planned route of the window since the last
// import becomes a new shipping list of the company, already dispatched and released, with the
// route's orders linked to it in loading order.
//
// Transactions: a route's header rows (its return row and the new shipping list) are committed
// before its orders; each order is then its own transaction, committed when linked and rolled
// back when rejected. The log rows of the refusal and rejection paths are written after the
// rollback, so they stay.
#include <QDateTime>

#include "module/framework/U_TAVRO.h"
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Instante.h"

using monitoramento::MensagemDe;
using monitoramento::Num;
using net::TJSONValue;

namespace {

const QString kConsole = QStringLiteral(", verifique no console de integração");

TDatabase* BancoRotas() { return TDatabase::Find(QStringLiteral("Data_Base")); }

// Starts a transaction only when none is open, so a call made inside an open one simply joins it.
// Whoever commits or rolls back next then closes the work of both callers.
void Inicia() {
  if (TDatabase* db = BancoRotas(); db && !db->InTransaction()) db->StartTransaction();
}
// Does nothing when no transaction is open, so it can be called on a path where an earlier step
// has already committed or rolled back.
void Confirma() {
  if (TDatabase* db = BancoRotas(); db && db->InTransaction()) db->Commit();
}
// Like Confirma, it does nothing without an open transaction, which lets the exception handlers
// call it whatever the failing step had already closed.
void Desfaz() {
  if (TDatabase* db = BancoRotas(); db && db->InTransaction()) db->Rollback();
}

// A request whose answer came, whatever its status; only a missing answer throws.
void Envia(net::TRESTRequest& pedido, const net::TRESTResponse& resposta) {
  // The REST client can throw for an error status too. Swallowing that here lets the callers test
  // StatusCode themselves and keep the answer's text for the log and the message.
  try {
    pedido.Execute();
  } catch (const std::exception&) {
    if (resposta.StatusCode == 0) throw;
  }
}

// The stored "dd/mm/yyyy hh:nn:ss", the workstation's wall time, as the instant in UTC with
// milliseconds and "Z".
QString IsoUtc(const QString& texto) {
  // The text must match this layout exactly, apart from blanks at the ends. The parsed value is in
  // local time, so toUTC shifts it by the workstation's offset: on a machine three hours behind
  // UTC, 08:00 is sent as 11:00.
  const QDateTime t = QDateTime::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
  if (!t.isValid()) throw Exception(QStringLiteral("'%1' não é uma data e hora válida").arg(texto));
  return EscreverInstante(t.toUTC(), TFormaInstante::Utc, {}, true);
}

// A member read straight from its object; a missing one fails the import.
const TJSONValue& MembroRotas(const TJSONValue& objeto, const char* nome) {
  // A value that is not an object is treated like a missing member, so a nested read fails with
  // the same message. The result is a reference, so the object passed in must outlive its use.
  const TJSONValue* v = objeto.IsObject() ? objeto.Find(QString::fromLatin1(nome)) : nullptr;
  if (!v) throw Exception(QStringLiteral("Campo \"%1\" ausente na resposta do roteirizador").arg(QString::fromLatin1(nome)));
  return *v;
}

// The answer's `data` array.
std::vector<TJSONValue> Dados(const QString& resposta) {
  const auto raiz = TJSONValue::Parse(resposta);
  // Only the first 200 characters of the answer go into the message, which keeps a long error page
  // out of it.
  if (!raiz || !raiz->IsObject()) throw Exception(QStringLiteral("Resposta do roteirizador inválida: ") + resposta.left(200));
  const TJSONValue& d = MembroRotas(*raiz, "data");
  if (!d.IsArray()) throw Exception(QStringLiteral("Resposta do roteirizador sem a lista \"data\""));
  // The list is returned by value because the parsed document it comes from is destroyed when this
  // function ends.
  return d.Items();
}

// Both parameters are bound unconditionally, so each statement passed in must name
// SEQUENCIAL_PEDIDO and CODIGO_EMPRESA. It must also be a plain COUNT(*), which yields one row
// even when nothing matches, because the first row is read without a test for empty.
double Contagem(const QString& sql, double pedido, int empresa) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  q.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(pedido);
  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresa);
  q.Open();
  return q.Fields()[0]->AsFloat();
}

// The callback runs after the statement text is set and before it is executed, so it has to bind
// each parameter the text names. Nothing is committed here: the row belongs to whatever
// transaction the caller has open.
void ExecutaRotas(const QString& sql, const std::function<void(TQuery&)>& parametros) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  parametros(q);
  q.ExecSQL();
}

}  // namespace

// Authentication must succeed before the routes are requested. The returned text is empty on each
// path, and the result of obterRotas is not passed on: the user learns the outcome from the log
// lines, and a failure leaves through Abort.
QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno(double AIdAPI, const QString& AIntegracao) {
  if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
  if (!Autenticacao(AIdAPI, QStringLiteral("Authenticate"))) return {};
  obterRotas(AIdAPI, QStringLiteral("obterRotas"));
  return {};
}

// Requests the routes of the window, then handles them one by one: draw the list's number, resolve
// the vehicle, write and commit the two header rows, and let obterItensRota link the orders. The
// route's id and the list's number travel to obterItensRota in the members vIdRota and
// vSequencialRomaneio, so both must be set before that call. Returns true when all routes went
// through and false when a route had a refused order; other failures end in Abort.
bool TF_IntegracaoMonitoramentoViagens::obterRotas(double AIdAPI, const QString& ARecurso) {
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("obterRotas"), QStringLiteral("Localizando Rotas"))) Abort();
  // Kept in a local now, because obterItensRota calls VerificaRecurso for its own resource and
  // reads the same shared query. By the time the pointer is written, the query may stand on
  // another resource.
  const double recurso = Q_ParametrosIntegracao->FieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO"))->AsFloat();
  const QString corpo = QStringLiteral("{}");
  QString resposta;
  try {
    // The first parameter is appended without a separator, so the configured RECURSO has to end
    // with the question mark or ampersand that must precede it.
    const QString endereco = Q_ParametrosIntegracao->FieldByName(QStringLiteral("RECURSO"))->AsString() +
                             QStringLiteral("pDataInicial=") +
                             IsoUtc(Q_ParametrosIntegracao->FieldByName(QStringLiteral("DATAINICIAL"))->AsString()) +
                             QStringLiteral("&pDataFinal=") +
                             IsoUtc(Q_ParametrosIntegracao->FieldByName(QStringLiteral("DATAFINAL"))->AsString());
    Inicia();
    PreparaRequisicao(endereco, false);
    restRequest.Method = net::rmGET;
    restRequest.SetBody(corpo, QStringLiteral("application/json"));
    Envia(restRequest, restResponse);
    resposta = restResponse.Content;
    // Both tests are needed: an answer with status 200 can still report a failure in its success
    // member.
    if (restResponse.StatusCode != 200 || getCamposJsonString(resposta, QStringLiteral("success")) != QLatin1String("true")) {
      Desfaz();
      GravarLogIntegracao(ARecurso, 0, QStringLiteral("Rotas Pendente"), resposta, corpo,
                          getCamposJsonString(resposta, QStringLiteral("id")), restResponse.StatusCode, AIdAPI);
      throw Exception(resposta);
    }
    vStatusCode = restResponse.StatusCode;
    const std::vector<TJSONValue> rotas = Dados(resposta);
    // With an empty list PONTEIRO_INTEGRACAO is left as it was, and only the log row further down
    // is written.
    if (rotas.empty()) {
      exibirLog(QString::fromUtf8("Nenhuma Roteirização Disponível..."), clHighlight);
    } else {
      exibirLog(QStringLiteral("Rotas Localizadas"), clBlack);
      for (const TJSONValue& rota : rotas) {
        exibirLog(QString::fromUtf8("Iniciando Roteirização"), clBlack);
        // Drawn before the vehicle is looked up, because obterCodigoVeiculo records this number
        // when the plate is unknown.
        vSequencialRomaneio = Sequence(QStringLiteral("TAVRO_VEN.SQ_ROMANEIO"));
        const QString textoRota = rota.ToJSON();
        const QString placa = getCamposJsonString(MembroRotas(rota, "veiculo").ToJSON(), QStringLiteral("Placa"));
        // The router gives the distance in metres and the list stores kilometres, so 12500 becomes
        // 12.5.
        const double km = StrToFloat(getCamposJsonString(textoRota, QStringLiteral("distanciaAjustadaemMetros"))) / 1000;
        // Resolved before the header rows are inserted, so an unknown plate aborts the import
        // without leaving a list that has no vehicle.
        const int veiculo = obterCodigoVeiculo(placa, vCodigoEmpresa, vSequencialRomaneio);
        vIdRota = getCamposJsonString(textoRota, QStringLiteral("id"));
        exibirLog(QStringLiteral("Rota ") + vIdRota, clBlue);
        // Read once, so the import date of the return row and both dates of the shipping list are
        // identical.
        const TDateTime agora = DataServidor();
        const QString usuario = UsuarioBanco();
        const double retorno = Sequence(QStringLiteral("TAVRO_VEN.SQ_RETORNO_ROTEIRIZADOR"));
        // For the first route this joins the transaction opened before the request. For later ones
        // it starts a new transaction, unless the previous route had no orders and obterItensRota
        // left its own open.
        Inicia();
        ExecutaRotas(QStringLiteral("INSERT INTO TAVRO_VEN.RETORNO_ROTEIRIZADOR (ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA,\n"
                               "       DATA_IMPORTACAO, NOME_ARQUIVO, SITUACAO)\n"
                               "VALUES (:ID_RETORNO_ROTEIRIZADOR, :CODIGO_EMPRESA, :DATA_IMPORTACAO,\n"
                               "        'Retorno Integração RAVEX', 'F')"),
                [&](TQuery& q) {
                  q.ParamByName(QStringLiteral("ID_RETORNO_ROTEIRIZADOR")).SetAsFloat(retorno);
                  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
                  q.ParamByName(QStringLiteral("DATA_IMPORTACAO")).SetAsDateTime(agora);
                });
        // Inserted after the return row because it carries that row's id. KM_INICIAL is 0 and
        // KM_FINAL is the route's distance, so the difference between the two is the planned
        // length, which KM_TOTAL_VIAGEM_ROTEIRIZACAO repeats.
        ExecutaRotas(QStringLiteral(
                    "INSERT INTO TAVRO_VEN.ROMANEIO (ID_INTEGRACAO_RAVEX, ID_RETORNO_ROTEIRIZADOR, SEQUENCIAL_ROMANEIO,\n"
                    "       CODIGO_EMPRESA, EXPORTACAO, TIPO_TRANSPORTE, EXPEDIDO, LIBERADO, VALOR_FRETE, LOCAL_EXPEDICAO,\n"
                    "       POSSUI_ROMANEIO_TRANSBORDO, CODIGO_MODALIDADE_FRETE, FRETE, DATA, DATA_SAIDA, KM_FINAL,\n"
                    "       KM_INICIAL, VALE, SOBRA, EM_EXPEDICAO, IMPRESSO_FATURAMENTO, IMPRESSO_ESTOQUE, NAO_POSSUI_BO,\n"
                    "       NAO_POSSUI_CHEQUE, PAGAR_DESCARGA, PAGAR_ENTREGA, DESPESA_ADICIONAL_FRETE, EXPEDICAO_PALM,\n"
                    "       USUARIO_VISTO, CODIGO_VEICULO, VALOR_PEDAGIO, KM_TOTAL_VIAGEM_ROTEIRIZACAO)\n"
                    "VALUES (:ID_INTEGRACAO_RAVEX, :ID_RETORNO_ROTEIRIZADOR, :SEQUENCIAL_ROMANEIO, :CODIGO_EMPRESA, 0, 'PR',\n"
                    "        1, 1, 0, 'L', 0, :CODIGO_MODALIDADE_FRETE, 'E', :DATA, :DATA_SAIDA, :KM_FINAL, 0, 0, 0, 0,\n"
                    "        0, 0, 0, 0, 0, 0, 0, 0, :USUARIO_VISTO, :CODIGO_VEICULO, 0, :KM_TOTAL_VIAGEM_ROTEIRIZACAO)"),
                [&](TQuery& q) {
                  q.ParamByName(QStringLiteral("ID_INTEGRACAO_RAVEX")).SetAsString(vIdRota);
                  q.ParamByName(QStringLiteral("ID_RETORNO_ROTEIRIZADOR")).SetAsFloat(retorno);
                  q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
                  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
                  // A blank default freight mode is stored as "0", so the column receives a code
                  // either way.
                  q.ParamByName(QStringLiteral("CODIGO_MODALIDADE_FRETE"))
                      .SetAsString(vFretePadrao.trimmed().isEmpty() ? QStringLiteral("0") : vFretePadrao.trimmed());
                  q.ParamByName(QStringLiteral("DATA")).SetAsDateTime(agora);
                  q.ParamByName(QStringLiteral("DATA_SAIDA")).SetAsDateTime(agora);
                  q.ParamByName(QStringLiteral("KM_FINAL")).SetAsFloat(km);
                  q.ParamByName(QStringLiteral("USUARIO_VISTO")).SetAsString(usuario);
                  q.ParamByName(QStringLiteral("CODIGO_VEICULO")).SetAsInteger(veiculo);
                  q.ParamByName(QStringLiteral("KM_TOTAL_VIAGEM_ROTEIRIZACAO")).SetAsFloat(km);
                });
        // The header stays whatever becomes of the orders.
        Confirma();
        // A false result ends the import at this route: the routes after it are not handled and
        // the pointer below is not moved. The headers and orders committed so far remain.
        if (!obterItensRota(AIdAPI, QStringLiteral("obterItensRota"), placa, retorno)) return false;
        exibirLog(QString::fromUtf8("Roteirização id: %1 concluída...").arg(vIdRota), clGreen);
      }
      // Reached only after each route has gone through. The pointer is stored as text in the
      // day-first layout that IsoUtc parses, and it takes the workstation's clock, which is also
      // the clock IsoUtc assumes.
      ExecutaRotas(QStringLiteral("UPDATE TAVRO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :PONTEIRO_INTEGRACAO\n"
                             " WHERE ID_INTEGRACAO_RECURSO = :ID_INTEGRACAO_RECURSO"),
              [&](TQuery& q) {
                q.ParamByName(QStringLiteral("PONTEIRO_INTEGRACAO"))
                    .SetAsString(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Now()));
                q.ParamByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).SetAsFloat(recurso);
              });
    }
    GravarLogIntegracao(ARecurso, 0, QString::fromUtf8("Roteirização id: %1 concluída...").arg(vIdRota), resposta, corpo,
                        getCamposJsonString(resposta, QStringLiteral("id")), vStatusCode, AIdAPI);
    // Closes a transaction that is still open, such as the one started before the request when the
    // router returned no routes.
    Confirma();
    return true;
  } catch (const std::exception&) {
    // The status, the body sent and a label are left in members because the exception raised by
    // Abort carries no details of the failure. The rollback has to come before Abort, since
    // nothing after that call runs.
    vStatusCode = restResponse.StatusCode;
    vJsonEnvio = corpo;
    vIdentificador = QStringLiteral("Atualização de Rotas Pendente");
    exibirLog(QString::fromUtf8("Atenção! Falha na Atualização de Rotas"), clRed);
    Desfaz();
    Abort();
  }
}

// Links the orders of route vIdRota to the list vSequencialRomaneio, whose header the caller has
// already committed. An order of another company, or one already on a list, is skipped and turns
// the result to false. A cancelled order is skipped too but leaves the result as it is. An
// unusable answer or a database error ends in Abort.
bool TF_IntegracaoMonitoramentoViagens::obterItensRota(double AIdAPI, const QString& ARecurso, const QString& APlaca,
                                                       double idRetornoRoterizador) {
  if (!VerificaRecurso(AIdAPI, ARecurso, QStringLiteral("obterItensRota"), QString::fromUtf8("Localizando Ítens Rotas..."))) Abort();
  const QString corpo = QStringLiteral("{}");
  bool resultado = true;
  QString resposta;
  try {
    QString endereco = Q_ParametrosIntegracao->FieldByName(QStringLiteral("RECURSO"))->AsString();
    endereco.replace(QStringLiteral(":id_rota"), monitoramento::Codifica(vIdRota));
    // The first order's Inicia joins this transaction. If the route has no orders, the loop does
    // not run, the result is true and the transaction stays open for the caller.
    Inicia();
    PreparaRequisicao(endereco, false);
    restRequest.Method = net::rmGET;
    restRequest.SetBody(corpo, QStringLiteral("application/json"));
    Envia(restRequest, restResponse);
    resposta = restResponse.Content;
    if (restResponse.StatusCode != 200 || getCamposJsonString(resposta, QStringLiteral("success")) != QLatin1String("true"))
      throw Exception(resposta);
    vStatusCode = restResponse.StatusCode;
    const QString chave = getCamposJsonString(resposta, QStringLiteral("id"));
    const std::vector<TJSONValue> itens = Dados(resposta);
    const int N = int(itens.size());
    // The rollback ends only the current order's transaction, so the orders linked before it stay
    // linked. The next pass of the loop opens a fresh one.
    const auto rejeita = [&](const QString& identificador) {
      Desfaz();
      GravarLogIntegracao(ARecurso, 0, identificador, resposta, corpo, chave, vStatusCode, AIdAPI);
    };
    for (int i = 0; i < N; ++i) {
      const double pedido = StrToFloat(MembroRotas(MembroRotas(itens[i], "pedido"), "numero").Value());
      const double sequencia = StrToFloat(MembroRotas(itens[i], "sequencia").Value());
      Inicia();
      // The company test has to come first. The second query also filters by company, so an order
      // of another company would count 0 there and look free to be linked.
      if (pedidoForaDaEmpresa(vCodigoEmpresa, pedido) || pedidoEmOutroRomaneio(vCodigoEmpresa, pedido)) {
        resultado = false;
        rejeita(QString::fromUtf8("Atualização de Ítens Rotas Pendente"));
        continue;
      }
      if (pedidoCancelado(vCodigoEmpresa, pedido, vSequencialRomaneio)) {
        rejeita(QString::fromUtf8("O Pedido %1 está cancelado e não será vinculado ao Romaneio %2")
                    .arg(Num(pedido), Num(vSequencialRomaneio)));
        continue;
      }
      // This row keeps the sequence number given by the router, while the order itself receives a
      // loading position computed from its place in the answer.
      ExecutaRotas(QStringLiteral("INSERT INTO TAVRO_VEN.RETORNO_ROTEIRIZADOR_PEDIDO (ID_RETORNO_ROTEIRIZADOR_PEDIDO,\n"
                             "       ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA, PLACA, ORDEM_CARREGAMENTO, SEQUENCIAL_PEDIDO)\n"
                             "VALUES (:ID_RETORNO_ROTEIRIZADOR_PEDIDO, :ID_RETORNO_ROTEIRIZADOR, :CODIGO_EMPRESA, :PLACA,\n"
                             "        :ORDEM_CARREGAMENTO, :SEQUENCIAL_PEDIDO)"),
              [&](TQuery& q) {
                q.ParamByName(QStringLiteral("ID_RETORNO_ROTEIRIZADOR_PEDIDO"))
                    .SetAsFloat(Sequence(QStringLiteral("TAVRO_VEN.SQ_RETORNO_ROTEIRIZADOR_PEDIDO")));
                q.ParamByName(QStringLiteral("ID_RETORNO_ROTEIRIZADOR")).SetAsFloat(idRetornoRoterizador);
                q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(vCodigoEmpresa);
                q.ParamByName(QStringLiteral("PLACA")).SetAsString(APlaca);
                q.ParamByName(QStringLiteral("ORDEM_CARREGAMENTO")).SetAsFloat(sequencia);
                q.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(pedido);
              });
      // The order is found by its number alone. That is enough because pedidoForaDaEmpresa has
      // already confirmed that it belongs to the current company.
      ExecutaRotas(QStringLiteral("UPDATE TAVRO_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO,\n"
                             "       USUARIO_INCLUSAO_ROMANEIO = :USUARIO, DATA_INCLUSAO_ROMANEIO = :DATA,\n"
                             "       ORDEM_CARREGAMENTO = :ORDEM_CARREGAMENTO\n"
                             " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
              [&](TQuery& q) {
                q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(vSequencialRomaneio);
                q.ParamByName(QStringLiteral("USUARIO")).SetAsString(UsuarioBanco());
                q.ParamByName(QStringLiteral("DATA")).SetAsDateTime(DataServidor());
                // Loading runs opposite to the order of the answer: with three items the first
                // gets 3, the second 2 and the last 1. A skipped item still uses up its position,
                // so if the second is refused the others keep 3 and 1.
                q.ParamByName(QStringLiteral("ORDEM_CARREGAMENTO")).SetAsInteger(N - i);
                q.ParamByName(QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(pedido);
              });
      // Unlike the rows for refused orders, this one is written before the order's transaction is
      // committed.
      GravarLogIntegracao(ARecurso, 0, QString::fromUtf8("Atualização de Ítens Rotas Concluído"), resposta, corpo, chave,
                          vStatusCode, AIdAPI);
      Confirma();
    }
    return resultado;
  } catch (const std::exception& e) {
    // The router's answer is shown when there is one, even if the failure came from a later step.
    // The exception's own message is used only when no answer text was received.
    const QString texto = resposta.isEmpty() ? MensagemDe(e) : resposta;
    vStatusCode = restResponse.StatusCode;
    vJsonEnvio = corpo;
    vIdentificador = QString::fromUtf8("Atualização de Ítens Rotas Pendente");
    exibirLog(QString::fromUtf8("Atenção! Falha na Atualização de Ítens Rotas - ") + texto + kConsole, clRed);
    // Undoes only the order in progress; those committed in earlier passes stay on the list.
    Desfaz();
    Abort();
  }
}

// Returns the id of the active vehicle with the given plate. When there is none, it records an
// inconsistency for the list's number, commits it and aborts, so the caller never receives a
// placeholder id.
int TF_IntegracaoMonitoramentoViagens::obterCodigoVeiculo(const QString& APlaca, int ACodigoEmpresa, double ASequencialRomaneio) {
  // Both plates normalised the same way: hyphens to blanks, trimmed, blanks removed.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  // With this normalisation "ABC-1234" and "ABC 1234" both compare as "ABC1234". The outer joins
  // drop no vehicle, and the ordering makes the lowest id win when several active vehicles share a
  // plate. A plate of blanks alone becomes NULL in Oracle and matches nothing.
  q.SQL().SetText(QStringLiteral(
      "SELECT E.ID_EQUIPAMENTO CODIGO_EQUIPAMENTO\n"
      "  FROM TAVRO_FRO.EQUIPAMENTO E, TAVRO_FIS.BEM B, TAVRO_FRO.MODELO M\n"
      " WHERE B.ID_BEM (+) = E.ID_BEM\n"
      "   AND M.CODIGO_MODELO (+) = E.CODIGO_MODELO\n"
      "   AND E.ATIVO_INATIVO = 'A'\n"
      "   AND REPLACE(TRIM(REPLACE(E.PLACA, '-', ' ')), ' ', '') = REPLACE(TRIM(REPLACE(:PLACA, '-', ' ')), ' ', '')\n"
      " ORDER BY E.ID_EQUIPAMENTO"));
  q.ParamByName(QStringLiteral("PLACA")).SetAsString(APlaca);
  q.Open();
  if (!q.IsEmpty()) return q.FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->AsInteger();
  // The order number is 0 because the problem concerns the whole route. The list number is the one
  // already drawn, although the list itself has not been inserted at this point.
  ExecutaRotas(QStringLiteral("INSERT INTO TAVRO_VEN.RETORNO_ROTEIRIZADOR_INCONSIS (ID_INCONSISTENCIA, SEQUENCIAL_ROMANEIO,\n"
                         "       DESCRICAO_INCONSISTENCIA, CODIGO_EMPRESA, DATA_IMPORTACAO, SEQUENCIAL_PEDIDO, PLACA)\n"
                         "VALUES (:ID_INCONSISTENCIA, :SEQUENCIAL_ROMANEIO, 'Veículo não cadastrado.', :CODIGO_EMPRESA,\n"
                         "        :DATA_IMPORTACAO, 0, :PLACA)"),
          [&](TQuery& i) {
            i.ParamByName(QStringLiteral("ID_INCONSISTENCIA")).SetAsFloat(Sequence(QStringLiteral("TAVRO_VEN.SQ_RETORNO_ROTEIRIZADOR_INCON")));
            i.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(ASequencialRomaneio);
            i.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(ACodigoEmpresa);
            i.ParamByName(QStringLiteral("DATA_IMPORTACAO")).SetAsDateTime(DataServidor());
            i.ParamByName(QStringLiteral("PLACA")).SetAsString(APlaca);
          });
  // The row stays although the import aborts.
  Confirma();
  exibirLog(QString::fromUtf8("Atenção! Veículo não cadastrado") + kConsole, clRed);
  Abort();
}

// True also when the order does not exist at all, since the count is 0 in both cases.
bool TF_IntegracaoMonitoramentoViagens::pedidoForaDaEmpresa(int ACodigoEmpresa, double APedido) {
  if (Contagem(QStringLiteral("SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO P\n"
                              " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
               APedido, ACodigoEmpresa) > 0)
    return false;
  exibirLog(QString::fromUtf8("Pedido não é da empresa corrente"), clRed);
  return true;
}

// The current list counts as well as older ones, so an order that appears twice in the same route
// is linked the first time and refused the second. Because of the join, a list number that has no
// matching ROMANEIO row does not make the order taken.
bool TF_IntegracaoMonitoramentoViagens::pedidoEmOutroRomaneio(int ACodigoEmpresa, double APedido) {
  if (Contagem(QStringLiteral("SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ROMANEIO R\n"
                              " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                              "   AND R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO"),
               APedido, ACodigoEmpresa) == 0)
    return false;
  exibirLog(QString::fromUtf8("Pedido já está vinculado a um romaneio"), clRed);
  return true;
}

// Situations 'C' and 'R' both stop the link. The list's number serves only the message.
bool TF_IntegracaoMonitoramentoViagens::pedidoCancelado(int ACodigoEmpresa, double APedido, double ASequencialRomaneio) {
  if (Contagem(QStringLiteral("SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO P\n"
                              " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                              "   AND P.SITUACAO IN ('C', 'R')"),
               APedido, ACodigoEmpresa) == 0)
    return false;
  exibirLog(QString::fromUtf8("O Pedido %1 está cancelado e não será vinculado ao Romaneio %2")
                .arg(Num(APedido), Num(ASequencialRomaneio)),
            clRed);
  return true;
}
