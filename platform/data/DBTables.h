#pragma once
// Datasets over a database connection: TDatabase (alias, parameters, the host's handle,
// transactions), TQuery, TUpdateSQL (statements that write a cached change) and TStoredProc.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/data/DB.h"
#include "platform/rtl/Classes.h"

namespace sqlengine {
class Connection;
struct Value;
}

class TDBDataSet;
class TUpdateSQL;

// A database by alias. Every TDatabase is listed process-wide while it exists; datasets
// find theirs by DatabaseName, ignoring case.
class TDatabase {
 public:
  TDatabase();
  ~TDatabase();  // closes its datasets
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  const QString& DatabaseName() const noexcept { return databaseName_; }
  void SetDatabaseName(const QString& name);
  // Name=Value lines. An own connection opens the engine database named by SERVER NAME.
  TStringList& Params() noexcept { return params_; }
  const TStringList& Params() const noexcept { return params_; }

  bool Connected() const noexcept { return connection_ != nullptr; }
  void SetConnected(bool on);
  void Open();   // opens an own connection unless a handle is adopted; runs AfterConnect
  void Close();  // closes the datasets, then drops the connection (never the host's)
  void CloseDataSets();

  // The host's open connection (an sqlengine::Connection*): adopting it connects without
  // AfterConnect; setting nullptr releases it. The host keeps owning it.
  void* Handle() const noexcept { return connection_; }
  void SetHandle(void* handle);

  sqlengine::Connection* Connection() const noexcept { return connection_; }

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  std::function<void(TDatabase* Sender)> AfterConnect;

  // The database of that alias, ignoring case; nullptr when none.
  static TDatabase* Find(const QString& name);

 private:
  friend class TDBDataSet;
  void attach(TDBDataSet* ds);
  void detach(TDBDataSet* ds);
  std::uint64_t openTransaction() const;
  void ended(bool committed);

  QString databaseName_;
  TStringList params_;
  sqlengine::Connection* connection_ = nullptr;
  std::shared_ptr<sqlengine::Connection> own_;  // set when the connection is ours
  bool adopted_ = false;
  mutable std::uint64_t txn_ = 0;  // the transaction now open, as datasets know it
  mutable bool txnOpen_ = false;
  mutable std::uint64_t txnSeq_ = 0;
  std::vector<TDBDataSet*> dataSets_;
};

// A dataset of a database: DatabaseName, the update object and the writing of the cache.
class TDBDataSet : public TDataSet {
 public:
  TDBDataSet() = default;
  ~TDBDataSet() override;

  const QString& DatabaseName() const noexcept { return databaseName_; }
  void SetDatabaseName(const QString& name);
  // The database of DatabaseName, connected (it connects by itself when needed).
  TDatabase& Database();

  TUpdateSQL* UpdateObject() const noexcept { return updateObject_; }
  void SetUpdateObject(TUpdateSQL* u);

  // Writes the pending cached changes through the update object in the database's
  // transaction, or in one of its own when none is open (then a failure leaves the database
  // unchanged and every change pending). Inside the caller's transaction the changes written
  // before a failure count as written until the caller rolls back; then, like every change
  // written in that transaction (even settled by CommitUpdates), they are pending again.
  void ApplyUpdates() override;
  bool CanModify() const override { return CachedUpdates(); }

 protected:
  void closeCursor() override;
  std::uint64_t openTransaction() const override;
  // The connection of the database, connected.
  sqlengine::Connection& connection();
  // The open dataset follows the database's transactions and closing.
  void attachTo(TDatabase& db);

 private:
  friend class TDatabase;
  friend class TUpdateSQL;
  QString databaseName_;
  TDatabase* attached_ = nullptr;
  TUpdateSQL* updateObject_ = nullptr;
};

// A statement with parameters by name. Lines of SQL are sent joined by "\n".
// Parameters: ":name" (letters, digits, _ # $), ":1"; every occurrence of a name takes the
// one value; "::" stands for one literal colon; quoted text is not read.
class TQuery : public TDBDataSet {
 public:
  TQuery();
  ~TQuery() override;

