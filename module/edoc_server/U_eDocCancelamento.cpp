// The database side of the cancellations of the document-server manager: what the dialog hands
// over, the package writes of NF-e and CT-e, and the cancelled state recorded on an NF-e row.
#include "module/edoc_server/U_eDocCancelamento.h"

#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDoc_p.h"

#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Moves the dialog's cancellation answers into the database through one function-local static
// record. The dialog's handlers write it through dadosCancelamento, and cancelarNFeBanco reads it
// back when it binds the package's parameters, so the record has to be filled before a write
// starts. It lives as long as the process, so a field keeps its last value until something
// overwrites it. setarSituacaoNFeCancelada builds on the same path: it runs the package write,
// then stamps XML, protocol and state on the row in one transaction.
TDadosCancelamento& Repasse() {
  static TDadosCancelamento d;
  return d;
}

// The document's own justification when the dialog gave none, or the standard one.
void JustificativaPadrao(const Variant& doDocumento) {
  TDadosCancelamento& d = Repasse();
  // The text goes into the shared record instead of being returned, so the package write and the
  // request that cancelarNFe posts afterwards carry the same justification. A non-blank text
  // already there wins and keeps its spaces.
  if (!d.justificativa.trimmed().isEmpty()) return;
  d.justificativa = VarIsNull(doDocumento) || VarToStr(doDocumento).trimmed().isEmpty()
                        ? QStringLiteral("Erro na Digitação da Nota Fiscal")
                        : VarToStr(doDocumento);
}

}  // namespace

void dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime, int id_recepcao_produto,
                       int sequencial_pedido_destino, bool cancelamento_nota) {
  // Sets these six fields only; variosDocumentosComLeitor and mensagemNFe keep what they had.
  // Called with empty texts, zeros and false, it serves as the reset at the end of
  // cancelarImpressao.
  TDadosCancelamento& d = Repasse();
  d.justificativa = justificativa;
  d.motivo = motivo;
  d.reimprime = reimprime;
  d.id_recepcao_produto = id_recepcao_produto;
  d.sequencial_pedido_destino = sequencial_pedido_destino;
  d.cancelamento_nota = cancelamento_nota;
}

// Hands out the record itself, so callers must bind it to a reference; writes to a copy would not
// reach cancelarNFeBanco.
TDadosCancelamento& DadosCancelamento() { return Repasse(); }

