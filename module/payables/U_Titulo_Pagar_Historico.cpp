// What surrounds a payable title on its detail: the value in the title's and the national
// currency, the discount kind, the linked invoices, the compensations and advances, the
// conversions with their colours, and the payment-history printout with its summary.
#include "module/framework/C_BarraFerramentas.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Controles.h"
#include "platform/ui/ComCtrls.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"
#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QBuffer>
#include <QImage>

namespace {

using tpdetalhe::Campo;
using tpdetalhe::Editando;
using tpdetalhe::Numero;
using tpdetalhe::Texto;

// Looks the title up afresh on each call instead of keeping a pointer. Null means that the browse
// form is not there, so a caller that can run without it has to test the result.
TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

// Key that AbreHistorico binds to the compensation queries. Without the field it gives 0, so the
// parameter still gets a value; a field that is there passes its value on as it stands, null
// included.
Variant Chave() {
  const TField* f = Campo(Titulo(), "SEQUENCIAL_TITULO_PAGAR");
  return f ? f->Value() : Variant(0);
}

// Passes over names the dataset does not have, so a column dropped from a statement loses its
// format without an error. It is called from AfterOpen handlers, when the result's fields exist.
void Formata(TDataSet* d, std::initializer_list<const char*> campos, const char* formato) {
  for (const char* n : campos)
    if (TField* f = Campo(d, n)) f->SetDisplayFormat(QString::fromLatin1(formato));
}

// Clears the grid first, so its columns end up being just the given ones, in the given order. The
// tuple holds field name, caption and width; both texts are read as UTF-8 because captions and
// some field names carry accents.
void Colunas(TDBGrid* g, std::initializer_list<std::tuple<const char*, const char*, int>> colunas) {
  g->Columns()->Clear();
  for (const auto& [campo, titulo, largura] : colunas) {
    TColumn* c = g->Columns()->Add();
    c->SetFieldName(QString::fromUtf8(campo));
    c->Title()->SetCaption(QString::fromUtf8(titulo));
    c->SetWidth(largura);
  }
}

// VALOR_CAMBIO is the bound VALOR when ORIGEM is 'T', and the index's value on the bound date
// otherwise. With VALOR 5.10 and an index value of 5.25, a 'T' title gets 5.10 and another gets
// 5.25, while COTACAO_HOJE is 5.25 for both.
const QString kCotacao = QStringLiteral(
    "SELECT /*PRG #4044*/ DECODE(:ORIGEM, 'T', :VALOR, TAVRO_FIN.VALOR_INDICE(:CODIGO_INDICE, :HOJE)) VALOR_CAMBIO,\n"
    "       TAVRO_FIN.VALOR_INDICE(:CODIGO_INDICE, :HOJE) COTACAO_HOJE\n"
    "  FROM DUAL");

// The columns each source of the linked invoices gives, after its own three amounts.
const QString kNotaColunas = QStringLiteral(
    "N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO,\n"
    "       C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO DESC_CATEGORIA, N.VALOR_TOTAL");
// Three ways to reach an invoice: the title's own link, VENCIMENTOS_NOTA, and the ACERTO tables.
// UNION ALL removes no duplicates, so the NOT EXISTS tests keep the branches apart: the first two
// give nothing once the title has an ACERTO_FORMA_PAGAMENTO row, and the first skips an invoice
// that has VENCIMENTOS_NOTA rows. Field names come from the first SELECT, so the others must keep
// its column order. In the second, ADIANTAMENTO covers the whole invoice: with 300 paid through an
// 'A' title and 700 through another, both titles show 300.
const QString kNotaEntrada =
    QStringLiteral("SELECT /*PRG #4044*/ ") + kNotaColunas +
    QStringLiteral(",\n"
                   "       N.VALOR_TOTAL VALOR_PAGO,\n"
                   "       CASE WHEN T.ORIGEM = 'A' THEN T.VALOR ELSE 0 END ADIANTAMENTO,\n"
                   "       SUBSTR(TAVRO_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250) ORDEM_COMPRA\n"
                   "  FROM TAVRO_FIN.TITULO_PAGAR T, TAVRO_MAT.NOTA_ENTRADA N, TAVRO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
                   " WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
                   "   AND N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA\n"
                   "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA (+) = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
                   "   AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)\n"
                   "   AND NOT EXISTS (SELECT 1 FROM TAVRO_PEC.ACERTO_FORMA_PAGAMENTO F WHERE F.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
                   "UNION ALL\n"
                   "SELECT ") +
    kNotaColunas +
    QStringLiteral(",\n"
                   "       V.VALOR_PAGO,\n"
                   "       NVL((SELECT SUM(V2.VALOR_PAGO) FROM TAVRO_MAT.VENCIMENTOS_NOTA V2, TAVRO_FIN.TITULO_PAGAR T2\n"
                   "             WHERE V2.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
                   "               AND T2.SEQUENCIAL_TITULO_PAGAR = V2.SEQUENCIAL_TITULO_PAGAR AND T2.ORIGEM = 'A'), 0),\n"
                   "       SUBSTR(TAVRO_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250)\n"
                   "  FROM TAVRO_MAT.VENCIMENTOS_NOTA V, TAVRO_MAT.NOTA_ENTRADA N, TAVRO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
                   " WHERE V.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
                   "   AND N.SEQUENCIAL_NOTA_ENTRADA = V.SEQUENCIAL_NOTA_ENTRADA\n"
                   "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA (+) = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
                   "   AND NOT EXISTS (SELECT 1 FROM TAVRO_PEC.ACERTO_FORMA_PAGAMENTO F WHERE F.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR)\n"
                   "UNION ALL\n"
                   "SELECT ") +
    kNotaColunas +
    QStringLiteral(",\n"
                   "       N.VALOR_TOTAL, A.VALOR_ADIANTAMENTO,\n"
                   "       A.ID_ORDEM_COMPRA_GADO || ' - ' || TO_CHAR(A.DATA_ACERTO, 'DD/MM/YYYY')\n"
                   "  FROM TAVRO_PEC.ACERTO_FORMA_PAGAMENTO F, TAVRO_PEC.ACERTO A, TAVRO_PEC.ACERTO_NOTA_FISCAL AN,\n"
                   "       TAVRO_MAT.NOTA_ENTRADA N, TAVRO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
                   " WHERE F.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
                   "   AND A.ID_ACERTO = F.ID_ACERTO AND AN.ID_ACERTO = A.ID_ACERTO\n"
                   "   AND N.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA\n"
                   "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA (+) = N.SEQUENCIAL_CATEGORIA_ENTRADA");

// Reads the compensation table with the current title as the advance and lists the titles it paid.
// The outer join keeps a line whose supplier is not found. kTitulosAdiantamento reads the same
// table from the other end.
const QString kTipoBaixa = QStringLiteral(
    "SELECT /*PRG #4044*/ P.ID_PAGAMENTO_TIT_COM_ADIANTAMENTO, P.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.DATA_BAIXA,\n"
    "       F.RAZAO_SOCIAL, P.VALOR_PAGO, P.DATA\n"
    "  FROM TAVRO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P, TAVRO_FIN.TITULO_PAGAR T, TAVRO_MAT.FORNECEDOR F\n"
    " WHERE P.SEQUENCIAL_TITULO_ADIANTAMENTO = :CHAVE\n"
    "   AND T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
    "   AND F.CODIGO_FORNECEDOR (+) = T.CODIGO_FORNECEDOR\n"
    " ORDER BY P.DATA, P.ID_PAGAMENTO_TIT_COM_ADIANTAMENTO");

// Here the current title is the one paid, and the lines are the advances that paid it. SUM OVER ()
// repeats the grand total in each line, so payments of 100 and 250 both carry TOTAL_PAGO 350 and
// the total can be shown from whichever line is current.
const QString kTitulosAdiantamento = QStringLiteral(
    "SELECT /*PRG #4044*/ A.SEQUENCIAL_TITULO_PAGAR, A.NUMERO_TITULO, A.VALOR, A.DATA_BAIXA, A.CODIGO_FORNECEDOR,\n"
    "       F.RAZAO_SOCIAL, P.VALOR_PAGO, SUM(P.VALOR_PAGO) OVER () TOTAL_PAGO\n"
    "  FROM TAVRO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P, TAVRO_FIN.TITULO_PAGAR A, TAVRO_MAT.FORNECEDOR F\n"
    " WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
    "   AND A.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_ADIANTAMENTO\n"
    "   AND F.CODIGO_FORNECEDOR (+) = A.CODIGO_FORNECEDOR\n"
    " ORDER BY A.SEQUENCIAL_TITULO_PAGAR");

// The titles of a conversion on one side, of the conversion's company.
QString Conversao(const char* lado, const char* valor) {
  // %1 is the item column that ties the title to the chosen side, and %2 the expression shown as
  // "Valor". The quoted aliases become the field names, accents and case included, so the grid
  // columns and the format call must spell them the same way. The text ends right after the WHERE
  // conditions, which lets the caller append a GROUP BY.
  return QStringLiteral(
             "SELECT /*PRG #4044*/ T.SEQUENCIAL_TITULO_PAGAR \"Chave\", F.RAZAO_SOCIAL \"Fornecedor\", T.DATA_EMISSAO \"Emissão\",\n"
             "       T.DATA_VENCIMENTO \"Vencimento\", %2 \"Valor\", T.CODIGO_EMPRESA_LOCAL \"Local\", T.CODIGO_EMPRESA \"Empresa\",\n"
             "       T.NUMERO_TITULO \"Número Título\", CV.SEQUENCIAL_CONVERSAO \"Conversão\", CV.DATA \"Data\", E.CODIGO_ESPECIE \"Esp\"\n"
             "  FROM TAVRO_FIN.CONVERSAO_TITULO_PAGAR CV, TAVRO_FIN.ITEM_CONVERSAO_PAGAR I, TAVRO_FIN.TITULO_PAGAR T,\n"
             "       TAVRO_MAT.FORNECEDOR F, TAVRO_FIN.ESPECIE_TITULO E\n"
             " WHERE CV.SEQUENCIAL_CONVERSAO = :SEQUENCIAL_CONVERSAO\n"
             "   AND I.SEQUENCIAL_CONVERSAO = CV.SEQUENCIAL_CONVERSAO\n"
             "   AND T.SEQUENCIAL_TITULO_PAGAR = I.%1\n"
             "   AND T.CODIGO_EMPRESA = CV.CODIGO_EMPRESA\n"
             "   AND F.CODIGO_FORNECEDOR (+) = T.CODIGO_FORNECEDOR\n"
             "   AND E.SEQUENCIAL_ESPECIE_TITULO (+) = T.SEQUENCIAL_ESPECIE_TITULO\n")
      .arg(QString::fromLatin1(lado), QString::fromLatin1(valor));
}

// The second section of the mask is for negatives, so -1234.5 keeps its minus, thousands separator
// and two decimals. The labels filled with this text are not bound to a field and have no mask of
// their own.
QString Valor(double v) { return FormatFloat(QStringLiteral("#,0.00;-#,0.00"), v); }

rpt::FontSpec Fonte(double tamanho, bool negrito = false) {
  rpt::FontSpec f;
  f.size = tamanho;
  f.bold = negrito;
  return f;
}

// The summary's lines, from the top of the band.
constexpr double kLinhaOriginal = 9.27, kLinhaAtualizado = 13.5, kLinhaNacional = 17.73, kLinhaEstrangeira = 21.96,
                 kLinhaAberto = 26.19;

// Draws the layout once, without data. Value labels are created empty and b_imprimirClick finds
// them again by element name, so a name changed here has to be changed there too, or that value
// stays blank on paper.
void DesenhaHistorico(rpt::Report& r) {
  r.Clear();
  r.name = QStringLiteral("RB_Relatorio");
  r.title = QStringLiteral("Histórico Pagamento");
  r.page = rpt::PageSetup::A4(rpt::Orientation::Portrait);
  r.page.marginTopMm = r.page.marginLeftMm = r.page.marginRightMm = r.page.marginBottomMm = 6.35;
  // Read after the margins are set, because it is the width they leave: 210 - 2 x 6.35 = 197.3 mm
  // of an A4 sheet.
  const double largura = r.page.BandWidth();

  rpt::Band& cab = r.AddBand(rpt::BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 118);
  // The image element is placed without a picture; the first printing supplies it.
  rpt::Element& logo = cab.Add(rpt::Element{});
  logo.name = QStringLiteral("ppImage1");
  logo.kind = rpt::ElementKind::Image;
  logo.left = 0, logo.top = 2, logo.width = 110, logo.height = 50;
  // Starting at 120 clears the 110-wide logo, and taking 240 off the width leaves 120 on both
  // sides, so the centred title sits in the middle of the page and not of the space beside the
  // logo.
  rpt::Element& titulo = cab.AddLabel(QStringLiteral("ppLabelTitulo"), r.title, 120, 4, largura - 240, 24);
  titulo.font = Fonte(14, true);
  titulo.align = rpt::Align::Center;
  const struct {
    const char* nome;
    const char* rotulo;
    double left, top;
  } kCabecalho[] = {{"ppEmpresa", "Empresa:", 120, 34},     {"ppNumeroTitulo", "N° Título:", 120, 50},
                    {"ppFornecedor", "Fornecedor:", 120, 66}, {"ppVencimento", "Vencimento:", 480, 50},
                    {"ppValor", "Valor:", 480, 66}};
  // Makes two labels per entry: the fixed caption, named with the suffix "Rotulo", and the empty
  // value under the bare name, which is the one filled at printing.
  for (const auto& c : kCabecalho) {
    cab.AddLabel(QString::fromLatin1(c.nome) + QStringLiteral("Rotulo"), QString::fromUtf8(c.rotulo), c.left, c.top, 80).font =
        Fonte(8, true);
    // The width depends on the side. A left value runs from 202 to 472, short of the captions at
    // 480; a right value runs from 562 to 742, within the band.
    cab.AddLabel(QString::fromLatin1(c.nome), {}, c.left + 82, c.top, c.left > 400 ? 180 : 270).font = Fonte(8);
  }
  // One table serves the headings and the detail line. Each campo must be a column of Q_Baixa,
  // which feeds the report. The widths add up to 745, which fills the band, so a new or wider
  // column has to take its room from another.
  const struct {
    const char* campo;
    const char* titulo;
    double largura;
    bool valor;
  } kColunas[] = {{"CONCILIADO", "Conc.", 30, false},        {"DATA", "Data", 56, false},
                  {"CODIGO_TIPO_BAIXA", "Tipo", 30, false},  {"CIFRA", "Moeda", 36, false},
                  {"VALOR_BRUTO", "Bruto", 62, true},        {"ACRESCIMOS", "Acréscimos", 60, true},
                  {"DESCONTOS", "Descontos", 58, true},      {"VALOR_LIQUIDO", "Líquido", 62, true},
                  {"BANCO", "Banco", 36, false},             {"AGENCIA", "Agência", 44, false},
                  {"CONTA", "Conta", 56, false},      {"DOCUMENTO", "Documento", 130, false},
                  {"USUARIO", "Usuário", 85, false}};
  double x = 0;
  for (const auto& c : kColunas) {
    // An amount gives up 8 units of its width and other columns 2. Amounts are right-aligned and
    // may be followed by left-aligned text: VALOR_LIQUIDO, 62 wide, ends 8 units before BANCO
    // begins.
    rpt::Element& e = cab.AddLabel(QStringLiteral("ppCab_") + QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), x, 98,
                                   c.largura - (c.valor ? 8 : 2));
    e.font = Fonte(7, true);
    if (c.valor) e.align = rpt::Align::Right;
    x += c.largura;
  }
  cab.AddShape(QStringLiteral("ppLineCab"), rpt::ShapeKind::HorizontalLine, 0, 115, largura, 1);

