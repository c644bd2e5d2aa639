/*
 * Keeps the list of living databases, opens and closes their connections, and numbers transactions
 * for the attached datasets. Work goes through connection_, which points either to the connection
 * held by own_ or to a handle adopted from a host, in which case own_ is empty. Closing lets the
 * datasets go before the connection. When a transaction ends, the datasets receive its number and
 * whether it was committed.
 */
#include <algorithm>

#include <QDateTime>
#include <QTimeZone>

#include "platform/data/DBTables.h"
#include "platform/data/Internal.h"
#include "platform/odbc/Odbc.h"

using data_internal::guarded;

namespace {

// A local static is built at first use, so a TDatabase that is itself a global can register
// whatever the initialisation order.
std::vector<TDatabase*>& registry() {
  static std::vector<TDatabase*> list;
  return list;
}

[[noreturn]] void dbError(const TDatabase& db, const QString& message) {
  if (!db.DatabaseName().isEmpty()) throw EDatabaseError(db.DatabaseName() + QStringLiteral(": ") + message);
  throw EDatabaseError(message);
}

// SERVER NAME "odbc:<connection string>" names an ODBC data source, with USER NAME and
// PASSWORD added when the string has none; any other value is the embedded database file.
std::shared_ptr<sqlengine::Connection> connectTo(const QString& server, const QString& user, const QString& password) {
  static const QString kOdbc = QStringLiteral("odbc:");
  if (!server.startsWith(kOdbc, Qt::CaseInsensitive)) return sqlengine::Connection::open(server.toStdString());
  return odbc::open(odbc::withLogin(server.mid(kOdbc.size()).toStdString(), user.toStdString(), password.toStdString()));
}

// The sessions' region zones (ALTER SESSION SET TIME_ZONE = 'America/Cuiaba') from Qt's zone data.
bool OffsetZona(const std::string& zona, int64_t utc, int& segundos) {
  // The offset is the one in force at the instant utc, so daylight saving counts; a zone four
  // hours behind UTC gives -14400. False tells the engine that Qt does not know the name.
  const QTimeZone z(QByteArray::fromStdString(zona));
  if (!z.isValid()) return false;
  segundos = z.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC));
  return true;
}
// Initialising this constant is what installs the zone hook, before any session needs it; its
// value is not read.
[[maybe_unused]] const bool kZonasSessao = [] {
  sqlengine::setZoneOffset(&OffsetZona);
  return true;
}();

}  // namespace

const std::vector<TDatabase*>& Databases() { return registry(); }

TDatabase::TDatabase() { registry().push_back(this); }

