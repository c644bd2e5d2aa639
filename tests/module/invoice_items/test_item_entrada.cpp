// The goods item editor driven as a user does over the demo installation: the items tab, the
// editor's show, its values and unit cost, and the save that regenerates the invoice's taxes.
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Graphics.h"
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
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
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
    ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    ModalScript::push("F_NotasEntradaDetalhe", [passo](TForm& form) {
      passo(static_cast<TF_NotasEntradaDetalhe&>(form));
      F_NotasEntrada->Q_Nota_Entrada->Cancel();
      return mrCancel;
    });
    F_NotasEntrada->B_Altera->Click();
  }

  static void Imagem(TForm& f, const char* nome) {
    ui::testing::showForm(f);
    EXPECT_FALSE(ui::testing::picture(f, nome).isNull());
  }

  // Selects what the edit shows and types over it, as a user does.
  static void Digita(TDBEdit& e, const QString& texto) {
    ui::testing::typeInto(e, QString());
    e.SetText(QString());
    ui::testing::typeInto(e, texto);
  }

  double Numero(const std::string& sql) { return Scalar(sql).asDouble(); }

  ui::testing::ScriptedUi ui;
};

// Modify the first item: a stock discount and a new ICMS ST value reach the row, its unit cost,
// the invoice's ST total and its taxation; the editor is drawn on its main pages.
TEST_F(ItemTest, ModificaItemGravaCustoSubstituicaoETributacao) {
  const std::string item = std::to_string(
      int(Numero("select min(sequencial_item_entrada) from tavro_mat.item_entrada where sequencial_nota_entrada = " +
                 std::to_string(kCompraInsumos))));
  const double mercadoria = Numero("select valor_mercadoria from tavro_mat.item_entrada where sequencial_item_entrada = " + item);
  Exec("delete tavro_mat.tributacao_entrada where sequencial_nota_entrada = " + std::to_string(kCompraInsumos));
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_TRUE(d.b_modifica_item->Enabled());
    EXPECT_EQ(d.DBGrid3->Columns()->ByFieldName(QStringLiteral("CUSTO_MEDIO_1"))->Title()->Caption(),
              QStringLiteral("Custo Médio"));
    d.PageControl1->SetActivePage(d.TabSheet2);
    Imagem(d, "notas_entrada_itens");
    ModalScript::push("F_NotasEntradaDetalheItem", [&](TForm& form) {
      auto& f = static_cast<TF_NotasEntradaDetalheItem&>(form);
      EXPECT_EQ(f.Caption(), QStringLiteral("Detalhes Item Entrada - Suprimentos"));
      EXPECT_FALSE(f.B_Novo->Visible());
      EXPECT_TRUE(f.DBEdit13->ReadOnly());  // the quantity panel is read-only once shown
      EXPECT_FALSE(f.b_almoxarifado->Enabled());
      Imagem(f, "item_entrada_icms");
      f.PageControl2->SetActivePage(f.tsICMSST);
      // A taxed code without ST credit: the ST withheld is typed under format 2.
      f.DBLCBFormatoICMSST->SelectIndex(2);
      f.DBLCBFormatoICMSST->OnCloseUp(f.DBLCBFormatoICMSST);
      Digita(*f.DbEdtValorSAproveitamentoICMSST, QStringLiteral("12,50"));
      f.MainTable->FieldByName("FORMATO_ICMS_ST_RETIDO")->SetAsInteger(1);
      f.MainTable->FieldByName("VALOR_ICMS_ST_RETIDO")->SetAsFloat(12.50);
      for (auto [pagina, nome] : {std::pair{f.tsICMSST, "icms_st"}, std::pair{f.tsIPI, "ipi"},
                                  std::pair{f.tsPISCOFINS, "pis_cofins"}, std::pair{f.tsISS, "iss"},
                                  std::pair{f.tsDIFAL, "difal"}, std::pair{f.tsIBSCBS, "ibs_cbs"},
                                  std::pair{f.tsRetencao, "retencao"}}) {
        if (!pagina->TabVisible()) continue;
        f.PageControl2->SetActivePage(pagina);
        Imagem(f, (std::string("item_entrada_") + nome).c_str());
      }
      Digita(*f.DBEdit7, QStringLiteral("10,00"));
      if (f.DBEdit7->OnExit) f.DBEdit7->OnExit(f.DBEdit7);
      f.B_Grava->Click();
      return mrOk;
    });
    d.b_modifica_item->Click();
    EXPECT_DOUBLE_EQ(d.Q_Item_Entrada->FieldByName("VALOR_ICMS_ST")->AsFloat(), 12.5);
  });
  EXPECT_DOUBLE_EQ(Numero("select valor_icms_st from tavro_mat.item_entrada where sequencial_item_entrada = " + item), 12.5);
  EXPECT_DOUBLE_EQ(Numero("select valor_desconto from tavro_mat.item_entrada where sequencial_item_entrada = " + item), 10);
  const double unitario = Numero("select valor_unitario from tavro_mat.item_entrada where sequencial_item_entrada = " + item);
  EXPECT_GT(unitario, 0);
  const std::string nota = std::to_string(kCompraInsumos);
  EXPECT_DOUBLE_EQ(Numero("select substituicao_icms from tavro_mat.nota_entrada where sequencial_nota_entrada = " + nota),
                   Numero("select sum(valor_icms_st) from tavro_mat.item_entrada where sequencial_nota_entrada = " + nota));
  (void)mercadoria;
  EXPECT_GT(Numero("select count(*) from tavro_mat.tributacao_entrada where sequencial_nota_entrada = " +
                   std::to_string(kCompraInsumos)),
            0);
}

