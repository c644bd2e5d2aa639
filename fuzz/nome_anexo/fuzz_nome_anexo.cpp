// Any stored file name through the attachment's cleaning: the result is one plain name (no
// folder, no control character, not "." or ".."), never a crash.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/payables/U_Titulo_Pagar_Anexos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString nome = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString limpo = NomeAnexoTemporario(nome);
  if (limpo.isEmpty() || limpo == QLatin1String(".") || limpo == QLatin1String("..")) __builtin_trap();
  for (const QChar c : limpo)
    if (c == u'/' || c == u'\\' || c.unicode() < 32) __builtin_trap();
  return 0;
}
