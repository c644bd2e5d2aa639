/*
 * Builds the fiscal document manager's form entirely in code and holds the services its pages
 * share: client configuration, the progress log, the EPEC timer, the current document and disabled
 * combo items. The constructor wires queries to data sources, data sources to controls and buttons
 * to methods, then runs FormCreate. Company parameters are read for whichever document
 * documentoAtual finds, so a document query must hold rows before the client can be configured for
 * its company. At load time the unit registers a factory and the EPEC hooks, which reach the form
 * through F_eDoc.
 */
#include "module/edoc_server/U_eDoc.h"

#include <QThread>
#include <algorithm>
#include "module/edoc_control/U_FaturamentoEdoc.h"

#include <QDir>
#include <QRegularExpression>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_DataFaturamento.h"
#include "module/edoc_control/U_eDocContingenciaEPEC.h"
#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/edoc_control/tx2/SQL_TagsNFe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
#include "module/printing/U_Rel_Nota_Avulsa_Certificado.h"
#include "module/printing/U_eDocImpressaoDocumentos.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "module/edoc_control/U_ValorConsulta.h"

// The manager the EPEC hooks at the end act on. CriarTF_eDoc sets it and the destructor clears it,
// but only when it still points to the form being destroyed.
TF_eDoc* F_eDoc = nullptr;

namespace {

using edoctela::kIdentificadorNotasEntrada;
using edocbd::Campo;
using edocbd::Executa;
using edocbd::PaginaMostrada;
using edocbd::Valor;
using edocbd::Vazia;

}  // namespace

// Holds the queries and data sources by value; the form's public pointers are only addresses into
// it and must not be freed or used once dados_ is gone.
struct TF_eDoc::Dados {
  TQuery Q_Parametros, Q_ParametrosVendas, Q_ParametrosPlugBoleto, Q_NFe, Q_NotasDestinadas, Q_OrdemCompra, Q_Romaneio,
      Q_Cte, Q_Viagem, Q_NFSe, Q_MDFe, Q_NotasPlugBoleto, Q_NotaSaidaPlugBoleto, Q_SolicitaPlugBoleto, Q_Obs_Bancos, Q_Observacoes;
  // Members are destroyed in reverse order, so these sources go before the queries they point to.
  // Keep them declared last.
  TDataSource DS_NFe, DS_NotasDestinadas, DS_OrdemCompra, DS_Romaneio, DS_Cte, DS_Viagem, DS_Observacoes;
};

