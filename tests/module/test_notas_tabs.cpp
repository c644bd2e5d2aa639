// The header's tax, freight and cost tabs with their line editors, and the invoice totals,
// driven as a user does over the demo installation.
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheCusto.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheOutraTributacao.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheTributacao.h"
#include "module/incoming_invoices/U_NotasEntradaFrete.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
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
using Passo = std::function<TModalResult(TF_NotasEntradaDetalhe&)>;

// Positions of the demo's invoices (key = position + 1): see the demo's invoice tabs.
constexpr int kCompraGado = 1, kCompraInsumos = 2, kCompraManual = 3, kDevolucao = 8, kFrete = 10;

// Fixture shared by the tests below. A test queues its modal steps and box answers first and then
// clicks: Edita opens the header form on one invoice and runs the test's step inside it, and the
// step may queue further forms before its own click. The browse and the header live in global
// pointers, so whatever deletes them has to clear them as well, because Edita looks at the browse
// pointer to decide whether to open it.
class AbasTest : public entrytest::ModuleTest {
protected:
  // The base set-up comes first and the demo is filled before anything is changed, so the updates
  // here and in derived fixtures act on fresh rows. The box service is switched last; from then on
  // message boxes are answered from this fixture's script.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // Without a cost-system date the close checks no distribution; the cost tests set it.
    Exec("update tavro.config_tavro set data_sistema_custo_ne = null");
    Sync();
    ui::SetBoxService(&ui.script());
  }
  // The header form goes before the browse, and both go before the base tear-down. Deleting a null
  // pointer does nothing, so tests that never opened a form, or that cleared the pointers
  // themselves, pass through here unharmed.
  void TearDown() override {
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    ModuleTest::TearDown();
  }

  // Fills the filter for January 2026 and runs the search. Edita can only locate invoices that
  // this search brings in, so a test's invoice has to fall within this period and company choice.
  void Abre() {
    F_NotasEntrada = new TF_NotasEntrada(Application);
    F_NotasEntrada->Show();
    F_NotasEntrada->Combo_Empresa->SetKeyValue(0);
    F_NotasEntrada->AdrockDateTimeEdit1->SetText("01/01/2026");
    F_NotasEntrada->AdrockDateTimeEdit2->SetText("31/01/2026");
    F_NotasEntrada->b_executa->Click();
  }

  // Opens the invoice in the header; `passo` acts in it. The row's leftovers are dropped.
  void Edita(int nota, const Passo& passo) {
    // The browse is opened on the first call only, and later calls in the same test reuse it. A
    // test that needs the browse read afresh deletes it and nulls the pointer between calls.
    if (!F_NotasEntrada) Abre();
    // A failed ASSERT leaves Edita only, not the test that called it. The step then never runs,
    // and the caller goes on to its own checks after the failure is recorded.
    ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    // The step is queued before the click because the click opens the form modally and comes back
    // only when it closes. For the same reason a step may capture the test's locals by reference:
    // they are still alive while it runs.
    ModalScript::push("F_NotasEntradaDetalhe", [passo](TForm& form) {
      const TModalResult r = passo(static_cast<TF_NotasEntradaDetalhe&>(form));
      // Header values set through Campo sit in the browse's dataset, not in the form, so they are
      // cancelled there. This drops unsaved header fields only. Lines that an editor saved, or
      // that a test wrote with Exec, stay in the database, which is why tests can return mrCancel
      // and still check stored rows afterwards.
      if (r == mrCancel) F_NotasEntrada->Q_Nota_Entrada->Cancel();
      return r;
    });
    F_NotasEntrada->B_Altera->Click();
  }

  // Reads the browse's invoice row, the one the header form edits. It needs the browse open, so it
  // is used inside an Edita step.
  static TField* Campo(const char* nome) { return F_NotasEntrada->Q_Nota_Entrada->FieldByName(nome); }
  std::string Texto(const std::string& sql) { return Scalar(sql).asText(); }
  double Numero(const std::string& sql) { return Scalar(sql).asDouble(); }
  static std::string S(int n) { return std::to_string(n); }

  // Runs `acao` and swallows the silent end of a refusal, as the button's click does.
  static void Clica(const std::function<void()>& acao) {
    // Only EAbort is swallowed. Any other exception passes through and fails the test, so a real
    // error is not mistaken for a refusal. Where the refusal itself is the point, the tests use
    // EXPECT_THROW instead.
    try {
      acao();
    } catch (const EAbort&) {
    }
  }

  // Shows the form before taking the picture and checks only that a picture came out; it compares
  // nothing with a stored image.
  static void Imagem(TForm& f, const char* nome) {
    ui::testing::showForm(f);
    EXPECT_FALSE(ui::testing::picture(f, nome).isNull());
  }

  // The member has the same name as the namespace. Qualified names such as ui::testing still work,
  // because the lookup before :: ignores variables, while a plain "ui." means this object.
  ui::testing::ScriptedUi ui;
};

// ---------------------------------------------------------------- tax summary

TEST_F(AbasTest, LinhaDoResumoMudaSoAObservacao) {
  const int nota = kCompraInsumos;
  // The lowest key among the lines of origin 'A' gives one definite row, so the same line is
  // edited and then read back.
  const std::string linha = Texto("select min(sequencial_tributacao_entrada) from tavro_mat.tributacao_entrada where "
                                  "sequencial_nota_entrada = " + S(nota) + " and origem = 'A'");
  // Tax type, base and credit are joined into one string, so a single comparison at the end proves
  // that none of the three changed.
  const std::string antes = Texto("select codigo_tipo_imposto || '/' || base_calculo || '/' || imposto_creditado from "
                                  "tavro_mat.tributacao_entrada where sequencial_tributacao_entrada = " + linha);
  Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
    // Queued from within the header's step, since the line editor opens on top of the header. It
    // runs during the click on b_update_tributacao below.
    ModalScript::push("F_NotasEntradaDetalheTributacao", [&](TForm& form) {
      auto& t = static_cast<TF_NotasEntradaDetalheTributacao&>(form);
      EXPECT_EQ(t.Caption(), QStringLiteral("Nota Entrada Tributacão  Detalhes"));
      EXPECT_FALSE(t.B_Novo->Visible());
      EXPECT_FALSE(t.cxDBRadioGroup1->Enabled());
      EXPECT_FALSE(t.cx->Enabled());
      for (TDBEdit* e : {t.DBEdit5, t.DBEdit6, t.DBEdit7, t.DBEdit8}) EXPECT_FALSE(e->Enabled()) << e->Name().toStdString();
      EXPECT_TRUE(t.DBEdit9->Enabled());
      EXPECT_EQ(t.Height(), t.PnlTributacao->Height() + 80);
      Imagem(t, "notas_entrada_tributacao");
      ui::testing::typeInto(*t.DBEdit9, QStringLiteral("Conferido pelo fiscal"));
      t.B_Grava->Click();
      return mrOk;
    });
    // The editor opens on the grid's current row, so the grid has to stand on the line read above
    // before the click.
    d.Q_Grid_Tributacao->Locate("SEQUENCIAL_TRIBUTACAO_ENTRADA", std::stoi(linha));
    d.b_update_tributacao->Click();
    EXPECT_TRUE(d.alterou_tributacao);
    // The header is cancelled although the line was saved. The observation is still found below,
    // because the line editor's save does not depend on the header's.
    return mrCancel;
  });
  EXPECT_EQ(Texto("select observacoes from tavro_mat.tributacao_entrada where sequencial_tributacao_entrada = " + linha),
            "Conferido pelo fiscal");
  EXPECT_EQ(Texto("select codigo_tipo_imposto || '/' || base_calculo || '/' || imposto_creditado from "
                  "tavro_mat.tributacao_entrada where sequencial_tributacao_entrada = " + linha),
            antes);
}

// ---------------------------------------------------------------- other taxes

class OutrosImpostosTest : public AbasTest {
protected:
  // Runs after the base set-up, which fills the demo, or the update would have no rows to act on.
  // It has no where clause, so the group becomes available for the category of whichever invoice a
  // test picks.
  void SetUp() override {
    AbasTest::SetUp();
    // Purchases book their other taxes (the group shows for categories with a debit account).
    Exec("update tavro_mat.categoria_nota_entrada set conta_debito = 1, livro_fiscal = 1");
  }
  // Opens the other-tax line of `tipo` on the invoice (or a new line when tipo is 0).
  void Linha(int nota, int tipo, const std::function<TModalResult(TF_NotasEntradaDetalheOutraTributacao&)>& passo) {
    // Two steps are nested: Edita opens the header, whose step queues the line editor and then
    // clicks the button that opens it. The captures by reference are sound because everything runs
    // before Edita returns.
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      ModalScript::push("F_NotasEntradaDetalheOutraTributacao", [&](TForm& form) {
        auto& o = static_cast<TF_NotasEntradaDetalheOutraTributacao&>(form);
        const TModalResult r = passo(o);
        // A line still being inserted or edited is cancelled before its form closes. A step that
        // saved the line returns mrOk and skips this.
        if (r == mrCancel && o.MainTable->State() != dsBrowse) o.MainTable->Cancel();
        return r;
      });
      EXPECT_TRUE(d.GrOutrosImpostos->Visible());
      // Type 0 goes through the add button and yields a new line. Any other type must already be
      // on the invoice, since the modify button works on the row that Locate has found.
      if (tipo == 0) {
        d.b_adiciona_outros_impostos->Click();
      } else {
        EXPECT_TRUE(d.Q_Outra_Tributacao->Locate("CODIGO_TIPO_IMPOSTO", tipo));
        d.b_modifica_outros_impostos->Click();
      }
      return mrCancel;
    });
  }
};

