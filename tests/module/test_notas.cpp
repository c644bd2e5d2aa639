// The incoming-invoices browse driven as a user does, over the demo installation: the
// filter, the grid, opening an invoice in its header and the checks of every save.
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <QTableView>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/C_FiltroGlobal.h"
#include "module/incoming_invoices/U_HistoricoAlteracaoNFEntrada.h"
#include "module/incoming_invoices/U_Consultar_Eventos_NFe.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;

// Shared ground for the browse tests. A test opens the form with Abre, compares what it shows with
// Chaves against ChavesNoBanco, and enters an invoice through Altera. The form lives in the global
// F_NotasEntrada, not in a member, so a test that needs a second form deletes the first one before
// opening the next.
class NotasTest : public entrytest::ModuleTest {
protected:
  // The base set-up runs first because the lines after it use the database. The demo rows go in
  // next, then the session's language settings and company 1, which is the company the form
  // proposes when it is shown. The box service comes last: from then on a message box is answered
  // by the script, so a test has to announce each box before the action that raises it.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    ui::SetBoxService(&ui.script());
  }
  // The form goes before the base tear-down, so that its queries are closed while what the base
  // set up still exists. A test that leaves the pointer null is fine here, since deleting a null
  // pointer does nothing.
  void TearDown() override {
    delete F_NotasEntrada;
    ModuleTest::TearDown();
  }

  // Opens the browse and runs the list for the company, January 2026 and the ticked states.
  TF_NotasEntrada& Abre(int empresa = 0, bool fechadas = true, bool canceladas = true, bool denegadas = true) {
    // The reference returned is to the object behind the global, so it dies with `delete
    // F_NotasEntrada`. A caller that opens the browse again takes a new reference.
    F_NotasEntrada = new TF_NotasEntrada(Application);
    TF_NotasEntrada& f = *F_NotasEntrada;
    // Show comes before the filter is filled in, because showing the form puts the current company
    // and today's date in these same controls.
    f.Show();
    // Key 0 is the combo's "<Todas>" row, so the default argument lists all the companies the user
    // may see.
    f.Combo_Empresa->SetKeyValue(empresa);
    f.AdrockDateTimeEdit1->SetText("01/01/2026");
    f.AdrockDateTimeEdit2->SetText("31/01/2026");
    f.CkbFechadas->SetChecked(fechadas);
    f.CkbCanceladas->SetChecked(canceladas);
    f.CkbDenegadas->SetChecked(denegadas);
    // Up to this click the main query is active but the grid's query is closed. Running the list
    // is what gives qryGrid its rows.
    f.b_executa->Click();
    return f;
  }

  // Collects the invoice keys of a whole query by walking it, which leaves the query past its last
  // row: a test that needs a certain invoice afterwards has to Locate it again. Being a set, the
  // result ignores order and would not reveal a repeated row.
  std::set<int> Chaves(TQuery& q) {
    std::set<int> out;
    for (q.First(); !q.Eof(); q.Next()) out.insert(q.FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger());
    return out;
  }

  // The expected side of the comparisons, read straight from the table and not through the form's
  // queries. The condition is pasted in as SQL, so "1 = 0" gives the empty set.
  std::set<int> ChavesNoBanco(const std::string& where) {
    std::set<int> out;
    // Logging is off around the read so that the test's own query does not mix with the form's
    // statements in db->log().
    db->setLogging(false);
    auto cur = db->query("select sequencial_nota_entrada from tavro_mat.nota_entrada where " + where);
    while (cur->next()) out.insert(int(cur->value(0).asInt()));
    db->setLogging(true);
    return out;
  }

  // A listed invoice: the first closed one with (or without) its own NF-e.
  int Nota(bool comNfe) {
    // Taking the minimum gives the same invoice on each run. The answer follows the table as it is
    // now: a test that moves this invoice out of state 'F' must ask for the number first, because
    // a later call would return another one.
    return int(Scalar(std::string("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where situacao = 'F' "
                                  "and id_nota_fiscal is ") +
                      (comNfe ? "not null" : "null"))
                   .asInt());
  }

  // Opens the invoice from the grid; `passo` acts in the header and may save it.
  void Altera(TF_NotasEntrada& f, int nota, const std::function<TModalResult(TF_NotasEntradaDetalhe&)>& passo) {
    // A fatal assertion returns from the function it stands in, which is why this helper returns
    // void. The calling test goes on after such a failure, without the header having been opened.
    ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    // The script is queued before the click, because the click does not return until the modal
    // header closes. `passo` therefore runs with the header open, and may capture the test's
    // locals by reference. The static_cast relies on the form name given here.
    ModalScript::push("F_NotasEntradaDetalhe",
                      [passo](TForm& form) { return passo(static_cast<TF_NotasEntradaDetalhe&>(form)); });
    f.B_Altera->Click();
  }

  // Answers the message boxes and records them in boxes(). The member has the same name as the
  // namespace: `ui.` in a test means this object, while `ui::` still finds the namespace, since a
  // name before `::` is looked up among namespaces and types only.
  ui::testing::ScriptedUi ui;
};

// ---------------------------------------------------------------- the list

TEST_F(NotasTest, ListaAsNotasDaEmpresaDoPeriodoNasSituacoesMarcadas) {
  // The three flags go to Abre in the order closed, cancelled, denied, and `onde` is the same
  // choice written as SQL.
  struct Caso {
    int empresa;
    bool f, c, r;
    std::string onde;
  };
  // `onde` has no date in it, while the form filters January 2026. The two sides agree as long as
  // every demo invoice in these states belongs to that month, so a demo invoice added in another
  // month would break these cases. The last row ticks no state and expects an empty list, not an
  // unfiltered one.
  const Caso casos[] = {
      {0, true, true, true, "situacao in ('F','C','R')"},
      {1, true, true, true, "situacao in ('F','C','R') and codigo_empresa = 1"},
      {2, true, false, false, "situacao = 'F' and codigo_empresa = 2"},
      {0, false, true, false, "situacao = 'C'"},
      {0, false, false, true, "situacao = 'R'"},
      {0, false, false, false, "1 = 0"},
  };
  for (const Caso& c : casos) {
    // Names the case in a failure message, since all the cases share the same assertions.
    SCOPED_TRACE(c.onde);
    TF_NotasEntrada& f = Abre(c.empresa, c.f, c.c, c.r);
    const std::set<int> esperadas = ChavesNoBanco(c.onde);
    // The grid's rows and the main query's rows are compared separately because they are two
    // queries, and the same filter has to reach both.
    EXPECT_EQ(Chaves(*f.qryGrid), esperadas);
    EXPECT_EQ(Chaves(*f.Q_Nota_Entrada), esperadas);
    // The next turn opens a new form in the same global, so this one is released here.
    delete F_NotasEntrada;
  }
}

// The list and the company combo hold only what the user may see: permitted companies, and
// categories that either need no permission or list the user.
TEST_F(NotasTest, SoListaEmpresasECategoriasPermitidasAoUsuario) {
  // The permissions are written for the user of this very session, since that is the user the
  // form's queries filter by.
  const std::string usuario = Scalar("select user from dual").asText();
  // All company permissions are removed first, so company 1 is the single one left to the user.
  Exec("delete from tavro.usuario_empresa");
  Exec("insert into tavro.usuario_empresa (usuario, codigo_empresa) values ('" + usuario + "', 1)");
  Exec("update tavro_mat.categoria_nota_entrada set utiliza_permissao_usuario = 1 where sequencial_categoria_entrada = 2");
  const std::string listadas = "situacao in ('F','C','R') and codigo_empresa = 1";
  // Guards the next check: if company 1 had no listed invoice of category 2, leaving that category
  // out would change nothing and the test would pass without proving anything.
  ASSERT_NE(ChavesNoBanco(listadas + " and sequencial_categoria_entrada = 2"), std::set<int>{});
  // Opened for all companies, so that leaving out the others can only come from the permissions
  // and not from the combo.
  TF_NotasEntrada& f = Abre();
  EXPECT_EQ(Chaves(*f.qryGrid), ChavesNoBanco(listadas + " and sequencial_categoria_entrada <> 2"));
  std::set<int> empresas;
  for (f.Q_Empresa->First(); !f.Q_Empresa->Eof(); f.Q_Empresa->Next())
    empresas.insert(f.Q_Empresa->FieldByName("CODIGO_EMPRESA")->AsInteger());
  // Two entries are expected: the permitted company 1, and row 0, which stands for all and is
  // there without a permission row.
  EXPECT_EQ(empresas, (std::set<int>{0, 1}));
  ASSERT_TRUE(f.Q_Empresa->Locate("CODIGO_EMPRESA", 1));
  // The company's name is shown after its code in two digits: code 1 gives "(01) ".
  EXPECT_TRUE(f.Q_Empresa->FieldByName("RAZAO_SOCIAL")->AsString().startsWith("(01) "));
  ASSERT_TRUE(f.Q_Empresa->Locate("CODIGO_EMPRESA", 0));
  EXPECT_EQ(f.Q_Empresa->FieldByName("RAZAO_SOCIAL")->AsString(), "<Todas>");
  delete F_NotasEntrada;

  // Category 2 still asks for permission, but now lists the user. A second form is opened, and the
  // invoices missing above are expected back.
  Exec("insert into tavro_mat.categoria_entrada_usuario (sequencial_categoria_entrada, usuario) values (2, '" + usuario + "')");
  EXPECT_EQ(Chaves(*Abre().qryGrid), ChavesNoBanco(listadas));
}

