#pragma once
// What the two record-editor bases share: the tool strip and menus, the rights, the
// read-only pass, the save and delete sequences, the closing question and the Enter key.
#include "module/framework/C_DetailGrid2.h"

#include <functional>

namespace detailgrid {

struct Parts {
  TPopupMenu* PopupMenu1;
  TMenuItem* Novo1;
  TMenuItem* Grava1;
  TMenuItem* N1;
  TMenuItem* Sair1;
  TPopupMenu* PopupMenu2;
  TMenuItem* Adiciona1;
  TMenuItem* Modifica1;
  TMenuItem* Exclui1;
  TPanel* Panel_ToolBar;
  TToolBar* ToolBar1;
  TSpeedButton* B_Novo;
  TSpeedButton* B_Grava;
  TSpeedButton* B_Sair;
};

struct Hints {
  QString novo, grava, sair;
  TShortCut modifica;
};

Parts Build(TForm& form, const Hints& hints);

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
