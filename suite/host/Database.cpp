/*
 * Opens the connections the host works with and gets their sessions ready for the module. A
 * connection comes from an embedded file or an ODBC source, then PrepareSession sets its language
 * settings and company, and WriteSessionParameters leaves the list built by SessionParameters in a
 * table. The embedded file must be opened by OpenDatabase first, since OpenPointOfSale does not
 * create it. Engine errors from opening are turned into std::runtime_error with UTF-8 text meant
 * for the user.
 */
#include "suite/host/Database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "platform/odbc/Odbc.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace host {

namespace {

// The driver settings the suite's connections carry.
const Parameters kDriver = {
    {"NET PROTOCOL", "TNS"},
    {"OPEN MODE", "READ/WRITE"},
    {"SCHEMA CACHE SIZE", "8"},
    {"LANGDRIVER", "BLLT1PT0"},
    {"SQLQRYMODE", "SERVER"},
    {"SQLPASSTHRU MODE", "SHARED AUTOCOMMIT"},
    {"SCHEMA CACHE TIME", "-1"},
    {"MAX ROWS", "-1"},
    {"BATCH COUNT", "200"},
    {"ENABLE SCHEMA CACHE", "FALSE"},
    {"SCHEMA CACHE DIR", ""},
    {"ENABLE BCD", "FALSE"},
    {"ENABLE INTEGERS", "FALSE"},
    {"LIST SYNONYMS", "NONE"},
    {"ROWSET SIZE", "20"},
    {"BLOBS TO CACHE", "6144"},
    {"BLOB SIZE", "8192"},
};

}  // namespace

// Joins the login to the data source and opens it. The session is returned bare, so the caller
// still has to run PrepareSession on it.
std::shared_ptr<sqlengine::Connection> OpenServer(const QString& dataSource, const QString& user, const QString& password) {
  try {
    return odbc::open(odbc::withLogin(dataSource.toStdString(), user.toStdString(), password.toStdString()));
  } catch (const sqlengine::Error& e) {
    // The driver's text may quote the connection string; the password never reaches the user.
    QString why = QString::fromStdString(e.text());
    // An empty password is skipped because replacing an empty string would put the mask between
    // all the characters of the message.
    if (!password.isEmpty()) why.replace(password, QStringLiteral("****"));
    // The three arguments are given in one arg() call, so a "%1" or "%2" that occurs inside the
    // driver's text is not taken for a placeholder.
    throw std::runtime_error(QStringLiteral("Não foi possível conectar à fonte de dados \"%1\"%2: %3")
                                 .arg(QString::fromStdString(odbc::maskPassword(dataSource.toStdString())),
                                      user.isEmpty() ? QString() : QStringLiteral(" como ") + user, why)
                                 .toStdString());
  }
}

// The "odbc:" prefix marks the name as a data source rather than a file path. main strips it
// again, both from user input and in its messages.
QString ServerName(const QString& dataSource) {
  return QStringLiteral("odbc:") + QString::fromStdString(odbc::maskPassword(dataSource.toStdString()));
}

// Sets state that belongs to one session, so each new connection needs its own call. The role
// comes first so that its privileges are in force for the calls after it.
void PrepareSession(sqlengine::Connection& connection, int company, const QString& rolePassword) {
  if (!rolePassword.isEmpty()) {
    // The password goes into the statement text: only a plain Oracle word is taken.
    const bool plain = std::all_of(rolePassword.begin(), rolePassword.end(), [](QChar c) {
      // The limit of 128 is needed because isLetterOrNumber also accepts accented letters. "Abc_1"
      // passes, while a space, a quote or "ç" is refused before any statement is sent.
      return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'$' || c == u'#';
    });
    if (!plain) throw std::runtime_error("A senha do papel TAVRO_USER (TAVRO_ROLE_PASSWORD) é inválida.");
    connection.execute("SET ROLE TAVRO_USER IDENTIFIED BY " + rolePassword.toStdString());
  }
  connection.execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
  sqlengine::Binds b;
  b.set("EMPRESA", sqlengine::Value::number(company));
  connection.execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;", b);
}

// Builds the list in the order in which it will be numbered in the table. The password entry is
// left out, not left blank, when there is none, so the entries after it move up by one.
Parameters SessionParameters(const QString& server, sqlengine::Connection& connection, int language,
                             const QString& password) {
  Parameters p = {
      {QStringLiteral("SERVER NAME"), server},
      {QStringLiteral("USER NAME"), QString::fromStdString(connection.session().user)},
  };
  if (!password.isEmpty()) p.emplace_back(QStringLiteral("PASSWORD"), password);
  p.emplace_back(QStringLiteral("DEFAULT COMPANY"), QString::number(kDefaultCompany));
  p.emplace_back(QStringLiteral("LANGUAGE"), QString::number(language));
  p.insert(p.end(), kDriver.begin(), kDriver.end());
  return p;
}

