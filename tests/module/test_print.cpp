// The print bases as their screens use them: a second click ignored while the first runs,
// and the exports of a dataset or a report to a workbook, a CSV file and a PDF file, also
// through the export dialog.
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>

#include <gtest/gtest.h>

#include "module/framework/C_Print_Form.h"
#include "module/framework/C_Print_Form5.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_RelatorioExportar.h"
#include "platform/files/Shell.h"
#include "platform/files/Zip.h"
#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "test_print_fixtures.h"

using printtest::MemoryRows;
using ui::testing::ModalScript;
using ui::testing::ScriptedUi;

namespace {

// Runs the print bases and the export routines against real files and reads the results back. Each
// test queues the answers to message boxes and modal dialogs before making the call that raises
// them, because that call returns after they have been answered. Rows supplies the shared dataset
// and Cells turns a written workbook into a map that can be compared. The Exports fixture replaces
// the shell runner, so opening a finished file is recorded as a command line instead of starting a
// program.
const QString kOverwrite = QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString kDone = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
const QString kExported = QStringLiteral("Relatório exportado com sucesso");

// A report screen whose print routine asks something in a modal dialog.
template <class Base>
class TTelaRelatorio : public Base {
public:
  // The this-> is required: Base is a template parameter, so a bare DoCreate would not be looked
  // up in it.
  TTelaRelatorio() : Base(nullptr) { this->DoCreate(); }
  void B_ImprimeClick(TObject*) override {
    // Counted before the possible throw, so a failed run shows up in the total as well.
    ++prints;
    if (fail) throw Exception("falhou");
    TForm dialog;
    // The name is what ties this dialog to the script pushed under "F_Opcoes".
    dialog.SetName("F_Opcoes");
    dialog.ShowModal();
  }
  int prints = 0;
  bool fail = false;
};

// Presses the buttons again from inside the first click, while its dialog is still up, and checks
// that the routine ran once. Works on either base, since both have B_Imprime, B_Visualiza and
// BotaoClicado.
template <class Base>
void SecondClickIsIgnoredWhileTheFirstRuns() {
  ScriptedUi ui;
  TTelaRelatorio<Base> tela;
  // This script runs inside ShowModal, with the first B_ImprimeClick still on the stack. The two
  // clicks therefore arrive re-entrantly; without the guard they would raise prints above 1.
  ModalScript::push("F_Opcoes", [&](TForm&) {
    EXPECT_TRUE(tela.BotaoClicado);
    tela.B_Imprime->Click();
    tela.B_Visualiza->Click();
    return mrOk;
  });
  tela.B_Imprime->Click();
  EXPECT_EQ(tela.prints, 1);
  EXPECT_FALSE(tela.BotaoClicado);

  // A failing routine still frees the buttons.
  tela.fail = true;
  EXPECT_THROW(tela.B_Imprime->Click(), Exception);
  EXPECT_FALSE(tela.BotaoClicado);
  // The second throw is the real proof that the flag was released: had BotaoClicado stayed set,
  // this click would be ignored and nothing would be raised.
  EXPECT_THROW(tela.B_Imprime->Click(), Exception);
  // One successful run plus two failing ones.
  EXPECT_EQ(tela.prints, 3);
}

TEST(PrintForm, SecondClickIsIgnoredWhileTheFirstRunsOnBothBases) {
  SecondClickIsIgnoredWhileTheFirstRuns<TF_Print_Form>();
  SecondClickIsIgnoredWhileTheFirstRuns<TF_Print_Form5>();
}

template <class Base>
struct EnterCase {
  // Builds edit, memo, edit in that order and presses Enter twice. The first press must reach the
  // memo on both bases; the second either stays there or moves on to the last edit, according to
  // memoKeepsEnter.
  static void Run(bool memoKeepsEnter) {
    Base form(nullptr);
    form.DoCreate();
    auto* first = new TEdit(&form);
    first->SetParent(&form);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    auto* last = new TEdit(&form);
    last->SetParent(&form);
    ui::testing::showForm(form);
    first->SetFocus();
    ui::testing::pressKey(*first, Qt::Key_Return);
    EXPECT_EQ(form.ActiveControl(), memo);
    ui::testing::pressKey(*memo, Qt::Key_Return);
    // The cast gives both branches a common type; TMemo* and TEdit* have none of their own.
    EXPECT_EQ(form.ActiveControl(), memoKeepsEnter ? static_cast<TWinControl*>(memo) : last);
    // A second line exists just when the memo took Enter as text, so this also catches a base that
    // moves the focus and still inserts the break.
    EXPECT_EQ(memo->Lines()->Count() > 1, memoKeepsEnter);
    form.Hide();
  }
};

TEST(PrintForm, EnterMovesToTheNextFieldAndOnlyTheNewerBaseLeavesMemosAlone) {
  EnterCase<TF_Print_Form>::Run(false);
  EnterCase<TF_Print_Form5>::Run(true);
}

TEST(PrintForm, SetupButtonOffersThePrinterDialog) {
  int asked = 0;
  // The runner is static and captures a local by reference, so it has to be reset before this test
  // returns. Returning false stands for a dialog that was not accepted.
  TPrintDialog::SetRunner([&](QPrinter&) { ++asked; return false; });
  TF_Print_Form old(nullptr);
  old.DoCreate();
  old.B_ConfiguraClick(nullptr);
  TF_Print_Form5 newer(nullptr);
  newer.DoCreate();
  newer.B_ConfiguraClick(nullptr);
  TPrintDialog::SetRunner(nullptr);
  EXPECT_EQ(asked, 2);
}

// NUMERO integer, NOME string, VALOR float, EMISSAO date, QTDE small integer.
std::unique_ptr<MemoryRows> Rows() {
  auto ds = std::make_unique<MemoryRows>(std::vector<MemoryRows::Column>{
      {"NUMERO", ftInteger}, {"NOME", ftString, 40}, {"VALOR", ftFloat}, {"EMISSAO", ftDate}, {"QTDE", ftSmallint}});
  // The values are picked for the exports: a semicolon inside a text, accents, fractions, and a
  // third row whose middle three columns are null.
  ds->Load({{1, QStringLiteral("Peças 1;2"), 1234.5, EncodeDate(2026, 12, 1), 3},
            {2, QStringLiteral("Óleo"), 0.25, EncodeDate(2026, 12, 2), 4},
            {3, Variant(), Variant(), Variant(), 5}});
  // The label differs from the field name, which lets the tests tell which of the two an export
  // uses.
  ds->FieldByName("NOME")->SetDisplayLabel(QStringLiteral("Descrição"));
  return ds;
}

// A workbook's first sheet as cell reference -> text (shared strings resolved).
std::map<QString, QString> Cells(const QString& path, QString* sheetName = nullptr) {
  // Cells of type "s" hold an index into this list. One entry is added per t element, so the
  // indexes match as long as each shared string consists of a single t; a string split into
  // several runs would shift those after it.
  QStringList shared;
  QXmlStreamReader ss(ReadZipEntry(path, "xl/sharedStrings.xml"));
  while (!ss.atEnd())
    if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == u"t") shared << ss.readElementText();
  if (sheetName) {
    QXmlStreamReader wb(ReadZipEntry(path, "xl/workbook.xml"));
    while (!wb.atEnd())
      if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == u"sheet") {
        *sheetName = wb.attributes().value("name").toString();
        break;
      }
  }
  std::map<QString, QString> cells;
  QXmlStreamReader sh(ReadZipEntry(path, "xl/worksheets/sheet1.xml"));
  // Both are kept from the c element until its v child is reached, as the value itself carries
  // neither the reference nor the type.
  QString ref, type;
  while (!sh.atEnd()) {
    if (sh.readNext() != QXmlStreamReader::StartElement) continue;
    if (sh.name() == u"c") {
      ref = sh.attributes().value("r").toString();
      type = sh.attributes().value("t").toString();
    } else if (sh.name() == u"v") {
      const QString v = sh.readElementText();
      // With type "s" a value of 0 means the first shared string; other values are returned as
      // written. A cell without a v element gets no entry, which is how the tests recognise a
      // null.
      cells[ref] = type == "s" ? shared.value(v.toInt()) : v;
    }
  }
  return cells;
}

