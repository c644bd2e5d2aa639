#pragma once
// The scripted trip-monitoring SOAP service at /sivirafull/Service.asmx of a FakeEdocServer:
// it checks each request's SOAPAction and namespace, reads Login and the trip, and answers
// ImportarViagem and CancelarViagem with a Retorno (Id and Mensagem), a fault, a delay or
// text that is no XML. Every envelope is recorded by the server.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeEdocServer.h"

namespace tavrotest {

struct RoteiroSivira {
  enum class Modo { Aceitar, Recusar, Falha, Lixo };
  Modo modo = Modo::Aceitar;
  int id = 4711;                      // the trip's number (Aceitar), 0 for Recusar
  // The answer's text, or the fault string; empty: "Viagem importada com sucesso" or
  // "Viagem cancelada com sucesso" by the operation.
  std::string mensagem;
  std::chrono::milliseconds atraso{0};
};

// What the peer read of one call.
struct ChamadaSivira {
  std::string operacao, login, identificador, idViagem, anomalia;
  int entregas = 0, notas = 0, itens = 0;
};

class FakeSiviraFull {
public:
  static constexpr const char* kCaminho = "/sivirafull/Service.asmx";
  // `ns` is the namespace the client must use (the one scripts/run and the tests configure unless
  // told).
  explicit FakeSiviraFull(FakeEdocServer& peer, std::string ns = "http://127.0.0.1:8095/sivirafull/Service.asmx");
  ~FakeSiviraFull();
  void Roteiro(RoteiroSivira r);
  std::string Endereco() const;
  std::vector<ChamadaSivira> Chamadas() const;
  std::vector<std::string> Envelopes() const;  // the bodies posted to the service, in order

private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  FakeEdocServer& peer_;
};

// The envelope with the text of every Senha element replaced by asterisks (for printing).
std::string MascararSenha(const std::string& texto);

}  // namespace tavrotest
