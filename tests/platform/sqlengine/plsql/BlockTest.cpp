// Anonymous blocks run through Connection::execute against an in-memory database.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"

namespace sqlengine {
// Readable values in failure messages (internal linkage: other test files may print their own way).
[[maybe_unused]] static void PrintTo(const Value& v, std::ostream* os) {
  // The value's type number is the index here, so the names must stand in the order of the type's
  // enumerators. A kind added to Value needs its name added at the same place, or the lookup picks
  // the wrong name or runs past the end of the table.
  static const char* kinds[] = {"null", "integer", "number", "text", "date", "blob"};
  *os << kinds[static_cast<int>(v.type)] << "(" << v.asText() << ")";
}
}  // namespace sqlengine

using namespace sqlengine;

namespace {

// Gives each test its own in-memory database, filled in SetUp, so what one test writes is not seen
// by the next. Inside one test the database is shared by all the blocks it runs, and a table of
// cases has to allow for that.
class BlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = Connection::open(":memory:");
    db->execute("CREATE TABLE TAVRO.PL_ITEM (ID NUMBER PRIMARY KEY, NOME VARCHAR2(30), VALOR NUMBER)");
    // Expected values elsewhere rest on these two rows: VALOR adds up to 30.5, and ID times VALOR
    // to 1 * 10 + 2 * 20.5 = 51. IDs 1 and 2 are also the ones the duplicate key tests insert
    // again, while 5 and 99 must stay free for the "no row" cases.
    db->execute("INSERT INTO TAVRO.PL_ITEM (ID, NOME, VALOR) VALUES (1, 'um', 10)");
    db->execute("INSERT INTO TAVRO.PL_ITEM (ID, NOME, VALOR) VALUES (2, 'dois', 20.5)");
    db->execute("CREATE TABLE TAVRO.PL_LOG (TEXTO VARCHAR2(100))");
    registerPrograms();
  }

  // A procedure with IN, OUT and IN OUT parameters and a default, and a function.
  void registerPrograms() {
    Program div;
    // Blocks call it with or without the TAVRO prefix and in either case. Error texts still give
    // this full name, as the "missing argument" case expects.
    div.name = "TAVRO.PKG_PL_TESTE.DIVIDE";
    div.kind = Program::Kind::Procedure;
    // The two flags of a parameter say whether it goes in and whether it comes out; the last
    // member is its default. An empty one means no default, so leaving out P_CHAMADAS is error
    // 6550, while leaving out P_DIVISOR divides by 2.
    div.params = {{"P_DIVIDENDO", true, false, {}},
                  {"P_DIVISOR", true, false, Value::integer(2)},
                  {"P_QUOCIENTE", false, true, {}},
                  {"P_CHAMADAS", true, true, {}}};
    // Arguments arrive in the declared order even when the call names them in another. The values
    // put into args[2] and args[3] are what the caller's variables or binds receive, and the empty
    // Value is returned because a procedure has no result.
    div.body = [](CallContext& cx) {
      int64_t a = cx.args[0].asInt(), b = cx.args[1].asInt();
      // Tested before the division, since dividing an integer by zero is undefined in C++ and
      // would not arrive as an error the block can handle.
      if (b == 0) throw Error(1476, "divisor is equal to zero");
      cx.args[2] = Value::integer(a / b);
      // Builds on the value passed in, so a call that starts at 10 must end at 11. A result of 11
      // proves both directions of the IN OUT parameter, which a constant would not.
      cx.args[3] = Value::integer(cx.args[3].asInt() + 1);
      return Value{};
    };
    db->programs().add(div);

    // Unlike the procedure above, it sets no kind and relies on the default of Program. P_SOMA may
    // be left out and then adds 0, so dobro(21) gives 42, and dobro(p_soma => 1, p_valor => 2)
    // gives 2 * 2 + 1 = 5.
    Program dobro;
    dobro.name = "TAVRO.PKG_PL_TESTE.DOBRO";
    dobro.params = {{"P_VALOR", true, false, {}}, {"P_SOMA", true, false, Value::integer(0)}};
    // Captures the fixture to reach its counter, so the connection holding this program must not
    // be used after the fixture is gone. No test should hand db to something that lives longer.
    dobro.body = [this](CallContext& cx) {
      ++dobroCalls;
      return Value::number(cx.args[0].asDouble() * 2 + cx.args[1].asDouble());
    };
    db->programs().add(dobro);
  }

  // COUNT(*) yields one row even for an empty table, so the result of next() is not looked at. The
  // table name goes into the SQL as it is and has to be a plain name written in the test.
  int64_t count(const std::string& table) {
    auto cur = db->query("SELECT COUNT(*) FROM " + table);
    cur->next();
    return cur->value(0).asInt();
  }

  // Takes the binds by value, lets the block write into that copy and returns it, so the caller's
  // own set stays unchanged. An error passes through to the caller, and the values assigned before
  // it are then lost. Tests that want their own set changed call execute directly.
  Binds run(const std::string& block, Binds binds = {}) {
    db->execute(block, binds);
    return binds;
  }

  std::shared_ptr<Connection> db;
  // Starts at 0 for each test, because each one runs on a new fixture object.
  int dobroCalls = 0;
};