// Gives each test a temporary directory, a created form and a recording shell runner. Tests set
// shellWorks to false to imitate a machine where no program opens the file.
class Exports : public ::testing::Test {
protected:
  void SetUp() override {
    form.DoCreate();
    // The runner captures this, so TearDown must put the previous one back before the fixture is
    // destroyed.
    previous = SetShellRunner([this](const QString& program, const QStringList& args) {
      opened << program + " " + args.join(' ');
      return shellWorks;
    });
  }
  void TearDown() override { SetShellRunner(previous); }
  QString Path(const char* name) const { return dir.filePath(name); }

  ScriptedUi ui;
  QTemporaryDir dir;
  TF_Print_Form5 form{nullptr};
  ShellRunner previous;
  QStringList opened;
  bool shellWorks = true;
};

TEST_F(Exports, WorkbookHoldsHeadersAndTypedValuesAndOpensWhenAsked) {
  auto ds = Rows();
  const QString path = Path("notas.xlsx");
  ui.expectBox(kDone, mrYes);
  form.exportar_excel2(ds.get(), path);

  QString sheet;
  const auto cells = Cells(path, &sheet);
  EXPECT_EQ(sheet, QStringLiteral("Relatório"));
  // Dates are stored as day counts from 30 December 1899, so 1 December 2026 becomes 46357. B4, C4
  // and D4 are missing because nulls write no value, and comparing whole maps also rejects any
  // extra cell.
  const std::map<QString, QString> expected = {
      {"A1", "NUMERO"}, {"B1", "Descrição"}, {"C1", "VALOR"}, {"D1", "EMISSAO"}, {"E1", "QTDE"},
      {"A2", "1"}, {"B2", "Peças 1;2"}, {"C2", "1234.5"}, {"D2", "46357"}, {"E2", "3"},
      {"A3", "2"}, {"B3", "Óleo"}, {"C3", "0.25"}, {"D3", "46358"}, {"E3", "4"},
      {"A4", "3"}, {"E4", "5"}};
  EXPECT_EQ(cells, expected);
  ASSERT_EQ(opened.size(), 1);
  // Just the end is compared, because the program that precedes the path is not this test's
  // concern.
  EXPECT_TRUE(opened[0].endsWith(path)) << opened[0].toStdString();
}

