// "Comprovantes": the delivery receipt `ppComprovante` of each selected NF-e in pages of 13
// item lines, the stub list `ppCanhotos`, and the driver's stub control and the loading list
// of the printing subsystem, as the receipts dialog ticks them.
#include "module/edoc_components/U_eDoc_NativoComprovante.h"

#include <memory>
#include <vector>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_RRelacaoCanhotoMotorista.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

using namespace nativo::comum;

namespace nativo {

namespace {

using namespace rpt;

// Each NF-e of key 1 with its item count, in document order.
const QString kComprovanteQuebra = QStringLiteral(
    "SELECT N.ID_NOTA_FISCAL, COUNT(I.ID_ITEM_NOTA) ITENS\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_NFE.ITEM_NOTA I\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    " GROUP BY N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO\n"
    " ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");

// The item lines `inicio` to `fim` of one NF-e; products sold by weight ("KG") weigh their
// quantity, the others count it as volumes.
const QString kComprovante = QStringLiteral(
    "SELECT * FROM (\n"
    "  SELECT ROW_NUMBER() OVER (ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA) LINHA, I.CODIGO_PRODUTO, I.DESCRICAO,\n"
    "         NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA) UNIDADE,\n"
    "         CASE WHEN NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA) = 'KG' THEN 0\n"
    "              ELSE NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE) END VOLUMES,\n"
    "         CASE WHEN NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA) = 'KG' THEN NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE)\n"
    "              ELSE 0 END PESO,\n"
    "         NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO) VALOR_UNITARIO,\n"
    "         ROUND(NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE) * NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO)\n"
    "               + NVL(I.VALOR_ICMS_ST, 0), 2) VALOR_TOTAL\n"
    "    FROM TAVRO_NFE.ITEM_NOTA I\n"
    "   WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL)\n"
    " WHERE LINHA BETWEEN :INICIO AND :FIM\n"
    " ORDER BY LINHA");

// The document's header and its totals over every page, with the receipt sentence.
const QString kComprovanteTotal = QStringLiteral(
    "SELECT N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, N.NOME_DEST, N.CNPJ_CPF_DEST, N.SEQUENCIAL_ROMANEIO,\n"
    "       E.RAZAO_SOCIAL NOME_EMITENTE, T.QTDE_ITENS, T.VOLUMES, T.PESO, T.VALOR_TOTAL,\n"
    "       'Recebemos de ' || N.NOME_DEST || ' (' || N.CNPJ_CPF_DEST || ') a importância de ' || 'R$ ' ||\n"
    "       REPLACE(REPLACE(REPLACE(TO_CHAR(T.VALOR_TOTAL, '999,999.99'), ',', '#'), '.', ','), '#', '.') DADOS_RECIBO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_FIS.EMPRESA E,\n"
    "       (SELECT COUNT(*) QTDE_ITENS,\n"
    "               SUM(CASE WHEN NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA) = 'KG' THEN 0\n"
    "                        ELSE NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE) END) VOLUMES,\n"
    "               SUM(CASE WHEN NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA) = 'KG'\n"
    "                        THEN NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE) ELSE 0 END) PESO,\n"
    "               ROUND(SUM(NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE) * NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO)\n"
    "                         + NVL(I.VALOR_ICMS_ST, 0)), 2) VALOR_TOTAL\n"
    "          FROM TAVRO_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) T\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA");

// The NF-e of key 13 on the stub list.
const QString kCanhotos = QStringLiteral(
    "SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, N.NOME_DEST, N.CNPJ_CPF_DEST, N.VALOR_TOTAL,\n"
    "       N.SEQUENCIAL_ROMANEIO, N.CHAVE_ACESSO, E.RAZAO_SOCIAL NOME_EMPRESA, USER USUARIO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_FIS.EMPRESA E\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    "   AND UPPER(NVL(N.ESPECIE, 'NFE')) = 'NFE'\n"
    "   AND N.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS P)\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    " ORDER BY N.SEQUENCIAL_ROMANEIO, N.DATA_EMISSAO, N.NUMERO_DOCUMENTO");

QString Text(const TDataSet* q, const char* campo) { return nativo::comum::Texto(q, campo); }

std::unique_ptr<TQuery> Consulta(const QString& sql) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

QString Dinheiro(const TQuery& q, const char* campo, const char* mascara = "#,##0.00") {
  const TField* f = q.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? FormatFloat(QString::fromLatin1(mascara), f->AsFloat()) : QString();
}

QString Data(const TQuery& q, const char* campo) {
  const TField* f = q.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime()) : QString();
}

Element& Texto(Band& b, const QString& nome, const QString& valor, double x, double y, double w, double h, double tamanho = 8,
               bool negrito = false, Align a = Align::Left) {
  Element& e = b.AddLabel(nome, valor, x, y, w, h);
  e.font.size = tamanho;
  e.font.bold = negrito;
  e.align = a;
  e.wordWrap = true;
  return e;
}

void Anexar(Document& destino, Document&& pagina) {
  if (destino.pages.empty()) {
    destino.page = pagina.page;
    destino.title = pagina.title;
  }
  for (Page& p : pagina.pages) destino.pages.push_back(std::move(p));
}

// One page of one receipt.
Document PaginaComprovante(TQuery& total, TQuery& itens, int quebra, int quebraFinal, bool segundaVia) {
  Report r;
  r.name = QStringLiteral("ppComprovante");
  r.title = QStringLiteral("Comprovante de Entrega");
  r.page = PageSetup::A4();
  const double w = r.page.BandWidth();
  Band& titulo = r.AddBand(BandKind::Title, QStringLiteral("ppTitleBand"), 118);
  titulo.AddShape(QStringLiteral("Moldura"), ShapeKind::Rectangle, 0, 0, w, 112).penWidth = 0.7;
  Texto(titulo, QStringLiteral("lblEmitente"), Text(&total, "NOME_EMITENTE"), 6, 4, w * 0.6, 18, 10, true);
  Texto(titulo, QStringLiteral("lblTitulo"), QStringLiteral("COMPROVANTE DE ENTREGA"), 6, 24, w * 0.6, 16, 11, true);
  Texto(titulo, QStringLiteral("lblVia"), segundaVia ? QStringLiteral("2a. Via") : QStringLiteral("1a. Via"), w * 0.62, 4,
        w * 0.18, 14, 8, true, Align::Right);
  Texto(titulo, QStringLiteral("lblPagina"), QStringLiteral("%1/%2").arg(quebra).arg(quebraFinal), w * 0.82, 4, w * 0.18 - 6, 14,
        9, true, Align::Right);
  Texto(titulo, QStringLiteral("lblCliente"),
        QStringLiteral("Cliente: ") + Text(&total, "NOME_DEST") + QStringLiteral("  CNPJ/CPF: ") + Text(&total, "CNPJ_CPF_DEST"),
        6, 46, w - 12, 14);
  Texto(titulo, QStringLiteral("lblDocumento"),
        QStringLiteral("NF-e: ") + Text(&total, "NUMERO_DOCUMENTO") + QStringLiteral("  Série: ") + Text(&total, "SERIE") +
            QStringLiteral("  Emissão: ") + Data(total, "DATA_EMISSAO") + QStringLiteral("  Romaneio: ") +
            Text(&total, "SEQUENCIAL_ROMANEIO"),
        6, 62, w - 12, 14);
  const struct {
    const char* campo;
    const char* rotulo;
    double largura;
    Align a;
  } cols[] = {{"LINHA", "Nº", 0.05, Align::Right},          {"CODIGO_PRODUTO", "CÓDIGO", 0.1, Align::Left},
              {"DESCRICAO", "DESCRIÇÃO", 0.37, Align::Left},  {"UNIDADE", "UN", 0.05, Align::Left},
              {"VOLUMES", "VOLUMES", 0.1, Align::Right},      {"PESO", "PESO", 0.1, Align::Right},
              {"VALOR_UNITARIO", "V. UNIT.", 0.11, Align::Right}, {"VALOR_TOTAL", "V. TOTAL", 0.12, Align::Right}};
  std::vector<TableRowSource::Column> colunas;
  Band& det = r.AddBand(BandKind::Detail, QStringLiteral("ppDetailBand10"), 16);
  double x = 0;
  for (const auto& c : cols) {
    const double lw = c.largura * w;
    Element& h = titulo.AddLabel(QStringLiteral("Col_") + QString::fromLatin1(c.campo), QString::fromUtf8(c.rotulo), x + 2, 96,
                                 lw - 4, 12);
    h.font.size = 6.5;
    h.font.bold = true;
    h.align = c.a;
    Element& f = det.AddField(QString::fromLatin1(c.campo), QString::fromLatin1(c.campo), x + 2, 2, lw - 4, 12);
    f.font.size = 7;
    f.align = c.a;
    colunas.emplace_back(QString::fromLatin1(c.campo));
    x += lw;
  }
  det.AddShape(QStringLiteral("LinhaItem"), ShapeKind::HorizontalLine, 0, 15, w, 1).penWidth = 0.3;
  TableRowSource linhas(colunas);
  for (itens.First(); !itens.Eof(); itens.Next())
    linhas.AddRow({Variant(Text(&itens, "LINHA")), Variant(Text(&itens, "CODIGO_PRODUTO")), Variant(Text(&itens, "DESCRICAO")),
                   Variant(Text(&itens, "UNIDADE")), Variant(Dinheiro(itens, "VOLUMES", "#,##0.###")),
                   Variant(Dinheiro(itens, "PESO", "#,##0.###")), Variant(Dinheiro(itens, "VALOR_UNITARIO")),
                   Variant(Dinheiro(itens, "VALOR_TOTAL"))});
  Band& rodape = r.AddBand(BandKind::Summary, QStringLiteral("ppGroupFooterBand"), 150);
  if (quebra != quebraFinal) {
    Texto(rodape, QStringLiteral("lblContinua"), QStringLiteral("..............."), 0, 6, w, 14, 10, true, Align::Center);
  } else {
    rodape.AddShape(QStringLiteral("MolduraTotais"), ShapeKind::Rectangle, 0, 4, w, 36).penWidth = 0.7;
    const struct {
      const char* nome;
      const char* rotulo;
      QString valor;
    } totais[] = {{"lblTotalItens", "ITENS", Text(&total, "QTDE_ITENS")},
                  {"lblTotalVolumes", "VOLUMES", Dinheiro(total, "VOLUMES", "#,##0.###")},
                  {"lblTotalPeso", "PESO", Dinheiro(total, "PESO", "#,##0.###")},
                  {"lblTotalValor", "VALOR TOTAL", Dinheiro(total, "VALOR_TOTAL")}};
    for (int i = 0; i < 4; ++i) {
      Texto(rodape, QString::fromLatin1(totais[i].nome) + QStringLiteral("Rotulo"), QString::fromUtf8(totais[i].rotulo),
            i * w / 4 + 4, 6, w / 4 - 8, 10, 6, true);
      Texto(rodape, QString::fromLatin1(totais[i].nome), totais[i].valor, i * w / 4 + 4, 18, w / 4 - 8, 18, 9, true, Align::Right);
    }
    Texto(rodape, QStringLiteral("dados_recibo"), Text(&total, "DADOS_RECIBO"), 0, 50, w, 28, 9);
    rodape.AddShape(QStringLiteral("LinhaAssinatura"), ShapeKind::HorizontalLine, w * 0.5, 118, w * 0.5, 1).penWidth = 0.7;
    Texto(rodape, QStringLiteral("lblAssinatura"), QStringLiteral("Assinatura / Data"), w * 0.5, 122, w * 0.5, 12, 7, false,
          Align::Center);
  }
  return LayoutReport(r, &linhas);
}

}  // namespace

Document MontarComprovante(int linhas) {
  auto quebras = Consulta(kComprovanteQuebra);
  auto itens = Consulta(kComprovante);
  auto total = Consulta(kComprovanteTotal);
  quebras->Open();
  Document doc;
  LimpaClausulaIn(13);
  for (; !quebras->Eof(); quebras->Next()) {
    const double id = quebras->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    const int n = quebras->FieldByName(QStringLiteral("ITENS"))->AsInteger();
    const int quebraFinal = (n + linhas - 1) / linhas;
    total->Close();
    total->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id);
    total->Open();
    for (int quebra = 1; quebra <= quebraFinal; ++quebra) {
      itens->Close();
      itens->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id);
      itens->ParamByName(QStringLiteral("INICIO")).SetAsInteger(quebra * linhas - (linhas - 1));
      itens->ParamByName(QStringLiteral("FIM")).SetAsInteger(quebra * linhas);
      itens->Open();
      Anexar(doc, PaginaComprovante(*total, *itens, quebra, quebraFinal, false));
    }
  }
  return doc;
}

