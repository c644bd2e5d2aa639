/*
 * Edits one row of a query lent by the caller, in a modal form whose saving depends on the user's
 * rights. An opening method stores the query in MainTable and, for a new or changed row, reads the
 * rights, puts the row in insert or edit state and runs the form. The buttons flush the focused
 * control and then call Grava, which raises on failure, so the step after it is not reached.
 * Without the update right, AlteraRegistro only arms the SaveObjects flags, and FormActivate does
 * the locking.
 */
#include "module/framework/C_DetailGrid5.h"

#include "module/framework/U_TextoSQL.h"
#include "module/framework/C_DetailGrid_p.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

TF_DetailGrid5::TF_DetailGrid5(TComponent* AOwner) : TForm(AOwner) {
  detailgrid::Build(*this, *this,
                    {QStringLiteral("Gravar e inserir um registro"), QStringLiteral("Gravar e fechar a tela"),
                     QStringLiteral("Fechar a janela"), ShortCut(VK_RETURN, 0)});
  SavedObjects.resize(513);
  // Build must come first, because Wire dereferences the buttons and menu items. The handlers are
  // virtual, so a descendant's override is the one that runs.
  detailgrid::Wire(*this);
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::ShowAndCancel() { detailgrid::ShowAndCancel(*this, MainTable); }

void TF_DetailGrid5::NovoRegistro(TQuery*& MTable) {
  MainTable = MTable;
  detailgrid::ReadRights(NO_Insert, NO_Update, NO_Delete);
  detailgrid::UndoReadOnlyPass(*this, SavedObjects, SavedObjectsCount);
  // A zero count marks the saved entries as given back; AlteraRegistro tests it before taking the
  // show handler from entry 0.
  SavedObjectsCount = 0;
  SaveObjectsNow = false;
  SaveObjectsIns = false;
  SaveObjectsUpd = false;
  SaveObjectsDel = false;
  Novo();
  ShowAndCancel();
}

void TF_DetailGrid5::AlteraRegistro(TQuery*& MTable) {
  MainTable = MTable;
  detailgrid::ReadRights(NO_Insert, NO_Update, NO_Delete);
  // An opening that stays read-only skips the undo below, so the show handler taken by an earlier
  // pass is put back here.
  if (!OnShow && SavedObjectsCount > 0) OnShow = SavedObjects[0].OnShow;
  // The rights are read per opening: one that may save gives back what an earlier read-only one took.
  if (!NO_Update) {
    detailgrid::UndoReadOnlyPass(*this, SavedObjects, SavedObjectsCount);
    SavedObjectsCount = 0;
  }
  // Copies, because FormActivate clears these after one use while FormClose still needs NO_Update.
  SaveObjectsNow = NO_Update;
  SaveObjectsIns = NO_Insert;
  SaveObjectsUpd = NO_Update;
  SaveObjectsDel = NO_Delete;
  Altera();
  ShowAndCancel();
}

void TF_DetailGrid5::ExcluiRegistro(TQuery*& MTable, bool Pergunta, int Retorno) {
  if (Pergunta) Retorno = MessageDlg(detailgrid::Translated(0), mtConfirmation, mbYesNo);
  // Leaving before the assignment keeps MainTable on its previous query when the answer is no.
  if (Retorno != mrYes) return;
  MainTable = MTable;
  detailgrid::Delete(*MainTable, OnCommit, [this] { Cancela(); });
}

void TF_DetailGrid5::ConsultaRegistro(TQuery*& MTable) {
  MainTable = MTable;
  detailgrid::ShowWithoutSaving(*this, *this, true);
}

void TF_DetailGrid5::Novo() { MainTable->Insert(); }

void TF_DetailGrid5::Altera() { MainTable->Edit(); }

void TF_DetailGrid5::Grava() {
  detailgrid::Save(*MainTable, OnCommit, [this] { Altera(); });
}

void TF_DetailGrid5::Cancela() { MainTable->CancelUpdates(); }

void TF_DetailGrid5::ExecutaOnExit() { detailgrid::RunPendingExit(*this, true); }

void TF_DetailGrid5::CliqueTitulo(TColumn* Column) {
  if (!Column || !Column->Grid()) return;
  auto* query = dynamic_cast<TQuery*>(Column->Grid()->DataSet());
  if (!query) return;
  // Closing the query rebuilds the grid's columns: the name is taken first.
  QString field = Column->FieldName();
  // The name goes inside double quotes, so a quote within it is doubled: a"b becomes "a""b".
  field.replace(QLatin1String("\""), QLatin1String("\"\""));
  Screen->SetCursor(crHourGlass);
  try {
    TStringList& sql = query->SQL();
    const int marker = textosql::UltimaLinha(sql, QStringLiteral("/* Clausula ORDER BY */"), 1);
    query->Close();
    if (marker >= 0) {
      while (sql.Count() > marker) sql.Delete(sql.Count() - 1);
    } else {
      sql.Add(QStringLiteral("/* Clausula WHERE */"));
    }
    sql.Add(QStringLiteral("/* Clausula ORDER BY */"));
    sql.Add(QStringLiteral("ORDER BY \"") + field + QLatin1Char('"'));
    query->Open();
  } catch (...) {
    Screen->SetCursor(crDefault);
    throw;
  }
  Screen->SetCursor(crDefault);
}

void TF_DetailGrid5::B_NovoClick(TObject* Sender) {
  // The exit handler may still change the row, so it runs before the post.
  ExecutaOnExit();
  Grava();
  Novo();
  // Runs the show handler again so the new row starts at the first field; a read-only pass may
  // have emptied it.
  if (OnShow) OnShow(Sender);
}

void TF_DetailGrid5::B_GravaClick(TObject* /*Sender*/) {
  ExecutaOnExit();
  Grava();
  Close();
}

void TF_DetailGrid5::B_SairClick(TObject* /*Sender*/) { Close(); }
void TF_DetailGrid5::Novo1Click(TObject* /*Sender*/) { B_Novo->Click(); }
void TF_DetailGrid5::Grava1Click(TObject* /*Sender*/) { B_Grava->Click(); }
void TF_DetailGrid5::Sair1Click(TObject* /*Sender*/) { B_Sair->Click(); }

void TF_DetailGrid5::FormCreate(TObject* /*Sender*/) {
  // Empty handlers stand in until the owner assigns its own, which must happen after this event or
  // they are overwritten.
  OnCommit = [](int) {};
  OnCancel = [] {};
  FirstTabField = ActiveControl();
}

void TF_DetailGrid5::FormShow(TObject* /*Sender*/) {
  if (FirstTabField && FirstTabField->CanFocus()) FirstTabField->SetFocus();
}

void TF_DetailGrid5::FormActivate(TObject* /*Sender*/) {
  if (!SaveObjectsNow) return;
  detailgrid::ReadOnlyPass(*this, SavedObjects, SavedObjectsCount, B_Sair, Sair1, [this] {
    // In a read-only opening the item-grid menu follows the other rights.
    if (!SaveObjectsIns) Adiciona1->SetEnabled(true);
    if (!SaveObjectsUpd) Modifica1->SetEnabled(true);
    if (!SaveObjectsDel) Exclui1->SetEnabled(true);
  });
  // Disarmed after one pass; activating the form again would otherwise save the already disabled
  // states as the ones to restore.
  SaveObjectsNow = false;
  SaveObjectsIns = false;
  SaveObjectsUpd = false;
  SaveObjectsDel = false;
}

void TF_DetailGrid5::FormClose(TObject* /*Sender*/, TCloseAction& Action) {
  if (!MainTable || NO_Update) return;
  // Lets the value still being typed reach the row before the closing question looks for changes.
  if (MainTable->State() == dsInsert || MainTable->State() == dsEdit) ExecutaOnExit();
  if (!detailgrid::ClosingQuestion(*MainTable, detailgrid::Translated(1), [this] { Grava(); },
                                   [this] { Cancela(); }))
    Action = caNone;
}

void TF_DetailGrid5::FormKeyPress(TObject* /*Sender*/, char16_t& Key) { detailgrid::EnterKey(*this, Key); }
