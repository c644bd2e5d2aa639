// The taxes of an invoice's lines on the demo as shipped, driven as a user does: the browse run
// with F9, the invoice opened with "&Altera", the line editors opened from the header's tabs,
// codes and rates typed and left with Tab, the summary edited and the header closed.
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/C_DetailGrid5.h"
#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/incoming_invoices/U_NotasEntradaDetalheTributacao.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "module/invoice_items/U_NotasEntradaItemAnimal.h"
#include "module/invoice_items/U_NotasEntradaItemDevolucao.h"
#include "module/invoice_items/U_NotasEntradaItemTexto.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;

class ImpostosDemoTest : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    db->setLogging(false);
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    ModuleTest::TearDown();
  }

  // The browse over every company, run with F9, on the invoice's row; "&Altera" opens it and
  // `passo` acts in the header.
  void Altera(int nota, const std::function<TModalResult(TF_NotasEntradaDetalhe&)>& passo) {
    if (!F_NotasEntrada) {
      F_NotasEntrada = new TF_NotasEntrada(Application);
      F_NotasEntrada->Show();
      ui::testing::showForm(*F_NotasEntrada);
      F_NotasEntrada->Combo_Empresa->SetKeyValue(0);
      F_NotasEntrada->AdrockDateTimeEdit1->SetText("01/01/2026");
      F_NotasEntrada->AdrockDateTimeEdit2->SetText("31/01/2026");
      ui::testing::pressKey(*F_NotasEntrada, Qt::Key_F9);
    }
    ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    ModalScript::push("F_NotasEntradaDetalhe",
                      [passo](TForm& form) { return passo(static_cast<TF_NotasEntradaDetalhe&>(form)); });
    ui::testing::click(*F_NotasEntrada->B_Altera);
  }

  // The line's editor, opened by its tab's "Modifica" with `passo` run in it.
  template <class Editor>
  static void Modifica(const char* nome, TControl& botao, const std::function<void(Editor&)>& passo) {
    ModalScript::push(nome, [passo](TForm& form) {
      passo(static_cast<Editor&>(form));
      return mrCancel;
    });
    ui::testing::click(botao);
  }

  static void Digita(TDBEdit& e, const QString& texto) {
    e.SetFocus();
    e.SetText(QString());
    ui::testing::typeInto(e, texto);
    ui::testing::pressKey(e, Qt::Key_Tab);
  }

  static double N(TDataSet& d, const char* campo) { return d.FieldByName(QString::fromLatin1(campo))->AsFloat(); }

  std::string Linha(const std::string& sql) {
    auto cur = db->query(sql);
    std::string r;
    if (!cur->next()) return r;
    for (size_t i = 0; i < cur->columns().size(); ++i) r += (i ? "|" : "") + cur->value(int(i)).asText();
    return r;
  }

  ui::testing::ScriptedUi ui;
};

