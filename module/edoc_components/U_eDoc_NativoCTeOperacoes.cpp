// What follows a CT-e's send or stands beside it on the CT-e and trip tabs: the cargo
// insurance, the taker's e-mail, the XML export and their checks, and the cancellation.
#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_Nativo_p.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/edoc_control/U_AverbacaoCTe.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/vendor/Componentes.h"

using namespace nativo::comum;

// ------------------------------------------------------------------------------- insurance

void TF_eDoc_Nativo::btnAverbarSeguroClick(TObject*) {
  // With FSemControle set the click ends here, before the log is cleared or any CT-e is read.
  if (FSemControle) {
    MessageDlg(QStringLiteral("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle."),
               mtWarning, mbOK);
    return;
  }
  try {
    RichProgresso->Lines()->Clear();
    exibirLog(QStringLiteral("Iniciando processo de Averbação Seguro CTe..."), clBlack);
    averbarSeguroCTe(selecionarCTe());
  } catch (const std::exception&) {
    // The run has logged its error.
  }
}

// Sends two batches: the CT-es given, then those the pending query finds. Ordinary failures end
// here as a red log line, so a caller sees only an abort. cancelarFacadeCTe relies on this when it
// runs the insurance from inside its own catch: an ordinary insurance failure does not replace the
// cancellation error being passed on.
void TF_eDoc_Nativo::averbarSeguroCTe(TQuery* sel) {
  try {
    processarAverbacaoCTe(sel);
    processarAverbacaoCTe(selecionarCTeAverbacaoPendente());
    remarcaSelecaoCTe(sel);
  } catch (const EAbort&) {
    // An abort passes through unlogged. Its handler has to stand before the std::exception one to
    // keep it out of the log.
    throw;
  } catch (const std::exception& e) {
    // The selection is marked again on failure too, so both outcomes leave the grid through the
    // same step.
    remarcaSelecaoCTe(sel);
    exibirLog(Mensagem(e), clRed);
  }
}

void TF_eDoc_Nativo::processarAverbacaoCTe(TQuery* q) {
  // An empty batch is a normal case, for instance when nothing is pending, and ends without a
  // message.
  if (Vazia(q)) return;
  edocseg::ProcessarAverbacaoCTe(*q, [this](const QString& t, TColor c) { exibirLog(t, c); }, true);
}

TQuery* TF_eDoc_Nativo::selecionarCTeAverbacaoPendente() {
  // In-list 1 is emptied first, otherwise ids from an earlier selection would stay mixed with the
  // pending ones. The loop below then adds one ID_CTE per pending row.
  LimpaClausulaIn(1);
  TQuery q;
  q.SetName(QStringLiteral("Q_CtePendenteAverbacaoSeguro"));
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(edocseg::ConsultaCtePendenteAverbacaoSeguro());
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) InsereClausulaIn(1, q.FieldByName(QStringLiteral("ID_CTE"))->Value());
  // The query has to be closed and opened again, after the list is complete, to fetch rows anew.
  // The result is the form's own Q_CTeSelecionado, not a new query, so the caller must not free
  // it, and whatever rows it held before are gone.
  Q_CTeSelecionado->Close();
  Q_CTeSelecionado->Open();
  return Q_CTeSelecionado;
}

// ------------------------------------------------------------------------------- e-mail and export

namespace {

// From the current row: the numbers whose letter is neither A nor C between the two texts of a
// warning that aborts; an empty selection warns and aborts.
void RecusarCTeForaDeAouC(TQuery* sel, const QString& antes, const QString& depois) {
  if (Vazia(sel)) {
    MessageDlg(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "), mtWarning, mbOK);
    Abort();
  }
  QStringList numeros;
  for (sel->First(); !sel->Eof(); sel->Next()) {
    // Only the first letter counts here, unlike the cancellation check, which compares the whole
    // text. A blank situation gives an empty string, matches neither letter and is refused.
    const QString s = Texto(sel, "SITUACAO").left(1);
    if (s != u"A" && s != u"C") numeros.append(Texto(sel, "NUMERO_DOCUMENTO"));
  }
  // Puts the cursor back on the first row, since the loop left it at the end.
  sel->First();
  if (numeros.isEmpty()) return;
  // One refused row stops the whole selection. If 120 is "A" while 123 and 130 have other letters,
  // the warning reads antes + "123,130" + depois, and nothing is exported or mailed.
  MessageDlg(antes + numeros.join(u',') + depois, mtWarning, mbOK);
  Abort();
}

void Gravar(const QString& caminho, const QString& texto) {
  // An existing file of the same name is replaced. The file is closed when f goes out of scope, so
  // it is complete on disk by the time the caller attaches it.
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(caminho));
  f.write(texto.toUtf8());
}

}  // namespace

