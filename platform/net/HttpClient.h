#pragma once
// A synchronous HTTP client on libcurl. Every request has a connect and a total time-out,
// TLS peers are verified, and a transport failure (no connection, time-out, bad TLS) is
// thrown as Exception (platform/rtl/SysUtils.h) with a Portuguese message. An HTTP error
// status is not a failure: it comes back in the response.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace net {

struct HttpResponse {
  long status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string reason;  // the status line's reason phrase ("Created"); empty when none came
};

class HttpClient {
public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void setConnectTimeout(std::chrono::milliseconds t) { connectTimeout_ = t; }
  // 0: no total time-out.
  void setTimeout(std::chrono::milliseconds t) { timeout_ = t; }
  // The limits new clients start with (10 s to connect, 60 s in all), for the whole process.
  static void setDefaultTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
  // Extra request headers, each a whole "Name: value" line.
  void setHeaders(std::vector<std::string> lines) { headers_ = std::move(lines); }
  // The Cookie header's value ("name=value; ..."), sent with every request; empty for none.
  // It may carry credentials, so it never appears in an error message.
  void setCookie(std::string cookie) { cookie_ = std::move(cookie); }

  // TLS client authentication with a certificate and key held in memory (OpenSSL's X509 and
  // EVP_PKEY, owned by the caller for the client's lifetime): nothing of them goes to disk.
  void setClientCertificate(void* x509, void* evpPkey) {
    clientX509_ = x509;
    clientKey_ = evpPkey;
  }
  // A PEM file of the authorities to trust instead of the system's; empty for the system's.
  void setCaFile(std::string path) { caFile_ = std::move(path); }

  HttpResponse get(const std::string& url);
  HttpResponse post(const std::string& url, const std::string& body,
                    const std::string& contentType = "application/x-www-form-urlencoded");

  // ---- requests of any method with the headers and body as the caller gives them
  // The header lines go in their order after the client's own (setHeaders); the body, when
  // given, goes byte for byte. Redirects are answered, never followed: the caller decides.
  HttpResponse send(const std::string& method, const std::string& url, const std::vector<std::string>& headerLines,
                    const std::string* body = nullptr);
  // Proxy host (with "http://" or "socks5://" when not HTTP) and port; user and password when
  // set. Empty host: no proxy. The password never appears in a message.
  void setProxy(std::string host, std::string port, std::string user = {}, std::string password = {});
  // TLS client credentials: certificate and private key as PEM files or as PEM or DER
  // contents, or a PKCS#12 (PFX) file or content; the password opens the key or the PFX.
  // A content is used before a file; empty strings clear.
  struct ClientCertificate {
    std::string certificateFile, keyFile, certificate, key, pfxFile, pfx, password;
  };
  void setClientCredentials(ClientCertificate c) { clientCert_ = std::move(c); }

private:
  HttpResponse perform(const std::string& url, const std::string* body, const std::string& contentType);
  HttpResponse perform(const std::string& method, const std::string& url, const std::string* body,
                       const std::vector<std::string>& lines);

  std::chrono::milliseconds connectTimeout_, timeout_;
  std::vector<std::string> headers_;
  std::string cookie_;
  std::string proxyHost_, proxyPort_, proxyUser_, proxyPassword_;
  ClientCertificate clientCert_;
  void* clientX509_ = nullptr;
  void* clientKey_ = nullptr;
  std::string caFile_;
};

// SOAP 1.2: `body` (an XML element) in an envelope, posted as application/soap+xml with the
// action; the reply's first Body element comes back as XML text. An answer that is not a SOAP
// 1.2 envelope, or a Fault, raises Exception with the status and the fault's reason.
std::string postSoap12(HttpClient& http, const std::string& url, const std::string& action, const std::string& body);
std::string envelopeSoap12(const std::string& body);
// The first element inside the Body of a SOAP 1.2 envelope, as XML text.
std::string corpoSoap12(const std::string& envelope);

// The address without its query string and credentials, fit for an error message.
std::string enderecoParaMensagem(const std::string& url);

}  // namespace net
