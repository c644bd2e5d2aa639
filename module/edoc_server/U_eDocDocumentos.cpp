// What "Documentos" shows after the slips of an invoicing: the vouchers the customer still has
// from its return occurrences and the invoices whose delivery stub is overdue; and the NFS-e
// e-mail loop.
#include <memory>

#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

using edocbd::Campo;
using edocimp::NovaConsulta;

namespace {

// The customer of the NF-e: its return occurrences settled by a voucher ("C") not used yet.
const QString kVoucherDocumentos = QStringLiteral(
    "SELECT B.ID_BOLETIM_OCORRENCIA, B.DATA_OCORRENCIA, NVL(B.VALOR_VOUCHER, NE.VALOR_TOTAL) VALOR_VOUCHER,\n"
    "       N.NUMERO_DOCUMENTO, N.SERIE, C.RAZAO_SOCIAL NOME_DEST, E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, USER USUARIO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.CLIENTE C, TAVRO_VEN.PEDIDO P,\n"
    "       TAVRO_VEN.BOLETIM_OCORRENCIA_DEV B, TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_FIS.EMPRESA E\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "   AND P.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "   AND B.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
    "   AND B.OPCAO_DEVOLUCAO = 'C'\n"
    "   AND NVL(B.VOUCHER_UTILIZADO, 0) = 0\n"
    "   AND NE.SEQUENCIAL_NOTA_ENTRADA = B.SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    " ORDER BY B.DATA_OCORRENCIA, B.ID_BOLETIM_OCORRENCIA");

// The authorised invoices of the customers of the romaneios of key 14 whose stub has not come
// back after the company's days, for the companies that print the list at invoicing.
const QString kCanhotosPendentes = QStringLiteral(
    "SELECT C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, N.NUMERO_DOCUMENTO NOTA_SAIDA, N.SERIE, N.DATA_EMISSAO, N.VALOR_TOTAL,\n"
    "       N.SEQUENCIAL_ROMANEIO, TRUNC(SYSDATE) - TRUNC(N.DATA_EMISSAO) DIAS, USER USUARIO\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.CLIENTE C, TAVRO_VEN.PARAMETROS PV\n"
    " WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND NS.CODIGO_CLIENTE IN (SELECT NS2.CODIGO_CLIENTE FROM TAVRO_NFE.NOTA_FISCAL N2, TAVRO_MAT.NOTA_SAIDA NS2\n"
    "                              WHERE N2.SEQUENCIAL_ROMANEIO IN (SELECT CI.NUMERO FROM TAVRO.CLAUSULA_IN CI\n"
    "                                                                WHERE CI.CHAVE = 14)\n"
    "                                AND NS2.ID_NOTA_FISCAL = N2.ID_NOTA_FISCAL)\n"
    "   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "   AND PV.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "   AND NVL(PV.IMPRIME_CANHOTO_PENDENTE_FAT, 0) = 1\n"
    "   AND N.TIPO_DOCUMENTO = 1\n"
    "   AND N.SITUACAO = 'A'\n"
    "   AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS EP)\n"
    "   AND TRUNC(N.DATA_EMISSAO) < TRUNC(SYSDATE) - NVL(PV.CANHOTO_PENDENTE_DIAS, 0)\n"
    "   AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.NOTA_SAIDA_CANHOTO K\n"
    "                    WHERE K.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND K.DATA_RECEBIMENTO IS NOT NULL)\n"
    " ORDER BY C.RAZAO_SOCIAL, N.DATA_EMISSAO, N.NUMERO_DOCUMENTO");

}  // namespace

// Keeps the two queries, their reports and the row sources between them. The order of the members
// matters: the sources are bound to the queries when they are initialised, so the queries have to
// be declared first, and at destruction the sources go before the queries they read.
struct TF_eDoc::Documentos {
  std::unique_ptr<TQuery> QVoucher{NovaConsulta(kVoucherDocumentos)};
  std::unique_ptr<TQuery> Q_Relatorio{NovaConsulta(kCanhotosPendentes)};
  TppReport ppVoucher, ppRelatorio;
  rpt::DataSetRowSource vouchers{*QVoucher}, pendentes{*Q_Relatorio};

