/*
 * Implements buttons, panels, bevels, images, radio groups, timers, page controls, toolbars, a
 * status bar and a rich log memo on top of Qt. The visual controls keep their state in their own
 * fields and push it to the Qt widget from the setters. Clicks, timer ticks and tab changes come
 * back as Qt signals and run inside Application->Guard before they reach handlers. Composite
 * controls derive what is on screen from a list they own: a radio group recreates its buttons from
 * its items, a page control matches its tabs to its pages, and a toolbar places its children in
 * order.
 */
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Bridge_p.h"
#include "platform/ui/Forms.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QGroupBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

using namespace ui::detail;

namespace {

// Strips accelerator marks for text that is drawn or shown without them: a single & vanishes, a
// doubled one becomes a literal &. "&Sim" gives "Sim", "A && B" gives "A & B", and a lone & at the
// end is dropped.
QString plain(const QString& caption) {
  QString out;
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 < caption.size() && caption[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

// A panel paints its caption itself, as the platform does.
class PanelWidget : public QFrame {
public:
  // Already stripped of accelerator marks by ApplyCaption, so it is drawn as it stands. Whoever
  // changes this or the alignment must call update(), since Qt does not know that the painting
  // depends on them.
  QString caption;
  Qt::Alignment alignment = Qt::AlignCenter;
  void paintEvent(QPaintEvent* e) override {
    QFrame::paintEvent(e);
    if (caption.isEmpty()) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect().adjusted(2, 0, -2, 0), int(alignment), caption);
  }
};

}  // namespace

// ---------------------------------------------------------------- TBitBtn, TSpeedButton

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {}

// The kind is used directly as an index into the table, so the rows must stay in the order of the
// enum. bkCustom leaves the caption and modal result as they were; the other kinds overwrite both,
// with 0 for those that have no result.
void TBitBtn::SetKind(TBitBtnKind k) {
  kind_ = k;
  struct KindInfo {
    const char* caption;
    int result;
  };
  static const KindInfo info[] = {{"", 0},           {"OK", mrOk},        {"Cancelar", mrCancel},
                                  {"&Ajuda", 0},     {"&Sim", mrYes},     {"&Não", mrNo},
                                  {"&Fechar", 0},    {"Abortar", mrAbort}, {"&Repetir", mrRetry},
                                  {"&Ignorar", mrIgnore}, {"&Todos", mrAll}};
  if (k == bkCustom) return;
  SetCaption(QString::fromUtf8(info[k].caption));
  SetModalResult(info[k].result);
}

void TBitBtn::LoadGlyph(const QString& fileName) { static_cast<QPushButton*>(Widget())->setIcon(QIcon(fileName)); }

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner, make<QToolButton>(), clBtnFace) {
  auto* b = static_cast<QToolButton*>(Widget());
  // Without focus, a click leaves the keyboard in the control the user was editing.
  b->setFocusPolicy(Qt::NoFocus);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // The down state is settled before Click, so a handler already sees the new one. In a group, a
  // click on a pressed button releases it only when allowAllUp_ is set; otherwise it stays down,
  // and SetDown puts back the check mark that Qt has just toggled.
  QObject::connect(b, &QToolButton::clicked, [this] {
    Application->Guard([this] {
      if (groupIndex_ != 0) SetDown(allowAllUp_ ? !down_ : true);
      Click();
    });
  });
  SetParentColor(true);
  SetBounds(0, 0, 23, 22);
}

void TSpeedButton::ApplyCaption() { static_cast<QToolButton*>(Widget())->setText(Caption()); }

void TSpeedButton::SetFlat(bool v) {
  flat_ = v;
  static_cast<QToolButton*>(Widget())->setAutoRaise(v);
}