// The order of the body matters: query pointers and texts first, then the data sources, then the
// controls bound to them, and DoCreate at the end. dados_ is made in the initialiser list because
// the body takes addresses out of it straight away.
TF_eDoc::TF_eDoc(TComponent* AOwner)
    : TF_Single_Form5(AOwner), cliente_(std::make_unique<edoc::TClienteEdoc>()), dados_(std::make_unique<Dados>()) {
  SetName(QStringLiteral("F_eDoc"));
  SetCaption(QStringLiteral("Gerenciador e-Doc"));
  // The default wait blocks the calling thread. The clamp is needed because a negative value cast
  // to unsigned would become a huge sleep: -5 waits 0 ms.
  Aguardar = [](int ms) { QThread::msleep(static_cast<unsigned long>(std::max(ms, 0))); };
  SetBounds(0, 0, 900, 605);
  SetPosition(poScreenCenter);
  Dados& d = *dados_;
  Q_Parametros = &d.Q_Parametros;
  Q_ParametrosVendas = &d.Q_ParametrosVendas;
  Q_ParametrosPlugBoleto = &d.Q_ParametrosPlugBoleto;
  Q_NFe = &d.Q_NFe;
  Q_NotasDestinadas = &d.Q_NotasDestinadas;
  Q_OrdemCompra = &d.Q_OrdemCompra;
  Q_Romaneio = &d.Q_Romaneio;
  Q_Cte = &d.Q_Cte;
  Q_Viagem = &d.Q_Viagem;
  Q_NFSe = &d.Q_NFSe;
  Q_MDFe = &d.Q_MDFe;
  // The table copies the pointers, so it must come after the assignments above. A query left out
  // of it gets neither its name nor its database in the loop below.
  const std::pair<TQuery*, const char*> queries[] = {
      {Q_Parametros, "Q_Parametros"}, {Q_ParametrosVendas, "Q_ParametrosVendas"},
      {Q_ParametrosPlugBoleto, "Q_ParametrosPlugBoleto"}, {Q_NFe, "Q_NFe"}, {Q_NotasDestinadas, "Q_NotasDestinadas"},
      {Q_OrdemCompra, "Q_OrdemCompra"}, {Q_Romaneio, "Q_Romaneio"}, {Q_Cte, "Q_Cte"}, {Q_Viagem, "Q_Viagem"},
      {Q_NFSe, "Q_NFSe"}, {Q_MDFe, "Q_MDFe"}, {&d.Q_Observacoes, "Q_Observacoes"}};
  for (auto [q, nome] : queries) {
    q->SetName(QString::fromLatin1(nome));
    q->SetDatabaseName(QStringLiteral("Data_Base"));
  }
  // Only the text is set here. The query is opened later, with CODIGO_EMPRESA bound, by
  // setarParametrosEDoc or HabilitarControleContingenciaEPEC.
  Q_Parametros->SQL().SetText(edoc::SqlParametros());
  Q_Observacoes = &d.Q_Observacoes;
  DS_Observacoes = &d.DS_Observacoes;
  Q_Observacoes->SQL().SetText(edocsql::kObservacoes);
  // Edits to the observations stay in the query's cache until they are applied, so posting a row
  // doesn't reach the database by itself.
  Q_Observacoes->SetCachedUpdates(true);
  DS_Observacoes->SetDataSet(Q_Observacoes);
  Q_ParametrosVendas->SQL().SetText(edocsql::kParametrosVendas);
  Q_NotasPlugBoleto = &d.Q_NotasPlugBoleto;
  Q_NotaSaidaPlugBoleto = &d.Q_NotaSaidaPlugBoleto;
  Q_SolicitaPlugBoleto = &d.Q_SolicitaPlugBoleto;
  Q_Obs_Bancos = &d.Q_Obs_Bancos;
  CriarQueriesPlugBoleto();
  Q_NFe->SQL().SetText(SqlNotaFiscalDescrita(QStringLiteral("1 SEL,"), edocsql::kFiltroNFe));
  Q_NotasDestinadas->SQL().SetText(edocsql::kNotasDestinadas);
  // The three texts fill the places of the grid query shared with the Romaneio page: the row
  // filter, the ordering and the extra columns, of which this page has none.
  Q_OrdemCompra->SQL().SetText(edocsql::kDocumentosGrade.arg(QStringLiteral("N.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO"),
                                                              QStringLiteral("N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL"),
                                                              QString()));
  // The loads are not a parameter: the filter reads their numbers from the rows of CLAUSULA_IN
  // under key 14, so those must be in place before the query opens.
  Q_Romaneio->SQL().SetText(edocsql::kDocumentosGrade.arg(
      QStringLiteral("N.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 14)"),
      QStringLiteral("N.SEQUENCIAL_ROMANEIO, N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL"), edocsql::kColunasRomaneio));
  // The format is set again after each opening because it belongs to the field, which is looked up
  // on the open query. A query without VALOR_TOTAL is simply refreshed.
  auto formataValor = [](TQuery* q) {
    q->AfterOpen = [q](TDataSet*) {
      if (TField* v = q->FindField(QStringLiteral("VALOR_TOTAL"))) v->SetDisplayFormat(QStringLiteral("#,0.00"));
      // The controls showed the row before the format was set: show it again.
      q->DisableControls();
      q->EnableControls();
    };
  };
  // `sel` is ticked in the cache only, never written back.
  // The refreshed number and key and the marks are shown, never stored from the pages.
  for (TQuery* q : {Q_NFe, Q_OrdemCompra, Q_Romaneio}) q->SetCachedUpdates(true);
  formataValor(Q_NFe);
  formataValor(Q_OrdemCompra);
  // This page has its own handler instead of formataValor, followed by the same refresh of the
  // controls. The parameter d is the opened data set and hides the Dados reference of the same
  // name.
  Q_Romaneio->AfterOpen = [this](TDataSet* d) {
    Q_RomaneioAfterOpen(d);
    d->DisableControls();
    d->EnableControls();
  };
  DS_NFe = &d.DS_NFe;
  DS_NotasDestinadas = &d.DS_NotasDestinadas;
  DS_OrdemCompra = &d.DS_OrdemCompra;
  DS_Romaneio = &d.DS_Romaneio;
  DS_Cte = &d.DS_Cte;
  DS_Viagem = &d.DS_Viagem;
  // From here on each control needs only its data source: opening a query later fills the controls
  // without touching them.
  DS_NFe->SetDataSet(Q_NFe);
  DS_NotasDestinadas->SetDataSet(Q_NotasDestinadas);
  DS_OrdemCompra->SetDataSet(Q_OrdemCompra);
  DS_Romaneio->SetDataSet(Q_Romaneio);
  DS_Cte->SetDataSet(Q_Cte);
  DS_Viagem->SetDataSet(Q_Viagem);

  // These short helpers pass the form along as owner and leave the building of the control to
  // edoctela, so the layout below reads as one line per control.
  auto painel = [this](TWinControl* pai, const char* nome, TAlign a, int altura) {
    return edoctela::Painel(this, pai, nome, a, altura);
  };
  auto rotulo = [this](TWinControl* pai, const QString& texto, int x, int y, int w) {
    return edoctela::Rotulo(this, pai, texto, x, y, w);
  };
  auto botao = [this](TWinControl* pai, const char* nome, const QString& legenda, int x, int y, int w = 100) {
    return edoctela::Botao(this, pai, nome, legenda, x, y, w);
  };
  auto grupo = [this](TWinControl* pai, const char* nome, const QString& legenda) {
    return edoctela::Grupo(this, pai, nome, legenda);
  };

  // ---- certificate strip and EPEC alert
  pnlVerificaCertificado = painel(this, "pnlVerificaCertificado", alTop, 28);
  lblInfoCertificado = rotulo(pnlVerificaCertificado, {}, 8, 6, 560);
  lblInfoCertificado->SetName(QStringLiteral("lblInfoCertificado"));
  lblInfoCertificado->SetAlignment(taCenter);
  lblInfoCertificado->Font()->SetColor(clRed);
  lblInfoCertificado->Font()->SetStyle(fsBold);
  lblDataCertificado = rotulo(pnlVerificaCertificado, QStringLiteral("Data Certificado"), 600, 6, 100);
  lblInfoDataCertificado = rotulo(pnlVerificaCertificado, {}, 704, 6, 180);
  lblInfoDataCertificado->SetName(QStringLiteral("lblInfoDataCertificado"));
  lblInfoDataCertificado->Font()->SetColor(clNavy);
  lblInfoDataCertificado->Font()->SetStyle(fsBold);
  pnlAlerta = painel(this, "pnlAlerta", alTop, 32);
  pnlAlertaVermelho = painel(pnlAlerta, "pnlAlertaVermelho", alClient, 0);
  pnlAlertaVermelho->SetColor(clRed);
  // The %s is a plain mark, not filled in here; the alert panel that holds the label is hidden a
  // few lines below.
  lblTextoDocumentosPendentes = rotulo(pnlAlertaVermelho, QStringLiteral("Documentos em Contingência não Autorizados: %s (Transmitir)"), 10, 8, 560);
  lblTextoDocumentosPendentes->SetName(QStringLiteral("lblTextoDocumentosPendentes"));
  lblTextoDocumentosPendentes->Font()->SetColor(clWhite);
  lblTextoDocumentosPendentes->Font()->SetStyle(fsBold);
  btnContingencia = botao(pnlAlertaVermelho, "btnContingencia", QStringLiteral("Transmitir"), 580, 4);
  btnContingencia->SetHint(QStringLiteral("Visualizar e Transmitir Documentos EPEC não Autorizados"));
  btnContingencia->SetShowHint(true);
  btnContingencia->OnClick = [this](TObject* s) { btnContingenciaClick(s); };
  pnlAlerta->SetVisible(false);

  // ---- operations, server status and log (bottom), printed-invoice panel
  Panel1 = painel(this, "Panel1", alBottom, 300);
  Pnl_Impressao = painel(this, "Pnl_Impressao", alBottom, 44);
  Pnl_Impressao->SetVisible(false);
  btnImprimeFormulario = botao(Pnl_Impressao, "btnImprimeFormulario", QStringLiteral("Imprime"), 8, 9);
  btnIntegral = botao(Pnl_Impressao, "btnIntegral", QStringLiteral("Integral"), 114, 9);
  btnFormulario = botao(Pnl_Impressao, "btnFormulario", QStringLiteral("Formulário"), 220, 9);
  // The selection is taken at the moment of the click, not when the button is built. The result is
  // dereferenced without a test, so selecionarNFe must return a query or raise.
  btnImprimeFormulario->OnClick = [this](TObject*) { edocimp::imprimirNotasFormulario(*this, *selecionarNFe()); };
  btnIntegral->OnClick = [this](TObject*) { cancelarImpressao(0); };
  btnFormulario->OnClick = [this](TObject*) { cancelarImpressao(1); };
  btnComprovanteImpressao = botao(Pnl_Impressao, "btnComprovanteImpressao", QStringLiteral("Comprovante"), 326, 9);
  btnDocumentosImpressao = botao(Pnl_Impressao, "btnDocumentosImpressao", QStringLiteral("Documentos"), 432, 9);
  Panel4 = painel(this, "Panel4", alBottom, 36);
  Panel4->SetVisible(false);
  b_SelecionarTodos = botao(Panel4, "b_SelecionarTodos", QStringLiteral("Selecionar Todos"), 8, 5, 120);
  b_DesmarcarTodos = botao(Panel4, "b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), 134, 5, 120);
  b_InverterSelecao = botao(Panel4, "b_InverterSelecao", QStringLiteral("Inverter Seleção"), 260, 5, 120);
  btnExportarExcel = botao(Panel4, "btnExportarExcel", QStringLiteral("Exportar Excel"), 386, 5, 120);
  btnDesfazer = botao(Panel4, "btnDesfazer", QStringLiteral("Desfazer Faturamento"), 512, 5, 150);
  btnDesfazer->OnClick = [this](TObject* s) { btnDesfazerClick(s); };
  b_SelecionarTodos->OnClick = [this](TObject* s) { b_SelecionarTodosClick(s); };
  b_DesmarcarTodos->OnClick = [this](TObject* s) { b_DesmarcarTodosClick(s); };
  b_InverterSelecao->OnClick = [this](TObject* s) { b_InverterSelecaoClick(s); };

  // Buttons in two columns at the left of Panel1.
  lblOperacoes = rotulo(Panel1, QStringLiteral("Operações"), 10, 6, 100);
  lblExtras = rotulo(Panel1, QStringLiteral("Extras"), 122, 6, 100);
  lblOperacoes->Font()->SetStyle(fsBold);
  lblExtras->Font()->SetStyle(fsBold);
  btnEnvia = botao(Panel1, "btnEnvia", QStringLiteral("Envia"), 8, 26);
  btnResolve = botao(Panel1, "btnResolve", QStringLiteral("Resolve"), 8, 54);
  btnCancela = botao(Panel1, "btnCancela", QStringLiteral("Cancela"), 8, 82);
  btnInutiliza = botao(Panel1, "btnInutiliza", QStringLiteral("Inutiliza"), 8, 110);
  btnEncerra = botao(Panel1, "btnEncerra", QStringLiteral("Encerra"), 8, 138);
  btnEncerra->SetVisible(false);
  btnEnvia->OnClick = [this](TObject* s) { btnEnviaClick(s); };
  btnResolve->OnClick = [this](TObject* s) { btnResolveClick(s); };
  // Clears the log first, so that what is shown afterwards belongs to this operation alone.
  // Cancelling, just below, doesn't clear it here.
  btnInutiliza->OnClick = [this](TObject*) {
    RichProgresso->Lines()->Clear();
    inutilizarFacade();
  };
  btnCancela->OnClick = [this](TObject*) {
    // The billing date check runs first and FSemControle is read only after it returns. When the
    // flag is set, the user gets the warning and cancelarFacade is not reached.
    verificarDataFaturamentoRomaneio();
    if (FSemControle) {
      MessageDlg(QStringLiteral("Atenção! \"Não poder ser efetuado o Cancelamento do Documento Fiscal\"! Processo sem "
                                "Controle."),
                 mtWarning, mbOK);
      return;
    }
    cancelarFacade();
  };
  lblImpressao = rotulo(Panel1, QStringLiteral("DANFE"), 14, 170, 90);
  lblImpressao->Font()->SetStyle(fsBold);
  btnImprime = botao(Panel1, "btnImprime", QStringLiteral("Imprime"), 8, 190, 75);
  btnPreview = botao(Panel1, "btnPreview", QStringLiteral("Preview"), 87, 190, 75);
  btnExporta = botao(Panel1, "btnExporta", QStringLiteral("Exporta XML"), 166, 190, 75);
  btnReenvia = botao(Panel1, "btnReenvia", QStringLiteral("Reenvia Email"), 120, 26);
  btnExporta->OnClick = [this](TObject*) { exportarXmlFacade(); };
  btnImprime->OnClick = [this](TObject*) { imprimeFacade(); };
  // Previews that other code can call are kept as function members; this one captures the form, so
  // it must not be called after the form is destroyed.
  visualizarValePallet = [this](double id_nota) { previewValePallet(id_nota); };
  previewDacteConferencia = edocimp::NovaDacteConferencia(*this);
  InstalaDocumentosCTe(*this);
  btnPreview->OnClick = [this](TObject*) { previewFacade(); };
  // The document's own e-mail goes first. Only on the Romaneio page do the carrier's message and
  // the dispatch file follow, each with a selection taken anew; an exception in an earlier step
  // keeps the later ones from running.
  btnReenvia->OnClick = [this](TObject*) {
    reenviarEmailFacade();
    if (edocbd::PaginaMostrada(TabSheetRomaneio)) {
      EnviarEmailTransportadora(*selecionarNFe());
      enviarArquivoExpedicaoEmail(*selecionarNFe());
    }
  };
  btnDocumentos = botao(Panel1, "btnDocumentos", QStringLiteral("Documentos"), 120, 54);
  // The button of the operations panel and the one of the print panel share one handler. The
  // second was created further up, and it must exist before this loop.
  for (TButton* b : {btnDocumentos, btnDocumentosImpressao}) b->OnClick = [this](TObject* s) { btnDocumentosClick(s); };
  btnCertificados = botao(Panel1, "btnCertificados", QStringLiteral("Certificados"), 120, 82);
  btnComprovante = botao(Panel1, "btnComprovante", QStringLiteral("Comprovantes"), 120, 110);
  btnMonitoramento = botao(Panel1, "btnMonitoramento", QStringLiteral("Monitoramento"), 120, 138);
  // The Enabled test also covers a call of the handler from code, which a disabled button would
  // not stop. Nothing is sent unless the user answers yes.
  btnMonitoramento->OnClick = [this](TObject*) {
    if (btnMonitoramento->Enabled() &&
        MessageDlg(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), mtConfirmation, mbYesNo) == mrYes) {
      // The loads of the documents the user ticked (key 1).
      selecionarNFe();
      enviarViagensMonitoramento();
    }
  };
  btnTermoCompromisso = botao(Panel1, "btnTermoCompromisso", QStringLiteral("Termo Compromisso"), 8, 222, 150);
  btnTermoCompromisso->OnClick = [this](TObject* s) { btnTermoCompromissoClick(s); };
  btnObservacoesRomaneio = botao(Panel1, "btnObservacoesRomaneio", QStringLiteral("Observações"), 8, 250);
  btnObservacoesCompraGado = botao(Panel1, "btnObservacoesCompraGado", QStringLiteral("Observações"), 114, 250);
  // The certificate print comes with its own unit; the selection is checked first.
  for (TButton* b : {btnObservacoesRomaneio, btnObservacoesCompraGado})
    b->OnClick = [this](TObject*) { observacoes(); };
  btnCertificados->OnClick = [this](TObject*) {
    // One reference serves both steps, so the check and the print work on the same selection. The
    // check's result isn't tested here: it can stop the print only by raising.
    TQuery& selecao = *selecionarNFe();
    verificaSelecaoAutorizada(selecao);
    ImprimeCertificadosSelecao(selecao);
  };
  // These four start hidden, so a page that needs one of them must show it.
  btnMonitoramento->SetVisible(false);
  btnTermoCompromisso->SetVisible(false);
  btnObservacoesRomaneio->SetVisible(false);
  btnObservacoesCompraGado->SetVisible(false);

  auto* direita = painel(Panel1, "Panel_Direita", alRight, 640);
  direita->SetBevelOuter(bvNone);
  GroupBoxEdoc = grupo(direita, "GroupBoxEdoc", QStringLiteral("Gerenciador e-Doc"));
  GroupBoxEdoc->SetAlign(alTop);
  GroupBoxEdoc->SetHeight(104);
  rotulo(GroupBoxEdoc, QStringLiteral("Modo"), 8, 20, 40);
  comboModo = new TComboBox(this);
  comboModo->SetName(QStringLiteral("comboModo"));
  comboModo->SetParent(GroupBoxEdoc);
  comboModo->SetBounds(50, 17, 150, 22);
  comboModo->SetStyle(csDropDownList);
  // The position of each text counts as well as its wording, since desabilitarItemCombo marks
  // items by index: Normal is 0, FS-DA 1, SVC-AN 2 and EPEC 3.
  for (const char* m : {"Normal", "FS-DA", "SVC-AN", "EPEC"}) comboModo->Items()->Add(QString::fromLatin1(m));
  comboModo->SetItemIndex(0);
  comboModo->OnChange = [this](TObject* s) { comboModoChange(s); };
  comboModo->OnCloseUp = [this](TObject* s) { comboModoCloseUp(s); };
  // A pick from the list is a change followed by the close of the list.
  comboModo->OnSelect = [this](TObject* s) {
    comboModoChange(s);
    comboModoCloseUp(s);
  };
  btnAtualizaStatus = botao(GroupBoxEdoc, "btnAtualizaStatus", QStringLiteral("Atualiza"), 206, 16, 80);
  btnAtualizaStatus->SetHint(QStringLiteral("Consulta e Atualiza Status Serviço"));
  btnAtualizaStatus->SetShowHint(true);
  btnAtualizaStatus->OnClick = [this](TObject* s) { btnAtualizaStatusClick(s); };
  lblAmbiente = rotulo(GroupBoxEdoc, {}, 292, 20, 156);
  lblAmbiente->SetName(QStringLiteral("lblAmbiente"));
  lblAmbiente->Font()->SetStyle(fsBold);
  rotulo(GroupBoxEdoc, QStringLiteral("Situação SEFAZ"), 292, 42, 156)->Font()->SetColor(clNavy);
  lblSefaz = rotulo(GroupBoxEdoc, {}, 292, 56, 156);
  lblSefaz->SetName(QStringLiteral("lblSefaz"));
  rotulo(GroupBoxEdoc, QStringLiteral("Situação SCAN"), 292, 72, 156)->Font()->SetColor(clNavy);
  lblScan = rotulo(GroupBoxEdoc, {}, 292, 86, 156);
  lblScan->SetName(QStringLiteral("lblScan"));
  CheckUtilizaImpressaoEdoc = new TCheckBox(this);
  CheckUtilizaImpressaoEdoc->SetName(QStringLiteral("CheckUtilizaImpressaoEdoc"));
  CheckUtilizaImpressaoEdoc->SetParent(GroupBoxEdoc);
  CheckUtilizaImpressaoEdoc->SetCaption(QStringLiteral("Utilizar Gerenciador eDoc"));
  CheckUtilizaImpressaoEdoc->SetBounds(8, 46, 190, 20);
  rotulo(GroupBoxEdoc, QStringLiteral("Impressora"), 8, 76, 70);
  ComboBoxImpressoras = new TComboBox(this);
  ComboBoxImpressoras->SetName(QStringLiteral("ComboBoxImpressoras"));
  ComboBoxImpressoras->SetParent(GroupBoxEdoc);
  ComboBoxImpressoras->SetBounds(80, 72, 200, 22);
  GroupBoxMotivoContingencia = grupo(GroupBoxEdoc, "GroupBoxMotivoContingencia", QStringLiteral("Motivo Contingência"));
  GroupBoxMotivoContingencia->SetBounds(452, 12, 180, 84);
  ComboBoxMotivoContingencia = new TComboBox(this);
  ComboBoxMotivoContingencia->SetName(QStringLiteral("ComboBoxMotivoContingencia"));
  ComboBoxMotivoContingencia->SetParent(GroupBoxMotivoContingencia);
  ComboBoxMotivoContingencia->SetBounds(8, 24, 164, 22);
  ComboBoxMotivoContingencia->SetStyle(csOwnerDrawFixed);
  // Starts hidden, matching the Normal mode selected above.
  GroupBoxMotivoContingencia->SetVisible(false);
  GroupBoxProgresso = grupo(direita, "GroupBoxProgresso", QStringLiteral("Progresso"));
  GroupBoxProgresso->SetAlign(alClient);
  RichProgresso = new TRichEdit(this);
  RichProgresso->SetName(QStringLiteral("RichProgresso"));
  RichProgresso->SetParent(GroupBoxProgresso);
  RichProgresso->SetAlign(alClient);
  RichProgresso->SetReadOnly(true);
  // This panel and the progress group both fill the right side, so only one of them is meant to be
  // visible at a time; the failure panel starts hidden.
  pnlStatusComunicacaoManager = painel(direita, "pnlStatusComunicacaoManager", alClient, 0);
  pnlStatusComunicacaoManager->SetVisible(false);
  MemoMensagemFalhaComunicacao = edoctela::MemoFalhaComunicacao(this, pnlStatusComunicacaoManager);

  // ---- pages
  PageControl1 = new TPageControl(this);
  PageControl1->SetName(QStringLiteral("PageControl1"));
  PageControl1->SetParent(this);
  // Takes the space left by the panels docked at the top and bottom, so a taller operations panel
  // makes the pages shorter.
  PageControl1->SetAlign(alClient);
  auto pagina = [this](const char* nome, const QString& legenda) {
    return edoctela::Pagina(this, PageControl1, nome, legenda);
  };
  TabSheetNFe = pagina("TabSheetNFe", QStringLiteral("NFe"));
  TabSheetCTe = pagina("TabSheetCTe", QStringLiteral("CTe"));
  TabSheetNFSe = pagina("TabSheetNFSe", QStringLiteral("NFSe"));
  TabSheetRomaneio = pagina("TabSheetRomaneio", QStringLiteral("Romaneio"));
  TabSheetOrdemCompra = pagina("TabSheetOrdemCompra", QStringLiteral("Ordem de Compra"));
  TabSheetViagem = pagina("TabSheetViagem", QStringLiteral("Viagem"));
  TabSheetMDFe = pagina("TabSheetMDFe", QStringLiteral("MDFe"));
  TabSheetDFe = pagina("TabSheetDFe", QStringLiteral(" DFe "));

  // One document's fields: a caption above each value.
  auto campo = [this, rotulo](TWinControl* pai, TDataSource* ds, const QString& legenda, const char* coluna, int x, int y,
                              int w) {
    rotulo(pai, legenda, x, y, w)->Font()->SetColor(clNavy);
    auto* t = new TDBText(this);
    // The name joins the column and the parent because names must be unique within the form:
    // PROTOCOLO appears as DBText_PROTOCOLO_PnlProtocolo and again as
    // DBText_PROTOCOLO_GroupBoxCancelamento would for the same column there. Two fields of one
    // column on one parent would clash.
    t->SetName(QStringLiteral("DBText_") + QString::fromLatin1(coluna) + u'_' + pai->Name());
    t->SetParent(pai);
    t->SetAutoSize(false);
    t->SetBounds(x, y + 16, w, 18);
    t->SetDataSource(ds);
    t->SetDataField(QString::fromLatin1(coluna));
    return t;
  };
  campo(TabSheetNFe, DS_NFe, QStringLiteral("ID"), "ID_NOTA_FISCAL", 10, 8, 80);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Tipo"), "TIPO", 100, 8, 70);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Número"), "NUMERO_DOCUMENTO", 180, 8, 90);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Destinatário"), "ID_ENTIDADE_DEST", 280, 8, 80);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Razão Social"), "NOME_DEST", 370, 8, 340);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Emissão"), "DATA_EMISSAO", 720, 8, 140);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Valor"), "VALOR_TOTAL", 10, 50, 110);
  auto* chave = campo(TabSheetNFe, DS_NFe, QStringLiteral("Chave de Acesso"), "CHAVE_ACESSO", 130, 50, 360);
  // Replaces the name campo built from column and page with a fixed one, so code that looks the
  // control up by name must use this one.
  chave->SetName(QStringLiteral("DBTextChaveAcesso"));
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Situação"), "SITUACAO_NOTA", 500, 50, 160);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Modo"), "MODO", 670, 50, 200);
  // The authorisation row on its own panel; the cancellation group below it stays inside the
  // page the operations panel leaves visible.
  PnlProtocolo = painel(TabSheetNFe, "PnlProtocolo", alNone, 0);
  PnlProtocolo->SetBevelOuter(bvNone);
  PnlProtocolo->SetParentColor(true);
  PnlProtocolo->SetBounds(0, 88, 880, 38);
  campo(PnlProtocolo, DS_NFe, QStringLiteral("Protocolo"), "PROTOCOLO", 10, 4, 300);
  campo(PnlProtocolo, DS_NFe, QStringLiteral("Feito por"), "USUARIO_CRIACAO", 320, 4, 140);
  GroupBoxCancelamento = grupo(TabSheetNFe, "GroupBoxCancelamento", QStringLiteral("Cancelamento"));
  GroupBoxCancelamento->SetBounds(8, 126, 860, 50);
  campo(GroupBoxCancelamento, DS_NFe, QStringLiteral("Protocolo"), "PROTOCOLO_CANCELAMENTO", 10, 12, 300);
  campo(GroupBoxCancelamento, DS_NFe, QStringLiteral("Feito por"), "USUARIO_CANCELAMENTO", 320, 12, 140);

  // The same layout as the NFe page but on the received documents, whose columns differ: ESPECIE
  // stands where TIPO was, and the key comes from CHAVE_ACESSO_NFE. FormCreate hides the tab.
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("ID"), "ID_NOTA_FISCAL", 10, 8, 80);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Espécie"), "ESPECIE", 100, 8, 70);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Número"), "NUMERO_DOCUMENTO", 180, 8, 90);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Emitente"), "CODIGO_PARCEIRO", 280, 8, 80);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Razão Social"), "NOME_PARCEIRO", 370, 8, 340);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Emissão"), "DATA_EMISSAO", 720, 8, 140);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Valor"), "VALOR_TOTAL", 10, 50, 110);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Chave de Acesso"), "CHAVE_ACESSO_NFE", 130, 50, 360);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Situação"), "SITUACAO_NOTA", 500, 50, 160);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Modo"), "MODO", 670, 50, 200);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Protocolo"), "PROTOCOLO", 10, 92, 300);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Feito por"), "USUARIO_CRIACAO", 320, 92, 140);
  campo(TabSheetDFe, DS_NotasDestinadas, QStringLiteral("Empresa"), "CODIGO_EMPRESA", 470, 92, 80);

  // The grid pages.
  auto grade = [this](TTabSheet* pai, const char* nome, TDataSource* ds) {
    auto* g = new TDBGrid(this);
    g->SetName(QString::fromLatin1(nome));
    g->SetParent(pai);
    g->SetAlign(alClient);
    g->SetDataSource(ds);
    // A local type is enough because the column list is used only here; it is static, so the four
    // grids read one table instead of building it again.
    struct Coluna {
      const char* campo;
      const char* titulo;
      int largura;
    };
    static const Coluna kColunas[] = {{"SEL", "", 24},
                                      {"ID_NOTA_FISCAL", "ID", 70},
                                      {"NUMERO_DOCUMENTO", "Documento", 80},
                                      {"SERIE", "Série", 45},
                                      {"NOME_DEST", "Destinatário", 260},
                                      {"DATA_EMISSAO", "Emissão", 125},
                                      {"VALOR_TOTAL", "Valor", 100},
                                      {"SITUACAO_NOTA", "Situação", 130},
                                      {"CHAVE_ACESSO", "Chave de Acesso", 330}};
    for (const Coluna& c : kColunas) {
      TColumn* col = g->Columns()->Add();
      col->SetFieldName(QString::fromLatin1(c.campo));
      // Titles carry accents and need UTF-8, as in "Série"; the field names are plain ASCII, for
      // which Latin-1 is enough.
      col->Title()->SetCaption(QString::fromUtf8(c.titulo));
      col->SetWidth(c.largura);
      // SEL is the one column the user can change: a tick writes "1" and clearing it writes "0".
      // The others are read-only, so documents can't be edited from the grid.
      if (col->FieldName() == QLatin1String("SEL")) col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
      else col->SetReadOnly(true);
    }
    return g;
  };
  DBTVOrdemCompra = grade(TabSheetOrdemCompra, "DBTVOrdemCompra", DS_OrdemCompra);
  DBTVRomaneio = grade(TabSheetRomaneio, "DBTVRomaneio", DS_Romaneio);
  cxGridDBTViagem = grade(TabSheetViagem, "cxGridDBTViagem", DS_Viagem);
  cxGridDBTCTeAvulso = grade(TabSheetCTe, "cxGridDBTCTeAvulso", DS_Cte);
  criarPaginasCTe();

  TimerStandBy = new TTimer(this);
  TimerStandBy->SetName(QStringLiteral("TimerStandBy"));
  // Stays off until HabilitarControleContingenciaEPEC turns it on; that method also replaces the
  // one-minute interval below with the company's own.
  TimerStandBy->SetEnabled(false);
  TimerStandBy->SetInterval(60000);
  TimerStandBy->OnTimer = [this](TObject* s) { TimerStandByTimer(s); };
  // The cool-down of the status button runs from the creation of the form.
  TimerAtualizaStatus = new TTimer(this);
  TimerAtualizaStatus->SetName(QStringLiteral("TimerAtualizaStatus"));
  // 180000 ms is three minutes.
  TimerAtualizaStatus->SetInterval(180000);
  TimerAtualizaStatus->SetEnabled(true);
  TimerAtualizaStatus->OnTimer = [this](TObject* s) { TimerAtualizaStatusTimer(s); };

  criarPaginaMDFe();
  criarPreferenciaImpressao();
  criarPaginaNFSe();

  // The handlers are assigned just before DoCreate, which fires OnCreate. FormCreate reads the
  // text of Q_ParametrosPlugBoleto and touches TabSheetDFe, so this has to stay after all of the
  // building above.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  DoCreate();
}

