// The goods item's batches, its cost-object split and the save gate, driven as a user does over
// the demo installation: the batch tab and its grid, the share editor and the close checks,
// and the gate's refusals with the page and control each shows.
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemDistribuicao.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;
using Editor = TF_NotasEntradaDetalheItem;

// Key of the invoice, as NoEditor looks it up in SEQUENCIAL_NOTA_ENTRADA. The save gate's test
// also writes it as a literal 2 when it reads the supplier and the category, so the two must
// change together.
constexpr int kCompraInsumosLotes = 2;
// Material whose item the batch and gate tests open. Several SQL texts below spell it as a literal
// 9, so another value here must be carried into them too.
constexpr int kMaterial = 9;

// Base of the batch, split and gate tests. A test prepares rows with SQL, then NoEditor opens the
// invoice list, the header and the item editor as nested modals and runs the test's step in the
// innermost one. The editor's close checks run after that step returns, so a step must leave data
// that agrees, or queue the refusal's box and a second script for the editor shown again. The
// results are then read back from the tables.
class ItemLoteTest : public entrytest::ModuleTest {
protected:
  // The base fixture comes first because the statements here need what it sets up. The box service
  // is installed last, so that message boxes raised by the forms of a test are answered from the
  // script in `ui`.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro.config_tavro set data_sistema_custo_ne = null");
    Sync();
    ui::SetBoxService(&ui.script());
  }
  // The forms go before the base fixture is torn down, so that none outlives what it was opened
  // on.
  void TearDown() override {
    Fecha();
    ModuleTest::TearDown();
  }
  // Deletes the header before the list and clears both globals. A second call then deletes null
  // pointers, which does nothing, so a test may call it between rounds and TearDown can still call
  // it again. A test that calls NoEditor more than once needs it in between, because NoEditor
  // overwrites F_NotasEntrada with a new form.
  void Fecha() {
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }

  // Opens the invoice's header on the item of `chave` (an item key, or the first item of the
  // material) and runs `passo` in the item editor; `depois` runs on the header afterwards.
  void NoEditor(int nota, const std::string& chave, const std::function<void(Editor&)>& passo,
                const std::function<void(TF_NotasEntradaDetalhe&)>& depois = nullptr) {
    F_NotasEntrada = new TF_NotasEntrada(Application);
    F_NotasEntrada->Show();
    F_NotasEntrada->Combo_Empresa->SetKeyValue(0);
    // The list is limited to January 2026, so an invoice dated outside that month would not be
    // found by the Locate below.
    F_NotasEntrada->AdrockDateTimeEdit1->SetText("01/01/2026");
    F_NotasEntrada->AdrockDateTimeEdit2->SetText("31/01/2026");
    F_NotasEntrada->b_executa->Click();
    // Puts the list on the wanted invoice before the change button is clicked, since the header
    // opens for the current row.
    ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    // The script is pushed before the click that opens the form, because the click does not return
    // until the modal is closed. The item editor's script is nested here for the same reason.
    ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& form) {
      auto& d = static_cast<TF_NotasEntradaDetalhe&>(form);
      const int item = int(Numero(chave));
      // EXPECT and not ASSERT, because ASSERT expands to a plain return and this lambda has to
      // return a modal result. The steps that return void may use ASSERT, but it ends just the
      // step.
      EXPECT_TRUE(d.Q_Item_Entrada->Locate("SEQUENCIAL_ITEM_ENTRADA", item)) << chave;
      ModalScript::push("F_NotasEntradaDetalheItem", [&](TForm& f) {
        auto& e = static_cast<Editor&>(f);
        passo(e);
        // An edit still open is dropped here, so that the close does not ask whether to save the
        // changed record. After a successful save the table is no longer in edit and there is
        // nothing to cancel.
        if (e.MainTable->State() == dsEdit || e.MainTable->State() == dsInsert) e.MainTable->Cancel();
        return mrCancel;
      });
      // Opens the item editor and comes back once it has closed, including any reopening after a
      // refused close. `depois` therefore sees the header with the item editor gone.
      d.b_modifica_item->Click();
      if (depois) depois(d);
      // Drops the header's own edit, so the invoice is left unsaved whatever the item step did.
      F_NotasEntrada->Q_Nota_Entrada->Cancel();
      return mrCancel;
    });
    F_NotasEntrada->B_Altera->Click();
  }

  // Shows the form and takes its picture under `nome`. The check is that a picture came out; its
  // content is not compared here.
  static void Imagem(TForm& f, const char* nome) {
    ui::testing::showForm(f);
    EXPECT_FALSE(ui::testing::picture(f, nome).isNull());
  }

  // Reads one value as a double, for quantities, counts, keys and dates alike. A date comes back
  // as a day number, so adding 1 means the next day.
  double Numero(const std::string& sql) { return Scalar(sql).asDouble(); }
  // Writes a key without decimals for use in SQL: 911.0 gives "911", where std::to_string of the
  // double would give "911.000000". The fraction is cut off, so quantities are written with
  // std::to_string instead.
  static std::string S(double n) { return std::to_string(int64_t(n)); }
  // Runs an action under the application's guard, as an event of the user would run. A refusal
  // that aborts by exception ends inside the guard and the test goes on, so tests that must know
  // whether the action finished set a flag as its last statement.
  static void Guarda(const std::function<void()>& f) { Application->Guard(f); }
  // Returns the text of a query, not a key. It can be given to NoEditor, passed to Numero or
  // placed in other SQL. If the invoice has the material on several items, min picks the lowest
  // key.
  std::string ItemDo(int nota, int material) {
    return "select min(sequencial_item_entrada) from tavro_mat.item_entrada where sequencial_nota_entrada = " + S(nota) +
           " and codigo_material = " + S(material);
  }

  // Holds the expected message boxes and their answers. An expectation must be queued before the
  // step that raises the box, because the box is answered while that step is still running.
  ui::testing::ScriptedUi ui;
};

// ================================================================ batches

