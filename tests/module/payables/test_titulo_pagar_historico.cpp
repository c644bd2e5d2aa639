// What the detail shows around a payable title: the value in the national and in a foreign
// currency, the discount kind, an advance's compensations and the advances that paid a title,
// the conversion with the current title marked, reversals in red and the payment-history
// printout whose summary follows the page.
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/payables/titulo_demo_fixture.h"
#include "module/framework/U_Preview.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;
using PassoComQuery = std::function<void(TF_Titulo_Pagar_Detalhe&, TQuery&)>;

class HistoricoPagamentoTest : public titulotest::TituloDemoTest {
protected:
  void Abre(const std::string& numero, const PassoComQuery& passo) {
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) c->SetChecked(true);
    F_Titulo_Pagar->B_Pesquisa->Click();
    ASSERT_TRUE(F_Titulo_Pagar->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Chave(numero))) << numero;
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm& f) {
      passo(static_cast<TF_Titulo_Pagar_Detalhe&>(f), *F_Titulo_Pagar->Q_TituloPagar);
      F_Titulo_Pagar->Q_TituloPagar->Cancel();
      return mrCancel;
    });
    F_Titulo_Pagar->B_Altera->Click();
  }
};

// A new title of 100: in the national index the total is converted, in a foreign one worth
// 5.2 the title's national value is.
TEST_F(HistoricoPagamentoTest, ValorTotalEValorTituloPorIndice) {
  Exec("insert into tavro_fin.indice (codigo_indice, descricao, cifra) values (9, 'Moeda teste', 'MT')");
  Exec("insert into tavro_fin.cotacao_indice (codigo_indice, data, valor) values (9, to_date('01/01/2000', 'dd/mm/yyyy'), 5.2)");
  const struct {
    int indice;
    double total, titulo, atualizado, cotacao;
  } casos[] = {{1, 100, 100, 100, 1}, {9, 100, 520, 520, 5.2}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.indice);
    Abre("D-1004", [&](TF_Titulo_Pagar_Detalhe& d, TQuery& t) {
      t.Cancel();
      t.Insert();
      t.FieldByName("CODIGO_INDICE")->SetAsInteger(c.indice);
      t.FieldByName("DATA_EMISSAO")->SetAsDateTime(Scalar("select trunc(sysdate) from dual").asDouble());
      t.FieldByName("VALOR")->SetAsFloat(100);
      d.DBEdit7->OnExit(d.DBEdit7);
      EXPECT_DOUBLE_EQ(t.FieldByName("VALOR_TOTAL")->AsFloat(), c.total);
      EXPECT_DOUBLE_EQ(t.FieldByName("VALOR_TITULO")->AsFloat(), c.titulo);
      EXPECT_DOUBLE_EQ(t.FieldByName("VALOR_ATUALIZADO")->AsFloat(), c.atualizado);
      EXPECT_DOUBLE_EQ(t.FieldByName("VALOR_ABERTO")->AsFloat(), 100);
      EXPECT_DOUBLE_EQ(t.FieldByName("COTACAO_HOJE")->AsFloat(), c.cotacao);
    });
  }
}

// A discount opens its limit date and ends the daily discount; none closes and clears it.
TEST_F(HistoricoPagamentoTest, TipoDeDescontoLigaOuLimpaALimite) {
  Abre("D-1004", [&](TF_Titulo_Pagar_Detalhe& d, TQuery& t) {
    t.FieldByName("DESCONTO")->SetAsFloat(5);
    t.FieldByName("DESCONTO_DIARIO")->SetAsFloat(1.5);
    d.DBComboBox1->OnExit(d.DBComboBox1);
    EXPECT_TRUE(d.DBDateEdit4->Enabled());
    EXPECT_DOUBLE_EQ(t.FieldByName("DESCONTO_DIARIO")->AsFloat(), 0);
    t.FieldByName("DESCONTO")->SetAsFloat(0);
    t.FieldByName("DATA_DESCONTO")->SetAsDateTime(46000);
    d.DBComboBox1->OnExit(d.DBComboBox1);
    EXPECT_FALSE(d.DBDateEdit4->Enabled());
    EXPECT_TRUE(t.FieldByName("DATA_DESCONTO")->IsNull());
  });
}

