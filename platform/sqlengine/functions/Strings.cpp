// Character functions with Oracle's rules: positions in characters, empty results are NULL.
#include <algorithm>
#include <cmath>

#include "platform/sqlengine/Translate.h"
#include "platform/sqlengine/functions/Support.h"

namespace sqlengine::fn {

namespace {
// Byte offsets of each character start, plus the end.
std::vector<size_t> charStarts(const std::string& s) {
  // A UTF-8 byte of the form 10xxxxxx continues a character; other bytes start one. The closing
  // end offset means n characters give n + 1 entries, so character k spans [r[k], r[k + 1]): "aé"
  // gives 0, 1, 3.
  std::vector<size_t> r;
  r.reserve(s.size() + 1);
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) r.push_back(i);
  r.push_back(s.size());
  return r;
}

// Upper/lower case for ASCII and the Latin-1 letters (á, ç, õ ...), as Portuguese text needs.
std::string mapCase(const std::string& s, bool toUpper) {
  // Each mapping replaces a byte by a byte, so the length and the character offsets stay the same.
  std::string r = s;
  for (size_t i = 0; i < r.size(); ++i) {
    unsigned char c = r[i];
    if (c < 0x80) {
      r[i] = toUpper ? upperAscii(r[i]) : lowerAscii(r[i]);
    } else if (c == 0xC3 && i + 1 < r.size()) {
      // After the lead byte 0xC3 the two cases lie 0x20 apart: é (0xA9) becomes É (0x89). The
      // excluded 0xB7 and 0x97 are the division and multiplication signs, which sit among the
      // letters; ß and ÿ fall outside the ranges, as their other case is not in this block.
      unsigned char d = r[i + 1];
      if (toUpper && d >= 0xA0 && d <= 0xBE && d != 0xB7) r[i + 1] = static_cast<char>(d - 0x20);
      if (!toUpper && d >= 0x80 && d <= 0x9E && d != 0x97) r[i + 1] = static_cast<char>(d + 0x20);
      // Skips the second byte, which has been handled with its lead byte.
      ++i;
    }
  }
  return r;
}

int64_t intArg(sqlite3_context* ctx, sqlite3_value* v) {
  return wholeCount(numberOf(ctx, v));
}

// Pads to `n` characters, not bytes. A length below 1 or an empty fill gives empty text, which the
// callers pass to `resultText` and so return as NULL.
std::string pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
  std::string s = textOf(ctx, argv[0]);
  int64_t n = intArg(ctx, argv[1]);
  std::string fill = argc > 2 ? textOf(ctx, argv[2]) : " ";
  if (n <= 0 || fill.empty()) return {};
  // Oracle's longest text (PL/SQL's 32767; SQL's own results stop at 4000 bytes on write).
  n = std::min<int64_t>(n, 32767);
  auto cs = charStarts(s);
  size_t len = cs.size() - 1;
  // Text already long enough is cut to its first `n` characters, for left padding as well as
  // right.
  if (static_cast<int64_t>(len) >= n) return s.substr(0, cs[static_cast<size_t>(n)]);
  auto fs = charStarts(fill);
  size_t flen = fs.size() - 1;
  std::string padding;
  // Repeats the fill character by character, so it may stop partway and a multi-byte character is
  // not split: LPAD('7', 4, 'ab') needs three and gives 'aba7'.
  for (size_t k = 0; k < static_cast<size_t>(n) - len; ++k) {
    size_t j = k % flen;
    padding += fill.substr(fs[j], fs[j + 1] - fs[j]);
  }
  return left ? padding + s : s + padding;
}

// Tests whether a character of `set` stands at byte `pos` of `s`. Whole characters are compared,
// so one byte of a longer character does not count. `len` is written only on true and tells the
// caller how far to move.
bool inSet(const std::string& set, const std::string& s, size_t pos, size_t& len) {
  auto ss = charStarts(set);
  for (size_t k = 0; k + 1 < ss.size(); ++k) {
    size_t l = ss[k + 1] - ss[k];
    if (s.compare(pos, l, set, ss[k], l) == 0) { len = l; return true; }
  }
  return false;
}

// `set` is a set of characters, not a word to remove: trimming 'xy' from the right of 'abcxyx'
// leaves 'abc'. If everything is trimmed, `b` meets `e` and the result is empty.
std::string trimSide(const std::string& s, const std::string& set, bool left, bool right) {
  size_t b = 0, e = s.size(), len = 0;
  if (left)
    while (b < e && inSet(set, s, b, len)) b += len;
  if (right) {
    while (e > b) {
      // Walks back over continuation bytes to the start of the last character, never past `b`, so
      // the right side is cut at character borders.
      size_t start = e - 1;
      while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
      if (!inSet(set, s.substr(start, e - start), 0, len)) break;
      e = start;
    }
  }
  return s.substr(b, e - b);
}
}  // namespace

