/*
 * Each call builds an independent connection whose clock is replaced before the programs are
 * registered, so that time-dependent results can be compared with constants. The programs cover a
 * session lookup, arithmetic with an optional argument and a table of generated rows.
 */
#pragma once
// A fresh in-memory engine with a fixed clock (2024-03-05 14:07:09) and a few stored programs.
#include <memory>

#include "platform/sqlengine/Engine.h"

namespace testing_support {

inline double fixedNow() { return 45356.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0; }

inline std::shared_ptr<sqlengine::Connection> openTestDatabase() {
  using namespace sqlengine;
  auto db = Connection::open(":memory:");
  db->setClock(fixedNow);
  Program empresa;
  empresa.name = "TAVRO.PKG_TAVRO.GET_EMPRESA";
  // A session without a company answers 1.
  empresa.body = [](CallContext& c) { return c.session.company ? *c.session.company : Value::integer(1); };
  db->programs().add(empresa);
  Program dobro;
  dobro.name = "TAVRO_MAT.PKG_TESTE.DOBRO";
  // FATOR may be left out and is then 2, so DOBRO(5) gives 10.
  dobro.params = {Param{"VALOR"}, Param{"FATOR", true, false, Value::integer(2)}};
  dobro.body = [](CallContext& c) { return Value::number(c.args[0].asDouble() * c.args[1].asDouble()); };
  db->programs().add(dobro);
  Program linhas;
  linhas.name = "TAVRO_MAT.PKG_TESTE.LINHAS";
  linhas.kind = Program::Kind::TableFunction;
  linhas.params = {Param{"QUANTIDADE"}};
  linhas.tableBody = [](CallContext& c) {
    Rows r;
    r.columns = {Column{"NUMERO", "NUMBER", Type::Integer}, Column{"NOME", "VARCHAR2", Type::Text}};
    // A QUANTIDADE of zero or less returns the columns with no rows.
    for (int64_t k = 1; k <= c.args[0].asInt(); ++k)
      r.rows.push_back({Value::integer(k), Value::text("linha " + std::to_string(k))});
    return r;
  };
  db->programs().add(linhas);
  return db;
}

}  // namespace testing_support
