// Arithmetic with Oracle's rules: decimal rounding, MOD of zero, division by zero raises.
#include <algorithm>
#include <cmath>

#include "platform/sqlengine/Translate.h"
#include "platform/sqlengine/functions/Support.h"

namespace sqlengine::fn {

namespace {
// Tells a date format from a count of decimal places given as text: "2" and "-2" start with a
// digit or a minus and are places, "MM" is a format. Empty text is no format either.
bool isDateFormat(const std::string& f) { return !f.empty() && !std::isdigit((unsigned char)f[0]) && f[0] != '-'; }

// TRUNC and ROUND of a date by format element.
double dateByFormat(double days, const std::string& fmtIn, bool round) {
  // Format elements are matched in upper case, so 'mm' and 'MM' take the same branch.
  std::string f = upperAscii(fmtIn);
  DateParts p = toParts(days);
  DateParts r{p.year, p.month, p.day};
  if (f == "DD" || f == "DDD" || f == "J") {
    // The whole part of `days` is the date and the fraction is the time, so noon is .5. Rounding
    // moves on from noon: 100.5 gives 101, 100.49 gives 100.
    double base = std::floor(days);
    return round && days - base >= 0.5 ? base + 1 : base;
  }
  if (f == "MM" || f == "MON" || f == "MONTH" || f == "RM") {
    r.day = 1;
    // Day 16 is the first that rounds up. From December 16 the month wraps to 1 and the comparison
    // adds 1 to the year.
    if (round && p.day >= 16) { r.month = p.month == 12 ? 1 : p.month + 1; r.year += p.month == 12; }
    return fromParts(r);
  }
  if (f == "YYYY" || f == "YEAR" || f == "YYY" || f == "YY" || f == "Y" || f == "RRRR" || f == "RR" || f == "SYYYY") {
    r.day = 1;
    r.month = 1;
    // July is the first month that rounds to the next January 1.
    if (round && p.month >= 7) r.year += 1;
    return fromParts(r);
  }
  if (f == "Q") {
    r.day = 1;
    // Integer division finds the quarter's first month: August gives (8 - 1) / 3 = 2, then 2 * 3 +
    // 1 = 7.
    r.month = (p.month - 1) / 3 * 3 + 1;
    return fromParts(r);
  }
  // Steps back to the day whose `weekday` is 1: a day numbered 4 goes back three days, a day
  // numbered 1 stays.
  if (f == "D" || f == "DY" || f == "DAY") return std::floor(days) - (weekday(days) - 1);
  if (f == "HH" || f == "HH24" || f == "HH12") {
    r.hour = p.hour;
    return fromParts(r);
  }
  if (f == "MI") {
    r.hour = p.hour;
    r.minute = p.minute;
    return fromParts(r);
  }
  throw Error(1899, "bad precision specifier");
}

// TRUNC(:d) and ROUND(:d) of a text that is no number but a date under the session's date
// format: the date (a text bind from a date field).
bool textDate(sqlite3_context* ctx, int argc, sqlite3_value** argv, double& days) {
  // Numbers never take this path; the callers treat them as numbers, or as days when a format is
  // given.
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return false;
  // A second argument that is a count of places means the first is a number, so the text is left
  // to the numeric path.
  if (argc > 1 && !(sqlite3_value_type(argv[1]) == SQLITE_TEXT && isDateFormat(textOf(ctx, argv[1])))) return false;
  const std::string text = textOf(ctx, argv[0]);
  const Nls& nls = conn(ctx).session.nls;
  // The number reading goes first and wins: text that parses as a number returns false, and the
  // failed parse is what leads on to the date.
  try {
    textToNumber(text, nls);
    return false;
  } catch (const Error&) {
  }
  // Stands outside the `try` on purpose of control flow: text that is neither number nor date
  // raises the date error to the caller instead of returning false.
  days = textToDate(text, "", nls).d;
  return true;
}
}  // namespace

namespace {
// A double holds no digit beyond these places: more keeps the value, fewer than minus these is 0.
constexpr int kMaxPlaces = 330;
int placesOf(double p) {
  // Converting NaN, or a double beyond the int range, to int is undefined, so NaN raises and the
  // rest is clamped before the cast. The limit of 1000 lies beyond `kMaxPlaces`, so the callers'
  // range tests still see an extreme count; 2.7 becomes 2.
  if (std::isnan(p)) throw Error(1722, "invalid number");
  return static_cast<int>(std::clamp(std::trunc(p), -1000.0, 1000.0));
}
}  // namespace

// Tries the readings in order: date text, a value with a date format, a lone integer, then a
// number with places. The order matters, because the numeric path would raise on date text and on
// a format.
void round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  if (double days; textDate(ctx, argc, argv, days))
    return sqlite3_result_double(ctx, dateByFormat(days, argc > 1 ? textOf(ctx, argv[1]) : "DD", true));
  // Reached with a format when the first argument is no text, or is text that also reads as a
  // number; `dateOf` then supplies the days.
  if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT && isDateFormat(textOf(ctx, argv[1])))
    return sqlite3_result_double(ctx, dateByFormat(dateOf(ctx, argv[0]), textOf(ctx, argv[1]), true));
  // A lone integer is returned untouched, which keeps all 64 bits; a double is exact only up to
  // 2^53. With places given it must go on, since negative places change integers: 1250 at -2
  // becomes 1300.
  if (argc == 1 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
  int places = argc > 1 ? placesOf(numberOf(ctx, argv[1])) : 0;
  resultNumber(ctx, places > kMaxPlaces ? numberOf(ctx, argv[0])
                    : places < -kMaxPlaces ? 0.0
                                           : roundDecimal(numberOf(ctx, argv[0]), places));
}

