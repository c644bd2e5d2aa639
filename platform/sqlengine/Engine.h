#pragma once
// Embedded database server: Oracle SQL answered by SQLite with Oracle's meaning.
// Public API used by platform/data, suite/database, the host and the console.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace sqlengine {

// Kinds of values crossing the API. Dates are days since 1899-12-30 (Delphi's TDateTime,
// also what a DATE column stores); text and blobs are UTF-8 / raw bytes in `s`.
enum class Type { Null, Integer, Number, Text, Date, Blob };

struct Value {
  Type type = Type::Null;
  int64_t i = 0;
  double d = 0;
  std::string s;

  static Value null() { return {}; }
  static Value integer(int64_t v) { Value r; r.type = Type::Integer; r.i = v; return r; }
  static Value number(double v) { Value r; r.type = Type::Number; r.d = v; return r; }
  static Value text(std::string v) { Value r; r.type = Type::Text; r.s = std::move(v); return r; }
  static Value date(double days) { Value r; r.type = Type::Date; r.d = days; return r; }
  static Value blob(std::string bytes) { Value r; r.type = Type::Blob; r.s = std::move(bytes); return r; }

  bool isNull() const { return type == Type::Null; }
  double asDouble() const;       // Integer/Number/Date; Text parsed with '.' as decimal point
  int64_t asInt() const;
  std::string asText() const;    // numbers in shortest exact decimal form with '.', dates ISO
  bool operator==(const Value& o) const;
};

// An Oracle error: code 942 prints as "ORA-00942: table or view does not exist".
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& text);
  int code() const { return code_; }
  const std::string& text() const { return text_; }  // without the ORA prefix
 private:
  int code_;
  std::string text_;
};

// A result column: name as Oracle returns it (unquoted upper-cased, quoted as written),
// declared Oracle type ("NUMBER", "VARCHAR2", "CHAR", "DATE", "CLOB", "BLOB", or "" for
// an expression whose type is only known from its values), size and scale when declared.
struct Column {
  std::string name;
  std::string declType;
  Type type = Type::Null;  // the kind the values of this column take
  int size = 0;
  int scale = -1;
};

// Equal texts, sizes first. For the short names and words of statements: compared inline
// rather than through a library call.
inline bool sameShortText(const std::string& a, std::string_view b) {
  const size_t n = b.size();
  if (a.size() != n) return false;
  const char* x = a.data();
  const char* y = b.data();
  for (size_t k = 0; k < n; ++k)
    if (x[k] != y[k]) return false;
  return true;
}

// Bind variables by name, upper-cased and without the colon (":1" is "1", ":x#" is "X#").
// Every occurrence of a name in a statement takes the one value. OUT values of a block
// (":x := ...") are written back here.
class Binds {
 public:
  Binds();
  Binds(const Binds& o);
  Binds(Binds&& o) noexcept;
  Binds& operator=(const Binds& o);
  Binds& operator=(Binds&& o) noexcept;
  // A loop sets its names in the same order each time: the name after the one set last is
  // tried here, in the caller's code, and the rest of the work is apart.
  void set(const std::string& name, Value v) {
    if (hint_ < recent_.size()) [[likely]] {
      Recent& r = recent_[hint_];
      if (sameShortText(r.name, name)) [[likely]] {
        Value& to = r.slot->second;
        if (++hint_ == recent_.size()) hint_ = 0;
        if (!v.s.empty() || !to.s.empty()) return assignText(to, std::move(v));
        to.type = v.type;
        to.i = v.i;
        to.d = v.d;
        return;
      }
    }
    setOther(name, std::move(v));
  }
  const Value* find(const std::string& name) const;
  Value get(const std::string& name) const;  // Null when absent
  bool has(const std::string& name) const { return find(name) != nullptr; }
  const std::map<std::string, Value>& all() const { return values_; }
  static std::string key(const std::string& name);  // normalised name
  // Changes whenever a name is added or the object is replaced: lets a statement keep where
  // its values are while only the values change.
  uint64_t identity() const { return identity_; }
 private:
  std::map<std::string, Value> values_;
  uint64_t identity_;
  // The last names set, as the caller spelled them: a loop setting the same names skips the
  // normalisation and the search.
  struct Recent {
    std::string name;
    std::map<std::string, Value>::iterator slot;
  };
  std::vector<Recent> recent_;
  size_t hint_ = 0;  // the entry of recent_ tried first: the one after the name set last
  void setOther(const std::string& name, Value&& v);  // not the name the hint expects
  static void assignText(Value& to, Value&& v);
  void add(const std::string& name, Value v);  // a name not among the recent ones
};

