// Any text as the body of an anonymous block, with one IN OUT bind; rolled back afterwards.
// Unbounded loops are left out (they would only hang, as on the server).
#include <cstddef>
#include <cctype>
#include <cstdint>
#include <string>

#include "fuzz/Base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string corpo(reinterpret_cast<const char*>(data), size);
  // A loop without a bound may run for ever, as it would on the server: not a fault.
  std::string maiusculo(corpo);
  for (char& c : maiusculo) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (maiusculo.find("WHILE") != std::string::npos || maiusculo.find("GOTO") != std::string::npos ||
      (maiusculo.find("LOOP") != std::string::npos && maiusculo.find("FOR ") == std::string::npos))
    return 0;
  fuzzbase::EmTransacaoDesfeita([&](sqlengine::Connection& c) {
    sqlengine::Binds binds;
    binds.set("v", sqlengine::Value::text("x"));
    (void)c.execute("DECLARE\n  n NUMBER := 0;\n  s VARCHAR2(200);\nBEGIN\n" + corpo + "\nEND;", binds);
  });
  return 0;
}
