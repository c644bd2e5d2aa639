// The sanitary certificate and transit guide dialog over the demo's invoices of company 1: its
// parameters, the summary, the routines by configured name, the page of each layout, the
// totals block at its places and the managers' "Certificados".
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/Exports.h"
#include "module/printing/U_RDprint.h"
#include "platform/files/Folders.h"
#include "module/printing/U_Rel_Nota_Avulsa_Certificado.h"
#include "module/printing/expedicao_fixture.h"
#include "module/framework/NumEdit.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "support/DecodificaMatricial.h"
#include "support/FakeEdocServer.h"

using namespace expedicaotest;
using ui::testing::ModalScript;
using TF = TF_Rel_Nota_Avulsa_Certificado_Inspecao;

namespace {

// Runs the sanitary certificate and transit guide dialog and checks its output at three levels:
// the text of the preview, the page kept by RDprint1 and the bytes sent to the device. Configura
// and direct updates set the company's options first, then Abre builds a new dialog for an
// invoice, and Preview or B_Imprime runs the routine configured for the chosen document. SetUp
// points the device at a file in a temporary folder, so a print job can be read back and a preview
// can be shown to leave none. A derived fixture reaches the same dialog from the document manager.
class CertificadoTest : public ExpedicaoTest {
protected:
  void SetUp() override {
    ExpedicaoTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no job is sent to a path built
    // on a folder that was not created.
    ASSERT_TRUE(pasta.isValid());
    arquivo = pasta.filePath(QStringLiteral("certificado.prn"));
    sqlengine::Binds b;
    // The path goes in as a bind, so a quote in the temporary folder's name cannot break the
    // statement.
    b.set("D", sqlengine::Value::text(arquivo.toStdString()));
    Exec("update tavro.config_tavro set dispositivo_matricial = :d", b);
  }
  void TearDown() override {
    // The dialog is released before the base fixture takes down what it was opened on.
    delete form;
    ExpedicaoTest::TearDown();
  }
  // The demo invoice of that number: its exit-invoice key.
  double Chave(int numero) {
    // The key comes back as a double, the form in which the tests hand it to DefineNota and to the
    // NOTA_SAIDA parameter.
    return double(Scalar("select sequencial_nota_saida from tavro_mat.nota_saida where nota_saida = " +
                         std::to_string(numero)).asInt());
  }
  // The dialog for an invoice of company 1, shown.
  TF& Abre(int numero, int empresa = 1) {
    // Each call destroys the dialog of the one before, so a reference kept from an earlier Abre is
    // dead afterwards. Tests that open a second dialog go on through form or take the new
    // reference.
    delete form;
    form = new TF(nullptr);
    // The invoice and its company are given before FormShow, which fills the controls from that
    // company's parameters; changes to the settings therefore belong before Abre.
    form->DefineNota(empresa, Chave(numero), numero);
    form->FormShow(form);
    return *form;
  }
  void Configura(const std::string& guia, const std::string& certificado) {
    sqlengine::Binds b;
    b.set("G", sqlengine::Value::text(guia));
    b.set("C", sqlengine::Value::text(certificado));
    // Both names are written every time, so passing an empty text for one document clears whatever
    // was configured for it.
    Exec("update tavro.config_tavro set imprime_guia_transito = :g, imprime_certificado_inspecao = :c", b);
  }
  // The preview's first page, the preview closed without printing.
  QStringList Preview(TF& f, const char* foto = nullptr) {
    QStringList linhas;
    // The step runs inside the click below, while the locals it captures by reference are alive.
    // If no preview opens, the list stays empty and the caller's checks on the lines fail.
    ModalScript::push("F_PreviewMatricial", [&](TForm& p) {
      if (foto) ui::testing::picture(p, foto);
      linhas = static_cast<TF_PreviewMatricial&>(p).TextoDaPagina().split(QLatin1Char('\n'));
      return mrCancel;
    });
    f.B_Visualiza->Click();
    return linhas;
  }
  static QString Em(const QStringList& linhas, int linha, int coluna, int tamanho) {
    return linhas.value(linha - 1).mid(coluna - 1, tamanho);
  }
  QTemporaryDir pasta;
  QString arquivo;
  TF* form = nullptr;
};

QByteArray Le(const QString& caminho) {
  QFile f(caminho);
  // A file that is missing or cannot be opened reads as empty, so callers check for content before
  // they look into the bytes.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(CertificadoTest, FormShowFillsTheCompanyParametersAndTheSifByItsSetting) {
  TF& f = Abre(83001);
  // No document type is chosen at first; the user has to pick one before anything prints.
  EXPECT_EQ(f.rgTipoDocumento->ItemIndex(), -1);
  EXPECT_EQ(f.edSerie->Text(), "A");
  EXPECT_EQ(f.edGrau1->Value(), 4);
  EXPECT_EQ(f.edGrau2->Text(), "GRAUS");
  EXPECT_EQ(f.edVias->Value(), 3);
  EXPECT_TRUE(f.EdtSif->Visible());
  EXPECT_EQ(f.EdtSif->Text(), "2210");
  EXPECT_EQ(f.NomeEmpresaNFe, "Frigorífico Boi Dourado S.A.");
  ui::testing::showForm(f);
  ui::testing::picture(f, "certificado_sanitario_sif");

  // The session's company has no SIF: the box shows empty.
  Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(2); END;");
  Abre(83001);
  // The box's visibility and its value have different sources. Here the invoice is still company
  // 1's, so the box shows, while the session is company 2's, so it is empty; the next case swaps
  // the two and the box is hidden.
  EXPECT_TRUE(form->EdtSif->Visible());
  EXPECT_EQ(form->EdtSif->Text(), "");
  // A company that does not inform it: hidden with its label, and the starting values.
  Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
  Abre(83001, 2);
  EXPECT_FALSE(form->EdtSif->Visible());
  EXPECT_FALSE(form->lblSif->Visible());
  EXPECT_EQ(form->edSerie->Text(), "1");
  EXPECT_EQ(form->edVias->Value(), 3);
  ui::testing::showForm(*form);
  ui::testing::picture(*form, "certificado_sanitario_sem_sif");
}

TEST_F(CertificadoTest, SummaryGroupsTheLinesByDescriptionWithTheCertificateTextsAndTotals) {
  TF& f = Abre(83001);
  // The summary is opened on its own with the invoice's key, without printing, so its rows can be
  // checked apart from the layout.
  f.Q_Relatorio->ParamByName(QStringLiteral("NOTA_SAIDA")).SetAsFloat(Chave(83001));
  f.Q_Relatorio->Open();
  ASSERT_EQ(f.Q_Relatorio->RecordCount(), 2);
  TQuery& q = *f.Q_Relatorio;
  EXPECT_EQ(q.FieldByName("DESCRICAO")->AsString(), "CARNE BOVINA DESOSSADA RESFRIADA");
  EXPECT_EQ(q.FieldByName("QUANTIDADE")->AsFloat(), 50);
  // This row weighs 1013.5 of the 1511.75 checked below as the total, which leaves 498.25 for the
  // second description.
  EXPECT_DOUBLE_EQ(q.FieldByName("PESO")->AsFloat(), 1013.5);
  EXPECT_EQ(q.FieldByName("NATUREZA_VOLUME")->AsString(), "CAIXAS");
  EXPECT_EQ(q.FieldByName("NOTAS")->AsString(), "83001");
  EXPECT_EQ(q.FieldByName("MARCA")->AsString(), "BOI DOURADO");
  EXPECT_EQ(q.FieldByName("SIF")->AsString(), "2210");
  // Not a sum of the QUANTIDADE column, which is already 50 on this row; for this invoice it is 2.
  EXPECT_EQ(q.FieldByName("QUANTIDADE_TOTAL")->AsInteger(), 2);
  EXPECT_DOUBLE_EQ(q.FieldByName("PESO_TOTAL")->AsFloat(), 1511.75);
  // The invoice has one customer, so the row's consignee equals the first one; VerificaDiversos
  // relies on that comparison.
  EXPECT_EQ(q.FieldByName("CONSIGNATARIO")->AsString(), q.FieldByName("CONSIGNATARIO_INI")->AsString());
  q.Next();
  EXPECT_EQ(q.FieldByName("DESCRICAO")->AsString(), "Costela Bovina Congelada");  // no certificate text
  // The product-and-SIF text leads with that column.
  f.Q_RelatorioProdutoSIF->ParamByName(QStringLiteral("NOTA_SAIDA")).SetAsFloat(Chave(83001));
  f.Q_RelatorioProdutoSIF->Open();
  // The column is read by position, since what matters here is that it comes first in the result.
  EXPECT_EQ(f.Q_RelatorioProdutoSIF->Fields().Fields(0)->FieldName(), "CODIGO_PRODUTO_SIF");
  EXPECT_EQ(f.Q_RelatorioProdutoSIF->Fields().Fields(0)->AsString(), "8301/2210");
  // FindField gives null for a column the result does not have, so the absence can be tested
  // without an exception.
  EXPECT_FALSE(f.Q_RelatorioProdutoSIF->FindField("DATA_EMISSAO"));
}

TEST_F(CertificadoTest, ChecksBeforePrintingEndWithTheirBoxes) {
  TF& f = Abre(83004);
  // The two refusals come in this order: the document type first, then the products, which invoice
  // 83004 does not have. One is reached from the preview button and the other from the print
  // button, so both buttons run the checks.
  ui.expectBox(QStringLiteral("Informe o tipo de Documento para imprimir!"), mrOk);
  f.B_Visualiza->Click();
  f.rgTipoDocumento->SetItemIndex(0);
  ui.expectBox(QStringLiteral("Não há produtos para imprimir!"), mrOk);
  f.B_Imprime->Click();
  // The refusal comes before the device is written, so no file appears.
  EXPECT_FALSE(QFile::exists(arquivo));
}

TEST_F(CertificadoTest, GeometryOfEveryLayoutByDocumentAndRoutineName) {
  using G = TGeometriaCertificado;
  // The number is padded to two digits, so guia(1) is ImprimeGuiaTransito01 and guia(11) is
  // ImprimeGuiaTransito11.
  const auto guia = [](int n) { return QStringLiteral("ImprimeGuiaTransito%1").arg(n, 2, 10, QLatin1Char('0')); };
  const auto cert = [](int n) { return QStringLiteral("ImprimeCertificadoSanitario%1").arg(n, 2, 10, QLatin1Char('0')); };
  // Each geometry gives lines, columns, lines per inch and characters per inch. A name that is not
  // one of the document's own falls back to its default: 44 by 136 for a guide, even with a
  // certificate's name, and 44 by 142 for a certificate, even with a guide's. The edible flag
  // changes guide 11, from 44 by 136 to 63 by 140 at 8 lines per inch, but guide 12 with the flag
  // set keeps 44 by 136.
  const struct {
    TF::TDocumento doc;
    QString rotina;
    int comestivel;
    G g;
  } casos[] = {
      {TF::dcGuia, "OutraRotina", 0, {44, 136, 6, 17}},  {TF::dcGuia, guia(1), 0, {51, 136, 6, 17}},
      {TF::dcGuia, guia(2), 0, {57, 155, 8, 20}},        {TF::dcGuia, guia(3), 0, {57, 155, 8, 20}},
      {TF::dcGuia, guia(4), 0, {57, 155, 8, 20}},        {TF::dcGuia, guia(5), 0, {44, 136, 6, 20}},
      {TF::dcGuia, guia(6), 0, {64, 160, 8, 17}},        {TF::dcGuia, guia(7), 0, {51, 136, 6, 17}},
      {TF::dcGuia, guia(8), 0, {48, 133, 6, 17}},        {TF::dcGuia, guia(9), 0, {64, 133, 8, 17}},
      {TF::dcGuia, guia(10), 0, {48, 136, 6, 17}},       {TF::dcGuia, guia(11), 1, {63, 140, 8, 17}},
      {TF::dcGuia, guia(11), 0, {44, 136, 6, 17}},       {TF::dcGuia, guia(12), 1, {44, 136, 6, 17}},
      {TF::dcGuia, cert(1), 0, {44, 136, 6, 17}},        {TF::dcCertificado, "", 0, {44, 142, 6, 17}},
      {TF::dcCertificado, cert(1), 0, {51, 142, 6, 17}}, {TF::dcCertificado, cert(2), 0, {51, 142, 6, 17}},
      {TF::dcCertificado, cert(3), 0, {57, 155, 8, 20}}, {TF::dcCertificado, cert(7), 0, {57, 155, 8, 20}},
      {TF::dcCertificado, cert(8), 0, {64, 160, 8, 17}}, {TF::dcCertificado, cert(9), 0, {48, 133, 6, 17}},
      {TF::dcCertificado, cert(10), 0, {64, 133, 8, 17}}, {TF::dcCertificado, cert(11), 0, {44, 136, 6, 17}},
      {TF::dcCertificado, cert(12), 0, {48, 136, 6, 17}}, {TF::dcCertificado, guia(3), 0, {44, 142, 6, 17}},
  };
  for (const auto& c : casos) EXPECT_EQ(TF::Geometria(c.doc, c.rotina, c.comestivel), c.g) << c.rotina.toStdString();
}

TEST_F(CertificadoTest, GuideLayout11ReadsTheEdibleFlagAndSetsTheDevicePage) {
  int linhas = 0;
  // The routine stores the page length it finds while it runs, which shows that the device was
  // given its geometry before the routine was called.
  RegistraRotinaCertificado("ImprimeGuiaTransito11", [&](TF& f) { linhas = f.RDprint1->Texto().Lines(); });
  Configura("ImprimeGuiaTransito11", "");
  TF& f = Abre(83001);
  f.rgTipoDocumento->SetItemIndex(0);
  Preview(f);
  // Invoice 83001 has edible goods, so layout 11 takes 63 lines of 140 columns; 83003 below has
  // none and drops to 44 lines.
  EXPECT_EQ(f.layout_comestivel, 1);
  EXPECT_EQ(linhas, 63);
  EXPECT_EQ(f.RDprint1->Texto().Columns(), 140);
  Abre(83003);  // inedible goods only
  form->rgTipoDocumento->SetItemIndex(0);
  Preview(*form);
  EXPECT_EQ(form->layout_comestivel, 0);
  EXPECT_EQ(linhas, 44);
  EXPECT_EQ(form->RDprint1->Texto().LinesPerInch(), 6);
  // The registered routine refers to linhas, a local of this test, so it must not stay registered
  // after the test ends.
  RemoveRotinaCertificado("ImprimeGuiaTransito11");
}

TEST_F(CertificadoTest, AnUnregisteredRoutineGivesTheDocumentsBoxAndClosesTheDevice) {
  // Neither name is registered, the second also having blanks around it. Each document type
  // answers with a message of its own.
  Configura("ImprimeGuiaTransitoXX", "  Nenhuma  ");
  TF& f = Abre(83001);
  f.rgTipoDocumento->SetItemIndex(0);
  ui.expectBox(QStringLiteral("Não foi possível executar a impressão da(s) guia(s) de transito!"), mrOk);
  f.B_Imprime->Click();
  // The device must be closed after a failed run too, or the next attempt on the same dialog would
  // start on an open one.
  EXPECT_FALSE(f.RDprint1->Aberto());
  f.rgTipoDocumento->SetItemIndex(1);
  ui.expectBox(QStringLiteral("Não foi possível executar a impressão do(s) certificado(s) sanitário!"), mrOk);
  f.B_Imprime->Click();
  EXPECT_FALSE(f.RDprint1->Aberto());
}

TEST_F(CertificadoTest, TotalsBlockAtItsPlacesForBothBillingMethodsAndCompanyData) {
  struct Caso {
    const char* metodo;
    int dados;
    std::vector<std::tuple<int, int, QString>> itens;  // line, column, text
    std::vector<QString> ausentes;
  };
  const Caso casos[] = {
      {"METODO_A", 1,
       {{23, 32, "83002"}, {23, 60, "A"}, {23, 113, "4 GRAUS"}, {26, 37, "Campo Grande - MS"},
        {27, 33, "ESTABELECIMENTO SOB INSPECAO FEDERAL"}, {28, 47, "INSPECAO FEDERAL"},
        {29, 39, "Rodoviario - CAMINHAO"}, {30, 100, "L-778"}, {31, 87, "03"}},
       {}},
      {"METODO_A", 0, {{29, 35, "CAMINHAO"}}, {"INSPECAO FEDERAL - S.I.F.", "Rodoviario"}},
      {"METODO_C", 0,
       {{23, 24, "83002"}, {23, 44, "A"}, {23, 103, "4 GRAUS"}, {26, 31, "Campo Grande - MS"},
        {26, 95, "Frigorifico Boi Dourado"}, {28, 97, "Frigorifico Boi Dourado"}, {29, 28, "CAMINHAO"},
        {30, 89, "L-778"}, {31, 79, "03"}},
       {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.metodo) + " " + std::to_string(c.dados));
    Exec(std::string("update tavro.config_tavro set calculo_faturamento = '") + c.metodo + "'");
    Exec("update tavro_ven.parametros set imprime_dados_certificado = " + std::to_string(c.dados) +
         " where codigo_empresa = 1");
    // Both routines are configured, but the second radio item picks the certificate, so it is
    // layout 03 that places the lines checked here.
    Configura("ImprimeGuiaTransito01", "ImprimeCertificadoSanitario03");
    TF& f = Abre(83002);
    f.rgTipoDocumento->SetItemIndex(1);
    f.edNumeroLacre->SetText("L-778");
    f.edMeioTransporte->SetText("CAMINHAO");
    const QStringList p = Preview(f);
    for (const auto& [linha, coluna, texto] : c.itens)
      EXPECT_EQ(Em(p, linha, coluna, int(texto.size())), texto) << linha << "/" << coluna << ": " << p.value(linha - 1).toStdString();
    // Absent texts are searched for in the whole page, not just at the place where they would
    // stand.
    for (const QString& t : c.ausentes) EXPECT_FALSE(p.join('\n').contains(t)) << t.toStdString();
    // The weight total of both lines, right-aligned in 15 at the method's column.
    const int col = QString(c.metodo) == "METODO_C" ? 66 : 76;
    // The number takes 9 characters, so 6 blanks precede it in the field of 15. It ends at column
    // 80 under METODO_C (66 + 14) and at column 90 under METODO_A (76 + 14).
    EXPECT_EQ(Em(p, 23, col, 15), "      1.000,000");
  }
}

// The layout variants, run as an installation's routines are: under both billing methods and
// with or without the company data, the fixed texts and the establishment of origin are not cut
// by the text after them, and each fixed text is printed once. (Under "METODO_C" A2's line 28
// holds the consignee at column 99, which the establishment of origin reaches.)
TEST_F(CertificadoTest, TheLayoutVariantsPrintEachTextOnceInAPlaceOfItsOwn) {
  // Each variant is a method of the dialog that prints its totals block, kept as a member pointer
  // so that one loop can run them all. linhaData is the line on which that variant prints the
  // date.
  const struct {
    const char* variante;
    void (TF::*totais)();
    int desloca, linhaData;
  } variantes[] = {{"A", &TF::ImprimeTotaisGuiaTransitoA, 0, 34},
                   {"A2", &TF::ImprimeTotaisGuiaTransitoA2, 1, 34},
                   {"B", &TF::ImprimeTotaisGuiaTransitoB, 15, 51},
                   {"C", &TF::ImprimeTotaisGuiaTransitoC, 1, 35}};
  // The stored name is stripped of accents as the printer does with its text; otherwise the prefix
  // comparisons below would miss an accented name.
  const QString origem = rpt::TextPrinter::RemoveAccents(QString::fromStdString(
      Scalar("select estabelecimento_origem from tavro_fis.empresa where codigo_empresa = 1").asText()));
  for (const auto& v : variantes) {
    // All variants run under the same routine name, so the previous one is removed before the next
    // is registered. The routine is nothing but the totals method, which keeps the item lines out
    // of the counts.
    RemoveRotinaCertificado("ImprimeGuiaTransito02");
    RegistraRotinaCertificado("ImprimeGuiaTransito02", [&v](TF& f) { (f.*v.totais)(); });
    Configura("ImprimeGuiaTransito02", "");
    for (const char* metodo : {"METODO_A", "METODO_C"})
      for (int dados : {0, 1}) {
        SCOPED_TRACE(std::string(v.variante) + " " + metodo + " " + std::to_string(dados));
        Exec(std::string("update tavro.config_tavro set calculo_faturamento = '") + metodo + "'");
        Exec("update tavro_ven.parametros set imprime_dados_certificado = " + std::to_string(dados) +
             " where codigo_empresa = 1");
        TF& f = Abre(83002);
        f.rgTipoDocumento->SetItemIndex(0);
        f.edHoraLacre->SetText("10:30");
        f.edNumeroLacre->SetText("L-778");
        f.edMeioTransporte->SetText("CAMINHAO");
        Preview(f);
        // The page is read from the printer's own text, not from the preview's lines, because it
        // keeps each segment as it was asked for, including one that a later text covers.
        const rpt::TextPrinter& t = f.RDprint1->Texto();
        ASSERT_EQ(t.PageCount(), 1);
        std::map<QString, int> vezes;
        // Two views of the same line are compared: the segments as the routine sent them, and the
        // placed texts as they end up after overlaps. A segment that was cut has no placed text
        // with both its column and its full wording.
        for (const auto& [linha, textos] : t.Pages()[0].lines) {
          const auto postos = t.PlacedLine(0, linha);
          for (const rpt::TextSegment& s : textos) {
            // Counted by exact wording over the whole page, so a text printed twice on different
            // lines is noticed as well.
            ++vezes[s.text];
            const bool fixo = s.text.startsWith(QStringLiteral("ESTABELECIMENTO SOB")) ||
                              s.text.startsWith(QStringLiteral("INSPECAO FEDERAL")) || s.text.startsWith(origem);
            // A under "METODO_C" keeps the places the guide's layout gives it on line 26.
            if (!fixo || (QString(v.variante) == "A" && QString(metodo) == "METODO_C")) continue;
            if (QString(v.variante) == "A2" && QString(metodo) == "METODO_C" && s.text.startsWith(origem)) continue;
            const bool inteiro = std::any_of(postos.begin(), postos.end(), [&](const rpt::PlacedText& p) {
              return p.column == s.column && p.text == s.text;
            });
            EXPECT_TRUE(inteiro) << linha << "/" << s.column << " cut: " << s.text.toStdString();
          }
        }
        const QString estab = QStringLiteral("ESTABELECIMENTO SOB INSPECAO FEDERAL");
        // Variant C joins the two fixed texts into one, so the short form must not occur alone
        // there.
        if (QString(v.variante) == "C") {
          EXPECT_EQ(vezes[estab], 0);
          EXPECT_EQ(vezes[estab + " - INSPECAO FEDERAL - S.I.F."], 1);
        } else {
          EXPECT_EQ(vezes[estab], 1);
        }
        // With the company data the text may appear once as a segment of its own; without it, not
        // at all.
        EXPECT_LE(vezes[QStringLiteral("INSPECAO FEDERAL - S.I.F.")], dados);
        // The establishment of origin: A2 on its own column of line 28; B on line 43 with its SIF
        // only without the company data.
        int comOrigem = 0;
        // Matched by prefix, because variant B adds the SIF number after the establishment's name.
        for (const auto& [texto, n] : vezes)
          if (texto.startsWith(origem)) {
            comOrigem += n;
            if (QString(v.variante) == "B") EXPECT_EQ(texto, origem + "- S.I.F 2210");
          }
        const int esperado = QString(v.variante) == "A2" ? 1
                             : QString(v.variante) == "B" ? 1 - dados
                             : QString(v.variante) == "A" && QString(metodo) == "METODO_C" ? 1 : 0;
        // The expected count is 1 for A2 in every case, 1 for B only without the company data, 1
        // for A only under METODO_C and 0 for C.
        EXPECT_EQ(comOrigem, esperado);
        // The date on its line; "DIVERSOS" (when printed) at column 96 under both methods.
        const bool aC = QString(v.variante) == "A" && QString(metodo) == "METODO_C";
        // Variant A under METODO_C prints its date one line higher, on 33 instead of 34; the
        // others keep the line from the table.
        const auto data = t.Pages()[0].lines.find(v.linhaData - (aC ? 1 : 0));
        ASSERT_NE(data, t.Pages()[0].lines.end());
        EXPECT_TRUE(std::any_of(data->second.begin(), data->second.end(),
                                [](const rpt::TextSegment& s) { return s.text == QStringLiteral("2026") || s.text.size() == 4; }));
      }
  }
  // The last variant's routine points into this test's local table, so it is removed before the
  // table goes.
  RemoveRotinaCertificado("ImprimeGuiaTransito02");
}

TEST_F(CertificadoTest, VerificaDiversosAndRemoveChar) {
  TF& f = Abre(83002);
  f.Q_Relatorio->ParamByName(QStringLiteral("NOTA_SAIDA")).SetAsFloat(Chave(83002));
  f.Q_Relatorio->Open();
  // One customer: nothing differs from the first values.
  f.Consignatario_Ini = f.Q_Relatorio->FieldByName("CONSIGNATARIO_INI")->AsString();
  // The test supplies the first consignee and destination itself, and VerificaDiversos compares
  // the query's values with them.
  f.Destino_Ini = f.Q_Relatorio->FieldByName("DESTINO_INI")->AsString();
  f.VerificaDiversos();
  EXPECT_TRUE(f.ChecouDiversos);
  EXPECT_FALSE(f.ImprimeDiversos);
  // Several customers and cities: the first check sets it, later ones only keep the last values.
  f.ChecouDiversos = false;
  // Both first values now differ from the invoice's, which is the condition for printing
  // "DIVERSOS".
  f.Consignatario_Ini = "ACOUGUE A";
  f.Destino_Ini = "Dourados - MS";
  f.VerificaDiversos();
  EXPECT_TRUE(f.ImprimeDiversos);
  // ChecouDiversos is still set from the call above, so this counts as a later check, and the
  // first values now equal the last ones. The flag cleared by hand has to stay cleared.
  f.Consignatario_Ini = f.Consignatario_Fim;
  f.Destino_Ini = f.Destino_Fim;
  f.ImprimeDiversos = false;
  f.VerificaDiversos();
  EXPECT_FALSE(f.ImprimeDiversos);
  // Only one of the two differing is not enough.
  f.ChecouDiversos = false;
  f.Consignatario_Ini = "ACOUGUE A";
  f.VerificaDiversos();
  EXPECT_FALSE(f.ImprimeDiversos);

  // Each line-break character becomes one blank and the ends are trimmed: "\r\n" leaves two blanks
  // between the first lines, and a single "\n" leaves one.
  EXPECT_EQ(TF::RemoveChar("  linha 1\r\nlinha 2\nlinha 3  "), "linha 1  linha 2 linha 3");
  EXPECT_EQ(TF::RemoveChar(""), "");
}

// The guide previewed: the routine's lines and the totals block at their places, against a
// golden page; the certificate printed to the device's file.
TEST_F(CertificadoTest, GuidePreviewEqualsTheGoldenPageAndTheCertificatePrintsToTheDevice) {
  // The billing method moves the totals block, so it is fixed here to keep the page comparable
  // with the stored one.
  Exec("update tavro.config_tavro set calculo_faturamento = 'METODO_A'");
  TF& f = Abre(83001);
  f.rgTipoDocumento->SetItemIndex(0);
  f.edHoraLacre->SetText("10:30");
  f.edNumeroLacre->SetText("L-1001");
  f.edMeioTransporte->SetText("CARRETA");
  const QStringList pagina = Preview(f, "certificado_guia_preview");
  ASSERT_GE(pagina.size(), 34);
  EXPECT_EQ(Em(pagina, 10, 5, 32), "CARNE BOVINA DESOSSADA RESFRIADA");
  const QString golden = QStringLiteral(TAVRO_SOURCE_ROOT "/tests/module/printing/golden/guia_transito_01.txt");
  const QString texto = pagina.join('\n');
  // With the variable set, the page just produced becomes the new golden text, and the comparison
  // below then holds by construction. The file is closed at the end of the block, before it is
  // read again.
  if (qEnvironmentVariableIsSet("TAVRO_UPDATE_GOLDEN")) {
    QFile g(golden);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(texto.toUtf8());
  }
  EXPECT_EQ(texto, QString::fromUtf8(Le(golden))) << "the preview differs from " << golden.toStdString();
  EXPECT_FALSE(QFile::exists(arquivo));  // the preview was left without printing

  // From here on f refers to a deleted dialog, so the certificate goes through form.
  Abre(83002);
  form->rgTipoDocumento->SetItemIndex(1);
  form->B_Imprime->Click();
  const QByteArray bytes = Le(arquivo);
  ASSERT_FALSE(bytes.isEmpty());
  EXPECT_TRUE(bytes.contains("SEBO BOVINO INDUSTRIAL"));
  EXPECT_TRUE(bytes.contains("CARNE BOVINA DESOSSADA RESFRIADA"));
  int folhas = 0;
  // Decoding the bytes also counts the sheets, so a stray page feed would show up as a second one.
  teste::DecodificaMatricial(bytes, &folhas);
  EXPECT_EQ(folhas, 1);
  EXPECT_EQ(form->RDprint1->Texto().Lines(), 57);  // certificate layout 03
  EXPECT_EQ(bytes.mid(7, 3), QByteArray("\x1bM\x0f"));  // 20 characters per inch
}

// Where the paper gets each text: read back from the device's bytes, a text at column c of a
// page of pitch P starts (c - 1)/P inch from the margin, whatever the font before it.
TEST_F(CertificadoTest, ThePaperPutsEachTextAtItsColumnOfThePagesPitch) {
  // Fixed because "4 GRAUS" stands at column 113 under this method and at 103 under the other.
  Exec("update tavro.config_tavro set calculo_faturamento = 'METODO_A'");
  // The distances are worked out from the column and the pitch: column 5 at 17 characters per inch
  // is 4/17, about 0.235 inch, and column 113 at 20 per inch is 112/20, or 5.6 inches. The guide's
  // cases expect the 17-per-inch command in the job's first bytes, the certificate's the
  // 20-per-inch one.
  const struct {
    int nota, tipo;
    QByteArray pitch;
    const char* texto;
    int linha;
    double polegadas;
  } casos[] = {
      {83001, 0, QByteArray("\x1bP\x0f"), "CARNE BOVINA DESOSSADA RESFRIADA", 10, 4.0 / 17},
      {83001, 0, QByteArray("\x1bP\x0f"), "Costela Bovina Congelada", 11, 4.0 / 17},
      {83002, 1, QByteArray("\x1bM\x0f"), "4 GRAUS", 0, 112.0 / 20},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    // The file of the case before is removed, so a job that was never written cannot pass on old
    // bytes.
    QFile::remove(arquivo);
    TF& f = Abre(c.nota);
    f.rgTipoDocumento->SetItemIndex(c.tipo);
    f.edHoraLacre->SetText("10:30");
    f.edNumeroLacre->SetText("L-1001");
    f.edMeioTransporte->SetText("CARRETA");
    f.B_Imprime->Click();
    const QByteArray bytes = Le(arquivo);
    EXPECT_EQ(bytes.mid(7, 3), c.pitch);
    const auto papel = teste::DecodificaMatricial(bytes);
    const teste::TextoNoPapel* t = teste::AchaNoPapel(papel, QString::fromLatin1(c.texto), c.linha);
    ASSERT_NE(t, nullptr);
    // The text found on the paper may run on after the expected words, so only its start is
    // compared.
    EXPECT_TRUE(t->texto.startsWith(QString::fromLatin1(c.texto))) << t->texto.toStdString();
    // Half a column is allowed, about 0.029 inch at 17 per inch and 0.025 at 20, so a text one
    // column off already fails.
    EXPECT_NEAR(t->polegada, c.polegadas, 0.5 / (c.tipo == 0 ? 17 : 20));
  }
}

TEST_F(CertificadoTest, TheSelectionOpensTheDialogOncePerNFeAndReleasesIt) {
  TQuery sel;
  sel.SetDatabaseName(QStringLiteral("Data_Base"));
  // The ORDER BY fixes the sequence in which the dialogs open, which the list compared at the end
  // depends on.
  sel.SQL().SetText(QStringLiteral("SELECT CODIGO_EMPRESA, SEQUENCIAL_NOTA, NUMERO_DOCUMENTO FROM TAVRO_NFE.NOTA_FISCAL "
                                   "WHERE NUMERO_DOCUMENTO IN (83001, 83002) AND ORIGEM = 'A' ORDER BY NUMERO_DOCUMENTO"));
  sel.Open();
  // Filled by the scripted steps, one for each of the two rows; the dialog is reached through its
  // global while it shows.
  QList<double> notas;
  for (int i = 0; i < 2; ++i)
    ModalScript::push("F_Rel_Nota_Avulsa_Certificado_Inspecao", [&](TForm& f) {
      EXPECT_EQ(&f, F_Rel_Nota_Avulsa_Certificado_Inspecao);
      notas << static_cast<TF&>(f).NumeroNota;
      return mrOk;
    });
  ImprimeCertificadosSelecao(sel);
  EXPECT_EQ(notas, (QList<double>{83001, 83002}));
  // The global is null again after the last row, so no dialog outlives the selection.
  EXPECT_EQ(F_Rel_Nota_Avulsa_Certificado_Inspecao, nullptr);
}

// The road from the manager: "Certificados" on the company's authorised NF-e, against the fake
// document server; the dialog shows for it, the guide previewed and the certificate printed.
class CertificadoGerenciadorTest : public CertificadoTest {
protected:
  void SetUp() override {
    CertificadoTest::SetUp();
    // The fake server's own port is written to the company's parameters, so the manager calls it
    // instead of a real service. The base SetUp has to come first, since it prepares the database
    // being updated.
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    // The mode request is answered under both spellings of its query, which differ only in upper
    // and lower case.
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    // The expiry date lies decades after the demo's day in 2026.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
  }
  void TearDown() override {
    delete F_eDoc;
    CertificadoTest::TearDown();
  }
  // The manager on the NF-e of that number; `passo` acts in the certificate dialog.
  void Certificados(int numero, std::function<void(TF&)> passo) {
    // The manager works on the NF-e's own id, so it is looked up from the document number among
    // the notes of origin 'A'.
    const int id = int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where origem = 'A' and numero_documento = " +
                              std::to_string(numero)).asInt());
    // Shows that the certificate dialog really opened; without it, a button that did nothing would
    // skip the checks in passo unnoticed.
    bool dialogo = false;
    ModalScript::push("F_eDoc", [&](TForm& f) {
      auto& m = static_cast<TF_eDoc&>(f);
      EXPECT_TRUE(m.btnCertificados->Visible());
      // Scripted inside the manager's step, because the dialog opens only from the button clicked
      // there. The two modal forms are nested, and the inner one closes before the outer returns
      // mrOk.
      ModalScript::push("F_Rel_Nota_Avulsa_Certificado_Inspecao", [&](TForm& d) {
        dialogo = true;
        EXPECT_EQ(d.Caption(), "Parâmetros de Impressão do Certificado / Guia");
        passo(static_cast<TF&>(d));
        return mrOk;
      });
      m.btnCertificados->Click();
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    // Returns after the manager has closed, so dialogo and the locals captured by passo can be
    // read straight afterwards.
    g->gerenciarNFe(id);
    EXPECT_TRUE(dialogo);
    EXPECT_EQ(F_Rel_Nota_Avulsa_Certificado_Inspecao, nullptr);  // released after its showing
  }
  // A member, so it already has its port when SetUp asks for it and answers until the test object
  // is destroyed.
  tavrotest::FakeEdocServer servidor;
};

TEST_F(CertificadoGerenciadorTest, CertificadosPreviewsTheGuideAndPrintsTheCertificate) {
  QStringList guia;
  Certificados(83001, [&](TF& d) {
    EXPECT_EQ(d.NumeroNota, 83001);
    // The first attempt has no type chosen and must end in the box; the same dialog then goes on
    // to preview the guide.
    ui.expectBox(QStringLiteral("Informe o tipo de Documento para imprimir!"), mrOk);
    d.B_Visualiza->Click();
    // A real click near the left edge of the first option, so the choice passes through the widget
    // as a user's would rather than through SetItemIndex.
    QTest::mouseClick(d.rgTipoDocumento->ButtonWidget(0), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(d.rgTipoDocumento->ItemIndex(), 0);
    guia = Preview(d);
  });
  ASSERT_GE(guia.size(), 34);
  EXPECT_EQ(Em(guia, 10, 5, 32), "CARNE BOVINA DESOSSADA RESFRIADA");
  EXPECT_EQ(Em(guia, 23, 32, 5), "83001");
  Certificados(83002, [&](TF& d) {
    d.rgTipoDocumento->SetItemIndex(1);
    d.B_Imprime->Click();
  });
  const QByteArray bytes = Le(arquivo);
  EXPECT_TRUE(bytes.contains("SEBO BOVINO INDUSTRIAL"));
  EXPECT_TRUE(bytes.contains("83002"));
}

// With no device set, as the demo ships, the job goes to the user's private temporary folder as a
// new file: a link planted under the default name, in the shared folder or in the private one,
// never carries the job to its target. Read back, the totals block sits at the places of a
// 20-cpi page.
TEST_F(CertificadoGerenciadorTest, TheDefaultDeviceFileIsPrivateAndNeverWrittenThroughALink) {
  // Takes back the device path that SetUp configured, so the job falls to the default file name.
  Exec("update tavro.config_tavro set dispositivo_matricial = null");
  const QString privada = QDir(PrivateTempDirectory()).filePath(QStringLiteral("tavro_matricial.prn"));
  const QString compartilhada = QDir(QDir::tempPath()).filePath(QStringLiteral("tavro_matricial.prn"));
  // If both paths were the same, the two rounds below would test one place twice.
  ASSERT_NE(privada, compartilhada);
  const QString alvo = pasta.filePath(QStringLiteral("alvo.txt"));
  for (const QString& link : {compartilhada, privada}) {
    SCOPED_TRACE(link.toStdString());
    // Both names are cleared in each round, so only the link planted below is present. Removing a
    // link deletes the link itself, not the file it points to.
    QFile::remove(privada);
    QFile::remove(compartilhada);
    {
      // The target gets known content before each round, and the inner block closes it so that the
      // text is on disk before the link is made.
      QFile a(alvo);
      ASSERT_TRUE(a.open(QIODevice::WriteOnly | QIODevice::Truncate));
      a.write("do teste");
    }
    ASSERT_TRUE(QFile::link(alvo, link));
    Certificados(83002, [&](TF& d) {
      d.rgTipoDocumento->SetItemIndex(1);
      d.B_Imprime->Click();
    });
    // Unchanged content shows that nothing was written through the link, whichever of the two
    // names carried it.
    EXPECT_EQ(Le(alvo), QByteArray("do teste"));
    // Where the link stood under the private name, a regular file has taken its place.
    EXPECT_FALSE(QFileInfo(privada).isSymLink());
    if (link == compartilhada) EXPECT_TRUE(QFileInfo(compartilhada).isSymLink());  // left as found
    const QByteArray bytes = Le(privada);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes.mid(7, 3), QByteArray("\x1bM\x0f"));
    const auto papel = teste::DecodificaMatricial(bytes);
    const teste::TextoNoPapel* graus = teste::AchaNoPapel(papel, QStringLiteral("4 GRAUS"));
    ASSERT_NE(graus, nullptr);
    // "4 GRAUS" belongs at column 113 of a 20-per-inch page, 5.6 inches from the margin; 0.025 is
    // half a column.
    EXPECT_NEAR(graus->polegada, 112.0 / 20, 0.025);
    if (link == privada) ui::testing::keep(teste::DesenhaPapel(papel), "certificado_03_papel");
    // Nothing else is left in the private folder under the default name's prefix.
    const QStringList restos =
        QDir(PrivateTempDirectory()).entryList({QStringLiteral("tavro_matricial.prn.*")}, QDir::Files | QDir::System);
    // The pattern asks for something after the default name, so the job's own file does not match,
    // only leftovers beside it.
    EXPECT_TRUE(restos.isEmpty()) << restos.join(',').toStdString();
  }
}

// A device that cannot be written: the reason in Portuguese, and no partial file under the
// default name.
TEST(DispositivoMatricial, AFolderThatCannotBeWrittenLeavesNoPartialFile) {
  QTemporaryDir dir;
  // The folders in this path are never created, so opening the file fails for any user, which a
  // permission bit would not ensure for an administrator.
  const QString caminho = dir.filePath(QStringLiteral("nao/existe/tavro_matricial.prn"));
  QString erro;
  EXPECT_FALSE(rpt::SendRawAsNewFile(QByteArray("abc"), caminho, &erro));
  EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível gravar em "))) << erro.toStdString();
  // The same path is tried through the printer object: where the lower call returns false and
  // fills a message, Imprimir throws an exception whose text starts with the printer's own
  // sentence.
  TRDprint rd;
  rd.PortaComunicacao = caminho;
  rd.Abrir();
  rd.ImpF(1, 1, QStringLiteral("x"), TRDprint::normal);
  rd.Cancelar();
  try {
    rd.Imprimir();
    // Reached only when Imprimir returns normally, so a missing exception counts as a failure.
    ADD_FAILURE() << "no refusal";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Não foi possível imprimir na matricial: "))) << e.Message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(caminho));
}

}  // namespace
