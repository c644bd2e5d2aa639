/*
 * Recursive-descent parser that turns the text of a PL/SQL block into a Unit: a tree of blocks,
 * statements and expressions, plus tables of variable types, subprograms and outside calls. The
 * constructor splits the text into tokens, then run() walks them with a shared index, pos_, from
 * the outer block down through statements to expressions. Names are resolved during the walk
 * against a stack of scopes, so a declaration has to be parsed before its use. Simple expressions
 * become constants, references or calls; the rest, like the SQL statements, is copied from the
 * source text with block variables replaced by binds. Syntax and name errors are thrown as Error
 * 6550 with line and column.
 */
#pragma once
// The block parser's class, shared by its files: Parser.cpp (blocks, statements, expressions)
// and ParserDeclarations.cpp (DECLARE sections, types, subprograms and handlers).
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/sqlengine/Translate.h"
#include "platform/sqlengine/plsql/Ast.h"

namespace sqlengine::plsql {

// Decides whether parseLabelled hands a statement to parseSql as SQL text. A quoted identifier is
// a name and does not match. ROLLBACK TO is tested by the caller, since a plain ROLLBACK is a
// statement of its own.
inline bool isSqlStart(const Token& t) {
  static const std::set<std::string> words = {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE",
                                              "WITH", "SAVEPOINT", "LOCK", "SET"};
  return t.kind == TokenKind::Identifier && words.count(t.value);
}

// Predefined exceptions and their Oracle codes.
inline int predefinedCode(const std::string& name) {
  static const std::map<std::string, int> codes = {
      {"NO_DATA_FOUND", 1403},  {"TOO_MANY_ROWS", 1422},   {"DUP_VAL_ON_INDEX", 1},
      {"ZERO_DIVIDE", 1476},    {"VALUE_ERROR", 6502},     {"INVALID_NUMBER", 1722},
      {"INVALID_CURSOR", 1001}, {"CURSOR_ALREADY_OPEN", 6511}, {"LOGIN_DENIED", 1017},
      {"TIMEOUT_ON_RESOURCE", 51}, {"PROGRAM_ERROR", 6501}, {"STORAGE_ERROR", 6500},
      {"ROWTYPE_MISMATCH", 6504}, {"CASE_NOT_FOUND", 6592}};
  // 0 stands for a name that is not predefined; it cannot clash, because the codes in the table
  // are positive.
  auto it = codes.find(name);
  return it == codes.end() ? 0 : it->second;
}

// What a declared name stands for. The kind decides which fields hold something, and slots are
// numbered separately: a Var's indexes Unit::slotTypes, a Record's comes from the Unit::records
// counter, a Subprogram's indexes Unit::subprograms. A default Symbol is a Var, which the code for
// loop indexes and cursor parameters relies on by setting just the slot.
struct Symbol {
  enum class Kind { Var, Record, Exception, Cursor, Type, Collection, Subprogram } kind = Kind::Var;
  int slot = -1;             // Var, Record, Collection
  ExceptionName exception;   // Exception
  // Indexes into toks_, end excluded. The query is kept as tokens and rewritten by cursorQuery
  // where the cursor is opened, once its parameters have a scope.
  size_t cursorBegin = 0, cursorEnd = 0;  // Cursor: token range of its query
  int cursorSlot = -1;                     // Cursor: its slot for OPEN / FETCH / CLOSE
  std::vector<std::pair<std::string, int>> cursorParams;  // Cursor: parameters and their variables
  bool isRecord = false;        // Type: RECORD, else a collection type
  Unit::Collection collection;  // Type: of a collection; its `fields` those of a RECORD
};

class Parser {
 public:
  // Comments are dropped so that looking a token or two ahead meets real syntax; they still reach
  // the SQL text, which is copied from src_ by offset. The parser keeps a reference to text, so
  // the string has to outlive it.
  explicit Parser(const std::string& text) : src_(text) {
    for (auto& t : tokenize(text))
      if (t.kind != TokenKind::Comment) toks_.push_back(std::move(t));
    lineStarts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') lineStarts_.push_back(i + 1);
  }

  // The outermost block needs no ';' after its END, though one is accepted; whatever comes after
  // that is an error.
  std::shared_ptr<Unit> run() {
    unit_ = std::make_shared<Unit>();
    if (!atWord("BEGIN") && !atWord("DECLARE")) fail("BEGIN DECLARE");
    parseBlock(unit_->root, true);
    if (atOp(";")) ++pos_;
    if (pos_ < toks_.size()) fail("end-of-file");
    // A GOTO can jump forward, so its label is checked against marks_ once the whole text has been
    // read.
    for (const auto& [label, at] : gotos_)
      if (!marks_.count(label)) failAt(at, "PLS-00201", "identifier '" + label + "' must be declared");
    return unit_;
  }

 private:
  // ---- tokens ----
  const Token* tok(size_t k = 0) const { return pos_ + k < toks_.size() ? &toks_[pos_ + k] : nullptr; }
  // Matches an unquoted identifier against an upper-case word, so a quoted "BEGIN" is a name and
  // not a keyword. Past the last token it is false, so callers can look ahead without a bounds
  // check.
  bool atWord(const char* w, size_t k = 0) const {
    const Token* t = tok(k);
    return t && t->kind == TokenKind::Identifier && t->value == w;
  }
  bool atOp(const char* op, size_t k = 0) const {
    const Token* t = tok(k);
    return t && t->kind == TokenKind::Operator && t->text == op;
  }
  Position positionOf(size_t offset) const {
    auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    size_t line = static_cast<size_t>(next - lineStarts_.begin());
    return {line, offset - lineStarts_[line - 1] + 1};
  }
  Position here() const { return positionOf(pos_ < toks_.size() ? toks_[pos_].offset : src_.size()); }

  // Reports the token at pos_, so code that scans with a local index sets pos_ first when the
  // error lies elsewhere.
  [[noreturn]] void fail(const std::string& expecting) const {
    Position p = here();
    std::string symbol = "end-of-file";
    if (const Token* t = tok()) symbol = t->kind == TokenKind::Identifier ? t->value : t->text;
    throw Error(6550, "line " + std::to_string(p.line) + ", column " + std::to_string(p.column) +
                          ": PLS-00103: Encountered the symbol \"" + symbol +
                          "\" when expecting one of the following: " + expecting);
  }
  // Takes the position from the caller, since pos_ has often moved beyond the name concerned by
  // the time a check on its meaning fails.
  [[noreturn]] void failAt(Position p, const std::string& code, const std::string& text) const {
    throw Error(6550, "line " + std::to_string(p.line) + ", column " + std::to_string(p.column) +
                          ": " + code + ": " + text);
  }
  void expectWord(const char* w) {
    if (!atWord(w)) fail(w);
    ++pos_;
  }
  void expectOp(const char* op) {
    if (!atOp(op)) fail(op);
    ++pos_;
  }
  std::string expectName() {
    const Token* t = tok();
    if (!t || (t->kind != TokenKind::Identifier && t->kind != TokenKind::QuotedIdentifier))
      fail("an identifier");
    ++pos_;
    return t->value;  // upper case, or as written when quoted
  }

  // ---- scopes ----
  const Symbol* lookup(const std::string& name) const {
    // Innermost scope first, and the first match wins whatever its kind: an inner cursor named X
    // hides an outer variable X.
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
      auto f = it->find(name);
      if (f != it->end()) return &f->second;
    }
    return nullptr;
  }
  // Slots are appended and not given back when a scope closes, so an inner variable that hides an
  // outer one has a slot, and therefore a PLV$ bind name, of its own.
  int newSlot(const VarType& type) {
    unit_->slotTypes.push_back(type);
    return static_cast<int>(unit_->slotTypes.size()) - 1;
  }
  // The same field of the same record gets the same bind name wherever it is read, so a fragment
  // that reads it twice carries one reference. The number is the map's size before the insertion:
  // the first field seen is PLF$0, the next new one PLF$1. A number also keeps a quoted field
  // name, which can hold characters not allowed in a bind, out of the SQL.
  std::string fieldBindName(int record, const std::string& field) {
    auto key = std::to_string(record) + "." + field;
    auto it = fieldBinds_.find(key);
    if (it != fieldBinds_.end()) return it->second;
    std::string name = "PLF$" + std::to_string(fieldBinds_.size());
    fieldBinds_[key] = name;
    return name;
  }

