#pragma once
// A point of sale's fiscal-manager service (the SAT's), served by a scripted server of its own
// port: "envia" takes the CF-e TX2 (the whole body encoded, no field name), keeps the coupon by
// its IdIntegracao and answers protocol, key, status and description by the delimiter (06000,
// or the status set for that id); "consultaoffline" answers the ten consultation fields, or
// "Nenhum registro foi encontrado"; "cancela" cancels an authorised key (07000); "imprime"
// answers the address of a PDF of this server (Url=1) or records a print on the named printer.
// Scripted rules of the server still win.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeEdocServer.h"

namespace tavrotest {

struct CupomSAT {
  std::string id, chave, stat = "06000", descricao = "Emitido com sucesso", numero, data, hora;
  std::string texto;  // the TX2 the service took
};

class ServicoSAT {
 public:
  explicit ServicoSAT(FakeEdocServer& servidor, std::string delimitador = "|");
  // The answer envia gives this id: another status and its description (06000 by default).
  void Situacao(const std::string& id, const std::string& stat, const std::string& descricao);
  // A coupon the service holds already.
  void Conhecer(const std::string& id, const std::string& chave, const std::string& stat = "06000");
  std::map<std::string, CupomSAT> Cupons() const;  // by IdIntegracao
  struct Impressao {
    std::string chave, impressora;
  };
  std::vector<Impressao> Impressoes() const;

 private:
  struct Estado;
  std::shared_ptr<Estado> estado_;
};

}  // namespace tavrotest
