/*
 * Sends JSON requests to the API described by a database row and logs their outcome. RequestJson
 * reads the row, prepares the shared REST components, executes the call and hands the result to
 * GravarLogIntegracao. The database connection is opened on first need and then reused by the
 * look-ups, the sequence and the log. The REST components are also kept between calls, so one
 * object serves one request at a time.
 */
#include "module/integrations/console/MorvelinCheckoutConn.h"

#include "module/integrations/console/ConexaoIntegracao.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

using integracoes::TConexaoIntegracao;
using net::TJSONValue;

TMorvelinCheckoutConn* MorvelinCheckoutConn = nullptr;

namespace {

QString TextoMorvelinCheckoutConn(const Variant& v) { return v.IsNull() ? QString() : v.AsString(); }

// The API row: url without one trailing "/", trimmed credentials and token.
struct DadosAPI {
  // Tells a missing row from a row with an empty URL; RequestJson refuses both in the same way.
  bool achou = false;
  QString url, usuario, senha, token;
};

// An id that is not a number is looked up as 0. Null columns become empty texts, so the caller can
// test the URL with isEmpty alone.
DadosAPI LeAPI(TConexaoIntegracao& c, const QString& id) {
  TQuery q;
  q.SetDatabaseName(c.Alias());
  q.SQL().SetText(QStringLiteral("SELECT ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, TOKEN\n"
                                 "  FROM TAVRO_MAT.INTEGRACAO_API\n"
                                 " WHERE ID_INTEGRACAO_API = :ID_INTEGRACAO_API"));
  q.ParamByName(QStringLiteral("ID_INTEGRACAO_API")).SetAsFloat(StrToFloatDef(id, 0));
  q.Open();
  DadosAPI d;
  if (q.Eof()) return d;
  d.achou = true;
  d.url = TextoMorvelinCheckoutConn(q.FieldByName(QStringLiteral("URL"))->Value());
  if (d.url.endsWith(u'/')) d.url.chop(1);
  d.usuario = TextoMorvelinCheckoutConn(q.FieldByName(QStringLiteral("USUARIO"))->Value()).trimmed();
  d.senha = TextoMorvelinCheckoutConn(q.FieldByName(QStringLiteral("SENHA"))->Value()).trimmed();
  d.token = TextoMorvelinCheckoutConn(q.FieldByName(QStringLiteral("TOKEN"))->Value()).trimmed();
  return d;
}

// The order makes the lowest resource id the first row, the one its users read when a name occurs
// more than once. ID_INTEGRACAO_RECURSO has to stay the first column, because GravarLogIntegracao
// fetches it through Valor, which returns column one.
const QString kRecursoMorvelinCheckoutConn = QStringLiteral(
    "SELECT R.ID_INTEGRACAO_RECURSO, R.STORED_PROCEDURE, A.URL\n"
    "  FROM TAVRO_MAT.INTEGRACAO_RECURSO R, TAVRO_MAT.INTEGRACAO_API A\n"
    " WHERE UPPER(R.NOME_RECURSO) = UPPER(:NOME_RECURSO)\n"
    "   AND R.ID_INTEGRACAO_API = :ID_INTEGRACAO_API\n"
    "   AND A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API\n"
    " ORDER BY R.ID_INTEGRACAO_RECURSO");

}  // namespace

// The request is tied to its client and response once, here; RequestJson relies on these links and
// does not set them again.
TMorvelinCheckoutConn::TMorvelinCheckoutConn(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("MorvelinCheckoutConn"));
  RESTClient.FollowRedirects = true;
  RESTClient.CaFile = integracoes::CaIntegracoes();
  RESTRequest.Client = &RESTClient;
  RESTRequest.Response = &RESTResponse;
}

TMorvelinCheckoutConn::~TMorvelinCheckoutConn() = default;

// Opens without copying the company but with the NLS settings. If opening raises, conexao_ stays
// empty and the next call tries again.
TConexaoIntegracao& TMorvelinCheckoutConn::conexao() {
  if (!conexao_) conexao_ = std::make_unique<TConexaoIntegracao>(false, true);
  return *conexao_;
}

// There is no separate on/off flag: a resource counts as enabled when its row exists and the API
// it belongs to has a URL.
bool TMorvelinCheckoutConn::RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso) {
  TQuery q;
  q.SetDatabaseName(conexao().Alias());
  q.SQL().SetText(kRecursoMorvelinCheckoutConn);
  q.ParamByName(QStringLiteral("NOME_RECURSO")).SetAsString(ANomeRecurso);
  q.ParamByName(QStringLiteral("ID_INTEGRACAO_API")).SetAsFloat(StrToFloatDef(AIdAPI, 0));
  q.Open();
  return !q.Eof() && !q.FieldByName(QStringLiteral("URL"))->IsNull();
}