// Pressing a grouped button releases its siblings with the same group index under the same parent.
// The recursion stops at once, because SetDown(false) never enters the loop.
void TSpeedButton::SetDown(bool v) {
  down_ = v;
  auto* b = static_cast<QToolButton*>(Widget());
  // Must come before setChecked, which Qt ignores on a button that is not checkable.
  b->setCheckable(groupIndex_ != 0);
  b->setChecked(v);
  if (v && groupIndex_ != 0 && Parent()) {
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* o = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)); o && o != this && o->groupIndex_ == groupIndex_)
        o->SetDown(false);
  }
}

void TSpeedButton::SetGroupIndex(int g) {
  groupIndex_ = g;
  static_cast<QToolButton*>(Widget())->setCheckable(g != 0);
}

void TSpeedButton::LoadGlyph(const QString& fileName) { static_cast<QToolButton*>(Widget())->setIcon(QIcon(fileName)); }

namespace ui::detail {
QIcon searchGlyph() {
  // Drawn once, on the first call, and shared afterwards. The drawing waits for that call because
  // a QPixmap needs a running GUI application. The handle goes first so that the lens covers its
  // inner end.
  static const QIcon icon = [] {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.5, 10.5), QPointF(14.5, 14.5));  // the handle
    p.setPen(QPen(QColor(0x20, 0x40, 0x80), 1.6));
    p.setBrush(QColor(0xDD, 0xEE, 0xFF));
    p.drawEllipse(QPointF(6.5, 6.5), 5, 5);  // the lens
    return QIcon(pixmap);
  }();
  return icon;
}
}  // namespace ui::detail

void TSpeedButton::SetSearchGlyph() {
  auto* b = static_cast<QToolButton*>(Widget());
  b->setIcon(ui::detail::searchGlyph());
  b->setIconSize(QSize(16, 16));
  // A button with a caption shows the glass beside it; without one, the glass alone.
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

bool TSpeedButton::HasGlyph() const { return !static_cast<QToolButton*>(Widget())->icon().isNull(); }

// ---------------------------------------------------------------- panels, bevels, images

TCustomPanel::TCustomPanel(TComponent* AOwner) : TWinControl(AOwner, make<PanelWidget>(), clBtnFace) {
  SetTabStop(false);
  SetBounds(0, 0, 185, 41);
  applyFrame();
}

// One Qt frame stands for both bevels. It disappears only when both are bvNone; otherwise the
// outer bevel alone picks sunken or raised, so an inner bevel with no outer one gives a raised
// frame.
void TCustomPanel::applyFrame() {
  auto* f = static_cast<QFrame*>(Widget());
  if (bevelOuter_ == bvNone && bevelInner_ == bvNone) f->setFrameStyle(QFrame::NoFrame);
  else f->setFrameStyle(QFrame::Panel | (bevelOuter_ == bvLowered ? QFrame::Sunken : QFrame::Raised));
}

void TCustomPanel::SetBevelOuter(TBevelCut b) {
  bevelOuter_ = b;
  applyFrame();
}

void TCustomPanel::SetBevelInner(TBevelCut b) {
  bevelInner_ = b;
  applyFrame();
}

void TCustomPanel::SetAlignment(TAlignment a) {
  alignment_ = a;
  auto* p = static_cast<PanelWidget*>(Widget());
  p->alignment = (a == taLeftJustify ? Qt::AlignLeft : a == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter) |
                 Qt::AlignVCenter;
  p->update();
}

void TCustomPanel::ApplyCaption() {
  auto* p = static_cast<PanelWidget*>(Widget());
  p->caption = plain(Caption());
  p->update();
}

TPanel::TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner, make<QFrame>(), clBtnFace) {
  SetParentColor(true);
  SetShape(bsBox);
  SetBounds(0, 0, 50, 50);
}