// A-3001 paid part of D-1003: the advance lists the compensation, the paid title its advance.
TEST_F(HistoricoPagamentoTest, CompensacoesDoAdiantamentoETitulosDeAdiantamento) {
  Abre("A-3001", [&](TF_Titulo_Pagar_Detalhe& d, TQuery&) {
    EXPECT_EQ(d.TabSheet6->Caption(), QString::fromUtf8("Compensação"));
    ASSERT_EQ(d.Q_TipoBaixa->RecordCount(), 1);
    EXPECT_EQ(d.Q_TipoBaixa->FieldByName("NUMERO_TITULO")->AsString(), QStringLiteral("D-1003"));
    EXPECT_EQ(d.Q_TipoBaixa->FieldByName("VALOR_PAGO")->DisplayText(), QStringLiteral("800,00"));
    EXPECT_FALSE(d.tabTitulosAdiantamento->TabVisible());
  });
  Abre("D-1003", [&](TF_Titulo_Pagar_Detalhe& d, TQuery&) {
    EXPECT_TRUE(d.tabTitulosAdiantamento->TabVisible());
    ASSERT_EQ(d.Q_TitulosAdiantamento->RecordCount(), 1);
    EXPECT_EQ(d.Q_TitulosAdiantamento->FieldByName("NUMERO_TITULO")->AsString(), QStringLiteral("A-3001"));
    EXPECT_EQ(d.Q_TitulosAdiantamento->FieldByName("TOTAL_PAGO")->DisplayText(), QStringLiteral("800,00"));
  });
}

// D-1004 was converted into O-6001: both sides listed, the title itself in navy bold.
TEST_F(HistoricoPagamentoTest, ConversaoComOTituloAtualDestacado) {
  Abre("O-6001", [&](TF_Titulo_Pagar_Detalhe& d, TQuery&) {
    EXPECT_TRUE(d.tbs_Conversao->TabVisible());
    ASSERT_EQ(d.Q_ConversaoOrigem->RecordCount(), 1);
    ASSERT_EQ(d.Q_ConversaoDestino->RecordCount(), 1);
    EXPECT_EQ(d.Q_ConversaoOrigem->FieldByName("Número Título")->AsString(), QStringLiteral("D-1004"));
    const TCellLook origem = d.dbg_Origem->CellLook(1, 0, false), destino = d.dbg_Destino->CellLook(1, 0, false);
    EXPECT_EQ(origem.FontColor, clBlack);
    EXPECT_EQ(destino.FontColor, clNavy);
    EXPECT_TRUE(destino.Style & fsBold);
    EXPECT_EQ(d.dbg_Origem->CellText(1, 7), QStringLiteral("D-1004"));  // the accented column
  });
}

