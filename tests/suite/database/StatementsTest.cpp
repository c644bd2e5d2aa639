// The module's own statements, byte for byte, against the schema and the demo rows.
#include <gtest/gtest.h>

#include "Support.h"
#include "suite/database/DemoAreas.h"

namespace {

using sqlengine::Binds;
using sqlengine::Value;

// One placeholder of a statement and the value it gets. FirstRow copies these into a Binds through
// set(name, value), so a case lists plain pairs and leaves building the Binds to the test body.
struct Bind {
  // Written without the colon and spelled as in the SQL: "1" fills :1, "nomeApi" fills :nomeApi.
  const char* name;
  Value value;
};

// One row of the table behind FirstRow: run sql with binds on the database that SetUp prepared,
// then compare the first row with expected. To cover another statement, add an entry to cases();
// no new test body is needed.
struct StatementCase {
  // Becomes the last part of the gtest name, so it must be unique in the table and hold just
  // letters, digits and underscores. gtest stops at registration on a duplicate or an invalid
  // name.
  const char* name;
  // Owns its text because lines() returns a temporary string; a const char* taken from that would
  // dangle. Uneven spaces and mixed case are part of the test input, so don't tidy them.
  std::string sql;
  std::vector<Bind> binds;
  // One string per selected column, as firstRow() renders it: SQL null is "NULL", a blob is "BLOB
  // " plus hex, a date at midnight has no time part. {"NULL"} therefore means a row with a null
  // column, while {} means that nothing matched. Cases using select * also pin the number and
  // order of the table's columns.
  std::vector<std::string> expected;  // first row; empty: no row
};

// Use this for codes with leading zeros: "061" and "06" have to reach the comparison as written,
// and num() would drop the zero. BuscaValorCampo also binds a company code as text, "2", where
// NomeEmpresa binds it as a number.
Value txt(const char* s) { return Value::text(s); }
Value num(double d) { return Value::number(d); }

// Dates count in days, so kDue + 0.5 is noon on the due date. LiberacaoVencimento binds that value
// and still expects "1", which pins that a time of day doesn't stop the match.
// LiberacaoVencimentoOutroUsuario binds plain kDue with another user and expects "0".
const double kDue = suite::database::demo::dateOf(2026, 1, 25);  // the demo's released due date

// Lines of a statement as the module's query holds them.
std::string lines(std::initializer_list<const char*> ls) {
  std::string s;
  // The line break goes in front of a piece, and only once s has text, so there is none at the
  // end: {"select 1", " from x"} gives "select 1\n from x". An empty first piece adds no line.
  for (const char* l : ls) s += (s.empty() ? "" : "\n") + std::string(l);
  return s;
}

// Several statements appear twice with different binds, once to find a row and once to find none.
// BoletoHomologado and BoletoNaoHomologado differ only in sequencial_conta_corrente, 1 against 2;
// IntegracaoSemUrl names an integration that the "url is not null" filter drops. Keep the SQL of
// such a pair identical, or the second case no longer shows that the data made the difference.
const std::vector<StatementCase>& cases() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  // Expected values come from the demo rows, the fixed clock and the rows added in SetUp; a change
  // to one of those can break entries here.
  static const std::vector<StatementCase> k = {
      {"SessionRows", "select * from tavro.tavro_session where name like '*BDE*%' order by n_value", {},
       {"*BDE*USER NAME", "abc", "1"}},
      {"BuscaValorCampo", "SELECT Razao_social FROM TAVRO_FIS.EMPRESA WHERE Codigo_Empresa = :1", {{"1", txt("2")}},
       {"Boi Dourado Alimentos Ltda"}},
      {"BuscaValorCampoCondicao",
       lines({"SELECT Razao_social FROM TAVRO_FIS.EMPRESA WHERE Codigo_Empresa = :1", "AND (UF = 'SP')"}),
       {{"1", txt("2")}},
       {}},
      {"BuscaValorCampoChaveVazia", "SELECT Razao_social FROM TAVRO_FIS.EMPRESA WHERE Codigo_Empresa = :1",
       {{"1", txt("")}},
       {}},
      {"ValorConfiguracao", "SELECT ativa_log_auditoria FROM TAVRO.CONFIG_TAVRO", {}, {"0"}},
      {"ValorConfiguracaoData", "SELECT Data_Sistema_Custo_NE FROM TAVRO.CONFIG_TAVRO", {}, {"2024-01-01"}},
      {"EmpresaAtual", "select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual", {}, {"1"}},
      {"NomeEmpresa", "select RAZAO_SOCIAL NOME from TAVRO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa",
       {{"empresa", num(3)}},
       {"Boi Dourado Comercial Exportadora Ltda"}},
      {"LogotipoEmpresa",
       "SELECT LOGOTIPO FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = TAVRO.PKG_TAVRO.GET_EMPRESA", {},
       {"BLOB 89504E47"}},
      {"NomeInstalacao", "select UPPER(min(name)) NAME from TAVRO.parameters", {}, {"FRIGORÍFICO BOI DOURADO"}},
      {"UsuarioBanco", "select user \"USER\" from dual", {}, {"TAVRO"}},
      {"CodigoUsuarioBanco", "select uid \"CODIGO_USER\" from dual", {}, {"1"}},
      {"RamoAtividadeEmpresa", "SELECT RAMO_ATIVIDADE FROM TAVRO_FIS.EMPRESA  WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA ",
       {{"CODIGO_EMPRESA", num(1)}},
       {"FRIG"}},
      {"EntidadeAtiva", " select ativa    from tavro_ven.entidade   where id_entidade = :id_entidade ",
       {{"id_entidade", num(1)}},
       {"1"}},
      {"RegiaoClienteUf", lines({"Select uf", " from Tavro_Fin.Cliente ", " where codigo_cliente = :codigo_cliente "}),
       {{"codigo_cliente", num(900)}},
       {"MS"}},
      {"RegiaoClienteRegiao", lines({"Select codigo_regiao_uf ", "  from tavro_mat.estado ", " where uf = :uf "}),
       {{"uf", txt("MS")}},
       {"5"}},
      {"LiberacaoVencimento",
       "select tavro_fin.pkg_titulo_pagar.LiberacaoVencimentoPagar(:codigo_empresa, :codigo_fornecedor, "
       ":numero_titulo, :usuario_liberado, :data_vencimento) liberacao from tavro.dual",
       {{"codigo_empresa", num(1)},
        {"codigo_fornecedor", num(1)},
        {"numero_titulo", txt("000123/1")},
        {"usuario_liberado", txt("MSOUZA")},
        {"data_vencimento", Value::date(kDue + 0.5)}},
       {"1"}},
      {"LiberacaoVencimentoOutroUsuario",
       "select tavro_fin.pkg_titulo_pagar.LiberacaoVencimentoPagar(:codigo_empresa, :codigo_fornecedor, "
       ":numero_titulo, :usuario_liberado, :data_vencimento) liberacao from tavro.dual",
       {{"codigo_empresa", num(1)},
        {"codigo_fornecedor", num(1)},
        {"numero_titulo", txt("000123/1")},
        {"usuario_liberado", txt("HCOSTA")},
        {"data_vencimento", Value::date(kDue)}},
       {"0"}},
      {"ProximaSequencia", "SELECT TAVRO_MAT.SQ_INTEGRACAO_LOG.NEXTVAL SEQUENCIAL FROM DUAL", {}, {"1"}},
      {"DataServidor", "select sysdate \"Data\" from dual", {}, {"2026-01-15 10:30:00"}},
      {"VerificaPermissaoCTe",
       "Select nvl(cte_permitir_faturar,1) cte_permitir_faturar  from tavro_rh.funcionario where username = TRIM(User) ",
       {},
       {"1"}},
      {"BoletoHomologado",
       lines({"select hb.versao_patch", "    ,  nvl(hb.homologado,0)homologado", "    ,  hb.chave_boleto",
              "  from tavro_fin.homologacao_boleto hb",
              " where hb.id_especie_cobranca       = :id_especie_cobranca",
              "   and hb.sequencial_conta_corrente = :sequencial_conta_corrente"}),
       {{"id_especie_cobranca", num(2)}, {"sequencial_conta_corrente", num(1)}},
       {"2025.11.3", "0", "NULL"}},
      {"BoletoNaoHomologado",
       lines({"select hb.versao_patch", "    ,  nvl(hb.homologado,0)homologado", "    ,  hb.chave_boleto",
              "  from tavro_fin.homologacao_boleto hb",
              " where hb.id_especie_cobranca       = :id_especie_cobranca",
              "   and hb.sequencial_conta_corrente = :sequencial_conta_corrente"}),
       {{"id_especie_cobranca", num(2)}, {"sequencial_conta_corrente", num(2)}},
       {}},
      {"IntegracaoConfigurada",
       lines({"select 1", " from tavro_mat.integracao_api     ia", " ,    tavro_mat.integracao_recurso ir",
              "where upper(ir.nome_recurso) = upper(:NomeRecurso)",
              "  and ir.id_integracao_api   = ia.id_integracao_api",
              "  and upper(ia.nome)         like ('%'||upper(:nomeApi)||'%')", "  and ia.url                 is not null"}),
       {{"NomeRecurso", txt("RECLASSIFICACAO")}, {"nomeApi", txt("webhooks")}},
       {"1"}},
      {"IntegracaoSemUrl",
       lines({"select 1", " from tavro_mat.integracao_api     ia", " ,    tavro_mat.integracao_recurso ir",
              "where upper(ir.nome_recurso) = upper(:NomeRecurso)",
              "  and ir.id_integracao_api   = ia.id_integracao_api",
              "  and upper(ia.nome)         like ('%'||upper(:nomeApi)||'%')", "  and ia.url                 is not null"}),
       {{"NomeRecurso", txt("obterRotas")}, {"nomeApi", txt("Trafegus")}},
       {}},
      {"MensagemServidor", "select tavro.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual",
       {{"mensagem", txt("ORA-20005: Nota fiscal já escriturada.\nORA-06512: at \"TAVRO_MAT.PKG_NOTA_ENTRADA\", line 12")}},
       {"Nota fiscal já escriturada."}},
      {"MensagemServidorSemTexto", "select tavro.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual",
       {{"mensagem", txt("Access violation at address 0040")}},
       {"NULL"}},
      {"Direitos",
       "SELECT NVL(tavro.pkg_tavro.get_NO_INSERT,0) NO_INSERT, NVL(tavro.pkg_tavro.get_NO_UPDATE,0) NO_UPDATE, "
       "NVL(tavro.pkg_tavro.get_NO_DELETE,0) NO_DELETE from DUAL",
       {},
       {"0", "0", "0"}},
      {"SituacaoTributariaMonofasica",
       "select st.tributacao_monofasica from tavro_fis.situacao_tributaria st where nvl(st.tributacao_monofasica,0) = 1 "
       "and st.codigo_situacao_tributaria = :codigo_situacao_tributaria",
       {{"codigo_situacao_tributaria", txt("061")}},
       {"1"}},
      {"EmpresasPermitidas", "select count(*) from tavro.empresas_permitidas", {}, {"7"}},
      // The invoice header's lookups and checks.
      {"ModeloDocumento", "SELECT Descricao, id_modelo_documento_efd FROM TAVRO_fis.modelo_documento_efd WHERE codigo = :codigo",
       {{"codigo", txt("06")}},
       {"NOTA FISCAL/CONTA DE ENERGIA ELÉTRICA", "4"}},
      {"PesquisaModeloDocumento",
       lines({"SELECT Codigo \"Código\", Descricao \"Descrição\"",
              "  FROM tavro_fis.modelo_documento_efd WHERE Descricao like :WordSearch"}),
       {{"WordSearch", txt("%TRANSPORTE%")}},
       {"57", "CONHECIMENTO DE TRANSPORTE ELETRÔNICO"}},
      {"ModalidadeTransporte",
       "SELECT * FROM TAVRO_MAT.modalidade_transporte WHERE codigo_modalidade_transporte = :codigo_modalidade_transporte",
       {{"codigo_modalidade_transporte", txt("1")}},
       {"2", "1", "AÉREO", "0"}},
      {"PesquisaCidade", "SELECT id_cidade \"Código\", Descricao \"Cidade\", UF FROM tavro_fin.cidade", {},
       {"1", "Campo Grande", "MS"}},
      {"NomeDaCategoria",
       "SELECT t.descricao, nota_transferencia_icms, nvl(possui_regime_especial,0) possui_regime_especial FROM "
       "TAVRO_MAT.Categoria_Nota_Entrada t WHERE t.Sequencial_Categoria_Entrada = :Sequencial_Categoria_Entrada AND "
       "t.ATIVA = 1 AND ((T.UTILIZA_PERMISSAO_USUARIO = 0) OR (T.UTILIZA_PERMISSAO_USUARIO = 1 AND EXISTS (SELECT 1 "
       "FROM TAVRO_MAT.CATEGORIA_ENTRADA_USUARIO Z WHERE Z.SEQUENCIAL_CATEGORIA_ENTRADA = "
       "T.SEQUENCIAL_CATEGORIA_ENTRADA AND Z.USUARIO = USER)))",
       {{"Sequencial_Categoria_Entrada", num(3)}},
       {"Devolução de Cliente", "0", "0"}},
      {"CategoriaDeOutroUsuario",
       "SELECT t.descricao, nota_transferencia_icms, nvl(possui_regime_especial,0) possui_regime_especial FROM "
       "TAVRO_MAT.Categoria_Nota_Entrada t WHERE t.Sequencial_Categoria_Entrada = :Sequencial_Categoria_Entrada AND "
       "t.ATIVA = 1 AND ((T.UTILIZA_PERMISSAO_USUARIO = 0) OR (T.UTILIZA_PERMISSAO_USUARIO = 1 AND EXISTS (SELECT 1 "
       "FROM TAVRO_MAT.CATEGORIA_ENTRADA_USUARIO Z WHERE Z.SEQUENCIAL_CATEGORIA_ENTRADA = "
       "T.SEQUENCIAL_CATEGORIA_ENTRADA AND Z.USUARIO = USER)))",
       {{"Sequencial_Categoria_Entrada", num(5)}},
       {}},
      {"EmpresaSemEstoque",
       "SELECT ATUALIZA_ESTOQUE_ENTRADA FROM TAVRO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :c",
       {{"c", num(4)}},
       {"N"}},
      {"EmpenhoAtivo",
       "Select ativo, tipo_empenho_financeiro from tavro_ger.empenho Where codigo_empenho = :codigo_empenho",
       {{"codigo_empenho", num(2)}},
       {"1", "1"}},
      {"ObjetoCustoAtivo", "SELECT ativo from TAVRO_ger.objeto_custo where codigo_objeto_custo = :codigo_objeto_custo",
       {{"codigo_objeto_custo", num(10)}},
       {"1"}},
      {"Timbrado",
       "SELECT c.id_controle_timbrado, c.numero_timbrado, c.data_validade FROM tavro_fis.controle_timbrado c WHERE "
       "c.codigo_fornecedor = :codigo_fornecedor AND c.numero_timbrado = :numero_timbrado",
       {{"codigo_fornecedor", num(1)}, {"numero_timbrado", txt("12345678")}},
       {}},
      {"ParametrosEnergia",
       "SELECT CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO FROM TAVRO_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = "
       ":codigo_empresa",
       {{"codigo_empresa", num(1)}},
       {"03", "07"}},
      {"ItensComMaterial",
       "SELECT 1 FROM TAVRO_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_MATERIAL IS NOT NULL AND I.SEQUENCIAL_NOTA_ENTRADA = "
       ":SEQUENCIAL_NOTA_ENTRADA",
       {{"SEQUENCIAL_NOTA_ENTRADA", num(1)}},
       {"1"}},
      {"TiposDeLigacao", "SELECT CODIGO, DESCRICAO FROM TAVRO_FIS.V_TIPO_LIGACAO ORDER BY CODIGO", {}, {"01", "Monofásico"}},
  };
  return k;
}

