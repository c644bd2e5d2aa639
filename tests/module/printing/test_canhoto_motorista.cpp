// The driver's stub list: the list's rows by option, its searches, the wrong period, the
// manager's call, and the access key's bar code read back from a rendered page.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "module/printing/U_RRelacaoCanhotoMotorista.h"
#include "module/printing/expedicao_fixture.h"
#include "module/printing/U_PrintingExports.h"
#include "platform/report/Render.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

using namespace expedicaotest;
using ui::testing::ModalScript;

namespace {

// Opens the driver's stub list, sets its options and compares the rows left in its query with the
// page items of the captured preview. Tests that go through the host's entry call Abre, which
// fills a global dialog; the manager's call is tried on a local one. The expected invoice numbers
// are looked up in the demo tables by condition, so the tests name situations instead of fixed
// numbers. A preview's answer has to be scripted before the click that opens it, since the click
// returns only after the modal form closes.
class CanhotoTest : public ExpedicaoTest {
protected:
  void TearDown() override {
    // The dialog goes first, while the demo clock and the rest of the base fixture still stand.
    // Deleting a null pointer does nothing, so a test that leaves the global empty needs no check.
    delete F_RRelacaoCanhotoMotorista;
    ExpedicaoTest::TearDown();
  }
  TF_RRelacaoCanhotoMotorista& Abre() {
    Ex_F_RRelacaoCanhotoMotorista(nullptr, false);
    // EXPECT rather than ASSERT: a fatal assertion returns void, which a method returning a
    // reference cannot do.
    EXPECT_NE(F_RRelacaoCanhotoMotorista, nullptr);
    return *F_RRelacaoCanhotoMotorista;
  }
  // The invoice numbers of the list, in its order.
  static std::vector<int> Notas(TQuery& q) {
    std::vector<int> out;
    // The walk starts at the first row wherever the cursor was and leaves it past the last one, so
    // a test that then reads a field has to Locate its row again.
    for (q.First(); !q.Eof(); q.Next()) out.push_back(q.FieldByName(QStringLiteral("NOTA_SAIDA"))->AsInteger());
    return out;
  }
  int Nota(const char* condicao) {
    // The condition is appended after "and", so it must be a plain SQL predicate; a top-level "or"
    // would escape the lower bound on the key. With several matches, min picks the lowest number.
    return int(Scalar(std::string("select min(nota_saida) from tavro_mat.nota_saida where sequencial_nota_saida >= 9870001 and ") +
                      condicao)
                   .asInt());
  }
};

TEST_F(CanhotoTest, TodasAsEmpresasPendentesComAvulsas) {
  TF_RRelacaoCanhotoMotorista& f = Abre();
  EXPECT_EQ(f.cmbEmpresa->KeyValue().AsInteger(), 1);
  EXPECT_EQ(f.edtDataInicial->Text(), QStringLiteral("15/01/2026"));
  f.cmbEmpresa->SelectIndex(0);
  EXPECT_EQ(f.cmbEmpresa->Text(), QStringLiteral("< Todas >"));
  rpt::Document doc;
  // The captured document is filled during the click below, through a reference to doc.
  CapturaPreview(doc);
  f.B_Visualiza->Click();
  const std::vector<int> notas = Notas(*f.Q_Relatorio);
  // 9704's invoice without a stub, 9705's of company 2 and both loose ones (companies 1 and 3);
  // not the one whose stub is back nor the cancelled one.
  const int sem = Nota("sequencial_pedido is not null and codigo_empresa = 1 and situacao = 'N' and "
                       "sequencial_nota_saida not in (select sequencial_nota_saida from tavro_mat.nota_saida_canhoto)");
  const int emp2 = Nota("codigo_empresa = 2 and sequencial_romaneio = 9705");
  const int avulsa1 = Nota("origem = 'M' and codigo_empresa = 1");
  const int avulsa3 = Nota("origem = 'M' and codigo_empresa = 3");
  // Presence is checked, not equality: the list may hold further rows, and the loop below only
  // requires that none of them is cancelled.
  for (int n : {sem, emp2, avulsa1, avulsa3}) EXPECT_NE(std::find(notas.begin(), notas.end(), n), notas.end()) << n;
  for (int n : notas) {
    ASSERT_TRUE(f.Q_Relatorio->Locate(QStringLiteral("NOTA_SAIDA"), n));
    EXPECT_NE(f.Q_Relatorio->FieldByName(QStringLiteral("SITUACAO"))->AsString(), QStringLiteral("C"));
  }
  EXPECT_TRUE(Tem(Textos(doc, QStringLiteral("ppLabelEmpresa")), QStringLiteral("< Todas >")));
  EXPECT_TRUE(Tem(Textos(doc, QStringLiteral("ppLabelPeriodo")), QStringLiteral("15/01/2026 à 15/01/2026")));
  EXPECT_TRUE(Tem(Textos(doc, QStringLiteral("ppDBTextMotorista")), QStringLiteral("Administrador do Sistema")));

  // The first stub's bar code, rendered and read back, is its access key.
  ASSERT_TRUE(f.Q_Relatorio->Locate(QStringLiteral("NOTA_SAIDA"), sem));
  // Read from the current row, which the Locate above set; after Notas the cursor stood at the
  // end.
  const QString chave = f.Q_Relatorio->FieldByName(QStringLiteral("CODBARRA"))->AsString();
  // An NF-e access key has 44 digits, so an empty or shortened field stops the test before
  // anything is rendered.
  ASSERT_EQ(chave.size(), 44);
  int pagina = -1;
  // Looks for the page whose stub region carries the key and stops at the first; -1 means that no
  // page has it.
  for (int i = 0; i < doc.PageCount() && pagina < 0; ++i)
    for (const rpt::Item* it : doc.pages[size_t(i)].ItemsOf(QStringLiteral("ppRegionCanhotoCodBarra")))
      if (it->text == chave) pagina = i;
  ASSERT_GE(pagina, 0);
  QTemporaryDir pasta;
  const QString png = pasta.filePath(QStringLiteral("canhoto.png"));
  ASSERT_TRUE(rpt::RenderPageImage(doc, pagina, 300).save(png));
  // An optional picture for a person to look at: nothing is checked on it, and without the
  // variable the test runs the same.
  if (const char* dir = std::getenv("TAVRO_SCREENSHOT_DIR"))
    rpt::RenderPageImage(doc, pagina, 110).save(QString::fromLocal8Bit(dir) + "/canhoto_motorista_pagina.png");
  QProcess zbar;
  // With --raw the tool prints the bare data without the symbology's name in front, so an output
  // line can equal the key.
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                         QStringLiteral("-Scode128.enable"), png});
  ASSERT_TRUE(zbar.waitForFinished(30000));
  // A page can hold several stubs, each read as a line of its own, so the key only has to be among
  // them.
  const QStringList lidos = QString::fromLatin1(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(lidos.contains(chave)) << lidos.join(u' ').toStdString();
}

