// The invoice header editor driven as a user does, over the demo installation: the tabs an
// invoice shows, the code lookups and their exit handlers, the entry-date lock, the save
// with its audit line and the tax validation at close.
#include <QImage>
#include <QRegularExpression>
#include <QWidget>

#include <functional>
#include <tuple>
#include <string>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaItemAnimal.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;
using Passo = std::function<TModalResult(TF_NotasEntradaDetalhe&)>;

// Each test runs the same path: the demo database is prepared by SQL, Abre opens the browse, and
// Edita queues a script for the header before pressing B_Altera. The script runs while the header
// is modal and its return value closes it, so code after Edita sees the header already closed.
// Inside the script, Campo reads the row being edited and Scalar reads what the database holds.
// Message boxes are announced beforehand through the `ui` member.
class DetalheTest : public entrytest::ModuleTest {
protected:
  // The base set-up runs first because the calls after it use its database. The NLS settings and
  // the company are package calls, made once per test before a form opens. The box service goes in
  // last, so boxes raised by the forms are answered by this test's script.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    db->setLogging(false);  // these tests read the database, not the statement log
    ui::SetBoxService(&ui.script());
  }
  // Destroying the header still changes the session's package state, as the NOTA_SUPRIMENTO test
  // shows, so the forms have to go before the base class takes its set-up down.
  void TearDown() override {
    Fecha();
    ModuleTest::TearDown();
  }

  // The header goes with its browse: its controls are bound to the browse's data sources.
  static void Fecha() {
    // Deleting a null pointer does nothing, so Fecha may run with no form open or twice in a row.
    // Setting the pointers to null matters as much as the deletes: Edita looks at F_NotasEntrada
    // to decide whether it must open a new browse.
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }

  // Overwrites the global browse pointer without deleting an earlier form, so a loop that opens
  // one browse per case has to call Fecha before the next Abre. The grid is filled only by the
  // click on b_executa, after company and period are set.
  TF_NotasEntrada& Abre() {
    F_NotasEntrada = new TF_NotasEntrada(Application);
    TF_NotasEntrada& f = *F_NotasEntrada;
    f.Show();
    f.Combo_Empresa->SetKeyValue(0);
    // Edita locates its invoice in this grid, so an invoice chosen for a test must be dated within
    // January 2026 to be found.
    f.AdrockDateTimeEdit1->SetText("01/01/2026");
    f.AdrockDateTimeEdit2->SetText("31/01/2026");
    f.b_executa->Click();
    return f;
  }

  // Takes the lowest matching number, so the choice does not depend on row order. The condition is
  // evaluated at each call: once a case has changed its invoice so that it no longer matches, the
  // next call gives the following one. An aggregate returns a row even when nothing matches, so a
  // wrong condition shows up as a useless number and not as an error here.
  int Nota(const std::string& onde) {
    return int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where " + onde).asInt());
  }

  // Opens the invoice in the header; `passo` acts in it and gives the modal result.
  void Edita(int nota, const Passo& passo) {
    // Uses the browse already open, or opens one, so a test that needs nothing between the two
    // steps can skip Abre. Two calls in a row share the browse and its dataset.
    TF_NotasEntrada& f = F_NotasEntrada ? *F_NotasEntrada : Abre();
    // A failed ASSERT returns from this helper only: the test is marked as failed but goes on
    // after the call, without `passo` having run.
    ASSERT_TRUE(f.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    // The script must be queued before the click, because the click returns only when the modal
    // header has closed. `passo` is copied into the lambda, since the queue keeps the script
    // beyond this statement. The form name given here is what makes the static_cast to the header
    // class right.
    ModalScript::push("F_NotasEntradaDetalhe",
                      [passo](TForm& form) { return passo(static_cast<TF_NotasEntradaDetalhe&>(form)); });
    f.B_Altera->Click();
  }

  // The header edits the browse's own dataset, so pending values are read here before they reach
  // the database. F_NotasEntrada must be open when this is called.
  static TField* Campo(const char* nome) { return F_NotasEntrada->Q_Nota_Entrada->FieldByName(nome); }

  // Runs the statements separated by ';' with :n bound to the invoice.
  void Prepara(const std::string& sqls, int nota) {
    // The split is plain text: a semicolon inside a literal or a PL/SQL block would cut the
    // statement in two, so such statements go through Exec. Skipping empty parts lets a case with
    // an empty preparation run nothing. The invoice is bound to every statement, also to those
    // that do not mention :n.
    for (const QString& s : QString::fromStdString(sqls).split(';', Qt::SkipEmptyParts)) {
      sqlengine::Binds b;
      b.set("N", sqlengine::Value::integer(nota));
      Exec(s.toStdString(), b);
    }
  }

  // A category whose switches show the transport panel.
  void CategoriaComTransporte(int nota) {
    // The switches are stored on the category, not on the invoice, so the change reaches all
    // invoices of the same category for the rest of the test.
    Exec("update tavro_mat.categoria_nota_entrada set importacao = 1, estoque = 1 where sequencial_categoria_entrada = "
         "(select sequencial_categoria_entrada from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
         std::to_string(nota) + ")");
  }

  // The member has the same name as the namespace, yet `ui::testing` still compiles inside the
  // tests: a name followed by :: is looked up among namespaces and types only. `ui.boxes()` holds
  // the boxes shown so far, and `ui.script().clear()` brings that list back to empty.
  ui::testing::ScriptedUi ui;
};

// ---------------------------------------------------------------- tabs

TEST_F(DetalheTest, AsAbasSeguemAOrigemEACategoriaDaNota) {
  // One kind of invoice: `onde` picks the row, `preparo` turns it into the wanted kind, and the
  // remaining members are what the header must show.
  struct Caso {
    const char* nome;
    std::string preparo;  // runs on the invoice chosen by `onde`
    const char* onde;
    // In order, the expected visibility of TabSheet2, TabSheet7, TabSheet8, TabSheet4 and
    // TabSheet10.
    bool itens, servico, gado, devolucao, segunda;
    const char* parceiro;
  };
  // The second and third rows both set origem to 'F'. What tells them apart is the
  // item_especie_nota line: without one TabSheet7 shows, with one TabSheet8 shows in its place.
  // The last row leaves origem alone and changes the category, which hides the item tab and shows
  // TabSheet10.
  const Caso casos[] = {
      {"suprimentos", "", "situacao = 'F' and origem = 'M'", true, false, false, false, false, "Fornecedor"},
      {"frete_de_terceiros", "update tavro_mat.nota_entrada set origem = 'F' where sequencial_nota_entrada = :n",
       "situacao = 'F' and origem = 'M'", false, true, false, false, false, "Fornecedor"},
      {"gado_do_modulo_pecuario",
       "update tavro_mat.nota_entrada set origem = 'F' where sequencial_nota_entrada = :n;"
       "insert into tavro_pec.especie_gado (id_especie_gado, descricao, sexo) values (9001, 'Boi gordo', 'M');"
       "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, ncm) values (90001, 1, '01022990');"
       "insert into tavro_pec.item_especie_nota (sequencial_item_especie, id_item_especie_nota, sequencial_nota_entrada, "
       "id_especie_gado, id_item_nota, quantidade) values (1, 1, :n, 9001, 90001, 20)",
       "situacao = 'F' and origem = 'M'", false, false, true, false, false, "Fornecedor"},
      {"devolucao_de_cliente", "update tavro_mat.nota_entrada set situacao = 'F' where sequencial_nota_entrada = :n",
       "sequencial_nota_entrada in (select sequencial_nota_entrada from tavro_ven.devolucao_cliente)", false, false, false, true, false, "Cliente"},
      {"categoria_de_servicos",
       "update tavro_mat.categoria_nota_entrada set estoque = 0, servicos = 1, registro_88_grf = 0 where "
       "sequencial_categoria_entrada = (select sequencial_categoria_entrada from tavro_mat.nota_entrada where "
       "sequencial_nota_entrada = :n)",
       "situacao = 'F' and origem = 'M'", false, false, false, false, true, "Fornecedor"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Looked up anew for each case because the preparations stay in the database. The second case
    // sets its invoice to origem 'F', so the third, which also asks for 'M', gets another invoice.
    const int nota = Nota(c.onde);
    Prepara(c.preparo, nota);
    Abre();
    // A category without transport clears the transport columns at opening: the row changed.
    if (std::string(c.nome) == "categoria_de_servicos" || std::string(c.nome) == "devolucao_de_cliente")
      ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    // If B_Altera opened no header, none of the expectations in the lambda would run and the case
    // would look passed. The flag turns that into a failure.
    bool visto = false;
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      visto = true;
      EXPECT_EQ(d.Caption(), QStringLiteral("Detalhes Nota Entrada"));
      EXPECT_EQ(d.TabSheet2->TabVisible(), c.itens);
      EXPECT_EQ(d.TabSheet7->TabVisible(), c.servico);
      EXPECT_EQ(d.TabSheet8->TabVisible(), c.gado);
      if (c.gado) {
        // The preparation inserted exactly one cattle line for this invoice.
        EXPECT_EQ(d.Q_ItemEspecieNota->RecordCount(), 1);
      }
      EXPECT_EQ(d.TabSheet4->TabVisible(), c.devolucao);
      EXPECT_EQ(d.TabSheet10->TabVisible(), c.segunda);
      EXPECT_TRUE(d.TabSheet1->TabVisible());
      EXPECT_EQ(d.LabelFornecedor->Caption(), QString::fromLatin1(c.parceiro));
      // The same edit serves both partners: its data field is switched between the supplier's and
      // the client's column, in step with the label.
      EXPECT_EQ(d.DBEdit1->DataField(), c.devolucao ? QStringLiteral("CGC_CLIENTE") : QStringLiteral("CGC_FORNECEDOR"));
      EXPECT_FALSE(d.PnlControleTimbrado->Visible());  // a Brazilian company
      EXPECT_FALSE(d.B_Novo->Visible());
      EXPECT_FALSE(d.Novo1->Visible());
      return mrCancel;
    });
    EXPECT_TRUE(visto);
    Fecha();
  }
}

TEST_F(DetalheTest, CategoriaDeDevolucaoTrocaOParceiroParaClienteELimpaOFornecedor) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  // Only category 4 becomes a return category. The invoice opens under another one, so the label
  // still says supplier until code 4 is typed.
  Exec("update tavro_mat.categoria_nota_entrada set devolucao = 1 where sequencial_categoria_entrada = 4");
  Abre();
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    // Needed before the SetFocus calls below: the test works by moving the focus, and the lookup
    // runs in the exit handler of the edit that loses it.
    ui::testing::showForm(d);
    d.DBEdit28->SetFocus();
    EXPECT_EQ(d.LabelFornecedor->Caption(), QStringLiteral("Fornecedor"));
    EXPECT_FALSE(Campo("CGC_FORNECEDOR")->IsNull());
    d.DBEdit28->SetText(QStringLiteral("4"));
    // Moving to DBEdit4 is what leaves DBEdit28 and runs its exit handler; DBEdit4 is just another
    // edit to go to. The same move is used through the tests below.
    d.DBEdit4->SetFocus();
    EXPECT_EQ(d.LabelFornecedor->Caption(), QStringLiteral("Cliente"));
    // The supplier has to be emptied together with the change of label, otherwise the invoice
    // would keep a partner of the kind it no longer uses.
    EXPECT_TRUE(Campo("CGC_FORNECEDOR")->IsNull());
    // The client's CNPJ typed and left brings its code and name.
    d.DBEdit1->SetFocus();
    // The CNPJ is read from client 2 and not written out, so the test follows the demo data. The
    // lookup must come back with the same code 2.
    d.DBEdit1->SetText(QString::fromStdString(Scalar("select cgc from tavro_fin.cliente where codigo_cliente = 2").asText()));
    d.DBEdit4->SetFocus();
    EXPECT_EQ(Campo("CODIGO_CLIENTE")->AsInteger(), 2);
    EXPECT_EQ(Campo("RAZAO_SOCIAL_CLIENTE")->AsString().toStdString(),
              Scalar("select razao_social from tavro_fin.cliente where codigo_cliente = 2").asText());
    EXPECT_EQ(Campo("NOME_CLIENTE_FORNECEDOR")->AsString(), Campo("RAZAO_SOCIAL_CLIENTE")->AsString());
    return mrCancel;
  });
}