// The filter dialog narrows the invoices behind the header and the grid's rows alike.
TEST_F(NotasTest, FiltroRestringeANotaEAGrade) {
  TF_NotasEntrada& f = Abre();
  const int nota = Nota(true);
  // No form name is given here, so the script checks the type itself: a dynamic_cast to a
  // reference throws if another form came up.
  ModalScript::push([nota](TForm& form) {
    auto& dialogo = dynamic_cast<TF_FiltroGlobal&>(form);
    // The memo takes a plain SQL condition. One key is enough to tell a filter that works from one
    // that is ignored.
    dialogo.MemoWhere->SetText(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA = %1").arg(nota));
    dialogo.B_OK->Click();
    // The dialog's own OK button has already been pressed, so the script has no modal result of
    // its own to give.
    return mrNone;
  });
  ui::testing::click(*f.B_Filtro);
  EXPECT_EQ(Chaves(*f.Q_Nota_Entrada), std::set<int>{nota});
  EXPECT_EQ(Chaves(*f.qryGrid), std::set<int>{nota});
}

// A written-off divergence lists the invoice as closed, unless its state is still a divergence or a warning.
TEST_F(NotasTest, DivergenciaBaixadaListaEmFechadasSalvoEmDivergenciaOuAdvertencia) {
  // The three invoices are chosen before any update, because Nota looks for state 'F' and the
  // updates below take two of them out of it.
  const std::string cancelada = Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where situacao = 'C'").asText();
  const std::string divergente = std::to_string(Nota(false));
  const std::string advertida = std::to_string(Nota(true));
  Exec("update tavro_mat.nota_entrada set situacao = 'D' where sequencial_nota_entrada = " + divergente);
  Exec("update tavro_mat.nota_entrada set situacao = 'V' where sequencial_nota_entrada = " + advertida);
  // All three get the same write-off date, so the state alone explains why they are listed
  // differently.
  Exec("update tavro_mat.nota_entrada set data_baixa_divergencia = to_date('10/01/2026','dd/mm/yyyy') "
       "where sequencial_nota_entrada in (" + cancelada + ", " + divergente + ", " + advertida + ")");
  // With only the closed box ticked, an invoice in state 'C' can appear through its write-off date
  // and in no other way.
  TF_NotasEntrada& f = Abre(0, true, false, false);
  // The invoices now in 'D' and 'V' are in neither half of the condition, so the set also proves
  // that they stay out in spite of their write-off date.
  EXPECT_EQ(Chaves(*f.qryGrid), ChavesNoBanco("situacao = 'F' or sequencial_nota_entrada = " + cancelada));
  ASSERT_TRUE(f.Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", std::stoi(cancelada)));
  // The table still says 'C' for this invoice. The description follows the write-off and not the
  // stored state.
  EXPECT_EQ(f.Q_Nota_Entrada->FieldByName("DESCRICAO_SITUACAO")->AsString(), "FECHADA");
}

// Paraguay's invoices show their number through the company's mask; elsewhere the number stays plain.
TEST_F(NotasTest, NumeroDaNotaComAMascaraDaEmpresaSoNoParaguai) {
  // The table is emptied so that company 1's mask is the only one there is.
  Exec("delete from tavro_mat.nota_entrada_parametros");
  Exec("insert into tavro_mat.nota_entrada_parametros (codigo_empresa, mascara_numero_documento) values (1, '000-000-0000000')");
  const int nota = int(
      Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where situacao = 'F' and codigo_empresa = 1")
          .asInt());
  // A short number makes the padding visible. 1234 fills the mask's thirteen digits from the
  // right, giving 0000000001234, which is grouped as 000-000-0001234.
  Exec("update tavro_mat.nota_entrada set nota_entrada = 1234 where sequencial_nota_entrada = " + std::to_string(nota));
  // The second case lists all companies and still expects the mask, so it is taken from the
  // invoice's company and not from the one in the combo. The third keeps the mask configured and
  // changes just the country, which must be enough to show the plain number.
  const struct {
    int pais;
    int empresa;
    const char* mostrado;
  } casos[] = {{5860, 1, "000-000-0001234"}, {5860, 0, "000-000-0001234"}, {1058, 1, "1234"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pais);
    SCOPED_TRACE(c.empresa);
    // The country is changed before the form is opened, so each case starts with a form that has
    // not yet read the former value.
    Exec("update tavro.config_tavro set codigo_pais_empresa = " + std::to_string(c.pais));
    TF_NotasEntrada& f = Abre(c.empresa);
    ASSERT_TRUE(f.Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    // DisplayText is the text as formatted for the screen, which is where the mask shows.
    EXPECT_EQ(f.Q_Nota_Entrada->FieldByName("NOTA_ENTRADA")->DisplayText(), c.mostrado);
    delete F_NotasEntrada;
  }
}

// Checks an invoice with its own NF-e in the grid, then one without in the main query, and finally
// runs the same form again for February. The first two parts show that January has rows, so the
// empty grid at the end comes from the new dates.
TEST_F(NotasTest, OutroPeriodoNaoListaNadaEOsCamposCalculadosVemDaConsulta) {
  TF_NotasEntrada& f = Abre();
  const int nota = Nota(true);
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  EXPECT_EQ(f.qryGrid->FieldByName("DESC_SITUACAO")->AsString(), "Autorizada");
  EXPECT_EQ(f.qryGrid->FieldByName("DESC_FORMA_EMISSAO")->AsString(), "NORMAL");
  EXPECT_EQ(f.qryGrid->FieldByName("CODIGO_MODELO_DOCUMENTO")->AsString(), "55");
  EXPECT_EQ(f.qryGrid->FieldByName("SELECAO")->AsInteger(), 0);
  // The expected number of letters is counted from the table for this invoice, so the check does
  // not depend on how many the demo holds.
  EXPECT_EQ(f.qryGrid->FieldByName("CCE")->AsInteger(),
            Scalar("select count(*) from tavro_nfe.nota_fiscal_cce c join tavro_mat.nota_entrada n on "
                   "n.id_nota_fiscal = c.id_nota_fiscal where n.sequencial_nota_entrada = " + std::to_string(nota))
                .asInt());
  // Without an NF-e the state is worded from the invoice itself: "Fechada" in one column,
  // "FECHADA" in the other. The invoice with an NF-e above shows "Autorizada" instead.
  ASSERT_TRUE(f.Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Nota(false)));
  EXPECT_EQ(f.Q_Nota_Entrada->FieldByName("EMITENTE")->AsInteger(), 1);
  EXPECT_EQ(f.Q_Nota_Entrada->FieldByName("DESC_SITUACAO")->AsString(), "Fechada");
  EXPECT_EQ(f.Q_Nota_Entrada->FieldByName("DESCRICAO_SITUACAO")->AsString(), "FECHADA");

  f.AdrockDateTimeEdit1->SetText("01/02/2026");
  f.AdrockDateTimeEdit2->SetText("28/02/2026");
  // The new dates have no effect until the list is run again.
  f.b_executa->Click();
  EXPECT_TRUE(f.qryGrid->IsEmpty());
}

// Every name column of an invoice row comes from its register's own column; the farm's state is
// found through its CEP, whose city code is the city's CODIGO (not its key).
TEST_F(NotasTest, NomesDosCadastrosDaNotaVemDeCadaCadastro) {
  const int nota = Nota(false);
  const std::string n = std::to_string(nota);
  // Moves each city's code away from its key, so that a join on the wrong one of the two cannot
  // succeed by chance. It has to run before the inserts below, or it would replace their codes
  // too: city 802 would get 9802 and the CEP's 9801 would no longer lead to it.
  Exec("update tavro_fin.cidade set codigo = id_cidade + 9000");
  // A decoy. The CEP below has city code 9801: a join on the key would reach this row and answer
  // AC, while a join on CODIGO reaches city 802 and answers RO.
  Exec("insert into tavro_fin.cidade (id_cidade, codigo, descricao, uf) values (9801, 1801, 'Errada', 'AC')");
  Exec("insert into tavro_fin.cidade (id_cidade, codigo, descricao, uf) values (802, 9801, 'Rio Branco', 'RO')");
  Exec("insert into tavro_fin.cep (cep, codigo_cidade) values ('79000-000', 9801)");
  Exec("insert into tavro_pec.propriedade_rural (id_propriedade_rural, descricao, id_entidade, cep) "
       "values (950, 'Fazenda Santa Clara', 1, '79000-000')");
  // Points the invoice at a known row of each register. The document model is set to null on
  // purpose, so that the category's model has to fill in for it further down.
  Exec("update tavro_mat.nota_entrada set id_propriedade_rural = 950, origem_frete = 1, destino_frete = 2, "
       "id_modalidade_transporte = 2, id_modelo_documento_efd = null, codigo_tipo_ligacao = '02', "
       "codigo_grupo_tensao = '07' where sequencial_nota_entrada = " + n);
  // Brings a customer return into the list: it is made closed and takes its book date from an
  // invoice that is listed already, so it falls in the same period.
  Exec("update tavro_mat.nota_entrada set situacao = 'F', data_livro = (select data_livro from tavro_mat.nota_entrada "
       "where sequencial_nota_entrada = " + n + ") where sequencial_nota_entrada = (select min(sequencial_nota_entrada) "
       "from tavro_ven.devolucao_cliente)");
  // Reads the expected name from the register, so the test does not repeat the demo's texts.
  const auto cadastro = [this](const std::string& sql) { return QString::fromStdString(Scalar(sql).asText()); };
  TF_NotasEntrada& f = Abre();
  ASSERT_TRUE(f.Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  // Reads from whatever row the main query stands on. After the second Locate below, the same
  // lambda speaks of the customer return.
  const auto coluna = [&f](const char* c) { return f.Q_Nota_Entrada->FieldByName(c)->AsString(); };
  EXPECT_EQ(coluna("PROPRIEDADE_RURAL"), "Fazenda Santa Clara");
  // RO is the state of the city found by code. AC here would mean that the join went through the
  // key.
  EXPECT_EQ(coluna("UF_CLIENTE_FORNECEDOR"), "RO");
  EXPECT_EQ(coluna("CID_ORIG_DESC"), cadastro("select descricao from tavro_fin.cidade where id_cidade = 1"));
  EXPECT_EQ(coluna("CID_DEST_DESC"), cadastro("select descricao from tavro_fin.cidade where id_cidade = 2"));
  EXPECT_EQ(coluna("DESCRICAO_MODALIDADE_TRANSP"), "AÉREO");
  EXPECT_EQ(coluna("UTILIZA_PLACA"), "0");
  EXPECT_EQ(coluna("DESCRICAO_TIPO_LIGACAO"), "Bifásico");
  EXPECT_EQ(coluna("DESCRICAO_GRUPO_TENSAO"), "B1 - Residencial");
  EXPECT_EQ(coluna("NOME_CATEGORIA"),
            cadastro("select c.descricao from tavro_mat.categoria_nota_entrada c, tavro_mat.nota_entrada n where "
                     "c.sequencial_categoria_entrada = n.sequencial_categoria_entrada and n.sequencial_nota_entrada = " + n));
  // Without a model of its own the invoice shows its category's.
  EXPECT_EQ(coluna("DESCRICAO_MODELO_DOCUMENTO"),
            cadastro("select m.descricao from tavro_fis.modelo_documento_efd m, tavro_mat.categoria_nota_entrada c, "
                     "tavro_mat.nota_entrada n where m.id_modelo_documento_efd = c.id_modelo_documento_efd and "
                     "c.sequencial_categoria_entrada = n.sequencial_categoria_entrada and n.sequencial_nota_entrada = " + n));

  // A customer return names its client by the client's company name.
  ASSERT_TRUE(f.Q_Nota_Entrada->Locate("DESC_ORIGEM", QStringLiteral("DEVOLUCAO")));
  // The key in the condition comes from the current row, because the return was located by its
  // origin and its number is not known beforehand.
  EXPECT_EQ(coluna("RAZAO_SOCIAL_CLIENTE"),
            cadastro("select c.razao_social from tavro_fin.cliente c, tavro_mat.nota_entrada n where "
                     "c.codigo_cliente = n.codigo_cliente and n.sequencial_nota_entrada = " +
                     coluna("SEQUENCIAL_NOTA_ENTRADA").toStdString()));
  // Two empty texts would also be equal, so the name is required to be there as well.
  EXPECT_FALSE(coluna("RAZAO_SOCIAL_CLIENTE").isEmpty());
}

// The browse row is the header's row: it carries every column the header and its lookups read.
TEST_F(NotasTest, LinhaDaListaTrazAsColunasDoCabecalho) {
  // A column that the header comes to read from the browse row belongs in this list. One dropped
  // from the query then fails here by name, and not as a missing field when an invoice is opened.
  const char* const colunas[] = {
      "SEQUENCIAL_NOTA_ENTRADA", "NOTA_ENTRADA", "ID_NOTA_FISCAL", "ID_DEVOLUCAO_CLIENTE", "ORIGEM", "DESC_ORIGEM",
      "AUTOMATICA", "SITUACAO", "DESCRICAO_SITUACAO", "SITUACAO_NFE", "IMPRIME_NOTA", "EH_FRETE", "CGC_FORNECEDOR",
      "CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR", "ID_ENTIDADE", "CGC_CLIENTE", "CODIGO_CLIENTE",
      "RAZAO_SOCIAL_CLIENTE", "CODIGO_CLIENTE_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR", "CGC_MATRIZ", "CODIGO_EMPRESA",
      "RAZAO_SOCIAL_EMPRESA", "SEQUENCIAL_CATEGORIA_ENTRADA", "NOME_CATEGORIA", "CODIGO_MODELO_DOCUMENTO",
      "DESCRICAO_MODELO_DOCUMENTO", "ID_MODELO_DOCUMENTO_EFD", "ESPECIE", "SERIE", "DOCUMENTO", "NUMERO_COMPLEMENTO",
      "CHAVE_ACESSO_NFE", "DATA_ENTRADA", "DATA_EMISSAO", "UF", "UF_DESTINO", "CODIGO_INDICE", "DESCRICAO_INDICE",
      "FORMA_PAGAMENTO", "NUMERO_TIMBRADO", "ID_CONTROLE_TIMBRADO", "DATA_VALIDADE", "TOTAL_PRODUTOS", "DESCONTOS",
      "FRETE", "DESPESAS_ACESSORIAS", "VALOR_IPI", "SUBSTITUICAO_ICMS", "VALOR_SERVICO", "VALOR_TOTAL",
      "VALOR_TOTAL_IBS", "VALOR_TOTAL_CBS", "SEQUENCIAL_TRANSPORTADORA", "RAZAO_SOCIAL_TRANSPORTADORA",
      "PLACA_VEICULO", "UF_PLACA", "CODIGO_MODALIDADE_TRANSPORTE", "ID_MODALIDADE_TRANSPORTE",
      "DESCRICAO_MODALIDADE_TRANSP", "UTILIZA_PLACA", "TIPO_FRETE", "ORIGEM_FRETE", "CID_ORIG_DESC", "DESTINO_FRETE",
      "CID_DEST_DESC", "ID_ORDEM_COMPRA_GADO", "PESO_BRUTO", "PESO_LIQUIDO", "ESPECIE_VOLUMES",
      "ID_PROPRIEDADE_RURAL", "PROPRIEDADE_RURAL", "CODIGO_EMPENHO", "DESCRICAO_EMPENHO", "CODIGO_OBJETO_CUSTO",
      "DESCRICAO_OBJETO_CUSTO", "CODIGO_TIPO_LIGACAO", "CODIGO_GRUPO_TENSAO", "OBSERVACAO_MANUAL_LIVRO",
      "UF_CLIENTE_FORNECEDOR", "DATA_BAIXA_DIVERGENCIA"};
  TF_NotasEntrada& f = Abre();
  // The missing names are gathered and reported together, so one run shows all that is absent.
  QStringList faltam;
  for (const char* c : colunas)
    if (!f.Q_Nota_Entrada->FindField(QString::fromLatin1(c))) faltam << QString::fromLatin1(c);
  EXPECT_TRUE(faltam.isEmpty()) << faltam.join(u' ').toStdString();
  // A computed column never shadows a stored one of the same name.
  QStringList nomes, repetidos;
  // Names are compared in upper case, since the same column may be written in either case in the
  // SQL. A name is looked up before it is added, so its second appearance is the one reported.
  for (int i = 0; i < f.Q_Nota_Entrada->FieldCount(); ++i) {
    const QString n = f.Q_Nota_Entrada->Fields()[i]->FieldName().toUpper();
    if (nomes.contains(n)) repetidos << n;
    nomes << n;
  }
  EXPECT_TRUE(repetidos.isEmpty()) << repetidos.join(u' ').toStdString();
}

// A category that does not update stock keeps the invoice in its company.
TEST_F(NotasTest, CategoriaQueNaoAtualizaEstoqueTravaAEmpresaDoCabecalho) {
  const int nota = Nota(false);
  // The second case shows that the controls are free when stock is updated. Without it, controls
  // that are disabled for some other reason would satisfy the first.
  for (const auto& [atualiza, livre] : {std::pair{"N", false}, std::pair{"S", true}}) {
    SCOPED_TRACE(atualiza);
    // Changes the category of the chosen invoice and no other. The form is opened afterwards, so
    // its row is read with the new value.
    Exec(std::string("update tavro_mat.categoria_nota_entrada set atualiza_estoque_entrada = '") + atualiza +
         "' where sequencial_categoria_entrada = (select sequencial_categoria_entrada from tavro_mat.nota_entrada "
         "where sequencial_nota_entrada = " + std::to_string(nota) + ")");
    TF_NotasEntrada& f = Abre();
    // Both start as the opposite of what is expected, so the test fails if the header never opens
    // and the script never writes to them.
    bool empresa = !livre, botao = !livre;
    Altera(f, nota, [&](TF_NotasEntradaDetalhe& d) {
      empresa = d.DBEdit5->Enabled();
      botao = d.b_empresa->Enabled();
      return mrCancel;
    });
    EXPECT_EQ(empresa, livre);
    EXPECT_EQ(botao, livre);
    delete F_NotasEntrada;
    // Cleared so that neither the next turn nor TearDown meets the address of a deleted form.
    F_NotasEntrada = nullptr;
  }
}

// A double click on a cell opens that row's invoice, and the list comes back on it.
TEST_F(NotasTest, DuploCliqueNumaCelulaAbreANotaDaLinha) {
  TF_NotasEntrada& f = Abre();
  f.qryGrid->First();
  // The second row is the target and the grid then goes back to the first, so the double click
  // itself has to move the row. On the current row the test could not tell the two apart.
  f.qryGrid->Next();
  const int nota = f.qryGrid->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger();
  f.qryGrid->First();
  // The main query must not stand on the target yet, or the header would open on the right invoice
  // by coincidence.
  ASSERT_NE(f.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(), nota);
  int aberta = 0;
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm&) {
    // Read while the header is open, because it is the main query's row at that moment that the
    // header works on.
    aberta = f.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger();
    return mrCancel;
  });
  // The grid control wraps a Qt widget. The mouse has to go to the table view inside it, and more
  // precisely to its viewport, since visualRect gives viewport coordinates.
  QTableView* v = f.gridNotas->Widget()->findChild<QTableView*>();
  ASSERT_NE(v, nullptr);
  // A widget's double click in QTest is the second press alone: the first one comes before.
  const QPoint celula = v->visualRect(v->model()->index(1, 4)).center();
  QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, celula);
  ui::testing::doubleClick(v->viewport(), celula);
  EXPECT_EQ(aberta, nota);
  EXPECT_EQ(f.qryGrid->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(), nota);
}

