// Dates as days since 1899-12-30, and Oracle's date masks for TO_CHAR / TO_DATE.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"

namespace sqlengine {

namespace {
constexpr int64_t kUnixEpoch = 25569;  // 1970-01-01 as a day number

// Counts days from 1970-01-01 with the year taken to start in March, so that a leap day falls at
// the year's end. January 1970 counts as month 10 of 1969: era 4, year 369 of it, day 306, which
// comes to 719468 - 719468 = 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is first moved down by 399 to round down:
  // -1 gives era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 31 for
  // April, 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, through the same eras and March-based years.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days so that dividing by 365 gives the year. On the era's
  // last day, 146096, they leave 145999 and so year 399; without the last term it would be 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Undoes the month formula of daysFromCivil: day 30 gives 0 (March), day 31 gives 157 / 153 = 1
  // (April).
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the March-based year before, so they get one year more.
  y = static_cast<int>(yy + (m <= 2));
}

// textToDate compares its upper-cased input with `upper`; styled() picks between the two forms
// when writing.
struct Names {
  const char* upper;
  const char* title;
};
const Names kMonthsPt[] = {{"JANEIRO", "Janeiro"}, {"FEVEREIRO", "Fevereiro"}, {"MARÇO", "Março"},
                           {"ABRIL", "Abril"},     {"MAIO", "Maio"},           {"JUNHO", "Junho"},
                           {"JULHO", "Julho"},     {"AGOSTO", "Agosto"},       {"SETEMBRO", "Setembro"},
                           {"OUTUBRO", "Outubro"}, {"NOVEMBRO", "Novembro"},   {"DEZEMBRO", "Dezembro"}};
const Names kMonAbPt[] = {{"JAN", "Jan"}, {"FEV", "Fev"}, {"MAR", "Mar"}, {"ABR", "Abr"},
                          {"MAI", "Mai"}, {"JUN", "Jun"}, {"JUL", "Jul"}, {"AGO", "Ago"},
                          {"SET", "Set"}, {"OUT", "Out"}, {"NOV", "Nov"}, {"DEZ", "Dez"}};
// Sunday comes first because the index is weekday() - 1; the other day tables keep the same order.
const Names kDaysPt[] = {{"DOMINGO", "Domingo"},           {"SEGUNDA-FEIRA", "Segunda-feira"},
                         {"TERÇA-FEIRA", "Terça-feira"},   {"QUARTA-FEIRA", "Quarta-feira"},
                         {"QUINTA-FEIRA", "Quinta-feira"}, {"SEXTA-FEIRA", "Sexta-feira"},
                         {"SÁBADO", "Sábado"}};
const Names kDyPt[] = {{"DOM", "Dom"}, {"SEG", "Seg"}, {"TER", "Ter"}, {"QUA", "Qua"},
                       {"QUI", "Qui"}, {"SEX", "Sex"}, {"SÁB", "Sáb"}};
const Names kMonthsEn[] = {{"JANUARY", "January"},   {"FEBRUARY", "February"}, {"MARCH", "March"},
                           {"APRIL", "April"},       {"MAY", "May"},           {"JUNE", "June"},
                           {"JULY", "July"},         {"AUGUST", "August"},     {"SEPTEMBER", "September"},
                           {"OCTOBER", "October"},   {"NOVEMBER", "November"}, {"DECEMBER", "December"}};
const Names kMonAbEn[] = {{"JAN", "Jan"}, {"FEB", "Feb"}, {"MAR", "Mar"}, {"APR", "Apr"},
                          {"MAY", "May"}, {"JUN", "Jun"}, {"JUL", "Jul"}, {"AUG", "Aug"},
                          {"SEP", "Sep"}, {"OCT", "Oct"}, {"NOV", "Nov"}, {"DEC", "Dec"}};
const Names kDaysEn[] = {{"SUNDAY", "Sunday"},       {"MONDAY", "Monday"}, {"TUESDAY", "Tuesday"},
                         {"WEDNESDAY", "Wednesday"}, {"THURSDAY", "Thursday"},
                         {"FRIDAY", "Friday"},       {"SATURDAY", "Saturday"}};
const Names kDyEn[] = {{"SUN", "Sun"}, {"MON", "Mon"}, {"TUE", "Tue"}, {"WED", "Wed"},
                       {"THU", "Thu"}, {"FRI", "Fri"}, {"SAT", "Sat"}};

// Portuguese is the fallback: a language holding neither word, spelt in upper case, gets the
// Portuguese names.
bool english(const Nls& nls) {
  const std::string& l = nls.dateLanguage;
  return l.find("AMERICAN") != std::string::npos || l.find("ENGLISH") != std::string::npos;
}

// Counts characters by leaving out UTF-8 continuation bytes: MARÇO is 6 bytes but 5 characters.
// Padding by bytes would make accented names one blank short.
size_t utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Case of a name follows the mask: MONTH, Month, month.
std::string styled(const Names& n, const std::string& maskWord) {
  // The first two letters of the mask word decide; the case of the others is ignored.
  bool firstUpper = std::isupper((unsigned char)maskWord[0]);
  bool secondUpper = maskWord.size() > 1 && std::isupper((unsigned char)maskWord[1]);
  if (firstUpper && secondUpper) return n.upper;
  std::string t = n.title;
  if (!firstUpper) {
    // Lower case: the title form with its first letter lowered (names start in ASCII).
    for (size_t i = 0; i < t.size(); ++i)
      if (static_cast<unsigned char>(t[i]) < 0x80) t[i] = lowerAscii(t[i]);
    t[0] = lowerAscii(t[0]);
  }
  return t;
}

// The mask's elements, longest first.
const char* const kElements[] = {"HH24", "HH12", "YYYY", "RRRR", "MONTH", "SSSSS", "A.M.", "P.M.",
                                 "YYY", "MON", "DAY", "DDD", "HH", "MI", "SS", "MM", "DD", "DY",
                                 "YY", "RR", "AM", "PM", "FM", "WW", "IW", "D", "Y", "Q", "J"};

// The first match in table order wins, so an element must stand after the longer ones that begin
// with it: with HH before HH24, the mask HH24 would give the hour and then a literal 24.
const char* elementAt(const std::string& upperMask, size_t i) {
  for (const char* e : kElements) {
    size_t len = std::char_traits<char>::length(e);
    if (upperMask.compare(i, len, e) == 0) return e;
  }
  return nullptr;
}

// FM drops the leading zero: 5 is "05" without it and "5" with it.
std::string pad2(int v, bool fm) {
  char b[16];
  std::snprintf(b, sizeof b, fm ? "%d" : "%02d", v);
  return b;
}

int currentYear() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_year + 1900;
}
}  // namespace

