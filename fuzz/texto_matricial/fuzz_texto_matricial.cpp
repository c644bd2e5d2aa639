// Texts read from the database put on the dot-matrix page at any line, column and font: the
// printer gets only its own codes (a stray ESC or form feed in a customer's name would drive
// it), one form feed per page, and the preview lines stay on the page.
//
// Input: records of four bytes (line, column, font, length) followed by that many bytes of
// UTF-8 text; a line byte of 0 starts a new page.
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/report/TextPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rpt::TextPrinter p;
  p.SetPage(66, 80);
  p.SetPitch(10, 6);
  p.Open();
  int escapes = 0;
  size_t i = 0;
  while (i + 4 <= size) {
    const int linha = data[i], coluna = data[i + 1], fonte = data[i + 2] % 4;
    const size_t n = data[i + 3];
    i += 4;
    const size_t tam = std::min(n, size - i);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data + i), qsizetype(tam));
    i += tam;
    if (linha == 0) {
      p.NewPage();
      continue;
    }
    const auto font = static_cast<rpt::TextFont>(fonte);
    const bool cabe = linha <= 66 && coluna >= 1 && coluna <= 80;
    p.Print(linha, coluna, texto, font);
    if (cabe && font == rpt::TextFont::Expandido) escapes += 2;
    if (cabe && font == rpt::TextFont::Comp12) escapes += 2;
  }
  p.Close();
  const QByteArray raw = p.Raw();
  // The job's own escapes: reset, line spacing, page length and pitch, plus the fonts'.
  if (raw.count(char(0x1B)) != 4 + escapes) __builtin_trap();
  if (raw.count(char(0x0C)) != p.PageCount()) __builtin_trap();
  for (int pg = 0; pg < p.PageCount(); ++pg) {
    const QStringList linhas = p.PageLines(pg);
    if (linhas.size() > 66) __builtin_trap();
    for (const QString& l : linhas)
      for (const QChar c : l)
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() > 0x7E) __builtin_trap();
  }
  return 0;
}
