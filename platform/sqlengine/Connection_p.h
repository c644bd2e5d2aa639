#pragma once
// The embedded connection's state: its statement cache, open cursors, literal shapes and the
// statement machinery (Connection::Impl), shared by the files of the connection.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <thread>
#include <utility>

#include "platform/sqlengine/Front.h"
#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"
#include "platform/sqlengine/plsql/Block.h"

namespace sqlengine {

// Long enough for another program's transaction of a few thousand rows.
constexpr int kBusyMilliseconds = 8000;


using Kind = Translation::Kind;


// One parameter as a run binds it: where its value is and, for a value written into a column,
// what the column takes, side by side for the parameters of a statement.
struct BindStep {
  const Value* value = nullptr;  // in the Binds object; null for a literal of a shape
  uint32_t literal = 0;
  ColumnSpec::Kind kind = ColumnSpec::Kind::None;  // of the column written, None when not written
  int scale = 0;
  int64_t integerLimit = 0;
  // NUMBER(p,s) with 0 <= s <= 22: 10^s, and the size a value must stay under (fitNumber's
  // test); 0 when the column takes numbers only through fitNumber.
  double scaleFactor = 0, sizeLimit = 0;
  const ParamSlot* slot = nullptr;
};

// A translated statement with its prepared SQLite statement and result columns.
struct Prepared {
  std::shared_ptr<Translation> tr;
  sqlite3_stmt* stmt = nullptr;
  std::vector<Column> columns;
  bool typed = false;  // every column's kind known when compiled (kinds are only ever learnt)
  std::vector<char> dateColumn;
  std::vector<Value> values;  // the current row, reused from run to run
  std::string key;            // the text it answers, when cached
  std::vector<size_t> order;  // parameters by key
  // Where the values of the last Binds object are, while its names stay the same.
  uint64_t bindsIdentity = 0;
  std::vector<BindStep> plan;
  bool inUse = false;
  // A DML statement that runs as it is: no numeric twin, statement triggers or table functions.
  bool plain = false;
  bool filled = false;  // its table functions' rows were just written for this run
  // The tables it reads and writes, as the database named them while compiling it; a
  // statement calling stored programs may read any table.
  std::vector<std::string> reads, writes;
  bool readsAny = false;
  std::vector<Value> literals;  // of a statement of a shape: this run's literals, in order
  ~Prepared() { sqlite3_finalize(stmt); }
};

inline void addTable(std::vector<std::string>& tables, const char* name) {
  if (!name) return;
  for (const std::string& t : tables)
    if (sqlite3_stricmp(t.c_str(), name) == 0) return;
  tables.emplace_back(name);
}

inline bool sharesTable(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& x : a)
    for (const std::string& y : b)
      if (sqlite3_stricmp(x.c_str(), y.c_str()) == 0) return true;
  return false;
}

// Installed once: setting an authorizer makes the database compile every statement again.
// It only listens while a statement of the engine is being prepared.
inline int authorize(void* arg, int code, const char* a, const char* b, const char*, const char*) {
  Prepared* p = *static_cast<Prepared**>(arg);
  if (!p) return SQLITE_OK;
  switch (code) {
    case SQLITE_READ: addTable(p->reads, a); break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: addTable(p->writes, a); break;
    case SQLITE_FUNCTION:
      if (b && (sqlite3_stricmp(b, "ORA_CALL") == 0 || sqlite3_stricmp(b, "ORA_TRIGGER") == 0)) p->readsAny = true;
      break;
    default: break;
  }
  return SQLITE_OK;
}

// A statement of the engine's own, finalised with its owner.
struct OwnStatement {
  sqlite3_stmt* st = nullptr;
  OwnStatement() = default;
  OwnStatement(const OwnStatement&) = delete;
  OwnStatement& operator=(const OwnStatement&) = delete;
  ~OwnStatement() { sqlite3_finalize(st); }
  void prepare(sqlite3* db, const std::string& sql) {
    sqlite3_finalize(st);
    st = nullptr;
    sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  }
};

// The temporary table of one table function use, kept from run to run: only its rows change.
struct TempTable {
  std::string create;  // as the table was made, and as the catalogue keeps it
  std::string stored;
  OwnStatement clear, insert;
  std::shared_ptr<Prepared> args;
};

// A live cursor. Before a write the connection has every cursor whose statement may still
// step and reads a table the write changes read the rest of its rows into memory (every
// cursor before DDL or a rollback): a cursor then gives the rows as they were when it was
// opened, as Oracle's do, and SQLite never reads a table that is being changed (or dropped,
// or rolled back) under a pending statement. Reads and other tables' writes leave it be.
struct OpenCursor {
  virtual ~OpenCursor() = default;
  virtual void readRest() noexcept = 0;
  virtual bool readsAnyOf(const std::vector<std::string>& tables) const noexcept = 0;
  virtual void detach() noexcept = 0;  // the connection goes; the cursor keeps what it read
  OpenCursor* prev = nullptr;
  OpenCursor* next = nullptr;
};

