/*
 * Turns platform colour values into the RGB that Qt paints, and colour names into platform colour
 * values. Both directions share kSystem, where an entry's position is its system colour index, so
 * entries must stay in the order of the sysColor constants. ColorToRGB looks system colours up in
 * the palette on each call and therefore follows a palette change, while StringToColor returns the
 * symbolic value unresolved.
 */
#include "platform/ui/Graphics.h"

#include <QApplication>
#include <QPalette>

namespace {

struct SystemColor {
  const char* name;
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// What Qt paints for each system colour index (the platform's COLOR_* numbering).
constexpr SystemColor kSystem[] = {
    {"clScrollBar", QPalette::Active, QPalette::Window},
    {"clBackground", QPalette::Active, QPalette::Window},
    {"clActiveCaption", QPalette::Active, QPalette::Highlight},
    {"clInactiveCaption", QPalette::Active, QPalette::Mid},
    {"clMenu", QPalette::Active, QPalette::Window},
    {"clWindow", QPalette::Active, QPalette::Base},
    {"clWindowFrame", QPalette::Active, QPalette::Shadow},
    {"clMenuText", QPalette::Active, QPalette::WindowText},
    {"clWindowText", QPalette::Active, QPalette::Text},
    {"clCaptionText", QPalette::Active, QPalette::HighlightedText},
    {"clActiveBorder", QPalette::Active, QPalette::Button},
    {"clInactiveBorder", QPalette::Active, QPalette::Midlight},
    {"clAppWorkSpace", QPalette::Active, QPalette::Dark},
    {"clHighlight", QPalette::Active, QPalette::Highlight},
    {"clHighlightText", QPalette::Active, QPalette::HighlightedText},
    {"clBtnFace", QPalette::Active, QPalette::Button},
    {"clBtnShadow", QPalette::Active, QPalette::Dark},
    {"clGrayText", QPalette::Disabled, QPalette::Text},
    {"clBtnText", QPalette::Active, QPalette::ButtonText},
    {"clInactiveCaptionText", QPalette::Disabled, QPalette::WindowText},
    {"clBtnHighlight", QPalette::Active, QPalette::Light},
    {"cl3DDkShadow", QPalette::Active, QPalette::Shadow},
    {"cl3DLight", QPalette::Active, QPalette::Midlight},
    {"clInfoText", QPalette::Active, QPalette::ToolTipText},
    {"clInfoBk", QPalette::Active, QPalette::ToolTipBase},
    {"", QPalette::Active, QPalette::Window},
    {"clHotLight", QPalette::Active, QPalette::Link},
    {"clGradientActiveCaption", QPalette::Active, QPalette::Highlight},
    {"clGradientInactiveCaption", QPalette::Active, QPalette::Mid},
    {"clMenuHighlight", QPalette::Active, QPalette::Highlight},
    {"clMenuBar", QPalette::Active, QPalette::Window},
};

struct NamedColor {
  const char* name;
  TColor color;
};

// StringToColor searches these fixed colours and special values before the system table.
constexpr NamedColor kNamed[] = {
    {"clBlack", clBlack},   {"clMaroon", clMaroon}, {"clGreen", clGreen},     {"clOlive", clOlive},
    {"clNavy", clNavy},     {"clPurple", clPurple}, {"clTeal", clTeal},       {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed},       {"clLime", clLime},       {"clYellow", clYellow},
    {"clBlue", clBlue},     {"clFuchsia", clFuchsia}, {"clAqua", clAqua},     {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue}, {"clCream", clCream},
    {"clMedGray", clMedGray}, {"clNone", clNone},   {"clDefault", clDefault},
};

// Colours can be asked for before a QApplication exists; a palette built from light grey then
// stands in for the application's own.
QPalette palette() {
  return QCoreApplication::instance() ? QApplication::palette() : QPalette(QColor(0xEF, 0xEF, 0xEF));
}

}  // namespace

// A high byte of $FF marks a system colour whose low byte is the table index: clBtnFace is
// $FF00000F, so entry 15 gives the Button role. Other values have their red and blue bytes
// swapped, so clNavy, $800000, becomes 0x000080.
std::uint32_t ColorToRGB(TColor color) {
  const auto u = std::uint32_t(color);
  if ((u & 0xFF000000u) == 0xFF000000u) {
    const unsigned index = u & 0xFFu;
    // An index past the end of the table gives black instead of reading outside it.
    if (index < std::size(kSystem)) {
      const QColor c = palette().color(kSystem[index].group, kSystem[index].role);
      return (std::uint32_t(c.red()) << 16) | (std::uint32_t(c.green()) << 8) | std::uint32_t(c.blue());
    }
    return 0;
  }
  // These two are markers, not colours, so they must be caught before the byte swap; both resolve
  // to the palette's Base colour.
  if (color == clNone || color == clDefault) {
    const QColor c = palette().color(QPalette::Base);
    return (std::uint32_t(c.red()) << 16) | (std::uint32_t(c.green()) << 8) | std::uint32_t(c.blue());
  }
  // $BBGGRR → 0xRRGGBB
  return ((u & 0xFFu) << 16) | (u & 0xFF00u) | ((u >> 16) & 0xFFu);
}

// Tries the fixed names, then the system names, then a number, ignoring case and surrounding
// spaces.
TColor StringToColor(const QString& name) {
  const QString n = name.trimmed();
  for (const auto& c : kNamed)
    if (n.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return c.color;
  // The loop index is the colour index, so "clHotLight", found at position 26, returns
  // sysColor(26). Entries without a name cannot match but still hold their position.
  for (unsigned i = 0; i < std::size(kSystem); ++i)
    if (*kSystem[i].name && n.compare(QLatin1String(kSystem[i].name), Qt::CaseInsensitive) == 0)
      return sysColor(int(i));
  bool ok = false;
  // Parsed as 64 bits because system colours exceed a signed 32-bit value: "$FF00000F" reads as
  // 4278190095, and the cast through uint32 keeps its bits, giving clBtnFace.
  qint64 v = n.startsWith(u'$') ? n.mid(1).toLongLong(&ok, 16)
             : n.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? n.mid(2).toLongLong(&ok, 16)
                                                                       : n.toLongLong(&ok, 10);
  return ok ? TColor(std::uint32_t(v)) : clDefault;
}
