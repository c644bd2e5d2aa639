// The recipients' e-mail of NF-e (after a send and on demand), the XML export to a folder,
// their selection checks, and the cancellation writes in the database.
#include <QDir>
#include <QFile>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_Nativo_p.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

using namespace nativo::comum;

namespace {


const QString& kEmail = nativosql::kEmailFaturamento;

// The documents from the current row on whose letter is not A or C, listed between the two
// texts of a warning that aborts; an empty selection warns and aborts.
void RecusarForaDeAouC(TQuery* sel, const QString& antes, const QString& depois) {
  // The two callers differ only in their texts. The loop below leaves the query at its end, so
  // whoever uses the rows afterwards must go back to the first one, as the export and e-mail loops
  // do.
  if (Vazia(sel)) {
    MessageDlg(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "), mtWarning, mbOK);
    Abort();
  }
  QStringList numeros;
  for (; !sel->Eof(); sel->Next()) {
    // Only the first letter counts, and an empty situation is refused as well. With 101 in A, 102
    // in R and 103 empty, the warning names "102,103".
    const QString s = Texto(sel, "SITUACAO").left(1);
    if (s != u"A" && s != u"C") numeros.append(Texto(sel, "NUMERO_DOCUMENTO"));
  }
  if (numeros.isEmpty()) return;
  MessageDlg(antes + numeros.join(u',') + depois, mtWarning, mbOK);
  Abort();
}

}  // namespace

// Writes the XML and the DANFE PDF to the temporary folder, then sends both to each address the
// billing query gives for the recipient and company. Errors other than an abort end here: the
// caller is not told, and the log shows them only when exibir is true. That lets a loop over
// several invoices go on after one of them fails.
void TF_eDoc_Nativo::enviarEmailDestinatario(const QString& chave, bool exibir, const QString& xml, double codigo_empresa,
                                             const QString& nome_dest, const QString& numero, double id_entidade_dest) {
  try {
    const QString base = GetNomeDiretorioTemp() + NomeDaChave(chave);
    const QString pdf = base + QStringLiteral(".pdf"), arquivoXml = base + QStringLiteral(".xml");
    // The default portrait template is taken only while no path is set, and then stays in the
    // field for the following documents.
    if (Caminho_RTM.isEmpty()) Caminho_RTM = QDir(spdNFe->DiretorioTemplates()).filePath(QStringLiteral("Danfe/retrato.rtm"));
    {
      // The inner block closes the file before it is attached; without it, part of the text could
      // still be in the buffer when the component reads the file.
      QFile f(arquivoXml);
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(arquivoXml));
      f.write(xml.toUtf8());
    }
    spdNFe->ExportarDanfe(QStringLiteral("1"), xml, Caminho_RTM, 1, pdf, false);
    const QString assunto = QStringLiteral("NOTA FISCAL ELETRÔNICA : ") + numero;
    const QString mensagem = QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
    if (exibir) {
      exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
      exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
    }
    // The query is local to the call and is released with it, whichever way the method ends.
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(kEmail);
    q.ParamByName(QStringLiteral("ID_ENTIDADE")).SetValue(Variant(id_entidade_dest));
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(codigo_empresa));
    q.Open();
    // With no address registered the loop below does not run, so nothing is sent; this line is the
    // only trace, and it appears only for an e-mail asked for on screen.
    if (q.IsEmpty() && exibir)
      exibirLog(QStringLiteral("Não  existe email cadastrado para destinatário: ") + nome_dest + QStringLiteral(", nota :") + numero,
                clRed);
    // One message goes out per row, each with the server, sender and login of its own row, so two
    // addresses may leave through different servers.
    for (q.First(); !q.Eof(); q.Next()) {
      if (exibir) exibirLog(QStringLiteral("Enviando email..."), clBlack);
      // These settings belong to the shared component and outlast this call, so each field used is
      // set again for every message and the copy lists are emptied, lest recipients of an earlier
      // message remain.
      vendor::TEmailSettings& s = spdNFe->EmailSettings;
      s.ServidorSmtp = Texto(&q, "SERVIDOR_SMTP");
      s.Porta = q.FieldByName(QStringLiteral("PORTA_SMTP"))->AsInteger();
      s.EmailRemetente = Texto(&q, "EMAIL_REMETENTE");
      s.Usuario = Texto(&q, "USUARIO_AUT_SMTP");
      s.Senha = Texto(&q, "SENHA_EMAIL");
      s.EmailDestinatario = Texto(&q, "EMAIL");
      s.CC.clear();
      s.CCo.clear();
      s.Assunto = assunto;
      s.Mensagem = mensagem;
      spdNFe->EnviarNotaDestinatarioAnexos(pdf, arquivoXml, {});
      // The password is kept in the component only for the length of the send. Both handlers below
      // repeat the clearing, since a failing send does not reach this line.
      s.Senha.clear();
      exibirLog(QStringLiteral("Recuperando retorno..."), clBlack);
      if (exibir) exibirLog(QStringLiteral("! Nota: ") + numero + QStringLiteral(" ! Destinatário :") + nome_dest, clGreen);
    }
  } catch (const EAbort&) {
    spdNFe->EmailSettings.Senha.clear();
    throw;
  } catch (const std::exception& e) {
    spdNFe->EmailSettings.Senha.clear();
    // The failure is not passed on, so the buttons are released here as well.
    habilitaBotoes(true, true);
    if (exibir) exibirLog(Mensagem(e), clRed);
  }
}

