// Any text as a collection code: a box or a decomposition whose blocks rebuild the same code,
// never a crash. The first byte picks emission date's distance.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "module/payment_modalities/U_Titulo_Pagar_Modalidade_Arrecadacao.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const double emissao = 46000 + data[0];
  const QString t = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  TCodBarFEBRABAN d;
  const QString caixa = DecompoeArrecadacao(t, emissao, d);
  if (caixa.isEmpty()) {
    const std::array<QString, 4> blocos{d.linhaDigitavelBloco1, d.linhaDigitavelBloco2, d.linhaDigitavelBloco3,
                                        d.linhaDigitavelBloco4};
    if (CodigoDosBlocos(blocos) != t) std::abort();
    for (const QString& b : blocos)
      if (ChecaBlocoArrecadacao(b, blocos[0]) != TFalhaBloco::Nenhuma) std::abort();
    if (d.DataVencimento != 0 && d.DataVencimento < emissao) std::abort();
  } else if (d.LinhaDigitavel().size() != 0) {
    std::abort();
  }
  (void)ChecaBlocoArrecadacao(t.left(12), t.mid(12, 12));
  (void)TemVencimentoArrecadacao(t, emissao);
  return 0;
}
