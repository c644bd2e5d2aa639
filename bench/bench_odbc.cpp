// 100 000 rows walked by TQuery over ODBC (Debian's SQLite driver as the server, on a file)
// and over the embedded engine on the same data, and a repeated keyed SELECT on each.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/data/DBTables.h"
#include "platform/odbc/Odbc.h"
#include "platform/sqlengine/Engine.h"

namespace {

constexpr int kRows = 100000;

// The column types are parameters because the two servers name them differently; the rows are the
// same on both sides. Row 3, for example, holds 0.75, "nome 3" and the date number 45003; dates
// repeat every 700 rows.
void fill(sqlengine::Connection& c, const std::string& numberType, const std::string& textType, const std::string& dateType) {
  c.execute("CREATE TABLE BENCH_ITEM (ID " + numberType + "(10) PRIMARY KEY, VALOR " + numberType + "(15,2), NOME " + textType +
            "(30), DATA " + dateType + ")");
  // One transaction, or each of the 100 000 inserts would commit by itself.
  c.startTransaction();
  sqlengine::Binds b;
  for (int r = 1; r <= kRows; ++r) {
    b.set("ID", sqlengine::Value::integer(r));
    b.set("VALOR", sqlengine::Value::number(r * 0.25));
    b.set("NOME", sqlengine::Value::text("nome " + std::to_string(r)));
    b.set("DATA", sqlengine::Value::date(45000 + r % 700));
    c.execute("INSERT INTO BENCH_ITEM VALUES (:ID, :VALOR, :NOME, :DATA)", b);
  }
  c.commit();
}

// Opened and filled on the first call, then kept. The connection is static because TDatabase is
// handed only its raw pointer.
TDatabase* engine() {
  static TDatabase* db = [] {
    static auto c = sqlengine::Connection::open(":memory:");
    fill(*c, "NUMBER", "VARCHAR2", "DATE");
    auto* d = new TDatabase;
    // The queries find their database by this name, so the two sides need different ones.
    d->SetDatabaseName("Engine_Base");
    d->SetHandle(c.get());
    return d;
  }();
  return db;
}

// Null when the SQLite ODBC driver is not installed.
TDatabase* server() {
  // The result is remembered, null included: a missing driver, or an ini file that cannot be
  // written, is not tried again.
  static TDatabase* db = []() -> TDatabase* {
    const char* driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    if (!QFile::exists(driver)) return nullptr;
    // Static, so that the directory with the ini and the database file lasts as long as the
    // connection.
    static QTemporaryDir dir;
    QFile ini(dir.filePath("odbcinst.ini"));
    if (!ini.open(QIODevice::WriteOnly)) return nullptr;
    ini.write(QByteArray("[TavroSQLite]\nDriver=") + driver + "\n");
    ini.close();
    // unixODBC looks for odbcinst.ini in this directory, so the variable must be set before the
    // connection opens; that is how the name TavroSQLite leads to the driver.
    setenv("ODBCSYSINI", dir.path().toLocal8Bit().constData(), 1);
    const std::string connect = "DRIVER=TavroSQLite;Database=" + dir.filePath("bench.db").toStdString();
    static auto c = odbc::open(connect);
    fill(*c, "NUMERIC", "VARCHAR", "TIMESTAMP");
    auto* d = new TDatabase;
    d->SetDatabaseName("Odbc_Base");
    d->SetHandle(c.get());
    return d;
  }();
  return db;
}

// Each pass opens the query anew and visits every row, but converts only VALOR, field 1 of the
// SELECT. The total comes to 1 250 012 500 on either side.
void walk(benchmark::State& state, TDatabase* db) {
  if (!db) {
    state.SkipWithError("SQLite ODBC driver not installed");
    return;
  }
  TQuery q;
  q.SetDatabaseName(db->DatabaseName());
  q.SQL().Add("SELECT ID, VALOR, NOME, DATA FROM BENCH_ITEM");
  for (auto _ : state) {
    q.Open();
    double total = 0;
    for (q.First(); !q.Eof(); q.Next()) total += q.Fields()[1]->AsFloat();
    benchmark::DoNotOptimize(total);
    q.Close();
  }
}

// The SQL text is set once and only the parameter changes, so the passes measure a repeated
// statement.
void keyed(benchmark::State& state, TDatabase* db) {
  if (!db) {
    state.SkipWithError("SQLite ODBC driver not installed");
    return;
  }
  TQuery q;
  q.SetDatabaseName(db->DatabaseName());
  q.SQL().Add("SELECT NOME FROM BENCH_ITEM WHERE ID = :ID");
  int id = 0;
  for (auto _ : state) {
    // Keys go round from 1 to kRows: id 0 asks for 1, 99 999 for 100 000, and 100 000 for 1 again.
    // Each key therefore finds its row, and the field can be read without testing Eof.
    q.ParamByName("ID").SetAsInteger(id++ % kRows + 1);
    q.Open();
    benchmark::DoNotOptimize(q.Fields()[0]->AsString());
    q.Close();
  }
}

// The database is built while the argument is evaluated, before the timed loop starts.
void EngineWalk(benchmark::State& state) { walk(state, engine()); }
void OdbcWalk(benchmark::State& state) { walk(state, server()); }
void EngineKeyedSelect(benchmark::State& state) { keyed(state, engine()); }
void OdbcKeyedSelect(benchmark::State& state) { keyed(state, server()); }

// Three repetitions of two walks each, with only their aggregates reported.
BENCHMARK(EngineWalk)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(OdbcWalk)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(EngineKeyedSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(OdbcKeyedSelect)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
