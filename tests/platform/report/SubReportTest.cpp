// Regions of a band over named row sources, and the rows of a source filtered by a field.
#include <gtest/gtest.h>

#include "ReportFixtures.h"
#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/SysUtils.h"

using namespace rpt;

namespace {

std::unique_ptr<TableRowSource> Resumo() {
  auto rows = std::make_unique<TableRowSource>(std::vector<TableRowSource::Column>{
      {"TIPO", FieldKind::String}, {"PRODUTO", FieldKind::String}, {"QTDE", FieldKind::Float}, {"TOTAL", FieldKind::Float}});
  rows->AddRow({QStringLiteral("Caixas"), QStringLiteral("Picanha"), 3.0, 10.0});
  rows->AddRow({QStringLiteral("Peças"), QStringLiteral("Coração"), 5.0, 5.0});
  rows->AddRow({QStringLiteral("Caixas"), QStringLiteral("Alcatra"), 7.0, 10.0});
  return rows;
}

// One detail row per invoice; its band holds two stacked regions over the summary.
struct Fixture {
  Report report;
  std::unique_ptr<TableRowSource> linhas = rpt::testing::Invoices(2);
  std::unique_ptr<TableRowSource> resumo = Resumo();
  FilterRowSource caixas{*resumo, QStringLiteral("TIPO"), QStringLiteral("Caixas")};
  FilterRowSource pecas{*resumo, QStringLiteral("TIPO"), QStringLiteral("Peças")};
  Band* det = nullptr;