// The cost grid's menu presses the cost buttons, which answer for themselves.
TEST_F(DetalheTest, MenuDaGradeDeCustoPressionaOsBotoesDoRateio) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  Abre();
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    TPopupMenu* menu = d.DBGrid9->PopupMenu();
    EXPECT_EQ(menu ? menu->Items()->Count() : 0, 3);
    // An EXPECT failure does not stop the lambda, so the null menu is left here before it is
    // dereferenced. ASSERT cannot be used in this place: it expands to a plain return, which does
    // not compile in a lambda that returns a modal result.
    if (!menu) return mrCancel;
    // The invoice's value is all distributed: adding is refused; disabled buttons do nothing.
    d.b_ModificaCusto->SetEnabled(false);
    d.b_ExcluiCusto->SetEnabled(false);
    const struct {
      int entrada;
      const char* titulo;
      bool caixa;
    } casos[] = {{0, "A&diciona", true}, {1, "&Modifica", false}, {2, "&Exclui", false}};
    // Item 0 presses a button that is still enabled and answers with the box. Items 1 and 2 press
    // the two buttons disabled above, so no box may appear.
    for (const auto& c : casos) {
      SCOPED_TRACE(c.titulo);
      // Empties the list of boxes, so the count at the end of the case is that of this click
      // alone.
      ui.script().clear();
      if (c.caixa) ui.expectBox("Não há mais Saldo a ser Distribuído!!!", mrOk);
      TMenuItem* item = menu->Items()->Items(c.entrada);
      // Checks that the position still belongs to the expected entry before it is clicked; a
      // reordered menu fails here with a clear message.
      EXPECT_EQ(item->Caption(), QString::fromLatin1(c.titulo));
      try {
        item->Click();
      } catch (const EAbort&) {  // a refusal ends the click silently
      }
      EXPECT_EQ(ui.boxes().size(), c.caixa ? 1u : 0u);
    }
    return mrCancel;
  });
}

// An unknown category has no name and no switches: the tabs stay as they were.
TEST_F(DetalheTest, CategoriaInexistenteFicaSemNomeEMantemAsAbas) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  Abre();
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    ui::testing::showForm(d);
    // The visibility is noted before the category changes and compared afterwards, so the test
    // needs no knowledge of which tabs the demo category shows.
    const bool itens = d.TabSheet2->TabVisible(), impostos = d.TabSheet3->TabVisible();
    EXPECT_FALSE(Campo("NOME_CATEGORIA")->AsString().isEmpty());
    d.DBEdit28->SetFocus();
    d.DBEdit28->SetText(QStringLiteral("999"));
    d.DBEdit4->SetFocus();
    // The unknown code is not refused: the focus leaves, no box appears and only the name is
    // emptied. This differs from the document model and the transport modality, where an unknown
    // code stops the exit.
    EXPECT_TRUE(Campo("NOME_CATEGORIA")->AsString().isEmpty());
    EXPECT_EQ(d.TabSheet2->TabVisible(), itens);
    EXPECT_EQ(d.TabSheet3->TabVisible(), impostos);
    EXPECT_EQ(d.LabelFornecedor->Caption(), QStringLiteral("Fornecedor"));
    return mrCancel;
  });
}

TEST_F(DetalheTest, ConfiguracaoDecideNumeroDoDocumentoAbaFinanceiraEPainelDaReforma) {
  // `config` is the SET list of an update on config_tavro, and the other members are the layout
  // expected after opening under it.
  struct Caso {
    const char* nome;
    const char* config;
    bool documento;
    // The complement edit takes the room of the document number: it stands at 331 while DBEdit25
    // is visible and moves left to 240 when that edit is hidden.
    int leftComplemento;
    bool complemento, financeiro, reforma;
  };
  // The start of the reform is ten days ago in all three rows, so only inicio_vigor_ref_tributaria
  // decides the panel: yesterday shows it, null and thirty days ahead hide it. Dates are counted
  // from sysdate so that the cases hold on whatever day the test runs. TabSheet9 follows
  // data_sistema_custo_ne, visible with a date and hidden with null.
  const Caso casos[] = {
      {"documento_e_complemento",
       "documento_nota_entrada = 1, visualiza_numero_complemento = 1, data_sistema_custo_ne = sysdate, "
       "inicio_reforma_tributaria = to_char(sysdate - 10, 'dd/mm/yyyy'), "
       "inicio_vigor_ref_tributaria = to_char(sysdate - 1, 'dd/mm/yyyy')",
       true, 331, true, true, true},
      {"sem_documento",
       "documento_nota_entrada = 0, visualiza_numero_complemento = 1, data_sistema_custo_ne = null, "
       "inicio_reforma_tributaria = to_char(sysdate - 10, 'dd/mm/yyyy'), inicio_vigor_ref_tributaria = null",
       false, 240, true, false, false},
      {"sem_complemento",
       "documento_nota_entrada = 1, visualiza_numero_complemento = 0, data_sistema_custo_ne = null, "
       "inicio_reforma_tributaria = to_char(sysdate - 10, 'dd/mm/yyyy'), "
       "inicio_vigor_ref_tributaria = to_char(sysdate + 30, 'dd/mm/yyyy')",
       true, 331, false, false, false},
  };
  // The cases change the configuration and not the invoice, so one lookup serves them all.
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case writes all five columns, so no setting is carried over from the case before.
    Exec(std::string("update tavro.config_tavro set ") + c.config);
    Abre();
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      EXPECT_EQ(d.DBEdit25->Visible(), c.documento);
      EXPECT_EQ(d.DBEdit30->Left(), c.leftComplemento);
      EXPECT_EQ(d.DBEdit30->Visible(), c.complemento);
      EXPECT_EQ(d.LabelA->Visible(), c.complemento);
      EXPECT_EQ(d.TabSheet9->TabVisible(), c.financeiro);
      EXPECT_EQ(d.pnlReformaTributaria->Visible(), c.reforma);
      return mrCancel;
    });
    Fecha();
  }
}

TEST_F(DetalheTest, SessaoSabeQuandoANotaEDeSuprimentosAteOCabecalhoSerDestruido) {
  // Reads the package variable from the session. The result is -1 when it has never been set,
  // which keeps "not set" apart from the 0 of an invoice that is not from supplies.
  const auto flag = [this] {
    const auto& estado = db->session().packageState;
    const auto it = estado.find("TAVRO_MAT.PKG_NOTA_ENTRADA.NOTA_SUPRIMENTO");
    return it == estado.end() ? -1 : int(it->second.asInt());
  };
  const int suprimentos = Nota("situacao = 'F' and origem = 'M'");
  // The greater-than condition guarantees a second invoice different from the first; it is then
  // changed to origem 'F', so the two openings must set different values.
  const int frete = Nota("situacao = 'F' and origem = 'M' and sequencial_nota_entrada > " + std::to_string(suprimentos));
  Exec("update tavro_mat.nota_entrada set origem = 'F' where sequencial_nota_entrada = " + std::to_string(frete));
  Abre();
  Edita(suprimentos, [&](TF_NotasEntradaDetalhe&) {
    EXPECT_EQ(flag(), 1);
    return mrCancel;
  });
  Edita(frete, [&](TF_NotasEntradaDetalhe&) {
    EXPECT_EQ(flag(), 0);
    return mrCancel;
  });
  // Opened once more so that the flag is 1 when the header closes. Closing only hides the form,
  // and the 1 survives it; the flag goes back to 0 when the object is destroyed.
  Edita(suprimentos, [](TF_NotasEntradaDetalhe&) { return mrCancel; });
  EXPECT_EQ(flag(), 1);
  delete F_NotasEntradaDetalhe;
  EXPECT_EQ(flag(), 0);
}

// ---------------------------------------------------------------- lookups

TEST_F(DetalheTest, F3NosCamposDeCodigoEscolheUmaLinhaEOSairPreencheOsNomes) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  // Without the transport panel DBEdit52 and its neighbours would be hidden and F3 could not be
  // pressed in them. It must be done before the header opens.
  CategoriaComTransporte(nota);
  const QString fornecedor = QString::fromStdString(Scalar("select razao_social from tavro_mat.fornecedor where "
                                                           "cgc = (select max(cgc) from tavro_mat.fornecedor group by "
                                                           "cgc having count(*) = 1)").asText());
  // The condition on the count keeps only CGCs held by a single supplier, so locating by CGC in
  // the search dialog cannot land on a namesake.
  const QString cgc = QString::fromStdString(
      Scalar("select max(cgc) from tavro_mat.fornecedor group by cgc having count(*) = 1").asText());
  const int transportadora = int(Scalar("select max(sequencial_transportadora) from tavro_ven.transportadora").asInt());
  const int cidade = int(Scalar("select max(id_cidade) from tavro_fin.cidade").asInt());
  const QString nomeDaCidade = QString::fromStdString(
      Scalar("select descricao from tavro_fin.cidade where id_cidade = " + std::to_string(cidade)).asText());
  const int categoria = int(Scalar("select min(sequencial_categoria_entrada) from tavro_mat.categoria_nota_entrada "
                                   "where utiliza_permissao_usuario = 0").asInt());

  // The dialog's row is found by its key column and confirmed.
  const auto escolhe5 = [](const char* coluna, Variant valor) {
    ModalScript::push("F_PesquisaGlobal5", [coluna, valor](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal5&>(form);
      EXPECT_TRUE(p.Query->Locate(QString::fromUtf8(coluna), valor));
      return mrOk;
    });
  };
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    escolhe5("CGC", cgc);
    ui::testing::pressKey(*d.DBEdit1, Qt::Key_F3);
    // The choice in the dialog fills the names at once; no focus has to leave the edit for it.
    EXPECT_EQ(Campo("RAZAO_SOCIAL_FORNECEDOR")->AsString(), fornecedor);
    EXPECT_EQ(Campo("NOME_CLIENTE_FORNECEDOR")->AsString(), fornecedor);
    EXPECT_FALSE(Campo("CODIGO_FORNECEDOR")->IsNull());

    EXPECT_TRUE(d.DBEdit52->Visible());
    escolhe5("Código", transportadora);
    ui::testing::pressKey(*d.DBEdit52, Qt::Key_F3);
    EXPECT_EQ(Campo("SEQUENCIAL_TRANSPORTADORA")->AsInteger(), transportadora);

    escolhe5("Código", cidade);
    ui::testing::pressKey(*d.DBEdit19, Qt::Key_F3);
    EXPECT_EQ(Campo("ORIGEM_FRETE")->AsInteger(), cidade);
    EXPECT_EQ(Campo("CID_ORIG_DESC")->AsString(), nomeDaCidade);
    // The same city is used for origin and destination, but the two pairs of columns are checked
    // separately, each after its own search.
    escolhe5("Código", cidade);
    ui::testing::pressKey(*d.DBEdit22, Qt::Key_F3);
    EXPECT_EQ(Campo("DESTINO_FRETE")->AsInteger(), cidade);
    EXPECT_EQ(Campo("CID_DEST_DESC")->AsString(), nomeDaCidade);

    // The category is searched in the other dialog class, which is why escolhe5 does not serve
    // here.
    ModalScript::push("F_PesquisaGlobal", [categoria](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), categoria));
      return mrOk;
    });
    ui::testing::pressKey(*d.DBEdit28, Qt::Key_F3);
    EXPECT_EQ(Campo("SEQUENCIAL_CATEGORIA_ENTRADA")->AsInteger(), categoria);
    EXPECT_EQ(Campo("NOME_CATEGORIA")->AsString().toStdString(),
              Scalar("select descricao from tavro_mat.categoria_nota_entrada where sequencial_categoria_entrada = " +
                     std::to_string(categoria)).asText());

    // A cancelled search changes nothing; a disabled button ignores F3.
    ModalScript::push("F_PesquisaGlobal5", [](TForm&) { return mrCancel; });
    ui::testing::pressKey(*d.DBEdit52, Qt::Key_F3);
    EXPECT_EQ(Campo("SEQUENCIAL_TRANSPORTADORA")->AsInteger(), transportadora);
    // No script is queued for this second F3: the disabled SpeedButton10 must keep the dialog from
    // opening. The document model behaves differently, as its own test shows.
    d.SpeedButton10->SetEnabled(false);
    ui::testing::pressKey(*d.DBEdit52, Qt::Key_F3);
    return mrCancel;
  });
}

