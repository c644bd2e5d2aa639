// The buttons are the same for every kind of document; the page shown picks the operation.
#include "module/edoc_server/U_eDoc.h"

#include <memory>

#include "module/edoc_server/U_eDocCancelamento.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/edoc_control/U_Inutilizacao_CTe.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"
#include "module/edoc_control/U_eDocContingenciaEPEC.h"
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

// Only an explicit Yes counts; closing the dialog is a no.
bool Sim(const QString& pergunta) { return MessageDlg(pergunta, mtConfirmation, mbYesNo) == mrYes; }

// The action buttons go back on however the facade ends.
struct Religa {
  // Not owned: the guard is a local of the form's own methods, so the form outlives it.
  TF_eDoc* f;
  ~Religa() { f->habilitaBotoes(true, false); }
};

}  // namespace

bool TF_eDoc::abaMDFeAtiva() const { return edocbd::PaginaMostrada(TabSheetMDFe); }
// Unlike the other two tests, this one is true while the CT-e tab is merely visible, even with
// another page in front. The order in which a facade asks about the pages therefore decides which
// one wins.
bool TF_eDoc::abaCTeAtiva() const { return TabSheetCTe->TabVisible() || edocbd::PaginaMostrada(TabSheetViagem); }
bool TF_eDoc::abaNFSeAtiva() const { return edocbd::PaginaMostrada(TabSheetNFSe); }

void TF_eDoc::enviarFacade() {
  if (abaMDFeAtiva()) return enviarMDFeSelecionados(selecionarMDFe());
  if (abaCTeAtiva()) return enviarCTe(selecionarCTe());
  if (abaNFSeAtiva()) return enviarNFSeSelecionadas(selecionarNFSe());
  // The NF-e has no test of its own: it is what remains when no other page answers.
  enviarNFeSelecionadas(selecionarNFe());
}

void TF_eDoc::resolverFacade() {
  if (abaMDFeAtiva()) return resolverMDFeFacade(selecionarMDFe());
  if (abaNFSeAtiva()) return resolverNFSeSelecionadas(selecionarNFSe());
  if (abaCTeAtiva()) return resolverSelecaoCTe(selecionarCTe());
  resolverNFeFacade(selecionarNFe());
}

void TF_eDoc::atualizarStatusFacade() {
  const Variant pais = ValorConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
  // With this country code no status is consulted. A null setting goes on to the consultation.
  if (!VarIsNull(pais) && pais.AsInteger() == 5860) return;
  try {
    if (abaMDFeAtiva()) return consultarStatusMDFe();
    if (abaCTeAtiva()) return consultarStatusCTe();
    if (abaNFSeAtiva()) return atualizarStatusNFSe();
    consultarStatusServico();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    exibirLog(e.Message(), clRed);
  }
}

void TF_eDoc::alterarModoFacade() {
  if (abaCTeAtiva()) return alterarModoCTe(obterFormaEmissaoCTe().descricao);
  if (abaMDFeAtiva()) return alterarModoMDFe(obterFormaEmissaoMDFe().descricao);
  alterarModoNFe(obterFormaEmissao().descricao);
  // Reached only on the NF-e path and only when the change of mode returned without an exception,
  // as the other pages return earlier.
  HabilitarControleContingenciaEPEC(true);
}

void TF_eDoc::inutilizarFacade() {
  if (abaMDFeAtiva()) {
    MessageDlg(QStringLiteral("Falta Desenvolver!"), mtWarning, mbOK);
    return;
  }
  if (abaCTeAtiva()) {
    auto dialogo = std::make_unique<TF_Inutilizacao_CTe>(this);
    // The global points to the dialog only while it is open; it is cleared before the unique_ptr
    // destroys the object.
    F_Inutilizacao_CTe = dialogo.get();
    dialogo->ShowModal();
    F_Inutilizacao_CTe = nullptr;
    return;
  }
  auto dialogo = std::make_unique<TF_Inutilizacao_eDoc>(this);
  // Type 1 is the NFS-e, 0 the NF-e.
  dialogo->setarTipoInutilizacao(abaNFSeAtiva() ? 1 : 0);
  dialogo->definirEmpresa(empresaGerenciador());
  dialogo->ShowModal();
}

