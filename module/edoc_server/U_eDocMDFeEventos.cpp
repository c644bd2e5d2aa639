// What an authorised MDF-e still goes through on its page: the closure at the end of the trip,
// a new driver, the cancellation with the manager's dialog, the e-mail to the parties of its
// documents and the XML export; and the observations of one in typing.
#include "module/edoc_server/U_eDoc.h"

#include <QRegularExpression>
#include <memory>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/framework/U_TAVRO.h"
#include "module/edoc_server/U_eDocCancelamento.h"
#include "module/edoc_server/U_eDocMDFeLeitor.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using edocbd::Transacao;

// The event's date and time: the server's clock in the issuer's state with its offset, bound.
const QString kDataHoraEvento = QStringLiteral("CAST(:DATA_HORA_EVENTO AS VARCHAR2(25)) DATA_HORA_EVENTO");

// Joined from kDataHoraEvento while the program starts. Such constants are built in the order they
// are written, so kDataHoraEvento has to stay above this one and the closure query, or they would
// be joined from a string that is not yet constructed. Both :ID_MDFE and :DATA_HORA_EVENTO need a
// value before it opens; EventoMDFeEventos binds the two.
const QString kCancelamentoMDFeMDFeEventos = QStringLiteral(
    "SELECT M.ID_MDFE, M.JUSTIFICATIVA_CANCELAMENTO, M.DATA_CANCELAMENTO, M.SITUACAO_MDFE, M.CHAVE_ACESSO,\n"
    "       M.EMITENTE_CNPJ CNPJ, NVL(M.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_MDFE,\n       ") +
    kDataHoraEvento + QStringLiteral("\n  FROM TAVRO_FIS.MDFE M\n WHERE M.ID_MDFE = :ID_MDFE");

// The closure place is always the issuer's state and town.
const QString kEncerramentoMDFeMDFeEventos = QStringLiteral(
    "SELECT M.ID_MDFE, M.DATA_ENCERRAMENTO, M.SITUACAO_MDFE, M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ,\n       ") +
    kDataHoraEvento + QStringLiteral(
    ",\n       TO_CHAR(NVL(M.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE, M.NUMERO_PROTOCOLO,\n"
    "       M.EMITENTE_UF_CODIGO_IBGE, M.EMITENTE_MUNICIPIO_CODIGO\n"
    "  FROM TAVRO_FIS.MDFE M\n WHERE M.ID_MDFE = :ID_MDFE");

// The staff of the suite's driver function, for the search.
const QString kCondutores = QStringLiteral(
    "SELECT F.CODIGO_FUNCIONARIO \"Código\", E.CPF_CNPJ \"CPF\", E.NOME \"Nome\"\n"
    "  FROM TAVRO_RH.FUNCIONARIO F, TAVRO_VEN.ENTIDADE E\n"
    " WHERE E.ID_ENTIDADE = F.ID_ENTIDADE\n"
    "   AND F.CODIGO_FUNCAO = (SELECT MAX(C.CODIGO_FUNCAO_MOTORISTA) FROM TAVRO.CONFIG_TAVRO C)");

// The name is cut to 60 characters here, so the event sent to the server and the row written by
// gravarCondutorMDFe carry the same shortened text.
const QString kDadosCondutorMDFeMDFeEventos = QStringLiteral(
    "SELECT F.CODIGO_FUNCIONARIO, E.ID_ENTIDADE, SUBSTR(E.NOME, 1, 60) NOME, E.CPF_CNPJ\n"
    "  FROM TAVRO_RH.FUNCIONARIO F, TAVRO_VEN.ENTIDADE E\n"
    " WHERE E.ID_ENTIDADE = F.ID_ENTIDADE\n"
    "   AND F.CODIGO_FUNCIONARIO = :CODIGO_FUNCIONARIO");

