// The manager's lookups and the small reads and writes its pages share: e-mail recipients,
// document kind and intermediary, the ICMS-ST restore, the TX2 tags of a row, the billing date.
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/tx2/U_TX2NFSe.h"
#include "module/edoc_control/U_FaturamentoEdoc.h"

#include <QDir>
#include <QRegularExpression>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_DataFaturamento.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/edoc_control/tx2/SQL_TagsNFe.h"
#include "module/edoc_control/tx2/U_FonteCTe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using edocbd::Campo;
using edocbd::Executa;
using edocbd::PaginaMostrada;
using edocbd::Valor;
using edocbd::Vazia;

}  // namespace

// ------------------------------------------------------------------------------- lookups

void TF_eDoc::obterEmailsDestinatarios(int id_nota_fiscal, QString& destinatarios, QString& numero,
                                       QString& transportadoras) {
  // One query collects both kinds of address, and TIPO tells them apart: 'D' rows belong to the
  // invoice's recipient, 'T' rows to its carrier. Only addresses of TIPO_MAIL 'FA' are read.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT 'D' TIPO, EE.EMAIL, N.NUMERO_DOCUMENTO\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.ENTIDADE_EMAIL EE\n"
      " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND EE.ID_ENTIDADE = N.ID_ENTIDADE_DEST AND EE.TIPO_MAIL = 'FA'\n"
      "UNION ALL\n"
      "SELECT 'T' TIPO, EE.EMAIL, N.NUMERO_DOCUMENTO\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.TRANSPORTADORA T, TAVRO_VEN.ENTIDADE_EMAIL EE\n"
      " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA\n"
      "   AND EE.ID_ENTIDADE = T.ID_ENTIDADE AND EE.TIPO_MAIL = 'FA'"));
  q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(id_nota_fiscal);
  q.Open();
  // Both lists start empty whatever the caller passed, but numero is written only inside the loop:
  // an invoice with no address leaves it as it came in.
  destinatarios.clear();
  transportadoras.clear();
  for (q.First(); !q.Eof(); q.Next()) {
    // The reference picks the list this row extends, so one loop fills both. The comma is added
    // only when the list already has text: A and then B give "A,B".
    QString& lista = q.FieldByName(QStringLiteral("TIPO"))->AsString() == QLatin1String("D") ? destinatarios : transportadoras;
    lista = lista.trimmed();
    lista += (lista.isEmpty() ? QString() : QStringLiteral(",")) + q.FieldByName(QStringLiteral("EMAIL"))->AsString();
    // Both halves of the query read the same invoice, so writing the number again on each row does
    // not change it.
    numero = q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
  }
}

