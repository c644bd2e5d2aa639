#include "module/edoc_server/U_eDoc.h"

#include <QDir>
#include <QRegularExpression>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_DataFaturamento.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/edoc_server/SQL_TagsNFe.h"
#include "module/edoc_server/U_FonteNFe.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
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

TF_eDoc* F_eDoc = nullptr;

namespace {

const QString kIdentificadorNotasEntrada = QStringLiteral("Ex_F_Nota_Entrada_Novo");
const QString kNaoInstalada = QStringLiteral("Função ainda não instalada.");

using edoctela::NaoInstalada;

using edocbd::Campo;
using edocbd::Executa;
using edocbd::PaginaMostrada;
using edocbd::Valor;
using edocbd::Vazia;

}  // namespace

namespace edocbd {

QString Campo(const TDataSet* q, const char* nome) {
  if (!q || !q->Active() || q->IsEmpty()) return {};
  const TField* f = q->FindField(QString::fromLatin1(nome));
  return f ? f->AsString() : QString();
}

// The first column of the first row of a statement, Null when it gives no row.
Variant Valor(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q.Open();
  return q.IsEmpty() ? Null() : q.Fields()[0]->Value();
}

// Runs a statement or block on the module's database.
void Executa(const QString& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
  q.ExecSQL();
}

void Escreve(const QString& erro, const QString& sql, Parametros params) {
  try {
    Executa(sql, params);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(erro + e.Message());
  }
}

bool Vazia(const TQuery* q) { return !q || !q->Active() || q->IsEmpty(); }

// The page the user sees: its tab is shown and it is the active one.
bool PaginaMostrada(const TTabSheet* t) { return t->TabVisible() && t->PageControl()->ActivePage() == t; }

}  // namespace edocbd

namespace edoctela {

void NaoInstalada() { MessageDlg(kNaoInstalada, mtInformation, mbOK); }

TPanel* Painel(TComponent* dono, TWinControl* pai, const char* nome, TAlign a, int tamanho) {
  auto* p = new TPanel(dono);
  p->SetName(QString::fromLatin1(nome));
  p->SetParent(pai);
  p->SetAlign(a);
  if (tamanho && (a == alLeft || a == alRight)) p->SetWidth(tamanho);
  else if (tamanho) p->SetHeight(tamanho);
  p->SetCaption({});
  return p;
}

TLabel* Rotulo(TComponent* dono, TWinControl* pai, const QString& texto, int x, int y, int w) {
  auto* l = new TLabel(dono);
  l->SetParent(pai);
  l->SetCaption(texto);
  l->SetAutoSize(false);
  l->SetBounds(x, y, w, 16);
  return l;
}

TButton* Botao(TComponent* dono, TWinControl* pai, const char* nome, const QString& legenda, int x, int y, int w) {
  auto* b = new TButton(dono);
  b->SetName(QString::fromLatin1(nome));
  b->SetParent(pai);
  b->SetCaption(legenda);
  b->SetBounds(x, y, w, 25);
  b->OnClick = [](TObject*) { NaoInstalada(); };
  return b;
}

TGroupBox* Grupo(TComponent* dono, TWinControl* pai, const char* nome, const QString& legenda) {
  auto* g = new TGroupBox(dono);
  g->SetName(QString::fromLatin1(nome));
  g->SetParent(pai);
  g->SetCaption(legenda);
  return g;
}

}  // namespace edoctela

struct TF_eDoc::Dados {
  TQuery Q_Parametros, Q_ParametrosVendas, Q_ParametrosPlugBoleto, Q_NFe, Q_NotasDestinadas, Q_OrdemCompra, Q_Romaneio,
      Q_Cte, Q_Viagem, Q_NFSe, Q_MDFe, Q_NotasPlugBoleto, Q_NotaSaidaPlugBoleto, Q_SolicitaPlugBoleto, Q_Obs_Bancos;
  TDataSource DS_NFe, DS_NotasDestinadas, DS_OrdemCompra, DS_Romaneio, DS_Cte, DS_Viagem;
};