TF_eDoc::~TF_eDoc() {
  // CriarTF_eDoc may already have put a newer form in F_eDoc; the test keeps an older one from
  // clearing it.
  if (F_eDoc == this) F_eDoc = nullptr;
  // The grids belong to the form and are freed by the base class, after dados_ and its data
  // sources are gone. Detaching them here keeps them from reaching a destroyed source.
  for (TDBGrid* g : {DBTVOrdemCompra, DBTVRomaneio, cxGridDBTViagem, cxGridDBTCTeAvulso})
    if (g) g->SetDataSource(nullptr);
}

void TF_eDoc::FormCreate(TObject* Sender) {
  TF_Single_Form5::FormCreate(Sender);
  // Keeps the query's text as the constructor left it, so a later change to the SQL can be undone
  // from this copy.
  FSQLPlugBoleto = Q_ParametrosPlugBoleto->SQL().Text();
  FSemControle = false;
  vParametroDataFaturamento = 0;
  vDataFaturamento.clear();
  V_ValidaSigSifApuracaoFechamentoAbate = false;
  V_ExistGuiaRecolhimento = false;
  TabSheetDFe->SetTabVisible(false);
}

// ------------------------------------------------------------------------------- client

void TF_eDoc::setarParametrosEDoc(const Variant& cnpj) {
  try {
    // The old configuration is dropped before the parameters are read. If reading or configuring
    // fails, the client therefore doesn't keep the previous company's settings.
    cliente_->Limpar();
    Q_Parametros->Close();
    // The company comes from the current document. With no document loaded the parameter is bound
    // as null, and Configurar still runs on whatever the query returns.
    const TQuery* doc = documentoAtual();
    Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetValue(doc ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null());
    Q_Parametros->Open();
    cliente_->Configurar(*Q_Parametros, cnpj);
  } catch (const EAbort&) {
    // A silent abort must pass through untouched. This handler stands before the general one
    // because EAbort is itself an Exception and would otherwise end in the message box.
    throw;
  } catch (const Exception& e) {
    // The error is shown and not raised again, so callers go on after a failed configuration and
    // get no sign of it from this method.
    Application->MessageBox(
        QStringLiteral("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro retornado.\r") + e.Message(),
        Caption(), MB_ICONERROR);
  }
}

