// The demo made once and copied into each test: the copy is the demo, and each test's own.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "Support.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"
#include "support/DemoCache.h"

namespace {

using tavrotest::DemoFill;

// Every row of every table, straight from SQLite: table name, then its rows sorted.
std::vector<std::string> everyRow(sqlite3* db) {
  // The names are collected and their statement finalized before any table is read; ordering them
  // makes two dumps comparable line by line.
  std::vector<std::string> tables;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  std::vector<std::string> out;
  for (const std::string& t : tables) {
    out.push_back("== " + t);
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    // The quotes are needed because a stored table name contains a dot, as in
    // TAVRO_MAT.NOTA_ENTRADA, which SQLite would otherwise read as schema and table.
    const std::string sql = "SELECT * FROM \"" + t + "\"";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        line += '|';
        // The storage type goes before the bytes, so integer 7 becomes |17 and text 7 becomes |37,
        // and a null differs from an empty string. It is read before the blob call, since that
        // call may convert the value and leave the type undefined.
        line += std::to_string(sqlite3_column_type(st, i));
        // SQLite returns a null pointer for NULL and for a zero-length blob, hence the fallback to
        // an empty string when appending.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, i));
        line.append(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
      }
      rows.push_back(std::move(line));
    }
    sqlite3_finalize(st);
    // Sorting makes the dump independent of the order in which rows were stored, while duplicate
    // rows still count.
    std::sort(rows.begin(), rows.end());
    out.insert(out.end(), rows.begin(), rows.end());
  }
  return out;
}