struct ResultCase {
  const char* name;
  const char* block;
  // The table says "X" where the blocks write :x, so these cases also rely on bind names matching
  // whatever their case.
  const char* bind;      // the bind read after the block
  Value expected;
};

// The cases share one database and run in order, so the order is part of the expectations. "query
// loop", "cursor loop" and "select into bind" need the two original rows; "rowcount" then adds 1
// to each VALOR, and later cases insert the IDs 3 and 10. A new case that writes belongs after
// those that read the original values, and needs an ID of its own.
TEST_F(BlockTest, ComputesValuesIntoBinds) {
  // Some results show which rule was applied. 2.675 must give 2.68 although its nearest binary
  // fraction lies just below it. In the labelled loop n is 1 at j = 1 and 2 at j = 2, where both
  // loops end. Where a column and a variable are both called valor, the column's 1 plus inc's 5
  // gives 6; the variable would give 12. The text '1,5' is read with a decimal comma, so doubling
  // it gives 3.
  const ResultCase cases[] = {
      {"expression", "BEGIN :x := 1 + 2 * 3; END;", "X", Value::integer(7)},
      {"declare and default",
       "DECLARE v NUMBER := 5; w VARCHAR2(10) DEFAULT 'ab'; BEGIN v := v * 2; :x := w || v; END;", "X",
       Value::text("ab10")},
      {"number scale rounds half away", "DECLARE v NUMBER(10,2); BEGIN v := 2.675; :x := v; END;", "X",
       Value::number(2.68)},
      {"if elsif else",
       "DECLARE n INTEGER := 2; BEGIN IF n = 1 THEN :x := 'a'; ELSIF n = 2 THEN :x := 'b'; ELSE :x := 'c'; "
       "END IF; END;",
       "X", Value::text("b")},
      {"null condition is not true",
       "DECLARE n NUMBER; BEGIN IF n > 0 THEN :x := 'pos'; ELSE :x := 'else'; END IF; END;", "X",
       Value::text("else")},
      {"boolean variable",
       "DECLARE ok BOOLEAN := 2 > 1; BEGIN IF ok AND NOT (1 = 2) THEN :x := 1; ELSE :x := 0; END IF; END;",
       "X", Value::integer(1)},
      {"boolean of an unknown comparison is null",
       "DECLARE n NUMBER; b BOOLEAN := n > 0; BEGIN IF b IS NULL THEN :x := 'nulo'; END IF; END;", "X",
       Value::text("nulo")},
      {"for range", "DECLARE s NUMBER := 0; BEGIN FOR i IN 1..4 LOOP s := s + i; END LOOP; :x := s; END;", "X",
       Value::integer(10)},
      {"for reverse",
       "DECLARE s VARCHAR2(10); BEGIN FOR i IN REVERSE 1..3 LOOP s := s || i; END LOOP; :x := s; END;", "X",
       Value::text("321")},
      {"while", "DECLARE n NUMBER := 1; BEGIN WHILE n < 100 LOOP n := n * 3; END LOOP; :x := n; END;", "X",
       Value::integer(243)},
      {"loop exit when",
       "DECLARE n NUMBER := 0; BEGIN LOOP n := n + 1; EXIT WHEN n >= 5; END LOOP; :x := n; END;", "X",
       Value::integer(5)},
      {"exit labelled outer loop",
       "DECLARE n NUMBER := 0; BEGIN <<fora>> FOR i IN 1..3 LOOP FOR j IN 1..3 LOOP n := n + 1; "
       "EXIT fora WHEN j = 2; END LOOP; END LOOP; :x := n; END;",
       "X", Value::integer(2)},
      {"query loop with record fields",
       "DECLARE t NUMBER := 0; BEGIN FOR r IN (SELECT id, valor FROM tavro.pl_item ORDER BY id) LOOP "
       "t := t + r.id * r.valor; END LOOP; :x := t; END;",
       "X", Value::number(51)},
      {"cursor loop",
       "DECLARE CURSOR c IS SELECT nome FROM tavro.pl_item ORDER BY id DESC; s VARCHAR2(20); BEGIN "
       "FOR r IN c LOOP s := s || r.nome; END LOOP; :x := s; END;",
       "X", Value::text("doisum")},
      {"select into", "DECLARE v VARCHAR2(30); BEGIN SELECT nome INTO v FROM tavro.pl_item WHERE id = 2; :x := v; END;",
       "X", Value::text("dois")},
      {"select into bind", "BEGIN SELECT MAX(valor) INTO :x FROM tavro.pl_item; END;", "X", Value::number(20.5)},
      {"rowcount", "BEGIN UPDATE tavro.pl_item SET valor = valor + 1; :x := SQL%ROWCOUNT; END;", "X",
       Value::integer(2)},
      {"insert column list stays columns",
       "DECLARE nome VARCHAR2(30) := 'tres'; BEGIN INSERT INTO tavro.pl_item (id, nome) VALUES (3, nome); "
       "SELECT nome INTO :x FROM tavro.pl_item WHERE id = 3; END;",
       "X", Value::text("tres")},
      {"a column wins over a variable of the same name",
       "DECLARE valor NUMBER := 7; inc NUMBER := 5; BEGIN INSERT INTO tavro.pl_item (id, valor) VALUES (10, 1); "
       "UPDATE tavro.pl_item i SET valor = valor + inc WHERE i.id = 10; "
       "SELECT valor INTO :x FROM tavro.pl_item WHERE id = 10; END;",
       "X", Value::integer(6)},
      {"nested block handles its error",
       "BEGIN BEGIN SELECT nome INTO :x FROM tavro.pl_item WHERE id = 99; EXCEPTION WHEN NO_DATA_FOUND THEN "
       ":x := 'nenhum'; END; :x := :x || '!'; END;",
       "X", Value::text("nenhum!")},
      {"sqlcode in handler",
       "BEGIN RAISE_APPLICATION_ERROR(-20001, 'falhou'); EXCEPTION WHEN OTHERS THEN :x := SQLCODE; END;", "X",
       Value::integer(-20001)},
      {"sqlerrm in handler",
       "BEGIN RAISE_APPLICATION_ERROR(-20001, 'falhou'); EXCEPTION WHEN OTHERS THEN :x := SQLERRM; END;", "X",
       Value::text("ORA-20001: falhou")},
      {"user exception",
       "DECLARE e_fim EXCEPTION; BEGIN RAISE e_fim; :x := 'nao'; EXCEPTION WHEN NO_DATA_FOUND THEN :x := 'nd'; "
       "WHEN e_fim THEN :x := 'fim'; END;",
       "X", Value::text("fim")},
      {"exception init",
       "DECLARE e EXCEPTION; PRAGMA EXCEPTION_INIT(e, -20005); BEGIN "
       "RAISE_APPLICATION_ERROR(-20005, 'x'); EXCEPTION WHEN e THEN :x := 'pego'; END;",
       "X", Value::text("pego")},
      {"value error on long text",
       "DECLARE v VARCHAR2(3); BEGIN v := 'abcd'; EXCEPTION WHEN VALUE_ERROR THEN :x := 'curto'; END;", "X",
       Value::text("curto")},
      {"bad number in an expression is a value error",
       "DECLARE v NUMBER; BEGIN v := TO_NUMBER('12x') + 1; EXCEPTION WHEN VALUE_ERROR THEN :x := SQLERRM; END;", "X",
       Value::text("ORA-06502: PL/SQL: numeric or value error: character to number conversion error")},
      {"text into a number variable converts by the session",
       "DECLARE v NUMBER; BEGIN v := '1,5'; :x := v * 2; END;", "X", Value::integer(3)},
      {"reraise reaches the outer handler",
       "BEGIN BEGIN RAISE ZERO_DIVIDE; EXCEPTION WHEN OTHERS THEN RAISE; END; "
       "EXCEPTION WHEN ZERO_DIVIDE THEN :x := 'zd'; END;",
       "X", Value::text("zd")},
      {"return leaves the block", "BEGIN :x := 1; RETURN; :x := 2; END;", "X", Value::integer(1)},
      {"date arithmetic",
       "DECLARE d DATE := TO_DATE('31/12/2026', 'DD/MM/YYYY'); BEGIN :x := TO_CHAR(d + 1, 'DD/MM/YYYY'); END;",
       "X", Value::text("01/01/2027")},
      {"text converts into a date variable by the session format",
       "DECLARE d DATE; BEGIN d := '05/03/2026'; :x := TO_CHAR(d, 'YYYY-MM-DD'); END;", "X",
       Value::text("2026-03-05")},
      {"function called directly", "BEGIN :x := pkg_pl_teste.dobro(21); END;", "X", Value::integer(42)},
      {"function with named argument", "BEGIN :x := pkg_pl_teste.dobro(p_soma => 1, p_valor => 2); END;", "X",
       Value::integer(5)},
      {"function inside an expression", "BEGIN :x := tavro.pkg_pl_teste.dobro(20) + 2; END;", "X",
       Value::integer(42)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Each block starts with no binds at all, so an X left by an earlier case cannot make this
      // one pass.
      Binds b = run(c.block);
      EXPECT_EQ(b.get(c.bind), c.expected);
    } catch (const Error& e) {
      // Recorded as a failure rather than let out, so that one broken block does not keep the
      // remaining cases from running.
      ADD_FAILURE() << e.what();
    }
  }
}

