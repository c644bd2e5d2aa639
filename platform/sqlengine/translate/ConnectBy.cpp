// Hierarchical queries: SELECT ... FROM t [a] [WHERE w] START WITH s CONNECT BY [NOCYCLE]
// PRIOR x = y [ORDER [SIBLINGS] BY ...] becomes a recursive WITH that walks the tree depth
// first, carrying LEVEL, each SYS_CONNECT_BY_PATH and the root; CONNECT_BY_ISLEAF looks for a
// child. A row met again among its ancestors is a loop: ORA-01436, or left out with NOCYCLE.
// Over a join (commas with their conditions in WHERE, [INNER] JOIN ... ON, LEFT [OUTER] JOIN
// ... ON) the walk goes over the joined rows; the other conditions of WHERE filter the rows
// walked. Without PRIOR (SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= n) each row generates the
// next level while the condition holds, with no loop check. ORDER SIBLINGS BY orders the
// children of each row by a key that sorts as the values do (ORA_SKEY).
#include <set>

#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

namespace {
size_t clauseAt(const Toks& t, size_t b, size_t e, const char* w1, const char* w2) {
  for (size_t i = b; i + 1 < e; ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], w1) && isWord(t[i + 1], w2)) return i;
  }
  return e;
}

size_t wordAt(const Toks& t, size_t b, size_t e, const char* w) {
  for (size_t i = b; i < e; ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], w)) return i;
  }
  return e;
}

std::string text(const Toks& t, size_t b, size_t e) { return b < e ? sourceText(t, b, e) : std::string(); }

// A name at i that is a column of no named table: the walk names it by the first table's alias.
bool bareColumn(const Toks& t, size_t i, size_t e) {
  static const char* keywords[] = {"AND", "OR", "NOT", "NULL", "IS", "IN", "LIKE", "BETWEEN", "ESCAPE",
                                   "CASE", "WHEN", "THEN", "ELSE", "END", "LEVEL"};
  bool bare = t[i].kind == TokenKind::Identifier && !(i > 0 && isOp(t[i - 1], ".")) &&
              !(i + 1 < e && (isOp(t[i + 1], ".") || isOp(t[i + 1], "(")));
  for (const char* k : keywords) bare = bare && t[i].value != k;
  return bare;
}

bool isLevel(const Toks& t, size_t i) { return isWord(t[i], "LEVEL") && !(i > 0 && isOp(t[i - 1], ".")); }

// The text of [b, e) with LEVEL read from the walk.
std::string withLevel(const Toks& t, size_t b, size_t e, const std::string& level) {
  std::string r;
  size_t from = b;
  for (size_t i = b; i < e; ++i) {
    if (!isLevel(t, i)) continue;
    r += text(t, from, i) + " " + level + " ";
    from = i + 1;
  }
  return r + text(t, from, e);
}
}  // namespace

