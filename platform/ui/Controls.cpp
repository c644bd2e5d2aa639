/*
 * Backs each control with one Qt widget and carries ownership, parenting, colours, alignment and
 * keyboard handling for it. A control registers its widget when it is built; from then on a single
 * event filter shared by the process looks up the control behind each Qt event and calls its
 * handlers or its form. Owners and parents are separate chains: either may delete a control, and
 * the destructors take it out of the lists that hold it. Changes of parent, bounds, visibility or
 * alignment end in a realign of the parent, while font and colour changes end in a new palette and
 * font on the widget.
 */
#include "platform/ui/Controls.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Bridge_p.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cxxabi.h>
#include <typeinfo>

namespace ui::detail {
namespace {

// One filter for every control widget: Qt events in, platform events out.
class EventBridge : public QObject {
public:
  // Widget to control. Entries are added by registerWidget and taken out before a control deletes
  // its widget; a widget that is not in here passes through the filter untouched.
  QHash<const QObject*, TControl*> map;
  // True while a replacement key is being sent to the widget, so that the filter lets it through
  // instead of running the key handlers on it a second time.
  bool resending = false;
  // Used for comparing addresses and never dereferenced, because the event is gone once Qt has
  // finished with it.
  const QEvent* lastKey = nullptr;
  QPointer<QWidget> lastKeyTarget;

  // Returning true ends the event here; returning false lets the widget handle it as usual.
  bool eventFilter(QObject* obj, QEvent* ev) override {
    TControl* c = map.value(obj);
    if (!c) return false;
    switch (ev->type()) {
      case QEvent::KeyPress: {
        if (resending) return false;
        // A key the widget ignored travels up to its parents: it was dispatched already.
        auto* w = qobject_cast<QWidget*>(obj);
        // Qt offers the same event object to the parents of a widget that ignored it. The same
        // address on an ancestor of the first target therefore means the same key press, while a
        // hit on the first target itself counts as a new one.
        if (ev == lastKey && w && lastKeyTarget && w != lastKeyTarget && w->isAncestorOf(lastKeyTarget))
          return false;
        lastKey = ev;
        lastKeyTarget = w;
        if (auto* wc = dynamic_cast<TWinControl*>(c)) return key(wc, static_cast<QKeyEvent*>(ev), obj);
        return false;
      }
      case QEvent::KeyRelease:
        if (obj == lastKeyTarget) lastKey = nullptr;  // that key is over
        return false;
      case QEvent::FocusIn:
        if (auto* wc = dynamic_cast<TWinControl*>(c)) {
          auto* fe = static_cast<QFocusEvent*>(ev);
          // Coming back to the window or closing a popup returns the focus to where it was, so the
          // form is not told of a new entry.
          if (fe->reason() == Qt::ActiveWindowFocusReason || fe->reason() == Qt::PopupFocusReason) return false;
          if (TForm* f = GetParentForm(wc); f && f != wc) f->HandleQtFocusIn(wc);
        }
        return false;
      case QEvent::MouseButtonDblClick:
        Application->Guard([c] { c->DblClick(); });
        return false;
      case QEvent::ContextMenu:
        // The nearest menu wins: the control's own first, then that of each parent. Returning true
        // keeps the widget from opening a context menu of its own as well.
        for (TControl* x = c; x; x = x->Parent()) {
          if (TPopupMenu* m = x->PopupMenu()) {
            auto* ce = static_cast<QContextMenuEvent*>(ev);
            m->Popup(ce->globalPos().x(), ce->globalPos().y());
            return true;
          }
        }
        return false;
      case QEvent::Resize:
        // Placing the children resizes their widgets, which brings those back through this case,
        // so nested aligned controls are laid out level by level.
        if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->Realign();
        if (auto* f = dynamic_cast<TForm*>(c); f && f->OnResize && obj == f->Widget())
          Application->Guard([f] { f->OnResize(f); });
        return false;
      case QEvent::Close:
        if (auto* f = dynamic_cast<TForm*>(c); f && obj == f->Widget()) {
          // Qt must not close the window by itself. The event is refused and kept from the widget,
          // and the form is asked instead.
          ev->ignore();
          f->HandleQtCloseRequest();
          return true;
        }
        return false;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        if (auto* f = dynamic_cast<TForm*>(c); f && obj == f->Widget())
          f->HandleQtActivation(ev->type() == QEvent::WindowActivate);
        return false;
      default:
        return false;
    }
  }

