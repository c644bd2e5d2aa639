/*
 * Builds and sends the REST requests of the integrations. Execute joins the client's settings with
 * the request's method, address and body, sends them through HttpClient and follows redirects
 * itself, hop by hop, so it can decide at each one what still goes along. The authenticators only
 * produce the text of the Authorization header. The outcome lands in the response object before a
 * status of 500 or above is thrown, so a caller that catches the exception can still read it.
 */
#include "platform/net/Rest.h"

#include <QUrl>

#include "platform/net/HttpClient.h"

namespace net {

QString NomeMetodo(TRESTRequestMethod m) {
  switch (m) {
    case rmPOST: return QStringLiteral("POST");
    case rmPUT: return QStringLiteral("PUT");
    case rmGET: return QStringLiteral("GET");
    case rmDELETE: return QStringLiteral("DELETE");
    case rmPATCH: return QStringLiteral("PATCH");
  }
  // Reached only by a value outside the enumeration, which then goes as GET.
  return QStringLiteral("GET");
}

// User "a" with password "b" gives "a:b" and so "Basic YTpi"; the text is taken as UTF-8 before
// the Base64 step.
QString THTTPBasicAuthenticator::Authorization() const {
  return QStringLiteral("Basic ") + QString::fromLatin1((Username + u':' + Password).toUtf8().toBase64());
}

QString TOAuth2Authenticator::Authorization() const {
  if (AccessToken.isEmpty()) return {};
  // The default "bearer" goes out as "Bearer"; a type of any other name is sent as it was set.
  const QString tipo = TokenType.compare(QLatin1String("bearer"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Bearer") : TokenType;
  return tipo + u' ' + AccessToken;
}

// The assignment also drops BaseURL and Authenticator, so both must be set again before the next
// request.
void TRESTClient::ResetToDefaults() {
  const QString ca = CaFile;  // an installation setting, not a request's
  *this = TRESTClient();
  CaFile = ca;
}

void TRESTRequest::SetBody(const QString& content, const QString& contentType) {
  body_ = content;
  contentType_ = contentType;
  // Kept apart from body_ so that an empty text still counts as a body and goes with its content
  // type.
  temCorpo_ = true;
}

// Client and Response stay attached; only what describes the single request is cleared.
void TRESTRequest::ResetToDefaults() {
  Method = rmGET;
  Resource.clear();
  ExtraHeaders.clear();
  ClearBody();
}

QString TRESTRequest::FullURL() const {
  QString base = Client ? Client->BaseURL : QString();
  // Without a resource the base address is used untouched, including a closing "/". Otherwise
  // "x/api//" and "/itens" give "x/api/itens".
  if (Resource.isEmpty()) return base;
  while (base.endsWith(u'/')) base.chop(1);
  QString r = Resource;
  while (r.startsWith(u'/')) r.remove(0, 1);
  return base + u'/' + r;
}

namespace {

// A port left out counts as the scheme's default, so an https address with and without ":443" is
// one origin.
bool mesmaOrigem(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

QString cabecalho(const HttpResponse& r, const char* nome) {
  for (const auto& [n, v] : r.headers)
    if (QString::fromStdString(n).compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return QString::fromStdString(v);
  return {};
}

}  // namespace

void TRESTRequest::Execute() {
  if (!Client) throw Exception(QStringLiteral("Requisição REST sem cliente."));
  TRESTResponse local;
  TRESTResponse& resp = Response ? *Response : local;
  // Cleared before anything is sent, so a transport failure cannot leave an earlier answer in the
  // caller's object.
  resp.ResetToDefaults();

  HttpClient http;
  http.setConnectTimeout(Client->ConnectTimeout);
  http.setTimeout(Client->ReadTimeout);
  if (!Client->CaFile.isEmpty()) http.setCaFile(Client->CaFile.toStdString());

  QUrl url(FullURL());
  const QUrl origem = url;
  QString metodo = NomeMetodo(Method);
  bool comCorpo = temCorpo_;
  bool comCredencial = true;
  const std::string corpo = body_.toUtf8().toStdString();
  HttpResponse r;
  for (int saltos = 0;; ++saltos) {
    std::vector<std::string> linhas;
    if (comCorpo) linhas.push_back("Content-Type: " + contentType_.toStdString());
    if (!Client->ContentEncoding.isEmpty()) linhas.push_back("Content-Encoding: " + Client->ContentEncoding.toStdString());
    if (!Client->Accept.isEmpty()) linhas.push_back("Accept: " + Client->Accept.toStdString());
    if (!Client->UserAgent.isEmpty()) linhas.push_back("User-Agent: " + Client->UserAgent.toStdString());
    if (comCredencial && Client->Authenticator) {
      const QString a = Client->Authenticator->Authorization();
      if (!a.isEmpty()) linhas.push_back("Authorization: " + a.toStdString());
    }
    for (const QString& l : ExtraHeaders) linhas.push_back(l.toStdString());
    try {
      r = http.send(metodo.toStdString(), url.toString(QUrl::FullyEncoded).toStdString(), linhas, comCorpo ? &corpo : nullptr);
    } catch (const EConexaoRecusada& e) {
      throw ERESTException(e.Message(), true);
    } catch (const Exception& e) {
      throw ERESTException(e.Message(), false);
    }
    const bool redireciona = r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307 || r.status == 308;
    const QString destino = cabecalho(r, "Location");
    // At most five redirects are followed; the answer to the sixth request is kept as it is, even
    // if it redirects again.
    if (!redireciona || !Client->FollowRedirects || destino.isEmpty() || saltos >= 5) break;
    // A relative Location is resolved against the address just asked, not the first one.
    url = url.resolved(QUrl(destino));
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) break;
    // Nothing sets the flag back, so a chain that returns to the first origin goes on without
    // credentials.
    if (!mesmaOrigem(origem, url)) comCredencial = false;
    // Only 303 turns the request into a GET without body; the other codes repeat method and body.
    if (r.status == 303) {
      metodo = QStringLiteral("GET");
      comCorpo = false;
    }
  }
  resp.StatusCode = int(r.status);
  resp.StatusText = QString::fromStdString(r.reason);
  resp.Content = QString::fromUtf8(r.body.data(), qsizetype(r.body.size()));
  for (const auto& [n, v] : r.headers) resp.Headers.emplace_back(QString::fromStdString(n), QString::fromStdString(v));
  if (resp.StatusCode >= 500)
    throw ERESTException(QStringLiteral("%1 %2").arg(resp.StatusCode).arg(resp.StatusText).trimmed(), false);
}

}  // namespace net
