// The manager's entries: the NF-e of an invoice, a purchase order's and a romaneio's documents,
// and the form shown.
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

namespace {

using edoctela::kIdentificadorNotasEntrada;
using edocbd::Campo;
using edocbd::Executa;
using edocbd::PaginaMostrada;
using edocbd::Valor;
using edocbd::Vazia;

}  // namespace

// ------------------------------------------------------------------------------- entries

void TF_eDoc::parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                               int pCodigoEmpresa) {
  vParametroDataFaturamento = pParametroDataFaturamento;
  vDataFaturamento = pDataFaturamento;
  vCodigoEmpresa = pCodigoEmpresa;
}

void TF_eDoc::fncSetIdentificador(const QString& pIdentificador) { vIdentificador = pIdentificador; }
void TF_eDoc::fncSetEmitenteCTe(double pEmitente) { FEmitente_CTe = pEmitente; }

// True only for the identifier of entry notes whose destined-note row has IMPORTADA = 1. The
// emptiness test stands before the field read, so a query without a row answers false instead of
// being read.
bool TF_eDoc::NotaImportada() const {
  return vIdentificador == kIdentificadorNotasEntrada && !Vazia(Q_NotasDestinadas) &&
         Q_NotasDestinadas->FieldByName(QStringLiteral("IMPORTADA"))->AsInteger() == 1;
}

// No parameter row counts as 0, so callers that compare with 1 fall back to the print layout,
// without the server.
int TF_eDoc::UtilizaNFe() const {
  return Vazia(Q_ParametrosVendas) ? 0 : Q_ParametrosVendas->FieldByName(QStringLiteral("UTILIZA_NFE"))->AsInteger();
}

// The company comes from the current document, so that document's query must be open before this
// runs. Without a document both queries are bound to Null. UtilizaNFe and the two integration
// flags depend on what is opened here.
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
  // Index 2 is the third entry of the mode list. The count test keeps the write off a shorter
  // list, and an empty SVC leaves the existing text in place.
  if (!svc.isEmpty() && comboModo->Items()->Count() > 2) comboModo->Items()->SetStrings(2, svc);
}

// Runs after Mostrar has returned, so it reads the row as the modal session left it. With no row,
// r keeps the values the caller gave it.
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
  // The form shrinks by the height of the hidden panel: with a Panel1 of 100 the height becomes
  // 507.
  SetHeight(607 - Panel1->Height());
  btnFormulario->SetEnabled(false);
}

void TF_eDoc::LayoutServidor(int altura) {
  pnlVerificaCertificado->SetVisible(true);
  Panel1->SetVisible(true);
  Pnl_Impressao->SetVisible(false);
  SetHeight(altura);
}

// AbrirParametros must have run first, because the contingency motives are read from Q_Parametros.
void TF_eDoc::AbrirServidorNFe() {
  setarParametrosEDoc(Null());
  VerificaVencimentoCertificado(QStringLiteral("nfe"));
  carregarMotivosContingencia();
}

