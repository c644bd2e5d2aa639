// The loading report's design and events: groups by romaneio, embarkation place, package
// type and order, the product summary under each package type and the slaughter lots under
// each romaneio.
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_Printing_p.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "module/printing/U_Rel_Expedicao_Relatorio_p.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QBuffer>
#include <QImage>

namespace {

using rpt::Align;
using rpt::Band;
using rpt::BandKind;
using rpt::Element;
using printing::Direita;
using printing::Negrito;

// Builds the graphical loading report once as a design and then adapts that same design while it
// is laid out. desenhaRelatorio creates bands, groups and sub-reports under fixed names, and the
// handlers in RelatorioEventos look elements up by those names to change text, position, height or
// visibility. MontaRelatorio binds the data sources and runs the layout over Q_Relatorio. During
// layout DetailBand1 stores the keys of the row being printed in p_->linha, and the package-type
// footer uses them to open the summary and slaughter queries that its own sub-reports and the
// romaneio footer then read.
constexpr double kLarguraRelExpedicaoRelatorio = 745;  // A4 less 6.35 mm margins, in report units

QString Marcado(bool v, const QString& texto) { return (v ? QStringLiteral("[X] ") : QStringLiteral("[  ] ")) + texto; }

// Title, column titles, rows and totals of one kind of the product summary.
void DesenhaResumo(Band& band, const QString& nome, const QString& fonte, const QString& titulo) {
  // Element names are the sub-report's name plus a suffix, and GroupFooterBand7 rebuilds them the
  // same way, for example ppSubReportCaixas + LData. Changing a suffix here breaks that lookup.
  // The source name only becomes a real row source when GroupFooterBand7 calls SetSource.
  rpt::SubReport& s = band.AddSubReport(nome, fonte, 4, 15);
  s.title = std::make_shared<Band>(BandKind::Title, nome + QStringLiteral("Titulo"), 34);
  Negrito(s.title->AddLabel(nome + QStringLiteral("Label"), titulo, 0, 0, 400));
  s.title->AddLabel(nome + QStringLiteral("LProduto"), QStringLiteral("Produto"), 0, 17, 60);
  s.title->AddLabel(nome + QStringLiteral("LDescricao"), QStringLiteral("Descrição"), 62, 17, 250);
  s.title->AddLabel(nome + QStringLiteral("LData"), QStringLiteral("Data Produção"), 330, 17, 90);
  Direita(s.title->AddLabel(nome + QStringLiteral("LQtde"), QStringLiteral("Total(Unidades)"), 440, 17, 110));
  Direita(s.title->AddLabel(nome + QStringLiteral("LPeso"), QStringLiteral("Total(Quilos)"), 560, 17, 110));
  s.title->AddShape(nome + QStringLiteral("Linha"), rpt::ShapeKind::HorizontalLine, 0, 32, kLarguraRelExpedicaoRelatorio, 1);
  s.detail->AddField(nome + QStringLiteral("Produto"), QStringLiteral("CODIGO_PRODUTO"), 0, 0, 60, 15);
  s.detail->AddField(nome + QStringLiteral("Descricao"), QStringLiteral("DESCRICAO_PRODUTO"), 62, 0, 260, 15);
  // QUANTIDADE is a placeholder that never prints: the column starts disabled, and
  // GroupFooterBand7 sets the date field and its mask before deciding whether to enable it.
  s.detail->AddField(nome + QStringLiteral("Data"), QStringLiteral("QUANTIDADE"), 330, 0, 90, 15).enabled = false;
  // Quantities show up to three decimals and only as many as they need, while weights below always
  // show three: 12.5 prints as 12.5 units but as 12.500 kilos, with the separators of the locale.
  Direita(s.detail->AddField(nome + QStringLiteral("Qtde"), QStringLiteral("QUANTIDADE"), 440, 0, 110, 15)).mask =
      QStringLiteral("#,0.###");
  Direita(s.detail->AddField(nome + QStringLiteral("Peso"), QStringLiteral("PESO"), 560, 0, 110, 15)).mask =
      QStringLiteral(",0.000");
  s.total = std::make_shared<Band>(BandKind::Summary, nome + QStringLiteral("Total"), 22);
  s.total->AddShape(nome + QStringLiteral("LinhaTotal"), rpt::ShapeKind::HorizontalLine, 440, 1, 230, 1);
  Negrito(s.total->AddLabel(nome + QStringLiteral("LTotal"), QStringLiteral("TOTAL"), 330, 3, 100));
  // The totals are not added up by the report. They show the running columns of the summary query,
  // so both queries GroupFooterBand7 can choose must deliver QUANTIDADE_ACUMULADA and
  // PESO_ACUMULADO for each kind.
  Negrito(Direita(s.total->AddField(nome + QStringLiteral("QtdeTotal"), QStringLiteral("QUANTIDADE_ACUMULADA"), 440, 3,
                                    110, 15)))
      .mask = QStringLiteral("#,0.###");
  Negrito(Direita(s.total->AddField(nome + QStringLiteral("PesoTotal"), QStringLiteral("PESO_ACUMULADO"), 560, 3, 110,
                                    15)))
      .mask = QStringLiteral(",0.000");
}

}  // namespace

