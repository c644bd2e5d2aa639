// Oracle statement -> SQLite text: classifies the statement, applies the constructs in order and
// names the result columns as Oracle does.
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine {

namespace rw {

// Where an item's alias starts ([AS] name at its end), or e when it has none.
size_t aliasStart(const Toks& t, size_t b, size_t e) {
  if (e - b < 2 || !isName(t[e - 1]) || isWord(t[e - 1], "END")) return e;
  const Token& prev = t[e - 2];
  if (isWord(prev, "AS")) return e - 2;
  if (isOp(prev, ".")) return e;
  if (prev.kind == TokenKind::Operator && !isOp(prev, ")")) return e;
  if (isWord(prev, "DISTINCT") || isWord(prev, "ALL") || isWord(prev, "UNIQUE")) return e;
  return e - 1;
}

size_t itemsStart(const Toks& t, size_t select) {
  size_t i = select + 1;
  while (i < t.size() && (isWord(t[i], "DISTINCT") || isWord(t[i], "UNIQUE") || isWord(t[i], "ALL"))) ++i;
  return i;
}

}  // namespace rw

using namespace rw;
using Kind = Translation::Kind;

namespace {
// Where a statement's literals become parameters (see literalShape): every literal is still
// there as written, none decided the translation, and none is a position in ORDER BY.
struct ShapeEmit {
  std::string_view sql;
  const std::vector<Literal>& literals;
  const std::vector<char>& decided;
  std::vector<char> seen;
  bool ok = true;
  int depth = 0, orderDepth = -1;
  const Token* previous = nullptr;

  void see(const Token& k) {
    if (isOp(k, "(")) ++depth;
    else if (isOp(k, ")")) {
      if (depth == orderDepth) orderDepth = -1;
      --depth;
    } else if (isWord(k, "BY") && previous && (isWord(*previous, "ORDER") || isWord(*previous, "GROUP"))) {
      orderDepth = depth;
    } else if (depth == orderDepth && k.kind == TokenKind::Identifier && isClauseWord(k)) {
      orderDepth = -1;
    }
  }
  // True when the literal token takes a parameter's place.
  bool place(const Token& k) {
    const uint32_t n = k.literal;
    if (n == 0 || n > literals.size()) return false;
    const Literal& l = literals[n - 1];
    const bool asWritten = (k.kind == TokenKind::String || k.kind == TokenKind::Number) &&
                           sql.compare(l.offset, l.length, k.text) == 0;
    const bool position = k.kind == TokenKind::Number && depth == orderDepth && previous &&
                          (isWord(*previous, "BY") || isOp(*previous, ","));
    if (!asWritten || decided[n - 1] || position) {
      ok = false;
      return false;
    }
    seen[n - 1] = 1;
    return true;
  }
};

// Token texts are short: copied by a few moves of fixed size instead of a library call each.
inline char* put(char* w, const std::string& x) {
  const size_t n = x.size();
  const char* p = x.data();
  if (n >= 8 && n <= 16) {
    std::memcpy(w, p, 8);
    std::memcpy(w + n - 8, p + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(w, p, 4);
    std::memcpy(w + n - 4, p + n - 4, 4);
  } else if (n < 4) {
    for (size_t k = 0; k < n; ++k) w[k] = p[k];
  } else {
    std::memcpy(w, p, n);
  }
  return w + n;
}

// With `shape`, the places a shaped statement numbers anew are noted in out.shapePlaces.
std::string emit(const Toks& t, Translation& out, const std::map<std::string, BindTarget>& targets,
                 const std::vector<ColumnSpec>* writes = nullptr, ShapeEmit* shape = nullptr) {
  std::map<std::string, size_t> index;  // of binds: few per statement
  // The text is written into room measured first: a large statement's text is made once, at
  // its size, and kept at it.
  size_t places = 0, bytes = 0, literals = 0;
  t.each([&](const Token& k) {
    places += k.kind == TokenKind::Bind;
    literals += shape && k.literal;
    bytes += 1 + (k.kind == TokenKind::Identifier ? k.value.size() : k.kind == TokenKind::Bind ? 0 : k.text.size());
  });
  size_t digits = 1;
  for (size_t most = out.params.size() + places; most >= 10; most /= 10) ++digits;
  bytes += places * (1 + digits);
  out.params.reserve(out.params.size() + places);
  if (shape) out.shapePlaces.reserve(places + literals);
  std::string s(bytes, '\0');
  char* const begin = s.data();
  char* w = begin;
  auto number = [&w](size_t n) {
    *w++ = '?';
    w = std::to_chars(w, w + 24, n).ptr;
  };
  t.each([&](const Token& k) {
    if (w != begin) *w++ = ' ';
    if (shape) {
      shape->see(k);
      const bool placed = shape->place(k);
      shape->previous = &k;
      if (placed) {
        const uint32_t at = static_cast<uint32_t>(w - begin);
        out.shapePlaces.push_back({at, static_cast<uint32_t>(k.text.size()), k.literal, 0});
      }
    }
    switch (k.kind) {
      case TokenKind::Identifier: w = put(w, k.value); break;
      case TokenKind::Bind: {
        // A bind written into a column has a parameter of its own per kind of column, fitted
        // when bound; its other places take it as given.
        const ColumnSpec* ws = writes && k.write ? &(*writes)[k.write - 1] : nullptr;
        auto [it, fresh] = index.emplace(ws ? k.value + '\x02' + specText(*ws) : k.value, out.params.size() + 1);
        if (fresh) {
          ParamSlot slot{k.value, BindTarget::None};
          auto tg = targets.find(k.value);
          if (tg != targets.end()) slot.target = tg->second;
          if (ws) slot.write = std::make_shared<const ColumnSpec>(*ws);
          out.params.push_back(std::move(slot));
        }
        char* const at = w;
        number(it->second);
        if (shape)
          out.shapePlaces.push_back({static_cast<uint32_t>(at - begin), static_cast<uint32_t>(w - at), 0,
                                     static_cast<uint32_t>(it->second)});
        break;
      }
      default: w = put(w, k.text);
    }
  });
  s.resize(static_cast<size_t>(w - begin));
  return s;
}

// Oracle's result-column names for the items of the SELECT at `select` (empty for *).
std::vector<std::string> resultNames(Context& cx, const Toks& t, size_t select) {
  Branch br = branchAt(t, select);
  std::vector<std::string> names;
  for (auto [b, e] : splitTop(t, itemsStart(t, select), br.from, ",")) {
    if (b >= e || isOp(t[e - 1], "*")) {
      names.emplace_back();
      continue;
    }
    size_t a = aliasStart(t, b, e);
    if (a < e) {
      names.push_back(t[e - 1].value);
      continue;
    }
    bool ref = isName(t[b]);
    for (size_t k = b + 1; k < e && ref; k += 2) ref = isOp(t[k], ".") && k + 1 < e && isName(t[k + 1]);
    if (ref) {
      names.push_back(t[e - 1].value);
      continue;
    }
    std::string n;
    for (size_t k = b; k < e; ++k) {
      cx.decidedBy(t[k]);  // the column is named after the literal's text
      n += t[k].kind == TokenKind::String ? t[k].text : upperAscii(t[k].text);
    }
    names.push_back(n);
  }
  return names;
}

// Gives every item of the branch an explicit AS "NAME"; records which carry dates.
void nameItems(Context& cx, Toks& t, size_t select, const std::vector<std::string>* names) {
  Branch br = branchAt(t, select);
  auto items = splitTop(t, itemsStart(t, select), br.from, ",");
  struct Rename {
    size_t from, to;
    std::string name;
  };
  std::vector<Rename> renames;  // in order, applied in one pass
  renames.reserve(items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    auto [b, e] = items[k];
    if (b >= e || isOp(t[e - 1], "*")) continue;
    size_t a = aliasStart(t, b, e);
    std::string name;
    if (names && k < names->size()) name = (*names)[k];
    else if (a < e) name = t[e - 1].value;
    else if (isName(t[e - 1])) name = upperAscii(t[e - 1].value);
    if (isDateExpr(cx, t, b, a) && !name.empty()) cx.out.dateNames.insert(name);
    if (!names || name.empty()) continue;
    renames.push_back({a, e, std::move(name)});
  }
  // From the last: the places of the earlier ones stay.
  for (size_t k = renames.size(); k-- > 0;) {
    const Rename& r = renames[k];
    t.erase(t.begin() + static_cast<long>(r.from), t.begin() + static_cast<long>(r.to));
    t.insert(t.begin() + static_cast<long>(r.from), {ident("AS"), quoted(r.name)});
  }
}

size_t topSelect(const Toks& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (isOp(t[i], "(") && !(i + 1 < t.size() && isWord(t[i + 1], "SELECT") && i == 0)) {
      if (i == 0) continue;
      i = closeOf(t, i);
      continue;
    }
    if (isWord(t[i], "SELECT")) return i;
  }
  return t.size();
}

// The constructs every query and DML statement goes through.
// SELECT ... FOR UPDATE: SQLite locks the whole database on write, nothing to ask for.
void dropForUpdate(Toks& t) {
  int depth = 0;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (isOp(t[i], "(")) ++depth;
    else if (isOp(t[i], ")")) --depth;
    else if (depth == 0 && isWord(t[i], "FOR") && isWord(t[i + 1], "UPDATE")) {
      t.resize(i);
      return;
    }
  }
}

std::string rewriteStatement(Context& cx, Toks& t, bool nameColumns) {
  dropForUpdate(t);
  size_t top = nameColumns ? topSelect(t) : t.size();
  std::vector<std::string> names;
  if (top < t.size()) names = resultNames(cx, t, top);
  if (nameColumns && rewriteConnectBy(t)) {
    // The walk's query names the same columns.
    size_t again = topSelect(t);
    if (again < t.size() && names.size() != resultNames(cx, t, again).size()) names.clear();
  }
  rewriteFunctions(cx, t);
  rewriteNames(cx, t);
  rewriteOuterJoins(cx, t);
  rewriteRownum(cx, t);
  rewriteOrderBy(cx, t);
  rewriteSetOperators(t);
  rewriteOperators(cx, t);
  rewriteWrites(cx, t);
  findBindTargets(cx, t);
  rewriteAdditions(cx, t);
  unqualifySet(t);
  // Inner queries first, so that outer references to their date columns are known.
  size_t topAfter = nameColumns ? topSelect(t) : t.size();
  for (const Branch& br : branches(t))
    if (br.select != topAfter) nameItems(cx, t, br.select, nullptr);
  if (topAfter < t.size()) nameItems(cx, t, topAfter, &names);
  rewriteDateText(cx, t);
  alignUnionBranches(t);
  std::optional<ShapeEmit> shape;
  if (cx.shapeLiterals && !cx.numericTwin)
    shape.emplace(ShapeEmit{cx.shapeSql, *cx.shapeLiterals, cx.literalDecides, std::vector<char>(cx.shapeLiterals->size(), 0)});
  std::string sqlite = emit(t, cx.out, cx.bindTargets, &cx.bindWrites, shape ? &*shape : nullptr);
  for (ParamSlot& slot : cx.out.params)
    if (cx.textCompared.count(slot.key)) slot.textCompared = true;
  if (shape) {
    bool all = shape->ok;
    for (char seen : shape->seen) all = all && seen;
    if (!all) cx.out.shapePlaces.clear();
  }
  return sqlite;
}

// A bind compared with a character column may hold a number: the statement then has a twin
// that reads those columns as numbers.
// The buffer of the last statement's tokens, kept for the next one: a large statement's
// tokens then land in memory already mapped.
thread_local std::vector<Token> spareTokens;

struct RecycleTokens {
  Toks& t;
  ~RecycleTokens() {
    if (t.capacity() > spareTokens.capacity()) spareTokens = t.release();
  }
};

Toks statementTokens(const std::string& sql) {
  std::vector<Token> all = std::move(spareTokens);
  spareTokens = {};
  tokenize(sql, all);
  std::erase_if(all, [](const Token& k) { return k.kind == TokenKind::Comment; });
  Toks t(std::move(all));
  while (!t.empty() && (isOp(t.back(), ";") || isOp(t.back(), "/"))) t.pop_back();
  return t;
}

// The statement is read again rather than kept: few statements have a twin.
void numericTwin(ConnectionImplBase& c, const std::string& sql, Context& cx, bool nameColumns) {
  if (cx.textCompared.empty() || cx.numericTwin) return;
  auto twin = std::make_shared<Translation>();
  twin->kind = cx.out.kind;
  twin->returning = cx.out.returning;
  Context tcx{c, *twin};
  tcx.numericTwin = true;
  Toks t = statementTokens(sql);
  twin->sqlite = rewriteStatement(tcx, t, nameColumns);
  cx.out.numeric = twin;
}

std::string qualified(ConnectionImplBase& c, const Toks& t, size_t& i) {
  // A statement cut short before its object's name ("CREATE SEQUENCE").
  if (i >= t.size()) throw Error(903, "invalid table name");
  std::string first = t[i].value;
  if (i + 2 < t.size() && isOp(t[i + 1], ".") && isName(t[i + 2])) {
    std::string second = t[i + 2].value;
    i += 3;
    return upperAscii(first) + "." + upperAscii(second);
  }
  ++i;
  return c.session.user + "." + upperAscii(first);
}

std::string tableName(ConnectionImplBase& c, const Toks& t, size_t& i) {
  size_t start = i;
  std::string q = qualified(c, t, i);
  if (i == start + 1) {
    // Unqualified: the table the name finds, as queries would.
    if (TableInfo* ti = c.catalog.resolve(c.db, "", t[start].value, c.session.user)) return ti->sqliteName;
  }
  return q;
}

std::string quote(const std::string& s) { return "\"" + s + "\""; }

int64_t numberAfter(const Toks& t, size_t i) {
  bool neg = i < t.size() && isOp(t[i], "-");
  if (neg) ++i;
  if (i >= t.size() || t[i].kind != TokenKind::Number) throw Error(933, "SQL command not properly ended");
  int64_t v = std::stoll(t[i].text);
  return neg ? -v : v;
}

void createSequence(ConnectionImplBase& c, const Toks& t, size_t i, Translation& out) {
  out.kind = Kind::CreateSequence;
  out.name = qualified(c, t, i);
  int64_t inc = 1, start = 1;
  bool startSet = false;
  for (; i < t.size(); ++i) {
    if (isWord(t[i], "START") && i + 2 < t.size()) { start = numberAfter(t, i + 2); startSet = true; }
    if (isWord(t[i], "INCREMENT") && i + 2 < t.size()) inc = numberAfter(t, i + 2);
    if (isWord(t[i], "MINVALUE") && !startSet && i + 1 < t.size() && t[i + 1].kind == TokenKind::Number)
      start = numberAfter(t, i + 1);
  }
  out.start = start;
  out.increment = inc;
}

// Column definitions: Oracle types stay (SQLite keeps them as declared); CHAR/BYTE length
// semantics go, defaults become parenthesised expressions, references name tables.
std::string columnDefinitions(ConnectionImplBase& c, Toks defs) {
  Translation scratch;
  Context cx{c, scratch};
  rewriteFunctions(cx, defs);
  for (size_t i = 0; i < defs.size(); ++i) {
    if ((isWord(defs[i], "CHAR") || isWord(defs[i], "BYTE")) && i > 0 && defs[i - 1].kind == TokenKind::Number &&
        i + 1 < defs.size() && isOp(defs[i + 1], ")")) {
      defs.erase(defs.begin() + static_cast<long>(i--));
      continue;
    }
    if (isWord(defs[i], "ENABLE") || isWord(defs[i], "NOVALIDATE") || isWord(defs[i], "DISABLE")) {
      defs.erase(defs.begin() + static_cast<long>(i--));
      continue;
    }
    if (isWord(defs[i], "REFERENCES") && i + 1 < defs.size()) {
      size_t j = i + 1;
      std::string name = tableName(c, defs, j);
      defs.erase(defs.begin() + static_cast<long>(i + 1), defs.begin() + static_cast<long>(j));
      defs.insert(defs.begin() + static_cast<long>(i + 1), quoted(name));
      continue;
    }
    if (isWord(defs[i], "DEFAULT") && i + 1 < defs.size()) {
      size_t j = i + 1;
      while (j < defs.size() && !isOp(defs[j], ",") && !isOp(defs[j], ")") && !isWord(defs[j], "NOT") &&
             !isWord(defs[j], "NULL") && !isWord(defs[j], "CONSTRAINT") && !isWord(defs[j], "PRIMARY") &&
             !isWord(defs[j], "UNIQUE") && !isWord(defs[j], "CHECK") && !isWord(defs[j], "REFERENCES")) {
        if (isOp(defs[j], "(")) {
          j = closeOf(defs, j);
          if (j >= defs.size()) throw Error(907, "missing right parenthesis");
        }
        ++j;
      }
      if (j == i + 2 && defs[i + 1].kind != TokenKind::Identifier) continue;
      Toks expr(defs.begin() + static_cast<long>(i + 1), defs.begin() + static_cast<long>(j));
      rewriteNames(cx, expr);
      rewriteOperators(cx, expr);
      expr.insert(expr.begin(), op("("));
      expr.push_back(op(")"));
      defs.erase(defs.begin() + static_cast<long>(i + 1), defs.begin() + static_cast<long>(j));
      defs.insert(defs.begin() + static_cast<long>(i + 1), expr.begin(), expr.end());
      i += expr.size();
    }
  }
  return emit(defs, scratch, {});
}

// A synonym is a row of ORA$SYNONYMS: "OWNER.NAME" (PUBLIC.NAME) and the object it names.
const char* const kSynonymTable =
    "CREATE TABLE IF NOT EXISTS \"ORA$SYNONYMS\" (NAME TEXT PRIMARY KEY, TARGET TEXT NOT NULL)";

std::string sqlText(const std::string& s) {
  std::string r = "'";
  for (char ch : s) r += ch == '\'' ? std::string("''") : std::string(1, ch);
  return r + "'";
}

std::string synonymName(ConnectionImplBase& c, const Toks& t, size_t& i, bool isPublic) {
  std::string name = qualified(c, t, i);
  return isPublic ? "PUBLIC" + name.substr(name.find('.')) : name;
}

void createSynonym(ConnectionImplBase& c, Toks& t, size_t i, bool replace, bool isPublic, Translation& out) {
  const std::string name = synonymName(c, t, i, isPublic);
  if (i >= t.size() || !isWord(t[i], "FOR")) throw Error(905, "missing keyword");
  ++i;
  const std::string target = qualified(c, t, i);
  if (i + 1 < t.size() && isOp(t[i], "@") && isName(t[i + 1])) i = t.size();  // links reach this database
  if (i < t.size()) throw Error(933, "SQL command not properly ended");
  if (!replace && c.catalog.synonyms.count(name)) throw Error(955, "name is already used by an existing object");
  out.kind = Kind::Ddl;
  out.words.push_back(kSynonymTable);
  out.sqlite = "INSERT OR REPLACE INTO \"ORA$SYNONYMS\" (NAME, TARGET) VALUES (" + sqlText(name) + ", " +
               sqlText(target) + ")";
}

void create(ConnectionImplBase& c, Toks& t, const std::string& sql, Translation& out) {
  size_t i = 1;
  bool replace = false, isPublic = false;
  if (i + 1 < t.size() && isWord(t[i], "OR") && isWord(t[i + 1], "REPLACE")) replace = true, i += 2;
  while (i < t.size() && (isWord(t[i], "FORCE") || isWord(t[i], "NOFORCE") || isWord(t[i], "GLOBAL") ||
                          isWord(t[i], "TEMPORARY") || isWord(t[i], "PUBLIC")))
    isPublic = isPublic || isWord(t[i], "PUBLIC"), ++i;
  bool unique = i < t.size() && isWord(t[i], "UNIQUE");
  if (unique) ++i;
  if (i >= t.size()) throw Error(901, "invalid CREATE command");
  const std::string what = t[i].value;
  ++i;
  out.changesSchema = true;
  if (what == "SEQUENCE") return createSequence(c, t, i, out);
  if (what == "SYNONYM") return createSynonym(c, t, i, replace, isPublic, out);
  if (what == "TYPE" || what == "ROLE" || what == "USER") {
    out.kind = Kind::Ignored;
    out.changesSchema = false;
    return;
  }
  out.kind = Kind::Ddl;
  if (what == "TABLE") {
    std::string name = qualified(c, t, i);
    if (i < t.size() && isWord(t[i], "AS")) {
      Toks q(t.begin() + static_cast<long>(i + 1), t.end());
      Context cx{c, out};
      out.sqlite = "CREATE TABLE " + quote(name) + " AS " + rewriteStatement(cx, q, true);
      return;
    }
    if (i >= t.size() || !isOp(t[i], "(")) throw Error(906, "missing left parenthesis");
    size_t close = closeOf(t, i);
    Toks defs(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(std::min(close + 1, t.size())));
    out.sqlite = "CREATE TABLE " + quote(name) + " " + columnDefinitions(c, defs);
    return;
  }
  if (what == "VIEW") {
    std::string name = qualified(c, t, i);
    std::string cols;
    if (i < t.size() && isOp(t[i], "(")) {
      size_t close = closeOf(t, i);
      cols = " " + emit(Toks(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(close + 1)), out, {});
      i = close + 1;
    }
    if (i >= t.size() || !isWord(t[i], "AS")) throw Error(905, "missing keyword");
    Toks q(t.begin() + static_cast<long>(i + 1), t.end());
    for (size_t k = 0; k < q.size(); ++k)
      if (isWord(q[k], "WITH") && k + 2 < q.size() && (isWord(q[k + 1], "READ") || isWord(q[k + 1], "CHECK"))) {
        q.resize(k);
        break;
      }
    Context cx{c, out};
    std::string body = rewriteStatement(cx, q, true);
    if (replace) out.words.push_back("DROP VIEW IF EXISTS " + quote(name));
    out.sqlite = "CREATE VIEW " + quote(name) + cols + " AS " + body;
    out.dateNames.clear();
    return;
  }
  if (what == "INDEX") {
    std::string name = qualified(c, t, i);
    if (i >= t.size() || !isWord(t[i], "ON")) throw Error(969, "missing ON keyword");
    ++i;
    std::string table = tableName(c, t, i);
    if (i >= t.size() || !isOp(t[i], "(")) throw Error(906, "missing left parenthesis");
    size_t close = closeOf(t, i);
    std::string cols = emit(Toks(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(close + 1)), out, {});
    out.sqlite = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + quote(name) + " ON " +
                 quote(table) + " " + cols;
    return;
  }
  (void)sql;
  throw Error(901, "invalid CREATE command");
}

void drop(ConnectionImplBase& c, Toks& t, Translation& out) {
  if (t.size() < 3) throw Error(950, "invalid DROP option");
  const std::string what = t[1].value;
  size_t i = 2;
  out.changesSchema = true;
  if (what == "SYNONYM" || (what == "PUBLIC" && isWord(t[2], "SYNONYM"))) {
    const bool isPublic = what == "PUBLIC";
    i += isPublic;
    const std::string name = synonymName(c, t, i, isPublic);
    if (!c.catalog.synonyms.count(name))
      throw isPublic ? Error(1432, "public synonym to be dropped does not exist")
                     : Error(1434, "private synonym to be dropped does not exist");
    out.kind = Kind::Ddl;
    out.sqlite = "DELETE FROM \"ORA$SYNONYMS\" WHERE NAME = " + sqlText(name);
    return;
  }
  if (what == "SEQUENCE") {
    out.kind = Kind::DropSequence;
    out.name = qualified(c, t, i);
    return;
  }
  out.kind = Kind::Ddl;
  if (what == "TABLE" || what == "VIEW") {
    out.sqlite = "DROP " + what + " " + quote(tableName(c, t, i));
    return;
  }
  if (what == "INDEX") {
    out.sqlite = "DROP INDEX " + quote(qualified(c, t, i));
    return;
  }
  out.kind = Kind::Ignored;
}

void alter(ConnectionImplBase& c, Toks& t, Translation& out) {
  if (t.size() > 4 && isWord(t[1], "SESSION") && isWord(t[2], "SET")) {
    out.kind = Kind::AlterSession;
    for (size_t i = 3; i + 2 < t.size(); i += 3) {
      if (!isOp(t[i + 1], "=")) throw Error(922, "missing or invalid option");
      out.words.push_back(t[i].value);
      out.words.push_back(t[i + 2].kind == TokenKind::String ? t[i + 2].value : t[i + 2].text);
    }
    return;
  }
  if (t.size() > 3 && isWord(t[1], "TABLE")) {
    size_t i = 2;
    std::string table = quote(tableName(c, t, i));
    out.kind = Kind::Ddl;
    out.changesSchema = true;
    if (i < t.size() && isWord(t[i], "ADD")) {
      ++i;
      Toks defs;
      if (i < t.size() && isOp(t[i], "(")) defs.assign(t.begin() + static_cast<long>(i + 1), t.begin() + static_cast<long>(closeOf(t, i)));
      else defs.assign(t.begin() + static_cast<long>(i), t.end());
      auto cols = splitTop(defs, 0, defs.size(), ",");
      for (size_t k = 0; k < cols.size(); ++k) {
        Toks one(defs.begin() + static_cast<long>(cols[k].first), defs.begin() + static_cast<long>(cols[k].second));
        std::string sqlCol = columnDefinitions(c, one);
        std::string stmt = "ALTER TABLE " + table + " ADD COLUMN " + sqlCol;
        if (k + 1 < cols.size()) out.words.push_back(stmt);
        else out.sqlite = stmt;
      }
      return;
    }
    if (i + 1 < t.size() && isWord(t[i], "DROP") && isWord(t[i + 1], "COLUMN") && i + 2 < t.size()) {
      out.sqlite = "ALTER TABLE " + table + " DROP COLUMN " + upperAscii(t[i + 2].value);
      return;
    }
    if (i + 1 < t.size() && isWord(t[i], "RENAME") && isWord(t[i + 1], "COLUMN")) {
      Toks rest(t.begin() + static_cast<long>(i), t.end());
      out.sqlite = "ALTER TABLE " + table + " " + emit(rest, out, {});
      return;
    }
    // MODIFY and constraint changes: SQLite keeps declared types as written; nothing to do.
    out.kind = Kind::Ignored;
    return;
  }
  out.kind = Kind::Ignored;
}
}  // namespace