// The material is kept by batch, in units and in boxes of 12, and its family takes the purchase
// order's batches: one of 2 boxes waits for the item.
class LoteTest : public ItemLoteTest {
protected:
  // The material's products are replaced by two known ones, 911 with factor 1 and 912 with factor
  // 12, so that the number of generated rows and the totals can be worked out. The key and
  // quantity are read first because the later statements and the tests build on them.
  void SetUp() override {
    ItemLoteTest::SetUp();
    item = S(Numero(ItemDo(kCompraInsumosLotes, kMaterial)));
    // The item's quantity in units, which is what the batch total is compared with after each
    // batch is multiplied by its product's factor.
    quantidade = Numero("select quantidade_und from tavro_mat.item_entrada where sequencial_item_entrada = " + item);
    Exec("update tavro_mat.material set utiliza_lote_validade = 'S', codigo_familia = 1 where codigo_material = 9");
    // Products the demo may already hold for the material would each add a generated batch and
    // upset the expected count.
    Exec("delete tavro_ven.produto where codigo_material = 9");
    Exec("insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, codigo_produto, "
         "descricao, fator_conversao) values (911, 9, 'UN', 'P9-UN', 'Produto 9 avulso', 1)");
    Exec("insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, codigo_produto, "
         "descricao, fator_conversao) values (912, 9, 'CX', 'P9-CX', 'Produto 9 caixa 12', 12)");
    // Ties the item to purchase item 7001. The batch inserted next carries the same number but no
    // item key, so it stays outside the item's list until the generation attaches it. Its 2 boxes
    // are worth 2 x 12 = 24 units.
    Exec("update tavro_mat.item_entrada set id_item_compra = 7001 where sequencial_item_entrada = " + item);
    Exec("insert into tavro_mat.lote_validade (id_lote_validade, sequencial_produto, quantidade, data_validade, "
         "numero_lote_fabrica, documento, referencia, id_item_compra) values (980001, 912, 2, trunc(sysdate) + 90, 'PC-9', "
         "'PC 7001', 'Pedido', 7001)");
  }
  // Sums a column over the item's batches of one product. Product 912 ends up with two rows, the
  // generated one and the order's, so the result for it is not that of a single batch.
  double Lote(const std::string& coluna, int produto) {
    return Numero("select sum(" + coluna + ") from tavro_mat.lote_validade where sequencial_item_entrada = " + item +
                  " and sequencial_produto = " + S(produto));
  }
  // Moves the grid's current column as the user's Tab does.
  static void Coluna(Editor& f, int c) {
    // The move is guarded because leaving a column may post the row, and a refusal or report then
    // aborts the move halfway.
    Guarda([&] { f.DBGrid2->SetSelectedIndex(c); });
  }
  // The item's key as text, ready to be joined into SQL.
  std::string item;
  double quantidade = 0;
};

// The first opening generates the batches; the columns are walked and each post is written at
// once; a total above the item's quantity is written and reported; the close is refused until
// the total matches and then drops the empty batches.
TEST_F(LoteTest, GeracaoColunasGravacaoEFechamento) {
  ASSERT_GT(quantidade, 0);
  // Tomorrow is taken from the database's sysdate and not from the test machine's clock.
  const double amanha = Numero("select trunc(sysdate) + 1 from dual");
  NoEditor(kCompraInsumosLotes, ItemDo(kCompraInsumosLotes, kMaterial), [&](Editor& f) {
    ASSERT_TRUE(f.TabSheet3->TabVisible());
    // Opening the editor does not generate anything; the list fills when the batch page is
    // entered.
    EXPECT_TRUE(f.Q_LoteValidade->IsEmpty());
    f.PageControl1->SetActivePage(f.TabSheet3);
    // The change handler is called directly after the page is set. This is the step that generates
    // the batches, as the list was still empty before it.
    f.PageControl1Change(f.PageControl1);
    // One row per product (the first with the item's quantity) and the order's batch attached.
    ASSERT_EQ(f.Q_LoteValidade->RecordCount(), 3);
    // The first product takes the whole quantity of the item, while the generated row of boxes
    // starts at 0.
    EXPECT_DOUBLE_EQ(Lote("quantidade", 911), quantidade + 0);
    // Counts by the item's key, so the order's batch is found here only after the generation has
    // written that key into it.
    EXPECT_DOUBLE_EQ(Numero("select count(*) from tavro_mat.lote_validade where sequencial_item_entrada = " + item +
                            " and id_item_compra = 7001"), 1);
    EXPECT_EQ(f.DBGrid2->SelectedIndex(), 0);
    EXPECT_TRUE(f.DBGrid2->Columns()->Items(7)->Visible());
    EXPECT_TRUE(f.b_ModificaLote->Enabled());
    // The total is in units: quantidade x 1 for product 911, 0 x 12 for the generated boxes and 2
    // x 12 for the order's batch, which gives quantidade + 24.
    EXPECT_NEAR(f.Q_TotalLote->Fields()[0]->AsFloat(), quantidade + 24, 1e-9);
    EXPECT_EQ(f.DBTextTotalLote->Caption(), FormatFloat("###,###,##0.000", quantidade + 24));
    Imagem(f, "item_entrada_lote_validade");

    // The boxes' row, completed column by column: it posts once quantity, date and number are in.
    ASSERT_TRUE(f.Q_LoteValidade->Locate("SEQUENCIAL_PRODUTO;QUANTIDADE", std::vector<Variant>{912, 0}));
    // Product 912 has two rows by now. The one with quantity 0 and no purchase item is the
    // generated one, which the steps below fill in.
    ASSERT_TRUE(f.Q_LoteValidade->FieldByName("ID_ITEM_COMPRA")->IsNull());
    f.b_ModificaLote->Click();
    // In this grid column 4 is the quantity, 5 the validity date, 6 the batch number and 8 the
    // last one. Each field is set while its column is current, and the next move is what triggers
    // the attempt to post.
    Coluna(f, 4);
    f.Q_LoteValidade->FieldByName("QUANTIDADE")->SetAsFloat(1);
    Coluna(f, 5);
    f.Q_LoteValidade->FieldByName("DATA_VALIDADE")->SetAsDateTime(TDateTime(amanha));
    Coluna(f, 6);
    EXPECT_EQ(f.Q_LoteValidade->State(), dsEdit);  // the number is still missing
    f.Q_LoteValidade->FieldByName("NUMERO_LOTE_FABRICA")->SetAsString("L-912");
    Coluna(f, 8);
    // One more box makes the total quantidade + 24 + 12 = quantidade + 36, above the item's
    // quantity, so the post in the next move raises this report.
    ui.expectBox("Quantidade do Lote não pode ser maior que a Quantidade da Nota !", mrOk);
    Coluna(f, 0);  // leaving the last column posts the row; the report ends the move
    EXPECT_EQ(f.Q_LoteValidade->State(), dsBrowse);
    // The report aborts the move after the row was written, so the grid stays on the last column
    // though column 0 was asked for.
    EXPECT_EQ(f.DBGrid2->SelectedIndex(), 8);
    // One box typed now plus the two of the order's batch.
    EXPECT_DOUBLE_EQ(Lote("quantidade", 912), 1 + 2);  // written though it is too much
    EXPECT_NEAR(f.Q_TotalLote->Fields()[0]->AsFloat(), quantidade + 36, 1e-9);

    // The close is refused while the total differs; bringing the batches to the quantity lets it
    // close, and the empty one left by the generation goes.
    ui.expectBox("Quantidade da Nota divergente da Quantidade do Lote!", mrOk);
    // A refused close shows the editor again as a new modal, so it needs a script of its own. It
    // has to be pushed before the step returns, since the close comes right after.
    ModalScript::push("F_NotasEntradaDetalheItem", [&](TForm& again) {
      auto& g = static_cast<Editor&>(again);
      EXPECT_EQ(g.MainTable->State(), dsEdit);
      // Zeroes both rows of product 912, the order's batch included; the next statement then gives
      // that batch 1 box. With quantidade - 12 on product 911 the total is (quantidade - 12) + 1 x
      // 12 = quantidade, and one empty row is left for the close to drop.
      Exec("update tavro_mat.lote_validade set quantidade = 0 where sequencial_item_entrada = " + item +
           " and sequencial_produto = 912");
      Exec("update tavro_mat.lote_validade set quantidade = 1 where id_lote_validade = 980001");
      Exec("update tavro_mat.lote_validade set quantidade = " + std::to_string(quantidade - 12) +
           " where sequencial_item_entrada = " + item + " and sequencial_produto = 911");
      // The refusal left the item in edit. Cancelling it lets the second close go by without the
      // question about unsaved changes.
      g.MainTable->Cancel();
      return mrCancel;
    });
  });
  // What remains is the row of product 911 and the order's batch with its 1 box.
  EXPECT_EQ(Numero("select count(*) from tavro_mat.lote_validade where sequencial_item_entrada = " + item), 2);
  EXPECT_EQ(Numero("select count(*) from tavro_mat.lote_validade where quantidade = 0 and sequencial_item_entrada = " +
                   item), 0);
}

