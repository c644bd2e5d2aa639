#pragma once
// Standard controls: labels, edits, memos, buttons, check and radio boxes, combo boxes and
// group boxes, with the class tree the control-enabling routines tell apart.
#include "platform/ui/Controls.h"

#include <QStringList>

class TStringList;

// Lines or items of a control, read and written through to the widget.
class TControlStrings {
public:
  virtual ~TControlStrings() = default;
  virtual int Count() const = 0;
  virtual QString Strings(int index) const = 0;
  virtual void SetStrings(int index, const QString& s) = 0;
  virtual void Insert(int index, const QString& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  QString operator[](int index) const { return Strings(index); }
  int Add(const QString& s);
  int IndexOf(const QString& s) const;  // ignoring case
  // Lines joined with "\r\n" (each line ends with one), as the platform's Text.
  QString Text() const;
  void SetText(const QString& text);
  void Assign(const TStringList& list);
  void Assign(const QStringList& list);
  void AddStrings(const QStringList& list);
  QStringList ToQStringList() const;
  // Updates pile up and reach the widget once at EndUpdate.
  void BeginUpdate() { ++updating_; }
  void EndUpdate() { if (--updating_ == 0) Flush(); }

protected:
  virtual void Flush() {}
  int updating_ = 0;
};

// A plain label (no focus). FocusControl is what its accelerator focuses.
class TLabel : public TControl {
public:
  explicit TLabel(TComponent* AOwner = nullptr);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  bool WordWrap() const;
  void SetWordWrap(bool v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* c) { focusControl_ = c; }

protected:
  void ApplyCaption() override;
  void ApplyLook() override;

private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  bool transparent_ = true;
  TWinControl* focusControl_ = nullptr;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Every edit: single-line ones (TEdit, TMaskEdit, the data-aware edits) and memos.
class TCustomEdit : public TWinControl {
public:
  ~TCustomEdit() override;
  virtual QString Text() const;
  virtual void SetText(const QString& text);
  bool ReadOnly() const { return readOnly_; }
  virtual void SetReadOnly(bool v);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase c);
  void SetPasswordChar(char16_t c);
  void SelectAll();
  int SelStart() const;
  void SetSelStart(int v);
  int SelLength() const;
  void SetSelLength(int v);
  QString SelText() const;
  void Clear() { SetText(QString()); }
  // Changed by the user since the text was last set from code.
  bool Modified() const { return modified_; }
  void SetModified(bool v) { modified_ = v; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);

  TNotifyEvent OnChange;

protected:
  enum class Kind { Line, Plain, Rich };
  TCustomEdit(TComponent* AOwner, Kind kind);
  // Text changed (by the user or by code): OnChange.
  virtual void Change();
  bool Loading() const { return loading_; }
  class QLineEdit* LineEdit() const;
  class QPlainTextEdit* PlainEdit() const;
  class QTextEdit* RichEditWidget() const;

private:
  void textChanged();
  Kind kind_;
  bool readOnly_ = false;
  bool modified_ = false;
  bool loading_ = false;
  int maxLength_ = 0;
  TEditCharCase charCase_ = ecNormal;
  TAlignment alignment_ = taLeftJustify;
};

class TEdit : public TCustomEdit {
public:
  explicit TEdit(TComponent* AOwner = nullptr);
};

// Edit with a mask in the platform's notation ("!99/99/9999;1;_").
class TCustomMaskEdit : public TCustomEdit {
public:
  QString EditMask() const { return editMask_; }
  void SetEditMask(const QString& mask);
  // The text without the mask's literals when the mask says so.
  QString EditText() const;

protected:
  explicit TCustomMaskEdit(TComponent* AOwner);

private:
  QString editMask_;
};

class TMaskEdit : public TCustomMaskEdit {
public:
  explicit TMaskEdit(TComponent* AOwner = nullptr);
};

class TCustomMemo : public TCustomEdit {
public:
  ~TCustomMemo() override;
  TControlStrings* Lines() const { return lines_.get(); }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool v) { wantReturns_ = v; }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool v);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle s);
  bool WantsTab() const override { return wantTabs_; }
  void KeyPressed(char16_t& key) override;