  // ---- blocks ----
  // bare: the declarations of a subprogram, after its IS without DECLARE.
  void parseBlock(Block& block, bool topLevel, bool bare = false) {
    // The scope opens before the declarations and closes after the handlers, so the handlers see
    // the block's own variables.
    scopes_.emplace_back();
    if (bare || atWord("DECLARE")) {
      if (!bare) ++pos_;
      while (!atWord("BEGIN")) {
        // Without this test a text that ends inside the declarations would go to parseDeclaration
        // with no token to read.
        if (!tok()) fail("BEGIN");
        parseDeclaration(block);
      }
    }
    expectWord("BEGIN");
    // parseStatements returns with the ending word unread, so the block can tell EXCEPTION from
    // END.
    parseStatements(block.body, {"EXCEPTION", "END"});
    if (atWord("EXCEPTION")) {
      ++pos_;
      while (atWord("WHEN")) block.handlers.push_back(parseHandler());
      if (block.handlers.empty()) fail("WHEN");
    }
    expectWord("END");
    if (tok() && tok()->kind == TokenKind::Identifier && !atOp(";")) ++pos_;  // END label
    if (!topLevel) expectOp(";");
    scopes_.pop_back();
  }

  // ---- declarations (ParserDeclarations.cpp) ----
  void parseDeclaration(Block& block);
  void parseTypeDeclaration();
  void parseSubprogram();
  // Fills r.index with the subscript whose '(' is at open. Callers go on at the token index it
  // returns and look there for a '.field'.
  size_t subscriptAt(size_t open, Ref& r);
  void parseType(VarType& type);
  Handler parseHandler();
  ExceptionName exceptionNamed(const std::string& name, Position at);

  // ---- statements ----
  void parseStatements(StmtList& out, std::initializer_list<const char*> enders) {
    // Collects statements until an ending word, which stays unread for the caller. An empty list
    // is an error except before WHEN, where the check is left to the caller.
    for (;;) {
      if (!tok()) fail("END");
      for (const char* w : enders)
        if (atWord(w)) {
          if (out.empty() && std::string(w) != "WHEN") fail("a statement");
          return;
        }
      // ELSE and ELSIF end the list without being asked for. parseIf and parseCase depend on this;
      // in a plain block the word then fails where END is expected.
      if (atWord("ELSE") || atWord("ELSIF")) {
        if (out.empty()) fail("a statement");
        return;
      }
      out.push_back(parseStatement());
    }
  }

  // A statement with the <<label>> written before it kept on it, for GOTO.
  StmtPtr parseStatement() {
    // Peeks at the label without consuming it, which parseLabelled does. The name is put on the
    // finished statement, so the many branches that build statements need not know about it.
    std::string mark;
    if (atOp("<") && atOp("<", 1) && tok(2) && (tok(2)->kind == TokenKind::Identifier || tok(2)->kind == TokenKind::QuotedIdentifier)) mark = tok(2)->value;
    StmtPtr s = parseLabelled();
    if (!mark.empty()) {
      s->mark = mark;
      marks_.insert(mark);
    }
    return s;
  }

  StmtPtr parseLabelled() {
    // Nesting is bounded here, not by the stack: every nested block, IF, CASE and LOOP comes
    // through this call.
    struct Nivel {
      // Raises the depth for the length of one parseLabelled call and lowers it on the way out, by
      // return or by exception. A local object does this because the function returns from many
      // places.
      int& d;
      explicit Nivel(int& depth) : d(++depth) {}
      ~Nivel() { --d; }
    } nivel(depth_);
    // A statement of the outermost block runs at depth 1, so 255 nested levels pass and the 256th
    // is refused.
    if (depth_ > kMaxDepth) failAt(here(), "PLS-00123", "program too large (nesting)");
    auto s = std::make_unique<Stmt>();
    s->at = here();
    std::string label;
    if (atOp("<") && atOp("<", 1)) {  // <<label>>
      pos_ += 2;
      label = expectName();
      expectOp(">");
      expectOp(">");
      // With a label, the recorded position is that of the statement after it.
      s->at = here();
    }
    const Token* t = tok();
    if (!t) fail("a statement");
    // A bind is not declared in the block, so there is no lookup and no check of type or constness
    // here.
    if (t->kind == TokenKind::Bind) {
      s->kind = Stmt::Kind::Assign;
      s->target.kind = Target::Kind::Bind;
      s->target.key = t->value;
      s->target.at = s->at;
      ++pos_;
      expectOp(":=");
      s->expr = parseExpr({";"}, false);
      expectOp(";");
      return s;
    }
    if (t->kind != TokenKind::Identifier && t->kind != TokenKind::QuotedIdentifier) fail("a statement");
    const std::string& w = t->value;
    // Keywords are tested before variables, and on unquoted words alone: a quoted name skips this
    // branch and can name a variable, record or procedure.
    if (t->kind == TokenKind::Identifier) {
      if (w == "BEGIN" || w == "DECLARE") {
        s->kind = Stmt::Kind::Block;
        s->block = std::make_unique<Block>();
        parseBlock(*s->block, false);
        return s;
      }
      if (w == "NULL") { ++pos_; expectOp(";"); s->kind = Stmt::Kind::Null; return s; }
      // ROLLBACK TO a savepoint is left for parseSql further down.
      if (w == "COMMIT" || (w == "ROLLBACK" && !atWord("TO", 1))) {
        s->kind = w == "COMMIT" ? Stmt::Kind::Commit : Stmt::Kind::Rollback;
        ++pos_;
        if (atWord("WORK")) ++pos_;
        expectOp(";");
        return s;
      }
      if (w == "IF") return parseIf(std::move(s));
      if (w == "CASE") return parseCase(std::move(s));
      // These words start a cursor statement when a declared cursor follows; otherwise they pass
      // on to the tests below as plain names.
      if ((w == "OPEN" || w == "FETCH" || w == "CLOSE") && tok(1) && tok(1)->kind == TokenKind::Identifier) {
        const Symbol* c = lookup(tok(1)->value);
        if (c && c->kind == Symbol::Kind::Cursor) return parseCursorStatement(std::move(s), w);
      }
      if (w == "EXECUTE" && atWord("IMMEDIATE", 1)) return parseDynamic(std::move(s));
      if (w == "FOR" || w == "WHILE" || w == "LOOP") return parseLoop(std::move(s), label);
      if (w == "FORALL") return parseForall(std::move(s));
      if (w == "GOTO") {
        ++pos_;
        s->kind = Stmt::Kind::Goto;
        s->label = expectName();
        gotos_.emplace_back(s->label, s->at);
        expectOp(";");
        return s;
      }
      if (w == "EXIT" || w == "CONTINUE") {
        s->kind = w == "EXIT" ? Stmt::Kind::Exit : Stmt::Kind::Continue;
        ++pos_;
        // An identifier here is a label unless it is WHEN. labels_ holds just the loops now open,
        // so naming a loop that has already ended is an error.
        if (tok() && tok()->kind == TokenKind::Identifier && !atWord("WHEN")) {
          s->label = tok()->value;
          if (!labels_.count(s->label)) failAt(here(), "PLS-00373", "EXIT label '" + s->label + "' must label a LOOP statement");
          ++pos_;
        }
        if (loopDepth_ == 0) failAt(s->at, "PLS-00376", "illegal EXIT/CONTINUE statement; it must appear inside a loop");
        if (atWord("WHEN")) {
          ++pos_;
          s->expr = parseExpr({";"}, true);
        }
        expectOp(";");
        return s;
      }
      if (w == "RETURN") {
        ++pos_;
        if (!atOp(";")) s->expr = parseExpr({";"}, false);  // a stored function's result
        expectOp(";");
        s->kind = Stmt::Kind::Return;
        return s;
      }
      if (w == "RAISE") {
        ++pos_;
        s->kind = Stmt::Kind::Raise;
        if (atOp(";")) {
          // RAISE alone repeats the exception being handled, so outside a handler there is nothing
          // to raise.
          if (handlerDepth_ == 0) failAt(s->at, "PLS-00367", "a RAISE statement with no exception name must be inside an exception handler");
          s->reraise = true;
        } else {
          Position at = here();
          std::string name = expectName();
          while (atOp(".")) {
            ++pos_;
            name += "." + expectName();
          }
          s->raised = exceptionNamed(name, at);
        }
        expectOp(";");
        return s;
      }
      if (w == "ROLLBACK" || isSqlStart(*t)) return parseSql(std::move(s));
    }
    if (const Symbol* sym = lookup(w); sym && (sym->kind == Symbol::Kind::Record || sym->kind == Symbol::Kind::Collection)) {
      // The method's name is kept in label. pos_ += 3 steps over the collection, the dot and the
      // method, and the parentheses after them are optional.
      if (sym->kind == Symbol::Kind::Collection && atOp(".", 1) &&
          (atWord("EXTEND", 2) || atWord("DELETE", 2) || atWord("TRIM", 2))) {
        s->kind = Stmt::Kind::Method;
        s->slot = sym->slot;
        s->label = tok(2)->value;
        pos_ += 3;
        if (atOp("(")) {
          ++pos_;
          if (!atOp(")")) s->args = parseArgs();
          expectOp(")");
        }
        expectOp(";");
        return s;
      }
      // The target is scanned with a local index so that pos_ stays put when no ':=' follows, and
      // the later branches can try the same tokens.
      size_t k = pos_;
      Target t = parseTargetAt(k);
      if (k < toks_.size() && toks_[k].is(":=")) {
        pos_ = k + 1;
        // t := type(elements...): a fresh collection of those elements
        if (t.kind == Target::Kind::Collection && tok() && lookup(tok()->value) &&
            lookup(tok()->value)->kind == Symbol::Kind::Type && atOp("(", 1)) {
          // Steps over the type name and its '('. The label CONSTRUCT sets this apart from the
          // methods called by name.
          pos_ += 2;
          s->kind = Stmt::Kind::Method;
          s->slot = t.slot;
          s->label = "CONSTRUCT";
          if (!atOp(")")) s->args = parseArgs();
          expectOp(")");
          expectOp(";");
          return s;
        }
        // t := u / r := q: the whole collection or record
        if ((t.kind == Target::Kind::Collection || t.kind == Target::Kind::Record) && tok() && atOp(";", 1)) {
          // A whole copy needs the same kind on both sides; slot is then the destination and
          // cursor carries the source. If the name on the right is of another kind, its tokens are
          // left for the general assignment below.
          const Symbol* from = lookup(tok()->value);
          const Symbol::Kind want = t.kind == Target::Kind::Collection ? Symbol::Kind::Collection : Symbol::Kind::Record;
          if (from && from->kind == want) {
            ++pos_;
            expectOp(";");
            s->kind = Stmt::Kind::Method;
            s->slot = t.slot;
            s->cursor = from->slot;
            s->label = t.kind == Target::Kind::Collection ? "COPY" : "RECORD";
            return s;
          }
        }
        s->kind = Stmt::Kind::Assign;
        s->target = std::move(t);
        s->expr = parseExpr({";"}, false);
        expectOp(";");
        return s;
      }
    }
    // PKG.VAR := value
    if (size_t end = packageChainEnd(pos_, toks_.size()); end > pos_ && atOp(":=", end - pos_)) {
      s->kind = Stmt::Kind::Assign;
      s->target.kind = Target::Kind::Package;
      s->target.at = s->at;
      // The step of 2 skips the dots. For PKG.VAR := 1 the chain ends at pos_ + 3, the index of
      // ':=', and the key becomes PKG.VAR.
      for (size_t j = pos_; j < end; j += 2) s->target.key += (s->target.key.empty() ? "" : ".") + toks_[j].value;
      pos_ = end + 1;
      s->expr = parseExpr({";"}, false);
      expectOp(";");
      return s;
    }
    // Assignment to a variable, or a call.
    if (atOp(":=", 1)) {
      const Symbol* sym = lookup(w);
      if (!sym || sym->kind != Symbol::Kind::Var)
        failAt(s->at, "PLS-00201", "identifier '" + w + "' must be declared");
      // The indexes of FOR and FORALL are declared constant too, so assigning to one inside its
      // loop fails here.
      if (unit_->slotTypes[sym->slot].constant)
        failAt(s->at, "PLS-00363", "expression '" + w + "' cannot be used as an assignment target");
      s->kind = Stmt::Kind::Assign;
      s->target.slot = sym->slot;
      s->target.at = s->at;
      pos_ += 2;
      // A Boolean target makes the right side a condition, so that b := x > 1 is read as a test
      // and not as a value.
      s->expr = parseExpr({";"}, unit_->slotTypes[sym->slot].kind == VarType::Kind::Boolean);
      expectOp(";");
      return s;
    }
    return parseCall(std::move(s));
  }