// Shared by the table-driven FirstRow and the TEST_F cases below. GetParam() has a value only
// under TEST_P, so SetUp and the TEST_F bodies must not call it.
class StatementsTest : public ::testing::TestWithParam<StatementCase> {
 protected:
  // Runs before each test, table entries included. The expectations need an unused database every
  // time: ProximaSequencia wants the sequence's first value, 1, and the hand-over test wants
  // exactly two matching session rows.
  void SetUp() override {
    db = suitedbtest::demoDatabase();
    // A fixed clock makes sysdate comparable as text: 10.5 / 24 of a day is 10:30, so DataServidor
    // and the audit row both expect "2026-01-15 10:30:00".
    db->setClock([] { return suite::database::demo::dateOf(2026, 1, 15) + 10.5 / 24; });
    // Session set-up comes ahead of the statements under test. InListTakesEveryValueKind later
    // binds "1234,5" and "15/01/2026" as text and relies on the session's number and date formats
    // to convert them.
    db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Binds company;
    company.set("empresa", num(1));
    // The current company is session state read through PKG_TAVRO: EmpresaAtual expects the 1 set
    // here, and LogotipoEmpresa filters on it without any bind.
    db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;", company);
    // Inserted before the row with n_value 1 on purpose of the check: SessionRows expects the USER
    // NAME row first, which insertion order alone would not give.
    db->execute("insert into tavro.tavro_session (name, c_value, n_value) values ('*BDE*DEFAULT COMPANY', '1', 2)");
    db->execute("insert into tavro.tavro_session (name, c_value, n_value) values ('*BDE*USER NAME', 'abc', 1)");
    // Has the lowest n_value but no *BDE* in its name. If the like filter let it through, it would
    // sort first and SessionRows would fail; it is also the row that must survive the delete in
    // the hand-over test.
    db->execute("insert into tavro.tavro_session (name, c_value, n_value) values ('OUTRO', 'x', 0)");
    // RegiaoClienteUf looks up this customer and expects 'MS'; RegiaoClienteRegiao then binds that
    // same 'MS' to get the region code.
    db->execute("insert into tavro_fin.cliente (codigo_cliente, uf) values (900, 'MS')");
  }
  std::shared_ptr<sqlengine::Connection> db;
};