// One row per check before a batch is posted, with the column it selects; tomorrow passes.
TEST_F(LoteTest, ChecagensAntesDeGravarUmLote) {
  const double hoje = Numero("select trunc(sysdate) from dual");
  // The item gets a batch in advance, so entering the page generates nothing. It holds the full
  // quantity, which also keeps the total right when the editor closes, but has neither a date nor
  // a batch number.
  Exec("insert into tavro_mat.lote_validade (id_lote_validade, sequencial_item_entrada, sequencial_produto, quantidade) "
       "values (980002, " + item + ", 911, " + std::to_string(quantidade) + ")");
  struct Caso {
    const char* nome;
    double quantidade;
    double validade;  // days after today; below -100: none
    const char* lote;
    const char* mensagem;
    // Column the refusal must select; the accepted row does not use it.
    int coluna;
  };
  // Each refused row breaks one rule and keeps the other fields valid, so the message can come
  // from that rule alone. The accepted row stands last because it is the one that writes, and it
  // uses the full quantity so that the close finds the total in step.
  const Caso casos[] = {
      {"quantidade zero", 0, 1, "L1", "Quantidade do Lote não pode ser zero! ", 4},
      {"sem validade", 1, -1000, "L1", "Data de Validade não pode ser nula! ", 5},
      {"sem numero", 1, 1, "", "Número do Lote não pode ser nulo! ", 6},
      {"vence hoje", 1, 0, "L1", "Data de Validade tem que ser maior que a Data Atual !", 5},
      {"vence amanha", quantidade, 1, "L1", nullptr, 0},
  };
  NoEditor(kCompraInsumosLotes, ItemDo(kCompraInsumosLotes, kMaterial), [&](Editor& f) {
    f.PageControl1->SetActivePage(f.TabSheet3);
    f.PageControl1Change(f.PageControl1);
    ASSERT_EQ(f.Q_LoteValidade->RecordCount(), 1);  // the item had its batch: nothing generated
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      // Starts from a column that no check selects, so that finding column 4, 5 or 6 afterwards
      // shows that the refusal moved the grid.
      Coluna(f, 2);
      f.b_ModificaLote->Click();
      f.Q_LoteValidade->FieldByName("QUANTIDADE")->SetAsFloat(c.quantidade);
      // The value -1000 stands for no date and clears the field; other values are added to today,
      // so 0 is today and 1 is tomorrow.
      if (c.validade < -100)
        f.Q_LoteValidade->FieldByName("DATA_VALIDADE")->Clear();
      else
        f.Q_LoteValidade->FieldByName("DATA_VALIDADE")->SetAsDateTime(TDateTime(hoje + c.validade));
      f.Q_LoteValidade->FieldByName("NUMERO_LOTE_FABRICA")->SetAsString(c.lote);
      if (c.mensagem) ui.expectBox(c.mensagem, mrOk);
      // The check runs before the post and aborts it, which the guard absorbs. The row then stays
      // in edit with the wrong field selected.
      Guarda([&] { f.Q_LoteValidade->Post(); });
      if (c.mensagem) {
        EXPECT_EQ(f.Q_LoteValidade->State(), dsEdit);
        EXPECT_EQ(f.DBGrid2->SelectedIndex(), c.coluna);
        // Drops the refused values, so the next case starts again from the stored batch.
        f.Q_LoteValidade->Cancel();
      } else {
        EXPECT_EQ(f.Q_LoteValidade->State(), dsBrowse);
      }
    }
  });
  // The last case was the only one posted, so the stored row carries its number and tomorrow's
  // date.
  EXPECT_EQ(Scalar("select numero_lote_fabrica from tavro_mat.lote_validade where id_lote_validade = 980002").asText(), "L1");
  EXPECT_DOUBLE_EQ(Numero("select data_validade from tavro_mat.lote_validade where id_lote_validade = 980002"), hoje + 1);
}

// Leaving the last column of a row without a product drops that row; an empty list stays put.
TEST_F(LoteTest, UltimaColunaSemProdutoExcluiALinha) {
  // This batch holds the full quantity, so the total agrees at the close once the row without a
  // product is gone.
  Exec("insert into tavro_mat.lote_validade (id_lote_validade, sequencial_item_entrada, sequencial_produto, quantidade) "
       "values (980003, " + item + ", 911, " + std::to_string(quantidade) + ")");
  Exec("insert into tavro_mat.lote_validade (id_lote_validade, sequencial_item_entrada, sequencial_produto, quantidade) "
       "values (980004, " + item + ", null, 0)");
  NoEditor(kCompraInsumosLotes, ItemDo(kCompraInsumosLotes, kMaterial), [&](Editor& f) {
    f.PageControl1->SetActivePage(f.TabSheet3);
    f.PageControl1Change(f.PageControl1);
    ASSERT_EQ(f.Q_LoteValidade->RecordCount(), 2);
    ASSERT_TRUE(f.Q_LoteValidade->Locate("ID_LOTE_VALIDADE", 980004));
    // The row is dropped on leaving the last column, so the grid must first stand on column 8
    // before it goes to 0.
    Coluna(f, 8);
    Coluna(f, 0);
    EXPECT_EQ(f.Q_LoteValidade->RecordCount(), 1);
    EXPECT_EQ(f.Q_LoteValidade->FieldByName("ID_LOTE_VALIDADE")->AsInteger(), 980003);
  });
}

