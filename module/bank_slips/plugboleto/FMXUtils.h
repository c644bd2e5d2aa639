#pragma once
// Text routines of the slip-registration client.
#include <QString>

class TFMXUtils {
public:
  // Every "\uXXXX" becomes the character of its low byte; an escape that JSON itself needs
  // (quote, backslash, control characters) stays escaped, so the text still parses.
  static QString ReplaceHexToString(const QString& H);
  // One character per pair of hex digits, the first dropped, at most 100 kept.
  static QString HexToString(const QString& H);
  static QString StringToHex(const QString& S);
  // Accented letters lose their accents; what has no ASCII form becomes "?".
  static QString RemoveAcento(const QString& S);
  static QString ReplaceCommaText(const QString& ALista);
};