// Free-text line 101 of invoice 12: it opens without a box, takes an IPI of CST 00 at 5 % and
// shows it again when reopened; saved again unchanged, the line and its summary line keep it;
// an observation typed on the summary and the header closes.
TEST_F(ImpostosDemoTest, IpiDaLinhaDeTextoVoltaAoReabrirEANotaFecha) {
  const int nota = 12;
  Altera(nota, [&](TF_NotasEntradaDetalhe& d) {
    EXPECT_TRUE(d.TabSheet7->TabVisible());
    d.PageControl1->SetActivePage(d.TabSheet7);
    EXPECT_TRUE(d.Q_ItemNotaServico->Locate("ID_ITEM_DESCRICAO_NOTA", 101));
    Modifica<TF_NotasEntradaDetalheItemNota>("F_NotasEntradaDetalheItemNota", *d.SpeedButton2,
                                             [&](TF_NotasEntradaDetalheItemNota& f) {
      EXPECT_TRUE(ui.boxes().empty());  // opened without a box
      f.pcTrbutacao->SetActivePage(f.tbsIpi);
      Digita(*f.DBEdit10, "00");
      EXPECT_EQ(f.MainTable->FieldByName("DESCRICAO_SITUACAO_IPI")->AsString(),
                QStringLiteral("Entrada com recuperação de crédito"));
      Digita(*f.DBEdit8, "5");
      EXPECT_NEAR(N(*f.MainTable, "valor_ipi"), 2315.72, 0.005);
      ui::testing::click(*f.B_Grava);
    });
    EXPECT_TRUE(d.Q_ItemNotaServico->Locate("ID_ITEM_DESCRICAO_NOTA", 101));
    Modifica<TF_NotasEntradaDetalheItemNota>("F_NotasEntradaDetalheItemNota", *d.SpeedButton2,
                                             [&](TF_NotasEntradaDetalheItemNota& f) {
      f.pcTrbutacao->SetActivePage(f.tbsIpi);
      EXPECT_NEAR(N(*f.MainTable, "valor_ipi"), 2315.72, 0.005);
      EXPECT_EQ(f.dbeValorIpi->Text(), QStringLiteral("2.315,72"));
      ui::testing::picture(f, "item_texto_ipi_reaberto");
      ui::testing::click(*f.B_Grava);  // saved again, unchanged
    });
    EXPECT_EQ(Linha("select valor_ipi, valor_ipi_nfe from tavro_pec.item_descricao_nota where id_item_descricao_nota = 101"),
              "2315.72|2315.72");
    d.PageControl1->SetActivePage(d.TabSheet3);
    EXPECT_TRUE(d.Q_Grid_Tributacao->Locate("CODIGO_TIPO_IMPOSTO", 2));
    ModalScript::push("F_NotasEntradaDetalheTributacao", [](TForm& form) {
      auto& t = static_cast<TF_NotasEntradaDetalheTributacao&>(form);
      t.DBEdit9->SetFocus();
      ui::testing::typeInto(*t.DBEdit9, QStringLiteral("Conferido na entrada"));
      ui::testing::click(*t.B_Grava);
      return mrCancel;
    });
    ui::testing::click(*d.b_update_tributacao);
    EXPECT_TRUE(d.alterou_tributacao);
    ui::testing::click(*d.B_Sair);  // the taxes pass their check and the header closes
    EXPECT_EQ(d.ModalResult(), mrCancel);
    return mrNone;
  });
  EXPECT_FALSE(F_NotasEntradaDetalhe->Visible());
  EXPECT_EQ(Linha("select imposto_creditado, observacoes from tavro_mat.tributacao_entrada where "
                  "sequencial_nota_entrada = 12 and codigo_tipo_imposto = 2"),
            "2315.72|Conferido na entrada");
}

// Goods item 40 of invoice 24 (SP to RS): IPI CST 00 at 10 % typed on its IPI page; saved with
// the header, the item keeps the value its editor computed and the summary credits it, taxed.
TEST_F(ImpostosDemoTest, IpiTributadoDoItemEntraNoResumoComSeuValor) {
  const int nota = 24;
  Altera(nota, [&](TF_NotasEntradaDetalhe& d) {
    d.PageControl1->SetActivePage(d.TabSheet2);
    EXPECT_TRUE(d.Q_Item_Entrada->Locate("SEQUENCIAL_ITEM_ENTRADA", 40));
    Modifica<TF_NotasEntradaDetalheItem>("F_NotasEntradaDetalheItem", *d.b_modifica_item,
                                         [&](TF_NotasEntradaDetalheItem& f) {
      f.PageControl2->SetActivePage(f.tsIPI);
      Digita(*f.DBEdit38, "00");
      Digita(*f.DBEdit21, "10");
      EXPECT_NEAR(N(*f.MainTable, "VALOR_IPI_NFE"), 111.44, 0.005);
      ui::testing::click(*f.B_Grava);
    });
    ui::testing::click(*d.B_Grava);  // saved, the header closes
    EXPECT_EQ(d.ModalResult(), mrCancel);
    return mrNone;
  });
  EXPECT_EQ(Linha("select valor_ipi_nfe from tavro_mat.item_entrada where sequencial_item_entrada = 40"), "111.44");
  EXPECT_EQ(Linha("select imposto_creditado, tributacao from tavro_mat.v_tributacao_entrada where "
                  "sequencial_nota_entrada = 24 and codigo_tipo_imposto = 2 and imposto_creditado <> 0"),
            "111.44|Tributado");
  Altera(nota, [&](TF_NotasEntradaDetalhe& d) {
    d.PageControl1->SetActivePage(d.TabSheet3);
    TQuery& resumo = *d.Q_Grid_Tributacao;
    for (resumo.First(); !resumo.Eof() && !(N(resumo, "CODIGO_TIPO_IMPOSTO") == 2 && N(resumo, "CODIGO_TIPO_TRIBUTACAO") == 1);)
      resumo.Next();
    EXPECT_FALSE(resumo.Eof());
    EXPECT_EQ(resumo.FieldByName("TRIBUTACAO")->AsString(), QStringLiteral("Tributado"));
    EXPECT_NEAR(N(*d.Q_Grid_Tributacao, "IMPOSTO_CREDITADO"), 111.44, 0.005);
    ui::testing::picture(d, "nota_impostos_ipi_tributado");
    // The header's show fills the invoice's transport modality: leaving, the user keeps the row as stored.
    ui.expectBox("Dados alterados. Deseja gravar o registro?", mrNo);
    return mrCancel;
  });
}

