// Date and time text with Delphi's FormatDateTime tokens and StrToDate's scanning rules.

#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace {

// month and dow count from 1; the name lookups subtract 1 from them.
struct Parts {
  int year, month, day, hour, min, sec, msec, dow;
};

Parts partsOf(TDateTime v) {
  Parts p{};
  DecodeDateTime(v, p.year, p.month, p.day, p.hour, p.min, p.sec, p.msec);
  p.dow = DayOfWeek(v);
  return p;
}

bool startsWithCI(const QString& s, qsizetype i, const char* word) {
  // The word must be given in lower case, as only the text's side is lowered.
  for (qsizetype k = 0; word[k]; ++k)
    if (i + k >= s.size() || s[i + k].toLower() != QChar(word[k])) return false;
  return true;
}

// The hour is on a 12-hour clock when an am/pm token appears anywhere outside quotes.
bool uses12Hour(const QString& f) {
  // Holds the open quote character, or null outside quotes. The whole format is looked through
  // beforehand because the marker usually follows the hour, as in h:nn am/pm.
  QChar quote;
  for (qsizetype i = 0; i < f.size(); ++i) {
    const QChar c = f[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == u'"' || c == u'\'') quote = c;
    else if (startsWithCI(f, i, "am/pm") || startsWithCI(f, i, "a/p") || startsWithCI(f, i, "ampm"))
      return true;
  }
  return false;
}

QString two(int v) { return QString::number(v).rightJustified(2, u'0'); }

void appendFormat(QString& out, const QString& f, const Parts& p, TDateTime value,
                  const TFormatSettings& fs, int depth) {
  if (depth > 2) return;  // nested c/ddddd/t formats cannot recurse forever
  // Each nested format decides this from its own text, so an am/pm in the outer format does not
  // change the hour printed through t or c.
  const bool twelve = uses12Hour(f);
  QChar lastToken;
  qsizetype i = 0;
  const qsizetype n = f.size();
  // Counts the run of one letter from i, in either case, and moves i past it.
  auto count = [&](QChar token) {
    qsizetype k = i;
    while (k < n && f[k].toUpper() == token) ++k;
    const int c = static_cast<int>(k - i);
    i = k;
    return c;
  };
  while (i < n) {
    const QChar c = f[i];
    QChar token = c.toUpper();
    if (token.unicode() >= u'A' && token.unicode() <= u'Z' && c.unicode() < 128) {
      // M means minutes only when the last letter seen was H. Separators do not reset lastToken,
      // but the N stored here does, so in hh:mm dd/mm the first pair is minutes and the second the
      // month.
      if (token == u'M' && lastToken == u'H') token = u'N';
      lastToken = token;
    }
    switch (token.unicode()) {
      case u'Y': {
        const int k = count(u'Y');
        // Up to two letters print 2024 as 24; three or more print all four digits.
        out += k <= 2 ? two(p.year % 100) : QString::number(p.year).rightJustified(4, u'0');
        break;
      }
      case u'M': {
        const int k = count(u'M');
        if (k == 1) out += QString::number(p.month);
        else if (k == 2) out += two(p.month);
        else if (k == 3) out += fs.ShortMonthNames[p.month - 1];
        else out += fs.LongMonthNames[p.month - 1];
        break;
      }
      case u'N': {
        // The run must be counted by the letter written. Counting N over an mm read as minutes
        // would leave i in place, and the next pass would print the same letters again as a month.
        const int k = count(c.toUpper() == u'M' ? u'M' : u'N');
        out += k == 1 ? QString::number(p.min) : two(p.min);
        break;
      }
      case u'D': {
        // Five letters stand for the whole short date format and six or more for the long one.
        const int k = count(u'D');
        if (k == 1) out += QString::number(p.day);
        else if (k == 2) out += two(p.day);
        else if (k == 3) out += fs.ShortDayNames[p.dow - 1];
        else if (k == 4) out += fs.LongDayNames[p.dow - 1];
        else if (k == 5) appendFormat(out, fs.ShortDateFormat, p, value, fs, depth + 1);
        else appendFormat(out, fs.LongDateFormat, p, value, fs, depth + 1);
        break;
      }
      case u'H': {
        const int k = count(u'H');
        int h = p.hour;
        if (twelve) {
          // Hour 0 becomes 12, 12 stays and 15 becomes 3.
          h %= 12;
          if (h == 0) h = 12;
        }
        out += k == 1 ? QString::number(h) : two(h);
        break;
      }
      case u'S': {
        const int k = count(u'S');
        out += k == 1 ? QString::number(p.sec) : two(p.sec);
        break;
      }
      case u'Z': {
        const int k = count(u'Z');
        out += k == 1 ? QString::number(p.msec) : QString::number(p.msec).rightJustified(3, u'0');
        break;
      }
      case u'T': {
        const int k = count(u'T');
        appendFormat(out, k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, value, fs, depth + 1);
        break;
      }
      case u'C': {
        ++i;
        appendFormat(out, fs.ShortDateFormat, p, value, fs, depth + 1);
        // A value at exactly midnight therefore prints as a date alone.
        if (p.hour || p.min || p.sec) {  // milliseconds alone do not show the time
          out += u' ';
          appendFormat(out, fs.LongTimeFormat, p, value, fs, depth + 1);
        }
        break;
      }
      case u'A': {
        const bool pm = p.hour >= 12;
        if (startsWithCI(f, i, "am/pm")) {
          // The marker is copied from the format, so its case is the caller's: in the afternoon
          // AM/PM gives PM and am/pm gives pm. Only ampm takes its text from the settings.
          const QString w = f.mid(pm ? i + 3 : i, 2);
          out += w;
          i += 5;
        } else if (startsWithCI(f, i, "a/p")) {
          out += f[pm ? i + 2 : i];
          i += 3;
        } else if (startsWithCI(f, i, "ampm")) {
          out += pm ? fs.TimePMString : fs.TimeAMString;
          i += 4;
        } else {
          out += c;
          ++i;
        }
        break;
      }
      case u'/':
        out += fs.DateSeparator;
        ++i;
        break;
      case u':':
        out += fs.TimeSeparator;
        ++i;
        break;
      case u'"':
      case u'\'': {
        // Quoted text is copied without its quotes and no letter in it is read as a token; an
        // unclosed quote runs to the end of the format.
        const qsizetype end = f.indexOf(c, i + 1);
        if (end < 0) {
          out += f.mid(i + 1);
          i = n;
        } else {
          out += f.mid(i + 1, end - i - 1);
          i = end + 1;
        }
        break;
      }
      default:
        out += c;
        ++i;
    }
  }
}

