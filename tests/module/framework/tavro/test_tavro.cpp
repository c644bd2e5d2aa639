// The global database routines against the engine, with the statements they send.
#include <QBuffer>
#include <QImage>

#include <algorithm>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"

using namespace entrytest;

namespace {

// Starts each test with the module handed the fixture's engine and with an empty statement log, so
// Unico can count what a single call sends. Limpa is needed between calls whose statements are
// checked one at a time.
class TavroTest : public ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Sync();
  }
  // The one statement the last call sent, and its binds.
  const sqlengine::LogEntry& Unico() {
    // An expectation and not an assertion, because ASSERT returns without a value and cannot stand
    // in this function. The reference is to an entry in the engine's log: use it before the next
    // statement or Limpa.
    EXPECT_EQ(db->log().size(), 1u) << ::testing::PrintToString(Statements());
    return db->log().back();
  }
  void Limpa() { db->clearLog(); }
};

// Joins with line breaks and none at the end, as the statements are logged. An empty first line
// would add no break, since the check looks at the text so far.
std::string Linhas(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) {
    if (!s.empty()) s += "\n";
    s += l;
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------- lookups

TEST_F(TavroTest, BuscaValorCampoBindsTheKeyAsTextAndWrapsTheCondition) {
  // Exec keeps these rows out of the log, so Unico below sees the lookup alone.
  Exec("insert into tavro_ven.entidade (id_entidade, nome, ativa) values (7, 'Entidade 7', 1)");
  Exec("insert into tavro_ven.entidade (id_entidade, nome, ativa) values (8, 'Entidade 8', 0)");

  EXPECT_EQ(BuscaValorCampo("tavro_ven.entidade", "ativa", "id_entidade", "", Variant(7)).AsInteger(), 1);
  EXPECT_EQ(Unico().sql, "SELECT ativa FROM tavro_ven.entidade WHERE id_entidade = :1");
  // The integer 7 reaches the engine as the text "7"; BuscaRegistro below keeps a number a number.
  EXPECT_EQ(Unico().binds.at("1"), sqlengine::Value::text("7"));

  Limpa();
  // Row 8 exists but has ativa 0, so the extra condition leaves nothing and the answer is Null.
  // The parentheses around it keep an "or" in a caller's condition from getting past the key.
  EXPECT_TRUE(VarIsNull(BuscaValorCampo("tavro_ven.entidade", "ativa", "id_entidade", "ativa = 1", Variant(8))));
  EXPECT_EQ(Unico().sql, Linhas({"SELECT ativa FROM tavro_ven.entidade WHERE id_entidade = :1", "AND (ativa = 1)"}));

  Limpa();
  // A Null key equals nothing in SQL, so no row is found even though the table has rows.
  EXPECT_TRUE(VarIsNull(BuscaValorCampo("tavro_ven.entidade", "ativa", "id_entidade", "", Null())));
}

TEST_F(TavroTest, BuscaRegistroGivesOneTextParameterPerColumnKeepingTheType) {
  Exec("insert into tavro_fis.empresa (codigo_empresa, razao_social, ramo_atividade) values (1, 'Frigorífico Sul', null)");
  Exec("insert into tavro_ven.entidade (id_entidade, nome, ativa) values (9, 'Entidade 9', null)");
  auto p = BuscaRegistro("tavro_fis.empresa", "razao_social, ramo_atividade, codigo_empresa", "codigo_empresa", "",
                         Variant(1.0));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Count(), 3);
  // Parameters come in the order of the column list, blanks after commas ignored, and are named in
  // upper case.
  EXPECT_EQ(p->Items(0).Name(), "RAZAO_SOCIAL");
  EXPECT_EQ(p->Items(0).AsString(), "Frigorífico Sul");
  EXPECT_EQ(p->Items(1).Name(), "RAMO_ATIVIDADE");
  EXPECT_EQ(p->Items(1).AsString(), "");
  EXPECT_EQ(p->Items(2).AsString(), "1");
  // AsString gives "1" for the company code, yet the parameter stays a float.
  EXPECT_EQ(p->Items(2).DataType(), ftFloat);
  EXPECT_EQ(p->Items(2).ParamType(), ptInputOutput);
  EXPECT_EQ(Unico().binds.at("1"), sqlengine::Value::number(1));  // the key keeps its own type

  // A Null number column: empty text, still a number parameter.
  p = BuscaRegistro("tavro_ven.entidade", "id_entidade, ativa", "id_entidade", "", Variant(9));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Items(1).AsString(), "");
  EXPECT_EQ(p->Items(1).DataType(), p->Items(0).DataType());
  // No row gives nullptr, unlike a row whose columns are Null.
  EXPECT_EQ(BuscaRegistro("tavro_fis.empresa", "razao_social", "codigo_empresa", "", Variant(2.0)), nullptr);
}

