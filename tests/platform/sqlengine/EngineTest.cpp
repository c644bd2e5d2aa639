// What the statement files cannot show: binds, column metadata, the log, the fault hook,
// transactions around blocks and re-entrant calls from stored programs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/sqlengine/Engine.h"
#include "platform/sqlengine/Translate.h"
#include "sqlengine_fixture.h"

using namespace sqlengine;

namespace {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = testing_support::openTestDatabase();
    db->execute("CREATE TABLE TAVRO_FIN.TITULO (ID NUMBER(10) PRIMARY KEY, VALOR NUMBER(15,2), VENCIMENTO DATE, "
                "HISTORICO VARCHAR2(40))");
  }
  // Returns the first row alone, copied out before the cursor goes away, or an empty vector when
  // the query finds nothing. Check the size before indexing unless the query is sure to give a
  // row, as an aggregate without GROUP BY is.
  std::vector<Value> row(const std::string& sql, const Binds& b = {}) {
    auto c = db->query(sql, b);
    std::vector<Value> r;
    if (c->next())
      for (size_t k = 0; k < c->columns().size(); ++k) r.push_back(c->value(k));
    return r;
  }
  // Reads the integer field directly, with no conversion, so it relies on COUNT(*) coming back as
  // an Integer value. It throws Error if the table has been dropped, which the open-cursor test
  // uses.
  int64_t count() { return row("SELECT COUNT(*) FROM TAVRO_FIN.TITULO")[0].i; }
  std::shared_ptr<Connection> db;
};

// Text binds take the type of the column they are stored in or compared with: "7" becomes the
// integer 7, "1234,5" becomes 1234.5 and "05/03/2024", day first, becomes 5 March. The names are
// set with and without the leading colon on purpose, since both forms must reach the same bind.
TEST_F(EngineTest, TextBindsConvertUnderTheSessionNlsInTypedColumns) {
  Binds b;
  b.set(":id", Value::text("7"));
  b.set("valor", Value::text("1234,5"));  // decimal comma as the suite sets it
  b.set("venc", Value::text("05/03/2024"));
  b.set("hist", Value::text(""));
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID, VALOR, VENCIMENTO, HISTORICO) VALUES (:id, :valor, :venc, :hist)", b);
  // The same four binds serve a query that names two of them, so binds a statement does not use
  // must be accepted. The date text is converted here too, this time for a comparison.
  auto r = row("SELECT ID, VALOR, VENCIMENTO, HISTORICO FROM TAVRO_FIN.TITULO WHERE VENCIMENTO = :venc AND ID = :id", b);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], Value::integer(7));
  EXPECT_EQ(r[1].type, Type::Number);
  EXPECT_DOUBLE_EQ(r[1].d, 1234.5);
  EXPECT_EQ(r[2].type, Type::Date);
  EXPECT_EQ(r[2].asText(), "2024-03-05");
  EXPECT_TRUE(r[3].isNull()) << "the empty string is NULL";

  Binds bad;
  bad.set("v", Value::text("12x"));
  EXPECT_THROW(db->execute("UPDATE TAVRO_FIN.TITULO SET VALOR = :v", bad), Error);
  Binds missing;
  // The exact code matters here, so the error is caught and inspected: 1008 is Oracle's "not all
  // variables bound". FAIL covers the case where the query opens without complaint.
  try {
    db->query("SELECT * FROM TAVRO_FIN.TITULO WHERE ID = :nada", missing);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), 1008);
  }
}

TEST_F(EngineTest, ColumnsCarryOracleNamesTypesAndSizes) {
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID, VALOR, VENCIMENTO) VALUES (1, 10, SYSDATE)");
  // The mix of columns separates declared metadata from derived metadata. Table columns give their
  // declared type, size and scale, while expressions must have their type worked out: a date plus
  // 30 is still a date. The quoted alias keeps its case and the unquoted prazo is folded to PRAZO.
  auto c = db->query("SELECT ID, VALOR, VENCIMENTO, HISTORICO, SYSDATE \"Data\", TRUNC(VENCIMENTO) + 30 prazo, "
                     "VENCIMENTO - TRUNC(VENCIMENTO) fracao FROM TAVRO_FIN.TITULO");
  // The metadata is read before the first next(), so it must be known as soon as the query is
  // opened and cannot be inferred from a fetched row.
  const auto& cols = c->columns();
  ASSERT_EQ(cols.size(), 7u);
  EXPECT_EQ(cols[0].name, "ID");
  EXPECT_EQ(cols[0].declType, "NUMBER");
  EXPECT_EQ(cols[0].size, 10);
  EXPECT_EQ(cols[1].scale, 2);
  EXPECT_EQ(cols[2].declType, "DATE");
  EXPECT_EQ(cols[3].declType, "VARCHAR2");
  EXPECT_EQ(cols[3].size, 40);
  EXPECT_EQ(cols[4].name, "Data");
  EXPECT_EQ(cols[4].type, Type::Date);
  EXPECT_EQ(cols[5].name, "PRAZO");
  EXPECT_EQ(cols[5].type, Type::Date);
  EXPECT_NE(cols[6].type, Type::Date) << "date - date is a number of days";
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->value(1).type, Type::Integer) << "integral NUMBER values come back as Integer";
  EXPECT_EQ(c->value(4).type, Type::Date);
  EXPECT_DOUBLE_EQ(c->value(4).d, testing_support::fixedNow());
  EXPECT_EQ(c->value(5).type, Type::Date);
  // The suite's clock is fixed at 14:07:09, so the fraction is 50829 / 86400, about 0.5883 of a
  // day. A tolerance is used because subtracting two day numbers loses some low digits.
  EXPECT_NEAR(c->value(6).asDouble(), (14 * 3600 + 7 * 60 + 9) / 86400.0, 1e-9);
}

