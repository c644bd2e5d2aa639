// ROWNUM: "ROWNUM <= n" (also < n, = 1) in a WHERE becomes a LIMIT of that branch; ROWNUM
// elsewhere numbers the rows.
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
}  // namespace

void rewriteRownum(Context&, Toks& t) {
  bool any = false;
  for (const Token& k : t) any = any || isWord(k, "ROWNUM");
  if (!any) return;
  for (;;) {
    bool changed = false;
    for (const Branch& br : branches(t)) {
      if (br.where >= br.end || !isWord(t[br.where], "WHERE")) continue;
      auto parts = conjuncts(t, br.where + 1, br.whereEnd);
      for (size_t p = 0; p < parts.size(); ++p) {
        Toks limit;
        if (!limitOf(t, parts[p].first, parts[p].second, limit)) continue;
        Toks tail{ident("LIMIT")};
        tail.insert(tail.end(), limit.begin(), limit.end());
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
