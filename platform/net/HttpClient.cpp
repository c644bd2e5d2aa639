/*
 * Performs HTTP requests with libcurl, one fresh handle for each. get, post and send reduce their
 * arguments to a method, an optional body and a list of header lines, and the second perform sets
 * the options, runs the transfer and returns the response. During the transfer libcurl calls back
 * into onBody, onHeader and, for a certificate held in memory, onSslCtx. What those callbacks and
 * the options point to must live until curl_easy_perform returns. A transport error leaves through
 * falha as an exception, with the address stripped by enderecoParaMensagem.
 */
#include "platform/net/HttpClient.h"

#include <atomic>
#include "platform/net/Rest.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <memory>
#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace net {

namespace {

// The global set-up must come before the first handle and run once, even when several threads
// create clients together. The HttpClient constructor calls this, so perform need not.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body arrives in pieces, appended in order. Returning any other count than the one received
// makes libcurl abort the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Called once per header line, line ending included. The blank line that closes the headers has no
// colon and adds nothing.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  auto* response = static_cast<HttpResponse*>(user);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after an interim 100 or a proxy's answer) starts the headers again.
    response->headers.clear();
    // In "HTTP/1.1 201 Created" the spaces are at 8 and 12, so the reason starts at 13. Without a
    // second space the reason is empty.
    const auto code = line.find(' ');
    const auto reason = code == std::string::npos ? std::string::npos : line.find(' ', code + 1);
    response->reason = reason == std::string::npos ? std::string() : line.substr(reason + 1);
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    const auto start = value.find_first_not_of(' ');
    value = start == std::string::npos ? std::string() : value.substr(start);
    static_cast<HttpResponse*>(user)->headers.emplace_back(line.substr(0, colon), std::move(value));
  }
  return size * count;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Turns a libcurl code into an exception and never returns. A failure to connect has its own type,
// EConexaoRecusada, so that callers can tell it from a time-out or a TLS failure.
[[noreturn]] void falha(CURLcode code, const std::string& url) {
  const QString endereco = QString::fromStdString(enderecoParaMensagem(url));
  const QString motivo = QString::fromUtf8(curl_easy_strerror(code));
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      throw Exception(QStringLiteral("Tempo esgotado ao aguardar o servidor %1 (%2).").arg(endereco, motivo));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      throw Exception(QStringLiteral("Falha na conexão segura com o servidor %1 (%2).").arg(endereco, motivo));
    case CURLE_COULDNT_CONNECT:
      throw EConexaoRecusada(QStringLiteral("Não foi possível conectar ao servidor %1 (%2).").arg(endereco, motivo));
    default:
      throw Exception(QStringLiteral("Não foi possível conectar ao servidor %1 (%2).").arg(endereco, motivo));
  }
}

// Borrowed pointers handed to onSslCtx; nothing here frees them.
struct CertificadoCliente {
  X509* cert;
  EVP_PKEY* key;
};

// Runs inside curl_easy_perform, once the TLS context exists and before the handshake. The last
// check makes sure the key belongs to the certificate. An error returned here ends the transfer,
// and falha reports it as a failed secure connection.
CURLcode onSslCtx(CURL*, void* sslctx, void* user) {
  auto* c = static_cast<CertificadoCliente*>(user);
  auto* ctx = static_cast<SSL_CTX*>(sslctx);
  if (SSL_CTX_use_certificate(ctx, c->cert) != 1 || SSL_CTX_use_PrivateKey(ctx, c->key) != 1 ||
      SSL_CTX_check_private_key(ctx) != 1)
    return CURLE_SSL_CERTPROBLEM;
  return CURLE_OK;
}

}  // namespace

std::string enderecoParaMensagem(const std::string& url) {
  std::string s = url.substr(0, url.find_first_of("?#"));
  const auto scheme = s.find("://");
  const auto hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const auto at = s.find('@', hostStart);
  const auto slash = s.find('/', hostStart);
  // An "@" after the first slash belongs to the path and stays.
  if (at != std::string::npos && (slash == std::string::npos || at < slash)) s.erase(hostStart, at + 1 - hostStart);
  return s;
}

namespace {
// Atomic because one thread may change the defaults while another creates a client. The
// constructor copies them, so existing clients keep their limits.
std::atomic<long long> conexaoPadraoMs{10000}, totalPadraoMs{60000};
}  // namespace

void HttpClient::setDefaultTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
  conexaoPadraoMs = connect.count();
  totalPadraoMs = total.count();
}

HttpClient::HttpClient()
    : connectTimeout_(std::chrono::milliseconds(conexaoPadraoMs.load())),
      timeout_(std::chrono::milliseconds(totalPadraoMs.load())) {
  initCurlOnce();
}
HttpClient::~HttpClient() = default;

HttpResponse HttpClient::get(const std::string& url) { return perform(url, nullptr, {}); }

HttpResponse HttpClient::post(const std::string& url, const std::string& body, const std::string& contentType) {
  return perform(url, &body, contentType);
}

// Unlike post, this adds no Content-Type of its own; if the lines give none, libcurl sends its
// form type along with a body.
HttpResponse HttpClient::send(const std::string& method, const std::string& url,
                              const std::vector<std::string>& headerLines, const std::string* body) {
  std::vector<std::string> lines = headers_;
  lines.insert(lines.end(), headerLines.begin(), headerLines.end());
  // No "Expect: 100-continue" round: the body goes with the request.
  lines.emplace_back("Expect:");
  return perform(method, url, body, lines);
}

