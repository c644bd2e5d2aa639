// The listing of the browse's titles: A4 portrait, the company, the state boxes of the
// search, one line per title, the totals of the four amounts and the frame's footer.
#include "module/payables/U_Titulo_Pagar_p.h"

#include "platform/report/Report.h"

namespace titulopagar {

namespace {

using rpt::Align;
using rpt::Element;

// One table drives headings, detail and totals, which keeps the three aligned. campo is both the
// dataset column and the end of the element names; valor selects right alignment, the mask and a
// sum. The widths add up to 738, leaving 7 units free.
struct ColunaListagem {
  const char* campo;
  const char* titulo;
  double largura;
  bool valor;
};
// Widths in report units, within the 745 between the margins.
const ColunaListagem kListagem[] = {
    {"CODIGO_EMPRESA", "Emp.", 28, false},         {"SEQUENCIAL_TITULO_PAGAR", "Chave", 44, false},
    {"CODIGO_ESPECIE", "Esp.", 30, false},         {"NUMERO_TITULO", "Número", 62, false},
    {"RAZAO_SOCIAL_FORNECEDOR", "Favorecido", 164, false},
    {"DATA_EMISSAO", "Emissão", 56, false},        {"DATA_VENCIMENTO", "Vencimento", 64, false},
    {"VALOR", "Vr. Original", 72, true},           {"VALOR_ABERTO", "Vr. Aberto", 72, true},
    {"VALOR_ATUALIZADO", "Vr. Atualizado", 76, true}, {"VALOR_PAGO", "Vr.Pago", 70, true}};

const QString kMascaraValor = QStringLiteral("##,##0.00");

rpt::FontSpec Fonte(double tamanho, bool negrito = false) {
  rpt::FontSpec f;
  f.size = tamanho;
  f.bold = negrito;
  return f;
}

}  // namespace

// The position in the list gives the element names in DesenhaListagem: "Vencidos", third, becomes
// ppCheckBox3, ppCheckBox3Marca and ppCheckBox3Titulo. Changing the order therefore changes which
// mark belongs to which state.
QStringList CaixasDaListagem() {
  return {QStringLiteral("Abertos"), QStringLiteral("Liquidados"), QStringLiteral("Vencidos"), QStringLiteral("PagFor")};
}

// Draws the layout without data. The logo has no picture, ppEmpresa is empty and the four marks
// are present, so what depends on the search has to be set afterwards through the element names.
void DesenhaListagem(rpt::Report& r) {
  r.Clear();
  r.name = QStringLiteral("ppRelatorio");
  r.title = QStringLiteral("Listagem de Títulos a Pagar");
  r.page = rpt::PageSetup::A4(rpt::Orientation::Portrait);
  r.page.marginTopMm = r.page.marginLeftMm = r.page.marginRightMm = r.page.marginBottomMm = 6.35;
  const double largura = r.page.BandWidth();

  rpt::Band& cab = r.AddBand(rpt::BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 96);
  Element& logo = cab.Add(Element{});
  logo.name = QStringLiteral("ppImage1");
  logo.kind = rpt::ElementKind::Image;
  logo.left = 0, logo.top = 2, logo.width = 110, logo.height = 50;
  // With 120 left free on both sides, the title is centred on the page and clears the logo.
  Element& titulo = cab.AddLabel(QStringLiteral("ppLabelTitulo"), r.title, 120, 4, largura - 240, 24);
  titulo.font = Fonte(14, true);
  titulo.align = Align::Center;
  cab.AddLabel(QStringLiteral("ppLabelEmpresa"), QStringLiteral("Empresa:"), 120, 34, 60).font = Fonte(8, true);
  cab.AddLabel(QStringLiteral("ppEmpresa"), {}, 182, 34, largura - 302).font = Fonte(8);
  // The state boxes of the search, each a box with its mark and caption.
  const QStringList caixas = CaixasDaListagem();
  // Boxes stand at 120, 210, 300 and 390. A caption starts 15 after its box and is 70 wide, so it
  // ends 5 short of the next box.
  for (int i = 0; i < caixas.size(); ++i) {
    const double x = 120 + i * 90;
    const QString nome = QStringLiteral("ppCheckBox%1").arg(i + 1);
    cab.AddShape(nome, rpt::ShapeKind::Rectangle, x, 56, 11, 11);
    // The X is an element of its own over the rectangle, so a mark can be hidden while its empty
    // box still prints.
    Element& marca = cab.AddLabel(nome + QStringLiteral("Marca"), QStringLiteral("X"), x, 55, 11, 13);
    marca.font = Fonte(7, true);
    marca.align = Align::Center;
    cab.AddLabel(nome + QStringLiteral("Titulo"), caixas[i], x + 15, 54, 70).font = Fonte(8);
  }
  double x = 0;
  for (const ColunaListagem& c : kListagem) {
    Element& e = cab.AddLabel(QStringLiteral("ppCab_") + QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), x, 77,
                              c.largura - 2);
    e.font = Fonte(7, true);
    if (c.valor) e.align = Align::Right;
    x += c.largura;
  }
  cab.AddShape(QStringLiteral("ppLineCab"), rpt::ShapeKind::HorizontalLine, 0, 93, largura, 1);