// The expected quotients differ, so each tells which divisor reached the procedure: 17 / 5 is 3,
// 17 / 4 is 4 and 17 / 2, by the default, is 8, the remainder being dropped each time.
TEST_F(BlockTest, ProcedureArgumentsPositionalNamedAndDefault) {
  struct Case {
    const char* call;
    int64_t quotient;
  } cases[] = {
      {"pkg_pl_teste.divide(17, 5, q, n)", 3},
      {"pkg_pl_teste.divide(p_quociente => q, p_chamadas => n, p_dividendo => 17, p_divisor => 4)", 4},
      {"TAVRO.PKG_PL_TESTE.DIVIDE(17, p_chamadas => n, p_quociente => q)", 8},  // divisor by default
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // The OUT arguments go into the block's own variables, which end with the block. They are
    // copied to binds because that is the only way the test can read them.
    Binds b = run(std::string("DECLARE q NUMBER; n NUMBER := 10; BEGIN ") + c.call + "; :q := q; :n := n; END;");
    EXPECT_EQ(b.get("q"), Value::integer(c.quotient));
    EXPECT_EQ(b.get("n"), Value::integer(11));  // IN OUT read and written back
  }
  // OUT parameters into the caller's binds.
  Binds b;
  // P_CHAMADAS is also read, so its bind needs a value before the call; reading one without a
  // value is error 1008, as the "unbound bind" case shows. :q is only written and needs none.
  b.set("n", Value::integer(0));
  db->execute("BEGIN pkg_pl_teste.divide(9, 3, :q, :n); END;", b);
  EXPECT_EQ(b.get("q"), Value::integer(3));
  EXPECT_EQ(b.get("n"), Value::integer(1));
}

