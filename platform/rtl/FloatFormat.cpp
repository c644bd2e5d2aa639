// Number formatting and parsing with Delphi's rules. Values are first written as 18
// significant decimal digits (what Delphi's extended conversion yields for a double) and all
// rounding happens on those digits, half away from zero.

#include <QVarLengthArray>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace {

// value = 0.d1 d2 d3 ... x 10^exp; digits without trailing zeros; zero has no digits.
struct Decimal {
  std::string digits;
  int exp = 0;
  bool negative = false;

  static Decimal of(double v) {
    Decimal r;
    // Negative zero keeps its sign here but has no digits, so code that writes a minus must test
    // isZero() as well.
    r.negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0) return r;
    // "d.ddddddddddddddddde+XX", independent of the C locale
    char buf[40];
    // Precision 17 gives one digit before the point and 17 after it, the 18 digits wanted. The
    // last byte of buf is held back for the terminator, which atoi needs.
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 17);
    *res.ptr = 0;
    r.digits.push_back(buf[0]);
    const char* p = buf + 2;
    while (*p && *p != 'e') r.digits.push_back(*p++);
    // The text has one digit before its point while Decimal has none, hence the extra 1: 125 is
    // written 1.25e+02 and becomes digits 125 with exp 3.
    r.exp = std::atoi(p + 1) + 1;
    r.trim();
    return r;
  }

  void trim() {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Zero has a single form, no digits and exp 0, whichever way it was reached.
    if (digits.empty()) exp = 0;
  }

  bool isZero() const { return digits.empty(); }

  // Keep `keep` leading digits, rounding half away from zero.
  void roundAt(int keep) {
    // The cut lies at least one place above the first digit, so nothing can round up: 0.06 to 0
    // decimals has exp -1 and keep -1, giving zero.
    if (keep < 0) {
      digits.clear();
      exp = 0;
      return;
    }
    if (static_cast<size_t>(keep) >= digits.size()) return;
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
      // The carry runs left through the nines. Digits 996 with exp 1 (9.96), kept to 2, become 00,
      // then 100 with exp 2, which trim() shortens to 1: the value 10. With keep 0 the loop is
      // skipped and the inserted 1 is the whole result, so 0.06 to one decimal becomes 0.1.
      int i = keep - 1;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        ++exp;
      } else {
        ++digits[static_cast<size_t>(i)];
      }
    }
    trim();
  }

  // exp is the number of integer digits, so 123.456 to 2 decimals keeps 3 + 2 = 5 digits.
  void roundToDecimals(int decimals) { roundAt(exp + decimals); }
  void roundToSignificant(int n) { roundAt(n); }

  char digitAt(int i) const {  // i-th digit from the first significant one
    // Positions outside the stored digits read as '0'. This restores trimmed zeros, so digits 12
    // with exp 4 read 1200, and supplies the zeros after the point: 0.05 has exp -1, and its two
    // decimals are positions -1 and 0, "05".
    return i >= 0 && static_cast<size_t>(i) < digits.size() ? digits[static_cast<size_t>(i)] : '0';
  }
  std::string integerDigits() const {  // "" when below 1
    std::string r;
    for (int i = 0; i < exp; ++i) r.push_back(digitAt(i));
    return r;
  }
  std::string fractionDigits(int count) const {
    std::string r;
    for (int i = 0; i < count; ++i) r.push_back(digitAt(exp + i));
    return r;
  }
};

QString groupThousands(const std::string& intDigits, QChar sep) {
  QString r;
  const int n = static_cast<int>(intDigits.size());
  for (int i = 0; i < n; ++i) {
    r += QChar(intDigits[static_cast<size_t>(i)]);
    // A separator follows a digit when a non-zero multiple of three digits remains, so 1234567 is
    // split after the 1 and after the 4.
    const int left = n - 1 - i;
    if (left > 0 && left % 3 == 0 && !sep.isNull()) r += sep;
  }
  return r;
}

