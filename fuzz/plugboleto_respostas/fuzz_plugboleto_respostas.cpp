// The readers of the slip-registration service's answers (inclusion, status, print), after the
// hex-escape replacement every answer goes through.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/bank_slips/plugboleto/FMXUtils.h"
#include "module/bank_slips/plugboleto/U_PlugBoleto.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString texto = TFMXUtils::ReplaceHexToString(
      QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
  const std::string utf8 = texto.toUtf8().toStdString();
  try {
    (void)plugboleto::LeRespostaInclusao(utf8);
  } catch (const Exception&) {
  }
  try {
    (void)plugboleto::LeRespostaSituacao(QStringLiteral("x"), utf8);
  } catch (const Exception&) {
  }
  try {
    (void)plugboleto::LeRespostaImpressao(utf8);
  } catch (const Exception&) {
  }
  return 0;
}
