// Runs parsed anonymous blocks: statements here, expressions and SQL through the connection.
#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include <sqlite3.h>

#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"
#include "platform/sqlengine/plsql/Ast.h"
#include "platform/sqlengine/plsql/Block.h"

namespace sqlengine::plsql {

namespace {

// An exception declared in a block and raised by RAISE.
class UserException : public Error {
 public:
  // Code 0 marks an exception with no error number attached, and such an exception gets the fixed
  // text. One tied to a number carries an empty text here. handlerFor matches by userId first,
  // then by that number.
  UserException(int code, int userId)
      : Error(code, code ? "" : "User-Defined Exception"), userId_(userId) {}
  int userId() const { return userId_; }
 private:
  int userId_;
};

// ORA-06502, the error for failed conversions, NULL subscripts, NULL loop bounds and text too long
// for its variable. The detail, when given, follows the general text after a colon.
Error valueError(const std::string& detail = {}) {
  return Error(6502, detail.empty() ? "PL/SQL: numeric or value error" : "PL/SQL: numeric or value error: " + detail);
}

std::string at(Position p) {
  return "line " + std::to_string(p.line) + ", column " + std::to_string(p.column) + ": ";
}

// Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx. The two
// bytes C3 A9 of an accented e count as 1, since A9 & C0 is 80. convert needs this because a text
// variable's size is checked in characters, not bytes.
size_t characters(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// NULL stays unknown. For text, the empty string and "0" are false and anything else is true;
// other types are true when not zero.
std::optional<bool> truth(const Value& v) {
  if (v.isNull()) return std::nullopt;
  if (v.type == Type::Text) return !v.s.empty() && v.s != "0";
  return v.asDouble() != 0;
}

// How a statement ended, handed back through execList to the loops, blocks and calls around it.
// Exit and Continue go with pendingLabel_, Goto with pendingGoto_ and Return with result_, so
// whoever sets one of these results must set its companion field first.
enum class Flow { Next, Exit, Continue, Return, Goto };

// In bytes, 1,048,576 of them, for the whole text that output() keeps in the session.
const size_t kOutputLimit = 1 << 20;

// The state of one execution of a parsed unit. Variables, records, cursors and collections live in
// vectors indexed by the slot numbers of the unit. exec runs a statement and gives back a Flow,
// eval gives an expression's value, and anything not handled directly is sent to the connection as
// a SELECT from DUAL.
class Run {
 public:
  // The vectors get their full size here and are not resized later, so references into them (a
  // record in a query loop, a cursor during a fetch) stay valid while nested statements run. The
  // connection, binds and unit are held by reference and must outlive the Run.
  Run(Connection& c, Binds& binds, const Unit& unit)
      : c_(c), binds_(binds), unit_(unit), vars_(unit.slotTypes.size()), records_(unit.records),
        cursors_(static_cast<size_t>(unit.cursors)), collections_(unit.collections.size()) {}

  int64_t run() {
    // Names are checked before the first statement runs, so a block calling an unknown program
    // fails without having changed anything, even if that call sits in a branch that would not be
    // taken.
    for (const auto& call : unit_.calls)
      if (!builtin(call.name) && !findProgram(baseOf(c_), call.name))
        throw Error(6550, at(call.at) + "PLS-00201: identifier '" + call.name + "' must be declared");
    try {
      execBlock(unit_.root);
    } catch (const UserException& e) {
      // The userId stops here: the caller gets a plain Error with just a code and a text. A user
      // exception without a number becomes 6510; one tied to 20001, for example, leaves as 20001.
      if (e.code() == 0) throw Error(6510, "PL/SQL: unhandled user-defined exception");
      throw Error(e.code(), e.text());
    }
    // The sum of the rows touched by DML, by DML with RETURNING and by EXECUTE IMMEDIATE without
    // INTO. Rows changed inside a stored program that the block calls are not added here.
    return changed_;
  }

  // Refers to a member of this Run, so the caller has to copy it before the Run ends. It is NULL
  // when no RETURN expr was executed.
  const Value& result() const { return result_; }

 private:
  // Parallel lists: values[i] belongs to names[i]. Code that changes one list has to keep the
  // other the same length, because fieldOf looks up the name and uses its position.
  struct Record {
    std::vector<std::string> names;
    std::vector<Value> values;
  };
  struct Element {
    Value value;
    Record record;  // of a collection of records
  };
  // An element's key: an integer, or the text of an INDEX BY VARCHAR2 table (i stays 0).
  struct Key {
    int64_t i = 0;
    std::string s;
    // Not explicit, so row numbers and indices can be passed straight to emplace as keys.
    Key(int64_t v = 0) : i(v) {}
    explicit Key(std::string text) : s(std::move(text)) {}
    // Integer keys all have an empty s and so sort by i; text keys all have i = 0 and sort by s. A
    // collection holds just one of the two sorts, decided by textKeys, and FIRST, NEXT and the
    // others rely on this order.
    bool operator<(const Key& o) const { return s != o.s ? s < o.s : i < o.i; }
  };
  using Items = std::map<Key, Element>;
  // What a running handler knows of its error. The exception_ptr keeps the original object alive
  // after the catch clause ends, so that a bare RAISE can throw it again with its type intact.
  struct Caught {
    std::exception_ptr exception;
    int code;
    int userId;
    std::string message;
  };

  // Names that callStatement deals with itself; run() must not look for them among the stored
  // programs.
  static bool builtin(const std::string& name) {
    return name == "RAISE_APPLICATION_ERROR" || name.rfind("DBMS_OUTPUT.", 0) == 0;
  }

  // ---- values ----
  Value valueOf(const Ref& r) {
    switch (r.kind) {
      case Ref::Kind::Var: return vars_[r.slot];
      case Ref::Kind::Field: return fieldOf(records_[r.slot], r.name);
      case Ref::Kind::Element: {
        const Element& e = element(r.slot, keyOf(r.slot, *r.index));
        if (r.name.empty()) return e.value;
        return fieldOf(e.record, r.name);
      }
      case Ref::Kind::Call: return callLocal(r.slot, *r.args, {});
      case Ref::Kind::BulkErrors: return Value::integer(static_cast<int64_t>(bulkErrors_.size()));
      case Ref::Kind::BulkError: {
        int64_t i = subscript(*r.index);
        // The subscript counts failures from 1, not iterations: with two failures, 1 and 2 are
        // valid and 3 raises 6533. ERROR_INDEX then tells which iteration failed.
        if (i < 1 || i > static_cast<int64_t>(bulkErrors_.size())) throw Error(6533, "Subscript beyond count");
        const auto& [index, code] = bulkErrors_[static_cast<size_t>(i - 1)];
        return Value::integer(r.name == "ERROR_INDEX" ? index : code);
      }
      case Ref::Kind::Count: return Value::integer(static_cast<int64_t>(collections_[r.slot].size()));
      case Ref::Kind::First:
      case Ref::Kind::Last: {
        const Items& items = collections_[r.slot];
        if (items.empty()) return Value::null();
        return keyValue(r.slot, r.kind == Ref::Kind::First ? items.begin()->first : items.rbegin()->first);
      }
      case Ref::Kind::Exists: {
        // A NULL subscript gives false here and NULL for NEXT and PRIOR, so it is tested before
        // keyFrom. Ordinary element access goes through keyOf, which raises an error for it.
        Value i = eval(*r.index);
        return Value::integer(!i.isNull() && collections_[r.slot].count(keyFrom(r.slot, i)) > 0);
      }
      case Ref::Kind::Next:
      case Ref::Kind::Prior: {
        Value iv = eval(*r.index);
        if (iv.isNull()) return Value::null();
        const Key i = keyFrom(r.slot, iv);
        const Items& items = collections_[r.slot];
        // The given key need not exist. With keys 1, 4 and 7, NEXT(4) and NEXT(5) are both 7,
        // PRIOR(5) is 4, PRIOR(9) is 7, and PRIOR(1) and NEXT(7) are NULL.
        if (r.kind == Ref::Kind::Next) {
          auto it = items.upper_bound(i);
          return it == items.end() ? Value::null() : keyValue(r.slot, it->first);
        }
        auto it = items.lower_bound(i);
        if (it == items.begin()) return Value::null();
        return keyValue(r.slot, std::prev(it)->first);
      }
      case Ref::Kind::Bind: {
        const Value* v = binds_.find(r.name);
        if (!v) throw Error(1008, "not all variables bound");
        return *v;
      }
      case Ref::Kind::SqlCode: {
        // Reads the innermost running handler; outside a handler the code is 0. Errors are kept
        // with positive codes, so 20001 shows as -20001. The two special cases are 1403, which
        // shows as 100, and a user exception without a number, which shows as 1.
        if (caught_.empty()) return Value::integer(0);
        const Caught& e = caught_.back();
        if (e.userId >= 0 && e.code == 0) return Value::integer(1);
        return Value::integer(e.code == 1403 ? 100 : -e.code);
      }
      case Ref::Kind::SqlErrm:
        return Value::text(caught_.empty() ? "ORA-0000: normal, successful completion" : caught_.back().message);
      // The SQL% attributes are NULL until the run has executed its first SQL statement, which
      // haveSql_ records.
      case Ref::Kind::RowCount: return haveSql_ ? Value::integer(rowCount_) : Value::null();
      case Ref::Kind::Found: return haveSql_ ? Value::integer(rowCount_ > 0) : Value::null();
      case Ref::Kind::NotFound: return haveSql_ ? Value::integer(rowCount_ == 0) : Value::null();
      case Ref::Kind::CursorIsOpen: return Value::integer(cursors_[r.slot].open);
      case Ref::Kind::CursorRowCount:
      case Ref::Kind::CursorFound:
      case Ref::Kind::CursorNotFound: {
        const Explicit& c = cursors_[r.slot];
        if (!c.open) throw predefined(1001);
        if (r.kind == Ref::Kind::CursorRowCount) return Value::integer(c.count);
        // Between OPEN and the first FETCH, %FOUND and %NOTFOUND are both NULL, so a loop that
        // tests %NOTFOUND before fetching does not take it as true.
        if (!c.fetched) return Value::null();
        return Value::integer(r.kind == Ref::Kind::CursorFound ? c.found : !c.found);
      }
    }
    return {};
  }

  // Returns a reference so that assign can write through it. The names compare exactly, case
  // included.
  static Value& fieldOf(Record& rec, const std::string& name) {
    for (size_t i = 0; i < rec.names.size(); ++i)
      if (rec.names[i] == name) return rec.values[i];
    throw Error(6550, "PLS-00302: component '" + name + "' must be declared");
  }
  static const Value& fieldOf(const Record& rec, const std::string& name) {
    // The cast is harmless because the other overload just searches the record and changes
    // nothing.
    return fieldOf(const_cast<Record&>(rec), name);
  }

  // For subscripts that must be whole numbers. The value passes through convert, so the text '3'
  // is accepted and a fraction is rounded: 3.2 becomes 3.
  int64_t subscript(const Expr& index) {
    Value v = eval(index);
    if (v.isNull()) throw valueError("NULL index table key value");
    return convert(v, integerType()).i;
  }

  // The key a subscript names in collection `slot`.
  Key keyFrom(int slot, const Value& v) {
    // For a text-keyed table a number or date is turned into text by the session's NLS settings,
    // so the key it produces depends on them.
    if (unit_.collections[slot].textKeys) return Key(v.type == Type::Text ? v.s : textOf(v));
    return Key(convert(v, integerType()).i);
  }
  Key keyOf(int slot, const Expr& index) {
    Value v = eval(index);
    if (v.isNull()) throw valueError("NULL index table key value");
    return keyFrom(slot, v);
  }
  Value keyValue(int slot, const Key& k) const {
    return unit_.collections[slot].textKeys ? Value::text(k.s) : Value::integer(k.i);
  }

  // Chooses the error for a missing element. In a table that is not INDEX BY and holds 1, 2 and 4,
  // reading 3 is a deleted element and gives 1403, while 0 and 5 lie outside the range and give
  // 6533. An INDEX BY table has no range, so it gives 1403.
  Error missingElement(int slot, const Key& key) const {
    const Items& items = collections_[slot];
    const int64_t i = key.i;
    if (!unit_.collections[slot].indexBy && (items.empty() || i < 1 || i > items.rbegin()->first.i))
      return Error(6533, "Subscript beyond count");
    return predefined(1403);
  }

  const Element& element(int slot, const Key& i) const {
    auto it = collections_[slot].find(i);
    if (it == collections_[slot].end()) throw missingElement(slot, i);
    return it->second;
  }

  // A new element: a record element gets its declared fields.
  Element freshElement(int slot) const {
    // The values start as NULL, one for each declared field, because fieldOf rejects names that
    // the record does not list.
    Element e;
    for (const auto& [name, type] : unit_.collections[slot].fields) {
      e.record.names.push_back(name);
      e.record.values.emplace_back();
    }
    return e;
  }

  // Element i for writing: an index-by table creates it, the others only have what EXTEND made.
  Element& writableElement(int slot, const Key& i) {
    Items& items = collections_[slot];
    auto it = items.find(i);
    if (it != items.end()) return it->second;
    // Creating the element here would let an assignment lengthen a nested table or varray without
    // EXTEND, so a missing index is an error instead.
    if (!unit_.collections[slot].indexBy) throw missingElement(slot, i);
    return items.emplace(i, freshElement(slot)).first->second;
  }

  const VarType* fieldType(const std::vector<std::pair<std::string, VarType>>& fields, const std::string& name) const {
    for (const auto& [n, t] : fields)
      if (n == name) return &t;
    return nullptr;
  }

  // SELECT / FETCH ... BULK COLLECT INTO: the collections get the rows from 1 on.
  int64_t bulkCollect(const std::vector<Target>& into, Cursor& cur, int64_t limit) {
    for (const Target& t : into)
      if (t.kind != Target::Kind::Collection)
        throw Error(6550, at(t.at) + "PLS-00497: cannot mix between single row and multi-row (BULK) in INTO list");
    // The old contents go before the first row is read, so a query without rows leaves empty
    // collections and raises no 1403. The kinds are checked above first, so a wrong target leaves
    // the collections untouched.
    for (const Target& t : into) collections_[t.slot].clear();
    // A single collection of records takes whole rows, so the column count is free. Otherwise
    // column k goes to collection k and the counts must match.
    const bool records = into.size() == 1 && unit_.collections[into[0].slot].ofRecords;
    size_t n = cur.columns().size();
    if (!records && n < into.size()) throw Error(947, "not enough values");
    if (!records && n > into.size()) throw Error(913, "too many values");
    int64_t rows = 0;
    // The limit is tested before next(): stepping first would use up a row that the following
    // FETCH needs. A negative limit means no limit, and 0 reads nothing.
    while ((limit < 0 || rows < limit) && cur.next()) {
      ++rows;
      if (records) {
        Element e;
        for (size_t k = 0; k < n; ++k) {
          e.record.names.push_back(cur.columns()[k].name);
          e.record.values.push_back(cur.value(k));
        }
        collections_[into[0].slot].emplace(rows, std::move(e));
        continue;
      }
      for (size_t k = 0; k < n; ++k) {
        Element e;
        e.value = convert(cur.value(k), unit_.collections[into[k].slot].element);
        collections_[into[k].slot].emplace(rows, std::move(e));
      }
    }
    return rows;
  }

  // FORALL over a collection's indices or values, or with SAVE EXCEPTIONS: the failures of
  // single runs are kept (SQL%BULK_EXCEPTIONS) and raised together as ORA-24381.
  Flow forall(const Stmt& s) {
    // The index values are gathered before the first run, so changes the body makes to the
    // collection do not alter which runs take place. An empty label means plain bounds, VALUES
    // takes the elements' contents, and any other label takes the keys that lie within the
    // optional bounds.
    std::vector<int64_t> indices;
    if (s.label.empty()) {
      Value lo = eval(*s.low), hi = eval(*s.high);
      if (lo.isNull() || hi.isNull()) throw valueError("FOR loop bounds are NULL");
      for (int64_t k = convert(lo, integerType()).i, b = convert(hi, integerType()).i; k <= b; ++k) indices.push_back(k);
    } else {
      // For this form of FORALL, s.cursor holds the slot of a collection, not of a cursor.
      const Items& items = collections_[s.cursor];
      std::optional<int64_t> lo, hi;
      if (s.low) lo = subscript(*s.low);
      if (s.high) hi = subscript(*s.high);
      for (const auto& [key, e] : items) {
        if (s.label == "VALUES") {
          if (e.value.isNull()) throw valueError("NULL index table key value");
          indices.push_back(convert(e.value, integerType()).i);
        } else if ((!lo || key.i >= *lo) && (!hi || key.i <= *hi)) {
          indices.push_back(key.i);
        }
      }
    }
    // Just the SAVE EXCEPTIONS form clears the list, so a plain FORALL leaves the failures of an
    // earlier one readable.
    if (s.bulk) bulkErrors_.clear();
    int64_t total = 0;
    for (size_t k = 0; k < indices.size(); ++k) {
      vars_[s.slot] = Value::integer(indices[k]);
      if (!s.bulk) {
        execList(s.body);
        total += rowCount_;
        continue;
      }
      try {
        execList(s.body);
        total += rowCount_;
      } catch (const Error& e) {
        // Keeps the number of the run, not the value of the index: if FORALL i IN 5..7 fails at i
        // = 6, the stored number is 2. The failed run adds nothing to total.
        bulkErrors_.emplace_back(static_cast<int64_t>(k + 1), e.code());
      }
    }
    // Set before the throw below, so that a handler for ORA-24381 can still read SQL%ROWCOUNT,
    // which then counts the rows of the runs that succeeded.
    rowCount_ = total;
    haveSql_ = true;
    if (s.bulk && !bulkErrors_.empty()) throw Error(24381, "error(s) in array DML");
    return Flow::Next;
  }

  // Carries out collection operations and whole-record copies, chosen by s.label; s.slot is the
  // destination and, for copies, s.cursor is the source slot. Whatever matches none of the labels
  // is treated as TRIM at the end. execBlock also uses it for the initial values of declared
  // collections.
  void method(const Stmt& s) {
    if (s.label == "RECORD") {
      records_[s.slot] = records_[s.cursor];
      return;
    }
    Items& items = collections_[s.slot];
    if (s.label == "COPY") {
      if (s.cursor != s.slot) items = collections_[s.cursor];
      return;
    }
    if (s.label == "CONSTRUCT") {
      // Built aside and moved in at the end, so constructor arguments that read the same
      // collection still see its old contents, and a failing argument leaves it unchanged.
      // Elements are numbered from 1.
      Items made;
      const Unit::Collection& type = unit_.collections[s.slot];
      for (size_t k = 0; k < s.args.size(); ++k) {
        Element e = freshElement(s.slot);
        e.value = convert(eval(*s.args[k].value), type.element);
        made.emplace(static_cast<int64_t>(k + 1), std::move(e));
      }
      items = std::move(made);
      return;
    }
    auto arg = [&](size_t k) { return keyOf(s.slot, *s.args[k].value); };
    if (s.label == "DELETE") {
      if (s.args.empty()) items.clear();
      else if (s.args.size() == 1) items.erase(arg(0));
      else items.erase(items.lower_bound(arg(0)), items.upper_bound(arg(1)));
      return;
    }
    int64_t n = s.args.empty() ? 1 : subscript(*s.args[0].value);
    if (s.label == "EXTEND") {
      // New elements follow the highest index, not the count: a table holding 1, 2 and 4 gets 5
      // next. An empty one starts at 1.
      int64_t next = items.empty() ? 1 : items.rbegin()->first.i + 1;
      for (int64_t k = 0; k < n; ++k) items.emplace(next + k, freshElement(s.slot));
      return;
    }
    // The count is checked first, so a TRIM that asks for too many removes nothing. With 1, 2 and
    // 4 present, TRIM(2) removes 4 and 2.
    if (n > static_cast<int64_t>(items.size())) throw Error(6533, "Subscript beyond count");  // TRIM
    for (int64_t k = 0; k < n; ++k) items.erase(std::prev(items.end()));
  }

  // Values are read at the moment of the call, so this must run after any assignment the statement
  // depends on, such as cursorArguments. A package variable is bound under its written form
  // without the first character, the same text that sqlText puts in the statement.
  Binds bindsFor(const Fragment& f) {
    Binds b;
    for (const Ref& r : f.refs) b.set(r.bindName, valueOf(r));
    for (const auto& m : f.maybeColumns)
      if (m.package)
        if (const std::string* key = packageKey(m.name)) b.set(m.written.substr(1), c_.session().packageState[*key]);
    return b;
  }

  // The session key of a package's variable, for this run.
  const std::string* packageKey(const std::string& dotted) {
    // Remembers misses as well as hits, so packageVariable is asked about a name just once per
    // run. The returned pointer stays valid because std::map does not move its entries when others
    // are added.
    auto [it, added] = packageKeys_.try_emplace(dotted);
    if (added) it->second = packageVariable(c_, dotted);
    return it->second ? &*it->second : nullptr;
  }

  // The statement's text, with the variables that name a column of its tables given back to
  // the column.
  const std::string& sqlText(const Fragment& f, std::string& scratch) {
    // The result refers either to the fragment's own text or to scratch, so scratch must live as
    // long as the result is used.
    if (f.maybeColumns.empty()) return f.text;
    std::vector<const Fragment::MaybeColumn*> hits;
    for (const auto& m : f.maybeColumns) {
      if (m.package) {
        if (packageKey(m.name)) hits.push_back(&m);
        continue;
      }
      for (const auto& table : f.tables)
        if (columnsOf(table).count(m.name)) {
          hits.push_back(&m);
          break;
        }
    }
    if (hits.empty()) return f.text;
    scratch.clear();
    size_t last = 0;
    // Copies the text between the hits and puts the written form in place of [begin, end). In "ID
    // = :B3" with begin 5, end 8 and written NAME this gives "ID = NAME". The hits must be in text
    // order and not overlap, as last only moves forward.
    for (const auto* m : hits) {
      scratch.append(f.text, last, m->begin - last);
      scratch += m->written;
      last = m->end;
    }
    scratch.append(f.text, last, std::string::npos);
    return scratch;
  }

  // Column names (upper case) of a table; none when it cannot be read. Read once per link and
  // table for the connection (a program called per row would prepare them on every call).
  const std::set<std::string>& columnsOf(const std::string& table) {
    // Two levels: columns_ answers repeats within this run, and programColumns on the connection
    // serves later runs. The shared_ptr lets both hold the same set.
    auto [it, added] = columns_.try_emplace(table);
    if (!added) return *it->second;
    ConnectionImplBase& base = baseOf(c_);
    // The link is part of the key because one table name can mean different tables under different
    // links.
    std::shared_ptr<const std::set<std::string>>& known = base.programColumns[base.link + '\n' + table];
    if (!known) {
      auto names = std::make_shared<std::set<std::string>>();
      try {
        // The statement is prepared but not stepped: preparing is enough to learn the column
        // names, and no row is read.
        std::string sql = translateForSqlite(c_, "SELECT * FROM " + table + " WHERE 1 = 0");
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c_.handle(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK && st) {
          for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
            std::string name = sqlite3_column_name(st, i);
            for (char& ch : name) ch = upperAscii(ch);
            names->insert(std::move(name));
          }
        }
        // Finalizing a null statement does nothing in SQLite, so this line also serves the case
        // where prepare failed.
        sqlite3_finalize(st);
      } catch (const Error&) {
      }
      known = std::move(names);
    }
    it->second = known;
    return *it->second;
  }

  // One value of an expression of the block.
  Value selectOne(const std::string& sql, const Fragment& f) {
    try {
      // A PL/SQL expression, not a query of the program: the functions it calls may write.
      ConnectionImplBase& base = baseOf(c_);
      // A counter and not a flag, because an evaluated function can run a block that evaluates
      // expressions of its own. Done lowers it when an error is thrown too; otherwise the
      // connection would go on treating later queries as PL/SQL expressions.
      ++base.plsqlExpressions;
      struct Done {
        ConnectionImplBase& b;
        ~Done() { --b.plsqlExpressions; }
      } done{base};
      auto cur = c_.query(sql, bindsFor(f));
      if (!cur->next()) return {};
      return cur->value(0);
    } catch (const Error& e) {
      // A PL/SQL expression converts in PL/SQL: a bad number is a VALUE_ERROR there.
      if (e.code() == 1722) throw valueError("character to number conversion error");
      throw;
    }
  }

  // Constants, references, NOT and calls of stored functions are worked out here; everything else
  // becomes a SELECT. Conditions come back as 1, 0 or NULL.
  Value eval(const Expr& x) {
    switch (x.kind) {
      case Expr::Kind::Const: return x.constant;
      case Expr::Kind::Ref:
        // For x IS NOT NULL with x NULL, isNull and negatedNullTest are both true, so the result
        // is 0. The answer itself is never NULL.
        if (x.isNullTest) return Value::integer(valueOf(x.ref).isNull() != x.negatedNullTest);
        return valueOf(x.ref);
      case Expr::Kind::Not: {
        auto t = test(*x.operand);
        return t ? Value::integer(!*t) : Value::null();
      }
      case Expr::Kind::Call:
        // A name that is not a known stored function falls through to its SQL text below, where
        // the engine resolves it.
        if (const Program* p = findProgram(baseOf(c_), x.callee); p && p->kind == Program::Kind::Function)
          return invoke(*p, x.args);
        break;
      case Expr::Kind::Sql: break;
    }
    std::string scratch;
    const std::string& text = sqlText(x.sql, scratch);
    if (x.condition)  // a BOOLEAN's value: true, false or NULL
      return selectOne("SELECT CASE WHEN " + text + " THEN 1 WHEN NOT (" + text + ") THEN 0 END FROM DUAL", x.sql);
    return selectOne("SELECT " + text + " FROM DUAL", x.sql);
  }

  // Truth of a condition; NULL when unknown.
  std::optional<bool> test(const Expr& x) { return truth(eval(x)); }

  // Whether a condition holds (NULL does not): the condition is evaluated once.
  bool holds(const Expr& x) {
    // Other kinds go through eval, where unknown counts as false. For SQL the ELSE 0 does the same
    // in one pass, while the form in eval may work out the text twice to tell false from NULL.
    if (x.kind != Expr::Kind::Sql) return test(x).value_or(false);
    std::string scratch;
    return selectOne("SELECT CASE WHEN " + sqlText(x.sql, scratch) + " THEN 1 ELSE 0 END FROM DUAL", x.sql).asInt() == 1;
  }

  // Fits a value to a declared type and raises 6502 when it cannot. Empty text becomes NULL first,
  // as Oracle treats it, so '' fails for a NOT NULL type and gives NULL for a number.
  Value convert(const Value& in, const VarType& t) {
    Value v = in;
    if (v.type == Type::Text && v.s.empty()) v = Value::null();
    if (v.isNull()) {
      if (t.notNull) throw valueError();
      return v;
    }
    const Nls& nls = c_.session().nls;
    using K = VarType::Kind;
    switch (t.kind) {
      case K::Any: return v;
      case K::Boolean:
        if (v.type == Type::Integer || v.type == Type::Number) return Value::integer(v.asDouble() != 0);
        throw valueError();
      case K::Number:
      case K::Integer: {
        if (v.type == Type::Text) {
          try {
            v = textToNumber(v.s, nls);
          } catch (const Error&) {
            throw valueError("character to number conversion error");
          }
        }
        else if (v.type != Type::Integer && v.type != Type::Number) throw valueError();
        int scale = t.kind == K::Integer ? 0 : t.scale;
        // Integers need no rounding, and a negative scale means the number is kept as it is.
        if (scale >= 0 && v.type == Type::Number) {
          double d = roundDecimal(v.d, scale);
          // Below this bound a double holds whole numbers exactly, so nothing is lost in changing
          // to an integer: 2.7 with scale 0 becomes 3 and then Integer 3. Larger results stay
          // floating-point.
          if (scale == 0 && std::fabs(d) < 9e15) return Value::integer(static_cast<int64_t>(d));
          return Value::number(d);
        }
        return v;
      }
      case K::Text: {
        std::string s;
        if (v.type == Type::Integer || v.type == Type::Number) s = numberToText(v, nls);
        else if (v.type == Type::Date) s = dateToText(v.d, nls.dateFormat, nls);
        else s = v.s;
        // Text that is too long is an error, not cut. A size of 0 or less means there is no limit.
        if (t.size > 0 && characters(s) > static_cast<size_t>(t.size))
          throw valueError("character string buffer too small");
        return Value::text(std::move(s));
      }
      case K::Date:
        if (v.type == Type::Date) return v;
        if (v.type == Type::Text) return textToDate(v.s, nls.dateFormat, nls);
        // A date that crossed SQL as its day number (a stored program's argument).
        if (v.type == Type::Number || v.type == Type::Integer) return Value::date(v.asDouble());
        throw valueError();
    }
    return v;
  }

  // Names come from the query's columns, replacing those the record had. The row's values are
  // moved out, so callers must not use row afterwards.
  void fillRecord(int slot, const Cursor& cur, std::vector<Value>& row) {
    Record& rec = records_[slot];
    rec.names.clear();
    for (const auto& col : cur.columns()) rec.names.push_back(col.name);
    rec.values = std::move(row);
  }

  // Stores a value where the target points. Variables, elements and fields with a declared type go
  // through convert, so rounding, size and NOT NULL checks happen here; binds and package
  // variables take the value unchanged. Whole records and collections are refused, since method
  // and fillRecord copy those.
  void assign(const Target& t, const Value& v) {
    if (t.kind == Target::Kind::Record || t.kind == Target::Kind::Collection)
      throw Error(6550, "PLS-00382: expression is of wrong type");
    if (t.kind == Target::Kind::Field) {
      // A record without declared fields, such as the row of a query, has no types to convert to,
      // so its field takes the value as it comes.
      auto declared = unit_.recordFields.find(t.slot);
      const VarType* type = declared == unit_.recordFields.end() ? nullptr : fieldType(declared->second, t.key);
      Value& field = fieldOf(records_[t.slot], t.key);
      field = type ? convert(v, *type) : v;
      return;
    }
    if (t.kind == Target::Kind::Element) {
      Element& e = writableElement(t.slot, keyOf(t.slot, *t.index));
      const auto& info = unit_.collections[t.slot];
      if (t.key.empty()) {
        if (info.ofRecords) throw Error(6550, "PLS-00382: expression is of wrong type");
        e.value = convert(v, info.element);
        return;
      }
      const VarType* type = fieldType(info.fields, t.key);
      Value& field = fieldOf(e.record, t.key);
      field = type ? convert(v, *type) : v;
      return;
    }
    if (t.kind == Target::Kind::Bind) {
      binds_.set(t.key, v);
      return;
    }
    if (t.kind == Target::Kind::Package) {
      const std::string* key = packageKey(t.key);
      if (!key) throw Error(6550, at(t.at) + "PLS-00201: identifier '" + t.key + "' must be declared");
      // Written to the session and not to this run, so the value remains for later blocks of the
      // same session.
      c_.session().packageState[*key] = v;
      return;
    }
    vars_[t.slot] = convert(v, unit_.slotTypes[t.slot]);
  }

  // ---- calls ----
  static const Target* targetOf(const Expr& x, Target& scratch) {
    if (x.kind != Expr::Kind::Ref || x.isNullTest) return nullptr;
    if (x.ref.kind == Ref::Kind::Var) {
      scratch.kind = Target::Kind::Var;
      scratch.slot = x.ref.slot;
      return &scratch;
    }
    if (x.ref.kind == Ref::Kind::Bind) {
      scratch.kind = Target::Kind::Bind;
      scratch.key = x.ref.name;
      return &scratch;
    }
    return nullptr;
  }

  Error wrongArguments(const Program& p, Position pos) {
    return Error(6550, at(pos) + "PLS-00306: wrong number or types of arguments in call to '" + p.name + "'");
  }

  // The argument given for each parameter, positional first, then by name.
  template <class Params, class Wrong>
  static std::vector<const Arg*> matchArguments(const Params& params, const std::vector<Arg>& given, Wrong wrong) {
    // For parameters A, B, C and the call (1, C => 3), the first entry points to 1, the third to
    // 3, and the second stays null. The caller decides whether a null entry has a default. The
    // pointers refer into the given list.
    std::vector<const Arg*> byParam(params.size(), nullptr);
    size_t next = 0;
    for (const Arg& a : given) {
      size_t k = next;
      if (a.name.empty()) {
        if (next >= params.size()) throw wrong(a.at);
        ++next;
      } else {
        k = 0;
        while (k < params.size() && params[k].name != a.name) ++k;
        if (k == params.size() || byParam[k]) throw wrong(a.at);
      }
      byParam[k] = &a;
    }
    return byParam;
  }

  // OUT arguments are variables or binds, never constants.
  Target outTarget(const Arg& a) {
    Target scratch;
    const Target* t = targetOf(*a.value, scratch);
    if (!t || (t->kind == Target::Kind::Var && unit_.slotTypes[t->slot].constant))
      throw Error(6550, at(a.at) + "PLS-00363: expression cannot be used as an assignment target");
    // Returned by value because the pointer leads to the local scratch.
    return *t;
  }

  // A function or procedure of the block: its slots are saved around the call.
  Value callLocal(int index, const std::vector<Arg>& given, Position pos) {
    // Arguments are evaluated and OUT targets checked with the caller's slots still in place. Then
    // the subprogram's slots are saved, filled and run, and put back before the OUT values are
    // assigned. A recursive call uses the same slots, so any other order would mix the values of
    // the two calls.
    const Subprogram& sp = *unit_.subprograms[index];
    if (!sp.defined)
      throw Error(6550, at(pos) + "PLS-00328: A subprogram body must be defined for the forward declaration of " + sp.name + ".");
    auto byParam = matchArguments(sp.params, given, [&](Position p) {
      return Error(6550, at(p) + "PLS-00306: wrong number or types of arguments in call to '" + sp.name + "'");
    });
    std::vector<Value> in(sp.params.size());
    std::vector<std::optional<Target>> outs(sp.params.size());
    for (size_t k = 0; k < sp.params.size(); ++k) {
      const auto& prm = sp.params[k];
      const Arg* a = byParam[k];
      if (!a) {
        if (!prm.defaultValue && !(prm.out && !prm.in))
          throw Error(6550, at(pos) + "PLS-00306: wrong number or types of arguments in call to '" + sp.name + "'");
        continue;
      }
      if (prm.out) outs[k] = outTarget(*a);
      if (prm.in) in[k] = eval(*a->value);
    }
    std::vector<Value> saved(vars_.begin() + sp.firstSlot, vars_.begin() + sp.endSlot);
    // result_ is shared by the whole run, so without this a function called inside a RETURN
    // expression or another function's body would overwrite the outer value.
    Value savedResult = std::move(result_);
    struct Restore {
      Run& run;
      const Subprogram& sp;
      std::vector<Value>& saved;
      Value& result;
      // Runs on errors too, so a handler in the calling block finds its own variables again. In
      // that case the OUT arguments keep their old values.
      ~Restore() {
        std::move(saved.begin(), saved.end(), run.vars_.begin() + sp.firstSlot);
        run.result_ = std::move(result);
      }
    };
    std::vector<Value> outValues(sp.params.size());
    Value result;
    {
      Restore restore{*this, sp, saved, savedResult};
      for (size_t k = 0; k < sp.params.size(); ++k) {
        const auto& prm = sp.params[k];
        // Defaults are evaluated in the subprogram's context, after the parameters before them
        // have been set, and the result is fitted to the parameter's type as a given argument
        // would be.
        Value v = byParam[k] ? in[k] : prm.defaultValue && !byParam[k] ? eval(*prm.defaultValue) : Value{};
        vars_[prm.slot] = convert(v, unit_.slotTypes[prm.slot]);
      }
      result_ = Value{};
      Flow f = execBlock(sp.body);
      // A function body that reaches its end without RETURN is an error. A procedure accepts
      // either way, and its Return flow ends here, so it does not end the calling block.
      if (sp.function && f != Flow::Return) throw Error(6503, "PL/SQL: Function returned without value");
      if (sp.function) result = convert(result_, sp.result);
      for (size_t k = 0; k < sp.params.size(); ++k)
        if (outs[k]) outValues[k] = vars_[sp.params[k].slot];
    }
    // Outside the inner scope on purpose: Restore has already put the old slots back, so it cannot
    // undo these assignments. In a recursive call the target may be one of those very slots.
    for (size_t k = 0; k < outs.size(); ++k)
      if (outs[k]) assign(*outs[k], outValues[k]);
    return result;
  }

  // The arguments are this block's; the program runs at `link` when one is given.
  Value invoke(const Program& p, const std::vector<Arg>& given, Position pos = {}, const std::string& link = {}) {
    auto byParam = matchArguments(p.params, given, [&](Position at) { return wrongArguments(p, at); });
    std::vector<Value> args(p.params.size());
    std::vector<std::optional<Target>> outs(p.params.size());
    for (size_t k = 0; k < p.params.size(); ++k) {
      const Param& prm = p.params[k];
      const Arg* a = byParam[k];
      if (!a) {
        if (!prm.defaultValue) throw wrongArguments(p, pos);
        args[k] = *prm.defaultValue;
        continue;
      }
      if (prm.out) {
        outs[k] = outTarget(*a);
        if (prm.in) args[k] = eval(*a->value);
      } else {
        args[k] = eval(*a->value);
      }
    }
    Value result;
    if (link.empty()) {
      result = callProgram(c_, p, args);
    } else {
      // The scope covers just the call. Arguments were evaluated before it and OUT values are
      // assigned after it, so both belong to this block's own link. OUT results are read back from
      // the same args vector.
      LinkScope there(baseOf(c_), link);
      result = callProgram(c_, p, args);
    }
    for (size_t k = 0; k < outs.size(); ++k)
      if (outs[k]) assign(*outs[k], args[k]);
    return result;
  }

  void callStatement(const Stmt& s) {
    // Subprograms of the block come first, then the built-in names, then stored programs, so a
    // local procedure is not looked up elsewhere.
    if (s.local >= 0) {
      callLocal(s.local, s.args, s.at);
      return;
    }
    if (s.callee == "RAISE_APPLICATION_ERROR") {
      if (s.args.size() < 2 || s.args.size() > 3)
        throw Error(6550, at(s.at) + "PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'");
      int64_t code = eval(*s.args[0].value).asInt();
      // The allowed range is -20999 to -20000, both ends included. The error is thrown with the
      // sign turned round: -20001 becomes code 20001, and SQLCODE turns it back.
      if (code < -20999 || code > -20000)
        throw Error(21000, "error number argument to raise_application_error of " + std::to_string(code) +
                               " is out of range");
      Value msg = eval(*s.args[1].value);
      std::string text = msg.isNull() ? std::string() : textOf(msg);
      // Counted in bytes, so the limit applies to the encoded length and not to the number of
      // characters.
      if (text.size() > 2048) text.resize(2048);
      throw Error(static_cast<int>(-code), text);
    }
    if (s.callee.rfind("DBMS_OUTPUT.", 0) == 0) {
      output(s);
      return;
    }
    const Program* p = findProgram(baseOf(c_), s.callee);
    if (!p) throw Error(6550, at(s.at) + "PLS-00201: identifier '" + s.callee + "' must be declared");
    if (p->kind == Program::Kind::TableFunction)
      throw Error(6550, at(s.at) + "PLS-00221: '" + s.callee + "' is not a procedure or is undefined");
    const std::string link = s.link.empty() ? std::string() : effectiveLink(baseOf(c_), s.link);
    // invoke switches links only for a non-empty name, so an empty string is passed when the
    // program is at the link already in use.
    invoke(*p, s.args, s.at, link != baseOf(c_).link ? link : std::string());
  }

  std::string textOf(const Value& v) {
    const Nls& nls = c_.session().nls;
    if (v.type == Type::Integer || v.type == Type::Number) return numberToText(v, nls);
    if (v.type == Type::Date) return dateToText(v.d, nls.dateFormat, nls);
    return v.asText();
  }

  // DBMS_OUTPUT lines are kept in the session for whoever shows them (the console).
  void output(const Stmt& s) {
    // 12 is the length of "DBMS_OUTPUT.", leaving the procedure's name. ENABLE and DISABLE are
    // accepted and change nothing, so lines are kept either way.
    const std::string name = s.callee.substr(12);
    if (name == "ENABLE" || name == "DISABLE") return;
    std::string piece;
    if (name == "PUT_LINE" || name == "PUT") {
      if (s.args.size() != 1)
        throw Error(6550, at(s.at) + "PLS-00306: wrong number or types of arguments in call to '" + name + "'");
      piece = textOf(eval(*s.args[0].value));
    } else if (name != "NEW_LINE") {
      throw Error(6550, at(s.at) + "PLS-00302: component '" + name + "' must be declared");
    }
    // PUT leaves the line open, so PUT('a'), PUT('b') and NEW_LINE together add "ab" and one line
    // end. NEW_LINE has an empty piece and adds just the line end.
    if (name != "PUT") piece += '\n';
    Value& buffer = c_.session().packageState["DBMS_OUTPUT"];
    if (buffer.type != Type::Text) buffer = Value::text({});
    // A piece that would pass the limit is left out whole and raises no error, so the block runs
    // on.
    if (buffer.s.size() + piece.size() <= kOutputLimit) buffer.s += piece;
  }

  // ---- statements ----
  // GOTO goes on at the statement of the list marked with its label, in this list or in one
  // around it: out of IFs, loops and blocks, never into them.
  Flow execList(const StmtList& list) {
    for (size_t k = 0; k < list.size(); ++k) {
      Flow f = exec(*list[k]);
      if (f == Flow::Goto) {
        // The search starts at the first statement, so a jump can go back as well as forward. When
        // the label is not in this list, the Flow is handed out with pendingGoto_ still set for
        // the list around it.
        size_t j = 0;
        while (j < list.size() && list[j]->mark != pendingGoto_) ++j;
        if (j == list.size()) return f;
        pendingGoto_.clear();
        k = j - 1;  // the loop's ++k lands on it (j = 0 wraps and comes back)
        continue;
      }
      if (f != Flow::Next) return f;
    }
    return Flow::Next;
  }

  // Loop bodies: EXIT/CONTINUE naming another loop go on outwards.
  bool loopEnds(Flow f, const Stmt& loop, bool& stop) {
    stop = false;
    if (f == Flow::Next) return false;
    if (f == Flow::Return || f == Flow::Goto) { stop = true; return true; }
    // For EXIT OUTER inside loop INNER the labels differ, so INNER ends with stop set and passes
    // the Exit on. OUTER then finds its own label, clears it and ends normally. CONTINUE OUTER
    // also ends INNER, but OUTER goes on with its next pass. An empty label means the nearest
    // loop.
    bool mine = pendingLabel_.empty() || pendingLabel_ == loop.label;
    if (!mine) { stop = true; return true; }
    pendingLabel_.clear();
    return f == Flow::Exit;
  }

  Flow loopResult(bool stopped, Flow f) { return stopped ? f : Flow::Next; }

  // Runs one statement. Most give Flow::Next; the others give a Flow that execList passes
  // outwards. Failures are thrown and reach the handlers in execBlock.
  Flow exec(const Stmt& s) {
    switch (s.kind) {
      case Stmt::Kind::Null: return Flow::Next;
      case Stmt::Kind::Assign: assign(s.target, eval(*s.expr)); return Flow::Next;
      case Stmt::Kind::Call: callStatement(s); return Flow::Next;
      case Stmt::Kind::Dml: {
        Binds b = bindsFor(s.sql);
        std::string scratch;
        if (!s.into.empty()) {
          returningInto(s, sqlText(s.sql, scratch), b);
          return Flow::Next;
        }
        rowCount_ = c_.execute(sqlText(s.sql, scratch), b);
        haveSql_ = true;
        changed_ += rowCount_;
        return Flow::Next;
      }
      case Stmt::Kind::SelectInto: {
        std::string scratch;
        auto cur = c_.query(sqlText(s.sql, scratch), bindsFor(s.sql));
        if (s.bulk) {
          rowCount_ = bulkCollect(s.into, *cur, -1);
          haveSql_ = true;
          return Flow::Next;
        }
        if (!cur->next()) {
          // The attributes are set before the throw, so a handler for NO_DATA_FOUND sees
          // SQL%ROWCOUNT 0 and SQL%NOTFOUND true.
          rowCount_ = 0;
          haveSql_ = true;
          throw Error(1403, "no data found");
        }
        size_t n = cur->columns().size();
        const bool record = s.into.size() == 1 && s.into[0].kind == Target::Kind::Record;
        if (!record && n < s.into.size()) throw Error(947, "not enough values");
        if (!record && n > s.into.size()) throw Error(913, "too many values");
        // The row is copied before the next step, because that step, needed to detect a second
        // row, moves the cursor off it. Targets are written after that check, so neither 1403 nor
        // 1422 changes them.
        std::vector<Value> row(n);
        for (size_t i = 0; i < n; ++i) row[i] = cur->value(i);
        if (cur->next()) {
          rowCount_ = 2;
          haveSql_ = true;
          throw Error(1422, "exact fetch returns more than requested number of rows");
        }
        rowCount_ = 1;
        haveSql_ = true;
        if (record) {
          fillRecord(s.into[0].slot, *cur, row);
          return Flow::Next;
        }
        for (size_t i = 0; i < n; ++i) assign(s.into[i], row[i]);
        return Flow::Next;
      }
      case Stmt::Kind::Commit: c_.commit(); return Flow::Next;
      case Stmt::Kind::Rollback: c_.rollback(); return Flow::Next;
      case Stmt::Kind::If:
        for (const auto& [cond, body] : s.branches)
          if (holds(*cond)) return execList(body);
        return execList(s.elseBody);
      case Stmt::Kind::ForRange: {
        // FORALL with plain bounds and no SAVE EXCEPTIONS stays in this loop; the other forms need
        // the list of indices or of failures.
        if (s.forall && (!s.label.empty() || s.bulk)) return forall(s);
        Value lo = eval(*s.low), hi = eval(*s.high);
        if (lo.isNull() || hi.isNull()) throw valueError("FOR loop bounds are NULL");
        int64_t a = convert(lo, integerType()).i, b = convert(hi, integerType()).i;
        int64_t total = 0;  // FORALL: SQL%ROWCOUNT counts the rows of every run
        // The bounds are fixed before the loop and the variable is set anew on each pass, so
        // assignments in the body do not change the number of passes. REVERSE 1..3 has count 3 and
        // gives 3, 2, 1; a low bound above the high one gives no pass.
        for (int64_t k = 0, count = b >= a ? b - a + 1 : 0; k < count; ++k) {
          vars_[s.slot] = Value::integer(s.reverse ? b - k : a + k);
          Flow f = execList(s.body);
          total += rowCount_;
          bool stop;
          if (loopEnds(f, s, stop)) return loopResult(stop, f);
        }
        if (s.forall) {
          rowCount_ = total;
          haveSql_ = true;
        }
        return Flow::Next;
      }
      case Stmt::Kind::ForQuery: {
        // Must come before bindsFor, which reads the parameter slots filled here.
        cursorArguments(s);
        std::string scratch;
        auto cur = c_.query(sqlText(s.sql, scratch), bindsFor(s.sql));
        Record& rec = records_[s.slot];
        rec.names.clear();
        for (const auto& col : cur->columns()) rec.names.push_back(col.name);
        rec.values.assign(rec.names.size(), Value{});
        while (cur->next()) {
          for (size_t i = 0; i < rec.values.size(); ++i) rec.values[i] = cur->value(i);
          Flow f = execList(s.body);
          bool stop;
          if (loopEnds(f, s, stop)) return loopResult(stop, f);
        }
        return Flow::Next;
      }
      case Stmt::Kind::While:
        while (holds(*s.expr)) {
          Flow f = execList(s.body);
          bool stop;
          if (loopEnds(f, s, stop)) return loopResult(stop, f);
        }
        return Flow::Next;
      case Stmt::Kind::Loop:
        for (;;) {
          Flow f = execList(s.body);
          bool stop;
          if (loopEnds(f, s, stop)) return loopResult(stop, f);
        }
      case Stmt::Kind::Exit:
      case Stmt::Kind::Continue:
        // A WHEN condition that is false or NULL lets the loop carry on.
        if (s.expr && !holds(*s.expr)) return Flow::Next;
        pendingLabel_ = s.label;
        return s.kind == Stmt::Kind::Exit ? Flow::Exit : Flow::Continue;
      case Stmt::Kind::Return:
        if (s.expr) result_ = eval(*s.expr);
        return Flow::Return;
      case Stmt::Kind::Goto:
        pendingGoto_ = s.label;
        return Flow::Goto;
      case Stmt::Kind::Raise:
        // Throws the original object again, so its code, text and user identity survive for the
        // outer handlers. It needs a running handler, since caught_ has an entry just for that
        // time.
        if (s.reraise) std::rethrow_exception(caught_.back().exception);
        if (s.raised.userId >= 0) throw UserException(s.raised.code, s.raised.userId);
        throw predefined(s.raised.code);
      case Stmt::Kind::Block: return execBlock(*s.block);
      case Stmt::Kind::Case: {
        std::optional<Value> selector;
        // The selector is evaluated once and the WHEN values in order until one matches. Without a
        // selector each WHEN is a condition of its own.
        if (s.expr) selector = eval(*s.expr);
        for (const auto& [when, body] : s.branches) {
          bool match = selector ? sameValue(*selector, eval(*when)) : holds(*when);
          if (match) return execList(body);
        }
        // In a CASE statement this flag says that there is an ELSE part. Without one, a CASE that
        // finds no match raises 6592.
        if (!s.reraise) throw predefined(6592);
        return execList(s.elseBody);
      }
      case Stmt::Kind::Dynamic: dynamic(s); return Flow::Next;
      case Stmt::Kind::Method: method(s); return Flow::Next;
      case Stmt::Kind::Open: {
        Explicit& c = cursors_[s.cursor];
        if (c.open) throw predefined(6511);
        cursorArguments(s);
        std::string scratch;
        c.rows = c_.query(sqlText(s.sql, scratch), bindsFor(s.sql));
        c.open = true;
        c.fetched = c.found = false;
        c.count = 0;
        return Flow::Next;
      }
      case Stmt::Kind::Fetch: {
        Explicit& c = cursors_[s.cursor];
        if (!c.open) throw predefined(1001);
        // Set even if no row comes, so that %FOUND and %NOTFOUND stop being NULL after the first
        // attempt.
        c.fetched = true;
        if (s.bulk) {
          int64_t limit = -1;
          if (s.limit) {
            Value l = eval(*s.limit);
            limit = l.isNull() ? 0 : convert(l, integerType()).i;
          }
          int64_t rows = bulkCollect(s.into, *c.rows, limit);
          c.count += rows;
          // With LIMIT 100 over 250 rows the fetches bring 100, 100 and 50, and %FOUND turns false
          // at the third, although it brought rows.
          c.found = limit >= 0 && rows == limit;  // %NOTFOUND once a fetch comes back short
          return Flow::Next;
        }
        c.found = c.rows->next();
        // After the last row the targets keep the values of the previous fetch and the count stays
        // as it is.
        if (!c.found) return Flow::Next;
        ++c.count;
        if (s.into.size() == 1 && s.into[0].kind == Target::Kind::Record) {
          std::vector<Value> row;
          for (size_t k = 0; k < c.rows->columns().size(); ++k) row.push_back(c.rows->value(k));
          fillRecord(s.into[0].slot, *c.rows, row);
          return Flow::Next;
        }
        if (s.into.size() > c.rows->columns().size()) throw Error(6504, "PL/SQL: Return types of Result Set variables or query do not match");
        for (size_t k = 0; k < s.into.size(); ++k) assign(s.into[k], c.rows->value(k));
        return Flow::Next;
      }
      case Stmt::Kind::Close: {
        Explicit& c = cursors_[s.cursor];
        if (!c.open) throw predefined(1001);
        // Drops the query along with the flags and the count, so the cursor can be opened again.
        c = Explicit{};
        return Flow::Next;
      }
    }
    return Flow::Next;
  }

  // A cursor's arguments into its parameters (NULL for those left out).
  void cursorArguments(const Stmt& s) {
    for (size_t k = 0; k < s.paramSlots.size(); ++k) {
      int slot = s.paramSlots[k];
      vars_[slot] = convert(k < s.args.size() ? eval(*s.args[k].value) : Value{}, unit_.slotTypes[slot]);
    }
  }

  // Equality for CASE with a selector. NULL equals nothing, not even NULL. When one side is a
  // number, text on the other is read as a number, so '7' matches 7; dates compare by their
  // numeric value.
  bool sameValue(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return false;
    const Nls& nls = c_.session().nls;
    bool na = a.type == Type::Integer || a.type == Type::Number, nb = b.type == Type::Integer || b.type == Type::Number;
    if (na && b.type == Type::Text) return a == textToNumber(b.s, nls);
    if (nb && a.type == Type::Text) return textToNumber(a.s, nls) == b;
    if (a.type == Type::Date || b.type == Type::Date) return a.asDouble() == b.asDouble();
    return a == b;
  }

  // DML ... RETURNING ... INTO: the one row changed gives the targets (NULL when none).
  void returningInto(const Stmt& s, const std::string& sql, const Binds& b) {
    auto cur = c_.query(sql, b);
    if (s.bulk) {
      int64_t rows = bulkCollect(s.into, *cur, -1);
      while (cur->next()) {}
      rowCount_ = rows;
      haveSql_ = true;
      changed_ += rows;
      return;
    }
    int64_t rows = 0;
    std::vector<Value> row(s.into.size());
    // Reads on to the end even after the first row, so that every changed row is counted. Just the
    // first row's values are kept.
    while (cur->next()) {
      if (++rows > 1) continue;
      for (size_t k = 0; k < row.size() && k < cur->columns().size(); ++k) row[k] = cur->value(k);
    }
    rowCount_ = rows;
    haveSql_ = true;
    changed_ += rows;
    // The counts are already set, so a handler sees how many rows were touched. The targets stay
    // unchanged.
    if (rows > 1) throw predefined(1422);
    for (size_t k = 0; k < s.into.size(); ++k) assign(s.into[k], row[k]);
  }

  // EXECUTE IMMEDIATE: USING values bind the placeholders in the order they first appear.
  void dynamic(const Stmt& s) {
    Value text = eval(*s.expr);
    if (text.isNull() || text.asText().empty()) throw Error(900, "invalid SQL statement");
    std::string sql = text.asText();
    Binds b;
    std::vector<std::string> names;
    // A repeated placeholder counts once: ":a, :b, :a" needs two USING values, the first for both
    // uses of :a.
    for (const Token& k : tokenize(sql))
      if (k.kind == TokenKind::Bind && std::find(names.begin(), names.end(), k.value) == names.end())
        names.push_back(k.value);
    if (names.size() > s.args.size()) throw Error(1008, "not all variables bound");
    for (size_t k = 0; k < names.size(); ++k) b.set(names[k], eval(*s.args[k].value));
    haveSql_ = true;
    if (s.into.empty()) {
      rowCount_ = c_.execute(sql, b);
      changed_ += rowCount_;
      return;
    }
    auto cur = c_.query(sql, b);
    if (!cur->next()) {
      rowCount_ = 0;
      throw predefined(1403);
    }
    std::vector<Value> row;
    for (size_t k = 0; k < cur->columns().size(); ++k) row.push_back(cur->value(k));
    if (cur->next()) throw predefined(1422);
    rowCount_ = 1;
    if (row.size() < s.into.size()) throw Error(947, "not enough values");
    for (size_t k = 0; k < s.into.size(); ++k) assign(s.into[k], row[k]);
  }

  static const VarType& integerType() {
    static const VarType t{VarType::Kind::Integer};
    return t;
  }

  static Error predefined(int code) {
    switch (code) {
      case 1403: return Error(1403, "no data found");
      case 1422: return Error(1422, "exact fetch returns more than requested number of rows");
      case 1: return Error(1, "unique constraint violated");
      case 1476: return Error(1476, "divisor is equal to zero");
      case 6502: return valueError();
      case 1722: return Error(1722, "invalid number");
      case 1001: return Error(1001, "invalid cursor");
      case 6511: return Error(6511, "PL/SQL: cursor already open");
      case 6592: return Error(6592, "CASE not found while executing CASE statement");
      default: return Error(code, "");
    }
  }

  // The first handler in source order that fits wins, and OTHERS fits anything. A declared
  // exception matches by userId or by its number, so one tied to 20001 also catches
  // RAISE_APPLICATION_ERROR(-20001), which throws a plain Error. A user exception without a number
  // cannot match a predefined name.
  const Handler* handlerFor(const Block& b, const Error& e, int userId) const {
    for (const Handler& h : b.handlers) {
      if (h.others) return &h;
      for (const ExceptionName& n : h.names) {
        if (n.userId >= 0) {
          if (userId == n.userId || (n.code != 0 && e.code() == n.code)) return &h;
        } else if (e.code() == n.code && !(userId >= 0 && e.code() == 0)) {
          return &h;
        }
      }
    }
    return nullptr;
  }

  Flow execBlock(const Block& b) {
    // Slots keep their contents between entries, so a block inside a loop has to reset them each
    // time.
    for (int slot : b.collections) collections_[slot].clear();
    for (int slot : b.records) {
      Record& rec = records_[slot];
      rec.names.clear();
      for (const auto& f : unit_.recordFields.at(slot)) rec.names.push_back(f.first);
      rec.values.assign(rec.names.size(), Value{});
    }
    // Declarations run in order, so an initial value may use variables declared before it. A NOT
    // NULL variable without one raises 6502. All this happens outside the try, so such an error
    // goes to the enclosing block and not to this block's own handlers.
    for (const VarDecl& d : b.decls) vars_[d.slot] = convert(d.init ? eval(*d.init) : Value{}, d.type);
    for (const StmtPtr& init : b.inits) method(*init);
    const Handler* handler = nullptr;
    try {
      return execList(b.body);
    } catch (const Error& e) {
      if (b.handlers.empty()) throw;
      auto* user = dynamic_cast<const UserException*>(&e);
      int userId = user ? user->userId() : -1;
      handler = handlerFor(b, e, userId);
      if (!handler) throw;
      std::string message = user && e.code() == 0 ? "User-Defined Exception" : e.what();
      // The handler runs after the catch clause, outside the try, so an error raised in it goes to
      // the enclosing block. The entry pushed here is what SQLCODE, SQLERRM and a bare RAISE read.
      caught_.push_back({std::current_exception(), e.code(), userId, message});
    }
    struct Pop {
      std::vector<Caught>& v;
      // Runs however the handler ends. Afterwards SQLCODE is 0 again, or the code of an outer
      // handler that is still running.
      ~Pop() { v.pop_back(); }
    } pop{caught_};
    return execList(handler->body);
  }

  Connection& c_;
  Binds& binds_;
  // cachedParse gives the same unit to many runs, possibly on several threads, so it must stay
  // read-only.
  const Unit& unit_;
  std::vector<Value> vars_;
  std::vector<Record> records_;
  // An explicit cursor's state: rows exists while open is true, count is the number of rows
  // fetched so far, and found tells of the last fetch.
  struct Explicit {
    std::unique_ptr<Cursor> rows;
    int64_t count = 0;
    bool open = false, fetched = false, found = false;
  };
  std::vector<Explicit> cursors_;
  std::vector<Items> collections_;
  std::vector<std::pair<int64_t, int>> bulkErrors_;  // SQL%BULK_EXCEPTIONS: iteration, Oracle code
  std::map<std::string, std::optional<std::string>> packageKeys_;
  // A stack, because a handler can contain blocks with handlers of their own; the last entry is
  // the innermost.
  std::vector<Caught> caught_;
  std::map<std::string, std::shared_ptr<const std::set<std::string>>> columns_;  // by table, for this run
  // The loop an EXIT or CONTINUE is meant for. It is read in loopEnds and cleared by the loop that
  // accepts it.
  std::string pendingLabel_;
  std::string pendingGoto_;  // the label a GOTO looks for on its way out
  int64_t rowCount_ = 0;
  bool haveSql_ = false;
  int64_t changed_ = 0;
  Value result_;  // RETURN expr of a stored function
};

// Parsed blocks by text: the module repeats the same few blocks.
std::shared_ptr<const Unit> cachedParse(const std::string& text) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::shared_ptr<const Unit>> cache;
  {
    std::lock_guard lock(mutex);
    auto it = cache.find(text);
    if (it != cache.end()) return it->second;
  }
  // Parsing happens without the lock, so a long block does not hold up other threads. Two threads
  // may parse the same text; emplace keeps the first unit and both results are usable. A syntax
  // error is thrown before anything is stored.
  auto unit = parse(text);
  std::lock_guard lock(mutex);
  // A full cache is emptied whole. Runs in progress are not affected, since their shared_ptr keeps
  // the unit alive.
  if (cache.size() >= 1024) cache.clear();
  cache.emplace(text, unit);
  return unit;
}

}  // namespace

int64_t runBlock(Connection& connection, const std::string& text, Binds& binds) {
  // The local shared_ptr must outlive run, which refers to the unit without owning it.
  auto unit = cachedParse(text);
  Run run(connection, binds, *unit);
  return run.run();
}

Value runFunctionBlock(Connection& connection, const std::string& text, Binds& binds) {
  auto unit = cachedParse(text);
  Run run(connection, binds, *unit);
  run.run();
  // Copies the value out while run still exists. The row count from run() is not passed on.
  return run.result();
}

}  // namespace sqlengine::plsql