// Just shown, without running the list: the main query is open, the grid's is not. Other tests
// build on this state, in which there is a current invoice behind the form but none that the user
// has been shown.
TEST_F(NotasTest, ShowTrazEmpresaAtualHojeECaixasDoBanco) {
  F_NotasEntrada = new TF_NotasEntrada(Application);
  TF_NotasEntrada& f = *F_NotasEntrada;
  f.Show();
  // The same company that SetUp gave to the session.
  EXPECT_EQ(f.Combo_Empresa->KeyValue().AsInteger(), 1);
  EXPECT_EQ(f.AdrockDateTimeEdit1->Text(), DateToStr(Date()));
  EXPECT_TRUE(f.Q_Nota_Entrada->Active());
  EXPECT_FALSE(f.qryGrid->Active());
  EXPECT_EQ(f.CkbCanceladas->Caption(), "* Canceladas");
  EXPECT_EQ(f.CkbFechadas->Font()->Color(), clGreen);
  EXPECT_FALSE(f.B_Novo->Visible());
  EXPECT_FALSE(f.B_Exclui->Visible());
  EXPECT_TRUE(f.B_Print->Enabled());
  EXPECT_EQ(f.B_Print->Caption(), "&Imprimir");
  // The form's statements carry this tag. The save test below finds the row's own update by the
  // same text.
  EXPECT_TRUE(f.Q_Nota_Entrada->SQL().Text().contains("/*PRG# 6773*/"));
}