// The rounding routines: in the database halves go away from zero, in memory to even.
TEST_F(ItemTest, ArredondamentosEValorDaMercadoria) {
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    TF_NotasEntradaDetalheItem& f = *F_NotasEntradaDetalheItem;
    EXPECT_DOUBLE_EQ(f.Redonda(2, 0.125), 0.13);
    EXPECT_DOUBLE_EQ(TF_NotasEntradaDetalheItem::RedondaValores(2, 0.125), 0.12);
    struct Caso {
      double quantidade, unitario, perc, desconto, mercadoria;
    };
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
      q.Cancel();
    }
    // The unit price derived from the goods value, only when none is known.
    struct Preco {
      double mercadoria, unitario, perc, desconto, quantidade, esperado;
    };
    for (const Preco& c : {Preco{90, 0, 10, 0, 4, 25}, Preco{95, 0, 0, 5, 4, 25}, Preco{95, 3, 0, 5, 4, 3},
                           Preco{95, 0, 0, 5, 0, 0}}) {
      q.Edit();
      q.FieldByName("VALOR_MERCADORIA")->SetAsFloat(c.mercadoria);
      q.FieldByName("VALOR_UNITARIO_ITEM")->SetAsFloat(c.unitario);
      q.FieldByName("PERCENTUAL_DESCONTO_ITEM")->SetAsFloat(c.perc);
      q.FieldByName("VALOR_DESCONTO_ITEM")->SetAsFloat(c.desconto);
      q.FieldByName("QUANTIDADE_CONVERSAO")->SetAsFloat(c.quantidade);
      f.Valor_Unitario_Item(nullptr);
      EXPECT_NEAR(q.FieldByName("VALOR_UNITARIO_ITEM")->AsFloat(), c.esperado, 1e-9) << c.mercadoria << " " << c.perc;
      f.Valor_Total(nullptr);
      EXPECT_NEAR(q.FieldByName("VALOR_TOTAL")->AsFloat(),
                  c.mercadoria + q.FieldByName("VALOR_IPI")->AsFloat() + q.FieldByName("VALOR_ICMS_ST")->AsFloat(), 1e-9);
      q.Cancel();
    }
  });
}

class ItemCasoTest : public ItemTest {
protected:
  // Runs `passo` on the editor shown for the item; the row is cancelled afterwards.
  void NoEditor(int nota, int material, const std::function<void(TF_NotasEntradaDetalheItem&)>& passo) {
    Edita(nota, [&](TF_NotasEntradaDetalhe& d) {
      if (material) ASSERT_TRUE(d.Q_Item_Entrada->Locate("CODIGO_MATERIAL", material));
      ModalScript::push("F_NotasEntradaDetalheItem", [&](TForm& form) {
        auto& f = static_cast<TF_NotasEntradaDetalheItem&>(form);
        passo(f);
        // What the case changed is left unsaved, without the closing question.
        if (f.MainTable->State() == dsEdit || f.MainTable->State() == dsInsert) f.MainTable->Cancel();
        return mrCancel;
      });
      d.b_modifica_item->Click();
    });
  }
  static std::string S(int n) { return std::to_string(n); }
};

