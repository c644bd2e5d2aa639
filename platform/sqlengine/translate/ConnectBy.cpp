// Hierarchical queries: SELECT ... FROM t [a] [WHERE w] START WITH s CONNECT BY [NOCYCLE]
// PRIOR x = y [ORDER [SIBLINGS] BY ...] becomes a recursive WITH that walks the tree depth
// first, carrying LEVEL, each SYS_CONNECT_BY_PATH and the root; CONNECT_BY_ISLEAF looks for a
// child. A row met again among its ancestors is a loop: ORA-01436, or left out with NOCYCLE.
// Over a join (commas with their conditions in WHERE, or INNER JOIN ... ON) the walk goes over
// the joined rows; the other conditions of WHERE filter the rows walked.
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
}  // namespace

bool rewriteConnectBy(Toks& t) {
  if (t.empty() || !isWord(t[0], "SELECT")) return false;
  Branch br = branchAt(t, 0);
  if (br.end != t.size()) return false;  // unions: not handled
  size_t end = t.size();
  size_t connect = clauseAt(t, br.from, end, "CONNECT", "BY");
  if (connect == end) return false;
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
  };
  std::vector<Source> sources;
  std::vector<std::string> joins;  // conditions of the join
  for (size_t f = br.from + 1; f < fromEnd;) {
    if (!isName(t[f])) return false;
    size_t nameEnd = f + 1;
    while (nameEnd + 1 < fromEnd && isOp(t[nameEnd], ".") && isName(t[nameEnd + 1])) nameEnd += 2;
    Source src{text(t, f, nameEnd), t[nameEnd - 1].text};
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
      joins.push_back("(" + text(t, f + 1, e) + ")");
      f = e;
    }
    if (f >= fromEnd) break;
    if (isOp(t[f], ",")) { ++f; continue; }
    if (isWord(t[f], "INNER")) ++f;
    if (f < fromEnd && isWord(t[f], "JOIN")) { ++f; continue; }
    return false;  // outer joins and the like: not handled
  }
  if (sources.empty()) return false;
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
      std::string c = "(" + text(t, b, e) + ")";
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
  for (size_t i = connectBegin; i < connectEnd; ++i) {
    if (isWord(t[i], "PRIOR") && i + 1 < connectEnd && isName(t[i + 1])) {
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
    static const char* keywords[] = {"AND", "OR", "NOT", "NULL", "IS", "IN", "LIKE", "BETWEEN", "ESCAPE",
                                     "CASE", "WHEN", "THEN", "ELSE", "END"};
    bool bare = t[i].kind == TokenKind::Identifier && !(i > 0 && isOp(t[i - 1], ".")) &&
                !(i + 1 < connectEnd && (isOp(t[i + 1], ".") || isOp(t[i + 1], "(")));
    for (const char* k : keywords) bare = bare && t[i].value != k;
    cond += bare ? " " + alias + "." + t[i].text : " " + t[i].text;
  }
  // The pieces that name every source: its rows, the walk's row ids, the parent's rows.
  std::string fromAll, rids, hRids, ridsOfH, parents, key, roots, hRoots;
  for (size_t k = 0; k < sources.size(); ++k) {
    const Source& src = sources[k];
    fromAll += (k ? ", " : "") + src.table + " " + src.alias;
    rids += ", " + rid(k);
    hRids += ", " + src.alias + ".ROWID";
    ridsOfH += (k ? " AND " : "") + src.alias + ".ROWID = \"ORA$H\"." + rid(k);
    parents += " JOIN " + src.table + " " + prior(k) + " ON " + prior(k) + ".ROWID = \"ORA$H\"." + rid(k);
    key += std::string(k ? " || " : "") + "SUBSTR('0000000000' || " + src.alias + ".ROWID, -10)";
    roots += ", \"ORA$ROOT" + std::to_string(k) + "\"";
    hRoots += ", \"ORA$H\".\"ORA$ROOT" + std::to_string(k) + "\"";
  }
  const std::string rootCols = roots;
  // Items: LEVEL and SYS_CONNECT_BY_PATH read the walk.
  std::string items, basePaths, recPaths, columns;
  int paths = 0;
  for (size_t i = itemsStart(t, 0); i < br.from; ++i) {
    if (isWord(t[i], "LEVEL") && !(i > 0 && isOp(t[i - 1], "."))) {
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
      if (args.size() != 2) return false;
      std::string value = text(t, args[0].first, args[0].second), sep = text(t, args[1].first, args[1].second);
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
  // The keys of the ancestors are in ORA$ORD, each as wide as the sources' ten digits.
  std::string again = "INSTR(\"ORA$H\".\"ORA$ORD\", " + key + ") > 0";
  std::string baseWhere = joined;
  if (!startCond.empty()) baseWhere += (baseWhere.empty() ? "" : " AND ") + ("(" + startCond + ")");
  std::string sql = "WITH \"ORA$H\" (" + rids.substr(2) + ", \"ORA$LEVEL\", \"ORA$ORD\"" + rootCols + ", \"ORA$LOOP\"" +
                    columns + ") AS (SELECT " + hRids.substr(2) + ", 1, " + key + hRids + ", 0" + basePaths + " FROM " +
                    fromAll + (baseWhere.empty() ? "" : " WHERE " + baseWhere) + " UNION ALL SELECT " + hRids.substr(2) +
                    ", \"ORA$H\".\"ORA$LEVEL\" + 1, \"ORA$H\".\"ORA$ORD\" || '/' || " + key + hRoots + ", " +
                    (nocycle ? "0" : "ORA_LOOP(" + again + ")") + recPaths + " FROM " + fromAll + " JOIN \"ORA$H\" ON 1 = 1" +
                    parents + " WHERE " + (joined.empty() ? "" : joined + " AND ") + "(" + cond +
                    ") AND \"ORA$H\".\"ORA$LEVEL\" < 1000" + (nocycle ? " AND NOT " + again : "") + ") SELECT" + items +
                    " FROM " + fromAll + " JOIN \"ORA$H\" ON " + ridsOfH +
                    (whereCond.empty() ? "" : " WHERE " + whereCond) + " ORDER BY ";
  if (order < end && !isWord(t[order + 1], "SIBLINGS")) sql += text(t, order + 2, end);
  else sql += "\"ORA$H\".\"ORA$ORD\"";
  Toks fresh;
  for (Token& k : tokenize(sql))
    if (k.kind != TokenKind::Comment) fresh.push_back(std::move(k));
  t = std::move(fresh);
  return true;
}

}  // namespace sqlengine::rw
