// What the CT-e and trip pages do with CT-e already at the server: "Resolve", the mode change,
// "Cancela" with the manager's cancellation dialog, the XML export and the e-mail re-send.
#include <exception>
#include <memory>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocCancelamento.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using edocbd::Campo;

QString TextoCTeOperacoes(const TDataSet& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }

// Only a to z change case, as the server's words are compared.
QString MaiusculasCTeOperacoes(const QString& t) {
  // Works on a copy, so the caller's text stays as it was. Accented letters are outside the a to z
  // range and pass unchanged: "não" becomes "NãO".
  QString r = t;
  for (QChar& c : r)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return r;
}

// `Q_CancelamentoCTe`: the CT-e with its issuer's tax id, the cancellation date (or the server's)
// and the time-zone offset of the company's state.
std::unique_ptr<TQuery> CancelamentoCTeCTeOperacoes(double id) {
  // The query is returned already open and belongs to the caller, who closes it by letting the
  // pointer go. The outer joins keep the CT-e row when issuer, company or state is missing; those
  // columns then come back null instead of the CT-e seeming not to exist.
  auto q = std::make_unique<TQuery>();
  q->SetName(QStringLiteral("Q_CancelamentoCTe"));
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(QStringLiteral(
      "SELECT C.ID_CTE, C.JUSTIFICATIVA_CANCELAMENTO, C.DATA_CANCELAMENTO, C.SITUACAO, C.NUMERO_DOCUMENTO,\n"
      "       NVL(C.CHAVE_ACESSO, (SELECT V.CHAVE_ACESSO_CTE FROM TAVRO_FIS.V_CTE V WHERE V.ID_CTE = C.ID_CTE)) CHAVE_ACESSO,\n"
      "       E.CPF_CNPJ CNPJ,\n"
      "       TO_CHAR(NVL(C.DATA_CANCELAMENTO, SYSDATE), 'dd/mm/yyyy hh24:mi:ss') DATA_CANCELAMENTO_CTE,\n"
      "       U.FUSO_HORARIO FUSO\n"
      "  FROM TAVRO_FIS.CTE C, TAVRO_VEN.ENTIDADE E, TAVRO_FIS.EMPRESA M, TAVRO_MAT.ESTADO U\n"
      " WHERE C.ID_CTE = :ID_CTE\n"
      "   AND E.ID_ENTIDADE (+) = C.ID_EMITENTE\n"
      "   AND M.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
      "   AND U.UF (+) = M.UF"));
  // The parameter must be bound before Open, which runs the select.
  q->ParamByName(QStringLiteral("ID_CTE")).SetValue(Variant(id));
  q->Open();
  return q;
}

// The answer's word beside its letter: the reader turns REJEITADA into D.
QString PalavraSituacao(const TRetornoManager& r, const QString& delimitador) {
  // Index 4 is the fifth field of the raw answer. A shorter answer gives an empty word, which
  // matches none of the words resolverCTe looks for.
  return MaiusculasCTeOperacoes(edoc::CamposLinha(r.retorno_completo, delimitador).value(4).trimmed());
}

}  // namespace

// ------------------------------------------------------------------------------- resolve

void TF_eDoc::resolverSelecaoCTe(TQuery* selecao) {
  // Runs the resolve over the selected rows, one CT-e at a time. Failures of a single CT-e are
  // logged inside resolverCTe and do not reach this loop; what arrives at the handlers below comes
  // from the steps around it, such as the status query or the insurance.
  RichProgresso->Lines()->Clear();
  // The emission mode is tested before the selection, so in another mode the user gets this
  // warning whatever is selected.
  if (obterFormaEmissaoCTe().codigo != 1) {
    MessageDlg(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), mtWarning, mbOK);
    return;
  }
  // The null test comes first because the pointer is dereferenced further down.
  if (!selecao || !validarSelecaoCTe(QStringLiteral("R"))) return;
  try {
    // One status query serves the whole run. If it throws, no CT-e has been touched yet and the
    // handler below takes over.
    if (!selecao->IsEmpty()) consultarStatusCTe();
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
      TRetornoManager r;
      resolverCTe(selecao->FieldByName(QStringLiteral("ID_CTE"))->AsFloat(), TextoCTeOperacoes(*selecao, "CHAVE_ACESSO"), r);
      exibirLog(QString(), clBlack);
    }
    // Runs once after the loop, when the resolved CT-e already have their new situation.
    processarAverbacaoSeguro(*selecao, true);
  } catch (const EAbort&) {
    // EAbort is also an Exception, so its handler has to come first; otherwise the silent abort
    // would be logged in red as an error.
    throw;
  } catch (const Exception& e) {
    reselecionarCTe(selecao);
    exibirLog(e.Message(), clRed);
  }
}

