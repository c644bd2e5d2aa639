// Values written into typed columns: INSERT VALUES, INSERT ... SELECT and UPDATE ... SET store
// what Oracle would store. A bind written straight into a column is fitted when it is bound;
// any other value goes through ORA_PUT(value, 'type'), which converts, rounds and checks.
#include <algorithm>

#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine {

// A number that fits, a text that fits a VARCHAR2.
bool literalFitsColumn(bool number, const std::string& literal, const ColumnSpec& spec, const Nls& nls) {
  try {
    // A number literal fits when fitting leaves it equal to what it was. If a column keeps two
    // decimals, 1.5 comes back the same and may stay in the statement, while 1.239 comes back
    // rounded and gives false.
    if (number && spec.kind == ColumnSpec::Kind::Number) {
      // Parsed with a fixed dot as decimal mark, because a number in SQL text does not follow the
      // session's NLS settings.
      Value v = textToNumber(literal, Nls{"", ".,", ""});
      Value f = fitColumn(v, spec, nls);
      return f == v;
    }
    if (!number && spec.kind == ColumnSpec::Kind::Varchar) {
      fitColumn(Value::text(literal), spec, nls);
      return true;
    }
  } catch (const Error&) {
  }
  // Reached when the literal and column kinds differ, or when fitting threw. Callers then wrap the
  // literal in ORA_PUT, so an error shows up when the statement runs.
  return false;
}

}  // namespace sqlengine

