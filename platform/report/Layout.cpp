/*
 * Lays a report out as pages of positioned items. An Engine made for one run binds the fields in
 * use to slots, copies each row into a snapshot and prints the group, detail and summary bands,
 * breaking pages as room runs out. Everything passes through printBand, which resolves and
 * measures elements, stacks subreports and moves the result onto the current page. Two snapshots
 * let group footers show the row before a change, and page counts are filled in once the last page
 * is closed.
 */
#include "platform/report/Layout.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "platform/report/Font_p.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace rpt {

namespace detail {

QFont MakeFont(const FontSpec& spec, double deviceDpi) {
  QFont f(spec.name);
  // The painter's scale undoes this division: 10 points for a 1200 dpi device become 0.8, which a
  // scale of 12.5 brings back to 10.
  f.setPointSizeF(spec.size * kUnitsPerInch / deviceDpi);
  f.setBold(spec.bold);
  f.setItalic(spec.italic);
  f.setUnderline(spec.underline);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

}  // namespace detail

namespace {

// Metrics at 96 dpi, one per font in use.
const QFontMetricsF& metricsFor(const FontSpec& spec) {
  struct Entry {
    FontSpec spec;
    std::unique_ptr<QFontMetricsF> metrics;
  };
  // Entries are kept for good. The metrics sit behind pointers, so references already handed out
  // stay valid when the vector grows.
  static std::vector<Entry> cache;
  for (const Entry& e : cache)
    if (e.spec == spec) return *e.metrics;
  // A one-pixel image that only lends its resolution to the metrics, so that measuring does not
  // depend on the screen. 96 dots per 0.0254 m round to 3780 per metre.
  static QImage device = [] {
    QImage img(1, 1, QImage::Format_ARGB32);
    img.setDotsPerMeterX(qRound(kUnitsPerInch / 0.0254));
    img.setDotsPerMeterY(qRound(kUnitsPerInch / 0.0254));
    return img;
  }();
  cache.push_back({spec, std::make_unique<QFontMetricsF>(detail::MakeFont(spec), &device)});
  return *cache.back().metrics;
}

}  // namespace

double MeasureTextHeight(const QString& text, const FontSpec& font, double width) {
  const QFontMetricsF& m = metricsFor(font);
  // An empty text still takes the height of one line.
  if (text.isEmpty()) return m.height();
  // The huge height leaves the width as the only limit, so the result is the full wrapped height.
  const QRectF r = m.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text);
  return std::ceil(r.height());
}

double MeasureTextWidth(const QString& text, const FontSpec& font) {
  return std::ceil(metricsFor(font).horizontalAdvance(text));
}

// The pointers lead into the page's own items and hold only while that vector is left unchanged.
std::vector<const Item*> Page::ItemsOf(const QString& bandOrElement) const {
  std::vector<const Item*> out;
  for (const Item& it : items)
    if (it.band.compare(bandOrElement, Qt::CaseInsensitive) == 0 ||
        it.name.compare(bandOrElement, Qt::CaseInsensitive) == 0)
      out.push_back(&it);
  return out;
}

const Item* Page::Find(const QString& elementName) const {
  for (const Item& it : items)
    if (it.name.compare(elementName, Qt::CaseInsensitive) == 0) return &it;
  return nullptr;
}

namespace {

bool holdsText(ElementKind k) {
  return k == ElementKind::Label || k == ElementKind::FieldText || k == ElementKind::SysData;
}

// One row copied slot by slot. The three vectors share the slot index; bytes is filled only for
// slots that an image uses.
struct Snapshot {
  std::vector<Variant> values;
  std::vector<QString> texts;
  std::vector<QByteArray> bytes;
};

// Running figures of one aggregate element, found again by its band's address and its own name.
// min and max mean something only once count is above zero.
struct Accumulator {
  const Band* band;
  QString element;
  int slot;
  double sum = 0, min = 0, max = 0;
  int64_t count = 0;
  void Reset() { sum = min = max = 0; count = 0; }
};

class Engine {
 public:
  Engine(Report& r, RowSource* rows, const LayoutOptions& o) : r_(r), rows_(rows) {
    // The clock is read once, so date and time elements agree on all pages. A zero in the options
    // stands for the current time.
    now_ = o.now.value != 0 ? o.now : Now();
  }

