// Stand-ins of the suite's stored programs as the module calls them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "Support.h"
#include "suite/database/Programs.h"

namespace {

using sqlengine::Binds;
using sqlengine::Value;

// One error text and what the user should read from it; a null expectation means the text carries
// nothing for the user.
struct MessageCase {
  const char* text;
  const char* expected;  // nullptr: no message of the package
};

// A text raised by the application has a five-digit code from 20000 up, possibly after other
// words, and runs to the next ORA- line: "ORA-20999: Linha um\nlinha dois\nORA-06512..." keeps
// both of its lines. Two constraint errors get fixed sentences. Other codes, a four-digit code, an
// empty message and plain text give no answer.
const MessageCase kMessages[] = {
    {"ORA-20001: Nota não encontrada", "Nota não encontrada"},
    {"ORA-20999: Linha um\nlinha dois\nORA-06512: at line 3", "Linha um\nlinha dois"},
    {"Erro ao gravar: ORA-20010: Título já liberado.\nORA-06512: at \"TAVRO_FIN.PKG\", line 1", "Título já liberado."},
    {"ORA-00001: unique constraint (TAVRO.PK_EMPRESA) violated", "Registro já cadastrado: chave duplicada."},
    {"ORA-02292: integrity constraint (X) violated - child record found",
     "Registro possui dependentes e não pode ser excluído."},
    {"ORA-00942: table or view does not exist", nullptr},
    {"ORA-20001:", nullptr},
    {"ORA-2000: curto demais", nullptr},
    {"Falha de comunicação", nullptr},
    {"", nullptr},
};

class UserMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(UserMessage, FromOracleText) {
  const auto got = suite::database::userMessage(GetParam().text);
  // The placeholder from value_or makes a missing answer fail as a text mismatch instead of
  // throwing. In the other branch the streamed *got is only evaluated when the expectation fails,
  // which is when it holds a value.
  if (GetParam().expected)
    EXPECT_EQ(got.value_or("<nada>"), GetParam().expected);
  else
    EXPECT_FALSE(got.has_value()) << *got;
}

INSTANTIATE_TEST_SUITE_P(Texts, UserMessage, ::testing::ValuesIn(kMessages));

// GoogleTest builds a new fixture object for each test, so SetUp asks for a connection each time.
// Within one test the cases share db and its session, so what one case sets stays for the next
// unless it is set again.
class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override { db = suitedbtest::demoDatabase(); }
  // Returns the columns of the first row as text, a null showing as "NULL". The binds come in as
  // const, so tests that read out parameters call db->execute with their own Binds instead.
  std::vector<std::string> row(const std::string& sql, const Binds& b = {}) {
    return suitedbtest::firstRow(*db, sql, b);
  }
  std::shared_ptr<sqlengine::Connection> db;
};

// The column order insert, update, delete is the order of the expected vectors below. A 1 means
// the action is refused; NVL turns a missing answer into 0, which allows it.
const char* const kRights =
    "SELECT NVL(tavro.pkg_tavro.get_NO_INSERT,0) NO_INSERT, NVL(tavro.pkg_tavro.get_NO_UPDATE,0) NO_UPDATE, "
    "NVL(tavro.pkg_tavro.get_NO_DELETE,0) NO_DELETE from DUAL";

// The demo refuses deletes of payable titles to JOLIVEIRA only.
TEST_F(ProgramsTest, ScreenRightsFollowUserAndCurrentForm) {
  struct Case {
    const char* user;
    const char* form;
    std::vector<std::string> expected;
  };
  // Same user on another form, another user on the same form, and no form at all each lift the
  // refusal, so it depends on both together. The mixed-case form name must match as the upper-case
  // one does further down.
  const Case cases[] = {
      {"JOLIVEIRA", "F_Titulo_Pagar", {"0", "0", "1"}},
      {"JOLIVEIRA", "F_NotasEntrada", {"0", "0", "0"}},
      {"TAVRO", "F_Titulo_Pagar", {"0", "0", "0"}},
      {"JOLIVEIRA", nullptr, {"0", "0", "0"}},
  };
  for (const Case& c : cases) {
    db->session().user = c.user;
    Binds b;
    // A null form has to be sent explicitly: leaving the call out would keep the form of the case
    // before.
    b.set("f", c.form ? Value::text(c.form) : Value::null());
    db->execute("BEGIN TAVRO.PKG_TAVRO.SET_FORM(:f); END;", b);
    EXPECT_EQ(row(kRights), c.expected) << c.user << " " << (c.form ? c.form : "-");
  }
  // A user set by SET_USUARIO answers for the session.
  db->session().user = "TAVRO";
  // The login is TAVRO, which may delete, so a 1 in the last column can only come from
  // SET_USUARIO. The lower-case name also shows that the user is matched regardless of case.
  db->execute("BEGIN TAVRO.PKG_TAVRO.SET_FORM('F_TITULO_PAGAR'); TAVRO.PKG_TAVRO.SET_USUARIO('joliveira'); END;");
  EXPECT_EQ(row(kRights), (std::vector<std::string>{"0", "0", "1"}));
}