  rpt::Band& det = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppDetailBand1"), 14);
  // Starts again from the left edge and steps by the same widths, which is what keeps the fields
  // under their headings: 0, 30, 86 and so on.
  x = 0;
  for (const auto& c : kColunas) {
    rpt::Element& e = det.AddField(QStringLiteral("ppDB_") + QString::fromLatin1(c.campo), QString::fromLatin1(c.campo), x, 1,
                                   c.largura - (c.valor ? 8 : 2), 13);
    e.font = Fonte(7);
    // The comma operator puts alignment and mask under the same test; written as two statements
    // without braces, the mask would reach the text columns too.
    if (c.valor) e.align = rpt::Align::Right, e.mask = QStringLiteral("#,0.00;-#,0.00");
    if (QLatin1String(c.campo) == QLatin1String("DATA")) e.mask = QStringLiteral("dd/mm/yyyy");
    x += c.largura;
  }

  // The lines inside are set 4.23 mm apart, the last one starting at 26.19 mm, so a further line
  // at that step would start at 30.42 and not fit in the 31 mm.
  rpt::Band& soma = r.AddBand(rpt::BandKind::Summary, QStringLiteral("ppSummaryBand1"), rpt::Millimetres(31));
  soma.AddShape(QStringLiteral("ppLineResumo"), rpt::ShapeKind::HorizontalLine, 0, 2, largura, 1);
  soma.AddLabel(QStringLiteral("ppLbResumo"), QStringLiteral("Resumo"), 0, rpt::Millimetres(4.5), 120).font = Fonte(8, true);
  // Nacional and Estrangeira share the caption "Liquidado". The name tells the lines apart, and
  // printing replaces the caption when just one of the two is shown.
  const struct {
    const char* nome;
    const char* rotulo;
    double topo;
  } kResumo[] = {{"Original", "Original", kLinhaOriginal},     {"Atualizado", "Atualizado", kLinhaAtualizado},
                 {"Nacional", "Liquidado", kLinhaNacional},    {"Estrangeira", "Liquidado", kLinhaEstrangeira},
                 {"EmAberto", "Em Aberto", kLinhaAberto}};
  // The caption is named "ppLb" plus the name and the value "pp" plus the name. Printing relies on
  // this pairing to hide or move both halves of a line together.
  for (const auto& l : kResumo) {
    soma.AddLabel(QStringLiteral("ppLb") + QString::fromLatin1(l.nome), QString::fromUtf8(l.rotulo), 0, rpt::Millimetres(l.topo),
                  160)
        .font = Fonte(8);
    rpt::Element& v = soma.AddLabel(QStringLiteral("pp") + QString::fromLatin1(l.nome), {}, 170, rpt::Millimetres(l.topo), 110);
    v.font = Fonte(8);
    v.align = rpt::Align::Right;
  }

