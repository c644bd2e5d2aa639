/*
 * Turns the program's calls for messages, prompts, files and folders into a Box, passes it to the
 * installed box service and translates the BoxAnswer back into a modal result or an updated
 * argument. A service set through SetBoxService receives every box; otherwise the built-in one
 * shows Qt dialogs. The callers change their arguments only after an mrOk answer, so a cancelled
 * dialog leaves the caller's values as they were.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/Bridge_p.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace ui {
namespace {

// The default branch also serves mrNone, the result that messageBox gives the help button, so a
// result added without a case here would appear as help.
QString buttonCaption(int result) {
  switch (result) {
    case mrOk: return QStringLiteral("OK");
    case mrCancel: return QStringLiteral("Cancelar");
    case mrAbort: return QStringLiteral("&Anular");
    case mrRetry: return QStringLiteral("&Repetir");
    case mrIgnore: return QStringLiteral("&Ignorar");
    case mrYes: return QStringLiteral("&Sim");
    case mrNo: return QStringLiteral("&Não");
    case mrAll: return QStringLiteral("&Todos");
    case mrNoToAll: return QStringLiteral("N&ão para todos");
    case mrYesToAll: return QStringLiteral("Sim para &todos");
    case mrClose: return QStringLiteral("&Fechar");
    default: return QStringLiteral("&Ajuda");
  }
}

// "Excel XLSX (*.xlsx)|*.XLSX|..." → "Excel XLSX (*.xlsx);;..." (Qt shows the descriptions).
QString qtFilter(const QString& filter) {
  // Parts are read in pairs of description and pattern, so an empty filter or an unpaired last
  // part adds nothing.
  const QStringList parts = filter.split(u'|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i];
    // Qt takes the patterns from the parentheses, separated by spaces: "Text|*.txt;*.log" becomes
    // "Text (*.txt *.log)". A description that already has a parenthesis is kept as it stands and
    // its pattern part is dropped.
    if (!desc.contains(u'(')) desc += QStringLiteral(" (%1)").arg(QString(parts[i + 1]).replace(u';', u' '));
    out << desc;
  }
  return out.join(QLatin1String(";;"));
}

// Shows real dialogs; without a screen to show them on (offscreen) the default answer is
// taken and the box is written to stderr, so an unattended run never hangs.
class DialogService : public IBoxService {
public:
  BoxAnswer Show(const Box& box) override {
    // Stays first, because the platform name tested below is empty until a QGuiApplication exists.
    ui::detail::ensureQt();
    BoxAnswer answer;
    // A defaultButton outside the list falls back to the first button. The isEmpty test must come
    // first, since first() is evaluated even when the index is valid and needs a non-empty list.
    const int def = box.buttons.isEmpty() ? mrOk : box.buttons.value(box.defaultButton, box.buttons.first());
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
      std::fprintf(stderr, "[%s] %s: %s\n", qPrintable(BoxIconName(box.icon)), qPrintable(box.caption),
                   qPrintable(box.text));
      answer.result = def;
      answer.input = box.input;
      return answer;
    }
    QWidget* parent = QApplication::activeWindow();
    if (box.kind == BoxKind::OpenFile || box.kind == BoxKind::SaveFile || box.kind == BoxKind::Folder) {
      QString chosen;
      if (box.kind == BoxKind::Folder) chosen = QFileDialog::getExistingDirectory(parent, box.caption, box.input);
      else if (box.kind == BoxKind::SaveFile)
        chosen = QFileDialog::getSaveFileName(parent, box.caption, box.input, qtFilter(box.filter));
      else chosen = QFileDialog::getOpenFileName(parent, box.caption, box.input, qtFilter(box.filter));
      // Qt reports a cancelled file or folder dialog as an empty string, which becomes mrCancel
      // with the input handed back unchanged.
      answer.result = chosen.isEmpty() ? mrCancel : mrOk;
      answer.input = chosen.isEmpty() ? box.input : chosen;
      return answer;
    }
    if (box.kind == BoxKind::Input) {
      bool ok = false;
      answer.input = QInputDialog::getText(parent, box.caption, box.text, QLineEdit::Normal, box.input, &ok);
      answer.result = ok ? mrOk : mrCancel;
      // getText returns an empty string on cancel, so the starting text is put back.
      if (!ok) answer.input = box.input;
      return answer;
    }
    QMessageBox mb(parent);
    mb.setWindowTitle(box.caption);
    mb.setText(box.text);
    switch (box.icon) {
      case BoxIcon::Warning: mb.setIcon(QMessageBox::Warning); break;
      case BoxIcon::Error: mb.setIcon(QMessageBox::Critical); break;
      case BoxIcon::Information: mb.setIcon(QMessageBox::Information); break;
      case BoxIcon::Question: mb.setIcon(QMessageBox::Question); break;
      case BoxIcon::None: break;
    }
    // The buttons are added by caption and role, for which the return value of exec() is not a
    // modal result; this map leads from the clicked button back to its result.
    QHash<QAbstractButton*, int> results;
    for (int i = 0; i < box.buttons.size(); ++i) {
      const int r = box.buttons[i];
      auto role = (r == mrCancel || r == mrNo) ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
      QPushButton* b = mb.addButton(buttonCaption(r), role);
      results.insert(b, r);
      if (i == box.defaultButton) mb.setDefaultButton(b);
      // Escape goes to Cancel, and to No only when there is no Cancel: with Yes, No and Cancel it
      // is Cancel, with Yes and No it is No.
      if (r == mrCancel || (r == mrNo && !box.buttons.contains(mrCancel))) mb.setEscapeButton(b);
    }
    mb.exec();
    // If the box closes without a button known to the map, the answer is mrCancel when that was
    // offered, otherwise the default button's result.
    answer.result = results.value(mb.clickedButton(), box.buttons.contains(mrCancel) ? mrCancel : def);
    return answer;
  }
};

DialogService dialogService;
// Not owned: an installed service must outlive its use here. Null selects dialogService.
IBoxService* current = nullptr;

Box messageBox(const QString& caption, const QString& text, BoxIcon icon, TMsgDlgButtons buttons) {
  Box box;
  box.caption = caption;
  box.text = text;
  box.icon = icon;
  // Button order as the platform lays them out.
  const std::pair<TMsgDlgBtn, int> order[] = {
      {mbYes, mrYes},     {mbNo, mrNo},           {mbOK, mrOk},          {mbCancel, mrCancel},
      {mbAbort, mrAbort}, {mbRetry, mrRetry},     {mbIgnore, mrIgnore},  {mbAll, mrAll},
      {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll}, {mbHelp, mrNone}, {mbClose, mrClose}};
  // The table sets the order, not the caller: mbCancel | mbYes gives Yes, then Cancel. An empty
  // set still gets OK, so the box can be answered.
  for (const auto& [bit, result] : order)
    if (buttons & bit) box.buttons.append(result);
  if (box.buttons.isEmpty()) box.buttons.append(mrOk);
  return box;
}

}  // namespace

void SetBoxService(IBoxService* service) { current = service; }
IBoxService& BoxService() { return current ? *current : dialogService; }

QString BoxIconName(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Warning: return QStringLiteral("warning");
    case BoxIcon::Error: return QStringLiteral("error");
    case BoxIcon::Information: return QStringLiteral("information");
    case BoxIcon::Question: return QStringLiteral("question");
    case BoxIcon::None: break;
  }
  return QStringLiteral("none");
}

// A result without a name comes back as its decimal number.
QString ModalResultName(int result) {
  switch (result) {
    case mrNone: return QStringLiteral("mrNone");
    case mrOk: return QStringLiteral("mrOk");
    case mrCancel: return QStringLiteral("mrCancel");
    case mrAbort: return QStringLiteral("mrAbort");
    case mrRetry: return QStringLiteral("mrRetry");
    case mrIgnore: return QStringLiteral("mrIgnore");
    case mrYes: return QStringLiteral("mrYes");
    case mrNo: return QStringLiteral("mrNo");
    case mrAll: return QStringLiteral("mrAll");
    case mrNoToAll: return QStringLiteral("mrNoToAll");
    case mrYesToAll: return QStringLiteral("mrYesToAll");
    case mrClose: return QStringLiteral("mrClose");
    default: return QString::number(result);
  }
}

}  // namespace ui

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  static const char* captions[] = {"Aviso", "Erro", "Informação", "Confirmação"};
  const ui::BoxIcon icons[] = {ui::BoxIcon::Warning, ui::BoxIcon::Error, ui::BoxIcon::Information,
                               ui::BoxIcon::Question, ui::BoxIcon::None};
  // The type indexes both tables, so their order must follow TMsgDlgType. The captions have no
  // entry for mtCustom, which is why it is tested before the lookup.
  const QString caption = type == mtCustom ? Application->Title() : QString::fromUtf8(captions[type]);
  return ui::BoxService().Show(ui::messageBox(caption, msg, icons[type], buttons)).result;
}

void ShowMessage(const QString& msg) {
  ui::BoxService().Show(ui::messageBox(Application->Title(), msg, ui::BoxIcon::None, mbOK));
}

// Confirming an empty text counts as success and empties value; only the return value tells that
// apart from a cancel.
bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
  ui::Box box;
  box.kind = ui::BoxKind::Input;
  box.caption = caption;
  box.text = prompt;
  box.input = value;
  box.buttons = {mrOk, mrCancel};
  const ui::BoxAnswer a = ui::BoxService().Show(box);
  if (a.result != mrOk) return false;
  value = a.input;
  return true;
}

// A cancel and an unchanged confirmed text both return defaultValue, so a caller that must tell
// them apart needs InputQuery.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
  QString value = defaultValue;
  return InputQuery(caption, prompt, value) ? value : defaultValue;
}

bool TOpenDialog::Execute() {
  ui::Box box;
  box.kind = saving() ? ui::BoxKind::SaveFile : ui::BoxKind::OpenFile;
  box.caption = Title;
  box.text = Title;
  // The two are joined when both are set; filePath returns an absolute FileName unchanged.
  box.input = FileName.isEmpty() || InitialDir.isEmpty() ? FileName : QDir(InitialDir).filePath(FileName);
  box.filter = Filter;
  box.buttons = {mrOk, mrCancel};
  const ui::BoxAnswer a = ui::BoxService().Show(box);
  if (a.result != mrOk || a.input.isEmpty()) return false;
  FileName = a.input;
  // With DefaultExt "xlsx", "report" becomes "report.xlsx", while "report.v2" already has a suffix
  // and stays.
  if (!DefaultExt.isEmpty() && QFileInfo(FileName).suffix().isEmpty()) FileName += u'.' + DefaultExt;
  return true;
}

bool SelectDirectory(const QString& caption, const QString& root, QString& directory) {
  ui::Box box;
  box.kind = ui::BoxKind::Folder;
  box.caption = caption;
  box.text = caption;
  // The caller's current directory is the starting point; root is used only when that is empty.
  box.input = directory.isEmpty() ? root : directory;
  box.buttons = {mrOk, mrCancel};
  const ui::BoxAnswer a = ui::BoxService().Show(box);
  if (a.result != mrOk || a.input.isEmpty()) return false;
  directory = a.input;
  return true;
}
