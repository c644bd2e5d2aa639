// The grid over a dataset: columns, current row, title clicks, check column, footers,
// multi-select, cell colours and export.
#include "MemData.h"

#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

using namespace ui::testing;

namespace {

struct GridTest : ::testing::Test {
  ScriptedUi ui;
  std::unique_ptr<TMemData> ds;
  TDataSource source;
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  TDBGrid* grid = nullptr;

  void SetUp() override {
    std::vector<std::vector<Variant>> rows;
    const char* states[] = {"Fechada", "Cancelada", "Denegada", "Fechada", "Autorizada"};
    for (int i = 0; i < 5; ++i) rows.push_back({"0", i + 1, states[i], 100.0 * (i + 1)});
    ds = std::make_unique<TMemData>(std::vector<TMemData::Column>{{"SELECAO", ftString, 1},
                                                                  {"NOTA_ENTRADA", ftInteger},
                                                                  {"DESC_SITUACAO", ftString, 20},
                                                                  {"VALOR_TOTAL", ftFloat}},
                                    std::move(rows));
    ds->Load();
    source.SetDataSet(ds.get());
    grid = new TDBGrid(form.get());
    grid->SetParent(form.get());
    grid->SetAlign(alClient);
    grid->SetDataSource(&source);
    form->SetBounds(0, 0, 500, 300);
    showForm(*form);
  }
  QTableView* view() const { return grid->Widget()->findChild<QTableView*>(); }
  void clickCell(int row, int col) {
    QTableView* v = view();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(v->model()->index(row, col)).center());
  }
};

TEST_F(GridTest, DefaultColumnsComeFromTheFieldsAndTheModelReadsRowsOnDemand) {
  ASSERT_EQ(grid->Columns()->Count(), 4);
  EXPECT_TRUE(grid->Columns()->Default());
  EXPECT_EQ(grid->Columns()->Items(2)->FieldName(), QStringLiteral("DESC_SITUACAO"));
  EXPECT_EQ(view()->model()->rowCount(), 5);
  EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("Cancelada"));
  EXPECT_EQ(ds->RecNo(), 1);  // reading cells does not move the dataset
}

TEST_F(GridTest, CurrentRowFollowsTheDatasetAndTheUser) {
  ds->SetRecNo(3);
  EXPECT_EQ(view()->currentIndex().row(), 2);
  clickCell(4, 1);
  EXPECT_EQ(ds->RecNo(), 5);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  EXPECT_EQ(grid->SelectedField()->FieldName(), QStringLiteral("NOTA_ENTRADA"));
}

TEST_F(GridTest, ScreenColumnsWithTitlesAndTitleClick) {
  auto* sel = grid->Columns()->Add();
  sel->SetFieldName(QStringLiteral("SELECAO"));
  sel->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
  auto* doc = grid->Columns()->Add();
  doc->SetFieldName(QStringLiteral("NOTA_ENTRADA"));
  doc->Title()->SetCaption(QStringLiteral("Documento"));
  auto* hidden = grid->Columns()->Add();
  hidden->SetFieldName(QStringLiteral("DESC_SITUACAO"));
  hidden->SetVisible(false);
  EXPECT_FALSE(grid->Columns()->Default());
  EXPECT_EQ(view()->model()->columnCount(), 2);
  EXPECT_EQ(view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Documento"));

  TColumn* clicked = nullptr;
  grid->OnTitleClick = [&](TColumn* c) { clicked = c; };
  QHeaderView* header = view()->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  EXPECT_EQ(clicked, doc);

  clickCell(1, 0);  // the check cell ticks the row
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("SELECAO"))->AsString(), QStringLiteral("1"));
  EXPECT_EQ(view()->model()->data(view()->model()->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
  clickCell(1, 0);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("SELECAO"))->AsString(), QStringLiteral("0"));
  grid->SetReadOnly(true);
  clickCell(1, 0);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("SELECAO"))->AsString(), QStringLiteral("0"));
}

