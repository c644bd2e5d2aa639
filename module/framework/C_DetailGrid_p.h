#pragma once
// What the two record-editor bases share: the tool strip and menus, the rights, the
// read-only pass, the save and delete sequences, the closing question and the Enter key.
#include "module/framework/C_DetailGrid2.h"

#include <functional>

namespace detailgrid {

struct Hints {
  QString novo, grava, sair;
  TShortCut modifica;
};

// Builds the menus and the tool strip into `parts`.
void Build(TForm& form, TDetailGridParts& parts, const Hints& hints);

// Binds the buttons, the menu items and the form's events to the editor's handlers.
template <class Editor>
void Wire(Editor& f) {
  f.B_Novo->OnClick = [&f](TObject* s) { f.B_NovoClick(s); };
  f.B_Grava->OnClick = [&f](TObject* s) { f.B_GravaClick(s); };
  f.B_Sair->OnClick = [&f](TObject* s) { f.B_SairClick(s); };
  f.Novo1->OnClick = [&f](TObject* s) { f.Novo1Click(s); };
  f.Grava1->OnClick = [&f](TObject* s) { f.Grava1Click(s); };
  f.Sair1->OnClick = [&f](TObject* s) { f.Sair1Click(s); };
  f.OnCreate = [&f](TObject* s) { f.FormCreate(s); };
  f.OnShow = [&f](TObject* s) { f.FormShow(s); };
  f.OnActivate = [&f](TObject* s) { f.FormActivate(s); };
  f.OnClose = [&f](TObject* s, TCloseAction& a) { f.FormClose(s, a); };
  f.OnKeyPress = [&f](TObject* s, char16_t& k) { f.FormKeyPress(s, k); };
}

// Shows the form modally with saving and inserting disabled; afterwards the four are
// enabled again, or given back the states they had when `keepStates`.
void ShowWithoutSaving(TForm& form, const TDetailGridParts& parts, bool keepStates);

// The user's rights on the screen, from the server package.
void ReadRights(bool& noInsert, bool& noUpdate, bool& noDelete);

// Gives back what a read-only pass changed: entry 0 the form's show handler, then each
// control its state.
void UndoReadOnlyPass(TForm& form, const TSavedObjects& saved, int count);
// Disables speed buttons and menu items (but the exit ones) and makes database grids
// read-only, keeping their state in `saved`. `afterMenuItem` runs after each menu item.
void ReadOnlyPass(TForm& form, TSavedObjects& saved, int& count, const TSpeedButton* keepButton,
                  const TMenuItem* keepItem, const std::function<void()>& afterMenuItem);

// Post, apply, OnCommit(0), commit; on failure rollback, `backToEdit`, raise again.
void Save(TQuery& table, const TCommitEvent& onCommit, const std::function<void()>& backToEdit);
// Delete, apply, OnCommit(1), commit; on failure rollback, `cancel`, raise again.
void Delete(TQuery& table, const TCommitEvent& onCommit, const std::function<void()>& cancel);

// The question when the row holds changes. False when the user refused to close.
bool ClosingQuestion(TQuery& table, const QString& text, const std::function<void()>& save,
                     const std::function<void()>& cancel);

// Runs the exit of the focused control once with the focus taken away, then gives the
// focus back. `anyControl` false: only a data edit, whose handler runs detached.
void RunPendingExit(TForm& form, bool anyControl);

// Enter: next grid column (wrapping), nothing in a memo, else the next control.
void EnterKey(TForm& form, char16_t& key);

// The form's translated texts: 0 the delete question, 1 the closing question.
QString Translated(int ids);

// Modal run; afterwards the row is cancelled when still in insert or edit state.
void ShowAndCancel(TForm& form, TQuery* table);

}  // namespace detailgrid
