#pragma once
// Database links mapped to databases of their own. Without a mapping a link (`T@MASTER`,
// `pkg.p@MASTER`) is this database. Mapped, the database file at `path` (":memory:" for a new
// empty one) is attached under the link's name: tables, sequences and programs named with the
// link resolve there, a program called through it reads and writes that database's tables with
// that session's package state, and one transaction covers both databases. Over another server
// the server's own links serve and these do nothing.
#include <string>
#include <vector>

namespace sqlengine {

class Connection;

// Throws Error for a name that cannot be a link's, one already mapped, or a file that cannot be opened.
void attachLink(Connection& connection, const std::string& name, const std::string& path);
std::vector<std::string> links(Connection& connection);

}  // namespace sqlengine
