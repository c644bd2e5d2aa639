// TX2 text from outside: the reader and the NF-e converter refuse, never crash.
#include <cstddef>
#include <cstdint>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/NFeXml.h"
#include "platform/vendor/Tx2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    vendor::tx2::Ler(texto);
    for (const auto& n : vendor::nfe::ConverterTx2(texto)) vendor::nfe::ValidarNFe(n.xml);
  } catch (const Exception&) {
  }
  return 0;
}
