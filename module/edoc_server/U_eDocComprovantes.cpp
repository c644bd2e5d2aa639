// The papers that travel with the goods of a romaneio: one delivery receipt per NF-e (the
// receipt both managers print), and the list of the invoices' stubs with their access keys.
#include <QStringList>

#include <memory>

#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocComprovanteEntrega.h"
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

rpt::Element& Rotulo(rpt::Band& b, const char* nome, const QString& texto, double x, double y, double w, double tamanho = 8,
                     bool negrito = false) {
  return edocimp::RotuloRelatorio(b, nome, texto, x, y, w, tamanho, negrito);
}

rpt::Element& Campo(rpt::Band& b, const char* nome, const char* campo, double x, double y, double w, double tamanho = 8,
                    bool negrito = false) {
  return edocimp::CampoRelatorio(b, nome, campo, x, y, w, tamanho, negrito);
}

}  // namespace

// The receipt (one for both managers) and the stub list, made with the first receipt.
struct TF_eDoc::Comprovantes {
  edocimp::ComprovanteEntrega recibo;
  std::unique_ptr<TQuery> Q_Canhotos{NovaConsulta(kCanhotos)};
  TppReport ppCanhotos;
  rpt::DataSetRowSource canhotos{*Q_Canhotos};

  Comprovantes() {
    Q_Canhotos->AfterOpen = [this](TDataSet*) { edocimp::FormatoCampos(*Q_Canhotos, {"VALOR_TOTAL"}, "#,0.00"); };
    desenharCanhotos();
  }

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
    pg.font = edocimp::FonteRelatorio(8);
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

TppReport& TF_eDoc::relatorioComprovante() { return comprovantes().recibo.relatorio(); }
TppReport& TF_eDoc::relatorioCanhotos() { return comprovantes().ppCanhotos; }

int TF_eDoc::documentoSemValidadeFiscal(double id_nota_fiscal) { return edocimp::documentoSemValidadeFiscal(id_nota_fiscal); }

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

void TF_eDoc::imprimeComprovante(int linhas, bool visualizar) { comprovantes().recibo.imprimeComprovante(this, linhas, visualizar); }

void TF_eDoc::imprimirRelacaoCanhotos(bool visualizar) {
  Comprovantes& c = comprovantes();
  LimpaClausulaIn(13);
  TQuery& selecao = *Q_NFeSelecionada();
  for (selecao.First(); !selecao.Eof(); selecao.Next())
    InsereClausulaIn(13, selecao.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
  c.Q_Canhotos->Close();
  c.Q_Canhotos->Open();
  if (c.Q_Canhotos->IsEmpty()) return;
  edocimp::ImprimirOuVisualizar(this, c.ppCanhotos, visualizar);
}
