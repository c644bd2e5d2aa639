// Moving through the rows, finding rows, bookmarks and the scroll events.
#include "Fixture.h"

namespace {

// Five rows read in ID order, so record number N starts out holding ID N. Each test gets its own
// in-memory database, and none calls ApplyUpdates, so edits, inserts and deletes stay in the
// dataset's cache.
class NavigationTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    exec("CREATE TABLE P (ID NUMBER(5), NOME VARCHAR2(20), UF CHAR(2))");
    exec("INSERT INTO P VALUES (1, 'Ana', 'SP')");
    exec("INSERT INTO P VALUES (2, 'andré', 'RJ')");
    exec("INSERT INTO P VALUES (3, 'Bruno', 'SP')");
    exec("INSERT INTO P VALUES (4, 'Carla', NULL)");
    exec("INSERT INTO P VALUES (5, 'Ana Maria', 'MG')");
    // The true asks for cached updates. Without it a plain query refuses Edit and Delete, as the
    // last test here checks.
    q = query("SELECT * FROM P ORDER BY ID", true);
    q->Open();
  }
  int id() { return q->FieldByName("ID")->AsInteger(); }
  std::unique_ptr<TQuery> q;
};

}  // namespace

TEST_F(NavigationTest, FirstNextPriorLastAndTheEnds) {
  EXPECT_TRUE(q->Bof());
  EXPECT_FALSE(q->Eof());
  std::vector<int> ids;
  // Eof turns true only when Next is tried on the last row, so ID 5 is still visited before the
  // loop ends.
  for (; !q->Eof(); q->Next()) ids.push_back(id());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(id(), 5);  // Eof stays on the last row
  EXPECT_EQ(q->RecNo(), 5);
  q->Prior();
  EXPECT_FALSE(q->Eof());
  // The result counts the rows really moved, without a sign: Prior left the cursor on ID 4, so
  // only three of the ten steps back are possible.
  EXPECT_EQ(q->MoveBy(-10), 3);
  EXPECT_TRUE(q->Bof());
  EXPECT_EQ(id(), 1);
  q->Last();
  EXPECT_TRUE(q->Eof());
  q->SetRecNo(3);
  EXPECT_EQ(id(), 3);
  EXPECT_EQ(q->RecordCount(), 5);

  // An empty result is at both ends at once, record number 0 stands for no current row, and its
  // fields read as Null instead of throwing.
  auto empty = query("SELECT * FROM P WHERE 1 = 0");
  empty->Open();
  EXPECT_TRUE(empty->Bof() && empty->Eof() && empty->IsEmpty());
  EXPECT_EQ(empty->RecNo(), 0);
  EXPECT_TRUE(empty->FieldByName("ID")->IsNull());
}

TEST_F(NavigationTest, LocateWithItsOptions) {
  // Without options a text must match whole and in the same case. "and" with both options passes
  // over Ana and stops at andré, ID 2. Text "3" finds the number 3, while "x" just finds nothing.
  // Field lists split at the semicolon, ignoring spaces and case; the last case fails because ID 5
  // has UF MG, not SP.
  struct Case {
    const char* fields;
    std::vector<Variant> values;
    TLocateOptions options;
    int found;  // ID, 0 when not found
  } cases[] = {
      {"NOME", {Variant("Ana")}, 0, 1},
      {"NOME", {Variant("ana")}, 0, 0},
      {"NOME", {Variant("ana")}, loCaseInsensitive, 1},
      {"NOME", {Variant("An")}, loPartialKey, 1},
      {"NOME", {Variant("and")}, loCaseInsensitive | loPartialKey, 2},
      {"NOME", {Variant("ANDRÉ")}, loCaseInsensitive, 2},
      {"ID", {Variant(4)}, 0, 4},
      {"ID", {Variant("3")}, 0, 3},
      {"ID", {Variant("x")}, 0, 0},
      {"UF", {Null()}, 0, 4},
      {"UF;NOME", {Variant("SP"), Variant("Bruno")}, 0, 3},
      {"uf ; id", {Variant("SP"), Variant(5.0)}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " " + std::to_string(c.found));
    // Starting on ID 5 shows that a search also finds rows before the current one. No case expects
    // 5, so a match can't be mistaken for staying put.
    q->Last();
    EXPECT_EQ(q->Locate(c.fields, c.values, c.options), c.found != 0);
    EXPECT_EQ(id(), c.found ? c.found : 5);  // not found: no move
  }
  // An unknown field name is an error, not a search that finds nothing.
  EXPECT_THROW(q->Locate("NADA", Variant(1)), EDatabaseError);
  q->First();
  // Lookup reads a value from the matching row without moving, so the cursor is still on ID 1
  // afterwards; no match gives Null.
  EXPECT_EQ(q->Lookup("ID", Variant(3), "NOME").AsString(), "Bruno");
  EXPECT_TRUE(q->Lookup("ID", Variant(9), "NOME").IsNull());
  EXPECT_EQ(id(), 1);
}