  Document Run() {
    // Runs before page setup, title and fields are read, so what the callback changes in them
    // takes effect.
    if (r_.beforePrint) r_.beforePrint(r_);
    doc_.page = r_.page;
    doc_.title = r_.title;
    bindFields();
    // The enabled page footers' height is reserved beforehand; bottomLimit_ is the line that body
    // bands are kept above.
    footerHeight_ = 0;
    for (int i = 0; i < r_.BandCount(); ++i) {
      const Band& b = r_.BandAt(i);
      if (b.kind == BandKind::PageFooter && b.enabled) footerHeight_ += b.height;
    }
    bottomLimit_ = r_.page.ContentBottom() - footerHeight_;

    // The comma expression rewinds the source before testing it. Without rows the document has no
    // pages, unless printIfEmpty asks for the frames and summary alone.
    const bool hasRows = rows_ && (rows_->First(), !rows_->Eof());
    if (!hasRows && !r_.printIfEmpty) return std::move(doc_);
    // The first page's header and title show the first row, as later headers show theirs.
    if (hasRows) {
      read(cur_);
      active_ = &cur_;
    }
    newPage();

    const auto& groups = r_.Groups();
    std::vector<QString> keys(groups.size());
    bool any = false;
    while (hasRows && !rows_->Eof()) {
      read(cur_);
      active_ = &cur_;
      std::vector<QString> next(groups.size());
      for (size_t g = 0; g < groups.size(); ++g) next[g] = groupKey(g);
      // Index of the outermost group whose key changed. The groups inside it close and reopen too,
      // even with equal keys: of three groups, a change in 1 prints footers 2 and 1, then headers
      // 1 and 2. On the first row it stays 0, so all headers print and no footer does; with no
      // change it equals groups.size() and both loops are idle.
      size_t changed = 0;
      if (any) {
        changed = groups.size();
        for (size_t g = 0; g < groups.size(); ++g)
          if (next[g] != keys[g]) { changed = g; break; }
        // The closing groups' footers, innermost first, must show the last row that belonged to
        // them.
        active_ = &prev_;
        for (size_t g = groups.size(); g-- > changed;) printGroupBand(g, BandKind::GroupFooter);
        active_ = &cur_;
      }
      for (size_t g = changed; g < groups.size(); ++g) {
        // The old group's footers are already out, so the break falls between the groups.
        // pageHasBody_ keeps a page with nothing but frames from being left behind.
        if (any && groups[g].newPageOnChange && pageHasBody_) breakPage();
        printGroupBand(g, BandKind::GroupHeader);
      }
      ++detailNo_;
      for (int i = 0; i < r_.BandCount(); ++i)
        if (r_.BandAt(i).kind == BandKind::Detail) printBand(r_.BandAt(i), false);
      // Comes after the footers have reset their sums, so the row counts for its own group. Bands
      // printed earlier in this pass, page footers included, show aggregates without it.
      accumulate();
      keys = std::move(next);
      // Hands the row over without copying; the next read reuses the older row's buffers.
      std::swap(prev_, cur_);
      any = true;
      rows_->Next();
    }
    // The last row is in prev_ after the swap, so the closing footers and the summary read it
    // there. Without rows cur_ is empty and its fields print as blanks.
    active_ = any ? &prev_ : &cur_;
    if (any)
      for (size_t g = groups.size(); g-- > 0;) printGroupBand(g, BandKind::GroupFooter);
    for (int i = 0; i < r_.BandCount(); ++i)
      if (r_.BandAt(i).kind == BandKind::Summary) printBand(r_.BandAt(i), false);
    // Closes the last page first: its footer may hold page counts, and the number of pages must be
    // final before they are filled in.
    finishPage();
    fillPageCounts();
    return std::move(doc_);
  }