TEST_F(EngineTest, LogKeepsTextBindsRowsAndMasksSecrets) {
  db->setLogging(true);
  db->setSecretBinds({"senha"});
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (1)");
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (2)");
  Binds b;
  b.set("senha", Value::text("abc123"));
  b.set("id", Value::integer(1));
  {
    // The cursor is read to its end and destroyed before the log is examined, so its entry can
    // show both fetched rows. The secret bind is used in the condition to make it a real part of
    // the statement.
    auto c = db->query("SELECT ID FROM TAVRO_FIN.TITULO WHERE ID >= :id AND :senha IS NOT NULL", b);
    while (c->next()) {}
  }
  // This password sits in the statement text and not in a bind, so it has to be masked by its
  // place after IDENTIFIED BY. The role must still be set, which shows that masking touches the
  // logged copy and not what runs.
  db->execute("SET ROLE TAVRO_USER IDENTIFIED BY segredo123");
  try {
    db->query("SELECT * FROM NADA");
  } catch (const Error&) {
  }
  const auto& log = db->log();
  // The five entries are two inserts, the query, SET ROLE and the query that failed: a statement
  // that raises an error is logged as well, with its error text.
  ASSERT_EQ(log.size(), 5u);  // CREATE TABLE ran before logging
  EXPECT_EQ(log[0].sql, "INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (1)");
  EXPECT_EQ(log[0].rows, 1);
  EXPECT_EQ(log[2].rows, 2);
  EXPECT_EQ(log[2].binds.at("ID"), Value::integer(1));
  EXPECT_EQ(log[2].binds.at("SENHA").asText(), "****");
  EXPECT_EQ(log[3].sql, "SET ROLE TAVRO_USER IDENTIFIED BY ****");
  EXPECT_EQ(db->session().role, "TAVRO_USER");
  EXPECT_EQ(log[4].error, "ORA-00942: table or view does not exist");
  for (const auto& e : log) EXPECT_EQ(e.sql.find("segredo123"), std::string::npos);
  db->clearLog();
  EXPECT_TRUE(db->log().empty());
}

// An error may quote what the statement carried: the log masks it as it masks the statement.
TEST_F(EngineTest, LogMasksSecretsInErrorTexts) {
  db->setLogging(true);
  db->setSecretBinds({"senha"});
  Binds b;
  b.set("senha", Value::text("abc123"));
  // The two blocks reach the mask by different ways. The first error quotes the value of a secret
  // bind, and the second quotes a literal password that no bind holds and that is recognised by
  // the words before it.
  const char* blocks[] = {"BEGIN RAISE_APPLICATION_ERROR(-20001, 'senha recusada: ' || :senha); END;",
                          "BEGIN RAISE_APPLICATION_ERROR(-20002, 'ALTER USER X IDENTIFIED BY segredo9'); END;"};
  for (const char* block : blocks) EXPECT_THROW(db->execute(block, b), Error);
  // Only entries with an error are gathered, so the comparison does not depend on how many entries
  // the engine logs for a block.
  std::vector<std::string> errors;
  for (const auto& e : db->log())
    if (!e.error.empty()) errors.push_back(e.error);
  EXPECT_EQ(errors, (std::vector<std::string>{"ORA-20001: senha recusada: ****",
                                              "ORA-20002: ALTER USER X IDENTIFIED BY ****"}));
}

