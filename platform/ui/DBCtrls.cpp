/*
 * Ties edit controls, a label, check boxes, combos and radio groups to a dataset field. A
 * FieldLink stands between them: dataset notifications reach it and it calls ShowField to bring
 * the value in or WriteField to send it out. Typing raises the link's modified flag through
 * Change, and the text waits until the focus leaves or the dataset asks for pending data; check
 * boxes, radio groups and list picks write at once. The showing flag tells text set by the program
 * from text typed by the user. Keys and clicks that would alter a bound value first pass canEdit,
 * which may put the dataset in edit.
 */
#include "platform/ui/DBCtrls.h"

#include "platform/data/DB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Bridge_p.h"
#include "platform/ui/Forms.h"

#include <QComboBox>
#include <QLineEdit>

namespace ui {

// Follows one field of a data source for a data-aware control.
class FieldLink : public TDataLink {
public:
  explicit FieldLink(TDataAware* owner) : owner_(owner) {}
  QString fieldName;
  TField* field = nullptr;
  // Lowered after a show or a completed write; a write that throws leaves it up, so the text is
  // still pending and is tried again.
  bool modified = false;
  // Up while ShowField runs, so that the controls' Change does not take the program's own text for
  // typing.
  bool showing = false;
  bool requesting = false;  // our own Edit request: its refresh must not wipe the typing

  // Leaves the field null when there is no dataset, it is closed, or no name was given; ShowField
  // implementations must cope with that.
  void resolve() {
    TDataSet* ds = DataSet();
    field = (ds && Active() && !fieldName.isEmpty()) ? ds->FindField(fieldName) : nullptr;
  }
  // Replaces whatever stands in the control and lowers modified, so a caller gives up text not yet
  // written.
  void show() {
    showing = true;
    try {
      owner_->ShowField();
    } catch (...) {
      // Lowered here too: left up after an exception, it would make Change ignore later typing.
      showing = false;
      throw;
    }
    showing = false;
    modified = false;
  }
  // The field can take what the user types: editing now, or put in edit by the source.
  bool canEdit() {
    // These refusals come before Edit(), so a field that cannot take a value does not put the
    // dataset in edit.
    if (!field || field->ReadOnly() || field->Calculated()) return false;
    if (Editing()) return true;
    requesting = true;
    bool ok = false;
    try {
      ok = Edit();
    } catch (...) {
      requesting = false;
      throw;
    }
    requesting = false;
    return ok;
  }
  void ActiveChanged() override {
    // The field is looked up first because ShowField reads it.
    resolve();
    show();
    owner_->LinkStateChanged();
  }
  void StateChanged() override { owner_->LinkStateChanged(); }
  void DataChanged(TField* changed) override {
    if (requesting) return;
    // A null field means the whole record may have changed; otherwise just a change of our own
    // field matters.
    if (!changed || changed == field) {
      if (changed) owner_->LinkStateChanged();  // a new edit mask of the field
      show();
    }
  }
  void UpdateData() override {
    // Pending text goes into the field here, so a post made while the control still has the focus
    // includes it.
    if (modified && field) {
      owner_->WriteField();
      modified = false;
    }
  }

private:
  TDataAware* owner_;
};

}  // namespace ui

using ui::FieldLink;

namespace {
// Besides characters from 32 up, this takes backspace (8), Ctrl+V (22) and Ctrl+X (24), which
// change the text too. Ctrl+C (3) is left out, so copying from a read-only field works.
bool printable(char16_t key) { return key >= 32 || key == 8 || key == 22 || key == 24; }
}  // namespace

// ---------------------------------------------------------------- TDataAware

TDataAware::TDataAware() : link_(std::make_unique<FieldLink>(this)) {}
// Defined here because the unique_ptr needs the full FieldLink type to delete it.
TDataAware::~TDataAware() = default;

TDataSource* TDataAware::DataSource() const { return link_->DataSource(); }