// What the editor shows by the invoice and the company: a received invoice locks the entry,
// a VAT country shows only the IVA page, the category's box quantity comes first, and batches
// show only on a live invoice that is no transfer.
TEST_F(ItemCasoTest, ShowPorCaso) {
  Exec("update tavro_mat.material set utiliza_lote_validade = 'S' where codigo_material = 9");
  // Batches that agree with the item, so that every case may close.
  Exec("insert into tavro_mat.lote_validade (id_lote_validade, sequencial_item_entrada, sequencial_produto, quantidade) "
       "select 990000 + sequencial_item_entrada, sequencial_item_entrada, 0, quantidade_und from tavro_mat.item_entrada "
       "where sequencial_nota_entrada = 2 and codigo_material = 9");
  struct Caso {
    const char* nome;
    const char* preparo;
    bool entrada, iva, caixas, lote;
  };
  const Caso casos[] = {
      {"comum", "", true, false, true, true},
      {"origem_r", "update tavro_mat.nota_entrada set origem = 'R' where sequencial_nota_entrada = 2", false, false, true, true},
      {"pais_5860", "update tavro.config_tavro set codigo_pais_empresa = 5860", true, true, true, true},
      {"sem_caixas", "update tavro_mat.categoria_nota_entrada set utiliza_quantidade_caixa = 0", true, false, false, true},
      {"cancelada", "update tavro_mat.nota_entrada set situacao = 'C' where sequencial_nota_entrada = 2", true, false, true, false},
      {"negada", "update tavro_mat.nota_entrada set situacao = 'R' where sequencial_nota_entrada = 2", true, false, true, false},
      {"transferencia", "update tavro_mat.nota_entrada set transferencia = 1 where sequencial_nota_entrada = 2", true, false, true, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("BEGIN NULL; END;");
    if (*c.preparo) Exec(c.preparo);
    NoEditor(kCompraInsumos, 9, [&](TF_NotasEntradaDetalheItem& f) {
      EXPECT_EQ(f.Panel1->Enabled(), c.entrada);
      EXPECT_EQ(f.TabSheet1->Enabled(), c.entrada);
      EXPECT_EQ(f.b_ModificaLote->Enabled(), c.entrada);
      EXPECT_EQ(f.tsIVA->TabVisible(), c.iva);
      EXPECT_EQ(f.tsICMS->TabVisible(), !c.iva);
      EXPECT_EQ(f.DBEdit6->Visible(), !c.iva);
      EXPECT_EQ(f.GroupBox4->Height(), c.iva ? 45 : 166);
      EXPECT_EQ(f.PageControl2->ActivePage(), c.iva ? f.tsIVA : f.tsICMS);
      EXPECT_EQ(f.DBEdit19->Visible(), c.caixas);
      EXPECT_EQ(f.FirstTabField, c.caixas ? static_cast<TWinControl*>(f.DBEdit19) : f.DBEdit13);
      EXPECT_EQ(f.TabSheet3->TabVisible(), c.lote);
      if (c.iva) Imagem(f, "item_entrada_iva");
    });
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    // Back to the demo's state for the next case.
    Exec("update tavro_mat.nota_entrada set origem = 'M', situacao = 'F', transferencia = 0 where sequencial_nota_entrada = 2");
    Exec("update tavro.config_tavro set codigo_pais_empresa = null");
    Exec("update tavro_mat.categoria_nota_entrada set utiliza_quantidade_caixa = 1 where sequencial_categoria_entrada = 2");
  }
}

// The demo's purchase, received and automatic entries all list their goods items; only the
// received one locks the entry panel.
TEST_F(ItemCasoTest, ItensDeCadaOrigem) {
  struct Caso {
    const char* origem;
    bool entrada;
  };
  for (const Caso& c : {Caso{"M", true}, Caso{"R", false}, Caso{"A", true}}) {
    SCOPED_TRACE(c.origem);
    const int nota = int(Numero(std::string("select min(n.sequencial_nota_entrada) from tavro_mat.nota_entrada n where "
                                            "n.origem = '") + c.origem + "' and exists (select 1 from "
                                            "tavro_mat.item_entrada i where i.sequencial_nota_entrada = "
                                            "n.sequencial_nota_entrada)"));
    ASSERT_GT(nota, 0);
    bool mostrado = false;
    NoEditor(nota, 0, [&](TF_NotasEntradaDetalheItem& f) {
      mostrado = true;
      EXPECT_EQ(f.Panel1->Enabled(), c.entrada);
      EXPECT_EQ(f.TabSheet1->Enabled(), c.entrada);
    });
    EXPECT_TRUE(mostrado);
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }
}

// Leaving the editor is refused while the batches disagree with the stock quantity; once they
// agree, the batches left empty are removed.
TEST_F(ItemCasoTest, FechamentoPeloTotalDosLotes) {
  Exec("update tavro_mat.material set utiliza_lote_validade = 'S' where codigo_material = 9");
  const std::string onde = " from tavro_mat.item_entrada where sequencial_nota_entrada = 2 and codigo_material = 9";
  const int item = int(Numero("select min(sequencial_item_entrada)" + onde));
  const double quantidade = Numero("select min(quantidade_und)" + onde);
  ASSERT_GT(quantidade, 1);
  // A box of the product counts 12 stock units; the batch of 1 box falls short.
  Exec("insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, codigo_produto, "
       "descricao, fator_conversao) values (901, 9, 'CX', 'CX9', 'Caixa', 12)");
  Exec("insert into tavro_mat.lote_validade (id_lote_validade, sequencial_item_entrada, sequencial_produto, quantidade) "
       "values (990001, " + S(item) + ", 901, 1)");
  Exec("insert into tavro_mat.lote_validade (id_lote_validade, sequencial_item_entrada, sequencial_produto, quantidade) "
       "values (990002, " + S(item) + ", 901, 0)");
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    ASSERT_TRUE(d.Q_Item_Entrada->Locate("SEQUENCIAL_ITEM_ENTRADA", item));
    ModalScript::push("F_NotasEntradaDetalheItem", [&](TForm& form) {
      auto& f = static_cast<TF_NotasEntradaDetalheItem&>(form);
      EXPECT_TRUE(f.TabSheet3->TabVisible());
      EXPECT_EQ(f.DBGrid2->Columns()->Items(3)->Title()->Caption(), QStringLiteral("Unidade"));
      EXPECT_EQ(f.Q_LoteValidade->RecordCount(), 2);
      f.PageControl1->SetActivePage(f.TabSheet3);
      Imagem(f, "item_entrada_lote");
      ui.expectBox("Quantidade da Nota divergente da Quantidade do Lote!", mrOk);
      // The close is refused: the editor comes back with the row in edit.
      ModalScript::push("F_NotasEntradaDetalheItem", [&](TForm& again) {
        auto& g = static_cast<TF_NotasEntradaDetalheItem&>(again);
        EXPECT_EQ(g.MainTable->State(), dsEdit);
        Exec("update tavro_mat.lote_validade set sequencial_produto = 0, quantidade = " + std::to_string(quantidade) +
             " where id_lote_validade = 990001");
        g.MainTable->Cancel();
        return mrCancel;
      });
      f.MainTable->Cancel();
      return mrCancel;
    });
    d.b_modifica_item->Click();
  });
  EXPECT_EQ(Numero("select count(*) from tavro_mat.lote_validade where sequencial_item_entrada = " + S(item)), 1);
}

