/*
 * Copies the fixture's database into a file with VACUUM INTO, then opens that file twice: once to
 * replace the caller's connection, once for the connection returned. The copy comes first, so when
 * it fails the caller's `db` is still the old connection.
 */
#include "support/SegundaConexao.h"

#include <sqlite3.h>

#include <stdexcept>

#include "suite/database/Database.h"

namespace tavrotest {

std::shared_ptr<sqlengine::Connection> SegundaConexao(std::shared_ptr<sqlengine::Connection>& db, const std::string& arquivo) {
  char* erro = nullptr;
  // SQLite refuses this inside an open transaction or when the target file already has content.
  std::string copia = "VACUUM INTO '" + arquivo + "'";
  if (sqlite3_exec(db->handle(), copia.c_str(), nullptr, nullptr, &erro) != SQLITE_OK) {
    const std::string m = erro ? erro : "VACUUM INTO";
    sqlite3_free(erro);
    throw std::runtime_error(m);
  }
  const bool registrando = true;
  db = suite::database::openDatabase(arquivo, false);
  db->setLogging(registrando);
  auto outra = suite::database::openDatabase(arquivo, false);
  // Readers and the writer of the other session wait for each other instead of failing.
  for (auto* h : {db->handle(), outra->handle()}) {
    sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // Milliseconds: a locked connection retries for up to five seconds before it reports busy.
    sqlite3_busy_timeout(h, 5000);
  }
  return outra;
}

}  // namespace tavrotest
