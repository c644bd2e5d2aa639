// Stored PL/SQL programs: CREATE FUNCTION, PROCEDURE, PACKAGE and PACKAGE BODY. Each function
// or procedure becomes a program of the registry whose body is an anonymous block: its
// parameters and its package's variables are binds of that block, the variables kept in the
// session between calls. The source is kept in the database ("ORA$SOURCE") and registered
// again when the database is opened.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <memory>
#include <set>

#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"
#include "platform/sqlengine/functions/Support.h"
#include "platform/sqlengine/plsql/Block.h"

namespace sqlengine::plsql {

namespace {
using Toks = std::vector<Token>;

// Gives false past the end of the tokens, so callers can look one or two tokens ahead without
// checking the length themselves.
bool word(const Toks& t, size_t i, const char* w) {
  return i < t.size() && t[i].kind == TokenKind::Identifier && t[i].value == w;
}
bool isOp(const Toks& t, size_t i, const char* o) {
  return i < t.size() && t[i].kind == TokenKind::Operator && t[i].text == o;
}

// Never returns, which lets matchingEnd end on a call to it without a return value of its own.
[[noreturn]] void syntax(const std::string& what) {
  throw Error(6550, "PLS-00103: Encountered the symbol \"" + what + "\"");
}

// An identifier gives its `value` unchanged; any other token, such as a string, is upper-cased
// first.
std::string nameOf(const Token& k) { return k.kind == TokenKind::Identifier ? k.value : upperAscii(k.value); }

// [schema.]name from i; i moves past it.
std::string qualifiedName(Connection& c, const Toks& t, size_t& i) {
  if (i >= t.size()) syntax("end-of-file");
  std::string first = nameOf(t[i++]);
  // Two parts are kept as written, and a single name gets the session user as its schema: for user
  // U, `P` gives "U.P" and `S.P` gives "S.P".
  if (isOp(t, i, ".") && i + 1 < t.size()) {
    std::string second = nameOf(t[i + 1]);
    i += 2;
    return first + "." + second;
  }
  return c.session().user + "." + first;
}

// The END that closes the unit whose body starts at i (declarations, then BEGIN ... END).
size_t matchingEnd(const Toks& t, size_t i) {
  // Depth 0 means the declarations before BEGIN. BEGIN and CASE open a level and END closes one;
  // IF and LOOP are not counted, so their END IF and END LOOP are skipped. In `BEGIN IF X THEN
  // NULL; END IF; END` the depth goes to 1, stays there over END IF, and reaches 0 at the last
  // END, whose index is returned.
  int depth = 0;
  for (; i < t.size(); ++i) {
    if (depth == 0 && (word(t, i, "FUNCTION") || word(t, i, "PROCEDURE"))) {
      // A subprogram declared here: past its own END.
      size_t k = i + 1;
      // A ";", IS or AS inside the parameter list does not end the header, hence the count of
      // parentheses.
      int parens = 0;
      for (; k < t.size(); ++k) {
        if (isOp(t, k, "(")) ++parens;
        else if (isOp(t, k, ")")) --parens;
        else if (parens == 0 && (isOp(t, k, ";") || word(t, k, "IS") || word(t, k, "AS"))) break;
      }
      // At IS or AS the nested unit has a body, and a recursive call finds its END; at ";" it is
      // only a forward declaration with nothing more to pass over. The outer scan then goes on
      // behind it, still at depth 0.
      if (k < t.size() && !isOp(t, k, ";")) k = matchingEnd(t, k + 1);
      i = k;
      continue;
    }
    if (word(t, i, "BEGIN") || word(t, i, "CASE")) ++depth;
    else if (word(t, i, "END")) {
      // The index stays on END, and the IF or LOOP after it is read next without effect, as
      // neither changes the depth.
      if (word(t, i + 1, "IF") || word(t, i + 1, "LOOP")) continue;
      if (word(t, i + 1, "CASE")) {  // END CASE closes a CASE statement
        --depth;
        // Steps onto the CASE of END CASE, so that the loop does not count it as a new CASE.
        ++i;
        continue;
      }
      // A plain END closes a CASE expression as well as a block, and only the one that brings the
      // depth back to 0 is the unit's own.
      if (--depth == 0) return i;
    }
  }
  syntax("end-of-file");
}

struct Variable {
  std::string name;
  Toks init;  // empty: NULL
};

// `params`, `kinds` and `defaults` run in parallel, one entry per parameter, and makeProgram
// relies on the shared index to pair a parameter with its binds.
struct Subprogram {
  std::string name;  // full
  bool function = false;
  std::vector<Param> params;
  Type returns = Type::Null;
  Toks body;         // from after IS/AS to its END (inclusive)
  std::vector<char> kinds;    // per parameter: 'N' number, 'D' date, 'T' text, 0 other
  // An entry is empty when the parameter has no default or when its default is a literal, which is
  // then held in the Param itself.
  std::vector<Toks> defaults;  // per parameter: a default that is an expression, evaluated per call
};

// The argument of a parameter left out whose default is an expression: the program computes it.
const Value& computedDefault() {
  // A marker text that makeProgram's body recognises by its content, not its address, so a copy of
  // it still counts. It is replaced by NULL before the block sees it.
  static const Value v = Value::text("\x01ORA$DEFAULT");
  return v;
}

// The kind decides how a call converts its argument. A type in neither list and other than DATE,
// such as BOOLEAN, gives 0, and the argument is passed on as it came.
char parameterKind(const std::string& type) {
  static const std::set<std::string> numbers = {"NUMBER", "INTEGER", "INT", "PLS_INTEGER", "BINARY_INTEGER",
                                                "NUMERIC", "DECIMAL", "FLOAT", "SMALLINT", "NATURAL", "POSITIVE"};
  static const std::set<std::string> texts = {"VARCHAR2", "VARCHAR", "CHAR", "NVARCHAR2", "NCHAR", "STRING", "CLOB"};
  if (numbers.count(type)) return 'N';
  if (texts.count(type)) return 'T';
  if (type == "DATE") return 'D';
  return 0;
}

// (name [IN] [OUT] [NOCOPY] type [DEFAULT | := value], ...)
std::vector<Param> parameters(const Toks& t, size_t& i, std::vector<char>& kinds, std::vector<Toks>& defaults) {
  // Without a "(" the list is empty and i stays where it was; otherwise i ends up behind the
  // closing parenthesis.
  std::vector<Param> params;
  if (!isOp(t, i, "(")) return params;
  ++i;
  while (i < t.size() && !isOp(t, i, ")")) {
    Param p;
    p.name = nameOf(t[i++]);
    if (word(t, i, "IN")) ++i;
    if (word(t, i, "OUT")) {
      p.out = true;
      // `IN OUT` sets both flags, while a lone `OUT` clears `in`, since the token before it is
      // then the parameter's name.
      p.in = i > 0 && word(t, i - 1, "IN");
      ++i;
    }
    if (word(t, i, "NOCOPY")) ++i;
    // Only the first token of the type is looked at. A dotted one, as in `T.COL%TYPE`, gets kind 0
    // because its first token names no type.
    kinds.push_back(i < t.size() && t[i].kind == TokenKind::Identifier && !isOp(t, i + 1, ".") ? parameterKind(t[i].value) : 0);
    // Added for each parameter, default or not, to keep the list in step with `params`; it is
    // filled below only for an expression.
    defaults.emplace_back();
    // Commas and parentheses within a type or a default do not end the parameter. In `P
    // NUMBER(10,2) := F(1,2), Q DATE` the commas at depth 1 are passed over, and the one before Q
    // ends P.
    int depth = 0;
    Toks def;
    bool inDefault = false;
    for (; i < t.size(); ++i) {
      if (isOp(t, i, "(")) ++depth;
      else if (isOp(t, i, ")")) {
        if (depth == 0) break;
        --depth;
      } else if (depth == 0 && isOp(t, i, ",")) break;
      if (depth == 0 && (word(t, i, "DEFAULT") || isOp(t, i, ":="))) {
        inDefault = true;
        continue;
      }
      if (inDefault) def.push_back(t[i]);
    }
    if (inDefault) {
      // A literal default is turned into a value once, here. Numbers are read with a fixed Nls and
      // not the session's, so the session's number settings cannot change what the source means.
      if (def.size() == 1 && def[0].kind == TokenKind::Number) p.defaultValue = textToNumber(def[0].text, Nls{"", ".,", ""});
      else if (def.size() == 2 && isOp(def, 0, "-") && def[1].kind == TokenKind::Number) {
        // A negative number comes as two tokens, the sign and the digits, which are joined again
        // before the conversion.
        Value v = textToNumber("-" + def[1].text, Nls{"", ".,", ""});
        p.defaultValue = v;
      } else if (def.size() == 1 && def[0].kind == TokenKind::String) p.defaultValue = Value::text(def[0].value);
      else if (def.size() == 1 && word(def, 0, "NULL")) p.defaultValue = Value::null();
      else {
        // The marker stands in as the default value, and the tokens are kept so that makeProgram
        // can write them into the block as an assignment.
        p.defaultValue = computedDefault();
        defaults.back() = def;
      }
    }
    params.push_back(p);
    if (isOp(t, i, ",")) ++i;
  }
  ++i;  // )
  return params;
}

// FUNCTION|PROCEDURE name (params) [RETURN type] IS|AS ... END [name]; from i.
Subprogram subprogram(const Toks& t, size_t& i, const std::string& prefix, bool& forward) {
  // Reads one subprogram and leaves i behind its closing ";". `prefix` ends in a dot and makes the
  // name full: "U.PKG." with F gives "U.PKG.F".
  Subprogram s;
  s.function = word(t, i, "FUNCTION");
  ++i;
  if (i >= t.size()) syntax("end-of-file");
  s.name = prefix + nameOf(t[i++]);
  s.params = parameters(t, i, s.kinds, s.defaults);
  // Only DATE and TIMESTAMP are recorded as a return type; for others, and for procedures,
  // `returns` stays Type::Null.
  if (word(t, i, "RETURN") && (word(t, i + 1, "DATE") || word(t, i + 1, "TIMESTAMP"))) s.returns = Type::Date;
  while (i < t.size() && !word(t, i, "IS") && !word(t, i, "AS") && !isOp(t, i, ";")) ++i;
  // A ";" before IS or AS means a declaration without a body, as a package header has them. The
  // result then carries the name and parameters, with `body` empty.
  forward = isOp(t, i, ";");
  if (forward || i >= t.size()) {
    ++i;
    return s;
  }
  size_t start = ++i;
  size_t end = matchingEnd(t, start);
  // Takes the local declarations, BEGIN and everything up to the END itself, hence the +1; the
  // name and ";" after END are stepped over and not kept.
  s.body.assign(t.begin() + static_cast<long>(start), t.begin() + static_cast<long>(end + 1));
  i = end + 1;
  if (i < t.size() && t[i].kind == TokenKind::Identifier) ++i;  // END name
  if (isOp(t, i, ";")) ++i;
  return s;
}

// name [CONSTANT] type [NOT NULL] [:= | DEFAULT expr]; from i, up to its ";".
Variable variable(const Toks& t, size_t& i) {
  // Keeps only the name and the tokens of the initial value; the type, CONSTANT and NOT NULL are
  // passed over. `N NUMBER(3) := 5` gives N with the single token 5.
  Variable v;
  v.name = nameOf(t[i]);
  bool init = false;
  int depth = 0;
  for (++i; i < t.size() && !(depth == 0 && isOp(t, i, ";")); ++i) {
    if (isOp(t, i, "(")) ++depth;
    if (isOp(t, i, ")")) --depth;
    // Only the first := or DEFAULT starts the value; tokens after it belong to the expression.
    if (!init && depth == 0 && (isOp(t, i, ":=") || word(t, i, "DEFAULT"))) {
      init = true;
      continue;
    }
    if (init) v.init.push_back(t[i]);
  }
  ++i;
  return v;
}

// Joins the tokens' `text`, not their `value`, so a bind keeps its colon. The result is PL/SQL
// source again, with one space between tokens.
std::string text(const Toks& t) {
  std::string s;
  for (const Token& k : t) {
    if (!s.empty()) s += ' ';
    s += k.text;
  }
  return s;
}

// The key ORA$P1 gives the text ":ORA$P1" for the source and the value "ORA$P1", the name under
// which the bind is set and read.
Token bindToken(const std::string& key) {
  Token k;
  k.kind = TokenKind::Bind;
  k.text = ":" + key;
  k.value = key;
  return k;
}

// A package's names as the bodies see them: its variables are binds, its subprograms full names.
struct Scope {
  std::map<std::string, std::string> binds;     // name -> bind key
  std::map<std::string, std::string> programs;  // short name -> full name
};

// Rewrites names to binds or full program names, token by token, and leaves the input unchanged.
Toks substitute(const Toks& body, const Scope& scope) {
  Toks out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    const Token& k = body[i];
    // A name counts only when it stands alone: not as a field after ".", an attribute after "%", a
    // qualifier before "." or an argument name before "=>". With ID bound to ORA$P1, `T.ID = ID`
    // keeps its left side and becomes `T . ID = :ORA$P1`.
    bool plain = k.kind == TokenKind::Identifier && !(i > 0 && (isOp(body, i - 1, ".") || isOp(body, i - 1, "%"))) &&
                 !isOp(body, i + 1, "=>") && !isOp(body, i + 1, ".");
    if (plain) {
      // Binds are looked up first, so a parameter or variable wins over a subprogram with the same
      // short name.
      if (auto b = scope.binds.find(k.value); b != scope.binds.end()) {
        out.push_back(bindToken(b->second));
        continue;
      }
      if (auto p = scope.programs.find(k.value); p != scope.programs.end()) {
        // Copies the token to keep its kind, then changes both `text` and `value`, as text() reads
        // one and word() the other. The full name, dots included, stays a single token.
        Token q = k;
        q.text = q.value = p->second;
        out.push_back(q);
        continue;
      }
    }
    out.push_back(k);
  }
  return out;
}

// PRAGMA AUTONOMOUS_TRANSACTION among the declarations before the body's BEGIN.
bool autonomousPragma(const Toks& t) {
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (word(t, i, "BEGIN") || word(t, i, "PROCEDURE") || word(t, i, "FUNCTION")) return false;
    if (word(t, i, "PRAGMA") && word(t, i + 1, "AUTONOMOUS_TRANSACTION")) return true;
  }
  return false;
}

