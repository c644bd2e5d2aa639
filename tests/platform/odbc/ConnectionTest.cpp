// Statements through the ODBC back end, against the stand-in server.
#include <vector>

#include "Fixture.h"

using namespace odbc_test;
using sqlengine::Binds;
using sqlengine::Type;
using sqlengine::Value;

namespace {

class OdbcConnectionTest : public OdbcTest {
 protected:
  void SetUp() override {
    OdbcTest::SetUp();
    if (IsSkipped()) return;
    exec("CREATE TABLE T (ID INTEGER, N NUMERIC(15,2), S VARCHAR(40), D TIMESTAMP, B BLOB)");
  }
};

}  // namespace

TEST_F(OdbcConnectionTest, ValuesRoundTripWithTheirKinds) {
  struct Case {
    const char* column;
    Value value;
    Type kind;
  };
  const std::vector<Case> cases = {
      {"ID", Value::integer(-9007199254740), Type::Integer},
      {"N", Value::number(12.25), Type::Number},
      {"S", Value::text("Ação: 'x' -- /* */"), Type::Text},
      {"D", Value::date(46000.75), Type::Date},
      {"B", Value::blob(std::string("\0\1\2\xff", 4)), Type::Blob},
      {"S", Value::text(std::string(20000, 'z')), Type::Text},  // longer than one read
      {"B", Value::blob(std::string(30000, '\x7f')), Type::Blob},
      {"ID", Value::null(), Type::Integer},
      {"D", Value::null(), Type::Date},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    exec("DELETE FROM T");
    Binds b;
    b.set("V", c.value);
    EXPECT_EQ(conn->execute(std::string("INSERT INTO T (") + c.column + ") VALUES (:V)", b), 1);
    auto cur = conn->query(std::string("SELECT ") + c.column + " FROM T");
    EXPECT_EQ(cur->columns()[0].type, c.kind);
    ASSERT_TRUE(cur->next());
    EXPECT_EQ(cur->value(0), c.value) << cur->value(0).asText().substr(0, 40);
    EXPECT_FALSE(cur->next());
    ++id;
  }
}

TEST_F(OdbcConnectionTest, MarkersBindByNameOutsideTextAndComments) {
  Binds b;
  b.set("X", Value::integer(5));
  b.set("1", Value::text("um"));
  // One name twice, ":1", and colons inside a literal, a quoted name and comments.
  EXPECT_EQ(conn->execute("INSERT INTO T (ID, N, S) VALUES (:X, :x * 2, :1 || ' :X' || \":ID\") -- :X\n", b), 1);
  auto cur = conn->query("SELECT ID, N, S /* :N */ FROM T WHERE ID = :X AND S LIKE '%:X%'", b);
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(cur->value(0), Value::integer(5));
  EXPECT_EQ(cur->value(1), Value::integer(10));
  EXPECT_EQ(cur->value(2).asText(), "um :X:ID");
  ASSERT_EQ(cur->columns().size(), 3u);
  EXPECT_EQ(cur->columns()[1].name, "N");
  EXPECT_EQ(cur->columns()[1].declType, "NUMBER");
  EXPECT_EQ(cur->columns()[1].type, Type::Number);
}

TEST_F(OdbcConnectionTest, RowsAffectedAndRepeatedStatements) {
  Binds b;
  for (int i = 1; i <= 5; ++i) {
    b.set("I", Value::integer(i));
    conn->execute("INSERT INTO T (ID) VALUES (:I)", b);
  }
  Binds none;
  EXPECT_EQ(conn->execute("UPDATE T SET N = 1 WHERE ID > 2", none), 3);
  EXPECT_EQ(conn->execute("DELETE FROM T WHERE ID = 99", none), 0);
  // The same text again while a cursor over it is still open.
  b.set("I", Value::integer(3));
  auto first = conn->query("SELECT ID FROM T WHERE ID >= :I ORDER BY ID", b);
  auto second = conn->query("SELECT ID FROM T WHERE ID >= :I ORDER BY ID", b);
  ASSERT_TRUE(first->next());
  ASSERT_TRUE(second->next());
  ASSERT_TRUE(second->next());
  EXPECT_EQ(first->value(0).asInt(), 3);
  EXPECT_EQ(second->value(0).asInt(), 4);
}

TEST_F(OdbcConnectionTest, CommitRollbackAndAutocommit) {
  auto other = odbc::open("DSN=TAVRO_TEST");
  auto count = [&] {
    auto c = other->query("SELECT COUNT(*) FROM T");
    c->next();
    return c->value(0).asInt();
  };
  exec("INSERT INTO T (ID) VALUES (1)");
  EXPECT_EQ(count(), 1) << "outside a transaction each statement commits";
  conn->startTransaction();
  EXPECT_TRUE(conn->inTransaction());
  exec("INSERT INTO T (ID) VALUES (2)");
  conn->rollback();
  EXPECT_FALSE(conn->inTransaction());
  EXPECT_EQ(count(), 1);
  conn->startTransaction();
  exec("INSERT INTO T (ID) VALUES (3)");
  conn->commit();
  EXPECT_EQ(count(), 2);
  exec("INSERT INTO T (ID) VALUES (4)");
  EXPECT_EQ(count(), 3) << "autocommit again after the transaction";
}

