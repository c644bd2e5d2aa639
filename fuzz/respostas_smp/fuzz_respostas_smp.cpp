// The SOAP answer reader on any bytes, as the SMP service's answers are read: an answer it
// accepts writes out and reads back to the same values; anything else raises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "module/integrations/smp/ApisulLogProd.h"
#include "platform/net/Soap.h"

namespace {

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
  smp::RegistrarSMP();
  const std::string texto(reinterpret_cast<const char*>(data), size);
  for (const char* op : {"InsereSMP", "CancelaSMP", "BuscaSMP"}) {
    const net::soap::Classe& classe = *smp::OperacaoSMP(op).resposta;
    std::unique_ptr<net::soap::TRemotable> r;
    try {
      r = net::soap::LerResposta(texto, classe);
    } catch (const Exception&) {
      continue;
    }
    if (!r) std::abort();
    const auto de_novo = net::soap::LerResposta(net::soap::Envelope(*r), classe);
    if (!Iguais(*r, *de_novo)) std::abort();
  }
  return 0;
}
