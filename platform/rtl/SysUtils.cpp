/*
 * Implements the exception base, the locale settings, rounding, and the string, integer and
 * Boolean helpers with Delphi's rules on top of Qt. Parsing sits in the TryStrTo functions, which
 * report failure by their result; the StrTo functions wrap them and raise EConvertError, and the
 * Def variants return the caller's default. String positions are 1-based at the interface and
 * shifted to Qt's 0-based ones inside. The shared state is the global FormatSettings, which starts
 * as the pt-BR settings.
 */
#include "platform/rtl/SysUtils.h"

#include <cmath>

// ---------------------------------------------------------------- exceptions

Exception::Exception(const QString& message) : message_(message), utf8_(message.toUtf8()) {}

// Both copies must change together, since what() points into the UTF-8 one. A pointer obtained
// from what() earlier must not be used after this call.
void Exception::SetMessage(const QString& message) {
  message_ = message;
  utf8_ = message.toUtf8();
}

// EAbort derives from Exception, so a handler that shows messages must catch EAbort first to keep
// it silent.
void Abort() { throw EAbort(); }

// ---------------------------------------------------------------- locale settings

TFormatSettings TFormatSettings::PtBR() {
  // Separators, date formats and currency come from the defaults in the struct; only the month and
  // day names are filled in here.
  TFormatSettings fs;
  static const char16_t* const kShortMonths[12] = {u"jan", u"fev", u"mar", u"abr", u"mai", u"jun",
                                                   u"jul", u"ago", u"set", u"out", u"nov", u"dez"};
  static const char16_t* const kLongMonths[12] = {
      u"janeiro", u"fevereiro", u"março", u"abril", u"maio", u"junho",
      u"julho", u"agosto", u"setembro", u"outubro", u"novembro", u"dezembro"};
  static const char16_t* const kShortDays[7] = {u"dom", u"seg", u"ter", u"qua",
                                                u"qui", u"sex", u"sáb"};
  static const char16_t* const kLongDays[7] = {u"domingo", u"segunda-feira", u"terça-feira",
                                               u"quarta-feira", u"quinta-feira", u"sexta-feira",
                                               u"sábado"};
  for (int i = 0; i < 12; ++i) {
    fs.ShortMonthNames[i] = QString::fromUtf16(kShortMonths[i]);
    fs.LongMonthNames[i] = QString::fromUtf16(kLongMonths[i]);
  }
  for (int i = 0; i < 7; ++i) {
    fs.ShortDayNames[i] = QString::fromUtf16(kShortDays[i]);
    fs.LongDayNames[i] = QString::fromUtf16(kLongDays[i]);
  }
  return fs;
}

TFormatSettings TFormatSettings::Invariant() {
  // Starts from the pt-BR settings, so a field not overwritten below, such as the time formats or
  // CurrencyDecimals, follows the struct's defaults. A new field that depends on language needs
  // its neutral value set here.
  TFormatSettings fs = PtBR();
  static const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const kLongMonths[12] = {"January", "February", "March",     "April",
                                              "May",     "June",     "July",      "August",
                                              "September", "October", "November", "December"};
  static const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
  for (int i = 0; i < 12; ++i) {
    fs.ShortMonthNames[i] = QString::fromLatin1(kShortMonths[i]);
    fs.LongMonthNames[i] = QString::fromLatin1(kLongMonths[i]);
  }
  for (int i = 0; i < 7; ++i) {
    fs.ShortDayNames[i] = QString::fromLatin1(kShortDays[i]);
    fs.LongDayNames[i] = QString::fromLatin1(kLongDays[i]);
  }
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u',';
  fs.DateSeparator = u'-';
  fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
  fs.LongDateFormat = QStringLiteral("yyyy-mm-dd");
  fs.CurrencyString = QStringLiteral("$");
  // These codes put the symbol straight before the number, "$1", and the minus before the symbol,
  // "-$1".
  fs.CurrencyFormat = 0;
  fs.NegCurrFormat = 1;
  return fs;
}

// Built during static initialization, so the initializer of a global in another source file may
// run before it and must not depend on it.
TFormatSettings FormatSettings = TFormatSettings::PtBR();

// ---------------------------------------------------------------- rounding

int64_t Round(double value) noexcept { return std::llrint(value); }
// The value must fit in 64 bits; the cast is undefined for NaN and for numbers beyond that range.
int64_t Trunc(double value) noexcept { return static_cast<int64_t>(value); }
// The fraction keeps the sign of the value: -2.75 gives -0.75.
double Frac(double value) noexcept { return value - std::trunc(value); }
double Int(double value) noexcept { return std::trunc(value); }

