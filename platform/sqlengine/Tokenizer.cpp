// Oracle SQL / PL/SQL tokenizer shared by the translator and the block interpreter.
#include <cstring>

#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"

namespace sqlengine {

namespace {
// Classes of bytes, from a table: the statement's bytes are read one by one, and the C
// library's classification is a call per byte. Bytes from 0x80 are parts of names.
enum : unsigned char { kSpace = 1, kDigit = 2, kStart = 4, kName = 8, kPair = 16 };
// One byte may carry several bits, so a single lookup answers each question about it. A digit is
// kDigit | kName: it may continue a name but not begin one. Bytes left at 0 end up as one-byte
// operators.
struct ByteClasses {
  unsigned char of[256] = {};
  constexpr ByteClasses() {
    for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) of[c] = kSpace;
    for (int c = '0'; c <= '9'; ++c) of[c] = kDigit | kName;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = of[c + 32] = kStart | kName;
    of[static_cast<int>('_')] = kStart | kName;
    // These continue a name but do not start one: A$B is one identifier, while $B is the operator
    // $ followed by B.
    of[static_cast<int>('$')] = of[static_cast<int>('#')] = kName;
    for (int c = 0x80; c < 256; ++c) of[c] = kStart | kName;
    for (int c : {'|', ':', '=', '<', '>', '!', '^', '.', '*'}) of[c] |= kPair;  // first of a two-byte operator
  }
};
constexpr ByteClasses kClasses;
// The unsigned parameter matters in these four helpers: byte 0xE9 must index entry 233, where a
// signed char would give -23.
inline bool isBlank(unsigned char c) { return kClasses.of[c] & kSpace; }
inline bool isDigit(unsigned char c) { return kClasses.of[c] & kDigit; }
inline bool identStart(unsigned char c) { return kClasses.of[c] & kStart; }
inline bool identChar(unsigned char c) { return kClasses.of[c] & kName; }
}  // namespace

// The word must be given in upper case, since an identifier's value is. Strings and quoted
// identifiers do not match, so 'BEGIN' or "BEGIN" is not taken for the keyword.
bool Token::is(const char* w) const {
  if (kind == TokenKind::Identifier) return value == w;
  if (kind == TokenKind::Operator) return text == w;
  return false;
}

std::vector<Token> tokenize(const std::string& sql) {
  std::vector<Token> out;
  tokenize(sql, out);
  return out;
}