// The rewrites walk from a parenthesis to its pair: an unpaired one is refused first.
static void checkParentheses(const Toks& t) {
  long depth = 0;
  for (const Token& k : t) {
    if (isOp(k, "(")) ++depth;
    else if (isOp(k, ")") && --depth < 0) throw Error(933, "SQL command not properly ended");
  }
  if (depth > 0) throw Error(907, "missing right parenthesis");
}

// The rewrites walk an expression once per operator and nesting, and the database evaluates
// an expression tree at most 1000 levels deep: a deeper one (a chain of thousands of
// operators, thousands of nested parentheses) is refused here, at once, with the database's
// own answer, instead of after minutes of rewriting.
static void checkDepth(const Toks& t) {
  constexpr long kMaxDepth = 1000;
  std::vector<long> chain{0};  // operators of the expression open at each parenthesis
  long depth = 0;              // levels of the tree: parentheses plus the chains around them
  auto refuse = [] {
    throw Error(604, "error occurred at recursive SQL level 1: Expression tree is too large (maximum depth 1000)");
  };
  for (const Token& k : t) {
    if (isOp(k, "(")) {
      chain.push_back(0);
      if (++depth > kMaxDepth) refuse();
    } else if (isOp(k, ")")) {
      depth -= 1 + chain.back();
      chain.pop_back();
    } else if (isOp(k, "+") || isOp(k, "-") || isOp(k, "*") || isOp(k, "/")) {
      ++chain.back();
      if (++depth > kMaxDepth) refuse();
    } else if (k.kind == TokenKind::Operator || k.kind == TokenKind::Identifier) {
      // A list separator, comparison or keyword ends the chain: what follows is a new operand.
      if (k.kind == TokenKind::Identifier && !isWord(k, "AND") && !isWord(k, "OR") && !isWord(k, "SELECT") &&
          !isWord(k, "FROM") && !isWord(k, "WHERE") && !isWord(k, "THEN") && !isWord(k, "ELSE") &&
          !isWord(k, "WHEN") && !isWord(k, "END"))
        continue;  // a name or a function: part of its operand
      if (k.kind == TokenKind::Operator && (isOp(k, ".") || isOp(k, "||")))
        continue;
      depth -= chain.back();
      chain.back() = 0;
    }
  }
}

