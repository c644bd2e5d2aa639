// Database links: unmapped they are this database; mapped, an attached database of their own
// whose tables, sequences and programs' work are that database's, in one transaction with
// this one.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/sqlengine/Copy.h"
#include "platform/sqlengine/Engine.h"
#include "platform/sqlengine/Links.h"
#include "sqlengine_fixture.h"

namespace {

using sqlengine::Binds;
using sqlengine::Connection;
using sqlengine::Value;

// Both databases get the same table and sequence; this one's rows and keys start at 1, the
// master's rows at 100 and its keys at 500.
void makeSchema(Connection& db, int first, int key) {
  db.execute("CREATE TABLE TAVRO_VEN.CAIXA (ID NUMBER(10) NOT NULL PRIMARY KEY, PEDIDO NUMBER(10), PESO NUMBER(15,3))");
  db.execute("CREATE SEQUENCE TAVRO_VEN.SQ_CAIXA START WITH " + std::to_string(key));
  for (int k = 0; k < 2; ++k)
    db.execute("INSERT INTO TAVRO_VEN.CAIXA (ID, PEDIDO, PESO) VALUES (" + std::to_string(first + k) + ", " +
               std::to_string(first) + ", 1.5)");
}

class LinksTest : public ::testing::Test {
protected:
  void SetUp() override {
    file = (std::filesystem::temp_directory_path() / ("links-" + std::to_string(::getpid()) + ".db")).string();
    std::filesystem::remove(file);
    {
      auto master = Connection::open(file);
      makeSchema(*master, 100, 500);
    }
    db = testing_support::openTestDatabase();
    makeSchema(*db, 1, 1);
    // A program that writes and one that reads: through the link they work on the master's table.
    db->execute("CREATE OR REPLACE PROCEDURE TAVRO_VEN.MOVE_CAIXA (P_ID IN NUMBER, P_PEDIDO IN NUMBER) IS\n"
                "BEGIN\n  UPDATE TAVRO_VEN.CAIXA SET PEDIDO = P_PEDIDO WHERE ID = P_ID;\nEND;");
    db->execute("CREATE OR REPLACE FUNCTION TAVRO_VEN.CAIXAS (P_PEDIDO IN NUMBER) RETURN NUMBER IS\n"
                "  N NUMBER;\nBEGIN\n  SELECT COUNT(*) INTO N FROM TAVRO_VEN.CAIXA WHERE PEDIDO = P_PEDIDO;\n  RETURN N;\nEND;");
    sqlengine::Program marca;
    marca.name = "TAVRO.PKG_TESTE.MARCA";
    marca.kind = sqlengine::Program::Kind::Procedure;
    marca.body = [](sqlengine::CallContext& c) {
      c.session.packageState["MARCA"] = Value::integer(1);
      return Value{};
    };
    db->programs().add(marca);
    sqlengine::Program marcada;
    marcada.name = "TAVRO.PKG_TESTE.MARCADA";
    marcada.body = [](sqlengine::CallContext& c) {
      return Value::integer(c.session.packageState.count("MARCA") ? 1 : 0);
    };
    db->programs().add(marcada);
  }
  void TearDown() override {
    db.reset();
    std::filesystem::remove(file);
  }
  int64_t Scalar(const std::string& sql) {
    auto c = db->query(sql);
    return c->next() ? c->value(0).asInt() : -1;
  }