void TF_eDoc::exportarXmlFacade() {
  if (NotaImportada()) {
    // Must be set before the call: processarDocumentoImportado chooses its work by comparing this
    // text.
    vTipo = QStringLiteral("Exportar");
    try {
      processarDocumentoImportado();
    } catch (const Exception& e) {
      exibirLog(e.Message(), clRed);
    }
    return;
  }
  // Built before the first check, so a refusal, a No or a folder dialog closed without a choice
  // also passes through it.
  Religa religa{this};
  try {
    // The page is read once, so the check and the export deal with the same kind of document even
    // after the dialogs in between.
    const bool mdfe = abaMDFeAtiva();
    const bool cte = abaCTeAtiva();
    if (mdfe) verificaSelecaoExportaXMLMDFe(*selecionarMDFe());
    else if (cte) verificaSelecaoExportaXMLCTe(*selecionarCTe());
    else verificaSelecaoExportaXml(*selecionarNFe());
    if (!Sim(QStringLiteral("Deseja realmente Exportar o XML?"))) return;
    habilitaBotoes(false, false);
    QString pasta;
    if (!SelectDirectory(QStringLiteral("Selecione a pasta de destino dos XML"), {}, pasta)) return;
    RichProgresso->Lines()->Clear();
    // An NFS-e page falls into the NF-e branch here, as in the check above.
    gerenciaExportacao(mdfe ? *selecionarMDFe() : cte ? *selecionarCTe() : *selecionarNFe(), pasta);
    exibirLog(QString(), clGreen);
    exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, clGreen);
  } catch (const Exception& e) {
    // The refusal's silent abort is shown too ("Operation aborted").
    exibirLog(QString(), clRed);
    exibirLog(e.Message(), clRed);
  }
}

