// Installments of a payable title generated from its detail as a user does: numbering, due
// dates by mode, the invoice remainder, the cost split copied to each installment's value,
// the stops that store nothing, and a picture of the dialog.
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payables/U_Titulo_Pagar_Parcelas.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;

// LeNumero splits the title's number once and Numero renders it again with another count. The
// rendering is not always the inverse of the reading: "77/9" continues as "77-10", the second dash
// of "A-2-B" comes back as a slash, and "4711" has no prefix, so its successors begin with the
// dash.
TEST(NumeroDaParcela, SegueOPrefixoAParteESufixo) {
  struct Caso {
    const char* numero;
    std::vector<const char*> seguintes;
  };
  // "NF-A" has no digits after the dash, so the count starts at 1 and the letter is dropped.
  const Caso casos[] = {
      {"123-1", {"123-2", "123-3"}},
      {"123-1/3", {"123-2/3", "123-3/3"}},
      {"4711", {"-4712", "-4713"}},
      {"NF-A", {"NF-1", "NF-2"}},
      {"77/9", {"77-10"}},
      {"A-2-B", {"A-3/B"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    const parcelas::Numeracao n = parcelas::LeNumero(QString::fromLatin1(c.numero));
    // proxima is already the number of the first new installment, hence the offset from zero: for
    // "123-1" it is 2, then 3.
    for (std::size_t i = 0; i < c.seguintes.size(); ++i)
      EXPECT_EQ(parcelas::Numero(n, n.proxima + long(i)), QString::fromLatin1(c.seguintes[i]));
  }
}

// Escala works in whole cents: every share but the last is scaled and cut down, and the highest
// key takes what is left. For 5000 + 5000 scaled to 3333, each half is 1666.5, so key 1 gets 1666
// and key 2 gets 3333 - 1666 = 1667.
TEST(RateioDaParcela, EscalaAoValorComOsCentavosNaUltimaChave) {
  struct Caso {
    std::vector<parcelas::Cota> cotas;
    int64_t total;
    std::vector<int64_t> esperado;  // by key
  };
  // Four shares of one cent scaled to 2 are half a cent each. Rounding them up would give the
  // first three 3 cents and leave -1 for the last; cutting down gives 0, 0, 0, 2. Shares that sum
  // to zero have no proportion to follow, so the last key takes the whole total.
  const Caso casos[] = {
      {{{1, 6000}, {2, 4000}}, 3000, {1800, 1200}},
      {{{2, 4000}, {1, 6000}}, 3000, {1800, 1200}},  // order of the rows does not matter
      {{{1, 3333}, {2, 3333}, {3, 3334}}, 10000, {3333, 3333, 3334}},
      {{{1, 5000}, {2, 5000}}, 3333, {1666, 1667}},
      {{{1, 1}, {2, 1}, {3, 1}, {4, 1}}, 2, {0, 0, 0, 2}},  // never negative
      {{{1, 0}, {2, 0}}, 500, {0, 500}},
      {{{7, 2500}}, 9999, {9999}},
  };
  for (const Caso& c : casos) {
    const std::vector<parcelas::Cota> r = parcelas::Escala(c.cotas, c.total);
    // Fatal on a mismatch, because the loop below indexes esperado by the position in the result.
    ASSERT_EQ(r.size(), c.esperado.size());
    int64_t soma = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      EXPECT_EQ(r[i].centavos, c.esperado[i]) << c.total << " #" << i;
      EXPECT_GE(r[i].centavos, 0);
      soma += r[i].centavos;
    }
    EXPECT_EQ(soma, c.total);
  }
  // Any split of any title value sums to it exactly.
  std::mt19937 gerador(7);
  // The generator has a fixed seed, so a failing split comes up again on the next run.
  for (int n = 0; n < 200; ++n) {
    std::vector<parcelas::Cota> cotas;
    // One to nine shares of 0 to 99999 cents, with keys rising from 0; the total below is drawn
    // independently, so splits are scaled both up and down.
    for (int k = 0; k < 1 + n % 9; ++k) cotas.push_back({k, int64_t(gerador() % 100000)});
    const int64_t total = gerador() % 1000000;
    int64_t soma = 0;
    for (const parcelas::Cota& c : parcelas::Escala(cotas, total)) {
      EXPECT_GE(c.centavos, 0);
      soma += c.centavos;
    }
    EXPECT_EQ(soma, total);
  }
}

// Gera drives the browse, the detail and the installments dialog for one title and notes the
// highest key beforehand; Novas then reads whatever was stored above that key. The message boxes a
// run should raise are queued on ui before Gera is called.
class ParcelasTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The kind that requires the split, for the user of the tests.
    Exec("insert into tavro_fin.especie_titulo_usuario (id_especie_titulo, usuario) values (5, 'TAVRO')");
    Sync();
    // Before "::" the compiler looks up only namespaces and types, so the first ui is the
    // namespace although the fixture has a member of that name.
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    delete F_Titulo_Pagar;
    // Gera deletes this global before creating a new browse; left dangling, it would be deleted a
    // second time by the next test.
    F_Titulo_Pagar = nullptr;
    ModuleTest::TearDown();
  }

  // Takes the lowest key when several titles share the number. The number goes into the SQL as it
  // stands, so it must not contain a quote.
  int Chave(const std::string& numero) {
    return int(Scalar("select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where numero_titulo = '" + numero + "'")
                   .asInt());
  }
  // Columns are parted by a space and each row ends in a semicolon; no rows give an empty string,
  // so one comparison checks values, order and row count.
  std::string Linhas(const std::string& sql) {
    std::string s;
    auto cur = db->query(sql);
    while (cur->next()) {
      for (std::size_t i = 0; i < cur->columns().size(); ++i) s += (i ? " " : "") + cur->value(i).asText();
      s += ";";
    }
    return s;
  }

  // Opens the title in its detail, clicks "Gerar Parcelas", fills the dialog and clicks OK.
  void Gera(const std::string& numero, const std::function<void(TF_GerarParcelasContasPagar&)>& preenche,
            const std::function<void(TF_GerarParcelasContasPagar&)>& depois = {}) {
    // Must be read before the dialog runs, since it is the line between the titles that existed
    // and the installments Novas reports.
    ultimo = Scalar("select max(sequencial_titulo_pagar) from tavro_fin.titulo_pagar").asInt();
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
    // A failed assertion leaves Gera but not the calling test, which goes on to its own checks.
    ASSERT_TRUE(F_Titulo_Pagar->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Chave(numero))) << numero;
    // Scripts are queued before the click that opens their form, because a modal form holds that
    // click until it closes. The inner script is queued while the detail is open, just ahead of
    // b_parcela.
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      ModalScript::push("F_GerarParcelasContasPagar", [&](TForm& f) {
        auto& g = static_cast<TF_GerarParcelasContasPagar&>(f);
        preenche(g);
        try {
          g.B_OK->Click();
        } catch (const EAbort&) {
          // a stop the event loop swallows
        }
        // Runs after a stop as well as after a success, so a test can look at the dialog's fields
        // or queue the script for a form that will open next.
        if (depois) depois(g);
        return mrCancel;
      });
      F_Titulo_Pagar_Detalhe->b_parcela->Click();
      return mrCancel;
    });
    F_Titulo_Pagar->B_Altera->Click();
  }

  // The installments stored by the last generation, in order.
  std::string Novas() {
    return Linhas("select numero_titulo, to_char(data_vencimento, 'DD/MM/YYYY'), valor from tavro_fin.titulo_pagar "
                  "where sequencial_titulo_pagar > " + std::to_string(ultimo) + " order by sequencial_titulo_pagar");
  }

  ui::testing::ScriptedUi ui;
  int64_t ultimo = 0;
};

