// The block parser's declarations: variables, types, cursors, exceptions, subprograms of a
// DECLARE section, and the handlers of EXCEPTION.
#include "platform/sqlengine/plsql/Parser_p.h"

namespace sqlengine::plsql {

// Turns declarations into symbols in the innermost scope and storage numbers in the unit, and
// reads exception handlers. parseDeclaration takes one declaration by its leading word and hands
// types and subprograms on; anything else starts with a name and is told apart by what follows it.
// Scalars get their slot from newSlot, while records, collections, cursors and subprograms are
// numbered apart. Order matters: a name enters the scope once its declaration has been read, so
// only later text sees it, except that a subprogram is entered before its parameters and body.
// Handlers look their exceptions up in the same scopes, then among the predefined ones.
void Parser::parseDeclaration(Block& block) {
  if (atWord("PRAGMA")) {
    ++pos_;
    if (atWord("AUTONOMOUS_TRANSACTION") || atWord("SERIALLY_REUSABLE")) {
      // Stored programs and triggers run their autonomous work apart (Autonomous.cpp).
      ++pos_;
      expectOp(";");
      return;
    }
    expectWord("EXCEPTION_INIT");
    expectOp("(");
    Position at = here();
    std::string name = expectName();
    expectOp(",");
    bool negative = false;
    if (atOp("-")) { negative = true; ++pos_; }
    const Token* t = tok();
    if (!t || t->kind != TokenKind::Number) fail("a number");
    ++pos_;
    expectOp(")");
    expectOp(";");
    auto& scope = scopes_.back();
    auto it = scope.find(name);
    if (it == scope.end() || it->second.kind != Symbol::Kind::Exception)
      failAt(at, "PLS-00109", "unknown exception name '" + name + "' in PRAGMA EXCEPTION_INIT");
    (void)negative;  // Oracle codes are written negative; kept positive here as in Error
    // exceptionNamed returns a copy of this record, so the code has to be set before a handler
    // naming the exception is parsed.
    it->second.exception.code = std::atoi(t->value.c_str());
    return;
  }
  if (atWord("CURSOR")) {
    ++pos_;
    std::string name = expectName();
    Symbol s;
    if (atOp("(")) {  // CURSOR c (p NUMBER, ...): parameters are variables of its query
      ++pos_;
      for (;;) {
        std::string param = expectName();
        if (atWord("IN")) ++pos_;
        VarType type;
        parseType(type);
        if (atOp(":=") || atWord("DEFAULT")) {
          ++pos_;
          while (tok() && !atOp(",") && !atOp(")")) ++pos_;
        }
        // The parameter gets a slot like a variable, but its name goes into the cursor's own list
        // and not into the block's scope, so it hides nothing there.
        s.cursorParams.emplace_back(param, newSlot(type));
        if (atOp(",")) { ++pos_; continue; }
        break;
      }
      expectOp(")");
    }
    expectWord("IS");
    s.kind = Symbol::Kind::Cursor;
    s.cursorSlot = unit_->cursors++;
    // The query is not parsed here, only remembered as the token range from cursorBegin up to, but
    // not including, the semicolon at cursorEnd.
    s.cursorBegin = pos_;
    skipToSemicolon();
    s.cursorEnd = pos_;
    expectOp(";");
    scopes_.back()[name] = s;
    return;
  }
  // The word IS two tokens on is what marks a type declaration; without it TYPE is read as the
  // name of a variable.
  if (atWord("TYPE") && atWord("IS", 2)) {
    parseTypeDeclaration();
    return;
  }
  if (atWord("FUNCTION") || atWord("PROCEDURE")) {
    parseSubprogram();
    return;
  }
  Position at = here();
  std::string name = expectName();
  if (atWord("EXCEPTION")) {
    ++pos_;
    expectOp(";");
    Symbol s;
    s.kind = Symbol::Kind::Exception;
    // Each declaration takes a fresh number, so exceptions of the same name in different blocks
    // remain distinct.
    s.exception.userId = nextException_++;
    s.exception.name = name;
    scopes_.back()[name] = s;
    return;
  }
  {
    // name table%ROWTYPE / cursor%ROWTYPE: a record whose fields are the columns it receives.
    size_t k = pos_;
    // Steps over qualifiers without consuming them: for hr.emp%ROWTYPE k moves from hr to emp,
    // then % and ROWTYPE are found at k + 1 and k + 2. If they are not there, pos_ still points at
    // the type name for the checks below.
    while (k + 1 < toks_.size() && (toks_[k].kind == TokenKind::Identifier || toks_[k].kind == TokenKind::QuotedIdentifier) &&
           toks_[k + 1].is("."))
      k += 2;
    if (k + 2 < toks_.size() && toks_[k + 1].is("%") && toks_[k + 2].kind == TokenKind::Identifier &&
        toks_[k + 2].value == "ROWTYPE") {
      pos_ = k + 3;
      expectOp(";");
      Symbol r;
      r.kind = Symbol::Kind::Record;
      r.slot = unit_->records++;
      scopes_.back()[name] = r;
      return;
    }
  }
  // A name that is not a declared type falls through to parseType, which knows just the built-in
  // ones.
  if (const Symbol* ty = tok() && tok()->kind == TokenKind::Identifier ? lookup(tok()->value) : nullptr;
      ty && ty->kind == Symbol::Kind::Type) {
    ++pos_;
    StmtPtr init;
    if (atOp(":=") || atWord("DEFAULT")) {  // the constructor: type(elements...)
      ++pos_;
      const Symbol* made = tok() && tok()->kind == TokenKind::Identifier ? lookup(tok()->value) : nullptr;
      // The pointers are compared, so the constructor has to be that of the very same type symbol;
      // another type with an equal layout is refused, and so is a value for a record.
      if (ty->isRecord || made != ty || !atOp("(", 1))
        failAt(here(), "PLS-00999", "only the type's constructor may initialise a collection");
      init = std::make_unique<Stmt>();
      init->at = here();
      init->kind = Stmt::Kind::Method;
      init->label = "CONSTRUCT";
      pos_ += 2;
      if (!atOp(")")) init->args = parseArgs();
      expectOp(")");
    }
    expectOp(";");
    Symbol v;
    if (ty->isRecord) {
      v.kind = Symbol::Kind::Record;
      v.slot = unit_->records++;
      unit_->recordFields[v.slot] = ty->collection.fields;
      block.records.push_back(v.slot);
    } else {
      v.kind = Symbol::Kind::Collection;
      v.slot = static_cast<int>(unit_->collections.size());
      unit_->collections.push_back(ty->collection);
      block.collections.push_back(v.slot);
      // The target slot is known only now that the collection has its number. An empty constructor
      // such as t() leaves no statement behind.
      if (init && !init->args.empty()) {
        init->slot = v.slot;
        block.inits.push_back(std::move(init));
      }
    }
    scopes_.back()[name] = v;
    return;
  }
  VarDecl d;
  d.name = name;
  d.at = at;
  if (atWord("CONSTANT")) { d.type.constant = true; ++pos_; }
  parseType(d.type);
  if (atWord("NOT")) {
    ++pos_;
    expectWord("NULL");
    d.type.notNull = true;
  }
  if (atOp(":=") || atWord("DEFAULT")) {
    ++pos_;
    // The name is not in scope yet, so in x NUMBER := x the right-hand x is the one of an
    // enclosing block.
    d.init = parseExpr({";"}, d.type.kind == VarType::Kind::Boolean);
  } else if (d.type.constant || d.type.notNull) {
    failAt(at, "PLS-00218", "a variable declared NOT NULL must have an initialization assignment");
  }
  expectOp(";");
  d.slot = newSlot(d.type);
  Symbol s;
  s.slot = d.slot;
  scopes_.back()[name] = s;  // visible only after its own declaration
  block.decls.push_back(std::move(d));
}

// TYPE t IS RECORD (f type, ...);  TYPE t IS TABLE OF type [INDEX BY ...];  TYPE t IS VARRAY(n) OF type;
void Parser::parseTypeDeclaration() {
  ++pos_;
  std::string name = expectName();
  expectWord("IS");
  // The symbol describes a layout and takes no storage; that is allotted when parseDeclaration
  // meets a variable of this type.
  Symbol s;
  s.kind = Symbol::Kind::Type;
  if (atWord("RECORD")) {
    ++pos_;
    expectOp("(");
    for (;;) {
      std::string field = expectName();
      VarType t;
      parseType(t);
      if (atWord("NOT")) {
        ++pos_;
        expectWord("NULL");
      }
      if (atOp(":=") || atWord("DEFAULT"))
        failAt(here(), "PLS-00999", "field defaults are not supported");
      s.collection.fields.emplace_back(field, t);
      if (atOp(",")) { ++pos_; continue; }
      break;
    }
    expectOp(")");
    s.isRecord = true;
  } else {
    if (atWord("TABLE")) {
      ++pos_;
    } else if (atWord("VARRAY") || atWord("VARYING")) {
      if (atWord("VARYING")) { ++pos_; expectWord("ARRAY"); } else ++pos_;
      expectOp("(");
      if (!tok() || tok()->kind != TokenKind::Number) fail("a number");
      ++pos_;
      expectOp(")");
    } else {
      fail("RECORD TABLE VARRAY");
    }
    expectWord("OF");
    // Looks ahead as for a %ROWTYPE variable. pos_ moves only if %ROWTYPE follows the dotted name,
    // so the other branches still find the element type unread.
    size_t k = pos_;
    while (k + 1 < toks_.size() && toks_[k].kind == TokenKind::Identifier && toks_[k + 1].is(".")) k += 2;
    const Symbol* element = tok() && tok()->kind == TokenKind::Identifier ? lookup(tok()->value) : nullptr;
    if (k + 2 < toks_.size() && toks_[k + 1].is("%") && toks_[k + 2].is("ROWTYPE")) {
      s.collection.ofRecords = true;
      pos_ = k + 3;
    } else if (element && element->kind == Symbol::Kind::Type && element->isRecord) {
      s.collection.ofRecords = true;
      s.collection.fields = element->collection.fields;
      ++pos_;
    } else {
      parseType(s.collection.element);
    }
    if (atWord("NOT")) {
      ++pos_;
      expectWord("NULL");
    }
    if (atWord("INDEX")) {
      ++pos_;
      expectWord("BY");
      // Keys are judged by kind: VARCHAR2(30) gives text keys and PLS_INTEGER integer ones, while
      // NUMBER is refused because its kind is neither.
      VarType key;
      parseType(key);
      if (key.kind == VarType::Kind::Text) s.collection.textKeys = true;  // INDEX BY VARCHAR2(n)
      else if (key.kind != VarType::Kind::Integer)
        failAt(here(), "PLS-00315", "Implementation restriction: unsupported table index type");
      s.collection.indexBy = true;
    }
  }
  expectOp(";");
  scopes_.back()[name] = s;
}

// FUNCTION f [(params)] RETURN type IS ... / PROCEDURE p [(params)] IS ...
void Parser::parseSubprogram() {
  auto sp = std::make_unique<Subprogram>();
  sp->function = atWord("FUNCTION");
  ++pos_;
  sp->name = expectName();
  // Slots made from here until endSlot is set belong to the subprogram, including its parameters.
  // With 3 slot types before and 6 after, the range is 3 to 5, endSlot being one past the last.
  sp->firstSlot = static_cast<int>(unit_->slotTypes.size());
  int index = static_cast<int>(unit_->subprograms.size());
  // The body of a subprogram declared ahead takes the place the calls already name.
  bool ahead = false;
  if (auto f = scopes_.back().find(sp->name); f != scopes_.back().end() && f->second.kind == Symbol::Kind::Subprogram &&
                                               !unit_->subprograms[f->second.slot]->defined) {
    index = f->second.slot;
    ahead = true;
  }
  Symbol sym;
  sym.kind = Symbol::Kind::Subprogram;
  sym.slot = index;
  scopes_.back()[sp->name] = sym;  // visible in its own body
  // The subprogram's name went into the enclosing scope, so it outlives this one, which holds the
  // parameters and is dropped on both ways out.
  scopes_.emplace_back();
  if (atOp("(")) {
    ++pos_;
    for (;;) {
      Subprogram::Parameter p;
      p.name = expectName();
      if (atWord("IN")) {
        ++pos_;
        if (atWord("OUT")) { ++pos_; p.out = true; }
      } else if (atWord("OUT")) {
        ++pos_;
        p.out = true;
        // Only a bare OUT clears this; IN OUT leaves it at its default and sets out as well.
        p.in = false;
      }
      if (atWord("NOCOPY")) ++pos_;
      VarType type;
      parseType(type);
      if (atOp(":=") || atWord("DEFAULT")) {
        ++pos_;
        // Earlier parameters are already in scope, this one is not: in (a NUMBER, b NUMBER := a)
        // the default refers to the parameter a.
        p.defaultValue = parseExpr({",", ")"}, type.kind == VarType::Kind::Boolean);
      }
      p.slot = newSlot(type);
      Symbol v;
      v.slot = p.slot;
      scopes_.back()[p.name] = v;
      sp->params.push_back(std::move(p));
      if (atOp(",")) { ++pos_; continue; }
      break;
    }
    expectOp(")");
  }
  if (sp->function) {
    expectWord("RETURN");
    parseType(sp->result);
  }
  if (atOp(";") && !ahead) {  // declared ahead: the body follows among the same declarations
    ++pos_;
    unit_->subprograms.push_back(std::move(sp));
    scopes_.pop_back();
    return;
  }
  // A repeated heading without a body also fails here, because the branch above accepts a
  // semicolon only the first time.
  if (!atWord("IS") && !atWord("AS")) fail("IS AS");
  ++pos_;
  sp->defined = true;
  // The entry must be in place before the body is parsed: subprograms nested in the body are
  // appended too, and would otherwise take the index that sym already names.
  if (ahead) unit_->subprograms[index] = std::move(sp);
  else unit_->subprograms.push_back(std::move(sp));
  // Refers to the object itself and not to the vector's element, so it stays valid when nested
  // subprograms make the vector grow.
  Subprogram& made = *unit_->subprograms[index];
  // Loops around the declaring block are not loops of this body, so the count starts at zero and
  // is put back afterwards.
  int loops = loopDepth_;
  loopDepth_ = 0;
  parseBlock(made.body, false, true);
  loopDepth_ = loops;
  made.endSlot = static_cast<int>(unit_->slotTypes.size());
  scopes_.pop_back();
}

// The subscript in parentheses opening at `open` into r.index; returns the token past ')'.
size_t Parser::subscriptAt(size_t open, Ref& r) {
  // parseExpr works at pos_, so the caller's place and fromList_ are saved and restored; the
  // caller continues from the returned index. With open at 10 and a one-token subscript, ')' is at
  // 12 and 13 is returned.
  size_t save = pos_;
  bool fromList = fromList_;
  pos_ = open + 1;
  r.index = parseExpr({")"}, false);
  if (!atOp(")")) fail(")");
  size_t end = pos_ + 1;
  pos_ = save;
  fromList_ = fromList;
  return end;
}

// Sets only what the type text tells, so a constant flag set by the caller survives. Declared
// types are not in the table and end in PLS-00201, which is why callers that allow them look them
// up first. With %TYPE the kind is Any, as the column or variable is not resolved here.
void Parser::parseType(VarType& type) {
  std::string name = expectName();
  while (atOp(".")) {
    ++pos_;
    name += "." + expectName();
  }
  if (atOp("%")) {
    ++pos_;
    if (atWord("TYPE")) { ++pos_; type.kind = VarType::Kind::Any; return; }
    fail("TYPE");
  }
  using K = VarType::Kind;
  static const std::map<std::string, K> kinds = {
      {"NUMBER", K::Number},      {"NUMERIC", K::Number},   {"DECIMAL", K::Number},
      {"FLOAT", K::Number},       {"REAL", K::Number},      {"BINARY_DOUBLE", K::Number},
      {"BINARY_FLOAT", K::Number}, {"DOUBLE", K::Number},
      {"INTEGER", K::Integer},    {"INT", K::Integer},      {"SMALLINT", K::Integer},
      {"PLS_INTEGER", K::Integer}, {"BINARY_INTEGER", K::Integer}, {"NATURAL", K::Integer},
      {"POSITIVE", K::Integer},   {"SIMPLE_INTEGER", K::Integer},
      {"VARCHAR2", K::Text},      {"VARCHAR", K::Text},     {"NVARCHAR2", K::Text},
      {"CHAR", K::Text},          {"NCHAR", K::Text},       {"STRING", K::Text},
      {"LONG", K::Text},          {"CLOB", K::Text},        {"NCLOB", K::Text},
      {"RAW", K::Any},            {"BLOB", K::Any},         {"ROWID", K::Text},
      {"DATE", K::Date},          {"TIMESTAMP", K::Date},   {"BOOLEAN", K::Boolean}};
  auto it = kinds.find(name);
  if (it == kinds.end()) failAt(here(), "PLS-00201", "identifier '" + name + "' must be declared");
  type.kind = it->second;
  if (name == "DOUBLE" && atWord("PRECISION")) ++pos_;
  if (atOp("(")) {
    ++pos_;
    const Token* t = tok();
    if (!t || t->kind != TokenKind::Number) fail("a number");
    int first = std::atoi(t->value.c_str());
    ++pos_;
    int second = 0;
    if (atOp(",")) {
      ++pos_;
      bool neg = false;
      if (atOp("-")) { neg = true; ++pos_; }
      const Token* s = tok();
      if (!s || s->kind != TokenKind::Number) fail("a number");
      second = std::atoi(s->value.c_str()) * (neg ? -1 : 1);
      ++pos_;
    }
    if (atWord("CHAR") || atWord("BYTE")) ++pos_;
    expectOp(")");
    if (type.kind == K::Text) type.size = first;
    // NUMBER(10,2) gives scale 2, NUMBER(5,-2) gives -2 and NUMBER(10) gives 0, while NUMBER
    // without parentheses keeps the default scale. The precision is read but not stored.
    if (type.kind == K::Number && name == "NUMBER") type.scale = second;
  }
  // CHAR without a length means one character; other text types keep size 0 when none is given.
  if (type.kind == K::Text && (name == "CHAR" || name == "NCHAR") && type.size == 0) type.size = 1;
}

Handler Parser::parseHandler() {
  expectWord("WHEN");
  Handler h;
  for (;;) {
    Position at = here();
    std::string name = expectName();
    while (atOp(".")) {
      ++pos_;
      name += "." + expectName();
    }
    if (name == "OTHERS") h.others = true;
    else h.names.push_back(exceptionNamed(name, at));
    if (!atWord("OR")) break;
    ++pos_;
  }
  expectWord("THEN");
  // A counter and not a flag, since a handler's body may hold a block with handlers of its own.
  ++handlerDepth_;
  // Stops before WHEN or END, so the next handler finds its own WHEN. A body without statements is
  // refused.
  parseStatements(h.body, {"WHEN", "END"});
  --handlerDepth_;
  if (h.body.empty()) fail("a statement");
  return h;
}

ExceptionName Parser::exceptionNamed(const std::string& name, Position at) {
  // The block's own exceptions come first, so a declared NO_DATA_FOUND hides the predefined one.
  if (const Symbol* s = lookup(name); s && s->kind == Symbol::Kind::Exception) return s->exception;
  // Cuts the nine characters of the prefix, so STANDARD.NO_DATA_FOUND is looked up as
  // NO_DATA_FOUND. A code of zero means the name is not predefined.
  std::string bare = name.rfind("STANDARD.", 0) == 0 ? name.substr(9) : name;
  if (int code = predefinedCode(bare)) {
    ExceptionName e;
    e.code = code;
    e.name = bare;
    return e;
  }
  failAt(at, "PLS-00201", "identifier '" + name + "' must be declared");
}

}  // namespace sqlengine::plsql
