// REGEXP_LIKE, REGEXP_SUBSTR, REGEXP_INSTR, REGEXP_REPLACE and NUMTODSINTERVAL. Patterns are
// POSIX extended as Oracle reads them; match flags 'i' (ignore case), 'c', 'n' (. matches a
// line break) and 'm' (^ and $ at every line).
#include <regex>
#include <unordered_map>

#include "platform/sqlengine/functions/Support.h"

namespace sqlengine::fn {

namespace {
// Keeps compiled patterns per thread, so no lock is needed. The reference points into the cache
// and ends when a later call clears it; use it before asking for another pattern.
const std::regex& compiled(const std::string& pattern, const std::string& flags) {
  static thread_local std::unordered_map<std::string, std::regex> cache;
  // The separator keeps flags and pattern apart: flags "i" with pattern "x" must not share a key
  // with no flags and pattern "ix".
  std::string key = flags + '\x01' + pattern;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto options = std::regex::ECMAScript;
  bool multiline = false;
  // Flags apply from left to right, so the last of 'i' and 'c' wins: "ic" respects case.
  for (char f : flags) {
    if (f == 'i') options |= std::regex::icase;
    if (f == 'c') options &= ~std::regex::icase;
    if (f == 'm') multiline = true;
  }
  if (multiline) options |= std::regex::multiline;
  try {
    // The whole cache is dropped once it has grown past 256 entries, which bounds the memory used
    // by patterns built at run time. It has to happen before the insertion, or the new entry would
    // go too.
    if (cache.size() > 256) cache.clear();
    return cache.emplace(key, std::regex(pattern, options)).first->second;
  } catch (const std::regex_error&) {
    throw Error(12726, "unmatched bracket in regular expression");
  }
}

// A missing optional argument and a NULL one both read as empty text.
std::string arg(sqlite3_context* ctx, int argc, sqlite3_value** argv, int i) {
  return i < argc && !isNull(argv[i]) ? textOf(ctx, argv[i]) : std::string();
}
// A missing or NULL argument takes the default, so a caller can pass NULL to reach a later
// argument.
int64_t intArg(sqlite3_context* ctx, int argc, sqlite3_value** argv, int i, int64_t dflt) {
  return i < argc && !isNull(argv[i]) ? wholeCount(numberOf(ctx, argv[i])) : dflt;
}

// The occurrence-th match at or after position (1-based); false when there is none.
bool nth(const std::string& s, const std::regex& re, int64_t position, int64_t occurrence, std::smatch& m) {
  if (position < 1 || occurrence < 1) throw Error(1428, "argument is out of range");
  // A position just past the last byte is still searched, as a pattern that accepts empty text can
  // match there.
  if (static_cast<size_t>(position - 1) > s.size()) return false;
  auto from = s.begin() + (position - 1);
  for (int64_t k = 0; k < occurrence; ++k) {
    // `m` holds iterators into `s`, so the caller must keep the string alive and unchanged while
    // it reads the match.
    if (!std::regex_search(from, s.end(), m, re)) return false;
    // The next search starts where this match ended, so matches do not overlap. An empty match has
    // to step one byte further, or the same place would be found again; at the end there is
    // nowhere to step.
    from = m[0].second == m[0].first ? (m[0].second == s.end() ? s.end() : m[0].second + 1) : m[0].second;
    // Once an empty match has brought the search to the end, `from` cannot move and the same empty
    // match would be counted on each pass.
    if (k + 1 < occurrence && from == s.end() && m[0].length() == 0) return false;
  }
  return true;
}
}  // namespace

void regexpLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  std::string s = textOf(ctx, argv[0]);
  // The pattern may match anywhere in the text; it has to anchor itself with ^ and $ to cover the
  // whole. The result is 1 or 0.
  sqlite3_result_int(ctx, std::regex_search(s, compiled(textOf(ctx, argv[1]), arg(ctx, argc, argv, 2))));
}

// REGEXP_SUBSTR(s, pattern [, position [, occurrence [, flags [, subexpression]]]])
void regexpSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  // Held in a local because `m` points into it until the result is written.
  std::string s = textOf(ctx, argv[0]);
  std::smatch m;
  if (!nth(s, compiled(textOf(ctx, argv[1]), arg(ctx, argc, argv, 4)), intArg(ctx, argc, argv, 2, 1),
           intArg(ctx, argc, argv, 3, 1), m))
    return sqlite3_result_null(ctx);
  size_t sub = static_cast<size_t>(intArg(ctx, argc, argv, 5, 0));
  // Subexpression 0 is the whole match, and `m.size()` is the number of groups plus one. A
  // negative number becomes a huge one in the cast, so this test turns it away too.
  if (sub >= m.size()) return sqlite3_result_null(ctx);
  // A group that took no part in the match yields empty text, which `resultText` returns as NULL.
  resultText(ctx, m[sub].str());
}