void TF_eDoc::cancelarNFeBanco(double id_nota_fiscal, const QString& data_cancelamento) {
  // Has to run before the parameters are built, since JUSTIFICATIVA is bound from the record it
  // completes.
  JustificativaPadrao(edocbd::Valor(
      QStringLiteral("SELECT JUSTIFICATIVA_CANCELAMENTO FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
      {{"ID", Variant(id_nota_fiscal)}}));
  const TDadosCancelamento& d = Repasse();
  // The selected row's reception and destination order, when the selection is on this NF-e.
  auto daLinha = [&](const char* campo) {
    // The row's values count only when the selection is open, has rows and stands on this very
    // invoice. Otherwise another invoice's reception or order would be bound to this one.
    if (selecao_ && selecao_->Active() && !selecao_->IsEmpty() &&
        selecao_->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat() == id_nota_fiscal)
      if (TField* f = selecao_->FindField(QString::fromLatin1(campo))) return f->AsFloat();
    // Zero stands for "no value"; a missing column ends here too, because FindField gives null for
    // it.
    return 0.0;
  };
  auto escolha = [&](const char* campo, int doDialogo) {
    const double linha = daLinha(campo);
    // With both sources below 1 the package receives NULL rather than 0.
    if (doDialogo < 1 && linha < 1) return Null();
    // The reader flag picks the source: dialog 7 and row 12 bind 12 with the flag on and 7 with it
    // off.
    return d.variosDocumentosComLeitor ? Variant(linha) : Variant(doDialogo);
  };
  try {
    // The date text must match the mask dd/mm/yyyy hh24:mi:ss, or TO_DATE raises an error. The
    // user is set in the same block, so it is in place when the cancellation runs.
    edocbd::Executa(QStringLiteral("BEGIN\n"
                                   "  TAVRO.PKG_TAVRO.SET_USUARIO(USER);\n"
                                   "  TAVRO_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE(:ID_NOTA_FISCAL, :REIMPRIME_NOTA, :JUSTIFICATIVA,\n"
                                   "    TO_DATE(:DATA_CANCELAMENTO, 'dd/mm/yyyy hh24:mi:ss'), :MOTIVO_CANCELAMENTO,\n"
                                   "    :ID_RECEPCAO_FISICA, :SEQUENCIA_PEDIDO_DESTINO);\n"
                                   "END;"),
                    {{"ID_NOTA_FISCAL", Variant(id_nota_fiscal)},
                     {"REIMPRIME_NOTA", Variant(d.reimprime)},
                     {"JUSTIFICATIVA", Variant(d.justificativa)},
                     {"DATA_CANCELAMENTO", Variant(data_cancelamento)},
                     {"MOTIVO_CANCELAMENTO", Variant(d.motivo)},
                     {"ID_RECEPCAO_FISICA", escolha("ID_RECEPCAO_PRODUTO", d.id_recepcao_produto)},
                     {"SEQUENCIA_PEDIDO_DESTINO", escolha("SEQUENCIAL_PEDIDO_DESTINO", d.sequencial_pedido_destino)}});
  } catch (const EAbort&) {
    // Caught ahead of Exception so that it leaves with its own type; rewrapped below, it would
    // reach callers as an ordinary error and their own EAbort branches would miss it.
    throw;
  } catch (const Exception& e) {
    throw Exception(MensagemServidor(e.Message()));
  }
}

void TF_eDoc::cancelarCTeBanco(double id_cte, const QString& data_cancelamento) {
  // For a CT-e the justification is only completed in the shared record; the block below does not
  // bind it.
  JustificativaPadrao(edocbd::Valor(QStringLiteral("SELECT JUSTIFICATIVA_CANCELAMENTO FROM TAVRO_FIS.CTE WHERE ID_CTE = :ID"),
                                    {{"ID", Variant(id_cte)}}));
  try {
    edocbd::Executa(QStringLiteral("BEGIN\n"
                                   "  TAVRO.PKG_TAVRO.SET_USUARIO(USER);\n"
                                   "  TAVRO_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, :DATA_CANCELAMENTO, 'C');\n"
                                   "END;"),
                    {{"ID_CTE", Variant(id_cte)}, {"DATA_CANCELAMENTO", Variant(data_cancelamento)}});
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(e.Message());
  }
}

void TF_eDoc::setarSituacaoNFeCancelada(double id_nota_fiscal, const QString& chave_acesso,
                                        const QString& numero_protocolo_cancelamento, const QString& data_cancelamento) {
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  // The package's write has no commit of its own: a failure further on takes it back too.
  const bool propria = db && !db->InTransaction();
  // Started only when none is open. Commit and Rollback below run just for a transaction this call
  // began, leaving a caller's to the caller.
  if (propria) db->StartTransaction();
  try {
    // Read before the package runs, with the server's clock when the row has no date. It serves
    // twice: as the package's date and as the fallback for an answer without one.
    const QString data_nfe = VarToStr(edocbd::Valor(
        QStringLiteral("SELECT TO_CHAR(NVL(DATA_CANCELAMENTO, SYSDATE), 'dd/mm/yyyy hh24:mi:ss') FROM TAVRO_NFE.NOTA_FISCAL\n"
                       " WHERE ID_NOTA_FISCAL = :ID"),
        {{"ID", Variant(id_nota_fiscal)}}));
    // Fetched ahead of the package call, so a failure here comes before the package has written.
    const QString xml = obterXmlCancelamentoDestinatario(chave_acesso);
    cancelarNFeBanco(id_nota_fiscal, data_nfe);
    // The inner block pairs ENABLE with DISABLE on both paths: on an error it switches the mode
    // off and RAISE passes the error on. COMMIT ends the Oracle transaction, so work done earlier
    // in it becomes permanent together with this update.
    edocbd::Executa(QStringLiteral("BEGIN\n"
                                   "  TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
                                   "  BEGIN\n"
                                   "    UPDATE TAVRO_NFE.NOTA_FISCAL SET XML_CANCELAMENTO = :XML,\n"
                                   "           NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO, SITUACAO = 'C',\n"
                                   "           DATA_CANCELAMENTO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss')\n"
                                   "     WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL;\n"
                                   "  EXCEPTION\n"
                                   "    WHEN OTHERS THEN\n"
                                   "      TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                                   "      RAISE;\n"
                                   "  END;\n"
                                   "  TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                                   "  COMMIT;\n"
                                   "END;"),
                    {{"XML", Variant(xml)},
                     {"PROTOCOLO", Variant(numero_protocolo_cancelamento)},
                     // An answer without its date keeps the one the package wrote.
                     {"DATA", Variant(data_cancelamento.trimmed().isEmpty() ? data_nfe : data_cancelamento)},
                     {"ID_NOTA_FISCAL", Variant(id_nota_fiscal)}});
    if (propria && db->InTransaction()) db->Commit();
  } catch (const EAbort&) {
    if (propria && db->InTransaction()) db->Rollback();
    throw;
  } catch (const Exception& e) {
    if (propria && db->InTransaction()) db->Rollback();
    throw Exception(e.Message());
  }
}

// ---------------------------------------------------------------- the manager's dialog

TF_eDocCancelamento* F_eDocCancelamento = nullptr;

TF_eDocCancelamento::TF_eDocCancelamento(TComponent* AOwner) : TF_eDocNFeCancelamento(AOwner) {
  SetName(QStringLiteral("F_eDocCancelamento"));
  // This dialog reports nothing when it is released.
  informaNaDestruicao_ = false;
  // Without a manager form the dialog is built with no origin, and FormShow tries again.
  if (F_eDoc) definirOrigem(F_eDoc->Q_NFeSelecionada(), F_eDoc->Q_ParametrosVendas, F_eDoc->TabSheetRomaneio->TabVisible());
}

void TF_eDocCancelamento::FormShow(TObject* Sender) {
  // The selection may have been gathered again since the dialog was made.
  if (F_eDoc) definirOrigem(F_eDoc->Q_NFeSelecionada(), F_eDoc->Q_ParametrosVendas, F_eDoc->TabSheetRomaneio->TabVisible());
  // Runs after the origin is renewed, so the base handler already finds the current selection.
  TF_eDocNFeCancelamento::FormShow(Sender);
}

// The argument is ignored: being called at all counts as confirmation, so cancelamento_nota goes
// over as true.
void TF_eDocCancelamento::informar(bool) {
  dadosCancelamento(MemoJustificativaCancelamento->Text(), vMotivoCancelamento, imprime, vRecepcaoFisica, vPedidoDestino,
                    true);
}

void TF_eDocCancelamento::B_SairClick(TObject* Sender) {
  carregarDadosCancelamento();
  // The final false makes gerenciaCancelamento return as soon as the dialog closes, before it
  // visits a row.
  dadosCancelamento(MemoJustificativaCancelamento->Text(), vMotivoCancelamento, 0, vRecepcaoFisica, vPedidoDestino, false);
  removerFiltro();
  TF_eDocNFeCancelamento::B_SairClick(Sender);
}