// The line shapes share a frame per direction: top and bottom give a horizontal line, left and
// right a vertical one. shape_ still holds the exact value that was asked for.
void TBevel::SetShape(TBevelShape s) {
  shape_ = s;
  auto* f = static_cast<QFrame*>(Widget());
  switch (s) {
    case bsTopLine:
    case bsBottomLine: f->setFrameStyle(QFrame::HLine | QFrame::Sunken); break;
    case bsLeftLine:
    case bsRightLine: f->setFrameStyle(QFrame::VLine | QFrame::Sunken); break;
    case bsSpacer: f->setFrameStyle(QFrame::NoFrame); break;
    default: f->setFrameStyle(QFrame::Box | QFrame::Sunken); break;
  }
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, make<QLabel>(), clBtnFace) {
  SetParentColor(true);
  SetBounds(0, 0, 105, 105);
}

bool TImage::LoadFromFile(const QString& fileName) {
  // Loaded into a local first, so a file that cannot be read returns false and leaves the current
  // picture in place.
  QPixmap pm(fileName);
  if (pm.isNull()) return false;
  static_cast<QLabel*>(Widget())->setPixmap(pm);
  return true;
}

void TImage::Clear() { static_cast<QLabel*>(Widget())->clear(); }
bool TImage::Empty() const { return static_cast<QLabel*>(Widget())->pixmap().isNull(); }

void TImage::SetStretch(bool v) {
  stretch_ = v;
  static_cast<QLabel*>(Widget())->setScaledContents(v);
}

void TImage::SetCenter(bool v) {
  center_ = v;
  static_cast<QLabel*>(Widget())->setAlignment(v ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

// ---------------------------------------------------------------- radio groups

class RadioItems : public TControlStrings {
public:
  explicit RadioItems(TCustomRadioGroup* g) : group(g) {}
  int Count() const override { return items.size(); }
  QString Strings(int i) const override {
    if (i < 0 || i >= items.size()) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
    return items[i];
  }
  void SetStrings(int i, const QString& s) override {
    items[i] = s;
    changed();
  }
  void Insert(int i, const QString& s) override {
    // Out-of-range positions are accepted: with 3 items, -1 inserts at the front and 10 at the
    // end.
    items.insert(std::clamp(i, 0, int(items.size())), s);
    changed();
  }
  void Delete(int i) override {
    items.removeAt(i);
    changed();
  }
  void Clear() override {
    items.clear();
    changed();
  }
  void Flush() override { group->Rebuild(); }
  // While updating_ is set, edits touch only the string list and the buttons lag behind it; Flush
  // then rebuilds them in one go.
  void changed() {
    if (!updating_) group->Rebuild();
  }
  TCustomRadioGroup* group;
  QStringList items;
  // One button per item, in the same order, as of the last Rebuild. The pointers do not own: the
  // buttons are children of the group's widget.
  std::vector<QRadioButton*> buttons;
};

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), items_(std::make_unique<RadioItems>(this)) {
  SetTabStop(true);
  auto* layout = new QGridLayout(Widget());
  layout->setContentsMargins(8, 4, 8, 4);
}

// Only the registrations are undone here, so none is left pointing at a destroyed group. Qt
// deletes the buttons together with their parent widget.
TCustomRadioGroup::~TCustomRadioGroup() {
  for (QRadioButton* b : static_cast<RadioItems*>(items_.get())->buttons) unregisterWidget(b);
}

// Recreates every button from the item list instead of patching the old ones, so pointers obtained
// earlier from ButtonWidget are dead after any change of items or columns.
void TCustomRadioGroup::Rebuild() {
  auto* items = static_cast<RadioItems*>(items_.get());
  auto* layout = static_cast<QGridLayout*>(Widget()->layout());
  for (QRadioButton* b : items->buttons) {
    unregisterWidget(b);
    delete b;
  }
  items->buttons.clear();
  const int n = int(items->items.size());
  const int cols = std::max(1, columns_);
  // Rounds up, and the items then run down each column before starting the next. Five items in 2
  // columns give (5 + 1) / 2 = 3 rows: items 0 to 2 fill the first column, 3 and 4 the second.
  const int rows = (n + cols - 1) / cols;
  for (int i = 0; i < n; ++i) {
    auto* b = new QRadioButton(plain(items->items[i]), Widget());
    b->setFocusPolicy(Qt::StrongFocus);
    registerWidget(b, this);
    layout->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    QObject::connect(b, &QRadioButton::clicked, [this, i] { Application->Guard([this, i] { SetItemIndex(i); }); });
    items->buttons.push_back(b);
  }
  // The selection is kept by position, not by text. If the list has shrunk past it, it falls back
  // to -1 without calling ItemChanged.
  if (itemIndex_ >= n) itemIndex_ = -1;
  ShowItem(itemIndex_);
}

// Shows the selection without telling anyone; SetItemIndex is the one that notifies.
void TCustomRadioGroup::ShowItem(int index) {
  auto* items = static_cast<RadioItems*>(items_.get());
  for (size_t i = 0; i < items->buttons.size(); ++i) {
    const QSignalBlocker b(items->buttons[i]);
    // Qt refuses to uncheck the checked button of an exclusive set, so exclusivity is lifted for
    // the change. Without this, index -1 could not clear the group.
    items->buttons[i]->setAutoExclusive(false);
    items->buttons[i]->setChecked(int(i) == index);
    items->buttons[i]->setAutoExclusive(true);
  }
  itemIndex_ = index;
}

// Any index out of range means no selection. Choosing the current item again does nothing, while a
// real change goes through ItemChanged to Click whether it came from the user or from code.
void TCustomRadioGroup::SetItemIndex(int index) {
  if (index < -1 || index >= items_->Count()) index = -1;
  if (index == itemIndex_) return;
  ShowItem(index);
  ItemChanged();
}

void TCustomRadioGroup::ItemChanged() { Click(); }

void TCustomRadioGroup::SetColumns(int n) {
  columns_ = std::max(1, n);
  Rebuild();
}

QWidget* TCustomRadioGroup::ButtonWidget(int index) const {
  const auto& b = static_cast<RadioItems*>(items_.get())->buttons;
  return index >= 0 && index < int(b.size()) ? b[size_t(index)] : nullptr;
}

TRadioGroup::TRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner) {}