// The index counts from 0 and the key from 1: parameter 0 is ORA$P1. The flag ORA$D1, set at each
// call, is numbered the same way.
std::string paramKey(size_t k) { return "ORA$P" + std::to_string(k + 1); }
std::string variableKey(const std::string& package, const std::string& name) {
  // Dots become underscores because the key is also written into block source as a bind name: N of
  // U.PKG gives ORA$G_U_PKG_N. The same key names the variable's entry in the session's
  // packageState.
  std::string k = "ORA$G_" + package + "_" + name;
  for (char& c : k)
    if (c == '.') c = '_';
  return k;
}

}  // namespace

// `define` builds a new Package for each CREATE and puts it in the map. Programs already made hold
// a shared pointer to the object they were made from, so they keep working with that one until
// they are defined again.
struct Package {
  std::string name;
  std::vector<Variable> variables;  // header and body
  Toks init;                        // the body's initialisation statements
  size_t headerVariables = 0;       // the first variables are the header's (CREATE PACKAGE)
  // The tokens of the header's declarations come first, then the body's. makeProgram copies them
  // all in front of each member's own declarations.
  Toks types;                       // TYPE and CURSOR declarations, every member sees them
  size_t headerTypes = 0;           // the first tokens are the header's
  std::set<std::string> headerPrograms;  // short names the package header declares
  bool hasBody = false;
};

