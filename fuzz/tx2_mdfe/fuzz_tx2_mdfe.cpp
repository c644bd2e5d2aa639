// TX2 text of an MDF-e from outside: the converter and its layout check refuse, never crash;
// what converts passes its own check, in normal and in contingency emission.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/MDFeXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const char* tpEmis : {"", "2"}) {
    try {
      const auto m = vendor::mdfe::ConverterTx2(texto, QString::fromLatin1(tpEmis), QStringLiteral("https://q.example/mdfe"));
      if (m.chave.size() != 44) std::abort();
      vendor::mdfe::ValidarMDFe(m.xml);
    } catch (const Exception&) {
    }
  }
  return 0;
}
