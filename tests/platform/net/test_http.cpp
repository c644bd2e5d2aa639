#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A peer on 127.0.0.1 with a port of the system's choosing, served from its own thread.
class Peer {
public:
  Peer() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Peer() {
    server.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  httplib::Server server;

private:
  int port_ = 0;
  std::thread thread_;
};

// A port on 127.0.0.1 that was free a moment ago: connecting to it is refused.
int portoFechado() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST(HttpClient, GetSendsHeadersAndCookieAndReturnsStatusAndBody) {
  Peer peer;
  std::string cookie, extra, query;
  peer.server.Get("/a/b", [&](const httplib::Request& req, httplib::Response& res) {
    cookie = req.get_header_value("Cookie");
    extra = req.get_header_value("X-Teste");
    query = req.target;
    res.status = 201;
    res.set_content("olá\nmundo", "text/plain");
  });
  net::HttpClient http;
  http.setHeaders({"X-Teste: 1"});
  http.setCookie("sessao=abc");
  const net::HttpResponse r = http.get(peer.url("/a/b?Filtro=chave=1"));
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, "olá\nmundo");
  EXPECT_EQ(cookie, "sessao=abc");
  EXPECT_EQ(extra, "1");
  EXPECT_EQ(query, "/a/b?Filtro=chave=1");
  bool tipo = false;
  for (const auto& [k, v] : r.headers) tipo = tipo || (k == "Content-Type" && v == "text/plain");
  EXPECT_TRUE(tipo);
}

TEST(HttpClient, PostSendsBodyAndErrorStatusIsNoFailure) {
  Peer peer;
  std::string body, type;
  peer.server.Post("/p", [&](const httplib::Request& req, httplib::Response& res) {
    body = req.body;
    type = req.get_header_value("Content-Type");
    res.status = 500;
    res.set_content("falhou", "text/plain");
  });
  net::HttpClient http;
  const std::string envio("a=1&b=\0x", 8);
  const net::HttpResponse r = http.post(peer.url("/p"), envio, "text/xml");
  EXPECT_EQ(body, envio);
  EXPECT_EQ(type, "text/xml");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "falhou");
}

TEST(HttpClient, TransportFailuresAreExceptionsWithoutQueryOrCredentials) {
  Peer lento;
  lento.server.Get("/lento", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    res.set_content("tarde", "text/plain");
  });
  struct Caso {
    std::string url;
    std::chrono::milliseconds timeout;
    QString inicio;
  };
  const Caso casos[] = {
      {"http://usuario:segredo@127.0.0.1:" + std::to_string(portoFechado()) + "/x?senha=segredo",
       std::chrono::milliseconds(60000), QStringLiteral("Não foi possível conectar ao servidor http://127.0.0.1:")},
      {lento.url("/lento?senha=segredo"), std::chrono::milliseconds(200),
       QStringLiteral("Tempo esgotado ao aguardar o servidor http://127.0.0.1:")},
      {"ftp://127.0.0.1/x?senha=segredo", std::chrono::milliseconds(60000),
       QStringLiteral("Não foi possível conectar ao servidor ftp://127.0.0.1/x")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.url);
    net::HttpClient http;
    http.setTimeout(c.timeout);
    http.setCookie("senha=segredo");
    try {
      http.get(c.url);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith(c.inicio)) << e.Message().toStdString();
      EXPECT_FALSE(e.Message().contains(QStringLiteral("segredo"))) << e.Message().toStdString();
    }
  }
}

TEST(HttpClient, TlsPeerWithoutTrustedCertificateIsRefused) {
  // A plain-HTTP peer answering an https request fails the handshake: never read as an answer.
  Peer peer;
  peer.server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  net::HttpClient http;
  const std::string url = "https" + peer.url("/").substr(4);
  EXPECT_THROW(http.get(url), Exception);
}

}  // namespace