TEST_F(CanhotoTest, PendentesLigadoEDesligadoComCancelada) {
  TF_RRelacaoCanhotoMotorista& f = Abre();
  f.edtRomaneio->SetText(QStringLiteral("9704"));
  // The leave handler is called directly; it looks up the typed romaneio and writes the caption
  // checked next.
  f.edtRomaneioExit(f.edtRomaneio);
  EXPECT_EQ(f.txtRomaneio->Caption(), QStringLiteral("15/01/2026 - HQX1E07"));
  const int sem = Nota("sequencial_pedido is not null and codigo_empresa = 1 and situacao = 'N' and "
                       "sequencial_nota_saida not in (select sequencial_nota_saida from tavro_mat.nota_saida_canhoto)");
  const int comCanhoto = Nota("situacao = 'N' and sequencial_nota_saida in (select sequencial_nota_saida from "
                              "tavro_mat.nota_saida_canhoto)");
  const int cancelada = Nota("situacao = 'C'");
  const struct {
    bool pendentes;
    std::vector<int> notas;
    int regioes, canceladas;
  } casos[] = {{true, {sem}, 1, 0}, {false, {comCanhoto, cancelada}, 1, 1}};
  // The option switches between two separate sets: ticked, romaneio 9704 gives only the invoice
  // without a stub; unticked, the one whose stub is back and the cancelled one. Each case has one
  // stub region, the pending invoice's in the first and the cancelled invoice's in the second.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pendentes);
    f.ckbCanhosPendentes->SetChecked(c.pendentes);
    rpt::Document doc;
    CapturaPreview(doc);
    f.B_Visualiza->Click();
    std::vector<int> esperadas = c.notas;
    // Sorted because the list is expected in ascending invoice number, and the comparison is by
    // position.
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(Notas(*f.Q_Relatorio), esperadas);
    // The stub region shows for pending stubs and for a cancelled invoice, with its label.
    EXPECT_EQ(int(Textos(doc, QStringLiteral("ppRegionCanhotoCodBarra")).size()), c.regioes);
    EXPECT_EQ(int(Textos(doc, QStringLiteral("ppLabelCancelada")).size()), c.canceladas);
  }
}