// Opens existing lines of four tax types and checks which parts of the editor each one shows or
// unlocks. Nothing is typed, so this covers the state set on opening; the test with typed types
// below covers the change while editing.
TEST_F(OutrosImpostosTest, CadaTipoAbreComSeuPainelTaxaEDestacado) {
  struct Caso {
    const char* nome;
    int nota, tipo;
    bool painelRetencao, destacado, aliquotaLivre;
    const char* retencao;  // the code shown
  };
  // The code's text and its panel are independent. The lines of types 6 and 7 hide the panel, yet
  // their edit still holds 1162 and 5952; type 5 shows the panel with 1708; type 11 has neither
  // panel nor code. Only type 6 locks the rate.
  const Caso casos[] = {{"iss_do_frete", kFrete, 11, false, false, true, ""},
                        {"irrf_com_codigo", kFrete, 5, true, true, true, "1708"},
                        {"inss_de_taxa_fixa", kCompraInsumos, 6, false, true, false, "1162"},
                        {"csll", kCompraInsumos, 7, false, true, true, "5952"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Linha(c.nota, c.tipo, [&](TF_NotasEntradaDetalheOutraTributacao& o) {
      EXPECT_EQ(o.Caption(), QStringLiteral("Detalhes Imposto"));
      EXPECT_FALSE(o.B_Novo->Visible());
      EXPECT_EQ(o.PanelCodigoRetencao->Visible(), c.painelRetencao);
      EXPECT_EQ(o.AdrockDBCheckBox1->Visible(), c.destacado);
      EXPECT_EQ(o.DBEdit2->Enabled(), c.aliquotaLivre);
      EXPECT_EQ(o.DBEdit6->Text(), QString::fromLatin1(c.retencao));
      if (c.tipo == 5) Imagem(o, "notas_entrada_outra_tributacao");
      return mrCancel;
    });
  }
}

TEST_F(OutrosImpostosTest, DevolucaoAbreALinhaComTudoDesligadoMenosASaida) {
  // The return gets an other-tax line of its own under a fixed key, 9001, so that the step can
  // locate exactly that row. The invoice is then set to 'F' before the header is opened on it.
  Exec("insert into tavro_mat.tributacao_entrada (sequencial_tributacao_entrada, sequencial_nota_entrada, "
       "codigo_tipo_imposto, codigo_tipo_tributacao, codigo_natureza_operacao, base_calculo, aliquota, imposto_creditado, "
       "origem) values (9001, " + S(kDevolucao) + ", 5, 1, '1.202', 100, 1.5, 1.5, 'M')");
  Exec("update tavro_mat.nota_entrada set situacao = 'F' where sequencial_nota_entrada = " + S(kDevolucao));
  Edita(kDevolucao, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_TRUE(d.TabSheet4->TabVisible());
    EXPECT_FALSE(d.b_adiciona_outros_impostos->Enabled());
    ModalScript::push("F_NotasEntradaDetalheOutraTributacao", [&](TForm& form) {
      auto& o = static_cast<TF_NotasEntradaDetalheOutraTributacao&>(form);
      // The element type is spelled out because the list mixes edits with a check box, and a
      // braced list of different pointer types cannot be deduced. The buttons below share one type
      // and need no such help.
      for (TWinControl* c : std::initializer_list<TWinControl*>{o.DBEdit1, o.DBEdit2, o.DBEdit3, o.DBEdit4, o.DBEdit5,
                                                                o.DBEdit6, o.AdrockDBCheckBox1})
        EXPECT_FALSE(c->Enabled()) << c->Name().toStdString();
      for (TSpeedButton* b : {o.btnNatureza, o.b_imposto, o.b_CodigoRetencao, o.B_Grava}) EXPECT_FALSE(b->Enabled());
      EXPECT_TRUE(o.B_Sair->Enabled());
      EXPECT_EQ(o.DBEdit1->Color(), clMenu);
      return mrCancel;
    });
    EXPECT_TRUE(d.Q_Outra_Tributacao->Locate("SEQUENCIAL_TRIBUTACAO_ENTRADA", 9001));
    // The handler is called directly, so the enabled state of the buttons plays no part. The
    // modify button goes in as the sender, which drives the shared handler as a change to the
    // located line and not as an addition.
    d.b_adiciona_outros_impostosClick(d.b_modifica_outros_impostos);
    return mrCancel;
  });
}

// The three types are typed one after another into the same new line, so each case also proves
// that the state left by the one before is undone: type 6 has to hide the panel that type 5
// brought up.
TEST_F(OutrosImpostosTest, TipoDigitadoMostraORetidoETravaATaxaFixa) {
  struct Caso {
    const char* tipo;
    bool painel, destacado, aliquotaLivre;
    double aliquota;  // < 0: untouched
    const char* nome;
  };
  // A rate of -1 means that the case makes no check on the rate. Only type 6 names one, 11, and it
  // is also the case whose rate edit is locked.
  const Caso casos[] = {{"5", true, true, true, -1, "IRRF"},
                        {"6", false, true, false, 11, "INSS"},
                        {"11", false, false, true, -1, "ISS"}};
  Linha(kCompraInsumos, 0, [&](TF_NotasEntradaDetalheOutraTributacao& o) {
    ui::testing::showForm(o);
    EXPECT_FALSE(o.AdrockDBCheckBox1->Visible());  // a new line hides it
    // A new line starts with DESTACADO at 1 while its check box is hidden. Once a type that shows
    // the box is typed, the field is expected to be 0, as checked further down.
    EXPECT_EQ(o.MainTable->FieldByName("DESTACADO")->AsInteger(), 1);
    EXPECT_GT(o.MainTable->FieldByName("SEQUENCIAL_TRIBUTACAO_ENTRADA")->AsInteger(), 0);
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.tipo);
      // Moving the focus is what triggers the work: the type is entered in DBEdit4, and leaving it
      // for DBEdit1 runs the exit that fetches the tax's name and rate and sets the controls.
      // Setting the text alone would not take that path.
      o.DBEdit4->SetFocus();
      o.DBEdit4->SetText(QString::fromLatin1(c.tipo));
      o.DBEdit1->SetFocus();
      EXPECT_EQ(o.PanelCodigoRetencao->Visible(), c.painel);
      EXPECT_EQ(o.AdrockDBCheckBox1->Visible(), c.destacado);
      EXPECT_EQ(o.DBEdit2->Enabled(), c.aliquotaLivre);
      EXPECT_EQ(o.MainTable->FieldByName("NOME_IMPOSTO")->AsString(), QString::fromLatin1(c.nome));
      if (c.aliquota >= 0) {
        EXPECT_EQ(o.MainTable->FieldByName("ALIQUOTA")->AsFloat(), c.aliquota);
      }
      if (c.destacado) {
        EXPECT_EQ(o.MainTable->FieldByName("DESTACADO")->AsInteger(), 0);
      }
      // The withholding code takes the focus; the user types it.
      if (c.painel) {
        EXPECT_TRUE(o.DBEdit6->Focused());
        o.DBEdit6->SetText(QStringLiteral("1708"));
      }
    }
    return mrCancel;
  });
}

// The two exits compute the same product differently. 1234.567 at 10 percent is 123.4567: leaving
// the base stores 123.46, while leaving the rate stores all four decimals. The display format
// shows two decimals either way, so only the field's value tells them apart.
TEST_F(OutrosImpostosTest, BaseVezesTaxaArredondaNaBaseENaoNaTaxa) {
  Linha(kCompraInsumos, 7, [&](TF_NotasEntradaDetalheOutraTributacao& o) {
    ui::testing::showForm(o);
    TField* valor = o.MainTable->FieldByName("IMPOSTO_CREDITADO");
    o.MainTable->FieldByName("BASE_CALCULO")->SetAsFloat(1234.567);
    o.MainTable->FieldByName("ALIQUOTA")->SetAsFloat(10);
    // The exit handlers are called by hand, so the focus does not matter and each one can be
    // checked in isolation.
    o.DBEdit1Exit(o.DBEdit1);
    EXPECT_DOUBLE_EQ(valor->AsFloat(), 123.46);
    o.DBEdit2Exit(o.DBEdit2);
    EXPECT_DOUBLE_EQ(valor->AsFloat(), 123.4567);
    EXPECT_EQ(valor->DisplayFormat(), QStringLiteral("###,###,##0.00"));
    return mrCancel;
  });
}

// Each case fills a new line straight through the dataset and saves it. A refusal must show
// exactly one box, raise EAbort and leave the line in insert state; the one valid case must save
// without any box.
TEST_F(OutrosImpostosTest, CadaRecusaDaGravacaoTemSuaMensagem) {
  struct Caso {
    const char* nome;
    int tipo;
    const char* retencao;
    const char* cfop;
    bool painel;
    const char* mensagem;  // null: saved
  };
  // A null retencao or cfop means that the field is left unset, which is what the two cases about
  // missing data need. The 7 with 5952 passes, while the 7 with 1708 is refused because that code
  // belongs to another tax.
  const Caso casos[] = {
      {"tipo_de_saida", 12, nullptr, "2.101", false, "Tipo imposto inválido !"},
      {"icms_nao_e_outro_imposto", 1, nullptr, "2.101", false, "Tipo imposto inválido !"},
      {"csll_so_nos_insumos_passa", 7, "5952", "2.101", false, nullptr},
      {"irrf_sem_codigo", 5, nullptr, "2.101", true, "Atenção! É obrigatório informar o Código de Retenção. Por favor "
                                                     "verifique."},
      {"codigo_de_outro_imposto", 7, "1708", "2.101", false,
       "Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de Tipo Imposto!"},
      {"sem_natureza", 8, nullptr, nullptr, false, "É obrigatório informar a Natureza de Operação! Por favor Verifique!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Cleared for each case, so the count after it covers this case's boxes alone and no answer
    // left over from an earlier case can be used.
    ui.script().clear();
    if (c.mensagem) ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
    Linha(kCompraInsumos, 0, [&](TF_NotasEntradaDetalheOutraTributacao& o) {
      TQuery* t = o.MainTable;
      t->FieldByName("CODIGO_TIPO_IMPOSTO")->SetAsInteger(c.tipo);
      if (c.retencao) t->FieldByName("CODIGO_RETENCAO")->SetAsString(QString::fromLatin1(c.retencao));
      if (c.cfop) t->FieldByName("CODIGO_NATUREZA_OPERACAO")->SetAsString(QString::fromLatin1(c.cfop));
      t->FieldByName("BASE_CALCULO")->SetAsFloat(100);
      // The type was set on the field and not typed, so no exit handler has adjusted the panel. It
      // is put by hand into the state the type calls for, visible for type 5 and hidden for the
      // others.
      o.PanelCodigoRetencao->SetVisible(c.painel);
      if (c.mensagem) {
        EXPECT_THROW(o.B_Grava->Click(), EAbort);
        EXPECT_EQ(t->State(), dsInsert);  // the user's line stays to be mended
        return mrCancel;
      }
      o.B_Grava->Click();
      return mrOk;
    });
    EXPECT_EQ(ui.boxes().size(), c.mensagem ? 1u : 0u);
  }
  // The invoice already has a line of type 7, so the base of 100 entered above picks out the new
  // one. The value shows that the typed code 5952 was stored as the key 4 and not as the code
  // itself.
  EXPECT_EQ(Texto("select id_tipo_retencao_irrf from tavro_mat.tributacao_entrada where sequencial_nota_entrada = " +
                  S(kCompraInsumos) + " and codigo_tipo_imposto = 7 and base_calculo = 100"),
            "4");
}

TEST_F(OutrosImpostosTest, NaturezaDeOutroItemERecusadaNaSaida) {
  ui.expectBox("Natureza de Operação informada não pertence a nenhum dos itens da nota! Por favor verifique!", mrOk);
  Linha(kCompraInsumos, 0, [&](TF_NotasEntradaDetalheOutraTributacao& o) {
    ui::testing::showForm(o);
    // 2.101 occurs on this invoice's items, so leaving the field is accepted and brings the
    // description. That first pass shows the check does not refuse every code.
    o.DBEdit5->SetFocus();
    o.DBEdit5->SetText(QStringLiteral("2.101"));
    o.DBEdit4->SetFocus();
    EXPECT_FALSE(o.MainTable->FieldByName("DESCRICAO_NATUREZA_OPERACAO")->AsString().isEmpty());
    o.DBEdit5->SetFocus();
    o.DBEdit5->SetText(QStringLiteral("1.101"));  // the cattle's CFOP, not this invoice's
    // The refusal comes out of SetFocus itself, since moving to DBEdit4 runs the exit of DBEdit5.
    // The exception stops the move, and the focus is expected to stay where the wrong code was
    // typed.
    EXPECT_THROW(o.DBEdit4->SetFocus(), EAbort);
    EXPECT_TRUE(o.DBEdit5->Focused());
    return mrCancel;
  });
}

// ---------------------------------------------------------------- freight links

TEST_F(AbasTest, VinculoDeFreteGravaANotaAchadaERecusaANumeroDesconhecido) {
  // These strings are queries, not results: each one is run when Texto receives it or when it is
  // embedded in another. That lets `ligada` be read after the save and report the link as it
  // stands then.
  const std::string outra = "select nota_entrada from tavro_mat.nota_entrada where sequencial_nota_entrada = 4";
  const std::string fornecedor = "select codigo_fornecedor from tavro_mat.nota_entrada where sequencial_nota_entrada = 4";
  const std::string vinculo = "select min(sequencial_frete_nota_entrada) from tavro_mat.frete_nota_entrada where "
                              "sequencial_nota_frete = " + S(kFrete);
  const std::string ligada = "select sequencial_nota_entrada from tavro_mat.frete_nota_entrada where "
                             "sequencial_frete_nota_entrada = (" + vinculo + ")";
  // A single refusal is scripted, for the unknown number. The second save, with a real number, has
  // to go through without any box.
  ui.expectBox("Nota de entrada não localizada para este fornecedor!", mrOk);
  Edita(kFrete, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_EQ(d.Q_Frete_Nota->RecordCount(), 2);
    EXPECT_TRUE(d.b_modifica_frete->Enabled());
    ModalScript::push("F_NotasEntradaFrete", [&](TForm& form) {
      auto& f = static_cast<TF_NotasEntradaFrete&>(form);
      EXPECT_EQ(f.Caption(), QStringLiteral("Rateio de Frete"));
      EXPECT_FALSE(f.B_Novo->Visible());
      ui::testing::showForm(f);
      // The supplier of the other purchase brings its name; its number the invoice.
      f.DBEdit1->SetFocus();
      // Leaving the supplier field makes the form look up the name, so the focus moves to DBEdit2
      // before RAZAO_SOCIAL is checked.
      f.DBEdit1->SetText(QString::fromStdString(Texto(fornecedor)));
      f.DBEdit2->SetFocus();
      EXPECT_EQ(f.MainTable->FieldByName("RAZAO_SOCIAL")->AsString().toStdString(),
                Texto("select razao_social from tavro_mat.fornecedor where codigo_fornecedor = (" + fornecedor + ")"));
      // The wrong number is refused on saving and the focus returns to it. The form stays open, so
      // the same line can then be mended with a number that exists for this supplier.
      f.DBEdit2->SetText(QStringLiteral("999999"));
      EXPECT_THROW(f.B_Grava->Click(), EAbort);
      EXPECT_TRUE(f.DBEdit2->Focused());
      Imagem(f, "notas_entrada_frete");
      f.DBEdit2->SetText(QString::fromStdString(Texto(outra)));
      f.B_Grava->Click();
      return mrOk;
    });
    d.b_modifica_frete->Click();
    // The count is still 2 because the existing link was changed and not added to. The link stores
    // the invoice's key, so the query after the step expects 4, although the user typed the
    // invoice's number.
    EXPECT_EQ(d.Q_Frete_Nota->RecordCount(), 2);  // reopened
    return mrCancel;
  });
  EXPECT_EQ(Texto(ligada), "4");
}