// Columns set up between BeginUpdate and EndUpdate reach the view once, at the last EndUpdate,
// as the same changes made one by one do.
TEST_F(GridTest, ColumnsChangedInsideAnUpdateReachTheViewAtItsEnd) {
  ASSERT_EQ(grid->Columns()->Items(1)->FieldName(), QStringLiteral("NOTA_ENTRADA"));
  const QString documento = grid->CellText(2, 1);
  grid->Columns()->BeginUpdate();
  grid->Columns()->BeginUpdate();
  auto* doc = grid->Columns()->Add();
  doc->SetFieldName(QStringLiteral("NOTA_ENTRADA"));
  doc->Title()->SetCaption(QStringLiteral("Documento"));
  doc->SetWidth(90);
  auto* hidden = grid->Columns()->Add();
  hidden->SetFieldName(QStringLiteral("DESC_SITUACAO"));
  hidden->SetVisible(false);
  EXPECT_EQ(view()->model()->columnCount(), 4);  // still the default columns
  grid->Columns()->EndUpdate();
  EXPECT_EQ(view()->model()->columnCount(), 4);
  grid->Columns()->EndUpdate();
  ASSERT_EQ(view()->model()->columnCount(), 1);
  EXPECT_EQ(view()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Documento"));
  EXPECT_EQ(view()->columnWidth(0), 90);
  EXPECT_EQ(grid->CellText(2, 0), documento);
  grid->Columns()->EndUpdate();  // one too many changes nothing
  EXPECT_EQ(view()->model()->columnCount(), 1);
}

// The grid draws its plain cells and tick boxes itself: pixel for pixel what the style draws for
// them, with a row selected, texts aligned right and left, a column too narrow for its texts,
// empty cells, ticked and unticked boxes, coloured texts and backgrounds, and again when it draws
// them from the layouts it kept.
TEST_F(GridTest, CellsPaintAsTheStyleDrawsThem) {
  ASSERT_STREQ(view()->style()->metaObject()->className(), "QFusionStyle");
  grid->Columns()->Items(0)->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
  grid->Columns()->Items(1)->SetAlignment(taRightJustify);
  grid->Columns()->Items(2)->SetWidth(30);
  for (int r : {1, 2}) {
    ds->SetRecNo(r);
    ds->Edit();
    ds->FieldByName(QStringLiteral("SELECAO"))->SetAsString(QStringLiteral("1"));
    ds->Post();
  }
  grid->OnGetCellColor = [&](TObject*, TColumn*, bool, TCellLook& look) {
    const QString s = ds->FieldByName(QStringLiteral("DESC_SITUACAO"))->AsString();
    if (s == QStringLiteral("Cancelada") || s == QStringLiteral("Autorizada")) look.FontColor = clRed;
    if (s == QStringLiteral("Autorizada")) look.Background = 0x6A240A;
  };
  ds->SetRecNo(2);
  QTableView* v = view();
  const QImage nosso = v->viewport()->grab().toImage();
  QAbstractItemDelegate* proprio = v->itemDelegate();
  QStyledItemDelegate doEstilo;
  v->setItemDelegate(&doEstilo);
  const QImage estilo = v->viewport()->grab().toImage();
  v->setItemDelegate(proprio);
  ASSERT_EQ(nosso.size(), estilo.size());
  EXPECT_TRUE(nosso == estilo);
  // Painted again, from the texts laid out the first time.
  EXPECT_TRUE(v->viewport()->grab().toImage() == estilo);
}

TEST_F(GridTest, FootersSumAndCountAndFollowChanges) {
  TColumn* valor = grid->Columns()->Items(3);
  valor->SetFooterKind(fkSum);
  valor->SetFooterFormat(QStringLiteral("#,##0.00"));
  TColumn* count = grid->Columns()->Items(1);
  count->SetFooterKind(fkCount);
  grid->SetShowFooter(true);
  EXPECT_EQ(grid->FooterText(3), QStringLiteral("1.500,00"));
  EXPECT_EQ(grid->FooterText(1), QStringLiteral("5"));
  EXPECT_EQ(grid->FooterText(2), QString());
  ds->Edit();
  ds->FieldByName(QStringLiteral("VALOR_TOTAL"))->SetAsFloat(1000.25);
  ds->Post();
  EXPECT_EQ(grid->FooterText(3), QStringLiteral("2.400,25"));
  ds->Delete();
  EXPECT_EQ(grid->FooterText(1), QStringLiteral("4"));
  EXPECT_EQ(view()->model()->rowCount(), 4);
}

// Footers read numbers straight from the rows: nulls, deleted rows, the row being edited and
// numbers kept as text must come out as the fields give them.
TEST_F(GridTest, FooterKindsOverNullsDeletedRowsAnEditAndTextNumbers) {
  ds->SetRecNo(2);
  ds->Edit();
  ds->FieldByName(QStringLiteral("VALOR_TOTAL"))->Clear();  // row 2 null
  ds->FieldByName(QStringLiteral("DESC_SITUACAO"))->SetAsString(QStringLiteral("7,5"));
  ds->Post();
  ds->SetRecNo(4);
  ds->Delete();  // 400 gone
  for (int r = 1; r <= 4; ++r) {  // texts all numbers, as a footer over them needs
    ds->SetRecNo(r);
    ds->Edit();
    if (r != 2) ds->FieldByName(QStringLiteral("DESC_SITUACAO"))->SetAsString(QString::number(r));
    ds->Post();
  }
  ds->SetRecNo(1);
  ds->Edit();
  ds->FieldByName(QStringLiteral("VALOR_TOTAL"))->SetAsFloat(-50);  // shown while typed
  // Values now: 100→-50 (editing), null, 300, 500; texts 1, 7,5, 3, 4 (deleted row skipped).
  struct Case {
    int column;
    TFooterKind kind;
    const char* text;
  } cases[] = {
      {3, fkSum, "750"},      {3, fkCount, "4"},  {3, fkAverage, "250"},
      {3, fkMin, "-50"},      {3, fkMax, "500"},  {2, fkSum, "15,5"},
      {2, fkMax, "7,5"},      {1, fkMin, "1"},
  };
  for (const Case& c : cases) {
    grid->Columns()->Items(c.column)->SetFooterKind(c.kind);
    EXPECT_EQ(grid->FooterText(c.column), QString::fromUtf8(c.text)) << "column " << c.column << " kind " << c.kind;
  }
  ds->Cancel();
  grid->Columns()->Items(3)->SetFooterKind(fkSum);
  EXPECT_EQ(grid->FooterText(3), QStringLiteral("900"));
}

TEST_F(GridTest, MultiSelectKeepsBookmarksOfTheChosenRows) {
  grid->SetOptions(grid->Options() | dgMultiSelect);
  clickCell(1, 0);
  QTableView* v = view();
  QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, v->visualRect(v->model()->index(3, 0)).center());
  ds->SetRecNo(2);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  ASSERT_EQ(grid->SelectedRows()->Count(), 2);
  std::vector<int> notes;
  for (int i = 0; i < grid->SelectedRows()->Count(); ++i) {
    ds->GotoBookmark(grid->SelectedRows()->Items(i));
    notes.push_back(ds->FieldByName(QStringLiteral("NOTA_ENTRADA"))->AsInteger());
  }
  EXPECT_EQ(notes, (std::vector<int>{4, 2}));
  clickCell(0, 0);  // a plain click starts again
  EXPECT_EQ(grid->SelectedRows()->Count(), 0);
  grid->SelectedRows()->SelectAll();
  EXPECT_EQ(grid->SelectedRows()->Count(), 5);
}

