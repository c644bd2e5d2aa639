// What the translator knows of types: which results are dates, and which binds of text land in
// NUMBER or DATE columns (they convert under the session's NLS settings).
#include <tuple>
#include <utility>

#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

namespace {
bool operandEndToken(const Token& k) {
  return k.kind == TokenKind::Identifier || k.kind == TokenKind::QuotedIdentifier ||
         k.kind == TokenKind::Number || k.kind == TokenKind::String || k.kind == TokenKind::Bind ||
         isOp(k, ")");
}

bool isComparison(const Token& k) {
  static constexpr std::string_view ops[] = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
  if (k.kind != TokenKind::Operator) return false;
  for (std::string_view o : ops)
    if (sameShortText(k.text, o)) return true;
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
  // The literal stays where it is, between the call's first tokens and its last.
  t.insert(t.begin() + static_cast<long>(i + 1), {op(","), str(bt == BindTarget::Date ? "D" : "N"), op(")")});
  t.insert(t.begin() + static_cast<long>(i), {ident("ORA_CONV"), op("(")});
}

const std::string* targetColumn(Context& cx, const std::string& col);

// Text literals at the given places (ascending) convert, the last first: the token list
// keeps its gap where it works, so lists of thousands of values stay linear.
void convertLiterals(Toks& t, const std::vector<std::pair<size_t, BindTarget>>& at) {
  for (size_t k = at.size(); k-- > 0;) {
    const std::string decl = at[k].second == BindTarget::Date ? "DATE" : "NUMBER";
    convertLiteral(t, at[k].first, &decl);
  }
}

bool single(const Toks& t, size_t b, size_t e) {
  return e == b + 1 && (t[b].kind == TokenKind::Bind || t[b].kind == TokenKind::String);
}

bool isColumnRef(const Toks& t, size_t b, size_t e) { return e > b && columnRefEnd(t, b) == e; }

// A bind or a text literal [k, k+1) meeting an expression of the given kind converts to it.
// Returns the tokens added.
size_t meet(Context& cx, Toks& t, size_t k, BindTarget kind, bool convertNumberText) {
  if (kind == BindTarget::None) return 0;
  if (t[k].kind == TokenKind::Bind) {
    cx.bindTargets.emplace(t[k].value, kind);
    return 0;
  }
  if (kind == BindTarget::Date || convertNumberText) {
    std::string decl = kind == BindTarget::Date ? "DATE" : "NUMBER";
    size_t before = t.size();
    convertLiteral(t, k, &decl);
    return t.size() - before;
  }
  return 0;
}

bool hasArithmetic(const Toks& t, size_t b, size_t e) {
  for (size_t i = b + 1; i < e; ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if ((isOp(t[i], "+") || isOp(t[i], "-") || isOp(t[i], "*")) && operandEndToken(t[i - 1])) return true;
  }
  return false;
}

void wrap(Toks& t, size_t b, size_t e, const char* fn) {
  t.insert(t.begin() + static_cast<long>(e), op(")"));
  t.insert(t.begin() + static_cast<long>(b), {ident(fn), op("(")});
}

std::string rtrimmed(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

// Text literals are CHAR: compared with each other or with a CHAR(n) column, trailing blanks
// do not count ('a ' = 'a').
void blankPadded(Context& cx, Toks& t, size_t lb, size_t le, size_t rb, size_t re) {
  auto literal = [&](size_t b, size_t e) { return e == b + 1 && t[b].kind == TokenKind::String; };
  auto charLength = [&](size_t b, size_t e) -> int {
    if (!isColumnRef(t, b, e)) return 0;
    const std::string* decl = columnType(cx, t, b, e);
    if (!decl) return 0;
    ColumnSpec spec = columnSpec(*decl, "", "");
    return spec.kind == ColumnSpec::Kind::Char ? spec.length : 0;
  };
  auto set = [&](size_t k, std::string v) {
    if (!v.empty()) t[k] = str(v);
  };
  if (literal(lb, le) && literal(rb, re)) {
    cx.decidedBy(t[lb]);
    cx.decidedBy(t[rb]);
    set(lb, rtrimmed(t[lb].value));
    set(rb, rtrimmed(t[rb].value));
    return;
  }
  for (auto [col, colEnd, lit] : {std::tuple{lb, le, rb}, std::tuple{rb, re, lb}}) {
    if (!literal(lit, lit + 1) || (lit == rb ? !literal(rb, re) : !literal(lb, le))) continue;
    int n = charLength(col, colEnd);
    if (n > 0) cx.decidedBy(t[lit]);
    std::string v = rtrimmed(t[lit].value);
    if (n > 0 && !v.empty() && static_cast<int>(v.size()) <= n) set(lit, v + std::string(static_cast<size_t>(n) - v.size(), ' '));
  }
}

// The END of the CASE at i.
size_t caseEnd(const Toks& t, size_t i, size_t e) {
  int depth = 0;
  for (; i < e; ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], "CASE")) ++depth;
    else if (isWord(t[i], "END") && --depth == 0) return i;
  }
  return e;
}