// ---------------------------------------------------------------- cost distribution

class CustoTest : public AbasTest {
protected:
  // Opens the header on the invoice and runs `acao` as the user `usuario`.
  void Como(const char* usuario, int nota, const std::function<void(TF_NotasEntradaDetalhe&)>& acao) {
    // The header is opened first and the session user is switched only around the action. The name
    // is put back by a plain statement after the action, so the action has to deal with refusals
    // itself, usually through Clica, for the restore to be reached.
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      db->session().user = usuario;
      acao(d);
      db->session().user = "TAVRO";
      return mrCancel;
    });
  }
  // The editor's step: answers and records that it opened.
  void Editor(bool& aberto, const std::function<void(TF_NotasEntradaDetalheCusto&)>& passo = {}) {
    // The step runs after Editor has returned, so `passo` is copied into it. `aberto` is taken by
    // reference and must outlive the click that opens the editor.
    ModalScript::push("F_NotasEntradaDetalheCusto", [&aberto, passo](TForm& form) {
      auto& c = static_cast<TF_NotasEntradaDetalheCusto&>(form);
      aberto = true;
      if (passo) passo(c);
      // A line the step left in edit or insert is cancelled, so the editor closes with nothing
      // pending and the stored line stays as it was for the next case.
      if (c.MainTable->State() != dsBrowse) c.MainTable->Cancel();
      return mrCancel;
    });
  }
};

// Every case sets the payment approval option and the titles' state, then clicks modify or delete
// as a given user. The right to change is checked in both approval settings; the approval rule
// only holds back a user who has that right.
TEST_F(CustoTest, DireitosDeAlterarEExcluirPorUsuarioAprovacaoETitulo) {
  struct Caso {
    const char* usuario;
    int aprovacao;
    const char* situacao;  // of every title of the invoice
    const char* origem;
    bool modifica;  // true: modify, false: delete
    const char* caixa;  // null: the editor opens (modify) or the question comes (delete)
  };
  const char* semDireito = "Usuário não possui permissão para alterar a Distribuição Financeira !";
  const char* aprovados =
      "Usuário não possui permissão para alterar a Distribuição Financeira de Títulos Aprovados ou Vistados !";
  const char* semDireitoExclui = "Usuário não possui permissão para excluir a Distribuição Financeira !";
  const char* aprovadosExclui =
      "Usuário não possui permissão para excluir a Distribuição Financeira de Títulos Aprovados ou Vistados !";
  // For a user with the right, three things must coincide for a refusal: approval switched on,
  // titles in 'A' or 'V', and origin 'M'. Changing one of them is enough to pass: origin 'P',
  // state 'P' or option 0. The main user passes even with all three.
  const Caso casos[] = {
      {"TAVRO", 1, "A", "M", true, nullptr},         {"JOLIVEIRA", 0, "P", "M", true, semDireito},
      {"NINGUEM", 0, "P", "M", true, semDireito},    {"CFERREIRA", 1, "A", "M", true, aprovados},
      {"CFERREIRA", 1, "V", "M", true, aprovados},   {"CFERREIRA", 1, "V", "P", true, nullptr},
      {"CFERREIRA", 1, "P", "M", true, nullptr},     {"CFERREIRA", 0, "A", "M", true, nullptr},
      {"TAVRO", 1, "A", "M", false, nullptr},        {"JOLIVEIRA", 1, "P", "M", false, semDireitoExclui},
      {"CFERREIRA", 1, "A", "M", false, aprovadosExclui}, {"CFERREIRA", 1, "A", "P", false, nullptr},
      {"CFERREIRA", 0, "V", "M", false, nullptr},
  };
  // A user without a staff row is never held by the approval rule (but has no right either).
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.usuario) + "/" + std::to_string(c.aprovacao) + "/" + c.situacao + c.origem +
                 (c.modifica ? "/altera" : "/exclui"));
    Exec("update tavro.config_tavro set aprovacao_pagamento = " + S(c.aprovacao));
    Exec(std::string("update tavro_fin.titulo_pagar set situacao_aprovacao = '") + c.situacao + "', origem = '" +
         c.origem + "' where sequencial_nota_entrada = " + S(kCompraGado));
    ui.script().clear();
    // A refusal scripts its message. An allowed delete scripts the question and answers no, so the
    // line survives for the cases that follow. An allowed modification scripts nothing, since the
    // editor opens instead.
    if (c.caixa) ui.expectBox(QString::fromUtf8(c.caixa), mrOk);
    else if (!c.modifica) ui.expectBox("Deseja excluir registro?", mrNo);
    bool aberto = false;
    Como(c.usuario, kCompraGado, [&](TF_NotasEntradaDetalhe& d) {
      if (c.modifica && !c.caixa) Editor(aberto);
      Clica([&] { (c.modifica ? d.b_ModificaCusto : d.b_ExcluiCusto)->Click(); });
    });
    EXPECT_EQ(aberto, c.modifica && !c.caixa);
    // One box is expected for a refusal and one for the delete question, and none when the editor
    // opens. For an allowed modification that is 1 - 1 = 0.
    EXPECT_EQ(ui.boxes().size(), 1u - (c.modifica && !c.caixa ? 1u : 0u));
    delete F_NotasEntrada;  // the next case reads the titles again
    F_NotasEntrada = nullptr;
    F_NotasEntradaDetalhe = nullptr;
  }
}

TEST_F(CustoTest, LinhaQueVemDoItemERecusadaAntesDeQualquerDireito) {
  // Ties a cost object to one of the invoice's items, which makes the invoice's distribution one
  // that comes from an item. The rownum limit keeps the insert to a single row, as its key is the
  // constant 1.
  Exec("insert into tavro_mat.objeto_custo_item_entrada (id_objeto_custo_item_entrada, sequencial_nota_entrada, "
       "sequencial_item_entrada, codigo_empenho, codigo_objeto_custo, valor) select 1, sequencial_nota_entrada, "
       "sequencial_item_entrada, 1, 10, 100 from tavro_mat.item_entrada where sequencial_nota_entrada = " +
       S(kCompraGado) + " and rownum = 1");
  ui.expectBox("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da distribuição do item. "
               "Por favor, altere a distribuição pelo item !",
               mrOk);
  // The user is one whom the rights test above refuses for lack of permission. Getting the item
  // message here proves that the item check comes before the check of rights.
  Como("JOLIVEIRA", kCompraGado, [&](TF_NotasEntradaDetalhe& d) {
    d.b_ModificaCusto->SetEnabled(false);  // not even the button's state is asked first
    Clica([&] { d.b_ModificaCustoClick(d.b_ModificaCusto); });
    EXPECT_EQ(ui.boxes().size(), 1u);
  });
}

