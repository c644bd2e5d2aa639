// Saving through the update cache: posts stay in memory, ApplyUpdates writes them with the
// update object, CommitUpdates settles them, and a failure anywhere leaves the database as
// it was and the user's values in the row.
#include <functional>

#include "Fixture.h"

namespace {

// Every test starts from one NOTA with three ITEM rows and an open dataset standing on row 1. The
// tests compare two sides throughout: the cached row seen through items, and the stored row read
// back with separate queries. The bodies use literal keys and values from this seed, so changing
// it changes expected numbers all over the file.
class SaveTest : public DataTest {
 protected:
  // TOTAL is seeded as the sum of the item values, 10 + 20 + 30 = 60, which a later test relies on
  // when it recomputes the total. The base SetUp must run first, because exec and query need what
  // it prepares.
  void SetUp() override {
    DataTest::SetUp();
    exec("CREATE TABLE NOTA (SEQ NUMBER(10) PRIMARY KEY, TOTAL NUMBER(15,2), ST NUMBER(15,2))");
    exec("CREATE TABLE ITEM (SEQ NUMBER(10) PRIMARY KEY, NOTA NUMBER(10), NOME VARCHAR2(30), "
         "VALOR NUMBER(15,2), ST NUMBER(15,2), OBS CLOB)");
    exec("INSERT INTO NOTA VALUES (10, 60, 0)");
    exec("INSERT INTO ITEM VALUES (1, 10, 'um', 10, 1, 'obs um')");
    exec("INSERT INTO ITEM VALUES (2, 10, 'dois', 20, 2, NULL)");
    exec("INSERT INTO ITEM VALUES (3, 10, 'tres', 30, 3, NULL)");
    // None of the three statements names OBS, so a change to that field lives in the cache only.
    // The WHERE clauses use OLD_SEQ, the key as it was before the edit, so the row is still found
    // if SEQ itself was changed.
    upd.ModifySQL().Add("UPDATE ITEM SET NOME = :NOME, VALOR = :VALOR, ST = :ST WHERE SEQ = :OLD_SEQ");
    upd.InsertSQL().Add("INSERT INTO ITEM (SEQ, NOTA, NOME, VALOR, ST) VALUES (:SEQ, :NOTA, :NOME, :VALOR, :ST)");
    upd.DeleteSQL().Add("DELETE FROM ITEM WHERE SEQ = :OLD_SEQ");
    items = query("SELECT * FROM ITEM ORDER BY SEQ", true);
    items->SetName("Q_Item");
    items->SetUpdateObject(&upd);
    items->Open();
  }

  // The detail form's save: transaction, post, apply, the owner's work, commit, settle;
  // on failure roll back and give the row back to the user in edit state.
  void save(TQuery& q, const std::function<void()>& onCommit = {}) {
    // A transaction the caller already opened is reused, but it is also ended here: the commit or
    // the rollback below closes it either way.
    if (!db->InTransaction()) db->StartTransaction();
    try {
      q.Post();
      q.ApplyUpdates();
      // The owner's work runs after the row is written and before the commit, so it sees the new
      // values inside the transaction, and an exception from it undoes the row as well.
      if (onCommit) onCommit();
      if (db->InTransaction()) db->Commit();
    } catch (...) {
      if (db->InTransaction()) db->Rollback();
      // By now Post may already have closed the edit, so Edit reopens the row with the values the
      // user typed. The exception then goes on to the caller, who has to report it.
      q.Edit();
      throw;
    }
    // Settling stands outside the try block and after the database commit. If the cache were
    // settled earlier, a failing commit would have to bring the change back from a cache that had
    // already let go of it.
    q.CommitUpdates();
  }

  // Packs three columns into one text, such as "um/10/1" for the first seeded row, so one
  // comparison covers them all. It reads the table and not the cache, which is how the tests tell
  // a posted change from a written one.
  std::string itemRow(int seq) {
    return scalar("SELECT NOME || '/' || TO_CHAR(VALOR) || '/' || TO_CHAR(ST) FROM ITEM WHERE SEQ = " +
                  std::to_string(seq));
  }

  // The dataset is given a pointer to this object. Members are destroyed in reverse order of
  // declaration, so keeping it above items means the dataset goes first and never points at a dead
  // update object.
  TUpdateSQL upd;
  std::unique_ptr<TQuery> items;
};

}  // namespace

