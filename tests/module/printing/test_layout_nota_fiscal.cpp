// The invoice print layouts: the host's entry, the browse and its detail, the designer opened
// over the three pipelines, the question when it closes, and the custom paper form.
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "module/framework/U_Designer.h"
#include "module/framework/U_Preview.h"
#include "module/printing/U_LayoutNotaFiscal.h"
#include "module/printing/U_PrintingExports.h"
#include "module/printing/expedicao_fixture.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

using namespace expedicaotest;
using ui::testing::ModalScript;

namespace {

class LayoutTest : public ExpedicaoTest {
protected:
  void TearDown() override {
    delete F_LayoutNotaFiscal;
    ExpedicaoTest::TearDown();
  }
  TF_LayoutNotaFiscal& Abre() {
    Ex_F_LayoutNotaFiscal(nullptr, false);
    return *F_LayoutNotaFiscal;
  }
  std::string Layout(const std::string& descricao) {
    sqlengine::Binds b;
    b.set("D", sqlengine::Value::text(descricao));
    auto cur = db->query("select layout from tavro_fis.layout_nota_fiscal where descricao = :d", b);
    if (!cur->next() || cur->value(0).isNull()) return {};
    return cur->value(0).asText();
  }
  int Conta(const std::string& descricao) {
    return int(Scalar("select count(*) from tavro_fis.layout_nota_fiscal where descricao = '" + descricao + "'").asInt());
  }
};

// "Novo", a description, "A&brir Arquivo": the row stored and the designer empty; a field and
// a label added; closing with "Sim" writes the design; opening again shows it.
TEST_F(LayoutTest, NewLayoutIsStoredThenDesignedAndSavedWhenTheDesignerCloses) {
  TF_LayoutNotaFiscal& f = Abre();
  ui::testing::picture(f, "layout_nota_fiscal_browse");
  const int antes = f.MainTable->RecordCount();
  EXPECT_GT(antes, 0);  // a layout per demo category
  EXPECT_FALSE(f.B_Print->Visible());
  bool desenhou = false;
  ModalScript::push("F_LayoutNotaFiscalDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_LayoutNotaFiscalDetalhe&>(form);
    ui::testing::typeInto(*d.DBEdit2, "modelo pre impresso");
    ui::testing::picture(d, "layout_nota_fiscal_detalhe");
    ModalScript::push("ppDesigner1", [&](TForm& dform) {
      auto& des = static_cast<TppDesigner&>(dform);
      desenhou = true;
      // The row is stored before the designer opens, and the design starts empty.
      EXPECT_EQ(Conta("MODELO PRE IMPRESSO"), 1);
      EXPECT_EQ(des.Report()->Design().BandCount(), 0);
      EXPECT_EQ(des.Caption(), "Gerador de Relatórios");
      EXPECT_EQ(des.WindowState(), wsMaximized);
      EXPECT_TRUE(des.cbCampos->Items()->IndexOf("RBpp_NotaFiscal.NUMERO_DOCUMENTO") >= 0);
      EXPECT_TRUE(des.cbCampos->Items()->IndexOf("RBpp_ItemNota.DESCRICAO") >= 0);
      EXPECT_TRUE(des.cbCampos->Items()->IndexOf("RBpp_Imprime_Comprovante_Retencao.VALOR_RETIDO") >= 0);
      des.cbCampos->SetItemIndex(des.cbCampos->Items()->IndexOf("RBpp_NotaFiscal.NUMERO_DOCUMENTO"));
      des.B_Campo->Click();
      des.B_Rotulo->Click();
      EXPECT_EQ(des.Report()->Design().BandAt(0).Elements().size(), 2u);
      EXPECT_TRUE(des.Modified);
      ui::testing::picture(des, "layout_nota_fiscal_designer");
      ui.expectBox(QStringLiteral("Deseja salvar as alterações?"), mrYes);
      des.B_Fecha->Click();
      return mrOk;
    });
    d.btnAbrirArquivo->Click();
    return mrOk;
  });
  f.B_Novo->Click();
  ASSERT_TRUE(desenhou);
  const std::string json = Layout("MODELO PRE IMPRESSO");
  ASSERT_FALSE(json.empty());
  rpt::Report r;
  rpt::LoadLayout(r, QByteArray::fromStdString(json));
  ASSERT_EQ(r.BandCount(), 1);
  ASSERT_EQ(r.BandAt(0).Elements().size(), 2u);
  EXPECT_EQ(r.BandAt(0).Elements()[0].field, "NUMERO_DOCUMENTO");
  EXPECT_EQ(r.BandAt(0).Elements()[1].kind, rpt::ElementKind::Label);
  EXPECT_EQ(r.name, "MODELO PRE IMPRESSO");