// ---------------------------------------------------------------- timers

struct TTimer::Impl {
  QTimer timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  // Comes before the QTimer is created, since a Qt timer depends on the application's event loop
  // to fire.
  ensureQt();
  impl_ = std::make_unique<Impl>();
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
    if (OnTimer) Application->Guard([this] { OnTimer(this); });
  });
  restart();
}

// Defined here because destroying impl_ needs the complete Impl type. The QTimer dies with it, so
// no tick can arrive with a dangling this.
TTimer::~TTimer() = default;

// Each change of the enabled flag or interval starts a full interval afresh; time already elapsed
// is lost. An interval of 0 or less keeps the timer stopped, whereas a Qt timer started with 0
// would fire on every pass of the event loop.
void TTimer::restart() {
  impl_->timer.stop();
  if (enabled_ && interval_ > 0 && OnTimer) impl_->timer.start(interval_);
  else if (enabled_ && interval_ > 0) {
    // The handler may be bound after creation: start anyway, the tick checks it.
    impl_->timer.start(interval_);
  }
}

void TTimer::SetEnabled(bool v) {
  enabled_ = v;
  restart();
}

void TTimer::SetInterval(int ms) {
  interval_ = ms;
  restart();
}

// ---------------------------------------------------------------- page controls

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, make<QWidget>(), clBtnFace) {
  SetTabStop(false);
  SetParentColor(true);
}

TTabSheet::~TTabSheet() {
  if (pageControl_) pageControl_->removeSheet(this);
}

// Leaves the old page control first, which clears pageControl_, then changes parent, then joins
// the new one. Setting the same page control again neither removes nor inserts the sheet, so its
// position is kept.
void TTabSheet::SetParent(TWinControl* parent) {
  if (pageControl_ && parent != pageControl_) pageControl_->removeSheet(this);
  TWinControl::SetParent(parent);
  if (auto* pc = dynamic_cast<TPageControl*>(parent); pc && pc != pageControl_) pc->insertSheet(this);
}

