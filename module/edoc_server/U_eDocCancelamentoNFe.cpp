// What the server does with authorised NF-e: the cancellation (NF-e and NFS-e), the e-mail
// re-send and the XML export, the loops over the selection that run them, and the
// cancellation of the invoices a company prints on paper.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "module/edoc_control/U_CancelamentoNota.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_eDocArquivo.h"
#include "module/edoc_server/U_eDocCancelamento.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Carries out cancellation, e-mail and export on selected documents, talking to the document
// server through cliente_ and to the database. The loops walk the selection and hand each row to
// one operation, choosing by active tab or by whether the company issues NF-e. A cancellation
// begins in cancelarImpressao, which resets the shared record and creates the dialog;
// gerenciaCancelamento shows it and then works from the answers left in that record. Replies to
// posted requests pass edoc::validaException before their content is used. Export failures are
// raised and end the loop, while e-mail failures are logged and the loop goes on.
std::unique_ptr<TQuery> Cancelamento(double id) { return edoccanc::ConsultaCancelamento(id); }

QString TextoCancelamentoNFe(const TDataSet& q, const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->AsString(); }

using edocbd::Transacao;

// Only the key's digits name the file, whatever the row holds.
QString NomeArquivoCancelamentoNFe(const QString& chave) {
  // A key "NFe35-12/7" gives "35127". With no digit at all the result is empty, which
  // exportarXMLChave and GravarXMLDocumento turn into an error instead of writing a file called
  // ".xml".
  QString digitos;
  for (QChar c : chave)
    if (c.isDigit()) digitos += c;
  return digitos;
}

}  // namespace

bool TF_eDoc::existeMDFeAtivoDocumento(double id_cte, double id_nota_fiscal, QString* descricao) {
  // The two ids change places here: this method takes the CT-e first, the shared routine the
  // invoice first. Both are doubles, so a mix-up would compile without complaint.
  return edoccanc::DocumentoVinculadoMDFe(id_nota_fiscal, id_cte, descricao);
}

TRetornoManager TF_eDoc::validaRetornoCancelamento(const QString& retorno, double id_nota, const QString& chave_acesso) {
  // The two fields before the message are the server's; the state is what it reports after.
  const QString d = cliente_->delimitador().isEmpty() ? QStringLiteral("|") : cliente_->delimitador();
  QString resto = retorno;
  for (int i = 0; i < 2; ++i) {
    const qsizetype p = resto.indexOf(d);
    // Each pass cuts one field: "1|2|Texto|x" becomes "2|Texto|x" and then "Texto|x", later
    // delimiters staying in the message. A reply with fewer than two delimiters leaves an empty
    // text. The fallback delimiter matters because an empty one would match at position 0 and cut
    // nothing.
    resto = p < 0 ? QString() : resto.mid(p + d.size());
  }
  DadosCancelamento().mensagemNFe = resto.trimmed();
  TRetornoManager r;
  // Fills r by reference; cancelarNFe decides on its situacao, not on the message kept above.
  consultarNFe(chave_acesso, id_nota, r);
  return r;
}