// Scales so that the wanted digit becomes the unit, moves half a unit away from zero and cuts.
// With digit 1, 25 becomes 2.5, then 3, and returns 30; -25 returns -30.
double SimpleRoundTo(double value, int digit) {
  const double factor = std::pow(10.0, digit);
  return value < 0 ? std::trunc(value / factor - 0.5) * factor
                   : std::trunc(value / factor + 0.5) * factor;
}

double RoundTo(double value, int digit) {
  const double factor = std::pow(10.0, digit);
  // nearbyint follows the current rounding mode, by default halves to even: with digit 1, 25 gives
  // 20 and 35 gives 40.
  return std::nearbyint(value / factor) * factor;
}

// ---------------------------------------------------------------- strings

QString Trim(const QString& s) {
  // Compares by code, so a no-break space (U+00A0) stays, which QString::trimmed would remove. The
  // second loop stops at b, and a text of blanks comes out empty.
  qsizetype b = 0, e = s.size();
  while (b < e && s[b].unicode() <= u' ') ++b;
  while (e > b && s[e - 1].unicode() <= u' ') --e;
  return s.mid(b, e - b);
}

QString TrimLeft(const QString& s) {
  qsizetype b = 0;
  while (b < s.size() && s[b].unicode() <= u' ') ++b;
  return s.mid(b);
}

QString TrimRight(const QString& s) {
  qsizetype e = s.size();
  while (e > 0 && s[e - 1].unicode() <= u' ') --e;
  return s.left(e);
}

// Accented letters stay as they are: "ação" becomes "AçãO". Use AnsiUpperCase where they must
// change too.
QString UpperCase(const QString& s) {
  QString r = s;
  for (QChar& c : r)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return r;
}

QString LowerCase(const QString& s) {
  QString r = s;
  for (QChar& c : r)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  return r;
}

// Follows Unicode, so the result can be longer than the input: "ß" becomes "SS".
QString AnsiUpperCase(const QString& s) { return s.toUpper(); }
QString AnsiLowerCase(const QString& s) { return s.toLower(); }

// Letters are folded to upper case before comparing, which places '_' after 'Z'. The order is by
// character code, so "é" and "É" differ here though AnsiSameText finds them equal. When one text
// begins the other, the shorter comes first.
int CompareText(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= u'a' && x <= u'z') x -= 32;
    if (y >= u'a' && y <= u'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SameText(const QString& a, const QString& b) { return CompareText(a, b) == 0; }
bool AnsiSameText(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString AnsiQuotedStr(const QString& s, QChar quote) {
  QString r;
  r.reserve(s.size() + 2);
  r += quote;
  for (QChar c : s) {
    r += c;
    if (c == quote) r += c;
  }
  r += quote;
  return r;
}

QString QuotedStr(const QString& s) { return AnsiQuotedStr(s, u'\''); }

// Undoes AnsiQuotedStr. A doubled quote gives one quote, and the first single one ends the text,
// so whatever follows it is dropped: 'ab'cd gives ab.
QString AnsiDequotedStr(const QString& s, QChar quote) {
  if (s.size() < 2 || s.front() != quote) return s;
  QString r;
  qsizetype i = 1;
  for (; i < s.size(); ++i) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        r += quote;
        ++i;
        continue;
      }
      break;
    }
    r += s[i];
  }
  return i < s.size() ? r : s;  // no closing quote: unchanged, as Delphi
}

QString StringReplace(const QString& s, const QString& from, const QString& to,
                      TReplaceFlags flags) {
  // An empty search text would match between all characters in Qt, so it is turned away before
  // either branch.
  if (from.isEmpty()) return s;
  const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  if (flags & rfReplaceAll) {
    QString r = s;
    return r.replace(from, to, cs);
  }
  const qsizetype p = s.indexOf(from, 0, cs);
  if (p < 0) return s;
  return s.left(p) + to + s.mid(p + from.size());
}

QString Copy(const QString& s, int index, int count) {
  // An index below 1 is raised to 1 without shortening count: Copy("abc", 0, 2) gives "ab". The
  // check on count is needed because mid takes a negative length as "up to the end".
  if (index < 1) index = 1;
  if (count <= 0 || index > s.size()) return QString();
  return s.mid(index - 1, count);
}

int Pos(const QString& sub, const QString& s, int offset) {
  if (sub.isEmpty() || offset < 1 || offset > s.size()) return 0;
  // The result counts from the start of s, not from offset: Pos("a", "banana", 3) gives 4. Qt's -1
  // for absent becomes 0 through the same + 1.
  return static_cast<int>(s.indexOf(sub, offset - 1)) + 1;
}

