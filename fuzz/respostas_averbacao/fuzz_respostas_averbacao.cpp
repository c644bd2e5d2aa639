// The insurer's answers on any input: the SOAP envelope of averbaCTe20 and the registration
// reply inside it. Neither may crash; what they cannot read raises its message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QString>

#include "module/edoc_control/U_AverbacaoSeguro.h"
#include "platform/net/Soap.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  QString retorno = QString::fromUtf8(bytes.data(), qsizetype(size));
  try {
    retorno = net::soap::LerRespostaRpc(bytes, "averbaCTe20");
  } catch (const Exception&) {
  }
  try {
    const TXMLAverbacao r = LerRetornoAverbacao(retorno);
    if (r.XML != retorno) __builtin_trap();
    // Only the kind read from the text, or a registration by code 001.
    if (r.tipoRetorno == TTipoRetorno::trNaoPossuiSeguradora || r.tipoRetorno == TTipoRetorno::trNaoUtilizaWebService)
      __builtin_trap();
  } catch (const Exception&) {
  }
  return 0;
}