// A month outside 1 to 12 wraps round without touching the year (0 is December, 13 is January), so
// a caller that must refuse such months has to check them itself.
int daysInMonth(int year, int month) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return d[((month - 1) % 12 + 12) % 12];
}

// Oracle's dates run from 4712 BC to AD 9999: a day number outside (sysdate + 1e300) is refused
// as Oracle refuses it, before any conversion of it to a whole day.
void checkYear(int64_t year) {
  if (year < -4713 || year > 9999) throw Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
}

DateParts toParts(double days) {
  constexpr double kFirst = -2415020, kLast = 2958466;  // 4712 BC, the day after 9999-12-31
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(days >= kFirst && days < kLast)) throw Error(1841, "(full) year must be between -4713 and +9999, and not be 0");
  // Rounding down keeps the time of day positive before day 0: -0.25 is day -1 at 18:00.
  double whole = std::floor(days);
  int64_t secs = std::llround((days - whole) * 86400.0);
  int64_t dayNo = static_cast<int64_t>(whole);
  // Rounding to the nearest second can reach a full day: a fraction of 0.999999 gives 86400
  // seconds, which becomes 00:00:00 of the next day.
  if (secs >= 86400) { secs -= 86400; ++dayNo; }
  DateParts p;
  civilFromDays(dayNo - kUnixEpoch, p.year, p.month, p.day);
  p.hour = static_cast<int>(secs / 3600);
  p.minute = static_cast<int>(secs / 60 % 60);
  p.second = static_cast<int>(secs % 60);
  return p;
}

// The inverse of toParts: 1970-01-01 12:00:00 gives 25569.5. It checks no ranges, and a day past
// the month's end would run on into the next month.
double fromParts(const DateParts& p) {
  int64_t dn = daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) + kUnixEpoch;
  return static_cast<double>(dn) + (p.hour * 3600 + p.minute * 60 + p.second) / 86400.0;
}

