// The papers that travel with the goods of a romaneio: one delivery receipt per NF-e, thirteen
// item lines a page, and the list of the invoices' stubs with their access keys.
#include <QStringList>

#include <memory>

#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocImpressao.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Report.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

using edocimp::NovaConsulta;

namespace {

// One row per receipt page: the NF-e of key 1 that have an outgoing invoice, each cut into
// pages of :LINHAS item lines, with what the page's header prints.
const QString kComprovanteQuebra = QStringLiteral(
    "SELECT Q.ID_NOTA_FISCAL, Q.QUEBRA, Q.QUEBRA_FINAL, Q.QUEBRA * :LINHAS - (:LINHAS - 1) INICIO_SELECAO,\n"
    "       Q.QUEBRA * :LINHAS FIM_SELECAO, N.NUMERO_DOCUMENTO, N.SERIE, 'NFe ' || N.NUMERO_DOCUMENTO DOCUMENTO,\n"
    "       N.DATA_EMISSAO, N.NOME_DEST, N.CNPJ_CPF_DEST, N.NOME_DEST || ' (' || N.CNPJ_CPF_DEST || ')' CLIENTE,\n"
    "       E.CODIGO_EMPRESA || ' - ' || E.RAZAO_SOCIAL EMITENTE, NS.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO PEDIDO,\n"
    "       N.SEQUENCIAL_ROMANEIO CARGA, N.CODIGO_EMPRESA\n"
    "  FROM (SELECT DISTINCT X.ID_NOTA_FISCAL, X.QUEBRA, X.QUEBRA_FINAL\n"
    "          FROM (SELECT I.ID_NOTA_FISCAL,\n"
    "                       CEIL(ROW_NUMBER() OVER (PARTITION BY I.ID_NOTA_FISCAL ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA)\n"
    "                            / :LINHAS) QUEBRA,\n"
    "                       CEIL(COUNT(*) OVER (PARTITION BY I.ID_NOTA_FISCAL) / 13) QUEBRA_FINAL\n"
    "                  FROM TAVRO_NFE.ITEM_NOTA I\n"
    "                 WHERE I.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)) X) Q,\n"
    "       TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_FIS.EMPRESA E\n"
    " WHERE N.ID_NOTA_FISCAL = Q.ID_NOTA_FISCAL\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO (+) = NS.SEQUENCIAL_PEDIDO\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    " ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL, Q.QUEBRA");

// The item lines of an NF-e: KG items carry their quantity as the weight, one volume.
const QString kItensComprovante = QStringLiteral(
    "SELECT ROW_NUMBER() OVER (ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA) LINHA,\n"
    "       I.CODIGO_PRODUTO, I.DESCRICAO, I.CODIGO_PRODUTO || ' - ' || I.DESCRICAO PRODUTO,\n"
    "       NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA) UNIDADE,\n"
    "       DECODE(UPPER(NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA)), 'KG', 1, NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE)) VOLUMES,\n"
    "       DECODE(UPPER(NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA)), 'KG', NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE), 0) PESO,\n"
    "       NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO) VALOR_UNITARIO, NVL(I.VALOR_ICMS_ST, 0) VALOR_ICMS_ST,\n"
    "       ROUND(NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE) * NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO)\n"
    "             + NVL(I.VALOR_ICMS_ST, 0), 2) VALOR_TOTAL,\n"
    "       1 ITENS\n"
    "  FROM TAVRO_NFE.ITEM_NOTA I\n"
    " WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");

const QString kComprovante = QStringLiteral("SELECT T.* FROM (") + kItensComprovante +
                             QStringLiteral(") T\n WHERE T.LINHA BETWEEN :INICIO AND :FIM\n ORDER BY T.LINHA");

const QString kComprovanteTotal = QStringLiteral(
    "SELECT COUNT(*) ITENS, SUM(T.VOLUMES) QUANTIDADE, SUM(T.PESO) PESO, SUM(T.VALOR_TOTAL) VALOR_TOTAL FROM (") +
    kItensComprovante + QStringLiteral(") T");

// The NF-e's receivable titles.
const QString kComprovanteTitulos = QStringLiteral(
    "SELECT DISTINCT T.SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_FIN.TITULO_RECEBER T\n"
    " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    " ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO");

const QString kCanhotos = QStringLiteral(
    "SELECT N.ID_NOTA_FISCAL, N.CNPJ_CPF_DEST CNPJ_CLIENTE, N.NOME_DEST NOME_CLIENTE, N.NUMERO_DOCUMENTO, N.SERIE,\n"
    "       N.DATA_EMISSAO, N.VALOR_TOTAL, R.PLACA_VEICULO PLACA, N.SEQUENCIAL_ROMANEIO CARGA,\n"
    "       SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO, N.CHAVE_ACESSO,\n"
    "       E.RAZAO_SOCIAL NOME_EMITENTE, P.NUMERO_PEDIDO PEDIDO, 'SÉRIE : ' || N.SERIE SERIE_TEXTO,\n"
    "       'No. ' || N.NUMERO_DOCUMENTO NUMERO_TEXTO, USER USUARIO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_VEN.ROMANEIO R,\n"
    "       TAVRO_FIS.EMPRESA E\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    "   AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS EP)\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO (+) = NS.SEQUENCIAL_PEDIDO\n"
    "   AND R.SEQUENCIAL_ROMANEIO (+) = N.SEQUENCIAL_ROMANEIO\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    " ORDER BY N.SEQUENCIAL_ROMANEIO, N.DATA_EMISSAO, N.NUMERO_DOCUMENTO");

const QString kSemValidadeFiscal = QStringLiteral(
    "SELECT NVL(MAX(CP.GERA_DOC_SEM_VALIDADE_FISCAL), 0)\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.CATEGORIA_PEDIDO CP\n"
    " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO");

const QString kImprimeRecibo = QStringLiteral(
    "SELECT NVL(MAX(P.IMPRIME_RECIBO_PGTO_ENTREGA), 0) FROM TAVRO_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA");

constexpr double kAlturaItem = 16;
// The filler below the items, so that every receipt keeps one size.
constexpr double kAlturaPreenchimento = 1.8954 * 96;

rpt::FontSpec Fonte(double tamanho, bool negrito = false) {
  rpt::FontSpec f;
  f.name = QStringLiteral("Arial");
  f.size = tamanho;
  f.bold = negrito;
  return f;
}

rpt::Element& Rotulo(rpt::Band& b, const char* nome, const QString& texto, double x, double y, double w, double tamanho = 8,
                     bool negrito = false) {
  rpt::Element& e = b.AddLabel(QString::fromLatin1(nome), texto, x, y, w, tamanho > 9 ? 18 : 15);
  e.font = Fonte(tamanho, negrito);
  return e;
}

rpt::Element& Campo(rpt::Band& b, const char* nome, const char* campo, double x, double y, double w, double tamanho = 8,
                    bool negrito = false) {
  rpt::Element& e = b.AddField(QString::fromLatin1(nome), QString::fromLatin1(campo), x, y, w, tamanho > 9 ? 18 : 15);
  e.font = Fonte(tamanho, negrito);
  return e;
}

void Formato(TQuery& q, std::initializer_list<const char*> campos, const char* mascara) {
  for (const char* c : campos)
    if (TField* f = q.FindField(QString::fromLatin1(c))) f->SetDisplayFormat(QString::fromLatin1(mascara));
}

}  // namespace

// The queries and the two reports, made with the first receipt.
struct TF_eDoc::Comprovantes {
  std::unique_ptr<TQuery> Q_ComprovanteQuebra{NovaConsulta(kComprovanteQuebra)};
  std::unique_ptr<TQuery> Q_Comprovante{NovaConsulta(kComprovante)};
  std::unique_ptr<TQuery> Q_ComprovanteTitulos{NovaConsulta(kComprovanteTitulos)};
  std::unique_ptr<TQuery> Q_ComprovanteTotal{NovaConsulta(kComprovanteTotal)};
  std::unique_ptr<TQuery> Q_Canhotos{NovaConsulta(kCanhotos)};
  TppReport ppComprovante, ppCanhotos;
  rpt::DataSetRowSource paginas{*Q_ComprovanteQuebra}, itens{*Q_Comprovante}, titulos{*Q_ComprovanteTitulos},
      canhotos{*Q_Canhotos};

  // The page being printed, kept for the footers (the cursor has moved on when they print).
  double idNota = 0;
  int quebra = 0, quebraFinal = 0;
  bool ultimaPagina = false, impresso = false;
  double preenchimento = kAlturaPreenchimento;
  int imprimeRecibo = 0;

  Comprovantes() {
    Q_Comprovante->AfterOpen = [this](TDataSet*) {
      Formato(*Q_Comprovante, {"VOLUMES", "PESO", "VALOR_UNITARIO", "VALOR_TOTAL"}, "#,0.00");
    };
    Q_ComprovanteTitulos->AfterOpen = [this](TDataSet*) { Formato(*Q_ComprovanteTitulos, {"VALOR"}, "#,0.00"); };
    Q_Canhotos->AfterOpen = [this](TDataSet*) { Formato(*Q_Canhotos, {"VALOR_TOTAL"}, "#,0.00"); };
    desenharComprovante();
    desenharCanhotos();
  }

  void desenharComprovante() {
    rpt::Report& r = ppComprovante.Design();
    r.name = QStringLiteral("ppComprovante");
    r.title = QStringLiteral("Comprovante de Entrega");
    r.printIfEmpty = false;
    r.source = QStringLiteral("Q_ComprovanteQuebra");
    r.SetSource(r.source, &paginas);
    r.SetSource(QStringLiteral("Q_Comprovante"), &itens);
    r.SetSource(QStringLiteral("Q_ComprovanteTitulos"), &titulos);

    rpt::Band& d = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppDetailBand8"), 150);
    d.forceNewPage = true;
    Campo(d, "ppDBEmitente", "EMITENTE", 0, 0, 520, 11, true);
    Rotulo(d, "ppLblPagina", {}, 560, 0, 158, 9, true).align = rpt::Align::Right;
    Rotulo(d, "ppLblVia", {}, 560, 20, 158, 8).align = rpt::Align::Right;
    Rotulo(d, "ppLblTitulo", QStringLiteral("COMPROVANTE DE ENTREGA"), 0, 24, 718, 12, true).align = rpt::Align::Center;
    d.AddShape(QStringLiteral("ppShpCabecalho"), rpt::ShapeKind::Rectangle, 0, 48, 718, 86);
    Rotulo(d, "ppLblDocumento", QStringLiteral("Documento:"), 6, 54, 70);
    Campo(d, "ppDBDocumento", "DOCUMENTO", 80, 54, 160);
    Rotulo(d, "ppLblEmissao", QStringLiteral("Emissão:"), 250, 54, 60);
    Campo(d, "ppDBEmissao", "DATA_EMISSAO", 312, 54, 120).mask = QStringLiteral("dd/mm/yyyy");
    Rotulo(d, "ppLblPedido", QStringLiteral("Pedido:"), 450, 54, 60);
    Campo(d, "ppDBPedido", "PEDIDO", 512, 54, 200);
    Rotulo(d, "ppLblCliente", QStringLiteral("Cliente:"), 6, 74, 70);
    Campo(d, "ppDBCliente", "CLIENTE", 80, 74, 630);
    Rotulo(d, "ppLblCarga", QStringLiteral("Carga:"), 6, 94, 70);
    Campo(d, "ppDBCarga", "CARGA", 80, 94, 160);
    Rotulo(d, "ppLblSerie", QStringLiteral("Série:"), 250, 94, 60);
    Campo(d, "ppDBSerie", "SERIE", 312, 94, 120);
    Rotulo(d, "ppLblDeclaracao", QStringLiteral("Mercadorias entregues conforme os itens abaixo."), 6, 114, 700, 8);

    rpt::SubReport& s = d.AddSubReport(QStringLiteral("ppSubItens"), QStringLiteral("Q_Comprovante"), 140, kAlturaItem);
    s.title = std::make_shared<rpt::Band>(rpt::BandKind::Detail, QStringLiteral("ppSubItensTitulo"), 18);
    struct Coluna {
      const char *rotulo, *campo;
      double x, w;
      bool direita;
    };
    static const Coluna kColunas[] = {{"Produto", "PRODUTO", 0, 330, false},
                                      {"Un", "UNIDADE", 334, 30, false},
                                      {"Volumes", "VOLUMES", 368, 80, true},
                                      {"Peso", "PESO", 452, 80, true},
                                      {"Vl. Unit.", "VALOR_UNITARIO", 536, 86, true},
                                      {"Vl. Total", "VALOR_TOTAL", 626, 92, true}};
    s.title->AddShape(QStringLiteral("ppShpItens"), rpt::ShapeKind::HorizontalLine, 0, 17, 718, 1);
    for (const Coluna& c : kColunas) {
      rpt::Element& t = s.title->AddLabel(QStringLiteral("ppLbl_") + QString::fromLatin1(c.campo), QString::fromUtf8(c.rotulo),
                                          c.x, 0, c.w, 15);
      t.font = Fonte(8, true);
      rpt::Element& v = s.detail->AddField(QStringLiteral("ppDB_") + QString::fromLatin1(c.campo), QString::fromLatin1(c.campo),
                                           c.x, 0, c.w, 15);
      v.font = Fonte(8);
      if (c.direita) t.align = v.align = rpt::Align::Right;
    }
    s.detail->name = QStringLiteral("ppDetailBand10");

    // One group per page row: the filler's footer prints first, then the totals'.
    rpt::Group& total = r.AddGroup(QStringLiteral("Comprovante"), {}, 0, 150);
    total.key = [this] {
      return Q_ComprovanteQuebra->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsString() + u'/' +
             Q_ComprovanteQuebra->FieldByName(QStringLiteral("QUEBRA"))->AsString();
    };
    rpt::Group& filler = r.AddGroup(QStringLiteral("Preenchimento"), {}, 0, kAlturaPreenchimento);
    filler.key = total.key;
    for (const char* g : {"ComprovanteHeader", "PreenchimentoHeader"}) r.FindBand(QString::fromLatin1(g))->enabled = false;

    rpt::Band& p = *r.GroupFooter(QStringLiteral("Preenchimento"));
    p.name = QStringLiteral("ppGroupFooterBand4Preenchimento");
    Rotulo(p, "ppLblPontilhado", QStringLiteral("..............."), 0, 0, 718, 10).align = rpt::Align::Center;
    p.beforePrint = [this](rpt::Band& b, bool&) {
      b.height = std::max(1.0, preenchimento);
      b.Find(QStringLiteral("ppLblPontilhado"))->enabled = !ultimaPagina;
    };

    rpt::Band& t = *r.GroupFooter(QStringLiteral("Comprovante"));
    t.name = QStringLiteral("ppGroupFooterBand4");
    t.AddShape(QStringLiteral("ppShpTotais"), rpt::ShapeKind::HorizontalLine, 0, 0, 718, 1);
    Rotulo(t, "ppLblItens", QStringLiteral("Itens"), 0, 4, 40, 8, true);
    Rotulo(t, "ppLblTotalItens", {}, 44, 4, 60, 8, true);
    Rotulo(t, "ppLblTotalQuantidade", {}, 368, 4, 80, 8, true).align = rpt::Align::Right;
    Rotulo(t, "ppLblTotalPeso", {}, 452, 4, 80, 8, true).align = rpt::Align::Right;
    Rotulo(t, "ppLblTotalValor", {}, 626, 4, 92, 8, true).align = rpt::Align::Right;
    t.AddShape(QStringLiteral("ppShpRecibo"), rpt::ShapeKind::HorizontalLine, 0, 26, 718, 1);
    Rotulo(t, "ppLblRecibo", QStringLiteral("RECIBO"), 0, 30, 718, 10, true).align = rpt::Align::Center;
    rpt::Element& dados = Rotulo(t, "ppLblDadosRecibo", {}, 0, 50, 718, 8);
    dados.wordWrap = true;
    dados.height = 30;
    t.AddShape(QStringLiteral("ppShpAssinatura"), rpt::ShapeKind::HorizontalLine, 400, 104, 318, 1);
    Rotulo(t, "ppLblAssinatura", QStringLiteral("Assinatura / Data"), 400, 106, 318, 7).align = rpt::Align::Center;
    rpt::SubReport& ts = t.AddSubReport(QStringLiteral("ppSubTitulos"), QStringLiteral("Q_ComprovanteTitulos"), 126, 15);
    ts.title = std::make_shared<rpt::Band>(rpt::BandKind::Detail, QStringLiteral("ppSubTitulosTitulo"), 16);
    static const Coluna kTitulos[] = {{"Título", "NUMERO_TITULO", 0, 200, false},
                                      {"Vencimento", "DATA_VENCIMENTO", 210, 120, false},
                                      {"Valor", "VALOR", 340, 100, true}};
    for (const Coluna& c : kTitulos) {
      rpt::Element& l = ts.title->AddLabel(QStringLiteral("ppLblTit_") + QString::fromLatin1(c.campo),
                                           QString::fromUtf8(c.rotulo), c.x, 0, c.w, 15);
      l.font = Fonte(8, true);
      rpt::Element& v = ts.detail->AddField(QStringLiteral("ppDBTit_") + QString::fromLatin1(c.campo),
                                            QString::fromLatin1(c.campo), c.x, 0, c.w, 15);
      v.font = Fonte(8);
      if (QLatin1String(c.campo) == QLatin1String("DATA_VENCIMENTO")) v.mask = QStringLiteral("dd/mm/yyyy");
      if (c.direita) l.align = v.align = rpt::Align::Right;
    }
    t.beforePrint = [this](rpt::Band& b, bool&) { rodape(b); };

    d.beforePrint = [this](rpt::Band& b, bool&) { pagina(b); };
    r.beforePrint = [this](rpt::Report&) { impresso = false; };
  }

  void pagina(rpt::Band& b) {
    TQuery& q = *Q_ComprovanteQuebra;
    idNota = q.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    quebra = q.FieldByName(QStringLiteral("QUEBRA"))->AsInteger();
    quebraFinal = q.FieldByName(QStringLiteral("QUEBRA_FINAL"))->AsInteger();
    ultimaPagina = quebra == quebraFinal;
    nome = q.FieldByName(QStringLiteral("NOME_DEST"))->AsString();
    cnpj = q.FieldByName(QStringLiteral("CNPJ_CPF_DEST"))->AsString();
    imprimeRecibo = edocbd::Valor(kImprimeRecibo, {{"CODIGO_EMPRESA", q.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value()}})
                        .AsInteger();
    Q_Comprovante->Close();
    Q_Comprovante->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota);
    Q_Comprovante->ParamByName(QStringLiteral("INICIO")).SetAsInteger(q.FieldByName(QStringLiteral("INICIO_SELECAO"))->AsInteger());
    Q_Comprovante->ParamByName(QStringLiteral("FIM")).SetAsInteger(q.FieldByName(QStringLiteral("FIM_SELECAO"))->AsInteger());
    Q_Comprovante->Open();
    // The orders of the receipts, for the traceability of their lots.
    if (!q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->IsNull())
      InsereClausulaIn(13, q.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))->Value());
    Q_ComprovanteTitulos->Close();
    Q_ComprovanteTitulos->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota);
    Q_ComprovanteTitulos->Open();
    b.Find(QStringLiteral("ppLblPagina"))->text =
        QStringLiteral("Pag. ") + QString::number(quebra) + u'/' + QString::number(quebraFinal);
    b.Find(QStringLiteral("ppLblVia"))->text = impresso ? QStringLiteral("2a. Via") : QStringLiteral("1a. Via");
    impresso = true;
    // Each item line takes its height from the filler.
    preenchimento = kAlturaPreenchimento - Q_Comprovante->RecordCount() * kAlturaItem;
  }

  void rodape(rpt::Band& b) {
    Q_ComprovanteTotal->Close();
    Q_ComprovanteTotal->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota);
    Q_ComprovanteTotal->Open();
    TQuery& t = *Q_ComprovanteTotal;
    const double valor = t.FieldByName(QStringLiteral("VALOR_TOTAL"))->AsFloat();
    b.Find(QStringLiteral("ppLblTotalItens"))->text = t.FieldByName(QStringLiteral("ITENS"))->AsString();
    b.Find(QStringLiteral("ppLblTotalQuantidade"))->text =
        FormatFloat(QStringLiteral("#,0.00"), t.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat());
    b.Find(QStringLiteral("ppLblTotalPeso"))->text =
        FormatFloat(QStringLiteral("#,0.00"), t.FieldByName(QStringLiteral("PESO"))->AsFloat());
    b.Find(QStringLiteral("ppLblTotalValor"))->text = FormatFloat(QStringLiteral("#,0.00"), valor);
    b.Find(QStringLiteral("ppLblDadosRecibo"))->text = dadosRecibo(valor);
    for (const char* e : {"ppLblItens", "ppLblTotalItens", "ppLblTotalQuantidade", "ppLblTotalPeso", "ppLblTotalValor",
                          "ppShpTotais"})
      b.Find(QString::fromLatin1(e))->enabled = ultimaPagina;
    const bool recibo = ultimaPagina && imprimeRecibo == 1;
    for (const char* e : {"ppShpRecibo", "ppLblRecibo", "ppLblDadosRecibo", "ppShpAssinatura", "ppLblAssinatura"})
      b.Find(QString::fromLatin1(e))->enabled = recibo;
    b.FindSubReport(QStringLiteral("ppSubTitulos"))->enabled = ultimaPagina;
    b.FindSubReport(QStringLiteral("ppSubTitulos"))->top = recibo ? 126 : 26;
    b.height = ultimaPagina ? (recibo ? 126 : 26) : 1;
  }

  // The receipt's text; the amount keeps every digit and the leading zero.
  QString dadosRecibo(double valor) const {
    return QStringLiteral("Recebemos de ") + nome + QStringLiteral(" (") + cnpj + QStringLiteral(") a importância de ") +
           QStringLiteral("R$ ") + FormatFloat(QStringLiteral("#,##0.00"), valor);
  }
  QString nome, cnpj;

  void desenharCanhotos() {
    rpt::Report& r = ppCanhotos.Design();
    r.name = QStringLiteral("ppCanhotos");
    r.title = QStringLiteral("Relação de Canhotos");
    r.printIfEmpty = false;
    r.source = QStringLiteral("Q_Canhotos");
    r.SetSource(r.source, &canhotos);
    rpt::Band& h = r.AddBand(rpt::BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 46);
    Rotulo(h, "ppLblTitulo", QStringLiteral("RELAÇÃO DE CANHOTOS"), 0, 0, 500, 12, true);
    rpt::Element& pg = h.AddSys(QStringLiteral("ppSysPagina"), rpt::SysKind::PageOfCount, QStringLiteral("Página "), 518, 0, 200, 15);
    pg.align = rpt::Align::Right;
    pg.font = Fonte(8);
    Rotulo(h, "ppLblUsuario", QStringLiteral("Usuário:"), 0, 24, 60);
    h.AddShape(QStringLiteral("ppShpCabecalho"), rpt::ShapeKind::HorizontalLine, 0, 44, 718, 1);
    rpt::Band& d = r.AddBand(rpt::BandKind::Detail, QStringLiteral("ppDetailBand1"), 104);
    d.AddShape(QStringLiteral("ppShpCanhoto"), rpt::ShapeKind::Rectangle, 0, 2, 718, 98);
    Campo(d, "ppDBEmitente", "NOME_EMITENTE", 6, 6, 420, 9, true);
    Campo(d, "ppDBSerie", "SERIE_TEXTO", 560, 6, 150, 9, true).align = rpt::Align::Right;
    Campo(d, "ppDBNumero", "NUMERO_TEXTO", 560, 24, 150, 9, true).align = rpt::Align::Right;
    Campo(d, "ppDBCliente", "NOME_CLIENTE", 6, 24, 420);
    Campo(d, "ppDBCnpj", "CNPJ_CLIENTE", 6, 40, 160);
    Rotulo(d, "ppLblEmissao", QStringLiteral("Emissão:"), 176, 40, 52);
    Campo(d, "ppDBEmissao", "DATA_EMISSAO", 230, 40, 80).mask = QStringLiteral("dd/mm/yyyy");
    Rotulo(d, "ppLblValor", QStringLiteral("Valor:"), 316, 40, 40);
    Campo(d, "ppDBValor", "VALOR_TOTAL", 356, 40, 90).align = rpt::Align::Right;
    Rotulo(d, "ppLblPlaca", QStringLiteral("Placa:"), 456, 40, 40);
    Campo(d, "ppDBPlaca", "PLACA", 496, 40, 70);
    Rotulo(d, "ppLblCarga", QStringLiteral("Carga:"), 576, 40, 40);
    Campo(d, "ppDBCarga", "CARGA", 616, 40, 94);
    Rotulo(d, "ppLblPedido", QStringLiteral("Pedido:"), 6, 56, 50);
    Campo(d, "ppDBPedido", "PEDIDO", 56, 56, 110);
    Campo(d, "ppDBSituacao", "SITUACAO", 176, 56, 270);
    rpt::Element& barras = d.AddField(QStringLiteral("ppDBBarCode1"), QStringLiteral("CHAVE_ACESSO"), 6, 72, 440, 26);
    barras.kind = rpt::ElementKind::Barcode;
    barras.barcode = rpt::BarcodeKind::Code128;
    Campo(d, "ppDBChave", "CHAVE_ACESSO", 456, 78, 256, 7);
    Campo(h, "ppDBUsuario", "USUARIO", 62, 24, 200);
  }
};

