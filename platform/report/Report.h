#pragma once
// A banded report as data: page set-up, bands in print order and the elements each band
// holds. Coordinates are the designer's units, 1/96 inch, measured from the band's top-left
// corner (Millimetres() converts). Layout.h turns a report and its rows into pages.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rpt {

inline constexpr double kUnitsPerInch = 96.0;
constexpr double Millimetres(double mm) { return mm * kUnitsPerInch / 25.4; }
constexpr double ToMillimetres(double units) { return units * 25.4 / kUnitsPerInch; }

enum class Orientation { Portrait, Landscape };

struct PageSetup {
  double widthMm = 210;   // paper in portrait; the orientation swaps the sides
  double heightMm = 297;
  Orientation orientation = Orientation::Portrait;
  double marginTopMm = 10, marginLeftMm = 10, marginRightMm = 10, marginBottomMm = 10;

  static PageSetup A4(Orientation o = Orientation::Portrait);
  static PageSetup Letter(Orientation o = Orientation::Portrait);

  double PageWidth() const;   // units, after the orientation
  double PageHeight() const;
  double BandWidth() const;   // page width less the side margins
  double ContentTop() const { return Millimetres(marginTopMm); }
  double ContentBottom() const { return PageHeight() - Millimetres(marginBottomMm); }
  double ContentLeft() const { return Millimetres(marginLeftMm); }
};

struct FontSpec {
  QString name = QStringLiteral("Arial");
  double size = 8;  // points
  bool bold = false, italic = false, underline = false;
  uint32_t color = 0x000000;  // 0xRRGGBB

  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

enum class Align { Left, Center, Right };

enum class ElementKind { Label, FieldText, SysData, Shape, Image, Barcode };

// What a system text shows after its prefix (Element::text).
enum class SysKind { PageNumber, PageCount, PageOfCount, Date, Time, DateTime, ReportTitle, DetailNumber };

enum class ShapeKind { Rectangle, HorizontalLine, VerticalLine, Ellipse, RoundRect };

enum class BarcodeKind { Interleaved2of5, Code128, QrCode };

// Running totals of a field text: over the report in the summary, over the group in a group
// footer (reset after the footer prints).
enum class Aggregate { None, Sum, Count, Min, Max, Average };

struct Element {
  QString name;
  ElementKind kind = ElementKind::Label;
  double left = 0, top = 0, width = 100, height = 17;

  QString text;   // label caption, prefix of a system text, data of a fixed bar code
  QString field;  // field of a field text, image or bar code
  QString mask;   // display mask: FormatFloat for numbers, FormatDateTime for dates
  SysKind sys = SysKind::PageNumber;
  Aggregate aggregate = Aggregate::None;

  Align align = Align::Left;
  bool wordWrap = false;
  bool stretch = false;   // grows the band downwards to hold the wrapped text
  bool autoSize = false;  // width follows the text
  bool enabled = true;
  FontSpec font;
  int tag = 0;

  ShapeKind shape = ShapeKind::Rectangle;
  double penWidth = 1;
  uint32_t penColor = 0x000000;
  int64_t brushColor = -1;  // 0xRRGGBB; -1 leaves the shape empty

  QByteArray picture;     // PNG, JPEG or BMP bytes of a fixed image
  bool keepAspect = true;  // images scale inside the box without distortion

  BarcodeKind barcode = BarcodeKind::Code128;

  double Right() const { return left + width; }
};

enum class BandKind {
  PageHeader, Title, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter
};

class Band;
class RowSource;

// A region of a band that lays out the rows of a named row source (Report::SetSource): the
// title band once, the detail band per row, the total band once, stacked from `top`; the band
// grows to hold them. Title and total read the source's first row (totals over all rows are
// columns of the source). A source that is absent or empty prints nothing and takes no room.
struct SubReport {
  QString name;
  QString source;
  double top = 0;
  bool enabled = true;
  std::shared_ptr<Band> title, detail, total;
};

// A band's before-print handler: may change its elements or clear `print` to skip it.
using BandEvent = std::function<void(Band& band, bool& print)>;
using BandAfterEvent = std::function<void(Band& band)>;

class Band {
 public:
  Band(BandKind kind, QString name, double height);