void TF_eDoc_Nativo::verificaSelecaoExportaXml(TQuery* sel) {
  RecusarForaDeAouC(sel, QStringLiteral("A(s) nota(s) "),
                    QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas fiscais "
                                   "Autorizadas ou Canceladas! "));
}

void TF_eDoc_Nativo::verificaSelecaoReenviarEmail(TQuery* sel, bool pEnviandoAposAutorizacao) {
  // After an authorisation no warning may interrupt the flow: gerenciaReenvioemails passes over
  // the rows that are not authorised instead.
  if (pEnviandoAposAutorizacao) return;
  RecusarForaDeAouC(sel, QStringLiteral("Para a(s) nota(s) "),
                    QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de notas "
                                   "fiscais Autorizadas ou Canceladas! "));
}

// Sends the e-mail of each row in turn. After an authorisation only rows whose situation is
// exactly A are used and the progress lines are held back; on demand no row is filtered here, so
// verificaSelecaoReenviarEmail has to come first.
void TF_eDoc_Nativo::gerenciaReenvioemails(TQuery* sel, bool pEnviandoAposAutorizacao) {
  if (Vazia(sel)) return;
  for (sel->First(); !sel->Eof(); sel->Next()) {
    if (pEnviandoAposAutorizacao && Texto(sel, "SITUACAO") != u"A") continue;
    enviarEmailDestinatario(Texto(sel, "CHAVE_ACESSO"), !pEnviandoAposAutorizacao, Texto(sel, "ARQUIVO_NFE"),
                            sel->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat(), Texto(sel, "NOME_DEST"),
                            Texto(sel, "NUMERO_DOCUMENTO"), sel->FieldByName(QStringLiteral("ID_ENTIDADE_DEST"))->AsFloat());
  }
}

