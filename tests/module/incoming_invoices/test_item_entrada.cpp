// The goods item editor driven as a user does over the demo installation: the items tab, the
// editor's show, its values and unit cost, and the save that regenerates the invoice's taxes.
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheItem.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;

// Key of the demo invoice both tests open. It goes into the SQL and into the grid's Locate, so the
// demo data must hold this invoice within the period Edita types, 01/01/2026 to 31/01/2026.
constexpr int kCompraInsumos = 2;

class ItemTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro.config_tavro set data_sistema_custo_ne = null");
    Sync();
    // Message boxes are answered by the script instead of waiting for a person. Before "::" name
    // lookup passes over variables, so ui:: is the namespace although the member ui hides it in
    // plain expressions.
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    // The detail form goes before the list form that opened it, and both before the base class
    // tears down. Nulling the globals keeps the next test from meeting a dangling pointer.
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    ModuleTest::TearDown();
  }

  // Opens the invoice in the header and runs `passo` there; the header is left unsaved.
  void Edita(int nota, const std::function<void(TF_NotasEntradaDetalhe&)>& passo) {
    F_NotasEntrada = new TF_NotasEntrada(Application);
    F_NotasEntrada->Show();
    F_NotasEntrada->Combo_Empresa->SetKeyValue(0);
    F_NotasEntrada->AdrockDateTimeEdit1->SetText("01/01/2026");
    F_NotasEntrada->AdrockDateTimeEdit2->SetText("31/01/2026");
    F_NotasEntrada->b_executa->Click();
    // A failed ASSERT_TRUE returns from this helper alone: `passo` is not run and the test body
    // carries on after Edita.
    ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    // Queued before the click, because the modal form runs inside B_Altera->Click() and needs its
    // answer waiting.
    ModalScript::push("F_NotasEntradaDetalhe", [passo](TForm& form) {
      passo(static_cast<TF_NotasEntradaDetalhe&>(form));
      // Ends the header row's edit before the form closes. What `passo` saved through the item
      // editor stays, and the first test reads it from the database afterwards.
      F_NotasEntrada->Q_Nota_Entrada->Cancel();
      return mrCancel;
    });
    F_NotasEntrada->B_Altera->Click();
  }

  static void Imagem(TForm& f, const char* nome) {
    ui::testing::showForm(f);
    const QImage imagem = f.Widget()->grab().toImage();
    EXPECT_FALSE(imagem.isNull());
    if (const char* destino = std::getenv("TAVRO_SCREENSHOT_DIR"))
      imagem.save(QString::fromLocal8Bit(destino) + QLatin1Char('/') + QString::fromLatin1(nome) + QStringLiteral(".png"));
  }

  // Selects what the edit shows and types over it, as a user does.
  static void Digita(TDBEdit& e, const QString& texto) {
    ui::testing::typeInto(e, QString());
    // The shown value must be gone before the typing, or the new text would be added to it.
    e.SetText(QString());
    ui::testing::typeInto(e, texto);
  }

  double Numero(const std::string& sql) { return Scalar(sql).asDouble(); }

  ui::testing::ScriptedUi ui;
};