// The result stays -1 when the statement cannot be prepared or gives no row, so a missing table is
// not mistaken for an empty one. Finalizing a null statement is harmless in SQLite.
long long countIn(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  long long n = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

// The invoices as the cached file holds them, read past the engine.
long long cachedInvoices() {
  sqlite3* file = nullptr;
  EXPECT_EQ(sqlite3_open_v2(tavrotest::DemoCacheFile().c_str(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const long long n = countIn(file, "SELECT count(*) FROM \"TAVRO_MAT.NOTA_ENTRADA\"");
  sqlite3_close(file);
  return n;
}

// Counts through the engine, unlike cachedInvoices; comparing the two checks a test's database
// against the file it was copied from.
long long invoices(sqlengine::Connection& db) {
  auto cur = db.query("select count(*) from tavro_mat.nota_entrada");
  return cur->next() ? cur->value(0).asInt() : -1;
}

// The yardstick for the copies: schema and rows are made here by openDatabase and fillDemo,
// without going through the cache helpers.
std::shared_ptr<sqlengine::Connection> freshDemo() {
  auto db = suite::database::openDatabase(":memory:", true);
  suite::database::fillDemo(*db);
  return db;
}

// Insists on the Copied result, because a fill row by row would give equal rows and hide that the
// cache was not used.
std::shared_ptr<sqlengine::Connection> filled(std::shared_ptr<sqlengine::Connection> db) {
  EXPECT_EQ(tavrotest::FillDemo(*db), DemoFill::Copied) << "a database just made takes the copy";
  return db;
}

TEST(DemoCache, TheCopiesHoldWhatOpenDatabaseAndFillDemoMake) {
  const auto schema = everyRow(suite::database::openDatabase(":memory:", true)->handle());
  EXPECT_EQ(everyRow(tavrotest::NewDatabase()->handle()), schema);
  const auto demo = everyRow(freshDemo()->handle());
  // Guards the comparisons below: if the fill added nothing, they would hold between bare schemas.
  EXPECT_GT(demo.size(), schema.size() + 1000);
  EXPECT_EQ(everyRow(tavrotest::DemoDatabase()->handle()), demo);
  EXPECT_EQ(everyRow(filled(tavrotest::NewDatabase())->handle()), demo);
  EXPECT_EQ(everyRow(filled(suite::database::openDatabase(":memory:", true))->handle()), demo);
}

// The engine reads the copies as its own: stored programs, triggers, sequences and views.
TEST(DemoCache, TheEngineWorksOnTheCopiesAsOnAFreshFill) {
  // Covers both ways to a copy: a demo database handed out whole, and a new database filled
  // afterwards.
  const std::shared_ptr<sqlengine::Connection> copies[] = {tavrotest::DemoDatabase(), filled(tavrotest::NewDatabase())};
  // The order counts, since the company set here is what the get_empresa query reads back later.
  // The statements also leave changes that the full comparison at the end must find alike on both
  // sides.
  const char* const steps[] = {
      "BEGIN TAVRO.SET_NLS_PARAMETERS; END;",
      "BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;",
      "update tavro_mat.nota_entrada set observacoes = 'revista' where sequencial_nota_entrada = "
      "(select min(sequencial_nota_entrada) from tavro_mat.nota_entrada)",
      // its trigger writes the replaced numbers back to the titles
      "delete tavro_fin.historico_ocorrencia",
  };
  const char* const reads[] = {
      "select count(*), sum(valor_total) from tavro_mat.v_nota_entrada",
      "select count(*), sum(valor) from tavro_fin.v_titulo_pagar",
      "select count(*) from tavro_mat.v_item_entrada",
      "select tavro.pkg_tavro.get_empresa from dual",
      "select tavro_nfe.sq_numero_lote.nextval from dual",
      "select sequencial_titulo_pagar, numero_titulo, numero_titulo_banco from tavro_fin.titulo_pagar order by 1",
      "select observacoes from tavro_mat.nota_entrada order by sequencial_nota_entrada",
  };
  // Every copy gets a new partner, because the steps change rows and the sequence read advances
  // its number. Both sides must have run the same statements the same number of times.
  for (const auto& copy : copies) {
    auto fresh = freshDemo();
    for (const char* sql : steps) {
      fresh->execute(sql);
      copy->execute(sql);
    }
    for (const char* sql : reads) EXPECT_EQ(suitedbtest::allRows(*copy, sql), suitedbtest::allRows(*fresh, sql)) << sql;
    // Compares the tables themselves after the queries, which also catches trigger and sequence
    // effects that no query above selects.
    EXPECT_EQ(everyRow(copy->handle()), everyRow(fresh->handle()));
  }
}

// A database that is no longer as openDatabase made it keeps what the test put there.
TEST(DemoCache, ADatabaseWithTheTestsOwnRowsIsFilledRowByRow) {
  struct Case {
    const char* what;
    void (*prepare)(sqlengine::Connection&);
    const char* kept;  // a query that finds what the test put there
  };
  // Each query must give 1. The test's own table is empty, so count(*) + 1 gives 1 if it survived
  // and an error if it did not. For the open transaction the query is constant, and the RowByRow
  // result is what counts.
  const Case cases[] = {
      {"a row of its own",
       [](sqlengine::Connection& db) {
         db.execute("insert into tavro.parameters (name, value) values ('TESTE_CACHE', 'mantido')");
       },
       "select count(*) from tavro.parameters where name = 'TESTE_CACHE'"},
      {"a table of its own", [](sqlengine::Connection& db) { db.execute("create table tavro.teste_cache (n number)"); },
       "select count(*) + 1 from tavro.teste_cache"},
      {"an open transaction", [](sqlengine::Connection& db) { db.startTransaction(); }, "select 1 from dual"},
  };
  for (const Case& c : cases) {
    auto db = tavrotest::NewDatabase();
    c.prepare(*db);
    EXPECT_EQ(tavrotest::FillDemo(*db), DemoFill::RowByRow) << c.what;
    EXPECT_EQ(suitedbtest::firstRow(*db, c.kept), std::vector<std::string>{"1"}) << c.what;
    // The slower road must still bring the whole demo, not just spare the test's rows.
    EXPECT_EQ(invoices(*db), cachedInvoices()) << c.what;
  }
}

// The two below run in this order in one program: what the first deletes, the second still
// counts, and the cached file never changes.
TEST(DemoCacheIsolation, AFirstTestDeletesTheDemoInvoices) {
  auto db = suitedbtest::demoDatabase();
  ASSERT_GT(invoices(*db), 10);
  // Other demo rows may refer to the invoices, so SQLite's foreign key checks are switched off for
  // this connection before the delete.
  sqlite3_exec(db->handle(), "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
  db->execute("delete tavro_mat.nota_entrada");
  EXPECT_EQ(invoices(*db), 0);
  EXPECT_GT(invoices(*suitedbtest::demoDatabase()), 10) << "another copy of the same run";
}

// GoogleTest runs the tests of a suite in the order they are defined unless told to shuffle. Run
// alone this test can pass too, but then it shows nothing about isolation.
TEST(DemoCacheIsolation, TheNextTestCountsThemAll) {
  auto db = suitedbtest::demoDatabase();
  EXPECT_GT(invoices(*db), 10);
  EXPECT_EQ(invoices(*db), cachedInvoices());
}

TEST(DemoCache, AFileCopyIsTheTestsOwn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("demo.db").toStdString();
  const long long all = cachedInvoices();
  {
    // The block ends the connection, so the count that follows reads what was really written to
    // the file.
    auto db = tavrotest::DemoDatabaseFile(path);
    EXPECT_EQ(invoices(*db), all);
    sqlite3_exec(db->handle(), "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
    db->execute("delete tavro_mat.nota_entrada");
  }
  // Opens the path directly with create off, so the emptied file is read as it stands;
  // DemoDatabaseFile would put a new copy in its place, as the last check shows.
  EXPECT_EQ(invoices(*suite::database::openDatabase(path, false)), 0) << "the copy kept its change";
  EXPECT_EQ(cachedInvoices(), all);
  EXPECT_EQ(invoices(*tavrotest::DemoDatabaseFile(path)), all) << "a new copy replaces the old";
}

}  // namespace