TEST_F(TavroTest, ValorConfiguracaoIsNullOnAnEmptyTable) {
  EXPECT_TRUE(VarIsNull(ValorConfiguracao("ativa_log_auditoria")));
  EXPECT_EQ(Unico().sql, "SELECT ativa_log_auditoria FROM TAVRO.CONFIG_TAVRO");
  Exec("insert into tavro.config_tavro (ativa_log_auditoria, codigo_pais_empresa) values (0, 1058)");
  EXPECT_EQ(ValorConfiguracao("codigo_pais_empresa").AsInteger(), 1058);
}

TEST_F(TavroTest, CompanyRoutines) {
  Exec("insert into tavro_fis.empresa (codigo_empresa, razao_social, ramo_atividade) values (3, 'Frigorífico Sul', 'FRI')");

  Limpa();
  // Codes of 0 and below stand for all companies and are answered without asking the database,
  // which the empty log shows.
  EXPECT_EQ(NomeEmpresa(0), "<Todas>");
  EXPECT_EQ(NomeEmpresa(-1), "<Todas>");
  EXPECT_TRUE(db->log().empty());
  // The statement selects the name as stored, so the upper-casing, accents included, happens in
  // the routine.
  EXPECT_EQ(NomeEmpresa(3), "FRIGORÍFICO SUL");
  EXPECT_EQ(Unico().sql, "select RAZAO_SOCIAL NOME from TAVRO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
  // The bind is looked up in upper case although the statement writes :empresa.
  EXPECT_EQ(Unico().binds.at("EMPRESA"), sqlengine::Value::number(3));
  EXPECT_EQ(NomeEmpresa(4), "");

  Limpa();
  EXPECT_EQ(RamoAtividadeEmpresa(3), "FRI");
  EXPECT_EQ(Unico().sql, "SELECT RAMO_ATIVIDADE FROM TAVRO_FIS.EMPRESA  WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA ");
  EXPECT_EQ(RamoAtividadeEmpresa(9), "");
}

TEST_F(TavroTest, EmpresaAtualFollowsSetEmpresa) {
  // The company is kept in the database session, set through the package and read back through it,
  // so the two calls need the same connection.
  DataModule_Library->SetEmpresa(3);
  EXPECT_EQ(Unico().sql, "BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;");
  EXPECT_EQ(Unico().binds.at("EMPRESA"), sqlengine::Value::number(3));
  Limpa();
  const Variant e = EmpresaAtual();
  EXPECT_EQ(VarType(e), varInteger);
  EXPECT_EQ(e.AsInteger(), 3);
  EXPECT_EQ(Unico().sql, "select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual");

  // A session without a company answers Null, which reads as 0 and raises nothing.
  db->session().company.reset();
  EXPECT_EQ(EmpresaAtual().AsInteger(), 0);
}

TEST_F(TavroTest, LogotipoEmpresaLoadsTheCurrentCompanysImageOrGivesNothing) {
  // Wider than high, so that swapped dimensions would show in the loaded image.
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  red.save(&buf, "PNG");
  sqlengine::Binds b;
  // toStdString copies by length, so zero bytes in the PNG survive. The bind L serves :l in the
  // insert.
  b.set("L", sqlengine::Value::blob(png.toStdString()));
  Exec("insert into tavro_fis.empresa (codigo_empresa, razao_social, logotipo) values (1, 'A', :l)", b);
  Exec("insert into tavro_fis.empresa (codigo_empresa, razao_social, logotipo) values (2, 'B', null)");

  DataModule_Library->SetEmpresa(1);
  // SetEmpresa logs a statement of its own, which Unico would count.
  Limpa();
  auto logo = LogotipoEmpresa();
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->size(), QSize(4, 3));
  EXPECT_EQ(Unico().sql, "SELECT LOGOTIPO FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = TAVRO.PKG_TAVRO.GET_EMPRESA");

  DataModule_Library->SetEmpresa(2);
  EXPECT_EQ(LogotipoEmpresa(), nullptr);  // Null logo
  DataModule_Library->SetEmpresa(5);
  EXPECT_EQ(LogotipoEmpresa(), nullptr);  // no row
  // Comes last, since without the table no further lookup of this test could find a row.
  Exec("drop table tavro_fis.empresa");
  EXPECT_EQ(LogotipoEmpresa(), nullptr);  // errors are swallowed
}