// Falls back to the resource's own name under the same condition that makes RecursoHabilitado
// false, so the caller gets a name either way.
QString TMorvelinCheckoutConn::RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso) {
  TQuery q;
  q.SetDatabaseName(conexao().Alias());
  q.SQL().SetText(kRecursoMorvelinCheckoutConn);
  q.ParamByName(QStringLiteral("NOME_RECURSO")).SetAsString(ANomeRecurso);
  q.ParamByName(QStringLiteral("ID_INTEGRACAO_API")).SetAsInteger(StrToIntDef(AIdAPI, 0));
  q.Open();
  if (q.Eof() || q.FieldByName(QStringLiteral("URL"))->IsNull()) return ANomeRecurso;
  return q.FieldByName(QStringLiteral("STORED_PROCEDURE"))->AsString();
}

TJSONValue TMorvelinCheckoutConn::RetornaHeadJson(const QString& ADocumento, const QString& AOperacao,
                                                  const QString& Aid_integracao) {
  TJSONValue o = TJSONValue::Object();
  o.AddPair(QStringLiteral("documento"), TJSONValue::String(ADocumento));
  o.AddPair(QStringLiteral("operacao"), TJSONValue::String(AOperacao));
  // Written as a JSON number from its text, without quotes: "12" gives 12. The caller must pass
  // numeric text.
  o.AddPair(QStringLiteral("id_integracao"), TJSONValue::NumberText(Aid_integracao));
  return o;
}

double TMorvelinCheckoutConn::Sequence(const QString& ANome) { return integracoes::Sequence(conexao().Alias(), ANome); }

// Returns "OK" or an error object as text, and does not let standard exceptions out. AOperacao
// picks the HTTP method, whereas AMetodoLog picks only the word in the log, so the two may differ.
// ARecurso is the name the log looks up; AServico is the path that is called.
QString TMorvelinCheckoutConn::RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico,
                                           const QString& ARecurso, const QString& Aid_integracao,
                                           const TJSONValue& AJson, const QString& AParametro, int& AStatusCode,
                                           QString& AJsonRetorno, const QString& AMetodoLog,
                                           integracoes::TAutenticacao AAutenticacao, bool AVerificaVigencia,
                                           bool ADataVigente) {
  AJsonRetorno.clear();
  QString envio;
  try {
    envio = AJson.ToJSON();
    const net::TRESTRequestMethod metodo = integracoes::RetornaMetodoRequisicao(AOperacao);
    const int log = integracoes::RetornaMetodoRequisicao(AMetodoLog);
    QString falha;
    bool falhou = false;
    const DadosAPI api = LeAPI(conexao(), AIdAPI);
    if (!api.achou || api.url.isEmpty()) {
      // No request is sent, but the failure still goes to the log step below, where 500 reads as
      // pending on the server.
      AStatusCode = 500;
      falha = QStringLiteral("URL API não informado.");
      AJsonRetorno = integracoes::RetornaJsonErro(falha);
      falhou = true;
    } else {
      // The components still hold the previous call's data, so they are reset before any of this
      // call's values are set; resetting later would wipe them.
      RESTClient.ResetToDefaults();
      RESTRequest.ResetToDefaults();
      RESTResponse.ResetToDefaults();
      RESTClient.BaseURL = api.url;
      // The bearer token is the one stored in the API row; it is not requested or renewed here.
      // Any other mode uses the row's user and password.
      if (AAutenticacao == integracoes::OAUTH2) {
        OAuth2Authenticator.ResetToDefaults();
        OAuth2Authenticator.TokenType = QStringLiteral("bearer");
        OAuth2Authenticator.AccessToken = api.token;
        RESTClient.Authenticator = &OAuth2Authenticator;
      } else {
        HTTPBasicAuthenticator.ResetToDefaults();
        HTTPBasicAuthenticator.Username = api.usuario;
        HTTPBasicAuthenticator.Password = api.senha;
        RESTClient.Authenticator = &HTTPBasicAuthenticator;
      }
      RESTRequest.Method = metodo;
      RESTRequest.SetBody(envio, QStringLiteral("application/json"));
      // Service "orders" with parameter "15" gives "orders/15"; without a parameter no trailing
      // slash is added.
      RESTRequest.Resource = AParametro.isEmpty() ? AServico : AServico + u'/' + AParametro;
      try {
        RESTRequest.Execute();
        // Copied before the status is judged, so after an HTTP error the caller has the service's
        // own body here besides the error object returned.
        AJsonRetorno = RESTResponse.Content;
        AStatusCode = RESTResponse.StatusCode;
        // A 3xx status counts as a failure as well.
        if (AStatusCode > 299) {
          // An empty 404 stands for an expired link only when the caller asked for the check and
          // says the period is over. The caller then gets "OK" with the made-up answer, while
          // AStatusCode remains 404 and the log shows the call as pending.
          if (AVerificaVigencia && RESTResponse.Content.isEmpty() && AStatusCode == 404 && !ADataVigente)
            AJsonRetorno = integracoes::RetornaJsonExpirado(Now());
          else
            throw Exception(RESTResponse.Content);
        }
      } catch (const std::exception&) {
        // Both an error raised by Execute and the exception thrown above for a bad status arrive
        // here, so they share one message built from the response body.
        if (RESTResponse.StatusCode != 0) AStatusCode = RESTResponse.StatusCode;
        falha = QStringLiteral("Erro ao executar ") + RESTResponse.Content;
        falhou = true;
      }
    }
    QString resultado = QStringLiteral("OK");
    // Taken from the response and not from AJsonRetorno, so for an expired link the log keeps the
    // empty body the service sent, not the made-up answer.
    QString retornoLog = RESTResponse.Content;
    if (falhou) {
      resultado = integracoes::RetornaJsonErro(falha);
      retornoLog = resultado;
    }
    // Runs after success and failure alike. The identifier is empty, so the log row shows the word
    // alone, such as "CONSULTA" for "G".
    GravarLogIntegracao(AIdAPI, ARecurso, log, AStatusCode, Aid_integracao, envio, retornoLog, QString());
    return resultado;
  } catch (const std::exception& e) {
    // Reached by failures around the request, such as the connection not opening or the API query
    // failing. These are not logged and leave AStatusCode as it was.
    return integracoes::RetornaJsonErro(QString::fromUtf8(e.what()));
  }
}

