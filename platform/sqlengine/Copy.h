#pragma once
// A database of its own from a copy of a database file: tests start from one file made once.
#include <memory>
#include <string>

struct sqlite3;

namespace sqlengine {

class Connection;

// Opens an in-memory database holding a copy of the database file at `path`, its image read
// whole; the file is only read, and nothing written to the copy reaches it.
// The copy's stored programs and triggers are loaded, as open() loads a file's. Throws
// Error when the file cannot be read.
std::shared_ptr<Connection> openCopy(const std::string& path);

// The database attached for `link` (Connection::attachLink) becomes a copy of the database file
// at `path`, read the same way. Throws Error when the file cannot be read or the link is not mapped.
void copyIntoLink(Connection& connection, const std::string& link, const std::string& path);

// The bytes of a database file, as loadImage takes them. Throws Error when the file cannot be
// read or is not a database.
std::string readImage(const std::string& path);

// Puts a copy of `image` in the place of the database `schema` ("main", or a link's) of `db`, in
// memory; the image's statements prepared before are prepared anew at their next step. False,
// with `db` unchanged, while a statement is still reading it.
bool loadImage(sqlite3* db, const char* schema, const std::string& image);

}  // namespace sqlengine