TEST_F(TavroTest, InstallationAndSessionUser) {
  Exec("insert into tavro.parameters (name) values ('frigosul')");
  Exec("insert into tavro.parameters (name) values ('beta')");
  db->session().user = "JOAO";
  db->session().uid = 42;
  // min picks one name when there are several: of frigosul and beta it takes beta, returned in
  // upper case.
  EXPECT_EQ(NomeInstalacao(), "BETA");
  EXPECT_EQ(Unico().sql, "select UPPER(min(name)) NAME from TAVRO.parameters");
  EXPECT_EQ(UsuarioBanco(), "JOAO");
  EXPECT_EQ(CodigoUsuarioBanco(), 42);
}

TEST_F(TavroTest, EntidadeAtivaIsZeroWithoutARow) {
  Exec("insert into tavro_ven.entidade (id_entidade, nome, ativa) values (7, 'Entidade 7', 1)");
  EXPECT_EQ(EntidadeAtiva(7), 1);
  EXPECT_EQ(Unico().sql, " select ativa    from tavro_ven.entidade   where id_entidade = :id_entidade ");
  // A missing entity reads as 0, the same as one stored with ativa 0.
  EXPECT_EQ(EntidadeAtiva(8), 0);
}

TEST_F(TavroTest, RegiaoClienteReadsTheStateOnlyForAClientWithOne) {
  Exec("insert into tavro_fin.cliente (codigo_cliente, uf) values (1, 'RS')");
  Exec("insert into tavro_fin.cliente (codigo_cliente, uf) values (2, '  ')");
  Exec("insert into tavro_fin.cliente (codigo_cliente, uf) values (3, 'XX')");
  Exec("insert into tavro_mat.estado (uf, descricao_uf, codigo_regiao_uf) values ('RS', 'Rio Grande do Sul', 5)");

  // Two steps: the client's state, RS, then that state's region, 5, returned as text.
  EXPECT_EQ(RegiaoCliente(1), "5");
  EXPECT_EQ(Statements(), (std::vector<std::string>{
                              Linhas({"Select uf", " from Tavro_Fin.Cliente ", " where codigo_cliente = :codigo_cliente "}),
                              Linhas({"Select codigo_regiao_uf ", "  from tavro_mat.estado ", " where uf = :uf "})}));
  Limpa();
  // A state of blanks counts as none, so the second statement is not sent.
  EXPECT_EQ(RegiaoCliente(2), "");
  EXPECT_EQ(db->log().size(), 1u);
  // XX has no row among the states, and client 4 no row among the clients; both give an empty
  // region.
  EXPECT_EQ(RegiaoCliente(3), "");
  EXPECT_EQ(RegiaoCliente(4), "");
}

TEST_F(TavroTest, LiberacaoVencimentoPassesItsArgumentsInOrder) {
  const TDateTime venc = EncodeDate(2026, 12, 20);
  sqlengine::Binds b;
  b.set("D", sqlengine::Value::date(venc));
  Exec("insert into tavro_fin.liberacao_vencimento_pagar (codigo_empresa, codigo_fornecedor, numero_titulo, "
       "usuario_liberado, data_vencimento) values (1, 200, 'NF-10', 'GERENTE', :d)", b);
  // The routine takes title, user, company, supplier and date, while the statement lists company
  // and supplier first. Binds are therefore checked by name, and 1 and 200 differ so that a swap
  // shows.
  EXPECT_EQ(LiberacaoVencimento("NF-10", "GERENTE", 1, 200, venc), 1);
  ASSERT_FALSE(db->log().empty());
  const auto& e = db->log().front();  // the stand-in's own query follows
  EXPECT_EQ(e.sql,
            "select tavro_fin.pkg_titulo_pagar.LiberacaoVencimentoPagar(:codigo_empresa, :codigo_fornecedor, "
            ":numero_titulo, :usuario_liberado, :data_vencimento) liberacao from tavro.dual");
  EXPECT_EQ(e.binds.at("CODIGO_EMPRESA"), sqlengine::Value::number(1));
  EXPECT_EQ(e.binds.at("CODIGO_FORNECEDOR"), sqlengine::Value::number(200));
  EXPECT_EQ(e.binds.at("NUMERO_TITULO"), sqlengine::Value::text("NF-10"));
  EXPECT_EQ(e.binds.at("DATA_VENCIMENTO"), sqlengine::Value::date(venc));
  // The release was given to GERENTE, so another user gets 0 for the same title.
  EXPECT_EQ(LiberacaoVencimento("NF-10", "CAIXA", 1, 200, venc), 0);
}