  std::string file;
  std::shared_ptr<Connection> db;
};

TEST_F(LinksTest, WithoutAMappingTheLinkIsThisDatabase) {
  EXPECT_TRUE(sqlengine::links(*db).empty());
  EXPECT_EQ(Scalar("SELECT SUM(ID) FROM TAVRO_VEN.CAIXA@MASTER"), 3);
  db->execute("BEGIN TAVRO_VEN.MOVE_CAIXA@MASTER(1, 7); END;");
  EXPECT_EQ(Scalar("SELECT TAVRO_VEN.CAIXAS@MASTER(7) FROM DUAL"), 1);
  EXPECT_EQ(Scalar("SELECT TAVRO_VEN.SQ_CAIXA.NEXTVAL@MASTER FROM DUAL"), 1);
}

// Tables, sequences and programs named with the link are the master's; the rest stays here.
TEST_F(LinksTest, AMappedLinkReachesTheAttachedDatabase) {
  for (bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "in memory, a copy of the file" : "the file attached");
    SetUp();
    if (memory) {
      sqlengine::attachLink(*db, "master", ":memory:");
      sqlengine::copyIntoLink(*db, "MASTER", file);
    } else {
      sqlengine::attachLink(*db, "MASTER", file);
    }
    EXPECT_EQ(sqlengine::links(*db), std::vector<std::string>{"MASTER"});
    EXPECT_EQ(Scalar("SELECT SUM(ID) FROM TAVRO_VEN.CAIXA@MASTER"), 201);
    EXPECT_EQ(Scalar("SELECT SUM(ID) FROM TAVRO_VEN.CAIXA"), 3);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TAVRO_VEN.CAIXA C, TAVRO_VEN.CAIXA@master M WHERE M.PEDIDO = 100 AND C.PEDIDO = 1"), 4);
    EXPECT_EQ(Scalar("SELECT TAVRO_VEN.SQ_CAIXA.NEXTVAL@MASTER FROM DUAL"), 500);
    EXPECT_EQ(Scalar("SELECT TAVRO_VEN.SQ_CAIXA.NEXTVAL FROM DUAL"), 1);
    // A copy of a local row into the master, keyed by the master's sequence, then the local one gone.
    Binds b;
    b.set("ID", Value::integer(2));
    db->execute("BEGIN\n"
                "  INSERT INTO TAVRO_VEN.CAIXA@MASTER (ID, PEDIDO, PESO)\n"
                "  SELECT TAVRO_VEN.SQ_CAIXA.NEXTVAL@MASTER, 100, C.PESO FROM TAVRO_VEN.CAIXA C WHERE C.ID = :ID;\n"
                "  DELETE FROM TAVRO_VEN.CAIXA WHERE ID = :ID;\n"
                "END;",
                b);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TAVRO_VEN.CAIXA@MASTER WHERE ID = 501 AND PESO = 1.5"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TAVRO_VEN.CAIXA"), 1);
    // A program called through the link reads and writes the master's table.
    db->execute("BEGIN TAVRO_VEN.MOVE_CAIXA@MASTER(100, 7); END;");
    EXPECT_EQ(Scalar("SELECT TAVRO_VEN.CAIXAS@MASTER(7) FROM DUAL"), 1);
    EXPECT_EQ(Scalar("SELECT TAVRO_VEN.CAIXAS(7) FROM DUAL"), 0);
    EXPECT_EQ(Scalar("SELECT PEDIDO FROM TAVRO_VEN.CAIXA@MASTER WHERE ID = 100"), 7);
    db->execute("BEGIN TAVRO_VEN.MOVE_CAIXA(1, 9); END;");
    EXPECT_EQ(Scalar("SELECT PEDIDO FROM TAVRO_VEN.CAIXA WHERE ID = 1"), 9);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TAVRO_VEN.CAIXA@MASTER WHERE PEDIDO = 9"), 0);
    // Each database's session keeps its own package state.
    db->execute("BEGIN TAVRO.PKG_TESTE.MARCA@MASTER; END;");
    EXPECT_EQ(Scalar("SELECT TAVRO.PKG_TESTE.MARCADA@MASTER, TAVRO.PKG_TESTE.MARCADA FROM DUAL"), 1);
    EXPECT_EQ(Scalar("SELECT TAVRO.PKG_TESTE.MARCADA FROM DUAL"), 0);
    EXPECT_EQ(db->session().packageState.count("MARCA"), 0u);
    // The same text at each place is translated for each.
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(Scalar("SELECT TAVRO_VEN.CAIXAS(9) FROM DUAL"), 1);
      EXPECT_EQ(Scalar("SELECT TAVRO_VEN.CAIXAS@MASTER(9) FROM DUAL"), 0);
      EXPECT_EQ(Scalar("SELECT TAVRO_VEN.CAIXAS@MASTER(100) FROM DUAL"), 2);
      EXPECT_EQ(Scalar("SELECT TAVRO_VEN.CAIXAS(100) FROM DUAL"), 0);
    }
    TearDown();
  }
}

