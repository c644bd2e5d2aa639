// Column additions put into their table's creation make the same tables as run one by one, and
// stay apart wherever something between the two reads the table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"
#include "suite/database/SchemaFolding.h"

namespace {

using suite::database::foldColumnAdditions;

// Each table's columns with type, nullability, default and key, in their order.
std::string ColumnsOf(sqlengine::Connection& c) {
  // One line per column, its six fields separated by blanks, so two databases can be compared as
  // plain strings and a mismatch prints readably.
  std::string out;
  sqlite3* db = c.handle();
  sqlite3_stmt* st = nullptr;
  // The ORDER BY fixes the tables by name and the columns by position. Tables made in another
  // order give the same text, while a column folded into the wrong place changes it.
  sqlite3_prepare_v2(db,
                     "select m.name, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk from sqlite_master m, "
                     "pragma_table_xinfo(m.name) p where m.type = 'table' and m.name not like 'ORA$%' "
                     "order by m.name, p.cid",
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int i = 0; i < 6; ++i) {
      const unsigned char* v = sqlite3_column_text(st, i);
      // sqlite3_column_text gives a null pointer for an SQL NULL, which must not be appended to a
      // string. A column without a default therefore shows "-" as its fifth field.
      out += v ? reinterpret_cast<const char*>(v) : "-";
      out += i < 5 ? " " : "\n";
    }
  }
  sqlite3_finalize(st);
  return out;
}

struct Outcome {
  std::string columns;
  std::string rows;  // what the script's own query read
};

// Runs the script in a new in-memory database, so two runs share nothing. An empty `skip` runs
// every statement; otherwise it needs one flag per statement, because it is indexed by the
// statement's position.
Outcome RunAll(const std::vector<std::string>& statements, const std::vector<bool>& skip) {
  auto db = sqlengine::Connection::open(":memory:");
  Outcome r;
  for (std::size_t k = 0; k < statements.size(); ++k) {
    if (!skip.empty() && skip[k]) continue;
    // A starts-with test, sensitive to case: only a lower-case "select" is read for rows, so the
    // scripts write their own queries that way.
    if (statements[k].rfind("select", 0) == 0) {
      auto cur = db->query(statements[k]);
      while (cur->next())
        for (std::size_t i = 0; i < cur->columns().size(); ++i) r.rows += cur->value(i).asText() + ";";
      continue;
    }
    db->execute(statements[k]);
  }
  r.columns = ColumnsOf(*db);
  return r;
}

