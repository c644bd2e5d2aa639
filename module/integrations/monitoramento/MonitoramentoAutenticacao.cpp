// The platform login and the frame every platform request follows.
#include <QUrl>

#include "module/integrations/console/ConexaoIntegracao.h"
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"
#include "platform/rtl/DateTime.h"

using monitoramento::MensagemDe;
using monitoramento::Num;
using net::TJSONValue;

namespace monitoramento {

// Handles what happens around each platform request: checking the stored parameters, resetting the
// REST objects, logging in and turning statuses into messages. VerificaRecurso or Autenticacao
// opens Q_ParametrosIntegracao and leaves its row open, and EnderecoRecurso then reads the address
// from that row. Autenticacao leaves an authenticator on restClient, and PreparaRequisicao carries
// it over into the next request. Failures are described in shared fields such as vStatusCode,
// vRecurso and vIdentificador, so a later step can overwrite what an earlier one left there.
QString Codifica(const QString& valor) { return QString::fromLatin1(QUrl::toPercentEncoding(valor)); }

// The caller decides through com404 whether a 404 means a wrong address. With com404 false, a 404
// falls through and returns mensagem unchanged, as does a 500. The text "Operation aborted", in
// whatever case, becomes an empty string, so a deliberate Abort yields no message.
QString MensagemDoStatus(int status, const QString& mensagem, bool com404) {
  if (status == 400 || (com404 && status == 404)) return QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API");
  if (status == 403) return QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet");
  if (status == 401) return QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
  return mensagem.compare(QLatin1String("Operation aborted"), Qt::CaseInsensitive) == 0 ? QString() : mensagem;
}

// Masks each occurrence of the token in a copy of the text. The guard for an empty token is needed
// because QString::replace with an empty search text would insert the asterisks around every
// character.
QString SemToken(const QString& texto, const QString& token) {
  if (token.isEmpty()) return texto;
  return QString(texto).replace(token, QStringLiteral("********"));
}

}  // namespace monitoramento

namespace {

const QString kLoginNaoParametrizado = QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração");

QString RecursoNaoParametrizado(const QString& recurso, double api) {
  return QStringLiteral("Atenção, recurso ") + recurso + QStringLiteral(" não parametrizado na API ") + Num(api) +
         QStringLiteral(", verifique no console de Integração.");
}

}  // namespace

double TF_IntegracaoMonitoramentoViagens::Sequence(const QString& ANome_Sequence) {
  return integracoes::Sequence(QStringLiteral("Data_Base"), ANome_Sequence);
}

