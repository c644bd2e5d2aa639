// Autonomous transactions on one SQLite connection. SQLite has one writer, so the program's
// work cannot commit apart from a caller that holds uncommitted writes, and no savepoint can
// open inside a running statement (a trigger). Instead each change the program makes is
// recorded (preupdate hook) with the row before and after: its ROLLBACK, a failure or work
// left uncommitted undo them in reverse; what it commits is written again after any rollback
// of the caller, and reaches the disk with the caller's transaction (at once when it has none).
// The system library is built with the preupdate hook; its header declares it on request.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Autonomo.h"

namespace sqlengine {

namespace {
using RowChange = ConnectionImplBase::RowChange;

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "";
    sqlite3_free(err);
    throw Error(604, "error occurred at recursive SQL level 1: " + msg);
  }
}

void record(void* ctx, sqlite3* db, int op, const char* zDb, const char* zName, sqlite3_int64 oldKey,
            sqlite3_int64 newKey) {
  auto& c = *static_cast<ConnectionImplBase*>(ctx);
  if (c.restoringAutonomous || c.autonomousOpen.empty() || std::string(zDb) != "main") return;
  RowChange ch;
  ch.table = zName;
  ch.op = op;
  ch.oldRowid = oldKey;
  ch.newRowid = newKey;
  for (int k = 0, n = sqlite3_preupdate_count(db); k < n; ++k) {
    sqlite3_value* v = nullptr;
    if (op != SQLITE_DELETE) {
      sqlite3_preupdate_new(db, k, &v);
      ch.values.push_back(v ? valueFrom(v) : Value{});
    }
    if (op != SQLITE_INSERT) {
      sqlite3_preupdate_old(db, k, &v);
      ch.before.push_back(v ? valueFrom(v) : Value{});
    }
  }
  c.autonomousOpen.back().push_back(std::move(ch));
}

// The caller's transaction ended: what was kept for it is on disk (or was given up).
int committed(void* ctx) {
  static_cast<ConnectionImplBase*>(ctx)->autonomousWork.clear();
  return 0;
}

std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> cols;
  sqlite3_stmt* st = nullptr;
  std::string q = "SELECT name FROM pragma_table_info(?1)";
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return cols;
  sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW) cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return cols;
}

