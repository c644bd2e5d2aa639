#pragma once
// Forms and the application object. Every handler that Qt calls runs inside
// Application->Guard, which drops EAbort silently and hands other errors to OnException.
#include "platform/ui/Controls.h"

#include <exception>
#include <functional>
#include <memory>

class TMainMenu;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                 poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm : public TWinControl {
public:
  explicit TForm(TComponent* AOwner = nullptr);
  ~TForm() override;

  // Fires OnCreate once; a form's constructor calls it last (CreateForm does it for you).
  void DoCreate();
  void BeforeDestruction() override;

  void SetVisible(bool visible) override;
  void Show();
  void Hide();
  // Runs the form modally and returns its ModalResult. Under a test script the scripted
  // step acts on the form instead of the user.
  TModalResult ShowModal();
  // Closes as the user would: OnCloseQuery may refuse, OnClose picks the action.
  void Close();
  // Deletes the form once the current event has been handled.
  void Release();
  bool CloseQuery();

  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  bool Modal() const { return modal_; }
  bool Active() const { return active_; }

  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition p) { position_ = p; }
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle s);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState s);
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);

  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int v);
  void SetClientHeight(int v);

  TWinControl* ActiveControl() const { return activeControl_; }
  // Focuses `control` (nullptr takes the focus away from every control, running its exit).
  void SetActiveControl(TWinControl* control);
  // Moves the focus to the next (or previous) control in tab order after `current`.
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop) const;
  // Every windowed control of the form in tab order.
  std::vector<TWinControl*> TabOrderList() const;

  void SetCaption(const QString& caption) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnResize;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // Qt side: focus tracking, activation and the window's close button.
  void HandleQtFocusIn(TWinControl* control);
  void HandleQtActivation(bool active);
  void HandleQtCloseRequest();

protected:
  void Notification(TComponent* component, TOperation op) override;

private:
  friend class TWinControl;
  friend class TControl;
  void DoShow();
  void DoHide();
  void Activate();
  void CloseModal();
  void ChangeFocus(TWinControl* target);
  void Place();

  TModalResult modalResult_ = mrNone;
  TWinControl* activeControl_ = nullptr;
  TWinControl* exiting_ = nullptr;
  TMainMenu* menu_ = nullptr;
  TPosition position_ = poDesigned;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TWindowState windowState_ = wsNormal;
  bool keyPreview_ = false;
  bool modal_ = false;
  bool active_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  bool placed_ = false;
  bool changingFocus_ = false;
};

// A step of a scripted modal run: acts on the form as the user would and returns the
// modal result (or sets ModalResult / calls Close itself and returns mrNone).
using TModalStep = std::function<TModalResult(TForm& form)>;

// Whoever answers modal forms and boxes when no person does (tests).
class IModalRunner {
public:
  virtual ~IModalRunner() = default;
  // Called once as a modal run of `form` begins, before its first step. A run is told by
  // this call, not by the form's address: a freed form's memory may hold the next one.
  virtual void RunStarts(TForm& form) { (void)form; }
  // Called repeatedly until the form closes, with the form shown; fills `result` (or sets
  // the form's ModalResult). False means no step was ready: the run ends with mrCancel.
  virtual bool NextStep(TForm& form, TModalResult& result) = 0;
};

enum TCursor { crDefault = 0, crArrow = -2, crHourGlass = -11, crSQLWait = -17, crHandPoint = -21 };

class TScreen {
public:
  TCursor Cursor() const { return cursor_; }
  // The hourglass while work runs; crDefault gives the normal cursor back.
  void SetCursor(TCursor c);
  TForm* ActiveForm() const;
  TWinControl* ActiveControl() const;
  int Width() const;
  int Height() const;

private:
  TCursor cursor_ = crDefault;
};
extern TScreen* const Screen;

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  // Creates the QApplication when the host has none.
  void Initialize();
  // Creates a form owned by the application and fires its OnCreate.
  template <class T, class... A>
  T* CreateForm(A&&... args) {
    Initialize();
    auto* form = new T(this, std::forward<A>(args)...);
    form->DoCreate();
    if (!mainForm_) mainForm_ = form;
    return form;
  }
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* f) { mainForm_ = f; }

  // Runs `work` as an event handler: EAbort ends it silently, any other error goes to
  // HandleException.
  template <class F>
  void Guard(F&& work) noexcept {
    try {
      work();
    } catch (...) {
      HandleCurrentException(nullptr);
    }
  }
  // Same as Guard, inside a catch block or with an exception_ptr.
  void HandleCurrentException(TObject* sender) noexcept;
  void HandleException(TObject* sender, const std::exception& e) noexcept;
  // The default handler: the message in an error box.
  void ShowException(const std::exception& e);

  // Windows-style box: flags MB_OK|MB_ICON... → IDOK, IDYES...
  int MessageBox(const QString& text, const QString& caption, unsigned flags);

  QString Title() const { return title_; }
  void SetTitle(const QString& t) { title_ = t; }
  void ProcessMessages();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Runs the event loop until the main form closes or Terminate.
  void Run();

  TExceptionEvent OnException;

  // Test hook: who answers modal forms (nullptr: the user).
  void SetModalRunner(IModalRunner* runner) { modalRunner_ = runner; }
  IModalRunner* ModalRunner() const { return modalRunner_; }

protected:
  void Notification(TComponent* component, TOperation op) override;

private:
  TForm* mainForm_ = nullptr;
  QString title_ = QStringLiteral("Tavro");
  bool terminated_ = false;
  bool handling_ = false;
  IModalRunner* modalRunner_ = nullptr;
};
extern TApplication* const Application;

// Writes a picture of the form (as Qt paints it, also offscreen) to a PNG file.
bool GrabToPng(TControl& control, const QString& path);
