// The connection: statement cache, execution, cursors, transactions, log and fault hook.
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

namespace {
void addTable(std::vector<std::string>& tables, const char* name) {
  if (!name) return;
  for (const std::string& t : tables)
    if (sqlite3_stricmp(t.c_str(), name) == 0) return;
  tables.emplace_back(name);
}

bool sharesTable(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& x : a)
    for (const std::string& y : b)
      if (sqlite3_stricmp(x.c_str(), y.c_str()) == 0) return true;
  return false;
}

// Installed once: setting an authorizer makes the database compile every statement again.
// It only listens while a statement of the engine is being prepared.
int authorize(void* arg, int code, const char* a, const char* b, const char*, const char*) {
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
}  // namespace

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
bool literalStillFits(const std::string& sql, const Literal& l, const ColumnSpec& spec, const Nls& nls) {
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

Value literalValue(const std::string& sql, const Literal& l) {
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

  ~Impl() {
    readAhead();
    while (openCursors) openCursors->detach();
    statements.clear();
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
    shapes.clear();
    last.reset();
    catalog.invalidate();
    loadSynonyms();
    translations.clear();
    statements.clear();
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
    exec(sqlite3_db_readonly(db, "main") == 1 ? "BEGIN" : "BEGIN IMMEDIATE");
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

namespace {
// Per-column marks of a cursor: most queries have few columns, kept without an allocation.
class Stamps {
 public:
  void assign(size_t n, uint64_t v) {
    n_ = n;
    if (n > kInline) more_.assign(n, v);
    else std::fill(inline_, inline_ + n, v);
  }
  size_t size() const { return n_; }
  uint64_t& operator[](size_t i) { return n_ > kInline ? more_[i] : inline_[i]; }
  uint64_t operator[](size_t i) const { return n_ > kInline ? more_[i] : inline_[i]; }

 private:
  static constexpr size_t kInline = 16;
  uint64_t inline_[kInline];
  std::vector<uint64_t> more_;
  size_t n_ = 0;
};

// Memory of closed cursors for the next ones, one thread-local object: one lookup of its address.
struct SpareCursors {
  static constexpr int kFree = 8;
  void* blocks[kFree] = {};
  int count = 0;
};

class CursorImpl final : public Cursor, public OpenCursor {
 public:
  // A statement run in a loop opens one cursor after another: their memory is reused.
  static void* operator new(size_t size) {
    SpareCursors& f = spare_;
    if (size == sizeof(CursorImpl) && f.count > 0) return f.blocks[--f.count];
    return ::operator new(size);
  }
  static void operator delete(void* p, size_t size) {
    SpareCursors& f = spare_;
    if (size == sizeof(CursorImpl) && f.count < kFree) f.blocks[f.count++] = p;
    else ::operator delete(p);
  }

  CursorImpl(Connection::Impl& c, std::shared_ptr<Prepared> p, size_t logIndex)
      : c_(&c), db_(c.db), p_(std::move(p)), values_(&p_->values), columns_(&p_->columns),
        logIndex_(logIndex), generation_(c.logGeneration) {
    p_->inUse = true;
    isQuery_ = p_->tr->kind == Kind::Query;
    stmt_ = p_->stmt;
    dateColumn_ = p_->dateColumn.data();
    const size_t n = p_->columns.size();
    values_->resize(n);
    stamp_.assign(n, 0);
    if (!p_->typed)
      for (size_t i = 0; i < n; ++i)
        if (p_->columns[i].type == Type::Null) untyped_.push_back(i);
    c.listOpen(this);
  }
  ~CursorImpl() override {
    // Every parameter is bound again by the next run: a reset is enough.
    if (p_) {
      sqlite3_reset(p_->stmt);
      p_->inUse = false;
    }
    leave();
  }
  const std::vector<Column>& columns() const override { return *columns_; }
  Prepared* prepared() const { return p_.get(); }

  // A value is built the first time the row is asked for it: readers that copy the row
  // through raw() never pay for it.
  const Value& value(size_t column) const override {
    if (atRow_ && stamp_[column] != row_) {
      load(column);
      stamp_[column] = row_;
    }
    return (*values_)[column];
  }

  RawValue raw(size_t column) const override {
    if (!atRow_) return Cursor::raw(column);
    return p_ ? read(column) : heldRaw(column);
  }

  void rawRow(RawValue* out) const override {
    if (!atRow_) return Cursor::rawRow(out);
    const size_t n = stamp_.size();
    if (p_) {
      for (size_t i = 0; i < n; ++i) out[i] = read(i);
    } else {
      for (size_t i = 0; i < n; ++i) out[i] = heldRaw(i);
    }
  }

  // The first step runs with the query, so that its errors reach the caller of query().
  void start() { pending_ = step(); }

  bool next() override {
    bool row;
    if (!p_) {
      row = nextHeld();
    } else if (pending_) {
      pending_ = false;
      row = true;
    } else {
      row = !done_ && step();
    }
    atRow_ = row;
    if (!row) return false;
    ++row_;
    // Columns known only by their values take the kind of the first one that is not null.
    if (!untyped_.empty()) {
      std::erase_if(untyped_, [&](size_t i) {
        value(i);
        return (*columns_)[i].type != Type::Null;
      });
    }
    if (logIndex_ != SIZE_MAX && c_ && c_->logGeneration == generation_ && logIndex_ < c_->log.size())
      ++c_->log[logIndex_].rows;
    return true;
  }

  // Reads the rows left (and the current one) into memory and gives the statement back.
  // An error on the way is kept for the next() that reaches it.
  void readRest() noexcept override {
    // Already in memory or at its end, or a write from inside this very step.
    if (!p_ || done_ || stepping_) return;
    ahead_ = std::make_unique<Ahead>();
    Ahead& a = *ahead_;
    a.columns = *columns_;
    a.values = *values_;
    if (atRow_) capture();  // stays the current row
    a.next = atRow_ ? 1 : 0;
    if (pending_) capture();
    pending_ = false;
    try {
      while (!done_ && step()) capture();
    } catch (...) {
      a.error = std::current_exception();
    }
    columns_ = &a.columns;
    values_ = &a.values;
    sqlite3_reset(p_->stmt);
    p_->inUse = false;
    p_.reset();
    stmt_ = nullptr;
  }

  void detach() noexcept override {
    leave();
    c_ = nullptr;
  }

  bool readsAnyOf(const std::vector<std::string>& tables) const noexcept override {
    if (!p_ || done_ || stepping_) return false;
    return p_->readsAny || sharesTable(p_->reads, tables);
  }

 private:
  // A value read ahead: bytes of Text and Blob in the cursor's own blocks.
  struct Held {
    Type type = Type::Null;
    uint32_t n = 0;
    union {
      int64_t i;
      double d;
      const char* p;
    };
    Held() : i(0) {}
  };

  void leave() noexcept {
    if (c_) c_->unlistOpen(this);
  }

  void capture() {
    for (size_t i = 0, n = stamp_.size(); i < n; ++i) {
      const RawValue r = read(i);
      Held h;
      h.type = r.type;
      if (r.type == Type::Integer) h.i = r.i;
      else if (r.type == Type::Number || r.type == Type::Date) h.d = r.d;
      else if (r.type == Type::Text || r.type == Type::Blob) h.p = keep(r.p, r.n), h.n = static_cast<uint32_t>(r.n);
      ahead_->held.push_back(h);
    }
  }

  const char* keep(const char* p, size_t n) {
    Ahead& a = *ahead_;
    if (n > a.left) {
      const size_t size = std::max<size_t>(n, 64 * 1024);
      a.bytes.push_back(std::make_unique<char[]>(size));
      a.free = a.bytes.back().get();
      a.left = size;
    }
    char* out = a.free;
    std::memcpy(out, p, n);
    a.free += n;
    a.left -= n;
    return out;
  }

  bool nextHeld() {
    Ahead& a = *ahead_;
    const size_t n = stamp_.size();
    if (n == 0 || a.next * n >= a.held.size()) {
      if (a.error) std::rethrow_exception(std::exchange(a.error, nullptr));
      return false;
    }
    a.current = a.next++;
    return true;
  }

  RawValue heldRaw(size_t column) const {
    const Held& h = ahead_->held[ahead_->current * stamp_.size() + column];
    RawValue r;
    r.type = h.type;
    if (h.type == Type::Integer) r.i = h.i;
    else if (h.type == Type::Number || h.type == Type::Date) r.d = h.d;
    else if (h.type == Type::Text || h.type == Type::Blob) r.p = h.n ? h.p : "", r.n = h.n;
    return r;
  }

  RawValue read(size_t column) const {
    const bool date = dateColumn_[column];
    sqlite3_value* cv = sqlite3_column_value(stmt_, static_cast<int>(column));
    RawValue r;
    switch (sqlite3_value_type(cv)) {
      case SQLITE_NULL: break;
      case SQLITE_INTEGER:
        if (date) {
          r.type = Type::Date;
          r.d = static_cast<double>(sqlite3_value_int64(cv));
        } else {
          r.type = Type::Integer;
          r.i = sqlite3_value_int64(cv);
        }
        break;
      case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(cv);
        if (date) {
          r.type = Type::Date;
          r.d = d;
        } else if (d == std::trunc(d) && std::fabs(d) < 9e15) {
          r.type = Type::Integer;
          r.i = static_cast<int64_t>(d);
        } else {
          r.type = Type::Number;
          r.d = d;
        }
        break;
      }
      case SQLITE_TEXT:
        r.type = Type::Text;
        r.p = reinterpret_cast<const char*>(sqlite3_value_text(cv));
        r.n = static_cast<size_t>(sqlite3_value_bytes(cv));
        break;
      default: {
        r.type = Type::Blob;
        const void* b = sqlite3_value_blob(cv);
        r.p = b ? static_cast<const char*>(b) : "";
        r.n = static_cast<size_t>(sqlite3_value_bytes(cv));
      }
    }
    return r;
  }

  bool step() {
    stepping_ = true;
    const bool query = isQuery_ && c_ && c_->plsqlExpressions == 0;
    if (query) ++c_->queriesStepping;
    const int rc = sqlite3_step(stmt_);
    if (query) --c_->queriesStepping;
    stepping_ = false;
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) throw errorFromSqlite(db_, rc);
    return false;
  }

  void load(size_t i) const {
    Value& v = (*values_)[i];
    if (!p_) {
      const RawValue r = heldRaw(i);
      v.type = r.type;
      v.i = r.i;
      v.d = r.d;
      if (r.type == Type::Text || r.type == Type::Blob) v.s.assign(r.p, r.n);
    } else {
      // One call into the connection per column; the value accessors take no lock.
      sqlite3_value* cv = sqlite3_column_value(stmt_, static_cast<int>(i));
      switch (sqlite3_value_type(cv)) {
        case SQLITE_NULL: v.type = Type::Null; break;
        case SQLITE_INTEGER:
          if (dateColumn_[i]) {
            v.type = Type::Date;
            v.d = static_cast<double>(sqlite3_value_int64(cv));
          } else {
            v.type = Type::Integer;
            v.i = sqlite3_value_int64(cv);
          }
          break;
        case SQLITE_FLOAT: {
          double d = sqlite3_value_double(cv);
          if (dateColumn_[i]) {
            v.type = Type::Date;
            v.d = d;
          } else if (d == std::trunc(d) && std::fabs(d) < 9e15) {
            v.type = Type::Integer;
            v.i = static_cast<int64_t>(d);
          } else {
            v.type = Type::Number;
            v.d = d;
          }
          break;
        }
        case SQLITE_TEXT:
          v.type = Type::Text;
          v.s.assign(reinterpret_cast<const char*>(sqlite3_value_text(cv)), static_cast<size_t>(sqlite3_value_bytes(cv)));
          break;
        default: {
          v.type = Type::Blob;
          const void* b = sqlite3_value_blob(cv);
          v.s.assign(b ? static_cast<const char*>(b) : "", static_cast<size_t>(sqlite3_value_bytes(cv)));
        }
      }
    }
    Column& col = (*columns_)[i];
    if (col.type == Type::Null && v.type != Type::Null) col.type = v.type;
  }

  Connection::Impl* c_;
  sqlite3* db_;
  std::shared_ptr<Prepared> p_;  // null once the rows are read ahead
  std::vector<Value>* values_;
  std::vector<Column>* columns_;
  sqlite3_stmt* stmt_ = nullptr;
  const char* dateColumn_ = nullptr;
  mutable Stamps stamp_;  // the row each value was built for
  static constexpr int kFree = SpareCursors::kFree;
  static inline thread_local SpareCursors spare_;
  std::vector<size_t> untyped_;
  uint64_t row_ = 0;
  size_t logIndex_;
  uint64_t generation_;
  bool pending_ = false, done_ = false, atRow_ = false, stepping_ = false;
  bool isQuery_ = false;  // not a DML ... RETURNING: the programs it calls may not write
  // Rows read ahead, column by column, and where the cursor is in them.
  struct Ahead {
    std::vector<Held> held;
    size_t next = 0, current = 0;
    std::vector<std::unique_ptr<char[]>> bytes;
    char* free = nullptr;
    size_t left = 0;
    std::vector<Column> columns;
    std::vector<Value> values;
    std::exception_ptr error;
  };
  std::unique_ptr<Ahead> ahead_;
};

class EmptyCursor final : public Cursor {
 public:
  const std::vector<Column>& columns() const override { return columns_; }
  bool next() override { return false; }
  const Value& value(size_t) const override { return none_; }
 private:
  std::vector<Column> columns_;
  Value none_;
};

double systemNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  return fromParts(p);
}

}  // namespace

