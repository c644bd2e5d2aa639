// The connection: opening, cursors and queries.
#include "platform/sqlengine/Connection_p.h"

namespace sqlengine {

Connection::Connection() : impl_(std::make_unique<Impl>()) {}
Connection::Connection(std::unique_ptr<Remote> remote) : remote_(std::move(remote)) {}
Connection::~Connection() = default;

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

}  // namespace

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
