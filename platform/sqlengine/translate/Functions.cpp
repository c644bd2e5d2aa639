// Function spellings SQLite lacks: NVL, LISTAGG ... WITHIN GROUP, WM_CONCAT, CONCAT, CAST to
// sized types, ANSI DATE / TIMESTAMP / INTERVAL literals, TRIM(x FROM s),
// EXTRACT(part FROM d); and the empty string literal, which Oracle reads as NULL.
#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

// The ORDER BY key [b, e): its end without ASC / DESC / NULLS FIRST / LAST, and how it
// sorts (1 descending, 2 NULLs first: by default when descending).
int sortHow(const Toks& t, size_t b, size_t& e) {
  int nulls = -1;
  if (e - b > 2 && isWord(t[e - 2], "NULLS")) {
    nulls = isWord(t[e - 1], "FIRST") ? 1 : 0;
    e -= 2;
  }
  const bool desc = e > b && isWord(t[e - 1], "DESC");
  if (e > b && (desc || isWord(t[e - 1], "ASC"))) --e;
  return (desc ? 1 : 0) | ((nulls < 0 ? desc : nulls == 1) ? 2 : 0);
}

namespace {
Token number(int n) {
  Token k = op(std::to_string(n));
  k.kind = TokenKind::Number;
  return k;
}

// F(x) KEEP (DENSE_RANK FIRST | LAST ORDER BY k) -> ORA_KEEP('F', x, how, k)
void keep(Toks& t, size_t i) {
  size_t close = closeOf(t, i + 1);
  if (close + 2 >= t.size() || !isWord(t[close + 1], "KEEP") || !isOp(t[close + 2], "(")) return;
  size_t kclose = closeOf(t, close + 2);
  size_t k = close + 3;
  if (k + 3 >= kclose || !isWord(t[k], "DENSE_RANK") || !(isWord(t[k + 1], "FIRST") || isWord(t[k + 1], "LAST")) ||
      !isWord(t[k + 2], "ORDER") || !isWord(t[k + 3], "BY"))
    return;
  const bool last = isWord(t[k + 1], "LAST");
  size_t keyEnd = kclose;
  const int how = sortHow(t, k + 4, keyEnd) | (last ? 4 : 0);
  if (splitTop(t, k + 4, keyEnd, ",").size() != 1) return;  // one key only
  Toks key(t.begin() + static_cast<long>(k + 4), t.begin() + static_cast<long>(keyEnd));
  Toks value(t.begin() + static_cast<long>(i + 2), t.begin() + static_cast<long>(close));
  if (value.size() == 1 && isOp(value[0], "*")) value = Toks{number(1)};
  Toks repl{ident("ORA_KEEP"), op("("), str(t[i].value), op(",")};
  repl.insert(repl.end(), value.begin(), value.end());
  repl.insert(repl.end(), {op(","), number(how), op(",")});
  repl.insert(repl.end(), key.begin(), key.end());
  repl.push_back(op(")"));
  t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(kclose + 1));
  t.insert(t.begin() + static_cast<long>(i), repl.begin(), repl.end());
}

// LISTAGG(x, sep) WITHIN GROUP (ORDER BY key [DESC] [NULLS ...]) -> ORA_LISTAGG(x, sep, key [, how])
void listagg(Toks& t, size_t i) {
  size_t close = closeOf(t, i + 1);
  t[i] = ident("ORA_LISTAGG");
  if (close + 2 < t.size() && isWord(t[close + 1], "WITHIN") && isWord(t[close + 2], "GROUP") &&
      close + 3 < t.size() && isOp(t[close + 3], "(")) {
    size_t gclose = closeOf(t, close + 3);
    size_t k = close + 4;
    Toks key;
    int how = 0;
    if (k + 1 < gclose && isWord(t[k], "ORDER") && isWord(t[k + 1], "BY")) {
      size_t keyEnd = gclose;
      how = sortHow(t, k + 2, keyEnd);
      key.assign(t.begin() + static_cast<long>(k + 2), t.begin() + static_cast<long>(keyEnd));
    }
    t.erase(t.begin() + static_cast<long>(close + 1), t.begin() + static_cast<long>(gclose + 1));
    if (!key.empty()) {
      key.insert(key.begin(), op(","));
      if (how) key.insert(key.end(), {op(","), number(how)});
      t.insert(t.begin() + static_cast<long>(close), key.begin(), key.end());
    }
  }
  // LISTAGG(x) has no separator: Oracle joins without one.
  auto args = splitTop(t, i + 2, closeOf(t, i + 1), ",");
  if (args.size() == 1) t.insert(t.begin() + static_cast<long>(args[0].second), {op(","), ident("NULL")});
}

