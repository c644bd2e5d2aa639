// Shorthands the C++ stand-ins share to declare their parameters and programs.
#pragma once

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "platform/sqlengine/Engine.h"

namespace suite::database::builders {

inline sqlengine::Param in(const char* name) { return sqlengine::Param{name, true, false, std::nullopt}; }
inline sqlengine::Param optionalIn(const char* name) {
  return sqlengine::Param{name, true, false, sqlengine::Value::null()};
}

// An argument as a number, NULL read as 0.
inline double numberOrZero(const sqlengine::Value& v) { return v.isNull() ? 0 : v.asDouble(); }
// Rounded to cents, half away from zero even where the binary value falls just short.
inline double roundCents(double v) { return std::round(v * 100 + (v >= 0 ? 1e-9 : -1e-9)) / 100; }

inline sqlengine::Program function(const char* name, std::vector<sqlengine::Param> params,
                                   std::function<sqlengine::Value(sqlengine::CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  p.params = std::move(params);
  p.kind = sqlengine::Program::Kind::Function;
  p.body = std::move(body);
  return p;
}

inline sqlengine::Program procedure(const char* name, std::vector<sqlengine::Param> params,
                                    std::function<void(sqlengine::CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  p.params = std::move(params);
  p.kind = sqlengine::Program::Kind::Procedure;
  p.body = [body = std::move(body)](sqlengine::CallContext& ctx) {
    body(ctx);
    return sqlengine::Value::null();
  };
  return p;
}

}  // namespace suite::database::builders