// The operands that give the value of [b, e): the results of a CASE, DECODE, NVL, NVL2 or
// COALESCE, opened down to the plain expressions.
void resultOperands(const Toks& t, size_t b, size_t e, std::vector<std::pair<size_t, size_t>>& out) {
  while (e > b + 1 && isOp(t[b], "(") && closeOf(t, b) == e - 1) ++b, --e;
  if (b >= e) return;
  if (isWord(t[b], "CASE") && caseEnd(t, b, e) == e - 1) {
    for (size_t i = b + 1; i < e - 1; ++i) {
      if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
      if (isWord(t[i], "CASE")) { i = caseEnd(t, i, e); continue; }
      if (!isWord(t[i], "THEN") && !isWord(t[i], "ELSE")) continue;
      size_t j = i + 1;
      while (j < e - 1 && !isWord(t[j], "WHEN") && !isWord(t[j], "ELSE")) {
        if (isOp(t[j], "(")) j = closeOf(t, j);
        else if (isWord(t[j], "CASE")) j = caseEnd(t, j, e);
        ++j;
      }
      resultOperands(t, i + 1, j, out);
      i = j - 1;
    }
    return;
  }
  if (t[b].kind == TokenKind::Identifier && b + 1 < e && isOp(t[b + 1], "(") && closeOf(t, b + 1) == e - 1) {
    auto args = splitTop(t, b + 2, e - 1, ",");
    const std::string_view f = t[b].value;
    if (f == "NVL" || f == "IFNULL" || f == "COALESCE") {
      for (auto [ab, ae] : args) resultOperands(t, ab, ae, out);
      return;
    }
    if (f == "NVL2" && args.size() == 3) {
      resultOperands(t, args[1].first, args[1].second, out);
      resultOperands(t, args[2].first, args[2].second, out);
      return;
    }
    if (f == "DECODE" && args.size() >= 3) {
      for (size_t k = 2; k < args.size(); k += 2) resultOperands(t, args[k].first, args[k].second, out);
      if (args.size() % 2 == 0) resultOperands(t, args.back().first, args.back().second, out);
      return;
    }
  }
  out.push_back({b, e});
}

// A CASE / DECODE / NVL meeting an expression of the given kind: its lone binds and text
// results take that kind. Returns the tokens added.
size_t meetResults(Context& cx, Toks& t, size_t b, size_t e, BindTarget kind) {
  std::vector<std::pair<size_t, size_t>> results;
  resultOperands(t, b, e, results);
  if (results.size() < 2 && !(results.size() == 1 && results[0] != std::pair{b, e})) return 0;
  size_t added = 0;
  for (size_t k = results.size(); k-- > 0;)
    if (single(t, results[k].first, results[k].second)) added += meet(cx, t, results[k].first, kind, true);
  return added;
}

// A bare VARCHAR2 / CHAR column.
bool characterColumn(Context& cx, const Toks& t, size_t b, size_t e) {
  if (!isColumnRef(t, b, e)) return false;
  const std::string* decl = columnType(cx, t, b, e);
  if (!decl) return false;
  ColumnSpec::Kind k = columnSpec(*decl, "", "").kind;
  return k == ColumnSpec::Kind::Varchar || k == ColumnSpec::Kind::Char;
}

// [b, e) read as a number or a date under the session's NLS: ORA_CONV(x, 'N' | 'D').
void convertColumn(Toks& t, size_t b, size_t e, BindTarget kind) {
  t.insert(t.begin() + static_cast<long>(e), {op(","), str(kind == BindTarget::Date ? "D" : "N"), op(")")});
  t.insert(t.begin() + static_cast<long>(b), {ident("ORA_CONV"), op("(")});
}