// Asks the server for the CT-e's situation first and posts a resolve only if that answer still
// leaves it open. Both routes end in aplicarSituacaoCTe with whatever `r` then holds, and `r` is
// also the caller's result.
void TF_eDoc::resolverCTe(double id, const QString& chave, TRetornoManager& r) {
  try {
    exibirLog(QStringLiteral("Consultando CTe ..."), clBlack);
    // Fills `r`; both the choice below and PalavraSituacao depend on it, so it must run first.
    consultarCTePorChave(chave, id, r);
    static const QStringList kPalavras{QStringLiteral("REGISTRADA"), QStringLiteral("ENVIADA"), QStringLiteral("REJEITADA")};
    const QString palavra = PalavraSituacao(r, cliente_->delimitador());
    // The situation may come as a letter or as a word, so both are tested. A rejected CT-e read as
    // D with "Rejeitada" in the fifth field fails the first three tests but matches through
    // `palavra`, and is resolved. One with letter A and the word AUTORIZADA goes to the else
    // branch without a post.
    if (r.situacao == QLatin1String("P") || r.situacao.isEmpty() || kPalavras.contains(r.situacao) ||
        kPalavras.contains(palavra)) {
      exibirLog(QStringLiteral("Setando parâmetros ..."), clBlack);
      exibirLog(QStringLiteral("Resolvendo CTe..."), clBlack);
      QString resposta;
      try {
        TStringList campos;
        campos.Add(QStringLiteral("chaveNota=") + edoc::CodificaURL(chave));
        resposta = cliente_->Post(edoc::kPrefixo + QStringLiteral("cte/resolve"), campos);
        // The reason of a stopped service is already in red.
        if (verificarServicoParalisado(resposta)) Abort();
        // An error answer raises here, inside the inner try, so it gets the same clean-up as a
        // failed post.
        edoc::validaException(resposta, cliente_->delimitador());
      } catch (const Exception& e) {
        // A lost handle: the server no longer holds it, there is nothing to discard.
        if (!e.Message().contains(QStringLiteral("EspdManCTeHandleNotFoundException"))) descartarCTe(chave);
        // Runs for a lost handle as well, where the discard is skipped. The Abort for a stopped
        // service also passes through this handler, since EAbort is an Exception.
        setarSituacaoCTeDigitacao(id);
        // Passes the failure to the outer handler, which logs it. The steps that apply and show
        // the result are skipped, so the situation set just above is not overwritten from `r`.
        throw;
      }
      // Replaces the result of the first query with that of the resolve, so the steps below work
      // on the newer answer.
      r = tratarRetornoContingencia(id, chave, resposta, QString(), true);
    } else if (r.descricaoRetorno.isEmpty()) {
      // Fills in a text only where the server gave none; a description from the query is kept.
      r.descricaoRetorno = QStringLiteral("CTe Resolvido, faça as correções e transmita novamente");
    }
    exibirLog(QStringLiteral("Processando retorno..."), clBlack);
    aplicarSituacaoCTe(r, true);
    exibirResultadoCTe(r);
  } catch (const Exception& e) {
    // The silent abort too, with its own text: the run goes on with the next CT-e.
    exibirLog(e.Message(), clRed);
  }
}

// ------------------------------------------------------------------------------- mode

