// PL/SQL created through the console, used by the data layer on the same database file: a
// package with state, a trigger filling the key from a sequence, a procedure with OUT
// parameters and a function inside a SELECT.
#ifdef TAVRO_SQL_WITH_DATA
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"

namespace fs = std::filesystem;

namespace {

// The trigger draws a key only when the row has none, and LANCAR then reads it back with CURRVAL,
// which works because NEXTVAL ran in the same session. LANCAR rejects a value of zero or less
// before it inserts or counts anything. The two package variables keep the number of entries and
// their sum between calls.
const char* const kScript = R"(create sequence tavro_fin.seq_demo_titulo start with 500;
create table tavro_fin.demo_titulo (id number(10) not null primary key, fornecedor varchar2(40),
  valor number(15,2), vencimento date);
create or replace trigger tavro_fin.trg_demo_titulo_id
before insert on tavro_fin.demo_titulo
for each row
when (new.id is null)
begin
  select tavro_fin.seq_demo_titulo.nextval into :new.id from dual;
end;
/
create or replace package tavro_fin.pkg_demo_caixa is
  g_lancados number := 0;
  procedure lancar(p_fornecedor in varchar2, p_valor in number, p_id out number, p_total out number);
  function total_lancado return number;
end pkg_demo_caixa;
/
create or replace package body tavro_fin.pkg_demo_caixa is
  g_soma number := 0;
  procedure lancar(p_fornecedor in varchar2, p_valor in number, p_id out number, p_total out number) is
  begin
    if p_valor <= 0 then
      raise_application_error(-20001, 'Valor do título deve ser positivo');
    end if;
    insert into tavro_fin.demo_titulo (fornecedor, valor, vencimento) values (p_fornecedor, p_valor, sysdate + 30);
    select tavro_fin.seq_demo_titulo.currval into p_id from dual;
    g_lancados := g_lancados + 1;
    g_soma := g_soma + p_valor;
    p_total := g_soma;
  end lancar;
  function total_lancado return number is
  begin
    return g_lancados;
  end;
end pkg_demo_caixa;
/
create or replace function tavro_fin.valor_com_juros(p_valor number, p_dias number default 30) return number is
begin
  return round(p_valor * (1 + 0.001 * p_dias), 2);
end;
/
)";

// The console creates the programs in its own process and ends; the data layer then opens the
// file, so it can find only what was stored there. The steps share one session, and the later
// checks count on the entries made before them.
TEST(StoredProgramsTest, CreatedThroughTheConsoleServeTheDataLayer) {
  char pattern[] = "/tmp/tavro-sql-plsql-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string database = (dir / "base.db").string();
  std::ofstream(dir / "in.sql") << kScript;
  const std::string create = std::string("'") + TAVRO_SQL_BINARY + "' --create '" + database + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(create.c_str()), 0);
  const std::string cmd = std::string("'") + TAVRO_SQL_BINARY + "' '" + database + "' < '" + (dir / "in.sql").string() +
                          "' > '" + (dir / "out.txt").string() + "' 2>&1";
  int raw = std::system(cmd.c_str());
  // On failure the console's own output is shown, as it names the statement's error.
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << std::ifstream(dir / "out.txt").rdbuf();

  {
    // Declared before the database, procedure and query objects, so it is destroyed after them:
    // SetHandle gets a bare pointer. The block ends before the folder is removed.
    auto conn = sqlengine::Connection::open(database);
    TDatabase db;
    db.SetDatabaseName(QStringLiteral("Data_Base"));
    db.SetHandle(conn.get());

    TStoredProc sp;
    sp.SetDatabaseName("Data_Base");
    sp.SetStoredProcName("TAVRO_FIN.PKG_DEMO_CAIXA.LANCAR");
    // Reads the parameters from the stored declaration; the test adds none itself.
    sp.Prepare();
    ASSERT_EQ(sp.ParamCount(), 4);
    EXPECT_EQ(sp.Params()[0].ParamType(), ptInput);
    EXPECT_EQ(sp.Params()[2].ParamType(), ptOutput);
    // The first key is the sequence's start, 500. The total grows over the calls, 100.5 and then
    // 100.5 + 49.5 = 150, which shows that the package keeps its state.
    const struct {
      const char* fornecedor;
      double valor;
      int id;
      double total;
    } lancamentos[] = {{"Padaria Sol", 100.5, 500, 100.5}, {"Mercado Lua", 49.5, 501, 150}};
    for (const auto& l : lancamentos) {
      sp.ParamByName("P_FORNECEDOR").SetAsString(l.fornecedor);
      sp.ParamByName("P_VALOR").SetAsFloat(l.valor);
      sp.ExecProc();
      EXPECT_EQ(sp.ParamByName("P_ID").AsInteger(), l.id);
      EXPECT_DOUBLE_EQ(sp.ParamByName("P_TOTAL").AsFloat(), l.total);
    }
    // Zero is the edge of the rule, since the procedure refuses anything not above it.
    sp.ParamByName("P_VALOR").SetAsFloat(0);
    try {
      sp.ExecProc();
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      // Only the start is compared, as more text may follow the message.
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ORA-20001: Valor do título deve ser positivo"))) << e.what();
    }

    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("SELECT ID, FORNECEDOR, TAVRO_FIN.VALOR_COM_JUROS(VALOR, 10) JUROS, "
                               "TAVRO_FIN.VALOR_COM_JUROS(VALOR) JUROS30, TAVRO_FIN.PKG_DEMO_CAIXA.TOTAL_LANCADO N "
                               "FROM TAVRO_FIN.DEMO_TITULO ORDER BY ID"));
    q.Open();
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 500);
    // 10 days: 100.5 * 1.01 = 101.505, rounded to 101.51.
    EXPECT_DOUBLE_EQ(q.FieldByName("JUROS")->AsFloat(), 101.51);
    // Without the second argument the default of 30 days applies: 100.5 * 1.03 = 103.515, rounded
    // to 103.52.
    EXPECT_DOUBLE_EQ(q.FieldByName("JUROS30")->AsFloat(), 103.52);
    // Still 2: the refused call raised its error before the counter moved.
    EXPECT_EQ(q.FieldByName("N")->AsInteger(), 2);
    q.Next();
    EXPECT_EQ(q.FieldByName("FORNECEDOR")->AsString(), QStringLiteral("Mercado Lua"));
    EXPECT_DOUBLE_EQ(q.FieldByName("JUROS")->AsFloat(), 50);  // 49.995, halves away from zero
    q.Close();
  }
  fs::remove_all(dir);
}

}  // namespace
#endif