namespace {

void ensureInitialised(Connection& c, const std::shared_ptr<const Package>& pkg);

Program makeProgram(const Subprogram& s, const std::shared_ptr<const Package>& pkg, const Scope& scope) {
  Scope inner = scope;
  // Parameters are added after the package's variables in the same map, so a parameter hides a
  // package variable of the same name within this program.
  for (size_t k = 0; k < s.params.size(); ++k) inner.binds[s.params[k].name] = paramKey(k);
  Toks body = substitute(s.body, inner);
  std::string types = pkg && !pkg->types.empty() ? text(substitute(pkg->types, inner)) + " " : "";
  // DECLARE is left out only when the body begins with BEGIN and no package types come before it.
  // A body `X NUMBER; BEGIN ... END` becomes `DECLARE X NUMBER ; BEGIN ... END`.
  std::string block = (word(body, 0, "BEGIN") && types.empty() ? "" : "DECLARE ") + types + text(body);
  // Defaults that are expressions are computed before the body, for the arguments left out.
  std::string defaults;
  for (size_t k = 0; k < s.defaults.size(); ++k)
    if (!s.defaults[k].empty())
      defaults += "IF :ORA$D" + std::to_string(k + 1) + " = 1 THEN :" + paramKey(k) + " := " + text(substitute(s.defaults[k], inner)) +
                  "; END IF; ";
  // The outer block runs the assignments before the original one starts. With `SYSDATE` as default
  // of the second parameter the source is `BEGIN IF :ORA$D2 = 1 THEN :ORA$P2 := SYSDATE; END IF;
  // ... ; END;`. The ";" before the last END is needed because the inner block ends at its own
  // END.
  if (!defaults.empty()) block = "BEGIN " + defaults + block + "; END;";
  std::vector<char> kinds = s.kinds;
  Program p;
  p.name = s.name;
  p.params = s.params;
  p.kind = s.function ? Program::Kind::Function : Program::Kind::Procedure;
  p.returns = s.returns;
  std::vector<std::string> state;
  // Taken from `scope` and not `inner`, so it holds the package's variables without the
  // parameters, which must not be kept between calls.
  for (const auto& [name, key] : scope.binds) state.push_back(key);
  bool function = s.function;
  const bool autonomous = autonomousPragma(s.body);
  // Everything is captured by value, so the program does not depend on the Subprogram or Scope it
  // was made from.
  p.body = [block, state, pkg, function, kinds, autonomous](CallContext& cx) -> Value {
    // Has to come before the package's variables are copied into the binds below, or the first
    // call in a session would not see their initial values.
    if (pkg) ensureInitialised(cx.connection, pkg);
    Binds b;
    const Nls& nls = cx.session.nls;
    for (size_t k = 0; k < cx.args.size(); ++k) {
      Value& v = cx.args[k];
      bool computed = v.type == Type::Text && v.s == computedDefault().s;
      if (computed) v = Value::null();
      // Set for each argument passed, 1 or 0, so that the IF written in front of the block always
      // finds its bind.
      b.set("ORA$D" + std::to_string(k + 1), Value::integer(computed));
      // The argument takes its parameter's type, as Oracle converts it under the session's NLS.
      char kind = k < kinds.size() ? kinds[k] : 0;
      // NULL has no conversion and stays NULL. Otherwise only a mismatch is converted: text for a
      // number or date parameter, a number or date for a text one.
      if (!v.isNull()) try {
        if (kind == 'N' && v.type == Type::Text) v = textToNumber(v.s, nls);
        else if (kind == 'D' && v.type == Type::Text) v = textToDate(v.s, nls.dateFormat, nls);
        else if (kind == 'T' && (v.type == Type::Integer || v.type == Type::Number)) v = Value::text(numberToText(v, nls));
        else if (kind == 'T' && v.type == Type::Date) v = Value::text(dateToText(v.d, nls.dateFormat, nls));
      } catch (const Error& e) {
        // Error 1722 belongs to SQL; a failed conversion of an argument is reported as PL/SQL's
        // 6502 instead. Other errors pass unchanged.
        if (e.code() == 1722) throw Error(6502, "PL/SQL: numeric or value error: character to number conversion error");
        throw;
      }
      b.set(paramKey(k), v);
    }
    auto& saved = cx.session.packageState;
    for (const std::string& key : state) b.set(key, saved[key]);
    // Copies the package's variables back to the session and the binds back to the arguments,
    // which is how OUT parameters reach the caller.
    auto keep = [&] {
      for (const std::string& key : state) saved[key] = b.get(key);
      for (size_t k = 0; k < cx.args.size(); ++k) cx.args[k] = b.get(paramKey(k));
    };
    Value result;
    try {
      if (autonomous)
        result = runAutonomous(baseOf(cx.connection), [&] { return runFunctionBlock(cx.connection, block, b); });
      else
        result = runFunctionBlock(cx.connection, block, b);
    } catch (...) {
      // Also done when the block fails, so changes it made to package variables before the error
      // are kept, then the error goes on to the caller.
      keep();
      throw;
    }
    keep();
    // A procedure gives NULL, whatever the block returned.
    if (!function) return Value::null();
    return result;
  };
  return p;
}

// Maps each name as a member would write it to its bind key or full program name. It needs the
// final names of the subprograms, private ones already renamed.
Scope scopeOf(const Package& pkg, const std::vector<Subprogram>& subs) {
  Scope s;
  for (const Variable& v : pkg.variables) s.binds[v.name] = variableKey(pkg.name, v.name);
  for (const Subprogram& sub : subs) {
    std::string name = sub.name.substr(sub.name.rfind('.') + 1);
    // A private F is registered as U.PKG.ORA$F but written as F in the body, so the prefix is cut
    // for the short name and kept in the full one.
    if (name.rfind("ORA$", 0) == 0) name.erase(0, 4);  // a private one
    s.programs[name] = sub.name;
  }
  return s;
}

std::map<std::string, std::shared_ptr<Package>>& packages(Connection& c) { return baseOf(c).packages; }

void ensureInitialised(Connection& c, const std::shared_ptr<const Package>& pkg) {
  // The flag is an entry of the session's packageState, so each session initialises a package for
  // itself. The reference is used again after the block has run, so packageState must keep
  // references valid while entries are added.
  Value& flag = c.session().packageState["ORA$INIT_" + pkg->name];
  if (!flag.isNull()) return;
  // Set before the block runs, because an initial value may call a program of the same package,
  // which would come back here and start over without end.
  flag = Value::integer(1);
  Scope scope = scopeOf(*pkg, {});
  std::string source = "BEGIN ";
  for (const Variable& v : pkg->variables) {
    if (v.init.empty()) continue;
    source += ":" + variableKey(pkg->name, v.name) + " := " + text(substitute(v.init, scope)) + "; ";
  }
  // The added NULL statement keeps the block from being empty when there is nothing to initialise.
  // With N := 5 in U.PKG the source is `BEGIN :ORA$G_U_PKG_N := 5; NULL; END;`.
  source += text(substitute(pkg->init, scope)) + " NULL; END;";
  Binds b;
  auto& saved = c.session().packageState;
  for (const auto& [name, key] : scope.binds) b.set(key, saved[key]);
  try {
    runBlock(c, source, b);
  } catch (...) {
    // Clears the flag so that the next use tries again; the copy back to the session below is not
    // reached.
    flag = Value::null();
    throw;
  }
  for (const auto& [name, key] : scope.binds) saved[key] = b.get(key);
}

// One row per name and kind, so a package and its body are kept side by side. Replacing a row
// gives it a new rowid behind the others, which also moves it in the order loadStored uses.
void keepSource(Connection& c, const std::string& name, const std::string& kind, const std::string& sql) {
  sqlite3* db = c.handle();
  sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS \"ORA$SOURCE\" (NAME TEXT, KIND TEXT, TEXT TEXT, PRIMARY KEY (NAME, KIND))",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO \"ORA$SOURCE\" (NAME, KIND, TEXT) VALUES (?1, ?2, ?3)", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, kind.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 3, sql.c_str(), -1, SQLITE_TRANSIENT);
  // A table or statement that could not be made also ends in the error below, as stepping a null
  // statement does not give SQLITE_DONE. The statement is finalised before the throw so that it
  // does not leak.
  int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) throw Error(604, "error occurred at recursive SQL level 1: " + std::string(sqlite3_errmsg(db)));
}

}  // namespace
void defineTriggerFrom(Connection& c, const Toks& t, size_t i, const std::string& sql, bool store);
// The bind key of a trigger's row value: ID gives ORA$N_ID for :NEW and ORA$O_ID for :OLD.
// triggerNames writes these keys into the block and ORA_TRIGGER sets them, so both must use this
// function.
std::string bindForColumn(bool isNew, const std::string& column) { return (isNew ? "ORA$N_" : "ORA$O_") + column; }
namespace {

// Handles each kind of CREATE: functions and procedures go straight to the registry, triggers to
// defineTriggerFrom, and packages are put together below. `store` is false when the source comes
// from ORA$SOURCE and need not be written again.
void define(Connection& c, const std::string& sql, bool store) {
  // Comments are dropped first, because the parsing looks at fixed neighbours such as i + 1 and
  // would trip over one between two words.
  Toks t;
  for (Token& k : tokenize(sql))
    if (k.kind != TokenKind::Comment) t.push_back(std::move(k));
  while (!t.empty() && (isOp(t, t.size() - 1, "/") || isOp(t, t.size() - 1, ";"))) t.pop_back();
  // Whatever ended the text, the tokens now end in exactly one ";", which the scans for the end of
  // a declaration look for.
  t.push_back(Token{TokenKind::Operator, ";", ";", sql.size()});
  size_t i = 1;
  if (word(t, i, "OR") && word(t, i + 1, "REPLACE")) i += 2;
  while (word(t, i, "EDITIONABLE") || word(t, i, "NONEDITIONABLE")) ++i;
  if (word(t, i, "FUNCTION") || word(t, i, "PROCEDURE")) {
    size_t at = i;
    size_t n = i + 1;
    std::string full = qualifiedName(c, t, n);
    // subprogram() reads a single name token, so a qualified name is cut to its last part and the
    // schema goes in as the prefix. `FUNCTION S.F` becomes `FUNCTION F` with prefix "S.".
    Toks named = t;
    // The unit's own name, qualified, in place of the one written.
    named.erase(named.begin() + static_cast<long>(at + 1), named.begin() + static_cast<long>(n));
    Token q = t[at + 1];
    q.kind = TokenKind::Identifier;
    q.text = q.value = full.substr(full.rfind('.') + 1);
    named.insert(named.begin() + static_cast<long>(at + 1), q);
    bool forward = false;
    size_t k = at;
    Subprogram s = subprogram(named, k, full.substr(0, full.rfind('.') + 1), forward);
    // Outside a package a declaration without a body is an error.
    if (forward) syntax(";");
    c.programs().add(makeProgram(s, nullptr, Scope{}));
    if (store) keepSource(c, full, s.function ? "FUNCTION" : "PROCEDURE", sql);
    return;
  }
  if (word(t, i, "TRIGGER")) return defineTriggerFrom(c, t, i + 1, sql, store);
  if (!word(t, i, "PACKAGE")) throw Error(901, "invalid CREATE command");
  bool body = word(t, i + 1, "BODY");
  i += body ? 2 : 1;
  std::string full = qualifiedName(c, t, i);
  while (i < t.size() && !word(t, i, "IS") && !word(t, i, "AS")) ++i;
  ++i;
  auto& known = packages(c);
  auto pkg = std::make_shared<Package>();
  // Starts from a copy of the known package, so that defining the body keeps the header's names
  // and declarations.
  if (auto it = known.find(full); it != known.end()) *pkg = *it->second;
  pkg->name = full;
  if (!body) {
    // A new header starts empty. What an earlier body added goes with it, until the body is
    // defined again.
    pkg->variables.clear();
    pkg->init.clear();
    pkg->types.clear();
    pkg->headerPrograms.clear();
  } else {
    // The body's own variables come after the header's.
    auto header = known.find(full);
    size_t headerCount = 0;
    if (header != known.end()) headerCount = header->second->headerVariables;
    // Drops the variables of an earlier body, so defining it twice does not double them. With 2 in
    // the header and 3 from the old body, 5 are cut back to 2 before the new ones are added. The
    // minimum keeps resize from adding empty entries.
    pkg->variables.resize(std::min(pkg->variables.size(), headerCount));
    pkg->types.resize(header != known.end() ? std::min(pkg->types.size(), header->second->headerTypes) : 0);
    pkg->init.clear();
    pkg->hasBody = true;
  }
  std::vector<Subprogram> subs;
  while (i < t.size() && !word(t, i, "END")) {
    if (word(t, i, "FUNCTION") || word(t, i, "PROCEDURE")) {
      bool forward = false;
      Subprogram s = subprogram(t, i, full + ".", forward);
      // Names in the header are the public ones; a body subprogram not among them is later renamed
      // as private.
      if (!body) pkg->headerPrograms.insert(s.name.substr(full.size() + 1));
      if (!forward && body) subs.push_back(std::move(s));
      continue;
    }
    if (word(t, i, "BEGIN")) {
      size_t end = matchingEnd(t, i);
      // Only the statements between BEGIN and END are kept, as ensureInitialised writes its own
      // block around them.
      pkg->init.assign(t.begin() + static_cast<long>(i + 1), t.begin() + static_cast<long>(end));
      i = end;
      break;
    }
    if (word(t, i, "PRAGMA") || word(t, i, "CURSOR") || word(t, i, "TYPE") || word(t, i, "SUBTYPE")) {
      bool kept = word(t, i, "CURSOR") || word(t, i, "TYPE");
      size_t from = i;
      int depth = 0;
      // Parentheses are counted so that only a ";" outside them ends the declaration.
      for (; i < t.size() && !(depth == 0 && isOp(t, i, ";")); ++i) {
        if (isOp(t, i, "(")) ++depth;
        else if (isOp(t, i, ")")) --depth;
      }
      ++i;
      if (kept) pkg->types.insert(pkg->types.end(), t.begin() + static_cast<long>(from), t.begin() + static_cast<long>(std::min(i, t.size())));
      continue;
    }
    if (t[i].kind == TokenKind::Identifier && word(t, i + 1, "EXCEPTION")) {
      // Steps over the three tokens of `name EXCEPTION ;`.
      i += 3;
      continue;
    }
    pkg->variables.push_back(variable(t, i));
  }
  if (!body) {
    // Marks where the header's part ends, for packageVariable and for a later definition of the
    // body.
    pkg->headerVariables = pkg->variables.size();
    pkg->headerTypes = pkg->types.size();
  }
  // What the body adds to its package header is private: only its members reach it.
  if (body && known.count(full))
    for (Subprogram& s : subs)
      if (std::string name = s.name.substr(full.size() + 1); !pkg->headerPrograms.count(name))
        s.name = full + ".ORA$" + name;
  known[full] = pkg;
  // Calls made in the body before the session initialised it start a fresh state.
  c.session().packageState.erase("ORA$INIT_" + full);
  // Built after the private subprograms were renamed, so their short names lead to the ORA$ names
  // under which they are registered.
  Scope scope = scopeOf(*pkg, subs);
  for (const Subprogram& s : subs) c.programs().add(makeProgram(s, pkg, scope));
  if (store) keepSource(c, full, body ? "PACKAGE BODY" : "PACKAGE", sql);
}
}  // namespace

