// The balance of an advance (the detail's Q_Total as the browse reopens it): what compensated
// it, what reimbursed it, one line per advance value, and the advances it leaves out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/entry/test_entry_support.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

class SaldoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    ui::SetBoxService(&ui.script());
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
  }
  void TearDown() override {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = nullptr;
    ModuleTest::TearDown();
  }

  int Titulo(const std::string& numero) {
    return int(Scalar("select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = '" + numero + "'").asInt());
  }

  // "advance value: compensated / reimbursed / balance" per line of Q_Total.
  std::vector<std::string> Saldo(int chave) {
    TQuery& q = *F_Titulo_Pagar_Detalhe->Q_Total;
    q.Close();
    q.ParamByName("CHAVE").SetValue(Variant(chave));
    q.Open();
    std::vector<std::string> out;
    for (q.First(); !q.Eof(); q.Next())
      out.push_back((q.FieldByName("VALOR_ADIANTAMENTO")->AsString() + ": " + q.FieldByName("T_COMPENSADO")->AsString() + " / " +
                     q.FieldByName("T_RESARCIDO")->AsString() + " / " + q.FieldByName("SALDO")->AsString())
                        .toStdString());
    return out;
  }

  // A new advance of 100 of company 1 with a cost row on a known commitment.
  int Adiantamento(const std::string& numero) {
    const std::string chave = std::to_string(Scalar("select tavro_fin.sq_titulo_pagar.nextval from dual").asInt());
    Exec("insert into tavro_fin.titulo_pagar (sequencial_titulo_pagar, codigo_empresa, codigo_empresa_local, codigo_fornecedor, "
         "numero_titulo, sequencial_especie_titulo, origem, situacao_aprovacao, valor, data_vencimento) "
         "select " + chave + ", 1, 1, min(codigo_fornecedor), '" + numero + "', 2, 'A', 'N', 100, trunc(sysdate) from tavro_mat.fornecedor");
    Exec("insert into tavro_fin.custo_titulo_pagar (id_custo_titulo_pagar, sequencial_titulo_pagar, codigo_empenho, valor) "
         "select tavro_fin.sq_custo_titulo_pagar.nextval, " + chave + ", to_char(min(codigo_empenho)), 100 from tavro_ger.empenho");
    return std::stoi(chave);
  }
  // Its reimbursement record of `valor`, with a receivable of 100 of which 30 came in.
  void Ressarcimento(int chave, double valor) {
    const std::string k = std::to_string(chave);
    Exec("insert into tavro_fin.adiantamento_fornecedor values (" + k + ", " + k + ", " + std::to_string(valor) + ")");
    Exec("insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, valor) values (" + k +
         "0, 1, 'R" + k + "', 100)");
    Exec("insert into tavro_fin.titulo_receber_recebimento values (" + k + "0, " + k + "0, trunc(sysdate) - 1, 30)");
    Exec("insert into tavro_fin.adiantamento_resarcimento values (" + k + ", " + k + ", " + k + "0)");
  }
  // A due date of an invoice that the advance paid with 60.
  void Vencimento(int chave) {
    Exec("insert into tavro_mat.vencimentos_nota (sequencial_vencimento, sequencial_nota_entrada, sequencial_titulo_pagar, valor, valor_pago) "
         "select " + std::to_string(chave) + ", min(sequencial_nota_entrada), " + std::to_string(chave) + ", 60, 60 from tavro_mat.nota_entrada");
  }

  ui::testing::ScriptedUi ui;
};

TEST_F(SaldoTest, CompensadoERessarcidoPorValorDoAdiantamento) {
  // The demo advance paid 800 of D-1003 and 400 of its receivable came in.
  EXPECT_EQ(Saldo(Titulo("A-3001")), (std::vector<std::string>{"5000: 800 / 400 / 3800"}));

  const int a = Adiantamento("AD-1");
  EXPECT_EQ(Saldo(a), (std::vector<std::string>{"100: 0 / 0 / 100"}));  // nothing used yet
  Vencimento(a);
  Ressarcimento(a, 100);
  EXPECT_EQ(Saldo(a), (std::vector<std::string>{"100: 60 / 30 / 10"}));

  // A reimbursement record of another value makes a line of its own.
  const int b = Adiantamento("AD-2");
  Vencimento(b);
  Ressarcimento(b, 120);
  EXPECT_EQ(Saldo(b), (std::vector<std::string>{"100: 60 / 0 / 40", "120: 0 / 30 / 90"}));
}

TEST_F(SaldoTest, AlterarReabreOSaldoDoTituloAtual) {
  TF_Titulo_Pagar& f = *F_Titulo_Pagar;
  f.Show();
  for (TCheckBox* c : {f.CheckBox1, f.CheckBox2, f.CheckBox3}) c->SetChecked(true);
  f.B_Pesquisa->Click();
  ASSERT_TRUE(f.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Titulo("A-3001")));
  ui::testing::ModalScript::push("F_Titulo_Pagar_Detalhe", [](TForm&) { return mrCancel; });
  f.B_Altera->Click();
  TQuery& q = *F_Titulo_Pagar_Detalhe->Q_Total;
  ASSERT_TRUE(q.Active());
  EXPECT_EQ(q.FieldByName("SALDO")->AsFloat(), 3800);
}

TEST_F(SaldoTest, AdiantamentosQueNaoEntramNoSaldo) {
  const struct {
    const char* caso;
    std::string ajuste;  // %K is the advance's key
  } casos[] = {
      {"reprovado", "update tavro_fin.titulo_pagar set situacao_aprovacao = 'R' where sequencial_titulo_pagar = %K"},
      {"de viagem", "insert into tavro_ven.adiantamento_viagem values (%K, %K)"},
      {"sem empenho conhecido", "update tavro_fin.custo_titulo_pagar set codigo_empenho = '999999999' where sequencial_titulo_pagar = %K"},
      {"de outra origem", "update tavro_fin.titulo_pagar set origem = 'D' where sequencial_titulo_pagar = %K"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const int k = Adiantamento("AD-X" + std::to_string(++n));
    Vencimento(k);
    Ressarcimento(k, 100);
    std::string sql = c.ajuste;
    for (size_t p; (p = sql.find("%K")) != std::string::npos;) sql.replace(p, 2, std::to_string(k));
    Exec(sql);
    EXPECT_TRUE(Saldo(k).empty());
  }
}

}  // namespace
