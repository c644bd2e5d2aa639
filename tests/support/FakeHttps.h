#pragma once
// An HTTPS peer on 127.0.0.1 with certificates of the test (TlsFixture.h) that records every
// request: method, target, headers, body and whether a client certificate came.

#include <httplib.h>
#include <openssl/ssl.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TlsFixture.h"

namespace tls_teste {

struct Pedido {
  std::string metodo, alvo, corpo;
  httplib::Headers headers;
  bool certificadoCliente = false;
  std::string header(const char* n) const {
    const auto it = headers.find(n);
    return it == headers.end() ? std::string() : it->second;
  }
  bool tem(const char* n) const { return headers.find(n) != headers.end(); }
};

class FakeHttps {
 public:
  // Answers each request; the request list holds it already.
  std::function<void(const Pedido&, httplib::Response&)> responder;

  explicit FakeHttps(const Arquivos& a)
      : server_([&a](SSL_CTX& ctx) {
          SSL_CTX_use_certificate_file(&ctx, a.servidorCert.c_str(), SSL_FILETYPE_PEM);
          SSL_CTX_use_PrivateKey_file(&ctx, a.servidorChave.c_str(), SSL_FILETYPE_PEM);
          SSL_CTX_load_verify_locations(&ctx, a.ca.c_str(), nullptr);
          // The client certificate is asked for, not required: the test sees whether it came.
          SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER, nullptr);
          return true;
        }) {
    auto h = [this](const httplib::Request& req, httplib::Response& res) {
      Pedido p{req.method, req.target, req.body, req.headers,
               req.ssl && SSL_get0_peer_certificate(const_cast<SSL*>(req.ssl)) != nullptr};
      {
        std::lock_guard<std::mutex> g(m_);
        pedidos_.push_back(p);
      }
      if (responder) responder(p, res);
    };
    server_.Get(".*", h);
    server_.Post(".*", h);
    server_.Put(".*", h);
    server_.Patch(".*", h);
    server_.Delete(".*", h);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeHttps() {
    server_.stop();
    thread_.join();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& caminho) const { return "https://" + host() + caminho; }
  std::vector<Pedido> pedidos() {
    std::lock_guard<std::mutex> g(m_);
    return pedidos_;
  }
  void limpar() {
    std::lock_guard<std::mutex> g(m_);
    pedidos_.clear();
  }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex m_;
  std::vector<Pedido> pedidos_;
};

}  // namespace tls_teste
