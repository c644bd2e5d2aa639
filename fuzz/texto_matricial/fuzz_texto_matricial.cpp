// Texts read from the database put on the dot-matrix page at any line, column and font: the
// printer gets only its own codes (a stray ESC or form feed in a customer's name would drive
// it): read back, it holds one form feed per page and, line by line, the texts of the page;
// and the preview lines stay on the page.
//
// Input: records of four bytes (line, column, font, length) followed by that many bytes of
// UTF-8 text; a line byte of 0 starts a new page.
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/report/TextPrinter.h"
#include "tests/support/DecodificaMatricial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rpt::TextPrinter p;
  p.SetPage(66, 80);
  p.SetPitch(10, 6);
  p.Open();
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
    p.Print(linha, coluna, texto, static_cast<rpt::TextFont>(fonte));
  }
  p.Close();
  const QByteArray raw = p.Raw();
  int folhas = 0;
  const auto papel = teste::DecodificaMatricial(raw, &folhas);
  if (folhas != p.PageCount()) __builtin_trap();
  const auto semBrancos = [](QString t) { return t.remove(u' ').remove(u'\t'); };
  for (int pg = 0; pg < p.PageCount(); ++pg)
    for (int l = 1; l <= 66; ++l) {
      QString esperado, lido;
      for (const rpt::PlacedText& t : p.PlacedLine(pg, l)) esperado += semBrancos(t.text);
      for (const teste::TextoNoPapel& t : papel)
        if (t.pagina == pg + 1 && t.linha == l) lido += semBrancos(t.texto);
      if (esperado != lido) __builtin_trap();
    }
  for (int pg = 0; pg < p.PageCount(); ++pg) {
    const QStringList linhas = p.PageLines(pg);
    if (linhas.size() > 66) __builtin_trap();
    for (const QString& l : linhas)
      for (const QChar c : l)
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() > 0x7E) __builtin_trap();
  }
  return 0;
}
