#pragma once
// The MDF-e 3.00 services of the fake authority: the synchronous reception (gzip + Base64),
// consultation (closed manifests answer 132 with their closure event), the cancellation and
// closure events and status, with the NF-e services' checks; the schema step comes before
// (EsquemaFakeDFe.h).
#include <pugixml.hpp>

#include "Regras.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace fakesefaz {

inline constexpr const char* kWsdlMDFe = "http://www.portalfiscal.inf.br/mdfe/wsdl/";

// Service -> operation ("MDFeRecepcaoSinc" -> "mdfeRecepcao").
const std::map<std::string, std::string>& MetodosMDFe();

// The SOAP 1.2 answer of an MDF-e operation.
std::string EnvelopeMDFe(const std::string& servico, const std::string& corpo);

class ServicoMDFe {
public:
  using Proximo = std::function<std::string(const std::string& servico, const std::string& padrao)>;
  // Answers the message inside mdfeDadosMsg: `recebido` gets the message (the MDF-e itself,
  // decompressed, for the reception), `falhaLeiaute` what it refused the message for, `codigo` the cStat.
  std::string Responder(const std::string& servico, const pugi::xml_node& dados, const std::string& cnpjTls,
                        const Proximo& proximo, std::string& codigo, std::string& recebido, std::string& falhaLeiaute);
  // What it authorised, cancelled and registered, per key.
  Livro& Base() { return livro_; }

private:
  Livro livro_;
  std::map<std::string, std::string> encerramentos_;  // key -> closure event
  long long protocolo_ = 158000000000000;
};

}  // namespace fakesefaz
