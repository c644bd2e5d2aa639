// The company's own CT-e through the CT-e component: the TX2 text and its field check, the
// state writers, the checks before a send or a resolve, the transmission one CT-e per call in
// the grid's order, the resolve, the reply line and the re-marking of the grid.
#include <QDir>
#include <QFile>

#include "module/edoc_components/SQL_TX2CTeNativo.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/tx2/SQL_CTeSelecionado.h"
#include "module/edoc_control/tx2/U_FonteCTe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/edoc_control/tx2/U_TX2CTe.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

namespace {

using nativo::comum::Executar;
using nativo::comum::Mensagem;
using nativo::comum::NomeDaChave;
using nativo::comum::Texto;
using nativo::comum::Valor;
using nativo::comum::Vazia;

// The single quotes are part of the string, because it is spliced into the SQL as the format
// literal of TO_DATE. The date strings bound to :DATA must follow it, as in 31/12/2024 23:59:59,
// or Oracle rejects the write.
const QString kMascara = QStringLiteral("'dd/MM/YYYY HH24:MI:ss'");

// The denied and cancelled writes run with the replication switched on around them.
QString EmReplicacao(const QString& sql) {
  // Returns a nested block, so the caller has to wrap it in its own BEGIN and END, and the text
  // passed in must end with a semicolon. The COMMIT comes before the mode is switched off. If the
  // statement fails, the handler switches the mode off as well and raises the error again, so the
  // session is not left in replication mode.
  return QStringLiteral("  BEGIN\n"
                        "    TAVRO.PKG_RPL.ENABLE_REPLICATION_MODE;\n") +
         sql +
         QStringLiteral("    COMMIT;\n"
                        "    TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                        "  EXCEPTION\n"
                        "    WHEN OTHERS THEN\n"
                        "      TAVRO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                        "      RAISE;\n"
                        "  END;\n");
}

// The document server's CT-e rows where the rules agree; the header and the vehicles are this
// builder's, the text has no e-mail line and a failed store is ignored.
class TFonteCTeNativo : public edoc::tx2::TFonteCTeBanco {
public:
  explicit TFonteCTeNativo(std::function<void(const QString&, bool)> log) : TFonteCTeBanco(std::move(log)) {}
  // An empty hashCSRT is bound as Null. The field check calls it that way, since it needs the
  // header's columns and not the hash. The SQL text is built once and kept for later calls.
  edoc::tx2::TLinhas cabecalho(int idCte, const QString& hashCSRT) override {
    static const QString sql = nativosql::cte::sqlTagsCTe();
    return edoc::tx2::linhasConsulta(QStringLiteral("Q_TagsCTe"), sql,
                                     {{"ID_CTE", Variant(idCte)},
                                      {"HASHCSRT", hashCSRT.isEmpty() ? Variant(Null()) : Variant(hashCSRT)},
                                      {"REFORMA_TRIBUTARIA_ATIVA", Variant(reformaTributariaAtiva(idCte))}});
  }
  // 1 when the tax reform applies on the CT-e's issue day; any failure counts as not.
  static int reformaTributariaAtiva(int idCte) {
    // EAbort is caught first and passed on, so an abort still ends the operation. Other standard
    // exceptions become 0, and the header query then runs as if the reform were not active.
    try {
      TQuery q;
      q.SetName(QStringLiteral("Qr_ReformaTributariaAtivaCTE"));
      q.SetDatabaseName(QStringLiteral("Data_Base"));
      q.SQL().SetText(QStringLiteral("SELECT TAVRO_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA_CTE("
                                     "TRUNC(C.DATA_EMISSAO)) TRIBUTARIA_ATIVA\n"
                                     "  FROM TAVRO_FIS.CTE C\n"
                                     " WHERE C.ID_CTE = :ID_CTE"));
      q.ParamByName(QStringLiteral("ID_CTE")).SetAsInteger(idCte);
      q.Open();
      // A missing row, or any value other than 1, also gives 0, so the parameter bound in
      // cabecalho is strictly 0 or 1.
      return !q.IsEmpty() && q.FieldByName(QStringLiteral("TRIBUTARIA_ATIVA"))->AsInteger() == 1 ? 1 : 0;
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      return 0;
    }
  }
  edoc::tx2::TLinhas veiculos(int idCte) override {
    static const QString sql = nativosql::cte::sqlTagsCTeVeiculos();
    return edoc::tx2::linhasConsulta(QStringLiteral("Q_TagsCTeVeiculos"), sql, {{"ID_CTE", Variant(idCte)}});
  }
  bool linhaEmail() const override { return false; }
  void gravarTX2(int, const QString&) override {}  // setarTX2CTe stores it
};

QString CampoNativoCTe(TDataSet* q, const char* nome) { return Texto(q, nome); }

// The key a CT-e goes with is made once, for the emission type it is converted in, and kept on
// its row: every later consultation, resolve, cancellation and print reads it back from there,
// whatever mode code the row holds (EPEC is 2 on the row and 4 in the key).
QString GuardarChaveCTe(double id_cte, const QString& chave, const QString& tpEmis) {
  // When the result does not have 44 characters, as may happen with a row that has no key yet, the
  // key received is returned as it came and nothing is written.
  const QString nova = ChaveDoTipoEmissao(chave, tpEmis);
  if (nova.size() != 44) return chave;
  // The IS NULL test is needed because in Oracle a comparison of NULL with <> is not true, so a
  // row without a key would be missed. A row that already holds this key is left untouched.
  Executar(QStringLiteral("Problemas ao setar a forma de Emissão do CTe! "),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.CTE SET CHAVE_ACESSO = :CHAVE WHERE ID_CTE = :ID_CTE "
                          "AND (CHAVE_ACESSO IS NULL OR CHAVE_ACESSO <> :CHAVE); COMMIT; END;"),
           {{"CHAVE", Variant(nova)}, {"ID_CTE", Variant(id_cte)}});
  return nova;
}