// A width set while the button is down (a form that puts a column back on release) keeps the
// click: the Ctrl+click selects its row and the cell-click handler runs.
TEST_F(GridTest, ColumnWidthSetDuringAClickKeepsTheClick) {
  grid->SetOptions(grid->Options() | dgMultiSelect);
  int clicks = 0;
  grid->OnCellClick = [&](TColumn*) { ++clicks; };
  QTableView* v = view();
  struct Larguras : QObject {
    TDBGrid* g;
    explicit Larguras(TDBGrid* grid) : g(grid) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonRelease) {
        g->Columns()->Items(1)->SetWidth(g->Columns()->Items(1)->Width());  // unchanged
        g->Columns()->Items(2)->SetWidth(g->Columns()->Items(2)->Width() + 7);
      }
      return false;
    }
  } larguras(grid);
  v->viewport()->installEventFilter(&larguras);
  const int largura = grid->Columns()->Items(2)->Width();
  QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, v->visualRect(v->model()->index(3, 0)).center());
  v->viewport()->removeEventFilter(&larguras);
  EXPECT_EQ(grid->SelectedRows()->Count(), 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(grid->Columns()->Items(2)->Width(), largura + 7);
  EXPECT_EQ(v->columnWidth(2), largura + 7);
}

TEST_F(GridTest, CellColoursComeFromTheRowBeingDrawn) {
  grid->OnGetCellColor = [&](TObject*, TColumn*, bool selected, TCellLook& look) {
    const QString s = ds->FieldByName(QStringLiteral("DESC_SITUACAO"))->AsString();
    if (s == QStringLiteral("Cancelada")) look.FontColor = clRed;
    if (selected) {
      look.FontColor = clWhite;
      look.Background = 0x6A240A;
    }
  };
  ds->SetRecNo(4);
  struct Case {
    int recNo;
    bool selected;
    TColor font, background;
  };
  const Case cases[] = {{2, false, clRed, clWindow}, {1, false, clWindowText, clWindow}, {2, true, clWhite, 0x6A240A}};
  for (const auto& c : cases) {
    const TCellLook look = grid->CellLook(c.recNo, 2, c.selected);
    EXPECT_EQ(look.FontColor, c.font) << c.recNo;
    EXPECT_EQ(look.Background, c.background) << c.recNo;
  }
  // What the view paints: the current row (4) white on the dark blue, row 2 in red.
  auto* m = view()->model();
  EXPECT_EQ(m->data(m->index(3, 2), Qt::BackgroundRole).value<QColor>().rgb() & 0xFFFFFF, 0x0A246Au);
  EXPECT_EQ(m->data(m->index(1, 2), Qt::ForegroundRole).value<QColor>().rgb() & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(ds->RecNo(), 4);
}

TEST_F(GridTest, CellsAreEditedInPlaceAndTheRowPostsOnLeaving) {
  grid->Columns()->Items(1)->SetReadOnly(true);
  QTableView* v = view();
  clickCell(1, 3);
  v->edit(v->currentIndex());
  auto* editor = v->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("250,5"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the view commits the editor once the key is handled
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("VALOR_TOTAL"))->AsFloat(), 250.5);
  clickCell(3, 3);  // another row: the edited one is posted
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(grid->CellText(2, 3), QStringLiteral("250,5"));
  EXPECT_FALSE(v->model()->flags(v->model()->index(0, 1)) & Qt::ItemIsEditable);  // read-only column
  grid->SetOptions(grid->Options() & ~dgEditing);
  EXPECT_FALSE(v->model()->flags(v->model()->index(0, 3)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, ExportGivesTitlesThenDisplayTexts) {
  grid->Columns()->Items(0)->SetVisible(false);
  std::vector<QStringList> out;
  grid->ExportRows([&](const QStringList& row) { out.push_back(row); });
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], (QStringList{"NOTA_ENTRADA", "DESC_SITUACAO", "VALOR_TOTAL"}));
  EXPECT_EQ(out[2], (QStringList{"2", "Cancelada", "200"}));
}

