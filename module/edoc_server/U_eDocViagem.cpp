// The trip page's own buttons (undoing a CT-e invoicing, the trip observations), the ticks of
// the CT-e grids, and the action bar of the pages a load or trip brings along (trip, load,
// manifests) each time the user turns to one of them.
#include "module/edoc_server/U_eDoc.h"

#include "module/edoc_control/U_eDocComum.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

using edocbd::Campo;
using edocbd::Vazia;

namespace {

// Abort raises, so nothing after a call to this runs and callers need no return of their own.
void AvisoEdocViagem(const QString& texto) {
  MessageDlg(texto, mtWarning, mbOK);
  Abort();
}

void Exibir(std::initializer_list<TControl*> controles, bool visivel) {
  for (TControl* c : controles) c->SetVisible(visivel);
}

}  // namespace

void TF_eDoc::criarBotoesViagem() {
  // Beside "Averbar Seguro" on the strip above the trip grid.
  auto* faixa = static_cast<TWinControl*>(FindComponent(QStringLiteral("pnlAverbacaoViagem")));
  btnDesfazerFaturamentoCTe =
      edoctela::Botao(this, faixa, "btnDesfazerFaturamentoCTe", QStringLiteral("Desfazer Faturamento"), 132, 4, 150);
  btnObservacoesViagem = edoctela::Botao(this, faixa, "btnObservacoesViagem", QStringLiteral("Observações"), 288, 4, 100);
  btnDesfazerFaturamentoCTe->OnClick = [this](TObject* s) { btnDesfazerFaturamentoCTeClick(s); };
  btnObservacoesViagem->OnClick = [this](TObject* s) { btnObservacoesViagemClick(s); };
  // A click on a row's tick box ticks it first, then comes here.
  cxGridDBTViagem->OnCellClick = [this](TColumn* c) {
    // Only the tick column, matched in any letter case, rebuilds the selection; clicks on other
    // cells are ignored here.
    if (c->FieldName().compare(QLatin1String("SEL"), Qt::CaseInsensitive) == 0) cxGridDBTViagemSelPropertiesEditValueChanged(nullptr);
  };
  cxGridDBTCTeAvulso->OnCellClick = [this](TColumn* c) {
    if (c->FieldName().compare(QLatin1String("SEL"), Qt::CaseInsensitive) == 0)
      cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(nullptr);
  };
}

// ------------------------------------------------------------------------------- action bar

void TF_eDoc::PageControl1Change(TObject*) { ajustarBotoesPagina(); }

// Each page sets its buttons and print label first, then the issuer parameters, and only then
// loads the modes; the trip and manifest pages also ask for the status. A page outside these three
// leaves the bar unchanged.
void TF_eDoc::ajustarBotoesPagina() {
  TTabSheet* pagina = PageControl1->ActivePage();
  if (pagina == TabSheetViagem) {
    if (v_sequencial_romaneio_viagem != 0) habilitaEdoc_Nfe_Cte();
    // An empty trip leaves before the bar is touched, so the buttons of the previous page stay in
    // view.
    if (Vazia(Q_Viagem)) return;
    Exibir({btnComprovante, btnTermoCompromisso, btnEncerra, btnCertificados}, false);
    Exibir({btnDocumentos, btnPreview, btnExporta, btnInutiliza}, true);
    posicionarImpressao(QStringLiteral("DACTE"), false);
    setarParametrosEDoc(Q_Viagem->FieldByName(QStringLiteral("CNPJ"))->Value());
    carregarModosCTe();
    consultarStatusCTe();
  } else if (pagina == TabSheetRomaneio) {
    Exibir({btnEncerra, btnCertificados}, false);
    Exibir({btnComprovante, btnDocumentos, btnTermoCompromisso, btnPreview, btnExporta, btnInutiliza}, true);
    // The load page prints its NF-e.
    posicionarImpressao(QStringLiteral("DANFE"), false);
    setarParametrosEDoc(Null());
    carregarModosNFe();
  } else if (pagina == TabSheetMDFe) {
    // Closed and reopened at each visit, so the list is read afresh from the database.
    if (Q_MDFe->Active()) Q_MDFe->Close();
    Q_MDFe->Open();
    Exibir({btnComprovante, btnDocumentos, btnTermoCompromisso, btnPreview, btnInutiliza, btnCertificados, btnInserirCondutor},
            false);
    Exibir({btnEncerra, btnExporta}, true);
    posicionarImpressao(QStringLiteral("DAMDFE"), true);
    // Here the bar is already arranged before the empty case leaves; only the issuer, the motives,
    // the modes and the status are skipped.
    if (Q_MDFe->IsEmpty()) return;
    setarParametrosEDoc(Q_MDFe->FieldByName(QStringLiteral("EMITENTE_CNPJ"))->Value());
    carregarMotivosContingencia();
    carregarModosMDFe();
    consultarStatusMDFe();
  }
}

void TF_eDoc::posicionarImpressao(const QString& rotulo, bool noLugarDoPreview) {
  lblImpressao->SetCaption(rotulo);
  // Without "Preview" the print button takes its place.
  btnImprime->SetLeft(noLugarDoPreview ? btnPreview->Left() : 8);
  lblImpressao->SetLeft(btnImprime->Left() + 6);
}

// ------------------------------------------------------------------------------- undoing an invoicing