TEST_F(NotasTest, BotoesDeSelecaoMarcamDesmarcamEInvertem) {
  TF_NotasEntrada& f = Abre();
  const int total = f.qryGrid->RecordCount();
  // More than two rows are needed for the last check to mean something. After one tick and an
  // inversion, total - 1 rows are marked; with two rows that would be 1, the same count as if the
  // inversion had done nothing.
  ASSERT_GT(total, 2);
  // SELECAO holds 0 or 1, so its sum is the number of ticked rows. Counting leaves the grid past
  // the last row.
  const auto marcadas = [&] {
    int n = 0;
    for (f.qryGrid->First(); !f.qryGrid->Eof(); f.qryGrid->Next()) n += f.qryGrid->FieldByName("SELECAO")->AsInteger();
    return n;
  };
  f.btnSelecionarTodos->Click();
  EXPECT_EQ(marcadas(), total);
  f.btnDesmarcarTodos->Click();
  EXPECT_EQ(marcadas(), 0);
  // ToggleCheck acts on the row the grid stands on, so the grid is first brought back from the
  // end, where the count left it.
  f.qryGrid->First();
  f.gridNotas->ToggleCheck(0);
  f.btnInverterSelecao->Click();
  EXPECT_EQ(marcadas(), total - 1);
  EXPECT_FALSE(f.qryGrid->UpdatesPending() && Scalar("select count(*) from tavro_mat.nota_entrada").asInt() == 0);
}

// The filter row hides rows in the view only: the three selection buttons, the count and the
// export stay on the invoices the user sees, and hidden rows keep their ticks.
TEST_F(NotasTest, SelecaoEExportacaoSoAlcancamAsNotasQueOFiltroMostra) {
  // Every NF-e gets a file, because the export refuses a selection that includes a note without
  // its XML. What the test is after is which invoices are exported.
  Exec("update tavro_nfe.nota_fiscal set arquivo_nfe = '<nfeProc/>'");
  TF_NotasEntrada& f = Abre();
  ui::testing::showForm(f);
  TQuery& g = *f.qryGrid;
  // A supplier whose listed invoices all have their NF-e, while others' invoices stay hidden.
  const auto linhasDe = [&](const QString& nome) {
    std::set<int> r;
    for (g.First(); !g.Eof(); g.Next())
      if (g.FieldByName("NOME_CLIENTE_FORNECEDOR")->AsString().contains(nome, Qt::CaseInsensitive))
        r.insert(g.FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger());
    return r;
  };
  QString nome;
  std::set<int> doFornecedor;
  const int total = g.RecordCount();
  std::set<QString> nomes;
  // The names are collected before any of them is tried, because trying one walks the same query
  // and would upset this loop.
  for (g.First(); !g.Eof(); g.Next()) nomes.insert(g.FieldByName("NOME_CLIENTE_FORNECEDOR")->AsString());
  // Taken by value, since the name is cut short below and the elements of a set cannot be changed.
  for (QString n : nomes) {
    // What the keyboard types here: the name up to its first accented letter.
    for (qsizetype i = 0; i < n.size(); ++i)
      if (n[i].unicode() > 0x7e) {
        n.truncate(i);
        break;
      }
    if (n.trimmed().size() < 3) continue;
    const std::set<int> linhas = linhasDe(n);
    bool todasComNfe = true;
    // One matching invoice without an NF-e rules the name out, because with every shown row ticked
    // the export would then have an invoice it cannot export.
    for (g.First(); !g.Eof(); g.Next())
      if (linhas.count(g.FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger()) && g.FieldByName("ID_NOTA_FISCAL")->IsNull())
        todasComNfe = false;
    // Fewer rows than the total means that the filter hides something. Without hidden rows, none
    // of the checks below would tell a filtered selection from a full one.
    if (todasComNfe && int(linhas.size()) < total) {
      nome = n;
      doFornecedor = linhas;
      break;
    }
  }
  // An empty name means that no supplier of the demo met both conditions, so the rest of the test
  // would have no ground.
  ASSERT_FALSE(nome.isEmpty());
  // One invoice of another supplier ticked before the filter.
  int outra = 0;
  for (g.First(); !g.Eof(); g.Next())
    if (!doFornecedor.count(g.FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger())) {
      outra = g.FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger();
      // The loop stands on the other supplier's row at this point, so this is the row that gets
      // ticked. The break keeps it to one.
      f.gridNotas->ToggleCheck(0);
      break;
    }
  ASSERT_NE(outra, 0);

  f.AtivarFiltros1->Click();
  QLineEdit* caixa = nullptr;
  // The filter boxes are told apart by their hint, which is made of a fixed text and the column's
  // title.
  for (QLineEdit* e : f.gridNotas->Widget()->findChildren<QLineEdit*>())
    if (e->toolTip() == QStringLiteral("Filtrar por Razão Social")) caixa = e;
  ASSERT_NE(caixa, nullptr);
  caixa->setFocus();
  // Typed key by key, so the filter reacts through the edit box as it does for a user and is not
  // set from code.
  QTest::keyClicks(caixa, nome);
  // Read with the grid's updates suspended: the filtered grid keeps its current row on a shown one.
  const auto marcadas = [&] {
    std::set<int> r;
    g.DisableControls();
    for (g.First(); !g.Eof(); g.Next())
      if (g.FieldByName("SELECAO")->AsInteger() == 1) r.insert(g.FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger());
    g.EnableControls();
    return r;
  };
  // Two sources: the rows ticked now because they are shown, and the hidden one ticked before the
  // filter.
  std::set<int> esperadas = doFornecedor;
  esperadas.insert(outra);

  ui::testing::click(*f.btnSelecionarTodos);
  EXPECT_EQ(marcadas(), esperadas);
  std::set<int> exportadas;
  // The export hands its choice to the dialog through rows of clausula_in under key 25, holding
  // NF-e numbers. They are read while the dialog is open and joined back to the invoices, to be
  // comparable with the keys above.
  ModalScript::push("F_ExportarDocumentos", [&](TForm&) {
    db->setLogging(false);
    auto cur = db->query("select n.sequencial_nota_entrada from tavro.clausula_in c, tavro_mat.nota_entrada n "
                         "where c.chave = 25 and n.id_nota_fiscal = c.numero");
    while (cur->next()) exportadas.insert(int(cur->value(0).asInt()));
    db->setLogging(true);
    return mrCancel;
  });
  ui::testing::click(*f.btnExportar);
  // The hidden invoice is ticked and yet absent, so the export goes by ticked and shown, not by
  // ticked alone.
  EXPECT_EQ(exportadas, doFornecedor);

  // Inverting under the filter leaves the hidden invoice as it was.
  ui::testing::click(*f.btnInverterSelecao);
  // The supplier's rows were all ticked, so inverting clears them. The hidden row would have lost
  // its tick too, had the inversion reached it.
  EXPECT_EQ(marcadas(), std::set<int>{outra});
  ui::testing::click(*f.btnInverterSelecao);
  EXPECT_EQ(marcadas(), esperadas);
  ui::testing::click(*f.btnDesmarcarTodos);
  EXPECT_EQ(marcadas(), std::set<int>{outra});
  // Nothing ticked on screen: nothing to export, though a hidden invoice is ticked.
  ui.expectBox("Selecione ao menos uma nota para continuar.", mrOk);
  ui::testing::click(*f.btnExportar);

  // Cleared, the filter shows every invoice again with its own tick.
  f.gridNotas->SetColumnFilter(f.gridNotas->Columns()->ByFieldName("NOME_CLIENTE_FORNECEDOR")->Index(), QString());
  int mostradas = 0;
  // RowShown counts rows from 1, unlike the indexes of the view's model.
  for (int r = 1; r <= g.RecordCount(); ++r) mostradas += f.gridNotas->RowShown(r) ? 1 : 0;
  EXPECT_EQ(mostradas, total);
  EXPECT_EQ(marcadas(), std::set<int>{outra});
}

// Before the list is run, or with an empty list, there is no invoice the user chose: the manager
// does not open (no box, no form, no request).
TEST_F(NotasTest, EDocSemLinhaNaListaNaoFazNada) {
  // Opened by hand and not through Abre, which would run the list.
  F_NotasEntrada = new TF_NotasEntrada(Application);
  TF_NotasEntrada& f = *F_NotasEntrada;
  f.Show();
  ui::testing::showForm(f);
  // The main query does have rows here. The two assertions fix the situation under test: an open
  // main query behind a grid that was never filled.
  ASSERT_TRUE(f.Q_Nota_Entrada->Active());
  ASSERT_FALSE(f.qryGrid->Active());
  ui::testing::click(*f.BtneDoc);
  // The shortcut is tried as well as the button, since both lead to the manager.
  ui::testing::pressKey(f, Qt::Key_E, Qt::ControlModifier);
  f.CkbFechadas->SetChecked(false);
  f.CkbCanceladas->SetChecked(false);
  f.CkbDenegadas->SetChecked(false);
  // Run with no state ticked, the grid's query is now open but empty, which is the second way to
  // have no chosen invoice.
  f.b_executa->Click();
  ASSERT_TRUE(f.qryGrid->IsEmpty());
  ui::testing::click(*f.BtneDoc);
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_TRUE(ModalScript::shown().isEmpty());
}

// ---------------------------------------------------------------- the checks of a save

struct CasoVerificacao {
  // Also becomes the last part of the test's name, so it has to be unique and made of ASCII
  // letters, digits and underscores.
  const char* nome;
  // Chooses between an invoice that has its own NF-e and one that has not, since some checks apply
  // to transmitted notes.
  bool comNfe;
  // The text is cut at each semicolon and run piece by piece, so a semicolon cannot be used inside
  // a statement, not even within a quoted value.
  const char* preparo;  // rows the case needs, before the list opens
  // Runs inside the open header, just before the save. It gets both the main query and the form,
  // as some cases also have to touch a control.
  std::function<void(TQuery&, TF_NotasEntradaDetalhe&)> altera;
  // Compared as a whole, so the accents and the blank some messages end with are part of it.
  QString mensagem;
};

