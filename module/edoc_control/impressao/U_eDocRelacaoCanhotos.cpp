// The stub list of both managers: its query and its design.
#include "module/edoc_control/impressao/U_eDocRelacaoCanhotos.h"

#include "module/edoc_control/impressao/U_eDocComprovanteEntrega.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "platform/rtl/Variant.h"

namespace edocimp {

namespace {

// The NF-e of key 13 of the companies the user may see: through their order first, then the
// manual ones without an order (plate and load from the invoice, no representative, order or
// charge kind). A manual invoice with an order is listed once, by its order.
const QString kCanhotos = QStringLiteral(
    "SELECT N.ID_NOTA_FISCAL, TAVRO.FORMATA_CNPJ(TAVRO.SO_NUMERO(NVL(C.CGC, N.CNPJ_CPF_DEST))) CNPJ_CLIENTE,\n"
    "       NVL(C.RAZAO_SOCIAL, N.NOME_DEST) NOME_CLIENTE, NS.NOTA_SAIDA, NS.SERIE, NS.DATA_EMISSAO, N.VALOR_TOTAL,\n"
    "       R.PLACA_VEICULO, NVL(NS.SEQUENCIAL_ROMANEIO, N.SEQUENCIAL_ROMANEIO) SEQUENCIAL_ROMANEIO,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO, N.CHAVE_ACESSO CODBARRA,\n"
    "       E.RAZAO_SOCIAL NOME_EMPRESA,\n"
    "       CASE WHEN RP.CODIGO_REPRESENTANTE IS NOT NULL THEN RP.CODIGO_REPRESENTANTE || ' - ' || RP.NOME_FANTASIA END\n"
    "         REPRESENTANTE, P.SEQUENCIAL_PEDIDO,\n"
    "       EC.DESCRICAO ESPECIE_COBRANCA, 'SÉRIE : ' || NS.SERIE SERIE_TEXTO, 'No. ' || NS.NOTA_SAIDA NUMERO_TEXTO,\n"
    "       USER USUARIO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE C,\n"
    "       TAVRO_VEN.ROMANEIO R, TAVRO_FIS.EMPRESA E, TAVRO_FIN.REPRESENTANTE RP, TAVRO_FIN.ESPECIE_COBRANCA EC\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT K.NUMERO FROM TAVRO.CLAUSULA_IN K WHERE K.CHAVE = 13)\n"
    "   AND UPPER(NVL(N.ESPECIE, 'NFE')) = 'NFE'\n"
    "   AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS EP)\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "   AND C.CODIGO_CLIENTE (+) = P.CODIGO_CLIENTE\n"
    "   AND R.SEQUENCIAL_ROMANEIO (+) = N.SEQUENCIAL_ROMANEIO\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    "   AND RP.CODIGO_REPRESENTANTE (+) = P.CODIGO_REPRESENTANTE\n"
    "   AND EC.ID_ESPECIE_COBRANCA (+) = P.ID_ESPECIE_COBRANCA\n"
    "UNION ALL\n"
    "SELECT N.ID_NOTA_FISCAL, TAVRO.FORMATA_CNPJ(TAVRO.SO_NUMERO(NVL(C.CGC, N.CNPJ_CPF_DEST))) CNPJ_CLIENTE,\n"
    "       NVL(C.RAZAO_SOCIAL, N.NOME_DEST) NOME_CLIENTE, NVL(NS.NOTA_SAIDA, N.NUMERO_DOCUMENTO) NOTA_SAIDA,\n"
    "       NVL(NS.SERIE, N.SERIE) SERIE, NVL(NS.DATA_EMISSAO, N.DATA_EMISSAO) DATA_EMISSAO, N.VALOR_TOTAL,\n"
    "       R.PLACA_VEICULO, N.SEQUENCIAL_ROMANEIO, SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO,\n"
    "       N.CHAVE_ACESSO CODBARRA, E.RAZAO_SOCIAL NOME_EMPRESA, NULL REPRESENTANTE, NULL SEQUENCIAL_PEDIDO,\n"
    "       NULL ESPECIE_COBRANCA, 'SÉRIE : ' || NVL(NS.SERIE, N.SERIE) SERIE_TEXTO,\n"
    "       'No. ' || NVL(NS.NOTA_SAIDA, N.NUMERO_DOCUMENTO) NUMERO_TEXTO, USER USUARIO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.CLIENTE C, TAVRO_VEN.ROMANEIO R,\n"
    "       TAVRO_FIS.EMPRESA E\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT K.NUMERO FROM TAVRO.CLAUSULA_IN K WHERE K.CHAVE = 13)\n"
    "   AND UPPER(NVL(N.ESPECIE, 'NFE')) = 'NFE'\n"
    "   AND NVL(N.ORIGEM, 'M') <> 'A'\n"
    "   AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS EP)\n"
    "   AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.NOTA_SAIDA X, TAVRO_VEN.PEDIDO XP\n"
    "                    WHERE X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND XP.SEQUENCIAL_PEDIDO = X.SEQUENCIAL_PEDIDO)\n"
    "   AND NS.ID_NOTA_FISCAL (+) = N.ID_NOTA_FISCAL\n"
    "   AND C.CODIGO_CLIENTE (+) = NS.CODIGO_CLIENTE\n"
    "   AND R.SEQUENCIAL_ROMANEIO (+) = N.SEQUENCIAL_ROMANEIO\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    " ORDER BY SEQUENCIAL_ROMANEIO, DATA_EMISSAO, NOTA_SAIDA");

// Passes its arguments on to RotuloRelatorio and hands back the element, so a caller can go on
// setting it up. An empty text is a valid call: it reserves a named place that is filled later
// through FindElement, as ppDBUsuario is.
rpt::Element& RotuloRelacaoCanhotos(rpt::Band& b, const char* nome, const QString& texto, double x, double y, double w, double tamanho = 8,
                     bool negrito = false) {
  return RotuloRelatorio(b, nome, texto, x, y, w, tamanho, negrito);
}

// The argument campo must be a column alias of kCanhotos. In its UNION ALL the aliases come from
// the first SELECT, so renaming a column there breaks the field here. The returned reference is
// what lets desenhar chain .align or .mask to the call.
rpt::Element& CampoRelacaoCanhotos(rpt::Band& b, const char* nome, const char* campo, double x, double y, double w, double tamanho = 8,
                    bool negrito = false) {
  return CampoRelatorio(b, nome, campo, x, y, w, tamanho, negrito);
}

}  // namespace

// Holds the query, the report and the row source that links them. Members are built in the order
// they are declared, and canhotos binds to *Q_Canhotos, so the query has to stay above the row
// source.
struct RelacaoCanhotos::Dados {
  // The lambda runs at once and gives a query that has its SQL but is still closed. No row is read
  // until abrir opens it.
  std::unique_ptr<TQuery> Q_Canhotos{[] {
    auto* q = new TQuery;
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SQL().SetText(kCanhotos);
    return q;
  }()};
  TppReport ppCanhotos;
  rpt::DataSetRowSource canhotos{*Q_Canhotos};