TEST_F(EngineTest, FaultHookCountsEveryStatementAndChangesNothing) {
  std::vector<std::pair<std::string, int64_t>> seen;
  // The hook is called before the statement takes effect, so throwing from it makes the statement
  // fail with that error and leaves the table as it was. The row with ID 2 is therefore absent
  // from the later count.
  db->setFaultHook([&](const std::string& sql, int64_t n) {
    seen.emplace_back(sql, n);
    if (sql.find("ID) VALUES (2)") != std::string::npos) throw Error(3113, "end-of-file on communication channel");
  });
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (1)");
  EXPECT_THROW(db->execute("INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (2)"), Error);
  db->query("SELECT 1 FROM DUAL");
  ASSERT_EQ(seen.size(), 3u);
  // The difference is compared, not the absolute number, because the connection has already run
  // statements such as the fixture's CREATE TABLE. First to third is 2, so the statement that
  // failed in between was counted too.
  EXPECT_EQ(seen[2].second, seen[0].second + 2);
  // An empty function removes the hook. This comes before count(), whose own query would otherwise
  // be passed to it.
  db->setFaultHook({});
  EXPECT_EQ(count(), 1);

  // The position counts from this call: the insert of 3 is the first statement and passes, and the
  // insert of 4 is the second and fails. The count() after it runs normally, so the fault hits one
  // statement; rows 1 and 3 remain.
  db->failStatement(2, 1013, "user requested cancel of current operation");
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (3)");
  try {
    db->execute("INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (4)");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "ORA-01013: user requested cancel of current operation");
  }
  EXPECT_EQ(count(), 2);
}

TEST_F(EngineTest, TransactionsKeepWorkUntilCommitOrRollback) {
  db->startTransaction();
  EXPECT_TRUE(db->inTransaction());
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (1)");
  EXPECT_THROW(db->execute("INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (1)"), Error);
  EXPECT_EQ(count(), 1) << "a failed statement keeps the transaction's earlier work";
  db->rollback();
  EXPECT_FALSE(db->inTransaction());
  EXPECT_EQ(count(), 0);
  db->startTransaction();
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (2)");
  // COMMIT sent as statement text must end the transaction just as commit() does. The rollback
  // that follows then has no open transaction: it must be accepted and must not undo row 2.
  db->execute("COMMIT");
  EXPECT_FALSE(db->inTransaction());
  db->rollback();
  EXPECT_EQ(count(), 1);
}

TEST_F(EngineTest, BlockIsAtomicButItsCommitCommitsTheSession) {
  db->startTransaction();
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (1)");
  EXPECT_THROW(db->execute("BEGIN INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (2); "
                           "INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (1); END;"),
               Error);
  EXPECT_EQ(count(), 1) << "the failed block left only the caller's earlier row";
  // Row 1 is still uncommitted when this block starts. The inner COMMIT makes rows 1 and 3
  // permanent and ends the caller's transaction, so row 4 is kept when the block completes and the
  // rollback finds nothing to undo.
  db->execute("BEGIN INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (3); COMMIT; "
              "INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (4); END;");
  db->rollback();
  EXPECT_EQ(count(), 3) << "COMMIT inside the block committed the whole session, then row 4 committed with the block";
  EXPECT_THROW(db->execute("BEGIN INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (5); COMMIT; "
                           "INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (6); "
                           "INSERT INTO TAVRO_FIN.TITULO (ID) VALUES (6); END;"),
               Error);
  // Rows 1, 3, 4 and 5 remain. The duplicate 6 undoes the block back to its own COMMIT, not to its
  // start, so 5 stays and the first 6 goes.
  EXPECT_EQ(count(), 4) << "work after the block's COMMIT went with the failure";
}

TEST_F(EngineTest, ProgramsMayQueryWhileTheirCallerRuns) {
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID, VALOR) VALUES (1, 10)");
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID, VALOR) VALUES (2, 20)");
  Program total;
  total.name = "TAVRO_FIN.PKG_TITULO.TOTAL";
  // The body queries the connection that is in the middle of stepping the caller's statement. The
  // value is returned as a copy, because the cursor it came from ends with the lambda.
  total.body = [](CallContext& c) {
    auto cur = c.connection.query("SELECT SUM(VALOR) FROM TAVRO_FIN.TITULO");
    cur->next();
    return cur->value(0);
  };
  db->programs().add(total);
  auto c = db->query("SELECT ID, TAVRO_FIN.PKG_TITULO.TOTAL FROM TAVRO_FIN.TITULO ORDER BY ID");
  int rows = 0;
  while (c->next()) {
    EXPECT_EQ(c->value(1), Value::integer(30));
    ++rows;
  }
  EXPECT_EQ(rows, 2);
  // The same text again while a cursor on it is open.
  auto a = db->query("SELECT ID FROM TAVRO_FIN.TITULO ORDER BY ID");
  // Two open cursors with identical text need separate positions. If the second reused the first
  // one's running statement, moving one would move the other; here a reaches row 2 while b stays
  // on row 1.
  auto b = db->query("SELECT ID FROM TAVRO_FIN.TITULO ORDER BY ID");
  ASSERT_TRUE(a->next());
  ASSERT_TRUE(b->next());
  ASSERT_TRUE(a->next());
  EXPECT_EQ(a->value(0), Value::integer(2));
  EXPECT_EQ(b->value(0), Value::integer(1));
}