namespace {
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
}  // namespace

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

Connection::Connection() : impl_(std::make_unique<Impl>()) {}
Connection::Connection(std::unique_ptr<Remote> remote) : remote_(std::move(remote)) {}
Connection::~Connection() = default;

std::shared_ptr<Connection> Connection::over(std::unique_ptr<Backend> backend) {
  auto r = std::make_unique<Remote>();
  r->backend = std::move(backend);
  r->session.user = r->backend->user();
  return std::shared_ptr<Connection>(new Connection(std::move(r)));
}

Backend* Connection::remoteBackend() { return remote_->backend.get(); }

std::vector<Param> Connection::declaredParameters(const std::string& program) {
  return remote_ ? remote_->backend->parameters(program) : std::vector<Param>{};
}

std::shared_ptr<Connection> Connection::open(const std::string& path) {
  std::shared_ptr<Connection> c(new Connection());
  Impl& m = *c->impl_;
  m.self = c.get();
  int rc = sqlite3_open_v2(path.c_str(), &m.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = m.db ? sqlite3_errmsg(m.db) : sqlite3_errstr(rc);
    throw Error(12154, "TNS:could not resolve the connect identifier specified (" + msg + ")");
  }
  sqlite3_extended_result_codes(m.db, 0);
  // Another program writing the same file holds it for a moment: wait for it before ORA-00054.
  sqlite3_busy_timeout(m.db, kBusyMilliseconds);
  registerFunctions(m.db, &m);
  sqlite3_set_authorizer(m.db, authorize, &m.preparing);
  m.secureAll = [](ConnectionImplBase& b) { static_cast<Connection::Impl&>(b).readAhead(); };
  m.exec("PRAGMA foreign_keys = ON");
  m.exec("PRAGMA case_sensitive_like = ON");  // Oracle's LIKE tells cases apart
  // A file this process may only read opens read-only: queries run, writes are refused.
  if (sqlite3_db_readonly(m.db, "main") != 1) {
    m.exec("CREATE TABLE IF NOT EXISTS \"TAVRO.DUAL\" (DUMMY VARCHAR2(1))");
    m.exec("INSERT INTO \"TAVRO.DUAL\" SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM \"TAVRO.DUAL\")");
    m.exec("CREATE TABLE IF NOT EXISTS \"ORA$SEQUENCES\" (NAME TEXT PRIMARY KEY, LAST INTEGER, INCR INTEGER)");
    // The dictionary's columns of every table and view, named in upper case as Oracle keeps them.
    m.exec("CREATE VIEW IF NOT EXISTS \"TAVRO.ALL_TAB_COLUMNS\" AS SELECT "
           "UPPER(SUBSTR(T.NAME, 1, INSTR(T.NAME, '.') - 1)) OWNER, UPPER(SUBSTR(T.NAME, INSTR(T.NAME, '.') + 1)) TABLE_NAME, "
           "UPPER(C.NAME) COLUMN_NAME, C.TYPE DATA_TYPE, C.CID + 1 COLUMN_ID "
           "FROM sqlite_master T, pragma_table_xinfo(T.NAME) C "
           "WHERE T.TYPE IN ('table', 'view') AND INSTR(T.NAME, '.') > 0");
  }
  m.loadSynonyms();
  plsql::loadStored(*c);
  return c;
}