void TTabSheet::SetPageControl(TPageControl* pc) { SetParent(pc); }

void TTabSheet::SetTabVisible(bool v) {
  // Set before the search below, so that FindNextPage skips this sheet even when it wraps all the
  // way round. If no other tab is visible the search gives nullptr and no page is active.
  tabVisible_ = v;
  if (pageControl_) {
    if (!v && pageControl_->active_ == this)
      pageControl_->activate(pageControl_->FindNextPage(this, true, true), false);
    pageControl_->syncTabs();
  }
}

// Position among all pages, hidden tabs included, while TabIndex counts only visible tabs. With A,
// B hidden and C, sheet C has page index 2 and tab index 1.
int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& p = pageControl_->pages_;
  return int(std::find(p.begin(), p.end(), this) - p.begin());
}

// The index refers to the list after this sheet has been taken out: moving A to 1 in A, B, C gives
// B, A, C. Values out of range are clamped, and the active page stays the same.
void TTabSheet::SetPageIndex(int index) {
  if (!pageControl_) return;
  auto& p = pageControl_->pages_;
  p.erase(std::remove(p.begin(), p.end(), this), p.end());
  p.insert(p.begin() + std::clamp(index, 0, int(p.size())), this);
  pageControl_->syncTabs();
}

int TTabSheet::TabIndex() const {
  if (!pageControl_ || !tabVisible_) return -1;
  int n = 0;
  for (TTabSheet* s : pageControl_->pages_) {
    if (s == this) return n;
    if (s->tabVisible_) ++n;
  }
  return -1;
}

// Inside a page control the active page decides what is visible: true activates this sheet, and
// false is ignored.
void TTabSheet::SetVisible(bool v) {
  if (pageControl_) {
    if (v) pageControl_->SetActivePage(this);
    return;
  }
  TWinControl::SetVisible(v);
}

void TTabSheet::ApplyCaption() {
  if (pageControl_) pageControl_->syncTabs();
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner, make<QTabWidget>(), clBtnFace) {
  auto* tw = static_cast<QTabWidget*>(Widget());
  registerWidget(tw->tabBar(), this);
  tw->setFocusPolicy(Qt::StrongFocus);
  tw->tabBar()->setFocusPolicy(Qt::NoFocus);
  // Qt also emits this signal while syncTabs inserts, removes or selects tabs; syncing_ filters
  // those out so that only a switch made by the user counts.
  QObject::connect(tw, &QTabWidget::currentChanged, [this](int i) {
    if (!syncing_) userSelected(i);
  });
  SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
  // Removing the sheets' tabs below must not reach this half-destroyed control.
  Widget()->blockSignals(true);
  // Sheets may outlive this control. With their link cleared, their destructors do not call back
  // into removeSheet.
  for (TTabSheet* s : pages_) s->pageControl_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

QWidget* TPageControl::ClientWidget() const { return Widget(); }

void TPageControl::insertSheet(TTabSheet* sheet) {
  sheet->pageControl_ = this;
  pages_.push_back(sheet);
  // The flag is written directly because SetVisible would turn into a page switch. Only the first
  // sheet with a visible tab becomes active on insertion, and no OnShow is raised for it.
  sheet->visible_ = false;
  if (!active_ && sheet->tabVisible_) active_ = sheet, sheet->visible_ = true;
  syncTabs();
}

// When the active sheet leaves, the first page with a visible tab takes over, not the nearest
// neighbour. None of the page events fire on this path.
void TPageControl::removeSheet(TTabSheet* sheet) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), sheet), pages_.end());
  sheet->pageControl_ = nullptr;
  if (active_ == sheet) {
    active_ = nullptr;
    for (TTabSheet* s : pages_)
      if (s->tabVisible_) {
        active_ = s;
        s->visible_ = true;
        break;
      }
  }
  syncTabs();
}