  Dados() {
    // The format is applied after each open, because abrir closes and reopens the query for each
    // selection. The handler captures this, which stays valid because Dados lives on the heap and
    // is not moved when its owner is used.
    Q_Canhotos->AfterOpen = [this](TDataSet*) { FormatoCampos(*Q_Canhotos, {"VALOR_TOTAL"}, "#,0.00"); };
    desenhar();
  }

  // Builds the design once, from the constructor and before any row exists. Horizontal positions
  // on the right are worked out from the band width w, so they follow the page and its margins;
  // those on the left are fixed.
  void desenhar() {
    rpt::Report& r = ppCanhotos.Design();
    r.name = QStringLiteral("ppCanhotos");
    r.title = QStringLiteral("Relação de Canhotos");
    // abrir already stops an empty list; this covers a caller that runs the report obtained from
    // relatorio() itself.
    r.printIfEmpty = false;
    r.page = rpt::PageSetup::A4();
    r.page.marginLeftMm = r.page.marginRightMm = r.page.marginTopMm = r.page.marginBottomMm = 6.35;
    r.source = QStringLiteral("Q_Canhotos");
    // The row source is registered under the same name as r.source, which is how the design finds
    // its rows. Changing one name without the other would cut the link.
    r.SetSource(r.source, &canhotos);
    const double w = r.page.BandWidth();
    rpt::Band& h = r.AddBand(rpt::BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 46);
    RotuloRelacaoCanhotos(h, "ppLblTitulo", QStringLiteral("RELAÇÃO DE CANHOTOS"), 0, 0, w - 210, 12, true);
    // The page number starts at w - 200 and is 200 wide, so it ends at the right edge. The title
    // is w - 210 wide and stops 10 before it.
    rpt::Element& pg = h.AddSys(QStringLiteral("ppSysPagina"), rpt::SysKind::PageOfCount, QStringLiteral("Página "), w - 200, 0, 200, 15);
    pg.align = rpt::Align::Right;
    pg.font = FonteRelatorio(8);
    RotuloRelacaoCanhotos(h, "ppLblUsuario", QStringLiteral("Usuário:"), 0, 24, 60);
    // The header prints before any row: the user is set when the list opens.
    RotuloRelacaoCanhotos(h, "ppDBUsuario", QString(), 62, 24, 200);
    h.AddShape(QStringLiteral("ppShpCabecalho"), rpt::ShapeKind::HorizontalLine, 0, 44, w, 1);
    // The frame runs from 2 to 116 in a band 120 high, which leaves a gap between one stub and the
    // next. Anything added must end above 116 to stay inside the frame.
    rpt::Band& d = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppDetailBand1"), 120);
    d.AddShape(QStringLiteral("ppShpCanhoto"), rpt::ShapeKind::Rectangle, 0, 2, w, 114);
    // Left edge of the right-hand column. Its fields are 154 wide and end at w - 6, the same inset
    // of 6 used on the left, while the left-hand fields are dir - 12 wide and end at dir - 6.
    const double dir = w - 160;
    CampoRelacaoCanhotos(d, "ppDBEmitente", "NOME_EMPRESA", 6, 6, dir - 12, 9, true);
    CampoRelacaoCanhotos(d, "ppDBSerie", "SERIE_TEXTO", dir, 6, 154, 9, true).align = rpt::Align::Right;
    CampoRelacaoCanhotos(d, "ppDBNumero", "NUMERO_TEXTO", dir, 22, 154, 9, true).align = rpt::Align::Right;
    CampoRelacaoCanhotos(d, "ppDBCliente", "NOME_CLIENTE", 6, 22, dir - 12);
    CampoRelacaoCanhotos(d, "ppDBCnpj", "CNPJ_CLIENTE", 6, 38, 160);
    RotuloRelacaoCanhotos(d, "ppLblEmissao", QStringLiteral("Emissão:"), 176, 38, 52);
    CampoRelacaoCanhotos(d, "ppDBEmissao", "DATA_EMISSAO", 230, 38, 80).mask = QStringLiteral("dd/mm/yyyy");
    RotuloRelacaoCanhotos(d, "ppLblValor", QStringLiteral("Valor:"), 316, 38, 40);
    CampoRelacaoCanhotos(d, "ppDBValor", "VALOR_TOTAL", 356, 38, 90).align = rpt::Align::Right;
    RotuloRelacaoCanhotos(d, "ppLblPlaca", QStringLiteral("Placa:"), 456, 38, 40);
    CampoRelacaoCanhotos(d, "ppDBPlaca", "PLACA_VEICULO", 496, 38, 80);
    RotuloRelacaoCanhotos(d, "ppLblCarga", QStringLiteral("Carga:"), 586, 38, 40);
    // The width is what remains up to the inset: 626 + (w - 632) = w - 6. The other widths taken
    // from w in this band follow the same sum.
    CampoRelacaoCanhotos(d, "ppDBCarga", "SEQUENCIAL_ROMANEIO", 626, 38, w - 632);
    RotuloRelacaoCanhotos(d, "ppLblPedido", QStringLiteral("Pedido:"), 6, 54, 50);
    CampoRelacaoCanhotos(d, "ppDBPedido", "SEQUENCIAL_PEDIDO", 56, 54, 110);
    RotuloRelacaoCanhotos(d, "ppLblRepresentante", QStringLiteral("Representante:"), 176, 54, 84);
    CampoRelacaoCanhotos(d, "ppDBRepresentante", "REPRESENTANTE", 262, 54, 250);
    RotuloRelacaoCanhotos(d, "ppLblCobranca", QStringLiteral("Cobrança:"), 520, 54, 60);
    CampoRelacaoCanhotos(d, "ppDBCobranca", "ESPECIE_COBRANCA", 582, 54, w - 588);
    CampoRelacaoCanhotos(d, "ppDBSituacao", "SITUACAO", 6, 70, 440);
    // Created as a plain field so that its value comes from CODBARRA in the current row, then
    // turned into a bar code by changing its kind. It ends at 86 + 26 = 112, inside the frame.
    rpt::Element& barras = d.AddField(QStringLiteral("codBarra"), QStringLiteral("CODBARRA"), 6, 86, 440, 26);
    barras.kind = rpt::ElementKind::Barcode;
    barras.barcode = rpt::BarcodeKind::Code128;
    // The same column again as readable text, beside the bars: they end at 446 and the text starts
    // at 456.
    CampoRelacaoCanhotos(d, "ppDBChave", "CODBARRA", 456, 90, w - 462, 7);
    RotuloRelacaoCanhotos(d, "ppLblRecebedor", QStringLiteral("Data / Assinatura do recebedor"), 456, 102, w - 462, 6.5);
  }
};

RelacaoCanhotos::RelacaoCanhotos() : d_(std::make_unique<Dados>()) {}
// Defined here, where Dados is a complete type; the unique_ptr in the header could not delete it
// there.
RelacaoCanhotos::~RelacaoCanhotos() = default;

// The report and the query belong to this object, so both references are valid only while it
// lives.
TppReport& RelacaoCanhotos::relatorio() { return d_->ppCanhotos; }
TQuery& RelacaoCanhotos::Q_Canhotos() { return *d_->Q_Canhotos; }

// Works in three steps: the selected ids become the rows of key 13, the query is reopened over
// them, and the user name is copied to the header. An id selected twice gives no extra stub, since
// the query tests it with IN. The walk leaves the selection at its end.
bool RelacaoCanhotos::abrir(TQuery& selecao) {
  // Ids left from an earlier selection would otherwise be listed along with the new ones.
  LimpaClausulaIn(13);
  for (selecao.First(); !selecao.Eof(); selecao.Next())
    InsereClausulaIn(13, selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
  // The SQL text does not change between calls, so closing and opening again is what makes it read
  // the new ids.
  d_->Q_Canhotos->Close();
  d_->Q_Canhotos->Open();
  // This also happens with a selection that is not empty, when none of its invoices passes the
  // query's species and company filters. The header then keeps its earlier user.
  if (d_->Q_Canhotos->IsEmpty()) return false;
  // USUARIO has the same value in each row, so the first one will do.
  if (rpt::Element* usuario = d_->ppCanhotos.Design().FindElement(QStringLiteral("ppDBUsuario")))
    usuario->text = d_->Q_Canhotos->FieldByName(QStringLiteral("USUARIO"))->AsString();
  return true;
}

// When abrir returns false nothing is printed and no message is shown here.
void RelacaoCanhotos::imprimirRelacaoCanhotos(TComponent* dono, TQuery& selecao, bool visualizar) {
  if (abrir(selecao)) ImprimirOuVisualizar(dono, d_->ppCanhotos, visualizar);
}

rpt::Document RelacaoCanhotos::montar(TQuery& selecao) {
  if (!abrir(selecao)) return {};
  return d_->ppCanhotos.Produce();
}

}  // namespace edocimp