// A function of each row runs the very statement being read: its table function's rows are
// its own, and the outer statement still reads all of its rows.
TEST_F(EngineTest, ATableFunctionStatementRunFromItsOwnRowsKeepsBothRowSets) {
  // Static storage lets the lambda below use the text without capturing it, and guarantees that
  // the nested query is character for character the outer one.
  static const std::string sql =
      "SELECT numero, tavro_mat.pkg_teste.conta(numero) FROM TABLE(tavro_mat.pkg_teste.linhas(:n)) ORDER BY 1";
  Program conta;
  conta.name = "TAVRO_MAT.PKG_TESTE.CONTA";
  conta.params = {Param{"N"}};
  // Counts the rows of the same query for n - 1, whose rows call this function again. For 3 it
  // opens the query with 2, where conta(2) opens it with 1; at 1 it returns 0 without a query,
  // which ends the recursion. The results for 1, 2 and 3 are 0, 1 and 2.
  conta.body = [](CallContext& c) {
    const int64_t n = c.args[0].asInt();
    if (n <= 1) return Value::integer(0);
    Binds b;
    b.set("n", Value::integer(n - 1));
    auto cur = c.connection.query(sql, b);
    int64_t rows = 0;
    while (cur->next()) ++rows;
    return Value::integer(rows);
  };
  db->programs().add(conta);
  // The second run repeats the text after its statement has already been through the nested use,
  // so anything left over from the first run would show up as different rows.
  for (int run = 0; run < 2; ++run) {
    Binds b;
    b.set("n", Value::integer(3));
    auto c = db->query(sql, b);
    std::vector<std::pair<int64_t, int64_t>> rows;
    while (c->next()) rows.emplace_back(c->value(0).asInt(), c->value(1).asInt());
    EXPECT_EQ(rows, (std::vector<std::pair<int64_t, int64_t>>{{1, 0}, {2, 1}, {3, 2}})) << "run " << run;
  }
}

// Numbers print without an exponent and without binary noise: 0.1 + 0.2 is stored as
// 0.30000000000000004 yet must read "0.3", and 1e20 is written out in full. A date is a count of
// days, so the .5 is noon, and the time is printed because it is not midnight.
TEST(ValueTest, TextOfNumbersIsShortestDecimal) {
  struct Case {
    Value v;
    const char* text;
  } cases[] = {{Value::number(2.68), "2.68"},     {Value::integer(-1), "-1"},
               {Value::number(0.5), "0.5"},       {Value::number(1234.5), "1234.5"},
               {Value::number(0.1 + 0.2), "0.3"}, {Value::number(-0.000125), "-0.000125"},
               {Value::number(1e20), "100000000000000000000"},
               {Value::date(45356.5), "2024-03-05 12:00:00"}, {Value::null(), ""}};
  for (const auto& c : cases) EXPECT_EQ(c.v.asText(), c.text);
  EXPECT_EQ(Error(942, "table or view does not exist").what(), std::string("ORA-00942: table or view does not exist"));
  EXPECT_EQ(Binds::key(":x#"), "X#");
}

TEST(ValueTest, BindsKeepOneValuePerNormalisedNameAndCopiesStayApart) {
  Binds a;
  a.set("codigo", Value::integer(1));
  a.set(":CODIGO", Value::integer(2));
  a.set("codigo", Value::integer(3));  // served from the names set last
  EXPECT_EQ(a.all().size(), 1u);
  EXPECT_EQ(a.get("Codigo"), Value::integer(3));
  // Copies are checked in both directions, by construction and by assignment, with a write after
  // each. If the two objects shared storage, the later set on a would change the 4 held by b.
  Binds b = a;
  b.set("codigo", Value::integer(4));
  a = b;
  a.set("codigo", Value::integer(5));
  EXPECT_EQ(b.get("CODIGO"), Value::integer(4));
  EXPECT_EQ(a.get("CODIGO"), Value::integer(5));
  // The identity stands for the set of names, not their values: replacing codigo leaves it alone,
  // and adding outro changes it even though the value is null. Anything cached per identity relies
  // on both halves of this.
  uint64_t before = a.identity();
  a.set("codigo", Value::integer(6));
  EXPECT_EQ(a.identity(), before) << "a new value for a known name keeps the statement's bind cache";
  a.set("outro", Value::null());
  EXPECT_NE(a.identity(), before);
  // A loop's names in turn, each changing kind: the text goes with a number and comes back.
  for (int k = 0; k < 4; ++k) {
    // The two names swap kinds on every pass: at k = 0 codigo is the text "t0" and outro is 0.5,
    // at k = 1 codigo is 1 and outro is "o1". Stale text left behind a number would show in the
    // checks of s.
    a.set("codigo", k % 2 ? Value::integer(k) : Value::text("t" + std::to_string(k)));
    a.set("outro", k % 2 ? Value::text("o" + std::to_string(k)) : Value::number(k + 0.5));
    const Value codigo = a.get("codigo"), outro = a.get("outro");
    EXPECT_EQ(codigo.type, k % 2 ? Type::Integer : Type::Text);
    EXPECT_EQ(codigo.s, k % 2 ? "" : "t" + std::to_string(k));
    EXPECT_EQ(outro.type, k % 2 ? Type::Text : Type::Number);
    EXPECT_EQ(outro.s, k % 2 ? "o" + std::to_string(k) : "");
  }
}