// Brings the Qt tabs in line with pages_, tabVisible_ and the captions; call it after changing any
// of them. Removing a tab only detaches its page widget, so a hidden sheet keeps its contents.
void TPageControl::syncTabs() {
  auto* tw = static_cast<QTabWidget*>(Widget());
  syncing_ = true;
  // Only the tabs that come or go are touched: taking the current page out and back would move
  // the focus off the control that has it.
  std::vector<QWidget*> wanted;
  for (TTabSheet* s : pages_)
    if (s->tabVisible_ && s->Widget()) wanted.push_back(s->Widget());
  // Runs backwards so that a removal does not shift the indexes still to be visited.
  for (int i = tw->count() - 1; i >= 0; --i)
    if (std::find(wanted.begin(), wanted.end(), tw->widget(i)) == wanted.end()) tw->removeTab(i);
  // After step i, tabs 0 to i match the wanted order. Going from A, B, C to B, A, C takes B out,
  // inserts it at 0, and finds the other two already in place.
  for (int i = 0; i < int(wanted.size()); ++i) {
    if (i < tw->count() && tw->widget(i) == wanted[size_t(i)]) continue;
    if (const int at = tw->indexOf(wanted[size_t(i)]); at >= 0) tw->removeTab(at);
    tw->insertTab(i, wanted[size_t(i)], QString());
  }
  for (TTabSheet* s : pages_)
    if (const int at = s->Widget() ? tw->indexOf(s->Widget()) : -1; at >= 0) tw->setTabText(at, s->Caption());
  if (active_ && active_->tabVisible_) tw->setCurrentWidget(active_->Widget());
  syncing_ = false;
}

// The one path for switching pages. A user's switch asks OnChanging first and ends with OnChange;
// a switch from code skips both, but OnHide and OnShow fire either way. OnHide still sees the old
// active page, OnShow the new one.
void TPageControl::activate(TTabSheet* page, bool byUser) {
  if (page == active_) return;
  TTabSheet* old = active_;
  if (byUser && OnChanging) {
    bool allow = true;
    OnChanging(this, allow);
    if (!allow) {
      // Qt has already moved to the clicked tab, so a refusal has to select the old page again.
      syncTabs();
      return;
    }
  }
  if (old) {
    old->visible_ = false;
    if (old->OnHide) old->OnHide(old);
  }
  active_ = page;
  if (page) page->visible_ = true;
  syncTabs();
  if (page && page->OnShow) page->OnShow(page);
  if (byUser && OnChange) OnChange(this);
}

// Finds the sheet by its widget, because a tab index skips hidden pages and cannot be used to
// index pages_.
void TPageControl::userSelected(int tabIndex) {
  auto* tw = static_cast<QTabWidget*>(Widget());
  QWidget* w = tw->widget(tabIndex);
  for (TTabSheet* s : pages_)
    if (s->Widget() == w) {
      Application->Guard([this, s] { activate(s, true); });
      return;
    }
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->pageControl_ != this) return;
  activate(page, false);
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) {
  SetActivePage(index >= 0 && index < PageCount() ? pages_[size_t(index)] : nullptr);
}

// Walks round the pages, wrapping at the ends, and tries the current one last, so it can return
// the page it was given. It returns nullptr when there are no pages or none passes the visibility
// test.
TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
  if (pages_.empty()) return nullptr;
  const int n = int(pages_.size());
  auto it = std::find(pages_.begin(), pages_.end(), current);
  // For an unknown or null page the walk starts just outside the list, so that the first step
  // lands on the first page going forward or on the last going back.
  const int start = it == pages_.end() ? (goForward ? -1 : n) : int(it - pages_.begin());
  for (int step = 1; step <= n; ++step) {
    // Adding n before the second remainder handles negative values: going back from page 0 of 3
    // gives -1, then 2.
    const int i = (((goForward ? start + step : start - step) % n) + n) % n;
    if (!checkTabVisible || pages_[size_t(i)]->tabVisible_) return pages_[size_t(i)];
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool goForward) {
  // Counts as a user's switch, so OnChanging may refuse it and OnChange reports it.
  if (TTabSheet* p = FindNextPage(active_, goForward, true)) activate(p, true);
}