QString specialValue(double v) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Scientific text as Delphi's general and exponent formats write it.
QString scientific(const Decimal& d, int mantissaDecimals, bool trimZeros, int minExpDigits,
                   bool plusSign, const TFormatSettings& fs) {
  // Expects d to be rounded already: mantissa digits past mantissaDecimals are cut off, not
  // rounded.
  QString r;
  if (d.negative && !d.isZero()) r += u'-';
  r += QChar(d.digitAt(0));
  std::string frac;
  for (int i = 1; i <= mantissaDecimals; ++i) frac.push_back(d.digitAt(i));
  if (trimZeros)
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) r += fs.DecimalSeparator + QString::fromLatin1(frac.c_str());
  // One digit stands before the point here, so the exponent is one less than exp. Zero has no
  // meaningful exponent and gets 0.
  const int e = d.isZero() ? 0 : d.exp - 1;
  r += u'E';
  if (e < 0) r += u'-';
  else if (plusSign) r += u'+';
  r += QString::number(std::abs(e)).rightJustified(minExpDigits, u'0');
  return r;
}

QString generalFormat(double value, int precision, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return specialValue(value);
  if (precision < 1 || precision > 18) precision = 15;
  Decimal d = Decimal::of(value);
  d.roundToSignificant(precision);
  if (d.isZero()) return QStringLiteral("0");
  // With precision 15, integers of up to 15 digits stay plain and 1e15, whose exp is 16, becomes
  // 1E15. At the small end 0.0001 has exp -3 and stays plain, while 0.00001 becomes 1E-5.
  if (d.exp > precision || d.exp < -3)
    return scientific(d, static_cast<int>(d.digits.size()) - 1, true, 0, false, fs);
  QString r;
  if (d.negative) r += u'-';
  const std::string ip = d.integerDigits();
  r += ip.empty() ? QStringLiteral("0") : QString::fromLatin1(ip.c_str());
  // Digits are already trimmed, so this is just the decimals needed: 1.25 has 3 digits and exp 1,
  // giving 2. It is negative for a number such as 1200, which needs no point.
  const int fracCount = static_cast<int>(d.digits.size()) - d.exp;
  if (fracCount > 0) r += fs.DecimalSeparator + QString::fromLatin1(d.fractionDigits(fracCount).c_str());
  return r;
}

QString fixedFormat(double value, int precision, int digits, bool thousands,
                    const TFormatSettings& fs) {
  if (!std::isfinite(value)) return specialValue(value);
  if (precision < 1 || precision > 18) precision = 15;
  digits = std::clamp(digits, 0, 18);
  Decimal d = Decimal::of(value);
  // Rounding to precision first removes binary noise before the decimals are cut. 1.005 is held as
  // 1.00499999999999989; at 15 digits it becomes 1.005, and then 1.01 with 2 decimals.
  d.roundToSignificant(precision);
  if (d.exp > precision) return scientific(d, precision - 1, false, 0, true, fs);  // too wide
  d.roundToDecimals(digits);
  QString r;
  // The sign is decided after rounding, so -0.001 with 2 decimals reads 0.00 without a minus.
  if (d.negative && !d.isZero()) r += u'-';
  std::string ip = d.integerDigits();
  if (ip.empty()) ip = "0";
  r += thousands ? groupThousands(ip, fs.ThousandSeparator) : QString::fromLatin1(ip.c_str());
  if (digits > 0) r += fs.DecimalSeparator + QString::fromLatin1(d.fractionDigits(digits).c_str());
  return r;
}

QString currencyFormat(double value, int digits, const TFormatSettings& fs) {
  // The sign is left out here because the patterns below place it themselves. Precision 18 keeps
  // every digit that Decimal::of produces.
  const QString n = fixedFormat(std::fabs(value), 18, digits, true, fs);
  const QString& c = fs.CurrencyString;
  // A negative amount whose text holds only zeros and separators has rounded to nothing and takes
  // the positive pattern: -0.001 with 2 decimals is "0.00", three zeros and one separator out of
  // four characters.
  if (value >= 0 || n.count(u'0') + n.count(fs.DecimalSeparator) + n.count(fs.ThousandSeparator) == n.size()) {
    switch (fs.CurrencyFormat) {
      case 0: return c + n;
      case 1: return n + c;
      case 3: return n + u' ' + c;
      default: return c + u' ' + n;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return u'(' + c + n + u')';
    case 1: return u'-' + c + n;
    case 2: return c + u'-' + n;
    case 3: return c + n + u'-';
    case 4: return u'(' + n + c + u')';
    case 5: return u'-' + n + c;
    case 6: return n + u'-' + c;
    case 7: return n + c + u'-';
    case 8: return u'-' + n + u' ' + c;
    case 10: return n + u' ' + c + u'-';
    case 11: return c + u' ' + n + u'-';
    case 12: return c + u' ' + u'-' + n;
    case 13: return n + u'-' + u' ' + c;
    case 14: return u'(' + c + u' ' + n + u')';
    case 15: return u'(' + n + u' ' + c + u')';
    default: return u'-' + c + u' ' + n;  // 9
  }
}

// ---------------------------------------------------------------- masks

// One section of a mask, split at ';' outside quotes.
QList<QString> splitSections(const QString& format) {
  QList<QString> sections;
  QString cur;
  QChar quote;
  for (QChar c : format) {
    // Only the same quote character closes a quote, so the other kind is plain text inside it. The
    // quotes stay in the section because scanSection and applySection have to recognise them
    // again.
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      sections << cur;
      cur.clear();
      continue;
    }
    cur += c;
  }
  sections << cur;
  return sections;
}