TF_eDoc::Comprovantes& TF_eDoc::comprovantes() {
  if (!comprovantes_) comprovantes_ = std::make_shared<Comprovantes>();
  return *comprovantes_;
}

TppReport& TF_eDoc::relatorioComprovante() { return comprovantes().ppComprovante; }
TppReport& TF_eDoc::relatorioCanhotos() { return comprovantes().ppCanhotos; }

int TF_eDoc::documentoSemValidadeFiscal(double id_nota_fiscal) {
  return edocbd::Valor(kSemValidadeFiscal, {{"ID_NOTA_FISCAL", Variant(id_nota_fiscal)}}).AsInteger();
}

void TF_eDoc::btnComprovanteClick(TObject*) {
  try {
    TQuery& selecao = *selecionarNFe();
    if (selecao.IsEmpty()) {
      MessageDlg(QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"), mtWarning, mbOK);
      return;
    }
    QStringList recusados;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
      const QString situacao = selecao.FieldByName(QStringLiteral("SITUACAO"))->AsString();
      if (situacao == QLatin1String("A") || situacao == QLatin1String("C")) continue;
      if (selecao.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() != 1) continue;
      if (documentoSemValidadeFiscal(selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat()) != 0) continue;
      recusados << selecao.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
    }
    if (!recusados.isEmpty()) {
      MessageDlg(QStringLiteral("Os Documentos ") + recusados.join(QStringLiteral(", ")) +
                     QStringLiteral(" não serão impressos pois não se encontram Autorizados ou Cancelados! Nenhum "
                                    "comprovante foi impresso."),
                 mtWarning, mbOK);
      return;
    }
    LimpaClausulaIn(13);
    TF_eDoc_Impressao_Comprovantes dialogo(this);
    if (dialogo.ShowModal() != mrOk) return;
    if (dialogo.cbxComprovanteEntrega->Checked()) imprimeComprovante(13, dialogo.vVisualiza);
    if (dialogo.cbxRelacaoCanhotos->Checked()) imprimirRelacaoCanhotos(dialogo.vVisualiza);
  } catch (...) {
    // Every failure of the receipts ends them without a word.
  }
}

