#pragma once
// Shared helpers of the suite database tests.
#include <memory>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"

namespace suitedbtest {

// A value as the tables of expected rows spell it: NULL, numbers with '.', dates ISO,
// blobs as "BLOB" and their first four bytes in hex.
std::string show(const sqlengine::Value& v);

// The first row of a query, shown; empty when there is no row.
std::vector<std::string> firstRow(sqlengine::Connection& db, const std::string& sql,
                                  const sqlengine::Binds& binds = {});

// Every row of a query, one shown line per row with values separated by '|'.
std::vector<std::string> allRows(sqlengine::Connection& db, const std::string& sql);

// The schema with the demo installation on ":memory:".
std::shared_ptr<sqlengine::Connection> demoDatabase();

}  // namespace suitedbtest