// The report's handlers, reaching into the form.
struct RelatorioEventos {
  // The handlers are static and take the form as an argument; the header declares this struct a
  // friend, which is what lets them reach p_. The lambdas set in desenhaRelatorio forward to them.
  static void ReportBeforePrint(TF_Rel_Expedicao& f);
  static void HeaderBand1(TF_Rel_Expedicao& f, Band& b);
  static void GroupHeaderBand1(TF_Rel_Expedicao& f, Band& b);
  static void GroupFooterBand7(TF_Rel_Expedicao& f, Band& b);
  static void GroupFooterBand2(TF_Rel_Expedicao& f, Band& b);
  static void GroupHeaderBand8(TF_Rel_Expedicao& f, Band& b);
  static void DetailBand1(TF_Rel_Expedicao& f, Band& b);
  static void SummaryBand1(TF_Rel_Expedicao& f, Band& b);
};

// Element and band names given here serve as keys for the handlers, so a renamed element must be
// renamed there too. The lambdas capture this, so the design must not be laid out after the form
// is gone.
void TF_Rel_Expedicao::desenhaRelatorio() {
  rpt::Report& r = ppRpt_Romaneio_Carregamento->Design();
  r.name = QStringLiteral("ppRpt_Romaneio_Carregamento");
  r.title = QStringLiteral("Romaneio para Carregamento");
  r.page = rpt::PageSetup::A4();
  r.page.marginTopMm = r.page.marginBottomMm = r.page.marginLeftMm = r.page.marginRightMm = 6.35;
  r.printIfEmpty = false;

  // ---- page header
  Band& cab = r.AddBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 84);
  // Only reserves the place of the logo; ReportBeforePrint loads the picture into it by name.
  Element logo;
  logo.name = QStringLiteral("ppImage1");
  logo.kind = rpt::ElementKind::Image;
  logo.width = 120;
  logo.height = 44;
  cab.Add(logo);
  Negrito(cab.AddLabel(QStringLiteral("ppLabel1"), QStringLiteral("Expedição - Romaneio:"), 130, 0, 210, 20)).font.size = 12;
  Negrito(cab.AddField(QStringLiteral("ppDBTextRomaneio"), QStringLiteral("SEQUENCIAL_ROMANEIO"), 342, 0, 90, 20)).font.size = 12;
  Negrito(cab.AddLabel(QStringLiteral("ppLabelCodigo"), QStringLiteral("VEN082"), kLarguraRelExpedicaoRelatorio - 60, 0, 60)).align = Align::Right;
  // Company and period labels start empty: HeaderBand1 fills the first and ReportBeforePrint the
  // second.
  cab.AddLabel(QStringLiteral("ppLabelEmpresa"), QString(), 130, 24, 420);
  Direita(cab.AddLabel(QStringLiteral("ppLabelPeriodo"), QString(), kLarguraRelExpedicaoRelatorio - 200, 24, 200));
  // The order of this list decides only the position, three to a row: index 4,
  // ppCheckPreferencias, lands at left 250 and top 63. The texts are assigned by name in
  // ReportBeforePrint.
  const char* opcoes[] = {"ppCheckNaoExpedidos", "ppCheckExpedidos", "ppCheckResumoLinha",
                          "ppCheckOrdenar",      "ppCheckPreferencias", "ppCheckObsPedido"};
  for (int i = 0; i < 6; ++i)
    cab.AddLabel(QString::fromLatin1(opcoes[i]), QString(), (i % 3) * 250, 48 + (i / 3) * 15, 248, 15).font.size = 7;
  cab.AddShape(QStringLiteral("ppLine1"), rpt::ShapeKind::HorizontalLine, 0, 81, kLarguraRelExpedicaoRelatorio, 1);
  cab.beforePrint = [this](Band& b, bool&) { RelatorioEventos::HeaderBand1(*this, b); };

  // ---- page footer
  Band& rod = r.AddBand(BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 36);
  rod.AddShape(QStringLiteral("ppLine2"), rpt::ShapeKind::HorizontalLine, 0, 0, kLarguraRelExpedicaoRelatorio, 1);
  rod.AddSys(QStringLiteral("ppSystemVariable1"), rpt::SysKind::DateTime, QString(), 0, 3, 120).mask =
      QStringLiteral("dd/mm/yyyy hh:nn");
  // The closing assignment wins over the alignment set by Direita, so the page number ends up
  // centred.
  Direita(rod.AddSys(QStringLiteral("ppSystemVariable2"), rpt::SysKind::PageNumber, QStringLiteral("Página: "), 300, 3, 120))
      .align = Align::Center;
  Direita(rod.AddLabel(QStringLiteral("ppLabelUsuario"), QStringLiteral("Usuário: "), kLarguraRelExpedicaoRelatorio - 250, 3, 250));
  rod.AddLabel(QStringLiteral("ppLabelRodape"), QString(), 0, 19, kLarguraRelExpedicaoRelatorio).font.size = 7;

  // ---- groups, outermost first
  rpt::Group& gRom = r.AddGroup(QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("SEQUENCIAL_ROMANEIO"), 0, 6);
  gRom.newPageOnChange = true;
  // Each inner group repeats the outer fields in its key. With LOCAL_EMBARQUE alone, a romaneio
  // ending at place A followed by one starting at place A would show no change in the key,
  // although the header data differs.
  r.AddGroup(QStringLiteral("LOCAL_EMBARQUE"), QStringLiteral("SEQUENCIAL_ROMANEIO+LOCAL_EMBARQUE"), 140, 0);
  r.AddGroup(QStringLiteral("TIPO_EMBALAGEM"), QStringLiteral("SEQUENCIAL_ROMANEIO+LOCAL_EMBARQUE+TIPO_EMBALAGEM"), 40, 8);
  r.AddGroup(QStringLiteral("SEQUENCIAL_PEDIDO"),
             QStringLiteral("SEQUENCIAL_ROMANEIO+LOCAL_EMBARQUE+TIPO_EMBALAGEM+SEQUENCIAL_PEDIDO"), 40, 4);
  // The romaneio level has no header of its own because its data is printed by the
  // embarkation-place header; the group remains for the page change and the slaughter lots in its
  // footer.
  r.GroupHeader(QStringLiteral("SEQUENCIAL_ROMANEIO"))->enabled = false;

  // Romaneio footer: the slaughter lots.
  Band& fRom = *r.GroupFooter(QStringLiteral("SEQUENCIAL_ROMANEIO"));
  fRom.name = QStringLiteral("ppGroupFooterBand2");
  rpt::SubReport& abate = fRom.AddSubReport(QStringLiteral("ppSubReportAbate"), QStringLiteral("Abate"), 4, 15);
  abate.title = std::make_shared<Band>(BandKind::Title, QStringLiteral("AbateTitulo"), 36);
  Negrito(abate.title->AddLabel(QStringLiteral("AbateLabel"), QStringLiteral("Lotes de Abate"), 0, 0, 300));
  const struct {
    const char* titulo;
    const char* campo;
    double left, width;
  } colAbate[] = {{"Data Produção", "DATA_PRODUCAO", 0, 90},  {"Data Abate", "DATA_ABATE", 92, 80},
                  {"Lote", "NUMERO_LOTE", 174, 80},          {"Origem", "ORIGEM", 256, 300},
                  {"Validade Inicial", "MENOR_VALIDADE", 560, 90}, {"Validade Final", "MAIOR_VALIDADE", 652, 90}};
  // One table drives both title and detail, which keeps each heading above its column. Names
  // containing DATA or VALIDADE get the date mask, so a new date column named otherwise would need
  // its mask set separately.
  for (const auto& c : colAbate) {
    abate.title->AddLabel(QStringLiteral("AbateL") + QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.left,
                          17, c.width);
    Element& e = abate.detail->AddField(QStringLiteral("Abate") + QString::fromLatin1(c.campo),
                                        QString::fromLatin1(c.campo), c.left, 0, c.width, 15);
    if (QByteArray(c.campo).contains("DATA") || QByteArray(c.campo).contains("VALIDADE"))
      e.mask = QStringLiteral("dd/mm/yyyy");
  }
  abate.title->AddShape(QStringLiteral("AbateLinha"), rpt::ShapeKind::HorizontalLine, 0, 33, kLarguraRelExpedicaoRelatorio, 1);
  fRom.beforePrint = [this](Band& b, bool&) { RelatorioEventos::GroupFooterBand2(*this, b); };

  // Embarkation-place header: the romaneio's data.
  Band& hLoc = *r.GroupHeader(QStringLiteral("LOCAL_EMBARQUE"));
  hLoc.name = QStringLiteral("ppGroupHeaderBand1");
  const struct {
    const char* nome;
    const char* rotulo;
    const char* campo;
    double left, top, wRotulo, wCampo;
  } cabLocal[] = {
      {"Romaneio", "Romaneio:", "SEQUENCIAL_ROMANEIO", 0, 4, 70, 80},
      {"Data", "Data:", "DATA", 170, 4, 40, 80},
      {"Pedidos", "Pedidos:", "QTDE_PEDIDOS", 310, 4, 60, 40},
      {"Local", "Local:", "DESCRICAO_LOCAL_EMBARQUE", 430, 4, 45, 270},
      {"Agente", "Agente:", "AGENTE", 0, 24, 70, 300},
      {"Cidade", "Cidade:", "CIDADE_AGENTE", 380, 24, 50, 200},
      {"Uf", "UF:", "UF_AGENTE", 640, 24, 30, 40},
      {"Invoice", "Invoice:", "NUMERO_INVOICE", 0, 44, 70, 140},
      {"OrdemVenda", "Ordem Venda:", "ID_ORDEM_VENDA", 230, 44, 90, 90},
      {"Container", "Container:", "NUMERO_CONTAINER", 430, 44, 70, 160},
  };
  // Each field starts where its label ends: Data has its label at 170 with width 40, so the value
  // begins at 210. The six invoice elements among these are switched per group by
  // GroupHeaderBand1.
  for (const auto& c : cabLocal) {
    Negrito(hLoc.AddLabel(QStringLiteral("ppLabel") + QString::fromLatin1(c.nome), QString::fromUtf8(c.rotulo), c.left,
                          c.top, c.wRotulo));
    Element& e = hLoc.AddField(QStringLiteral("ppDBText") + QString::fromLatin1(c.nome), QString::fromLatin1(c.campo),
                               c.left + c.wRotulo, c.top, c.wCampo);
    if (QByteArray(c.campo) == "DATA") e.mask = QStringLiteral("dd/mm/yyyy");
  }
  Negrito(hLoc.AddLabel(QStringLiteral("ppLabelObservacao"), QStringLiteral("Observação:"), 0, 119, 80));
  // Wraps and stretches so that a long observation can make the band taller than the base height
  // GroupHeaderBand1 sets.
  Element& obs = hLoc.AddField(QStringLiteral("ppDBMemoObservacao"), QStringLiteral("OBSERVACOES"), 82, 119, kLarguraRelExpedicaoRelatorio - 82);
  obs.wordWrap = obs.stretch = true;
  hLoc.beforePrint = [this](Band& b, bool&) { RelatorioEventos::GroupHeaderBand1(*this, b); };

  // Package-type header: its name and the columns; footer: the product summary.
  Band& hEmb = *r.GroupHeader(QStringLiteral("TIPO_EMBALAGEM"));
  hEmb.name = QStringLiteral("ppGroupHeaderBand7");
  Negrito(hEmb.AddLabel(QStringLiteral("ppLabelEmbalagem"), QStringLiteral("Embalagem:"), 0, 4, 80));
  Negrito(hEmb.AddField(QStringLiteral("ppDBTextEmbalagem"), QStringLiteral("DESCRICAO_TIPO_EMBALAGEM"), 82, 4, 300));
  const struct {
    const char* nome;
    const char* titulo;
    double left, width;
    bool direita;
  } titulos[] = {{"ppLabelCodigoProduto", "Código", 0, 58, false},     {"ppLabelDescricao", "Descrição", 60, 265, false},
                 {"ppLabelDias", "Dias*", 236, 30, false},             {"ppLabelSif", "SIF ñ Permitidos", 270, 58, false},
                 {"ppLabelQuantidade", "Quantidade", 330, 80, true},  {"ppLabelUnidade", "Unid.", 416, 34, false},
                 {"ppLabelEmbarque", "Embarque", 452, 70, false},      {"ppLabelCampanha", "Campanha PEPS", 526, 216, false}};
  // Descrição is drawn 265 wide from 60 and so runs over Dias and SIF at 236 and 270. This fits
  // because ReportBeforePrint either hides those two or narrows the description.
  for (const auto& t : titulos) {
    Element& e = Negrito(hEmb.AddLabel(QString::fromLatin1(t.nome), QString::fromUtf8(t.titulo), t.left, 22, t.width));
    e.font.size = 7;
    if (t.direita) e.align = Align::Right;
  }
  hEmb.AddShape(QStringLiteral("ppLine3"), rpt::ShapeKind::HorizontalLine, 0, 38, kLarguraRelExpedicaoRelatorio, 1);
  Band& fEmb = *r.GroupFooter(QStringLiteral("TIPO_EMBALAGEM"));
  fEmb.name = QStringLiteral("ppGroupFooterBand7");
  DesenhaResumo(fEmb, QStringLiteral("ppSubReportCaixas"), QStringLiteral("ResumoCaixas"),
                QStringLiteral("Resumo por Produto - Caixas"));
  DesenhaResumo(fEmb, QStringLiteral("ppSubReportPecas"), QStringLiteral("ResumoPecas"),
                QStringLiteral("Resumo por Produto - Peças"));
  rpt::SubReport& resumoObs = fEmb.AddSubReport(QStringLiteral("ppSubReportObs"), QStringLiteral("Resumo"), 4, 0);
  // This sub-report has no detail rows: its one band is placed as a title so that it prints once
  // after the two summaries, with its fields taken from the Resumo source.
  resumoObs.detail.reset();
  resumoObs.title = std::make_shared<Band>(BandKind::Summary, QStringLiteral("ppSummaryBand1"), 80);
  Band& sb = *resumoObs.title;
  const struct {
    const char* nome;
    const char* rotulo;
    const char* campo;
    double left;
  } sumInv[] = {{"Invoice", "Invoice:", "NUMERO_INVOICE", 0},
                {"OrdemVenda", "Ordem Venda:", "ID_ORDEM_VENDA", 230},
                {"Container", "Container:", "NUMERO_CONTAINER", 430}};
  for (const auto& c : sumInv) {
    Negrito(sb.AddLabel(QStringLiteral("ppSumLabel") + QString::fromLatin1(c.nome), QString::fromUtf8(c.rotulo), c.left, 33, 88));
    sb.AddField(QStringLiteral("ppSumDBText") + QString::fromLatin1(c.nome), QString::fromLatin1(c.campo), c.left + 90, 33, 130);
  }
  Negrito(sb.AddLabel(QStringLiteral("ppSumLabelObs"), QStringLiteral("Observação:"), 0, 53, 80));
  Element& memo = sb.AddField(QStringLiteral("ppDBMemo1"), QStringLiteral("OBSERVACAO"), 82, 53, kLarguraRelExpedicaoRelatorio - 82, 26);
  memo.wordWrap = true;
  sb.beforePrint = [this](Band& b, bool&) { RelatorioEventos::SummaryBand1(*this, b); };
  // This handler has to run before the three sub-reports are laid out, since it opens their query
  // and binds their sources.
  fEmb.beforePrint = [this](Band& b, bool&) { RelatorioEventos::GroupFooterBand7(*this, b); };

  // Order header.
  Band& hPed = *r.GroupHeader(QStringLiteral("SEQUENCIAL_PEDIDO"));
  hPed.name = QStringLiteral("ppGroupHeaderBand8");
  Negrito(hPed.AddLabel(QStringLiteral("ppLabelOrdem"), QStringLiteral("Ordem Carregamento:"), 0, 2, 140));
  Negrito(hPed.AddField(QStringLiteral("ppDBText11"), QStringLiteral("DESCRICAO_ORDEM_CARREGAMENTO"), 142, 2, 100));
  Negrito(hPed.AddLabel(QStringLiteral("ppLabelCliente"), QStringLiteral("Cliente:"), 246, 2, 50));
  hPed.AddField(QStringLiteral("ppDBTextCliente"), QStringLiteral("NOME_FANTASIA_CLIENTE"), 298, 2, 250);
  Negrito(hPed.AddLabel(QStringLiteral("ppLabelPedido"), QStringLiteral("Pedido:"), 560, 2, 50));
  hPed.AddField(QStringLiteral("ppDBTextPedido"), QStringLiteral("PEDIDO"), 612, 2, 130);
  Negrito(hPed.AddLabel(QStringLiteral("ppLabelCidade"), QStringLiteral("Cidade:"), 246, 19, 50));
  hPed.AddField(QStringLiteral("ppDBTextCidade"), QStringLiteral("CIDADE"), 298, 19, 250);
  Negrito(hPed.AddLabel(QStringLiteral("ppLabelNota"), QStringLiteral("Nota Fiscal:"), 560, 19, 76));
  hPed.AddField(QStringLiteral("ppDBTextNota"), QStringLiteral("MAIOR_NOTA"), 638, 19, 104);
  Negrito(hPed.AddLabel(QStringLiteral("ppLabelObs"), QStringLiteral("Obs:"), 0, 19, 30));
  hPed.AddField(QStringLiteral("ppDBTextObs"), QStringLiteral("OBS_PEDIDO"), 32, 19, 210);
  hPed.beforePrint = [this](Band& b, bool&) { RelatorioEventos::GroupHeaderBand8(*this, b); };

  // ---- detail
  Band& det = r.AddBand(BandKind::Detail, QStringLiteral("ppDetailBand1"), 15);
  det.AddField(QStringLiteral("ppDBTextCodigo"), QStringLiteral("CODIGO_PRODUTO"), 0, 0, 58, 15);
  det.AddField(QStringLiteral("ppDBTextDescricao"), QStringLiteral("DESCRICAO_PRODUTO"), 60, 0, 265, 15);
  // Dias and SIF share the space of the wide description and appear only with the line preferences
  // option.
  det.AddField(QStringLiteral("ppDBTextDias"), QStringLiteral("LIMITE_DATA_PRODUCAO"), 236, 0, 30, 15);
  det.AddField(QStringLiteral("ppDBTextSif"), QStringLiteral("SIF_BLOQUEADO"), 270, 0, 58, 15);
  // The second mask section formats negative quantities explicitly with a minus sign.
  Direita(det.AddField(QStringLiteral("ppDBTextQuantidade"), QStringLiteral("QUANTIDADE_EXIBIR"), 330, 0, 80, 15)).mask =
      QStringLiteral("#,0.###;-#,0.###");
  det.AddField(QStringLiteral("ppDBTextUnidade"), QStringLiteral("CODIGO_UNIDADE_MEDIDA"), 416, 0, 34, 15);
  det.AddField(QStringLiteral("ppDBTextEmbarque"), QStringLiteral("TIPO_EMBARQUE"), 452, 0, 70, 15);
  det.AddField(QStringLiteral("ppDBTextCampanha"), QStringLiteral("CAMPANHA_PEPS"), 526, 0, 216, 15);
  det.beforePrint = [this](Band& b, bool&) { RelatorioEventos::DetailBand1(*this, b); };

  Band& nota = r.AddBand(BandKind::Summary, QStringLiteral("ppSummaryBand2"), 18);
  nota.AddLabel(QStringLiteral("ppLabelNotaDias"), QStringLiteral("*Dias Máximo Produção"), 0, 2, 200).font.size = 7;

  r.beforePrint = [this](rpt::Report&) { RelatorioEventos::ReportBeforePrint(*this); };
}