protected:
  TCustomMemo(TComponent* AOwner, Kind kind);
  std::unique_ptr<TControlStrings> lines_;

private:
  bool wordWrap_ = true;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  TScrollStyle scrollBars_ = ssNone;
};

class TMemo : public TCustomMemo {
public:
  explicit TMemo(TComponent* AOwner = nullptr);
};

class TButtonControl : public TWinControl {
protected:
  using TWinControl::TWinControl;
};

class TButton : public TButtonControl {
public:
  explicit TButton(TComponent* AOwner = nullptr);
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
  // Runs OnClick and hands the button's ModalResult to its form.
  void Click() override;

protected:
  TButton(TComponent* AOwner, QWidget* widget);
  void ApplyCaption() override;

private:
  int modalResult_ = 0;
  bool default_ = false;
  bool cancel_ = false;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// Check boxes: changing the state, by the user or from code, runs OnClick.
class TCustomCheckBox : public TButtonControl {
public:
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  virtual void SetState(TCheckBoxState s);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a) { alignment_ = a; }

protected:
  explicit TCustomCheckBox(TComponent* AOwner);
  void ApplyCaption() override;
  // The state changed: the data-aware box writes its field here, then OnClick runs.
  virtual void StateChanged();
  // Shows a state without running anything (a data-aware box reading its field).
  void ShowState(TCheckBoxState s);
  // The user clicked the box into state `s`.
  virtual void UserToggled(TCheckBoxState s) { SetState(s); }

private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  bool showing_ = false;
  TAlignment alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
public:
  explicit TCheckBox(TComponent* AOwner = nullptr);
};

class TRadioButton : public TButtonControl {
public:
  explicit TRadioButton(TComponent* AOwner = nullptr);
  bool Checked() const;
  // Checking one unchecks its siblings; becoming checked runs OnClick.
  void SetChecked(bool v);

protected:
  void ApplyCaption() override;

private:
  bool checked_ = false;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TWinControl {
public:
  ~TCustomComboBox() override;
  TControlStrings* Items() const { return items_.get(); }
  int ItemIndex() const;
  void SetItemIndex(int index);
  virtual QString Text() const;
  virtual void SetText(const QString& text);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle s);
  bool ReadOnly() const { return readOnly_; }
  virtual void SetReadOnly(bool v);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int n);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  void Clear();
  QWidget* FocusWidget() const override;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

protected:
  explicit TCustomComboBox(TComponent* AOwner);
  virtual void Change();
  virtual void Select();
  bool Loading() const { return loading_; }
  class QComboBox* Combo() const;

private:
  std::unique_ptr<TControlStrings> items_;
  TComboBoxStyle style_ = csDropDown;
  bool readOnly_ = false;
  bool sorted_ = false;
  bool loading_ = false;
  int dropDownCount_ = 8;
};

class TComboBox : public TCustomComboBox {
public:
  explicit TComboBox(TComponent* AOwner = nullptr);
};

class TCustomListBox : public TWinControl {
public:
  ~TCustomListBox() override;
  TControlStrings* Items() const { return items_.get(); }
  int ItemIndex() const;
  void SetItemIndex(int index);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v);
  bool Selected(int index) const;
  void SetSelected(int index, bool v);
  int SelCount() const;
  void Clear() { items_->Clear(); }

protected:
  explicit TCustomListBox(TComponent* AOwner);

private:
  std::unique_ptr<TControlStrings> items_;
  bool multiSelect_ = false;
};

class TListBox : public TCustomListBox {
public:
  explicit TListBox(TComponent* AOwner = nullptr);
};

class TCustomGroupBox : public TWinControl {
protected:
  explicit TCustomGroupBox(TComponent* AOwner);
  void ApplyCaption() override;
};

class TGroupBox : public TCustomGroupBox {
public:
  explicit TGroupBox(TComponent* AOwner = nullptr);
};
