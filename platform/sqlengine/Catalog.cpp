// Tables and views of the database by Oracle name: SCHEMA.NAME is the SQLite table "SCHEMA.NAME".
#include <sqlite3.h>

#include "platform/sqlengine/Internal.h"

namespace sqlengine {

// Rebuilds the map from scratch, so a TableInfo pointer handed out earlier is no longer valid
// afterwards. Keys are upper-cased, while sqliteName keeps the spelling SQLite reported. With an
// empty database_ the main and temporary schemas are listed together, otherwise just the attached
// database's. Column details wait for loadColumns.
void Catalog::load(sqlite3* db) {
  tables_.clear();
  sqlite3_stmt* st = nullptr;
  const std::string sql = database_.empty()
                              ? "SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                "UNION ALL SELECT name FROM sqlite_temp_master WHERE type = 'table'"
                              : "SELECT name FROM \"" + database_ + "\".sqlite_master WHERE type IN ('table','view')";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      TableInfo ti;
      ti.sqliteName = name;
      ti.database = database_;
      tables_[upperAscii(name)] = std::move(ti);
    }
  }
  sqlite3_finalize(st);
  loaded_ = true;
}

TableInfo* Catalog::bySqliteName(sqlite3* db, const std::string& sqliteName) {
  if (!loaded_) load(db);
  auto it = tables_.find(upperAscii(sqliteName));
  return it == tables_.end() ? nullptr : &it->second;
}

// Expects both names in upper case and the map already loaded, as resolve ensures; it triggers no
// load itself.
TableInfo* Catalog::direct(const std::string& schema, const std::string& n) {
  auto it = tables_.find(schema + "." + n);
  return it == tables_.end() ? nullptr : &it->second;
}

// Goes from the most specific reading to the loosest. A given schema confines the search to its
// tables and synonyms, apart from the SYS and PUBLIC fallback. Without one, the user's, TAVRO's
// and unqualified names come before synonyms, and a lone match in another schema comes last. Null
// means not found or ambiguous.
TableInfo* Catalog::resolve(sqlite3* db, const std::string& schema, const std::string& name,
                            const std::string& user) {
  if (!loaded_) load(db);
  std::string n = upperAscii(name);
  // A synonym names its object: the user's own, then a public one (a chain ends in a few hops).
  auto synonym = [&](const std::string& owner) -> TableInfo* {
    std::string key = owner + "." + n;
    // The bound also ends the walk when synonyms point at each other in a circle.
    for (int hops = 0; hops < 8; ++hops) {
      auto s = synonyms.find(key);
      if (s == synonyms.end()) return nullptr;
      key = s->second;
      if (auto it = tables_.find(key); it != tables_.end()) return &it->second;
    }
    return nullptr;
  };
  if (!schema.empty()) {
    const std::string s = upperAscii(schema);
    if (TableInfo* ti = direct(s, n)) return ti;
    if (TableInfo* ti = synonyms.empty() ? nullptr : synonym(s)) return ti;
    if (s == "SYS" || s == "PUBLIC") return direct("TAVRO", n);
    return nullptr;
  }
  for (const std::string& key : {user + "." + n, "TAVRO." + n, n}) {
    auto it = tables_.find(key);
    if (it != tables_.end()) return &it->second;
  }
  if (!synonyms.empty())
    for (const std::string& owner : {upperAscii(user), std::string("TAVRO"), std::string("PUBLIC")})
      if (TableInfo* ti = synonym(owner)) return ti;
  // Another schema's table, as a public synonym would make it visible.
  TableInfo* found = nullptr;
  std::string suffix = "." + n;
  for (auto& [key, ti] : tables_) {
    // The first dot must be the suffix's own: for EMP, HR.EMP matches but A.B.EMP does not.
    if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        key.find('.') == key.size() - suffix.size()) {
      // Two schemas hold the name, so neither is picked.
      if (found) return nullptr;
      found = &ti;
    }
  }
  return found;
}

void Catalog::loadColumns(sqlite3* db, TableInfo& t) {
  if (t.columnsLoaded) return;
  // Set before the query, so a table whose columns cannot be read is not asked about again.
  t.columnsLoaded = true;
  std::string q = (t.database.empty() ? "PRAGMA " : "PRAGMA \"" + t.database + "\".") + "table_xinfo(\"" + t.sqliteName + "\")";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string col = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const unsigned char* type = sqlite3_column_text(st, 2);
    std::string name = upperAscii(col);
    t.columnTypes[name] = type ? reinterpret_cast<const char*>(type) : "";
    t.columnOrder.push_back(name);
    if (const unsigned char* d = sqlite3_column_text(st, 4)) t.defaults[name] = reinterpret_cast<const char*>(d);
    // Field 3 is the NOT NULL flag and field 5 the place in the primary key; key columns count as
    // NOT NULL even where SQLite would accept NULL.
    if (sqlite3_column_int(st, 3) || sqlite3_column_int(st, 5)) t.notNull.insert(name);
  }
  sqlite3_finalize(st);
}

}  // namespace sqlengine
