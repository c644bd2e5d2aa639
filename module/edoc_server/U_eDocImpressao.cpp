// "Imprime" and "Preview" of the manager: authorised documents through what the document
// server renders (its own printer, or PDF files merged here), the others through the
// conference reports; the imported invoice's document by its key.
#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_eDocArquivo.h"
#include "module/edoc_control/impressao/U_eDocComprovanteEntrega.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_LayoutNotaFiscal.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

using edocbd::Campo;
using edocimp::NovaConsulta;

namespace {

// The NFS-e page's documents of key 1 (NF-e rows) with what the prints read.
const QString kNFSeSelecionadaImpressao = QStringLiteral(
    "SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.CHAVE_ACESSO, N.SITUACAO, N.FORMA_EMISSAO,\n"
    "       NVL(PV.NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA, NVL(PV.IMPRIME_DOCUMENTO_PDF, 0) IMPRIME_DOCUMENTO_PDF\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.PARAMETROS PV\n"
    " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND PV.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    " ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");

// The received XML of a document, by its key.
const QString kXMLMDeExportadosImpressao = QStringLiteral(
    "SELECT X.ARQUIVO_ZIP_NOME, X.ARQUIVO_XML\n"
    "  FROM TAVRO_FIS.MDE_XMLNFE X\n"
    " WHERE X.CHAVE = :CHAVE\n"
    "   AND X.ARQUIVO_XML IS NOT NULL\n"
    " ORDER BY X.ID_MDE_XMLNFE DESC");

const QString kNenhumSelecionadoImpressao = QStringLiteral("Nenhum Documento Selecionado para ser Impresso!");

// The action buttons go back on however the print ends.
struct ReligaImpressao {
  TF_eDoc* f;
  ~ReligaImpressao() { f->habilitaBotoes(true, false); }
};

// Runs the query again, so it sees the rows just written under its key.
void ReabreImpressao(TQuery& q) {
  q.Close();
  q.Open();
}

// The selections carry the stored mode; a document without one was issued normally.
int FormaEmissao(TQuery& q) {
  TField* f = q.FieldByName(QStringLiteral("FORMA_EMISSAO"));
  return f->IsNull() ? 1 : f->AsInteger();
}

}  // namespace

// The queries and reports of the prints, created with the form's first print.
struct TF_eDoc::Impressao : edocimp::ConferenciaNFe {
  // The NFS-e selection and the XML query are owned here; the conference query and the reports
  // come from the base.
  std::unique_ptr<TQuery> Q_NFSeSelecionada{NovaConsulta(kNFSeSelecionadaImpressao)};
  std::unique_ptr<TQuery> Q_XMLMDeExportados{NovaConsulta(kXMLMDeExportadosImpressao)};
  edocimp::ValePallet vale;

  Impressao() {
    // The callback keeps this, so the object must stay at one address; it is built in place and
    // never moved here. The counter rises only when a logo was really loaded.
    Relatorio.Design().beforePrint = [this](rpt::Report& r) {
      if (edocimp::CarregarLogotipo(r, "ppImageLogo")) ++logosCarregados;
    };
    // The NFS-e's conference report reads the company's logo once, as the others do.
    RelatorioNFSe.Design().beforePrint = [this](rpt::Report& r) {
      if (edocimp::CarregarLogotipo(r, "ppImage5")) ++logosCarregados;
    };
  }