  Fixture() {
    report.page = PageSetup::A4();
    det = &report.AddBand(BandKind::Detail, QStringLiteral("Det"), 20);
    det->AddField(QStringLiteral("Nome"), QStringLiteral("NOME"), 0, 0, 200);
    for (const char* nome : {"Caixas", "Pecas"}) {
      SubReport& s = det->AddSubReport(QString::fromLatin1(nome), QString::fromLatin1(nome), 10, 15);
      s.title = std::make_shared<Band>(BandKind::Title, QStringLiteral("T") + nome, 17);
      s.title->AddLabel(QStringLiteral("Titulo") + nome, QString::fromLatin1(nome), 0, 0, 100);
      s.detail->AddField(QStringLiteral("Produto") + nome, QStringLiteral("PRODUTO"), 0, 0, 100, 15);
      s.detail->AddField(QStringLiteral("Qtde") + nome, QStringLiteral("QTDE"), 100, 0, 60, 15).mask = QStringLiteral("0.00");
      s.total = std::make_shared<Band>(BandKind::Summary, QStringLiteral("S") + nome, 16);
      s.total->AddField(QStringLiteral("Total") + nome, QStringLiteral("TOTAL"), 100, 0, 60);
    }
  }
  std::vector<const Item*> Itens(const Document& d, const QString& nome) { return d.pages.at(0).ItemsOf(nome); }
};

TEST(SubReport, RegionsStackAndGrowTheBandForEachRow) {
  Fixture f;
  f.report.SetSource(QStringLiteral("Caixas"), &f.caixas);
  f.report.SetSource(QStringLiteral("pecas"), &f.pecas);  // names ignore case
  const Document d = LayoutReport(f.report, f.linhas.get());
  ASSERT_EQ(d.PageCount(), 1);
  // Per invoice: the boxes' title, two rows and total, then the pieces' title, row and total.
  const auto produtos = f.Itens(d, QStringLiteral("ProdutoCaixas"));
  ASSERT_EQ(produtos.size(), 4u);
  EXPECT_EQ(produtos[0]->text, QStringLiteral("Picanha"));
  EXPECT_EQ(produtos[1]->text, QStringLiteral("Alcatra"));
  EXPECT_DOUBLE_EQ(produtos[1]->rect.y - produtos[0]->rect.y, 15);
  const auto qtde = f.Itens(d, QStringLiteral("QtdePecas"));
  ASSERT_EQ(qtde.size(), 2u);
  EXPECT_EQ(qtde[0]->text, QStringLiteral("5,00"));
  const auto totalCaixas = f.Itens(d, QStringLiteral("TotalCaixas"));
  const auto tituloPecas = f.Itens(d, QStringLiteral("TituloPecas"));
  EXPECT_EQ(totalCaixas[0]->text, QStringLiteral("10"));
  // The pieces' region starts below the boxes' total; the band holds both regions.
  EXPECT_DOUBLE_EQ(tituloPecas[0]->rect.y, totalCaixas[0]->rect.y + 16);
  const auto nomes = f.Itens(d, QStringLiteral("Nome"));
  ASSERT_EQ(nomes.size(), 2u);
  EXPECT_DOUBLE_EQ(nomes[1]->rect.y - nomes[0]->rect.y, 10 + (17 + 2 * 15 + 16) + (17 + 15 + 16));
}

TEST(SubReport, AbsentDisabledOrEmptySourcesTakeNoRoom) {
  Fixture f;
  TableRowSource vazio({{"PRODUTO", FieldKind::String}, {"QTDE", FieldKind::Float}, {"TOTAL", FieldKind::Float}});
  f.report.SetSource(QStringLiteral("Caixas"), &vazio);
  f.det->FindSubReport(QStringLiteral("Pecas"))->enabled = false;
  f.report.SetSource(QStringLiteral("Pecas"), &f.pecas);
  const Document d = LayoutReport(f.report, f.linhas.get());
  EXPECT_TRUE(f.Itens(d, QStringLiteral("TituloCaixas")).empty());
  EXPECT_TRUE(f.Itens(d, QStringLiteral("ProdutoPecas")).empty());
  const auto nomes = f.Itens(d, QStringLiteral("Nome"));
  ASSERT_EQ(nomes.size(), 2u);
  EXPECT_DOUBLE_EQ(nomes[1]->rect.y - nomes[0]->rect.y, 20);
  // A field the source lacks is a design fault, told by name.
  f.report.SetSource(QStringLiteral("Caixas"), f.resumo.get());
  f.det->FindSubReport(QStringLiteral("Caixas"))->detail->AddField(QStringLiteral("X"), QStringLiteral("NADA"), 0, 0, 10);
  EXPECT_THROW(LayoutReport(f.report, f.linhas.get()), Exception);
}

// Rows of a subreport taller than the rest of a page go on over the next pages, each row
// whole and in order, nothing below the page's footer; a band that fits a page moves whole.
TEST(SubReport, ATallRegionSplitsAtPageEndsAndAShortOneMovesWhole) {
  struct Caso {
    int produtos;          // rows of the region under the first invoice
    int paginas;           // pages laid out
    double primeiroNaSegunda;  // the second page's first row, below the page header
  } casos[] = {{40, 2, 20}, {150, 5, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.produtos);
    Report report;
    report.page = PageSetup::A4();
    Band& cab = report.AddBand(BandKind::PageHeader, QStringLiteral("Cab"), 30);
    cab.AddSys(QStringLiteral("Pagina"), SysKind::PageNumber, QStringLiteral("Página "), 0, 0, 100);
    Band& rod = report.AddBand(BandKind::PageFooter, QStringLiteral("Rod"), 20);
    rod.AddLabel(QStringLiteral("Rodape"), QStringLiteral("fim"), 0, 0, 100);
    Band& det = report.AddBand(BandKind::Detail, QStringLiteral("Det"), 20);
    det.AddField(QStringLiteral("Nome"), QStringLiteral("NOME"), 0, 0, 200);
    SubReport& s = det.AddSubReport(QStringLiteral("Itens"), QStringLiteral("Itens"), 20, 15);
    s.detail->AddField(QStringLiteral("Produto"), QStringLiteral("PRODUTO"), 0, 0, 100, 15);
    s.total = std::make_shared<Band>(BandKind::Summary, QStringLiteral("Tot"), 16);
    s.total->AddLabel(QStringLiteral("Total"), QStringLiteral("Total"), 0, 0, 100);
    TableRowSource itens({{"PRODUTO", FieldKind::String}});
    for (int i = 0; i < c.produtos; ++i) itens.AddRow({QStringLiteral("P%1").arg(i)});
    report.SetSource(QStringLiteral("Itens"), &itens);
    // Two invoices: with 40 rows the second's band does not fit the rest of the first page.
    auto linhas = rpt::testing::Invoices(2);
    const Document d = LayoutReport(report, linhas.get());
    ASSERT_EQ(d.PageCount(), c.paginas);
    const double limite = report.page.ContentBottom() - 20;
    QStringList vistos;
    for (int p = 0; p < d.PageCount(); ++p) {
      const Page& pg = d.pages[size_t(p)];
      ASSERT_NE(pg.Find(QStringLiteral("Rodape")), nullptr);
      EXPECT_EQ(pg.Find(QStringLiteral("Pagina"))->text, QStringLiteral("Página %1").arg(p + 1));
      for (const Item* it : pg.ItemsOf(QStringLiteral("Det")))
        EXPECT_LE(it->rect.y + it->rect.h, limite + 0.001);
      for (const Item* it : pg.ItemsOf(QStringLiteral("Produto"))) {
        EXPECT_LE(it->rect.y + it->rect.h, limite + 0.001) << it->text.toStdString();
        vistos << it->text;
      }
    }
    QStringList esperados;
    for (int n = 0; n < 2; ++n)
      for (int i = 0; i < c.produtos; ++i) esperados << QStringLiteral("P%1").arg(i);
    EXPECT_EQ(vistos, esperados);
    // A band moved whole starts below the header; a split one goes on right below it.
    const Page& segunda = d.pages[1];
    const auto prods = segunda.ItemsOf(QStringLiteral("Produto"));
    ASSERT_FALSE(prods.empty());
    EXPECT_DOUBLE_EQ(prods.front()->rect.y, report.page.ContentTop() + 30 + c.primeiroNaSegunda);
  }
}

// A stored design keeps its regions and its main source, and lays out as the design in code.
TEST(SubReport, StoredDesignsKeepRegionsAndTheirMainSource) {
  Fixture f;
  f.report.source = QStringLiteral("NOTAS");
  Report lido;
  LoadLayout(lido, SaveLayout(f.report));
  EXPECT_EQ(lido.source, QStringLiteral("NOTAS"));
  ASSERT_EQ(lido.FindBand(QStringLiteral("Det"))->SubReports().size(), 2u);
  for (Report* r : {&f.report, &lido}) {
    r->SetSource(QStringLiteral("NOTAS"), f.linhas.get());
    r->SetSource(QStringLiteral("Caixas"), &f.caixas);
    r->SetSource(QStringLiteral("Pecas"), &f.pecas);
  }
  const Document a = LayoutReport(f.report, f.linhas.get());
  const Document b = LayoutReport(lido, nullptr);  // walks its own main source
  ASSERT_EQ(b.PageCount(), a.PageCount());
  ASSERT_EQ(b.pages[0].items.size(), a.pages[0].items.size());
  for (size_t i = 0; i < a.pages[0].items.size(); ++i) {
    EXPECT_EQ(b.pages[0].items[i].text, a.pages[0].items[i].text);
    EXPECT_DOUBLE_EQ(b.pages[0].items[i].rect.y, a.pages[0].items[i].rect.y);
  }
  // A region without its source, or one inside another, is refused and changes nothing.
  const char* recusados[] = {
      R"({"format":"tavro-report","version":1,"bands":[{"name":"D","kind":"detail","height":10,
          "subReports":[{"name":"S","top":0}]}]})",
      R"({"format":"tavro-report","version":1,"bands":[{"name":"D","kind":"detail","height":10,
          "subReports":[{"name":"S","source":"A","detail":{"name":"SD","height":5,
          "subReports":[{"name":"T","source":"B"}]}}]}]})"};
  for (const char* texto : recusados) {
    EXPECT_THROW(LoadLayout(lido, QByteArray(texto)), Exception);
    EXPECT_EQ(lido.source, QStringLiteral("NOTAS"));
  }
}

TEST(FilterRowSource, KeepsOnlyTheRowsOfTheValueInOrder) {
  auto resumo = Resumo();
  FilterRowSource caixas(*resumo, QStringLiteral("TIPO"), QStringLiteral("Caixas"));
  QStringList vistos;
  for (caixas.First(); !caixas.Eof(); caixas.Next()) vistos << caixas.Text(1);
  EXPECT_EQ(vistos, (QStringList{"Picanha", "Alcatra"}));
  FilterRowSource nada(*resumo, QStringLiteral("TIPO"), QStringLiteral("Sacos"));
  nada.First();
  EXPECT_TRUE(nada.Eof());
}

}  // namespace
