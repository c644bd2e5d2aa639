// Fields: kinds by declared type, texts with display and edit formats, conversions, events.
#include "Fixture.h"

namespace {

// Takes fields through types, texts, assignments, events and calculated values, using one query
// over a table with a filled row and a row of nulls. SetUp opens the query on the filled row, so
// the tests start with known values and use Next or a record view to see nulls. Assignments need
// the dataset in edit mode. The f helper looks a field up by name on each call and raises when
// there is none, so it stays usable after the query is reopened.
class FieldsTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    exec("CREATE TABLE F (N NUMBER(15,2), I NUMBER(5), S VARCHAR2(5), D DATE, M CLOB, B BLOB)");
    exec("INSERT INTO F VALUES (1234.5, 7, 'abc', TO_DATE('01/02/2024 13:45', 'DD/MM/YYYY HH24:MI'), "
         "'memo', NULL)");
    exec("INSERT INTO F VALUES (NULL, NULL, NULL, NULL, NULL, NULL)");
    q = query("SELECT F.*, 'x' || S AS EXPR, N * 2 QTD FROM F", true);
    q->Open();
  }
  TField* f(const char* name) { return q->FieldByName(name); }
  std::unique_ptr<TQuery> q;
};

}  // namespace

TEST_F(FieldsTest, KindsFollowTheDeclaredTypes) {
  struct Case {
    const char* name;
    TFieldType type;
    int size;
  } cases[] = {{"N", ftFloat, 0}, {"I", ftFloat, 0}, {"S", ftString, 5}, {"D", ftDateTime, 0},
               {"M", ftMemo, 0}, {"B", ftBlob, 0}, {"EXPR", ftString, 0}, {"QTD", ftFloat, 0}};
  ASSERT_EQ(q->FieldCount(), 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f(c.name)->DataType(), c.type);
    // A size of 0 in the table means it is not checked.
    if (c.size) {
      EXPECT_EQ(f(c.name)->Size(), c.size);
    }
  }
  // The lower-case name also shows that the lookup ignores case.
  EXPECT_TRUE(dynamic_cast<TFloatField*>(f("n")));
  EXPECT_TRUE(dynamic_cast<TMemoField*>(f("M")));
  EXPECT_TRUE(f("B")->IsBlob());
  EXPECT_EQ(f("N")->Alignment(), taRightJustify);
  // FindField returns null for an unknown name, where FieldByName raises.
  EXPECT_EQ(q->FindField("NADA"), nullptr);
  EXPECT_THROW(q->FieldByName("NADA"), EDatabaseError);
  EXPECT_EQ(f("I")->Value().Type(), varDouble);
}