  // Opening again shows the design; Cancel keeps the designer, No leaves the row as it was.
  f.MainTable->Locate("DESCRICAO", Variant(QStringLiteral("MODELO PRE IMPRESSO")), {});
  int vezes = 0;
  ModalScript::push("F_LayoutNotaFiscalDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_LayoutNotaFiscalDetalhe&>(form);
    ModalScript::push("ppDesigner1", [&](TForm& dform) {
      auto& des = static_cast<TppDesigner&>(dform);
      ++vezes;
      EXPECT_EQ(des.Report()->Design().BandAt(0).Elements().size(), 2u);
      des.Select(0, 1);
      des.B_Exclui->Click();
      ui.expectBox(QStringLiteral("Deseja salvar as alterações?"), mrCancel);
      EXPECT_FALSE(des.CloseQuery());
      ui.expectBox(QStringLiteral("Deseja salvar as alterações?"), mrNo);
      EXPECT_TRUE(des.CloseQuery());
      return mrOk;
    });
    d.btnAbrirArquivo->Click();
    return mrOk;
  });
  f.B_Altera->Click();
  EXPECT_EQ(vezes, 1);
  EXPECT_EQ(Layout("MODELO PRE IMPRESSO"), json);
}

TEST_F(LayoutTest, EmptyDescriptionGivesItsMessageAndNoDesigner) {
  TF_LayoutNotaFiscal& f = Abre();
  ModalScript::push("F_LayoutNotaFiscalDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_LayoutNotaFiscalDetalhe&>(form);
    ui.expectBox(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"), mrOk);
    d.btnAbrirArquivo->Click();
    ui.expectBox(QStringLiteral("Dados alterados. Deseja gravar o registro?"), mrNo);
    return mrCancel;
  });
  const int antes = int(Scalar("select count(*) from tavro_fis.layout_nota_fiscal").asInt());
  f.B_Novo->Click();
  EXPECT_EQ(Scalar("select count(*) from tavro_fis.layout_nota_fiscal").asInt(), antes);
}

TEST_F(LayoutTest, ExcluiAsksAndDeletes) {
  TF_LayoutNotaFiscal& f = Abre();
  f.MainTable->First();
  const std::string descricao = f.MainTable->FieldByName("DESCRICAO")->AsString().toStdString();
  ui.expectBox(QRegularExpression("."), mrNo);
  f.B_Exclui->Click();
  EXPECT_EQ(Conta(descricao), 1);
  ui.expectBox(QRegularExpression("."), mrYes);
  f.B_Exclui->Click();
  EXPECT_EQ(Conta(descricao), 0);
}

// The stored demo design opened in the designer, drawn with its bands.
TEST_F(LayoutTest, DemoLayoutOpensInTheDesignerWithItsElements) {
  TF_LayoutNotaFiscal& f = Abre();
  f.MainTable->First();
  ModalScript::push("F_LayoutNotaFiscalDetalhe", [&](TForm& form) {
    auto& d = static_cast<TF_LayoutNotaFiscalDetalhe&>(form);
    ModalScript::push("ppDesigner1", [&](TForm& dform) {
      auto& des = static_cast<TppDesigner&>(dform);
      EXPECT_EQ(des.Report()->Design().BandCount(), 2);
      EXPECT_NE(des.Report()->Design().FindElement("Numero"), nullptr);
      ui::testing::picture(des, "layout_nota_fiscal_designer_demo");
      EXPECT_FALSE(des.Modified);
      return mrOk;
    });
    d.btnAbrirArquivo->Click();
    return mrOk;
  });
  f.B_Altera->Click();
}