TEST_F(SaveTest, PostKeepsTheChangeInTheCacheUntilApplied) {
  items->Edit();
  items->FieldByName("NOME")->SetAsString("novo");
  items->Post();
  EXPECT_EQ(items->UpdateStatus(), usModified);
  EXPECT_TRUE(items->UpdatesPending());
  EXPECT_EQ(itemRow(1), "um/10/1");

  // Logging starts after the post and after the check above, so the log holds just what
  // ApplyUpdates sends. The size is asserted before the next table read.
  conn->setLogging(true);
  items->ApplyUpdates();
  ASSERT_EQ(conn->log().size(), 1u);
  EXPECT_EQ(conn->log()[0].sql, "UPDATE ITEM SET NOME = :NOME, VALOR = :VALOR, ST = :ST WHERE SEQ = :OLD_SEQ");
  EXPECT_EQ(conn->log()[0].binds.at("OLD_SEQ").asDouble(), 1);
  EXPECT_EQ(itemRow(1), "novo/10/1");
  EXPECT_TRUE(items->UpdatesPending());  // written, not settled

  items->CommitUpdates();
  EXPECT_FALSE(items->UpdatesPending());
  EXPECT_EQ(items->UpdateStatus(), usUnmodified);
  // Settling moves the baseline: the old value is now the written one, and the next edit is
  // compared with "novo" and no longer with "um".
  EXPECT_EQ(items->FieldByName("NOME")->OldValue().AsString(), "novo");
}

TEST_F(SaveTest, OldAndNewValuesAsTheChangedRowTestReadsThem) {
  TField* nome = items->FieldByName("NOME");
  TField* obs = items->FieldByName("OBS");
  items->Edit();
  EXPECT_EQ(nome->OldValue().AsString(), "um");
  EXPECT_FALSE(obs->Modified());
  nome->SetAsString("novo");
  EXPECT_EQ(nome->OldValue().AsString(), "um");
  EXPECT_EQ(nome->NewValue().AsString(), "novo");
  obs->SetAsString("obs um");  // same text, still an assignment
  EXPECT_TRUE(obs->Modified());
  items->Post();
  // Post clears the field's Modified flag while the old value stays. Modified speaks of the
  // current edit, OldValue of the last settled state, and the two must not be used for one
  // another.
  EXPECT_FALSE(obs->Modified());
  EXPECT_EQ(nome->OldValue().AsString(), "um");  // until settled

  items->Edit();  // a second edit still compares with the fetched value
  EXPECT_EQ(nome->OldValue().AsString(), "um");
  // Cancel goes back to the last posted value, "novo", and not to the fetched "um"; the change
  // posted earlier stays in the cache.
  items->Cancel();
  EXPECT_EQ(nome->AsString(), "novo");

  items->Append();
  EXPECT_TRUE(nome->OldValue().IsNull());
  EXPECT_TRUE(nome->NewValue().IsNull());
  // Opening a new row does not count as a change. Modified turns true with the first assignment
  // below, so an untouched new row can be told from one the user has filled in.
  EXPECT_FALSE(items->Modified());
  nome->SetAsString("x");
  EXPECT_TRUE(nome->OldValue().IsNull());
  EXPECT_TRUE(items->Modified());
  items->Cancel();
  EXPECT_EQ(items->RecordCount(), 3);
}