// ---------------------------------------------------------------- toolbars

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner, make<QFrame>(), clBtnFace) {
  SetTabStop(false);
  SetAlign(alTop);
  SetHeight(29);
}

void TToolBar::SetButtonWidth(int w) {
  buttonWidth_ = w;
  Arrange();
}

void TToolBar::SetButtonHeight(int h) {
  buttonHeight_ = h;
  Arrange();
}

// Places the visible children side by side in control order, in a single row that does not wrap.
// Hidden ones leave no gap. With a button width of 23, a button, a separator and another button
// start at 0, 23 and 31.
void TToolBar::Arrange() {
  int x = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible() || !c->Widget()) continue;
    auto* tb = dynamic_cast<TToolButton*>(c);
    const bool sep = tb && (tb->Style() == tbsSeparator || tb->Style() == tbsDivider);
    // A speed button grows past the bar's width when its caption and glyph need it.
    const bool speed = dynamic_cast<TSpeedButton*>(c) != nullptr;
    const int w = sep ? 8
                  : tb ? buttonWidth_
                  : speed ? std::max(buttonWidth_, c->Widget()->sizeHint().width())
                          : c->Width();
    c->Widget()->setGeometry(x, 0, w, sep ? buttonHeight_ : (tb ? buttonHeight_ : std::max(c->Height(), 1)));
    // A divider is the separator's gap with an etched line down its middle.
    if (auto* linha = tb ? c->Widget()->findChild<QFrame*>(QStringLiteral("divisor"), Qt::FindDirectChildrenOnly) : nullptr)
      linha->setGeometry(w / 2 - 1, 3, 2, std::max(buttonHeight_ - 6, 1));
    x += w;
  }
}

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner, make<QToolButton>(), clBtnFace) {
  auto* b = static_cast<QToolButton*>(Widget());
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  SetParentColor(true);
  QObject::connect(b, &QToolButton::clicked, [this] { Application->Guard([this] { Click(); }); });
}

void TToolButton::ApplyCaption() { static_cast<QToolButton*>(Widget())->setText(Caption()); }

// The etched line of a divider is created the first time it is needed and then only shown or
// hidden. Arrange finds it by its object name, so the name must be the same in both places.
void TToolButton::SetStyle(TToolButtonStyle s) {
  style_ = s;
  auto* b = static_cast<QToolButton*>(Widget());
  b->setEnabled(s != tbsSeparator && s != tbsDivider && Enabled());
  b->setCheckable(s == tbsCheck);
  QFrame* linha = b->findChild<QFrame*>(QStringLiteral("divisor"), Qt::FindDirectChildrenOnly);
  if (s == tbsDivider && !linha) {
    linha = new QFrame(b);
    linha->setObjectName(QStringLiteral("divisor"));
    linha->setFrameShape(QFrame::VLine);
    linha->setFrameShadow(QFrame::Sunken);
  }
  // Needed even for a new line, because Qt keeps a child hidden when it is added to a parent
  // already on screen.
  if (linha) linha->setVisible(s == tbsDivider);
  if (auto* tb = dynamic_cast<TToolBar*>(Parent())) tb->Arrange();
}

void TToolButton::SetDown(bool v) {
  down_ = v;
  static_cast<QToolButton*>(Widget())->setChecked(v);
}

void TToolButton::SetParent(TWinControl* parent) {
  TControl::SetParent(parent);
  if (auto* tb = dynamic_cast<TToolBar*>(parent)) tb->Arrange();
}

void TToolButton::SetVisible(bool v) {
  TControl::SetVisible(v);
  // Hidden children take no room, so the remaining ones have to close up or make way.
  if (auto* tb = dynamic_cast<TToolBar*>(Parent())) tb->Arrange();
}

// ---------------------------------------------------------------- status bar

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner, make<QStatusBar>(), clBtnFace) {
  SetTabStop(false);
  SetAlign(alBottom);
  SetHeight(19);
}