// Expects Q_Relatorio to hold the rows to print. The row sources for the sub-reports live in p_
// because the design keeps plain pointers to them, while linhas is needed only until LayoutReport
// returns.
rpt::Document TF_Rel_Expedicao::MontaRelatorio() {
  rpt::Report& r = ppRpt_Romaneio_Carregamento->Design();
  Proprios& p = *p_;
  p.resumo = std::make_unique<rpt::DataSetRowSource>(*Q_ResumoLocalEmbarque);
  p.abate = std::make_unique<rpt::DataSetRowSource>(*Q_ResumoAbate);
  r.SetSource(QStringLiteral("Abate"), p.abate.get());
  // The summary sources of an earlier run must not stay bound, because their objects are replaced.
  // They remain null until the first package-type footer supplies new ones.
  r.SetSource(QStringLiteral("Resumo"), nullptr);
  r.SetSource(QStringLiteral("ResumoCaixas"), nullptr);
  r.SetSource(QStringLiteral("ResumoPecas"), nullptr);
  rpt::DataSetRowSource linhas(*Q_Relatorio);
  return rpt::LayoutReport(r, &linhas);
}

// Sets whatever stays the same for the whole run: user, footer text, logo, period, options and the
// columns that depend on them. Both states of each option are written, since the design keeps what
// the previous run left in it.
void RelatorioEventos::ReportBeforePrint(TF_Rel_Expedicao& f) {
  rpt::Report& r = f.ppRpt_Romaneio_Carregamento->Design();
  r.FindElement(QStringLiteral("ppLabelUsuario"))->text = QStringLiteral("Usuário: ") + UsuarioBanco();
  r.FindElement(QStringLiteral("ppLabelRodape"))->text = VarToStr(ValorConfiguracao(QStringLiteral("TEXTO_RODAPE_RELATORIO")));
  printing::CarregaLogotipo(*r.FindElement(QStringLiteral("ppImage1")));
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  // Counts the product lines with HABILITA_PEPS 1 or 2, a null counting as 0. GroupFooterBand7
  // later needs only to know whether there is at least one.
  q.SQL().SetText(QStringLiteral("SELECT COUNT(*) QTDE FROM TAVRO_VEN.LINHA WHERE NVL(HABILITA_PEPS, 0) IN (1, 2)"));
  q.Open();
  f.habilitaPEPS = q.FieldByName(QStringLiteral("QTDE"))->AsInteger();

  const bool pref = f.chkPreferenciasLinha->Checked();
  for (const char* nome : {"ppLabelDias", "ppLabelSif", "ppDBTextDias", "ppDBTextSif", "ppLabelNotaDias"})
    r.FindElement(QString::fromLatin1(nome))->enabled = pref;
  // Narrowed to 172 the description ends at 232, just before Dias at 236; at 265 it ends at 325,
  // before the quantity column at 330.
  r.FindElement(QStringLiteral("ppDBTextDescricao"))->width = pref ? 172 : 265;
  r.FindElement(QStringLiteral("ppLabelDescricao"))->width = pref ? 172 : 265;
  r.FindBand(QStringLiteral("ppSummaryBand2"))->enabled = pref;
  const bool porPedido = f.CHK_ImprimirPorPedido->Checked();
  // This is the setting for the run; GroupHeaderBand8 decides again for each order, because an
  // order may have no observation.
  r.FindElement(QStringLiteral("ppLabelObs"))->enabled = porPedido;
  r.FindElement(QStringLiteral("ppDBTextObs"))->enabled = porPedido;
  r.FindElement(QStringLiteral("ppLabelPeriodo"))->text =
      QStringLiteral("Período: ") + f.AdrockDateTimeEdit1->Text() + QStringLiteral(" a ") + f.AdrockDateTimeEdit2->Text();
  r.FindElement(QStringLiteral("ppCheckNaoExpedidos"))->text = Marcado(f.CheckBox1->Checked(), QStringLiteral("Não Expedidos"));
  r.FindElement(QStringLiteral("ppCheckExpedidos"))->text = Marcado(f.CheckBox2->Checked(), QStringLiteral("Expedidos"));
  r.FindElement(QStringLiteral("ppCheckResumoLinha"))->text =
      Marcado(f.cbxResumoLinha->Checked(), QStringLiteral("Resumo por Linha de Produto"));
  r.FindElement(QStringLiteral("ppCheckOrdenar"))->text =
      Marcado(f.chkOrdenarResumo->Checked(), QStringLiteral("Ordenar Resumo por Código Produto"));
  r.FindElement(QStringLiteral("ppCheckPreferencias"))->text =
      Marcado(pref, QStringLiteral("Preferências de Linha de Produto"));
  r.FindElement(QStringLiteral("ppCheckObsPedido"))->text = Marcado(porPedido, QStringLiteral("Observações por Pedido"));
}

