// Grids printed as listings: the columns a grid gives, a page that turns landscape and
// drops what still does not fit, alignment by field type, the frame's texts in the PDF and
// the logo read once per report.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <poppler-document.h>
#include <poppler-page.h>


#include <gtest/gtest.h>

#include "module/framework/U_Listagem.h"
#include "module/framework/U_Listagem5.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"
#include "test_print_fixtures.h"

using printtest::GridOn;
using printtest::MemoryRows;

namespace {

// Builds listings from grids over in-memory rows and checks them at three stages: the bands laid
// out by CriaRelatorio, the pages made by Prepare, and the PDF or image drawn from those. WideRows
// supplies more columns than a page can hold, and Invoices supplies typed fields for alignment and
// formats. CriaRelatorio has to run before Prepare, and changes to the frame's texts or logo
// loader go before Prepare as well. FixedClock keeps the printed date constant.
std::unique_ptr<MemoryRows> WideRows(int columns, int rows) {
  std::vector<MemoryRows::Column> defs;
  for (int c = 1; c <= columns; ++c) defs.push_back({QStringLiteral("COLUNA_%1").arg(c, 2, 10, QLatin1Char('0')), ftString, 20});
  auto ds = std::make_unique<MemoryRows>(defs);
  std::vector<std::vector<Variant>> data;
  for (int r = 1; r <= rows; ++r) {
    std::vector<Variant> row;
    for (int c = 1; c <= columns; ++c) row.emplace_back(QStringLiteral("v%1.%2").arg(r).arg(c));
    data.push_back(row);
  }
  ds->Load(data);
  return ds;
}

// Only NUMERO gets a display label, so the other headings fall back to their field names. Values
// are multiples of 1000.5, which makes row 5 hold 5002.5, and the day 1 + r % 28 stays between 1
// and 28 for any row count.
std::unique_ptr<MemoryRows> Invoices(int rows) {
  auto ds = std::make_unique<MemoryRows>(std::vector<MemoryRows::Column>{
      {"NUMERO", ftInteger}, {"FORNECEDOR", ftString, 40}, {"VALOR", ftFloat}, {"EMISSAO", ftDateTime}});
  std::vector<std::vector<Variant>> data;
  for (int r = 1; r <= rows; ++r)
    data.push_back({r, QStringLiteral("Fornecedor %1").arg(r), 1000.5 * r, EncodeDate(2026, 12, 1 + r % 28)});
  ds->Load(data);
  ds->FieldByName("NUMERO")->SetDisplayLabel(QStringLiteral("Número"));
  ds->FieldByName("VALOR")->SetDisplayFormat(QStringLiteral("#,##0.00"));
  return ds;
}

// Texts come out in the order of the band's elements, so comparing the lists also checks the order
// of the columns.
QStringList Captions(const rpt::Band& band) {
  QStringList out;
  for (const rpt::Element& e : band.Elements()) out << e.text;
  return out;
}

// The PDF's text as poppler reads it, page by page.
std::string PdfText(const QString& path) {
  // A file that cannot be loaded gives null and so an empty text, which makes the searches fail
  // instead of crashing.
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
  if (!doc) return {};
  std::string text;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    // The bytes come without a terminating zero, so they are appended by range.
    const auto bytes = page->text().to_utf8();
    text.append(bytes.begin(), bytes.end());
    text += '\n';
  }
  return text;
}

rpt::LayoutOptions FixedClock() {
  rpt::LayoutOptions o;
  o.now = EncodeDateTime(2026, 12, 15, 10, 30, 0, 0);
  return o;
}

TEST(Listagem, WideGridTurnsLandscapeMovesTheFooterAndDropsWhatStillDoesNotFit) {
  auto ds = WideRows(30, 3);
  GridOn g(ds.get());
  ASSERT_EQ(g.grid->Columns()->Count(), 30);
  // Thirty columns of 80 with gaps of 10 need 2690 units, too wide even for the turned page.
  for (int i = 0; i < 30; ++i) g.grid->Columns()->Items(i)->SetWidth(80);

  TF_Listagem5 listing;
  // Read before CriaRelatorio, which moves the footer when the page turns.
  const double footerBefore = listing.QuickRep().FindElement("QRLabel5")->left;
  listing.CriaRelatorio(g.grid.get());

  const rpt::Report& r = listing.QuickRep();
  EXPECT_EQ(r.page.orientation, rpt::Orientation::Landscape);
  for (const char* name : {"QRLabel5", "QRSysData1", "QRLabel6", "QRSysData2"})
    EXPECT_GT(listing.QuickRep().FindElement(name)->left, footerBefore - 1) << name;
  EXPECT_DOUBLE_EQ(listing.QuickRep().FindElement("QRLabel5")->left, footerBefore + 328);
  // 80 wide with 10 between: columns at 1, 91, ... while they end within the landscape band.
  const int fit = int((r.page.BandWidth() - 1 + 10) / 90);
  const QStringList captions = Captions(listing.ColumnHeaderBand1());
  ASSERT_EQ(captions.size(), fit);
  EXPECT_EQ(captions.front(), "COLUNA_01");
  EXPECT_EQ(captions.back(), QStringLiteral("COLUNA_%1").arg(fit, 2, 10, QLatin1Char('0')));
  // A dropped column must lose its data element as well as its caption.
  EXPECT_EQ(listing.DetailBand1().Elements().size(), size_t(fit));
  for (const rpt::Element& e : listing.DetailBand1().Elements()) EXPECT_LE(e.Right(), r.page.BandWidth());
}

