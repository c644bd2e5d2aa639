// The readers of the document server's answers about a coupon: any bytes as a consultation
// line (with either delimiter), a contingency acceptance in every mode, a cancellation or
// voiding answer, a status answer and an XML in its character-data wrapper.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_ReplaceCaracteres.h"
#include "module/edoc_control/U_eDocCupomLeitor.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString r = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const char* d : {"|", ";;", ""}) {
    const QString delimitador = QString::fromLatin1(d);
    TRetornoManager m;
    edoc::cupom::lerLinhaNFCe(r, delimitador, 1, m);
    for (const char* modo : {"FS-DA", "DPEC", "OFFLINE", "FSDA", "Contingencia Offline", ""})
      if (edoc::cupom::aceiteContingenciaNFCe(r, QString::fromLatin1(modo)))
        edoc::cupom::aplicarAceiteContingenciaNFCe(m, QString::fromLatin1(modo), true);
    (void)edoc::cupom::lerRetornoCancelamentoNFCe(r, delimitador);
    edoc::cupom::lerRetornoInutilizacaoNFCe(r, delimitador, m);
    try {
      edoc::cupom::validarRetornoInutilizacaoNFCe(r, delimitador);
    } catch (const Exception&) {
    }
  }
  (void)edoc::LerStatus(r, edoc::kSaltoStatusFormulario);
  (void)edoc::cupom::removerCDataXML(r);
  if (edoc::ReplaceCaracteres(r).size() != r.size()) __builtin_trap();
  return 0;
}
