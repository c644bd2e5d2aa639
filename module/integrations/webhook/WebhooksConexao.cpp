/*
 * Sends JSON to integration services registered in the TAVRO_MAT tables and logs the exchanges
 * there. RequestJson reads the API's address and credentials, sends the body, checks the shape of
 * the answer and passes the outcome to GravarLogIntegracao, which finds the resource row and
 * writes the log entry. The other lookups translate between resource names and service names. The
 * HTTP client, its authenticator and the integration connection are members shared by successive
 * calls, so one object handles one request at a time.
 */
#include "module/integrations/webhook/WebhooksConexao.h"

#include "module/integrations/console/ConexaoIntegracao.h"
#include "module/integrations/console/ConsoleIntegracao.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

using integracoes::TConexaoIntegracao;
using net::TJSONValue;

// Starts null, and the constructor below does not assign it.
TConexao* Conexao = nullptr;

namespace {

const QString kMainAlias = QStringLiteral("Data_Base");
const QString kFormato = QStringLiteral(
    "Atenção Json fora do padrão esperado pelo Morvelin ERP! Campos esperados: status e message, por favor verifique!");

// Turns a database NULL into an empty string, so callers need only one test for a column that is
// NULL or blank.
QString TextoWebhooksConexao(const Variant& v) { return v.IsNull() ? QString() : v.AsString(); }

// A failure of the exchange after the answer was read: the answer's own text is the result.
struct FalhaFormato : Exception {
  using Exception::Exception;
};

// Gives the first column of the first row. No row and a NULL value both come back as an empty
// string, so a caller cannot tell them apart.
QString PrimeiroValor(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  TQuery q;
  q.SetDatabaseName(kMainAlias);
  q.SQL().SetText(sql);
  for (const auto& [n, v] : params) q.ParamByName(QString::fromLatin1(n)).SetValue(v);
  q.Open();
  return q.Eof() ? QString() : TextoWebhooksConexao(q.Fields()[0]->Value());
}

// The API name matches on any part, ignoring case, so "site" finds "LOJA SITE"; the resource name
// must match in full. APIs without a URL are left out. Callers read only the first row, so the
// ORDER BY makes the lowest resource id win when several match.
const QString kRecursoDaApi = QStringLiteral(
    "SELECT R.STORED_PROCEDURE, R.NOME_RECURSO\n"
    "  FROM TAVRO_MAT.INTEGRACAO_API A, TAVRO_MAT.INTEGRACAO_RECURSO R\n"
    " WHERE UPPER(A.NOME) LIKE '%' || UPPER(:NOME_API) || '%'\n"
    "   AND A.URL IS NOT NULL\n"
    "   AND R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API\n"
    "   AND UPPER(R.NOME_RECURSO) = UPPER(:NOME_RECURSO)\n"
    " ORDER BY R.ID_INTEGRACAO_RECURSO");

}  // namespace

TConexao::TConexao(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("Conexao"));
  idHTTP.CaFile = integracoes::CaIntegracoes();
  conexao_ = std::make_unique<TConexaoIntegracao>(true, false);
}

// Defined here because unique_ptr needs the complete TConexaoIntegracao type to delete it, and
// this file includes its header.
TConexao::~TConexao() = default;

TConexaoIntegracao& TConexao::conexao() { return *conexao_; }

bool TConexao::RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso) {
  TQuery q;
  q.SetDatabaseName(kMainAlias);
  q.SQL().SetText(kRecursoDaApi);
  q.ParamByName(QStringLiteral("NOME_API")).SetAsString(ANomeApi);
  q.ParamByName(QStringLiteral("NOME_RECURSO")).SetAsString(ANomeRecurso);
  q.Open();
  return !q.Eof();
}

// The resource name itself stands in for the service only when no row matches. A row whose
// STORED_PROCEDURE is NULL gives an empty string instead.
QString TConexao::RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso) {
  TQuery q;
  q.SetDatabaseName(kMainAlias);
  q.SQL().SetText(kRecursoDaApi);
  q.ParamByName(QStringLiteral("NOME_API")).SetAsString(ANomeApi);
  q.ParamByName(QStringLiteral("NOME_RECURSO")).SetAsString(ANomeRecurso);
  q.Open();
  return q.Eof() ? ANomeRecurso : TextoWebhooksConexao(q.FieldByName(QStringLiteral("STORED_PROCEDURE"))->Value());
}