// A value of the current row without a copy: `p`/`n` are the bytes of Text and Blob, `i` of
// Integer, `d` of Number and Date. The kind is the one value() gives for the same cell.
struct RawValue {
  Type type = Type::Null;
  int64_t i = 0;
  double d = 0;
  const char* p = nullptr;
  size_t n = 0;
};

// Forward-only rows of a query. The cursor keeps its statement alive; values of the
// current row (and the bytes raw() points at) stay valid until the next call to next().
// It gives the rows as they were when it was opened: a write through the connection to a
// table the cursor reads (any DDL or rollback) first has it read its remaining rows into
// memory; queries, calls that only read and writes elsewhere leave it unread. A cursor may
// outlive its connection.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual const std::vector<Column>& columns() const = 0;
  virtual bool next() = 0;
  virtual const Value& value(size_t column) const = 0;
  // For readers that copy the row at once: no Value built on the way.
  virtual RawValue raw(size_t column) const {
    const Value& v = value(column);
    return {v.type, v.i, v.d, v.s.data(), v.s.size()};
  }
  // raw() of every column of the current row, into columns().size() values.
  virtual void rawRow(RawValue* out) const {
    for (size_t i = 0, n = columns().size(); i < n; ++i) out[i] = raw(i);
  }
};

// Session settings, as ALTER SESSION and the suite's packages change them.
struct Nls {
  std::string dateFormat = "DD/MM/YYYY";
  std::string numericCharacters = ",.";  // decimal separator, group separator
  std::string dateLanguage = "BRAZILIAN PORTUGUESE";
};

struct Session {
  std::string user = "TAVRO";  // Oracle user, upper case
  int64_t uid = 1;
  std::optional<Value> company;  // PKG_TAVRO.SET_EMPRESA / GET_EMPRESA
  std::string role;
  Nls nls;
  // ALTER SESSION SET TIME_ZONE: "+hh:mm", "-hh:mm" or a region name; empty for the host's.
  // SYSDATE, SYSTIMESTAMP and CURRENT_DATE give the wall time of this zone.
  std::string timeZone;
  std::map<std::string, Value> packageState;  // package variables kept for the session
};

class Connection;

// The offset from UTC, in seconds, of a region zone ("America/Cuiaba") at an instant (seconds
// since 1970 UTC); false for a name it does not know. The engine knows only numeric offsets
// and the host's zone: whoever links a zone database installs one.
using ZoneOffset = bool (*)(const std::string& zone, int64_t utcSeconds, int& offsetSeconds);
void setZoneOffset(ZoneOffset resolver) noexcept;

// A stored program (function or procedure) of the suite, implemented in C++.
struct Param {
  std::string name;          // upper case
  bool in = true;
  bool out = false;
  std::optional<Value> defaultValue;  // makes the argument optional
};

struct CallContext {
  Connection& connection;
  Session& session;
  std::vector<Value>& args;  // one per declared parameter, in declaration order; OUT written here
};

// A table function returns rows: columns and values.
struct Rows {
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
};

struct Program {
  std::string name;  // fully qualified, upper case: "TAVRO.PKG_TAVRO.GET_EMPRESA"
  std::vector<Param> params;
  enum class Kind { Function, Procedure, TableFunction } kind = Kind::Function;
  std::function<Value(CallContext&)> body;          // Function / Procedure (return ignored)
  std::function<Rows(CallContext&)> tableBody;      // TableFunction
  Type returns = Type::Null;  // a function's declared result when known (Date: a DATE function)
};

// Programs by name. A name is found by its full name or, for a name with fewer parts,
// under the schemas TAVRO then the session user (as a synonym would).
class Registry {
 public:
  void add(Program p);
  const Program* find(const std::string& name) const;
  size_t size() const { return programs_.size(); }
 private:
  std::map<std::string, Program> programs_;
  // The last part of every program's name: most dotted names of a statement are columns,
  // known to be no program by their last part alone.
  std::set<std::string, std::less<>> lastParts_;
};

