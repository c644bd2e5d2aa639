#pragma once
// The suite's schema and its demo installation, made once per build tree and copied into
// each test's database. The first test that needs them fills two database files under the
// build tree, named by a hash of the schema, demo and engine sources (a change to any of
// them makes them anew); every test then starts from its own copy (the file's image loaded into
// its in-memory database, or a copy of the file), so no test sees another's writes.
#include <memory>
#include <string>

namespace sqlengine {
class Connection;
}

namespace tavrotest {

// How FillDemo put the rows in.
enum class DemoFill { Copied, RowByRow };

// A database as suite::database::openDatabase(":memory:", true) opens it: the schema and the
// stored programs, no row.
std::shared_ptr<sqlengine::Connection> NewDatabase();

// Fills `db` with the demo installation, as suite::database::fillDemo does. A database that
// holds only what openDatabase or NewDatabase made (no row nor table of the test's own) takes
// a copy of the cached demo; any other (rows of the test's own, an open transaction,
// another server) is filled row by row, and so is every one under TAVRO_DEMO_CACHE=0.
DemoFill FillDemo(sqlengine::Connection& db);

// A database as suite::database::openDatabase(":memory:", true) opens it, with the demo.
std::shared_ptr<sqlengine::Connection> DemoDatabase();

// The demo in a database file of the test's own at `path` (replaced when present), opened
// as the suite opens its files.
std::shared_ptr<sqlengine::Connection> DemoDatabaseFile(const std::string& path);

// Maps the database link "MASTER" of `db` to an in-memory database of its own with the schema
// and the master's demo rows (suite::database::fillMasterDemo).
void AttachMaster(sqlengine::Connection& db);

// The cached file, made when missing. Read it only: every test copies from it.
const std::string& DemoCacheFile();

}  // namespace tavrotest