 private:
  // Each field the report reads gets a slot; rows are copied slot by slot, so that a group
  // footer still sees the values of the group's last row after the cursor moved on.
  void bindFields() {
    // Field names are compared in upper case, so two spellings share one slot. A slot first bound
    // for text starts copying bytes when an image asks for it later. A name the source lacks
    // raises here, before any page is made.
    auto slotFor = [&](const QString& field, bool bytes) -> int {
      const QString key = field.toUpper();
      auto it = slotIndex_.find(key);
      if (it != slotIndex_.end()) {
        if (bytes) slotBytes_[size_t(it->second)] = true;
        return it->second;
      }
      const int idx = rows_ ? rows_->IndexOf(field) : -1;
      if (rows_ && idx < 0)
        throw Exception(QStringLiteral("Campo '%1' não encontrado nos dados do relatório").arg(field));
      const int slot = int(slotSource_.size());
      slotSource_.push_back(idx);
      slotBytes_.push_back(bytes);
      slotIndex_.emplace(key, slot);
      return slot;
    };
    for (int i = 0; i < r_.BandCount(); ++i) {
      const Band& b = r_.BandAt(i);
      for (const Element& e : b.Elements()) {
        if (e.field.isEmpty()) continue;
        if (e.kind != ElementKind::FieldText && e.kind != ElementKind::Image &&
            e.kind != ElementKind::Barcode)
          continue;
        const int slot = slotFor(e.field, e.kind == ElementKind::Image);
        if (e.kind == ElementKind::FieldText && e.aggregate != Aggregate::None)
          accs_.push_back({&b, e.name, slot});
      }
    }
    // A group with a key callback gets an empty list, which keeps groupSlots_ in step with the
    // report's groups. An expression such as "A+B" yields one slot for each name.
    for (const Group& g : r_.Groups()) {
      std::vector<int> parts;
      if (!g.key)
        for (const QString& f : g.expression.split(u'+', Qt::SkipEmptyParts))
          parts.push_back(slotFor(f.trimmed(), false));
      groupSlots_.push_back(std::move(parts));
    }
  }

  int slotOf(const QString& field) const {
    auto it = slotIndex_.find(field.toUpper());
    return it == slotIndex_.end() ? -1 : it->second;
  }

  void read(Snapshot& s) {
    const size_t n = slotSource_.size();
    s.values.resize(n);
    s.texts.resize(n);
    s.bytes.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const int f = slotSource_[i];
      if (f < 0) continue;
      s.values[i] = rows_->Value(f);
      s.texts[i] = rows_->Text(f);
      if (slotBytes_[i]) s.bytes[i] = rows_->Bytes(f);
    }
  }

  // Reads cur_, so the row must be read first. The key is built from display texts: rows that are
  // shown alike fall into the same group even if their values differ.
  QString groupKey(size_t g) const {
    const Group& group = r_.Groups()[g];
    if (group.key) return group.key();
    QString k;
    for (int slot : groupSlots_[g]) {
      k += cur_.texts[size_t(slot)];
      // The separator keeps "ab" + "c" apart from "a" + "bc".
      k += QChar(0x1F);
    }
    return k;
  }

  void accumulate() {
    for (Accumulator& a : accs_) {
      const Variant& v = cur_.values[size_t(a.slot)];
      // Null and empty values leave the count alone, so Count and Average pass over them.
      if (v.IsNull() || v.IsEmpty()) continue;
      double d = 0;
      if (v.IsStr()) {
        // Text that is no number enters as zero and is still counted.
        if (!TryStrToFloat(v.AsString(), d)) d = 0;
      } else if (v.IsNumeric() || v.Type() == varDate) {
        d = v.AsFloat();
      }
      // The first value seeds both limits; starting from 0 would make 0 the minimum of 5 and 8.
      if (a.count == 0) {
        a.min = a.max = d;
      } else {
        a.min = std::min(a.min, d);
        a.max = std::max(a.max, d);
      }
      a.sum += d;
      ++a.count;
    }
  }

