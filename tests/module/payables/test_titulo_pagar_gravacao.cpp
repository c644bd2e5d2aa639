// What the browse's statements write of a title beside the list's columns: the exchange
// closing and the tax entry behind it, on insert and on modify.
#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

class GravacaoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    ui::SetBoxService(&ui.script());
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    F_Titulo_Pagar->Show();
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
  }
  void TearDown() override {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = nullptr;
    ModuleTest::TearDown();
  }
  void Grava(TQuery& q) {
    q.Post();
    q.ApplyUpdates();
    q.CommitUpdates();
  }
  ui::testing::ScriptedUi ui;
};

TEST_F(GravacaoTest, FechamentoDeCambioETributacaoGravadosNaAlteracao) {
  TQuery& q = *F_Titulo_Pagar->Q_TituloPagar;
  const int chave = int(Scalar("select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = 'D-1001'").asInt());
  ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_PAGAR", chave));
  q.Edit();
  q.FieldByName("DATA_FECHAMENTO_CAMBIO")->SetAsDateTime(EncodeDate(2026, 1, 12));
  q.FieldByName("VALOR_FECHAMENTO_CAMBIO")->SetAsFloat(5.25);
  q.FieldByName("SEQUENCIAL_TRIBUTACAO_ENTRADA")->SetAsInteger(77);
  Grava(q);
  const std::string onde = " from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave);
  EXPECT_EQ(Scalar("select to_char(data_fechamento_cambio, 'DD/MM/YYYY')" + onde).asText(), "12/01/2026");
  EXPECT_DOUBLE_EQ(Scalar("select valor_fechamento_cambio" + onde).asDouble(), 5.25);
  EXPECT_EQ(Scalar("select sequencial_tributacao_entrada" + onde).asInt(), 77);
  // An emptied rate is stored as 0, an emptied date as empty.
  q.Edit();
  q.FieldByName("DATA_FECHAMENTO_CAMBIO")->Clear();
  q.FieldByName("VALOR_FECHAMENTO_CAMBIO")->Clear();
  Grava(q);
  EXPECT_TRUE(Scalar("select data_fechamento_cambio" + onde).isNull());
  EXPECT_DOUBLE_EQ(Scalar("select valor_fechamento_cambio" + onde).asDouble(), 0);
}

}  // namespace
