/*
 * Builds reports in code, lays them out and checks the resulting pages item by item. A Report
 * holds bands of elements, a row source feeds the fields, and LayoutReport turns both into a
 * Document whose items carry final text and position in units of 1/96 inch. PrintClock fixes the
 * printing time so that dates can be compared. The JSON tests save a report, load it into another
 * and require both to print alike, then check that refused texts leave a report as it was.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ReportFixtures.h"
#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Listing.h"
#include "platform/rtl/SysUtils.h"

using namespace rpt;
using namespace rpt::testing;

namespace {

// Takes the name of a band or of an element, as ItemsOf does, and returns an empty list when
// nothing of that name was printed.
std::vector<QString> texts(const Page& p, const QString& bandOrElement) {
  std::vector<QString> out;
  for (const Item* it : p.ItemsOf(bandOrElement)) out.push_back(it->text);
  return out;
}

// A listing over `fields` columns of 90 units each, built as the browse screens build theirs.
struct ListingCase {
  int columns;
  bool landscape;
  // How many of the columns must fit; the rest must be reported as dropped.
  int placed;
};

class ListingColumns : public ::testing::TestWithParam<ListingCase> {};

// Starting at 1 with steps of 100, seven columns end at 691 and fit the 718 units of portrait.
// Eight end at 791 and turn the page. In landscape ten end at 991, while an eleventh would end at
// 1091, past 1047, so thirty columns leave twenty dropped.
TEST_P(ListingColumns, PortraitUntilTooWideThenLandscapeDropsWhatStillOverflows) {
  const ListingCase c = GetParam();
  Report r;
  AddPageFrame(r, "Listagem Notas");
  Band& header = r.AddBand(BandKind::ColumnHeader, "ColumnHeaderBand1", 18);
  Band& detail = r.AddBand(BandKind::Detail, "DetailBand1", 17);
  std::vector<ListingColumn> cols;
  TableRowSource rows;
  std::vector<Variant> row;
  // Column i has caption Col i, field Fi and value i, so the printed texts show which columns were
  // kept and in what order.
  for (int i = 1; i <= c.columns; ++i) {
    cols.push_back({QStringLiteral("Col %1").arg(i), QStringLiteral("F%1").arg(i), 90});
    rows.AddColumn({QStringLiteral("F%1").arg(i), FieldKind::Integer});
    row.emplace_back(i);
  }
  rows.AddRow(row);
  // Read before AddListingColumns, which moves this element when it turns the page.
  const double footerLeft = r.FindElement("QRSysData2")->left;

  const ListingResult res = AddListingColumns(r, header, detail, cols, {"QRSysData1", "QRSysData2"});

  EXPECT_EQ(res.turnedLandscape, c.landscape);
  EXPECT_EQ(r.page.orientation, c.landscape ? Orientation::Landscape : Orientation::Portrait);
  ASSERT_EQ(int(res.placed.size()), c.placed);
  EXPECT_EQ(int(res.dropped.size()), c.columns - c.placed);
  // Landscape is 87 mm wider, or 328.8 units, and the element moves right by the whole 328.
  EXPECT_EQ(r.FindElement("QRSysData2")->left, footerLeft + (c.landscape ? 328 : 0));

  const Document doc = LayoutReport(r, &rows, {PrintClock()});
  ASSERT_EQ(doc.PageCount(), 1);
  const auto captions = doc.pages[0].ItemsOf("ColumnHeaderBand1");
  const auto values = doc.pages[0].ItemsOf("DetailBand1");
  ASSERT_EQ(int(captions.size()), c.placed);
  ASSERT_EQ(int(values.size()), c.placed);
  for (int i = 0; i < c.placed; ++i) {
    EXPECT_EQ(captions[size_t(i)]->text, QStringLiteral("Col %1").arg(i + 1));
    EXPECT_TRUE(captions[size_t(i)]->font.bold);
    EXPECT_EQ(values[size_t(i)]->text, QString::number(i + 1));
    // Equal left edges keep each value under its own caption.
    EXPECT_EQ(values[size_t(i)]->rect.x, captions[size_t(i)]->rect.x);
    EXPECT_LE(values[size_t(i)]->rect.Right(), doc.page.ContentLeft() + doc.page.BandWidth());
  }
  // First caption at 1, the next ones 10 units right of the previous.
  if (c.placed > 1) {
    EXPECT_DOUBLE_EQ(captions[1]->rect.x - captions[0]->rect.Right(), 10);
  }
}

// A4 with 10 mm margins: 718 units portrait, 1047 landscape; columns of 90 plus 10 apart.
INSTANTIATE_TEST_SUITE_P(Widths, ListingColumns,
                         ::testing::Values(ListingCase{4, false, 4}, ListingCase{7, false, 7},
                                           ListingCase{8, true, 8}, ListingCase{30, true, 10}));

TEST(Layout, PaperSidesFollowTheOrientation) {
  struct Case {
    PageSetup page;
    int width, height;  // units at 96 dpi
  } cases[] = {{PageSetup::A4(), 794, 1123},
               {PageSetup::A4(Orientation::Landscape), 1123, 794},
               {PageSetup::Letter(), 816, 1056}};
  for (const Case& c : cases) {
    Report r;
    r.page = c.page;
    r.AddBand(BandKind::Title, "T", 17).AddLabel("X", "x", 0, 0, 10);
    const Document doc = LayoutReport(r, nullptr, {PrintClock()});
    EXPECT_EQ(std::lround(doc.page.PageWidth()), c.width);
    EXPECT_EQ(std::lround(doc.page.PageHeight()), c.height);
    // The band width is the paper less both 10 mm margins: 794 less 75.6 is 718.4, compared after
    // rounding because c.width is already rounded.
    EXPECT_EQ(std::lround(doc.page.BandWidth()), std::lround(c.width - Millimetres(20)));
    // Elements sit inside the margins (10 mm = 37.8 units).
    EXPECT_NEAR(doc.pages[0].Find("X")->rect.x, 37.8, 0.01);
    EXPECT_NEAR(doc.pages[0].Find("X")->rect.y, 37.8, 0.01);
  }
}

// The 130 rows split into 56, 58 and 16, with the summary after the last ones. Page frames must
// repeat around them and the title must appear once.
TEST(Layout, PagesRepeatFramesAndNumberThemWithCount) {
  Report r;
  AddPageFrame(r, "Notas de Entrada");
  // The total is not known while page 1 is being filled, so finding 3 there proves that the count
  // is put in after all pages exist.
  r.FirstBand(BandKind::PageFooter)->AddSys("Total", SysKind::PageOfCount, "Página ", 450, 2, 120);
  // A data field in a page header is the hard case: at the page break the header must already see
  // the row that opens the new page.
  r.FirstBand(BandKind::PageHeader)->AddField("Primeira", "CODIGO", 600, 20, 60);
  r.AddBand(BandKind::Title, "Titulo", 30).AddLabel("Sub", "Período: 01/2026", 0, 0, 300);
  Band& detail = r.AddBand(BandKind::Detail, "Detail", 17);
  detail.AddField("Codigo", "CODIGO", 0, 0, 60);
  detail.AddField("Valor", "VALOR", 100, 0, 100).align = Align::Right;
  r.AddBand(BandKind::Summary, "Resumo", 20).AddLabel("Fim", "Fim do relatório", 0, 0, 200);
  auto rows = Invoices(130);

  const Document doc = LayoutReport(r, rows.get(), {PrintClock()});

  // 277 mm of body (1047 units) less header 40 and footer 20: 58 rows a page; the first also
  // holds the title (30), 56 rows.
  ASSERT_EQ(doc.PageCount(), 3);
  int details = 0;
  for (int p = 0; p < doc.PageCount(); ++p) {
    const Page& page = doc.pages[size_t(p)];
    EXPECT_EQ(texts(page, "QRLabel1"), std::vector<QString>{"Notas de Entrada"});
    EXPECT_EQ(texts(page, "QRSysData2"), std::vector<QString>{QStringLiteral("Página %1").arg(p + 1)});
    EXPECT_EQ(texts(page, "Total"), std::vector<QString>{QStringLiteral("Página %1 de 3").arg(p + 1)});
    EXPECT_EQ(texts(page, "QRSysData1"), std::vector<QString>{"Emissão: 15/12/2026 10:30:00"});
    EXPECT_EQ(page.ItemsOf("Titulo").size(), p == 0 ? 1u : 0u);
    const auto rowsHere = page.ItemsOf("Codigo");
    details += int(rowsHere.size());
    for (const Item* it : rowsHere) {
      EXPECT_GE(it->rect.y, doc.page.ContentTop() + 40);
      // The page number sits in the footer, so this keeps the last row of a page from running into
      // it.
      EXPECT_LE(it->rect.Bottom(), page.Find("QRSysData2")->rect.y);
    }
  }
  EXPECT_EQ(details, 130);
  EXPECT_EQ(doc.pages[0].ItemsOf("Codigo").size(), 56u);
  EXPECT_EQ(doc.pages[1].ItemsOf("Codigo").size(), 58u);
  EXPECT_EQ(texts(doc.pages[2], "Fim"), std::vector<QString>{"Fim do relatório"});
  // A field of the page header shows the row the page begins with, the first page's too.
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(texts(doc.pages[size_t(p)], "Primeira"), std::vector<QString>{QString::number(p == 0 ? 1 : p == 1 ? 57 : 115)});
  EXPECT_EQ(doc.pages[0].Find("Valor")->text, "1.000,50");
  EXPECT_EQ(doc.pages[0].Find("Valor")->align, Align::Right);
}

// An empty mask falls back on the field's own format. Masks are written with a comma for thousands
// and a point for decimals, yet print the other way round: 0.0 turns 2001 into 2001,0, with no
// thousands mark because the mask has none.
TEST(Layout, FieldTextsFollowMasksAndTheFieldsOwnFormat) {
  struct Case {
    const char* field;
    const char* mask;
    const char* expected;
  } cases[] = {
      {"VALOR", "", "2.001,00"},  // the field's own mask
      {"VALOR", "0.0", "2001,0"},
      {"VALOR", "#,##0.000", "2.001,000"},
      {"EMISSAO", "", "03/01/2026"},
      {"EMISSAO", "mm/yyyy", "01/2026"},
      {"CODIGO", "000000", "000002"},
      {"NOME", "", "Fornecedor 2"},
  };
  for (const Case& c : cases) {
    Report r;
    Element& e = r.AddBand(BandKind::Detail, "D", 17).AddField("F", c.field, 0, 0, 200);
    e.mask = c.mask;
    auto rows = Invoices(2);
    rows->Next();  // the report starts from the first row anyway
    const Document doc = LayoutReport(r, rows.get(), {PrintClock()});
    // The source was moved to row 2 above; two items show that the layout went back to row 1, and
    // the second one is checked.
    ASSERT_EQ(doc.pages[0].ItemsOf("F").size(), 2u);
    EXPECT_EQ(doc.pages[0].ItemsOf("F")[1]->text, c.expected) << c.field << " " << c.mask;
  }
}

// A group ends when the value of FORNECEDOR changes from one row to the next, so rows of one
// supplier have to be adjacent.
TEST(Layout, GroupsPrintHeadersFootersAndTotalsOfTheirRows) {
  TableRowSource rows({{"FORNECEDOR", FieldKind::String}, {"VALOR", FieldKind::Float}});
  rows.AddRow({"Alfa", 10.0});
  rows.AddRow({"Alfa", 5.5});
  rows.AddRow({"Beta", 1.25});
  rows.AddRow({"Gama", 2.0});
  rows.AddRow({"Gama", Null()});
  Report r;
  r.AddGroup("Forn", "FORNECEDOR", 17, 17);
  r.GroupHeader("Forn")->AddField("Nome", "FORNECEDOR", 0, 0, 100);
  Band& footer = *r.GroupFooter("Forn");
  // The footer prints after the change has been noticed, yet must show the finished group's name
  // and not the next one's.
  footer.AddField("Ultimo", "FORNECEDOR", 0, 0, 100);
  Element& sum = footer.AddField("Soma", "VALOR", 100, 0, 100);
  sum.aggregate = Aggregate::Sum;
  sum.mask = "#,##0.00";
  // Nulls are not counted: Gama has two rows but a count of 1, and its sum is 2,00.
  footer.AddField("Qtde", "VALOR", 200, 0, 50).aggregate = Aggregate::Count;
  r.AddBand(BandKind::Detail, "D", 17).AddField("V", "VALOR", 0, 0, 100);
  // Summing in the summary covers all rows, 10 + 5.5 + 1.25 + 2 = 18.75, so the group sums must
  // not reset it.
  Element& total = r.AddBand(BandKind::Summary, "S", 17).AddField("Total", "VALOR", 0, 0, 100);
  total.aggregate = Aggregate::Sum;
  total.mask = "#,##0.00";

  const Document doc = LayoutReport(r, &rows, {PrintClock()});
  ASSERT_EQ(doc.PageCount(), 1);
  std::vector<QString> order;
  // The items are compared in the order they were printed, which checks the nesting of headers,
  // rows and footers as well as their texts.
  for (const Item& it : doc.pages[0].items) order.push_back(it.name + "=" + it.text);
  EXPECT_EQ(order, (std::vector<QString>{
                       "Nome=Alfa", "V=10", "V=5,5", "Ultimo=Alfa", "Soma=15,50", "Qtde=2",
                       "Nome=Beta", "V=1,25", "Ultimo=Beta", "Soma=1,25", "Qtde=1",
                       "Nome=Gama", "V=2", "V=", "Ultimo=Gama", "Soma=2,00", "Qtde=1",
                       "Total=18,75"}));
}

TEST(Layout, BandHandlersChangeOrSkipABandEachTimeItPrints) {
  Report r;
  Band& d = r.AddBand(BandKind::Detail, "D", 17);
  d.AddLabel("L", "", 0, 0, 100);
  int calls = 0;
  // Runs once per row, before the band is placed. Clearing print drops that one print, here the
  // second, and a text set on the band is used by the print that follows.
  d.beforePrint = [&](Band& b, bool& print) {
    ++calls;
    print = calls != 2;
    b.Find("L")->text = QStringLiteral("linha %1").arg(calls);
  };
  int after = 0;
  d.afterPrint = [&](Band& b) {
    ++after;
    // The height goes from 17 to 12 after the first print and to 7 after the last.
    b.height -= 5;  // a receipt shrinks its filler band as lines print
  };
  auto rows = Invoices(3);
  const Document doc = LayoutReport(r, rows.get(), {PrintClock()});
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(after, 2);  // not for the skipped print
  // The second printed line starts 17 below the first: the shrink does not pull back a print
  // already made, and the skipped one takes no room.
  EXPECT_DOUBLE_EQ(doc.pages[0].Find("L")->rect.y + 17, doc.pages[0].ItemsOf("L")[1]->rect.y);
  EXPECT_EQ(texts(doc.pages[0], "L"), (std::vector<QString>{"linha 1", "linha 3"}));
}

TEST(Layout, StretchingTextGrowsItsBandAndPushesTheNextOne) {
  Report r;
  Band& d = r.AddBand(BandKind::Title, "T", 17);
  Element& memo = d.AddLabel("Memo", QString("palavra ").repeated(60), 0, 0, 200);
  // Both flags matter: wrapping breaks the text into lines and stretching lets the element, and
  // its band with it, grow past 17 units.
  memo.wordWrap = memo.stretch = true;
  r.AddBand(BandKind::Summary, "S", 17).AddLabel("Depois", "depois", 0, 0, 100);
  const Document doc = LayoutReport(r, nullptr, {PrintClock()});
  const Item* m = doc.pages[0].Find("Memo");
  const Item* after = doc.pages[0].Find("Depois");
  ASSERT_TRUE(m && after);
  EXPECT_GT(m->rect.h, 17 * 5);  // sixty words in 200 units take many lines
  // The summary begins where the memo ends and not 17 units below the title's top.
  EXPECT_DOUBLE_EQ(after->rect.y, m->rect.Bottom());
}

TEST(Layout, ForcedNewPageAndEmptyReports) {
  Report r;
  r.AddBand(BandKind::Title, "T", 17).AddLabel("Titulo", "Sem dados", 0, 0, 100);
  r.AddBand(BandKind::Detail, "D", 17).AddField("C", "CODIGO", 0, 0, 100);
  Band& s = r.AddBand(BandKind::Summary, "S", 17);
  s.AddLabel("Resumo", "resumo", 0, 0, 100);
  // Takes effect only when rows were printed: with two rows the summary moves to page 2, with none
  // the report stays at one page.
  s.forceNewPage = true;

  auto none = Invoices(0);
  const Document empty = LayoutReport(r, none.get(), {PrintClock()});
  ASSERT_EQ(empty.PageCount(), 1);  // nothing printed before: the summary stays on page 1
  EXPECT_EQ(texts(empty.pages[0], "Titulo").size(), 1u);

  auto two = Invoices(2);
  const Document doc = LayoutReport(r, two.get(), {PrintClock()});
  ASSERT_EQ(doc.PageCount(), 2);
  EXPECT_EQ(texts(doc.pages[1], "Resumo"), std::vector<QString>{"resumo"});

  r.printIfEmpty = false;
  // The result is a document without pages, not one blank page, so callers must allow for a count
  // of zero.
  EXPECT_EQ(LayoutReport(r, none.get(), {PrintClock()}).PageCount(), 0);
}

TEST(Layout, ImagesTakeTheirFieldsBytesOrTheirOwnPicture) {
  TableRowSource rows({{"ID", FieldKind::Integer}, {"LOGO", FieldKind::Blob}});
  rows.AddRow({1, Null()});
  rows.AddRow({2, Null()});
  // Row 0, column 1: only the first row gets a picture, and the second must print an image item
  // with no bytes.
  rows.SetBytes(0, 1, QByteArray("\x89PNG-1", 6));
  Report r;
  Band& d = r.AddBand(BandKind::Detail, "D", 40);
  Element img;
  img.kind = ElementKind::Image;
  img.name = "DoCampo";
  img.field = "logo";
  d.Add(img);
  // The same object is changed and added again, which works because the band keeps its own copy of
  // what Add is given.
  img.name = "Fixa";
  // With no field the element uses its own picture, so that one repeats on each row.
  img.field.clear();
  img.picture = "fixa";
  d.Add(img);
  const Document doc = LayoutReport(r, &rows, {PrintClock()});
  const auto fromField = doc.pages[0].ItemsOf("DoCampo");
  ASSERT_EQ(fromField.size(), 2u);
  EXPECT_EQ(fromField[0]->picture, QByteArray("\x89PNG-1", 6));
  EXPECT_TRUE(fromField[1]->picture.isEmpty());
  EXPECT_EQ(doc.pages[0].ItemsOf("Fixa")[1]->picture, "fixa");
}

// Adding the field raises nothing; the unknown name is found only when the layout meets the row
// source.
TEST(Layout, AFieldTheRowsDoNotHaveIsAnError) {
  Report r;
  r.AddBand(BandKind::Detail, "D", 17).AddField("X", "NAO_EXISTE", 0, 0, 100);
  auto rows = Invoices(1);
  try {
    LayoutReport(r, rows.get(), {PrintClock()});
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Campo 'NAO_EXISTE' não encontrado nos dados do relatório");
  }
}

// Turns each item into one line of text so that two documents can be compared whole. Only the size
// of a picture goes in, and colours and font styles are left out; those rest on the comparison of
// the saved JSON.
std::vector<QString> flatten(const Document& doc) {
  std::vector<QString> out;
  for (const Page& p : doc.pages)
    for (const Item& it : p.items)
      out.push_back(QStringLiteral("%1|%2|%3,%4,%5,%6|%7|%8|%9")
                        .arg(it.band, it.name)
                        .arg(it.rect.x).arg(it.rect.y).arg(it.rect.w).arg(it.rect.h)
                        .arg(it.text, it.font.name)
                        .arg(it.picture.size()));
  return out;
}

// Sets many properties away from plain values, since one that SaveLayout or LoadLayout forgot
// would go unnoticed if it merely matched the default.
TEST(LayoutJson, AStoredLayoutPrintsAsTheOriginal) {
  Report r;
  AddPageFrame(r, "Notas");
  r.page.orientation = Orientation::Landscape;
  r.page.marginLeftMm = 6.35;
  r.printer = "Epson LX-300";
  Element logo;
  logo.name = "Logo";
  logo.kind = ElementKind::Image;
  // The PNG signature has a byte above 127, line ends and a control character, so it shows whether
  // binary data survives being stored as text.
  logo.picture = QByteArray("\x89PNG\r\n\x1a\n", 8);
  logo.keepAspect = false;
  r.FirstBand(BandKind::PageHeader)->Add(logo);
  Element& line = r.FirstBand(BandKind::PageHeader)->AddShape("Linha", ShapeKind::HorizontalLine, 0, 38, 700, 2);
  line.penWidth = 2;
  line.penColor = 0x123456;
  line.brushColor = 0xFFEEDD;
  // The group key joins two fields, so each of the five invoices forms a group of its own and
  // starts a page.
  r.AddGroup("Dia", "EMISSAO+NOME", 17, 17).newPageOnChange = true;
  r.GroupHeader("Dia")->AddField("Dia", "EMISSAO", 0, 0, 100).mask = "dd/mm/yy";
  Element& sum = r.GroupFooter("Dia")->AddField("Soma", "VALOR", 0, 0, 100);
  sum.aggregate = Aggregate::Sum;
  sum.align = Align::Right;
  sum.font = {"Courier New", 9, true, true, true, 0xFF0000};
  Band& d = r.AddBand(BandKind::Detail, "D", 17);
  Element& memo = d.AddField("Nome", "NOME", 0, 0, 50);
  memo.wordWrap = memo.stretch = true;
  memo.tag = 7;
  Element bar;
  bar.name = "Barra";
  bar.kind = ElementKind::Barcode;
  bar.barcode = BarcodeKind::QrCode;
  bar.field = "CODIGO";
  d.Add(bar);
  d.AddLabel("Oculto", "x", 0, 0, 10).enabled = false;
  r.AddBand(BandKind::Summary, "S", 17).forceNewPage = true;

  const QByteArray json = SaveLayout(r);
  Report copy;
  LoadLayout(copy, json);
  // Saving the copy must give the same bytes, which shows that loading lost nothing that saving
  // writes.
  EXPECT_EQ(SaveLayout(copy), json);
  auto rows = Invoices(5);
  // Each layout reads its source to the end, so the two get separate but equal ones.
  auto rows2 = Invoices(5);
  const Document a = LayoutReport(r, rows.get(), {PrintClock()});
  const Document b = LayoutReport(copy, rows2.get(), {PrintClock()});
  EXPECT_EQ(b.PageCount(), 6);  // a page per group, the summary on its own
  EXPECT_EQ(flatten(a), flatten(b));
  EXPECT_EQ(copy.page.orientation, Orientation::Landscape);
  EXPECT_EQ(copy.printer, "Epson LX-300");
}

// The cases fail at increasing depth, from broken JSON to a bad colour inside an element. The last
// is found only after the band and its element have been reached, so the report may be changed
// only once the whole text has been read.
TEST(LayoutJson, TextsThatAreNotLayoutsAreRefusedAndChangeNothing) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {"{", "Layout de relatório inválido: unterminated object"},
      {R"({"format":"outro"})", "Layout de relatório inválido: formato desconhecido"},
      {R"({"format":"tavro-report","version":9})", "Layout de relatório inválido: versão 9 não suportada"},
      {R"({"format":"tavro-report","bands":[{"kind":"rodape"}]})",
       "Layout de relatório inválido: tipo de faixa \"rodape\" desconhecido"},
      {R"({"format":"tavro-report","bands":[{"kind":"detail","elements":[{"kind":"label","font":{"color":"red"}}]}]})",
       "Layout de relatório inválido: cor \"red\""},
  };
  for (const Case& c : cases) {
    Report r;
    // Gives the report something to lose, as an empty one could not show that a refused load left
    // it alone.
    r.AddBand(BandKind::Detail, "Antes", 17);
    try {
      LoadLayout(r, c.json);
      // Records the failure and goes on, so the remaining cases still run; FAIL would leave the
      // test here.
      ADD_FAILURE() << c.json;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    ASSERT_EQ(r.BandCount(), 1);
    EXPECT_EQ(r.BandAt(0).name, "Antes");
  }
}

}  // namespace