TDatabase::~TDatabase() {
  try {
    Close();
  } catch (...) {
    // A destructor has no one to tell; the connection goes anyway.
  }
  // Datasets may outlive the database, so their back pointers are cleared here.
  for (TDBDataSet* ds : dataSets_) ds->attached_ = nullptr;
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

TDatabase* TDatabase::Find(const QString& name) {
  for (TDatabase* d : registry())
    if (!d->databaseName_.isEmpty() && d->databaseName_.compare(name, Qt::CaseInsensitive) == 0)
      return d;
  return nullptr;
}

void TDatabase::SetDatabaseName(const QString& name) {
  // While connected, only a change of letter case gets through, since Find() ignores case and
  // still reaches the same database.
  if (Connected() && name.compare(databaseName_, Qt::CaseInsensitive) != 0)
    dbError(*this, QStringLiteral("Não é possível renomear um banco de dados conectado"));
  databaseName_ = name;
}

void TDatabase::SetConnected(bool on) {
  if (on) Open();
  else Close();
}

void TDatabase::Open() {
  if (Connected()) return;
  const QString path = params_.Values(QStringLiteral("SERVER NAME"));
  if (path.isEmpty()) dbError(*this, QStringLiteral("Parâmetro SERVER NAME não informado"));
  // own_ keeps the connection alive and connection_ is the plain pointer the other methods use;
  // the two must be set and cleared together.
  own_ = guarded([&] {
    return connectTo(path, params_.Values(QStringLiteral("USER NAME")), params_.Values(QStringLiteral("PASSWORD")));
  });
  connection_ = own_.get();
  adopted_ = false;
  if (AfterConnect) {
    try {
      AfterConnect(this);
    } catch (...) {
      // A session without its role and settings is not one to work on.
      own_.reset();
      connection_ = nullptr;
      throw;
    }
  }
}

void TDatabase::CloseDataSets() {
  const auto list = dataSets_;
  for (TDBDataSet* ds : list)
    if (std::find(dataSets_.begin(), dataSets_.end(), ds) != dataSets_.end()) ds->Close();
}

void TDatabase::Close() {
  if (!Connected()) return;
  // Datasets close while the connection still exists. Only a transaction on a connection opened
  // here is rolled back; on an adopted one it is left to the host, and dropping the pointer is all
  // that happens.
  CloseDataSets();
  if (own_ && own_->inTransaction()) {
    try {
      own_->rollback();
    } catch (...) {
    }
  }
  txnOpen_ = false;
  own_.reset();
  connection_ = nullptr;
  adopted_ = false;
}

void TDatabase::SetHandle(void* handle) {
  auto* c = static_cast<sqlengine::Connection*>(handle);
  // Passing the current handle again changes nothing, null closes, and a different handle is
  // refused while connected. AfterConnect does not run for an adopted connection.
  if (c == connection_) return;
  if (c && Connected())
    dbError(*this, QStringLiteral("Não é possível adotar uma conexão com o banco de dados conectado"));
  if (!c) {
    Close();
    return;
  }
  connection_ = c;
  adopted_ = true;
  txnOpen_ = false;
}

// Gives datasets a number for the current transaction, 0 when there is none. With txnSeq_ at 4,
// the first call inside a transaction begun elsewhere returns 5, and later calls keep returning 5
// until the end is noticed.
std::uint64_t TDatabase::openTransaction() const {
  if (!connection_ || !connection_->inTransaction()) {
    txnOpen_ = false;
    return 0;
  }
  if (!txnOpen_) {
    // Started elsewhere (a block, the host): still one transaction for the datasets.
    txn_ = ++txnSeq_;
    txnOpen_ = true;
  }
  return txn_;
}

void TDatabase::StartTransaction() {
  Open();
  if (connection_->inTransaction())
    dbError(*this, QStringLiteral("Já existe uma transação ativa"));
  guarded([&] { connection_->startTransaction(); });
  txn_ = ++txnSeq_;
  txnOpen_ = true;
}

void TDatabase::Commit() {
  if (!connection_) dbError(*this, QStringLiteral("Banco de dados não conectado"));
  // Having no transaction is not an error: a block may have committed already, and ended() must
  // still tell the datasets.
  if (connection_->inTransaction()) guarded([&] { connection_->commit(); });
  ended(true);
}

void TDatabase::Rollback() {
  if (!connection_) dbError(*this, QStringLiteral("Banco de dados não conectado"));
  if (!connection_->inTransaction()) {
    // A block committed the session meanwhile: what it wrote stays written.
    ended(true);
    return;
  }
  guarded([&] { connection_->rollback(); });
  ended(false);
}

bool TDatabase::InTransaction() const { return connection_ && connection_->inTransaction(); }

void TDatabase::ended(bool committed) {
  // The number is read before the flag is cleared, and the flag is cleared before the datasets are
  // called, so a dataset asking again does not find the finished transaction. Zero means none was
  // numbered and nobody is told.
  const std::uint64_t t = txnOpen_ ? txn_ : 0;
  txnOpen_ = false;
  if (t == 0) return;
  const auto list = dataSets_;
  for (TDBDataSet* ds : list)
    if (std::find(dataSets_.begin(), dataSets_.end(), ds) != dataSets_.end())
      ds->transactionEnded(t, committed);
}

void TDatabase::attach(TDBDataSet* ds) {
  // Attaching twice keeps one entry, so a dataset hears of each ending once.
  if (std::find(dataSets_.begin(), dataSets_.end(), ds) == dataSets_.end()) dataSets_.push_back(ds);
}

void TDatabase::detach(TDBDataSet* ds) {
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), ds), dataSets_.end());
}
