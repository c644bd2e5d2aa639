#pragma once
// The one grid of the screens: columns bound to fields, title clicks, multi-select by
// bookmarks, a check column, footers, cell colours and export. Rows are read from the
// dataset when painted, so a dataset of any size costs no widget per row. In grid mode the
// grid also leaves unread the rows of a query that nobody has scrolled to yet.
#include "platform/ui/Controls.h"

#include <QRect>
#include <QStringList>

class QImage;
#include <functional>
#include <set>

class TDataSource;
class TDataSet;
class TField;
class TDBGrid;
class Variant;

class TColumnTitle {
public:
  QString Caption() const;
  void SetCaption(const QString& c);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TFont* Font() { return &font_; }

private:
  friend class TColumn;
  friend class TColumns;
  class TColumn* column_ = nullptr;
  QString caption_;
  bool captionSet_ = false;  // given by the screen, also when empty
  TAlignment alignment_ = taLeftJustify;
  TFont font_;
};

enum TFooterKind { fkNone, fkSum, fkCount, fkAverage, fkMin, fkMax };

class TColumn;
using TDBGridColumnEvent = std::function<void(TColumn* Column)>;

// A button in every cell of a column: an ellipsis or the search glyph at the cell's right
// edge, or a caption over the whole cell.
enum TColumnButton { cbNone, cbEllipsis, cbSearch, cbCaption };

class TColumn {
public:
  TDBGrid* Grid() const { return grid_; }
  int Index() const;
  QString FieldName() const { return fieldName_; }
  void SetFieldName(const QString& name);
  TField* Field() const;
  TColumnTitle* Title() { return &title_; }
  int Width() const { return width_; }
  void SetWidth(int w);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  TAlignment Alignment() const;
  void SetAlignment(TAlignment a);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TFont* Font() { return &font_; }
  // A check column shows a box, ticked when the field holds ValueChecked; clicking it
  // writes ValueChecked/ValueUnchecked into the row.
  bool CheckBox() const { return checkBox_; }
  void SetCheckBox(bool v, const QString& valueChecked = QStringLiteral("1"),
                   const QString& valueUnchecked = QStringLiteral("0"));
  QString ValueChecked() const { return valueChecked_; }
  QString ValueUnchecked() const { return valueUnchecked_; }
  // Footer of the column: a sum, count... over every row (in grid mode, over the rows read
  // so far), shown with FooterFormat (FormatFloat mask; empty gives the plain number).
  TFooterKind FooterKind() const { return footerKind_; }
  void SetFooterKind(TFooterKind k);
  QString FooterFormat() const { return footerFormat_; }
  void SetFooterFormat(const QString& f);
  // The view's options of the column: a title click sorts by it only with Sorting (without,
  // OnTitleClick does not fire for it); Filtering says whether the user may filter by it.
  bool Sorting() const { return sorting_; }
  void SetSorting(bool v) { sorting_ = v; }
  bool Filtering() const { return filtering_; }
  void SetFiltering(bool v) { filtering_ = v; }
  // The cells' button; a click on it (or TDBGrid::ClickCellButton) makes its row the current
  // one and calls OnButtonClick. A disabled button is drawn greyed and does nothing.
  TColumnButton Button() const { return button_; }
  void SetButton(TColumnButton kind, const QString& caption = QString());
  QString ButtonCaption() const { return buttonCaption_; }
  bool ButtonEnabled() const { return buttonEnabled_; }
  void SetButtonEnabled(bool v);
  TDBGridColumnEvent OnButtonClick;

private:
  friend class TDBGrid;
  friend class TColumns;
  friend class TColumnTitle;
  explicit TColumn(TDBGrid* grid);
  void changed();
  TDBGrid* grid_;
  QString fieldName_;
  TColumnTitle title_;
  int width_ = 64;
  bool visible_ = true;
  bool alignmentSet_ = false;
  TAlignment alignment_ = taLeftJustify;
  bool readOnly_ = false;
  TColor color_ = clWindow;
  TFont font_;
  bool checkBox_ = false;
  QString valueChecked_ = QStringLiteral("1");
  QString valueUnchecked_ = QStringLiteral("0");
  TFooterKind footerKind_ = fkNone;
  QString footerFormat_;
  bool sorting_ = true;
  bool filtering_ = true;
  TColumnButton button_ = cbNone;
  QString buttonCaption_;
  bool buttonEnabled_ = true;
};

