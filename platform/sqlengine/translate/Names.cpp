// Names: schema-qualified tables, database links (a mapped link is its attached database, any
// other this one), stored programs called by dotted name, sequences (seq.NEXTVAL), table
// functions and SYSDATE / USER / UID.
#include <sqlite3.h>

#include <algorithm>

#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

namespace {
enum class Pos { None, From, Into, Update, Delete };

std::string partName(const Token& k) { return k.kind == TokenKind::Identifier ? k.value : k.value; }

// Reads name(.name)* from i; returns the index after it.
size_t readChain(const Toks& t, size_t i, std::vector<std::string>& parts) {
  parts.clear();
  parts.push_back(partName(t[i]));
  size_t j = i + 1;
  while (j + 1 < t.size() && isOp(t[j], ".") && isName(t[j + 1])) {
    parts.push_back(partName(t[j + 1]));
    j += 2;
  }
  return j;
}

// Takes a database link off: @NAME(.NAME)*, its name (upper case, domain parts kept) in `link`.
size_t skipLink(Toks& t, size_t j, std::string* link = nullptr) {
  if (j + 1 < t.size() && isOp(t[j], "@") && isName(t[j + 1])) {
    std::string name = upperAscii(t[j + 1].value);
    size_t k = j + 2;
    while (k + 1 < t.size() && isOp(t[k], ".") && isName(t[k + 1])) {
      name += "." + upperAscii(t[k + 1].value);
      k += 2;
    }
    t.erase(t.begin() + static_cast<long>(j), t.begin() + static_cast<long>(k));
    if (link) *link = std::move(name);
  }
  return j;
}

std::string join(const std::vector<std::string>& parts, size_t n) {
  std::string s;
  for (size_t k = 0; k < n; ++k) {
    if (k) s += '.';
    s += parts[k];
  }
  return s;
}

std::string resolveSequenceIn(Context& cx, const std::vector<std::string>& parts, size_t n, const std::string& table) {
  std::string user = cx.c.session.user;
  std::vector<std::string> candidates;
  if (n >= 2) candidates.push_back(join(parts, n));
  else {
    candidates.push_back(user + "." + parts[0]);
    candidates.push_back("TAVRO." + parts[0]);
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(cx.c.db, ("SELECT NAME FROM " + table + " WHERE NAME = ?1").c_str(), -1, &st, nullptr) != SQLITE_OK)
    return candidates[0];
  for (const std::string& cand : candidates) {
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, cand.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      sqlite3_finalize(st);
      return cand;
    }
  }
  sqlite3_finalize(st);
  if (n == 1) {
    // A sequence of another schema, visible as a public synonym would make it.
    sqlite3_prepare_v2(cx.c.db, ("SELECT NAME FROM " + table + " WHERE NAME LIKE '%.' || ?1").c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, parts[0].c_str(), -1, SQLITE_TRANSIENT);
    std::string found;
    int count = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      found = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      ++count;
    }
    sqlite3_finalize(st);
    if (count == 1) return found;
  }
  return candidates[0];
}

// The sequence's name as ORA_NEXTVAL takes it: "SCHEMA.NAME", and "@LINK" for a linked database's.
std::string resolveSequence(Context& cx, const std::vector<std::string>& parts, size_t n, const std::string& link) {
  if (link.empty()) return resolveSequenceIn(cx, parts, n, "\"ORA$SEQUENCES\"");
  return resolveSequenceIn(cx, parts, n, "\"" + link + "\".\"ORA$SEQUENCES\"") + "@" + link;
}

TableInfo* resolveTable(Context& cx, const std::vector<std::string>& parts, const std::string& link, std::string& sqliteName) {
  std::string schema = parts.size() >= 2 ? parts[parts.size() - 2] : "";
  std::string name = parts.back();
  TableInfo* ti = catalogOf(cx.c, link).resolve(cx.c.db, schema, name, cx.c.session.user);
  sqliteName = ti ? ti->sqliteName : (schema.empty() ? cx.c.session.user : schema) + "." + name;
  return ti;
}

// TABLE(pkg.f(args)) -> a temporary table filled with the program's rows before each run.
void tableFunction(Context& cx, Toks& t, size_t i) {
  size_t outerClose = closeOf(t, i + 1);
  std::vector<std::string> parts;
  size_t j = readChain(t, i + 2, parts);
  std::string name = join(parts, parts.size());
  const Program* p = cx.c.registry.find(name);
  if (!p || p->kind != Program::Kind::TableFunction) throw Error(904, "\"" + name + "\": invalid identifier");
  TableFunctionUse use;
  use.program = p->name;
  use.tempName = "ORA$TF" + std::to_string(++cx.c.tempCounter);
  if (j < outerClose && isOp(t[j], "(")) {
    size_t argsClose = closeOf(t, j);
    if (argsClose > j + 1)
      use.args = translate(cx.c, "SELECT " + sourceText(t, j + 1, argsClose) + " FROM DUAL");
  }
  cx.out.tableFunctions.push_back(use);
  t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(outerClose + 1));
  t.insert(t.begin() + static_cast<long>(i), quoted(use.tempName));
}