// One INSERT text run again and again, its names set in changing orders: each run stores its
// own values, fitted to NUMBER(15,2) as a first run would, or fails as a first run would.
TEST_F(EngineTest, ARepeatedStatementFitsEachRunsValues) {
  struct Case {
    Value valor;
    double stored;
    bool rejected;  // ORA-01438
  };
  // NUMBER(15,2) leaves 13 digits before the decimal point, so 9999999999999.99 fits and 1e13 does
  // not, with either sign and whether it arrives as a number or an integer. Halves round away from
  // zero: 0.125 gives 0.13 and -0.005 gives -0.01.
  const std::vector<Case> cases = {
      {Value::number(1.5), 1.5, false},        {Value::number(1.234), 1.23, false},
      {Value::number(0.125), 0.13, false},     {Value::number(-0.005), -0.01, false},
      {Value::integer(123), 123, false},       {Value::number(2.0), 2, false},
      {Value::number(1e13), 0, true},          {Value::integer(10000000000000), 0, true},
      {Value::number(9999999999999.99), 9999999999999.99, false},
      {Value::number(-1e13), 0, true},         {Value::text("7,25"), 7.25, false},
      {Value::null(), 0, false},
  };
  const std::string insert = "INSERT INTO TAVRO_FIN.TITULO (ID, VALOR, HISTORICO) VALUES (:id, :valor, :hist)";
  Binds b;
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    // Odd runs set valor first and even runs set id first, so the engine cannot rely on the order
    // in which names were set. All three binds are set again on each run.
    if (k % 2) {
      b.set("valor", c.valor);
      b.set("hist", Value::text("h" + std::to_string(k)));
      b.set("id", Value::integer(static_cast<int64_t>(k)));
    } else {
      b.set("id", Value::integer(static_cast<int64_t>(k)));
      b.set("valor", c.valor);
      b.set("hist", Value::text("h" + std::to_string(k)));
    }
    SCOPED_TRACE(k);
    // Rejected runs sit between accepted ones, so the runs after them also show that the repeated
    // statement still works once it has failed.
    if (c.rejected) {
      try {
        db->execute(insert, b);
        FAIL() << "stored";
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), 1438);
      }
      continue;
    }
    db->execute(insert, b);
    Binds q;
    q.set("id", Value::integer(static_cast<int64_t>(k)));
    auto r = row("SELECT VALOR, HISTORICO FROM TAVRO_FIN.TITULO WHERE ID = :id", q);
    ASSERT_EQ(r.size(), 2u);
    if (c.valor.isNull()) EXPECT_TRUE(r[0].isNull());
    else EXPECT_DOUBLE_EQ(r[0].asDouble(), c.stored);
    EXPECT_EQ(r[1].asText(), "h" + std::to_string(k));
  }
}