void TF_eDoc::carregarMotivosContingencia() { carregarMotivosContingencia(Campo(Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA")); }

TNFe TF_eDoc::gerenciarNFe(int id_nota_fiscal) {
  TNFe r;
  // Clears the flag on every way out, exceptions included, so a guide found for one note cannot
  // show up in the next session.
  struct Limpa {
    bool& b;
    ~Limpa() { b = false; }
  } limpa{V_ExistGuiaRecolhimento};
  // Tab visibility is more than looks: selecionarNFe tests which tab is visible to decide which
  // dataset supplies the notes, so the tabs of other documents must be hidden here.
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
  // Closed whatever the identifier is, so that a row left from an earlier call is not taken for
  // the present note by NotaImportada.
  Q_NotasDestinadas->Close();
  if (vIdentificador == kIdentificadorNotasEntrada) {
    Q_NotasDestinadas->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(id_nota_fiscal);
    Q_NotasDestinadas->Open();
  }
  // Placed after the document queries are opened, since it takes the company from them, and before
  // the first use of UtilizaNFe below.
  AbrirParametros();

  // An imported note moves to the DFe tab and loses the send, resolve, cancel and similar buttons;
  // preview, print and export remain.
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
    // Upper-cased so that the comparison ignores case. A species other than NFE or CTE leaves both
    // captions as they were.
    const QString especie = Q_NotasDestinadas->FieldByName(QStringLiteral("ESPECIE"))->AsString().toUpper();
    if (especie == QLatin1String("NFE")) {
      lblImpressao->SetCaption(QStringLiteral("DANFE"));
      TabSheetDFe->SetCaption(QStringLiteral(" NFe "));
    } else if (especie == QLatin1String("CTE")) {
      lblImpressao->SetCaption(QStringLiteral("DACTE"));
      TabSheetDFe->SetCaption(QStringLiteral(" CTe "));
    }
    // Print, preview and export start 79 apart, at 11, 90 and 169, and export ends at 169 + 75 =
    // 244.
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
    // Without NF-e use the server parameters, the certificate check and the contingency motives
    // are all skipped, and the print layout is shown.
    if (UtilizaNFe() != 1) {
      LayoutImpressao();
    } else {
      AbrirServidorNFe();
      LayoutServidor(605);
    }
    // The flag can become true only for a note of origin FE that is tied to a settlement. The
    // lookup goes from the entry note's sequence to the settlement and its cattle purchase order;
    // a Null order leaves it false.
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
    // This call blocks until the form closes, so whatever the form reads must be set above it, and
    // the result is filled in below.
    Mostrar();
    PreencherResultado(r);
  } else {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
  }
  return r;
}

void TF_eDoc::gerenciarOrdemCompra(int id_ordem_compra) {
  // Both flags belong to one purchase order and go back to false on every exit, exceptions
  // included.
  struct Limpa {
    TF_eDoc* f;
    ~Limpa() { f->V_ExistGuiaRecolhimento = f->V_ValidaSigSifApuracaoFechamentoAbate = false; }
  } limpa{this};
  for (TTabSheet* t : {TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetRomaneio, TabSheetViagem, TabSheetNFe, TabSheetDFe})
    t->SetTabVisible(false);
  btnExportarExcel->SetVisible(false);
  btnDesfazer->SetVisible(false);
  btnComprovante->SetVisible(false);
  btnObservacoesRomaneio->SetVisible(false);
  btnObservacoesCompraGado->SetVisible(true);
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
  // Parameters come first, then the server set-up that reads them, then the two flags, all before
  // the modal call so the form opens with them in place.
  if (!Q_OrdemCompra->IsEmpty()) {
    AbrirParametros();
    AbrirServidorNFe();
    V_ValidaSigSifApuracaoFechamentoAbate = apuracaoSigSifFechada(id_ordem_compra);
    V_ExistGuiaRecolhimento =
        existeGuiaRecolhimentoICMS(id_ordem_compra, Q_OrdemCompra->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
    Mostrar();
    // The query can be closed and reopened during the modal session, for instance by
    // reselecionarDocumentos, so its state is tested again before the row goes into edit mode.
    if (Q_OrdemCompra->Active() && !Q_OrdemCompra->IsEmpty()) Q_OrdemCompra->Edit();
    carregarModosNFe();
  } else {
    MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), mtWarning, mbOK);
  }
}

void TF_eDoc::gerenciarRomaneio() {
  struct Fecha {
    TF_eDoc* f;
    // A destructor that lets an exception out ends the program, so a failure to clear list 14 is
    // swallowed and the queries are still closed. This also runs on the early return for an empty
    // romaneio.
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
  btnObservacoesCompraGado->SetVisible(false);
  btnObservacoesRomaneio->SetVisible(true);
  Q_Romaneio->Close();
  Q_Romaneio->Open();
  Panel4->SetVisible(true);
  AbrirParametros();
  // Leaves without a message, unlike the purchase-order entry, and the form is not shown.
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
  carregarPreferenciaImpressao();
  // Returning here keeps the button visibility chosen by gerenciarNFe and skips the contingency
  // set-up.
  if (importada) {
    GroupBoxEdoc->SetVisible(false);
    return;
  }
  // Offered only on the NF-e tab, for a note whose origin and situation are both A.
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
  // With no current document the answer is false, which leads to the owner-drawn list below.
  vPermiteContigenciaFSDA = doc && permiteContingenciaFSDA(doc->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
  // Owner-drawn when FS-DA is not allowed, so that the disabled item can be drawn greyed.
  comboModo->SetStyle(vPermiteContigenciaFSDA ? csDropDownList : csOwnerDrawFixed);
}
