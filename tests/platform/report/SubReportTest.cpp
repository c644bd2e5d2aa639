// Regions of a band over named row sources, and the rows of a source filtered by a field.
#include <gtest/gtest.h>

#include "ReportFixtures.h"
#include "platform/report/Layout.h"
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