class TColumns {
public:
  int Count() const { return int(items_.size()); }
  TColumn* Items(int index) const { return items_.at(size_t(index)).get(); }
  TColumn* operator[](int index) const { return Items(index); }
  TColumn* Add();
  void Delete(int index);
  void Clear();
  // Columns made from the dataset's fields rather than by the screen.
  bool Default() const { return default_; }
  // Makes one column per visible field of the dataset.
  void RebuildColumns();
  TColumn* ByFieldName(const QString& name) const;
  // Changes between the two reach the grid once, at the last EndUpdate.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

private:
  friend class TDBGrid;
  explicit TColumns(TDBGrid* grid) : grid_(grid) {}
  TDBGrid* grid_;
  std::vector<std::unique_ptr<TColumn>> items_;
  bool default_ = true;
  int updating_ = 0;
  bool pending_ = false;  // a change waits for EndUpdate
};

using TBookmarkValue = std::int64_t;

// Rows chosen in a multi-select grid, as dataset bookmarks in the order they were chosen.
class TBookmarkList {
public:
  int Count() const { return int(items_.size()); }
  TBookmarkValue Items(int index) const { return items_.at(size_t(index)); }
  bool CurrentRowSelected() const;
  void SetCurrentRowSelected(bool v);
  void Clear();
  int IndexOf(TBookmarkValue b) const;
  // Drops the bookmarks of rows that are gone.
  void Refresh();
  // Selects every row of the dataset.
  void SelectAll();

private:
  friend class TDBGrid;
  friend class GridModel;
  explicit TBookmarkList(TDBGrid* grid) : grid_(grid) {}
  TDBGrid* grid_;
  std::vector<TBookmarkValue> items_;
  std::set<int> recNos_;  // rows painted as selected
};

enum TDBGridOption : unsigned {
  dgEditing = 1u << 0, dgAlwaysShowEditor = 1u << 1, dgTitles = 1u << 2, dgIndicator = 1u << 3,
  dgColumnResize = 1u << 4, dgColLines = 1u << 5, dgRowLines = 1u << 6, dgTabs = 1u << 7,
  dgRowSelect = 1u << 8, dgAlwaysShowSelection = 1u << 9, dgConfirmDelete = 1u << 10,
  dgCancelOnExit = 1u << 11, dgMultiSelect = 1u << 12
};
using TDBGridOptions = unsigned;

// What a cell is drawn with; OnGetCellColor may change it. The row being drawn is the
// dataset's record while the handler runs, so it reads the row through the fields.
struct TCellLook {
  TColor Background = clWindow;
  TColor FontColor = clWindowText;
  TFontStyles Style = 0;
  int Image = -1;  // one of the grid's images, drawn at the cell's right edge; -1: none
};

using TGetCellColorEvent =
    std::function<void(TObject* Sender, TColumn* Column, bool Selected, TCellLook& Look)>;

