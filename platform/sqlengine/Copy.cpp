#include "platform/sqlengine/Copy.h"

#include <sqlite3.h>

#include "platform/sqlengine/Connection_p.h"
#include "platform/sqlengine/plsql/Block.h"

namespace sqlengine {

std::shared_ptr<Connection> openCopy(const std::string& path) {
  sqlite3* from = nullptr;
  if (sqlite3_open_v2(path.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string why = from ? sqlite3_errmsg(from) : "out of memory";
    sqlite3_close(from);
    throw Error(12154, "TNS:could not resolve the connect identifier specified (" + why + ")");
  }
  std::shared_ptr<Connection> c;
  int rc = SQLITE_OK;
  std::string why;
  try {
    c = Connection::open(":memory:");
    sqlite3_backup* b = sqlite3_backup_init(c->handle(), "main", from, "main");
    rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(c->handle());
    if (b) rc = sqlite3_backup_finish(b) == SQLITE_OK ? rc : sqlite3_errcode(c->handle());
    if (rc != SQLITE_DONE) why = sqlite3_errmsg(c->handle());
  } catch (...) {
    sqlite3_close(from);
    throw;
  }
  sqlite3_close(from);
  if (rc != SQLITE_DONE) throw Error(12154, "TNS:could not resolve the connect identifier specified (" + why + ")");
  // What open() read of the empty database it started on is no longer so.
  baseOf(*c).catalog.invalidate();
  plsql::loadStored(*c);
  return c;
}

void copyIntoLink(Connection& connection, const std::string& link, const std::string& path) {
  Connection::Impl& m = connection.impl();
  const std::string name = upperAscii(link);
  if (!m.links.count(name)) throw Error(2019, "connection description for remote database not found");
  sqlite3* from = nullptr;
  if (sqlite3_open_v2(path.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string why = from ? sqlite3_errmsg(from) : "out of memory";
    sqlite3_close(from);
    throw Error(12154, "TNS:could not resolve the connect identifier specified (" + why + ")");
  }
  m.readAhead();
  sqlite3_backup* b = sqlite3_backup_init(m.db, name.c_str(), from, "main");
  int rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(m.db);
  if (b) rc = sqlite3_backup_finish(b) == SQLITE_OK ? rc : sqlite3_errcode(m.db);
  const std::string why = sqlite3_errmsg(m.db);
  sqlite3_close(from);
  m.schemaChanged();
  if (rc != SQLITE_DONE) throw Error(12154, "TNS:could not resolve the connect identifier specified (" + why + ")");
}

}  // namespace sqlengine
