// Calendar functions on dates stored as days since 1899-12-30.
#include <algorithm>
#include <cmath>

#include "platform/sqlengine/functions/Support.h"

namespace sqlengine::fn {

namespace {
bool lastDayOfMonth(const DateParts& p) { return p.day == daysInMonth(p.year, p.month); }
}  // namespace

void addMonths(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  double d = dateOf(ctx, argv[0]);
  // Beyond a few hundred thousand months no date is left to reach.
  int64_t n = std::clamp<int64_t>(wholeCount(numberOf(ctx, argv[1])), -300000, 300000);
  DateParts p = toParts(d);
  // Taken before the month changes, because the test needs the original day and month together.
  bool wasLast = lastDayOfMonth(p);
  int64_t m = p.year * 12LL + (p.month - 1) + n;
  // Integer division truncates toward zero, so a negative month index is shifted by 11 first to
  // round down: m = -1 gives year -1 and month 12, not month 0 of year 0.
  int64_t y = m >= 0 ? m / 12 : (m - 11) / 12;
  p.year = static_cast<int>(y);
  p.month = static_cast<int>(m - y * 12) + 1;
  checkYear(p.year);
  int dim = daysInMonth(p.year, p.month);
  // A month end stays a month end, so 29 February 2024 plus one month is 31 March; other days only
  // shrink to fit, 30 January 2024 becoming 29 February.
  if (wasLast || p.day > dim) p.day = dim;
  sqlite3_result_double(ctx, fromParts(p));
}

void lastDay(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  DateParts p = toParts(dateOf(ctx, argv[0]));
  // Only the day is replaced, so the time of day goes through to the result.
  p.day = daysInMonth(p.year, p.month);
  sqlite3_result_double(ctx, fromParts(p));
}

void monthsBetween(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  double d1 = dateOf(ctx, argv[0]), d2 = dateOf(ctx, argv[1]);
  DateParts a = toParts(d1), b = toParts(d2);
  double months = (a.year - b.year) * 12.0 + (a.month - b.month);
  // Equal days, or two month ends, give a whole count and the time of day is ignored.
  if (a.day == b.day || (lastDayOfMonth(a) && lastDayOfMonth(b))) return resultNumber(ctx, months);
  double secsA = a.hour * 3600 + a.minute * 60 + a.second, secsB = b.hour * 3600 + b.minute * 60 + b.second;
  // The remainder counts in 31-day months whatever the real length: 1 March 2023 against 31
  // January, both at midnight, is 2 - 30/31, about 1.03.
  months += ((a.day - b.day) + (secsA - secsB) / 86400.0) / 31.0;
  resultNumber(ctx, months);
}

void nextDay(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  double d = dateOf(ctx, argv[0]);
  std::string name = upperAscii(textOf(ctx, argv[1]));
  static const char* pt[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "S\xC3\x81"};
  static const char* en[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  int target = -1;
  // Matching by prefix accepts full names as well as abbreviations, in either language whatever
  // the session's setting; target runs from 1 for Sunday to 7 for Saturday.
  for (int k = 0; k < 7; ++k)
    if (name.rfind(pt[k], 0) == 0 || name.rfind(en[k], 0) == 0) target = k + 1;
  if (name.rfind("SAB", 0) == 0) target = 7;
  if (target < 0) throw Error(1846, "not a valid day of the week");
  int w = weekday(d);
  // Adding 7 keeps the remainder from going negative: target 2 from weekday 6 is 3 days ahead.
  // Zero means the same weekday, which moves a full week.
  int ahead = (target - w + 7) % 7;
  sqlite3_result_double(ctx, d + (ahead == 0 ? 7 : ahead));
}

void sysdate(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_double(ctx, conn(ctx).self->now());
}

void extract(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string part = upperAscii(textOf(ctx, argv[0]));
  DateParts p = toParts(dateOf(ctx, argv[1]));
  // Any part name not matched here yields the seconds.
  int v = part == "YEAR" ? p.year : part == "MONTH" ? p.month : part == "DAY" ? p.day
        : part == "HOUR" ? p.hour : part == "MINUTE" ? p.minute : p.second;
  sqlite3_result_int64(ctx, v);
}

}  // namespace sqlengine::fn