  // Gives the character for OnKeyPress, or 0 when the key types none, as with the arrows. Tab
  // counts as a character just for controls that want it, and of a longer text the first UTF-16
  // unit is taken.
  static char16_t charOf(const QKeyEvent& e, const TWinControl& c) {
    switch (e.key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: return 13;
      case Qt::Key_Escape: return 27;
      case Qt::Key_Backspace: return 8;
      case Qt::Key_Tab:
      case Qt::Key_Backtab: return c.WantsTab() ? 9 : 0;
      default: break;
    }
    const QString t = e.text();
    return t.isEmpty() ? 0 : char16_t(t.at(0).unicode());
  }

  // Enter clicks a focused button, else the form's Default button; Escape its Cancel button.
  static bool dialogKey(TForm* form, TWinControl* focused, Word k) {
    // A focused button takes Enter even when another one is the Default. Escape skips this block,
    // so the focus has no say in which Cancel button is clicked.
    if (k == VK_RETURN) {
      if (auto* b = dynamic_cast<TButton*>(focused)) {
        b->Click();
        return true;
      }
      // A memo that takes returns needs Enter for its line break, so the Default button is not
      // even looked for.
      if (auto* memo = dynamic_cast<TCustomMemo*>(focused); memo && memo->WantReturns()) return false;
    }
    // The first match in tab order wins; hidden or disabled buttons are passed over.
    for (TWinControl* w : form->TabOrderList()) {
      auto* b = dynamic_cast<TButton*>(w);
      if (b && (k == VK_RETURN ? b->Default() : b->Cancel()) && b->Showing() && b->Enabled()) {
        b->Click();
        return true;
      }
    }
    return false;
  }

