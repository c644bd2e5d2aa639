// What the translator knows of types: which results are dates, and which binds of text land in
// NUMBER or DATE columns (they convert under the session's NLS settings).
#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

namespace {
bool operandEndToken(const Token& k) {
  return k.kind == TokenKind::Identifier || k.kind == TokenKind::QuotedIdentifier ||
         k.kind == TokenKind::Number || k.kind == TokenKind::String || k.kind == TokenKind::Bind ||
         isOp(k, ")");
}

bool isComparison(const Token& k) {
  static const char* ops[] = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
  if (k.kind != TokenKind::Operator) return false;
  for (const char* o : ops)
    if (k.text == o) return true;
  return false;
}

// Start of the column reference ending at e (exclusive): name or alias.name.
size_t columnRefStart(const Toks& t, size_t e) {
  if (e == 0 || !isName(t[e - 1])) return e;
  if (e >= 3 && isOp(t[e - 2], ".") && isName(t[e - 3])) return e - 3;
  return e - 1;
}

size_t columnRefEnd(const Toks& t, size_t b) {
  if (b >= t.size() || !isName(t[b])) return b;
  if (b + 2 < t.size() && isOp(t[b + 1], ".") && isName(t[b + 2])) return b + 3;
  return b + 1;
}

void target(Context& cx, const std::string& key, const std::string* decl) {
  if (!decl) return;
  BindTarget bt = targetOf(*decl);
  if (bt != BindTarget::None) cx.bindTargets.emplace(key, bt);
}

// A text literal written into a typed column converts like a bind would.
void convertLiteral(Toks& t, size_t i, const std::string* decl) {
  if (!decl || t[i].kind != TokenKind::String) return;
  BindTarget bt = targetOf(*decl);
  if (bt == BindTarget::None) return;
  Toks repl{ident("ORA_CONV"), op("("), t[i], op(","), str(bt == BindTarget::Date ? "D" : "N"), op(")")};
  t.erase(t.begin() + static_cast<long>(i));
  t.insert(t.begin() + static_cast<long>(i), repl.begin(), repl.end());
}

const std::string* targetColumn(Context& cx, const std::string& col) {
  if (!cx.targetTable) return nullptr;
  cx.c.catalog.loadColumns(cx.c.db, *cx.targetTable);
  auto it = cx.targetTable->columnTypes.find(upperAscii(col));
  return it == cx.targetTable->columnTypes.end() ? nullptr : &it->second;
}
}  // namespace

void findBindTargets(Context& cx, Toks& t) {
  // INSERT INTO t (c1, c2) VALUES (v1, v2)
  if (!t.empty() && isWord(t[0], "INSERT") && cx.targetTable) {
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      if (!isOp(t[i], "(") || i == 0 || t[i - 1].kind != TokenKind::QuotedIdentifier) continue;
      size_t close = closeOf(t, i);
      if (close + 2 >= t.size() || !isWord(t[close + 1], "VALUES") || !isOp(t[close + 2], "(")) break;
      auto cols = splitTop(t, i + 1, close, ",");
      size_t vclose = closeOf(t, close + 2);
      auto vals = splitTop(t, close + 3, vclose, ",");
      for (size_t k = vals.size(); k-- > 0;) {
        if (k >= cols.size() || vals[k].second != vals[k].first + 1) continue;
        const std::string* decl = targetColumn(cx, t[cols[k].first].value);
        size_t v = vals[k].first;
        if (t[v].kind == TokenKind::Bind) target(cx, t[v].value, decl);
        else convertLiteral(t, v, decl);
      }
      break;
    }
  }
  for (size_t i = 0; i < t.size(); ++i) {
    // column BETWEEN :a AND :b, column IN (:a, :b)
    if ((isWord(t[i], "BETWEEN") || (isWord(t[i], "IN") && i + 1 < t.size() && isOp(t[i + 1], "("))) && i > 0) {
      size_t b = columnRefStart(t, i);
      if (b == i) continue;
      const std::string* decl = columnType(cx, t, b, i);
      size_t end = isWord(t[i], "IN") ? closeOf(t, i + 1) : std::min(t.size(), i + 4);
      std::vector<size_t> literals;
      for (size_t k = i + 1; k < end; ++k) {
        bool alone = isOp(t[k - 1], "(") || isOp(t[k - 1], ",") || isWord(t[k - 1], "BETWEEN") || isWord(t[k - 1], "AND");
        if (!alone) continue;
        if (t[k].kind == TokenKind::Bind) target(cx, t[k].value, decl);
        else if (t[k].kind == TokenKind::String && decl && targetOf(*decl) == BindTarget::Date) literals.push_back(k);
      }
      for (size_t k = literals.size(); k-- > 0;) convertLiteral(t, literals[k], decl);
      continue;
    }
    if (!isComparison(t[i])) continue;
    // column op :bind | :bind op column | SET column = :bind
    if (i + 1 < t.size() && (t[i + 1].kind == TokenKind::Bind || t[i + 1].kind == TokenKind::String) &&
        (i + 2 >= t.size() || !(isOp(t[i + 2], "+") || isOp(t[i + 2], "-") || isOp(t[i + 2], "*") ||
                               isOp(t[i + 2], "/") || isOp(t[i + 2], "||")))) {
      size_t b = columnRefStart(t, i);
      if (b == i) continue;
      const std::string* decl = columnType(cx, t, b, i);
      if (!decl && i - b == 1) decl = targetColumn(cx, t[b].value);
      if (t[i + 1].kind == TokenKind::Bind) target(cx, t[i + 1].value, decl);
      else if (decl && targetOf(*decl) == BindTarget::Date) convertLiteral(t, i + 1, decl);
    } else if (i > 0 && t[i - 1].kind == TokenKind::Bind) {
      size_t e = columnRefEnd(t, i + 1);
      if (e == i + 1) continue;
      target(cx, t[i - 1].value, columnType(cx, t, i + 1, e));
    }
  }
}