// Mode 0 keeps the title's due date and takes no start date, mode 1 steps by months and mode 2 by
// `dias` days. The closure copies the pointers and not the text, so pass string literals.
std::function<void(TF_GerarParcelasContasPagar&)> Pede(int quantidade, int modo, const char* inicio, const char* dias = "30") {
  return [=](TF_GerarParcelasContasPagar& g) {
    g.Edit1->SetText(QString::number(quantidade));
    g.AdrockRadioGroup1->SetItemIndex(modo);
    if (modo != 0) g.cxDateEdit1->SetText(QString::fromLatin1(inicio));
    g.Edit2->SetText(QString::fromLatin1(dias));
  };
}

TEST_F(ParcelasTest, ProjecaoDiasNumeraVenceERestoDaNota) {
  const int origem = Chave("123-1");
  const double total = Scalar("select n.valor_total from tavro_mat.nota_entrada n, tavro_fin.titulo_pagar t "
                              "where t.sequencial_nota_entrada = n.sequencial_nota_entrada and t.numero_titulo = '123-1'")
                           .asDouble();
  // Keeps the remainder positive: the title and two installments of 100 come off the invoice
  // before the last installment.
  ASSERT_GT(total, 300);
  // Starting at 10/01/2027, steps of 30 days give 09/02, 11/03 and 10/04; the start date itself is
  // not a due date.
  ui.expectBox("Confirma a criação das parcelas?", mrYes);
  ui.expectBox("Parcelas geradas com sucesso !", mrOk);
  // The browse searched by value before: its refresh at the close starts from the first field
  // with that field's operators.
  const auto pede = Pede(3, 2, "10/01/2027");
  Gera("123-1", [&](TF_GerarParcelasContasPagar& g) {
    // Moves the browse off its first field and operator, so the checks after Gera show a real
    // reset and not an untouched default.
    F_Titulo_Pagar->ComboBox1->SetItemIndex(9);
    F_Titulo_Pagar->ComboBox1Change(F_Titulo_Pagar->ComboBox1);
    F_Titulo_Pagar->ComboBox2->SetItemIndex(4);
    pede(g);
  }, [&](TF_GerarParcelasContasPagar& g) {
    EXPECT_GT(g.v_new_sequencial, origem);
    EXPECT_EQ(g.v_numero_titulo, QStringLiteral("123-4"));
  });
  EXPECT_EQ(F_Titulo_Pagar->ComboBox1->ItemIndex(), 0);
  EXPECT_EQ(F_Titulo_Pagar->ComboBox2->Items()->Count(), 9);
  EXPECT_EQ(F_Titulo_Pagar->ComboBox2->Text(), QStringLiteral("Contendo"));
  const double resto = total - 300;  // the title and two installments of 100
  const QString esperado = QStringLiteral("123-2 09/02/2027 100;123-3 11/03/2027 100;123-4 10/04/2027 %1;").arg(resto);
  EXPECT_EQ(QString::fromStdString(Novas()), esperado);
  // Each installment's split is 60 + 40 scaled to its value, to the cent.
  const std::string custos = Linhas(
      "select t.numero_titulo, c.codigo_empenho, c.valor, c.origem from tavro_fin.custo_titulo_pagar c, tavro_fin.titulo_pagar t "
      "where c.sequencial_titulo_pagar = t.sequencial_titulo_pagar and t.sequencial_titulo_pagar > " + std::to_string(ultimo) +
      " and t.numero_titulo like '123-%' order by t.sequencial_titulo_pagar, c.codigo_empenho");
  // Mirrors the scaling in whole cents: the first share is 60% cut down and the second is the
  // rest. A remainder of 10001 cents gives 6000 and 4001.
  const long long r = llround(resto * 100), a = r * 60 / 100;
  EXPECT_EQ(QString::fromStdString(custos),
            QStringLiteral("123-2 1 60 M;123-2 2 40 M;123-3 1 60 M;123-3 2 40 M;"
                           "123-4 1 %1 M;123-4 2 %2 M;")
                .arg(double(a) / 100)
                .arg(double(r - a) / 100));
}