void bind(sqlite3_stmt* st, int idx, const Value& v) {
  switch (v.type) {
    case Type::Null: sqlite3_bind_null(st, idx); break;
    case Type::Integer: sqlite3_bind_int64(st, idx, v.i); break;
    case Type::Number:
    case Type::Date: sqlite3_bind_double(st, idx, v.d); break;
    case Type::Text: sqlite3_bind_text(st, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
    case Type::Blob: sqlite3_bind_blob(st, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
  }
}

bool rowExists(sqlite3* db, const std::string& table, int64_t rowid) {
  sqlite3_stmt* st = nullptr;
  std::string q = "SELECT 1 FROM \"" + table + "\" WHERE rowid = ?1";
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_int64(st, 1, rowid);
  bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  return found;
}

// Writes one change again where a rollback took it away (or, with the roles of the rows
// swapped, takes it back).
void reapply(sqlite3* db, int op, const std::string& table, int64_t oldRowid, int64_t newRowid,
             const std::vector<Value>& values) {
  RowChange ch;
  ch.op = op;
  ch.table = table;
  ch.oldRowid = oldRowid;
  ch.newRowid = newRowid;
  ch.values = values;
  std::string sql;
  std::vector<std::string> cols;
  if (ch.op == SQLITE_DELETE) {
    sql = "DELETE FROM \"" + ch.table + "\" WHERE rowid = ?1";
  } else {
    cols = columnsOf(db, ch.table);
    if (cols.size() != ch.values.size()) return;  // the table changed shape since
    if (ch.op == SQLITE_INSERT) {
      if (rowExists(db, ch.table, ch.newRowid)) return;
      sql = "INSERT INTO \"" + ch.table + "\" (rowid";
      for (const std::string& col : cols) sql += ", \"" + col + "\"";
      sql += ") VALUES (?1";
      for (size_t k = 0; k < cols.size(); ++k) sql += ", ?" + std::to_string(k + 2);
      sql += ")";
    } else {
      sql = "UPDATE \"" + ch.table + "\" SET rowid = ?1";
      for (size_t k = 0; k < cols.size(); ++k) sql += ", \"" + cols[k] + "\" = ?" + std::to_string(k + 2);
      sql += " WHERE rowid = ?" + std::to_string(cols.size() + 2);
    }
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
  if (ch.op == SQLITE_DELETE) {
    sqlite3_bind_int64(st, 1, ch.oldRowid);
  } else {
    sqlite3_bind_int64(st, 1, ch.newRowid);
    for (size_t k = 0; k < ch.values.size(); ++k) bind(st, static_cast<int>(k + 2), ch.values[k]);
    if (ch.op == SQLITE_UPDATE) sqlite3_bind_int64(st, static_cast<int>(cols.size() + 2), ch.oldRowid);
  }
  sqlite3_step(st);
  sqlite3_finalize(st);
}

// Takes a program's uncommitted changes back, the last first.
void undo(ConnectionImplBase& c, const std::vector<RowChange>& changes) {
  if (changes.empty()) return;
  if (c.secureAll) c.secureAll(c);
  const bool was = c.restoringAutonomous;
  c.restoringAutonomous = true;
  for (size_t k = changes.size(); k-- > 0;) {
    const RowChange& ch = changes[k];
    if (ch.op == SQLITE_INSERT) reapply(c.db, SQLITE_DELETE, ch.table, ch.newRowid, 0, {});
    else if (ch.op == SQLITE_DELETE) reapply(c.db, SQLITE_INSERT, ch.table, 0, ch.oldRowid, ch.before);
    else reapply(c.db, SQLITE_UPDATE, ch.table, ch.newRowid, ch.oldRowid, ch.before);
  }
  c.restoringAutonomous = was;
}

void hooks(ConnectionImplBase& c) {
  if (c.autonomousOpen.empty()) sqlite3_preupdate_hook(c.db, nullptr, nullptr);
  else sqlite3_preupdate_hook(c.db, record, &c);
}
}  // namespace

Value runAutonomous(ConnectionImplBase& c, const std::function<Value()>& body) {
  sqlite3_commit_hook(c.db, committed, &c);
  c.autonomousOpen.emplace_back();
  hooks(c);
  auto end = [&] {
    std::vector<RowChange> mine = std::move(c.autonomousOpen.back());
    c.autonomousOpen.pop_back();
    hooks(c);
    undo(c, mine);
    return !mine.empty();
  };
  Value result;
  try {
    result = body();
  } catch (...) {
    end();
    throw;
  }
  if (end()) throw Error(6519, "active autonomous transaction detected and rolled back");
  return result;
}

bool autonomousCommit(ConnectionImplBase& c) {
  if (c.autonomousOpen.empty()) return false;
  for (RowChange& ch : c.autonomousOpen.back()) c.autonomousWork.push_back(std::move(ch));
  c.autonomousOpen.back().clear();
  return true;
}

bool autonomousRollback(ConnectionImplBase& c) {
  if (c.autonomousOpen.empty()) return false;
  undo(c, c.autonomousOpen.back());
  c.autonomousOpen.back().clear();
  return true;
}

void restoreAutonomous(ConnectionImplBase& c) {
  if (c.autonomousWork.empty()) return;
  if (c.secureAll) c.secureAll(c);
  c.restoringAutonomous = true;
  const bool own = sqlite3_get_autocommit(c.db) != 0;
  try {
    if (own) exec(c.db, "BEGIN");
    for (const RowChange& ch : c.autonomousWork) reapply(c.db, ch.op, ch.table, ch.oldRowid, ch.newRowid, ch.values);
    if (own) exec(c.db, "COMMIT");  // clears the list through the commit hook
  } catch (const Error&) {
  }
  c.restoringAutonomous = false;
}

void autonomous(Connection& c, const std::function<void()>& work) {
  if (c.backend()) return work();
  ConnectionImplBase& base = baseOf(c);
  runAutonomous(base, [&] {
    work();
    autonomousCommit(base);
    return Value::null();
  });
}

}  // namespace sqlengine