void substr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string s = textOf(ctx, argv[0]);
  auto cs = charStarts(s);
  int64_t len = static_cast<int64_t>(cs.size()) - 1;
  int64_t start = intArg(ctx, argv[1]);
  // Position 0 counts as 1.
  if (start == 0) start = 1;
  // A negative start counts from the end: SUBSTR('hello', -3, 2) has start 5 - 3 + 1 = 3 and
  // returns 'll'.
  if (start < 0) start = len + start + 1;
  // A start outside the text on either side gives NULL; it is not moved to the nearest end.
  if (start < 1 || start > len) return sqlite3_result_null(ctx);
  int64_t count = argc > 2 ? intArg(ctx, argv[2]) : len;
  if (count < 1) return sqlite3_result_null(ctx);
  // A count that runs past the text is cut at its end. `start` is 1-based and `cs` 0-based, hence
  // the - 1; `end` may equal `len`, where `cs` holds the closing offset.
  int64_t end = std::min(len, start - 1 + count);
  resultText(ctx, s.substr(cs[static_cast<size_t>(start - 1)], cs[static_cast<size_t>(end)] - cs[static_cast<size_t>(start - 1)]));
}

void instr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string s = textOf(ctx, argv[0]), sub = textOf(ctx, argv[1]);
  int64_t pos = argc > 2 ? intArg(ctx, argv[2]) : 1;
  int64_t nth = argc > 3 ? intArg(ctx, argv[3]) : 1;
  if (pos == 0 || nth < 1) return sqlite3_result_int64(ctx, 0);
  auto cs = charStarts(s);
  int64_t len = static_cast<int64_t>(cs.size()) - 1;
  // Turns a byte offset found by `find` or `rfind` back into a 1-based character position, by
  // binary search in the ordered starts.
  auto charIndex = [&](size_t byte) {
    return static_cast<int64_t>(std::lower_bound(cs.begin(), cs.end(), byte) - cs.begin()) + 1;
  };
  if (pos > 0) {
    if (pos > len) return sqlite3_result_int64(ctx, 0);
    size_t from = cs[static_cast<size_t>(pos - 1)];
    for (;;) {
      size_t f = s.find(sub, from);
      if (f == std::string::npos) return sqlite3_result_int64(ctx, 0);
      if (--nth == 0) return sqlite3_result_int64(ctx, charIndex(f));
      // Moves on by one byte, not by the length of `sub`, so overlapping matches count: the second
      // 'aa' in 'aaa' is at 2.
      from = f + 1;
    }
  }
  // Negative start: search backwards from that position counted from the end.
  int64_t startChar = len + pos + 1;
  // The start lies before the first character when the negative position exceeds the length.
  if (startChar < 1) return sqlite3_result_int64(ctx, 0);
  size_t from = cs[static_cast<size_t>(startChar - 1)];
  for (;;) {
    // `rfind` takes matches that begin at or before `from`: INSTR('abcabc', 'c', -4) starts at
    // character 6 - 4 + 1 = 3 and finds the 'c' there.
    size_t f = s.rfind(sub, from);
    if (f == std::string::npos) return sqlite3_result_int64(ctx, 0);
    if (--nth == 0) return sqlite3_result_int64(ctx, charIndex(f));
    // At offset 0 nothing lies further left, and `f - 1` would wrap to the largest size and start
    // again from the end.
    if (f == 0) return sqlite3_result_int64(ctx, 0);
    from = f - 1;
  }
}

void lpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  resultText(ctx, pad(ctx, argc, argv, true));
}
void rpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  resultText(ctx, pad(ctx, argc, argv, false));
}

void length(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  // A BLOB is measured in bytes; text is measured in characters.
  if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) return sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
  std::string s = textOf(ctx, argv[0]);
  if (s.empty()) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, static_cast<int64_t>(charStarts(s).size() - 1));
}

void upper(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  resultText(ctx, mapCase(textOf(ctx, argv[0]), true));
}
void lower(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  resultText(ctx, mapCase(textOf(ctx, argv[0]), false));
}

void trim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  // Without a second argument only blanks are trimmed; tabs and line breaks stay.
  resultText(ctx, trimSide(textOf(ctx, argv[0]), argc > 1 ? textOf(ctx, argv[1]) : " ", true, true));
}
void ltrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  resultText(ctx, trimSide(textOf(ctx, argv[0]), argc > 1 ? textOf(ctx, argv[1]) : " ", true, false));
}
void rtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  resultText(ctx, trimSide(textOf(ctx, argv[0]), argc > 1 ? textOf(ctx, argv[1]) : " ", false, true));
}

void replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // Each argument is tested by itself because NULL means different things here: a NULL text gives
  // NULL, a NULL search changes nothing, and a missing or NULL replacement deletes the matches.
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  std::string s = textOf(ctx, argv[0]);
  std::string from = isNull(argv[1]) ? "" : textOf(ctx, argv[1]);
  std::string to = argc > 2 && !isNull(argv[2]) ? textOf(ctx, argv[2]) : "";
  // An empty search text would be found at the same place forever, since `p` would not advance.
  if (from.empty()) return resultText(ctx, s);
  std::string r;
  size_t p = 0;
  for (;;) {
    size_t f = s.find(from, p);
    if (f == std::string::npos) break;
    r.append(s, p, f - p);
    r += to;
    // Goes on after the match in the source, so inserted text is not searched again: replacing
    // 'aa' by 'a' in 'aaa' gives 'aa'.
    p = f + from.size();
  }
  r.append(s, p, std::string::npos);
  resultText(ctx, r);
}

void initcap(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  // Everything is lowered first; the loop then raises just the first letter of each word.
  std::string s = mapCase(textOf(ctx, argv[0]), false);
  bool start = true;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    // Digits count as part of a word, so '3rd' keeps its small r. Bytes from 0x80 up count as
    // letters, which keeps accented characters inside their word.
    bool letter = std::isalnum(c) || c >= 0x80;
    if (letter && start) {
      if (c < 0x80) s[i] = upperAscii(s[i]);
      else if (c == 0xC3 && i + 1 < s.size()) {
        std::string one = mapCase(s.substr(i, 2), true);
        // Only the second byte is copied, as the lead byte 0xC3 is common to both cases.
        s[i + 1] = one[1];
      }
    }
    // Continuation bytes leave `start` alone; the lead byte has already decided for the whole
    // character.
    if ((c & 0xC0) != 0x80) start = !letter;
  }
  resultText(ctx, s);
}

void chr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  int64_t code = intArg(ctx, argv[0]);
  std::string r;
  if (code < 0x80) r += static_cast<char>(code);
  else if (code < 0x800) {
    // Writes the code as UTF-8, six bits in each continuation byte: 233 gives 0xC0 | 3 = 0xC3 and
    // 0x80 | 41 = 0xA9, which is é.
    r += static_cast<char>(0xC0 | (code >> 6));
    r += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    r += static_cast<char>(0xE0 | (code >> 12));
    r += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (code & 0x3F));
  }
  // The zero character is passed with its length of 1, since a length measured up to the
  // terminator would be 0.
  if (code == 0) return sqlite3_result_text(ctx, "\0", 1, SQLITE_TRANSIENT);
  resultText(ctx, r);
}

void ascii(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string s = textOf(ctx, argv[0]);
  if (s.empty()) return sqlite3_result_null(ctx);
  unsigned char c = s[0];
  int64_t code = c;
  // Reverses the two-byte form written by `chr`: 0xC3 0xA9 gives (3 << 6) | 41 = 233.
  if (c >= 0xC0 && s.size() >= 2) code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[1]) & 0x3F);
  sqlite3_result_int64(ctx, code);
}

void translate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string s = textOf(ctx, argv[0]), from = textOf(ctx, argv[1]), to = textOf(ctx, argv[2]);
  auto fs = charStarts(from), ts = charStarts(to), ss = charStarts(s);
  std::string r;
  for (size_t k = 0; k + 1 < ss.size(); ++k) {
    std::string ch = s.substr(ss[k], ss[k + 1] - ss[k]);
    bool mapped = false;
    // The first occurrence in `from` decides, so a character repeated there has no further effect.
    for (size_t j = 0; j + 1 < fs.size(); ++j) {
      if (from.compare(fs[j], fs[j + 1] - fs[j], ch) == 0) {
        // Characters of `from` with no partner in `to` are dropped: TRANSLATE('abc', 'ab', 'x')
        // gives 'xc'. The + 1 allows for the closing offset in `ts`.
        if (j + 1 < ts.size()) r += to.substr(ts[j], ts[j + 1] - ts[j]);
        mapped = true;
        break;
      }
    }
    if (!mapped) r += ch;
  }
  resultText(ctx, r);
}

// NULL arguments are skipped rather than making the result NULL; if nothing is left, the empty
// text is returned as NULL.
void concat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string r;
  for (int i = 0; i < argc; ++i)
    if (!isNull(argv[i])) r += textOf(ctx, argv[i]);
  resultText(ctx, r);
}

}  // namespace sqlengine::fn