namespace sqlengine::rw {

namespace {
// An empty spec, whose any() is false, stands for an unknown table or column, and the callers then
// leave the value unwrapped.
ColumnSpec specOf(Context& cx, const std::string& column) {
  if (!cx.targetTable) return {};
  cx.c.catalog.loadColumns(cx.c.db, *cx.targetTable);
  auto it = cx.targetTable->columnTypes.find(upperAscii(column));
  if (it == cx.targetTable->columnTypes.end()) return {};
  return columnSpec(it->second, cx.targetTable->sqliteName, it->first);
}

Toks putCall(Toks expr, const ColumnSpec& spec) {
  Toks r{ident("ORA_PUT"), op("(")};
  r.insert(r.end(), expr.begin(), expr.end());
  r.insert(r.end(), {op(","), str(specText(spec)), op(")")});
  return r;
}

// A true result has a side effect: a literal with a nonzero mark is recorded in cx.fits with the
// spec it was checked against. Call this only for a literal that will stay in the statement as it
// is.
bool literalFits(Context& cx, const Token& k, const ColumnSpec& spec) {
  if (k.kind != TokenKind::Number && k.kind != TokenKind::String) return false;
  const bool number = k.kind == TokenKind::Number;
  if (!literalFitsColumn(number, number ? k.text : k.value, spec, cx.c.session.nls)) return false;
  if (k.literal) cx.fits.emplace_back(k.literal, spec);
  return true;
}

// The value [b, e) written to a column: left alone, fitted on binding, or wrapped.
void fitValue(Context& cx, Toks& t, size_t b, size_t e, const ColumnSpec& spec) {
  if (!spec.any() || b >= e) return;
  if (e == b + 1) {
    Token& k = t[b];
    if (k.kind == TokenKind::Bind) {
      // Per place: one bind written into columns of other types is fitted to each of them.
      cx.bindWrites.push_back(spec);
      // The size after the push is a one-based index into bindWrites, so the first bind written
      // gets 1.
      k.write = static_cast<uint32_t>(cx.bindWrites.size());
      return;
    }
    // DEFAULT is a keyword of the statement and cannot be a function argument, so it must not be
    // wrapped. literalFits comes last because it records what it accepts.
    if (isWord(k, "NULL") || isWord(k, "DEFAULT") || literalFits(cx, k, spec)) return;
  }
  // Wrapping adds five tokens and shifts all that follows, so callers with several values must go
  // from the last to the first.
  Toks expr(t.begin() + static_cast<long>(b), t.begin() + static_cast<long>(e));
  Toks repl = putCall(std::move(expr), spec);
  t.erase(t.begin() + static_cast<long>(b), t.begin() + static_cast<long>(e));
  t.insert(t.begin() + static_cast<long>(b), repl.begin(), repl.end());
}

// INSERT into a table with BEFORE INSERT triggers: every column is written, from what the
// triggers leave in :NEW of each row (the statement's values, or the column's default).
void triggeredInsert(Context& cx, Toks& t, size_t j, const std::vector<std::string>& given, const std::string& triggers) {
  TableInfo& table = *cx.targetTable;
  cx.c.catalog.loadColumns(cx.c.db, table);
  const std::vector<std::string>& all = table.columnOrder;
  Toks source;
  // VALUES (5, 6) becomes SELECT 5, 6, so that both forms of INSERT can be the body of the same
  // WITH clause.
  if (isWord(t[j], "VALUES") && j + 1 < t.size() && isOp(t[j + 1], "(")) {
    size_t close = closeOf(t, j + 1);
    source.push_back(ident("SELECT"));
    source.insert(source.end(), t.begin() + static_cast<long>(j + 2), t.begin() + static_cast<long>(close));
  } else {
    source.assign(t.begin() + static_cast<long>(j), t.end());
  }
  Toks repl{op("(")};
  for (size_t k = 0; k < all.size(); ++k) {
    if (k) repl.push_back(op(","));
    repl.push_back(ident(all[k]));
  }
  // The source columns are named by their place in the given list. For INSERT INTO T (B, A) VALUES
  // (5, 6), "1" is 5 and "2" is 6, and column A later reads "2".
  repl.insert(repl.end(), {op(")"), ident("WITH"), quoted("ORA$W"), op("(")});
  for (size_t k = 0; k < given.size(); ++k) {
    if (k) repl.push_back(op(","));
    repl.push_back(quoted(std::to_string(k + 1)));
  }
  repl.insert(repl.end(), {op(")"), ident("AS"), op("(")});
  repl.insert(repl.end(), source.begin(), source.end());
  repl.insert(repl.end(), {op(")"), ident("SELECT")});
  // SQLite limits the arguments of one function, and this call needs two values per column. When
  // they are packed, the column count is passed negative to tell the two layouts apart.
  const bool packed = triggerRowPacked(all.size());
  Token count = op((packed ? "-" : "") + std::to_string(all.size()));
  count.kind = TokenKind::Number;
  Toks call{ident("ORA_TRIGGER"), op("("), str(triggers), op(","), str("I"), op(","), count};
  // Counts through both loops below, so a pack may begin among the NULLs and end among the new
  // values. With packs of three and two columns, the four values split into three and one.
  size_t values = 0;
  const auto next = [&] {
    const bool opens = packed && values % kTriggerPackValues == 0;
    if (packed && values > 0 && opens) call.push_back(op(")"));
    call.push_back(op(","));
    if (opens) call.insert(call.end(), {ident("ORA_TRG_PACK"), op("(")});
    ++values;
  };
  // The first half of the values is all NULL, since an insert has no earlier row; the second half
  // is the new row.
  for (size_t k = 0; k < all.size(); ++k) {
    next();
    call.push_back(ident("NULL"));
  }
  for (const std::string& col : all) {
    next();
    // A column the statement names keeps its given value even if that is NULL; the default is for
    // columns left out.
    auto at = std::find(given.begin(), given.end(), col);
    if (at != given.end()) {
      call.push_back(quoted(std::to_string(at - given.begin() + 1)));
    } else if (auto d = table.defaults.find(col); d != table.defaults.end()) {
      Token raw = op("(" + d->second + ")");
      call.push_back(raw);
    } else {
      call.push_back(ident("NULL"));
    }
  }
  if (packed) call.push_back(op(")"));
  call.push_back(op(")"));
  // The first column carries the ORA_TRIGGER call and the others fetch their results by zero-based
  // index, so three columns give ORA_TRIGGER(...), ORA_TRG_COL(1), ORA_TRG_COL(2) and the triggers
  // are called from one place per row.
  for (size_t k = 0; k < all.size(); ++k) {
    if (k) repl.push_back(op(","));
    Toks value = call;
    if (k) {
      Token n = op(std::to_string(k));
      n.kind = TokenKind::Number;
      value = {ident("ORA_TRG_COL"), op("("), n, op(")")};
    }
    ColumnSpec spec = specOf(cx, all[k]);
    if (spec.any()) value = putCall(value, spec);
    repl.insert(repl.end(), value.begin(), value.end());
  }
  repl.insert(repl.end(), {ident("FROM"), quoted("ORA$W")});
  // Keeps INSERT INTO and the table name; the full column list in repl replaces the given one.
  t.erase(t.begin() + 3, t.end());
  t.insert(t.end(), repl.begin(), repl.end());
}

void insertWrites(Context& cx, Toks& t) {
  if (t.size() < 4 || !isWord(t[1], "INTO") || t[2].kind != TokenKind::QuotedIdentifier || !cx.targetTable) return;
  size_t j = 3;
  // A linked database's table: "LINK" . "SCHEMA.NAME".
  if (t.size() > 5 && isOp(t[3], ".") && t[4].kind == TokenKind::QuotedIdentifier) j = 5;
  std::vector<std::string> columns;
  // A parenthesis before SELECT or WITH opens a query, not a column list.
  if (isOp(t[j], "(") && j + 1 < t.size() && !isWord(t[j + 1], "SELECT") && !isWord(t[j + 1], "WITH")) {
    size_t close = closeOf(t, j);
    for (auto [b, e] : splitTop(t, j + 1, close, ","))
      if (e == b + 1) columns.push_back(upperAscii(t[b].value));
    j = close + 1;
  } else {
    cx.c.catalog.loadColumns(cx.c.db, *cx.targetTable);
    columns = cx.targetTable->columnOrder;
  }
  if (j >= t.size()) return;
  // A linked database's triggers are not this database's.
  std::string triggers = cx.targetTable->database.empty() ? beforeInsertTriggers(cx.c, cx.targetTable->sqliteName) : "";
  // Must precede the check for typed columns, as triggers have to run even when no column needs
  // fitting.
  if (!triggers.empty()) return triggeredInsert(cx, t, j, columns, triggers);
  std::vector<ColumnSpec> specs;
  bool any = false;
  for (const std::string& c : columns) {
    specs.push_back(specOf(cx, c));
    any = any || specs.back().any();
  }
  if (!any) return;
  if (isWord(t[j], "VALUES") && j + 1 < t.size() && isOp(t[j + 1], "(")) {
    auto values = splitTop(t, j + 2, closeOf(t, j + 1), ",");
    for (size_t k = std::min(values.size(), specs.size()); k-- > 0;)
      fitValue(cx, t, values[k].first, values[k].second, specs[k]);
    return;
  }
  // INSERT ... SELECT: the query's columns pass through ORA_PUT on their way in.
  Toks query(t.begin() + static_cast<long>(j), t.end());
  // With two columns and only the second typed, this builds WITH "ORA$W"("1","2") AS (query)
  // SELECT "1", ORA_PUT("2", 'type') FROM "ORA$W".
  Toks repl{ident("WITH"), quoted("ORA$W"), op("(")};
  for (size_t k = 0; k < specs.size(); ++k) {
    if (k) repl.push_back(op(","));
    repl.push_back(quoted(std::to_string(k + 1)));
  }
  repl.insert(repl.end(), {op(")"), ident("AS"), op("(")});
  repl.insert(repl.end(), query.begin(), query.end());
  repl.insert(repl.end(), {op(")"), ident("SELECT")});
  for (size_t k = 0; k < specs.size(); ++k) {
    if (k) repl.push_back(op(","));
    Toks col{quoted(std::to_string(k + 1))};
    if (specs[k].any()) col = putCall(col, specs[k]);
    repl.insert(repl.end(), col.begin(), col.end());
  }
  repl.insert(repl.end(), {ident("FROM"), quoted("ORA$W")});
  t.erase(t.begin() + static_cast<long>(j), t.end());
  t.insert(t.end(), repl.begin(), repl.end());
}

void updateWrites(Context& cx, Toks& t) {
  size_t set = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    // Skipping parentheses keeps words inside subqueries from being taken for clauses of the
    // UPDATE itself.
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], "SET")) { set = i; break; }
  }
  if (!set || !cx.targetTable) return;
  size_t end = t.size();
  for (size_t i = set + 1; i < t.size(); ++i) {
    if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
    if (isWord(t[i], "WHERE") || isWord(t[i], "RETURNING")) { end = i; break; }
  }
  auto items = splitTop(t, set + 1, end, ",");
  for (size_t k = items.size(); k-- > 0;) {
    auto [b, e] = items[k];
    size_t eq = b;
    while (eq < e && !isOp(t[eq], "=")) ++eq;
    // A list target such as (A, B) = (SELECT ...) is left alone. For T.A = 1 the name just before
    // the equals sign, A, picks the column.
    if (eq >= e || eq == b || !isName(t[eq - 1]) || isOp(t[b], "(")) continue;
    fitValue(cx, t, eq + 1, e, specOf(cx, t[eq - 1].value));
  }
}
}  // namespace

void rewriteWrites(Context& cx, Toks& t) {
  if (t.empty()) return;
  if (isWord(t[0], "INSERT")) {
    // RETURNING stays last, whatever the values become.
    Toks returning;
    // RETURNING is cut off first because insertWrites takes all tokens to the end as the query,
    // and would otherwise enclose it in the WITH clause.
    for (size_t i = 0; i < t.size(); ++i) {
      if (isOp(t[i], "(")) { i = closeOf(t, i); continue; }
      if (isWord(t[i], "RETURNING")) {
        returning.assign(t.begin() + static_cast<long>(i), t.end());
        t.resize(i);
        break;
      }
    }
    insertWrites(cx, t);
    t.insert(t.end(), returning.begin(), returning.end());
  }
  else if (isWord(t[0], "UPDATE")) updateWrites(cx, t);
}

}  // namespace sqlengine::rw