void TF_eDoc::alterarModoCTe(const QString& modo) {
  RichProgresso->Lines()->Clear();
  exibirLog(QStringLiteral("Solicitando alteração de modo ..."), clBlack);
  try {
    QString nome = modo;
    // The server gets the mode without hyphens, so "FS-DA" is sent as "FSDA". `modo` itself keeps
    // its hyphen for the comparison and the messages below.
    nome.remove(u'-');
    const QString resposta = cliente_->Get(edoc::kPrefixo + QStringLiteral("cte/modo?Modo=") + nome.trimmed());
    exibirLog(QStringLiteral("recuperando retorno ..."), clBlack);
    // An error answer must raise before validarModo reads it as a mode.
    edoc::validaException(resposta, cliente_->delimitador());
    validarModo(resposta);
    // Evaluated after validarModo has handled the answer; with the box at index 1 the status query
    // is left out.
    if (comboModo->ItemIndex() != 1) consultarStatusCTe();
    // Compares the text as passed in, hyphen included and without regard to case: "fs-da" matches,
    // "FSDA" does not. A match shows the box for the contingency reason, any other mode hides it.
    if (MaiusculasCTeOperacoes(modo) != QLatin1String("FS-DA")) {
      GroupBoxMotivoContingencia->SetVisible(false);
      MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo, mtInformation, mbOK);
    } else {
      GroupBoxMotivoContingencia->SetVisible(true);
      MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                     QStringLiteral("\rInforme o Motivo da Contingência."),
                 mtInformation, mbOK);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
    MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") + e.Message(),
               mtError, mbOK);
    // The box must show the server's mode again: the next send writes the box's mode on every CT-e.
    try {
      // A second failure here is only logged, because the user has already seen the dialog for the
      // first one. An abort still goes up.
      const QString status = cliente_->Get(edoc::kPrefixo + QStringLiteral("cte/status"));
      edoc::validaException(status, cliente_->delimitador());
      validarStatusCTe(status);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& s) {
      exibirLog(s.Message(), clRed);
    }
  }
}

// ------------------------------------------------------------------------------- cancellation

bool TF_eDoc::cteTituloRecebido(double id_cte) {
  // Counts the receivables of the CT-e that have some amount received. A null amount counts as 0,
  // so a CT-e with no receivables, or with unpaid ones, gives false.
  return edocbd::Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_FIS.CTE_TITULO_RECEBER T\n"
                                      " WHERE T.ID_CTE = :ID_CTE\n"
                                      "   AND NVL(TAVRO_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(T.SEQUENCIAL_TITULO_RECEBER), 0) > 0"),
                       {{"ID_CTE", Variant(id_cte)}})
             .AsInteger() > 0;
}

// Reads the answer as protocol, status code and motive, and records the cancellation if the code
// accepts it. The justification is taken from the shared DadosCancelamento, so that must be filled
// before the call, and the caller must have a transaction open.
QString TF_eDoc::validaRetornoCancelamentoCTe(const QString& retorno, double id_cte) {
  // An empty delimiter would be found at position 0 and break the split, so "|" stands in for it.
  const QString d = cliente_->delimitador().isEmpty() ? QStringLiteral("|") : cliente_->delimitador();
  const qsizetype p1 = retorno.indexOf(d);
  // With "123|135|Evento|ok" the protocol is "123", the code "135" and the motive "Evento|ok": the
  // motive keeps later delimiters. Without a delimiter the whole answer lands here, the code stays
  // empty and the check below raises the full text.
  const QString protocolo = p1 < 0 ? retorno.trimmed() : retorno.left(p1).trimmed();
  const QString resto = p1 < 0 ? QString() : retorno.mid(p1 + d.size());
  const qsizetype p2 = resto.indexOf(d);
  const QString cstat = (p2 < 0 ? resto : resto.left(p2)).trimmed();
  const QString motivo = (p2 < 0 ? QString() : resto.mid(p2 + d.size())).trimmed();
  TDadosCancelamento& dados = DadosCancelamento();
  // Stored before the code is checked, so the motive is kept for a refusal too.
  dados.mensagemCTe = motivo;
  if (cstat != QLatin1String("101") && cstat != QLatin1String("135"))
    throw Exception(motivo.isEmpty() ? retorno.trimmed() : motivo);
  // The caller's transaction commits this with the package's write, or takes both back.
  edocbd::Executa(QStringLiteral("UPDATE TAVRO_FIS.CTE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO,\n"
                                 "       JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER),\n"
                                 "       SITUACAO = 'C'\n"
                                 " WHERE ID_CTE = :ID_CTE"),
                  {{"PROTOCOLO", Variant(protocolo)}, {"JUSTIFICATIVA", Variant(dados.justificativa)}, {"ID_CTE", Variant(id_cte)}});
  exibirLog(QString(), clGreen);
  exibirLog(motivo, clGreen);
  return cstat;
}

