#pragma once
// What both print bases share: the guard around their two buttons and Enter as the
// next-field key.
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
