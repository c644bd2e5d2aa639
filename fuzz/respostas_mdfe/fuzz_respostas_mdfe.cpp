// The MDF-e answer readers on any input: the send's lines, the lot consultation's lines, the
// situation word, the status text and the cancellation XML. None may crash; a line the reader
// cannot take raises its message and leaves the result as it was.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "module/edoc_server/U_eDocMDFeLeitor.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  for (const QString& d : {QStringLiteral("|"), QStringLiteral(";"), QString()}) {
    (void)edoc::mdfe::chaveLinhaEnvio(texto, d);
    (void)edoc::mdfe::chaveLinhaConsulta(texto, d);
    (void)edoc::mdfe::palavraSituacao(texto, d);
    const edoc::mdfe::TRetornoEventoMDFe e = edoc::mdfe::lerRetornoEvento(texto, d);
    if (e.mensagem.size() > texto.size()) __builtin_trap();
    TRetornoManager r;
    r.situacao = QStringLiteral("X");
    try {
      edoc::mdfe::lerLinhaLote(texto, d, 1, r);
      if (r.retorno_completo != texto) __builtin_trap();
    } catch (const Exception&) {
      if (r.situacao != QLatin1String("X")) __builtin_trap();
    }
  }
  const edoc::mdfe::TStatusMDFe s = edoc::mdfe::lerStatus(texto);
  (void)s;
  (void)edoc::mdfe::xmlCancelamento(texto);
  const QString xml = edoc::mdfe::xmlDocumento(texto);
  if (!texto.startsWith(xml) || xml.endsWith(u'\n') || xml.endsWith(u'\r')) __builtin_trap();
  return 0;
}