// The printout of R-9101 (national currency, a reversal among its payments): the reversal in
// red on the page, the header, each payment, and the summary without a foreign line.
TEST_F(HistoricoPagamentoTest, HistoricoImpressoSemLinhaEstrangeira) {
  // An installation without a foreign currency: the page shows no foreign line.
  Exec("update tavro.config_tavro set moeda_estrangeira1 = null, conta_moeda_internacional = 0");
  rpt::Document doc;
  Abre("R-9101", [&](TF_Titulo_Pagar_Detalhe& d, TQuery& t) {
    TQuery* b = d.Q_Baixa;
    ASSERT_GT(b->RecordCount(), 1);
    int vermelhas = 0;
    for (int i = 1; i <= b->RecordCount(); ++i) {
      b->SetRecNo(i);
      const bool estorno = b->FieldByName("ESTORNO")->AsInteger() == 1;
      EXPECT_EQ(d.DBGrid1->CellLook(i, 0, false).FontColor, estorno ? clRed : clBlack) << i;
      vermelhas += estorno;
    }
    EXPECT_EQ(vermelhas, 1);
    EXPECT_FALSE(d.LbEstrangeira1->Visible());
    ModalScript::push("F_Preview", [&doc](TForm& form) {
      auto& preview = static_cast<TF_Preview&>(form);
      preview.ppViewer1->RenderPages();
      doc = *preview.ppViewer1->Document();
      return mrOk;
    });
    d.b_imprimir->Click();
    ASSERT_EQ(doc.PageCount(), 1);
    const rpt::Page& p = doc.pages[0];
    EXPECT_EQ(p.Find("ppNumeroTitulo")->text, QStringLiteral("R-9101"));
    EXPECT_EQ(p.Find("ppEmpresa")->text, t.FieldByName("RAZAO_SOCIAL_EMPRESA")->AsString());
    EXPECT_EQ(int(p.ItemsOf("ppDB_VALOR_LIQUIDO").size()), b->RecordCount());
    EXPECT_EQ(p.Find("ppOriginal")->text, QStringLiteral("1.000,00"));
    EXPECT_EQ(p.Find("ppLbNacional")->text, d.lbMoedaNacional->Caption());
    EXPECT_EQ(p.Find("ppEstrangeira"), nullptr);
    // "Em Aberto" takes the foreign line's place, one line under the national one.
    EXPECT_NEAR(p.Find("ppEmAberto")->rect.y - p.Find("ppNacional")->rect.y, rpt::Millimetres(21.96 - 17.73), 0.01);
    EXPECT_EQ(p.Find("ppLabelSistema")->text, QStringLiteral("TAVRO - Sistemas Corporativos (RB)"));
  });
  if (const char* dir = std::getenv("TAVRO_PNG_DIR"); dir && doc.PageCount() > 0)
    rpt::RenderPageImage(doc, 0, 96).save(QString::fromLocal8Bit(dir) + "/titulo_pagar_historico_impresso.png");
  // Without payments there is nothing to print.
  Exec("delete from tavro_fin.pagamento_titulo where sequencial_titulo_pagar = " + std::to_string(Chave("D-1004")));
  Exec("delete from tavro_fin.pagamento_fatura where sequencial_titulo_pagar = " + std::to_string(Chave("D-1004")));
  Abre("D-1004", [&](TF_Titulo_Pagar_Detalhe& d, TQuery&) {
    if (d.Q_Baixa->IsEmpty()) {
      ui.expectBox("Não há Dados para Imprimir! ", mrOk);
      d.b_imprimirClick(d.b_imprimir);
    }
  });
}

// A page that hides its national line (label and value) and keeps the foreign one: the printout
// drops its national line, moves the foreign one up and captions it as the page does.
TEST_F(HistoricoPagamentoTest, HistoricoImpressoSemLinhaNacional) {
  rpt::Document doc;
  Abre("R-9101", [&](TF_Titulo_Pagar_Detalhe& d, TQuery&) {
    ASSERT_TRUE(d.LbEstrangeira1->Visible());
    d.lbMoedaNacional->SetVisible(false);
    d.DBText10->SetVisible(false);
    ModalScript::push("F_Preview", [&doc](TForm& form) {
      auto& preview = static_cast<TF_Preview&>(form);
      preview.ppViewer1->RenderPages();
      doc = *preview.ppViewer1->Document();
      return mrOk;
    });
    d.b_imprimir->Click();
    ASSERT_EQ(doc.PageCount(), 1);
    const rpt::Page& p = doc.pages[0];
    EXPECT_EQ(p.Find("ppNacional"), nullptr);
    ASSERT_NE(p.Find("ppEstrangeira"), nullptr);
    EXPECT_EQ(p.Find("ppLbEstrangeira")->text, d.LbEstrangeira1->Caption());
    EXPECT_NEAR(p.Find("ppEmAberto")->rect.y - p.Find("ppEstrangeira")->rect.y, rpt::Millimetres(21.96 - 17.73), 0.01);
  });
}

// The invoice page with its invoices, compensations and totals, as drawn.
TEST_F(HistoricoPagamentoTest, ImagemDaNotaEntradaEDaConversao) {
  Abre("A-3001", [&](TF_Titulo_Pagar_Detalhe& d, TQuery&) {
    d.PageControl1->SetActivePage(d.TabSheet6);
    ui::testing::showForm(d);
    const QImage img = d.Widget()->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const char* dir = std::getenv("TAVRO_PNG_DIR")) img.save(QString::fromLocal8Bit(dir) + "/titulo_pagar_compensacao.png");
  });
  Abre("O-6001", [&](TF_Titulo_Pagar_Detalhe& d, TQuery&) {
    d.PageControl1->SetActivePage(d.tbs_Conversao);
    ui::testing::showForm(d);
    const QImage img = d.Widget()->grab().toImage();
    if (const char* dir = std::getenv("TAVRO_PNG_DIR")) img.save(QString::fromLocal8Bit(dir) + "/titulo_pagar_conversao.png");
  });
}

}  // namespace
