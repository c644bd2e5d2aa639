// "Resumo por Produto": boxes and pieces by product of several romaneios, with what the
// customers' line limits restrict, their grand total and, optionally, the same by line.
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_Printing_p.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "module/printing/U_Rel_Expedicao_p.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"

// Builds a printed summary of shipped goods by product, boxes first and then pieces, with an
// optional second part by product line. The constructor lays out the bands and loads the SQL;
// Prepara then has to run before printing, because it puts the filter in the SQL, opens the
// queries and connects them to the sub-reports. Sub-report rows and totals come straight from
// query fields, while the two combined totals are worked out in band events just before they
// print. Sub-reports, sources and event labels find each other by name strings, so a rename has to
// be made at both ends.
TF_Relatorio_Resumo_Expedicao* F_Relatorio_Resumo_Expedicao = nullptr;

namespace {

using rpt::Align;
using rpt::Band;
using rpt::BandKind;
using rpt::Element;
using printing::Direita;
using printing::Negrito;

// Reads the column from the first row and adds nothing up, so it relies on the query carrying the
// accumulated value on that row. A closed or empty query gives 0, which lets callers add boxes and
// pieces when one side has no rows. It also moves the query's cursor to the first row, so it must
// not run while that query's rows are still printing.
double Total(TQuery& q, const char* campo) {
  if (!q.Active() || q.IsEmpty()) return 0;
  q.First();
  return q.FieldByName(QString::fromLatin1(campo))->AsFloat();
}

// The boxes or pieces by product: titles, rows, the totals and the restricted totals.
void Produtos(Band& band, const QString& fonte, const QString& unidade, const QString& total) {
  // Shared width of the title frame and the total line. The last column starts at 642 and is 96
  // wide, so it ends at 738, inside the 745.
  const double w = 745;
  // The same string names the sub-report and its row source, so it has to match the name Prepara
  // gives to SetSource. It also prefixes the element names, which keeps them distinct when this
  // function runs twice on one report.
  rpt::SubReport& s = band.AddSubReport(fonte, fonte, 0, 15);
  s.title = std::make_shared<Band>(BandKind::Title, fonte + QStringLiteral("Titulo"), 40);
  Band& t = *s.title;
  t.AddShape(fonte + QStringLiteral("Frame"), rpt::ShapeKind::Rectangle, 0, 2, w, 36);
  // Centred over 560 to 740, so it heads both restriction columns below it, the units at 560 and
  // the weight ending at 738.
  Negrito(t.AddLabel(fonte + QStringLiteral("LRestricao"), QStringLiteral("Restrições"), 560, 4, 180)).align = Align::Center;
  Negrito(t.AddLabel(fonte + QStringLiteral("LProduto"), QStringLiteral("Produto"), 4, 20, 70));
  Negrito(t.AddLabel(fonte + QStringLiteral("LDescricao"), QStringLiteral("Descrição"), 76, 20, 280));
  Negrito(Direita(t.AddLabel(fonte + QStringLiteral("LQtde"), unidade, 360, 20, 90)));
  Negrito(Direita(t.AddLabel(fonte + QStringLiteral("LPeso"), QStringLiteral("Peso"), 452, 20, 100)));
  Negrito(Direita(t.AddLabel(fonte + QStringLiteral("LUnidades"), QStringLiteral("Unidades"), 560, 20, 80)));
  Negrito(Direita(t.AddLabel(fonte + QStringLiteral("LQuilos"), QStringLiteral("Peso"), 642, 20, 96)));
  s.detail->AddField(fonte + QStringLiteral("Produto"), QStringLiteral("CODIGO_PRODUTO"), 4, 0, 70, 15);
  s.detail->AddField(fonte + QStringLiteral("Descricao"), QStringLiteral("DESCRICAO_PRODUTO"), 76, 0, 280, 15);
  Direita(s.detail->AddField(fonte + QStringLiteral("Qtde"), QStringLiteral("QUANTIDADE"), 360, 0, 90, 15)).mask =
      QStringLiteral("0.00");
  // The comma in the mask turns on thousands separators, which the quantity mask lacks: 1234.5
  // prints as 1234.50 for a quantity but as 1,234.500 for a weight, with the separators of the
  // locale.
  Direita(s.detail->AddField(fonte + QStringLiteral("Peso"), QStringLiteral("PESO"), 452, 0, 100, 15)).mask =
      QStringLiteral(",0.000");
  Direita(s.detail->AddField(fonte + QStringLiteral("Unidades"), QStringLiteral("QTDE_UNIDADE_RESTRICAO"), 560, 0, 80, 15))
      .mask = QStringLiteral("0.00");
  Direita(s.detail->AddField(fonte + QStringLiteral("Quilos"), QStringLiteral("QTDE_QUILOS_RESTRICAO"), 642, 0, 96, 15))
      .mask = QStringLiteral(",0.000");
  s.total = std::make_shared<Band>(BandKind::Summary, fonte + QStringLiteral("Total"), 58);
  Band& f = *s.total;
  f.AddShape(fonte + QStringLiteral("LinhaTotal"), rpt::ShapeKind::HorizontalLine, 0, 1, w, 1);
  Negrito(f.AddLabel(fonte + QStringLiteral("LTotal"), QStringLiteral("TOTAL"), 270, 4, 86));
  // The totals print accumulated columns of the query itself; the report does no summing here.
  // They reuse the left and width of the detail columns so the figures line up.
  Negrito(Direita(f.AddField(fonte + QStringLiteral("QtdeTotal"), QStringLiteral("QUANTIDADE_ACUMULADA"), 360, 4, 90)))
      .mask = QStringLiteral("0.00");
  Negrito(Direita(f.AddField(fonte + QStringLiteral("PesoTotal"), QStringLiteral("PESO_ACUMULADO"), 452, 4, 100))).mask =
      QStringLiteral(",0.000");
  // The restricted totals go on a second row, at 21, with the label ending at 550, just before the
  // units column at 560.
  Negrito(f.AddLabel(fonte + QStringLiteral("LTotalRestricao"), QStringLiteral("TOTAL RESTRIÇÕES"), 420, 21, 130));
  Negrito(Direita(f.AddField(fonte + QStringLiteral("UnidadesTotal"), QStringLiteral("QTDE_UNIDADE_RESTRICAO_ACUMUL"), 560,
                             21, 80)))
      .mask = QStringLiteral("0.00");
  Negrito(Direita(f.AddField(fonte + QStringLiteral("QuilosTotal"), QStringLiteral("QTDE_QUILOS_RESTRICAO_ACUMUL"), 642,
                             21, 96)))
      .mask = QStringLiteral(",0.000");
  Negrito(f.AddLabel(fonte + QStringLiteral("LTotalGeral"), total, 4, 38, 90));
  // Repeats the quantity total from the same field as the first total row, this time beside the
  // caption passed in by the caller.
  Negrito(f.AddField(fonte + QStringLiteral("QtdeGeral"), QStringLiteral("QUANTIDADE_ACUMULADA"), 96, 38, 90)).mask =
      QStringLiteral("0.00");
}

// Same build as Produtos, but for product lines: there are no restriction columns, so quantity and
// weight get wider columns at 360 and 490, both 120 wide.
void LinhasRelExpedicaoResumo(Band& band, const QString& fonte, const QString& titulo) {
  rpt::SubReport& s = band.AddSubReport(fonte, fonte, 0, 15);
  s.title = std::make_shared<Band>(BandKind::Title, fonte + QStringLiteral("Titulo"), 38);
  Negrito(s.title->AddLabel(fonte + QStringLiteral("L"), titulo, 4, 2, 300));
  Negrito(s.title->AddLabel(fonte + QStringLiteral("LLinha"), QStringLiteral("Linha Produto"), 4, 20, 300));
  Negrito(Direita(s.title->AddLabel(fonte + QStringLiteral("LQtde"), QStringLiteral("Total (Unidades)"), 360, 20, 120)));
  Negrito(Direita(s.title->AddLabel(fonte + QStringLiteral("LPeso"), QStringLiteral("Total (Quilos)"), 490, 20, 120)));
  s.title->AddShape(fonte + QStringLiteral("Linha"), rpt::ShapeKind::HorizontalLine, 0, 36, 745, 1);
  s.detail->AddField(fonte + QStringLiteral("Descricao"), QStringLiteral("DESCRICAO_LINHA"), 4, 0, 340, 15);
  Direita(s.detail->AddField(fonte + QStringLiteral("Qtde"), QStringLiteral("QUANTIDADE"), 360, 0, 120, 15)).mask =
      QStringLiteral("0.00");
  Direita(s.detail->AddField(fonte + QStringLiteral("Peso"), QStringLiteral("PESO"), 490, 0, 120, 15)).mask =
      QStringLiteral(",0.000");
  s.total = std::make_shared<Band>(BandKind::Summary, fonte + QStringLiteral("Total"), 22);
  Negrito(s.total->AddLabel(fonte + QStringLiteral("LTotal"), QStringLiteral("TOTAL"), 270, 3, 86));
  Negrito(Direita(s.total->AddField(fonte + QStringLiteral("QtdeTotal"), QStringLiteral("QUANTIDADE_ACUMULADA"), 360, 3, 120)))
      .mask = QStringLiteral("0.00");
  Negrito(Direita(s.total->AddField(fonte + QStringLiteral("PesoTotal"), QStringLiteral("PESO_ACUMULADO"), 490, 3, 120)))
      .mask = QStringLiteral(",0.000");
}

// Adds a combined total band with empty value labels, which the band's beforePrint event fills
// through the band name plus Qtde, Peso, Unidades or Quilos. The flag picks the columns to line up
// with: true gives those of Produtos (weight at 452, 100 wide), false those of the line summary
// (weight at 490, 120 wide). Without it the Unidades and Quilos labels do not exist, so an event
// for such a band must not look for them.
Band& Total(rpt::Report& r, const QString& nome, const QString& rotulo, bool restricoes) {
  Band& b = r.AddBand(BandKind::Summary, nome, 26);
  b.AddShape(nome + QStringLiteral("Frame"), rpt::ShapeKind::Rectangle, 0, 2, 745, 22);
  Negrito(b.AddLabel(nome + QStringLiteral("Label"), rotulo, 270, 6, 86));
  Negrito(Direita(b.AddLabel(nome + QStringLiteral("Qtde"), QString(), 360, 6, restricoes ? 90 : 120)));
  Negrito(Direita(b.AddLabel(nome + QStringLiteral("Peso"), QString(), restricoes ? 452 : 490, 6, restricoes ? 100 : 120)));
  if (restricoes) {
    Negrito(Direita(b.AddLabel(nome + QStringLiteral("Unidades"), QString(), 560, 6, 80)));
    Negrito(Direita(b.AddLabel(nome + QStringLiteral("Quilos"), QString(), 642, 6, 96)));
  }
  return b;
}

}  // namespace

