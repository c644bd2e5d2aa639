// The trip tab's CT-e: their billing undone in the database, one block each, and the
// observations of a CT-e still in typing.
#include <memory>
#include <vector>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_eDocObservacao.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

using namespace nativo::comum;

namespace {
// Runs the statement again with the parameters it already holds, so the grid shows the state the
// database blocks left behind.
void ReabrirNativoViagem(TQuery* q) {
  q->Close();
  q->Open();
}
}  // namespace


void TF_eDoc_Nativo::btnDesfazerFaturamentoCTeClick(TObject*) {
  VerificaPermissaoCTe();
  TQuery* sel = selecionarCTe();
  verificaSelecaoFaturamento(sel);
  if (MessageDlg(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), mtConfirmation, mbYesNo) != mrYes)
    return;
  habilitaBotoes(false, false);
  // Read before the loop below moves the cursor: the current row's trip, or 0 for an empty grid,
  // goes with each ticked CT-e.
  const int viagem = Vazia(Q_Viagem) ? 0 : Q_Viagem->FieldByName(QStringLiteral("ID_CTE_VIAGEM"))->AsInteger();
  std::vector<int> ctes;
  // Gathers the ids before any billing is undone: rows with SEL 1, 0, 1 give two calls.
  for (Q_Viagem->First(); !Q_Viagem->Eof(); Q_Viagem->Next())
    if (Texto(Q_Viagem, "SEL") == u"1") ctes.push_back(Q_Viagem->FieldByName(QStringLiteral("ID_CTE"))->AsInteger());
  try {
    // Each CT-e in its own block: the ones before a failure stay undone.
    for (int cte : ctes) desfazerFaturamentoCTe(viagem, cte);
  } catch (...) {
    // If the second of three CT-e fails, the third is not tried; the buttons and ticks come back
    // and the error goes on to the caller, past the closing message and the reopening.
    habilitaBotoes(true, true);
    remarcaSelecaoCTe(sel);
    throw;
  }
  MessageDlg(QStringLiteral("Processamento Concluído!"), mtInformation, mbOK);
  ReabrirNativoViagem(Q_Viagem);
  habilitaBotoes(true, true);
}

// The block commits by itself, so a caller cannot roll it back. IdViagem counts just on the trip
// route; the shipping list's block passes a literal 0.
void TF_eDoc_Nativo::desfazerFaturamentoCTe(int IdViagem, int IdCTe) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  // The trip tab shows a shipping list's CT-e when the list's trips were found.
  const bool doRomaneio = Q_VerificaFat_NFe_CTe->Active() && !Q_VerificaFat_NFe_CTe->IsEmpty();
  q.SQL().SetText(doRomaneio ? QStringLiteral("BEGIN tavro_fis.pkg_cte.DESFATURAR_CTE_ROMANEIO(0, :p_id_cte); commit; END;")
                             : QStringLiteral("BEGIN tavro_fis.pkg_cte.DESFATURAR_CTE(:p_id_viagem, :p_id_cte); commit; END;"));
  // The shipping list's block has no :p_id_viagem, so the parameter is set just for the other
  // text.
  if (!doRomaneio) q.ParamByName(QStringLiteral("p_id_viagem")).SetAsInteger(IdViagem);
  q.ParamByName(QStringLiteral("p_id_cte")).SetAsInteger(IdCTe);
  q.ExecSQL();
}

// One row outside "D" stops the whole selection through Abort. On success the cursor is back on
// the first row, which the caller reads next.
void TF_eDoc_Nativo::verificaSelecaoObservacoesCTe(TQuery* Selecao) {
  Selecao->First();
  if (Selecao->IsEmpty()) {
    MessageDlg(QStringLiteral("Selecione um conhecimento para prosseguir!"), mtWarning, mbOK);
    Abort();
  }
  for (; !Selecao->Eof(); Selecao->Next())
    if (Texto(Selecao, "SITUACAO") != u"D") {
      MessageDlg(QStringLiteral("Somente é permitido alterar observações de conhecimento de transporte em digitaçao!"), mtWarning,
                 mbOK);
      Abort();
    }
  Selecao->First();
}

// Opens the editor for the first selected CT-e, even when several are ticked.
void TF_eDoc_Nativo::btnObservacoesViagemClick(TObject*) {
  TQuery* sel = selecionarCTe();
  verificaSelecaoObservacoesCTe(sel);
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT 'ct' TIPO, C.OBSERVACOES_GERAIS OBSERVACOES FROM TAVRO_FIS.CTE C WHERE C.ID_CTE = :ID_CTE"));
  q.SetCachedUpdates(true);  // the editor writes the text itself
  q.ParamByName(QStringLiteral("ID_CTE")).SetValue(sel->FieldByName(QStringLiteral("ID_CTE"))->Value());
  q.Open();
  TDataSource fonte;
  fonte.SetDataSet(&q);
  // Declared after q and fonte, the editor is destroyed before them, so its data source stays
  // valid throughout.
  std::unique_ptr<TF_eDocObservacao> editor(new TF_eDocObservacao(this));
  editor->prc_set_situacaoDocumento(Texto(sel, "SITUACAO"));
  editor->prc_set_tipoObservacao(Texto(&q, "TIPO"));
  editor->prc_set_database(&q.Database());
  editor->prc_set_dsObservacoes(&fonte);
  editor->prc_set_telaEdoc(this);
  editor->ShowModal();
}
