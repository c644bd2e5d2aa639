// Datasets over an ODBC server: selection by SERVER NAME, saves under failures, blocks and
// procedure calls as handed to ODBC.
#include <QString>
#include <sqlext.h>

#include "Fixture.h"

using namespace odbc_test;

namespace {

// Two connections share one database file here: the base class's conn, reached through exec and
// scalar, prepares and inspects the data, while db is the component under test. A value read by
// scalar has therefore reached the server and not just db's own buffers.
class OdbcDataTest : public OdbcTest {
 protected:
  void SetUp() override {
    OdbcTest::SetUp();
    // GTEST_SKIP in the base class leaves only the base's SetUp, so without this check exec would
    // run with a null conn.
    if (IsSkipped()) return;
    exec("CREATE TABLE ITEM (SEQ INTEGER PRIMARY KEY, NOME VARCHAR(30), VALOR NUMERIC(15,2))");
    exec("INSERT INTO ITEM VALUES (1, 'um', 10)");
    exec("INSERT INTO ITEM VALUES (2, 'dois', 20.5)");
    db = std::make_unique<TDatabase>();
    // query() asks for data_base in lower case, so the tests that use it also need the lookup of
    // database names to ignore case.
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    db->Params().SetText(QStringLiteral("SERVER NAME=odbc:DSN=TAVRO_TEST\nUSER NAME=tavro\nPASSWORD=segredo42"));
    db->Open();
    server = db->Connection();
  }
  // GoogleTest runs this after a skipped SetUp as well; db is then still null and reset does
  // nothing.
  void TearDown() override {
    db.reset();
    OdbcTest::TearDown();
  }

  // Returns the query unopened, so the caller can still set parameters or an update object before
  // Open or ExecSQL.
  std::unique_ptr<TQuery> query(const QString& sql, bool cached = false) {
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(QStringLiteral("data_base"));
    q->SQL().Add(sql);
    q->SetCachedUpdates(cached);
    return q;
  }

  std::unique_ptr<TDatabase> db;
  sqlengine::Connection* server = nullptr;
};

// Shows what reaches ODBC and answers the blocks the stand-in cannot run.
struct Recording : odbc::Recorder {
  std::vector<std::string> texts;
  // One character is appended per reported parameter and the position is ignored, so the string
  // follows the order of the calls.
  std::string directions;
  std::vector<sqlengine::Value> outputs;
  void prepared(const std::string& sql) override { texts.push_back(sql); }
  void parameter(int, char direction) override { directions += direction; }
  // Returning true means the statement was answered here; false leaves it to the driver, which is
  // how ordinary SQL still runs while a Recording exists.
  bool run(const std::string& sql, std::vector<sqlengine::Value>& values) override {
    if (sql.rfind("BEGIN", 0) != 0) return false;
    // Values are replaced by position up to the shorter list, and a null output keeps what was
    // bound: outputs {null, "saída"} over {7, x} give {7, "saída"}.
    for (size_t i = 0; i < values.size() && i < outputs.size(); ++i)
      if (!outputs[i].isNull()) values[i] = outputs[i];
    return true;
  }
  // What SQLProcedureColumns was asked, and the rows the server declares.
  std::string asked;
  std::vector<ProcedureColumn> declared;
  bool procedureColumns(const std::string& catalog, const std::string& schema, const std::string& name,
                        std::vector<ProcedureColumn>& rows) override {
    asked = schema + "|" + catalog + "|" + name;
    rows = declared;
    return true;
  }
  // The recorder is one global slot. The destructor sets it to null and does not bring back an
  // earlier Recording, so only the newest one receives calls.
  Recording() { odbc::setRecorder(this); }
  ~Recording() override { odbc::setRecorder(nullptr); }
};

}  // namespace

TEST_F(OdbcDataTest, AQueryReadsFieldsOfTheServersKinds) {
  auto q = query(QStringLiteral("SELECT SEQ, NOME, VALOR FROM ITEM WHERE SEQ >= :SEQ ORDER BY SEQ"));
  q->ParamByName(QStringLiteral("SEQ")).SetAsInteger(2);
  q->Open();
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("dois"));
  EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("VALOR"))->AsFloat(), 20.5);
  EXPECT_EQ(q->FieldByName(QStringLiteral("SEQ"))->AsInteger(), 2);
}

