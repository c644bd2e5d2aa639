#pragma once
// Bar codes and QR codes as a grid of modules (zint encodes them). Rendering scales the grid
// into the element's box; tests read the modules.

#include <QString>
#include <vector>

#include "platform/report/Report.h"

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

}  // namespace rpt