// A new row gets the reason "Outros" of the ad-rem reduction and no release or fuel amounts; an
// invoice without items cannot be modified.
TEST_F(ItemCasoTest, PadroesDeLinhaNovaEListaVazia) {
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    TQuery& q = *d.Q_Item_Entrada;
    q.Insert();
    EXPECT_EQ(q.FieldByName("MOTREDADREM")->AsInteger(), 9);
    for (const char* n : {"CREDITA_PIS", "VALOR_ICMS_ST", "LIBERADO_VALOR_ISS", "QBCMONORETEN", "VICMSMONORET",
                          "PERCENTUAL_DESTINO"})
      EXPECT_TRUE(!q.FieldByName(n)->IsNull() && q.FieldByName(n)->AsFloat() == 0) << n;
    q.Cancel();
  });
  delete F_NotasEntradaDetalhe;
  F_NotasEntradaDetalhe = nullptr;
  delete F_NotasEntrada;
  F_NotasEntrada = nullptr;
  Exec("delete tavro_mat.item_entrada where sequencial_nota_entrada = " + S(kCompraInsumos));
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_FALSE(d.b_modifica_item->Enabled());
    d.b_modifica_item->Click();  // no editor is shown: the script would fail on it
  });
}

// The modify statement writes 0 for the nulls it guards, the PIS and COFINS rates into their
// twin columns and the PIS situation code into COFINS's.
TEST_F(ItemCasoTest, GravacaoPoeZerosEAlimentaAsColunasGemeas) {
  const std::string item = S(int(Numero("select min(sequencial_item_entrada) from tavro_mat.item_entrada where "
                                        "sequencial_nota_entrada = 2 and codigo_material = 9")));
  // Untaxed IPI: the save's checks let its empty rate through.
  Exec("update tavro_mat.item_entrada set ipi = null, situacao_tributaria_ipi = '03', reducao_icms = null, "
       "percentual_acrescimo = null, "
       "aliquota_percentual_pis = 1.65, aliquota_percentual_cofins = 7.6, situacao_tributaria_pis = '50', "
       "situacao_tributaria_cofins = '70' where sequencial_item_entrada = " + item);
  NoEditor(kCompraInsumos, 9, [&](TF_NotasEntradaDetalheItem& f) { f.B_Grava->Click(); });
  const std::string onde = " from tavro_mat.item_entrada where sequencial_item_entrada = " + item;
  EXPECT_EQ(Scalar("select nvl(to_char(ipi), 'nulo') || '/' || nvl(to_char(reducao_icms), 'nulo') || '/' || "
                   "nvl(to_char(percentual_acrescimo), 'nulo')" + onde).asText(),
            "0/0/0");
  EXPECT_DOUBLE_EQ(Numero("select aliquota_pis" + onde), 1.65);
  EXPECT_DOUBLE_EQ(Numero("select aliquota_cofins" + onde), 7.6);
  EXPECT_EQ(Scalar("select situacao_tributaria_cofins" + onde).asText(), "50");
}

