#pragma once
// A connection to a database server through ODBC (unixODBC): the statements go as written,
// `:name` markers bound by position.

#include <memory>
#include <string>
#include <vector>

namespace sqlengine {
class Connection;
struct Value;
}

namespace odbc {

// `connect` is an ODBC connection string, e.g. "DSN=TAVRO;UID=TAVRO;PWD=...". Failing, throws
// sqlengine::Error with the driver's text, the password masked.
std::shared_ptr<sqlengine::Connection> open(const std::string& connect);

// The connection string with the value of PWD= replaced by "****".
std::string maskPassword(const std::string& connect);

// `connect` with UID= and PWD= added from `user` and `password` unless it has them already
// (an empty value adds nothing); the password goes in braces, as ODBC quotes values.
std::string withLogin(const std::string& connect, const std::string& user, const std::string& password);

// True when the connection string carries a PWD= of its own.
bool hasPassword(const std::string& connect);

// What the back end hands to ODBC, for tests of statements the stand-in server cannot run:
// each prepared text and the direction of each parameter ('I', 'O' or 'B' for both).
struct Recorder {
  virtual ~Recorder() = default;
  virtual void prepared(const std::string& sql) = 0;
  virtual void parameter(int position, char direction) = 0;
  // May answer the statement instead of the server: true when it did, with its outputs
  // written into `values` (one per parameter, in order).
  virtual bool run(const std::string& sql, std::vector<sqlengine::Value>& values) { (void)sql; (void)values; return false; }
  // One row of SQLProcedureColumns' answer: COLUMN_NAME and COLUMN_TYPE (SQL_PARAM_INPUT...).
  struct ProcedureColumn {
    std::string name;
    short type = 0;
  };
  // May answer SQLProcedureColumns instead of the server, given the catalogue (the package),
  // schema and procedure name the back end asks for.
  virtual bool procedureColumns(const std::string& catalog, const std::string& schema, const std::string& name,
                                std::vector<ProcedureColumn>& rows) {
    (void)catalog, (void)schema, (void)name, (void)rows;
    return false;
  }
};
void setRecorder(Recorder* recorder);  // null to stop

}  // namespace odbc
