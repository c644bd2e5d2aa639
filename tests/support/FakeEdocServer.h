#pragma once
// A scripted peer on 127.0.0.1 for every outside service, over http or https: each method
// (GET, POST, PUT, PATCH, DELETE) and path (with an optional query prefix, or as a path
// prefix) gives an answer with its status and headers, a delay or a dropped connection, and
// every request is recorded (method, path, query, headers, body, form fields, cookie).
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrotest {

struct RespostaFalsa {
  std::string corpo;
  int status = 200;
  std::string tipo = "text/plain; charset=utf-8";
  std::chrono::milliseconds atraso{0};
  bool derrubar = false;  // closes the connection without an answer
  std::vector<std::pair<std::string, std::string>> cabecalhos{};  // answer headers
  bool prefixo = false;  // the rule's path also serves every path that starts with it
};

struct PedidoRecebido {
  std::string metodo, caminho, consulta, corpo, cookie;
  std::vector<std::pair<std::string, std::string>> campos;  // form fields, decoded, in order
  std::vector<std::pair<std::string, std::string>> cabecalhos;  // request headers as received
  std::string cabecalho(const std::string& nome) const;  // ignoring case; empty when absent
  std::string alvo() const { return consulta.empty() ? caminho : caminho + "?" + consulta; }
};

// A port on 127.0.0.1 where nothing listens.
int PortaFechada();

class FakeEdocServer {
public:
  // https: a certificate for 127.0.0.1 made at start, written to CertificadoPem().
  explicit FakeEdocServer(bool https = false, int porta = 0);
  ~FakeEdocServer();
  FakeEdocServer(const FakeEdocServer&) = delete;
  FakeEdocServer& operator=(const FakeEdocServer&) = delete;

  int Porta() const;
  std::string Base() const;  // "http://127.0.0.1:<porta>"
  // The certificate's PEM file (https only), for the clients to trust.
  const std::string& CertificadoPem() const;

  // `alvo` is a path, optionally followed by "?" and the start of the query; the longest
  // rule that matches a request wins. Unscripted requests get 404.
  void Responder(const std::string& metodo, const std::string& alvo, RespostaFalsa resposta);
  void Esquecer();  // drops every rule and every recorded request
  std::vector<PedidoRecebido> Pedidos() const;
  // Blocks until the server stops (the tool's loop).
  void Aguardar();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrotest
