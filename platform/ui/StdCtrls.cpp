/*
 * Wraps Qt's labels, edits, memos, buttons, check boxes, combos, lists and group boxes in controls
 * that keep their own state and raise their own events. User actions arrive as Qt signals,
 * connected to lambdas that run the event methods inside Application->Guard. Several setters write
 * to the widget under loading_, showing_ or a QSignalBlocker, so that the handlers do not take the
 * write for user input. Inner widgets such as viewports and a combo's line edit are registered
 * with their control and unregistered before they go. Line-based contents go through
 * TControlStrings, whose subclasses here read and write the widget itself.
 */
#include "platform/ui/StdCtrls.h"

#include "platform/rtl/Classes.h"
#include "platform/ui/Bridge_p.h"
#include "platform/ui/Forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <algorithm>
#include <optional>
#include "platform/rtl/SysUtils.h"

using namespace ui::detail;

namespace {

// "&Sair" → "Sair", "A && B" → "A & B": captions drawn without accelerator marks.
QString plainCaption(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      // A doubled mark yields one ampersand and uses up both characters; a single one is dropped,
      // even at the end of the text.
      if (i + 1 < caption.size() && caption[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

// Line edits and check boxes take the focus from the keyboard and the mouse.
template <class W>
W* focusable(W* w) {
  w->setFocusPolicy(Qt::StrongFocus);
  return w;
}

// A combo that can refuse changes while read-only, keeping the focus and the text.
class ComboWidget : public QComboBox {
public:
  // QComboBox has no read-only mode of its own, so the overrides below block the popup, the wheel
  // and the keys while this is set.
  bool readOnly = false;
  void showPopup() override {
    if (!readOnly) QComboBox::showPopup();
  }
  void wheelEvent(QWheelEvent* e) override {
    if (!readOnly) QComboBox::wheelEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Tab and Backtab still pass, so the keyboard can leave a read-only combo.
    if (readOnly && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) return;
    QComboBox::keyPressEvent(e);
  }
};

}  // namespace

// ---------------------------------------------------------------- TControlStrings

int TControlStrings::Add(const QString& s) {
  Insert(Count(), s);
  return Count() - 1;
}

int TControlStrings::IndexOf(const QString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (Strings(i).compare(s, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString TControlStrings::Text() const {
  QString out;
  // Each line gets a break, the last one too: "a" and "b" give "a\r\nb\r\n".
  for (int i = 0; i < Count(); ++i) out += Strings(i) + QStringLiteral("\r\n");
  return out;
}

void TControlStrings::SetText(const QString& text) {
  QString t = text;
  // The pair \r\n is folded first; otherwise the rule for a lone \r would turn it into two breaks.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  QStringList lines = t.split(u'\n');
  // Text() ends with a break, so "a\r\nb\r\n" splits into "a", "b" and an empty piece; dropping
  // that one piece gives back the two lines. Empty text leaves an empty list.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  Assign(lines);
}

void TControlStrings::Assign(const TStringList& list) { Assign(list.ToQStringList()); }

void TControlStrings::Assign(const QStringList& list) {
  // This outer pair covers Clear as well as the adds, so a subclass that buffers can treat
  // clearing and refilling as one change.
  BeginUpdate();
  Clear();
  AddStrings(list);
  EndUpdate();
}

void TControlStrings::AddStrings(const QStringList& list) {
  BeginUpdate();
  for (const QString& s : list) Add(s);
  EndUpdate();
}

QStringList TControlStrings::ToQStringList() const {
  QStringList out;
  for (int i = 0; i < Count(); ++i) out << Strings(i);
  return out;
}

namespace {

// Memo lines over the plain-text document (one block per line).
class MemoLines : public TControlStrings {
public:
  explicit MemoLines(QPlainTextEdit* e) : edit(e) {}
  int Count() const override { return all().size(); }
  QString Strings(int i) const override {
    const QStringList l = all();
    if (i < 0 || i >= l.size()) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
    return l[i];
  }
  void SetStrings(int i, const QString& s) override {
    QStringList l = all();
    if (i < 0 || i >= l.size()) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
    l[i] = s;
    set(l);
  }
  void Insert(int i, const QString& s) override {
    QStringList l = all();
    if (i == l.size() && !updating_) {
      edit->appendPlainText(s);  // keeps a long log cheap
      // If the memo had no lines but the append left more than one block, the document is
      // rewritten from s alone, so no blank line stays in front.
      if (l.isEmpty() && edit->document()->blockCount() > 1) set(QStringList{s});
      return;
    }
    l.insert(std::clamp(i, 0, int(l.size())), s);
    set(l);
  }
  void Delete(int i) override {
    QStringList l = all();
    if (i < 0 || i >= l.size()) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
    l.removeAt(i);
    set(l);
  }
  void Clear() override { set({}); }

protected:
  QStringList all() const {
    if (pending) return *pending;
    const QString t = edit->toPlainText();
    // An empty document has one empty block and counts as no lines, while the text "\n" has two
    // blocks and gives two empty lines.
    return t.isEmpty() && edit->document()->blockCount() <= 1 ? QStringList{} : t.split(u'\n');
  }
  void set(const QStringList& l) {
    if (updating_) {
      pending = l;
      return;
    }
    edit->setPlainText(l.join(u'\n'));
  }
  void Flush() override {
    if (!pending) return;
    QStringList l = std::move(*pending);
    // Reset before the widget is written, because setPlainText raises textChanged, and a handler
    // that reads the lines must get the widget's text, not the moved-out list.
    pending.reset();
    edit->setPlainText(l.join(u'\n'));
  }
  QPlainTextEdit* edit;
  std::optional<QStringList> pending;
};

class ComboItems : public TControlStrings {
public:
  explicit ComboItems(QComboBox* c) : combo(c) {}
  int Count() const override { return combo->count(); }
  QString Strings(int i) const override {
    if (i < 0 || i >= combo->count()) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
    return combo->itemText(i);
  }
  void SetStrings(int i, const QString& s) override { combo->setItemText(i, s); }
  void Insert(int i, const QString& s) override {
    const QSignalBlocker b(combo);
    const QString text = combo->isEditable() ? combo->currentText() : QString();
    combo->insertItem(i, s);
    // Qt selects the first item put into an empty combo; for a non-editable one the index goes
    // back to -1 so that nothing appears chosen.
    if (combo->isEditable()) combo->setEditText(text);
    else if (combo->count() == 1) combo->setCurrentIndex(-1);
  }
  void Delete(int i) override {
    const QSignalBlocker b(combo);
    combo->removeItem(i);
  }
  void Clear() override {
    const QSignalBlocker b(combo);
    const QString text = combo->isEditable() ? combo->currentText() : QString();
    combo->clear();
    if (combo->isEditable()) combo->setEditText(text);
  }
  QComboBox* combo;
};

class ListItems : public TControlStrings {
public:
  explicit ListItems(QListWidget* l) : list(l) {}
  int Count() const override { return list->count(); }
  QString Strings(int i) const override {
    if (i < 0 || i >= list->count()) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
    return list->item(i)->text();
  }
  void SetStrings(int i, const QString& s) override { list->item(i)->setText(s); }
  void Insert(int i, const QString& s) override { list->insertItem(i, s); }
  // takeItem hands ownership to the caller, so the item has to be deleted here; for a bad row it
  // returns null and the delete does nothing.
  void Delete(int i) override { delete list->takeItem(i); }
  void Clear() override { list->clear(); }
  QListWidget* list;
};

}  // namespace

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, make<QLabel>()) {
  SetParentColor(true);
  ApplyLook();
}

void TLabel::ApplyCaption() {
  auto* l = static_cast<QLabel*>(Widget());
  l->setText(plainCaption(Caption()));
  if (autoSize_ && !l->wordWrap()) l->adjustSize();
}

void TLabel::ApplyLook() {
  TControl::ApplyLook();
  // The background is filled just for an opaque label with a colour of its own; otherwise the
  // parent shows through.
  if (auto* w = Widget()) w->setAutoFillBackground(!transparent_ && !ParentColor());
}

void TLabel::SetAlignment(TAlignment a) {
  alignment_ = a;
  auto* l = static_cast<QLabel*>(Widget());
  l->setAlignment((a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
                  Qt::AlignVCenter);
}

bool TLabel::WordWrap() const { return static_cast<QLabel*>(Widget())->wordWrap(); }
void TLabel::SetWordWrap(bool v) { static_cast<QLabel*>(Widget())->setWordWrap(v); }

void TLabel::SetAutoSize(bool v) {
  autoSize_ = v;
  ApplyCaption();
}

void TLabel::SetTransparent(bool v) {
  transparent_ = v;
  ApplyLook();
}

// ---------------------------------------------------------------- TCustomEdit

namespace {
// Maps the kind number to a widget class: 0 a line edit, 1 a plain-text edit, otherwise a rich
// one. The choice must agree with the Kind values, because LineEdit(), PlainEdit() and
// RichEditWidget() cast by kind_ without checking the widget's real type.
QWidget* makeEditWidget(int kind) {
  ensureQt();
  if (kind == 0) return focusable(new QLineEdit);
  if (kind == 1) {
    auto* e = focusable(new QPlainTextEdit);
    e->setTabChangesFocus(true);
    return e;
  }
  auto* e = focusable(new QTextEdit);
  e->setTabChangesFocus(true);
  e->setAcceptRichText(false);
  return e;
}
}  // namespace

TCustomEdit::TCustomEdit(TComponent* AOwner, Kind kind)
    : TWinControl(AOwner, makeEditWidget(int(kind)), clWindow), kind_(kind) {
  ApplyLook();
  if (auto* le = LineEdit()) {
    QObject::connect(le, &QLineEdit::textChanged, [this] { textChanged(); });
    // textEdited fires for user edits alone, so it can mark the text as modified. The two document
    // widgets have no such signal and rely on loading_ to tell a SetText from typing.
    QObject::connect(le, &QLineEdit::textEdited, [this] { modified_ = true; });
  } else if (auto* pe = PlainEdit()) {
    // A scroll area receives mouse input on its viewport, so that inner widget must map to this
    // control as well.
    registerWidget(pe->viewport(), this);
    QObject::connect(pe, &QPlainTextEdit::textChanged, [this] {
      if (!loading_) modified_ = true;
      textChanged();
    });
  } else if (auto* re = RichEditWidget()) {
    registerWidget(re->viewport(), this);
    QObject::connect(re, &QTextEdit::textChanged, [this] {
      if (!loading_) modified_ = true;
      textChanged();
    });
  }
}

TCustomEdit::~TCustomEdit() {
  if (auto* pe = PlainEdit()) unregisterWidget(pe->viewport());
  if (auto* re = RichEditWidget()) unregisterWidget(re->viewport());
}

QLineEdit* TCustomEdit::LineEdit() const { return kind_ == Kind::Line ? static_cast<QLineEdit*>(Widget()) : nullptr; }
QPlainTextEdit* TCustomEdit::PlainEdit() const {
  return kind_ == Kind::Plain ? static_cast<QPlainTextEdit*>(Widget()) : nullptr;
}
QTextEdit* TCustomEdit::RichEditWidget() const { return kind_ == Kind::Rich ? static_cast<QTextEdit*>(Widget()) : nullptr; }

void TCustomEdit::textChanged() {
  if (loading_) return;
  Application->Guard([this] { Change(); });
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

QString TCustomEdit::Text() const {
  if (auto* le = LineEdit()) return le->text();
  QString t = PlainEdit() ? PlainEdit()->toPlainText() : RichEditWidget()->toPlainText();
  return t.replace(u'\n', QLatin1String("\r\n"));
}

// Loads text as a program change: case is applied, loading_ mutes the signal handlers, modified_
// is cleared, and Change runs once if the text differs. Change is called without Guard, so an
// exception reaches the caller.
void TCustomEdit::SetText(const QString& text) {
  const QString before = Text();
  QString t = text;
  if (charCase_ == ecUpperCase) t = t.toUpper();
  else if (charCase_ == ecLowerCase) t = t.toLower();
  loading_ = true;
  if (auto* le = LineEdit()) le->setText(t);
  else {
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (auto* pe = PlainEdit()) pe->setPlainText(t);
    else RichEditWidget()->setPlainText(t);
  }
  loading_ = false;
  modified_ = false;
  // Compared with what the widget now holds, because case, mask or length limit may alter the
  // input: "abc" set over "ABC" in upper case raises nothing.
  if (Text() != before) Change();
}

void TCustomEdit::SetReadOnly(bool v) {
  readOnly_ = v;
  if (auto* le = LineEdit()) le->setReadOnly(v);
  else if (auto* pe = PlainEdit()) pe->setReadOnly(v);
  else RichEditWidget()->setReadOnly(v);
}

void TCustomEdit::SetMaxLength(int v) {
  maxLength_ = v;
  // Zero or less lifts the limit by going back to 32767, QLineEdit's default.
  if (auto* le = LineEdit()) le->setMaxLength(v > 0 ? v : 32767);
}

void TCustomEdit::SetCharCase(TEditCharCase c) {
  charCase_ = c;
  if (c != ecNormal) SetText(Text());
}

void TCustomEdit::SetPasswordChar(char16_t c) {
  if (auto* le = LineEdit()) le->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

void TCustomEdit::SelectAll() {
  if (auto* le = LineEdit()) le->selectAll();
  else if (auto* pe = PlainEdit()) pe->selectAll();
  else RichEditWidget()->selectAll();
}

int TCustomEdit::SelStart() const {
  // The cursor can be at either end of a selection, so with text selected the lower end is
  // returned: selecting 2 to 5 gives 2 in both directions.
  if (auto* le = LineEdit()) return le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
  auto cursor = PlainEdit() ? PlainEdit()->textCursor() : RichEditWidget()->textCursor();
  return cursor.selectionStart();
}

void TCustomEdit::SetSelStart(int v) {
  // Moving the cursor drops the selection, so set SelStart before SelLength.
  if (auto* le = LineEdit()) le->setCursorPosition(v);
  else if (auto* pe = PlainEdit()) {
    auto c = pe->textCursor();
    c.setPosition(v);
    pe->setTextCursor(c);
  }
}

int TCustomEdit::SelLength() const {
  if (auto* le = LineEdit()) return int(le->selectedText().size());
  auto cursor = PlainEdit() ? PlainEdit()->textCursor() : RichEditWidget()->textCursor();
  return cursor.selectionEnd() - cursor.selectionStart();
}

void TCustomEdit::SetSelLength(int v) {
  if (auto* le = LineEdit()) le->setSelection(SelStart(), v);
}

QString TCustomEdit::SelText() const {
  if (auto* le = LineEdit()) return le->selectedText();
  auto cursor = PlainEdit() ? PlainEdit()->textCursor() : RichEditWidget()->textCursor();
  return cursor.selectedText();
}

void TCustomEdit::SetAlignment(TAlignment a) {
  alignment_ = a;
  if (auto* le = LineEdit())
    le->setAlignment((a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
                     Qt::AlignVCenter);
}

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner, Kind::Line) { SetHeight(21); }

// ---------------------------------------------------------------- masks

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner, Kind::Line) { SetHeight(21); }

// Translates the picture character by character into a Qt input mask. For "!99/99/0000;0;" the '!'
// is dropped, 9 becomes 0 and 0 becomes 9, and the empty third field turns into a space as blank,
// giving "00/00/9999; ".
void TCustomMaskEdit::SetEditMask(const QString& mask) {
  editMask_ = mask;
  // The platform's mask: picture;keep literals;blank. Qt swaps the meaning of 0 and 9.
  const QStringList parts = mask.split(u';');
  const QString picture = parts.value(0);
  const QString blank = parts.size() > 2 ? parts[2] : QStringLiteral("_");
  QString qt;
  for (int i = 0; i < picture.size(); ++i) {
    const QChar c = picture[i];
    switch (c.unicode()) {
      case '0': qt += u'9'; break;
      case '9': qt += u'0'; break;
      case 'L': qt += u'A'; break;
      case 'l': qt += u'a'; break;
      case 'A': qt += u'N'; break;
      case 'a': qt += u'n'; break;
      case 'C': qt += u'X'; break;
      case 'c': qt += u'x'; break;
      case '!': break;
      case '\\':
        if (i + 1 < picture.size()) qt += u'\\', qt += picture[++i];
        break;
      case '>':
      case '<':
      case '#': qt += c; break;
      default:
        // Literals that Qt would read as mask codes need a backslash: a literal D becomes \D.
        if (QStringLiteral("90AaNnXxHhBbDd").contains(c)) qt += u'\\';
        qt += c;
    }
  }
  if (auto* le = LineEdit()) le->setInputMask(picture.isEmpty() ? QString() : qt + u';' + (blank.isEmpty() ? QStringLiteral(" ") : blank.left(1)));
}

QString TCustomMaskEdit::EditText() const {
  const QStringList parts = editMask_.split(u';');
  // Without a second field of "0" the literals belong to the value, and the text is returned
  // whole.
  if (parts.size() < 2 || parts[1] != QLatin1String("0")) return Text();
  // Literals of the picture are left out ("!99/99/0000;0;" gives the eight digits).
  QString literais;
  const QString picture = parts[0];
  for (int i = 0; i < picture.size(); ++i) {
    const QChar c = picture[i];
    if (c == u'\\' && i + 1 < picture.size()) literais += picture[++i];
    else if (!QStringLiteral("!<>09#LlAaCc").contains(c)) literais += c;
  }
  QString t;
  // For "12/03/2024" the picture yields two slashes as literals, and dropping them leaves
  // "12032024".
  for (const QChar c : Text())
    if (!literais.contains(c)) t += c;
  return t;
}

TMaskEdit::TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}

// ---------------------------------------------------------------- memos

TCustomMemo::TCustomMemo(TComponent* AOwner, Kind kind) : TCustomEdit(AOwner, kind) {
  // The line list is created here just for the plain kind; for a rich memo lines_ is still unset
  // after this constructor.
  if (auto* pe = PlainEdit()) lines_ = std::make_unique<MemoLines>(pe);
  SetWidth(185);
  SetHeight(89);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::SetWordWrap(bool v) {
  wordWrap_ = v;
  if (auto* pe = PlainEdit()) pe->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  else if (auto* re = RichEditWidget()) re->setLineWrapMode(v ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TCustomMemo::SetScrollBars(TScrollStyle s) {
  scrollBars_ = s;
  // The cast holds for the plain and rich kinds, which are both scroll areas; a memo must not be
  // built with Kind::Line.
  auto* area = static_cast<QAbstractScrollArea*>(Widget());
  area->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
  area->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TCustomMemo::SetWantTabs(bool v) {
  wantTabs_ = v;
  // Qt's flag has the opposite sense: wanting tabs means that Tab no longer changes the focus.
  if (auto* pe = PlainEdit()) pe->setTabChangesFocus(!v);
  else if (auto* re = RichEditWidget()) re->setTabChangesFocus(!v);
}

void TCustomMemo::KeyPressed(char16_t& key) {
  if (key == 13 && !wantReturns_) key = 0;
  else if (key == 9 && wantTabs_) {
    // typed as text by the widget
  }
}

TMemo::TMemo(TComponent* AOwner) : TCustomMemo(AOwner, Kind::Plain) {}

// ---------------------------------------------------------------- buttons

TButton::TButton(TComponent* AOwner) : TButton(AOwner, make<QPushButton>()) {}

// The public constructor delegates here. A widget passed in must be a QPushButton, because it is
// cast without a check here, in ApplyCaption and in SetDefault.
TButton::TButton(TComponent* AOwner, QWidget* widget) : TButtonControl(AOwner, widget, clBtnFace) {
  widget->setFocusPolicy(Qt::StrongFocus);
  auto* b = static_cast<QPushButton*>(widget);
  // Qt would otherwise let a focused button in a dialog become the default by itself; here
  // SetDefault decides that.
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, [this] { Application->Guard([this] { Click(); }); });
  SetBounds(0, 0, 75, 25);
}

// The caption goes in with its marks, since Qt push buttons read & as the accelerator.
void TButton::ApplyCaption() { static_cast<QPushButton*>(Widget())->setText(Caption()); }

void TButton::SetDefault(bool v) {
  default_ = v;
  static_cast<QPushButton*>(Widget())->setDefault(v);
}

void TButton::Click() {
  // The form's modal result is set before the inherited Click, so code run from that Click can
  // still change it.
  if (modalResult_ != 0)
    if (TForm* f = GetParentForm(this)) f->SetModalResult(modalResult_);
  TButtonControl::Click();
}

// ---------------------------------------------------------------- check boxes

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner)
    : TButtonControl(AOwner, focusable(make<QCheckBox>()), clBtnFace) {
  SetParentColor(true);
  auto* cb = static_cast<QCheckBox*>(Widget());
  // clicked comes after the box has changed itself, so the new state is read from the widget and
  // passed to UserToggled.
  QObject::connect(cb, &QCheckBox::clicked, [this, cb] {
    if (showing_) return;
    const auto s = TCheckBoxState(cb->checkState() == Qt::Checked ? cbChecked
                                  : cb->checkState() == Qt::PartiallyChecked ? cbGrayed : cbUnchecked);
    Application->Guard([this, s] { UserToggled(s); });
  });
  SetBounds(0, 0, 97, 17);
}

void TCustomCheckBox::ApplyCaption() { static_cast<QCheckBox*>(Widget())->setText(Caption()); }

// Records and draws a state without raising events; the blocker and showing_ keep the write from
// looking like a click.
void TCustomCheckBox::ShowState(TCheckBoxState s) {
  state_ = s;
  auto* cb = static_cast<QCheckBox*>(Widget());
  showing_ = true;
  const QSignalBlocker block(cb);
  cb->setCheckState(s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  showing_ = false;
}

void TCustomCheckBox::SetState(TCheckBoxState s) {
  // Grayed falls back to unchecked when it is not allowed, so on an unchecked box the request
  // changes nothing and raises no Click.
  if (s == cbGrayed && !allowGrayed_) s = cbUnchecked;
  if (s == state_) {
    ShowState(s);  // the widget may have toggled on its own
    return;
  }
  ShowState(s);
  StateChanged();
}

void TCustomCheckBox::StateChanged() { Click(); }

void TCustomCheckBox::SetAllowGrayed(bool v) {
  allowGrayed_ = v;
  static_cast<QCheckBox*>(Widget())->setTristate(v);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner, focusable(make<QRadioButton>()), clBtnFace) {
  SetParentColor(true);
  auto* rb = static_cast<QRadioButton*>(Widget());
  QObject::connect(rb, &QRadioButton::clicked, [this, rb] {
    if (rb->isChecked()) Application->Guard([this] { SetChecked(true); });
  });
  SetBounds(0, 0, 113, 17);
}

// Read from the widget, because Qt unchecks the other buttons of a group without going through
// SetChecked.
bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(Widget())->isChecked(); }

void TRadioButton::SetChecked(bool v) {
  auto* rb = static_cast<QRadioButton*>(Widget());
  // checked_ is the last recorded state, not the widget's: on a user click Qt has already checked
  // the button, but checked_ is still false, so the test at the end sees a change. A second click
  // finds it true and runs no Click.
  const bool was = checked_;
  checked_ = v;
  {
    const QSignalBlocker block(rb);
    rb->setChecked(v);
  }
  // Qt unchecks sibling buttons in the widgets itself; here their checked_ is cleared so that
  // checking one again later counts as a change.
  if (v && Parent()) {
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
        other->checked_ = false;
  }
  if (v && !was) Click();
}

void TRadioButton::ApplyCaption() { static_cast<QRadioButton*>(Widget())->setText(Caption()); }

// ---------------------------------------------------------------- combo boxes

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner, focusable(make<ComboWidget>()), clWindow) {
  auto* c = Combo();
  c->setEditable(true);
  // Enter in the edit field must not add the typed text to the list.
  c->setInsertPolicy(QComboBox::NoInsert);
  items_ = std::make_unique<ComboItems>(c);
  registerWidget(c->lineEdit(), this);
  QObject::connect(c, &QComboBox::activated, [this](int) {
    if (loading_) return;
    Application->Guard([this] {
      Click();
      Select();
    });
  });
  QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [this] {
    if (!loading_) Application->Guard([this] { Change(); });
  });
  SetBounds(0, 0, 145, 21);
  ApplyLook();
}

TCustomComboBox::~TCustomComboBox() {
  if (auto* le = Combo()->lineEdit()) unregisterWidget(le);
}

QComboBox* TCustomComboBox::Combo() const { return static_cast<QComboBox*>(Widget()); }

QWidget* TCustomComboBox::FocusWidget() const { return Widget(); }

int TCustomComboBox::ItemIndex() const {
  auto* c = Combo();
  // Qt keeps the old index while the user types: with "Blue" chosen and "Blu" in the field, the
  // answer is -1.
  if (c->isEditable() && c->currentIndex() >= 0 && c->currentText() != c->itemText(c->currentIndex())) return -1;
  return c->currentIndex();
}

void TCustomComboBox::SetItemIndex(int index) {
  // loading_ mutes the lambdas while the blocker mutes the combo's own signals; the blocker does
  // not reach the line edit inside.
  loading_ = true;
  const QSignalBlocker b(Combo());
  Combo()->setCurrentIndex(index >= 0 && index < Combo()->count() ? index : -1);
  if (Combo()->isEditable() && index < 0) Combo()->setEditText(QString());
  loading_ = false;
}

QString TCustomComboBox::Text() const { return Combo()->currentText(); }

void TCustomComboBox::SetText(const QString& text) {
  loading_ = true;
  const QSignalBlocker b(Combo());
  auto* c = Combo();
  // MatchFixedString ignores case, so "red" finds "Red"; in an editable combo the text as given is
  // then written over the item's own.
  const int i = c->findText(text, Qt::MatchFixedString);
  if (c->isEditable()) {
    if (i >= 0) c->setCurrentIndex(i);
    c->setEditText(text);
  } else {
    c->setCurrentIndex(i);
  }
  loading_ = false;
}

// Changing editability creates or drops the inner line edit, so the old one is unregistered first,
// the one present afterwards gets the registration and the read-only flag, and the saved text is
// put back at the end.
void TCustomComboBox::SetStyle(TComboBoxStyle s) {
  style_ = s;
  auto* c = Combo();
  const QString text = c->currentText();
  if (auto* le = c->lineEdit()) unregisterWidget(le);
  c->setEditable(s == csDropDown || s == csSimple);
  if (auto* le = c->lineEdit()) {
    registerWidget(le, this);
    le->setReadOnly(readOnly_);
    QObject::connect(le, &QLineEdit::textEdited, [this] {
      if (!loading_) Application->Guard([this] { Change(); });
    });
  }
  SetText(text);
}

void TCustomComboBox::SetReadOnly(bool v) {
  readOnly_ = v;
  // This flag blocks the list, the wheel and the keys on the combo; the line edit needs its own
  // read-only setting for typing.
  static_cast<ComboWidget*>(Combo())->readOnly = v;
  if (auto* le = Combo()->lineEdit()) le->setReadOnly(v);
}

void TCustomComboBox::SetDropDownCount(int n) {
  dropDownCount_ = n;
  Combo()->setMaxVisibleItems(std::max(1, n));
}

void TCustomComboBox::SetSorted(bool v) {
  sorted_ = v;
  if (v) Combo()->model()->sort(0);
}

void TCustomComboBox::Clear() {
  // Clearing the items keeps the edit text, so the index and the text must be reset separately.
  items_->Clear();
  SetItemIndex(-1);
  SetText(QString());
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

// OnSelect takes the place of OnChange for a picked entry; without a handler the pick is reported
// through Change.
void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
  else Change();
}

TComboBox::TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}

// ---------------------------------------------------------------- list boxes

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner, focusable(make<QListWidget>()), clWindow) {
  items_ = std::make_unique<ListItems>(static_cast<QListWidget*>(Widget()));
  registerWidget(static_cast<QListWidget*>(Widget())->viewport(), this);
  // itemClicked comes from the mouse, so setting ItemIndex from code runs no Click.
  QObject::connect(static_cast<QListWidget*>(Widget()), &QListWidget::itemClicked,
                   [this] { Application->Guard([this] { Click(); }); });
  ApplyLook();
}

TCustomListBox::~TCustomListBox() { unregisterWidget(static_cast<QListWidget*>(Widget())->viewport()); }

int TCustomListBox::ItemIndex() const { return static_cast<QListWidget*>(Widget())->currentRow(); }
void TCustomListBox::SetItemIndex(int index) { static_cast<QListWidget*>(Widget())->setCurrentRow(index); }

void TCustomListBox::SetMultiSelect(bool v) {
  multiSelect_ = v;
  static_cast<QListWidget*>(Widget())->setSelectionMode(v ? QAbstractItemView::ExtendedSelection
                                                          : QAbstractItemView::SingleSelection);
}

bool TCustomListBox::Selected(int index) const {
  auto* item = static_cast<QListWidget*>(Widget())->item(index);
  // item() returns null for a row out of range, which reads as not selected.
  return item && item->isSelected();
}

void TCustomListBox::SetSelected(int index, bool v) {
  if (auto* item = static_cast<QListWidget*>(Widget())->item(index)) item->setSelected(v);
}

int TCustomListBox::SelCount() const { return int(static_cast<QListWidget*>(Widget())->selectedItems().size()); }

TListBox::TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

// ---------------------------------------------------------------- group boxes

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TWinControl(AOwner, make<QGroupBox>(), clBtnFace) {
  // The box is a container, so Tab goes to the controls inside rather than to the box.
  SetTabStop(false);
  SetParentColor(true);
  SetBounds(0, 0, 185, 105);
}

// The accelerator marks are removed, as for labels, so the title shows plain text.
void TCustomGroupBox::ApplyCaption() { static_cast<QGroupBox*>(Widget())->setTitle(plainCaption(Caption())); }

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