TF_eDoc::TF_eDoc(TComponent* AOwner)
    : TF_Single_Form5(AOwner), cliente_(std::make_unique<edoc::TClienteEdoc>()), dados_(std::make_unique<Dados>()) {
  SetName(QStringLiteral("F_eDoc"));
  SetCaption(QStringLiteral("Gerenciador e-Doc"));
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
  const std::pair<TQuery*, const char*> queries[] = {
      {Q_Parametros, "Q_Parametros"}, {Q_ParametrosVendas, "Q_ParametrosVendas"},
      {Q_ParametrosPlugBoleto, "Q_ParametrosPlugBoleto"}, {Q_NFe, "Q_NFe"}, {Q_NotasDestinadas, "Q_NotasDestinadas"},
      {Q_OrdemCompra, "Q_OrdemCompra"}, {Q_Romaneio, "Q_Romaneio"}, {Q_Cte, "Q_Cte"}, {Q_Viagem, "Q_Viagem"},
      {Q_NFSe, "Q_NFSe"}, {Q_MDFe, "Q_MDFe"}};
  for (auto [q, nome] : queries) {
    q->SetName(QString::fromLatin1(nome));
    q->SetDatabaseName(QStringLiteral("Data_Base"));
  }
  Q_Parametros->SQL().SetText(edoc::SqlParametros());
  Q_ParametrosVendas->SQL().SetText(edocsql::kParametrosVendas);
  Q_NotasPlugBoleto = &d.Q_NotasPlugBoleto;
  Q_NotaSaidaPlugBoleto = &d.Q_NotaSaidaPlugBoleto;
  Q_SolicitaPlugBoleto = &d.Q_SolicitaPlugBoleto;
  Q_Obs_Bancos = &d.Q_Obs_Bancos;
  CriarQueriesPlugBoleto();
  Q_NFe->SQL().SetText(SqlNotaFiscalDescrita(QStringLiteral("1 SEL,"), edocsql::kFiltroNFe));
  Q_NotasDestinadas->SQL().SetText(edocsql::kNotasDestinadas);
  Q_OrdemCompra->SQL().SetText(edocsql::kDocumentosGrade.arg(QStringLiteral("N.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO"),
                                                              QStringLiteral("N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL"),
                                                              QString()));
  Q_Romaneio->SQL().SetText(edocsql::kDocumentosGrade.arg(
      QStringLiteral("N.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 14)"),
      QStringLiteral("N.SEQUENCIAL_ROMANEIO, N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL"), edocsql::kColunasRomaneio));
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
  DS_NFe->SetDataSet(Q_NFe);
  DS_NotasDestinadas->SetDataSet(Q_NotasDestinadas);
  DS_OrdemCompra->SetDataSet(Q_OrdemCompra);
  DS_Romaneio->SetDataSet(Q_Romaneio);
  DS_Cte->SetDataSet(Q_Cte);
  DS_Viagem->SetDataSet(Q_Viagem);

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
  lblTextoDocumentosPendentes = rotulo(pnlAlertaVermelho, QStringLiteral("Documentos em Contingência não Autorizados: %s (Transmitir)"), 10, 8, 560);
  lblTextoDocumentosPendentes->SetName(QStringLiteral("lblTextoDocumentosPendentes"));
  lblTextoDocumentosPendentes->Font()->SetColor(clWhite);
  lblTextoDocumentosPendentes->Font()->SetStyle(fsBold);
  btnContingencia = botao(pnlAlertaVermelho, "btnContingencia", QStringLiteral("Transmitir"), 580, 4);
  btnContingencia->SetHint(QStringLiteral("Visualizar e Transmitir Documentos EPEC não Autorizados"));
  btnContingencia->SetShowHint(true);
  pnlAlerta->SetVisible(false);

  // ---- operations, server status and log (bottom), printed-invoice panel
  Panel1 = painel(this, "Panel1", alBottom, 300);
  Pnl_Impressao = painel(this, "Pnl_Impressao", alBottom, 44);
  Pnl_Impressao->SetVisible(false);
  btnImprimeFormulario = botao(Pnl_Impressao, "btnImprimeFormulario", QStringLiteral("Imprime"), 8, 9);
  btnIntegral = botao(Pnl_Impressao, "btnIntegral", QStringLiteral("Integral"), 114, 9);
  btnFormulario = botao(Pnl_Impressao, "btnFormulario", QStringLiteral("Formulário"), 220, 9);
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
  btnInutiliza->OnClick = [this](TObject*) {
    RichProgresso->Lines()->Clear();
    inutilizarFacade();
  };
  btnCancela->OnClick = [this](TObject*) {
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
  btnReenvia->OnClick = [this](TObject*) {
    reenviarEmailFacade();
    if (edocbd::PaginaMostrada(TabSheetRomaneio)) {
      EnviarEmailTransportadora(*selecionarNFe());
      enviarArquivoExpedicaoEmail(*selecionarNFe());
    }
  };
  btnDocumentos = botao(Panel1, "btnDocumentos", QStringLiteral("Documentos"), 120, 54);
  for (TButton* b : {btnDocumentos, btnDocumentosImpressao}) b->OnClick = [this](TObject* s) { btnDocumentosClick(s); };
  btnCertificados = botao(Panel1, "btnCertificados", QStringLiteral("Certificados"), 120, 82);
  btnComprovante = botao(Panel1, "btnComprovante", QStringLiteral("Comprovantes"), 120, 110);
  btnMonitoramento = botao(Panel1, "btnMonitoramento", QStringLiteral("Monitoramento"), 120, 138);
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
  // The observations editor and the certificate print come with their own units; the
  // selection is checked first.
  for (TButton* b : {btnObservacoesRomaneio, btnObservacoesCompraGado})
    b->OnClick = [this](TObject*) {
      verificaSelecaoObservacoes(*selecionarNFe());
      NaoInstalada();
    };
  btnCertificados->OnClick = [this](TObject*) {
    verificaSelecaoAutorizada(*selecionarNFe());
    NaoInstalada();
  };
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
  chkUtilizarGerenciador = new TCheckBox(this);
  chkUtilizarGerenciador->SetName(QStringLiteral("chkUtilizarGerenciador"));
  chkUtilizarGerenciador->SetParent(GroupBoxEdoc);
  chkUtilizarGerenciador->SetCaption(QStringLiteral("Utilizar Gerenciador eDoc"));
  chkUtilizarGerenciador->SetBounds(8, 46, 190, 20);
  rotulo(GroupBoxEdoc, QStringLiteral("Impressora"), 8, 76, 70);
  comboImpressora = new TComboBox(this);
  comboImpressora->SetName(QStringLiteral("comboImpressora"));
  comboImpressora->SetParent(GroupBoxEdoc);
  comboImpressora->SetBounds(80, 72, 200, 22);
  GroupBoxMotivoContingencia = grupo(GroupBoxEdoc, "GroupBoxMotivoContingencia", QStringLiteral("Motivo Contingência"));
  GroupBoxMotivoContingencia->SetBounds(452, 12, 180, 84);
  ComboBoxMotivoContingencia = new TComboBox(this);
  ComboBoxMotivoContingencia->SetName(QStringLiteral("ComboBoxMotivoContingencia"));
  ComboBoxMotivoContingencia->SetParent(GroupBoxMotivoContingencia);
  ComboBoxMotivoContingencia->SetBounds(8, 24, 164, 22);
  ComboBoxMotivoContingencia->SetStyle(csOwnerDrawFixed);
  GroupBoxMotivoContingencia->SetVisible(false);
  GroupBoxProgresso = grupo(direita, "GroupBoxProgresso", QStringLiteral("Progresso"));
  GroupBoxProgresso->SetAlign(alClient);
  RichProgresso = new TRichEdit(this);
  RichProgresso->SetName(QStringLiteral("RichProgresso"));
  RichProgresso->SetParent(GroupBoxProgresso);
  RichProgresso->SetAlign(alClient);
  RichProgresso->SetReadOnly(true);
  pnlStatusComunicacaoManager = painel(direita, "pnlStatusComunicacaoManager", alClient, 0);
  pnlStatusComunicacaoManager->SetVisible(false);
  MemoMensagemFalhaComunicacao = new TMemo(this);
  MemoMensagemFalhaComunicacao->SetName(QStringLiteral("MemoMensagemFalhaComunicacao"));
  MemoMensagemFalhaComunicacao->SetParent(pnlStatusComunicacaoManager);
  MemoMensagemFalhaComunicacao->SetAlign(alClient);
  MemoMensagemFalhaComunicacao->SetReadOnly(true);
  MemoMensagemFalhaComunicacao->SetWordWrap(true);
  MemoMensagemFalhaComunicacao->Font()->SetColor(clRed);

  // ---- pages
  PageControl1 = new TPageControl(this);
  PageControl1->SetName(QStringLiteral("PageControl1"));
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  auto pagina = [this](const char* nome, const QString& legenda) {
    auto* t = new TTabSheet(this);
    t->SetName(QString::fromLatin1(nome));
    t->SetPageControl(PageControl1);
    t->SetCaption(legenda);
    return t;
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
  chave->SetName(QStringLiteral("DBTextChaveAcesso"));
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Situação"), "SITUACAO_NOTA", 500, 50, 160);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Modo"), "MODO", 670, 50, 200);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Protocolo"), "PROTOCOLO", 10, 92, 300);
  campo(TabSheetNFe, DS_NFe, QStringLiteral("Feito por"), "USUARIO_CRIACAO", 320, 92, 140);
  GroupBoxCancelamento = grupo(TabSheetNFe, "GroupBoxCancelamento", QStringLiteral("Cancelamento"));
  GroupBoxCancelamento->SetBounds(8, 132, 860, 58);
  campo(GroupBoxCancelamento, DS_NFe, QStringLiteral("Protocolo"), "PROTOCOLO_CANCELAMENTO", 10, 18, 300);
  campo(GroupBoxCancelamento, DS_NFe, QStringLiteral("Feito por"), "USUARIO_CANCELAMENTO", 320, 18, 140);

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
      col->Title()->SetCaption(QString::fromUtf8(c.titulo));
      col->SetWidth(c.largura);
      if (col->FieldName() == QLatin1String("SEL")) col->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
      else col->SetReadOnly(true);
    }
    return g;
  };
  DBTVOrdemCompra = grade(TabSheetOrdemCompra, "DBTVOrdemCompra", DS_OrdemCompra);
  DBTVRomaneio = grade(TabSheetRomaneio, "DBTVRomaneio", DS_Romaneio);
  cxGridDBTViagem = grade(TabSheetViagem, "cxGridDBTViagem", DS_Viagem);
  cxGridDBTCTeAvulso = grade(TabSheetCTe, "cxGridDBTCTeAvulso", DS_Cte);

  TimerStandBy = new TTimer(this);
  TimerStandBy->SetName(QStringLiteral("TimerStandBy"));
  TimerStandBy->SetEnabled(false);
  TimerStandBy->SetInterval(60000);
  TimerStandBy->OnTimer = [this](TObject* s) { TimerStandByTimer(s); };
  // The cool-down of the status button runs from the creation of the form.
  TimerAtualizaStatus = new TTimer(this);
  TimerAtualizaStatus->SetName(QStringLiteral("TimerAtualizaStatus"));
  TimerAtualizaStatus->SetInterval(180000);
  TimerAtualizaStatus->SetEnabled(true);
  TimerAtualizaStatus->OnTimer = [this](TObject* s) { TimerAtualizaStatusTimer(s); };

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  DoCreate();
}

TF_eDoc::~TF_eDoc() {
  if (F_eDoc == this) F_eDoc = nullptr;
  for (TDBGrid* g : {DBTVOrdemCompra, DBTVRomaneio, cxGridDBTViagem, cxGridDBTCTeAvulso})
    if (g) g->SetDataSource(nullptr);
}

void TF_eDoc::FormCreate(TObject* Sender) {
  TF_Single_Form5::FormCreate(Sender);
  FSQLPlugBoleto = Q_ParametrosPlugBoleto->SQL().Text();
  FSemControle = false;
  vParametroDataFaturamento = 0;
  vDataFaturamento.clear();
  V_ValidaSigSifApuracaoFechamentoAbate = false;
  V_ExistGuiaRecolhimento = false;
  TabSheetDFe->SetTabVisible(false);
}

// ------------------------------------------------------------------------------- entries

void TF_eDoc::parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                               int pCodigoEmpresa) {
  vParametroDataFaturamento = pParametroDataFaturamento;
  vDataFaturamento = pDataFaturamento;
  vCodigoEmpresa = pCodigoEmpresa;
}

void TF_eDoc::fncSetIdentificador(const QString& pIdentificador) { vIdentificador = pIdentificador; }
void TF_eDoc::fncSetEmitenteCTe(double pEmitente) { FEmitente_CTe = pEmitente; }
TQuery* TF_eDoc::selecionarCTe() {
  NaoInstalada();
  return nullptr;
}
void TF_eDoc::gerenciarCTe() { NaoInstalada(); }
void TF_eDoc::gerenciarMDFe() { NaoInstalada(); }
void TF_eDoc::gerenciarViagem() { NaoInstalada(); }
void TF_eDoc::gerenciarNFSe(int) { NaoInstalada(); }

