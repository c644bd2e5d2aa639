// Data-aware controls on a dataset, driven as a user drives them.
#include "MemData.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

#include <functional>

#include <gtest/gtest.h>
#include <memory>

using namespace ui::testing;

namespace {

// Two contrasting rows: the first has a ticked flag and a date, the second an unticked flag and a
// Null date. The dataset comes back loaded and standing on the first row.
std::unique_ptr<TMemData> itemRows() {
  auto ds = std::make_unique<TMemData>(
      std::vector<TMemData::Column>{{"CODIGO", ftInteger},
                                    {"NOME", ftString, 40},
                                    {"VALOR", ftFloat},
                                    {"CREDITA_ICMS", ftString, 1},
                                    {"DATA_ENTRADA", ftDateTime}},
      std::vector<std::vector<Variant>>{{1, "Parafuso", 10.5, "1", Variant(EncodeDate(2024, 3, 15))},
                                        {2, "Porca", 2.0, "0", Null()}});
  ds->Load();
  return ds;
}

// Members are destroyed in reverse order, so the form and its controls go before the data source,
// and that before the dataset they read. The control pointers are borrowed from the form.
struct DataFormTest : ::testing::Test {
  ScriptedUi ui;
  std::unique_ptr<TMemData> ds = itemRows();
  TDataSource source;
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  TDBEdit* edNome = nullptr;
  TDBNumberEdit* edValor = nullptr;
  TDBDateEdit* edData = nullptr;
  TDBCheckBox* chkIcms = nullptr;
  TEdit* other = nullptr;

  void SetUp() override {
    // The source gets its dataset before any control is bound, and the form is shown last, when
    // the check box already knows its two values.
    source.SetDataSet(ds.get());
    edNome = add<TDBEdit>("NOME", 10);
    edValor = add<TDBNumberEdit>("VALOR", 40);
    edData = add<TDBDateEdit>("DATA_ENTRADA", 70);
    chkIcms = add<TDBCheckBox>("CREDITA_ICMS", 100);
    // The column is text, so the box needs to know which string means ticked and which unticked.
    chkIcms->SetValueChecked(QStringLiteral("1"));
    chkIcms->SetValueUnchecked(QStringLiteral("0"));
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetTop(130);
    showForm(*form);
  }
  // Application outlives the test, while a handler set in a test captures that test's locals by
  // reference; leaving it set would let a later error call into dead variables.
  void TearDown() override { Application->OnException = nullptr; }

  // Creates a control owned by and placed on the form, then binds it to the named column through
  // the shared source. It also works after the form is shown, as the last test does.
  template <class T>
  T* add(const char* field, int top) {
    auto* c = new T(form.get());
    c->SetParent(form.get());
    c->SetTop(top);
    c->SetDataSource(&source);
    c->SetDataField(QString::fromLatin1(field));
    return c;
  }
  // Moves the focus to an edit with no field, so the data control being left runs its exit and
  // writes its text.
  void leave() { other->SetFocus(); }
};

TEST_F(DataFormTest, ControlsShowTheCurrentRowAndFollowScrollAndFieldChanges) {
  EXPECT_EQ(edNome->Text(), QStringLiteral("Parafuso"));
  EXPECT_EQ(edData->Text(), QStringLiteral("15/03/2024"));
  EXPECT_TRUE(chkIcms->Checked());
  ds->Next();
  EXPECT_EQ(edNome->Text(), QStringLiteral("Porca"));
  EXPECT_FALSE(chkIcms->Checked());
  EXPECT_EQ(edData->Text().remove(u'/').trimmed(), QString());  // a Null date shows empty
  // The field is then changed from code, not through the control, to show that the control follows
  // its field as well as the row.
  ds->Edit();
  ds->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("Arruela"));
  EXPECT_EQ(edNome->Text(), QStringLiteral("Arruela"));
}

