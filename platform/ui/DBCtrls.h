#pragma once
// Data-aware controls: each follows one field of a data source. The field is shown when the
// record or the field changes; what the user typed is written on leaving the control and
// before every post.
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

class TDataSource;
class TField;
class Variant;

namespace ui {
class FieldLink;
}

// What every data-aware control offers.
class TDataAware {
public:
  virtual ~TDataAware();
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* ds);
  QString DataField() const;
  void SetDataField(const QString& name);
  // The bound field (nullptr while the dataset is closed or the name unknown).
  TField* Field() const;
  // Writes what the user typed into the field now (what leaving the control does).
  void UpdateRecord();

protected:
  TDataAware();
  ui::FieldLink& Link() const { return *link_; }
  // Shows the field's value (null field: empty).
  virtual void ShowField() = 0;
  // Writes the control's value into the field.
  virtual void WriteField() = 0;
  // The link became (in)active or the dataset's state changed.
  virtual void LinkStateChanged() {}

private:
  friend class ui::FieldLink;
  std::unique_ptr<ui::FieldLink> link_;
};

// Takes the field's edit mask and, for text fields, its size as the longest text.
class TDBEdit : public TCustomMaskEdit, public TDataAware {
public:
  explicit TDBEdit(TComponent* AOwner = nullptr);
  void DoEnter() override;
  void DoExit() override;
  void KeyPressed(char16_t& key) override;

protected:
  void Change() override;
  void ShowField() override;
  void WriteField() override;
  void LinkStateChanged() override;
};

class TDBMemo : public TCustomMemo, public TDataAware {
public:
  explicit TDBMemo(TComponent* AOwner = nullptr);
  void DoExit() override;
  void KeyPressed(char16_t& key) override;

protected:
  void Change() override;
  void ShowField() override;
  void WriteField() override;
};

// A date edit ("dd/mm/yyyy"); an empty date clears the field.
class TDBDateEdit : public TCustomMaskEdit, public TDataAware {
public:
  explicit TDBDateEdit(TComponent* AOwner = nullptr);
  void DoExit() override;
  void KeyPressed(char16_t& key) override;

protected:
  void Change() override;
  void ShowField() override;
  void WriteField() override;
};

// A number edit: the field's display text while unfocused, the plain number while editing;
// only digits, sign and the decimal separator are typed. Empty clears the field.
class TDBNumberEdit : public TCustomEdit, public TDataAware {
public:
  explicit TDBNumberEdit(TComponent* AOwner = nullptr);
  void DoEnter() override;
  void DoExit() override;
  void KeyPressed(char16_t& key) override;

protected:
  void Change() override;
  void ShowField() override;
  void WriteField() override;
};

// A label showing the field's display text.
class TDBText : public TLabel, public TDataAware {
public:
  explicit TDBText(TComponent* AOwner = nullptr);

protected:
  void ShowField() override;
  void WriteField() override {}
};

// A check box bound to a flag column. A user click writes ValueChecked/ValueUnchecked into
// the field (putting the dataset in edit when its source allows it; otherwise the click is
// refused). Setting the state from code, or a change of the field, only shows the state and
// runs OnClick, as on the platform: click handlers store the flag themselves.
class TDBCheckBox : public TCustomCheckBox, public TDataAware {
public:
  explicit TDBCheckBox(TComponent* AOwner = nullptr);
  QString ValueChecked() const { return valueChecked_; }
  void SetValueChecked(const QString& v);
  QString ValueUnchecked() const { return valueUnchecked_; }
  void SetValueUnchecked(const QString& v);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }

protected:
  void ShowField() override;
  void WriteField() override;
  void StateChanged() override;
  void UserToggled(TCheckBoxState s) override;

private:
  QString valueChecked_ = QStringLiteral("True");
  QString valueUnchecked_ = QStringLiteral("False");
  bool readOnly_ = false;
  bool writing_ = false;
};

class TDBComboBox : public TCustomComboBox, public TDataAware {
public:
  explicit TDBComboBox(TComponent* AOwner = nullptr);
  void DoExit() override;
  void KeyPressed(char16_t& key) override;

protected:
  void Change() override;
  void Select() override;
  void ShowField() override;
  void WriteField() override;
};

// Shows ListField of the rows of ListSource; the chosen row's KeyField goes into DataField.
class TDBLookupComboBox : public TWinControl, public TDataAware {
public:
  explicit TDBLookupComboBox(TComponent* AOwner = nullptr);
  ~TDBLookupComboBox() override;
  TDataSource* ListSource() const { return listSource_; }
  void SetListSource(TDataSource* ds);
  QString KeyField() const { return keyField_; }
  void SetKeyField(const QString& f);
  QString ListField() const { return listField_; }
  void SetListField(const QString& f);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  // The key of the chosen row (Null when none).
  Variant KeyValue() const;
  void SetKeyValue(const Variant& key);
  QString Text() const;
  // Picks the row at `index` of the list as the user does.
  void SelectIndex(int index);
  int DropDownRows() const { return dropDownRows_; }
  void SetDropDownRows(int n);
  void KeyPressed(char16_t& key) override;

  TNotifyEvent OnCloseUp;

protected:
  void ShowField() override;
  void WriteField() override;

private:
  friend class ui::FieldLink;
  void reloadList();
  void locateList(const Variant& key);
  void showKey(const Variant& key);
  struct List;
  std::unique_ptr<List> list_;
  TDataSource* listSource_ = nullptr;
  QString keyField_;
  QString listField_;
  bool readOnly_ = false;
  int dropDownRows_ = 7;
};

// Radio buttons whose Values (or captions) are written into the field.
class TDBRadioGroup : public TCustomRadioGroup, public TDataAware {
public:
  explicit TDBRadioGroup(TComponent* AOwner = nullptr);
  TControlStrings* Values() const { return values_.get(); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  QString Value() const;
  void SetItemIndex(int index) override;

protected:
  void ItemChanged() override;
  void ShowField() override;
  void WriteField() override;

private:
  std::unique_ptr<TControlStrings> values_;
  bool readOnly_ = false;
  bool showing_ = false;
};
