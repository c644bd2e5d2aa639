// The payable title's detail driven as a user does over the demo installation: which controls
// each kind of title allows, the checks on leaving a code, the net value, saving and closing,
// the origin choice and pictures of every tab.
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_Erro.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payables/U_Titulo_Pagar_Ocorrencias.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

#include <QTest>

namespace {

using ui::testing::ModalScript;
using Detalhe = TF_Titulo_Pagar_Detalhe;

// Each test starts from the demo data with company 1 set, opens the browse and queues in
// ModalScript the steps to run once the detail form is up. The steps reach the open title through
// the browse's query, by T() and F(), and the stored row through Scalar, so the two can be
// compared before and after a save.
class DetalheTituloTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    // From here on message boxes are answered by the script. A test queues the text and the answer
    // with expectBox before the action that raises the box.
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    // The browse goes before the base fixture is torn down. Deleting a null pointer does nothing,
    // so a test that opened no browse gets through here too.
    delete F_Titulo_Pagar;
    // Takes away the fixed clock that the net value test installs, which would otherwise leave
    // later tests on a frozen date.
    SetClock(nullptr);
    ModuleTest::TearDown();
  }

  // The browse over every title; `naTela` as a user opens it, else as the invoice header
  // drives it, never shown.
  TF_Titulo_Pagar& Browse(bool naTela) {
    // Each call replaces the browse, so a reference returned by an earlier call is dead
    // afterwards. Tests that open several titles from the same browse call this once and locate
    // the rows themselves.
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    if (naTela) F_Titulo_Pagar->Show();
    // Ticked before the search click, so the search runs with all three on. A title missing from
    // its result would fail the Locate in Abre.
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3})
      c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
    return *F_Titulo_Pagar;
  }

  // The condition is pasted into the SQL as it stands, so the caller supplies the quotes. With
  // several matching titles min gives the same one on each run; with none it gives null, which the
  // table of control states catches by asking for a key above 0.
  int Titulo(const std::string& onde) {
    return int(Scalar("select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where " + onde).asInt());
  }
  int Numero(const std::string& numero) { return Titulo("numero_titulo = '" + numero + "'"); }

  // Opens the title with the browse's Altera (edit, or the read-only view of an approved title).
  void Abre(int chave, const std::function<void(Detalhe&)>& passo, bool naTela = false) {
    TF_Titulo_Pagar& b = Browse(naTela);
    // A failed ASSERT returns from Abre only: the calling test goes on, and its step is not run.
    ASSERT_TRUE(b.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave)) << chave;
    // Queued before the click, because the click runs the detail form modally and comes back once
    // it has closed. The step runs inside that call, so what it captures by reference is still
    // alive.
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      passo(*F_Titulo_Pagar_Detalhe);
      // Asks the form to close once the step is done. If the title still has unsaved changes, the
      // form then asks "Dados alterados. Deseja gravar o registro?", and the test must have queued
      // the answer.
      return mrCancel;
    });
    b.B_Altera->Click();
  }
  // Works like Abre, without a row to locate. A new title already holds its defaults and counts as
  // changed, so even a step that types nothing needs an answer queued for the question at the
  // close.
  void Novo(const std::function<void(Detalhe&)>& passo, bool naTela = false) {
    TF_Titulo_Pagar& b = Browse(naTela);
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      passo(*F_Titulo_Pagar_Detalhe);
      return mrCancel;
    });
    b.B_Novo->Click();
  }

  // The title's query belongs to the browse, and the detail form works on the same one. A value
  // set through F() is therefore what the form shows, checks and saves.
  TQuery& T() { return *F_Titulo_Pagar->Q_TituloPagar; }
  TField* F(const char* nome) { return T().FieldByName(QString::fromLatin1(nome)); }

  // The form is shown before it is drawn, since most tests open it from a browse that is itself
  // not shown. The name gets a prefix, so "novo" becomes "titulo_pagar_novo".
  void Foto(Detalhe& d, const std::string& nome) {
    ui::testing::showForm(d);
    EXPECT_FALSE(ui::testing::picture(d, "titulo_pagar_" + nome).isNull());
  }

  ui::testing::ScriptedUi ui;
};

// ---------------------------------------------------------------- control states

// Tokens: "+X" enabled, "-X" disabled, "rX" read-only, "eX" editable, "vX" shown, "hX" hidden;
// the origin buttons by position, "+" or "-" each.
void Confere(Detalhe& d, const std::string& tokens, const std::string& origens) {
  // Fields whose background has to follow their state: for these nine, "+" also asks for clWindow
  // and "-" for clBtnFace. For other controls the colour is not looked at.
  static const std::set<std::string> pintadas = {"DBEdit20", "DBEdit15",    "DBEdit1", "DBDateEdit1", "DBDateEdit2",
                                                 "DBDateEdit3", "DBEdit7", "DBEdit2", "DBEdit4"};
  std::istringstream in(tokens);
  for (std::string t; in >> t;) {
    const char op = t[0];
    const std::string nome = t.substr(1);
    auto* c = dynamic_cast<TControl*>(d.FindComponent(QString::fromStdString(nome)));
    // An unknown name ends the whole check here, before the null pointer could be used, so the
    // tokens after it and the origin buttons go unchecked.
    ASSERT_TRUE(c) << nome;
    SCOPED_TRACE(t);
    switch (op) {
      case '+': EXPECT_TRUE(c->Enabled()); break;
      case '-': EXPECT_FALSE(c->Enabled()); break;
      // A tab sheet is judged by TabVisible, whether its tab is offered, and not by Visible, so a
      // page that is merely not the active one still counts as shown.
      case 'v': EXPECT_TRUE(dynamic_cast<TTabSheet*>(c) ? static_cast<TTabSheet*>(c)->TabVisible() : c->Visible()); break;
      case 'h': EXPECT_FALSE(dynamic_cast<TTabSheet*>(c) ? static_cast<TTabSheet*>(c)->TabVisible() : c->Visible()); break;
      case 'r':
      case 'e': {
        // The radio group is not an edit and has its own ReadOnly. Everything else is cast to
        // TCustomEdit without a check, so "r" and "e" may name only a TDBRadioGroup or a control
        // derived from TCustomEdit.
        const bool somenteLeitura = dynamic_cast<TDBRadioGroup*>(c) ? static_cast<TDBRadioGroup*>(c)->ReadOnly()
                                                                    : static_cast<TCustomEdit*>(c)->ReadOnly();
        EXPECT_EQ(somenteLeitura, op == 'r');
        // "e" means that the user can really type, so the control must be enabled as well. "r"
        // leaves that open; a case that wants a field both disabled and read-only writes two
        // tokens, such as "-DBEdit20 rDBEdit20".
        if (op == 'e') EXPECT_TRUE(c->Enabled());
        break;
      }
      default: ADD_FAILURE() << "token " << t;
    }
    if ((op == '+' || op == '-') && pintadas.count(nome)) EXPECT_EQ(c->Color(), op == '+' ? clWindow : clBtnFace);
  }
  // The string holds one sign for each button, so its length is also the expected number of
  // buttons. "++-+++--" stands for eight buttons with those at positions 2, 6 and 7 disabled,
  // counted from 0.
  EXPECT_EQ(d.RG_Origem->Items()->Count(), int(origens.size()));
  for (std::size_t i = 0; i < origens.size(); ++i)
    EXPECT_EQ(d.BotaoOrigemHabilitado(int(i)), origens[i] == '+') << "origem " << i;
}

