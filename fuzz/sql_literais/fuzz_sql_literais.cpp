// Any text: the literals of its shape are the tokenizer's literals, at the same places, and
// the shape with each literal put back is the text itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sqlengine/Translate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  std::string shape;
  std::vector<sqlengine::Literal> literals;
  const bool found = sqlengine::literalShape(sql, shape, literals);
  if (sql.find('\x02') != std::string::npos) {  // the shape's mark: such a text has no shape
    if (found) std::abort();
    return 0;
  }
  std::vector<sqlengine::Token> tokens;
  try {
    tokens = sqlengine::tokenize(sql);
  } catch (const sqlengine::Error&) {
    if (found) std::abort();  // the tokenizer refuses it: no shape either
    return 0;
  }
  std::vector<sqlengine::Literal> expected;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const sqlengine::Token& k = tokens[i];
    const bool afterName = i > 0 && tokens[i - 1].kind == sqlengine::TokenKind::Identifier &&
                           tokens[i - 1].offset + tokens[i - 1].text.size() == k.offset;
    if (k.kind == sqlengine::TokenKind::String && !k.value.empty() && !afterName)
      expected.push_back({uint32_t(k.offset), uint32_t(k.text.size()), 's'});
    if (k.kind == sqlengine::TokenKind::Number) {
      const bool whole = k.text.find_first_not_of("0123456789") == std::string::npos;
      if (!whole || k.text.size() <= 18) expected.push_back({uint32_t(k.offset), uint32_t(k.text.size()), whole ? 'i' : 'r'});
    }
  }
  if (found != !expected.empty() || literals.size() != (found ? expected.size() : 0)) std::abort();
  if (!found) return 0;
  std::string back;
  size_t at = 0;
  for (size_t k = 0; k < literals.size(); ++k) {
    const sqlengine::Literal& l = literals[k];
    if (l.offset != expected[k].offset || l.length != expected[k].length || l.kind != expected[k].kind) std::abort();
    const size_t mark = shape.find('\x02', at);
    if (mark == std::string::npos || mark + 1 >= shape.size() || shape[mark + 1] != l.kind) std::abort();
    back += shape.substr(at, mark - at);
    back += sql.substr(l.offset, l.length);
    at = mark + 2;
  }
  back += shape.substr(at);
  if (back != sql) std::abort();
  return 0;
}
