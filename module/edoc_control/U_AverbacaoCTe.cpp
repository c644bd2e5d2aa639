// The cargo-insurance registration runs both managers share: each CT-e is registered (or,
// cancelled, its registration cancelled) with the insurer's service; the outcome lands on the
// CT-e's insurance row, on the trip orders' insurance rows and on the registrations of the MDF-e
// that carry it.
#include "module/edoc_control/U_AverbacaoCTe.h"

#include "module/edoc_control/U_AverbacaoSeguro.h"
#include "module/edoc_control/U_eDocComum.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace {

using edocbd::Executa;

// The cancelled CT-e whose registration's cancellation is still due: the first pending insurance
// row of responsible 4 that was registered, of an insurer that retries within its days.
const QString kCtePendenteAverbacaoSeguro = QStringLiteral(
    "SELECT CS.ID_CTE, MIN(CS.ID_CTE_SEGURO) ID_CTE_SEGURO\n"
    "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.CTE_SEGURO CS, TAVRO_FIS.SEGURADORA S\n"
    " WHERE C.SITUACAO = 'C'\n"
    "   AND CS.ID_CTE = C.ID_CTE\n"
    "   AND CS.RESPONSAVEL_SEGURO = 4\n"
    "   AND CS.SITUACAO_AVERBACAO = 'P'\n"
    "   AND CS.XML_RETORNO_AVERBACAO IS NOT NULL\n"
    "   AND S.ID_SEGURADORA = CS.ID_SEGURADORA\n"
    "   AND NVL(S.BO_ENVIAR_AVERBACAO_PENDENTE, 0) = 1\n"
    "   AND ABS(TRUNC(SYSDATE) - TRUNC(C.DATA_EMISSAO)) <= NVL(S.NUMERO_DIA_ENVIO, 0)\n"
    " GROUP BY CS.ID_CTE\n"
    " ORDER BY CS.ID_CTE");

// The MDF-e insurance rows of the MDF-e that carry the CT-e, without this registration yet.
const QString kSeguroMDFeSemAverbacao = QStringLiteral(
    "SELECT MS.ID_MDFE_SEGURO FROM TAVRO_FIS.MDFE_SEGURO MS, TAVRO_FIS.MDFE_DOCUMENTO D\n"
    " WHERE D.ID_CTE = :ID_CTE\n"
    "   AND MS.ID_MDFE = D.ID_MDFE\n"
    "   AND NOT EXISTS (SELECT 1 FROM TAVRO_FIS.MDFE_SEGURO_AVERBACAO A\n"
    "                    WHERE A.ID_MDFE_SEGURO = MS.ID_MDFE_SEGURO AND A.NUMERO_AVERBACAO = :NUMERO_AVERBACAO)\n"
    " ORDER BY MS.ID_MDFE_SEGURO");

// The counterpart of the query above for a cancellation: it finds rows that already hold the
// number. Matching on NUMERO_AVERBACAO as well as on the CT-e leaves alone the registrations that
// other CT-e of the same MDF-e have under their own numbers.
const QString kAverbacaoMDFe = QStringLiteral(
    "SELECT A.ID_MDFE_SEGURO_AVERBACAO FROM TAVRO_FIS.MDFE_SEGURO_AVERBACAO A, TAVRO_FIS.MDFE_SEGURO MS,\n"
    "       TAVRO_FIS.MDFE_DOCUMENTO D\n"
    " WHERE D.ID_CTE = :ID_CTE\n"
    "   AND MS.ID_MDFE = D.ID_MDFE\n"
    "   AND A.ID_MDFE_SEGURO = MS.ID_MDFE_SEGURO\n"
    "   AND A.NUMERO_AVERBACAO = :NUMERO_AVERBACAO\n"
    " ORDER BY A.ID_MDFE_SEGURO_AVERBACAO");

// `Q_insereAverbacao` and `Q_ExcluiAverbacao`.
const QString kInsereAverbacao = QStringLiteral(
    "BEGIN\n"
    "  INSERT INTO TAVRO_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO)\n"
    "  VALUES (TAVRO_FIS.SQ_MDFE_SEGURO_AVERBACAO.NEXTVAL, :ID_MDFE_SEGURO, :NUMERO_AVERBACAO);\n"
    "  COMMIT;\n"
    "END;");
// The row goes by its own key, which kAverbacaoMDFe supplies. The COMMIT inside the block ends the
// session's open transaction, so once it has run a caller can no longer roll the deletion back.
const QString kExcluiAverbacao = QStringLiteral(
    "BEGIN\n"
    "  DELETE FROM TAVRO_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO_AVERBACAO = :ID_MDFE_SEGURO_AVERBACAO;\n"
    "  COMMIT;\n"
    "END;");

// Only the issuer's insurance rows (responsible 4) are the ones registered.
const char kDoCTe[] = " WHERE ID_CTE = :ID_CTE AND RESPONSAVEL_SEGURO = 4";

