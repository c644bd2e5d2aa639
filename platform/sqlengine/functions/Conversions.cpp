// TO_CHAR, TO_DATE, TO_NUMBER and Oracle's implicit conversions under the session's NLS.
#include <cstring>
#include <cmath>

#include "platform/sqlengine/Translate.h"
#include "platform/sqlengine/functions/Support.h"

namespace sqlengine::fn {

std::string textOf(sqlite3_context* ctx, sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return numberToText(Value::number(sqlite3_value_double(v)), conn(ctx).session.nls);
    case SQLITE_NULL: return {};
    default: {
      const unsigned char* t = sqlite3_value_text(v);
      return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v)));
    }
  }
}

double numberOf(sqlite3_context* ctx, sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: return 0;
    default: {
      Value n = textToNumber(textOf(ctx, v), conn(ctx).session.nls);
      return n.asDouble();
    }
  }
}

double dateOf(sqlite3_context* ctx, sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_TEXT) return textToDate(textOf(ctx, v), "", conn(ctx).session.nls).d;
  return numberOf(ctx, v);
}

void resultText(sqlite3_context* ctx, const std::string& s) {
  if (s.empty()) return sqlite3_result_null(ctx);
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context* ctx, double d) {
  if (d == std::trunc(d) && std::fabs(d) < 9e15) return sqlite3_result_int64(ctx, static_cast<int64_t>(d));
  sqlite3_result_double(ctx, d);
}

namespace {
// A number mask is made of digits and number elements; anything else formats a date.
bool numberMask(const std::string& mask) {
  std::string m = upperAscii(mask);
  if (m.rfind("FM", 0) == 0) m.erase(0, 2);
  if (m == "RN") return true;
  if (m.size() > 2 && m.ends_with("MI")) m.resize(m.size() - 2);
  else if (m.size() > 4 && m.ends_with("EEEE")) m.resize(m.size() - 4);
  if (m.empty()) return false;
  for (char c : m)
    if (!(c == '9' || c == '0' || c == '.' || c == ',' || c == 'D' || c == 'G' || c == '$' || c == 'S' || c == ' ' ||
          c == 'L'))
      return false;
  return m.find_first_of("90") != std::string::npos;
}
}  // namespace

// The NLS argument of TO_CHAR / TO_NUMBER: NLS_NUMERIC_CHARACTERS = 'dg' among others.
Nls withNlsArgument(sqlite3_context* ctx, int argc, sqlite3_value** argv, Nls nls) {
  if (argc < 3 || isNull(argv[2])) return nls;
  std::string a = upperAscii(textOf(ctx, argv[2]));
  size_t at = a.find("NLS_NUMERIC_CHARACTERS");
  if (at != std::string::npos) {
    size_t q = a.find('\'', at);
    if (q != std::string::npos && q + 2 < a.size()) nls.numericCharacters = a.substr(q + 1, 2);
  }
  // NLS_DATE_LANGUAGE = AMERICAN, or the name in quotes: month and day names in that language.
  at = a.find("NLS_DATE_LANGUAGE");
  if (at != std::string::npos && (at = a.find('=', at)) != std::string::npos) {
    size_t b = a.find_first_not_of(" '\"", at + 1);
    size_t e = b == std::string::npos ? b : a.find_first_of("'\"", b);
    if (b != std::string::npos) {
      std::string lang = a.substr(b, e == std::string::npos ? std::string::npos : e - b);
      while (!lang.empty() && lang.back() == ' ') lang.pop_back();
      nls.dateLanguage = lang;
    }
  }
  return nls;
}

void toChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  const Nls nls = withNlsArgument(ctx, argc, argv, conn(ctx).session.nls);
  int t = sqlite3_value_type(argv[0]);
  if (argc == 1 || isNull(argv[1])) {
    if (t == SQLITE_TEXT || t == SQLITE_BLOB) return sqlite3_result_value(ctx, argv[0]);
    return resultText(ctx, textOf(ctx, argv[0]));
  }
  std::string mask = textOf(ctx, argv[1]);
  if (numberMask(mask)) return resultText(ctx, formatNumberMask(numberOf(ctx, argv[0]), mask, nls));
  resultText(ctx, dateToText(dateOf(ctx, argv[0]), mask, nls));
}

void dateChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
  resultText(ctx, dateToText(numberOf(ctx, argv[0]), "", conn(ctx).session.nls));
}

void toDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  int t = sqlite3_value_type(argv[0]);
  if (t == SQLITE_FLOAT || t == SQLITE_INTEGER) {
    if (argc == 1) return sqlite3_result_value(ctx, argv[0]);
  }
  std::string mask = argc > 1 && !isNull(argv[1]) ? textOf(ctx, argv[1]) : "";
  Value d = textToDate(textOf(ctx, argv[0]), mask, withNlsArgument(ctx, argc, argv, conn(ctx).session.nls));
  if (d.isNull()) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, d.d);
}

void toNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  int t = sqlite3_value_type(argv[0]);
  if (t == SQLITE_FLOAT || t == SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
  std::string s = textOf(ctx, argv[0]);
  Nls nls = withNlsArgument(ctx, argc, argv, conn(ctx).session.nls);
  if (argc > 1 && !isNull(argv[1])) {
    std::string mask = upperAscii(textOf(ctx, argv[1]));
    char dec = nls.numericCharacters.empty() ? ',' : nls.numericCharacters[0];
    char grp = nls.numericCharacters.size() > 1 ? nls.numericCharacters[1] : '.';
    if (mask.find('.') != std::string::npos) dec = '.', grp = ',';
    std::string clean;
    // MI: the sign written after the digits.
    if (mask.ends_with("MI")) {
      size_t end = s.find_last_not_of(' ');
      if (end != std::string::npos && (s[end] == '-' || s[end] == '+')) {
        bool negative = s[end] == '-';
        s.erase(end, 1);
        if (negative) s.insert(0, "-");
      }
    }
    if (mask.find('L') != std::string::npos)
      for (size_t at; (at = s.find("R$")) != std::string::npos;) s.erase(at, 2);
    for (char c : s)
      if (c != grp && c != '$' && c != ' ') clean += c == dec ? '.' : c;
    nls.numericCharacters = ".,";
    s = clean;
  }
  Value v = textToNumber(s, nls);
  if (v.isNull()) return sqlite3_result_null(ctx);
  if (v.type == Type::Integer) return sqlite3_result_int64(ctx, v.i);
  sqlite3_result_double(ctx, v.d);
}

// A literal written into a typed column: ORA_CONV(text, 'N' | 'D').
void convert(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
  std::string kind = textOf(ctx, argv[1]);
  const Nls& nls = conn(ctx).session.nls;
  Value v = kind == "D" ? textToDate(textOf(ctx, argv[0]), "", nls) : textToNumber(textOf(ctx, argv[0]), nls);
  resultValue(ctx, v);
}

}  // namespace sqlengine::fn

namespace sqlengine::fn {

// A character column compared with a bind: ORA_TEXTNUM(column, bind). A number bind makes
// Oracle read the column as a number ('002' = 2); a text bind compares the text as it is.
void textNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int bind = sqlite3_value_type(argv[1]);
  if (isNull(argv[0]) || (bind != SQLITE_INTEGER && bind != SQLITE_FLOAT) ||
      sqlite3_value_type(argv[0]) != SQLITE_TEXT)
    return sqlite3_result_value(ctx, argv[0]);
  resultValue(ctx, textToNumber(textOf(ctx, argv[0]), conn(ctx).session.nls));
}

}  // namespace sqlengine::fn

namespace sqlengine::fn {

// ORA_LOOP(met again): a hierarchical walk that meets a row among its own ancestors.
void connectLoop(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_int64(argv[0]) != 0) throw Error(1436, "CONNECT BY loop in user data");
  sqlite3_result_int64(ctx, 0);
}

}  // namespace sqlengine::fn

namespace sqlengine::fn {

// ORA_SKEY(v1, how1, v2, how2, ..., 0): a text that sorts byte by byte as the values do, for
// ORDER SIBLINGS BY. `how`: 1 descending, 2 NULLs first. Each part ends itself (numbers are
// 17 bytes, texts end in 0x02), and no byte is below 0x02, so the walk's separator CHR(1)
// sorts a row before its children and every key stays apart from the next level's.
void siblingKey(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string key;
  for (int k = 0; k + 1 < argc; k += 2) {
    const int how = static_cast<int>(sqlite3_value_int64(argv[k + 1]));
    if (isNull(argv[k])) {
      key += (how & 2) ? '\x02' : '\xFE';
      continue;
    }
    std::string part;
    const int type = sqlite3_value_type(argv[k]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
      double d = sqlite3_value_double(argv[k]);
      if (d == 0) d = 0;  // -0 sorts with 0
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      bits = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
      static const char hex[] = "0123456789ABCDEF";
      part = "N";
      for (int shift = 60; shift >= 0; shift -= 4) part += hex[(bits >> shift) & 15];
    } else {
      const auto* p = sqlite3_value_text(argv[k]);
      part = "T" + std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(argv[k]))) + '\x02';
    }
    if (how & 1)
      for (char& c : part) c = static_cast<char>(255 - static_cast<unsigned char>(c));
    key += part;
  }
  sqlite3_result_text(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace sqlengine::fn