void RelatorioEventos::HeaderBand1(TF_Rel_Expedicao& f, Band& b) {
  b.Find(QStringLiteral("ppLabelEmpresa"))->text = f.combo_empresas->Text();
}

// Runs for each place header and writes both cases in full, because the design would otherwise
// carry the state of the previous romaneio over. Without an invoice its row is hidden, the
// observation moves up from 119 and the band shrinks from 140 to 88.
void RelatorioEventos::GroupHeaderBand1(TF_Rel_Expedicao& f, Band& b) {
  const bool invoice = !f.Q_Relatorio->FieldByName(QStringLiteral("NUMERO_INVOICE"))->IsNull();
  b.Find(QStringLiteral("ppLabelObservacao"))->top = invoice ? 119 : 68;
  b.Find(QStringLiteral("ppDBMemoObservacao"))->top = invoice ? 119 : 66;
  for (const char* nome : {"ppLabelInvoice", "ppDBTextInvoice", "ppLabelOrdemVenda", "ppDBTextOrdemVenda",
                           "ppLabelContainer", "ppDBTextContainer"})
    b.Find(QString::fromLatin1(nome))->enabled = invoice;
  b.height = invoice ? 140 : 88;
}

// Remembers the keys of the row being printed. By the time a footer prints, Q_Relatorio may
// already stand on the row that caused the break, so the footer handlers take their values from
// here. The keys stay Variants so that a null is passed on to the queries as null.
void RelatorioEventos::DetailBand1(TF_Rel_Expedicao& f, Band&) {
  auto& l = f.p_->linha;
  l.romaneio = f.Q_Relatorio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsVariant();
  l.local = f.Q_Relatorio->FieldByName(QStringLiteral("LOCAL_EMBARQUE"))->AsVariant();
  l.tipoEmbalagem = f.Q_Relatorio->FieldByName(QStringLiteral("TIPO_EMBALAGEM"))->AsVariant();
  l.habilitaPeps = f.Q_Relatorio->FieldByName(QStringLiteral("HABILITA_PEPS"))->AsInteger();
  l.temInvoice = !f.Q_Relatorio->FieldByName(QStringLiteral("NUMERO_INVOICE"))->IsNull();
}