std::function<void(TQuery&, TF_NotasEntradaDetalhe&)> Campo(const char* nome, const Variant& v) {
  // Both values are kept in the returned function, which is called long after Campo has returned.
  // The name is held as a pointer and has to outlive it, as the string literals of the table do.
  return [nome, v](TQuery& q, TF_NotasEntradaDetalhe&) { q.FieldByName(nome)->SetValue(v); };
}

// The key edit is enabled for models that need a key; then UF names the partner's state.
std::function<void(TQuery&, TF_NotasEntradaDetalhe&)> ComChave(const char* campo, const Variant& v) {
  return [campo, v](TQuery& q, TF_NotasEntradaDetalhe& d) {
    // Enabled by hand, so the case reaches the checks on the key whatever the invoice's own model
    // is.
    d.DBEdit_ChaveAcessoNFe->SetEnabled(true);
    q.FieldByName(campo)->SetValue(v);
  };
}

// Each row makes one change meant to trip one check, and the preparation supplies what that check
// looks up. The save stops at the first check that refuses, so a change that also offended an
// earlier one would bring up a different message than the one listed.
const CasoVerificacao kVerificacoes[] = {
    {"modelo", false, "", Campo("CODIGO_MODELO_DOCUMENTO", Null()),
     "É necessário informar o Modelo do Documento na Aba Dados! "},
    {"numero_autorizado", true, "", Campo("NOTA_ENTRADA", 999123),
     "Esta nota já foi transmitida, impossível alterar sua numeração!"},
    {"serie_com_categoria_que_imprime", true,
     "update tavro_mat.nota_entrada set sequencial_categoria_entrada = 3 where id_nota_fiscal is not null",
     Campo("SERIE", "7"),
     "Não é permitido alterar série, espécie ou numeração de notas quando Categoria Imprime Nota Devolução! Pois "
     "notas com esta opção são transmitidas!"},
    {"emissao_depois_da_entrada", false, "",
     [](TQuery& q, TF_NotasEntradaDetalhe&) {
       // Dates count in days, so adding 1 gives the day after the entry: the smallest whole-day
       // step that must be refused.
       q.FieldByName("DATA_EMISSAO")->SetAsDateTime(q.FieldByName("DATA_ENTRADA")->AsDateTime() + 1);
     },
     "ATENÇÃO: A data emissão da nota não pode ser maior que a data entrada!"},
    {"pedido_devolvido_faturado_depois", false,
     "insert into tavro_ven.pedido (sequencial_pedido, numero_pedido, data_faturamento) "
     "values (1, 4711, to_date('20/02/2026','dd/mm/yyyy'));"
     "insert into tavro_ven.boletim_ocorrencia_dev (id_boletim_ocorrencia, sequencial_nota_entrada) "
     "select 1, min(sequencial_nota_entrada) from tavro_mat.nota_entrada where situacao = 'F' and id_nota_fiscal is null;"
     "insert into tavro_ven.boletim_ocorrencia_dev_item (id_boletim_ocorrencia_item, id_boletim_ocorrencia, "
     "sequencial_pedido) values (1, 1, 1)",
     Campo("DOCUMENTO", "X"),
     "ATENÇÃO: A data emissão da nota de devolução não pode ser menor que a data faturamento do pedido devolvido! "
     "Pedido: 4711 Data Faturamento: 20/02/2026"},
    {"ordem_de_compra_emitida_depois_da_nota", false,
     "update tavro_mat.categoria_nota_entrada set validar_emissao_ordem_compra = 1;"
     "insert into tavro_mat.ordem_compra (ano, numero_ordem_compra, data_emissao) "
     "values (2026, 1, to_date('31/12/2030','dd/mm/yyyy'));"
     "insert into tavro_mat.ordem_compra_entregue (sequencial_nota_entrada, ano, numero_ordem_compra) "
     "select min(sequencial_nota_entrada), 2026, 1 from tavro_mat.nota_entrada where situacao = 'F' "
     "and id_nota_fiscal is null",
     [](TQuery& q, TF_NotasEntradaDetalhe&) {
       // The order was issued on 31/12/2030, later than the invoice in any case. Moving the
       // emission back, and not forward, keeps it clear of the check against the entry date.
       q.FieldByName("DATA_EMISSAO")->SetAsDateTime(q.FieldByName("DATA_EMISSAO")->AsDateTime() - 1);
     },
     "ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !"},
    {"objeto_de_custo_fora_da_conta", false,
     "update tavro.config_tavro set plano_contas_unificado = 1;"
     "insert into tavro_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, possui_centro_custo) "
     "select codigo_empresa, codigo_empresa, 3110, 1 from tavro_fis.empresa;"
     "insert into tavro_fis.conta_contabil_objeto_custo select codigo_conta_contabil, 10 from tavro_fis.conta_contabil "
     "where conta = 3110;"
     "insert into tavro_fis.conta_contabil_objeto_custo select codigo_conta_contabil, 30 from tavro_fis.conta_contabil "
     "where conta = 3110",
     [](TQuery& q, TF_NotasEntradaDetalhe&) {
       // The preparation gives account 3110 a cost centre and allows it objects 10 and 30. Object
       // 20, set next, exists but is not one of the two.
       q.FieldByName("CODIGO_EMPENHO")->SetAsString("3110");
       q.FieldByName("CODIGO_OBJETO_CUSTO")->SetAsString("20");  // active, but not one of the account's
     },
     "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "},
    {"conta_de_outra_empresa", false,
     "update tavro.config_tavro set plano_contas_unificado = 1;"
     "insert into tavro_ger.empenho (codigo_empenho, descricao) values (3110, 'Matéria-prima');"
     "insert into tavro_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta) values (1, 99, 3110)",
     Campo("CODIGO_EMPENHO", "3110"),
     "Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É necessário "
     "configurá-la no cadastro de Plano de Contas! "},
    {"conta_que_nao_e_do_ultimo_nivel", false,
     "update tavro.config_tavro set plano_contas_unificado = 1;"
     "insert into tavro_ger.empenho (codigo_empenho, descricao) values (3110, 'Matéria-prima');"
     "insert into tavro_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta) "
     "select codigo_empresa, codigo_empresa, 3110 from tavro_fis.empresa;"
     "insert into tavro_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, codigo_conta_contabil_pai) "
     "select codigo_empresa + 100, codigo_empresa, 311001, codigo_empresa from tavro_fis.empresa",
     Campo("CODIGO_EMPENHO", "3110"),
     "Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É necessário "
     "configurá-la no cadastro de Plano de Contas! "},
    {"categoria_que_passa_a_imprimir", false, "", Campo("SEQUENCIAL_CATEGORIA_ENTRADA", 3),
     "Não é possível alterar a categoria 2 que não imprime nota, para a 3 que imprime!"},
    {"categoria_que_passa_a_gerar_patrimonio", false,
     "update tavro_mat.categoria_nota_entrada set controle_patrimonial = 1 where sequencial_categoria_entrada = 5",
     Campo("SEQUENCIAL_CATEGORIA_ENTRADA", 5),
     "Não é possível alterar a categoria 2 que Não Gera Patrimonio/Bem, para a 5 que Gera Patrimonio/Bem!"},
    {"chave_ausente", false, "", ComChave("CHAVE_ACESSO_NFE", Null()),
     "Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!"},
    {"estado_desconhecido", false, "", ComChave("UF_CLIENTE_FORNECEDOR", "ZZ"),
     "Estado (ZZ) Informado no Cadastro do fornecedor, Não Informado no Cadastro de Estado, Por Favor Verifique o "
     "Cadastro!"},
    {"estado_sem_orgao", false, "update tavro_mat.estado set codigo_orgao_sefaz = null",
     ComChave("UF_CLIENTE_FORNECEDOR", "SP"),
     "É Necessário informar o Código do Orgão Sefaz para o Estado SP, Essa Código deve ser informado no Cadastro "
     "de estado!"},
};

// GoogleTest finds this overload through the type's namespace and uses it to print the parameter.
// Otherwise a failure would show the structure as raw bytes.
void PrintTo(const CasoVerificacao& c, std::ostream* os) { *os << c.nome; }

// Takes over the fixture's helpers and adds the parameter, so the table's cases run on the same
// demo set-up as the plain tests.
class VerificacaoTest : public NotasTest, public ::testing::WithParamInterface<CasoVerificacao> {};

// For each case: prepare the rows, open the list, change the invoice in its header and try to
// save. The check must show its message, abort, and leave the record in edit with nothing stored.
TEST_P(VerificacaoTest, RecusaComSuaMensagemEDeixaORegistroEmEdicao) {
  const CasoVerificacao& c = GetParam();
  // Empty parts are skipped, so a case without preparation runs no statement. This comes before
  // Abre, so that the list is read with the prepared rows in place.
  for (const QString& s : QString::fromUtf8(c.preparo).split(';', Qt::SkipEmptyParts)) Exec(s.toStdString());
  TF_NotasEntrada& f = Abre();
  const int nota = Nota(c.comNfe);
  // Joins five stored columns into one text, so that a single comparison before and after tells
  // whether any of them was written.
  const std::string gravado = "select nota_entrada || '/' || serie || '/' || data_emissao || '/' || "
                              "sequencial_categoria_entrada || '/' || documento from tavro_mat.nota_entrada "
                              "where sequencial_nota_entrada = " + std::to_string(nota);
  const std::string antes = Scalar(gravado).asText();
  // The boxes are announced in the order they come: first the check's message, raised by the save,
  // then the question about unsaved changes when the header is closed with the record still in
  // edit. Answering No discards the change.
  ui.expectBox(c.mensagem, mrOk);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Altera(f, nota, [&](TF_NotasEntradaDetalhe& d) {
    c.altera(*f.Q_Nota_Entrada, d);
    // EAbort is the exception that stops an operation without a message of its own, the check
    // having shown its box already.
    EXPECT_THROW(d.Grava(), EAbort);
    EXPECT_EQ(f.Q_Nota_Entrada->State(), dsEdit);
    return mrCancel;
  });
  EXPECT_EQ(Scalar(gravado).asText(), antes);
  ASSERT_EQ(ui.boxes().size(), 2u);
  // The refusal offers OK alone, so the user cannot choose to save in spite of it.
  EXPECT_EQ(ui.boxes()[0].box.buttons, QList<int>{mrOk});
}

