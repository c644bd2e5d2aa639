// The readers of a fiscal-manager service's answers about a CF-e: any bytes as a send, a
// cancellation or a consultation answer (with either delimiter), and the exception rule.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/edoc_control/U_SAT.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString r = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const char* d : {"|", ";;", ""}) {
    const QString delimitador = QString::fromLatin1(d);
    for (const auto& ler : {sat::LerRetornoEnvioSAT, sat::LerRetornoCancelamentoSAT, sat::LerRetornoConsultaSAT}) {
      try {
        const sat::TRespostaSAT x = ler(r, delimitador);
        (void)sat::DataHoraEmissao(x);
      } catch (const Exception&) {
      }
    }
    try {
      sat::VerificarExcecaoSAT(r, delimitador);
    } catch (const Exception& e) {
      if (!e.Message().startsWith(u' ')) __builtin_trap();
    }
  }
  return 0;
}