bool TF_eDoc::NotaImportada() const {
  return vIdentificador == kIdentificadorNotasEntrada && !Vazia(Q_NotasDestinadas) &&
         Q_NotasDestinadas->FieldByName(QStringLiteral("IMPORTADA"))->AsInteger() == 1;
}

int TF_eDoc::UtilizaNFe() const {
  return Vazia(Q_ParametrosVendas) ? 0 : Q_ParametrosVendas->FieldByName(QStringLiteral("UTILIZA_NFE"))->AsInteger();
}

void TF_eDoc::AbrirParametros() {
  const Variant empresa = documentoAtual() ? documentoAtual()->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null();
  for (TQuery* q : {Q_Parametros, Q_ParametrosVendas}) {
    q->Close();
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(empresa);
    q->Open();
  }
  utilizaSistemaMonitoramento = Campo(Q_ParametrosVendas, "UTILIZA_MONITORAMENTO_VIAGEM") == QLatin1String("1");
  utilizaIntegracaoSafeTrace = Campo(Q_ParametrosVendas, "INTEGRA_SAFE_TRACE") == QLatin1String("1");
  const QString svc = Campo(Q_Parametros, "SVC");
  if (!svc.isEmpty() && comboModo->Items()->Count() > 2) comboModo->Items()->SetStrings(2, svc);
}

void TF_eDoc::PreencherResultado(TNFe& r) const {
  if (Vazia(Q_NFe)) return;
  r.id_nota = Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
  r.situacao = Q_NFe->FieldByName(QStringLiteral("SITUACAO"))->AsString();
  r.descricao_situacao = Q_NFe->FieldByName(QStringLiteral("SITUACAO_NOTA"))->AsString();
}

void TF_eDoc::Mostrar() { ShowModal(); }

void TF_eDoc::LayoutImpressao() {
  Panel1->SetVisible(false);
  pnlVerificaCertificado->SetVisible(false);
  Pnl_Impressao->SetVisible(true);
  SetHeight(607 - Panel1->Height());
  btnFormulario->SetEnabled(false);
}

void TF_eDoc::LayoutServidor(int altura) {
  pnlVerificaCertificado->SetVisible(true);
  Panel1->SetVisible(true);
  Pnl_Impressao->SetVisible(false);
  SetHeight(altura);
}

void TF_eDoc::AbrirServidorNFe() {
  setarParametrosEDoc(Null());
  VerificaVencimentoCertificado(QStringLiteral("nfe"));
  carregarMotivosContingencia();
}