void TF_eDoc::btnDesfazerFaturamentoCTeClick(TObject*) {
  // Permission and selection are checked before the question and before the buttons go off, so an
  // abort in them has nothing to restore.
  VerificaPermissaoCTe();
  TQuery& selecao = *selecionarCTe();
  verificaSelecaoFaturamento(selecao);
  if (MessageDlg(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), mtConfirmation, mbYesNo) != mrYes)
    return;
  habilitaBotoes(false, false);
  // The page's own CT-e (on a load's manager the first non-empty query would be the loads).
  TQuery& pagina = *Q_Viagem;
  try {
    // Each CT-e is undone in a block that commits by itself, so if the third of five fails, the
    // first two stay undone and the last two are not tried.
    for (pagina.First(); !pagina.Eof(); pagina.Next())
      if (Campo(&pagina, "SEL") == QLatin1String("1"))
        desfazerFaturamentoCTe(pagina.FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->AsInteger(),
                               pagina.FieldByName(QStringLiteral("ID_CTE"))->AsInteger());
  } catch (...) {
    // Catches everything, silent aborts included, so the buttons and ticks come back before the
    // error goes on to the caller.
    habilitaBotoes(true, false);
    reselecionarCTe(&selecao);
    throw;
  }
  MessageDlg(QStringLiteral("Processamento Concluído!"), mtInformation, mbOK);
  // The undone CT-e leave the page; the others keep their ticks.
  reselecionarCTe(&selecao);
  habilitaBotoes(true, false);
}

void TF_eDoc::desfazerFaturamentoCTe(int p_id_viagem, int p_id_cte) {
  Q_VerificaFat_NFe_CTe->Close();
  Q_VerificaFat_NFe_CTe->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsInteger(v_sequencial_romaneio_viagem);
  Q_VerificaFat_NFe_CTe->Open();
  // One row for the current romaneio is enough to choose the romaneio procedure, and the answer
  // depends on the trip page's romaneio, not on the CT-e passed in.
  const bool romaneio = !Q_VerificaFat_NFe_CTe->IsEmpty();
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(romaneio ? QStringLiteral("BEGIN\n  TAVRO_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO(0, :p_id_cte);\n  COMMIT;\nEND;")
                           : QStringLiteral("BEGIN\n  TAVRO_FIS.PKG_CTE.DESFATURAR_CTE(:p_id_viagem, :p_id_cte);\n  COMMIT;\nEND;"));
  // The romaneio text has no :p_id_viagem, so the trip is bound only for the other one.
  if (!romaneio) q.ParamByName(QStringLiteral("p_id_viagem")).SetAsInteger(p_id_viagem);
  q.ParamByName(QStringLiteral("p_id_cte")).SetAsInteger(p_id_cte);
  q.ExecSQL();
}

// ------------------------------------------------------------------------------- observations

void TF_eDoc::btnObservacoesViagemClick(TObject*) {
  TQuery& selecao = *selecionarCTe();
  verificaSelecaoObservacaoCTe(selecao);
  // Several CT-e may be selected, but only the first one is opened for editing.
  selecao.First();
  editarObservacoes(Campo(&selecao, "SITUACAO"), Null(), selecao.FieldByName(QStringLiteral("ID_CTE"))->Value(), Null());
}

// All selected CT-e must be in situation "D"; a single other one aborts the whole action. On
// success the cursor is back on the first row.
void TF_eDoc::verificaSelecaoObservacaoCTe(TQuery& query) {
  query.First();
  if (query.IsEmpty()) AvisoEdocViagem(QStringLiteral("Selecione um conhecimento para prosseguir!"));
  for (; !query.Eof(); query.Next())
    if (Campo(&query, "SITUACAO") != QLatin1String("D"))
      AvisoEdocViagem(QStringLiteral("Somente é permitido alterar observações de conhecimento de transporte em digitaçao!"));
  query.First();
}

// ------------------------------------------------------------------------------- ticks

void TF_eDoc::cxGridDBTViagemSelPropertiesEditValueChanged(TObject*) { aplicarMarcacaoCTe(true); }
void TF_eDoc::cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(TObject*) { aplicarMarcacaoCTe(false); }

void TF_eDoc::aplicarMarcacaoCTe(bool viagem) {
  // Key 1 is emptied before it is filled again, or rows unticked since the last click would remain
  // in the selection.
  LimpaClausulaIn(1);
  if (viagem) selecionarCTeViagem();
  else selecionarCTeAvulso();
  Q_CTeSelecionado->Close();
  Q_CTeSelecionado->Open();
  // With several CT-e ticked, the last row of the query alone decides the buttons, both by its
  // species and by the outside-issue flag below.
  Q_CTeSelecionado->Last();
  const QString especie = Campo(Q_CTeSelecionado, "ESPECIE");
  if (especie == QLatin1String("CTe")) {
    habilitaBotoes(true, true);
  } else if (especie == QLatin1String("CT")) {
    // For species "CT" only printing and preview stay enabled; the actions in the list below are
    // switched off.
    for (TButton* b : {btnImprime, btnPreview}) b->SetEnabled(true);
    for (TButton* b : {btnEnvia, btnResolve, btnCancela, btnEncerra, btnReenvia, btnExporta, btnInutiliza, btnDocumentos,
                       btnCertificados})
      b->SetEnabled(false);
    btnTermoCompromisso->SetVisible(false);
  } else {
    habilitaBotoes(false, false);
  }
  // Must come after the branches, since the "CT" one turns Cancel off: a document issued outside
  // the system gets it back whatever its species.
  if (Campo(Q_CTeSelecionado, "DOCUMENTO_EMITIDO_FORA_SISTEMA") == QLatin1String("1")) btnCancela->SetEnabled(true);
}