TEST_F(ProgramsTest, CompanyPermission) {
  const std::string sql = "select tavro.permissao_empresa(:e) p from dual";
  struct Case {
    const char* user;
    double company;
    const char* expected;
  };
  // TAVRO has companies 1 and 3 but not 9, JOLIVEIRA has 2 but not 1. A refusal is the number 0,
  // not null.
  const Case cases[] = {{"TAVRO", 1, "1"}, {"TAVRO", 3, "1"}, {"TAVRO", 9, "0"},
                        {"JOLIVEIRA", 2, "1"}, {"JOLIVEIRA", 1, "0"}};
  for (const Case& c : cases) {
    db->session().user = c.user;
    Binds b;
    b.set("e", Value::number(c.company));
    EXPECT_EQ(row(sql, b), std::vector<std::string>{c.expected}) << c.user << " " << c.company;
  }
  // The view must agree with the function for the same session user: JOLIVEIRA sees company 2 and
  // no other row.
  db->session().user = "JOLIVEIRA";
  EXPECT_EQ(suitedbtest::allRows(*db, "select codigo_empresa from tavro.empresas_permitidas"),
            std::vector<std::string>{"2"});
}

TEST_F(ProgramsTest, CompanyOfTheSession) {
  // Must run before the first SET_EMPRESA, as it checks that a new session has no company.
  EXPECT_EQ(row("select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual"), std::vector<std::string>{"NULL"});
  // The company may arrive as a number, a text or an integer. Each is stored as an integer, so the
  // text "3" reads back as 3 and the session type is the same for all three.
  for (const Value& v : {Value::number(2), Value::text("3"), Value::integer(1)}) {
    Binds b;
    b.set("empresa", v);
    db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;", b);
    EXPECT_EQ(row("select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual"), std::vector<std::string>{v.asText()});
    // Stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(db->session().company.has_value());
    EXPECT_EQ(db->session().company->type, sqlengine::Type::Integer);
  }
}

TEST_F(ProgramsTest, NlsParametersAreBrazilian) {
  // Both settings are first moved away from the Brazilian ones, so the checks below pass only if
  // the procedure really sets them.
  db->execute("alter session set nls_date_format = 'YYYY-MM-DD'");
  db->execute("alter session set nls_numeric_characters = '.,'");
  db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
  EXPECT_EQ(db->session().nls.dateFormat, "DD/MM/YYYY");
  EXPECT_EQ(db->session().nls.numericCharacters, ",.");
  // to_date and to_number get no mask here and so depend on the session: 05/02/2026 is read as 5
  // February and '1,5' as one and a half. The number is fetched with a point, 1.5, since the
  // session's characters do not affect how a fetched number is shown.
  EXPECT_EQ(row("select to_char(to_date('05/02/2026'), 'DD/MM/YYYY') d, to_number('1,5') n from dual"),
            (std::vector<std::string>{"05/02/2026", "1.5"}));
}

TEST_F(ProgramsTest, ErrorDialogTextFallsBackToTheTechnicalText) {
  Binds b;
  b.set("1", Value::text("ORA-00942: table or view does not exist"));
  // userMessage finds nothing for ORA-00942, and the dialog must still show something, so the
  // input comes back unchanged.
  EXPECT_EQ(row("select tavro.pkg_erro.mensagem_erro(:1) mensagem from dual", b),
            std::vector<std::string>{"ORA-00942: table or view does not exist"});
  // Setting the bind again replaces its value. This text has a user message, so both the code in
  // front and the ORA-06512 line behind it are dropped.
  b.set("1", Value::text("ORA-20002: Fornecedor bloqueado\nORA-06512: at line 1"));
  EXPECT_EQ(row("select tavro.pkg_erro.mensagem_erro(:1) mensagem from dual", b),
            std::vector<std::string>{"Fornecedor bloqueado"});
}

