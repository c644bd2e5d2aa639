#pragma once
// Private to platform/data: statement text, parameters and value conversions between the
// datasets' Variants and the engine's values.

#include <QString>
#include <string>
#include <vector>

#include "platform/data/DB.h"
#include "platform/sqlengine/Engine.h"

namespace data_internal {

// A statement as sent: "::" turned into ":", parameters kept as ":NAME".
struct ParsedSql {
  std::string text;             // UTF-8
  std::vector<QString> names;   // distinct (ignoring case), first spelling, first-seen order
  std::vector<bool> live;       // the name occurs outside comments (and is bound)
};
ParsedSql parseSql(const QString& sql);

// The first keyword, upper case, after blanks and comments.
QString firstKeyword(const QString& sql);

TFieldType fieldTypeOf(const sqlengine::Column& c);
// A fetched value as the field of that type stores it.
Variant toVariant(const sqlengine::Value& v, TFieldType type);
// A value bound for a parameter or field of that type (ftUnknown: by the value's kind).
sqlengine::Value toValue(const Variant& v, TFieldType type);

EDBEngineError engineError(const sqlengine::Error& e);

// Runs engine code, turning its errors into EDBEngineError.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const sqlengine::Error& e) {
    throw engineError(e);
  }
}

}  // namespace data_internal
