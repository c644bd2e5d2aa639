// ORDER BY with Oracle's place for NULLs: last when ascending, first when descending (SQLite
// does the opposite). NULLS FIRST / LAST as written stay; columns that never hold NULL keep
// their plain order, so that an index can still give it.
#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

namespace {
bool endsOrderBy(const Token& k) {
  static const char* words[] = {"LIMIT", "OFFSET", "FETCH", "FOR", "UNION", "EXCEPT", "MINUS", "INTERSECT",
                                "ROWS", "RANGE", "GROUPS"};
  if (isOp(k, ")") || isOp(k, ";")) return true;
  if (k.kind != TokenKind::Identifier) return false;
  for (const char* w : words)
    if (k.value == w) return true;
  return false;
}

bool neverNull(Context& cx, const Toks& t, size_t b, size_t e) {
  auto has = [&](TableInfo* ti, const std::string& col) {
    if (!ti) return false;
    cx.c.catalog.loadColumns(cx.c.db, *ti);
    return ti->notNull.count(upperAscii(col)) > 0;
  };
  if (e == b + 1 && isName(t[b])) {
    for (TableInfo* ti : cx.tables)
      if (ti) {
        cx.c.catalog.loadColumns(cx.c.db, *ti);
        if (ti->columnTypes.count(upperAscii(t[b].value))) return has(ti, t[b].value);
      }
    return false;
  }
  if (e == b + 3 && isName(t[b]) && isOp(t[b + 1], ".") && isName(t[b + 2])) {
    auto a = cx.aliases.find(upperAscii(t[b].value));
    return a != cx.aliases.end() && has(a->second, t[b + 2].value);
  }
  return false;
}
}  // namespace

void rewriteOrderBy(Context& cx, Toks& t) {
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (!isWord(t[i], "ORDER") || !isWord(t[i + 1], "BY")) continue;
    size_t end = i + 2;
    while (end < t.size() && !endsOrderBy(t[end])) {
      if (isOp(t[end], "(")) end = closeOf(t, end);
      ++end;
    }
    auto items = splitTop(t, i + 2, end, ",");
    for (size_t k = items.size(); k-- > 0;) {
      auto [b, e] = items[k];
      if (b >= e) continue;
      bool written = false;
      for (size_t j = b; j < e; ++j) written = written || isWord(t[j], "NULLS");
      if (written) continue;
      bool desc = isWord(t[e - 1], "DESC");
      size_t exprEnd = desc || isWord(t[e - 1], "ASC") ? e - 1 : e;
      if (neverNull(cx, t, b, exprEnd)) continue;
      t.insert(t.begin() + static_cast<long>(e), {ident("NULLS"), ident(desc ? "FIRST" : "LAST")});
    }
  }
}

}  // namespace sqlengine::rw
