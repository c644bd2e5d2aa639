// What an authorised MDF-e still goes through on the MDF-e tab: the cancellation and the
// closure events through the component, a new driver through the document server, the
// observations of one in typing, the XML export and the e-mail to the parties of its documents.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>
#include <vector>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/edoc_control/U_eDocObservacao.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

using namespace nativo::comum;

namespace {

// The event's date and time (the server's clock in the issuer's state, with its offset) comes bound.
#define NATIVO_MDFE_EVENTO                                                                                    \
  "SELECT M.ID_MDFE, M.SITUACAO_MDFE, M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ, M.NUMERO_PROTOCOLO PROTOCOLO,\n" \
  "       M.NUMERO_PROTOCOLO, M.JUSTIFICATIVA_CANCELAMENTO,\n"                                              \
  "       CAST(:DATA_HORA_EVENTO AS VARCHAR2(25)) DATA_HORA_EVENTO,\n"                                        \
  "       (SELECT ES.FUSO_HORARIO FROM TAVRO_FIS.EMPRESA EM, TAVRO_MAT.ESTADO ES\n"                         \
  "         WHERE EM.CODIGO_EMPRESA = M.CODIGO_EMPRESA AND ES.UF = EM.UF) FUSO_HORARIO"

// The shared macro leaves its select list open, so each text adds its own columns and a FROM that
// must alias TAVRO_FIS.MDFE as M. DATA_CANCELAMENTO_MDFE comes out in the same mask that
// validaRetornoCancelamentoMDFe gives TO_DATE, so the fallback date can go back to the table
// unchanged.
const QString kCancelamentoMDFe =
    QStringLiteral(NATIVO_MDFE_EVENTO ", TO_CHAR(NVL(M.DATA_CANCELAMENTO, SYSDATE), 'DD/MM/YYYY HH24:MI:SS') DATA_CANCELAMENTO_MDFE\n"
                   "  FROM TAVRO_FIS.MDFE M\n WHERE M.ID_MDFE = :ID_MDFE");

// Read for two events: encerrarMDFe takes the closure date and the IBGE codes, while
// inserirCondutorMDFe needs just the situation, key, protocol and event time. The closure date has
// no time part, unlike the cancellation date above.
const QString kEncerramentoMDFe =
    QStringLiteral(NATIVO_MDFE_EVENTO ", TO_CHAR(NVL(M.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE,\n"
                   "       M.EMITENTE_UF_CODIGO_IBGE, M.EMITENTE_MUNICIPIO_CODIGO\n"
                   "  FROM TAVRO_FIS.MDFE M\n WHERE M.ID_MDFE = :ID_MDFE");
#undef NATIVO_MDFE_EVENTO

// The search over the suite's drivers, as the screen has always sent it.
const QString kPesquisaCondutor = QStringLiteral(
    "SELECT f.codigo_funcionario \"Código\",        e.cpf_cnpj \"CPF\",        f.nome \"Nome\"   FROM tavro_rh.funcionario f,"
    "        tavro_ven.entidade e   WHERE f.id_entidade = e.id_entidade   and   f.codigo_funcao in  (select "
    "c.codigo_funcao_motorista from tavro.config_tavro c)  ORDER BY f.codigo_funcionario  ");

// The employee's own name wins and the registry name fills in when it is null; either is cut at 60
// characters. The same row feeds both the request to the document server and the insert in
// gravarCondutorMDFe.
const QString kDadosCondutorMDFe = QStringLiteral(
    "SELECT E.ID_ENTIDADE, E.CPF_CNPJ, SUBSTR(NVL(F.NOME, E.NOME), 1, 60) NOME\n"
    "  FROM TAVRO_RH.FUNCIONARIO F, TAVRO_VEN.ENTIDADE E\n"
    " WHERE E.ID_ENTIDADE = F.ID_ENTIDADE\n"
    "   AND F.CODIGO_FUNCIONARIO = :CODIGO");

// The billing addresses of the parties of the manifest's documents and of its issuer, with the
// company's mail server.
const QString kMDFeEmail = QStringLiteral(
    "SELECT DISTINCT E.EMAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP, P.USUARIO_AUT_SMTP, P.SENHA_EMAIL\n"
    "  FROM TAVRO_VEN.ENTIDADE_EMAIL E, TAVRO_FIS.MDFE M, TAVRO_NFE.PARAMETROS P\n"
    " WHERE M.ID_MDFE = :ID_MDFE\n"
    "   AND P.CODIGO_EMPRESA = M.CODIGO_EMPRESA\n"
    "   AND E.TIPO_MAIL = 'FA'\n"
    "   AND E.ID_ENTIDADE IN (SELECT C.ID_DESTINATARIO FROM TAVRO_FIS.MDFE_DOCUMENTO D, TAVRO_FIS.CTE C\n"
    "                          WHERE D.ID_MDFE = M.ID_MDFE AND C.ID_CTE = D.ID_CTE\n"
    "                         UNION\n"
    "                         SELECT N.ID_ENTIDADE_DEST FROM TAVRO_FIS.MDFE_DOCUMENTO D, TAVRO_NFE.NOTA_FISCAL N\n"
    "                          WHERE D.ID_MDFE = M.ID_MDFE AND N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL\n"
    "                         UNION\n"
    "                         SELECT D.DESTINATARIO_ID_ENTIDADE FROM TAVRO_FIS.MDFE_DOCUMENTO D\n"
    "                          WHERE D.ID_MDFE = M.ID_MDFE AND D.ID_CTE IS NULL AND D.ID_NOTA_FISCAL IS NULL\n"
    "                         UNION\n"
    "                         SELECT EN.ID_ENTIDADE FROM TAVRO_VEN.ENTIDADE EN WHERE EN.CPF_CNPJ = M.EMITENTE_CNPJ)\n"
    " ORDER BY E.EMAIL");

// The literal 'mdf' travels as the TIPO column because btnObservacaoMDFeClick reads it from the
// row to tell the editor which kind of document it holds.
const QString kObservacoesMDFe = QStringLiteral(
    "SELECT 'mdf' TIPO, M.INFORMACAO_COMPLEMENTAR OBSERVACOES FROM TAVRO_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE");

// The ids of the selection's manifests, read before any of them is changed.
std::vector<double> Selecionados(TQuery* sel) {
  std::vector<double> ids;
  // The walk leaves the selection at its end, so callers go on by id and must not count on a
  // current row afterwards.
  for (sel->First(); !sel->Eof(); sel->Next()) ids.push_back(sel->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat());
  return ids;
}

// The caller owns the returned query, already open. The SQL text has to be set before the
// parameters, since ParamByName looks for names that come from that text, and the values have to
// be bound before Open.
std::unique_ptr<TQuery> AbreNativoMDFeEventos(const char* nome, const QString& sql, const Parametros& params) {
  auto q = std::make_unique<TQuery>();
  q->SetName(QString::fromLatin1(nome));
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  for (const auto& [n, v] : params) q->ParamByName(QString::fromLatin1(n)).SetValue(v);
  q->Open();
  return q;
}

// Q_CancelamentoMDFe or Q_EncerramentoMDFe of one manifest, its event time in the issuer's zone.
std::unique_ptr<TQuery> Evento(const char* nome, const QString& sql, double id) {
  // The state is fetched on its own because the main query receives the event time as a bound
  // parameter, so the zone has to be known before that query is opened.
  const Variant uf =
      Valor(QStringLiteral("SELECT EMITENTE_UF FROM TAVRO_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"), {{"ID_MDFE", Variant(id)}});
  return AbreNativoMDFeEventos(nome, sql,
                               {{"ID_MDFE", Variant(id)},
                                {"DATA_HORA_EVENTO", Variant(HoraEventoEstado(DataServidor(), VarToStr(uf)).Completa())}});
}

// The manager's database transaction when none is open, undone on every path but Confirma.
struct Transacao {
  // Stays null when no database of that name is found; Inicia then leaves propria false and the
  // other methods do nothing.
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  bool propria = false;
  void Inicia() {
    // Ownership is decided here. If a transaction is already open, propria stays false and neither
    // Confirma nor Desfaz touches it: the outcome belongs to whoever opened it.
    propria = db && !db->InTransaction();
    if (propria) db->StartTransaction();
  }
  void Confirma() {
    // InTransaction is asked again because code run in between may have ended the transaction, and
    // a commit without one must not be tried.
    if (propria && db->InTransaction()) db->Commit();
    // Dropping ownership turns the Desfaz of the destructor, or of a later catch, into a no-op
    // once the commit is done.
    propria = false;
  }
  void Desfaz() {
    if (propria && db->InTransaction()) db->Rollback();
    propria = false;
  }
  // Covers the exits that call neither method, such as an exception of a type the callers do not
  // catch.
  ~Transacao() { Desfaz(); }
};

// From the first row: the numbers whose letter is outside `letras` between the texts of a
// warning that aborts; an empty selection warns and aborts.
void Recusar(TQuery* sel, const QString& letras, const QString& antes, const QString& depois) {
  // Collects every refused number before warning, so the user sees them together. With letras "AE"
  // and rows 10 in A, 11 in C and 12 with no situation, the warning names "11,12" and the action
  // aborts.
  QStringList numeros;
  if (!Vazia(sel))
    for (sel->First(); !sel->Eof(); sel->Next()) {
      const QString s = Texto(sel, "SITUACAO_MDFE").left(1);
      // The empty test is needed because QString::contains answers true for an empty string, which
      // would let a row without a situation pass.
      if (s.isEmpty() || !letras.contains(s)) numeros << Texto(sel, "NUMERO_MDFE");
    }
  if (!numeros.isEmpty()) {
    MessageDlg(antes + numeros.join(u',') + depois, mtWarning, mbOK);
    Abort();
  }
  // An empty selection skips the loop and leaves numeros empty, so it arrives here and gets its
  // own message instead of a list with no numbers.
  if (Vazia(sel)) {
    MessageDlg(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "), mtWarning, mbOK);
    Abort();
  }
  // Callers get the selection back on its first row, not at the end where the loop left it.
  sel->First();
}

// The text goes to a neighbouring .tmp file first and takes the final name afterwards, so a
// failure to open for writing leaves an earlier file at caminho as it was. Content is written as
// UTF-8.
void GravarNativoMDFeEventos(const QString& caminho, const QString& texto) {
  QFile f(caminho + QStringLiteral(".tmp"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(caminho));
  f.write(texto.toUtf8());
  f.close();
  // QFile::rename refuses a target that already exists, so exporting the same manifest twice would
  // fail without this removal.
  QFile::remove(caminho);
  if (!QFile::rename(caminho + QStringLiteral(".tmp"), caminho))
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(caminho));
}

}  // namespace

// ------------------------------------------------------------------------------- cancellation

void TF_eDoc_Nativo::verificaSelecaoCancelamentoMDFe(TQuery* sel) {
  // Reset before the check, so the flag is zero even when Recusar aborts. Letters A and E pass
  // here, but cancelarEventoMDFe reads the situation again and goes on with A alone; a manifest in
  // E ends there with a warning.
  InfoCancelamento.reimprime = 0;
  Recusar(sel, QStringLiteral("AE"), QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) "),
          QStringLiteral(" pois somente é permitido o cancelamento de MDFe Autorizadas! "));
}

