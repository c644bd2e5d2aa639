/*
 * Implements an edit for decimal numbers whose text is the only store of the value: Value() parses
 * it on each call and SetValue() writes it back in fixed form. Typed keys are filtered and
 * sometimes rewrite the text before the key is inserted. An event filter paints the formatted
 * value while the edit is without focus, and leaving the edit is refused while the value is out of
 * range.
 */
#include "module/framework/NumEdit.h"

#include "platform/rtl/SysUtils.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>

namespace {

// The highest of the three bytes is taken as red: 0xFF8000 gives red 255, green 128, blue 0.
QColor ToQColor(TColor c) {
  const std::uint32_t rgb = ColorToRGB(c);
  return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

bool IsDigit(char16_t k) { return k >= u'0' && k <= u'9'; }

// The clipboard keys as characters, where a keyboard sends them so.
constexpr char16_t kBackspace = 8, kCopy = 3, kPaste = 22, kCut = 24;

}  // namespace

// Paints the formatted value while the edit has no focus, and selects all text when a click
// brings the focus in.
class TNumEdit::Painter : public QObject {
public:
  explicit Painter(TNumEdit& edit) : edit_(edit) {}

  // Set by DoEnter and cleared by a zero timer, so a mouse press that arrives just after the focus
  // moved still counts as the entering click.
  bool entering = false;

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* le = static_cast<QLineEdit*>(watched);
    switch (event->type()) {
      case QEvent::Paint:
        // With focus, the line edit paints itself, caret and selection included. Otherwise
        // returning true stops its own painting after ours.
        if (edit_.Focused()) return false;
        paint(*le);
        return true;
      case QEvent::KeyPress: {
        // The clipboard keys work on the text as it is; the filter of typed keys is not theirs.
        auto* key = static_cast<QKeyEvent*>(event);
        // Handled keys end here and do not reach KeyPressed, so pasted text can hold any
        // characters. Value() later skips what it cannot use.
        if (key->matches(QKeySequence::Copy)) le->copy();
        else if (key->matches(QKeySequence::Cut) && !edit_.ReadOnly()) le->cut();
        else if (key->matches(QKeySequence::Paste) && !edit_.ReadOnly()) le->paste();
        else return false;
        return true;
      }
      case QEvent::MouseButtonPress:
        if (!edit_.Focused() || entering) selectOnRelease_ = true;
        return false;
      case QEvent::MouseButtonRelease:
        if (selectOnRelease_) {
          selectOnRelease_ = false;
          // Deferred until the release has been handled, so the line edit's own mouse handling
          // does not undo the selection. With le as context, the call is dropped if the widget is
          // destroyed first.
          QTimer::singleShot(0, le, [le] { le->selectAll(); });
        }
        return false;
      default:
        return false;
    }
  }

private:
  void paint(QLineEdit& le) {
    QPainter p(&le);
    QStyleOptionFrame opt;
    opt.initFrom(&le);
    opt.rect = le.rect();
    opt.lineWidth = le.hasFrame() ? le.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &le) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    le.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, &le);
    QRect inner = le.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &le);
    p.fillRect(inner, ToQColor(edit_.Color()));
    const QMargins m = le.textMargins();
    inner = inner.marginsRemoved(m).adjusted(2, 0, -2, 0);
    p.setFont(le.font());
    p.setPen(edit_.Enabled() ? ToQColor(edit_.Font()->Color()) : ToQColor(clGrayText));
    Qt::Alignment a = Qt::AlignLeft;
    if (edit_.Alignment() == taRightJustify) {
      a = Qt::AlignRight;
      inner.adjust(0, 0, -1, 0);
    } else if (edit_.Alignment() == taCenter) {
      a = Qt::AlignHCenter;
    }
    p.drawText(inner, int(a | Qt::AlignVCenter), edit_.DisplayText());
  }

  TNumEdit& edit_;
  bool selectOnRelease_ = false;
};

TNumEdit::TNumEdit(TComponent* AOwner) : TCustomEdit(AOwner, Kind::Line), painter_(std::make_unique<Painter>(*this)) {
  SetHeight(21);
  TCustomEdit::SetAlignment(taRightJustify);
  LineEdit()->installEventFilter(painter_.get());
}

TNumEdit::~TNumEdit() {
  // The filter object dies with this class's members, before the base part is destroyed, so a
  // widget that still exists must stop using it.
  if (QLineEdit* le = LineEdit()) le->removeEventFilter(painter_.get());
}

QString TNumEdit::Fixed(double v) const { return FloatToStrF(v, ffFixed, 18, decimals_); }

double TNumEdit::Value() const {
  const QString t = Text();
  // A control whose text is still its own name reads as 0. Without this, the digit in a name like
  // Edit1 would be read as 1.
  if (t == Name()) return 0;
  const QChar sep = FormatSettings.DecimalSeparator;
  // The leading zero makes an empty text 0 and ",5" 0.5. With a comma as separator, "-1.234,50"
  // drops the dot, collects "01234.50" and returns -1234.5.
  QString kept = QStringLiteral("0");
  bool separator = false;
  for (const QChar c : t) {
    if (c.isDigit() && c.unicode() < 128) kept += c;
    else if (c == sep && !separator) {
      kept += u'.';
      separator = true;
    }
  }
  const double v = kept.toDouble();
  // The sign counts only at the very start of the text, and zero is never returned as negative.
  return kept != QLatin1String("0") && t.startsWith(u'-') && v != 0 ? -v : v;
}