TEST_F(SaveTest, CachedInsertAndDeleteAreWrittenAndUndone) {
  items->Last();
  items->Append();
  items->FieldByName("SEQ")->SetAsInteger(4);
  items->FieldByName("NOTA")->SetAsInteger(10);
  items->FieldByName("NOME")->SetAsString("quatro");
  items->Post();
  EXPECT_EQ(items->UpdateStatus(), usInserted);
  items->First();
  items->Delete();
  // Three fetched rows plus one inserted minus one deleted gives 3. The count follows the cache,
  // as nothing has been applied yet.
  EXPECT_EQ(items->RecordCount(), 3);
  EXPECT_EQ(items->FieldByName("SEQ")->AsInteger(), 2);  // the next row becomes current

  // A row inserted and deleted before any apply never reaches the database.
  items->Append();
  items->FieldByName("SEQ")->SetAsInteger(5);
  items->Post();
  items->Delete();

  // Undoing the cache drops the inserted row 4, brings back the deleted row 1 at its old place and
  // leaves no trace of row 5. The loop below checks order and status, not just the count.
  items->CancelUpdates();
  std::vector<int> seqs;
  for (items->First(); !items->Eof(); items->Next()) {
    seqs.push_back(items->FieldByName("SEQ")->AsInteger());
    EXPECT_EQ(items->UpdateStatus(), usUnmodified);
  }
  EXPECT_EQ(seqs, (std::vector<int>{1, 2, 3}));

  // The same changes are made again because CancelUpdates threw the first set away; this time they
  // are applied.
  items->Last();
  items->Append();
  items->FieldByName("SEQ")->SetAsInteger(4);
  items->FieldByName("NOME")->SetAsString("quatro");
  items->Post();
  items->First();
  items->Delete();
  items->Append();
  items->FieldByName("SEQ")->SetAsInteger(5);
  items->Post();
  items->Delete();
  conn->setLogging(true);
  items->ApplyUpdates();
  // Two statements go out in the order of the changes, the insert of 4 and then the delete of 1.
  // Row 5 was inserted and deleted within the cache and sends nothing.
  ASSERT_EQ(conn->log().size(), 2u);
  EXPECT_EQ(conn->log()[0].sql.substr(0, 16), "INSERT INTO ITEM");
  EXPECT_EQ(conn->log()[1].sql, "DELETE FROM ITEM WHERE SEQ = :OLD_SEQ");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ITEM"), "3");
  EXPECT_EQ(scalar("SELECT NOME FROM ITEM WHERE SEQ = 4"), "quatro");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ITEM WHERE SEQ = 1"), "0");
  items->CommitUpdates();
  EXPECT_EQ(items->RecordCount(), 3);
  EXPECT_FALSE(items->UpdatesPending());
}

TEST_F(SaveTest, AFailedApplyLeavesTheDatabaseAndTheCacheAsTheyWere) {
  // Three changes of different kinds are left pending, in this order: an update of row 1, a delete
  // of row 2 and an insert of row 4. Each becomes one statement, which is why the loop below runs
  // from 1 to 3.
  items->Edit();
  items->FieldByName("VALOR")->SetAsFloat(11);
  items->Post();
  items->Next();
  items->Delete();
  items->Append();
  items->FieldByName("SEQ")->SetAsInteger(4);
  items->FieldByName("NOME")->SetAsString("quatro");
  items->Post();

  // On pass n the first n - 1 statements succeed before the failure. With failing at 3, the update
  // and the delete have already been sent and must be undone. No transaction is open beforehand,
  // so ApplyUpdates has to clean up after itself.
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    conn->failStatement(failing, 20001, "falha de teste");
    EXPECT_THROW(items->ApplyUpdates(), EDBEngineError);
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(itemRow(1), "um/10/1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ITEM"), "3");
    // The failed apply must not move the cursor either: it still stands on the inserted row, with
    // its status and value kept.
    EXPECT_EQ(items->UpdateStatus(), usInserted);
    EXPECT_EQ(items->FieldByName("NOME")->AsString(), "quatro");
    items->First();
    EXPECT_EQ(items->UpdateStatus(), usModified);
    EXPECT_DOUBLE_EQ(items->FieldByName("VALOR")->AsFloat(), 11);
    EXPECT_EQ(items->RecordCount(), 3);
    // Returns to the inserted row, because the next pass again expects the cursor there right
    // after its failure.
    items->Last();
  }
  conn->setFaultHook({});
  items->ApplyUpdates();
  items->CommitUpdates();
  EXPECT_EQ(itemRow(1), "um/11/1");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ITEM WHERE SEQ = 2"), "0");
  EXPECT_EQ(scalar("SELECT NOME FROM ITEM WHERE SEQ = 4"), "quatro");
}

