#pragma once
// Debian's SQLite ODBC driver, the stand-in server of the tests; empty when not installed.
#include <QFile>
#include <QString>

namespace odbc_test {

inline QString driverLibrary() {
  for (const char* p : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                        "/usr/lib/odbc/libsqlite3odbc.so", "/usr/local/lib/libsqlite3odbc.so"})
    if (QFile::exists(QString::fromUtf8(p))) return QString::fromUtf8(p);
  return {};
}

}  // namespace odbc_test