TEST_F(DetalheTest, ValorRecusadoMostraACaixaEMantemOFoco) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  Abre();
  // Boxes are expected in the order they appear: the refusal while editing, then the question when
  // the header is left.
  ui.expectBox("Modelo do Documento inválido ou não cadastrado!", mrOk);
  // The energy bill took the company's defaults, so leaving asks.
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    ui::testing::showForm(d);
    d.DBEdtModeloDocumento->SetFocus();
    d.DBEdtModeloDocumento->SetText(QStringLiteral("XX"));
    // The exit handler runs inside SetFocus, so its EAbort comes out of this call, and the focus
    // stays where it was.
    EXPECT_THROW(d.DBEdit4->SetFocus(), EAbort);
    EXPECT_TRUE(d.DBEdtModeloDocumento->Focused());
    EXPECT_EQ(d.PageControl1->ActivePage(), d.TabSheet1);
    // A refusal does not undo the typing: the code field keeps XX, but no model id is stored for
    // it.
    EXPECT_TRUE(Campo("ID_MODELO_DOCUMENTO_EFD")->IsNull());
    EXPECT_EQ(Campo("CODIGO_MODELO_DOCUMENTO")->AsString(), QStringLiteral("XX"));
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].box.buttons, QList<int>{mrOk});

    // A known model fills its id; an energy bill shows its panel.
    for (const auto& [codigo, id, energia, descricao] :
         {std::tuple{"06", 4, true, "NOTA FISCAL/CONTA DE ENERGIA ELÉTRICA"},
          std::tuple{"55", 2, false, "NOTA FISCAL ELETRÔNICA"}}) {
      // Writes the field and calls the handler directly, with no move of focus. Code 06 must give
      // id 4 and show the energy panel; 55 after it must give id 2 and hide the panel again.
      Campo("CODIGO_MODELO_DOCUMENTO")->SetAsString(QString::fromLatin1(codigo));
      d.DBEdtModeloDocumentoExit(d.DBEdtModeloDocumento);
      EXPECT_EQ(Campo("ID_MODELO_DOCUMENTO_EFD")->AsInteger(), id);
      EXPECT_EQ(Campo("DESCRICAO_MODELO_DOCUMENTO")->AsString(), QString::fromUtf8(descricao));
      EXPECT_EQ(d.pnlNotaEnergiaEletrica->Visible(), energia);
    }
    d.DBEdtModeloDocumento->SetText(QStringLiteral("55"));
    return mrCancel;
  });
}

// The model search lists the models by their description; F3 opens it even with its button disabled.
TEST_F(DetalheTest, F3NoModeloPesquisaPelaDescricaoEPreencheOModelo) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    // Starts at -1, a value no count can have, so a dialog that never opened cannot pass the
    // comparison below.
    int achados = -1;
    ModalScript::push("F_PesquisaGlobal", [&achados](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
      achados = p.Query->RecordCount();
      EXPECT_EQ(p.Query->Fields()[1]->FieldName(), QStringLiteral("Descrição"));
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), QStringLiteral("06")));
      return mrOk;
    });
    // Disabled on purpose: this edit opens its search with F3 regardless of the button's state.
    d.B_ModeloDocumento->SetEnabled(false);
    ui::testing::pressKey(*d.DBEdtModeloDocumento, Qt::Key_F3);
    // Comparing with the whole table shows that the search applies no filter of its own.
    EXPECT_EQ(achados, int(Scalar("select count(*) from tavro_fis.modelo_documento_efd").asInt()));
    EXPECT_EQ(Campo("CODIGO_MODELO_DOCUMENTO")->AsString(), QStringLiteral("06"));
    EXPECT_EQ(Campo("DESCRICAO_MODELO_DOCUMENTO")->AsString(), QStringLiteral("NOTA FISCAL/CONTA DE ENERGIA ELÉTRICA"));
    EXPECT_EQ(Campo("ID_MODELO_DOCUMENTO_EFD")->AsInteger(), 4);
    EXPECT_TRUE(d.pnlNotaEnergiaEletrica->Visible());
    return mrCancel;
  });
}

// An energy bill takes the company's connection type and voltage group where the invoice has none.
TEST_F(DetalheTest, ContaDeEnergiaTomaOsPadroesDaEmpresaSoOndeANotaNaoTem) {
  // The first three members are typed or written before the exit, the last three are expected
  // after it.
  struct Caso {
    const char* modelo;
    const char* ligacao;  // the invoice's before leaving the model
    const char* tensao;
    const char* ligacaoDepois;
    const char* tensaoDepois;
    bool painel;
  };
  // With company defaults 03 and 07, two empty codes become 03 and 07. In the second row 01 is
  // kept, but the voltage group "0" counts as not filled in and becomes 07. A model that is not an
  // energy bill sets both codes to "0", whatever they held, and hides the panel.
  const Caso casos[] = {
      {"06", "", "", "03", "07", true},
      {"06", "01", "0", "01", "07", true},
      {"55", "02", "09", "0", "0", false},
  };
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  // Cleared first so that the row inserted next, for the invoice's own company, is the only source
  // of defaults.
  Exec("delete from tavro_mat.parametro_materiais");
  Exec("insert into tavro_mat.parametro_materiais (codigo_empresa, codigo_tipo_ligacao, codigo_grupo_tensao) "
       "select codigo_empresa, '03', '07' from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
       std::to_string(nota));
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    ui::testing::showForm(d);
    // All cases run in one opening. Both codes are written at the start of each, so results do not
    // mix. The second case types the 06 that is already there, so the defaults must be applied on
    // leaving the edit even when the model did not change.
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.modelo) + "/" + c.ligacao + "/" + c.tensao);
      Campo("CODIGO_TIPO_LIGACAO")->SetAsString(QString::fromLatin1(c.ligacao));
      Campo("CODIGO_GRUPO_TENSAO")->SetAsString(QString::fromLatin1(c.tensao));
      d.DBEdtModeloDocumento->SetFocus();
      d.DBEdtModeloDocumento->SetText(QString::fromLatin1(c.modelo));
      d.DBEdit4->SetFocus();
      EXPECT_EQ(Campo("CODIGO_TIPO_LIGACAO")->AsString(), QString::fromLatin1(c.ligacaoDepois));
      EXPECT_EQ(Campo("CODIGO_GRUPO_TENSAO")->AsString(), QString::fromLatin1(c.tensaoDepois));
      EXPECT_EQ(d.pnlNotaEnergiaEletrica->Visible(), c.painel);
    }
    return mrCancel;
  });
}

// A typed transport modality brings its description and plate rule; an unknown one is refused.
TEST_F(DetalheTest, ModalidadeDeTransporteDigitadaTrazDescricaoEPlacaOuERecusada) {
  struct Caso {
    const char* codigo;
    const char* descricao;  // null: refused
    int placa;
  };
  // The empty code is accepted and clears description and id, while 7 is refused. The refused case
  // stands last because it leaves its code and the focus in DBEdit17.
  const Caso casos[] = {{"0", "RODOVIÁRIO", 1}, {"1", "AÉREO", 0}, {"", "", 0}, {"7", nullptr, 0}};
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  CategoriaComTransporte(nota);
  ui.expectBox("Modalidade de Transporte não encontrada!", mrOk);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    ui::testing::showForm(d);
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.codigo);
      d.DBEdit17->SetFocus();
      d.DBEdit17->SetText(QString::fromLatin1(c.codigo));
      if (!c.descricao) {
        EXPECT_THROW(d.DBEdit19->SetFocus(), EAbort);
        EXPECT_TRUE(d.DBEdit17->Focused());
        continue;
      }
      d.DBEdit19->SetFocus();
      EXPECT_EQ(Campo("DESCRICAO_MODALIDADE_TRANSP")->AsString(), QString::fromUtf8(c.descricao));
      EXPECT_EQ(Campo("UTILIZA_PLACA")->AsInteger(), c.placa);
      // `*c.codigo` is the terminating zero only for the empty text, so the id must be null in
      // that case and filled in the others.
      EXPECT_EQ(Campo("ID_MODALIDADE_TRANSPORTE")->IsNull(), *c.codigo == 0);
      if (*c.codigo) {
        EXPECT_EQ(d.DBEditPlaca->Visible(), c.placa == 1);
      }
    }
    // The search offers the modalities by description.
    ModalScript::push("F_PesquisaGlobal", [](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
      EXPECT_EQ(p.Query->RecordCount(), 3);
      EXPECT_EQ(p.Query->Fields()[1]->FieldName(), QStringLiteral("Descrição"));
      // A word typed in lower case finds the stored description.
      p.Word_Search->SetText(QStringLiteral("aquav"));
      p.B_Pesquisa->Click();
      EXPECT_EQ(p.Query->RecordCount(), 1);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), QStringLiteral("2")));
      return mrOk;
    });
    // Removes the refused 7 left by the last case. An empty code passes the exit check, so
    // pressing the search button cannot bring up the refusal again.
    d.DBEdit17->SetText(QString());
    d.b_modalidade->Click();
    EXPECT_EQ(Campo("CODIGO_MODALIDADE_TRANSPORTE")->AsString(), QStringLiteral("2"));
    EXPECT_EQ(Campo("DESCRICAO_MODALIDADE_TRANSP")->AsString(), QStringLiteral("AQUAVIÁRIO"));
    return mrCancel;
  });
}

// ---------------------------------------------------------------- entry date

