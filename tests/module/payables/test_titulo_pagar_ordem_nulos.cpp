// The payable-titles browse sorted by a column title over the demo installation: the rows with
// the column empty come last ascending and first descending, as on the company's Oracle.
#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "platform/data/DBTables.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

class TituloPagarOrdemTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = nullptr;
    ModuleTest::TearDown();
  }

  // Every title listed, as the user sees them after ticking the three states and searching.
  TF_Titulo_Pagar& Lista() {
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    F_Titulo_Pagar->Show();
    F_Titulo_Pagar->CheckBox1->SetChecked(true);
    F_Titulo_Pagar->CheckBox2->SetChecked(true);
    F_Titulo_Pagar->CheckBox3->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
    return *F_Titulo_Pagar;
  }

  static TColumn* Coluna(TF_Titulo_Pagar& f, const QString& campo) {
    for (int i = 0; i < f.DBGrid1->Columns()->Count(); ++i)
      if (f.DBGrid1->Columns()->Items(i)->FieldName() == campo) return f.DBGrid1->Columns()->Items(i);
    return nullptr;
  }

  // The column's emptiness row by row, in the grid's order.
  static std::vector<bool> Vazios(TQuery& q, const QString& campo) {
    std::vector<bool> out;
    for (q.First(); !q.Eof(); q.Next()) out.push_back(q.FieldByName(campo)->IsNull());
    return out;
  }

  ui::testing::ScriptedUi ui;
};

TEST_F(TituloPagarOrdemTest, TituloDaColunaPoeOsVaziosNoFimSubindoENoInicioDescendo) {
  TF_Titulo_Pagar& f = Lista();
  const QString campo = QStringLiteral("DATA_BAIXA");
  ASSERT_NE(Coluna(f, campo), nullptr);
  f.DBGrid1->OnTitleClick(Coluna(f, campo));
  std::vector<bool> subindo = Vazios(*f.Q_TituloPagar, campo);
  ASSERT_NE(std::find(subindo.begin(), subindo.end(), true), subindo.end()) << "demo: an open title";
  ASSERT_NE(std::find(subindo.begin(), subindo.end(), false), subindo.end()) << "demo: a settled title";
  // Settled ones first, then every open one.
  EXPECT_TRUE(std::is_sorted(subindo.begin(), subindo.end()));

  f.DBGrid1->OnTitleClick(Coluna(f, campo));
  std::vector<bool> descendo = Vazios(*f.Q_TituloPagar, campo);
  EXPECT_TRUE(std::is_sorted(descendo.begin(), descendo.end(), std::greater<bool>()));
  EXPECT_EQ(descendo.size(), subindo.size());
}

}  // namespace