TEST_F(Exports, WorkbookNotOpenedOnNoAndAWarningWhenNoProgramOpensIt) {
  auto ds = Rows();
  ui.expectBox(kDone, mrNo);
  form.exportar_excel2(ds.get(), Path("a.xlsx"));
  EXPECT_TRUE(opened.isEmpty());

  // From here the runner reports failure, so answering Yes leads to a second box with the warning.
  // The workbook stays on disk all the same.
  shellWorks = false;
  ui.expectBox(kDone, mrYes);
  ui.expectBox(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                              "Verifique se algum destes softwares estão instalado!"),
               mrOk);
  form.exportar_excel2(ds.get(), Path("b.xlsx"));
  EXPECT_EQ(ui.boxes().back().box.caption, QStringLiteral(".:: Advertência ::."));
  EXPECT_TRUE(QFile::exists(Path("b.xlsx")));
}

TEST_F(Exports, FilteredWorkbookPacksTheListedFieldsInTheirOrder) {
  auto ds = Rows();
  ui.expectBox(kDone, mrNo);
  // The list matches display labels: "Descrição" selects NOME. Its order does not matter; columns
  // follow the dataset and close up, so NUMERO, Descrição and VALOR land in A, B and C although
  // VALOR is listed first.
  form.exportar_excel_filtro_fields(ds.get(), ",VALOR,NUMERO,Descrição,", Path("f.xlsx"));
  const auto cells = Cells(Path("f.xlsx"));
  EXPECT_EQ(cells.at("A1"), "NUMERO");
  EXPECT_EQ(cells.at("B1"), "Descrição");
  EXPECT_EQ(cells.at("C1"), "VALOR");
  EXPECT_EQ(cells.count("D1"), 0u);
  EXPECT_EQ(cells.at("C2"), "1234.5");
}