void tableReference(Context& cx, Toks& t, size_t i, Pos pos, const std::set<std::string>& subqueries) {
  std::vector<std::string> parts;
  size_t j = readChain(t, i, parts);
  if (parts.size() == 1 && subqueries.count(upperAscii(parts[0]))) return;  // a WITH name
  std::string written;
  j = skipLink(t, j, &written);
  const std::string link = effectiveLink(cx.c, written);
  std::string sqliteName;
  TableInfo* ti = resolveTable(cx, parts, link, sqliteName);
  cx.tables.push_back(ti);
  if (pos != Pos::From) cx.targetTable = ti;
  t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(j));
  t.insert(t.begin() + static_cast<long>(i), quoted(sqliteName));
  size_t a = i + 1;
  if (!link.empty()) {
    // The linked database's table: "LINK"."SCHEMA.NAME".
    t.insert(t.begin() + static_cast<long>(i), {quoted(link), op(".")});
    a += 2;
  }
  std::string alias;
  if (a < t.size() && isWord(t[a], "AS") && a + 1 < t.size() && isName(t[a + 1])) {
    alias = t[a + 1].kind == TokenKind::Identifier ? t[a + 1].value : t[a + 1].value;
  } else if (a < t.size() && isName(t[a]) && !isClauseWord(t[a])) {
    alias = t[a].kind == TokenKind::Identifier ? t[a].value : t[a].value;
    if (pos == Pos::Update || pos == Pos::Delete) t.insert(t.begin() + static_cast<long>(a), ident("AS"));
  } else if (pos != Pos::Into) {
    alias = parts.back();
    t.insert(t.begin() + static_cast<long>(a), {ident("AS"), ident(alias)});
  }
  cx.aliases[upperAscii(alias.empty() ? parts.back() : alias)] = ti;
}

// seq.NEXTVAL, pkg.f(...), schema.table.column and the session's pseudo-columns.
void expressionName(Context& cx, Toks& t, size_t i) {
  thread_local std::vector<std::string> parts;  // kept from name to name: most have two parts
  size_t j = readChain(t, i, parts);
  std::string written;
  j = skipLink(t, j, &written);
  const std::string& last = parts.back();
  if (parts.size() >= 2 && t[j - 1].kind == TokenKind::Identifier && (last == "NEXTVAL" || last == "CURRVAL")) {
    std::string seq = resolveSequence(cx, parts, parts.size() - 1, effectiveLink(cx.c, written));
    Toks repl{ident(last == "NEXTVAL" ? "ORA_NEXTVAL" : "ORA_CURRVAL"), op("("), str(seq), op(")")};
    t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(j));
    t.insert(t.begin() + static_cast<long>(i), repl.begin(), repl.end());
    return;
  }
  bool call = j < t.size() && isOp(t[j], "(");
  if (parts.size() >= 2 || (call && !isCatalogueFunction(last))) {
    std::string name = join(parts, parts.size());
    if (const Program* p = findProgram(cx.c, name)) {
      // A procedure gives no value: Oracle finds no function of that name.
      if (p->kind == Program::Kind::Procedure)
        throw Error(6553, "PLS-222: no function with name '" + last + "' exists in this scope");
      // Called through a mapped link other than where the statement runs: it runs there.
      const std::string link = effectiveLink(cx.c, written);
      Toks repl{ident("ORA_CALL"), op("("), str(link != cx.c.link ? p->name + "@" + link : p->name)};
      size_t end = j;
      if (call) {
        size_t close = closeOf(t, j);
        end = j + 1;  // keep the arguments and the closing parenthesis
        if (close > j + 1) repl.push_back(op(","));
      } else {
        repl.push_back(op(")"));
      }
      t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(end));
      t.insert(t.begin() + static_cast<long>(i), repl.begin(), repl.end());
      return;
    }
  }
  if (parts.size() == 3) {
    // schema.table.column: the table is aliased by its own name.
    t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i + 2));
    return;
  }
  if (parts.size() == 1 && !call && t[i].kind == TokenKind::Identifier) {
    const char* fn = nullptr;
    if (last == "SYSDATE" || last == "SYSTIMESTAMP" || last == "CURRENT_DATE") fn = "ORA_SYSDATE";
    else if (last == "USER") fn = "ORA_USER";
    else if (last == "UID") fn = "ORA_UID";
    if (fn) {
      t[i] = ident(fn);
      t.insert(t.begin() + static_cast<long>(i + 1), {op("("), op(")")});
    }
  }
}