void imprimeComprovante(TComponent* dono, int linhas, bool Visualiza) {
  if (Visualiza) {
    TF_Preview preview(dono);
    preview.Execute([linhas] { return MontarComprovante(linhas); });
    return;
  }
  QString erro;
  if (!PrintDocument(MontarComprovante(linhas), QString(), 1, &erro))
    throw Exception(QStringLiteral("Não foi possível imprimir: ") + erro);
}

Document MontarRelacaoCanhotos() {
  auto q = Consulta(kCanhotos);
  q->Open();
  Report r;
  r.name = QStringLiteral("ppCanhotos");
  r.title = QStringLiteral("Relação de Canhotos");
  r.page = PageSetup::A4();
  r.page.marginLeftMm = r.page.marginRightMm = r.page.marginTopMm = r.page.marginBottomMm = 6.35;
  const double w = r.page.BandWidth();
  Band& cab = r.AddBand(BandKind::PageHeader, QStringLiteral("Cabecalho"), 30);
  Texto(cab, QStringLiteral("lblTitulo"), QStringLiteral("RELAÇÃO DE CANHOTOS"), 0, 2, w * 0.7, 18, 11, true);
  cab.AddSys(QStringLiteral("Pagina"), SysKind::PageOfCount, QStringLiteral("Página "), w * 0.7, 2, w * 0.3, 14).align =
      Align::Right;
  Band& det = r.AddBand(BandKind::Detail, QStringLiteral("Canhoto"), 92);
  det.AddShape(QStringLiteral("Moldura"), ShapeKind::Rectangle, 0, 2, w, 86).penWidth = 0.7;
  const struct {
    const char* campo;
    double x, y, largura;
  } campos[] = {{"NOME_EMPRESA", 4, 4, 0.6}, {"DOCUMENTO", 0.62, 4, 0.36}, {"CLIENTE", 4, 20, 0.6},
                {"EMISSAO", 0.62, 20, 0.36}, {"ROMANEIO", 0.62, 36, 0.36}};
  std::vector<TableRowSource::Column> colunas;
  for (const auto& c : campos) {
    const double x = c.x < 1 ? c.x * w : c.x;
    det.AddField(QString::fromLatin1(c.campo), QString::fromLatin1(c.campo), x, c.y, c.largura * w - 4, 14).font.size = 7.5;
    colunas.emplace_back(QString::fromLatin1(c.campo));
  }
  Element& bar = det.Add(Element{});
  bar.name = QStringLiteral("codBarra");
  bar.kind = ElementKind::Barcode;
  bar.barcode = BarcodeKind::Code128;
  bar.field = QStringLiteral("CHAVE");
  bar.left = 20, bar.top = 38, bar.width = w * 0.5, bar.height = 30;
  colunas.emplace_back(QStringLiteral("CHAVE"));
  Texto(det, QStringLiteral("lblRecebemos"), QStringLiteral("Data / Assinatura do recebedor"), w * 0.62, 70, w * 0.36, 12, 6.5);
  TableRowSource linhas(colunas);
  for (q->First(); !q->Eof(); q->Next())
    linhas.AddRow({Variant(Text(q.get(), "NOME_EMPRESA")),
                   Variant(QStringLiteral("NF-e No. ") + Text(q.get(), "NUMERO_DOCUMENTO") + QStringLiteral("  SÉRIE : ") +
                           Text(q.get(), "SERIE") + QStringLiteral("  R$ ") + Dinheiro(*q, "VALOR_TOTAL")),
                   Variant(Text(q.get(), "NOME_DEST") + QStringLiteral(" - ") + Text(q.get(), "CNPJ_CPF_DEST")),
                   Variant(QStringLiteral("Emissão: ") + Data(*q, "DATA_EMISSAO")),
                   Variant(QStringLiteral("Romaneio: ") + Text(q.get(), "SEQUENCIAL_ROMANEIO")),
                   Variant(Text(q.get(), "CHAVE_ACESSO"))});
  if (linhas.RowCount() == 0) return {};
  return LayoutReport(r, &linhas);
}