// Names each test by its case and not by its number, so a row can be added or moved in the table
// without renaming the others.
INSTANTIATE_TEST_SUITE_P(Notas, VerificacaoTest, ::testing::ValuesIn(kVerificacoes),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(NotasTest, UmaAlteracaoValidaGravaEAtualizaANotaNoServidor) {
  TF_NotasEntrada& f = Abre();
  const int nota = Nota(false);
  // Emptied here so that the log starts with the opening of the invoice and holds none of the
  // list's statements.
  db->clearLog();
  Altera(f, nota, [&](TF_NotasEntradaDetalhe& d) {
    f.Q_Nota_Entrada->FieldByName("DOCUMENTO")->SetAsString("DOC-77");
    d.Grava();
    return mrOk;
  });
  EXPECT_EQ(Scalar("select documento from tavro_mat.nota_entrada where sequencial_nota_entrada = " + std::to_string(nota))
                .asText(),
            "DOC-77");
  // The positions start at -1, meaning not found. If one of the statements ran more than once, the
  // last position is the one kept.
  int atualiza = -1, update = -1, i = 0;
  for (const auto& e : db->log()) {
    if (e.sql.find("TAVRO_MAT.ATUALIZA_NOTA_ENTRADA(:SEQUENCIAL_NOTA)") != std::string::npos) {
      atualiza = i;
      EXPECT_EQ(e.binds.at("SEQUENCIAL_NOTA").asInt(), nota);
    }
    // rfind with position 0 matches at the start of the text only, so a statement that merely
    // contains this update is not taken for it.
    if (e.sql.rfind("UPDATE /*PRG# 6773*/ TAVRO_MAT.NOTA_ENTRADA SET", 0) == 0) update = i;
    ++i;
  }
  // Also protects the comparison after it: with the refresh found at 0 or later, an update that
  // was never logged stays at -1 and makes that comparison fail.
  ASSERT_GE(atualiza, 0);
  EXPECT_LT(atualiza, update);  // the refresh runs inside the save, before the row's own update
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(NotasTest, SerieNaoNumericaDeDocumentoEletronicoSoAvisaESegueParaAChave) {
  TF_NotasEntrada& f = Abre();
  const int nota = Nota(false);
  // This first box only warns: the save goes on to the check of the access key, which is what
  // raises the second box and aborts. The third is the question on closing.
  ui.expectBox("Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!", mrOk);
  // The pattern accepts any text that is not empty, as the wording of the key's message is not
  // what this test is about.
  ui.expectBox(QRegularExpression("."), mrOk);  // the key no longer matches the typed series
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Altera(f, nota, [&](TF_NotasEntradaDetalhe& d) {
    d.DBEdit_ChaveAcessoNFe->SetEnabled(true);
    f.Q_Nota_Entrada->FieldByName("SERIE")->SetAsString("A");
    EXPECT_THROW(d.Grava(), EAbort);
    return mrCancel;
  });
  ASSERT_EQ(ui.boxes().size(), 3u);
  // The icon marks the difference from the refusals above: a warning, after which the save
  // continued.
  EXPECT_EQ(ui.boxes()[0].box.icon, ui::BoxIcon::Warning);
}

TEST_F(NotasTest, ObservacoesAlteradasVaoDiretoParaANota) {
  TF_NotasEntrada& f = Abre();
  const int nota = Nota(false);
  // The header's save is not called. Posting the observations' own query is enough to reach the
  // invoice, and with no box announced the header is expected to close without a question.
  Altera(f, nota, [&](TF_NotasEntradaDetalhe&) {
    f.Q_Observacoes->Edit();
    // Longer than what is kept: of the 600 characters, the first check below expects 500 in the
    // table.
    f.Q_Observacoes->FieldByName("OBSERVACOES")->SetAsString(QString(600, 'x'));
    f.Q_Observacoes->Post();
    return mrOk;
  });
  EXPECT_EQ(Scalar("select length(observacoes) from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                   std::to_string(nota))
                .asInt(),
            500);
}

// ---------------------------------------------------------------- the other buttons

TEST_F(NotasTest, BotoesDaBarraAvisamQuandoNaoHaOQueFazer) {
  TF_NotasEntrada& f = Abre();
  // An invoice without an NF-e of its own and without history, so that each of the buttons below
  // has a reason to refuse.
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", Nota(false)));
  ui.expectBox("Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!", mrOk);
  ui::testing::click(*f.BtneDoc);
  ui.expectBox("Atenção! somente é possível visualizar eventos de NF-e com emissão própria.", mrOk);
  ui::testing::click(*f.btnEventos);
  ui.expectBox("Este documento não possui histórico de alteração para ser exibido.", mrOk);
  ui::testing::click(*f.btnHistorico);
  // No row has been ticked yet. Standing on an invoice does not count as selecting it for the
  // export.
  ui.expectBox("Selecione ao menos uma nota para continuar.", mrOk);
  ui::testing::click(*f.btnExportar);
  // Ticking everything includes invoices without an XML file, so the message changes from nothing
  // selected to a missing file.
  f.btnSelecionarTodos->Click();
  ui.expectBox("Existe(m) Nota(s) selecionada(s) sem arquivo XML, por favor verifique.", mrOk);
  ui::testing::click(*f.btnVisualizar);
  // A refused selection must leave no rows behind under the key through which the export passes
  // its notes.
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 25").asInt(), 0);
}

TEST_F(NotasTest, AlteraEEventosNaoFazemNadaComAListaVazia) {
  TF_NotasEntrada& f = Abre(0, false, false, false);
  ASSERT_TRUE(f.qryGrid->IsEmpty());
  // Neither the header (it would open on a new row) nor the event query may open: no script awaits them.
  f.B_Altera->Click();
  ui::testing::click(*f.btnEventos);
  EXPECT_TRUE(ui.boxes().empty());
  // Still browsing: the main query was put neither in edit nor on a new row.
  EXPECT_EQ(f.Q_Nota_Entrada->State(), dsBrowse);
}

// The text typed in a column's box of the filter row (the grid's popup turns the row on).
void Filtra(TF_NotasEntrada& f, const char* coluna, const QString& texto) {
  // The menu item is used only when the filter row is off, so the helper can be called again on
  // the same form to change or clear the text.
  if (!f.gridNotas->ShowFilterRow()) f.AtivarFiltros1->Click();
  QLineEdit* caixa = nullptr;
  for (QLineEdit* e : f.gridNotas->Widget()->findChildren<QLineEdit*>())
    if (e->toolTip() == QStringLiteral("Filtrar por ") + QString::fromUtf8(coluna)) caixa = e;
  ASSERT_NE(caixa, nullptr) << coluna;
  caixa->setFocus();
  // Selects what is in the box, so the new text replaces the old one and is not added to it.
  caixa->selectAll();
  // Typing an empty text sends no key at all, so clearing needs a Delete on the selected text.
  if (texto.isEmpty()) QTest::keyClick(caixa, Qt::Key_Delete);
  else QTest::keyClicks(caixa, texto);
}

// A grid that shows no invoice, before the list is run or with the filter row hiding every row,
// leaves the invoice operations nothing to act on: no form opens, no box but the history's
// "none" (it reads the history of no invoice), the main query stays on its row.
TEST_F(NotasTest, OperacoesNaoAgemSobreNotaQueAGradeNaoMostra) {
  // Two ways for the grid to show nothing: a query that is not open, and an open one whose rows
  // are all hidden. The second still has a current record, so a check for an empty query would not
  // be enough to notice it.
  const struct {
    const char* nome;
    bool roda;  // F9 and the filter "ZZZZ"; otherwise the list never ran
  } estados[] = {{"antes de F9", false}, {"filtro que esconde todas", true}};
  for (const auto& e : estados) {
    SCOPED_TRACE(e.nome);
    F_NotasEntrada = new TF_NotasEntrada(Application);
    TF_NotasEntrada& f = *F_NotasEntrada;
    f.Show();
    ui::testing::showForm(f);
    // The filter is filled in as Abre does it, but running the list is left to the case.
    f.Combo_Empresa->SetKeyValue(0);
    f.AdrockDateTimeEdit1->SetText("01/01/2026");
    f.AdrockDateTimeEdit2->SetText("31/01/2026");
    if (e.roda) {
      ui::testing::pressKey(f, Qt::Key_F9);
      // The list must have rows before the text is typed, or the next loop would have nothing to
      // look at and would pass on an empty grid.
      ASSERT_FALSE(f.qryGrid->IsEmpty());
      Filtra(f, "Razão Social", QStringLiteral("ZZZZ"));
      for (int r = 1; r <= f.qryGrid->RecordCount(); ++r) ASSERT_FALSE(f.gridNotas->RowShown(r));
    }
    // The main query's position is remembered both as a row number and as an invoice key, as a
    // query read again could keep one and change the other.
    const int linha = f.Q_Nota_Entrada->RecNo();
    const auto nota = [&] { return f.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(); };
    const int antes = nota();
    const struct {
      const char* botao;
      TControl* controle;
    } botoes[] = {{"Altera", f.B_Altera}, {"eDoc", f.BtneDoc}, {"Carta Correção", f.btnCartaCorrecao},
                  {"Eventos", f.btnEventos}, {"Histórico", f.btnHistorico}};
    for (const auto& b : botoes) {
      SCOPED_TRACE(b.botao);
      // The recorded boxes add up over the buttons and over both states, so each click is measured
      // against the count just before it.
      const size_t caixas = ui.boxes().size();
      if (b.controle == f.btnHistorico)
        ui.expectBox("Este documento não possui histórico de alteração para ser exibido.", mrOk);
      ui::testing::click(*b.controle);
      EXPECT_EQ(ui.boxes().size(), caixas + (b.controle == f.btnHistorico ? 1 : 0));
      EXPECT_TRUE(ModalScript::shown().isEmpty());
      EXPECT_EQ(f.Q_Nota_Entrada->State(), dsBrowse);
      EXPECT_EQ(f.Q_Nota_Entrada->RecNo(), linha);
      EXPECT_EQ(nota(), antes);
    }
    if (e.roda) ui::testing::picture(f, "notas_filtro_esconde_todas");
    // Each state starts from a form of its own, so the first state's grid cannot influence the
    // second.
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }
}

// With the filter row showing one invoice, every operation acts on it, though the main query and
// the grid stood on another before the text was typed; cleared, "&Altera" opens the current row.
TEST_F(NotasTest, FiltroQueMostraUmaNotaFazAsOperacoesAgiremNela) {
  TF_NotasEntrada& f = Abre();
  ui::testing::showForm(f);
  const int alvo = Nota(false);
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", alvo));
  const QString documento = f.qryGrid->FieldByName("NOTA_ENTRADA")->AsString();
  // The filter looks for the text anywhere in the number: "12" would also show 112. The count
  // makes sure that this text leaves a single row.
  int iguais = 0;
  for (f.qryGrid->First(); !f.qryGrid->Eof(); f.qryGrid->Next())
    iguais += f.qryGrid->FieldByName("NOTA_ENTRADA")->AsString().contains(documento) ? 1 : 0;
  ASSERT_EQ(iguais, 1) << documento.toStdString();
  // Puts the grid on an invoice other than the target, stepping on if the first row happens to be
  // it, and then the main query on that same invoice. Both now stand on the wrong one.
  f.qryGrid->First();
  if (f.qryGrid->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger() == alvo) f.qryGrid->Next();
  ASSERT_TRUE(f.Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", f.qryGrid->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->Value()));
  Filtra(f, "Documento", documento);
  // Typing the text is enough to move the grid to the one row left. The main query follows when an
  // operation is started, as the next checks show.
  EXPECT_EQ(f.qryGrid->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(), alvo);
  const auto nota = [&] { return f.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(); };
  int aberta = 0;
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm&) {
    aberta = nota();
    return mrCancel;
  });
  ui::testing::click(*f.B_Altera);
  EXPECT_EQ(aberta, alvo);
  // The invoice has no NF-e of its own: each operation answers about it.
  const struct {
    TControl* botao;
    const char* caixa;
  } casos[] = {{f.BtneDoc, "Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!"},
               {f.btnCartaCorrecao, "Somente é possível gerar carta de correção eletrônica para NFe Autorizada!"},
               {f.btnEventos, "Atenção! somente é possível visualizar eventos de NF-e com emissão própria."}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caixa);
    // Before each click the main query is sent to an invoice that has an NF-e. A button that read
    // that row would give another answer than the one announced, and nota() afterwards shows that
    // the query was brought back to the target.
    ASSERT_TRUE(f.Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Nota(true)));
    ui.expectBox(c.caixa, mrOk);
    ui::testing::click(*c.botao);
    EXPECT_EQ(nota(), alvo);
  }
  // The history shown is the invoice's.
  Exec("insert into tavro_mat.historico_alteracao_nf_entrada (sequencial_historico, sequencial_nota_entrada) values "
       "(99001, " + std::to_string(alvo) + ")");
  // Moved away again, so that the history has to bring the query back itself.
  ASSERT_TRUE(f.Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Nota(true)));
  ModalScript::push("F_HistoricoAlteracaoNFEntrada", [&](TForm&) {
    aberta = nota();
    return mrOk;
  });
  ui::testing::click(*f.btnHistorico);
  EXPECT_EQ(aberta, alvo);
  // Cleared, the grid shows every invoice again and opens the one it stands on.
  Filtra(f, "Documento", QString());
  // After clearing, the grid is placed on a known row, and the header must open that one and not
  // the invoice filtered before.
  f.qryGrid->First();
  const int primeira = f.qryGrid->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger();
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm&) {
    aberta = nota();
    return mrCancel;
  });
  ui::testing::click(*f.B_Altera);
  EXPECT_EQ(aberta, primeira);
}