// A received invoice (origin R) disables the modify button and writes only the validity date.
TEST_F(LoteTest, OrigemRGravaSoAValidade) {
  // The key is looked up by the invoice's number. NoEditor needs the key, while 40001 is the
  // number of the document.
  const int recebida = int(Numero("select sequencial_nota_entrada from tavro_mat.nota_entrada where nota_entrada = 40001"));
  const std::string chave = ItemDo(recebida, kMaterial);
  const std::string seu = S(Numero(chave));
  // `quantidade` was read in SetUp from the item of the other invoice. The close check passes here
  // only if this item has the same quantity.
  Exec("insert into tavro_mat.lote_validade (id_lote_validade, sequencial_item_entrada, sequencial_produto, quantidade, "
       "numero_lote_fabrica) values (980005, " + seu + ", 911, " + std::to_string(quantidade) + ", 'R-1')");
  const double amanha = Numero("select trunc(sysdate) + 1 from dual");
  NoEditor(recebida, chave, [&](Editor& f) {
    EXPECT_FALSE(f.b_ModificaLote->Enabled());
    f.PageControl1->SetActivePage(f.TabSheet3);
    f.PageControl1Change(f.PageControl1);
    // Checked again after the page is entered, because the page change could have set the button's
    // state anew.
    EXPECT_FALSE(f.b_ModificaLote->Enabled());
    // With the button disabled the dataset is put in edit directly. The halved quantity typed next
    // is there to prove that it does not reach the table.
    f.Q_LoteValidade->Edit();
    f.Q_LoteValidade->FieldByName("QUANTIDADE")->SetAsFloat(quantidade / 2);
    f.Q_LoteValidade->FieldByName("DATA_VALIDADE")->SetAsDateTime(TDateTime(amanha));
    // Emptied just before the post, so that the statements examined below belong to it.
    db->clearLog();
    Guarda([&] { f.Q_LoteValidade->Post(); });
    // Without this flag the loop would pass in silence if no such update had been sent.
    bool escrito = false;
    for (const std::string& s : Statements())
      if (s.find("UPDATE /*PRG# 6775*/ TAVRO_MAT.LOTE_VALIDADE") != std::string::npos) {
        escrito = true;
        // The whole text is compared, so a further column in the SET list would fail the test. The
        // row is found by the old value of its key.
        EXPECT_EQ(s, "UPDATE /*PRG# 6775*/ TAVRO_MAT.LOTE_VALIDADE SET DATA_VALIDADE = :DATA_VALIDADE\n"
                     " WHERE ID_LOTE_VALIDADE = :OLD_ID_LOTE_VALIDADE");
      }
    EXPECT_TRUE(escrito);
    // The batch keeps its quantity, so the close finds the total in step.
    f.Q_LoteValidade->Close();
    // Reopening reads the stored quantity again in place of the halved one typed above.
    f.Q_LoteValidade->Open();
  });
  EXPECT_DOUBLE_EQ(Numero("select quantidade from tavro_mat.lote_validade where id_lote_validade = 980005"), quantidade);
  EXPECT_DOUBLE_EQ(Numero("select data_validade from tavro_mat.lote_validade where id_lote_validade = 980005"), amanha);
}

// ================================================================ cost-object split

// The demo's purchase copied under a category that requires every item's split (40003): its
// first item (a fuel of the fleet) has shares that agree, one of an unknown commitment and one
// in another warehouse; the second has none.
class RateioTest : public ItemLoteTest {
protected:
  // The added codes 3101 to 3103 let the cases with the unified chart use an account where the
  // plain chart has a commitment. The two item strings are query texts and not keys, to be
  // resolved with Numero or handed to NoEditor.
  void SetUp() override {
    ItemLoteTest::SetUp();
    // Commitments whose codes are the accounts of the unified chart.
    for (const char* valores : {"3101, 'Compra de gado (conta)'", "3102, 'Insumos de produção (conta)'",
                                "3103, 'Despesas administrativas (conta)'"})
      Exec(std::string("insert into tavro_ger.empenho (codigo_empenho, descricao, codigo_grupo_empenho) values (") +
           valores + ", 1)");
    nota = int(Numero("select sequencial_nota_entrada from tavro_mat.nota_entrada where nota_entrada = 40003"));
    // Takes the lowest item key that is not of material 6. `segundo` embeds this query and takes
    // the next higher key, without the material filter.
    primeiro = "select min(sequencial_item_entrada) from tavro_mat.item_entrada where sequencial_nota_entrada = " +
               S(nota) + " and codigo_material <> 6";
    segundo = "select min(sequencial_item_entrada) from tavro_mat.item_entrada where sequencial_nota_entrada = " + S(nota) +
              " and sequencial_item_entrada > (" + primeiro + ")";
  }
  // Edits the current share in its editor: `passo` acts there and says whether to save.
  void NaParcela(Editor& f, int id, const std::function<bool(TF_NotasEntradaDetalheItemObjetoCustoDetalhe&)>& passo) {
    ASSERT_TRUE(f.Q_Objeto_Custo_Empenho->Locate("ID_OBJETO_CUSTO_ITEM_ENTRADA", id));
    ModalScript::push("F_NotasEntradaDetalheItemObjetoCustoDetalhe", [&](TForm& form) {
      auto& e = static_cast<TF_NotasEntradaDetalheItemObjetoCustoDetalhe&>(form);
      if (passo(e)) {
        Guarda([&] { e.B_Grava->Click(); });
        // The state tells the outcome: back to browse means the share was saved. After a refusal
        // it is still in edit, and the code below cancels it so that the editor can close.
        if (e.MainTable->State() == dsBrowse) return mrOk;  // refused: the share stays in edit
      }
      e.MainTable->Cancel();
      return mrCancel;
    });
    f.b_modify_obj_custo_empenho->Click();
  }
  int nota = 0;
  // Texts of the queries for the two items' keys.
  std::string primeiro, segundo;
};

// The list, its totals over every warehouse, the editor's show for a fuel with the asset panel,
// and the close: accepted when the shares agree, refused without shares, not checked at value 0.
TEST_F(RateioTest, ListaTotaisEFechamento) {
  const std::string item = S(Numero(primeiro));
  // Shares 501 and 502 are the two the list shows. The totals go beyond them: share 504 brings
  // another 15, hence the valor + 15 expected below.
  const double valor = Numero("select sum(valor) from tavro_mat.objeto_custo_item_entrada where id_objeto_custo_item_entrada in (501, 502)");
  NoEditor(nota, primeiro, [&](Editor& f) {
    EXPECT_TRUE(f.TabSheet2->TabVisible());
    // The unknown commitment is not listed; the other warehouse's share is not the item's.
    EXPECT_EQ(f.Q_Objeto_Custo_Empenho->RecordCount(), 2);
    EXPECT_TRUE(f.b_modify_obj_custo_empenho->Enabled());
    EXPECT_EQ(f.DBGrid1->Columns()->ByFieldName("CODIGO_EMPENHO")->Title()->Caption(), QStringLiteral("Empenho"));
    // The total covers every warehouse, so it is higher than the sum of the shares listed for the
    // item.
    EXPECT_DOUBLE_EQ(f.Q_Total_Custo->FieldByName("VALOR_DISTRIBUIDO")->AsFloat(), valor + 15);
    f.PageControl1->SetActivePage(f.TabSheet2);
    Imagem(f, "item_entrada_distribuicao");
    NaParcela(f, 501, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& e) {
      EXPECT_EQ(e.Caption(), QStringLiteral("Detalhes da Distribuição Financeira"));
      EXPECT_TRUE(e.pnlbem->Visible());
      EXPECT_TRUE(e.GroupBox2->Visible());
      EXPECT_EQ(e.Height(), 358);
      EXPECT_EQ(e.LabelEmpenho->Caption(), QStringLiteral("Empenho"));
      EXPECT_EQ(e.DBTextDistribuido->Caption(), FormatFloat(",0.00", valor + 15));
      EXPECT_EQ(e.DBTextBem->Caption(), QStringLiteral("Caminhão Volvo FH 540"));
      Imagem(e, "item_entrada_objeto_custo_detalhe");
      // Leaving the value reads the totals again.
      Exec("update tavro_mat.objeto_custo_item_entrada set valor = valor + 1 where id_objeto_custo_item_entrada = 504");
      // The table was changed behind the editor's back. The caption going from valor + 15 to valor
      // + 16 shows that the exit queries the totals again and does not work them out from the
      // fields on screen.
      e.DBEdit3Exit(e.DBEdit3);
      EXPECT_EQ(e.DBTextDistribuido->Caption(), FormatFloat(",0.00", valor + 16));
      return false;
    });
  });
  // The first forms must be gone before NoEditor creates the next ones over the same globals.
  Fecha();
  // The second item has no share: the close is refused with both texts, then allowed at value 0.
  const std::string dois = S(Numero(segundo));
  NoEditor(nota, segundo, [&](Editor& f) {
    EXPECT_TRUE(f.Q_Objeto_Custo_Empenho->IsEmpty());
    // With no share to stand on there is nothing to modify, unlike the first item, where the
    // button is enabled.
    EXPECT_FALSE(f.b_modify_obj_custo_empenho->Enabled());
    // A pattern is used because the invoice's value is not known to the test: the split total must
    // read 0,00, while the other number may be any with two decimals. It is queued here because
    // the close that raises the box follows this step.
    ui.expectBox(QRegularExpression(QStringLiteral("^O total do rateio custo \\( 0,00 \\) não confere com o \\n"
                                                   "valor da nota \\( [0-9.]+,[0-9]{2} \\) !$")),
                 mrOk);
    ModalScript::push("F_NotasEntradaDetalheItem", [&](TForm& again) {
      auto& g = static_cast<Editor&>(again);
      EXPECT_EQ(g.MainTable->State(), dsEdit);
      // With a value of 0 the close no longer compares the shares. The edit is deliberately not
      // cancelled, so the close asks about the changed record, and the No queued next drops the 0.
      g.MainTable->FieldByName("VALOR_MERCADORIA")->SetAsFloat(0);
      ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);  // the goods value typed is dropped
      return mrCancel;
    });
  });
  (void)item;
  (void)dois;
}