  // IF and ELSIF parts become pairs of condition and body in source order, with the ELSE body kept
  // apart. parseStatements stops at ELSIF and ELSE on its own, which is why the calls name END
  // alone.
  StmtPtr parseIf(StmtPtr s) {
    s->kind = Stmt::Kind::If;
    expectWord("IF");
    for (;;) {
      ExprPtr cond = parseExpr({"THEN"}, true);
      expectWord("THEN");
      StmtList body;
      parseStatements(body, {"END"});
      s->branches.emplace_back(std::move(cond), std::move(body));
      if (atWord("ELSIF")) { ++pos_; continue; }
      break;
    }
    if (atWord("ELSE")) {
      ++pos_;
      parseStatements(s->elseBody, {"END"});
    }
    expectWord("END");
    expectWord("IF");
    expectOp(";");
    return s;
  }

  // CASE [selector] WHEN x THEN ... [ELSE ...] END CASE;
  StmtPtr parseCase(StmtPtr s) {
    s->kind = Stmt::Kind::Case;
    expectWord("CASE");
    // With a selector the WHEN parts are values to compare with it; without one they are
    // conditions, hence the flag !s->expr passed for them below.
    if (!atWord("WHEN")) s->expr = parseExpr({"WHEN"}, false);
    while (atWord("WHEN")) {
      ++pos_;
      ExprPtr value = parseExpr({"THEN"}, !s->expr);
      expectWord("THEN");
      StmtList body;
      parseStatements(body, {"WHEN", "END"});
      // A branch that runs straight into the next WHEN gets past parseStatements and is caught
      // here.
      if (body.empty()) fail("a statement");
      s->branches.emplace_back(std::move(value), std::move(body));
    }
    if (s->branches.empty()) fail("WHEN");
    if (atWord("ELSE")) {
      ++pos_;
      parseStatements(s->elseBody, {"END"});
      s->reraise = true;  // has an ELSE
    }
    expectWord("END");
    expectWord("CASE");
    expectOp(";");
    return s;
  }

  // EXECUTE IMMEDIATE text [INTO targets] [USING [IN] values];
  StmtPtr parseDynamic(StmtPtr s) {
    s->kind = Stmt::Kind::Dynamic;
    pos_ += 2;
    s->expr = parseExpr({"INTO", "USING", ";"}, false);
    if (atWord("INTO")) {
      ++pos_;
      size_t k = pos_;
      for (;;) {
        // parseTargetAt moves k and not pos_, so pos_ is brought up to date once the list is done.
        s->into.push_back(parseTargetAt(k));
        if (k < toks_.size() && toks_[k].is(",")) { ++k; continue; }
        break;
      }
      pos_ = k;
    }
    if (atWord("USING")) {
      ++pos_;
      for (;;) {
        if (atWord("IN")) ++pos_;
        Arg a;
        a.at = here();
        a.value = parseExpr({",", ";"}, false);
        s->args.push_back(std::move(a));
        if (atOp(",")) { ++pos_; continue; }
        break;
      }
    }
    expectOp(";");
    return s;
  }

  // The query of a cursor with its arguments, if any, as written after its name.
  void cursorQuery(const Symbol& c, Stmt& s) {
    // Arguments are parsed first, in the scopes of the caller, and the parameters come into view
    // after that. So OPEN c(x) passes the caller's x even when the cursor has a parameter x as
    // well.
    if (atOp("(")) {
      ++pos_;
      if (!atOp(")")) s.args = parseArgs();
      expectOp(")");
    }
    // Too many arguments are refused here. A shorter list passes on, with paramSlots still naming
    // the cursor's whole parameter list in order.
    if (s.args.size() > c.cursorParams.size())
      failAt(s.at, "PLS-00306", "wrong number or types of arguments in call to cursor");
    for (const auto& p : c.cursorParams) s.paramSlots.push_back(p.second);
    // The parameters get a scope of their own on top, so inside the query they win over block
    // variables of the same name. It is removed after the rewrite, before the next statement is
    // read.
    scopes_.emplace_back();
    for (const auto& [name, slot] : c.cursorParams) {
      Symbol v;
      v.slot = slot;
      scopes_.back()[name] = v;
    }
    s.sql = rewrite(c.cursorBegin, c.cursorEnd, false, true);
    scopes_.pop_back();
  }

  const Symbol& cursorNamed() {
    const Symbol* c = tok() && tok()->kind == TokenKind::Identifier ? lookup(tok()->value) : nullptr;
    if (!c || c->kind != Symbol::Kind::Cursor)
      failAt(here(), "PLS-00201", "identifier '" + (tok() ? tok()->text : std::string()) + "' must be declared");
    ++pos_;
    return *c;
  }

  // OPEN c [(args)];  FETCH c INTO targets;  CLOSE c;
  StmtPtr parseCursorStatement(StmtPtr s, const std::string& w) {
    ++pos_;
    const Symbol& c = cursorNamed();
    s->cursor = c.cursorSlot;
    if (w == "OPEN") {
      s->kind = Stmt::Kind::Open;
      cursorQuery(c, *s);
    } else if (w == "FETCH") {
      s->kind = Stmt::Kind::Fetch;
      if (atWord("BULK")) {
        ++pos_;
        expectWord("COLLECT");
        s->bulk = true;
      }
      expectWord("INTO");
      size_t k = pos_;
      for (;;) {
        s->into.push_back(parseTargetAt(k));
        if (k < toks_.size() && toks_[k].is(",")) { ++k; continue; }
        break;
      }
      pos_ = k;
      // LIMIT is accepted after BULK COLLECT alone; on a plain FETCH the word fails where ';' is
      // expected.
      if (s->bulk && atWord("LIMIT")) {
        ++pos_;
        s->limit = parseExpr({";"}, false);
      }
    } else {
      s->kind = Stmt::Kind::Close;
    }
    expectOp(";");
    return s;
  }

