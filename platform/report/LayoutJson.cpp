/*
 * Turns a report design into JSON text and builds one back from such text. Saving walks from page
 * and groups down through bands, elements and subreports; loading retraces that path into a fresh
 * report, whose design is swapped in only once the whole text was accepted. Both directions share
 * the name tables below, so an enumeration is written and read through the same row. Many values
 * equal to their default are not written, which makes the fallbacks used when reading part of the
 * format.
 */
#include "platform/report/LayoutJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <utility>

#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"

namespace rpt {

namespace {

// SaveLayout writes this number and load refuses a greater one, so raise it for a change that an
// older reader would misread.
constexpr int kVersion = 1;

template <class E, size_t N>
using Names = std::array<std::pair<E, const char*>, N>;

// Stored layouts contain the texts of these tables. Renaming one makes earlier layouts fail to
// load, and an enumeration value without a row is saved as an empty text that valueOf then
// refuses.
constexpr Names<BandKind, 8> kBandKinds{{{BandKind::PageHeader, "pageHeader"},
                                         {BandKind::Title, "title"},
                                         {BandKind::ColumnHeader, "columnHeader"},
                                         {BandKind::GroupHeader, "groupHeader"},
                                         {BandKind::Detail, "detail"},
                                         {BandKind::GroupFooter, "groupFooter"},
                                         {BandKind::Summary, "summary"},
                                         {BandKind::PageFooter, "pageFooter"}}};
constexpr Names<ElementKind, 6> kElementKinds{{{ElementKind::Label, "label"},
                                               {ElementKind::FieldText, "field"},
                                               {ElementKind::SysData, "system"},
                                               {ElementKind::Shape, "shape"},
                                               {ElementKind::Image, "image"},
                                               {ElementKind::Barcode, "barcode"}}};
constexpr Names<SysKind, 8> kSysKinds{{{SysKind::PageNumber, "pageNumber"},
                                       {SysKind::PageCount, "pageCount"},
                                       {SysKind::PageOfCount, "pageOfCount"},
                                       {SysKind::Date, "date"},
                                       {SysKind::Time, "time"},
                                       {SysKind::DateTime, "dateTime"},
                                       {SysKind::ReportTitle, "reportTitle"},
                                       {SysKind::DetailNumber, "detailNumber"}}};
constexpr Names<ShapeKind, 5> kShapes{{{ShapeKind::Rectangle, "rectangle"},
                                       {ShapeKind::HorizontalLine, "horizontalLine"},
                                       {ShapeKind::VerticalLine, "verticalLine"},
                                       {ShapeKind::Ellipse, "ellipse"},
                                       {ShapeKind::RoundRect, "roundRect"}}};
constexpr Names<BarcodeKind, 3> kBarcodes{{{BarcodeKind::Interleaved2of5, "interleaved2of5"},
                                           {BarcodeKind::Code128, "code128"},
                                           {BarcodeKind::QrCode, "qrCode"}}};
constexpr Names<Aggregate, 6> kAggregates{{{Aggregate::None, "none"},
                                           {Aggregate::Sum, "sum"},
                                           {Aggregate::Count, "count"},
                                           {Aggregate::Min, "min"},
                                           {Aggregate::Max, "max"},
                                           {Aggregate::Average, "average"}}};
constexpr Names<Align, 3> kAligns{{{Align::Left, "left"}, {Align::Center, "center"}, {Align::Right, "right"}}};

// Never returns, which lets valueOf end after its loop without a return statement.
[[noreturn]] void invalid(const QString& why) {
  throw Exception(QStringLiteral("Layout de relatório inválido: ") + why);
}

template <class E, size_t N>
QString nameOf(const Names<E, N>& names, E v) {
  for (const auto& [e, n] : names)
    if (e == v) return QString::fromLatin1(n);
  return {};
}

// Only an absent key yields def. A key that is present must hold one of the table's texts exactly,
// case included; a number or a JSON null becomes an empty text here, matches no row and is
// refused.
template <class E, size_t N>
E valueOf(const Names<E, N>& names, const QJsonValue& j, E def, const char* what) {
  if (j.isUndefined()) return def;
  const QString s = j.toString();
  for (const auto& [e, n] : names)
    if (s == QLatin1String(n)) return e;
  invalid(QStringLiteral("%1 \"%2\" desconhecido").arg(QLatin1String(what), s));
}

// Keeps the low 24 bits and pads with zeros to six hex digits, so 255 becomes "#0000ff", the seven
// characters that colorOf insists on.
QString colorText(uint32_t c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QChar(u'0')); }

uint32_t colorOf(const QJsonValue& j, uint32_t def) {
  if (j.isUndefined()) return def;
  const QString s = j.toString();
  bool ok = false;
  // Without the leading # ok stays false and the next test refuses the text. With it, "#0000ff"
  // parses as 255, and the length of 7 rules out short forms such as "#fff".
  const uint32_t v = s.startsWith(u'#') ? s.mid(1).toUInt(&ok, 16) : 0;
  if (!ok || s.size() != 7) invalid(QStringLiteral("cor \"%1\"").arg(s));
  return v;
}

QJsonObject fontJson(const FontSpec& f) {
  return QJsonObject{{"name", f.name}, {"size", f.size},         {"bold", f.bold},
                     {"italic", f.italic}, {"underline", f.underline}, {"color", colorText(f.color)}};
}

FontSpec fontOf(const QJsonObject& o) {
  FontSpec f;
  f.name = o.value("name").toString(f.name);
  f.size = o.value("size").toDouble(f.size);
  f.bold = o.value("bold").toBool(false);
  f.italic = o.value("italic").toBool(false);
  f.underline = o.value("underline").toBool(false);
  f.color = colorOf(o.value("color"), f.color);
  return f;
}

// Name, kind, position and size are written unconditionally, most of the rest only when it differs
// from what elementOf assumes for a missing key. A default changed on one side needs the same
// change on the other, and alters how stored layouts read.
QJsonObject elementJson(const Element& e) {
  QJsonObject o{{"name", e.name},
                {"kind", nameOf(kElementKinds, e.kind)},
                {"left", e.left},
                {"top", e.top},
                {"width", e.width},
                {"height", e.height}};
  const Element d;  // defaults are left out, so a stored layout stays short
  if (!e.text.isEmpty()) o["text"] = e.text;
  if (!e.field.isEmpty()) o["field"] = e.field;
  if (!e.mask.isEmpty()) o["mask"] = e.mask;
  // Written for this kind only: a label whose sys was set reads back with PageNumber. The shape,
  // image and bar code properties below are tied to their kinds in the same way.
  if (e.kind == ElementKind::SysData) o["system"] = nameOf(kSysKinds, e.sys);
  if (e.aggregate != Aggregate::None) o["aggregate"] = nameOf(kAggregates, e.aggregate);
  if (e.align != d.align) o["align"] = nameOf(kAligns, e.align);
  if (e.wordWrap) o["wordWrap"] = true;
  if (e.stretch) o["stretch"] = true;
  if (e.autoSize) o["autoSize"] = true;
  if (!e.enabled) o["enabled"] = false;
  if (e.tag) o["tag"] = e.tag;
  // A font is written whole or not at all; one differing property, say bold, brings all six keys
  // along.
  if (!(e.font == d.font)) o["font"] = fontJson(e.font);
  if (e.kind == ElementKind::Shape) {
    o["shape"] = nameOf(kShapes, e.shape);
    o["penWidth"] = e.penWidth;
    o["penColor"] = colorText(e.penColor);
    // A negative brushColor gets no key, and elementOf turns the missing key back into -1. Without
    // the sign test, -1 would be cast to 0xFFFFFFFF and saved as "#ffffff".
    if (e.brushColor >= 0) o["brushColor"] = colorText(uint32_t(e.brushColor));
  }
  if (e.kind == ElementKind::Image) {
    if (!e.picture.isEmpty()) o["picture"] = QString::fromLatin1(e.picture.toBase64());
    if (!e.keepAspect) o["keepAspect"] = false;
  }
  if (e.kind == ElementKind::Barcode) o["barcode"] = nameOf(kBarcodes, e.barcode);
  return o;
}

// Keys are read whatever the element's kind, so even a label's "barcode" text must be in its
// table. Plain values of the wrong type quietly become their fallback; enumerations and colours
// raise instead.
Element elementOf(const QJsonObject& o) {
  Element e;
  e.name = o.value("name").toString();
  e.kind = valueOf(kElementKinds, o.value("kind"), ElementKind::Label, "tipo de elemento");
  e.left = o.value("left").toDouble();
  e.top = o.value("top").toDouble();
  e.width = o.value("width").toDouble(e.width);
  e.height = o.value("height").toDouble(e.height);
  e.text = o.value("text").toString();
  e.field = o.value("field").toString();
  e.mask = o.value("mask").toString();
  e.sys = valueOf(kSysKinds, o.value("system"), SysKind::PageNumber, "texto de sistema");
  e.aggregate = valueOf(kAggregates, o.value("aggregate"), Aggregate::None, "totalização");
  e.align = valueOf(kAligns, o.value("align"), Align::Left, "alinhamento");
  e.wordWrap = o.value("wordWrap").toBool(false);
  e.stretch = o.value("stretch").toBool(false);
  e.autoSize = o.value("autoSize").toBool(false);
  e.enabled = o.value("enabled").toBool(true);
  e.tag = o.value("tag").toInt(0);
  if (o.contains("font")) e.font = fontOf(o.value("font").toObject());
  e.shape = valueOf(kShapes, o.value("shape"), ShapeKind::Rectangle, "forma");
  e.penWidth = o.value("penWidth").toDouble(1);
  e.penColor = colorOf(o.value("penColor"), 0);
  // The 0 passed to colorOf is never used, since the key was just found to exist.
  e.brushColor = o.contains("brushColor") ? int64_t(colorOf(o.value("brushColor"), 0)) : -1;
  e.picture = QByteArray::fromBase64(o.value("picture").toString().toLatin1());
  e.keepAspect = o.value("keepAspect").toBool(true);
  e.barcode = valueOf(kBarcodes, o.value("barcode"), BarcodeKind::Code128, "código de barras");
  return e;
}

// Calls itself for the bands of a subreport, so those have the same form as top-level ones. The
// array keeps the elements' order, and fillBand adds them back in that order.
QJsonObject bandJson(const Band& b) {
  QJsonArray elements;
  for (const Element& e : b.Elements()) elements.append(elementJson(e));
  QJsonObject o{{"name", b.name}, {"kind", nameOf(kBandKinds, b.kind)}, {"height", b.height}};
  if (!b.enabled) o["enabled"] = false;
  if (b.forceNewPage) o["forceNewPage"] = true;
  if (!b.group.isEmpty()) o["group"] = b.group;
  o["elements"] = elements;
  QJsonArray subs;
  for (const SubReport& s : b.SubReports()) {
    QJsonObject so{{"name", s.name}, {"source", s.source}, {"top", s.top}};
    if (!s.enabled) so["enabled"] = false;
    if (s.title) so["title"] = bandJson(*s.title);
    if (s.detail) so["detail"] = bandJson(*s.detail);
    if (s.total) so["total"] = bandJson(*s.total);
    subs.append(so);
  }
  if (!subs.isEmpty()) o["subReports"] = subs;
  return o;
}

// Name, kind and height were already given to the band by the caller. depth is 0 for a band of the
// report and 1 for a band of a subreport, so a second level of subreports is refused.
void fillBand(Band& b, const QJsonObject& bo, int depth) {
  b.enabled = bo.value("enabled").toBool(true);
  b.forceNewPage = bo.value("forceNewPage").toBool(false);
  b.group = bo.value("group").toString();
  for (const QJsonValue& ev : bo.value("elements").toArray()) b.Add(elementOf(ev.toObject()));
  const QJsonArray subs = bo.value("subReports").toArray();
  // The layout places a subreport's own bands only, so none may hold another.
  if (!subs.isEmpty() && depth > 0) invalid(QStringLiteral("sub-relatório dentro de sub-relatório"));
  for (const QJsonValue& sv : subs) {
    const QJsonObject so = sv.toObject();
    const QString source = so.value("source").toString();
    if (source.isEmpty()) invalid(QStringLiteral("sub-relatório sem fonte de dados"));
    SubReport& s = b.AddSubReport(so.value("name").toString(), source, so.value("top").toDouble(), 17);
    s.enabled = so.value("enabled").toBool(true);
    // The key decides the band's kind: the "kind" that bandJson wrote into the part is not read. A
    // missing key leaves the slot as it is.
    auto part = [&](const char* key, BandKind kind, std::shared_ptr<Band>& slot) {
      if (!so.contains(QLatin1String(key))) return;
      const QJsonObject po = so.value(QLatin1String(key)).toObject();
      slot = std::make_shared<Band>(kind, po.value("name").toString(), po.value("height").toDouble());
      fillBand(*slot, po, depth + 1);
    };
    // Clears whatever detail band AddSubReport may have put in place, so a text without "detail"
    // yields a subreport without one.
    s.detail.reset();
    part("title", BandKind::Title, s.title);
    part("detail", BandKind::Detail, s.detail);
    part("total", BandKind::Summary, s.total);
  }
}

}  // namespace