// ------------------------------------------------------------------------------- form services

void TF_eDoc::exibirLog(const QString& texto, TColor cor) {
  // Colour and style are set before the line is added, since they apply to the text inserted next.
  // Black lines are plain and lines of any other colour are bold.
  RichProgresso->SelAttributes()->SetColor(cor);
  RichProgresso->SelAttributes()->SetStyle(cor != clBlack ? fsBold : 0);
  RichProgresso->Lines()->Add(texto);
  if (RichProgresso->CanFocus()) RichProgresso->SetFocus();
  if (!texto.isEmpty()) {
    // For companies with this country code a non-empty text is also shown in a dialog, which holds
    // the caller until the user closes it. A missing setting means no dialog.
    const Variant pais = ValorConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
    if (!VarIsNull(pais) && pais.AsInteger() == 5860)
      MessageDlg(QStringLiteral("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\r") +
                     texto,
                 mtWarning, mbOK);
  }
  // Lets the new line be painted during a long operation. It also lets pending clicks and timers
  // run, so callers must be ready for other handlers to run before exibirLog returns.
  Application->ProcessMessages();
}

void TF_eDoc::Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs) {
  // Failures are dropped at two levels: the block's own exception clause covers errors inside the
  // database, and the catch covers those raised on the way there, such as a lost connection.
  try {
    Executa(QStringLiteral("BEGIN\n"
                           "  INSERT INTO TAVRO.LOG_TAVRO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
                           "  VALUES (USER, SYSDATE, :FORM, :ACTION, :OBS);\n"
                           "  COMMIT;\n"
                           "EXCEPTION\n"
                           "  WHEN OTHERS THEN\n"
                           "    NULL;\n"
                           "END;"),
            {{"FORM", Variant(form)}, {"ACTION", Variant(action)}, {"OBS", Variant(obs)}});
  } catch (const Exception&) {
    // The audit row never fails its caller.
  }
}

