/*
 * Opens the suite's database file, or one in memory, and hands back a connection ready for use.
 * The file is judged on disk before the engine touches it, then the programs are registered, and
 * the schema is created only for a fresh database. Failures leave as one error code with a
 * Portuguese message naming the path.
 */
#include "suite/database/Database.h"

#include <filesystem>
#include <system_error>

#include "platform/sqlengine/Engine.h"
#include "platform/sqlengine/Links.h"
#include "suite/database/Programs.h"
#include "suite/database/Schema.h"

namespace suite::database {

namespace {

// ORA-01157 (cannot identify data file) is the nearest Oracle word for all of these.
constexpr int kCannotOpen = 1157;

sqlengine::Error cannotOpen(const std::string& path, const std::string& why) {
  return sqlengine::Error(kCannotOpen, "não foi possível abrir o banco de dados \"" + path + "\": " + why);
}

// The query can return no row, so only the table's existence counts. Code 942, Oracle's missing
// table or view, means no; other errors pass on.
bool hasSuiteSchema(sqlengine::Connection& c) {
  try {
    c.query("select 1 from tavro.tavro_session where 1 = 0");
    return true;
  } catch (const sqlengine::Error& e) {
    if (e.code() == 942) return false;
    throw;
  }
}

}  // namespace

std::shared_ptr<sqlengine::Connection> openDatabase(const std::string& path, bool create) {
  const bool memory = path.empty() || path == ":memory:";
  bool fresh = memory;
  if (!memory) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status)) {
      if (!std::filesystem::is_regular_file(status)) throw cannotOpen(path, "não é um arquivo");
      // With an error code given, a failed file_size returns the largest value, so the file counts
      // as not empty.
      fresh = std::filesystem::file_size(path, ec) == 0;
    } else {
      fresh = true;
    }
    if (fresh && !create)
      throw cannotOpen(path, std::filesystem::exists(status) ? "o arquivo não é um banco de dados" : "o arquivo não existe");
  }

  std::shared_ptr<sqlengine::Connection> c;
  try {
    c = sqlengine::Connection::open(memory ? ":memory:" : path);
    registerPrograms(c->programs());
    if (!hasSuiteSchema(*c)) {
      if (!fresh) throw cannotOpen(path, "o arquivo não é um banco de dados do Tavro");
      createSchema(*c);
    }
  } catch (const sqlengine::Error& e) {
    // These errors already carry the finished message; wrapping them again would nest it.
    if (e.code() == kCannotOpen) throw;
    if (e.text().find("file is not a database") != std::string::npos)
      throw cannotOpen(path, "o arquivo não é um banco de dados");
    throw cannotOpen(path, e.text());
  }
  return c;
}

bool attachLinkedDatabase(sqlengine::Connection& connection, const std::string& link, const std::string& path) {
  std::error_code ec;
  // Must be read before openDatabase, which fills the file.
  const bool fresh = !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
  // Made apart, with the schema, and only then attached: the link's database is a suite's.
  openDatabase(path, fresh);
  try {
    sqlengine::attachLink(connection, link, path);
  } catch (const sqlengine::Error& e) {
    throw cannotOpen(path, e.text());
  }
  return fresh;
}

}  // namespace suite::database