void createStored(Connection& connection, const std::string& text) { define(connection, text, true); }

// Takes PACKAGE.NAME or SCHEMA.PACKAGE.NAME and gives the bind key of a header variable, or
// nothing when there is none. Finding one also initialises the package, so its value is in the
// session before it is read.
std::optional<std::string> packageVariable(Connection& c, const std::string& dotted) {
  size_t dot = dotted.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string package = dotted.substr(0, dot), name = dotted.substr(dot + 1);
  auto& known = packages(c);
  auto it = known.end();
  if (package.find('.') != std::string::npos) {
    it = known.find(package);
  } else {  // the session's schema first, then the one schema holding a package of that name
    it = known.find(c.session().user + "." + package);
    for (auto k = known.begin(); it == known.end() && k != known.end(); ++k)
      if (k->first.ends_with("." + package)) it = k;
  }
  if (it == known.end()) return std::nullopt;
  package = it->first;
  const auto& vars = it->second->variables;
  // Outside the package only its header's variables are seen.
  size_t visible = std::min(vars.size(), it->second->headerVariables);
  for (size_t k = 0; k < visible; ++k)
    if (vars[k].name == name) {
      ensureInitialised(c, it->second);
      // `package` was replaced by the full name from the map, so a reference without a schema
      // gives the same key as scopeOf.
      return variableKey(package, name);
    }
  return std::nullopt;
}