void TF_eDoc::HabilitarControleContingenciaEPEC(bool Habilitar) {
  // Parameters that are already open are used as they are, even if another document has become
  // current since; only a closed query is bound to the current document's company.
  if (!Q_Parametros->Active()) {
    const TQuery* doc = documentoAtual();
    Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetValue(doc ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null());
    Q_Parametros->Open();
  }
  if (Campo(Q_Parametros, "ATIVA_CONTROLE_EPEC") == QLatin1String("1")) {
    // An empty or non-numeric value converts to 0 and is handled like a missing interval: the
    // timer stops, the user is warned and Abort ends the caller's work silently.
    const int intervalo = Campo(Q_Parametros, "CONTROLE_EPEC_INTERVALO").toInt();
    if (intervalo == 0) {
      TimerStandBy->SetEnabled(false);
      MessageDlg(QStringLiteral("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. "
                                "Por favor Verique!"),
                 mtWarning, mbOK);
      Abort();
    }
    // Minutes become milliseconds: 10 gives 600000. The interval is set before the timer is
    // enabled, so it starts with the right period.
    TimerStandBy->SetInterval(intervalo * 60000);
    TimerStandBy->SetEnabled(Habilitar);
  } else {
    TimerStandBy->SetEnabled(false);
  }
}

// The first query with rows wins, in the fixed order of the list: with both Q_NFe and Q_Romaneio
// filled, the answer is Q_NFe whatever page is shown. Received documents count only when the form
// was opened with their identifier. The result is null when nothing is loaded, and callers must
// test for it.
TQuery* TF_eDoc::documentoAtual() const {
  for (TQuery* q : {Q_NFe, Q_Romaneio, Q_OrdemCompra, Q_Cte, Q_Viagem, Q_NFSe, Q_MDFe})
    if (!Vazia(q)) return q;
  if (vIdentificador == kIdentificadorNotasEntrada && !Vazia(Q_NotasDestinadas)) return Q_NotasDestinadas;
  return nullptr;
}

