#pragma once
// Laying out: a report and its rows become pages of positioned items with their final texts.
// Nothing here paints; Render.h draws a Document on any Qt paint device. Measuring wrapped
// text needs a QGuiApplication.

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"

namespace rpt {

class RowSource;

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
};

// One element as it prints on one page, in page units (1/96 inch from the paper's corner).
struct Item {
  ElementKind kind = ElementKind::Label;
  QString name;  // the element's name
  QString band;  // the band's name
  Rect rect;
  QString text;  // final text; the data of a bar code
  FontSpec font;
  Align align = Align::Left;
  bool wordWrap = false;
  ShapeKind shape = ShapeKind::Rectangle;
  double penWidth = 1;
  uint32_t penColor = 0;
  int64_t brushColor = -1;
  QByteArray picture;
  bool keepAspect = true;
  BarcodeKind barcode = BarcodeKind::Code128;
};

struct Page {
  std::vector<Item> items;
  // Items of a band or of an element name, in print order; for tests and checks.
  std::vector<const Item*> ItemsOf(const QString& bandOrElement) const;
  const Item* Find(const QString& elementName) const;  // the first of that name
};

struct Document {
  PageSetup page;
  QString title;
  std::vector<Page> pages;
  int PageCount() const { return int(pages.size()); }
};

struct LayoutOptions {
  TDateTime now = 0;  // date and time of printing; 0 reads the workstation's clock
};

// Runs the report over the rows (from their first; null for a report without data): the
// report's before-print handler once, each band's handler each time the band prints. Without
// rows, a report that names its main source (Report::source) walks that source.
Document LayoutReport(Report& report, RowSource* rows, const LayoutOptions& options = {});

// Height a text needs in a box of that width with the font (units), wrapping at words.
double MeasureTextHeight(const QString& text, const FontSpec& font, double width);
double MeasureTextWidth(const QString& text, const FontSpec& font);

}  // namespace rpt
