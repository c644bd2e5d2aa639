// SQLite failures in Oracle's words, and secrets kept out of texts that are logged or shown.
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

#include "platform/sqlengine/Internal.h"

namespace sqlengine {

namespace {
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Turns a dotted name into Oracle's quoted form, each part upper-cased: item.code becomes
// "ITEM"."CODE". Each dot is taken as a separator, so a dot inside a name would split it too.
std::string quotedParts(const std::string& dotted) {
  std::string r = "\"";
  for (char c : dotted) r += c == '.' ? std::string("\".\"") : std::string(1, upperAscii(c));
  return r + "\"";
}

// "TAVRO_MAT.X.COL, TAVRO_MAT.X.COL2" -> "TAVRO_MAT.X"
std::string tableOf(const std::string& columns) {
  // The first column is enough, since the columns of one constraint belong to one table. Without a
  // dot the text is returned whole.
  std::string first = columns.substr(0, columns.find(','));
  size_t dot = first.rfind('.');
  return dot == std::string::npos ? first : first.substr(0, dot);
}
}  // namespace

// The first test that matches decides, so the order of the tests is part of the result. With a
// connection the text is its last error, so call this before another SQLite call on `db` replaces
// it; without one only the general text of `rc` is available.
Error errorFromSqlite(sqlite3* db, int rc) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // A message already in Oracle's form keeps its own code: "ORA-01403: no data found" gives code
  // 1403 and the text "no data found". The prefix is cut off because Error keeps its text without
  // it.
  if (startsWith(msg, "ORA-")) {
    int code = std::atoi(msg.c_str() + 4);
    size_t colon = msg.find(": ");
    return Error(code, colon == std::string::npos ? msg : msg.substr(colon + 2));
  }
  auto after = [&](const char* prefix) { return msg.substr(std::strlen(prefix)); };
  if (startsWith(msg, "no such table: ")) return Error(942, "table or view does not exist");
  if (startsWith(msg, "no such column: ")) return Error(904, quotedParts(after("no such column: ")) + ": invalid identifier");
  if (startsWith(msg, "no such function: ")) return Error(904, quotedParts(after("no such function: ")) + ": invalid identifier");
  // SQLite lists the columns and not the constraint, so the table stands in the constraint's
  // place: "UNIQUE constraint failed: ITEM.A, ITEM.B" reads "unique constraint (ITEM) violated".
  if (startsWith(msg, "UNIQUE constraint failed: ") || startsWith(msg, "PRIMARY KEY constraint failed"))
    return Error(1, "unique constraint (" + tableOf(msg.substr(msg.find(": ") + 2)) + ") violated");
  if (startsWith(msg, "NOT NULL constraint failed: "))
    return Error(1400, "cannot insert NULL into (" + quotedParts(after("NOT NULL constraint failed: ")) + ")");
  if (startsWith(msg, "FOREIGN KEY constraint failed"))
    return Error(2291, "integrity constraint violated - parent key not found");
  if (startsWith(msg, "CHECK constraint failed")) return Error(2290, "check constraint violated");
  // Searched anywhere in the message, because SQLite puts the object's name before these words.
  if (msg.find("already exists") != std::string::npos) return Error(955, "name is already used by an existing object");
  if (startsWith(msg, "ambiguous column name")) return Error(918, "column ambiguously defined");
  if (startsWith(msg, "wrong number of arguments")) return Error(909, "invalid number of arguments");
  if (msg.find("do not have the same number of result columns") != std::string::npos)
    return Error(1789, "query block has incorrect number of result columns");
  if (startsWith(msg, "misuse of aggregate")) return Error(934, "group function is not allowed here");
  if (msg.find("GROUP BY") != std::string::npos) return Error(979, "not a GROUP BY expression");
  if (startsWith(msg, "datatype mismatch")) return Error(932, "inconsistent datatypes");
  if (msg.find("syntax error") != std::string::npos || startsWith(msg, "incomplete input") ||
      startsWith(msg, "unrecognized token"))
    return Error(933, "SQL command not properly ended");
  if (rc == SQLITE_READONLY || startsWith(msg, "attempt to write a readonly database"))
    return Error(16000, "database open for read-only access");
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return Error(54, "resource busy and acquire with NOWAIT specified or timeout expired");
  // Whatever has no counterpart above keeps SQLite's own words, so the cause is not lost.
  return Error(604, "error occurred at recursive SQL level 1: " + msg);
}

// Passwords after IDENTIFIED BY never reach the log.
std::string maskSecrets(const std::string& sql) {
  // Keywords are searched in the upper-cased copy and the text is cut from `r`. Both get the same
  // replacements, so a position in one holds for the other.
  std::string upper = upperAscii(sql);
  std::string r = sql;
  size_t from = 0;
  for (;;) {
    size_t at = upper.find("IDENTIFIED", from);
    if (at == std::string::npos) return r;
    size_t by = at + 10;
    while (by < upper.size() && std::isspace((unsigned char)upper[by])) ++by;
    // IDENTIFIED without BY hides nothing; the search goes on after it.
    if (upper.compare(by, 2, "BY") != 0) {
      from = by;
      continue;
    }
    size_t s = by + 2;
    while (s < upper.size() && std::isspace((unsigned char)upper[s])) ++s;
    size_t e = s;
    // A quoted password may hold blanks and semicolons, so it runs to its closing quote, or to the
    // end of the text when the quote is never closed. An unquoted one ends at a blank or ";".
    if (e < r.size() && r[e] == '"') {
      e = r.find('"', e + 1);
      e = e == std::string::npos ? r.size() : e + 1;
    } else {
      while (e < r.size() && !std::isspace((unsigned char)r[e]) && r[e] != ';') ++e;
    }
    r.replace(s, e - s, "****");
    upper.replace(s, e - s, "****");
    // Going on after the four stars lets a statement with several passwords have each one masked.
    from = s + 4;
  }
}

}  // namespace sqlengine
