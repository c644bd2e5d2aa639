/*
 * Implements forms, the screen object and the application object on top of Qt windows and the Qt
 * event loop. A form goes through DoCreate, SetVisible and Close or CloseModal, and each stage
 * runs the matching user handlers. ChangeFocus is where a visible form changes its active control,
 * whether the request comes from code or from a Qt focus event. ShowModal and Run pump events
 * themselves and test the form's flags after each round, so handlers end a loop by changing state.
 * Errors raised in guarded Qt callbacks end up in TApplication's exception handling.
 */
#include "platform/ui/Forms.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Bridge_p.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

using namespace ui::detail;

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, make<QWidget>(nullptr, Qt::Window), clBtnFace) {
  // SetVisible returns early when nothing changes, so the flag must start as false for the first
  // Show to do its work.
  visible_ = false;
  SetTabStop(false);
  Widget()->resize(400, 300);
}

// Clears the application's main form pointer first, because Run tests that pointer on each pass of
// its loop.
TForm::~TForm() {
  if (Application->MainForm() == this) Application->SetMainForm(nullptr);
  if (QWidget* w = Widget()) w->hide();
}

// The flag is set before the handler runs. SetVisible also calls DoCreate, so an OnCreate that
// shows the form would otherwise fire itself again.
void TForm::DoCreate() {
  if (created_) return;
  created_ = true;
  if (OnCreate) OnCreate(this);
}

// OnDestroy fires at most once. It runs guarded, so an exception in the handler cannot interrupt
// the destruction.
void TForm::BeforeDestruction() {
  if (destroyed_) return;
  destroyed_ = true;
  if (OnDestroy) Application->Guard([this] { OnDestroy(this); });
}

void TForm::SetCaption(const QString& caption) {
  TWinControl::SetCaption(caption);
  // A doubled ampersand is the escape for a literal one in captions, but a window title has no
  // such escape: "A && B" becomes "A & B" in the title bar.
  if (QWidget* w = Widget()) w->setWindowTitle(QString(caption).replace(QLatin1String("&&"), QLatin1String("&")));
}

void TForm::SetBorderStyle(TFormBorderStyle s) {
  borderStyle_ = s;
  if (QWidget* w = Widget()) {
    Qt::WindowFlags f = Qt::Window;
    if (s == bsDialog) f = Qt::Dialog;
    else if (s == bsNone) f = Qt::Window | Qt::FramelessWindowHint;
    else if (s == bsToolWindow || s == bsSizeToolWin) f = Qt::Tool;
    // Qt hides a window when its flags change, so visibility must be read before setWindowFlags
    // and restored after it.
    const bool shown = w->isVisible();
    w->setWindowFlags(f);
    if (shown) w->show();
  }
}

void TForm::SetWindowState(TWindowState s) {
  windowState_ = s;
  // A hidden form only remembers the state here; SetVisible looks at windowState_ when it shows
  // the window.
  if (QWidget* w = Widget(); w && visible_) {
    if (s == wsMaximized) w->showMaximized();
    else if (s == wsMinimized) w->showMinimized();
    else w->showNormal();
  }
}

void TForm::SetMenu(TMainMenu* menu) {
  // The menu can be destroyed before the form. The free notification lets Notification clear
  // menu_, and the old menu must be unregistered before the pointer is replaced.
  if (menu_) RemoveFreeNotification(menu_);
  menu_ = menu;
  if (menu) FreeNotification(menu);
}

void TForm::Notification(TComponent* component, TOperation op) {
  if (op == opRemove && component == menu_) menu_ = nullptr;
  TWinControl::Notification(component, op);
}

int TForm::ClientWidth() const { return Width(); }
int TForm::ClientHeight() const { return Height(); }
void TForm::SetClientWidth(int v) { SetWidth(v); }
void TForm::SetClientHeight(int v) { SetHeight(v); }

