#pragma once
// Fonts as layout measures them and as rendering draws them. Hinting is off so that widths
// scale linearly and a text wraps the same at 96 dpi and on a 1200 dpi printer.

#include <QFont>

#include "platform/report/Report.h"

namespace rpt::detail {

// The font at its point size for a device of `deviceDpi` whose painter is scaled by
// deviceDpi / 96: the glyphs come out at the size the layout measured.
QFont MakeFont(const FontSpec& spec, double deviceDpi = kUnitsPerInch);

}  // namespace rpt::detail