// Prepares what follows the last order of a package type: chooses the summary query, opens it for
// the stored keys, binds it to the three sub-reports, adjusts the date column and finally opens
// the slaughter lots for the romaneio footer.
void RelatorioEventos::GroupFooterBand7(TF_Rel_Expedicao& f, Band& b) {
  auto& p = *f.p_;
  rpt::Report& r = f.ppRpt_Romaneio_Carregamento->Design();
  // The romaneio whose package type ends decides, not the first one of the run.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  // Counts the romaneio's order items that already have rows in ITEM_PEDIDO_LOTE. A single one is
  // enough to turn the summary by date off for the whole romaneio.
  q.SQL().SetText(QStringLiteral(
      "SELECT COUNT(*) QTDE FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I\n"
      " WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
      "   AND EXISTS (SELECT 1 FROM TAVRO_VEN.ITEM_PEDIDO_LOTE LT WHERE LT.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO)"));
  q.ParamByName(QStringLiteral("ROMANEIO")).SetValue(p.linha.romaneio);
  q.Open();
  f.pedidoExpedido = q.FieldByName(QStringLiteral("QTDE"))->AsInteger();

  // By production date only where the package type's own line follows first in, first out:
  // a line without that rule keeps its summary in an installation that has such lines.
  const bool porData = f.habilitaPEPS >= 1 && p.linha.habilitaPeps >= 1 && f.pedidoExpedido == 0;
  // Both queries must accept the same four parameters and return TIPO_RESUMO, as the code below
  // treats them alike.
  TQuery* resumo = porData ? f.Q_ResumoDataProducao : f.Q_ResumoLocalEmbarque;
  // Closed first so that the reopening uses the new parameters; the query may still be open from
  // the previous package type.
  resumo->Close();
  resumo->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetValue(p.linha.romaneio);
  resumo->ParamByName(QStringLiteral("LOCAL_EMBARQUE")).SetValue(p.linha.local);
  resumo->ParamByName(QStringLiteral("TIPO_EMBALAGEM")).SetValue(p.linha.tipoEmbalagem);
  resumo->ParamByName(QStringLiteral("ORDENAR_CODIGO")).SetAsInteger(f.chkOrdenarResumo->Checked() ? 1 : 0);
  resumo->Open();
  // The two filters are built on this source, so it is created before them and has to live as long
  // as they do. They also share its query, so boxes and pieces cannot be read side by side, only
  // one after the other.
  p.resumo = std::make_unique<rpt::DataSetRowSource>(*resumo);
  p.resumoCaixas = std::make_unique<rpt::FilterRowSource>(*p.resumo, QStringLiteral("TIPO_RESUMO"), QStringLiteral("Caixas"));
  p.resumoPecas = std::make_unique<rpt::FilterRowSource>(*p.resumo, QStringLiteral("TIPO_RESUMO"), QStringLiteral("Peças"));
  // Bound again at each footer, since the objects the design pointed to were just replaced.
  r.SetSource(QStringLiteral("Resumo"), p.resumo.get());
  r.SetSource(QStringLiteral("ResumoCaixas"), p.resumoCaixas.get());
  r.SetSource(QStringLiteral("ResumoPecas"), p.resumoPecas.get());
  for (const char* nome : {"ppSubReportCaixas", "ppSubReportPecas"}) {
    rpt::SubReport* s = b.FindSubReport(QString::fromLatin1(nome));
    const QString pre = QString::fromLatin1(nome);
    s->title->Find(pre + QStringLiteral("LData"))->enabled = porData;
    // HABILITA_PEPS 2 shows the validity date and other values the production date; heading and
    // field must switch together.
    s->title->Find(pre + QStringLiteral("LData"))->text =
        p.linha.habilitaPeps == 2 ? QStringLiteral("Data Validade") : QStringLiteral("Data Produção");
    Element* data = s->detail->Find(pre + QStringLiteral("Data"));
    data->enabled = porData;
    data->field = p.linha.habilitaPeps == 2 ? QStringLiteral("DATA_VALIDADE") : QStringLiteral("DATA_PRODUCAO");
    data->mask = QStringLiteral("dd/mm/yyyy");
  }
  // Reopened at each package-type footer, so that when the romaneio footer prints, after the last
  // of them, the lots are those of the romaneio that is ending.
  f.Q_ResumoAbate->Close();
  f.Q_ResumoAbate->ParamByName(QStringLiteral("SEQ_ROMANEIO")).SetValue(p.linha.romaneio);
  f.Q_ResumoAbate->Open();
}

