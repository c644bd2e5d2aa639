// The card checkout's answer-field search and status map on any bytes: the first line names
// the field, the rest is the service's answer. Neither raises, both give the same answer
// twice, and a status number is always 0 to 8.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "module/integrations/checkout/CieloCheckout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype quebra = texto.indexOf(u'\n');
  const QString campo = quebra < 0 ? QStringLiteral("status") : texto.left(quebra);
  const QString json = quebra < 0 ? texto : texto.mid(quebra + 1);
  const QString a = TCieloCheckout::getCamposJsonString(json, campo);
  if (a != TCieloCheckout::getCamposJsonString(json, campo)) std::abort();
  const int s = TCieloCheckout::StatusPagamento(a);
  if (s < 0 || s > 8 || s != TCieloCheckout::StatusPagamento(a)) std::abort();
  return 0;
}