// TRIM([LEADING|TRAILING|BOTH] [chars] FROM s)
void trimFrom(Toks& t, size_t i) {
  size_t close = closeOf(t, i + 1);
  size_t from = SIZE_MAX;
  for (size_t k = i + 2; k < close; ++k) {
    if (isOp(t[k], "(")) { k = closeOf(t, k); continue; }
    if (isWord(t[k], "FROM")) { from = k; break; }
  }
  if (from == SIZE_MAX) return;
  std::string fn = "TRIM";
  size_t k = i + 2;
  if (isWord(t[k], "LEADING")) fn = "LTRIM", ++k;
  else if (isWord(t[k], "TRAILING")) fn = "RTRIM", ++k;
  else if (isWord(t[k], "BOTH")) ++k;
  Toks chars(t.begin() + static_cast<long>(k), t.begin() + static_cast<long>(from));
  Toks source(t.begin() + static_cast<long>(from + 1), t.begin() + static_cast<long>(close));
  Toks repl{ident(fn), op("(")};
  repl.insert(repl.end(), source.begin(), source.end());
  if (!chars.empty()) {
    repl.push_back(op(","));
    repl.insert(repl.end(), chars.begin(), chars.end());
  }
  repl.push_back(op(")"));
  t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(close + 1));
  t.insert(t.begin() + static_cast<long>(i), repl.begin(), repl.end());
}

void extract(Toks& t, size_t i) {
  if (i + 3 >= t.size() || !isWord(t[i + 3], "FROM")) return;
  t[i] = ident("ORA_EXTRACT");
  t[i + 2] = str(t[i + 2].value);
  t[i + 3] = op(",");
}

// DATE 'YYYY-MM-DD', TIMESTAMP 'YYYY-MM-DD HH24:MI:SS[.ff]', INTERVAL 'n' DAY|HOUR|MINUTE|SECOND
// (in days, as date arithmetic counts).
bool ansiLiteral(Toks& t, size_t i) {
  if (i + 1 >= t.size() || t[i + 1].kind != TokenKind::String || (i > 0 && isOp(t[i - 1], "."))) return false;
  const std::string& w = t[i].value;
  if (w == "DATE" || w == "TIMESTAMP") {
    std::string text = t[i + 1].value;
    if (w == "TIMESTAMP") {
      if (size_t dot = text.find('.'); dot != std::string::npos) text.erase(dot);
      if (text.size() <= 10) text += " 00:00:00";
    }
    Toks repl{ident("TO_DATE"), op("("), str(text), op(","),
              str(w == "DATE" ? "YYYY-MM-DD" : "YYYY-MM-DD HH24:MI:SS"), op(")")};
    t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i + 2));
    t.insert(t.begin() + static_cast<long>(i), repl.begin(), repl.end());
    return true;
  }
  if (w == "INTERVAL" && i + 2 < t.size() && t[i + 2].kind == TokenKind::Identifier) {
    const std::string& unit = t[i + 2].value;
    const char* per = unit == "DAY" ? "1" : unit == "HOUR" ? "24" : unit == "MINUTE" ? "1440" : unit == "SECOND" ? "86400" : nullptr;
    if (!per) return false;
    Token n = op(t[i + 1].value);
    n.kind = TokenKind::Number;
    Token d = op(per);
    d.kind = TokenKind::Number;
    Toks repl{op("("), n, op("/"), d, op(")")};
    t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i + 3));
    t.insert(t.begin() + static_cast<long>(i), repl.begin(), repl.end());
    return true;
  }
  return false;
}

// CAST(x AS NUMBER(p,s) | VARCHAR2(n) | CHAR(n) | DATE): the value as such a column holds it.
void castAs(Toks& t, size_t i) {
  size_t close = closeOf(t, i + 1);
  size_t as = SIZE_MAX;
  for (size_t k = i + 2; k < close; ++k) {
    if (isOp(t[k], "(")) { k = closeOf(t, k); continue; }
    if (isWord(t[k], "AS")) as = k;
  }
  if (as == SIZE_MAX || as + 1 >= close) return;
  std::string type;
  for (size_t k = as + 1; k < close; ++k) type += t[k].text;
  ColumnSpec spec = columnSpec(type, "", "CAST");
  bool sized = type.find('(') != std::string::npos;
  // INTEGER is NUMBER(*,0): whole, without the database's own (saturating) conversion.
  const bool whole = spec.kind == ColumnSpec::Kind::Number && spec.scale == 0;
  if (!(spec.kind == ColumnSpec::Kind::Date || (sized && spec.any()) || whole)) return;
  Toks expr(t.begin() + static_cast<long>(i + 2), t.begin() + static_cast<long>(as));
  Toks repl{ident("ORA_PUT"), op("(")};
  repl.insert(repl.end(), expr.begin(), expr.end());
  repl.insert(repl.end(), {op(","), str(specText(spec)), op(")")});
  t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(close + 1));
  t.insert(t.begin() + static_cast<long>(i), repl.begin(), repl.end());
}
}  // namespace

