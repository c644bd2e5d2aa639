#pragma once
// The scripted SMP risk-management service (SOAP 1.1, WCF style) at
// /smp/ApisulLog.Integracao.SMP.svc of a FakeEdocServer: it checks each request's SOAPAction
// against its operation, reads the token and the request, and answers InsereSMP, CancelaSMP and
// BuscaSMP with the scripted TransacaoOk, messages of the three kinds, SMP number and year, the
// cancellation flag or the SMP's status; or a fault, a delay, text that is no XML. Every
// envelope is recorded.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeEdocServer.h"

namespace tavrotest {

struct MensagemSmp {
  int codigo = 0;
  std::string texto;
};

struct RoteiroSmp {
  enum class Modo { Responder, Falha, Lixo, SemResultado };
  Modo modo = Modo::Responder;
  bool transacaoOk = true;
  bool semTransacaoOk = false;  // the element left out
  int numero = 90417, ano = 2026;
  bool semAno = false;          // AnoSMP left out
  std::vector<MensagemSmp> sucesso{{1, "SMP cadastrada com sucesso"}}, aviso{}, erro{};
  bool cancelada = true;                 // CancelaSMP
  std::string status = "Em andamento";   // BuscaSMP: the SMP's Status
  std::string falha = "Erro interno do serviço SMP";  // the fault string (Falha)
  int statusHttp = 500;                  // of a fault or garbage
  std::chrono::milliseconds atraso{0};
};

// What the peer read of one call.
struct ChamadaSmp {
  std::string operacao, acao, token, numeroSMP, anoSMP;
  int veiculos = 0, motoristas = 0, pontos = 0;
};

class FakeSmp {
public:
  static constexpr const char* kCaminho = "/smp/ApisulLog.Integracao.SMP.svc";
  explicit FakeSmp(FakeEdocServer& peer);
  ~FakeSmp();
  // The answer of one operation ("InsereSMP", "CancelaSMP", "BuscaSMP"); the others use the
  // default script.
  void Roteiro(const std::string& operacao, RoteiroSmp r);
  std::string Endereco() const;
  std::vector<ChamadaSmp> Chamadas() const;
  std::vector<std::string> Envelopes() const;  // the bodies posted, in order

private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  FakeEdocServer& peer_;
};

// The text with every token element's value replaced by asterisks (for printing).
std::string MascararTokenSmp(const std::string& texto);

}  // namespace tavrotest