TEST_F(SaveTest, DetailSaveFailingAtEachStatementKeepsTheDatabaseAndTheUserValues) {
  // The owner refreshes the invoice after each post and recomputes its total on commit,
  // as the invoice screens do: three statements per save.
  items->AfterPost = [&](TDataSet*) {
    auto q = query("BEGIN UPDATE NOTA SET ST = ST + 0 WHERE SEQ = :SEQ; END;");
    q->ParamByName("SEQ").SetAsInteger(10);
    q->ExecSQL();
  };
  auto onCommit = [&] {
    auto q = query("UPDATE NOTA SET TOTAL = (SELECT SUM(VALOR) FROM ITEM WHERE NOTA = 10) WHERE SEQ = 10");
    q->ExecSQL();
  };
  items->Edit();
  items->FieldByName("NOME")->SetAsString("novo");
  items->FieldByName("VALOR")->SetAsFloat(99);

  int failing = 1;
  // The edit is entered once, before the loop. A failed save leaves the row in edit state with its
  // values, so the next pass simply saves again. Passes 1 to 3 fail at one statement each, and a
  // pass whose fault is never reached succeeds and leaves the loop.
  for (;; ++failing) {
    SCOPED_TRACE(failing);
    conn->failStatement(failing, 20001, "falha de teste");
    try {
      save(*items, onCommit);
      // The fault of the successful pass is still armed, since the save ended before reaching it.
      // Without this reset it could strike one of the reads after the loop.
      conn->setFaultHook({});
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), 20001);
      EXPECT_FALSE(db->InTransaction());
      EXPECT_EQ(itemRow(1), "um/10/1");
      EXPECT_EQ(scalar("SELECT TOTAL FROM NOTA WHERE SEQ = 10"), "60");
      EXPECT_EQ(items->State(), dsEdit);
      EXPECT_EQ(items->FieldByName("NOME")->AsString(), "novo");
      EXPECT_DOUBLE_EQ(items->FieldByName("VALOR")->AsFloat(), 99);
      EXPECT_EQ(items->FieldByName("NOME")->OldValue().AsString(), "um");
      continue;
    }
    break;
  }
  EXPECT_GE(failing, 4) << "each statement of the save failed once";
  EXPECT_EQ(itemRow(1), "novo/99/1");
  // The recomputed total is 99 + 20 + 30 = 149, so the owner's statement saw the item's new value
  // before the commit.
  EXPECT_EQ(scalar("SELECT TOTAL FROM NOTA WHERE SEQ = 10"), "149");
  EXPECT_FALSE(items->UpdatesPending());
  EXPECT_EQ(items->State(), dsBrowse);
}

TEST_F(SaveTest, AfterPostCanApplySettleAndReadTheRowBack) {
  // The goods-item pattern: the after-post handler writes and settles the change at once,
  // lets the server compute, reads the row back, and the save then finds nothing pending.
  auto nota = query("SELECT * FROM NOTA", true);
  TUpdateSQL updNota;
  updNota.ModifySQL().Add("UPDATE NOTA SET ST = :ST WHERE SEQ = :OLD_SEQ");
  nota->SetUpdateObject(&updNota);
  nota->Open();

  bool rereading = false;
  items->AfterPost = [&](TDataSet* ds) {
    // The handler posts the same dataset again to store the values it read back, and that Post
    // fires the handler once more. The flag stops this second call, which would otherwise recurse
    // without end.
    if (rereading) return;
    auto& q = static_cast<TQuery&>(*ds);
    q.ApplyUpdates();
    q.CommitUpdates();
    auto server = query("UPDATE ITEM SET ST = VALOR / 10 WHERE SEQ = :SEQ");
    server->ParamByName("SEQ").SetAsFloat(q.FieldByName("SEQ")->AsFloat());
    server->ExecSQL();
    auto soma = query("SELECT NVL(SUM(ST), 0) S FROM ITEM WHERE NOTA = 10");
    soma->Open();
    // The header row is only posted to its own cache here. It is written by the callback given to
    // save below and settled after the commit, so item and header share one transaction.
    nota->Edit();
    nota->FieldByName("ST")->SetAsFloat(soma->FieldByName("S")->AsFloat());
    nota->Post();
    // Read the row back without writing it.
    auto back = query("SELECT * FROM ITEM WHERE SEQ = :SEQ");
    back->ParamByName("SEQ").SetAsFloat(q.FieldByName("SEQ")->AsFloat());
    back->Open();
    TStringList saved;
    saved.AddStrings(updNota.ModifySQL());
    upd.ModifySQL().Clear();
    // For the read-back the update statement is swapped for one that sets DUMMY to itself. The
    // refreshed row can then pass through post, apply and settle like a normal change while ITEM
    // is not written again.
    upd.ModifySQL().Add("UPDATE DUAL SET DUMMY = DUMMY");
    rereading = true;
    q.Edit();
    // Values are copied by position. That works because both queries select every column of ITEM,
    // so index i means the same column on both sides.
    for (int i = 0; i < back->FieldCount(); ++i) q.Fields()[i]->SetValue(back->Fields()[i]->Value());
    q.Post();
    q.ApplyUpdates();
    q.CommitUpdates();
    rereading = false;
    upd.ModifySQL().Clear();
    // Must be the same text as in SetUp, or later edits of items would be written with a different
    // statement.
    upd.ModifySQL().Add("UPDATE ITEM SET NOME = :NOME, VALOR = :VALOR, ST = :ST WHERE SEQ = :OLD_SEQ");
  };

  items->Edit();
  items->FieldByName("VALOR")->SetAsFloat(50);
  save(*items, [&] {
    nota->ApplyUpdates();
  });
  nota->CommitUpdates();
  // The server sets ST to 50 / 10 = 5. The header then gets the sum over the three items, 5 + 2 +
  // 3 = 10, which the last check of this test reads.
  EXPECT_EQ(itemRow(1), "um/50/5");
  EXPECT_DOUBLE_EQ(items->FieldByName("ST")->AsFloat(), 5);
  EXPECT_EQ(items->State(), dsBrowse);
  EXPECT_FALSE(items->UpdatesPending());
  EXPECT_EQ(scalar("SELECT ST FROM NOTA WHERE SEQ = 10"), "10");
}