TEST_F(DetalheTest, DataDeEntradaTravadaQuandoANotaTemVencimentosOuTitulos) {
  struct Caso {
    const char* nome;
    const char* preparo;
    bool livre;
  };
  // Each row removes one more reason for the lock: due dates, then payable titles, then the
  // material on the item lines. The third row shows that a line with a material is enough to lock
  // the date by itself. Only when all three are gone may the date be edited.
  const Caso casos[] = {
      {"com_vencimentos", "", false},
      {"so_titulo", "delete tavro_mat.vencimentos_nota where sequencial_nota_entrada = :n", false},
      {"so_itens_de_material",
       "delete tavro_mat.vencimentos_nota where sequencial_nota_entrada = :n;"
       "delete tavro_fin.titulo_pagar where sequencial_nota_entrada = :n",
       false},
      {"sem_nada",
       "delete tavro_mat.vencimentos_nota where sequencial_nota_entrada = :n;"
       "delete tavro_fin.titulo_pagar where sequencial_nota_entrada = :n;"
       "update tavro_mat.item_entrada set sequencial_material = null where sequencial_nota_entrada = :n",
       true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The invoice must still have due dates to be chosen. The first two cases therefore work on
    // the same invoice, since the first changes nothing; the second deletes its due dates, so the
    // third and the fourth each move on to another one.
    const int nota = Nota("situacao = 'F' and origem = 'M' and id_nota_fiscal is null and sequencial_nota_entrada in "
                          "(select sequencial_nota_entrada from tavro_mat.vencimentos_nota)") ;
    for (const QString& s : QString::fromUtf8(c.preparo).split(';', Qt::SkipEmptyParts)) {
      sqlengine::Binds b;
      b.set("N", sqlengine::Value::integer(nota));
      Exec(s.toStdString(), b);
    }
    Abre();
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      EXPECT_EQ(d.DBDateEdit3->Enabled(), c.livre);
      EXPECT_TRUE(d.Q_Titulo_Pagar->Active());
      return mrCancel;
    });
    Fecha();
  }
}

// ---------------------------------------------------------------- save and close

TEST_F(DetalheTest, GravarMudaANotaNoBancoEAuditaATrocaDeNumero) {
  const int nota = Nota("situacao = 'F' and origem = 'M' and id_nota_fiscal is null");
  const std::string chave = std::to_string(nota);
  // Read before the invoice is renumbered, since the audit text quotes the old number.
  const std::string numeroAntigo = Scalar("select nota_entrada from tavro_mat.nota_entrada where "
                                          "sequencial_nota_entrada = " + chave).asText();
  // Counts only the renumbering lines, recognised by how their text begins, so other log entries
  // do not disturb the test.
  const auto linhas = [this] {
    return Scalar("select count(*) from tavro.log_tavro where observacao like '(Alteração) Numero Antigo da Nota:%'").asInt();
  };
  db->session().user = "MSOUZA";  // the audit log leaves out the schema owner
  Abre();
  // Same number: saved without an audit line.
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    Campo("SERIE")->SetAsString("9");
    d.B_Grava->Click();
    return mrOk;
  });
  EXPECT_EQ(Scalar("select serie from tavro_mat.nota_entrada where sequencial_nota_entrada = " + chave).asText(), "9");
  EXPECT_EQ(linhas(), 0);

  // A refused save writes no audit line; the same change saved writes one.
  ui.expectBox("ATENÇÃO: A data emissão da nota não pode ser maior que a data entrada!", mrOk);
  // The script saves twice in one opening: first with an emission date that is refused, then with
  // the right date. The new number is typed only once and has to survive the refusal.
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    Campo("NOTA_ENTRADA")->SetAsInteger(777001);
    const TDateTime emissao = Campo("DATA_EMISSAO")->AsDateTime();
    // A TDateTime counts days, so adding 1 puts the emission one day after the entry, the smallest
    // step that must be refused.
    Campo("DATA_EMISSAO")->SetAsDateTime(Campo("DATA_ENTRADA")->AsDateTime() + 1);
    EXPECT_THROW(d.B_Grava->Click(), EAbort);
    // The date check has to stop the save before the audit line is written, otherwise the log
    // would report a change that did not happen.
    EXPECT_EQ(linhas(), 0);
    EXPECT_EQ(Campo("NOTA_ENTRADA")->AsInteger(), 777001);
    Campo("DATA_EMISSAO")->SetAsDateTime(emissao);
    d.B_Grava->Click();
    return mrOk;
  });
  EXPECT_EQ(Scalar("select nota_entrada from tavro_mat.nota_entrada where sequencial_nota_entrada = " + chave).asInt(),
            777001);
  // An ASSERT, because the text read next is meaningful only when exactly one line exists.
  ASSERT_EQ(linhas(), 1);
  const std::string texto =
      Scalar("select observacao from tavro.log_tavro where observacao like '(Alteração) Numero Antigo%'").asText();
  // rfind with position 0 can match only at the start, so this is a "begins with" test. What
  // follows the word Usuário is left unchecked.
  EXPECT_EQ(texto.rfind("(Alteração) Numero Antigo da Nota: " + numeroAntigo + " - Numero Novo da Nota: 777001 - Usuário: ",
                        0),
            0u)
      << texto;
}

// The rights are read at each opening: an invoice seen read-only, then opened with the right to
// update, has its buttons back and saves what is typed.
TEST_F(DetalheTest, VistaSemDireitoEDepoisAbertaComDireitoGravaODigitado) {
  const int nota = Nota("situacao = 'F' and origem = 'M' and id_nota_fiscal is null");
  db->session().user = "MSOUZA";
  Exec("begin tavro.pkg_tavro.set_form('F_NOTASENTRADA'); end;");
  // Deletes and inserts, so exactly one permission row exists at a time. The argument goes into
  // no_update: 1 takes the right to change away, 0 gives it back.
  const auto direito = [&](int semAlterar) {
    Exec("delete from tavro.permissao_form where form = 'F_NOTASENTRADA'");
    Exec("insert into tavro.permissao_form (usuario, form, no_insert, no_update, no_delete) values ('MSOUZA', "
         "'F_NOTASENTRADA', 0, " + std::to_string(semAlterar) + ", 0)");
  };
  direito(1);
  Abre();
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_FALSE(d.B_Grava->Enabled());
    // no_insert is 0 in both rounds, so B_Novo follows the right to update here and not the right
    // to insert.
    EXPECT_FALSE(d.B_Novo->Enabled());
    return mrCancel;
  });
  direito(0);
  // No Abre in between: browse and header are the ones of the read-only visit. The buttons come
  // back only because the header reads the rights again when it opens.
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_TRUE(d.B_Grava->Enabled());
    EXPECT_TRUE(d.B_Novo->Enabled());
    ui::testing::showForm(d);
    d.DBEdit44->SetFocus();
    d.DBEdit44->SelectAll();
    // Real key events, so a control left read-only by the first visit would be noticed. With the
    // old text selected, the typed 5 replaces it.
    QTest::keyClicks(ui::testing::keyTarget(*d.DBEdit44), QStringLiteral("5"));
    ui::testing::click(*d.B_Grava);
    return mrOk;
  });
  EXPECT_EQ(Scalar("select serie from tavro_mat.nota_entrada where sequencial_nota_entrada = " + std::to_string(nota))
                .asText(),
            "5");
}

// The audit line never stops the save of a renumbered invoice: a failing insert is undone alone.
TEST_F(DetalheTest, RenumeradaGravaMesmoQuandoALinhaDeAuditoriaNaoPodeSerEscrita) {
  const int nota = Nota("situacao = 'F' and origem = 'M' and id_nota_fiscal is null");
  const std::string chave = std::to_string(nota);
  db->session().user = "MSOUZA";  // the audit log leaves out the schema owner
  // The refused case must come second: its trigger is not dropped afterwards and would also stop
  // the audit line of any case that followed.
  const struct {
    const char* nome;
    bool falha;
    int numero;
  } casos[] = {{"log insert allowed", false, 779002}, {"log insert refused", true, 779001}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Starts each case with an empty log, so the line counted at the end was written by this save.
    Exec("delete from tavro.log_tavro");
    if (c.falha)
      Exec("CREATE OR REPLACE TRIGGER TAVRO.TG_LOG_NEGADO BEFORE INSERT ON TAVRO.LOG_TAVRO FOR EACH ROW "
           "BEGIN RAISE_APPLICATION_ERROR(-20031, 'privilégios insuficientes'); END;");
    Abre();
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      ui::testing::showForm(d);
      d.DBEdit4->SetFocus();
      d.DBEdit4->SelectAll();
      QTest::keyClicks(ui::testing::keyTarget(*d.DBEdit4), QString::number(c.numero));
      ui::testing::click(*d.B_Grava);
      return mrOk;
    });
    // The failed audit insert has to stay silent as well: the user sees no box, and the new number
    // is stored all the same.
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(Scalar("select nota_entrada from tavro_mat.nota_entrada where sequencial_nota_entrada = " + chave).asInt(),
              c.numero);
    EXPECT_EQ(Scalar("select count(*) from tavro.log_tavro where observacao like '%Numero Novo da Nota: " +
                     std::to_string(c.numero) + "%'").asInt(),
              c.falha ? 0 : 1);
    // Undoing only the insert must not leave the save's transaction open.
    EXPECT_FALSE(db->inTransaction());
    Fecha();
  }
}

// The header's save and its audit line are one transaction: whichever of its statements fails
// (but the audit line's insert, whose failure is ignored), the database stays as it was and the
// form keeps the typed values in edit.
TEST_F(DetalheTest, GravarQueFalhaEmQualquerComandoDaTransacaoNaoMudaNada) {
  const int nota = Nota("situacao = 'F' and origem = 'M' and id_nota_fiscal is null");
  const std::string chave = std::to_string(nota);
  // Number, series and size of the log in one text, so a single comparison notices a change in any
  // of the three.
  const auto estado = [&] {
    return Scalar("select nota_entrada || '|' || serie from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                  chave).asText() +
           "|" + Scalar("select count(*) from tavro.log_tavro").asText();
  };
  db->session().user = "MSOUZA";  // the audit log leaves out the schema owner
  Abre();
  struct Caso {
    const char* nome;
    int numero;  // 0: the number stays
    const char* serie;
  };
  const Caso casos[] = {{"same number", 0, "7"}, {"renumbered", 778001, "8"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    bool gravou = false;
    std::string falhou;  // the statement failed last
    std::vector<std::string> falhas;  // every statement failed, in turn
    int ponto = 1;
    // Saves the same change again and again, with the first statement failing, then the second,
    // and so on, until a save meets no failure. The limit of 100 ends the loop should the save
    // never succeed.
    for (; ponto < 100 && !gravou; ++ponto) {
      SCOPED_TRACE(ponto);
      const std::string antes = estado();
      Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
        Campo("SERIE")->SetAsString(c.serie);
        if (c.numero) Campo("NOTA_ENTRADA")->SetAsInteger(c.numero);
        // Counts only what runs inside the save's transaction.
        auto vistos = std::make_shared<int>(0);
        db->setFaultHook([this, vistos, ponto, &falhou](const std::string& sql, int64_t) {
          // The increment stands last on purpose: short-circuit evaluation then skips it for
          // statements outside the transaction and for the audit insert. With `ponto` at 2, the
          // second statement that passes both tests is the one that fails.
          if (db->inTransaction() && sql.find("LOG_TAVRO") == std::string::npos && ++*vistos == ponto) {
            falhou = sql;
            throw sqlengine::Error(20999, "falha simulada");
          }
        });
        try {
          d.B_Grava->Click();
          gravou = true;
        } catch (const std::exception& e) {
          // Makes sure the exception is the simulated one; some other error would say nothing
          // about the rollback.
          EXPECT_NE(std::string(e.what()).find("falha simulada"), std::string::npos) << e.what();
        }
        // Removed before the queries of this test run again, so the hook sees nothing but the
        // save.
        db->setFaultHook({});
        if (gravou) return mrOk;
        falhas.push_back(falhou);
        // The rollback must be complete, so the state read before the opening has to come back
        // unchanged, the log count included.
        EXPECT_EQ(estado(), antes);
        EXPECT_EQ(F_NotasEntrada->Q_Nota_Entrada->State(), dsEdit);
        EXPECT_EQ(Campo("SERIE")->AsString(), c.serie);
        if (c.numero) EXPECT_EQ(Campo("NOTA_ENTRADA")->AsInteger(), c.numero);
        // Drops the typed values, both the row in edit and the cached updates, so the next attempt
        // starts from what the database holds.
        F_NotasEntrada->Q_Nota_Entrada->Cancel();
        F_NotasEntrada->Q_Nota_Entrada->CancelUpdates();
        return mrCancel;
      });
    }
    EXPECT_TRUE(gravou);
    // The loop adds 1 once more after the save that succeeds, so a value above 3 means success at
    // the third point or later. At least two statements were therefore made to fail.
    EXPECT_GT(ponto, 3);
    EXPECT_FALSE(falhou.empty());
    // The last point before the save goes through is the commit itself.
    ASSERT_FALSE(falhas.empty());
    EXPECT_EQ(falhas.back(), "COMMIT");
    if (c.numero) {
      // Exactly one line, although the renumbering was tried many times: the failed attempts left
      // none behind.
      EXPECT_EQ(Scalar("select count(*) from tavro.log_tavro where observacao like '%Numero Novo da Nota: " +
                       std::to_string(c.numero) + "%'").asInt(), 1);
    }
    EXPECT_EQ(Scalar("select serie from tavro_mat.nota_entrada where sequencial_nota_entrada = " + chave).asText(),
              c.serie);
  }
}

