/*
 * Checks rendered reports by reading the output back. A report built in code is laid out into a
 * Document, which then goes to a PDF file, a page image or a QPrinter; PDFs are reopened with
 * poppler for their text and page count, and images are sampled by pixel. The image tests render
 * at 96 dpi, where one layout unit is one pixel, so an item's rectangle can index the image
 * directly. The last test leaves reports aside and checks bar-code modules alone.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <poppler-document.h>
#include <poppler-page.h>

#include "ReportFixtures.h"
#include "platform/report/Barcode.h"
#include "platform/report/Layout.h"
#include "platform/report/Listing.h"
#include "platform/report/Render.h"

using namespace rpt;
using namespace rpt::testing;

namespace {

// Returns the image as the bytes of a file in the given format, the form in which an element
// stores its picture.
QByteArray encoded(const QImage& img, const char* format) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return bytes;
}

QByteArray pngOf(const QImage& img) { return encoded(img, "PNG"); }

// A listing like the browse screens print: frame with logo, column captions, rows, a bar
// code and a QR code in the summary.
Document invoiceListing(int rows, std::unique_ptr<TableRowSource>& data) {
  static Report r;  // handlers and elements outlive the call; rebuilt each time
  r.Clear();
  AddPageFrame(r, "Listagem Notas de Entrada");
  QImage logo(120, 60, QImage::Format_RGB32);
  logo.fill(QColor(0, 90, 160));
  Element& img = r.FirstBand(BandKind::PageHeader)->Add(Element{});
  img.name = "QRImage1";
  img.kind = ElementKind::Image;
  img.left = 0, img.top = 0, img.width = 100, img.height = 38;
  img.picture = pngOf(logo);
  r.FirstBand(BandKind::PageHeader)->AddShape("QRShape1", ShapeKind::HorizontalLine, 0, 36, 718, 4);
  Band& header = r.AddBand(BandKind::ColumnHeader, "ColumnHeaderBand1", 18);
  Band& detail = r.AddBand(BandKind::Detail, "DetailBand1", 16);
  AddListingColumns(r, header, detail,
                    {{"Código", "CODIGO", 60, Align::Right, Align::Right},
                     {"Fornecedor", "NOME", 250},
                     {"Valor", "VALOR", 110, Align::Right, Align::Right},
                     {"Emissão", "EMISSAO", 90}});
  Band& summary = r.AddBand(BandKind::Summary, "Resumo", 110);
  Element& total = summary.AddField("Total", "VALOR", 331, 4, 110);
  total.aggregate = Aggregate::Sum;
  total.mask = "#,##0.00";
  total.align = Align::Right;
  total.font.bold = true;
  // Far wider than its 40 units on purpose: the page image test uses it to check that text is cut
  // at the box.
  summary.AddLabel("Cortado", "Texto longo demais para a caixa estreita", 520, 4, 40);
  Element bar;
  bar.name = "Barras";
  bar.kind = ElementKind::Barcode;
  bar.barcode = BarcodeKind::Interleaved2of5;
  bar.text = "23791234500000100009876543210123456789012345";
  bar.left = 0, bar.top = 30, bar.width = 390, bar.height = 50;
  summary.Add(bar);
  // The same local is changed and added a second time, so both codes share one summary band: bars
  // at 0 to 390 across, QR code at 420 to 500.
  bar.name = "Pix";
  bar.barcode = BarcodeKind::QrCode;
  bar.text = "00020126580014br.gov.bcb.pix";
  bar.left = 420, bar.top = 20, bar.width = 80, bar.height = 80;
  summary.Add(bar);
  // The rows are handed to the caller's pointer, so they stay alive after this function returns
  // along with the document laid out from them.
  data = Invoices(rows);
  return LayoutReport(r, data.get(), {PrintClock()});
}

// Text of one page, counted from 0. A file that does not open or a page that does not exist gives
// an empty string, so a search for expected text then fails instead of crashing.
std::string pdfText(const QString& path, int page) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
  if (!doc) return {};
  std::unique_ptr<poppler::page> p(doc->create_page(page));
  if (!p) return {};
  // poppler returns a byte vector with no terminating zero, so the string is built from its range.
  const auto bytes = p->text().to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

// -1 marks a file that cannot be opened and cannot be mistaken for a real page count.
int pdfPages(const QString& path) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
  return doc ? doc->pages() : -1;
}

TEST(Render, PdfHoldsTheTextsOfEveryPage) {
  std::unique_ptr<TableRowSource> data;
  const Document doc = invoiceListing(80, data);
  ASSERT_EQ(doc.PageCount(), 2);
  QTemporaryDir dir;
  const QString path = dir.filePath("listagem.pdf");
  QString error;
  ASSERT_TRUE(SavePdf(doc, path, &error)) << error.toStdString();

  ASSERT_EQ(pdfPages(path), 2);
  // The first invoice is worth 1000.5 * 1 and dated 1 + (1 % 28) = 2 January, hence "1.000,50" and
  // "02/01/2026" below.
  const std::string first = pdfText(path, 0);
  for (const char* s : {"Listagem Notas de Entrada", "Código", "Fornecedor", "Valor", "Emissão",
                        "Fornecedor 1", "1.000,50", "02/01/2026", "TAVRO - Sistemas Corporativos",
                        "Página 1", "Emissão: 15/12/2026 10:30:00"})
    EXPECT_NE(first.find(s), std::string::npos) << s << "\n" << first;
  const std::string second = pdfText(path, 1);
  EXPECT_NE(second.find("Página 2"), std::string::npos);
  EXPECT_NE(second.find("Fornecedor 80"), std::string::npos);
  EXPECT_NE(second.find("3.241.620,00"), std::string::npos);  // 1000.5 * (1 + ... + 80)
  // The last row must be on page 2 alone; finding it here too would mean rows repeat across the
  // page break.
  EXPECT_EQ(first.find("Fornecedor 80"), std::string::npos);
}

TEST(Render, PdfToAFolderThatDoesNotExistFails) {
  std::unique_ptr<TableRowSource> data;
  const Document doc = invoiceListing(1, data);
  QString error;
  // A failed save is reported through the return value and a message that names the path.
  EXPECT_FALSE(SavePdf(doc, "/nonexistent-folder/x.pdf", &error));
  EXPECT_EQ(error, "Não foi possível gravar o arquivo /nonexistent-folder/x.pdf");
}

TEST(Render, PageImageShowsLogoTextsAndCodes) {
  std::unique_ptr<TableRowSource> data;
  const Document doc = invoiceListing(12, data);
  const QImage img = RenderPageImage(doc, 0, 96);
  // A4 at 96 dpi.
  EXPECT_EQ(img.width(), 794);
  EXPECT_EQ(img.height(), 1123);
  // Kept beside the test binary, inside the build folder, to be looked at.
  const QString dirEnv = QString::fromUtf8(qgetenv("TAVRO_REPORT_PNG_DIR"));
  // The environment variable, when set, replaces the default folder. It must name an existing
  // folder, because the save below is asserted.
  const QString out = (dirEnv.isEmpty() ? QCoreApplication::applicationDirPath() : dirEnv) +
                      "/report-page1.png";
  EXPECT_TRUE(img.save(out, "PNG")) << out.toStdString();

  // The logo's blue fills its box at the top-left margin (10 mm = 38 px).
  EXPECT_EQ(img.pixelColor(60, 50), QColor(0, 90, 160));
  // Something dark is drawn in the caption row and in the bar-code box.
  auto darkIn = [&](const Item& it) {
    // Scans the item's box and stops at the first pixel with a gray level under 100 of 255, so the
    // pale edges of smoothed text do not count as ink.
    for (int y = int(it.rect.y); y < int(it.rect.Bottom()); ++y)
      for (int x = int(it.rect.x); x < int(it.rect.Right()); ++x)
        if (qGray(img.pixel(x, y)) < 100) return true;
    return false;
  };
  EXPECT_TRUE(darkIn(*doc.pages[0].Find("QRLabelCol2")));
  EXPECT_TRUE(darkIn(*doc.pages[0].Find("Barras")));
  EXPECT_TRUE(darkIn(*doc.pages[0].Find("Pix")));
  // A text wider than its box is cut at the box's edge.
  const Item* cut = doc.pages[0].Find("Cortado");
  // The text must show inside its box first; otherwise the check beyond the edge would also pass
  // for a label that was never drawn.
  EXPECT_TRUE(darkIn(*cut));
  Item beyond = *cut;
  // The label spans 520 to 560 and the QR code ends at 500, so this strip, starting at 561, holds
  // no other element and any ink in it is overflow.
  beyond.rect.x = cut->rect.Right() + 1;
  beyond.rect.w = 100;
  EXPECT_FALSE(darkIn(beyond));
  // Page 1 is white below the summary and above the footer.
  const Item* pix = doc.pages[0].Find("Pix");
  // The QR box ends at 100 in a summary 110 high, so 40 pixels further down is 30 past the band.
  EXPECT_EQ(img.pixelColor(400, int(pix->rect.Bottom()) + 40), QColor(Qt::white));
}

TEST(Render, LandscapeListingFillsTheWidePage) {
  Report r;
  AddPageFrame(r, "Listagem larga");
  Band& header = r.AddBand(BandKind::ColumnHeader, "H", 18);
  Band& detail = r.AddBand(BandKind::Detail, "D", 16);
  std::vector<ListingColumn> cols;
  TableRowSource rows;
  for (int i = 1; i <= 30; ++i) {
    // Thirty columns of 90 units need 2700, far more than an upright A4 page. Nothing in this test
    // asks for landscape; the width and height checked below show that the page was turned.
    cols.push_back({QStringLiteral("Coluna %1").arg(i), QStringLiteral("C%1").arg(i), 90});
    rows.AddColumn({QStringLiteral("C%1").arg(i), FieldKind::Float});
  }
  for (int n = 0; n < 3; ++n) {
    std::vector<Variant> row;
    // Values follow the order in which the columns were added, so position i belongs to field C
    // followed by i.
    for (int i = 1; i <= 30; ++i) row.emplace_back(i * 1000.25 + n);
    rows.AddRow(row);
  }
  // The two names are footer elements from AddPageFrame, passed so that they can move with the
  // wider page.
  AddListingColumns(r, header, detail, cols, {"QRSysData1", "QRSysData2"});
  const Document doc = LayoutReport(r, &rows, {PrintClock()});
  const QImage img = RenderPageImage(doc, 0, 96);
  EXPECT_EQ(img.width(), 1123);
  EXPECT_EQ(img.height(), 794);
  img.save(QCoreApplication::applicationDirPath() + "/report-landscape.png", "PNG");
  const Item* last = doc.pages[0].ItemsOf("D").back();
  // 10 * 1000.25 + 2 = 10004.5, printed without a mask and with a decimal comma. Column 10 is thus
  // the last one on the first page.
  EXPECT_EQ(last->text, "10004,5");  // column 10 of the third row
  bool dark = false;
  for (int y = int(last->rect.y); y < int(last->rect.Bottom()); ++y)
    for (int x = int(last->rect.x); x < int(last->rect.Right()); ++x) dark |= qGray(img.pixel(x, y)) < 100;
  EXPECT_TRUE(dark);
  // Designed at 600, plus the 38 margin, it would sit at 638; a position past 794, the upright
  // page's width, shows it moved.
  EXPECT_GT(doc.pages[0].Find("QRSysData2")->rect.x, 794);  // the page number moved right
}

TEST(Render, LogosInEachFormatTheSuiteStores) {
  QImage logo(40, 20, QImage::Format_RGB32);
  logo.fill(QColor(200, 30, 30));
  for (const char* format : {"PNG", "JPEG", "BMP"}) {
    Report r;
    Element img;
    img.kind = ElementKind::Image;
    img.name = "Logo";
    img.width = 80;
    img.height = 40;
    img.picture = encoded(logo, format);
    // Stops here if Qt could not write the format, so a missing image plugin is not mistaken for a
    // rendering failure.
    ASSERT_FALSE(img.picture.isEmpty()) << format;
    r.AddBand(BandKind::Title, "T", 40).Add(img);
    // With no row source and no detail band, the title band alone still yields a page.
    const QImage page = RenderPageImage(LayoutReport(r, nullptr, {PrintClock()}), 0, 96);
    const QColor c = page.pixelColor(38 + 40, 38 + 20);  // inside the box, past the margins
    // JPEG is lossy, so the color may differ by up to 12 per channel.
    EXPECT_NEAR(c.red(), 200, 12) << format;
    EXPECT_NEAR(c.green(), 30, 12) << format;
  }
}

TEST(Render, PrinterPathWritesThePages) {
  std::unique_ptr<TableRowSource> data;
  const Document doc = invoiceListing(80, data);
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  // Writing to PDF lets the QPrinter path run without a device and leaves a file to inspect.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("impresso.pdf"));
  printer.setPrintRange(QPrinter::PageRange);
  // Printer ranges count from 1. Page 2 of the two becomes the only page of the file, read back
  // below as index 0, and keeps its own "Página 2".
  printer.setFromTo(2, 2);
  ASSERT_TRUE(PrintDocument(doc, printer));
  ASSERT_EQ(pdfPages(dir.filePath("impresso.pdf")), 1);
  EXPECT_NE(pdfText(dir.filePath("impresso.pdf"), 0).find("Página 2"), std::string::npos);
}

TEST(Barcode, ModulesOfTheCodesTheSlipsAndInvoicesUse) {
  // Interleaved 2 of 5: start is narrow bar, narrow space, narrow bar, narrow space.
  const BarcodeModules i25 = EncodeBarcode(BarcodeKind::Interleaved2of5, "1234");
  ASSERT_TRUE(i25.Ok()) << i25.error.toStdString();
  EXPECT_EQ(i25.rows, 1);
  EXPECT_TRUE(i25.Dark(0, 0));
  EXPECT_FALSE(i25.Dark(0, 1));
  EXPECT_TRUE(i25.Dark(0, 2));
  EXPECT_FALSE(i25.Dark(0, 3));
  // 44 digits of a bank slip: start 4 + 22 pairs of 2 wide + 3 narrow bars and spaces
  // (2*3 + 3) * 2 modules, stop wide bar, space, bar.
  const BarcodeModules slip =
      EncodeBarcode(BarcodeKind::Interleaved2of5, "23791234500000100009876543210123456789012345");
  ASSERT_TRUE(slip.Ok());
  // 4 + 396 + 5 = 405 modules.
  EXPECT_EQ(slip.columns, 4 + 22 * 18 + 5);

  const BarcodeModules qr = EncodeBarcode(BarcodeKind::QrCode, "https://exemplo.com.br/qrcode?p=ção");
  ASSERT_TRUE(qr.Ok());
  EXPECT_EQ(qr.rows, qr.columns);
  // 21 modules a side is the smallest QR code; the exact size is left open because it grows with
  // the data.
  EXPECT_GE(qr.rows, 21);
  EXPECT_TRUE(qr.Dark(0, 0));  // finder pattern corner

  const BarcodeModules c128 = EncodeBarcode(BarcodeKind::Code128, "NF-e 123");
  ASSERT_TRUE(c128.Ok());
  // The remainder is 2 for any number of symbols, since 13 = 11 + 2, so the check does not depend
  // on how the encoder picks its code sets.
  EXPECT_EQ(c128.columns % 11, 2);  // symbols of 11 modules, stop of 13

  struct Bad {
    BarcodeKind kind;
    const char* data;
  } bad[] = {{BarcodeKind::Interleaved2of5, "12AB"}, {BarcodeKind::Code128, ""}};
  for (const Bad& b : bad) EXPECT_FALSE(EncodeBarcode(b.kind, b.data).Ok()) << b.data;
}

}  // namespace