  // As on the platform: menu shortcuts first, then the dialog keys (Tab moves on unless the
  // control wants it; Enter and Escape go to the buttons), then OnKeyDown (the form first
  // under KeyPreview), then OnKeyPress.
  bool key(TWinControl* c, QKeyEvent* e, QObject* target) {
    bool consumed = true;  // a failing handler swallows the key
    // Any handler below may delete the control. The token expires with it and is checked before
    // the control is touched again.
    auto life = c->LifeToken();
    Application->Guard([&] {
      Word k = keyCodeOf(*e);
      const TShiftState sh = shiftOf(*e);
      TForm* form = GetParentForm(c);
      if (k) {
        // Each early return in this lambda leaves consumed true, so the widget does not see the
        // key; running through to the last statement is what hands it on. The shortcut carries the
        // modifiers as bits: Ctrl+F5 is 0x74 | 0x4000 = 0x4074.
        if (dispatchShortCut(c, ShortCut(k, sh))) return;
        // Shift+Tab moves backwards. With Ctrl or Alt held, Tab goes on to the handlers like other
        // keys.
        if (k == VK_TAB && !c->WantsTab() && form && !(sh & (ssCtrl | ssAlt))) {
          form->SelectNext(c, !(sh & ssShift), true);
          return;
        }
        if ((k == VK_RETURN || k == VK_ESCAPE) && !sh && form && dialogKey(form, c, k)) return;
        // Handlers get the key by reference. Setting it to 0 here skips the control's own
        // OnKeyDown, OnKeyPress and the widget; another value reaches the control's OnKeyDown but
        // does not change the character, which is read from the Qt event.
        if (form && form != c && form->KeyPreview() && form->OnKeyDown) form->OnKeyDown(form, k, sh);
        if (k && c->OnKeyDown && !life.expired()) c->OnKeyDown(c, k, sh);
        if (k == 0 || life.expired()) return;
      }
      char16_t ch = charOf(*e, *c);
      // Keys without a character skip this block and reach the widget, which is how arrows and
      // Delete keep working inside an edit.
      if (ch) {
        const char16_t typed = ch;
        if (form && form != c && form->KeyPreview() && form->OnKeyPress) form->OnKeyPress(form, ch);
        if (ch && c->OnKeyPress && !life.expired()) c->OnKeyPress(c, ch);
        if (ch && !life.expired()) c->KeyPressed(ch);
        if (ch == 0 || life.expired()) return;
        // For example, a handler that turns '.' into ',' makes ch differ from typed: the original
        // event is swallowed and a new one with the text "," is sent.
        if (ch != typed) {
          // A handler replaced the character: the widget gets the new one.
          QKeyEvent other(QEvent::KeyPress, ch == 13 ? int(Qt::Key_Return) : 0, e->modifiers(),
                          QString(QChar(ch)));
          resending = true;
          QCoreApplication::sendEvent(target, &other);
          resending = false;
          return;
        }
      }
      consumed = false;
    });
    return consumed;
  }
};

EventBridge& bridge() {
  static auto* b = new EventBridge;  // lives as long as the process: widgets may outlive statics
  return *b;
}

}  // namespace

void ensureQt() { Application->Initialize(); }

// ColorToRGB delivers red in the high byte, so 0xFF8000 becomes red 255, green 128, blue 0.
QColor toQColor(TColor color) {
  const std::uint32_t rgb = ColorToRGB(color);
  return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

void registerWidget(QObject* widget, TControl* control) {
  bridge().map.insert(widget, control);
  widget->installEventFilter(&bridge());
}

void unregisterWidget(QObject* widget) { bridge().map.remove(widget); }

TControl* controlOf(const QObject* widget) { return bridge().map.value(widget); }

// Letters, digits and function keys are mapped by their distance from the first of their range,
// which relies on both sides numbering them without gaps: F5 is 112 + 4 = 116.
Word keyCodeOf(const QKeyEvent& e) {
  const int k = e.key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return Word('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return Word('0' + (k - Qt::Key_0));
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return Word(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: return 0;
  }
}

TShiftState shiftOf(const QKeyEvent& e) {
  TShiftState s = 0;
  // Qt reports Shift+Tab as a key of its own, Backtab. It is mapped to VK_TAB, so the Shift has to
  // be put back here for the focus to move backwards.
  if (e.modifiers() & Qt::ShiftModifier || e.key() == Qt::Key_Backtab) s |= ssShift;
  if (e.modifiers() & Qt::ControlModifier) s |= ssCtrl;
  if (e.modifiers() & Qt::AltModifier) s |= ssAlt;
  return s;
}

bool dispatchShortCut(TWinControl* control, TShortCut sc) {
  if (!sc) return false;
  // Menus closer to the control come first, so a shortcut used twice goes to the inner pop-up menu
  // before an outer one or the main menu.
  for (TControl* x = control; x; x = x->Parent())
    if (TPopupMenu* m = x->PopupMenu(); m && m->IsShortCut(sc)) return true;
  if (TForm* f = GetParentForm(control); f && f->Menu() && f->Menu()->IsShortCut(sc)) return true;
  return false;
}

}  // namespace ui::detail

using namespace ui::detail;

// ---------------------------------------------------------------- TObject

QString TObject::ClassName() const {
  // The type name comes mangled, so "5TEdit" has to become "TEdit"; namespaces are then cut off at
  // the last "::". The demangler allocates its result with malloc, hence the free, which does
  // nothing for the null of a failed call.
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
  std::free(plain);
  const int colon = name.lastIndexOf(QLatin1String("::"));
  return colon >= 0 ? name.mid(colon + 2) : name;
}

void TObject::Free() {
  // Has to run before the delete: once the destructors have started, a virtual call no longer
  // reaches the derived class.
  BeforeDestruction();
  delete this;
}

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // The list is moved out first, because a notified component may call RemoveFreeNotification and
  // change it during the loop.
  auto notify = std::move(freeNotifies_);
  for (TComponent* c : notify) {
    c->freeNotifies_.erase(std::remove(c->freeNotifies_.begin(), c->freeNotifies_.end(), this),
                           c->freeNotifies_.end());
    // The derived parts of this object are already destroyed at this point, so a receiver may
    // compare the pointer but not use the control or menu behind it.
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  // The last element is read afresh each round, since deleting one component can remove others,
  // such as the child controls of a parent with the same owner.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    last->BeforeDestruction();
    delete last;  // removes itself from components_
  }
}

void TComponent::AbandonComponents() {
  // Without an owner, a component that is destroyed later no longer reaches back into this object.
  for (TComponent* c : components_) c->owner_ = nullptr;
  components_.clear();
}

void TComponent::SetName(const QString& name) { name_ = name; }

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto it = std::find(owner_->components_.begin(), owner_->components_.end(), this);
  return int(it - owner_->components_.begin());
}