// The form's code of the EPEC mode on a CT-e row.
constexpr int kFormaEPEC = 2;

}  // namespace

// ------------------------------------------------------------------------------- the text

bool TF_eDoc_Nativo::ufValida(const QString& uf) {
  // An empty state code passes, so a column that is absent or blank in the vehicle's row is not
  // reported as an error.
  if (uf.isEmpty()) return true;
  // The two-letter codes stand end to end, so a real code starts at an even offset counted from 0.
  // "mg" becomes MG, is found at 2 and is accepted. "PM" is found at 1, across SP and MG, and is
  // refused. "EX" is not found, gives -1 and is refused. A code added here must keep the pairs
  // aligned.
  static const QString kLista = QStringLiteral("SPMGRJRSSCPRESDFMTMSGOTOBASEALPBPEMARNCEPIPAAMAPFNACRRRO");
  const qsizetype p = kLista.indexOf(uf.toUpper());
  return p >= 0 && p % 2 == 0;  // 1, 3, 5, ... counted from 1
}

// Fills cte.CTe from the database rows and stores a copy on the CT-e's row. The id and the key
// must be set beforehand. The key is read back from the builder afterwards, so callers should use
// cte.chave_acesso and not an earlier copy. The list does not get the "Formato=tx2" line here;
// both callers put it in front themselves.
void TF_eDoc_Nativo::gerarTX2CTe(TCTe& cte) {
  cte.CTe = std::make_shared<TStringList>();
  abreParametrosSeFechados();
  TFonteCTeNativo fonte([this](const QString& t, bool erro) { exibirLog(t, erro ? clRed : clBlack); });
  edoc::tx2::TCTeTX2 tx2;
  tx2.id_cte = cte.id_cte;
  tx2.chave_acesso = cte.chave_acesso;
  edoc::tx2::gerarTX2CTe(tx2, fonte);
  cte.chave_acesso = tx2.chave_acesso;
  for (const QString& l : tx2.CTe) cte.CTe->Add(l);
  setarTX2CTe(cte);
}

// Reports each bad field it finds instead of stopping at the first, and returns false if there was
// one. The missing vehicle message goes straight to the log in black and does not change the
// result, so a CT-e without vehicles is not held back by it.
bool TF_eDoc_Nativo::validarTagsCTe(const QString& chave, double id_cte) {
  TFonteCTeNativo fonte({});
  const edoc::tx2::TLinhas veiculos = fonte.veiculos(int(id_cte));
  const edoc::tx2::TLinhas cabecalho = fonte.cabecalho(int(id_cte), QString());
  bool ok = true;
  // The first failure writes a blank line to set the group apart from what is already in the log.
  // Clearing ok afterwards keeps that line from being repeated.
  auto falha = [&](const QString& texto) {
    if (ok) exibirLog(QString(), clRed);
    ok = false;
    exibirLog(QStringLiteral("ERRO TAG CTe ") + chave + texto, clRed);
  };
  // The ICMS and capacity texts are the document server's; the state codes go by this list.
  std::function<void(const QString&, bool)> log = [&](const QString& t, bool erro) {
    // The shared check writes complete lines, so their prefix is cut off and falha adds it again
    // while also clearing ok. With a 44-character key the cut is 13 + 44 = 57 characters. Empty
    // error lines are dropped because falha writes its own separator.
    if (!erro) exibirLog(t, clBlack);
    else if (!t.isEmpty()) falha(t.mid(QStringLiteral("ERRO TAG CTe ").size() + chave.size()));
  };
  // Vehicles first, in their rows' order, then the header's ICMS group.
  if (veiculos.empty())
    exibirLog(QStringLiteral("ERRO CTE: ") + chave + QStringLiteral(". É necessário informar um veículo."), clBlack);
  // The vehicle is named in the messages by its plate, or by xTexto_90 when the plate is empty. A
  // missing column is read as empty text and so passes all three tests.
  for (const edoc::tx2::TLinha& v : veiculos) {
    const QString placa = edoc::tx2::colunaCTe(v, "placa_334").value_or(QString());
    const QString xTexto = edoc::tx2::colunaCTe(v, "xTexto_90").value_or(QString());
    const QString nome = placa.isEmpty() ? xTexto : placa;
    if (edoc::tx2::colunaCTe(v, "capKG_336").value_or(QString()).size() > 6)
      falha(QStringLiteral(".O campo Capacidade (KG) do Veículo ") + nome + QStringLiteral(" ultrapassou 6 caracteres."));
    if (!ufValida(edoc::tx2::colunaCTe(v, "uf_342").value_or(QString())))
      falha(QStringLiteral(".O campo UF Placa do Veículo ") + nome + QStringLiteral(" está incorreto."));
    if (!ufValida(edoc::tx2::colunaCTe(v, "UF_349").value_or(QString())))
      falha(QStringLiteral(".O campo UF do Proprietário do Veículo ") + nome + QStringLiteral(" está incorreto."));
  }
  // The vehicles were checked above, so one blank row is passed in their place and only the
  // header's first row is of interest. Without a header row this part is skipped.
  if (!cabecalho.empty()) edoc::tx2::validarTagsCTe(chave, {edoc::tx2::TLinha{}}, cabecalho.front(), log);
  return ok;
}