// The CFOP's DIEF and description, the fuel's values and release flags and the VAT heading's
// fields reach the database with the item.
TEST_F(ItemCasoTest, GravacaoLevaDiefCombustivelEIva) {
  const std::string item = S(int(Numero("select min(sequencial_item_entrada) from tavro_mat.item_entrada where "
                                        "sequencial_nota_entrada = 2 and codigo_material = 9")));
  const std::vector<std::pair<const char*, Variant>> campos{
      {"OPERACAO_ST_DIEF", 3},  {"DESCRICAO_NATUREZA_OPERACAO", QStringLiteral("Compra")}, {"VICMSMONOOP", 12.5},
      {"VICMSMONODIF", 5},      {"PERCENTUAL_INDICE_MISTURA", 14}, {"LIBERA_QBCMONORETEN", 1},
      {"LIBERA_VICMSMONORETEN", 1}, {"LIBERA_QBCMONORET", 1}, {"LIBERA_VICMSMONORET", 1},
      {"IVA_INCISO", QStringLiteral("b")}, {"IVA_CAIXA", QStringLiteral("24")}};
  NoEditor(kCompraInsumos, 9, [&](TF_NotasEntradaDetalheItem& f) {
    for (const auto& [nome, valor] : campos) f.MainTable->FieldByName(QString::fromLatin1(nome))->SetValue(valor);
    f.B_Grava->Click();
  });
  for (const auto& [nome, valor] : campos)
    EXPECT_EQ(Scalar(std::string("select ") + nome + " from tavro_mat.item_entrada where sequencial_item_entrada = " +
                     item).asText(),
              VarToStr(valor).replace(QLatin1Char(','), QLatin1Char('.')).toStdString())
        << nome;
}

// Saving without a change regenerates nothing; the withholding refusal keeps the form open.
TEST_F(ItemCasoTest, GravaSemMudancaERetencaoSemTipo) {
  // The first save writes the unit cost the editor computes; the second changes nothing. The
  // editor's tax values are unrounded, so the item's are ones 2 places hold exactly.
  Exec("update tavro_mat.item_entrada set base_calculo_icms = 1000, icms = 12, valor_icms_nfe = 120, "
       "base_calculo_ipi = 1000, ipi = 5, valor_ipi_nfe = 50, base_calculo_pis = 1000, base_calculo_cofins = 1000, "
       "aliquota_percentual_pis = 1.65, aliquota_percentual_cofins = 7.6, valor_pis_nfe = 16.5, valor_cofins_nfe = 76 "
       "where sequencial_nota_entrada = " + S(kCompraInsumos) + " and codigo_material = 9");
  NoEditor(kCompraInsumos, 9, [&](TF_NotasEntradaDetalheItem& f) { f.B_Grava->Click(); });
  delete F_NotasEntradaDetalhe;
  F_NotasEntradaDetalhe = nullptr;
  delete F_NotasEntrada;
  F_NotasEntrada = nullptr;
  Exec("delete tavro_mat.tributacao_entrada where sequencial_nota_entrada = " + S(kCompraInsumos));
  NoEditor(kCompraInsumos, 9, [&](TF_NotasEntradaDetalheItem& f) { f.B_Grava->Click(); });
  EXPECT_EQ(Numero("select count(*) from tavro_mat.tributacao_entrada where sequencial_nota_entrada = " +
                   S(kCompraInsumos)),
            0);
  delete F_NotasEntradaDetalhe;
  F_NotasEntradaDetalhe = nullptr;
  delete F_NotasEntrada;
  F_NotasEntrada = nullptr;
  NoEditor(kCompraInsumos, 9, [&](TF_NotasEntradaDetalheItem& f) {
    f.chkPossuiContribuicao->SetChecked(true);
    ui.expectBox("Atenção! Esta Nota exige que seja informado o Tipo Imposto e Tipo Serviço do item da Nota de Entrada!",
                 mrOk);
    f.B_Grava->Click();
    EXPECT_TRUE(f.MainTable->State() == dsEdit);
    f.chkPossuiContribuicao->SetChecked(false);
  });
}