namespace {
// A call's arguments are at most this many in SQLite; flattened chains stop short of it.
constexpr size_t kMaxArgs = 120;

bool sameTokens(const Toks& t, size_t b1, size_t e1, size_t b2, size_t e2) {
  if (e1 - b1 != e2 - b2) return false;
  for (size_t k = 0; k < e1 - b1; ++k)
    if (t[b1 + k].kind != t[b2 + k].kind || t[b1 + k].text != t[b2 + k].text) return false;
  return true;
}

// NVL(a, NVL(b, c)) is COALESCE(a, b, c); DECODE(x, 1, 'a', DECODE(x, 2, 'b', 'c')) is
// DECODE(x, 1, 'a', 2, 'b', 'c'): as generated reports nest them, hundreds deep, one call
// instead of a nesting SQLite's parser refuses.
void flattenNested(Toks& t, size_t i) {
  const bool nvl = t[i].value == "NVL";
  for (;;) {
    size_t close = closeOf(t, i + 1);
    auto args = splitTop(t, i + 2, close, ",");
    if (args.size() < 2 || args.size() >= kMaxArgs) return;
    if (!nvl && args.size() % 2 != 0) return;  // a DECODE without a default
    auto [lb, le] = args.back();
    if (le < lb + 3 || t[lb].kind != TokenKind::Identifier || !isOp(t[lb + 1], "(") || closeOf(t, lb + 1) != le - 1)
      return;
    const bool inner = nvl ? (t[lb].value == "NVL" || t[lb].value == "COALESCE") : t[lb].value == "DECODE";
    if (!inner) return;
    size_t drop = lb + 2;  // the inner call's first argument stays (NVL) or goes (DECODE)
    if (!nvl) {
      auto innerArgs = splitTop(t, lb + 2, le - 1, ",");
      auto [xb, xe] = args[0];
      if (innerArgs.size() < 3 || args.size() + innerArgs.size() > kMaxArgs) return;
      for (size_t k = xb; k < xe; ++k)
        if (isOp(t[k], "(")) return;  // a call may give another value each time
      if (!sameTokens(t, xb, xe, innerArgs[0].first, innerArgs[0].second)) return;
      drop = innerArgs[1].first;
    }
    t.erase(t.begin() + static_cast<long>(le - 1));
    t.erase(t.begin() + static_cast<long>(lb), t.begin() + static_cast<long>(drop));
    if (nvl) t[i] = ident("COALESCE");
  }
}
}  // namespace

void rewriteFunctions(Context&, Toks& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    Token& k = t[i];
    if (k.kind == TokenKind::String && k.value.empty()) {
      k = ident("NULL");
      continue;
    }
    if (k.kind == TokenKind::Identifier && ansiLiteral(t, i)) continue;
    if (k.kind != TokenKind::Identifier || i + 1 >= t.size() || !isOp(t[i + 1], "(")) continue;
    if (i > 0 && isOp(t[i - 1], ".")) continue;
    if (k.value == "MIN" || k.value == "MAX" || k.value == "SUM" || k.value == "AVG" || k.value == "COUNT") keep(t, i);
    if (t[i].value == "NVL" || t[i].value == "DECODE") flattenNested(t, i);
    if (t[i].value == "NVL") t[i] = ident("IFNULL");
    else if (k.value == "SUM") k = ident("ORA_SUM");  // exact decimal sums
    else if (k.value == "AVG") k = ident("ORA_AVG");
    else if (k.value == "WM_CONCAT") {
      size_t close = closeOf(t, i + 1);
      k = ident("ORA_LISTAGG");
      t.insert(t.begin() + static_cast<long>(close), {op(","), str(",")});
    } else if (k.value == "CONCAT") k = ident("ORA_CONCAT");
    else if (k.value == "CAST") castAs(t, i);
    else if (k.value == "LISTAGG") listagg(t, i);
    else if (k.value == "TRIM") trimFrom(t, i);
    else if (k.value == "EXTRACT") extract(t, i);
  }
}

void rewriteSetOperators(Toks& t) {
  for (Token& k : t)
    if (isWord(k, "MINUS")) k = ident("EXCEPT");
}

}  // namespace sqlengine::rw