// A sequence named twice in one statement gives one value per row: each use says which
// occurrence it is, so that the function knows when a new row begins.
void oncePerRow(Context& cx, Toks& t) {
  std::map<std::string, std::vector<size_t>> uses;
  for (size_t i = 0; i + 3 < t.size(); ++i)
    if (isWord(t[i], "ORA_NEXTVAL") && isOp(t[i + 1], "(") && t[i + 2].kind == TokenKind::String && isOp(t[i + 3], ")"))
      uses[t[i + 2].value].push_back(i);
  std::vector<std::pair<size_t, Toks>> inserts;  // where, what
  for (auto& [seq, at] : uses) {
    if (at.size() < 2) continue;
    std::string id = "S" + std::to_string(++cx.c.tempCounter);
    for (size_t k = 0; k < at.size(); ++k) {
      Token n = op(std::to_string(k));
      n.kind = TokenKind::Number;
      inserts.push_back({at[k] + 3, Toks{op(","), str(id), op(","), n}});
    }
  }
  std::sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [at, what] : inserts) t.insert(t.begin() + static_cast<long>(at), what.begin(), what.end());
}
}  // namespace

void rewriteNames(Context& cx, Toks& t) {
  // Names of WITH subqueries are not tables: the statement's, and those of a WITH in parentheses.
  std::set<std::string> subqueries;
  for (size_t w = 0; w < t.size(); ++w) {
    if (!isWord(t[w], "WITH") || !(w == 0 || isOp(t[w - 1], "("))) continue;
    for (size_t i = w + 1; i + 2 < t.size(); ++i) {
      if (isName(t[i]) && isOp(t[i + 1], "(") && closeOf(t, i + 1) + 2 < t.size() &&
          isWord(t[closeOf(t, i + 1) + 1], "AS")) {  // name (columns) AS (...)
        subqueries.insert(upperAscii(t[i].value));
        i = closeOf(t, closeOf(t, i + 1) + 2);
      } else if (isName(t[i]) && isWord(t[i + 1], "AS") && isOp(t[i + 2], "(")) {
        subqueries.insert(upperAscii(t[i].value));
        i = closeOf(t, i + 2);
      } else if (isWord(t[i], "SELECT")) {
        break;
      }
    }
  }
  std::vector<bool> inFrom{false};
  Pos expect = Pos::None;
  bool insert = !t.empty() && (isWord(t[0], "INSERT") || isWord(t[0], "MERGE"));
  if (t.size() > 1 && isWord(t[0], "DELETE") && !isWord(t[1], "FROM"))
    t.insert(t.begin() + 1, ident("FROM"));
  for (size_t i = 0; i < t.size(); ++i) {
    Token& k = t[i];
    if (isOp(k, "(")) {
      // JOIN (t alias): a table in parentheses is still a table.
      const bool table = expect == Pos::From && i + 1 < t.size() && isName(t[i + 1]) && !isClauseWord(t[i + 1]);
      if (table) {
        // One table alone: SQLite would hide its alias inside the parentheses.
        size_t close = closeOf(t, i);
        bool alone = close < t.size();
        for (size_t k = i + 1; alone && k < close; ++k)
          alone = (isName(t[k]) && !isClauseWord(t[k])) || isOp(t[k], ".") || isOp(t[k], "@") || isWord(t[k], "AS");
        if (alone) {
          t.erase(t.begin() + static_cast<long>(close));
          t.erase(t.begin() + static_cast<long>(i));
          --i;
          continue;
        }
      }
      if (!table) expect = Pos::None;
      inFrom.push_back(table);
      continue;
    }
    if (isOp(k, ")")) {
      if (inFrom.size() > 1) inFrom.pop_back();
      continue;
    }
    if (isOp(k, ",")) {
      if (inFrom.back()) expect = Pos::From;
      continue;
    }
    if (expect != Pos::None && isName(k) && !isClauseWord(k)) {
      Pos pos = expect;
      expect = Pos::None;
      if (isWord(k, "TABLE") && i + 1 < t.size() && isOp(t[i + 1], "(")) {
        tableFunction(cx, t, i);
        continue;
      }
      tableReference(cx, t, i, pos, subqueries);
      continue;
    }
    if (k.kind == TokenKind::Identifier) {
      if (k.value == "FROM") {
        if (i > 0 && isWord(t[i - 1], "DELETE")) expect = Pos::Delete;
        else {
          inFrom.back() = true;
          expect = Pos::From;
        }
        continue;
      }
      if (k.value == "JOIN") { expect = Pos::From; continue; }
      if (k.value == "INTO" && insert && i > 0 && (isWord(t[i - 1], "INSERT") || isWord(t[i - 1], "MERGE"))) {
        expect = Pos::Into;
        continue;
      }
      if (k.value == "UPDATE" && i == 0) { expect = Pos::Update; continue; }
      if (isClauseWord(k)) {
        // The words of a join leave the FROM list open: a comma after ON ... names a table.
        static const char* const joinWords[] = {"ON", "AND", "OR", "LEFT", "RIGHT", "INNER", "OUTER",
                                                "FULL", "CROSS", "NATURAL", "USING"};
        bool joining = false;
        for (const char* w : joinWords) joining = joining || k.value == w;
        if (!joining) inFrom.back() = false;
        expect = Pos::None;
        continue;
      }
    }
    if (isName(k) && (i == 0 || !isOp(t[i - 1], "."))) expressionName(cx, t, i);
  }
  oncePerRow(cx, t);
}

}  // namespace sqlengine::rw