TEST_F(Exports, WorkbookThatCannotBeWrittenIsReportedInItsBox) {
  auto ds = Rows();
  ui.expectBox(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou "
                              "OpenOffice."),
               mrOk);
  // The folder does not exist, so saving fails. The single box shows that the completion question
  // is not asked afterwards.
  form.exportar_excel2(ds.get(), Path("sem/pasta/x.xlsx"));
  EXPECT_EQ(ui.boxes().size(), 1u);
}

TEST_F(Exports, SpreadsheetByTextTakesTheFirstColumnsAndAsksBeforeOverwriting) {
  auto ds = Rows();
  const QString path = Path("t.xlsx");
  ui.expectBox(kExported, mrOk);
  form.exportar_excel(ds.get(), path, 3);
  const auto cells = Cells(path);
  EXPECT_EQ(cells.at("A1"), "NUMERO");
  EXPECT_EQ(cells.at("C1"), "VALOR");
  EXPECT_EQ(cells.count("D1"), 0u);
  EXPECT_EQ(cells.at("B2"), "Peças 1;2");
  EXPECT_EQ(cells.at("C2"), "1234.5");  // its text "1234,5" reads as a number
  EXPECT_EQ(cells.count("C4"), 0u);     // null
  EXPECT_EQ(Cells(path).count("D2"), 0u);  // beyond the three columns

  const qint64 size = QFile(path).size();
  ui.expectBox(kOverwrite, mrNo);
  // A column count of 0 takes every column. Answering No must leave the three-column file alone,
  // which the unchanged size shows.
  form.exportar_excel(ds.get(), path, 0);
  EXPECT_EQ(QFile(path).size(), size);
  ui.expectBox(kOverwrite, mrYes);
  ui.expectBox(kExported, mrOk);
  form.exportar_excel(ds.get(), path, 0);
  const auto all = Cells(path);
  EXPECT_EQ(all.at("E1"), "QTDE");
  EXPECT_EQ(all.at("D2"), "46357");  // "01/12/2026" reads as a date
  EXPECT_EQ(all.at("E3"), "4");
}

TEST_F(Exports, CsvIsByteExactFromTheCurrentRowToTheEnd) {
  auto ds = Rows();
  ds->First();
  const QString path = Path("n.csv");
  // FALTA is not a field, so it disappears from the header and the rows alike. The semicolon
  // inside "Peças 1;2" is dropped to keep the columns aligned, nulls become empty, and each line
  // ends with a separator and CRLF.
  form.exportar_csv_filtro_fields(
      ds.get(), path,
      R"([{"campo":"NOME","descricao":"Descrição"},{"campo":"FALTA","descricao":"Nada"},)"
      R"({"campo":"VALOR","descricao":"Valor"},{"campo":"NUMERO","descricao":"Nº"}])");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray expected = QByteArray("\xEF\xBB\xBF") +
                              QStringLiteral("Descrição;Valor;Nº;\r\n"
                                             "Peças 12;1234,5;1;\r\n"
                                             "Óleo;0,25;2;\r\n"
                                             ";;3;\r\n")
                                  .toUtf8();
  EXPECT_EQ(f.readAll(), expected);
  EXPECT_TRUE(ds->Eof());

  // Not moved to the first row first.
  ds->First();
  // Two steps from the first row reach row 3, so the file holds that row alone under its header.
  ds->Next();
  ds->Next();
  form.exportar_csv_filtro_fields(ds.get(), path, R"([{"campo":"NUMERO","descricao":"N"}])");
  // The file object is still open from the first read, and QFile refuses to open twice.
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The header N can follow \xBF directly because it is not a hexadecimal digit; a letter from A
  // to F would be absorbed into the escape.
  EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBFN;\r\n3;\r\n"));
}

TEST_F(Exports, CsvFailuresRaiseWithTheExportMessage) {
  // In order: text that is not JSON, an entry without descricao, an entry without campo, and a
  // folder that does not exist.
  const struct {
    const char* json;
    const char* path;
  } cases[] = {
      {"não é json", "a.csv"},
      {R"([{"campo":"NOME"}])", "b.csv"},
      {R"([{"descricao":"Nome"}])", "c.csv"},
      {R"([{"campo":"NOME","descricao":"Nome"}])", "sem/pasta/d.csv"},
  };
  for (const auto& c : cases) {
    auto ds = Rows();
    try {
      form.exportar_csv_filtro_fields(ds.get(), Path(c.path), QString::fromUtf8(c.json));
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "sem exceção: " << c.json;
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao Gerar Arquivo!\r"))) << e.Message().toStdString();
      // Some detail must follow the fixed prefix.
      EXPECT_GT(e.Message().size(), QStringLiteral("Erro ao Gerar Arquivo!\r").size()) << c.json;
    }
  }
}

