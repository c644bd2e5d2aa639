// Ticking the rows of the manager's grids: all, none or the inverse, page by page.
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

using nativo::comum::CampoNativo;
using nativo::comum::Reabrir;
using nativo::comum::TextoAmbiente;
using nativo::comum::Valor;
using nativo::comum::Vazia;

}  // namespace

// ------------------------------------------------------------------------------- selection

void TF_eDoc_Nativo::MarcarGrade(TDBGrid* grade, TQuery* q, const QString& chave, int Marca, bool reabrir, int limite) {
  // Reopening comes before the rows are counted, so the walk below works on what the query returns
  // now.
  if (reabrir) Reabrir(q);
  // A closed or empty query ends here, before the controls are disabled and with no row written.
  if (!q->Active() || q->IsEmpty()) return;
  // The rows the grid shows, by the document's id: the grid's filter decides. The grid
  // hears of nothing until the walk is over (it would move the cursor off hidden rows).
  std::vector<int> mostradas;
  // Record numbers start at 1. A limite of zero or less means no limit; with 50 and 120 rows
  // shown, the walk stops as soon as 50 numbers are held.
  for (int i = 1; i <= q->RecordCount() && (limite <= 0 || int(mostradas.size()) < limite); ++i)
    if (grade->RowShown(i)) mostradas.push_back(i);
  q->DisableControls();
  // Gives the controls back when the method is left, also when an Edit or a Post raises.
  struct Reabilita {
    TQuery* q;
    ~Reabilita() { q->EnableControls(); }
  } reabilita{q};
  // The record numbers are turned into keys before the first write, so the writing loop does not
  // depend on rows keeping their positions while they are posted.
  std::vector<Variant> chaves;
  for (int i : mostradas) {
    q->SetRecNo(i);
    chaves.push_back(q->FieldByName(chave)->Value());
  }
  for (const Variant& k : chaves) {
    // A key that can no longer be found is passed over, and the rest are still marked.
    if (!q->Locate(chave, k)) continue;
    TField* sel = q->FieldByName(QStringLiteral("SEL"));
    // A negative Marca inverts row by row: "1" becomes 0 and whatever else the field holds becomes
    // 1. Otherwise Marca itself is written, 1 to tick and 0 to untick.
    const int novo = Marca < 0 ? (sel->AsString() == QLatin1String("1") ? 0 : 1) : Marca;
    q->Edit();
    sel->SetAsInteger(novo);
    q->Post();
  }
  // The cursor ends on the first row, not on the one the user had been on.
  q->First();
}

void TF_eDoc_Nativo::marcaTodosOrdemCompra(int Marca) {
  MarcarGrade(DBTVOrdemCompra, Q_OrdemCompra, QStringLiteral("ID_NOTA_FISCAL"), Marca, true, 0);
}
void TF_eDoc_Nativo::marcaTodosViagem(int Marca) {
  // Without SQL text there is nothing for MarcarGrade to reopen, so the call stops before it.
  if (Q_Viagem->SQL().Count() == 0) return;
  MarcarGrade(cxGridDBTViagem, Q_Viagem, QStringLiteral("ID_CTE"), Marca, true, 0);
}
void TF_eDoc_Nativo::marcaTodosCTe(int Marca) {
  MarcarGrade(cxGridDBTCTeAvulso, Q_Cte, QStringLiteral("ID_CTE"), Marca, true, 0);
}
void TF_eDoc_Nativo::marcaTodosMDFe(int Marca) {
  if (Q_MDFe->SQL().Count() == 0) return;
  MarcarGrade(cxGridDBTVMDFe, Q_MDFe, QStringLiteral("ID_MDFE"), Marca, true, 0);
}