// The reverse of RetornaNomeServico, from service to resource name. It does not require the API to
// have a URL, so exchanges can still be matched to a resource after the address is removed.
QString TConexao::RetornaNomeRecurso(const QString& ANomeApi, const QString& AServico) {
  return PrimeiroValor(QStringLiteral("SELECT R.NOME_RECURSO\n"
                                      "  FROM TAVRO_MAT.INTEGRACAO_API A, TAVRO_MAT.INTEGRACAO_RECURSO R\n"
                                      " WHERE UPPER(A.NOME) LIKE '%' || UPPER(:NOME_API) || '%'\n"
                                      "   AND R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API\n"
                                      "   AND UPPER(R.STORED_PROCEDURE) = UPPER(:SERVICO)\n"
                                      " ORDER BY R.ID_INTEGRACAO_RECURSO"),
                       {{"NOME_API", Variant(ANomeApi)}, {"SERVICO", Variant(AServico)}});
}

double TConexao::Sequence(const QString& ANome) { return integracoes::Sequence(kMainAlias, ANome); }

// Finds the resource in two steps: the service gives the resource name, then name and service
// together give the id. With no match it returns without writing or raising anything, so an
// unregistered service leaves no trace in the log.
void TConexao::GravarLogIntegracao(const QString& AServico, int AOperacao, int AStatusCode, const QString& AChave,
                                   const QString& AEnvio, const QString& ARetorno, const QString& AIdentificador,
                                   const QString& ANomeApi, const QString& AMensagem) {
  const QString identificador = integracoes::IdentificadorLog(AIdentificador, AOperacao);
  const integracoes::TStatusIntegracao st = integracoes::StatusIntegracao(AStatusCode);
  const QString nomeRecurso = RetornaNomeRecurso(ANomeApi, AServico);
  TConexaoIntegracao& c = conexao();
  const Variant recurso = c.Valor(QStringLiteral("SELECT R.ID_INTEGRACAO_RECURSO\n"
                                                 "  FROM TAVRO_MAT.INTEGRACAO_RECURSO R\n"
                                                 " WHERE R.NOME_RECURSO = :NOME_RECURSO\n"
                                                 "   AND UPPER(R.STORED_PROCEDURE) LIKE '%' || UPPER(:SERVICO) || '%'\n"
                                                 " ORDER BY R.ID_INTEGRACAO_RECURSO"),
                                  {{"NOME_RECURSO", Variant(nomeRecurso)}, {"SERVICO", Variant(AServico)}});
  if (recurso.IsNull()) return;
  c.Grava([&] {
    // The id is drawn before any statement runs because the older entries closed below are stamped
    // with it.
    const double id = Sequence(QStringLiteral("tavro_mat.sq_integracao_log"));
    const QString agora = DateTimeToStr(Now());
    // Closes earlier open entries for the same resource, identifier and key, whatever the new
    // outcome is. If entries 40 and 57 are open and the new id is 63, both get
    // ID_RESOLVE_INTEGRACAO 63 and RESOLVE_INTEGRACAO 0. NVL on both sides lets NULL match NULL,
    // which a plain comparison would not do.
    TQuery fecha;
    fecha.SetDatabaseName(c.Alias());
    fecha.SQL().SetText(QStringLiteral("UPDATE TAVRO_MAT.INTEGRACAO_LOG\n"
                                       "   SET ID_RESOLVE_INTEGRACAO = :ID_NOVO, RESOLVE_INTEGRACAO = 0\n"
                                       " WHERE ID_INTEGRACAO_RECURSO = :ID_INTEGRACAO_RECURSO\n"
                                       "   AND NVL(IDENTIFICADOR, ' ') = NVL(:IDENTIFICADOR, ' ')\n"
                                       "   AND NVL(CHAVE, ' ') = NVL(:CHAVE, ' ')\n"
                                       "   AND RESOLVE_INTEGRACAO = 1\n"
                                       "   AND ID_INTEGRACAO_LOG < :ID_NOVO"));
    fecha.ParamByName(QStringLiteral("ID_NOVO")).SetAsFloat(id);
    fecha.ParamByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).SetValue(recurso);
    fecha.ParamByName(QStringLiteral("IDENTIFICADOR")).SetAsString(identificador);
    fecha.ParamByName(QStringLiteral("CHAVE")).SetAsString(AChave);
    fecha.ExecSQL();
    const int fechadas = fecha.RowsAffected();
    // Must follow the UPDATE, which looks only at ids below the new one. MENSAGEM_RETORNO takes
    // the answer's text when the caller gives no message.
    c.Executa(QStringLiteral("INSERT INTO TAVRO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG,\n"
                             "       IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO,\n"
                             "       RESOLVE_INTEGRACAO)\n"
                             "VALUES (:ID_INTEGRACAO_LOG, :ID_INTEGRACAO_RECURSO, :TIMESTAMP_LOG, :IDENTIFICADOR, :CHAVE,\n"
                             "        :SITUACAO, :JSON_ENVIO, :JSON_RETORNO, :MENSAGEM_RETORNO, :RESOLVE_INTEGRACAO)"),
              {{"ID_INTEGRACAO_LOG", Variant(id)},
               {"ID_INTEGRACAO_RECURSO", recurso},
               {"TIMESTAMP_LOG", Variant(agora)},
               {"IDENTIFICADOR", Variant(identificador)},
               {"CHAVE", Variant(AChave)},
               {"SITUACAO", Variant(st.situacao)},
               {"JSON_ENVIO", Variant(AEnvio)},
               {"JSON_RETORNO", Variant(ARetorno)},
               {"MENSAGEM_RETORNO", Variant(AMensagem.isEmpty() ? ARetorno : AMensagem)},
               {"RESOLVE_INTEGRACAO", Variant(st.resolve_integracao)}});
    // The resource's pointer and last message move only when no open entry was closed, so a retry
    // of a pending key leaves them as they were.
    if (fechadas == 0)
      c.Executa(QStringLiteral("UPDATE TAVRO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :PONTEIRO_INTEGRACAO,\n"
                               "       ULTIMA_MENSAGEM = :ULTIMA_MENSAGEM\n"
                               " WHERE ID_INTEGRACAO_RECURSO = :ID_INTEGRACAO_RECURSO"),
                {{"PONTEIRO_INTEGRACAO", Variant(agora)},
                 {"ULTIMA_MENSAGEM", Variant(st.ultima_mensagem)},
                 {"ID_INTEGRACAO_RECURSO", recurso}});
  });
}

