// ROWNUM: "ROWNUM <= n" (also < n, = 1) in the WHERE of a plain query becomes a LIMIT; where
// the query groups, sorts or removes duplicates, in UPDATE and DELETE, and for other
// comparisons it becomes a row counter that numbers the rows before those steps, as Oracle
// does. ROWNUM elsewhere numbers the rows.
#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

namespace {
// Returns the limit expression for a conjunct about ROWNUM alone, or empty.
bool limitOf(const Toks& t, size_t b, size_t e, Toks& limit) {
  if (e - b < 3) return false;
  bool left = isWord(t[b], "ROWNUM");
  bool right = isWord(t[e - 1], "ROWNUM");
  if (!left && !right) return false;
  const Token& o = left ? t[b + 1] : t[e - 2];
  Toks value = left ? Toks(t.begin() + static_cast<long>(b + 2), t.begin() + static_cast<long>(e))
                    : Toks(t.begin() + static_cast<long>(b), t.begin() + static_cast<long>(e - 2));
  std::string rel = o.text;
  if (!left) {
    if (rel == "<") rel = ">";
    else if (rel == ">") rel = "<";
    else if (rel == "<=") rel = ">=";
    else if (rel == ">=") rel = "<=";
  }
  if (rel == "<=" || rel == "=") {
    // ROWNUM = n finds a row only for n = 1 (rows are numbered as they pass).
    if (rel == "=") {
      limit = {op("("), ident("CASE"), ident("WHEN")};
      limit.insert(limit.end(), value.begin(), value.end());
      limit.insert(limit.end(), {op("="), op("1"), ident("THEN"), op("1"), ident("ELSE"), op("0"), ident("END"), op(")")});
      limit[4].kind = TokenKind::Number;
      limit[6].kind = TokenKind::Number;
      limit[8].kind = TokenKind::Number;
      return true;
    }
    limit = {op("(")};
    limit.insert(limit.end(), value.begin(), value.end());
    limit.push_back(op(")"));
    return true;
  }
  if (rel == "<") {
    limit = {op("(")};
    limit.insert(limit.end(), value.begin(), value.end());
    limit.push_back(op("-"));
    Token one = op("1");
    one.kind = TokenKind::Number;
    limit.push_back(one);
    limit.push_back(op(")"));
    return true;
  }
  return false;
}

// ROWNUM compared with a value, as a row counter: the comparison sees the number the row
// would take, and a row that passes takes it (so ROWNUM > 1 passes none).
// The columns of enclosing queries that the block [from, end) reads (alias.column with an
// alias its FROM does not declare): a correlated subquery counts its rows afresh for each of
// their values.
Toks outerReferences(const Toks& t, size_t select, size_t from, size_t where, size_t end) {
  std::set<std::string> declared;
  for (size_t i = from + 1; i < where && i < t.size(); ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (t[i].kind != TokenKind::Identifier && t[i].kind != TokenKind::QuotedIdentifier) continue;
    const Token& before = t[i - 1];
    if (isWord(before, "AS") || before.kind == TokenKind::QuotedIdentifier || isOp(before, ")"))
      declared.insert(upperAscii(t[i].value));
  }
  Toks refs;
  std::set<std::string> seen;
  for (size_t i = select; i + 2 < end; ++i) {
    if (!isName(t[i]) || !isOp(t[i + 1], ".") || !isName(t[i + 2]) || (i > 0 && isOp(t[i - 1], "."))) continue;
    if (declared.count(upperAscii(t[i].value))) continue;
    std::string key = upperAscii(t[i].value) + "." + upperAscii(t[i + 2].value);
    if (!seen.insert(key).second) continue;
    refs.insert(refs.end(), {op(","), t[i], t[i + 1], t[i + 2]});
  }
  return refs;
}

bool counterOf(Context& cx, const Toks& t, size_t b, size_t e, Toks& test, const Toks& outer = {}) {
  if (e - b < 3) return false;
  bool left = isWord(t[b], "ROWNUM");
  bool right = isWord(t[e - 1], "ROWNUM");
  if (left == right) return false;
  const Token& o = left ? t[b + 1] : t[e - 2];
  static const char* rels[] = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
  bool comparison = false;
  for (const char* r : rels) comparison = comparison || isOp(o, r);
  if (!comparison) return false;
  std::string rel = o.text;
  if (!left) {
    if (rel == "<") rel = ">";
    else if (rel == ">") rel = "<";
    else if (rel == "<=") rel = ">=";
    else if (rel == ">=") rel = "<=";
  }
  if (rel == "!=" || rel == "^=") rel = "<>";
  Toks value = left ? Toks(t.begin() + static_cast<long>(b + 2), t.begin() + static_cast<long>(e))
                    : Toks(t.begin() + static_cast<long>(b), t.begin() + static_cast<long>(e - 2));
  test = {ident("ORA_ROWNUM"), op("("), str(rel), op(","), op("(")};
  test.insert(test.end(), value.begin(), value.end());
  test.insert(test.end(), {op(")"), op(","), str("R" + std::to_string(++cx.c.tempCounter))});
  test.insert(test.end(), outer.begin(), outer.end());
  test.push_back(op(")"));
  return true;
}

// Whether a query block groups, sorts or removes duplicates: its ROWNUM numbers the rows
// before that, which a LIMIT cannot say.
bool reshapes(const Toks& t, const Branch& br) {
  size_t items = itemsStart(t, br.select);
  if (items > br.select + 1) return true;  // DISTINCT / UNIQUE
  static const char* aggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "ORA_SUM", "ORA_AVG", "ORA_LISTAGG"};
  for (size_t i = items; i < br.from; ++i) {
    if (isOp(t[i], "(") && i + 1 < t.size() && isWord(t[i + 1], "SELECT")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], "OVER") && i + 1 < t.size() && isOp(t[i + 1], "(")) { i = closeOf(t, i + 1); continue; }
    if (t[i].kind != TokenKind::Identifier || i + 1 >= br.from || !isOp(t[i + 1], "(")) continue;
    for (const char* a : aggregates) {
      if (t[i].value != a) continue;
      size_t close = closeOf(t, i + 1);
      if (!(close + 1 < t.size() && isWord(t[close + 1], "OVER"))) return true;
    }
  }
  for (size_t i = br.whereEnd; i < br.end; ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], "GROUP") || isWord(t[i], "ORDER") || isWord(t[i], "HAVING")) return true;
  }
  return false;
}