// The format line is removed, the rest is joined with CRLF and written to ARQUIVO_TX2. A null list
// stores empty text. A failed write is swallowed, EAbort excepted, so it cannot stop a send that
// is under way.
void TF_eDoc_Nativo::setarTX2CTe(const TCTe& cte) {
  try {
    QStringList linhas = cte.CTe ? cte.CTe->ToQStringList() : QStringList();
    linhas.removeAll(QStringLiteral("Formato=tx2"));
    Executar({}, QStringLiteral("BEGIN UPDATE TAVRO_FIS.CTE SET ARQUIVO_TX2 = :TX2 WHERE ID_CTE = :ID_CTE; COMMIT; END;"),
             {{"TX2", Variant(linhas.join(QStringLiteral("\r\n")))}, {"ID_CTE", Variant(cte.id_cte)}});
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // The text is kept for reference only.
  }
}

// ------------------------------------------------------------------------------- state writers

void TF_eDoc_Nativo::setarSituacaoCTeProcessamento(double id_cte) {
  // Written before the CT-e is built and sent. If the run breaks off after the send has started,
  // the row is already in P, the only situation that Resolve accepts.
  Executar(QStringLiteral("Problemas ao setar a CTe em processamento"),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.CTE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                          "WHERE ID_CTE = :ID_CTE; COMMIT; END;"),
           {{"ID_CTE", Variant(id_cte)}});
}

// The emission form goes back to 1 together with the situation. A CT-e refused in EPEC would
// otherwise keep form 2 on its row, and resolverCTe treats that form as an EPEC still to be sent.
void TF_eDoc_Nativo::setarSituacaoCTeDigitacao(double id_cte) {
  Executar(QStringLiteral("Problemas ao setar a CTe em digitação"),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.CTE SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_CTE = :ID_CTE; COMMIT; END;"),
           {{"ID_CTE", Variant(id_cte)}});
}

// Runs in two steps: the situation is written and committed in replication mode, then CANCELAR_CTE
// runs with that mode off and is committed separately. If the package fails, the row therefore
// already holds G.
void TF_eDoc_Nativo::setarSituacaoCTeDenegado(double id_cte) {
  Executar({},
           QStringLiteral("BEGIN\n") + EmReplicacao(QStringLiteral("    UPDATE TAVRO_FIS.CTE SET SITUACAO = 'G' WHERE ID_CTE = :ID_CTE;\n")) +
               QStringLiteral("  TAVRO_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'G');\n  COMMIT;\nEND;"),
           {{"ID_CTE", Variant(id_cte)}});
}

// Does nothing unless the reply's situation is A. The row is found by r.id_documento, so the reply
// must already carry the CT-e's id, and dataAutorizacao must be text in the kMascara format.
void TF_eDoc_Nativo::setarSituacaoCTeAutorizado(const TRetornoManager& r) {
  if (r.situacao != QLatin1String("A")) return;
  Executar(QStringLiteral("Problemas ao setar a CTe para Autorizada"),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.CTE SET SITUACAO = 'A', DATA_AUTORIZACAO = TO_DATE(:DATA, ") + kMascara +
               QStringLiteral("), NUMERO_PROTOCOLO = :PROTOCOLO WHERE ID_CTE = :ID_CTE; COMMIT; END;"),
           {{"DATA", Variant(r.dataAutorizacao)}, {"PROTOCOLO", Variant(r.protocolo)}, {"ID_CTE", Variant(r.id_documento)}});
}

// The row is always set to C in replication mode. Only tipo "R", which aplicarSituacaoCTe passes,
// also runs CANCELAR_CTE and commits a second time.
void TF_eDoc_Nativo::setarSituacaoCTeCancelado(double id_cte, const QString&, const QString& tipo,
                                               const std::shared_ptr<TStringList>& pXmlCancelamento,
                                               const QString& pDataCancelamento) {
  // The XML column is named in the UPDATE only when there is text to store, so a cancellation
  // without XML leaves the column's content alone. The same flag picks the parameter list, which
  // keeps :XML from being bound when the statement does not contain it.
  const bool comXml = pXmlCancelamento && !pXmlCancelamento->Text().trimmed().isEmpty();
  Executar(QStringLiteral("Problemas ao setar a CTe Cancelado"),
           QStringLiteral("BEGIN\n") +
               EmReplicacao(QStringLiteral("    UPDATE TAVRO_FIS.CTE SET SITUACAO = 'C',") +
                            (comXml ? QStringLiteral(" XML_CANCELAMENTO = :XML,") : QString()) +
                            QStringLiteral(" DATA_CANCELAMENTO = TO_DATE(:DATA, ") + kMascara +
                            QStringLiteral(") WHERE ID_CTE = :ID_CTE;\n")) +
               (tipo == QLatin1String("R") ? QStringLiteral("  TAVRO_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'C');\n  COMMIT;\n")
                                           : QString()) +
               QStringLiteral("END;"),
           comXml ? nativo::comum::Parametros{{"XML", Variant(pXmlCancelamento->Text())},
                                              {"DATA", Variant(pDataCancelamento)},
                                              {"ID_CTE", Variant(id_cte)}}
                  : nativo::comum::Parametros{{"DATA", Variant(pDataCancelamento)}, {"ID_CTE", Variant(id_cte)}});
}

QString TF_eDoc_Nativo::validaRetornoCancelamentoCTe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                                     const QString& p_mensagem_cancelamento,
                                                     const QString& p_justificativa_cancelamento, double id_cte,
                                                     const QString& pDataCancelamento) {
  // Only codes 101 and 135 are taken as a cancellation. Any other code throws with the message
  // received, before the row is touched, so the CT-e keeps its situation.
  if (p_codigo_retorno_sefaz != QLatin1String("101") && p_codigo_retorno_sefaz != QLatin1String("135"))
    throw Exception(p_mensagem_cancelamento);
  Executar({},
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.CTE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO, "
                          "JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER), "
                          "DATA_CANCELAMENTO = TO_DATE(:DATA, ") +
               kMascara + QStringLiteral("), SITUACAO = 'C' WHERE ID_CTE = :ID_CTE; END;"),
           {{"PROTOCOLO", Variant(p_numero_protocolo)},
            {"JUSTIFICATIVA", Variant(p_justificativa_cancelamento)},
            {"DATA", Variant(pDataCancelamento)},
            {"ID_CTE", Variant(id_cte)}});
  exibirLog(QString(), clGreen);
  exibirLog(p_mensagem_cancelamento, clGreen);
  return p_codigo_retorno_sefaz;
}

