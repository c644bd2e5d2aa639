// The record filter: the rows it keeps out of walks, counts, searches and the cursor, the
// edits of rows it hides, and the texts it refuses.
#include <algorithm>
#include <vector>

#include "Fixture.h"

namespace {

class FilterTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    exec("CREATE TABLE P (ID NUMBER(5), NOME VARCHAR2(20), UF CHAR(2), QTD NUMBER(5))");
    exec("INSERT INTO P VALUES (1, 'Ana', 'SP', 1)");
    exec("INSERT INTO P VALUES (2, 'O''Neil', 'RJ', 0)");
    exec("INSERT INTO P VALUES (3, 'Bruno', 'SP', 2)");
    exec("INSERT INTO P VALUES (4, 'Carla', NULL, NULL)");
    exec("INSERT INTO P VALUES (5, 'Ana Maria', 'MG', 0)");
    upd.ModifySQL().Add("UPDATE P SET QTD = :QTD WHERE ID = :OLD_ID");
    q = query("SELECT * FROM P ORDER BY ID", true);
    q->SetUpdateObject(&upd);
    q->Open();
  }
  std::vector<int> walk() {
    std::vector<int> ids;
    for (q->First(); !q->Eof(); q->Next()) ids.push_back(q->FieldByName("ID")->AsInteger());
    return ids;
  }
  TUpdateSQL upd;
  std::unique_ptr<TQuery> q;
};

}  // namespace

TEST_F(FilterTest, TheFilterKeepsItsRowsOutOfWalksCountsAndSearches) {
  const struct {
    const char* filtro;
    std::vector<int> ids;
  } casos[] = {
      {"qtd >= 1", {1, 3}},  // names as the fields' in any case
      {"UF = 'SP'", {1, 3}},
      {"UF <> 'SP'", {2, 5}},  // a null passes no comparison
      {"NOME = 'O''Neil'", {2}},
      {"ID < 2 OR ID > 4", {1, 5}},
      {"UF = 'SP' AND ID > 1 OR ID = 4", {3, 4}},
      {"ID = 9", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.filtro);
    q->SetFilter(c.filtro);
    q->SetFiltered(true);
    EXPECT_EQ(walk(), c.ids);
    EXPECT_EQ(q->RecordCount(), int(c.ids.size()));
    EXPECT_EQ(q->IsEmpty(), c.ids.empty());
    // The cursor starts on the first row kept; record numbers count only the kept rows.
    q->First();
    if (!c.ids.empty()) {
      EXPECT_EQ(q->FieldByName("ID")->AsInteger(), c.ids.front());
      q->Last();
      EXPECT_EQ(q->RecNo(), int(c.ids.size()));
      q->SetRecNo(1);
      EXPECT_EQ(q->FieldByName("ID")->AsInteger(), c.ids.front());
    } else {
      EXPECT_TRUE(q->Bof() && q->Eof());
    }
    // A hidden row is not found.
    auto tem = [&](int id) { return std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end(); };
    EXPECT_EQ(q->Locate("ID", Variant(4)), tem(4));
    EXPECT_EQ(q->Lookup("ID", Variant(2), "NOME").IsNull(), !tem(2));
    q->SetFiltered(false);
    EXPECT_EQ(walk(), (std::vector<int>{1, 2, 3, 4, 5}));
  }
}

// A row edited so that it fails the filter leaves the cursor for the next row, keeps its change
// in the cache and is written with the others; the filter stays on across a reopen.
TEST_F(FilterTest, AnEditedRowThatFailsTheFilterIsLeftAndStillWritten) {
  q->SetFilter("QTD >= 1");
  q->SetFiltered(true);
  ASSERT_EQ(q->FieldByName("ID")->AsInteger(), 1);
  q->Edit();
  q->FieldByName("QTD")->SetAsInteger(0);
  q->Post();
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(walk(), std::vector<int>{3});
  // The last row kept, edited away: the cursor goes back to the one before, or to none.
  q->Edit();
  q->FieldByName("QTD")->SetAsInteger(0);
  q->Post();
  EXPECT_TRUE(q->IsEmpty());
  EXPECT_TRUE(q->Eof());
  q->SetFiltered(false);
  EXPECT_EQ(q->RecordCount(), 5);
  q->ApplyUpdates();
  q->CommitUpdates();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM P WHERE QTD = 0"), "4");
  exec("UPDATE P SET QTD = 7 WHERE ID = 5");
  q->SetFiltered(true);
  q->Close();
  q->Open();
  EXPECT_EQ(walk(), std::vector<int>{5});
  // A new text while on applies at once.
  q->SetFilter("ID <= 2");
  EXPECT_EQ(walk(), (std::vector<int>{1, 2}));
  q->SetFilter(QString());
  EXPECT_EQ(q->RecordCount(), 5);
}

TEST_F(FilterTest, ATextItCannotReadIsRefusedAndTheFilterKept) {
  q->SetFilter("ID > 3");
  q->SetFiltered(true);
  for (const char* texto : {"ID >", "ID 3", "= 3", "NOME = 'x", "ID = 1 XOR ID = 2", "ID = 1 AND"}) {
    SCOPED_TRACE(texto);
    EXPECT_THROW(q->SetFilter(texto), EDatabaseError);
    EXPECT_EQ(q->Filter(), "ID > 3");
    EXPECT_EQ(walk(), (std::vector<int>{4, 5}));
  }
  // A name that is no field: refused while on, the filter there was kept; when it goes on.
  EXPECT_THROW(q->SetFilter("SEM_CAMPO = 1"), EDatabaseError);
  EXPECT_EQ(q->Filter(), "ID > 3");
  EXPECT_EQ(walk(), (std::vector<int>{4, 5}));
  q->SetFiltered(false);
  q->SetFilter("SEM_CAMPO = 1");
  EXPECT_THROW(q->SetFiltered(true), EDatabaseError);
  EXPECT_FALSE(q->Filtered());
  EXPECT_EQ(q->RecordCount(), 5);
}
