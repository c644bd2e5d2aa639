#pragma once
// Reads back the bytes a dot-matrix printer gets: each run of characters with its page, its
// line and its distance from the left margin in inches, as the printer would place it from
// the ESC/P codes (pica/elite, condensed, expanded, absolute position, CR, LF, FF).
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <vector>

namespace teste {

struct TextoNoPapel {
  int pagina = 1;
  int linha = 1;
  double polegada = 0;
  QString texto;
  double passo = 0.1;  // inch per character of the run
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
      out.push_back({pagina, linha, x, {}, largura()});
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

// A page of the paper drawn at 100 pixels an inch, each character in its own cell at its
// physical place (lines of 1/6 inch, a margin of a quarter inch), to look at.
inline QImage DesenhaPapel(const std::vector<TextoNoPapel>& papel, int pagina = 1, double larguraPolegadas = 8.5,
                           int linhas = 66) {
  constexpr double ppp = 100, margem = 0.25, linhaPol = 1.0 / 6;
  QImage img(int(ppp * (larguraPolegadas + 2 * margem)), int(ppp * (linhas * linhaPol + 2 * margem)), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(QColor(230, 230, 230));
  p.drawRect(QRectF(ppp * margem, ppp * margem, ppp * larguraPolegadas, ppp * linhas * linhaPol));
  p.setPen(Qt::black);
  for (const TextoNoPapel& t : papel) {
    if (t.pagina != pagina) continue;
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(int(ppp * linhaPol * 0.8));
    f.setStretch(std::clamp(int(100 * t.passo / 0.1 * 0.85), 1, 4000));
    p.setFont(f);
    const double y = ppp * (margem + (t.linha - 1) * linhaPol);
    for (qsizetype i = 0; i < t.texto.size(); ++i)
      p.drawText(QRectF(ppp * (margem + t.polegada + t.passo * double(i)), y, ppp * t.passo, ppp * linhaPol),
                 Qt::AlignLeft | Qt::AlignVCenter, QString(t.texto[i]));
  }
  return img;
}

}  // namespace teste
