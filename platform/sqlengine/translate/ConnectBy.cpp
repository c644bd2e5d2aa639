// Hierarchical queries: SELECT ... FROM t [a] [WHERE w] START WITH s CONNECT BY [NOCYCLE]
// PRIOR x = y [ORDER [SIBLINGS] BY ...] becomes a recursive WITH that walks the tree depth
// first, carrying LEVEL, each SYS_CONNECT_BY_PATH and the root; CONNECT_BY_ISLEAF looks for a
// child. A row met again among its ancestors is a loop: ORA-01436, or left out with NOCYCLE.
// One table in FROM, as the suite writes it.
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
  // FROM table [alias]
  size_t f = br.from + 1;
  size_t nameEnd = f + 1;
  while (nameEnd + 1 < fromEnd && isOp(t[nameEnd], ".") && isName(t[nameEnd + 1])) nameEnd += 2;
  std::string table = text(t, f, nameEnd);
  std::string alias = nameEnd < fromEnd ? t[nameEnd].text : t[nameEnd - 1].text;
  if (fromEnd > nameEnd + 1) return false;  // a join: not handled
  size_t connectBegin = connect + 2;
  bool nocycle = connectBegin < end && isWord(t[connectBegin], "NOCYCLE");
  if (nocycle) ++connectBegin;
  size_t connectEnd = std::min({start > connect ? start : end, order > connect ? order : end, end});
  std::string startCond = start < end ? text(t, start + 2, std::min(start < connect ? connect : end, order)) : "";
  std::string whereCond = where < fromEnd + 1 && where < end ? text(t, where + 1, std::min({connect, start, order})) : "";
  // The condition with PRIOR x naming the parent row.
  std::string cond;
  for (size_t i = connectBegin; i < connectEnd; ++i) {
    if (isWord(t[i], "PRIOR") && i + 1 < connectEnd && isName(t[i + 1])) {
      size_t c = i + 1;
      if (c + 2 < connectEnd && isOp(t[c + 1], ".")) c += 2;
      cond += " \"ORA$PRIOR\"." + t[c].text;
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
  // Items: LEVEL and SYS_CONNECT_BY_PATH read the walk.
  std::string items, basePaths, recPaths, columns;
  int paths = 0;
  for (size_t i = itemsStart(t, 0); i < br.from; ++i) {
    if (isWord(t[i], "LEVEL") && !(i > 0 && isOp(t[i - 1], "."))) {
      items += " \"ORA$H\".\"ORA$LEVEL\"";
      continue;
    }
    if (isWord(t[i], "CONNECT_BY_ISLEAF")) {
      items += " CASE WHEN EXISTS (SELECT 1 FROM " + table + " " + alias + " JOIN " + table +
               " \"ORA$PRIOR\" ON \"ORA$PRIOR\".ROWID = \"ORA$H\".\"ORA$RID\" WHERE " + cond + ") THEN 0 ELSE 1 END";
      continue;
    }
    if (isWord(t[i], "CONNECT_BY_ROOT") && i + 1 < br.from && isName(t[i + 1])) {
      size_t c = i + 1;
      if (c + 2 < br.from && isOp(t[c + 1], ".") && isName(t[c + 2])) c += 2;
      items += " (SELECT \"ORA$R\"." + t[c].text + " FROM " + table + " \"ORA$R\" WHERE \"ORA$R\".ROWID = \"ORA$H\".\"ORA$ROOT\")";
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
  std::string key = "SUBSTR('0000000000' || " + alias + ".ROWID, -10)";
  // The keys of the ancestors are in ORA$ORD, each ten digits wide.
  std::string again = "INSTR(\"ORA$H\".\"ORA$ORD\", " + key + ") > 0";
  std::string sql = "WITH \"ORA$H\" (\"ORA$RID\", \"ORA$LEVEL\", \"ORA$ORD\", \"ORA$ROOT\", \"ORA$LOOP\"" + columns +
                    ") AS (SELECT " + alias + ".ROWID, 1, " + key + ", " + alias + ".ROWID, 0" + basePaths + " FROM " +
                    table + " " + alias + (startCond.empty() ? "" : " WHERE " + startCond) + " UNION ALL SELECT " + alias +
                    ".ROWID, \"ORA$H\".\"ORA$LEVEL\" + 1, \"ORA$H\".\"ORA$ORD\" || '/' || " + key +
                    ", \"ORA$H\".\"ORA$ROOT\", " + (nocycle ? "0" : "ORA_LOOP(" + again + ")") + recPaths + " FROM " +
                    table + " " + alias + " JOIN \"ORA$H\" ON 1 = 1 JOIN " + table +
                    " \"ORA$PRIOR\" ON \"ORA$PRIOR\".ROWID = \"ORA$H\".\"ORA$RID\" WHERE (" + cond +
                    ") AND \"ORA$H\".\"ORA$LEVEL\" < 1000" + (nocycle ? " AND NOT " + again : "") + ") SELECT" + items +
                    " FROM " + table + " " + alias +
                    " JOIN \"ORA$H\" ON " + alias + ".ROWID = \"ORA$H\".\"ORA$RID\"" +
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
