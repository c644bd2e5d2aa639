// The dataset copies rows through the cursor's raw reads: they must give what value() gives.
#include "Fixture.h"

#include <sqlite3.h>

namespace {

using sqlengine::Type;
using sqlengine::Value;

void expectSame(const sqlengine::RawValue& r, const Value& v, const std::string& where) {
  EXPECT_EQ(int(r.type), int(v.type)) << where;
  switch (v.type) {
    case Type::Integer: EXPECT_EQ(r.i, v.i) << where; break;
    case Type::Number:
    case Type::Date: EXPECT_EQ(r.d, v.d) << where; break;
    case Type::Text:
    case Type::Blob: EXPECT_EQ(std::string(r.p, r.n), v.s) << where; break;
    case Type::Null: break;
  }
}

class RawRowsTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    exec("CREATE TABLE TAVRO_MAT.RAW_T (N NUMBER(15,2), D DATE, T VARCHAR2(300), B BLOB)");
    sqlengine::Binds b;
    const Value rows[][4] = {
        {Value::integer(7), Value::date(45000), Value::text("abc"), Value::blob(std::string("\0\1x", 3))},
        {Value::number(2.5), Value::date(45000.75), Value::text("ação"), Value::null()},
        {Value::number(-3), Value::null(), Value::null(), Value::blob("z")},
        {Value::null(), Value::date(-1.5), Value::text(std::string(300, 'q')), Value::null()},
    };
    for (const auto& r : rows) {
      b.set("N", r[0]);
      b.set("D", r[1]);
      b.set("T", r[2]);
      b.set("B", r[3]);
      conn->execute("INSERT INTO TAVRO_MAT.RAW_T VALUES (:N, :D, :T, :B)", b);
    }
  }
};

TEST_F(RawRowsTest, RawReadsGiveTheKindAndBytesOfValueInEitherOrder) {
  const char* const sql = "SELECT N, D, T, B, NVL(N, 0) + 0.5 E FROM TAVRO_MAT.RAW_T";
  for (bool rawFirst : {true, false}) {
    auto c = conn->query(sql);
    int row = 0;
    while (c->next()) {
      ++row;
      std::vector<sqlengine::RawValue> whole(c->columns().size());
      c->rawRow(whole.data());
      for (size_t i = 0; i < c->columns().size(); ++i) {
        expectSame(whole[i], c->value(i), "whole row " + std::to_string(row) + " column " + std::to_string(i));
        const std::string where = "row " + std::to_string(row) + " column " + std::to_string(i);
        if (rawFirst) {
          const sqlengine::RawValue r = c->raw(i);
          const std::string bytes(r.p ? r.p : "", r.n);
          expectSame(r, c->value(i), where);
          EXPECT_EQ(std::string(r.p ? r.p : "", r.n), bytes) << where << ": raw bytes moved";
        } else {
          const Value v = c->value(i);
          expectSame(c->raw(i), v, where);
        }
      }
    }
    EXPECT_EQ(row, 4);
  }
}

TEST_F(RawRowsTest, ColumnsKnownOnlyByTheirValuesAreTypedWhenReadRawOnly) {
  auto c = conn->query("SELECT NULL X, T || '' Y FROM TAVRO_MAT.RAW_T ORDER BY N NULLS FIRST");
  ASSERT_EQ(c->columns()[1].type, Type::Null);
  ASSERT_TRUE(c->next());
  c->raw(1);
  EXPECT_EQ(c->columns()[0].type, Type::Null);
  EXPECT_EQ(c->columns()[1].type, Type::Text);

  // Through the dataset the same rows come back as the engine's values say.
  auto q = query(QStringLiteral("SELECT N, D, T FROM TAVRO_MAT.RAW_T ORDER BY N NULLS FIRST"));
  q->Open();
  EXPECT_TRUE(q->Fields()[0]->Value().IsNull());
  EXPECT_EQ(q->Fields()[1]->Value().Type(), varDate);
  EXPECT_EQ(q->Fields()[1]->AsFloat(), -1.5);
  EXPECT_EQ(q->Fields()[2]->AsString().size(), 300);
  q->Next();
  EXPECT_EQ(q->Fields()[0]->AsFloat(), -3.0);
  EXPECT_TRUE(q->Fields()[1]->IsNull());
  q->Next();
  EXPECT_EQ(q->Fields()[0]->AsFloat(), 2.5);
  EXPECT_EQ(q->Fields()[2]->AsString(), QStringLiteral("ação"));
}

}  // namespace