// ---------------------------------------------------------------- sequences and clock

TEST_F(TavroTest, ProximaSequenciaTrimsTheNameAndReportsAMissingSequence) {
  Exec("create sequence tavro.seq_teste start with 41");
  // Reading takes a value from the sequence: the first call gives the start, 41, and the next 42.
  // Blanks around the name are gone from the statement.
  EXPECT_EQ(ProximaSequencia("  tavro.seq_teste "), 41);
  EXPECT_EQ(Unico().sql, "SELECT tavro.seq_teste.NEXTVAL SEQUENCIAL FROM DUAL");
  EXPECT_EQ(ProximaSequencia("tavro.seq_teste"), 42);
  try {
    ProximaSequencia(" tavro.nao_ha ");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Sequence tavro.nao_ha não existe!");
  }
}

TEST_F(TavroTest, DataServidorIsTheServersClock) {
  const TDateTime t = EncodeDateTime(2026, 12, 15, 12, 34, 56, 0);
  db->setClock([t] { return double(t); });
  // Dates count in days, so 1 / 86400 allows a difference of one second.
  EXPECT_NEAR(DataServidor(), t, 1.0 / SecsPerDay);
}

// ---------------------------------------------------------------- IN-list work table

TEST_F(TavroTest, InsereClausulaInPutsEachKindInItsColumn) {
  const TDateTime dia = EncodeDate(2026, 3, 1);
  // columnLine is the tail of the insert's column list, compared blank for blank; the DATA line
  // has none at its end.
  const struct {
    Variant value;
    const char* columnLine;
    const char* column;
    sqlengine::Value stored;
  } cases[] = {
      {Variant(5), "NUMERO ) ", "numero", sqlengine::Value::number(5)},
      {Variant::FromSmallint(3), "NUMERO ) ", "numero", sqlengine::Value::number(3)},
      {Variant(2.5), "NUMERO ) ", "numero", sqlengine::Value::number(2.5)},
      {Variant::FromCurrency(10.25), "NUMERO ) ", "numero", sqlengine::Value::number(10.25)},
      {Variant::FromByte(7), "NUMERO ) ", "numero", sqlengine::Value::number(7)},
      {Variant(dia), "DATA )", "data", sqlengine::Value::date(dia)},
      {Variant(QStringLiteral("ABC")), "CARACTER ) ", "caracter", sqlengine::Value::text("ABC")},
      {Variant::FromAnsiString("x"), "CARACTER ) ", "caracter", sqlengine::Value::text("x")},
  };
  for (const auto& c : cases) {
    // The column is read back below without a condition on the key, so the row of the round before
    // has to be gone.
    LimpaClausulaIn(16);
    Limpa();
    InsereClausulaIn(16, c.value);
    SCOPED_TRACE(c.columnLine);
    EXPECT_EQ(Unico().sql, std::string("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , ") + c.columnLine +
                               "VALUES ( :CHAVE , :DADOS )");
    // Whatever its kind, the value is bound as text; the typed result comes from the column it
    // lands in.
    EXPECT_EQ(Unico().binds.at("DADOS").type, sqlengine::Type::Text);
    const sqlengine::Value stored = Scalar(std::string("select ") + c.column + " from tavro.clausula_in");
    if (c.stored.type == sqlengine::Type::Text)
      EXPECT_EQ(stored.asText(), c.stored.s);
    else
      EXPECT_DOUBLE_EQ(stored.asDouble(), c.stored.d);
    EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 16 and "
                     "(numero is null or data is null) and (data is null or caracter is null)").asInt(), 1);
  }
}

TEST_F(TavroTest, InsereClausulaInRefusesKindsWithoutAColumnAndWritesNothing) {
  // 1 << 40 needs more than 32 bits. Word and OleStr are refused although Byte and AnsiString have
  // a column, so the check goes by exact kind and not by family.
  const Variant refused[] = {Variant(true), Null(), Unassigned(), Variant(int64_t(1) << 40),
                             Variant::FromWord(3), Variant::FromOleStr("x")};
  for (const Variant& v : refused) {
    Limpa();
    try {
      InsereClausulaIn(1, v);
      ADD_FAILURE() << VarTypeAsText(VarType(v)).toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Tipo de dado inválido!");
    }
    // The kind is checked before anything is sent, so a refusal leaves no statement behind.
    EXPECT_TRUE(db->log().empty());
  }
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in").asInt(), 0);
}