  rpt::Band& det = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppDetailBand1"), 14);
  x = 0;
  // Repeats the steps of the headings: 0, 28, 72, 102 and so on. The 2 units taken off each width
  // are the gap between neighbours.
  for (const ColunaListagem& c : kListagem) {
    Element& e = det.AddField(QStringLiteral("ppDB_") + QString::fromLatin1(c.campo), QString::fromLatin1(c.campo), x, 1,
                              c.largura - 2, 13);
    e.font = Fonte(7);
    // The comma keeps the mask under the same test as the alignment, so text columns get neither.
    if (c.valor) e.align = Align::Right, e.mask = kMascaraValor;
    x += c.largura;
  }

  rpt::Band& soma = r.AddBand(rpt::BandKind::Summary, QStringLiteral("ppSummaryBand1"), 22);
  soma.AddShape(QStringLiteral("ppLineTotal"), rpt::ShapeKind::HorizontalLine, 0, 2, largura, 1);
  x = 0;
  // Walks the columns without a total too, because x must advance over them: the first sum, VALOR,
  // has to land at 448, under its own column.
  for (const ColunaListagem& c : kListagem) {
    if (c.valor) {
      Element& e = soma.AddField(QStringLiteral("ppTotal_") + QString::fromLatin1(c.campo), QString::fromLatin1(c.campo), x,
                                 5, c.largura - 2, 14);
      // Sums the column over the listed titles, so the dataset does not have to bring totals.
      e.aggregate = rpt::Aggregate::Sum;
      e.mask = kMascaraValor;
      e.align = Align::Right;
      e.font = Fonte(7, true);
    } else if (QLatin1String(c.campo) == QLatin1String("DATA_VENCIMENTO")) {
      // DATA_VENCIMENTO is the last column before the amounts, so the word stands right beside the
      // first sum. Reordering the table would call for another column here.
      soma.AddLabel(QStringLiteral("ppLabelTotal"), QStringLiteral("Total"), x, 5, c.largura - 2, 14).font = Fonte(7, true);
    }
    x += c.largura;
  }

  rpt::Band& rod = r.AddBand(rpt::BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 22);
  rod.AddShape(QStringLiteral("ppLineRodape"), rpt::ShapeKind::HorizontalLine, 0, 1, largura, 1);
  rod.AddLabel(QStringLiteral("ppLabelSistema"), QStringLiteral("TAVRO - Sistemas Corporativos"), 0, 4, 200).font = Fonte(7);
  rod.AddSys(QStringLiteral("ppSystemEmissao"), rpt::SysKind::DateTime, QStringLiteral("Emissão: "), 210, 4, 170).font =
      Fonte(7);
  // Holds just the caption; the user's name has to be added to this text under the element's name.
  rod.AddLabel(QStringLiteral("ppUsuario"), QStringLiteral("Usuário: "), 390, 4, 220).font = Fonte(7);
  Element& pagina = rod.AddSys(QStringLiteral("ppSystemPagina"), rpt::SysKind::PageNumber, QStringLiteral("Página: "),
                               largura - 100, 4, 100);
  pagina.font = Fonte(7);
  pagina.align = Align::Right;
}

}  // namespace titulopagar