  BandKind kind;
  QString name;
  double height;
  bool enabled = true;
  bool forceNewPage = false;  // starts a page unless the page is still empty
  QString group;              // a group's header or footer: the group's name

  BandEvent beforePrint;
  BandAfterEvent afterPrint;

  Element& Add(Element e);
  Element& AddLabel(const QString& name, const QString& text, double left, double top,
                    double width, double height = 17);
  Element& AddField(const QString& name, const QString& field, double left, double top,
                    double width, double height = 17);
  Element& AddSys(const QString& name, SysKind sys, const QString& prefix, double left,
                  double top, double width, double height = 17);
  Element& AddShape(const QString& name, ShapeKind shape, double left, double top, double width,
                    double height);

  std::vector<Element>& Elements() { return elements_; }
  const std::vector<Element>& Elements() const { return elements_; }
  Element* Find(const QString& name);  // ignoring case; nullptr when absent
  bool Remove(const QString& name);
  // A region over the named source; its detail band is made with the given row height.
  SubReport& AddSubReport(const QString& name, const QString& source, double top, double rowHeight);
  SubReport* FindSubReport(const QString& name);  // ignoring case
  std::vector<SubReport>& SubReports() { return subReports_; }
  const std::vector<SubReport>& SubReports() const { return subReports_; }
  // Right edge of the rightmost element; 0 for an empty band.
  double RightmostEdge() const;

 private:
  std::vector<Element> elements_;
  std::vector<SubReport> subReports_;
};

// Rows that share the expression's value print between one header and one footer. The
// expression names one field, or several joined by "+" (their texts concatenated).
struct Group {
  QString name;
  QString expression;
  std::function<QString()> key;  // in place of the expression when set; reads the row itself
  bool newPageOnChange = false;
};

class Report {
 public:
  Report();
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  QString name;
  QString title;  // shown by SysKind::ReportTitle
  PageSetup page;
  bool printIfEmpty = true;  // without rows the frame bands still print
  // A stored design's main rows: the named source (SetSource) that the layout walks when
  // it is given no rows of its own; empty for none.
  QString source;
  // The printer the design was made for; its jobs go there when no other is asked for and it
  // is installed. Empty: the application's printer.
  QString printer;

  std::function<void(Report&)> beforePrint;

  Band& AddBand(BandKind kind, const QString& name, double height);
  // The group's header and footer are created with it (named name + "Header"/"Footer").
  Group& AddGroup(const QString& name, const QString& expression, double headerHeight,
                  double footerHeight);

  int BandCount() const { return int(bands_.size()); }
  Band& BandAt(int i) { return *bands_.at(size_t(i)); }
  const Band& BandAt(int i) const { return *bands_.at(size_t(i)); }
  Band* FindBand(const QString& name);
  Band* FirstBand(BandKind kind);
  // The first element of that name in any band.
  Element* FindElement(const QString& name);

  std::vector<Group>& Groups() { return groups_; }
  const std::vector<Group>& Groups() const { return groups_; }
  Band* GroupHeader(const QString& group);
  Band* GroupFooter(const QString& group);

  // Rows a band's subreports read by name (ignoring case); the caller keeps them alive
  // while the report is laid out. Null removes the name.
  void SetSource(const QString& name, RowSource* rows);
  RowSource* Source(const QString& name) const;

  void Clear();
  // Exchanges the design (page, title, bands, groups) with another report; handlers of the
  // report itself stay.
  void SwapDesign(Report& other) noexcept;

 private:
  std::vector<std::unique_ptr<Band>> bands_;
  std::vector<Group> groups_;
  std::vector<std::pair<QString, RowSource*>> sources_;
};

}  // namespace rpt