// Positions the form on its first show only, so a form that is hidden and shown again stays where
// the user left it. Apart from the two positions that return early, each value centres on the
// primary screen: a 400x300 window in an area centred at (960, 540) moves to (760, 390).
void TForm::Place() {
  if (placed_) return;
  placed_ = true;
  QWidget* w = Widget();
  if (position_ == poDesigned || position_ == poDefaultSizeOnly) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

// Showing sets visible_ before any handler runs, so a Show call from OnCreate or OnShow returns at
// once. OnShow runs before the window appears and can still prepare its contents. Focus is
// assigned after the window is shown and realigned, and OnActivate comes last.
void TForm::SetVisible(bool visible) {
  if (visible == visible_) return;
  if (visible) {
    visible_ = true;
    DoCreate();
    Place();
    DoShow();
    QWidget* w = Widget();
    if (windowState_ == wsMaximized) w->showMaximized();
    else w->show();
    w->activateWindow();
    Realign();
    // The control chosen before showing, or the first one in tab order, gets the focus.
    TWinControl* first = activeControl_;
    // Without this reset, ChangeFocus would find the control already active and move only the Qt
    // focus, skipping its DoEnter.
    activeControl_ = nullptr;
    if (!first || !first->CanFocus()) first = FindNextControl(nullptr, true, true);
    if (first) ChangeFocus(first);
    Activate();
  } else {
    visible_ = false;
    if (QWidget* w = Widget()) w->hide();
    // Clearing active_ before the handler keeps a deactivation reported by Qt afterwards from
    // firing OnDeactivate a second time.
    if (active_) {
      active_ = false;
      if (OnDeactivate) OnDeactivate(this);
    }
    DoHide();
  }
}

void TForm::Show() { SetVisible(true); }
void TForm::Hide() { SetVisible(false); }

void TForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TForm::Activate() {
  active_ = true;
  if (OnActivate) OnActivate(this);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

// A modal form only records mrCancel here. The loop in ShowModal then calls CloseModal, which asks
// OnCloseQuery and OnClose, so the handlers are not run twice.
void TForm::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    case caNone: break;
  }
}

// Deletion waits for a zero timer because the caller may be a handler of this very form. The life
// token covers the case where something else, such as the owner, deletes the form before the timer
// fires.
void TForm::Release() {
  Hide();
  std::weak_ptr<void> life = LifeToken();
  QTimer::singleShot(0, qApp, [this, life] {
    if (!life.expired()) Free();
  });
}

// Resetting modalResult_ to mrNone keeps the loop in ShowModal running. That happens when
// OnCloseQuery refuses, when OnClose picks caNone, or when a handler throws, so an error leaves
// the form open.
void TForm::CloseModal() {
  try {
    TCloseAction action = caNone;
    if (CloseQuery()) {
      action = caHide;
      if (OnClose) OnClose(this, action);
    }
    if (action == caNone) modalResult_ = mrNone;
    else if (action == caFree) Release();
  } catch (...) {
    modalResult_ = mrNone;
    Application->HandleCurrentException(this);
  }
}

// Blocks by looping until modalResult_ is set and CloseModal has let it stand. A visible form is
// refused because Show would do nothing for it.
TModalResult TForm::ShowModal() {
  if (visible_ || modal_) throw Exception(QStringLiteral("Não é possível tornar modal uma janela visível"));
  QWidget* w = Widget();
  modal_ = true;
  modalResult_ = mrNone;
  // Restores the non-modal state on each way out, including an exception from Show. The token is
  // checked first because a handler may have deleted the form during the run.
  struct Restore {
    TForm* form;
    std::weak_ptr<void> life;
    ~Restore() {
      if (life.expired()) return;
      form->modal_ = false;
      if (form->visible_) form->Hide();
      if (QWidget* w = form->Widget()) w->setWindowModality(Qt::NonModal);
    }
  } restore{this, LifeToken()};
  // Must come before Show, since Qt applies a change of modality only when the window is next
  // shown.
  w->setWindowModality(Qt::ApplicationModal);
  Show();
  if (IModalRunner* runner = Application->ModalRunner()) {
    runner->RunStarts(*this);
    while (modalResult_ == mrNone) {
      TModalResult r = mrNone;
      if (!runner->NextStep(*this, r)) {
        modalResult_ = mrCancel;
        break;
      }
      // A step may set ModalResult itself; its return value counts only when it did not.
      if (modalResult_ == mrNone) modalResult_ = r;
      if (modalResult_ != mrNone) CloseModal();
    }
  } else {
    while (modalResult_ == mrNone) {
      // Sleeps until events arrive, then tests what their handlers changed. If a button sets mrOk
      // and OnCloseQuery refuses, CloseModal puts mrNone back and the loop waits again.
      // Termination gives mrCancel without asking the close handlers, and so does a form that was
      // hidden meanwhile.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (Application->Terminated()) modalResult_ = mrCancel;
      else if (modalResult_ != mrNone) CloseModal();
      else if (!visible_) modalResult_ = mrCancel;
    }
  }
  return modalResult_;
}

void TForm::HandleQtCloseRequest() {
  Application->Guard([this] { Close(); });
}

// Comparing with active_ drops repeated reports, so each handler runs only on a real change.
void TForm::HandleQtActivation(bool active) {
  if (active && !active_ && visible_) {
    Application->Guard([this] { Activate(); });
  } else if (!active && active_) {
    active_ = false;
    if (OnDeactivate) Application->Guard([this] { OnDeactivate(this); });
  }
}