// A program's variable named like a column is that column where its table has one: the column
// lists are the place's own (here the table gets the column, the master's has none) and a
// change of the schema is seen on the next call.
TEST_F(LinksTest, AProgramsColumnsAreThoseOfItsPlaceAndSchema) {
  sqlengine::attachLink(*db, "MASTER", file);
  db->execute("CREATE OR REPLACE PROCEDURE TAVRO_VEN.PESA (P_ID IN NUMBER) IS\n  EXTRA NUMBER := 9;\n"
              "BEGIN\n  UPDATE TAVRO_VEN.CAIXA SET PESO = EXTRA WHERE ID = P_ID;\nEND;");
  auto pesa = [&](const std::string& at, int id) {
    db->execute("BEGIN TAVRO_VEN.PESA" + at + "(" + std::to_string(id) + "); END;");
    return Scalar("SELECT PESO FROM TAVRO_VEN.CAIXA" + at + " WHERE ID = " + std::to_string(id));
  };
  EXPECT_EQ(pesa("", 1), 9);
  db->execute("ALTER TABLE TAVRO_VEN.CAIXA ADD (EXTRA NUMBER)");
  db->execute("UPDATE TAVRO_VEN.CAIXA SET EXTRA = 4");
  EXPECT_EQ(pesa("", 1), 4);
  EXPECT_EQ(pesa("@MASTER", 100), 9);
  EXPECT_EQ(pesa("", 2), 4);
}

// One transaction covers both: a rollback, a failed block and a failed statement leave both.
TEST_F(LinksTest, AFailureLeavesBothDatabasesAsTheyWere) {
  sqlengine::attachLink(*db, "MASTER", file);
  auto estado = [&] {
    return std::to_string(Scalar("SELECT SUM(ID * 10 + PEDIDO) FROM TAVRO_VEN.CAIXA")) + "/" +
           std::to_string(Scalar("SELECT SUM(ID * 10 + PEDIDO) FROM TAVRO_VEN.CAIXA@MASTER"));
  };
  const std::string antes = estado();
  db->startTransaction();
  db->execute("UPDATE TAVRO_VEN.CAIXA SET PEDIDO = 5");
  db->execute("BEGIN TAVRO_VEN.MOVE_CAIXA@MASTER(100, 5); END;");
  EXPECT_NE(estado(), antes);
  db->rollback();
  EXPECT_EQ(estado(), antes);
  // A block that wrote both sides and then failed.
  EXPECT_THROW(db->execute("BEGIN\n  UPDATE TAVRO_VEN.CAIXA SET PEDIDO = 5;\n  TAVRO_VEN.MOVE_CAIXA@MASTER(100, 5);\n"
                           "  INSERT INTO TAVRO_VEN.CAIXA@MASTER (ID) VALUES (100);\nEND;"),
               sqlengine::Error);
  EXPECT_EQ(estado(), antes);
  // A failure injected at the master's insert of a transaction of the caller's.
  db->startTransaction();
  db->execute("UPDATE TAVRO_VEN.CAIXA SET PEDIDO = 5");
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (sql.find("CAIXA@MASTER") != std::string::npos) throw sqlengine::Error(3113, "end-of-file on communication channel");
  });
  EXPECT_THROW(db->execute("INSERT INTO TAVRO_VEN.CAIXA@MASTER (ID) VALUES (900)"), sqlengine::Error);
  db->setFaultHook({});
  db->rollback();
  EXPECT_EQ(estado(), antes);
  // What is committed is on both.
  db->startTransaction();
  db->execute("UPDATE TAVRO_VEN.CAIXA SET PEDIDO = 5");
  db->execute("UPDATE TAVRO_VEN.CAIXA@MASTER SET PEDIDO = 6");
  db->commit();
  db.reset();
  auto master = Connection::open(file);
  auto c = master->query("SELECT MIN(PEDIDO), MAX(PEDIDO) FROM TAVRO_VEN.CAIXA");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->value(0).asInt(), 6);
  EXPECT_EQ(c->value(1).asInt(), 6);
}

TEST_F(LinksTest, MappingRefusals) {
  EXPECT_THROW(sqlengine::attachLink(*db, "", file), sqlengine::Error);
  EXPECT_THROW(sqlengine::attachLink(*db, "MAIN", file), sqlengine::Error);
  EXPECT_THROW(sqlengine::attachLink(*db, "X\"Y", file), sqlengine::Error);
  EXPECT_THROW(sqlengine::attachLink(*db, "MASTER", "/nonexistent/dir/master.db"), sqlengine::Error);
  sqlengine::attachLink(*db, "MASTER", file);
  EXPECT_THROW(sqlengine::attachLink(*db, "master", file), sqlengine::Error);
  EXPECT_THROW(sqlengine::copyIntoLink(*db, "OUTRO", file), sqlengine::Error);
  // Another link name stays this database.
  EXPECT_EQ(Scalar("SELECT SUM(ID) FROM TAVRO_VEN.CAIXA@FILIAL"), 3);
}

}  // namespace
