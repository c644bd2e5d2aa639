#pragma once
// Token-level rewriting: the shared context and helpers of the translator's constructs.
#include <map>
#include <string>
#include <vector>

#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"

namespace sqlengine::rw {

using Toks = std::vector<Token>;

struct Context {
  Context(ConnectionImplBase& c, Translation& out) : c(c), out(out) {}
  ConnectionImplBase& c;
  Translation& out;
  std::map<std::string, TableInfo*> aliases;  // alias or table name -> table
  std::vector<TableInfo*> tables;             // every table the statement names
  TableInfo* targetTable = nullptr;           // of INSERT / UPDATE / DELETE
  std::map<std::string, BindTarget> bindTargets;
  std::map<std::string, ColumnSpec> bindWrites;  // binds written straight into a column
  std::set<std::string> textCompared;  // binds compared with a character column
  bool numericTwin = false;            // those columns read as numbers (ORA_TEXTNUM)
  // Literals (Token::literal) whose text decided the translation: another statement of the
  // same shape may not reuse it. `fits`: literals stored as written because they fit.
  std::vector<char> literalDecides;
  std::string shapeSql;  // the statement, while its literals are numbered
  const std::vector<Literal>* shapeLiterals = nullptr;
  std::vector<std::pair<uint32_t, ColumnSpec>> fits;
  void decidedBy(const Token& k) {
    if (k.literal && k.literal <= literalDecides.size()) literalDecides[k.literal - 1] = 1;
  }
};

Token ident(const std::string& upperName);
Token quoted(const std::string& name);
Token op(const std::string& text);
Token str(const std::string& value);

inline bool isOp(const Token& t, const char* s) { return t.kind == TokenKind::Operator && t.text == s; }
inline bool isWord(const Token& t, const char* w) { return t.kind == TokenKind::Identifier && t.value == w; }
inline bool isName(const Token& t) {
  return t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier;
}
// Words that end a table reference or an expression.
bool isClauseWord(const Token& t);

// Index of the ')' matching the '(' at `open` (or t.size()).
size_t closeOf(const Toks& t, size_t open);
// Index of the '(' matching the ')' at `close`.
size_t openOf(const Toks& t, size_t close);
// Ranges [begin, end) of the pieces between separators at depth 0 of [b, e).
std::vector<std::pair<size_t, size_t>> splitTop(const Toks& t, size_t b, size_t e, const char* separator);
// Conjuncts of a condition: split at AND of depth 0, except the AND of BETWEEN.
std::vector<std::pair<size_t, size_t>> conjuncts(const Toks& t, size_t b, size_t e);

// Bounds of the operand ending before `at` / starting at `at` (operators and clause words end
// them; with stopAtAdditive / primaryOnly, a + or - too).
size_t operandStart(const Toks& t, size_t at, size_t floor, bool stopAtAdditive);
size_t operandEnd(const Toks& t, size_t at, bool primaryOnly);

// Tokens back to text in their source spelling (for sub-statements).
std::string sourceText(const Toks& t, size_t b, size_t e);

// Declared type of a column reference; nullptr when unknown.
const std::string* columnType(Context& cx, const Toks& t, size_t b, size_t e);
BindTarget targetOf(const std::string& declType);

// The constructs, in the order the translator applies them.
void rewriteFunctions(Context& cx, Toks& t);   // NVL, LISTAGG, WM_CONCAT, TRIM(... FROM), EXTRACT, ''
void rewriteNames(Context& cx, Toks& t);       // tables, schemas, links, programs, sequences, SYSDATE/USER/UID
void rewriteOuterJoins(Context& cx, Toks& t);  // (+)
void rewriteRownum(Context& cx, Toks& t);      // ROWNUM
void rewriteOperators(Context& cx, Toks& t);   // || and /
void rewriteSetOperators(Toks& t);             // MINUS
void rewriteAdditions(Context& cx, Toks& t);   // + and - of numbers, decimal
std::vector<std::string> mergeStatements(const Toks& t);  // MERGE as UPDATE then INSERT
bool rewriteConnectBy(Toks& t);                // START WITH / CONNECT BY as a recursive WITH
std::vector<std::string> insertAllStatements(const Toks& t);  // INSERT ALL as INSERT ... SELECTs
void rewriteWrites(Context& cx, Toks& t);      // values into typed columns (INSERT, UPDATE SET)
void findBindTargets(Context& cx, Toks& t);    // text binds into NUMBER / DATE columns
bool isDateExpr(Context& cx, const Toks& t, size_t b, size_t e);
BindTarget kindOf(Context& cx, const Toks& t, size_t b, size_t e);  // Date, Number or unknown
void rewriteOrderBy(Context& cx, Toks& t);     // NULLs last ascending, first descending
void rewriteDateText(Context& cx, Toks& t);   // TO_CHAR(date), date || text
void unqualifySet(Toks& t);                    // UPDATE t x SET x.a = ...
void alignUnionBranches(Toks& t);              // UNION ALL branches SQLite can merge into the outer query

// Start and end of each SELECT branch, innermost and last first.
struct Branch {
  size_t select, from, where, whereEnd, end;  // from/where = end when absent
};
std::vector<Branch> branches(const Toks& t);
Branch branchAt(const Toks& t, size_t select);
// The first item of the SELECT at `select` (after DISTINCT / ALL), and where the alias of the
// item [b, e) starts ([AS] name at its end; e when it has none).
size_t itemsStart(const Toks& t, size_t select);
size_t aliasStart(const Toks& t, size_t b, size_t e);

}  // namespace sqlengine::rw