// Focus events caused by ChangeFocus itself arrive while changingFocus_ is set and are ignored;
// only moves started outside it pass on.
void TForm::HandleQtFocusIn(TWinControl* control) {
  if (changingFocus_ || control == activeControl_) return;
  Application->Guard([&] { ChangeFocus(control); });
}

void TForm::SetActiveControl(TWinControl* control) {
  if (!visible_) {
    activeControl_ = control;  // focused when the form shows
    return;
  }
  if (control && !control->CanFocus())
    throw Exception(QStringLiteral("Não é possível focar uma janela desabilitada ou invisível"));
  ChangeFocus(control);
}

namespace {
// With no target widget, the focus is taken from whichever child of the fallback holds it.
void focusWidget(TWinControl* c, QWidget* fallback) {
  QWidget* w = c ? c->FocusWidget() : nullptr;
  if (w) w->setFocus(Qt::OtherFocusReason);
  else if (fallback && fallback->focusWidget()) fallback->focusWidget()->clearFocus();
}
}  // namespace

// Runs the exit of the old control, then records and focuses the new one, then runs its enter. An
// exception from the exit handler, such as a failed validation, leaves the old control active.
void TForm::ChangeFocus(TWinControl* target) {
  auto qtFocus = [this](TWinControl* c) {
    // Restores the earlier value instead of false, because calls can nest through focus events.
    const bool was = changingFocus_;
    changingFocus_ = true;
    focusWidget(c, Widget());
    changingFocus_ = was;
  };
  if (target == activeControl_) {
    qtFocus(target);
    return;
  }
  TWinControl* prev = activeControl_;
  // exiting_ marks the control whose exit is running, so a nested focus change does not run that
  // exit again. If A's exit moves the focus to C on the way to B, the nested call makes C active;
  // the outer call then sees that A is no longer active and gives up on B.
  if (prev && prev != exiting_) {
    TWinControl* outer = exiting_;
    exiting_ = prev;
    try {
      prev->DoExit();
    } catch (...) {
      exiting_ = outer;
      // Qt may already have moved the keyboard focus, as happens after a mouse click, so it is put
      // back on the control that refused to exit.
      if (activeControl_ == prev) qtFocus(prev);
      throw;
    }
    exiting_ = outer;
    if (activeControl_ != prev) return;  // the exit handler moved the focus itself
  }
  activeControl_ = target;
  qtFocus(target);
  if (target) target->DoEnter();
}

// Walks depth first: a container comes before its children, and they come before its next sibling.
std::vector<TWinControl*> TForm::TabOrderList() const {
  std::vector<TWinControl*> out;
  std::function<void(const TWinControl*)> walk = [&](const TWinControl* c) {
    for (TWinControl* child : c->tabList_) {
      out.push_back(child);
      walk(child);
    }
  };
  walk(this);
  return out;
}

// Tries each position at most once, wrapping at both ends. With four controls, going forward from
// index 3 gives 4, which wraps to 0; going back from index 0 gives -1, which becomes 3 because n
// is added before the second modulo. A current control that is not in the list starts just outside
// it, so the first or last entry is tried first.
TWinControl* TForm::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop) const {
  const auto list = TabOrderList();
  if (list.empty()) return nullptr;
  const int n = int(list.size());
  auto it = std::find(list.begin(), list.end(), current);
  int start = it == list.end() ? (goForward ? -1 : n) : int(it - list.begin());
  for (int step = 1; step <= n; ++step) {
    int i = goForward ? start + step : start - step;
    i = ((i % n) + n) % n;
    TWinControl* c = list[size_t(i)];
    if (c == current) continue;
    if ((!checkTabStop || c->TabStop()) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TForm::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop)) next->SetFocus();
}

// ---------------------------------------------------------------- TScreen

namespace {
TScreen screenInstance;
}
TScreen* const Screen = &screenInstance;

// Keeps at most one override cursor of its own by changing an existing one instead of stacking
// another. crDefault empties Qt's whole override stack. Without a QApplication the value is only
// stored.
void TScreen::SetCursor(TCursor c) {
  if (!QCoreApplication::instance()) {
    cursor_ = c;
    return;
  }
  if (c == crDefault) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  } else {
    const Qt::CursorShape shape = (c == crHourGlass || c == crSQLWait) ? Qt::WaitCursor
                                  : c == crHandPoint                   ? Qt::PointingHandCursor
                                                                       : Qt::ArrowCursor;
    if (QApplication::overrideCursor()) QApplication::changeOverrideCursor(QCursor(shape));
    else QApplication::setOverrideCursor(QCursor(shape));
  }
  cursor_ = c;
}

TForm* TScreen::ActiveForm() const {
  if (!QCoreApplication::instance()) return nullptr;
  return dynamic_cast<TForm*>(controlOf(QApplication::activeWindow()));
}