// Finds the resource, then writes the log row and the resource's latest state. The look-up needs
// no protection and stays outside Grava, which covers just the writes.
void TMorvelinCheckoutConn::GravarLogIntegracao(const QString& AIdAPI, const QString& ARecurso, int AOperacao,
                                                int AStatusCode, const QString& AChave, const QString& AEnvio,
                                                const QString& ARetorno, const QString& AIdentificador) {
  try {
    const QString identificador = integracoes::IdentificadorLog(AIdentificador, AOperacao);
    const integracoes::TStatusIntegracao st = integracoes::StatusIntegracao(AStatusCode);
    TConexaoIntegracao& c = conexao();
    const Variant recurso =
        c.Valor(kRecursoMorvelinCheckoutConn, {{"NOME_RECURSO", Variant(ARecurso)}, {"ID_INTEGRACAO_API", Variant(StrToFloatDef(AIdAPI, 0))}});
    // The log row refers to a resource id, so a name not registered for this API leaves no log at
    // all.
    if (recurso.IsNull()) return;
    // On the shared main session the three writes run as one autonomous piece of work: if the last
    // one fails, the inserted row goes too.
    c.Grava([&] {
      // Drawn before the INSERT because the UPDATE that follows finds the new row by this id.
      const double id = Sequence(QStringLiteral("tavro_mat.sq_integracao_log"));
      // Taken once, so the log row's time and the resource's PONTEIRO_INTEGRACAO are the same
      // text.
      const QString agora = DateTimeToStr(Now());
      c.Executa(QStringLiteral("INSERT INTO TAVRO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG,\n"
                               "       IDENTIFICADOR, CHAVE, SITUACAO, RESOLVE_INTEGRACAO)\n"
                               "VALUES (:ID_INTEGRACAO_LOG, :ID_INTEGRACAO_RECURSO, :TIMESTAMP_LOG, :IDENTIFICADOR, :CHAVE,\n"
                               "        :SITUACAO, :RESOLVE_INTEGRACAO)"),
                {{"ID_INTEGRACAO_LOG", Variant(id)},
                 {"ID_INTEGRACAO_RECURSO", recurso},
                 {"TIMESTAMP_LOG", Variant(agora)},
                 {"IDENTIFICADOR", Variant(identificador)},
                 {"CHAVE", Variant(AChave)},
                 {"SITUACAO", Variant(st.situacao)},
                 {"RESOLVE_INTEGRACAO", Variant(st.resolve_integracao)}});
      // The same answer text fills both JSON_RETORNO and MENSAGEM_RETORNO; for a failed call it is
      // the error object that RequestJson returned.
      c.Executa(QStringLiteral("UPDATE TAVRO_MAT.INTEGRACAO_LOG SET JSON_ENVIO = :JSON_ENVIO, JSON_RETORNO = :JSON_RETORNO,\n"
                               "       MENSAGEM_RETORNO = :MENSAGEM_RETORNO\n"
                               " WHERE ID_INTEGRACAO_LOG = :ID_INTEGRACAO_LOG"),
                {{"JSON_ENVIO", Variant(AEnvio)},
                 {"JSON_RETORNO", Variant(ARetorno)},
                 {"MENSAGEM_RETORNO", Variant(ARetorno)},
                 {"ID_INTEGRACAO_LOG", Variant(id)}});
      // Holds just the latest call's state, overwritten by the next one: after a 200 the message
      // is "Integração OK", after a 404 "Integração com pendências".
      c.Executa(QStringLiteral("UPDATE TAVRO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :PONTEIRO_INTEGRACAO,\n"
                               "       ULTIMA_MENSAGEM = :ULTIMA_MENSAGEM\n"
                               " WHERE ID_INTEGRACAO_RECURSO = :ID_INTEGRACAO_RECURSO"),
                {{"PONTEIRO_INTEGRACAO", Variant(agora)},
                 {"ULTIMA_MENSAGEM", Variant(st.ultima_mensagem)},
                 {"ID_INTEGRACAO_RECURSO", recurso}});
    });
  } catch (const std::exception&) {
    // Logging never makes a call fail.
  }
}
