/*
 * Connects SQLite's C callbacks with the C++ bodies of the SQL functions. A body reads its
 * arguments through the conversion helpers, reaches the session through `conn`, and writes its
 * result with the result helpers or SQLite's own calls. It reports failure by throwing, and
 * `guarded` turns the exception into an SQL error, so a body that may throw has to be called
 * through it. The declarations at the end give the bodies one common signature, which lets each
 * serve as the template argument.
 */
#pragma once
// Helpers for the Oracle functions registered on SQLite.
#include <sqlite3.h>

#include <string>

#include "platform/sqlengine/Internal.h"

namespace sqlengine::fn {

// The function's user data must be a pointer to `ConnectionImplBase` itself. The cast from `void*`
// checks nothing, so a pointer to a derived class has to be converted to the base before it is
// registered.
inline ConnectionImplBase& conn(sqlite3_context* ctx) {
  return *static_cast<ConnectionImplBase*>(sqlite3_user_data(ctx));
}
inline bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }
// Optional arguments count too when they are passed, so an explicit NULL there also makes the
// result NULL. With no arguments it is false.
inline bool anyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (isNull(argv[i])) return true;
  return false;
}

// Implicit conversions of Oracle: numbers to text under NLS, text to numbers and dates.
std::string textOf(sqlite3_context* ctx, sqlite3_value* v);
double numberOf(sqlite3_context* ctx, sqlite3_value* v);
double dateOf(sqlite3_context* ctx, sqlite3_value* v);
void resultText(sqlite3_context* ctx, const std::string& s);  // empty text is NULL
void resultNumber(sqlite3_context* ctx, double d);            // integral values as INTEGER

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// Runs a body and turns Error into the SQLite error text "ORA-nnnnn: ...".
template <void (*Body)(sqlite3_context*, int, sqlite3_value**)>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // SQLite is C code and no exception may pass through it, so the exceptions end here. SQLite
  // copies the message, which may therefore die with the exception.
  try {
    Body(ctx, argc, argv);
  } catch (const Error& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::exception& e) {
    // Errors from the standard library have no Oracle code; wrapping them in 20000 gives them the
    // same form of text as the rest.
    sqlite3_result_error(ctx, Error(20000, e.what()).what(), -1);
  }
}

// Bodies, by family.
#define SQLENGINE_FN(name) void name(sqlite3_context* ctx, int argc, sqlite3_value** argv)
// Many names here match C library functions such as `round`, `floor` and `abs`. Code in this
// namespace must write `std::` to reach the library's version.
SQLENGINE_FN(substr); SQLENGINE_FN(instr); SQLENGINE_FN(lpad); SQLENGINE_FN(rpad);
SQLENGINE_FN(length); SQLENGINE_FN(upper); SQLENGINE_FN(lower); SQLENGINE_FN(trim);
SQLENGINE_FN(ltrim); SQLENGINE_FN(rtrim); SQLENGINE_FN(replace); SQLENGINE_FN(initcap);
SQLENGINE_FN(chr); SQLENGINE_FN(ascii); SQLENGINE_FN(translate); SQLENGINE_FN(concat);
SQLENGINE_FN(round); SQLENGINE_FN(trunc); SQLENGINE_FN(mod); SQLENGINE_FN(power);
SQLENGINE_FN(abs); SQLENGINE_FN(sign); SQLENGINE_FN(floor); SQLENGINE_FN(ceil);
SQLENGINE_FN(divide); SQLENGINE_FN(greatest); SQLENGINE_FN(least); SQLENGINE_FN(sqrt);
SQLENGINE_FN(toChar); SQLENGINE_FN(toDate); SQLENGINE_FN(toNumber); SQLENGINE_FN(dateChar);
SQLENGINE_FN(convert); SQLENGINE_FN(addMonths); SQLENGINE_FN(lastDay);
SQLENGINE_FN(monthsBetween); SQLENGINE_FN(nextDay); SQLENGINE_FN(sysdate); SQLENGINE_FN(user);
SQLENGINE_FN(uid); SQLENGINE_FN(extract); SQLENGINE_FN(decode); SQLENGINE_FN(nvl2);
SQLENGINE_FN(callProgram); SQLENGINE_FN(nextval); SQLENGINE_FN(currval);
SQLENGINE_FN(listaggStep); SQLENGINE_FN(put); SQLENGINE_FN(n15); SQLENGINE_FN(sumStep);
SQLENGINE_FN(sumInverse); SQLENGINE_FN(rownum); SQLENGINE_FN(plus); SQLENGINE_FN(minus);
SQLENGINE_FN(trigger); SQLENGINE_FN(triggerColumn); SQLENGINE_FN(triggerPack); SQLENGINE_FN(regexpLike); SQLENGINE_FN(regexpSubstr);
SQLENGINE_FN(regexpInstr); SQLENGINE_FN(regexpReplace); SQLENGINE_FN(numToDsInterval);
SQLENGINE_FN(textNumber); SQLENGINE_FN(plusMany); SQLENGINE_FN(siblingKey); SQLENGINE_FN(negate); SQLENGINE_FN(times); SQLENGINE_FN(connectLoop);
#undef SQLENGINE_FN
// The functions that take just a context do not fit `Fn` or the template parameter of `guarded`,
// so that wrapper cannot be used for them.
void listaggFinal(sqlite3_context* ctx);
void keepStep(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void keepFinal(sqlite3_context* ctx);
double quotient(double a, double b);  // a / b, a decimal when it is one
void sumValue(sqlite3_context* ctx);
void avgValue(sqlite3_context* ctx);

}  // namespace sqlengine::fn