void TF_eDoc::carregarMotivosContingencia() { carregarMotivosContingencia(Campo(Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA")); }

TNFe TF_eDoc::gerenciarNFe(int id_nota_fiscal) {
  TNFe r;
  struct Limpa {
    bool& b;
    ~Limpa() { b = false; }
  } limpa{V_ExistGuiaRecolhimento};
  for (TTabSheet* t : {TabSheetDFe, TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetViagem,
                       TabSheetRomaneio})
    t->SetTabVisible(false);
  btnExportarExcel->SetVisible(false);
  btnDesfazer->SetVisible(false);
  TabSheetNFe->SetTabVisible(true);
  PageControl1->SetActivePage(TabSheetNFe);
  Panel4->SetVisible(false);
  btnComprovante->SetVisible(true);

  Q_NFe->Close();
  Q_NFe->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(id_nota_fiscal);
  Q_NFe->Open();
  Q_NotasDestinadas->Close();
  if (vIdentificador == kIdentificadorNotasEntrada) {
    Q_NotasDestinadas->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(id_nota_fiscal);
    Q_NotasDestinadas->Open();
  }
  AbrirParametros();

  if (NotaImportada()) {
    TabSheetNFe->SetTabVisible(false);
    TabSheetDFe->SetTabVisible(true);
    PageControl1->SetActivePage(TabSheetDFe);
    comboModo->SetEnabled(false);
    Panel1->SetVisible(true);
    for (TControl* c : std::initializer_list<TControl*>{pnlVerificaCertificado, Pnl_Impressao, GroupBoxCancelamento,
                                                        GroupBoxEdoc, lblOperacoes, lblExtras, btnEnvia, btnResolve,
                                                        btnComprovante, btnDocumentos, btnTermoCompromisso, btnEncerra,
                                                        btnInutiliza, btnCertificados, btnCancela, btnReenvia,
                                                        btnMonitoramento})
      c->SetVisible(false);
    for (TControl* c : {btnPreview, btnImprime, btnExporta}) c->SetVisible(true);
    const QString especie = Q_NotasDestinadas->FieldByName(QStringLiteral("ESPECIE"))->AsString().toUpper();
    if (especie == QLatin1String("NFE")) {
      lblImpressao->SetCaption(QStringLiteral("DANFE"));
      TabSheetDFe->SetCaption(QStringLiteral(" NFe "));
    } else if (especie == QLatin1String("CTE")) {
      lblImpressao->SetCaption(QStringLiteral("DACTE"));
      TabSheetDFe->SetCaption(QStringLiteral(" CTe "));
    }
    lblImpressao->SetLeft(14);
    btnImprime->SetLeft(11);
    btnPreview->SetLeft(90);
    btnExporta->SetLeft(169);
    btnExporta->SetWidth(75);
    if (UtilizaNFe() == 1) {
      setarParametrosEDoc(Null());
      Pnl_Impressao->SetVisible(false);
      SetHeight(531);
    }
    GroupBoxEdoc->SetVisible(false);
    Mostrar();
    PreencherResultado(r);
  } else if (!Vazia(Q_NFe)) {
    GroupBoxCancelamento->SetVisible(Q_NFe->FieldByName(QStringLiteral("SITUACAO"))->AsString() == QLatin1String("C"));
    if (UtilizaNFe() != 1) {
      LayoutImpressao();
    } else {
      AbrirServidorNFe();
      LayoutServidor(605);
    }
    V_ExistGuiaRecolhimento = false;
    if (Q_NFe->FieldByName(QStringLiteral("ORIGEM"))->AsString() == QLatin1String("FE")) {
      const Variant ordem = Valor(QStringLiteral("SELECT A.ID_ORDEM_COMPRA_GADO FROM TAVRO_PEC.ACERTO_NOTA_FISCAL AN, "
                                                 "TAVRO_PEC.ACERTO A\n WHERE AN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA\n"
                                                 "   AND A.ID_ACERTO = AN.ID_ACERTO"),
                                  {{"SEQUENCIAL_NOTA", Q_NFe->FieldByName(QStringLiteral("SEQUENCIAL_NOTA"))->Value()}});
      if (!VarIsNull(ordem))
        V_ExistGuiaRecolhimento = existeGuiaRecolhimentoICMS(
            ordem.AsFloat(), Q_NFe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
    }
    Mostrar();
    PreencherResultado(r);
  } else {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
  }
  return r;
}

void TF_eDoc::gerenciarOrdemCompra(int id_ordem_compra) {
  struct Limpa {
    TF_eDoc* f;
    ~Limpa() { f->V_ExistGuiaRecolhimento = f->V_ValidaSigSifApuracaoFechamentoAbate = false; }
  } limpa{this};
  for (TTabSheet* t : {TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetRomaneio, TabSheetViagem, TabSheetNFe, TabSheetDFe})
    t->SetTabVisible(false);
  btnExportarExcel->SetVisible(false);
  btnDesfazer->SetVisible(false);
  btnComprovante->SetVisible(false);
  TabSheetOrdemCompra->SetTabVisible(true);
  PageControl1->SetActivePage(TabSheetOrdemCompra);
  for (int i = 0; i < DBTVOrdemCompra->Columns()->Count(); ++i)
    if (DBTVOrdemCompra->Columns()->Items(i)->FieldName() == QLatin1String("ID_NOTA_FISCAL"))
      DBTVOrdemCompra->Columns()->Items(i)->SetVisible(false);
  Q_OrdemCompra->Close();
  Q_OrdemCompra->ParamByName(QStringLiteral("ID_ORDEM_COMPRA_GADO")).SetAsInteger(id_ordem_compra);
  Q_OrdemCompra->Open();
  V_ExistGuiaRecolhimento = V_ValidaSigSifApuracaoFechamentoAbate = false;
  Panel4->SetVisible(true);
  if (!Q_OrdemCompra->IsEmpty()) {
    AbrirParametros();
    AbrirServidorNFe();
    V_ValidaSigSifApuracaoFechamentoAbate = apuracaoSigSifFechada(id_ordem_compra);
    V_ExistGuiaRecolhimento =
        existeGuiaRecolhimentoICMS(id_ordem_compra, Q_OrdemCompra->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
    Mostrar();
    if (Q_OrdemCompra->Active() && !Q_OrdemCompra->IsEmpty()) Q_OrdemCompra->Edit();
    carregarModosNFe();
  } else {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
  }
}

void TF_eDoc::gerenciarRomaneio() {
  struct Fecha {
    TF_eDoc* f;
    ~Fecha() {
      try {
        LimpaClausulaIn(14);
      } catch (...) {
      }
      for (TQuery* q : {f->Q_Parametros, f->Q_ParametrosVendas, f->Q_NFe, f->Q_NotasDestinadas, f->Q_OrdemCompra,
                        f->Q_Romaneio, f->Q_Cte, f->Q_Viagem, f->Q_NFSe, f->Q_MDFe})
        if (q->Active()) q->Close();
    }
  } fecha{this};
  for (TTabSheet* t : {TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetViagem, TabSheetNFe, TabSheetDFe})
    t->SetTabVisible(false);
  TabSheetRomaneio->SetTabVisible(true);
  PageControl1->SetActivePage(TabSheetRomaneio);
  btnExportarExcel->SetVisible(true);
  btnDesfazer->SetVisible(true);
  btnComprovante->SetVisible(true);
  Q_Romaneio->Close();
  Q_Romaneio->Open();
  Panel4->SetVisible(true);
  AbrirParametros();
  if (Q_Romaneio->IsEmpty()) return;
  if (UtilizaNFe() != 1) {
    LayoutImpressao();
  } else {
    AbrirServidorNFe();
    LayoutServidor(600);
  }
  Mostrar();
  if (Q_Romaneio->Active() && !Q_Romaneio->IsEmpty()) Q_Romaneio->Edit();
  carregarModosNFe();
}

void TF_eDoc::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  pnlAlerta->SetVisible(false);
  pnlAlerta->SetEnabled(false);
  const bool importada = NotaImportada();
  carregarModoManager();
  if (importada) {
    GroupBoxEdoc->SetVisible(false);
    return;
  }
  btnCertificados->SetVisible(TabSheetNFe->TabVisible() && Campo(Q_NFe, "ORIGEM") == QLatin1String("A") &&
                              Campo(Q_NFe, "SITUACAO") == QLatin1String("A"));
  btnDocumentos->SetVisible(TabSheetNFe->TabVisible() || TabSheetRomaneio->TabVisible() || TabSheetViagem->TabVisible() ||
                            TabSheetCTe->TabVisible() || TabSheetNFSe->TabVisible());
  btnTermoCompromisso->SetVisible(TabSheetRomaneio->TabVisible());
  btnImprimeFormulario->SetEnabled(true);
  btnMonitoramento->SetVisible(utilizaSistemaMonitoramento);
  try {
    HabilitarControleContingenciaEPEC(true);
  } catch (const EAbort&) {
    return;  // EPEC control without an interval: the rest of the show is skipped
  }
  TrataIndicadoresContingencia(obterFormaEmissao());
  const TQuery* doc = documentoAtual();
  vPermiteContigenciaFSDA = doc && permiteContingenciaFSDA(doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
  // Owner-drawn when FS-DA is not allowed, so that the disabled item can be drawn greyed.
  comboModo->SetStyle(vPermiteContigenciaFSDA ? csDropDownList : csOwnerDrawFixed);
}

// ------------------------------------------------------------------------------- client

void TF_eDoc::setarParametrosEDoc(const Variant& cnpj) {
  try {
    cliente_->Limpar();
    Q_Parametros->Close();
    const TQuery* doc = documentoAtual();
    Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetValue(doc ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null());
    Q_Parametros->Open();
    cliente_->Configurar(*Q_Parametros, cnpj);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    Application->MessageBox(
        QStringLiteral("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro retornado.\r") + e.Message(),
        Caption(), MB_ICONERROR);
  }
}

// ------------------------------------------------------------------------------- form services

void TF_eDoc::exibirLog(const QString& texto, TColor cor) {
  RichProgresso->SelAttributes()->SetColor(cor);
  RichProgresso->SelAttributes()->SetStyle(cor != clBlack ? fsBold : 0);
  RichProgresso->Lines()->Add(texto);
  if (RichProgresso->CanFocus()) RichProgresso->SetFocus();
  if (!texto.isEmpty()) {
    const Variant pais = ValorConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
    if (!VarIsNull(pais) && pais.AsInteger() == 5860)
      MessageDlg(QStringLiteral("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\r") +
                     texto,
                 mtWarning, mbOK);
  }
  Application->ProcessMessages();
}

void TF_eDoc::Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs) {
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
  if (!Q_Parametros->Active()) {
    const TQuery* doc = documentoAtual();
    Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetValue(doc ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null());
    Q_Parametros->Open();
  }
  if (Campo(Q_Parametros, "ATIVA_CONTROLE_EPEC") == QLatin1String("1")) {
    const int intervalo = Campo(Q_Parametros, "CONTROLE_EPEC_INTERVALO").toInt();
    if (intervalo == 0) {
      TimerStandBy->SetEnabled(false);
      MessageDlg(QStringLiteral("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. "
                                "Por favor Verique!"),
                 mtWarning, mbOK);
      Abort();
    }
    TimerStandBy->SetInterval(intervalo * 60000);
    TimerStandBy->SetEnabled(Habilitar);
  } else {
    TimerStandBy->SetEnabled(false);
  }
}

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
  return !VarIsNull(v) && v.AsInteger() == 1;
}

void TF_eDoc::desabilitarItemCombo(TComboBox* combo, int indice, bool desabilitar) {
  if (!combo || vPermiteContigenciaFSDA || indice >= combo->Items()->Count() || indice < 0 || !desabilitar) return;
  std::set<int>& marcados = desabilitados_[combo];
  if (marcados.count(indice)) return;
  if (combo->ItemIndex() == indice) combo->SetTag(-1);
  marcados.insert(indice);
  combo->Items()->SetStrings(indice, combo->Items()->Strings(indice) + QStringLiteral(" (Desabilitado)"));
}

bool TF_eDoc::ItemDesabilitado(TComboBox* combo, int indice) const {
  const auto it = desabilitados_.find(combo);
  return it != desabilitados_.end() && it->second.count(indice) > 0;
}

bool TF_eDoc::apuracaoSigSifFechada(int id_ordem_compra_gado) {
  const Variant n = Valor(QStringLiteral(
                              "SELECT COUNT(*)\n"
                              "  FROM TAVRO_PEC.ACERTO A, TAVRO_PEC.ACERTO_LOTE AL, TAVRO_PEC.LOTE_ABATE LA,\n"
                              "       TAVRO_PCP.SIGSIF_APURACAO_ABATE S, TAVRO_PCP.SIGSIF_APURACAO_ABATE_LOTE SL\n"
                              " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
                              "   AND AL.ID_ACERTO = A.ID_ACERTO\n"
                              "   AND LA.ID_LOTE_ABATE = AL.ID_LOTE_ABATE\n"
                              "   AND S.DATA_ABATE = LA.DATA_ABATE\n"
                              "   AND SL.ID_SIGSIF_APURACAO_ABATE = S.ID_SIGSIF_APURACAO_ABATE\n"
                              "   AND SL.ID_LOTE_ABATE = LA.ID_LOTE_ABATE\n"
                              "   AND S.FECHAMENTO_DATA IS NOT NULL\n"
                              "   AND NVL(S.SITUACAO, ' ') <> 'A'"),
                          {{"ID_ORDEM_COMPRA_GADO", Variant(id_ordem_compra_gado)}});
  return n.AsInteger() > 0;
}

namespace {
TCriaReclassificacaoWebhook& CriaWebhook() {
  static TCriaReclassificacaoWebhook cria;
  return cria;
}
}  // namespace

void RegistrarReclassificacaoWebhook(TCriaReclassificacaoWebhook cria) { CriaWebhook() = std::move(cria); }

void TF_eDoc::enviarReclassificacaoWebhook(const QString& AId_Reclassificacao, const QString& AOperacao) {
  try {
    const double romaneio = TextoParaValor(AId_Reclassificacao, 0);
    const Variant itens = Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_VEN.PEDIDO P, TAVRO_VEN.ITEM_PEDIDO I, "
                                               "TAVRO_VEN.CONTA_ESTOQUE C\n"
                                               " WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO\n"
                                               "   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
                                               "   AND C.ID_CONTA_ESTOQUE = I.ID_CONTA_ESTOQUE\n"
                                               "   AND C.ENTRADA = 1 AND C.CONTROLA_LOTE = 1"),
                                {{"ROMANEIO", Variant(romaneio)}});
    if (itens.AsInteger() == 0 ||
        !IntegracaoConfigurada(QStringLiteral("MorvelinWebhooks"), QStringLiteral("Reclassificacao")))
      return;
    if (!CriaWebhook()) throw Exception(kNaoInstalada);
    const std::unique_ptr<IReclassificacaoWebhook> webhook = CriaWebhook()();
    const QString r = webhook->Post_Reclassificacao(AId_Reclassificacao, AOperacao, QStringLiteral("FAT"), QStringLiteral("N"));
    if (r != QLatin1String("OK")) throw Exception(r);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Erro ao comunicar com o WebHooks \r") + e.Message());
  }
}

// ------------------------------------------------------------------------------- server checks

QString TF_eDoc::retornaModoCTe() {
  const QString r = cliente_->Get(edoc::kPrefixo + QStringLiteral("cte/modo?getconfig"));
  edoc::validaException(r, cliente_->delimitador());
  const QString alto = r.toUpper();
  if (!alto.contains(QLatin1String("MODOOPERACAO=FSDA"))) return QStringLiteral("NORMAL");
  const qsizetype p = alto.indexOf(QLatin1String("AMBIENTE="));
  QChar ambiente = p >= 0 && p + 9 < alto.size() ? alto[p + 9] : QChar(u' ');
  if (ambiente == u'|') ambiente = u' ';
  lblAmbiente->SetCaption(ambiente == u'2' ? QStringLiteral("Homologação") : QStringLiteral("Produção"));
  comboModo->SetItemIndex(1);
  GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() == 1);
  return QStringLiteral("CONTINGENCIA");
}