void loadStored(Connection& c) {
  sqlite3* db = c.handle();
  sqlite3_stmt* st = nullptr;
  // Package headers come first because the definition of a body copies what its header declared.
  // When the table does not exist yet, prepare fails and there is nothing to load.
  if (sqlite3_prepare_v2(db, "SELECT TEXT FROM \"ORA$SOURCE\" ORDER BY CASE KIND WHEN 'PACKAGE' THEN 0 ELSE 1 END, rowid",
                         -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return;
  }
  // All sources are read and the statement closed before the first is defined, since defining a
  // trigger drops and creates SQLite triggers on the same connection.
  std::vector<std::string> sources;
  while (sqlite3_step(st) == SQLITE_ROW) sources.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  for (const std::string& s : sources) {
    try {
      define(c, s, false);
    } catch (const Error&) {
      // A unit that no longer compiles stays out, as an invalid object would.
    }
  }
}

}  // namespace sqlengine::plsql

// Row triggers. BEFORE INSERT runs inside the INSERT itself (the translator passes every row
// through ORA_TRIGGER, so that what the trigger sets in :NEW is what is written); the others
// are SQLite triggers that call ORA_TRIGGER, a BEFORE UPDATE writing back what it set.
namespace sqlengine::plsql {

namespace {
// :NEW.x / :OLD.x (and NEW.x / OLD.x of WHEN), INSERTING / UPDATING / DELETING as binds.
Toks triggerNames(const Toks& body) {
  Toks out;
  for (size_t i = 0; i < body.size(); ++i) {
    const Token& k = body[i];
    // Three tokens, the row name, the dot and the column, become one bind: `:NEW.ID` gives
    // `:ORA$N_ID`. Accepting a plain identifier as well covers WHEN, where the colon is not
    // written.
    bool row = (k.kind == TokenKind::Bind || k.kind == TokenKind::Identifier) && (k.value == "NEW" || k.value == "OLD") &&
               isOp(body, i + 1, ".") && i + 2 < body.size() && body[i + 2].kind != TokenKind::Operator;
    if (row) {
      out.push_back(bindToken(bindForColumn(k.value == "NEW", nameOf(body[i + 2]))));
      i += 2;
      continue;
    }
    // After a dot the word is a field of something else and stays as it is.
    if (k.kind == TokenKind::Identifier && (k.value == "INSERTING" || k.value == "UPDATING" || k.value == "DELETING") &&
        !(i > 0 && isOp(body, i - 1, "."))) {
      out.push_back(bindToken("ORA$" + k.value));
      continue;
    }
    out.push_back(k);
  }
  return out;
}

void execSql(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before it is freed and the error thrown.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    throw Error(604, "error occurred at recursive SQL level 1: " + msg);
  }
}

// A quote inside the text is doubled: A'B gives 'A''B'.
std::string quoteText(const std::string& s) {
  std::string r = "'";
  for (char ch : s) r += ch == '\'' ? std::string("''") : std::string(1, ch);
  return r + "'";
}

// The SQLite trigger that runs a PL/SQL one for an event other than BEFORE INSERT.
// updateOf: an UPDATE fires it only when one of these columns is in its SET list.
void sqliteTrigger(Connection& c, const RowTrigger& trg, char event, const std::vector<std::string>& columns,
                   const std::vector<std::string>& updateOf = {}) {
  const char* what = event == 'I' ? "INSERT" : event == 'U' ? "UPDATE" : "DELETE";
  // One SQLite trigger per event, since SQLite allows only one event in each. defineTrigger builds
  // the same name to drop them.
  std::string name = "\"ORA$T_" + trg.name + "_" + what + "\"";
  sqlite3* db = c.handle();
  execSql(db, "DROP TRIGGER IF EXISTS " + name);
  // SQLite cannot assign to NEW in a trigger, so what a BEFORE UPDATE trigger sets has to be
  // written by a second UPDATE of the row.
  bool writeBack = trg.before && event == 'U' && !trg.insteadOf;
  // A BEFORE UPDATE runs as AFTER, so the write-back finds the row already updated; only a BEFORE
  // DELETE is BEFORE in SQLite too.
  std::string timing = trg.insteadOf ? "INSTEAD OF" : trg.before && event == 'D' ? "BEFORE" : "AFTER";
  const bool packed = triggerRowPacked(columns.size());
  // For an UPDATE trigger U.T1 on columns ID and NAME this builds `SELECT ORA_TRIGGER('U.T1', 'U',
  // 2, OLD.ID, OLD.NAME, NEW.ID, NEW.NAME);`. A minus before the count tells ORA_TRIGGER that the
  // values come in packs.
  std::string call = "SELECT ORA_TRIGGER(" + quoteText(trg.name) + ", '" + std::string(1, event) + "', " +
                     (packed ? "-" : "") + std::to_string(columns.size());
  size_t given = 0;
  for (bool isNew : {false, true})
    for (const std::string& col : columns) {
      // Each kTriggerPackValues values a new pack starts and the one before it is closed. `given`
      // runs on from the old values to the new, so a pack may hold some of both.
      const bool opens = packed && given % kTriggerPackValues == 0;
      if (packed && given > 0 && opens) call += ")";
      call += opens ? ", ORA_TRG_PACK(" : ", ";
      // An INSERT has no OLD row and a DELETE no NEW one, and SQLite rejects the name. NULL takes
      // the place, so the call always carries twice the column count.
      call += (isNew ? event != 'D' : event != 'I') ? (isNew ? "NEW." : "OLD.") + col : std::string("NULL");
      ++given;
    }
  call += packed ? "));" : ");";
  std::string of;
  for (const std::string& col : updateOf) of += (of.empty() ? " OF " : ", ") + col;
  std::string sql = "CREATE TRIGGER " + name + " " + timing + " " + what + of + " ON \"" + trg.table + "\" FOR EACH ROW BEGIN " + call;
  if (writeBack) {
    // Writing :NEW back is part of this UPDATE: no trigger fires for it.
    sql += " SELECT ORA_TRIGGER(1); UPDATE \"" + trg.table + "\" SET ";
    // The number given to ORA_TRG_COL is the column's place in `columns`, the order in which
    // ORA_TRIGGER leaves the :NEW values behind.
    for (size_t k = 0; k < columns.size(); ++k) sql += (k ? ", " : "") + columns[k] + " = ORA_TRG_COL(" + std::to_string(k) + ")";
    sql += " WHERE rowid = NEW.rowid; SELECT ORA_TRIGGER(0);";
  }
  execSql(db, sql + " END");
}

// Also gives false when the query cannot be prepared.
bool isView(sqlite3* db, const std::string& name) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = ?1", -1, &st, nullptr) != SQLITE_OK)
    return false;
  sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  bool view = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  return view;
}

