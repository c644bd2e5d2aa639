// Statements that are several for SQLite, run by the connection as one statement:
// MERGE INTO t USING s ON (c) WHEN MATCHED THEN UPDATE SET ... WHEN NOT MATCHED THEN INSERT ...
// is an UPDATE of the matched rows, then an INSERT of the source rows that match none;
// (with DELETE WHERE, a DELETE of the updated rows between them);
// INSERT ALL | FIRST [WHEN c THEN] INTO t1 ... [ELSE INTO ...] SELECT ... is one INSERT ...
// SELECT per table, each taking the source rows its conditions choose.
#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

namespace {
// name(.name)* from i, and an alias after it (not a keyword); i moves past both.
std::pair<std::string, std::string> nameAndAlias(const Toks& t, size_t& i) {
  size_t b = i;
  if (i < t.size() && isOp(t[i], "(")) {
    i = closeOf(t, i) + 1;
  } else {
    ++i;
    while (i + 1 < t.size() && isOp(t[i], ".") && isName(t[i + 1])) i += 2;
  }
  std::string name = sourceText(t, b, i);
  std::string alias;
  if (i < t.size() && isWord(t[i], "AS")) ++i;
  if (i < t.size() && isName(t[i]) && !isWord(t[i], "USING") && !isWord(t[i], "ON")) alias = t[i++].text;
  return {name, alias};
}

[[noreturn]] void malformed() { throw Error(905, "missing keyword"); }
}  // namespace

std::vector<std::string> mergeStatements(const Toks& t) {
  size_t i = 2;
  if (t.size() < 8 || !isWord(t[1], "INTO")) malformed();
  auto [target, targetAlias] = nameAndAlias(t, i);
  if (!isWord(t[i], "USING")) malformed();
  ++i;
  auto [source, sourceAlias] = nameAndAlias(t, i);
  if (i >= t.size() || !isWord(t[i], "ON") || i + 1 >= t.size() || !isOp(t[i + 1], "(")) malformed();
  size_t onClose = closeOf(t, i + 1);
  std::string on = sourceText(t, i + 1, onClose + 1);
  if (targetAlias.empty()) targetAlias = t[2].text;
  std::string src = source + " " + sourceAlias;
  std::string tgt = target + " " + targetAlias;
  std::string update, remove, insert;
  for (i = onClose + 1; i < t.size();) {
    if (!isWord(t[i], "WHEN")) malformed();
    bool matched = i + 1 < t.size() && isWord(t[i + 1], "MATCHED");
    size_t then = i;
    while (then < t.size() && !isWord(t[then], "THEN")) ++then;
    size_t end = then + 1;
    while (end < t.size() && !(isWord(t[end], "WHEN") && end + 1 < t.size() &&
                               (isWord(t[end + 1], "MATCHED") || isWord(t[end + 1], "NOT")))) {
      if (isOp(t[end], "(")) end = closeOf(t, end);
      ++end;
    }
    size_t k = then + 1;
    if (matched) {
      if (!isWord(t[k], "UPDATE") || !isWord(t[k + 1], "SET")) malformed();
      size_t setEnd = end;
      std::string where;
      for (size_t j = k + 2; j < end; ++j) {
        if (isOp(t[j], "(")) { j = closeOf(t, j); continue; }
        if (isWord(t[j], "WHERE") || isWord(t[j], "DELETE")) { setEnd = j; break; }
      }
      size_t del = setEnd;
      while (del < end && !isWord(t[del], "DELETE")) {
        if (isOp(t[del], "(")) del = closeOf(t, del);
        ++del;
      }
      if (setEnd < end && isWord(t[setEnd], "WHERE")) where = sourceText(t, setEnd + 1, del);
      // DELETE WHERE d: of the rows just updated, those that now meet d.
      if (del + 1 < end && isWord(t[del + 1], "WHERE"))
        remove = "DELETE FROM " + tgt + " WHERE EXISTS (SELECT 1 FROM " + src + " WHERE " + on +
                 (where.empty() ? "" : " AND " + where) + " AND (" + sourceText(t, del + 2, end) + "))";
      std::string sets;
      for (auto [b, e] : splitTop(t, k + 2, setEnd, ",")) {
        size_t eq = b;
        while (eq < e && !isOp(t[eq], "=")) ++eq;
        if (eq >= e) malformed();
        if (!sets.empty()) sets += ", ";
        std::string column = t[eq - 1].text;
        sets += column + " = (SELECT " + sourceText(t, eq + 1, e) + " FROM " + src + " WHERE " + on + ")";
      }
      update = "UPDATE " + tgt + " SET " + sets + " WHERE EXISTS (SELECT 1 FROM " + src + " WHERE " + on +
               (where.empty() ? "" : " AND " + where) + ")";
    } else {
      if (!isWord(t[k], "INSERT")) malformed();
      ++k;
      std::string columns;
      if (isOp(t[k], "(")) {
        size_t close = closeOf(t, k);
        columns = " " + sourceText(t, k, close + 1);
        k = close + 1;
      }
      if (!isWord(t[k], "VALUES") || !isOp(t[k + 1], "(")) malformed();
      size_t close = closeOf(t, k + 1);
      std::string values = sourceText(t, k + 2, close);
      std::string where = close + 1 < end && isWord(t[close + 1], "WHERE") ? sourceText(t, close + 2, end) : "";
      insert = "INSERT INTO " + target + columns + " SELECT " + values + " FROM " + src + " WHERE NOT EXISTS (SELECT 1 FROM " +
               tgt + " WHERE " + on + ")" + (where.empty() ? "" : " AND " + where);
    }
    i = end;
  }
  std::vector<std::string> out;
  if (!update.empty()) out.push_back(update);
  if (!remove.empty()) out.push_back(remove);
  if (!insert.empty()) out.push_back(insert);
  if (out.empty()) malformed();
  return out;
}