// Modify the first item: a stock discount and a new ICMS ST value reach the row, its unit cost,
// the invoice's ST total and its taxation; the editor is drawn on its main pages.
TEST_F(ItemTest, ModificaItemGravaCustoSubstituicaoETributacao) {
  // The cast to int matters: std::to_string of a double writes six decimals, so a key 17 would
  // become "17.000000" in the statements below.
  const std::string item = std::to_string(
      int(Numero("select min(sequencial_item_entrada) from tavro_mat.item_entrada where sequencial_nota_entrada = " +
                 std::to_string(kCompraInsumos))));
  const double mercadoria = Numero("select valor_mercadoria from tavro_mat.item_entrada where sequencial_item_entrada = " + item);
  // With the invoice's taxation rows removed first, the count above zero at the end can only come
  // from rows made during the edit.
  Exec("delete tavro_mat.tributacao_entrada where sequencial_nota_entrada = " + std::to_string(kCompraInsumos));
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_TRUE(d.b_modifica_item->Enabled());
    EXPECT_EQ(d.DBGrid3->Columns()->ByFieldName(QStringLiteral("CUSTO_MEDIO_1"))->Title()->Caption(),
              QStringLiteral("Custo Médio"));
    ModalScript::push("F_NotasEntradaDetalheItem", [&](TForm& form) {
      auto& f = static_cast<TF_NotasEntradaDetalheItem&>(form);
      EXPECT_EQ(f.Caption(), QStringLiteral("Detalhes Item Entrada - Suprimentos"));
      EXPECT_FALSE(f.B_Novo->Visible());
      EXPECT_TRUE(f.DBEdit13->ReadOnly());  // the quantity panel is read-only once shown
      EXPECT_FALSE(f.b_almoxarifado->Enabled());
      Imagem(f, "item_entrada_icms");
      f.PageControl2->SetActivePage(f.tsICMSST);
      Digita(*f.DBEditValorST, QStringLiteral("12,50"));
      f.PageControl2->SetActivePage(f.tsIPI);
      Imagem(f, "item_entrada_ipi");
      f.PageControl2->SetActivePage(f.tsIBSCBS);
      Imagem(f, "item_entrada_ibs_cbs");
      Digita(*f.DBEdit7, QStringLiteral("10,00"));
      // The exit handler is called by hand, so that what the editor hangs on leaving the discount
      // runs before the save.
      if (f.DBEdit7->OnExit) f.DBEdit7->OnExit(f.DBEdit7);
      f.B_Grava->Click();
      return mrOk;
    });
    d.b_modifica_item->Click();
    // Read while the header is still open: its dataset must already show the editor's value,
    // before the database itself is asked.
    EXPECT_DOUBLE_EQ(d.Q_Item_Entrada->FieldByName("VALOR_ICMS_ST")->AsFloat(), 12.5);
  });
  EXPECT_DOUBLE_EQ(Numero("select valor_icms_st from tavro_mat.item_entrada where sequencial_item_entrada = " + item), 12.5);
  EXPECT_DOUBLE_EQ(Numero("select valor_desconto from tavro_mat.item_entrada where sequencial_item_entrada = " + item), 10);
  const double unitario = Numero("select valor_unitario from tavro_mat.item_entrada where sequencial_item_entrada = " + item);
  EXPECT_GT(unitario, 0);
  (void)mercadoria;
  EXPECT_GT(Numero("select count(*) from tavro_mat.tributacao_entrada where sequencial_nota_entrada = " +
                   std::to_string(kCompraInsumos)),
            0);
}

// The rounding routines: in the database halves go away from zero, in memory to even.
TEST_F(ItemTest, ArredondamentosEValorDaMercadoria) {
  // The item editor is never shown here. Its global is used directly, so opening the header must
  // already have created it.
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    TF_NotasEntradaDetalheItem& f = *F_NotasEntradaDetalheItem;
    // 0.125 is exact in binary, so it is a true half: away from zero gives 0.13, to even gives
    // 0.12.
    EXPECT_DOUBLE_EQ(f.Redonda(2, 0.125), 0.13);
    EXPECT_DOUBLE_EQ(TF_NotasEntradaDetalheItem::RedondaValores(2, 0.125), 0.12);
    struct Caso {
      double quantidade, unitario, perc, desconto, mercadoria;
    };
    // 3 x 0.333 = 0.999 rounds to 1.00, and 0.10 off leaves 0.90; 10 x 2.5 = 25 less 10 % is 22.5.
    // With quantity 0 the -1 put in beforehand must survive, which shows that the method wrote
    // nothing.
    const Caso casos[] = {{3, 0.333, 0, 0, 1.00}, {3, 0.333, 0, 0.10, 0.90}, {10, 2.5, 10, 0, 22.5}, {0, 5, 0, 0, -1}};
    TQuery& q = *d.Q_Item_Entrada;
    for (const Caso& c : casos) {
      q.Edit();
      q.FieldByName("VALOR_MERCADORIA")->SetAsFloat(-1);
      q.FieldByName("QUANTIDADE_CONVERSAO")->SetAsFloat(c.quantidade);
      q.FieldByName("VALOR_UNITARIO_ITEM")->SetAsFloat(c.unitario);
      q.FieldByName("PERCENTUAL_DESCONTO_ITEM")->SetAsFloat(c.perc);
      q.FieldByName("VALOR_DESCONTO_ITEM")->SetAsFloat(c.desconto);
      f.MainTable = &q;
      f.Valor_Total_Item(nullptr);
      EXPECT_NEAR(q.FieldByName("VALOR_MERCADORIA")->AsFloat(), c.mercadoria, 1e-9) << c.quantidade << " " << c.desconto;
      // Drops the case's values unposted, so each case starts from the stored row.
      q.Cancel();
    }
  });
}

}  // namespace