// Follows the same order of readings as `round`, with the rounding flag off.
void trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  if (double days; textDate(ctx, argc, argv, days))
    return sqlite3_result_double(ctx, dateByFormat(days, argc > 1 ? textOf(ctx, argv[1]) : "DD", false));
  if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT && isDateFormat(textOf(ctx, argv[1])))
    return sqlite3_result_double(ctx, dateByFormat(dateOf(ctx, argv[0]), textOf(ctx, argv[1]), false));
  if (argc == 1 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
  int places = argc > 1 ? placesOf(numberOf(ctx, argv[1])) : 0;
  double x = numberOf(ctx, argv[0]);
  // With no places the fraction is cut towards zero, so -2.7 gives -2, not -3.
  resultNumber(ctx, places > kMaxPlaces    ? x
                    : places < -kMaxPlaces ? 0.0
                    : places == 0          ? std::trunc(x)
                                           : truncDecimal(x, places));
}

void mod(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  // Two integers stay in 64-bit arithmetic and give an exact remainder. It takes the sign of the
  // dividend: MOD(-7, 3) is -1.
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
    int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
    // b = -1 always leaves 0; a % -1 traps on the smallest integer.
    return sqlite3_result_int64(ctx, b == 0 ? a : b == -1 ? 0 : a % b);
  }
  double a = numberOf(ctx, argv[0]), b = numberOf(ctx, argv[1]);
  // `fmod` leaves binary noise, which rounding to 12 places removes: 5.3 by 1 comes out as
  // 0.2999999999999998 and is returned as 0.3.
  resultNumber(ctx, b == 0 ? a : roundDecimal(std::fmod(a, b), 12));
}

void power(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  // Both operands pass through double, integers included, so large results carry double precision.
  resultNumber(ctx, std::pow(numberOf(ctx, argv[0]), numberOf(ctx, argv[1])));
}

void abs(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, std::llabs(sqlite3_value_int64(argv[0])));
  resultNumber(ctx, std::fabs(numberOf(ctx, argv[0])));
}

void sign(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  double x = numberOf(ctx, argv[0]);
  // The result is an INTEGER whatever the type of the argument.
  sqlite3_result_int64(ctx, x > 0 ? 1 : (x < 0 ? -1 : 0));
}

void floor(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  // Rounds towards minus infinity: -2.5 gives -3, where `trunc` gives -2. The `std::` is needed,
  // as the plain name inside this namespace finds the function being defined.
  resultNumber(ctx, std::floor(numberOf(ctx, argv[0])));
}

void ceil(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  resultNumber(ctx, std::ceil(numberOf(ctx, argv[0])));
}

void sqrt(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  double x = numberOf(ctx, argv[0]);
  // Tested before the call because `std::sqrt` would return NaN rather than raise.
  if (x < 0) throw Error(1428, "argument '" + formatDecimal(x) + "' is out of range");
  resultNumber(ctx, std::sqrt(x));
}

void divide(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // The NULL test comes before the zero test, so NULL divided by 0 is NULL and not an error.
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  double b = numberOf(ctx, argv[1]);
  if (b == 0) throw Error(1476, "divisor is equal to zero");
  double a = numberOf(ctx, argv[0]);
  // Integers that divide evenly keep an exact 64-bit quotient: 6 / 3 returns 2 here, while 7 / 2
  // leaves a remainder and goes on to `quotient`. The divisor is known not to be 0 by now.
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
    int64_t ia = sqlite3_value_int64(argv[0]), ib = sqlite3_value_int64(argv[1]);
    // The smallest integer over -1 has no 64-bit quotient: it goes on as a number.
    if (ib == -1 && ia != INT64_MIN) return sqlite3_result_int64(ctx, -ia);
    // The -1 test must come first, since the smallest integer % -1 traps.
    if (ib != -1 && ia % ib == 0) return sqlite3_result_int64(ctx, ia / ib);
  }
  resultNumber(ctx, quotient(a, b));
}

namespace {
// Oracle compares by the first argument's kind: numbers numerically, otherwise as text.
int compareLike(sqlite3_context* ctx, sqlite3_value* first, sqlite3_value* a, sqlite3_value* b) {
  // The kind comes from `first`, not from the pair compared, so one call of `extreme` uses the
  // same ordering throughout.
  int t = sqlite3_value_type(first);
  if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
    double x = numberOf(ctx, a), y = numberOf(ctx, b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Text is compared byte by byte, with no linguistic order: 'a' sorts after 'Z'.
  std::string x = textOf(ctx, a), y = textOf(ctx, b);
  return x.compare(y);
}

// Shared by `greatest` (direction 1) and `least` (direction -1); multiplying by the direction
// turns "smaller" into "better". LEAST(5, 3, 3) moves `best` to the first 3 and stays there, as a
// tie is not greater than 0.
void extreme(sqlite3_context* ctx, int argc, sqlite3_value** argv, int direction) {
  if (argc == 0) throw Error(938, "not enough arguments for function");
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  int best = 0;
  for (int i = 1; i < argc; ++i)
    if (compareLike(ctx, argv[0], argv[i], argv[best]) * direction > 0) best = i;
  // Returns the winning argument itself, not its converted form: GREATEST(1, '2') compares numbers
  // but returns the text '2'.
  sqlite3_result_value(ctx, argv[best]);
}
}  // namespace

void greatest(sqlite3_context* ctx, int argc, sqlite3_value** argv) { extreme(ctx, argc, argv, 1); }
void least(sqlite3_context* ctx, int argc, sqlite3_value** argv) { extreme(ctx, argc, argv, -1); }

}  // namespace sqlengine::fn