std::vector<std::string> insertAllStatements(const Toks& t) {
  // INSERT ALL INTO t [(cols)] [VALUES (vals)] ... subquery
  size_t query = t.size();
  for (size_t i = 2; i < t.size(); ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], "SELECT") || isWord(t[i], "WITH")) { query = i; break; }
  }
  if (query == t.size()) malformed();
  std::string source = "(" + sourceText(t, query, t.size()) + ")";
  const bool first = isWord(t[1], "FIRST");
  std::vector<std::string> out;
  // The conditions seen so far, and the one the INTOs being read are under ("" for none).
  std::vector<std::string> conditions;
  std::string when;
  auto holds = [](const std::string& c) { return "CASE WHEN " + c + " THEN 1 ELSE 0 END"; };
  auto none = [&] {
    std::string r;
    for (const std::string& c : conditions) r += (r.empty() ? "" : " AND ") + holds(c) + " = 0";
    return r;
  };
  for (size_t i = 2; i < query;) {
    if (isWord(t[i], "WHEN")) {
      size_t then = i + 1;
      while (then < query && !isWord(t[then], "THEN")) {
        if (isOp(t[then], "(")) then = closeOf(t, then);
        ++then;
      }
      if (then >= query) malformed();
      std::string c = "(" + sourceText(t, i + 1, then) + ")";
      when = holds(c) + " = 1";
      if (first && !conditions.empty()) when += " AND " + none();
      conditions.push_back(c);
      i = then + 1;
      continue;
    }
    if (isWord(t[i], "ELSE")) {
      if (conditions.empty()) malformed();
      when = none();
      ++i;
      continue;
    }
    if (!isWord(t[i], "INTO")) malformed();
    size_t b = ++i;
    ++i;
    while (i + 1 < query && isOp(t[i], ".") && isName(t[i + 1])) i += 2;
    std::string table = sourceText(t, b, i);
    std::string columns, values = "*";
    if (i < query && isOp(t[i], "(")) {
      size_t close = closeOf(t, i);
      columns = " " + sourceText(t, i, close + 1);
      i = close + 1;
    }
    if (i < query && isWord(t[i], "VALUES") && i + 1 < query && isOp(t[i + 1], "(")) {
      size_t close = closeOf(t, i + 1);
      values = sourceText(t, i + 2, close);
      i = close + 1;
    }
    if (first && when.empty()) throw Error(905, "missing keyword");  // INSERT FIRST needs WHEN
    out.push_back("INSERT INTO " + table + columns + " SELECT " + values + " FROM " + source +
                  (when.empty() ? "" : " WHERE " + when));
  }
  if (out.empty()) malformed();
  return out;
}

}  // namespace sqlengine::rw