// AOperacao selects the HTTP method, while AMetodoLog selects the operation written to the log;
// the two may differ. The result is the answer's text, or just "OK" when AJsonRetorno is "N" and
// the service reports OK. HTTP error answers are returned as text, so callers must look at
// AStatusCode as well as catch exceptions.
QString TConexao::RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                              const QString& Aid_integracao, const TJSONValue& AJson, int& AStatusCode,
                              const QString& AMetodoLog, const QString& AJsonRetorno) {
  const net::TRESTRequestMethod metodo = integracoes::RetornaMetodoRequisicao(AOperacao);
  const int log = integracoes::RetornaMetodoRequisicao(AMetodoLog);
  TQuery api;
  api.SetDatabaseName(kMainAlias);
  // The name must match in full here, ignoring case, unlike the partial match in the resource
  // lookups.
  api.SQL().SetText(QStringLiteral("SELECT ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA\n"
                                   "  FROM TAVRO_MAT.INTEGRACAO_API\n"
                                   " WHERE UPPER(NOME) = UPPER(:NOME_API)"));
  api.ParamByName(QStringLiteral("NOME_API")).SetAsString(ANomeApi);
  api.Open();
  QString url = api.Eof() ? QString() : TextoWebhooksConexao(api.FieldByName(QStringLiteral("URL"))->Value());
  // This return comes before any sending or logging, and AStatusCode keeps the value the caller
  // passed in.
  if (url.isEmpty()) return integracoes::RetornaJsonErro(QStringLiteral("URL API não informado."));
  // AServico is given separately as the resource path, so a base ending in "/v1/" is cut to "/v1".
  // Only one slash is removed.
  if (url.endsWith(u'/')) url.chop(1);
  // Serialized once and outside the try, so the text sent is the text logged, and the catch block
  // can still reach it.
  const QString envio = AJson.ToJSON();
  QString resposta;
  try {
    // The client and authenticator keep their settings between calls, so both are reset before
    // this API's values go in; otherwise options from the previous request could carry over.
    idHTTP.ResetToDefaults();
    idHTTP.BaseURL = url;
    idHTTP.ContentEncoding = QStringLiteral("UTF-8");
    idHTTP.Accept = QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    idHTTP.UserAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
    Autenticacao.ResetToDefaults();
    Autenticacao.Username = TextoWebhooksConexao(api.FieldByName(QStringLiteral("USUARIO"))->Value()).trimmed();
    Autenticacao.Password = TextoWebhooksConexao(api.FieldByName(QStringLiteral("SENHA"))->Value()).trimmed();
    idHTTP.Authenticator = &Autenticacao;
    if (metodo == net::rmPOST || metodo == net::rmPUT || metodo == net::rmDELETE) {
      net::TRESTResponse r;
      net::TRESTRequest pedido;
      pedido.Client = &idHTTP;
      pedido.Response = &r;
      pedido.Method = metodo;
      pedido.Resource = AServico;
      pedido.SetBody(envio, QStringLiteral("application/json"));
      try {
        pedido.Execute();
      } catch (const net::ERESTException&) {
        // With a status code present the exception is dropped, because the check below handles the
        // answer: a 422 continues there, while 0 goes to the outer catch to be logged and raised
        // again.
        if (r.StatusCode == 0) throw;  // nothing answered: a transport failure
      }
      AStatusCode = r.StatusCode;
      if (r.StatusCode < 200 || r.StatusCode > 299) {
        // An error answer of the service: its text is the result, nothing raised.
        QString texto = r.Content;
        // A blank body is replaced with error JSON so that the caller has something to show: a 404
        // with the reason "Not Found" gives "404 Not Found". The trim covers an empty reason text.
        if (texto.trimmed().isEmpty())
          texto = r.StatusCode == 403 ? integracoes::RetornaJsonErro(QStringLiteral("403 : Permissão negada"))
                                      : integracoes::RetornaJsonErro(QStringLiteral("%1 %2").arg(r.StatusCode).arg(r.StatusText).trimmed());
        GravarLogIntegracao(AServico, log, AStatusCode, Aid_integracao, envio, QString(), QString(), ANomeApi);
        return texto;
      }
      resposta = r.Content;
    }
    // Some answers use "mensagem" for the expected "message". The first occurrence is renamed in
    // the raw text, 10 being its length with both quotes, so the check, the log and the caller all
    // see the new name.
    const int em = resposta.indexOf(QLatin1String("\"mensagem\""));
    if (em >= 0) resposta.replace(em, 10, QStringLiteral("\"message\""));
    // This looks for the quoted names anywhere in the text and parses nothing, so nested members
    // satisfy it too.
    if (!resposta.contains(QLatin1String("\"status\"")) || !resposta.contains(QLatin1String("\"message\"")))
      throw FalhaFormato(kFormato);
    // Logged before the status is read. When AJsonRetorno is "N" and the status is not OK, the
    // throw below reaches the catch block, which writes a second entry for the same exchange.
    GravarLogIntegracao(AServico, log, AStatusCode, Aid_integracao, envio, resposta, QString(), ANomeApi);
    if (AJsonRetorno != QLatin1String("N")) return resposta;
    const std::optional<TJSONValue> lido = TJSONValue::Parse(resposta);
    const TJSONValue* status = lido && lido->IsObject() ? lido->Find(QStringLiteral("status")) : nullptr;
    // An answer that does not parse, or has no status at its top level, is returned unchanged. For
    // example, {"data":{"status":"OK","message":""}} passes the text check above and ends here.
    if (!status) return resposta;
    if (status->Value() != QLatin1String("OK")) {
      const TJSONValue* mensagem = lido->Find(QStringLiteral("message"));
      throw Exception(mensagem ? mensagem->Value() : QString());
    }
    return QStringLiteral("OK");
  } catch (const std::exception& e) {
    // Separates an answer of the wrong shape from other failures. The first is logged with the
    // service's own text and the format warning as its message; the others are logged as error
    // JSON built from the exception's text.
    const bool formato = dynamic_cast<const FalhaFormato*>(&e) != nullptr;
    const QString mensagem = QString::fromUtf8(e.what());
    const QString resultado = formato ? resposta : integracoes::RetornaJsonErro(mensagem);
    GravarLogIntegracao(AServico, log, integracoes::StatusDaFalha(e), Aid_integracao, envio,
                        formato ? resultado : resultado, QString(), ANomeApi, formato ? mensagem : QString());
    // A bare throw passes on the original exception with its own type, so callers can still tell a
    // FalhaFormato or transport error from a plain Exception by type or base.
    throw;
  }
}