bool Connection::isQuery(const std::string& sql) {
  // The first word after blanks, comments and opening parentheses.
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c) || c == '(') {
      ++i;
    } else if (sql.compare(i, 2, "--") == 0) {
      while (i < n && sql[i] != '\n') ++i;
    } else if (sql.compare(i, 2, "/*") == 0) {
      const size_t e = sql.find("*/", i + 2);
      if (e == std::string::npos) return false;
      i = e + 2;
    } else {
      break;
    }
  }
  size_t e = i;
  while (e < n && (std::isalnum(static_cast<unsigned char>(sql[e])) || sql[e] == '_' || sql[e] == '$' || sql[e] == '#' ||
                   static_cast<unsigned char>(sql[e]) >= 0x80))
    ++e;
  std::string word = upperAscii(sql.substr(i, e - i));
  return word == "SELECT" || word == "WITH";
}

namespace {

// A cached query that runs as it is (m.last): its cursor, bound and at its first row.
std::unique_ptr<Cursor> openPlain(Connection::Impl& m, Prepared& p, const Binds& binds, size_t logIndex) {
  auto cursor = std::make_unique<CursorImpl>(m, m.last, logIndex);
  m.bindAll(p, binds);
  cursor->start();
  return cursor;
}

bool plainQuery(const Prepared* p) { return p && p->plain && p->tr->kind == Kind::Query; }

}  // namespace