void TF_eDoc::VerificaVencimentoCertificado(const QString& tipo) {
  try {
    lblInfoCertificado->SetCaption({});
    const QString grupo = Campo(Q_Parametros, "EDOC_GRUPO"), cnpj = Campo(Q_Parametros, "CNPJ");
    // The town goes encoded: a blank or an accent would not make an address.
    const QString caminho = tipo == QLatin1String("nfse")
                                ? edoc::kPrefixo + tipo + QStringLiteral("/modo?GETVENCIMENTOCERTIFICADO&nomecidade=") +
                                      edoc::CodificaURL(Campo(Q_Parametros, "CIDADE")) + QStringLiteral("&Grupo=") + grupo +
                                      QStringLiteral("&CNPJ=") + cnpj
                                : edoc::kPrefixo + tipo + QStringLiteral("/modo?GETVENCIMENTOCERTIFICADO&Grupo=") + grupo +
                                      QStringLiteral("&CNPJ=") + cnpj;
    const QString r = cliente_->Get(caminho);
    edoc::validaException(r, cliente_->delimitador());
    const QString data = r.trimmed();
    if (data.isEmpty()) {
      lblInfoCertificado->SetCaption(QStringLiteral("Data de Validade do Certificado não encontrada!"));
      return;
    }
    lblInfoDataCertificado->SetCaption(data);
    lblInfoDataCertificado->Font()->SetColor(clNavy);
    const Variant dias = Valor(QStringLiteral("SELECT TRUNC(TO_DATE(:DATA, 'dd/mm/yyyy hh24:mi:ss')) - TRUNC(SYSDATE) "
                                              "FROM DUAL"),
                               {{"DATA", Variant(data)}});
    const int restam = VarIsNull(dias) ? 0 : dias.AsInteger();
    const QString n = Campo(Q_Parametros, "QTD_DIAS_NOTIFICACAO");
    const int aviso = n.isEmpty() ? 50 : n.toInt();
    if (restam > 0 && restam < aviso) {
      lblInfoCertificado->SetCaption(QStringLiteral("Faltam ") + QString::number(restam) +
                                     QStringLiteral(" Dia(s) para vencer o Certificado Digital!"));
      lblInfoDataCertificado->Font()->SetColor(clRed);
    } else if (restam == 0) {
      lblInfoCertificado->SetCaption(QStringLiteral("O Certificado Digital Vence Hoje!"));
      lblInfoDataCertificado->Font()->SetColor(clRed);
    } else if (restam < 0) {
      lblInfoCertificado->SetCaption(QStringLiteral("O Certificado Digital expirou!"));
      lblInfoDataCertificado->Font()->SetColor(clRed);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    MessageDlg(QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager "
                              "eDoc!\r") +
                   e.Message(),
               mtError, mbOK);
  }
}

QString TF_eDoc::obterNumeroAutomatico(const QString& tipo) {
  static const std::pair<const char*, const char*> kCaminhos[] = {
      {"NFE", "nfe"}, {"NFCE", "nfce"}, {"CTE", "cte"}, {"MDFE", "mdfe"}};
  for (const auto& [k, caminho] : kCaminhos)
    if (tipo == QLatin1String(k))
      return edoc::ValorConfiguracaoServidor(
          cliente_->Get(edoc::kPrefixo + QString::fromLatin1(caminho) + QStringLiteral("/modo?GetConfig=1")),
          QStringLiteral("NumeroAutomatico"));
  return {};
}

void TF_eDoc::verificarNumeracaoAutomatica(const QString& tipo) {
  static const std::pair<const char*, const char*> kNomes[] = {
      {"NFE", "NF-e"}, {"NFCE", "NFC-e"}, {"CTE", "CT-e"}, {"MDFE", "MDF-e"}};
  if (obterNumeroAutomatico(tipo) != QLatin1String("1")) return;
  QString nome;
  for (const auto& [k, n] : kNomes)
    if (tipo == QLatin1String(k)) nome = QString::fromLatin1(n);
  throw Exception(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento ") + nome +
                  QStringLiteral(" está com numeração\r      automática ativa no ManagerEdoc."));
}

void TF_eDoc::configurarImpressaoUnidadeTributada() {
  const Variant n = Valor(QStringLiteral("SELECT COUNT(*) FROM TAVRO_NFE.ITEM_NOTA I\n"
                                         " WHERE I.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C "
                                         "WHERE C.CHAVE = 1)\n"
                                         "   AND NVL(I.UNIDADE_MEDIDA, ' ') <> NVL(I.UNIDADE_TRIBUTAVEL, ' ')"),
                          {});
  bool tributada = n.AsInteger() > 0;
  // The installations that always print the taxable unit are a setting of the installation.
  const Variant sempre = Valor(QStringLiteral("SELECT MIN(EDOC_UNIDADE_TRIBUTAVEL) FROM TAVRO.CONFIG_TAVRO"), {});
  if (!VarIsNull(sempre)) {
    const QString instalacao = NomeInstalacao();
    for (const QString& nome : VarToStr(sempre).split(u';'))
      if (!nome.trimmed().isEmpty() && nome.trimmed().toUpper() == instalacao) tributada = true;
  }
  const QString r = cliente_->Get(edoc::kPrefixo + QStringLiteral("nfe/modo?ImprimirUnidadeTributada=") +
                                  (tributada ? QStringLiteral("1") : QStringLiteral("0")));
  edoc::validaException(r, cliente_->delimitador());
}

bool TF_eDoc::verificarServicoParalisado(const QString& retorno) {
  const bool paralisado = retorno.toUpper().contains(QLatin1String("PARALISADO"));
  if (retorno.contains(QLatin1String("108")) && paralisado) {
    exibirLog(QStringLiteral("SEFAZ: Serviço paralizado Momentaneamente"), clRed);
    return true;
  }
  if (retorno.contains(QLatin1String("109")) && paralisado) {
    exibirLog(QStringLiteral("SEFAZ: Serviço paralizado sem Previsão"), clRed);
    return true;
  }
  return false;
}

namespace {
QString CortarAte(const QString& retorno, const QString& fim) {
  const QString resto = retorno.mid(9);
  const qsizetype p = resto.indexOf(fim);
  return p < 0 ? resto : resto.left(p + fim.size());
}
}  // namespace

QString TF_eDoc::extrairProcEventoCTe(const QString& retorno) {
  return CortarAte(retorno, QStringLiteral("</procEventoCTe>"));
}

// ------------------------------------------------------------------------------- services across kinds

void TF_eDoc::selecionarModoServidor(const QString& modo) {
  const QString m = modo.toUpper();
  if (m == QLatin1String("NORMAL")) comboModo->SetItemIndex(0);
  else if (m == QLatin1String("FSDA") || m == QLatin1String("FS")) comboModo->SetItemIndex(1);
  else if (m == QLatin1String("SVCAN") || m == QLatin1String("SVCRS")) comboModo->SetItemIndex(2);
  else if (m == QLatin1String("EPEC")) comboModo->SetItemIndex(3);
  GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() != 0);
  modoAnterior_ = comboModo->ItemIndex();
}

