#pragma once
// Private to the block interpreter: the parsed form of an anonymous block.
// Expressions and SQL keep their text; the block's variables are rewritten to binds so
// that the engine's translator evaluates them with Oracle's meaning.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"

namespace sqlengine::plsql {

struct Expr;
struct Arg;

// Something a piece of SQL reads from the block: a variable, a field of a loop record,
// a bind of the caller or one of the block's built-ins.
struct Ref {
  enum class Kind {
    Var, Field, Bind, SqlCode, SqlErrm, RowCount, Found, NotFound,
    CursorRowCount, CursorFound, CursorNotFound, CursorIsOpen,
    Element, Count, First, Last, Exists, Next, Prior,  // of a collection
    Call,  // of a function declared in the block (slot: its index)
    BulkErrors, BulkError  // SQL%BULK_EXCEPTIONS.COUNT / (index).ERROR_INDEX|ERROR_CODE (name)
  } kind = Kind::Var;
  int slot = -1;         // Var: variable slot; Field: record slot; Cursor...: cursor slot;
                         // Element...: collection slot
  std::string name;      // Field: column name; Bind: bind key; Element: field of a record element
  std::string bindName;  // the bind the rewritten text uses
  std::shared_ptr<Expr> index;  // Element, Exists, Next, Prior: the subscript
  std::shared_ptr<std::vector<Arg>> args;  // Call
};

struct Position {
  size_t line = 1, column = 1;
};

// SQL text with the block's names rewritten to binds, and what those binds read.
struct Fragment {
  std::string text;
  std::vector<Ref> refs;
  // In SQL statements a column wins over a variable of the same name, as in Oracle: these
  // are the variables written there (their bind's place in `text`), and the tables read.
  // A name PKG.VAR written outside its package is the package's variable when there is one:
  // those are kept in `text` as written, `written` being the bind that replaces them.
  struct MaybeColumn {
    size_t begin = 0, end = 0;
    std::string name, written;
    bool package = false;
  };
  std::vector<MaybeColumn> maybeColumns;
  std::vector<std::string> tables;
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Arg {
  std::string name;  // empty for a positional argument
  ExprPtr value;
  Position at;
};

struct Expr {
  enum class Kind { Sql, Const, Ref, Call, Not } kind = Kind::Sql;
  bool condition = false;  // evaluated for truth (IF, WHILE, EXIT WHEN)
  Fragment sql;            // the general form, always filled for Sql and Call
  Value constant;
  Ref ref;
  std::string callee;      // Call: dotted name, upper case
  std::vector<Arg> args;   // Call
  ExprPtr operand;         // Not
  bool isNullTest = false, negatedNullTest = false;  // Ref with IS [NOT] NULL
};

struct VarType {
  enum class Kind { Any, Number, Integer, Text, Date, Boolean } kind = Kind::Any;
  int size = 0;    // Text: maximum length, 0 when unbounded
  int scale = -1;  // Number: decimal places kept
  bool notNull = false;
  bool constant = false;
};

// Where a value is written: a variable or a bind of the caller.
// Record: a record variable, every column; Field: one field of it; Element: t(i) [.field];
// Collection: every element (BULK COLLECT).
struct Target {
  enum class Kind { Var, Bind, Record, Field, Element, Collection, Package } kind = Kind::Var;
  int slot = -1;
  std::string key;  // Bind: bind key; Field, Element: field name; Package: PKG.VAR
  std::shared_ptr<Expr> index;
  Position at;
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using StmtList = std::vector<StmtPtr>;

// An exception a handler catches or RAISE raises: an Oracle code, or a user exception.
struct ExceptionName {
  int code = 0;          // Oracle code (1403, 20001...); 0 for a user exception without one
  int userId = -1;       // declared exception, -1 for predefined ones
  std::string name;
};

struct Handler {
  std::vector<ExceptionName> names;
  bool others = false;
  StmtList body;
};

struct VarDecl {
  int slot = -1;
  std::string name;
  VarType type;
  ExprPtr init;
  Position at;
};

struct Block {
  std::vector<VarDecl> decls;
  std::vector<int> collections;  // collection slots emptied on entry
  std::vector<int> records;      // declared RECORD slots given their fields on entry
  StmtList inits;                // collections given elements by their constructor
  StmtList body;
  std::vector<Handler> handlers;
};

struct Stmt {
  enum class Kind {
    Null, Assign, Call, Dml, SelectInto, Commit, Rollback, If, ForRange, ForQuery, While,
    Loop, Exit, Continue, Return, Raise, Block, Case, Dynamic, Open, Fetch, Close, Method, Goto
  } kind = Kind::Null;
  Position at;
  // Assign
  Target target;
  ExprPtr expr;
  // Call
  std::string callee;
  std::string link;  // a call through a database link: its name, upper case
  std::vector<Arg> args;
  // Dml, SelectInto, ForQuery
  Fragment sql;
  std::vector<Target> into;
  // If: conditions with their branches, then the ELSE branch
  std::vector<std::pair<ExprPtr, StmtList>> branches;
  StmtList elseBody;
  // ForRange (slot = loop index), ForQuery (slot = record), While (expr = condition), Loop
  int slot = -1;
  ExprPtr low, high;
  bool reverse = false;
  StmtList body;
  std::string label;  // loop label, or EXIT's / GOTO's target
  std::string mark;   // the <<label>> written before the statement
  // Exit / Continue: optional WHEN condition in `expr`
  // Raise
  bool reraise = false;
  ExceptionName raised;
  // Block
  std::unique_ptr<Block> block;
  // Open / Fetch / Close (cursor = cursor slot; Open and ForQuery over a cursor: `args` are the
  // cursor's arguments, written to `paramSlots` before its query runs; Fetch: `into`)
  int cursor = -1;
  std::vector<int> paramSlots;
  // SelectInto / Fetch with BULK COLLECT (Fetch: `limit` given by LIMIT); ForRange written as FORALL
  // (`label` INDICES / VALUES: over collection `cursor`; `bulk`: SAVE EXCEPTIONS).
  // Method: t.EXTEND / t.DELETE / t.TRIM (`label`) on collection `slot` with `args`;
  // CONSTRUCT: t := type(args); COPY / RECORD: collection or record `slot` := the one at `cursor`.
  bool bulk = false, forall = false;
  ExprPtr limit;
  int local = -1;  // Call of a procedure declared in the block: its index
  // Case: `expr` is the selector (null for a searched CASE); `branches` hold the WHEN values or
  // conditions. Dynamic (EXECUTE IMMEDIATE): `expr` gives the text, `into` the targets,
  // `args` the USING values in placeholder order.
};

// A function or procedure declared in a block: its parameters and variables are slots of the
// unit, [firstSlot, endSlot), saved around each call so that it may call itself.
struct Subprogram {
  std::string name;
  bool function = false;
  struct Parameter {
    std::string name;
    int slot = -1;
    bool in = true, out = false;
    ExprPtr defaultValue;  // evaluated at each call that leaves the argument out
  };
  std::vector<Parameter> params;
  VarType result;
  Block body;
  int firstSlot = 0, endSlot = 0;
  bool defined = false;  // false while only declared ahead of its body
};

// A parsed anonymous block, shared by every run of the same text.
struct Unit {
  Block root;
  std::vector<VarType> slotTypes;  // one per variable slot
  int records = 0;                 // loop record slots
  int cursors = 0;                 // explicit cursor slots
  struct Collection {
    VarType element;
    bool indexBy = false;                           // INDEX BY: sparse, created by assignment
    bool textKeys = false;                          // INDEX BY VARCHAR2: keyed by text
    bool ofRecords = false;
    std::vector<std::pair<std::string, VarType>> fields;  // of a RECORD element, when declared
  };
  std::vector<Collection> collections;  // by collection slot
  std::map<int, std::vector<std::pair<std::string, VarType>>> recordFields;  // declared RECORD slots
  std::vector<std::unique_ptr<Subprogram>> subprograms;
  struct CallSite {
    std::string name;
    Position at;
  };
  std::vector<CallSite> calls;  // stored programs called as statements
};

// Parses a block; throws Error 6550 for a syntax error.
std::shared_ptr<const Unit> parse(const std::string& text);

}  // namespace sqlengine::plsql