void RelatorioEventos::GroupFooterBand2(TF_Rel_Expedicao& f, Band& b) {
  const Variant pais = ValorConfiguracao(QStringLiteral("codigo_pais_empresa"));
  // The lots print only when the configured country code reads exactly 5860; with no value
  // configured they are left out.
  b.FindSubReport(QStringLiteral("ppSubReportAbate"))->enabled = !VarIsNull(pais) && VarToStr(pais) == QLatin1String("5860");
  (void)f;
}

void RelatorioEventos::GroupHeaderBand8(TF_Rel_Expedicao& f, Band& b) {
  // Label and value of the invoice note follow one condition: an order whose MAIOR_NOTA is zero
  // shows neither.
  b.Find(QStringLiteral("ppLabelNota"))->enabled = f.Q_Relatorio->FieldByName(QStringLiteral("MAIOR_NOTA"))->AsFloat() > 0;
  b.Find(QStringLiteral("ppDBTextNota"))->enabled = b.Find(QStringLiteral("ppLabelNota"))->enabled;
  // An observation made only of blanks counts as empty, so its label does not stand alone.
  const bool obs = f.CHK_ImprimirPorPedido->Checked() &&
                   !f.Q_Relatorio->FieldByName(QStringLiteral("OBS_PEDIDO"))->AsString().trimmed().isEmpty();
  b.Find(QStringLiteral("ppLabelObs"))->enabled = obs;
  b.Find(QStringLiteral("ppDBTextObs"))->enabled = obs;
}