// dobro(1) is 2, so the condition is false and the ELSE branch runs. The counter catches an
// evaluation that calls the function a second time, which the result alone would not show.
TEST_F(BlockTest, ConditionCallsItsFunctionsOnce) {
  Binds b = run("BEGIN IF pkg_pl_teste.dobro(1) > 5 THEN :x := 'sim'; ELSE :x := 'nao'; END IF; END;");
  EXPECT_EQ(b.get("x"), Value::text("nao"));
  EXPECT_EQ(dobroCalls, 1);
}

struct ErrorCase {
  const char* name;
  const char* block;
  // Positive, even where the block raises a negative number: RAISE_APPLICATION_ERROR(-20123, ...)
  // arrives here as 20123. Inside a handler SQLCODE is negative, as the "sqlcode in handler" case
  // expects.
  int code;
  const char* text;  // exact text, or a prefix when it ends with "..."
};

TEST_F(BlockTest, UnhandledErrorsKeepTheirOracleCode) {
  // Two cases mark limits that are easy to lose. An error raised in a handler leaves the block at
  // once, so the WHEN OTHERS beside that handler must not catch 20003. And '12x' converted inside
  // a SELECT stays 1722, whereas the same conversion in a block's own expression becomes 6502.
  const ErrorCase cases[] = {
      {"no row", "DECLARE v NUMBER; BEGIN SELECT id INTO v FROM tavro.pl_item WHERE id = 5; END;", 1403,
       "no data found"},
      {"two rows", "DECLARE v NUMBER; BEGIN SELECT id INTO v FROM tavro.pl_item; END;", 1422,
       "exact fetch returns more than requested number of rows"},
      {"application error", "BEGIN RAISE_APPLICATION_ERROR(-20123, 'Nota ' || 7 || ' não encontrada'); END;", 20123,
       "Nota 7 não encontrada"},
      {"application error number out of range", "BEGIN RAISE_APPLICATION_ERROR(-1, 'x'); END;", 21000,
       "error number argument to raise_application_error of -1 is out of range"},
      {"user exception", "DECLARE e EXCEPTION; BEGIN RAISE e; END;", 6510,
       "PL/SQL: unhandled user-defined exception"},
      {"handler that does not match", "BEGIN RAISE_APPLICATION_ERROR(-20002, 'y'); EXCEPTION WHEN NO_DATA_FOUND THEN NULL; END;",
       20002, "y"},
      {"error inside a handler goes outwards",
       "BEGIN RAISE NO_DATA_FOUND; EXCEPTION WHEN NO_DATA_FOUND THEN RAISE_APPLICATION_ERROR(-20003, 'z'); "
       "WHEN OTHERS THEN NULL; END;",
       20003, "z"},
      {"bad number in SQL keeps its code",
       "DECLARE v NUMBER; BEGIN SELECT TO_NUMBER('12x') INTO v FROM dual; END;", 1722, "invalid number"},
      {"procedure error", "DECLARE q NUMBER; n NUMBER; BEGIN pkg_pl_teste.divide(1, 0, q, n); END;", 1476,
       "divisor is equal to zero"},
      {"unknown procedure", "BEGIN pkg_nao_existe.faz; END;", 6550,
       "line 1, column 7: PLS-00201: identifier 'PKG_NAO_EXISTE.FAZ' must be declared"},
      {"missing argument", "DECLARE q NUMBER; BEGIN pkg_pl_teste.divide(1, 2, q); END;", 6550,
       "line 1, column 25: PLS-00306: wrong number or types of arguments in call to 'TAVRO.PKG_PL_TESTE.DIVIDE'"},
      {"unbound bind", "BEGIN :y := :nao_ligado; END;", 1008, "not all variables bound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      run(c.block);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
      // The message is compared without the ORA-nnnnn prefix that SQLERRM puts before it, so the
      // expected texts leave it out.
      EXPECT_EQ(e.text(), c.text);
    }
  }
}

