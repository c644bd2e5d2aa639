// Parser of anonymous blocks: statements into a tree, expressions and SQL kept as text with
// the block's names rewritten to binds.
#include "platform/sqlengine/plsql/Parser_p.h"

namespace sqlengine::plsql {

std::shared_ptr<const Unit> parse(const std::string& text) {
  Parser p(text);
  return p.run();
}

}  // namespace sqlengine::plsql
