// The console as an administrator uses it: a script on standard input, or one statement.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The result of one console run; -1 stands until an exit code is known.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Reads the bytes unchanged, so the tests can compare tabs, line feeds and UTF-8 exactly.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a folder and a fresh database, created by the console under test. Each call
// starts a new process, so only what is stored in the file passes from one call to the next.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavro-sql-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    database = (dir / "base.db").string();
    ASSERT_EQ(console("--create '" + database + "'").status, 0);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the console with the arguments (already quoted) and the given standard input.
  Outcome console(const std::string& args, const std::string& input = {}) {
    // The temporary stream closes at the end of this statement, so the input is complete before
    // the shell starts. Input is always redirected, even when empty, and the console never waits
    // for a terminal.
    std::ofstream(dir / "in.txt", std::ios::binary) << input;
    // The paths are quoted here but `args` goes to the shell as it is. Output and errors go to
    // separate files, so a test can check that one of them stayed empty.
    std::string cmd = std::string("'") + TAVRO_SQL_BINARY + "' " + args + " < '" + (dir / "in.txt").string() +
                      "' > '" + (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
    int raw = std::system(cmd.c_str());
    Outcome o;
    // A run ended by a signal gives -1, or 128 plus the signal number when the shell reports it;
    // neither can be mistaken for the 0, 1 and 2 the tests expect.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = slurp(dir / "out.txt");
    o.err = slurp(dir / "err.txt");
    return o;
  }
  // With only the database as argument, the statements are read from standard input.
  Outcome script(const std::string& text) { return console("'" + database + "'", text); }

  fs::path dir;
  std::string database;
};

TEST_F(ConsoleTest, PrintsRowsUnderTheirColumnNames) {
  // The rows cover a null in each nullable kind of column, a negative number, a fraction below one
  // and a non-ASCII letter.
  Outcome o = script(
      "create table tavro.pl_c (id number, nome varchar2(20), valor number, quando date);\n"
      "insert into tavro.pl_c values (1, 'um', 2.68, to_date('05/03/2026', 'DD/MM/YYYY'));\n"
      "insert into tavro.pl_c values (2, null, -1, null);\n"
      "insert into tavro.pl_c values (3, 'três', 0.5, null);\n"
      "insert into tavro.pl_c values (4, 'q', 1234.5, null);\n"
      "select id, nome, valor, quando \"Data\" from tavro.pl_c order by id;\n"
      "alter session set nls_date_format = 'YYYY-MM-DD HH24:MI';\n"
      "select quando from tavro.pl_c where id = 1;\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  // Columns are parted by tabs, and a null leaves its place empty, so row 2 has two tabs in a row.
  // Plain names come out in upper case while the quoted "Data" keeps its own. Number columns print
  // with a point, and the changed date format also shows the midnight time.
  EXPECT_EQ(o.out,
            "ID\tNOME\tVALOR\tData\n"
            "1\tum\t2.68\t05/03/2026\n"
            "2\t\t-1\t\n"
            "3\ttrês\t0.5\t\n"
            "4\tq\t1234.5\t\n"
            "QUANDO\n"
            "2026-03-05 00:00\n");
  // Each statement commits: a later run sees the rows.
  Outcome again = console("'" + database + "' -e 'select count(*) n from tavro.pl_c'");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "N\n4\n");
}

TEST_F(ConsoleTest, SessionStartsBrazilianAndAlterSessionChangesIt) {
  // One column for each setting: the decimal separator, the month's language and the default date
  // format. FM removes the padding Oracle puts after a month name.
  const std::string probe =
      "select to_char(1.5) t, to_char(to_date('05/03/2026', 'DD/MM/YYYY'), 'FMMonth') m, "
      "to_date('05/03/2026', 'DD/MM/YYYY') d from dual;\n";
  // The same probe runs before and after the three changes, so any difference comes from the
  // session settings.
  Outcome o = script(probe +
                     "alter session set nls_numeric_characters = '.,';\n"
                     "alter session set nls_date_language = 'AMERICAN';\n"
                     "alter session set nls_date_format = 'MM/DD/YYYY';\n" +
                     probe);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "T\tM\tD\n1,5\tMarço\t05/03/2026\n"
            "T\tM\tD\n1.5\tMarch\t03/05/2026\n");
  // A new session starts from the suite's settings again.
  EXPECT_EQ(console("'" + database + "' -e \"select to_char(1.5) t from dual\"").out, "T\n1,5\n");
}

