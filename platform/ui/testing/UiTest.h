#pragma once
// Acting on controls as a user does, with real Qt input events (tests only: needs Qt6::Test).
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QImage>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace ui::testing {

// Shows the form and waits until it is the active window, as a user would find it.
inline void showForm(TForm& form) {
  form.Show();
  QApplication::processEvents();
}

// The widget that receives the keys of `control` (or the form's focused control).
inline QWidget* keyTarget(TWinControl& control) {
  QWidget* w = control.FocusWidget();
  return w ? w : control.Widget();
}

// Focuses `control` through the form, then types `text` into it.
inline void typeInto(TWinControl& control, const QString& text) {
  if (!control.Focused()) control.SetFocus();
  QTest::keyClicks(keyTarget(control), text);
}

// One key on `control` (Qt::Key_Return, Qt::Key_Tab, Qt::Key_F3...).
inline void pressKey(TWinControl& control, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(keyTarget(control), key, mods);
}

// One key on whatever control of `form` has the focus.
inline void pressKey(TForm& form, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  TWinControl* c = form.ActiveControl();
  QTest::keyClick(c ? keyTarget(*c) : form.Widget(), key, mods);
}

// A left click in the middle of the control.
inline void click(TControl& control) {
  QWidget* w = control.Widget();
  // Check and radio boxes react on their indicator, at the left.
  const bool box = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, box ? QPoint(7, w->height() / 2) : w->rect().center());
}

inline void doubleClick(QWidget* w, QPoint at) { QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at); }

// The form as painted; kept as <name>.png when TAVRO_SCREENSHOT_DIR names a folder.
inline QImage keep(const QImage& image, const QString& name) {
  if (const char* dir = std::getenv("TAVRO_SCREENSHOT_DIR"))
    image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
  return image;
}
inline QImage picture(TForm& form, const QString& name) { return keep(form.Widget()->grab().toImage(), name); }
inline QImage picture(TForm& form, const char* name) { return picture(form, QString::fromUtf8(name)); }
inline QImage picture(TForm& form, const std::string& name) { return picture(form, QString::fromStdString(name)); }

}  // namespace ui::testing
