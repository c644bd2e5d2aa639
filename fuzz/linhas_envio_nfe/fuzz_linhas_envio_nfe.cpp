// The reader of the lot consultation's answer lines: any bytes, either delimiter, both pages,
// and the contingency rules over each line in every mode.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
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
    for (const char* modo : {"FS-DA", "CONTINGENCIA", "DPEC", "EPEC", ""}) {
      try {
        (void)edoc::envio::tratarRetornoContingencia(
            1, QString(), linha, QString::fromLatin1(modo), false,
            [](const QString& l, double id, TRetornoManager& m) { edoc::envio::lerLinhaNFe(l, QStringLiteral("|"), id, false, m); },
            [](const QString&, double, TRetornoManager&) {});
      } catch (const Exception&) {
      }
    }
  }
  return 0;
}