// The form's menu keys do what their buttons do, on the grid's invoice.
TEST_F(NotasTest, AtalhosDoMenuFazemOQueSeusBotoesFazem) {
  TF_NotasEntrada& f = Abre();
  ui::testing::showForm(f);
  const int nota = Nota(false);
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  // The keys are sent with the focus in the grid, where the user usually is, so the grid must not
  // keep them from the form.
  f.gridNotas->SetFocus();
  // Each answer is the one the matching button gives for this invoice, which has no NF-e and no
  // history.
  const struct {
    Qt::Key tecla;
    const char* caixa;
  } casos[] = {{Qt::Key_E, "Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!"},
               // an invoice without an authorised NF-e of its own has no letters
               {Qt::Key_R, "Somente é possível gerar carta de correção eletrônica para NFe Autorizada!"},
               {Qt::Key_H, "Este documento não possui histórico de alteração para ser exibido."}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caixa);
    ui.expectBox(c.caixa, mrOk);
    ui::testing::pressKey(f, c.tecla, Qt::ControlModifier);
    // `c` is a reference into the array, so the subtraction gives its index. The boxes add up over
    // the loop: after the second key, Ctrl+R, the index is 1 and two boxes are expected.
    EXPECT_EQ(ui.boxes().size(), size_t(&c - casos + 1));
  }
  int aberta = 0;
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm&) {
    aberta = f.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger();
    return mrCancel;
  });
  ui::testing::pressKey(f, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(aberta, nota);
  // F9 runs the list again.
  Exec("update tavro_mat.nota_entrada set valor_total = 4321.5 where sequencial_nota_entrada = " + std::to_string(nota));
  ui::testing::pressKey(f, Qt::Key_F9);
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  // 4321.5 has an exact binary form, so it can be compared for equality without a tolerance.
  EXPECT_EQ(f.qryGrid->FieldByName("VALOR_TOTAL")->AsFloat(), 4321.5);
}

TEST_F(NotasTest, EventosDeNfePropriaAbremAConsultaDaNota) {
  TF_NotasEntrada& f = Abre();
  const int nota = Nota(true);
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  const double id = Scalar("select id_nota_fiscal from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                           std::to_string(nota)).asDouble();
  // Starts at 0, which no longer matches the invoice's own identifier, so the last check also
  // fails if the form never opens.
  double mostrada = 0;
  ModalScript::push("F_Consultar_Eventos_NFe", [&](TForm& form) {
    auto& e = static_cast<TF_Consultar_Eventos_NFe&>(form);
    mostrada = e.Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsFloat();
    return mrCancel;
  });
  ui::testing::click(*f.btnEventos);
  EXPECT_EQ(mostrada, id);
}

TEST_F(NotasTest, ExportarAbreODialogoComAsNotasSelecionadas) {
  TF_NotasEntrada& f = Abre();
  const int nota = Nota(true);
  // Just this invoice's NF-e gets a file, which is enough because it is the only one ticked.
  Exec("update tavro_nfe.nota_fiscal set arquivo_nfe = '<nfeProc/>' where id_nota_fiscal = (select id_nota_fiscal "
       "from tavro_mat.nota_entrada where sequencial_nota_entrada = " + std::to_string(nota) + ")");
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  // Ticks the row through the grid's query and not through the check box. The export reads the
  // SELECAO column, whichever way it was set.
  f.qryGrid->Edit();
  f.qryGrid->FieldByName("SELECAO")->SetAsString("1");
  f.qryGrid->Post();
  bool aberto = false;
  ModalScript::push("F_ExportarDocumentos", [&](TForm&) {
    aberto = true;
    return mrCancel;
  });
  ui::testing::click(*f.btnExportar);
  EXPECT_TRUE(aberto);
  // One ticked invoice gives one row. It is still there after the dialog was cancelled.
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 25").asInt(), 1);
}

TEST_F(NotasTest, GerenciadorDaNotaComNfeRelêALista) {
  TF_NotasEntrada& f = Abre();
  const int nota = Nota(true);
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  // The invoice's company signs through the components, here without a certificate set up.
  ui.expectBox(QRegularExpression("^Não foi possível localizar o certificado digital"), mrOk);
  bool mostrado = false;
  ModalScript::push("F_eDoc_Nativo", [&](TForm&) {
    mostrado = true;
    return mrOk;
  });
  ui::testing::click(*f.BtneDoc);
  EXPECT_TRUE(mostrado);
  // The list is read again when the manager closes, which must not lose the user's place: the main
  // query has to stand on the same invoice.
  EXPECT_EQ(f.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(), nota);
}

TEST_F(NotasTest, HistoricoDaNotaAbreComAsAlteracoesEmOrdem) {
  const int nota = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.historico_alteracao_nf_entrada").asInt());
  const std::string n = std::to_string(nota);
  // All the existing changes get the later day, the 9th, and the one inserted next gets the 8th.
  // Being inserted last and yet expected first, it shows that the history is ordered by date.
  Exec("update tavro_mat.historico_alteracao_nf_entrada set data = to_date('09/01/2026','dd/mm/yyyy'), "
       "nome_tabela = 'NOTA_ENTRADA', nome_campo = 'CONFERIDA'");
  // The new value has 300 characters, to see how the history deals with a long one: 255 of them
  // are expected in its query.
  Exec("insert into tavro_mat.historico_alteracao_nf_entrada (sequencial_historico, sequencial_nota_entrada, usuario, "
       "data, nome_tabela, nome_campo, valor_anterior, valor_novo) values (900, " + n +
       ", 'MSOUZA', to_date('08/01/2026','dd/mm/yyyy'), 'NOTA_ENTRADA', 'SERIE', '1', '" + std::string(300, '9') + "')");
  TF_NotasEntrada& f = Abre();
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  ModalScript::push("F_HistoricoAlteracaoNFEntrada", [](TForm& form) {
    auto& h = static_cast<TF_HistoricoAlteracaoNFEntrada&>(form);
    EXPECT_EQ(h.Caption(), "Histórico de alterações Efetuadas...");
    // One change from the demo and the one inserted above. A second demo change for this invoice
    // would alter the count.
    EXPECT_EQ(h.Q_Historico->RecordCount(), 2);
    h.Q_Historico->First();
    EXPECT_EQ(h.Q_Historico->FieldByName("NOME_CAMPO")->AsString(), "SERIE");
    EXPECT_EQ(h.Q_Historico->FieldByName("VALOR_NOVO")->AsString().size(), 255);
    EXPECT_EQ(h.DBGrid1->Columns()->Items(4)->Title()->Caption(), "Valor Anterior");
    return mrOk;
  });
  ui::testing::click(*f.btnHistorico);
  // The list of forms shown proves that the script ran, and with it the checks inside it.
  EXPECT_EQ(ModalScript::shown(), QStringList{"F_HistoricoAlteracaoNFEntrada"});
}

TEST_F(NotasTest, CorDaFonteVemDaCaixaDaSituacaoELinhaSelecionadaEmAzul) {
  // A database that words the states as the screen's colours expect them.
  db->programs().add(sqlengine::Program{
      "TAVRO_NFE.DESCRICAO_SITUACAO",
      {sqlengine::Param{"P_SITUACAO", true, false, std::nullopt}, sqlengine::Param{"P_TIPO", true, false, std::nullopt}},
      sqlengine::Program::Kind::Function,
      [](sqlengine::CallContext& ctx) {
        // The grid's colours depend on the wording of the state, so this function gives the words
        // that the form compares with. 'R' and 'G' are both worded as denied, and a code not named
        // here becomes "Outra".
        const std::string s = ctx.args.at(0).asText();
        return sqlengine::Value::text(s == "A" ? "Autorizada" : s == "C" ? "Cancelada" : s == "R" || s == "G" ? "Denegada"
                                                                                                              : "Outra");
      },
      {}});
  TF_NotasEntrada& f = Abre();
  // The last case has no NF-e and therefore keeps the ordinary text colour, although it is closed
  // like the green one.
  const struct {
    const char* onde;
    TColor cor;
  } casos[] = {{"situacao = 'C'", clRed}, {"situacao = 'R'", clPurple}, {"situacao = 'F' and id_nota_fiscal is not null", clGreen},
               {"situacao = 'F' and id_nota_fiscal is null", clWindowText}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.onde);
    // Takes the smallest key of the set. The demo must have at least one invoice for each
    // condition, since an empty set has no first element.
    const int nota = *ChavesNoBanco(c.onde).begin();
    ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    const int linha = f.qryGrid->RecNo();
    // The last argument says whether the cell is selected. The same cell is asked for both ways,
    // because the selection has to win over the colour of the state.
    EXPECT_EQ(f.gridNotas->CellLook(linha, 5, false).FontColor, c.cor);
    const TCellLook selecionada = f.gridNotas->CellLook(linha, 5, true);
    EXPECT_EQ(selecionada.FontColor, clWhite);
    // A TColor holds blue, green and red from the high byte down: 6A, 24 and 0A here, which is a
    // dark blue.
    EXPECT_EQ(selecionada.Background, TColor(0x6A240A));
  }
}