void TF_eDoc::carregarModoManager() {
  try {
    QString modo;
    if (TabSheetCTe->TabVisible() || PaginaMostrada(TabSheetViagem)) {
      modo = retornaModoCTe();
    } else {
      const QString caminho = PaginaMostrada(TabSheetMDFe) ? QStringLiteral("mdfe/modo?getconfig")
                                                                                     : QStringLiteral("nfe/modo?getconfig");
      modo = edoc::ValorConfiguracaoServidor(cliente_->Get(edoc::kPrefixo + caminho), QStringLiteral("ModoOperacao"));
    }
    selecionarModoServidor(modo);
    exibirFalhaComunicacao(false, {});
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    FSemControle = true;
    exibirFalhaComunicacao(
        true, QStringLiteral("Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. [") +
                  e.Message() + u']');
  }
}

void TF_eDoc::exibirFalhaComunicacao(bool mostrar, const QString& texto) {
  TMemo* m = MemoMensagemFalhaComunicacao;
  if (texto.size() > 99) {
    m->Lines()->SetText(texto);
    m->Font()->SetSize(8);
    m->Font()->SetStyle(0);
    m->SetAlignment(taLeftJustify);
  } else {
    m->Lines()->SetText(QStringLiteral("\r\n\r\n") + texto);
    m->Font()->SetSize(12);
    m->Font()->SetStyle(fsBold);
    m->SetAlignment(taCenter);
  }
  pnlStatusComunicacaoManager->SetVisible(mostrar);
  GroupBoxProgresso->SetVisible(!mostrar);
  GroupBoxEdoc->SetVisible(!mostrar && !NotaImportada());
  habilitaBotoes(!mostrar, pnlStatusComunicacaoManager->Visible());
}

bool TF_eDoc::verificarCertificadoVencido(const QString& retorno) {
  const qsizetype p = retorno.toUpper().indexOf(QLatin1String("CERTIFICADO VENCIDO EM"));
  if (p < 0) {
    exibirFalhaComunicacao(false, {});
    return false;
  }
  exibirFalhaComunicacao(true, QStringLiteral("Atenção! ") + retorno.mid(p, 43));
  return true;
}

