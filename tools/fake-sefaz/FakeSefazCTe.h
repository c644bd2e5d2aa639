#pragma once
// The CT-e 4.00 services of the fake authority: the synchronous reception (gzip + Base64),
// consultation, events and status, with the NF-e services' checks; the schema step comes
// before (EsquemaFakeDFe.h). A scripted consultation code ending in "/" ("217/") answers with
// an empty xMotivo.
#include <pugixml.hpp>

#include "Regras.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace fakesefaz {

inline constexpr const char* kWsdlCTe = "http://www.portalfiscal.inf.br/cte/wsdl/";

// Service -> operation ("CTeRecepcaoSincV4" -> "cteRecepcao").
const std::map<std::string, std::string>& MetodosCTe();

// The SOAP 1.2 answer of a CT-e operation.
std::string EnvelopeCTe(const std::string& servico, const std::string& corpo);

class ServicoCTe {
public:
  using Proximo = std::function<std::string(const std::string& servico, const std::string& padrao)>;
  // Answers the message inside cteDadosMsg: `recebido` gets the message (the CT-e itself,
  // decompressed, for the reception), `falhaLeiaute` what it refused the message for, `codigo` the cStat.
  std::string Responder(const std::string& servico, const pugi::xml_node& dados, const std::string& cnpjTls,
                        const Proximo& proximo, std::string& codigo, std::string& recebido, std::string& falhaLeiaute);
  // What it authorised, cancelled and registered, per key.
  Livro& Base() { return livro_; }
  // The authoriser the next request reached (empty: the bare address, every state).
  void SetAutorizador(std::string a) { autorizador_ = std::move(a); }
  // A key whose EPEC was registered before the run.
  void RegistrarEPEC(const std::string& chave) { epecs_.insert(chave); }

private:
  Livro livro_;
  std::set<std::string> epecs_;  // keys whose EPEC was registered
  std::string autorizador_;
  long long protocolo_ = 143000000000000;
};

}  // namespace fakesefaz
