// The database by alias, its parameters, the host's handle and transactions.
#include "Fixture.h"

// Covers how a dataset reaches its TDatabase and who owns the connection behind it. Datasets name
// the database by alias and open it on demand; it then uses either a handle lent by the host or a
// connection of its own, and AfterConnect runs for its own. Closing the database or releasing the
// handle closes the datasets on it.
TEST_F(DataTest, DataSetsFindTheDatabaseByAliasIgnoringCase) {
  EXPECT_EQ(TDatabase::Find("DATA_BASE"), db.get());
  EXPECT_EQ(TDatabase::Find("data_base"), db.get());
  EXPECT_EQ(TDatabase::Find("Outra"), nullptr);
  auto q = query("SELECT 1 A FROM DUAL");
  q->SetDatabaseName("DaTa_BaSe");
  q->Open();
  EXPECT_EQ(&q->Database(), db.get());
  q->Close();
  q->SetDatabaseName("Outra");
  try {
    q->Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("'Outra' não encontrado")) << e.what();
  }
}

TEST_F(DataTest, ParamsAreNameValueLines) {
  // With a repeated name the first line wins, so USER NAME gives abc and not zzz. A missing name
  // reads as an empty text.
  db->Params().SetText("USER NAME=abc\nDEFAULT COMPANY=3\nUSER NAME=zzz");
  EXPECT_EQ(db->Params().Values("user name"), "abc");
  EXPECT_EQ(db->Params().Values("DEFAULT COMPANY"), "3");
  EXPECT_EQ(db->Params().Values("PASSWORD"), "");
}

TEST_F(DataTest, AdoptingTheHostHandleSkipsAfterConnectAndReleasingKeepsItOpen) {
  int connects = 0;
  TDatabase other;
  other.SetDatabaseName("Outra");
  other.AfterConnect = [&](TDatabase*) { ++connects; };
  other.SetHandle(conn.get());
  EXPECT_TRUE(other.Connected());
  EXPECT_EQ(other.Handle(), conn.get());
  EXPECT_EQ(connects, 0);
  // A different handle is refused while one is held; it must be released first.
  EXPECT_THROW(other.SetHandle(sqlengine::Connection::open(":memory:").get()), EDatabaseError);

  auto q = query("SELECT 1 A FROM DUAL");
  q->SetDatabaseName("Outra");
  q->Open();
  other.SetHandle(nullptr);  // releasing closes the datasets, never the host's connection
  EXPECT_FALSE(other.Connected());
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(scalar("SELECT 2 FROM DUAL"), "2");

  // Without a handle the database opens its own connection and runs AfterConnect.
  other.Params().SetValues("SERVER NAME", ":memory:");
  // Opening the dataset connects its database, with no explicit Open.
  q->Open();
  EXPECT_EQ(connects, 1);
  EXPECT_NE(other.Connection(), conn.get());
  other.Close();
  EXPECT_FALSE(q->Active());
}

TEST_F(DataTest, AFailingAfterConnectLeavesTheDatabaseClosed) {
  TDatabase other;
  other.SetDatabaseName("Outra");
  other.Params().SetValues("SERVER NAME", ":memory:");
  // Open must fail whether or not the role statement is refused, because the handler ends by
  // throwing.
  other.AfterConnect = [](TDatabase* d) {
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(d->DatabaseName());
    q->SQL().Add("SET ROLE NINGUEM_TEM IDENTIFIED BY x");
    q->ExecSQL();
    throw EDatabaseError("papel recusado");
  };
  EXPECT_THROW(other.Open(), Exception);
  EXPECT_FALSE(other.Connected());
}

TEST_F(DataTest, TransactionsCommitAndRollBack) {
  exec("CREATE TABLE T (N NUMBER)");
  auto ins = query("INSERT INTO T VALUES (:n)");
  db->StartTransaction();
  EXPECT_TRUE(db->InTransaction());
  EXPECT_THROW(db->StartTransaction(), EDatabaseError);
  ins->ParamByName("n").SetAsInteger(1);
  ins->ExecSQL();
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "0");
  db->StartTransaction();
  // The parameter keeps its value 1 across the rollback, so it is not bound again.
  ins->ExecSQL();
  db->Commit();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "1");
}