struct SectionInfo {
  int intPlaces = 0;     // placeholders before the decimal point
  int minInt = 0;        // integer digits always shown (from the first '0')
  int fracPlaces = 0;    // placeholders after the point
  int minFrac = 0;       // decimals always shown (up to the last '0')
  bool thousands = false;
  bool hasPoint = false;
  bool scientific = false;
};

// Collects the placeholder counts applySection needs before it can write its first digit. For
// "#,##0.00" that is 4 integer places with minInt 1, 2 decimals with minFrac 2, and grouping on.
SectionInfo scanSection(const QString& s) {
  SectionInfo info;
  int firstZeroInt = -1;
  QChar quote;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'0' || c == u'#') {
      if (info.hasPoint) {
        ++info.fracPlaces;
        if (c == u'0') info.minFrac = info.fracPlaces;
      } else {
        if (c == u'0' && firstZeroInt < 0) firstZeroInt = info.intPlaces;
        ++info.intPlaces;
      }
    } else if (c == u'.') {
      info.hasPoint = true;
    } else if (c == u',') {
      info.thousands = true;
    } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      info.scientific = true;
      // Zeros after the exponent sign set the exponent's width and must not be counted as digit
      // places.
      break;
    }
  }
  // Delphi counts a '0' after the point as fixing every integer place after the first '0'
  // too; with no '0' before the point only digits of the value show.
  if (firstZeroInt >= 0) info.minInt = info.intPlaces - firstZeroInt;
  return info;
}

QString applySection(const QString& s, const SectionInfo& info, const Decimal& value,
                     bool minus, const TFormatSettings& fs) {
  QString out;
  if (minus) out += u'-';

  std::string intDigits, fracDigits;
  int expValue = 0, expDigits = 0;
  bool expPlus = false;
  if (info.scientific) {
    // The mask's places fix how many significant digits remain. 1234.5 under "0.00E+00" keeps 3
    // digits, 123 with exp 4; one stands before the point, so expValue is 3 and the text is
    // 1.23E+03.
    const int sig = std::max(1, info.intPlaces + info.fracPlaces);
    Decimal d = value;
    d.roundToSignificant(sig);
    const int intCount = std::max(1, info.intPlaces);
    expValue = d.isZero() ? 0 : d.exp - intCount;
    for (int i = 0; i < intCount; ++i) intDigits.push_back(d.digitAt(i));
    while (intDigits.size() > 1 && intDigits.front() == '0' &&
           static_cast<int>(intDigits.size()) > info.minInt)
      intDigits.erase(intDigits.begin());
    for (int i = 0; i < info.fracPlaces; ++i) fracDigits.push_back(d.digitAt(intCount + i));
  } else {
    intDigits = value.integerDigits();
    fracDigits = value.fractionDigits(info.fracPlaces);
  }
  // Decimals beyond the last '0' of the mask show only when needed: under "0.0#" the value 1.5
  // drops its second decimal, but 2 still keeps one.
  while (static_cast<int>(fracDigits.size()) > info.minFrac && !fracDigits.empty() &&
         fracDigits.back() == '0')
    fracDigits.pop_back();
  while (static_cast<int>(intDigits.size()) < info.minInt) intDigits.insert(intDigits.begin(), '0');

  const int intCount = static_cast<int>(intDigits.size());
  int intPlace = 0;   // integer placeholders met so far
  int intEmitted = 0;
  int fracEmitted = 0;
  bool pointMet = false;
  // Writes integer digits up to position upTo. intEmitted carries over between calls, so a digit
  // is written once however often the callers below flush.
  auto emitInt = [&](int upTo) {
    for (; intEmitted < upTo; ++intEmitted) {
      out += QChar(intDigits[static_cast<size_t>(intEmitted)]);
      const int left = intCount - 1 - intEmitted;
      if (info.thousands && left > 0 && left % 3 == 0) out += fs.ThousandSeparator;
    }
  };
  QChar quote;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      else out += c;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'0' || c == u'#') {
      if (!pointMet) {
        ++intPlace;
        // Placeholder k of n shows the digits that fall on it; the first takes any excess.
        emitInt(std::max(0, intCount - (info.intPlaces - intPlace)));
      } else if (fracEmitted < static_cast<int>(fracDigits.size())) {
        out += QChar(fracDigits[static_cast<size_t>(fracEmitted++)]);
      }
    } else if (c == u'.') {
      if (!pointMet) {
        pointMet = true;
        // Integer digits must all be out before the point, even when the mask has no integer
        // placeholder: ".00" shows 12.5 as 12.50. The point itself is left out when no decimals
        // remain, so "0.##" shows 3 as 3.
        emitInt(intCount);
        if (!fracDigits.empty()) out += fs.DecimalSeparator;
      }
    } else if (c == u',') {
      // only switches grouping on
    } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      emitInt(intCount);
      expPlus = s[i + 1] == u'+';
      i += 2;
      while (i < s.size() && s[i] == u'0') {
        ++expDigits;
        ++i;
      }
      // The inner loop stopped on the first character after the zeros; stepping back lets the
      // outer ++i land on it.
      --i;
      out += c;
      if (expValue < 0) out += u'-';
      else if (expPlus) out += u'+';
      out += QString::number(std::abs(expValue)).rightJustified(std::min(expDigits, 4), u'0');
    } else {
      out += c;
    }
  }
  // Writes the integer digits of a mask that had no placeholder, point or exponent to place them.
  // Otherwise they are already out and this adds nothing.
  emitInt(intCount);
  return out;
}

