// A template's text part as a model row holds it (ODT when the first byte is even, DOCX
// otherwise): refused with an Exception or filled; a filled part always reads as XML again.
#include <cstddef>
#include <cstdint>

#include "platform/files/OfficeFill.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const OfficeKind kind = data[0] % 2 ? OfficeKind::Docx : OfficeKind::Odt;
  const QByteArray xml(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const OfficeValues valores{{"NOME", "A & B <C> \"D\""}, {"VAZIO", ""}, {"SETAS", ">>"}};
  QByteArray uma;
  try {
    uma = FillOfficeXml(xml, kind, valores);
  } catch (const Exception&) {
    return 0;
  }
  QByteArray duas;
  try {
    duas = FillOfficeXml(uma, kind, valores);
  } catch (const Exception&) {
    __builtin_trap();  // what was filled must read again
  }
  (void)duas;
  return 0;
}
