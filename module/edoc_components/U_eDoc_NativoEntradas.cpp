// The manager's entries: the NF-e of an invoice, a romaneio's or a purchase order's documents,
// the CT-e, trip, MDF-e and NFS-e pages, and the selections of their grids.
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComprovante.h"
#include "module/printing/U_Rel_Nota_Avulsa_Certificado.h"
#include "module/printing/U_eDocImpressaoDocumentos.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QTextEdit>
#include <QThread>

#include <algorithm>

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>

#include "module/edoc_control/U_FaturamentoEdoc.h"
#include "module/edoc_control/U_PassosRomaneio.h"
#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_CupomEdoc.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_components/U_eDoc_Nativo_p.h"
#include "module/edoc_control/tx2/SQL_CTeSelecionado.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/edoc_control/U_eDocComum.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/files/IniFiles.h"
#include "platform/report/Printers.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"


namespace {

using nativo::comum::kIdentificadorNotasEntrada;
using nativo::comum::CampoNativo;
using nativo::comum::ParaCadaMarcadaVisivel;
using nativo::comum::Reabrir;
using nativo::comum::TextoAmbiente;
using nativo::comum::Valor;
using nativo::comum::Vazia;

}  // namespace

// ------------------------------------------------------------------------------- entries

void TF_eDoc_Nativo::parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                      int pCodigoEmpresa) {
  // The three values are only stored here. verificaDataFaturamentoRomaneio reads them when the
  // send button is pressed and does nothing unless the parameter is 1, so they must be set before
  // the user can send.
  vParametroDataFaturamento = pParametroDataFaturamento;
  vDataFaturamento = pDataFaturamento;
  vCodigoEmpresa = pCodigoEmpresa;
}

// gerenciarNFe opens Q_NotasDestinadas only for one value of this identifier, so it has to be set
// before that entry is called.
void TF_eDoc_Nativo::fncSetIdentificador(const QString& pIdentificador) { vIdentificador = pIdentificador; }
void TF_eDoc_Nativo::fncSetEmitenteCTe(double pEmitente) { FEmitente_CTe = pEmitente; }

// The identifier is tested first and the row second, so the field is read only from a query that
// has a row. A missing row counts as not imported.
bool TF_eDoc_Nativo::NotaImportada() const {
  return vIdentificador == kIdentificadorNotasEntrada && !Vazia(Q_NotasDestinadas) &&
         Q_NotasDestinadas->FieldByName(QStringLiteral("IMPORTADA"))->AsInteger() == 1;
}

// Text that is not a number, empty text included, converts to 0, and the callers that compare with
// 1 then take the company as not using NF-e. Q_ParametrosVendas must already be open for the right
// company.
int TF_eDoc_Nativo::UtilizaNFe() const { return CampoNativo(Q_ParametrosVendas, "UTILIZA_NFE").toInt(); }

// The company is taken from the current document, so the document's query has to be opened before
// this is called. Without a current document the parameter is set to null.
void TF_eDoc_Nativo::abreParametros() {
  const TQuery* doc = queryDocumentoAtual();
  const Variant empresa = doc ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null();
  // Closed before the parameter changes, so that Open runs the query again for the new company
  // instead of keeping the previous row.
  Q_Parametros->Close();
  Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(empresa);
  Q_Parametros->Open();
  // The company's own logo and DANFE template; the components' default template when none.
  Caminho_Logo = CampoNativo(Q_Parametros, "ARQUIVO_LOGO");
  // Trimmed so that a path made only of blanks counts as no template.
  Caminho_RTM = CampoNativo(Q_Parametros, "ARQUIVO_RTM").trimmed();
}

// The layout for a company that does not use NF-e: the operations panel and the certificate notice
// go and the print panel takes their place. LayoutComNFe is its counterpart and sets the same two
// panels the other way round.
void TF_eDoc_Nativo::LayoutSemNFe() {
  Panel1->SetVisible(false);
  pnlVerificaCertificado->SetVisible(false);
  Pnl_Impressao->SetVisible(true);
  // The height shrinks by what the hidden panel occupied: with a Panel1 of 100 the client area
  // becomes 507.
  SetClientHeight(607 - Panel1->Height());
  BtnCancelaFormulario->SetEnabled(false);
}

