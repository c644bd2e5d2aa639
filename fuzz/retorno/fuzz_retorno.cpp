// The tax authority's replies: every reader takes any text and either reads it or raises.
#include <cstddef>
#include <cstdint>

#include "module/edoc_control/U_RetornoSefaz.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  void (*const leitores[])(const QString&, TRetornoManager&) = {LerRetornoSefaz,    LerRetornoProtocolo,
                                                                  LerRetornoEventoCTe, LerRetornoConsulta,
                                                                  LerRetornoEvento,    LerRetornoInutilizacao};
  for (auto* ler : leitores) {
    try {
      TRetornoManager r;
      ler(xml, r);
    } catch (const Exception&) {
    }
  }
  try {
    TRetornoRecibo r;
    LerRetornoRecibo(xml, 3, r);
    TRetEventos e;
    LerRetornoEventos(xml, e);
  } catch (const Exception&) {
  }
  (void)FormatarDataHoraRetorno(xml);
  (void)ExtrairTextoEntre(xml, QStringLiteral("<cStat"), QStringLiteral("</cStat"));
  return 0;
}