  // The words before LOOP settle the kind; the body, the label and END LOOP are then handled alike
  // for the different forms.
  StmtPtr parseLoop(StmtPtr s, const std::string& label) {
    s->label = label;
    bool pushed = false;
    if (atWord("WHILE")) {
      ++pos_;
      s->kind = Stmt::Kind::While;
      s->expr = parseExpr({"LOOP"}, true);
    } else if (atWord("FOR")) {
      ++pos_;
      std::string name = expectName();
      expectWord("IN");
      // The scope opens early, but the loop variable is added after the bounds or query are
      // parsed: in FOR i IN i .. 10 the second i is an outer variable.
      scopes_.emplace_back();
      pushed = true;
      // A '(' followed by SELECT or WITH opens a query; other parentheses, as in (a + 1) .. 5,
      // belong to a range bound.
      if (atOp("(") && (atWord("SELECT", 1) || atWord("WITH", 1))) {
        ++pos_;
        size_t begin = pos_;
        skipBalanced();
        s->sql = rewrite(begin, pos_, false, true);
        expectOp(")");
        s->kind = Stmt::Kind::ForQuery;
      } else if (const Symbol* c = tok() && tok()->kind == TokenKind::Identifier ? lookup(tok()->value) : nullptr;
                 c && c->kind == Symbol::Kind::Cursor && (atWord("LOOP", 1) || atOp("(", 1))) {
        ++pos_;
        cursorQuery(*c, *s);
        s->kind = Stmt::Kind::ForQuery;
      } else {
        s->kind = Stmt::Kind::ForRange;
        if (atWord("REVERSE")) { s->reverse = true; ++pos_; }
        s->low = parseExpr({".."}, false);
        expectOp("..");
        s->high = parseExpr({"LOOP"}, false);
      }
      Symbol sym;
      // A query loop's variable is a record, numbered by the unit's record counter. A range loop's
      // is a constant Integer in an ordinary variable slot.
      if (s->kind == Stmt::Kind::ForQuery) {
        sym.kind = Symbol::Kind::Record;
        sym.slot = unit_->records++;
      } else {
        VarType it;
        it.kind = VarType::Kind::Integer;
        it.constant = true;
        sym.slot = newSlot(it);
      }
      s->slot = sym.slot;
      scopes_.back()[name] = sym;
    } else {
      s->kind = Stmt::Kind::Loop;
    }
    expectWord("LOOP");
    ++loopDepth_;
    // The label is visible to EXIT and CONTINUE for the length of the body.
    if (!label.empty()) labels_.insert(label);
    parseStatements(s->body, {"END"});
    if (!label.empty()) labels_.erase(label);
    --loopDepth_;
    expectWord("END");
    expectWord("LOOP");
    // END LOOP can repeat the loop's label; another name there fails at the ';'.
    if (!label.empty() && atWord(label.c_str())) ++pos_;
    expectOp(";");
    if (pushed) scopes_.pop_back();
    return s;
  }

  // FORALL i IN low .. high | INDICES OF t [BETWEEN low AND high] | VALUES OF t
  // [SAVE EXCEPTIONS] dml;
  StmtPtr parseForall(StmtPtr s) {
    // Stored as a ForRange with forall set, and some fields serve other ends: label holds INDICES
    // or VALUES and stays empty for a plain range, cursor is the slot of the collection named
    // after OF, and bulk marks SAVE EXCEPTIONS.
    ++pos_;
    std::string name = expectName();
    expectWord("IN");
    s->kind = Stmt::Kind::ForRange;
    s->forall = true;
    if ((atWord("INDICES") || atWord("VALUES")) && atWord("OF", 1)) {
      s->label = tok()->value;
      pos_ += 2;
      const Symbol* c = tok() ? lookup(tok()->value) : nullptr;
      if (!c || c->kind != Symbol::Kind::Collection)
        failAt(here(), "PLS-00201", "identifier '" + (tok() ? tok()->text : std::string()) + "' must be declared");
      s->cursor = c->slot;
      ++pos_;
      if (s->label == "INDICES" && atWord("BETWEEN")) {
        ++pos_;
        s->low = parseExpr({"AND"}, false);
        expectWord("AND");
        s->high = parseExpr({"SAVE", "INSERT", "UPDATE", "DELETE", "MERGE"}, false);
      }
    } else {
      s->low = parseExpr({".."}, false);
      expectOp("..");
      // There is no LOOP word to end the bound, so SAVE and the DML verbs do.
      s->high = parseExpr({"SAVE", "INSERT", "UPDATE", "DELETE", "MERGE"}, false);
    }
    if (atWord("SAVE")) {
      ++pos_;
      expectWord("EXCEPTIONS");
      s->bulk = true;
    }
    // As in parseLoop, the index is declared after the bounds, so they cannot refer to it.
    scopes_.emplace_back();
    VarType it;
    it.kind = VarType::Kind::Integer;
    it.constant = true;
    Symbol sym;
    sym.slot = newSlot(it);
    s->slot = sym.slot;
    scopes_.back()[name] = sym;
    // The body is a single DML statement. parseSql reads its ';', so none is expected here.
    if (!(atWord("INSERT") || atWord("UPDATE") || atWord("DELETE") || atWord("MERGE"))) fail("INSERT UPDATE DELETE MERGE");
    auto dml = std::make_unique<Stmt>();
    dml->at = here();
    s->body.push_back(parseSql(std::move(dml)));
    scopes_.pop_back();
    return s;
  }

  // Finds the end of the statement first and then works on the tokens [begin, end) by index, with
  // pos_ already past the ';'. INTO targets go to s->into and the text left over is rewritten with
  // binds. LOCK, SAVEPOINT and ROLLBACK TO come this way too and end up as Dml.
  StmtPtr parseSql(StmtPtr s) {
    size_t begin = pos_;
    skipToSemicolon();
    size_t end = pos_;
    expectOp(";");
    if (atWordAt(begin, "SELECT") || atWordAt(begin, "WITH")) {
      // SELECT list INTO targets FROM ...: the targets leave the statement.
      size_t into = findTopLevel(begin, end, "INTO");
      if (into == end) {
        pos_ = begin;
        failAt(positionOf(toks_[begin].offset), "PLS-00428", "an INTO clause is expected in this SELECT statement");
      }
      size_t k = into + 1;
      for (;;) {
        s->into.push_back(parseTargetAt(k));
        if (k < end && toks_[k].is(",")) { ++k; continue; }
        break;
      }
      // FROM has to follow the targets directly, because the second range of the rewrite begins at
      // k.
      if (k >= end || !toks_[k].is("FROM")) {
        pos_ = k;
        fail("FROM");
      }
      s->kind = Stmt::Kind::SelectInto;
      s->bulk = into >= begin + 2 && toks_[into - 1].is("COLLECT") && toks_[into - 2].is("BULK");
      // Joins the parts on either side of the targets. In SELECT a INTO x FROM t the INTO is token
      // 2 and k is 4, so tokens 0 to 1 and 4 to 5 give SELECT a FROM t. With BULK COLLECT the cut
      // starts two tokens earlier.
      s->sql = rewrite(begin, s->bulk ? into - 2 : into, false, true, k, end);
      return s;
    }
    s->kind = Stmt::Kind::Dml;
    // DML ... RETURNING expr, ... INTO targets: the targets leave the statement.
    size_t returning = findTopLevel(begin, end, "RETURNING");
    // INTO is looked for after RETURNING, so the one in INSERT INTO or MERGE INTO is not taken for
    // it.
    size_t into = returning < end ? findTopLevel(returning, end, "INTO") : end;
    if (into < end) {
      size_t k = into + 1;
      for (;;) {
        s->into.push_back(parseTargetAt(k));
        if (k < end && toks_[k].is(",")) { ++k; continue; }
        break;
      }
      // RETURNING ... BULK COLLECT INTO: every changed row into the collections
      s->bulk = into >= returning + 3 && toks_[into - 1].is("COLLECT") && toks_[into - 2].is("BULK");
      // RETURNING and its expressions stay in the text; the cut begins at INTO, or at BULK when
      // the rows go into collections.
      s->sql = rewrite(begin, s->bulk ? into - 2 : into, false, true);
      return s;
    }
    s->sql = rewrite(begin, end, false, true);
    return s;
  }

  bool atWordAt(size_t k, const char* w) const {
    return k < toks_.size() && toks_[k].kind == TokenKind::Identifier && toks_[k].value == w;
  }