// The share editor's exits under the plain chart, under "METODO_C" and under the unified chart:
// one row per refusal, and the values each accepted exit writes.
TEST_F(RateioTest, SaidasDaParcela) {
  // One row is one exit of one field: the configuration to set, the value to put in the field,
  // then either the refusal expected or the field that the exit fills in.
  struct Caso {
    const char* nome;
    const char* configuracao;  // calculo_faturamento, plano_contas_unificado
    int unificado;
    const char* campo;
    double valor;
    const char* mensagem;  // null: accepted
    const char* descricao;  // field written, with its expected text ("" none)
    const char* escrito;
  };
  // Object 20 shows the charts' difference: refused for the commitment of share 501 under the
  // plain chart, accepted with its description under "METODO_C". The last row has both a message
  // and a written field: the exit of asset 201 fills in the asset's description first and is then
  // refused over the asset's object.
  const Caso casos[] = {
      {"objeto do empenho", nullptr, 0, "CODIGO_OBJETO_CUSTO", 10, nullptr, "DESCRICAO_OBJETO_CUSTO", "Abate"},
      {"objeto fora do empenho", nullptr, 0, "CODIGO_OBJETO_CUSTO", 20,
       "Objeto Custo não cadastrado ou não permitido para o usuário!", nullptr, nullptr},
      {"objeto fora do empenho, metodo C", "METODO_C", 0, "CODIGO_OBJETO_CUSTO", 20, nullptr, "DESCRICAO_OBJETO_CUSTO",
       "Embalagem e expedição"},
      {"objeto inativo, metodo C", "METODO_C", 0, "CODIGO_OBJETO_CUSTO", 50, "Objeto de Custo não esta Ativo!!", nullptr,
       nullptr},
      {"empenho sem objeto do usuario", nullptr, 0, "CODIGO_EMPENHO", 97,
       "Empenho não cadastrado ou não permitido para o usuário!", nullptr, nullptr},
      {"empenho inativo, metodo C", "METODO_C", 0, "CODIGO_EMPENHO", 97, "Empenho Desativado!!", nullptr, nullptr},
      {"empenho nao financeiro, metodo C", "METODO_C", 0, "CODIGO_EMPENHO", 98, "Empenho não ativado para Financeiro!!",
       nullptr, nullptr},
      {"conta de um objeto", nullptr, 1, "CODIGO_EMPENHO", 3101, nullptr, "CODIGO_OBJETO_CUSTO", "10"},
      {"conta sem centro de custo", nullptr, 1, "CODIGO_EMPENHO", 3103, nullptr, "CODIGO_OBJETO_CUSTO", ""},
      {"bem inexistente", nullptr, 0, "CODIGO_BEM", 999, "ATENÇÃO: O Bem não foi localizado !", nullptr, nullptr},
      {"bem fora do grupo", nullptr, 0, "CODIGO_BEM", 103, "ATENÇÃO: O Bem não foi localizado !", nullptr, nullptr},
      {"bem inativo da filial", nullptr, 0, "CODIGO_BEM", 102,
       "ATENÇÃO: O Bem encontra-se Inativo no sistema. Verifique!", nullptr, nullptr},
      {"bem copia seu objeto", nullptr, 0, "CODIGO_BEM", 101, nullptr, "CODIGO_OBJETO_CUSTO", "10"},
      {"objeto do bem fora do empenho", nullptr, 0, "CODIGO_BEM", 201,
       "Objeto Custo não cadastrado ou não permitido para o usuário!", "DESCRICAO_BEM", "Caldeira a lenha 2 t/h"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Both settings are written in every round, because the previous round's values are still in
    // the table. This comes before NoEditor so that the forms are opened under the new
    // configuration. A missing method is written as an unquoted null.
    Exec(std::string("update tavro.config_tavro set calculo_faturamento = ") +
         (c.configuracao ? std::string("'") + c.configuracao + "'" : "null") +
         ", plano_contas_unificado = " + std::to_string(c.unificado));
    NoEditor(nota, primeiro, [&](Editor& f) {
      NaParcela(f, 501, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& e) {
        EXPECT_EQ(e.LabelEmpenho->Caption(), c.unificado ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
        // Picks the control whose exit belongs to the field under test; a name other than the two
        // compared here falls to the object's edit.
        TDBEdit* edit = std::string(c.campo) == "CODIGO_EMPENHO" ? e.DBEdit2
                        : std::string(c.campo) == "CODIGO_BEM"   ? e.DBEdit4
                                                                 : e.DBEdit1;
        // The value goes straight into the field, not through the control, so no exit happens by
        // itself and the handler is called below.
        e.MainTable->FieldByName(c.campo)->SetAsFloat(c.valor);
        if (c.mensagem) ui.expectBox(c.mensagem, mrOk);
        // Stays false if the exit aborts, since the assignment after the handler is then skipped.
        bool passou = false;
        Guarda([&] {
          edit->OnExit(edit);
          passou = true;
        });
        EXPECT_EQ(passou, c.mensagem == nullptr);
        if (c.descricao) EXPECT_EQ(e.MainTable->FieldByName(c.descricao)->AsString(), QString::fromUtf8(c.escrito));
        // Account 3101 leads to a single object, 10, so the exit fills it in and locks the
        // object's edit.
        if (std::string(c.nome) == "conta de um objeto") EXPECT_TRUE(e.DBEdit1->ReadOnly());
        // Nothing is saved, so share 501 is the same at the start of each round.
        return false;
      });
    });
    Fecha();
  }
}

// The three searches of the share editor under both charts: what each offers, and the chosen
// code taken with its exit.
TEST_F(RateioTest, PesquisasDaParcela) {
  struct Caso {
    const char* nome;
    int unificado;
    int parcela;
    const char* botao;  // objeto, empenho, bem
    const char* coluna;
    int escolhido;
    // Number of rows the search must list, which shows that its filter worked and not merely that
    // the chosen row is there.
    int oferecidos;
    const char* campo;
    const char* escrito;
  };
  // Under the plain chart the object search of share 501 offers 1 row, object 10; account 3102
  // offers 2, among them 20. Asset 201 is chosen on share 502, where its object 20 is accepted. On
  // share 501 the same asset is refused in the exits' test, because 20 is outside that commitment.
  const Caso casos[] = {
      {"objetos do empenho", 0, 501, "objeto", "Código", 10, 1, "DESCRICAO_OBJETO_CUSTO", "Abate"},
      {"empenhos do usuario", 0, 501, "empenho", "Código Empenho", 2, 2, "DESCRICAO_EMPENHO", "Insumos de produção"},
      {"contas folha", 1, 501, "empenho", "Conta Contábil", 3102, 3, "DESCRICAO_EMPENHO", "Insumos de produção (conta)"},
      {"objetos da conta", 1, 502, "objeto", "Código", 20, 2, "DESCRICAO_OBJETO_CUSTO", "Embalagem e expedição"},
      {"bens ativos", 0, 502, "bem", "Código", 201, 3, "CODIGO_OBJETO_CUSTO", "20"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("update tavro.config_tavro set calculo_faturamento = null, plano_contas_unificado = " + std::to_string(c.unificado));
    // The unified chart needs an account on the share, and the object search depends on it, so
    // share 502 is moved to account 3102 before the editor opens.
    if (c.unificado && c.parcela == 502)
      Exec("update tavro_mat.objeto_custo_item_entrada set codigo_empenho = 3102 where id_objeto_custo_item_entrada = 502");
    NoEditor(nota, primeiro, [&](Editor& f) {
      EXPECT_EQ(f.DBGrid1->Columns()->Items(2)->Title()->Caption(),
                c.unificado ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
      NaParcela(f, c.parcela, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& e) {
        // Starts at -1, so that a search that did not open is told apart from one that offered
        // nothing.
        int oferecidos = -1;
        ModalScript::push("F_PesquisaGlobal", [&](TForm& form) {
          TQuery& q = *dynamic_cast<TF_PesquisaGlobal&>(form).Query;
          oferecidos = q.RecordCount();
          // Places the search on the wanted row by its column title; closing with mrOk then takes
          // that row as the choice.
          EXPECT_TRUE(q.Locate(QString::fromUtf8(c.coluna), c.escolhido));
          return mrOk;
        });
        TSpeedButton* b = std::string(c.botao) == "objeto"    ? e.b_objeto_custo
                          : std::string(c.botao) == "empenho" ? e.b_empenho
                                                              : e.b_equipamento;
        Guarda([&] { b->Click(); });
        EXPECT_EQ(oferecidos, c.oferecidos);
        // The field read is not the code chosen but one that the exit fills in after it, so this
        // covers both the choice and its exit.
        EXPECT_EQ(e.MainTable->FieldByName(c.campo)->AsString(), QString::fromUtf8(c.escrito));
        return false;
      });
    });
    // Takes share 502 off account 3102 for the rounds that follow; in rounds that did not move it,
    // it writes the same 2 again.
    Exec("update tavro_mat.objeto_custo_item_entrada set codigo_empenho = 2 where id_objeto_custo_item_entrada = 502");
    Fecha();
  }
}

// A share saved from its editor under each chart; the checks of the post under the unified one.
TEST_F(RateioTest, GravacaoDaParcela) {
  struct Caso {
    const char* nome;
    const char* metodo;
    int unificado;
    double empenho, objeto, valor;
    const char* mensagem;
  };
  // Account 3102 is accepted with object 20 and refused with object 50. Commitment 1 with object
  // 10 is saved under the plain chart but refused under the unified one, where 1 is not an
  // account.
  const Caso casos[] = {
      {"plano simples", nullptr, 0, 1, 10, 11.11, nullptr},
      {"metodo C", "METODO_C", 0, 2, 20, 22.22, nullptr},
      {"plano unificado", nullptr, 1, 3102, 20, 33.33, nullptr},
      {"objeto fora da conta", nullptr, 1, 3102, 50, 1,
       "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "},
      {"empenho que nao e conta", nullptr, 1, 1, 10, 1,
       "Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no cadastro de Plano de "
       "Contas! "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(std::string("update tavro.config_tavro set calculo_faturamento = ") +
         (c.metodo ? std::string("'") + c.metodo + "'" : "null") + ", plano_contas_unificado = " +
         std::to_string(c.unificado));
    // Read before the editor opens, so that the share's value can be put back before the close.
    const double antes = Numero("select valor from tavro_mat.objeto_custo_item_entrada where id_objeto_custo_item_entrada = 502");
    NoEditor(nota, primeiro, [&](Editor& f) {
      NaParcela(f, 502, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& e) {
        // The fields are set without running their exits, so a refusal here comes from the checks
        // of the save itself.
        e.MainTable->FieldByName("CODIGO_EMPENHO")->SetAsFloat(c.empenho);
        e.MainTable->FieldByName("CODIGO_OBJETO_CUSTO")->SetAsFloat(c.objeto);
        e.MainTable->FieldByName("VALOR")->SetAsFloat(c.valor);
        if (c.mensagem) ui.expectBox(c.mensagem, mrOk);
        return true;
      });
      // The refused values are dropped here too if the list is still in edit, or the close would
      // work on them.
      if (c.mensagem && f.Q_Objeto_Custo_Empenho->State() != dsBrowse) f.Q_Objeto_Custo_Empenho->Cancel();
      // Shares that no longer agree with the item keep it open: put them back for the close.
      Exec("update tavro_mat.objeto_custo_item_entrada set valor = " + std::to_string(antes) +
           " where id_objeto_custo_item_entrada = 502");
    });
    const std::string onde = " from tavro_mat.objeto_custo_item_entrada where id_objeto_custo_item_entrada = 502";
    // The commitment and the object are compared but not the value, which was already put back for
    // the close.
    if (!c.mensagem) {
      EXPECT_DOUBLE_EQ(Numero("select codigo_empenho" + onde), c.empenho);
      EXPECT_DOUBLE_EQ(Numero("select codigo_objeto_custo" + onde), c.objeto);
    } else {
      EXPECT_NE(Numero("select codigo_objeto_custo" + onde), c.objeto == 50 ? 50 : -1);
    }
    Fecha();
  }
}

// ================================================================ save gate

// One row per refusal of the gate, with the page and control it shows; the others pass.
TEST_F(ItemLoteTest, PortaoDoItemPorCaso) {
  const std::string item = S(Numero(ItemDo(kCompraInsumosLotes, kMaterial)));
  const std::string fornecedor =
      S(Numero("select codigo_fornecedor from tavro_mat.nota_entrada where sequencial_nota_entrada = 2"));
  const std::string categoria =
      S(Numero("select sequencial_categoria_entrada from tavro_mat.nota_entrada where sequencial_nota_entrada = 2"));
  // `pagina` and `controle` are functions because the pages and controls exist only once the
  // editor is open. Empty `preparo` and `desfaz` mean that no other row is touched.
  struct Caso {
    const char* nome;
    const char* linha;    // SET of the item row
    const char* preparo;  // other rows, undone by `desfaz`
    const char* desfaz;
    const char* mensagem;  // null: saved
    std::function<TTabSheet*(Editor&)> pagina;
    std::function<TWinControl*(Editor&)> controle;
  };
  // A null result means that the case does not check the page or the control. The return type is
  // spelled out because nullptr alone would not give the pointer type.
  const auto semPagina = [](Editor&) -> TTabSheet* { return nullptr; };
  const auto semControle = [](Editor&) -> TWinControl* { return nullptr; };
  // The statements are kept in named strings because the cases hold pointers into them through
  // c_str(); a temporary would be gone before the loop runs.
  const std::string remessa = "update tavro_mat.categoria_nota_entrada set realizar_apontamento_ret_rem = 1 where "
                              "sequencial_categoria_entrada = " + categoria;
  const std::string semRemessa = "update tavro_mat.categoria_nota_entrada set realizar_apontamento_ret_rem = 0 where "
                                 "sequencial_categoria_entrada = " + categoria;
  const std::string dupla = "update tavro_mat.fornecedor set forma_calculo_difal = 'D' where codigo_fornecedor = " + fornecedor;
  const std::string unica = "update tavro_mat.fornecedor set forma_calculo_difal = 'U' where codigo_fornecedor = " + fornecedor;
  // The deferred percentage is tried at its limits: 0 and 100 are saved, -0.01 and 100.01 are
  // refused. The rows for ST with credit build on each other: base 0 asks for the base, base 100
  // with rate 0 for the rate, base 100 with rate 18 and value 0 for the value, which shows the
  // order of the checks. For retained ST a value of 0 is refused but -1 is saved, so the check is
  // for zero and not for the sign.
  const Caso casos[] = {
      {"diferido 0", "codigo_situacao_tributaria = '051', icms_diferido = 0", "", "", nullptr, semPagina, semControle},
      {"diferido 100", "codigo_situacao_tributaria = '051', icms_diferido = 100", "", "", nullptr, semPagina, semControle},
      {"diferido 100,01", "codigo_situacao_tributaria = '051', icms_diferido = 100.01", "", "",
       "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!", semPagina, semControle},
      {"diferido -0,01", "codigo_situacao_tributaria = '051', icms_diferido = -0.01", "", "",
       "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!", semPagina,
       semControle},
      {"st com credito sem base", "icms = 12, codigo_situacao_tributaria = '010', base_calculo_icms_st = 0", "", "",
       "Informe Base Calculo ICMS ST ", [](Editor& f) { return f.tsICMSST; },
       [](Editor& f) -> TWinControl* { return f.DBEditBaseST; }},
      {"st com credito sem aliquota", "icms = 12, codigo_situacao_tributaria = '010', base_calculo_icms_st = 100, aliquota_icms_st = 0",
       "", "", "Informe Aliquota ICMS ST ", [](Editor& f) { return f.tsICMSST; },
       [](Editor& f) -> TWinControl* { return f.DBEditAliquotaST; }},
      {"st com credito sem valor",
       "icms = 12, codigo_situacao_tributaria = '010', base_calculo_icms_st = 100, aliquota_icms_st = 18, valor_icms_st = 0", "", "",
       "Informe Valor ICMS ST ", [](Editor& f) { return f.tsICMSST; },
       [](Editor& f) -> TWinControl* { return f.DBEditValorST; }},
      {"st retido sem formato", "valor_icms_st = 5, formato_icms_st_retido = null", "", "",
       "Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é Obrigatório Informar o Formato!",
       [](Editor& f) { return f.tsICMSST; },
       [](Editor& f) { return dynamic_cast<TWinControl*>(f.ControleGate("DBLCBFormatoICMSST")); }},
      {"st apurado sem base", "valor_icms_st = 5, formato_icms_st_retido = 2, base_calculo_icms_st_retido = 0, "
       "aliquota_icms_st_retido = 18, valor_icms_st_retido = 5", "", "",
       "Quando ICMS ST Sem Aproveitamento de Crédito e Formato ICMS/ST Apurado no Momento da Entrada no Estabecimento, é "
       "Obrigatório Informar Base de Calculo, Aliquota e Valor!",
       [](Editor& f) { return f.tsICMSST; },
       [](Editor& f) { return dynamic_cast<TWinControl*>(f.ControleGate("DBLCBFormatoICMSST")); }},
      {"st retido sem valor", "valor_icms_st = 5, formato_icms_st_retido = 1, valor_icms_st_retido = 0", "", "",
       "Quando ICMS ST Sem Aproveitamento de Crédito for informado o Formato, é Obrigatório Informar o valor de ICMS ST!",
       [](Editor& f) { return f.tsICMSST; },
       [](Editor& f) { return dynamic_cast<TWinControl*>(f.ControleGate("DBLCBFormatoICMSST")); }},
      {"st retido negativo", "valor_icms_st = 5, formato_icms_st_retido = 1, valor_icms_st_retido = -1", "", "", nullptr,
       semPagina, semControle},
      {"cst de reducao", "codigo_situacao_tributaria = '020', reducao_icms = 0", "", "",
       "Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo, é necessário informar a Aliquota de Redução.",
       [](Editor& f) { return f.tsICMS; }, [](Editor& f) -> TWinControl* { return f.DBEditReducaoICMS; }},
      {"difal base dupla", "diferencial_aliquota = 6, aliquota_icms_interno = 0", dupla.c_str(), unica.c_str(),
       "Atenção! Para Forma de Base Calculo Dupla é necessário Informar a Aliquota Interna referente ao Diferencial de "
       "Alíquota.",
       [](Editor& f) { return f.tsICMS; },  // the internal rate stands in the ICMS page's DIFAL group
       [](Editor& f) { return dynamic_cast<TWinControl*>(f.ControleGate("DBEdit37")); }},
      {"remessa obrigatoria", "sequencial_nota_saida = null", remessa.c_str(), semRemessa.c_str(),
       "Operação não permitida! A Categoria Nota Entrada está configurada para Realizar apontamento de Retorno por Nota "
       "de Remessa, portanto, torna-se obrigatório o preenchimento da Nota Remessa!",
       semPagina, [](Editor& f) -> TWinControl* { return f.DBEditNotaSaida; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(std::string("update tavro_mat.item_entrada set ") + c.linha + " where sequencial_item_entrada = " + item);
    if (*c.preparo) Exec(c.preparo);
    NoEditor(kCompraInsumosLotes, ItemDo(kCompraInsumosLotes, kMaterial), [&](Editor& f) {
      if (c.mensagem) ui.expectBox(c.mensagem, mrOk);
      ui::testing::click(*f.B_Grava);
      // An accepted save has no page or control to check, and a box raised by it would be one that
      // no case expected.
      if (!c.mensagem) return;
      EXPECT_EQ(f.MainTable->State(), dsEdit);
      // Asks the page's own page control, so the check holds whichever of the editor's page
      // controls the page belongs to.
      if (TTabSheet* p = c.pagina(f)) EXPECT_EQ(p->PageControl()->ActivePage(), p);
      if (TWinControl* w = c.controle(f)) EXPECT_EQ(f.ActiveControl(), w);
    });
    // Runs after the editor has closed, so the supplier or category setting is in force for the
    // whole case but does not reach the next.
    if (*c.desfaz) Exec(c.desfaz);
    // Resets the columns that would make a later case fail on an earlier one's refusal. Others
    // named in `linha`, such as icms, the ST base and its rate, keep their last value, so a new
    // case must set those it depends on.
    Exec("update tavro_mat.item_entrada set icms_diferido = 0, codigo_situacao_tributaria = '000', valor_icms_st = 0, "
         "formato_icms_st_retido = null, valor_icms_st_retido = null, diferencial_aliquota = 0 "
         "where sequencial_item_entrada = " + item);
    Fecha();
  }
}

// What a passing save writes: the typed ST base, rate and reduction cleared under a code without
// ST, the remittance note cleared without the category's control, the stock quantity from the
// conversion, and the header's running difference grown by the change of the total.
TEST_F(ItemLoteTest, PortaoGravaEAjusta) {
  const std::string item = S(Numero(ItemDo(kCompraInsumosLotes, kMaterial)));
  const std::string onde = " from tavro_mat.item_entrada where sequencial_item_entrada = " + item;
  // Seeds the values the save must clear or work out: ST base, rate and reduction, remittance note
  // 77 and a stock quantity of 0. The ST value comes with format 1 and a retained value of 10,
  // because the gate would otherwise refuse the item before anything is written.
  Exec("update tavro_mat.item_entrada set base_calculo_icms_st = 50, aliquota_icms_st = 18, aliquota_reducao_icms_st = 10, "
       "aplicacao_direta = 1, sequencial_nota_saida = 77, quantidade = 0, valor_icms_st = 10, formato_icms_st_retido = 1, "
       "valor_icms_st_retido = 10 where sequencial_item_entrada = " + item);
  const double totalAntes = Numero("select valor_total" + onde);
  double diferenca = 0;
  NoEditor(kCompraInsumosLotes, ItemDo(kCompraInsumosLotes, kMaterial), [&](Editor& f) {
    // Holds the header's difference before the save; the line after the save turns it into the
    // change alone. The global header form can be read here because it is still open beneath the
    // editor.
    diferenca = F_NotasEntradaDetalhe->dif_mercadoria;
    // The pages that hold the controls the checks name.
    for (auto [pagina, nome] : {std::pair{f.tsICMSST, "item_entrada_st_retido"}, std::pair{f.tsPISCOFINS, "item_entrada_pis_cofins_taxas"},
                                std::pair{f.tsICMS, "item_entrada_difal_interna"}}) {
      f.PageControl2->SetActivePage(pagina);
      Imagem(f, nome);
    }
    f.PageControl2->SetActivePage(f.tsICMS);
    EXPECT_TRUE(f.CheckBox1->Checked());
    // The box was checked by the stored aplicacao_direta = 1; clearing it must write 0 on the
    // save.
    f.CheckBox1->SetChecked(false);  // not applied directly after all
    f.B_Grava->Click();
    diferenca = F_NotasEntradaDetalhe->dif_mercadoria - diferenca;
  });
  // Joins the three columns so that one comparison covers them; "0/0/0" also shows that they were
  // set to zero and not to null.
  EXPECT_EQ(Scalar("select base_calculo_icms_st || '/' || aliquota_icms_st || '/' || aliquota_reducao_icms_st" + onde).asText(),
            "0/0/0");
  EXPECT_TRUE(Scalar("select sequencial_nota_saida" + onde).isNull());
  // Starts at 0 and must come out equal to the quantity in units, so the conversion for this item
  // is one to one.
  EXPECT_DOUBLE_EQ(Numero("select quantidade" + onde), Numero("select quantidade_und" + onde));
  EXPECT_DOUBLE_EQ(Numero("select aplicacao_direta" + onde), 0);
  EXPECT_NEAR(diferenca, Numero("select valor_total" + onde) - totalAntes, 1e-9);
  // Keeps the comparison above from passing merely because neither side changed.
  EXPECT_NE(diferenca, 0);
}

// The batch total is compared only when a batch item is changed, not when it is new.
TEST_F(ItemLoteTest, PortaoComparaLotesSoNaAlteracao) {
  // The material is switched to batches while the item has none, so the save compares a batch
  // total of 0 with the item's quantity and refuses.
  Exec("update tavro_mat.material set utiliza_lote_validade = 'S' where codigo_material = 9");
  const std::string item = S(Numero(ItemDo(kCompraInsumosLotes, kMaterial)));
  NoEditor(kCompraInsumosLotes, ItemDo(kCompraInsumosLotes, kMaterial), [&](Editor& f) {
    ui.expectBox("Quantidade da Nota divergente da Quantidade do Lote!", mrOk);
    ui::testing::click(*f.B_Grava);
    EXPECT_EQ(f.MainTable->State(), dsEdit);
    // Batches in step let the close through.
    Exec("insert into tavro_mat.lote_validade (id_lote_validade, sequencial_item_entrada, sequencial_produto, quantidade) "
         "select 980010, sequencial_item_entrada, 0, quantidade_und from tavro_mat.item_entrada "
         "where sequencial_item_entrada = " + item);
  }, [&](TF_NotasEntradaDetalhe& d) {
    // A new row of a batch material passes the gate without batches.
    TQuery& q = *d.Q_Item_Entrada;
    // The row is built by hand in the header's item list, with the fields that the gate's other
    // checks look at filled in, so that missing batches are the one thing left to object to.
    q.Insert();
    for (auto [campo, valor] : {std::pair{"CODIGO_NATUREZA_OPERACAO", "2.101"}, std::pair{"CODIGO_SITUACAO_TRIBUTARIA", "040"},
                                std::pair{"SITUACAO_TRIBUTARIA_IPI", "03"}, std::pair{"SITUACAO_TRIBUTARIA_PIS", "73"},
                                std::pair{"UTILIZA_LOTE_VALIDADE", "S"}})
      q.FieldByName(campo)->SetAsString(campo == std::string("CODIGO_NATUREZA_OPERACAO") ? QString::fromUtf8(valor) : valor);
    q.FieldByName("CODIGO_BASE_CREDITO")->SetAsInteger(1);
    q.FieldByName("CODIGO_TIPO_CREDITO")->SetAsInteger(101);
    q.FieldByName("CODIGO_MATERIAL")->SetAsInteger(9);
    q.FieldByName("QUANTIDADE_UND")->SetAsFloat(5);
    // Uses the material's own unit, so no conversion applies and the 5 units typed give a stock
    // quantity of 5.
    q.FieldByName("UNIDADE_ENTRADA")->SetAsString(Scalar("select codigo_unidade_medida from tavro_mat.material where "
                                                         "codigo_material = 9").asText().c_str());
    bool passou = false;
    Guarda([&] {
      // The handler is called directly and not through Post, so the gate runs without the row
      // being written; the Cancel below then discards it.
      d.Q_Item_EntradaBeforePost(&q);
      passou = true;
    });
    EXPECT_TRUE(passou);
    EXPECT_DOUBLE_EQ(q.FieldByName("QUANTIDADE")->AsFloat(), 5);
    q.Cancel();
  });
}

}  // namespace
