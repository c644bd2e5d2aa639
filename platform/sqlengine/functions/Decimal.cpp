// NUMBER as a decimal: ORA_PUT fits a value to its column, ORA_N15 drops the binary noise of
// an arithmetic result before it is compared, ORA_SUM / ORA_AVG add decimals exactly.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/sqlengine/functions/Support.h"

namespace sqlengine::fn {

namespace {
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
constexpr int kMaxScale = 18;

void freeSpec(void* p) { delete static_cast<ColumnSpec*>(p); }

// Rounds to the nearest integer without a call into the maths library (|y| < 2^51).
inline double nearest(double y) {
  const double shift = 6755399441055744.0;  // 1.5 * 2^52
  return y >= 0 ? (y + shift) - shift : -((-y + shift) - shift);
}
}  // namespace

void put(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* spec = static_cast<ColumnSpec*>(sqlite3_get_auxdata(ctx, 1));
  if (!spec) {
    spec = new ColumnSpec(specFromText(textOf(ctx, argv[1])));
    sqlite3_set_auxdata(ctx, 1, spec, freeSpec);
    spec = static_cast<ColumnSpec*>(sqlite3_get_auxdata(ctx, 1));
    if (!spec) return sqlite3_result_error_nomem(ctx);
  }
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  resultValue(ctx, fitColumn(valueFrom(argv[0]), *spec, conn(ctx).session.nls));
}

void n15(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_FLOAT) return sqlite3_result_value(ctx, argv[0]);
  resultNumber(ctx, decimal15(sqlite3_value_double(argv[0])));
}

namespace {
// a + b kept to the 15 significant digits of the larger operand: the binary noise of the
// operands does not survive their cancellation.
double sum15(double a, double b, int sign) {
  double r = sign > 0 ? a + b : a - b;
  double m = std::max(std::fabs(a), std::fabs(b));
  if (m > 0 && std::isfinite(r)) {
    int places = 14 - static_cast<int>(std::floor(std::log10(m)));
    if (places >= 0 && places <= 18) r = std::round(r * kPow10[places]) / kPow10[places];
  }
  return r;
}

void addition(sqlite3_context* ctx, sqlite3_value** argv, int sign) {
  if (anyNull(2, argv)) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
    int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]), r;
    if (!(sign > 0 ? __builtin_add_overflow(a, b, &r) : __builtin_sub_overflow(a, b, &r)))
      return sqlite3_result_int64(ctx, r);
  }
  resultNumber(ctx, sum15(numberOf(ctx, argv[0]), numberOf(ctx, argv[1]), sign));
}
}  // namespace

// ORA_ADD(a, b, c, ...): ((a + b) + c) + ..., each step as the two-operand form gives it.
void plusMany(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  bool whole = sqlite3_value_type(argv[0]) == SQLITE_INTEGER;
  int64_t i = whole ? sqlite3_value_int64(argv[0]) : 0;
  double d = whole ? 0 : numberOf(ctx, argv[0]);
  for (int k = 1; k < argc; ++k) {
    if (whole && sqlite3_value_type(argv[k]) == SQLITE_INTEGER &&
        !__builtin_add_overflow(i, sqlite3_value_int64(argv[k]), &i))
      continue;
    double r = sum15(whole ? static_cast<double>(i) : d, numberOf(ctx, argv[k]), 1);
    // An integral result goes on as an integer, as the nested calls would hand it on.
    whole = r == std::trunc(r) && std::fabs(r) < 9e15;
    if (whole) i = static_cast<int64_t>(r);
    else d = r;
  }
  if (whole) return sqlite3_result_int64(ctx, i);
  resultNumber(ctx, d);
}

// ORA_NEG(b): -b, a term subtracted in ORA_ADD's chain.
void negate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) != INT64_MIN)
    return sqlite3_result_int64(ctx, -sqlite3_value_int64(argv[0]));
  resultNumber(ctx, -numberOf(ctx, argv[0]));
}

namespace {
// A product or quotient that lies within the binary noise of a decimal of up to 15
// significant digits is that decimal (1.1 * 1.1 = 1.21, 0.29 * 100 = 29, 0.3 / 0.1 = 3);
// any other keeps every digit the double has (1 / 3).
double snapDecimal(double x) {
  if (!std::isfinite(x) || x == std::trunc(x)) return x;
  for (int s = 0; s <= kMaxScale; ++s) {
    const double y = x * kPow10[s];
    if (std::fabs(y) >= 1e15) break;
    const double r = std::round(y);
    if (std::fabs(y - r) <= std::fabs(y) * 4e-16) return r / kPow10[s];  // a few units in the last place
  }
  return x;
}
}  // namespace