// Owns the queries and the row sources built on them. The sources are declared after the queries
// and so are destroyed first, while the queries they refer to still exist.
struct TF_Relatorio_Resumo_Expedicao::Proprios {
  TQuery Q_ProdutoCaixa, Q_ProdutoPeca, Q_LinhaCaixa, Q_LinhaPeca;
  std::unique_ptr<rpt::DataSetRowSource> caixa, peca, linhaCaixa, linhaPeca;
};

TF_Relatorio_Resumo_Expedicao::TF_Relatorio_Resumo_Expedicao(TComponent* AOwner)
    : TF_Relatorio_Default(AOwner), p_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_Relatorio_Resumo_Expedicao"));
  // The form's query pointers are plain aliases of the objects inside p_; they own nothing and
  // must not be deleted.
  Q_ProdutoCaixa = &p_->Q_ProdutoCaixa;
  Q_ProdutoPeca = &p_->Q_ProdutoPeca;
  Q_LinhaCaixa = &p_->Q_LinhaCaixa;
  Q_LinhaPeca = &p_->Q_LinhaPeca;
  const auto prepara = [](TQuery& q, const char* nome, const QString& sql) {
    q.SetName(QString::fromLatin1(nome));
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(sql);
  };
  prepara(p_->Q_ProdutoCaixa, "Q_ProdutoCaixa", expedicao::SqlProdutoCaixa());
  prepara(p_->Q_ProdutoPeca, "Q_ProdutoPeca", expedicao::SqlProdutoPeca());
  prepara(p_->Q_LinhaCaixa, "Q_LinhaCaixa", expedicao::SqlLinhaCaixa());
  prepara(p_->Q_LinhaPeca, "Q_LinhaPeca", expedicao::SqlLinhaPeca());

  rpt::Report& r = QuickRep();
  r.name = QStringLiteral("QuickRep1");
  r.title = QStringLiteral("Resumo por Produto");
  QRLabel1().text = r.title;
  Band& titulo = r.AddBand(BandKind::Title, QStringLiteral("QRBand8"), 40);
  Negrito(titulo.AddLabel(QStringLiteral("QRLabelRomaneios"), QStringLiteral("Romaneio (s)"), 0, 4, 90));
  Element& memo = titulo.AddLabel(QStringLiteral("QRMemo1"), QString(), 92, 4, 650, 17);
  // The list of romaneios can be longer than one line, so the label wraps and grows.
  memo.wordWrap = memo.stretch = true;
  titulo.beforePrint = [this](Band& b, bool&) { QRBand8BeforePrint(b); };

  // The band itself is just 4 high and serves to hold the sub-report, so disabling it removes the
  // titles, rows and totals of the boxes together.
  Produtos(r.AddBand(BandKind::Summary, QStringLiteral("QRBandCaixas"), 4), QStringLiteral("ProdutoCaixa"),
           QStringLiteral("Caixa"), QStringLiteral("Total Caixas:"));
  Produtos(r.AddBand(BandKind::Summary, QStringLiteral("QRBandPecas"), 4), QStringLiteral("ProdutoPeca"),
           QStringLiteral("Peça"), QStringLiteral("Total Peças:"));
  Total(r, QStringLiteral("QRChildBand1"), QStringLiteral("Total:"), true).beforePrint = [this](Band& b, bool&) {
    QRChildBand1BeforePrint(b);
  };
  Band& linhas = r.AddBand(BandKind::Summary, QStringLiteral("QRBandLinhas"), 24);
  Negrito(linhas.AddLabel(QStringLiteral("QRLabelLinhas"), QStringLiteral("Resumo por Linha de Produto"), 0, 6, 400))
      .font.size = 10;
  LinhasRelExpedicaoResumo(linhas, QStringLiteral("LinhaCaixa"), QStringLiteral("Caixas"));
  LinhasRelExpedicaoResumo(linhas, QStringLiteral("LinhaPeca"), QStringLiteral("Peças"));
  // Moves the first sub-report down to 24, the height of the band, so that it starts below the
  // heading placed at 6.
  linhas.SubReports()[0].top = 24;
  Total(r, QStringLiteral("QRChildBand2"), QStringLiteral("Total:"), false).beforePrint = [this](Band& b, bool&) {
    QRChildBand2BeforePrint(b);
  };
  // QRBand4 and QRLabel4 are not added in this constructor, so the base form must already have
  // created them. The wider label and small font make room for the configured footer text that
  // Prepara puts there.
  r.FindBand(QStringLiteral("QRBand4"))->Find(QStringLiteral("QRLabel4"))->width = 400;
  r.FindBand(QStringLiteral("QRBand4"))->Find(QStringLiteral("QRLabel4"))->font.size = 7;
}