  int logosCarregados = 0;
};

TF_eDoc::Impressao& TF_eDoc::impressao() {
  // Built on first use and kept, so later prints reuse the same queries and reports. The
  // shared_ptr lets the class hold it while the type is defined only in this source.
  if (!impressao_) impressao_ = std::make_shared<Impressao>();
  return *impressao_;
}

TppReport& TF_eDoc::relatorioConferencia() { return impressao().Relatorio; }

QString TF_eDoc::impressoraServidor() const {
  return obterImpressoraEdoc();
}

QString TF_eDoc::baixarPdf(const QString& caminho, const QString& nome) {
  // The server answers with the address of the PDF, not its content. The address is checked for an
  // error text before it is used for the download.
  const QString endereco = cliente_->Get(caminho);
  edoc::validaException(endereco, cliente_->delimitador());
  // Only the last part of the name is kept, so a name with a path cannot change the folder: a/b
  // becomes b.pdf in the temporary one.
  const QString destino = GetNomeDiretorioTemp() + QFileInfo(nome).fileName() + QStringLiteral(".pdf");
  edoc::BaixarArquivo(endereco, destino);
  return destino;
}

QString TF_eDoc::juntarBaixados(const TStringList& arquivos, const QString& prefixo) {
  // A download that failed left no file: the merge takes the files that came.
  TStringList presentes;
  for (int i = 0; i < arquivos.Count(); ++i)
    if (QFileInfo::exists(arquivos.Strings(i))) presentes.Add(arquivos.Strings(i));
  // An empty result tells the callers there is nothing to open or print.
  if (presentes.Count() == 0) return {};
  return JuntaPDFs(presentes, edocimp::NomeArquivoJuncao(prefixo));
}

// ------------------------------------------------------------------------------- print

void TF_eDoc::imprimeFacade() {
  if (NotaImportada()) {
    vTipo = QStringLiteral("Imprimir");
    try {
      processarDocumentoImportado();
    } catch (const Exception& e) {
      exibirLog(e.Message(), clRed);
    }
    return;
  }
  ReligaImpressao religa{this};
  QStringList naoImpressos;
  int impressos = 0;
  // Picks one of three messages. With three documents selected and one unfit, impressos is 2 and
  // the list has one number, so the warning adds that the others were printed. With none printed
  // only the warning appears; with an empty list, only the success text.
  auto resultado = [&] {
    const QString lista = naoImpressos.join(QStringLiteral(", "));
    const QString texto = QStringLiteral("Os Documentos ") + lista +
                          QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
    if (impressos == 0)
      MessageDlg(texto, mtWarning, mbOK);
    else if (!naoImpressos.isEmpty())
      MessageDlg(texto + QStringLiteral("\rOS outros Documentos Selecionados foram impressos!"), mtWarning, mbOK);
    else
      MessageDlg(QStringLiteral("Documentos impressos na impressora padrão!"), mtInformation, mbOK);
  };
  // Encoded once, since the printer's name travels inside the request's address.
  const QString impressora = edoc::CodificaURL(impressoraServidor());

  if (abaMDFeAtiva() || abaCTeAtiva()) {
    const bool mdfe = abaMDFeAtiva();
    habilitaBotoes(false, false);
    TQuery& q = mdfe ? *selecionarMDFe() : *selecionarCTe();
    if (q.IsEmpty()) {
      MessageDlg(kNenhumSelecionadoImpressao, mtWarning, mbOK);
      // The abort leaves the method here, and the guard above still switches the buttons on.
      Abort();
    }
    for (q.First(); !q.Eof(); q.Next()) {
      // The two kinds share the loop but not the column names, nor the state letters handed to the
      // check.
      const QString situacao = Campo(&q, mdfe ? "SITUACAO_MDFE" : "SITUACAO");
      if (!edocimp::Imprimivel(situacao, FormaEmissao(q), mdfe ? QStringLiteral("EC") : QStringLiteral("C"))) {
        naoImpressos << Campo(&q, mdfe ? "NUMERO_MDFE" : "NUMERO_DOCUMENTO");
        continue;
      }
      const QString chave = Campo(&q, "CHAVE_ACESSO");
      // Only the MDF-e names a printer; the CT-e request goes with an empty one.
      const QString r = cliente_->Get(edocimp::CaminhoImpressao(mdfe ? QStringLiteral("mdfe") : QStringLiteral("cte"),
                                                                chave, mdfe ? impressora : QString()));
      // An error answer throws and ends the loop: the documents before it were already sent to
      // print, and the summary is not shown.
      edoc::validaException(r, cliente_->delimitador());
      ++impressos;
    }
    resultado();
    return;
  }

  // NF-e and NFS-e: the errors of this branch end it without a message of their own.
  try {
    // Key 5 collects the documents that must go through the conference report, so what an earlier
    // print left there is removed first.
    LimpaClausulaIn(5);
    habilitaBotoes(false, false);
    TQuery& q = *selecionarNFe();
    if (q.IsEmpty()) {
      MessageDlg(kNenhumSelecionadoImpressao, mtWarning, mbOK);
      return;
    }
    configurarImpressaoUnidadeTributada();
    const bool nfse = edocbd::PaginaMostrada(TabSheetNFSe);
    const QString cidade = edoc::CodificaURL(Campo(Q_Parametros, "CIDADE"));
    q.First();
    // Read from the first row and used for the whole selection.
    const bool pdf = q.FieldByName(QStringLiteral("IMPRIME_DOCUMENTO_PDF"))->AsInteger() != 0;
    TStringList arquivos;
    for (; !q.Eof(); q.Next()) {
      const QString situacao = Campo(&q, "SITUACAO");
      const QString chave = Campo(&q, "CHAVE_ACESSO"), numero = Campo(&q, "NUMERO_DOCUMENTO"), serie = Campo(&q, "SERIE");
      const bool imprimivel = edocimp::Imprimivel(situacao, q.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger());
      const Variant id(q.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger());
      if (pdf) {
        if (!imprimivel) {
          // On the PDF path an unfit document is not listed for the message; it is only kept under
          // key 5.
          InsereClausulaIn(5, id);
          continue;
        }
        try {
          // The NFS-e is found by city, number, series and key and its file is named by the
          // number; the NF-e needs only the key for both.
          arquivos.Add(nfse ? baixarPdf(edocimp::CaminhoPdfNFSe(cidade, numero, serie, chave), numero)
                            : baixarPdf(edocimp::CaminhoPdf(QStringLiteral("nfe"), chave), chave));
        } catch (const EAbort&) {
          throw;
        } catch (const Exception& e) {
          // One failed download is shown and the rest go on; its file is simply absent from the
          // merge.
          exibirLog(e.Message(), clRed);
        }
        continue;
      }
      if (!imprimivel) {
        // A cancelled document with the cancelled stripe enabled counts as printed already here,
        // because it leaves by the conference report after the loop. Without the stripe it goes to
        // the list of those not printed.
        if (situacao == QLatin1String("C") && q.FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 1) {
          InsereClausulaIn(5, id);
          ++impressos;
        } else {
          naoImpressos << numero;
        }
        continue;
      }
      cliente_->Get(nfse ? edocimp::CaminhoImpressaoNFSe(cidade, numero, serie, chave, impressora)
                         : edocimp::CaminhoImpressao(QStringLiteral("nfe"), chave, impressora));
      ++impressos;
    }
    if (pdf) {
      const QString junto = juntarBaixados(arquivos, QStringLiteral("Danfe"));
      // The merged file counts once: five PDFs joined and printed add 1, which is enough for the
      // summary to leave its nothing-printed case.
      if (!junto.isEmpty() && ImprimeArquivo(junto)) ++impressos;
      // The PDF path lists nothing: the conference rows wait under key 5.
    }
    resultado();
    // The last document decides whether the conference report is printed: it must be cancelled and
    // have the stripe enabled. The report then takes what the conference query returns, not only
    // that document.
    q.Last();
    if (Campo(&q, "SITUACAO") == QLatin1String("C") &&
        q.FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 1) {
      Impressao& imp = impressao();
      ReabreImpressao(*imp.Q_DanfeConferencia);
      if (!imp.Q_DanfeConferencia->IsEmpty()) {
        habilitaBotoes(false, false);
        Impressao::Titulo(imp.Relatorio, true);
        // No dialog is opened, as the user has already asked for the print.
        edocimp::ImprimirSemDialogo(imp.Relatorio);
      }
    }
  } catch (const std::exception&) {
  }
}

// ------------------------------------------------------------------------------- preview

void TF_eDoc::previewFacade() {
  // A single handler serves all the kinds. An abort is an Exception too, so the refusals raised
  // below also end as a red line in the log.
  try {
    if (NotaImportada()) {
      vTipo = QStringLiteral("Visualizar");
      processarDocumentoImportado();
    } else if (abaCTeAtiva()) {
      previewCTe();
    } else if (abaMDFeAtiva()) {
      previewMDFe();
    } else if (abaNFSeAtiva()) {
      previewNFSe();
    } else {
      previewNFe();
    }
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

void TF_eDoc::mostrarConferencia(TppReport& relatorio) {
  // Locked again because the previews released their own guard before calling this; the guard on
  // the next line undoes it when the preview ends.
  habilitaBotoes(false, false);
  ReligaImpressao religa{this};
  // Sends the report to the screen; the same report object is also used for printing.
  relatorio.DeviceType = QStringLiteral("Screen");
  TF_Preview preview(this);
  preview.Execute(relatorio);
}

void TF_eDoc::previewNFe() {
  Impressao& imp = impressao();
  // Declared outside the block because the last row is read again after the downloads.
  TQuery* q = nullptr;
  {
    // The block limits the guard: the buttons are back on before the conference part, where a
    // refusal may abort.
    ReligaImpressao religa{this};
    LimpaClausulaIn(5);
    habilitaBotoes(false, false);
    q = selecionarNFe();
    if (q->IsEmpty()) {
      MessageDlg(kNenhumSelecionadoImpressao, mtWarning, mbOK);
      return;
    }
    try {
      configurarImpressaoUnidadeTributada();
      exibirLog(QStringLiteral("Buscando documentos eletrônicos..."), clBlack);
      TStringList sDanfes;
      for (q->First(); !q->Eof(); q->Next()) {
        const QString numero = Campo(q, "NUMERO_DOCUMENTO"), chave = Campo(q, "CHAVE_ACESSO");
        if (!edocimp::Imprimivel(Campo(q, "SITUACAO"), q->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger())) {
          // Not available as a PDF from the server, so it waits under key 5 for the conference
          // report.
          InsereClausulaIn(5, Variant(q->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
          continue;
        }
        exibirLog(QStringLiteral("Realizando download da NF-e ") + numero + QStringLiteral(" ..."), clBlack);
        try {
          sDanfes.Add(baixarPdf(edocimp::CaminhoPdf(QStringLiteral("nfe"), chave), chave));
        } catch (const EAbort&) {
          throw;
        } catch (const Exception& e) {
          exibirLog(e.Message(), clRed);
        }
        // Lets the log lines appear between downloads. It also lets clicks through, which is why
        // the buttons must be locked during the loop.
        Application->ProcessMessages();
      }
      if (sDanfes.Count() > 0) {
        exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), clBlack);
        const QString junto = juntarBaixados(sDanfes, QStringLiteral("Danfe"));
        if (!junto.isEmpty()) AbreArquivo(junto);
      }
    } catch (const EAbort&) {
    } catch (const Exception&) {
    }
  }
  // Runs even when the block above ended in an error, since that block swallows it. With no row
  // under the key there is nothing more to show.
  ReabreImpressao(*imp.Q_DanfeConferencia);
  if (imp.Q_DanfeConferencia->IsEmpty()) return;
  q->Last();
  const bool cancelada = Campo(q, "SITUACAO") == QLatin1String("C");
  // Judged by the last document alone. State C with the stripe at 1 goes on under the cancelled
  // title; state C with 0 is refused; any other state gets the normal title.
  if (cancelada && q->FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 0) {
    MessageDlg(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"), mtWarning,
               mbOK);
    Abort();
  }
  Impressao::Titulo(imp.Relatorio, cancelada);
  mostrarConferencia(imp.Relatorio);
}

void TF_eDoc::previewNFSe() {
  Impressao& imp = impressao();
  {
    ReligaImpressao religa{this};
    LimpaClausulaIn(5);
    habilitaBotoes(false, false);
    // Called for its effect on the selection, the result being unused: the rows are read from the
    // NFS-e query, which takes the ids found under key 1.
    selecionarNFe();
    TQuery& q = *imp.Q_NFSeSelecionada;
    ReabreImpressao(q);
    if (q.IsEmpty()) {
      MessageDlg(kNenhumSelecionadoImpressao, mtWarning, mbOK);
      return;
    }
    try {
      const QString cidade = edoc::CodificaURL(Campo(Q_Parametros, "CIDADE"));
      TStringList sDanfes;
      for (q.First(); !q.Eof(); q.Next()) {
        const QString numero = Campo(&q, "NUMERO_DOCUMENTO");
        if (!edocimp::Imprimivel(Campo(&q, "SITUACAO"), q.FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger())) {
          InsereClausulaIn(5, Variant(q.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
          continue;
        }
        try {
          // The file is named by the document's number, while the request needs the city, series
          // and key as well.
          sDanfes.Add(baixarPdf(edocimp::CaminhoPdfNFSe(cidade, numero, Campo(&q, "SERIE"), Campo(&q, "CHAVE_ACESSO")),
                                numero));
        } catch (const EAbort&) {
          throw;
        } catch (const Exception& e) {
          exibirLog(e.Message(), clRed);
        }
        Application->ProcessMessages();
      }
      // Needs no count test first, as an empty list gives back an empty name.
      const QString junto = juntarBaixados(sDanfes, QStringLiteral("Danfe"));
      if (!junto.isEmpty()) AbreArquivo(junto);
    } catch (const EAbort&) {
    } catch (const Exception&) {
    }
  }
  ReabreImpressao(*imp.Q_DanfeConferencia);
  if (imp.Q_DanfeConferencia->IsEmpty()) return;
  // The stripe comes from the last selected row and the state from the conference query, so both
  // must be open at this point.
  imp.Q_NFSeSelecionada->Last();
  if (Campo(imp.Q_DanfeConferencia.get(), "SITUACAO") == QLatin1String("C") &&
      imp.Q_NFSeSelecionada->FieldByName(QStringLiteral("NFE_TARJA_CANCELADA"))->AsInteger() == 0) {
    MessageDlg(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"), mtWarning,
               mbOK);
    Abort();
  }
  mostrarConferencia(imp.RelatorioNFSe);
}

void TF_eDoc::previewCTe() {
  LimpaClausulaIn(5);
  // Two keys are used: 25 for documents marked as manual, 5 for the others. Both are emptied so
  // that only this selection is left in them.
  LimpaClausulaIn(25);
  TStringList arquivos;
  {
    ReligaImpressao religa{this};
    habilitaBotoes(false, false);
    try {
      TQuery& q = *selecionarCTe();
      if (q.IsEmpty()) {
        MessageDlg(kNenhumSelecionadoImpressao, mtWarning, mbOK);
        return;
      }
      for (q.First(); !q.Eof(); q.Next()) {
        const QString situacao = Campo(&q, "SITUACAO");
        // The server's PDF is used for state A, state C or mode 5. A row in state P with mode 5 is
        // therefore downloaded, while one in P with mode 1 goes to key 25 if DOCUMENTO_MANUAL is
        // not 0, otherwise to key 5.
        if (situacao != QLatin1String("A") && situacao != QLatin1String("C") && FormaEmissao(q) != 5) {
          InsereClausulaIn(q.FieldByName(QStringLiteral("DOCUMENTO_MANUAL"))->AsInteger() != 0 ? 25 : 5,
                           Variant(q.FieldByName(QStringLiteral("ID_CTE"))->AsInteger()));
          continue;
        }
        const QString chave = Campo(&q, "CHAVE_ACESSO");
        try {
          arquivos.Add(baixarPdf(edocimp::CaminhoPdf(QStringLiteral("cte"), chave), chave));
        } catch (const EAbort&) {
          throw;
        } catch (const Exception& e) {
          exibirLog(e.Message(), clRed);
        }
      }
      // A CT-e that failed to download was already shown in red and is left out; the others still
      // open together.
      const QString junto = juntarBaixados(arquivos, QStringLiteral("Dactes"));
      if (!junto.isEmpty()) AbreArquivo(junto);
    } catch (const EAbort&) {
    } catch (const Exception&) {
    }
  }
  // The conference DACTE of the CT-e left under keys 5 and 25 arrives with the CT-e page.
  if (previewDacteConferencia) previewDacteConferencia();
}

void TF_eDoc::previewMDFe() {
  ReligaImpressao religa{this};
  habilitaBotoes(false, false);
  TQuery& q = *selecionarMDFe();
  if (q.IsEmpty()) {
    MessageDlg(kNenhumSelecionadoImpressao, mtWarning, mbOK);
    return;
  }
  QStringList naoImpressos;
  TStringList arquivos;
  for (q.First(); !q.Eof(); q.Next()) {
    if (!edocimp::Imprimivel(Campo(&q, "SITUACAO_MDFE"), FormaEmissao(q), QStringLiteral("EC"))) {
      naoImpressos << Campo(&q, "NUMERO_MDFE");
      continue;
    }
    // Server and download errors reach the caller.
    const QString chave = Campo(&q, "CHAVE_ACESSO");
    // Asks for an address, which is what baixarPdf takes from the answer and downloads.
    arquivos.Add(baixarPdf(QStringLiteral("/ManagerAPIWeb/mdfe/imprime?ChaveNota=") + chave + QStringLiteral("&Url=1"),
                           chave));
  }
  const QString texto = QStringLiteral("Os Documentos ") + naoImpressos.join(QStringLiteral(", ")) +
                        QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
  // A download either adds its file or throws out of the method, so a count of 0 means that no
  // document was fit to be shown.
  if (arquivos.Count() == 0) {
    MessageDlg(texto, mtWarning, mbOK);
    return;
  }
  // Told before the merged file opens, so the user knows that it is not the whole selection.
  if (!naoImpressos.isEmpty())
    MessageDlg(texto + QStringLiteral("\rOS outros Documentos Selecionados foram impressos!"), mtWarning, mbOK);
  const QString junto = juntarBaixados(arquivos, QStringLiteral("MDFe"));
  if (!junto.isEmpty()) AbreArquivo(junto);
}

// ------------------------------------------------------------------------------- pallet voucher

bool TF_eDoc::previewValePallet(double id_nota_fiscal) { return impressao().vale.Visualizar(this, id_nota_fiscal); }

// Adds the logos loaded by the conference reports to those of the pallet voucher. Calling it
// creates the print objects if no print has done so yet.
int TF_eDoc::logosCarregados() { return impressao().logosCarregados + impressao().vale.logosCarregados; }

// ------------------------------------------------------------------------------- imported invoice

void TF_eDoc::processarDocumentoImportado() {
  RichProgresso->Lines()->Clear();
  // The key comes from the current row of the received documents, and vTipo, set by the facade,
  // decides what is done with it.
  const QString chave = Campo(Q_NotasDestinadas, "CHAVE_ACESSO_NFE");
  if (vTipo == QLatin1String("Exportar")) {
    TQuery& x = *impressao().Q_XMLMDeExportados;
    // Closed before the key changes, so that the opening runs with the new one. The query puts the
    // highest id first, and that first row is the one saved.
    x.Close();
    x.ParamByName(QStringLiteral("CHAVE")).SetAsString(chave);
    x.Open();
    if (x.IsEmpty()) {
      exibirLog(QStringLiteral("Documento eletrônico ainda não disponibilizado pela Sefaz..."), clRed);
      return;
    }
    TSaveDialog SalvarXMLDFe;
    SalvarXMLDFe.Filter = QStringLiteral("Xml Files (.xml)|.xml");
    SalvarXMLDFe.FileName = Campo(&x, "ARQUIVO_ZIP_NOME") + QStringLiteral(".xml");
    // Leaving the dialog without a file ends the export with nothing written.
    if (!SalvarXMLDFe.Execute()) return;
    QFile f(SalvarXMLDFe.FileName);
    TField* campo = x.FieldByName(QStringLiteral("ARQUIVO_XML"));
    // A blob is written byte for byte, so the XML keeps the encoding it declares; a plain text
    // column is written as UTF-8.
    const auto* blob = dynamic_cast<TBlobField*>(campo);
    const QByteArray dados = blob ? blob->AsBytes() : campo->AsString().toUtf8();
    // An existing file is emptied first. A failed write gives -1 and a partial one a smaller
    // count, so both differ from the size and raise the error.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
      throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + SalvarXMLDFe.FileName);
    f.close();
    exibirLog(QStringLiteral("Documento eletrônico salvo na pasta selecionada..."), clGreen);
    return;
  }
  const QString especie = Campo(Q_NotasDestinadas, "ESPECIE").toUpper();
  const bool cte = especie == QLatin1String("CTE");
  // Compared in upper case, so NFe matches too. Any other kind ends here without a message.
  if (!cte && especie != QLatin1String("NFE")) return;
  const QString tipo = cte ? QStringLiteral("cte") : QStringLiteral("nfe");
  exibirLog(QStringLiteral("Buscando documento eletrônico..."), clBlack);
  exibirLog((cte ? QStringLiteral("Realizando download da CT-e ") : QStringLiteral("Realizando download da NF-e ")) +
                Campo(Q_NotasDestinadas, "NUMERO_DOCUMENTO") + QStringLiteral(" ..."),
            clBlack);
  // Recognises an error by the word exception in any case, shows the whole answer and aborts, so
  // that the text is not taken for an address or for a finished print.
  const auto excecao = [this](const QString& r) {
    if (!r.toUpper().contains(QLatin1String("EXCEPTION"))) return;
    exibirLog(r, clRed);
    Abort();
  };
  if (vTipo == QLatin1String("Visualizar")) {
    const QString endereco = cliente_->Get(edocimp::CaminhoPdf(tipo, chave));
    excecao(endereco);
    const QString destino = GetNomeDiretorioTemp() + QFileInfo(chave).fileName() + QStringLiteral(".pdf");
    edoc::BaixarArquivo(endereco, destino);
    exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), clGreen);
    TStringList lista;
    lista.Add(destino);
    // A single file still goes through the merge, so what opens has the same kind of name as in
    // the other previews.
    AbreArquivo(JuntaPDFs(lista, edocimp::NomeArquivoJuncao(cte ? QStringLiteral("Dactes") : QStringLiteral("Danfe"))));
  } else if (vTipo == QLatin1String("Imprimir")) {
    // The message below is reached only when the answer carried no error, since the check aborts
    // otherwise.
    excecao(cliente_->Get(edocimp::CaminhoImpressao(tipo, chave, edoc::CodificaURL(impressoraServidor()))));
    MessageDlg(QStringLiteral("Documento impresso na impressora padrão!"), mtInformation, mbOK);
  }
}

namespace edocimp {

void imprimirNotasFormulario(TF_eDoc& f, TQuery& selecao) {
  // The forms go to the user's printer; without a preference, to the default one.
  TQuery* preferencias = f.Q_UsuarioPreferencias;
  // Tested from left to right: a missing, closed or empty query must not reach the reading of the
  // field. In those cases the name stays empty, which stands for the default printer.
  const QString impressora = preferencias && preferencias->Active() && !preferencias->IsEmpty()
                                 ? preferencias->FieldByName(QStringLiteral("IMPRESSORA"))->AsString().trimmed()
                                 : QString();
  // Hands over to the fuller overload, with the form as owner and a callback that selects the
  // documents again. The callback refers to the form, so the form must live as long as it can be
  // called.
  imprimirNotasFormulario(&f, selecao, [&f] { f.reselecionarDocumentos(f.Q_NFeSelecionada()); }, impressora,
                          AtribuiPropriedadesImpressora);
}

std::function<void()> NovaDacteConferencia(TF_eDoc& f) {
  // The lambda refers to the form, so the returned function must not be called after the form is
  // gone. It narrows habilitaBotoes to one argument, the second being fixed at false as in the
  // other prints.
  return NovaDacteConferencia(&f, [&f](bool h) { f.habilitaBotoes(h, false); });
}

}  // namespace edocimp