void TDataAware::SetDataSource(TDataSource* ds) {
  link_->SetDataSource(ds);
  // Called directly so that the control drops the former source's value at once.
  link_->ActiveChanged();
}

QString TDataAware::DataField() const { return link_->fieldName; }

void TDataAware::SetDataField(const QString& name) {
  link_->fieldName = name;
  link_->ActiveChanged();
}

// Looks the field up again on each call, which also refreshes the pointer that the link keeps.
TField* TDataAware::Field() const {
  link_->resolve();
  return link_->field;
}

// Does nothing without pending text. An exception from WriteField passes to the caller with
// modified still up, and the focus handlers below build on that.
void TDataAware::UpdateRecord() {
  if (!link_->modified) return;
  if (!link_->canEdit()) {
    link_->show();  // nothing can take the text: show the field again
    return;
  }
  WriteField();
  link_->modified = false;
}

// ---------------------------------------------------------------- TDBEdit

TDBEdit::TDBEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}

void TDBEdit::ShowField() {
  TField* f = Link().field;
  // With the focus the plain editing text is shown, without it the formatted one, so the result
  // depends on when this is called.
  SetText(!f ? QString() : Focused() ? f->Text() : f->DisplayText());
}

void TDBEdit::WriteField() { Link().field->SetText(Text()); }

void TDBEdit::LinkStateChanged() {
  TField* f = Link().field;
  if (!f) return;
  if (!f->EditMask().isEmpty() && f->EditMask() != EditMask()) {
    // A new mask can rewrite the text and so run Change; the flag keeps that from counting as
    // typing.
    Link().showing = true;
    SetEditMask(f->EditMask());
    Link().showing = false;
  }
  // A MaxLength set on the control wins. Left at 0, a text field of size 40 limits the line edit
  // to 40 characters.
  if (MaxLength() == 0 && (f->DataType() == ftString || f->DataType() == ftFixedChar ||
                           f->DataType() == ftWideString) && f->Size() > 0) {
    if (auto* le = LineEdit(); le && le->maxLength() != f->Size()) le->setMaxLength(f->Size());
  }
}

void TDBEdit::Change() {
  if (!Link().showing) Link().modified = true;
  TCustomMaskEdit::Change();
}

void TDBEdit::KeyPressed(char16_t& key) {
  TCustomMaskEdit::KeyPressed(key);
  // Escape takes back pending text and is consumed. show() lowers modified, so a second Escape
  // passes on as an ordinary key.
  if (key == 27 && Link().modified) {
    Link().show();
    SelectAll();
    key = 0;
  } else if (printable(key) && Link().field && (ReadOnly() || !Link().canEdit())) {
    // ReadOnly() is tested before canEdit(), so a key pressed in a read-only control does not put
    // the dataset in edit.
    key = 0;
  }
}

void TDBEdit::DoEnter() {
  // Text still pending from an earlier failed exit is kept for the user to correct.
  if (!Link().modified && Link().field) Link().show();  // the editing text
  TCustomMaskEdit::DoEnter();
}

void TDBEdit::DoExit() {
  try {
    UpdateRecord();
  } catch (...) {
    // The rejected text is selected for retyping, and the exception skips the rest of the exit.
    SelectAll();
    throw;
  }
  if (Link().field) {
    // Shown with the display format once the focus has gone.
    TForm* f = GetParentForm(this);
    if (f && f->ActiveControl() == this) {
      Link().showing = true;
      // Set directly because ShowField chooses by Focused(), which may still hold during the exit.
      SetText(Link().field->DisplayText());
      Link().showing = false;
    }
  }
  TCustomMaskEdit::DoExit();
}

// ---------------------------------------------------------------- TDBMemo

TDBMemo::TDBMemo(TComponent* AOwner) : TCustomMemo(AOwner, Kind::Plain) {}

void TDBMemo::ShowField() {
  TField* f = Link().field;
  SetText(f ? f->AsString() : QString());
}