void DesignSimpleReport(TppReport& report) {
  rpt::Report& r = report.Design();
  r.page = rpt::PageSetup::A4();
  r.AddBand(rpt::BandKind::Title, "Titulo", 30).AddLabel("L1", "Notas do mês", 0, 0, 300);
  r.AddBand(rpt::BandKind::Detail, "Detalhe", 17).AddField("D1", "NOME", 0, 0, 300);
}

TEST_F(Exports, PdfOfTheReportAsksBeforeOverwritingAndSaysWhenDone) {
  auto ds = Rows();
  TppReport report;
  DesignSimpleReport(report);
  report.DataPipeline = ds.get();
  const QString path = Path("r.pdf");
  ui.expectBox(kExported, mrOk);
  form.exportar_pdf(&report, path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("%PDF"));
  // The export leaves these settings on the report it was given.
  EXPECT_EQ(report.DeviceType, "PDFFile");
  EXPECT_FALSE(report.ShowPrintDialog);

  ui.expectBox(kOverwrite, mrNo);
  form.exportar_pdf(&report, path);
  // The success box and the overwrite question; No ends the export without a further box.
  EXPECT_EQ(ui.boxes().size(), 2u);

  report.TextFileName.clear();
  // Unlike the workbook export, a path that cannot be written raises to the caller here instead of
  // showing a box.
  EXPECT_THROW(form.exportar_pdf(&report, Path("sem/pasta/r.pdf")), Exception);
}

TEST_F(Exports, ExportDialogSavesPdfWithTheExtensionAddedOrTheWorkbookAsTyped) {
  auto ds = Rows();
  TppReport report;
  DesignSimpleReport(report);
  report.DataPipeline = ds.get();

  // Runs inside exportar_relatorio below, after the four boxes have been queued. The cast relies
  // on the form name matching its class.
  ModalScript::push("F_RelatorioExportar", [&](TForm& f) {
    auto& dlg = static_cast<TF_RelatorioExportar&>(f);
    EXPECT_EQ(dlg.cxComboFormaExportar->Text(), "Excel");
    EXPECT_EQ(dlg.B_Localiza->Caption(), "&Salvar");
    EXPECT_FALSE(dlg.b_imprime->Visible());
    EXPECT_EQ(dlg.B_Sair->Hint(), "Fechar a janela");
    EXPECT_NE(dlg.PrintDialog1, nullptr);
    dlg.cxComboFormaExportar->SetFocus();
    dlg.B_Localiza->Click();  // no path yet
    EXPECT_EQ(dlg.ActiveControl(), dlg.caminho);
    dlg.b_arquivo->Click();  // the save dialog adds the workbook's extension
    EXPECT_EQ(dlg.caminho->Text(), Path("saida.xlsx"));
    // Item 1 is PDF. The path still ends in .xlsx, so the file becomes saida.xlsx.pdf; the box
    // keeps its text, since the next save, back on Excel, writes saida.xlsx.
    dlg.cxComboFormaExportar->SetItemIndex(1);
    dlg.B_Localiza->Click();
    dlg.cxComboFormaExportar->SetItemIndex(0);
    dlg.B_Localiza->Click();
    return mrOk;
  });
  // Queued in the order the script triggers them: the missing path, the save dialog answered with
  // a name lacking an extension, the PDF and the workbook.
  ui.expectBox(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"), mrOk);
  ui.expectBox(QString(), mrOk, Path("saida"));
  ui.expectBox(kExported, mrOk);
  ui.expectBox(kDone, mrNo);
  form.exportar_relatorio(ds.get(), &report, 0);

  EXPECT_TRUE(QFile::exists(Path("saida.xlsx.pdf")));
  EXPECT_EQ(Cells(Path("saida.xlsx")).at("A1"), "NUMERO");
}

}  // namespace