TEST_F(GridTest, EnterMovesToTheNextColumnOnAKeyPreviewForm) {
  form->SetKeyPreview(true);
  form->OnKeyPress = [&](TObject*, char16_t& key) {
    if (key != 13) return;
    if (auto* g = dynamic_cast<TDBGrid*>(form->ActiveControl()))
      g->SetSelectedIndex(g->SelectedIndex() + 1 < g->Columns()->Count() ? g->SelectedIndex() + 1 : 0);
  };
  grid->SetFocus();
  grid->SetSelectedIndex(2);
  ASSERT_EQ(grid->SelectedIndex(), 2);
  pressKey(*form, Qt::Key_Return);
  EXPECT_EQ(grid->SelectedIndex(), 3);
  pressKey(*form, Qt::Key_Return);
  EXPECT_EQ(grid->SelectedIndex(), 0);  // wraps to the first column, same row
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(view()->currentIndex().column(), 0);
  grid->Columns()->Items(3)->SetVisible(false);  // a hidden last column is skipped
  grid->SetSelectedIndex(2);
  pressKey(*form, Qt::Key_Return);
  EXPECT_EQ(grid->SelectedIndex(), 0);
}

}  // namespace

namespace {

// Titles the screen did not give show the field's display label, also one set after opening.
TEST_F(GridTest, UntitledColumnsShowTheFieldsDisplayLabel) {
  QAbstractItemModel* m = view()->model();
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("DESC_SITUACAO"));
  ds->FieldByName(QStringLiteral("DESC_SITUACAO"))->SetDisplayLabel(QStringLiteral("Situação"));
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Situação"));
  TColumn* c = grid->Columns()->Add();
  c->SetFieldName(QStringLiteral("VALOR_TOTAL"));
  ds->FieldByName(QStringLiteral("VALOR_TOTAL"))->SetDisplayLabel(QStringLiteral("Valor Total"));
  EXPECT_EQ(view()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Valor Total"));
  c->Title()->SetCaption(QStringLiteral("Total"));
  EXPECT_EQ(view()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Total"));
}

// Typing in the filter row's boxes hides the rows that do not match every filled column;
// hiding the row shows them all again.
TEST_F(GridTest, FilterRowKeepsTheRowsThatMatchEveryColumnsText) {
  const auto shown = [&] {
    std::vector<int> notas;
    for (int r = 1; r <= 5; ++r)
      if (grid->RowShown(r) && !view()->isRowHidden(r - 1)) notas.push_back(r);
    return notas;
  };
  grid->SetShowFilterRow(true);
  const auto boxes = grid->Widget()->findChildren<QLineEdit*>();
  ASSERT_EQ(boxes.size(), 4);
  boxes[2]->setFocus();
  QTest::keyClicks(boxes[2], "fech");  // the state column, ignoring case
  EXPECT_EQ(shown(), (std::vector<int>{1, 4}));
  grid->SetColumnFilter(3, "400");  // and the value column
  EXPECT_EQ(shown(), (std::vector<int>{4}));
  EXPECT_EQ(ds->RecNo(), 4);  // the current row was filtered out: the first shown one is current
  grid->Columns()->Items(1)->SetFiltering(false);
  grid->SetColumnFilter(1, "2");  // a column that does not filter takes no text
  EXPECT_EQ(shown(), (std::vector<int>{4}));
  grid->SetShowFilterRow(false);
  EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(grid->ColumnFilter(2), QString());
}

}  // namespace

// A column's cell buttons: a press on the button of a row makes that row current and calls the
// column's click; a press beside it, or on a disabled button, does not.
TEST_F(GridTest, CellButtonsClickForTheirOwnRow) {
  grid->Columns()->Clear();
  TColumn* nota = grid->Columns()->Add();
  nota->SetFieldName(QStringLiteral("NOTA_ENTRADA"));
  nota->SetWidth(120);
  nota->SetButton(cbSearch);
  TColumn* botao = grid->Columns()->Add();
  botao->SetFieldName(QStringLiteral("SELECAO"));
  botao->SetWidth(90);
  botao->SetButton(cbCaption, QStringLiteral("Transferir"));
  std::vector<std::pair<QString, int>> cliques;
  for (TColumn* c : {nota, botao})
    c->OnButtonClick = [&](TColumn* col) { cliques.emplace_back(col->FieldName(), ds->RecNo()); };
  QApplication::processEvents();
  QTableView* v = view();
  auto aperta = [&](int recNo, int column, bool noBotao) {
    const QRect r = grid->CellButtonRect(recNo, column);
    ASSERT_FALSE(r.isEmpty());
    const QRect cell = v->visualRect(v->model()->index(recNo - 1, column));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, noBotao ? r.center() : QPoint(cell.left() + 4, cell.center().y()));
  };
  aperta(3, 0, true);
  aperta(2, 1, true);
  ASSERT_EQ(cliques.size(), 2u);
  EXPECT_EQ(cliques[0], std::make_pair(QStringLiteral("NOTA_ENTRADA"), 3));
  EXPECT_EQ(cliques[1], std::make_pair(QStringLiteral("SELECAO"), 2));
  EXPECT_EQ(grid->SelectedIndex(), 1);
  aperta(4, 0, false);  // the cell's text, not its button
  EXPECT_EQ(cliques.size(), 2u);
  EXPECT_EQ(ds->RecNo(), 4);
  nota->SetButtonEnabled(false);
  aperta(5, 0, true);
  EXPECT_FALSE(grid->ClickCellButton(5, 0));
  EXPECT_EQ(cliques.size(), 2u);
  EXPECT_TRUE(grid->CellButtonRect(1, 1).width() > 60);  // a caption takes the whole cell
  keep(form->Widget()->grab().toImage(), QStringLiteral("grid_cell_buttons"));
}