TComponent* TComponent::FindComponent(const QString& name) const {
  // Unnamed components hold an empty name, so an empty search would otherwise return the first of
  // them.
  if (name.isEmpty()) return nullptr;
  for (TComponent* c : components_)
    if (c->name_.compare(name, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* c) {
  // A component has one owner at a time; the previous one drops it and gets its opRemove
  // notification.
  if (c->owner_) c->owner_->RemoveComponent(c);
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it == components_.end()) return;
  components_.erase(it);
  c->owner_ = nullptr;
  Notification(c, opRemove);
}

void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  // The link is stored on both sides, once each, so whichever of the two dies first can remove
  // itself from the other's list. It also means that both get the notification, not just the
  // caller.
  if (std::find(other->freeNotifies_.begin(), other->freeNotifies_.end(), this) == other->freeNotifies_.end())
    other->freeNotifies_.push_back(this);
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end())
    freeNotifies_.push_back(other);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  if (!other) return;
  auto drop = [](std::vector<TComponent*>& v, TComponent* x) { v.erase(std::remove(v.begin(), v.end(), x), v.end()); };
  // Ends the notice in both directions, including one that the other side had asked for.
  drop(other->freeNotifies_, this);
  drop(freeNotifies_, other);
}

// ---------------------------------------------------------------- TControl

struct TControl::WidgetRef {
  // Becomes null by itself when Qt deletes the widget first, for instance along with its Qt
  // parent. That is why the methods test Widget() before using it.
  QPointer<QWidget> widget;
};

TControl::TControl(TComponent* AOwner, QWidget* widget, TColor defaultColor)
    : TComponent(AOwner), widget_(std::make_unique<WidgetRef>()), color_(defaultColor) {
  widget_->widget = widget;
  registerWidget(widget, this);
  font_.OnChange = [this] { ApplyLook(); };
  // Within the constructor this runs the version of this class, not an override, because the
  // derived part does not exist yet.
  ApplyLook();
}

TControl::~TControl() {
  if (TWinControl* old = parent_) {
    // Out of the parent's lists only: the widget is deleted below. Making each child widget a
    // window of its own first walked the whole window's focus chain for every one of them.
    auto& v = old->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    parent_ = nullptr;
    // A parent that is being destroyed deletes its children one by one, and laying out the rest
    // each time would be wasted.
    if (!old->destroying_) old->Realign();
  }
  if (QWidget* w = widget_->widget) {
    // Taken out of the map first, so that events sent while the widget is being deleted do not
    // find a half-destroyed control.
    unregisterWidget(w);
    delete w;
  }
}

QWidget* TControl::Widget() const { return widget_->widget; }