// Copies the mode chosen on the form to the CT-e's row. For forms 5 and 2 each call stamps the
// contingency date afresh and stores the reason; for the others both columns are cleared, so an
// earlier contingency does not linger. validaOperacaoCTe has by then refused a send in these modes
// with a blank reason.
void TF_eDoc_Nativo::setarFormaEmissaoCTe(TCTe& cte) {
  const TFormaEmissao f = obterFormaEmissaoCTe();
  cte.descricaoFormaEmissao = f.descricao;
  // FS-DA and EPEC carry when and why the contingency began (the EPEC's event its justification).
  const bool fsda = f.codigo == 5 || f.codigo == 2;
  Executar(QStringLiteral("Problemas ao setar a forma de Emissão do CTe! "),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.CTE SET FORMA_EMISSAO = :FORMA, ") +
               (fsda ? QStringLiteral("CONTINGENCIA_DATA = SYSDATE, CONTINGENCIA_JUSTIFICATIVA = :MOTIVO")
                     : QStringLiteral("CONTINGENCIA_DATA = NULL, CONTINGENCIA_JUSTIFICATIVA = NULL")) +
               QStringLiteral(" WHERE ID_CTE = :ID_CTE; COMMIT; END;"),
           fsda ? nativo::comum::Parametros{{"FORMA", Variant(int(f.codigo))},
                                            {"MOTIVO", Variant(motivoContingencia())},
                                            {"ID_CTE", Variant(cte.id_cte)}}
                : nativo::comum::Parametros{{"FORMA", Variant(int(f.codigo))}, {"ID_CTE", Variant(cte.id_cte)}});
}

// Picks the state writer from the situation letter; a letter not listed leaves the row as it is. D
// is written only when digitacao is true. The resolve passes true. A send passes false, so a CT-e
// refused in the reply stays in P until it is resolved, apart from the EPEC case handled in
// transmitirCTe.
void TF_eDoc_Nativo::aplicarSituacaoCTe(const TRetornoManager& r, bool digitacao) {
  const QString& s = r.situacao;
  if (s == QLatin1String("A")) setarSituacaoCTeAutorizado(r);
  else if (s == QLatin1String("G")) setarSituacaoCTeDenegado(r.id_documento);
  else if (s == QLatin1String("C")) setarSituacaoCTeCancelado(r.id_documento, r.chaveAcesso, QStringLiteral("R"), r.XML, r.dataCancelamento);
  else if (s == QLatin1String("P")) setarSituacaoCTeProcessamento(r.id_documento);
  else if (s == QLatin1String("D") && digitacao) setarSituacaoCTeDigitacao(r.id_documento);
}

// The value comes from the CT-e's category. A CT-e that does not exist, or has no matching
// category, gives no row and counts as 0, the same as a null column.
double TF_eDoc_Nativo::documentoEmitidoForaSistemaCTe(double id_cte) {
  const Variant v = Valor(QStringLiteral("SELECT NVL(CT.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FROM TAVRO_FIS.CTE C, "
                                         "TAVRO_FIS.CATEGORIA_CTE CT WHERE C.ID_CTE = :ID_CTE AND CT.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE"),
                          {{"ID_CTE", Variant(id_cte)}});
  return VarIsNull(v) ? 0 : v.AsFloat();
}

// ------------------------------------------------------------------------------- checks

bool TF_eDoc_Nativo::validaOperacaoCTe(const QString& operacao) {
  // A failed check shows its box and clears ok, but the remaining checks still run, so the user
  // may see several warnings in one go. Any operation other than "E" is treated as a resolve.
  bool ok = true;
  auto aviso = [&](const QString& texto) {
    MessageDlg(texto, mtWarning, mbOK);
    ok = false;
  };
  const bool envio = operacao == QLatin1String("E");
  if (Vazia(Q_CTeSelecionado)) aviso(QStringLiteral("Atenção! Selecione um CTe para prosseguir! "));
  // The selection is read from CLAUSULA_IN under key 1, so the chosen ids must be there before
  // this runs. A send wants D and a resolve wants P, and both want the CT-e closed. With three
  // selected and one of them in P, a send counts 1 and is refused. The NVL makes a null situation
  // count as wrong too.
  const Variant errado = Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_FIS.CTE C\n"
                                              " WHERE C.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
                                              "   AND (NVL(C.SITUACAO, ' ') <> :SITUACAO OR NVL(C.FECHADO, 0) = 0)"),
                               {{"SITUACAO", Variant(envio ? QStringLiteral("D") : QStringLiteral("P"))}});
  if (!VarIsNull(errado) && errado.AsInteger() > 0)
    aviso(envio ? QStringLiteral("Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão resolver "
                                 "caso tenha CTe em Processamento.")
                : QStringLiteral("Atenção! Somente é permitido resolver CTe em Processamento!\rUtilize o botão enviar caso "
                                 "tenha CTe em Digitação."));
  // Every selected CT-e and every NF-e it carries (the issue's decision).
  if (Q_VerificaFat_NFe_CTe->Active() && !Q_VerificaFat_NFe_CTe->IsEmpty() && !Vazia(Q_CTeSelecionado)) {
    QStringList notadas;
    TQuery q;
    q.SetName(QStringLiteral("Q_buscaNotaporCte"));
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(edoc::sqlcte::kBuscaNotaporCte);
    // Collects each NF-e whose situation is not A, an empty one included, as a pair such as "CTe
    // 120 - NFe 4501". The list is gathered for both operations, but only a send warns about it.
    for (Q_CTeSelecionado->First(); !Q_CTeSelecionado->Eof(); Q_CTeSelecionado->Next()) {
      q.Close();
      q.ParamByName(QStringLiteral("ID_CTE")).SetValue(Q_CTeSelecionado->FieldByName(QStringLiteral("ID_CTE"))->Value());
      q.Open();
      for (q.First(); !q.Eof(); q.Next())
        if (CampoNativoCTe(&q, "SITUACAO") != QLatin1String("A"))
          notadas << QStringLiteral("CTe ") + CampoNativoCTe(Q_CTeSelecionado, "NUMERO_DOCUMENTO") + QStringLiteral(" - NFe ") +
                         CampoNativoCTe(&q, "NUMERO_DOCUMENTO");
    }
    // The loop leaves the selection at its end, so it is put back on the first row for the code
    // that reads it next.
    Q_CTeSelecionado->First();
    if (envio && !notadas.isEmpty())
      aviso(QStringLiteral("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \r") +
            notadas.join(u','));
  }
  const QString modo = obterFormaEmissaoCTe().descricao;
  if (envio && (modo == QLatin1String("FS-DA") || modo == QLatin1String("EPEC")) && motivoContingencia().trimmed().isEmpty())
    aviso(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
  return ok;
}