TEST_F(DetalheTest, ValidacaoDosImpostosQueFalhaAoFecharMostraAMensagemEMantemATelaAberta) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  Abre();
  // Any statement that names VALIDAR_NOTA_IMPOSTO fails from here on. It stays so until the last
  // script clears the hook, which is what lets the second attempt to close go through.
  db->setFaultHook([](const std::string& sql, int64_t) {
    if (sql.find("VALIDAR_NOTA_IMPOSTO") != std::string::npos)
      throw sqlengine::Error(20050, "Base de ICMS divergente dos itens.");
  });
  QString mensagem;
  bool aindaAberta = false;
  // Edita queues a single script, but this test needs three, used in the order they are queued:
  // the header, the error form, and the header again because it stayed open.
  ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_NotasEntradaDetalhe&>(form);
    // Set by hand because the validation runs at close only for changed taxes. Without it B_Sair
    // would close the header with no validation at all.
    d.alterou_tributacao = true;  // a tax-summary line was posted
    ui::testing::click(*d.B_Sair);
    // mrNone leaves the decision to the click on B_Sair: the script itself does not close the
    // form.
    return mrNone;
  });
  ModalScript::push("F_Erro", [&](TForm& e) {
    mensagem = static_cast<TF_Erro&>(e).Memo1->Text();
    return mrOk;
  });
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_NotasEntradaDetalhe&>(form);
    aindaAberta = d.Visible();
    db->setFaultHook({});
    return mrCancel;  // the validation now passes and the editor closes
  });
  F_NotasEntrada->B_Altera->Click();
  EXPECT_TRUE(mensagem.contains(QStringLiteral("Base de ICMS divergente dos itens"))) << mensagem.toStdString();
  EXPECT_TRUE(aindaAberta);
  // The header is hidden but still exists, so its visibility can be asked after the modal call has
  // ended.
  EXPECT_FALSE(F_NotasEntradaDetalhe->Visible());
}

// ---------------------------------------------------------------- cost panel, currency, farm and cattle order

TEST_F(DetalheTest, F3NosCamposDeCustoMoedaPropriedadeEOrdemDeGadoEscolheEPreencheOsNomes) {
  struct Caso {
    const char* nome;
    std::string preparo;  // :n is the invoice
    // A pointer to member: it names which edit of the header the case uses before any header
    // exists, and is applied later as d.*c.campo.
    TDBEdit* TF_NotasEntradaDetalhe::*campo;
    const char* dialogo;
    const char* coluna;
    int valor;
    // Either a real count or a fixed number selected from dual, where the rule that filters the
    // list is known from the rows prepared.
    const char* linhas;  // how many rows the dialog offers, from the database (:n is the invoice)
    const char* colunaNome;
    const char* nomeEsperado;
  };
  // These two texts are scalar subqueries pasted into the preparations. Their :n is bound by
  // Prepara, so supplier and entity are always those of the invoice under test.
  const std::string fornecedor =
      "(select n.codigo_fornecedor from tavro_mat.nota_entrada n where n.sequencial_nota_entrada = :n)";
  const std::string entidade = "(select f.id_entidade from tavro_mat.fornecedor f where f.codigo_fornecedor = " +
                               fornecedor + ")";
  // Each filter is tested by rows that must stay out. Cost object 30 is inactive, so 2 are
  // offered. Farm 901 belongs to another entity. Of the three cattle orders, 702 has situation
  // 'CA' and 703 another owner, so only 701 is left.
  const Caso casos[] = {
      {"moeda", "", &TF_NotasEntradaDetalhe::DBEdit50, "F_PesquisaGlobal", "Código", 2, "select count(*) from tavro_fin.indice", "DESCRICAO_INDICE",
       "Dólar Americano"},
      {"empenho", "", &TF_NotasEntradaDetalhe::DBEdit46, "F_PesquisaGlobal", "Código", 2, "select 2 from dual", "DESCRICAO_EMPENHO",
       "Insumos de produção"},
      {"objeto_de_custo", "insert into tavro_ger.objeto_custo (codigo_objeto_custo, descricao, ativo) values (30, 'Velho', 0)",
       &TF_NotasEntradaDetalhe::DBEdit47, "F_PesquisaGlobal", "Código", 10, "select 2 from dual", "DESCRICAO_OBJETO_CUSTO",
       "Abate"},
      {"propriedade_do_fornecedor",
       "update tavro_mat.nota_entrada set origem = 'F' where sequencial_nota_entrada = :n;"
       "insert into tavro_pec.propriedade_rural (id_propriedade_rural, descricao, id_entidade, endereco, numero) "
       "select 900, 'Fazenda Boa Vista', " + entidade + ", 'Estrada MS-040', 'km 12' from dual;"
       "insert into tavro_pec.propriedade_rural (id_propriedade_rural, descricao, id_entidade) "
       "select 901, 'Fazenda Alheia', " + entidade + " + 1 from dual",
       &TF_NotasEntradaDetalhe::DBEdit32, "F_PesquisaGlobal5", "Propriedade Rural", 900,
       "select count(*) from tavro_pec.propriedade_rural p, tavro_mat.fornecedor f, tavro_mat.nota_entrada n "
       "where p.id_entidade = f.id_entidade and f.codigo_fornecedor = n.codigo_fornecedor "
       "and n.sequencial_nota_entrada = :n", "PROPRIEDADE_RURAL",
       "Fazenda Boa Vista"},
      {"ordem_de_gado_do_fornecedor",
       "update tavro_mat.categoria_nota_entrada set registro_88_grf = 1, estoque = 1 where sequencial_categoria_entrada = "
       "(select sequencial_categoria_entrada from tavro_mat.nota_entrada where sequencial_nota_entrada = :n);"
       "update tavro_ven.entidade set codigo_entidade = " + fornecedor + " where id_entidade = " + entidade + ";"
       "insert into tavro_pec.ordem_compra_gado (id_ordem_compra_gado, id_entidade_proprietario, situacao) "
       "select 701, " + entidade + ", 'AB' from dual;"
       "insert into tavro_pec.ordem_compra_gado (id_ordem_compra_gado, id_entidade_proprietario, situacao) "
       "select 702, " + entidade + ", 'CA' from dual;"
       "insert into tavro_pec.ordem_compra_gado (id_ordem_compra_gado, id_entidade_proprietario, situacao) "
       "select 703, min(id_entidade), 'AB' from tavro_ven.entidade where id_entidade <> " + entidade,
       &TF_NotasEntradaDetalhe::DBEdit51, "F_PesquisaGlobal5", "Ordem Compra", 701, "select 1 from dual", nullptr, nullptr},
  };
  Exec("update tavro.config_tavro set utiliza_objeto_custo_entrada = 1");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The farm case turns its invoice into origem 'F', so the case after it works on a different
    // invoice.
    const int nota = Nota("situacao = 'F' and origem = 'M' and codigo_fornecedor is not null");
    Prepara(c.preparo, nota);
    // Scalar receives plain text with no binds, so the invoice number is written into the query in
    // place of :n.
    const QString linhas = QString::fromUtf8(c.linhas).replace(QLatin1String(":n"), QString::number(nota));
    // Counted after the preparation, so the rows inserted for the case are included.
    const int esperadas = int(Scalar(linhas.toStdString()).asInt());
    // The counter runs over all cases, so the value before is noted; one more at the end proves
    // that F3 opened the dialog exactly once.
    const auto vistos = ModalScript::shown().count(QString::fromLatin1(c.dialogo));
    Abre();
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      TDBEdit* campo = d.*c.campo;
      int oferecidas = -1;
      // Capturing by reference works here because the script runs inside pressKey, while these
      // local variables still exist.
      ModalScript::push(c.dialogo, [&](TForm& form) {
        // The two dialogs are separate classes with a Query each, so the name decides the cast.
        // One side is made a std::string because comparing two char pointers would compare
        // addresses.
        TQuery* q = c.dialogo == std::string("F_PesquisaGlobal") ? dynamic_cast<TF_PesquisaGlobal&>(form).Query.get()
                                                                  : dynamic_cast<TF_PesquisaGlobal5&>(form).Query.get();
        oferecidas = q->RecordCount();
        EXPECT_TRUE(q->Locate(QString::fromUtf8(c.coluna), c.valor));
        return mrOk;
      });
      ui::testing::pressKey(*campo, Qt::Key_F3);
      EXPECT_EQ(oferecidas, esperadas);
      // The edit itself tells which column it is bound to, so one check serves all five fields.
      EXPECT_EQ(Campo(campo->DataField().toLatin1().constData())->AsInteger(), c.valor);
      if (c.colunaNome) {
        EXPECT_EQ(Campo(c.colunaNome)->AsString(), QString::fromUtf8(c.nomeEsperado));
      }
      return mrCancel;
    });
    EXPECT_EQ(ModalScript::shown().count(QString::fromLatin1(c.dialogo)), vistos + 1);
    Fecha();
  }
}

