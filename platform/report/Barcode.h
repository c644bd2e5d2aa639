#pragma once
// Bar codes and QR codes as a grid of modules (zint encodes them). Rendering scales the grid
// into the element's box; tests read the modules.

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/report/Report.h"

class QImage;

namespace rpt {

struct BarcodeModules {
  int rows = 0;     // 1 for the linear codes
  int columns = 0;
  std::vector<bool> dark;  // rows * columns, row by row
  QString error;           // zint's reason when the data cannot be encoded
  bool Dark(int row, int col) const { return dark[size_t(row) * size_t(columns) + size_t(col)]; }
  bool Ok() const { return error.isEmpty() && columns > 0; }
};

// Interleaved 2 of 5 takes digits only (an odd count gets a leading zero, as bank slips
// never need); Code 128 takes Latin-1 text; QR code takes UTF-8.
BarcodeModules EncodeBarcode(BarcodeKind kind, const QString& data);

// A QR code of the bytes as they are (no conversion): a text behind its byte-order mark, say.
BarcodeModules EncodeQrBytes(const QByteArray& data);
// The modules black on white, one pixel per module, with `quiet` white modules around.
QImage ModulesImage(const BarcodeModules& modules, int quiet);

}  // namespace rpt