// Opens a title of each kind in turn and compares its controls with the row's tokens. A control
// that no token names is not checked, so a rule for another control needs a token in each row it
// touches.
TEST_F(DetalheTituloTest, EstadosDosControlesPorOrigemAprovacaoEAbertura) {
  // Starts and ends with a blank because it is joined to other tokens, and Confere splits them at
  // blanks.
  const std::string chaves = " +DBEdit15 +DBEdit1 +DBDateEdit2 +DBDateEdit3 +DBEdit7 +DBEdit2 ";
  const struct Caso {
    const char* nome;
    const char* titulo;  // a condition on the stored titles; empty: a new title
    bool naTela;
    const char* config;  // an update of the configuration before opening
    std::string tokens;
    const char* origens;
  } casos[] = {
      {"novo com acadêmico", "", false, "", "+RG_Origem +DBEdit20 +b_Empresa +DBEdit4 +b_Fornecedor +DBDateEdit1 +b_parcela +B_Novo" + chaves,
       "++-+++--"},
      {"novo sem acadêmico", "", false, "utiliza_academico = 0", "+RG_Origem +DBEdit20 +DBDateEdit1" + chaves, "++-++--"},
      {"avulso em edição, lista oculta", "numero_titulo = 'D-1001'", false, "",
       "+RG_Origem eRG_Origem -DBDateEdit1 +DBEdit8 +DBEdit13 +b_parcela eedmObservacao vB_Novo hTabSheet6" + chaves, "++-+++--"},
      {"avulso em edição, lista na tela", "numero_titulo = 'D-1001'", true, "",
       "-DBEdit20 -b_Empresa -DBEdit15 -DBEdit1 -DBEdit2 -DBDateEdit2 -DBDateEdit3 -DBEdit4 -DBEdit7 -DBEdit11 -RG_Origem "
       "-AdrockDBCalcEdit4 -DBDateEdit4 +DBEdit8 +DBEdit9 +DBEdit13",
       "---+----"},
      // Not being edited, "Folha Pagamento" keeps its button.
      {"contrato aprovado, consulta", "numero_titulo = 'T-2001'", false, "",
       "-RG_Origem rRG_Origem -DBEdit13 -B_Local -DBEdit15 -DBEdit1 -DBEdit7 -DBEdit4 -DBEdit8 -DBEdit10 -DBDateEdit2 "
       "-AdrockDBCalcEdit4 -DBComboBox1 +DBEdit20 +b_parcela redmObservacao redmObservacaoPagEletronico hB_Novo vTabSheet6",
       "++-+++-+"},
      {"aprovado com alteração permitida", "numero_titulo = 'D-1101'", false, "",
       "-RG_Origem -DBEdit15 -B_Especie -DBEdit7 -DBEdit2 -DBDateEdit2 -AdrockDBCalcEdit4 +DBEdit1 +DBEdit13 +DBEdit4 "
       "eedmObservacao eedmObservacaoPagEletronico vTabSheet6",
       "++-+++--"},
      {"sem aprovação de pagamento", "numero_titulo = 'D-1101'", false, "aprovacao_pagamento = 0",
       "+RG_Origem +AdrockDBCalcEdit4" + chaves, "++-+++--"},
      {"previsão aprovada", "numero_titulo = 'P-4002'", false, "",
       "+RG_Origem +DBEdit15 +DBEdit1 +DBDateEdit2 +DBDateEdit3 +DBEdit7 hTabSheet6", "++-+++--"},
      {"folha de pagamento", "numero_titulo = 'L-7001'", false, "",
       "-DBEdit1 -DBEdit2 -DBEdit13 -DBEdit15 -DBEdit20 -DBEdit4 -DBEdit7 -DBEdit8 -DBEdit10 -DBDateEdit2 -DBDateEdit4 "
       "-edmObservacao -DBComboBox1 -RG_Origem -b_Banco eedmObservacaoPagEletronico",
       "++-+++--"},
      {"lançado por tributação", "numero_titulo = 'TE-8301'", false, "",
       "rDBEdit7 rDBEdit1 rDBEdit20 -DBDateEdit2 -RG_Origem +b_modifica +SpeedButton2 +SpeedButton3 -b_adiciona -b_parcela "
       "-b_exclui +TabSheet5 +b_add_ocorrencia +b_del_ocorrencia eedmObservacao eedmObservacaoPagEletronico",
       "++-+++--"},
      {"adiantamento vistado", "numero_titulo = 'A-3001'", false, "",
       "-RG_Origem -DBEdit2 -b_Fornecedor -b_parcela vTabSheet6", "++-+++-+"},
      // The whole group is disabled; its "Conversão" button keeps its own state.
      {"conversão", "numero_titulo = 'O-6001'", false, "", "-RG_Origem vtbs_Conversao", "++-++++-"},
      // The integration's titles: the origin stays open and, with "METODO_C", the local company
      // and the supplier too, even in the read-only view.
      {"integrado, método C, consulta", "numero_titulo = 'P-4001'", false, "calculo_faturamento = 'METODO_C'",
       "+RG_Origem rRG_Origem +DBEdit13 +B_Local +DBEdit2 +b_Fornecedor -DBEdit7", "++-+++-+"},
      {"replicação de dados", "numero_titulo = 'D-1001'", false, "utiliza_replicacao_dados = 1",
       "-DBEdit20 rDBEdit20 -b_Empresa +DBEdit13", "++-+++--"},
      {"nota de entrada em edição", "origem = 'M' and situacao_aprovacao = 'P' and codigo_empresa = 1", false, "",
       "-DBEdit20 -b_Empresa -DBEdit2 -b_Fornecedor -DBEdit13 -B_Local +DBEdit7 +RG_Origem vTabSheet6 vLabel32", "++-+++--"},
  };
  // Each row opens its title from a browse of its own, built by Abre or Novo after the row's
  // configuration is written.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (*c.config) Exec(std::string("update tavro.config_tavro set ") + c.config);
    const auto passo = [&](Detalhe& d) {
      Confere(d, c.tokens, c.origens);
      // These extra checks are tied to their rows by name, so a row renamed in the table has to be
      // renamed here too.
      if (std::string(c.nome) == "contrato aprovado, consulta") EXPECT_EQ(d.B_Grava->Left(), 0);  // no gap where Novo was
      if (std::string(c.nome) == "nota de entrada em edição") EXPECT_EQ(d.DBEdit13->Color(), clMenu);
      if (std::string(c.nome) == "integrado, método C, consulta") EXPECT_EQ(d.Label6->Caption(), QStringLiteral("Movimento"));
    };
    if (*c.titulo) {
      const int chave = Titulo(c.titulo);
      // Stops the whole test when the row's condition fits no stored title, instead of going on to
      // look for a key that does not exist.
      ASSERT_GT(chave, 0);
      Abre(chave, passo, c.naTela);
    } else {
      // The new title is closed without being saved, and its defaults alone bring up the question.
      ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
      Novo(passo, c.naTela);
    }
    // Puts back every column that some row changes, whichever of them this row changed. A row that
    // touches another column has to add it here, or its setting stays on for the rows after it.
    if (*c.config)
      Exec("update tavro.config_tavro set utiliza_academico = 1, aprovacao_pagamento = 1, calculo_faturamento = 'METODO_M', "
           "utiliza_replicacao_dados = 0");
  }
}

// The close gives every control back, so the next title starts from the same form.
TEST_F(DetalheTituloTest, OFechamentoDevolveOsControlesAoProximoTitulo) {
  // Abre would build a new browse for each title. Here one browse serves all four openings, so
  // that a state left behind by one title would show in the next.
  TF_Titulo_Pagar& b = Browse(false);
  const auto abre = [&](const char* numero, const std::function<void(Detalhe&)>& passo) {
    ASSERT_TRUE(b.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Numero(numero))) << numero;
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      passo(*F_Titulo_Pagar_Detalhe);
      return mrCancel;
    });
    b.B_Altera->Click();
  };
  // The three restricted titles come first, because each switches off something that the plain
  // title at the end needs: a read-only DBEdit7, a hidden B_Novo, a disabled RG_Origem.
  abre("TE-8301", [&](Detalhe& d) { Confere(d, "rDBEdit7 -b_adiciona", "++-+++--"); });
  abre("T-2001", [&](Detalhe& d) { Confere(d, "hB_Novo", "++-+++-+"); });
  abre("L-7001", [&](Detalhe& d) { Confere(d, "-DBEdit7 -RG_Origem", "++-+++--"); });
  abre("D-1001", [&](Detalhe& d) {
    // Each token undoes something from the openings before: "eDBEdit7" and "+b_adiciona" what
    // TE-8301 locked, "vB_Novo" what T-2001 hid, "+RG_Origem" what L-7001 disabled.
    Confere(d, "eDBEdit7 +DBEdit7 +RG_Origem eRG_Origem +b_adiciona vB_Novo +B_Novo eedmObservacao", "++-+++--");
    EXPECT_TRUE(d.Novo1->Visible());
    // The menu item must have its shortcut as well as its place back; visible without it, the key
    // would do nothing.
    EXPECT_NE(d.Novo1->ShortCut(), scNone);
    // Where Novo is hidden Gravar moves to Left 0, as the table of control states checks for the
    // same title. With Novo shown again it has to stand to its right.
    EXPECT_GT(d.B_Grava->Left(), d.B_Novo->Left());
  });
}