// Uses the invoice flag stored by DetailBand1, as it prints within a footer. The general
// observation appears only when observations per order are off.
void RelatorioEventos::SummaryBand1(TF_Rel_Expedicao& f, Band& b) {
  const bool invoice = f.p_->linha.temInvoice;
  for (const char* nome : {"ppSumLabelInvoice", "ppSumDBTextInvoice", "ppSumLabelOrdemVenda", "ppSumDBTextOrdemVenda",
                           "ppSumLabelContainer", "ppSumDBTextContainer"})
    b.Find(QString::fromLatin1(nome))->enabled = invoice;
  const bool memo = !f.CHK_ImprimirPorPedido->Checked();
  b.Find(QStringLiteral("ppSumLabelObs"))->enabled = memo;
  b.Find(QStringLiteral("ppDBMemo1"))->enabled = memo;
  b.Find(QStringLiteral("ppSumLabelObs"))->top = invoice ? 53 : 33;
  b.Find(QStringLiteral("ppDBMemo1"))->top = invoice ? 53 : 33;
  // The height follows the lowest visible element. The memo is 26 high, so it ends at 79 under the
  // invoice row (80) or at 59 in its place (60); without the memo 52 covers the invoice row, and
  // 30 is left when both are hidden.
  b.height = memo ? (invoice ? 80 : 60) : (invoice ? 52 : 30);
}