// A cursor gives the rows as they were when it was opened, whatever the connection writes
// meanwhile, as an Oracle cursor does; the write itself goes through.
TEST_F(EngineTest, AnOpenCursorKeepsTheRowsItWasOpenedOn) {
  struct Case {
    const char* name;
    const char* write;
    // For the insert and block cases the count is 6: three original rows plus one copy of each. A
    // statement that read its own new rows would add more.
    int64_t rowsAfter;  // -1: the table is gone
  };
  const Case cases[] = {
      {"update", "UPDATE TAVRO_FIN.TITULO SET HISTORICO = 'mudou'", 3},
      {"delete", "DELETE FROM TAVRO_FIN.TITULO", 0},
      {"insert", "INSERT INTO TAVRO_FIN.TITULO (ID, HISTORICO) SELECT ID + 100, 'nova' FROM TAVRO_FIN.TITULO", 6},
      {"drop", "DROP TABLE TAVRO_FIN.TITULO", -1},
      {"block", "BEGIN FOR r IN (SELECT ID FROM TAVRO_FIN.TITULO) LOOP "
                "INSERT INTO TAVRO_FIN.TITULO (ID, HISTORICO) VALUES (r.ID + 100, 'nova'); END LOOP; END;", 6},
      {"rollback", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called by hand so that each case gets its own database; the earlier cases change, empty or
    // drop the table.
    SetUp();
    // The rollback case has no statement to write with, so its three inserts must be inside a
    // transaction for the later rollback to remove them. The cursor is opened on those uncommitted
    // rows and must still return them.
    if (!c.write) db->startTransaction();
    for (int id = 1; id <= 3; ++id)
      db->execute("INSERT INTO TAVRO_FIN.TITULO (ID, HISTORICO) VALUES (" + std::to_string(id) + ", 'h" +
                  std::to_string(id) + "')");
    auto cur = db->query("SELECT ID, HISTORICO FROM TAVRO_FIN.TITULO ORDER BY ID");
    ASSERT_TRUE(cur->next());
    if (c.write) db->execute(c.write);
    else db->rollback();
    EXPECT_EQ(cur->value(0), Value::integer(1)) << "the current row stays";
    // The raw value is a pointer and a length, so the string is built from both. Reading it after
    // the write checks that the current row's bytes are still valid, even with the table dropped.
    const RawValue now = cur->raw(1);
    EXPECT_EQ(std::string(now.p, now.n), "h1");
    std::vector<std::string> rest;
    while (cur->next()) rest.push_back(std::to_string(cur->value(0).i) + cur->value(1).s);
    EXPECT_EQ(rest, (std::vector<std::string>{"2h2", "3h3"}));
    if (c.rowsAfter >= 0) EXPECT_EQ(count(), c.rowsAfter);
    else EXPECT_THROW(count(), Error);
  }
}

// Only a write to a table the cursor reads makes it read its rows ahead: a call that only
// reads, a query, a write elsewhere or a commit leave it stepping the database.
TEST_F(EngineTest, ReadsAndWritesElsewhereLeaveAnOpenCursorUnread) {
  db->execute("CREATE TABLE TAVRO.OUTRA (N NUMBER(5))");
  db->execute("CREATE OR REPLACE PROCEDURE TAVRO.CONTA_TITULOS (P_N OUT NUMBER) IS BEGIN "
              "SELECT COUNT(*) INTO P_N FROM TAVRO_FIN.TITULO; END;");
  for (int id = 1; id <= 3; ++id)
    db->execute("INSERT INTO TAVRO_FIN.TITULO (ID, HISTORICO) VALUES (" + std::to_string(id) + ", 'h')");
  // Walks every prepared statement on the SQLite handle. sqlite3_stmt_busy is true for one that
  // has been stepped but neither finished nor reset, and ORDER BY picks out the cursor's
  // statement, as no other statement in this test contains it.
  auto stepping = [&] {  // the cursor's own statement is still running in the database
    for (sqlite3_stmt* st = sqlite3_next_stmt(db->handle(), nullptr); st; st = sqlite3_next_stmt(db->handle(), st))
      if (sqlite3_stmt_busy(st) && std::string(sqlite3_sql(st)).find("ORDER BY") != std::string::npos) return true;
    return false;
  };
  auto cur = db->query("SELECT ID FROM TAVRO_FIN.TITULO ORDER BY ID");
  // The cursor must be stepped once first, because SQLite does not report a statement as busy
  // before its first step.
  ASSERT_TRUE(cur->next());
  Binds out;
  // The OUT parameter needs a bind to write to, so it is set to null beforehand; the block
  // replaces it with the count of 3 in the same Binds object.
  out.set("n", Value::null());
  db->execute("BEGIN TAVRO.CONTA_TITULOS(:n); END;", out);
  EXPECT_EQ(out.get("n"), Value::integer(3));
  EXPECT_EQ(row("SELECT COUNT(*) FROM TAVRO_FIN.TITULO WHERE ID > 1")[0], Value::integer(2));
  db->execute("INSERT INTO TAVRO.OUTRA (N) VALUES (1)");
  db->startTransaction();
  db->execute("UPDATE TAVRO.OUTRA SET N = 2");
  db->commit();
  EXPECT_TRUE(stepping()) << "nothing it reads was written";
  db->execute("UPDATE TAVRO_FIN.TITULO SET HISTORICO = 'x' WHERE ID = 3");
  EXPECT_FALSE(stepping()) << "its table was written: the rows are in memory";
  // Starts with the row the cursor was already on, then adds the rest, so the switch from stepping
  // to memory must neither repeat a row nor skip one.
  std::vector<int64_t> ids{cur->value(0).i};
  while (cur->next()) ids.push_back(cur->value(0).i);
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3}));
}

