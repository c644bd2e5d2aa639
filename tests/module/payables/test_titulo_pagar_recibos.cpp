// The payment receipts as printed: each layout's sheet over the demo's payee paid in parts
// (R-9101 settled by its second payment, R-9102 of the second company still open), what the
// payee was paid, the wording by settlement and the amount in words.
#include <QDir>
#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-page.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;

class ReciboTest : public entrytest::ModuleTest {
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

  int Titulo(const std::string& numero) {
    return int(Scalar("select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = '" + numero + "'").asInt());
  }

  // A day counted from the demo's own today (R-9101 was settled three days before it).
  QString Dia(int deslocamento) {
    const double hoje = Scalar("select data_baixa + 3 from tavro_fin.titulo_pagar where numero_titulo = 'R-9101'").asDouble();
    return FormatDateTime(QStringLiteral("dd/mm/yyyy"), hoje + deslocamento);
  }

  // Prints `layout` for the titles, typing `data` when the dialog asks; the pages shown.
  rpt::Document Imprime(const char* layout, const std::vector<std::string>& titulos, const QString& data = {}) {
    Exec(std::string("update tavro.config_tavro set imprime_recibo_pagar = '") + layout + "'");
    delete F_Titulo_Pagar;
    F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
    TF_Titulo_Pagar& f = *F_Titulo_Pagar;
    f.Show();
    for (TCheckBox* c : {f.CheckBox1, f.CheckBox2, f.CheckBox3}) c->SetChecked(true);
    f.B_Pesquisa->Click();
    for (const std::string& t : titulos) {
      EXPECT_TRUE(f.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Titulo(t))) << t;
      f.DBGrid1->SelectedRows()->SetCurrentRowSelected(true);
    }
    if (!data.isEmpty())
      ModalScript::push("F_Titulo_Pagar_DataPagamento", [data](TForm&) {
        TF_Titulo_Pagar_DataPagamento& d = *F_Titulo_Pagar_DataPagamento;
        d.data_pagamento->SetText(data);
        d.B_OK->Click();
        return d.ModalResult();
      });
    rpt::Document doc;
    ModalScript::push("F_Preview", [&doc](TForm& form) {
      auto& preview = static_cast<TF_Preview&>(form);
      preview.ppViewer1->RenderPages();
      doc = *preview.ppViewer1->Document();
      return mrOk;
    });
    f.B_Recibo->Click();
    if (doc.PageCount() > 0 && std::getenv("TAVRO_SCREENSHOT_DIR"))
      ui::testing::keep(rpt::RenderPageImage(doc, 0, 96), QStringLiteral("recibo_") + QString::fromLatin1(layout));
    return doc;
  }

  // The text of one element on a page, or "" when it is not there.
  static QString Elemento(const rpt::Document& doc, int pagina, const QString& nome) {
    const rpt::Item* it = pagina < doc.PageCount() ? doc.pages[size_t(pagina)].Find(nome) : nullptr;
    return it ? it->text : QString();
  }

  ui::testing::ScriptedUi ui;
};