// Without the check, a negative count would make Qt return the whole text.
QString LeftStr(const QString& s, int count) { return count <= 0 ? QString() : s.left(count); }
QString RightStr(const QString& s, int count) { return count <= 0 ? QString() : s.right(count); }
QString StringOfChar(QChar c, int count) { return count <= 0 ? QString() : QString(count, c); }
QString DupeString(const QString& s, int count) { return count <= 0 ? QString() : s.repeated(count); }

// ---------------------------------------------------------------- integers and Booleans

QString IntToStr(int64_t value) { return QString::number(value); }

// Negative values appear as 64-bit two's complement, sixteen digits. The digits argument pads and
// does not cut: 31 with 4 gives "001F".
QString IntToHex(int64_t value, int digits) {
  return QString::number(static_cast<quint64>(value), 16).toUpper().rightJustified(digits, u'0');
}

// Accepts leading spaces, one sign, an optional hex prefix ($, 0x or x) and then digits up to the
// end of the text. On failure value is left untouched.
bool TryStrToInt64(const QString& s, int64_t& value) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n && s[i] == u' ') ++i;
  bool neg = false;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
  int base = 10;
  if (i < n && s[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  } else if (i < n && (s[i] == u'x' || s[i] == u'X')) {
    base = 16;
    ++i;
  }
  // Nothing after the sign or prefix, as in "", "-" or "$", is not a number.
  if (i >= n) return false;
  quint64 acc = 0;
  // The negative side reaches one further: -9223372036854775808 is valid, but the same digits
  // without the minus are not.
  const quint64 limit = neg ? quint64(1) << 63 : (quint64(1) << 63) - 1;
  for (; i < n; ++i) {
    const char16_t c = s[i].unicode();
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return false;
    // Tests before multiplying, so that acc cannot wrap. For a final 8 without a minus the bound
    // is 922337203685477579, and 9223372036854775808 arrives with ...580 and fails.
    if (acc > (limit - static_cast<quint64>(d)) / static_cast<quint64>(base)) {
      // hex may use the full 64 bits, as Delphi's Val
      if (base != 16 || acc > (~quint64(0) - static_cast<quint64>(d)) / 16) return false;
    }
    acc = acc * static_cast<quint64>(base) + static_cast<quint64>(d);
  }
  // Negation in unsigned arithmetic also works for 2 to the 63rd, which becomes the lowest
  // int64_t. Hex digits that set the top bit come out negative: "$FFFFFFFFFFFFFFFF" gives -1.
  value = neg ? static_cast<int64_t>(~acc + 1) : static_cast<int64_t>(acc);
  return true;
}

bool TryStrToInt(const QString& s, int& value) {
  int64_t v;
  if (!TryStrToInt64(s, v)) return false;
  // The text has already parsed, so one of these characters can only be part of the prefix.
  const bool hex = s.contains(u'$') || s.contains(u'x') || s.contains(u'X');
  // Hex is read as a 32-bit pattern: "$FFFFFFFF" gives -1, while the decimal 4294967295 fails the
  // range check below.
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) {
    value = static_cast<int>(static_cast<uint32_t>(v));
    return true;
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

namespace {
[[noreturn]] void invalidInteger(const QString& s) {
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
}
}  // namespace

int StrToInt(const QString& s) {
  int v;
  // v has no value until parsing succeeds; invalidInteger throws, so the return below reads a
  // number that was set.
  if (!TryStrToInt(s, v)) invalidInteger(s);
  return v;
}

int StrToIntDef(const QString& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64(const QString& s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) invalidInteger(s);
  return v;
}

int64_t StrToInt64Def(const QString& s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

bool TryStrToBool(const QString& s, bool& value) {
  const QString t = Trim(s);
  if (SameText(t, QStringLiteral("True"))) {
    value = true;
    return true;
  }
  if (SameText(t, QStringLiteral("False"))) {
    value = false;
    return true;
  }
  double d;
  // Any number other than zero counts as true, so the "-1" and "0" written by BoolToStr read back
  // correctly. The number is read with the global FormatSettings.
  if (TryStrToFloat(s, d)) {
    value = d != 0;
    return true;
  }
  return false;
}

bool StrToBool(const QString& s) {
  bool b;
  if (!TryStrToBool(s, b))
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
  return b;
}

QString BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? QStringLiteral("True") : QStringLiteral("False");
  return value ? QStringLiteral("-1") : QStringLiteral("0");
}