TEST_F(LayoutTest, CustomFormTwiceIsOneFormAndPagesPrintOnIt) {
  const auto lista = rpt::SetPrinterList([] { return QStringList{"Epson LX-300", "Laser"}; });
  rpt::ClearPaperForms();
  rpt::SetApplicationPrinter({});
  std::vector<std::pair<double, double>> folhas;
  const auto sink = rpt::SetPrintSink([&](const rpt::Document& d, const QString& impressora, int, QString*) {
    EXPECT_EQ(impressora, "Epson LX-300");
    folhas.emplace_back(d.page.widthMm, d.page.heightMm);
    return true;
  });
  {
    TF_LayoutNotaFiscal f(nullptr);
    f.SetCustomForm("Custom", 18, 18);
    f.SetCustomForm("Custom", 18, 18);
  }
  const auto forms = rpt::PaperForms("Epson LX-300");
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0].name, "Custom");
  EXPECT_EQ(forms[0].widthUm, 180000);
  EXPECT_EQ(forms[0].heightUm, 180000);
  rpt::Document doc;
  doc.pages.emplace_back();
  EXPECT_TRUE(rpt::PrintDocument(doc, QString()));
  ASSERT_EQ(folhas.size(), 1u);
  EXPECT_EQ(folhas[0], std::make_pair(180.0, 180.0));

  // No printers: nothing; a printer the service does not know: nothing added, as it was.
  rpt::ClearPaperForms();
  rpt::SetPrinterList([] { return QStringList{}; });
  {
    TF_LayoutNotaFiscal f(nullptr);
    f.SetCustomForm("Custom", 18, 18);
    rpt::SetPrinterList([] { return QStringList{"Laser"}; });
    rpt::SetApplicationPrinter("Desconhecida");
    f.SetCustomForm("Custom", 18, 18);
    EXPECT_THROW(
        {
          rpt::SetApplicationPrinter("Laser");
          f.SetCustomForm("Custom", 0, 18);
        },
        Exception);
  }
  EXPECT_TRUE(rpt::PaperForms("Epson LX-300").empty());
  EXPECT_TRUE(rpt::PaperForms("Desconhecida").empty());
  EXPECT_TRUE(rpt::PaperForms("Laser").empty());
  EXPECT_EQ(rpt::SelectedPaperForm("Laser"), nullptr);

  // The managers' step on a named printer, with the layout screen open: the form there, the
  // application's printer and the open screen as they were.
  rpt::SetApplicationPrinter("Epson LX-300");
  rpt::SetPrinterList([] { return QStringList{"Epson LX-300", "Laser"}; });
  TF_LayoutNotaFiscal& aberta = Abre();
  AtribuiPropriedadesImpressora("Laser");
  EXPECT_EQ(F_LayoutNotaFiscal, &aberta);
  ASSERT_NE(rpt::SelectedPaperForm("Laser"), nullptr);
  EXPECT_EQ(rpt::SelectedPaperForm("Laser")->widthUm, 180000);
  EXPECT_TRUE(rpt::PaperForms("Epson LX-300").empty());
  EXPECT_EQ(rpt::ApplicationPrinter(), "Epson LX-300");
  rpt::ClearPaperForms();
  rpt::SetApplicationPrinter({});
  rpt::SetPrintSink(sink);
  rpt::SetPrinterList(lista);
}