std::shared_ptr<Translation> translate(ConnectionImplBase& c, const std::string& sql) {
  auto out = std::make_shared<Translation>();
  if (isBlock(sql)) {
    out->kind = Kind::Block;
    return out;
  }
  Toks t = statementTokens(sql);
  RecycleTokens recycle{t};
  // The literals, numbered as literalShape finds them.
  std::string shapeText;
  std::vector<Literal> literals;
  bool numbered = literalShape(sql, shapeText, literals);
  if (numbered) {
    size_t next = 0;
    for (size_t i = 0; i < t.size() && numbered; ++i) {
      Token& k = t[i];
      if (k.kind != TokenKind::String && k.kind != TokenKind::Number) continue;
      if (next < literals.size() && literals[next].offset == k.offset) k.literal = static_cast<uint32_t>(++next);
      else numbered = k.kind == TokenKind::String && (k.value.empty() || (i > 0 && t[i - 1].kind == TokenKind::Identifier &&
                                                                         t[i - 1].offset + t[i - 1].text.size() == k.offset));
    }
    numbered = numbered && next == literals.size();
  }
  if (t.empty()) throw Error(900, "invalid SQL statement");
  checkParentheses(t);
  checkDepth(t);
  {
    size_t i = 1;
    if (isWord(t[0], "CREATE")) {
      if (i + 1 < t.size() && isWord(t[i], "OR") && isWord(t[i + 1], "REPLACE")) i += 2;
      while (i < t.size() && (isWord(t[i], "EDITIONABLE") || isWord(t[i], "NONEDITIONABLE"))) ++i;
      if (i < t.size() && (isWord(t[i], "FUNCTION") || isWord(t[i], "PROCEDURE") || isWord(t[i], "PACKAGE") ||
                           isWord(t[i], "TRIGGER"))) {
        out->kind = Kind::CreateProgram;
        out->changesSchema = true;
        return out;
      }
    }
  }
  for (const Token& k : t)
    if (isOp(k, ";")) throw Error(911, "invalid character");
  size_t lead = 0;
  while (lead < t.size() && isOp(t[lead], "(")) ++lead;
  const Token& first = t[lead];
  const std::string w = first.kind == TokenKind::Identifier ? first.value : "";
  Context cx{c, *out};
  if (numbered) {
    cx.shapeSql = sql;
    cx.shapeLiterals = &literals;
    cx.literalDecides.assign(literals.size(), 0);
  }
  if (w == "SELECT" || w == "WITH") {
    out->kind = Kind::Query;
    out->sqlite = rewriteStatement(cx, t, true);
    numericTwin(c, sql, cx, true);
  } else if (w == "MERGE") {
    out->kind = Kind::Merge;
    out->words = mergeStatements(t);
  } else if (w == "INSERT" && t.size() > 2 && (isWord(t[1], "ALL") || isWord(t[1], "FIRST"))) {
    out->kind = Kind::Merge;
    out->words = insertAllStatements(t);
  } else if (w == "INSERT" || w == "UPDATE" || w == "DELETE") {
    out->kind = Kind::Dml;
    int depth = 0;
    for (const Token& k : t) {
      if (isOp(k, "(")) ++depth;
      else if (isOp(k, ")")) --depth;
      else if (depth == 0 && isWord(k, "RETURNING")) out->returning = true;
    }
    out->sqlite = rewriteStatement(cx, t, false);
    numericTwin(c, sql, cx, false);
    if (cx.targetTable && cx.targetTable->database.empty()) {
      out->triggerTable = statementTriggers(c, cx.targetTable->sqliteName);
      out->triggerEvent = w[0];
      if (out->numeric) out->numeric->triggerTable = out->triggerTable, out->numeric->triggerEvent = w[0];
    }
  } else if (w == "CREATE") {
    create(c, t, sql, *out);
  } else if (w == "DROP") {
    drop(c, t, *out);
  } else if (w == "ALTER") {
    alter(c, t, *out);
  } else if (w == "TRUNCATE" && t.size() >= 3) {
    size_t i = 2;
    out->kind = Kind::Dml;
    out->sqlite = "DELETE FROM \"" + tableName(c, t, i) + "\"";
  } else if (w == "COMMENT" || w == "GRANT" || w == "REVOKE" || w == "ANALYZE") {
    out->kind = Kind::Ignored;
  } else if (w == "SET" && t.size() >= 3 && isWord(t[1], "ROLE")) {
    out->kind = Kind::SetRole;
    for (size_t i = 2; i < t.size() && !isWord(t[i], "IDENTIFIED"); ++i)
      if (isName(t[i])) out->words.push_back(t[i].value);
  } else if (w == "SET" && t.size() >= 2 && isWord(t[1], "TRANSACTION")) {
    out->kind = Kind::SetTransaction;
  } else if (w == "COMMIT") {
    out->kind = Kind::Commit;
  } else if (w == "ROLLBACK" && !(t.size() > 1 && isWord(t[1], "TO"))) {
    out->kind = Kind::Rollback;
  } else if (w == "ROLLBACK" || w == "SAVEPOINT") {
    out->kind = Kind::Savepoint;
    size_t last = t.size() - 1;
    out->sqlite = (w == "SAVEPOINT" ? "SAVEPOINT " : "ROLLBACK TO ") + quote(upperAscii(t[last].value));
  } else {
    throw Error(900, "invalid SQL statement");
  }
  if (!out->shapePlaces.empty()) {
    if ((out->kind != Kind::Query && out->kind != Kind::Dml) || out->numeric || out->returning ||
        !out->tableFunctions.empty()) {
      out->shapePlaces.clear();
    } else {
      out->literalFits = std::move(cx.fits);
    }
  }
  out->shapePlaces.shrink_to_fit();
  return out;
}