void TF_eDoc_Nativo::marcaTodosRomaneio(int Marca) {
  // The controls stay off through the count, the question and the unticking; the pair inside
  // MarcarGrade nests in this one.
  Q_Romaneio->DisableControls();
  struct Reabilita {
    TQuery* q;
    ~Reabilita() { q->EnableControls(); }
  } reabilita{Q_Romaneio};
  // Reopened here because the count needs the current rows, which is why MarcarGrade is told below
  // not to reopen.
  Reabrir(Q_Romaneio);
  int mostradas = 0;
  for (int i = 1; i <= Q_Romaneio->RecordCount(); ++i)
    if (DBTVRomaneio->RowShown(i)) ++mostradas;
  int limite = 0;
  // The question is asked only when ticking and only above 50 shown rows: 50 are ticked without
  // asking, 51 ask. An answer other than Yes leaves limite at 0, and all the shown rows are
  // ticked.
  if (Marca == 1 && mostradas > 50 &&
      MessageDlg(QStringLiteral("Deseja selecionar apenas as 50 primeiras NFe´s ?"), mtConfirmation, mbYesNo) == mrYes) {
    // This walks the whole query, rows hidden by the grid's filter included, so that no earlier
    // tick is left beside the 50 made below.
    for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next()) {
      Q_Romaneio->Edit();
      Q_Romaneio->FieldByName(QStringLiteral("SEL"))->SetAsInteger(0);
      Q_Romaneio->Post();
    }
    limite = 50;
  }
  MarcarGrade(DBTVRomaneio, Q_Romaneio, QStringLiteral("ID_NOTA_FISCAL"), Marca, false, limite);
}

// The inversions do not reopen the query: the inverse is taken from the ticks it holds now.
void TF_eDoc_Nativo::inverteSelecaoOrdemCompra() {
  MarcarGrade(DBTVOrdemCompra, Q_OrdemCompra, QStringLiteral("ID_NOTA_FISCAL"), -1, false, 0);
}
void TF_eDoc_Nativo::inverteSelecaoRomaneio() {
  Q_Romaneio->DisableControls();
  struct Reabilita {
    TQuery* q;
    ~Reabilita() { q->EnableControls(); }
  } reabilita{Q_Romaneio};
  MarcarGrade(DBTVRomaneio, Q_Romaneio, QStringLiteral("ID_NOTA_FISCAL"), -1, false, 0);
}
void TF_eDoc_Nativo::inverteSelecaoViagem() {
  if (Q_Viagem->Active()) MarcarGrade(cxGridDBTViagem, Q_Viagem, QStringLiteral("ID_CTE"), -1, false, 0);
}
void TF_eDoc_Nativo::inverteSelecaoCTe() {
  if (Q_Cte->Active()) MarcarGrade(cxGridDBTCTeAvulso, Q_Cte, QStringLiteral("ID_CTE"), -1, false, 0);
}
void TF_eDoc_Nativo::inverteSelecaoMDFe() {
  if (Q_MDFe->Active()) MarcarGrade(cxGridDBTVMDFe, Q_MDFe, QStringLiteral("ID_MDFE"), -1, false, 0);
}

// Marca is 1 to tick, 0 to untick and -1 to invert. The first visible tab in this order decides
// which grid is handled, and the chain stops there; with none of the five visible nothing happens.
void TF_eDoc_Nativo::Selecionar(int Marca) {
  if (TabSheetOrdemCompra->TabVisible()) Marca < 0 ? inverteSelecaoOrdemCompra() : marcaTodosOrdemCompra(Marca);
  else if (TabSheetRomaneio->TabVisible()) Marca < 0 ? inverteSelecaoRomaneio() : marcaTodosRomaneio(Marca);
  else if (TabSheetViagem->TabVisible()) Marca < 0 ? inverteSelecaoViagem() : marcaTodosViagem(Marca);
  else if (TabSheetCTe->TabVisible()) Marca < 0 ? inverteSelecaoCTe() : marcaTodosCTe(Marca);
  else if (TabSheetMDFe->TabVisible()) Marca < 0 ? inverteSelecaoMDFe() : marcaTodosMDFe(Marca);
}

void TF_eDoc_Nativo::b_SelecionarTodosClick(TObject*) { Selecionar(1); }
void TF_eDoc_Nativo::b_DesmarcarTodosClick(TObject*) { Selecionar(0); }
void TF_eDoc_Nativo::b_InverterSelecaoClick(TObject*) { Selecionar(-1); }
