/*
 * Converts between calendar fields and TDateTime values, and takes those values apart, shifts and
 * compares them. Decoding runs through split(), which yields whole days and milliseconds of the
 * day, then through civilFromDays or plain division. Encoding goes back through daysFromCivil: the
 * Try functions check ranges and the Encode functions turn a refusal into EConvertError. Before
 * day 0 the fraction still counts forward within the day, so joining a date and a time there means
 * subtracting the time. The only shared state is the atomic g_clock, read by Now().
 */
#include "platform/rtl/DateTime.h"

#include <QDateTime>
#include <atomic>
#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace {

// Days between 1970-01-01 and the civil date (proleptic Gregorian), H. Hinnant's algorithm.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) noexcept {
  // Years are counted from 1 March, so January and February belong to the year before and the leap
  // day falls last. 1970-01-01 becomes year 1969 with doy 306, and 584388 + 135080 - 719468 gives
  // 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) noexcept {
  z += 719468;
  // The shift by 146096 makes the division round down for negative z too, which keeps doe within
  // 0..146096 and the unsigned arithmetic below valid.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March as 0. With doy 306 it is 10, so the day is 306 - 306 + 1 = 1, the
  // month is January and the year goes up by one.
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kUnixToDelphi = 25569;  // 1970-01-01 as a TDateTime
constexpr int64_t kMsPerDay = 86400000;

// Delphi splits a TDateTime after rounding it to milliseconds: 23:59:59.9999 is next day.
void split(TDateTime dt, int64_t& day, int64_t& msOfDay) noexcept {
  // For -1.25 this is -108000000 ms. Division truncates toward zero to day -1, and the absolute
  // remainder 21600000 means 06:00, so msOfDay is never negative.
  const int64_t ms = std::llround(dt.value * static_cast<double>(kMsPerDay));
  day = ms / kMsPerDay;
  msOfDay = std::llabs(ms) % kMsPerDay;
}

TDateTime systemClock() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

std::atomic<TClockFunc> g_clock{nullptr};

}  // namespace

bool IsLeapYear(int year) noexcept {
  return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) noexcept {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) noexcept {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(year, month))
    return false;
  // Reached only for a valid date; a refused one leaves out untouched.
  out = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month),
                                          static_cast<unsigned>(day)) + kUnixToDelphi);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) noexcept {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
      msec > 999)
    return false;
  // The largest input, 23:59:59.999, gives 86399999 / 86400000, so the result stays below 1 and
  // cannot carry into the next day.
  out = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r))
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r))
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  const double d = EncodeDate(year, month, day);
  const double t = EncodeTime(hour, min, sec, msec);
  // 06:00 on 1899-12-29 is -1 - 0.25 = -1.25; adding the time would give -0.75, which split()
  // reads as day 0.
  return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime d, int& year, int& month, int& day) noexcept {
  int64_t dayNo, ms;
  split(d, dayNo, ms);
  civilFromDays(dayNo - kUnixToDelphi, year, month, day);
}

void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec) noexcept {
  int64_t dayNo, ms;
  split(d, dayNo, ms);
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  sec = static_cast<int>(ms % 60);
  ms /= 60;
  min = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

void DecodeDateTime(TDateTime d, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) noexcept {
  DecodeDate(d, year, month, day);
  DecodeTime(d, hour, min, sec, msec);
}

void SetClock(TClockFunc clock) noexcept { g_clock.store(clock); }

TDateTime Now() {
  // One load serves both the test and the call, so a concurrent SetClock(nullptr) cannot slip a
  // null pointer in between.
  const TClockFunc f = g_clock.load();
  return f ? f() : systemClock();
}

TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

int YearOf(TDateTime d) noexcept {
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  return y;
}
int MonthOf(TDateTime d) noexcept {
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  return m;
}
int DayOf(TDateTime d) noexcept {
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  return dd;
}
int HourOf(TDateTime d) noexcept {
  int h, n, s, z;
  DecodeTime(d, h, n, s, z);
  return h;
}
int MinuteOf(TDateTime d) noexcept {
  int h, n, s, z;
  DecodeTime(d, h, n, s, z);
  return n;
}
int SecondOf(TDateTime d) noexcept {
  int h, n, s, z;
  DecodeTime(d, h, n, s, z);
  return s;
}

int DayOfWeek(TDateTime d) noexcept {
  int64_t dayNo, ms;
  split(d, dayNo, ms);
  // 1899-12-30 was a Saturday (7).
  int64_t r = (dayNo + 6) % 7;
  // The remainder keeps the sign of dayNo: day -7 gives -1, which becomes 6 and so Saturday.
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

TDateTime DateOf(TDateTime d) noexcept {
  int64_t dayNo, ms;
  split(d, dayNo, ms);
  return static_cast<double>(dayNo);
}

TDateTime TimeOf(TDateTime d) noexcept {
  int64_t dayNo, ms;
  split(d, dayNo, ms);
  return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

TDateTime IncMonth(TDateTime d, int months) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  // Months are counted from year 0 so that the year carries by itself. 2024-01-31 plus one month
  // is 24289, giving 2024, month 2 and a day clipped to 29. A year outside 1..9999 makes
  // EncodeDate throw.
  int total = y * 12 + (m - 1) + months;
  y = total / 12;
  m = total % 12 + 1;
  day = std::min(day, DaysInAMonth(y, m));
  // The time is joined again by the sign of the new date, since the shift may cross day 0.
  const double t = TimeOf(d);
  const double nd = EncodeDate(y, m, day);
  return nd >= 0 ? nd + t : nd - t;
}

TDateTime IncDay(TDateTime d, int days) noexcept { return d.value + days; }

TDateTime StartOfTheMonth(TDateTime d) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  return EncodeDate(y, m, 1);
}

TDateTime EndOfTheMonth(TDateTime d) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  return EncodeDateTime(y, m, DaysInAMonth(y, m), 23, 59, 59, 999);
}

int DaysBetween(TDateTime a, TDateTime b) noexcept {
  // Counts elapsed 24-hour spans, not midnights passed: 23:00 to 01:00 the next day gives 0.
  // Rounding to milliseconds first keeps a tiny binary error from losing a day.
  const int64_t ms = std::llabs(std::llround((a.value - b.value) * static_cast<double>(kMsPerDay)));
  return static_cast<int>(ms / kMsPerDay);
}