// Layouts B and E: a sheet per payee, company and settled state, two copies, each payee
// with its own paid amount; E adds the due dates.
TEST_F(ReciboTest, PorFornecedorDuasViasComOValorPagoDeCadaUm) {
  for (const char* layout : {"LAYOUT_B", "LAYOUT_E"}) {
    SCOPED_TRACE(layout);
    const rpt::Document doc = Imprime(layout, {"D-1004", "R-9101", "R-9102"});
    ASSERT_EQ(doc.PageCount(), 3);  // D-1004's payee, then R-9101 and R-9102 apart by company and state
    // Pages follow the payees' names; find each by its titles.
    int paginaR1 = -1, paginaD = -1;
    for (int p = 0; p < 3; ++p) {
      const QString titulos = Elemento(doc, p, "ppTitulos1");
      if (titulos == "R-9101, R-9102") paginaR1 = paginaR1 < 0 ? p : paginaR1;
      if (titulos == "D-1004") paginaD = p;
    }
    ASSERT_GE(paginaR1, 0);
    ASSERT_GE(paginaD, 0);
    // Bank payments 400 + 600 + 100, cash 30, an invoice settlement 50 and a rebate 20; the
    // reversed cheque adds and takes away 50.
    for (const char* via : {"1", "2"}) {
      EXPECT_EQ(Elemento(doc, paginaR1, QString("ppValorRecebido") + via), "1.200,00");
      EXPECT_EQ(Elemento(doc, paginaR1, QString("ppImportancia") + via), "1.200,00");
      EXPECT_EQ(Elemento(doc, paginaR1, QString("ppExtenso") + via), "(mil e duzentos reais)");  // of the amount paid
      EXPECT_EQ(Elemento(doc, paginaD, QString("ppValorRecebido") + via), "2.400,00");
      EXPECT_EQ(Elemento(doc, paginaD, QString("ppExtenso") + via), "(dois mil e quatrocentos reais)");
    }
    EXPECT_EQ(Elemento(doc, paginaR1, "ppVia1"), "1ª Via");
    EXPECT_EQ(Elemento(doc, paginaR1, "ppVia2"), "2ª Via");
    // The company of the current title, the last one selected.
    const QString empresa = QString::fromStdString(Scalar(
        "select e.razao_social from tavro_fis.empresa e join tavro_fin.titulo_pagar t on t.codigo_empresa = e.codigo_empresa "
        "where t.numero_titulo = 'R-9102'").asText());
    EXPECT_EQ(Elemento(doc, paginaD, "ppFirma2"), empresa);
    EXPECT_EQ(Elemento(doc, paginaD, "ppEmpresa1"), empresa);
    EXPECT_FALSE(Elemento(doc, paginaD, "ppCnpjEmpresa1").isEmpty());
    EXPECT_FALSE(Elemento(doc, paginaD, "ppCidade1").isEmpty());
    const QString hoje = Elemento(doc, paginaD, "ppData1");  // no date asked: today in words
    EXPECT_TRUE(hoje.startsWith(FormatDateTime("dd", Date()) + " de ")) << hoje.toStdString();
    EXPECT_TRUE(hoje.endsWith(" de " + FormatDateTime("yyyy", Date()))) << hoje.toStdString();
    EXPECT_EQ(Elemento(doc, paginaD, "ppQuitacao2"),
              "Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável quitação, nada mais tendo a receber. ");
    const bool vencimentos = std::string(layout) == "LAYOUT_E";
    EXPECT_EQ(Elemento(doc, paginaD, "ppVencimentos1") == Dia(-20), vencimentos);
  }
}

// The words say the amount in figures, on every sheet and copy: a payment with a fine (more
// than the title), a partial payment (less) and a payee's titles of two companies.
TEST_F(ReciboTest, ExtensoDoValorEmAlgarismos) {
  // R-9101's second payment carries a fine of 20.
  Exec("update tavro_fin.pagamento_titulo set acrescimo1 = 20 where sequencial_movimento_bancario = 930002");
  const struct {
    const char* layout;
    std::vector<std::string> titulos;
    int paginas;
  } casos[] = {{"LAYOUT_B", {"R-9101"}, 1}, {"LAYOUT_E", {"R-9101"}, 1}, {"LAYOUT_F", {"R-9101"}, 1},
               {"LAYOUT_B", {"R-9102"}, 1}, {"LAYOUT_E", {"R-9102"}, 1}, {"LAYOUT_F", {"R-9102"}, 1},
               {"LAYOUT_B", {"R-9101", "R-9102"}, 2}, {"LAYOUT_E", {"R-9101", "R-9102"}, 2},
               {"LAYOUT_F", {"R-9101", "R-9102"}, 2}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.titulos.front() + " of " + std::to_string(c.titulos.size()));
    const rpt::Document doc = Imprime(c.layout, c.titulos);
    ASSERT_EQ(doc.PageCount(), c.paginas);
    for (int p = 0; p < doc.PageCount(); ++p)
      for (const char* via : {"1", "2"}) {
        const QString figura = Elemento(doc, p, QString("ppValorRecebido") + via);
        ASSERT_FALSE(figura.isEmpty());
        const double valor = QString(figura).remove('.').replace(',', '.').toDouble();
        EXPECT_EQ(Elemento(doc, p, QString("ppExtenso") + via), "(" + ValorPorExtenso(valor) + ")") << figura.toStdString();
      }
  }
  // The fine's sheet: 400 + 620 paid and the cheque's 50 reversed, over a title of 1000.
  const rpt::Document doc = Imprime("LAYOUT_B", {"R-9101"});
  EXPECT_EQ(Elemento(doc, 0, "ppValorRecebido1"), "1.020,00");
  EXPECT_EQ(Elemento(doc, 0, "ppExtenso1"), "(mil e vinte reais)");
}

