// Rows read as they are needed: an open reads the first rows only, and every operation that
// needs a later row reads up to it (or to the end) and gives what a full read would give.
#include <functional>

#include "Fixture.h"

namespace {

constexpr int kRows = 2000;

class OnDemandTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    exec("CREATE TABLE N (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(20))");
    conn->startTransaction();
    sqlengine::Binds b;
    for (int id = 1; id <= kRows; ++id) {
      b.set("ID", sqlengine::Value::integer(id));
      b.set("NOME", sqlengine::Value::text("n" + std::to_string(id)));
      conn->execute("INSERT INTO N VALUES (:ID, :NOME)", b);
    }
    conn->commit();
    upd.ModifySQL().Add("UPDATE N SET NOME = :NOME WHERE ID = :OLD_ID");
    upd.InsertSQL().Add("INSERT INTO N (ID, NOME) VALUES (:ID, :NOME)");
  }

  // Opens the rows of N with the statement log on, so that fetched() tells how far it read.
  std::unique_ptr<TQuery> open() {
    auto q = query("SELECT ID, NOME FROM N ORDER BY ID", true);
    q->SetUpdateObject(&upd);
    conn->setLogging(true);
    conn->clearLog();
    q->Open();
    return q;
  }
  int64_t fetched() const { return conn->log().front().rows; }
  static int id(TQuery& q) { return q.FieldByName("ID")->AsInteger(); }

  TUpdateSQL upd;
};

}  // namespace

TEST_F(OnDemandTest, EachOperationReadsAsFarAsItNeeds) {
  struct Case {
    const char* name;
    std::function<int(TQuery&)> run;  // gives the ID it ends on (or a count)
    int result;
    bool readsAll;
  };
  const Case cases[] = {
      {"open", [](TQuery& q) { return id(q); }, 1, false},
      {"is empty", [](TQuery& q) { return int(q.IsEmpty()); }, 0, false},
      {"locate a row read at open", [](TQuery& q) { q.Locate("ID", 10); return id(q); }, 10, false},
      {"locate a later row", [](TQuery& q) { q.Locate("ID", 900); return q.RecNo(); }, 900, false},
      {"locate a missing row", [](TQuery& q) { return int(q.Locate("ID", 99999)); }, 0, true},
      {"record number", [](TQuery& q) { q.SetRecNo(1500); return id(q); }, 1500, false},
      {"record number past the end", [](TQuery& q) { q.SetRecNo(99999); return id(q); }, kRows, true},
      {"record count", [](TQuery& q) { return q.RecordCount(); }, kRows, true},
      {"last", [](TQuery& q) { q.Last(); return id(q) + int(q.Eof()); }, kRows + 1, true},
      {"walk", [](TQuery& q) { int n = 0; for (; !q.Eof(); q.Next()) ++n; return n; }, kRows, true},
      {"append", [](TQuery& q) {
         q.Append();
         q.FieldByName("ID")->SetAsInteger(kRows + 1);
         q.Post();
         return q.RecNo();
       }, kRows + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto q = open();
    EXPECT_EQ(c.run(*q), c.result);
    if (c.readsAll) EXPECT_EQ(fetched(), kRows);
    else EXPECT_LT(fetched(), kRows);
  }
}

// Rows still to come show the database as it was at the open, as Oracle's cursor does,
// whatever the session writes meanwhile; a reopen shows the writes.
TEST_F(OnDemandTest, LaterRowsShowTheDatabaseAsItWasAtTheOpen) {
  auto q = open();
  q->Edit();
  q->FieldByName("NOME")->SetAsString("mudou");
  q->Post();
  db->StartTransaction();
  q->ApplyUpdates();
  auto other = query("UPDATE N SET NOME = 'outro' WHERE ID > 1000");
  other->ExecSQL();
  db->Commit();
  q->CommitUpdates();

  ASSERT_TRUE(q->Locate("ID", 1500));
  EXPECT_EQ(q->FieldByName("NOME")->AsString(), "n1500");
  EXPECT_EQ(q->RecordCount(), kRows);
  q->First();
  EXPECT_EQ(q->FieldByName("NOME")->AsString(), "mudou");

  q->Close();
  q->Open();
  ASSERT_TRUE(q->Locate("ID", 1500));
  EXPECT_EQ(q->FieldByName("NOME")->AsString(), "outro");
  EXPECT_EQ(scalar("SELECT NOME FROM N WHERE ID = 1"), "mudou");
}

// A grid pages with these: counting what is held reads nothing, each page reads only its
// rows, a delete leaves the count of held rows, and the last page says so.
TEST_F(OnDemandTest, PagingReadsOnlyThePagesAskedFor) {
  auto q = open();
  const int first = q->FetchedCount();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, kRows);
  EXPECT_FALSE(q->AllRowsFetched());
  EXPECT_EQ(fetched(), first);

  EXPECT_EQ(q->FetchMore(100), 100);
  EXPECT_EQ(q->FetchedCount(), first + 100);
  EXPECT_EQ(fetched(), first + 100);
  EXPECT_EQ(q->FetchMore(0), 0);
  EXPECT_EQ(id(*q), 1);  // paging does not move

  q->Delete();
  EXPECT_EQ(q->FetchedCount(), first + 99);
  EXPECT_EQ(q->FetchMore(kRows), kRows - first - 100);
  EXPECT_TRUE(q->AllRowsFetched());
  EXPECT_EQ(q->FetchMore(10), 0);
  EXPECT_EQ(q->FetchedCount(), kRows - 1);
  EXPECT_EQ(q->RecordCount(), kRows - 1);

  q->Close();
  EXPECT_EQ(q->FetchedCount(), 0);
  EXPECT_TRUE(q->AllRowsFetched());
  EXPECT_EQ(q->FetchMore(10), 0);
}