  Accumulator* accFor(const Band& b, const Element& e) {
    for (Accumulator& a : accs_)
      if (a.band == &b && a.element == e.name) return &a;
    return nullptr;
  }

  void printGroupBand(size_t g, BandKind kind) {
    const QString& name = r_.Groups()[g].name;
    Band* b = kind == BandKind::GroupHeader ? r_.GroupHeader(name) : r_.GroupFooter(name);
    if (!b) return;
    printBand(*b, false);
    // The reset follows printing, and also happens when the footer was disabled or its callback
    // refused it, so the next group starts from zero. Aggregates in other bands, such as the
    // summary, keep running.
    if (kind == BandKind::GroupFooter)
      for (Accumulator& a : accs_)
        if (a.band == b) a.Reset();
  }

  QString sysText(const Element& e) const {
    switch (e.sys) {
      case SysKind::PageNumber: return e.text + QString::number(pageNumber_);
      case SysKind::PageCount: return e.text;  // completed once the pages are known
      case SysKind::PageOfCount: return e.text;
      case SysKind::Date: return e.text + (e.mask.isEmpty() ? DateToStr(now_) : FormatDateTime(e.mask, now_));
      case SysKind::Time: return e.text + (e.mask.isEmpty() ? TimeToStr(now_) : FormatDateTime(e.mask, now_));
      case SysKind::DateTime:
        return e.text + (e.mask.isEmpty() ? DateToStr(now_) + u' ' + TimeToStr(now_)
                                          : FormatDateTime(e.mask, now_));
      case SysKind::ReportTitle: return e.text + r_.title;
      case SysKind::DetailNumber: return e.text + QString::number(detailNo_);
    }
    return e.text;
  }

  QString fieldText(const Band& b, const Element& e) {
    if (e.aggregate != Aggregate::None) {
      const Accumulator* a = accFor(b, e);
      if (!a) return {};
      if (e.aggregate == Aggregate::Count) return QString::number(a->count);
      double v = 0;
      switch (e.aggregate) {
        case Aggregate::Sum: v = a->sum; break;
        case Aggregate::Min: v = a->min; break;
        case Aggregate::Max: v = a->max; break;
        case Aggregate::Average: v = a->count ? a->sum / double(a->count) : 0; break;
        default: break;
      }
      return e.mask.isEmpty() ? FloatToStr(v) : FormatFloat(e.mask, v);
    }
    const int slot = slotOf(e.field);
    // Without an active row, or with a snapshot that was never read, the field prints as blank.
    if (slot < 0 || !active_ || size_t(slot) >= active_->values.size()) return {};
    if (e.mask.isEmpty()) return active_->texts[size_t(slot)];
    // Only a snapshot filled from rows_ gets this far, so rows_ is not null here. The mask is
    // applied to the raw value, not to the display text.
    const int f = slotSource_[size_t(slot)];
    return FormatValue(active_->values[size_t(slot)], rows_->FieldType(f), e.mask);
  }

  Item resolve(const Band& b, const Element& e) {
    Item it;
    it.kind = e.kind;
    it.name = e.name;
    it.band = b.name;
    it.rect = {e.left, e.top, e.width, e.height};
    it.font = e.font;
    it.align = e.align;
    it.wordWrap = e.wordWrap;
    switch (e.kind) {
      case ElementKind::Label: it.text = e.text; break;
      case ElementKind::FieldText: it.text = fieldText(b, e); break;
      case ElementKind::SysData: it.text = sysText(e); break;
      case ElementKind::Shape:
        it.shape = e.shape;
        it.penWidth = e.penWidth;
        it.penColor = e.penColor;
        it.brushColor = e.brushColor;
        break;
      case ElementKind::Image: {
        it.keepAspect = e.keepAspect;
        // With an active row the field's bytes win even when they are empty; the fixed picture
        // serves only when there is no bound field or no row.
        const int slot = e.field.isEmpty() ? -1 : slotOf(e.field);
        if (slot >= 0 && active_ && size_t(slot) < active_->bytes.size())
          it.picture = active_->bytes[size_t(slot)];
        else
          it.picture = e.picture;
        break;
      }
      case ElementKind::Barcode: {
        it.barcode = e.barcode;
        const int slot = e.field.isEmpty() ? -1 : slotOf(e.field);
        it.text = slot >= 0 && active_ && size_t(slot) < active_->texts.size()
                      ? active_->texts[size_t(slot)]
                      : e.text;
        break;
      }
    }
    return it;
  }

