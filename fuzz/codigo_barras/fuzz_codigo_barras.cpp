// Any text through the bar-code encoder: modules or zint's reason, never a crash. The first
// byte picks the kind.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "platform/report/Barcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto tipo = static_cast<rpt::BarcodeKind>(data[0] % 3);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const rpt::BarcodeModules m = rpt::EncodeBarcode(tipo, QString::fromUtf8(bytes));
  if (m.Ok()) {
    if (m.dark.size() != size_t(m.rows) * size_t(m.columns)) __builtin_trap();
    (void)rpt::ModulesImage(m, 2);
  }
  (void)rpt::EncodeQrBytes(bytes);
  return 0;
}