// Each round of the loop consumes at least one byte and emits at most one token. The order of the
// branches matters: comments, numbers and binds are tried before the operators that share their
// first byte. Comments stay in the list, so callers must expect them. When an Error is thrown, the
// list holds the tokens read so far.
void tokenize(const std::string& sql, std::vector<Token>& out) {
  out.clear();
  // A guess at the token count that spares most regrowth; a denser text still grows the list.
  out.reserve(sql.size() / 2 + 4);
  const size_t n = sql.size();
  size_t i = 0;
  // Built in place: the list may hold tokens of an earlier statement's size. The texts are
  // appended to the new token's empty strings, the cheapest way into their own room.
  auto emplace = [&](TokenKind k, size_t start, size_t end) -> Token& {
    // The reference is good only until the next token is added, which may move the whole list.
    Token& t = out.emplace_back();
    t.kind = k;
    t.text.append(sql.data() + start, end - start);
    t.offset = start;
    return t;
  };
  // For tokens whose value starts as a copy of their text: numbers, operators, and identifiers
  // before they are raised to upper case.
  auto same = [](Token& t) -> Token& {
    t.value.append(t.text);
    return t;
  };
  auto push = [&](TokenKind k, size_t start, size_t end, std::string value) { emplace(k, start, end).value = std::move(value); };
  while (i < n) {
    unsigned char c = sql[i];
    if (isBlank(c)) { ++i; continue; }
    size_t start = i;
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      push(TokenKind::Comment, start, i, {});
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t e = sql.find("*/", i + 2);
      if (e == std::string::npos) throw Error(1742, "comment not terminated properly");
      i = e + 2;
      push(TokenKind::Comment, start, i, {});
      continue;
    }
    if (c == '\'') {
      std::string v;
      ++i;
      bool closed = false;
      while (i < n) {
        if (sql[i] == '\'') {
          // Two quotes in a row are one quote of the content: 'it''s' has the value it's, while
          // text keeps all seven bytes and the offsets still fit the source.
          if (i + 1 < n && sql[i + 1] == '\'') { v += '\''; i += 2; continue; }
          ++i;
          closed = true;
          break;
        }
        v += sql[i++];
      }
      if (!closed) throw Error(1756, "quoted string not properly terminated");
      push(TokenKind::String, start, i, std::move(v));
      continue;
    }
    if (c == '"') {
      // A doubled quote inside the name is one quote of the name.
      std::string v;
      size_t e = sql.find('"', i + 1);
      // For "a""b" the first round appends a, sees the doubled quote, adds one quote and moves
      // from behind the pair. The second round appends b and stops, as no further quote follows.
      for (size_t from = i + 1;; e = sql.find('"', e + 2)) {
        if (e == std::string::npos) throw Error(1740, "missing double quote in identifier");
        v.append(sql, from, e - from);
        if (e + 1 >= n || sql[e + 1] != '"') break;
        v += '"';
        from = e + 2;
      }
      i = e + 1;
      push(TokenKind::QuotedIdentifier, start, i, std::move(v));
      continue;
    }
    if (isDigit(c) || (c == '.' && i + 1 < n && isDigit((unsigned char)sql[i + 1]))) {
      while (i < n && isDigit((unsigned char)sql[i])) ++i;
      // A point followed by another point belongs to a range: 1..10 gives 1, the operator .. and
      // 10. Taking the first point here would leave 1. and .10 instead.
      if (i < n && sql[i] == '.' && !(i + 1 < n && sql[i + 1] == '.')) {
        ++i;
        while (i < n && isDigit((unsigned char)sql[i])) ++i;
      }
      if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (sql[j] == '+' || sql[j] == '-')) ++j;
        // The exponent is taken only when a digit follows. 1.5e-3 is one number, but 2e+x gives
        // the number 2, the identifier E and the operator +, because i has not moved yet.
        if (j < n && isDigit((unsigned char)sql[j])) {
          i = j;
          while (i < n && isDigit((unsigned char)sql[i])) ++i;
        }
      }
      same(emplace(TokenKind::Number, start, i));
      continue;
    }
    if (identStart(c)) {
      while (i < n && identChar((unsigned char)sql[i])) ++i;
      Token& t = same(emplace(TokenKind::Identifier, start, i));
      for (char& ch : t.value) ch = upperAscii(ch);
      continue;
    }
    // Digits count as name bytes here, so :1 is a bind. The = of := is no name byte, which leaves
    // the assignment to the operators below.
    if (c == ':' && i + 1 < n && (identChar((unsigned char)sql[i + 1]) || sql[i + 1] == '"')) {
      ++i;
      std::string name;
      if (sql[i] == '"') {
        size_t e = sql.find('"', i + 1);
        if (e == std::string::npos) throw Error(1740, "missing double quote in identifier");
        name = sql.substr(i + 1, e - i - 1);
        i = e + 1;
      } else {
        while (i < n && identChar((unsigned char)sql[i])) ++i;
        // start + 1 leaves the colon out of the name; the token's text keeps it.
        name = sql.substr(start + 1, i - start - 1);
      }
      push(TokenKind::Bind, start, i, Binds::key(name));
      continue;
    }
    if (c == '(') {
      // "(+)" with optional blanks is one token: the old outer-join marker.
      size_t j = i + 1;
      while (j < n && isBlank((unsigned char)sql[j])) ++j;
      if (j < n && sql[j] == '+') {
        size_t k = j + 1;
        while (k < n && isBlank((unsigned char)sql[k])) ++k;
        // i moves only once the closing parenthesis is seen. For (+5) nothing has been consumed,
        // and the ( goes on to become an operator of its own.
        if (k < n && sql[k] == ')') {
          i = k + 1;
          push(TokenKind::Operator, start, i, "(+)");
          continue;
        }
      }
    }
    static const char* twoChar[] = {"||", ":=", "=>", "<>", "!=", "^=", "<=", ">=", "..", "**"};
    bool matched = false;
    // The class bit spares the walk through the list for bytes such as a comma or a parenthesis.
    // The first byte of each entry in twoChar must carry kPair in ByteClasses, or that operator
    // would be split in two.
    if (i + 1 < n && (kClasses.of[c] & kPair)) {
      for (const char* op : twoChar) {
        if (sql[i] == op[0] && sql[i + 1] == op[1]) {
          i += 2;
          matched = true;
          break;
        }
      }
    }
    if (!matched) ++i;
    same(emplace(TokenKind::Operator, start, i));
  }
}