// The selection check and the question stand outside the try, so an abort or a "no" ends the
// action without a red log line. cancelarMDFe throws if FDialogoCancelamento is not set, so keep
// its call inside comDialogoCancelamento.
void TF_eDoc_Nativo::cancelarFacadeMDFe() {
  verificaSelecaoCancelamentoMDFe(selecionarMDFe());
  if (MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?"), mtConfirmation, mbYesNo) != mrYes) return;
  try {
    comDialogoCancelamento([this] { cancelarMDFe(selecionarMDFe()); });
  } catch (const EAbort&) {
    // An abort means the user has already been told or has given up, so it goes up untouched. This
    // handler has to stay ahead of the general one, which would log it as an error.
    throw;
  } catch (const std::exception& e) {
    remarcaSelecaoMDFe(selecionarMDFe());
    exibirLog(Mensagem(e), clRed);
  }
}

// One justification, typed once in the dialog, serves every selected manifest. Each is then
// handled in turn; an exception stops the loop, while a manifest that is no longer authorised just
// warns and lets the next one run.
void TF_eDoc_Nativo::cancelarMDFe(TQuery* sel) {
  if (!FDialogoCancelamento) throw Exception(QStringLiteral("O diálogo de cancelamento não foi criado."));
  // Clears the text of an earlier cancellation before the dialog is shown.
  FDialogoCancelamento->MemoJustificativaCancelamento->SetText(QString());
  FDialogoCancelamento->ShowModal();
  if (!vCancelamentoConfirmado) return;
  // The ids are copied before the first event because cancelling changes the very rows the
  // selection shows.
  const std::vector<double> ids = Selecionados(sel);
  for (double id : ids) cancelarEventoMDFe(id);
  remarcaSelecaoMDFe(sel);
}

void TF_eDoc_Nativo::cancelarEventoMDFe(double id) {
  auto q = Evento("Q_CancelamentoMDFe", kCancelamentoMDFe, id);
  // The situation comes fresh from the database, not from the selection on screen, which may be
  // stale. The test precedes the change to processing, so a refused manifest keeps its situation.
  if (q->IsEmpty() || Texto(q.get(), "SITUACAO_MDFE") != u"A") {
    MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"), mtWarning, mbOK);
    return;
  }
  // Committed by its own block: survives the rollback until Resolve asks again.
  setarSituacaoMDFeProcessamento(id);
  exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
  Transacao t;
  try {
    t.Inicia();
    exibirLog(QStringLiteral("Carregando dados Cancelamento..."), clBlack);
    exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
    // Trimmed once, so the text sent to the component and the text stored in the table are the
    // same.
    const QString justificativa = InfoCancelamento.justificativa.trimmed();
    const QString resposta =
        spdMDFe->CancelarMDFe(Texto(q.get(), "CHAVE_ACESSO"), Texto(q.get(), "PROTOCOLO"), justificativa,
                              Texto(q.get(), "DATA_HORA_EVENTO"), QStringLiteral("1"), Texto(q.get(), "FUSO_HORARIO"));
    TRetornoManager r;
    LerRetornoEvento(resposta, r);
    // The event's own code comes before the general return code, which counts only when the event
    // brought none. With situacao "135" the result is "135" whatever codigoRetorno holds; with
    // situacao empty and codigoRetorno "135" it is "135" too. The message follows the same rule,
    // chosen separately.
    const QString codigo = r.situacao.isEmpty() ? r.codigoRetorno : r.situacao;
    const QString texto = r.descricaoSituacao.isEmpty() ? r.descricaoRetorno : r.descricaoSituacao;
    // A reply without a cancellation date falls back to the one read with the query. Whichever is
    // used has to be in DD/MM/YYYY HH24:MI:SS, the mask of the update.
    const QString data = r.dataCancelamento.trimmed().isEmpty() ? Texto(q.get(), "DATA_CANCELAMENTO_MDFE") : r.dataCancelamento;
    // Throws for a refused event, which skips the commit and sends control to the rollback below.
    validaRetornoCancelamentoMDFe(r.protocoloCancelamento, codigo, texto, justificativa, id, data);
    t.Confirma();
  } catch (const EAbort&) {
    t.Desfaz();
    throw;
  } catch (const std::exception& e) {
    // Rolled back before the new exception leaves, so cancelarFacadeMDFe marks the selection again
    // and logs with no transaction of this event still open.
    t.Desfaz();
    throw Exception(Mensagem(e));
  }
}

// Records the cancellation when the reply accepts it and otherwise raises the reply's message as
// the error. A normal return therefore carries "135", and callers learn of a refusal by exception,
// not by comparing the result.
QString TF_eDoc_Nativo::validaRetornoCancelamentoMDFe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                                      const QString& p_mensagem_cancelamento,
                                                      const QString& p_justificativa_cancelamento, double id_mdfe,
                                                      const QString& pDataCancelamento) {
  if (p_codigo_retorno_sefaz != u"135") throw Exception(p_mensagem_cancelamento);
  // Protocol, justification, user, date and situation C go in a single UPDATE, so a manifest
  // cannot be left cancelled without its protocol. The block has no COMMIT and leaves that to the
  // caller's Transacao. TRIM(USER) is the user of the database session.
  Executar({},
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO, "
                          "JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER), "
                          "DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), SITUACAO_MDFE = 'C' "
                          "WHERE ID_MDFE = :ID_MDFE; END;"),
           {{"PROTOCOLO", Variant(p_numero_protocolo)},
            {"JUSTIFICATIVA", Variant(p_justificativa_cancelamento)},
            {"DATA", Variant(pDataCancelamento)},
            {"ID_MDFE", Variant(id_mdfe)}});
  exibirLog(QString(), clGreen);
  exibirLog(p_mensagem_cancelamento, clGreen);
  return p_codigo_retorno_sefaz;
}

