#pragma once
// Reads back the bytes a dot-matrix printer gets: each run of characters with its page, its
// line and its distance from the left margin in inches, as the printer would place it from
// the ESC/P codes (pica/elite, condensed, expanded, absolute position, CR, LF, FF).
#include <QByteArray>
#include <QString>

#include <vector>

namespace teste {

struct TextoNoPapel {
  int pagina = 1;
  int linha = 1;
  double polegada = 0;
  QString texto;
};

// `folhas`, when given, gets the number of form feeds.
inline std::vector<TextoNoPapel> DecodificaMatricial(const QByteArray& bytes, int* folhas = nullptr) {
  std::vector<TextoNoPapel> out;
  int pagina = 1, linha = 1;
  double x = 0;
  bool elite = false, condensado = false, expandido = false;
  auto largura = [&] {
    const double cpi = condensado ? (elite ? 20.0 : 17.0) : (elite ? 12.0 : 10.0);
    return (expandido ? 2.0 : 1.0) / cpi;
  };
  TextoNoPapel* atual = nullptr;
  if (folhas) *folhas = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B && i + 1 < bytes.size()) {
      atual = nullptr;
      const char cmd = bytes[++i];
      switch (cmd) {
        case '@': elite = condensado = expandido = false; break;
        case 'P': elite = false; break;
        case 'M': elite = true; break;
        case 'W': if (i + 1 < bytes.size()) expandido = bytes[++i] != 0; break;
        case 'C': case '3': case 'A': ++i; break;
        case '$':
          if (i + 2 < bytes.size()) {
            x = (static_cast<unsigned char>(bytes[i + 1]) + 256 * static_cast<unsigned char>(bytes[i + 2])) / 60.0;
            i += 2;
          }
          break;
        default: break;
      }
      continue;
    }
    if (c == 0x0F) { condensado = true; atual = nullptr; continue; }
    if (c == 0x12) { condensado = false; atual = nullptr; continue; }
    if (c == '\r') { x = 0; atual = nullptr; continue; }
    if (c == '\n') { ++linha; atual = nullptr; continue; }
    if (c == 0x0C) {
      ++pagina;
      linha = 1;
      x = 0;
      atual = nullptr;
      if (folhas) ++*folhas;
      continue;
    }
    if (c < 0x20) continue;
    if (c == ' ' && !atual) { x += largura(); continue; }
    if (!atual) {
      out.push_back({pagina, linha, x, {}});
      atual = &out.back();
    }
    atual->texto += QChar::fromLatin1(char(c));
    x += largura();
  }
  return out;
}

// The run that holds `texto` on a line of a page, or null.
inline const TextoNoPapel* AchaNoPapel(const std::vector<TextoNoPapel>& papel, const QString& texto, int linha = 0,
                                       int pagina = 1) {
  for (const TextoNoPapel& t : papel)
    if (t.pagina == pagina && (linha == 0 || t.linha == linha) && t.texto.contains(texto)) return &t;
  return nullptr;
}

}  // namespace teste