TEST_F(ProgramsTest, OpenedDatabasesKnowTheAccountingAndReplicationPackages) {
  // These calls are checked only for being known and running without an error; no effect is looked
  // at.
  EXPECT_NO_THROW(db->execute("BEGIN TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;"));
  EXPECT_NO_THROW(db->execute("BEGIN TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA; END;"));
  EXPECT_NO_THROW(db->execute("BEGIN TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE; TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
}

TEST_F(ProgramsTest, DocumentStateTexts) {
  struct Case {
    const char* state;
    const char* kind;
    const char* expected;
  };
  // The letter has no meaning without the kind: A is Autorizada for NF but Aberta for NE. For NE,
  // Z reads the same as F. The unknown Q under NF, and an empty state, give null rather than an
  // error or the bare letter.
  const Case cases[] = {{"A", "NF", "Autorizada"}, {"G", "NF", "Denegada"}, {"X", "NF", "Inutilizada"},
                        {"Q", "NF", "NULL"},       {"A", "NE", "Aberta"},   {"D", "NE", "Divergências"},
                        {"F", "NE", "Fechada"},    {"Z", "NE", "Fechada"},  {"", "NE", "NULL"}};
  for (const Case& c : cases) {
    Binds b;
    b.set("s", Value::text(c.state));
    b.set("k", Value::text(c.kind));
    EXPECT_EQ(row("select substr(tavro_nfe.descricao_situacao(:s, :k), 1, 255) d from dual", b),
              std::vector<std::string>{c.expected})
        << c.state << "/" << c.kind;
  }
  // The nvl stands for a note with no emission form: it becomes 1 before the call, hence NORMAL.
  EXPECT_EQ(row("select tavro_nfe.descricao_forma_emissao(nvl(null, 1)) a, tavro_nfe.descricao_forma_emissao(4) b "
                "from dual"),
            (std::vector<std::string>{"NORMAL", "CONTINGÊNCIA EPEC"}));
}

TEST_F(ProgramsTest, CouponStateTexts) {
  // The state is trimmed and its case ignored, so " a " reads as A. An unknown or empty state
  // gives null. Some letters differ from the invoice texts above: X is Consumo Indevido here and
  // Inutilizada there.
  const std::pair<const char*, const char*> cases[] = {
      {"D", "Em Digitação"}, {"P", "Em Processamento"}, {"A", "Autorizada"},       {"C", "Cancelada"},
      {"G", "Denegada"},     {"E", "Encerrada"},        {"X", "Consumo Indevido"}, {"B", "Não Transmitida"},
      {" a ", "Autorizada"}, {"Q", "NULL"},             {"", "NULL"}};
  for (const auto& [state, expected] : cases) {
    Binds b;
    b.set("SITUACAO", Value::text(state));
    EXPECT_EQ(row("SELECT SUBSTR(TAVRO_PDV.DESCRICAO_SITUACAO(:SITUACAO),1,100) DESCRICAO_SITUACAO FROM DUAL", b),
              std::vector<std::string>{expected})
        << state;
  }
}

TEST_F(ProgramsTest, TerminalDateText) {
  // The day comes first: 01/02/2025 is 1 February. A text without a time gets midnight, 29
  // February is accepted in the leap year 2024, and an empty text gives null.
  const std::pair<const char*, const char*> cases[] = {
      {"16/12/2026 23:41:05", "2026-12-16 23:41:05"},
      {"01/02/2025 00:00:00", "2025-02-01 00:00:00"},
      {"29/02/2024", "2024-02-29 00:00:00"},
      {"", "NULL"},
  };
  for (const auto& [text, expected] : cases) {
    Binds b;
    b.set("d", Value::text(text));
    EXPECT_EQ(row("select to_char(tavro_pdv.format_date_pdv(:d), 'YYYY-MM-DD HH24:MI:SS') from dual", b),
              std::vector<std::string>{expected})
        << text;
  }
  Binds bad;
  // A day the month does not have must raise an error and not roll over into March.
  bad.set("d", Value::text("31/02/2024 10:00:00"));
  EXPECT_ANY_THROW(row("select tavro_pdv.format_date_pdv(:d) from dual", bad));
}

TEST_F(ProgramsTest, StateCaptionsComeBackThroughOutParameters) {
  for (const auto& [state, caption, colour] : {std::tuple{"C", "* Canceladas", "clRed"},
                                              std::tuple{"R", "* Denegadas", "clPurple"},
                                              std::tuple{"F", "* Fechadas", "clGreen"}}) {
    // New binds for each state, because the call overwrites SITUACAO with the caption. Reusing
    // them would send "* Canceladas" as the next state.
    Binds b;
    b.set("SITUACAO", Value::text(state));
    // SITUACAO carries the code in and the caption out. COR_LABEL is never set beforehand, so the
    // call itself has to add it to the binds.
    db->execute("BEGIN TAVRO_NFE.DESCRICAO_SITUACAO_TELAS(:SITUACAO, :COR_LABEL); END;", b);
    EXPECT_EQ(b.get("SITUACAO").asText(), caption);
    EXPECT_EQ(b.get("COR_LABEL").asText(), colour);
  }
}

// Regenerating keeps the user's lines and rebuilds the item lines from the current items. A goods
// item's IPI is the one its editor computed (VALOR_IPI_NFE), whatever VALOR_IPI holds.
TEST_F(ProgramsTest, TaxSummaryFollowsTheItems) {
  db->execute("insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada) values (900, 1, 77)");
  // A line with origin M is the user's own. Its tax type 5 comes from none of the items below, so
  // it can only appear in the result by being kept.
  db->execute("insert into tavro_mat.tributacao_entrada (sequencial_tributacao_entrada, sequencial_nota_entrada, "
              "codigo_tipo_imposto, codigo_tipo_tributacao, base_calculo, aliquota, imposto_creditado, origem) "
              "values (9000, 900, 5, 1, 1000, 1.5, 15, 'M')");
  // The first two items share operation 2.101 and rate 12, so they merge into one ICMS line: base
  // 1000 + 500 = 1500, tax 120 + 60 = 180. The first also gives an IPI line of 50, taken from
  // valor_ipi_nfe although valor_ipi is 0. The third has rate 0 and comes out as Isento/Não
  // Tributado.
  const char* const items[] = {
      "insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, "
      "codigo_natureza_operacao, base_calculo_icms, icms, valor_icms_nfe, base_calculo_ipi, ipi, valor_ipi, "
      "valor_ipi_nfe) values (9001, 900, '2.101', 1000, 12, 120, 1000, 5, 0, 50)",
      "insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, "
      "codigo_natureza_operacao, base_calculo_icms, icms, valor_icms_nfe) values (9002, 900, '2.101', 500, 12, 60)",
      "insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, "
      "codigo_natureza_operacao, base_calculo_icms, icms, valor_icms_nfe) values (9003, 900, '1.556', 200, 0, 0)",
  };
  for (const char* sql : items) db->execute(sql);
  const std::string generate = "BEGIN Tavro_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota); END;";
  // Sorting by origin first puts the generated lines (A) before the user's line (M); type,
  // operation and rate then fix the order, so the rows can be compared as a list.
  const std::string summary =
      "select codigo_tipo_imposto, codigo_natureza_operacao, tributacao, base_calculo, aliquota, imposto_creditado, origem "
      "  from tavro_mat.v_tributacao_entrada where sequencial_nota_entrada = 900 order by origem, 1, 2, 5";
  Binds b;
  b.set("sequencial_nota", Value::number(900));
  for (int run = 0; run < 2; ++run) db->execute(generate, b);  // twice: no line doubles
  // Type 1 is ICMS and type 2 is IPI. The user's line has no operation, hence the NULL in its
  // second column.
  EXPECT_EQ(suitedbtest::allRows(*db, summary),
            (std::vector<std::string>{"1|1.556|Isento/Não Tributado|200|0|0|A", "1|2.101|Tributado|1500|12|180|A",
                                      "2|2.101|Tributado|1000|5|50|A", "5|NULL|Tributado|1000|1.5|15|M"}));
  // Item 9003 was the only one with operation 1.556, so its line has to disappear, leaving ICMS
  // and IPI of 2.101 and the user's line.
  db->execute("delete tavro_mat.item_entrada where sequencial_item_entrada = 9003");
  db->execute(generate, b);
  EXPECT_EQ(suitedbtest::allRows(*db, summary).size(), 3u);
}

// Each of the three generators rebuilds the summary of every item table: a generated line that
// still stands keeps its key and the observation typed on it and takes the new base; the goods'
// PIS and COFINS stay when the free-text lines regenerate; a line that no longer stands goes.
TEST_F(ProgramsTest, TaxSummaryKeepsTheLinesThatStand) {
  db->execute("insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada) values (900, 1, 77)");
  // One goods item that yields three lines: ICMS, PIS (1000 at 1.65 is 16.5) and COFINS (1000 at
  // 7.6 is 76).
  db->execute("insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, "
              "codigo_natureza_operacao, base_calculo_icms, icms, valor_icms_nfe, base_calculo_pis, "
              "aliquota_percentual_pis, valor_pis_nfe, base_calculo_cofins, aliquota_percentual_cofins, valor_cofins_nfe) "
              "values (9001, 900, '2.101', 1000, 12, 120, 1000, 1.65, 16.5, 1000, 7.6, 76)");
  // This free-text line has no ICMS base column filled: its valor_total_item of 500 serves as the
  // base, and 12 percent of it is the 60. It has PIS but no COFINS, so it adds two lines.
  db->execute("insert into tavro_pec.item_descricao_nota (sequencial_item_descricao, id_item_descricao_nota, "
              "sequencial_nota_entrada, codigo_natureza_operacao, aliquota_icms, valor_total_item, valor_icms_nfe, "
              "aliquota_percentual_pis, base_calculo_pis, valor_pis_nfe) values (1, 1, 900, '1101', 12, 500, 60, 1.65, 500, 8.25)");
  const std::string lines =
      "select codigo_tipo_imposto, codigo_natureza_operacao, base_calculo, aliquota, imposto_creditado "
      "  from tavro_mat.tributacao_entrada where sequencial_nota_entrada = 900 order by 1, 2";
  // The three generators take different arguments but must leave the same summary, so each goes
  // through the same steps on the same invoice.
  for (const char* generator : {"gera_tributacao_item(900)", "gera_trib_gado_avulsa(900, 1)", "gera_tributacao_resumida(900)"}) {
    SCOPED_TRACE(generator);
    const std::string run = std::string("BEGIN tavro_mat.pkg_tributacao_entrada.") + generator + "; END;";
    // Puts back the base and value that the previous pass left at 1100 and 77; on the first pass
    // it changes nothing.
    db->execute("update tavro_mat.item_entrada set base_calculo_icms = 1000, valor_icms_nfe = 120 where sequencial_item_entrada = 9001");
    db->execute(run);
    // Both item tables must show up whichever generator ran. Operations sort as text, so 1101
    // comes before 2.101.
    EXPECT_EQ(suitedbtest::allRows(*db, lines),
              (std::vector<std::string>{"1|1101|500|12|60", "1|2.101|1000|12|120", "3|1101|500|1.65|8.25",
                                        "3|2.101|1000|1.65|16.5", "4|2.101|1000|7.6|76"}));
    // The rate is left out of this query so that it can be narrowed to one rate later on.
    const std::string icms = "select sequencial_tributacao_entrada from tavro_mat.tributacao_entrada "
                             "where sequencial_nota_entrada = 900 and codigo_tipo_imposto = 1 and codigo_natureza_operacao = '2.101'";
    // Remembers the key of the ICMS line, to tell a line that was updated from one deleted and
    // inserted again with the same content.
    const std::string key = suitedbtest::firstRow(*db, icms).at(0);
    db->execute("update tavro_mat.tributacao_entrada set observacoes = 'Conferido' where sequencial_tributacao_entrada = " + key);
    // Only the amounts change, 12 percent of 1100 being 132. Operation and rate stay, so this is
    // still the same line and must keep its key and observation.
    db->execute("update tavro_mat.item_entrada set base_calculo_icms = 1100, valor_icms_nfe = 132 where sequencial_item_entrada = 9001");
    db->execute(run);
    EXPECT_EQ(suitedbtest::firstRow(*db, icms).at(0), key);
    EXPECT_EQ(suitedbtest::firstRow(*db, "select observacoes || '|' || base_calculo || '|' || imposto_creditado from "
                                         "tavro_mat.tributacao_entrada where sequencial_tributacao_entrada = " + key).at(0),
              "Conferido|1100|132");
    // A line whose items moved to another rate goes, a new one comes.
    db->execute("update tavro_mat.item_entrada set icms = 7, valor_icms_nfe = 77 where sequencial_item_entrada = 9001");
    // The rate is part of what identifies a line. With the item now at 7 percent (77 on 1100), the
    // 12 percent line has no item behind it and must go, even though the user typed an observation
    // on it.
    db->execute(run);
    EXPECT_TRUE(suitedbtest::allRows(*db, icms + " and aliquota = 12").empty());
    EXPECT_EQ(suitedbtest::allRows(*db, icms + " and aliquota = 7").size(), 1u);
    // Restores the rate and empties the summary, so the next generator has to build all five lines
    // itself and cannot pass on what this one left.
    db->execute("update tavro_mat.item_entrada set icms = 12 where sequencial_item_entrada = 9001");
    db->execute("delete tavro_mat.tributacao_entrada where sequencial_nota_entrada = 900");
  }
}

// A free-text line's IPI is written in VALOR_IPI and read from VALOR_IPI_NFE: each write of the
// one carries over to the other, other writes leave both as they are.
TEST_F(ProgramsTest, FreeTextLineReadsBackTheIpiWritten) {
  db->execute("insert into tavro_pec.item_descricao_nota (sequencial_item_descricao, id_item_descricao_nota, "
              "sequencial_nota_entrada, valor_ipi) values (1, 1, 900, 12.5)");
  // The concatenation turns the numbers into text inside the database, with the session's decimal
  // comma. That is why 12.5 is expected as 12,5 here, while directly fetched numbers show a point.
  const std::string ipi = "select valor_ipi || '|' || valor_ipi_nfe from tavro_pec.item_descricao_nota "
                          "where id_item_descricao_nota = 1";
  EXPECT_EQ(suitedbtest::firstRow(*db, ipi).at(0), "12,5|12,5");
  db->execute("update tavro_pec.item_descricao_nota set valor_ipi = 2315.72 where id_item_descricao_nota = 1");
  EXPECT_EQ(suitedbtest::firstRow(*db, ipi).at(0), "2315,72|2315,72");
  // This update does not touch valor_ipi, so neither column may be recalculated from the new rate.
  db->execute("update tavro_pec.item_descricao_nota set aliquota_ipi = 5 where id_item_descricao_nota = 1");
  EXPECT_EQ(suitedbtest::firstRow(*db, ipi).at(0), "2315,72|2315,72");
  // Clearing the value leaves valor_ipi null, which concatenates as nothing, while valor_ipi_nfe
  // becomes 0; hence "|0".
  db->execute("update tavro_pec.item_descricao_nota set valor_ipi = null where id_item_descricao_nota = 1");
  EXPECT_EQ(suitedbtest::firstRow(*db, ipi).at(0), "|0");
}

TEST_F(ProgramsTest, InvoiceRefreshNeedsTheInvoice) {
  const std::string block = "BEGIN TAVRO_MAT.ATUALIZA_NOTA_ENTRADA(:SEQUENCIAL_NOTA); END;";
  Binds b;
  b.set("SEQUENCIAL_NOTA", Value::number(987654));
  // A try block instead of EXPECT_THROW, because both the code and the text of the error are
  // checked. FAIL returns from the test and does not throw, so the catch below cannot swallow it.
  try {
    db->execute(block, b);
    FAIL() << "a missing invoice must fail";
  } catch (const sqlengine::Error& e) {
    // The code is the bare positive number, without the ORA- prefix or sign. The text goes through
    // userMessage, as it would on its way to the user, and names the key that was asked for.
    EXPECT_EQ(e.code(), 20001);
    EXPECT_EQ(suite::database::userMessage(e.what()).value_or(""), "Nota de entrada 987654 não encontrada.");
  }
}

// A supplies invoice takes products, IPI and ST from its goods items; the session's word from the
// header decides, else the origin; every invoice gets its total as the header sums it.
TEST_F(ProgramsTest, InvoiceRefreshTakesTheTotalsFromTheItems) {
  struct Case {
    const char* origem;
    int flag;  // -1: the header said nothing
    const char* totals;
  };
  // From the items: products 100 + 50 = 150, IPI 5, ST 3, and with freight 10 and discount 5 the
  // total is 150 + 5 + 3 + 10 - 5 = 163. From the header's own figures: 999 + 1 + 0 + 10 - 5 =
  // 1005. Origin M takes the items and F does not, until the flag says otherwise: 1 forces the
  // items for F, 0 the header for M.
  const Case cases[] = {{"M", -1, "150|5|3|163"}, {"F", -1, "999|1|0|1005"}, {"F", 1, "150|5|3|163"},
                        {"M", 0, "999|1|0|1005"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.origem) + " " + std::to_string(c.flag));
    // Every case asks for its own connection: invoice key 900 is inserted each time, and the flag
    // set in one session would otherwise decide the next case too.
    auto conn = suitedbtest::demoDatabase();
    conn->execute("insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada, origem, "
                  "total_produtos, valor_ipi, substituicao_icms, frete, descontos, valor_total) values (900, 1, 77, '" +
                  std::string(c.origem) + "', 999, 1, 0, 10, 5, 0)");
    conn->execute("insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, valor_mercadoria, "
                  "valor_ipi, valor_icms_st) values (9101, 900, 100, 5, 3)");
    // The second item has no IPI and no ST. Those nulls must count as nothing and not turn the
    // sums into null.
    conn->execute("insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, valor_mercadoria) "
                  "values (9102, 900, 50)");
    // With -1 the call is left out altogether, since only a session that was told nothing falls
    // back to the origin. It has to come before the refresh, which reads the flag.
    if (c.flag >= 0)
      conn->execute("BEGIN Tavro_mat.pkg_nota_entrada.set_nota_suprimento(" + std::to_string(c.flag) + "); COMMIT; END;");
    conn->execute("BEGIN TAVRO_MAT.ATUALIZA_NOTA_ENTRADA(900); END;");
    EXPECT_EQ(suitedbtest::firstRow(*conn, "select total_produtos || '|' || valor_ipi || '|' || substituicao_icms || '|' "
                                           "|| valor_total from tavro_mat.nota_entrada where sequencial_nota_entrada = 900")
                  .at(0),
              c.totals);
  }
}

// The check reads the items as the summary is generated from them, every item table with its own
// columns: a summary the generator built passes, one edited away from its items is refused.
TEST_F(ProgramsTest, TaxValidationComparesTheSummaryWithTheItems) {
  struct Case {
    const char* kind;
    std::vector<const char*> rows;  // the invoice's lines: ICMS base 1000 and value 120, IPI value 50
  };
  // The same amounts stored in each table's own columns, so one set of edits and messages fits all
  // four kinds. The free-text line has its ICMS base in valor_total_item. A return reaches the
  // invoice only through its two parent rows, which are inserted before the item.
  const Case kinds[] = {
      {"goods",
       {"insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, "
        "codigo_natureza_operacao, base_calculo_icms, icms, valor_icms_nfe, base_calculo_ipi, ipi, valor_ipi, "
        "valor_ipi_nfe) values (9001, 900, '2.101', 1000, 12, 120, 1000, 5, 0, 50)"}},
      {"free text",
       {"insert into tavro_pec.item_descricao_nota (sequencial_item_descricao, id_item_descricao_nota, "
        "sequencial_nota_entrada, codigo_natureza_operacao, aliquota_icms, valor_total_item, valor_icms_nfe, "
        "aliquota_ipi, valor_ipi) values (9001, 9001, 900, '1101', 12, 1000, 120, 5, 50)"}},
      {"livestock",
       {"insert into tavro_pec.item_especie_nota (sequencial_item_especie, sequencial_nota_entrada, "
        "codigo_natureza_operacao, aliquota_icms, base_calculo_icms, valor_icms_nfe, aliquota_ipi_nfe, "
        "base_calculo_ipi, valor_ipi_nfe) values (9001, 900, '1101', 12, 1000, 120, 5, 1000, 50)"}},
      {"return",
       {"insert into tavro_ven.devolucao_cliente (id_devolucao_cliente, sequencial_nota_entrada) values (9001, 900)",
        "insert into tavro_ven.devolucao_cliente_nota (id_devolucao_cliente_nota, id_devolucao_cliente) "
        "values (9001, 9001)",
        "insert into tavro_ven.devolucao_cliente_item (id_devolucao_cliente_item, id_devolucao_cliente_nota, "
        "codigo_natureza_operacao, aliquota_icms_nfe, base_calculo_icms, valor_icms_nfe, aliquota_ipi_nfe, "
        "base_calculo_ipi, valor_ipi_nfe) values (9001, 9001, '1202', 12, 1000, 120, 5, 1000, 50)"}},
  };
  // Each edit puts one figure out of step with the items: the ICMS base 900 against 1000, or the
  // IPI value 40 against 50. The message names the tax, the figure and both amounts, with a
  // decimal comma and two places.
  const struct {
    const char* change;
    const char* message;
  } edits[] = {
      {"update tavro_mat.tributacao_entrada set base_calculo = 900 where codigo_tipo_imposto = 1",
       "Base de ICMS da tributação (900,00) diferente da soma dos itens (1000,00). Verifique a aba Impostos da nota."},
      {"update tavro_mat.tributacao_entrada set imposto_creditado = 40 where codigo_tipo_imposto = 2",
       "Valor de IPI da tributação (40,00) diferente da soma dos itens (50,00). Verifique a aba Impostos da nota."},
  };
  const std::string generate = "BEGIN Tavro_mat.pkg_tributacao_entrada.gera_tributacao_item(900); END;";
  const std::string validate = "BEGIN TAVRO_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO(900); END;";
  for (const Case& k : kinds) {
    SCOPED_TRACE(k.kind);
    auto conn = suitedbtest::demoDatabase();
    conn->execute("insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada) "
                  "values (900, 1, 77)");
    for (const char* sql : k.rows) conn->execute(sql);
    // The summary must exist before the first validation, which has to accept what the generator
    // built.
    conn->execute(generate);
    EXPECT_NO_THROW(conn->execute(validate));
    // The observation the user types on a line leaves the check as it was.
    conn->execute("update tavro_mat.tributacao_entrada set observacoes = 'Conferido' where sequencial_nota_entrada = 900");
    EXPECT_NO_THROW(conn->execute(validate));
    for (const auto& e : edits) {
      SCOPED_TRACE(e.change);
      // Generating again undoes the edit before, so the second one leaves IPI as the only
      // difference and its message cannot be mixed up with the ICMS one.
      conn->execute(generate);
      conn->execute(e.change);
      try {
        conn->execute(validate);
        // Records the failure without leaving the test, unlike FAIL, so the remaining edits and
        // kinds still run.
        ADD_FAILURE() << "taxes that differ from the items must fail";
      } catch (const sqlengine::Error& err) {
        EXPECT_EQ(suite::database::userMessage(err.what()).value_or(""), e.message);
      }
    }
  }
}

TEST_F(ProgramsTest, TypedLineOfTheInvoicesFirstSlip) {
  const std::string line = "select tavro_nfe.pkg_nota_fiscal.linha_digitavel_nota(77) from dual";
  // An invoice without slips gives null and no error.
  EXPECT_EQ(row(line).at(0), "NULL");
  // Parcel 2 goes in first, so an answer that simply took the first row inserted would be wrong.
  // The slip added next is lower in both id and parcel and must be the one returned.
  db->execute("insert into tavro_nfe.nota_fiscal_boleto (id_nota_fiscal_boleto, sequencial_nota, parcela, linha_digitavel) "
              "values (2, 77, 2, '23790.00002 00000.000002 00000.000002 2 00000000020000')");
  db->execute("insert into tavro_nfe.nota_fiscal_boleto (id_nota_fiscal_boleto, sequencial_nota, parcela, linha_digitavel) "
              "values (1, 77, 1, '23790.00001 00000.000001 00000.000001 1 00000000010000')");
  EXPECT_EQ(row(line).at(0), "23790.00001 00000.000001 00000.000001 1 00000000010000");
}

}  // namespace

