/*
 * Runs an HTTP or HTTPS server on a thread of its own that records each posted document and
 * answers with the scripted body and status. The constructor returns only once the server is
 * running, so a client can connect at once. One mutex guards the recorded calls and the script,
 * which the server and the test both use.
 */
#include "support/FakeSafeTrace.h"

#include <httplib.h>

#include "support/FakeEdocServer.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace tavrotest {

struct FakeSafeTrace::Impl {
  std::unique_ptr<httplib::Server> servidor;
  // Empty for plain HTTP; it decides the scheme of the address and whether a file is removed at
  // the end.
  std::string pem;
  std::thread fio;
  int porta = 0;
  mutable std::mutex m;
  std::vector<Chamada> chamadas;
  std::string resposta = "Documento recebido";
  int status = 200;
};

FakeSafeTrace::FakeSafeTrace(bool tls) : d_(std::make_unique<Impl>()) {
  d_->servidor = tls ? ServidorHttpsLocal(this, d_->pem) : std::make_unique<httplib::Server>();
  d_->servidor->Post("/safetrace/envio", [this](const httplib::Request& req, httplib::Response& res) {
    Chamada c;
    c.caminho = req.path;
    c.tipo = req.get_header_value("Content-Type");
    c.documento = QByteArray::fromStdString(req.body);
    const std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Basic ", 0) == 0) {
      const QByteArray par = QByteArray::fromBase64(QByteArray::fromStdString(auth.substr(6)));
      // The first colon separates user and password: "ana:x" records user "ana" with a password,
      // "ana:" the same user without one.
      const auto dois = par.indexOf(':');
      c.usuario = par.left(dois).toStdString();
      c.senha = dois >= 0 && par.size() > dois + 1;
    }
    std::lock_guard<std::mutex> g(d_->m);
    d_->chamadas.push_back(std::move(c));
    res.status = d_->status;
    res.set_content(d_->resposta, "text/plain; charset=ISO-8859-1");
  });
  // Binding comes before the thread starts, so the port is known before anyone asks for the
  // address.
  d_->porta = d_->servidor->bind_to_any_port("127.0.0.1");
  d_->fio = std::thread([this] { d_->servidor->listen_after_bind(); });
  while (!d_->servidor->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeSafeTrace::~FakeSafeTrace() {
  // Stopping first lets the listening call return; otherwise the join would wait forever.
  d_->servidor->stop();
  d_->fio.join();
  if (!d_->pem.empty()) std::filesystem::remove(d_->pem);
}

// Applies to later calls until it is replaced.
void FakeSafeTrace::Responder(const std::string& corpoLatin1, int status) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->resposta = corpoLatin1;
  d_->status = status;
}

std::vector<FakeSafeTrace::Chamada> FakeSafeTrace::Chamadas() const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->chamadas;
}

std::string FakeSafeTrace::Endereco() const {
  return std::string(d_->pem.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(d_->porta) + "/safetrace/envio";
}

const std::string& FakeSafeTrace::CertificadoPem() const { return d_->pem; }

}  // namespace tavrotest
