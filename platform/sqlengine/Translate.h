#pragma once
// Pieces of the Oracle-to-SQLite engine that the block interpreter and tools need beyond
// Engine.h: the tokenizer, calling a stored program, and the translation itself.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"

namespace sqlengine {

enum class TokenKind {
  Identifier,        // unquoted name; `value` is upper case
  QuotedIdentifier,  // "Name"; `value` is the name as written, without the quotes
  String,            // 'text'; `value` is the content with '' undoubled
  Number,            // 12, 1.5, .5, 1e3
  Bind,              // :name or :1; `value` is Binds::key of the name
  Operator,          // punctuation and operators: ( ) , . ; + - * / || = <> != ^= < > <= >= := => (+) @ %
  Comment,           // -- line or /* block */, kept so that callers may skip or keep them
};

struct Token {
  TokenKind kind = TokenKind::Operator;
  std::string text;   // exactly as in the source
  std::string value;  // normalised form (see TokenKind)
  size_t offset = 0;  // byte offset in the source
  uint32_t literal = 0;  // the statement's literal it is (1-based, see literalShape), 0 for others
  uint32_t write = 0;    // a bind written into a column: its column (1-based, translator's own)
  bool is(const char* upperWordOrOp) const;  // identifier (case-insensitive) or operator
};

// A literal of a statement: a text other than '' or a number, where the tokenizer finds it.
struct Literal {
  uint32_t offset = 0, length = 0;
  char kind = 0;  // 'i' a whole number of up to 18 digits, 'r' another number, 's' a text
};
// The statement's shape: its text with each literal replaced by a mark of its kind. Statements
// of one shape differ only in their literals. False when it has no literal (or cannot be read).
bool literalShape(const std::string& sql, std::string& shape, std::vector<Literal>& literals);

// Splits Oracle SQL or PL/SQL into tokens. Throws Error 1756 for a string left open.
std::vector<Token> tokenize(const std::string& sql);
void tokenize(const std::string& sql, std::vector<Token>& into);  // into a list, replacing its tokens

// Calls a stored program with its arguments in declaration order; missing trailing
// arguments take their defaults. OUT values are written back into `args`.
Value callProgram(Connection& connection, const Program& program, std::vector<Value>& args);
Rows callTableProgram(Connection& connection, const Program& program, std::vector<Value>& args);

// The SQLite text a statement becomes (for tools and tests; cached like execution).
std::string translateForSqlite(Connection& connection, const std::string& sql);

// True when the text (after blanks and comments) starts an anonymous block (BEGIN/DECLARE).
bool isBlock(const std::string& sql);

// Oracle's conversions under the session's NLS settings, shared with the block interpreter.
Value textToNumber(const std::string& text, const Nls& nls);   // ORA-01722 when not a number
Value textToDate(const std::string& text, const std::string& mask, const Nls& nls);  // ORA-018xx
std::string dateToText(double days, const std::string& mask, const Nls& nls);
std::string numberToText(const Value& number, const Nls& nls);  // TO_CHAR without a mask

}  // namespace sqlengine
