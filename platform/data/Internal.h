#pragma once
// Private to platform/data: statement text, parameters and value conversions between the
// datasets' Variants and the engine's values.

#include <QString>
#include <cstdint>
#include <cstring>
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

// Every byte below 0x80: such text is read without UTF-8 decoding.
inline bool plainAscii(const char* p, size_t n) {
  std::uint64_t high = 0;
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + k, 8);
    high |= w;
  }
  for (; k < n; ++k) high |= std::uint8_t(p[k]);
  return (high & 0x8080808080808080ull) == 0;
}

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