// The billing addresses of the parties of the manifest's documents and of its issuer.
const QString kMDFeEmailMDFeEventos = QStringLiteral(
    "SELECT DISTINCT E.EMAIL\n"
    "  FROM TAVRO_VEN.ENTIDADE_EMAIL E\n"
    " WHERE E.TIPO_MAIL = 'FA'\n"
    "   AND E.ID_ENTIDADE IN (SELECT C.ID_DESTINATARIO FROM TAVRO_FIS.MDFE_DOCUMENTO D, TAVRO_FIS.CTE C\n"
    "                          WHERE D.ID_MDFE = :ID_MDFE AND C.ID_CTE = D.ID_CTE\n"
    "                         UNION\n"
    "                         SELECT N.ID_ENTIDADE_DEST FROM TAVRO_FIS.MDFE_DOCUMENTO D, TAVRO_NFE.NOTA_FISCAL N\n"
    "                          WHERE D.ID_MDFE = :ID_MDFE AND N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL\n"
    "                         UNION\n"
    "                         SELECT D.DESTINATARIO_ID_ENTIDADE FROM TAVRO_FIS.MDFE_DOCUMENTO D\n"
    "                          WHERE D.ID_MDFE = :ID_MDFE AND D.ID_CTE IS NULL AND D.ID_NOTA_FISCAL IS NULL\n"
    "                         UNION\n"
    "                         SELECT EN.ID_ENTIDADE FROM TAVRO_FIS.MDFE M, TAVRO_VEN.ENTIDADE EN\n"
    "                          WHERE M.ID_MDFE = :ID_MDFE AND EN.CPF_CNPJ = M.EMITENTE_CNPJ)\n"
    " ORDER BY E.EMAIL");

// Only shows the text and comes back. The caller has to return or call Abort itself to stop the
// work.
void AvisoMDFeEventos(const QString& texto) { MessageDlg(texto, mtWarning, mbOK); }

// Hands back a string of its own, so a caller may trim or strip it, as inserirCondutorMDFe does
// with the CPF, without changing the row in the dataset.
QString TextoMDFeEventos(const TDataSet& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }

// Gives the caller an open query that it owns; the query is freed when the pointer goes out of
// scope, on an exception too. The text is set before the parameters, which are looked up by their
// name in it without the colon, and all of them are bound before Open.
std::unique_ptr<TQuery> AbreMDFeEventos(const char* nome, const QString& sql, edocbd::Parametros params) {
  auto q = std::make_unique<TQuery>();
  q->SetName(QString::fromLatin1(nome));
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  for (const auto& [n, v] : params) q->ParamByName(QString::fromLatin1(n)).SetValue(v);
  q->Open();
  return q;
}

// Q_CancelamentoMDFe or Q_EncerramentoMDFe of one manifest, its event time in the issuer's zone.
std::unique_ptr<TQuery> EventoMDFeEventos(const char* nome, const QString& sql, double id_mdfe) {
  // The state is read on its own first, because the event time bound into the second query depends
  // on it.
  const Variant uf = edocbd::Valor(QStringLiteral("SELECT EMITENTE_UF FROM TAVRO_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"),
                                   {{"ID_MDFE", Variant(id_mdfe)}});
  // The server's date is turned into the issuer's local time when the query opens, so each call
  // carries a fresh event time. A caller should open one query for each event and not keep it for
  // a later one.
  return AbreMDFeEventos(nome, sql,
                         {{"ID_MDFE", Variant(id_mdfe)},
                          {"DATA_HORA_EVENTO", Variant(HoraEventoEstado(DataServidor(), VarToStr(uf)).Completa())}});
}

// The NUMERO_MDFE of the rows a check refuses, from the first row or from the current one.
QString Recusadas(TQuery& q, bool doInicio, const std::function<bool(const QString&)>& aceita, int* linhas = nullptr) {
  // Walks the rows once and collects the numbers of those whose situation fails the check. With
  // rows 10 (A), 11 (D), 12 (A) and 13 (C) and a check that takes only A, the result is "11,13"
  // and linhas is 4. An empty result means that no row was refused, which is also the case when
  // there were no rows, so callers test for an empty selection separately.
  QStringList lista;
  int n = 0;
  // Without the rewind, rows before the current one are neither checked nor counted. The walk
  // leaves the query past its last row either way, so whoever reads a row afterwards has to call
  // First again.
  if (doInicio) q.First();
  for (; !q.Eof(); q.Next()) {
    ++n;
    if (!aceita(TextoMDFeEventos(q, "SITUACAO_MDFE"))) lista << TextoMDFeEventos(q, "NUMERO_MDFE");
  }
  if (linhas) *linhas = n;
  return lista.join(u',');
}

}  // namespace

// ------------------------------------------------------------------------------- the page's buttons

