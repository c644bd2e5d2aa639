// The JSON reader of the REST answers, on any bytes: what it accepts writes out and reads back
// to the same text, and a deep nesting is refused without exhausting the stack.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/net/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto v = net::TJSONValue::Parse(bytes);
  if (!v) return 0;
  const QString texto = v->ToJSON();
  const auto de_novo = net::TJSONValue::Parse(texto);
  if (!de_novo || de_novo->ToJSON() != texto) std::abort();
  if (v->IsObject()) (void)v->Find(QStringLiteral("status"));
  return 0;
}