  // Items that move together: the band's own elements, or one band of a subreport.
  struct Unit {
    size_t first, last;  // items [first, last)
    double top, height;  // in the band's coordinates
  };

  // Builds items, sys and units in the band's own coordinates first, then shifts them onto the
  // page. frame marks the bands that newPage and finishPage print: they must not break the page,
  // as a break would call those two again.
  void printBand(Band& b, bool frame) {
    if (!b.enabled) return;
    bool print = true;
    // Called before the height and the elements are read, so what it changes in them shows in this
    // print.
    if (b.beforePrint) b.beforePrint(b, print);
    if (!print) return;

    std::vector<Item> items;
    std::vector<const Element*> sys;
    std::vector<Unit> units;
    items.reserve(b.Elements().size());
    double h = b.height;
    for (const Element& e : b.Elements()) {
      if (!e.enabled) continue;
      Item it = resolve(b, e);
      if (holdsText(e.kind)) {
        // The width has to be settled first, because the wrapped height below depends on it.
        if (e.autoSize) it.rect.w = MeasureTextWidth(it.text, e.font);
        // Stretching only enlarges: an element at top 5 that needs 45 makes the band at least 50
        // high.
        if (e.stretch && e.wordWrap) {
          const double need = MeasureTextHeight(it.text, e.font, it.rect.w);
          if (need > it.rect.h) it.rect.h = need;
          h = std::max(h, e.top + it.rect.h);
        }
      }
      items.push_back(std::move(it));
      // Kept in step with items, one entry each, so that the page loop can tell which texts to
      // work out again.
      sys.push_back(e.kind == ElementKind::SysData ? &e : nullptr);
    }
    // Unit 0 holds the band's own elements and is added even when there are none, so units.front()
    // is valid. Its height leaves the subreports out.
    units.push_back({0, items.size(), 0, h});

    // Subreports stack: each starts at its top or below the one before, whichever is lower.
    double below = 0;
    for (const SubReport& sub : b.SubReports()) {
      if (!sub.enabled) continue;
      const double bottom = layOutSubReport(sub, std::max(sub.top, below), items, sys, units);
      if (bottom > 0) below = bottom;
      h = std::max(h, bottom);
    }

    if (!frame) {
      if (b.forceNewPage && pageHasBody_) breakPage();
      // The 0.001 absorbs rounding in the summed heights. On a page without body the band prints
      // even if it is too tall, since another fresh page would offer no more room.
      if (y_ + h > bottomLimit_ + 0.001 && pageHasBody_) {
        // A band that fits a page of its own moves whole; a taller one starts here when its
        // own elements fit and its subreports' rows go on over the next pages.
        const double room = bottomLimit_ - bodyTop();
        // With a room of 900, a band of 500 moves whole. One of 1200 whose own elements take 100
        // stays as long as those 100 still fit.
        if (h <= room + 0.001 || y_ + units.front().height > bottomLimit_ + 0.001) breakPage();
      }
    }
    double offset = y_;  // page position of the band's top
    double end = y_;
    for (const Unit& u : units) {
      // Lets a unit that crosses the limit go to the next page by itself. One that already stands
      // at the body's top is printed as it is, because a break would gain nothing.
      if (!frame && u.first != 0 && offset + u.top + u.height > bottomLimit_ + 0.001 &&
          offset + u.top > bodyTop() + 0.001) {
        breakPage();
        // Rebased so that this unit lands at the new y_ and the later ones keep their distance:
        // with y_ 100 and top 400 the offset is -300, and a unit at 420 lands at 120.
        offset = y_ - u.top;
        end = y_;
      }
      // Fetched after the possible break, which adds a page and may move the others in memory.
      Page& page = doc_.pages.back();
      const double left = r_.page.ContentLeft();
      for (size_t i = u.first; i < u.last; ++i) {
        Item& it = items[i];
        it.rect.x += left;
        it.rect.y += offset;
        if (sys[i]) {
          it.text = sysText(*sys[i]);  // the page may have changed since resolving
          // Recorded before the item is added, so the current size is the index it will have.
          if (sys[i]->sys == SysKind::PageCount || sys[i]->sys == SysKind::PageOfCount)
            pending_.push_back({doc_.pages.size() - 1, page.items.size(), sys[i]->text, sys[i]->sys});
        }
        page.items.push_back(std::move(it));
      }
      end = std::max(end, offset + u.top + u.height);
    }
    // After a band with subreports, y_ goes below the lowest unit on the page where the band
    // ended, which may not be the page where it began.
    y_ = units.size() == 1 ? offset + h : std::max(end, y_);
    // Frames do not count as body, so a page holding only its headers is still treated as fresh.
    if (!frame) pageHasBody_ = true;
    if (b.afterPrint) b.afterPrint(b);
  }

