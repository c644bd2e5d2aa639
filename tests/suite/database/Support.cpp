/*
 * Turns query results into plain strings that tests compare with literal text: firstRow and
 * allRows step a cursor and pass each value through show, which settles nulls and blobs itself and
 * leaves the rest to asText.
 */
#include "Support.h"

#include <cstdio>

#include "suite/database/Database.h"
#include "support/DemoCache.h"

namespace suitedbtest {

std::string show(const sqlengine::Value& v) {
  if (v.isNull()) return "NULL";
  if (v.type == sqlengine::Type::Blob) {
    std::string out = "BLOB ";
    for (std::size_t i = 0; i < 4 && i < v.s.size(); ++i) {
      char b[3];
      // Without the unsigned char, a byte such as 0xE7 in a signed char would print as FFFFFFE7,
      // of which the buffer keeps only FF.
      std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(v.s[i]));
      out += b;
    }
    return out;
  }
  return v.asText();
}

std::vector<std::string> firstRow(sqlengine::Connection& db, const std::string& sql, const sqlengine::Binds& binds) {
  auto cur = db.query(sql, binds);
  std::vector<std::string> row;
  if (cur->next())
    for (std::size_t i = 0; i < cur->columns().size(); ++i) row.push_back(show(cur->value(i)));
  return row;
}

std::vector<std::string> allRows(sqlengine::Connection& db, const std::string& sql) {
  auto cur = db.query(sql);
  std::vector<std::string> rows;
  while (cur->next()) {
    std::string line;
    for (std::size_t i = 0; i < cur->columns().size(); ++i) line += (i ? "|" : "") + show(cur->value(i));
    rows.push_back(line);
  }
  return rows;
}

std::shared_ptr<sqlengine::Connection> demoDatabase() { return tavrotest::DemoDatabase(); }

}  // namespace suitedbtest