// Layouts C and D read the payments of the chosen day: the wording by how the day's payment
// settles the title, its total in figures and words, the payment lines and observations.
TEST_F(ReciboTest, PeloDiaDoPagamentoTotalFinalOuParcial) {
  const struct {
    const char* titulo;
    int dia;
    const char* referente;
    const char* total;
  } casos[] = {{"D-1004", -5, "referente ao pagamento total do(s):", "2.400,00"},
               {"R-9101", -3, "referente ao pagamento final do(s):", "600,00"},
               {"R-9101", -8, "referente ao pagamento parcial do(s):", "400,00"},
               {"R-9102", -3, "referente ao pagamento parcial do(s):", "180,00"}};
  for (const char* layout : {"LAYOUT_C", "LAYOUT_D"})
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(layout) + " " + c.titulo + " " + std::to_string(c.dia));
      const rpt::Document doc = Imprime(layout, {c.titulo}, Dia(c.dia));
      ASSERT_EQ(doc.PageCount(), 1);
      EXPECT_EQ(Elemento(doc, 0, "ppReferente1"), c.referente);
      EXPECT_EQ(Elemento(doc, 0, "ppValorRecebido1"), c.total);
      EXPECT_EQ(Elemento(doc, 0, "ppImportancia1"), c.total);
      EXPECT_EQ(Elemento(doc, 0, "ppReferente2").isEmpty(), std::string(layout) == "LAYOUT_D");  // one copy
    }
  // R-9102 on its day: a bank payment and cash with their amounts (two payments), the invoice
  // settlement always with it; cash has no document.
  const rpt::Document doc = Imprime("LAYOUT_C", {"R-9102"}, Dia(-3));
  const QStringList linhas = Elemento(doc, 0, "ppFormas2").split('\n');
  ASSERT_EQ(linhas.size(), 3);
  EXPECT_TRUE(linhas[0].startsWith("Baixa Bancária Nº 6103 do Banco ")) << linhas[0].toStdString();
  EXPECT_TRUE(linhas[0].endsWith(" no valor de R$100,00")) << linhas[0].toStdString();
  EXPECT_TRUE(linhas[1].startsWith("Pagamento em Dinheiro do Banco ")) << linhas[1].toStdString();
  EXPECT_EQ(linhas[2], "Compensação com Fatura Nº R-9102 do Banco 0 -  no valor de R$50,00");
  EXPECT_EQ(Elemento(doc, 0, "ppExtenso1"), "(cento e oitenta reais)");
  EXPECT_EQ(Elemento(doc, 0, "ppObsTitulos1"), "Título No. R-9102: ");
  EXPECT_EQ(Elemento(doc, 0, "ppObs1"), "Primeira parcela");
}

TEST_F(ReciboTest, LayoutCListaQuatroLinhasEDTodas) {
  // Three more cash payments of R-9102 on the day, one with a note: six lines, two notes.
  for (int i = 1; i <= 3; ++i)
    Exec("insert into tavro_fin.pagamento_titulo (sequencial_movimento_bancario, sequencial_titulo_pagar, data_pagamento, "
         "valor_pago, codigo_tipo_baixa, observacao) values (" + std::to_string(940000 + i) + ", " + std::to_string(Titulo("R-9102")) +
         ", (select data_baixa from tavro_fin.titulo_pagar where numero_titulo = 'R-9101'), 10, 29, " + (i == 2 ? "'Troco'" : "null") + ")");
  const rpt::Document c = Imprime("LAYOUT_C", {"R-9102"}, Dia(-3));
  EXPECT_EQ(Elemento(c, 0, "ppFormas1").split('\n').size(), 4);
  EXPECT_EQ(Elemento(c, 0, "ppObsTitulos1"), "Título No. R-9102: \n ");  // the same title once
  EXPECT_EQ(Elemento(c, 0, "ppObs1"), "Primeira parcela\nTroco");
  EXPECT_EQ(Elemento(c, 0, "ppValorRecebido1"), "210,00");
  const rpt::Document d = Imprime("LAYOUT_D", {"R-9102"}, Dia(-3));
  EXPECT_EQ(Elemento(d, 0, "ppFormas1").split('\n').size(), 6);
}

