#pragma once
// The slip-registration service on a scripted server (127.0.0.1): it keeps what it registered.
// Inclusion gives each title an id (or, for a nosso número flagged so, the service's refusal
// with its status, a refusal inside a 200 answer, or an HTML page under 200), the status answers the title's situation
// ("SALVO" unless scripted; an empty "_dados" for a forgotten id or one scripted so), the print
// request gives a protocol (or "FALHA"), the protocol a small real PDF, the discard forgets the id.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "support/FakeEdocServer.h"

namespace tavrotest {

class FakePlugBoleto {
public:
  explicit FakePlugBoleto(FakeEdocServer& servidor);
  ~FakePlugBoleto();

  // Scripts by nosso número (TituloNossoNumero of the posted title).
  void Recusar(const std::string& nosso, int status);  // 400, 403, 500...: that status and a JSON error
  void RecusarNaResposta(const std::string& nosso, const std::string& erro, bool comId);  // 200 with "_falha"
  void Situacao(const std::string& nosso, const std::string& situacao);  // "SALVO", "PROCESSANDO", "FALHA", "" (empty)
  // The inclusion of that nosso número answers an HTML page under status 200 (a broken gateway).
  void ResponderHtml(const std::string& nosso);
  // Registers a title as if an earlier run had (the id it already carries).
  void Conhecer(const std::string& id, const std::string& nosso);

  std::map<std::string, std::string> Registrados() const;  // id -> nosso número
  static std::string Pdf();  // the slip it renders

private:
  struct Estado;
  std::shared_ptr<Estado> estado_;
};

// "token-sh" masked, for the print-out of a request.
std::string DescricaoPedido(const PedidoRecebido& p);

}  // namespace tavrotest