TEST_F(SaveTest, ARollbackAfterTheChangeWasSettledBringsItBack) {
  items->AfterPost = [&](TDataSet* ds) {
    static_cast<TQuery*>(ds)->ApplyUpdates();
    static_cast<TQuery*>(ds)->CommitUpdates();
  };
  items->Edit();
  items->FieldByName("NOME")->SetAsString("novo");
  // The callback throws after the handler has already applied and settled the row, so the rollback
  // undoes a change the cache no longer counted as pending.
  EXPECT_THROW(save(*items, [] { throw EDatabaseError("recusado pelo dono"); }), EDatabaseError);
  EXPECT_EQ(itemRow(1), "um/10/1");
  EXPECT_EQ(items->State(), dsEdit);
  EXPECT_EQ(items->FieldByName("NOME")->AsString(), "novo");
  // The cache knows the change again, so closing asks and a retry writes it.
  EXPECT_TRUE(items->UpdatesPending());
  EXPECT_EQ(items->FieldByName("NOME")->OldValue().AsString(), "um");
  // The rollback ended the first transaction, so this call opens a new one. Its post runs the
  // handler again, which writes the row now that nothing objects.
  save(*items);
  EXPECT_EQ(itemRow(1), "novo/10/1");
  EXPECT_FALSE(items->UpdatesPending());
}