TEST_F(ParcelasTest, DatasPorModo) {
  struct Caso {
    const char* numero;
    int modo;
    const char* inicio;
    const char* esperado;
  };
  // Months are counted from the start date and not from the previous installment: 31/01 gives
  // 28/02 (29/02 in 2028) and then 31/03 again, not 28/03.
  const Caso casos[] = {
      {"4711", 1, "31/01/2027", "-4712 28/02/2027 80;-4713 31/03/2027 80;"},
      {"NF-A", 1, "31/01/2028", "NF-1 29/02/2028 45.5;NF-2 31/03/2028 45.5;"},
      {"123-1/3", 0, "", "123-2/3 31/01/2027 250;123-3/3 31/01/2027 250;"},  // the title's original due date
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    ui.expectBox("Confirma a criação das parcelas?", mrYes);
    ui.expectBox("Parcelas geradas com sucesso !", mrOk);
    Gera(c.numero, Pede(2, c.modo, c.inicio));
    EXPECT_EQ(Novas(), c.esperado);
  }
}

TEST_F(ParcelasTest, ParadasNaoGravamNenhumaParcela) {
  const auto conta = [&] { return Scalar("select count(*) from tavro_fin.titulo_pagar").asInt(); };
  const auto custos = [&] { return Scalar("select count(*) from tavro_fin.custo_titulo_pagar").asInt(); };
  // Taken once, so the comparison further down covers all four runs that must store nothing.
  const auto antes = conta(), custosAntes = custos();
  // 555-2 would be stored, then 555-3 already exists.
  ui.expectBox("Confirma a criação das parcelas?", mrYes);
  ui.expectBox("Operação não permitida! Já existe um título a pagar com este mesmo número, fornecedor, espécie e empresa!", mrOk);
  // The duplicate is met at the second installment, so the counts also prove that the first one
  // did not stay behind.
  Gera("555-1", Pede(3, 2, "01/02/2027"), [](TF_GerarParcelasContasPagar& g) { EXPECT_EQ(g.v_new_sequencial, 0); });
  // No installment is not a success.
  ui.expectBox("Confirma a criação das parcelas?", mrYes);
  ui.expectBox("Digite a quantidade de parcelas !", mrOk);
  Gera("4711", Pede(0, 2, "01/02/2027"));
  // The split of RTX-1 misses a cent.
  ui.expectBox("Confirma a criação das parcelas?", mrYes);
  ui.expectBox("O total do rateio custo ( 99,99 ) não confere com o \nvalor do título ( 100,00 ) !", mrOk);
  // Leaving the detail checks the split again: refused until it matches.
  ui.expectBox("O total do rateio custo ( 99,99 ) não confere com o \nvalor do título ( 100,00 ) !", mrOk);
  const std::string rtx = " where sequencial_titulo_pagar = " + std::to_string(Chave("RTX-1"));
  Gera("RTX-1", Pede(2, 2, "01/02/2027"), [&](TF_GerarParcelasContasPagar&) {
    // The refused close brings the detail up again and the first script is used up, so a second
    // one corrects the split and lets the form close.
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      Exec("update tavro_fin.custo_titulo_pagar set valor = 100" + rtx);
      return mrCancel;
    });
  });
  // Puts the missing cent back for the sum checked at the end of the test.
  Exec("update tavro_fin.custo_titulo_pagar set valor = 99.99" + rtx);
  // No: back to the count.
  ui.expectBox("Confirma a criação das parcelas?", mrNo);
  Gera("4711", Pede(2, 2, "01/02/2027"));
  EXPECT_EQ(conta(), antes);
  EXPECT_EQ(custos(), custosAntes);
  // A split that matches to the cent passes.
  Exec("update tavro_fin.custo_titulo_pagar set valor = 100.004 where sequencial_titulo_pagar = " + std::to_string(Chave("RAT-1")));
  ui.expectBox("Confirma a criação das parcelas?", mrYes);
  ui.expectBox("Parcelas geradas com sucesso !", mrOk);
  Gera("RAT-1", Pede(1, 2, "01/02/2027"));
  // Exactly the one installment of RAT-1; a leftover from an earlier run would show here too.
  EXPECT_EQ(conta(), antes + 1);
  EXPECT_EQ(Scalar("select sum(c.valor) from tavro_fin.custo_titulo_pagar c, tavro_fin.titulo_pagar t "
                   "where c.sequencial_titulo_pagar = t.sequencial_titulo_pagar and t.numero_titulo = 'RTX-1'")
                .asDouble(),
            99.99);
}