// The WHERE of an UPDATE or DELETE: [where, end).
bool dmlWhere(const Toks& t, size_t& where, size_t& end) {
  if (t.empty() || !(isWord(t[0], "UPDATE") || isWord(t[0], "DELETE"))) return false;
  where = end = t.size();
  for (size_t i = 1; i < t.size(); ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (where == t.size() && isWord(t[i], "WHERE")) where = i;
    else if (where < t.size() && isWord(t[i], "RETURNING")) { end = i; break; }
  }
  return where < t.size();
}

// Replaces the ROWNUM conjuncts of [where+1, end) by row counters placed last.
bool counters(Context& cx, Toks& t, size_t where, size_t end, const Toks& outer = {}) {
  auto parts = conjuncts(t, where + 1, end);
  for (size_t p = 0; p < parts.size(); ++p) {
    Toks test;
    if (!counterOf(cx, t, parts[p].first, parts[p].second, test, outer)) continue;
    size_t b = parts[p].first, e = parts[p].second;
    if (parts.size() == 1) {
      t.erase(t.begin() + static_cast<long>(b), t.begin() + static_cast<long>(e));
      t.insert(t.begin() + static_cast<long>(b), test.begin(), test.end());
      return true;
    }
    test.insert(test.begin(), ident("AND"));
    t.insert(t.begin() + static_cast<long>(end), test.begin(), test.end());
    if (p + 1 < parts.size()) t.erase(t.begin() + static_cast<long>(b), t.begin() + static_cast<long>(e + 1));
    else t.erase(t.begin() + static_cast<long>(b - 1), t.begin() + static_cast<long>(e));
    return true;
  }
  return false;
}
}  // namespace

void rewriteRownum(Context& cx, Toks& t) {
  bool any = false;
  for (const Token& k : t) any = any || isWord(k, "ROWNUM");
  if (!any) return;
  for (size_t where, end; dmlWhere(t, where, end) && counters(cx, t, where, end);) {}
  for (;;) {
    bool changed = false;
    for (const Branch& br : branches(t)) {
      if (br.where >= br.end || !isWord(t[br.where], "WHERE")) continue;
      const Toks outer = outerReferences(t, br.select, br.from, br.where, br.end);
      if (reshapes(t, br)) {
        if (counters(cx, t, br.where, br.whereEnd, outer)) {
          changed = true;
          break;
        }
        continue;
      }
      auto parts = conjuncts(t, br.where + 1, br.whereEnd);
      for (size_t p = 0; p < parts.size(); ++p) {
        Toks limit;
        if (!limitOf(t, parts[p].first, parts[p].second, limit)) {
          Toks test;
          if (!counterOf(cx, t, parts[p].first, parts[p].second, test)) continue;
          counters(cx, t, br.where, br.whereEnd, outer);
          changed = true;
          break;
        }
        // OFFSET 0 keeps SQLite from flattening the limited block into an enclosing query
        // that sorts, which would sort first and limit after.
        Toks tail{ident("LIMIT")};
        tail.insert(tail.end(), limit.begin(), limit.end());
        Token zero = op("0");
        zero.kind = TokenKind::Number;
        tail.insert(tail.end(), {ident("OFFSET"), zero});
        t.insert(t.begin() + static_cast<long>(br.end), tail.begin(), tail.end());
        // Drop the conjunct with its AND; a lone condition leaves WHERE 1 = 1.
        size_t b = parts[p].first, e = parts[p].second;
        if (parts.size() == 1) {
          Token one = op("1");
          one.kind = TokenKind::Number;
          Toks always{one, op("="), one};
          t.erase(t.begin() + static_cast<long>(b), t.begin() + static_cast<long>(e));
          t.insert(t.begin() + static_cast<long>(b), always.begin(), always.end());
        } else if (p + 1 < parts.size()) {
          t.erase(t.begin() + static_cast<long>(b), t.begin() + static_cast<long>(e + 1));
        } else {
          t.erase(t.begin() + static_cast<long>(b - 1), t.begin() + static_cast<long>(e));
        }
        changed = true;
        break;
      }
      if (changed) break;
    }
    if (!changed) break;
  }
  // Any other ROWNUM numbers the rows of its query.
  for (size_t i = 0; i < t.size(); ++i) {
    if (!isWord(t[i], "ROWNUM") || (i > 0 && isOp(t[i - 1], "."))) continue;
    Toks rn{ident("ROW_NUMBER"), op("("), op(")"), ident("OVER"), op("("), op(")")};
    t.erase(t.begin() + static_cast<long>(i));
    t.insert(t.begin() + static_cast<long>(i), rn.begin(), rn.end());
    i += rn.size() - 1;
  }
}

}  // namespace sqlengine::rw