void imprimirRelacaoCanhotos(TComponent* dono, bool Visualizar) {
  if (MontarRelacaoCanhotos().PageCount() == 0) return;
  if (Visualizar) {
    TF_Preview preview(dono);
    preview.Execute([] { return MontarRelacaoCanhotos(); });
    return;
  }
  QString erro;
  if (!PrintDocument(MontarRelacaoCanhotos(), QString(), 1, &erro))
    throw Exception(QStringLiteral("Não foi possível imprimir: ") + erro);
}

void btnComprovanteClick(TF_eDoc_Nativo& f) {
  try {
    TQuery* sel = f.selecionarNFe();
    if (Vazia(sel)) {
      MessageDlg(QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"), mtWarning, mbOK);
      return;
    }
    LimpaClausulaIn(12);
    QStringList numeros;
    for (sel->First(); !sel->Eof(); sel->Next()) {
      const QString s = Text(sel, "SITUACAO");
      const Variant semValidade = Valor(
          QStringLiteral("SELECT NVL(K.GERA_DOC_SEM_VALIDADE_FISCAL, 0) FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.CATEGORIA_PEDIDO K\n"
                         " WHERE N.ID_NOTA_FISCAL = :ID AND K.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA"),
          {{"ID", sel->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value()}});
      if (s != u"A" && s != u"C" && sel->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1 &&
          VarToStr(semValidade) != u"1")
        numeros << Text(sel, "NUMERO_DOCUMENTO");
      const Variant romaneio = sel->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->Value();
      if (!VarIsNull(romaneio)) InsereClausulaIn(12, romaneio);
    }
    if (!numeros.isEmpty()) {
      MessageDlg(QStringLiteral("Os Documentos ") + numeros.join(QStringLiteral(", ")) +
                     QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!") +
                     QStringLiteral("\rOS outros Documentos Selecionados foram impressos!"),
                 mtWarning, mbOK);
      return;
    }
    LimpaClausulaIn(13);
    sel->Last();
    const int empresa = sel->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
    const int romaneio = sel->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
    const QString emissao = FormatDateTime(QStringLiteral("dd/mm/yyyy"), sel->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime());
    TF_eDoc_Impressao_Comprovantes dialogo(&f);
    if (dialogo.ShowModal() != mrOk) return;
    const bool visualiza = dialogo.vVisualiza;
    if (dialogo.cbxComprovanteEntrega->Checked()) imprimeComprovante(&f, 13, visualiza);
    if (dialogo.cbxRelacaoCanhotos->Checked()) {
      LimpaClausulaIn(13);
      for (sel->First(); !sel->Eof(); sel->Next()) InsereClausulaIn(13, sel->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
      imprimirRelacaoCanhotos(&f, visualiza);
    }
    if (dialogo.cbxControleCanhoto->Checked()) {
      TF_RRelacaoCanhotoMotorista controle(&f);
      controle.carregaFShow();
      controle.VisualizaImprimeCanhoto(1, nullptr, empresa, romaneio, emissao, emissao);
    }
    if (dialogo.cbxRomaneioExpedicao->Checked()) {
      F_Rel_Expedicao = new TF_Rel_Expedicao(&f);
      struct Libera {
        ~Libera() {
          delete F_Rel_Expedicao;
          F_Rel_Expedicao = nullptr;
        }
      } libera;
      F_Rel_Expedicao->SetCaption(QStringLiteral("Romaneio para Carregamento"));
      F_Rel_Expedicao->carregaFShow(nullptr);
      F_Rel_Expedicao->executaPesquisa(nullptr, empresa, emissao, emissao);
      F_Rel_Expedicao->b_selecionaClick(nullptr);
      F_Rel_Expedicao->B_Visualiza->Click();
    }
  } catch (const std::exception& e) {
    // The receipts end silently; what failed is written to the log.
    f.exibirLog(Mensagem(e), clBlack);
  }
}

}  // namespace nativo