  // Words inside parentheses are skipped, so an INTO or RETURNING within a subquery is not found.
  // With no match the result is end, which callers compare against.
  size_t findTopLevel(size_t begin, size_t end, const char* word) const {
    int depth = 0;
    for (size_t k = begin; k < end; ++k) {
      if (toks_[k].is("(")) ++depth;
      else if (toks_[k].is(")")) --depth;
      else if (depth == 0 && toks_[k].kind == TokenKind::Identifier && toks_[k].value == word) return k;
    }
    return end;
  }

  // Reads one target at k and moves k past it; pos_ is set here to report a missing identifier.
  // This lets callers read targets inside a range already passed, as parseSql does, or try a
  // target and then drop it.
  Target parseTargetAt(size_t& k) {
    Target t;
    t.at = k < toks_.size() ? positionOf(toks_[k].offset) : positionOf(src_.size());
    if (k < toks_.size() && toks_[k].kind == TokenKind::Bind) {
      t.kind = Target::Kind::Bind;
      t.key = toks_[k].value;
      ++k;
      return t;
    }
    if (k < toks_.size() && toks_[k].kind == TokenKind::Identifier) {
      const Symbol* sym = lookup(toks_[k].value);
      bool dot = k + 2 < toks_.size() && toks_[k + 1].is(".") &&
                 (toks_[k + 2].kind == TokenKind::Identifier || toks_[k + 2].kind == TokenKind::QuotedIdentifier);
      if (sym && sym->kind == Symbol::Kind::Record && !(k + 1 < toks_.size() && toks_[k + 1].is("."))) {
        t.kind = Target::Kind::Record;
        t.slot = sym->slot;
        ++k;
        return t;
      }
      if (sym && sym->kind == Symbol::Kind::Record && dot) {
        t.kind = Target::Kind::Field;
        t.slot = sym->slot;
        t.key = toks_[k + 2].value;
        k += 3;
        return t;
      }
      if (sym && sym->kind == Symbol::Kind::Collection) {
        t.slot = sym->slot;
        if (k + 1 < toks_.size() && toks_[k + 1].is("(")) {
          Ref r;
          size_t j = subscriptAt(k + 1, r);
          t.kind = Target::Kind::Element;
          t.index = std::move(r.index);
          // t(i).name is one field of an element; without the dot, key stays empty and the target
          // is the element itself.
          if (j + 1 < toks_.size() && toks_[j].is(".") && toks_[j + 1].kind == TokenKind::Identifier) {
            t.key = toks_[j + 1].value;
            j += 2;
          }
          k = j;
          return t;
        }
        t.kind = Target::Kind::Collection;
        ++k;
        return t;
      }
      if (!sym || sym->kind != Symbol::Kind::Var)
        failAt(t.at, "PLS-00201", "identifier '" + toks_[k].value + "' must be declared");
      t.slot = sym->slot;
      ++k;
      return t;
    }
    pos_ = k;
    fail("an identifier");
  }

  // A subprogram of the block is identified by its slot, kept in local. Another name is taken as a
  // stored program: its dotted parts are joined into callee and the call is noted in unit_->calls
  // with its position.
  StmtPtr parseCall(StmtPtr s) {
    s->kind = Stmt::Kind::Call;
    if (const Symbol* sym = tok() ? lookup(tok()->value) : nullptr; sym && sym->kind == Symbol::Kind::Subprogram) {
      s->local = sym->slot;
      s->callee = expectName();
      if (atOp("(")) {
        ++pos_;
        if (!atOp(")")) s->args = parseArgs();
        expectOp(")");
      }
      expectOp(";");
      return s;
    }
    s->callee = expectName();
    while (atOp(".")) {
      ++pos_;
      s->callee += "." + expectName();
    }
    // pkg.proc@LINK: run at the linked database when the link is mapped to one.
    if (atOp("@")) {
      ++pos_;
      s->link = expectName();
      while (atOp(".")) {
        ++pos_;
        s->link += "." + expectName();
      }
    }
    if (atOp("(")) {
      ++pos_;
      if (!atOp(")")) s->args = parseArgs();
      expectOp(")");
    }
    expectOp(";");
    // These built-ins are not listed as outside calls. rfind with position 0 is a prefix test, so
    // it covers the names in the DBMS_OUTPUT package.
    if (s->callee != "RAISE_APPLICATION_ERROR" && s->callee.rfind("DBMS_OUTPUT.", 0) != 0)
      unit_->calls.push_back({s->callee, s->at});
    return s;
  }

  // Expects pos_ after the '(' and at least one argument, since parseExpr rejects an empty one;
  // callers test for ')' first. The closing ')' stays unread.
  std::vector<Arg> parseArgs() {
    std::vector<Arg> args;
    for (;;) {
      Arg a;
      a.at = here();
      if (tok() && tok()->kind == TokenKind::Identifier && atOp("=>", 1)) {
        a.name = tok()->value;
        pos_ += 2;
      }
      // f(1, b => 2) passes. f(b => 2, 1) fails at the 1, because the last argument stored already
      // has a name.
      if (a.name.empty() && !args.empty() && !args.back().name.empty())
        failAt(a.at, "PLS-00312", "a positional parameter association may not follow a named association");
      a.value = parseExpr({",", ")"}, false);
      args.push_back(std::move(a));
      if (!atOp(",")) break;
      ++pos_;
    }
    return args;
  }

  // ---- expressions ----
  void skipBalanced() {  // to the ')' that closes the current group
    // pos_ starts just inside the group. For (a, (b)) the inner pair takes depth to 1 and back to
    // 0, so the next ')' is the group's own, and it stays unread.
    int depth = 0;
    while (tok()) {
      if (atOp("(")) ++depth;
      else if (atOp(")")) {
        if (depth == 0) return;
        --depth;
      }
      ++pos_;
    }
    fail(")");
  }
  void skipToSemicolon() {
    // A ';' inside parentheses does not end the statement. The one that does stays unread for the
    // caller.
    int depth = 0;
    while (tok()) {
      if (atOp("(")) ++depth;
      else if (atOp(")")) --depth;
      else if (depth <= 0 && atOp(";")) return;
      ++pos_;
    }
    fail(";");
  }

  // Scans an expression up to one of the stop symbols at nesting level 0.
  ExprPtr parseExpr(std::initializer_list<const char*> stops, bool condition) {
    // Parentheses and CASE expressions hide the stop symbols inside them. In IF CASE WHEN a THEN b
    // END = 1 THEN, the first THEN is met with cases at 1 and belongs to the expression; the
    // second is met at 0 and ends it.
    size_t begin = pos_;
    int depth = 0, cases = 0;
    while (tok()) {
      const Token& t = *tok();
      if (depth == 0 && cases == 0) {
        bool stop = false;
        for (const char* s : stops)
          if (t.is(s)) stop = true;
        if (stop || t.is(";")) break;
      }
      if (t.is("(")) ++depth;
      else if (t.is(")")) {
        // An unmatched ')' belongs to the caller, for instance as the end of an argument list.
        if (depth == 0) break;
        --depth;
      } else if (t.is("CASE")) ++cases;
      else if (t.is("END") && cases > 0) --cases;
      else if (depth == 0 && cases == 0 && (t.is("LOOP") || t.is("THEN") || t.is("BEGIN"))) break;
      ++pos_;
    }
    // buildExpr reads toks_[b] without a test, so an empty range has to stop here.
    if (pos_ == begin) fail("an expression");
    return buildExpr(begin, pos_, condition);
  }