TEST_F(SaveTest, EachKindOfSettledChangeComesBackAfterARollback) {
  struct Case {
    const char* name;
    std::function<void(TQuery&)> change;
    TUpdateStatus status;
    const char* countAfterRetry;
  } cases[] = {
      {"modify", [](TQuery& q) { q.Edit(); q.FieldByName("NOME")->SetAsString("novo"); q.Post(); },
       usModified, "3"},
      {"insert", [](TQuery& q) {
         q.Append();
         q.FieldByName("SEQ")->SetAsInteger(4);
         q.FieldByName("NOME")->SetAsString("quatro");
         q.Post();
       }, usInserted, "4"},
      {"delete", [](TQuery& q) { q.Delete(); }, usDeleted, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reopening reads the table afresh, so no cached row or status from the previous case leaks
    // into this one.
    items->Close();
    items->Open();
    db->StartTransaction();
    c.change(*items);
    // A deleted row is no longer current and cannot be bookmarked, so that case carries a dummy
    // value which the status check below skips.
    const TBookmark changed = c.status == usDeleted ? TBookmark(0) : items->Bookmark();
    items->ApplyUpdates();
    items->CommitUpdates();
    EXPECT_FALSE(items->UpdatesPending());
    db->Rollback();
    EXPECT_TRUE(items->UpdatesPending());
    EXPECT_EQ(items->RecordCount(), c.status == usDeleted ? 2 : c.status == usInserted ? 4 : 3);
    if (c.status != usDeleted) {
      items->GotoBookmark(changed);
      EXPECT_EQ(items->UpdateStatus(), c.status);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ITEM"), "3");
    EXPECT_EQ(itemRow(1), "um/10/1");
    items->ApplyUpdates();  // the retry writes it again, now for good
    items->CommitUpdates();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ITEM"), c.countAfterRetry);
    // Restores the seed for the next case whatever this one did: row 4 goes if it was inserted,
    // and row 1 is removed and put back with its first values. The delete has to precede the
    // insert because SEQ is the primary key.
    exec("DELETE FROM ITEM WHERE SEQ = 4");
    exec("DELETE FROM ITEM WHERE SEQ = 1");
    exec("INSERT INTO ITEM VALUES (1, 10, 'um', 10, 1, 'obs um')");
  }
}

TEST_F(SaveTest, AfterPostCanReopenTheDataSet) {
  items->AfterPost = [&](TDataSet* ds) {
    auto& q = static_cast<TQuery&>(*ds);
    q.ApplyUpdates();
    q.CommitUpdates();
    // The key is read before closing, as the current row is gone afterwards. The test edits row 2
    // on purpose: a reopened dataset starts at row 1, so the final checks would fail if Locate did
    // not bring the cursor back.
    const Variant key = q.FieldByName("SEQ")->Value();
    q.Close();
    q.Open();
    ASSERT_TRUE(q.Locate("SEQ", key));
  };
  items->Next();
  items->Edit();
  items->FieldByName("NOME")->SetAsString("dois!");
  save(*items);
  EXPECT_EQ(items->FieldByName("SEQ")->AsInteger(), 2);
  EXPECT_EQ(items->FieldByName("NOME")->AsString(), "dois!");
  EXPECT_EQ(itemRow(2), "dois!/20/2");
}

TEST_F(SaveTest, AChangeThatReachesNoRowIsAnError) {
  items->Edit();
  items->FieldByName("NOME")->SetAsString("novo");
  items->Post();
  // The row vanishes behind the cache's back, so the update runs without a database error but
  // matches no row. That must be raised, or the user would believe the change was saved.
  exec("DELETE FROM ITEM WHERE SEQ = 1");
  try {
    items->ApplyUpdates();
    FAIL() << "an update of a vanished row passed as written";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("nenhum registro")) << e.what();
  }
  EXPECT_EQ(items->UpdateStatus(), usModified);

  // An update object without an insert statement cannot write a new row.
  TUpdateSQL onlyModify;
  onlyModify.ModifySQL().Add("UPDATE ITEM SET NOME = :NOME WHERE SEQ = :OLD_SEQ");
  // Drops the update still pending for row 1, so the new row is the only change the next apply has
  // to deal with.
  items->CancelUpdates();
  items->SetUpdateObject(&onlyModify);
  items->Append();
  items->FieldByName("SEQ")->SetAsInteger(9);
  items->Post();
  EXPECT_THROW(items->ApplyUpdates(), EDatabaseError);
  EXPECT_EQ(items->UpdateStatus(), usInserted);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ITEM WHERE SEQ = 9"), "0");
  // onlyModify ends with this test body while items lives on until the fixture is destroyed, so
  // the dataset must be pointed back at the longer-lived object.
  items->SetUpdateObject(&upd);
}

TEST_F(SaveTest, AFailedDeleteIsCancelledWithTheCache) {
  // Here the transaction belongs to the test, so the failing apply leaves the rollback to it,
  // unlike an apply that runs with none open.
  if (!db->InTransaction()) db->StartTransaction();
  items->Delete();
  conn->failStatement(1, 2292, "integrity constraint violated - child record found");
  EXPECT_THROW(items->ApplyUpdates(), EDBEngineError);
  db->Rollback();
  // The rollback restores the database only; the delete is still pending in the cache.
  // CancelUpdates brings the row back on the screen side, and both sides agree again.
  items->CancelUpdates();
  EXPECT_EQ(items->RecordCount(), 3);
  EXPECT_TRUE(items->Locate("SEQ", 1));
  EXPECT_EQ(items->UpdateStatus(), usUnmodified);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ITEM"), "3");
}
