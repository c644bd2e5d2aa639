#pragma once
// Anonymous PL/SQL blocks (BEGIN ... END; / DECLARE ... BEGIN ... END;).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sqlengine {
class Connection;
class Binds;
struct Value;

namespace plsql {
// Runs one block on the connection. Bind references (":x") read and write `binds`.
// Throws sqlengine::Error for a syntax error or an unhandled exception of the block.
int64_t runBlock(Connection& connection, const std::string& text, Binds& binds);
// Runs a block whose RETURN expr gives a value (the body of a stored function).
Value runFunctionBlock(Connection& connection, const std::string& text, Binds& binds);

// CREATE [OR REPLACE] FUNCTION / PROCEDURE / PACKAGE [BODY] / TRIGGER: keeps the source in
// the database and makes the programs callable. loadStored registers what a database holds.
void createStored(Connection& connection, const std::string& text);
void loadStored(Connection& connection);
// The session key holding the variable PKG.VAR / SCHEMA.PKG.VAR declared in a package's header (CREATE PACKAGE),
// the package initialised; none when there is no such variable.
std::optional<std::string> packageVariable(Connection& connection, const std::string& dotted);
std::string bindForColumn(bool isNew, const std::string& column);  // :NEW.col / :OLD.col in a trigger
}  // namespace plsql
}  // namespace sqlengine