// REGEXP_INSTR(s, pattern [, position [, occurrence [, return_option [, flags [, subexpression]]]]])
void regexpInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  std::string s = textOf(ctx, argv[0]);
  std::smatch m;
  // The flags are argument 5 here, not 4 as in `regexpSubstr`, because the return option comes
  // before them.
  if (!nth(s, compiled(textOf(ctx, argv[1]), arg(ctx, argc, argv, 5)), intArg(ctx, argc, argv, 2, 1),
           intArg(ctx, argc, argv, 3, 1), m))
    return sqlite3_result_int64(ctx, 0);
  size_t sub = static_cast<size_t>(intArg(ctx, argc, argv, 6, 0));
  if (sub >= m.size()) return sqlite3_result_int64(ctx, 0);
  bool after = intArg(ctx, argc, argv, 4, 0) != 0;
  // Option 0 gives the start of the match, another value the place after it: for 'b' in 'abc' the
  // offsets 1 and 2 become 2 and 3.
  auto at = (after ? m[sub].second : m[sub].first) - s.begin();
  sqlite3_result_int64(ctx, static_cast<int64_t>(at) + 1);
}

// REGEXP_REPLACE(s, pattern [, replacement [, position [, occurrence [, flags]]]]); \n in the
// replacement names a subexpression.
void regexpReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  // With no pattern there is nothing to replace, so the first argument comes back as it is.
  if (isNull(argv[1])) return sqlite3_result_value(ctx, argv[0]);
  std::string s = textOf(ctx, argv[0]);
  std::string with;
  // Translates the replacement to the library's format, where '$' is special. Literal dollars must
  // be doubled before the next loop adds its own: "\2-\1" becomes "$2-$1", while "$5" becomes
  // "$$5" and prints as "$5".
  for (char c : arg(ctx, argc, argv, 2)) with += c == '$' ? std::string("$$") : std::string(1, c);
  for (size_t k = 0; k + 1 < with.size(); ++k)
    if (with[k] == '\\' && std::isdigit(static_cast<unsigned char>(with[k + 1]))) with[k] = '$';
  const std::regex& re = compiled(textOf(ctx, argv[1]), arg(ctx, argc, argv, 5));
  // Occurrence defaults to 0, which here means every match, unlike the 1 used by the other
  // functions.
  int64_t position = intArg(ctx, argc, argv, 3, 1), occurrence = intArg(ctx, argc, argv, 4, 0);
  if (position < 1 || occurrence < 0) throw Error(1428, "argument is out of range");
  // The text before `position` is copied and never searched: position 3 of "abcabc" leaves "ab" as
  // head and "cabc" as tail. A position past the end makes the tail empty.
  std::string head = s.substr(0, std::min(s.size(), static_cast<size_t>(position - 1)));
  std::string tail = s.substr(head.size());
  std::string out;
  if (occurrence == 0) {
    out = std::regex_replace(tail, re, with);
  } else {
    std::smatch m;
    // Searches from 1 because the tail already starts at `position`. Without an n-th match the
    // text returns unchanged.
    if (!nth(tail, re, 1, occurrence, m)) return resultText(ctx, s);
    // `m.format` expands the group references for this one match; the text on both sides is kept.
    out = std::string(tail.cbegin(), m[0].first) + m.format(with) + std::string(m[0].second, tail.cend());
  }
  resultText(ctx, head + out);
}

// NUMTODSINTERVAL(n, 'DAY' | 'HOUR' | 'MINUTE' | 'SECOND'): in days, as date arithmetic counts.
void numToDsInterval(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  std::string unit = upperAscii(textOf(ctx, argv[1]));
  double n = numberOf(ctx, argv[0]);
  // `per` is how many of the unit make a day, so 36 hours give 36 / 24 = 1.5. An unknown unit
  // leaves 0, which the next line rejects before it could be a divisor.
  double per = unit == "DAY" ? 1 : unit == "HOUR" ? 24 : unit == "MINUTE" ? 1440 : unit == "SECOND" ? 86400 : 0;
  if (per == 0) throw Error(1760, "illegal argument for function");
  resultNumber(ctx, n / per);
}

}  // namespace sqlengine::fn