void TControl::Notification(TComponent* component, TOperation op) {
  if (op == opRemove && component == popupMenu_) popupMenu_ = nullptr;
  TComponent::Notification(component, op);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  TWinControl* old = parent_;
  if (old) {
    auto& v = old->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (auto* self = dynamic_cast<TWinControl*>(this)) {
      auto& t = old->tabList_;
      t.erase(std::remove(t.begin(), t.end(), self), t.end());
      // The form must not keep as active a control that is leaving it.
      if (TForm* f = GetParentForm(old); f && f->activeControl_ == self) f->activeControl_ = nullptr;
    }
  }
  parent_ = parent;
  QWidget* w = Widget();
  if (parent) {
    // A new child goes to the end of the child list and of the tab order, also when it comes back
    // to an earlier parent.
    parent->controls_.push_back(this);
    if (auto* self = dynamic_cast<TWinControl*>(this)) parent->tabList_.push_back(self);
    if (w) {
      // Qt moves a widget to 0,0 and hides it when its parent changes, so position and visibility
      // are put back afterwards.
      const QRect g = w->geometry();
      w->setParent(parent->ClientWidget());
      w->setGeometry(g);
      w->setVisible(visible_);
    }
    ApplyLook();
    parent->Realign();
  } else if (w) {
    w->setParent(nullptr);
  }
  if (old) old->Realign();
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (QWidget* w = Widget()) w->setEnabled(enabled);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  // A Qt widget without a parent would open as a window of its own, so until there is a parent the
  // wish is just stored; SetParent applies it.
  if (QWidget* w = Widget(); w && parent_) w->setVisible(visible);
  if (parent_ && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const {
  // Without a form at the top of the chain the answer is false, even if each control on the way is
  // visible.
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
    if (auto* f = dynamic_cast<const TForm*>(c)) return f->Visible();
  }
  return false;
}

int TControl::Left() const { return Widget() ? Widget()->x() : 0; }
int TControl::Top() const { return Widget() ? Widget()->y() : 0; }
int TControl::Width() const { return Widget() ? Widget()->width() : 0; }
int TControl::Height() const { return Widget() ? Widget()->height() : 0; }
void TControl::SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
void TControl::SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
void TControl::SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
void TControl::SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (QWidget* w = Widget()) {
    // For a window, move counts the frame, as x() and y() do for Left and Top; setGeometry would
    // place the inside instead and shift the window by its frame.
    if (w->isWindow()) {
      w->move(left, top);
      w->resize(width, height);
    } else {
      w->setGeometry(left, top, std::max(0, width), std::max(0, height));
    }
  }
  // An aligned control keeps just what its alignment leaves free: under alTop the height stays,
  // while left, top and width are overwritten.
  if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::SetAlign(TAlign a) {
  align_ = a;
  if (parent_) parent_->Realign();
}

void TControl::SetCaption(const QString& caption) {
  caption_ = caption;
  ApplyCaption();
}

void TControl::SetHint(const QString& hint) {
  hint_ = hint;
  // Shown on hover whatever ShowHint says: the screens set hints to be read.
  if (QWidget* w = Widget()) w->setToolTip(hint);
}

void TControl::SetShowHint(bool v) {
  showHint_ = v;
  SetHint(hint_);
}

TColor TControl::Color() const {
  if (parentColor_ && parent_) return parent_->Color();
  return color_;
}

void TControl::SetColor(TColor color) {
  color_ = color;
  parentColor_ = false;
  ApplyLook();
}

void TControl::SetParentColor(bool v) {
  parentColor_ = v;
  ApplyLook();
}

void TControl::ApplyLook() {
  QWidget* w = Widget();
  if (!w) return;
  QPalette pal = w->palette();
  const QColor fg = toQColor(font_.Color());
  // The disabled group is left out, so disabled text keeps the look Qt gives it.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::WindowText, fg);
    pal.setColor(group, QPalette::Text, fg);
    pal.setColor(group, QPalette::ButtonText, fg);
  }
  // Base is set for an own colour but not for an inherited one, so an edit with ParentColor keeps
  // its field background.
  if (!parentColor_) {
    const QColor bg = toQColor(color_);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) pal.setColor(group, role, bg);
  } else if (parent_) {
    const QColor bg = toQColor(parent_->Color());
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (auto role : {QPalette::Window, QPalette::Button}) pal.setColor(group, role, bg);
  }
  w->setPalette(pal);
  w->setAutoFillBackground(!parentColor_);
  QFont f = w->font();
  const TFontStyles st = font_.Style();
  f.setBold(st & fsBold);
  f.setItalic(st & fsItalic);
  f.setUnderline(st & fsUnderline);
  f.setStrikeOut(st & fsStrikeOut);
  if (font_.Size() > 0) f.setPointSize(font_.Size());
  if (!font_.Name().isEmpty()) f.setFamily(font_.Name());
  w->setFont(f);
  // Children that show the parent's colour have copied it into their own palettes, so they must be
  // refreshed too; this recurses down through them.
  if (auto* self = dynamic_cast<TWinControl*>(this))
    for (int i = 0; i < self->ControlCount(); ++i)
      if (self->Controls(i)->ParentColor()) self->Controls(i)->ApplyLook();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  // The old link is dropped before the new one is made, so setting the same menu again still ends
  // with a link. Through it, Notification clears the pointer when the menu is destroyed.
  if (popupMenu_) RemoveFreeNotification(popupMenu_);
  popupMenu_ = menu;
  if (menu) FreeNotification(menu);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::Repaint() {
  if (QWidget* w = Widget()) w->repaint();
}

void TControl::BringToFront() {
  if (QWidget* w = Widget()) w->raise();
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget, TColor defaultColor)
    : TControl(AOwner, widget, defaultColor) {}