// Fails the first statement of the save, then the second, and so on until a save gets through.
// After each failure the row on the server must be untouched, the transaction closed and the
// user's edit still open.
TEST_F(OdbcDataTest, ASaveFailingAtEachStatementLeavesTheServerAndTheUserValues) {
  TUpdateSQL upd;
  upd.ModifySQL().Add(QStringLiteral("UPDATE ITEM SET NOME = :NOME, VALOR = :VALOR WHERE SEQ = :OLD_SEQ"));
  auto items = query(QStringLiteral("SELECT * FROM ITEM ORDER BY SEQ"), true);
  items->SetUpdateObject(&upd);
  items->Open();
  items->Edit();
  items->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("novo"));
  items->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(99);
  // CommitUpdates comes last, after the database commit, because it settles the pending edits;
  // called earlier, a failed commit would leave nothing to apply again.
  auto save = [&] {
    db->StartTransaction();
    try {
      items->Post();
      items->ApplyUpdates();
      db->Commit();
    } catch (...) {
      // The throw may come from Commit as well as from Post or ApplyUpdates, so whether a
      // transaction is still open has to be asked.
      if (db->InTransaction()) db->Rollback();
      // Returning to edit state keeps the typed values on screen and gives the next round's Post
      // something to post.
      items->Edit();
      throw;
    }
    items->CommitUpdates();
  };
  int failing = 1;
  for (;; ++failing) {
    SCOPED_TRACE(failing);
    server->failStatement(failing, 20001, "falha de teste");
    try {
      save();
      // The save that succeeds never reached the armed statement, so the hook must be cleared
      // before anything else runs on this connection.
      server->setFaultHook({});
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), 20001);
      EXPECT_FALSE(db->InTransaction());
      EXPECT_EQ(scalar("SELECT NOME || '/' || VALOR FROM ITEM WHERE SEQ = 1"), "um/10");
      EXPECT_EQ(items->State(), dsEdit);
      EXPECT_EQ(items->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("novo"));
      continue;
    }
    break;
  }
  // Round 1 stops at the update, round 2 at the commit, and round 3 finds no third statement to
  // fail.
  EXPECT_EQ(failing, 3) << "the update and the commit each failed once";
  EXPECT_EQ(scalar("SELECT NOME || '/' || VALOR FROM ITEM WHERE SEQ = 1"), "novo/99");
}

// A connection shows either a backend or a handle: the odbc: prefix gives the first, a plain file
// path the second.
TEST_F(OdbcDataTest, TheServerNameChoosesTheServer) {
  EXPECT_NE(server->backend(), nullptr);
  EXPECT_EQ(server->handle(), nullptr);
  TDatabase file;
  QTemporaryDir dir;
  file.Params().SetText(QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("x.db")));
  file.Open();
  EXPECT_EQ(file.Connection()->backend(), nullptr);
  EXPECT_NE(file.Connection()->handle(), nullptr);

  TDatabase missing;
  missing.Params().SetText(QStringLiteral("SERVER NAME=odbc:DSN=NAO_HA\nUSER NAME=tavro\nPASSWORD=segredo42"));
  // Opening an unknown DSN must fail, and the error text must not repeat the password from the
  // parameters.
  try {
    missing.Open();
    FAIL();
  } catch (const EDBEngineError& e) {
    EXPECT_FALSE(e.Message().contains(QStringLiteral("segredo42"))) << e.Message().toStdString();
  }
}