// ------------------------------------------------------------------------------- send

void TF_eDoc_Nativo::enviarCTe(TQuery* sel) {
  try {
    // The checks come before the log is cleared, so a refused send leaves the previous run's
    // messages on screen.
    if (!validaOperacaoCTe(QStringLiteral("E"))) return;
    RichProgresso->Lines()->Clear();
    TRetornoManager r;
    transmitirCTe(sel, r);
    exibirLog(QString(), clBlack);
    // The grid is reopened and ticked again on the error path as well, because CT-e sent before
    // the failure have already changed situation. averbarSeguroCTe is reached only when the
    // transmission ended without throwing.
    remarcaSelecaoCTe(sel);
    averbarSeguroCTe(sel);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    remarcaSelecaoCTe(sel);
    exibirLog(Mensagem(e), clRed);
  }
}

// A tag failure skips one CT-e and the loop goes on. An exception while building or sending ends
// the run, so the numbers after it are not sent. On return, retorno holds only the reply of the
// last CT-e sent.
void TF_eDoc_Nativo::transmitirCTe(TQuery* sel, TRetornoManager& retorno) {
  const bool viagem = !TabSheetCTe->TabVisible();
  TDBGrid* grade = viagem ? cxGridDBTViagem : cxGridDBTCTeAvulso;
  TQuery* q = viagem ? Q_Viagem : Q_Cte;
  // The grid's rows as drawn, groups expanded; each located in the selection by its number.
  std::vector<QString> numeros;
  // The numbers are gathered before anything is sent, which fixes the order as the user sees it.
  // Rows without a record number and rows not shown are left out. SetRecNo moves the grid query's
  // cursor.
  for (int i = 0; i < grade->ViewRowCount(); ++i) {
    const int rec = grade->ViewRowRecNo(i);
    if (rec <= 0 || !grade->RowShown(rec)) continue;
    q->SetRecNo(rec);
    numeros.push_back(CampoNativoCTe(q, "NUMERO_DOCUMENTO"));
  }
  const TFormaEmissao forma = obterFormaEmissaoCTe();
  for (const QString& numero : numeros) {
    // The search restarts from the top for each number, since the selection may be in a different
    // order from the grid. A grid row that is not in the selection runs to Eof and is skipped.
    sel->First();
    while (!sel->Eof() && CampoNativoCTe(sel, "NUMERO_DOCUMENTO") != numero) sel->Next();
    if (sel->Eof()) continue;
    TCTe cte;
    cte.id_cte = sel->FieldByName(QStringLiteral("ID_CTE"))->AsInteger();
    cte.chave_acesso = CampoNativoCTe(sel, "CHAVE_ACESSO");
    QStringList texto{QStringLiteral("Formato=tx2")};
    // Runs before any write, so a CT-e with bad fields stays in typing and can be corrected at
    // once.
    if (!validarTagsCTe(cte.chave_acesso, cte.id_cte)) continue;
    QString resposta;
    bool enviando = false;
    try {
      setarFormaEmissaoCTe(cte);
      setarSituacaoCTeProcessamento(cte.id_cte);
      // Must come before gerarTX2CTe, so that the text is built with the same key that is stored
      // on the row and later used to find the XML file.
      cte.chave_acesso = GuardarChaveCTe(cte.id_cte, cte.chave_acesso, spdCTe->TipoEmissao());
      gerarTX2CTe(cte);
      texto += cte.CTe->ToQStringList();
      exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" enviado a SEFAZ."), clBlack);
      exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" aguardando retorno da SEFAZ"), clBlack);
      const QString xml = spdCTe->GerarXMLporTX2(texto.join(QStringLiteral("\r\n")));
      const QString assinado = spdCTe->AssinarCT(xml);
      // Set only once the XML is built and signed. A failure up to here puts the CT-e back in
      // typing. From here on the outcome is uncertain, so it stays in P unless the component
      // reports that nothing was sent.
      enviando = true;
      resposta = spdCTe->EnviarCTSincrono(assinado);
      // Kept inside the try so that an exception answer ends the run like any other failure. As
      // enviando is already true, the row normally stays in P.
      validaException(resposta);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // Building, the component or an exception answer ends the whole run. What was refused
      // before it left (the builder, the schema, the signature) goes back to typing; what may
      // have reached the authority waits in P for Resolve.
      if (!enviando || dynamic_cast<const vendor::ENadaEnviado*>(&e)) setarSituacaoCTeDigitacao(cte.id_cte);
      throw Exception(Mensagem(e));
    }
    retorno = aplicarRespostaEnvioCTe(cte, resposta, forma.descricao);
    // A refused EPEC leaves nothing at the authority standing for the CT-e: back to typing in
    // the normal mode, to be mended and sent again. An EPEC already registered (573) keeps it
    // in process for Resolve.
    if (forma.codigo == kFormaEPEC && retorno.situacao == QLatin1String("D") && retorno.codigoRetorno != QLatin1String("573"))
      setarSituacaoCTeDigitacao(cte.id_cte);
  }
  // The authorised CT-e go to their takers.
  TQuery* s = selecionarCTe();
  // Reached whenever the loop finishes, even if each CT-e was skipped, but not after an exception.
  verificaSelecaoReenviarEmailCTe(s, true);
  gerenciaReenvioEmailsCte(selecionarCTe(), true);
}