// A failure after the row was written by the post rolls the save back: the database keeps the
// old row, the editor stays open with the typed value in edit, and nothing is regenerated.
TEST_F(ItemCasoTest, FalhaDepoisDoPostDesfazTudo) {
  const std::string onde = " from tavro_mat.item_entrada where sequencial_nota_entrada = 2 and codigo_material = 9";
  const double stAntes = Numero("select max(valor_icms_st)" + onde);
  const double notaAntes = Numero("select nvl(substituicao_icms, 0) from tavro_mat.nota_entrada where sequencial_nota_entrada = 2");
  Exec("delete tavro_mat.tributacao_entrada where sequencial_nota_entrada = 2");
  bool disparou = false;
  db->setFaultHook([&disparou](const std::string& sql, int64_t) {
    if (!disparou && QString::fromStdString(sql).toUpper().contains(QLatin1String("VALOR_TOTAL_ICMS_ST"))) {
      disparou = true;
      throw sqlengine::Error(20001, "Soma bloqueada");
    }
  });
  QString memo;
  NoEditor(kCompraInsumos, 9, [&](TF_NotasEntradaDetalheItem& f) {
    f.PageControl2->SetActivePage(f.tsICMSST);
    f.DBLCBFormatoICMSST->SelectIndex(2);
    f.DBLCBFormatoICMSST->OnCloseUp(f.DBLCBFormatoICMSST);
    Digita(*f.DbEdtValorSAproveitamentoICMSST, QStringLiteral("33,00"));
    f.MainTable->FieldByName("FORMATO_ICMS_ST_RETIDO")->SetAsInteger(1);
    f.MainTable->FieldByName("VALOR_ICMS_ST_RETIDO")->SetAsFloat(33.00);
    ModalScript::push("F_Erro", [&](TForm& e) {
      memo = static_cast<TF_Erro&>(e).Memo1->Text();
      return mrOk;
    });
    ui::testing::click(*f.B_Grava);  // as the user: the error reaches the application's dialog
    EXPECT_TRUE(disparou);
    EXPECT_EQ(f.ModalResult(), mrNone);
    EXPECT_EQ(f.MainTable->State(), dsEdit);
    EXPECT_DOUBLE_EQ(f.MainTable->FieldByName("VALOR_ICMS_ST")->AsFloat(), 33);
    EXPECT_FALSE(f.MainTable->Database().InTransaction());
    EXPECT_DOUBLE_EQ(Numero("select max(valor_icms_st)" + onde), stAntes);
    // The change is still pending: leaving asks, and No drops it.
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
  });
  db->setFaultHook(nullptr);
  EXPECT_TRUE(memo.contains("Soma bloqueada")) << memo.toStdString();
  EXPECT_DOUBLE_EQ(Numero("select nvl(substituicao_icms, 0) from tavro_mat.nota_entrada where sequencial_nota_entrada = 2"),
                   notaAntes);
  EXPECT_EQ(Numero("select count(*) from tavro_mat.tributacao_entrada where sequencial_nota_entrada = 2"), 0);
}