  TStringList& SQL() noexcept { return sql_; }
  const TStringList& SQL() const noexcept { return sql_; }
  // The parameters of the current SQL; a change of SQL keeps the values of names kept.
  TParams& Params();
  TParam& ParamByName(const QString& name) { return Params().ParamByName(name); }
  int ParamCount() { return Params().Count(); }
  void Prepare();
  void UnPrepare() { prepared_ = false; }
  bool Prepared() const noexcept { return prepared_; }

  // Runs a statement that returns no rows (DML, DDL, blocks); OUT values of a block come
  // back into the parameters.
  void ExecSQL();
  int RowsAffected() const noexcept { return rowsAffected_; }

  // The text sent to the database for the current SQL.
  QString Text();

 protected:
  // Opens the cursor and reads the first rows; the others come when they are needed.
  void openCursor() override;
  void closeCursor() override;
  bool moreRows() const noexcept override;
  void fetchRows(int count) override;

 private:
  void parse();
  Cell cellOf(const sqlengine::Value& v, TFieldType type, std::string& scratch);
  struct Parsed;
  struct Fetch;
  std::unique_ptr<Fetch> fetch_;  // the cursor (while rows are still to come) and its columns' kinds
  TStringList sql_;
  TParams params_;
  QString parsedFrom_;
  std::shared_ptr<const Parsed> parsed_;
  bool prepared_ = false;
  int rowsAffected_ = 0;
};

// Statements that write a cached change: ":X" is the new value of field X, ":OLD_X" the
// value it had when fetched.
class TUpdateSQL {
 public:
  TUpdateSQL();
  ~TUpdateSQL();
  TUpdateSQL(const TUpdateSQL&) = delete;
  TUpdateSQL& operator=(const TUpdateSQL&) = delete;

  const QString& Name() const noexcept { return name_; }
  void SetName(const QString& n) { name_ = n; }
  TStringList& ModifySQL() noexcept { return sql_[ukModify]; }
  TStringList& InsertSQL() noexcept { return sql_[ukInsert]; }
  TStringList& DeleteSQL() noexcept { return sql_[ukDelete]; }
  TStringList& SQL(TUpdateKind kind) noexcept { return sql_[kind]; }

  TDBDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDBDataSet* ds);
  // The query that runs the statement of that kind.
  TQuery& Query(TUpdateKind kind);
  // Fills the statement's parameters from the dataset's current record.
  void SetParams(TUpdateKind kind);
  // Runs the statement; an UPDATE, INSERT or DELETE that touches no row is an error.
  void ExecSQL(TUpdateKind kind);
  void Apply(TUpdateKind kind) { SetParams(kind); ExecSQL(kind); }

 private:
  friend class TDBDataSet;
  QString name_;
  std::array<TStringList, 3> sql_;
  std::array<std::unique_ptr<TQuery>, 3> queries_;
  TDBDataSet* dataSet_ = nullptr;
};

// A stored procedure or function called through a generated block:
// "BEGIN NAME(:A, :B); END;", or "BEGIN :RESULT := NAME(:A); END;" with a ptResult parameter.
// Without parameters of its own it takes those the database declares for the program.
class TStoredProc : public TDBDataSet {
 public:
  TStoredProc() = default;
  ~TStoredProc() override;

  const QString& StoredProcName() const noexcept { return storedProcName_; }
  void SetStoredProcName(const QString& n) { storedProcName_ = n; prepared_ = false; }
  TParams& Params() noexcept { return params_; }
  TParam& ParamByName(const QString& name) { return params_.ParamByName(name); }
  int ParamCount() const noexcept { return params_.Count(); }
  void Prepare();
  bool Prepared() const noexcept { return prepared_; }
  void ExecProc();
  // The block ExecProc sends.
  QString Text() const;

 protected:
  void openCursor() override;

 private:
  QString storedProcName_;
  TParams params_;
  bool prepared_ = false;
};

// The databases that exist now, in creation order.
const std::vector<TDatabase*>& Databases();