// Reads the send's reply, stores the XML, updates the row and logs the result. An error here is
// logged and not thrown, so the caller's loop continues. If the reply cannot be read, the returned
// record is empty and the row stays in P.
TRetornoManager TF_eDoc_Nativo::aplicarRespostaEnvioCTe(const TCTe& cte, const QString& resposta, const QString& modo) {
  TRetornoManager r;
  try {
    TRetornoManager lido;
    LerRetornoProtocolo(resposta, lido);
    if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = cte.chave_acesso;
    const QString arquivo = QDir(spdCTe->DiretorioXmlTomadorServico()).filePath(cte.chave_acesso + QStringLiteral("-cte.xml"));
    // The file is named after the CT-e's own key, so it is used only when the reply is about that
    // key. The XML is stored on the row and also attached to the reply before that is interpreted.
    // If the file is missing or cannot be opened, the reply goes on without it.
    if (lido.chaveAcesso == cte.chave_acesso && QFile::exists(arquivo)) {
      QFile f(arquivo);
      if (f.open(QIODevice::ReadOnly)) {
        const QString xml = QString::fromUtf8(f.readAll());
        setarXmlCTe(cte.id_cte, xml);
        lido.XML = std::make_shared<TStringList>();
        lido.XML->SetText(xml);
      }
    }
    r = interpretarRetornoContingencia(cte.id_cte, lido, false, modo);
    // exibirRetornoCTe reads this field to show a CT-e in process under FS-DA in green instead of
    // red.
    r.descricaoFormaEmissao = modo;
    aplicarSituacaoCTe(r, false);
    exibirRetornoCTe(r);
    exibirLog(QString(), clBlack);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clRed);
  }
  return r;
}

// ------------------------------------------------------------------------------- resolve

void TF_eDoc_Nativo::resolverCTeFacade(TQuery* sel) {
  try {
    RichProgresso->Lines()->Clear();
    // Form 1 is required even though the CT-e may have been issued in EPEC, because
    // transmitirCTeEPEC has to send it in the normal mode.
    if (obterFormaEmissaoCTe().codigo != 1) {
      MessageDlg(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), mtWarning, mbOK);
      return;
    }
    if (!validaOperacaoCTe(QStringLiteral("R"))) return;
    // resolverCTe logs its own errors, EAbort excepted, so one CT-e that fails does not keep the
    // next ones from being resolved.
    for (sel->First(); !sel->Eof(); sel->Next()) {
      TRetornoManager r;
      resolverCTe(sel->FieldByName(QStringLiteral("ID_CTE"))->AsFloat(), CampoNativoCTe(sel, "CHAVE_ACESSO"), r);
      exibirLog(QString(), clBlack);
    }
    averbarSeguroCTe(sel);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    remarcaSelecaoCTe(sel);
    exibirLog(Mensagem(e), clRed);
  }
}

// Asks the authority first and then takes one of three paths: an EPEC not yet held there is
// transmitted, a pending answer is interpreted again, and a final one is applied as it stands. On
// an error in consulting, interpreting or applying, retorno keeps the value it came with.
void TF_eDoc_Nativo::resolverCTe(double id_cte, const QString& chave, TRetornoManager& retorno) {
  try {
    exibirLog(QStringLiteral("Consultando CTe ..."), clBlack);
    TRetornoManager r;
    consultarCTe(chave, r, id_cte);
    // A CT-e sent in EPEC that the authority does not hold yet is sent to it now.
    const Variant forma = Valor(QStringLiteral("SELECT NVL(FORMA_EMISSAO, 1) FROM TAVRO_FIS.CTE WHERE ID_CTE = :ID_CTE"),
                                {{"ID_CTE", Variant(id_cte)}});
    if (!VarIsNull(forma) && forma.AsInteger() == kFormaEPEC && r.situacao != QLatin1String("A") &&
        r.situacao != QLatin1String("C") && r.situacao != QLatin1String("G")) {
      transmitirCTeEPEC(id_cte, chave, retorno);
      return;
    }
    static const QStringList kPendentes = {QStringLiteral("P"), QString(), QStringLiteral("REGISTRADA"),
                                           QStringLiteral("ENVIADA"), QStringLiteral("REJEITADA")};
    // A pending or empty situation needs another interpretation. A final letter such as D skips it
    // and only gets a default text when the answer brought none.
    if (kPendentes.contains(r.situacao)) {
      exibirLog(QStringLiteral("Setando parâmetros ..."), clBlack);
      exibirLog(QStringLiteral("Resolvendo CTe..."), clBlack);
      TRetornoManager lido = r;
      // After the consultation, situacao holds a letter and codigoRetorno the authority's code,
      // while the interpretation expects the code in situacao. With P and 105, lido goes in with
      // situacao 105. The description is moved back in the same way.
      lido.situacao = r.codigoRetorno;
      lido.descricaoSituacao = r.descricaoRetorno;
      r = interpretarRetornoContingencia(id_cte, lido, false, QString());
    } else if (r.descricaoRetorno.isEmpty()) {
      r.descricaoRetorno = QStringLiteral("CTe Resolvido, faça as correções e transmita novamente");
    }
    exibirLog(QStringLiteral("Processando retorno..."), clBlack);
    // With true, a D answer returns the CT-e to typing, so it can be corrected and sent again.
    aplicarSituacaoCTe(r, true);
    exibirRetornoCTe(r);
    retorno = r;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clRed);
  }
}