TEST_F(NotasTest, TituloOrdenaAGradeSoComFiltrosDinamicosAtivos) {
  TF_NotasEntrada& f = Abre();
  TColumn* valor = f.gridNotas->Columns()->ByFieldName("VALOR_TOTAL");
  const QString antes = f.qryGrid->SQL().Text();
  // The handler is called directly, as a click on the title would do. With the filters off, the
  // SQL must stay as it was.
  f.gridNotas->OnTitleClick(valor);
  EXPECT_EQ(f.qryGrid->SQL().Text(), antes);
  // Rows come as the grid scrolls until the filters are on; then every row is there to sort.
  const auto opcoes = [&f](bool ativa) {
    EXPECT_EQ(f.gridNotas->GridMode(), !ativa);
    for (int i = 0; i < f.gridNotas->Columns()->Count(); ++i) {
      EXPECT_EQ(f.gridNotas->Columns()->Items(i)->Sorting(), ativa);
      EXPECT_EQ(f.gridNotas->Columns()->Items(i)->Filtering(), ativa);
    }
  };
  opcoes(false);
  f.AtivarFiltros1->Click();
  opcoes(true);
  EXPECT_TRUE(f.qryGrid->AllRowsFetched());
  // A ticked row and the current row stay with their invoices through the sort.
  f.qryGrid->First();
  const int marcada = f.qryGrid->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger();
  f.gridNotas->ToggleCheck(0);
  f.qryGrid->Last();
  const int atual = f.qryGrid->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger();
  // Sorting changes the SQL and so reads the rows again. The tick and the current row have to be
  // carried over by invoice, because their positions change.
  f.gridNotas->OnTitleClick(valor);
  EXPECT_TRUE(f.qryGrid->SQL().Text().contains("ORDER BY \"VALOR_TOTAL\""));
  EXPECT_EQ(f.qryGrid->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(), atual);
  // Lower than any of the totals expected, so the first row passes. Equal neighbours are accepted,
  // as the order among them is not fixed.
  double anterior = -1;
  std::set<int> marcadas;
  for (f.qryGrid->First(); !f.qryGrid->Eof(); f.qryGrid->Next()) {
    EXPECT_GE(f.qryGrid->FieldByName("VALOR_TOTAL")->AsFloat(), anterior);
    anterior = f.qryGrid->FieldByName("VALOR_TOTAL")->AsFloat();
    if (f.qryGrid->FieldByName("SELECAO")->AsInteger() == 1)
      marcadas.insert(f.qryGrid->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger());
  }
  EXPECT_EQ(marcadas, std::set<int>{marcada});
  // Each column filters; the same menu clears the filters.
  EXPECT_TRUE(f.gridNotas->ShowFilterRow());
  const int situacao = f.gridNotas->Columns()->ByFieldName("DESC_SITUACAO")->Index();
  // Typed in lower case against "Cancelada" or the like, so it also shows that the filter ignores
  // case and matches part of the text.
  f.gridNotas->SetColumnFilter(situacao, "cancel");
  int mostradas = 0;
  for (int r = 1; r <= f.qryGrid->RecordCount(); ++r) mostradas += f.gridNotas->RowShown(r) ? 1 : 0;
  EXPECT_EQ(mostradas, int(Scalar("select count(*) from tavro_mat.nota_entrada where situacao = 'C'").asInt()));
  f.DesativarFiltrosDinmicos1->Click();
  opcoes(false);
  EXPECT_FALSE(f.gridNotas->ShowFilterRow());
  EXPECT_EQ(f.gridNotas->ColumnFilter(situacao), QString());
  // Turning the filters off does not take the order away. The text is read after that, and a click
  // on another title must leave it as it is.
  const QString ordenado = f.qryGrid->SQL().Text();
  f.gridNotas->OnTitleClick(f.gridNotas->Columns()->ByFieldName("NOTA_ENTRADA"));
  EXPECT_EQ(f.qryGrid->SQL().Text(), ordenado);
}

// Pictures of the list (also with its filter row) and of the event query of an own NF-e, for a
// person to look at (written when TAVRO_SCREENSHOT_DIR names a folder).
TEST_F(NotasTest, ImagensDaListaEDaConsultaDeEventos) {
  // The picture is checked as well as taken: a null image fails the test even when no folder was
  // named.
  const auto guarda = [&](TForm& form, const char* nome) { EXPECT_FALSE(ui::testing::picture(form, nome).isNull()); };
  TF_NotasEntrada& f = Abre();
  ui::testing::showForm(f);
  guarda(f, "notas_entrada");
  f.AtivarFiltros1->Click();
  // The filter boxes of the short columns are wide enough for their hint.
  int curtas = 0;
  for (QLineEdit* e : f.gridNotas->Widget()->findChildren<QLineEdit*>())
    for (const char* titulo : {"Modelo", "Espécie", "Série"})
      if (e->toolTip() == QStringLiteral("Filtrar por ") + QString::fromUtf8(titulo)) {
        ++curtas;
        EXPECT_EQ(e->placeholderText(), QStringLiteral("Filtrar")) << titulo;
      }
  // Makes sure the three boxes were found. With a changed title the loop would match nothing and
  // the hint would go unchecked.
  EXPECT_EQ(curtas, 3);
  guarda(f, "notas_entrada_filtros");
  f.DesativarFiltrosDinmicos1->Click();
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", Nota(true)));
  ModalScript::push("F_Consultar_Eventos_NFe", [&](TForm& form) {
    // The dialog is shown from inside its script, because it exists only while the modal call is
    // running.
    ui::testing::showForm(form);
    guarda(form, "consulta_eventos_nfe");
    return mrCancel;
  });
  ui::testing::click(*f.btnEventos);

  // The change history and the export dialog.
  const int comHistorico = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.historico_alteracao_nf_entrada")
                                   .asInt());
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", comHistorico));
  ModalScript::push("F_HistoricoAlteracaoNFEntrada", [&](TForm& form) {
    ui::testing::showForm(form);
    guarda(form, "historico_alteracao");
    return mrOk;
  });
  ui::testing::click(*f.btnHistorico);
  const int nota = Nota(true);
  // The export dialog does not open for a ticked note without its XML, so the file is supplied
  // first.
  Exec("update tavro_nfe.nota_fiscal set arquivo_nfe = '<nfeProc/>' where id_nota_fiscal = (select id_nota_fiscal "
       "from tavro_mat.nota_entrada where sequencial_nota_entrada = " + std::to_string(nota) + ")");
  ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  // The tick is posted to the grid's query before the click, since the export looks for ticked
  // rows and not for the current one.
  f.qryGrid->Edit();
  f.qryGrid->FieldByName("SELECAO")->SetAsString("1");
  f.qryGrid->Post();
  ModalScript::push("F_ExportarDocumentos", [&](TForm& form) {
    ui::testing::showForm(form);
    guarda(form, "exportar_documentos");
    return mrCancel;
  });
  ui::testing::click(*f.btnExportar);
}

}  // namespace