  // Picks the simplest form for the tokens [b, e): constant, NOT of a simple value, reference,
  // null test or direct call, and otherwise SQL text. With condition set the result is a truth
  // value, which rules out the string constant and the direct call.
  ExprPtr buildExpr(size_t b, size_t e, bool condition) {
    auto x = std::make_unique<Expr>();
    x->condition = condition;
    size_t n = e - b;
    const Token& first = toks_[b];
    if (n == 1) {
      if (first.kind == TokenKind::Number) {
        x->kind = Expr::Kind::Const;
        x->constant = numberLiteral(first.value, false);
        return x;
      }
      if (first.kind == TokenKind::String && !condition) {
        x->kind = Expr::Kind::Const;
        // An empty string literal is NULL, as Oracle has it.
        x->constant = first.value.empty() ? Value::null() : Value::text(first.value);
        return x;
      }
      if (first.is("NULL")) {
        x->kind = Expr::Kind::Const;
        return x;
      }
      if (first.is("TRUE") || first.is("FALSE")) {
        // A declared name TRUE or FALSE comes before the literal, which is stored as 1 or 0.
        if (!lookup(first.value)) {
          x->kind = Expr::Kind::Const;
          x->constant = Value::integer(first.is("TRUE") ? 1 : 0);
          return x;
        }
      }
    }
    if (n == 2 && first.is("-") && toks_[b + 1].kind == TokenKind::Number) {
      x->kind = Expr::Kind::Const;
      x->constant = numberLiteral(toks_[b + 1].value, true);
      return x;
    }
    if (condition && n >= 2 && first.is("NOT")) {
      // NOT is applied directly to a lone reference or constant. For NOT a AND b the inner range
      // is a AND b, which comes back as SQL; it is dropped and the whole text goes to SQL below,
      // where NOT keeps its own precedence.
      auto inner = buildExpr(b + 1, e, true);
      if (inner->kind == Expr::Kind::Ref || inner->kind == Expr::Kind::Const) {
        x->kind = Expr::Kind::Not;
        x->operand = std::move(inner);
        return x;
      }
    }
    // A lone reference, possibly tested for NULL.
    size_t k = b;
    Ref r;
    if (refAt(k, r)) {
      // The reference is the whole expression. If tokens remain and they are no null test, r is
      // dropped and the rewrite below reads the reference again.
      if (k == e) {
        // IF n THEN with a numeric variable n is rejected here; slots of type Any pass along with
        // Boolean ones.
        if (condition && r.kind == Ref::Kind::Var) {
          auto kind = unit_->slotTypes[r.slot].kind;
          if (kind != VarType::Kind::Boolean && kind != VarType::Kind::Any)
            failAt(positionOf(first.offset), "PLS-00382", "expression is of wrong type");
        }
        x->kind = Expr::Kind::Ref;
        x->ref = std::move(r);
        return x;
      }
      if (condition && toks_[k].is("IS")) {
        size_t j = k + 1;
        bool neg = j < e && toks_[j].is("NOT");
        if (neg) ++j;
        if (j + 1 == e && toks_[j].is("NULL")) {
          x->kind = Expr::Kind::Ref;
          x->ref = std::move(r);
          x->isNullTest = true;
          x->negatedNullTest = neg;
          return x;
        }
      }
    }
    // Filled in even when the code below settles on a direct call, so a Call expression carries
    // its SQL form as well.
    x->sql = rewrite(b, e, condition, false);
    // name[.name...][(args)] naming no variable: maybe a stored function, called directly.
    if (!condition && first.kind == TokenKind::Identifier && !lookup(first.value) && !sqlWord(first.value)) {
      size_t j = b + 1;
      std::string name = first.value;
      while (j + 1 < e && toks_[j].is(".") && toks_[j + 1].kind == TokenKind::Identifier) {
        name += "." + toks_[j + 1].value;
        j += 2;
      }
      // NEXTVAL and CURRVAL belong to sequences. The suffix with its dot has 8 characters, so a
      // longer name has something before it, as S.NEXTVAL does with 9.
      bool sequence = name.size() > 8 && (name.ends_with(".NEXTVAL") || name.ends_with(".CURRVAL"));
      bool call = j == e && !sequence && !oracleFunction(name);
      std::vector<Arg> args;
      if (j < e && toks_[j].is("(") && toks_[e - 1].is(")") && !oracleFunction(name)) {
        // The arguments are parsed on trial from pos_, which is put back afterwards. The call
        // counts when its ')' is the last token: f(1) + g(2) also ends in ')', but the first list
        // closes earlier and the text stays SQL.
        size_t save = pos_;
        pos_ = j + 1;
        if (!atOp(")")) args = parseArgs();
        call = atOp(")") && pos_ == e - 1;
        pos_ = save;
      }
      if (call) {
        x->kind = Expr::Kind::Call;
        x->callee = name;
        x->args = std::move(args);
      }
    }
    return x;
  }

  // Expressions that begin with one of these words stay SQL text and are not tried as a stored
  // function.
  static bool sqlWord(const std::string& w) {
    static const std::set<std::string> words = {"CASE", "NOT", "EXISTS", "SELECT", "PRIOR", "DISTINCT",
                                                "SQLCODE", "SQLERRM", "SQL", "SYSDATE", "USER", "UID"};
    return words.count(w) > 0;
  }

  // Oracle's own functions: answered by the engine's SQL, never looked up among stored programs.
  static bool oracleFunction(const std::string& name) {
    static const std::set<std::string> names = {
        "ABS", "ADD_MONTHS", "ASCII", "CAST", "CEIL", "CHR", "COALESCE", "CONCAT", "DECODE", "EXTRACT",
        "FLOOR", "GREATEST", "INITCAP", "INSTR", "LAST_DAY", "LEAST", "LENGTH", "LOWER", "LPAD", "LTRIM",
        "MOD", "MONTHS_BETWEEN", "NULLIF", "NVL", "NVL2", "POWER", "REGEXP_INSTR", "REGEXP_LIKE",
        "REGEXP_REPLACE", "REGEXP_SUBSTR", "REPLACE", "ROUND", "RPAD", "RTRIM", "SIGN", "SQRT", "SUBSTR",
        "SYSTIMESTAMP", "TO_CHAR", "TO_DATE", "TO_NUMBER", "TRANSLATE", "TRIM", "TRUNC", "UPPER"};
    return names.count(name) > 0;
  }

  static Value numberLiteral(const std::string& text, bool negative) {
    bool integral = text.find_first_of(".eE") == std::string::npos;
    // Up to 17 digits fit an int64_t and stay exact; longer literals and those with a point or
    // exponent go through double. So 42 becomes an integer and 1.5 or 1e3 a number. The sign comes
    // as a flag because '-' is a token of its own.
    if (integral && text.size() < 18) {
      int64_t v = 0;
      std::from_chars(text.data(), text.data() + text.size(), v);
      return Value::integer(negative ? -v : v);
    }
    double d = std::strtod(text.c_str(), nullptr);
    return Value::number(negative ? -d : d);
  }