bool TF_eDoc::existeGuiaRecolhimentoICMS(double id_ordem_compra_gado, double codigo_empresa) {
  const Variant exige = Valor(QStringLiteral("SELECT NVL(INFORMAR_GUIA_RECOLHIMENTO, 0) FROM TAVRO_PEC.PARAMETRO_ORDEM_COMPRA_GADO\n"
                                             " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                              {{"CODIGO_EMPRESA", Variant(codigo_empresa)}});
  if (VarIsNull(exige) || exige.AsInteger() != 1) return false;
  return Valor(QStringLiteral("SELECT COUNT(NUMERO_GUIA) FROM TAVRO_PEC.ORDEM_COMPRA_GUIA_REC_ICMS\n"
                              " WHERE ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO"),
               {{"ID_ORDEM_COMPRA_GADO", Variant(id_ordem_compra_gado)}})
             .AsInteger() > 0;
}

void TF_eDoc::gravarTX2NFe(int id_nota_fiscal, const TStringList& tx2) { gravarTX2NFe(id_nota_fiscal, tx2.Text()); }

void TF_eDoc::gravarTX2NFe(int id_nota_fiscal, const QString& texto) {
  try {
    Executa(QStringLiteral("UPDATE TAVRO_NFE.NOTA_FISCAL SET ARQUIVO_TX2 = :TX2 WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
            {{"TX2", Variant(texto)}, {"ID_NOTA_FISCAL", Variant(id_nota_fiscal)}});
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // The send goes on without the stored text; the user sees why in the log.
    exibirLog(QStringLiteral("Não foi possível gravar o TX2 da NFe ") + QString::number(id_nota_fiscal) +
                  QStringLiteral(": ") + e.Message(),
              clRed);
  }
}

void TF_eDoc::gerarNFe(TNFe& nfe) {
  edoc::tx2::TContextoNFe contexto;
  contexto.ambiente = lblAmbiente->Caption();
  contexto.letra = letraAmbiente(QStringLiteral("nfe/status"));
  contexto.letraPagamento = letraAmbiente(QStringLiteral("nfce/status"));
  contexto.impressoraEdoc = edoc::tx2::obterImpressoraEdoc(obterEmpresaNotaFiscal(nfe.id_nota));
  contexto.log = [this](const QString& texto, bool erro) { exibirLog(texto, erro ? clRed : clBlack); };
  // The store logs its own failure in red and lets the send go on.
  contexto.gravar = [this](int id, const QString& texto) { gravarTX2NFe(id, texto); };
  edoc::tx2::TFonteNFeBanco fonte(std::move(contexto));
  edoc::tx2::TNFeTX2 tx2{nfe.id_nota, {}, {}};
  edoc::tx2::gerarNFe(tx2, fonte);
  nfe.chave_acesso = tx2.chave_acesso;
  nfe.NFe = std::make_shared<TStringList>();
  for (const QString& l : tx2.NFe) nfe.NFe->Add(l);
}

QString TF_eDoc::letraAmbiente(const QString& status) {
  QString letra = edoc::tx2::letraDoAmbiente(lblAmbiente->Caption());
  if (letra.isEmpty()) {
    // No status was asked yet: the server's status record says, and the caption stays as it is.
    try {
      const QString r = cliente_->Get(edoc::kPrefixo + status);
      if (!edoc::validaExceptionSemRetornarExcecao(r)) letra = edoc::tx2::letraDoAmbiente(ValidarStatusNFeParametros(r).Ambiente);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception&) {
      // Unreachable: production stands.
    }
  }
  return letra.isEmpty() ? QStringLiteral("P") : letra;
}

QString TF_eDoc::extrairXMLProc(const QString& retorno) const {
  const bool cte = TabSheetCTe->TabVisible() || PaginaMostrada(TabSheetViagem);
  return CortarAte(retorno, cte ? QStringLiteral("</cteProc>") : QStringLiteral("</nfeProc>"));
}

void TF_eDoc::atualizarNumeracaoNFe(TQuery& query) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM TAVRO_NFE.NOTA_FISCAL\n"
                                 " WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
  const Variant id = query.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value();
  q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetValue(id);
  q.Open();
  if (!q.IsEmpty()) {
    auto escreve = [&q](TDataSet& d) {
      d.Edit();
      d.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->SetAsInteger(q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsInteger());
      d.FieldByName(QStringLiteral("SERIE"))->SetAsString(QString::number(q.FieldByName(QStringLiteral("SERIE"))->AsInteger()));
      d.FieldByName(QStringLiteral("CHAVE_ACESSO"))->SetAsString(q.FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString());
      d.Post();
    };
    // Located by the document's id, so two documents of one number each get their own.
    TQuery* doc = documentoAtual();
    if (doc && doc != &query && doc->Locate(QStringLiteral("ID_NOTA_FISCAL"), id)) escreve(*doc);
    escreve(query);
  }
  Application->ProcessMessages();
}

int TF_eDoc::obterEmpresaNotaFiscal(double id_nota_fiscal) {
  const Variant v = Valor(QStringLiteral("SELECT CODIGO_EMPRESA FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                          {{"ID", Variant(id_nota_fiscal)}});
  return VarIsNull(v) ? 0 : v.AsInteger();
}

// ------------------------------------------------------------------------------- lookups

void TF_eDoc::obterEmailsDestinatarios(int id_nota_fiscal, QString& destinatarios, QString& numero,
                                       QString& transportadoras) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT 'D' TIPO, EE.EMAIL, N.NUMERO_DOCUMENTO\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.ENTIDADE_EMAIL EE\n"
      " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND EE.ID_ENTIDADE = N.ID_ENTIDADE_DEST AND EE.TIPO_MAIL = 'FA'\n"
      "UNION ALL\n"
      "SELECT 'T' TIPO, EE.EMAIL, N.NUMERO_DOCUMENTO\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_VEN.TRANSPORTADORA T, TAVRO_VEN.ENTIDADE_EMAIL EE\n"
      " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA\n"
      "   AND EE.ID_ENTIDADE = T.ID_ENTIDADE AND EE.TIPO_MAIL = 'FA'"));
  q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(id_nota_fiscal);
  q.Open();
  destinatarios.clear();
  transportadoras.clear();
  for (q.First(); !q.Eof(); q.Next()) {
    QString& lista = q.FieldByName(QStringLiteral("TIPO"))->AsString() == QLatin1String("D") ? destinatarios : transportadoras;
    lista = lista.trimmed();
    lista += (lista.isEmpty() ? QString() : QStringLiteral(",")) + q.FieldByName(QStringLiteral("EMAIL"))->AsString();
    numero = q.FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
  }
}

void TF_eDoc::incluirEmailNFe(TNFe& nfe) {
  if (!nfe.NFe) nfe.NFe = std::make_shared<TStringList>();
  QString dest, numero, transp;
  obterEmailsDestinatarios(nfe.id_nota, dest, numero, transp);
  if (!AdicionarDestinatarios(*nfe.NFe, dest, transp)) return;
  nfe.NFe->Add(QStringLiteral("Assunto=NOTA FISCAL ELETRÔNICA : ") + numero);
  nfe.NFe->Add(QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica "));
  nfe.NFe->Add(QStringLiteral("AnexaPDF=1"));
}

void TF_eDoc::incluirEmailNFSe(TNFe& nfse) {
  if (!nfse.NFe) nfse.NFe = std::make_shared<TStringList>();
  QString dest, numero, transp;
  obterEmailsDestinatarios(nfse.id_nota, dest, numero, transp);
  dest.replace(u',', u';');
  transp.replace(u',', u';');
  if (!AdicionarDestinatarios(*nfse.NFe, dest, transp)) return;
  nfse.NFe->Add(QStringLiteral("Assunto=NOTA FISCAL DE SERVICO ELETRONICA : ") + numero);
  nfse.NFe->Add(QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica "));
}

void TF_eDoc::incluirEmailCTe(TCTe& cte) {
  if (!cte.CTe) cte.CTe = std::make_shared<TStringList>();
  // The payer the CT-e names, with its billing address when it has one.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT DECODE(C.TOMADOR_PAPEL, 0, 'Remetente', 1, 'Expedidor', 2, 'Recebedor', 3, 'Destinatario', 'Tomador') PAPEL,\n"
      "       E.ID_ENTIDADE, E.NOME, EE.EMAIL\n"
      "  FROM TAVRO_FIS.CTE C, TAVRO_VEN.ENTIDADE E, TAVRO_VEN.ENTIDADE_EMAIL EE\n"
      " WHERE C.ID_CTE = :ID_CTE\n"
      "   AND E.ID_ENTIDADE = DECODE(C.TOMADOR_PAPEL, 0, C.ID_REMETENTE, 1, C.ID_EXPEDIDOR, 2, C.ID_RECEBEDOR,\n"
      "                              3, C.ID_DESTINATARIO, C.ID_TOMADOR)\n"
      "   AND EE.ID_ENTIDADE (+) = E.ID_ENTIDADE\n"
      "   AND EE.TIPO_MAIL (+) = 'FA'"));
  q.ParamByName(QStringLiteral("ID_CTE")).SetAsInteger(cte.id_cte);
  q.Open();
  QString lista;
  for (q.First(); !q.Eof(); q.Next()) {
    const QString email = q.FieldByName(QStringLiteral("EMAIL"))->AsString().trimmed();
    const QString papel = q.FieldByName(QStringLiteral("PAPEL"))->AsString();
    if (!email.isEmpty()) {
      lista = lista.trimmed();
      lista += (lista.isEmpty() ? QString() : QStringLiteral(",")) + email;
    } else {
      exibirLog(QStringLiteral("Email não enviado ao ") + papel, clRed);
      exibirLog(QStringLiteral("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\""), clRed);
      exibirLog(papel + QStringLiteral(": ") + q.FieldByName(QStringLiteral("ID_ENTIDADE"))->AsString() +
                    QStringLiteral(" - ") + q.FieldByName(QStringLiteral("NOME"))->AsString(),
                clRed);
    }
  }
  cte.CTe->Add(QStringLiteral("emaildestinatario=") + lista);
}

bool TF_eDoc::AdicionarDestinatarios(TStringList& tx2, const QString& dest, const QString& transp) {
  const bool temDest = !dest.trimmed().isEmpty(), temTransp = !transp.trimmed().isEmpty();
  if (temDest && temTransp) {
    tx2.Add(QStringLiteral("EmailDestinatario=") + dest);
    tx2.Add(QStringLiteral("EmailCCo=") + transp);
  } else if (temDest || temTransp) {
    tx2.Add(QStringLiteral("EmailDestinatario=") + (temDest ? dest : transp));
  }
  return temDest || temTransp;
}

void TF_eDoc::exibirRetornoDocumento(const TRetornoManager& r, const QString& prefixo) {
  const QString verde = prefixo + QStringLiteral(": ") + r.numero_documento + QStringLiteral(" : ") + r.descricaoRetorno;
  const QString comCodigo = prefixo + QStringLiteral(": ") + r.numero_documento + QStringLiteral(" : Código ") +
                            r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno;
  static const QStringList kContingencia{QStringLiteral("FS-DA"), QStringLiteral("DPEC"), QStringLiteral("SCAN"),
                                         QStringLiteral("EPEC")};
  const QString& s = r.situacao;
  if ((s == QLatin1String("P") && kContingencia.contains(r.descricaoFormaEmissao)) || s == QLatin1String("C"))
    exibirLog(verde, clGreen);
  else if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G"))
    exibirLog(comCodigo, clRed);
  else if (s != QLatin1String("A"))
    exibirLog(comCodigo, clBlack);
  else
    exibirLog(verde, clGreen);
}

void TF_eDoc::habilitaBotoes(bool habilitar, bool manterDocumentos) {
  for (TButton* b : {btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia, btnExporta, btnInutiliza,
                     btnEncerra, btnAtualizaStatus, btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso,
                     btnObservacoesCompraGado, btnComprovante})
    b->SetEnabled(habilitar);
  if (manterDocumentos)
    for (TButton* b : {btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso, btnObservacoesCompraGado, btnComprovante})
      b->SetEnabled(true);
}

QString TF_eDoc::obterModeloNFe(int id_nota_fiscal) { return edoc::tx2::obterModeloNFe(id_nota_fiscal); }

int TF_eDoc::obterTipoDocumentoNFe(int id_nota_fiscal) {
  const Variant v = Valor(QStringLiteral("SELECT TIPO_DOCUMENTO FROM TAVRO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                          {{"ID", Variant(id_nota_fiscal)}});
  return VarIsNull(v) ? 0 : v.AsInteger();
}

QString TF_eDoc::obterCnpjIntermediadorNFe(int id_nota_fiscal) {
  return VarToStr(Valor(QStringLiteral("SELECT CP.CNPJ_INTERMEDIADOR FROM TAVRO_NFE.NOTA_FISCAL N, "
                                       "TAVRO_VEN.CATEGORIA_PEDIDO CP\n"
                                       " WHERE CP.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA AND N.ID_NOTA_FISCAL = :ID"),
                        {{"ID", Variant(id_nota_fiscal)}}));
}

int TF_eDoc::documentoEmitidoForaSistema(int id_cte) {
  const Variant v = Valor(QStringLiteral("SELECT NVL(C.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FROM TAVRO_FIS.CTE T, "
                                         "TAVRO_FIS.CATEGORIA_CTE C\n"
                                         " WHERE C.ID_CATEGORIA_CTE = T.ID_CATEGORIA_CTE AND T.ID_CTE = :ID"),
                          {{"ID", Variant(id_cte)}});
  return VarIsNull(v) ? 0 : v.AsInteger();
}

void TF_eDoc::setarSituacaoCTeProcessamento(int id_cte) {
  try {
    Executa(QStringLiteral("BEGIN\n"
                           "  UPDATE TAVRO_FIS.CTE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) WHERE ID_CTE = :ID_CTE;\n"
                           "  COMMIT;\n"
                           "END;"),
            {{"ID_CTE", Variant(id_cte)}});
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Problemas ao setar a CTe em processamento\r") + e.Message());
  }
}

void TF_eDoc::restaurarIcmsStRetido(const QString& sequencialNotaSaida) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT C.ID_CONTROLE_ICMSST_RETIDO, C.SEQUENCIAL_NOTA_ENTRADA, C.SEQUENCIAL_MATERIAL, I.QUANTIDADE\n"
      "  FROM TAVRO_VEN.CONTROLE_ICMSST_RETIDO C, TAVRO_MAT.ITEM_ENTRADA I\n"
      " WHERE C.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA\n"
      "   AND I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND I.SEQUENCIAL_MATERIAL = C.SEQUENCIAL_MATERIAL\n"
      " ORDER BY C.ID_CONTROLE_ICMSST_RETIDO"));
  q.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).SetAsString(sequencialNotaSaida);
  q.Open();
  if (q.IsEmpty() || q.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->AsFloat() <= 0) return;
  for (q.First(); !q.Eof(); q.Next()) {
    // What the other outgoing invoices left of the incoming item.
    TQuery resto;
    resto.SetDatabaseName(QStringLiteral("Data_Base"));
    resto.SQL().SetText(QStringLiteral(
        "SELECT :QUANTIDADE - NVL(SUM(C.UNIDADES_UTILIZADAS), 0) QUANTIDADE, MIN(C.ID_CONTROLE_ICMSST_RETIDO) ID\n"
        "  FROM TAVRO_VEN.CONTROLE_ICMSST_RETIDO C\n"
        " WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
        "   AND C.SEQUENCIAL_MATERIAL = :SEQUENCIAL_MATERIAL\n"
        "   AND C.SEQUENCIAL_NOTA_SAIDA <> :SEQUENCIAL_NOTA_SAIDA"));
    resto.ParamByName(QStringLiteral("QUANTIDADE")).SetAsFloat(q.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat());
    resto.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetValue(q.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->Value());
    resto.ParamByName(QStringLiteral("SEQUENCIAL_MATERIAL")).SetValue(q.FieldByName(QStringLiteral("SEQUENCIAL_MATERIAL"))->Value());
    resto.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).SetAsString(sequencialNotaSaida);
    resto.Open();
    const double quantidade = resto.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
    if (quantidade <= 0 || resto.FieldByName(QStringLiteral("ID"))->IsNull()) continue;
    // Inside the row's transaction: the caller commits or rolls back the whole row.
    Executa(QStringLiteral("UPDATE TAVRO_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = :QUANTIDADE\n"
                           " WHERE ID_CONTROLE_ICMSST_RETIDO = :ID"),
            {{"QUANTIDADE", Variant(quantidade)}, {"ID", resto.FieldByName(QStringLiteral("ID"))->Value()}});
  }
}

