// Any bytes as a bank's return file: the reading either gives slips or refuses the file with
// a message, never part of a file, and whatever it read makes a report.
#include <cstddef>
#include <cstdint>

#include "module/bank_slips/gbBancos.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/bank_slips/gbCobrancaArquivos.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registrados = (RegistraClassesBancos(), true);
  (void)registrados;
  TgbCobranca cob;
  cob.NomeArquivo = QStringLiteral("retorno.ret");
  TStringList linhas =
      gbCobranca_p::LinhasRetorno(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  try {
    if (!gbCobranca_p::LerRetornoLinhas(cob, linhas) && cob.Titulos.Count() != 0) __builtin_trap();
  } catch (const Exception&) {
    if (cob.Titulos.Count() != 0) __builtin_trap();
    return 0;
  }
  try {
    cob.GerarRelatorio();
  } catch (const Exception&) {
  }
  return 0;
}
