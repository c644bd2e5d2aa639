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

// The point-of-sale connection on the database file `OpenDatabase` opened: a session of its own,
// logged in as the host's. The file goes to write-ahead logging, so that cursors left open on
// either session never hold the other's commits. Throws std::runtime_error with the user's message.
std::shared_ptr<sqlengine::Connection> OpenPointOfSale(const QString& path, int company);

// Connects to a database server through an ODBC data source ("DSN=TAVRO" or a whole
// connection string) as `user`; makes nothing on it. Throws std::runtime_error with the user's
// message naming the data source, never the password.
std::shared_ptr<sqlengine::Connection> OpenServer(const QString& dataSource, const QString& user, const QString& password);

// The SERVER NAME that reaches the same data source from the module's own connections.
QString ServerName(const QString& dataSource);

// The suite's log-in on the host's session: the application role when its password is given,
// national-language settings and the company. The module relies on a handed-over session
// carrying them. Throws std::runtime_error for a role password that is not a plain word.
void PrepareSession(sqlengine::Connection& connection, int company, const QString& rolePassword = {});

// The connection's parameters as the host hands them over: server, user (and the password,
// which the module's own connections need; the hand-over deletes the rows), company, language
// and the driver settings.
Parameters SessionParameters(const QString& server, sqlengine::Connection& connection, int language,
                             const QString& password = {});

// One row per parameter in tavro.tavro_session, named "*BDE*" + key, in order of n_value.
void WriteSessionParameters(sqlengine::Connection& connection, const Parameters& parameters);

}  // namespace host