// ---------------------------------------------------------------- net value

namespace {
// The clock is a plain function and can capture nothing, so the date it returns is kept here and
// changed from case to case.
TDateTime g_hoje = 0;
TDateTime Hoje() { return g_hoje; }
}  // namespace

// Writes each case into the fields of one open title, without saving, and asks the form for the
// net value. The calculation depends on today's date as well as on the fields, which is why the
// clock is replaced.
TEST_F(DetalheTituloTest, ValorLiquidoComArredondamentoExplicito) {
  // 12 December 2026 is a Saturday, so 2 and 3 days later are a Monday and a Tuesday. The weekend
  // cases depend on that: due on Saturday, the title carries no charge on Monday, but on Tuesday 3
  // days are counted from the Saturday, not 1 from the Monday.
  const TDateTime sabado = EncodeDate(2026, 12, 12), segunda = sabado + 2, terca = sabado + 3;
  struct Caso {
    const char* nome;
    TDateTime hoje;
    // The rows fill these by position. In "abatimento com desconto fixo e diário" the numbers
    // 1000, 0, 0, 0, 100, 50, 2, 0 give a valor of 1000, an abatimento of 100, a desconto of 50, a
    // diario of 2 and zero for the rest.
    double valor, multa, mora, juros, abatimento, desconto, diario, taxa;
    const char* tipo;
    // Dates on the same scale as hoje. With segunda = sabado + 2 and a limit of terca + 5 = sabado
    // + 8 there are 6 days left, the 6 of the daily discount in "sem abatimento os dois
    // descontos". A limit earlier than hoje drops the discount.
    double limite, vencimento;  // 0: empty
    // Fills the settlement date with hoje. A settled title has nothing left to pay, so its net
    // value is 0 even when fine and interest would have been due.
    bool liquidado;
    double esperado;
  };
  const Caso casos[] = {
      // 1000 + nothing: on Monday the Saturday due date counts as Monday
      {"segunda após sábado", segunda, 1000, 20, 1.5, 0, 0, 0, 0, 0, "$", 0, sabado, false, 1000.00},
      // 1000 + 20 + 3 × 1,5 = 1024,50
      {"terça após sábado", terca, 1000, 20, 1.5, 0, 0, 0, 0, 0, "$", 0, sabado, false, 1024.50},
      // with a rebate only the fixed discount: 1000 − 100 − 50 = 850
      {"abatimento com desconto fixo e diário", segunda, 1000, 0, 0, 0, 100, 50, 2, 0, "$", terca + 5, terca + 5, false, 850.00},
      // without a rebate both: 1000 − 50 − 2 × 6 = 938
      {"sem abatimento os dois descontos", segunda, 1000, 0, 0, 0, 0, 50, 2, 0, "$", terca + 5, terca + 5, false, 938.00},
      {"desconto em %", segunda, 1000, 0, 0, 0, 0, 10, 0, 0, "%", terca, terca, false, 900.00},
      {"desconto em $", segunda, 1000, 0, 0, 0, 0, 10, 0, 0, "$", terca, terca, false, 990.00},
      {"desconto vencido não conta", terca, 1000, 0, 0, 0, 0, 10, 0, 0, "$", segunda, terca + 1, false, 1000.00},
      // interest amount and slip fee are added: 1000 + 12,35 + 3,33 = 1015,68
      {"juros e taxa de boleto", segunda, 1000, 0, 0, 12.35, 0, 0, 0, 3.33, "$", 0, terca, false, 1015.68},
      {"liquidado", terca, 1000, 20, 1.5, 0, 0, 0, 0, 0, "$", 0, sabado, true, 0.00},
      // no initial due date: no fine and no interest
      {"sem vencimento inicial", terca, 1000, 20, 1.5, 0, 0, 0, 0, 0, "$", 0, 0, false, 1000.00},
      // 3 × 0,333 = 0,999 rounds to 1000,00 − ... : 2000 + 3 × 0,335 = 2001,005 → 2001,01
      {"meio centavo para cima", terca, 2000, 0, 0.335, 0, 0, 0, 0, 0, "$", 0, sabado, false, 2001.01},
  };
  SetClock(&Hoje);
  Abre(Numero("D-1001"), [&](Detalhe& d) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      g_hoje = c.hoje;
      // An empty date has to be null. Written as a value, 0 would be a real date, 30 December 1899
      // on the Delphi scale.
      const auto data = [&](const char* campo, double v) {
        if (v == 0) F(campo)->Clear();
        else F(campo)->SetAsDateTime(v);
      };
      // Every field of the case is written, zeros included, because all cases share one row and a
      // value left from the case before would enter the sum.
      F("VALOR")->SetAsFloat(c.valor);
      F("MULTA")->SetAsFloat(c.multa);
      F("MORA_DIARIA")->SetAsFloat(c.mora);
      F("VALOR_JUROS")->SetAsFloat(c.juros);
      F("ABATIMENTO")->SetAsFloat(c.abatimento);
      F("DESCONTO")->SetAsFloat(c.desconto);
      F("DESCONTO_DIARIO")->SetAsFloat(c.diario);
      F("TAXA_BOLETO")->SetAsFloat(c.taxa);
      F("DESC_TIPO_DESCONTO")->SetAsString(QString::fromLatin1(c.tipo));
      data("DATA_DESCONTO", c.limite);
      data("DATA_VENCIMENTO_ORIGINAL", c.vencimento);
      data("DATA_BAIXA", c.liquidado ? double(c.hoje) : 0.0);
      // The comparison allows a few units in the last binary place, far less than half a cent, so
      // the result must already be rounded to cents: 2001.005 would fail where 2001.01 is
      // expected.
      EXPECT_DOUBLE_EQ(d.ValorLiquidoCalculado(), c.esperado);
    }
    // Drops the values of the last case, so the close finds nothing changed and no answer has to
    // be queued.
    T().Cancel();
  });
}

