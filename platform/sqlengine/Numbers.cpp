// Decimal text and rounding of numbers as Oracle's NUMBER does them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"

namespace sqlengine {

namespace {
// Digits of |x| to 15 significant places: doubles carry no more, and the noise of binary
// fractions (2.675 is 2.67499999...) lies beyond them.
struct Decimal {
  bool negative = false;
  std::string digits;  // without leading zeros, at least one digit
  int exponent = 0;    // value = 0.digits * 10^exponent
};

Decimal toDecimal(double x) {
  Decimal r;
  r.negative = std::signbit(x) && x != 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
  // d.dddddddddddddde±XX
  std::string mant;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') mant += *p;
  int e = std::atoi(p + 1);
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  r.digits = mant;
  r.exponent = e + 1;
  if (r.digits == "0") r.exponent = 0, r.negative = false;
  return r;
}

std::string plain(const Decimal& d) {
  if (d.digits == "0") return "0";
  std::string s;
  if (d.negative) s += '-';
  if (d.exponent <= 0) {
    s += "0.";
    s.append(static_cast<size_t>(-d.exponent), '0');
    s += d.digits;
  } else if (static_cast<size_t>(d.exponent) >= d.digits.size()) {
    s += d.digits;
    s.append(static_cast<size_t>(d.exponent) - d.digits.size(), '0');
  } else {
    s += d.digits.substr(0, static_cast<size_t>(d.exponent));
    s += '.';
    s += d.digits.substr(static_cast<size_t>(d.exponent));
  }
  return s;
}

double adjust(double x, int places, bool round) {
  if (!std::isfinite(x) || x == 0) return x;
  Decimal d = toDecimal(x);
  int keep = d.exponent + places;  // digits kept
  if (keep >= static_cast<int>(d.digits.size())) return x;
  if (keep < 0) return 0;
  bool up = round && d.digits[static_cast<size_t>(keep)] >= '5';
  std::string kept = d.digits.substr(0, static_cast<size_t>(keep));
  if (up) {
    int k = keep - 1;
    while (k >= 0 && kept[static_cast<size_t>(k)] == '9') kept[static_cast<size_t>(k--)] = '0';
    if (k < 0) {
      kept.insert(kept.begin(), '1');
      d.exponent += 1;
    } else {
      kept[static_cast<size_t>(k)] += 1;
    }
  }
  if (kept.empty()) return 0;
  d.digits = kept;
  return std::strtod(plain(d).c_str(), nullptr);
}
}  // namespace

std::string formatDecimal(double x) {
  // Oracle's numbers stay below 1E126: beyond, or an infinity of the arithmetic, is an overflow.
  if (!(std::fabs(x) < 1e126)) throw Error(1426, "numeric overflow");
  if (x == std::trunc(x) && std::fabs(x) < 9e15) return std::to_string(static_cast<int64_t>(x));
  return plain(toDecimal(x));
}

double roundDecimal(double x, int places) { return adjust(x, places, true); }
double truncDecimal(double x, int places) { return adjust(x, places, false); }

Value textToNumber(const std::string& text, const Nls& nls) {
  char dec = nls.numericCharacters.empty() ? '.' : nls.numericCharacters[0];
  size_t b = 0, e = text.size();
  while (b < e && std::isspace((unsigned char)text[b])) ++b;
  while (e > b && std::isspace((unsigned char)text[e - 1])) --e;
  if (b == e) return Value::null();
  std::string s = text.substr(b, e - b);
  // Only the session's decimal character separates the fraction: '12.5' under a decimal
  // comma is not a number, as in Oracle.
  std::string norm;
  for (char c : s) {
    if (c == dec) norm += '.';
    else if (c == '.') throw Error(1722, "invalid number");
    else norm += c;
  }
  const char* first = norm.c_str();
  const char* last = first + norm.size();
  if (*first == '+') ++first;
  double d = 0;
  auto [ptr, ec] = std::from_chars(first, last, d);
  if (ec != std::errc() || ptr != last) throw Error(1722, "invalid number");
  if (d == std::trunc(d) && std::fabs(d) < 9e15) return Value::integer(static_cast<int64_t>(d));
  return Value::number(d);
}

std::string numberToText(const Value& v, const Nls& nls) {
  if (v.isNull()) return {};
  std::string s = v.type == Type::Integer ? std::to_string(v.i) : formatDecimal(v.asDouble());
  char dec = nls.numericCharacters.empty() ? '.' : nls.numericCharacters[0];
  if (dec != '.')
    for (char& c : s)
      if (c == '.') c = dec;
  // Oracle writes fractions without the leading zero: ,5 and -,5.
  if (s.size() > 1 && s[0] == '0' && s[1] == dec) s.erase(0, 1);
  else if (s.size() > 2 && s[0] == '-' && s[1] == '0' && s[2] == dec) s.erase(1, 1);
  return s;
}

// TO_CHAR(number, mask): 9 0 . , D G FM and a leading sign position.
std::string formatNumberMask(double x, const std::string& maskIn, const Nls& nls) {
  std::string mask = upperAscii(maskIn);
  bool fm = false;
  if (mask.rfind("FM", 0) == 0) { fm = true; mask.erase(0, 2); }
  if (mask == "RN") {  // Roman numerals, 1 to 3999, in 15 places unless FM
    double n = std::round(x);
    if (n < 1 || n > 3999) return std::string(15, '#');
    static const std::pair<int, const char*> numerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
                                                           {100, "C"},  {90, "XC"},  {50, "L"},  {40, "XL"},
                                                           {10, "X"},   {9, "IX"},   {5, "V"},   {4, "IV"}, {1, "I"}};
    std::string r;
    int v = static_cast<int>(n);
    for (const auto& [value, text] : numerals)
      for (; v >= value; v -= value) r += text;
    if (maskIn.size() >= 2 && maskIn[maskIn.size() - 1] == 'n')
      for (char& c : r) c = lowerAscii(c);
    return fm ? r : std::string(15 - r.size(), ' ') + r;
  }
  // MI: the sign after the digits, a blank for positive values.
  if (mask.size() > 2 && mask.ends_with("MI")) {
    mask.resize(mask.size() - 2);
    std::string body = formatNumberMask(std::fabs(x), (fm ? "FM" : "") + mask, nls);
    if (body.find('#') != std::string::npos) return std::string(mask.size() + 1, '#');
    const size_t width = body.size();
    body.erase(0, std::min(body.find_first_not_of(' '), body.size()));
    bool negative = x < 0 && roundDecimal(x, 15) != 0;
    std::string signed_ = body + (negative ? "-" : fm ? "" : " ");
    if (fm || signed_.size() >= width) return signed_;
    return std::string(width - signed_.size(), ' ') + signed_;
  }
  // EEEE: scientific notation, the mantissa written by the rest of the mask.
  if (mask.size() > 4 && mask.ends_with("EEEE")) {
    mask.resize(mask.size() - 4);
    size_t dot = mask.find_first_of(".D");
    int fracDigits = 0;
    if (dot != std::string::npos)
      for (size_t k = dot + 1; k < mask.size(); ++k) fracDigits += mask[k] == '9' || mask[k] == '0';
    int exponent = x == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(x))));
    double mantissa = roundDecimal(x / std::pow(10.0, exponent), fracDigits);
    if (std::fabs(mantissa) >= 10) {
      ++exponent;
      mantissa = roundDecimal(x / std::pow(10.0, exponent), fracDigits);
    }
    std::string e = std::to_string(std::abs(exponent));
    if (e.size() < 2) e.insert(0, "0");
    // Oracle leaves one more place before the mantissa than its mask shows.
    return (fm ? "" : " ") + formatNumberMask(mantissa, (fm ? "FM" : "") + mask, nls) + "E" + (exponent < 0 ? "-" : "+") + e;
  }
  // S at either end: the sign, + or -; L: the local currency (the session is Brazilian).
  if (!mask.empty() && (mask.front() == 'S' || mask.back() == 'S')) {
    bool front = mask.front() == 'S';
    mask.erase(front ? 0 : mask.size() - 1, 1);
    std::string body = formatNumberMask(std::fabs(x), (fm ? "FM" : "") + mask, nls);
    if (body.find('#') != std::string::npos) return std::string(mask.size() + 1, '#');
    const size_t width = body.size();  // the sign takes the place left for it
    body.erase(0, std::min(body.find_first_not_of(' '), body.size()));
    std::string sign = x < 0 && roundDecimal(x, 15) != 0 ? "-" : "+";
    std::string signed_ = front ? sign + body : body + sign;
    if (fm || signed_.size() >= width) return signed_;
    return std::string(width - signed_.size(), ' ') + signed_;
  }
  if (size_t l = mask.find('L'); l != std::string::npos) {
    mask.erase(l, 1);
    std::string body = formatNumberMask(x, "FM" + mask, nls);
    std::string money = l == 0 ? "R$" + body : body + "R$";
    if (fm) return money;
    std::string full = formatNumberMask(x, mask, nls);
    return money.size() < full.size() + 2 ? std::string(full.size() + 2 - money.size(), ' ') + money : money;
  }
  char dec = nls.numericCharacters.size() > 0 ? nls.numericCharacters[0] : '.';
  char grp = nls.numericCharacters.size() > 1 ? nls.numericCharacters[1] : ',';
  size_t dpos = mask.find_first_of(".D");
  std::string intMask = dpos == std::string::npos ? mask : mask.substr(0, dpos);
  std::string fracMask = dpos == std::string::npos ? "" : mask.substr(dpos + 1);
  int fracDigits = 0;
  for (char c : fracMask) fracDigits += (c == '9' || c == '0');
  double r = roundDecimal(std::fabs(x), fracDigits);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", fracDigits, r);
  std::string num = buf;
  std::string ip = num.substr(0, num.find('.'));
  std::string fp = fracDigits ? num.substr(num.find('.') + 1) : "";
  if (fm) {
    // FM drops the trailing zeros that fall on 9 positions of the fraction.
    std::string digitsMask;
    for (char c : fracMask)
      if (c == '9' || c == '0') digitsMask += c;
    while (!fp.empty() && fp.back() == '0' && digitsMask[fp.size() - 1] == '9') fp.pop_back();
  }
  if (ip == "0") ip.clear();
  int intSlots = 0;
  for (char c : intMask) intSlots += (c == '9' || c == '0');
  if (static_cast<int>(ip.size()) > intSlots) return std::string(mask.size() + 1, '#');
  // Fill the integer part from the right.
  std::string out;
  int di = static_cast<int>(ip.size()) - 1;
  size_t firstZero = intMask.find('0');
  for (int k = static_cast<int>(intMask.size()) - 1; k >= 0; --k) {
    char c = intMask[static_cast<size_t>(k)];
    if (c == '9' || c == '0') {
      if (di >= 0) out += ip[static_cast<size_t>(di--)];
      else if (c == '0' || (firstZero != std::string::npos && static_cast<size_t>(k) > firstZero))
        out += '0';
      else
        out += ' ';
    } else if (c == ',' || c == 'G') {
      out += c == 'G' ? '\x01' : '\x02';  // settled below, once the digits to its left are known
    } else {
      out += c;
    }
  }
  std::string intText(out.rbegin(), out.rend());
  // A group mark prints only after a digit, a forced zero included.
  bool digitBefore = false;
  for (char& c : intText) {
    if (c == '\x01' || c == '\x02') c = digitBefore ? (c == '\x01' ? grp : ',') : ' ';
    else if (c != ' ') digitBefore = true;
  }
  // Blanks left of the first digit become the padding; a group mark there is dropped too.
  size_t firstDigit = intText.find_first_not_of(' ');
  std::string lead = intText.substr(0, firstDigit == std::string::npos ? intText.size() : firstDigit);
  std::string body = firstDigit == std::string::npos ? "" : intText.substr(firstDigit);
  if (body.empty() && fracDigits == 0) body = "0";
  std::string result = body;
  if (dpos != std::string::npos) {
    result += mask[dpos] == 'D' ? dec : '.';
    result += fp;
  }
  std::string sign = x < 0 && r != 0 ? "-" : (fm ? "" : " ");
  if (fm) return sign + result;
  return lead + sign + result;
}

}  // namespace sqlengine