// Cancels one CT-e in a fixed order: checks, local write inside a transaction, request to the
// server, then commit or rollback. A CT-e that fails a check gets a warning and a plain return, so
// the caller's loop continues; an error is thrown and ends that loop.
void TF_eDoc::cancelarCTe(double id_cte) {
  TDadosCancelamento& d = DadosCancelamento();
  // Declared outside the try so that the handlers can still reach it to roll back.
  edocbd::TTransacaoCancelamento t;
  try {
    auto q = CancelamentoCTeCTeOperacoes(id_cte);
    // The situation is read again from the database here, because the row in the selection may be
    // older than the current state.
    if (q->IsEmpty() || TextoCTeOperacoes(*q, "SITUACAO") != QLatin1String("A")) {
      MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!"), mtWarning, mbOK);
      return;
    }
    QString mdfe;
    // `mdfe` receives the situation of the linked MDF-e, used in the warning.
    if (existeMDFeAtivoDocumento(id_cte, 0, &mdfe)) {
      MessageDlg(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a situação \"") +
                     mdfe + QStringLiteral("\"!"),
                 mtWarning, mbOK);
      return;
    }
    if (cteTituloRecebido(id_cte)) {
      MessageDlg(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele a "
                                "baixa do Titulo se quiser continuar o Cancelamento!"),
                 mtWarning, mbOK);
      return;
    }
    setarSituacaoCTeProcessamento(int(id_cte));
    // Removes the motive left by the previous CT-e of the same run.
    d.mensagemCTe.clear();
    if (!d.cancelamento_nota) return;
    exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
    // Must precede cancelarCTeBanco, so that its write and the update in
    // validaRetornoCancelamentoCTe are committed or undone together.
    t.Inicia();
    // Passes the date as dd/mm/yyyy hh24:mi:ss text: the CT-e's own cancellation date if it has
    // one, otherwise the database time.
    cancelarCTeBanco(id_cte, TextoCTeOperacoes(*q, "DATA_CANCELAMENTO_CTE"));
    if (documentoEmitidoForaSistema(int(id_cte)) != 0) {
      // The server never had it: the local cancellation (C, the server's date) is the whole of it.
      t.Confirma();
      exibirLog(QString(), clGreen);
      exibirLog(QStringLiteral("CTe ") + TextoCTeOperacoes(*q, "NUMERO_DOCUMENTO") +
                    QStringLiteral(" emitido fora do sistema: cancelado sem envio ao Manager eDoc."),
                clGreen);
      return;
    }
    const QString chave = TextoCTeOperacoes(*q, "CHAVE_ACESSO");
    TStringList campos;
    // One entry carries three parameters joined by "&". The justification is free text and has to
    // be encoded, or an "&" typed by the user would start a new parameter.
    campos.Add(QStringLiteral("ChaveNota=") + chave + QStringLiteral("&Justificativa=") + edoc::CodificaURL(d.justificativa) +
               QStringLiteral("&fuso=") + TextoCTeOperacoes(*q, "FUSO"));
    campos.Add(QStringLiteral("CNPJ=") + TextoCTeOperacoes(*q, "CNPJ"));
    campos.Add(QStringLiteral("Grupo=") + Campo(Q_Parametros, "EDOC_GRUPO"));
    exibirLog(QStringLiteral("Carregando dados Cancelamento..."), clBlack);
    exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
    // Sent while the transaction is still open, so a refusal can undo the local cancellation.
    const QString resposta = cliente_->Post(edoc::kPrefixo + QStringLiteral("cte/cancela"), campos);
    edoc::validaException(resposta, cliente_->delimitador());
    // Any code but 101 and 135 raises the server's motive: the error path below takes it all back.
    validaRetornoCancelamentoCTe(resposta, id_cte);
    t.Confirma();
    // Comes after the commit, when protocol and situation C are already stored.
    setarSituacaoCTeCancelado(id_cte, chave, QStringLiteral("N"));
  } catch (const EAbort&) {
    t.Desfaz();
    throw;
  } catch (const Exception& e) {
    MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento da CTe.\rVerifique a mensagem destacada em vermelho no "
                              "campo \"Progresso\" !"),
               mtError, mbOK);
    t.Desfaz();
    // Throws a new exception with the same text, which stops gerenciaCancelamentoCTe at this CT-e;
    // the rows after it are not tried.
    throw Exception(e.Message());
  }
}

// Asks for the justification once and applies it to each selected CT-e. The dialog is created by
// cancelarCTeFacade and reached through the global pointer; its outcome is read from
// DadosCancelamento.
void TF_eDoc::gerenciaCancelamentoCTe(TQuery& query) {
  TF_eDocCancelamento* dialogo = F_eDocCancelamento;
  if (!dialogo) throw Exception(QStringLiteral("O diálogo de cancelamento não foi criado."));
  // Empties the memo so that the justification has to be entered for this run.
  dialogo->MemoJustificativaCancelamento->SetText(QString());
  dialogo->validaReimpressao(vNotaSaidaCancelamento);
  dialogo->ShowModal();
  // Without confirmation in the dialog the method ends before contacting the server or changing a
  // CT-e.
  if (!DadosCancelamento().cancelamento_nota) return;
  consultarStatusCTe();
  for (query.First(); !query.Eof(); query.Next()) cancelarCTe(query.FieldByName(QStringLiteral("ID_CTE"))->AsFloat());
  reselecionarCTe(&query);
}