void TF_eDoc_Nativo::verificaSelecaoExportaXMLCTe(TQuery* sel) {
  RecusarCTeForaDeAouC(sel, QStringLiteral("A(s) CTe(s) "),
                       QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes "
                                      "Autorizadas ou Canceladas! "));
}

void TF_eDoc_Nativo::verificaSelecaoReenviarEmailCTe(TQuery* sel, bool pEnviandoAposAutorizacao) {
  // Right after authorisation no warning is raised. gerenciaReenvioEmailsCte leaves out the rows
  // that are not "A" instead, so one rejected CT-e does not hold back the others.
  if (pEnviandoAposAutorizacao) return;
  RecusarCTeForaDeAouC(sel, QStringLiteral("Para a(s) cte(s) "),
                       QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                                      "CTes Autorizadas ou Canceladas! "));
}

void TF_eDoc_Nativo::gerenciaReenvioEmailsCte(TQuery* sel, bool pEnviandoAposAutorizacao) {
  if (Vazia(sel)) return;
  for (sel->First(); !sel->Eof(); sel->Next()) {
    // After authorisation only "A" is mailed. On a manual resend this test is off, and cancelled
    // CT-es go out as well.
    if (pEnviandoAposAutorizacao && Texto(sel, "SITUACAO") != u"A") continue;
    // The taker by its role; another role has no party, so no address is found.
    const QString id = Texto(sel, "ID_ENTIDADE_EMAIL");
    // The second argument is the negated flag: a manual resend shows progress and errors in the
    // log, the automatic one keeps them out. enviarEmailCTe does not pass ordinary errors on, so
    // one failed message does not stop the loop.
    enviarEmailCTe(Texto(sel, "CHAVE_ACESSO"), !pEnviandoAposAutorizacao, Texto(sel, "ARQUIVO_CTE"),
                   sel->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat(), Texto(sel, "NOME_EMAIL"),
                   Texto(sel, "NUMERO_DOCUMENTO"), id.isEmpty() ? 0 : id.toDouble());
  }
}

void TF_eDoc_Nativo::enviarEmailCTe(const QString& chave, bool exibir, const QString& xml, double codigo_empresa,
                                    const QString& nome, const QString& numero, double id_entidade) {
  // A reference to the component's own settings, which outlive this call. That is why the password
  // is cleared after each send and again in both handlers.
  vendor::TEmailSettings& s = spdCTe->EmailSettings;
  try {
    const QString base = GetNomeDiretorioTemp() + NomeDaChave(chave);
    const QString pdf = base + QStringLiteral(".pdf"), arquivoXml = base + QStringLiteral(".xml");
    // XML and PDF share one base name and are produced once, before the addresses are read. Every
    // recipient of this CT-e gets the same two files.
    Gravar(arquivoXml, xml);
    spdCTe->ExportarDACTEParaPDF(xml, QString(), pdf, 1);
    const QString assunto = QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: ") + numero;
    const QString mensagem = QStringLiteral("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico");
    if (exibir) {
      exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
      exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
    }
    TQuery q;
    q.SetName(QStringLiteral("Q_email"));
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(nativosql::kEmailFaturamento);
    q.ParamByName(QStringLiteral("ID_ENTIDADE")).SetValue(Variant(id_entidade));
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(codigo_empresa));
    q.Open();
    if (q.IsEmpty() && exibir)
      exibirLog(QStringLiteral("Não existe email cadastrado para destinatário: ") + nome + QStringLiteral(", cte :") + numero, clRed);
    // One message per row, each with the SMTP account of its own row. With no rows the loop does
    // not run and nothing is sent.
    for (q.First(); !q.Eof(); q.Next()) {
      if (exibir) exibirLog(QStringLiteral("Enviando email..."), clBlack);
      s.ServidorSmtp = Texto(&q, "SERVIDOR_SMTP");
      s.Porta = q.FieldByName(QStringLiteral("PORTA_SMTP"))->AsInteger();
      s.EmailRemetente = Texto(&q, "EMAIL_REMETENTE");
      s.Usuario = Texto(&q, "USUARIO_AUT_SMTP");
      s.Senha = Texto(&q, "SENHA_EMAIL");
      s.EmailDestinatario = Texto(&q, "EMAIL");
      // Both copy lists are emptied before each send, because addresses left in the shared
      // settings would otherwise receive this message too.
      s.CC.clear();
      s.CCo.clear();
      s.Assunto = assunto;
      s.Mensagem = mensagem;
      spdCTe->EnviarConhecimentoTomadorAnexos(arquivoXml, pdf, {});
      s.Senha.clear();
      exibirLog(exibir ? QStringLiteral("Recuperando retorno...") : QString(), clBlack);
      if (exibir) exibirLog(QStringLiteral("! CTe: ") + numero + QStringLiteral(" ! Destinatário :") + nome, clGreen);
    }
  } catch (const EAbort&) {
    s.Senha.clear();
    throw;
  } catch (const std::exception& e) {
    s.Senha.clear();
    habilitaBotoes(true, true);
    if (exibir) exibirLog(Mensagem(e), clRed);
  }
}

