#pragma once
// An SMTP peer on 127.0.0.1 for tests and for trying the mail by hand: it offers STARTTLS
// (with the test's server certificate), offers AUTH only once TLS is on, checks the login and
// records every message it accepts.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakesmtp {

struct Mensagem {
  std::string de;
  std::vector<std::string> para;
  std::string dados;     // the DATA as received, dot-unstuffed
  std::string usuario;   // the login given
  bool tls = false;      // TLS was on when the message came
};

class Servidor {
 public:
  // The server's certificate and key as PEM files; `porta` 0 takes any free port.
  Servidor(const std::string& arquivoCert, const std::string& arquivoChave, int porta = 0);
  ~Servidor();
  Servidor(const Servidor&) = delete;
  Servidor& operator=(const Servidor&) = delete;

  int Porta() const { return porta_; }
  // The login accepted; any other gets 535. Without it any login passes. A client that
  // tried a login must have passed it before MAIL.
  void Credenciais(std::string usuario, std::string senha);
  void RecusarLogin(bool recusar) { recusar_ = recusar; }
  std::vector<Mensagem> Mensagens() const;
  // Every line the clients sent before TLS, to show what went in the clear.
  std::string TextoAberto() const;

 private:
  struct Interno;
  void Servir();
  std::unique_ptr<Interno> d_;
  int porta_ = 0;
  std::atomic<bool> parar_{false}, recusar_{false};
  std::thread thread_;
};

}  // namespace fakesmtp
