// Any text as a query over the suite's schema: translated and fetched, or refused with an
// ORA error.
#include <cstddef>
#include <cstdint>

#include "fuzz/Base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  (void)sqlengine::Connection::isQuery(sql);
  fuzzbase::EmTransacaoDesfeita([&](sqlengine::Connection& c) {
    auto cursor = c.query(sql);
    for (int i = 0; i < 1000 && cursor->next(); ++i) {
    }
  });
  return 0;
}