// Adding a line proposes what is still undistributed, and a distribution that leaves nothing is
// refused. The cases build on each other, as each one changes the same invoice's rows further.
TEST_F(CustoTest, NovaLinhaPropoeORestoEUmaDistribuicaoCompletaRecusaOutra) {
  struct Caso {
    const char* nome;
    const char* preparo;
    bool recusa;
    double proposto;
  };
  // The second update takes 100 from each cost line, so the expected proposal of 100 rests on the
  // invoice having one line. In the third case the rest is 0 as in the first, yet the editor
  // opens, because there are no lines at all.
  const Caso casos[] = {
      {"completa", "select 1 from dual", true, 0},
      {"falta_cem", "update tavro_mat.nota_entrada_custo set valor = valor - 100 where sequencial_nota_entrada = :n",
       false, 100},
      {"nota_de_valor_zero_sem_linhas",
       "delete tavro_mat.nota_entrada_custo where sequencial_nota_entrada = :n", false, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The placeholder is replaced in the text before the statement runs, so :n never reaches the
    // database as a bind variable.
    Exec(QString::fromLatin1(c.preparo).replace(":n", QString::number(kCompraInsumos)).toStdString());
    if (std::string(c.nome) == "nota_de_valor_zero_sem_linhas") {
      // Stored total 0: the header's row follows once the browse reads it again.
      Exec("update tavro_mat.nota_entrada set valor_total = 0 where sequencial_nota_entrada = " + S(kCompraInsumos));
    }
    ui.script().clear();
    if (c.recusa) ui.expectBox("Não há mais Saldo a ser Distribuído!!!", mrOk);
    bool aberto = false;
    // Starts at -1 so that a proposal of 0, which the last case expects, cannot be confused with
    // an editor that never opened.
    double valor = -1;
    Como("TAVRO", kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
      if (!c.recusa) Editor(aberto, [&](TF_NotasEntradaDetalheCusto& e) {
        valor = e.MainTable->FieldByName("VALOR")->AsFloat();
        EXPECT_EQ(e.MainTable->FieldByName("ORIGEM")->AsString(), QStringLiteral("M"));
        EXPECT_EQ(e.Caption(), QStringLiteral("Detalhes Distribuição Financeira"));
        if (std::string(c.nome) == "falta_cem") Imagem(e, "notas_entrada_custo");
      });
      Clica([&] { d.b_AdicionaCusto->Click(); });
    });
    EXPECT_EQ(aberto, !c.recusa);
    if (!c.recusa) {
      EXPECT_DOUBLE_EQ(valor, c.proposto);
    }
    // The browse is dropped so that the next case reads the changed rows again. Both pointers are
    // cleared, which makes the next Edita open a new browse and leaves the tear-down nothing to
    // delete twice.
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    F_NotasEntradaDetalhe = nullptr;
  }
}

TEST_F(CustoTest, DataDeEntradaAntesDoSistemaDeCustoRecusaAInclusao) {
  // Puts the cost system's start after the invoice's entry, so the addition is refused. Inside the
  // step the date is moved back to 2024 before the header closes, so the close is judged by a date
  // that the entry satisfies.
  Exec("update tavro.config_tavro set data_sistema_custo_ne = to_date('01/03/2026', 'dd/mm/yyyy')");
  ui.expectBox("Data de Entrada menor que a Data do Sistema de Custo!!!", mrOk);
  Como("TAVRO", kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    Clica([&] { d.b_AdicionaCusto->Click(); });
    EXPECT_EQ(ui.boxes().size(), 1u);
    // The distribution misses nothing: the close goes through.
    Exec("update tavro.config_tavro set data_sistema_custo_ne = to_date('01/01/2024', 'dd/mm/yyyy')");
  });
}


// Both charts: the commitment's account decides the cost object; the account follows the object.
TEST_F(CustoTest, EmpenhoEObjetoNosDoisPlanosDeContas) {
  // With one chart the commitment's code is itself the account number, so commitments named after
  // the accounts are needed. The test expects CONTA to equal the code typed.
  Exec("update tavro.config_tavro set plano_contas_unificado = 1");
  for (const char* conta : {"3101, 'Compra de gado (conta)'", "3102, 'Insumos (conta)'", "3103, 'Administrativo (conta)'"})
    Exec(std::string("insert into tavro_ger.empenho (codigo_empenho, descricao, codigo_grupo_empenho) values (") + conta +
         ", 1)");
  struct Caso {
    const char* empenho;
    bool travado;
    const char* objeto;
  };
  // The cases run on one row, so their order counts. 3101 fixes object 10 and locks the field.
  // 3102 unlocks it and is expected still to show the 10. 3103 locks it again and leaves it empty,
  // so the 10 must have been cleared.
  const Caso unificado[] = {{"3101", true, "10"}, {"3102", false, "10"}, {"3103", true, ""}};
  bool aberto = false;
  Como("TAVRO", kCompraGado, [&](TF_NotasEntradaDetalhe& d) {
    Editor(aberto, [&](TF_NotasEntradaDetalheCusto& e) {
      ui::testing::showForm(e);
      // The flag has to be set by now, because the exit checks work only while it is true. The end
      // of this test switches it off to show the difference.
      EXPECT_TRUE(e.vchecaFormShow);
      EXPECT_EQ(e.Label2->Caption(), QStringLiteral("Conta Contábil"));
      EXPECT_FALSE(e.Panel1->Visible());
      for (const Caso& c : unificado) {
        SCOPED_TRACE(c.empenho);
        e.DBEdit2->SetFocus();
        e.DBEdit2->SetText(QString::fromLatin1(c.empenho));
        e.DBEdit4->SetFocus();
        EXPECT_EQ(e.DBEdit1->Enabled(), !c.travado);
        EXPECT_EQ(e.b_ObjetoCusto->Enabled(), !c.travado);
        EXPECT_EQ(e.MainTable->FieldByName("CODIGO_OBJETO_CUSTO")->AsString(), QString::fromLatin1(c.objeto));
        EXPECT_EQ(e.MainTable->FieldByName("CONTA")->AsString(), QString::fromLatin1(c.empenho));
      }
    });
    d.b_ModificaCusto->Click();
  });
  EXPECT_TRUE(aberto);

  // Not unified: the cost object chosen brings the commitment's account for the company.
  Exec("update tavro.config_tavro set plano_contas_unificado = 0");
  // Reset, so that the second pass has to prove again that the editor opened.
  aberto = false;
  Como("TAVRO", kCompraGado, [&](TF_NotasEntradaDetalhe& d) {
    Editor(aberto, [&](TF_NotasEntradaDetalheCusto& e) {
      ui::testing::showForm(e);
      EXPECT_EQ(e.Label2->Caption(), QStringLiteral("Empenho"));
      EXPECT_TRUE(e.Panel1->Visible());
      // The commitment is set and the account emptied first, so the account found after the search
      // can only have come with the chosen cost object.
      e.MainTable->FieldByName("CODIGO_EMPENHO")->SetAsInteger(2);
      e.MainTable->FieldByName("CONTA")->Clear();
      int oferecidos = -1;
      ModalScript::push("F_PesquisaGlobal2", [&](TForm& form) {
        // The cast is to a reference, so a dialog of another class raises std::bad_cast instead of
        // being read as the wrong type.
        auto& p = dynamic_cast<TPesquisaSql&>(form);
        oferecidos = p.Query->RecordCount();
        EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), 20));
        return mrOk;
      });
      ui::testing::pressKey(*e.DBEdit1, Qt::Key_F3);
      EXPECT_EQ(oferecidos, 2);  // the user's objects with an account for commitment 2
      EXPECT_EQ(e.MainTable->FieldByName("CONTA")->AsString(), QStringLiteral("3102"));
      EXPECT_EQ(e.MainTable->FieldByName("CODIGO_CONTA_CONTABIL")->AsInteger(), 903);
      EXPECT_EQ(e.MainTable->FieldByName("DESCRICAO_OBJETO_CUSTO")->AsString(), QStringLiteral("Embalagem e expedição"));
      // Until the form's show sets the flag again the exits check nothing.
      e.vchecaFormShow = false;
      // 777 is not a known commitment. With the flag off the exit lets it pass without a box; with
      // the flag on the same call shows the message and raises EAbort. Only the flag differs
      // between the two calls.
      e.MainTable->FieldByName("CODIGO_EMPENHO")->SetAsInteger(777);
      e.DBEdit2Exit(e.DBEdit2);
      e.vchecaFormShow = true;
      ui.expectBox("Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo "
                   "ou não ser um empenho financeiro! Verifique no cadastro de empenho!",
                   mrOk);
      EXPECT_THROW(e.DBEdit2Exit(e.DBEdit2), EAbort);
    });
    d.b_ModificaCusto->Click();
  });
  EXPECT_TRUE(aberto);
}

