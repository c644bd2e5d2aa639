// Any text as a statement (DML, DDL, session commands, blocks) inside a transaction that is
// rolled back afterwards.
#include <cstddef>
#include <cstdint>

#include "fuzz/Base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  fuzzbase::EmTransacaoDesfeita([&](sqlengine::Connection& c) {
    sqlengine::Binds binds;
    (void)c.execute(sql, binds);
  });
  return 0;
}