// The hot path: a query run before, whose statement is free, with no log or hook to serve.
// The rest is apart so that a loop's code stays small.
std::unique_ptr<Cursor> Connection::query(const std::string& sql, const Binds& binds) {
  if (remote_) [[unlikely]] return remote_->query(sql, binds);
  Impl& m = *impl_;
  if (!m.logging && !m.hook) [[likely]] {
    if (Prepared* c = m.cached(sql); plainQuery(c)) [[likely]] {
      ++m.ordinal;  // what fault() counts
      return openPlain(m, *c, binds, SIZE_MAX);
    }
  }
  return queryInFull(sql, binds);
}

[[gnu::noinline]] std::unique_ptr<Cursor> Connection::queryInFull(const std::string& sql, const Binds& binds) {
  Impl& m = *impl_;
  LogScope log(m, m.beginLog(sql, &binds), &binds);
  try {
    m.fault(sql);
    std::shared_ptr<Prepared> p;
    if (Prepared* c = m.cached(sql); plainQuery(c)) {
      auto cursor = openPlain(m, *c, binds, log.index);
      log.finish(0);
      return cursor;
    } else if (c) {
      p = m.twinFor(sql, m.last, binds);
    } else {
      if (isBlock(sql)) {
        Binds copy = binds;
        int64_t n = plsql::runBlock(*this, sql, copy);
        log.finish(n);
        return std::make_unique<EmptyCursor>();
      }
      p = m.byShape(sql);
      if (!p) {
        p = m.prepared(sql, binds);
        m.learnShape(sql, *p);
        p = m.twinFor(sql, std::move(p), binds);
      }
    }
    if (p->tr->kind != Kind::Query && !p->tr->returning) throw Error(900, "invalid SQL statement");
    if (p->tr->returning) m.secureFor(*p);  // it writes
    p = m.withTableRows(std::move(p), binds);
    auto cursor = std::make_unique<CursorImpl>(m, std::move(p), log.index);
    Prepared& run = *cursor->prepared();
    m.bindAll(run, binds);
    cursor->start();
    log.finish(0);
    return cursor;
  } catch (const std::exception& e) {
    log.fail(e);
    throw;
  }
}

