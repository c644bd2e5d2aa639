#pragma once
// The connection module of the suite's webhook service: APIs found by name, one JSON call
// with basic authentication, and the log writer that closes the earlier open rows of the
// same resource, identifier and key.
#include <QString>

#include <memory>

#include "platform/net/Rest.h"
#include "platform/ui/Controls.h"

namespace net {
class TJSONValue;
}
namespace integracoes {
class TConexaoIntegracao;
}

class TConexao : public TComponent {
public:
  explicit TConexao(TComponent* AOwner = nullptr);
  ~TConexao() override;
  QString ClassName() const override { return QStringLiteral("TConexao"); }

  // An API whose name contains ANomeApi (ignoring case) has an address and a resource of that name.
  bool RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso);
  QString RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso);
  // The resource name of the row whose service path is AServico (ignoring case).
  QString RetornaNomeRecurso(const QString& ANomeApi, const QString& AServico);
  // One call. "OK", the answer text or the error object; a failure of the exchange is logged
  // and raised again.
  QString RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                      const QString& Aid_integracao, const net::TJSONValue& AJson, int& AStatusCode,
                      const QString& AMetodoLog, const QString& AJsonRetorno);
  // Raises on failure (a webhook call fails with its log).
  void GravarLogIntegracao(const QString& AServico, int AOperacao, int AStatusCode, const QString& AChave,
                           const QString& AEnvio, const QString& ARetorno, const QString& AIdentificador,
                           const QString& ANomeApi, const QString& AMensagem = QString());
  double Sequence(const QString& ANome);

  net::TRESTClient idHTTP;  // the HTTP client of the module
  net::THTTPBasicAuthenticator Autenticacao;

private:
  integracoes::TConexaoIntegracao& conexao();
  std::unique_ptr<integracoes::TConexaoIntegracao> conexao_;
};

extern TConexao* Conexao;
