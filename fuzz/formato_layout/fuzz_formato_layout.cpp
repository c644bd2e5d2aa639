// A shipping-file field as the layout and the reader's rows give it: the value's text and the
// field's format (the input split at the first line break). Whatever they hold, the writer's
// formatting returns a text, never a crash; a text that is no date and a format without "9"
// come back as they were.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "module/edoc_control/U_ArquivoLayoutExpedicao.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString entrada = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype quebra = entrada.indexOf(u'\n');
  const QString texto = quebra < 0 ? entrada : entrada.left(quebra);
  const QString formato = quebra < 0 ? QString() : entrada.mid(quebra + 1);
  for (const bool mascara : {false, true}) {
    const QString r = edoclayout::aplicarFormato(texto, formato, mascara);
    TDateTime d;
    const bool data = !texto.trimmed().isEmpty() && TryStrToDate(texto.trimmed(), d);
    if (!data && (!mascara || !formato.contains(u'9')) && r != texto) __builtin_trap();
  }
  (void)edoclayout::colunaTextoFixo(formato);
  (void)edoclayout::colunaHora(formato);
  return 0;
}