std::shared_ptr<Translation> shapedTranslation(Translation& tr) {
  if (tr.shaped || tr.shapePlaces.empty()) return tr.shaped;
  auto sh = std::make_shared<Translation>();
  sh->kind = tr.kind;
  sh->dateNames = tr.dateNames;
  sh->triggerTable = tr.triggerTable;
  sh->triggerEvent = tr.triggerEvent;
  // The text again with each place numbered in the order the places come, a literal or a
  // parameter taking one number wherever it is repeated.
  uint32_t literals = 0;
  for (const Translation::ShapePlace& p : tr.shapePlaces) literals = std::max(literals, p.literal);
  std::vector<size_t> literalAt(literals + 1, 0), paramAt(tr.params.size() + 1, 0);
  const std::string& from = tr.sqlite;
  std::string& s = sh->sqlite;
  s.reserve(from.size() + tr.shapePlaces.size() * 8);
  size_t copied = 0;
  for (const Translation::ShapePlace& p : tr.shapePlaces) {
    s.append(from, copied, p.at - copied);
    copied = p.at + p.length;
    size_t& at = p.literal ? literalAt[p.literal] : paramAt[p.param];
    if (!at) {
      if (p.literal) {
        ParamSlot slot;
        slot.key = "\x01" + std::to_string(p.literal);
        slot.literal = p.literal;
        sh->params.push_back(std::move(slot));
      } else {
        sh->params.push_back(tr.params[p.param - 1]);
      }
      at = sh->params.size();
    }
    char digits[24];
    s += '?';
    s.append(digits, std::to_chars(digits, digits + sizeof digits, at).ptr);
  }
  s.append(from, copied);
  tr.shaped = sh;
  return sh;
}

}  // namespace sqlengine