void TDBMemo::WriteField() { Link().field->SetAsString(Text()); }

void TDBMemo::Change() {
  if (!Link().showing) Link().modified = true;
  TCustomMemo::Change();
}

void TDBMemo::KeyPressed(char16_t& key) {
  TCustomMemo::KeyPressed(key);
  // Enter (13) adds a line to a memo, so it needs an editable field just as a character does.
  if ((printable(key) || key == 13) && Link().field && (ReadOnly() || !Link().canEdit())) key = 0;
}

void TDBMemo::DoExit() {
  UpdateRecord();
  TCustomMemo::DoExit();
}

// ---------------------------------------------------------------- TDBDateEdit

TDBDateEdit::TDBDateEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  // Laid out to match the dd/mm/yyyy text that ShowField produces.
  SetEditMask(QStringLiteral("!99/99/9999;1;_"));
}

void TDBDateEdit::ShowField() {
  TField* f = Link().field;
  SetText(!f || f->IsNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime()));
}

void TDBDateEdit::WriteField() {
  QString digits = Text();
  // Without separators and blanks an untouched mask is empty and clears the field. "05/03/2024"
  // leaves "05032024", and then the whole text, slashes included, is converted.
  digits.remove(u'/').remove(u'_').remove(u' ');
  if (digits.isEmpty()) Link().field->Clear();
  else Link().field->SetAsDateTime(StrToDate(Text().trimmed()));
}

void TDBDateEdit::Change() {
  if (!Link().showing) Link().modified = true;
  TCustomMaskEdit::Change();
}

void TDBDateEdit::KeyPressed(char16_t& key) {
  TCustomMaskEdit::KeyPressed(key);
  if (printable(key) && Link().field && (ReadOnly() || !Link().canEdit())) key = 0;
}

void TDBDateEdit::DoExit() {
  try {
    UpdateRecord();
  } catch (...) {
    SelectAll();
    throw;
  }
  TCustomMaskEdit::DoExit();
}

// ---------------------------------------------------------------- TDBNumberEdit

TDBNumberEdit::TDBNumberEdit(TComponent* AOwner) : TCustomEdit(AOwner, Kind::Line) {
  SetAlignment(taRightJustify);
  SetHeight(21);
}

void TDBNumberEdit::ShowField() {
  TField* f = Link().field;
  // Null shows as empty, which keeps it apart from a stored zero.
  SetText(!f || f->IsNull() ? QString() : Focused() ? f->Text() : f->DisplayText());
}

void TDBNumberEdit::WriteField() {
  const QString t = Text().trimmed();
  if (t.isEmpty()) Link().field->Clear();
  else Link().field->SetAsFloat(StrToFloat(t));
}

void TDBNumberEdit::Change() {
  if (!Link().showing) Link().modified = true;
  TCustomEdit::Change();
}

void TDBNumberEdit::KeyPressed(char16_t& key) {
  TCustomEdit::KeyPressed(key);
  // Either key gives the decimal separator in force: with a comma as separator, typing 1.5 enters
  // 1,5.
  if (key == u'.' || key == u',') key = FormatSettings.DecimalSeparator.unicode();
  // Keys are judged one by one here; whether they form a number is decided by StrToFloat in
  // WriteField.
  const bool allowed = key < 32 || (key >= u'0' && key <= u'9') || key == u'-' ||
                       key == FormatSettings.DecimalSeparator.unicode();
  if (!allowed) key = 0;
  else if (printable(key) && Link().field && (ReadOnly() || !Link().canEdit())) key = 0;
}

void TDBNumberEdit::DoEnter() {
  if (!Link().modified && Link().field) Link().show();
  TCustomEdit::DoEnter();
}