void TF_eDoc::criarBotoesMDFe() {
  TPanel* painel = edoctela::Painel(this, TabSheetMDFe, "PanelBotoesMDFe", alTop, 36);
  btnInserirCondutor = edoctela::Botao(this, painel, "btnInserirCondutor", QStringLiteral("Inserir Condutor"), 8, 5, 130);
  btnObservacaoMDFe = edoctela::Botao(this, painel, "btnObservacaoMDFe", QStringLiteral("Observações"), 144, 5, 110);
  btnInserirCondutor->OnClick = [this](TObject* s) { btnInserirCondutorClick(s); };
  btnObservacaoMDFe->OnClick = [this](TObject* s) { btnObservacaoMDFeClick(s); };
  // This button is only wired here, not created, so it has to exist before this method runs.
  btnEncerra->OnClick = [this](TObject* s) { btnEncerraClick(s); };
}

// ------------------------------------------------------------------------------- closure

void TF_eDoc::btnEncerraClick(TObject*) { encerrarFacade(); }

// Runs the whole closure from the button: confirmation, buttons locked, every selected manifest in
// turn, buttons released. An ordinary error ends here as red lines in the progress box, while an
// EAbort goes on to the caller without being logged.
void TF_eDoc::encerrarFacade() {
  if (!abaMDFeAtiva()) return;
  if (MessageDlg(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?"), mtConfirmation, mbYesNo) != mrYes) return;
  // Releases the buttons from its destructor, so they come back after success, an error or an
  // EAbort alike. It is declared after the confirmation, so answering No leaves the buttons as
  // they were.
  struct Religa {
    TF_eDoc* f;
    ~Religa() { f->habilitaBotoes(true, false); }
  } religa{this};
  try {
    RichProgresso->Lines()->Clear();
    habilitaBotoes(false, false);
    encerrarMDFeSelecionados(selecionarMDFe());
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // An error skips the restore at the end of encerrarMDFeSelecionados, so it is done here. The
    // selection is asked for again because the one passed in the try block is out of reach.
    restaurarSelecaoMDFe(selecionarMDFe());
    exibirLog(QString(), clRed);
    exibirLog(e.Message(), clRed);
  }
}

// A manifest that is not in situation A only gives a warning and the loop goes on to the next. An
// exception from encerrarMDFe ends the batch: the manifests already closed stay closed and the
// remaining ones are not tried.
void TF_eDoc::encerrarMDFeSelecionados(TQuery* selecao) {
  // Asked once for the whole batch and before the first event, so an exception from it stops the
  // work while no manifest has been touched.
  consultarStatusMDFe();
  for (selecao->First(); !selecao->Eof(); selecao->Next())
    encerrarMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat());
  restaurarSelecaoMDFe(selecao);
}

void TF_eDoc::encerrarMDFe(double id_mdfe) {
  // The situation is read again from the table for each manifest and not taken from the selection,
  // which may have been opened some time before.
  auto q = EventoMDFeEventos("Q_EncerramentoMDFe", kEncerramentoMDFeMDFeEventos, id_mdfe);
  if (q->IsEmpty() || TextoMDFeEventos(*q, "SITUACAO_MDFE") != QLatin1String("A")) {
    AvisoMDFeEventos(QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"));
    return;
  }
  // Declared outside the try so that both handlers can undo it.
  Transacao t;
  try {
    exibirLog(QStringLiteral("Configurando Encerramento..."), clBlack);
    t.Inicia();
    const QString chave = TextoMDFeEventos(*q, "CHAVE_ACESSO");
    TStringList campos;
    // The whole form is one string with the fields joined by "&", added as a single item:
    // ChaveNota=...&DHEvento=...&NumProtocolo=... and so on. The values come from the query and
    // are not encoded, so a field that holds typed text would need edoc::CodificaURL, as the
    // driver's name has.
    campos.Add(QStringLiteral("ChaveNota=") + chave + QStringLiteral("&DHEvento=") + TextoMDFeEventos(*q, "DATA_HORA_EVENTO") +
               QStringLiteral("&NumProtocolo=") + TextoMDFeEventos(*q, "NUMERO_PROTOCOLO") + QStringLiteral("&SequenciaEvento=1") +
               QStringLiteral("&DataEncerramento=") + TextoMDFeEventos(*q, "DATA_ENCERRAMENTO_MDFE") +
               QStringLiteral("&CodUfEncerramento=") + TextoMDFeEventos(*q, "EMITENTE_UF_CODIGO_IBGE") +
               QStringLiteral("&CodMunicipioEncerramento=") + TextoMDFeEventos(*q, "EMITENTE_MUNICIPIO_CODIGO"));
    exibirLog(QStringLiteral("Carregando dados Encerramento..."), clBlack);
    exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
    const QString resposta = cliente_->Post(edoc::kPrefixo + QStringLiteral("mdfe/encerra"), campos);
    // Has to come before Confirma: an exception raised for the answer goes straight to the
    // handlers and the transaction is undone.
    edoc::validaException(resposta, cliente_->delimitador());
    exibirLog(resposta.trimmed(), clRed);
    exibirLog(QStringLiteral("Processando retorno..."), clBlack);
    t.Confirma();
    TRetornoManager r;
    // The new situation is taken from a fresh query to the server and not from the closure's own
    // answer. consultarMDFe fills r, and the two calls after it work from r, so the order matters.
    consultarMDFe(chave, id_mdfe, r);
    setarSituacaoMDFeEncerrado(r);
    exibirResultadoMDFe(r);
  } catch (const EAbort&) {
    // EAbort is handled ahead of Exception, so a deliberate stop is undone and passed on with no
    // error dialog.
    t.Desfaz();
    throw;
  } catch (const Exception& e) {
    // The red text that the dialog points to is written by encerrarFacade, once the exception
    // thrown below reaches it.
    MessageDlg(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em vermelho no "
                              "campo \"Progresso\" !"),
               mtError, mbOK);
    t.Desfaz();
    throw Exception(e.Message());
  }
}

// ------------------------------------------------------------------------------- new driver

void TF_eDoc::btnInserirCondutorClick(TObject*) { inserirCondutorMDFe(selecionarMDFe()); }

Variant TF_eDoc::pesquisarCondutorMDFe() {
  return F_PesquisaGlobal5->Open(kCondutores, 1, 3, 2, pgWordSearch, QStringLiteral("Código"));
}

// Adds one driver to every selected manifest. The driver is chosen first, then all the rows are
// checked, and only then are the events sent, one manifest at a time.
void TF_eDoc::inserirCondutorMDFe(TQuery* selecao) {
  const Variant codigo = pesquisarCondutorMDFe();
  // Null means that no driver was chosen; nothing has been logged or changed yet.
  if (VarIsNull(codigo)) return;
  auto condutor = AbreMDFeEventos("Q_DadosCondutorMDFe", kDadosCondutorMDFeMDFeEventos, {{"CODIGO_FUNCIONARIO", codigo}});
  exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."), clBlack);
  if (condutor->IsEmpty()) {
    exibirLog(QStringLiteral("Condutor ") + VarToStr(codigo) + QStringLiteral("não localizado..."), clRed);
    return;
  }
  // Reopened so that the check below sees the situations as they are now and not as they were when
  // the page was filled.
  selecao->Close();
  selecao->Open();
  // A pass of its own before anything is sent: if one of five manifests is not in situation A,
  // none of the five gets the driver.
  for (selecao->First(); !selecao->Eof(); selecao->Next())
    if (TextoMDFeEventos(*selecao, "SITUACAO_MDFE") != QLatin1String("A")) {
      AvisoMDFeEventos(QStringLiteral("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!"));
      RichProgresso->Lines()->Clear();
      return;
    }
  for (selecao->First(); !selecao->Eof(); selecao->Next()) {
    const double id = selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat();
    exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."), clBlack);
    // One transaction for each manifest. If the third of five fails, the first two keep their
    // driver, the third is undone and the exception leaves the last two untried.
    Transacao t;
    try {
      t.Inicia();
      // The closure query serves here too because it brings the protocol number, which the
      // cancellation query does not select. Its closure date and place are not used.
      auto q = EventoMDFeEventos("Q_EncerramentoMDFe", kEncerramentoMDFeMDFeEventos, id);
      // The name is typed text: encoded, so that a "&" in it cannot cut the form.
      TStringList campos;
      campos.Add(QStringLiteral("ChaveNota=") + TextoMDFeEventos(*q, "CHAVE_ACESSO") + QStringLiteral("&DHEvento=") +
                 TextoMDFeEventos(*q, "DATA_HORA_EVENTO") + QStringLiteral("&NumProtocolo=") + TextoMDFeEventos(*q, "NUMERO_PROTOCOLO") +
                 QStringLiteral("&SequenciaEvento=1&Documento=ICO&NomeCondutor=") + edoc::CodificaURL(TextoMDFeEventos(*condutor, "NOME")) +
                 // The event's CPF is its eleven digits, whatever mask the registry keeps.
                 QStringLiteral("&CPFCondutor=") +
                 TextoMDFeEventos(*condutor, "CPF_CNPJ").remove(QRegularExpression(QStringLiteral("[^0-9]"))));
      exibirLog(QStringLiteral("Carregando dados Condutor..."), clBlack);
      exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
      // The answer is checked before the driver's row is written, so the table does not list a
      // driver whose event raised an error.
      edoc::validaException(cliente_->Post(edoc::kPrefixo + QStringLiteral("mdfe/inccond"), campos), cliente_->delimitador());
      gravarCondutorMDFe(id, *condutor);
      t.Confirma();
    } catch (const EAbort&) {
      t.Desfaz();
      throw;
    } catch (const Exception& e) {
      MessageDlg(QStringLiteral("Ocorreu um erro durante a inserção do condutor da MDFe.\r") + e.Message(), mtError, mbOK);
      t.Desfaz();
      throw Exception(e.Message());
    }
  }
}

// Runs inside the transaction opened by inserirCondutorMDFe and leaves the confirmation to it. The
// CPF is stored as the registry keeps it, mask included; the form with digits only is made just
// for the request. With a mask, 123.456.789-00 is stored like that and sent as 12345678900.
void TF_eDoc::gravarCondutorMDFe(double id_mdfe, const TQuery& condutor) {
  edocbd::Executa(QStringLiteral("INSERT INTO TAVRO_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF)\n"
                                 "VALUES (TAVRO_FIS.SQ_MDFE_MOTORISTA.NEXTVAL, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF)"),
                  {{"ID_MDFE", Variant(id_mdfe)},
                   {"ID_ENTIDADE", condutor.FieldByName(QStringLiteral("ID_ENTIDADE"))->Value()},
                   {"NOME", condutor.FieldByName(QStringLiteral("NOME"))->Value()},
                   {"CPF", condutor.FieldByName(QStringLiteral("CPF_CNPJ"))->Value()}});
}

// ------------------------------------------------------------------------------- cancellation

void TF_eDoc::verificaSelecaoCancelamentoMDFe(TQuery& query) {
  // Kept in the form for cancelarMDFeSelecionados, which passes it to the dialog's
  // validaReimpressao, so this check has to run before the dialog is opened.
  vNotaSaidaCancelamento = QStringLiteral("0");
  // A closed one passes here and is refused when its turn comes.
  const QString lista = Recusadas(query, true, [](const QString& s) {
    return s.startsWith(u'A') || s.startsWith(u'E');
  });
  // With manifests 20 (A), 21 (E) and 22 (P), only 22 is named. One refused row stops the whole
  // selection, because Abort leaves the caller as well.
  if (!lista.isEmpty()) {
    AvisoMDFeEventos(QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) ") + lista +
          QStringLiteral(" pois somente é permitido o cancelamento de MDFe Autorizadas! "));
    Abort();
  }
  // An empty selection gives an empty list above, so it reaches this test and gets its own
  // message.
  if (query.IsEmpty()) {
    AvisoMDFeEventos(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
    Abort();
  }
}

// The dialog is shown once and its answer serves the whole selection: each manifest is cancelled
// with the same justification, read from the shared DadosCancelamento.
void TF_eDoc::cancelarMDFeSelecionados(TQuery* selecao) {
  TF_eDocCancelamento* dialogo = F_eDocCancelamento;
  if (!dialogo) throw Exception(QStringLiteral("O diálogo de cancelamento não foi criado."));
  // The form is reused between cancellations, so the text typed for an earlier one is cleared
  // before it is shown.
  dialogo->MemoJustificativaCancelamento->SetText(QString());
  dialogo->validaReimpressao(vNotaSaidaCancelamento);
  dialogo->ShowModal();
  // The dialog's answer comes back through this shared flag. When it is false, nothing has been
  // sent and no situation has changed.
  if (!DadosCancelamento().cancelamento_nota) return;
  consultarStatusMDFe();
  for (selecao->First(); !selecao->Eof(); selecao->Next())
    cancelarMDFe(selecao->FieldByName(QStringLiteral("ID_MDFE"))->AsFloat());
  restaurarSelecaoMDFe(selecao);
}

void TF_eDoc::cancelarMDFe(double id_mdfe) {
  // A reference to the shared data, not a copy: the message cleared below and the one set by
  // validaRetornoCancelamentoMDFe are the same field.
  TDadosCancelamento& d = DadosCancelamento();
  auto q = EventoMDFeEventos("Q_CancelamentoMDFe", kCancelamentoMDFeMDFeEventos, id_mdfe);
  // Stricter than the check on the selection, which lets E through. A closed manifest gets this
  // warning and the batch goes on with the next one.
  if (q->IsEmpty() || TextoMDFeEventos(*q, "SITUACAO_MDFE") != QLatin1String("A")) {
    AvisoMDFeEventos(QStringLiteral("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"));
    return;
  }
  // P stays when the request fails: "Resolve" settles it with the server.
  setarSituacaoMDFeProcessamento(id_mdfe);
  // Cleared for each manifest, so that the message of the previous one is not taken for this one's
  // when the request fails before an answer is read.
  d.mensagemMDFe.clear();
  if (!d.cancelamento_nota) return;
  Transacao t;
  try {
    exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
    t.Inicia();
    // The justification is typed text: encoded, so that a "&" in it cannot cut the form.
    TStringList campos;
    campos.Add(QStringLiteral("ChaveNota=") + TextoMDFeEventos(*q, "CHAVE_ACESSO") + QStringLiteral("&Justificativa=") +
               edoc::CodificaURL(d.justificativa) + QStringLiteral("&DHEvento=") + TextoMDFeEventos(*q, "DATA_HORA_EVENTO"));
    exibirLog(QStringLiteral("Carregando dados Cancelamento..."), clBlack);
    exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
    const QString resposta = cliente_->Post(edoc::kPrefixo + QStringLiteral("mdfe/cancela"), campos);
    edoc::validaException(resposta, cliente_->delimitador());
    // Writes the cancellation as well as checking the answer, so it has to stay between Inicia and
    // Confirma. Its exception for a refused event leads to the rollback below.
    validaRetornoCancelamentoMDFe(resposta, id_mdfe);
    t.Confirma();
  } catch (const EAbort&) {
    t.Desfaz();
    throw;
  } catch (const Exception& e) {
    t.Desfaz();
    throw Exception(e.Message());
  }
}

QString TF_eDoc::validaRetornoCancelamentoMDFe(const QString& retorno, double id_mdfe) {
  const edoc::mdfe::TRetornoEventoMDFe r = edoc::mdfe::lerRetornoEvento(retorno, cliente_->delimitador());
  TDadosCancelamento& dados = DadosCancelamento();
  // Stored before the code is tested, so a refusal leaves the server's message in the shared data
  // and in the exception.
  dados.mensagemMDFe = r.mensagem;
  // Any code other than 135 counts as a refusal and leaves before the update, so SITUACAO_MDFE
  // does not become C.
  if (r.codigo != QLatin1String("135")) throw Exception(dados.mensagemMDFe);
  // Inside the caller's transaction: confirmed with the answer.
  edocbd::Escreve(QStringLiteral("Problemas ao setar a MDFe Cancelado\r"),
                  QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO,\n"
                                 "       JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER),\n"
                                 "       SITUACAO_MDFE = 'C'\n"
                                 " WHERE ID_MDFE = :ID_MDFE; END;"),
                  {{"PROTOCOLO", Variant(r.protocolo)}, {"JUSTIFICATIVA", Variant(dados.justificativa)}, {"ID_MDFE", Variant(id_mdfe)}});
  exibirLog(QString(), clGreen);
  exibirLog(dados.mensagemMDFe, clGreen);
  return r.codigo;
}