// Each item editor of the demo, opened from its tab on its invoice, reads the three registers of
// situation codes: a code typed and left fills its description; F3 lists "Descrição" and
// "Código" and the code chosen fills the row and its description; the line saves with it.
TEST_F(ImpostosDemoTest, CadaEditorLeOsTresCadastrosDeSituacaoTributaria) {
  struct Cst {
    const char* imposto;
    const char *digitado, *descricaoDigitado, *escolhido, *descricaoEscolhido;
  };
  // Typed, then chosen back to what the line holds.
  const Cst icms{"ICMS", "020", "Nacional - Com redução de base de cálculo", "000", "Nacional - Tributada integralmente"};
  // The livestock editor fills the ICMS description only for a code other than the one it was
  // shown with: there the code chosen is another.
  const Cst icmsIsenta{"ICMS", "020", "Nacional - Com redução de base de cálculo", "040", "Nacional - Isenta"};
  const Cst ipi{"IPI", "00", "Entrada com recuperação de crédito", "03", "Entrada não tributada"};
  const char* comCredito =
      "Operação com direito a crédito - vinculada exclusivamente a receita tributada no mercado interno";
  const Cst pis50{"PIS/COFINS", "98", "Outras operações de entrada", "50", comCredito};
  const Cst pis70{"PIS/COFINS", "98", "Outras operações de entrada", "70", "Operação de aquisição sem direito a crédito"};
  struct Campos {
    TDBEdit* edit[3];
    const char* descricao[3];
  };
  struct Caixa {
    int imposto;  // shown while the code of csts[imposto] changes
    const char* texto;
    int resposta;
  };
  // the demo lines were stored under other IBS/CBS parameters: their first change recomputes them
  const char* ibsCbs =
      "Identificamos que a parametrização de IBS e CBS atual está diferente do que foi calculado na ocasião da "
      "emissão da Nota. As alíquotas e valores de IBS e CBS serão atualizados!";
  const char* reprocessa =
      "Este item sofreu alterações que poderão refletir nos campos Base de Cálculo de ICMS e Valor Imposto! "
      "Deseja reprocessar o valor destes campos? ";
  struct Editor {
    const char* tipo;
    int nota;
    const char* chave;  // the line's key in the tab's dataset
    int linha;
    std::function<TTabSheet*(TF_NotasEntradaDetalhe&)> aba;
    std::function<TDataSet*(TF_NotasEntradaDetalhe&)> dados;
    std::function<TControl*(TF_NotasEntradaDetalhe&)> botao;
    const char* formulario;
    std::function<Campos(TForm&)> campos;
    const Cst *icms, *pis;
    std::vector<Caixa> caixas;  // the boxes the line's code changes show
    const char* gravada;  // the line's three codes as saved
  };
  const Editor editores[] = {
      {"mercadoria", 24, "SEQUENCIAL_ITEM_ENTRADA", 40, [](auto& d) { return d.TabSheet2; },
       [](auto& d) { return d.Q_Item_Entrada; }, [](auto& d) { return d.b_modifica_item; }, "F_NotasEntradaDetalheItem",
       [](TForm& form) {
         auto& f = static_cast<TF_NotasEntradaDetalheItem&>(form);
         return Campos{{f.DBEdit23, f.DBEdit38, f.DBEdit51},
                       {"DESCRICAO_SITUACAO_TRIBUTARIA", "DESCRICAO_SITUACAO_IPI", "DESCRICAO_SITUACAO_PIS_COFINS"}};
       },
       &icms, &pis50, {},
       "select codigo_situacao_tributaria, situacao_tributaria_ipi, situacao_tributaria_pis from tavro_mat.item_entrada "
       "where sequencial_item_entrada = 40"},
      {"texto", 12, "ID_ITEM_DESCRICAO_NOTA", 101, [](auto& d) { return d.TabSheet7; },
       [](auto& d) { return d.Q_ItemNotaServico; }, [](auto& d) { return d.SpeedButton2; },
       "F_NotasEntradaDetalheItemNota",
       [](TForm& form) {
         auto& f = static_cast<TF_NotasEntradaDetalheItemNota&>(form);
         return Campos{{f.DBEdit9, f.DBEdit10, f.dbeSituacaoTributariaPisCofins},
                       {"DESCRICAO_SITUACAO_TRIBUTARIA", "DESCRICAO_SITUACAO_IPI", "ST_PIS_COFINS"}};
       },
       &icms, &pis50, {{0, ibsCbs, mrOk}},
       "select codigo_situacao_tributaria, situacao_tributaria_ipi, situacao_tributaria_pis "
       "from tavro_pec.item_descricao_nota where id_item_descricao_nota = 101"},
      {"gado", 13, "ID_ITEM_ESPECIE_NOTA", 13, [](auto& d) { return d.TabSheet8; },
       [](auto& d) { return d.Q_ItemEspecieNota; }, [](auto& d) { return d.SpeedButton3; },
       "F_NotasEntradaDetalheItemEspecie",
       [](TForm& form) {
         auto& f = static_cast<TF_NotasEntradaDetalheItemEspecie&>(form);
         return Campos{{f.DBEdit20, f.DBEdit38, f.DBEdit51},
                       {"DESCRICAO_SITUACAO_TRIBUTARIA", "DESCRICAO_SITUACAO_IPI", "DESCRICAO_SITUACAO_PIS_COFINS"}};
       },
       &icmsIsenta, &pis50, {{0, reprocessa, mrNo}, {0, ibsCbs, mrOk}},
       "select codigo_situacao_tributaria, situacao_tributaria_ipi, situacao_tributaria_pis "
       "from tavro_pec.item_especie_nota where id_item_especie_nota = 13"},
      {"devolucao", 21, "ID_DEVOLUCAO_CLIENTE_ITEM", 107, [](auto& d) { return d.TabSheet4; },
       [](auto& d) { return d.Q_Item_Devolucao; }, [](auto& d) { return d.b_modifica_item_devolucao; },
       "F_NotasEntradaDetalheItemDevolucao",
       [](TForm& form) {
         auto& f = static_cast<TF_NotasEntradaDetalheItemDevolucao&>(form);
         return Campos{{f.DBEdtSTributariaICMS, f.DBEditSTributariaIPI, f.DBEdit51},
                       {"DESCRICAO_SITUACAO_TRIBUTARIA", "DESCRICAO_SITUACAO_IPI", "DESCRICAO_SITUACAO_PIS"}};
       },
       &icms, &pis70, {},
       "select situacao_tributaria_icms, situacao_tributaria_ipi, situacao_tributaria_pis "
       "from tavro_ven.devolucao_cliente_item where id_devolucao_cliente_item = 107"},
  };
  for (const Editor& e : editores) {
    SCOPED_TRACE(e.tipo);
    Altera(e.nota, [&](TF_NotasEntradaDetalhe& d) {
      EXPECT_TRUE(e.aba(d)->TabVisible());
      d.PageControl1->SetActivePage(e.aba(d));
      EXPECT_TRUE(e.dados(d)->Locate(QString::fromLatin1(e.chave), e.linha));
      ModalScript::push(e.formulario, [&](TForm& form) {
        const Campos c = e.campos(form);
        TDataSet& linha = *c.edit[0]->DataSource()->DataSet();
        const Cst* csts[] = {e.icms, &ipi, e.pis};
        for (int i = 0; i < 3; ++i) {
          const Cst& t = *csts[i];
          SCOPED_TRACE(t.imposto);
          for (const Caixa& b : e.caixas)
            if (b.imposto == i) ui.expectBox(QString::fromUtf8(b.texto), b.resposta);
          MostraControle(c.edit[i]);
          Digita(*c.edit[i], QString::fromUtf8(t.digitado));
          EXPECT_EQ(linha.FieldByName(QString::fromLatin1(c.descricao[i]))->AsString(),
                    QString::fromUtf8(t.descricaoDigitado));
          QStringList colunas;
          ModalScript::push("F_PesquisaGlobal5", [&](TForm& p) {
            TQuery& lista = *static_cast<TF_PesquisaGlobal5&>(p).Query;
            for (int k = 0; k < lista.FieldCount(); ++k) colunas << lista.Fields()[k]->FieldName();
            EXPECT_TRUE(lista.Locate(QStringLiteral("Código"), QString::fromUtf8(t.escolhido)));
            return mrOk;
          });
          MostraControle(c.edit[i]);
          ui::testing::pressKey(*c.edit[i], Qt::Key_F3);
          colunas.sort();
          EXPECT_EQ(colunas, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")}));
          EXPECT_EQ(c.edit[i]->Field()->AsString(), QString::fromUtf8(t.escolhido));
          EXPECT_EQ(linha.FieldByName(QString::fromLatin1(c.descricao[i]))->AsString(),
                    QString::fromUtf8(t.descricaoEscolhido));
        }
        ui::testing::click(*dynamic_cast<TDetailGridParts&>(form).B_Grava);
        return mrCancel;
      });
      ui::testing::click(*e.botao(d));
      ui::testing::click(*d.B_Grava);  // saved, the header closes
      EXPECT_EQ(d.ModalResult(), mrCancel);
      return mrNone;
    });
    EXPECT_EQ(Linha(e.gravada), std::string(e.icms->escolhido) + "|" + ipi.escolhido + "|" + e.pis->escolhido);
  }
}

}  // namespace
