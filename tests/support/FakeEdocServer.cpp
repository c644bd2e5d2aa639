#include "support/FakeEdocServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tavrotest {

namespace {

struct Regra {
  std::string metodo, alvo;
  RespostaFalsa resposta;
};

// A self-signed certificate for 127.0.0.1, valid for a day.
std::pair<X509*, EVP_PKEY*> Certificado() {
  EVP_PKEY* chave = EVP_RSA_gen(2048);
  X509* x = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -60);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_set_pubkey(x, chave);
  X509_NAME* nome = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(x, nome);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  for (const char* ext : {"IP:127.0.0.1", "critical,CA:TRUE"}) {
    const int nid = ext[0] == 'I' ? NID_subject_alt_name : NID_basic_constraints;
    if (X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, ext)) {
      X509_add_ext(x, e, -1);
      X509_EXTENSION_free(e);
    }
  }
  X509_sign(x, chave, EVP_sha256());
  return {x, chave};
}

}  // namespace

std::string PedidoRecebido::cabecalho(const std::string& nome) const {
  for (const auto& [n, v] : cabecalhos)
    if (n.size() == nome.size() && std::equal(n.begin(), n.end(), nome.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return v;
  return {};
}

int PortaFechada() {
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

struct FakeEdocServer::Impl {
  std::unique_ptr<httplib::Server> server;
  int porta = 0;
  bool https = false;
  std::string pem;
  mutable std::mutex m;
  std::vector<Regra> regras;
  std::vector<PedidoRecebido> pedidos;
  std::thread thread;

  void Atender(const httplib::Request& req, httplib::Response& res) {
    PedidoRecebido p;
    p.metodo = req.method;
    p.caminho = req.path;
    const auto q = req.target.find('?');
    p.consulta = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    p.corpo = req.body;
    p.cookie = req.get_header_value("Cookie");
    for (const auto& [n, v] : req.headers) p.cabecalhos.emplace_back(n, v);
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
      // In the body's order.
      std::size_t inicio = 0;
      while (inicio <= req.body.size()) {
        const auto fim = std::min(req.body.find('&', inicio), req.body.size());
        const std::string par = req.body.substr(inicio, fim - inicio);
        const auto igual = par.find('=');
        if (!par.empty())
          p.campos.emplace_back(httplib::detail::decode_url(par.substr(0, igual), true),
                                igual == std::string::npos ? std::string()
                                                           : httplib::detail::decode_url(par.substr(igual + 1), true));
        inicio = fim + 1;
      }
    }
    RespostaFalsa resposta;
    bool achou = false;
    {
      std::lock_guard<std::mutex> l(m);
      pedidos.push_back(p);
      std::size_t melhor = 0;
      const std::string alvo = p.alvo();
      for (const Regra& r : regras)
        if (r.metodo == req.method && alvo.rfind(r.alvo, 0) == 0 && r.alvo.size() >= melhor &&
            (alvo.size() == r.alvo.size() || r.alvo.find('?') != std::string::npos || alvo[r.alvo.size()] == '?' ||
             r.resposta.prefixo)) {
          melhor = r.alvo.size();
          resposta = r.resposta;
          achou = true;
        }
    }
    if (!achou) {
      res.status = 404;
      res.set_content("sem resposta roteirizada para " + p.alvo(), "text/plain");
      return;
    }
    if (resposta.atraso.count() > 0) std::this_thread::sleep_for(resposta.atraso);
    if (resposta.derrubar) {
      // Promises a body and sends none: the client sees the connection drop.
      res.set_content_provider(1024, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
    }
    res.status = resposta.status;
    for (const auto& [n, v] : resposta.cabecalhos) res.set_header(n, v);
    res.set_content(resposta.corpo, resposta.tipo);
  }
};

FakeEdocServer::FakeEdocServer(bool https, int porta) : impl_(std::make_unique<Impl>()) {
  impl_->https = https;
  if (https) {
    auto [x, chave] = Certificado();
    const auto arquivo = std::filesystem::temp_directory_path() /
                         ("tavro-edoc-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".pem");
    if (FILE* f = std::fopen(arquivo.c_str(), "w")) {
      PEM_write_X509(f, x);
      std::fclose(f);
    }
    impl_->pem = arquivo.string();
    impl_->server = std::make_unique<httplib::SSLServer>(x, chave);
    X509_free(x);
    EVP_PKEY_free(chave);
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  auto atender = [this](const httplib::Request& req, httplib::Response& res) { impl_->Atender(req, res); };
  impl_->server->Get(".*", atender);
  // Read by hand: the library refuses form bodies above 8 KB, and a lot of NF-e is one large field.
  const auto comCorpo = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& ler) {
    httplib::Request lido = req;
    ler([&lido](const char* dados, std::size_t n) {
      lido.body.append(dados, n);
      return true;
    });
    impl_->Atender(lido, res);
  };
  impl_->server->Post(".*", comCorpo);
  impl_->server->Put(".*", comCorpo);
  impl_->server->Patch(".*", comCorpo);
  impl_->server->Delete(".*", comCorpo);
  impl_->porta = porta > 0 ? (impl_->server->bind_to_port("127.0.0.1", porta) ? porta : -1)
                           : impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->porta <= 0) throw std::runtime_error("não foi possível abrir a porta do servidor falso");
  impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
  while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeEdocServer::~FakeEdocServer() {
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  if (!impl_->pem.empty()) std::filesystem::remove(impl_->pem);
}

int FakeEdocServer::Porta() const { return impl_->porta; }

std::string FakeEdocServer::Base() const {
  return std::string(impl_->https ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->porta);
}

const std::string& FakeEdocServer::CertificadoPem() const { return impl_->pem; }

void FakeEdocServer::Responder(const std::string& metodo, const std::string& alvo, RespostaFalsa resposta) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->regras.push_back({metodo, alvo, std::move(resposta)});
}

void FakeEdocServer::Esquecer() {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->regras.clear();
  impl_->pedidos.clear();
}

std::vector<PedidoRecebido> FakeEdocServer::Pedidos() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->pedidos;
}

void FakeEdocServer::Aguardar() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace tavrotest