void times(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (anyNull(2, argv)) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
    int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]), r;
    if (!__builtin_mul_overflow(a, b, &r)) return sqlite3_result_int64(ctx, r);
  }
  resultNumber(ctx, snapDecimal(numberOf(ctx, argv[0]) * numberOf(ctx, argv[1])));
}

double quotient(double a, double b) { return snapDecimal(a / b); }

void plus(sqlite3_context* ctx, int, sqlite3_value** argv) { addition(ctx, argv, 1); }
void minus(sqlite3_context* ctx, int, sqlite3_value** argv) { addition(ctx, argv, -1); }

namespace {
// An exact sum of decimals: the digits as one integer at the largest scale seen. Values
// beyond 18 decimal places or 38 digits fall back to a binary sum.
struct Sum {
  __int128 digits;
  int scale;
  bool inexact;
  double binary;
  int64_t count;
};

constexpr __int128 kLimit = static_cast<__int128>(1) << 120;

void rescale(Sum& s, int scale) {
  while (s.scale < scale) {
    if (s.digits > kLimit / 10 || s.digits < -kLimit / 10) {
      s.inexact = true;
      return;
    }
    s.digits *= 10;
    ++s.scale;
  }
}

void add(sqlite3_context* ctx, Sum& s, sqlite3_value* v, int sign) {
  int type = sqlite3_value_type(v);
  if (type == SQLITE_NULL) return;
  s.count += sign;
  if (type == SQLITE_INTEGER) {
    int64_t i = sqlite3_value_int64(v);
    s.binary += sign * static_cast<double>(i);
    if (s.inexact) return;
    __int128 d = static_cast<__int128>(i) * sign;
    for (int k = 0; k < s.scale; ++k) d *= 10;
    s.digits += d;
    return;
  }
  double x = type == SQLITE_FLOAT ? sqlite3_value_double(v) : numberOf(ctx, v);
  s.binary += sign * x;
  if (s.inexact) return;
  if (!std::isfinite(x) || std::fabs(x) >= 1e18) {
    s.inexact = true;
    return;
  }
  int scale = 0;
  double m = 0;
  for (;; ++scale) {
    if (scale > kMaxScale) {
      s.inexact = true;
      return;
    }
    double y = x * kPow10[scale];
    if (std::fabs(y) >= 1e15) {
      m = std::round(y);
      break;
    }
    m = nearest(y);
    if (std::fabs(y - m) <= std::fabs(y) * 1e-15) break;
  }
  if (scale > s.scale) rescale(s, scale);
  if (s.inexact) return;
  __int128 d = static_cast<__int128>(static_cast<int64_t>(m)) * sign;
  for (int k = scale; k < s.scale; ++k) d *= 10;
  s.digits += d;
}

// The sum as SQLite's value: an integer when it has no fraction, else the nearest double.
void result(sqlite3_context* ctx, const Sum& s, bool average) {
  if (s.count <= 0) return sqlite3_result_null(ctx);
  double total;
  if (s.inexact) {
    total = s.binary;
  } else {
    __int128 d = s.digits;
    bool negative = d < 0;
    if (negative) d = -d;
    char buf[64];
    int n = 0;
    do {
      buf[n++] = static_cast<char>('0' + static_cast<int>(d % 10));
      d /= 10;
    } while (d > 0 || n <= s.scale);
    std::string text = negative ? "-" : "";
    for (int k = n - 1; k >= 0; --k) {
      text += buf[k];
      if (k == s.scale && k > 0) text += '.';
    }
    if (!average && s.scale == 0 && n <= 18) return sqlite3_result_int64(ctx, std::strtoll(text.c_str(), nullptr, 10));
    total = std::strtod(text.c_str(), nullptr);
  }
  if (average) total = decimal15(total / static_cast<double>(s.count));
  resultNumber(ctx, total);
}

Sum* state(sqlite3_context* ctx, bool create) {
  return static_cast<Sum*>(sqlite3_aggregate_context(ctx, create ? static_cast<int>(sizeof(Sum)) : 0));
}

template <bool Average>
void sumFinal(sqlite3_context* ctx) {
  Sum* s = state(ctx, false);
  if (!s) return sqlite3_result_null(ctx);
  result(ctx, *s, Average);
}
}  // namespace

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (Sum* s = state(ctx, true)) add(ctx, *s, argv[0], 1);
  else sqlite3_result_error_nomem(ctx);
}

void sumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (Sum* s = state(ctx, true)) add(ctx, *s, argv[0], -1);
}

void sumValue(sqlite3_context* ctx) { sumFinal<false>(ctx); }
void avgValue(sqlite3_context* ctx) { sumFinal<true>(ctx); }

}  // namespace sqlengine::fn