// The update must succeed although reading ahead for the cursor meets text that is not a number.
// That error is kept and raised when the caller reaches row 2, after row 1 has been delivered as
// 10; the next call then reports the end of the rows.
TEST_F(EngineTest, RowsReadAheadKeepTheirErrorForTheRowThatFails) {
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID, HISTORICO) VALUES (1, '10')");
  db->execute("INSERT INTO TAVRO_FIN.TITULO (ID, HISTORICO) VALUES (2, 'x')");
  auto cur = db->query("SELECT TO_NUMBER(HISTORICO) FROM TAVRO_FIN.TITULO ORDER BY ID");
  db->execute("UPDATE TAVRO_FIN.TITULO SET VALOR = 1");  // reads the rest, up to the failing row
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(cur->value(0), Value::integer(10));
  try {
    cur->next();
    FAIL() << "the bad number must fail its row";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), 1722);
  }
  EXPECT_FALSE(cur->next());
}

TEST(EngineLifetime, ACursorOutlivesItsConnection) {
  auto db = testing_support::openTestDatabase();
  db->execute("CREATE TABLE TAVRO.T (N NUMBER(5))");
  for (int n = 1; n <= 3; ++n) db->execute("INSERT INTO TAVRO.T VALUES (" + std::to_string(n) + ")");
  auto cur = db->query("SELECT N FROM TAVRO.T ORDER BY N");
  ASSERT_TRUE(cur->next());
  // Drops the test's reference to the connection while the cursor is on row 1. Both the current
  // value and the two rows still to come are read afterwards, giving 1 + 2 + 3.
  db.reset();
  int64_t sum = cur->value(0).i;
  while (cur->next()) sum += cur->value(0).i;
  EXPECT_EQ(sum, 6);
}

// A union whose first branch gives a literal where a later one gives a column still merges
// into the query around it (no co-routine copying every row), and gives the same rows.
TEST_F(EngineTest, AUnionOfALiteralAndAColumnIsMergedIntoTheOuterQuery) {
  for (const char* values : {"1, 20", "2, 5", "3, 0"})
    db->execute(std::string("INSERT INTO TAVRO_FIN.TITULO (ID, VALOR) VALUES (") + values + ")");
  // ORIGEM is the literal 0 in the first branch and VALOR in the second. Row 1 (20) passes as a
  // literal, row 2 has ORIGEM 5 and is filtered out, and row 3 passes because its VALOR is 0.
  const std::string sql =
      "SELECT X.ID FROM (SELECT ID, 0 ORIGEM FROM TAVRO_FIN.TITULO WHERE VALOR > 10 "
      "UNION ALL SELECT ID, VALOR FROM TAVRO_FIN.TITULO WHERE VALOR <= 10) X WHERE X.ORIGEM = 0 ORDER BY X.ID";
  std::vector<int64_t> ids;
  for (auto c = db->query(sql); c->next();) ids.push_back(c->value(0).i);
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 3}));

  sqlite3_stmt* plan = nullptr;
  // The prefix is added after translation, so the plan is that of the SQL the engine hands to
  // SQLite. Column 3 of each plan row, read below, is the step's description.
  ASSERT_EQ(sqlite3_prepare_v2(db->handle(), ("EXPLAIN QUERY PLAN " + translateForSqlite(*db, sql)).c_str(), -1,
                               &plan, nullptr),
            SQLITE_OK);
  std::string steps;
  while (sqlite3_step(plan) == SQLITE_ROW) steps += std::string(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3))) + "; ";
  sqlite3_finalize(plan);
  EXPECT_EQ(steps.find("CO-ROUTINE"), std::string::npos) << steps;
}

// Statements of one shape share their translation, but a column named after its literal is
// named after each statement's own.
TEST_F(EngineTest, ColumnsNamedAfterLiteralsFollowEachStatement) {
  for (const char* n : {"1", "2", "3"}) {
    const std::string one = std::string("SELECT ") + n + " FROM DUAL";
    EXPECT_EQ(db->query(one)->columns()[0].name, n);
    // Here the name has to come through SELECT * from an inner query, so the literal's text must
    // be carried outwards and not taken from a statement of the same shape that ran before.
    auto inner = db->query("SELECT * FROM (SELECT " + std::string(n) + ", 'x' FROM DUAL)");
    ASSERT_TRUE(inner->next());
    EXPECT_EQ(inner->value(0), Value::integer(std::stoll(n)));
    EXPECT_EQ(inner->columns()[0].name, n);
  }
}