TEST_F(TavroTest, LimpaClausulaInClearsOnlyItsKey) {
  InsereClausulaIn(1, Variant(10));
  InsereClausulaIn(25, Variant(11));
  Limpa();
  LimpaClausulaIn(1);
  EXPECT_EQ(Unico().sql, "DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = :Chave");
  EXPECT_EQ(Unico().binds.at("CHAVE"), sqlengine::Value::integer(1));
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in").asInt(), 1);
  EXPECT_EQ(Scalar("select numero from tavro.clausula_in").asInt(), 11);
}

// ---------------------------------------------------------------- audit and rights

TEST_F(TavroTest, GravaLogAuditoriaWritesOnlyForFlagZeroAnotherUserAndABrowse) {
  // Counts through Scalar, so the counting itself stays out of the log.
  const auto logs = [&] { return Scalar("select count(*) from tavro.log_tavro").asInt(); };
  Exec("insert into tavro.config_tavro (ativa_log_auditoria) values (0)");
  db->session().user = "JOAO";
  QString texto = "nota 10 alterada";

  if (!LogAuditoriaArmado()) {  // the flag is module-wide: only a process without browses sees it off
    GravaLogAuditoria(texto, "update", "F_NotasEntrada");
    EXPECT_EQ(logs(), 0);
  }
  // Arming comes after the unarmed case, as nothing in this test switches the flag off again.
  ArmaLogAuditoria();

  // A row is written when the flag is 0 and the user is not TAVRO. A flag of 1, a Null flag and a
  // missing row all write nothing; the user name is compared with its case, so tavro is logged.
  const struct {
    const char* flag;  // nullptr: no configuration row
    const char* user;
    bool writes;
  } cases[] = {{"0", "JOAO", true}, {"1", "JOAO", false}, {"null", "JOAO", false},
               {nullptr, "JOAO", false}, {"0", "TAVRO", false}, {"0", "tavro", true}};
  for (const auto& c : cases) {
    Exec("delete tavro.config_tavro");
    if (c.flag) Exec(std::string("insert into tavro.config_tavro (ativa_log_auditoria) values (") + c.flag + ")");
    db->session().user = c.user;
    // Rows pile up over the rounds, so each one is judged by its difference: 1 or 0.
    const auto before = logs();
    GravaLogAuditoria(texto, "update", "F_NotasEntrada");
    EXPECT_EQ(logs() - before, c.writes ? 1 : 0) << (c.flag ? c.flag : "(no row)") << " " << c.user;
  }
  EXPECT_EQ(texto, "nota 10 alterada");

  db->session().user = "JOAO";
  Exec("delete tavro.config_tavro");
  Exec("insert into tavro.config_tavro (ativa_log_auditoria) values (0)");
  Limpa();
  GravaLogAuditoria(texto, "delete", "F_Titulo");
  // Other statements may precede the insert, so the block is found by its beginning: rfind with
  // position 0 matches at the start of the text alone.
  const auto it = std::find_if(db->log().begin(), db->log().end(),
                               [](const sqlengine::LogEntry& e) { return e.sql.rfind("begin", 0) == 0; });
  ASSERT_NE(it, db->log().end()) << ::testing::PrintToString(Statements());
  const auto& block = *it;
  EXPECT_EQ(block.sql, Linhas({"begin", " begin",
                               "  insert into TAVRO.LOG_TAVRO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)",
                               "    values (USER, sysdate, :form, :action, :log ); ", "  commit;",
                               " EXCEPTION WHEN others THEN", "   null;", " end;", "end;"}));
  EXPECT_EQ(block.binds.at("FORM"), sqlengine::Value::text("F_Titulo"));
  EXPECT_EQ(block.binds.at("ACTION"), sqlengine::Value::text("delete"));
  EXPECT_EQ(block.binds.at("LOG"), sqlengine::Value::text("nota 10 alterada"));
  // USER inside the block is resolved by the engine to the session's user, not passed as a bind.
  EXPECT_EQ(Scalar("select usuario from tavro.log_tavro where form = 'F_Titulo'").asText(), "JOAO");

  // A failing insert never reaches the caller.
  Exec("drop table tavro.log_tavro");
  EXPECT_NO_THROW(GravaLogAuditoria(texto, "delete", "F_Titulo"));
}

