/*
 * Encodes text or raw bytes into a grid of dark and light modules through zint, and paints such a
 * grid into an image. Both public encoders go through one helper, which reports failure in the
 * result's error text instead of throwing; ModulesImage answers such a result with a null image.
 */
#include "platform/report/Barcode.h"

#include <zint.h>

#include <QImage>

#include <memory>

namespace rpt {

namespace {

BarcodeModules encode(int symbology, int inputMode, const QByteArray& bytes) {
  BarcodeModules out;
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
  if (!sym) {
    out.error = QStringLiteral("sem memória para o código de barras");
    return out;
  }
  sym->symbology = symbology;
  sym->input_mode = inputMode;
  sym->show_hrt = 0;
  if (bytes.isEmpty()) {
    out.error = QStringLiteral("código de barras sem dados");
    return out;
  }
  const int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                 int(bytes.size()));
  // Lower non-zero codes are zint warnings, and the symbol is still there to be read.
  if (rc >= ZINT_ERROR) {
    out.error = QString::fromLatin1(sym->errtxt);
    return out;
  }
  out.rows = sym->rows;
  out.columns = sym->width;
  out.dark.resize(size_t(out.rows) * size_t(out.columns));
  // zint packs eight modules into a byte, lowest bit first: column 10 is bit 2 of byte 1.
  for (int r = 0; r < out.rows; ++r)
    for (int c = 0; c < out.columns; ++c)
      out.dark[size_t(r) * size_t(out.columns) + size_t(c)] =
          (sym->encoded_data[r][c >> 3] >> (c & 7)) & 1;
  return out;
}

}  // namespace

BarcodeModules EncodeQrBytes(const QByteArray& data) { return encode(BARCODE_QRCODE, DATA_MODE, data); }

QImage ModulesImage(const BarcodeModules& m, int quiet) {
  if (!m.Ok()) return QImage();
  // The margin counts on both sides: 21 modules with quiet 4 give 29 pixels.
  QImage img(m.columns + 2 * quiet, m.rows + 2 * quiet, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int r = 0; r < m.rows; ++r)
    for (int c = 0; c < m.columns; ++c)
      if (m.Dark(r, c)) img.setPixel(c + quiet, r + quiet, qRgb(0, 0, 0));
  return img;
}

BarcodeModules EncodeBarcode(BarcodeKind kind, const QString& data) {
  switch (kind) {
    case BarcodeKind::Interleaved2of5: return encode(BARCODE_C25INTER, DATA_MODE, data.toLatin1());
    case BarcodeKind::Code128: return encode(BARCODE_CODE128, DATA_MODE, data.toLatin1());
    // UNICODE_MODE tells zint that the bytes are UTF-8.
    case BarcodeKind::QrCode: return encode(BARCODE_QRCODE, UNICODE_MODE, data.toUtf8());
  }
  return {};
}

}  // namespace rpt