void defineTrigger(Connection& c, const Toks& t, size_t i, const std::string& sql, bool store) {
  ConnectionImplBase& base = baseOf(c);
  RowTrigger trg;
  trg.name = qualifiedName(c, t, i);
  if (word(t, i, "BEFORE")) trg.before = true;
  else if (word(t, i, "AFTER")) trg.before = false;
  else if (word(t, i, "INSTEAD") && word(t, i + 1, "OF")) trg.insteadOf = true, trg.before = false, ++i;
  else syntax(i < t.size() ? t[i].text : "end-of-file");
  ++i;
  std::vector<std::string> updateOf;
  // Reads one or more events joined by OR, as in `INSERT OR UPDATE OF A, B OR DELETE`.
  for (;;) {
    if (word(t, i, "INSERT")) trg.onInsert = true;
    else if (word(t, i, "UPDATE")) trg.onUpdate = true;
    else if (word(t, i, "DELETE")) trg.onDelete = true;
    else syntax(i < t.size() ? t[i].text : "end-of-file");
    ++i;
    if (word(t, i - 1, "UPDATE") && word(t, i, "OF")) {
      // Steps from name to name over the commas. For `A, B ON` it stops at B, which no comma
      // follows, and the ++i after the loop lands on ON.
      for (++i; i < t.size(); i += 2) {
        updateOf.push_back(nameOf(t[i]));
        if (!isOp(t, i + 1, ",")) break;
      }
      ++i;
    }
    if (!word(t, i, "OR")) break;
    ++i;
  }
  if (!word(t, i, "ON")) syntax(i < t.size() ? t[i].text : "end-of-file");
  ++i;
  size_t n = i;
  std::string schema, table = nameOf(t[i]);
  if (isOp(t, i + 1, ".")) schema = table, table = nameOf(t[i + 2]), n = i + 3;
  else n = i + 1;
  i = n;
  TableInfo* ti = base.catalog.resolve(base.db, schema, table, c.session().user);
  if (!ti) throw Error(942, "table or view does not exist");
  trg.table = ti->sqliteName;
  // INSTEAD OF goes with views and the other timings with tables, so a difference between the two
  // tests is an error whichever way round it is.
  if (trg.insteadOf != isView(base.db, trg.table)) {
    if (trg.insteadOf) throw Error(25002, "cannot create INSTEAD OF triggers on tables");
    throw Error(4084, "cannot create BEFORE or AFTER triggers on a view");
  }
  while (i < t.size() && !word(t, i, "FOR") && !word(t, i, "WHEN") && !word(t, i, "BEGIN") && !word(t, i, "DECLARE")) ++i;
  if (word(t, i, "FOR") && word(t, i + 1, "EACH") && word(t, i + 2, "ROW")) i += 3;
  else if (!trg.insteadOf) trg.statement = true;  // once per statement, before or after its rows
  if (trg.statement && word(t, i, "WHEN")) throw Error(4077, "WHEN clause cannot be used with table level triggers");
  Toks when;
  if (word(t, i, "WHEN") && isOp(t, i + 1, "(")) {
    // Counting parentheses finds the ")" that closes the condition itself, not one of a call
    // inside it; the outer pair is left out of `when`.
    int depth = 0;
    size_t k = i + 1;
    for (; k < t.size(); ++k) {
      if (isOp(t, k, "(")) ++depth;
      if (isOp(t, k, ")") && --depth == 0) break;
    }
    when.assign(t.begin() + static_cast<long>(i + 2), t.begin() + static_cast<long>(k));
    i = k + 1;
  }
  Toks body(t.begin() + static_cast<long>(i), t.end());
  std::string block = text(triggerNames(body));
  // WHEN becomes an IF around the whole block: `WHEN (NEW.ID > 5)` gives `BEGIN IF :ORA$N_ID > 5
  // THEN ... END IF; END;`. The block brings its own ";", the one `define` put at the end of the
  // tokens.
  if (!when.empty()) block = "BEGIN IF " + text(triggerNames(when)) + " THEN " + block + " END IF; END;";
  trg.block = block;
  trg.autonomous = autonomousPragma(word(body, 0, "DECLARE") ? Toks(body.begin() + 1, body.end()) : body);
  base.catalog.loadColumns(base.db, *ti);
  const std::vector<std::string> columns = ti->columnOrder;
  // Checked before anything is removed, so a wrong column name leaves an earlier trigger of this
  // name in place.
  for (const std::string& col : updateOf)
    if (std::find(columns.begin(), columns.end(), col) == columns.end())
      throw Error(904, "\"" + col + "\": invalid identifier");
  auto& all = base.triggers;
  // A trigger of the same name is replaced. The SQLite triggers of all three events are dropped
  // below, because the old definition may have had events that the new one lacks.
  all.erase(std::remove_if(all.begin(), all.end(), [&](const RowTrigger& r) { return r.name == trg.name; }), all.end());
  for (const char* what : {"INSERT", "UPDATE", "DELETE"})
    execSql(base.db, "DROP TRIGGER IF EXISTS \"ORA$T_" + trg.name + "_" + what + "\"");
  all.push_back(trg);
  // Statement triggers get no SQLite trigger, as runStatementTriggers runs them. A BEFORE INSERT
  // row trigger gets none either; beforeInsertTriggers hands out its name instead.
  if (!trg.statement) {
    if (trg.onInsert && (!trg.before || trg.insteadOf)) sqliteTrigger(c, trg, 'I', columns);
    if (trg.onUpdate) sqliteTrigger(c, trg, 'U', columns, updateOf);
    if (trg.onDelete) sqliteTrigger(c, trg, 'D', columns);
  }
  if (store) keepSource(c, trg.name, "TRIGGER", sql);
}
}  // namespace