// The e-mail tags are appended to the invoice's TX2 list, which is created here if the record has
// none yet. Without a recipient or carrier address the method leaves before the subject, so the
// list gets no e-mail tag at all.
void TF_eDoc::incluirEmailNFe(TNFe& nfe) {
  if (!nfe.NFe) nfe.NFe = std::make_shared<TStringList>();
  QString dest, numero, transp;
  obterEmailsDestinatarios(nfe.id_nota, dest, numero, transp);
  if (!AdicionarDestinatarios(*nfe.NFe, dest, transp)) return;
  nfe.NFe->Add(QStringLiteral("Assunto=NOTA FISCAL ELETRÔNICA : ") + numero);
  nfe.NFe->Add(QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica "));
  nfe.NFe->Add(QStringLiteral("AnexaPDF=1"));
}

// Unlike the NF-e, this has no early exit: the two address lists, even empty ones, go to
// linhasEmailNFSe, which alone decides the lines to append.
void TF_eDoc::incluirEmailNFSe(TNFe& nfse) {
  if (!nfse.NFe) nfse.NFe = std::make_shared<TStringList>();
  QString dest, numero, transp;
  obterEmailsDestinatarios(nfse.id_nota, dest, numero, transp);
  for (const QString& l : edoc::tx2::linhasEmailNFSe(dest, transp, numero)) nfse.NFe->Add(l);
}

void TF_eDoc::incluirEmailCTe(TCTe& cte) {
  if (!cte.CTe) cte.CTe = std::make_shared<TStringList>();
  // The callback lets the address lookup write to this form's log, in red for errors and black for
  // the rest.
  const QString lista =
      edoc::tx2::emailsCTe(cte.id_cte, [this](const QString& t, bool erro) { exibirLog(t, erro ? clRed : clBlack); });
  // This tag is added even when lista is empty, where the NF-e leaves its e-mail tags out.
  cte.CTe->Add(QStringLiteral("emaildestinatario=") + lista);
}

// The carrier is put in EmailCCo only when there is also a recipient; alone, it takes
// EmailDestinatario, so that tag is present whenever there is any address. The result tells
// incluirEmailNFe whether to go on with subject and text. Blank text counts as no address.
bool TF_eDoc::AdicionarDestinatarios(TStringList& tx2, const QString& dest, const QString& transp) {
  const bool temDest = !dest.trimmed().isEmpty(), temTransp = !transp.trimmed().isEmpty();
  if (temDest && temTransp) {
    tx2.Add(QStringLiteral("EmailDestinatario=") + dest);
    tx2.Add(QStringLiteral("EmailCCo=") + transp);
  } else if (temDest || temTransp) {
    tx2.Add(QStringLiteral("EmailDestinatario=") + (temDest ? dest : transp));
  }
  return temDest || temTransp;
}

// Two texts are prepared, one plain and one with the return code, and situacao selects the text
// and its colour. The green lines carry no code; the red and black ones do.
void TF_eDoc::exibirRetornoDocumento(const TRetornoManager& r, const QString& prefixo) {
  const QString verde = prefixo + QStringLiteral(": ") + r.numero_documento + QStringLiteral(" : ") + r.descricaoRetorno;
  const QString comCodigo = prefixo + QStringLiteral(": ") + r.numero_documento + QStringLiteral(" : Código ") +
                            r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno;
  static const QStringList kContingencia{QStringLiteral("FS-DA"), QStringLiteral("DPEC"), QStringLiteral("SCAN"),
                                         QStringLiteral("EPEC")};
  const QString& s = r.situacao;
  // This test must stay ahead of the next one, which also takes 'P'. A 'P' issued as EPEC is shown
  // in green, while a 'P' under a form outside kContingencia falls through to red with its code.
  // Of the remaining values, 'A' is green and anything else, an empty one included, is black.
  if ((s == QLatin1String("P") && kContingencia.contains(r.descricaoFormaEmissao)) || s == QLatin1String("C"))
    exibirLog(verde, clGreen);
  else if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G"))
    exibirLog(comCodigo, clRed);
  else if (s != QLatin1String("A"))
    exibirLog(comCodigo, clBlack);
  else
    exibirLog(verde, clGreen);
}

// The first loop sets every listed button to the same state, then manterDocumentos switches five
// of them back on. So (false, true) blocks sending, cancelling and the like but leaves the
// document buttons usable, and (false, false) blocks all fifteen. With habilitar true the second
// argument changes nothing.
void TF_eDoc::habilitaBotoes(bool habilitar, bool manterDocumentos) {
  for (TButton* b : {btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia, btnExporta, btnInutiliza,
                     btnEncerra, btnAtualizaStatus, btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso,
                     btnObservacoesCompraGado, btnComprovante})
    b->SetEnabled(habilitar);
  if (manterDocumentos)
    for (TButton* b : {btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso, btnObservacoesCompraGado, btnComprovante})
      b->SetEnabled(true);
}

QString TF_eDoc::obterModeloNFe(int id_nota_fiscal) { return edoc::tx2::obterModeloNFe(id_nota_fiscal); }

int TF_eDoc::obterTipoDocumentoNFe(int id_nota_fiscal) {
  const Variant v = Valor(QStringLiteral("SELECT TIPO_DOCUMENTO FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                          {{"ID", Variant(id_nota_fiscal)}});
  // A Null from the lookup becomes 0, so callers cannot tell it from a stored 0.
  return VarIsNull(v) ? 0 : v.AsInteger();
}

// The category is joined without an outer join, so an invoice whose CATEGORIA matches no row finds
// nothing. VarToStr turns a Null into an empty string, which is what the caller gets for "no
// intermediary".
QString TF_eDoc::obterCnpjIntermediadorNFe(int id_nota_fiscal) {
  return VarToStr(Valor(QStringLiteral("SELECT CP.CNPJ_INTERMEDIADOR FROM TAVRO_NFE.NOTA_FISCAL N, "
                                       "TAVRO_VEN.CATEGORIA_PEDIDO CP\n"
                                       " WHERE CP.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA AND N.ID_NOTA_FISCAL = :ID"),
                        {{"ID", Variant(id_nota_fiscal)}}));
}

// Two defaults are needed: NVL covers a category whose flag is null, and the VarIsNull test covers
// a CT-e for which the join finds no category. Both give 0.
int TF_eDoc::documentoEmitidoForaSistema(int id_cte) {
  const Variant v = Valor(QStringLiteral("SELECT NVL(C.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FROM TAVRO_FIS.CTE T, "
                                         "TAVRO_FIS.CATEGORIA_CTE C\n"
                                         " WHERE C.ID_CATEGORIA_CTE = T.ID_CATEGORIA_CTE AND T.ID_CTE = :ID"),
                          {{"ID", Variant(id_cte)}});
  return VarIsNull(v) ? 0 : v.AsInteger();
}

// The block commits by itself, so the 'P' stays even if the transmission that follows fails. The
// commit also ends whatever transaction is open on the same session, so do not call this in the
// middle of work that may have to be rolled back.
void TF_eDoc::setarSituacaoCTeProcessamento(int id_cte) {
  try {
    Executa(QStringLiteral("BEGIN\n"
                           "  UPDATE TAVRO_FIS.CTE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) WHERE ID_CTE = :ID_CTE;\n"
                           "  COMMIT;\n"
                           "END;"),
            {{"ID_CTE", Variant(id_cte)}});
  } catch (const EAbort&) {
    // EAbort is a kind of Exception, so it has to be caught first and passed on as it is;
    // otherwise the next handler would turn a silent abort into an error with a message.
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Problemas ao setar a CTe em processamento\r") + e.Message());
  }
}

void TF_eDoc::restaurarIcmsStRetido(const QString& sequencialNotaSaida) {
  // Inside the row's transaction: the caller commits or rolls back the whole row.
  edocfat::LiberarControleICMSSTRetido(sequencialNotaSaida.toDouble());
}

// Copies the row the dataset stands on, in column order, without moving the cursor; a caller with
// several rows has to step through them itself. A null column travels as nullopt, not as an empty
// string, so the tag writer can tell the two apart.
void TF_eDoc::adicionarTags(TStringList& tx2, const TDataSet& q) {
  edoc::tx2::TLinha linha;
  for (int i = 0; i < q.FieldCount(); ++i) {
    const TField* f = q.Fields()[i];
    linha.push_back({f->FieldName(), f->IsNull() ? std::nullopt : std::optional<QString>(f->AsString())});
  }
  QStringList linhas;
  edoc::tx2::adicionarTags(linhas, linha);
  for (const QString& l : linhas) tx2.Add(l);
}

void TF_eDoc::incluirExportacaoItem(TStringList& tx2, int id_item_nota) {
  TQuery q;
  q.SetName(QStringLiteral("Q_TagsNFeItemExportacao"));
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(edoc::sqlnfe::kTagsNFeItemExportacao);
  q.ParamByName(QStringLiteral("ID_ITEM_NOTA")).SetAsInteger(id_item_nota);
  q.Open();
  // Only the row the query stands on after opening is turned into tags. An item without export
  // data has no row and adds nothing.
  if (!q.IsEmpty()) adicionarTags(tx2, q);
  q.Close();
}

QString TF_eDoc::GetNomeDiretorioTemp() { return ObterDiretorioTemporario(); }

void TF_eDoc::validarDataFaturamento(const QString& dataFaturamento, const QString& dataSaida, int codigoEmpresa) {
  edoc::validarDataFaturamento(dataFaturamento, dataSaida, codigoEmpresa);
}