TEST_F(TavroTest, PermissaoFormularioGrantsEverything) {
  EXPECT_TRUE(PermissaoFormulario("print", "F_Qualquer"));
  EXPECT_TRUE(db->log().empty());
}

TEST_F(TavroTest, VerificaPermissaoCTeWarnsAndAbortsWithoutTheRight) {
  const QString aviso =
      "O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de Funcionário aba \"Permissões\" "
      "sub-aba \"CTe\". Por Favor Verifique!";
  Exec("insert into tavro_rh.funcionario (codigo_funcionario, nome, username, cte_permitir_faturar) values (1, 'Joao', 'JOAO', 0)");
  Exec("insert into tavro_rh.funcionario (codigo_funcionario, nome, username, cte_permitir_faturar) values (2, 'Maria', 'MARIA', 1)");
  Exec("insert into tavro_rh.funcionario (codigo_funcionario, nome, username, cte_permitir_faturar) values (3, 'Ana', 'ANA', null)");
  // The right is withheld by a 0 or by a missing employee row. A Null grants it, because nvl turns
  // it into 1: ANA passes, SEMCADASTRO does not.
  const struct {
    const char* user;
    bool allowed;
  } cases[] = {{"JOAO", false}, {"MARIA", true}, {"ANA", true}, {"SEMCADASTRO", false}};
  for (const auto& c : cases) {
    db->session().user = c.user;
    boxes.shown.clear();
    Limpa();
    if (c.allowed) {
      EXPECT_NO_THROW(VerificaPermissaoCTe()) << c.user;
      EXPECT_TRUE(boxes.shown.empty());
    } else {
      // EAbort ends the operation without a message of its own, the box having already told the
      // user.
      EXPECT_THROW(VerificaPermissaoCTe(), EAbort) << c.user;
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0].text, aviso);
      EXPECT_EQ(boxes.shown[0].icon, ui::BoxIcon::Warning);
    }
  }
  // Limpa at the start of each round leaves the last round's statement alone in the log. It has no
  // binds, as the database supplies the user.
  EXPECT_EQ(Unico().sql,
            "Select nvl(cte_permitir_faturar,1) cte_permitir_faturar  from tavro_rh.funcionario where username = "
            "TRIM(User) ");
}

TEST_F(TavroTest, BoletoHomologadoNeedsOnlyARowAndWarnsWhenAsked) {
  Exec("insert into tavro_fin.homologacao_boleto (id_especie_cobranca, sequencial_conta_corrente, versao_patch, homologado, "
       "chave_boleto) values (12, 300, '5.2', 0, 'K')");
  // The row says homologado 0 and still counts: its presence decides, not its flag.
  EXPECT_TRUE(BoletoHomologado("0001-2", true, 300, 12));
  EXPECT_EQ(Unico().sql, Linhas({"select hb.versao_patch", "    ,  nvl(hb.homologado,0)homologado",
                                 "    ,  hb.chave_boleto", "  from tavro_fin.homologacao_boleto hb",
                                 " where hb.id_especie_cobranca       = :id_especie_cobranca",
                                 "   and hb.sequencial_conta_corrente = :sequencial_conta_corrente"}));
  EXPECT_TRUE(boxes.shown.empty());

  // The same missing row is asked for twice; the second argument decides whether the user sees a
  // box.
  EXPECT_FALSE(BoletoHomologado("0001-2", false, 301, 12));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(BoletoHomologado("0001-2", true, 301, 12));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, ".:: Advertência ::.");
  EXPECT_EQ(boxes.shown[0].icon, ui::BoxIcon::Warning);
  EXPECT_EQ(boxes.shown[0].buttons, (QList<int>{mrOk}));
  // The collection type 12 is shown filled to five digits, 00012. Beginning and end are compared
  // apart, which leaves the version text between them open.
  EXPECT_TRUE(boxes.shown[0].text.startsWith(
      "ATENÇÃO: Não está homologada a impressão de boleto para a conta 0001-2, espécie de cobrança 00012  e versão do sistema  "));
  EXPECT_TRUE(boxes.shown[0].text.endsWith(
      " e não será possível a emissão do boleto, por favor, contacte o administrador do sistema!"));
  EXPECT_FALSE(boxes.shown[0].text.contains("#VERSAO_SISTEMA"));
}