void TNumEdit::SetValue(double v) {
  SetText(Fixed(v));
  if (Focused()) SelectAll();
  Repaint();
}

void TNumEdit::SetDecimals(std::uint8_t d) {
  // The text is rewritten, so digits are lost for good: 1.238 set to two decimals becomes 1.24,
  // and going back to three gives 1.240.
  const double v = Value();
  decimals_ = d;
  SetText(Fixed(v));
  if (Focused()) SelectAll();
  Repaint();
}

void TNumEdit::SetAlignment(TAlignment a) {
  TCustomEdit::SetAlignment(a);
  if (Focused()) SelectAll();
}

void TNumEdit::SetShowSeparator(bool v) {
  showSeparator_ = v;
  Repaint();
}

QString TNumEdit::DisplayText() const {
  if (Focused()) return Text();
  return FloatToStrF(Value(), showSeparator_ ? ffNumber : ffFixed, 18, decimals_);
}

bool TNumEdit::OutOfRange() const {
  // Both limits at 0 mean no check. Otherwise the limits themselves are allowed: with 0 to 100,
  // 100 passes and 100.01 does not.
  if (minValue_ == 0 && maxValue_ == 0) return false;
  const double v = Value();
  return v > maxValue_ || v < minValue_;
}

void TNumEdit::DoEnter() {
  // Normalises the text before the inherited enter step runs, so handlers called there see the
  // fixed form.
  SetText(Fixed(Value()));
  TCustomEdit::DoEnter();
  SelectAll();
  // A click that brought the focus in selects all too, once the press has placed the caret.
  painter_->entering = true;
  QTimer::singleShot(0, LineEdit(), [p = painter_.get()] { p->entering = false; });
}

void TNumEdit::DoExit() {
  // Abort() leaves by an exception, so the inherited exit step and the repaint run only for an
  // accepted value.
  if (OutOfRange()) {
    if (OnOutOfRange) OnOutOfRange(this);
    else QApplication::beep();
    SelectAll();
    Abort();  // the focus stays here
  }
  TCustomEdit::DoExit();
  Repaint();
}

void TNumEdit::Retype(const QString& text, int caret) {
  QLineEdit* le = LineEdit();
  le->setText(text);
  // The clamp covers callers that pass a caret of -1, as removing the minus does when the caret
  // stands before it.
  le->setCursorPosition(std::clamp(caret, 0, int(text.size())));
  SetModified(true);
}

void TNumEdit::KeyPressed(char16_t& key) {
  // The inherited step comes first and may consume the key by setting it to 0.
  TCustomEdit::KeyPressed(key);
  if (!key) return;
  const char16_t sep = FormatSettings.DecimalSeparator.unicode();
  auto refuse = [&key] {
    QApplication::beep();
    key = 0;
  };
  if (key == u',' || key == u'.') key = sep;
  const bool digit = IsDigit(key);
  if (!(digit || key == u'-' || key == sep || key == kBackspace || key == kCopy || key == kPaste || key == kCut))
    return refuse();

  const QString t = Text();
  const int selStart = SelStart();
  const int selLength = SelLength();
  const bool allSelected = !t.isEmpty() && selLength == int(t.size());
  if (digit && Value() < 0 && selStart == 0 && selLength == 0) return refuse();  // nothing before the minus
  if (key == sep && decimals_ == 0) return refuse();

  if (key == u'-') {
    if (allSelected) return;  // typed over the selection
    const double v = Value();
    // The minus toggles the sign wherever the caret is: "12" with the caret at 1 becomes "-12"
    // with the caret at 2, and a second minus undoes it. A value of 0 is left unchanged.
    if (v > 0) Retype(u'-' + t, selStart + 1);
    else if (v < 0 && t.startsWith(u'-')) Retype(t.mid(1), selStart - 1);
    key = 0;
    return;
  }

  const int sepAt = int(t.indexOf(QChar(sep)));
  if (key == sep) {
    // A second separator is not inserted; the caret just moves past the existing one.
    if (sepAt >= 0 && !allSelected) {
      LineEdit()->setCursorPosition(sepAt + 1);
      key = 0;
    } else if (selLength == 0 && int(t.size()) - selStart > decimals_) {
      // Cuts the tail so that the new separator has at most decimals_ digits after it. With two
      // decimals, "123456" and the caret at 1 becomes "123", and the key, left intact, then makes
      // "1,23".
      Retype(t.left(selStart + decimals_), selStart);
    }
    return;
  }

  // Decimals full: a digit typed among them takes the place of the last one; at the end it
  // is refused. Other keys (backspace, clipboard) are left alone: they must not lose digits.
  if (digit && sepAt >= 0 && selStart > sepAt && selLength == 0 && int(t.size()) - sepAt - 1 >= decimals_) {
    // With two decimals, "1,23" and the caret right after the comma, typing 9 first shortens the
    // text to "1,2"; the key then goes in and gives "1,92".
    if (selStart < int(t.size())) Retype(t.left(t.size() - 1), selStart);
    else refuse();
  }
}