// Types into the controls as a user would and reads the fields after Tab, once the control has
// been left. It follows the pairs that exclude each other: daily interest against an interest
// amount, and daily discount against a fixed one.
TEST_F(DetalheTituloTest, MultaEMoraPercentuaisComoOUsuarioDigita) {
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Abre(Numero("D-1001"), [&](Detalhe& d) {
    ui::testing::showForm(d);
    // The percentages below are taken from this value: 2% of 1500 is the fine of 30, and 0,1% is
    // 1,50 of interest a day.
    ASSERT_DOUBLE_EQ(F("VALOR")->AsFloat(), 1500);
    // Gives the daily interest something to clear. Without it the check for 0 further down would
    // pass even if nothing had been cleared.
    F("VALOR_JUROS")->SetAsFloat(7);
    d.dbMultaPerc->SetFocus();
    // Emptied first, so that the typed text replaces the old percentage instead of being added to
    // it.
    d.dbMultaPerc->SetText({});
    ui::testing::typeInto(*d.dbMultaPerc, "2");
    ui::testing::pressKey(*d.dbMultaPerc, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(F("MULTA")->AsFloat(), 30);
    d.dbMoraPerc->SetFocus();
    d.dbMoraPerc->SetText({});
    ui::testing::typeInto(*d.dbMoraPerc, "0,1");
    ui::testing::pressKey(*d.dbMoraPerc, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(F("MORA_DIARIA")->AsFloat(), 1.5);
    EXPECT_DOUBLE_EQ(F("VALOR_JUROS")->AsFloat(), 0);
    // An interest amount then clears the daily interest and its rate.
    d.DBEdit12->SetFocus();
    d.DBEdit12->SetText({});
    ui::testing::typeInto(*d.DBEdit12, "4");
    ui::testing::pressKey(*d.DBEdit12, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(F("MORA_DIARIA")->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(F("JUROS_MORA")->AsFloat(), 0);
    // A daily discount clears a fixed one and its date.
    F("DESCONTO")->SetAsFloat(10);
    // The fixed discount and its date are set straight in the fields, so that there is something
    // to lose when the daily discount is typed.
    F("DATA_DESCONTO")->SetAsDateTime(Date());
    d.DBEdit16->SetFocus();
    d.DBEdit16->SetText({});
    ui::testing::typeInto(*d.DBEdit16, "1");
    ui::testing::pressKey(*d.DBEdit16, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(F("DESCONTO")->AsFloat(), 0);
    EXPECT_TRUE(F("DATA_DESCONTO")->IsNull());
    // The stored net value must have followed all these changes by itself; nothing in the test
    // writes to VALOR_LIQUIDO.
    EXPECT_DOUBLE_EQ(F("VALOR_LIQUIDO")->AsFloat(), d.ValorLiquidoCalculado());
  });
}

// ---------------------------------------------------------------- header fields

TEST_F(DetalheTituloTest, NumeroDigitadoTrocaSimbolosEAcentos) {
  // One character is replaced by one, so the length stays: the row of eight symbols gives eight
  // dots. Vowels lose their accents in upper and lower case, while Ç and Ñ, digits, blanks, "-"
  // and "/" stay as typed.
  const struct {
    const char* digitado;
    const char* gravado;
  } casos[] = {{"NFº12", "NF.12"}, {"ÁGUA", "AGUA"}, {"ÊXITO", "EXITO"}, {"AÇÃO-1/2", "AÇAO-1/2"},
               {"$@^`~ª´º", "........"}, {"ñÑçÇ 0123456789", "ñÑçÇ 0123456789"}, {"àéîõü", "aeiou"}};
  for (const auto& c : casos)
    EXPECT_EQ(Detalhe::NormalizaNumero(QString::fromUtf8(c.digitado)), QString::fromUtf8(c.gravado)) << c.digitado;
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Abre(Numero("D-1001"), [&](Detalhe& d) {
    ui::testing::showForm(d);
    d.DBEdit1->SetFocus();
    d.DBEdit1->SetText({});
    // The same replacement through the keyboard, with several kinds in one text: "º" gives ".",
    // "Á" gives "A" and "Ê" gives "E", while "/" and "-" remain.
    ui::testing::typeInto(*d.DBEdit1, QString::fromUtf8("NFº12/Á-Ê"));
    ui::testing::pressKey(*d.DBEdit1, Qt::Key_Tab);
    EXPECT_EQ(F("NUMERO_TITULO")->AsString(), QStringLiteral("NF.12/A-E"));
  });
}

TEST_F(DetalheTituloTest, CodigosConferidosAoSairDoCampo) {
  // Gives the user a row for company 1. Further down company 1 is accepted, while company 2, for
  // which no row is added here, is refused.
  Exec("insert into tavro.usuario_empresa (usuario, codigo_empresa) values ('TAVRO', 1)");
  QString erro;
  Abre(Numero("D-1001"), [&](Detalhe& d) {
    ui::testing::showForm(d);
    // The check of a code runs while Tab leaves the field, that is, inside this call. The box or
    // dialog it raises has to be queued before the call.
    const auto digita = [&](TCustomMaskEdit* e, const QString& texto) {
      e->SetFocus();
      e->SetText({});
      ui::testing::typeInto(*e, texto);
      ui::testing::pressKey(*e, Qt::Key_Tab);
    };
    // A species the user was not granted is cleared and keeps the focus.
    ui.expectBox("Espécie de título não permitida para o usuário! Por favor, verifique!", mrOk);
    digita(d.DBEdit15, "ALU");
    EXPECT_TRUE(F("CODIGO_ESPECIE")->IsNull());
    EXPECT_TRUE(d.DBEdit15->Focused());
    // The accepted species fills in its description and lets the focus go, which also frees the
    // field for the supplier checks that follow.
    digita(d.DBEdit15, "DUP");
    EXPECT_EQ(F("DESCRICAO_ESPECIE_TITULO")->AsString(), QStringLiteral("Duplicata"));
    EXPECT_FALSE(d.DBEdit15->Focused());
    // A blocked supplier keeps the focus; an inactive entity is refused.
    const auto codigo = [&](const std::string& sql) { return QString::number(int(Scalar(sql).asInt())); };
    // Looked up in the tables, so the test does not depend on the numbers the demo data gave to
    // these suppliers.
    const QString bloqueado = codigo("select codigo_fornecedor from tavro_mat.bloqueio_fornecedor");
    const QString inativo = codigo(
        "select f.codigo_fornecedor from tavro_mat.fornecedor f, tavro_ven.entidade e "
        "where e.id_entidade = f.id_entidade and e.ativa = 0");
    ui.expectBox("Não é possível realizar esta operação com um fornecedor bloqueado", mrOk);
    digita(d.DBEdit2, bloqueado);
    // expectBox fixes the text and the answer but not the caption, so the caption is read from the
    // box recorded last.
    EXPECT_EQ(ui.boxes().back().box.caption, QStringLiteral("Fornecedor bloqueado"));
    EXPECT_TRUE(d.DBEdit2->Focused());
    ui.expectBox("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ", mrOk);
    digita(d.DBEdit2, inativo);
    // The name is filled in although the supplier is refused; what marks the refusal is the
    // message and the focus that stays.
    EXPECT_EQ(F("RAZAO_SOCIAL_FORNECEDOR")->AsString().toStdString(),
              Scalar("select razao_social from tavro_mat.fornecedor where codigo_fornecedor = " + inativo.toStdString()).asText());
    EXPECT_TRUE(d.DBEdit2->Focused());
    // An unknown code raises no box: it just leaves the supplier's name empty. The next line types
    // an existing code to show the name coming back.
    digita(d.DBEdit2, "424242");
    EXPECT_TRUE(F("RAZAO_SOCIAL_FORNECEDOR")->IsNull());
    digita(d.DBEdit2, QString::number(int(Scalar("select min(codigo_fornecedor) from tavro_mat.fornecedor").asInt())));
    EXPECT_FALSE(F("RAZAO_SOCIAL_FORNECEDOR")->IsNull());
    // A company the user may not work for: the error dialog, the focus back in the company.
    ModalScript::push("F_Erro", [&](TForm& e) {
      // This refusal comes as the F_Erro form and not as a message box, so it is scripted like any
      // other form. The text is copied into a variable of the test while the dialog is open, and
      // compared afterwards.
      erro = static_cast<TF_Erro&>(e).Memo1->Text();
      return mrOk;
    });
    digita(d.DBEdit20, "2");
    EXPECT_EQ(erro, QStringLiteral("Empresa não permitida!"));
    EXPECT_TRUE(d.DBEdit20->Focused());
    digita(d.DBEdit20, "1");
    EXPECT_FALSE(d.DBEdit20->Focused());
    // A discount limit after the due date is cleared.
    F("DATA_VENCIMENTO")->SetAsDateTime(EncodeDate(2026, 3, 10));
    ui.expectBox("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!", mrOk);
    d.DBDateEdit4->SetFocus();
    // One day past the due date of 10 March, the smallest excess there is. The focus is already in
    // the date control, so the Tab below leaves it and runs its check.
    F("DATA_DESCONTO")->SetAsDateTime(EncodeDate(2026, 3, 11));
    ui::testing::pressKey(*d.DBDateEdit4, Qt::Key_Tab);
    EXPECT_TRUE(F("DATA_DESCONTO")->IsNull());
    // Queued at the end of the step because the question comes with the close, after the other
    // boxes have been answered.
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  });
}

// Opens the search of each code field and cancels it. No answer is queued for the close, since a
// cancelled search must not make the title count as changed.
TEST_F(DetalheTituloTest, F3AbreAPesquisaDoCampoECancelarNaoMudaNada) {
  Abre(Numero("D-1001"), [&](Detalhe& d) {
    ui::testing::showForm(d);
    const struct {
      // Each field is paired with the name of the search form that F3 must open. ModalScript is
      // told this name, so a different search would not run the step.
      TDBEdit* edit;
      const char* pesquisa;
    } casos[] = {{d.DBEdit20, "F_PesquisaGlobal5"}, {d.DBEdit13, "F_PesquisaGlobal5"}, {d.DBEdit15, "F_PesquisaGlobal"},
                 {d.DBEdit2, "F_PesquisaGlobal5"},  {d.DBEdit4, "F_PesquisaGlobal"},   {d.DBEdit10, "F_PesquisaGlobal"}};
    for (const auto& c : casos) {
      SCOPED_TRACE(c.edit->Name().toStdString());
      const QString antes = c.edit->Field()->AsString();
      bool aberta = false;
      ModalScript::push(QString::fromLatin1(c.pesquisa), [&](TForm&) {
        // Proves that the search really opened. Without it an F3 that did nothing would pass,
        // because the field would be unchanged in that case too.
        aberta = true;
        return mrCancel;
      });
      c.edit->SetFocus();
      ui::testing::pressKey(*c.edit, Qt::Key_F3);
      EXPECT_TRUE(aberta);
      EXPECT_EQ(c.edit->Field()->AsString(), antes);
    }
  });
}

TEST_F(DetalheTituloTest, VencimentosEMoedaAoSairDoCampo) {
  Abre(Numero("D-1001"), [&](Detalhe& d) {
    ui::testing::showForm(d);
    // The initial due date fills an empty due date.
    F("DATA_VENCIMENTO")->Clear();
    d.DBDateEdit2->SetFocus();
    ui::testing::pressKey(*d.DBDateEdit2, Qt::Key_Tab);
    EXPECT_EQ(F("DATA_VENCIMENTO")->AsDateTime(), F("DATA_VENCIMENTO_ORIGINAL")->AsDateTime());
    // An empty due date keeps the focus.
    d.DBDateEdit3->SetFocus();
    // Emptied only once its control has the focus, because leaving the initial due date would fill
    // it in again, as the step above shows.
    F("DATA_VENCIMENTO")->Clear();
    ui.expectBox("Atenção! Informe a data de vencimento! ", mrOk);
    ui::testing::pressKey(*d.DBDateEdit3, Qt::Key_Tab);
    EXPECT_TRUE(d.DBDateEdit3->Focused());
    // A valid date has to be back before the focus can move on; with the field empty, leaving it
    // would raise the message again.
    F("DATA_VENCIMENTO")->SetAsDateTime(F("DATA_VENCIMENTO_ORIGINAL")->AsDateTime());
    ui::testing::pressKey(*d.DBDateEdit3, Qt::Key_Tab);
    // A currency other than the national and the first foreign one shows the day's rate; an empty
    // one is refused once the rest ran.
    const auto moeda = [&](const QString& texto) {
      // An empty text skips the typing, so Tab leaves a field that holds no currency at all.
      d.DBEdit4->SetFocus();
      d.DBEdit4->SetText({});
      if (!texto.isEmpty()) ui::testing::typeInto(*d.DBEdit4, texto);
      ui::testing::pressKey(*d.DBEdit4, Qt::Key_Tab);
    };
    // The codes stand for three cases. With 3, the euro, the rate label and the closing panel
    // appear; with 2, the first foreign currency, the rate label goes; with 1, the national one,
    // the closing panel is gone as well.
    moeda(QStringLiteral("3"));
    EXPECT_EQ(F("DESCRICAO_INDICE")->AsString(), QStringLiteral("Euro"));
    EXPECT_TRUE(d.Label45->Visible());
    EXPECT_TRUE(d.pnlFechamentoCambio->Visible());
    EXPECT_EQ(d.lbMoedaEstrangeira->Caption(), QString::fromUtf8("€"));
    moeda(QStringLiteral("2"));
    EXPECT_FALSE(d.Label45->Visible());
    ui.expectBox("Moeda Inválida", mrOk);
    moeda({});
    EXPECT_TRUE(d.DBEdit4->Focused());
    // The refused empty currency holds the focus in the field, so a valid code is typed before the
    // step ends.
    moeda(QStringLiteral("1"));
    EXPECT_FALSE(d.pnlFechamentoCambio->Visible());
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  });
}

TEST_F(DetalheTituloTest, FechamentoDeCambioLimpoSoNaEdicao) {
  // Both titles get the same stored closing, so the one difference left is how they open: H-8101
  // for reading and D-1001 for editing.
  Exec("update tavro_fin.titulo_pagar set valor_fechamento_cambio = 5, data_fechamento_cambio = data_emissao "
       "where numero_titulo in ('D-1001', 'H-8101')");
  const auto guardado = [&](const char* numero) {
    return Scalar(std::string("select valor_fechamento_cambio from tavro_fin.titulo_pagar where numero_titulo = '") + numero +
                  "'")
        .asDouble();
  };
  // The read-only view leaves the row as it is: no question at the close.
  Abre(Numero("H-8101"), [&](Detalhe& d) {
    EXPECT_FALSE(d.pnlFechamentoCambio->Visible());
    // The row is not in edit, so opening the title has written nothing to it, and the 5 is still
    // in the field as well as in the table.
    EXPECT_EQ(T().State(), dsBrowse);
    EXPECT_DOUBLE_EQ(F("VALOR_FECHAMENTO_CAMBIO")->AsFloat(), 5);
  });
  EXPECT_DOUBLE_EQ(guardado("H-8101"), 5);
  // Being edited, a national title has no exchange closing.
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  // Opening for edit clears the closing fields, and that alone counts as a change: the step types
  // nothing, yet the close asks.
  Abre(Numero("D-1001"), [&](Detalhe&) {
    EXPECT_DOUBLE_EQ(F("VALOR_FECHAMENTO_CAMBIO")->AsFloat(), 0);
    EXPECT_TRUE(F("DATA_FECHAMENTO_CAMBIO")->IsNull());
  });
}

// ---------------------------------------------------------------- saving and closing

TEST_F(DetalheTituloTest, GravarSemNumeroOuEspecieRecusado) {
  // The answers are in the order of the steps: the first save has no number, the second has a
  // number but no species, and the close finds the title still unsaved.
  ui.expectBox("Numero do Titulo Precisa Ser Preenchido !", mrOk);
  ui.expectBox("Espécie de Título não permitida para o usuário! Por favor, verifique!", mrOk);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Novo([&](Detalhe& d) {
    d.B_Grava->Click();
    EXPECT_TRUE(d.Visible());
    F("NUMERO_TITULO")->SetAsString(QStringLiteral("N-1"));
    // Emptied on purpose. With the number now filled in, the missing species is what stops the
    // second save.
    F("CODIGO_ESPECIE")->Clear();
    d.B_Grava->Click();
    EXPECT_TRUE(d.Visible());
    // A refused save leaves the new title in insert with what was typed, so the user can correct
    // it and try again.
    EXPECT_EQ(T().State(), dsInsert);
  });
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar where numero_titulo = 'N-1'").asInt(), 0);
}

TEST_F(DetalheTituloTest, NovoGravaEAbreOutroTituloComOsCamposLiberados) {
  // This answer is for the second title. The first is stored by the click on Novo and raises no
  // question.
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Novo([&](Detalhe& d) {
    ui::testing::showForm(d);
    F("NUMERO_TITULO")->SetAsString(QStringLiteral("NV-1"));
    F("CODIGO_FORNECEDOR")->SetAsInteger(1);
    F("RAZAO_SOCIAL_FORNECEDOR")->SetAsString(QStringLiteral("Fornecedor 1"));
    F("VALOR")->SetAsFloat(410);
    F("DATA_VENCIMENTO_ORIGINAL")->SetAsDateTime(Date() + 30);
    F("DATA_VENCIMENTO")->SetAsDateTime(Date() + 30);
    // Read before the click, because afterwards the query stands on the new title. The two keys
    // must differ, or the second title would collide with the first.
    const Variant primeiro = F("SEQUENCIAL_TITULO_PAGAR")->Value();
    d.B_Novo->Click();
    EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar where numero_titulo = 'NV-1'").asInt(), 1);
    EXPECT_EQ(T().State(), dsInsert);
    EXPECT_NE(F("SEQUENCIAL_TITULO_PAGAR")->AsString(), VarToStr(primeiro));
    // The form stays open between the two titles, so the controls must be usable again without the
    // close that would normally reset them.
    Confere(d, "+b_parcela +DBEdit20 eDBEdit20 +b_Empresa +AdrockDBCalcEdit4 +DBDateEdit4 eedmObservacao "
               "eedmObservacaoPagEletronico",
            "++-+++--");
    EXPECT_TRUE(d.RG_Origem->Focused());
  });
}

// Makes the statements of a save fail one after the other. After each failure the stored value
// must be the old one, so no part of a save may remain, and the form must still hold the typed
// value in edit.
TEST_F(DetalheTituloTest, FalhaEmCadaComandoDaGravacaoNaoMudaOBanco) {
  const int chave = Numero("D-1002");
  const auto valor = [&] {
    return Scalar("select valor from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave)).asDouble();
  };
  int falhas = 0;
  bool gravou = false;
  Abre(chave, [&](Detalhe& d) {
    // With n = 1 the first statement of the save fails, with n = 2 the second, and so on. Once n
    // is beyond the last statement the save goes through and ends the loop; the bound of 100 keeps
    // a save that never succeeds from looping for ever.
    for (int n = 1; n < 100 && !gravou; ++n) {
      SCOPED_TRACE(n);
      F("VALOR")->SetAsFloat(777.77);
      db->failStatement(n, 20999, "falha simulada");
      try {
        d.B_Grava->Click();
        // Reached only when the click has thrown nothing, which means that the failure planned for
        // this round was not met.
        gravou = true;
      } catch (const std::exception&) {
        ++falhas;
        EXPECT_DOUBLE_EQ(valor(), 320.50);
        ASSERT_EQ(T().State(), dsEdit);
        EXPECT_DOUBLE_EQ(F("VALOR")->AsFloat(), 777.77);
      }
      // Removed after each round. In the last one the planned failure was not used up and could
      // otherwise hit a later statement, such as those of the close or of the final queries.
      db->setFaultHook(nullptr);
    }
  });
  EXPECT_TRUE(gravou);
  // Shows that the failures were really injected and that the save consists of several statements.
  // With no failure at all the loop would end at once and prove nothing.
  EXPECT_GT(falhas, 3);
  EXPECT_DOUBLE_EQ(valor(), 777.77);
}

TEST_F(DetalheTituloTest, PerguntaAoFecharSimNaoCancelar) {
  const int chave = Numero("D-1003");
  const auto numero = [&] {
    return Scalar("select numero_titulo from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave))
        .asText();
  };
  TF_Titulo_Pagar& b = Browse(false);
  ASSERT_TRUE(b.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave));
  // Two scripts serve one opening. The first asks to close, the answer Cancel keeps the form open,
  // and the form then takes the second script, which closes it with No.
  ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
    F("NUMERO_TITULO")->SetAsString(QStringLiteral("D-1003-A"));
    return mrCancel;
  });
  ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& f) {
    EXPECT_TRUE(f.Visible());  // Cancel kept it open with the change
    EXPECT_EQ(F("NUMERO_TITULO")->AsString(), QStringLiteral("D-1003-A"));
    return mrCancel;
  });
  // The answers are used in this order: Cancel for the first attempt to close, No for the second,
  // which drops the change.
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrCancel);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  b.B_Altera->Click();
  EXPECT_EQ(numero(), "D-1003");
  ASSERT_TRUE(b.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave));
  ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
    F("NUMERO_TITULO")->SetAsString(QStringLiteral("D-1003-B"));
    return mrCancel;
  });
  // Yes saves from within the close, without a click on Gravar, and the new number must then be in
  // the table.
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrYes);
  b.B_Altera->Click();
  EXPECT_EQ(numero(), "D-1003-B");
}

