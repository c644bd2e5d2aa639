// The readers of the document server's correction-letter answers (consultation and
// transmission, the exception rule) and the text cleaning, over any bytes.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/edoc_control/U_CartaCorrecaoEletronica.h"
#include "module/edoc_control/U_CartaCorrecao_p.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString r = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const char* d : {"|", ";", ""}) {
    (void)cartacorrecao::TextoExcecao(r, QString::fromLatin1(d));
    for (const char* tipo : {"C", "T"}) (void)cartacorrecao::LerResposta(r, QString::fromLatin1(tipo), QString::fromLatin1(d));
  }
  (void)TF_CartaCorrecaoEletronica::removeCaracteresEnter(r);
  return 0;
}