  rpt::Band& rod = r.AddBand(rpt::BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 22);
  rod.AddShape(QStringLiteral("ppLineRodape"), rpt::ShapeKind::HorizontalLine, 0, 1, largura, 1);
  rod.AddLabel(QStringLiteral("ppLabelSistema"), QStringLiteral("TAVRO - Sistemas Corporativos (RB)"), 0, 4, 240).font = Fonte(7);
  rod.AddSys(QStringLiteral("ppSystemEmissao"), rpt::SysKind::DateTime, QStringLiteral("Emissão : "), 260, 4, 200).font = Fonte(7);
  rpt::Element& pagina = rod.AddSys(QStringLiteral("ppSystemPagina"), rpt::SysKind::PageNumber, QStringLiteral("Página: "),
                                    largura - 100, 4, 100);
  pagina.font = Fonte(7);
  pagina.align = rpt::Align::Right;
}

}  // namespace

// Sets statements, columns and handlers and opens none of the queries; AbreHistorico opens the
// quote and the two compensation queries. The data sources held by proprios_ must exist before the
// call, because the bound texts take their pointers here.
void TF_Titulo_Pagar_Detalhe::PreparaHistorico() {
  Q_Cotacao->SQL().SetText(kCotacao);
  Q_Cotacao->AfterOpen = [](TDataSet* d) { Formata(d, {"VALOR_CAMBIO", "COTACAO_HOJE"}, ",0.00"); };
  Q_NotaEntrada->SQL().SetText(kNotaEntrada);
  // The attachments button is decided again at each opening, since the invoices change with the
  // title: no linked invoice, nothing to attach to.
  Q_NotaEntrada->AfterOpen = [this](TDataSet* d) {
    Formata(d, {"VALOR_TOTAL", "VALOR_PAGO", "ADIANTAMENTO"}, ",0.00");
    B_AnexosNotaEntrada->SetEnabled(!d->IsEmpty());
  };
  Colunas(cxGrid2, {{"NOTA_ENTRADA", "Nota", 80},
                    {"ESPECIE", "Espécie", 55},
                    {"SERIE", "Série", 45},
                    {"DATA_ENTRADA", "Entrada", 80},
                    {"DATA_EMISSAO", "Emissão", 80},
                    {"DESC_CATEGORIA", "Categoria", 180},
                    {"VALOR_TOTAL", "Valor Total", 95},
                    {"VALOR_PAGO", "Valor Pago", 95},
                    {"ADIANTAMENTO", "Adiantamento", 95},
                    {"ORDEM_COMPRA", "Ordem de Compra", 160}});
  Q_TipoBaixa->SQL().SetText(kTipoBaixa);
  Q_TipoBaixa->AfterOpen = [](TDataSet* d) { Formata(d, {"VALOR_PAGO"}, ",0.00"); };
  Colunas(DBGridTipoBaixa, {{"NUMERO_TITULO", "Título", 120},
                            {"DATA_BAIXA", "Baixa", 85},
                            {"RAZAO_SOCIAL", "Fornecedor", 300},
                            {"VALOR_PAGO", "Valor Pago", 100}});
  Q_Total->AfterOpen = [](TDataSet* d) {
    Formata(d, {"SALDO", "VALOR_ADIANTAMENTO", "T_RESARCIDO", "T_COMPENSADO"}, "##,###,##0.00");
  };
  const struct {
    const char* rotulo;
    const char* campo;
  } kTotais[] = {{"Adiantamento", "VALOR_ADIANTAMENTO"}, {"Compensado", "T_COMPENSADO"},
                 {"Ressarcido", "T_RESARCIDO"},         {"Saldo", "SALDO"}};
  // The four caption and value pairs start at 60, 280, 500 and 720. Each takes 197 of its 220
  // units, so the last one ends at 917.
  int x = 60;
  for (const auto& t : kTotais) {
    abas::Rotulo(this, p_Total, QString::fromUtf8(t.rotulo), x, 7, 95);
    auto* v = abas::Cria<TDBText>(this, p_Total, "", x + 97, 7, 100, 17);
    v->SetDataSource(proprios_->DS_Total.get());
    v->SetDataField(QString::fromLatin1(t.campo));
    x += 220;
  }
  Q_TitulosAdiantamento->SQL().SetText(kTitulosAdiantamento);
  Q_TitulosAdiantamento->AfterOpen = [](TDataSet* d) { Formata(d, {"VALOR", "VALOR_PAGO", "TOTAL_PAGO"}, ",0.00;-,0.00"); };
  Colunas(DBGrid7, {{"SEQUENCIAL_TITULO_PAGAR", "Chave", 70},
                    {"NUMERO_TITULO", "Número", 120},
                    {"VALOR", "Valor", 100},
                    {"DATA_BAIXA", "Baixa", 85},
                    {"CODIGO_FORNECEDOR", "Fornecedor", 80},
                    {"RAZAO_SOCIAL", "Razão Social", 260},
                    {"VALOR_PAGO", "Valor Pago", 100}});
  auto* totalPago = abas::Cria<TPanel>(this, tabTitulosAdiantamento, "pnlTotalPago", 0, 400, 990, 28);
  totalPago->SetAlign(alBottom);
  abas::Rotulo(this, totalPago, QStringLiteral("Total Pago"), 8, 7, 80);
  // Reads TOTAL_PAGO from the current line of the grid's own query. The statement repeats the
  // total in each line, so moving through the grid does not change it.
  auto* total = abas::Cria<TDBText>(this, totalPago, "DBTextTotalPago", 92, 7, 120, 17);
  total->SetDataSource(proprios_->DS_TitulosAdiantamento.get());
  total->SetDataField(QStringLiteral("TOTAL_PAGO"));

  // The origin side shows the item's amount, the part of the title that went into the conversion.
  // The destination side shows the title's own value.
  Q_ConversaoOrigem->SQL().SetText(Conversao("SEQUENCIAL_TITULO_ORIGEM", "I.VALOR"));
  // The join gives one row per conversion item, so a destination title reached by several items
  // would repeat. Grouping folds them: a title of 1000 fed by two items appears once, with 1000.
  // Oracle wants each plain selected column in the GROUP BY, so a column added to Conversao must
  // be added to this list as well.
  Q_ConversaoDestino->SQL().SetText(Conversao("SEQUENCIAL_TITULO_DESTINO", "T.VALOR") +
                                    QStringLiteral(" GROUP BY T.SEQUENCIAL_TITULO_PAGAR, F.RAZAO_SOCIAL, T.DATA_EMISSAO, "
                                                   "T.DATA_VENCIMENTO, T.VALOR, T.CODIGO_EMPRESA_LOCAL, T.CODIGO_EMPRESA, "
                                                   "T.NUMERO_TITULO, CV.SEQUENCIAL_CONVERSAO, CV.DATA, E.CODIGO_ESPECIE"));
  for (TQuery* q : {Q_ConversaoOrigem, Q_ConversaoDestino})
    q->AfterOpen = [](TDataSet* d) { Formata(d, {"Valor"}, ",0.00;-,0.00"); };
  for (TDBGrid* g : {dbg_Origem, dbg_Destino}) {
    Colunas(g, {{"Chave", "Chave", 60},
                {"Fornecedor", "Fornecedor", 220},
                {"Emissão", "Emissão", 80},
                {"Vencimento", "Vencimento", 80},
                {"Valor", "Valor", 95},
                {"Local", "Local", 45},
                {"Empresa", "Empresa", 55},
                {"Número Título", "Número Título", 110},
                {"Conversão", "Conversão", 70},
                {"Data", "Data", 80},
                {"Esp", "Esp", 40}});
    // The current title in navy bold; the focused grid's selected cell white.
    g->OnGetCellColor = [g](TObject*, TColumn*, bool selecionada, TCellLook& look) {
      // The lookup is by alias and may find nothing, in which case no line is marked as the
      // current title.
      const TField* chave = Campo(g->DataSet(), "Chave");
      const bool atual = chave && chave->AsFloat() == Numero(Titulo(), "SEQUENCIAL_TITULO_PAGAR");
      look.FontColor = atual ? clNavy : clBlack;
      look.Style = atual ? TFontStyles(fsBold) : TFontStyles(0);
      // Comes after the title's own colours on purpose: the selected cell drops both the navy and
      // the bold.
      if (selecionada && g->Focused()) look.FontColor = clWhite, look.Style = 0;
    };
  }
  // Reversals in red.
  DBGrid1->OnGetCellColor = [this](TObject*, TColumn*, bool selecionada, TCellLook& look) {
    // Takes ESTORNO from the row Q_Baixa stands on when the cell's colour is asked for.
    look.FontColor = Numero(Q_Baixa, "ESTORNO") == 1 ? clRed : clBlack;
    if (selecionada && DBGrid1->Focused()) look.FontColor = clWhite;
  };

  // Value and exchange closing share one handler, as the same derived amounts depend on both. The
  // handler ignores the sender and hands DBEdit7 to the percentage routines whichever field was
  // left.
  DBEdit7->OnExit = [this](TObject* s) { DBEdit7Exit(s); };
  DBEditFechamentoCambio->OnExit = [this](TObject* s) { DBEdit7Exit(s); };
  DBComboBox1->OnExit = [this](TObject* s) { DBComboBox1Exit(s); };
  dbEdtTaxaBoleto->OnExit = [this](TObject*) {
    TQuery* t = Titulo();
    if (Editando(t) && Numero(t, "TAXA_BOLETO") != 0) Calcula_Valor_Liquido();
  };

  // proprios_ owns the report; RB_Relatorio is a plain pointer to the same object and is valid as
  // long as that owner holds it. The layout is drawn once here, and later printings change just
  // texts, visibility and positions.
  proprios_->RB_Relatorio = std::make_shared<TppReport>();
  RB_Relatorio = proprios_->RB_Relatorio.get();
  DesenhaHistorico(RB_Relatorio->Design());
  b_imprimir->OnClick = [this](TObject* s) { b_imprimirClick(s); };
  auto* menu = new TPopupMenu(this);
  menu->SetName(QStringLiteral("PopupMenuHistorico"));
  MenuItem6 = barra::Item(this, menu, "MenuItem6", QStringLiteral("Imprime"), 0);
  // The menu item has no enabled state tied to the button, so it asks the button first; otherwise
  // the menu would print while the button is disabled.
  MenuItem6->OnClick = [this](TObject* s) {
    if (b_imprimir->Enabled()) b_imprimirClick(s);
  };
  DBGrid1->SetPopupMenu(menu);
}

