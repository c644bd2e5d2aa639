#pragma once
// Component and control bases: ownership by owner, parent chain, the properties every
// control shares and the event properties the screens bind their handlers to.
#include "platform/ui/Graphics.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TWinControl;
class TForm;
class TPopupMenu;

using Word = std::uint16_t;

enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = unsigned;

// Virtual key codes as the key events report them.
constexpr Word VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
               VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
               VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
               VK_F1 = 112, VK_F2 = 113, VK_F3 = 114, VK_F4 = 115, VK_F5 = 116, VK_F6 = 117,
               VK_F7 = 118, VK_F8 = 119, VK_F9 = 120, VK_F10 = 121, VK_F11 = 122, VK_F12 = 123;

// Menu shortcuts: key code plus modifier bits.
using TShortCut = Word;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
constexpr TShortCut ShortCut(Word key, TShiftState shift) {
  return TShortCut(key | ((shift & ssShift) ? scShift : 0) | ((shift & ssCtrl) ? scCtrl : 0) |
                   ((shift & ssAlt) ? scAlt : 0));
}

class TObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;

class TObject {
public:
  virtual ~TObject() = default;
  // The class's own name ("TEdit", "TF_NotasEntrada"), as the read-only passes compare it.
  virtual QString ClassName() const;
  // Runs BeforeDestruction (a form's OnDestroy) and deletes the object.
  void Free();
  virtual void BeforeDestruction() {}
};

// Deletes through Free() and clears the pointer.
template <class T>
void FreeAndNil(T*& p) {
  T* q = p;
  p = nullptr;
  if (q) q->Free();
}

enum TOperation { opInsert, opRemove };

// Owner-based lifetime: a component created with an owner is deleted by that owner (last
// created first). Components meant to be held in a unique_ptr are created without owner.
class TComponent : public TObject {
public:
  explicit TComponent(TComponent* AOwner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  QString Name() const { return name_; }
  virtual void SetName(const QString& name);
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int index) const { return components_.at(size_t(index)); }
  int ComponentIndex() const;
  // Owned component by name, ignoring case; nullptr when there is none.
  TComponent* FindComponent(const QString& name) const;
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // Asks to be told (Notification with opRemove) when `other` is destroyed.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);

  // A token that expires with the component, for deferred work that must not outlive it.
  std::weak_ptr<void> LifeToken() const { return life_; }

protected:
  virtual void Notification(TComponent* component, TOperation op) {}
  void DestroyComponents();
  // Forgets the owned components without deleting them (their toolkit is already gone).
  void AbandonComponents();

private:
  TComponent* owner_ = nullptr;
  QString name_;
  int tag_ = 0;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// A visible control over one Qt widget. The widget lives as long as the control.
class TControl : public TComponent {
public:
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible itself and on every parent up to a visible form.
  bool Showing() const;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int v);
  void SetTop(int v);
  virtual void SetWidth(int v);
  virtual void SetHeight(int v);
  void SetBounds(int left, int top, int width, int height);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);

  virtual QString Caption() const { return caption_; }
  virtual void SetCaption(const QString& caption);
  QString Hint() const { return hint_; }
  void SetHint(const QString& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);

  // A control with ParentColor shows (and reports) its parent's colour until it gets its own.
  TColor Color() const;
  virtual void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TFont* Font() { return &font_; }
  const TFont* Font() const { return &font_; }

  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu);

  // Runs OnClick (the platform's Click); exceptions reach the caller.
  virtual void Click();
  virtual void DblClick();
  // Repaints the control now.
  void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

  QWidget* Widget() const;

protected:
  // `widget` is adopted: the control deletes it; `defaultColor` is what the widget shows
  // until the screen sets a colour.
  TControl(TComponent* AOwner, QWidget* widget, TColor defaultColor = clBtnFace);
  virtual void ApplyLook();
  virtual void ApplyCaption() {}
  void Notification(TComponent* component, TOperation op) override;

private:
  friend class TWinControl;
  friend class TForm;
  friend class TPageControl;
  struct WidgetRef;
  std::unique_ptr<WidgetRef> widget_;
  TWinControl* parent_ = nullptr;
  TPopupMenu* popupMenu_ = nullptr;
  bool enabled_ = true;
  bool visible_ = true;
  bool showHint_ = false;
  bool parentColor_ = false;
  TAlign align_ = alNone;
  QString caption_;
  QString hint_;
  TColor color_;
  TFont font_;
};

// A control that can hold other controls and take the focus.
class TWinControl : public TControl {
public:
  ~TWinControl() override;

  int ControlCount() const { return int(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(size_t(index)); }

  bool TabStop() const { return tabStop_; }
  virtual void SetTabStop(bool v) { tabStop_ = v; }
  // Position among the siblings in the tab order (0-based).
  int TabOrder() const;
  void SetTabOrder(int order);

  // Enabled and visible up to a visible form.
  bool CanFocus() const;
  // This control is the active control of its form.
  bool Focused() const;
  // Makes this the form's active control: the previous one's OnExit runs first and may refuse
  // (an exception keeps the focus where it was and reaches the caller).
  virtual void SetFocus();

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // The entry and exit steps run when the focus arrives or leaves (data-aware edits write
  // their field in DoExit before OnExit).
  virtual void DoEnter();
  virtual void DoExit();
  // Tab key moves focus away (memos that want tabs keep it).
  virtual bool WantsTab() const { return false; }
  // Focus widget inside the control (an editable combo's line edit, for instance).
  virtual QWidget* FocusWidget() const;
  // Where child controls are placed (a group box's or tab sheet's inside).
  virtual QWidget* ClientWidget() const;
  // Lays out the children with Align set (top, bottom, left, right, then client).
  void Realign();
  // After the key events: the control's own reaction to a typed character (0 drops it).
  virtual void KeyPressed(char16_t& key) {}

protected:
  TWinControl(TComponent* AOwner, QWidget* widget, TColor defaultColor = clBtnFace);

private:
  friend class TControl;
  friend class TForm;
  bool realigning_ = false;
  bool destroying_ = false;
  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  bool tabStop_ = true;
};

// The form the control sits on (nullptr when none).
TForm* GetParentForm(const TControl* control);
