#include "platform/sqlengine/Copy.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sqlengine/Connection_p.h"
#include "platform/sqlengine/plsql/Block.h"

namespace sqlengine {

namespace {

[[noreturn]] void cannotRead(const std::string& why) {
  throw Error(12154, "TNS:could not resolve the connect identifier specified (" + why + ")");
}

}  // namespace

std::string readImage(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) cannotRead(path + ": " + std::strerror(errno));
  std::string bytes;
  char chunk[1 << 16];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) cannotRead(path + ": read error");
  // A file in WAL mode: its image reads as one of rollback journal (the in-memory database has no WAL).
  static const char kHeader[] = "SQLite format 3";
  if (bytes.size() < 100 || std::memcmp(bytes.data(), kHeader, sizeof kHeader) != 0) cannotRead(path + ": file is not a database");
  if (bytes[18] == 2) bytes[18] = 1;
  if (bytes[19] == 2) bytes[19] = 1;
  return bytes;
}

bool loadImage(sqlite3* db, const char* schema, const std::string& image) {
  auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
  if (!buffer) cannotRead("out of memory");
  std::memcpy(buffer, image.data(), image.size());
  // The buffer is SQLite's from here on, freed by it on success and on failure alike.
  const int rc = sqlite3_deserialize(db, schema, buffer, static_cast<sqlite3_int64>(image.size()),
                                     static_cast<sqlite3_int64>(image.size()),
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc == SQLITE_BUSY) return false;
  if (rc != SQLITE_OK) cannotRead(sqlite3_errmsg(db));
  return true;
}

std::shared_ptr<Connection> openCopy(const std::string& path) {
  const std::string image = readImage(path);
  std::shared_ptr<Connection> c = Connection::open(":memory:");
  if (!loadImage(c->handle(), "main", image)) cannotRead("the new database is in use");
  // A damaged file shows at the first read.
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(c->handle(), "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st) == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(c->handle());
  sqlite3_finalize(st);
  if (rc != SQLITE_OK) cannotRead(sqlite3_errmsg(c->handle()));
  // What open() read of the empty database it started on is no longer so.
  baseOf(*c).catalog.invalidate();
  plsql::loadStored(*c);
  return c;
}

void copyIntoLink(Connection& connection, const std::string& link, const std::string& path) {
  Connection::Impl& m = connection.impl();
  const std::string name = upperAscii(link);
  if (!m.links.count(name)) throw Error(2019, "connection description for remote database not found");
  const std::string image = readImage(path);
  m.readAhead();
  const bool loaded = loadImage(m.db, name.c_str(), image);
  m.schemaChanged();
  if (!loaded) cannotRead("the link's database is in use");
}

}  // namespace sqlengine
