// The NFS-e answer reader on any input: the consultation's line, a send line's handle and the
// RPS an "already exists" line names. None may crash; a line the reader cannot take raises its
// message and leaves the result as it was; a read line's document is its whole-number id.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "module/edoc_control/U_eDocNFSeLeitor.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  for (const QString& d : {QStringLiteral("|"), QStringLiteral(";"), QString()}) {
    (void)edoc::nfse::handleDaLinha(texto, d);
    QString rps, serie;
    (void)edoc::nfse::rpsExistente(texto, rps, serie);
    TRetornoManager r;
    r.situacao = QStringLiteral("X");
    try {
      edoc::nfse::lerLinhaNFSe(texto, d, r);
      if (r.retorno_completo != texto) __builtin_trap();
      if (r.situacao == QLatin1String("REGISTRADA") || r.situacao == QLatin1String("PENDENTE")) __builtin_trap();
    } catch (const Exception&) {
      if (r.situacao != QLatin1String("X")) __builtin_trap();
    }
  }
  return 0;
}