// Holds the engine to checking the whole block before running any of it. Most cases insert a log
// row ahead of the mistake, so an engine that ran statements as it parsed them would leave that
// row behind.
TEST_F(BlockTest, MalformedBlocksAreSyntaxErrorsAndChangeNothing) {
  // Lines and columns count from 1 and point at the offending symbol. In the first case the lone
  // ";" is the 52nd character; where the text simply stops, the position is one past its last
  // character, 45 for a block of 44. With END IF missing, END is taken as the start of END IF, so
  // the complaint falls on the ";" after it.
  const ErrorCase cases[] = {
      {"missing expression", "BEGIN INSERT INTO tavro.pl_log VALUES ('a'); :x := ; END;", 6550,
       "line 1, column 52: PLS-00103: Encountered the symbol \";\" when expecting one of the following: an expression"},
      {"missing END IF", "BEGIN\n  INSERT INTO tavro.pl_log VALUES ('a');\n  IF 1 = 1 THEN NULL;\nEND;", 6550,
       "line 4, column 4: PLS-00103: Encountered the symbol \";\" when expecting one of the following: IF"},
      {"missing END", "BEGIN INSERT INTO tavro.pl_log VALUES ('a');", 6550,
       "line 1, column 45: PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following: END"},
      {"empty body", "BEGIN END;", 6550,
       "line 1, column 7: PLS-00103: Encountered the symbol \"END\" when expecting one of the following: a statement"},
      {"reraise outside a handler", "BEGIN INSERT INTO tavro.pl_log VALUES ('a'); RAISE; END;", 6550,
       "line 1, column 46: PLS-00367: a RAISE statement with no exception name must be inside an exception handler"},
      {"positional after named", "BEGIN INSERT INTO tavro.pl_log VALUES ('a'); pkg_pl_teste.divide(p_dividendo => 1, 2); END;",
       6550, "line 1, column 84: PLS-00312: a positional parameter association may not follow a named association"},
      {"label at the end", "BEGIN INSERT INTO tavro.pl_log VALUES ('a'); <<fim>>", 6550,
       "line 1, column 53: PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following: a statement"},
      {"number as a condition", "DECLARE n NUMBER := 1; BEGIN WHILE n LOOP NULL; END LOOP; END;", 6550,
       "line 1, column 36: PLS-00382: expression is of wrong type"},
      {"undeclared variable", "BEGIN INSERT INTO tavro.pl_log VALUES ('a'); v := 1; END;", 6550,
       "line 1, column 46: PLS-00201: identifier 'V' must be declared"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int repeat = 0; repeat < 2; ++repeat) {  // the second run is not served from a cache
      try {
        run(c.block);
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.text(), c.text);
      }
    }
    // Checked after both runs. The log is never cleared between cases, so a row left by one would
    // make the following ones fail too; look at the first failure.
    EXPECT_EQ(count("tavro.pl_log"), 0);
  }
}