class TDBGrid : public TWinControl {
public:
  explicit TDBGrid(TComponent* AOwner = nullptr);
  ~TDBGrid() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* ds);
  TDataSet* DataSet() const;
  TColumns* Columns() { return &columns_; }
  TDBGridOptions Options() const { return options_; }
  void SetOptions(TDBGridOptions o);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  bool ShowFooter() const { return showFooter_; }
  void SetShowFooter(bool v);
  // Grid mode: the rows shown are those the dataset has read; scrolling near the end, moving
  // the dataset further or Ctrl+End reads more, and the row count is never asked for (it
  // would read them all). Footers then cover the rows read so far. Off, every row is read
  // and shown, so the screen can sort and filter them in memory. Off by default.
  bool GridMode() const { return gridMode_; }
  void SetGridMode(bool on);
  // Filter row: a text box under the title of each column that allows filtering. A row shows
  // only while every column's text is found (ignoring case) in its cell. Hiding the filter
  // row clears the texts and shows every row again.
  bool ShowFilterRow() const { return showFilterRow_; }
  void SetShowFilterRow(bool v);
  QString ColumnFilter(int column) const;
  void SetColumnFilter(int column, const QString& text);
  void ClearFilters();
  // False for a row (1-based) that the filters hide.
  bool RowShown(int recNo) const;
  // Rows grouped by a field's text: above each group a row of its own with the field's column
  // title and the value, the groups expanded in the order of their first row, each group's rows
  // in the dataset's order. The field's column, if any, is hidden. Empty: no groups. Only out
  // of grid mode, which reads every row.
  QString GroupField() const { return groupField_; }
  void SetGroupField(const QString& name);
  // The rows as drawn, group rows included: the record (1-based) of view row `row`, 0 for a
  // group's own row, whose text GroupRowText gives.
  int ViewRowCount() const;
  int ViewRowRecNo(int row) const;
  QString GroupRowText(int row) const;

  // The current column (index into Columns); a hidden column gives way to the next visible.
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int index);
  TField* SelectedField() const;
  TBookmarkList* SelectedRows() { return &selectedRows_; }

  // Texts as drawn: the cell of row `recNo` (1-based) and column, the footer of a column.
  QString CellText(int recNo, int column) const;
  QString FooterText(int column);
  Variant FooterValue(int column);
  // Export hook: the visible columns' titles, then every row's display texts.
  void ExportRows(const std::function<void(const QStringList& cells)>& row);
  // Ticks or unticks the check column's cell of the current row, as a click on it does.
  void ToggleCheck(int column);
  // Cells are edited in place when the grid has dgEditing and neither the grid, the column
  // nor the field is read-only; the text goes into the field of that row (put in edit).
  bool CanEditColumn(int column) const;
  bool WriteCell(int recNo, int column, const QString& text);
  // Writes an open cell editor's text into its row and closes it, as leaving the cell does
  // (a key handler that moves the dataset calls it first).
  void ApplyEditor();
  // Where the button of a cell is drawn, in the view's viewport (empty when the column has
  // none or the row is not shown), and the click on it: false when there is no enabled one.
  QRect CellButtonRect(int recNo, int column) const;
  bool ClickCellButton(int recNo, int column);
  // Redraws after changes the dataset did not announce.
  void Invalidate();
  QWidget* FocusWidget() const override;

  TDBGridColumnEvent OnTitleClick;
  TDBGridColumnEvent OnCellClick;
  TDBGridColumnEvent OnColEnter;
  TDBGridColumnEvent OnColExit;
  TGetCellColorEvent OnGetCellColor;

  // The cell look after OnGetCellColor (for tests and painting).
  TCellLook CellLook(int recNo, int column, bool selected);
  // The images a cell's look may name (TCellLook::Image), in order.
  void AddImage(const QImage& image);
  int ImageCount() const;

private:
  friend class TColumns;
  friend class TColumn;
  friend class TBookmarkList;
  friend class GridModel;
  friend class GridLink;
  friend class GridView;
  QImage imageAt(int i) const;
  void columnsChanged();
  void dataChanged(bool rowsChanged);
  void currentFromDataSet();
  void currentFromView(int row, int col);
  void footersDirty();
  void updateFooter();
  int rowsToShow() const;
  void syncRows();
  void fetchPage();
  void goLast();
  TColumn* visibleColumn(int viewColumn) const;
  int viewColumnOf(int column) const;
  struct Impl;
  std::unique_ptr<Impl> d_;
  TColumns columns_{this};
  TBookmarkList selectedRows_{this};
  TDBGridOptions options_ = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                            dgTabs | dgConfirmDelete | dgCancelOnExit;
  bool readOnly_ = false;
  bool showFooter_ = false;
  bool gridMode_ = false;
  bool showFilterRow_ = false;
  QString groupField_;
  int selectedIndex_ = 0;
  void applyFilters();
  void layoutFilterRow();
};

// The toolkit grid's table view of the screens is the same grid.
using TcxGridDBTableView = TDBGrid;
using TcxGridDBBandedTableView = TDBGrid;
