// Two sessions on one database file in write-ahead logging, as the host's main and
// point-of-sale connections are: a cursor one session leaves open never stops its own writes
// after the other session committed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/sqlengine/Engine.h"
#include "support/ZonaHost.h"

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

// A zone database of one region, as the application installs Qt's.
bool SoBrasilia(const std::string& zona, int64_t, int& segundos) {
  if (zona != "America/Sao_Paulo") return false;
  segundos = -3 * 3600;
  return true;
}

// The server's clock is the host's wall time; a session that sets its zone reads SYSDATE,
// SYSTIMESTAMP and CURRENT_DATE in that zone, so a UTC host and a Cuiabá one agree on the instant.
TEST(Sessions, SysdateFollowsTheSessionsTimeZone) {
  setZoneOffset(&SoBrasilia);
  const struct {
    const char* host;
    const char* sessao;  // nullptr: the session keeps the host's
    const char* esperado;
  } casos[] = {
      {"UTC", nullptr, "2024-03-05 14:07:09"},
      {"UTC", "-04:00", "2024-03-05 10:07:09"},
      {"America/Sao_Paulo", "-04:00", "2024-03-05 13:07:09"},
      {"America/Cuiaba", "+00:00", "2024-03-05 18:07:09"},
      {"America/Cuiaba", "America/Sao_Paulo", "2024-03-05 15:07:09"},
      {"America/Cuiaba", "LOCAL", "2024-03-05 14:07:09"},
      {"UTC", "+09:30", "2024-03-05 23:37:09"},
  };
  for (const auto& c : casos) {
    tavrotest::ZonaHost zona(c.host);
    auto db = Connection::open(":memory:");
    db->setClock([] { return 45356.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0; });
    if (c.sessao) db->execute(std::string("ALTER SESSION SET TIME_ZONE = '") + c.sessao + "'");
    for (const char* f : {"SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE"})
      EXPECT_EQ(Texto(*db, std::string("SELECT TO_CHAR(") + f + ", 'YYYY-MM-DD HH24:MI:SS') FROM DUAL"), c.esperado)
          << c.host << " " << (c.sessao ? c.sessao : "-") << " " << f;
  }
  // A zone nobody knows is refused as Oracle refuses it, and the session keeps its own.
  auto db = Connection::open(":memory:");
  db->execute("ALTER SESSION SET TIME_ZONE = '-04:00'");
  for (const char* z : {"America/Nowhere", "Brasilia"}) {
    try {
      db->execute(std::string("ALTER SESSION SET TIME_ZONE = '") + z + "'");
      ADD_FAILURE() << z;
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), 1882) << z;
    }
  }
  EXPECT_EQ(db->session().timeZone, "-04:00");
  setZoneOffset(nullptr);
}
