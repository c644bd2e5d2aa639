#pragma once
// A database of its own from a copy of a database file: tests start from one file made once.
#include <memory>
#include <string>

namespace sqlengine {

class Connection;

// Opens an in-memory database holding a copy of the database file at `path`, made with
// SQLite's backup API; the file is only read, and nothing written to the copy reaches it.
// The copy's stored programs and triggers are loaded, as open() loads a file's. Throws
// Error when the file cannot be read.
std::shared_ptr<Connection> openCopy(const std::string& path);

// The database attached for `link` (Connection::attachLink) becomes a copy of the database file
// at `path`, read the same way. Throws Error when the file cannot be read or the link is not mapped.
void copyIntoLink(Connection& connection, const std::string& link, const std::string& path);

}  // namespace sqlengine
