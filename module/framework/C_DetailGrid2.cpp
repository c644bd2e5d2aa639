/*
 * Gives edit forms for one record their window pieces, their save and delete transactions and a
 * reversible read-only state. The free functions in `detailgrid` do the work on a form and a query
 * passed in; TF_DetailGrid2 supplies its own members and handlers to them. A caller opens the form
 * through one of the `...Registro` methods, which first stores the query in MainTable, since the
 * later steps work on it. Edits stay in the query's cache until `Save` applies them within a
 * transaction. The read-only state is only requested at opening and is applied when the form
 * becomes active.
 */
#include "module/framework/C_DetailGrid2.h"

#include "module/framework/C_DetailGrid_p.h"
#include "module/framework/C_EntryGrid2.h"
#include "module/framework/C_BarraFerramentas.h"
#include "module/framework/C_Print_Form_p.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <exception>
#include <utility>

namespace detailgrid {

namespace {

// Runs `work`; when it raises, `undo` runs (its own errors dropped) and the first error goes on.
template <class Work, class Undo>
void OrUndo(Work&& work, Undo&& undo) {
  // On success `undo` does not run, so callers that need the clean-up in both cases call it once
  // more themselves after this returns.
  try {
    work();
  } catch (...) {
    const std::exception_ptr first = std::current_exception();
    try {
      undo();
    } catch (...) {
    }
    std::rethrow_exception(first);
  }
}

}  // namespace

void Build(TForm& form, TDetailGridParts& p, const Hints& hints) {
  // Lets the form see keys before the focused control does, which `EnterKey` needs to turn Enter
  // into navigation.
  form.SetKeyPreview(true);
  form.SetPosition(poScreenCenter);
  form.SetBorderStyle(bsSingle);

  p.PopupMenu1 = new TPopupMenu(&form);
  p.PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  p.Novo1 = barra::Item(&form, p.PopupMenu1, "Novo1", QStringLiteral("&Novo"), ShortCut(VK_INSERT, 0));
  p.Grava1 = barra::Item(&form, p.PopupMenu1, "Grava1", QStringLiteral("&Grava"), ShortCut('S', ssCtrl));
  p.N1 = barra::Item(&form, p.PopupMenu1, "N1", QStringLiteral("-"), scNone);
  p.Sair1 = barra::Item(&form, p.PopupMenu1, "Sair1", QStringLiteral("&Sair"), ShortCut(VK_ESCAPE, 0));
  form.SetPopupMenu(p.PopupMenu1);

  // Descendants attach this one to their item grids.
  p.PopupMenu2 = new TPopupMenu(&form);
  p.PopupMenu2->SetName(QStringLiteral("PopupMenu2"));
  p.Adiciona1 = barra::Item(&form, p.PopupMenu2, "Adiciona1", QStringLiteral("&Adiciona"), ShortCut(VK_INSERT, 0));
  p.Modifica1 = barra::Item(&form, p.PopupMenu2, "Modifica1", QStringLiteral("&Modifica"), hints.modifica);
  p.Exclui1 = barra::Item(&form, p.PopupMenu2, "Exclui1", QStringLiteral("&Exclui"), ShortCut(VK_DELETE, ssCtrl));

  p.Panel_ToolBar = barra::Painel(&form, 37);
  p.ToolBar1 = barra::Barra(&form, p.Panel_ToolBar, alTop, 30, 26, true);

  p.B_Novo = barra::Botao(&form, p.ToolBar1, "B_Novo", QStringLiteral("&Novo"), hints.novo, false);
  p.B_Grava = barra::Botao(&form, p.ToolBar1, "B_Grava", QStringLiteral("&Grava"), hints.grava, false);
  p.B_Sair = barra::Botao(&form, p.ToolBar1, "B_Sair", QStringLiteral("&Sair"), hints.sair, false);
  // Comes last, once the bar holds its buttons, because they were made without a size of their
  // own.
  p.ToolBar1->Arrange();
}

void ReadRights(bool& noInsert, bool& noUpdate, bool& noDelete) {
  const ordemtitulo::Direitos d = ordemtitulo::LeDireitos();
  noInsert = d.NoInsert;
  noUpdate = d.NoUpdate;
  noDelete = d.NoDelete;
}

void UndoReadOnlyPass(TForm& form, const TSavedObjects& saved, int count) {
  // Works from the first `count` entries, so 0 changes nothing. The saved objects must still
  // exist, and the caller resets the count afterwards.
  for (int i = 0; i < count && i < int(saved.size()); ++i) {
    const TSavedObject& s = saved[size_t(i)];
    if (i == 0) {
      // Entry 0 always belongs to the form's own show handler; the components start at 1.
      form.OnShow = s.OnShow;
      continue;
    }
    if (s.SavedClass == QLatin1String("TSpeedButton")) {
      if (auto* b = dynamic_cast<TSpeedButton*>(s.SavedObject)) b->SetEnabled(s.Enabled);
    } else if (s.SavedClass == QLatin1String("TMenuItem")) {
      if (auto* m = dynamic_cast<TMenuItem*>(s.SavedObject)) m->SetEnabled(s.Enabled);
    } else if (s.SavedClass == QLatin1String("TDBGrid")) {
      if (auto* g = dynamic_cast<TDBGrid*>(s.SavedObject)) g->SetReadOnly(s.ReadOnly);
    }
  }
}

// Saves the state of the form's speed buttons, menu items and grids, then disables them or makes
// them read-only. The kept button and item are skipped so that the form can still be closed. With
// just the pieces from `Build`, and B_Sair and Sair1 kept, the entries are OnShow, two buttons and
// six menu items, so `count` ends at 9.
void ReadOnlyPass(TForm& form, TSavedObjects& saved, int& count, const TSpeedButton* keepButton,
                  const TMenuItem* keepItem, const std::function<void()>& afterMenuItem) {
  if (!form.Visible()) form.Show();
  // A pass still in force holds the states to give back: start from them, not from the disabled ones.
  if (count > 0) UndoReadOnlyPass(form, saved, count);
  auto entry = [&]() -> TSavedObject& {
    // Growing the list can move its entries, so a returned reference is good only until the next
    // `entry()` call.
    if (int(saved.size()) <= count) saved.resize(size_t(count) + 1);
    TSavedObject& s = saved[size_t(count)];
    // Slots are reused between passes; clearing one drops what an earlier pass left in it.
    s = TSavedObject{};
    ++count;
    return s;
  };
  count = 0;
  TSavedObject& first = entry();
  first.OnShow = std::move(form.OnShow);
  // Cleared explicitly because a moved-from handler need not be empty, and other methods test
  // OnShow for being set.
  form.OnShow = nullptr;
  for (int i = 0; i < form.ComponentCount(); ++i) {
    TComponent* c = form.Components(i);
    // The saved class is the kind the restore knows, also for a descendant's subclass.
    if (auto* b = dynamic_cast<TSpeedButton*>(c)) {
      if (b == keepButton) continue;
      TSavedObject& s = entry();
      s.SavedObject = b;
      s.SavedClass = QStringLiteral("TSpeedButton");
      s.Enabled = b->Enabled();
      b->SetEnabled(false);
    } else if (auto* m = dynamic_cast<TMenuItem*>(c)) {
      if (m == keepItem) continue;
      TSavedObject& s = entry();
      s.SavedObject = m;
      s.SavedClass = QStringLiteral("TMenuItem");
      s.Enabled = m->Enabled();
      m->SetEnabled(false);
      if (afterMenuItem) afterMenuItem();
    } else if (auto* g = dynamic_cast<TDBGrid*>(c)) {
      TSavedObject& s = entry();
      s.SavedObject = g;
      s.SavedClass = QStringLiteral("TDBGrid");
      s.ReadOnly = g->ReadOnly();
      g->SetReadOnly(true);
    }
  }
}

void Save(TQuery& table, const TCommitEvent& onCommit, const std::function<void()>& backToEdit) {
  TDatabase& db = table.Database();
  // A transaction the caller already opened is joined, and it is also ended here, by the commit or
  // the rollback.
  if (!db.InTransaction()) db.StartTransaction();
  OrUndo(
      [&] {
        // A row the owner already posted has nothing left to post; its cache still goes out.
        if (table.State() == dsEdit || table.State() == dsInsert) table.Post();
        table.ApplyUpdates();
        // Runs after the rows are sent but before the commit, so an error raised by the handler
        // undoes the rows too. The argument is 0 for a save and 1 for a deletion.
        if (onCommit) onCommit(0);
        if (db.InTransaction()) db.Commit();
      },
      [&] {
        // The rollback leaves the cached changes in place, so `backToEdit` can return the user to
        // the typed data before the error goes on.
        if (db.InTransaction()) db.Rollback();
        backToEdit();
      });
  // Clears the cache only after the database has committed; on an error this line is not reached.
  table.CommitUpdates();
}

// Same order as `Save`, but the row is deleted first and a failure calls `cancel`, which should
// bring the row back from the cache.
void Delete(TQuery& table, const TCommitEvent& onCommit, const std::function<void()>& cancel) {
  TDatabase& db = table.Database();
  if (!db.InTransaction()) db.StartTransaction();
  OrUndo(
      [&] {
        table.Delete();
        table.ApplyUpdates();
        if (onCommit) onCommit(1);
        if (db.InTransaction()) db.Commit();
      },
      [&] {
        if (db.InTransaction()) db.Rollback();
        cancel();
      });
  table.CommitUpdates();
}

bool ClosingQuestion(TQuery& table, const QString& text, const std::function<void()>& save,
                     const std::function<void()>& cancel) {
  // True means the form may close. Without cached updates, or with nothing changed, no question is
  // asked.
  if (!table.CachedUpdates() || !(table.UpdatesPending() || DadosAlterados(&table))) return true;
  switch (MessageDlg(text, mtConfirmation, mbYesNoCancel)) {
    // An error while saving passes to the caller instead of returning true.
    case mrYes: save(); return true;
    case mrNo: cancel(); return true;
    // Cancel, or dismissing the question, keeps the form open with its data untouched.
    default: return false;
  }
}

// Makes the focused control finish its edit as if the user had left it, then returns the focus.
// With `anyControl` false only a TDBEdit is treated this way; with true the others lose the focus
// as well, but no handler is called by hand for them.
void RunPendingExit(TForm& form, bool anyControl) {
  TWinControl* active = form.ActiveControl();
  if (!active) return;
  auto* edit = dynamic_cast<TDBEdit*>(active);
  if (!edit && !anyControl) return;
  // Detached, the data edit's handler does not run when the focus leaves: it runs once here.
  TNotifyEvent handler;
  if (edit) handler = std::exchange(edit->OnExit, nullptr);
  auto giveBack = [&] {
    // The handler goes back on before the focus does, so the next real exit finds it again.
    if (edit) edit->OnExit = handler;
    if (active->CanFocus()) active->SetFocus();
  };
  OrUndo(
      [&] {
        form.SetActiveControl(nullptr);
        if (handler) handler(edit);
      },
      giveBack);
  // Needed on the normal path too, since `OrUndo` runs `giveBack` only after an error.
  giveBack();
}

void EnterKey(TForm& form, char16_t& key) { printform::EnterNavigation(form, key, true); }

QString Translated(int ids) {
  static const char* const texts[2][3] = {
      {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"},
      {"Dados alterados. Deseja gravar o registro?", "Desea gravar el registro?", "Do you save record?"}};
  // Row 1 is the save question, and any other `ids` gives the delete question. The language counts
  // from 1 and must be 1 to 3: `ids` 1 with language 2 reads texts[1][1], "Desea gravar el
  // registro?".
  return QString::fromUtf8(texts[ids == 1 ? 1 : 0][IdiomaAtivo() - 1]);
}

void ShowWithoutSaving(TForm& form, const TDetailGridParts& p, bool keepStates) {
  // The states are read before the four are disabled. With `keepStates` false they come back
  // enabled, whatever they were before.
  const bool grava = keepStates ? p.B_Grava->Enabled() : true, novo = keepStates ? p.B_Novo->Enabled() : true;
  const bool grava1 = keepStates ? p.Grava1->Enabled() : true, novo1 = keepStates ? p.Novo1->Enabled() : true;
  p.B_Grava->SetEnabled(false);
  p.B_Novo->SetEnabled(false);
  p.Grava1->SetEnabled(false);
  p.Novo1->SetEnabled(false);
  auto restore = [&] {
    p.B_Grava->SetEnabled(grava);
    p.B_Novo->SetEnabled(novo);
    p.Grava1->SetEnabled(grava1);
    p.Novo1->SetEnabled(novo1);
  };
  OrUndo([&] { form.ShowModal(); }, restore);
  restore();
}

void ShowAndCancel(TForm& form, TQuery* table) {
  auto cancelLeftover = [table] {
    // A row still in insert or edit when the window closes was not saved. Cancelling it keeps the
    // caller's query from staying in that state; `table` may be null.
    if (table && (table->State() == dsInsert || table->State() == dsEdit)) table->Cancel();
  };
  OrUndo([&] { form.ShowModal(); }, cancelLeftover);
  cancelLeftover();
}

}  // namespace detailgrid

// ---------------------------------------------------------------- TF_DetailGrid2

TF_DetailGrid2::TF_DetailGrid2(TComponent* AOwner) : TForm(AOwner) {
  detailgrid::Build(*this, *this,
                    {QStringLiteral("Grava e insere um novo registro"), QStringLiteral("Grava e fecha a tela"),
                     QStringLiteral("Fechar a tela"), ShortCut(VK_RETURN, ssAlt)});
  // Room made in advance; `ReadOnlyPass` enlarges the list if a form needs more.
  SavedObjects.resize(513);
  detailgrid::Wire(*this);
}

TF_DetailGrid2::~TF_DetailGrid2() = default;

void TF_DetailGrid2::ShowAndCancel() { detailgrid::ShowAndCancel(*this, MainTable); }

void TF_DetailGrid2::NovoRegistro(TQuery*& MTable) {
  MainTable = MTable;
  detailgrid::ReadRights(NO_Insert, NO_Update, NO_Delete);
  // A form locked by an earlier opening must be usable for a new record, so its controls get their
  // states back and no new pass is requested.
  detailgrid::UndoReadOnlyPass(*this, SavedObjects, SavedObjectsCount);
  SavedObjectsCount = 0;
  SaveObjectsNow = false;
  Novo();
  ShowAndCancel();
}

void TF_DetailGrid2::AlteraRegistro(TQuery*& MTable) {
  MainTable = MTable;
  detailgrid::ReadRights(NO_Insert, NO_Update, NO_Delete);
  // The read-only pass takes OnShow away; without this a form opened again while still locked
  // would skip its show handler.
  if (!OnShow && SavedObjectsCount > 0) OnShow = SavedObjects[0].OnShow;
  // The rights are read per opening: one that may save gives back what an earlier read-only one took.
  if (!NO_Update) {
    detailgrid::UndoReadOnlyPass(*this, SavedObjects, SavedObjectsCount);
    SavedObjectsCount = 0;
  }
  // Only a request: the pass waits for `FormActivate`, when the form is already on screen.
  SaveObjectsNow = NO_Update;
  Altera();
  ShowAndCancel();
}

void TF_DetailGrid2::ExcluiRegistro(TQuery*& MTable) {
  // Answering anything but yes leaves both the record and MainTable as they were.
  if (MessageDlg(QStringLiteral("Deseja excluir registro?"), mtConfirmation, mbYesNo) != mrYes) return;
  MainTable = MTable;
  detailgrid::Delete(*MainTable, OnCommit, [this] { Cancela(); });
}

void TF_DetailGrid2::ConsultaRegistro(TQuery*& MTable) {
  MainTable = MTable;
  // The record is shown as it stands, without being put into edit.
  detailgrid::ShowWithoutSaving(*this, *this, false);
}

void TF_DetailGrid2::Novo() { MainTable->Insert(); }

void TF_DetailGrid2::Altera() { MainTable->Edit(); }

void TF_DetailGrid2::Grava() {
  // Comes first so that the focused field's value and its exit handler take effect before the row
  // is posted.
  ExecutaOnExit();
  detailgrid::Save(*MainTable, OnCommit, [this] { Altera(); });
}

// Drops the cached changes of the whole query, not just those of the current row.
void TF_DetailGrid2::Cancela() { MainTable->CancelUpdates(); }

void TF_DetailGrid2::ExecutaOnExit() { detailgrid::RunPendingExit(*this, false); }

void TF_DetailGrid2::B_NovoClick(TObject* Sender) {
  // If saving raises, the lines below do not run and the user stays on the same record.
  Grava();
  Novo();
  // Prepares the form for the new record as on opening.
  if (OnShow) OnShow(Sender);
}

void TF_DetailGrid2::B_GravaClick(TObject* /*Sender*/) {
  // A failed save raises, so the window closes only when the record has been stored.
  Grava();
  Close();
}

void TF_DetailGrid2::B_SairClick(TObject* /*Sender*/) { Close(); }
void TF_DetailGrid2::Novo1Click(TObject* /*Sender*/) { B_Novo->Click(); }
void TF_DetailGrid2::Grava1Click(TObject* /*Sender*/) { B_Grava->Click(); }
void TF_DetailGrid2::Sair1Click(TObject* /*Sender*/) { B_Sair->Click(); }

void TF_DetailGrid2::FormCreate(TObject* /*Sender*/) {
  OnCommit = [](int) {};
  OnCancel = [] {};
  SavedObjectsCount = 0;
}

void TF_DetailGrid2::FormShow(TObject* /*Sender*/) {
  // With no first field, or a disabled one, the focus stays where the form puts it.
  if (!FirstTabField || !FirstTabField->Enabled()) return;
  try {
    FirstTabField->SetFocus();
  } catch (...) {
    // A field that cannot take the focus now just leaves it where the form puts it.
  }
}

void TF_DetailGrid2::FormActivate(TObject* /*Sender*/) {
  if (!SaveObjectsNow) return;
  detailgrid::ReadOnlyPass(*this, SavedObjects, SavedObjectsCount, B_Sair, Sair1, nullptr);
  // A form can be activated again while open, for instance after a dialog; clearing the request
  // keeps the pass to one per opening.
  SaveObjectsNow = false;
}

void TF_DetailGrid2::FormClose(TObject* /*Sender*/, TCloseAction& Action) {
  // Without a query or without the right to change it there is nothing to save, so the form closes
  // with no question.
  if (!MainTable || NO_Update) return;
  // Text still in the focused edit counts as typed: without it the question would not be asked.
  if (auto* edit = dynamic_cast<TDataAware*>(ActiveControl())) edit->UpdateRecord();
  if (!detailgrid::ClosingQuestion(*MainTable, QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                                   [this] { Grava(); }, [this] { Cancela(); }))
    Action = caNone;
}

void TF_DetailGrid2::FormKeyPress(TObject* /*Sender*/, char16_t& Key) { detailgrid::EnterKey(*this, Key); }