QString TextoAverbacao(const TDataSet& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }

}  // namespace
namespace edocseg {

const QString& ConsultaCtePendenteAverbacaoSeguro() { return kCtePendenteAverbacaoSeguro; }

// Stores one reply in one of three ways. A reply that is not accepted only puts the CT-e's
// insurance row back to 'P'; an accepted registration fills the CT-e's row, the trip orders' rows
// and the MDF-e's registration; an accepted cancellation marks the row 'C' and removes the
// registration from the MDF-e. `r` must come from a real answer, because a record left at its
// defaults counts as an error and would set 'P'.
void GravarRetornoAverbacao(const TXMLAverbacao& r, bool cancelamento, double id_cte) {
  // A test reply is stored exactly as a real registration is, so both take the accepted path.
  const bool aceito = r.tipoRetorno == TTipoRetorno::trAverbado || r.tipoRetorno == TTipoRetorno::trTeste;
  const QString doCTe = QString::fromLatin1(kDoCTe);
  if (!aceito) {
    // XML_RETORNO_AVERBACAO is left untouched. That matters for a refused cancellation: with 'P'
    // and the old reply still there, kCtePendenteAverbacaoSeguro can pick the CT-e up again while
    // its insurer's day limit allows.
    Executa(QStringLiteral("UPDATE TAVRO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P'") + doCTe, {{"ID_CTE", Variant(id_cte)}});
    return;
  }
  // The text has to fit the mask 'DD/MM/YYYY HH24:MI:SS' of the TO_DATE calls below. A reply dated
  // "05/03/2024" at "14:30:00" gives "05/03/2024 14:30:00"; without a date the server's current
  // time is used, and the reply's hour is then ignored.
  const QString data = r.DataAverbacao.trimmed().isEmpty()
                           ? FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), DataServidor())
                           : r.DataAverbacao.trimmed() + u' ' + r.HoraAverbacao.trimmed();
  const QString numero = r.ProtocoloAverbacao;
  if (!cancelamento) {
    Executa(QStringLiteral("UPDATE TAVRO_FIS.CTE_SEGURO SET ORIGEM_AVERBACAO = 'A', XML_RETORNO_AVERBACAO = :XML,\n"
                           "       NUMERO_AVERBACAO = :NUMERO, USUARIO_AVERBACAO = USER,\n"
                           "       DATA_AVERBACAO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), SITUACAO_AVERBACAO = 'A'") +
                doCTe,
            {{"XML", Variant(r.XML)}, {"NUMERO", Variant(numero)}, {"DATA", Variant(data)}, {"ID_CTE", Variant(id_cte)}});
    // The trip orders' rows are limited to the insurers found on this CT-e's responsible 4 rows,
    // so the number does not land on a row that belongs to another insurer.
    Executa(QStringLiteral("UPDATE TAVRO_FIS.CTE_VIAGEM_PEDIDO_SEGURO SET NUMERO_AVERBACAO = :NUMERO\n"
                           " WHERE ID_CTE_VIAGEM_PEDIDO IN (SELECT P.ID_CTE_VIAGEM_PEDIDO FROM TAVRO_FIS.CTE_VIAGEM_PEDIDO P\n"
                           "                                 WHERE P.ID_CTE = :ID_CTE)\n"
                           "   AND ID_SEGURADORA IN (SELECT S.ID_SEGURADORA FROM TAVRO_FIS.CTE_SEGURO S\n"
                           "                          WHERE S.ID_CTE = :ID_CTE AND S.RESPONSAVEL_SEGURO = 4)"),
            {{"NUMERO", Variant(numero)}, {"ID_CTE", Variant(id_cte)}});
    // The query leaves out MDF-e insurance rows that already have this number, so storing the same
    // reply twice does not add a second registration for them.
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(kSeguroMDFeSemAverbacao);
    q.ParamByName(QStringLiteral("ID_CTE")).SetValue(Variant(id_cte));
    q.ParamByName(QStringLiteral("NUMERO_AVERBACAO")).SetValue(Variant(numero));
    q.Open();
    if (!q.IsEmpty())
      Executa(kInsereAverbacao, {{"ID_MDFE_SEGURO", q.FieldByName(QStringLiteral("ID_MDFE_SEGURO"))->Value()},
                                 {"NUMERO_AVERBACAO", Variant(numero)}});
    return;
  }
  // The cancellation has its own XML, user and date columns, so the reply, user and date of the
  // original registration stay readable beside them. Only the number and the situation are
  // overwritten.
  Executa(QStringLiteral("UPDATE TAVRO_FIS.CTE_SEGURO SET XML_RETORNO_CANCELAMENTO = :XML, NUMERO_AVERBACAO = :NUMERO,\n"
                         "       USUARIO_CANCELAMENTO = USER, DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'),\n"
                         "       SITUACAO_AVERBACAO = 'C'") +
              doCTe,
          {{"XML", Variant(r.XML)}, {"NUMERO", Variant(numero)}, {"DATA", Variant(data)}, {"ID_CTE", Variant(id_cte)}});
  // The MDF-e registration is looked up by the number that came in this reply. When none matches,
  // the query is empty and the CT-e's row is the only thing changed.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(kAverbacaoMDFe);
  q.ParamByName(QStringLiteral("ID_CTE")).SetValue(Variant(id_cte));
  q.ParamByName(QStringLiteral("NUMERO_AVERBACAO")).SetValue(Variant(numero));
  q.Open();
  if (!q.IsEmpty())
    Executa(kExcluiAverbacao, {{"ID_MDFE_SEGURO_AVERBACAO", q.FieldByName(QStringLiteral("ID_MDFE_SEGURO_AVERBACAO"))->Value()}});
}