void TDBNumberEdit::DoExit() {
  try {
    UpdateRecord();
  } catch (...) {
    SelectAll();
    throw;
  }
  if (TField* f = Link().field) {
    Link().showing = true;
    // The formatted text is set under the showing flag, so leaving the control does not mark it as
    // edited again.
    SetText(f->IsNull() ? QString() : f->DisplayText());
    Link().showing = false;
  }
  TCustomEdit::DoExit();
}

// ---------------------------------------------------------------- TDBText

TDBText::TDBText(TComponent* AOwner) : TLabel(AOwner) {}

void TDBText::ShowField() {
  TField* f = Link().field;
  SetCaption(f ? f->DisplayText() : QString());
}

// ---------------------------------------------------------------- TDBCheckBox

TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}

namespace {
// Matches a value against alternatives separated by semicolons, ignoring case: "y" is found in
// "S;Y".
bool inList(const QString& value, const QString& list) {
  for (const QString& v : list.split(u';'))
    if (v.compare(value, Qt::CaseInsensitive) == 0) return true;
  return false;
}
}  // namespace

void TDBCheckBox::SetValueChecked(const QString& v) {
  valueChecked_ = v;
  Link().show();
}

void TDBCheckBox::SetValueUnchecked(const QString& v) {
  valueUnchecked_ = v;
  Link().show();
}

void TDBCheckBox::ShowField() {
  TField* f = Link().field;
  TCheckBoxState s = cbUnchecked;
  if (f && f->IsNull()) s = AllowGrayed() ? cbGrayed : cbUnchecked;
  else if (f && f->DataType() == ftBoolean) s = f->AsBoolean() ? cbChecked : cbUnchecked;
  else if (f && inList(f->AsString(), valueChecked_)) s = cbChecked;
  // Moving between records with the same flag stops here, so the click handler runs on a change of
  // state alone.
  if (s == State()) return;
  ShowState(s);
  Click();  // the platform runs the click handler whenever the state changes
}

void TDBCheckBox::WriteField() {
  TField* f = Link().field;
  // With "S;Y" as the checked value both are recognised on reading, but the first, "S", is what
  // gets written.
  if (f->DataType() == ftBoolean) f->SetAsBoolean(Checked());
  else f->SetAsString((Checked() ? valueChecked_ : valueUnchecked_).section(u';', 0, 0));
}

void TDBCheckBox::StateChanged() { Click(); }

void TDBCheckBox::UserToggled(TCheckBoxState s) {
  if (!Link().field) {
    SetState(s);
    return;
  }
  if (readOnly_ || !Link().canEdit()) {
    ShowState(State());  // refused: the box keeps the field's state
    return;
  }
  // Shown before the write because WriteField reads Checked(). A refresh caused by the write then
  // finds the state already in place and does not run the handler twice.
  ShowState(s);
  writing_ = true;
  try {
    WriteField();
  } catch (...) {
    writing_ = false;
    // The field did not take the value, so the box goes back to what the field holds.
    Link().show();
    throw;
  }
  writing_ = false;
  Click();
}

// ---------------------------------------------------------------- TDBComboBox

TDBComboBox::TDBComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}

void TDBComboBox::ShowField() {
  TField* f = Link().field;
  SetText(f ? f->AsString() : QString());
}

void TDBComboBox::WriteField() { Link().field->SetAsString(Text()); }

void TDBComboBox::Change() {
  if (!Link().showing) Link().modified = true;
  TCustomComboBox::Change();
}

void TDBComboBox::Select() {
  if (Link().field) {
    if (ReadOnly() || !Link().canEdit()) {
      // The combo already displays the refused choice; this puts the field's text back.
      Link().show();
      return;
    }
    // Raised by hand so that UpdateRecord writes the choice even if no Change came before it.
    Link().modified = true;
    UpdateRecord();
  }
  TCustomComboBox::Select();
}

void TDBComboBox::KeyPressed(char16_t& key) {
  TCustomComboBox::KeyPressed(key);
  if (printable(key) && Link().field && (ReadOnly() || !Link().canEdit())) key = 0;
}