// Surrounds the cancellation with its set-up and clean-up: buttons, company parameters, the
// dialog's lifetime and the shared cancellation data. The work itself is done by
// gerenciaCancelamentoCTe.
void TF_eDoc::cancelarCTeFacade() {
  // The destructor enables the buttons again on each way out: the answer No, a normal end or an
  // exception.
  struct Religa {
    TF_eDoc* f;
    ~Religa() { f->habilitaBotoes(true, false); }
  } religa{this};
  verificaSelecaoCancelamentoCTe(*selecionarCTe());
  if (MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?"), mtConfirmation, mbYesNo) != mrYes) return;
  try {
    // Closed and reopened so that the query runs again with the company of the current document.
    // Without an active, non-empty document the parameter is null.
    Q_ParametrosVendas->Close();
    TQuery* doc = documentoAtual();
    Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetValue(doc && doc->Active() && !doc->IsEmpty() ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null());
    Q_ParametrosVendas->Open();
    {
      std::unique_ptr<TF_eDocCancelamento> dialogo(new TF_eDocCancelamento(this));
      F_eDocCancelamento = dialogo.get();
      // Clears the global pointer when the block is left, also by exception, so it does not
      // outlive the dialog's scope.
      struct Solta {
        ~Solta() { F_eDocCancelamento = nullptr; }
      } solta;
      RichProgresso->Lines()->Clear();
      // The confirmation flag starts as false, so a dialog closed without confirming cancels
      // nothing, whatever an earlier run left behind.
      dadosCancelamento(QString(), QString(), 0, 0, 0, false);
      habilitaBotoes(false, false);
      // Holds the failure back until the insurance step has run.
      std::exception_ptr falha;
      try {
        gerenciaCancelamentoCTe(*selecionarCTe());
      } catch (const EAbort&) {
        falha = std::current_exception();
      } catch (const Exception&) {
        falha = std::current_exception();
      }
      // Destroys the dialog now instead of at the end of the block, before the insurance step
      // starts.
      dialogo.reset();
      // The insurance follows the cancellations that went through, also when one failed.
      processarAverbacaoSeguro(*selecionarCTe(), true);
      // Keeps the original type: an abort goes up silently through the outer EAbort handler,
      // another error is logged in red.
      if (falha) std::rethrow_exception(falha);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // gerenciaCancelamentoCTe skips its own reselection when a CT-e fails, so it is done here.
    reselecionarCTe(selecionarCTe());
    exibirLog(QString(), clRed);
    exibirLog(e.Message(), clRed);
  }
  // Nothing of this cancellation is left for a later write.
  dadosCancelamento(QString(), QString(), 0, 0, 0, false);
}

// ------------------------------------------------------------------------------- XML and e-mail

void TF_eDoc::exportarXMLCTe(const QString& chave, const QString& pasta) {
  try {
    exibirLog(QStringLiteral("Recuperando XML"), clBlack);
    // Opened on demand, because the group and the CNPJ in the address below are read from it.
    if (!Q_Parametros->Active()) Q_Parametros->Open();
    const QString xml = cliente_->Get(edoc::kPrefixo + QStringLiteral("cte/xml?Grupo=") + Campo(Q_Parametros, "EDOC_GRUPO") +
                                      QStringLiteral("&CNPJ=") + Campo(Q_Parametros, "CNPJ") + QStringLiteral("&chavenota=") + chave);
    // Must come before the file is written, or an error answer would be saved as the XML.
    edoc::validaException(xml, cliente_->delimitador());
    edocbd::GravarXMLDocumento(pasta, chave, xml, QStringLiteral("O CT-e"));
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    const QString texto = QStringLiteral("Problemas ao exportar XML!\r") + e.Message();
    MessageDlg(texto, mtError, mbOK);
    habilitaBotoes(true, false);
    // The new exception carries the prefixed text, the same one the user has just seen in the
    // dialog.
    throw Exception(texto);
  }
}

namespace {

// The export and e-mail checks: only authorised or cancelled CT-e, and at least one.
void VerificarAutorizadasOuCanceladas(TQuery& query, const QString& antes, const QString& depois) {
  // Returns normally only if the selection passes; both refusals end in Abort, so callers need no
  // result to test. `lista` gathers the document numbers to show, `linhas` tells an empty
  // selection from a good one.
  QString lista;
  int linhas = 0;
  // Starts at the query's current row, not at the first, and leaves it at the end;
  // gerenciaReenvioEmailsCte goes back with First.
  for (; !query.Eof(); query.Next()) {
    ++linhas;
    const QString s = TextoCTeOperacoes(query, "SITUACAO");
    // Looks at the first letter, so "A" and "Autorizada" both pass, while an empty situation is
    // refused. Documents 10 (A), 11 (D) and 12 (P) give the list "11,12".
    if (!s.startsWith(u'A') && !s.startsWith(u'C'))
      lista += (lista.isEmpty() ? QString() : QStringLiteral(",")) + TextoCTeOperacoes(query, "NUMERO_DOCUMENTO");
  }
  if (!lista.isEmpty()) {
    MessageDlg(antes + lista + depois, mtWarning, mbOK);
    Abort();
  }
  // An empty selection has an empty list and so reaches this test.
  if (linhas == 0) {
    MessageDlg(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "), mtWarning, mbOK);
    Abort();
  }
}

}  // namespace

void TF_eDoc::verificaSelecaoExportaXMLCTe(TQuery& query) {
  // The two texts are placed around the list of refused numbers, hence the spaces at their inner
  // ends.
  VerificarAutorizadasOuCanceladas(query, QStringLiteral("A(s) CTe(s) "),
                                   QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML "
                                                  "de CTes Autorizadas ou Canceladas! "));
}

void TF_eDoc::verificaSelecaoReenviarEmailCTe(TQuery& query) {
  VerificarAutorizadasOuCanceladas(query, QStringLiteral("Para a(s) cte(s) "),
                                   QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido "
                                                  "enviar e-mail de CTes Autorizadas ou Canceladas! "));
}

void TF_eDoc::gerenciaReenvioEmailsCte(TQuery& query) {
  // The taker's role names the party: sender, dispatcher, receiver, addressee or the other taker.
  static const char* const kPartes[] = {"REMETENTE", "EXPEDIDOR", "RECEBEDOR", "DESTINATARIO", "TOMADOR"};
  for (query.First(); !query.Eof(); query.Next()) {
    // An empty role becomes -1, because 0 is a real role, REMETENTE, and would pick the wrong
    // party.
    const int papel = TextoCTeOperacoes(query, "TOMADOR_PAPEL").isEmpty() ? -1 : query.FieldByName(QStringLiteral("TOMADOR_PAPEL"))->AsInteger();
    double entidade = 0;
    QString nome;
    // Keeps the index inside the five names. Role 3 reads DESTINATARIO_ID_ENTIDADE and
    // DESTINATARIO_RAZAO_SOCIAL; a role outside the range leaves entity 0 and an empty name, and
    // the call below is still made.
    if (papel >= 0 && papel <= 4) {
      const QString parte = QString::fromLatin1(kPartes[papel]);
      entidade = query.FieldByName(parte + QStringLiteral("_ID_ENTIDADE"))->AsFloat();
      nome = query.FieldByName(parte + QStringLiteral("_RAZAO_SOCIAL"))->AsString();
    }
    enviarEmailCTe(TextoCTeOperacoes(query, "CHAVE_ACESSO"), nome, TextoCTeOperacoes(query, "NUMERO_DOCUMENTO"), entidade);
  }
}

// Prepares the texts and the server path for the CT-e and hands over to EnviarEmailDocumento.
// `nome` and `numero` go only into the texts; the document and the party are identified by `chave`
// and `id_entidade`.
void TF_eDoc::enviarEmailCTe(const QString& chave, const QString& nome, const QString& numero, double id_entidade) {
  edocbd::TEmailDocumento email;
  email.caminho = QStringLiteral("cte/email");
  email.assunto = QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: ") + numero;
  email.texto = QStringLiteral("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico");
  email.semEndereco = QStringLiteral("Não existe email cadastrado para destinatário: ") + nome + QStringLiteral(", cte :") + numero;
  email.sufixo = QStringLiteral("! CTe: ") + numero + QStringLiteral(" ! Destinatário :") + nome;
  email.distintos = true;
  edocbd::EnviarEmailDocumento(*this, chave, id_entidade, email);
}
