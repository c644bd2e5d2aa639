// The readers of the document server's voiding answer: the refusal rule, the refusal's text
// and the protocol and text of an accepted NF-e or CT-e answer, over any bytes.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/edoc_control/U_Inutilizacao_eDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString r = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  if (inutilizacao::Recusada(r)) (void)inutilizacao::TextoRecusa(r);
  for (bool cte : {false, true}) (void)inutilizacao::LerResposta(r, cte);
  return 0;
}