void TDBComboBox::DoExit() {
  UpdateRecord();
  TCustomComboBox::DoExit();
}

// ---------------------------------------------------------------- TDBLookupComboBox

namespace {
class ComboList : public QComboBox {
public:
  bool readOnly = false;
  void showPopup() override {
    if (!readOnly) QComboBox::showPopup();
  }
};

class ListLink : public TDataLink {
public:
  std::function<void()> changed;
  void ActiveChanged() override { changed(); }
  void DataChanged(TField* f) override {
    // Edits of a single field in the list dataset are ignored; a change without a field rebuilds
    // the list.
    if (!f) changed();
  }
};
}  // namespace

struct TDBLookupComboBox::List {
  ListLink link;
  // Entry i is the key of combo row i; reloadList fills both together.
  std::vector<Variant> keys;
  // Kept even when no row matches, and it is the control's value while no field is bound.
  Variant shownKey;
};

TDBLookupComboBox::TDBLookupComboBox(TComponent* AOwner)
    : TWinControl(AOwner, ui::detail::make<ComboList>(), clWindow), list_(std::make_unique<List>()) {
  Widget()->setFocusPolicy(Qt::StrongFocus);
  list_->link.changed = [this] { reloadList(); };
  // Qt emits activated for a choice by the user, not for setCurrentIndex, so showKey does not come
  // back through here.
  QObject::connect(static_cast<QComboBox*>(Widget()), &QComboBox::activated,
                   [this](int i) { Application->Guard([this, i] { SelectIndex(i); }); });
  SetBounds(0, 0, 145, 21);
  ApplyLook();
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

void TDBLookupComboBox::SetListSource(TDataSource* ds) {
  listSource_ = ds;
  list_->link.SetDataSource(ds);
  reloadList();
}

void TDBLookupComboBox::SetKeyField(const QString& f) {
  keyField_ = f;
  reloadList();
}

void TDBLookupComboBox::SetListField(const QString& f) {
  listField_ = f;
  reloadList();
}

void TDBLookupComboBox::SetReadOnly(bool v) {
  readOnly_ = v;
  static_cast<ComboList*>(Widget())->readOnly = v;
}

void TDBLookupComboBox::SetDropDownRows(int n) {
  dropDownRows_ = n;
  static_cast<QComboBox*>(Widget())->setMaxVisibleItems(std::max(1, n));
}

void TDBLookupComboBox::reloadList() {
  auto* combo = static_cast<QComboBox*>(Widget());
  const QSignalBlocker block(combo);
  combo->clear();
  list_->keys.clear();
  TDataSet* ds = list_->link.Active() ? list_->link.DataSet() : nullptr;
  TField* key = ds ? ds->FindField(keyField_) : nullptr;
  // A list such as "NAME;CITY" shows its first field, NAME.
  TField* text = ds ? ds->FindField(listField_.section(u';', 0, 0)) : nullptr;
  if (key) {
    const int n = ds->RecordCount();
    for (int r = 1; r <= n; ++r) {
      TDataSet::RecordView view(*ds, r);
      // An unreadable record is skipped in both lists, which keeps their indexes aligned.
      if (!view.Valid()) continue;
      list_->keys.push_back(key->Value());
      combo->addItem(text ? text->DisplayText() : key->DisplayText());
    }
  }
  // The clear above lost the selection, so the current key is looked up among the new rows.
  showKey(KeyValue());
}

void TDBLookupComboBox::showKey(const Variant& k) {
  auto* combo = static_cast<QComboBox*>(Widget());
  const QSignalBlocker block(combo);
  // Stays -1, an empty box, for a null key or one not in the list; of duplicate keys the first row
  // wins.
  int index = -1;
  if (!VarIsNull(k) && !VarIsEmpty(k))
    for (size_t i = 0; i < list_->keys.size(); ++i)
      if (list_->keys[i] == k) {
        index = int(i);
        break;
      }
  combo->setCurrentIndex(index);
  list_->shownKey = k;
}

Variant TDBLookupComboBox::KeyValue() const {
  if (TField* f = Field()) return f->Value();
  return list_->shownKey;
}

void TDBLookupComboBox::SetKeyValue(const Variant& key) {
  if (TField* f = Field()) {
    // A refused edit leaves the field, the box and the list dataset's position as they were.
    if (!Link().canEdit()) return;
    f->SetValue(key);
  } else {
    showKey(key);
  }
  locateList(key);
}

// The list dataset on the row of the key shown, as code reading the list's current row expects.
void TDBLookupComboBox::locateList(const Variant& key) {
  TDataSet* ds = list_->link.Active() ? list_->link.DataSet() : nullptr;
  if (!ds || keyField_.isEmpty() || VarIsNull(key) || VarIsEmpty(key)) return;
  ds->Locate(keyField_, key);
}

QString TDBLookupComboBox::Text() const { return static_cast<QComboBox*>(Widget())->currentText(); }

void TDBLookupComboBox::SelectIndex(int index) {
  if (index < 0 || size_t(index) >= list_->keys.size()) return;
  if (readOnly_ || (Field() && !Link().canEdit())) {
    showKey(KeyValue());
    return;
  }
  // Copied, since writing the field can set off notifications that rebuild the keys.
  const Variant key = list_->keys[size_t(index)];
  if (TField* f = Field()) f->SetValue(key);
  showKey(key);
  // Done before the handlers run, so they can read the chosen row from the list dataset.
  locateList(key);
  Click();
  if (OnCloseUp) OnCloseUp(this);
}

void TDBLookupComboBox::KeyPressed(char16_t& key) {
  if (printable(key) && (readOnly_ || (Field() && !Link().canEdit()))) key = 0;
}

void TDBLookupComboBox::ShowField() { showKey(KeyValue()); }

// Nothing is ever pending here: SelectIndex and SetKeyValue write the key themselves.
void TDBLookupComboBox::WriteField() {}

// ---------------------------------------------------------------- TDBRadioGroup

namespace {
class ValueList : public TControlStrings {
public:
  QStringList items;
  int Count() const override { return items.size(); }
  QString Strings(int i) const override { return items.value(i); }
  void SetStrings(int i, const QString& s) override { items[i] = s; }
  void Insert(int i, const QString& s) override { items.insert(std::clamp(i, 0, int(items.size())), s); }
  void Delete(int i) override { items.removeAt(i); }
  void Clear() override { items.clear(); }
};
}  // namespace

TDBRadioGroup::TDBRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner), values_(std::make_unique<ValueList>()) {}

QString TDBRadioGroup::Value() const {
  const int i = ItemIndex();
  if (i < 0) return {};
  // Buttons beyond the end of Values use their caption: with Values "A" and captions "One" and
  // "Two", index 0 gives "A" and index 1 gives "Two".
  return i < values_->Count() ? values_->Strings(i) : Items()->Strings(i);
}

void TDBRadioGroup::ShowField() {
  TField* f = Link().field;
  int index = -1;
  if (f && !f->IsNull()) {
    const QString v = f->AsString();
    index = values_->Count() ? values_->IndexOf(v) : Items()->IndexOf(v);
  }
  ShowItem(index);
}

void TDBRadioGroup::WriteField() { Link().field->SetAsString(Value()); }

void TDBRadioGroup::SetItemIndex(int index) {
  // Setting the index already shown skips canEdit, so it does not put the dataset in edit.
  if (Link().field && index != ItemIndex() && (readOnly_ || !Link().canEdit())) {
    ShowItem(ItemIndex());
    return;
  }
  TCustomRadioGroup::SetItemIndex(index);
}

void TDBRadioGroup::ItemChanged() {
  // An index of -1 means no choice, and the field is left alone.
  if (Link().field && ItemIndex() >= 0) WriteField();
  Click();
}