TEST_F(BlockTest, HandlerOthersNullSwallowsTheError) {
  Binds b;
  EXPECT_NO_THROW(db->execute("BEGIN INSERT INTO tavro.pl_item (id, nome) VALUES (1, 'dup'); "
                              "EXCEPTION WHEN OTHERS THEN NULL; END;",
                              b));
  // Still the two rows of SetUp: the duplicate ID 1 was refused, and the handler hid the error
  // without leaving anything of the insert.
  EXPECT_EQ(count("tavro.pl_item"), 2);
  // DUP_VAL_ON_INDEX names the same error.
  b = run("BEGIN INSERT INTO tavro.pl_item (id) VALUES (2); EXCEPTION WHEN DUP_VAL_ON_INDEX THEN :x := 'dup'; END;");
  EXPECT_EQ(b.get("x"), Value::text("dup"));
}

// Both blocks fail in their last statement, after two writes that worked: the first on the
// duplicate ID 1, the second by an error of its own. No transaction is open around them, so the
// block itself has to undo its work.
TEST_F(BlockTest, FailureMidBlockLeavesNothingOfTheBlock) {
  const char* blocks[] = {
      "BEGIN INSERT INTO tavro.pl_log VALUES ('a'); UPDATE tavro.pl_item SET valor = 0; "
      "INSERT INTO tavro.pl_item (id) VALUES (1); END;",
      "BEGIN INSERT INTO tavro.pl_log VALUES ('a'); UPDATE tavro.pl_item SET valor = 0; "
      "RAISE_APPLICATION_ERROR(-20010, 'parou'); END;",
  };
  for (const char* block : blocks) {
    SCOPED_TRACE(block);
    EXPECT_THROW(run(block), Error);
    EXPECT_EQ(count("tavro.pl_log"), 0);
    auto cur = db->query("SELECT SUM(valor) FROM tavro.pl_item");
    cur->next();
    // 10 + 20.5, the values from SetUp. The sum would be 0 if the block's UPDATE had stayed.
    EXPECT_EQ(cur->value(0), Value::number(30.5));
  }
}