// Writes one document's XML to the chosen folder, reading it from the database by id, or leaves
// the work to the NFS-e routine when that tab is visible. A failure is shown in a box and then
// raised again with the same text, which stops the export loop at that document; files already
// written stay.
void TF_eDoc_Nativo::recuperarXML(const QString& chave, const QString& caminho, double id) {
  exibirLog(QStringLiteral("Recuperando XML"), clBlack);
  try {
    if (TabSheetNFSe->TabVisible()) {
      recuperarXMLNFSe(caminho, id);
      return;
    }
    const QString xml = VarToStr(Valor(QStringLiteral("SELECT ARQUIVO_NFE FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                                       {{"ID", Variant(id)}}));
    // Checked before the file is opened, so a text that makes this check raise does not create or
    // empty a file.
    validaException(xml);
    const QString nome = NomeDaChave(chave);
    // Without this test an empty name would give a file called just ".xml", and each further
    // document without a key would overwrite it.
    if (nome.isEmpty()) throw Exception(QStringLiteral("A nota não tem chave de acesso."));
    QFile f(QDir(caminho).filePath(nome + QStringLiteral(".xml")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(f.fileName()));
    f.write(xml.toUtf8());
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    const QString texto = QStringLiteral("Problemas ao exportar XML!\r") + Mensagem(e);
    MessageDlg(texto, mtError, mbOK);
    habilitaBotoes(true, true);
    throw Exception(texto);
  }
}

void TF_eDoc_Nativo::gerenciaExportacao(TQuery* sel, const QString& caminho) {
  if (Vazia(sel)) return;
  for (sel->First(); !sel->Eof(); sel->Next()) {
    // The query object itself tells the kind: the CT-e query carries the XML in its row, while for
    // any other the text is fetched by id, so its row needs only the key and the invoice id.
    if (sel == Q_CTeSelecionado) gravaArquivoXmlCTe(Texto(sel, "CHAVE_ACESSO"), caminho, Texto(sel, "ARQUIVO_CTE"));
    else recuperarXML(Texto(sel, "CHAVE_ACESSO"), caminho, sel->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  }
}

// Checks the selection of the visible tab, asks for confirmation and a folder, and writes one file
// per document. An imported invoice takes a path of its own, through vTipo and the general
// operation, without those questions.
void TF_eDoc_Nativo::exportarXmlFacade() {
  if (NotaImportada()) {
    vTipo = QStringLiteral("Exportar");
    try {
      executarOperacaoDFe();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      exibirLog(Mensagem(e), clRed);
    }
    return;
  }
  // The tab is read once, so the check and the export below treat the same kind of document even
  // if the visible tab changes while the dialogs are open.
  const bool mdfe = abaMDFeAtiva(), cte = abaCTeAtiva();
  if (mdfe) verificaSelecaoExportaXMLMDFe(selecionarMDFe());
  else if (cte) verificaSelecaoExportaXMLCTe(selecionarCTe());
  else verificaSelecaoExportaXml(selecionarNFe());
  if (MessageDlg(QStringLiteral("Deseja realmente Exportar o XML?"), mtConfirmation, mbYesNo) != mrYes) return;
  habilitaBotoes(false, false);
  // Declared after the buttons are switched off, it switches them on again at each exit, including
  // the return when the folder dialog is cancelled.
  struct Reabilita {
    TF_eDoc_Nativo* f;
    ~Reabilita() { f->habilitaBotoes(true, true); }
  } reabilita{this};
  try {
    QString pasta;
    if (!SelectDirectory(QStringLiteral("Selecione a pasta dos arquivos XML"), QString(), pasta)) return;
    RichProgresso->Lines()->Clear();
    if (mdfe) {
      // The selection is fetched again because the check above has already walked through the
      // rows.
      TQuery* sel = selecionarMDFe();
      for (sel->First(); !sel->Eof(); sel->Next())
        gravaArquivoXmlMDFe(Texto(sel, "CHAVE_ACESSO"), pasta, Texto(sel, "ARQUIVO_MDFE"));
    } else {
      gerenciaExportacao(cte ? selecionarCTe() : selecionarNFe(), pasta);
    }
    exibirLog(QString(), clBlack);
    // Reached only when no exception left the loops; one failing document in recuperarXML leads to
    // the red line below instead of this one.
    exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, clGreen);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(QStringLiteral(" ") + Mensagem(e), clRed);
  }
}

void TF_eDoc_Nativo::reenviarEmailFacade() {
  // Placed before the checks, so the buttons are enabled at the end even when a refused selection
  // aborts or the user answers no.
  struct Reabilita {
    TF_eDoc_Nativo* f;
    ~Reabilita() { f->habilitaBotoes(true, true); }
  } reabilita{this};
  if (abaMDFeAtiva()) {
    verificaSelecaoReenviarEmailMDFe(selecionarMDFe(), false);
    if (MessageDlg(QStringLiteral("Deseja reenviar o email da MDFe?"), mtConfirmation, mbYesNo) == mrYes)
    {
      RichProgresso->Lines()->Clear();
      habilitaBotoes(false, false);
      gerenciaReenvioEmailsMDFe(selecionarMDFe(), false);
    }
    return;
  }
  if (abaCTeAtiva()) {
    verificaSelecaoReenviarEmailCTe(selecionarCTe(), false);
    if (MessageDlg(QStringLiteral("Deseja reenviar o email da CTe?"), mtConfirmation, mbYesNo) == mrYes)
      gerenciaReenvioEmailsCte(selecionarCTe(), false);
    return;
  }
  if (NFSeVisivel()) {
    // NFS-e goes straight to sending, with neither a selection check nor a question in this
    // method.
    gerenciaReenvioemailsNFSe(selecionarNFSe());
    return;
  }
  verificaSelecaoReenviarEmail(selecionarNFe(), false);
  if (MessageDlg(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"), mtConfirmation, mbYesNo) == mrYes)
    gerenciaReenvioemails(selecionarNFe(), false);
  // The slips' e-mail is offered independently of the answer above: refusing the invoice's e-mail
  // does not skip it. The company comes from the current document, or is null when there is none.
  TQuery* doc = queryDocumentoAtual();
  const Variant empresa = Vazia(doc) ? Null() : doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value();
  // The question is asked only when the company's parameter is 1; any other value, or no parameter
  // row, ends the method quietly.
  if (VarToStr(Valor(QStringLiteral("SELECT ENVIAR_EMAIL_BOLETO FROM TAVRO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"),
                     {{"EMPRESA", empresa}})) == u"1" &&
      MessageDlg(QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"), mtConfirmation, mbYesNo) ==
          mrYes) {
    RichProgresso->Lines()->Clear();
    habilitaBotoes(false, false);
    Passos.EmailBoletos(selecionarNFe());
  }
}

void TF_eDoc_Nativo::btnExportaClick(TObject*) { exportarXmlFacade(); }

void TF_eDoc_Nativo::btnReenviaClick(TObject*) {
  reenviarEmailFacade();
  // On the shipping-list tab the carrier's e-mail and the shipment files follow, each only if its
  // step has been assigned. They also follow when the user answered no, because the facade then
  // returns normally; an abort skips them.
  if (TabSheetRomaneio->TabVisible()) {
    if (Passos.EnviarEmailTransportadora) Passos.EnviarEmailTransportadora(selecionarNFe());
    if (Passos.ArquivosEmbarque) Passos.ArquivosEmbarque(selecionarNFe());
  }
}

// ------------------------------------------------------------------------------- cancellation

void TF_eDoc_Nativo::cancelarNFeBanco(double id, const QString& dataCancelamento) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT JUSTIFICATIVA_CANCELAMENTO, ID_RECEPCAO_PRODUTO, SEQUENCIAL_PEDIDO_DESTINO\n"
                                 "  FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"));
  q.ParamByName(QStringLiteral("ID")).SetValue(Variant(id));
  q.Open();
  // The reason is chosen in three stages: the one typed in the dialog, the one already stored with
  // the invoice, and last a fixed text, so the procedure does not get an empty reason.
  QString justificativa = InfoCancelamento.justificativa.trimmed();
  if (justificativa.isEmpty()) justificativa = Texto(&q, "JUSTIFICATIVA_CANCELAMENTO");
  if (justificativa.isEmpty()) justificativa = QStringLiteral("Erro na Digitação da Nota Fiscal");
  // The document's or the dialog's reception and destination order, null below 1.
  auto escolha = [&](const char* campo, double doDialogo) {
    const double doDocumento = q.IsEmpty() ? 0 : q.FieldByName(QString::fromLatin1(campo))->AsFloat();
    if (doDialogo < 1 && doDocumento < 1) return Null();
    // With 12 from the dialog and 35 in the document, the several-documents flag on gives 35 and
    // off gives 12. The flag is needed because one dialog value cannot serve many invoices.
    return Variant(InfoCancelamento.vVariosDocumentosComLeitor ? doDocumento : doDialogo);
  };
  try {
    // The user is set in the same block as the cancellation, so both run in one database session.
    // The date text must be day first with a 24-hour clock, or the conversion fails.
    Executar(QString(),
             QStringLiteral("begin\n"
                            "  TAVRO.PKG_TAVRO.SET_USUARIO(USER);\n"
                            "  tavro_nfe.pkg_nota_fiscal.cancelar_nfe(:id_nota_fiscal, :reimprime_nota, :justificativa,\n"
                            "    to_date(:data_cancelamento, 'dd/mm/yyyy hh24:mi:ss'), :motivo_cancelamento,\n"
                            "    :id_recepcao_fisica, :sequencia_pedido_destino);\n"
                            "end;"),
             {{"id_nota_fiscal", Variant(id)},
              {"reimprime_nota", Variant(InfoCancelamento.reimprime)},
              {"justificativa", Variant(justificativa)},
              {"data_cancelamento", Variant(dataCancelamento)},
              {"motivo_cancelamento", Variant(InfoCancelamento.motivo)},
              {"id_recepcao_fisica", escolha("ID_RECEPCAO_PRODUTO", InfoCancelamento.id_recepcao_fisica)},
              {"sequencia_pedido_destino", escolha("SEQUENCIAL_PEDIDO_DESTINO", InfoCancelamento.sequencia_pedido_destino)}});
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // The server's text is reshaped before being raised again; an abort passes through unchanged,
    // so callers can still tell it from an error.
    throw Exception(MensagemServidor(Mensagem(e)));
  }
}

void TF_eDoc_Nativo::setarSituacaoNFeCancelada(double id, const QString& protocolo, const QString& dataCancelamento,
                                               const QString& xml) {
  // The database cancellation comes first: if it raises, the protocol, the XML and situation C are
  // not written.
  cancelarNFeBanco(id, dataCancelamento);
  // Replication mode is switched off on both paths: the inner handler does it before raising the
  // error again, so a failed update does not leave the session in that mode. The commit is reached
  // only after a successful update.
  Executar(QString(),
           QStringLiteral("begin\n"
                          "  tavro.pkg_rpl.enable_replication_mode;\n"
                          "  begin\n"
                          "    update tavro_nfe.nota_fiscal set xml_cancelamento = :xml, numero_protocolo_cancelamento = :protocolo,\n"
                          "           situacao = 'C', data_cancelamento = to_date(:data, 'dd/MM/YYYY HH24:MI:ss')\n"
                          "     where id_nota_fiscal = :id_nota_fiscal;\n"
                          "  exception\n"
                          "    when others then\n"
                          "      tavro.pkg_rpl.disable_replication_mode;\n"
                          "      raise;\n"
                          "  end;\n"
                          "  tavro.pkg_rpl.disable_replication_mode;\n"
                          "  commit;\n"
                          "end;"),
           {{"xml", Variant(xml)}, {"protocolo", Variant(protocolo)}, {"data", Variant(dataCancelamento)},
            {"id_nota_fiscal", Variant(id)}});
}