TEST_F(TavroTest, IntegracaoConfiguradaMatchesTheApiByPartAndTheResourceWhole) {
  Exec("insert into tavro_mat.integracao_api (id_integracao_api, nome, url) values (1, 'Webhook Tavro', 'http://127.0.0.1:8080')");
  Exec("insert into tavro_mat.integracao_api (id_integracao_api, nome, url) values (2, 'Checkout', null)");
  Exec("insert into tavro_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso) values (1, 1, 'Reclassificacao')");
  Exec("insert into tavro_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso) values (2, 2, 'Captura')");
  // HOOK is found inside Webhook Tavro whatever the case, while reclass is no full resource name.
  // Checkout has its resource but no url, and that alone makes it unconfigured.
  const struct {
    const char* api;
    const char* resource;
    bool configured;
  } cases[] = {{"webhook", "reclassificacao", true}, {"HOOK", "RECLASSIFICACAO", true},
               {"webhook", "reclass", false},        {"checkout", "captura", false},
               {"outra", "reclassificacao", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IntegracaoConfigurada(c.api, c.resource), c.configured) << c.api << " " << c.resource;
  Limpa();
  IntegracaoConfigurada("webhook", "reclassificacao");
  EXPECT_EQ(Unico().sql, Linhas({"select 1", " from tavro_mat.integracao_api     ia",
                                 " ,    tavro_mat.integracao_recurso ir",
                                 "where upper(ir.nome_recurso) = upper(:NomeRecurso)",
                                 "  and ir.id_integracao_api   = ia.id_integracao_api",
                                 "  and upper(ia.nome)         like ('%'||upper(:nomeApi)||'%')",
                                 "  and ia.url                 is not null"}));
}

TEST_F(TavroTest, MensagemServidorFallsBackToTheGivenText) {
  EXPECT_EQ(MensagemServidor("ORA-00001: unique constraint (TAVRO.PK) violated"),
            "Registro já cadastrado: chave duplicada.");
  EXPECT_EQ(Unico().sql, "select tavro.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual");
  // A text the server has no translation for comes back unchanged.
  EXPECT_EQ(MensagemServidor("outro erro"), "outro erro");
}

// ---------------------------------------------------------------- query utilities

TEST_F(TavroTest, AbreQueryAndFechaQueries) {
  std::unique_ptr<TQuery> q;
  TQuery* aberta = AbreQuery(q, "select 1 UM from dual");
  // The returned pointer is the query that q owns, so it is not to be deleted.
  ASSERT_EQ(aberta, q.get());
  EXPECT_TRUE(q->Active());
  EXPECT_EQ(q->FieldByName("UM")->AsInteger(), 1);

  TQuery b;
  b.SetDatabaseName("Data_Base");
  // A query that was never opened and a nullptr may both be in the list.
  FechaQueries({q.get(), &b, nullptr});
  EXPECT_FALSE(q->Active());
  EXPECT_FALSE(b.Active());
}

TEST_F(TavroTest, SubstituiTextoSQLWorksLineByLine) {
  // Replacement goes over every line and every match: three a, each turned into aa, give six. An
  // empty search text changes nothing.
  const struct {
    QStringList sql;
    const char* from;
    const char* to;
    QStringList expected;
  } cases[] = {
      {{"select * from t", "where 1=1 /*FILTRO*/", "and /*FILTRO*/"}, "/*FILTRO*/", "and x = 1",
       {"select * from t", "where 1=1 and x = 1", "and and x = 1"}},
      {{"aaa"}, "a", "aa", {"aaaaaa"}},              // replaced text is not scanned again
      {{"ab", "cd"}, "bc", "X", {"ab", "cd"}},       // no match across lines
      {{"/*filtro*/"}, "/*FILTRO*/", "X", {"/*filtro*/"}},  // case-sensitive
      {{"abc"}, "", "X", {"abc"}},
  };
  for (const auto& c : cases) {
    TQuery q;
    for (const QString& l : c.sql) q.SQL().Add(l);
    SubstituiTextoSQL(q, c.from, c.to);
    EXPECT_EQ(q.SQL().ToQStringList(), c.expected) << c.from;
  }
}

TEST_F(TavroTest, AtivaCriteriosSQLSwitchesBlocksOffAndBackToTheSameText) {
  // Switching off makes one comment of a block: the opening marker loses its comment end and the
  // closing marker its comment start, and both become F(R). Colons inside are doubled, so :p is
  // ::p while off and :p again once on. Blocks not named, like H in the third row, stay as they
  // are.
  const struct {
    const char* text;
    QStringList names;
    const char* off;
  } cases[] = {
      {"a /*F(I)*/and x = :p/*F(F)*/ b", {"F"}, "a /*F(R)and x = ::pF(R)*/ b"},
      {"select 1\n/*F(I)*/and x = :p\nand y = :q/*F(F)*/\n/*G(I)*/and z = :r/*G(F)*/ /*F(I)*/or w = :s/*F(F)*/",
       {"F", "G"},
       "select 1\n/*F(R)and x = ::p\nand y = ::qF(R)*/\n/*G(R)and z = ::rG(R)*/ /*F(R)or w = ::sF(R)*/"},
      {"a /*F(I)*/x = :p/*F(F)*/ /*H(I)*/y = :q/*H(F)*/", {"F"}, "a /*F(R)x = ::pF(R)*/ /*H(I)*/y = :q/*H(F)*/"},
  };
  for (const auto& c : cases) {
    TQuery q;
    q.SQL().SetText(c.text);
    // Read back from the list and not taken from the table, so that line ends match those Text
    // gives later.
    const QString original = q.SQL().Text();
    AtivaCriteriosSQL(q, c.names, false);
    TStringList expected;
    expected.SetText(c.off);
    EXPECT_EQ(q.SQL().Text(), expected.Text());
    // A second pass must find no opening marker left; otherwise colons would be doubled again.
    AtivaCriteriosSQL(q, c.names, false);  // already off: unchanged
    const QString off = q.SQL().Text();
    EXPECT_EQ(off.count("(R)"), QString(c.off).count("(R)"));
    AtivaCriteriosSQL(q, c.names, true);
    EXPECT_EQ(q.SQL().Text(), original) << c.text;
  }
}

TEST_F(TavroTest, AtivaCriteriosSQLIgnoresAClosingMarkerBeforeItsOpening) {
  TQuery q;
  q.SQL().SetText("x/*F(F)*/ y /*F(I)*/z = :a/*F(F)*/");
  AtivaCriteriosSQL(q, {"F"}, false);
  // The stray closing mark at the front stays as it was; the block begins at the first opening
  // mark and ends at the closing one after it.
  EXPECT_EQ(q.SQL().Text(), TStringList{"x/*F(F)*/ y /*F(R)z = ::aF(R)*/"}.Text());
}

TEST_F(TavroTest, DadosAlteradosSeesChangesOfTheEditedRow) {
  Exec("insert into tavro_ven.entidade (id_entidade, nome, ativa) values (7, 'Entidade 7', 1)");
  EXPECT_FALSE(DadosAlterados(nullptr));
  TQuery q;
  q.SetDatabaseName("Data_Base");
  q.SQL().Add("select id_entidade, ativa from tavro_ven.entidade");
  EXPECT_FALSE(DadosAlterados(&q));  // closed
  // Set before Open; changes are then held in the query and do not reach the table.
  q.SetCachedUpdates(true);
  q.Open();
  EXPECT_FALSE(DadosAlterados(&q));  // browse
  q.Edit();
  EXPECT_FALSE(DadosAlterados(&q));
  q.FieldByName("ATIVA")->SetAsInteger(1);
  EXPECT_FALSE(DadosAlterados(&q));  // same value
  // Old and new value are compared, 1 against 0; assigning alone was not enough above.
  q.FieldByName("ATIVA")->SetAsInteger(0);
  EXPECT_TRUE(DadosAlterados(&q));
  q.Cancel();
  q.Append();
  EXPECT_FALSE(DadosAlterados(&q));  // fresh row, all Null
  // In a new row the old value is Null, so a first value is a change.
  q.FieldByName("ATIVA")->SetAsInteger(1);
  EXPECT_TRUE(DadosAlterados(&q));
  q.Cancel();

  TQuery vazia;
  vazia.SetDatabaseName("Data_Base");
  vazia.SQL().Add("select id_entidade from tavro_ven.entidade where 1 = 0");
  vazia.SetCachedUpdates(true);
  vazia.Open();
  EXPECT_FALSE(DadosAlterados(&vazia));  // no current row
  vazia.Insert();  // the row being inserted is a current row
  EXPECT_FALSE(DadosAlterados(&vazia));
  vazia.FieldByName("ID_ENTIDADE")->SetAsInteger(8);
  EXPECT_TRUE(DadosAlterados(&vazia));
  vazia.Cancel();
}
