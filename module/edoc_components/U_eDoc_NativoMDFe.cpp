// The company's own MDF-e through the MDF-e component: the TX2 text, the technical-note gates,
// the state writers, the checks before a send or a resolve, the transmission one manifest per
// call in the grid's order with one lot number per run, the resolve, the reply line and the
// re-marking of the grid.
#include <QDir>
#include <QFile>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/tx2/SQL_TagsMDFe.h"
#include "module/edoc_control/tx2/U_FonteMDFe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

using namespace nativo::comum;

namespace {

// The single quotes are part of the value, because the mask is concatenated into the SQL text as a
// literal and not bound as a parameter. Dates handed to the authorisation and closure writers must
// be text in this layout.
const QString kMascaraNativoMDFe = QStringLiteral("'dd/MM/YYYY HH24:MI:ss'");

// The gross weight goes out 0.0001 above the stored one; the rest of the header is the
// document server's.
QString sqlTagsMDFeNativo() {
  // Works by patching the shared query's text. If the expected fragment is no longer there, the
  // exception stops the build, since a replace that matches nothing would quietly send the
  // unadjusted weight.
  QString sql = sqlmdfe::kTagsMDFe;
  const QString de = QStringLiteral("TO_CHAR(M.TOTAL_PESO_BRUTO_CARGA, ");
  if (!sql.contains(de)) throw Exception(QStringLiteral("Consulta Q_TagsMDFe sem o peso bruto da carga."));
  // Only the opening of the TO_CHAR call is swapped, so the shared query's number format stays in
  // charge. A stored 1250.5 enters the format as 1250.5001, and a null weight as 0.0001.
  return sql.replace(de, QStringLiteral("TO_CHAR(NVL(M.TOTAL_PESO_BRUTO_CARGA, 0) + 0.0001, "));
}

// The payer's tax id goes out in digits: the entity keeps it with its punctuation, the layout
// takes only digits. The rest of the payment is the document server's.
QString sqlTagsMDFeInfPagNativo() {
  QString sql = sqlmdfe::kTagsMDFeInfPag;
  for (const char* campo : {"CPF_186", "CNPJ_187"}) {
    // The quoted column alias is part of the search text, so each pass touches just its own
    // column. With the replacement, 12.345.678/0001-90 comes out as 12345678000190.
    const QString de = QStringLiteral("THEN E.CPF_CNPJ END \"%1\"").arg(QLatin1String(campo));
    if (!sql.contains(de)) throw Exception(QStringLiteral("Consulta Q_TagsMDFeInfPag sem %1.").arg(QLatin1String(campo)));
    sql.replace(de, QStringLiteral("THEN REGEXP_REPLACE(E.CPF_CNPJ, '[^0-9]', '') END \"%1\"").arg(QLatin1String(campo)));
  }
  return sql;
}

// A registration number of blanks is no number.
const QString kTagsMDFeAverbacaoNativo = QStringLiteral(
    "SELECT TRIM(A.NUMERO_AVERBACAO) \"nAver_159\", A.ID_MDFE_SEGURO_AVERBACAO\n"
    "  FROM TAVRO_FIS.MDFE_SEGURO_AVERBACAO A\n"
    " WHERE A.ID_MDFE_SEGURO = :ID_MDFE_SEGURO\n"
    "   AND TRIM(A.NUMERO_AVERBACAO) IS NOT NULL\n"
    " ORDER BY A.ID_MDFE_SEGURO_AVERBACAO");

// The document server's MDF-e rows where the rules agree; the header and the registration
// numbers are this builder's and its store is setarTX2MDFe's.
class TFonteMDFeNativo : public edoc::tx2::TFonteMDFeBanco {
public:
  using TFonteMDFeBanco::TFonteMDFeBanco;
  edoc::tx2::TLinhas cabecalho(int idMdfe, const QString& hashCSRT) override {
    // Patched once, on the first call, and reused after that. If the patch throws, the static
    // stays uninitialised and the next call tries again.
    static const QString sql = sqlTagsMDFeNativo();
    // The issuer's state is read ahead of the main query because the time zone offset bound to
    // FUSO is worked out from it.
    const Variant uf = Valor(QStringLiteral("SELECT EMITENTE_UF FROM TAVRO_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"),
                             {{"ID_MDFE", Variant(idMdfe)}});
    // An empty hash turns into ENVIA_CSRT 0 with a null HASHCSRT. The two parameters must change
    // together, or the query would be told to send a hash it does not have.
    return edoc::tx2::linhasConsulta(QStringLiteral("Q_TagsMDFe"), sql,
                                     {{"ID_MDFE", Variant(idMdfe)},
                                      {"FUSO", Variant(ObterFusoHorario(VarToStr(uf)))},
                                      {"ENVIA_CSRT", Variant(hashCSRT.isEmpty() ? 0 : 1)},
                                      {"HASHCSRT", hashCSRT.isEmpty() ? Variant(Null()) : Variant(hashCSRT)}});
  }
  edoc::tx2::TLinhas averbacoes(int idSeguro) override {
    return edoc::tx2::linhasConsulta(QStringLiteral("Q_TagsMDFeAverbacao"), kTagsMDFeAverbacaoNativo,
                                     {{"ID_MDFE_SEGURO", Variant(idSeguro)}});
  }
  // The technical-note gates reach the query as 1 or 0, so the SQL itself decides which payment
  // columns apply to this manifest.
  edoc::tx2::TLinhas pagamentos(int idMdfe, const edoc::tx2::TNotasMDFe& n) override {
    static const QString sql = sqlTagsMDFeInfPagNativo();
    return edoc::tx2::linhasConsulta(QStringLiteral("Q_TagsMDFeInfPag"), sql,
                                     {{"ID_MDFE", Variant(idMdfe)},
                                      {"NT_2021_001", Variant(n.nt2021001 ? 1 : 0)},
                                      {"NT_2021_002", Variant(n.nt2021002 ? 1 : 0)},
                                      {"NT_2022_001", Variant(n.nt2022001 ? 1 : 0)}});
  }
  // Left empty on purpose: a store requested through the source writes nothing, and gerarTX2MDFe
  // saves the finished text itself after the builder returns.
  void gravarTX2(int, const QString&) override {}
};

// Replication switched on around the denied and cancelled writes.
QString EmReplicacaoNativoMDFe(const QString& sql) {
  // The statement passed in must end with its own semicolon, because COMMIT is appended straight
  // after it. The handler switches replication mode off before raising again, so a failed update
  // does not leave the session in that mode.
  return QStringLiteral("BEGIN\n  TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE;\n") + sql +
         QStringLiteral("  COMMIT;\n  TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                        "EXCEPTION\n  WHEN OTHERS THEN\n    TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n    RAISE;\nEND;");
}

// An NF-e of the manifest's shipping list or of its documents that has not gone out yet.
const QString kNotaPendenteMDFe = QStringLiteral(
    "SELECT N.ID_NOTA_FISCAL FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE NS.SEQUENCIAL_ROMANEIO = (SELECT M.SEQUENCIAL_ROMANEIO FROM TAVRO_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE)\n"
    "   AND N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "   AND NVL(N.SITUACAO, ' ') NOT IN ('A', 'C', 'T')\n"
    "   AND NOT (NVL(N.SITUACAO, ' ') = 'D' AND NVL(N.FORMA_EMISSAO, 1) = 2)\n"
    "UNION ALL\n"
    "SELECT N.ID_NOTA_FISCAL FROM TAVRO_FIS.MDFE_DOCUMENTO D, TAVRO_NFE.NOTA_FISCAL N\n"
    " WHERE D.ID_MDFE = :ID_MDFE\n"
    "   AND N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL\n"
    "   AND NVL(N.SITUACAO, ' ') NOT IN ('A', 'C', 'T')\n"
    "   AND NOT (NVL(N.SITUACAO, ' ') = 'D' AND NVL(N.FORMA_EMISSAO, 1) = 2)");

}  // namespace

// ------------------------------------------------------------------------------- the text

TDateTime TF_eDoc_Nativo::dataVigenciaNotaTecnicaMDFe(const QString& nota, double versao, int id_mdfe) {
  // Looks up the manifest's company and document model, with 58 standing in for a null model, and
  // asks for the date the note takes effect in the current environment.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT CODIGO_EMPRESA, NVL(MODELO_CODIGO_DOCUMENTO, '58') MODELO FROM TAVRO_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"));
  q.ParamByName(QStringLiteral("ID_MDFE")).SetAsInteger(id_mdfe);
  q.Open();
  // An unknown manifest gets a fixed date that notaTecnicaVigenteMDFe reads as not in force.
  // Change this value and the comparison there together.
  if (q.IsEmpty()) return EncodeDate(2021, 1, 1);
  return edoc::tx2::obterVigenciaNotaTecnica(nota, Texto(&q, "MODELO"), letraAmbiente(), versao,
                                             q.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger());
}

bool TF_eDoc_Nativo::notaTecnicaVigenteMDFe(const QString& nota, double versao, int id_mdfe) {
  const TDateTime vigencia = dataVigenciaNotaTecnicaMDFe(nota, versao, id_mdfe);
  // The first comparison is strict, so the fixed date returned for an unknown manifest fails it.
  // The second is inclusive: a note is already in force when its date equals the server's.
  return vigencia > EncodeDate(2021, 1, 1) && vigencia <= DataServidor();
}

bool TF_eDoc_Nativo::notaTecnica2021001VigenteMDFe(int id_mdfe) {
  return notaTecnicaVigenteMDFe(QStringLiteral("2021.001"), 1.01, id_mdfe);
}

// Builds the text in a fresh list, so a second call on the same manifest does not append to the
// earlier lines. The gates go in as a callback taking the manifest id, and the text is stored
// last, once it is complete.
void TF_eDoc_Nativo::gerarTX2MDFe(TMDFe& mdfe, double numeroLote) {
  mdfe.MDFe = std::make_shared<TStringList>();
  abreParametrosSeFechados();
  TFonteMDFeNativo fonte([this](int id) {
    edoc::tx2::TNotasMDFe n;
    n.nt2021001 = notaTecnica2021001VigenteMDFe(id);
    n.nt2021002 = notaTecnicaVigenteMDFe(QStringLiteral("2021.002"), 1.02, id);
    n.nt2022001 = notaTecnicaVigenteMDFe(QStringLiteral("2022.001"), 1.00, id);
    return n;
  });
  edoc::tx2::TMDFeTX2 tx2{mdfe.id_mdfe, mdfe.chave_acesso, {}};
  edoc::tx2::gerarTX2MDFe(tx2, numeroLote, fonte);
  // The builder may change the key, so it is copied back. transmitirMDFe later uses it as the
  // fallback key of the reply and as the name of the authorised XML file.
  mdfe.chave_acesso = tx2.chave_acesso;
  for (const QString& l : tx2.MDFe) mdfe.MDFe->Add(l);
  setarTX2MDFe(mdfe);
}

// Saves the built text on the manifest in a block with its own commit. EAbort is caught first and
// passed on, so an abort is not swallowed along with ordinary database errors.
void TF_eDoc_Nativo::setarTX2MDFe(const TMDFe& mdfe) {
  try {
    // A manifest whose text was not built yet has a null list, which is stored as empty text.
    const QStringList linhas = mdfe.MDFe ? mdfe.MDFe->ToQStringList() : QStringList();
    Executar({}, QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET ARQUIVO_TX2 = :TX2 WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
             {{"TX2", Variant(linhas.join(QStringLiteral("\r\n")))}, {"ID_MDFE", Variant(mdfe.id_mdfe)}});
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // The text is kept for reference only.
  }
}

double TF_eDoc_Nativo::proximoLoteMDFe() { return edoc::tx2::proximoLoteMDFe(); }

// ------------------------------------------------------------------------------- state writers

void TF_eDoc_Nativo::setarFormaEmissaoMDFe(TMDFe& mdfe) {
  // The form comes from the manager's current setting, not from what the manifest had stored, and
  // overwrites it on each send.
  const TFormaEmissao f = obterFormaEmissaoMDFe();
  mdfe.descricaoFormaEmissao = f.descricao;
  // Code 2 is contingency: the date and reason are written. Any other code clears both, so a
  // manifest once sent in contingency does not keep an old reason.
  const bool contingencia = f.codigo == 2;
  // The statement and its parameter list are chosen by the same flag, because the MOTIVO
  // placeholder exists only in the contingency text.
  Executar(QStringLiteral("Problemas ao setar a forma de Emissão do MDFe! "),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET FORMA_EMISSAO = :FORMA, ") +
               (contingencia ? QStringLiteral("CONTINGENCIA_DATA = TRUNC(SYSDATE), CONTINGENCIA_JUSTIFICATIVA = :MOTIVO")
                             : QStringLiteral("CONTINGENCIA_DATA = NULL, CONTINGENCIA_JUSTIFICATIVA = NULL")) +
               QStringLiteral(" WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
           contingencia ? Parametros{{"FORMA", Variant(int(f.codigo))},
                                     {"MOTIVO", Variant(motivoContingencia())},
                                     {"ID_MDFE", Variant(mdfe.id_mdfe)}}
                        : Parametros{{"FORMA", Variant(int(f.codigo))}, {"ID_MDFE", Variant(mdfe.id_mdfe)}});
}

// Also records the database user as the one who transmitted. From this state the manifest can be
// resolved but not sent, as validaOperacaoMDFe enforces.
void TF_eDoc_Nativo::setarSituacaoMDFeProcessamento(double id) {
  Executar(QStringLiteral("Problemas ao setar a MDFe em processamento"),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                          "WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
           {{"ID_MDFE", Variant(id)}});
}

void TF_eDoc_Nativo::setarSituacaoMDFeAutorizado(const TRetornoManager& r) {
  // Any other state leaves the row untouched, so a direct call with a rejected reply cannot
  // overwrite the protocol.
  if (r.situacao != u"A") return;
  Executar(QStringLiteral("Problemas ao setar a MDFe para Autorizada"),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'A', DATA_AUTORIZACAO = TO_DATE(:DATA, ") + kMascaraNativoMDFe +
               QStringLiteral("), NUMERO_PROTOCOLO = :PROTOCOLO WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
           {{"DATA", Variant(r.dataAutorizacao)}, {"PROTOCOLO", Variant(r.protocolo)}, {"ID_MDFE", Variant(r.id_documento)}});
}

// Only the state changes here; no protocol or date from the reply is kept on the manifest.
void TF_eDoc_Nativo::setarSituacaoMDFeDenegado(double id) {
  Executar({}, EmReplicacaoNativoMDFe(QStringLiteral("  UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'G' WHERE ID_MDFE = :ID_MDFE;\n")),
           {{"ID_MDFE", Variant(id)}});
}

void TF_eDoc_Nativo::setarSituacaoMDFeCancelado(double id, const std::shared_ptr<TStringList>& xml,
                                                const QString& dataCancelamento) {
  // A missing or blank XML leaves the XML_CANCELAMENTO column out of the update, so a cancellation
  // text already stored is not erased.
  const bool comXml = xml && !xml->Text().trimmed().isEmpty();
  Parametros p{{"DATA", Variant(dataCancelamento)}, {"ID_MDFE", Variant(id)}};
  // Bound only when the statement below also contains the XML placeholder; both depend on comXml.
  if (comXml) p.push_back({"XML", Variant(xml->Text())});
  Executar(QStringLiteral("Problemas ao setar a MDFe Cancelado"),
           EmReplicacaoNativoMDFe(QStringLiteral("  UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'C', USUARIO_CANCELAMENTO = TRIM(USER),") +
                        (comXml ? QStringLiteral(" XML_CANCELAMENTO = :XML,") : QString()) +
                        QStringLiteral(" DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS') WHERE ID_MDFE = :ID_MDFE;\n")),
           p);
}

// Returns the form to 1 along with the state. The contingency date and reason stay until
// setarFormaEmissaoMDFe rewrites them on the next send.
void TF_eDoc_Nativo::setarSituacaoMDFeDigitacao(double id) {
  Executar(QStringLiteral("Problemas ao setar a MDFe em digitação"),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'D', FORMA_EMISSAO = 1 WHERE ID_MDFE = :ID_MDFE; "
                          "COMMIT; END;"),
           {{"ID_MDFE", Variant(id)}});
}

void TF_eDoc_Nativo::setarSituacaoMDFeEncerrado(const TRetornoManager& r) {
  if (r.situacao != u"E") return;
  // The closure has protocol and date columns of its own, so the authorisation's protocol survives
  // it.
  Executar(QStringLiteral("Problemas ao setar a MDFe para Encerrada"),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET SITUACAO_MDFE = 'E', DATA_ENCERRAMENTO = TO_DATE(:DATA, ") + kMascaraNativoMDFe +
               QStringLiteral("), NUMERO_PROTOCOLO_ENCERRAMENTO = :PROTOCOLO, USUARIO_ENCERRAMENTO = TRIM(USER) "
                              "WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
           {{"DATA", Variant(r.dataEncerramento)},
            {"PROTOCOLO", Variant(r.protocoloEncerramento)},
            {"ID_MDFE", Variant(r.id_documento)}});
}

// Routes an interpreted reply to the writer of its state; an unlisted state writes nothing. The
// digitacao flag decides what D does: from resolverMDFe it returns the manifest to typing, while
// from transmitirMDFe it is ignored and the row stays at P.
void TF_eDoc_Nativo::aplicarSituacaoMDFe(const TRetornoManager& r, bool digitacao) {
  const QString& s = r.situacao;
  if (s == u"E") setarSituacaoMDFeEncerrado(r);
  else if (s == u"A") setarSituacaoMDFeAutorizado(r);
  else if (s == u"G") setarSituacaoMDFeDenegado(r.id_documento);
  else if (s == u"C") setarSituacaoMDFeCancelado(r.id_documento, r.XML, r.dataCancelamento);
  else if (s == u"P") setarSituacaoMDFeProcessamento(r.id_documento);
  else if (s == u"D" && digitacao) setarSituacaoMDFeDigitacao(r.id_documento);
}

void TF_eDoc_Nativo::exibirRetornoMDFe(const TRetornoManager& r) {
  const QString& s = r.situacao;
  const QString inicio = QStringLiteral("MDFe: ") + r.numero_documento + QStringLiteral(" : Resultado: ");
  // Processing in contingency is an expected outcome, so it is shown in green and without a return
  // code, like a cancellation. The test needs descricaoFormaEmissao, which transmitirMDFe fills in
  // before calling here.
  if (s == u"C" || (s == u"P" && r.descricaoFormaEmissao == u"CONTINGENCIA")) {
    exibirLog(inicio + r.descricaoRetorno, clGreen);
    return;
  }
  // Reached by P only outside contingency, where it means the manifest still has no final answer,
  // hence red. A state outside the listed ones is shown in black.
  const TColor cor = s == u"A" || s == u"E"                  ? clGreen
                     : s == u"P" || s == u"D" || s == u"G" ? clRed
                                                             : clBlack;
  exibirLog(inicio + r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno, cor);
}

// ------------------------------------------------------------------------------- checks

bool TF_eDoc_Nativo::validaOperacaoMDFe(const QString& operacao) {
  // The checks do not stop at the first problem: each failed one shows its own warning, and a
  // single failure is enough to return false.
  bool ok = true;
  auto aviso = [&](const QString& texto) {
    MessageDlg(texto, mtWarning, mbOK);
    ok = false;
  };
  // Any operation other than E is treated as a resolve.
  const bool envio = operacao == u"E";
  TQuery* sel = selecionarMDFe();
  if (Vazia(sel)) aviso(QStringLiteral("Atenção! Selecione um MDFe para prosseguir! "));
  // The ids come from the CLAUSULA_IN rows with key 1, not from the dataset above. A send expects
  // D and a resolve expects P; a null state is read as a blank and so counts as wrong.
  const Variant errados = Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_FIS.MDFE M\n"
                                               " WHERE M.ID_MDFE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
                                               "   AND NVL(M.SITUACAO_MDFE, ' ') <> :SITUACAO"),
                                {{"SITUACAO", Variant(envio ? QStringLiteral("D") : QStringLiteral("P"))}});
  if (!VarIsNull(errados) && errados.AsInteger() > 0)
    aviso(envio ? QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver caso tenha "
                                 "MDFe em Processamento.")
                : QStringLiteral("Atenção! Somente é permitido resolver MDFe em Processamento!\rUtilize o botão enviar caso tenha "
                                 "MDFe em Digitação."));
  // setarFormaEmissaoMDFe writes this reason on each manifest, so a send in contingency is refused
  // while it is blank.
  if (envio && obterFormaEmissaoMDFe().codigo == 2 && motivoContingencia().trimmed().isEmpty())
    aviso(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
  return ok;
}

// ------------------------------------------------------------------------------- send

void TF_eDoc_Nativo::enviarMDFe(TQuery* sel) {
  try {
    if (!Vazia(sel)) {
      // A null result means no note holds the manifest back. Notes in A, C or T pass, and so does
      // one in D with emission form 2; a note in D with form 1, or with no form, blocks the send.
      const Variant pendente = Valor(kNotaPendenteMDFe, {{"ID_MDFE", sel->FieldByName(QStringLiteral("ID_MDFE"))->Value()}});
      if (!VarIsNull(pendente)) {
        MessageDlg(QStringLiteral("Atenção! Não foi possível transmitir MDFe: Documento ") + Texto(sel, "NUMERO_MDFE") +
                       QStringLiteral("\rPossui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência."),
                   mtWarning, mbOK);
        // The user has already seen the message, so the silent abort leaves through the EAbort
        // branch, with no log line and no re-marking.
        Abort();
      }
    }
    // Returns before the log is cleared, so a refused send leaves the previous run's messages on
    // screen.
    if (!validaOperacaoMDFe(QStringLiteral("E"))) return;
    RichProgresso->Lines()->Clear();
    TRetornoManager r;
    transmitirMDFe(selecionarMDFe(), r);
    exibirLog(QString(), clBlack);
    // Reopens the grid's query so the new states appear, and ticks the same manifests again.
    remarcaSelecaoMDFe(selecionarMDFe());
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // Manifests sent before the failure already have new states in the database, so the grid is
    // refreshed here too. The error is logged afterwards as the last line.
    remarcaSelecaoMDFe(selecionarMDFe());
    exibirLog(Mensagem(e), clRed);
  }
}

// Sends the selected manifests one at a time, waiting for each reply. An exception ends the run,
// and retorno is left with the result of the last manifest that completed.
void TF_eDoc_Nativo::transmitirMDFe(TQuery* sel, TRetornoManager& retorno) {
  exibirLog(QStringLiteral("Montando lote de envio MDFe..."), clBlack);
  // Taken once, before the loop, so all the manifests of this run carry the same lot number.
  const double lote = proximoLoteMDFe();
  // The grid's rows as drawn; each located in the selection by its number.
  std::vector<QString> numeros;
  // The numbers are gathered before anything is sent, because reading them moves the cursor of
  // Q_MDFe. View rows with no record number, or not shown, are left out.
  for (int i = 0; i < cxGridDBTVMDFe->ViewRowCount(); ++i) {
    const int rec = cxGridDBTVMDFe->ViewRowRecNo(i);
    if (rec <= 0 || !cxGridDBTVMDFe->RowShown(rec)) continue;
    Q_MDFe->SetRecNo(rec);
    numeros.push_back(Texto(Q_MDFe, "NUMERO_MDFE"));
  }
  // Read once for interpreting and labelling the replies; setarFormaEmissaoMDFe reads the setting
  // again for each manifest.
  const TFormaEmissao forma = obterFormaEmissaoMDFe();
  for (const QString& numero : numeros) {
    // The selection need not follow the grid's order, so each search starts over from its first
    // row.
    sel->First();
    while (!sel->Eof() && Texto(sel, "NUMERO_MDFE") != numero) sel->Next();
    // The grid also draws manifests that were not selected; those are not found here and are
    // skipped.
    if (sel->Eof()) continue;
    TMDFe mdfe;
    // Marks the point after which the manifest may have reached the tax authority. The handler
    // below relies on it to choose between returning to typing and staying in processing.
    bool enviando = false;
    try {
      mdfe.id_mdfe = sel->FieldByName(QStringLiteral("ID_MDFE"))->AsInteger();
      mdfe.chave_acesso = Texto(sel, "CHAVE_ACESSO");
      // The format line goes only into the text given to the converter; the copy saved by
      // gerarTX2MDFe does not have it.
      QStringList texto{QStringLiteral("Formato=tx2")};
      setarFormaEmissaoMDFe(mdfe);
      // Committed before the transmission, so if the program stops while waiting for the reply,
      // the manifest is left in P and can be resolved.
      setarSituacaoMDFeProcessamento(mdfe.id_mdfe);
      gerarTX2MDFe(mdfe, lote);
      texto += mdfe.MDFe->ToQStringList();
      exibirLog(QStringLiteral("MDFe ") + numero + QStringLiteral(" adicionado ao lote."), clBlack);
      exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
      const QString xml = spdMDFe->ConverterTx2ParaXml(texto.join(QStringLiteral("\r\n")));
      const QString assinado = spdMDFe->AssinarMDFe(xml);
      // Set after conversion and signing and right before the call. A failure in those two steps
      // therefore returns the manifest to typing, while one from here on leaves it in P, unless
      // the component reports that nothing was sent.
      enviando = true;
      const QString resposta = spdMDFe->EnviarMDFeSincrono(assinado);
      validaException(resposta);
      TRetornoManager lido;
      LerRetornoProtocolo(resposta, lido);
      // A reply without a key falls back to the key the text was built with.
      if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = mdfe.chave_acesso;
      // The file is looked for under the manifest's own key in the component's recipient folder.
      // When it is absent the reply is still processed, just without an XML to store.
      QFile arquivo(QDir(spdMDFe->DiretorioXmlDestinatario()).filePath(mdfe.chave_acesso + QStringLiteral("-mdfe.xml")));
      if (arquivo.exists() && arquivo.open(QIODevice::ReadOnly)) {
        const QString autorizado = QString::fromUtf8(arquivo.readAll());
        setarXmlMDFe(mdfe.id_mdfe, autorizado);
        lido.XML = std::make_shared<TStringList>();
        lido.XML->SetText(autorizado);
      }
      TRetornoManager r = interpretarRetornoContingencia(mdfe.id_mdfe, lido, false, forma.descricao);
      // Filled in before exibirRetornoMDFe, which uses it to tell contingency from an unanswered
      // manifest.
      r.descricaoFormaEmissao = forma.descricao;
      r.numero_documento = numero;
      // With false, a D result writes nothing and the manifest stays in P, to be settled by a
      // resolve.
      aplicarSituacaoMDFe(r, false);
      exibirRetornoMDFe(r);
      retorno = r;
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // The first failing manifest ends the run; those sent keep their states. One refused
      // before it left (the builder, the schema, the signature) goes back to typing.
      if (mdfe.id_mdfe && (!enviando || dynamic_cast<const vendor::ENadaEnviado*>(&e))) setarSituacaoMDFeDigitacao(mdfe.id_mdfe);
      // Raised again as plain message text, which enviarMDFe writes to the log in red.
      throw Exception(Mensagem(e));
    }
  }
  // Reached only when the loop ended without an exception; a run cut short by a failure skips both
  // e-mail steps.
  verificaSelecaoReenviarEmailMDFe(selecionarMDFe(), true);
  gerenciaReenvioEmailsMDFe(selecionarMDFe(), true);
}

// ------------------------------------------------------------------------------- resolve

void TF_eDoc_Nativo::consultarMDFe(const QString& chave, TRetornoManager& retorno, double id) {
  // Asks for the manifest's present situation by key and fills retorno from the answer. It writes
  // no state itself; resolverMDFe does that with the result.
  const QString resposta = spdMDFe->ConsultarMDFe(chave);
  TRetornoManager lido;
  LerRetornoConsulta(resposta, lido);
  if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = chave;
  // Replaces the whole result, so the fields set by hand must come after this call or they would
  // be lost.
  retorno = normalizarRetorno(lido, id);
  // The closure's protocol and date come with the consultation's events.
  retorno.protocoloEncerramento = lido.protocoloEncerramento;
  retorno.dataEncerramento = lido.dataEncerramento;
  retorno.protocoloCancelamento = lido.protocoloCancelamento;
  // The raw reply is kept beside the interpreted fields.
  retorno.retorno_completo = resposta;
  QFile arquivo(QDir(spdMDFe->DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-mdfe.xml")));
  // The local file is stored only when the consultation confirms A, and only if it can be found
  // and opened.
  if (retorno.situacao == u"A" && arquivo.exists() && arquivo.open(QIODevice::ReadOnly))
    setarXmlMDFe(id, QString::fromUtf8(arquivo.readAll()));
}

void TF_eDoc_Nativo::resolverMDFeFacade(TQuery* sel) {
  try {
    RichProgresso->Lines()->Clear();
    // Code 1 is the normal form. This is checked before the selection, so in any other form no
    // manifest is consulted.
    if (obterFormaEmissaoMDFe().codigo != 1) {
      MessageDlg(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), mtWarning, mbOK);
      return;
    }
    if (!validaOperacaoMDFe(QStringLiteral("R"))) return;
    // From here on the caller's dataset is replaced by the current selection, which is also the
    // one re-marked at the end.
    sel = selecionarMDFe();
    for (sel->First(); !sel->Eof(); sel->Next()) {
      TRetornoManager r;
      // resolverMDFe logs its own errors, so one failed consultation does not keep the following
      // manifests from being resolved.
      resolverMDFe(sel->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat(), Texto(sel, "CHAVE_ACESSO"), r);
      exibirLog(QString(), clBlack);
    }
    remarcaSelecaoMDFe(sel);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    remarcaSelecaoMDFe(sel);
    exibirLog(Mensagem(e), clRed);
  }
}

// Consults one manifest, settles a pending answer through its return code, then saves and shows
// the state. On an ordinary error retorno keeps whatever the caller passed in.
void TF_eDoc_Nativo::resolverMDFe(double id, const QString& chave, TRetornoManager& retorno) {
  try {
    exibirLog(QStringLiteral("Consultando MDFe ..."), clBlack);
    TRetornoManager r;
    consultarMDFe(chave, r, id);
    // States that do not settle the manifest. For these, the return code is interpreted below to
    // reach a state that aplicarSituacaoMDFe can write.
    static const QStringList kPendentes = {QStringLiteral("P"), QString(), QStringLiteral("REGISTRADA"),
                                           QStringLiteral("ENVIADA"), QStringLiteral("REJEITADA")};
    if (kPendentes.contains(r.situacao)) {
      exibirLog(QStringLiteral("Setando parâmetros ..."), clBlack);
      exibirLog(QStringLiteral("Resolvendo MDFe..."), clBlack);
      TRetornoManager lido = r;
      // The interpretation is given the return code in the place of the state, so it works on a
      // copy and r keeps the consulted values.
      lido.situacao = r.codigoRetorno;
      lido.descricaoSituacao = r.descricaoRetorno;
      const TRetornoManager n = interpretarRetornoContingencia(id, lido, false, QString());
      // Only the state, description and code are taken back. The protocols, dates and XML found by
      // the consultation stay in r for the writers.
      r.situacao = n.situacao;
      r.descricaoRetorno = n.descricaoRetorno;
      r.codigoRetorno = n.codigoRetorno;
    }
    exibirLog(QStringLiteral("Processando retorno..."), clBlack);
    // With true, a D result returns the manifest to typing, where validaOperacaoMDFe allows it to
    // be sent again.
    aplicarSituacaoMDFe(r, true);
    exibirRetornoMDFe(r);
    retorno = r;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // Logged and not raised, so the loop in resolverMDFeFacade goes on to the next manifest.
    exibirLog(Mensagem(e), clRed);
  }
}

// ------------------------------------------------------------------------------- re-marking

void TF_eDoc_Nativo::remarcaSelecaoMDFe(TQuery* sel) {
  try {
    std::vector<Variant> ids;
    // The ids are copied before the grid's query is closed. A null or closed selection gives an
    // empty list, and the grid is then only refreshed.
    if (sel && sel->Active())
      for (sel->First(); !sel->Eof(); sel->Next()) ids.push_back(sel->FieldByName(QStringLiteral("ID_MDFE"))->Value());
    Q_MDFe->Close();
    Q_MDFe->Open();
    TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
    // Discards uncommitted work still open on this connection. The state writers commit inside
    // their own blocks, so their changes stay. It runs before the marking, which therefore comes
    // after the rollback.
    if (db && db->InTransaction()) db->Rollback();
    // A manifest that the reopened query no longer returns is simply left unmarked.
    for (const Variant& id : ids)
      if (Q_MDFe->Locate(QStringLiteral("ID_MDFE"), id, {})) {
        Q_MDFe->Edit();
        Q_MDFe->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
        Q_MDFe->Post();
      }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // A failure to re-mark is only logged, so a caller already handling an error can still go on
    // to show its own message.
    exibirLog(Mensagem(e), clBlack);
  }
}
