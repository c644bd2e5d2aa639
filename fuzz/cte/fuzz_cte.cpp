// The CT-e component's readers of outside text: the TX2 converter with its layout check, the
// layout check over any XML, and the layout table's own reader. None may crash; a text they
// cannot take raises its message.
#include <cstddef>
#include <cstdint>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/CTeXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString texto = QString::fromUtf8(bytes);
  try {
    const vendor::cte::CTeConvertido c =
        vendor::cte::ConverterTx2(texto, QStringLiteral("1"), QStringLiteral("https://127.0.0.1/qrcode"));
    vendor::cte::ValidarCTe(c.xml);
    if (c.chave.size() != 44) __builtin_trap();  // a converted CT-e always has its key
  } catch (const Exception&) {
  }
  (void)vendor::cte::VerificarLeiaute(bytes, vendor::cte::LeiauteCTe());
  try {
    vendor::cte::ValidarCTe(bytes);
  } catch (const Exception&) {
  }
  try {
    (void)vendor::cte::LerLeiaute(texto);
  } catch (const Exception&) {
  }
  return 0;
}
