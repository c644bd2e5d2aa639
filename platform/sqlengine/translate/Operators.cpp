// Operators whose meaning differs: || skips NULLs (Oracle treats NULL as ''), and division by
// zero raises ORA-01476 where SQLite answers NULL.
#include <unordered_set>

#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

namespace {
bool stopsOperand(const Token& k) {
  if (k.kind == TokenKind::Operator) {
    static constexpr std::string_view ops[] = {",", "=", "<>", "!=", "^=", "<", ">", "<=", ">=", ":=", "=>", ";"};
    for (std::string_view o : ops)
      if (sameShortText(k.text, o)) return true;
    return false;
  }
  if (k.kind != TokenKind::Identifier) return false;
  static const WordSet words{
      "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "WHEN", "THEN", "ELSE", "AS", "ON", "BY",
      "IN", "LIKE", "BETWEEN", "IS", "SET", "VALUES", "RETURN", "INTO", "HAVING", "DISTINCT", "UNION", "EXCEPT",
      "INTERSECT", "LIMIT", "ESCAPE", "ASC", "DESC", "NULLS", "ORDER", "GROUP", "ALL", "ANY", "CASE", "END"};
  return words.has(k.value);
}

}  // namespace

// Start of the operand that ends just before `at` (also stops at `||`).
size_t operandStart(const Toks& t, size_t at, size_t floor, bool stopAtAdditive) {
  size_t i = at;
  while (i > floor) {
    const Token& k = t[i - 1];
    if (isOp(k, ")")) { i = openOf(t, i - 1); continue; }
    if (isWord(k, "END")) {
      // CASE ... END is one operand.
      int depth = 0;
      size_t j = i - 1;
      while (j > floor) {
        if (isWord(t[j], "END")) ++depth;
        if (isWord(t[j], "CASE") && --depth == 0) break;
        --j;
      }
      i = j;
      continue;
    }
    if (isOp(k, "(") || isOp(k, "||") || stopsOperand(k)) break;
    if (stopAtAdditive && (isOp(k, "+") || isOp(k, "-"))) {
      // A sign right after an operator or at the start belongs to the operand.
      bool unary = i - 1 == floor || (t[i - 2].kind == TokenKind::Operator && !isOp(t[i - 2], ")"));
      if (!unary) break;
    }
    --i;
  }
  return i;
}

// End of the operand that starts at `at`.
size_t operandEnd(const Toks& t, size_t at, bool primaryOnly) {
  size_t i = at;
  if (primaryOnly) {
    while (i < t.size() && (isOp(t[i], "-") || isOp(t[i], "+"))) ++i;
    if (i >= t.size()) return i;
    if (isOp(t[i], "(")) return closeOf(t, i) + 1;
    if (isWord(t[i], "CASE")) {
      int depth = 0;
      for (; i < t.size(); ++i) {
        if (isWord(t[i], "CASE")) ++depth;
        if (isWord(t[i], "END") && --depth == 0) return i + 1;
      }
      return i;
    }
    ++i;
    while (i + 1 < t.size() && isOp(t[i], ".") ) i += 2;
    if (i < t.size() && isOp(t[i], "(")) i = closeOf(t, i) + 1;
    return i;
  }
  while (i < t.size()) {
    const Token& k = t[i];
    // A name right after a complete operand is the item's alias.
    if (i > at && isName(k) && !isOp(t[i - 1], ".") && t[i - 1].kind != TokenKind::Operator) break;
    if (i > at && isName(k) && isOp(t[i - 1], ")")) break;
    if (isOp(k, "(")) { i = closeOf(t, i) + 1; continue; }
    if (isWord(k, "CASE")) { i = operandEnd(t, i, true); continue; }
    if (isOp(k, ")") || isOp(k, "||") || stopsOperand(k)) break;
    ++i;
  }
  return i;
}

namespace {
void concatenations(Toks& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (!isOp(t[i], "||")) continue;
    size_t start = operandStart(t, i, 0, false);
    // In place: each || becomes a comma of ORA_CONCAT(a, b, ...), the operands stay put.
    size_t j = i;
    while (j < t.size() && isOp(t[j], "||")) {
      t[j] = op(",");
      j = operandEnd(t, j + 1, false);
    }
    // The left end first: the list's gap then only moves forward, to the right end.
    t.insert(t.begin() + static_cast<long>(start), {ident("ORA_CONCAT"), op("(")});
    t.insert(t.begin() + static_cast<long>(j + 2), op(")"));
    i = start;
  }
}

void divisions(Toks& t) {
  for (size_t i = 1; i < t.size(); ++i) {
    if (!isOp(t[i], "/")) continue;
    size_t start = operandStart(t, i, 0, true);
    size_t end = operandEnd(t, i + 1, true);
    // In place: the operands are moved, not copied, so a chain a / b / c stays cheap.
    t[i] = op(",");
    t.insert(t.begin() + static_cast<long>(start), {ident("ORA_DIV"), op("(")});
    t.insert(t.begin() + static_cast<long>(end + 2), op(")"));
    i = start;
  }
}
}  // namespace