// Loads the quote and the compensations of the current title. The title's dataset must be there
// with DATA_EMISSAO and CODIGO_INDICE among its fields, because those two are read without a test.
// DBEdit7Exit calls it again during an insert to refresh the quote.
void TF_Titulo_Pagar_Detalhe::AbreHistorico() {
  TQuery* t = Titulo();
  Q_Cotacao->Close();
  const TField* origem = Campo(t, "ORIGEM");
  Q_Cotacao->ParamByName(QStringLiteral("ORIGEM")).SetValue(origem && !origem->IsNull() ? origem->Value() : Variant(QString()));
  TParam& valor = Q_Cotacao->ParamByName(QStringLiteral("VALOR"));
  // The type is declared because the value may be null, and a null tells the parameter nothing
  // about its type.
  valor.SetDataType(ftFloat);
  const TField* cambio = Campo(t, "VALOR_CAMBIO");
  valor.SetValue(cambio && !cambio->IsNull() ? cambio->Value() : Null());
  TParam& hoje = Q_Cotacao->ParamByName(QStringLiteral("HOJE"));
  hoje.SetDataType(ftDateTime);
  // The parameter is called HOJE, but it gets the title's issue date, so both quotes are those of
  // the day of issue.
  hoje.SetValue(Campo(t, "DATA_EMISSAO")->Value());
  Q_Cotacao->ParamByName(QStringLiteral("CODIGO_INDICE")).SetValue(Campo(t, "CODIGO_INDICE")->Value());
  Q_Cotacao->Open();
  // The same key goes in under two parameter names: once as the advance that paid others, once as
  // the title paid by advances.
  for (auto [q, parametro] : {std::pair{Q_TipoBaixa, "CHAVE"}, std::pair{Q_TitulosAdiantamento, "sequencial_titulo_pagar"}}) {
    q->Close();
    q->ParamByName(QString::fromLatin1(parametro)).SetValue(Chave());
    q->Open();
  }
}