struct LogEntry {
  std::string sql;                 // the statement as the caller sent it
  std::map<std::string, Value> binds;
  int64_t rows = 0;                // rows changed or fetched so far
  double milliseconds = 0;
  std::string error;               // ORA text when it failed
};

// Fails chosen statements: a hook sees each statement before it runs and may throw an Error.
using FaultHook = std::function<void(const std::string& sql, int64_t ordinal)>;

// A database server other than the embedded engine (ODBC) behind a connection. The text goes
// as written; the connection keeps the log, the masking of secrets and the fault hook.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::unique_ptr<Cursor> query(const std::string& sql, const Binds& binds) = 0;
  virtual int64_t execute(const std::string& sql, Binds& binds) = 0;  // OUT binds written back
  // Outside a transaction every statement commits by itself.
  virtual void startTransaction() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual bool inTransaction() const = 0;
  virtual std::string user() = 0;  // the session's user, as the server names it
  // The parameters a stored procedure declares, in order (empty when the server tells none).
  virtual std::vector<Param> parameters(const std::string& program) = 0;
};

// A statement with its `:name` markers turned into "?" (quoted text, quoted names and
// comments untouched) and the name of each marker in order, normalised as Binds::key does.
struct Positional {
  std::string sql;
  std::vector<std::string> names;
};
Positional positionalMarkers(const std::string& sql);

class Connection {
 public:
  // Opens (creating) a database file, or ":memory:".
  static std::shared_ptr<Connection> open(const std::string& path);
  // A connection to another server.
  static std::shared_ptr<Connection> over(std::unique_ptr<Backend> backend);
  virtual ~Connection();

  // Runs a query and returns its rows.
  std::unique_ptr<Cursor> query(const std::string& sql, const Binds& binds = {});
  // Runs DML, DDL, ALTER SESSION, SET ROLE, COMMIT/ROLLBACK or an anonymous PL/SQL block;
  // returns the rows changed. OUT binds of a block are written into `binds`.
  int64_t execute(const std::string& sql, Binds& binds);
  int64_t execute(const std::string& sql);
  // True when the text is a query (SELECT / WITH).
  static bool isQuery(const std::string& sql);

  // Transactions: outside one, every statement commits by itself.
  void startTransaction();
  void commit();
  void rollback();
  bool inTransaction() const;

  Session& session();
  Registry& programs();  // empty over another server
  // The parameters the server declares for a procedure (another server only; empty here).
  std::vector<Param> declaredParameters(const std::string& program);

  // Statement log, kept while enabled (tests read it).
  void setLogging(bool on);
  const std::vector<LogEntry>& log() const;
  void clearLog();
  // Bind names whose values never reach the log (secrets such as passwords).
  void setSecretBinds(std::vector<std::string> names);

  void setFaultHook(FaultHook hook);  // empty to remove
  // Convenience: the nth statement from now (1-based) fails with the given error.
  void failStatement(int64_t nth, int code, const std::string& text);

  // Server clock, replaceable by tests: TDateTime days, the host's wall time. now() gives it in
  // the session's zone.
  void setClock(std::function<double()> now);
  double now() const;

  sqlite3* handle();  // the native database, for benchmarks and tools (null over another server)
  Backend* backend() { return remote_ ? remoteBackend() : nullptr; }

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  struct Remote;
  Connection();
  explicit Connection(std::unique_ptr<Remote> remote);
  Backend* remoteBackend();
  // Every statement but the cached ones that run as they are, with no log or hook to serve.
  std::unique_ptr<Cursor> queryInFull(const std::string& sql, const Binds& binds);
  int64_t executeInFull(const std::string& sql, Binds& binds);
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Remote> remote_;
};

// Runs a script: statements ended by ";" and blocks ended by a line holding "/".
// Used by the schema loader and the console.
std::vector<std::string> splitScript(const std::string& script);
// The next statement of a script from `pos`: true with its text at [begin, end), `pos` past it.
// With `more` (the script goes on beyond what was read), a statement not ended yet is left for
// a call with more text.
bool nextStatement(const std::string& script, size_t& pos, bool more, size_t& begin, size_t& end);

}  // namespace sqlengine