// A doubled quote inside a quoted name is one quote of the name: the alias stays one column,
// whatever the name holds.
TEST_F(EngineTest, ADoubledQuoteInAQuotedNameIsOneQuoteOfTheName) {
  // The names cover a quote pair inside, a quote followed by text that would cut the query short
  // if the name ended there, a lone quote, and two quotes in a row. The loop below doubles each
  // quote, so the lone one is written as four.
  for (const std::string nome : {"Caixa \"CX\"", "Caixa\" FROM DUAL --", "\"", "a\"\"b"}) {
    std::string citado = "\"";
    for (char c : nome) citado += c == '"' ? std::string("\"\"") : std::string(1, c);
    citado += "\"";
    auto c = db->query("SELECT TMP.X AS " + citado + " , 2 AS \"Outra\" FROM (SELECT 'v' X FROM DUAL) TMP");
    ASSERT_EQ(c->columns().size(), 2u) << nome;
    EXPECT_EQ(c->columns()[0].name, nome);
    EXPECT_EQ(c->columns()[1].name, "Outra");
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->value(0), Value::text("v"));
  }
  const auto t = tokenize("select \"a\"\"b\" from dual");
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[1].kind, TokenKind::QuotedIdentifier);
  EXPECT_EQ(t[1].value, "a\"b");
}

// Statements of one shape run one compiled statement: each binds its own literals, in their
// places among the binds, a repeated bind taking one value and a repeated literal its own.
TEST_F(EngineTest, StatementsOfOneShapeBindTheirLiteralsAmongTheirBinds) {
  for (int id = 1; id <= 3; ++id)
    db->execute("INSERT INTO TAVRO_FIN.TITULO (ID, VALOR, HISTORICO) VALUES (" + std::to_string(id) + ", " +
                std::to_string(id * 10) + ", 'h" + std::to_string(id) + "')");
  // The value 2 comes back after 3, so a literal or bind left from an earlier run would be
  // noticed.
  for (int n : {1, 2, 3, 2}) {
    const std::string k = std::to_string(n);
    Binds b;
    b.set("a", Value::integer(100 * n));
    b.set("b", Value::text("v" + k));
    SCOPED_TRACE(n);
    // The last literal is one more than :a, so the condition comes to VALOR > -1 and holds. If n =
    // 2 were run with the 101 of the first run, it would be VALOR > 99 and no row would return.
    // With its own literals, n = 2 gives "v22", 22, 200, 400 and "h2".
    const auto r = row("SELECT :b || '" + k + "' T, VALOR + " + k + " V, :a A, " + k + " * :a P, HISTORICO FROM TAVRO_FIN.TITULO "
                       "WHERE ID = " + k + " AND VALOR > :a - " + std::to_string(100 * n + 1), b);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].asText(), "v" + k + k);
    EXPECT_EQ(r[1].asInt(), 11 * n);
    EXPECT_EQ(r[2].asInt(), 100 * n);
    EXPECT_EQ(r[3].asInt(), 100 * n * n);
    EXPECT_EQ(r[4].asText(), "h" + k);
  }
}

TEST(TokenizerTest, KindsAndErrors) {
  auto t = tokenize("select \"Nome X\", :p_1, 'it''s', 1.5e3, a.b(+) -- fim\n/* c */ ||");
  std::vector<TokenKind> kinds;
  for (const auto& k : t) kinds.push_back(k.kind);
  using K = TokenKind;
  // Comments are kept as tokens, and the line comment stops at the newline, otherwise the final ||
  // would vanish into it. The outer join mark (+) is one operator token.
  EXPECT_EQ(kinds, (std::vector<K>{K::Identifier, K::QuotedIdentifier, K::Operator, K::Bind, K::Operator, K::String,
                                   K::Operator, K::Number, K::Operator, K::Identifier, K::Operator, K::Identifier,
                                   K::Operator, K::Comment, K::Comment, K::Operator}));
  EXPECT_EQ(t[1].value, "Nome X");
  EXPECT_EQ(t[3].value, "P_1");
  EXPECT_EQ(t[5].value, "it's");
  EXPECT_EQ(t[12].text, "(+)");
  EXPECT_THROW(tokenize("select 'open"), Error);
  EXPECT_THROW(tokenize("select 1 as \"open"), Error);
  // The two quotes at the end are one quote inside the name, so the name is still open when the
  // text runs out.
  EXPECT_THROW(tokenize("select 1 as \"open\"\""), Error);
  // Leading blanks and comments must be skipped before the first word is judged, and DECLARE opens
  // a block just as BEGIN does.
  EXPECT_TRUE(isBlock("  -- x\n declare v number; begin null; end;"));
  EXPECT_FALSE(isBlock("select 1 from dual"));
}

}  // namespace