TEST_F(CanhotoTest, DataFinalAntesDaInicialEDatasIguais) {
  TF_RRelacaoCanhotoMotorista& f = Abre();
  f.edtDataInicial->SetText(QStringLiteral("16/01/2026"));
  // Only the initial date moves, to the 16th; the final one keeps its default of the 15th, so the
  // period is reversed by one day.
  ui.expectBox(QStringLiteral("ATENÇÃO! A Data Final deve ser maior ou igual a Data Inicial"), mrOk);
  f.B_Visualiza->Click();
  // The check comes before the query is opened, so a refused period leaves no rows behind.
  EXPECT_FALSE(f.Q_Relatorio->Active());
  EXPECT_EQ(ui.boxes().back().box.icon, ui::BoxIcon::Warning);
  // Equal dates are the limit that still passes: 15/01 to 15/01 is a period of one day.
  f.edtDataInicial->SetText(QStringLiteral("15/01/2026"));
  ModalScript::push("F_Preview", [](TForm&) { return mrOk; });
  f.B_Visualiza->Click();
  EXPECT_TRUE(f.Q_Relatorio->Active());
}

TEST_F(CanhotoTest, ChamadaDoGerenteListaSoPendentesDoRomaneio) {
  TF_RRelacaoCanhotoMotorista f;
  f.carregaFShow();
  // The dialog is first set against the call below, with pending off and romaneio 9701. One
  // invoice and a CANHOTO_PENDENTE of 1 then show that the call's own arguments replace what the
  // controls held.
  f.ckbCanhosPendentes->SetChecked(false);
  f.edtRomaneio->SetText(QStringLiteral("9701"));
  rpt::Document doc;
  CapturaPreview(doc);
  f.VisualizaImprimeCanhoto(1, nullptr, 1, 9704, QStringLiteral("15/01/2026"), QStringLiteral("15/01/2026"));
  const std::vector<int> notas = Notas(*f.Q_Relatorio);
  ASSERT_EQ(notas.size(), 1u);
  EXPECT_EQ(f.Q_Relatorio->ParamByName(QStringLiteral("CANHOTO_PENDENTE")).AsInteger(), 1);
  // The preview is the only modal form shown, so the manager's call does not stop at the dialog
  // itself.
  EXPECT_EQ(ModalScript::shown(), QStringList{"F_Preview"});
}

TEST_F(CanhotoTest, BuscasDeRomaneioEEspecie) {
  TF_RRelacaoCanhotoMotorista& f = Abre();
  // Another company's romaneio is not found.
  f.cmbEmpresa->SetKeyValue(Variant(2));
  f.edtRomaneio->SetText(QStringLiteral("9704"));
  f.edtRomaneioExit(f.edtRomaneio);
  EXPECT_EQ(f.txtRomaneio->Caption(), QString());
  f.edtRomaneio->SetText(QStringLiteral("0"));
  f.edtRomaneioExit(f.edtRomaneio);
  EXPECT_EQ(f.txtRomaneio->Caption(), QStringLiteral("<Todos>"));
  f.edtEspecie->SetText(QStringLiteral("0"));
  f.edtEspecieExit(f.edtEspecie);
  EXPECT_EQ(f.txtExpecie->Caption(), QStringLiteral("<Todas>"));
  // F3 opens the romaneio search on the chosen company's romaneios.
  QString consulta;
  // Pushed without a form name, this step answers whichever form opens next, and the class name it
  // records tells which one it was.
  ModalScript::push([&](TForm& form) {
    consulta = form.ClassName();
    return mrCancel;
  });
  Word tecla = VK_F3;
  f.edtRomaneioKeyDown(f.edtRomaneio, tecla, 0);
  EXPECT_EQ(consulta, QStringLiteral("TF_PesquisaGlobal5"));
  ui::testing::picture(f, "canhoto_motorista_tela");
}

}  // namespace