void HttpClient::setProxy(std::string host, std::string port, std::string user, std::string password) {
  proxyHost_ = std::move(host);
  proxyPort_ = std::move(port);
  proxyUser_ = std::move(user);
  proxyPassword_ = std::move(password);
}

// A null body means GET. An empty but non-null body is still a POST.
HttpResponse HttpClient::perform(const std::string& url, const std::string* body, const std::string& contentType) {
  std::vector<std::string> lines = headers_;
  if (body) lines.push_back("Content-Type: " + contentType);
  return perform(body ? "POST" : "GET", url, body, lines);
}

namespace {

// CURL_BLOB_COPY makes libcurl keep its own copy, so the bytes need not outlive the call and the
// const_cast leads to no write.
void blob(CURL* c, CURLoption option, const std::string& bytes) {
  curl_blob b{const_cast<char*>(bytes.data()), bytes.size(), CURL_BLOB_COPY};
  curl_easy_setopt(c, option, &b);
}

// The marker may stand anywhere, since a PEM text can carry other lines before it. Contents
// without it are passed as DER.
bool ehPem(const std::string& s) { return s.find("-----BEGIN") != std::string::npos; }

}  // namespace

// The other perform and send both end here. The order of most options is free, but the header
// list, the body and the certificate pair are kept by pointer, so they stay in scope until the
// transfer ends.
HttpResponse HttpClient::perform(const std::string& method, const std::string& url, const std::string* body,
                                 const std::vector<std::string>& lines) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw Exception(QStringLiteral("Não foi possível iniciar a conexão HTTP."));
  CURL* c = curl.get();
  HttpResponse response;
  char erro[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // curl_easy_setopt is variadic and reads a long here, hence the casts and the L suffixes.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  // The first option checks the certificate chain, the second that the certificate was issued for
  // this host.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile_.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &response);

  std::unique_ptr<curl_slist, SlistDeleter> lista;
  // curl_slist_append returns the head of the same list, so the old pointer is released before
  // reset; otherwise reset would free the list just extended. On failure the list is unchanged and
  // still owned by lista.
  auto acrescenta = [&lista](const std::string& linha) {
    curl_slist* novo = curl_slist_append(lista.get(), linha.c_str());
    if (!novo) throw Exception(QStringLiteral("Não foi possível montar a requisição HTTP."));
    lista.release();
    lista.reset(novo);
  };
  for (const std::string& h : lines) acrescenta(h);
  // A GET with a body stays a GET (a body alone would make it a POST).
  if (method != "POST" && (method != "GET" || body)) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  // Without an explicit empty body libcurl would try to read the POST data from its read callback.
  if (method == "POST" && !body) curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
  if (method == "POST" && !body) curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
  if (body) {
    // libcurl keeps the pointer without copying. The explicit size lets a body contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  if (!proxyHost_.empty()) {
    const std::string proxy = proxyPort_.empty() ? proxyHost_ : proxyHost_ + ":" + proxyPort_;
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
    if (!proxyUser_.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser_.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword_.c_str());
    }
  }
  const ClientCertificate& cc = clientCert_;
  // A PFX holds both certificate and key, so when one is given the separate certificate and key
  // settings are ignored.
  if (!cc.pfx.empty() || !cc.pfxFile.empty()) {
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
    if (!cc.pfx.empty()) blob(c, CURLOPT_SSLCERT_BLOB, cc.pfx);
    else curl_easy_setopt(c, CURLOPT_SSLCERT, cc.pfxFile.c_str());
  } else {
    if (!cc.certificate.empty()) {
      curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, ehPem(cc.certificate) ? "PEM" : "DER");
      blob(c, CURLOPT_SSLCERT_BLOB, cc.certificate);
    } else if (!cc.certificateFile.empty()) {
      curl_easy_setopt(c, CURLOPT_SSLCERT, cc.certificateFile.c_str());
    }
    if (!cc.key.empty()) {
      curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, ehPem(cc.key) ? "PEM" : "DER");
      blob(c, CURLOPT_SSLKEY_BLOB, cc.key);
    } else if (!cc.keyFile.empty()) {
      curl_easy_setopt(c, CURLOPT_SSLKEY, cc.keyFile.c_str());
    }
  }
  if (!cc.password.empty()) curl_easy_setopt(c, CURLOPT_KEYPASSWD, cc.password.c_str());
  if (lista) curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.get());
  if (!cookie_.empty()) curl_easy_setopt(c, CURLOPT_COOKIE, cookie_.c_str());
  // Declared outside the if because onSslCtx reads it during curl_easy_perform.
  CertificadoCliente cliente{static_cast<X509*>(clientX509_), static_cast<EVP_PKEY*>(clientKey_)};
  if (clientX509_ && clientKey_) {
    // Only the OpenSSL back end hands its context over; others refuse and the request fails.
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, onSslCtx);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &cliente);
  }

  const CURLcode rc = curl_easy_perform(c);
  // Statuses such as 404 or 500 still give CURLE_OK and go back to the caller in the response.
  if (rc != CURLE_OK) falha(rc, url);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace net