void TF_eDoc_Nativo::gravaArquivoXmlCTe(const QString& nome, const QString& pasta, const QString& xml) {
  exibirLog(QStringLiteral("Recuperando XML"), clBlack);
  try {
    abreParametrosSeFechados();
    validaException(xml);
    const QString arquivo = NomeDaChave(nome);
    // Without this check an empty key would produce a file called just ".xml", and each further
    // one would overwrite it.
    if (arquivo.isEmpty()) throw Exception(QStringLiteral("O CT-e não tem chave de acesso."));
    Gravar(QDir(pasta).filePath(arquivo + QStringLiteral(".xml")), xml);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    const QString texto = QStringLiteral("Problemas ao exportar XML!\r") + Mensagem(e);
    MessageDlg(texto, mtError, mbOK);
    habilitaBotoes(true, false);
    // Thrown again after the dialog so that the caller learns of the failure. The new text already
    // carries the "Problemas ao exportar XML!" prefix.
    throw Exception(texto);
  }
}

// ------------------------------------------------------------------------------- cancellation

void TF_eDoc_Nativo::verificaSelecaoCancelamentoCTe(TQuery* sel) {
  InfoCancelamento.reimprime = 0;
  QStringList numeros;
  // Counts rows so that an empty selection can be told from one where every row is authorised: in
  // both cases numeros stays empty.
  int linhas = 0;
  if (!Vazia(sel))
    for (sel->First(); !sel->Eof(); sel->Next()) {
      ++linhas;
      if (Texto(sel, "SITUACAO") != u"A") numeros.append(Texto(sel, "NUMERO_DOCUMENTO"));
    }
  // A CT-e sent in NFF (mode 3) is cancelled like any other (the decision).
  if (!numeros.isEmpty()) {
    MessageDlg(QStringLiteral("Não é permitido o cancelamento da(s) CTe(s) ") + numeros.join(u',') +
                   QStringLiteral(" pois somente é permitido o cancelamento de CTe Autorizadas! "),
               mtWarning, mbOK);
    Abort();
  }
  if (linhas == 0) {
    MessageDlg(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "), mtWarning, mbOK);
    Abort();
  }
}

void TF_eDoc_Nativo::cancelarCTeBanco(double id_cte, const QString& dataCancelamento) {
  // The user is set in the same block as the cancellation, so both run in one session. DATA is
  // text in the form CancelamentoCTe builds, such as 05/03/2024 14:30:00.
  Executar({},
           QStringLiteral("BEGIN TAVRO.PKG_TAVRO.SET_USUARIO(USER); "
                          "TAVRO_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, :DATA, 'C'); END;"),
           {{"ID_CTE", Variant(id_cte)}, {"DATA", Variant(dataCancelamento)}});
}

// ------------------------------------------------------------------------------- cancellation

namespace {
// `Q_CancelamentoCTe`: one CT-e with what its cancellation reads.
std::unique_ptr<TQuery> CancelamentoCTe(double id_cte) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  // The outer joins keep the CT-e's row even when its company or state is not found; UF then comes
  // back empty. A CT-e with no cancellation date yet takes the database's current time.
  q->SQL().SetText(QStringLiteral(
      "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SITUACAO, C.NUMERO_PROTOCOLO, C.JUSTIFICATIVA_CANCELAMENTO,\n"
      "       " CTE_CHAVE " CHAVE_ACESSO,\n"
      "       TO_CHAR(NVL(C.DATA_CANCELAMENTO, SYSDATE), 'dd/mm/yyyy hh24:mi:ss') DATA_CANCELAMENTO_CTE,\n"
      "       NVL(U.FUSO_HORARIO, '-03:00') FUSO_HORARIO, E.UF\n"
      "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.EMPRESA E, TAVRO_MAT.ESTADO U\n"
      " WHERE C.ID_CTE = :ID_CTE\n"
      "   AND E.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
      "   AND U.UF (+) = E.UF"));
  q->ParamByName(QStringLiteral("ID_CTE")).SetValue(Variant(id_cte));
  q->Open();
  return q;
}
}  // namespace

