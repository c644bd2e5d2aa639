#pragma once
// The shipping reports over the demo database of company 1 on the demo's day, opened through
// the host's entries, with the boxes and modal forms answered by script.
#include <QDate>
#include <QImage>
#include <QString>
#include <QTableView>
#include <QTest>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace expedicaotest {

// The demo's "today" at 10:00, for the workstation and the server alike.
inline TDateTime DiaDemo() {
  TDateTime t;
  t.value = double(QDate(1899, 12, 30).daysTo(QDate(2026, 1, 15))) + 10.0 / 24;
  return t;
}
inline TDateTime RelogioDemo() { return DiaDemo(); }

class ExpedicaoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    db->setClock([] { return DiaDemo().value; });
    SetClock(&RelogioDemo);
    Sync();
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    SetClock(nullptr);
    ModuleTest::TearDown();
  }

  // Every text of the laid-out pages whose element name starts with `prefixo`.
  static std::vector<QString> Textos(const rpt::Document& d, const QString& prefixo) {
    std::vector<QString> out;
    for (const rpt::Page& p : d.pages)
      for (const rpt::Item& it : p.items)
        if (it.name.startsWith(prefixo)) out.push_back(it.text);
    return out;
  }
  static bool Tem(const std::vector<QString>& v, const QString& t) {
    for (const QString& s : v)
      if (s == t) return true;
    return false;
  }

  // The document a preview shows, taken from the modal step.
  static void CapturaPreview(rpt::Document& destino) {
    ui::testing::ModalScript::push("F_Preview", [&destino](TForm& f) {
      auto& p = static_cast<TF_Preview&>(f);
      if (const rpt::Document* d = p.ppViewer1->Document()) destino = *d;
      return mrOk;
    });
  }

  // A Ctrl+click on each grid row whose column holds one of the values, as the user picks them.
  static void SelecionaComCtrl(TDBGrid& grid, TDataSet& ds, const char* campo, const std::set<int>& valores) {
    auto* view = qobject_cast<QTableView*>(grid.Widget());
    if (!view) view = grid.Widget()->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    ds.First();
    int row = 0;
    for (; !ds.Eof(); ds.Next(), ++row) {
      if (!valores.count(ds.FieldByName(QString::fromLatin1(campo))->AsInteger())) continue;
      const QRect r = view->visualRect(view->model()->index(row, 1));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    }
  }

  ui::testing::ScriptedUi ui;
};

}  // namespace expedicaotest
