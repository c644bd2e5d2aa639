#pragma once
// Page controls with their tab sheets, toolbars, status bars and the rich log memo.
#include "platform/ui/StdCtrls.h"

class TPageControl;

class TTabSheet : public TWinControl {
public:
  explicit TTabSheet(TComponent* AOwner = nullptr);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* pc);
  void SetParent(TWinControl* parent) override;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  int PageIndex() const;
  void SetPageIndex(int index);
  int TabIndex() const;
  // A sheet counts as visible while it is the active page.
  void SetVisible(bool v) override;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

protected:
  void ApplyCaption() override;

private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TWinControl {
public:
  explicit TPageControl(TComponent* AOwner = nullptr);
  ~TPageControl() override;
  int PageCount() const { return int(pages_.size()); }
  TTabSheet* Pages(int index) const { return pages_.at(size_t(index)); }
  TTabSheet* ActivePage() const { return active_; }
  // From code: no OnChanging/OnChange, as on the platform.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // Next visible page after `current` (wraps).
  TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
  void SelectNextPage(bool goForward);
  QWidget* ClientWidget() const override;

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

private:
  friend class TTabSheet;
  void insertSheet(TTabSheet* sheet);
  void removeSheet(TTabSheet* sheet);
  void activate(TTabSheet* page, bool byUser);
  void syncTabs();
  void userSelected(int tabIndex);
  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
  bool syncing_ = false;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// Lays its buttons out left to right, in creation order.
class TToolBar : public TWinControl {
public:
  explicit TToolBar(TComponent* AOwner = nullptr);
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int w);
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int h);
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool v) { showCaptions_ = v; }
  bool Flat() const { return flat_; }
  void SetFlat(bool v) { flat_ = v; }
  // Places the buttons (after any change of their number, size or visibility).
  void Arrange();

private:
  int buttonWidth_ = 23;
  int buttonHeight_ = 22;
  bool showCaptions_ = false;
  bool flat_ = true;
};

class TToolButton : public TControl {
public:
  explicit TToolButton(TComponent* AOwner = nullptr);
  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle s);
  bool Down() const { return down_; }
  void SetDown(bool v);
  void SetParent(TWinControl* parent) override;
  void SetVisible(bool v) override;

protected:
  void ApplyCaption() override;

private:
  TToolButtonStyle style_ = tbsButton;
  bool down_ = false;
};

class TStatusBar : public TWinControl {
public:
  explicit TStatusBar(TComponent* AOwner = nullptr);
  QString SimpleText() const { return simpleText_; }
  void SetSimpleText(const QString& t);

private:
  QString simpleText_;
};

// The attributes the next added line is written with.
class TTextAttributes {
public:
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles s) { style_ = s; }

private:
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
};

// The log memo: each added line keeps the colour SelAttributes had when it was added.
class TCustomRichEdit : public TCustomMemo {
public:
  TTextAttributes* SelAttributes() { return &selAttributes_; }
  // Colour of line `index` as added (clWindowText for plain text).
  TColor LineColor(int index) const;

protected:
  explicit TCustomRichEdit(TComponent* AOwner);

private:
  friend class RichLines;
  TTextAttributes selAttributes_;
  std::vector<TColor> lineColors_;
};

class TRichEdit : public TCustomRichEdit {
public:
  explicit TRichEdit(TComponent* AOwner = nullptr);
};