int weekday(double days) {
  int64_t dn = wholeCount(std::floor(days));
  // Day 0 (1899-12-30) was a Saturday.
  int64_t w = ((dn % 7) + 7 + 6) % 7;  // 0 = Sunday
  return static_cast<int>(w) + 1;
}

// The time is left out at midnight: 25569 gives "1970-01-01", 25569.5 gives "1970-01-01 12:00:00".
std::string isoDate(double days) {
  DateParts p = toParts(days);
  char b[32];
  if (p.hour == 0 && p.minute == 0 && p.second == 0)
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", p.year, p.month, p.day);
  else
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  return b;
}

std::string dateToText(double days, const std::string& maskIn, const Nls& nls) {
  const std::string mask = maskIn.empty() ? nls.dateFormat : maskIn;
  // Elements are found in the upper-cased mask, but literals and letter case come from the
  // original at the same index, so both must keep the same length.
  const std::string um = upperAscii(mask);
  DateParts p = toParts(days);
  bool en = english(nls);
  bool fm = false;
  std::string out;
  char b[16];
  for (size_t i = 0; i < um.size();) {
    if (um[i] == '"') {
      size_t e = um.find('"', i + 1);
      // An unclosed quote takes the rest of the mask as literal text.
      if (e == std::string::npos) e = um.size();
      out += mask.substr(i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    const char* el = elementAt(um, i);
    if (!el) {
      out += mask[i++];
      continue;
    }
    std::string e = el;
    std::string word = mask.substr(i, e.size());
    i += e.size();
    // FM is a switch: a second one in the mask brings the padding back.
    if (e == "FM") { fm = !fm; continue; }
    // The year elements keep their zeros even under FM.
    if (e == "YYYY" || e == "RRRR") { std::snprintf(b, sizeof b, "%04d", p.year); out += b; }
    else if (e == "YYY") { std::snprintf(b, sizeof b, "%03d", p.year % 1000); out += b; }
    else if (e == "YY" || e == "RR") { std::snprintf(b, sizeof b, "%02d", p.year % 100); out += b; }
    else if (e == "Y") out += std::to_string(p.year % 10);
    else if (e == "Q") out += std::to_string((p.month - 1) / 3 + 1);
    else if (e == "MM") out += pad2(p.month, fm);
    else if (e == "DD") out += pad2(p.day, fm);
    else if (e == "DDD") {
      DateParts jan1{p.year, 1, 1};
      int doy = static_cast<int>(std::floor(days) - fromParts(jan1)) + 1;
      std::snprintf(b, sizeof b, fm ? "%d" : "%03d", doy);
      out += b;
    }
    else if (e == "D") out += std::to_string(weekday(days));
    else if (e == "WW") {  // weeks counted from 1 January
      DateParts jan1{p.year, 1, 1};
      int doy = static_cast<int>(std::floor(days) - fromParts(jan1));
      // 1 to 7 January are week 1, 8 January starts week 2, and 31 December falls in week 53.
      out += pad2(doy / 7 + 1, fm);
    } else if (e == "IW") {  // ISO 8601: weeks start on Monday, week 1 holds the first Thursday
      double day = std::floor(days);
      int isoDay = (weekday(day) + 5) % 7 + 1;  // Monday 1 ... Sunday 7
      // The Thursday of the week tells which year the week belongs to. For Friday 2021-01-01 it is
      // 2020-12-31, 365 days after that year's 1 January: 365 / 7 + 1 = week 53.
      double thursday = day - isoDay + 4;
      DateParts t = toParts(thursday);
      DateParts jan1{t.year, 1, 1};
      out += pad2(static_cast<int>(thursday - fromParts(jan1)) / 7 + 1, fm);
    } else if (e == "J") {  // Julian day: 1 January 4712 BC is day 1
      out += std::to_string(static_cast<int64_t>(std::floor(days)) + 2415019);
    }
    else if (e == "HH24") out += pad2(p.hour, fm);
    else if (e == "HH" || e == "HH12") out += pad2(p.hour % 12 == 0 ? 12 : p.hour % 12, fm);
    else if (e == "MI") out += pad2(p.minute, fm);
    else if (e == "SS") out += pad2(p.second, fm);
    else if (e == "SSSSS") { std::snprintf(b, sizeof b, "%05d", p.hour * 3600 + p.minute * 60 + p.second); out += b; }
    else if (e == "AM" || e == "PM") out += p.hour < 12 ? (std::isupper((unsigned char)word[0]) ? "AM" : "am") : (std::isupper((unsigned char)word[0]) ? "PM" : "pm");
    else if (e == "A.M." || e == "P.M.") out += p.hour < 12 ? "A.M." : "P.M.";
    else if (e == "MONTH" || e == "DAY") {
      const Names* set = e == "MONTH" ? (en ? kMonthsEn : kMonthsPt) : (en ? kDaysEn : kDaysPt);
      int idx = e == "MONTH" ? p.month - 1 : weekday(days) - 1;
      std::string name = styled(set[idx], word);
      // Without FM a name is filled with blanks to the longest of its language, so that columns
      // line up: MAY gets 6 to match SEPTEMBER.
      if (!fm) {
        size_t widest = 0;
        for (int k = 0; k < (e == "MONTH" ? 12 : 7); ++k) widest = std::max(widest, utf8Length(set[k].upper));
        name.append(widest - utf8Length(name), ' ');
      }
      out += name;
    } else if (e == "MON") out += styled((en ? kMonAbEn : kMonAbPt)[p.month - 1], word);
    else if (e == "DY") out += styled((en ? kDyEn : kDyPt)[weekday(days) - 1], word);
  }
  return out;
}

// Walks the mask while `t` moves through the text, gathering the fields in `p`. Checks that need
// several fields wait until the whole mask is read.
Value textToDate(const std::string& text, const std::string& maskIn, const Nls& nls) {
  const std::string mask = maskIn.empty() ? nls.dateFormat : maskIn;
  const std::string um = upperAscii(mask);
  const std::string ut = upperAscii(text);
  // Blanks are trimmed by moving the bounds, not by cutting the text, so that one index serves
  // both `text` and `ut`.
  size_t b = 0, e = text.size();
  while (b < e && std::isspace((unsigned char)text[b])) ++b;
  while (e > b && std::isspace((unsigned char)text[e - 1])) --e;
  if (b == e) return Value::null();
  DateParts p;
  // Year, month and day start as 1 January of the current year, so "2020" under YYYY is
  // 2020-01-01.
  p.year = currentYear();
  p.month = 1;
  p.day = 1;
  // Kept until the end because the AM/PM mark may come before or after the hour.
  bool pm = false, twelve = false;
  size_t t = b;
  // Reads up to `maxDigits` digits and stops early at any other character, so 5/3/2020 fits
  // DD/MM/YYYY and 20200131 fits YYYYMMDD. The digit count is returned too, as the year elements
  // choose the century by it.
  auto number = [&](size_t maxDigits) {
    while (t < e && text[t] == ' ') ++t;
    size_t s = t;
    bool neg = false;
    int v = 0;
    while (t < e && t - s < maxDigits && std::isdigit((unsigned char)text[t])) v = v * 10 + (text[t++] - '0');
    if (t == s || neg) throw Error(1858, "a non-numeric character was found where a numeric was expected");
    return std::make_pair(v, t - s);
  };
  auto name = [&](const Names* set, int count) {
    for (int k = 0; k < count; ++k) {
      std::string u = set[k].upper;
      if (ut.compare(t, u.size(), u) == 0) { t += u.size(); return k + 1; }
    }
    throw Error(1843, "not a valid month");
  };
  bool en = english(nls);
  for (size_t i = 0; i < um.size();) {
    if (t >= e) break;  // missing trailing elements keep their defaults
    if (um[i] == '"') {
      size_t q = um.find('"', i + 1);
      std::string lit = q == std::string::npos ? mask.substr(i + 1) : mask.substr(i + 1, q - i - 1);
      // Quoted text is compared with the original, so its case must match.
      if (text.compare(t, lit.size(), lit) != 0) throw Error(1861, "literal does not match format string");
      t += lit.size();
      i = q == std::string::npos ? um.size() : q + 1;
      continue;
    }
    const char* el = elementAt(um, i);
    if (!el) {
      // Punctuation of the mask matches any punctuation of the text.
      char c = text[t];
      if (std::isalnum((unsigned char)c)) {
        // A blank in the mask may be missing from the text: it is passed over and the letter or
        // digit is left for the next element. Other punctuation must have a counterpart, so
        // 2020.01.31 fits YYYY-MM-DD but 20200131 does not.
        if (um[i] != ' ') throw Error(1861, "literal does not match format string");
      } else {
        ++t;
      }
      ++i;
      continue;
    }
    std::string el2 = el;
    i += el2.size();
    if (el2 == "FM") continue;
    if (el2 == "YYYY" || el2 == "RRRR") {
      auto [v, n] = number(4);
      // The number of digits decides, not the value: "0024" is the year 24. With one or two
      // digits, RRRR turns 49 into 2049 and 50 into 1950, while YYYY takes the current century.
      p.year = n <= 2 ? (el2 == "RRRR" ? (v < 50 ? 2000 + v : 1900 + v) : currentYear() / 100 * 100 + v) : v;
    } else if (el2 == "YY") {
      auto [v, n] = number(2);
      // Takes two digits at most: 01/02/1999 under DD/MM/YY leaves "99" over and ends in
      // ORA-01830, whereas RR reads up to four.
      p.year = currentYear() / 100 * 100 + v;
    } else if (el2 == "RR") {
      auto [v, n] = number(4);
      p.year = n <= 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
    } else if (el2 == "MM") {
      p.month = number(2).first;
      // Checked here because daysInMonth would wrap a month 13 round to January.
      if (p.month < 1 || p.month > 12) throw Error(1843, "not a valid month");
    } else if (el2 == "MONTH") {
      p.month = name(en ? kMonthsEn : kMonthsPt, 12);
      while (t < e && text[t] == ' ') ++t;
    } else if (el2 == "MON") {
      p.month = name(en ? kMonAbEn : kMonAbPt, 12);
    } else if (el2 == "DD") {
      // The day can't be judged yet, since the month and year may come later in the mask.
      p.day = number(2).first;
    } else if (el2 == "HH24") {
      p.hour = number(2).first;
      if (p.hour > 23) throw Error(1850, "hour must be between 0 and 23");
    } else if (el2 == "HH" || el2 == "HH12") {
      p.hour = number(2).first;
      twelve = true;
      if (p.hour < 1 || p.hour > 12) throw Error(1849, "hour must be between 1 and 12");
    } else if (el2 == "MI") {
      p.minute = number(2).first;
      if (p.minute > 59) throw Error(1851, "minutes must be between 0 and 59");
    } else if (el2 == "SS") {
      p.second = number(2).first;
      if (p.second > 59) throw Error(1852, "seconds must be between 0 and 59");
    } else if (el2 == "AM" || el2 == "PM" || el2 == "A.M." || el2 == "P.M.") {
      // The text decides, not the mask: PM is accepted where the mask says AM.
      if (ut.compare(t, 2, "PM") == 0 || ut.compare(t, 4, "P.M.") == 0) pm = true;
      // Passes 4 characters for the dotted form, 2 for the plain one, and none when the text has
      // no mark here.
      t += ut.compare(t, 1, "A") == 0 || ut.compare(t, 1, "P") == 0 ? (ut.compare(t + 1, 1, ".") == 0 ? 4 : 2) : 0;
    } else if (el2 == "DY" || el2 == "DAY") {
      name(en ? (el2 == "DY" ? kDyEn : kDaysEn) : (el2 == "DY" ? kDyPt : kDaysPt), 7);
    } else {
      number(el2 == "D" ? 1 : 3);
    }
  }
  while (t < e && text[t] == ' ') ++t;
  // Trailing blanks were trimmed at the start, so what is left is input the mask doesn't cover.
  if (t < e) throw Error(1830, "date format picture ends before converting entire input string");
  // 12 counts as 0 before the afternoon is added: 12 AM is 0, 12 PM is 12, 3 PM is 15. An hour
  // read by HH24 alone is not changed by the mark.
  if (twelve) p.hour = (p.hour % 12) + (pm ? 12 : 0);
  // Must come before fromParts, which would turn 30 February into a day in March.
  if (p.day < 1 || p.day > daysInMonth(p.year, p.month))
    throw Error(1847, "day of month must be between 1 and last day of month");
  return Value::date(fromParts(p));
}

}  // namespace sqlengine