// Cost and the two percentage routines run in whatever state the title is in. The amounts further
// down are filled during an insert alone, so leaving the field on a stored title does not
// overwrite them here.
void TF_Titulo_Pagar_Detalhe::DBEdit7Exit(TObject*) {
  TQuery* t = Titulo();
  GeraCustoTituloPagar();
  dbMultaPercExit(DBEdit7);
  dbMoraPercExit(DBEdit7);
  if (!t || t->State() != dsInsert) return;
  // Must come before the last two assignments, which read Q_Cotacao: issue date or index may have
  // changed since it was last opened.
  AbreHistorico();
  const double r = CotacaoIndiceHoje(Numero(t, "CODIGO_INDICE"));
  const double valor = Numero(t, "VALOR");
  // Index 1 is treated as the national currency. A title of 100 in another index at a rate of 5
  // gets VALOR_TOTAL 100, VALOR_TITULO 500, VALOR_ATUALIZADO 500 and VALOR_ABERTO 100.
  const bool nacional = Numero(t, "CODIGO_INDICE") == 1;
  // Skips a field the title's query does not have instead of failing on a null pointer.
  const auto poe = [t](const char* nome, const Variant& v) {
    if (TField* f = Campo(t, nome)) f->SetValue(v);
  };
  poe("VALOR_TOTAL", nacional ? valor * r : valor);
  poe("VALOR_TITULO", nacional ? valor : valor * r);
  poe("VALOR_ATUALIZADO", valor * r);
  poe("VALOR_ABERTO", valor);
  poe("VALOR_CAMBIO", Q_Cotacao->FieldByName(QStringLiteral("VALOR_CAMBIO"))->Value());
  poe("COTACAO_HOJE", Q_Cotacao->FieldByName(QStringLiteral("COTACAO_HOJE"))->Value());
}

