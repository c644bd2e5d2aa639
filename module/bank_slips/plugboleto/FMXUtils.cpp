/*
 * Converts text to and from hexadecimal and reduces it to plain characters, each function working
 * alone on its argument and returning a new string.
 */
#include "module/bank_slips/plugboleto/FMXUtils.h"

namespace {

// Gives 0 to 15 for a digit in either case, or -1, which callers use to detect text that is not
// hexadecimal.
int Hex(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

}  // namespace

QString TFMXUtils::ReplaceHexToString(const QString& H) {
  QString r;
  r.reserve(H.size());
  for (qsizetype i = 0; i < H.size(); ++i) {
    if (H[i] == u'\\' && i + 1 < H.size() && H[i + 1] == u'\\') {
      // An escaped backslash is not the start of an escape.
      r += QStringLiteral("\\\\");
      ++i;
      continue;
    }
    if (H[i] == u'\\' && i + 5 < H.size() && H[i + 1] == u'u') {
      int d[4];
      bool ok = true;
      for (int k = 0; k < 4; ++k) ok = ok && (d[k] = Hex(H[i + 2 + k])) >= 0;
      if (ok) {
        const char16_t c = char16_t(d[2] * 16 + d[3]);
        if (c != u'"' && c != u'\\' && c >= 0x20) {
          r += QChar(c);
          i += 5;
          continue;
        }
      }
    }
    r += H[i];
  }
  return r;
}

QString TFMXUtils::HexToString(const QString& H) {
  QString r;
  for (qsizetype i = 0; i + 1 < H.size(); i += 2) {
    const int a = Hex(H[i]), b = Hex(H[i + 1]);
    // Decoding stops at the first invalid pair and keeps what came before it; a lone last digit is
    // ignored.
    if (a < 0 || b < 0) break;
    r += QChar(char16_t(a * 16 + b));
  }
  return r.mid(1, 100);
}

QString TFMXUtils::StringToHex(const QString& S) {
  QString r;
  for (QChar c : S) r += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
  return r;
}

QString TFMXUtils::RemoveAcento(const QString& S) {
  QString r;
  r.reserve(S.size());
  for (QChar c : S) {
    if (c.unicode() < 0x80) {
      r += c;
      continue;
    }
    // Decomposition puts the base letter first, so "ç" becomes "c"; a character without an ASCII
    // base, such as "€", becomes "?".
    const QString base = QString(c).normalized(QString::NormalizationForm_D);
    r += (!base.isEmpty() && base[0].unicode() < 0x80) ? base[0] : QChar(u'?');
  }
  return r;
}

QString TFMXUtils::ReplaceCommaText(const QString& ALista) {
  QString r = ALista;
  // Only double quotes are removed; commas stay.
  return r.remove(u'"');
}