// ------------------------------------------------------------------------------- e-mail

void TF_eDoc::verificaSelecaoReenviarEmailMDFe(TQuery& query) {
  int linhas = 0;
  // Needs exactly "A", unlike the cancellation and export checks, which look only at the first
  // letter. The same pass counts the rows for the test of an empty selection below.
  const QString lista = Recusadas(query, true, [](const QString& s) { return s == QLatin1String("A"); }, &linhas);
  if (!lista.isEmpty()) {
    AvisoMDFeEventos(QStringLiteral("Para a(s) mdfe(s) ") + lista +
          QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de MDFes "
                         "Autorizadas! "));
    Abort();
  }
  if (linhas == 0) {
    AvisoMDFeEventos(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
    Abort();
  }
}

void TF_eDoc::gerenciaReenvioEmailsMDFe(TQuery& query) {
  // The rewind is needed because the check before it leaves the query past its last row.
  // enviarEmailMDFe keeps ordinary errors to itself, so a failure with one manifest does not stop
  // the next; an EAbort does.
  for (query.First(); !query.Eof(); query.Next())
    enviarEmailMDFe(TextoMDFeEventos(query, "CHAVE_ACESSO"), query.FieldByName(QStringLiteral("ID_MDFE"))->AsFloat(),
                    TextoMDFeEventos(query, "NUMERO_MDFE"));
}

