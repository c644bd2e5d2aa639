#pragma once
// The connection module of the card checkout: builds one REST call for a resource of the
// integration console, executes it with basic or bearer authentication and logs it.
#include <QString>

#include <memory>

#include "module/integrations/console/ConsoleIntegracao.h"
#include "platform/net/Rest.h"
#include "platform/ui/Controls.h"

namespace net {
class TJSONValue;
}
namespace integracoes {
class TConexaoIntegracao;
}

class TMorvelinCheckoutConn : public TComponent {
public:
  explicit TMorvelinCheckoutConn(TComponent* AOwner = nullptr);
  ~TMorvelinCheckoutConn() override;
  QString ClassName() const override { return QStringLiteral("TMorvelinCheckoutConn"); }

  // A resource row of that name (ignoring case) of the API, and the API has an address.
  bool RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso);
  // That row's service path; the resource name itself when there is no such row.
  QString RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso);
  // One call: "OK", or the error object text. Never raises.
  QString RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico, const QString& ARecurso,
                      const QString& Aid_integracao, const net::TJSONValue& AJson, const QString& AParametro,
                      int& AStatusCode, QString& AJsonRetorno, const QString& AMetodoLog,
                      integracoes::TAutenticacao AAutenticacao, bool AVerificaVigencia, bool ADataVigente);
  // {"documento":..,"operacao":..,"id_integracao":<number>}
  static net::TJSONValue RetornaHeadJson(const QString& ADocumento, const QString& AOperacao, const QString& Aid_integracao);
  // The log row of one call; a failure inside is swallowed.
  void GravarLogIntegracao(const QString& AIdAPI, const QString& ARecurso, int AOperacao, int AStatusCode,
                           const QString& AChave, const QString& AEnvio, const QString& ARetorno,
                           const QString& AIdentificador);
  double Sequence(const QString& ANome);
  // The module's own connection, for the caller's queries and writes of the same operation.
  integracoes::TConexaoIntegracao& Conexao() { return conexao(); }

  net::TRESTClient RESTClient;
  net::TRESTRequest RESTRequest;
  net::TRESTResponse RESTResponse;
  net::THTTPBasicAuthenticator HTTPBasicAuthenticator;
  net::TOAuth2Authenticator OAuth2Authenticator;

private:
  integracoes::TConexaoIntegracao& conexao();
  std::unique_ptr<integracoes::TConexaoIntegracao> conexao_;
};

extern TMorvelinCheckoutConn* MorvelinCheckoutConn;
