#pragma once
// A REST client in the shape the integrations are written against: a client with the base
// address and an authenticator, a request with method, resource and body, and the response.
// Over HttpClient: TLS peers verified (one CA file for the client when set), time-outs by
// default. A transport failure, and an answer of status 500 or above, raise ERESTException
// with the response still filled with what arrived; a refused connection is told apart.
// Redirects are followed within the same origin; to another origin the credentials stay behind.
#include <QString>

#include <chrono>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace net {

// In the order of the integration console's operation letters (I, U, G, D, other).
enum TRESTRequestMethod { rmPOST, rmPUT, rmGET, rmDELETE, rmPATCH };
QString NomeMetodo(TRESTRequestMethod m);  // "POST", "PUT", ...

// Nothing accepted the connection at the address (the peer is down or refuses it); thrown by
// HttpClient in place of its other transport failures.
class EConexaoRecusada : public Exception {
public:
  using Exception::Exception;
};

class ERESTException : public Exception {
public:
  ERESTException(const QString& message, bool recusada) : Exception(message), recusada_(recusada) {}
  // The peer refused the connection (nothing listens at the address).
  bool ConexaoRecusada() const noexcept { return recusada_; }

private:
  bool recusada_;
};

class TCustomAuthenticator {
public:
  virtual ~TCustomAuthenticator() = default;
  // The Authorization header's value; empty for none. It never reaches a message or a log.
  virtual QString Authorization() const = 0;
};

class THTTPBasicAuthenticator : public TCustomAuthenticator {
public:
  QString Username, Password;
  void ResetToDefaults() { Username.clear(), Password.clear(); }
  QString Authorization() const override;
};

class TOAuth2Authenticator : public TCustomAuthenticator {
public:
  QString AccessToken;
  QString TokenType = QStringLiteral("bearer");
  void ResetToDefaults() { AccessToken.clear(), TokenType = QStringLiteral("bearer"); }
  QString Authorization() const override;
};

class TRESTResponse {
public:
  int StatusCode = 0;
  QString StatusText;
  QString Content;
  std::vector<std::pair<QString, QString>> Headers;
  void ResetToDefaults() { *this = TRESTResponse(); }
};

class TRESTClient {
public:
  QString BaseURL;
  TCustomAuthenticator* Authenticator = nullptr;  // not owned
  bool FollowRedirects = true;
  QString Accept = QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,");
  QString UserAgent = QStringLiteral("Embarcadero RESTClient/1.0");
  QString ContentEncoding;  // "UTF-8" adds a Content-Encoding header
  QString CaFile;           // PEM of the authorities to trust; empty for the system's
  std::chrono::milliseconds ConnectTimeout{10000};
  std::chrono::milliseconds ReadTimeout{30000};
  void ResetToDefaults();
};

class TRESTRequest {
public:
  TRESTClient* Client = nullptr;
  TRESTResponse* Response = nullptr;
  TRESTRequestMethod Method = rmGET;
  QString Resource;
  // The body goes as UTF-8 with this content type whenever it is set, whatever the method.
  void SetBody(const QString& content, const QString& contentType);
  void ClearBody() { body_.clear(), contentType_.clear(), temCorpo_ = false; }
  std::vector<QString> ExtraHeaders;  // whole "Name: value" lines
  void ResetToDefaults();
  // The address the request goes to: the base address and the resource joined by one "/".
  QString FullURL() const;
  void Execute();

private:
  QString body_, contentType_;
  bool temCorpo_ = false;
};

}  // namespace net