// Keeps the two forms of discount apart. A non-zero DESCONTO opens the discount date and zeroes
// the daily discount; zero clears the date and closes its field. Outside editing nothing happens,
// since both paths write to the title.
void TF_Titulo_Pagar_Detalhe::DBComboBox1Exit(TObject*) {
  TQuery* t = Titulo();
  if (!Editando(t)) return;
  if (Numero(t, "DESCONTO") != 0) {
    // Enabled before the focus moves, because a disabled control cannot take it.
    DBDateEdit4->SetEnabled(true);
    abas::Foca(DBDateEdit4);
    // Tested first so that a daily discount already at zero is not written again.
    if (Numero(t, "DESCONTO_DIARIO") != 0) Campo(t, "DESCONTO_DIARIO")->SetAsFloat(0);
  } else {
    Campo(t, "DATA_DESCONTO")->Clear();
    DBDateEdit4->SetEnabled(false);
    abas::Foca(DBEdit16);
  }
  // Runs after both branches, so the net value is worked out from the discount fields as they have
  // just been left.
  Calcula_Valor_Liquido();
}

// Fills the drawn layout from the title, Q_Resumo and Q_Baixa, fits the summary to what the page
// shows, loads the logo the first time and previews with Q_Baixa as the detail. The detail lines
// are the settlements, so without one there is nothing to print.
void TF_Titulo_Pagar_Detalhe::b_imprimirClick(TObject*) {
  if (!Q_Baixa->Active() || Q_Baixa->IsEmpty()) {
    MessageDlg(QStringLiteral("Não há Dados para Imprimir! "), mtInformation, mbOK);
    return;
  }
  TQuery* t = Titulo();
  rpt::Report& r = RB_Relatorio->Design();
  // A name that is not in the layout is ignored silently, so a misspelt one shows up as a blank on
  // the page and not as an error.
  const auto texto = [&r](const char* nome, const QString& valor) {
    if (rpt::Element* e = r.FindElement(QString::fromLatin1(nome))) e->text = valor;
  };
  texto("ppEmpresa", Texto(t, "RAZAO_SOCIAL_EMPRESA"));
  texto("ppNumeroTitulo", Texto(t, "NUMERO_TITULO"));
  texto("ppFornecedor", Texto(t, "RAZAO_SOCIAL_FORNECEDOR"));
  const TField* vencimento = Campo(t, "DATA_VENCIMENTO");
  // A null due date prints as a blank; converting it would print a date that the title does not
  // have.
  texto("ppVencimento", vencimento && !vencimento->IsNull() ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), vencimento->AsDateTime())
                                                          : QString());
  texto("ppValor", Valor(Numero(t, "VALOR")));
  texto("ppOriginal", Valor(Numero(t, "VALOR")));
  texto("ppAtualizado", Valor(Numero(t, "VALOR_LIQUIDO")));
  texto("ppNacional", Valor(Numero(Q_Resumo, "VALOR_LIQUIDADO_N")));
  texto("ppEstrangeira", Valor(Numero(Q_Resumo, "VALOR_LIQUIDADO1_E")));
  // Taken from the row Q_Baixa stands on, and read here before the report starts moving through
  // the rows.
  texto("ppEmAberto", Valor(Numero(Q_Baixa, "VALOR_ABERTO")));
  // The summary follows the page: the lines it hides the report hides too.
  const auto linha = [&r](const char* nome, bool visivel, double topo) {
    // Caption and value are handled as one, so a hidden line leaves neither half behind and a
    // moved one stays level.
    for (const QString& n : {QStringLiteral("ppLb") + QString::fromLatin1(nome), QStringLiteral("pp") + QString::fromLatin1(nome)})
      if (rpt::Element* e = r.FindElement(n)) {
        e->enabled = visivel;
        e->top = rpt::Millimetres(topo);
      }
  };
  // The report object is kept between printings, so the previous one may have left lines hidden,
  // moved or renamed. Positions and captions go back to the full layout before the current title's
  // case is applied.
  linha("Nacional", true, kLinhaNacional);
  linha("Estrangeira", true, kLinhaEstrangeira);
  linha("EmAberto", true, kLinhaAberto);
  texto("ppLbNacional", QStringLiteral("Liquidado"));
  texto("ppLbEstrangeira", QStringLiteral("Liquidado"));
  // With the foreign line hidden, Em Aberto moves up from 26.19 to 21.96 mm to close the gap. In
  // the other case the foreign line takes the national place at 17.73 and Em Aberto again goes to
  // 21.96. The line that remains borrows its caption from the screen.
  if (!LbEstrangeira1->Visible() && !DBText27->Visible()) {
    linha("Estrangeira", false, kLinhaEstrangeira);
    linha("EmAberto", true, kLinhaEstrangeira);
    texto("ppLbNacional", lbMoedaNacional->Caption());
  } else if (!lbMoedaNacional->Visible() && !DBText10->Visible()) {
    linha("Nacional", false, kLinhaNacional);
    linha("Estrangeira", true, kLinhaNacional);
    linha("EmAberto", true, kLinhaEstrangeira);
    texto("ppLbEstrangeira", LbEstrangeira1->Caption());
  }
  if (!proprios_->logoHistorico) {
    // Set before the attempt, so a logo that fails to load is not tried again at the next
    // printing. The catch lets the history print without it.
    proprios_->logoHistorico = true;
    try {
      if (const std::unique_ptr<QImage> logo = LogotipoEmpresa()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo->save(&buffer, "PNG");
        r.FindElement(QStringLiteral("ppImage1"))->picture = png;
      }
    } catch (...) {
    }
  }
  // Saved before the report walks the rows, so that the user returns to the settlement that was
  // selected.
  const TBookmark atual = Q_Baixa->Bookmark();
  Q_Baixa->DisableControls();
  // Restores in its destructor, so the grid comes back even if the preview throws. The row is set
  // before the controls are enabled, which spares the screen the jump. As preview is declared
  // later, it is destroyed before this runs.
  struct Volta {
    TQuery* q;
    TBookmark atual;
    ~Volta() {
      q->GotoBookmark(atual);
      q->EnableControls();
    }
  } volta{Q_Baixa, atual};
  RB_Relatorio->DataPipeline = Q_Baixa;
  RB_Relatorio->DeviceType = QStringLiteral("Screen");
  TF_Preview preview(this);
  preview.Execute(*RB_Relatorio);
}