namespace {
void Saida(TF_eDoc* f, TppReport& r, bool visualizar) {
  if (visualizar) {
    r.DeviceType = QStringLiteral("Screen");
    TF_Preview preview(f);
    preview.Execute(r);
  } else {
    edocimp::ImprimirSemDialogo(r);
  }
}
}  // namespace

void TF_eDoc::imprimeComprovante(int linhas, bool visualizar) {
  Comprovantes& c = comprovantes();
  c.Q_ComprovanteQuebra->Close();
  c.Q_ComprovanteQuebra->ParamByName(QStringLiteral("LINHAS")).SetAsInteger(linhas);
  c.Q_ComprovanteQuebra->Open();
  if (c.Q_ComprovanteQuebra->IsEmpty()) return;
  Saida(this, c.ppComprovante, visualizar);
}

void TF_eDoc::imprimirRelacaoCanhotos(bool visualizar) {
  Comprovantes& c = comprovantes();
  LimpaClausulaIn(13);
  TQuery& selecao = *Q_NFeSelecionada();
  for (selecao.First(); !selecao.Eof(); selecao.Next())
    InsereClausulaIn(13, selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
  c.Q_Canhotos->Close();
  c.Q_Canhotos->Open();
  if (c.Q_Canhotos->IsEmpty()) return;
  Saida(this, c.ppCanhotos, visualizar);
}