// The first save is stored, but the form refuses to close because the title is due too soon. A
// second script, run in the same opening, moves the dates and saves again.
TEST_F(DetalheTituloTest, PrazoMinimoDeVencimentoRecusaOFechamento) {
  const int chave = Numero("D-8501");
  TF_Titulo_Pagar& b = Browse(false);
  ASSERT_TRUE(b.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", chave));
  ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& f) {
    F("OBSERVACAO_PAGFOR")->SetAsString(QStringLiteral("urgente"));
    static_cast<Detalhe&>(f).B_Grava->Click();  // stored, but the close will be refused
    // mrNone adds no close of its own, so whether the form closes is decided by the click on
    // Gravar.
    return mrNone;
  });
  ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& f) {
    auto& d = static_cast<Detalhe&>(f);
    // The refusal must lead the user to the mistake: the first page in front, the focus in the
    // initial due date and the title in edit again.
    EXPECT_EQ(d.PageControl1->ActivePage(), d.TabSheet1);
    EXPECT_TRUE(d.DBDateEdit2->Focused());
    EXPECT_EQ(T().State(), dsEdit);
    // Both dates move to 10 days after the issue, which is above the minimum of 5 that the message
    // names, so this time the close goes through.
    F("DATA_VENCIMENTO_ORIGINAL")->SetAsDateTime(F("DATA_EMISSAO")->AsDateTime() + 10);
    F("DATA_VENCIMENTO")->SetAsDateTime(F("DATA_EMISSAO")->AsDateTime() + 10);
    d.B_Grava->Click();
    return mrNone;
  });
  ui.expectBox("O prazo de vencimento deve ser maior que 5 dias!", mrOk);
  b.B_Altera->Click();
  // One text joins the results of both saves: "urgente" was stored by the first and the 10 days
  // between issue and due date by the second.
  EXPECT_EQ(Scalar("select observacao_pagfor || ' ' || to_char(data_vencimento - data_emissao) from tavro_fin.titulo_pagar "
                   "where sequencial_titulo_pagar = " + std::to_string(chave))
                .asText(),
            "urgente 10");
}