// ---------------------------------------------------------------- scanning

struct Scanner {
  // Held by reference, so the string must outlive the scanner.
  const QString& s;
  qsizetype pos = 0;

  void blanks() {
    while (pos < s.size() && s[pos] == u' ') ++pos;
  }
  bool atEnd() const { return pos >= s.size(); }
  bool number(int& value, int& digits) {
    value = 0;
    digits = 0;
    // Nine digits always fit an int; further ones stay unread. The digit count lets scanDate tell
    // 24 from 0024.
    while (pos < s.size() && s[pos].unicode() >= u'0' && s[pos].unicode() <= u'9' && digits < 9) {
      value = value * 10 + (s[pos].unicode() - u'0');
      ++pos;
      ++digits;
    }
    return digits > 0;
  }
  bool sep(QChar c) {
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
};

enum class Order { DMY, MDY, YMD };

Order dateOrder(const QString& f) {
  // The first d, m or y decides the order: yyyy-mm-dd gives YMD.
  for (QChar c : f) {
    const QChar u = c.toUpper();
    if (u == u'D') return Order::DMY;
    if (u == u'M') return Order::MDY;
    if (u == u'Y') return Order::YMD;
  }
  return Order::DMY;
}

bool scanDate(Scanner& sc, TDateTime& out, const TFormatSettings& fs) {
  sc.blanks();
  int n1, n2, n3 = 0, d1, d2, d3 = 0;
  if (!sc.number(n1, d1) || !sc.sep(fs.DateSeparator) || !sc.number(n2, d2)) return false;
  const bool hasThird = sc.sep(fs.DateSeparator);
  if (hasThird && !sc.number(n3, d3)) return false;
  int y, m, d, yDigits;
  const Order order = dateOrder(fs.ShortDateFormat);
  // Without a year the current one is used, and only day-first settings put the day first: 3/4 is
  // 3 April for DMY and March 4 for MDY and YMD.
  if (!hasThird) {
    y = YearOf(Now());
    yDigits = 4;
    if (order == Order::MDY) {
      m = n1;
      d = n2;
    } else {
      d = order == Order::DMY ? n1 : n2;
      m = order == Order::DMY ? n2 : n1;
    }
  } else if (order == Order::DMY) {
    d = n1, m = n2, y = n3, yDigits = d3;
  } else if (order == Order::MDY) {
    m = n1, d = n2, y = n3, yDigits = d3;
  } else {
    y = n1, m = n2, d = n3, yDigits = d1;
  }
  if (yDigits <= 2) {
    // Years typed with one or two digits fall in the hundred years that start at base. With a
    // window of 50 in 2024, base is 1974: 80 becomes 1980, while 30 becomes 1930, lies below base
    // and moves to 2030. A window of 0 keeps the current century.
    const int base = YearOf(Now()) - fs.TwoDigitYearCenturyWindow;
    y += base / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
  }
  // Blanks are skipped so that the caller finds either the end or the start of a time.
  sc.blanks();
  return TryEncodeDate(y, m, d, out);
}

bool scanTime(Scanner& sc, TDateTime& out, const TFormatSettings& fs) {
  sc.blanks();
  int h, m = 0, s = 0, ms = 0, dh, dm, ds, dz;
  if (!sc.number(h, dh)) return false;
  if (sc.sep(fs.TimeSeparator)) {
    if (!sc.number(m, dm)) return false;
    if (sc.sep(fs.TimeSeparator)) {
      if (!sc.number(s, ds)) return false;
      // The digits are a whole number of milliseconds, so .25 is 25 ms.
      if (sc.sep(u'.') || sc.sep(fs.DecimalSeparator)) {
        if (!sc.number(ms, dz)) return false;
      }
    }
  } else {
    // a lone number is an hour only when am/pm follows
    sc.blanks();
    if (sc.atEnd()) return false;
  }
  sc.blanks();
  const QString rest = sc.s.mid(sc.pos);
  auto take = [&](const QString& w) {
    // An empty marker would match everything, so it is passed over.
    if (!w.isEmpty() && rest.startsWith(w, Qt::CaseInsensitive)) {
      sc.pos += w.size();
      return true;
    }
    return false;
  };
  if (take(QStringLiteral("AM")) || take(fs.TimeAMString)) {
    // With a marker the hour runs from 1 to 12: 12 AM is 0, 12 PM stays 12 and 3 PM is 15.
    if (h == 0 || h > 12) return false;
    if (h == 12) h = 0;
  } else if (take(QStringLiteral("PM")) || take(fs.TimePMString)) {
    if (h == 0 || h > 12) return false;
    if (h != 12) h += 12;
  }
  sc.blanks();
  return TryEncodeTime(h, m, s, ms, out);
}

[[noreturn]] void invalid(const char* what, const QString& s) {
  throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
}

}  // namespace

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs) {
  QString out;
  const Parts p = partsOf(value);
  appendFormat(out, format.isEmpty() ? QStringLiteral("c") : format, p, value, fs, 0);
  return out;
}
QString FormatDateTime(const QString& format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings);
}