// The COMMIT makes permanent both the caller's 'antes' and the block's 'bloco'; the failure
// afterwards takes back only 'depois'. That leaves two rows.
TEST_F(BlockTest, CommitInsideTheBlockKeepsEarlierWork) {
  db->startTransaction();
  db->execute("INSERT INTO tavro.pl_log VALUES ('antes')");
  EXPECT_THROW(run("BEGIN INSERT INTO tavro.pl_log VALUES ('bloco'); COMMIT; "
                   "INSERT INTO tavro.pl_log VALUES ('depois'); RAISE_APPLICATION_ERROR(-20001, 'x'); END;"),
               Error);
  // The COMMIT in the block may have ended the transaction started above, so the test asks first
  // instead of relying on either state.
  if (db->inTransaction()) db->rollback();
  EXPECT_EQ(count("tavro.pl_log"), 2);
  // ROLLBACK inside a block drops what the transaction had.
  db->startTransaction();
  db->execute("INSERT INTO tavro.pl_log VALUES ('desfeito')");
  run("BEGIN INSERT INTO tavro.pl_log VALUES ('desfeito'); ROLLBACK; END;");
  // Commits rather than rolls back, so that a 'desfeito' row which outlived the block's ROLLBACK
  // would be kept and show up in the count below.
  if (db->inTransaction()) db->commit();
  EXPECT_EQ(count("tavro.pl_log"), 2);
}

// The audit block of the module, byte for byte.
const char* kAuditBlock =
    "begin\n"
    " begin\n"
    "  insert into TAVRO.LOG_TAVRO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
    "    values (USER, sysdate, :form, :action, :log ); \n"
    "  commit;\n"
    " EXCEPTION WHEN others THEN\n"
    "   null;\n"
    " end;\n"
    "end;";

