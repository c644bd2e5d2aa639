// Delphi's Format: "%" [index ":"] ["-"] [width] ["." precision] type.

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <cmath>
#include <vector>

namespace {

// Raises with the whole format text in the message. It does not return, so the code after each
// check can rely on that check having passed.
[[noreturn]] void badFormat(const QString& format) {
  throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// Tells whether d, u, x and a '*' count accept the argument. The test looks at the stored type, so
// another type raises instead of being converted.
bool isIntegral(const Variant& v) {
  switch (v.Type()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

bool isFloating(const Variant& v) {
  return v.Type() == varSingle || v.Type() == varDouble || v.Type() == varCurrency ||
         v.Type() == varDate;
}

}  // namespace

QString Format(const QString& format, std::initializer_list<Variant> list, const TFormatSettings& fs) {
  const std::vector<Variant> args(list);
  QString out;
  size_t next = 0;
  const qsizetype n = format.size();
  qsizetype i = 0;
  // Reads a count at i, either digits or a '*' that takes its value from the arguments. Without a
  // count it returns false but still sets value to 0, so width is read through num to keep its -1.
  auto readNumber = [&](int& value) {
    if (i < n && format[i] == u'*') {
      ++i;
      if (next >= args.size() || !isIntegral(args[next])) badFormat(format);
      value = args[next++].AsInteger();
      return true;
    }
    bool any = false;
    value = 0;
    while (i < n && format[i].isDigit()) {
      value = value * 10 + format[i++].digitValue();
      any = true;
    }
    return any;
  };
  while (i < n) {
    const QChar c = format[i++];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i < n && format[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    int width = -1, precision = -1, num = 0;
    bool left = false;
    // Digits here may be an index or a width, and the ':' after them decides. In "%10s" no colon
    // follows, so i goes back and 10 is read again as the width.
    const qsizetype save = i;
    if (readNumber(num) && i < n && format[i] == u':') {
      // An index moves the cursor for the following specifiers too: after "%1:s" a plain "%s"
      // takes argument 2.
      next = static_cast<size_t>(num);
      ++i;
    } else {
      i = save;
    }
    if (i < n && format[i] == u'-') {
      left = true;
      ++i;
    }
    if (readNumber(num)) width = num;
    if (i < n && format[i] == u'.') {
      ++i;
      // A point with no number means zero, while no point leaves -1 and lets each type choose its
      // default.
      if (!readNumber(precision)) precision = 0;
    }
    // Catches a format that ends inside a specifier, an index past the list and too few arguments.
    if (i >= n || next >= args.size()) badFormat(format);
    const QChar type = format[i++].toLower();
    const Variant& a = args[next++];
    QString text;
    switch (type.unicode()) {
      case u'd':
      case u'u': {
        if (!isIntegral(a)) badFormat(format);
        int64_t v = a.AsInt64();
        // A negative value is shown as its unsigned 32-bit pattern: -1 gives 4294967295.
        if (type == u'u' && v < 0) v = static_cast<int64_t>(static_cast<uint32_t>(v));
        // The magnitude is taken in unsigned arithmetic because the lowest int64_t has no positive
        // counterpart. The sign goes on after the zeros, so "%.3d" of -5 gives "-005".
        QString digits = QString::number(v < 0 ? -static_cast<quint64>(v) : static_cast<quint64>(v));
        if (precision > digits.size()) digits = digits.rightJustified(precision, u'0');
        text = (v < 0 ? QStringLiteral("-") : QString()) + digits;
        break;
      }
      case u'x': {
        if (!isIntegral(a)) badFormat(format);
        text = IntToHex(a.AsInt64(), std::max(precision, 0));
        // A negative 32-bit value widened to 64 bits would show sixteen digits, so it is written
        // again from its low 32 bits: -1 gives "FFFFFFFF".
        if (a.Type() != varInt64 && a.AsInt64() < 0)
          text = QString::number(static_cast<uint32_t>(a.AsInteger()), 16).toUpper();
        break;
      }
      case u'f':
      case u'n':
      case u'm':
      case u'e':
      case u'g': {
        if (!isFloating(a) && !isIntegral(a)) badFormat(format);
        const double v = a.AsFloat();
        // For f, n and m the precision is the number of decimals; for e and g it is passed as the
        // significant digits, 15 by default.
        if (type == u'f') text = FloatToStrF(v, ffFixed, 18, precision < 0 ? 2 : precision, fs);
        else if (type == u'n') text = FloatToStrF(v, ffNumber, 18, precision < 0 ? 2 : precision, fs);
        else if (type == u'm') text = FloatToStrF(v, ffCurrency, 18, precision < 0 ? fs.CurrencyDecimals : precision, fs);
        else if (type == u'e') text = FloatToStrF(v, ffExponent, precision < 0 ? 15 : precision, 3, fs);
        else text = FloatToStrF(v, ffGeneral, precision < 0 ? 15 : precision, 3, fs);
        break;
      }
      case u's': {
        if (!a.IsStr() && !a.IsEmpty()) badFormat(format);
        text = a.AsString();
        // For text the precision is a maximum length: "%.3s" of "abcdef" gives "abc".
        if (precision >= 0 && precision < text.size()) text.truncate(precision);
        break;
      }
      default:
        badFormat(format);
    }
    // Width only pads; a longer text stays whole.
    if (width > text.size()) text = left ? text.leftJustified(width) : text.rightJustified(width);
    out += text;
  }
  return out;
}

QString Format(const QString& format, std::initializer_list<Variant> args) {
  return Format(format, args, FormatSettings);
}