TEST_F(DataFormTest, TypingAndLeavingWritesTheFieldBeforeOnExit) {
  QString seenInExit;
  // The handler reads the field and not the edit's text, so it proves that the write came first.
  edNome->OnExit = [&](TObject*) { seenInExit = ds->FieldByName(QStringLiteral("NOME"))->AsString(); };
  edNome->SetFocus();
  edNome->SelectAll();
  QTest::keyClicks(edNome->Widget(), QStringLiteral("Prego"));
  EXPECT_EQ(ds->State(), dsEdit);  // typing put the row in edit
  pressKey(*edNome, Qt::Key_Tab);
  EXPECT_EQ(seenInExit, QStringLiteral("Prego"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Prego"));
}

TEST_F(DataFormTest, PostTakesWhatIsTypedInTheFocusedControl) {
  edNome->SetFocus();
  edNome->SelectAll();
  QTest::keyClicks(edNome->Widget(), QStringLiteral("Bucha"));
  // The focus is still in the edit here, so no exit has written the text; Post itself has to
  // collect it.
  ds->Post();
  EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Bucha"));
  EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_F(DataFormTest, NumberAndDateEditsParseUnderTheLocale) {
  edValor->SetFocus();
  edValor->SelectAll();
  // The x is refused and the typed point becomes the locale's decimal comma, so five keys leave
  // the four characters 12,5.
  QTest::keyClicks(edValor->Widget(), QStringLiteral("1x2.5"));  // letters dropped, '.' is the separator
  EXPECT_EQ(edValor->Text(), QStringLiteral("12,5"));
  // Moving on to the date edit is what makes the number edit write 12.5 to its field.
  edData->SetFocus();
  EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("VALOR"))->AsFloat(), 12.5);
  edData->SelectAll();
  // Only digits are typed, in day, month, year order: 01 02 2025 is 1 February. The slashes come
  // from the edit.
  QTest::keyClicks(edData->Widget(), QStringLiteral("01022025"));
  leave();
  EXPECT_EQ(ds->FieldByName(QStringLiteral("DATA_ENTRADA"))->AsDateTime(), EncodeDate(2025, 2, 1));
  edData->SetFocus();
  edData->SelectAll();
  // Clearing the whole text and leaving stores Null, not a zero date.
  pressKey(*edData, Qt::Key_Delete);
  leave();
  EXPECT_TRUE(ds->FieldByName(QStringLiteral("DATA_ENTRADA"))->IsNull());
}

TEST_F(DataFormTest, ARefusedValueKeepsTheFocusAndReachesTheHandler) {
  QString handled;
  // The error comes out of the exit that Tab starts, so it reaches this handler instead of the
  // test body. The message is copied because the exception ends with the call.
  Application->OnException = [&](TObject*, const std::exception& e) {
    handled = QString::fromUtf8(e.what());
  };
  edData->SetFocus();
  edData->SelectAll();
  QTest::keyClicks(edData->Widget(), QStringLiteral("31022025"));  // no such day
  pressKey(*edData, Qt::Key_Tab);
  EXPECT_FALSE(handled.isEmpty());
  EXPECT_EQ(form->ActiveControl(), edData);
}

// The expected count runs through the whole test: the user's click makes 1, SetChecked from code
// 2, the field's refresh 3 and the cancel 4. Inserting a step shifts every later number.
TEST_F(DataFormTest, CheckBoxWritesOnUserClicksAndRunsOnClickForCodeAndData) {
  int clicks = 0;
  chkIcms->OnClick = [&](TObject*) { ++clicks; };
  TField* f = ds->FieldByName(QStringLiteral("CREDITA_ICMS"));
  click(*chkIcms);  // the user unticks: the row goes to edit and the field takes "0"
  EXPECT_FALSE(chkIcms->Checked());
  EXPECT_EQ(f->AsString(), QStringLiteral("0"));
  EXPECT_EQ(clicks, 1);
  chkIcms->SetChecked(true);  // code: the click handler runs, the field is its business
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(f->AsString(), QStringLiteral("0"));
  // The field already holds "0", yet assigning it again still refreshes the box, which code had
  // left ticked.
  f->SetAsString(QStringLiteral("0"));  // the field changes the box back, with its click
  EXPECT_FALSE(chkIcms->Checked());
  EXPECT_EQ(clicks, 3);
  // Cancelling restores the field to "1", so the unticked box is ticked again and its click runs
  // once more. The state is read afterwards, to compare with the refused click.
  ds->Cancel();
  source.SetAutoEdit(false);  // a row that cannot be edited refuses the user's click
  const bool before = chkIcms->Checked();
  click(*chkIcms);
  EXPECT_EQ(chkIcms->Checked(), before);
  EXPECT_EQ(clicks, 4);  // only the cancel's refresh clicked
}

TEST_F(DataFormTest, ReadOnlyDataEditRefusesTypingAndTextKeepsTheFieldSize) {
  // Typing must neither change the text nor put the row in edit, hence the check on the dataset
  // state as well.
  edNome->SetReadOnly(true);
  edNome->SetFocus();
  QTest::keyClicks(edNome->Widget(), QStringLiteral("zz"));
  EXPECT_EQ(edNome->Text(), QStringLiteral("Parafuso"));
  EXPECT_EQ(ds->State(), dsBrowse);
  edNome->SetReadOnly(false);
  edNome->SelectAll();
  // Of the 45 characters typed over the selected text, the last 5 are refused.
  QTest::keyClicks(edNome->Widget(), QString(45, u'x'));
  EXPECT_EQ(edNome->Text().size(), 40);  // the column holds 40 characters
}

// Two datasets take part: the combo shows a description from the list and stores that row's ID in
// CODIGO of the other. The first row's CODIGO of 1 therefore reads "Um".
TEST(DataControls, LookupComboWritesTheKeyOfTheChosenRow) {
  auto rows = itemRows();
  auto list = std::make_unique<TMemData>(
      std::vector<TMemData::Column>{{"ID", ftInteger}, {"DESCRICAO", ftString, 20}},
      std::vector<std::vector<Variant>>{{1, "Um"}, {2, "Dois"}, {3, "Três"}});
  list->Load();
  TDataSource dsRows, dsList;
  dsRows.SetDataSet(rows.get());
  dsList.SetDataSet(list.get());
  TDBLookupComboBox combo(nullptr);
  combo.SetListSource(&dsList);
  combo.SetKeyField(QStringLiteral("ID"));
  combo.SetListField(QStringLiteral("DESCRICAO"));
  combo.SetDataSource(&dsRows);
  combo.SetDataField(QStringLiteral("CODIGO"));
  EXPECT_EQ(combo.Text(), QStringLiteral("Um"));
  EXPECT_EQ(list->RecNo(), 1);  // reading the list does not move it
  // SelectIndex counts from 0 and RecNo from 1, so index 2 is record 3, whose ID is 3.
  combo.SelectIndex(2);
  EXPECT_EQ(rows->FieldByName(QStringLiteral("CODIGO"))->AsInteger(), 3);
  EXPECT_EQ(list->RecNo(), 3);  // the list on the chosen row, as code reading it expects
  // The next row holds CODIGO 2, so the combo has to look its text up again and show "Dois".
  rows->Next();
  EXPECT_EQ(combo.Text(), QStringLiteral("Dois"));

  // Without a data field: the key picked or set moves the list to its row.
  TDBLookupComboBox solto(nullptr);
  solto.SetListSource(&dsList);
  solto.SetKeyField(QStringLiteral("ID"));
  solto.SetListField(QStringLiteral("DESCRICAO"));
  // The cases share one combo and one list and depend on their order. The unknown key 9 empties
  // the text but leaves the list on row 1, where the case before it put it.
  const struct {
    const char* caso;
    std::function<void()> faz;
    int linha;
    const char* texto;
  } casos[] = {{"key set", [&] { solto.SetKeyValue(Variant(2)); }, 2, "Dois"},
               {"row picked", [&] { solto.SelectIndex(0); }, 1, "Um"},
               {"unknown key", [&] { solto.SetKeyValue(Variant(9)); }, 1, ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    c.faz();
    EXPECT_EQ(list->RecNo(), c.linha);
    EXPECT_EQ(solto.Text(), QString::fromUtf8(c.texto));
  }
}

TEST(DataControls, RadioGroupAndMemoWriteTheirFields) {
  auto rows = itemRows();
  TDataSource src;
  src.SetDataSet(rows.get());
  TDBRadioGroup rg(nullptr);
  rg.Items()->Add(QStringLiteral("Não credita"));
  rg.Items()->Add(QStringLiteral("Credita"));
  // Values pairs with Items by position: the field's "1" selects index 1, and choosing index 0
  // writes "0".
  rg.Values()->Add(QStringLiteral("0"));
  rg.Values()->Add(QStringLiteral("1"));
  rg.SetDataSource(&src);
  rg.SetDataField(QStringLiteral("CREDITA_ICMS"));
  EXPECT_EQ(rg.ItemIndex(), 1);
  rg.SetItemIndex(0);
  EXPECT_EQ(rows->FieldByName(QStringLiteral("CREDITA_ICMS"))->AsString(), QStringLiteral("0"));

  TDBMemo memo(nullptr);
  memo.SetDataSource(&src);
  memo.SetDataField(QStringLiteral("NOME"));
  EXPECT_EQ(memo.Lines()->Strings(0), QStringLiteral("Parafuso"));
  memo.Lines()->Add(QStringLiteral("linha 2"));
  // No focus change happens here, so the memo's text is pushed to the field explicitly. Its lines
  // are joined with a carriage return and line feed.
  memo.UpdateRecord();
  EXPECT_EQ(rows->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Parafuso\r\nlinha 2"));
}

}  // namespace

// A format given after the controls are drawn (as screens do after opening) reaches them at once.
TEST_F(DataFormTest, FormatSetAfterOpeningRedrawsTheControlsThatShowTheField) {
  // This label is bound after the form is shown, next to the fixture's number edit on the same
  // field, so one format change has to reach both.
  auto* texto = add<TDBText>("VALOR", 160);
  ds->First();
  ds->Edit();
  ds->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(479988.22);
  ds->Post();
  EXPECT_EQ(texto->Caption(), QStringLiteral("479988,22"));
  // In the format the comma marks grouping and the point marks decimals; the locale swaps them on
  // output, turning 479988,22 into 479.988,22.
  ds->FieldByName(QStringLiteral("VALOR"))->SetDisplayFormat(QStringLiteral("###,###,##0.00"));
  EXPECT_EQ(texto->Caption(), QStringLiteral("479.988,22"));
  EXPECT_EQ(edValor->Text(), QStringLiteral("479.988,22"));
}