TEST_F(BlockTest, AuditBlockWritesItsRowAndSwallowsFailures) {
  db->execute("CREATE TABLE TAVRO.LOG_TAVRO (USUARIO VARCHAR2(30), DATA DATE, FORM VARCHAR2(100), "
              "ACTION VARCHAR2(100), OBSERVACAO VARCHAR2(2000))");
  // Fixes the clock so that the block's sysdate can be compared. The value counts days, with the
  // time of day as the fraction, so .5 is noon; a half is exact in binary.
  db->setClock([] { return 46006.5; });
  Binds b;
  b.set("form", Value::text("TF_NotasEntrada"));
  b.set("action", Value::text("Alterar"));
  b.set("log", Value::text("Nota 123 alterada"));
  db->execute(kAuditBlock, b);
  auto cur = db->query("SELECT USUARIO, DATA, FORM, ACTION, OBSERVACAO FROM TAVRO.LOG_TAVRO");
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(cur->value(0), Value::text("TAVRO"));
  EXPECT_DOUBLE_EQ(cur->value(1).asDouble(), 46006.5);
  EXPECT_EQ(cur->value(2), Value::text("TF_NotasEntrada"));
  EXPECT_EQ(cur->value(3), Value::text("Alterar"));
  EXPECT_EQ(cur->value(4), Value::text("Nota 123 alterada"));
  EXPECT_FALSE(cur->next());
  // Releases the cursor before its table is dropped, since SQLite refuses to drop a table that a
  // statement is still reading.
  cur.reset();

  db->execute("DROP TABLE TAVRO.LOG_TAVRO");
  // With the table gone the insert fails inside the inner block, whose WHEN others discards the
  // error. The missing table must therefore surface when the statement runs; an error for the
  // block as a whole, as for malformed ones, would escape the handler.
  EXPECT_NO_THROW(db->execute(kAuditBlock, b));
}

TEST_F(BlockTest, OutputLinesAreKeptInTheSession) {
  run("BEGIN DBMS_OUTPUT.PUT_LINE('total: ' || 2.5); DBMS_OUTPUT.PUT('a'); DBMS_OUTPUT.PUT_LINE('b'); END;");
  // PUT adds text without ending the line, so 'a' and 'b' share one. The 2.5 comes out as "2,5"
  // because a number turned into text follows the session's decimal comma.
  EXPECT_EQ(db->session().packageState["DBMS_OUTPUT"], Value::text("total: 2,5\nab\n"));
}

// An ordinary statement ends at its semicolon, which is dropped. A block or stored unit keeps its
// semicolons and runs to a line holding only a slash, or to the end of the script. A slash after a
// statement already ended adds no empty entry, and a slash within a line is a division. Comments
// stay with the statement that follows them, but alone they yield nothing.
TEST(SplitScript, StatementsAndBlocks) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> statements;
  } cases[] = {
      {"statements", "select 1 from dual;\n  insert into t values (1) ;\n", {"select 1 from dual", "insert into t values (1)"}},
      {"semicolon in a string and a comment",
       "insert into t values ('a;b'); -- x;y\nselect /* ; */ 2 from dual;",
       {"insert into t values ('a;b')", "-- x;y\nselect /* ; */ 2 from dual"}},
      {"block to its slash line",
       "begin\n  x;\n  y;\nend;\n/\nselect 1 from dual;",
       {"begin\n  x;\n  y;\nend;", "select 1 from dual"}},
      {"declare block and slash after a statement",
       "create table t (a number);\n/\ndeclare v number; begin null; end;\n /\n",
       {"create table t (a number)", "declare v number; begin null; end;"}},
      {"stored unit", "create or replace procedure p is begin null; end;\n/\n",
       {"create or replace procedure p is begin null; end;"}},
      {"statement ended by slash", "select 1\nfrom dual\n/\n", {"select 1\nfrom dual"}},
      {"last statement without terminator", "select 1 from dual;\nselect 2 from dual", {"select 1 from dual", "select 2 from dual"}},
      {"block without slash at the end", "begin null; end;", {"begin null; end;"}},
      {"only comments", "-- nada\n/* nada */\n", {}},
      {"string over lines", "insert into t values ('a;\nb');\nselect \"x;y\" from t;",
       {"insert into t values ('a;\nb')", "select \"x;y\" from t"}},
      {"comment block over lines", "select 1 /* a;\n b; */ from dual;", {"select 1 /* a;\n b; */ from dual"}},
      {"division is not a terminator", "select 4 / 2 from dual;", {"select 4 / 2 from dual"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the text exactly: blanks around a statement must be gone, as in "values (1) ;",
    // while line breaks and comments inside it stay as written.
    EXPECT_EQ(splitScript(c.script), c.statements);
  }
}

}  // namespace
