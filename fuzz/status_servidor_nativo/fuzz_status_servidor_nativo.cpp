// The document server's status answer read by the in-process manager: any bytes, keys
// missing, repeated or at the very end.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/edoc_components/U_StatusServidorNativo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString r = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const nativo::TStatusServidor s = nativo::LerStatusServidor(r);
  if (s.indiceModo < 0 || s.indiceModo > 3) __builtin_trap();
  return 0;
}
