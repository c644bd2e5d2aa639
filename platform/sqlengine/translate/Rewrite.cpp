// Helpers shared by the translator's constructs.
#include "platform/sqlengine/translate/Rewrite.h"

#include <algorithm>
#include <unordered_set>

namespace sqlengine::rw {

// Builds tokens and finds ranges in a token list for the constructs that rewrite SQL in place. A
// rewrite typically takes the SELECT branches, splits a clause of one into list items or
// conjuncts, then splices new tokens in. Ranges are half-open index pairs [b, e), and the scans
// jump over parenthesised groups, so nested subqueries and call arguments stay whole. Indexes
// describe the list as it was scanned: an insert or erase makes those behind it stale.
Token ident(const std::string& upperName) {
  Token t;
  t.kind = TokenKind::Identifier;
  t.text = upperName;
  t.value = upperName;
  return t;
}
Token quoted(const std::string& name) {
  Token t;
  t.kind = TokenKind::QuotedIdentifier;
  t.text = "\"";
  // The text doubles inner quotes while the value keeps the raw name: a"b gets the text "a""b".
  for (char c : name) t.text += c == '"' ? std::string("\"\"") : std::string(1, c);
  t.text += "\"";
  t.value = name;
  return t;
}
Token op(const std::string& text) {
  Token t;
  t.kind = TokenKind::Operator;
  t.text = text;
  t.value = text;
  return t;
}
// As with quoted names, text and value differ: it's becomes 'it''s' in text and stays it's in
// value.
Token str(const std::string& value) {
  Token t;
  t.kind = TokenKind::String;
  std::string q = "'";
  for (char c : value) {
    q += c;
    if (c == '\'') q += '\'';
  }
  t.text = q + "'";
  t.value = value;
  return t;
}

bool isClauseWord(const Token& t) {
  static const WordSet words{
      "WHERE", "ON", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER", "FULL", "CROSS", "NATURAL", "GROUP", "ORDER", "HAVING",
      "UNION", "MINUS", "INTERSECT", "EXCEPT", "CONNECT", "START", "SET", "VALUES", "USING", "WINDOW", "LIMIT", "FOR",
      "RETURNING", "SELECT", "WITH", "INTO", "FETCH", "OFFSET", "FROM", "AND", "OR", "THEN", "ELSE", "END", "WHEN"};
  return t.kind == TokenKind::Identifier && words.has(t.value);
}

// `open` must be the index of a "(", which brings the depth to 1; the match is where it returns to
// 0. The one-character test keeps the (+) marker, a single token, out of the count.
size_t closeOf(const Toks& t, size_t open) {
  int depth = 0;
  return t.findFrom(open, [&depth](const Token& k) {
    if (k.kind != TokenKind::Operator || k.text.size() != 1) return false;
    const char c = k.text[0];
    if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) return true;
    return false;
  });
}

size_t openOf(const Toks& t, size_t close) {
  int depth = 0;
  // Starting at close + 1 and decrementing in the test visits `close` first and index 0 last,
  // without wrapping the unsigned index.
  for (size_t i = close + 1; i-- > 0;) {
    if (isOp(t[i], ")")) ++depth;
    else if (isOp(t[i], "(") && --depth == 0) return i;
  }
  return 0;
}

std::vector<std::pair<size_t, size_t>> splitTop(const Toks& t, size_t b, size_t e, const char* separator) {
  std::vector<std::pair<size_t, size_t>> r;
  splitTop(t, b, e, separator, r);
  return r;
}

// Yields at least one range, so an empty input gives one empty pair that callers must skip. The
// separator may be an operator or a word. For a , f ( x , y ) , c the result is (0,1), (2,8),
// (9,10).
void splitTop(const Toks& t, size_t b, size_t e, const char* separator, std::vector<std::pair<size_t, size_t>>& r) {
  const std::string_view sep = separator;
  r.clear();
  size_t start = b;
  for (size_t i = b; i < e; ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isOp(t[i], sep) || isWord(t[i], sep)) {
      r.emplace_back(start, i);
      start = i + 1;
    }
  }
  r.emplace_back(start, e);
}

std::vector<std::pair<size_t, size_t>> conjuncts(const Toks& t, size_t b, size_t e) {
  std::vector<std::pair<size_t, size_t>> r;
  size_t start = b;
  int between = 0;
  for (size_t i = b; i < e; ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], "BETWEEN")) ++between;
    if (isWord(t[i], "AND")) {
      // The first AND after a BETWEEN belongs to it: x BETWEEN 1 AND 5 AND y = 2 gives (0,5) and
      // (6,9).
      if (between) { --between; continue; }
      r.emplace_back(start, i);
      start = i + 1;
    }
  }
  r.emplace_back(start, e);
  return r;
}