TF_Relatorio_Resumo_Expedicao::~TF_Relatorio_Resumo_Expedicao() {
  // Clears the global pointer when it refers to this object, so destroying another instance leaves
  // it intact.
  if (F_Relatorio_Resumo_Expedicao == this) F_Relatorio_Resumo_Expedicao = nullptr;
}

// Readies the form for one printing and can be called again for another selection. The clause is
// kept for the heading, while the SQL filter text comes from FiltroRomaneios. The line queries are
// filtered in both cases but opened just when linha is true.
void TF_Relatorio_Resumo_Expedicao::Prepara(const QString& clausula, bool linha) {
  clausula_in = clausula;
  resumoLinha = linha;
  QRLabel1().text = QuickRep().title;
  QuickRep().FindBand(QStringLiteral("QRBand4"))->Find(QStringLiteral("QRLabel4"))->text =
      VarToStr(ValorConfiguracao(QStringLiteral("TEXTO_RODAPE_RELATORIO")));
  // QRBand8BeforePrint fills this text only when it is empty; without the clearing, a second run
  // would still show the earlier romaneios.
  QuickRep().FindElement(QStringLiteral("QRMemo1"))->text.clear();
  for (TQuery* q : {Q_ProdutoCaixa, Q_ProdutoPeca, Q_LinhaCaixa, Q_LinhaPeca}) {
    // Closed before the SQL changes, so that the next Open runs the new statement instead of
    // keeping the former rows.
    q->Close();
    SubstituiTextoSQL(*q, QStringLiteral("/*FILTRO*/"), expedicao::FiltroRomaneios());
  }
  Q_ProdutoCaixa->Open();
  Q_ProdutoPeca->Open();
  if (resumoLinha) {
    Q_LinhaCaixa->Open();
    Q_LinhaPeca->Open();
  }
  rpt::Report& r = QuickRep();
  // The report receives raw pointers and p_ keeps ownership. Assigning a new source destroys the
  // previous one, so SetSource has to follow before anything prints.
  p_->caixa = std::make_unique<rpt::DataSetRowSource>(*Q_ProdutoCaixa);
  p_->peca = std::make_unique<rpt::DataSetRowSource>(*Q_ProdutoPeca);
  r.SetSource(QStringLiteral("ProdutoCaixa"), p_->caixa.get());
  r.SetSource(QStringLiteral("ProdutoPeca"), p_->peca.get());
  if (resumoLinha) {
    p_->linhaCaixa = std::make_unique<rpt::DataSetRowSource>(*Q_LinhaCaixa);
    p_->linhaPeca = std::make_unique<rpt::DataSetRowSource>(*Q_LinhaPeca);
    r.SetSource(QStringLiteral("LinhaCaixa"), p_->linhaCaixa.get());
    r.SetSource(QStringLiteral("LinhaPeca"), p_->linhaPeca.get());
  }
  // Both line bands follow the flag, because without it the line queries stay closed and their
  // sources are not renewed.
  r.FindBand(QStringLiteral("QRBandLinhas"))->enabled = resumoLinha;
  r.FindBand(QStringLiteral("QRChildBand2"))->enabled = resumoLinha;
  QRBand6AfterPrint();
}