bool rewriteConnectBy(Toks& t) {
  if (t.findFrom(0, [](const Token& k) { return k.kind == TokenKind::Identifier && k.value == "CONNECT"; }) == t.size())
    return false;
  // A walk in a subquery is rewritten where it stands: SQLite takes a WITH there too.
  bool inner = false;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (!isOp(t[i], "(") || !isWord(t[i + 1], "SELECT")) continue;
    size_t close = closeOf(t, i);
    Toks sub(t.begin() + static_cast<long>(i + 1), t.begin() + static_cast<long>(close));
    if (!rewriteConnectBy(sub)) continue;
    inner = true;
    t.erase(t.begin() + static_cast<long>(i + 1), t.begin() + static_cast<long>(close));
    t.insert(t.begin() + static_cast<long>(i + 1), sub.begin(), sub.end());
    i = closeOf(t, i);
  }
  if (t.empty() || !isWord(t[0], "SELECT")) return inner;
  Branch br = branchAt(t, 0);
  if (br.end != t.size()) return inner;  // unions: not handled
  size_t end = t.size();
  size_t connect = clauseAt(t, br.from, end, "CONNECT", "BY");
  if (connect == end) return inner;
  size_t start = clauseAt(t, br.from, end, "START", "WITH");
  size_t order = clauseAt(t, br.from, end, "ORDER", "BY");
  size_t siblings = clauseAt(t, br.from, end, "ORDER", "SIBLINGS");
  if (siblings < order) order = siblings;
  size_t where = wordAt(t, br.from, std::min({connect, start, order}), "WHERE");
  size_t fromEnd = std::min({where, connect, start, order});
  // FROM table [alias] [, table [alias] | [INNER] JOIN table [alias] ON condition]...: a join is
  // made first, the walk goes over its rows.
  struct Source {
    std::string table, alias;
    std::string outerOn;  // LEFT JOIN: its condition
  };
  std::vector<Source> sources;
  std::vector<std::string> joins;  // conditions of the join
  bool outer = false;
  for (size_t f = br.from + 1; f < fromEnd;) {
    if (!isName(t[f])) return inner;
    size_t nameEnd = f + 1;
    while (nameEnd + 1 < fromEnd && isOp(t[nameEnd], ".") && isName(t[nameEnd + 1])) nameEnd += 2;
    Source src{text(t, f, nameEnd), t[nameEnd - 1].text, {}};
    f = nameEnd;
    if (f < fromEnd && isWord(t[f], "AS")) ++f;
    if (f < fromEnd && isName(t[f]) && !isClauseWord(t[f])) src.alias = t[f++].text;
    sources.push_back(src);
    if (f < fromEnd && isWord(t[f], "ON")) {
      size_t e = f + 1;
      while (e < fromEnd && !isOp(t[e], ",") && !isWord(t[e], "JOIN") && !isWord(t[e], "INNER")) {
        if (isOp(t[e], "(")) e = closeOf(t, e);
        ++e;
      }
      if (outer) sources.back().outerOn = "(" + text(t, f + 1, e) + ")";
      else joins.push_back("(" + text(t, f + 1, e) + ")");
      f = e;
    }
    if (outer && sources.back().outerOn.empty()) return inner;
    outer = false;
    if (f >= fromEnd) break;
    if (isOp(t[f], ",")) { ++f; continue; }
    if (isWord(t[f], "INNER")) ++f;
    else if (isWord(t[f], "LEFT")) {
      outer = true;
      if (++f < fromEnd && isWord(t[f], "OUTER")) ++f;
    }
    if (f < fromEnd && isWord(t[f], "JOIN")) { ++f; continue; }
    return inner;  // right and full joins: not handled
  }
  if (sources.empty()) return inner;
  const std::string& alias = sources[0].alias;  // bare columns of the walk name the first table's
  auto aliasOf = [&](const Token& k) -> const Source* {
    for (const Source& src : sources)
      if (upperAscii(src.alias) == upperAscii(k.text)) return &src;
    return nullptr;
  };
  auto rid = [](size_t k) { return "\"ORA$RID" + std::to_string(k) + "\""; };
  auto prior = [](size_t k) { return "\"ORA$PRIOR" + std::to_string(k) + "\""; };
  // WHERE: conditions over two sources or more join them; the others filter the walk's rows.
  std::string whereCond;
  if (where < end && isWord(t[where], "WHERE")) {
    for (auto [b, e] : conjuncts(t, where + 1, std::min({connect, start, order}))) {
      std::set<std::string> named;
      for (size_t i = b; i + 1 < e; ++i)
        if (isName(t[i]) && isOp(t[i + 1], ".") && aliasOf(t[i])) named.insert(upperAscii(t[i].text));
      std::string c = "(" + withLevel(t, b, e, "\"ORA$H\".\"ORA$LEVEL\"") + ")";
      if (named.size() >= 2) joins.push_back(c);
      else whereCond += (whereCond.empty() ? "" : " AND ") + c;
    }
  }
  std::string joined;
  for (const std::string& j : joins) joined += (joined.empty() ? "" : " AND ") + j;
  size_t connectBegin = connect + 2;
  bool nocycle = connectBegin < end && isWord(t[connectBegin], "NOCYCLE");
  if (nocycle) ++connectBegin;
  size_t connectEnd = std::min({start > connect ? start : end, order > connect ? order : end, end});
  std::string startCond = start < end ? text(t, start + 2, std::min(start < connect ? connect : end, order)) : "";
  // The condition with PRIOR x naming the parent row.
  std::string cond;
  bool hasPrior = false;
  for (size_t i = connectBegin; i < connectEnd; ++i) {
    // LEVEL in the condition is the child's: one below its parent.
    if (isLevel(t, i)) {
      cond += " (\"ORA$H\".\"ORA$LEVEL\" + 1)";
      continue;
    }
    if (isWord(t[i], "PRIOR") && i + 1 < connectEnd && isName(t[i + 1])) {
      hasPrior = true;
      size_t c = i + 1;
      size_t which = 0;
      if (c + 2 < connectEnd && isOp(t[c + 1], ".")) {
        if (const Source* src = aliasOf(t[c])) which = static_cast<size_t>(src - sources.data());
        c += 2;
      }
      cond += " " + prior(which) + "." + t[c].text;
      i = c;
      continue;
    }
    // A bare column is the child row's (the parent is joined too).
    cond += bareColumn(t, i, connectEnd) ? " " + alias + "." + t[i].text : " " + t[i].text;
  }
  // The pieces that name every source: its rows, the walk's row ids, the parent's rows.
  // A LEFT JOIN's missing row has no ROWID: it is met as 0.
  std::string fromAll, rids, hRids, ridsOfH, parents, key, roots, hRoots;
  for (size_t k = 0; k < sources.size(); ++k) {
    const Source& src = sources[k];
    const bool left = !src.outerOn.empty();
    fromAll += k == 0 ? src.table + " " + src.alias
               : left ? " LEFT JOIN " + src.table + " " + src.alias + " ON " + src.outerOn
                      : ", " + src.table + " " + src.alias;
    rids += ", " + rid(k);
    hRids += left ? ", IFNULL(" + src.alias + ".ROWID, 0)" : ", " + src.alias + ".ROWID";
    ridsOfH += (k ? " AND " : "") + (left ? "IFNULL(" + src.alias + ".ROWID, 0)" : src.alias + ".ROWID") +
               " = \"ORA$H\"." + rid(k);
    parents += (left ? " LEFT JOIN " : " JOIN ") + src.table + " " + prior(k) + " ON " + prior(k) +
               ".ROWID = \"ORA$H\"." + rid(k);
    key += std::string(k ? " || " : "") + "SUBSTR('0000000000' || " + src.alias + ".ROWID, -10)";
    roots += ", \"ORA$ROOT" + std::to_string(k) + "\"";
    hRoots += ", \"ORA$H\".\"ORA$ROOT" + std::to_string(k) + "\"";
  }
  const std::string rootCols = roots;
  // Items: LEVEL and SYS_CONNECT_BY_PATH read the walk.
  std::string items, basePaths, recPaths, columns;
  int paths = 0;
  for (size_t i = itemsStart(t, 0); i < br.from; ++i) {
    if (isLevel(t, i)) {
      items += " \"ORA$H\".\"ORA$LEVEL\"";
      continue;
    }
    if (isWord(t[i], "CONNECT_BY_ISLEAF")) {
      items += " CASE WHEN EXISTS (SELECT 1 FROM " + fromAll + parents + " WHERE " + (joined.empty() ? "" : joined + " AND ") +
               "(" + cond + ")) THEN 0 ELSE 1 END";
      continue;
    }
    if (isWord(t[i], "CONNECT_BY_ROOT") && i + 1 < br.from && isName(t[i + 1])) {
      size_t c = i + 1;
      size_t which = 0;
      if (c + 2 < br.from && isOp(t[c + 1], ".") && isName(t[c + 2])) {
        if (const Source* src = aliasOf(t[c])) which = static_cast<size_t>(src - sources.data());
        c += 2;
      }
      items += " (SELECT \"ORA$R\"." + t[c].text + " FROM " + sources[which].table +
               " \"ORA$R\" WHERE \"ORA$R\".ROWID = \"ORA$H\".\"ORA$ROOT" + std::to_string(which) + "\")";
      i = c;
      continue;
    }
    if (isWord(t[i], "SYS_CONNECT_BY_PATH") && i + 1 < br.from && isOp(t[i + 1], "(")) {
      size_t close = closeOf(t, i + 1);
      auto args = splitTop(t, i + 2, close, ",");
      if (args.size() != 2) return inner;
      std::string value, sep = text(t, args[1].first, args[1].second);
      for (size_t k = args[0].first; k < args[0].second; ++k)
        value += bareColumn(t, k, args[0].second) ? " " + alias + "." + t[k].text : " " + t[k].text;
      std::string col = "\"ORA$P" + std::to_string(++paths) + "\"";
      columns += ", " + col;
      basePaths += ", " + sep + " || " + value;
      recPaths += ", \"ORA$H\"." + col + " || " + sep + " || " + value;
      items += " \"ORA$H\"." + col;
      i = close;
      continue;
    }
    items += " " + t[i].text;
  }
  // ORA$ANC holds the keys of the ancestors, each as wide as the sources' ten digits; ORA$ORD
  // the order of the walk: each level's sibling key, then its row's, apart by CHR(1).
  const std::string level = "\"ORA$H\".\"ORA$LEVEL\"";
  std::string sortKey = key;
  if (!hasPrior) sortKey = "''";  // a generator: its rows in the order of their levels
  const bool bySiblings = order < end && isWord(t[order + 1], "SIBLINGS");
  if (bySiblings && order + 3 < end) {
    std::string args;
    for (auto [b, e] : splitTop(t, order + 3, end, ",")) {
      const int how = sortHow(t, b, e);
      for (size_t i = b; i < e; ++i)
        args += isLevel(t, i) ? " " + level : bareColumn(t, i, e) ? " " + alias + "." + t[i].text : " " + t[i].text;
      args += ", " + std::to_string(how) + ", ";
    }
    sortKey = "ORA_SKEY(" + args + "0) || " + key;
  }
  std::string again = "INSTR(\"ORA$H\".\"ORA$ANC\", " + key + ") > 0";
  std::string baseWhere = joined;
  if (!startCond.empty()) baseWhere += (baseWhere.empty() ? "" : " AND ") + ("(" + startCond + ")");
  // Without PRIOR no row is anyone's ancestor: no loop to look for, and levels run deeper.
  const bool loopCheck = hasPrior && !nocycle;
  const std::string depth = hasPrior ? "1000" : "1000000";
  std::string sql = "WITH \"ORA$H\" (" + rids.substr(2) + ", \"ORA$LEVEL\", \"ORA$ORD\", \"ORA$ANC\"" + rootCols +
                    ", \"ORA$LOOP\"" + columns + ") AS (SELECT " + hRids.substr(2) + ", 1, " + sortKey + ", " +
                    (hasPrior ? key : "''") + hRids + ", 0" + basePaths + " FROM " + fromAll +
                    (baseWhere.empty() ? "" : " WHERE " + baseWhere) + " UNION ALL SELECT " + hRids.substr(2) + ", " +
                    level + " + 1, \"ORA$H\".\"ORA$ORD\" || CHR(1) || " + sortKey + ", " +
                    (hasPrior ? "\"ORA$H\".\"ORA$ANC\" || '/' || " + key : "''") + hRoots + ", " +
                    (loopCheck ? "ORA_LOOP(" + again + ")" : "0") + recPaths + " FROM " + fromAll +
                    " JOIN \"ORA$H\" ON 1 = 1" + (hasPrior ? parents : "") + " WHERE " +
                    (joined.empty() ? "" : joined + " AND ") + "(" + cond + ") AND " + level + " < " + depth +
                    (nocycle && hasPrior ? " AND NOT " + again : "") + ") SELECT" + items + " FROM " + fromAll +
                    " JOIN \"ORA$H\" ON " + ridsOfH +
                    (whereCond.empty() ? "" : " WHERE " + whereCond) + " ORDER BY ";
  if (order < end && !bySiblings) sql += withLevel(t, order + 2, end, level);
  else sql += hasPrior || bySiblings ? "\"ORA$H\".\"ORA$ORD\"" : level;
  Toks fresh;
  for (Token& k : tokenize(sql))
    if (k.kind != TokenKind::Comment) fresh.push_back(std::move(k));
  t = std::move(fresh);
  return true;
}

}  // namespace sqlengine::rw