// QJsonObject sorts its keys, so the text does not follow the order used here. Arrays do keep
// their order, which is how bands and groups retain theirs.
QByteArray SaveLayout(const Report& report) {
  const PageSetup& p = report.page;
  QJsonObject page{{"widthMm", p.widthMm},
                   {"heightMm", p.heightMm},
                   {"orientation", p.orientation == Orientation::Portrait ? "portrait" : "landscape"},
                   {"marginTopMm", p.marginTopMm},
                   {"marginLeftMm", p.marginLeftMm},
                   {"marginRightMm", p.marginRightMm},
                   {"marginBottomMm", p.marginBottomMm}};
  QJsonArray groups;
  for (const Group& g : report.Groups())
    groups.append(QJsonObject{{"name", g.name}, {"expression", g.expression},
                              {"newPageOnChange", g.newPageOnChange}});
  QJsonArray bands;
  for (int i = 0; i < report.BandCount(); ++i) bands.append(bandJson(report.BandAt(i)));
  QJsonObject root{{"format", "tavro-report"}, {"version", kVersion}, {"name", report.name},
                   {"title", report.title}, {"printIfEmpty", report.printIfEmpty},
                   {"page", page}, {"groups", groups}, {"bands", bands}};
  if (!report.source.isEmpty()) root["source"] = report.source;
  if (!report.printer.isEmpty()) root["printer"] = report.printer;
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Bands and groups are appended, not replaced, so the report passed in should be empty. It can
// raise after part of the work is done, which is why LoadLayout hands it a temporary.
static void load(Report& report, const QByteArray& json) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
  if (err.error != QJsonParseError::NoError) invalid(err.errorString());
  // A document whose top level is an array gives an empty object here and so fails the format test
  // next.
  const QJsonObject root = doc.object();
  if (root.value("format").toString() != QLatin1String("tavro-report"))
    invalid(QStringLiteral("formato desconhecido"));
  if (root.value("version").toInt() > kVersion)
    invalid(QStringLiteral("versão %1 não suportada").arg(root.value("version").toInt()));

  report.name = root.value("name").toString();
  report.title = root.value("title").toString();
  report.printIfEmpty = root.value("printIfEmpty").toBool(true);
  const QJsonObject page = root.value("page").toObject();
  // Starts with PageSetup's defaults, so a missing measure keeps its default; an explicit paper
  // size of 0 or less reaches the test below and is refused.
  PageSetup p;
  p.widthMm = page.value("widthMm").toDouble(p.widthMm);
  p.heightMm = page.value("heightMm").toDouble(p.heightMm);
  p.orientation = page.value("orientation").toString() == QLatin1String("landscape")
                      ? Orientation::Landscape
                      : Orientation::Portrait;
  p.marginTopMm = page.value("marginTopMm").toDouble(p.marginTopMm);
  p.marginLeftMm = page.value("marginLeftMm").toDouble(p.marginLeftMm);
  p.marginRightMm = page.value("marginRightMm").toDouble(p.marginRightMm);
  p.marginBottomMm = page.value("marginBottomMm").toDouble(p.marginBottomMm);
  if (p.widthMm <= 0 || p.heightMm <= 0) invalid(QStringLiteral("papel sem tamanho"));
  report.page = p;

  report.source = root.value("source").toString();
  report.printer = root.value("printer").toString();
  for (const QJsonValue& bv : root.value("bands").toArray()) {
    const QJsonObject bo = bv.toObject();
    Band& b = report.AddBand(valueOf(kBandKinds, bo.value("kind"), BandKind::Detail, "tipo de faixa"),
                             bo.value("name").toString(), bo.value("height").toDouble());
    fillBand(b, bo, 0);
  }
  for (const QJsonValue& gv : root.value("groups").toArray()) {
    const QJsonObject go = gv.toObject();
    Group g;
    g.name = go.value("name").toString();
    g.expression = go.value("expression").toString();
    g.newPageOnChange = go.value("newPageOnChange").toBool(false);
    report.Groups().push_back(std::move(g));
  }
}

}  // namespace rpt

namespace rpt {

void LoadLayout(Report& report, const QByteArray& json) {
  Report fresh;  // a refused text leaves the report as it was
  load(fresh, json);
  // Nothing that can refuse the text may come after this line, or the report would already have
  // changed.
  report.SwapDesign(fresh);
}

}  // namespace rpt
