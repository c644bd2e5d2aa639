#pragma once
// Qt side of the controls: colour conversion and the one event filter that turns Qt's
// focus, key and mouse events into the platform's events.
#include "platform/ui/Controls.h"

#include <QColor>
#include <QObject>
#include <utility>

class QKeyEvent;

#include <QIcon>

namespace ui::detail {

// Makes sure a QApplication exists before the first widget is built.
void ensureQt();
template <class W, class... A>
W* make(A&&... args) {
  ensureQt();
  return new W(std::forward<A>(args)...);
}

QColor toQColor(TColor color);
void registerWidget(QObject* widget, TControl* control);
void unregisterWidget(QObject* widget);
TControl* controlOf(const QObject* widget);
// Qt key → virtual key code (0 when the key has none) and modifier state.
Word keyCodeOf(const QKeyEvent& e);
TShiftState shiftOf(const QKeyEvent& e);
// Menu shortcuts of the control's pop-up menus and its form's main menu.
bool dispatchShortCut(TWinControl* control, TShortCut sc);

// The magnifier of the search buttons, shared by the grid's search cells.
QIcon searchGlyph();

}  // namespace ui::detail