// Runs both product queries again, which puts them back on their first row with fresh data. The
// row sources stay in use, since they were built on the same query objects. Prepara calls this
// last because the result also decides whether the boxes band prints.
void TF_Relatorio_Resumo_Expedicao::QRBand6AfterPrint() {
  Q_ProdutoCaixa->Close();
  Q_ProdutoCaixa->Open();
  Q_ProdutoPeca->Close();
  Q_ProdutoPeca->Open();
  // Without boxes their titles and frame give way to the pieces.
  QuickRep().FindBand(QStringLiteral("QRBandCaixas"))->enabled = !Q_ProdutoCaixa->IsEmpty();
}

void TF_Relatorio_Resumo_Expedicao::QRBand8BeforePrint(Band& b) {
  Element* memo = b.Find(QStringLiteral("QRMemo1"));
  // Works on a copy, so clausula_in keeps its plain form: 101,102 is shown as 101, 102. The added
  // spaces also give the wrapping label places to break.
  if (memo->text.isEmpty()) memo->text = QString(clausula_in).replace(u',', QStringLiteral(", "));
}

// Adds the boxes and pieces totals for the four columns. With 120 boxes and 30 pieces the quantity
// reads 150.00; with no boxes, Total gives 0 for them and it reads 30.00.
void TF_Relatorio_Resumo_Expedicao::QRChildBand1BeforePrint(Band& b) {
  const QString nome = b.name;
  b.Find(nome + QStringLiteral("Qtde"))->text =
      FormatFloat(QStringLiteral("0.00"), Total(*Q_ProdutoCaixa, "QUANTIDADE_ACUMULADA") +
                                              Total(*Q_ProdutoPeca, "QUANTIDADE_ACUMULADA"));
  b.Find(nome + QStringLiteral("Peso"))->text = FormatFloat(
      QStringLiteral(",0.000"), Total(*Q_ProdutoCaixa, "PESO_ACUMULADO") + Total(*Q_ProdutoPeca, "PESO_ACUMULADO"));
  b.Find(nome + QStringLiteral("Unidades"))->text =
      FormatFloat(QStringLiteral("0.00"), Total(*Q_ProdutoCaixa, "QTDE_UNIDADE_RESTRICAO_ACUMUL") +
                                              Total(*Q_ProdutoPeca, "QTDE_UNIDADE_RESTRICAO_ACUMUL"));
  b.Find(nome + QStringLiteral("Quilos"))->text =
      FormatFloat(QStringLiteral(",0.000"), Total(*Q_ProdutoCaixa, "QTDE_QUILOS_RESTRICAO_ACUMUL") +
                                                Total(*Q_ProdutoPeca, "QTDE_QUILOS_RESTRICAO_ACUMUL"));
}

// Combines the line totals in the same way, for quantity and weight alone, as this band was built
// without the restriction labels.
void TF_Relatorio_Resumo_Expedicao::QRChildBand2BeforePrint(Band& b) {
  const QString nome = b.name;
  b.Find(nome + QStringLiteral("Qtde"))->text = FormatFloat(
      QStringLiteral("0.00"), Total(*Q_LinhaCaixa, "QUANTIDADE_ACUMULADA") + Total(*Q_LinhaPeca, "QUANTIDADE_ACUMULADA"));
  b.Find(nome + QStringLiteral("Peso"))->text = FormatFloat(
      QStringLiteral(",0.000"), Total(*Q_LinhaCaixa, "PESO_ACUMULADO") + Total(*Q_LinhaPeca, "PESO_ACUMULADO"));
}
