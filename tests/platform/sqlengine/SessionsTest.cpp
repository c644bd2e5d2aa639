// Two sessions on one database file in write-ahead logging, as the host's main and
// point-of-sale connections are: a cursor one session leaves open never stops its own writes
// after the other session committed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/sqlengine/Engine.h"

using namespace sqlengine;

namespace {

struct Arquivo {
  std::filesystem::path caminho =
      std::filesystem::temp_directory_path() / ("tavro_sessoes_" + std::to_string(::getpid()) + ".db");
  ~Arquivo() {
    for (const char* fim : {"", "-wal", "-shm"}) std::filesystem::remove(caminho.string() + fim);
  }
};

std::string Texto(Connection& c, const std::string& sql) {
  auto cur = c.query(sql);
  return cur->next() ? cur->value(0).asText() : std::string("-");
}

TEST(Sessions, OpenCursorKeepsItsRowsAndItsSessionStillWritesWhatTheOtherCommitted) {
  Arquivo arquivo;
  auto a = Connection::open(arquivo.caminho.string());
  ASSERT_EQ(sqlite3_exec(a->handle(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
  a->execute("CREATE TABLE TAVRO_PDV.CUPOM (ID_CUPOM NUMBER(10) PRIMARY KEY, SITUACAO VARCHAR2(1))");
  a->execute("CREATE TABLE TAVRO_PDV.PDV (SEQUENCIAL_PDV NUMBER(10) PRIMARY KEY)");
  for (int i = 1; i <= 300; ++i) a->execute("INSERT INTO TAVRO_PDV.PDV VALUES (" + std::to_string(i) + ")");
  auto b = Connection::open(arquivo.caminho.string());

  const struct {
    const char* nome;
    bool transacao;  // the write in a transaction of its own, or a statement by itself
  } casos[] = {{"transação", true}, {"comando avulso", false}};
  int id = 1000;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ++id;
    // A cursor on another table than the one written: the write itself has no reason to read it ahead.
    auto aberto = a->query("SELECT SEQUENCIAL_PDV FROM TAVRO_PDV.PDV ORDER BY SEQUENCIAL_PDV");
    ASSERT_TRUE(aberto->next());  // one row read, the others still in the file
    b->execute("BEGIN INSERT INTO TAVRO_PDV.CUPOM VALUES (" + std::to_string(id) + ", 'D'); COMMIT; END;");
    if (c.transacao) a->startTransaction();
    EXPECT_EQ(a->execute("UPDATE TAVRO_PDV.CUPOM SET SITUACAO = 'B' WHERE ID_CUPOM = " + std::to_string(id)), 1);
    if (c.transacao) a->commit();
    int lidas = 1;
    while (aberto->next()) ++lidas;
    EXPECT_EQ(lidas, 300) << "the cursor keeps the rows it was opened on";
    EXPECT_EQ(Texto(*b, "SELECT SITUACAO FROM TAVRO_PDV.CUPOM WHERE ID_CUPOM = " + std::to_string(id)), "B");
  }
}

}  // namespace