// The designer as the user works it: click to select, drag to move, drag the corner to resize,
// the property, band and page boxes, delete, the preview and saving to a file.
TEST_F(LayoutTest, DesignerSelectsMovesResizesEditsAndSavesToAFile) {
  TppReport rel;
  rel.Design().AddBand(rpt::BandKind::Title, QStringLiteral("Titulo"), 40);
  rel.Design().AddBand(rpt::BandKind::Detail, QStringLiteral("Detalhe"), 30);
  TppDesigner des;
  des.SetReport(&rel);
  ui::testing::showForm(des);
  des.Select(1, -1);
  rpt::Element* e = des.AddElement("rectangle");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(des.SelectedBand(), 1);
  const QString nome = e->name;
  QWidget* tela = des.Canvas();
  const double top = des.BandTop(1);
  const auto ponto = [&](double x, double y) { return QPoint(int(x + 8), int(top + y)); };
  // A click on empty paper of the first band selects it and no element.
  QTest::mouseClick(tela, Qt::LeftButton, {}, QPoint(300, int(des.BandTop(0) + 20)));
  EXPECT_EQ(des.SelectedBand(), 0);
  EXPECT_EQ(des.SelectedElement(), -1);
  // Drag the rectangle by its middle 30 to the right and 5 down.
  QTest::mousePress(tela, Qt::LeftButton, {}, ponto(e->left + 20, e->top + 10));
  EXPECT_EQ(des.SelectedBand(), 1);
  ASSERT_NE(des.Selected(), nullptr);
  EXPECT_EQ(des.Selected()->name, nome);
  QMouseEvent move(QEvent::MouseMove, QPointF(ponto(e->left + 50, e->top + 15)), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(tela, &move);
  QTest::mouseRelease(tela, Qt::LeftButton, {}, ponto(e->left + 50, e->top + 15));
  rpt::Element& r = *des.Selected();
  EXPECT_EQ(r.left, 8 + 30);
  EXPECT_EQ(r.top, 4 + 5);
  // Its corner dragged: 20 wider, 10 taller.
  const double w = r.width, h = r.height;
  QTest::mousePress(tela, Qt::LeftButton, {}, ponto(r.left + r.width - 2, r.top + r.height - 2));
  QMouseEvent grow(QEvent::MouseMove, QPointF(ponto(r.left + r.width + 18, r.top + r.height + 8)), QPointF(), Qt::LeftButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(tela, &grow);
  QTest::mouseRelease(tela, Qt::LeftButton, {}, ponto(r.left + r.width, r.top + r.height));
  EXPECT_EQ(des.Selected()->width, w + 20);
  EXPECT_EQ(des.Selected()->height, h + 10);

  // Properties, band height and page set-up through their boxes.
  ModalScript::push("F_Propriedades", [](TForm& f) {
    static_cast<TEdit*>(f.FindComponent("Edit6"))->SetText("250");
    return mrOk;
  });
  EXPECT_TRUE(des.EditSelected());
  EXPECT_EQ(des.Selected()->width, 250);
  ModalScript::push("F_Propriedades", [](TForm& f) {
    static_cast<TEdit*>(f.FindComponent("Edit1"))->SetText("80");
    return mrOk;
  });
  EXPECT_TRUE(des.EditBand());
  EXPECT_EQ(rel.Design().BandAt(1).height, 80);
  ModalScript::push("F_Propriedades", [](TForm& f) {
    static_cast<TEdit*>(f.FindComponent("Edit1"))->SetText("180");
    static_cast<TEdit*>(f.FindComponent("Edit2"))->SetText("180");
    static_cast<TEdit*>(f.FindComponent("Edit7"))->SetText(" Epson LX-300 ");
    ui::testing::showForm(f);
    ui::testing::picture(f, "designer_pagina");
    return mrOk;
  });
  EXPECT_TRUE(des.EditPage());
  EXPECT_EQ(rel.Design().page.widthMm, 180);
  // The design's printer, kept with it and shown on the tool bar.
  EXPECT_EQ(rel.Design().printer, "Epson LX-300");
  EXPECT_EQ(des.lblImpressora->Caption(), "Impressora: Epson LX-300");
  // Every kind can be added; the selected one deleted.
  for (const char* k : {"label", "system", "line", "image", "barcode"}) EXPECT_NE(des.AddElement(k), nullptr) << k;
  const size_t antes = rel.Design().BandAt(1).Elements().size();
  des.DeleteSelected();
  EXPECT_EQ(rel.Design().BandAt(1).Elements().size(), antes - 1);
  ui::testing::picture(des, "designer_elementos");

  // The preview lays the design out; saving to a file writes the stored format.
  bool previa = false;
  ModalScript::push("F_Preview", [&](TForm&) {
    previa = true;
    return mrOk;
  });
  des.Preview();
  EXPECT_TRUE(previa);
  QTemporaryDir pasta;
  const QString arquivo = pasta.filePath("layout.rtm");
  ui.expectBox(QRegularExpression("."), mrOk, arquivo);
  EXPECT_TRUE(des.SaveToFile());
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  rpt::Report lido;
  rpt::LoadLayout(lido, f.readAll());
  EXPECT_EQ(lido.BandAt(1).Elements().size(), antes - 1);
  EXPECT_NE(lido.FindElement(nome), nullptr);
  des.Modified = false;
}

}  // namespace