// left op right: a bind or literal on one side takes the other side's type; an arithmetic
// NUMBER side is compared at 15 significant digits. Returns where the scan goes on.
size_t comparison(Context& cx, Toks& t, size_t i) {
  if (i == 0 || i + 1 >= t.size()) return i;
  size_t lb = operandStart(t, i, 0, false);
  size_t re = operandEnd(t, i + 1, false);
  if (lb >= i || re <= i + 1) return i;
  BindTarget left = BindTarget::None, right = BindTarget::None;
  blankPadded(cx, t, lb, i, i + 1, re);
  if (single(t, i + 1, re)) {
    left = kindOf(cx, t, lb, i);
    // SET column = :bind, before the table's alias is known to the column lookup
    if (left == BindTarget::None && i - lb == 1) {
      if (const std::string* decl = targetColumn(cx, t[lb].value)) left = targetOf(*decl);
    }
    const bool assignment = lb > 0 && (isWord(t[lb - 1], "SET") || isOp(t[lb - 1], ","));
    if (left == BindTarget::None && t[i + 1].kind == TokenKind::Bind && !assignment &&
        characterColumn(cx, t, lb, i)) {
      cx.textCompared.insert(t[i + 1].value);
      if (cx.numericTwin) {
        Token bind = t[i + 1];
        t.insert(t.begin() + static_cast<long>(i), {op(","), bind, op(")")});
        t.insert(t.begin() + static_cast<long>(lb), {ident("ORA_TEXTNUM"), op("(")});
        return i + 5;
      }
    }
    meet(cx, t, i + 1, left, !isColumnRef(t, lb, i));
    return i;
  }
  if (single(t, lb, i)) {
    right = kindOf(cx, t, i + 1, re);
    if (right == BindTarget::None && t[lb].kind == TokenKind::Bind && characterColumn(cx, t, i + 1, re)) {
      cx.textCompared.insert(t[lb].value);
      if (cx.numericTwin) {
        Token bind = t[lb];
        t.insert(t.begin() + static_cast<long>(re), {op(","), bind, op(")")});
        t.insert(t.begin() + static_cast<long>(i + 1), {ident("ORA_TEXTNUM"), op("(")});
        return i;
      }
    }
    return i + meet(cx, t, lb, right, !isColumnRef(t, i + 1, re));
  }
  left = kindOf(cx, t, lb, i);
  right = kindOf(cx, t, i + 1, re);
  // A character column meeting a number or a date is read as one, row by row (ORA-01722 on
  // a row that is not a number): K = 5 finds '5' and '05'.
  if (left == BindTarget::None && right != BindTarget::None && characterColumn(cx, t, lb, i)) {
    convertColumn(t, lb, i, right);
    return i + 5;
  }
  if (right == BindTarget::None && left != BindTarget::None && characterColumn(cx, t, i + 1, re)) {
    convertColumn(t, i + 1, re, left);
    return i;
  }
  if (left != BindTarget::None && right == BindTarget::None) {
    meetResults(cx, t, i + 1, re, left);
    return i;
  }
  if (right != BindTarget::None && left == BindTarget::None) return i + meetResults(cx, t, lb, i, right);
  bool wrapRight = hasArithmetic(t, i + 1, re) && kindOf(cx, t, i + 1, re) == BindTarget::Number;
  bool wrapLeft = hasArithmetic(t, lb, i) && kindOf(cx, t, lb, i) == BindTarget::Number;
  if (wrapRight) wrap(t, i + 1, re, "ORA_N15");
  if (wrapLeft) {
    wrap(t, lb, i, "ORA_N15");
    i += 3;
  }
  return i;
}

// x IN (a, b): each lone bind or literal takes x's type.
void inList(Context& cx, Toks& t, size_t i) {
  size_t b = operandStart(t, i, 0, false);
  if (b >= i) return;
  BindTarget kind = kindOf(cx, t, b, i);
  auto items = splitTop(t, i + 2, closeOf(t, i + 1), ",");
  if (kind == BindTarget::None) {
    // K IN (1, 2): the character column is read as a number, as K = 1 would be.
    if (items.empty() || !characterColumn(cx, t, b, i)) return;
    for (auto [ib, ie] : items)
      if (kindOf(cx, t, ib, ie) != BindTarget::Number) return;
    convertColumn(t, b, i, BindTarget::Number);
    return;
  }
  bool column = isColumnRef(t, b, i);
  std::vector<std::pair<size_t, BindTarget>> texts;
  for (auto [ib, ie] : items) {
    if (!single(t, ib, ie)) continue;
    if (t[ib].kind == TokenKind::Bind) cx.bindTargets.emplace(t[ib].value, kind);
    else if (kind == BindTarget::Date || !column) texts.emplace_back(ib, kind);  // as meet() does
  }
  convertLiterals(t, texts);
}