void defineTriggerFrom(Connection& c, const Toks& t, size_t i, const std::string& sql, bool store) {
  defineTrigger(c, t, i, sql, store);
}

}  // namespace sqlengine::plsql

namespace sqlengine {

// The names are joined by commas, the form that ORA_TRIGGER splits again, in the order the
// triggers were defined. The text is empty when there are none.
std::string beforeInsertTriggers(ConnectionImplBase& c, const std::string& sqliteTable) {
  std::string names;
  for (const RowTrigger& t : c.triggers)
    if (t.before && t.onInsert && !t.statement && t.table == sqliteTable) names += (names.empty() ? "" : ",") + t.name;
  return names;
}

// Gives the table's name back if it has a statement trigger of whatever event or timing, and an
// empty text otherwise.
std::string statementTriggers(ConnectionImplBase& c, const std::string& sqliteTable) {
  for (const RowTrigger& t : c.triggers)
    if (t.statement && t.table == sqliteTable) return sqliteTable;
  return {};
}

void runStatementTriggers(ConnectionImplBase& c, const std::string& sqliteTable, char event, bool before) {
  for (const RowTrigger& t : c.triggers) {
    if (!t.statement || t.before != before || t.table != sqliteTable) continue;
    if (!(event == 'I' ? t.onInsert : event == 'U' ? t.onUpdate : t.onDelete)) continue;
    // Each trigger gets fresh binds, as there is no row whose values would pass from one to the
    // next.
    Binds b;
    b.set("ORA$INSERTING", Value::integer(event == 'I'));
    b.set("ORA$UPDATING", Value::integer(event == 'U'));
    b.set("ORA$DELETING", Value::integer(event == 'D'));
    if (t.autonomous)
      runAutonomous(c, [&] { return Value::integer(plsql::runBlock(*c.self, t.block, b)); });
    else
      plsql::runBlock(*c.self, t.block, b);
  }
}

namespace {
// The values of one ORA_TRG_PACK blob, read as valueFrom reads SQLite's own.
void unpackTriggerValues(sqlite3_value* pack, std::vector<Value>& row) {
  // Reads what triggerPack wrote: a type byte, then 8 bytes for a number, or a 4-byte length and
  // the bytes for text or a blob, or nothing for NULL. The text "AB" takes 1 + 4 + 2 = 7 bytes.
  const char* p = static_cast<const char*>(sqlite3_value_blob(pack));
  const char* end = p + sqlite3_value_bytes(pack);
  const auto take = [&](void* into, size_t size) {
    if (static_cast<size_t>(end - p) < size) throw Error(6550, "PLS-00306: wrong number of values for the trigger");
    // Copied with memcpy because a value can start at any address inside the blob.
    std::memcpy(into, p, size);
    p += size;
  };
  while (p < end) {
    const int type = *p++;
    if (type == SQLITE_INTEGER) {
      int64_t i = 0;
      take(&i, sizeof i);
      row.push_back(Value::integer(i));
    } else if (type == SQLITE_FLOAT) {
      double d = 0;
      take(&d, sizeof d);
      // A whole number below 9e15 in size becomes an integer, so 5.0 gives 5 while 2.5 stays as it
      // is. Up to that size a double holds whole numbers exactly.
      row.push_back(d == std::trunc(d) && std::fabs(d) < 9e15 ? Value::integer(static_cast<int64_t>(d)) : Value::number(d));
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
      uint32_t size = 0;
      take(&size, sizeof size);
      std::string bytes(size, '\0');
      if (size) take(bytes.data(), size);
      row.push_back(type == SQLITE_TEXT ? Value::text(std::move(bytes)) : Value::blob(std::move(bytes)));
    } else {
      row.push_back(Value::null());
    }
  }
}
}  // namespace

namespace fn {

// ORA_TRIGGER(names, event, n, old1..oldn, new1..newn); with n negative, the 2n values in
// ORA_TRG_PACK blobs: runs the named triggers for one row;
// gives the first column of :NEW, ORA_TRG_COL(k) the others.
void trigger(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  ConnectionImplBase& c = conn(ctx);
  // A count for each thread and not a flag, so that ORA_TRIGGER(1) and ORA_TRIGGER(0) may be
  // nested; each 1 needs its 0.
  static thread_local int held = 0;
  if (argc == 1) {  // ORA_TRIGGER(1) / ORA_TRIGGER(0): triggers held while :NEW is written back
    held += sqlite3_value_int64(argv[0]) ? 1 : -1;
    return sqlite3_result_null(ctx);
  }
  if (held > 0 || c.restoringAutonomous) return sqlite3_result_null(ctx);
  std::string names = textOf(ctx, argv[0]);
  std::string event = textOf(ctx, argv[1]);
  int n = static_cast<int>(sqlite3_value_int64(argv[2]));
  std::vector<Value> row;
  if (n < 0) {
    n = -n;
    for (int a = 3; a < argc; ++a) unpackTriggerValues(argv[a], row);
  } else {
    for (int a = 3; a < argc; ++a) row.push_back(valueFrom(argv[a]));
  }
  // Applies to both forms of the call. Everything below indexes the old values from 0 and the new
  // ones from n.
  if (row.size() != 2 * static_cast<size_t>(n)) throw Error(6550, "PLS-00306: wrong number of values for the trigger");
  std::vector<const RowTrigger*> run;
  // Splits at commas and keeps the order of the names: for "A,B", b is 0, then 2, then 4, which
  // ends the loop. A name without a trigger is left out.
  for (size_t b = 0; b <= names.size();) {
    size_t e = names.find(',', b);
    if (e == std::string::npos) e = names.size();
    std::string name = names.substr(b, e - b);
    for (const RowTrigger& t : c.triggers)
      if (t.name == name) run.push_back(&t);
    b = e + 1;
  }
  if (run.empty()) return sqlite3_result_null(ctx);
  if (run[0]->insteadOf) ++c.insteadOfRows;
  // The table of the first trigger stands for all of them, so the names in one call must belong to
  // the same table.
  TableInfo* ti = c.catalog.bySqliteName(c.db, run[0]->table);
  if (!ti) throw Error(942, "table or view does not exist");
  c.catalog.loadColumns(c.db, *ti);
  const auto& columns = ti->columnOrder;
  Binds b;
  auto value = [&](int k, const std::string& col) {
    Value v = row[static_cast<size_t>(k)];
    auto type = ti->columnTypes.find(col);
    // A column whose declared type begins with DATE holds a number in SQLite; it is made a date
    // here so that the block can treat it as one.
    if (!v.isNull() && type != ti->columnTypes.end() && upperAscii(type->second).rfind("DATE", 0) == 0)
      v = Value::date(v.asDouble());
    return v;
  };
  for (int k = 0; k < n && k < static_cast<int>(columns.size()); ++k) {
    b.set(plsql::bindForColumn(false, columns[k]), value(k, columns[k]));
    // With n = 2 the row is old1, old2, new1, new2, so the new value of column 1 is at 2 + 1 = 3.
    b.set(plsql::bindForColumn(true, columns[k]), value(n + k, columns[k]));
  }
  b.set("ORA$INSERTING", Value::integer(event == "I"));
  b.set("ORA$UPDATING", Value::integer(event == "U"));
  b.set("ORA$DELETING", Value::integer(event == "D"));
  // The triggers share one set of binds, so a later one sees what an earlier one set in :NEW.
  for (const RowTrigger* t : run) {
    if (t->autonomous)
      runAutonomous(c, [&] { return Value::integer(plsql::runBlock(*c.self, t->block, b)); });
    else
      plsql::runBlock(*c.self, t->block, b);
  }
  // Filled only after the blocks have run, because their own statements can fire other triggers,
  // which use the same triggerRow.
  c.triggerRow.clear();
  for (int k = 0; k < n && k < static_cast<int>(columns.size()); ++k)
    c.triggerRow.push_back(b.get(plsql::bindForColumn(true, columns[k])));
  if (c.triggerRow.empty()) return sqlite3_result_null(ctx);
  resultValue(ctx, c.triggerRow[0]);
}

// ORA_TRG_PACK(v1..vk): the values in one blob, each its SQLite type, then its bytes.
void triggerPack(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // The layout must match unpackTriggerValues. Numbers are written in the machine's own byte
  // order, which suits a value read back in the same process.
  std::string out;
  for (int a = 0; a < argc; ++a) {
    const int type = sqlite3_value_type(argv[a]);
    out += static_cast<char>(type);
    if (type == SQLITE_INTEGER) {
      const int64_t i = sqlite3_value_int64(argv[a]);
      out.append(reinterpret_cast<const char*>(&i), sizeof i);
    } else if (type == SQLITE_FLOAT) {
      const double d = sqlite3_value_double(argv[a]);
      out.append(reinterpret_cast<const char*>(&d), sizeof d);
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
      // The pointer is fetched before the size, since reading the value as text may convert it and
      // change its length.
      const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[a])) : sqlite3_value_blob(argv[a]);
      const uint32_t size = static_cast<uint32_t>(sqlite3_value_bytes(argv[a]));
      out.append(reinterpret_cast<const char*>(&size), sizeof size);
      // An empty blob can come with a null pointer, so nothing is appended for size 0.
      if (size) out.append(static_cast<const char*>(bytes), size);
    }
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, as `out` ends with this call.
  sqlite3_result_blob(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// Gives column k, counted from 0, of the row the last ORA_TRIGGER call left, and NULL when k is
// out of range. A negative k turns into a huge size_t and so gives NULL as well.
void triggerColumn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ConnectionImplBase& c = conn(ctx);
  size_t k = static_cast<size_t>(sqlite3_value_int64(argv[0]));
  if (k >= c.triggerRow.size()) return sqlite3_result_null(ctx);
  resultValue(ctx, c.triggerRow[k]);
}

}  // namespace fn
}  // namespace sqlengine