TEST(Listagem, NarrowGridStaysPortraitWithEveryColumnUnderItsCaption) {
  auto ds = Invoices(2);
  GridOn g(ds.get());
  TF_Listagem listing;
  listing.CriaRelatorio(g.grid.get());

  EXPECT_EQ(listing.QuickRep().page.orientation, rpt::Orientation::Portrait);
  EXPECT_EQ(Captions(listing.ColumnHeaderBand1()), (QStringList{"Número", "FORNECEDOR", "VALOR", "EMISSAO"}));
  const auto& head = listing.ColumnHeaderBand1().Elements();
  const auto& data = listing.DetailBand1().Elements();
  ASSERT_EQ(data.size(), 4u);
  EXPECT_DOUBLE_EQ(head[0].left, 1);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(data[i].left, head[i].left);
    EXPECT_DOUBLE_EQ(data[i].width, head[i].width);
    EXPECT_TRUE(head[i].font.bold);
    // Columns are chained: each starts 10 units after the right edge of the one before, and the
    // first starts at 1.
    if (i > 0) EXPECT_DOUBLE_EQ(head[i].left, head[i - 1].Right() + 10);
  }
  EXPECT_EQ(data[2].field, "VALOR");
  EXPECT_EQ(listing.DataSet(), ds.get());
}

// A grid with no data source must leave both listings without columns, yet Prepare still gives one
// page.
TEST(Listagem, GridWithoutDatasetGivesAnEmptyReport) {
  TDBGrid grid(nullptr);
  TF_Listagem old;
  old.CriaRelatorio(&grid);
  TF_Listagem5 newer;
  newer.CriaRelatorio(&grid, TListagemGrid::TableView);
  EXPECT_TRUE(old.ColumnHeaderBand1().Elements().empty());
  EXPECT_TRUE(newer.DetailBand1().Elements().empty());
  EXPECT_EQ(newer.DataSet(), nullptr);
  const rpt::Document doc = newer.Prepare(FixedClock());
  EXPECT_EQ(doc.PageCount(), 1);
}

TEST(Listagem, OlderListingTakesVisibleColumnsWithTheGridsOwnAlignments) {
  auto ds = Invoices(1);
  GridOn g(ds.get());
  g.grid->Columns()->Items(1)->SetVisible(false);
  // Title and column get different alignments, so the test can tell that the caption follows the
  // title and the data follows the column.
  g.grid->Columns()->Items(0)->Title()->SetAlignment(taCenter);
  g.grid->Columns()->Items(0)->SetAlignment(taRightJustify);
  TF_Listagem listing;
  listing.CriaRelatorio(g.grid.get());
  EXPECT_EQ(Captions(listing.ColumnHeaderBand1()), (QStringList{"Número", "VALOR", "EMISSAO"}));
  EXPECT_EQ(listing.ColumnHeaderBand1().Elements()[0].align, rpt::Align::Center);
  EXPECT_EQ(listing.DetailBand1().Elements()[0].align, rpt::Align::Right);
  EXPECT_EQ(listing.DetailBand1().Elements()[1].align, rpt::Align::Right);  // a float column, as the grid shows it
}

// A DBGrid listing prints hidden columns too and aligns by type: numbers right, text and dates
// left. TableView also prints hidden columns but puts everything right, and BandedView leaves the
// hidden ones out. Captions take the alignment of their data, unlike in the older listing.
TEST(Listagem, NewerListingAlignsByFieldTypeAndKindOfGrid) {
  struct Case {
    TListagemGrid kind;
    QStringList captions;       // FORNECEDOR is hidden in the grid
    std::vector<rpt::Align> align;  // of NUMERO, FORNECEDOR?, VALOR, EMISSAO as printed
  };
  using A = rpt::Align;
  const Case cases[] = {
      {TListagemGrid::DBGrid, {"Número", "FORNECEDOR", "VALOR", "EMISSAO"}, {A::Right, A::Left, A::Right, A::Left}},
      {TListagemGrid::TableView, {"Número", "FORNECEDOR", "VALOR", "EMISSAO"}, {A::Right, A::Right, A::Right, A::Right}},
      {TListagemGrid::BandedView, {"Número", "VALOR", "EMISSAO"}, {A::Right, A::Right, A::Right}},
  };
  for (const Case& c : cases) {
    auto ds = Invoices(1);
    GridOn g(ds.get());
    g.grid->Columns()->Items(1)->SetVisible(false);
    TF_Listagem5 listing;
    listing.CriaRelatorio(g.grid.get(), c.kind);
    EXPECT_EQ(Captions(listing.ColumnHeaderBand1()), c.captions) << int(c.kind);
    const auto& head = listing.ColumnHeaderBand1().Elements();
    const auto& data = listing.DetailBand1().Elements();
    // Stops the test before the loop could index past the end of a shorter band.
    ASSERT_EQ(data.size(), c.align.size());
    for (size_t i = 0; i < c.align.size(); ++i) {
      EXPECT_EQ(data[i].align, c.align[i]) << int(c.kind) << " column " << i;
      EXPECT_EQ(head[i].align, c.align[i]) << int(c.kind) << " column " << i;
    }
  }
}