TEST_F(OdbcConnectionTest, OracleErrorsKeepTheirCodeAndText) {
  exec("CREATE TRIGGER T_BI BEFORE INSERT ON T WHEN NEW.ID < 0 BEGIN "
       "SELECT RAISE(ABORT, 'ORA-20001: Nota bloqueada para alteração'); END");
  try {
    exec("INSERT INTO T (ID) VALUES (-1)");
    FAIL() << "the trigger did not raise";
  } catch (const sqlengine::Error& e) {
    EXPECT_EQ(e.code(), 20001);
    EXPECT_EQ(e.text(), "Nota bloqueada para alteração");
  }
  try {
    exec("SELECT * FROM NAO_EXISTE");
    FAIL();
  } catch (const sqlengine::Error& e) {
    EXPECT_NE(std::string(e.what()).find("NAO_EXISTE"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find('['), std::string::npos) << e.what();
  }
}

TEST_F(OdbcConnectionTest, TheFrontLogsMasksAndFailsStatements) {
  conn->setLogging(true);
  conn->setSecretBinds({"SENHA"});
  Binds b;
  b.set("SENHA", Value::text("segredo42"));
  conn->execute("INSERT INTO T (S) VALUES (:SENHA)", b);
  ASSERT_EQ(conn->log().size(), 1u);
  EXPECT_EQ(conn->log()[0].binds.at("SENHA").asText(), "****");
  EXPECT_EQ(conn->log()[0].rows, 1);
  auto cur = conn->query("SELECT S FROM T");
  while (cur->next()) {
  }
  EXPECT_EQ(conn->log().back().rows, 1) << "rows fetched";
  conn->failStatement(1, 20002, "falha de teste");
  EXPECT_THROW(exec("DELETE FROM T"), sqlengine::Error);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "1");
  EXPECT_EQ(conn->handle(), nullptr);
  EXPECT_TRUE(conn->programs().size() == 0);
}

TEST(OdbcOpen, AMissingDataSourceNamesItAndNeverThePassword) {
  if (driverLibrary().isEmpty()) GTEST_SKIP() << "SQLite ODBC driver (libsqliteodbc) not installed";
  try {
    odbc::open("DSN=NAO_HA_TAVRO;UID=tavro;PWD=segredo42");
    FAIL();
  } catch (const sqlengine::Error& e) {
    EXPECT_EQ(std::string(e.what()).find("segredo42"), std::string::npos) << e.what();
    EXPECT_EQ(e.code(), 12154);
    EXPECT_NE(e.text().find("DSN=NAO_HA_TAVRO"), std::string::npos) << e.what();
  }
}

TEST(OdbcMaskPassword, HidesTheValueOfPwd) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DSN=TAVRO;UID=a;PWD=segredo", "DSN=TAVRO;UID=a;PWD=****"},
      {"DSN=TAVRO;pwd = {se;gredo};X=1", "DSN=TAVRO;pwd = ****;X=1"},
      {"PWD=x;DSN=A", "PWD=****;DSN=A"},
      {"DSN=SEM_SENHA", "DSN=SEM_SENHA"},
      {"DSN=MEUPWD;PWD={a}}b};UID=x", "DSN=MEUPWD;PWD=****;UID=x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(odbc::maskPassword(in), out) << in;
}

TEST(OdbcWithLogin, AddsUserAndQuotedPasswordOnlyWhenAbsent) {
  struct Case {
    const char *connect, *user, *password, *result;
  };
  const Case cases[] = {
      {"DSN=TAVRO", "tavro", "s3", "DSN=TAVRO;UID=tavro;PWD={s3}"},
      {"DSN=TAVRO", "tavro", "a;b}c", "DSN=TAVRO;UID=tavro;PWD={a;b}}c}"},
      {"DSN=TAVRO; uid = outro", "tavro", "", "DSN=TAVRO; uid = outro"},
      {"DSN=TAVRO;PWD=x", "", "y", "DSN=TAVRO;PWD=x"},
      {"DSN=MEUID", "u", "", "DSN=MEUID;UID=u"},
  };
  for (const Case& c : cases) EXPECT_EQ(odbc::withLogin(c.connect, c.user, c.password), c.result) << c.connect;
  EXPECT_TRUE(odbc::hasPassword("DSN=A;Pwd=x"));
  EXPECT_FALSE(odbc::hasPassword("DSN=MEUPWD"));
}

TEST(PositionalMarkers, NamesInOrderAndTextUntouched) {
  struct Case {
    const char* sql;
    const char* text;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"SELECT :a, :A, :1 FROM DUAL", "SELECT ?, ?, ? FROM DUAL", {"A", "A", "1"}},
      {"SELECT ':a', \":b\" FROM X", "SELECT ':a', \":b\" FROM X", {}},
      {"SELECT 'it''s :a' || :b FROM X", "SELECT 'it''s :a' || ? FROM X", {"B"}},
      {"-- :a\nSELECT /* :b */ :c#x", "-- :a\nSELECT /* :b */ ?", {"C#X"}},
      {"BEGIN :x := f(:a); END;", "BEGIN ? := f(?); END;", {"X", "A"}},
      {"SELECT a:b, x := 1, '", "SELECT a:b, x := 1, '", {}},
  };
  for (const Case& c : cases) {
    auto p = sqlengine::positionalMarkers(c.sql);
    EXPECT_EQ(p.sql, c.text) << c.sql;
    EXPECT_EQ(p.names, c.names) << c.sql;
  }
}