namespace {

// Batches of an entry item: one per product of the material, the first holding the item's
// stock quantity in its own unit; the family brings the purchase order's batch along. The
// total in the stock unit goes through each product's factor.
TEST_F(ProgramsTest, BatchesGeneratedPerProductAndTotalInStockUnit) {
  // Expected batches are written as product|quantity in the order of their keys. A Q stands for
  // the item's stock quantity, which is only known once the item is read.
  struct Case {
    const char* material;  // the item taken, by its material
    bool ordered;          // the item carries the purchase-order item of the waiting batch
    std::vector<std::string> batches;
  };
  // Material 6 has products 801 and 802: the first batch takes the whole quantity, the second
  // starts at 0. With the order item set, its waiting batch of 2 for product 802 joins them.
  const Case cases[] = {
      {"6", true, {"801|Q", "802|0", "802|2"}},
      {"6", false, {"801|Q", "802|0"}},
      {"9", false, {}},  // no product: nothing generated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.material) + (c.ordered ? " ordered" : ""));
    // The cases share one database. The ordered batch is released from the item it was attached
    // to, and the batches without an order item, such as those generated by the case before, are
    // deleted.
    db->execute("update tavro_mat.lote_validade set sequencial_item_entrada = null where id_item_compra = 5001");
    db->execute("delete tavro_mat.lote_validade where id_item_compra is null");
    const auto item = row("select min(sequencial_item_entrada), min(quantidade_und) from tavro_mat.item_entrada where "
                          "codigo_material = " + std::string(c.material) + " and quantidade_und > 0");
    ASSERT_EQ(item.size(), 2u);
    // This link is what lets the generator find the waiting batch of order item 5001; without it
    // that batch must stay where it is.
    db->execute("update tavro_mat.item_entrada set id_item_compra = " + std::string(c.ordered ? "5001" : "null") +
                " where sequencial_item_entrada = " + item[0]);
    db->execute("begin tavro_mat.pkg_lote_validade.gera_lote_validade(" + item[0] + ", " + c.material +
                "); commit; end;");
    std::vector<std::string> expected;
    for (std::string b : c.batches) {
      // With a quantity of 10, "801|Q" becomes "801|10". Only a trailing Q is replaced, so the
      // fixed quantities pass through unchanged.
      if (b.back() == 'Q') b = b.substr(0, b.size() - 1) + item[1];
      expected.push_back(b);
    }
    EXPECT_EQ(suitedbtest::allRows(*db, "select sequencial_produto, quantidade from tavro_mat.lote_validade where "
                                        "sequencial_item_entrada = " + item[0] + " order by id_lote_validade"),
              expected);
    const double stock = std::stod(item[1]);
    const auto total = row("select nvl(sum(tavro_ven.pkg_conta_corrente_produto.quantidade_convertida("
                           "sequencial_produto, quantidade)), 0) from tavro_mat.lote_validade where "
                           "sequencial_item_entrada = " + item[0]);
    // The ordered batch of 2 adds 24 to the total, so product 802 counts 12 stock units each,
    // while 801 counts one for one. Without batches the sum is null and nvl makes it 0, whatever
    // the item's quantity.
    EXPECT_DOUBLE_EQ(std::stod(total.at(0)), c.batches.empty() ? 0 : stock + (c.ordered ? 24 : 0));
  }
}

// The account number of a commitment in a company for a cost object: the commitment's account
// list first, else the commitment's own account; none when neither has one.
TEST_F(ProgramsTest, CommitmentAccountByCompanyAndCostObject) {
  // Gives commitment 97 an account of its own, which the fourth case below needs.
  db->execute("update tavro_ger.empenho set codigo_conta_contabil = 904 where codigo_empenho = 97");
  struct Case {
    int commitment, company, object;
    const char* account;
  };
  // Commitments 1 and 2 find theirs in the account list, and 97 falls back to its own account 904.
  // Commitment 1 with object 99 has neither, so the answer is null.
  for (const Case& c : {Case{1, 1, 10, "902"}, Case{2, 1, 20, "903"}, Case{2, 2, 10, "903"}, Case{97, 1, 10, "904"},
                        Case{1, 1, 99, "NULL"}}) {
    SCOPED_TRACE(std::to_string(c.commitment) + "/" + std::to_string(c.object));
    const auto found = suitedbtest::firstRow(*db, "select tavro_fin.procura_conta_empenho(" + std::to_string(c.commitment) +
                                                      ", " + std::to_string(c.company) + ", " + std::to_string(c.object) +
                                                      ") from dual");
    const std::string key = c.account;
    // The function returns the account number, not its code, so the expected code is first looked
    // up in conta_contabil. NULL is compared as it is.
    EXPECT_EQ(found.at(0), key == "NULL" ? key
                                          : suitedbtest::firstRow(*db, "select conta from tavro_fis.conta_contabil "
                                                                       "where codigo_conta_contabil = " + key).at(0));
  }
}

}  // namespace