  // Where the body of the current page starts (below its header frames).
  double bodyTop() const { return bodyTop_; }

  // An element of a subreport's band against the source's current row.
  static Item subItem(const Band& b, const Element& e, RowSource& src) {
    Item it;
    it.kind = e.kind;
    it.name = e.name;
    it.band = b.name;
    it.rect = {e.left, e.top, e.width, e.height};
    it.font = e.font;
    it.align = e.align;
    it.wordWrap = e.wordWrap;
    it.shape = e.shape;
    it.penWidth = e.penWidth;
    it.penColor = e.penColor;
    it.brushColor = e.brushColor;
    it.picture = e.picture;
    it.keepAspect = e.keepAspect;
    it.barcode = e.barcode;
    const int f = e.field.isEmpty() ? -1 : src.IndexOf(e.field);
    // Raised while laying out, when an element is first used; bindFields checks only the main
    // source.
    if (!e.field.isEmpty() && f < 0)
      throw Exception(QStringLiteral("Campo '%1' não encontrado nos dados do relatório").arg(e.field));
    switch (e.kind) {
      case ElementKind::Label: it.text = e.text; break;
      case ElementKind::FieldText:
        it.text = e.mask.isEmpty() ? src.Text(f) : FormatValue(src.Value(f), src.FieldType(f), e.mask);
        break;
      case ElementKind::Barcode: it.text = f >= 0 ? src.Text(f) : e.text; break;
      case ElementKind::Image:
        if (f >= 0) it.picture = src.Bytes(f);
        break;
      default: break;
    }
    return it;
  }

  // Stacks the subreport's bands below its top in the band's coordinates; returns the bottom
  // of what it placed (0 when nothing).
  double layOutSubReport(const SubReport& sub, double top, std::vector<Item>& items,
                         std::vector<const Element*>& sys, std::vector<Unit>& units) {
    RowSource* src = r_.Source(sub.source);
    if (!src) return 0;
    src->First();
    // A source without rows prints neither title nor total; the 0 tells printBand that nothing was
    // placed.
    if (src->Eof()) return 0;
    double y = top;
    // Adds one band as a unit of its own, so a page break can fall between two rows. The height is
    // the band's fixed one: elements do not stretch here. The null entries keep sys in step with
    // items.
    auto place = [&](Band& band) {
      bool print = true;
      if (band.beforePrint) band.beforePrint(band, print);
      if (!print || !band.enabled) return;
      const size_t first = items.size();
      for (const Element& e : band.Elements()) {
        if (!e.enabled) continue;
        Item it = subItem(band, e, *src);
        it.rect.y += y;
        items.push_back(std::move(it));
        sys.push_back(nullptr);
      }
      units.push_back({first, items.size(), y, band.height});
      y += band.height;
    };
    std::vector<Item> totals;
    double totalHeight = 0;
    if (sub.title) place(*sub.title);
    if (sub.total && sub.total->enabled) {
      // Totals read the first row: resolved now, placed after the rows.
      for (const Element& e : sub.total->Elements())
        if (e.enabled) totals.push_back(subItem(*sub.total, e, *src));
      totalHeight = sub.total->height;
    }
    // Leaves the source at its end, which is why the totals were resolved beforehand.
    for (; !src->Eof(); src->Next())
      if (sub.detail) place(*sub.detail);
    const size_t first = items.size();
    for (Item& it : totals) {
      // Until now the totals were placed relative to their own band; y is where the rows ended.
      it.rect.y += y;
      items.push_back(std::move(it));
      sys.push_back(nullptr);
    }
    if (totalHeight > 0) units.push_back({first, items.size(), y, totalHeight});
    y += totalHeight;
    return y;
  }

