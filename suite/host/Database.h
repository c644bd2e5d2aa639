#pragma once
// The host's side of the embedded database: opening (or creating) the demo database and
// leaving the connection parameters in the session table for the module.
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace sqlengine {
class Connection;
}

namespace host {

// The company the host logs in to (the suite's DEFAULT COMPANY).
inline constexpr int kDefaultCompany = 1;

using Parameters = std::vector<std::pair<QString, QString>>;  // key, value in order

// Opens the database file; a missing or empty file is created with the schema and the demo
// installation. Throws std::runtime_error with the user's message when the file is not a
// database of the suite.
std::shared_ptr<sqlengine::Connection> OpenDatabase(const QString& path);

// The suite's log-in on the host's session: national-language settings and the company.
// The module relies on a handed-over session carrying both.
void PrepareSession(sqlengine::Connection& connection, int company);

// The connection's parameters as the host hands them over: server, user, company,
// language and the driver settings.
Parameters SessionParameters(const QString& server, sqlengine::Connection& connection, int language);

// One row per parameter in tavro.tavro_session, named "*BDE*" + key, in order of n_value.
void WriteSessionParameters(sqlengine::Connection& connection, const Parameters& parameters);

}  // namespace host
