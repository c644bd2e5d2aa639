#pragma once
// The scripted cargo-insurance registration service at /index.soap of a FakeEdocServer: SOAP 1.1
// in RPC style, ISO-8859-1. It checks the envelope, the SOAPAction "urn:ATMWebSvr#averbaCTe20",
// the operation's namespace and the charset, records each call (the password only as whether it
// matched) and answers from its script: AVERBADO, TESTE, ERRO, ERRO with code 001 and a protocol,
// a SOAP Fault, a body that is not XML, a delay or a dropped connection. The protocol of a CT-e
// is the same for its registration and its cancellation ("ATM" and the key's last 12 digits). A
// request without a document, or whose document is no CT-e or MDF-e XML, gets the insurer's ERRO.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeEdocServer.h"

namespace tavrotest {

// The insurer's error for a request without a document or with one that is no CT-e or MDF-e XML.
inline constexpr const char* kCodigoSemDocumento = "002";
inline constexpr const char* kTextoSemDocumento = "XML do documento não informado ou inválido";

struct RoteiroAverbacao {
  enum class Modo { Averbado, Teste, Erro, Erro001, Falha, Lixo, Derrubar };
  Modo modo = Modo::Averbado;
  std::string codigo = "900", descricao = "Valor da mercadoria acima do limite da apólice";
  std::chrono::milliseconds atraso{0};
};

struct ChamadaAverbacao {
  std::string operacao, usuario, codatm, xml;  // xml decoded to UTF-8
  std::string chave;                            // the CT-e key found in the XML
  bool senhaConfere = false;
  std::string corpo;  // the bytes as posted
};

class FakeAverbacao {
public:
  static constexpr const char* kCaminho = "/index.soap";
  FakeAverbacao(FakeEdocServer& peer, std::string senha);
  ~FakeAverbacao();
  void Roteiro(RoteiroAverbacao r);  // for every CT-e without a script of its own
  void RoteiroChave(const std::string& chave, RoteiroAverbacao r);
  std::string Endereco() const;  // the service's address on the peer
  std::vector<ChamadaAverbacao> Chamadas() const;
  static std::string Protocolo(const std::string& chave);

private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  FakeEdocServer& peer_;
};

}  // namespace tavrotest
