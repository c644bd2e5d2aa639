#pragma once
// Private to the engine: shared helpers, the catalogue of tables and the translation record.

#include <cctype>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sqlengine/Engine.h"

struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace sqlengine {

struct Token;

inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline std::string upperAscii(std::string s) {
  for (char& c : s) c = upperAscii(c);
  return s;
}

// A number as a whole count (positions, lengths, months), toward zero; beyond the 64-bit range
// it stays at the range's end (a position of 1e300 is past any text), NaN is 0.
inline int64_t wholeCount(double d) {
  if (!(d == d)) return 0;
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// Numbers: shortest decimal text with '.', and Oracle's decimal rounding.
std::string formatDecimal(double d);
double roundDecimal(double x, int places);  // halves away from zero, on the decimal digits
double truncDecimal(double x, int places);

// Dates as days since 1899-12-30.
struct DateParts {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};
DateParts toParts(double days);  // ORA-01841 outside Oracle's years
void checkYear(int64_t year);
double fromParts(const DateParts& p);
int daysInMonth(int year, int month);
int weekday(double days);  // 1 = Sunday ... 7 = Saturday
std::string isoDate(double days);

// Rounds to 15 significant digits, the precision a NUMBER carries through a double: the
// binary noise of 0.1 + 0.2 goes, and equal decimals compare equal.
double decimal15(double x);

// A table or view as the catalogue knows it.
struct TableInfo {
  std::string sqliteName;  // "SCHEMA.NAME"
  std::string database;    // the attached database of a link that holds it; empty for this one
  std::map<std::string, std::string> columnTypes;  // upper-case column -> declared type
  std::vector<std::string> columnOrder;            // upper-case columns as declared
  std::set<std::string> notNull;                   // columns that never hold NULL
  std::map<std::string, std::string> defaults;     // column -> DEFAULT as SQLite text
  bool columnsLoaded = false;
};

// Where a bind's text converts before it reaches SQLite.
enum class BindTarget : char { None, Number, Date };

// What a column accepts: a value written to it converts, rounds and is checked against this.
struct ColumnSpec {
  enum class Kind : char { None, Number, Date, Varchar, Char } kind = Kind::None;
  int precision = 0;   // NUMBER(p, s): 0 when not given
  static constexpr int kNoScale = -128;
  int scale = kNoScale;
  int length = 0;      // VARCHAR2(n) / CHAR(n)
  int64_t integerLimit = 0;  // NUMBER(p,s) with s >= 0: integers must stay below it (0: any)
  std::string column;  // "SCHEMA"."TABLE"."COLUMN", for the error text
  bool any() const { return kind != Kind::None; }
};
ColumnSpec columnSpec(const std::string& declType, const std::string& sqliteTable, const std::string& column);
// The value as the column stores it (converted under `nls`, rounded to the scale, blank-padded);
// ORA-01438 / ORA-12899 / ORA-01722 / ORA-018xx when it does not fit.
Value fitColumn(const Value& v, const ColumnSpec& spec, const Nls& nls);
double fitNumber(double x, const ColumnSpec& spec);  // NUMBER(p,s) of a number
// Text form of a column's type for ORA_PUT(expr, 'type'), and back.
std::string specText(const ColumnSpec& spec);
ColumnSpec specFromText(const std::string& text);
// Whether a literal (number text, or the value of a text) is stored in the column as written.
bool literalFitsColumn(bool number, const std::string& literal, const ColumnSpec& spec, const Nls& nls);

// The small members together: a statement of a shape has one per literal.
struct ParamSlot {
  std::string key;
  BindTarget target = BindTarget::None;
  bool textCompared = false;  // compared with a character column (see Translation::numeric)
  uint32_t literal = 0;  // of a statement's shape: its nth literal (1-based) takes this place
  std::shared_ptr<const ColumnSpec> write;  // set when the bind is written straight into a column
};

struct Translation;

// `table(pkg.f(...))` in a FROM clause: rows materialised into a temporary table.
struct TableFunctionUse {
  std::string program;
  std::shared_ptr<Translation> args;  // "SELECT arg1, arg2 FROM DUAL"
  std::string tempName;
};

struct Translation {
  enum class Kind {
    Query, Dml, Ddl, Block, AlterSession, SetRole, Commit, Rollback, Ignored,
    CreateSequence, DropSequence, Savepoint, CreateProgram, Merge, SetTransaction
  } kind = Kind::Dml;
  std::string sqlite;
  std::vector<ParamSlot> params;
  std::set<std::string> dateNames;  // result columns that carry dates
  std::vector<TableFunctionUse> tableFunctions;
  bool changesSchema = false;
  bool returning = false;  // DML with RETURNING: its rows are read like a query's
  // The statement as it runs when a bind compared with a character column holds a number:
  // Oracle then reads the column as a number.
  std::shared_ptr<Translation> numeric;
  // The table whose statement triggers fire around this DML, and its event ('I', 'U', 'D').
  std::string triggerTable;
  char triggerEvent = 0;
  // The same statement with its literals as parameters, for the statements of its shape
  // (see literalShape); they must also fit where a literal was found to fit its column.
  // Made from `shapePlaces` when a statement of the shape first runs (shapedTranslation):
  // most texts only ever run once.
  std::shared_ptr<Translation> shaped;
  std::vector<std::pair<uint32_t, ColumnSpec>> literalFits;
  // Where the SQLite text has a literal (`literal`, 1-based) or a parameter (`param`,
  // 1-based) that the shaped statement numbers anew, in the order of the text.
  struct ShapePlace {
    uint32_t at = 0, length = 0;
    uint32_t literal = 0, param = 0;
  };
  std::vector<ShapePlace> shapePlaces;
  // For statements handled by the engine itself.
  std::string name;
  std::vector<std::string> words;
  int64_t start = 1, increment = 1;
};

class Catalog {
 public:
  // The attached database (a link's name) whose tables this catalogue lists; empty: this one.
  explicit Catalog(std::string database = {}) : database_(std::move(database)) {}
  void invalidate() { loaded_ = false; }
  // Resolves an Oracle name (optional schema) to a table; null when unknown.
  TableInfo* resolve(sqlite3* db, const std::string& schema, const std::string& name,
                     const std::string& user);
  TableInfo* bySqliteName(sqlite3* db, const std::string& sqliteName);
  void loadColumns(sqlite3* db, TableInfo& t);
  // "OWNER.NAME" (PUBLIC for public ones) to "SCHEMA.OBJECT", as the registry has them.
  std::map<std::string, std::string> synonyms;
 private:
  TableInfo* direct(const std::string& schema, const std::string& n);
  void load(sqlite3* db);
  bool loaded_ = false;
  std::string database_;
  std::map<std::string, TableInfo> tables_;  // by upper-case sqlite name
};

// A PL/SQL row trigger: its block reads and writes :NEW / :OLD as the binds ORA$N_col / ORA$O_col.
struct RowTrigger {
  std::string name;   // full
  std::string table;  // SQLite name "SCHEMA.TABLE"
  bool before = true;
  bool onInsert = false, onUpdate = false, onDelete = false;
  std::string block;
  bool autonomous = false;  // PRAGMA AUTONOMOUS_TRANSACTION
  bool statement = false;   // once per statement (no FOR EACH ROW)
  bool insteadOf = false;   // INSTEAD OF, on a view
};

struct Prepared;
namespace plsql {
struct Package;
}

struct ConnectionImplBase {
  Connection* self = nullptr;
  sqlite3* db = nullptr;
  Session session;
  Registry registry;
  Catalog catalog;
  // Database links mapped to a database of their own, attached under the link's name, with
  // their catalogues; and the link statements run at now ("" this database): a program called
  // through a link runs there, its tables and sequences those of the linked database.
  std::map<std::string, Catalog> links;
  std::string link;
  std::function<double()> clock;
  std::map<std::string, int64_t> currval;
  // NEXTVAL once per row: the occurrences of a statement already served for the current row.
  struct RowSequence {
    uint64_t seen = 0;
    int64_t value = 0;
  };
  std::unordered_map<std::string, RowSequence> rowSequences;
  int tempCounter = 0;
  int plsqlExpressions = 0;  // PL/SQL expressions being evaluated through a query
  std::map<std::string, std::shared_ptr<plsql::Package>> packages;  // stored PL/SQL packages
  // Column names of the tables that programs' statements name, by link and table (the schema's).
  std::map<std::string, std::shared_ptr<const std::set<std::string>>> programColumns;
  // Statements of the engine's own functions run once per row (a sequence's step), prepared
  // once by their text; finalized with the schema's caches and the connection.
  struct OwnStatements {
    std::map<std::string, sqlite3_stmt*> byText;
    sqlite3_stmt* get(sqlite3* db, const std::string& text);
    void clear();
    ~OwnStatements() { clear(); }
  };
  OwnStatements ownStatements;
  std::vector<RowTrigger> triggers;
  std::vector<Value> triggerRow;  // :NEW of the row the last trigger ran for
  // Autonomous transactions (Autonomous.cpp): the rows their COMMITs made, kept through the
  // caller's rollbacks until the caller's transaction ends, and the changes of each one running.
  struct RowChange {
    std::string table;
    int op = 0;  // SQLITE_INSERT / SQLITE_UPDATE / SQLITE_DELETE
    int64_t oldRowid = 0, newRowid = 0;
    std::vector<Value> values, before;  // the row after and before the change
  };
  std::vector<RowChange> autonomousWork;
  std::vector<std::vector<RowChange>> autonomousOpen;
  bool restoringAutonomous = false;  // rewriting that work: no trigger fires, nothing is recorded
  int64_t insteadOfRows = 0;  // rows INSTEAD OF triggers took, counted as the statement's
  // Has every open cursor read its rows: before writes the statements do not show.
  void (*secureAll)(ConnectionImplBase&) = nullptr;
};
// Runs a program declared with PRAGMA AUTONOMOUS_TRANSACTION: its COMMIT keeps its own work
// only, and the caller's rollback does not undo what it committed. Work it leaves uncommitted
// is rolled back with ORA-06519.
Value runAutonomous(ConnectionImplBase& c, const std::function<Value()>& body);
// COMMIT / ROLLBACK inside an autonomous program: true when one is running and it was served.
bool autonomousCommit(ConnectionImplBase& c);
bool autonomousRollback(ConnectionImplBase& c);
// After a rollback of the caller (full or to a savepoint): what autonomous programs committed
// is written again.
void restoreAutonomous(ConnectionImplBase& c);
// The BEFORE INSERT triggers of a table, as a comma-separated list of names ("" when none).
std::string beforeInsertTriggers(ConnectionImplBase& c, const std::string& sqliteTable);
// Statement triggers: the table's name when it has any; runs those of one event and timing.
std::string statementTriggers(ConnectionImplBase& c, const std::string& sqliteTable);
void runStatementTriggers(ConnectionImplBase& c, const std::string& sqliteTable, char event, bool before);

ConnectionImplBase& baseOf(Connection& c);

// The link a name written with `@NAME` (or none) reaches: a mapped link, else where statements
// run now (an unmapped link is this database, as it always was).
std::string effectiveLink(const ConnectionImplBase& c, const std::string& written);
Catalog& catalogOf(ConnectionImplBase& c, const std::string& link);
// Statements run at `link` while it lives: caches, the linked session's package state and the
// names without a link are that database's.
class LinkScope {
 public:
  LinkScope(ConnectionImplBase& c, const std::string& link);
  ~LinkScope();
  LinkScope(const LinkScope&) = delete;
  LinkScope& operator=(const LinkScope&) = delete;
 private:
  ConnectionImplBase& c_;
  std::string previous_;
};
// "NAME@LINK" apart: the name, and the link (empty when none).
std::pair<std::string, std::string> splitLink(const std::string& name);

// A program by name as the registry finds it, or through a synonym of its package (or of
// itself) that CREATE SYNONYM left in the catalogue.
const Program* findProgram(ConnectionImplBase& c, const std::string& name);

// Statement translation (translate/Translator.cpp).
std::shared_ptr<Translation> translate(ConnectionImplBase& c, const std::string& sql);
// The statement with its literals as parameters (see Translation::shaped); null when it has none.
std::shared_ptr<Translation> shapedTranslation(Translation& tr);

// Registers the Oracle functions on a database (functions/Catalogue.cpp).
void registerFunctions(sqlite3* db, ConnectionImplBase* c);

// Value conversions between SQLite and the API.
Value valueFrom(sqlite3_value* v);
void resultValue(sqlite3_context* ctx, const Value& v);

// Oracle error from a SQLite failure message.
Error errorFromSqlite(sqlite3* db, int rc);

std::string maskSecrets(const std::string& sql);

// SQLite caps a function's arguments: ORA_TRIGGER takes the row of a wide table as ORA_TRG_PACK
// blobs of this many values each, its count then negative.
constexpr size_t kTriggerPackValues = 50;
inline bool triggerRowPacked(size_t columns) { return 3 + 2 * columns > 100; }

}  // namespace sqlengine

namespace sqlengine {
std::string formatNumberMask(double x, const std::string& mask, const Nls& nls);
}

namespace sqlengine {
bool isCatalogueFunction(const std::string& upperName);
}
