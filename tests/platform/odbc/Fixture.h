/*
 * Gives each ODBC test an empty database file behind the DSN TAVRO_TEST. SetUp writes the driver
 * and data source settings, points the environment at them and only then opens conn, since the
 * driver manager finds the DSN through those variables. Derived classes use exec and scalar on
 * that connection, and TearDown closes it.
 */
#pragma once
// Debian's SQLite ODBC driver as a stand-in server on a temporary file, registered in an
// odbcinst.ini of the test's own folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/data/DBTables.h"
#include "platform/odbc/Odbc.h"
#include "platform/sqlengine/Engine.h"
#include "tests/support/OdbcDriver.h"

namespace odbc_test {

// The folder holding odbcinst.ini and odbc.ini for the whole test program.
inline QTemporaryDir& configFolder() {
  // Created on first use and removed with its files when the program ends.
  static QTemporaryDir dir;
  return dir;
}

class OdbcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString driver = driverLibrary();
    if (driver.isEmpty()) GTEST_SKIP() << "SQLite ODBC driver (libsqliteodbc) not installed: ODBC tests skipped";
    QTemporaryDir& cfg = configFolder();
    ASSERT_TRUE(cfg.isValid());
    // The counter outlives each test object, so tests get server1.db, server2.db and so on, and a
    // CREATE TABLE never meets an earlier test's table.
    file = cfg.filePath(QStringLiteral("server%1.db").arg(++serial()));
    writeIni(cfg.filePath(QStringLiteral("odbcinst.ini")),
             QStringLiteral("[TavroSQLite]\nDescription=stand-in\nDriver=%1\n").arg(driver));
    writeIni(cfg.filePath(QStringLiteral("odbc.ini")),
             QStringLiteral("[TAVRO_TEST]\nDriver=TavroSQLite\nDatabase=%1\n").arg(file));
    setenv("ODBCSYSINI", cfg.path().toLocal8Bit().constData(), 1);
    setenv("ODBCINI", cfg.filePath(QStringLiteral("odbc.ini")).toLocal8Bit().constData(), 1);
    conn = odbc::open("DSN=TAVRO_TEST");
  }
  void TearDown() override { conn.reset(); }

  static int& serial() {
    static int n = 0;
    return n;
  }
  static void writeIni(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
  }

  void exec(const std::string& sql) { conn->execute(sql); }
  // No row and a null value both come back as an empty string.
  std::string scalar(const std::string& sql) {
    auto c = conn->query(sql);
    if (!c->next()) return {};
    return c->value(0).isNull() ? std::string() : c->value(0).asText();
  }

  QString file;
  std::shared_ptr<sqlengine::Connection> conn;
};

}  // namespace odbc_test
