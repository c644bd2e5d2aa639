// What a typed column accepts: NUMBER(p,s) rounds to its scale and refuses more integer
// digits than it has, VARCHAR2(n)/CHAR(n) refuse longer text, CHAR pads, text converts.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"

namespace sqlengine {

namespace {
// A double holds each power up to 1e22 exactly, which is why the table ends there; callers check
// that an index lies in 0 to 22 before using it.
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Rounds to the nearest integer without a call into the maths library (|y| < 2^51).
inline double nearest(double y) {
  // Between 2^52 and 2^53 doubles lie exactly 1 apart, so adding the shift rounds the fraction
  // away and subtracting it leaves the integer. Ties go to the even neighbour (2.5 gives 2), and
  // arithmetic that lets the compiler cancel the two steps would break it.
  const double shift = 6755399441055744.0;  // 1.5 * 2^52
  return y >= 0 ? (y + shift) - shift : -((-y + shift) - shift);
}

// Near an integer within the noise a double carries at 15 significant digits.
inline bool nearInteger(double y, double r) { return std::fabs(y - r) <= std::fabs(y) * 1e-15; }

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so an accented letter of two
// bytes counts once.
size_t characters(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

[[noreturn]] void tooLarge() {
  throw Error(1438, "value larger than specified precision allowed for this column");
}
}  // namespace

// Finds the fewest decimal places at which x is an integer within the noise, and rebuilds it from
// there: 0.1 + 0.2 becomes 3 / 10, a plain 0.3. Once the scaled value reaches 1e15 its 15 digits
// are used up and it is rounded as it stands. Values too small for 22 places come back unchanged.
double decimal15(double x) {
  if (!std::isfinite(x) || x == std::trunc(x)) return x;
  for (int s = 0; s <= 22; ++s) {
    double y = x * kPow10[s];
    double r = std::round(y);
    if (std::fabs(y) >= 1e15 || nearInteger(y, r)) return r / kPow10[s];
  }
  return x;
}

ColumnSpec columnSpec(const std::string& declType, const std::string& sqliteTable, const std::string& column) {
  ColumnSpec spec;
  // "NUMBER ( 5 , - 2 )" as the translator spaced it; blanks between words stay.
  const std::string u = upperAscii(declType);
  // The type without its padding, here NUMBER(5,-2); DOUBLE PRECISION keeps its blank because
  // letters stand on both sides.
  std::string d;
  for (size_t i = 0; i < u.size(); ++i)
    if (u[i] != ' ' || (i > 0 && i + 1 < u.size() && std::isalpha((unsigned char)u[i - 1]) &&
                        std::isalpha((unsigned char)u[i + 1])))
      d += u[i];
  size_t open = d.find('(');
  std::string base = d.substr(0, open);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  int a = -1, b = -1;
  if (open != std::string::npos) {
    const char* p = d.c_str() + open + 1;
    while (*p == ' ') ++p;
    // For NUMBER(*,0) a stays -1, which becomes precision 0: no limit on digits.
    if (*p != '*') a = std::atoi(p);
    if (size_t comma = d.find(',', open); comma != std::string::npos) b = std::atoi(d.c_str() + comma + 1);
    else b = 0;
  }
  if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL" || base == "DEC") {
    spec.kind = ColumnSpec::Kind::Number;
    spec.precision = a > 0 ? a : 0;
    if (open != std::string::npos) spec.scale = d.find(',', open) != std::string::npos ? b : 0;
  } else if (base == "INTEGER" || base == "INT" || base == "SMALLINT") {
    spec.kind = ColumnSpec::Kind::Number;
    spec.scale = 0;
  } else if (base == "FLOAT" || base == "REAL" || base == "DOUBLE PRECISION" || base == "BINARY_DOUBLE" ||
             base == "BINARY_FLOAT") {
    spec.kind = ColumnSpec::Kind::Number;
  } else if (base == "DATE" || base.rfind("TIMESTAMP", 0) == 0) {
    spec.kind = ColumnSpec::Kind::Date;
  } else if (base == "VARCHAR2" || base == "VARCHAR" || base == "NVARCHAR2") {
    spec.kind = ColumnSpec::Kind::Varchar;
    spec.length = a > 0 ? a : 0;
  } else if (base == "CHAR" || base == "NCHAR" || base == "CHARACTER") {
    spec.kind = ColumnSpec::Kind::Char;
    spec.length = a > 0 ? a : 1;
  }
  // The size an integer must stay under to be stored without conversion: NUMBER(5,2) leaves 3
  // integer digits, so 1000. Beyond 18 digits the limit is 0, meaning no check, since an int64
  // cannot reach 10^19.
  if (spec.kind == ColumnSpec::Kind::Number && spec.precision > 0 && spec.scale >= 0 &&
      spec.precision - spec.scale >= 0 && spec.precision - spec.scale <= 18)
    spec.integerLimit = static_cast<int64_t>(kPow10[spec.precision - spec.scale]);
  if (spec.integerLimit == 0 && spec.kind == ColumnSpec::Kind::Number && spec.precision > 0 && spec.scale >= 0)
    spec.integerLimit = spec.precision - spec.scale <= 0 ? 1 : 0;
  if (spec.any()) {
    std::string owner = sqliteTable, table;
    if (size_t dot = sqliteTable.find('.'); dot != std::string::npos) {
      owner = sqliteTable.substr(0, dot);
      table = sqliteTable.substr(dot + 1);
    }
    spec.column = "\"" + owner + "\".\"" + table + "\".\"" + upperAscii(column) + "\"";
  }
  return spec;
}

// Packs a spec into a short text that specFromText reads back: N5,2 for a number, V10|column for
// text. A number's column name is left out because its error does not quote one. integerLimit is
// not carried either; fitColumn works from precision and scale.
std::string specText(const ColumnSpec& s) {
  switch (s.kind) {
    case ColumnSpec::Kind::Number: return "N" + std::to_string(s.precision) + "," + std::to_string(s.scale);
    case ColumnSpec::Kind::Date: return "D";
    case ColumnSpec::Kind::Varchar: return "V" + std::to_string(s.length) + "|" + s.column;
    case ColumnSpec::Kind::Char: return "C" + std::to_string(s.length) + "|" + s.column;
    default: return "";
  }
}

ColumnSpec specFromText(const std::string& t) {
  ColumnSpec s;
  if (t.empty()) return s;
  const char* p = t.c_str() + 1;
  switch (t[0]) {
    case 'N':
      s.kind = ColumnSpec::Kind::Number;
      s.precision = std::atoi(p);
      if (const char* c = std::strchr(p, ',')) s.scale = std::atoi(c + 1);
      break;
    case 'D': s.kind = ColumnSpec::Kind::Date; break;
    case 'V':
    case 'C':
      s.kind = t[0] == 'V' ? ColumnSpec::Kind::Varchar : ColumnSpec::Kind::Char;
      s.length = std::atoi(p);
      if (size_t bar = t.find('|'); bar != std::string::npos) s.column = t.substr(bar + 1);
      break;
    default: break;
  }
  return s;
}

// Rounds to the scale first and checks the size afterwards, so 999.996 in NUMBER(5,2) rounds to
// 1000 and is refused.
double fitNumber(double x, const ColumnSpec& s) {
  double r = x;
  if (s.scale >= 0 && s.scale <= 22) {
    // Most values already have no more places than the scale: x * 10^s is then an integer.
    const double y = x * kPow10[s.scale];
    // 2e15 lies below the 2^51 that nearest() can handle; larger values take the library call.
    const double k = std::fabs(y) < 2e15 ? nearest(y) : std::round(y);
    // Multiplying can leave noise: 0.29 * 100 gives 28.999999999999996, which is near enough to 29
    // to be stored as 0.29. A real extra digit goes through decimal15 to roundDecimal.
    if (k != y) r = nearInteger(y, k) ? k / kPow10[s.scale] : roundDecimal(decimal15(x), s.scale);
  } else if (s.scale == ColumnSpec::kNoScale) {
    r = decimal15(x);
  } else if (s.scale < 0) {
    r = roundDecimal(decimal15(x), s.scale);
  }
  // A negative scale adds digits: NUMBER(3,-2) allows values below 10^5.
  int digits = s.precision - (s.scale == ColumnSpec::kNoScale ? 0 : s.scale);
  if (s.precision > 0 && digits <= 22 && std::fabs(r) >= (digits >= 0 ? kPow10[digits] : 0.0)) tooLarge();
  return r;
}

namespace {
Value numberValue(double r) {
  // Whole numbers below 9e15 are within the range a double holds exactly, so they become integers
  // without loss.
  if (r == std::trunc(r) && std::fabs(r) < 9e15) return Value::integer(static_cast<int64_t>(r));
  return Value::number(r);
}
}  // namespace

// Converts a value to what the column stores or raises Oracle's error. Empty text counts as NULL
// before the kind is looked at; a spec without a kind passes the value through.
Value fitColumn(const Value& v, const ColumnSpec& s, const Nls& nls) {
  if (v.isNull() || ((v.type == Type::Text) && v.s.empty())) return Value::null();
  switch (s.kind) {
    case ColumnSpec::Kind::Number: {
      Value n = v;
      if (v.type == Type::Text) n = textToNumber(v.s, nls);
      else if (v.type == Type::Blob) throw Error(932, "inconsistent datatypes: expected NUMBER got BLOB");
      if (n.isNull()) return n;
      if (n.type == Type::Integer) {
        int digits = s.precision - (s.scale > 0 ? s.scale : 0);
        // An integer goes through fitNumber just when a negative scale must round it or it has too
        // many digits: NUMBER(5,2) keeps 123 as it is but sends 1000 on to be refused.
        if ((s.scale < 0 && s.scale != ColumnSpec::kNoScale) || (s.precision > 0 && digits <= 18 && std::llabs(n.i) >= static_cast<int64_t>(kPow10[digits < 0 ? 0 : digits])))
          return numberValue(fitNumber(static_cast<double>(n.i), s));
        return n;
      }
      return numberValue(fitNumber(n.d, s));
    }
    case ColumnSpec::Kind::Date:
      if (v.type == Type::Text) return textToDate(v.s, "", nls);
      if (v.type == Type::Integer) return Value::date(static_cast<double>(v.i));
      return v;
    case ColumnSpec::Kind::Varchar:
    case ColumnSpec::Kind::Char: {
      if (v.type == Type::Blob) return v;
      // A number or date becomes the text Oracle's TO_CHAR without a mask gives: 77 and not
      // 77.0, ,5 under a decimal comma, dates in the session's format.
      Value t = v.type == Type::Text      ? v
                : v.type == Type::Date    ? Value::text(dateToText(v.d, "", nls))
                                          : Value::text(numberToText(v, nls));
      // The length limit is in characters, not bytes, and so is the padding below.
      size_t n = characters(t.s);
      if (s.length > 0 && n > static_cast<size_t>(s.length))
        throw Error(12899, "value too large for column " + s.column + " (actual: " + std::to_string(n) +
                               ", maximum: " + std::to_string(s.length) + ")");
      // Longer text was refused above, so the subtraction cannot wrap; 'ab' in CHAR(5) gets three
      // blanks.
      if (s.kind == ColumnSpec::Kind::Char && n < static_cast<size_t>(s.length))
        return Value::text(t.s + std::string(static_cast<size_t>(s.length) - n, ' '));
      return t;
    }
    default: return v;
  }
}

}  // namespace sqlengine