void TF_eDoc_Nativo::transmitirCTeEPEC(double id_cte, const QString& chave, TRetornoManager& retorno) {
  TCTe cte;
  cte.id_cte = int(id_cte);
  const QString numero = VarToStr(Valor(QStringLiteral("SELECT NUMERO_DOCUMENTO FROM TAVRO_FIS.CTE WHERE ID_CTE = :ID_CTE"),
                                        {{"ID_CTE", Variant(id_cte)}}));
  // The signed CT-e the EPEC was made of goes unchanged when the component still keeps it;
  // else it is made again as in EPEC (emission type 4, the EPEC's key). Either goes in the
  // normal mode, to the state's authoriser.
  QString assinado;
  {
    // Restores the component's mode when the block ends, also when building or signing throws. The
    // member c must stay declared before antes, because antes is initialised from it.
    struct Modo {
      vendor::TComponenteCTe& c;
      vendor::TModoOperacaoCTe antes = c.ModoOperacao;
      ~Modo() { c.ModoOperacao = antes; }
    } modo{*spdCTe};
    spdCTe->ModoOperacao = vendor::TModoOperacaoCTe::moEPEC;
    // The mode has to be EPEC by this point, because TipoEmissao is read from the component and
    // decides which key is stored and looked for.
    cte.chave_acesso = GuardarChaveCTe(id_cte, chave, spdCTe->TipoEmissao());
    QFile guardado(QDir(spdCTe->DiretorioEnvio()).filePath(NomeDaChave(cte.chave_acesso) + QStringLiteral("-cte.xml")));
    // The size is tested first, so no file is opened under an incomplete key. If the file cannot
    // be opened, the CT-e is built and signed again in the else branch.
    if (NomeDaChave(cte.chave_acesso).size() == 44 && guardado.open(QIODevice::ReadOnly)) {
      assinado = QString::fromUtf8(guardado.readAll());
    } else {
      gerarTX2CTe(cte);
      QStringList texto{QStringLiteral("Formato=tx2")};
      texto += cte.CTe->ToQStringList();
      assinado = spdCTe->AssinarCT(spdCTe->GerarXMLporTX2(texto.join(QStringLiteral("\r\n"))));
    }
  }
  exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" enviado a SEFAZ."), clBlack);
  exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" aguardando retorno da SEFAZ"), clBlack);
  // Sent outside the block above, and so in the restored mode. An exception here goes up to
  // resolverCTe, which logs it; the row is not changed, and the CT-e can be resolved again.
  const QString resposta = spdCTe->EnviarCTSincrono(assinado);
  validaException(resposta);
  retorno = aplicarRespostaEnvioCTe(cte, resposta, obterFormaEmissaoCTe().descricao);
}

// Fills retorno with the normalised answer and, for an authorised CT-e, stores the XML. Failures
// of the component itself are not caught here and go to the caller.
void TF_eDoc_Nativo::consultarCTe(const QString& chave, TRetornoManager& retorno, double id_cte) {
  const QString resposta = spdCTe->ConsultarCT(chave);
  TRetornoManager lido;
  try {
    LerRetornoConsulta(resposta, lido);
    if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = chave;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // If the reader fails but the answer has a cStat, the main fields are cut out of the raw text.
    // Without one there is nothing to recover, and the original error goes on.
    if (!resposta.contains(QLatin1String("cStat"))) throw;
    lido = TRetornoManager{};
    // The opening tag is searched without its closing bracket, so an attribute does not prevent
    // the match. From "<cStat>100</cStat>" the cut gives ">100", and removing the bracket leaves
    // 100.
    lido.situacao = ExtrairTextoEntre(resposta, QStringLiteral("<cStat"), QStringLiteral("</cStat")).remove(u'>');
    lido.protocolo = ExtrairTextoEntre(resposta, QStringLiteral("<nProt"), QStringLiteral("</nProt")).remove(u'>');
    lido.chaveAcesso = ExtrairTextoEntre(resposta, QStringLiteral("<chNFe"), QStringLiteral("</chNFe")).remove(u'>');
    lido.descricaoSituacao = ExtrairTextoEntre(resposta, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo")).remove(u'>');
  }
  retorno = normalizarRetorno(lido, id_cte);
  // The authorised XML the component keeps for the key.
  const QString arquivo = QDir(spdCTe->DiretorioXmlTomadorServico()).filePath(chave + QStringLiteral("-cte.xml"));
  // The file is stored only for an authorised CT-e. If it does not exist or cannot be opened, the
  // column is not touched and the consultation still counts.
  if (retorno.situacao == QLatin1String("A") && QFile::exists(arquivo)) {
    QFile f(arquivo);
    if (f.open(QIODevice::ReadOnly)) setarXmlCTe(id_cte, QString::fromUtf8(f.readAll()));
  }
}

void TF_eDoc_Nativo::exibirRetornoCTe(const TRetornoManager& r) {
  const QString& s = r.situacao;
  const QString inicio = QStringLiteral("CTe: ") + r.numero_documento + QStringLiteral(" : Resultado: ");
  // A cancelled CT-e, or one in process under FS-DA, is an expected result, so it is shown in
  // green and without the code. The other lines carry the code before the text.
  if (s == QLatin1String("C") || (s == QLatin1String("P") && r.descricaoFormaEmissao == QLatin1String("FS-DA"))) {
    exibirLog(inicio + r.descricaoRetorno, clGreen);
    return;
  }
  const QString linha = inicio + r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno;
  const TColor cor = s == QLatin1String("A")                                                              ? clGreen
                     : s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G") ? clRed
                                                                                                      : clBlack;
  exibirLog(linha, cor);
}

// Reopens the visible grid's query to show the new situations and ticks the selected CT-e again.
// The ids are collected before the query is closed, and one no longer in the result is passed
// over. With a null or closed selection it only refreshes. Errors are logged and not thrown, as
// enviarCTe also calls it while handling one.
void TF_eDoc_Nativo::remarcaSelecaoCTe(TQuery* sel) {
  try {
    TQuery* grade = TabSheetCTe->TabVisible() ? Q_Cte : Q_Viagem;
    std::vector<Variant> ids;
    if (sel && sel->Active())
      for (sel->First(); !sel->Eof(); sel->Next()) ids.push_back(sel->FieldByName(QStringLiteral("ID_CTE"))->Value());
    grade->Close();
    grade->Open();
    for (const Variant& id : ids)
      if (grade->Locate(QStringLiteral("ID_CTE"), id, {})) {
        grade->Edit();
        grade->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
        grade->Post();
      }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clBlack);
  }
}

