/*
 * Builds and edits a report's design. The report owns its bands, each band holds its elements and
 * subreports by value, and a group is tied to its header and footer only by the group name stored
 * in those bands. Row sources are kept as plain pointers under a name. Lookups by name ignore case
 * and return the first match in the order of adding.
 */
#include "platform/report/Report.h"

#include <algorithm>

namespace rpt {

// The paper size comes from PageSetup's defaults, 210 by 297 mm; changing those changes this too.
PageSetup PageSetup::A4(Orientation o) {
  PageSetup p;
  p.orientation = o;
  return p;
}

PageSetup PageSetup::Letter(Orientation o) {
  PageSetup p;
  p.widthMm = 215.9;
  p.heightMm = 279.4;
  p.orientation = o;
  return p;
}

// The stored sides are those of portrait paper, so landscape takes the height as its width: A4
// gives 297 mm, about 1122.5 units.
double PageSetup::PageWidth() const {
  return Millimetres(orientation == Orientation::Portrait ? widthMm : heightMm);
}

double PageSetup::PageHeight() const {
  return Millimetres(orientation == Orientation::Portrait ? heightMm : widthMm);
}

// A4 portrait with the default margins leaves 190 mm, about 718.1 units.
double PageSetup::BandWidth() const {
  return PageWidth() - Millimetres(marginLeftMm) - Millimetres(marginRightMm);
}

Band::Band(BandKind k, QString n, double h) : kind(k), name(std::move(n)), height(h) {}

// The reference points into the vector, so finish setting the element before adding another to
// this band: the next Add may move them all. The same goes for the AddLabel, AddField, AddSys and
// AddShape results.
Element& Band::Add(Element e) {
  elements_.push_back(std::move(e));
  return elements_.back();
}

namespace {
// An element of the given kind at its place in the band; the caller sets what the kind needs.
Element Placed(const QString& n, ElementKind kind, double left, double top, double width, double height) {
  Element e;
  e.name = n;
  e.kind = kind;
  e.left = left, e.top = top, e.width = width, e.height = height;
  return e;
}
}  // namespace

Element& Band::AddLabel(const QString& n, const QString& text, double left, double top,
                        double width, double height) {
  Element e = Placed(n, ElementKind::Label, left, top, width, height);
  e.text = text;
  return Add(std::move(e));
}

Element& Band::AddField(const QString& n, const QString& field, double left, double top,
                        double width, double height) {
  Element e = Placed(n, ElementKind::FieldText, left, top, width, height);
  e.field = field;
  return Add(std::move(e));
}

Element& Band::AddSys(const QString& n, SysKind sys, const QString& prefix, double left,
                      double top, double width, double height) {
  Element e = Placed(n, ElementKind::SysData, left, top, width, height);
  e.sys = sys;
  e.text = prefix;
  return Add(std::move(e));
}

Element& Band::AddShape(const QString& n, ShapeKind shape, double left, double top,
                        double width, double height) {
  Element e = Placed(n, ElementKind::Shape, left, top, width, height);
  e.shape = shape;
  return Add(std::move(e));
}

// Only the detail band is made; title and total stay null until the caller assigns them. A copied
// SubReport shares these bands with the original, as they are held by shared_ptr. The returned
// reference holds until the next AddSubReport on this band.
SubReport& Band::AddSubReport(const QString& n, const QString& source, double top, double rowHeight) {
  SubReport s;
  s.name = n;
  s.source = source;
  s.top = top;
  s.detail = std::make_shared<Band>(BandKind::Detail, n + QStringLiteral("Detail"), rowHeight);
  subReports_.push_back(std::move(s));
  return subReports_.back();
}

SubReport* Band::FindSubReport(const QString& n) {
  for (SubReport& s : subReports_)
    if (s.name.compare(n, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

// An existing name keeps its place and spelling and gets the new pointer. Null for an unknown name
// does nothing.
void Report::SetSource(const QString& n, RowSource* rows) {
  for (auto it = sources_.begin(); it != sources_.end(); ++it)
    if (it->first.compare(n, Qt::CaseInsensitive) == 0) {
      if (rows) it->second = rows;
      else sources_.erase(it);
      // Returning at once matters after the erase, which invalidates the loop's iterator.
      return;
    }
  if (rows) sources_.emplace_back(n, rows);
}

RowSource* Report::Source(const QString& n) const {
  for (const auto& [name, rows] : sources_)
    if (name.compare(n, Qt::CaseInsensitive) == 0) return rows;
  return nullptr;
}

Element* Band::Find(const QString& n) {
  for (Element& e : elements_)
    if (e.name.compare(n, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}

// Later elements move down one place, so pointers obtained earlier from Find or Add must be
// fetched again.
bool Band::Remove(const QString& n) {
  auto it = std::find_if(elements_.begin(), elements_.end(), [&](const Element& e) {
    return e.name.compare(n, Qt::CaseInsensitive) == 0;
  });
  if (it == elements_.end()) return false;
  elements_.erase(it);
  return true;
}

// Disabled elements count as well, and the result never falls below 0.
double Band::RightmostEdge() const {
  double r = 0;
  for (const Element& e : elements_) r = std::max(r, e.Right());
  return r;
}

Report::Report() = default;
Report::~Report() = default;

Band& Report::AddBand(BandKind kind, const QString& n, double height) {
  // Each band is allocated on its own, so references to bands survive later additions, unlike
  // those to elements and groups.
  bands_.push_back(std::make_unique<Band>(kind, n, height));
  return *bands_.back();
}

// A group named "Customer" gets the bands "CustomerHeader" and "CustomerFooter". Renaming the
// group later means changing `group` in both bands too, or GroupHeader and GroupFooter will not
// find them under the new name. The returned reference holds until the next AddGroup.
Group& Report::AddGroup(const QString& n, const QString& expression, double headerHeight,
                        double footerHeight) {
  AddBand(BandKind::GroupHeader, n + QStringLiteral("Header"), headerHeight).group = n;
  AddBand(BandKind::GroupFooter, n + QStringLiteral("Footer"), footerHeight).group = n;
  Group g;
  g.name = n;
  g.expression = expression;
  groups_.push_back(std::move(g));
  return groups_.back();
}

Band* Report::FindBand(const QString& n) {
  for (auto& b : bands_)
    if (b->name.compare(n, Qt::CaseInsensitive) == 0) return b.get();
  return nullptr;
}

Band* Report::FirstBand(BandKind kind) {
  for (auto& b : bands_)
    if (b->kind == kind) return b.get();
  return nullptr;
}

// Searches the bands' own elements only; those inside a subreport's title, detail or total band
// are not found.
Element* Report::FindElement(const QString& n) {
  for (auto& b : bands_)
    if (Element* e = b->Find(n)) return e;
  return nullptr;
}

// The kind must match as well, because a group's header and footer carry the same group name.
static Band* groupBand(std::vector<std::unique_ptr<Band>>& bands, const QString& g, BandKind k) {
  for (auto& b : bands)
    if (b->kind == k && b->group.compare(g, Qt::CaseInsensitive) == 0) return b.get();
  return nullptr;
}

Band* Report::GroupHeader(const QString& g) { return groupBand(bands_, g, BandKind::GroupHeader); }
Band* Report::GroupFooter(const QString& g) { return groupBand(bands_, g, BandKind::GroupFooter); }

// Row sources are not exchanged, so each report keeps its own data under the new design. Pointers
// to bands stay valid but now belong to the other report, and the bands' handlers and the groups'
// key functions travel with them.
void Report::SwapDesign(Report& other) noexcept {
  std::swap(name, other.name);
  std::swap(title, other.title);
  std::swap(page, other.page);
  std::swap(printIfEmpty, other.printIfEmpty);
  std::swap(source, other.source);
  std::swap(printer, other.printer);
  bands_.swap(other.bands_);
  groups_.swap(other.groups_);
}

// Name, title, page set-up, sources and the report's handler remain. Pointers to its bands,
// elements and groups are dead afterwards.
void Report::Clear() {
  bands_.clear();
  groups_.clear();
}

}  // namespace rpt