TEST_F(NavigationTest, BookmarksFollowTheirRow) {
  q->SetRecNo(4);
  const TBookmark b = q->Bookmark();
  q->First();
  // Removing ID 1 shifts the later rows up by one, so the bookmark taken at number 4 must now lead
  // to number 3, still ID 4.
  q->Delete();
  q->First();
  q->GotoBookmark(b);
  EXPECT_EQ(id(), 4);
  EXPECT_EQ(q->RecNo(), 3);
  // This deletes the bookmarked row itself, after which BookmarkValid tells so and GotoBookmark
  // throws.
  q->Delete();
  EXPECT_FALSE(q->BookmarkValid(b));
  EXPECT_THROW(q->GotoBookmark(b), EDatabaseError);

  // Reopened, the rows come back in the same order: a bookmark keeps its place, and the
  // fields stay the same objects (controls and handlers hold them).
  TField* nome = q->FieldByName("NOME");
  q->Close();
  q->Open();
  // The two deletes were never applied, so the reopen brings all five rows back and number 2 is ID
  // 2 again.
  q->SetRecNo(2);
  const TBookmark second = q->Bookmark();
  q->Close();
  q->Open();
  q->GotoBookmark(second);
  EXPECT_EQ(id(), 2);
  EXPECT_EQ(q->FieldByName("NOME"), nome);
}

TEST_F(NavigationTest, RecordViewsReadOtherRowsAndTheEditedOneAsTyped) {
  q->SetRecNo(2);
  q->Edit();
  q->FieldByName("NOME")->SetAsString("digitado");
  TField* nome = q->FieldByName("NOME");
  {
    // While a view lives, the fields read from its row. The second view takes over from the first,
    // and the end of the block gives the fields back to the current row.
    TDataSet::RecordView first(*q, 1);
    EXPECT_EQ(nome->AsString(), "Ana");
    TDataSet::RecordView edited(*q, 2);
    EXPECT_EQ(nome->AsString(), "digitado");
  }
  // There is no row 9: the view is not valid and the fields go on reading the row being edited.
  TDataSet::RecordView none(*q, 9);
  EXPECT_FALSE(none.Valid());
  EXPECT_EQ(nome->AsString(), "digitado");
  EXPECT_EQ(q->State(), dsEdit);
}

TEST_F(NavigationTest, ScrollingPostsAChangedEditAndDropsAnUnchangedOne) {
  std::vector<std::string> events;
  q->BeforeScroll = [&](TDataSet*) { events.push_back("before"); };
  q->AfterScroll = [&](TDataSet*) { events.push_back("after"); };
  q->BeforePost = [&](TDataSet*) { events.push_back("post"); };
  q->BeforeCancel = [&](TDataSet*) { events.push_back("cancel"); };
  q->Edit();
  q->FieldByName("NOME")->SetAsString("Ana!");
  // NOME was changed, so moving posts the edit first, and only then do the scroll events run.
  q->Next();
  q->Edit();
  // Nothing was typed since Edit, so this move cancels instead of posting, and the row stays
  // usUnmodified.
  q->Next();
  EXPECT_EQ(events, (std::vector<std::string>{"post", "before", "after", "cancel", "before", "after"}));
  EXPECT_EQ(q->State(), dsBrowse);
  q->First();
  EXPECT_EQ(q->FieldByName("NOME")->AsString(), "Ana!");
  EXPECT_EQ(q->UpdateStatus(), usModified);
  q->Next();
  EXPECT_EQ(q->UpdateStatus(), usUnmodified);
}

TEST_F(NavigationTest, EditingEventsAndTheNewRow) {
  std::vector<std::string> events;
  // The handler outlives the call to log, so it copies the pointer e and refers only to events,
  // which lives as long as the test.
  auto log = [&](const char* e) { return [&events, e](TDataSet*) { events.push_back(e); }; };
  q->BeforeInsert = log("beforeInsert");
  q->OnNewRecord = [&](TDataSet* ds) {
    events.push_back("newRecord");
    ds->FieldByName("UF")->SetAsString("PR");
  };
  q->AfterInsert = log("afterInsert");
  q->BeforeEdit = log("beforeEdit");
  q->AfterEdit = log("afterEdit");
  q->AfterPost = log("afterPost");
  q->BeforeDelete = log("beforeDelete");
  q->AfterDelete = log("afterDelete");
  q->AfterCancel = log("afterCancel");

  q->SetRecNo(2);
  q->Insert();
  EXPECT_EQ(q->State(), dsInsert);
  EXPECT_EQ(q->FieldByName("UF")->AsString(), "PR");
  EXPECT_FALSE(q->Modified());  // defaults alone do not make the row changed
  q->FieldByName("ID")->SetAsInteger(9);
  q->Post();
  EXPECT_EQ(q->RecNo(), 2);  // inserted before the row that was current
  q->Edit();
  q->Cancel();
  // After the cancel the current row is still the new ID 9. Deleting it puts the cursor on ID 2
  // and the count back at five.
  q->Delete();
  EXPECT_EQ(id(), 2);
  EXPECT_EQ(q->RecordCount(), 5);
  EXPECT_EQ(events, (std::vector<std::string>{"beforeInsert", "newRecord", "afterInsert", "afterPost",
                                              "beforeEdit", "afterEdit", "afterCancel", "beforeDelete",
                                              "afterDelete"}));

  auto readOnly = query("SELECT * FROM P");
  readOnly->Open();
  EXPECT_THROW(readOnly->Edit(), EDatabaseError);
  EXPECT_THROW(readOnly->Delete(), EDatabaseError);
}
