#pragma once
// Message and input boxes. They all go through one service so a test script can answer
// them and record what was shown.
#include <QString>
#include <QStringList>
#include <memory>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
  mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9, mbHelp = 1u << 10, mbClose = 1u << 11
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo, mbYesNoCancel = mbYes | mbNo | mbCancel,
                         mbOKCancel = mbOK | mbCancel, mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Windows message-box flags and answers.
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10,
                   MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                   MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
                   MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
                   MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
void ShowMessage(const QString& msg);
// The typed text, or `defaultValue` when the user cancels.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);
// True with `value` replaced when the user confirms.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

class TComponent;

// File dialogs. Execute asks through the box service (kind OpenFile/SaveFile, text = Title);
// a chosen name without extension gets DefaultExt, as the platform's dialog gives it.
class TOpenDialog {
public:
  QString Title;
  QString FileName;
  QString Filter;      // "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"
  int FilterIndex = 1;
  QString DefaultExt;  // without the dot
  QString InitialDir;
  virtual ~TOpenDialog() = default;
  bool Execute();

protected:
  virtual bool saving() const { return false; }
};

class TSaveDialog : public TOpenDialog {
protected:
  bool saving() const override { return true; }
};

// Asks for a folder; true with `directory` replaced when the user confirms.
bool SelectDirectory(const QString& caption, const QString& root, QString& directory);

namespace ui {

enum class BoxIcon { None, Warning, Error, Information, Question };
enum class BoxKind { Message, Input, OpenFile, SaveFile, Folder };

// One box as shown: what the user sees, and the answers it offers.
struct Box {
  BoxKind kind = BoxKind::Message;
  QString caption;
  QString text;
  BoxIcon icon = BoxIcon::None;
  // Modal results (mrOk, mrYes...) in the order the buttons appear.
  QList<int> buttons;
  int defaultButton = 0;  // index into buttons
  QString input;          // an input box's initial text; a file dialog's initial name
  QString filter;         // a file dialog's filter, in the platform's "Text|*.ext|..." form
};

struct BoxAnswer {
  int result = 0;  // one of Box::buttons
  QString input;   // an input box's text
};

class IBoxService {
public:
  virtual ~IBoxService() = default;
  virtual BoxAnswer Show(const Box& box) = 0;
};

// The service every box goes through; nullptr gives back the one that shows real dialogs.
void SetBoxService(IBoxService* service);
IBoxService& BoxService();

QString BoxIconName(BoxIcon icon);
QString ModalResultName(int result);

}  // namespace ui