// Only the first row is compared, so later rows go unnoticed; EmpresasPermitidas covers its row
// count by selecting count(*). The SQL is streamed into the failure message because the case name
// alone doesn't show it.
TEST_P(StatementsTest, FirstRow) {
  const StatementCase& c = GetParam();
  Binds binds;
  for (const Bind& b : c.binds) binds.set(b.name, b.value);
  EXPECT_EQ(suitedbtest::firstRow(*db, c.sql, binds), c.expected) << c.sql;
}

// The lambda replaces gtest's numeric suffix with the case name, giving for example
// Module/StatementsTest.FirstRow/SessionRows, which can be used as a test filter.
INSTANTIATE_TEST_SUITE_P(Module, StatementsTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// execute() returns the number of rows affected. In a like pattern the asterisks are literal and
// only % is a wildcard, so the two *BDE* rows go and OUTRO stays.
TEST_F(StatementsTest, SessionRowsAreConsumedByTheHandOver) {
  EXPECT_EQ(db->execute("delete tavro.tavro_session where name like '*BDE*%'"), 2);
  EXPECT_EQ(suitedbtest::allRows(*db, "select name from tavro.tavro_session"), std::vector<std::string>{"OUTRO"});
}

// Each value lands in its own column; text binds convert under the session's pt-BR NLS.
TEST_F(StatementsTest, InListTakesEveryValueKind) {
  // The three statements share the bind names :CHAVE and :DADOS but send :DADOS to a different
  // column: number, date or text.
  struct Insert {
    const char* sql;
    const char* dados;
  };
  const Insert inserts[] = {
      {"INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )", "1234,5"},
      {"INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , DATA )VALUES ( :CHAVE , :DADOS )", "15/01/2026"},
      {"INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( :CHAVE , :DADOS )", "NFe 35"},
  };
  // Two keys with three rows each, so that the delete below has to remove the rows of 16 and leave
  // those of 25.
  for (int chave : {16, 25}) {
    for (const Insert& ins : inserts) {
      Binds b;
      b.set("CHAVE", Value::integer(chave));
      b.set("DADOS", txt(ins.dados));
      EXPECT_EQ(db->execute(ins.sql, b), 1) << ins.sql;
    }
  }
  Binds clear;
  clear.set("Chave", Value::integer(16));
  EXPECT_EQ(db->execute("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = :Chave", clear), 3);
  // Nulls sort last in ascending order: the row with 1234.5 leads, then the two without a number
  // follow by date, the dated one first. The NULLs in each row show that the value reached no
  // other column.
  EXPECT_EQ(suitedbtest::allRows(*db, "select chave, numero, data, caracter from tavro.clausula_in order by numero, data"),
            (std::vector<std::string>{"25|1234.5|NULL|NULL", "25|NULL|2026-01-15|NULL", "25|NULL|NULL|NFe 35"}));
}

TEST_F(StatementsTest, AuditBlockWritesTheSessionUserAndCommits) {
  // The handler swallows any error, so a failed insert would not surface from execute(). The row
  // read back from log_tavro is what proves that the insert worked.
  const std::string block = lines({"begin", " begin", "  insert into TAVRO.LOG_TAVRO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)",
                                   "    values (USER, sysdate, :form, :action, :log ); ", "  commit;",
                                   " EXCEPTION WHEN others THEN", "   null;", " end;", "end;"});
  // Opens a transaction with an unrelated update pending, to pin that the block's commit ends the
  // caller's transaction too and not just its own insert.
  db->startTransaction();
  db->execute("update tavro.config_tavro set calculo_mora = 'COMPOSTA'");
  Binds b;
  b.set("form", txt("F_NotasEntrada"));
  b.set("action", txt("Alteração"));
  b.set("log", txt("Nota 123"));
  db->execute(block, b);
  EXPECT_FALSE(db->inTransaction());
  EXPECT_EQ(suitedbtest::allRows(*db, "select usuario, data, form, action, observacao from tavro.log_tavro"),
            std::vector<std::string>{"TAVRO|2026-01-15 10:30:00|F_NotasEntrada|Alteração|Nota 123"});
  // A rollback would also leave inTransaction() false, but it would undo the update; reading the
  // new value back shows that the pending change was committed with the log row.
  EXPECT_EQ(suitedbtest::firstRow(*db, "select calculo_mora from tavro.config_tavro"), std::vector<std::string>{"COMPOSTA"});
}

}  // namespace