// Statements that differ only in their literals run one translation and one compiled
// statement, the literals bound in their places.
struct Shape {
  std::shared_ptr<Translation> tr;
  std::vector<std::pair<uint32_t, ColumnSpec>> fits;  // literals that must fit their column
  std::vector<Column> columns;  // as the first statement of the shape gave them
  size_t literals = 0;
  std::shared_ptr<Prepared> prepared;
  bool checked = false;  // the compiled shape gave the same columns
};

// A literal fits its column as the one the shape was made from did: the common cases without
// converting it.
inline bool literalStillFits(const std::string& sql, const Literal& l, const ColumnSpec& spec, const Nls& nls) {
  const char* p = sql.data() + l.offset;
  if (l.kind == 's') {
    if (spec.kind == ColumnSpec::Kind::Varchar && l.length - 2 <= static_cast<uint32_t>(spec.length)) return true;
    std::string value;
    for (uint32_t k = 1; k + 1 < l.length; ++k) {
      value += p[k];
      if (p[k] == '\'') ++k;
    }
    return literalFitsColumn(false, value, spec, nls);
  }
  if (spec.kind == ColumnSpec::Kind::Number && spec.scale >= 0) {
    uint32_t k = 0;
    int64_t whole = 0;
    for (; k < l.length && p[k] >= '0' && p[k] <= '9'; ++k) whole = whole * 10 + (p[k] - '0');
    int fraction = 0;
    bool plain = k == l.length || p[k] == '.';
    if (plain && k < l.length) {
      uint32_t last = l.length;
      while (last > k + 1 && p[last - 1] == '0') --last;
      fraction = static_cast<int>(last - k - 1);
      for (uint32_t j = k + 1; j < l.length; ++j) plain = plain && p[j] >= '0' && p[j] <= '9';
    }
    if (plain && k <= 18 && fraction <= spec.scale && (spec.integerLimit == 0 || whole < spec.integerLimit)) return true;
  }
  return literalFitsColumn(l.kind != 's', std::string(p, l.length), spec, nls);
}

inline Value literalValue(const std::string& sql, const Literal& l) {
  const char* p = sql.data() + l.offset;
  if (l.kind == 'i') {
    int64_t v = 0;
    for (uint32_t k = 0; k < l.length; ++k) v = v * 10 + (p[k] - '0');
    return Value::integer(v);
  }
  if (l.kind == 'r') return Value::number(std::strtod(std::string(p, l.length).c_str(), nullptr));
  Value v;
  v.type = Type::Text;
  v.s.reserve(l.length - 2);
  for (uint32_t k = 1; k + 1 < l.length; ++k) {
    v.s += p[k];
    if (p[k] == '\'') ++k;
  }
  return v;
}

struct Connection::Impl : ConnectionImplBase, Front {
  OpenCursor* openCursors = nullptr;  // a list through the cursors' own links
  std::unordered_map<std::string, Shape> shapes;  // by literalShape's text
  std::string shapeText;  // scratch of byShape
  std::vector<Literal> shapeLiterals;
  std::unordered_map<std::string, std::shared_ptr<Translation>> translations;
  std::unordered_map<std::string, std::shared_ptr<Prepared>> statements;
  std::shared_ptr<Prepared> last;  // the statement run last: loops repeat one text
  std::unordered_map<std::string, TempTable> tempTables;  // by name
  OwnStatement tempSchema;  // the catalogue's text of a temporary table
  bool userTransaction = false;
  int blockDepth = 0;
  int queriesStepping = 0;  // queries whose rows are being computed: their programs may not write
  Prepared* preparing = nullptr;  // the statement whose tables the authorizer lists
  int cascades = -1;  // whether a foreign key changes other tables (-1: not looked yet)
  // What statements keep per link, put aside while statements run at another (LinkScope): the
  // caches of the texts (a text names other tables there) and the linked session's package state.
  struct LinkCaches {
    std::unordered_map<std::string, Shape> shapes;
    std::unordered_map<std::string, std::shared_ptr<Translation>> translations;
    std::unordered_map<std::string, std::shared_ptr<Prepared>> statements;
    std::shared_ptr<Prepared> last;
    std::map<std::string, Value> packageState;
    void swapWith(Impl& m) {
      std::swap(shapes, m.shapes);
      std::swap(translations, m.translations);
      std::swap(statements, m.statements);
      std::swap(last, m.last);
      std::swap(packageState, m.session.packageState);
    }
  };
  std::map<std::string, LinkCaches> asideByLink;

  ~Impl() {
    readAhead();
    while (openCursors) openCursors->detach();
    asideByLink.clear();
    statements.clear();
    ownStatements.clear();
    if (db) sqlite3_close_v2(db);
  }