// ---------------------------------------------------------------- origin choice

TEST_F(DetalheTituloTest, OutrasDespesasNumTituloDeNotaDesvinculaSoAoGravar) {
  const int chave = Titulo("origem = 'M' and situacao_aprovacao = 'P' and codigo_empresa = 1");
  const std::string onde = " where sequencial_titulo_pagar = " + std::to_string(chave);
  // Within the company's 30 days: the split rebuilt from the invoice when it opens lets it be stored.
  Exec("update tavro_fin.titulo_pagar set data_vencimento = data_emissao + 10, data_vencimento_original = data_emissao + 10" +
       onde);
  // The link is kept in two places, the title's own reference to the invoice and the invoice's row
  // of due dates. One of each makes the 2 expected below, and a complete unlinking has to bring
  // both to 0.
  const auto vinculos = [&] {
    return Scalar("select count(*) from tavro_fin.titulo_pagar" + onde + " and sequencial_nota_entrada is not null").asInt() +
           Scalar("select count(*) from tavro_mat.vencimentos_nota" + onde).asInt();
  };
  ASSERT_EQ(vinculos(), 2);
  const QString pergunta = QStringLiteral("As notas relacionadas ao título serão excluidas!\nConfirma a exclusão?");
  // Clicks the button itself, near its left edge where a radio button has its mark, so the choice
  // runs the way a user's does. Item 3 stores the origin "D", and item 0 is the "M" the title
  // starts with.
  const auto escolhe = [](Detalhe& d, int item) {
    ui::testing::showForm(d);
    d.RG_Origem->SetFocus();
    QWidget* w = d.RG_Origem->ButtonWidget(item);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(7, w->height() / 2));
  };
  // No puts the origin back.
  ui.expectBox(pergunta, mrNo);
  // With No the origin is back at its old value, so the title counts as unchanged and no second
  // answer is queued for the close.
  Abre(chave, [&](Detalhe& d) {
    escolhe(d, 3);
    EXPECT_EQ(F("ORIGEM")->AsString(), QStringLiteral("M"));
    EXPECT_EQ(d.RG_Origem->ItemIndex(), 0);
  });
  // Yes, then cancelling the edit keeps the link.
  ui.expectBox(pergunta, mrYes);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  // Yes changes the origin in the open title only. The close is answered with No, and both links
  // must still be there afterwards.
  Abre(chave, [&](Detalhe& d) {
    escolhe(d, 3);
    EXPECT_EQ(F("ORIGEM")->AsString(), QStringLiteral("D"));
  });
  EXPECT_EQ(vinculos(), 2);
  // Yes, then "&Sair" without any store keeps it too.
  ui.expectBox(pergunta, mrYes);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  Abre(chave, [&](Detalhe& d) {
    escolhe(d, 3);
    ui::testing::click(*d.B_Sair);
  });
  EXPECT_EQ(vinculos(), 2);
  // Yes, then saving removes it with the title.
  ui.expectBox(pergunta, mrYes);
  // Once Gravar has stored the title nothing is pending, so this opening queues no answer for the
  // close.
  Abre(chave, [&](Detalhe& d) {
    escolhe(d, 3);
    d.B_Grava->Click();
  });
  EXPECT_EQ(vinculos(), 0);
  EXPECT_EQ(Scalar("select origem from tavro_fin.titulo_pagar" + onde).asText(), "D");
}