void TStatusBar::SetSimpleText(const QString& t) {
  simpleText_ = t;
  static_cast<QStatusBar*>(Widget())->showMessage(t);
}

// ---------------------------------------------------------------- rich log memo

class RichLines : public TControlStrings {
public:
  RichLines(TCustomRichEdit* o, QTextEdit* e) : owner(o), edit(e) {}
  // An empty Qt document still has one block, which must not count as a line.
  int Count() const override { return edit->document()->isEmpty() ? 0 : edit->document()->blockCount(); }
  QString Strings(int i) const override {
    if (i < 0 || i >= Count()) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
    return edit->document()->findBlockByNumber(i).text();
  }
  void SetStrings(int i, const QString& s) override {
    QTextCursor c(edit->document()->findBlockByNumber(i));
    // This selection includes the paragraph break before the line. The two moves below narrow it
    // to the line's own text; otherwise the replacement would join it to the line above.
    c.select(QTextCursor::BlockUnderCursor);
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(s);
  }
  // Adds text in the current selAttributes_ and records its colour for LineColor. An empty
  // document already has a block to write into, appending opens a new block first, and inserting
  // in the middle writes before the old line and then splits it off below.
  void Insert(int i, const QString& s) override {
    const int n = Count();
    i = std::clamp(i, 0, n);
    const int antes = edit->document()->blockCount();
    QTextCharFormat fmt;
    fmt.setForeground(toQColor(owner->selAttributes_.Color()));
    fmt.setFontWeight(owner->selAttributes_.Style() & fsBold ? QFont::Bold : QFont::Normal);
    fmt.setFontItalic(owner->selAttributes_.Style() & fsItalic);
    QTextCursor c(edit->document());
    if (n == 0) {
      c.insertText(s, fmt);
    } else if (i == n) {
      c.movePosition(QTextCursor::End);
      c.insertBlock();
      c.insertText(s, fmt);
    } else {
      c = QTextCursor(edit->document()->findBlockByNumber(i));
      c.insertText(s, fmt);
      c.insertBlock();
    }
    // A text with line breaks adds a line each: every one gets the colour.
    const int novas = std::max(1, edit->document()->blockCount() - antes + (n == 0 ? 1 : 0));
    auto& cores = owner->lineColors_;
    // The position is capped at the size of the list, which may hold fewer colours than the
    // document has lines.
    cores.insert(cores.begin() + std::min<std::size_t>(std::size_t(i), cores.size()), std::size_t(novas),
                 owner->selAttributes_.Color());
  }
  void Delete(int i) override {
    if (i < 0 || i >= Count()) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
    QTextCursor c(edit->document()->findBlockByNumber(i));
    // Takes the break before the line along with its text, so no blank line stays behind. The
    // first line has no break before it, so the branch below takes the one after it, or just the
    // text when it is the only line.
    c.select(QTextCursor::BlockUnderCursor);
    if (i == 0) {
      c.movePosition(QTextCursor::StartOfBlock);
      c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
      if (Count() == 1) c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
    if (size_t(i) < owner->lineColors_.size()) owner->lineColors_.erase(owner->lineColors_.begin() + i);
  }
  void Clear() override {
    edit->clear();
    owner->lineColors_.clear();
  }
  TCustomRichEdit* owner;
  QTextEdit* edit;
};

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner) : TCustomMemo(AOwner, Kind::Rich) {
  // Set in the body because RichEditWidget is available only once the base class has built the
  // editor.
  lines_ = std::make_unique<RichLines>(this, RichEditWidget());
}

// Reads the colour recorded at insertion, not the document's formatting. Lines with no recorded
// colour report clWindowText.
TColor TCustomRichEdit::LineColor(int index) const {
  return index >= 0 && size_t(index) < lineColors_.size() ? lineColors_[size_t(index)] : clWindowText;
}

TRichEdit::TRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner) {}
