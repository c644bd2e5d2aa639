// Opening database files: new ones get the schema, foreign files are refused untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sqlite3.h>

#include "Support.h"
#include "suite/database/Database.h"

namespace {

namespace fs = std::filesystem;

// Opens files of several kinds through openDatabase and checks both the outcome and what is left
// on disk. Each test works in a scratch directory that SetUp empties and TearDown removes, and
// path builds file names inside it. New and empty files must become usable databases, while the
// refused cases must raise sqlengine::Error. Where a file is opened twice, the first connection
// has to be gone before the second reads it.
class DatabaseFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps tests of this fixture out of each other's files; the
    // removal below clears what an aborted run left.
    dir = fs::temp_directory_path() / ("suitedb-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir;
};

TEST_F(DatabaseFile, NewFileGetsSchemaAndKeepsRowsAcrossOpenings) {
  const std::string p = path("novo.db");
  {
    // The connection lives only in this block, so the rows read afterwards come from the file and
    // not from a session still open.
    auto db = suite::database::openDatabase(p, true);
    db->execute("insert into tavro.parameters (name) values ('Instalação de teste')");
  }
  auto db = suite::database::openDatabase(p, false);
  // The accented letters matter: SQLite's built-in upper() changes ASCII only, so the expected Ç
  // and Ã need the engine's own UPPER.
  EXPECT_EQ(suitedbtest::firstRow(*db, "select UPPER(min(name)) NAME from TAVRO.parameters"),
            std::vector<std::string>{"INSTALAÇÃO DE TESTE"});
  // No company was set in this session, so the function answers null.
  EXPECT_EQ(suitedbtest::firstRow(*db, "select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual"),
            std::vector<std::string>{"NULL"});
}

TEST_F(DatabaseFile, EmptyFileCountsAsNew) {
  const std::string p = path("vazio.db");
  // Leaves a file of zero bytes, which exists but holds no SQLite header.
  std::ofstream(p).close();
  auto db = suite::database::openDatabase(p, true);
  EXPECT_EQ(suitedbtest::firstRow(*db, "select count(*) from tavro.config_tavro"), std::vector<std::string>{"0"});
}

TEST_F(DatabaseFile, RefusedFilesAreLeftAsTheyWere) {
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    bool create;
    const char* why;
  };
  const Case cases[] = {
      {"texto.db", std::string("isto não é um banco de dados\n") + std::string(2048, 'x'), true, "o arquivo não é um banco de dados"},
      {"ausente.db", "", false, "não existe"},
  };
  for (const Case& c : cases) {
    const std::string p = path(c.name);
    if (!c.content.empty()) std::ofstream(p, std::ios::binary) << c.content;
    // A try block rather than EXPECT_THROW, because the error's code and text are checked too: the
    // message must give the reason and the full path.
    try {
      suite::database::openDatabase(p, c.create);
      ADD_FAILURE() << c.name << " opened";
    } catch (const sqlengine::Error& e) {
      EXPECT_EQ(e.code(), 1157) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << e.what();
    }
    // A refused open must not create the absent file, nor change a byte of the one that was there.
    if (c.content.empty())
      EXPECT_FALSE(fs::exists(p)) << c.name;
    else
      EXPECT_EQ(contents(p), c.content) << c.name;
  }
}

TEST_F(DatabaseFile, ForeignSqliteDatabaseIsRefused) {
  const std::string p = path("outro.db");
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "create table clientes (id integer)", nullptr, nullptr, nullptr), SQLITE_OK);
  // Closes the raw handle first, so that openDatabase meets a finished file with a table of
  // someone else's.
  sqlite3_close(raw);
  EXPECT_THROW(suite::database::openDatabase(p, true), sqlengine::Error);
  // A directory in place of a file must raise the same error type.
  EXPECT_THROW(suite::database::openDatabase(dir.string(), true), sqlengine::Error);
}

}  // namespace