TEST_F(ParcelasTest, SemValorNaoAbreODialogo) {
  // Gera is not used here because it would queue a script for a dialog that must not open.
  F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
  for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) c->SetChecked(true);
  F_Titulo_Pagar->B_Pesquisa->Click();
  ASSERT_TRUE(F_Titulo_Pagar->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Chave("4711")));
  ui.expectBox("Valor deve ser digitado !", mrOk);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
    // Emptying the value also changes the record, which is why closing the detail asks whether to
    // save; No discards the change.
    F_Titulo_Pagar->Q_TituloPagar->FieldByName(QStringLiteral("VALOR"))->Clear();
    F_Titulo_Pagar_Detalhe->b_parcela->Click();
    return mrCancel;
  });
  F_Titulo_Pagar->B_Altera->Click();
  // The warning box alone would not prove that the dialog stayed closed.
  EXPECT_FALSE(ModalScript::shown().contains(QStringLiteral("F_GerarParcelasContasPagar")));
}

TEST_F(ParcelasTest, PrevisaoUsaEmpresaEEmissaoDoDialogo) {
  const int origem = Chave("123-1");
  ui.expectBox("Confirma a criação das parcelas?", mrYes);
  ui.expectBox("Parcelas geradas com sucesso !", mrOk);
  Gera("123-1", [](TF_GerarParcelasContasPagar& g) {
    Pede(1, 2, "10/01/2027")(g);
    // Choosing the forecast shows its panel with a company filled in; the issue date typed next is
    // the one expected on the stored row.
    g.cxRadioGroup1->SetItemIndex(1);
    EXPECT_TRUE(g.pnlPrevisao->Visible());
    EXPECT_FALSE(g.EditEmpresaLocal->Text().isEmpty());
    g.cxDateEdit2->SetText(QStringLiteral("05/01/2027"));
    ui::testing::showForm(g);
    EXPECT_FALSE(ui::testing::picture(g, "gerar_parcelas").isNull());
  });
  // A forecast takes the title's value, not the invoice remainder.
  EXPECT_EQ(Linhas("select origem, to_char(data_emissao, 'DD/MM/YYYY'), valor from tavro_fin.titulo_pagar where "
                   "numero_titulo = '123-2' and sequencial_titulo_pagar > " + std::to_string(origem)),
            "P 05/01/2027 100;");
}

}  // namespace