// The unit cost of a material spans the invoice and its complement, the same from either side;
// a chain that loops back stops at an invoice already seen.
TEST_F(ItemCasoTest, CustoUnitarioPelaCadeiaDeComplementos) {
  const auto custo = [this](int nota) {
    double v = 0;
    NoEditor(nota, 9, [&](TF_NotasEntradaDetalheItem& f) {
      f.Valor_Unitario(nullptr);
      v = f.MainTable->FieldByName("VALOR_UNITARIO")->AsFloat();
    });
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    return v;
  };
  // The editor takes its row's PIS/COFINS credits from the code and computes them again, unrounded:
  // credited values that 2 places hold exactly.
  Exec("update tavro_mat.item_entrada set aliquota_percentual_pis = 2, aliquota_percentual_cofins = 8, "
       "base_calculo_pis = 1000, base_calculo_cofins = 1000, valor_pis_nfe = 20, valor_cofins_nfe = 80, credita_pis = 1, "
       "credita_cofins = 1 "
       "where codigo_material = 9 and sequencial_nota_entrada in (2, 3)");
  const double daOrigem = custo(2), doComplemento = custo(3);
  EXPECT_GT(daOrigem, 0);
  EXPECT_NEAR(daOrigem, doComplemento, 1e-9);
  // A loop: the first invoice also names the second as the one it complements.
  Exec("update tavro_mat.nota_entrada set nota_complemento = (select nota_entrada from tavro_mat.nota_entrada where "
       "sequencial_nota_entrada = 3), serie_complemento = (select serie from tavro_mat.nota_entrada where "
       "sequencial_nota_entrada = 3) where sequencial_nota_entrada = 2");
  EXPECT_NEAR(custo(2), daOrigem, 1e-9);
  Exec("update tavro_mat.nota_entrada set nota_complemento = null where sequencial_nota_entrada in (2, 3)");
  const double sozinha = custo(2);
  EXPECT_GT(std::abs(sozinha - daOrigem), 1e-6);
}

// Quantity in the product's taxable unit, and the stock quantity check of a service.
TEST_F(ItemCasoTest, UnidadeTributavelEQuantidadeDeEstoque) {
  Exec("insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, id_classificacao_fiscal, codigo_ncm, "
       "descricao, unidade_tributavel) values (9901, 9901, '27101921', 'Granel', 'TON')");
  Exec("insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, "
       "id_classificacao_fiscal) values (50, 9, 'KG', 9901)");
  struct Caso {
    const char *tributavel, *unidade;
    double quantidade, esperado;
  };
  const Caso casos[] = {{"TON", "KG", 2500, 2.5}, {"TON", "KG", 0, 0},   {"G", "KG", 2.5, 2500},
                        {"KG", "MC", 7, 7},       {"KG", "KG", 7, 7},     {"L", "KG", 7, 7}};
  NoEditor(kCompraInsumos, 9, [&](TF_NotasEntradaDetalheItem& f) {
    TQuery& q = *f.MainTable;
    for (const Caso& c : casos) {
      Exec(std::string("update tavro_fis.classificacao_fiscal set unidade_tributavel = '") + c.tributavel +
           "' where id_classificacao_fiscal = 9901");
      q.FieldByName("CODIGO_UNIDADE_MEDIDA")->SetAsString(QString::fromLatin1(c.unidade));
      q.FieldByName("QUANTIDADE_UND")->SetAsFloat(c.quantidade);
      EXPECT_DOUBLE_EQ(f.QuantidadeUnidadeTributavel(9), c.esperado) << c.tributavel << "/" << c.unidade;
    }
    EXPECT_DOUBLE_EQ(f.SequencialProdutoMaterial(9), 50);
    EXPECT_DOUBLE_EQ(f.SequencialProdutoMaterial(4242), 0);
    // A stocked material needs a stock quantity; a service (material 8) does not.
    q.FieldByName("QUANTIDADE_UND")->SetAsFloat(0);
    ui.expectBox("Quantidade de estoque deve ser maior que ZERO !", mrOk);
    EXPECT_THROW(f.DBEdit2Exit(f.DBEdit2), EAbort);
    q.FieldByName("CODIGO_MATERIAL")->SetReadOnly(false);
    q.FieldByName("CODIGO_MATERIAL")->SetAsInteger(8);
    EXPECT_NO_THROW(f.DBEdit2Exit(f.DBEdit2));
  });
}