bool TF_eDoc::permiteContingenciaFSDA(double codigo_empresa) {
  const Variant v = Valor(QStringLiteral("SELECT NVL(PERMITE_CONTIGENCIA_FSDA, 1) FROM TAVRO_VEN.PARAMETROS\n"
                                         " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                          {{"CODIGO_EMPRESA", Variant(codigo_empresa)}});
  // A null column counts as permitted because of the NVL, but a company without a parameter row is
  // refused.
  return !VarIsNull(v) && v.AsInteger() == 1;
}

void TF_eDoc::desabilitarItemCombo(TComboBox* combo, int indice, bool desabilitar) {
  // Nothing is marked when the company may use FS-DA, the index is outside the list or desabilitar
  // is false. Passing false doesn't remove an earlier mark; this method only adds them.
  if (!combo || vPermiteContigenciaFSDA || indice >= combo->Items()->Count() || indice < 0 || !desabilitar) return;
  std::set<int>& marcados = desabilitados_[combo];
  // Without this test a second call would append the suffix again. Marking index 1 of the mode box
  // turns "FS-DA" into "FS-DA (Desabilitado)" once.
  if (marcados.count(indice)) return;
  // A Tag of -1 records that the item being disabled was the selected one.
  if (combo->ItemIndex() == indice) combo->SetTag(-1);
  marcados.insert(indice);
  // The item stays in the list and can still be picked, so handlers have to ask ItemDesabilitado.
  // Its text no longer equals the plain mode name, which matters to any comparison by text.
  combo->Items()->SetStrings(indice, combo->Items()->Strings(indice) + QStringLiteral(" (Desabilitado)"));
}

bool TF_eDoc::ItemDesabilitado(TComboBox* combo, int indice) const {
  // Uses find because the method is const and operator[] would add an empty entry; a combo that
  // was never marked simply gives false.
  const auto it = desabilitados_.find(combo);
  return it != desabilitados_.end() && it->second.count(indice) > 0;
}

bool TF_eDoc::apuracaoSigSifFechada(int id_ordem_compra_gado) { return edocfat::ApuracaoAbateFechada(id_ordem_compra_gado); }

// The webhook's registration also serves the components manager, through the shared notice.
void RegistrarReclassificacaoWebhook(TCriaReclassificacaoWebhook cria) {
  // An empty factory removes the registration, so no call is left that would try to run it.
  if (!cria) {
    RegistrarPostReclassificacao(nullptr);
    return;
  }
  // The factory is moved into the stored function, which outlives this call. Each reclassification
  // creates its own webhook object, freed when the post returns; the factory must not give null,
  // as the result is used untested.
  RegistrarPostReclassificacao([cria = std::move(cria)](const QString& id, const QString& operacao) {
    const std::unique_ptr<IReclassificacaoWebhook> webhook = cria();
    return webhook->Post_Reclassificacao(id, operacao, QStringLiteral("FAT"), QStringLiteral("N"));
  });
}

void TF_eDoc::enviarReclassificacaoWebhook(const QString& AId_Reclassificacao, const QString& AOperacao) {
  edocfat::EnviarReclassificacaoEstoque(AId_Reclassificacao, AOperacao);
}

// ------------------------------------------------------------------------------- factory

IImplementsEdoc* CriarTF_eDoc(TComponent* Owner) {
  // The previous manager is closed by now (its entry returned); a shown one stays.
  if (F_eDoc && !F_eDoc->Visible()) {
    // The global is cleared before the old form is freed, so nothing can reach a half-destroyed
    // manager through it.
    TF_eDoc* anterior = F_eDoc;
    F_eDoc = nullptr;
    anterior->Free();
  }
  // When a shown manager was left in place, F_eDoc moves on to the new form all the same. The old
  // one stays with its owner and no longer receives the EPEC hooks.
  auto* f = new TF_eDoc(Owner);
  F_eDoc = f;
  return f;
}

namespace {
// The registration runs while the module's globals are initialised, before any manager is asked
// for. The comma expression exists only to give the constant a value; the factory ignores its
// integer argument.
const bool kRegistradoEDoc = (RegistrarGerenciadorPadrao(TRotaEdoc::Servidor,
                                                     [](TComponent* Owner, int) { return CriarTF_eDoc(Owner); }),
                          true);
// The first hook tells whether a manager exists. The other three use F_eDoc without testing it, so
// they may be called only after the first has answered true.
const bool kRegistradoEPECEDoc = (RegistrarGerenciadorEPEC(TRotaEdoc::Servidor,
                                                       {[] { return F_eDoc != nullptr; }, [] { F_eDoc->reabrirSelecaoNFe(); },
                                                        [](TQuery* q) { F_eDoc->resolverNFeFacade(q); },
                                                        [] { return F_eDoc->RichProgresso; }}),
                              true);
}  // namespace