// One script and what folding should make of it.
struct Case {
  const char* name;
  std::vector<std::string> script;
  // One flag per statement of `script`. True means that the statement is left out of the run,
  // because its column went into the CREATE TABLE or was dropped as a repeat.
  std::vector<bool> folded;
  // When false, only the flags are checked and the script is never executed.
  bool runs = true;  // the engine takes every statement
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kGuard1 = "BEGIN\n  EXECUTE IMMEDIATE 'ALTER TABLE S.T ADD (D VARCHAR2(5) DEFAULT ''x'')';\nEXCEPTION WHEN OTHERS THEN NULL;\nEND;";
// It repeats A as NUMBER(3) where the table has NUMBER(5). Run alone, its error is swallowed and A
// keeps its type, so folding must drop the addition without touching A.
const std::string kGuardRepeat = "BEGIN EXECUTE IMMEDIATE 'ALTER TABLE S.T ADD (A NUMBER(3))'; EXCEPTION WHEN OTHERS THEN NULL; END;";

const Case kCases[] = {
    {"columns go before the constraints, in order",
     {"CREATE TABLE S.T (\n  A NUMBER(5) NOT NULL, -- the key, (a comment)\n  B VARCHAR2(10),\n  CONSTRAINT PK_T PRIMARY KEY (A)\n)",
      "ALTER TABLE S.T ADD (\n  C DATE,\n  E NUMBER(1) DEFAULT 0 -- a flag\n)", "ALTER TABLE S.T ADD F CLOB",
      "insert into s.t (a, b, c, e, f) values (1, 'um', null, 1, 'x')", "select a, b, e, f from s.t"},
     {false, true, true, false, false}},
    {"without constraints, into the list's end",
     {"CREATE TABLE S.T (A NUMBER(5), B VARCHAR2(10))", "CREATE INDEX S.IX_T ON S.T (B)",
      "CREATE TABLE S.U (X NUMBER(5) REFERENCES S.T (A))", kGuard1, "insert into s.t (a) values (1)",
      "select a, d from s.t"},
     {false, false, false, true, false, false}},
    {"a guarded addition of a column the table has is dropped",
     {"CREATE TABLE S.T (A NUMBER(5), B VARCHAR2(10))", kGuardRepeat}, {false, true}},
    {"a row written between keeps the addition apart",
     {"CREATE TABLE S.T (A NUMBER(5))", "insert into s.t values (7)", "ALTER TABLE S.T ADD (B NUMBER(1) DEFAULT 1)",
      "select a, b from s.t"},
     {false, false, false, false}},
    {"a view between keeps it apart, a comment that names the table does not",
     {"CREATE TABLE S.T (A NUMBER(5))", "-- rows of S.T\nCREATE TABLE S.W (Z NUMBER(1))", "ALTER TABLE S.T ADD (B NUMBER(1))",
      "CREATE VIEW S.V AS SELECT A FROM S.T", "ALTER TABLE S.T ADD (C NUMBER(1))", "select count(*) from s.v"},
     {false, false, true, false, false, false}},
    {"another schema's table of the same name is not the one",
     {"CREATE TABLE S.T (A NUMBER(5))", "CREATE TABLE R.T (A NUMBER(5))", "ALTER TABLE R.T ADD (B NUMBER(1))",
      "ALTER TABLE S.T ADD (C NUMBER(1))"},
     {false, false, true, true}},
    {"a constraint added stays a statement of its own",
     {"CREATE TABLE S.T (A NUMBER(5), B NUMBER(5))", "ALTER TABLE S.T ADD CONSTRAINT UK_T UNIQUE (B)",
      "ALTER TABLE S.T ADD (C NUMBER(1), CONSTRAINT UK_T2 UNIQUE (C))"},
     {false, false, false},
     false},
};

class Folding : public ::testing::TestWithParam<Case> {};

TEST_P(Folding, SameTablesAndRowsAsOneByOne) {
  const Case& c = GetParam();
  // Folding rewrites the CREATE TABLE texts in place, so it works on a copy and `c.script` stays
  // as the reference to compare with.
  std::vector<std::string> folded = c.script;
  const std::vector<bool> skip = foldColumnAdditions(folded);
  EXPECT_EQ(skip, c.folded);
  if (!c.runs) return;
  const Outcome one = RunAll(c.script, {});
  const Outcome together = RunAll(folded, skip);
  EXPECT_EQ(together.columns, one.columns);
  EXPECT_EQ(together.rows, one.rows);
  // Two empty dumps would compare equal, so this makes sure that the script really created a
  // table.
  EXPECT_FALSE(one.columns.empty());
}

// A bare addition of a column the table has fails where it stands, naming its own script.
TEST(FoldingRepeat, BareAdditionOfAColumnTheTableHasStaysApart) {
  std::vector<std::string> s = {"CREATE TABLE S.T (A NUMBER(5))", "ALTER TABLE S.T ADD (A NUMBER(3))"};
  EXPECT_EQ(foldColumnAdditions(s), (std::vector<bool>{false, false}));
  EXPECT_EQ(s[0], "CREATE TABLE S.T (A NUMBER(5))");
}

// Named by index (Case0, Case1) because gtest allows only letters, digits and underscores in these
// names, and the case names hold blanks and commas.
INSTANTIATE_TEST_SUITE_P(Schema, Folding, ::testing::ValuesIn(kCases), [](const auto& info) {
  return "Case" + std::to_string(info.index);
});

}  // namespace