// x BETWEEN a AND b: lone binds and literals take x's type.
void between(Context& cx, Toks& t, size_t i) {
  size_t b = operandStart(t, i, 0, false);
  if (b >= i) return;
  BindTarget kind = kindOf(cx, t, b, i);
  if (kind == BindTarget::None) return;
  bool column = isColumnRef(t, b, i);
  size_t low = i + 1, lowEnd = operandEnd(t, low, false);
  if (lowEnd >= t.size() || !isWord(t[lowEnd], "AND")) return;
  size_t high = lowEnd + 1, highEnd = operandEnd(t, high, false);
  if (single(t, high, highEnd)) meet(cx, t, high, kind, !column);
  if (single(t, low, lowEnd)) meet(cx, t, low, kind, !column);
}

// :x + 1, '1,5' * 2: text in arithmetic is a number under the session's NLS.
void arithmetic(Context& cx, Toks& t, size_t i) {
  if (i == 0 || !operandEndToken(t[i - 1])) return;  // a sign, not an operator
  if (i + 1 < t.size() && single(t, i + 1, i + 2) &&
      (i + 2 >= t.size() || !(isOp(t[i + 2], "(") || isOp(t[i + 2], "."))))
    meet(cx, t, i + 1, BindTarget::Number, true);
  size_t p = i - 1;
  if (single(t, p, i) && !(p > 0 && (isWord(t[p - 1], "DATE") || isWord(t[p - 1], "TIMESTAMP"))))
    meet(cx, t, p, BindTarget::Number, true);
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
      std::vector<std::pair<size_t, BindTarget>> texts;
      for (size_t k = 0; k < vals.size(); ++k) {
        if (k >= cols.size() || vals[k].second != vals[k].first + 1) continue;
        const std::string* decl = targetColumn(cx, t[cols[k].first].value);
        size_t v = vals[k].first;
        if (t[v].kind == TokenKind::Bind) target(cx, t[v].value, decl);
        else if (decl && t[v].kind == TokenKind::String && targetOf(*decl) != BindTarget::None)
          texts.emplace_back(v, targetOf(*decl));
      }
      convertLiterals(t, texts);
      break;
    }
  }
  for (size_t i = 0; i < t.size(); ++i) {
    if (isWord(t[i], "IN") && i + 1 < t.size() && isOp(t[i + 1], "(") && i > 0) {
      inList(cx, t, i);
      continue;
    }
    if (isWord(t[i], "BETWEEN") && i > 0) {
      between(cx, t, i);
      continue;
    }
    if (isOp(t[i], "+") || isOp(t[i], "-") || isOp(t[i], "*")) {
      arithmetic(cx, t, i);
      continue;
    }
    if (isComparison(t[i])) i = comparison(cx, t, i);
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
    const std::string_view f = k.value;
    if (f == "ORA_SYSDATE" || f == "TO_DATE" || f == "ADD_MONTHS" || f == "LAST_DAY" || f == "NEXT_DAY")
      return true;
    // Only the first arguments decide: read without a list, and only for the calls below.
    struct {
      std::pair<size_t, size_t> at[3];
      size_t count = 0;
      size_t size() const { return count; }
      bool empty() const { return count == 0; }
      const std::pair<size_t, size_t>& operator[](size_t n) const { return at[n]; }
    } args;
    bool read = false;
    auto readArgs = [&] {
      if (std::exchange(read, true)) return;
      const size_t close = closeOf(t, b + 1);
      size_t start = b + 2;
      auto add = [&](size_t from, size_t to) {
        if (args.count < 3) args.at[args.count] = {from, to};
        ++args.count;
      };
      for (size_t i = b + 2; i < close; ++i) {
        if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
        if (isOp(t[i], ",")) {
          add(start, i);
          start = i + 1;
        }
      }
      add(start, close);
    };
    auto argDate = [&](size_t n) {
      readArgs();
      return n < args.size() && n < 3 && isDateExpr(cx, t, args[n].first, args[n].second);
    };
    if (f == "TRUNC" || f == "ROUND" || f == "IFNULL" || f == "COALESCE" || f == "GREATEST" ||
        f == "LEAST" || f == "MAX" || f == "MIN" || f == "FIRST_VALUE" || f == "LAST_VALUE" ||
        f == "LAG" || f == "LEAD")
      return argDate(0);
    if (f == "NVL2") return argDate(1);
    if (f == "DECODE") return argDate(2);
    if (f == "ORA_CALL" || f == "ORA_PUT") readArgs();
    if (f == "ORA_CALL" && !args.empty() && t[args[0].first].kind == TokenKind::String) {
      const Program* p = cx.c.registry.find(splitLink(t[args[0].first].value).first);
      return p && p->returns == Type::Date;
    }
    if (f == "ORA_PUT") return args.size() == 2 && args[1].second == args[1].first + 1 && t[args[1].first].value == "D";
    if (f == "ORA_ADD") return argDate(0) || argDate(1);
    if (f == "ORA_SUB") return argDate(0) && !argDate(1);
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

BindTarget kindOf(Context& cx, const Toks& t, size_t b, size_t e) {
  while (e > b + 1 && isOp(t[b], "(") && closeOf(t, b) == e - 1) ++b, --e;
  if (b >= e) return BindTarget::None;
  if (isDateExpr(cx, t, b, e)) return BindTarget::Date;
  if (e == b + 1 && t[b].kind == TokenKind::Number) return BindTarget::Number;
  if (isOp(t[b], "-") || isOp(t[b], "+")) return kindOf(cx, t, b + 1, e);
  for (size_t i = b + 1; i < e && !isWord(t[b], "CASE"); ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if ((isOp(t[i], "+") || isOp(t[i], "-") || isOp(t[i], "*")) && operandEndToken(t[i - 1])) return BindTarget::Number;
  }
  const Token& k = t[b];
  if (k.kind == TokenKind::Identifier && b + 1 < e && isOp(t[b + 1], "(")) {
    size_t close = closeOf(t, b + 1);
    if (close + 1 != e) return BindTarget::None;
    auto args = splitTop(t, b + 2, close, ",");
    auto arg = [&](size_t n) {
      return n < args.size() ? kindOf(cx, t, args[n].first, args[n].second) : BindTarget::None;
    };
    static constexpr std::string_view numeric[] = {"ORA_SUM", "ORA_AVG", "SUM", "AVG", "COUNT", "ABS", "ROUND", "TRUNC",
                                    "MOD", "POWER", "SIGN", "FLOOR", "CEIL", "SQRT", "ORA_DIV", "LENGTH",
                                    "INSTR", "TO_NUMBER", "MONTHS_BETWEEN", "ORA_N15", "ASCII", "ORA_ADD",
                                    "ORA_SUB", "ORA_MUL"};
    for (std::string_view f : numeric)
      if (sameShortText(k.value, f)) return BindTarget::Number;
    const std::string_view f = k.value;
    if (f == "IFNULL" || f == "COALESCE" || f == "GREATEST" || f == "LEAST" || f == "MAX" || f == "MIN") {
      for (size_t n = 0; n < args.size(); ++n)
        if (BindTarget r = arg(n); r != BindTarget::None) return r;
      return BindTarget::None;
    }
    if (f == "NVL2") return arg(1);
    if (f == "DECODE") return arg(2);
    return BindTarget::None;
  }
  if (isWord(k, "CASE")) {
    for (size_t i = b; i < e; ++i)
      if (isWord(t[i], "THEN")) {
        size_t j = i + 1;
        while (j < e && !isWord(t[j], "WHEN") && !isWord(t[j], "ELSE") && !isWord(t[j], "END")) {
          if (isOp(t[j], "(")) j = closeOf(t, j);
          ++j;
        }
        return kindOf(cx, t, i + 1, std::min(j, e));
      }
    return BindTarget::None;
  }
  if (columnRefEnd(t, b) != e) return BindTarget::None;
  const std::string* decl = columnType(cx, t, b, e);
  return decl ? targetOf(*decl) : BindTarget::None;
}

}  // namespace sqlengine::rw

namespace sqlengine::rw {

// Dates turned into text without a mask (TO_CHAR(d), d || 'x', UPPER(d), SUBSTR(d, ...)) use
// NLS_DATE_FORMAT, as Oracle's implicit conversion does.
void rewriteDateText(Context& cx, Toks& t) {
  // Text functions whose first argument Oracle converts to text.
  static constexpr std::string_view textFirst[] = {"UPPER", "LOWER", "INITCAP", "LENGTH", "SUBSTR", "INSTR",
                                                   "TRIM", "LTRIM", "RTRIM", "LPAD", "RPAD", "REPLACE"};
  std::vector<std::pair<size_t, size_t>> args;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != TokenKind::Identifier || !isOp(t[i + 1], "(")) continue;
    bool toChar = isWord(t[i], "TO_CHAR"), concat = isWord(t[i], "ORA_CONCAT");
    bool first = false;
    for (std::string_view f : textFirst)
      if (sameShortText(t[i].value, f)) first = true;
    if (!toChar && !concat && !first) continue;
    size_t close = closeOf(t, i + 1);
    splitTop(t, i + 2, close, ",", args);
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