// The checks under test are those made on Post. The fields are written straight to the dataset, so
// no exit handler corrects or refuses them beforehand, and each case is built to pass the earlier
// checks and stop at its own.
TEST_F(CustoTest, CadaRecusaDaGravacaoDaLinhaTemSuaMensagem) {
  // Commitment 4 belongs to group 3 but is tied to object 10 and an account by the next insert.
  // The pair is therefore found, and only the group can be the reason for the refusal.
  Exec("insert into tavro_ger.empenho (codigo_empenho, descricao, codigo_grupo_empenho) values (4, 'Imobilizado', 3)");
  Exec("insert into tavro_ger.empenho_conta values (4, 1, 10, 902)");
  // Object 60 is TAVRO's and booked on an account no commitment names (3105).
  Exec("insert into tavro_ger.objeto_custo (codigo_objeto_custo, descricao) values (60, 'Qualidade')");
  Exec("insert into tavro_ger.objeto_custo_funcionario values (60, 1)");
  Exec("insert into tavro_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, codigo_conta_contabil_pai) "
       "values (920, 1, 3105, 901)");
  Exec("insert into tavro_fis.conta_contabil_objeto_custo values (920, 60)");
  // Commitments whose codes are account numbers, for the cases with the unified chart. 3104 has no
  // account behind it, which is what the missing-account case relies on.
  for (const char* conta : {"3101, 'Compra de gado (conta)', 1", "3102, 'Insumos (conta)', 1",
                            "3103, 'Administrativo (conta)', 1", "3104, 'Sem conta', 1"})
    Exec(std::string("insert into tavro_ger.empenho (codigo_empenho, descricao, codigo_grupo_empenho) values (") + conta +
         ")");
  struct Caso {
    const char* nome;
    int unificado;
    int empenho, objeto;
    const char* conta;
    const char* mensagem;  // null: posted
  };
  // An object of 0 and a null account both mean that the field is cleared before posting. Account
  // 9999 does not exist, while 31 exists but has accounts below it, so the two fail with different
  // messages.
  const Caso casos[] = {
      {"objeto_sem_conta_do_empenho", 0, 1, 20, nullptr,
       "Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!"},
      {"grupo_de_investimento", 0, 4, 10, nullptr,
       "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"},
      {"conta_inexistente", 0, 1, 10, "9999", "Conta Contábil inválida !"},
      {"conta_sintetica", 0, 1, 10, "31", "Conta Contábil não é do último nível !"},
      {"plano_proprio_passa", 0, 1, 10, "3101", nullptr},
      {"unificado_objeto_fora_da_conta", 1, 3102, 60, nullptr,
       "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "},
      {"unificado_objeto_inativo", 1, 3102, 50, nullptr,
       "Objeto Custo e Conta Contábil não cadastrados ou não permitido para o usuário!"},
      {"unificado_empenho_sem_conta", 1, 3104, 0, nullptr,
       "Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É necessário configurá-la "
       "no cadastro de Plano de Contas! "},
      {"unificado_sem_centro_limpa_o_objeto", 1, 3103, 0, nullptr, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("update tavro.config_tavro set plano_contas_unificado = " + S(c.unificado));
    ui.script().clear();
    if (c.mensagem) ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
    bool aberto = false;
    Como("TAVRO", kCompraGado, [&](TF_NotasEntradaDetalhe& d) {
      Editor(aberto, [&](TF_NotasEntradaDetalheCusto& e) {
        TQuery* t = e.MainTable;
        t->FieldByName("CODIGO_EMPENHO")->SetAsInteger(c.empenho);
        if (c.objeto) t->FieldByName("CODIGO_OBJETO_CUSTO")->SetAsInteger(c.objeto);
        else t->FieldByName("CODIGO_OBJETO_CUSTO")->Clear();
        if (c.conta) t->FieldByName("CONTA")->SetAsString(QString::fromLatin1(c.conta));
        else t->FieldByName("CONTA")->Clear();
        if (c.mensagem) {
          // The refusal leaves the line in edit, so the user's values are still there to be
          // corrected. The early return below then leaves it to Editor to cancel the line.
          EXPECT_THROW(t->Post(), EAbort);
          EXPECT_EQ(t->State(), dsEdit);
          return;
        }
        t->Post();
        if (c.conta) {
          EXPECT_EQ(t->FieldByName("CODIGO_CONTA_CONTABIL")->AsInteger(), 902);
        }
        // The posted unified case uses 3103, an account without a cost object, so a successful
        // post has to leave the object null.
        if (c.unificado) {
          EXPECT_TRUE(t->FieldByName("CODIGO_OBJETO_CUSTO")->IsNull());
        }
        // Takes back the line that was just posted, so that the cases after it start from the
        // stored line and not from this one's values.
        t->CancelUpdates();
      });
      d.b_ModificaCusto->Click();
    });
    EXPECT_TRUE(aberto);
    EXPECT_EQ(ui.boxes().size(), c.mensagem ? 1u : 0u);
  }
}

TEST_F(CustoTest, TabelaDeRateioAplicadaOuRecusada) {
  Exec("update tavro.config_tavro set plano_contas_unificado = 1");
  Exec("update tavro.config_tavro set data_sistema_custo_ne = to_date('01/01/2024', 'dd/mm/yyyy')");
  // A category without stock: the invoice has no items tab, so the panel shows.
  Exec("update tavro_mat.categoria_nota_entrada set estoque = 0, nota_complemento = 0 where "
       "sequencial_categoria_entrada = 2");
  // Starts the invoice without any cost lines, so every count in the cases below comes from the
  // rate table alone.
  Exec("delete tavro_mat.nota_entrada_custo where sequencial_nota_entrada = " + S(kCompraInsumos));
  const double total = Numero("select valor_total from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                              S(kCompraInsumos));
  struct Caso {
    const char* texto;
    int resposta;  // to the question; 0: no question
    int linhas;    // of the invoice afterwards
  };
  // Text that is no number ends in the same message as an unknown table. The cases that keep the
  // count at 0 come first; the accepted one is last because it leaves two lines on the invoice.
  const Caso casos[] = {{"abc", 0, 0}, {"99", 0, 0}, {"1", mrNo, 0}, {"1", mrYes, 2}};
  Como("TAVRO", kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_TRUE(d.TabSheet9->TabVisible());
    d.PageControl1->SetActivePage(d.TabSheet9);
    EXPECT_FALSE(d.TabSheet2->TabVisible());
    EXPECT_TRUE(d.Panel19->Visible());
    // The search writes the chosen table and names it.
    ModalScript::push("F_PesquisaGlobal5", [](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal5&>(form);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Tabela"), 2));
      return mrOk;
    });
    // The search dialog is queued just above, and its choice fills both the code and the name
    // beside it. The cases then overwrite the code by hand, so table 2 is never applied.
    d.SpeedButton11->Click();
    EXPECT_EQ(d.Edit2->Text(), QStringLiteral("2"));
    EXPECT_EQ(d.Label39->Caption(), QStringLiteral("Administrativo"));
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.texto);
      ui.script().clear();
      if (c.resposta)
        ui.expectBox("Deseja incluir a Distribuição Financeira com base na Tabela Abate e expedição 70/30?", c.resposta);
      else
        ui.expectBox("Tabela de rateio não cadastrada!", mrOk);
      // Typing replaces the code only. The question shown for "1" carries that table's own name,
      // so the table is looked up when the button is clicked and not taken from the label left by
      // the search.
      d.Edit2->SetText(QString::fromLatin1(c.texto));
      Clica([&] { d.SpeedButton12->Click(); });
      EXPECT_EQ(d.Q_DistribuicaoCusto->RecordCount(), c.linhas);
    }
    Imagem(d, "notas_entrada_financeiro");
    return;
  });
  // The lines together must give the invoice's total exactly, so whatever rounding one share loses
  // has to turn up in another.
  EXPECT_DOUBLE_EQ(Numero("select sum(valor) from tavro_mat.nota_entrada_custo where sequencial_nota_entrada = " +
                          S(kCompraInsumos)),
                   total);
  // The 70 percent share is rounded to cents. For a total of 1000.01 the share is 700.007: 70000.7
  // rounds to 70001, which gives 700.01 and leaves 300.00 for the other line.
  EXPECT_DOUBLE_EQ(Numero("select valor from tavro_mat.nota_entrada_custo where sequencial_nota_entrada = " +
                          S(kCompraInsumos) + " and codigo_empenho = 1"),
                   std::round(total * 70) / 100);
}

// The tax tab lists the IBS and CBS the database computed for the items, one row per rate; the
// demo's items are of classes reduced, in full and deferred (the deferred ones add nothing).
TEST_F(AbasTest, ImpostosListaIbsECbsDosItens) {
  // Only the tail of a query. Each use puts its own select list in front, and the base check
  // further down appends one more condition.
  const std::string itens = " from tavro_mat.item_entrada where sequencial_nota_entrada = " + S(kCompraInsumos);
  const double cbs = Numero("select sum(valor_cbs)" + itens);
  const double ibs = Numero("select sum(nvl(valor_ibs_uf,0) + nvl(valor_ibs_mun,0))" + itens);
  // Guards the test's own data: with a single tax situation, or without CBS, the checks below
  // would hold without proving anything. ASSERT stops the test here in that case.
  ASSERT_GT(Numero("select count(distinct situacao_tributaria_ibscbs)" + itens), 1);
  ASSERT_GT(cbs, 0);
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    d.PageControl1->SetActivePage(d.TabSheet3);
    TQuery& q = *d.Q_Grid_Tributacao;
    EXPECT_TRUE(q.Locate("TIPO_IMPOSTO", QStringLiteral("CBS")));
    EXPECT_NEAR(q.FieldByName("IMPOSTO_CREDITADO")->AsFloat(), cbs, 1e-9);
    EXPECT_DOUBLE_EQ(q.FieldByName("ALIQUOTA")->AsFloat(), 0.9);
    EXPECT_TRUE(q.Locate("TIPO_IMPOSTO", QStringLiteral("IBS")));
    EXPECT_NEAR(q.FieldByName("IMPOSTO_CREDITADO")->AsFloat(), ibs, 1e-9);
    // The expected base counts only the items that carry some IBS. A deferred item has a base but
    // no tax, so including it would make the listed base look too small.
    EXPECT_NEAR(q.FieldByName("BASE_CALCULO")->AsFloat(),
                Numero("select sum(base_calculo_ibs_cbs)" + itens + " and nvl(valor_ibs_uf,0) + nvl(valor_ibs_mun,0) > 0"),
                1e-9);
    Imagem(d, "notas_entrada_impostos_ibs_cbs");
    return mrCancel;
  });
}

// ---------------------------------------------------------------- totals

TEST_F(AbasTest, DescontoNovoEspalhaPelosItensOuPerguntaPelaTributacaoManual) {
  // A changed discount is either spread over the items or only kept in the header, and manually
  // changed taxation is asked about first. The cases run on shared rows, so those that must leave
  // the items alone come before those that spread on the same invoice.
  struct Caso {
    const char* nome;
    int nota;
    double desconto;  // typed; < 0: the one at show
    int resposta;     // to the manual-taxation question; 0: none
    bool espalha;
  };
  // On the manual invoice "no" has to precede "yes", because "yes" clears the manual marks and the
  // question would have no cause afterwards. The cattle invoice keeps its 10.01 in the header, as
  // none of it is spread over its items.
  const Caso casos[] = {{"inalterado", kCompraInsumos, -1, 0, false},
                        {"itens_sem_marca", kCompraGado, 10.01, 0, false},
                        {"itens_calculados", kCompraInsumos, 10.01, 0, true},
                        {"manual_nao", kCompraManual, 7.5, mrNo, false},
                        {"manual_sim", kCompraManual, 7.5, mrYes, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string itens = "select nvl(sum(desconto_nota),0) from tavro_mat.item_entrada where sequencial_nota_entrada = " +
                              S(c.nota);
    ui.script().clear();
    if (c.resposta)
      ui.expectBox("Existem tributações que foram alteradas manualmente, devido a essa alteração as tributações serão "
                   "reprocessadas e as alterações manuais serão perdidas, deseja continuar?",
                   c.resposta);
    Edita(c.nota, [&](TF_NotasEntradaDetalhe& d) {
      const double naAbertura = Campo("DESCONTOS")->AsFloat();
      if (c.desconto >= 0) Campo("DESCONTOS")->SetAsFloat(c.desconto);
      d.DBEdit39Exit(nullptr);
      // After "no" the field returns to the value it had on opening. Otherwise it keeps what was
      // typed, or, where nothing was typed, the opening value.
      EXPECT_DOUBLE_EQ(Campo("DESCONTOS")->AsFloat(), c.resposta == mrNo ? naAbertura : c.desconto >= 0 ? c.desconto : naAbertura);
      // Once a discount was spread or the question was asked, both members hold the same amount,
      // so there is no difference left to act on. In the other cases new_descontos simply follows
      // the field.
      EXPECT_EQ(d.new_descontos, c.espalha || c.resposta ? d.old_descontos : Campo("DESCONTOS")->AsFloat());
      return mrCancel;
    });
    // The items' shares have to add up to the typed discount to the cent. 10.01 cannot be split
    // evenly among several items in whole cents, so a lost rounding difference would show here.
    EXPECT_DOUBLE_EQ(Numero(itens), c.espalha ? c.desconto : 0);
    if (c.espalha) {
      EXPECT_EQ(Numero("select count(*) from tavro_mat.item_entrada where sequencial_nota_entrada = " + S(c.nota) +
                       " and tributacao_alterada_manual = 1"),
                0);
    }
  }
}

// As a user would: a new discount typed in the values panel is spread when the edit is left.
TEST_F(AbasTest, DescontoDigitadoNoPainelDeValoresEspalhaAoSair) {
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    d.DBEdit39->SetFocus();
    // The text uses a decimal comma, as a user of this locale types it, and arrives as 10.01.
    // Moving to DBEdit37 is what leaves the field and starts the spreading.
    d.DBEdit39->SetText(QStringLiteral("10,01"));
    d.DBEdit37->SetFocus();
    return mrCancel;
  });
  EXPECT_DOUBLE_EQ(Numero("select nvl(sum(desconto_nota),0) from tavro_mat.item_entrada where sequencial_nota_entrada = " +
                          S(kCompraInsumos)),
                   10.01);
}

// Two fixed clocks, one on each side of the first of March 2026, the start date the next test
// sets. A date is counted in days, so adding 0.5 means noon.
TDateTime Janeiro() { return EncodeDate(2026, 1, 15) + 0.5; }
TDateTime Marco() { return EncodeDate(2026, 3, 2) + 0.5; }