namespace {

// A dollar title paid once in dollars and once in reais: each currency counts its own payments.
TEST_F(ProgramsTest, ValorLiquidadoContaAsBaixasDaMoedaPedida) {
  const std::string key = row("select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar")[0];
  // One above the national currency's code, so it is sure to differ from it whatever the demo is
  // configured with.
  const std::string dollar = row("select nvl(max(moeda_nacional), 1) + 1 from tavro.config_tavro")[0];
  db->execute("update tavro_fin.titulo_pagar set codigo_indice = " + dollar + " where sequencial_titulo_pagar = " + key);
  // Removes the title's existing payments, so the sums below come from the two inserted here
  // alone.
  db->execute("delete from tavro_fin.pagamento_titulo where sequencial_titulo_pagar = " + key);
  // Paid two days ago, which is exactly the limit of the last check: the limit day itself counts.
  db->execute("insert into tavro_fin.pagamento_titulo (sequencial_movimento_bancario, sequencial_titulo_pagar, data_pagamento, "
              "valor_pago, moeda_pagamento, codigo_tipo_baixa) values (990001, " + key + ", trunc(sysdate) - 2, 100, " + dollar +
              ", 3)");
  // No payment currency is given, so this one counts as national currency. Dated yesterday, it
  // falls outside the last check, where its part must be 0 and not null, or the sum of the two
  // calls would be null.
  db->execute("insert into tavro_fin.pagamento_titulo (sequencial_movimento_bancario, sequencial_titulo_pagar, data_pagamento, "
              "valor_pago, moeda_pagamento, codigo_tipo_baixa) values (990002, " + key + ", trunc(sysdate) - 1, 530, null, 3)");
  const struct {
    std::string moeda;
    // Asking with a null currency adds all payments as they stand, 100 + 530 = 630, without
    // converting either of them.
    const char* pago;
  } casos[] = {{dollar, "100"}, {"(select moeda_nacional from tavro.config_tavro)", "530"}, {"null", "630"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.moeda);
    EXPECT_EQ(row("select tavro_fin.pkg_titulo_pagar.valor_liquidado(" + key + ", trunc(sysdate), " + c.moeda + ") from dual")[0],
              c.pago);
  }
  // Up to a day: the reais of yesterday not yet.
  EXPECT_EQ(row("select tavro_fin.pkg_titulo_pagar.valor_liquidado(" + key + ", trunc(sysdate) - 2, " + dollar + ") + "
                "tavro_fin.pkg_titulo_pagar.valor_liquidado(" + key + ", trunc(sysdate) - 2, 1) from dual")[0],
            "100");
}

}  // namespace