TEST_F(FieldsTest, DisplayAndEditTextsFollowTheFormats) {
  struct Case {
    const char* field;
    const char* displayFormat;
    const char* editFormat;
    const char* display;
    const char* edit;
  } cases[] = {
      {"N", "", "", "1234,5", "1234,5"},
      {"N", "###,###,##0.00", "", "1.234,50", "1.234,50"},
      {"N", "###,###,##0.00", "0.00", "1.234,50", "1234,50"},
      {"N", ",0.0000", "", "1.234,5000", "1.234,5000"},
      {"I", "00000", "", "00007", "00007"},
      {"D", "", "", "01/02/2024 13:45:00", "01/02/2024 13:45:00"},
      {"D", "dd/mm/yyyy", "", "01/02/2024", "01/02/2024 13:45:00"},
      {"S", "", "", "abc", "abc"},
      {"M", "", "", "(MEMO)", "memo"},
      {"B", "", "", "(Blob)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.displayFormat);
    // Both formats are set for each case, empty ones included, so nothing carries over from the
    // case before.
    f(c.field)->SetDisplayFormat(c.displayFormat);
    f(c.field)->SetEditFormat(c.editFormat);
    EXPECT_EQ(f(c.field)->DisplayText(), c.display);
    // Without an edit format a number is edited in its display format, 1.234,50, but a date
    // ignores it and gives the full date and time.
    EXPECT_EQ(f(c.field)->Text(), c.edit);
  }
  q->Next();  // the row of Nulls shows empty texts, whatever the format
  for (const char* name : {"N", "I", "D", "S"}) {
    EXPECT_EQ(f(name)->DisplayText(), "") << name;
    EXPECT_TRUE(f(name)->IsNull());
  }
  // A null reads as 0 through AsFloat, so IsNull is needed to tell it from a real zero.
  EXPECT_DOUBLE_EQ(f("N")->AsFloat(), 0);
  EXPECT_EQ(f("N")->AsString(), "");
  // The capitals tell the two apart: (MEMO) for a filled memo, (Memo) for a null one.
  EXPECT_EQ(f("M")->DisplayText(), "(Memo)");
}

TEST_F(FieldsTest, AssignedTextsAndValuesConvertToTheFieldKind) {
  q->Edit();
  f("N")->SetDisplayFormat("###,###,##0.00");
  f("N")->SetText("2.345,67");  // typed over the shown text, group separators included
  EXPECT_DOUBLE_EQ(f("N")->AsFloat(), 2345.67);
  f("N")->SetAsString("1,5");
  EXPECT_DOUBLE_EQ(f("N")->AsFloat(), 1.5);
  f("N")->SetText("");
  EXPECT_TRUE(f("N")->IsNull());
  EXPECT_THROW(f("N")->SetText("abc"), EDatabaseError);
  f("N")->SetAsInteger(3);
  // The integer is converted to the field's own kind when stored.
  EXPECT_EQ(f("N")->Value().Type(), varDouble);
  f("N")->SetAsFloat(2.5);
  EXPECT_EQ(f("N")->AsInteger(), 2);  // halves to even, as the run-time library rounds
  f("S")->SetAsString("abcdefgh");
  EXPECT_EQ(f("S")->AsString(), "abcde");  // cut to the column's size
  f("S")->SetAsFloat(1.5);
  EXPECT_EQ(f("S")->AsString(), "1,5");
  f("D")->SetAsString("29/02/2024");
  EXPECT_EQ(f("D")->AsDateTime(), EncodeDate(2024, 2, 29));
  EXPECT_THROW(f("D")->SetAsString("31/02/2024"), EDatabaseError);
  // The explicit length is needed because the data begins with a zero byte, which would otherwise
  // end the string at once.
  const QByteArray bytes("\x00\x01\xff", 3);
  TBlobField* b = static_cast<TBlobField*>(f("B"));
  b->SetAsBytes(bytes);
  EXPECT_EQ(b->AsBytes(), bytes);
  EXPECT_TRUE(b->Modified());
  EXPECT_FALSE(f("M")->Modified());
}

TEST_F(FieldsTest, FieldEventsAndRules) {
  std::vector<std::string> events;
  // The handler already sees the new value in the field; throwing brings the former one back.
  f("S")->OnValidate = [&](TField* s) {
    events.push_back("validate " + s->AsString().toStdString());
    if (s->AsString() == "mau") throw EDatabaseError("valor recusado");
  };
  f("S")->OnChange = [&](TField* s) { events.push_back("change " + s->AsString().toStdString()); };
  // DisplayText calls this with display true and Text with false, while AsString bypasses it.
  f("S")->OnGetText = [](TField* s, QString& text, bool display) {
    text = (display ? "<" : "[") + s->AsString() + (display ? ">" : "]");
  };
  // Called by SetText but not by SetAsString, which is why "bom" arrives as BOM and "mau" stays in
  // lower case.
  f("S")->OnSetText = [](TField* s, const QString& text) { s->SetAsString(text.toUpper()); };

  EXPECT_THROW(f("S")->SetAsString("x"), EDatabaseError);  // not editing
  q->Edit();
  f("S")->SetText("bom");
  EXPECT_THROW(f("S")->SetAsString("mau"), EDatabaseError);
  EXPECT_EQ(f("S")->AsString(), "BOM");
  EXPECT_EQ(f("S")->DisplayText(), "<BOM>");
  EXPECT_EQ(f("S")->Text(), "[BOM]");
  // The assignment refused outside edit mode left no trace, and the rejected "mau" was validated
  // without a change event.
  EXPECT_EQ(events, (std::vector<std::string>{"validate BOM", "change BOM", "validate mau"}));

  f("I")->SetReadOnly(true);
  EXPECT_THROW(f("I")->SetAsInteger(1), EDatabaseError);
  f("D")->SetRequired(true);
  f("D")->Clear();
  // Clearing a required field is accepted; the check comes at Post, which leaves the dataset in
  // edit mode with the changes kept.
  EXPECT_THROW(q->Post(), EDatabaseError);
  EXPECT_EQ(q->State(), dsEdit);
  EXPECT_EQ(f("S")->AsString(), "BOM");
}

TEST_F(FieldsTest, CalculatedFieldsAreWorkedOutPerRowAndOnEveryChange) {
  q->Close();
  TField* dobro = q->AddCalcField("DOBRO", ftFloat);
  int runs = 0;
  // The dataset is in dsCalcFields while this runs, which lets it write to DOBRO without an Edit.
  q->OnCalcFields = [&](TDataSet* ds) {
    ++runs;
    EXPECT_EQ(ds->State(), dsCalcFields);
    ds->FieldByName("DOBRO")->SetAsFloat(ds->FieldByName("N")->AsFloat() * 2);
  };
  q->Open();
  EXPECT_EQ(q->FieldByName("DOBRO"), dobro);
  EXPECT_EQ(dobro->FieldKind(), fkCalculated);
  EXPECT_DOUBLE_EQ(dobro->AsFloat(), 2469);
  {
    // Shows the second record through the same field objects until the block ends. N is null
    // there, so DOBRO works out as 0; afterwards it is 1234.5 * 2 = 2469 again.
    TDataSet::RecordView second(*q, 2);
    ASSERT_TRUE(second.Valid());
    EXPECT_DOUBLE_EQ(dobro->AsFloat(), 0);
  }
  EXPECT_DOUBLE_EQ(dobro->AsFloat(), 2469);
  q->Edit();
  f("N")->SetAsFloat(1);
  // Recalculated from the unposted value, and Cancel below recalculates it from the restored one.
  EXPECT_DOUBLE_EQ(dobro->AsFloat(), 2);
  q->Cancel();
  EXPECT_DOUBLE_EQ(dobro->AsFloat(), 2469);
  EXPECT_GT(runs, 3);
}
