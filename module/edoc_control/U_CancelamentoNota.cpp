/*
 * Holds the checks, messages and transaction handling around cancelling a fiscal note.
 * ConsultaCancelamento reads the note, VerificaCancelamentoNFe decides whether an electronic one
 * may be cancelled, and CancelarNotaImpressa runs a whole cancellation whose database work the
 * caller supplies as a function. Transacao lets that work join a transaction that is already open
 * or run in its own. Refused checks are shown in a dialog and end quietly, while a failure of the
 * database work is rolled back where the transaction is its own and raised again.
 */
#include "module/edoc_control/U_CancelamentoNota.h"

#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"

namespace edoccanc {

namespace {
QString TextoCancelamentoNota(const TQuery& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }
}  // namespace

void Transacao::Inicia() {
  db = TDatabase::Find(QStringLiteral("Data_Base"));
  // Only a transaction started here is owned. If one is already open, or the database is not
  // found, `propria` stays false, and Confirma and Desfaz then leave everything to whoever opened
  // it.
  propria = db && !db->InTransaction();
  if (propria) db->StartTransaction();
}

void Transacao::Confirma() {
  // InTransaction is asked again because the work in between may have ended the transaction
  // itself. Clearing `propria` afterwards makes a second Confirma or Desfaz do nothing.
  if (propria && db->InTransaction()) db->Commit();
  propria = false;
}

void Transacao::Desfaz() {
  if (propria && db->InTransaction()) db->Rollback();
  propria = false;
}

std::unique_ptr<TQuery> ConsultaCancelamento(double id_nota_fiscal) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  // The outer joins keep the note's row even when its company or state is not found; the time zone
  // is then '-03:00'. DATA_CANCELAMENTO_NFE is the stored cancellation date or, failing that, the
  // current one, already as text. MAX yields a single ID_CUPOM, null when there is none, so the
  // note is not repeated.
  q->SQL().SetText(QStringLiteral(
      "SELECT N.CHAVE_ACESSO, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.SITUACAO, N.JUSTIFICATIVA_CANCELAMENTO,\n"
      "       N.DATA_EMISSAO, TO_CHAR(NVL(N.DATA_CANCELAMENTO, SYSDATE), 'dd/mm/yyyy hh24:mi:ss') DATA_CANCELAMENTO_NFE,\n"
      "       N.NUMERO_PROTOCOLO, NVL(U.FUSO_HORARIO, '-03:00') FUSO_HORARIO, N.ESPECIE, E.UF,\n"
      "       (SELECT MAX(NS.ID_CUPOM) FROM TAVRO_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) ID_CUPOM\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_FIS.EMPRESA E, TAVRO_MAT.ESTADO U\n"
      " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
      "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
      "   AND U.UF (+) = E.UF"));
  q->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetValue(Variant(id_nota_fiscal));
  q->Open();
  return q;
}

// Either id may be given, and 0 switches its half of the condition off. With no MDF-e found the
// result is false and `descricao` is not touched; otherwise it is filled even if the result is
// false.
bool DocumentoVinculadoMDFe(double id_nota_fiscal, double id_cte, QString* descricao) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT M.SITUACAO_MDFE, TAVRO_NFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE, 'MDF') DESCRICAO_SITUACAO\n"
      "  FROM TAVRO_FIS.MDFE M, TAVRO_FIS.MDFE_DOCUMENTO D\n"
      " WHERE D.ID_MDFE = M.ID_MDFE\n"
      "   AND ((:ID_NOTA_FISCAL > 0 AND D.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) OR (:ID_CTE > 0 AND D.ID_CTE = :ID_CTE))\n"
      " ORDER BY M.ID_MDFE"));
  q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetValue(Variant(id_nota_fiscal));
  q.ParamByName(QStringLiteral("ID_CTE")).SetValue(Variant(id_cte));
  q.Open();
  if (q.IsEmpty()) return false;
  const QString s = TextoCancelamentoNota(q, "SITUACAO_MDFE").trimmed();
  if (descricao) *descricao = TextoCancelamentoNota(q, "DESCRICAO_SITUACAO");
  // Only the situations "D" and "C" release the document. Any other, a blank one included, counts
  // as still linked.
  return s != QLatin1String("D") && s != QLatin1String("C");
}

bool VerificaCancelamentoNFe(TQuery& documento, double id_nota_fiscal) {
  // `documento` must already be open on the note. Emptiness is tested first so that no field is
  // read without a row.
  if (documento.IsEmpty() || TextoCancelamentoNota(documento, "SITUACAO") != QLatin1String("A")) {
    MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Autorizada\"!"),
               mtWarning, mbOK);
    return false;
  }
  QString mdfe;
  if (DocumentoVinculadoMDFe(id_nota_fiscal, 0, &mdfe)) {
    MessageDlg(QStringLiteral("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a "
                              "situação \"") +
                   mdfe + QStringLiteral("\"!"),
               mtWarning, mbOK);
    return false;
  }
  return true;
}

// `erro` is used only when `utilizaNFe` is false; otherwise the user is sent to the progress
// field, where the message stands.
void AvisaErroCancelamentoNFe(bool utilizaNFe, const QString& erro) {
  if (utilizaNFe)
    MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\rVerifique a mensagem destacada em vermelho no "
                              "campo \"Progresso\" !"),
               mtError, mbOK);
  else
    MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\rSegue abaixo o erro retornado.\r") + erro,
               mtError, mbOK);
}

void CancelarNotaImpressa(double id_nota_fiscal, bool confirmado,
                          const std::function<void(double id, const QString& dataCancelamento)>& cancelarBanco) {
  const auto q = ConsultaCancelamento(id_nota_fiscal);
  if (q->IsEmpty() || TextoCancelamentoNota(*q, "SITUACAO") != QLatin1String("A")) {
    MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!"),
               mtWarning, mbOK);
    return;
  }
  // The situation is checked before the confirmation, so an unsuitable note gives its warning even
  // when the user did not confirm.
  if (!confirmado) return;
  Transacao t;
  try {
    t.Inicia();
    cancelarBanco(id_nota_fiscal, TextoCancelamentoNota(*q, "DATA_CANCELAMENTO_NFE"));
    t.Confirma();
  } catch (const EAbort&) {
    // An EAbort is undone and passed on without a dialog. This handler has to come before the
    // general one, which would show a message and replace the exception.
    t.Desfaz();
    throw;
  } catch (const std::exception& e) {
    // The library's own exceptions carry their text as a QString; for others the bytes of what()
    // are read as UTF-8.
    const auto* x = dynamic_cast<const Exception*>(&e);
    const QString texto = x ? x->Message() : QString::fromUtf8(e.what());
    // The setting affects only the dialog, which is left out when the value is 5860 and shown when
    // it is null. The rollback and the raise below happen in both cases.
    const Variant pais = ValorConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
    if (VarIsNull(pais) || pais.AsInteger() != 5860)
      MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento da Nota.\rVerifique a mensagem destacada em vermelho no "
                                "campo \"\"Progresso\"\" !"),
                 mtError, mbOK);
    t.Desfaz();
    // Callers receive a plain Exception with the original text, so they cannot tell failures apart
    // by the type first thrown.
    throw Exception(texto);
  }
}

}  // namespace edoccanc