std::string sourceText(const Toks& t, size_t b, size_t e) {
  std::string s;
  for (size_t i = b; i < e; ++i) {
    if (i > b) s += ' ';
    s += t[i].text;
  }
  return s;
}

BindTarget targetOf(const std::string& d) {
  std::string u = upperAscii(d);
  // DATE is tested first, so it wins over the numeric substrings; VARCHAR2 matches nothing and
  // gives None.
  if (u.find("DATE") != std::string::npos) return BindTarget::Date;
  if (u.find("NUM") != std::string::npos || u.find("INT") != std::string::npos ||
      u.find("DEC") != std::string::npos || u.find("FLOAT") != std::string::npos ||
      u.find("REAL") != std::string::npos || u.find("DOUBLE") != std::string::npos)
    return BindTarget::Number;
  return BindTarget::None;
}

const std::string* columnType(Context& cx, const Toks& t, size_t b, size_t e) {
  // name | alias . name | "S.T" . name
  if (e == b + 1 && isName(t[b])) {
    std::string col = t[b].kind == TokenKind::Identifier ? t[b].value : t[b].value;
    // An unqualified name takes its type from the first table that has the column. The returned
    // pointer refers to that table's own map entry, so the caller must not free it.
    for (TableInfo* ti : cx.tables) {
      if (!ti) continue;
      cx.c.catalog.loadColumns(cx.c.db, *ti);
      auto it = ti->columnTypes.find(upperAscii(col));
      if (it != ti->columnTypes.end()) return &it->second;
    }
    return nullptr;
  }
  if (e == b + 3 && isName(t[b]) && isOp(t[b + 1], ".") && isName(t[b + 2])) {
    std::string alias = t[b].kind == TokenKind::Identifier ? t[b].value : upperAscii(t[b].value);
    auto a = cx.aliases.find(alias);
    if (a == cx.aliases.end() || !a->second) return nullptr;
    cx.c.catalog.loadColumns(cx.c.db, *a->second);
    auto it = a->second->columnTypes.find(upperAscii(t[b + 2].value));
    return it == a->second->columnTypes.end() ? nullptr : &it->second;
  }
  return nullptr;
}

Branch branchAt(const Toks& t, size_t s) {
  Branch br{s, 0, 0, 0, t.size()};
  size_t from = SIZE_MAX, where = SIZE_MAX, whereEnd = SIZE_MAX;
  size_t j = s + 1;
  for (; j < t.size(); ++j) {
    const Token& k = t[j];
    if (isOp(k, "(")) { j = closeOf(t, j); continue; }
    // An unmatched ")" closes the parentheses around this SELECT, so the branch ends there.
    if (isOp(k, ")") || isOp(k, ";")) break;
    if (k.kind != TokenKind::Identifier) continue;
    const std::string_view w = k.value;
    if (w == "UNION" || w == "MINUS" || w == "INTERSECT" || w == "EXCEPT") break;
    if (w == "FROM" && from == SIZE_MAX) from = j;
    else if (w == "WHERE" && where == SIZE_MAX && from != SIZE_MAX) where = j;
    else if (where != SIZE_MAX && whereEnd == SIZE_MAX &&
             (w == "GROUP" || w == "ORDER" || w == "HAVING" || w == "CONNECT" ||
              w == "START" || w == "LIMIT" || w == "FOR" || w == "WINDOW"))
      whereEnd = j;
  }
  br.end = j;
  // A clause that is absent gets the branch's end as its index, so callers compare with `end`
  // before reading the token.
  br.from = from == SIZE_MAX ? j : from;
  br.where = where == SIZE_MAX ? j : where;
  br.whereEnd = whereEnd == SIZE_MAX ? j : whereEnd;
  if (where == SIZE_MAX) {
    // Without WHERE, the FROM list ends at the first clause word after it.
    br.whereEnd = j;
    for (size_t k = br.from; k < j; ++k) {
      if (isOp(t[k], "(")) { k = closeOf(t, k); continue; }
      if (isWord(t[k], "GROUP") || isWord(t[k], "ORDER") || isWord(t[k], "HAVING") ||
          isWord(t[k], "CONNECT") || isWord(t[k], "START") || isWord(t[k], "FOR")) {
        // For SELECT a FROM t ORDER BY b, from is 2, where and whereEnd are 4 and end is 7.
        // `where` may thus point at a word other than WHERE, which callers must check.
        br.where = k;
        br.whereEnd = k;
        break;
      }
    }
  }
  return br;
}

std::vector<Branch> branches(const Toks& t) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < t.size(); ++i)
    if (isWord(t[i], "SELECT")) starts.push_back(i);
  std::vector<Branch> r;
  // A nested SELECT starts after its outer one, so walking backwards yields inner branches first.
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) r.push_back(branchAt(t, *it));
  return r;
}

}  // namespace sqlengine::rw