// Layout F: the payment lines of every kind, and the general quitação only for a settled
// title's sheet.
TEST_F(ReciboTest, LayoutFFormasDePagamentoEQuitacaoPelaLiquidacao) {
  const rpt::Document doc = Imprime("LAYOUT_F", {"R-9101", "R-9102"});
  ASSERT_EQ(doc.PageCount(), 2);
  // R-9101 (company 1, settled) prints first, R-9102 (company 2, open) next.
  for (const char* via : {"1", "2"}) {
    EXPECT_EQ(Elemento(doc, 0, QString("ppQuitacao") + via),
              "Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável quitação, nada mais tendo a receber. ");
    EXPECT_EQ(Elemento(doc, 1, QString("ppQuitacao") + via), "Por ser verdade, firmo o presente recibo. ");
    EXPECT_EQ(Elemento(doc, 1, QString("ppValorRecebido") + via), "1.200,00");
  }
  EXPECT_TRUE(Elemento(doc, 0, "ppDeclaro1").startsWith("DECLARO, para os devidos fins de direito, ter recebido da empresa "));
  EXPECT_EQ(Elemento(doc, 0, "ppObservacao1"), "Serviço de frete de novembro; Manutenção preventiva");
  const QStringList linhas = Elemento(doc, 0, "ppFormas1").split('\n');
  ASSERT_EQ(linhas.size(), 8);  // 4 bank and cash payments, the invoice, the reversal twice, the rebate
  auto linhaCom = [&](const QString& parte) {
    for (const QString& l : linhas)
      if (l.contains(parte)) return l;
    return QString();
  };
  EXPECT_TRUE(linhaCom("(OCOR.)").startsWith("Tipo: Abatimento"));
  EXPECT_TRUE(linhaCom("(OCOR.)").endsWith("Valor : 20,00"));
  EXPECT_TRUE(linhaCom("(EST) 6104").endsWith("Valor : -50,00"));
  EXPECT_TRUE(linhaCom("(CH) 6104").endsWith("Valor : 50,00"));
  EXPECT_TRUE(linhaCom("(TED) 6102").contains("Data: " + Dia(-3)));
  EXPECT_TRUE(linhas.first().contains("Data: " + Dia(-8)));  // by date
}

// Layout A: one receipt per title with its own amounts and words.
TEST_F(ReciboTest, LayoutAUmReciboPorTitulo) {
  const rpt::Document doc = Imprime("LAYOUT_A", {"R-9101", "R-9102"});
  ASSERT_EQ(doc.PageCount(), 1);
  const auto extensos = doc.pages[0].ItemsOf("ppExtenso");
  ASSERT_EQ(extensos.size(), 2u);
  EXPECT_EQ(extensos[0]->text, "(mil reais)");
  EXPECT_EQ(extensos[1]->text, "(trezentos reais)");
  const auto descontos = doc.pages[0].ItemsOf("ppDESCONTOS");
  ASSERT_EQ(descontos.size(), 2u);
  EXPECT_EQ(descontos[1]->text, "20,00");  // the rebate
  const auto recebemos = doc.pages[0].ItemsOf("ppRecebemos");
  EXPECT_TRUE(recebemos[0]->text.startsWith("Recebemos de "));
}