TEST_F(AbasTest, TotaisDaNotaPorTipoDeItemEAntesEDepoisDaVigencia) {
  Exec("update tavro.config_tavro set inicio_vigor_ref_tributaria = '01/03/2026'");
  // Gives every item the same figures, so the expected sums are multiples of the item count: IBS
  // 10 + 5 = 15 for each, CBS 20 and base 1000. With three items the header has to show 45, 60 and
  // 3000.
  Exec("update tavro_mat.item_entrada set valor_ibs_uf = 10, valor_ibs_mun = 5, valor_cbs = 20, "
       "base_calculo_ibs_cbs = 1000 where sequencial_nota_entrada = " + S(kCompraInsumos));
  // One free-text line with figures of its own, IBS 3, CBS 4 and base 50. They differ from the
  // goods items', so the sums tell which table a kind reads.
  Exec("insert into tavro_pec.item_descricao_nota (sequencial_item_descricao, sequencial_nota_entrada, descricao, "
       "valor_ibs, valor_cbs, valor_ibs_uf, valor_ibs_mun, base_calculo_ibs_cbs) values (1, " + S(kCompraInsumos) +
       ", 'Frete avulso', 3, 4, 2, 1, 50)");
  const int itens = int(Numero("select count(*) from tavro_mat.item_entrada where sequencial_nota_entrada = " +
                               S(kCompraInsumos)));
  struct Caso {
    int tipo;
    TClockFunc relogio;
    double ibs, cbs, base;  // the header's sums afterwards
    bool soma;              // the total includes IBS and CBS
  };
  // Kind 0 sums the goods items and kind 1 the free-text lines; kind 2 finds nothing on this
  // invoice and writes zeros. Kind 7 writes no sums at all. Whether the total includes IBS and CBS
  // depends on the clock and not on the kind.
  const Caso casos[] = {{0, Janeiro, 15.0 * itens, 20.0 * itens, 1000.0 * itens, false},
                        {0, Marco, 15.0 * itens, 20.0 * itens, 1000.0 * itens, true},
                        {1, Marco, 3, 4, 50, true},
                        {2, Marco, 0, 0, 0, true},
                        {7, Janeiro, 0, 0, 0, false}};  // another kind keeps the sums
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.tipo) + (c.soma ? " em vigor" : " antes"));
    SetClock(c.relogio);
    Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
      // A marker value. Kinds 0 to 2 are expected to set it to zero, while kind 7 must leave the
      // 9, which shows that the sums were not touched.
      Campo("VALOR_TOTAL_PRESUMIDO_IBS")->SetAsFloat(9);
      d.AtualizaTotaisNota(c.tipo);
      const auto v = [](const char* n) { return Campo(n)->AsFloat(); };
      if (c.tipo <= 2) {
        EXPECT_DOUBLE_EQ(v("VALOR_TOTAL_IBS"), c.ibs);
        EXPECT_DOUBLE_EQ(v("VALOR_TOTAL_CBS"), c.cbs);
        EXPECT_DOUBLE_EQ(v("BASE_CALCULO_IBS_CBS"), c.base);
        EXPECT_DOUBLE_EQ(v("VALOR_TOTAL_PRESUMIDO_IBS"), 0);
      } else {
        EXPECT_DOUBLE_EQ(v("VALOR_TOTAL_PRESUMIDO_IBS"), 9);
      }
      const double base = v("TOTAL_PRODUTOS") + v("VALOR_SERVICO") + v("FRETE") + v("DESPESAS_ACESSORIAS") +
                          v("VALOR_IPI") + v("SUBSTITUICAO_ICMS") - v("DESCONTOS");
      // The expected total is rebuilt from the header's own fields after the call. Before the
      // start date the IBS and CBS sums are filled in but left out of the total.
      EXPECT_NEAR(v("VALOR_TOTAL"), base + (c.soma ? v("VALOR_TOTAL_IBS") + v("VALOR_TOTAL_CBS") : 0), 1e-9);
      return mrCancel;
    });
  }
  // The clock is global, so the normal one has to be put back, or the tests after this one would
  // run on a fixed date.
  SetClock(nullptr);
}

TEST_F(AbasTest, IcmsSubstituidoSomaOsItensEZeroSemItens) {
  Exec("update tavro_mat.item_entrada set valor_icms_st = 12.34 where sequencial_nota_entrada = " + S(kCompraInsumos));
  const double soma = Numero("select sum(valor_icms_st) from tavro_mat.item_entrada where sequencial_nota_entrada = " +
                             S(kCompraInsumos));
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    d.SOMAICMSST();
    EXPECT_DOUBLE_EQ(Campo("SUBSTITUICAO_ICMS")->AsFloat(), soma);
    // The items are removed behind the open form, so the second call has to read the database
    // again. A SQL sum over no rows is null, and the field is expected to show 0 instead.
    Exec("delete tavro_mat.item_entrada where sequencial_nota_entrada = " + S(kCompraInsumos));
    d.SOMAICMSST();
    EXPECT_DOUBLE_EQ(Campo("SUBSTITUICAO_ICMS")->AsFloat(), 0);
    return mrCancel;
  });
}

TEST_F(AbasTest, DevolucaoRecalculadaComESemFreteESeguro) {
  // The invoice is marked 'F' before it is opened, and the recalculation still has to put its row
  // into edit and fill it in.
  Exec("update tavro_mat.nota_entrada set situacao = 'F' where sequencial_nota_entrada = " + S(kDevolucao));
  const std::string devolucao = "select valor_frete || '/' || valor_seguro from tavro_ven.devolucao_cliente where "
                                "sequencial_nota_entrada = " + S(kDevolucao);
  // What the invoice adds to its lines: expenses, IPI and ICMS ST of its goods, less the discount.
  const std::string resto = "select nvl(despesas_acessorias,0) + nvl(valor_ipi,0) + nvl(substituicao_icms,0) - "
                            "nvl(descontos,0) from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                            S(kDevolucao);
  struct Caso {
    const char* nome;
    const char* preparo;
    const char* devolucaoDepois;
    double frete, total;
  };
  // In the first case the return ends with freight 60 and insurance 12.5, and the total is 1500 +
  // 620.4 + 60 + 12.5 = 2192.90 plus the invoice's own additions. In the second the lines carry
  // neither, so the return keeps its 7 and 8, the invoice's freight is 0 and the base total is
  // 2120.40.
  const Caso casos[] = {
      {"com_frete_e_seguro", "select 1 from dual", "60/12,5", 60, 1500 + 620.4 + 60 + 12.5},
      {"sem_frete_nem_seguro",
       "update tavro_ven.devolucao_cliente_item set valor_frete = 0, valor_seguro = 0;"
       "update tavro_ven.devolucao_cliente set valor_frete = 7, valor_seguro = 8",
       "7/8", 0, 1500 + 620.4},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The preparation may hold several statements separated by semicolons, and each is sent on its
    // own.
    for (const QString& sql : QString::fromLatin1(c.preparo).split(';')) Exec(sql.toStdString());
    // All tax lines are zeroed first, so the ICMS summed below can only be what the recalculation
    // generated.
    Exec("update tavro_mat.tributacao_entrada set imposto_creditado = 0 where sequencial_nota_entrada = " + S(kDevolucao));
    Edita(kDevolucao, [&](TF_NotasEntradaDetalhe& d) {
      db->setLogging(true);
      // Emptied right before the call, so the count covers only the statements that CalculaValores
      // sends. The procedure has to run exactly once for each recalculation.
      db->clearLog();
      d.CalculaValores();
      int chamadas = 0;
      for (const std::string& s : Statements()) chamadas += s.find("atualizar_nota") != std::string::npos;
      EXPECT_EQ(chamadas, 1);
      EXPECT_EQ(F_NotasEntrada->Q_Nota_Entrada->State(), dsEdit);
      EXPECT_DOUBLE_EQ(Campo("FRETE")->AsFloat(), c.frete);
      EXPECT_NEAR(Campo("VALOR_TOTAL")->AsFloat(), c.total + Numero(resto), 1e-6);
      // The summary is generated from every item table again, the return's lines among them: one
      // ICMS line per CFOP and rate, adding up to the goods items' and the return lines' ICMS.
      const std::string nota = S(kDevolucao);
      const double devolvido = Numero(
          "select nvl(sum(i.valor_icms_nfe), 0) from tavro_ven.devolucao_cliente d, tavro_ven.devolucao_cliente_nota dn, "
          "tavro_ven.devolucao_cliente_item i where d.sequencial_nota_entrada = " + nota +
          " and dn.id_devolucao_cliente = d.id_devolucao_cliente and i.id_devolucao_cliente_nota = dn.id_devolucao_cliente_nota");
      EXPECT_NEAR(devolvido, 254.45, 0.006);
      const double itens =
          Numero("select nvl(sum(valor_icms_nfe), 0) from tavro_mat.item_entrada where sequencial_nota_entrada = " + nota);
      // Adds up every ICMS row, as there may be several, one for each CFOP and rate. The tolerance
      // of 0.006 leaves room for a rounding of half a cent.
      double resumo = 0;
      for (d.Q_Grid_Tributacao->First(); !d.Q_Grid_Tributacao->Eof(); d.Q_Grid_Tributacao->Next())
        if (d.Q_Grid_Tributacao->FieldByName("TIPO_IMPOSTO")->AsString() == QLatin1String("ICMS"))
          resumo += d.Q_Grid_Tributacao->FieldByName("IMPOSTO_CREDITADO")->AsFloat();
      EXPECT_NEAR(resumo, itens + devolvido, 0.006);
      return mrCancel;
    });
    EXPECT_EQ(Texto(devolucao), c.devolucaoDepois);
  }
}

TEST_F(AbasTest, TributacaoDoGadoAvulsoVemDosItensDeTexto) {
  // The line agrees with itself: 1000 at 12 percent gives 120, the credit expected in the summary.
  // Its CFOP, 1.102, is what the checks use to find the generated row.
  Exec("insert into tavro_pec.item_descricao_nota (sequencial_item_descricao, sequencial_nota_entrada, descricao, "
       "codigo_natureza_operacao, base_calculo_icms, aliquota_icms, valor_icms) values (1, " + S(kCompraInsumos) +
       ", 'Novilhas avulsas', '1.102', 1000, 12, 120)");
  const std::string geradas = "select sequencial_tributacao_entrada from tavro_mat.tributacao_entrada "
                              "where origem = 'A' and sequencial_nota_entrada = " + S(kCompraInsumos);
  // The keys of the generated lines are noted before the call. Finding the same keys afterwards
  // proves that the lines were kept, not deleted and created again with equal values.
  std::vector<int64_t> antes;
  for (auto cur = db->query(geradas); cur->next();) antes.push_back(cur->value(0).asInt());
  ASSERT_FALSE(antes.empty());
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    d.GeraTributacaoGadoAvulsa(0);
    EXPECT_TRUE(d.Q_Grid_Tributacao->Locate("CODIGO_NATUREZA_OPERACAO", QStringLiteral("1.102")));
    EXPECT_DOUBLE_EQ(d.Q_Grid_Tributacao->FieldByName("IMPOSTO_CREDITADO")->AsFloat(), 120);
    return mrCancel;
  });
  // The goods items' lines stay with their keys (their PIS and COFINS beside them); the free-text
  // line joins them.
  for (int64_t chave : antes)
    EXPECT_EQ(int64_t(Numero(geradas + " and sequencial_tributacao_entrada = " + std::to_string(chave))), chave);
  // Exactly one line must exist for the CFOP, so the free-text line is neither missed nor booked
  // twice.
  EXPECT_EQ(Numero("select count(*) from tavro_mat.tributacao_entrada where origem = 'A' and "
                   "codigo_natureza_operacao = '1.102' and sequencial_nota_entrada = " + S(kCompraInsumos)),
            1);
  EXPECT_GT(Numero("select count(*) from tavro_mat.tributacao_entrada where origem = 'A' and codigo_tipo_imposto in (3, 4) "
                   "and sequencial_nota_entrada = " + S(kCompraInsumos)),
            0);
}