  // Every live cursor is listed, so that it can read ahead and be detached.
  void readAhead() {
    for (OpenCursor* c = openCursors; c;) {
      OpenCursor* following = c->next;
      c->readRest();
      c = following;
    }
  }

  // Before a statement that writes: the cursors reading what it changes keep their rows.
  void secureFor(const Prepared& w) {
    if (openCursors && !w.writes.empty()) [[unlikely]] secureWrites(w);
  }

  [[gnu::noinline]] void secureWrites(const Prepared& w) {
    if (foreignKeyActions()) return readAhead();
    for (OpenCursor* c = openCursors; c;) {
      OpenCursor* following = c->next;
      if (c->readsAnyOf(w.writes)) c->readRest();
      c = following;
    }
  }

  void secureTables(const std::vector<std::string>& tables) {
    for (OpenCursor* c = openCursors; c;) {
      OpenCursor* following = c->next;
      if (c->readsAnyOf(tables)) c->readRest();
      c = following;
    }
  }

  // ON DELETE / ON UPDATE actions write tables the statement does not name.
  bool foreignKeyActions() {
    if (cascades < 0) {
      sqlite3_stmt* st = nullptr;
      cascades = 1;
      if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND (upper(sql) LIKE '%ON DELETE%' "
                                 "OR upper(sql) LIKE '%ON UPDATE%') LIMIT 1", -1, &st, nullptr) == SQLITE_OK)
        cascades = sqlite3_step(st) == SQLITE_ROW ? 1 : 0;
      sqlite3_finalize(st);
    }
    return cascades == 1;
  }

  void listOpen(OpenCursor* c) {
    c->next = openCursors;
    if (openCursors) openCursors->prev = c;
    openCursors = c;
  }

  void unlistOpen(OpenCursor* c) {
    if (c->prev) c->prev->next = c->next;
    else if (openCursors == c) openCursors = c->next;
    else return;  // not listed
    if (c->next) c->next->prev = c->prev;
    c->prev = c->next = nullptr;
  }

  void exec(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string msg = err ? err : sqlite3_errstr(rc);
      sqlite3_free(err);
      throw Error(604, "error occurred at recursive SQL level 1: " + msg);
    }
  }

  void schemaChanged() {
    cascades = -1;
    programColumns.clear();
    ownStatements.clear();
    shapes.clear();
    last.reset();
    catalog.invalidate();
    for (auto& [name, linked] : links) linked.invalidate();
    loadSynonyms();
    translations.clear();
    statements.clear();
    for (auto& [name, aside] : asideByLink) {
      aside.shapes.clear();
      aside.translations.clear();
      aside.statements.clear();
      aside.last.reset();
    }
  }

  // The synonyms of the database, for the names of tables and programs.
  void loadSynonyms() {
    std::map<std::string, std::string> found;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT NAME, TARGET FROM \"ORA$SYNONYMS\"", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        found[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    catalog.synonyms = std::move(found);
  }

  std::shared_ptr<Translation> translation(const std::string& sql) {
    auto it = translations.find(sql);
    if (it != translations.end()) return it->second;
    auto tr = translate(*this, sql);
    if (translations.size() > 4000) translations.clear();
    translations.emplace(sql, tr);
    return tr;
  }

  void describe(Prepared& p) {
    int n = sqlite3_column_count(p.stmt);
    p.columns.resize(static_cast<size_t>(n));
    p.dateColumn.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
      Column& c = p.columns[static_cast<size_t>(i)];
      c.name = sqlite3_column_name(p.stmt, i);
      const char* decl = sqlite3_column_decltype(p.stmt, i);
      std::string d = decl ? upperAscii(decl) : "";
      std::string base = d.substr(0, d.find('('));
      while (!base.empty() && base.back() == ' ') base.pop_back();
      if (size_t open = d.find('('); open != std::string::npos) {
        c.size = std::atoi(d.c_str() + open + 1);
        if (size_t comma = d.find(',', open); comma != std::string::npos) c.scale = std::atoi(d.c_str() + comma + 1);
        else if (base == "NUMBER") c.scale = 0;
      }
      if (base == "INTEGER" || base == "INT") base = "NUMBER", c.scale = 0;
      c.declType = base;
      if (base == "DATE" || (base.empty() && p.tr->dateNames.count(c.name))) {
        c.type = Type::Date;
        if (base.empty()) c.declType = "DATE";
      } else if (base == "NUMBER" || base == "NUMERIC" || base == "FLOAT" || base == "DECIMAL") {
        c.type = c.scale == 0 ? Type::Integer : Type::Number;
      } else if (base == "VARCHAR2" || base == "VARCHAR" || base == "CHAR" || base == "CLOB" || base == "NCHAR" ||
                 base == "NVARCHAR2" || base == "TEXT" || base == "LONG") {
        c.type = Type::Text;
      } else if (base == "BLOB" || base == "RAW" || base == "LONG RAW") {
        c.type = Type::Blob;
      }
      p.dateColumn[static_cast<size_t>(i)] = c.type == Type::Date;
    }
    p.typed = std::all_of(p.columns.begin(), p.columns.end(), [](const Column& c) { return c.type != Type::Null; });
  }

  // A statement with table functions needs their tables, so their rows are written first.
  std::shared_ptr<Prepared> prepareText(const std::shared_ptr<Translation>& tr, const Binds* binds = nullptr) {
    const bool fill = binds && !tr->tableFunctions.empty();
    if (fill) materialise(*tr, binds);
    auto p = std::make_shared<Prepared>();
    p->tr = tr;
    Prepared* const outer = std::exchange(preparing, p.get());
    int rc = sqlite3_prepare_v3(db, tr->sqlite.c_str(), static_cast<int>(tr->sqlite.size()),
                                SQLITE_PREPARE_PERSISTENT, &p->stmt, nullptr);
    preparing = outer;
    if (rc != SQLITE_OK) throw errorFromSqlite(db, rc);
    describe(*p);
    p->filled = fill;
    p->plain = !tr->numeric && tr->triggerTable.empty() && tr->tableFunctions.empty();
    return p;
  }

  // The hot path: a statement run before, whose prepared form is free.
  Prepared* cached(const std::string& sql) {
    if (last && !last->inUse && last->key == sql) return last.get();
    auto it = statements.find(sql);
    if (it == statements.end() || it->second->inUse) return nullptr;
    last = it->second;
    return last.get();
  }

  // A statement of a known shape: its compiled form with this statement's literals to bind.
  std::shared_ptr<Prepared> byShape(const std::string& sql) {
    if (shapes.empty() || !literalShape(sql, shapeText, shapeLiterals)) return nullptr;
    auto it = shapes.find(shapeText);
    if (it == shapes.end()) return nullptr;
    Shape& shape = it->second;
    if (shapeLiterals.size() != shape.literals) return nullptr;
    for (const auto& [n, spec] : shape.fits)
      if (!literalStillFits(sql, shapeLiterals[n - 1], spec, session.nls)) return nullptr;
    std::shared_ptr<Prepared> p = shape.prepared;
    if (!p || p->inUse) {
      p = prepareText(shape.tr);
      if (!shape.checked) {
        bool same = p->columns.size() == shape.columns.size();
        for (size_t k = 0; same && k < p->columns.size(); ++k)
          same = p->columns[k].name == shape.columns[k].name && p->columns[k].declType == shape.columns[k].declType;
        if (!same) {
          shapes.erase(it);
          return nullptr;
        }
        shape.checked = true;
      }
      if (!shape.prepared) shape.prepared = p;
    }
    p->literals.resize(shapeLiterals.size());
    for (size_t k = 0; k < shapeLiterals.size(); ++k) p->literals[k] = literalValue(sql, shapeLiterals[k]);
    return p;
  }

  // The first statement of a shape that may be shared makes it known.
  void learnShape(const std::string& sql, const Prepared& p) {
    if (p.tr->shapePlaces.empty() || !literalShape(sql, shapeText, shapeLiterals)) return;
    if (shapes.size() > 2000) shapes.clear();
    auto [it, fresh] = shapes.try_emplace(shapeText);
    if (!fresh) return;
    it->second.tr = shapedTranslation(*p.tr);
    it->second.fits = p.tr->literalFits;
    it->second.columns = p.columns;
    it->second.literals = shapeLiterals.size();
  }

  // The prepared statement of a text, from the cache when it is free.
  std::shared_ptr<Prepared> prepared(const std::string& sql, const Binds& binds) {
    auto it = statements.find(sql);
    const bool tables = it != statements.end() && !it->second->tr->tableFunctions.empty();
    if (tables && it->second->inUse) readAhead();  // an open cursor gives its tables back
    if (it != statements.end() && !it->second->inUse) return it->second;
    // Still running (a program of its own rows runs it again): tables of its own.
    std::shared_ptr<Translation> tr = tables ? translate(*this, sql) : translation(sql);
    std::shared_ptr<Prepared> p;
    try {
      p = prepareText(tr, &binds);
    } catch (const Error& e) {
      if (e.code() != 942) throw;
      // A table created behind the engine's back: read the catalogue again, once.
      schemaChanged();
      tr = translation(sql);
      p = prepareText(tr, &binds);
    }
    bool cacheable = tr->kind == Kind::Query || tr->kind == Kind::Dml;
    if (cacheable && it == statements.end()) {
      if (statements.size() > 2000) {
        statements.clear();
        last.reset();
      }
      p->key = sql;
      statements.emplace(sql, p);
    }
    return p;
  }

  // A number bound where a character column meets it: the statement's numeric twin.
  std::shared_ptr<Prepared> twinFor(const std::string& sql, std::shared_ptr<Prepared> p, const Binds& binds) {
    if (!p->tr->numeric) return p;
    bool number = false;
    for (const ParamSlot& s : p->tr->params) {
      if (!s.textCompared) continue;
      auto it = binds.all().find(s.key);
      if (it != binds.all().end() && (it->second.type == Type::Integer || it->second.type == Type::Number)) {
        number = true;
        break;
      }
    }
    if (!number) return p;
    const std::string key = "\x01" + sql;
    auto it = statements.find(key);
    // A statement with table functions may run on tables of its own (see prepared()).
    if (it != statements.end() && !it->second->inUse &&
        (p->tr->tableFunctions.empty() || it->second->tr == p->tr->numeric))
      return it->second;
    std::shared_ptr<Prepared> twin = prepareText(p->tr->numeric, &binds);
    if (it == statements.end()) {
      twin->key = key;
      statements.emplace(key, twin);
    }
    return twin;
  }

  void bindOne(sqlite3_stmt* st, int idx, const Value& v, const ParamSlot& slot) {
    if (slot.write) return bindWrite(st, idx, v, *slot.write);
    const BindTarget target = slot.target;
    switch (v.type) {
      case Type::Null: sqlite3_bind_null(st, idx); break;
      case Type::Integer: sqlite3_bind_int64(st, idx, v.i); break;
      case Type::Number:
      case Type::Date: sqlite3_bind_double(st, idx, v.d); break;
      case Type::Blob:
        if (v.s.empty()) sqlite3_bind_null(st, idx);
        else sqlite3_bind_blob(st, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
      case Type::Text:
        if (v.s.empty()) {
          sqlite3_bind_null(st, idx);  // the empty string is NULL
        } else if (target == BindTarget::None) {
          sqlite3_bind_text(st, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        } else {
          Value c = target == BindTarget::Number ? textToNumber(v.s, session.nls) : textToDate(v.s, "", session.nls);
          if (c.type == Type::Integer) sqlite3_bind_int64(st, idx, c.i);
          else if (c.isNull()) sqlite3_bind_null(st, idx);
          else sqlite3_bind_double(st, idx, c.d);
        }
        break;
    }
  }

  // A value written straight into a column: what the column would store, or its error.
  void bindWrite(sqlite3_stmt* st, int idx, const Value& v, const ColumnSpec& spec) {
    // The common fits need no conversion: a number that fits NUMBER(p,s), a date into DATE.
    if (spec.kind == ColumnSpec::Kind::Number) {
      if (v.type == Type::Integer && spec.scale >= 0 && (spec.integerLimit == 0 || std::llabs(v.i) < spec.integerLimit)) {
        sqlite3_bind_int64(st, idx, v.i);
        return;
      }
      if (v.type == Type::Number) {
        const double r = fitNumber(v.d, spec);
        if (r == std::trunc(r) && std::fabs(r) < 9e15) sqlite3_bind_int64(st, idx, static_cast<int64_t>(r));
        else sqlite3_bind_double(st, idx, r);
        return;
      }
    } else if (spec.kind == ColumnSpec::Kind::Date) {
      if (v.type == Type::Date || v.type == Type::Number) {
        sqlite3_bind_double(st, idx, v.d);
        return;
      }
    } else if (v.type == Type::Text && spec.kind == ColumnSpec::Kind::Varchar &&
               v.s.size() <= static_cast<size_t>(spec.length)) {
      if (v.s.empty()) sqlite3_bind_null(st, idx);
      else sqlite3_bind_text(st, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
      return;
    }
    Value f = fitColumn(v, spec, session.nls);
    switch (f.type) {
      case Type::Null: sqlite3_bind_null(st, idx); break;
      case Type::Integer: sqlite3_bind_int64(st, idx, f.i); break;
      case Type::Number:
      case Type::Date: sqlite3_bind_double(st, idx, f.d); break;
      case Type::Text: sqlite3_bind_text(st, idx, f.s.data(), static_cast<int>(f.s.size()), SQLITE_TRANSIENT); break;
      case Type::Blob:
        if (f.s.empty()) sqlite3_bind_null(st, idx);
        else sqlite3_bind_blob(st, idx, f.s.data(), static_cast<int>(f.s.size()), SQLITE_TRANSIENT);
        break;
    }
  }

  // Parameters and binds are both in key order: one walk through both finds every value.
  // The common values bind here; the others as bindOne says.
  void bindAll(Prepared& p, const Binds& binds) {
    if (p.bindsIdentity != binds.identity()) [[unlikely]] locate(p, binds);
    sqlite3_stmt* const st = p.stmt;
    int idx = 0;
    for (const BindStep& step : p.plan) {
      ++idx;
      const Value& v = step.literal ? p.literals[step.literal - 1] : *step.value;
      if (step.kind == ColumnSpec::Kind::Number) {
        if (v.type == Type::Integer && step.scale >= 0 && (step.integerLimit == 0 || std::llabs(v.i) < step.integerLimit)) {
          sqlite3_bind_int64(st, idx, v.i);
          continue;
        }
        // A number with no more places than the scale, as fitNumber keeps it.
        if (v.type == Type::Number && step.scaleFactor != 0) {
          const double y = v.d * step.scaleFactor;
          if (std::fabs(y) < 2e15 && y == std::trunc(y) && std::fabs(v.d) < step.sizeLimit) {
            if (v.d == std::trunc(v.d) && std::fabs(v.d) < 9e15) sqlite3_bind_int64(st, idx, static_cast<int64_t>(v.d));
            else sqlite3_bind_double(st, idx, v.d);
            continue;
          }
        }
      } else if (step.kind == ColumnSpec::Kind::Date) {
        if (v.type == Type::Date || v.type == Type::Number) {
          sqlite3_bind_double(st, idx, v.d);
          continue;
        }
      } else if (step.kind == ColumnSpec::Kind::None) {
        if (v.type == Type::Integer) {
          sqlite3_bind_int64(st, idx, v.i);
          continue;
        }
        if (v.type == Type::Number || v.type == Type::Date) {
          sqlite3_bind_double(st, idx, v.d);
          continue;
        }
      }
      bindOne(st, idx, v, *step.slot);
    }
  }

  // Where each parameter's value is in this Binds object, kept while its names stay.
  [[gnu::noinline]] void locate(Prepared& p, const Binds& binds) {
    const auto& params = p.tr->params;
    if (p.order.size() != params.size()) {
      p.order.resize(params.size());
      for (size_t k = 0; k < params.size(); ++k) p.order[k] = k;
      std::sort(p.order.begin(), p.order.end(), [&](size_t a, size_t b) { return params[a].key < params[b].key; });
    }
    p.bindsIdentity = 0;
    p.plan.assign(params.size(), BindStep{});
    const auto& all = binds.all();
    auto it = all.begin();
    for (size_t k : p.order) {
      const ParamSlot& slot = params[k];
      BindStep& step = p.plan[k];
      step.slot = &slot;
      step.literal = slot.literal;
      if (slot.write) {
        const ColumnSpec& w = *slot.write;
        step.kind = w.kind;
        step.scale = w.scale;
        step.integerLimit = w.integerLimit;
        if (w.kind == ColumnSpec::Kind::Number && w.scale >= 0 && w.scale <= 22) {
          step.scaleFactor = 1;
          for (int d = 0; d < w.scale; ++d) step.scaleFactor *= 10;
          const int digits = w.precision - w.scale;
          step.sizeLimit = HUGE_VAL;
          if (w.precision > 0 && digits <= 22) {
            step.sizeLimit = 0;  // digits < 0: only zero fits, and fitNumber says so
            if (digits >= 0) {
              step.sizeLimit = 1;
              for (int d = 0; d < digits; ++d) step.sizeLimit *= 10;
            }
          }
        }
        // A kind the loop does not take apart goes to bindOne whole.
        if (step.kind != ColumnSpec::Kind::Number && step.kind != ColumnSpec::Kind::Date) step.kind = ColumnSpec::Kind::Char;
      }
      if (slot.literal) continue;
      while (it != all.end() && it->first < slot.key) ++it;
      if (it == all.end() || it->first != slot.key) throw Error(1008, "not all variables bound");
      step.value = &it->second;
    }
    p.bindsIdentity = binds.identity();
  }

  // Fills the temporary tables of the statement's table functions. A table is made once and
  // then only emptied: a change of the schema would make SQLite read it again and compile
  // every prepared statement anew. True when a table had to be made (again).
  bool materialise(const Translation& tr, const Binds* binds) {
    {
      std::vector<std::string> temps;  // written here
      for (const TableFunctionUse& use : tr.tableFunctions) temps.push_back(use.tempName);
      secureTables(temps);
    }
    bool made = false;
    for (const TableFunctionUse& use : tr.tableFunctions) {
      const Program* prog = registry.find(use.program);
      if (!prog) throw Error(904, "\"" + use.program + "\": invalid identifier");
      std::vector<Value> args;
      if (use.args) {
        std::shared_ptr<Prepared> a = tempTables[use.tempName].args;
        if (!a) a = tempTables[use.tempName].args = prepareText(use.args);
        struct Reset {
          sqlite3_stmt* st;
          ~Reset() { sqlite3_reset(st); }
        } reset{a->stmt};
        if (binds) bindAll(*a, *binds);
        if (sqlite3_step(a->stmt) == SQLITE_ROW)
          for (int i = 0; i < sqlite3_column_count(a->stmt); ++i) args.push_back(valueFrom(sqlite3_column_value(a->stmt, i)));
      }
      Rows rows = callTableProgram(*self, *prog, args);
      std::string create = "CREATE TEMP TABLE \"" + use.tempName + "\" (";
      for (size_t k = 0; k < rows.columns.size(); ++k) {
        if (k) create += ", ";
        const Column& c = rows.columns[k];
        std::string decl = c.declType.empty() ? (c.type == Type::Date ? "DATE" : c.type == Type::Text ? "VARCHAR2" : "NUMBER") : c.declType;
        create += "\"" + upperAscii(c.name) + "\" " + decl;
      }
      create += ")";
      TempTable& t = tempTables[use.tempName];  // again: the program may have run anything
      // A rollback takes back a table made in its transaction, or gives back an older one.
      if (t.create != create || storedSchema(use.tempName) != t.stored) {
        exec("DROP TABLE IF EXISTS temp.\"" + use.tempName + "\"");
        exec(create);
        made = true;
        t.create = create;
        t.stored = storedSchema(use.tempName);
        std::string del = "DELETE FROM temp.\"" + use.tempName + "\"";
        std::string ins = "INSERT INTO temp.\"" + use.tempName + "\" VALUES (";
        for (size_t k = 0; k < rows.columns.size(); ++k) ins += k ? ",?" : "?";
        ins += ")";
        t.clear.prepare(db, del);
        t.insert.prepare(db, ins);
      } else {
        sqlite3_step(t.clear.st);
        sqlite3_reset(t.clear.st);
      }
      sqlite3_stmt* st = t.insert.st;
      for (const auto& row : rows.rows) {
        for (size_t k = 0; k < rows.columns.size(); ++k) {
          const Value& v = k < row.size() ? row[k] : Value{};
          int idx = static_cast<int>(k + 1);
          switch (v.type) {
            case Type::Integer: sqlite3_bind_int64(st, idx, v.i); break;
            case Type::Number:
            case Type::Date: sqlite3_bind_double(st, idx, v.d); break;
            case Type::Text:
              if (v.s.empty()) sqlite3_bind_null(st, idx);
              else sqlite3_bind_text(st, idx, v.s.c_str(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
              break;
            default: sqlite3_bind_null(st, idx);
          }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
      }
    }
    return made;
  }

  std::string storedSchema(const std::string& name) {
    if (!tempSchema.st) tempSchema.prepare(db, "SELECT sql FROM temp.sqlite_master WHERE type = 'table' AND name = ?1");
    sqlite3_stmt* st = tempSchema.st;
    sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    std::string sql;
    if (sqlite3_step(st) == SQLITE_ROW)
      if (const unsigned char* t = sqlite3_column_text(st, 0)) sql = reinterpret_cast<const char*>(t);
    sqlite3_reset(st);
    return sql;
  }

  // The rows of a statement's table functions for this run, unless preparing it just wrote
  // them. While they are written the statement counts as running (see prepared()).
  std::shared_ptr<Prepared> withTableRows(std::shared_ptr<Prepared> p, const Binds& binds) {
    return p->tr->tableFunctions.empty() ? p : fill(std::move(p), binds);
  }

  std::shared_ptr<Prepared> fill(std::shared_ptr<Prepared> p, const Binds& binds) {
    if (std::exchange(p->filled, false)) return p;
    bool made;
    {
      p->inUse = true;
      struct Free {
        Prepared& p;
        ~Free() { p.inUse = false; }
      } free{*p};
      made = materialise(*p->tr, &binds);
    }
    if (!made) return p;
    // A table made again, perhaps of another shape: the statement is compiled and described anew.
    if (!p->key.empty()) {
      if (last == p) last.reset();
      statements.erase(p->key);
    }
    return prepareText(p->tr);
  }

  // Runs a query or DML statement to its end: rows fetched or changed.
  int64_t run(Prepared& p, const Binds& binds) {
    p.inUse = true;
    struct Release {
      Prepared& p;
      ~Release() {
        sqlite3_reset(p.stmt);
        p.inUse = false;
      }
    } release{p};
    bindAll(p, binds);
    int rc;
    int64_t rows = 0;
    const int64_t instead = insteadOfRows;
    std::chrono::steady_clock::time_point start{};  // of the first wait: most runs never wait
    for (;;) {
      while ((rc = sqlite3_step(p.stmt)) == SQLITE_ROW) ++rows;
      // A statement of its own that met another program's lock took nothing: it runs again
      // (the database answers busy at once where waiting could never end).
      if (rc != SQLITE_BUSY || !sqlite3_get_autocommit(db)) break;
      if (freshSnapshot()) {
        sqlite3_reset(p.stmt);
        rows = 0;
        continue;
      }
      const auto now = std::chrono::steady_clock::now();
      if (start == std::chrono::steady_clock::time_point{}) start = now;
      else if (now - start > std::chrono::milliseconds(kBusyMilliseconds)) break;
      sqlite3_reset(p.stmt);
      rows = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (rc != SQLITE_DONE) throw errorFromSqlite(db, rc);
    return p.tr->kind == Kind::Query ? rows : sqlite3_changes64(db) + (insteadOfRows - instead);
  }

  // A DML statement with the statement triggers of its table around it, all one statement.
  int64_t runDml(std::shared_ptr<Prepared> p, const Binds& binds) {
    const Translation& tr = *p->tr;
    if (tr.triggerTable.empty()) return run(*p, binds);
    bool atomic = true;
    try {
      exec("SAVEPOINT \"ORA$ST\"");
    } catch (const Error&) {
      atomic = false;  // inside a running statement: that statement is the unit
    }
    try {
      runStatementTriggers(*this, tr.triggerTable, tr.triggerEvent, true);
      int64_t n = run(*p, binds);
      runStatementTriggers(*this, tr.triggerTable, tr.triggerEvent, false);
      if (atomic) exec("RELEASE \"ORA$ST\"");
      return n;
    } catch (...) {
      if (atomic) try {
          exec("ROLLBACK TO \"ORA$ST\"");
          exec("RELEASE \"ORA$ST\"");
        } catch (const Error&) {
        }
      throw;
    }
  }

  // A transaction that may write takes the file's write lock at its start, waiting for another
  // program's: taken later, at its first write, two programs would each wait for the other and
  // one would fail at once instead of waiting.
  void begin() {
    if (!sqlite3_get_autocommit(db)) return;
    if (sqlite3_db_readonly(db, "main") == 1) return exec("BEGIN");
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) return;
    freshSnapshot();
    exec("BEGIN IMMEDIATE");
  }

  // Another session committed while a cursor of this one was still reading: this session's
  // view of the file is older than the file, and cannot write. The cursors take their rows in
  // full, which ends that view; the next statement sees what is committed.
  bool freshSnapshot() {
    if (!openCursors || sqlite3_extended_errcode(db) != SQLITE_BUSY_SNAPSHOT) return false;
    readAhead();
    return true;
  }

  void commitNow() {
    if (!sqlite3_get_autocommit(db)) exec("COMMIT");
    userTransaction = false;
    reopenBlockSavepoints();
  }

  void reopenBlockSavepoints() {
    for (int l = 1; l <= blockDepth; ++l) exec("SAVEPOINT \"ORA$B" + std::to_string(l) + "\"");
  }

};

// Counts the rows a logged query fetched into its log entry, while the log still holds it.
class CountingCursor final : public Cursor {
 public:
  CountingCursor(std::unique_ptr<Cursor> inner, std::weak_ptr<Front> front, size_t index)
      : inner_(std::move(inner)), front_(std::move(front)), index_(index) {
    if (auto f = front_.lock()) generation_ = f->logGeneration;
  }
  const std::vector<Column>& columns() const override { return inner_->columns(); }
  bool next() override {
    if (!inner_->next()) return false;
    if (auto f = front_.lock())
      if (f->logGeneration == generation_ && index_ < f->log.size()) ++f->log[index_].rows;
    return true;
  }
  const Value& value(size_t column) const override { return inner_->value(column); }
  RawValue raw(size_t column) const override { return inner_->raw(column); }
  void rawRow(RawValue* out) const override { inner_->rawRow(out); }

 private:
  std::unique_ptr<Cursor> inner_;
  std::weak_ptr<Front> front_;
  size_t index_;
  uint64_t generation_ = 0;
};


// Another server: the front's log and fault hook around the back end's work.
struct Connection::Remote {
  std::shared_ptr<Front> shared = std::make_shared<Front>();
  Front& front = *shared;
  Session session;
  Registry registry;  // stays empty: the server has the programs
  std::function<double()> clock;
  std::unique_ptr<Backend> backend;

  std::unique_ptr<Cursor> query(const std::string& sql, const Binds& binds) {
    LogScope log(front, front.beginLog(sql, &binds), &binds);
    try {
      front.fault(sql);
      auto cursor = backend->query(sql, binds);
      log.finish(0);
      if (log.index != SIZE_MAX) return std::make_unique<CountingCursor>(std::move(cursor), shared, log.index);
      return cursor;
    } catch (const std::exception& e) {
      log.fail(e);
      throw;
    }
  }

  int64_t execute(const std::string& sql, Binds& binds) {
    LogScope log(front, front.beginLog(sql, &binds), &binds);
    try {
      front.fault(sql);
      const int64_t n = backend->execute(sql, binds);
      log.finish(n);
      return n;
    } catch (const std::exception& e) {
      log.fail(e);
      throw;
    }
  }
};

}  // namespace sqlengine