TEST_F(OdbcDataTest, BlocksBindTheirOutputsAndWriteThemBack) {
  Recording rec;
  // Only the first of the two bound values gets an output, so A stays as it was sent.
  rec.outputs = {sqlengine::Value::integer(42)};
  auto q = query(QStringLiteral("BEGIN :X := PKG_TAVRO.F(:A); END;"));
  q->ParamByName(QStringLiteral("X")).SetParamType(ptOutput);
  q->ParamByName(QStringLiteral("A")).SetAsString(QStringLiteral("a"));
  q->ExecSQL();
  ASSERT_EQ(rec.texts.size(), 1u);
  // Each named parameter becomes a question mark, while the colon of := is left alone.
  EXPECT_EQ(rec.texts[0], "BEGIN ? := PKG_TAVRO.F(?); END;");
  EXPECT_EQ(rec.directions, "OB");
  EXPECT_EQ(q->ParamByName(QStringLiteral("X")).AsInteger(), 42);

  // Takes the global slot from rec, which is still alive but records nothing more.
  Recording proc;
  proc.outputs = {sqlengine::Value::null(), sqlengine::Value::text("saída")};
  TStoredProc sp;
  sp.SetDatabaseName(QStringLiteral("Data_Base"));
  sp.SetStoredProcName(QStringLiteral("PKG_TAVRO.P"));
  sp.Params().CreateParam(ftInteger, QStringLiteral("ENTRADA"), ptInput);
  sp.Params().CreateParam(ftString, QStringLiteral("SAIDA"), ptOutput);
  sp.ParamByName(QStringLiteral("ENTRADA")).SetAsInteger(7);
  sp.ExecProc();
  ASSERT_EQ(proc.texts.size(), 1u);
  EXPECT_EQ(proc.texts[0], "BEGIN PKG_TAVRO.P(?, ?); END;");
  EXPECT_EQ(proc.directions, "BB");
  EXPECT_EQ(sp.ParamByName(QStringLiteral("SAIDA")).AsString(), QStringLiteral("saída"));
  EXPECT_EQ(sp.ParamByName(QStringLiteral("ENTRADA")).AsInteger(), 7);
}

// With no parameters set by the caller, Prepare fills the list from the declared rows: the unnamed
// return value becomes RESULT, p_nota is put in upper case and the result column is dropped.
TEST_F(OdbcDataTest, AProcedureWithoutParametersTakesThoseTheServerDeclares) {
  Recording rec;
  rec.declared = {{"", SQL_RETURN_VALUE},       {"p_nota", SQL_PARAM_INPUT}, {"P_TOTAL", SQL_PARAM_OUTPUT},
                  {"P_SALDO", SQL_PARAM_INPUT_OUTPUT}, {"LINHA", SQL_RESULT_COL}};
  // Listed in placeholder order: RESULT 1, null to leave P_NOTA at 77, P_TOTAL 12.5 and P_SALDO 3.
  rec.outputs = {sqlengine::Value::integer(1), sqlengine::Value::null(), sqlengine::Value::number(12.5),
                 sqlengine::Value::integer(3)};
  TStoredProc sp;
  sp.SetDatabaseName(QStringLiteral("Data_Base"));
  sp.SetStoredProcName(QStringLiteral("tavro.pkg_nota.totaliza"));
  sp.Prepare();
  // The three-part name is split and put in upper case for the lookup, with the package passed as
  // the catalog.
  EXPECT_EQ(rec.asked, "TAVRO|PKG_NOTA|TOTALIZA");
  struct Expected {
    const char* name;
    TParamType type;
  };
  const Expected expected[] = {
      {"RESULT", ptResult}, {"P_NOTA", ptInput}, {"P_TOTAL", ptOutput}, {"P_SALDO", ptInputOutput}};
  ASSERT_EQ(sp.Params().Count(), int(std::size(expected))) << "the result column is no parameter";
  for (int i = 0; i < sp.Params().Count(); ++i) {
    EXPECT_EQ(sp.Params()[i].Name(), QString::fromUtf8(expected[i].name)) << i;
    EXPECT_EQ(sp.Params()[i].ParamType(), expected[i].type) << i;
  }

  sp.ParamByName(QStringLiteral("P_NOTA")).SetAsInteger(77);
  sp.ParamByName(QStringLiteral("P_SALDO")).SetAsInteger(2);
  sp.ExecProc();
  ASSERT_EQ(rec.texts.size(), 1u);
  // The call keeps the name as typed, and the return value takes the placeholder left of :=,
  // leaving three in the brackets.
  EXPECT_EQ(rec.texts[0], "BEGIN ? := tavro.pkg_nota.totaliza(?, ?, ?); END;");
  EXPECT_EQ(rec.directions, "OBBB");
  EXPECT_EQ(sp.ParamByName(QStringLiteral("RESULT")).AsInteger(), 1);
  EXPECT_DOUBLE_EQ(sp.ParamByName(QStringLiteral("P_TOTAL")).AsFloat(), 12.5);
  EXPECT_EQ(sp.ParamByName(QStringLiteral("P_SALDO")).AsInteger(), 3);
  EXPECT_EQ(sp.ParamByName(QStringLiteral("P_NOTA")).AsInteger(), 77) << "an input keeps the user's value";
}
