// The preview window as a user works it: the report renders once as it opens, the page
// buttons and the page-number edit move between pages, the keys scroll and turn pages,
// the zoom list changes the scale, Escape closes.
#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

#include "module/framework/U_Listagem5.h"
#include "module/framework/U_Preview.h"
#include "platform/report/Layout.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "test_print_fixtures.h"

using printtest::GridOn;
using printtest::MemoryRows;
using ui::testing::ModalScript;
using ui::testing::ScriptedUi;
namespace uit = ui::testing;

namespace {

// A pick in the zoom list's drop-down, as the user makes it.
void Choose(TComboBox& combo, int index) {
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the signal
  // is sent by hand to reach the handler of a real pick.
  auto* q = qobject_cast<QComboBox*>(combo.Widget());
  q->setCurrentIndex(index);
  emit q->activated(index);
}

// Holds a listing ready to render and a counter of how often it was rendered, so the tests can
// tell a page change from a new rendering.
class Preview : public ::testing::Test {
protected:
  void SetUp() override {
    std::vector<std::vector<Variant>> rows;
    // These 200 rows fill the four pages that the tests expect. Another number of rows changes the
    // page numbers below.
    for (int i = 1; i <= 200; ++i) rows.push_back({i, QStringLiteral("Fornecedor %1").arg(i)});
    ds.Load(rows);
    listing.CriaRelatorio(grid.grid.get());
    listing.QRLabel1().text = QStringLiteral("Listagem de teste");
  }

  // Opens the preview, runs `act` on it as the user, and closes it if `act` did not.
  void Run(const std::function<void(TF_Preview&)>& act) {
    // The script is queued before Execute shows the window. If act has already closed it, as
    // Escape does, mrNone leaves that result alone; otherwise mrOk closes it.
    ModalScript::push("F_Preview", [&](TForm& f) {
      auto& p = static_cast<TF_Preview&>(f);
      act(p);
      return p.ModalResult() == mrNone ? mrOk : mrNone;
    });
    TF_Preview preview;
    // The window gets a function rather than a finished report, so it decides when to render and
    // each call is counted.
    preview.Execute([this] {
      ++renders;
      return listing.Prepare();
    });
  }