  // The page must exist before the frames print, since printBand writes to the last page. Each
  // frame moves y_ down, so bodyTop_ is taken after them; the title appears on page 1 only,
  // between page header and column header.
  void newPage() {
    doc_.pages.emplace_back();
    ++pageNumber_;
    y_ = r_.page.ContentTop();
    pageHasBody_ = false;
    printFrame(BandKind::PageHeader);
    if (pageNumber_ == 1) printFrame(BandKind::Title);
    printFrame(BandKind::ColumnHeader);
    bodyTop_ = y_;
  }

  void finishPage() {
    // Jumps to the reserved strip however full the page is. y_ then lies in the footer, so only
    // newPage or the end of the run may follow.
    y_ = r_.page.ContentBottom() - footerHeight_;
    printFrame(BandKind::PageFooter);
  }

  void breakPage() {
    finishPage();
    newPage();
  }

  void printFrame(BandKind kind) {
    for (int i = 0; i < r_.BandCount(); ++i)
      if (r_.BandAt(i).kind == kind) printBand(r_.BandAt(i), true);
  }

  void fillPageCounts() {
    const QString count = QString::number(doc_.pages.size());
    for (const Pending& p : pending_) {
      Item& it = doc_.pages[p.page].items[p.item];
      // p.page counts from zero: index 2 of 12 pages gives "3 de 12".
      it.text = p.sys == SysKind::PageCount
                    ? p.prefix + count
                    : p.prefix + QString::number(p.page + 1) + QStringLiteral(" de ") + count;
    }
  }

  // Holds indexes, not pointers, because the pages and their items keep growing until the end of
  // the run.
  struct Pending {
    size_t page, item;
    QString prefix;
    SysKind sys;
  };

  Report& r_;
  RowSource* rows_;
  TDateTime now_;
  Document doc_;
  // Vertical positions on the current page: y_ is where the next band starts, bodyTop_ the end of
  // the header frames.
  double y_ = 0, bottomLimit_ = 0, footerHeight_ = 0, bodyTop_ = 0;
  bool pageHasBody_ = false;
  int pageNumber_ = 0;
  // Counts rows, not detail bands, and runs on across groups and pages.
  int detailNo_ = 0;
  std::unordered_map<QString, int> slotIndex_;
  // The source's field index for each slot, or -1 when there is no source; slotBytes_ runs
  // parallel to it.
  std::vector<int> slotSource_;
  std::vector<bool> slotBytes_;
  std::vector<std::vector<int>> groupSlots_;
  std::vector<Accumulator> accs_;
  std::vector<Pending> pending_;
  Snapshot cur_, prev_;
  // Points at cur_ or prev_, and is null until a first row is read. The swap in Run exchanges
  // their contents, not their addresses, so this has to be set again afterwards.
  const Snapshot* active_ = nullptr;
};

}  // namespace

Document LayoutReport(Report& report, RowSource* rows, const LayoutOptions& options) {
  // Rows passed by the caller win over the source named in the report.
  if (!rows && !report.source.isEmpty()) rows = report.Source(report.source);
  // An Engine serves a single run: Run moves the finished document out of it.
  return Engine(report, rows, options).Run();
}

}  // namespace rpt
