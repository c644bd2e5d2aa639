#include "platform/rtl/MaskUtils.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace {

// One position of the mask: a character that the value fills, or a literal shown as is.
struct Posicao {
  bool entrada;
  QChar literal;
};

struct Mascara {
  std::vector<Posicao> posicoes;
  bool daDireita = false;
  bool salvaLiterais = true;
};

bool isMaskChar(QChar c) {
  switch (c.unicode()) {
    case u'0': case u'9': case u'#': case u'L': case u'l':
    case u'A': case u'a': case u'C': case u'c':
      return true;
    default:
      return false;
  }
}

Mascara parse(const QString& editMask) {
  Mascara m;
  qsizetype i = 0;
  for (; i < editMask.size(); ++i) {
    const QChar c = editMask[i];
    if (c == u';') break;
    if (c == u'\\') {
      if (++i < editMask.size()) m.posicoes.push_back({false, editMask[i]});
      continue;
    }
    if (c == u'!') {
      m.daDireita = true;
      continue;
    }
    if (c == u'>' || c == u'<') continue;
    if (isMaskChar(c)) m.posicoes.push_back({true, QChar()});
    else if (c == u':') m.posicoes.push_back({false, FormatSettings.TimeSeparator});
    else if (c == u'/') m.posicoes.push_back({false, FormatSettings.DateSeparator});
    else if (c == u'_') m.posicoes.push_back({false, u' '});
    else m.posicoes.push_back({false, c});
  }
  // The second field says whether the literals are part of the value ("0": they are not).
  if (i < editMask.size() && i + 1 < editMask.size()) m.salvaLiterais = editMask[i + 1] != u'0';
  return m;
}

}  // namespace

QString FormatMaskText(const QString& EditMask, const QString& Value) {
  Mascara m = parse(EditMask);
  if (m.daDireita) {
    // Fill from the right: walk mask and value backwards and reverse the result.
    std::reverse(m.posicoes.begin(), m.posicoes.end());
  }
  QString valor = Value;
  if (m.daDireita) std::reverse(valor.begin(), valor.end());

  QString r;
  qsizetype v = 0;
  for (const Posicao& p : m.posicoes) {
    if (!p.entrada) {
      if (m.salvaLiterais && v < valor.size() && valor[v] == p.literal) ++v;
      r += p.literal;
    } else if (v < valor.size()) {
      r += valor[v++];
    } else {
      r += u' ';
    }
  }
  r += valor.mid(v);
  if (m.daDireita) std::reverse(r.begin(), r.end());
  return r;
}