// Together the four tests cover the whole range 400 to 499, each by an exception. Other statuses,
// for example 500 or 0, return normally, so the caller still has to look at the body.
void TF_IntegracaoMonitoramentoViagens::ValidaStatusCode(int status) {
  if (status == 400 || status == 404) throw Exception(QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API"));
  if (status == 401) throw Exception(QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API"));
  if (status == 403) throw Exception(QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet"));
  if (status == 402 || (status >= 405 && status <= 499)) throw Exception(QStringLiteral("Falha de Comunicação"));
}

// Needs the row that VerificaRecurso left open. Only the appended value is percent-encoded, so "AB
// 1/2" is added as "AB%201%2F2" and its slash cannot start a new path segment.
QString TF_IntegracaoMonitoramentoViagens::EnderecoRecurso(const QString& AValor) const {
  return Q_ParametrosIntegracao->FieldByName(QStringLiteral("RECURSO"))->AsString() + monitoramento::Codifica(AValor);
}

void TF_IntegracaoMonitoramentoViagens::PreparaRequisicao(const QString& AEndereco, bool ATrafegus) {
  // The authenticator is held across the reset so that the login set by Autenticacao stays in
  // force for this request.
  net::TCustomAuthenticator* autenticador = restClient.Authenticator;
  restClient.ResetToDefaults();
  restClient.Authenticator = autenticador;
  restClient.FollowRedirects = true;
  restClient.CaFile = integracoes::CaIntegracoes();
  // One limit, counted in milliseconds, serves both for connecting and for reading.
  restClient.ConnectTimeout = restClient.ReadTimeout = std::chrono::milliseconds(vTempoLimite);
  restClient.BaseURL = AEndereco;
  restRequest.ResetToDefaults();
  restRequest.Client = &restClient;
  restRequest.Response = &restResponse;
  restResponse.ResetToDefaults();
  if (ATrafegus) restRequest.ExtraHeaders.push_back(QStringLiteral("X-App-Trafegus: ") + AplicacaoTrafegus());
}

// Returns true with the resource's row still open for EnderecoRecurso. On false it only fills the
// failure fields and leaves vErro alone, so the caller chooses between aborting and setting the
// flag. ALinhaRecurso false keeps the missing-resource text off the screen and puts it in
// vJsonRetorno instead.
bool TF_IntegracaoMonitoramentoViagens::VerificaRecurso(double AIdAPI, const QString& ARecurso, const QString& AFalha,
                                                        const QString& ALinha, bool ALinhaRecurso) {
  if (!ALinha.isEmpty()) exibirLog(ALinha, clBlack);
  Q_ParametrosIntegracao->Close();
  Q_ParametrosIntegracao->ParamByName(QStringLiteral("NOME_RECURSO")).SetAsString(ARecurso);
  Q_ParametrosIntegracao->ParamByName(QStringLiteral("ID_INTEGRACAO_API")).SetAsFloat(AIdAPI);
  Q_ParametrosIntegracao->Open();
  auto contexto = [&](const QString& identificador, const QString& linha, bool mostra) {
    vStatusCode = 999;
    vRecurso = AFalha;
    vJsonEnvio.clear();
    vIdentificador = identificador;
    if (mostra) exibirLog(linha, clRed);
    else vJsonRetorno = linha;
  };
  const bool vazio = Q_ParametrosIntegracao->IsEmpty();
  // The login is tested before the resource name, so a row lacking both is reported as a pending
  // login. An empty result must be caught first, before fields are read.
  if (vazio || Q_ParametrosIntegracao->FieldByName(QStringLiteral("USUARIO"))->IsNull() ||
      Q_ParametrosIntegracao->FieldByName(QStringLiteral("SENHA"))->IsNull()) {
    contexto(QStringLiteral("Autenticação Pendente"), kLoginNaoParametrizado, true);
    return false;
  }
  // Only the requested name is upper-cased: "BuscarMotorista" matches a stored "BUSCARMOTORISTA"
  // but not a stored "BuscarMotorista".
  if (Q_ParametrosIntegracao->FieldByName(QStringLiteral("NOME_RECURSO"))->AsString() != ARecurso.toUpper()) {
    contexto(QStringLiteral("Recurso Pendente"), RecursoNaoParametrizado(ARecurso, AIdAPI), ALinhaRecurso);
    return false;
  }
  return true;
}

// Layout "T" uses basic authentication and sends nothing here. Layouts "P" and "X" use a bearer
// token, stored or newly requested. Other layouts leave the authenticator as it was.
bool TF_IntegracaoMonitoramentoViagens::Autenticacao(double AIdAPI, const QString& ARecurso) {
  const QString L = Layout();
  bool resultado = true;
  exibirLog(QStringLiteral("Executando Autenticação"), clBlack);
  Q_ParametrosIntegracao->Close();
  Q_ParametrosIntegracao->ParamByName(QStringLiteral("NOME_RECURSO")).SetAsString(ARecurso);
  Q_ParametrosIntegracao->ParamByName(QStringLiteral("ID_INTEGRACAO_API")).SetAsFloat(AIdAPI);
  Q_ParametrosIntegracao->Open();
  const bool vazio = Q_ParametrosIntegracao->IsEmpty();
  auto falha = [&](const QString& identificador, const QString& linha) {
    vStatusCode = 999;
    vRecurso = QStringLiteral("Authenticate");
    vJsonEnvio.clear();
    vIdentificador = identificador;
    exibirLog(linha, clRed);
    resultado = false;
    vErro = true;
  };
  if (vazio || Q_ParametrosIntegracao->FieldByName(QStringLiteral("USUARIO"))->IsNull() ||
      Q_ParametrosIntegracao->FieldByName(QStringLiteral("SENHA"))->IsNull())
    falha(QStringLiteral("Autenticação Pendente"), kLoginNaoParametrizado);
  // Both checks run, so an empty result shows both lines and vIdentificador ends as "Recurso
  // Pendente".
  if (vazio || Q_ParametrosIntegracao->FieldByName(QStringLiteral("NOME_RECURSO"))->AsString() != ARecurso.toUpper())
    falha(QStringLiteral("Recurso Pendente"), RecursoNaoParametrizado(ARecurso, AIdAPI));
  // vErro is not cleared in this method, so an error left by an earlier step also stops the login
  // here.
  if (vErro) Abort();
  const auto campo = [this](const char* nome) { return Q_ParametrosIntegracao->FieldByName(QString::fromLatin1(nome))->AsString(); };
  if (L == QLatin1String("T")) {
    HTTPBasicAuthenticator.ResetToDefaults();
    HTTPBasicAuthenticator.Username = campo("USUARIO");
    HTTPBasicAuthenticator.Password = campo("SENHA");
    restClient.Authenticator = &HTTPBasicAuthenticator;
    return true;
  }
  if (L != QLatin1String("P") && L != QLatin1String("X")) return resultado;

  Q_ValidaToken->Close();
  Q_ValidaToken->ParamByName(QStringLiteral("NOME_RECURSO")).SetAsString(ARecurso);
  Q_ValidaToken->ParamByName(QStringLiteral("ID_INTEGRACAO_API")).SetAsFloat(AIdAPI);
  Q_ValidaToken->Open();
  bool valido = false;
  if (!Q_ValidaToken->IsEmpty() && !Q_ValidaToken->FieldByName(QStringLiteral("TOKEN"))->IsNull()) {
    const QString validade = Q_ValidaToken->FieldByName(QStringLiteral("VALIDADE_TOKEN"))->AsString();
    TDateTime limite = 0;
    // A stored token is reused only while its validity is filled in, readable as a date and not
    // yet past. An unreadable date leads to a new token rather than to an error.
    valido = !validade.isEmpty() && TryStrToDateTime(validade, limite) && Now() <= limite;
  }
  if (valido) {
    accessToken = Q_ValidaToken->FieldByName(QStringLiteral("TOKEN"))->AsString();
  } else {
    // A new token: the password goes in the body to the platform, never into the log.
    restClient.Authenticator = nullptr;
    // The authenticator has to be cleared before this call, because PreparaRequisicao would
    // otherwise keep the old one and send it with the login.
    PreparaRequisicao(campo("RECURSO"), false);
    restRequest.Method = net::rmPOST;
    QString envio;
    if (L == QLatin1String("X")) {
      // Without encoding, a password such as "a&b" would split the form into two fields; it is
      // sent as "a%26b".
      const auto enc = [](const QString& v) { return monitoramento::Codifica(v); };
      restRequest.SetBody(QStringLiteral("password=") + enc(campo("SENHA")) + QStringLiteral("&username=") +
                              enc(campo("USUARIO")) + QStringLiteral("&grant_type=password"),
                          QStringLiteral("application/x-www-form-urlencoded"));
      // The form body holds the password, so the log receives this empty object instead.
      envio = QStringLiteral("{}");
    } else {
      TJSONValue corpo = TJSONValue::Object();
      corpo.AddPair(QStringLiteral("operationCode"), TJSONValue::String(campo("OPERADOR")));
      corpo.AddPair(QStringLiteral("userCode"), TJSONValue::String(campo("USUARIO")));
      // The text for the log is taken before the password is added as uuid. Moving this line below
      // that pair would write the password to the log.
      envio = corpo.ToJSON();
      corpo.AddPair(QStringLiteral("uuid"), TJSONValue::String(campo("SENHA")));
      restRequest.SetBody(corpo.ToJSON(), QStringLiteral("application/json"));
    }
    const QString nomeToken = L == QLatin1String("X") ? QStringLiteral("access_token") : QStringLiteral("token");
    QString novo;
    try {
      restRequest.Execute();
      novo = getCamposJsonString(restResponse.Content, nomeToken);
      // A rejected login, or a success without a token, is thrown into the same handler as a
      // transport failure.
      if (restResponse.StatusCode < 200 || restResponse.StatusCode > 299 || novo.isEmpty())
        throw Exception(restResponse.Content);
      TQuery q;
      q.SetDatabaseName(QStringLiteral("Data_Base"));
      q.SQL().SetText(QStringLiteral("UPDATE TAVRO_MAT.INTEGRACAO_API SET TOKEN = :ACCESS_TOKEN\n"
                                     " WHERE ID_INTEGRACAO_API = :ID_INTEGRACAO_API"));
      q.ParamByName(QStringLiteral("ACCESS_TOKEN")).SetAsString(novo);
      q.ParamByName(QStringLiteral("ID_INTEGRACAO_API")).SetAsFloat(Q_ParametrosIntegracao->FieldByName(QStringLiteral("ID_INTEGRACAO_API"))->AsFloat());
      q.ExecSQL();
      // Set only after the UPDATE has succeeded, so a failed write leaves the previous accessToken
      // in place.
      accessToken = novo;
      GravarLogIntegracao(ARecurso, 0, QStringLiteral("Atualização Token"), monitoramento::SemToken(restResponse.Content, novo),
                          envio, Num(vSequencialRomaneio), restResponse.StatusCode, AIdAPI);
    } catch (const std::exception& e) {
      // No answer at all: the transport's own message says why.
      const QString resposta = monitoramento::SemToken(
          restResponse.Content.isEmpty() && restResponse.StatusCode == 0 ? MensagemDe(e) : restResponse.Content, novo);
      // The field keeps the real HTTP status, while the log row below is written with 999. A
      // refused login returns false, unlike missing parameters, which abort.
      vStatusCode = restResponse.StatusCode;
      vRecurso = QStringLiteral("Authenticate");
      vJsonEnvio = envio;
      vIdentificador = QStringLiteral("Validação Token Pendente");
      exibirLog(QStringLiteral("Erro ao executar ") + resposta, clRed);
      vErro = true;
      GravarLogIntegracao(ARecurso, 0, QStringLiteral("Atualização Token Falha"), resposta, envio, Num(vSequencialRomaneio), 999,
                          AIdAPI);
      return false;
    }
  }
  // Reached with a stored or a new token alike; it also puts back an authenticator after the login
  // request cleared it.
  OAuth2Authenticator.ResetToDefaults();
  OAuth2Authenticator.TokenType = QStringLiteral("bearer");
  OAuth2Authenticator.AccessToken = accessToken;
  restClient.Authenticator = &OAuth2Authenticator;
  return resultado;
}