// The supplier's code and the warehouse exits.
TEST_F(ItemCasoTest, CodigoDoFornecedorEAlmoxarifado) {
  const int fornecedor = int(Numero("select codigo_fornecedor from tavro_mat.nota_entrada where sequencial_nota_entrada = 2"));
  Exec("insert into tavro_mat.material_fornecedor (codigo_material, codigo_fornecedor, codigo_material_fornecedor) "
       "values (12, " + S(fornecedor) + ", 'BDJ-ISO')");
  NoEditor(kCompraInsumos, 9, [&](TF_NotasEntradaDetalheItem& f) {
    TQuery& q = *f.MainTable;
    ui.expectBox("Código Material Fornecedor não Cadastrado !", mrOk);
    f.Edit1->SetText(QStringLiteral("NAO-EXISTE"));
    f.Edit1Exit(f.Edit1);
    EXPECT_EQ(q.FieldByName("CODIGO_MATERIAL")->AsInteger(), 9);
    EXPECT_EQ(q.FieldByName("CODIGO_MATERIAL_FORNECEDOR")->AsString(), QStringLiteral("NAO-EXISTE"));
    // The material field is locked by the modify operation: only the code is taken.
    f.Edit1->SetText(QStringLiteral("BDJ-ISO"));
    f.Edit1Exit(f.Edit1);
    EXPECT_EQ(q.FieldByName("CODIGO_MATERIAL")->AsInteger(), 9);
    EXPECT_EQ(q.FieldByName("CODIGO_MATERIAL_FORNECEDOR")->AsString(), QStringLiteral("BDJ-ISO"));
    // Warehouse 0 is not checked; an unknown one is refused and cleared.
    q.FieldByName("CODIGO_ALMOXARIFADO")->SetAsInteger(0);
    EXPECT_NO_THROW(f.DBEdit11Exit(f.DBEdit11));
    q.FieldByName("CODIGO_ALMOXARIFADO")->SetAsInteger(99);
    ui.expectBox("Almoxarifado não cadastrado ou inativo no Sistema !", mrOk);
    EXPECT_THROW(f.DBEdit11Exit(f.DBEdit11), EAbort);
    EXPECT_TRUE(q.FieldByName("CODIGO_ALMOXARIFADO")->IsNull());
  });
}

// The material search offers per the supplier setting and draws blocked materials red.
TEST_F(ItemCasoTest, PesquisaDeMateriaisPorFornecedorEBloqueados) {
  struct Caso {
    int configuracao;
    bool luva;  // material 11, linked only to another supplier
  };
  for (const Caso& c : {Caso{0, true}, Caso{1, false}}) {
    SCOPED_TRACE(c.configuracao);
    Exec("update tavro.config_tavro set utiliza_material_fornecedor = " + S(c.configuracao));
    NoEditor(kCompraInsumos, 9, [&](TF_NotasEntradaDetalheItem& f) {
      f.b_fornecedor->SetEnabled(true);
      ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
        auto& p = dynamic_cast<TF_PesquisaGlobal5&>(form);
        TQuery& lista = *p.Query;
        EXPECT_EQ(lista.Locate(QStringLiteral("Código"), 11), c.luva);
        EXPECT_TRUE(lista.Locate(QStringLiteral("Código"), 8));  // no link at all: offered
        EXPECT_TRUE(lista.Locate(QStringLiteral("Código"), 7));
        const int linha = lista.RecNo();
        EXPECT_EQ(p.DBGrid1->CellLook(linha, 0, false).FontColor, clRed);
        EXPECT_TRUE(lista.Locate(QStringLiteral("Código"), 8));
        EXPECT_NE(p.DBGrid1->CellLook(lista.RecNo(), 0, false).FontColor, clRed);
        return mrCancel;
      });
      f.b_fornecedorClick(f.b_fornecedor);
      EXPECT_FALSE(F_PesquisaGlobal5->DBGrid1->OnGetCellColor);
    });
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }
}

// With the generation configured, an electronic invoice without items has them made from its
// NF-e's items when the header is shown, the material found by the supplier's own code.
TEST_F(ItemCasoTest, ItensGeradosDaNfeAoAbrir) {
  const std::string nota = S(kCompraInsumos);
  const int fornecedor = int(Numero("select codigo_fornecedor from tavro_mat.nota_entrada where sequencial_nota_entrada = " + nota));
  Exec("update tavro.config_tavro set gerar_item_entrada = 1");
  Exec("delete tavro_mat.item_entrada where sequencial_nota_entrada = " + nota);
  Exec("update tavro_mat.nota_entrada set id_nota_fiscal = 777001 where sequencial_nota_entrada = " + nota);
  Exec("insert into tavro_mat.material_fornecedor (codigo_material, codigo_fornecedor, codigo_material_fornecedor) "
       "values (12, " + S(fornecedor) + ", 'BDJ-ISO')");
  Exec("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, unidade_medida, codigo_material_fornecedor, "
       "quantidade, valor_unitario) values (777101, 777001, 'CX', 'BDJ-ISO', 2, 40)");
  Edita(kCompraInsumos, [&](TF_NotasEntradaDetalhe& d) {
    TQuery& q = *d.Q_Item_Entrada;
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("CODIGO_MATERIAL")->AsInteger(), 12);
    EXPECT_DOUBLE_EQ(q.FieldByName("QUANTIDADE_UND")->AsFloat(), 100);  // two boxes of 50
    EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_MERCADORIA")->AsFloat(), 80);
    EXPECT_TRUE(d.b_modifica_item->Enabled());
  });
}

}  // namespace
