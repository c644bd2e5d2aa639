#pragma once
// One database for the SQL targets: the suite's schema and demo rows in memory, opened once.
#include <memory>
#include <string>

#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"

namespace fuzzbase {

inline sqlengine::Connection& Banco() {
  static const std::shared_ptr<sqlengine::Connection> banco = suite::database::openDatabase(":memory:", true);
  return *banco;
}

// Runs `passo` inside a transaction that is always rolled back, so no input changes what the
// next one sees. An engine error is an answer, not a fault.
template <class F>
void EmTransacaoDesfeita(F&& passo) {
  sqlengine::Connection& c = Banco();
  try {
    c.startTransaction();
  } catch (const sqlengine::Error&) {
  }
  try {
    passo(c);
  } catch (const sqlengine::Error&) {
  }
  try {
    if (c.inTransaction()) c.rollback();
  } catch (const sqlengine::Error&) {
  }
}

}  // namespace fuzzbase