TEST(Listagem, PdfHoldsTitleHeadersValuesAndTheFooterAndItsFirstPageRendersToPng) {
  auto ds = Invoices(5);
  GridOn g(ds.get());
  TF_Listagem5 listing;
  listing.CriaRelatorio(g.grid.get());
  // Set after the columns are laid out and before Prepare, which is when the text enters the
  // document.
  listing.QRLabel1().text = QStringLiteral("Listagem Notas de Entrada");
  const rpt::Document doc = listing.Prepare(FixedClock());
  ASSERT_EQ(doc.PageCount(), 1);

  QTemporaryDir dir;
  const QString pdf = dir.filePath("listagem.pdf");
  QString error;
  ASSERT_TRUE(rpt::SavePdf(doc, pdf, &error)) << error.toStdString();
  const std::string text = PdfText(pdf);
  // The amount comes from row 5: 5 × 1000.5 = 5002.5, printed by the field's display format with a
  // point for thousands and a comma for decimals.
  for (const char* expected : {"Listagem Notas de Entrada", "Número", "FORNECEDOR", "VALOR", "EMISSAO",
                               "Fornecedor 3", "5.002,50", "TAVRO - Sistemas Corporativos", "Emissão:",
                               "15/12/2026", "Página:"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The word boundary keeps a page number such as 10 from passing as 1.
  EXPECT_TRUE(QString::fromStdString(text).contains(QRegularExpression(QStringLiteral("Página:\\s+1\\b")))) << text;

  const QImage image = rpt::RenderPageImage(doc, 0, 96);
  EXPECT_EQ(image.width() < image.height(), true);
  // Saved beside the test program because `dir` is removed when the test ends.
  EXPECT_TRUE(image.save(QDir(QCoreApplication::applicationDirPath()).filePath("listagem_retrato.png")));

  auto wide = WideRows(30, 40);
  GridOn w(wide.get());
  TF_Listagem5 landscape;
  landscape.CriaRelatorio(w.grid.get());
  const QImage page = rpt::RenderPageImage(landscape.Prepare(FixedClock()), 0, 96);
  EXPECT_GT(page.width(), page.height());
  EXPECT_TRUE(page.save(QDir(QCoreApplication::applicationDirPath()).filePath("listagem_paisagem.png")));
}

// Two hundred rows make several pages, so a loader called for each page would push the counter
// above 1. Both kinds of listing go through the same check with a counter of their own.
TEST(Listagem, LogoIsReadOnceHoweverManyPagesPrint) {
  struct Frame {
    std::unique_ptr<TRelatorioFrame> report;
  };
  auto ds = Invoices(200);
  GridOn g(ds.get());
  TF_Listagem old;
  old.CriaRelatorio(g.grid.get());
  TF_Listagem5 newer;
  newer.CriaRelatorio(g.grid.get());
  for (TRelatorioFrame* frame : {static_cast<TRelatorioFrame*>(&old), static_cast<TRelatorioFrame*>(&newer)}) {
    int reads = 0;
    frame->LogoLoader = [&reads] {
      ++reads;
      auto logo = std::make_unique<QImage>(40, 20, QImage::Format_RGB32);
      logo->fill(Qt::blue);
      return logo;
    };
    const rpt::Document doc = frame->Prepare(FixedClock());
    ASSERT_GT(doc.PageCount(), 2);
    EXPECT_EQ(reads, 1);
    // Looks at the last page, to show that the logo read once is also drawn after the first page.
    const rpt::Item* image = doc.pages.back().Find("QRImage1");
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->picture.isEmpty());
    // Preparing the same frame again must reuse the logo already read.
    frame->Prepare(FixedClock());
    EXPECT_EQ(reads, 1);
  }
}

// The exception must not leave Prepare: the report goes on with the picture it was designed with,
// and the image's tag is 1 even though loading failed.
TEST(Listagem, LogoThatFailsKeepsTheDesignPicture) {
  TF_Relatorio_Default frame;
  frame.QRImage1().picture = QByteArray("design");
  frame.LogoLoader = []() -> std::unique_ptr<QImage> { throw std::runtime_error("sem banco"); };
  frame.Prepare(FixedClock());
  EXPECT_EQ(frame.QRImage1().picture, QByteArray("design"));
  EXPECT_EQ(frame.QRImage1().tag, 1);
}

}  // namespace