namespace {

// Enough rows for the store to reach its largest blocks; text of every kind the store keeps.
TEST_F(DataTest, ManyRowsKeepEveryValueAcrossTheStoreBlocksAndAReopen) {
  exec("CREATE TABLE TAVRO_MAT.MANY_T (ID NUMBER(10), T VARCHAR2(5000), D DATE)");
  constexpr int kRows = 60000;
  auto textOf = [](int r) {
    if (r == 777) return std::string(5000, 'x');  // a text bigger than a text block's share
    return (r % 3 ? std::string("linha ") : std::string("ação ")) + std::to_string(r);
  };
  conn->startTransaction();
  sqlengine::Binds b;
  for (int r = 1; r <= kRows; ++r) {
    b.set("ID", Value::integer(r));
    b.set("T", Value::text(textOf(r)));
    b.set("D", r % 5 ? Value::date(40000 + r) : Value::null());
    conn->execute("INSERT INTO TAVRO_MAT.MANY_T VALUES (:ID, :T, :D)", b);
  }
  conn->commit();
  // Some dates stored as text, as another program could leave them: those rows leave the
  // one-pass packing halfway, among rows that take it.
  auto isOdd = [](int r) { return r % 997 == 0; };
  ASSERT_EQ(sqlite3_exec(conn->handle(), "UPDATE \"TAVRO_MAT.MANY_T\" SET D = 'x' || ID WHERE ID % 997 = 0",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto q = query(QStringLiteral("SELECT ID, T, D FROM TAVRO_MAT.MANY_T ORDER BY ID"));
  for (int open = 0; open < 2; ++open) {
    q->Open();
    ASSERT_EQ(q->RecordCount(), kRows);
    int r = 0, wrong = 0;
    for (q->First(); !q->Eof(); q->Next()) {
      ++r;
      const bool ok = q->Fields()[0]->AsFloat() == r &&
                      q->Fields()[1]->Value().AsString() == QString::fromStdString(textOf(r)) &&
                      (isOdd(r)  ? q->Fields()[2]->Value().AsString() == QStringLiteral("x%1").arg(r)
                       : r % 5 ? q->Fields()[2]->AsFloat() == 40000 + r
                               : q->Fields()[2]->IsNull());
      if (!ok && wrong++ < 3) ADD_FAILURE() << "row " << r;
    }
    EXPECT_EQ(r, kRows);
    EXPECT_EQ(wrong, 0);
    q->Close();
  }
}

}  // namespace

// Rows are packed by column kind: text whose row outgrows 16-bit offsets, values of other kinds
// in a text column and edits that change a row's size must all read back as written.
TEST_F(DataTest, PackedRowsKeepEveryValueThroughLongTextsOddKindsAndEdits) {
  using sqlengine::Value;
  exec("CREATE TABLE TAVRO_MAT.PACK_T (ID NUMBER(5), A CLOB, B CLOB, N NUMBER(15,2))");
  const std::string longA(40000, 'a'), longB = std::string(39999, 'b') + "\xC3\xA7";  // ends in "ç"
  sqlengine::Binds b;
  struct Row {
    int id;
    Value a, b, n;
  };
  const Row rows[] = {
      {1, Value::text(longA), Value::text(longB), Value::number(1.25)},  // 80 000 bytes of text
      {2, Value::text("ação"), Value::null(), Value::null()},
      {3, Value::null(), Value::text("x"), Value::integer(-7)},
  };
  for (const Row& r : rows) {
    b.set("ID", Value::integer(r.id));
    b.set("A", r.a);
    b.set("B", r.b);
    b.set("N", r.n);
    conn->execute("INSERT INTO TAVRO_MAT.PACK_T VALUES (:ID, :A, :B, :N)", b);
  }
  auto q = query(QStringLiteral("SELECT ID, A, B, N, NVL(N, 0) + 0.5 E FROM TAVRO_MAT.PACK_T ORDER BY ID"), true);
  q->Open();
  struct Expected {
    QString a, b;
    bool bNull, nNull;
    double n, e;
  };
  Expected expected[] = {
      {QString::fromStdString(longA), QString::fromUtf8(longB.c_str()), false, false, 1.25, 1.75},
      {QStringLiteral("ação"), QString(), true, true, 0, 0.5},
      {QString(), QStringLiteral("x"), false, false, -7, -6.5},
  };
  auto check = [&](const char* when) {
    q->First();
    for (const Expected& x : expected) {
      ASSERT_FALSE(q->Eof()) << when;
      EXPECT_EQ(q->FieldByName("A")->AsString(), x.a) << when << " row " << q->RecNo();
      EXPECT_EQ(q->FieldByName("B")->AsString(), x.b) << when << " row " << q->RecNo();
      EXPECT_EQ(q->FieldByName("B")->IsNull(), x.bNull) << when << " row " << q->RecNo();
      EXPECT_EQ(q->FieldByName("N")->IsNull(), x.nNull) << when << " row " << q->RecNo();
      EXPECT_DOUBLE_EQ(q->FieldByName("N")->AsFloat(), x.n) << when << " row " << q->RecNo();
      EXPECT_DOUBLE_EQ(q->FieldByName("E")->AsFloat(), x.e) << when << " row " << q->RecNo();
      q->Next();
    }
    EXPECT_TRUE(q->Eof()) << when;
  };
  check("as fetched");

  // The short row grows past 64 KiB of text, the long one shrinks; a number goes into a text
  // column through Value.
  q->First();
  q->Edit();
  q->FieldByName("A")->SetAsString(QStringLiteral("curto"));
  q->Post();
  q->Next();
  q->Edit();
  q->FieldByName("B")->SetValue(Variant(3.5));
  q->FieldByName("A")->SetAsString(QString(70000, u'z'));
  q->Post();
  q->Next();
  q->Edit();
  q->FieldByName("A")->SetAsString(QStringLiteral("não"));
  q->Cancel();
  expected[0].a = QStringLiteral("curto");
  expected[1].a = QString(70000, u'z');
  expected[1].b = Variant(3.5).AsString();
  expected[1].bNull = false;
  check("after edits");
}

// Text reads share one string per column: what a reader keeps must stay as it read it while
// later rows reuse the column's buffer, and a reopen must not show the rows of the last open.
TEST_F(DataTest, TextsReadRowAfterRowStayAsReadWhileKeptAndAfterAReopen) {
  exec("CREATE TABLE TAVRO_MAT.SHARE_T (ID NUMBER(5), T VARCHAR2(6000))");
  const std::string texts[] = {
      "nota 1",
      "a\xC3\xA7\xC3\xA3o",              // UTF-8 "ação"
      "\xEF\xBB\xBFx",                   // a leading BOM is dropped
      "bad \xFF\xC3 end \xC3",           // stray and cut sequences as fromUtf8 reads them
      std::string(5000, 'L'),            // longer than a column keeps
      "s",                               // short after long
      "\xE2\x82\xAC 12,50",              // "€" takes 3 bytes, one character
  };
  const int n = int(std::size(texts));
  sqlengine::Binds b;
  for (int r = 0; r < n; ++r) {
    b.set("ID", Value::integer(r));
    b.set("T", Value::text(texts[r]));
    conn->execute("INSERT INTO TAVRO_MAT.SHARE_T VALUES (:ID, :T)", b);
  }
  auto expected = [&](int r, const char* suffix) {
    return QString::fromUtf8(texts[r].data(), qsizetype(texts[r].size())) + QString::fromUtf8(suffix);
  };
  auto q = query(QStringLiteral("SELECT ID, T FROM TAVRO_MAT.SHARE_T ORDER BY ID"));
  q->Open();
  TField* t = q->FieldByName("T");
  std::vector<Variant> kept;
  std::vector<QString> keptText;
  for (int r = 0; !q->Eof(); q->Next(), ++r) {
    if (r % 2) {  // every other row let go at once, so its buffer is taken by the next
      EXPECT_EQ(t->Value().AsString(), expected(r, "")) << "row " << r;
      EXPECT_EQ(t->AsString(), expected(r, "")) << "row " << r << " read again";
      continue;
    }
    kept.push_back(t->Value());
    keptText.push_back(t->AsString());
  }
  for (size_t k = 0; k < kept.size(); ++k) {
    EXPECT_EQ(kept[k].AsString(), expected(int(2 * k), "")) << "kept row " << 2 * k;
    EXPECT_EQ(keptText[k], expected(int(2 * k), "")) << "kept text of row " << 2 * k;
  }
  // A kept string changed by its holder leaves the rows alone.
  q->First();
  QString held = t->AsString();
  held += QStringLiteral("!");
  EXPECT_EQ(t->AsString(), expected(0, ""));

  // Values kept as given, their copies and moves, read what they read after the walk moved on
  // and after the query closed.
  q->First();
  const Variant first = t->Value();
  q->Next();
  Variant second = t->Value();
  const Variant copied = first;
  q->Next();
  Variant moved = std::move(second);
  std::vector<Variant> row;
  row.push_back(t->Value());
  q->Close();
  EXPECT_EQ(first.AsString(), expected(0, ""));
  EXPECT_EQ(copied.AsString(), expected(0, ""));
  EXPECT_EQ(moved.AsString(), expected(1, ""));
  EXPECT_EQ(row[0].AsString(), expected(2, ""));
  EXPECT_TRUE(first == copied);
  // A value not read before its query closes still reads its row, as does one whose row
  // went by while it was never read.
  q->Open();
  const Variant unread = t->Value();
  q->Close();
  q->Open();  // the new rows may take the old ones' place
  EXPECT_EQ(unread.AsString(), expected(0, ""));
  const Variant passed = t->Value();
  q->Next();
  EXPECT_EQ(t->Value().Type(), varUString);
  q->Close();
  q->Open();
  EXPECT_EQ(passed.AsString(), expected(0, ""));
  q->Close();
  exec("UPDATE TAVRO_MAT.SHARE_T SET T = T || '#'");
  q->Open();
  for (int r = 0; !q->Eof(); q->Next(), ++r) EXPECT_EQ(t->AsString(), expected(r, "#")) << "row " << r;
}
