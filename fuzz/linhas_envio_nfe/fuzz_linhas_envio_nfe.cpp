// The reader of the lot consultation's answer lines: any bytes, either delimiter, both pages.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_server/U_eDocEnvio.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString r = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const QString& linha : edoc::LinhasResposta(r)) {
    (void)edoc::envio::chaveDaLinha(linha);
    for (bool mdfe : {false, true}) {
      TRetornoManager m;
      try {
        edoc::envio::lerLinhaNFe(linha, QStringLiteral("|"), 1, mdfe, m);
      } catch (const Exception&) {
      }
    }
  }
  return 0;
}
