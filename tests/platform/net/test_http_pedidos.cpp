// Requests of any method over HTTPS with the test's own authority and client credentials.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"
#include "support/FakeHttps.h"

namespace {

struct Ambiente {
  QTemporaryDir dir;
  tls_teste::Arquivos a = tls_teste::Criar(dir.path().toStdString(), "senha-pfx");
};

TEST(HttpClientPedidos, MethodsHeadersRawBodyAndNoRedirect) {
  Ambiente amb;
  tls_teste::FakeHttps peer(amb.a);
  peer.responder = [](const tls_teste::Pedido& p, httplib::Response& res) {
    if (p.alvo == "/volta") {
      res.status = 302;
      res.set_header("Location", "/outro");
      return;
    }
    res.status = 201;
    res.set_content("ok:" + p.metodo, "text/plain");
  };
  struct Caso {
    std::string metodo;
    bool comCorpo;
  };
  const Caso casos[] = {{"GET", false}, {"POST", true}, {"PUT", true}, {"PATCH", true}, {"DELETE", false}};
  const std::string corpo("{\"a\" : 1}\0x", 11);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.metodo);
    peer.limpar();
    net::HttpClient http;
    http.setCaFile(amb.a.ca);
    const net::HttpResponse r = http.send(c.metodo, peer.url("/p?x=1"), {"X-Um: 1", "Content-Type: application/json"},
                                          c.comCorpo ? &corpo : nullptr);
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.reason, "Created");
    EXPECT_EQ(r.body, "ok:" + c.metodo);
    const auto p = peer.pedidos();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].metodo, c.metodo);
    EXPECT_EQ(p[0].alvo, "/p?x=1");
    EXPECT_EQ(p[0].header("X-Um"), "1");
    EXPECT_EQ(p[0].corpo, c.comCorpo ? corpo : std::string());
    EXPECT_FALSE(p[0].tem("Expect"));
  }
  net::HttpClient http;
  http.setCaFile(amb.a.ca);
  const net::HttpResponse r = http.send("GET", peer.url("/volta"), {});
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(peer.pedidos().back().alvo, "/volta");
}

TEST(HttpClientPedidos, ClientCredentialsAndTrust) {
  Ambiente amb;
  tls_teste::FakeHttps peer(amb.a);
  peer.responder = [](const tls_teste::Pedido&, httplib::Response& res) { res.set_content("x", "text/plain"); };
  using CC = net::HttpClient::ClientCertificate;
  struct Caso {
    const char* nome;
    CC cc;
    bool veio;
  };
  const Caso casos[] = {
      {"none", {}, false},
      {"PEM files", {amb.a.clienteCert, amb.a.clienteChave, {}, {}, {}, {}, {}}, true},
      {"PEM contents", {{}, {}, tls_teste::ler(amb.a.clienteCert), amb.a.clienteChavePem, {}, {}, {}}, true},
      {"PFX file", {{}, {}, {}, {}, amb.a.clientePfx, {}, "senha-pfx"}, true},
      {"PFX content", {{}, {}, {}, {}, {}, tls_teste::ler(amb.a.clientePfx), "senha-pfx"}, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    peer.limpar();
    net::HttpClient http;
    http.setCaFile(amb.a.ca);
    http.setClientCredentials(c.cc);
    EXPECT_EQ(http.send("GET", peer.url("/c"), {}).status, 200);
    ASSERT_EQ(peer.pedidos().size(), 1u);
    EXPECT_EQ(peer.pedidos()[0].certificadoCliente, c.veio);
  }
  // A wrong PFX password fails the call without naming the password.
  net::HttpClient errada;
  errada.setCaFile(amb.a.ca);
  errada.setClientCredentials({{}, {}, {}, {}, amb.a.clientePfx, {}, "errada-123"});
  try {
    errada.send("GET", peer.url("/c"), {});
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_FALSE(e.Message().contains(QStringLiteral("errada-123")));
  }
  // Without the test's authority the server is not trusted.
  net::HttpClient semCa;
  EXPECT_THROW(semCa.send("GET", peer.url("/c"), {}), Exception);
}

}  // namespace

namespace {

TEST(HttpClientPedidos, ProxyGetsTheWholeAddressAndItsCredentials) {
  httplib::Server proxy;
  std::string alvo, credenciais;
  proxy.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    alvo = req.target;
    credenciais = req.get_header_value("Proxy-Authorization");
    res.set_content("pelo proxy", "text/plain");
  });
  const int porta = proxy.bind_to_any_port("127.0.0.1");
  std::thread t([&] { proxy.listen_after_bind(); });
  while (!proxy.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  net::HttpClient http;
  http.setProxy("127.0.0.1", std::to_string(porta), "usr", "pw");
  const net::HttpResponse r = http.send("GET", "http://servico.invalid/x?a=1", {});
  proxy.stop();
  t.join();
  EXPECT_EQ(r.body, "pelo proxy");
  EXPECT_EQ(alvo, "http://servico.invalid/x?a=1");
  EXPECT_EQ(credenciais, "Basic dXNyOnB3");
}

}  // namespace
