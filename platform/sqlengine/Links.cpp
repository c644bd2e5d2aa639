// Database links mapped to attached databases, and running statements at one of them.
#include "platform/sqlengine/Links.h"

#include "platform/sqlengine/Connection_p.h"

namespace sqlengine {

// Cuts at the first '@': "PKG.P@MASTER" gives "PKG.P" and "MASTER".
std::pair<std::string, std::string> splitLink(const std::string& name) {
  const size_t at = name.find('@');
  if (at == std::string::npos) return {name, {}};
  return {name.substr(0, at), name.substr(at + 1)};
}

// Upper-cased because attachLink stores its keys that way. An unmapped name falls through to the
// current link, the same as no name at all.
std::string effectiveLink(const ConnectionImplBase& c, const std::string& written) {
  if (!written.empty()) {
    const std::string name = upperAscii(written);
    if (c.links.count(name)) return name;
  }
  return c.link;
}

// Looks the link up as given, so callers pass it already in upper case.
Catalog& catalogOf(ConnectionImplBase& c, const std::string& link) {
  if (link.empty()) return c.catalog;
  auto it = c.links.find(link);
  if (it == c.links.end()) throw Error(2019, "connection description for remote database not found");
  return it->second;
}

namespace {
// Puts the caches of where statements run aside and takes those of `to`.
void switchTo(ConnectionImplBase& b, const std::string& to) {
  auto& m = static_cast<Connection::Impl&>(b);
  if (m.link == to) return;
  // The live caches go into the slot of the link being left before those of `to` come in; m.link
  // is that slot's key, so it changes last.
  m.asideByLink[m.link].swapWith(m);
  m.asideByLink[to].swapWith(m);
  m.link = to;
}
}  // namespace

LinkScope::LinkScope(ConnectionImplBase& c, const std::string& link) : c_(c), previous_(c.link) {
  // Called only for its throw: an unknown link fails here, before any cache has moved, since the
  // destructor would not run to move it back.
  catalogOf(c, link);  // a link that is mapped, or none
  switchTo(c_, link);
}

LinkScope::~LinkScope() { switchTo(c_, previous_); }

void attachLink(Connection& connection, const std::string& name, const std::string& path) {
  if (connection.backend()) return;
  Connection::Impl& m = connection.impl();
  const std::string link = upperAscii(name);
  // MAIN and TEMP are SQLite's own database names, a double quote would end the quoted name in the
  // ATTACH below, and '@' is where splitLink cuts.
  if (link.empty() || link == "MAIN" || link == "TEMP" || link.find('"') != std::string::npos || link.find('@') != std::string::npos)
    throw Error(2019, "connection description for remote database not found");
  if (m.links.count(link)) throw Error(2018, "database link of same name has an open connection");
  m.readAhead();
  sqlite3_stmt* st = nullptr;
  const std::string sql = "ATTACH DATABASE ?1 AS \"" + link + "\"";
  int rc = sqlite3_prepare_v2(m.db, sql.c_str(), -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(st, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
  }
  // Copied before the finalize, as later SQLite calls may overwrite the message.
  const std::string why = sqlite3_errmsg(m.db);
  sqlite3_finalize(st);
  // A failed prepare leaves its own code in rc, so this one test covers both steps.
  if (rc != SQLITE_DONE) throw Error(12154, "TNS:could not resolve the connect identifier specified (" + why + ")");
  m.links.emplace(link, Catalog(link));
  m.schemaChanged();
}

std::vector<std::string> links(Connection& connection) {
  std::vector<std::string> names;
  if (!connection.backend())
    for (const auto& [name, catalog] : connection.impl().links) names.push_back(name);
  return names;
}

}  // namespace sqlengine