// Replaces the earlier hand-over rows with the given list. Only names starting with the "*BDE*"
// mark are deleted, so other rows of the table stay; the asterisks are plain characters to LIKE.
void WriteSessionParameters(sqlengine::Connection& connection, const Parameters& parameters) {
  // Rows left by a run that stopped before the hand-over would be read again.
  connection.execute("delete tavro.tavro_session where name like '*BDE*%'");
  int order = 0;
  for (const auto& [key, value] : parameters) {
    sqlengine::Binds b;
    b.set("NAME", sqlengine::Value::text(("*BDE*" + key).toStdString()));
    // Oracle treats an empty string as null, so binding null stores an empty setting such as
    // SCHEMA CACHE DIR the same way on either database.
    b.set("C_VALUE", value.isEmpty() ? sqlengine::Value::null() : sqlengine::Value::text(value.toStdString()));
    // Numbering starts at 1 and keeps the order of the list, which the rows alone would not
    // guarantee.
    b.set("N_VALUE", sqlengine::Value::integer(++order));
    connection.execute("insert into tavro.tavro_session (name, c_value, n_value) values (:name, :c_value, :n_value)", b);
  }
}

// Opens a second session on an existing file; the false tells openDatabase not to create one.
// Errors from opening, from the journal change and from preparing the session all reach the same
// handler below.
std::shared_ptr<sqlengine::Connection> OpenPointOfSale(const QString& path, int company) {
  try {
    auto connection = suite::database::openDatabase(path.toStdString(), false);
    if (sqlite3* file = connection->handle()) {
      char* why = nullptr;
      // Write-ahead logging is stored in the SQLite file itself, so it stays on for later openings
      // too.
      if (sqlite3_exec(file, "PRAGMA journal_mode = WAL", nullptr, nullptr, &why) != SQLITE_OK) {
        // The text is copied before sqlite3_free releases it, and it may be null when SQLite had
        // no message to give.
        const std::string text = why ? why : "";
        sqlite3_free(why);
        throw sqlengine::Error(0, text);
      }
    }
    PrepareSession(*connection, company);
    return connection;
  } catch (const sqlengine::Error& e) {
    throw std::runtime_error(QStringLiteral("Não foi possível abrir a conexão do ponto de venda em \"%1\": %2")
                                 .arg(path, QString::fromStdString(e.text()))
                                 .toStdString());
  }
}

// Opens the file, creating and filling it when it is missing or has no bytes, and links the master
// database to it. The session is not prepared here.
std::shared_ptr<sqlengine::Connection> OpenDatabase(const QString& path) {
  const QFileInfo info(path);
  // Size is looked at only for a regular file, so a directory at that path is not taken for a new
  // database.
  const bool fresh = !info.exists() || (info.isFile() && info.size() == 0);
  if (fresh) QDir().mkpath(info.absolutePath());
  try {
    auto connection = suite::database::openDatabase(path.toStdString(), fresh);
    if (fresh) {
      // The newest demo invoices are booked on the day the database is made, so the
      // browse's default period (today) lists them.
      suite::database::DemoOptions demo;
      // Dates are day counts from 30 December 1899, so 1 January 1900 is day 2.
      demo.today = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
      suite::database::fillDemo(*connection, demo);
    }
    // The master database that the link "MASTER" reaches: TAVRO_MASTER_DATABASE, or master.db
    // beside the demo, made with the schema and its own orders on the first run.
    QString master = qEnvironmentVariable("TAVRO_MASTER_DATABASE");
    // For a demo at /data/demo.db this gives /data/master.db.
    if (master.isEmpty()) master = info.absoluteDir().filePath(QStringLiteral("master.db"));
    if (suite::database::attachLinkedDatabase(*connection, "MASTER", master.toStdString()))
      suite::database::fillMasterDemo(*connection, "MASTER");
    return connection;
  } catch (const sqlengine::Error& e) {
    // A file that existed before is never deleted on failure; only one this call started to make
    // is removed. By then unwinding has dropped the local connection.
    if (!fresh) throw std::runtime_error(e.text());
    QFile::remove(path);  // a half-made demo database is no use on the next run
    throw std::runtime_error(QStringLiteral("Não foi possível criar o banco de dados de demonstração \"%1\": %2")
                                 .arg(path, QString::fromStdString(e.text()))
                                 .toStdString());
  }
}

}  // namespace host