  // A variable, record field, bind or built-in starting at k; advances k past it.
  bool refAt(size_t& k, Ref& r) {
    // On false, k is unchanged but r may be partly filled, so callers drop it. The bind name
    // decides what is shared: a variable or field has a fixed one, while collection reads and
    // subprogram calls take a fresh PLE$ number at each use, as their subscripts or arguments may
    // differ.
    const Token& t = toks_[k];
    if (t.kind == TokenKind::Bind) {
      r.kind = Ref::Kind::Bind;
      r.name = t.value;
      r.bindName = t.value;
      ++k;
      return true;
    }
    if (t.kind != TokenKind::Identifier) return false;
    // A name after a dot is a member of whatever stands before it, so the x in t.x is not the
    // variable x.
    bool dotBefore = k > 0 && toks_[k - 1].is(".");
    if (dotBefore) return false;
    bool dotAfter = k + 1 < toks_.size() && toks_[k + 1].is(".");
    // Before '(' the word reads as a function and before '=>' as a parameter name, so f(x => 1)
    // leaves x alone even when the block has a variable x.
    bool callAfter = k + 1 < toks_.size() && (toks_[k + 1].is("(") || toks_[k + 1].is("=>"));
    if (const Symbol* s = lookup(t.value)) {
      // Followed by a dot, the name can be a table alias, as in e.sal, so it is not replaced by
      // the variable e.
      if (s->kind == Symbol::Kind::Var && !dotAfter && !callAfter) {
        r.kind = Ref::Kind::Var;
        r.slot = s->slot;
        r.bindName = "PLV$" + std::to_string(s->slot);
        ++k;
        return true;
      }
      if (s->kind == Symbol::Kind::Cursor && k + 2 < toks_.size() && toks_[k + 1].is("%")) {
        const std::string& attr = toks_[k + 2].value;
        if (attr == "ROWCOUNT") r.kind = Ref::Kind::CursorRowCount;
        else if (attr == "FOUND") r.kind = Ref::Kind::CursorFound;
        else if (attr == "NOTFOUND") r.kind = Ref::Kind::CursorNotFound;
        else if (attr == "ISOPEN") r.kind = Ref::Kind::CursorIsOpen;
        else return false;
        r.slot = s->cursorSlot;
        r.bindName = "PLC$" + std::to_string(s->cursorSlot) + "_" + attr;
        k += 3;
        return true;
      }
      if (s->kind == Symbol::Kind::Subprogram) {
        r.kind = Ref::Kind::Call;
        r.slot = s->slot;
        r.args = std::make_shared<std::vector<Arg>>();
        size_t j = k + 1;
        if (j < toks_.size() && toks_[j].is("(")) {
          // parseArgs works from pos_ and can reach rewrite, which resets fromList_. Both are
          // restored because a rewrite further up may be in the middle of its own range.
          size_t save = pos_;
          bool fromList = fromList_;
          pos_ = j + 1;
          if (!atOp(")")) *r.args = parseArgs();
          expectOp(")");
          j = pos_;
          pos_ = save;
          fromList_ = fromList;
        }
        r.bindName = "PLE$" + std::to_string(nextElement_++);
        k = j;
        return true;
      }
      if (s->kind == Symbol::Kind::Collection) {
        size_t j = k;
        if (dotAfter && k + 2 < toks_.size() && toks_[k + 2].kind == TokenKind::Identifier) {
          static const std::map<std::string, Ref::Kind> methods = {
              {"COUNT", Ref::Kind::Count}, {"FIRST", Ref::Kind::First}, {"LAST", Ref::Kind::Last},
              {"EXISTS", Ref::Kind::Exists}, {"NEXT", Ref::Kind::Next}, {"PRIOR", Ref::Kind::Prior}};
          auto m = methods.find(toks_[k + 2].value);
          if (m == methods.end()) return false;
          r.kind = m->second;
          j = k + 3;
          // EXISTS, NEXT and PRIOR take a subscript; COUNT, FIRST and LAST are complete without
          // one.
          if (r.kind == Ref::Kind::Exists || r.kind == Ref::Kind::Next || r.kind == Ref::Kind::Prior) {
            if (j >= toks_.size() || !toks_[j].is("(")) return false;
            j = subscriptAt(j, r);
          }
        } else if (callAfter && toks_[k + 1].is("(")) {
          r.kind = Ref::Kind::Element;
          j = subscriptAt(k + 1, r);
          if (j + 1 < toks_.size() && toks_[j].is(".") && toks_[j + 1].kind == TokenKind::Identifier) {
            r.name = toks_[j + 1].value;
            j += 2;
          }
        } else {
          // A bare collection name is no single value and cannot become a bind.
          return false;
        }
        r.slot = s->slot;
        r.bindName = "PLE$" + std::to_string(nextElement_++);
        k = j;
        return true;
      }
      if (s->kind == Symbol::Kind::Record && dotAfter && k + 2 < toks_.size() &&
          (toks_[k + 2].kind == TokenKind::Identifier || toks_[k + 2].kind == TokenKind::QuotedIdentifier)) {
        r.kind = Ref::Kind::Field;
        r.slot = s->slot;
        r.name = toks_[k + 2].value;
        r.bindName = fieldBindName(s->slot, r.name);
        k += 3;
        return true;
      }
      // The search ends here for declared names, so a declaration called SQLCODE or SQL hides the
      // built-in below.
      return false;
    }
    if (t.value == "SQLCODE" || t.value == "SQLERRM") {
      // SQLERRM with an argument is a function call and not the message of the current error.
      if (callAfter) return false;
      r.kind = t.value == "SQLCODE" ? Ref::Kind::SqlCode : Ref::Kind::SqlErrm;
      r.bindName = "PL$" + t.value;
      ++k;
      return true;
    }
    if (t.value == "SQL" && k + 2 < toks_.size() && toks_[k + 1].is("%")) {
      const std::string& attr = toks_[k + 2].value;
      if (attr == "ROWCOUNT") r.kind = Ref::Kind::RowCount;
      else if (attr == "FOUND") r.kind = Ref::Kind::Found;
      else if (attr == "NOTFOUND") r.kind = Ref::Kind::NotFound;
      else if (attr == "BULK_EXCEPTIONS") {
        // SQL%BULK_EXCEPTIONS.COUNT, SQL%BULK_EXCEPTIONS(i).ERROR_INDEX / .ERROR_CODE
        if (k + 4 < toks_.size() && toks_[k + 3].is(".") && toks_[k + 4].value == "COUNT") {
          r.kind = Ref::Kind::BulkErrors;
          r.bindName = "PL$BULK_COUNT";
          // Five tokens: SQL, %, BULK_EXCEPTIONS, the dot and COUNT.
          k += 5;
          return true;
        }
        if (k + 3 < toks_.size() && toks_[k + 3].is("(")) {
          size_t j = subscriptAt(k + 3, r);
          if (j + 1 < toks_.size() && toks_[j].is(".") &&
              (toks_[j + 1].value == "ERROR_INDEX" || toks_[j + 1].value == "ERROR_CODE")) {
            r.kind = Ref::Kind::BulkError;
            r.name = toks_[j + 1].value;
            r.bindName = "PLE$" + std::to_string(nextElement_++);
            k = j + 2;
            return true;
          }
        }
        return false;
      } else return false;
      r.bindName = "PL$" + attr;
      k += 3;
      return true;
    }
    return false;
  }

  // Tells which references hold a truth value. Such values appear in the SQL text as the numbers 1
  // and 0, so rewrite has to add '= 1' where one stands alone as a condition.
  bool isBoolean(const Ref& r) const {
    if (r.kind == Ref::Kind::Found || r.kind == Ref::Kind::NotFound || r.kind == Ref::Kind::CursorFound ||
        r.kind == Ref::Kind::CursorNotFound || r.kind == Ref::Kind::CursorIsOpen || r.kind == Ref::Kind::Exists)
      return true;
    if (r.kind == Ref::Kind::Call) return unit_->subprograms[r.slot]->result.kind == VarType::Kind::Boolean;
    return r.kind == Ref::Kind::Var && unit_->slotTypes[r.slot].kind == VarType::Kind::Boolean;
  }

  // Lets rewrite see that a Boolean stands beside an operator and is already part of a comparison.
  static bool comparison(const Token& t) {
    static const char* ops[] = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    for (const char* op : ops)
      if (t.is(op)) return true;
    return t.is("IS") || t.is("IN") || t.is("LIKE") || t.is("BETWEEN");
  }

  // Rewrites the tokens [b, e) (and [b2, e2) when given) into SQL text with binds.
  // In a SQL statement, names in column and object positions stay columns.
  Fragment rewrite(size_t b, size_t e, bool condition, bool statement, size_t b2 = 0, size_t e2 = 0) {
    // Source text is copied, not rebuilt from tokens: last is the offset up to which src_ has been
    // used, and the stretch before a replaced token is appended when one is met. Spacing and
    // comments between untouched tokens therefore survive.
    Fragment f;
    std::set<std::string> seen;
    // One entry per bind name: a variable read three times is written three times in the text and
    // listed once in refs.
    auto addRef = [&](const Ref& r) {
      if (seen.insert(r.bindName).second) f.refs.push_back(r);
    };
    auto emitRange = [&](size_t from, size_t to) {
      if (from >= to) return;
      if (!f.text.empty()) f.text += ' ';
      size_t last = toks_[from].offset;
      bool insertCols = false;
      int depth = 0, insertDepth = -1;
      // In INSERT INTO t (a) VALUES (a), the first a is a column and stays, while the second
      // becomes the bind of a variable a. MERGE is included for its INSERT branch.
      bool isInsert = statement && (atWordAt(from, "INSERT") || atWordAt(from, "MERGE"));
      fromList_ = false;
      for (size_t k = from; k < to;) {
        const Token& t = toks_[k];
        if (t.is("(")) {
          ++depth;
          if (isInsert && insertDepth < 0 && !insertCols && k > from && columnListFollows(from, k)) {
            insertCols = true;
            insertDepth = depth;
          }
        } else if (t.is(")")) {
          if (insertCols && depth == insertDepth) { insertCols = false; insertDepth = -1; }
          --depth;
        }
        bool keep = insertCols;
        if (statement && t.kind == TokenKind::Identifier && k > from) {
          const Token& prev = toks_[k - 1];
          if (prev.is("FROM") || prev.is("JOIN") || prev.is("INTO") || prev.is("UPDATE") ||
              prev.is("TABLE") || prev.is("DELETE") || prev.is("AS"))
            keep = true;
          // In UPDATE t SET a = a, the first a follows SET and stands before '=', so it stays a
          // column; the second can become a bind. The comma covers the later assignments of the
          // list.
          if ((prev.is("SET") || prev.is(",")) && k + 1 < to && toks_[k + 1].is("=")) keep = true;
        }
        if (statement && t.kind == TokenKind::Identifier) noteTable(f, k, to);
        size_t next = k;
        Ref r;
        if (!keep && refAt(next, r) && next <= to) {
          f.text.append(src_, last, t.offset - last);
          // A lone Boolean needs a comparison to be a condition, and one already compared must not
          // get a second. With b in slot 3, b AND c starts with (:PLV$3 = 1), while b = TRUE
          // becomes :PLV$3 = 1.
          bool wrap = condition && isBoolean(r) && !(k > from && comparison(toks_[k - 1])) &&
                      !(next < to && comparison(toks_[next]));
          if (r.kind == Ref::Kind::Bind) {
            f.text += t.text;
          } else {
            // A DATE variable is a date to the SQL that reads it (its text is then the
            // session's date format, not its day number).
            const bool date = r.kind == Ref::Kind::Var && r.slot >= 0 &&
                              unit_->slotTypes[static_cast<size_t>(r.slot)].kind == VarType::Kind::Date;
            if (date) f.text += "TO_DATE(";
            size_t begin = f.text.size();
            f.text += wrap ? "(:" + r.bindName + " = 1)" : ":" + r.bindName;
            // The name may also be that of a column. The entry keeps it, upper case and as
            // written, beside the range the bind takes in f.text, which is what putting the column
            // back requires.
            if (statement && r.kind == Ref::Kind::Var)
              f.maybeColumns.push_back({begin, f.text.size(), t.value, t.text});
            if (date) f.text += ")";
          }
          addRef(r);
          // Continues after the last token of the reference, so its source text is not copied a
          // second time.
          last = toks_[next - 1].offset + toks_[next - 1].text.size();
          k = next;
          continue;
        }
        if (size_t end = keep ? k : packageChainEnd(k, to); end > k) {
          // Here the text keeps the name and the entry holds the bind, the reverse of the variable
          // case, because alias.column looks just like package.variable. For cfg.max_id, 10
          // characters at the end of a text now 30 long, the range is 20 to 30.
          f.text.append(src_, last, toks_[end - 1].offset + toks_[end - 1].text.size() - last);
          size_t length = toks_[end - 1].offset + toks_[end - 1].text.size() - t.offset;
          std::string name;
          for (size_t j = k; j < end; j += 2) name += (name.empty() ? "" : ".") + toks_[j].value;
          f.maybeColumns.push_back(
              {f.text.size() - length, f.text.size(), name, ":PLP$" + std::to_string(nextElement_++), true});
          last = toks_[end - 1].offset + toks_[end - 1].text.size();
          k = end;
          continue;
        }
        if (t.kind == TokenKind::Identifier && (t.value == "TRUE" || t.value == "FALSE") && !lookup(t.value)) {
          f.text.append(src_, last, t.offset - last);
          // Alone in a condition TRUE becomes (1 = 1) and FALSE (1 = 0); beside a comparison, or
          // outside a condition, they are a bare 1 or 0.
          bool wrap = condition && !(k > from && comparison(toks_[k - 1])) &&
                      !(k + 1 < to && comparison(toks_[k + 1]));
          const char* v = t.value == "TRUE" ? "1" : "0";
          f.text += wrap ? std::string("(1 = ") + v + ")" : v;
          last = t.offset + t.text.size();
          ++k;
          continue;
        }
        ++k;
      }
      // Copies what follows the last replacement; when the range ended with one, the length is 0.
      const Token& lastTok = toks_[to - 1];
      f.text.append(src_, last, lastTok.offset + lastTok.text.size() - last);
    };
    emitRange(b, e);
    if (e2 > b2) emitRange(b2, e2);
    return f;
  }

