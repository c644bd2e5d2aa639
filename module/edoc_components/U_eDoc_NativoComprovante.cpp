// "Comprovantes": the delivery receipt `ppComprovante` of each selected NF-e (the one both
// managers print), the stub list `ppCanhotos`, and the driver's stub control and the loading
// list of the printing subsystem, as the receipts dialog ticks them.
#include "module/edoc_components/U_eDoc_NativoComprovante.h"

#include <memory>
#include <vector>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"
#include "module/edoc_server/U_eDocComprovanteEntrega.h"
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

}  // namespace

void imprimeComprovante(TF_eDoc_Nativo& f, int linhas, bool Visualiza) {
  f.comprovanteEntrega().imprimeComprovante(&f, linhas, Visualiza);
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
      if (s != u"A" && s != u"C" && sel->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1 &&
          edocimp::documentoSemValidadeFiscal(sel->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat()) == 0)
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
    if (dialogo.cbxComprovanteEntrega->Checked()) imprimeComprovante(f, 13, visualiza);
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