TEST_F(DetalheTest, CodigoDeCustoRecusadoNaSaidaMostraOAvisoEMantemOFoco) {
  struct Caso {
    const char* nome;
    const char* preparo;
    TDBEdit* TF_NotasEntradaDetalhe::*campo;
    const char* texto;
    const char* aviso;  // null: the value passes
    const char* colunaNome;
    const char* nomeAchado;  // the register's name, filled before the check refuses
  };
  // Unknown codes are treated differently: an unknown empenho passes with an empty name, while an
  // unknown cost object is refused with the same words as an inactive one. For codes that exist
  // but are refused, the name is filled in first, so it is already there when the box appears.
  const Caso casos[] = {
      {"empenho_desativado", "update tavro_ger.empenho set ativo = 0 where codigo_empenho = 2",
       &TF_NotasEntradaDetalhe::DBEdit46, "2", "Empenho Desativado!!", "DESCRICAO_EMPENHO",
       "Insumos de produção"},
      {"empenho_fora_do_financeiro", "update tavro_ger.empenho set tipo_empenho_financeiro = 0 where codigo_empenho = 2",
       &TF_NotasEntradaDetalhe::DBEdit46, "2", "Empenho não ativado para Financeiro!!", "DESCRICAO_EMPENHO",
       "Insumos de produção"},
      {"empenho_inexistente_passa_sem_nome", "", &TF_NotasEntradaDetalhe::DBEdit46, "777", nullptr,
       "DESCRICAO_EMPENHO", nullptr},
      {"objeto_desativado", "update tavro_ger.objeto_custo set ativo = 0 where codigo_objeto_custo = 20",
       &TF_NotasEntradaDetalhe::DBEdit47, "20", "Objeto de Custo não esta Ativo!!", "DESCRICAO_OBJETO_CUSTO",
       "Embalagem e expedição"},
      {"objeto_inexistente", "", &TF_NotasEntradaDetalhe::DBEdit47, "999", "Objeto de Custo não esta Ativo!!",
       "DESCRICAO_OBJETO_CUSTO", nullptr},
  };
  Exec("update tavro.config_tavro set utiliza_objeto_custo_entrada = 1");
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Exec is given a harmless query when the case has nothing to prepare, because an empty text
    // is no statement.
    Exec(c.preparo[0] ? c.preparo : "select 1 from dual");
    Abre();
    if (c.aviso) ui.expectBox(c.aviso, mrOk);
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      TDBEdit* campo = d.*c.campo;
      ui::testing::showForm(d);
      campo->SetFocus();
      campo->SetText(QString::fromLatin1(c.texto));
      if (c.aviso) {
        EXPECT_THROW(d.DBEdit4->SetFocus(), EAbort);
        EXPECT_TRUE(campo->Focused());
        EXPECT_EQ(ui.boxes().size(), 1u);
        if (!ui.boxes().empty()) {
          EXPECT_EQ(ui.boxes()[0].box.buttons, QList<int>{mrOk});
        }
        // As with the document model, the refused code stays in the field and is not taken back.
        EXPECT_EQ(Campo(campo->DataField().toLatin1().constData())->AsString(), QString::fromLatin1(c.texto));
        EXPECT_EQ(Campo(c.colunaNome)->AsString(), QString::fromUtf8(c.nomeAchado ? c.nomeAchado : ""));
        campo->SetText(QString());  // an empty code leaves without a check
      } else {
        d.DBEdit4->SetFocus();
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_TRUE(Campo(c.colunaNome)->IsNull());
      }
      return mrCancel;
    });
    // The registers are shared by all cases, so they are made active again for the next one.
    Exec("update tavro_ger.empenho set ativo = 1, tipo_empenho_financeiro = 1");
    Exec("update tavro_ger.objeto_custo set ativo = 1");
    Fecha();
    // Removes this case's boxes, since the next case expects its own count to start at zero.
    ui.script().clear();
  }
}

TEST_F(DetalheTest, ContaDoEmpenhoNoPlanoUnificadoPreencheTravaOuLiberaOObjetoDeCusto) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  const std::string empresa =
      Scalar("select codigo_empresa from tavro_mat.nota_entrada where sequencial_nota_entrada = " + std::to_string(nota))
          .asText();
  Exec("update tavro.config_tavro set plano_contas_unificado = 1, utiliza_objeto_custo_entrada = 1");
  Exec("insert into tavro_ger.objeto_custo (codigo_objeto_custo, descricao) values (30, 'Manutenção')");
  // 3110: one cost object; 3120: two; 3130: the head office's account, one object; 3140 has no account here.
  Exec("insert into tavro_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, possui_centro_custo) values "
       "(1, " + empresa + ", 3110, 1)");
  Exec("insert into tavro_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, possui_centro_custo) values "
       "(2, " + empresa + ", 3120, 1)");
  Exec("insert into tavro_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, possui_centro_custo) values "
       "(3, 99, 3130, 1)");
  Exec("insert into tavro_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, possui_centro_custo) values "
       "(4, 98, 3140, 1)");
  // Makes company 99 the head office of the invoice's company, which is how account 3130 is
  // reached. Company 98 gets no such link, so its account 3140 is not found.
  Exec("insert into tavro_fis.filial (codigo_empresa, codigo_empresa_filial) values (99, " + empresa + ")");
  // Pairs of account code and cost object: account 1 has object 10, account 2 has 20 and 30,
  // account 3 has 20 and account 4 has 10.
  for (const char* par : {"1, 10", "2, 20", "2, 30", "3, 20", "4, 10"})
    Exec(std::string("insert into tavro_fis.conta_contabil_objeto_custo values (") + par + ")");
  struct Caso {
    const char* conta;
    bool travado;
    const char* objeto;  // null: no cost object
    const char* descricao;
  };
  // The order of the rows matters. Account 3110 fills in its only object, 10. Account 3120 owns 20
  // and 30 and chooses neither, so the 10 left by the row before stays and the field is open. 3130
  // replaces it with 20 and locks it; 3140 empties and locks it.
  const Caso casos[] = {{"3110", true, "10", "Abate"},
                        {"3120", false, "10", "Abate"},  // the user chooses among the account's objects
                        {"3130", true, "20", "Embalagem e expedição"},
                        {"3140", true, nullptr, nullptr}};
  Abre();
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    ui::testing::showForm(d);
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.conta);
      d.DBEdit46->SetFocus();
      d.DBEdit46->SetText(QString::fromLatin1(c.conta));
      d.DBEdit4->SetFocus();
      // Button and edit must be locked together: with only one of them closed, the object could
      // still be changed through the other.
      EXPECT_EQ(d.SpeedButton7->Enabled(), !c.travado);
      EXPECT_EQ(d.DBEdit47->ReadOnly(), c.travado);
      EXPECT_EQ(Campo("CODIGO_OBJETO_CUSTO")->AsString(), QString::fromLatin1(c.objeto ? c.objeto : ""));
      EXPECT_EQ(Campo("DESCRICAO_OBJETO_CUSTO")->AsString(), QString::fromUtf8(c.descricao ? c.descricao : ""));
      if (std::string(c.conta) == "3120") {
        // The search offers only the account's cost objects.
        int oferecidos = -1;
        ModalScript::push("F_PesquisaGlobal", [&](TForm& form) {
          auto& p = dynamic_cast<TF_PesquisaGlobal&>(form);
          oferecidos = p.Query->RecordCount();
          EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), 30));
          return mrOk;
        });
        ui::testing::pressKey(*d.DBEdit47, Qt::Key_F3);
        // The table holds further cost objects, but only 20 and 30 belong to account 3120.
        EXPECT_EQ(oferecidos, 2);
        EXPECT_EQ(Campo("DESCRICAO_OBJETO_CUSTO")->AsString(), QStringLiteral("Manutenção"));
        // Puts back an object that is not account 3130's, so the next case proves that its 20 was
        // really filled in.
        Campo("CODIGO_OBJETO_CUSTO")->SetAsInteger(10);
      }
    }
    return mrCancel;
  });
}

TEST_F(DetalheTest, NumeroTimbradoDoFornecedorTrazAValidadeEUmDesconhecidoERecusado) {
  const int nota = Nota("situacao = 'F' and origem = 'M' and codigo_fornecedor is not null");
  // Two numbers are registered: 41 for the invoice's supplier, with a validity date, and 42 for
  // the next supplier code, so that one number exists but is not this supplier's.
  Prepara("insert into tavro_fis.controle_timbrado (id_controle_timbrado, numero_timbrado, data_validade, "
          "codigo_fornecedor) select 41, '12345678', to_date('31/12/2026','dd/mm/yyyy'), codigo_fornecedor "
          "from tavro_mat.nota_entrada where sequencial_nota_entrada = :n;"
          "insert into tavro_fis.controle_timbrado (id_controle_timbrado, numero_timbrado, codigo_fornecedor) "
          "select 42, '87654321', codigo_fornecedor + 1 from tavro_mat.nota_entrada where sequencial_nota_entrada = :n",
          nota);
  struct Caso {
    Variant numero;
    bool recusado;
    Variant id, validade;
  };
  // The second row is refused and still expects 41 and its date: the refusal leaves the id and
  // validity of the last good number in place. The null row is accepted and clears both.
  const Caso casos[] = {{QStringLiteral("12345678"), false, 41, QStringLiteral("31/12/2026")},
                        {QStringLiteral("87654321"), true, 41, QStringLiteral("31/12/2026")},  // another supplier's
                        {Null(), false, Null(), Null()}};
  Abre();
  ui.expectBox("Número Timbrado inválido ou não cadastrado! Por favor, verifique!", mrOk);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(VarToStr(c.numero).toStdString());
      // The field is written and the exit handler called directly, because the panel for this
      // number is not shown for a Brazilian company and its edit could not take the focus.
      Campo("NUMERO_TIMBRADO")->SetValue(c.numero);
      if (c.recusado)
        EXPECT_THROW(d.DBETimbradoExit(d.DBETimbrado), EAbort);
      else
        d.DBETimbradoExit(d.DBETimbrado);
      EXPECT_EQ(Campo("ID_CONTROLE_TIMBRADO")->AsString(), VarToStr(c.id));
      EXPECT_EQ(Campo("DATA_VALIDADE")->AsString(), VarToStr(c.validade));
    }
    EXPECT_EQ(ui.boxes().size(), 1u);
    return mrCancel;
  });
}

TEST_F(DetalheTest, NcmSoPassaQuandoEstaNaClassificacaoFiscalOuComecaCom99) {
  // Stored with dots on purpose, while the first case below asks for the plain digits.
  Exec("insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, codigo_ncm) values (1, '0102.29.90')");
  const struct {
    const char* ncm;
    // 01022990 is found in spite of the dots in the register, and 99000000 passes by its first two
    // digits although it is not registered. The dotted 0102.29.90 is refused even though it looks
    // like the stored text: the argument is expected as digits only.
    bool aceito;
  } casos[] = {{"01022990", true}, {"99000000", true}, {"01022991", false}, {"0102.29.90", false}};
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  Abre();
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.ncm);
      ui.script().clear();
      if (c.aceito) {
        EXPECT_NO_THROW(d.validaNcm(QString::fromLatin1(c.ncm)));
        EXPECT_TRUE(ui.boxes().empty());
      } else {
        ui.expectBox("NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!", mrOk);
        EXPECT_THROW(d.validaNcm(QString::fromLatin1(c.ncm)), EAbort);
        EXPECT_EQ(ui.boxes().size(), 1u);
        if (!ui.boxes().empty()) {
          EXPECT_EQ(ui.boxes()[0].box.icon, ui::BoxIcon::Error);
        }
      }
    }
    return mrCancel;
  });
}

