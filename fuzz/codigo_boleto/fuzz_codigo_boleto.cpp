// Any text typed into a slip edit: a box or none, and a bar code of at most 44 characters from
// any typed line, never a crash. The first byte picks bar code or typed line.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Boleto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool linha = (data[0] & 1) != 0;
  const QString t = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const auto caixa = ChecaCodigoBoleto(t, linha);
  if (caixa && caixa->isEmpty()) std::abort();
  if (LinhaDigitavelParaCodigoBarras(t).size() > 44) std::abort();
  (void)MensagemCodigoCurto(int(size), int(t.size()));
  return 0;
}