  ScriptedUi ui;
  // The order of these members matters: the grid points at ds, so ds is built first and destroyed
  // last of the two.
  MemoryRows ds{{{"NUMERO", ftInteger}, {"NOME", ftString, 40}}};
  GridOn grid{&ds};
  TF_Listagem5 listing;
  int renders = 0;
};

TEST_F(Preview, RendersOnceAsItOpensAndShowsTheFirstPage) {
  Run([&](TF_Preview& p) {
    EXPECT_TRUE(p.Executed);
    // The rendering has already happened by the time the script runs.
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(p.ppViewer1->PageCount(), 4);
    EXPECT_EQ(p.NumEdit1->Text(), "1");
    EXPECT_EQ(p.L_Status->Caption(), "Página 1 de 4");
    EXPECT_EQ(p.AdrockComboBox1->Text(), "Largura da Página");
    EXPECT_EQ(p.ActiveControl(), p.NumEdit1);
    // Leaving and coming back does not render again.
    p.AdrockComboBox1->SetFocus();
    p.NumEdit1->SetFocus();
    EXPECT_EQ(renders, 1);
  });
  EXPECT_EQ(renders, 1);
}

TEST_F(Preview, PageButtonsAndThePageEditMoveBetweenPages) {
  Run([&](TF_Preview& p) {
    // The steps share one window, and each starts from the page the previous one left. A number
    // beyond the end is clamped: 99 goes to page 4.
    const struct {
      std::function<void()> act;
      int page;
    } steps[] = {
        {[&] { p.SpeedButton5->Click(); }, 2},
        {[&] { p.SpeedButton5->Click(); }, 3},
        {[&] { p.SpeedButton4->Click(); }, 2},
        {[&] { p.SpeedButton6->Click(); }, 4},
        {[&] { p.SpeedButton5->Click(); }, 4},  // already the last
        {[&] { p.SpeedButton3->Click(); }, 1},
        {[&] { p.SpeedButton4->Click(); }, 1},  // already the first
        {[&] { p.NumEdit1->SetText("3"); uit::pressKey(*p.NumEdit1, Qt::Key_Return); }, 3},
        {[&] { p.NumEdit1->SetText("99"); uit::pressKey(*p.NumEdit1, Qt::Key_Return); }, 4},
        {[&] { p.NumEdit1->SetText("2"); p.AdrockComboBox1->SetFocus(); }, 2},  // leaving the edit
        {[&] { uit::pressKey(*p.NumEdit1, Qt::Key_End, Qt::ControlModifier); }, 4},
        {[&] { uit::pressKey(*p.NumEdit1, Qt::Key_Home, Qt::ControlModifier); }, 1},
        {[&] { p.Irparapgina1->Click(); }, 1},
    };
    int n = 0;
    for (const auto& s : steps) {
      s.act();
      ++n;
      // The viewer, the edit and the status line must agree after each step, including those that
      // do not move.
      EXPECT_EQ(p.ppViewer1->AbsolutePageNo(), s.page) << "step " << n;
      EXPECT_EQ(p.NumEdit1->Text(), QString::number(s.page)) << "step " << n;
      EXPECT_EQ(p.L_Status->Caption(), QStringLiteral("Página %1 de 4").arg(s.page)) << "step " << n;
    }
    // One step moved the focus to the zoom list; by the end it is back in the page edit.
    EXPECT_EQ(p.ActiveControl(), p.NumEdit1);
  });
}

TEST_F(Preview, PageKeysScrollAndTurnThePageAtTheEdges) {
  Run([&](TF_Preview& p) {
    Choose(*p.AdrockComboBox1, 8);  // 150%: the page is taller than the window
    TppViewer& v = *p.ppViewer1;
    // The scrolling checks mean something only if the page does not fit, so the test stops here if
    // it does.
    ASSERT_TRUE(v.AtTop());
    ASSERT_FALSE(v.AtBottom());
    uit::pressKey(*p.NumEdit1, Qt::Key_Down);
    EXPECT_EQ(v.ScrollY(), 20);
    uit::pressKey(*p.NumEdit1, Qt::Key_Up);
    EXPECT_EQ(v.ScrollY(), 0);
    uit::pressKey(*p.NumEdit1, Qt::Key_PageDown);
    EXPECT_EQ(v.ScrollY(), 200);
    // Page Down scrolls by 200 while there is page left below; it turns the page only from the
    // bottom.
    EXPECT_EQ(v.AbsolutePageNo(), 1);
    // Plain End stays on the page, whereas Ctrl+End goes to the last page.
    uit::pressKey(*p.NumEdit1, Qt::Key_End);
    EXPECT_TRUE(v.AtBottom());
    EXPECT_EQ(v.AbsolutePageNo(), 1);
    uit::pressKey(*p.NumEdit1, Qt::Key_PageDown);  // at the bottom: next page, at its top
    EXPECT_EQ(v.AbsolutePageNo(), 2);
    EXPECT_TRUE(v.AtTop());
    uit::pressKey(*p.NumEdit1, Qt::Key_PageUp);  // at the top: previous page, at its bottom
    EXPECT_EQ(v.AbsolutePageNo(), 1);
    EXPECT_TRUE(v.AtBottom());
    uit::pressKey(*p.NumEdit1, Qt::Key_Home);
    EXPECT_TRUE(v.AtTop());
    uit::pressKey(*p.NumEdit1, Qt::Key_Right);
    EXPECT_EQ(v.ScrollX(), 20);
    uit::pressKey(*p.NumEdit1, Qt::Key_Left);
    EXPECT_EQ(v.ScrollX(), 0);
  });
}

TEST_F(Preview, ZoomChoicesSetTheViewersScaleAndGiveTheFocusBack) {
  Run([&](TF_Preview& p) {
    TppViewer& v = *p.ppViewer1;
    // The window opens at page width; this scale is compared again when item 0 is chosen below.
    const double width = v.Scale();
    Choose(*p.AdrockComboBox1, 1);
    const double whole = v.Scale();
    EXPECT_EQ(v.ZoomSetting(), TppViewer::zsWholePage);
    EXPECT_LT(whole, width);  // the window is wider than the page is tall, proportionally
    // Items 0 and 1 depend on the window size and are checked apart. Items 2 and 7 both give 1.0.
    const struct {
      int item;
      double scale;
    } fixed[] = {{2, 1.0}, {3, 0.10}, {4, 0.25}, {5, 0.50}, {6, 0.75}, {7, 1.0}, {8, 1.5}};
    for (const auto& z : fixed) {
      // Puts the focus on the list first, so that finding it in the page edit afterwards proves
      // the choice moved it.
      p.AdrockComboBox1->SetFocus();
      Choose(*p.AdrockComboBox1, z.item);
      EXPECT_DOUBLE_EQ(v.Scale(), z.scale) << p.AdrockComboBox1->Text().toStdString();
      EXPECT_EQ(p.ActiveControl(), p.NumEdit1);
    }
    Choose(*p.AdrockComboBox1, 0);
    EXPECT_DOUBLE_EQ(v.Scale(), width);
    p.Zoom1->Click();
    EXPECT_EQ(p.ActiveControl(), p.AdrockComboBox1);
  });
}

TEST_F(Preview, EscapeCloses) {
  bool closed = false;
  Run([&](TF_Preview& p) {
    uit::pressKey(p, Qt::Key_Escape);
    QApplication::processEvents();
    // Read inside the script, because the window is a local of Run and is gone once Run returns.
    closed = p.ModalResult() == mrCancel;
  });
  EXPECT_TRUE(closed);
}

TEST_F(Preview, PrintGoesThroughThePrinterDialog) {
  int asked = 0;
  // Takes the place of the printer dialog and answers false, as a user who cancels, so the test
  // only counts the requests.
  TPrintDialog::SetRunner([&](QPrinter&) { ++asked; return false; });
  Run([&](TF_Preview& p) {
    p.B_Imprime->Click();
    p.Imprime1->Click();
  });
  // The runner is static and captures a local by reference, so it is removed before the test ends.
  TPrintDialog::SetRunner(nullptr);
  // The button and the menu item each ask once, and neither renders the report again.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(renders, 1);
}

}  // namespace

namespace {

TEST_F(Preview, ListingPreviewsItselfInThePreviewWindow) {
  int pages = 0;
  ModalScript::push("F_Preview", [&](TForm& f) {
    pages = static_cast<TF_Preview&>(f).ppViewer1->PageCount();
    return mrOk;
  });
  // The listing opens its own preview window here, so Run is not used and the script is queued
  // directly.
  listing.Preview();
  EXPECT_EQ(pages, 4);
  EXPECT_EQ(ModalScript::shown(), QStringList{"F_Preview"});
}

}  // namespace