// Walks the text by nearly the same rules as tokenize but builds no tokens, so a change to what
// counts as a number, name or bind must be made in both. For x=5 and y='ab' the literals are {2,
// 1, 'i'} and {10, 4, 's'}, and the rest of the text is copied unchanged. After false the outputs
// may hold a part of the result and must not be used.
bool literalShape(const std::string& sql, std::string& shape, std::vector<Literal>& literals) {
  shape.clear();
  literals.clear();
  const size_t n = sql.size();
  const char* s = sql.data();
  // The mark itself in the text would make two different texts one shape.
  if (std::memchr(s, '\x02', n)) return false;
  size_t i = 0, copied = 0;  // sql[copied, i) is still to be copied into the shape
  size_t identEnd = SIZE_MAX;  // where the last identifier ended: N'x', q'x' are not plain texts
  // Must be called in ascending order of start: it copies the plain text since the last literal,
  // adds the mark and its kind, and moves copied behind the literal.
  auto literal = [&](size_t start, size_t end, char kind) {
    shape.append(s + copied, start - copied);
    shape += '\x02';
    shape += kind;
    copied = end;
    literals.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start), kind});
  };
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (isBlank(c)) { ++i; continue; }
    const size_t start = i;
    // Comments are passed over so that a digit or quote inside them is not taken for a literal;
    // their text stays in the shape.
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const size_t e = sql.find("*/", i + 2);
      if (e == std::string::npos) return false;
      i = e + 2;
    } else if (c == '\'') {
      ++i;
      for (;;) {
        if (i >= n) return false;
        if (s[i] == '\'') {
          if (i + 1 < n && s[i + 1] == '\'') { i += 2; continue; }
          ++i;
          break;
        }
        ++i;
      }
      // The length of '' is 2, so an empty text stays in the shape, and x = '' and x = 'a' get
      // different shapes.
      if (i - start > 2 && identEnd != start) literal(start, i, 's');
    } else if (c == '"') {
      // A doubled quote needs no care here: "a""b" is read as two names side by side, which covers
      // the same bytes.
      const size_t e = sql.find('"', i + 1);
      if (e == std::string::npos) return false;
      i = e + 1;
    } else if (c == '.' && i + 1 < n && s[i + 1] == '.') {
      i += 2;  // the range operator of FOR loops: ".5" after it is no number's start
    } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(static_cast<unsigned char>(s[i + 1])))) {
      bool whole = true;
      while (i < n && isDigit(static_cast<unsigned char>(s[i]))) ++i;
      if (i < n && s[i] == '.' && !(i + 1 < n && s[i + 1] == '.')) {
        whole = false;
        ++i;
        while (i < n && isDigit(static_cast<unsigned char>(s[i]))) ++i;
      }
      if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && isDigit(static_cast<unsigned char>(s[j]))) {
          whole = false;
          i = j;
          while (i < n && isDigit(static_cast<unsigned char>(s[i]))) ++i;
        }
      }
      // A whole number too long for 64 bits is the database's to read (it may become a real).
      if (!whole || i - start <= 18) literal(start, i, whole ? 'i' : 'r');
    } else if (identStart(c)) {
      while (i < n && identChar(static_cast<unsigned char>(s[i]))) ++i;
      // The name is passed as a whole, so the 1 of T1 is not taken for a literal.
      identEnd = i;
    } else if (c == ':' && i + 1 < n && (identChar(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '"')) {
      // The bind's name is skipped with its colon; otherwise the 1 of :1 would be cut out as a
      // number.
      ++i;
      if (s[i] == '"') {
        const size_t e = sql.find('"', i + 1);
        if (e == std::string::npos) return false;
        i = e + 1;
      } else {
        while (i < n && identChar(static_cast<unsigned char>(s[i]))) ++i;
      }
    } else {
      ++i;
    }
  }
  if (literals.empty()) return false;
  shape.append(s + copied, n - copied);
  return true;
}

// An unclosed comment gives false here rather than an error.
bool isBlock(const std::string& sql) {
  size_t i = 0, n = sql.size();
  while (i < n) {
    if (isBlank((unsigned char)sql[i])) { ++i; continue; }
    if (sql.compare(i, 2, "--") == 0) {
      while (i < n && sql[i] != '\n') ++i;
      continue;
    }
    if (sql.compare(i, 2, "/*") == 0) {
      size_t e = sql.find("*/", i + 2);
      if (e == std::string::npos) return false;
      i = e + 2;
      continue;
    }
    break;
  }
  auto word = [&](const char* w) {
    size_t len = std::strlen(w);
    if (i + len > n) return false;
    for (size_t k = 0; k < len; ++k)
      if (upperAscii(sql[i + k]) != w[k]) return false;
    // The word must end here: BEGIN; starts a block, BEGINNING does not.
    return i + len == n || !identChar((unsigned char)sql[i + len]);
  };
  return word("BEGIN") || word("DECLARE");
}

}  // namespace sqlengine
