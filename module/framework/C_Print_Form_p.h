#pragma once
// What both print bases share: the binding of their handlers, the guard around their two
// buttons and Enter as the next-field key.
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace printform {

// Runs the kept handler unless one is already running; the pending edit of the active
// control is completed first. The flag is cleared also when the handler fails.
inline void RunGuarded(TForm& form, bool& running, const TNotifyEvent& handler, TObject* sender) {
  form.SetActiveControl(nullptr);
  if (running) return;
  running = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{running};
  if (handler) handler(sender);
}

// Binds the show, print and exit buttons and the form's events to the screen's handlers.
template <class Form>
void Wire(Form& f) {
  f.B_Visualiza->OnClick = [&f](TObject* s) { f.B_VisualizaClick(s); };
  f.B_Imprime->OnClick = [&f](TObject* s) { f.B_ImprimeClick(s); };
  f.B_Sair->OnClick = [&f](TObject* s) { f.B_SairClick(s); };
  f.OnCreate = [&f](TObject* s) { f.FormCreate(s); };
  f.OnShow = [&f](TObject* s) { f.FormShow(s); };
  f.OnKeyPress = [&f](TObject* s, char16_t& k) { f.FormKeyPress(s, k); };
}

// Keeps what the two buttons do now (the descendant's handlers) and puts the guard in front.
template <class Form>
void GuardButtons(Form& f) {
  Application->ProcessMessages();
  f.EventoVisualizaFilho = f.B_Visualiza->OnClick;
  f.EventoImprimeFilho = f.B_Imprime->OnClick;
  f.B_Visualiza->OnClick = [&f](TObject* s) { RunGuarded(f, f.BotaoClicado, f.EventoVisualizaFilho, s); };
  f.B_Imprime->OnClick = [&f](TObject* s) { RunGuarded(f, f.BotaoClicado, f.EventoImprimeFilho, s); };
  f.BotaoClicado = false;
}

inline void EnterNavigation(TForm& form, char16_t& key, bool memoKeepsEnter) {
  if (key != 13) return;
  TWinControl* active = form.ActiveControl();
  if (auto* grid = dynamic_cast<TDBGrid*>(active)) {
    const int next = grid->SelectedIndex() + 1;
    grid->SetSelectedIndex(next < grid->Columns()->Count() ? next : 0);
    return;
  }
  if (memoKeepsEnter && dynamic_cast<TCustomMemo*>(active)) return;
  key = 0;
  form.SelectNext(active, true, true);
}

}  // namespace printform
