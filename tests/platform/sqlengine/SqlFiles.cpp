// Runs the statement files under sql/: each file on a fresh in-memory database.
//
//   statement ok | statement error <text the error starts with>   then the SQL, up to a blank line
//   query [names]   then the SQL, a line "----" and the expected rows, tab-separated (NULL for
//                   null); with "names" the first expected line holds the column names
//   fault <n> <code> <text>   the nth statement from now fails with that Oracle error
//   transaction              starts a transaction
//   bind <name> <text>       binds the text under that name for every statement that follows
//   bind number <name> <n>   binds a number the same way (as the data layer's SetAsFloat does)
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sqlengine/Engine.h"
#include "sqlengine_fixture.h"

namespace fs = std::filesystem;
using namespace sqlengine;

namespace {

std::vector<std::string> testFiles() {
  std::vector<std::string> files;
  const char* root = std::getenv("TAVRO_SOURCE_DIR");
  fs::path dir = fs::path(root ? root : TAVRO_SOURCE_ROOT) / "tests/platform/sqlengine/sql";
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".test") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::string show(const Value& v) {
  if (v.isNull()) return "NULL";
  return v.asText();
}

class SqlFile : public ::testing::TestWithParam<std::string> {};

TEST_P(SqlFile, Runs) {
  std::ifstream in(GetParam());
  ASSERT_TRUE(in) << GetParam();
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  auto db = testing_support::openTestDatabase();
  Binds binds;
  size_t i = 0;
  auto readSql = [&](bool query) {
    std::string sql;
    while (i < lines.size() && !lines[i].empty() && !(query && lines[i] == "----")) {
      if (!sql.empty()) sql += '\n';
      sql += lines[i++];
    }
    return sql;
  };
  while (i < lines.size()) {
    const std::string head = lines[i];
    size_t at = ++i;
    if (head.empty() || head[0] == '#') continue;
    std::string where = GetParam() + ":" + std::to_string(at);
    if (head.rfind("fault ", 0) == 0) {
      std::istringstream s(head.substr(6));
      int64_t n;
      int code;
      std::string text;
      s >> n >> code;
      std::getline(s >> std::ws, text);
      db->failStatement(n, code, text);
      continue;
    }
    if (head.rfind("bind ", 0) == 0) {
      std::istringstream s(head.substr(5));
      std::string name, text;
      s >> name;
      if (name == "number") {
        double n = 0;
        s >> name >> n;
        binds.set(name, Value::number(n));
        continue;
      }
      std::getline(s >> std::ws, text);
      binds.set(name, Value::text(text));
      continue;
    }
    if (head == "transaction") {
      db->startTransaction();
      continue;
    }
    if (head == "statement ok") {
      std::string sql = readSql(false);
      try {
        db->execute(sql, binds);
      } catch (const std::exception& e) {
        ADD_FAILURE() << where << ": " << e.what() << "\n" << sql;
      }
      continue;
    }
    if (head.rfind("statement error", 0) == 0) {
      std::string expected = head.size() > 16 ? head.substr(16) : "";
      std::string sql = readSql(false);
      try {
        if (Connection::isQuery(sql)) {
          auto c = db->query(sql, binds);
          while (c->next()) {}
        } else {
          db->execute(sql, binds);
        }
        ADD_FAILURE() << where << ": no error\n" << sql;
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << where << ": " << e.what();
      }
      continue;
    }
    if (head.rfind("query", 0) == 0) {
      bool names = head.find("names") != std::string::npos;
      std::string sql = readSql(true);
      if (i < lines.size() && lines[i] == "----") ++i;
      std::vector<std::string> expected;
      while (i < lines.size() && !lines[i].empty()) expected.push_back(lines[i++]);
      std::vector<std::string> actual;
      try {
        auto c = db->query(sql, binds);
        if (names) {
          std::string h;
          for (size_t k = 0; k < c->columns().size(); ++k) h += (k ? "\t" : "") + c->columns()[k].name;
          actual.push_back(h);
        }
        while (c->next()) {
          std::string row;
          for (size_t k = 0; k < c->columns().size(); ++k) row += (k ? "\t" : "") + show(c->value(k));
          actual.push_back(row);
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << where << ": " << e.what() << "\n" << sql;
        continue;
      }
      EXPECT_EQ(actual, expected) << where << "\n" << sql;
      continue;
    }
    ADD_FAILURE() << where << ": unknown directive " << head;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SqlFile, ::testing::ValuesIn(testFiles()), [](const auto& info) {
  std::string n = fs::path(info.param).stem().string();
  for (char& c : n)
    if (!std::isalnum((unsigned char)c)) c = '_';
  return n;
});

}  // namespace