  // The layouts are loaded first, then each design gets its row source while keeping the source
  // value it already holds. The designs store the addresses of vouchers and pendentes, so this
  // object must stay where it was built; make_shared creates it in place.
  Documentos() {
    edocimp::CarregarLayout(ppVoucher, QStringLiteral("ppVoucher"));
    edocimp::CarregarLayout(ppRelatorio, QStringLiteral("ppRelatorio"));
    ppVoucher.Design().SetSource(ppVoucher.Design().source, &vouchers);
    ppRelatorio.Design().SetSource(ppRelatorio.Design().source, &pendentes);
    ppVoucher.Design().beforePrint = [](rpt::Report& r) { edocimp::CarregarLogotipo(r, "ppImageVoucher"); };
    // Runs at each print, when previewCanhotosPendentes has already opened the query, so the
    // user's name can be read. A layout without that label is simply printed without it.
    ppRelatorio.Design().beforePrint = [this](rpt::Report& r) {
      edocimp::CarregarLogotipo(r, "ppImageRelatorio");
      // The page header is laid out before any row: the user comes from the query.
      if (rpt::Element* u = r.FindElement(QStringLiteral("ppLblUsuarioValor"))) u->text = Campo(Q_Relatorio.get(), "USUARIO");
    };
  }
};

// Queries and layouts are prepared at the first request and reused, so a second preview does not
// load the layouts again.
TF_eDoc::Documentos& TF_eDoc::documentos() {
  if (!documentos_) documentos_ = std::make_shared<Documentos>();
  return *documentos_;
}

// Gives the report without running its query; the rows are fetched only by previewVoucher. The
// accessor below works the same way with previewCanhotosPendentes.
TppReport& TF_eDoc::relatorioVoucher() { return documentos().ppVoucher; }
TppReport& TF_eDoc::relatorioCanhotosPendentes() { return documentos().ppRelatorio; }

// Returns false, without opening a window, when the customer has no unused voucher, and true once
// the preview has been shown. The search goes by the invoice's customer, so vouchers from that
// customer's other orders appear too.
bool TF_eDoc::previewVoucher(double id_nota_fiscal) {
  Documentos& d = documentos();
  // The query is shared between calls and may still be open from the last preview. It is closed
  // before the parameter changes, so that opening it runs the statement again for this invoice.
  d.QVoucher->Close();
  d.QVoucher->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
  d.QVoucher->Open();
  if (d.QVoucher->IsEmpty()) return false;
  edocimp::ImprimirOuVisualizar(this, d.ppVoucher, true);
  return true;
}

// There is no parameter: the romaneios are read from the rows of key 14, which must be in place
// before the call. With CANHOTO_PENDENTE_DIAS at 10, an invoice issued 10 days ago is not listed
// yet and one issued 11 days ago is. Returns false when nothing is overdue.
bool TF_eDoc::previewCanhotosPendentes() {
  Documentos& d = documentos();
  // Closing first makes the statement run again, so the list follows the current key 14 and stubs
  // received since the last preview drop out.
  d.Q_Relatorio->Close();
  d.Q_Relatorio->Open();
  if (d.Q_Relatorio->IsEmpty()) return false;
  edocimp::ImprimirOuVisualizar(this, d.ppRelatorio, true);
  return true;
}

void TF_eDoc::gerenciaEnvioemailsNFSe(TQuery& query) {
  // The destructor switches the buttons back on however the method ends, so an exception from one
  // e-mail cannot leave the form blocked. It enables all of them, whatever their state was before
  // the call.
  struct Religa {
    TF_eDoc* f;
    ~Religa() { f->habilitaBotoes(true, false); }
  } religa{this};
  habilitaBotoes(false, false);
  // Walks the caller's query from its first row and leaves it at the end. An exception from one
  // send stops the loop, and the rows after it get no e-mail.
  for (query.First(); !query.Eof(); query.Next())
    enviarEmailNFSe(Campo(&query, "CHAVE_ACESSO"), query.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(),
                    query.FieldByName(QStringLiteral("ID_ENTIDADE_DEST"))->AsFloat(), Campo(&query, "NUMERO_DOCUMENTO"),
                    Campo(&query, "NOME_DEST"));
}