// Shared by the NF-e, CT-e, MDF-e and NFS-e entries, which pass "nfe", "cte", "mdfe" or "nfse".
// abreParametros comes first because the contingency reasons are read from the Q_Parametros row it
// opens.
void TF_eDoc_Nativo::PrepararDocumento(const QString& tipoCertificado) {
  abreParametros();
  VerificaVencimentoCertificado(tipoCertificado);
  pnlVerificaCertificado->SetVisible(true);
  carregaMotivosContingencia(CampoNativo(Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA"));
}

// The height is the caller's choice: 605 for a single invoice or a purchase order, 600 for a
// romaneio.
void TF_eDoc_Nativo::LayoutComNFe(int altura) {
  PrepararDocumento(QStringLiteral("nfe"));
  Panel1->SetVisible(true);
  Pnl_Impressao->SetVisible(false);
  SetClientHeight(altura);
}

// ShowModal returns only when the form is closed, so whatever an entry does after this call sees
// the state the user left behind. The result is true however the form was closed.
bool TF_eDoc_Nativo::MostrarModal() {
  ShowModal();
  return true;
}

// Runs after the form is closed, so the situation is the one Q_NFe holds at that moment. Without a
// row, as can happen with an imported note, r keeps its initial values.
void TF_eDoc_Nativo::PreencherResultado(TNFe& r) const {
  if (Vazia(Q_NFe)) return;
  r.id_nota = Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
  r.situacao = Q_NFe->FieldByName(QStringLiteral("SITUACAO"))->AsString();
  r.descricao_situacao = Q_NFe->FieldByName(QStringLiteral("SITUACAO_NOTA"))->AsString();
}

// The caption is more than display: gerarTX2NFe hands it to the text builder and transmitirLoteNFe
// takes its first letter, so it must be set before a send.
void TF_eDoc_Nativo::exibirAmbiente() {
  const vendor::TAmbienteDFe a = FIs_NFCe && spdNFCe ? spdNFCe->Ambiente() : spdNFe->Ambiente();
  lblAmbiente->SetCaption(TextoAmbiente(a));
}

TNFe TF_eDoc_Nativo::gerenciarNFe(int id_nota_fiscal) {
  TNFe r;
  // The destructor clears the flag on every way out, early return and exception included, so that
  // one document's guide is not taken for the next one's.
  struct Limpa {
    bool& b;
    ~Limpa() { b = false; }
  } limpa{V_ExistGuiaRecolhimento};
  // Tab visibility also steers the logic: selecionarNFe, gridAtiva and the send steps ask which
  // tab is visible to know what they work on. A tab left over from another entry would make them
  // pick the wrong query.
  for (TTabSheet* t : {TabSheetDFe, TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetViagem,
                       TabSheetRomaneio})
    t->SetTabVisible(false);
  btnExportaRomaneioExcel->SetVisible(false);
  Panel4->SetVisible(false);
  TabSheetNFe->SetTabVisible(true);
  PageControl1->SetActivePage(TabSheetNFe);
  btnComprovante->SetVisible(true);

  Q_NFe->Close();
  Q_NFe->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(id_nota_fiscal);
  Q_NFe->Open();
  // Closed for every identifier, so that no row of an earlier document stays behind when the query
  // is not opened again below.
  Q_NotasDestinadas->Close();
  if (vIdentificador == kIdentificadorNotasEntrada) {
    Q_NotasDestinadas->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(id_nota_fiscal);
    Q_NotasDestinadas->Open();
  }
  // An imported note may have no row in Q_NFe, so the entry gives up only when both sources are
  // empty. The caller then gets an empty result and the form is never shown.
  if (Vazia(Q_NFe) && !NotaImportada()) {
    MessageDlg(QStringLiteral("Não foi encontrado nenhum documento eletrônico a ser gerenciado"), mtWarning, mbOK);
    Release();
    return r;
  }
  FIs_NFCe = CampoNativo(Q_NFe, "IS_NFCE") == QLatin1String("1");
  // The NFC-e component is created for the invoice's own company and replaces the one held from an
  // earlier call. exibirAmbiente uses it, so it has to exist before that call.
  if (FIs_NFCe) spdNFCe.reset(CriarComponenteNFCe(Q_NFe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger()));
  const TQuery* doc = queryDocumentoAtual();
  // UtilizaNFe and the two integration switches below read this row, so it must be open for the
  // document's company before the layout is chosen.
  Q_ParametrosVendas->Close();
  Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
      .SetValue(doc ? doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value() : Null());
  Q_ParametrosVendas->Open();
  abreParametros();
  utilizaSistemaMonitoramento = CampoNativo(Q_ParametrosVendas, "UTILIZA_MONITORAMENTO_VIAGEM") == QLatin1String("1");
  utilizaIntegracaoSafeTrace = CampoNativo(Q_ParametrosVendas, "INTEGRA_SAFE_TRACE") == QLatin1String("1");

  // An imported document moves to its own tab and keeps only preview, print and export. The mode
  // list is disabled and the operation buttons are hidden.
  if (NotaImportada()) {
    TabSheetNFe->SetTabVisible(false);
    TabSheetDFe->SetTabVisible(true);
    PageControl1->SetActivePage(TabSheetDFe);
    comboModo->SetEnabled(false);
    Panel1->SetVisible(true);
    for (TControl* c : std::initializer_list<TControl*>{pnlVerificaCertificado, Pnl_Impressao, GroupCancelamento,
                                                        GroupBoxEdoc, lblOperacoes, lblExtras, btnEnvia, btnResolve,
                                                        btnComprovante, btnDocumentos, btnTermoCompromisso, btnEncerra,
                                                        btnInutiliza, BtnCertificados, btnCancela, btnReenvia,
                                                        BtnMonitoramento})
      c->SetVisible(false);
    for (TControl* c : {btnPreview, btnImprime, btnExporta}) c->SetVisible(true);
    // Only NFE and CTE change the captions, compared in upper case; with another value they stay
    // as they were.
    const QString especie = CampoNativo(Q_NotasDestinadas, "ESPECIE").toUpper();
    if (especie == QLatin1String("NFE")) {
      LblDanfeDacte->SetCaption(QStringLiteral("DANFE"));
      TabSheetDFe->SetCaption(QStringLiteral(" NFe "));
    } else if (especie == QLatin1String("CTE")) {
      LblDanfeDacte->SetCaption(QStringLiteral("DACTE"));
      TabSheetDFe->SetCaption(QStringLiteral(" CTe "));
    }
    // Print, preview and export stand in one row at 11, 90 and 169, which is 79 pixels from one to
    // the next. Here print comes before preview, unlike the order PosicionarImpressao gives.
    LblDanfeDacte->SetLeft(14);
    btnImprime->SetLeft(11);
    btnPreview->SetLeft(90);
    btnExporta->SetLeft(169);
    btnExporta->SetWidth(75);
    // The certificate matters only to a company that uses NF-e. For the others its panel stays
    // hidden by the loop above and the height is not changed.
    if (UtilizaNFe() == 1) {
      abreParametros();
      VerificaVencimentoCertificado(QStringLiteral("nfe"));
      pnlVerificaCertificado->SetVisible(true);
      SetClientHeight(531);
    }
  } else {
    GroupCancelamento->SetVisible(CampoNativo(Q_NFe, "SITUACAO") == QLatin1String("C"));
    if (UtilizaNFe() != 1) LayoutSemNFe();
    else LayoutComNFe(605);
    // Starts as false and can turn true only for an invoice of origin FE that leads to a purchase
    // order.
    V_ExistGuiaRecolhimento = false;
    if (CampoNativo(Q_NFe, "ORIGEM") == QLatin1String("FE")) {
      // The entry invoice does not name its purchase order: the path goes from SEQUENCIAL_NOTA
      // through ACERTO_NOTA_FISCAL to ACERTO, which holds the order. A null answer means there is
      // no such link and leaves the flag false.
      const Variant ordem = Valor(QStringLiteral("SELECT A.ID_ORDEM_COMPRA_GADO FROM TAVRO_PEC.ACERTO A, "
                                                 "TAVRO_PEC.ACERTO_NOTA_FISCAL AN\n"
                                                 " WHERE AN.ID_ACERTO = A.ID_ACERTO\n"
                                                 "   AND AN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA"),
                                  {{"SEQUENCIAL_NOTA", Q_NFe->FieldByName(QStringLiteral("SEQUENCIAL_NOTA"))->Value()}});
      if (!VarIsNull(ordem))
        V_ExistGuiaRecolhimento = edocfat::ExisteGuiaRecolhimentoICMS(
            ordem.AsFloat(), Q_NFe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
    }
  }
  // An NFC-e is offered the normal mode alone, so the list is rebuilt with one entry and the
  // contingency reason is hidden. An NF-e gets the full list, with the reason shown when the
  // component is not in normal mode.
  if (FIs_NFCe) {
    comboModo->Clear();
    comboModo->Items()->Add(QStringLiteral("Normal"));
    comboModo->SetItemIndex(0);
    consultarStatusServicoNFCe();
    GroupBoxMotivoContingencia->SetVisible(false);
  } else {
    carregaModosNFe();
    comboModo->SetItemIndex(0);
    consultarStatusServicoNFe();
    GroupBoxMotivoContingencia->SetVisible(spdNFe->ModoOperacao != vendor::TModoOperacaoNFe::moNormal);
  }
  exibirAmbiente();
  MostrarModal();
  PreencherResultado(r);
  return r;
}

// The shared preparation of the grid entries; false when there is nothing to manage.
void TF_eDoc_Nativo::PrepararAba(TTabSheet* aba) {
  // One loop both shows the wanted tab and hides the other seven. Entries that need a second tab,
  // such as the trip's or the MDF-e's, must turn it on after this call.
  for (TTabSheet* t : {TabSheetNFe, TabSheetDFe, TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra,
                       TabSheetViagem, TabSheetRomaneio})
    t->SetTabVisible(t == aba);
  PageControl1->SetActivePage(aba);
  Panel4->SetVisible(true);
}

// Loads the shipping lists, chooses the layout by the company's use of NF-e and then adds the trip
// and MDF-e tabs. With no rows it returns without a message and without showing the form.
void TF_eDoc_Nativo::gerenciarRomaneio() {
  // The caller's shipping lists are gone once the entry returns, also after a failure.
  struct Limpa {
    ~Limpa() { LimpaClausulaIn(14); }
  } limpa;
  PrepararAba(TabSheetRomaneio);
  btnExportaRomaneioExcel->SetVisible(true);
  btnComprovante->SetVisible(true);
  Reabrir(Q_Romaneio);
  if (Q_Romaneio->IsEmpty()) return;
  // Called only once Q_Romaneio is open, because the company is read from the current document.
  abreParametros();
  Q_ParametrosVendas->Close();
  Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Q_Romaneio->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
  Q_ParametrosVendas->Open();
  utilizaSistemaMonitoramento = CampoNativo(Q_ParametrosVendas, "UTILIZA_MONITORAMENTO_VIAGEM") == QLatin1String("1");
  utilizaIntegracaoSafeTrace = CampoNativo(Q_ParametrosVendas, "INTEGRA_SAFE_TRACE") == QLatin1String("1");
  // UTILIZA_NFE is read here with a query of its own. A company without a row in PARAMETROS is
  // treated like one with a value other than 1 and gets the print layout.
  TQuery utilizaNFe;
  utilizaNFe.SetDatabaseName(QStringLiteral("Data_Base"));
  utilizaNFe.SQL().Add(QStringLiteral("SELECT P.UTILIZA_NFE"));
  utilizaNFe.SQL().Add(QStringLiteral("FROM TAVRO_VEN.PARAMETROS P"));
  utilizaNFe.SQL().Add(QStringLiteral("WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
  utilizaNFe.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Q_Romaneio->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
  utilizaNFe.Open();
  if (utilizaNFe.IsEmpty() || utilizaNFe.Fields()[0]->AsInteger() != 1) {
    LayoutSemNFe();
  } else {
    LayoutComNFe(600);
    // Modes, service status and environment are loaded only in the NF-e layout; the print layout
    // goes on without asking the service.
    carregaModosNFe();
    comboModo->SetItemIndex(0);
    consultarStatusServicoNFe();
    GroupBoxMotivoContingencia->SetVisible(spdNFe->ModoOperacao != vendor::TModoOperacaoNFe::moNormal);
    exibirAmbiente();
  }
  // Both calls may turn on tabs that PrepararAba has just hidden, so they have to follow it. They
  // use the shipping list stored in the member, which must be set before this entry is called.
  carregarViagemRomaneio(v_sequencial_romaneio_selecionado);
  habilitaEdocViagem(v_sequencial_romaneio_selecionado, 0);
  MostrarModal();
}

void TF_eDoc_Nativo::gerenciarOrdemCompra(int id_ordem_compra) {
  // Both flags belong to this purchase order alone and are cleared on every way out, also when the
  // form throws.
  struct Limpa {
    TF_eDoc_Nativo* f;
    ~Limpa() { f->V_ExistGuiaRecolhimento = f->V_ValidaSigSifApuracaoFechamentoAbate = false; }
  } limpa{this};
  PrepararAba(TabSheetOrdemCompra);
  btnExportaRomaneioExcel->SetVisible(false);
  btnComprovante->SetVisible(false);
  Q_OrdemCompra->Close();
  Q_OrdemCompra->ParamByName(QStringLiteral("ID_ORDEM_COMPRA_GADO")).SetAsInteger(id_ordem_compra);
  Q_OrdemCompra->Open();
  if (Q_OrdemCompra->IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
    return;
  }
  // The purchase order gets the NF-e layout directly, without asking UTILIZA_NFE.
  LayoutComNFe(605);
  carregaModosNFe();
  comboModo->SetItemIndex(0);
  consultarStatusServicoNFe();
  exibirAmbiente();
  // The two flags are worked out after the order is known to have documents and before the form
  // opens, so they are ready for whatever the user does in it.
  V_ValidaSigSifApuracaoFechamentoAbate = edocfat::ApuracaoAbateFechada(id_ordem_compra);
  V_ExistGuiaRecolhimento = edocfat::ExisteGuiaRecolhimentoICMS(
      id_ordem_compra, Q_OrdemCompra->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
  MostrarModal();
}

void TF_eDoc_Nativo::gerenciarCTe() {
  PrepararAba(TabSheetCTe);
  Reabrir(Q_Cte);
  if (Q_Cte->IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
    return;
  }
  // The preparation is shared with the trip entry, whose documents are CT-e as well.
  PrepararCTe();
  MostrarModal();
}

// Q_Cte or Q_Viagem must already hold a row, since PrepararDocumento takes the company from the
// current document.
void TF_eDoc_Nativo::PrepararCTe() {
  PrepararDocumento(QStringLiteral("cte"));
  carregaModosCTe();
  consultarStatusServicoCTe();
  comboModo->SetItemIndex(0);
  GroupBoxMotivoContingencia->SetVisible(spdCTe->ModoOperacao != vendor::TModoOperacaoCTe::moNormal);
  // Read from spdCTe directly, because exibirAmbiente looks only at the NF-e and NFC-e components.
  lblAmbiente->SetCaption(TextoAmbiente(spdCTe->Ambiente()));
}

// Callers give one key and pass 0 for the other: (romaneio, 0) from the shipping list, (0, viagem)
// from the trip. The MDF-e tab appears only when the query finds something.
void TF_eDoc_Nativo::habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem) {
  Q_MDFe->Close();
  // This replaces the SQL that Q_MDFe held until now. It is set before the parameters because they
  // belong to the new text.
  Q_MDFe->SQL().SetText(nativosql::kMDFeRomaneioViagem);
  Q_MDFe->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsInteger(sequencial_romaneio);
  Q_MDFe->ParamByName(QStringLiteral("ID_CTE_VIAGEM")).SetAsInteger(id_cte_viagem);
  Q_MDFe->Open();
  TabSheetMDFe->SetTabVisible(!Q_MDFe->IsEmpty());
}
// Works as habilitaEdocViagem does, for the trip tab: Q_Viagem gets the statement that searches by
// shipping list, and the tab shows only when there are rows.
void TF_eDoc_Nativo::habilitaEdoc_Nfe_Cte(int sequencial_romaneio) {
  Q_Viagem->Close();
  Q_Viagem->SQL().SetText(nativosql::kViagemCteNfe);
  Q_Viagem->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsInteger(sequencial_romaneio);
  Q_Viagem->Open();
  TabSheetViagem->SetTabVisible(!Q_Viagem->IsEmpty());
}

void TF_eDoc_Nativo::carregarViagemRomaneio(int SequencialRomaneio) {
  Q_VerificaFat_NFe_CTe->Close();
  Q_VerificaFat_NFe_CTe->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsInteger(SequencialRomaneio);
  Q_VerificaFat_NFe_CTe->Open();
  // A shipping list without a trip changes nothing: the two members and the trip tab stay as they
  // are.
  if (Q_VerificaFat_NFe_CTe->IsEmpty()) return;
  v_id_viagem_romaneio = Q_VerificaFat_NFe_CTe->FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->AsInteger();
  v_sequencial_romaneio_viagem = SequencialRomaneio;
  habilitaEdoc_Nfe_Cte(SequencialRomaneio);
}

// Keeps the MDF-e tab in step with the trip under the cursor. While the shipping list tab is
// visible the MDF-e is chosen by the list instead, so scrolling must not replace it.
void TF_eDoc_Nativo::Q_ViagemAfterScroll(TDataSet*) {
  if (TabSheetRomaneio->TabVisible() || Q_Viagem->IsEmpty()) return;
  const int viagem = Q_Viagem->FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->AsInteger();
  // Several CT-e can belong to one trip, and the query runs only when the trip changes: after a
  // start on another trip, rows of trips 7, 7 and 8 run it for the first and the third.
  if (viagem == v_sequencial_viagem_selecionada) return;
  v_sequencial_viagem_selecionada = viagem;
  habilitaEdocViagem(0, viagem);
}

void TF_eDoc_Nativo::BotoesMDFe() {
  // Visibility is settled before PosicionarImpressao, which places the print button by whether the
  // preview is visible.
  for (TControl* c : std::initializer_list<TControl*>{btnEncerra, btnPreview, btnExporta}) c->SetVisible(true);
  for (TControl* c : std::initializer_list<TControl*>{btnInserirCondutor, btnComprovante, btnInutiliza, btnDocumentos,
                                                      btnTermoCompromisso, BtnCertificados})
    c->SetVisible(false);
  PosicionarImpressao(QStringLiteral("DAMDFE"));
}

// The print column under its caption: preview first, print 5 pixels to its right (at the
// caption when the preview is hidden). The column keeps its place in this panel, where the
// operations stand above it rather than beside it.
void TF_eDoc_Nativo::PosicionarImpressao(const QString& legenda) {
  LblDanfeDacte->SetCaption(legenda);
  // With the caption at 20 and a preview 75 wide, the preview goes to 18 and print to 18 + 75 + 4
  // = 97. With the preview hidden, print takes 18.
  btnPreview->SetLeft(LblDanfeDacte->Left() - 2);
  btnImprime->SetLeft(btnPreview->Visible() ? btnPreview->Left() + btnPreview->Width() + 4 : btnPreview->Left());
}

void TF_eDoc_Nativo::gerenciarMDFe() {
  PrepararAba(TabSheetMDFe);
  BotoesMDFe();
  Reabrir(Q_MDFe);
  if (Q_MDFe->IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
    return;
  }
  // Follows the opening of Q_MDFe, because the company's parameters depend on the current
  // document.
  PrepararDocumento(QStringLiteral("mdfe"));
  carregaModosMDFe();
  comboModo->SetItemIndex(0);
  consultarStatusServicoMDFe();
  GroupBoxMotivoContingencia->SetVisible(spdMDFe->ModoOperacao != vendor::TModoOperacaoMDFe::moNormal);
  lblAmbiente->SetCaption(TextoAmbiente(spdMDFe->Ambiente()));
  MostrarModal();
}
// A trip is handled through its CT-e, hence the DACTE caption and PrepararCTe, while the trip's
// MDF-e get a second tab beside them.
void TF_eDoc_Nativo::gerenciarViagem() {
  PrepararAba(TabSheetViagem);
  for (TControl* c : std::initializer_list<TControl*>{btnExportaRomaneioExcel, BtnCertificados, btnTermoCompromisso,
                                                      btnComprovante})
    c->SetVisible(false);
  btnDocumentos->SetVisible(true);
  LblDanfeDacte->SetCaption(QStringLiteral("DACTE"));
  Reabrir(Q_Viagem);
  if (Q_Viagem->IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico a ser gerenciado"), mtWarning, mbOK);
    return;
  }
  PrepararCTe();
  // PrepararAba hid the MDF-e tab, so it is asked for explicitly for the row the form opens on.
  // Later rows are followed by Q_ViagemAfterScroll.
  habilitaEdocViagem(0, Q_Viagem->FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->AsInteger());
  MostrarModal();
}
void TF_eDoc_Nativo::gerenciarNFSe(int id_nota_fiscal) {
  PrepararAba(TabSheetNFSe);
  btnExportaRomaneioExcel->SetVisible(false);
  btnComprovante->SetVisible(false);
  Q_NFSe->Close();
  Q_NFSe->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(id_nota_fiscal);
  Q_NFSe->Open();
  if (Q_NFSe->IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
    return;
  }
  PrepararDocumento(QStringLiteral("nfse"));
  // UtilizaNFe reads this query, so it is opened for the company of the service invoice before the
  // layout is chosen.
  Q_ParametrosVendas->Close();
  Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Q_NFSe->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
  Q_ParametrosVendas->Open();
  if (UtilizaNFe() != 1) {
    LayoutSemNFe();
  } else {
    Panel1->SetVisible(true);
    Pnl_Impressao->SetVisible(false);
    SetClientHeight(600);
  }
  prepararModosNFSe();
  MostrarModal();
  // Back from the form: the row waits in edit and the mode list in the normal mode.
  if (!Vazia(Q_NFSe)) Q_NFSe->Edit();
  // IndexOf gives -1 when the list has no such entry, and the current choice is then left alone.
  const int normal = comboModo->Items()->IndexOf(QStringLiteral("Normal"));
  if (normal >= 0) comboModo->SetItemIndex(normal);
}

// Turns the visible tab's choice into a query: the ids go into list 1, receivable titles into list
// 10, and Q_NFeSelecionada is opened again. The returned query belongs to the form, so callers
// must not free it, and the next call changes its rows.
TQuery* TF_eDoc_Nativo::selecionarNFe() {
  // Both lists are emptied first; otherwise the documents of an earlier selection would be sent or
  // printed along with the new ones.
  LimpaClausulaIn(1);
  LimpaClausulaIn(10);
  V_QtdeReentradaSelecionado = 0;
  if (TabSheetNFe->TabVisible()) {
    if (!Vazia(Q_NFe)) InsereClausulaIn(1, Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
  } else if (TabSheetNFSe->TabVisible()) {
    if (!Vazia(Q_NFSe)) {
      InsereClausulaIn(1, Q_NFSe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
      // Only the NFS-e page brings a receivable title, and an invoice without one adds nothing to
      // list 10.
      const Variant titulo = Q_NFSe->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->Value();
      if (!VarIsNull(titulo)) InsereClausulaIn(10, titulo);
    }
  } else if (TabSheetOrdemCompra->TabVisible()) {
    registrarSelecaoOrdemCompra();
  } else if (TabSheetRomaneio->TabVisible()) {
    registrarSelecaoRomaneio();
  }
  // Opened again only after the lists are filled, so that it sees the new choice.
  Reabrir(Q_NFeSelecionada);
  return Q_NFeSelecionada;
}

void TF_eDoc_Nativo::registrarSelecaoGrade(TDBGrid* g, TQuery* q) {
  // The helper puts q on each marked row in turn, so the lambda simply reads the current row.
  // Redeliveries are counted for the shipping list grid alone, since only that case tests the
  // REENTREGA field.
  ParaCadaMarcadaVisivel(q, g, [&] {
    InsereClausulaIn(1, q->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    if (g == DBTVRomaneio && q->FieldByName(QStringLiteral("REENTREGA"))->AsString() == QLatin1String("Sim"))
      ++V_QtdeReentradaSelecionado;
  });
}

void TF_eDoc_Nativo::registrarSelecaoRomaneio() {
  // Zeroed here as well as in selecionarNFe, so that a direct call does not add to an earlier
  // count.
  V_QtdeReentradaSelecionado = 0;
  registrarSelecaoGrade(DBTVRomaneio, Q_Romaneio);
}

void TF_eDoc_Nativo::registrarSelecaoOrdemCompra() { registrarSelecaoGrade(DBTVOrdemCompra, Q_OrdemCompra); }

// The CT-e ids go into list 1, the same one selecionarNFe fills, so each of these selections
// replaces the other. When the CT-e tab is hidden the trip grid is taken.
TQuery* TF_eDoc_Nativo::selecionarCTe() {
  LimpaClausulaIn(1);
  TDBGrid* g = TabSheetCTe->TabVisible() ? cxGridDBTCTeAvulso : cxGridDBTViagem;
  TQuery* q = g == cxGridDBTCTeAvulso ? Q_Cte : Q_Viagem;
  ParaCadaMarcadaVisivel(q, g, [q] { InsereClausulaIn(1, q->FieldByName(QStringLiteral("ID_CTE"))->Value()); });
  Reabrir(Q_CTeSelecionado);
  return Q_CTeSelecionado;
}

// Gives a grid only for the purchase order and the shipping list. The single invoice and the other
// pages give null, which callers must test for.
TDBGrid* TF_eDoc_Nativo::gridAtiva() const {
  if (TabSheetNFe->TabVisible()) return nullptr;
  if (TabSheetOrdemCompra->TabVisible()) return DBTVOrdemCompra;
  if (TabSheetRomaneio->TabVisible()) return DBTVRomaneio;
  return nullptr;
}