// The store that adding an occurrence runs before its dialog unlinks the invoice as "&Grava"
// does, and the close after it asks nothing.
TEST_F(DetalheTituloTest, OutrasDespesasDesvinculaNaGravacaoDaOcorrencia) {
  const int chave = Titulo("origem = 'M' and situacao_aprovacao = 'P' and codigo_empresa = 1");
  const std::string onde = " where sequencial_titulo_pagar = " + std::to_string(chave);
  Exec("update tavro_fin.titulo_pagar set data_vencimento = data_emissao + 10, data_vencimento_original = data_emissao + 10" +
       onde);
  // Makes sure that there is a link to remove; otherwise the count of 0 at the end would prove
  // nothing.
  ASSERT_EQ(Scalar("select count(*) from tavro_mat.vencimentos_nota" + onde).asInt(), 1);
  ui.expectBox(QStringLiteral("As notas relacionadas ao título serão excluidas!\nConfirma a exclusão?"), mrYes);
  Abre(chave, [&](Detalhe& d) {
    ui::testing::showForm(d);
    d.RG_Origem->SetFocus();
    QWidget* w = d.RG_Origem->ButtonWidget(3);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(7, w->height() / 2));
    // Queued inside the step of the detail form, because the occurrence dialog opens on top of it
    // when the button is clicked.
    ModalScript::push("F_Titulo_Pagar_Detalhe_Ocorrencia", [](TForm&) {
      TF_Titulo_Pagar_Detalhe_Ocorrencia& o = *F_Titulo_Pagar_Detalhe_Ocorrencia;
      o.MainTable->FieldByName("ID_OCORRENCIA_PAGAR")->SetAsInteger(1);
      // The code was set straight in the field and not typed, so the control was never left. The
      // handler that would run then is called by hand, before the complement is written.
      o.DBEdit2->OnExit(o.DBEdit2);
      o.edtComplemento->SetText(QStringLiteral("150,50"));
      o.B_Grava->Click();
      return mrCancel;
    });
    d.b_add_ocorrencia->Click();
  });
  EXPECT_TRUE(Scalar("select sequencial_nota_entrada from tavro_fin.titulo_pagar" + onde).isNull());
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.vencimentos_nota" + onde).asInt(), 0);
  EXPECT_EQ(Scalar("select origem from tavro_fin.titulo_pagar" + onde).asText(), "D");
  EXPECT_EQ(Scalar("select complemento from tavro_fin.historico_ocorrencia" + onde).asText(), "150,50");
}

// ---------------------------------------------------------------- modality rows, Gravar

