// Any text as the body of an anonymous block, with one IN OUT bind; rolled back afterwards.
#include <cstddef>
#include <cstdint>

#include "fuzz/Base_p.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string corpo(reinterpret_cast<const char*>(data), size);
  fuzzbase::EmTransacaoDesfeita([&](sqlengine::Connection& c) {
    sqlengine::Binds binds;
    binds.set("v", sqlengine::Value::text("x"));
    (void)c.execute("DECLARE\n  n NUMBER := 0;\n  s VARCHAR2(200);\nBEGIN\n" + corpo + "\nEND;", binds);
  });
  return 0;
}
