// Grid mode over a query of some thousand rows: the grid shows what the query has read and
// reads more only as the user (or the screen) goes further down.
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace ui::testing;

namespace {

constexpr int kRows = 3000;

struct GridModeTest : ::testing::Test {
  ScriptedUi ui;
  std::shared_ptr<sqlengine::Connection> conn = sqlengine::Connection::open(":memory:");
  std::unique_ptr<TDatabase> db = std::make_unique<TDatabase>();
  TUpdateSQL upd;
  std::unique_ptr<TQuery> q = std::make_unique<TQuery>();
  TDataSource source;
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  TDBGrid* grid = nullptr;

  void SetUp() override {
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    db->SetHandle(conn.get());
    conn->execute("CREATE TABLE N (ID NUMBER(10) PRIMARY KEY, VALOR NUMBER(12,2), SELECAO VARCHAR2(1))");
    conn->startTransaction();
    sqlengine::Binds b;
    for (int id = 1; id <= kRows; ++id) {
      b.set("ID", sqlengine::Value::integer(id));
      b.set("VALOR", sqlengine::Value::integer(id));
      conn->execute("INSERT INTO N VALUES (:ID, :VALOR, '0')", b);
    }
    conn->commit();
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SQL().Add(QStringLiteral("SELECT ID, VALOR, SELECAO FROM N ORDER BY ID"));
    q->SetCachedUpdates(true);
    upd.ModifySQL().Add(QStringLiteral("UPDATE N SET SELECAO = :SELECAO WHERE ID = :OLD_ID"));
    q->SetUpdateObject(&upd);
    source.SetDataSet(q.get());

    grid = new TDBGrid(form.get());
    grid->SetParent(form.get());
    grid->SetAlign(alClient);
    grid->SetGridMode(true);
    grid->SetDataSource(&source);
    grid->SetShowFooter(true);
    form->SetBounds(0, 0, 400, 300);
    conn->setLogging(true);
    q->Open();
    grid->Columns()->ByFieldName(QStringLiteral("VALOR"))->SetFooterKind(fkSum);
    grid->Columns()->ByFieldName(QStringLiteral("SELECAO"))->SetCheckBox(true);
    showForm(*form);
    form->Widget()->grab();  // paints every visible cell and the footer
  }

  // Rows the engine has handed over for the grid's statement.
  int64_t readFromEngine() const {
    for (const auto& e : conn->log())
      if (e.sql.find("FROM N") != std::string::npos) return e.rows;
    return -1;
  }
  QTableView* view() const { return grid->Widget()->findChild<QTableView*>(); }
  int shown() const { return view()->model()->rowCount(); }
  int currentRow() const { return view()->currentIndex().row(); }
  int id() const { return q->FieldByName(QStringLiteral("ID"))->AsInteger(); }
  double footer() { return grid->FooterValue(grid->Columns()->ByFieldName(QStringLiteral("VALOR"))->Index()).AsFloat(); }
  static double sumTo(int n) { return double(n) * (n + 1) / 2; }
  // Drags the scroll bar to its end until nothing more comes.
  void scrollToEnd() {
    for (int i = 0; i < 100; ++i) {
      const int before = shown();
      view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
      QApplication::processEvents();
      if (shown() == before) return;
    }
  }
};

TEST_F(GridModeTest, PaintsTheFirstRowsOnlyAndScrollingToTheEndReadsTheRest) {
  const int64_t read = readFromEngine();
  EXPECT_GT(read, 0);
  EXPECT_LT(read, kRows);
  EXPECT_EQ(shown(), q->FetchedCount());
  EXPECT_DOUBLE_EQ(footer(), sumTo(int(read)));  // footers sum the rows read so far
  EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("2"));

  // A scroll that stops short of the end reads nothing.
  view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum() / 2);
  QApplication::processEvents();
  EXPECT_EQ(readFromEngine(), read);

  scrollToEnd();
  EXPECT_EQ(shown(), kRows);
  EXPECT_EQ(readFromEngine(), kRows);
  EXPECT_TRUE(q->AllRowsFetched());
  EXPECT_DOUBLE_EQ(footer(), sumTo(kRows));
  EXPECT_EQ(q->RecNo(), 1);  // scrolling reads rows, it does not move the dataset
}