// Additions and discounts of the day: the fine after the first due date (layout A: per day
// when the net value differs), the late charge per day after it, the discount per day from
// the due date while the net value differs, the daily discount per day before it.
TEST_F(ReciboTest, AcrescimosEDescontosDoDia) {
  const struct {
    int vencimento;  // days from the server's today
    double acrescimos, descontos, acrescimosA;
  } casos[] = {{-4, 10 + 4 * 2 + 5, 4 * 1.5, 4 * 10 + 4 * 2 + 5}, {3, 5, 3 * 1, 5}};
  TF_Titulo_Pagar f(Application);
  TF_Titulo_Pagar_DataPagamento& d = *F_Titulo_Pagar_DataPagamento;
  const std::string chave = std::to_string(Titulo("D-1002"));
  Exec("insert into tavro.clausula_in (chave, numero) values (0, " + chave + ")");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.vencimento);
    Exec("update tavro_fin.titulo_pagar set multa = 10, mora_diaria = 2, valor_juros = 5, desconto = 1.5, desconto_diario = 1, "
         "abatimento = 0, data_vencimento = trunc(sysdate) + " + std::to_string(c.vencimento) +
         ", data_vencimento_original = trunc(sysdate) + " + std::to_string(c.vencimento) + " where sequencial_titulo_pagar = " + chave);
    d.AbreRecibo(false);
    ASSERT_EQ(d.Q_Recibo->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(d.Q_Recibo->FieldByName("ACRESCIMOS")->AsFloat(), c.acrescimos);
    EXPECT_DOUBLE_EQ(d.Q_Recibo->FieldByName("DESCONTOS")->AsFloat(), c.descontos);
    d.Q_Recibo_layoutA->Close();
    d.Q_Recibo_layoutA->Open();
    EXPECT_DOUBLE_EQ(d.Q_Recibo_layoutA->FieldByName("ACRESCIMOS")->AsFloat(), c.acrescimosA);
    EXPECT_DOUBLE_EQ(d.Q_Recibo_layoutA->FieldByName("DESCONTOS")->AsFloat(), c.descontos);
  }
}

// Dates from 1970 up to ten years ahead count; any other is no date.
TEST_F(ReciboTest, DataDoReciboNaJanela) {
  TF_Titulo_Pagar f(Application);
  TF_Titulo_Pagar_DataPagamento& d = *F_Titulo_Pagar_DataPagamento;
  const struct {
    QString texto;
    bool vale;
  } casos[] = {{"31/12/1969", false},
               {"01/01/1970", true},
               {FormatDateTime("dd/mm/yyyy", Date() + 3650), true},
               {FormatDateTime("dd/mm/yyyy", Date() + 3651), false},
               {"  /  /    ", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto.toStdString());
    d.data_pagamento->SetText(c.texto);
    EXPECT_EQ(!VarIsNull(d.DataDoRecibo()), c.vale);
  }
}

// Each layout written to PDF reads back with its own wording (blanks aside, as extraction
// breaks lines where it likes).
TEST_F(ReciboTest, TextoDoPdfDeCadaLayout) {
  const struct {
    const char* layout;
    const char* data;  // empty: the layout does not ask
    const char* texto;
  } casos[] = {{"LAYOUT_A", "", "RECIBO"},
               {"LAYOUT_B", "", "DECLARO,paraosdevidosfinsdedireito,terrecebidodafirma"},
               {"LAYOUT_C", "-3", "referenteaopagamentofinaldo(s):"},
               {"LAYOUT_D", "-3", "Atravésdasformasdepagamento:"},
               {"LAYOUT_E", "", "Vencimento(s):"},
               {"LAYOUT_F", "", "Atravésdasformasde Pagamento:"}};
  QTemporaryDir dir;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.layout);
    const QString data = *c.data ? Dia(std::atoi(c.data)) : QString();
    const rpt::Document doc = Imprime(c.layout, {"R-9101"}, data);
    ASSERT_GT(doc.PageCount(), 0);
    const QString pdf = dir.filePath(QString::fromLatin1(c.layout) + ".pdf");
    ASSERT_TRUE(rpt::SavePdf(doc, pdf, nullptr, 96));
    std::unique_ptr<poppler::document> lido(poppler::document::load_from_file(pdf.toStdString()));
    ASSERT_TRUE(lido);
    std::unique_ptr<poppler::page> pagina(lido->create_page(0));
    ASSERT_TRUE(pagina);
    const poppler::byte_array bytes = pagina->text().to_utf8();
    // Ligatures the fonts draw ("ﬁ") read back as their letters.
    QString texto = QString::fromUtf8(bytes.data(), int(bytes.size())).normalized(QString::NormalizationForm_KC);
    texto.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(texto.contains(QString::fromUtf8(c.texto).remove(u' '))) << texto.left(400).toStdString();
  }
}

}  // namespace