void TF_eDoc::adicionarTags(TStringList& tx2, const TDataSet& q) {
  edoc::tx2::TLinha linha;
  for (int i = 0; i < q.FieldCount(); ++i) {
    const TField* f = q.Fields()[i];
    linha.push_back({f->FieldName(), f->IsNull() ? std::nullopt : std::optional<QString>(f->AsString())});
  }
  QStringList linhas;
  edoc::tx2::adicionarTags(linhas, linha);
  for (const QString& l : linhas) tx2.Add(l);
}

void TF_eDoc::incluirExportacaoItem(TStringList& tx2, int id_item_nota) {
  TQuery q;
  q.SetName(QStringLiteral("Q_TagsNFeItemExportacao"));
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(edoc::sqlnfe::kTagsNFeItemExportacao);
  q.ParamByName(QStringLiteral("ID_ITEM_NOTA")).SetAsInteger(id_item_nota);
  q.Open();
  if (!q.IsEmpty()) adicionarTags(tx2, q);
  q.Close();
}

QString TF_eDoc::GetNomeDiretorioTemp() { return ObterDiretorioTemporario(); }

void TF_eDoc::validarDataFaturamento(const QString& dataFaturamento, const QString& dataSaida, int codigoEmpresa) {
  edoc::validarDataFaturamento(dataFaturamento, dataSaida, codigoEmpresa);
}

// ------------------------------------------------------------------------------- selection

void TF_eDoc::MarcarGrid(TQuery* q, const QString& campo, int valor, bool reabrir, int limite) {
  if (reabrir) {
    q->Close();
    q->Open();
  }
  if (!q->Active() || q->IsEmpty()) return;
  // The grid's rows in its order (no grouping here: the query's), each found again by its id.
  std::vector<Variant> chaves;
  for (q->First(); !q->Eof() && (limite <= 0 || int(chaves.size()) < limite); q->Next())
    chaves.push_back(q->FieldByName(campo)->Value());
  for (const Variant& chave : chaves) {
    if (!q->Locate(campo, chave)) continue;
    TField* sel = q->FieldByName(QStringLiteral("SEL"));
    q->Edit();
    sel->SetAsInteger(valor < 0 ? (sel->AsInteger() == 1 ? 0 : 1) : valor);
    q->Post();
  }
  q->First();
}

void TF_eDoc::marcarOrdemCompra(int valor) {
  MarcarGrid(Q_OrdemCompra, QStringLiteral("ID_NOTA_FISCAL"), valor, true, 0);
}
void TF_eDoc::marcarViagem(int valor) {
  if (Q_Viagem->SQL().Count() == 0) return;
  MarcarGrid(Q_Viagem, QStringLiteral("ID_NOTA_FISCAL"), valor, true, 0);
}
void TF_eDoc::marcarCTe(int valor) {
  if (Q_Cte->SQL().Count() == 0) return;
  MarcarGrid(Q_Cte, QStringLiteral("ID_CTE"), valor, true, 0);
}

void TF_eDoc::marcarRomaneio(int valor) {
  Q_Romaneio->DisableControls();
  struct Reabilita {
    TQuery* q;
    ~Reabilita() { q->EnableControls(); }
  } reabilita{Q_Romaneio};
  Q_Romaneio->Close();
  Q_Romaneio->Open();
  int limite = 0;
  if (valor == 1 && Q_Romaneio->RecordCount() > 50 &&
      MessageDlg(QStringLiteral("Deseja selecionar apenas as 50 primeiras NFe´s ?"), mtConfirmation, mbYesNo) == mrYes) {
    for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next()) {
      Q_Romaneio->Edit();
      Q_Romaneio->FieldByName(QStringLiteral("SEL"))->SetAsInteger(0);
      Q_Romaneio->Post();
    }
    limite = 50;
  }
  MarcarGrid(Q_Romaneio, QStringLiteral("ID_NOTA_FISCAL"), valor, false, limite);
}

void TF_eDoc::inverterOrdemCompra() {
  MarcarGrid(Q_OrdemCompra, QStringLiteral("NUMERO_DOCUMENTO"), -1, false, 0);
}
void TF_eDoc::inverterViagem() {
  if (!Q_Viagem->Active()) return;
  MarcarGrid(Q_Viagem, QStringLiteral("NUMERO_DOCUMENTO"), -1, false, 0);
}
void TF_eDoc::inverterCTe() {
  if (!Q_Cte->Active()) return;
  MarcarGrid(Q_Cte, QStringLiteral("NUMERO_DOCUMENTO"), -1, false, 0);
}
void TF_eDoc::inverterRomaneio() {
  Q_Romaneio->DisableControls();
  struct Reabilita {
    TQuery* q;
    ~Reabilita() { q->EnableControls(); }
  } reabilita{Q_Romaneio};
  MarcarGrid(Q_Romaneio, QStringLiteral("ID_NOTA_FISCAL"), -1, false, 0);
}

void TF_eDoc::Selecionar(int valor) {
  if (PaginaMostrada(TabSheetOrdemCompra)) valor < 0 ? inverterOrdemCompra() : marcarOrdemCompra(valor);
  else if (PaginaMostrada(TabSheetRomaneio)) valor < 0 ? inverterRomaneio() : marcarRomaneio(valor);
  else if (PaginaMostrada(TabSheetViagem)) valor < 0 ? inverterViagem() : marcarViagem(valor);
  else if (PaginaMostrada(TabSheetCTe)) valor < 0 ? inverterCTe() : marcarCTe(valor);
  else if (PaginaMostrada(TabSheetMDFe)) NaoInstalada();  // the MDF-e grid has its own
}

void TF_eDoc::b_SelecionarTodosClick(TObject*) { Selecionar(1); }
void TF_eDoc::b_DesmarcarTodosClick(TObject*) { Selecionar(0); }
void TF_eDoc::b_InverterSelecaoClick(TObject*) { Selecionar(-1); }

// ------------------------------------------------------------------------------- factory

IImplementsEdoc* CriarTF_eDoc(TComponent* Owner) {
  // The previous manager is closed by now (its entry returned); a shown one stays.
  if (F_eDoc && !F_eDoc->Visible()) {
    TF_eDoc* anterior = F_eDoc;
    F_eDoc = nullptr;
    anterior->Free();
  }
  auto* f = new TF_eDoc(Owner);
  F_eDoc = f;
  return f;
}

namespace {
const bool kRegistrado = (RegistrarGerenciadorPadrao(TRotaEdoc::Servidor,
                                                     [](TComponent* Owner, int) { return CriarTF_eDoc(Owner); }),
                          true);
}  // namespace