// The footer adds each page as it is read; a change of a row already added sums them again.
TEST_F(GridModeTest, FootersAddThePagesReadAndSumAgainAfterAnEdit) {
  const int read = q->FetchedCount();
  EXPECT_DOUBLE_EQ(footer(), sumTo(read));
  q->FetchMore(100);
  grid->Invalidate();
  QApplication::processEvents();
  view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
  QApplication::processEvents();
  const int more = q->FetchedCount();
  ASSERT_GT(more, read);
  EXPECT_DOUBLE_EQ(footer(), sumTo(more));
  q->First();
  q->Edit();
  q->FieldByName(QStringLiteral("VALOR"))->SetAsFloat(1001);  // was 1
  q->Post();
  EXPECT_DOUBLE_EQ(footer(), sumTo(q->FetchedCount()) + 1000);
}

TEST_F(GridModeTest, MovingTheDatasetOrTheCursorShowsTheRowsItReaches) {
  struct Case {
    const char* name;
    std::function<void(GridModeTest&)> move;
    int id;  // the row it lands on
    bool readsAll;
  };
  const Case cases[] = {
      {"last", [](GridModeTest& t) { t.q->Last(); }, kRows, true},
      {"locate a far row", [](GridModeTest& t) { t.q->Locate(QStringLiteral("ID"), 1700); }, 1700, false},
      {"record number", [](GridModeTest& t) { t.q->SetRecNo(900); }, 900, false},
      {"ctrl+end", [](GridModeTest& t) { pressKey(*t.grid, Qt::Key_End, Qt::ControlModifier); }, kRows, true},
      {"page down past the rows read",
       [](GridModeTest& t) {
         t.q->SetRecNo(t.shown());
         pressKey(*t.grid, Qt::Key_PageDown);
       },
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    q->Close();
    q->Open();
    const int first = shown();
    ASSERT_LT(first, kRows);
    grid->SetFocus();
    c.move(*this);
    QApplication::processEvents();
    if (c.id) EXPECT_EQ(id(), c.id);
    else EXPECT_GT(id(), first);
    EXPECT_EQ(currentRow(), q->RecNo() - 1);
    EXPECT_GE(shown(), q->RecNo());
    EXPECT_EQ(shown(), q->FetchedCount());
    EXPECT_EQ(q->AllRowsFetched(), c.readsAll);
  }
}

TEST_F(GridModeTest, LeavingGridModeReadsAndShowsEveryRow) {
  const int first = shown();
  grid->SetGridMode(true);  // no change
  EXPECT_EQ(shown(), first);
  grid->SetGridMode(false);
  EXPECT_EQ(shown(), kRows);
  EXPECT_EQ(readFromEngine(), kRows);
  EXPECT_DOUBLE_EQ(footer(), sumTo(kRows));
  EXPECT_EQ(q->RecNo(), 1);
  // Out of grid mode a reopen shows every row at once, as before.
  q->Close();
  q->Open();
  EXPECT_EQ(shown(), kRows);
  // Back in grid mode the grid keeps what is read.
  grid->SetGridMode(true);
  EXPECT_EQ(shown(), kRows);
}

TEST_F(GridModeTest, CheckColumnAndChosenRowsWorkOnRowsReadLater) {
  q->Locate(QStringLiteral("ID"), 1000);
  grid->ToggleCheck(grid->Columns()->ByFieldName(QStringLiteral("SELECAO"))->Index());
  EXPECT_EQ(q->FieldByName(QStringLiteral("SELECAO"))->AsString(), QStringLiteral("1"));
  EXPECT_EQ(view()->model()->data(view()->model()->index(999, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
  EXPECT_FALSE(q->AllRowsFetched());

  grid->SetOptions(grid->Options() | dgMultiSelect);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  grid->SelectedRows()->SelectAll();  // every row, so all of them are read and shown
  EXPECT_EQ(grid->SelectedRows()->Count(), kRows);
  EXPECT_EQ(shown(), kRows);
  EXPECT_EQ(id(), 1000);
  q->GotoBookmark(grid->SelectedRows()->Items(kRows - 1));
  EXPECT_EQ(id(), kRows);
}

TEST_F(GridModeTest, TitleClickSortsOnlyColumnsThatAllowIt) {
  std::vector<QString> clicked;
  grid->OnTitleClick = [&](TColumn* c) { clicked.push_back(c->FieldName()); };
  TColumn* valor = grid->Columns()->ByFieldName(QStringLiteral("VALOR"));
  EXPECT_TRUE(valor->Sorting());
  EXPECT_TRUE(valor->Filtering());
  valor->SetSorting(false);
  QHeaderView* header = view()->horizontalHeader();
  for (int s = 0; s < 2; ++s)
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(s) + 5, header->height() / 2));
  EXPECT_EQ(clicked, (std::vector<QString>{QStringLiteral("ID")}));
}

}  // namespace