TEST_F(ConsoleTest, CreatedDatabaseHasTheSuiteSchemaAndPrograms) {
#ifndef TAVRO_SQL_WITH_SUITE
  GTEST_SKIP() << "built without the suite's database";
#endif
  // The company is set in one statement and read in another, which shows that package state lasts
  // for the session. The count of 0 shows that the log table exists and starts empty.
  Outcome o = script(
      "begin tavro.pkg_tavro.set_empresa(3); end;\n/\n"
      "select tavro.pkg_tavro.get_empresa e from dual;\n"
      "select count(*) n from tavro.log_tavro;\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "E\n3\nN\n0\n");
}

TEST_F(ConsoleTest, ErrorsGoToStandardErrorAndTheScriptGoesOn) {
  Outcome o = script("select * from tavro.nao_existe;\nselect 1 um from dual;\n");
  // One failed statement is enough for exit code 1, even though the last one succeeded.
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "ORA-00942: table or view does not exist\n");
  EXPECT_EQ(o.out, "UM\n1\n");
}

TEST_F(ConsoleTest, BlocksEndAtTheSlashLine) {
  // The semicolons inside the block do not end it. Joining 1.5 to text uses the session's decimal
  // comma, and the block's output comes before the rows of the next SELECT.
  Outcome o = script(
      "begin\n"
      "  dbms_output.put_line('olá ' || 1.5);\n"
      "end;\n"
      "/\n"
      "select 'ab' ab from dual;\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "olá 1,5\nAB\nab\n");
}

TEST_F(ConsoleTest, ArgumentsAndFiles) {
  // Exit code 2 means the command line could not be understood; 1 means it was understood but the
  // work failed.
  struct Case {
    const char* name;
    std::string args;
    int status;
  } cases[] = {
      {"no arguments", "", 2},
      {"unknown option", "-x", 2},
      {"missing database", "'" + (dir / "nada.db").string() + "' -e 'select 1 from dual'", 1},
      {"creating over an existing file", "--create '" + database + "'", 1},
      {"failing statement", "'" + database + "' -e 'select x from dual'", 1},
      {"one statement", "'" + database + "' -e 'select 1 from dual;'", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = console(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    // Every failure must also say something on standard error.
    if (c.status != 0) EXPECT_NE(o.err, "");
  }
}

}  // namespace

// Broken or hostile scripts end with their error (or their value) and the console exits 1 or 0,
// never by a signal.
TEST_F(ConsoleTest, BrokenInputGivesItsErrorAndNeverCrashes) {
  // Builds the very long and deeply nested inputs, such as 49,999 times "1+" and a final 1 for a
  // sum of 50,000 terms.
  auto repete = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  struct Caso {
    const char* nome;
    std::string entrada;
    int status;
    std::string esperado;  // in the error text, or the output when status is 0
  };
  // Some cases must still give a value. The lowest 64-bit integer divided by -1 does not fit 64
  // bits, so it prints as a decimal with 15 significant digits; -2.5 cast to integer gives -3, as
  // halves go away from zero; and LPAD stops at 32767 characters.
  const Caso casos[] = {
      {"parentese aberto", "select 1/( from dual;\n", 1, "ORA-00907: missing right parenthesis"},
      {"concatenacao aberta", "select 'a' || (1 from dual;\n", 1, "ORA-00907"},
      {"comentario sem fim", "select 1 /* sem fim from dual;\n", 1, "ORA-01742"},
      {"mod do menor inteiro", "select mod(-9223372036854775808, -1) m from dual;\n", 0, "M\n0\n"},
      {"round a casas demais", "select round(1.5, 2147483647) r, trunc(1.5, 1e300) t from dual;\n", 0,
       "R\tT\n1.5\t1.5\n"},
      {"lpad enorme", "select length(lpad('x', 2000000000, 'y')) n from dual;\n", 0, "N\n32767\n"},
      {"10 000 begin", "begin " + repete("begin ", 10000) + "null; " + repete("end; ", 10000) + "end;\n/\n", 1,
       "PLS-00123"},
      {"10 000 if", "begin " + repete("if 1 = 1 then ", 10000) + "null; " + repete("end if; ", 10000) + "end;\n/\n",
       1, "PLS-00123"},
      {"marca de ordem", "\xEF\xBB\xBFselect 1 um from dual;\n", 0, "UM\n1\n"},
      {"50 000 parcelas", "select " + repete("1+", 49999) + "1 from dual;\n", 1, "ORA-00604"},
      {"10 000 parenteses", "select " + repete("(", 10000) + "1" + repete(")", 10000) + " from dual;\n", 1,
       "ORA-00604"},
      {"divisao do menor inteiro", "select -9223372036854775808 / -1 d from dual;\n", 0, "D\n9223372036854780000\n"},
      {"cast alem do limite", "select cast(1e300 as integer) c from dual;\n", 1, "ORA-01426: numeric overflow"},
      {"cast inteiro", "select cast(-2.5 as integer) c from dual;\n", 0, "C\n-3\n"},
      {"numero infinito", "select 1e300 * 1e300 x from dual;\n", 1, "ORA-01426: numeric overflow"},
      {"to_char infinito", "select to_char(1e300 * 1e300) x from dual;\n", 1, "ORA-01426"},
      {"posicoes enormes", "select substr('abc', 1e300) a, substr('abc', 1, 1e300) b, instr('abc', 'c', 1, 1e300) c from dual;\n",
       0, "A\tB\tC\n\tabc\t0\n"},
      {"data alem de 9999", "select sysdate + 1e300 d from dual;\n", 1, "ORA-01841"},
      {"meses demais", "select add_months(sysdate, 1e300) d from dual;\n", 1, "ORA-01841"},
      {"sequencia sem nome", "create sequence;\n", 1, "ORA-00903"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Outcome o = script(c.entrada);
    EXPECT_EQ(o.status, c.status) << o.err;
    // A value must match the whole output, while an error needs only to contain the expected text.
    if (c.status == 0) EXPECT_EQ(o.out, c.esperado);
    else EXPECT_NE(o.err.find(c.esperado), std::string::npos) << o.err;
  }
}

// Two programs writing one file: the second waits for the first's lock instead of failing.
TEST_F(ConsoleTest, TwoWritersOnOneFileBothFinishWhole) {
  ASSERT_EQ(script("create table tavro.pl_w (p number, n number);\n").status, 0);
  // Each writer inserts 3000 rows marked with its own number and commits every 100, so the lock is
  // released 30 times and the other can get in. As 3000 is a multiple of 100, no row is left for a
  // commit after the loop.
  const auto bloco = [](int p) {
    return "begin for i in 1 .. 3000 loop insert into tavro.pl_w values (" + std::to_string(p) +
           ", i); if mod(i, 100) = 0 then commit; end if; end loop; end;\n/\n";
  };
  std::string cmd;
  for (int p : {1, 2}) {
    const fs::path in = dir / ("w" + std::to_string(p) + ".sql");
    std::ofstream(in) << bloco(p);
    cmd += std::string("('") + TAVRO_SQL_BINARY + "' '" + database + "' < '" + in.string() + "' 2> '" +
           (dir / ("e" + std::to_string(p))).string() + "'; echo $? > '" + (dir / ("s" + std::to_string(p))).string() +
           "') & ";
  }
  // Holds the shell until both background writers have ended; without it the rows could be counted
  // too early.
  cmd += "wait";
  ASSERT_EQ(std::system(("bash -c \"" + cmd + "\"").c_str()), 0);
  for (int p : {1, 2}) {
    EXPECT_EQ(slurp(dir / ("s" + std::to_string(p))), "0\n") << slurp(dir / ("e" + std::to_string(p)));
  }
  Outcome o = script("select p, count(*) n from tavro.pl_w group by p order by p;\n");
  // Exactly 3000 rows for each writer: none lost and none written twice.
  EXPECT_EQ(o.out, "P\tN\n1\t3000\n2\t3000\n");
}

TEST_F(ConsoleTest, EmptyAndReadOnlyFiles) {
  const std::string vazio = (dir / "vazio.db").string();
  // Leaves a file of zero bytes, which exists but is not yet a database.
  std::ofstream(vazio).close();
  Outcome o = console("'" + vazio + "' -e 'select 1 from dual'");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("não é um banco de dados"), std::string::npos) << o.err;
  // An empty file is where --create puts the new database.
  EXPECT_EQ(console("--create '" + vazio + "'").status, 0);
  EXPECT_EQ(console("'" + vazio + "' -e 'select count(*) n from tavro.log_tavro'").out, "N\n0\n");

  // Read-only: as an unprivileged user when the tests run as root (root writes any file).
  ASSERT_EQ(script("create table tavro.pl_r (n number);\ninsert into tavro.pl_r values (7);\n").status, 0);
  fs::permissions(database, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // mkdtemp makes the folder private to its owner, so another user could not reach the database
  // without these rights. The owner keeps write access, which TearDown needs to delete the files.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const std::string como = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const auto somenteLeitura = [&](const std::string& sql) {
    // The shell opens the output file before the console starts, so the file needs no rights for
    // the reduced user. Both streams go into it, and the error text is found in the same string as
    // the rows.
    const std::string cmd = como + "'" + TAVRO_SQL_BINARY + "' '" + database + "' -e \"" + sql + "\" > '" +
                            (dir / "ro.out").string() + "' 2>&1";
    int raw = std::system(cmd.c_str());
    return std::make_pair(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "ro.out"));
  };
  auto [status, out] = somenteLeitura("select n from tavro.pl_r");
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "N\n7\n");
  std::tie(status, out) = somenteLeitura("insert into tavro.pl_r values (8)");
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("ORA-16000"), std::string::npos) << out;
}
