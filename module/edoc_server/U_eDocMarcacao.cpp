// Ticking the rows of the manager's grids: all, none and the inverse, per page.
#include "module/edoc_server/U_eDoc.h"

#include <QDir>
#include <QRegularExpression>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_DataFaturamento.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/edoc_control/tx2/SQL_TagsNFe.h"
#include "module/edoc_control/tx2/U_FonteNFe.h"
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

namespace {

using edocbd::Campo;
using edocbd::Executa;
using edocbd::PaginaMostrada;
using edocbd::Valor;
using edocbd::Vazia;

}  // namespace

// ------------------------------------------------------------------------------- selection

void TF_eDoc::MarcarGrid(TQuery* q, const QString& campo, int valor, bool reabrir, int limite) {
  // Sets SEL to valor, or inverts it when valor is negative, in two passes: collect the ids, then
  // locate and edit. campo must identify a row uniquely, or an inversion could hit the same row
  // twice. A query that is closed and not to be reopened is left alone.
  if (reabrir) {
    q->Close();
    q->Open();
  }
  if (!q->Active() || q->IsEmpty()) return;
  // The grid's rows in its order (no grouping here: the query's), each found again by its id.
  std::vector<Variant> chaves;
  // A limite of 0 or less takes all rows. The ids are gathered before the first edit, so the
  // writing pass does not depend on where Post leaves the cursor.
  for (q->First(); !q->Eof() && (limite <= 0 || int(chaves.size()) < limite); q->Next())
    chaves.push_back(q->FieldByName(campo)->Value());
  for (const Variant& chave : chaves) {
    if (!q->Locate(campo, chave)) continue;
    TField* sel = q->FieldByName(QStringLiteral("SEL"));
    q->Edit();
    // When inverting, 1 becomes 0 and any other value becomes 1.
    sel->SetAsInteger(valor < 0 ? (sel->AsInteger() == 1 ? 0 : 1) : valor);
    q->Post();
  }
  q->First();
}

void TF_eDoc::marcarOrdemCompra(int valor) {
  MarcarGrid(Q_OrdemCompra, QStringLiteral("ID_NOTA_FISCAL"), valor, true, 0);
}
void TF_eDoc::marcarViagem(int valor) {
  // MarcarGrid would open the query, which needs SQL text; the page's query may not have been
  // given one yet.
  if (Q_Viagem->SQL().Count() == 0) return;
  MarcarGrid(Q_Viagem, QStringLiteral("ID_NOTA_FISCAL"), valor, true, 0);
}
void TF_eDoc::marcarCTe(int valor) {
  if (Q_Cte->SQL().Count() == 0) return;
  MarcarGrid(Q_Cte, QStringLiteral("ID_CTE"), valor, true, 0);
}

// Reopens the query itself, because the row count must be known before the question is asked;
// MarcarGrid therefore gets reabrir false.
void TF_eDoc::marcarRomaneio(int valor) {
  Q_Romaneio->DisableControls();
  struct Reabilita {
    TQuery* q;
    // Runs on an exception as well, so each DisableControls keeps its matching EnableControls.
    ~Reabilita() { q->EnableControls(); }
  } reabilita{Q_Romaneio};
  Q_Romaneio->Close();
  Q_Romaneio->Open();
  int limite = 0;
  // Asked from 51 rows on, and only when ticking. Answering no does not cancel: limite stays 0 and
  // all rows are ticked.
  if (valor == 1 && Q_Romaneio->RecordCount() > 50 &&
      MessageDlg(QStringLiteral("Deseja selecionar apenas as 50 primeiras NFe´s ?"), mtConfirmation, mbYesNo) == mrYes) {
    // MarcarGrid writes only the rows within the limit, so ticks the query brought along must go
    // first. With 120 rows, 120 are set to 0 and then the first 50 to 1.
    for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next()) {
      Q_Romaneio->Edit();
      Q_Romaneio->FieldByName(QStringLiteral("SEL"))->SetAsInteger(0);
      Q_Romaneio->Post();
    }
    limite = 50;
  }
  MarcarGrid(Q_Romaneio, QStringLiteral("ID_NOTA_FISCAL"), valor, false, limite);
}

// Inverting works on the ticks as they stand in the open query, so the inversions pass reabrir
// false.
void TF_eDoc::inverterOrdemCompra() {
  MarcarGrid(Q_OrdemCompra, QStringLiteral("ID_NOTA_FISCAL"), -1, false, 0);
}
void TF_eDoc::inverterViagem() {
  if (!Q_Viagem->Active()) return;
  MarcarGrid(Q_Viagem, QStringLiteral("ID_NOTA_FISCAL"), -1, false, 0);
}
void TF_eDoc::inverterCTe() {
  if (!Q_Cte->Active()) return;
  MarcarGrid(Q_Cte, QStringLiteral("ID_CTE"), -1, false, 0);
}
void TF_eDoc::inverterRomaneio() {
  Q_Romaneio->DisableControls();
  struct Reabilita {
    TQuery* q;
    ~Reabilita() { q->EnableControls(); }
  } reabilita{Q_Romaneio};
  MarcarGrid(Q_Romaneio, QStringLiteral("ID_NOTA_FISCAL"), -1, false, 0);
}

// The first page found showing decides; valor is 1 to tick, 0 to untick and -1 to invert. The
// NFS-e page goes straight to MarcarGrid without reopening, since its ticks live in the query's
// cache and a negative valor is handled there.
void TF_eDoc::Selecionar(int valor) {
  if (PaginaMostrada(TabSheetOrdemCompra)) valor < 0 ? inverterOrdemCompra() : marcarOrdemCompra(valor);
  else if (PaginaMostrada(TabSheetRomaneio)) valor < 0 ? inverterRomaneio() : marcarRomaneio(valor);
  else if (PaginaMostrada(TabSheetViagem)) valor < 0 ? inverterViagem() : marcarViagem(valor);
  else if (PaginaMostrada(TabSheetCTe)) valor < 0 ? inverterCTe() : marcarCTe(valor);
  else if (PaginaMostrada(TabSheetMDFe)) valor < 0 ? inverterSelecaoMDFe() : marcarTodosMDFe(valor);
  else if (PaginaMostrada(TabSheetNFSe)) MarcarGrid(Q_NFSe, QStringLiteral("ID_NOTA_FISCAL"), valor, false, 0);
}

void TF_eDoc::b_SelecionarTodosClick(TObject*) { Selecionar(1); }
void TF_eDoc::b_DesmarcarTodosClick(TObject*) { Selecionar(0); }
void TF_eDoc::b_InverterSelecaoClick(TObject*) { Selecionar(-1); }