void TF_eDoc::cancelarNFe(const QString& chave, double id) {
  TDadosCancelamento& d = DadosCancelamento();
  const bool nfse = abaNFSeAtiva();
  // Declared outside the try because both handlers call Desfaz on it, even for a failure that
  // comes before Inicia.
  Transacao t;
  try {
    auto q = Cancelamento(id);
    if (!edoccanc::VerificaCancelamentoNFe(*q, id)) return;
    setarSituacaoNFeProcessamento(id);
    // Emptied so that the log at the end cannot show the message of an earlier document.
    d.mensagemNFe.clear();
    if (!d.cancelamento_nota) return;
    exibirLog(QStringLiteral("Configurando Cancelamento..."), clBlack);
    // The database is written first, inside this transaction. If the package refuses, the request
    // never goes out; if the server refuses, Desfaz takes the write back.
    t.Inicia();
    cancelarNFeBanco(id, TextoCancelamentoNFe(*q, "DATA_CANCELAMENTO_NFE"));
    TStringList campos;
    QString caminho;
    if (nfse) {
      campos.Add(QStringLiteral("NomeCidade=") + edocbd::Campo(Q_Parametros, "CIDADE"));
      campos.Add(QStringLiteral("SerieRPS=") + TextoCancelamentoNFe(*q, "SERIE"));
      campos.Add(QStringLiteral("NumRPS=") + TextoCancelamentoNFe(*q, "NUMERO_DOCUMENTO"));
      // The cast to qint64 keeps the digits whole: QString::number on a double uses six
      // significant digits, so 1234567 would become "1.23457e+06".
      campos.Add(QStringLiteral("IDIntegracao=") + QString::number(qint64(id)));
      caminho = QStringLiteral("nfse/cancela");
    } else {
      // Key and justification travel as one list entry joined by "&". The justification is free
      // text, so it is encoded, or an "&" typed in it would start a new field. It is never blank
      // here, since cancelarNFeBanco has already filled in a default.
      campos.Add(QStringLiteral("ChaveNota=") + chave + QStringLiteral("&Justificativa=") + edoc::CodificaURL(d.justificativa));
      caminho = QStringLiteral("nfe/cancela");
    }
    campos.Add(QStringLiteral("CNPJ=") + edocbd::Campo(Q_Parametros, "CNPJ"));
    campos.Add(QStringLiteral("Grupo=") + edocbd::Campo(Q_Parametros, "EDOC_GRUPO"));
    exibirLog(QStringLiteral("Carregando dados Cancelamento..."), clBlack);
    exibirLog(QStringLiteral("Recebendo Retorno..."), clBlack);
    const QString resposta = cliente_->Post(edoc::kPrefixo + caminho, campos);
    // An exception from here goes to the handlers below, which undo the package write.
    edoc::validaException(resposta, cliente_->delimitador());
    TRetornoManager r = validaRetornoCancelamento(resposta, id, chave);
    if (nfse) {
      // The server's word is the exception rule alone: without one the RPS is cancelled.
      r.situacao = QStringLiteral("C");
      r.protocoloCancelamento.clear();
      r.dataCancelamento = FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataServidor());
      d.mensagemNFe = QStringLiteral("Cancelamento de NFSe feito com sucesso!");
    }
    // Only an exact "C" confirms; an empty state, as when the consultation brought nothing, is
    // treated as not cancelled.
    if (r.situacao != QLatin1String("C")) {
      t.Desfaz();
      exibirLog(QString(), clGreen);
    } else {
      // Confirmed before setarSituacaoNFeCancelada, which opens a transaction of its own when none
      // is running and calls cancelarNFeBanco again. From here on a failure no longer takes back
      // this first write.
      t.Confirma();
      if (!nfse) {
        // The consultation's last field may carry the line's break.
        setarSituacaoNFeCancelada(id, chave, r.protocoloCancelamento.trimmed(), r.dataCancelamento.trimmed());
        cancelarSupplierPay(id);
      }
      exibirLog(QString(), clGreen);
    }
    exibirLog(d.mensagemNFe, clGreen);
    d.mensagemNFe.clear();
  } catch (const EAbort&) {
    t.Desfaz();
    throw;
  } catch (const Exception& e) {
    // Reopened when closed, with the company read from the invoice itself, before UtilizaNFe and
    // the warning run.
    if (!Q_ParametrosVendas->Active()) {
      Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(edocbd::Valor(
          QStringLiteral("SELECT CODIGO_EMPRESA FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), {{"ID", Variant(id)}})));
      Q_ParametrosVendas->Open();
    }
    edoccanc::AvisaErroCancelamentoNFe(UtilizaNFe() != 0, e.Message());
    t.Desfaz();
    // Leaving with an exception also ends the loop in gerenciaCancelamento: the rows after this
    // one are not tried, and those already confirmed stay cancelled.
    throw Exception(e.Message());
  }
}

void TF_eDoc::enviarEmailNFe(const QString& chave, const QString& nome, const QString& numero, double id_entidade) {
  edocbd::TEmailDocumento email;
  email.caminho = QStringLiteral("nfe/email");
  email.assunto = QStringLiteral("NOTA FISCAL ELETRÔNICA : ") + numero;
  email.texto = QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
  email.semEndereco = QStringLiteral("Não  existe email cadastrado para destinatário: ") + nome + QStringLiteral(", nota :") + numero;
  email.sufixo = QStringLiteral("! Nota: ") + numero + QStringLiteral(" ! Destinatário :") + nome;
  // One request goes out per registered address. Errors other than EAbort are logged there and not
  // raised, so a re-send over several invoices carries on with the next.
  edocbd::EnviarEmailDocumento(*this, chave, id_entidade, email);
}

QString TF_eDoc::postarEmail(const QString& tipo, const QString& destinatario, const QString& chave, const QString& assunto,
                             const QString& texto) {
  // Empty fields (the copies) leave no line; the whole list goes as one encoded text.
  TStringList campos;
  auto linha = [&campos](const char* nome, const QString& valor) {
    // "AnexaPDF" with "1" adds the line "AnexaPDF=1"; an empty value adds nothing.
    if (!valor.isEmpty()) campos.Add(QString::fromLatin1(nome) + u'=' + valor);
  };
  linha("EmailDestinatario", destinatario);
  linha("ChaveNota", chave);
  linha("EmailCCo", QString());
  linha("EmailCC", QString());
  linha("Assunto", assunto);
  linha("Texto", texto);
  linha("AnexaPDF", QStringLiteral("1"));
  exibirLog(QStringLiteral("Enviando email..."), clBlack);
  // Text() puts each field on its own line and the encoding covers the whole, so a value must not
  // be encoded beforehand or it would be encoded twice.
  const QString resposta = cliente_->PostTexto(edoc::kPrefixo + tipo + QStringLiteral("/email"), edoc::CodificaURL(campos.Text()));
  exibirLog(QStringLiteral("Recuperando retorno..."), clBlack);
  edoc::validaException(resposta, cliente_->delimitador());
  return resposta;
}

namespace {
// An export step whose failure is shown, unlocks the buttons and is raised with its prefix.
void Exportando(TF_eDoc& f, const std::function<void()>& passo) {
  try {
    f.exibirLog(QStringLiteral("Recuperando XML"), clBlack);
    passo();
  } catch (const EAbort&) {
    // An abort passes without the message box and without unlocking the buttons.
    throw;
  } catch (const Exception& e) {
    const QString texto = QStringLiteral("Problemas ao exportar XML!\r") + e.Message();
    MessageDlg(texto, mtError, mbOK);
    // Done before the throw, which ends the export loop at the failed row.
    f.habilitaBotoes(true, false);
    throw Exception(texto);
  }
}
}  // namespace

void TF_eDoc::exportarXMLChave(const QString& tipo, const QString& chave, const QString& pasta) {
  Exportando(*this, [&] {
    const QString xml = cliente_->Get(edoc::kPrefixo + tipo + QStringLiteral("/xml?ChaveNota=") + chave);
    // Checked before the file is opened, so an error reply does not replace an XML exported
    // earlier.
    edoc::validaException(xml, cliente_->delimitador());
    const QString nome = NomeArquivoCancelamentoNFe(chave);
    if (nome.isEmpty()) throw Exception(QStringLiteral("O documento não tem chave de acesso."));
    QFile f(QDir(pasta).filePath(nome + QStringLiteral(".xml")));
    // Truncate makes a second export of the same key replace the first. The write is tested as
    // well as the open, because a full disk may show up only there.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(xml.toUtf8()) < 0)
      throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + f.fileName());
  });
}

void TF_eDoc::exportarXMLDocumento(const QString& chave, const QString& pasta, double id) {
  // Handed over before Exportando is entered, because exportarXMLChave wraps itself in it; nested,
  // one failure would show two boxes and carry the prefix twice.
  if (!abaNFSeAtiva()) return exportarXMLChave(QStringLiteral("nfe"), chave, pasta);
  Exportando(*this, [&] {
    auto q = Cancelamento(id);
    const QString data = FormatDateTime(QStringLiteral("dd/mm/yyyy"), q->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime());
    const QString numero = TextoCancelamentoNFe(*q, "NUMERO_DOCUMENTO");
    TStringList campos;
    // The server takes ranges, so the issue date and the number are each given as both ends, to
    // narrow the answer to this one document.
    campos.Add(QStringLiteral("DtInicial=") + data);
    campos.Add(QStringLiteral("DtFinal=") + data);
    campos.Add(QStringLiteral("NInicial=") + numero);
    campos.Add(QStringLiteral("NFinal=") + numero);
    campos.Add(QStringLiteral("Tipo=EMISSAO"));
    campos.Add(QStringLiteral("NomeCidade=") + edocbd::Campo(Q_Parametros, "CIDADE"));
    campos.Add(QStringLiteral("URL=1"));
    campos.Add(QStringLiteral("CNPJ=") + edocbd::Campo(Q_Parametros, "CNPJ"));
    const QString endereco =
        cliente_->PostTexto(edoc::kPrefixo + QStringLiteral("nfse/exportaxml"), edoc::CodificaURL(campos.Text()));
    // The reply is used as the address to download from, so it has to be checked before
    // BaixarArquivo.
    edoc::validaException(endereco, cliente_->delimitador());
    // The folder and the number are joined by a separator, so the file stays inside the folder.
    const QString arquivo = QDir(pasta).filePath(NomeArquivoCancelamentoNFe(numero) + QStringLiteral(".xml"));
    edoc::BaixarArquivo(endereco, arquivo);
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Não foi possível ler o arquivo ") + arquivo);
    // The downloaded bytes are decoded and written back as UTF-8; sequences that are not valid
    // UTF-8 come out as replacement characters.
    const QString conteudo = QString::fromUtf8(f.readAll());
    // QFile does not open a file that is already open, so the read handle is closed before the
    // rewrite.
    f.close();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
    f.write(conteudo.toUtf8());
  });
}

// ---------------------------------------------------------------- loops over the selection

void TF_eDoc::gerenciaExportacao(TQuery& query, const QString& caminho) {
  for (query.First(); !query.Eof(); query.Next()) {
    // The active tab decides the route. ID_NOTA_FISCAL is read only in the last branch, so an
    // MDF-e or CT-e selection can do without that column.
    if (abaMDFeAtiva()) {
      exportarXMLMDFe(TextoCancelamentoNFe(query, "CHAVE_ACESSO"), caminho);
      continue;
    }
    if (abaCTeAtiva()) {
      exportarXMLCTe(TextoCancelamentoNFe(query, "CHAVE_ACESSO"), caminho);
      continue;
    }
    exportarXMLDocumento(TextoCancelamentoNFe(query, "CHAVE_ACESSO"), caminho, query.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  }
}

void TF_eDoc::gerenciaReenvioemails(TQuery& query) {
  for (query.First(); !query.Eof(); query.Next())
    enviarEmailNFe(TextoCancelamentoNFe(query, "CHAVE_ACESSO"), TextoCancelamentoNFe(query, "NOME_DEST"), TextoCancelamentoNFe(query, "NUMERO_DOCUMENTO"),
                   query.FieldByName(QStringLiteral("ID_ENTIDADE_DEST"))->AsFloat());
}

void TF_eDoc::gerenciaCancelamento(TQuery& query) {
  // Closed and opened again so that the rows belong to the company now in Q_Parametros; a new
  // parameter value does not refresh an open query.
  Q_ParametrosVendas->Close();
  Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(edocbd::Campo(Q_Parametros, "CODIGO_EMPRESA").toInt()));
  Q_ParametrosVendas->Open();
  TF_eDocCancelamento* dialogo = F_eDocCancelamento;
  // The dialog has to exist already: cancelarImpressao creates it and sets the global pointer
  // before calling here.
  if (!dialogo) throw Exception(QStringLiteral("O diálogo de cancelamento não foi criado."));
  dialogo->MemoJustificativaCancelamento->SetText(QString());
  dialogo->validaReimpressao(vNotaSaidaCancelamento);
  dialogo->ShowModal();
  TDadosCancelamento& d = DadosCancelamento();
  // By now informar or B_SairClick has written the record. If the dialog closed through neither,
  // the false set by cancelarImpressao still stands and nothing is cancelled.
  if (!d.cancelamento_nota) return;
  // Copied separately because dadosCancelamento does not carry it; cancelarNFeBanco uses it to
  // choose between the row's values and the dialog's.
  d.variosDocumentosComLeitor = dialogo->vVariosDocumentosComLeitor;
  // The rows the dialog filled (reception and destination of each) are the ones cancelled.
  TQuery& sel = query;
  // The cursor position matters beyond the id: cancelarNFeBanco takes reception and order from the
  // selection's current row, and only if that row is the invoice being cancelled.
  for (sel.First(); !sel.Eof(); sel.Next()) {
    const double id = sel.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
    if (UtilizaNFe() != 0) cancelarNFe(TextoCancelamentoNFe(sel, "CHAVE_ACESSO"), id);
    else cancelarNotaFormulario(id);
  }
  // Reached only when no row failed; after an exception cancelarImpressao does the reselection in
  // its handler.
  reselecionarDocumentos(selecionarNFe());
}

// ---------------------------------------------------------------- invoices printed on paper

void TF_eDoc::habilitaControlesImpressao(bool habilitar, bool habilitarCasoException) {
  btnIntegral->SetEnabled(habilitar);
  btnFormulario->SetEnabled(habilitar && PageControl1->ActivePage() == TabSheetRomaneio);
  // With (false, true) the two document buttons stay usable while btnIntegral and btnFormulario
  // are off; with (false, false) all four are off.
  btnDocumentosImpressao->SetEnabled(habilitar || habilitarCasoException);
  btnComprovanteImpressao->SetEnabled(habilitar || habilitarCasoException);
}

void TF_eDoc::cancelarNotaFormulario(double id) {
  // The database write is passed in as a function, so paper invoices go through the same
  // cancelarNFeBanco and the same shared answers as NF-e.
  edoccanc::CancelarNotaImpressa(id, DadosCancelamento().cancelamento_nota,
                                 [this](double nota, const QString& data) { cancelarNFeBanco(nota, data); });
}

void TF_eDoc::cancelarImpressao(int pImprime) {
  // Its destructor switches the buttons back on at every exit: the "No" answer, the normal end and
  // an exception. Standing outside the try, it acts after the handler has finished.
  struct Religa {
    TF_eDoc* f;
    ~Religa() { f->habilitaControlesImpressao(true, false); }
  } religa{this};
  try {
    verificaSelecaoCancelamento(*selecionarNFe());
    if (MessageDlg(QStringLiteral("Deseja realmente Cancelar esta(s) Nota(s)?"), mtConfirmation, mbYesNo) != mrYes) return;
    std::unique_ptr<TF_eDocCancelamento> dialogo(new TF_eDocCancelamento(this));
    F_eDocCancelamento = dialogo.get();
    // Declared after dialogo, so when an exception unwinds the block the global pointer is cleared
    // before the dialog is destroyed.
    struct Solta {
      ~Solta() { F_eDocCancelamento = nullptr; }
    } solta;
    dialogo->imprime = pImprime;
    // A justification left from an earlier run would be taken as typed and keep
    // JustificativaPadrao from looking at the document's own.
    DadosCancelamento().justificativa.clear();
    DadosCancelamento().cancelamento_nota = false;
    habilitaControlesImpressao(false, false);
    gerenciaCancelamento(*selecionarNFe());
    dialogo.reset();
    if (DadosCancelamento().cancelamento_nota && TabSheetNFe->TabVisible()) {
      GroupBoxCancelamento->SetVisible(true);
      PnlProtocolo->SetVisible(false);
      GroupBoxCancelamento->SetHeight(50);
    }
    // Emptied last, since the test above still needs cancelamento_nota.
    dadosCancelamento(QString(), QString(), 0, 0, 0, false);
  } catch (const Exception& e) {
    reselecionarDocumentos(selecionarNFe());
    exibirLog(QString(), clRed);
    exibirLog(e.Message(), clRed);
  }
}

// ---------------------------------------------------------------- shared with the CT-e

namespace edocbd {

void EnviarEmailDocumento(TF_eDoc& f, const QString& chave, double id_entidade, const TEmailDocumento& email) {
  try {
    f.exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
    f.exibirLog(QStringLiteral("Carregando parâmetros..."), clBlack);
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral("SELECT ") + (email.distintos ? QStringLiteral("DISTINCT ") : QString()) +
                    QStringLiteral("E.EMAIL FROM TAVRO_VEN.ENTIDADE_EMAIL E\n"
                                   " WHERE E.ID_ENTIDADE = :ID_ENTIDADE AND E.TIPO_MAIL = 'FA'\n"
                                   " ORDER BY E.EMAIL"));
    q.ParamByName(QStringLiteral("ID_ENTIDADE")).SetValue(Variant(id_entidade));
    q.Open();
    // A recipient without an address is no failure: the prepared text is logged in red and the
    // caller goes on.
    if (q.IsEmpty()) {
      f.exibirLog(email.semEndereco, clRed);
      return;
    }
    for (q.First(); !q.Eof(); q.Next()) {
      TStringList campos;
      auto linha = [&campos](const char* nome, const QString& valor) {
        if (!valor.isEmpty()) campos.Add(QString::fromLatin1(nome) + u'=' + valor);
      };
      linha("EmailDestinatario", TextoCancelamentoNFe(q, "EMAIL").trimmed());
      linha("ChaveNota", chave);
      linha("EmailCCo", QString());
      linha("EmailCC", QString());
      linha("Assunto", email.assunto);
      linha("Texto", email.texto);
      linha("AnexaPDF", QStringLiteral("1"));
      f.exibirLog(QStringLiteral("Enviando email..."), clBlack);
      const QString resposta = f.Cliente().PostTexto(edoc::kPrefixo + email.caminho, edoc::CodificaURL(campos.Text()));
      f.exibirLog(QStringLiteral("Recuperando retorno..."), clBlack);
      // An exception here leaves the loop, so the addresses after the refused one are not tried;
      // those already served have had their message.
      edoc::validaException(resposta, f.Cliente().delimitador());
      f.exibirLog(resposta.trimmed() + email.sufixo, clGreen);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // The error stops here: buttons are unlocked and the text is logged, so the caller cannot tell
    // from the call that sending failed.
    f.habilitaBotoes(true, false);
    f.exibirLog(e.Message(), clRed);
  }
}

void GravarXMLDocumento(const QString& pasta, const QString& chave, const QString& xml, const QString& documento) {
  const QString nome = NomeArquivoCancelamentoNFe(chave);
  // documento is the subject of the sentence, so it must come with its article: "O documento"
  // gives "O documento não tem chave de acesso."
  if (nome.isEmpty()) throw Exception(documento + QStringLiteral(" não tem chave de acesso."));
  QFile f(QDir(pasta).filePath(nome + QStringLiteral(".xml")));
  // An existing file of the same key is replaced. The XML is written as received, so a server
  // reply has to be checked before this call.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(xml.toUtf8()) < 0)
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + f.fileName());
}

}  // namespace edocbd
