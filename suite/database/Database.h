#pragma once
// Opening the suite's database file: the embedded default of the installation.
#include <memory>
#include <string>

namespace sqlengine {
class Connection;
}

namespace suite::database {

// Opens a database file (or ":memory:") with the stand-ins of the stored programs
// registered. A missing or empty file gets the schema when create is true; without
// create it is an error. Throws sqlengine::Error with a Portuguese message when the
// file cannot be opened or is not a database of the suite; the file is left untouched.
std::shared_ptr<sqlengine::Connection> openDatabase(const std::string& path, bool create);

// Maps the database link `link` to the suite's database file at `path` (Connection::attachLink):
// a missing or empty file gets the schema first. True when the file was made now (no row yet).
bool attachLinkedDatabase(sqlengine::Connection& connection, const std::string& link, const std::string& path);

}  // namespace suite::database