int64_t Connection::execute(const std::string& sql) {
  Binds none;
  return execute(sql, none);
}

int64_t Connection::execute(const std::string& sql, Binds& binds) {
  if (remote_) [[unlikely]] return remote_->execute(sql, binds);
  Impl& m = *impl_;
  if (!m.logging && !m.hook) [[likely]] {
    if (Prepared* p = m.cached(sql); p && p->plain && m.queriesStepping == 0) [[likely]] {
      ++m.ordinal;  // what fault() counts
      try {
        m.secureFor(*p);
        return m.run(*p, binds);
      } catch (const std::exception&) {
        restoreAutonomous(m);  // a failed statement takes back what its autonomous triggers committed
        throw;
      }
    }
  }
  return executeInFull(sql, binds);
}

[[gnu::noinline]] int64_t Connection::executeInFull(const std::string& sql, Binds& binds) {
  Impl& m = *impl_;
  LogScope log(m, m.beginLog(sql, &binds), &binds);
  try {
    m.fault(sql);
    int64_t n = 0;
    if (Prepared* p = m.cached(sql)) {
      if (m.queriesStepping > 0 && p->tr->kind == Kind::Dml && m.autonomousOpen.empty())
        throw Error(14551, "cannot perform a DML operation inside a query");
      m.secureFor(*p);
      n = p->plain ? m.run(*p, binds) : m.runDml(m.withTableRows(m.twinFor(sql, m.last, binds), binds), binds);
      log.finish(n);
      return n;
    }
    if (std::shared_ptr<Prepared> p = m.byShape(sql)) {
      if (m.queriesStepping > 0 && p->tr->kind == Kind::Dml && m.autonomousOpen.empty())
        throw Error(14551, "cannot perform a DML operation inside a query");
      m.secureFor(*p);
      n = m.runDml(std::move(p), binds);
      log.finish(n);
      return n;
    }
    if (isBlock(sql)) {
      int level = ++m.blockDepth;
      std::string sp = "\"ORA$B" + std::to_string(level) + "\"";
      // Outside a transaction the block is one of its own, committed at its end.
      const bool own = sqlite3_get_autocommit(m.db) != 0;
      try {
        m.begin();
        m.exec("SAVEPOINT " + sp);
        n = plsql::runBlock(*this, sql, binds);
        m.exec("RELEASE " + sp);
        if (own && !sqlite3_get_autocommit(m.db) && !m.userTransaction) m.exec("COMMIT");
        --m.blockDepth;
      } catch (...) {
        // The block is one statement: its own changes go, the caller's earlier work stays.
        try {
          m.exec("ROLLBACK TO " + sp);
          restoreAutonomous(m);
          m.exec("RELEASE " + sp);
          if (own && !sqlite3_get_autocommit(m.db) && !m.userTransaction) m.exec("ROLLBACK");
        } catch (const Error&) {
        }
        --m.blockDepth;
        throw;
      }
      log.finish(n);
      return n;
    }
    std::shared_ptr<Translation> tr = m.translation(sql);
    // An autonomous function may write, from a query too.
    if (m.queriesStepping > 0 && (tr->kind == Kind::Dml || tr->kind == Kind::Merge) && m.autonomousOpen.empty())
      throw Error(14551, "cannot perform a DML operation inside a query");
    switch (tr->kind) {
      case Kind::Query:
      case Kind::Dml: {
        std::shared_ptr<Prepared> p = m.prepared(sql, binds);
        m.learnShape(sql, *p);
        p = m.twinFor(sql, std::move(p), binds);
        p = m.withTableRows(std::move(p), binds);
        m.secureFor(*p);
        n = m.runDml(p, binds);
        break;
      }
      case Kind::Ddl: {
        m.readAhead();
        for (const std::string& before : tr->words) {
          char* err = nullptr;
          if (sqlite3_exec(m.db, before.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            sqlite3_free(err);
            throw errorFromSqlite(m.db, SQLITE_ERROR);
          }
        }
        char* err = nullptr;
        int rc = sqlite3_exec(m.db, tr->sqlite.c_str(), nullptr, nullptr, &err);
        sqlite3_free(err);
        m.schemaChanged();
        if (rc != SQLITE_OK) throw errorFromSqlite(m.db, rc);
        break;
      }
      case Kind::CreateSequence: {
        m.readAhead();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m.db, "INSERT INTO \"ORA$SEQUENCES\" (NAME, LAST, INCR) VALUES (?1, ?2, ?3)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, tr->name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, tr->start - tr->increment);
        sqlite3_bind_int64(st, 3, tr->increment);
        int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        m.schemaChanged();
        if (rc != SQLITE_DONE) throw Error(955, "name is already used by an existing object");
        break;
      }
      case Kind::DropSequence: {
        m.readAhead();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m.db, "DELETE FROM \"ORA$SEQUENCES\" WHERE NAME = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, tr->name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        m.schemaChanged();
        if (sqlite3_changes(m.db) == 0) throw Error(2289, "sequence does not exist");
        break;
      }
      case Kind::AlterSession:
        for (size_t k = 0; k + 1 < tr->words.size(); k += 2) {
          const std::string& name = tr->words[k];
          const std::string& value = tr->words[k + 1];
          if (name == "NLS_DATE_FORMAT") m.session.nls.dateFormat = value;
          else if (name == "NLS_NUMERIC_CHARACTERS") {
            if (value.size() != 2 || value[0] == value[1]) throw Error(12705, "Cannot access NLS data files or invalid environment specified");
            m.session.nls.numericCharacters = value;
          } else if (name == "NLS_DATE_LANGUAGE" || name == "NLS_LANGUAGE") m.session.nls.dateLanguage = upperAscii(value);
        }
        break;
      case Kind::SetRole:
        m.session.role = tr->words.empty() ? "" : tr->words[0];
        break;
      case Kind::Commit:  // the hook saw the statement already
        if (!autonomousCommit(m)) m.commitNow();
        break;
      case Kind::Rollback: rollback(); break;
      case Kind::Savepoint:
        m.readAhead();
        m.exec(tr->sqlite);
        if (tr->sqlite.rfind("ROLLBACK", 0) == 0) restoreAutonomous(m);
        break;
      case Kind::Merge: {
        // One statement: both parts or neither.
        m.exec("SAVEPOINT \"ORA$MERGE\"");
        try {
          for (const std::string& part : tr->words) n += execute(part, binds);
          m.exec("RELEASE \"ORA$MERGE\"");
        } catch (...) {
          try {
            m.exec("ROLLBACK TO \"ORA$MERGE\"");
            restoreAutonomous(m);
            m.exec("RELEASE \"ORA$MERGE\"");
          } catch (const Error&) {
          }
          throw;
        }
        break;
      }
      case Kind::CreateProgram:
        m.readAhead();
        plsql::createStored(*this, sql);
        m.schemaChanged();
        break;
      case Kind::SetTransaction:  // what follows is one transaction, up to its COMMIT or ROLLBACK
        startTransaction();
        break;
      case Kind::Ignored:
      case Kind::Block: break;
    }
    log.finish(n);
    return n;
  } catch (const std::exception& e) {
    log.fail(e);
    restoreAutonomous(m);  // a failed statement takes back what its autonomous triggers committed
    throw;
  }
}

void Connection::startTransaction() {
  if (remote_) return remote_->backend->startTransaction();
  Impl& m = *impl_;
  if (m.userTransaction) return;
  m.begin();
  m.userTransaction = true;
}

void Connection::commit() {
  if (remote_) {
    if (remote_->backend->inTransaction()) remote_->front.fault("COMMIT");
    return remote_->backend->commit();
  }
  Impl& m = *impl_;
  if (autonomousCommit(m)) return;
  // A commit can fail as any statement can (a deferred constraint, a full disk): the hook sees
  // it too, before anything is written, so the caller's work is still there to roll back.
  if (!sqlite3_get_autocommit(m.db)) m.fault("COMMIT");
  m.commitNow();
}

void Connection::rollback() {
  if (remote_) return remote_->backend->rollback();
  Impl& m = *impl_;
  m.readAhead();  // open cursors keep the rows they were opened on
  if (autonomousRollback(m)) return;
  if (!sqlite3_get_autocommit(m.db)) m.exec("ROLLBACK");
  restoreAutonomous(m);
  m.userTransaction = false;
  m.reopenBlockSavepoints();
}

#define TAVRO_FRONT (remote_ ? remote_->front : static_cast<Front&>(*impl_))

bool Connection::inTransaction() const { return remote_ ? remote_->backend->inTransaction() : impl_->userTransaction; }
Session& Connection::session() { return remote_ ? remote_->session : impl_->session; }
Registry& Connection::programs() { return remote_ ? remote_->registry : impl_->registry; }

void Connection::setLogging(bool on) { TAVRO_FRONT.logging = on; }
const std::vector<LogEntry>& Connection::log() const { return remote_ ? remote_->front.log : impl_->log; }
void Connection::clearLog() {
  Front& f = TAVRO_FRONT;
  f.log.clear();
  ++f.logGeneration;
}
void Connection::setSecretBinds(std::vector<std::string> names) {
  Front& f = TAVRO_FRONT;
  f.secretBinds.clear();
  for (const auto& n : names) f.secretBinds.insert(Binds::key(n));
}

void Connection::setFaultHook(FaultHook hook) { TAVRO_FRONT.hook = std::move(hook); }

void Connection::failStatement(int64_t nth, int code, const std::string& text) {
  Front& f = TAVRO_FRONT;
  int64_t target = f.ordinal + nth;
  f.hook = [target, code, text](const std::string&, int64_t ordinal) {
    if (ordinal == target) throw Error(code, text);
  };
}
#undef TAVRO_FRONT

void Connection::setClock(std::function<double()> now) { (remote_ ? remote_->clock : impl_->clock) = std::move(now); }
double Connection::now() const {
  const auto& clock = remote_ ? remote_->clock : impl_->clock;
  return clock ? clock() : systemNow();
}
sqlite3* Connection::handle() { return remote_ ? nullptr : impl_->db; }

ConnectionImplBase& baseOf(Connection& c) { return c.impl(); }

std::string translateForSqlite(Connection& connection, const std::string& sql) {
  return connection.impl().translation(sql)->sqlite;
}

Value valueFrom(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
      double d = sqlite3_value_double(v);
      if (d == std::trunc(d) && std::fabs(d) < 9e15) return Value::integer(static_cast<int64_t>(d));
      return Value::number(d);
    }
    case SQLITE_TEXT:
      return Value::text(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)), static_cast<size_t>(sqlite3_value_bytes(v))));
    case SQLITE_BLOB:
      return Value::blob(std::string(static_cast<const char*>(sqlite3_value_blob(v)), static_cast<size_t>(sqlite3_value_bytes(v))));
    default: return Value::null();
  }
}

void resultValue(sqlite3_context* ctx, const Value& v) {
  switch (v.type) {
    case Type::Null: sqlite3_result_null(ctx); break;
    case Type::Integer: sqlite3_result_int64(ctx, v.i); break;
    case Type::Number:
    case Type::Date: sqlite3_result_double(ctx, v.d); break;
    case Type::Text:
      if (v.s.empty()) sqlite3_result_null(ctx);
      else sqlite3_result_text(ctx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
      break;
    case Type::Blob: sqlite3_result_blob(ctx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
  }
}

}  // namespace sqlengine