void TF_eDoc::reenviarEmailFacade() {
  Religa religa{this};
  // The NFS-e leaves before the question and the locking that the other kinds go through.
  if (abaNFSeAtiva()) return gerenciaReenvioemailsNFSe(*selecionarNFSe());
  // Runs one confirmed resend with a clean log and locked buttons. An error is shown and not
  // passed on, so a failed NF-e resend still reaches the question about the boletos; an abort does
  // leave the facade.
  auto executa = [this](const std::function<void()>& passo) {
    RichProgresso->Lines()->Clear();
    habilitaBotoes(false, false);
    RichProgresso->Lines()->Clear();
    try {
      passo();
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      exibirLog(e.Message(), clRed);
    }
  };
  if (abaMDFeAtiva()) {
    verificaSelecaoReenviarEmailMDFe(*selecionarMDFe());
    if (Sim(QStringLiteral("Deseja reenviar o email da MDFe?"))) executa([this] { gerenciaReenvioEmailsMDFe(*selecionarMDFe()); });
    return;
  }
  if (abaCTeAtiva()) {
    verificaSelecaoReenviarEmailCTe(*selecionarCTe());
    if (Sim(QStringLiteral("Deseja reenviar o email da CTe?"))) executa([this] { gerenciaReenvioEmailsCte(*selecionarCTe()); });
    return;
  }
  verificaSelecaoReenviarEmail(*selecionarNFe());
  if (Sim(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?")))
    executa([this] { gerenciaReenvioemails(*selecionarNFe()); });
  // Asked whatever the answer to the question before, but only when the parameter is exactly 1.
  if (edocbd::Campo(Q_Parametros, "ENVIAR_EMAIL_BOLETO") == QLatin1String("1") &&
      Sim(QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?")))
    executa([this] { gerarBoletosNFe(*selecionarNFe(), 1); });
}

namespace {
// The manager's cancellation dialog while one cancellation runs, released however it ends; the
// log, the kept justification and the confirmation are cleared and the buttons locked.
struct DialogoCancelamento {
  // Owns the dialog; the global F_eDocCancelamento is only a view of it.
  std::unique_ptr<TF_eDocCancelamento> dialogo;
  explicit DialogoCancelamento(TF_eDoc& f) : dialogo(new TF_eDocCancelamento(&f)) {
    F_eDocCancelamento = dialogo.get();
    f.RichProgresso->Lines()->Clear();
    // A justification or confirmation kept from the previous cancellation must not count for this
    // one.
    DadosCancelamento().justificativa.clear();
    DadosCancelamento().cancelamento_nota = false;
    f.habilitaBotoes(false, false);
  }
  // The global is cleared in the body, before the member destroys the dialog, so it does not point
  // to a dead object.
  ~DialogoCancelamento() { F_eDocCancelamento = nullptr; }
};
}  // namespace

void TF_eDoc::cancelarFacade() {
  // Declared outside the dialog's scope, so the buttons come back after the dialog is gone.
  Religa religa{this};
  if (abaMDFeAtiva()) {
    verificaSelecaoCancelamentoMDFe(*selecionarMDFe());
    if (!Sim(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?"))) return;
    try {
      // The sales parameters depend on the company, so the query is closed, given the current
      // document's company and opened again before the dialog exists. A company that is not a
      // number becomes 0.
      Q_ParametrosVendas->Close();
      Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
          .SetValue(Variant(edocbd::Campo(documentoAtual(), "CODIGO_EMPRESA").toInt()));
      Q_ParametrosVendas->Open();
      DialogoCancelamento dialogo(*this);
      cancelarMDFeSelecionados(selecionarMDFe());
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      restaurarSelecaoMDFe(selecionarMDFe());
      exibirLog(QString(), clRed);
      exibirLog(e.Message(), clRed);
    }
    dadosCancelamento(QString(), QString(), 0, 0, 0, false);
    return;
  }
  if (abaCTeAtiva()) return cancelarCTeFacade();
  verificaSelecaoCancelamento(*selecionarNFe());
  if (!Sim(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"))) return;
  TDadosCancelamento& d = DadosCancelamento();
  try {
    DialogoCancelamento dialogo(*this);
    gerenciaCancelamento(*selecionarNFe());
    // Skipped when the cancellation throws: the trips are cancelled only after the invoices were
    // dealt with.
    if (utilizaSistemaMonitoramento) cancelarViagensMonitoramento();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    reselecionarDocumentos(selecionarNFe());
    exibirLog(QString(), clRed);
    exibirLog(e.Message(), clRed);
  }
  // The flag is read through a reference to the shared data, so this line must stay before the
  // reset below.
  if (d.cancelamento_nota && TabSheetNFe->TabVisible()) GroupBoxCancelamento->SetVisible(true);
  // Nothing of this cancellation is left for a later write (a lot's cancelled answer).
  dadosCancelamento(QString(), QString(), 0, 0, 0, false);
}

void TF_eDoc::btnContingenciaClick(TObject*) {
  // Code 1 is the normal mode; in any other the user is told and the click ends in a silent abort.
  if (obterFormaEmissao().codigo != 1) {
    MessageDlg(QStringLiteral("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor Verifique"),
               mtWarning, mbOK);
    Abort();
  }
  auto dialogo = std::make_unique<TF_eDocContingenciaEPEC>(this);
  dialogo->definirGerenciador(TRotaEdoc::Servidor, empresaGerenciador());
  dialogo->ShowModal();
}

int TF_eDoc::empresaGerenciador() const {
  // A company already set wins. Otherwise the current document's is used, and 0 stands for none,
  // when there is no query or it has no rows.
  if (vCodigoEmpresa > 0) return vCodigoEmpresa;
  const TQuery* doc = documentoAtual();
  return doc && !doc->IsEmpty() ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger() : 0;
}