// Takes each row through the call, the log and the store before moving to the next. Only
// ESemDocumentoAverbacao is handled here; a transport failure or an unreadable reply leaves the
// function, and the rows after it are not processed in that run.
void ProcessarAverbacaoCTe(TDataSet& query, const std::function<void(const QString&, TColor)>& exibirLog, bool erro001SemGravar) {
  for (query.First(); !query.Eof(); query.Next()) {
    // The CT-e's own situation picks the operation: 'C' sends the cancellation document (operation
    // 1), and any other value sends the CT-e itself (operation 0).
    const bool cancelamento = TextoAverbacao(query, "SITUACAO") == QLatin1String("C");
    const QString palavra = cancelamento ? QStringLiteral("Cancelamento Averbação") : QStringLiteral("Averbado");
    const double id = query.FieldByName(QStringLiteral("ID_CTE"))->AsFloat();
    // Declared inside the loop so that each CT-e starts with an empty record and no field of the
    // previous reply can be carried over.
    TXMLAverbacao r;
    try {
      r = AverbarCTe(cancelamento ? 1 : 0, id);
    } catch (const ESemDocumentoAverbacao& e) {
      // Nothing was sent and nothing is stored: the CT-e keeps its registration.
      exibirLog(QString(), clRed);
      exibirLog(QStringLiteral("Averbação Seguro. CTe ") + TextoAverbacao(query, "NUMERO_DOCUMENTO") + QStringLiteral(". Erro: ") +
                    e.Message(),
                clRed);
      // Skips the store on purpose: passing the empty record to GravarRetornoAverbacao would count
      // as a refusal and turn a registered row into 'P'.
      continue;
    }
    switch (r.tipoRetorno) {
      case TTipoRetorno::trAverbado:
        exibirLog(QString(), clGreen);
        GravarRetornoAverbacao(r, cancelamento, id);
        exibirLog(QStringLiteral("Averbação Seguro. CTe ") + r.NumDoc + u' ' + palavra +
                      QStringLiteral(" com Sucesso! Protocolo Averbação: ") + r.ProtocoloAverbacao,
                  clGreen);
        break;
      case TTipoRetorno::trErroAverbacao:
        exibirLog(QString(), clRed);
        // The components manager only logs a "001" its reader left as an error.
        if (erro001SemGravar && r.CodigoErro == QLatin1String("001")) {
          exibirLog(QStringLiteral("Averbação Seguro. CTe ") + r.NumDoc + QStringLiteral(". Erro: ") + r.CodigoErro +
                        QStringLiteral(" | ") + r.DescCompletaErro,
                    clRed);
          break;
        }
        // Reached by every other error code, and by "001" too when `erro001SemGravar` is false.
        // The row becomes 'P' before the error is logged.
        GravarRetornoAverbacao(r, cancelamento, id);
        // The number is taken from the query here, so the line still names the CT-e when the error
        // reply brings no NUMDOC.
        exibirLog(QStringLiteral("Averbação Seguro. CTe ") + TextoAverbacao(query, "NUMERO_DOCUMENTO") + QStringLiteral(". Erro: ") +
                      r.CodigoErro + QStringLiteral(" | ") + r.DescCompletaErro,
                  clRed);
        break;
      case TTipoRetorno::trTeste:
        exibirLog(QString(), clGreen);
        GravarRetornoAverbacao(r, cancelamento, id);
        exibirLog(QStringLiteral("Averbação Seguro. CTe ") + r.NumDoc + QStringLiteral(" Averbado com Sucesso! Protocolo Averbação: ") +
                      r.ProtocoloAverbacao,
                  clGreen);
        break;
      case TTipoRetorno::trNaoUtilizaWebService:
      case TTipoRetorno::trNaoPossuiSeguradora:
        // No request was made for these two outcomes, so the CT-e is passed over with no log line
        // and its row stays as it was.
        break;
    }
  }
}

}  // namespace edocseg