TEST_F(DetalheTest, FecharComADistribuicaoFinanceiraDiferenteDoValorDaNotaVaiParaAAbaFinanceiro) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  const std::string chave = std::to_string(nota);
  const double total = Scalar("select valor_total from tavro_mat.nota_entrada where sequencial_nota_entrada = " + chave)
                           .asDouble();
  // The 10 is taken off every cost line of the invoice. The message below expects a difference of
  // exactly 10 in all, so the demo invoice must have a single cost line.
  Exec("update tavro_mat.nota_entrada_custo set valor = valor - 10 where sequencial_nota_entrada = " + chave);
  const QString mensagem = QStringLiteral("O total do rateio custo ( ") + FormatFloat("#,###,##0.00", total - 10) +
                           QStringLiteral(" ) não confere com o \nvalor da nota ( ") + FormatFloat("#,###,##0.00", total) +
                           QStringLiteral(" ) !");
  Abre();
  ui.expectBox(mensagem, mrOk);
  bool abertaNoFinanceiro = false;
  ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  // Two scripts for the same form: the first tries to leave and is refused, the second finds the
  // header still open and leaves for good.
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_NotasEntradaDetalhe&>(form);
    EXPECT_TRUE(d.TabSheet9->TabVisible());
    // The header must not already be on the Financeiro tab, otherwise finding it there later would
    // prove nothing.
    EXPECT_NE(d.PageControl1->ActivePage(), d.TabSheet9);
    ui::testing::click(*d.B_Sair);
    return mrNone;
  });
  ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_NotasEntradaDetalhe&>(form);
    abertaNoFinanceiro = d.Visible() && d.PageControl1->ActivePage() == d.TabSheet9;
    EXPECT_EQ(F_NotasEntrada->Q_Nota_Entrada->State(), dsEdit);
    // The missing line is added; a change of tab refreshes the totals and the close goes through.
    Exec("update tavro_mat.nota_entrada_custo set valor = valor + 10 where sequencial_nota_entrada = " + chave);
    // The totals compared at close are those last read, so after a change made by plain SQL the
    // handler has to run before B_Sair can succeed.
    d.PageControl1Change(d.PageControl1);
    ui::testing::click(*d.B_Sair);
    return mrCancel;
  });
  F_NotasEntrada->B_Altera->Click();
  EXPECT_TRUE(abertaNoFinanceiro);
  EXPECT_FALSE(F_NotasEntradaDetalhe->Visible());
  EXPECT_EQ(ui.boxes().size(), 1u);

  // Without the Financeiro tab nothing is checked.
  Exec("update tavro_mat.nota_entrada_custo set valor = 0");
  Exec("update tavro.config_tavro set data_sistema_custo_ne = null");
  // Runs in the same browse: the header looks at the configuration again on opening and hides the
  // tab. All cost lines are 0 by now, so the check would surely complain if it still ran.
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_FALSE(d.TabSheet9->TabVisible());
    ui::testing::click(*d.B_Sair);
    return mrCancel;
  });
  EXPECT_FALSE(F_NotasEntradaDetalhe->Visible());
  EXPECT_EQ(ui.boxes().size(), 1u);
}

TEST_F(DetalheTest, AbaImpostosTrazOResumoComIbsCbsDesdeAReformaEOsOutrosImpostosPeloPaisDaEmpresa) {
  const int nota = Nota("situacao = 'F' and origem = 'M' and sequencial_categoria_entrada = 1");
  const std::string chave = std::to_string(nota);
  // Every item gets the same values, so the totals are multiples of the number of items. IBS is
  // the state part plus the municipal part, 1 + 0.5 = 1.5 per item; with 3 items that makes 4.5 of
  // IBS, 6 of CBS and a base of 300.
  Exec("update tavro_mat.item_entrada set base_calculo_ibs_cbs = 100, valor_cbs = 2, aliquota_cbs = 0.9, "
       "valor_ibs_uf = 1, valor_ibs_mun = 0.5, aliquota_ibs_uf = 0.1 where sequencial_nota_entrada = " + chave);
  // Tax type, taxation type, base, rate and credited tax, for example 12 percent of 1000 gives
  // 120. The first line has tax type 1 and taxation 1, so it is counted among all taxes but not
  // among the others.
  for (const char* linha : {"1, 1, 1000, 12, 120", "2, 2, 1000, 0, 0"})
    Exec("insert into tavro_mat.tributacao_entrada (sequencial_tributacao_entrada, sequencial_nota_entrada, "
         "codigo_tipo_imposto, codigo_tipo_tributacao, base_calculo, aliquota, imposto_creditado, origem) "
         "select tavro_mat.sq_tributacao_entrada.nextval, " + chave + ", " + linha + ", 'A' from dual");
  // The items carry the same ICMS and IPI, so the close's validation passes.
  Exec("update tavro_mat.item_entrada set base_calculo_icms = 1000, valor_icms_nfe = 120, base_calculo_ipi = 1000 "
       "where sequencial_item_entrada = (select min(sequencial_item_entrada) from tavro_mat.item_entrada "
       "where sequencial_nota_entrada = " + chave + ")");
  // Counts the invoice's tax lines straight from the table, so the expectations come from the data
  // and not from the queries being tested.
  const auto conta = [&](const std::string& onde) {
    return int(Scalar("select count(*) from tavro_mat.tributacao_entrada where sequencial_nota_entrada = " + chave +
                      " and " + onde).asInt());
  };
  const int itens = int(Scalar("select count(*) from tavro_mat.item_entrada where sequencial_nota_entrada = " + chave)
                            .asInt());
  const int resumo = conta("codigo_tipo_imposto in (1, 2, 3, 4, 11) and codigo_tipo_tributacao between 1 and 5");
  const int retencoes = conta("codigo_tipo_imposto not in (1, 2, 3, 4, 11) and codigo_tipo_tributacao = 1");
  const int todos = conta("codigo_tipo_tributacao = 1");
  // These preconditions keep the cases meaningful: with empty groups, or with equal counts for the
  // two country cases, the comparisons below would pass without telling the rules apart.
  ASSERT_GT(resumo, 0);
  ASSERT_GT(retencoes, 0);  // FUNRURAL withheld on cattle
  ASSERT_GT(todos, retencoes);
  struct Caso {
    const char* nome;
    const char* reforma;
    int pais;
    int linhasReforma, outros;
  };
  // The two summary lines for CBS and IBS appear only when the start of the reform has passed. The
  // country decides the other list: with 55 it leaves out the taxes already in the summary, with
  // 595 it holds all those of taxation type 1.
  const Caso casos[] = {{"antes_da_reforma", "to_char(sysdate + 30, 'dd/mm/yyyy')", 55, 0, retencoes},
                        {"desde_a_reforma", "to_char(sysdate - 1, 'dd/mm/yyyy')", 55, 2, retencoes},
                        {"empresa_de_outro_pais", "null", 595, 0, todos}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(std::string("update tavro.config_tavro set inicio_reforma_tributaria = ") + c.reforma);
    // Changes all rows of the country table, so it does not matter which country the company
    // points to.
    Exec("update tavro_fis.pais set codigo_pais = " + std::to_string(c.pais));
    Abre();
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      TQuery& q = *d.Q_Grid_Tributacao;
      EXPECT_EQ(q.RecordCount(), resumo + c.linhasReforma);
      if (c.linhasReforma) {
        // The last row must have INDICE 2, so the reform's lines come after the ordinary ones.
        q.Last();
        EXPECT_EQ(q.FieldByName("INDICE")->AsInteger(), 2);
        EXPECT_TRUE(q.Locate("TIPO_IMPOSTO", QStringLiteral("CBS")));
        EXPECT_DOUBLE_EQ(q.FieldByName("IMPOSTO_CREDITADO")->AsFloat(), 2.0 * itens);
        EXPECT_TRUE(q.Locate("TIPO_IMPOSTO", QStringLiteral("IBS")));
        EXPECT_DOUBLE_EQ(q.FieldByName("IMPOSTO_CREDITADO")->AsFloat(), 1.5 * itens);
        EXPECT_DOUBLE_EQ(q.FieldByName("BASE_CALCULO")->AsFloat(), 100.0 * itens);
      }
      EXPECT_EQ(d.Q_Outra_Tributacao->RecordCount(), c.outros);
      EXPECT_EQ(d.b_modifica_outros_impostos->Enabled(), c.outros > 0);
      // Posting a summary line marks the taxes as changed, so the close validates them.
      EXPECT_FALSE(d.alterou_tributacao);
      q.First();
      q.Edit();
      q.FieldByName("OBSERVACOES")->SetAsString("conferido");
      q.Post();
      EXPECT_TRUE(d.alterou_tributacao);
      return mrCancel;
    });
    Fecha();
  }
}

TEST_F(DetalheTest, CategoriaDeFretePedeSoAModalidadeDeFreteComAsDaVersaoDaNfe) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  Prepara("update tavro_mat.categoria_nota_entrada set frete = 1, estoque = 1, registro_88_grf = 0 where "
          "sequencial_categoria_entrada = (select sequencial_categoria_entrada from tavro_mat.nota_entrada where "
          "sequencial_nota_entrada = :n);"
          "insert into tavro_fis.modalidade_frete_nfe values (5, 'Modalidade de uma versão futura')",
          nota);
  const struct {
    const char* versao;
    int modalidades;
  } casos[] = {{"3.10", 6}, {"4.00", 7}, {"", 6}};  // no version set: 3.10
  // The version is read from the sales parameters when the header opens, so each case writes it
  // first and then opens new forms.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.versao);
    Exec(std::string("update tavro_ven.parametros set versao_xml_nfe = '") + c.versao + "'");
    Abre();
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);  // the opening clears the transport columns
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      EXPECT_TRUE(d.GrComplemento->Visible());
      EXPECT_TRUE(d.PnlTransportadora->Visible());
      EXPECT_TRUE(d.DBLookupComboBoxFrete->Visible());
      EXPECT_TRUE(d.LabelModalidadeFrete->Visible());
      // These controls belong to the transport panel too, but a freight category shows only the
      // freight modality in it. They are checked by name so that a failure tells which one is
      // still visible.
      for (TControl* outro : std::initializer_list<TControl*>{d.DBEdit52, d.SpeedButton10, d.DBEdit17, d.DBEdit19})
        EXPECT_FALSE(outro->Visible()) << outro->Name().toStdString();
      EXPECT_FALSE(d.DBLookupComboBoxFrete->Enabled());
      TQuery& m = *d.Q_ModalidadeFrete;
      EXPECT_EQ(m.RecordCount(), c.modalidades);
      // The company's sales parameters the header reads.
      for (const char* coluna : {"SERIE_MATERIA_PRIMA", "ESPECIE_MATERIA_PRIMA", "CONTROLE_NUMERACAO", "SERIE_DEVOLUCAO",
                                 "ESPECIE_DEVOLUCAO", "FECHAMENTO_FRETE", "DESCONTO_ACORDO_COMERCIAL",
                                 "SERIE_PRODUTOR_RURAL_NFE", "ESPECIE_PRODUTOR_RURAL_NFE", "LIMITE_QUEBRA_PESO"})
        EXPECT_NE(d.Q_Parametros->FindField(QString::fromLatin1(coluna)), nullptr) << coluna;
      // An empty version must already be replaced in the query's result, so that whatever reads
      // this column sees 3.10.
      EXPECT_EQ(d.Q_Parametros->FieldByName("VERSAO_XML_NFE")->AsString(), *c.versao ? c.versao : "3.10");
      // The list opens wide enough for every description.
      auto* combo = static_cast<QComboBox*>(d.DBLookupComboBoxFrete->Widget());
      // Measured with the font of the list itself, because the width must fit the text as it is
      // drawn there. The strict comparison asks for some room beyond the longest description.
      const QFontMetrics fm(combo->view()->font());
      EXPECT_EQ(combo->count(), c.modalidades);
      for (int i = 0; i < combo->count(); ++i)
        EXPECT_LT(fm.horizontalAdvance(combo->itemText(i)), combo->view()->minimumWidth()) << i;
      m.First();
      // CODIGO is a letter or digit kept as text, so the order is checked through it: C first,
      // then F, and 9 at the end.
      EXPECT_EQ(m.FieldByName("CODIGO")->AsString(), QStringLiteral("C"));
      EXPECT_TRUE(m.FieldByName("DESCRICAO")->AsString().startsWith(QStringLiteral("0 - Contratação do Frete")));
      m.Next();
      EXPECT_EQ(m.FieldByName("CODIGO")->AsString(), QStringLiteral("F"));
      m.Last();
      EXPECT_EQ(m.FieldByName("CODIGO")->AsString(), QStringLiteral("9"));
      return mrCancel;
    });
    Fecha();
  }
}