TWinControl::~TWinControl() {
  destroying_ = true;  // no realigning for each child that goes
  // Child controls go with their parent, as on the platform.
  while (!controls_.empty()) {
    // Each child removes itself from controls_ in its destructor, which is what ends the loop.
    TControl* child = controls_.back();
    child->BeforeDestruction();
    delete child;
  }
  // Must happen here, while the parent chain still stands: the base destructor that runs next
  // clears parent_.
  if (TForm* f = GetParentForm(this); f && f->activeControl_ == this) f->activeControl_ = nullptr;
  if (Parent()) {
    auto& t = Parent()->tabList_;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
  }
}

QWidget* TWinControl::FocusWidget() const { return Widget(); }
QWidget* TWinControl::ClientWidget() const { return Widget(); }

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& t = Parent()->tabList_;
  auto it = std::find(t.begin(), t.end(), this);
  return it == t.end() ? -1 : int(it - t.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (!Parent()) return;
  auto& t = Parent()->tabList_;
  t.erase(std::remove(t.begin(), t.end(), this), t.end());
  // The range is taken after the control has left the list, so the order counts among its
  // siblings. In A, B, C, moving A to 2 gives B, C, A, and 99 is cut to 2 as well.
  order = std::clamp(order, 0, int(t.size()));
  t.insert(t.begin() + order, this);
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
    if (auto* f = dynamic_cast<const TForm*>(c)) return f->Visible();
  }
  return false;
}

bool TWinControl::Focused() const {
  const TForm* f = GetParentForm(this);
  return f && f->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  TForm* f = GetParentForm(this);
  if (!f) return;
  if (f == this) {
    f->SetActiveControl(f->ActiveControl());
    return;
  }
  // Thrown before the form is asked, so the active control stays as it was.
  if (!CanFocus()) throw Exception(QStringLiteral("Não é possível focar uma janela desabilitada ou invisível"));
  f->SetActiveControl(this);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::Realign() {
  QWidget* client = ClientWidget();
  // Placing children can set off handlers that change bounds and so call back here; the inner call
  // returns at once and the running layout finishes.
  if (!client || realigning_) return;
  realigning_ = true;
  // The space still free. Each aligned child except alClient cuts its strip off, and the next one
  // is placed in what remains.
  QRect r = client->contentsRect();
  auto place = [&](TAlign which) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->Align() == which && c->Visible() && c->Widget()) list.push_back(c);
    // Children on the same side are stacked by their present position, the one nearest that edge
    // first. For the bottom and right the far edge is negated: bottoms at 300 and 260 give -300
    // and -260, so the lower one goes first. Ties keep the order of the child list.
    auto key = [which](TControl* c) {
      switch (which) {
        case alTop: return c->Top();
        case alBottom: return -(c->Top() + c->Height());
        case alLeft: return c->Left();
        case alRight: return -(c->Left() + c->Width());
        default: return 0;
      }
    };
    std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) { return key(a) < key(b); });
    for (TControl* c : list) {
      QWidget* w = c->Widget();
      switch (which) {
        case alTop:
          w->setGeometry(r.left(), r.top(), r.width(), c->Height());
          r.setTop(r.top() + c->Height());
          break;
        case alBottom:
          // QRect's bottom is the last row inside, hence the + 1. With rows 0 to 99 and a height
          // of 20, the child starts at 80 and the free space then ends at 79. The same holds for
          // the right side.
          w->setGeometry(r.left(), r.bottom() - c->Height() + 1, r.width(), c->Height());
          r.setBottom(r.bottom() - c->Height());
          break;
        case alLeft:
          w->setGeometry(r.left(), r.top(), c->Width(), r.height());
          r.setLeft(r.left() + c->Width());
          break;
        case alRight:
          w->setGeometry(r.right() - c->Width() + 1, r.top(), c->Width(), r.height());
          r.setRight(r.right() - c->Width());
          break;
        case alClient:
          // The free space is not reduced, so several alClient children lie on top of each other.
          w->setGeometry(r);
          break;
        default: break;
      }
    }
  };
  // This order settles the corners: top and bottom take the full width, left and right share the
  // height between them, and client gets the rest.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
  realigning_ = false;
}

TForm* GetParentForm(const TControl* control) {
  // The search starts with the control itself, so a form returns itself; callers compare the
  // result with the control where that matters.
  for (const TControl* c = control; c; c = c->Parent())
    if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
  return nullptr;
}
