// Any text as a script: split into statements, or refused with an error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sqlengine/Engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  try {
    for (const std::string& s : sqlengine::splitScript(script)) (void)sqlengine::Connection::isQuery(s);
  } catch (const sqlengine::Error&) {
  }
  return 0;
}