  // The end of A.B or A.B.C at k naming nothing of the block, which may be a package's variable.
  size_t packageChainEnd(size_t k, size_t to) const {
    // Returns k itself when there is no chain, which callers test with end > k. Otherwise the
    // result is the index after the last part: k + 3 for A.B and k + 5 for A.B.C.
    const Token& t = toks_[k];
    if (t.kind != TokenKind::Identifier || lookup(t.value)) return k;
    if (k > 0 && (toks_[k - 1].is(".") || toks_[k - 1].is("%") || toks_[k - 1].is("@"))) return k;
    size_t j = k + 1;
    int parts = 1;
    while (j + 1 < to && toks_[j].is(".") && toks_[j + 1].kind == TokenKind::Identifier) {
      j += 2;
      ++parts;
    }
    if (parts < 2 || parts > 3) return k;
    // A '(' makes it a call, '%' an attribute and '@' a remote object; a dot left over means the
    // chain goes on with something other than a plain identifier.
    if (j < to && (toks_[j].is("(") || toks_[j].is("%") || toks_[j].is("@") || toks_[j].is("."))) return k;
    const std::string& last = toks_[j - 1].value;
    if (last == "NEXTVAL" || last == "CURRVAL") return k;
    return j;
  }

  // Records the table named after FROM, JOIN, UPDATE, INTO, USING or DELETE at k, and those
  // of a FROM list after its commas.
  void noteTable(Fragment& f, size_t k, size_t to) {
    const Token& t = toks_[k];
    static const std::set<std::string> lead = {"FROM", "JOIN", "UPDATE", "INTO", "USING", "DELETE"};
    static const std::set<std::string> endList = {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START",
                                                  "UNION", "MINUS", "INTERSECT", "SET", "VALUES", "ON",
                                                  "WHEN", "SELECT", "JOIN", "LEFT", "RIGHT", "INNER",
                                                  "FULL", "CROSS"};
    // JOIN is in both sets: it ends the comma list of the FROM before it and still leads to a
    // table name of its own.
    if (endList.count(t.value)) fromList_ = false;
    if (!lead.count(t.value)) return;
    // The target of INSERT INTO is no scope: VALUES reads the block's variables.
    if (t.value == "INTO" && !(k > 0 && toks_[k - 1].is("MERGE"))) return;
    if (t.value == "FROM") fromList_ = true;
    size_t j = k + 1;
    for (;;) {
      // For FROM emp e, dept d WHERE, emp is noted, the inner loop passes e and stops at the
      // comma, dept is noted, and WHERE returns. A subquery in the list gives an empty name here;
      // its own FROM is noted when rewrite reaches it.
      std::string name = tableNameAt(j, to);
      if (!name.empty() && std::find(f.tables.begin(), f.tables.end(), name) == f.tables.end())
        f.tables.push_back(name);
      if (!fromList_) return;
      // Past the alias to the next entry of the list, at the same level.
      int depth = 0;
      while (j < to) {
        const Token& u = toks_[j];
        if (u.is("(")) ++depth;
        else if (u.is(")")) {
          // A ')' that was not opened in this list closes the subquery that holds this FROM.
          if (--depth < 0) return;
        } else if (depth == 0 && u.is(",")) break;
        else if (depth == 0 && u.kind == TokenKind::Identifier && (endList.count(u.value) || lead.count(u.value)))
          return;
        ++j;
      }
      if (j >= to) return;
      ++j;
    }
  }

  // Joins a name such as hr.emp@link from its parts as written and moves j past it. When no name
  // starts at j, the result is empty and j stays.
  std::string tableNameAt(size_t& j, size_t to) const {
    if (j >= to || (toks_[j].kind != TokenKind::Identifier && toks_[j].kind != TokenKind::QuotedIdentifier))
      return {};
    // DELETE FROM t comes here twice: after DELETE the next word is FROM and gives no name, after
    // FROM it is t. SET is met the same way in the UPDATE SET of a MERGE.
    if (toks_[j].is("FROM") || toks_[j].is("SELECT") || toks_[j].is("SET")) return {};
    std::string name = toks_[j].text;
    ++j;
    while (j + 1 < to && (toks_[j].is(".") || toks_[j].is("@")) &&
           (toks_[j + 1].kind == TokenKind::Identifier || toks_[j + 1].kind == TokenKind::QuotedIdentifier)) {
      name += toks_[j].text + toks_[j + 1].text;
      j += 2;
    }
    return name;
  }

  // True when the '(' at k opens the column list of INSERT INTO name [alias] ( ... ).
  bool columnListFollows(size_t from, size_t k) const {
    // Walks back from the '(' over a possible table name and alias. In INSERT INTO hr.emp ( it
    // passes emp, the dot and hr and meets INTO; from VALUES ( it meets a keyword at once and
    // answers no.
    size_t j = k;
    while (j > from) {
      --j;
      const Token& t = toks_[j];
      if (t.is("INTO") || t.is("INSERT")) return true;
      static const std::set<std::string> keywords = {"VALUES", "SELECT", "WHERE", "AND", "OR", "ON",
                                                     "SET", "THEN", "ELSE", "FROM", "IN", "EXISTS",
                                                     "WHEN", "NOT", "MATCHED", "USING"};
      if (t.kind == TokenKind::Identifier && keywords.count(t.value)) return false;
      if (t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier || t.is(".")) continue;
      return false;
    }
    return false;
  }

  const std::string& src_;
  // Cursor symbols hold indexes into this vector, so it must not change once parsing has begun.
  std::vector<Token> toks_;
  std::vector<size_t> lineStarts_;  // offsets where lines begin
  // Index of the next unread token. Code that parses on trial saves it and puts it back.
  size_t pos_ = 0;
  static constexpr int kMaxDepth = 255;
  int depth_ = 0;
  std::shared_ptr<Unit> unit_;
  // Innermost scope last.
  std::vector<std::map<std::string, Symbol>> scopes_;
  std::map<std::string, std::string> fieldBinds_;
  // Labels of the loops now being parsed; parseLoop adds and removes them around the body.
  std::set<std::string> labels_;
  std::set<std::string> marks_;                             // every <<label>>
  std::vector<std::pair<std::string, Position>> gotos_;     // every GOTO, checked at the end
  bool fromList_ = false;  // inside the table list of a FROM clause
  int nextException_ = 0;
  // Numbers the PLE$ and PLP$ binds alike. Expressions parsed on trial leave gaps, which do no
  // harm because the numbers just have to differ.
  int nextElement_ = 0;
  // Above 0 inside an exception handler, where RAISE without a name is allowed.
  int handlerDepth_ = 0;
  int loopDepth_ = 0;
};

}  // namespace sqlengine::plsql