QString DateToStr(TDateTime v, const TFormatSettings& fs) { return FormatDateTime(QStringLiteral("ddddd"), v, fs); }
QString TimeToStr(TDateTime v, const TFormatSettings& fs) { return FormatDateTime(QStringLiteral("tt"), v, fs); }
QString DateTimeToStr(TDateTime v, const TFormatSettings& fs) { return FormatDateTime(QStringLiteral("c"), v, fs); }
QString DateToStr(TDateTime v) { return DateToStr(v, FormatSettings); }
QString TimeToStr(TDateTime v) { return TimeToStr(v, FormatSettings); }
QString DateTimeToStr(TDateTime v) { return DateTimeToStr(v, FormatSettings); }

bool TryStrToDate(const QString& s, TDateTime& value, const TFormatSettings& fs) {
  Scanner sc{s};
  TDateTime d;
  // The whole string must be used up, and value is written only on success.
  if (!scanDate(sc, d, fs) || !sc.atEnd()) return false;
  value = d;
  return true;
}
bool TryStrToDate(const QString& s, TDateTime& value) { return TryStrToDate(s, value, FormatSettings); }

TDateTime StrToDate(const QString& s, const TFormatSettings& fs) {
  TDateTime d;
  if (!TryStrToDate(s, d, fs)) invalid("date", s);
  return d;
}
TDateTime StrToDate(const QString& s) { return StrToDate(s, FormatSettings); }
TDateTime StrToDateDef(const QString& s, TDateTime def) {
  TDateTime d;
  return TryStrToDate(s, d) ? d : def;
}

bool TryStrToTime(const QString& s, TDateTime& value, const TFormatSettings& fs) {
  Scanner sc{s};
  TDateTime t;
  if (!scanTime(sc, t, fs) || !sc.atEnd()) return false;
  value = t;
  return true;
}
bool TryStrToTime(const QString& s, TDateTime& value) { return TryStrToTime(s, value, FormatSettings); }

TDateTime StrToTime(const QString& s) {
  TDateTime t;
  if (!TryStrToTime(s, t)) invalid("time", s);
  return t;
}

bool TryStrToDateTime(const QString& s, TDateTime& value, const TFormatSettings& fs) {
  Scanner sc{s};
  TDateTime d;
  const qsizetype start = sc.pos;
  if (scanDate(sc, d, fs)) {
    if (sc.atEnd()) {
      value = d;
      return true;
    }
    TDateTime t;
    if (scanTime(sc, t, fs) && sc.atEnd()) {
      // Before day zero the fraction still counts forward from midnight while the whole part is
      // negative, so the time is subtracted: day -1 at 06:00 is -1.25.
      value = d.value >= 0 ? d.value + t.value : d.value - t.value;
      return true;
    }
    // Once a date has been read there is no second try as a time alone.
    return false;
  }
  // scanDate may have moved on, past the 10 of 10:30 for instance, and the time must be read from
  // the start.
  sc.pos = start;  // a time alone is a time on 1899-12-30
  TDateTime t;
  if (scanTime(sc, t, fs) && sc.atEnd()) {
    value = t;
    return true;
  }
  return false;
}
bool TryStrToDateTime(const QString& s, TDateTime& value) {
  return TryStrToDateTime(s, value, FormatSettings);
}

TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs) {
  TDateTime d;
  if (!TryStrToDateTime(s, d, fs)) invalid("date and time", s);
  return d;
}
TDateTime StrToDateTime(const QString& s) { return StrToDateTime(s, FormatSettings); }
TDateTime StrToDateTimeDef(const QString& s, TDateTime def) {
  TDateTime d;
  return TryStrToDateTime(s, d) ? d : def;
}
