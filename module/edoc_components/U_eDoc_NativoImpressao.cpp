// "Imprime" and "Preview" of the in-process manager: authorised NF-e, NFC-e, CT-e and MDF-e
// through the components (on the chosen printer, or PDF files merged and handed to the
// shell), NFS-e from the document server, the others through the conference reports; the
// imported incoming document of the DFe tab by its stored XML.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocArquivo.h"
#include "module/edoc_control/impressao/U_eDocComprovanteEntrega.h"
#include "module/edoc_control/impressao/U_eDocRelacaoCanhotos.h"
#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_LayoutNotaFiscal.h"
#include "module/printing/U_Rel_Nota_Avulsa_Certificado.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

using namespace nativo::comum;

using edocimp::NovaConsulta;

namespace {

const QString kNenhumSelecionado = QStringLiteral("Nenhum Documento Selecionado para ser Impresso!");
// Starts with a carriage return because it is appended directly to the sentence of NaoImpressos
// and should open a new line in the dialog.
const QString kOutrosImpressos = QStringLiteral("\rOS outros Documentos Selecionados foram impressos!");
const QString kFalhaDanfe = QStringLiteral("Não foi possível imprimir a DANFE: ");

// Puts the refused numbers into one sentence, so that the user gets a single dialog after the loop
// and not one per document.
QString NaoImpressos(const QStringList& numeros) {
  return QStringLiteral("Os Documentos ") + numeros.join(QStringLiteral(", ")) +
         QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
}

// The MDF-e of key 1 with what print and preview read.
const QString kMDFeSelecionadoNativoImpressao = QStringLiteral(
    "SELECT M.ID_MDFE, M.NUMERO_MDFE, M.SERIE, M.CHAVE_ACESSO, M.SITUACAO_MDFE, NVL(M.FORMA_EMISSAO, 1) FORMA_EMISSAO,\n"
    "       M.ARQUIVO_MDFE, M.CODIGO_EMPRESA\n"
    "  FROM TAVRO_FIS.MDFE M\n"
    " WHERE M.ID_MDFE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
    " ORDER BY M.NUMERO_MDFE, M.ID_MDFE");

// The NFS-e page's document (key 1) with what its prints read.
const QString kNFSeSelecionada = QStringLiteral(
    "SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.CHAVE_ACESSO, N.SITUACAO, NVL(N.FORMA_EMISSAO, 1) FORMA_EMISSAO,\n"
    "       NVL(PV.NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PARAMETROS PV\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND PV.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    " ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");

// The XML the manifest import kept of an incoming document, by its key.
const QString kXMLMDeExportados = QStringLiteral(
    "SELECT X.ARQUIVO_ZIP_NOME, X.ARQUIVO_XML\n"
    "  FROM TAVRO_FIS.MDE_XMLNFE X\n"
    " WHERE X.CHAVE = :CHAVE\n"
    " ORDER BY X.ID_MDE_XMLNFE DESC");

// Open on a query that is already open would keep the old rows. Closing first makes it read the
// CLAUSULA_IN keys as they stand now.
void ReabreNativoImpressao(TQuery& q) {
  q.Close();
  q.Open();
}

// A per-document file in the temporary folder: the key's or number's digits only, so no
// stored value places it elsewhere.
QString ArquivoTemporario(const QString& chaveOuNumero) {
  QString digitos;
  for (QChar c : chaveOuNumero)
    if (c.isDigit()) digitos += c;
  // Keeps the file name from being empty: "NF 12-3" gives 123.pdf, while text without digits gives
  // 0.pdf.
  if (digitos.isEmpty()) digitos = QStringLiteral("0");
  return TF_eDoc_Nativo::GetNomeDiretorioTemp() + digitos + QStringLiteral(".pdf");
}

// A missing column and a null value both give empty text, so callers test for emptiness alone.
QString LerXml(TQuery& q, const char* campo) {
  TField* f = q.FindField(QString::fromLatin1(campo));
  if (!f || f->IsNull()) return {};
  // A CLOB comes as text already; only a binary column holds the file's UTF-8 bytes (read as
  // bytes, a text's accents would come out one Latin-1 byte each and be lost).
  if (const auto* blob = dynamic_cast<TBlobField*>(f); blob && !dynamic_cast<TMemoField*>(f))
    return QString::fromUtf8(blob->AsBytes());
  return f->AsString();
}

// A file that is missing or cannot be opened gives empty text and no exception; the callers take
// that as "no XML found".
QString LerArquivoUtf8(const QString& caminho) {
  QFile f(caminho);
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

}  // namespace

// The queries and reports of the prints, made at the form's first print.
struct TF_eDoc_Nativo::TImpressaoNativo {
  // Its Q_DanfeConferencia is reopened after the loops have put the documents without a component
  // print under key 5.
  edocimp::ConferenciaNFe conferencia;
  edocimp::ComprovanteEntrega recibo;
  edocimp::RelacaoCanhotos canhotos;
  std::unique_ptr<TQuery> Q_MDFeSelecionado{NovaConsulta(kMDFeSelecionadoNativoImpressao)};
  std::unique_ptr<TQuery> Q_NFSeSelecionada{NovaConsulta(kNFSeSelecionada)};
  std::unique_ptr<TQuery> Q_XMLMDeExportados{NovaConsulta(kXMLMDeExportados)};
  // Built once in impressao() and run at the end of previewCTe, after keys 5 and 25 are filled.
  std::function<void()> dacteConferencia;
};

// Creates the set on first use and returns the same one afterwards, so the references handed out
// stay valid as long as the form holds impressao_. The struct is complete at this point, and the
// shared_ptr takes its deleter from here.
TF_eDoc_Nativo::TImpressaoNativo& TF_eDoc_Nativo::impressao() {
  if (!impressao_) {
    impressao_ = std::make_shared<TImpressaoNativo>();
    // The callback lets the conference report switch this form's buttons while it is on screen.
    impressao_->dacteConferencia = edocimp::NovaDacteConferencia(this, [this](bool h) { habilitaBotoes(h, false); });
  }
  return *impressao_;
}

edocimp::ComprovanteEntrega& TF_eDoc_Nativo::comprovanteEntrega() { return impressao().recibo; }
edocimp::RelacaoCanhotos& TF_eDoc_Nativo::relacaoCanhotos() { return impressao().canhotos; }

// Key 1 is emptied, filled with the id of each ticked visible row, and then read back by the
// reopened query. The result is one shared query owned by impressao(), so the next call replaces
// the rows a caller may still be holding.
TQuery* TF_eDoc_Nativo::selecionarMDFe() {
  LimpaClausulaIn(1);
  TQuery* q = Q_MDFe;
  ParaCadaMarcadaVisivel(q, cxGridDBTVMDFe, [q] { InsereClausulaIn(1, q->FieldByName(QStringLiteral("ID_MDFE"))->Value()); });
  TQuery& sel = *impressao().Q_MDFeSelecionado;
  ReabreNativoImpressao(sel);
  return &sel;
}

// Update and commit go in one PL/SQL block, so the XML is stored for good at once. The commit also
// ends any transaction already open on the same session, so this should not be called in the
// middle of one.
void TF_eDoc_Nativo::setarXmlCTe(double id_cte, const QString& xml) {
  Executar(QStringLiteral("Problemas ao gravar o XML do CT-e!"),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.CTE SET ARQUIVO_CTE = :XML WHERE ID_CTE = :ID; COMMIT; END;"),
           {{"XML", Variant(xml)}, {"ID", Variant(id_cte)}});
}

// Commits inside its block just as setarXmlCTe does, with the same effect on an open transaction.
void TF_eDoc_Nativo::setarXmlMDFe(double id_mdfe, const QString& xml) {
  Executar(QStringLiteral("Problemas ao gravar o XML do MDF-e!"),
           QStringLiteral("BEGIN UPDATE TAVRO_FIS.MDFE SET ARQUIVO_MDFE = :XML WHERE ID_MDFE = :ID; COMMIT; END;"),
           {{"XML", Variant(xml)}, {"ID", Variant(id_mdfe)}});
}

// Situation A passes, and so do D and P when FORMA_EMISSAO is not 1: P with 5 is accepted, P with
// 1 is refused. All refused numbers are gathered before the warning, so one dialog names them
// together. On success the selection is left at its end, and whoever reads it next has to rewind.
void TF_eDoc_Nativo::verificaSelecaoAutorizada(TQuery* sel) {
  if (Vazia(sel)) {
    MessageDlg(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "), mtWarning, mbOK);
    Abort();
  }
  QStringList numeros;
  for (; !sel->Eof(); sel->Next()) {
    const QString s = Texto(sel, "SITUACAO");
    const bool contingencia = (s == u"D" || s == u"P") && sel->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() != 1;
    if (s != u"A" && !contingencia) numeros << Texto(sel, "NUMERO_DOCUMENTO");
  }
  if (numeros.isEmpty()) return;
  MessageDlg(QStringLiteral("Não é permitido a impressão dos Documentos da(s) nota(s) ") + numeros.join(u',') +
                 QStringLiteral(" pois somente é permitido a impressão de Documentos de notas fiscais Autorizadas ou "
                                "Emitidas em Contingência! "),
             mtWarning, mbOK);
  Abort();
}

// A path that is already set wins; the component's template directory is asked only while the
// member is empty.
QString TF_eDoc_Nativo::modeloDanfe() {
  if (Caminho_RTM.isEmpty()) Caminho_RTM = QDir(spdNFe->DiretorioTemplates()).filePath(QStringLiteral("Danfe/retrato.rtm"));
  return Caminho_RTM;
}

// The XML of an NF-e row: the stored one, else the component's received file for its key,
// which is then stored with the document.
QString TF_eDoc_Nativo::xmlNFe(TQuery& q) {
  QString xml = LerXml(q, "ARQUIVO_NFE");
  if (!xml.trimmed().isEmpty()) return xml;
  const QString chave = Texto(&q, "CHAVE_ACESSO");
  // The component names received files by the key with the ending -nfe.xml. When there is no such
  // file, the caller gets empty text.
  xml = LerArquivoUtf8(QDir(spdNFe->DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-nfe.xml")));
  // Stored only when something was found, so a failed search does not overwrite the row with
  // nothing.
  if (!xml.isEmpty()) gravarArquivoNFe(q.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(), xml);
  return xml;
}

// Works in two steps: the document server is asked for the PDF and answers with an address, then
// the file at that address is downloaded into the temporary folder. The returned path is named by
// the document number and not by the access key.
QString TF_eDoc_Nativo::baixarPdfNFSe(TQuery& q) {
  const QString numero = Texto(&q, "NUMERO_DOCUMENTO");
  const QString caminho = edocimp::CaminhoPdfNFSe(edoc::CodificaURL(Texto(Q_Parametros, "CIDADE")), numero,
                                                  Texto(&q, "SERIE"), Texto(&q, "CHAVE_ACESSO"));
  configurarClienteEdoc();
  const QString endereco = cliente_->Get(caminho);
  // The reply is checked before it is used as an address, because an error message can come back
  // in its place.
  validaException(endereco);
  const QString destino = ArquivoTemporario(numero);
  edoc::BaixarArquivo(endereco, destino);
  return destino;
}

// Exports one row to a PDF and returns its path, leaving it to the caller to merge and to open or
// print it. Reading the XML through xmlNFe can also store it in the row as a side effect.
QString TF_eDoc_Nativo::exportarDanfe(TQuery& q) {
  const QString destino = ArquivoTemporario(Texto(&q, "CHAVE_ACESSO"));
  const QString xml = xmlNFe(q);
  // The flag picks the component for the whole form, not per row; each component has its own
  // template.
  if (FIs_NFCe)
    spdNFCe->ExportarDanfce(QStringLiteral("1"), xml, spdNFCe->DiretorioTemplates() + QStringLiteral("Danfce\\retrato.rtm"),
                            1, destino);
  else
    spdNFe->ExportarDanfe(QStringLiteral("1"), xml, modeloDanfe(), 1, destino, false);
  return destino;
}

void TF_eDoc_Nativo::mostrarConferencia(TppReport& relatorio) {
  habilitaBotoes(false, false);
  // The destructor switches the buttons back on by whichever way the function ends, an exception
  // from the preview included. The other prints and previews use the same guard.
  struct Religa {
    TF_eDoc_Nativo* f;
    ~Religa() { f->habilitaBotoes(true, false); }
  } religa{this};
  // Set on each call, because the same report object is also printed without a preview.
  relatorio.DeviceType = QStringLiteral("Screen");
  TF_Preview preview(this);
  preview.Execute(relatorio);
}

// ------------------------------------------------------------------------------- print

void TF_eDoc_Nativo::imprimeFacade() {
  // An imported document has its own route and never touches the selection. vTipo has to be set
  // before the call, since executarOperacaoDFe reads it to choose between saving the XML and
  // opening the PDF.
  if (NotaImportada()) {
    vTipo = QStringLiteral("Imprimir");
    try {
      executarOperacaoDFe();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      exibirLog(Mensagem(e), clRed);
    }
    return;
  }
  habilitaBotoes(false, false);
  struct Religa {
    TF_eDoc_Nativo* f;
    ~Religa() { f->habilitaBotoes(true, false); }
  } religa{this};
  QStringList naoImpressos;
  int impressos = 0;
  // Chooses the closing message from the two tallies. With 3 printed and none refused the success
  // text appears; with 2 printed and 1 refused the refused number is listed along with the note
  // about the others. It captures by reference, so it sees the counts as they are when called.
  auto resultado = [&] {
    if (impressos == 0) MessageDlg(NaoImpressos(naoImpressos), mtWarning, mbOK);
    else if (!naoImpressos.isEmpty()) MessageDlg(NaoImpressos(naoImpressos) + kOutrosImpressos, mtWarning, mbOK);
    else MessageDlg(QStringLiteral("Documentos impressos na impressora padrão!"), mtInformation, mbOK);
  };

  if (abaMDFeAtiva() || abaCTeAtiva()) {
    // Failures of these kinds reach the caller.
    const bool mdfe = abaMDFeAtiva();
    TQuery& q = mdfe ? *selecionarMDFe() : *selecionarCTe();
    if (q.IsEmpty()) {
      MessageDlg(kNenhumSelecionado, mtWarning, mbOK);
      Abort();
    }
    for (q.First(); !q.Eof(); q.Next()) {
      const QString s = Texto(&q, mdfe ? "SITUACAO_MDFE" : "SITUACAO");
      // Situations A and C can be printed, E only for an MDF-e, and anything else only when
      // FORMA_EMISSAO is not 1. A CT-e in situation D with form 1 is refused; with form 5 it is
      // printed.
      const bool imprimivel = s == u"A" || s == u"C" || (mdfe && s == u"E") ||
                              q.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() != 1;
      if (!imprimivel) {
        naoImpressos << Texto(&q, mdfe ? "NUMERO_MDFE" : "NUMERO_DOCUMENTO");
        continue;
      }
      if (mdfe) spdMDFe->ImprimirMDFe(LerXml(q, "ARQUIVO_MDFE"), QString(), FNomeImpressora);
      else spdCTe->ImprimirDACTE(LerXml(q, "ARQUIVO_CTE"), QString(), FNomeImpressora);
      ++impressos;
    }
    resultado();
    return;
  }

  // NF-e, NFC-e and the NFS-e reached through the NF-e selection.
  try {
    // Key 5 collects the documents for the conference report, so ids left by an earlier print must
    // go first or they would be printed again.
    LimpaClausulaIn(5);
    TQuery& q = *selecionarNFe();
    if (q.IsEmpty()) {
      MessageDlg(kNenhumSelecionado, mtWarning, mbOK);
      Abort();
    }
    const bool nfse = TabSheetNFSe->TabVisible();
    q.First();
    // The first row's setting decides for the whole selection whether PDFs are made or the printer
    // is used directly.
    const bool pdf = q.FieldByName(QStringLiteral("IMPRIME_DOCUMENTO_PDF"))->AsInteger() != 0;
    TStringList arquivos;
    for (; !q.Eof(); q.Next()) {
      const QString s = Texto(&q, "SITUACAO");
      // Only rows that are not authorised and have FORMA_EMISSAO 1 come in here. A cancelled one
      // with NFE_TARJA_CANCELADA 1 goes to key 5 for the conference report; with 0 its number
      // joins the refused ones.
      if (s != u"A" && q.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
        if (s == u"C" && q.FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 1) {
          InsereClausulaIn(5, q.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
          ++impressos;
        } else {
          naoImpressos << Texto(&q, "NUMERO_DOCUMENTO");
        }
        continue;
      }
      try {
        if (pdf) {
          // In this mode the loop only collects files; they go to the printer after it, as one
          // merged document.
          arquivos.Add(nfse ? baixarPdfNFSe(q) : exportarDanfe(q));
        } else if (nfse) {
          configurarClienteEdoc();
          cliente_->Get(edocimp::CaminhoImpressaoNFSe(edoc::CodificaURL(Texto(Q_Parametros, "CIDADE")),
                                                      Texto(&q, "NUMERO_DOCUMENTO"), Texto(&q, "SERIE"),
                                                      Texto(&q, "CHAVE_ACESSO"), QString()));
          ++impressos;
        } else {
          if (FIs_NFCe) spdNFCe->ImprimirDanfce(QStringLiteral("1"), xmlNFe(q), QString(), FNomeImpressora);
          else spdNFe->ImprimirDanfe(QStringLiteral("1"), xmlNFe(q), QString(), FNomeImpressora);
          ++impressos;
        }
      } catch (const EAbort&) {
        // Passed to the outer handler, which ends the print quietly; the general handler below
        // would write it to the log.
        throw;
      } catch (const std::exception& e) {
        // A failed print ends the branch with its line only: the document's state is not the cause.
        exibirLog(Mensagem(e), clBlack);
        return;
      }
      // Lets the form repaint between documents. Clicks are handled here too, which is why the
      // buttons were switched off first.
      Application->ProcessMessages();
    }
    if (pdf) {
      if (arquivos.Count() > 0) {
        // An empty name from the merge means that it failed, and nothing is sent to the printer
        // then.
        const QString junto = JuntaPDFs(arquivos, edocimp::NomeArquivoJuncao(QStringLiteral("Danfe")));
        if (junto.isEmpty()) {
          exibirLog(kFalhaDanfe + QStringLiteral("os PDFs não puderam ser juntados."), clBlack);
          return;
        }
        if (!ImprimeArquivo(junto)) {
          exibirLog(kFalhaDanfe + QStringLiteral("o arquivo ") + junto + QStringLiteral(" não foi enviado à impressora padrão."),
                    clBlack);
          return;
        }
        // The files count as printed only once the merged PDF has been handed over: 3 exported
        // invoices add 3 here, and none if the merge or the hand-over failed.
        impressos += arquivos.Count();
      } else {
        impressos = 0;
      }
    }
    resultado();
    // The loop has left the query past its end, so Last is needed to have a row to read. That
    // row's situation and stripe setting decide whether the conference report is printed.
    q.Last();
    if (Texto(&q, "SITUACAO") == u"C" && q.FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 1) {
      edocimp::ConferenciaNFe& c = impressao().conferencia;
      ReabreNativoImpressao(*c.Q_DanfeConferencia);
      if (!c.Q_DanfeConferencia->IsEmpty()) {
        // The second argument marks the document as cancelled; previewNFe passes its own cancelled
        // flag in the same place.
        edocimp::ConferenciaNFe::Titulo(c.Relatorio, true);
        edocimp::ImprimirSemDialogo(c.Relatorio);
      }
    }
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clBlack);
  }
}

// ------------------------------------------------------------------------------- preview

void TF_eDoc_Nativo::previewFacade() {
  // The imported document is tested first and the NF-e is what remains when no other tab applies.
  // Aborts end in silence because their message was already shown, while other errors raised by
  // the branches go to the log in red.
  try {
    if (NotaImportada()) {
      vTipo = QStringLiteral("Visualizar");
      executarOperacaoDFe();
    } else if (abaCTeAtiva()) {
      previewCTe();
    } else if (abaMDFeAtiva()) {
      previewMDFe();
    } else if (TabSheetNFSe->TabVisible() && PageControl1->ActivePage() == TabSheetNFSe) {
      previewNFSe();
    } else {
      previewNFe();
    }
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    exibirLog(Mensagem(e), clRed);
  }
}

// Runs in two stages. Documents that are authorised or have another emission form become PDFs,
// merged and opened as one file; the rest go under key 5 and are then shown in the conference
// report. The inner block closes between the two, so the buttons are back on before
// mostrarConferencia switches them off again.
void TF_eDoc_Nativo::previewNFe() {
  edocimp::ConferenciaNFe& c = impressao().conferencia;
  // Declared outside the block because the second stage still reads the last selected row.
  TQuery* q = nullptr;
  {
    LimpaClausulaIn(5);
    habilitaBotoes(false, false);
    struct Religa {
      TF_eDoc_Nativo* f;
      ~Religa() { f->habilitaBotoes(true, false); }
    } religa{this};
    q = selecionarNFe();
    if (q->IsEmpty()) {
      MessageDlg(kNenhumSelecionado, mtWarning, mbOK);
      return;
    }
    try {
      const bool nfse = TabSheetNFSe->TabVisible();
      TStringList sDanfes;
      exibirLog(QStringLiteral("Buscando documentos eletrônicos..."), clBlack);
      for (q->First(); !q->Eof(); q->Next()) {
        const QString numero = Texto(q, "NUMERO_DOCUMENTO");
        // D with form 1 goes to the conference report, while P with form 5 gets a PDF like an
        // authorised invoice.
        if (Texto(q, "SITUACAO") != u"A" && q->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
          InsereClausulaIn(5, q->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
          continue;
        }
        exibirLog((nfse ? QStringLiteral("Realizando download da NFS-e ") : QStringLiteral("Realizando download da NF-e ")) +
                      numero + QStringLiteral(" ..."),
                  clBlack);
        sDanfes.Add(nfse ? baixarPdfNFSe(*q) : exportarDanfe(*q));
        Application->ProcessMessages();
      }
      if (sDanfes.Count() > 0) {
        exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), clBlack);
        // The merged file is opened once, however many invoices were exported.
        AbreArquivo(JuntaPDFs(sDanfes, edocimp::NomeArquivoJuncao(QStringLiteral("Danfe"))));
      }
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      // Logged and not rethrown, so the conference report is still shown for the rows already put
      // under key 5.
      exibirLog(Mensagem(e), clBlack);
    }
  }
  ReabreNativoImpressao(*c.Q_DanfeConferencia);
  // With nothing to show in the conference report, the preview ends after the PDFs.
  if (c.Q_DanfeConferencia->IsEmpty()) return;
  q->Last();
  const bool cancelada = Texto(q, "SITUACAO") == u"C";
  // A cancelled invoice is shown only when its company has the stripe setting on: C with 0 gives
  // the warning, C with 1 goes on and gets the cancelled title.
  if (cancelada && q->FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 0) {
    MessageDlg(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"), mtWarning, mbOK);
    Abort();
  }
  edocimp::ConferenciaNFe::Titulo(c.Relatorio, cancelada);
  mostrarConferencia(c.Relatorio);
}

// Follows the two stages of previewNFe, but reads its rows through Q_NFSeSelecionada, takes each
// PDF from the document server and shows the NFS-e report at the end.
void TF_eDoc_Nativo::previewNFSe() {
  TImpressaoNativo& imp = impressao();
  {
    LimpaClausulaIn(5);
    habilitaBotoes(false, false);
    struct Religa {
      TF_eDoc_Nativo* f;
      ~Religa() { f->habilitaBotoes(true, false); }
    } religa{this};
    // Called for its effect on key 1, which Q_NFSeSelecionada reads; the query it returns is not
    // used here. The reopening must therefore come after it.
    selecionarNFe();
    TQuery& q = *imp.Q_NFSeSelecionada;
    ReabreNativoImpressao(q);
    if (q.IsEmpty()) {
      MessageDlg(kNenhumSelecionado, mtWarning, mbOK);
      return;
    }
    try {
      TStringList sDanfes;
      for (q.First(); !q.Eof(); q.Next()) {
        if (Texto(&q, "SITUACAO") != u"A" && q.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
          InsereClausulaIn(5, q.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
          continue;
        }
        sDanfes.Add(baixarPdfNFSe(q));
        Application->ProcessMessages();
      }
      if (sDanfes.Count() > 0) AbreArquivo(JuntaPDFs(sDanfes, edocimp::NomeArquivoJuncao(QStringLiteral("Danfe"))));
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      // As in previewNFe, a failed download is logged and the conference report still follows.
      exibirLog(Mensagem(e), clBlack);
    }
  }
  edocimp::ConferenciaNFe& c = imp.conferencia;
  ReabreNativoImpressao(*c.Q_DanfeConferencia);
  if (c.Q_DanfeConferencia->IsEmpty()) return;
  imp.Q_NFSeSelecionada->Last();
  // The situation comes from the conference row and the stripe setting from the last selected one,
  // because the two queries are separate.
  if (Texto(c.Q_DanfeConferencia.get(), "SITUACAO") == u"C" &&
      imp.Q_NFSeSelecionada->FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 0) {
    MessageDlg(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"), mtWarning, mbOK);
    Abort();
  }
  mostrarConferencia(c.RelatorioNFSe);
}

// Exports the printable CT-e to one merged PDF, then leaves the others to the conference DACTE.
// These are split over two keys, 5 for ordinary documents and 25 for manual ones.
void TF_eDoc_Nativo::previewCTe() {
  TImpressaoNativo& imp = impressao();
  {
    // Both keys are emptied before the selection is read, so documents from an earlier preview do
    // not show up again.
    LimpaClausulaIn(5);
    LimpaClausulaIn(25);
    habilitaBotoes(false, false);
    struct Religa {
      TF_eDoc_Nativo* f;
      ~Religa() { f->habilitaBotoes(true, false); }
    } religa{this};
    try {
      TQuery& q = *selecionarCTe();
      if (q.IsEmpty()) {
        MessageDlg(kNenhumSelecionado, mtWarning, mbOK);
        return;
      }
      TStringList arquivos;
      for (q.First(); !q.Eof(); q.Next()) {
        const QString s = Texto(&q, "SITUACAO");
        // Here only form 5 stands in for an authorised or cancelled situation. A document in D
        // with form 1 goes to key 25 if DOCUMENTO_MANUAL is not 0 and to key 5 otherwise; in D
        // with form 5 it is exported.
        if (s != u"A" && s != u"C" && q.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() != 5) {
          InsereClausulaIn(q.FieldByName(QStringLiteral("DOCUMENTO_MANUAL"))->AsInteger() != 0 ? 25 : 5,
                           q.FieldByName(QStringLiteral("ID_CTE"))->Value());
          continue;
        }
        const QString destino = ArquivoTemporario(Texto(&q, "CHAVE_ACESSO"));
        spdCTe->ExportarDACTEParaPDF(LerXml(q, "ARQUIVO_CTE"), QString(), destino, 1);
        arquivos.Add(destino);
        Application->ProcessMessages();
      }
      if (arquivos.Count() > 0) AbreArquivo(JuntaPDFs(arquivos, edocimp::NomeArquivoJuncao(QStringLiteral("Dactes"))));
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      // The error stays inside this block, so the conference DACTE below still runs.
      exibirLog(Mensagem(e), clBlack);
    }
  }
  // The conference DACTE of key 5, then the manual ones of key 25.
  imp.dacteConferencia();
}

// Has no handler of its own: both the abort on an empty selection and errors from the component
// end in previewFacade, and the guard switches the buttons back on along the way.
void TF_eDoc_Nativo::previewMDFe() {
  habilitaBotoes(false, false);
  struct Religa {
    TF_eDoc_Nativo* f;
    ~Religa() { f->habilitaBotoes(true, false); }
  } religa{this};
  TQuery& q = *selecionarMDFe();
  if (q.IsEmpty()) {
    MessageDlg(kNenhumSelecionado, mtWarning, mbOK);
    Abort();
  }
  QStringList naoImpressos;
  TStringList arquivos;
  for (q.First(); !q.Eof(); q.Next()) {
    const QString s = Texto(&q, "SITUACAO_MDFE");
    // Refused only when the situation is none of E, A and C and the emission form is 1 as well.
    if (s != u"E" && s != u"A" && s != u"C" && q.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
      naoImpressos << Texto(&q, "NUMERO_MDFE");
      continue;
    }
    const QString chave = Texto(&q, "CHAVE_ACESSO");
    QString xml = LerXml(q, "ARQUIVO_MDFE");
    // A row without XML falls back on the component's received file for its key. What is found is
    // stored with the document, so the next preview takes it from the row.
    if (xml.trimmed().isEmpty()) {
      xml = LerArquivoUtf8(QDir(spdMDFe->DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-mdfe.xml")));
      if (!xml.isEmpty()) setarXmlMDFe(q.FieldByName(QStringLiteral("ID_MDFE"))->AsFloat(), xml);
    }
    const QString destino = ArquivoTemporario(chave);
    spdMDFe->ExportarMDFe(xml, QString(), destino, 1);
    arquivos.Add(destino);
  }
  if (!naoImpressos.isEmpty()) {
    if (arquivos.Count() == 0) MessageDlg(NaoImpressos(naoImpressos), mtWarning, mbOK);
    else MessageDlg(NaoImpressos(naoImpressos) + kOutrosImpressos, mtWarning, mbOK);
    return;
  }
  AbreArquivo(JuntaPDFs(arquivos, edocimp::NomeArquivoJuncao(QStringLiteral("MDFe"))));
}

// ------------------------------------------------------------------------------- the DFe tab

void TF_eDoc_Nativo::executarOperacaoDFe() {
  RichProgresso->Lines()->Clear();
  // Works on the single row the DFe tab stands on, not on ticked rows.
  const QString chave = Texto(Q_NotasDestinadas, "CHAVE_ACESSO_NFE");
  TQuery& x = *impressao().Q_XMLMDeExportados;
  // The query is closed before its parameter changes, so that Open reads the new key. Its rows
  // come newest import first, and only the first one is used.
  x.Close();
  x.ParamByName(QStringLiteral("CHAVE")).SetAsString(chave);
  x.Open();
  // Only the text Exportar saves the XML. Printing and viewing both go on to the PDF below.
  if (vTipo == QLatin1String("Exportar")) {
    // A key with no import row and a row with no XML get the same answer: the document is not
    // available yet.
    if (x.IsEmpty() || LerXml(x, "ARQUIVO_XML").isEmpty()) {
      exibirLog(QStringLiteral("Documento eletrônico ainda não disponibilizado pela Sefaz..."), clRed);
      return;
    }
    TSaveDialog SalvarXMLDFe;
    SalvarXMLDFe.Filter = QStringLiteral("Xml Files (.xml)|.xml");
    SalvarXMLDFe.FileName = Texto(&x, "ARQUIVO_ZIP_NOME") + QStringLiteral(".xml");
    if (!SalvarXMLDFe.Execute()) return;
    QFile f(SalvarXMLDFe.FileName);
    // Converted once, so that the written count is compared in bytes. An accented letter takes two
    // bytes in UTF-8, and a character count would not match.
    const QByteArray dados = LerXml(x, "ARQUIVO_XML").toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
      throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + SalvarXMLDFe.FileName);
    exibirLog(QStringLiteral("Documento eletrônico salvo na pasta selecionada..."), clGreen);
    return;
  }
  const QString especie = Texto(Q_NotasDestinadas, "ESPECIE").toUpper();
  const bool cte = especie == QLatin1String("CTE");
  // Any other kind of document ends here without a message.
  if (!cte && especie != QLatin1String("NFE")) return;
  if (x.IsEmpty()) {
    MessageDlg(kNenhumSelecionado, mtWarning, mbOK);
    Abort();
  }
  exibirLog(cte ? QStringLiteral("Buscando documento eletrônico...") : QStringLiteral("Buscando documentos eletrônicos..."),
            clBlack);
  QString destino;
  // The PDF is made only for a closed invoice while the NFS-e tab is hidden. Otherwise destino
  // stays empty and the method leaves at the existence test further down.
  if (Texto(Q_NotasDestinadas, "SITUACAO_NOTA") == QLatin1String("Fechada") && !TabSheetNFSe->TabVisible()) {
    exibirLog((cte ? QStringLiteral("Realizando download da CT-e ") : QStringLiteral("Realizando download da NF-e ")) +
                  Texto(Q_NotasDestinadas, "NUMERO_DOCUMENTO") + QStringLiteral(" ..."),
              clBlack);
    QString xml = LerXml(x, "ARQUIVO_XML");
    if (xml.isEmpty()) {
      xml = LerArquivoUtf8(QDir(cte ? spdCTe->DiretorioXmlDestinatario() : spdNFe->DiretorioXmlDestinatario())
                               .filePath(chave + QStringLiteral("-nfe.xml")));
      const double id = Q_NotasDestinadas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat();
      // An empty result is not stored, so the document's row keeps what it has.
      if (!xml.isEmpty()) {
        if (cte) setarXmlCTe(id, xml);
        else gravarArquivoNFe(id, xml);
      }
    }
    destino = ArquivoTemporario(chave);
    if (cte) {
      // The document was issued by someone else, so the configured issuer logo is emptied before
      // the export.
      spdCTe->DacteSettings.LogotipoEmitente.clear();
      spdCTe->ExportarDACTEParaPDF(xml, QString(), destino, 1);
    } else {
      spdNFe->DanfeSettings.LogotipoEmitente.clear();
      spdNFe->ExportarDanfe(QStringLiteral("1"), xml, modeloDanfe(), 1, destino, false);
    }
  }
  Application->ProcessMessages();
  // Covers both the case where no export was due and an export that produced no file, so the merge
  // never gets a path that does not exist.
  if (destino.isEmpty() || !QFileInfo::exists(destino)) return;
  exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), cte ? clGreen : clBlack);
  // A list of one, so the single file takes the same merge and naming route as the other previews.
  TStringList lista;
  lista.Add(destino);
  AbreArquivo(JuntaPDFs(lista, edocimp::NomeArquivoJuncao(cte ? QStringLiteral("Dactes") : QStringLiteral("Danfe"))));
}

void TF_eDoc_Nativo::btnImprimeClick(TObject*) { imprimeFacade(); }

void TF_eDoc_Nativo::btnPreviewClick(TObject*) { previewFacade(); }

// ------------------------------------------------------------------------------- other prints

void TF_eDoc_Nativo::BtnCertificadosClick(TObject*) {
  // The check raises EAbort when any selected row is refused, so the certificates are printed for
  // the whole selection or not at all.
  TQuery* sel = selecionarNFe();
  verificaSelecaoAutorizada(sel);
  ImprimeCertificadosSelecao(*sel);
}

void TF_eDoc_Nativo::btnImprimeNotaClick(TObject*) {
  // The selection is loaded before the form print starts, and the callback lets that print set the
  // grid's ticks again from Q_NFeSelecionada. The printer name comes from the user's preferences,
  // unlike the DANFE prints, which use FNomeImpressora.
  edocimp::imprimirNotasFormulario(
      this, *selecionarNFe(), [this] { remarcaSelecaoNFe(Q_NFeSelecionada); }, Texto(Q_UsuarioPreferencias, "IMPRESSORA"),
      AtribuiPropriedadesImpressora);
}