// Sends one message to each address the query finds, logging each as it goes. The try surrounds
// the whole loop, so an error at the second of three addresses leaves the first sent and the third
// untried.
void TF_eDoc::enviarEmailMDFe(const QString& chave, double id_mdfe, const QString& numero) {
  try {
    exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
    exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
    auto q = AbreMDFeEventos("Q_MDFeEmail", kMDFeEmailMDFeEventos, {{"ID_MDFE", Variant(id_mdfe)}});
    for (q->First(); !q->Eof(); q->Next()) {
      const QString endereco = TextoMDFeEventos(*q, "EMAIL").trimmed();
      QString resposta = postarEmail(QStringLiteral("mdfe"), endereco, chave,
                                     QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais"),
                                     QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais"));
      // The "OK," mark is dropped from the answer before it is logged: "OK, enviado" for manifest
      // 57 becomes "enviado! MDFe: 57 ! Destinatário :" followed by the address. The answer is not
      // const because remove changes it in place.
      exibirLog(resposta.remove(QStringLiteral("OK,")).trimmed() + QStringLiteral("! MDFe: ") + numero +
                    QStringLiteral(" ! Destinatário :") + endereco,
                clGreen);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // The exception ends here and the caller does not learn of it, so the buttons are released at
    // this point.
    habilitaBotoes(true, false);
    exibirLog(e.Message(), clRed);
  }
}

// ------------------------------------------------------------------------------- XML export

void TF_eDoc::verificaSelecaoExportaXMLMDFe(TQuery& query) {
  int linhas = 0;
  // Starts from the row the query stands on, not from the first, so linhas counts only the rows
  // from there to the end. Situations that begin with A or C pass.
  const QString lista = Recusadas(query, false, [](const QString& s) {
    return s.startsWith(u'A') || s.startsWith(u'C');
  }, &linhas);
  if (!lista.isEmpty()) {
    AvisoMDFeEventos(QStringLiteral("O(s) MDFe(s) ") + lista +
          QStringLiteral(" selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes Autorizados ou "
                         "Cancelados! "));
    Abort();
  }
  if (linhas == 0) {
    AvisoMDFeEventos(QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! "));
    Abort();
  }
}

// The type name "mdfe" is all this adds; the key and the folder go on unchanged to
// exportarXMLChave.
void TF_eDoc::exportarXMLMDFe(const QString& chave, const QString& pasta) { exportarXMLChave(QStringLiteral("mdfe"), chave, pasta); }

// ------------------------------------------------------------------------------- observations

void TF_eDoc::verificaSelecaoObservacaoMDFe(TQuery& query) {
  // Tested first because Recusadas returns an empty list for an empty selection, which the next
  // test would take as approval.
  if (query.IsEmpty()) {
    AvisoMDFeEventos(QStringLiteral("Selecione um mdfe para prosseguir!"));
    Abort();
  }
  // Only whether some row is refused matters here; the numbers are not shown. A single row outside
  // situation D stops the edit.
  if (!Recusadas(query, true, [](const QString& s) { return s == QLatin1String("D"); }).isEmpty()) {
    AvisoMDFeEventos(QStringLiteral("Somente é permitido alterar observações de MDFe em digitaçao!"));
    Abort();
  }
}

void TF_eDoc::btnObservacaoMDFeClick(TObject*) {
  TQuery& selecao = *selecionarMDFe();
  // Leaves through Abort when the selection is empty or has a row outside situation D, so the
  // lines below can count on a row to read.
  verificaSelecaoObservacaoMDFe(selecao);
  // The check has walked the query past its last row. Without this rewind the fields below would
  // not be read from the first manifest, the only one whose observations are opened even when
  // several are selected.
  selecao.First();
  editarObservacoes(TextoMDFeEventos(selecao, "SITUACAO_MDFE"), Null(), Null(), selecao.FieldByName(QStringLiteral("ID_MDFE"))->Value());
}