// The summary editor's kind and rate handlers, reached when the kind group is enabled.
TEST_F(AbasTest, IpiDoResumoSegueARecuperacaoEOTipo) {
  struct Caso {
    int recupera;
    int tipo;  // item of the taxation group
    bool livres;
  };
  // Items 1 to 3 ("Isentas", "Outras", "Difirença") leave the rate and value as they are.
  const Caso casos[] = {{0, 0, false}, {1, 0, true}, {1, 4, true}, {1, 1, false}, {1, 3, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.recupera) + "/" + std::to_string(c.tipo));
    Exec("update tavro.config_tavro set recupera_ipi = " + S(c.recupera));
    Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
      ModalScript::push("F_NotasEntradaDetalheTributacao", [&](TForm& form) {
        auto& t = static_cast<TF_NotasEntradaDetalheTributacao&>(form);
        TQuery* q = t.MainTable;
        // The edits are disabled and greyed by hand, so any that are enabled afterwards were
        // enabled by the handler and not left so from the opening.
        for (TDBEdit* e : {t.DBEdit7, t.DBEdit8, t.DBEdit5}) {
          e->SetEnabled(false);
          e->SetColor(clMenu);
        }
        // The taxation item is set before the handler is called, because the result depends on
        // both groups together. The rate and value open up only when IPI is recovered and the item
        // is 0 or 4.
        t.cx->SetItemIndex(c.tipo);
        t.cxDBRadioGroup1->SetItemIndex(1);  // IPI
        t.cxDBRadioGroup1Click(t.cxDBRadioGroup1);
        EXPECT_EQ(t.DBEdit7->Enabled(), c.livres);
        EXPECT_EQ(t.DBEdit8->Enabled(), c.livres);
        EXPECT_EQ(t.DBEdit8->Color(), c.livres ? clWindow : clMenu);
        if (c.recupera == 0) {
          EXPECT_EQ(q->FieldByName("ALIQUOTA")->AsFloat(), 0);
          EXPECT_EQ(q->FieldByName("IMPOSTO_CREDITADO")->AsFloat(), 0);
        }
        // 200 at 7.5 percent is 15. The exit is called directly, so the sum is checked even in the
        // cases where the edit itself is disabled.
        q->FieldByName("BASE_CALCULO")->SetAsFloat(200);
        q->FieldByName("ALIQUOTA")->SetAsFloat(7.5);
        t.DBEdit7Exit(t.DBEdit7);
        EXPECT_DOUBLE_EQ(q->FieldByName("IMPOSTO_CREDITADO")->AsFloat(), 15);
        // Cancels the line before the form closes, so no case changes the stored summary that the
        // next one opens.
        q->Cancel();
        return mrCancel;
      });
      d.b_update_tributacao->Click();
      return mrCancel;
    });
  }
}

TEST_F(OutrosImpostosTest, PesquisasOferecemOsTiposCodigosENaturezasPermitidos) {
  Linha(kCompraInsumos, 0, [&](TF_NotasEntradaDetalheOutraTributacao& o) {
    ui::testing::showForm(o);
    int oferecidos = -1;
    // Queues the answer for the next search dialog: note how many rows it offers, pick one and
    // accept. The column and the value are copied, since the step runs after this helper has
    // returned; the count is written through a reference.
    const auto escolhe = [&](const char* dialogo, const char* coluna, Variant valor) {
      ModalScript::push(dialogo, [&oferecidos, coluna, valor](TForm& form) {
        // Two dialog classes are in use. The pointer cast tries the first and gives null for the
        // other, which is then cast as a reference, so an unexpected class raises an exception.
        auto* global = dynamic_cast<TF_PesquisaGlobal*>(&form);
        TQuery* q = global ? global->Query.get() : dynamic_cast<TPesquisaSql&>(form).Query.get();
        oferecidos = q->RecordCount();
        EXPECT_TRUE(q->Locate(QString::fromUtf8(coluna), valor));
        return mrOk;
      });
    };
    // Entry kinds of Brazil allowed on the category: IRRF, INSS, CSLL, FUNRURAL and ISS.
    escolhe("F_PesquisaGlobal", "Código", 6);
    ui::testing::pressKey(*o.DBEdit4, Qt::Key_F3);
    // Choosing from the list has to do the same as typing the code: the name and the fixed rate of
    // 11 arrive, and the focus is back on the type.
    EXPECT_EQ(oferecidos, 5);
    EXPECT_EQ(o.MainTable->FieldByName("NOME_IMPOSTO")->AsString(), QStringLiteral("INSS"));
    EXPECT_EQ(o.MainTable->FieldByName("ALIQUOTA")->AsFloat(), 11);
    EXPECT_TRUE(o.DBEdit4->Focused());
    escolhe("F_PesquisaGlobal", "Código Retenção", 1162);
    ui::testing::pressKey(*o.DBEdit6, Qt::Key_F3);
    // The codes offered depend on the type chosen just before. For type 6 there is exactly one, so
    // the order of these searches matters.
    EXPECT_EQ(oferecidos, 1);
    EXPECT_EQ(o.MainTable->FieldByName("DESCRICAO_CODIGO_RETENCAO")->AsString(),
              QStringLiteral("Retenção de contribuição previdenciária - serviços"));
    escolhe("F_PesquisaGlobal2", "Código", QStringLiteral("2.101"));
    ui::testing::pressKey(*o.DBEdit5, Qt::Key_F3);
    EXPECT_EQ(oferecidos, 1);  // the CFOPs of the invoice's items
    EXPECT_FALSE(o.MainTable->FieldByName("DESCRICAO_NATUREZA_OPERACAO")->AsString().isEmpty());
    // A disabled tax-type button ignores F3.
    o.b_imposto->SetEnabled(false);
    // No dialog has been queued for this key press, so it must have no effect. With the button
    // enabled the same key opened the search above.
    ui::testing::pressKey(*o.DBEdit4, Qt::Key_F3);
    return mrCancel;
  });
}

TEST_F(OutrosImpostosTest, ExcluirOutroImpostoEUmaLinhaDeCustoPerguntaEApaga) {
  const std::string outro = "select count(*) from tavro_mat.tributacao_entrada where sequencial_nota_entrada = " +
                            S(kCompraInsumos) + " and codigo_tipo_imposto = 6";
  const std::string custo = "select count(*) from tavro_mat.nota_entrada_custo where sequencial_nota_entrada = " +
                            S(kCompraInsumos);
  // One answer for each delete, used in the order of the clicks: first the tax line, then the cost
  // line.
  ui.expectBox("Deseja excluir registro?", mrYes);
  ui.expectBox("Deseja excluir registro?", mrYes);
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_TRUE(d.Q_Outra_Tributacao->Locate("CODIGO_TIPO_IMPOSTO", 6));
    d.b_del_tributacao->Click();
    d.b_ExcluiCusto->Click();
    // Checked while the header is still open, so the total has to be read again by the delete
    // itself and not only on the next opening.
    EXPECT_DOUBLE_EQ(d.Q_Total_Custo->FieldByName("VALOR_DISTRIBUIDO")->AsFloat(), 0);
    return mrCancel;
  });
  EXPECT_EQ(Numero(outro), 0);
  EXPECT_EQ(Numero(custo), 0);
}

// A failing save of the header keeps its values and opens nothing; a failure inside the cost
// editor is shown, the header row is taken back and the editor opens again.
TEST_F(CustoTest, FalhaAoAlterarALinhaMostraOErroEConformeOndeTentaDeNovo) {
  std::string agulha;
  // The hook sees each statement and fails the one containing `agulha`; an empty needle disarms
  // it. The statement is turned to upper case but the needle is not, so the needle has to be given
  // in upper case.
  db->setFaultHook([&agulha](const std::string& sql, int64_t) {
    if (!agulha.empty() && QString::fromStdString(sql).toUpper().contains(QString::fromStdString(agulha))) {
      // Cleared before throwing, so the fault strikes only once and the same statement succeeds
      // when it is tried again.
      agulha.clear();
      throw sqlengine::Error(20001, "Registro bloqueado pelo financeiro");
    }
  });
  ui.expectBox(QRegularExpression("Registro bloqueado pelo financeiro"), mrOk);
  ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);  // the change kept is dropped at the close
  bool aberto = false;
  Como("TAVRO", kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    // Gives the header a change to save, since opening the cost editor saves the header first.
    // That save is the statement made to fail, so the editor must not open and the typed value
    // must remain.
    Campo("SERIE")->SetAsString(QStringLiteral("7"));
    agulha = "UPDATE /*PRG# 6773*/ TAVRO_MAT.NOTA_ENTRADA";
    Clica([&] { d.b_ModificaCusto->Click(); });
    EXPECT_FALSE(aberto);
    EXPECT_EQ(Campo("SERIE")->AsString(), QStringLiteral("7"));
    EXPECT_EQ(ui.boxes().size(), 1u);
    // EXPECT does not stop the test, so the list is checked again before its first element is
    // read.
    if (!ui.boxes().empty()) {
      EXPECT_EQ(ui.boxes()[0].box.caption, QStringLiteral("Atenção"));
    }
    Campo("SERIE")->SetAsString(QStringLiteral("1"));
  });
  EXPECT_EQ(db->session().user, "TAVRO");

  ui.script().clear();
  ui.expectBox(QRegularExpression("Registro bloqueado pelo financeiro"), mrOk);
  int aberturas = 0;
  Como("TAVRO", kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    ModalScript::push("F_NotasEntradaDetalheCusto", [&](TForm& form) {
      auto& e = static_cast<TF_NotasEntradaDetalheCusto&>(form);
      ++aberturas;
      e.MainTable->Cancel();
      // Armed while the first editor is still open, so the fault hits the reading of the totals
      // that follows its closing and not an earlier one.
      agulha = "NVL(SUM(C.VALOR), 0) VALOR_DISTRIBUIDO";  // the totals read after the editor fail once
      return mrCancel;
    });
    // The second entry for the same form answers the retry. It is used only if the editor opens
    // again after the error, which the count of 2 at the end confirms.
    ModalScript::push("F_NotasEntradaDetalheCusto", [&](TForm& form) {
      auto& e = static_cast<TF_NotasEntradaDetalheCusto&>(form);
      ++aberturas;
      EXPECT_EQ(F_NotasEntrada->Q_Nota_Entrada->State(), dsEdit);
      e.MainTable->Cancel();
      return mrCancel;
    });
    Clica([&] { d.b_ModificaCusto->Click(); });
  });
  EXPECT_EQ(aberturas, 2);
  // The hook refers to a local string by reference, so it has to be removed before this function
  // ends.
  db->setFaultHook(nullptr);
}


