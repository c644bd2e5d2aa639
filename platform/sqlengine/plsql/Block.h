#pragma once
// Anonymous PL/SQL blocks (BEGIN ... END; / DECLARE ... BEGIN ... END;).
#include <cstdint>
#include <string>

namespace sqlengine {
class Connection;
class Binds;

namespace plsql {
// Runs one block on the connection. Bind references (":x") read and write `binds`.
// Throws sqlengine::Error for a syntax error or an unhandled exception of the block.
int64_t runBlock(Connection& connection, const std::string& text, Binds& binds);
}  // namespace plsql
}  // namespace sqlengine