QString formatWithMask(const QString& format, double value, const TFormatSettings& fs) {
  if (format.isEmpty()) return generalFormat(value, 15, fs);
  if (!std::isfinite(value)) return specialValue(value);
  const QList<QString> sections = splitSections(format);
  auto sectionOf = [&](int i) -> QString {
    return i < sections.size() ? sections[i] : QString();
  };

  const Decimal full = Decimal::of(value);
  // Sections come in the order positive, negative, zero. One that is absent or empty falls back to
  // the first.
  int index = full.isZero() ? 2 : (full.negative ? 1 : 0);
  QString section = sectionOf(index);
  if (section.isEmpty()) {
    index = 0;
    section = sectionOf(0);
  }
  SectionInfo info = scanSection(section);
  Decimal d = full;
  // A scientific section is not rounded here, because applySection rounds it to significant digits
  // instead of decimals.
  if (!info.scientific) {
    d.roundToDecimals(info.fracPlaces);
    // Rounded to nothing: shown as zero, by the zero section when there is one.
    if (d.isZero() && index != 2 && !sectionOf(2).isEmpty()) {
      index = 2;
      section = sectionOf(2);
      info = scanSection(section);
    }
  }
  // Only the first section gets an automatic minus; a negative section has to carry its own sign
  // or brackets.
  const bool minus = index == 0 && d.negative && !d.isZero();
  return applySection(section, info, d, minus, fs);
}

}  // namespace

// ---------------------------------------------------------------- public

QString FormatFloat(const QString& format, double value) {
  return formatWithMask(format, value, FormatSettings);
}
QString FormatFloat(const QString& format, double value, const TFormatSettings& fs) {
  return formatWithMask(format, value, fs);
}

// Currency keeps four decimals: the value is first rounded there, as the type stores it.
QString FormatCurr(const QString& format, double value) {
  return FormatCurr(format, value, FormatSettings);
}
QString FormatCurr(const QString& format, double value, const TFormatSettings& fs) {
  Decimal d = Decimal::of(value);
  d.roundToDecimals(4);
  // An amount that vanishes at four decimals becomes plain 0.0; rounding -0.00001 directly would
  // give negative zero.
  const double v = d.isZero() ? 0.0 : value;
  return formatWithMask(format, std::round(v * 10000.0) / 10000.0, fs);
}