TWinControl* TScreen::ActiveControl() const {
  TForm* f = ActiveForm();
  return f ? f->ActiveControl() : nullptr;
}

int TScreen::Width() const {
  QScreen* s = QCoreApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
  return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
  QScreen* s = QCoreApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
  return s ? s->geometry().height() : 0;
}

// ---------------------------------------------------------------- TApplication

namespace {
TApplication applicationInstance;
// Statics are destroyed in reverse order, so an owned QApplication goes before
// applicationInstance, whose destructor then finds no instance and abandons the forms.
std::unique_ptr<QApplication> ownedQApp;
}  // namespace
TApplication* const Application = &applicationInstance;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  // At process exit the toolkit may already be gone: then the forms are left to the OS.
  if (!QCoreApplication::instance()) AbandonComponents();
  else DestroyComponents();
}

void TApplication::Initialize() {
  if (QCoreApplication::instance()) return;
  // QApplication keeps references to argc and argv, so they must outlive this call.
  static int argc = 1;
  static char arg0[] = "tavro";
  static char* argv[] = {arg0, nullptr};
  ownedQApp = std::make_unique<QApplication>(argc, argv);
}

void TApplication::Notification(TComponent* component, TOperation op) {
  if (op == opRemove && component == mainForm_) mainForm_ = nullptr;
}

// Rethrows the exception in flight to find its type, so it may be called only while one is being
// handled; a bare throw without one terminates the program.
void TApplication::HandleCurrentException(TObject* sender) noexcept {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    HandleException(sender, e);
  } catch (...) {
    HandleException(sender, Exception(QStringLiteral("Erro desconhecido.")));
  }
}

void TApplication::HandleException(TObject* sender, const std::exception& e) noexcept {
  // Callers can reach this method directly, without the EAbort filter in HandleCurrentException.
  if (dynamic_cast<const EAbort*>(&e)) return;
  try {
    if (OnException) OnException(sender, e);
    else ShowException(e);
  } catch (...) {
    // The handler itself failed: nothing sensible is left to show.
    std::fprintf(stderr, "exception handler failed: %s\n", e.what());
  }
}

void TApplication::ShowException(const std::exception& e) {
  const auto* ex = dynamic_cast<const Exception*>(&e);
  const QString msg = ex ? ex->Message() : QString::fromUtf8(e.what());
  MessageBox(msg, title_, MB_OK | MB_ICONSTOP);
}

// Decodes three fields of flags: the low four bits choose the buttons, the next four the icon, and
// the next four the default button's index. The index is capped at the last button: MB_YESNO with
// 2 in that field gives min(2, 1) = 1, the No button.
int TApplication::MessageBox(const QString& text, const QString& caption, unsigned flags) {
  ui::Box box;
  box.caption = caption;
  box.text = text;
  switch (flags & 0xF) {
    case MB_OKCANCEL: box.buttons = {mrOk, mrCancel}; break;
    case MB_ABORTRETRYIGNORE: box.buttons = {mrAbort, mrRetry, mrIgnore}; break;
    case MB_YESNOCANCEL: box.buttons = {mrYes, mrNo, mrCancel}; break;
    case MB_YESNO: box.buttons = {mrYes, mrNo}; break;
    case MB_RETRYCANCEL: box.buttons = {mrRetry, mrCancel}; break;
    default: box.buttons = {mrOk}; break;
  }
  switch (flags & 0xF0) {
    case MB_ICONERROR: box.icon = ui::BoxIcon::Error; break;
    case MB_ICONQUESTION: box.icon = ui::BoxIcon::Question; break;
    case MB_ICONWARNING: box.icon = ui::BoxIcon::Warning; break;
    case MB_ICONINFORMATION: box.icon = ui::BoxIcon::Information; break;
    default: box.icon = ui::BoxIcon::None; break;
  }
  box.defaultButton = std::min(int((flags >> 8) & 0xF), int(box.buttons.size()) - 1);
  return ui::BoxService().Show(box).result;  // the answers use the same numbers as IDOK...
}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// The loop ends on Terminate, when the main form is hidden, or when it is destroyed, since its
// destructor clears mainForm_.
void TApplication::Run() {
  Initialize();
  if (mainForm_) mainForm_->Show();
  while (!terminated_ && mainForm_ && mainForm_->Visible())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool GrabToPng(TControl& control, const QString& path) {
  QWidget* w = control.Widget();
  if (!w) return false;
  // Delivers pending events and realigns the children first, so the picture shows the current
  // layout.
  QCoreApplication::sendPostedEvents();
  if (auto* wc = dynamic_cast<TWinControl*>(&control)) wc->Realign();
  return w->grab().save(path, "PNG");
}
