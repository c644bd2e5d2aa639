// Shorthands the demo areas share to write rows and read back single values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

inline sqlengine::Value whole(int64_t v) { return sqlengine::Value::integer(v); }
inline sqlengine::Value txt(const std::string& v) { return sqlengine::Value::text(v); }
inline sqlengine::Value num(double v) { return sqlengine::Value::number(v); }
inline sqlengine::Value nada() { return sqlengine::Value::null(); }

// The first column of the first row as an integer; 0 when there is no row or it is NULL.
inline int64_t scalar(Context& c, const std::string& sql) {
  auto cur = c.db.query(sql);
  return cur->next() && !cur->value(0).isNull() ? cur->value(0).asInt() : 0;
}

// The first column of the first row; NULL when there is no row.
inline sqlengine::Value Um(Context& c, const std::string& sql, const sqlengine::Binds& b = {}) {
  auto cur = c.db.query(sql, b);
  return cur->next() ? cur->value(0) : sqlengine::Value::null();
}

// The first column of the first row as text; empty when there is no row or it is NULL.
inline std::string texto(Context& c, const std::string& sql) {
  auto cur = c.db.query(sql);
  return cur->next() && !cur->value(0).isNull() ? cur->value(0).asText() : std::string();
}

inline int64_t nextval(Context& c, const std::string& sequence) {
  auto cur = c.db.query("select " + sequence + ".nextval from dual");
  cur->next();
  return cur->value(0).asInt();
}
inline sqlengine::Value proximo(Context& c, const std::string& sequence) { return whole(nextval(c, sequence)); }

// The next key of `chave` in `tabela`, never below `piso`.
inline int64_t proxima(Context& c, const std::string& tabela, const std::string& chave, int64_t piso) {
  auto cur = c.db.query("select greatest(nvl(max(" + chave + "), 0) + 1, " + std::to_string(piso) + ") from " + tabela);
  cur->next();
  return cur->value(0).asInt();
}
// The same, the floor applied after the read.
inline int64_t proximaDesde(Context& c, const std::string& tabela, const std::string& coluna, int64_t minimo) {
  auto cur = c.db.query("select nvl(max(" + coluna + "), 0) + 1 from " + tabela);
  cur->next();
  return std::max<int64_t>(cur->value(0).asInt(), minimo);
}

// Runs a statement; `:hoje` binds the demo's today.
inline void exec(Context& c, const std::string& sql) {
  sqlengine::Binds b;
  if (sql.find(":hoje") != std::string::npos) b.set("HOJE", sqlengine::Value::date(c.today));
  c.db.execute(sql, b);
}

inline std::string s(int64_t v) { return std::to_string(v); }

inline std::string digitos(const std::string& s) {
  std::string r;
  for (char ch : s)
    if (ch >= '0' && ch <= '9') r += ch;
  return r;
}

// `v` left-padded with zeros to `n` digits.
inline std::string zeros(int64_t v, std::size_t n) {
  std::string t = std::to_string(v);
  return std::string(n > t.size() ? n - t.size() : 0, '0') + t;
}

// An access key's check digit: modulus 11 over the 43 digits, weights 2 to 9 from the right.
inline char digitoChave(const std::string& k) {
  int soma = 0, peso = 2;
  for (auto it = k.rbegin(); it != k.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int r = soma % 11;
  return char('0' + (r <= 1 ? 0 : 11 - r));
}

// A date of the NFS-e areas: 10/01/2026 plus days.
inline sqlengine::Value dia(double d) { return sqlengine::Value::date(46032.0 + d); }

}  // namespace suite::database::demo
