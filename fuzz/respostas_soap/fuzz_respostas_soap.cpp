// The SOAP answer reader on any bytes, as the trip-monitoring service's answers are read: an
// answer it accepts writes out and reads back to the same values; anything else raises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "module/integrations/soap_viagem/SiviraFullWebService.h"
#include "platform/net/Soap.h"

namespace {

// The answer written as the reader's input again, in the same envelope.
std::string Reescrito(const net::soap::TRemotable& r) {
  const std::string corpo = net::soap::Envelope(r);
  return corpo;
}

bool Iguais(const net::soap::TRemotable& a, const net::soap::TRemotable& b) {
  const auto& campos = a.Campos();
  for (std::size_t i = 0; i < campos.size(); ++i) {
    const auto& x = a.valor(i);
    const auto& y = b.valor(i);
    if (x.texto != y.texto || x.inteiro != y.inteiro || x.logico != y.logico || x.decimal != y.decimal) return false;
    if (x.lista.size() != y.lista.size()) return false;
    for (std::size_t k = 0; k < x.lista.size(); ++k)
      if (bool(x.lista[k]) != bool(y.lista[k]) || (x.lista[k] && !Iguais(*x.lista[k], *y.lista[k]))) return false;
    if (bool(x.objeto) != bool(y.objeto) || (x.objeto && !Iguais(*x.objeto, *y.objeto))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The seeds are the fake peer's answers, in its namespace.
  static const bool ns = qEnvironmentVariableIsSet("TAVRO_SIVIRAFULL_NAMESPACE") ||
                         qputenv("TAVRO_SIVIRAFULL_NAMESPACE", "http://127.0.0.1:8095/sivirafull/Service.asmx");
  (void)ns;
  soapviagem::RegistrarSiviraFull();
  const std::string texto(reinterpret_cast<const char*>(data), size);
  for (const char* op : {"ImportarViagem#resposta", "RetornarAnomalias#resposta"}) {
    const net::soap::Classe& classe = soapviagem::ClasseSiviraFull(op);
    std::unique_ptr<net::soap::TRemotable> r;
    try {
      r = net::soap::LerResposta(texto, classe);
    } catch (const Exception&) {
      continue;
    }
    if (!r) std::abort();
    const auto de_novo = net::soap::LerResposta(Reescrito(*r), classe);
    if (!Iguais(*r, *de_novo)) std::abort();
  }
  return 0;
}
