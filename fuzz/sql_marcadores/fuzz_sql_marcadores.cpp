// Any text: each `:name` marker becomes one "?" and nothing else of the text changes length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sqlengine/Engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  const sqlengine::Positional p = sqlengine::positionalMarkers(sql);
  size_t removed = 0;
  for (const std::string& n : p.names) {
    if (n.empty()) std::abort();
    removed += n.size();  // ":" + name became "?"
  }
  if (p.sql.size() != sql.size() - removed) std::abort();
  return 0;
}
