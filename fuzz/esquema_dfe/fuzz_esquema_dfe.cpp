// The CT-e and MDF-e schema checks over outside XML: the components' validator with the open
// groups (the modal in infModal, the event's detail in detEvento) copied out and checked on
// their own, and the fake authority's from disk. None may crash; a valid message gives no fault.
#include <cstddef>
#include <cstdint>

#include "EsquemaFakeDFe.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Esquema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const char* raiz : {"cte_v4.00.xsd", "eventoCTe_v4.00.xsd", "mdfe_v3.00.xsd", "eventoMDFe_v3.00.xsd"}) {
    for (const auto& f : vendor::esquema::Verificar(bytes, QString::fromLatin1(raiz)))
      if (f.caminho.isEmpty() || f.mensagem.isEmpty()) __builtin_trap();  // every fault says where and what
  }
  const std::string texto = bytes.toStdString();
  (void)fakesefaz::FalhaDeEsquemaDFe(texto, "cte");
  (void)fakesefaz::FalhaDeEsquemaDFe(texto, "mdfe");
  return 0;
}