// A title click orders the grid's CT-e by that column (a second click reverses it), as the
// user's grid did; the ticks stay where the user left them, and the send follows that order.
void TF_eDoc_Nativo::ordenarGradeCTe(TDBGrid* grade, TColumn* coluna) {
  TQuery* q = grade == cxGridDBTCTeAvulso ? Q_Cte : Q_Viagem;
  if (!coluna || !q->Active() || coluna->FieldName() == QLatin1String("SEL")) return;
  // The ticks of all rows are saved before the query is closed, the zeros too, so that a row the
  // reopened query returns ticked can be cleared again.
  std::vector<std::pair<Variant, int>> marcas;
  for (q->First(); !q->Eof(); q->Next())
    marcas.emplace_back(q->FieldByName(QStringLiteral("ID_CTE"))->Value(), q->FieldByName(QStringLiteral("SEL"))->AsInteger());
  // These two strings mark a query already wrapped by an earlier click. They are used both to
  // build the text and to recognise it, so the inner query is taken out and wrapped anew, and
  // repeated clicks do not nest it deeper.
  static const QString kAbre = QStringLiteral("SELECT * FROM (\n"), kFecha = QStringLiteral("\n) G\n ORDER BY ");
  const QString sql = q->SQL().Text();
  QString interno = sql, ordem;
  if (sql.startsWith(kAbre)) {
    // The last occurrence is taken because the inner query could contain the same text. What
    // follows it is the current order, such as "NUMERO_DOCUMENTO ASC, ...".
    const qsizetype fim = sql.lastIndexOf(kFecha);
    interno = sql.mid(kAbre.size(), fim - kAbre.size());
    ordem = sql.mid(fim + kFecha.size());
  }
  const QString campo = coluna->FieldName().toUpper();
  // A first click on VALOR gives "VALOR ASC", the next finds that at the start and gives "VALOR
  // DESC", and a third goes back to ASC. The space before ASC keeps a column from matching another
  // whose name merely begins the same.
  const QString nova = ordem.startsWith(campo + QStringLiteral(" ASC")) ? campo + QStringLiteral(" DESC") : campo + QStringLiteral(" ASC");
  // The parameters are copied before the text is replaced and assigned again before Open, so the
  // reordered query runs with the same filter values.
  TParams parametros;
  for (const TParam& p : q->Params()) parametros.AddParam(p);
  q->Close();
  // The document number and the id follow as tie-breakers, so rows with equal values in the
  // clicked column keep a fixed order, which is also the order of sending.
  q->SQL().SetText(kAbre + interno.trimmed() + kFecha + nova + QStringLiteral(", NUMERO_DOCUMENTO, ID_CTE"));
  q->Params().AssignValues(parametros);
  q->Open();
  // Only rows whose tick differs from the reopened value are edited, which avoids needless posts.
  // Ids no longer in the result are skipped.
  for (const auto& [id, sel] : marcas)
    if (q->Locate(QStringLiteral("ID_CTE"), id, {}) && q->FieldByName(QStringLiteral("SEL"))->AsInteger() != sel) {
      q->Edit();
      q->FieldByName(QStringLiteral("SEL"))->SetAsInteger(sel);
      q->Post();
    }
  q->First();
}

// The document server's CT-e mode, offered to callers (the form itself does not ask): FS-DA
// there selects the box's second entry, shows the reason box and the server's environment.
QString TF_eDoc_Nativo::retornaModoCTe() {
  // The client is configured on first use, when no server address is set yet. A server error is
  // thrown by validaException before the answer is read or the form is changed.
  if (ServerURL.isEmpty()) configurarClienteEdoc();
  const QString r = cliente_->Get(edoc::kPrefixo + QStringLiteral("cte/modo?getconfig"));
  edoc::validaException(r, cliente_->delimitador());
  const edoc::TModoCTeServidor m = edoc::LerModoCTeServidor(r);
  // In normal mode the form is left as it is; the caption, the mode box and the reason box change
  // only in contingency.
  if (!m.contingencia) return QStringLiteral("NORMAL");
  lblAmbiente->SetCaption(m.ambiente == u'2' ? QStringLiteral("Homologação") : QStringLiteral("Produção"));
  comboModo->SetItemIndex(1);
  GroupBoxMotivoContingencia->SetVisible(true);
  return QStringLiteral("CONTINGENCIA");
}