// Fifteen significant digits hide the binary remainder of a double: 0.1 + 0.2 reads 0.3.
QString FloatToStr(double value) { return generalFormat(value, 15, FormatSettings); }
QString FloatToStr(double value, const TFormatSettings& fs) { return generalFormat(value, 15, fs); }

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& fs) {
  if (!std::isfinite(value)) return specialValue(value);
  switch (format) {
    case ffGeneral: return generalFormat(value, precision, fs);
    case ffExponent: {
      if (precision < 1 || precision > 18) precision = 15;
      Decimal d = Decimal::of(value);
      d.roundToSignificant(precision);
      // For this format digits is the least number of exponent digits, not of decimals. 1234.5
      // with precision 4 and digits 2 gives 1.235E+03, with '.' as the separator.
      return scientific(d, precision - 1, false, std::clamp(digits, 0, 4), true, fs);
    }
    case ffFixed: return fixedFormat(value, precision, digits, false, fs);
    case ffNumber: return fixedFormat(value, precision, digits, true, fs);
    case ffCurrency: return currencyFormat(value, digits, fs);
  }
  return generalFormat(value, precision, fs);
}

QString CurrToStr(double value) {
  Decimal d = Decimal::of(value);
  d.roundToDecimals(4);
  return generalFormat(d.isZero() ? 0.0 : std::round(value * 10000.0) / 10000.0, 15, FormatSettings);
}

bool TryStrToFloat(const QString& s, double& value, const TFormatSettings& fs) {
  const QString t = Trim(s);
  const qsizetype n = t.size();
  qsizetype i = 0;
  std::string c;  // the number rewritten for strtod
  if (i < n && (t[i] == u'+' || t[i] == u'-')) c.push_back(static_cast<char>(t[i++].unicode()));
  int mantissaDigits = 0;
  // isDigit() also accepts digits of other scripts, whose codes would not survive the cast to
  // char; the limit of 128 admits ASCII only.
  while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
    c.push_back(static_cast<char>(t[i++].unicode()));
    ++mantissaDigits;
  }
  if (i < n && t[i] == fs.DecimalSeparator) {
    ++i;
    // from_chars reads only '.' as the point, whatever separator fs uses.
    c.push_back('.');
    while (i < n && t[i].unicode() >= u'0' && t[i].unicode() <= u'9') {
      c.push_back(static_cast<char>(t[i++].unicode()));
      ++mantissaDigits;
    }
  }
  // Digits on either side of the separator are enough, so "5." and ".5" pass while a lone
  // separator or sign fails.
  if (mantissaDigits == 0) return false;
  if (i < n && (t[i] == u'e' || t[i] == u'E')) {
    c.push_back('e');
    ++i;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) c.push_back(static_cast<char>(t[i++].unicode()));
    int expDigits = 0;
    while (i < n && t[i].unicode() >= u'0' && t[i].unicode() <= u'9') {
      c.push_back(static_cast<char>(t[i++].unicode()));
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  // Leftover text refuses the whole string, including a thousand separator that differs from the
  // decimal one.
  if (i != n) return false;
  double v = 0;
  const char* first = c.c_str();
  if (*first == '+') ++first;  // from_chars takes no plus sign
  const auto res = std::from_chars(first, c.c_str() + c.size(), v);
  // A number out of range for double, such as 1e999, is refused too. value is assigned only after
  // all checks, so it keeps its old content on failure.
  if (res.ec != std::errc() || res.ptr != c.c_str() + c.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool TryStrToFloat(const QString& s, double& value) { return TryStrToFloat(s, value, FormatSettings); }

double StrToFloat(const QString& s, const TFormatSettings& fs) {
  double v;
  if (!TryStrToFloat(s, v, fs))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
  return v;
}
double StrToFloat(const QString& s) { return StrToFloat(s, FormatSettings); }

double StrToFloatDef(const QString& s, double def, const TFormatSettings& fs) {
  double v;
  // v has no value unless parsing succeeds, so it is read only on that branch.
  return TryStrToFloat(s, v, fs) ? v : def;
}
double StrToFloatDef(const QString& s, double def) { return StrToFloatDef(s, def, FormatSettings); }

double StrToCurr(const QString& s) { return std::round(StrToFloat(s) * 10000.0) / 10000.0; }
double StrToCurrDef(const QString& s, double def) {
  double v;
  // Only a parsed number is rounded to four decimals; def is returned exactly as given.
  return TryStrToFloat(s, v) ? std::round(v * 10000.0) / 10000.0 : def;
}
