// The Oracle functions the engine answers, registered in one place: name, arity, body.
#include <string_view>
#include <unordered_set>

#include "platform/sqlengine/functions/Support.h"

namespace sqlengine {

namespace {
// One row is one pair of name and argument count, so a function that takes two or three arguments
// needs two rows, usually with the same body.
struct Entry {
  const char* name;
  int arity;  // -1: any number of arguments
  fn::Fn body;
  // Must be false for a body that can answer differently for the same arguments, such as the
  // clock, or whose every call counts, such as a sequence's next value. SQLite may compute a
  // deterministic call with constant arguments once and reuse the result for all rows.
  bool deterministic = true;
};

using namespace fn;
// Where a name has both an exact count and -1, SQLite prefers the exact one: ORA_ADD with two
// arguments runs plus, and with three it runs plusMany. A new row is enough to make a scalar
// function known, as both functions below read this table.
const Entry kScalars[] = {
    {"SUBSTR", 2, guarded<substr>},       {"SUBSTR", 3, guarded<substr>},
    {"INSTR", 2, guarded<instr>},         {"INSTR", 3, guarded<instr>},
    {"INSTR", 4, guarded<instr>},         {"LPAD", 2, guarded<lpad>},
    {"LPAD", 3, guarded<lpad>},           {"RPAD", 2, guarded<rpad>},
    {"RPAD", 3, guarded<rpad>},           {"LENGTH", 1, guarded<length>},
    {"UPPER", 1, guarded<upper>},         {"LOWER", 1, guarded<lower>},
    {"TRIM", 1, guarded<trim>},           {"TRIM", 2, guarded<trim>},
    {"LTRIM", 1, guarded<ltrim>},         {"LTRIM", 2, guarded<ltrim>},
    {"RTRIM", 1, guarded<rtrim>},         {"RTRIM", 2, guarded<rtrim>},
    {"REPLACE", 2, guarded<replace>},     {"REPLACE", 3, guarded<replace>},
    {"INITCAP", 1, guarded<initcap>},     {"CHR", 1, guarded<chr>},
    {"ASCII", 1, guarded<ascii>},         {"TRANSLATE", 3, guarded<translate>},
    {"ORA_CONCAT", -1, guarded<concat>},  {"ROUND", 1, guarded<round>},
    {"ROUND", 2, guarded<round>},         {"TRUNC", 1, guarded<trunc>},
    {"TRUNC", 2, guarded<trunc>},         {"MOD", 2, guarded<mod>},
    {"POWER", 2, guarded<power>},         {"ABS", 1, guarded<abs>},
    {"SIGN", 1, guarded<sign>},           {"FLOOR", 1, guarded<floor>},
    {"CEIL", 1, guarded<ceil>},           {"SQRT", 1, guarded<sqrt>},
    {"ORA_DIV", 2, guarded<divide>},      {"GREATEST", -1, guarded<greatest>},
    {"LEAST", -1, guarded<least>},        {"TO_CHAR", 1, guarded<toChar>},
    {"TO_CHAR", 2, guarded<toChar>},      {"TO_CHAR", 3, guarded<toChar>},
    {"TO_DATE", 1, guarded<toDate>},      {"TO_DATE", 2, guarded<toDate>},
    {"TO_DATE", 3, guarded<toDate>},      {"TO_NUMBER", 1, guarded<toNumber>},
    {"TO_NUMBER", 2, guarded<toNumber>},  {"TO_NUMBER", 3, guarded<toNumber>},
    {"ORA_DATECHAR", 1, guarded<dateChar>}, {"ORA_CONV", 2, guarded<convert>},
    {"ADD_MONTHS", 2, guarded<addMonths>}, {"LAST_DAY", 1, guarded<lastDay>},
    {"MONTHS_BETWEEN", 2, guarded<monthsBetween>}, {"NEXT_DAY", 2, guarded<nextDay>},
    {"ORA_SYSDATE", 0, guarded<sysdate>, false}, {"ORA_USER", 0, guarded<user>, false},
    {"ORA_UID", 0, guarded<uid>, false},  {"ORA_EXTRACT", 2, guarded<extract>},
    {"DECODE", -1, guarded<decode>},      {"NVL2", 3, guarded<nvl2>},
    {"ORA_CALL", -1, guarded<callProgram>, false},
    {"ORA_NEXTVAL", 1, guarded<nextval>, false}, {"ORA_NEXTVAL", 3, guarded<nextval>, false},
    {"ORA_CURRVAL", 1, guarded<currval>, false},
    {"ORA_PUT", 2, guarded<put>},         {"ORA_N15", 1, guarded<n15>},
    {"ORA_ROWNUM", -1, guarded<rownum>, false},
    {"ORA_ADD", 2, guarded<plus>},        {"ORA_SUB", 2, guarded<minus>},
    {"ORA_ADD", -1, guarded<plusMany>},   {"ORA_NEG", 1, guarded<negate>},
    {"ORA_TRIGGER", -1, guarded<trigger>, false}, {"ORA_TRG_COL", 1, guarded<triggerColumn>, false},
    {"ORA_TRG_PACK", -1, guarded<triggerPack>, false},
    {"REGEXP_LIKE", 2, guarded<regexpLike>},  {"REGEXP_LIKE", 3, guarded<regexpLike>},
    {"REGEXP_SUBSTR", -1, guarded<regexpSubstr>}, {"REGEXP_INSTR", -1, guarded<regexpInstr>},
    {"REGEXP_REPLACE", -1, guarded<regexpReplace>}, {"NUMTODSINTERVAL", 2, guarded<numToDsInterval>},
    {"ORA_TEXTNUM", 2, guarded<textNumber>}, {"ORA_MUL", 2, guarded<times>},
    {"ORA_LOOP", 1, guarded<connectLoop>}, {"ORA_SKEY", -1, guarded<siblingKey>},
};
}  // namespace

// The name must already be in upper case, because the set compares exactly. The count of arguments
// plays no part, so a true answer does not mean that a call with some given count will be
// accepted.
bool isCatalogueFunction(const std::string& upperName) {
  // Asked for every name of a statement: a set, not a walk through the list.
  static const std::unordered_set<std::string_view> names = [] {
    // These names have no row in the table and are added by hand. The views point to string
    // literals, which live as long as the program, so the set needs no copies.
    std::unordered_set<std::string_view> s{"LISTAGG", "WM_CONCAT", "NVL", "ORA_KEEP"};
    for (const Entry& e : kScalars) s.insert(e.name);
    return s;
  }();
  return names.count(upperName) != 0;
}

// Has to run for each database handle, since SQLite keeps functions per connection. The pointer c
// is handed over as user data with no destructor, so the caller keeps ownership and c must outlive
// every call made through db.
void registerFunctions(sqlite3* db, ConnectionImplBase* c) {
  for (const Entry& e : kScalars) {
    int flags = SQLITE_UTF8 | (e.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, e.name, e.arity, flags, c, e.body, nullptr, nullptr, nullptr);
  }
  // The same function serves as final and as value step, so it must leave the running state
  // usable: SQLite asks for the value of each window frame and then goes on. The inverse step
  // takes out the row leaving the frame: sliding from 1, 2 to 2, 3 adds 3 and removes 1, so the
  // sum goes from 3 to 5.
  sqlite3_create_window_function(db, "ORA_SUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, c, fn::guarded<fn::sumStep>,
                                 fn::sumValue, fn::sumValue, fn::guarded<fn::sumInverse>, nullptr);
  // Shares its step and inverse with ORA_SUM; only the function giving the result differs. A
  // change to the state kept by sumStep therefore touches both.
  sqlite3_create_window_function(db, "ORA_AVG", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, c, fn::guarded<fn::sumStep>,
                                 fn::avgValue, fn::avgValue, fn::guarded<fn::sumInverse>, nullptr);
  // The null in the scalar's place, with step and final given, makes this an aggregate. Without an
  // inverse step SQLite refuses it with an OVER clause. Each count is registered separately, so
  // one argument or five is an error when the statement is prepared.
  for (int arity : {2, 3, 4})
    sqlite3_create_function_v2(db, "ORA_LISTAGG", arity, SQLITE_UTF8, c, nullptr,
                               fn::guarded<fn::listaggStep>, fn::listaggFinal, nullptr);
  sqlite3_create_function_v2(db, "ORA_KEEP", 4, SQLITE_UTF8, c, nullptr, fn::guarded<fn::keepStep>, fn::keepFinal,
                             nullptr);
}

}  // namespace sqlengine