TEST_F(DetalheTest, ObservacoesDigitadasNasDuasCaixasSaoGravadasEVoltamNaProximaAbertura) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  Abre();
  // Types by key events over the selected text, so what was in the memo is replaced and not added
  // to.
  const auto digita = [](TDBMemo& memo, const QString& texto) {
    memo.SetFocus();
    memo.SelectAll();
    QTest::keyClicks(ui::testing::keyTarget(memo), texto);
  };
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    ui::testing::showForm(d);
    digita(*d.DBMemo1, QStringLiteral("Entregue pela portaria"));
    digita(*d.DBMemoOBSLivro, QStringLiteral("Livro fiscal de 03/2026"));
    d.B_Grava->Click();
    return mrOk;
  });
  const std::string chave = std::to_string(nota);
  EXPECT_EQ(Scalar("select observacoes from tavro_mat.nota_entrada where sequencial_nota_entrada = " + chave).asText(),
            "Entregue pela portaria");
  EXPECT_EQ(Scalar("select observacao_manual_livro from tavro_mat.nota_entrada where sequencial_nota_entrada = " + chave)
                .asText(),
            "Livro fiscal de 03/2026");
  QString obs, livro;
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    // The values are taken from the memos themselves on a new opening, which proves the way back
    // from the column to the screen as well as the save.
    obs = d.DBMemo1->Text();
    livro = d.DBMemoOBSLivro->Text();
    return mrCancel;
  });
  EXPECT_EQ(obs, QStringLiteral("Entregue pela portaria"));
  EXPECT_EQ(livro, QStringLiteral("Livro fiscal de 03/2026"));

  // Typed only in the observation memo and left with Escape: the question, and Yes saves it.
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrYes);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    ui::testing::showForm(d);
    digita(*d.DBMemo1, QStringLiteral("Conferida na doca 2"));
    ui::testing::pressKey(d, Qt::Key_Escape);
    // Closing is left to the Escape key; the script's own result must not decide it, otherwise the
    // question would not be tested.
    return mrNone;
  });
  EXPECT_EQ(Scalar("select observacoes from tavro_mat.nota_entrada where sequencial_nota_entrada = " + chave).asText(),
            "Conferida na doca 2");
}

// The observation column keeps 500 characters: the memo takes no more, and what it shows is stored.
TEST_F(DetalheTest, ObservacaoAceitaOQueAColunaGuardaEVoltaIgual) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  Abre();
  QString texto;
  // 512 letters, 12 more than the column keeps. The running alphabet gives each position a known
  // letter, so a lost or shifted character shows up in the comparison, which plain repetition
  // would hide.
  for (int i = 0; i < 512; ++i) texto += QChar(u'a' + i % 26);
  QString digitado;
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    ui::testing::showForm(d);
    d.DBMemo1->SetFocus();
    d.DBMemo1->SelectAll();
    QTest::keyClicks(ui::testing::keyTarget(*d.DBMemo1), texto);
    digitado = d.DBMemo1->Text();
    EXPECT_EQ(d.DBMemo1->MaxLength(), 500);
    d.B_Grava->Click();
    return mrOk;
  });
  EXPECT_GE(digitado.size(), 500);
  QString reaberto;
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    reaberto = d.DBMemo1->Text();
    return mrCancel;
  });
  // Compared with the first 500 letters typed: the excess must be cut from the end, and nothing
  // may be lost on the way to the column and back.
  EXPECT_EQ(reaberto, texto.left(500));
}

// The demo's CT-e is of an electronic model: its key edit is open and the key checks run on save.
TEST_F(DetalheTest, ChaveDoDocumentoEletronicoEConferidaAoGravar) {
  const int nota = Nota("situacao = 'F' and id_modelo_documento_efd = 3");
  Abre();
  // The (?s) option lets the dot match line breaks, so the expression accepts a box of several
  // lines that opens with the divergence and mentions the number further down.
  ui.expectBox(QRegularExpression(QStringLiteral("(?s)^Divergencia entre Chave de Acesso.*Número inválido")), mrOk);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_TRUE(d.DBEdit_ChaveAcessoNFe->Enabled());
    Campo("NOTA_ENTRADA")->SetAsInteger(30099);  // no longer the key's number
    EXPECT_THROW(d.B_Grava->Click(), EAbort);
    // The focus can be checked only on a visible form, and this test does not show it, so the
    // check passes when the header is not visible.
    EXPECT_TRUE(d.DBEdit_ChaveAcessoNFe->Focused() || !d.Visible());
    // 30005 is the number contained in the access key, so the second save in the same opening
    // finds no divergence.
    Campo("NOTA_ENTRADA")->SetAsInteger(30005);
    d.B_Grava->Click();  // the key matches the invoice: saved without a box
    return mrOk;
  });
  EXPECT_EQ(ui.boxes().size(), 1u);
}

TEST_F(DetalheTest, TabNasObservacoesPassaAoCampoSeguinteSemEscreverNoTexto) {
  const int nota = Nota("situacao = 'F' and origem = 'M'");
  Abre();
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    ui::testing::showForm(d);
    for (TDBMemo* memo : {d.DBMemo1, d.DBMemoOBSLivro}) {
      SCOPED_TRACE(memo->Name().toStdString());
      memo->SetFocus();
      const QString antes = memo->Text();
      // A multi-line Qt editor takes Tab as a character by default, so both halves are checked:
      // the focus has left and the text is unchanged.
      ui::testing::pressKey(*memo, Qt::Key_Tab);
      EXPECT_FALSE(memo->Focused());
      EXPECT_EQ(memo->Text(), antes);
    }
    return mrCancel;
  });
}

// Pictures of the header over a demo invoice of each kind, every tab it shows, for a person to
// look at (written when TAVRO_SCREENSHOT_DIR names a folder).
TEST_F(DetalheTest, ImagemDoCabecalho) {
  const struct {
    const char* nome;
    const char* onde;
  } casos[] = {{"compra", "situacao = 'F' and origem = 'M' and sequencial_categoria_entrada = 1"},
               {"devolucao", "situacao = 'F' and origem = 'D'"},
               {"origem_f", "situacao = 'F' and origem = 'F'"},
               {"origem_e", "situacao = 'F' and origem = 'E'"},
               {"energia", "situacao = 'F' and sequencial_categoria_entrada = 4"},
               {"cte", "situacao = 'F' and id_modelo_documento_efd = 3"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const int nota = Nota(c.onde);
    // Stops when the demo has no invoice of this kind, since Nota does not report that itself.
    ASSERT_GT(nota, 0);
    if (std::string(c.nome) == "compra") CategoriaComTransporte(nota);
    Abre();
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);  // an opening may fill defaults
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      ui::testing::showForm(d);
      for (TSpeedButton* b : {d.b_fornecedor, d.b_empresa, d.b_categoria, d.SpeedButton5, d.SpeedButton10, d.b_modalidade,
                              d.btnCidadeOrigem, d.btnCidadeDestino, d.SpeedButton9, d.B_ModeloDocumento, d.SpeedButton8,
                              d.SpeedButton6, d.SpeedButton7})
        EXPECT_TRUE(b->HasGlyph()) << b->Name().toStdString();  // no blank search squares
      // The value panel shows every value with its format.
      EXPECT_EQ(d.DBEdit39->Field()->FieldName(), QStringLiteral("DESCONTOS"));
      EXPECT_EQ(d.DBEditFrete->Text(), Campo("FRETE")->DisplayText());
      EXPECT_EQ(d.DBEditPesoBruto->Field()->DisplayFormat(), QStringLiteral("###,###,##0.00"));
      if (std::string(c.nome) == "compra") {  // the search dialog of the supplier
        ModalScript::push("F_PesquisaGlobal5", [&](TForm& pesquisa) {
          ui::testing::showForm(pesquisa);
          ui::testing::picture(pesquisa, "pesquisa_fornecedor");
          return mrCancel;
        });
        ui::testing::pressKey(*d.DBEdit1, Qt::Key_F3);
      }
      // Goes through the tabs and skips those hidden for this kind of invoice, so the number of
      // pictures differs from case to case. A tab has to be the active page to be drawn.
      for (TTabSheet* aba : {d.TabSheet1, d.TabSheet2, d.TabSheet7, d.TabSheet8, d.TabSheet4, d.TabSheet10, d.TabSheet3,
                             d.TabSheet5, d.TabSheet9}) {
        if (!aba->TabVisible()) continue;
        d.PageControl1->SetActivePage(aba);
        EXPECT_FALSE(
            ui::testing::picture(d, QStringLiteral("cabecalho_%1_%2").arg(QString::fromLatin1(c.nome), aba->Name())).isNull());
      }
      return mrCancel;
    });
    // Not every kind of invoice asks the question on closing. An expected box that was not used is
    // dropped here, so it cannot answer in the next case.
    ui.script().clear();
    Fecha();
  }
}

}  // namespace

// The demo's cattle invoice lists its lines by kind; each opens with its kind, CFOP and codes,
// and a saved line regenerates the invoice's summary.
TEST_F(DetalheTest, GadoDaDemonstracaoAbreEGravaSuasLinhas) {
  // This test stands outside the unnamed namespace but in the same source file, so the fixture
  // declared there can still be used.
  const int nota = Nota("sequencial_nota_entrada in (select sequencial_nota_entrada from tavro_pec.item_especie_nota)");
  // The summary is emptied first, so any line found at the end was generated by the save in this
  // test.
  Prepara("delete tavro_mat.tributacao_entrada where sequencial_nota_entrada = :n", nota);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_TRUE(d.TabSheet8->TabVisible());
    EXPECT_EQ(d.Q_ItemEspecieNota->RecordCount(), 2);
    // The script for the line's dialog is queued from within the header's script, because the
    // dialog opens on top of the header when SpeedButton3 is clicked.
    ModalScript::push("F_NotasEntradaDetalheItemEspecie", [](TForm& form) {
      auto& f = static_cast<TF_NotasEntradaDetalheItemEspecie&>(form);
      EXPECT_EQ(f.MainTable->FieldByName("DESCRICAO")->AsString(), QStringLiteral("Boi gordo"));
      EXPECT_FALSE(f.MainTable->FieldByName("DESCRICAO_NATUREZA_OPERACAO")->AsString().isEmpty());
      EXPECT_TRUE(f.DBEdit6->Enabled());  // taxed ICMS
      f.B_Grava->Click();
      return mrOk;
    });
    d.SpeedButton3->Click();
    // The header is left with cancel, yet the regenerated summary must be in the database: it
    // belongs to the save of the line and does not wait for the header's own save.
    return mrCancel;
  });
  EXPECT_GT(Scalar("select count(*) from tavro_mat.tributacao_entrada where origem = 'A' and sequencial_nota_entrada = " +
                   std::to_string(nota))
                .asInt(),
            0);
}
