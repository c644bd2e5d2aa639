#pragma once
// A grid's cells worked as the user does: a cell clicked, typed into and left with Enter, a
// cell's button pressed.
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/ui/DBGrids.h"

namespace tavrotest {

inline QTableView* VistaGrade(TDBGrid& g) { return g.Widget()->findChild<QTableView*>(); }

inline int ColunaGrade(TDBGrid& g, const char* campo) {
  for (int i = 0; i < g.Columns()->Count(); ++i)
    if (g.Columns()->Items(i)->FieldName() == QLatin1String(campo)) return i;
  return -1;
}

// Clicks the cell of row `recNo` in the field's column, types into its editor and presses Enter.
inline void DigitaCelula(TDBGrid& g, int recNo, const char* campo, const QString& texto) {
  QTableView* v = VistaGrade(g);
  int coluna = 0;
  for (int i = 0; i < ColunaGrade(g, campo); ++i) coluna += g.Columns()->Items(i)->Visible();
  const QModelIndex i = v->model()->index(recNo - 1, coluna);
  // Left of the cell's button, if it has one.
  QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(i).topLeft() + QPoint(6, 6));
  v->edit(i);
  auto* editor = qobject_cast<QLineEdit*>(v->indexWidget(i));
  ASSERT_NE(editor, nullptr) << campo;
  editor->selectAll();
  QTest::keyClicks(editor, texto);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
}

// A press on the button of that cell.
inline void BotaoCelula(TDBGrid& g, int recNo, const char* campo) {
  const QRect r = g.CellButtonRect(recNo, ColunaGrade(g, campo));
  ASSERT_FALSE(r.isEmpty()) << campo;
  QTest::mouseClick(VistaGrade(g)->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

}  // namespace tavrotest
