#pragma once
// Main and pop-up menus with their items and shortcuts.
#include "platform/ui/Controls.h"

class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner = nullptr);
  ~TMenuItem() override;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& c) { caption_ = c; }
  bool IsLine() const { return caption_ == QStringLiteral("-"); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  bool Checked() const { return checked_; }
  void SetChecked(bool v) { checked_ = v; }
  QString Hint() const { return hint_; }
  void SetHint(const QString& h) { hint_ = h; }
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut sc) { shortCut_ = sc; }

  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(size_t(index)); }
  TMenuItem* Parent() const { return parent_; }
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Remove(TMenuItem* item);
  int IndexOf(const TMenuItem* item) const;
  // The enabled, visible item of this subtree bound to `sc` (nullptr when none).
  TMenuItem* FindShortCut(TShortCut sc);

  // Runs OnClick (exceptions reach the caller).
  virtual void Click();
  TNotifyEvent OnClick;

private:
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
  QString caption_;
  QString hint_;
  TShortCut shortCut_ = scNone;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
};

class TMenu : public TComponent {
public:
  explicit TMenu(TComponent* AOwner = nullptr);
  ~TMenu() override;
  // The invisible root item whose children are the menu's entries.
  TMenuItem* Items() const { return root_.get(); }
  // Runs the item bound to `sc`; false when there is none.
  bool IsShortCut(TShortCut sc);

private:
  std::unique_ptr<TMenuItem> root_;
};

class TMainMenu : public TMenu {
public:
  using TMenu::TMenu;
};

class TPopupMenu : public TMenu {
public:
  using TMenu::TMenu;
  // Shows the menu at screen coordinates and runs the chosen item.
  void Popup(int x, int y);
  TNotifyEvent OnPopup;
};

// "Ctrl+S", "Esc", "F3", "Alt+Enter" → shortcut; unknown text gives scNone.
TShortCut TextToShortCut(const QString& text);
QString ShortCutToText(TShortCut sc);