// ------------------------------------------------------------------------------- closure

void TF_eDoc_Nativo::btnEncerraClick(TObject*) {
  if (abaMDFeAtiva()) encerrarFacade();
}

// Unlike the cancellation, no check of the whole selection comes first: encerrarMDFe judges each
// manifest by itself. The log is cleared and the buttons are disabled after the question, so a
// "no" changes nothing on screen.
void TF_eDoc_Nativo::encerrarFacade() {
  if (MessageDlg(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?"), mtConfirmation, mbYesNo) != mrYes) return;
  RichProgresso->Lines()->Clear();
  habilitaBotoes(false, false);
  // The destructor enables the buttons again however the method ends, including the abort that is
  // rethrown below. It is created after the buttons are disabled and past the early return.
  struct Reabilita {
    TF_eDoc_Nativo* f;
    ~Reabilita() { f->habilitaBotoes(true, false); }
  } reabilita{this};
  TQuery* sel = selecionarMDFe();
  try {
    encerrarMDFes(sel);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    remarcaSelecaoMDFe(sel);
    exibirLog(QString(), clRed);
    exibirLog(Mensagem(e), clRed);
  }
}

void TF_eDoc_Nativo::encerrarMDFes(TQuery* sel) {
  const std::vector<double> ids = Selecionados(sel);
  // Manifests closed before a failure stay closed; the exception leaves the loop and the remaining
  // ids are not tried.
  for (double id : ids) encerrarMDFe(id);
  remarcaSelecaoMDFe(sel);
}

// Closes one manifest in two stages: the closure request, checked and committed, then a
// consultation of the same key whose result sets the situation and is shown. Cancellation differs
// in that it records from the event's own reply.
void TF_eDoc_Nativo::encerrarMDFe(double id) {
  auto q = Evento("Q_EncerramentoMDFe", kEncerramentoMDFe, id);
  if (q->IsEmpty() || Texto(q.get(), "SITUACAO_MDFE") != u"A") {
    MessageDlg(QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"), mtWarning, mbOK);
    return;
  }
  exibirLog(QStringLiteral("Configurando Encerramento..."), clBlack);
  Transacao t;
  try {
    t.Inicia();
    exibirLog(QStringLiteral("Carregando dados Encerramento..."), clBlack);
    exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
    const QString chave = Texto(q.get(), "CHAVE_ACESSO");
    const QString resposta = spdMDFe->EncerrarMDFe(
        chave, Texto(q.get(), "NUMERO_PROTOCOLO"), Texto(q.get(), "DATA_HORA_EVENTO"), QStringLiteral("1"),
        Texto(q.get(), "DATA_ENCERRAMENTO_MDFE"), Texto(q.get(), "EMITENTE_UF_CODIGO_IBGE"),
        Texto(q.get(), "EMITENTE_MUNICIPIO_CODIGO"), Texto(q.get(), "FUSO_HORARIO"), QString());
    // Checked before the commit and the consultation, so an error reply goes to the handler and
    // the manifest is not marked as closed.
    validaException(resposta);
    exibirLog(QStringLiteral("Processando retorno..."), clBlack);
    // The transaction ends here, so the consultation and the change of situation run outside it.
    // If one of them throws, the Desfaz in the handler finds propria false and undoes nothing.
    t.Confirma();
    TRetornoManager r;
    consultarMDFe(chave, r, id);
    // The access key has 44 digits, with the document number in the nine that start at zero-based
    // index 25, after state, year and month, CNPJ, model and series. Leading zeros are kept, as in
    // "000000123".
    r.numero_documento = chave.mid(25, 9);
    setarSituacaoMDFeEncerrado(r);
    exibirRetornoMDFe(r);
  } catch (const EAbort&) {
    t.Desfaz();
    throw;
  } catch (const std::exception& e) {
    MessageDlg(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em vermelho no "
                              "campo \"Progresso\" !"),
               mtError, mbOK);
    t.Desfaz();
    // The text goes up to encerrarFacade, which writes it in red in the progress box, the place
    // the dialog above tells the user to look.
    throw Exception(Mensagem(e));
  }
}

// ------------------------------------------------------------------------------- new driver

void TF_eDoc_Nativo::btnInserirCondutorClick(TObject*) { inserirCondutorMDFe(); }

// Hands back the code of the chosen driver. The caller has to test for null and empty before using
// it, as inserirCondutorMDFe does to end quietly.
Variant TF_eDoc_Nativo::pesquisarCondutorMDFe() {
  if (!F_PesquisaGlobal5) throw Exception(QStringLiteral("A pesquisa de condutores não está disponível."));
  return F_PesquisaGlobal5->Open(kPesquisaCondutor, 1, 2, 3, pgWordSearch);
}

// One driver is chosen and read once, then added to each selected manifest, every one with its own
// request, insert and transaction. What was done for earlier manifests is not undone when a later
// one fails.
void TF_eDoc_Nativo::inserirCondutorMDFe() {
  TQuery* sel = selecionarMDFe();
  const Variant codigo = pesquisarCondutorMDFe();
  if (VarIsNull(codigo) || VarIsEmpty(codigo)) return;
  auto condutor = AbreNativoMDFeEventos("Q_DadosCondutorMDFe", kDadosCondutorMDFe, {{"CODIGO", codigo}});
  exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."), clBlack);
  if (condutor->IsEmpty()) {
    exibirLog(QStringLiteral("Condutor ") + VarToStr(codigo) + QStringLiteral("não localizado..."), clRed);
    return;
  }
  const std::vector<double> ids = Selecionados(sel);
  for (double id : ids) {
    auto q = Evento("Q_EncerramentoMDFe", kEncerramentoMDFe, id);
    // A manifest in another situation ends the whole run here, where cancellation and closure
    // would go on to the next. With ids 5 and 7 authorised and 6 not, 5 receives the driver, 6
    // gives the warning and 7 is not tried.
    if (q->IsEmpty() || Texto(q.get(), "SITUACAO_MDFE") != u"A") {
      MessageDlg(QStringLiteral("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!"),
                 mtWarning, mbOK);
      RichProgresso->Lines()->Clear();
      return;
    }
    Transacao t;
    try {
      t.Inicia();
      configurarClienteEdoc();
      // Each value is encoded: a "&" in a name cannot cut the line.
      TStringList campos;
      // All the fields go as a single list entry, already joined by "&". The CPF is the one
      // database value not encoded, since nothing but digits is left in it: "123.456.789-09" goes
      // as "12345678909".
      campos.Add(QStringLiteral("ChaveNota=") + edoc::CodificaURL(Texto(q.get(), "CHAVE_ACESSO")) + QStringLiteral("&DHEvento=") +
                 edoc::CodificaURL(Texto(q.get(), "DATA_HORA_EVENTO")) + QStringLiteral("&NumProtocolo=") +
                 edoc::CodificaURL(Texto(q.get(), "NUMERO_PROTOCOLO")) +
                 QStringLiteral("&SequenciaEvento=1&Documento=ICO&NomeCondutor=") +
                 edoc::CodificaURL(Texto(condutor.get(), "NOME")) + QStringLiteral("&CPFCondutor=") +
                 // The event's CPF is its eleven digits, whatever mask the registry keeps.
                 Texto(condutor.get(), "CPF_CNPJ").remove(QRegularExpression(QStringLiteral("[^0-9]"))));
      // The reply is checked before the insert, so a driver the server refused is not recorded in
      // the manifest.
      validaException(Cliente().Post(edoc::kPrefixo + QStringLiteral("mdfe/inccond"), campos));
      gravarCondutorMDFe(condutor.get(), id);
      t.Confirma();
    } catch (const EAbort&) {
      t.Desfaz();
      throw;
    } catch (const std::exception& e) {
      t.Desfaz();
      throw Exception(Mensagem(e));
    }
  }
}

// Stores the CPF as the registry has it, mask included, while the request carried bare digits. It
// relies on the condutor query standing on its row, and on the caller's Transacao for the commit.
void TF_eDoc_Nativo::gravarCondutorMDFe(TQuery* condutor, double id) {
  Executar(QStringLiteral("Problemas ao inserir o condutor no MDFe!"),
           QStringLiteral("BEGIN INSERT INTO TAVRO_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF) "
                          "VALUES (TAVRO_FIS.SQ_MDFE_MOTORISTA.NEXTVAL, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF); END;"),
           {{"ID_MDFE", Variant(id)},
            {"ID_ENTIDADE", condutor->FieldByName(QStringLiteral("ID_ENTIDADE"))->Value()},
            {"NOME", Variant(Texto(condutor, "NOME"))},
            {"CPF", Variant(Texto(condutor, "CPF_CNPJ"))}});
}

// ------------------------------------------------------------------------------- observations

void TF_eDoc_Nativo::verificaSelecaoObservacaoMDFe(TQuery* sel) {
  if (Vazia(sel)) {
    MessageDlg(QStringLiteral("Selecione um mdfe para prosseguir!"), mtWarning, mbOK);
    Abort();
  }
  // Every row has to be in situation D; a single one in another refuses the whole selection. The
  // rewind after the loop matters because btnObservacaoMDFeClick takes its manifest from the
  // current row.
  for (sel->First(); !sel->Eof(); sel->Next())
    if (Texto(sel, "SITUACAO_MDFE") != u"D") {
      MessageDlg(QStringLiteral("Somente é permitido alterar observações de MDFe em digitaçao!"), mtWarning, mbOK);
      Abort();
    }
  sel->First();
}

void TF_eDoc_Nativo::btnObservacaoMDFeClick(TObject*) {
  TQuery* sel = selecionarMDFe();
  verificaSelecaoObservacaoMDFe(sel);
  TQuery q;
  q.SetName(QStringLiteral("Q_Observacoes"));
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(kObservacoesMDFe);
  // Edits stay in the client's cache until they are applied, so typing in the editor does not
  // write to the table at once. This has to be set before Open.
  q.SetCachedUpdates(true);
  // With several manifests selected, the observations opened are those of the first row, where the
  // check left the cursor.
  q.ParamByName(QStringLiteral("ID_MDFE")).SetValue(sel->FieldByName(QStringLiteral("ID_MDFE"))->Value());
  q.Open();
  TDataSource fonte;
  fonte.SetDataSet(&q);
  TQuery* nfe = selecionarNFe();
  // The editor keeps pointers to q and fonte, which live on this stack. Declared after them, it is
  // destroyed first; moving it above them would leave it with dangling pointers.
  std::unique_ptr<TF_eDocObservacao> editor(new TF_eDocObservacao(this));
  editor->prc_set_situacaoDocumento(Vazia(nfe) ? QString() : Texto(nfe, "SITUACAO"));
  editor->prc_set_tipoObservacao(Texto(&q, "TIPO"));
  editor->prc_set_database(&q.Database());
  editor->prc_set_dsObservacoes(&fonte);
  editor->prc_set_telaEdoc(this);
  editor->ShowModal();
}

// ------------------------------------------------------------------------------- export and e-mail

void TF_eDoc_Nativo::verificaSelecaoExportaXMLMDFe(TQuery* sel) {
  // Cancelled manifests may be exported as well as authorised ones, hence the C beside the A.
  Recusar(sel, QStringLiteral("AC"), QStringLiteral("O(s) MDFe(s) "),
          QStringLiteral(" selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes Autorizados ou "
                         "Cancelados! "));
}

void TF_eDoc_Nativo::gravaArquivoXmlMDFe(const QString& nome, const QString& pasta, const QString& xml) {
  exibirLog(QStringLiteral("Recuperando XML"), clBlack);
  try {
    // Run before anything is written, so an error message received in place of the document does
    // not end up in an .xml file.
    validaException(xml);
    const QString arquivo = NomeDaChave(nome);
    if (arquivo.isEmpty()) throw Exception(QStringLiteral("O MDF-e não tem chave de acesso."));
    GravarNativoMDFeEventos(QDir(pasta).filePath(arquivo + QStringLiteral(".xml")), xml);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // The same text is shown and rethrown, so the caller's sequence stops too. Buttons are enabled
    // here because control leaves by exception.
    const QString texto = QStringLiteral("Problemas ao exportar XML!\r") + Mensagem(e);
    MessageDlg(texto, mtError, mbOK);
    habilitaBotoes(true, false);
    throw Exception(texto);
  }
}

void TF_eDoc_Nativo::verificaSelecaoReenviarEmailMDFe(TQuery* sel, bool pEnviandoAposAutorizacao) {
  // Right after an authorisation no warning or abort is wanted; gerenciaReenvioEmailsMDFe skips
  // the rows that are not authorised instead.
  if (pEnviandoAposAutorizacao) return;
  Recusar(sel, QStringLiteral("A"), QStringLiteral("Para a(s) mdfe(s) "),
          QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de MDFes "
                         "Autorizadas! "));
}

void TF_eDoc_Nativo::gerenciaReenvioEmailsMDFe(TQuery* sel, bool pEnviandoAposAutorizacao) {
  if (Vazia(sel)) return;
  for (sel->First(); !sel->Eof(); sel->Next()) {
    // In the automatic run a refused manifest among authorised ones is passed over in silence. A
    // requested resend has no filter here and depends on verificaSelecaoReenviarEmailMDFe having
    // run first.
    if (pEnviandoAposAutorizacao && Texto(sel, "SITUACAO_MDFE") != u"A") continue;
    enviarEmailMDFe(Texto(sel, "CHAVE_ACESSO"), sel->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat(),
                    sel->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat(), Texto(sel, "NUMERO_MDFE"),
                    Texto(sel, "ARQUIVO_MDFE"), !pEnviandoAposAutorizacao);
  }
}

// Writes the XML and the PDF once in the temporary folder, then sends both to each address in a
// separate message. With no address found the loop does not run and nothing is sent. The company
// code is accepted but not used, since the query reaches the company through the manifest.
void TF_eDoc_Nativo::enviarEmailMDFe(const QString& chave, double id, double, const QString& numero, const QString& xml,
                                     bool exibir) {
  // A reference to the component's own settings, not a copy: whatever is set here remains there
  // after the method ends.
  vendor::TEmailSettings& s = spdMDFe->EmailSettings;
  try {
    // The folder and the name are joined directly, so GetNomeDiretorioTemp has to return a path
    // that already ends in a separator.
    const QString base = GetNomeDiretorioTemp() + NomeDaChave(chave);
    const QString arquivoXml = base + QStringLiteral(".xml"), pdf = base + QStringLiteral(".pdf");
    GravarNativoMDFeEventos(arquivoXml, xml);
    spdMDFe->ExportarMDFe(xml, QString(), pdf, 1);
    if (exibir) {
      exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
      exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
    }
    auto q = AbreNativoMDFeEventos("Q_MDFeEmail", kMDFeEmail, {{"ID_MDFE", Variant(id)}});
    for (q->First(); !q->Eof(); q->Next()) {
      if (exibir) exibirLog(QStringLiteral("Enviando email..."), clBlack);
      const QString endereco = Texto(q.get(), "EMAIL");
      s.ServidorSmtp = Texto(q.get(), "SERVIDOR_SMTP");
      s.Porta = q->FieldByName(QStringLiteral("PORTA_SMTP"))->AsInteger();
      s.EmailRemetente = Texto(q.get(), "EMAIL_REMETENTE");
      s.Usuario = Texto(q.get(), "USUARIO_AUT_SMTP");
      s.Senha = Texto(q.get(), "SENHA_EMAIL");
      s.EmailDestinatario = endereco;
      // Copies left in the shared settings by an earlier message would otherwise receive this
      // manifest too.
      s.CC.clear();
      s.CCo.clear();
      s.Assunto = QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais");
      s.Mensagem = QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais");
      spdMDFe->EnviaEmailXMLMDFe(arquivoXml, pdf, endereco);
      // The password is filled in for each send and wiped right after it; both handlers wipe it as
      // well, so it does not linger in the component after a failure.
      s.Senha.clear();
      if (exibir) {
        exibirLog(QStringLiteral("Recuperando retorno..."), clBlack);
        exibirLog(QStringLiteral("! MDFe: ") + numero + QStringLiteral(" ! Destinatário :") + endereco, clGreen);
      }
    }
  } catch (const EAbort&) {
    s.Senha.clear();
    throw;
  } catch (const std::exception& e) {
    // The error is not rethrown: the remaining addresses of this manifest are dropped, but
    // gerenciaReenvioEmailsMDFe goes on to the next one. In the automatic run exibir is false, so
    // the failure leaves no line in the log.
    s.Senha.clear();
    habilitaBotoes(true, false);
    if (exibir) exibirLog(Mensagem(e), clRed);
  }
}