// cancelarFacade on the CT-e tab (or the trip tab showing).
void TF_eDoc_Nativo::cancelarFacadeCTe() {
  verificaSelecaoCancelamentoCTe(selecionarCTe());
  if (MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?"), mtConfirmation, mbYesNo) != mrYes) return;
  try {
    try {
      // gerenciaCancelamentoCTe needs the dialog to exist and throws without it, so it is run
      // through this wrapper rather than called directly.
      comDialogoCancelamento([this] { gerenciaCancelamentoCTe(selecionarCTe()); });
    } catch (...) {
      // The insurance runs whether the cancellation succeeded or failed, because CT-es cancelled
      // before the failure still have to be reported. The original exception then goes on to the
      // handlers below.
      averbarSeguroCTe(selecionarCTe());
      throw;
    }
    averbarSeguroCTe(selecionarCTe());
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    remarcaSelecaoCTe(selecionarCTe());
    exibirLog(QString(), clRed);
    exibirLog(Mensagem(e), clRed);
  }
}

void TF_eDoc_Nativo::gerenciaCancelamentoCTe(TQuery* sel) {
  if (!FDialogoCancelamento) throw Exception(QStringLiteral("O diálogo de cancelamento não foi criado."));
  // Blanked before showing, so a justification typed for an earlier cancellation does not appear
  // again.
  FDialogoCancelamento->MemoJustificativaCancelamento->SetText(QString());
  FDialogoCancelamento->ShowModal();
  if (!vCancelamentoConfirmado) return;
  std::vector<double> ids;
  // The ids are copied before the first cancellation, so the loop no longer depends on the rows or
  // cursor of sel.
  for (sel->First(); !sel->Eof(); sel->Next()) ids.push_back(sel->FieldByName(QStringLiteral("ID_CTE"))->AsFloat());
  // A CT-e that is refused just returns and the next one is tried. An exception ends the loop,
  // leaving the remaining ids untouched.
  for (double id : ids) cancelarCTe(id);
  remarcaSelecaoCTe(sel);
}

void TF_eDoc_Nativo::cancelarCTe(double id_cte) {
  // Reads the CT-e again from the database, since its situation may have changed after the
  // selection was loaded.
  auto q = CancelamentoCTe(id_cte);
  if (q->IsEmpty() || Texto(q.get(), "SITUACAO") != u"A") {
    MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!"), mtWarning, mbOK);
    return;
  }
  QString mdfe;
  if (documentoVinculadoMDFe(0, id_cte, &mdfe)) {
    MessageDlg(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a situação \"") +
                   mdfe + QStringLiteral("\"!"),
               mtWarning, mbOK);
    return;
  }
  if (existeTituloCTeRecebido(id_cte)) {
    MessageDlg(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele a "
                              "baixa do Titulo se quiser continuar o Cancelamento!"),
               mtWarning, mbOK);
    return;
  }
  setarSituacaoCTeProcessamento(id_cte);
  if (!vCancelamentoConfirmado) return;
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  // True only when no transaction is open yet. If the caller already has one, this method neither
  // commits nor rolls back and leaves both to the caller.
  const bool propria = db && !db->InTransaction();
  auto desfaz = [&] {
    if (propria && db->InTransaction()) db->Rollback();
  };
  TRetornoManager r;
  try {
    exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
    if (propria) db->StartTransaction();
    const QString data = Texto(q.get(), "DATA_CANCELAMENTO_CTE");
    // The database goes first, inside the transaction: if it refuses, nothing has been sent to the
    // authority, and if the authority refuses, the change can still be rolled back.
    cancelarCTeBanco(id_cte, data);
    // A CT-e issued outside the system is cancelled in the database only; no event is sent for it.
    if (documentoEmitidoForaSistemaCTe(id_cte) != 0) {
      if (propria && db->InTransaction()) db->Commit();
      return;
    }
    exibirLog(QStringLiteral("Carregando dados Cancelamento..."), clBlack);
    exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
    const QString chave = Texto(q.get(), "CHAVE_ACESSO");
    const QString dataHora = HoraEventoEstado(DataServidor(), Texto(q.get(), "UF")).Completa();
    // The text typed in the dialog wins. If it is blank, the justification stored with the CT-e is
    // used.
    QString justificativa = InfoCancelamento.justificativa.trimmed();
    if (justificativa.isEmpty()) justificativa = Texto(q.get(), "JUSTIFICATIVA_CANCELAMENTO");
    const QString resposta =
        spdCTe->CancelarCTEvento(chave, Texto(q.get(), "NUMERO_PROTOCOLO"), QStringLiteral("1"), dataHora, justificativa);
    LerRetornoEventoCTe(resposta, r);
    // The event reader's fields: cStat as the situation, xMotivo as its description.
    const QString codigo = r.situacao, descricao = r.descricaoSituacao.isEmpty() ? r.descricaoRetorno : r.descricaoSituacao;
    const QString dataEvento = r.dataAutorizacao.trimmed().isEmpty() ? data : r.dataAutorizacao;
    // Kept in r so that, if a later step throws, the handler below can log the authority's
    // description instead of the exception's text.
    r.descricaoRetorno = descricao;
    if (codigo != u"219") validaRetornoCancelamentoCTe(r.protocolo, codigo, descricao, justificativa, id_cte, dataEvento);
    // Only 101 and 135 count as accepted. Any other code undoes the database change, logs the
    // description and returns without throwing, so the next CT-e is still tried.
    if (codigo != u"101" && codigo != u"135") {
      desfaz();
      exibirLog(QString(), clRed);
      exibirLog(descricao, clRed);
      return;
    }
    // Committed before the XML is handled: the authority has already accepted, so a failure below
    // must not undo the cancellation. The rollback in the handlers then finds no open transaction
    // from this step.
    if (propria && db->InTransaction()) db->Commit();
    auto xml = std::make_shared<TStringList>();
    QFile arquivo(QDir(spdCTe->DiretorioXmlTomadorServico()).filePath(chave + QStringLiteral("-caneve.xml")));
    // The event file on disk is preferred. If it cannot be opened, the raw reply is stored in its
    // place.
    if (arquivo.open(QIODevice::ReadOnly)) xml->SetText(QString::fromUtf8(arquivo.readAll()));
    else xml->SetText(resposta);
    setarSituacaoCTeCancelado(id_cte, chave, QStringLiteral("N"), xml,
                              r.dataAutorizacao.trimmed().isEmpty() ? data : r.dataAutorizacao);
  } catch (const EAbort&) {
    desfaz();
    throw;
  } catch (const std::exception& e) {
    const QString texto = Mensagem(e);
    MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento da CTe.\rVerifique a mensagem destacada em vermelho no "
                              "campo \"Progresso\" !"),
               mtError, mbOK);
    // Comes after the modal message, so a transaction opened here stays open until the user closes
    // it.
    desfaz();
    exibirLog(r.descricaoRetorno.isEmpty() ? texto : r.descricaoRetorno, clRed);
    throw Exception(texto);
  }
}

void TF_eDoc_Nativo::prcInutilizarCTe() {
  // The authority no longer voids CT-e numbers.
  spdCTe->InutilizarCT({}, {}, {}, {}, {}, {});
}