bool isDateExpr(Context& cx, const Toks& t, size_t b, size_t e) {
  while (e > b + 1 && isOp(t[b], "(") && closeOf(t, b) == e - 1) ++b, --e;
  if (b >= e) return false;
  // Additive operators at depth 0, the last one binds loosest.
  size_t lastAdd = SIZE_MAX;
  for (size_t i = b; i < e; ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], "CASE")) {
      int depth = 0;
      for (; i < e; ++i) {
        if (isWord(t[i], "CASE")) ++depth;
        if (isWord(t[i], "END") && --depth == 0) break;
      }
      continue;
    }
    if ((isOp(t[i], "+") || isOp(t[i], "-")) && i > b && operandEndToken(t[i - 1])) lastAdd = i;
    if (isOp(t[i], "*") || isOp(t[i], "||")) return false;
  }
  if (lastAdd != SIZE_MAX) {
    bool l = isDateExpr(cx, t, b, lastAdd), r = isDateExpr(cx, t, lastAdd + 1, e);
    return isOp(t[lastAdd], "-") ? l && !r : l || r;
  }
  const Token& k = t[b];
  if (k.kind == TokenKind::Identifier && b + 1 < e && isOp(t[b + 1], "(")) {
    size_t close = closeOf(t, b + 1);
    auto args = splitTop(t, b + 2, close, ",");
    auto argDate = [&](size_t n) {
      return n < args.size() && isDateExpr(cx, t, args[n].first, args[n].second);
    };
    const std::string& f = k.value;
    if (f == "ORA_SYSDATE" || f == "TO_DATE" || f == "ADD_MONTHS" || f == "LAST_DAY" || f == "NEXT_DAY")
      return true;
    if (f == "TRUNC" || f == "ROUND" || f == "IFNULL" || f == "COALESCE" || f == "GREATEST" ||
        f == "LEAST" || f == "MAX" || f == "MIN" || f == "FIRST_VALUE" || f == "LAST_VALUE" ||
        f == "LAG" || f == "LEAD")
      return argDate(0);
    if (f == "NVL2") return argDate(1);
    if (f == "DECODE") return argDate(2);
    return false;
  }
  if (isWord(k, "CASE")) {
    for (size_t i = b; i < e; ++i)
      if (isWord(t[i], "THEN")) {
        size_t j = i + 1;
        while (j < e && !isWord(t[j], "WHEN") && !isWord(t[j], "ELSE") && !isWord(t[j], "END")) {
          if (isOp(t[j], "(")) j = closeOf(t, j);
          ++j;
        }
        return isDateExpr(cx, t, i + 1, std::min(j, e));
      }
    return false;
  }
  size_t end = columnRefEnd(t, b);
  if (end != e) return false;
  const std::string* decl = columnType(cx, t, b, e);
  if (decl) return targetOf(*decl) == BindTarget::Date;
  std::string name = upperAscii(t[e - 1].value);
  return cx.out.dateNames.count(name) > 0;
}

}  // namespace sqlengine::rw

namespace sqlengine::rw {

// Dates turned into text without a mask (TO_CHAR(d), d || 'x', UPPER(d), SUBSTR(d, ...)) use
// NLS_DATE_FORMAT, as Oracle's implicit conversion does.
void rewriteDateText(Context& cx, Toks& t) {
  // Text functions whose first argument Oracle converts to text.
  static const char* const textFirst[] = {"UPPER", "LOWER", "INITCAP", "LENGTH", "SUBSTR", "INSTR",
                                          "TRIM", "LTRIM", "RTRIM", "LPAD", "RPAD", "REPLACE"};
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != TokenKind::Identifier || !isOp(t[i + 1], "(")) continue;
    bool toChar = t[i].value == "TO_CHAR", concat = t[i].value == "ORA_CONCAT";
    bool first = false;
    for (const char* f : textFirst)
      if (t[i].value == f) first = true;
    if (!toChar && !concat && !first) continue;
    size_t close = closeOf(t, i + 1);
    auto args = splitTop(t, i + 2, close, ",");
    if (toChar && args.size() != 1) continue;
    if (first && args.size() > 1) args.resize(1);
    for (size_t k = args.size(); k-- > 0;) {
      auto [b, e] = args[k];
      if (!isDateExpr(cx, t, b, e)) continue;
      t.insert(t.begin() + static_cast<long>(e), op(")"));
      t.insert(t.begin() + static_cast<long>(b), {ident("ORA_DATECHAR"), op("(")});
    }
  }
}

// SQLite's SET takes bare column names: UPDATE t x SET x.a = 1 loses the qualifier.
void unqualifySet(Toks& t) {
  if (t.empty() || !isWord(t[0], "UPDATE")) return;
  size_t set = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], "SET")) { set = i; break; }
  }
  if (!set) return;
  size_t i = set + 1;
  for (;;) {
    if (i + 2 < t.size() && isName(t[i]) && isOp(t[i + 1], ".") && isName(t[i + 2])) t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i + 2));
    // Skip to the next assignment of this SET list.
    size_t j = i;
    while (j < t.size() && !isOp(t[j], ",") && !isWord(t[j], "WHERE") && !isWord(t[j], "RETURNING")) {
      if (isOp(t[j], "(")) j = closeOf(t, j);
      ++j;
    }
    if (j >= t.size() || !isOp(t[j], ",")) break;
    i = j + 1;
  }
}

}  // namespace sqlengine::rw
