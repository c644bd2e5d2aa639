// The readers of the document server's answers: status, configuration lines, quoted fields,
// delimited lines and the exception rule, on any bytes.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString r = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (int salto : {edoc::kSaltoStatusFormulario, edoc::kSaltoStatusRegistro}) (void)edoc::LerStatus(r, salto);
  (void)edoc::ValorConfiguracaoServidor(r, QStringLiteral("NumeroAutomatico"));
  for (const QString& linha : edoc::LinhasResposta(r)) {
    (void)edoc::CamposEntreAspas(linha, u'|');
    (void)edoc::CamposLinha(linha, QStringLiteral("|"));
  }
  try {
    edoc::validaException(r, QStringLiteral("|"));
  } catch (const Exception&) {
  }
  return 0;
}