TEST_F(CustoTest, PesquisasDoCustoOferecemOQueOPlanoPermite) {
  // Two commitments are named after accounts, 3101 at the last level and 31 above it. With the
  // unified chart only the first may be offered, hence the count of 1 in the second case.
  Exec("insert into tavro_ger.empenho (codigo_empenho, descricao, codigo_grupo_empenho) values (3101, 'Gado (conta)', 1)");
  Exec("insert into tavro_ger.empenho (codigo_empenho, descricao, codigo_grupo_empenho) values (31, 'Sintética', 1)");
  struct Caso {
    int unificado;
    const char* botao;
    const char* coluna;
    Variant valor;
    int oferecidos;
    const char* campo;
  };
  const Caso casos[] = {
      {0, "b_empenho", "Código Empenho", 2, 2, "CODIGO_EMPENHO"},      // TAVRO's commitments for the company
      {1, "b_empenho", "Conta Contábil", 3101, 1, "CODIGO_EMPENHO"},   // leaf accounts named by a commitment
      {0, "b_ContaContabil", "Conta", 3102, 3, "CONTA"},               // the company's leaf accounts
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.botao) + "/" + std::to_string(c.unificado));
    Exec("update tavro.config_tavro set plano_contas_unificado = " + S(c.unificado));
    bool aberto = false;
    int oferecidos = -1;
    Como("TAVRO", kCompraGado, [&](TF_NotasEntradaDetalhe& d) {
      Editor(aberto, [&](TF_NotasEntradaDetalheCusto& e) {
        ModalScript::push("F_PesquisaGlobal2", [&](TForm& form) {
          auto& p = dynamic_cast<TPesquisaSql&>(form);
          oferecidos = p.Query->RecordCount();
          EXPECT_TRUE(p.Query->Locate(QString::fromUtf8(c.coluna), c.valor));
          return mrOk;
        });
        // The button is found by its component name, which lets the table choose between searches.
        // The chosen value then has to arrive in the field named by the same case.
        static_cast<TSpeedButton*>(e.FindComponent(QString::fromLatin1(c.botao)))->Click();
        EXPECT_EQ(e.MainTable->FieldByName(c.campo)->AsString(), VarToStr(c.valor));
      });
      d.b_ModificaCusto->Click();
    });
    EXPECT_TRUE(aberto);
    EXPECT_EQ(oferecidos, c.oferecidos);
  }
}

TEST_F(AbasTest, PesquisaDoFornecedorDoFreteTrazCodigoENome) {
  const int fornecedor = int(Numero("select codigo_fornecedor from tavro_mat.nota_entrada where sequencial_nota_entrada = 4"));
  Edita(kFrete, [&](TF_NotasEntradaDetalhe& d) {
    ModalScript::push("F_NotasEntradaFrete", [&](TForm& form) {
      auto& f = static_cast<TF_NotasEntradaFrete&>(form);
      // The third level of forms: the supplier search opens over the freight editor, which is
      // itself open over the header. Each one is queued by the step of the form beneath it.
      ModalScript::push("F_PesquisaGlobal2", [&](TForm& p) {
        auto& q = dynamic_cast<TPesquisaSql&>(p);
        EXPECT_EQ(q.Query->Fields()[0]->FieldName(), QStringLiteral("Razão Social"));
        EXPECT_TRUE(q.Query->Locate(QStringLiteral("Código"), fornecedor));
        return mrOk;
      });
      ui::testing::pressKey(*f.DBEdit1, Qt::Key_F3);
      EXPECT_EQ(f.MainTable->FieldByName("CODIGO_FORNECEDOR")->AsInteger(), fornecedor);
      EXPECT_FALSE(f.MainTable->FieldByName("RAZAO_SOCIAL")->AsString().isEmpty());
      // The chosen supplier is checked in the line and then dropped, so the stored link stays as
      // it was.
      f.MainTable->Cancel();
      return mrCancel;
    });
    d.b_modifica_frete->Click();
    return mrCancel;
  });
}


// Moving through the cost grid reads the totals again, except on a closed invoice.
TEST_F(CustoTest, TotaisDoRateioAoPercorrerAsLinhasSalvoNotaFechada) {
  // A second line is needed so that going from the first to the last really moves the cursor. Its
  // value of 0 leaves the distributed total unchanged.
  Exec("insert into tavro_mat.nota_entrada_custo (id_nota_entrada_custo, sequencial_nota_entrada, codigo_empenho, "
       "valor, origem) values (9001, " + S(kCompraGado) + ", 1, 0, 'M')");
  for (const auto& [situacao, relidos] : {std::pair{"F", false}, std::pair{"D", true}}) {
    SCOPED_TRACE(situacao);
    Edita(kCompraGado, [&](TF_NotasEntradaDetalhe& d) {
      Campo("SITUACAO")->SetAsString(QString::fromLatin1(situacao));
      d.Q_DistribuicaoCusto->First();
      // Read after First, so whatever that move refreshes is already in the starting figure. Only
      // the move to the last line lies between the two readings.
      const double antes = d.Q_Total_Custo->FieldByName("VALOR_DISTRIBUIDO")->AsFloat();
      // The line is changed directly in the database, so the open totals learn of it only by being
      // read again. With 'D' the total rises by 5, and with 'F' it has to stay at the old figure.
      Exec("update tavro_mat.nota_entrada_custo set valor = valor + 5 where id_nota_entrada_custo = 9001");
      d.Q_DistribuicaoCusto->Last();
      EXPECT_DOUBLE_EQ(d.Q_Total_Custo->FieldByName("VALOR_DISTRIBUIDO")->AsFloat(), relidos ? antes + 5 : antes);
      return mrCancel;
    });
  }
}

}  // namespace

namespace {
// The columns of a grid whose drawn text does not fit: "field: text" of each.
std::vector<std::string> TextosCortados(TDBGrid& grade) {
  std::vector<std::string> cortados;
  // Widths are measured in the grid's current font, so the form should be shown first, as both
  // callers do.
  const QFontMetrics fm(grade.Widget()->font());
  TDataSet* ds = grade.DataSource()->DataSet();
  for (int c = 0; c < grade.Columns()->Count(); ++c) {
    TColumn* col = grade.Columns()->Items(c);
    if (!col->Visible()) continue;
    // The cell keeps three pixels each side.
    if (fm.horizontalAdvance(col->Title()->Caption()) + 6 > col->Width())
      cortados.push_back(col->FieldName().toStdString() + " (title)");
    // Data rows count from 1 here, and each record is checked, so a column can appear several
    // times in the result. With the six pixels of margin, a column 60 wide holds text of up to 54.
    for (int r = 1; r <= ds->RecordCount(); ++r) {
      const QString t = grade.CellText(r, c);
      if (fm.horizontalAdvance(t) + 6 > col->Width()) cortados.push_back(col->FieldName().toStdString() + ": " + t.toStdString());
    }
  }
  return cortados;
}
}  // namespace

TEST_F(AbasTest, ItemsOfTheCattleInvoiceShowTheirNumbersWhole) {
  Edita(kCompraGado, [](TF_NotasEntradaDetalhe& f) {
    ui::testing::showForm(f);
    f.PageControl1->SetActivePage(f.TabSheet2);
    EXPECT_GT(f.Q_Item_Entrada->RecordCount(), 0);
    // Each entry begins with the field's name, so the check below is a prefix test: rfind with
    // position 0 matches at the start only. It lets through the titles of the two free-text
    // columns too.
    const std::vector<std::string> cortados = TextosCortados(*f.DBGrid3);
    // The supplier's free texts (name, maker's code) may run past their columns; numbers may not.
    for (const std::string& c : cortados)
      EXPECT_TRUE(c.rfind("NOME_MATERIAL", 0) == 0 || c.rfind("CODIGO_MATERIAL_FORNECEDOR", 0) == 0) << c;
    Imagem(f, "cabecalho-itens-gado");
    return mrCancel;
  });
}

TEST_F(AbasTest, TheBrowseAtItsOwnSizeShowsTheTotalsWholeWithTheFooterAboveTheScrollBar) {
  Abre();
  ui::testing::showForm(*F_NotasEntrada);
  TDBGrid& grade = *F_NotasEntrada->gridNotas;
  auto* view = grade.Widget()->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  int valorTotal = -1;
  // The view numbers only the visible columns, so `s` advances with these alone. With one hidden
  // column ahead of it, grid column 5 would be section 4 of the header.
  for (int s = 0, c = 0; c < grade.Columns()->Count(); ++c) {
    if (!grade.Columns()->Items(c)->Visible()) continue;
    if (grade.Columns()->Items(c)->FieldName() == QLatin1String("VALOR_TOTAL")) valorTotal = s;
    ++s;
  }
  ASSERT_GE(valorTotal, 0);
  // Room kept for a vertical scroll bar when the list grows (a bar already shown has taken it).
  const int fim = view->horizontalHeader()->sectionViewportPosition(valorTotal) + view->horizontalHeader()->sectionSize(valorTotal);
  // When the vertical bar is already visible the viewport is narrower by it, and nothing more is
  // held back. Otherwise its usual width is: a viewport of 1000 and a bar of 16 mean that the
  // total must end by 984.
  const int folga = view->verticalScrollBar()->isVisible() ? 0 : view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_LE(fim, view->viewport()->width() - folga);
  for (const std::string& c : TextosCortados(grade))
    EXPECT_TRUE(c.rfind("NOME_CLIENTE_FORNECEDOR", 0) == 0 || c.rfind("DESC_FORMA_EMISSAO", 0) == 0) << c;
  // The footer band sits between the rows and the horizontal scroll bar.
  QScrollBar* barra = nullptr;
  // The bar looked for is the visible one, and it belongs to the grid and not to the view. The
  // view has a horizontal bar too, but that one must stay hidden, or two would show.
  for (QScrollBar* b : grade.Widget()->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Horizontal && b->isVisible()) barra = b;
  ASSERT_NE(barra, nullptr);
  EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
  // Both positions are taken relative to the grid's widget, so they can be compared directly: the
  // bar has to start at or below the view's lower edge.
  EXPECT_GE(barra->mapTo(grade.Widget(), QPoint(0, 0)).y(), view->geometry().bottom());
  barra->setValue(barra->maximum());
  // The hidden bar of the view still does the scrolling, so it has to follow the visible one to
  // the same value. The bar is then set back to 0 so that the picture shows the first columns.
  EXPECT_EQ(view->horizontalScrollBar()->value(), barra->maximum());
  barra->setValue(0);
  Imagem(*F_NotasEntrada, "notas-entrada-1024");
}
