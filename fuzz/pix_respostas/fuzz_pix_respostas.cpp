// The readers of a PIX service's answers: location, problem report, charges, token, and the
// inflating of compressed bodies. The first byte picks the reader.
#include <cstddef>
#include <cstdint>

#include "platform/pix/PixSchemas.h"
#include "platform/pix/PixUtil.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray corpo(reinterpret_cast<const char*>(data + 1), int(size - 1));
  switch (data[0] % 7) {
    case 0: { pix::TACBrPIXLocationCompleta r; if (r.LerJson(corpo)) r.AsJSON(); break; }
    case 1: { pix::TACBrPIXProblema r; if (r.LerJson(corpo)) r.AsJSON(); break; }
    case 2: { pix::TACBrPIXCobCompleta r; if (r.LerJson(corpo)) r.AsJSON(); break; }
    case 3: { pix::TACBrPIXCobVGerada r; if (r.LerJson(corpo)) r.AsJSON(); break; }
    case 4: { pix::TACBrPIXRespostaToken r; r.LerJson(corpo); break; }
    case 5: try { pix::InflarCorpo(corpo, "gzip"); } catch (const Exception&) {} break;
    default: try { pix::InflarCorpo(corpo, "deflate"); } catch (const Exception&) {} break;
  }
  return 0;
}