void rewriteOperators(Context&, Toks& t) {
  concatenations(t);
  divisions(t);
}

// a + b and a - b of numbers -> ORA_ADD / ORA_SUB, which keep the result to the decimal digits
// of the operands (0.3 - 0.1 - 0.2 is 0). Date arithmetic stays as SQLite does it.
namespace {
// a * b of numbers -> ORA_MUL, exact for decimals. Not the * of SELECT *, t.* or COUNT(*).
void products(Toks& t) {
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (!isOp(t[i], "*")) continue;
    const Token& before = t[i - 1];
    const bool operand = isOp(before, ")") || before.kind == TokenKind::Number || before.kind == TokenKind::Bind ||
                         before.kind == TokenKind::String || before.kind == TokenKind::QuotedIdentifier ||
                         (before.kind == TokenKind::Identifier && !isClauseWord(before) && !isWord(before, "DISTINCT") &&
                          !isWord(before, "ALL") && !isWord(before, "UNIQUE"));
    if (!operand || isOp(t[i + 1], ")") || isOp(t[i + 1], ",") || isWord(t[i + 1], "FROM")) continue;
    size_t start = operandStart(t, i, 0, true);
    size_t end = operandEnd(t, i + 1, true);
    if (start >= i || end <= i + 1) continue;
    // The operand to the left may end in an earlier product: a * b * c. In place, the
    // operands stay where they are.
    t[i] = op(",");
    t.insert(t.begin() + static_cast<long>(start), {ident("ORA_MUL"), op("(")});
    t.insert(t.begin() + static_cast<long>(end + 2), op(")"));
    i = start;
  }
}
}  // namespace

void rewriteAdditions(Context& cx, Toks& t) {
  products(t);
  // The call built last, [builtStart, builtEnd): a chain a + b + c finds it as the next left
  // operand, already known not to be a date, so a long chain is not walked again per term.
  // The chain becomes one call, ORA_ADD(a, b, ORA_NEG(c), ...), so that a sum of hundreds of
  // terms nests no deeper than SQLite's parser takes; a call full of arguments starts anew.
  constexpr size_t kMaxTerms = 120;
  size_t builtStart = SIZE_MAX, builtEnd = SIZE_MAX, builtTerms = 0, builtSecond = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    if (!(isOp(t[i], "+") || isOp(t[i], "-")) || !(t[i - 1].kind != TokenKind::Operator || isOp(t[i - 1], ")")))
      continue;
    size_t lb = operandStart(t, i, 0, true);
    if (lb >= i) continue;
    size_t re = operandEnd(t, i + 1, true);
    while (re < t.size() && isOp(t[re], "*")) re = operandEnd(t, re + 1, true);
    if (re <= i + 1 || re > t.size()) continue;
    const bool leftBuilt = lb == builtStart && i == builtEnd;
    if ((!leftBuilt && isDateExpr(cx, t, lb, i)) || isDateExpr(cx, t, i + 1, re)) continue;
    bool add = isOp(t[i], "+");
    if (leftBuilt && builtTerms < kMaxTerms) {
      if (builtTerms == 2 && isWord(t[lb], "ORA_SUB")) {
        // ORA_SUB(a, b) + c: ORA_ADD(a, ORA_NEG(b), c)
        t[lb] = ident("ORA_ADD");
        t.insert(t.begin() + static_cast<long>(i - 1), op(")"));
        t.insert(t.begin() + static_cast<long>(builtSecond), {ident("ORA_NEG"), op("(")});
        i += 3;
        re += 3;
      }
      // ... b ) + c  ->  ... b , c )   or   ... b , ORA_NEG ( c ) )
      t[i - 1] = op(",");
      t.erase(t.begin() + static_cast<long>(i));
      --re;
      if (!add) {
        t.insert(t.begin() + static_cast<long>(re), op(")"));
        t.insert(t.begin() + static_cast<long>(i), {ident("ORA_NEG"), op("(")});
        re += 3;
      }
      t.insert(t.begin() + static_cast<long>(re), op(")"));
      builtEnd = re + 1;
      ++builtTerms;
      i -= 1;  // on into the new term: a sum in parentheses there is its own call
      continue;
    }
    t[i] = op(",");
    t.insert(t.begin() + static_cast<long>(lb), {ident(add ? "ORA_ADD" : "ORA_SUB"), op("(")});
    t.insert(t.begin() + static_cast<long>(re + 2), op(")"));
    builtStart = lb;
    builtEnd = re + 3;
    builtTerms = 2;
    builtSecond = i + 3;
    i = lb + 1;
  }
}

}  // namespace sqlengine::rw