TEST_F(DetalheTituloTest, BotoesDeModalidadeGravamOTituloAntesDoEditor) {
  // The rows of a title need a stored title to belong to, so the popup saves first. The new number
  // must be in the table even though the row editor itself is cancelled.
  const int chave = Numero("D-1002");
  const auto numero = [&] {
    return Scalar("select numero_titulo from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave))
        .asText();
  };
  // In an opening for change the title is stored first, then the row editor opens.
  Abre(chave, [&](Detalhe& d) {
    ModalScript::push("F_Titulo_Pagar_Detalhe_Modalidade", [](TForm&) { return mrCancel; });
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    F("NUMERO_TITULO")->SetAsString(QStringLiteral("D-1002-M"));
    // The handler is called directly with the item as its sender, which runs the menu choice
    // without having to open the popup.
    d.MenuItem1->OnClick(d.MenuItem1);
    EXPECT_EQ(numero(), "D-1002-M");
    EXPECT_EQ(T().State(), dsEdit);
    // Gravar stores and keeps the title in edit, for the screens of its rows.
    F("NUMERO_TITULO")->SetAsString(QStringLiteral("D-1002-G"));
    d.Gravar(&T());
    EXPECT_EQ(numero(), "D-1002-G");
    EXPECT_EQ(T().State(), dsEdit);
  });
  // The read-only view opens no editor from the popup but leaves the title in edit.
  Abre(Numero("H-8101"), [&](Detalhe& d) {
    ASSERT_EQ(T().State(), dsBrowse);
    d.MenuItem1->OnClick(d.MenuItem1);
    EXPECT_EQ(T().State(), dsEdit);
  });
}

// ---------------------------------------------------------------- payment history and routines

TEST_F(DetalheTituloTest, HistoricoDePagamentoComAsCincoOrigensEPaineis) {
  const int chave = Numero("H-8101");
  for (int vez = 0; vez < 2; ++vez) {  // the second opening shows each symbol once
    Abre(chave, [&](Detalhe& d) {
      TQuery& b = *d.Q_Baixa;
      EXPECT_EQ(b.RecordCount(), 8);
      // Multisets, so that a count of 1 also fails on a row that appears twice; a set would hide
      // the repetition.
      std::multiset<std::string> documentos, situacoes, origens;
      for (b.First(); !b.Eof(); b.Next()) {
        documentos.insert(b.FieldByName("DOCUMENTO")->AsString().toStdString());
        situacoes.insert(b.FieldByName("SITUACAO")->AsString().toStdString());
        origens.insert(b.FieldByName("ORIGEM_LANCAMENTO")->AsString().toStdString());
      }
      EXPECT_EQ(documentos.count("(DEV-NF: 555)"), 1u);
      EXPECT_EQ(documentos.count("(CH) 1002"), 1u);  // the reversed movement
      EXPECT_EQ(documentos.count("(EST) 1002"), 1u);  // the reversal's own
      EXPECT_EQ(situacoes.count("Aguardando Aprovação"), 1u);
      EXPECT_EQ(origens.count("Receber"), 1u);
      // 1005 + 800 + 500 + 700 + 300 + 400 − 400 settled; the pending one does not count.
      EXPECT_DOUBLE_EQ(b.FieldByName("VALOR_LIQUIDADO")->AsFloat(), 3305.00);
      EXPECT_EQ(b.FieldByName("VALOR_LIQUIDO")->DisplayFormat(), QStringLiteral("##,###,##0.00"));
      // Without the payment of a modality row; the reversal subtracts, the tab keeps every row.
      EXPECT_DOUBLE_EQ(d.TotalBaixadoSemModalidade(), 1000 + 500 + 700 + 300 + 400 + 250 - 400);
      // The total above comes to 2750: the 800 of the modality row is left out, while the 250
      // still waiting for approval counts. Working it out must not filter the tab, so the 8 rows
      // are counted again.
      EXPECT_EQ(b.RecordCount(), 8);
      EXPECT_TRUE(d.b_imprimir->Enabled());
      EXPECT_EQ(d.LbEstrangeira1->Caption(), QStringLiteral("Liquidado (US$) "));
      EXPECT_EQ(d.LbEstrangeira2->Caption(), QString::fromUtf8("Liquidado (€) "));
      EXPECT_EQ(d.lbMoedaNacional->Caption(), QStringLiteral("Moeda Nacional (R$) "));
      EXPECT_TRUE(d.LbEstrangeira2->Visible());
      EXPECT_GT(d.Label42->Top(), d.LbEstrangeira2->Top());
      // Cancelled electronic payment (its settlement date of 1899 shown empty) and approvals.
      EXPECT_TRUE(d.TabSheet7->TabVisible());
      EXPECT_EQ(d.Q_HistoricoCancelamentoPagFor->FieldByName("RETORNO")->AsString(), QStringLiteral("Rejeitado"));
      EXPECT_TRUE(d.Q_HistoricoCancelamentoPagFor->FieldByName("DATA_BAIXA")->IsNull());
      EXPECT_TRUE(d.tbsHistoricoAprovacao->TabVisible());
      // Kept as a list and compared in order, because the approvals have to appear in the sequence
      // in which a title goes through them.
      QStringList tipos;
      for (d.Q_HistoricoAprovacao->First(); !d.Q_HistoricoAprovacao->Eof(); d.Q_HistoricoAprovacao->Next())
        tipos << d.Q_HistoricoAprovacao->FieldByName("TIPO")->AsString();
      EXPECT_EQ(tipos, (QStringList{QString::fromUtf8("Criação"), QStringLiteral("Visto"), QString::fromUtf8("Aprovação")}));
      EXPECT_EQ(d.Q_HistoricoCancelamento->RecordCount(), 1);
      EXPECT_EQ(d.Q_Resumo->FieldByName("VALOR_LIQUIDADO1_E")->AsFloat(), 1000);
      EXPECT_EQ(d.Q_Resumo->FieldByName("VALOR_LIQUIDADO2_E")->AsFloat(), 800);
      EXPECT_FALSE(d.pnlOrdemVenda->Visible());
      EXPECT_FALSE(d.tbs_Conversao->TabVisible());
    });
  }
  // A national title without foreign payments shows no foreign line and no closing panel.
  // Only the configured foreign currency's line.
  Abre(Numero("D-1001"), [&](Detalhe& d) {
    EXPECT_TRUE(d.LbEstrangeira1->Visible());
    EXPECT_EQ(d.LbEstrangeira1->Caption(), QStringLiteral("Liquidado (US$) "));
    EXPECT_FALSE(d.LbEstrangeira2->Visible());
    EXPECT_FALSE(d.pnlFechamentoCambio->Visible());
    EXPECT_FALSE(d.TabSheet7->TabVisible());
  });
  // A dollar title shows the closing panel; the compensated one its sales order.
  Abre(Numero("EX-8001"), [&](Detalhe& d) {
    EXPECT_TRUE(d.pnlFechamentoCambio->Visible());
    EXPECT_TRUE(d.pnlOrdemVenda->Visible());
  });
  ui.expectBox("ATENÇÃO: Já foi efetuado um pedido de cheque para este título !", mrOk);
  // The step is empty because the warning is the whole test: it comes up for this title without
  // the user doing anything.
  Abre(Numero("CH-8201"), [&](Detalhe&) {});
}

TEST_F(DetalheTituloTest, RecarregaTituloSemGravarNada) {
  const int chave = Numero("D-1001");
  Abre(chave, [&](Detalhe& d) {
    // Changes the stored row behind the open form, so the new values can reach the fields only
    // through the reload.
    Exec("update tavro_fin.titulo_pagar set valor = 1700, observacao_pagfor = 'ocorrência' where sequencial_titulo_pagar = " +
         std::to_string(chave));
    const int64_t lista = Scalar("select count(*) from tavro.clausula_in").asInt();
    // Empties the log after the count above, so that the statements looked at below are those of
    // the reload alone.
    db->clearLog();
    d.RecarregaTitulo();
    for (const std::string& s : Statements()) EXPECT_EQ(s.find("INSERT"), std::string::npos) << s;
    EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in").asInt(), lista);
    EXPECT_DOUBLE_EQ(F("VALOR")->AsFloat(), 1700);
    EXPECT_EQ(F("OBSERVACAO_PAGFOR")->AsString(), QString::fromUtf8("ocorrência"));
    // The new values must arrive as loaded data and not as edits; otherwise the close would ask
    // whether to save them.
    EXPECT_FALSE(T().UpdatesPending());
    // The same title opens with these controls enabled, as the table of control states shows.
    // After the reload they must be disabled.
    EXPECT_FALSE(d.RG_Origem->Enabled());
    EXPECT_FALSE(d.DBEdit7->Enabled());
  });
}

TEST_F(DetalheTituloTest, SimbolosDeArquivo) {
  // Each symbol becomes one underscore, with no merging: the colon, blank and quote after "v2"
  // give three. The dot before "pdf" is replaced too, while accents, "-" and "_" stay, as the
  // second text shows.
  EXPECT_EQ(Detalhe::TrocaSimbolosArquivo(QString::fromUtf8("nota fiscal.v2: \"a\"*b%,c/d<e>f?g\\h|i.pdf")),
            QString::fromUtf8("nota_fiscal_v2___a__b__c_d_e_f_g_h_i_pdf"));
  EXPECT_EQ(Detalhe::TrocaSimbolosArquivo(QString::fromUtf8("Relatório-ÇÃO_1")), QString::fromUtf8("Relatório-ÇÃO_1"));
}

// ---------------------------------------------------------------- pictures

// Every tab over the title settled every way, and the main states, for a person to look at
// (written when TAVRO_SCREENSHOT_DIR names a folder).
TEST_F(DetalheTituloTest, ImagensDeCadaAbaEDosEstadosPrincipais) {
  Abre(Numero("H-8101"), [&](Detalhe& d) {
    for (TSpeedButton* b : {d.b_Empresa, d.B_Local, d.B_Especie, d.b_Fornecedor, d.b_indice, d.b_Banco})
      EXPECT_TRUE(b->HasGlyph()) << b->Name().toStdString();
    for (int i = 0; i < d.PageControl1->PageCount(); ++i) {
      TTabSheet* aba = d.PageControl1->Pages(i);
      // A hidden tab is left out, since the user could not reach that page for this title.
      if (!aba->TabVisible()) continue;
      d.PageControl1->SetActivePage(aba);
      // In the VCL setting the active page from code raises no change event, so the handler a
      // click on the tab would run is called by hand.
      d.PageControl1Change(d.PageControl1);
      Foto(d, "aba_" + aba->Name().toStdString());
    }
  });
  // The conversion tab is hidden for the title used above, so it takes a title that has a
  // conversion.
  Abre(Numero("O-6001"), [&](Detalhe& d) {
    ASSERT_TRUE(d.tbs_Conversao->TabVisible());
    d.PageControl1->SetActivePage(d.tbs_Conversao);
    Foto(d, "aba_tbs_Conversao");
  });
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);  // a new title holds its defaults
  Novo([&](Detalhe& d) { Foto(d, "novo"); });
  Abre(Numero("D-1001"), [&](Detalhe& d) { Foto(d, "avulso_edicao"); });
  Abre(Titulo("origem = 'M' and situacao_aprovacao = 'A' and sequencial_titulo_pagar in "
              "(select sequencial_titulo_pagar from tavro_fin.titulo_pagar_aprovacao)"),
       [&](Detalhe& d) { Foto(d, "nota_consulta"); });
}

}  // namespace

// ---------------------------------------------------------------- notes

// The note as typed in the memo is what is stored, whole, up to the memo's 1024 characters.
TEST_F(DetalheTituloTest, NotaGravadaInteira) {
  const int chave = Numero("D-1002");
  const std::string onde = " from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " + std::to_string(chave);
  // The first row types 1030 characters, of which the last 6 must be dropped. The second has 800
  // stored, erases one and types one, so the length is 800 again and a lost or doubled part would
  // show.
  const struct {
    int guardada;  // characters stored before the opening, 0 none
    int digitada;  // characters typed at the end of the memo, after erasing the last stored one
    int esperada;
  } casos[] = {{0, 1030, 1024}, {800, 1, 800}, {0, 1024, 1024}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.guardada) + "+" + std::to_string(c.digitada));
    // The stored note is an "n" followed by "o" characters, while the typed ones are "x". The
    // first character therefore tells whether the beginning of the old note survived the save.
    Exec("update tavro_fin.titulo_pagar set observacao = " +
         (c.guardada ? "rpad('n', " + std::to_string(c.guardada) + ", 'o')" : std::string("null")) +
         " where sequencial_titulo_pagar = " + std::to_string(chave));
    Abre(chave, [&](Detalhe& d) {
      ui::testing::showForm(d);
      EXPECT_EQ(d.edmObservacao->Text().size(), c.guardada);
      d.edmObservacao->SetFocus();
      // Ctrl+End puts the cursor behind the last character, so that the erasing and the typing
      // happen at the end of the note.
      ui::testing::pressKey(*d.edmObservacao, Qt::Key_End, Qt::ControlModifier);
      if (c.guardada) ui::testing::pressKey(*d.edmObservacao, Qt::Key_Backspace);
      ui::testing::typeInto(*d.edmObservacao, QString(c.digitada, u'x'));
      if (c.digitada == 1024) Foto(d, "documento_nota_1024");
      d.B_Grava->Click();
    });
    EXPECT_EQ(Scalar("select length(observacao)" + onde).asInt(), c.esperada);
    EXPECT_EQ(Scalar("select substr(observacao, 1, 1)" + onde).asText(), c.guardada ? "n" : "x");
    // Opened again, the memo shows it all.
    Abre(chave, [&](Detalhe& d) { EXPECT_EQ(d.edmObservacao->Text().size(), c.esperada); });
  }
}
