/*
 * Shows a dataset in a Qt table view with optional footer, filter row, groups and cell buttons.
 * GridLink turns dataset notifications into dataChanged, which sizes GridModel; the model then
 * reads cells by record number as the view asks for them. The current cell travels both ways,
 * through currentFromView and currentFromDataSet, and the syncing flag keeps one from echoing the
 * other. View rows and columns are not record and column numbers: recOf, viewOf, visibleColumn and
 * viewColumnOf translate. After a change of rows the order is model, column widths, filters,
 * footers, current cell, since the later steps use the model's rows.
 */
#include "platform/ui/DBGrids.h"

#include "platform/data/DB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Bridge_p.h"
#include "platform/ui/Forms.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QPainter>
#include <QTableView>
#include <QImage>
#include <QApplication>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QHash>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>

using namespace ui::detail;

namespace ui::detail {
// The button's part of a cell: 20 pixels at its right edge, or the whole cell for a caption.
QRect cellButtonRect(const QRect& cell, TColumnButton kind) {
  if (kind == cbNone) return {};
  if (kind == cbCaption) return cell.adjusted(1, 1, -1, -1);
  // With the cell's right edge at x = 99 the button starts at 80 and is 19 wide, so it covers 80
  // to 98 and leaves the last pixel for the grid line.
  return QRect(cell.right() - 19, cell.top() + 1, 19, cell.height() - 2);
}
}  // namespace ui::detail

namespace {
Qt::Alignment qtAlign(TAlignment a) {
  return (a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}
}  // namespace

// Rows are read from the dataset only for the cells being painted.
class GridModel : public QAbstractTableModel {
public:
  explicit GridModel(TDBGrid* g) : grid(g) {}
  TDBGrid* grid;
  // Counts records; group headings come on top of it in viewRowCount.
  int rows = 0;
  std::vector<int> columns;  // indexes into Columns() of the visible ones
  // Grouped: the record (1-based) of each view row, -(group + 1) for a group's own row.
  bool grouped = false;
  std::vector<int> viewRows;
  // Heading text by group number, the same number that viewRows encodes as a negative.
  std::vector<QString> groupTexts;
  // While the delegate sets a cell up it takes the text colour apart (`corTexto`), so a plain
  // cell's colour does not copy the palette; cells the style draws get it in their palette.
  mutable bool corAParte = false;
  mutable QVariant corTexto;

  int viewRowCount() const { return grouped ? int(viewRows.size()) : rows; }
  // Ungrouped, view row 0 is record 1. Grouped with viewRows {-1, 1, 3, -2, 2}, row 2 is record 3
  // and row 3 is the second heading. Callers take a result of 0 or less as "no record".
  int recOf(int viewRow) const {
    if (!grouped) return viewRow + 1;
    return viewRow >= 0 && size_t(viewRow) < viewRows.size() ? viewRows[size_t(viewRow)] : 0;
  }
  // The reverse of recOf, a linear search when grouped; -1 when the record has no row.
  int viewOf(int recNo) const {
    if (!grouped) return recNo - 1;
    auto it = std::find(viewRows.begin(), viewRows.end(), recNo);
    return it == viewRows.end() ? -1 : int(it - viewRows.begin());
  }
  QVariant groupData(int viewRow, int column, int role) const {
    switch (role) {
      case Qt::DisplayRole:
        // Undoes the encoding: heading -2 gives text 1. The text sits in column 0, which reset()
        // spans across the row.
        return column == 0 ? QVariant(groupTexts[size_t(-recOf(viewRow) - 1)]) : QVariant();
      case Qt::BackgroundRole: return toQColor(clBtnFace);
      case Qt::FontRole: {
        QFont font = grid->Widget()->font();
        font.setBold(true);
        return font;
      }
      default: return {};
    }
  }
  // Lays the view rows out by the group field's text, the groups in the order their first row comes.
  void layoutGroups() {
    viewRows.clear();
    groupTexts.clear();
    TDataSet* ds = grid->DataSet();
    TField* f = ds && !grid->GroupField().isEmpty() ? ds->FindField(grid->GroupField()) : nullptr;
    // Grouping has to read the field of all rows, so it stays off in grid mode, where rows arrive
    // page by page.
    grouped = f && !grid->GridMode();
    if (!grouped) return;
    std::vector<QString> values;
    std::vector<std::vector<int>> members;
    // Records with the texts A, B, A give the values {A, B} and the members {1, 3} and {2}, hence
    // the view rows -1, 1, 3, -2, 2.
    for (int r = 1; r <= rows; ++r) {
      TDataSet::RecordView view(*ds, r);
      // A record that cannot be read is grouped under the empty text instead of being lost from
      // the view.
      const QString v = view.Valid() ? f->AsString() : QString();
      auto it = std::find(values.begin(), values.end(), v);
      if (it == values.end()) {
        values.push_back(v);
        members.emplace_back();
        it = values.end() - 1;
      }
      members[size_t(it - values.begin())].push_back(r);
    }
    TColumn* c = grid->Columns()->ByFieldName(grid->GroupField());
    // The heading uses the column's title, or the field name when no column shows the field.
    const QString title = c ? c->Title()->Caption() : grid->GroupField();
    for (size_t g = 0; g < values.size(); ++g) {
      groupTexts.push_back(title + QStringLiteral(": ") + values[g]);
      viewRows.push_back(-int(g) - 1);
      viewRows.insert(viewRows.end(), members[g].begin(), members[g].end());
    }
  }

  // A table has no child rows, so a valid parent gives 0, as Qt expects of a flat model.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : viewRowCount(); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(columns.size()); }

  QVariant data(const QModelIndex& index, int role) const override {
    TDataSet* ds = grid->DataSet();
    if (!ds || !index.isValid() || size_t(index.column()) >= columns.size()) return {};
    const int col = columns[size_t(index.column())];
    TColumn* c = grid->Columns()->Items(col);
    const int recNo = recOf(index.row());
    // Headings are answered before any code that would use the number as a record.
    if (recNo <= 0) return groupData(index.row(), index.column(), role);
    switch (role) {
      case Qt::DisplayRole:
        // No text for a tick-box column, so that the delegate can take its short path for boxes.
        return c->CheckBox() ? QVariant() : QVariant(grid->CellText(recNo, col));
      case Qt::EditRole: {
        TField* f = c->Field();
        if (!f) return QString();
        TDataSet::RecordView view(*ds, recNo);
        // The editor starts from the plain editing text, not from the formatted text shown in the
        // cell.
        return view.Valid() ? f->Text() : QString();
      }
      case Qt::CheckStateRole: {
        if (!c->CheckBox()) return {};
        TField* f = c->Field();
        if (!f) return {};
        TDataSet::RecordView view(*ds, recNo);
        return f->AsString() == c->ValueChecked() ? Qt::Checked : Qt::Unchecked;
      }
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlign(c->Alignment()));
      case Qt::DecorationRole:
      case Qt::BackgroundRole:
      case Qt::ForegroundRole:
      case Qt::FontRole: {
        std::optional<TCellLook> look;
        return lookData(*ds, recNo, col, role, look);
      }
      default:
        return {};
    }
  }

  // The delegate asks for every role of a cell at once: the screen's colour handler then
  // runs once per cell, not once per role.
  void multiData(const QModelIndex& index, QModelRoleDataSpan roles) const override {
    TDataSet* ds = grid->DataSet();
    // Filled by the first role that needs it and reused by the rest of this call.
    std::optional<TCellLook> look;
    for (QModelRoleData& rd : roles) {
      const int role = rd.role();
      if (ds && index.isValid() && size_t(index.column()) < columns.size() && recOf(index.row()) > 0 &&
          (role == Qt::DecorationRole || role == Qt::BackgroundRole || role == Qt::ForegroundRole ||
           role == Qt::FontRole)) {
        QVariant v = lookData(*ds, recOf(index.row()), columns[size_t(index.column())], role, look);
        // The colour is parked in corTexto and the role left unset, so the style option's palette
        // is not touched; pintarCelula picks it up.
        if (role == Qt::ForegroundRole && corAParte) corTexto = std::move(v);
        else rd.setData(std::move(v));
      } else
        rd.setData(data(index, role));
    }
  }

  QVariant lookData(TDataSet& ds, int recNo, int col, int role, std::optional<TCellLook>& look) const {
    // Answered before the look is worked out, so a grid without images does not run the colour
    // handler for this role.
    if (role == Qt::DecorationRole && grid->ImageCount() == 0) return {};
    if (!look) {
      // Both the dataset's current row and the rows chosen by the user are painted as selected.
      const bool selected = recNo == ds.RecNo() || grid->SelectedRows()->recNos_.count(recNo) > 0;
      look = grid->CellLook(recNo, col, selected);
    }
    switch (role) {
      case Qt::DecorationRole:
        // A colour handler may ask for an image number that was not added; such a cell has no
        // image.
        if (look->Image < 0 || look->Image >= grid->ImageCount()) return {};
        return grid->imageAt(look->Image);
      case Qt::BackgroundRole: return toQColor(look->Background);
      case Qt::ForegroundRole: return toQColor(look->FontColor);
      default: {
        // With no style bits the role stays empty and the view's own font applies without a copy.
        if (!look->Style) return {};
        QFont font = grid->Widget()->font();
        font.setBold(look->Style & fsBold);
        font.setItalic(look->Style & fsItalic);
        font.setUnderline(look->Style & fsUnderline);
        return font;
      }
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || size_t(section) >= columns.size()) return {};
    TColumn* c = grid->Columns()->Items(columns[size_t(section)]);
    if (role == Qt::DisplayRole) return c->Title()->Caption();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(qtAlign(c->Title()->Alignment()));
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    // A heading is enabled so that it paints normally, but can be neither selected nor edited.
    if (recOf(index.row()) <= 0) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (size_t(index.column()) < columns.size() && grid->CanEditColumn(columns[size_t(index.column())]))
      f |= Qt::ItemIsEditable;
    return f;
  }

  // The cell editor writes the field of the current row, as the platform's in-place editor.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || size_t(index.column()) >= columns.size()) return false;
    // Remains false when the write throws, so the view does not take the text as accepted.
    bool ok = false;
    Application->Guard([&] {
      ok = recOf(index.row()) > 0 && grid->WriteCell(recOf(index.row()), columns[size_t(index.column())], value.toString());
    });
    return ok;
  }

  // Grid mode: the view asks for rows as it nears the end of those shown.
  bool canFetchMore(const QModelIndex& parent) const override {
    TDataSet* ds = grid->DataSet();
    // True also when the dataset has already read more rows than the view shows; fetchPage then
    // shows those without reading further.
    return !parent.isValid() && grid->GridMode() && ds && (rows < ds->FetchedCount() || !ds->AllRowsFetched());
  }
  void fetchMore(const QModelIndex& parent) override {
    if (!parent.isValid()) grid->fetchPage();
  }

  // More rows at the end keep the view where it is, as a reset would not.
  void grow(int newRows) {
    if (newRows <= rows) return;
    // In a grouped layout a new record may belong in the middle, so the rows are laid out afresh.
    if (grouped) return reset(newRows);
    // Qt takes the first and last new row inclusive: growing from 100 to 150 inserts 100 to 149.
    beginInsertRows({}, rows, newRows - 1);
    rows = newRows;
    endInsertRows();
  }

  void reset(int newRows);
};

class GridLink : public TDataLink {
public:
  explicit GridLink(TDBGrid* g) : grid(g) {}
  TDBGrid* grid;
  void ActiveChanged() override {
    // Default columns mirror the dataset's fields, so another or reopened dataset needs new ones;
    // columns set up by the screen stay.
    if (grid->columns_.Default()) grid->columns_.RebuildColumns();
    // Bookmarks belong to the dataset as it was before this change.
    grid->selectedRows_.Clear();
    grid->dataChanged(true);
  }
  void DataChanged(TField*) override { grid->dataChanged(false); }
  // A change of state moves no rows, so repainting is enough.
  void StateChanged() override { grid->Invalidate(); }
};

// In grid mode the keys that go down read the rows they land on; Ctrl+End goes to the
// dataset's last row, as the dataset sees it.
class GridView : public QTableView {
public:
  GridView(TDBGrid* g, QWidget* parent) : QTableView(parent), grid(g) {}
  TDBGrid* grid;

protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    auto* m = static_cast<GridModel*>(model());
    if (m && grid->GridMode()) {
      if (action == MoveEnd && (modifiers & Qt::ControlModifier)) {
        // Must come before the index is built: it moves the dataset to its end and adds the rows
        // read to the model.
        grid->goLast();
        const QModelIndex here = currentIndex();
        return m->rows > 0 ? m->index(m->rows - 1, here.isValid() ? here.column() : 0) : QModelIndex();
      }
      if (action == MoveDown || action == MovePageDown) {
        // Rows that fit in the view: 180 pixels at 18 a row make 10. Both max calls guard against
        // zero.
        const int page = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
        // A count of rows, not an index: from row 99, Down needs row 100 to exist, hence 101 rows.
        const int want = currentIndex().row() + 1 + (action == MovePageDown ? page : 1);
        while (m->rows < want && m->canFetchMore({})) {
          const int before = m->rows;
          m->fetchMore({});
          // A fetch that adds nothing, for example because it failed, must end the loop or it
          // would spin for ever.
          if (m->rows == before) break;
        }
      }
    }
    return QTableView::moveCursor(action, modifiers);
  }
public:
  void applyEditor() {
    if (QWidget* editor = indexWidget(currentIndex())) {
      // Committed before closing, since closing alone would discard the typed text. NoHint keeps
      // the view from opening an editor in a neighbouring cell.
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }

protected:
  // A press on a cell's button is the button's click, not a cell edit.
  void mousePressEvent(QMouseEvent* e) override {
    const QModelIndex at = indexAt(e->position().toPoint());
    auto* m = static_cast<GridModel*>(model());
    if (at.isValid() && m && e->button() == Qt::LeftButton) {
      TColumn* c = grid->visibleColumn(at.column());
      const int recNo = m->recOf(at.row());
      // Headings are left out by the test on recNo. The rectangle is in viewport coordinates, as
      // is the mouse position.
      if (c && recNo > 0 && c->Button() != cbNone &&
          grid->CellButtonRect(recNo, c->Index()).contains(e->position().toPoint())) {
        e->accept();
        Application->Guard([&] { grid->ClickCellButton(recNo, c->Index()); });
        // The base class does not see this press, so it neither moves the current cell nor starts
        // an edit; ClickCellButton moves the dataset and the column itself.
        return;
      }
    }
    QTableView::mousePressEvent(e);
  }
};

namespace {
// Cell editors take the grid's keys, so the form's key handlers see them as the grid's.
class CellDelegate : public QStyledItemDelegate {
public:
  explicit CellDelegate(TDBGrid* g, QObject* parent) : QStyledItemDelegate(parent), grid(g) {}
  TDBGrid* grid;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) registerWidget(editor, grid);
    return editor;
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // Taken out of the registry while the widget still exists, so no entry is left for a deleted
    // editor.
    unregisterWidget(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
  }

  // A column's button: the cell drawn beside it (or under it, for a caption), then the button.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* m = static_cast<const GridModel*>(index.model());
    TColumn* c = m && size_t(index.column()) < m->columns.size() ? grid->Columns()->Items(m->columns[size_t(index.column())])
                                                                  : nullptr;
    if (!c || c->Button() == cbNone) {
      pintarCelula(painter, option, index);
      return;
    }
    const QRect botao = ui::detail::cellButtonRect(option.rect, c->Button());
    QStyleOptionViewItem celula = option;
    // The text gets the room left of the button, so a long value is shortened there instead of
    // running under it.
    if (c->Button() != cbCaption) celula.rect.setRight(botao.left() - 1);
    else celula.text.clear();
    pintarCelula(painter, celula, index);
    QStyleOptionButton b;
    b.rect = botao;
    // A disabled button is still drawn, greyed by the style; ClickCellButton refuses its clicks.
    b.state = QStyle::State_Raised | (c->ButtonEnabled() ? QStyle::State_Enabled : QStyle::State_None);
    if (c->Button() == cbCaption) b.text = c->ButtonCaption();
    else if (c->Button() == cbEllipsis) b.text = QStringLiteral("...");
    else {
      b.icon = ui::detail::searchGlyph();
      b.iconSize = QSize(14, 14);
    }
    const QWidget* w = option.widget;
    QStyle* st = w ? w->style() : QApplication::style();
    st->drawControl(QStyle::CE_PushButton, &b, painter, w);
  }

  // A plain cell whose text fits on one line (no box, image, focus or editor) is drawn as Fusion draws
  // it, background by the style, text laid out once; Fusion lays the text out three times
  // (its size, its eliding, its drawing), the most of a screen's first paint. A screen repeats
  // its texts (codes, kinds, dates), so each text's layout is kept for the next cell with the same
  // text, font and width. Anything else goes to the style.
  void pintarCelula(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    const auto* m = static_cast<const GridModel*>(index.model());
    // Raised just around initStyleOption, whose multiData call reads it; other callers of the
    // model get the colour as usual.
    if (m) m->corAParte = true;
    initStyleOption(&opt, index);
    // Taken out and emptied in one step, so a cell without its own colour cannot inherit the one
    // before it.
    const QVariant cor = m ? std::exchange(m->corTexto, QVariant()) : QVariant();
    if (m) m->corAParte = false;
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    // The way out for cells not drawn here. The colour that was set apart goes back into the
    // palette first, because the style knows no other place for it.
    const auto doEstilo = [&] {
      if (cor.canConvert<QBrush>()) opt.palette.setBrush(QPalette::Text, qvariant_cast<QBrush>(cor));
      if (caixa(opt, style)) return pintarCaixa(p, opt, style);
      style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    };
    if (!simples(opt, style)) return doEstilo();
    // The margin a style item leaves beside its text, so cells drawn here line up with those left
    // to the style.
    const int margem = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect texto = opt.rect.adjusted(margem, 0, -margem, 0);
    const bool vazio = opt.text.isEmpty();  // the background alone
    const TextoPosto* posto = vazio ? nullptr : textoPosto(opt, texto.width());
    // A text that wraps, or a line taller than the cell, is left to the style.
    if (posto && !((posto->cabe || posto->encurtado) && posto->altura <= texto.height())) return doEstilo();
    p->save();
    p->setClipRect(opt.rect);
    // The panel primitive paints the background and the selection; the text goes over it.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, w);
    if (vazio) return p->restore();
    // Same choice of colour group as a style makes: disabled, then inactive when the window is not
    // active, else normal.
    QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active)) cg = QPalette::Inactive;
    // On a selected row the palette's highlight colour wins over the colour set by the look.
    if (opt.state & QStyle::State_Selected) p->setPen(opt.palette.color(cg, QPalette::HighlightedText));
    else p->setPen(cor.canConvert<QBrush>() ? qvariant_cast<QBrush>(cor).color() : opt.palette.color(cg, QPalette::Text));
    // Placed as the style places it: the layout's bounding height, whole pixels up.
    const QSize tamanho = QSizeF(posto->largura, std::ceil(posto->altura)).toSize();
    // Placed vertically alone; the horizontal alignment is already part of the text layout.
    const QRect onde = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment & Qt::AlignVertical_Mask, tamanho, texto);
    (posto->cabe ? posto->layout : *posto->encurtado).draw(p, QPointF(texto.x(), onde.top()));
    p->restore();
  }

protected:
  // A text laid out on one line of a cell's width, its glyphs kept for drawing; a line too wide
  // also as the style shortens it.
  struct TextoPosto {
    QTextLayout layout;
    bool cabe = false;  // on one line, whole, within the width
    qreal largura = 0, altura = 0;
    // Null when the text fits, wraps or may not be shortened; pintarCelula then has the whole
    // layout or the style to fall back on.
    std::unique_ptr<QTextLayout> encurtado;
  };
  struct ChaveTexto {
    QString texto;
    QFont fonte;
    int largura;
    // Alignment in the low bits, direction from bit 16, wrapping in bit 20, so that two cells
    // differing in one of these do not share a layout.
    int como;  // alignment, direction and wrapping
    bool operator==(const ChaveTexto& o) const {
      return largura == o.largura && como == o.como && texto == o.texto && fonte == o.fonte;
    }
  };
  // Hashes the same members that operator== compares, as QHash requires of equal keys.
  friend size_t qHash(const ChaveTexto& k, size_t seed = 0) { return qHashMulti(seed, k.texto, k.fonte, k.largura, k.como); }
  // Held through shared_ptr because a TextoPosto cannot be copied, and so that its address
  // survives a rehash. Mutable since painting is const.
  mutable QHash<ChaveTexto, std::shared_ptr<TextoPosto>> postos;

  // Returns the kept layout or builds it. The pointer is good until a later call empties the
  // cache, so the caller uses it at once and does not store it.
  const TextoPosto* textoPosto(const QStyleOptionViewItem& opt, int largura) const {
    const bool quebra = opt.features & QStyleOptionViewItem::WrapText;
    const Qt::Alignment alinhamento = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    ChaveTexto chave{opt.text, opt.font, largura, int(alinhamento) | (int(opt.direction) << 16) | (quebra ? 1 << 20 : 0)};
    auto it = postos.constFind(chave);
    if (it != postos.constEnd()) return it->get();
    // Emptied as a whole at 4096 entries; the cells in view fill it again as they are painted.
    if (postos.size() >= 4096) postos.clear();  // a long scroll through ever new texts
    auto posto = std::make_shared<TextoPosto>();
    QTextOption comoEscrever;
    // ManualWrap breaks at explicit line separators alone, so a text that is too wide stays on one
    // line and can be shortened.
    comoEscrever.setWrapMode(quebra ? QTextOption::WordWrap : QTextOption::ManualWrap);
    comoEscrever.setTextDirection(opt.direction);
    comoEscrever.setAlignment(alinhamento);
    QTextLayout& layout = posto->layout;
    layout.setText(opt.text);
    layout.setFont(opt.font);
    layout.setTextOption(comoEscrever);
    // Keeps the shaped glyphs after endLayout, which is what makes a second draw cheap.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine linha = layout.createLine();
    if (linha.isValid()) {
      linha.setLineWidth(largura);
      linha.setPosition(QPointF(0, 0));
    }
    // Fits when no second line can be made, the first holds the whole text and its natural width
    // is within the cell.
    posto->cabe = linha.isValid() && !layout.createLine().isValid() && linha.textLength() == opt.text.size() &&
                  linha.naturalTextWidth() <= largura;
    // One whole line that is too wide: the case for shortening. With wrapping on, the style has to
    // draw it.
    const bool umaLinha = linha.isValid() && !posto->cabe && linha.textLength() == opt.text.size() && !quebra;
    if (linha.isValid()) {
      posto->largura = linha.naturalTextWidth();
      posto->altura = linha.height();
    }
    layout.endLayout();
    // Shortened as the style shortens one line: the text elided to the width, a line separator
    // after it, laid out line by line at the width (U+009C marks variants the style would pick).
    if (umaLinha && layout.lineCount() == 1 && opt.textElideMode != Qt::ElideNone && !opt.text.contains(QChar(0x9c))) {
      QString curto = QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, largura);
      if (curto.isEmpty() || curto.back() != QChar::LineSeparator) curto += QChar::LineSeparator;
      auto e = std::make_unique<QTextLayout>(curto, opt.font);
      e->setTextOption(comoEscrever);
      e->setCacheEnabled(true);
      e->beginLayout();
      qreal y = 0;
      for (QTextLine l = e->createLine(); l.isValid(); l = e->createLine()) {
        l.setLineWidth(largura);
        // Lines are stacked by their height, so the separator at the end does not disturb the
        // first one.
        l.setPosition(QPointF(0, y));
        y += l.height();
      }
      e->endLayout();
      posto->encurtado = std::move(e);
    }
    return postos.insert(std::move(chave), std::move(posto))->get();
  }

  // A tick-box cell (no text, image, focus or editor) as Fusion draws it: the background, then
  // the box at its place; the style's whole item drawing also lays out an image and a text.
  static bool caixa(const QStyleOptionViewItem& opt, const QStyle* style) {
    // The mask keeps three feature bits and wants the tick box alone among them, so an image or a
    // text sends the cell to the style.
    return qstrcmp(style->metaObject()->className(), "QFusionStyle") == 0 &&
           (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                            QStyleOptionViewItem::HasDisplay)) == QStyleOptionViewItem::HasCheckIndicator &&
           opt.text.isEmpty() && !(opt.state & (QStyle::State_HasFocus | QStyle::State_Editing));
  }
  static void pintarCaixa(QPainter* p, QStyleOptionViewItem& opt, const QStyle* style) {
    const QWidget* w = opt.widget;
    p->save();
    p->setClipRect(opt.rect);
    // Asked for while opt.rect is still the whole cell; two lines further on the rectangle is
    // narrowed to the box for the indicator.
    const QRect marca = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, w);
    opt.rect = marca;
    opt.state |= opt.checkState == Qt::Checked            ? QStyle::State_On
                 : opt.checkState == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                          : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &opt, p, w);
    p->restore();
  }

  static bool simples(const QStyleOptionViewItem& opt, const QStyle* style) {
    // The short path copies Fusion's drawing, so it holds for that class name alone; under another
    // style the cells are drawn by the style itself.
    if (qstrcmp(style->metaObject()->className(), "QFusionStyle") != 0) return false;
    if (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) return false;
    if (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) return false;
    // Tabs, line breaks and separators need the style's own handling of special characters.
    for (QChar c : opt.text)
      if (c.unicode() < 32 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return false;
    return true;
  }

  // A cell's image goes to its right edge, the text to its left.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base class fills in the features first; the test on HasDecoration depends on them.
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->features & QStyleOptionViewItem::HasDecoration) {
      option->decorationPosition = QStyleOptionViewItem::Right;
      option->decorationAlignment = Qt::AlignRight | Qt::AlignTop;
    }
  }
};

// Footer strip under the rows, cell by cell under the header sections.
class FooterStrip : public QWidget {
public:
  explicit FooterStrip(TDBGrid* g, QTableView* v) : grid(g), view(v) { setFixedHeight(20); }
  TDBGrid* grid;
  QTableView* view;
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    auto* model = static_cast<GridModel*>(view->model());
    // Section positions count from the right of the row header, so its width is added while it is
    // visible.
    const int offset = view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0;
    for (int s = 0; s < int(model->columns.size()); ++s) {
      const int col = model->columns[size_t(s)];
      TColumn* c = grid->Columns()->Items(col);
      if (c->FooterKind() == fkNone) continue;
      // sectionViewportPosition already includes the horizontal scroll, so the footer cells move
      // with the rows.
      const QRect r(offset + view->horizontalHeader()->sectionViewportPosition(s) + view->frameWidth(), 0,
                    view->horizontalHeader()->sectionSize(s), height());
      p.setPen(palette().color(QPalette::Dark));
      // drawRect draws its right and bottom lines one pixel outside the given size; the adjustment
      // keeps them inside the cell.
      p.drawRect(r.adjusted(0, 0, -1, -1));
      p.setPen(palette().color(QPalette::ButtonText));
      p.drawText(r.adjusted(3, 0, -3, 0), int(qtAlign(c->Alignment())), grid->FooterText(col));
    }
  }
};
}  // namespace

// The filter row: one text box per visible column, lined up with the header sections.
class FilterStrip : public QWidget {
public:
  FilterStrip(TDBGrid* g, QTableView* v) : grid(g), view(v) { setFixedHeight(22); }
  TDBGrid* grid;
  QTableView* view;
  // Box s belongs to header section s, in the order of the model's visible columns; place() relies
  // on it.
  std::vector<std::pair<int, QLineEdit*>> boxes;  // column index, its box

  // Runs again when the columns change: positions may then refer to other columns. Texts come back
  // from the grid's filters, so they outlive the boxes.
  void rebuild(const std::vector<int>& columns) {
    for (auto& b : boxes) delete b.second;
    boxes.clear();
    for (int col : columns) {
      auto* box = new QLineEdit(this);
      box->setToolTip(QStringLiteral("Filtrar por %1").arg(grid->Columns()->Items(col)->Title()->Caption()));
      box->setText(grid->ColumnFilter(col));
      box->setEnabled(grid->Columns()->Items(col)->Filtering());
      // textEdited comes from the user's typing and not from setText, so showTexts does not set a
      // filter again.
      QObject::connect(box, &QLineEdit::textEdited, [this, col](const QString& t) { grid->SetColumnFilter(col, t); });
      boxes.emplace_back(col, box);
    }
    place();
  }
  void place() {
    // The same offset as the footer's: row header plus frame.
    const int offset = (view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0) + view->frameWidth();
    for (size_t s = 0; s < boxes.size(); ++s) {
      QLineEdit* box = boxes[s].second;
      box->setGeometry(offset + view->horizontalHeader()->sectionViewportPosition(int(s)), 0,
                       view->horizontalHeader()->sectionSize(int(s)), height());
      box->setVisible(!view->horizontalHeader()->isSectionHidden(int(s)));
      // The hint only where it fits.
      box->setPlaceholderText(box->width() >= 60 && box->isEnabled() ? QStringLiteral("Filtrar") : QString());
    }
  }
  // Skips boxes that already hold the text, because setText would move the cursor of the one being
  // typed in.
  void showTexts() {
    for (auto& [col, box] : boxes)
      if (box->text() != grid->ColumnFilter(col)) box->setText(grid->ColumnFilter(col));
  }
};

struct TDBGrid::Impl {
  QTableView* view = nullptr;
  std::vector<QImage> images;
  GridModel* model = nullptr;
  FooterStrip* footer = nullptr;
  // With a footer the rows' horizontal scroll bar stands under it: the view's own bar is
  // hidden and this one follows it.
  QScrollBar* footerScroll = nullptr;
  FilterStrip* filters = nullptr;
  // Keyed by index in Columns(), not by view section.
  std::map<int, QString> filterTexts;  // column index -> text, only the non-empty ones
  std::unique_ptr<GridLink> link;
  // A footer's sum over the first `rows` rows: rows read later are added to it.
  struct FooterSum {
    bool valid = false;
    int rows = 0;
    TDataSet::Totals totals;
  };
  // One entry per column, hidden ones included.
  std::vector<FooterSum> footerCache;
  // Raised by syncRows and consumed by the next footersDirty, so it covers a single update.
  bool appended = false;  // the rows changed only by more at the end: the sums go on
  // Lets applyFilters run once more after the last filter is removed, to show the hidden rows
  // again.
  bool rowsHidden = false;  // some row was left hidden by the filters
  // Up while the grid itself changes the view, so that currentChanged does not move the dataset.
  bool syncing = false;
};

void GridModel::reset(int newRows) {
  beginResetModel();
  // Rows and columns are set before layoutGroups, which walks the rows, and inside the reset, so
  // the view does not ask for cells in between.
  rows = newRows;
  columns.clear();
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (grid->Columns()->Items(i)->Visible()) columns.push_back(i);
  layoutGroups();
  endResetModel();
  // A group's row spans the visible columns.
  QTableView* view = grid->d_->view;
  if (!view) return;
  // Spans are kept by row number; after a new layout the old ones would join cells of ordinary
  // records.
  view->clearSpans();
  if (grouped && columns.size() > 1)
    for (size_t r = 0; r < viewRows.size(); ++r)
      if (viewRows[r] < 0) view->setSpan(int(r), 0, 1, int(columns.size()));
}

// ---------------------------------------------------------------- columns

void TColumnTitle::SetCaption(const QString& c) {
  caption_ = c;
  // From here on the title no longer follows the field's label, even if the caption given is
  // empty.
  captionSet_ = true;
  if (column_) column_->changed();
}

void TColumnTitle::SetAlignment(TAlignment a) {
  alignment_ = a;
  if (column_) column_->changed();
}

TColumn::TColumn(TDBGrid* grid) : grid_(grid) { title_.column_ = this; }

// Found by searching the list, so it stays right after columns are added or deleted; -1 for a
// column no longer in it.
int TColumn::Index() const {
  for (int i = 0; i < grid_->Columns()->Count(); ++i)
    if (grid_->Columns()->Items(i) == this) return i;
  return -1;
}

void TColumn::SetFieldName(const QString& name) {
  fieldName_ = name;
  changed();
}

// A title the screen did not give follows the field's display label, also one given later.
QString TColumnTitle::Caption() const {
  if (captionSet_ || !column_) return caption_;
  if (TField* f = column_->Field()) return f->DisplayLabel();
  return column_->FieldName();
}

TField* TColumn::Field() const {
  TDataSet* ds = grid_->DataSet();
  // Looked up on each call instead of being kept, since the dataset can be closed or replaced in
  // the meantime.
  return ds && ds->Active() && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
}

// Only the section is resized: a model reset would drop the press a click is waiting for.
void TColumn::SetWidth(int w) {
  if (w == width_) return;
  width_ = w;
  const int s = grid_->viewColumnOf(Index());
  QTableView* view = grid_->d_->view;
  // A hidden column has no section; its width is kept and applied when it appears.
  if (s < 0 || !view) return;
  grid_->d_->syncing = true;
  view->setColumnWidth(s, w);
  grid_->d_->syncing = false;
}

void TColumn::SetVisible(bool v) {
  visible_ = v;
  changed();
}

TAlignment TColumn::Alignment() const {
  // An alignment set on the column wins over the field's, also when it equals the default.
  if (alignmentSet_) return alignment_;
  if (TField* f = Field()) return f->Alignment();
  return alignment_;
}

void TColumn::SetAlignment(TAlignment a) {
  alignment_ = a;
  alignmentSet_ = true;
  changed();
}

void TColumn::SetColor(TColor c) {
  color_ = c;
  grid_->Invalidate();
}

void TColumn::SetCheckBox(bool v, const QString& valueChecked, const QString& valueUnchecked) {
  checkBox_ = v;
  valueChecked_ = valueChecked;
  valueUnchecked_ = valueUnchecked;
  grid_->Invalidate();
}

void TColumn::SetFooterKind(TFooterKind k) {
  footerKind_ = k;
  grid_->footersDirty();
}

void TColumn::SetFooterFormat(const QString& f) {
  footerFormat_ = f;
  grid_->footersDirty();
}

void TColumn::changed() { grid_->columnsChanged(); }

void TColumn::SetButton(TColumnButton kind, const QString& caption) {
  button_ = kind;
  buttonCaption_ = caption;
  grid_->Invalidate();
}

void TColumn::SetButtonEnabled(bool v) {
  buttonEnabled_ = v;
  grid_->Invalidate();
}

TColumn* TColumns::Add() {
  // The first column added by the screen replaces the automatic ones, and from then on
  // ActiveChanged does not rebuild them.
  if (default_) {
    items_.clear();
    default_ = false;
  }
  items_.push_back(std::unique_ptr<TColumn>(new TColumn(grid_)));
  grid_->columnsChanged();
  return items_.back().get();
}

void TColumns::Delete(int index) {
  // The index must lie between 0 and Count() - 1; it is not checked, and the column object is
  // destroyed here.
  items_.erase(items_.begin() + index);
  grid_->columnsChanged();
}

void TColumns::Clear() {
  items_.clear();
  // An emptied list goes back to following the dataset, so with an open dataset the fields'
  // columns appear at once.
  default_ = true;
  RebuildColumns();
}

void TColumns::RebuildColumns() {
  items_.clear();
  default_ = true;
  if (TDataSet* ds = grid_->DataSet(); ds && ds->Active()) {
    for (TField* f : ds->Fields()) {
      if (!f->Visible()) continue;
      auto c = std::unique_ptr<TColumn>(new TColumn(grid_));
      // Members are set directly, not through the setters, so the grid is laid out once at the end
      // instead of once per column.
      c->fieldName_ = f->FieldName();
      // Wide enough for the title and for a value of the field's size (texts), to a limit.
      const int chars = std::max(int(f->DisplayLabel().size()), f->DataType() == ftString ? std::min(f->Size(), 40) : 10);
      // About 7 pixels a character plus 16. A text field of size 100 counts as 40, which gives 296
      // and is cut to 260; a number with a short label counts as 10, which gives 86.
      c->width_ = std::clamp(chars * 7 + 16, 48, 260);
      items_.push_back(std::move(c));
    }
  }
  grid_->columnsChanged();
}

void TColumns::EndUpdate() {
  // Calls nest: the outermost one lays the grid out, and then only if something changed meanwhile.
  // A call without its begin does nothing.
  if (updating_ == 0 || --updating_ > 0 || !pending_) return;
  pending_ = false;
  grid_->columnsChanged();
}

TColumn* TColumns::ByFieldName(const QString& name) const {
  for (const auto& c : items_)
    if (c->FieldName().compare(name, Qt::CaseInsensitive) == 0) return c.get();
  return nullptr;
}

// ---------------------------------------------------------------- selected rows

bool TBookmarkList::CurrentRowSelected() const {
  TDataSet* ds = grid_->DataSet();
  return ds && ds->Active() && IndexOf(ds->Bookmark()) >= 0;
}

void TBookmarkList::SetCurrentRowSelected(bool v) {
  TDataSet* ds = grid_->DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  const TBookmarkValue b = ds->Bookmark();
  const int at = IndexOf(b);
  if (v && at < 0) {
    // The bookmark is the lasting mark; the record number beside it lets lookData test a row while
    // painting without moving the dataset.
    items_.push_back(b);
    recNos_.insert(ds->RecNo());
  } else if (!v && at >= 0) {
    items_.erase(items_.begin() + at);
    recNos_.erase(ds->RecNo());
  }
  grid_->Invalidate();
}

void TBookmarkList::Clear() {
  items_.clear();
  recNos_.clear();
  grid_->Invalidate();
}

int TBookmarkList::IndexOf(TBookmarkValue b) const {
  // Compares bookmarks, so a chosen row is still found after its record number has changed.
  auto it = std::find(items_.begin(), items_.end(), b);
  return it == items_.end() ? -1 : int(it - items_.begin());
}

void TBookmarkList::Refresh() {
  TDataSet* ds = grid_->DataSet();
  if (!ds || !ds->Active()) {
    Clear();
    return;
  }
  const size_t before = items_.size();
  // Bookmarks of deleted records are dropped; the others remain chosen.
  items_.erase(std::remove_if(items_.begin(), items_.end(), [ds](TBookmarkValue b) { return !ds->BookmarkValid(b); }),
               items_.end());
  // Rows moved: where the chosen ones are now is not known without scrolling the dataset
  // (which would run its scroll events), so they are no longer highlighted.
  if (items_.size() != before || !items_.empty()) recNos_.clear();
  grid_->Invalidate();
}

void TBookmarkList::SelectAll() {
  TDataSet* ds = grid_->DataSet();
  if (!ds || !ds->Active()) return;
  items_.clear();
  recNos_.clear();
  const TBookmarkValue here = ds->Bookmark();
  // Bookmarks are gathered by walking the dataset, and without this the grid would follow each
  // step.
  ds->DisableControls();
  try {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      items_.push_back(ds->Bookmark());
      recNos_.insert(ds->RecNo());
    }
    // Returns to the row the user was on; a negative bookmark means there was none.
    if (here >= 0) ds->GotoBookmark(here);
  } catch (...) {
    // DisableControls must be matched on this path too, or the screen would stay frozen after an
    // error.
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  grid_->Invalidate();
}

// ---------------------------------------------------------------- the grid

TDBGrid::TDBGrid(TComponent* AOwner) : TWinControl(AOwner, make<QWidget>(), clWindow), d_(std::make_unique<Impl>()) {
  QWidget* box = Widget();
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  d_->view = new GridView(this, box);
  d_->model = new GridModel(this);
  d_->model->setParent(d_->view);
  d_->view->setModel(d_->model);
  // Highlighting comes from CellLook through the model's colours, so Qt's own selection is
  // switched off.
  d_->view->setSelectionMode(QAbstractItemView::NoSelection);
  d_->view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
  d_->view->setItemDelegate(new CellDelegate(this, d_->view));
  d_->view->setTabKeyNavigation(false);
  d_->view->setFocusPolicy(Qt::StrongFocus);
  d_->view->verticalHeader()->setDefaultSectionSize(18);
  d_->view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  d_->view->verticalHeader()->setFixedWidth(12);
  d_->view->horizontalHeader()->setSectionsClickable(true);
  d_->view->horizontalHeader()->setHighlightSections(false);
  // The strips go into the layout in this order: filters above the rows, footer below them, scroll
  // bar last.
  d_->filters = new FilterStrip(this, d_->view);
  d_->filters->setVisible(false);
  layout->addWidget(d_->filters);
  layout->addWidget(d_->view);
  d_->footer = new FooterStrip(this, d_->view);
  d_->footer->setVisible(false);
  layout->addWidget(d_->footer);
  d_->footerScroll = new QScrollBar(Qt::Horizontal, box);
  d_->footerScroll->setVisible(false);
  layout->addWidget(d_->footerScroll);
  {
    QScrollBar* own = d_->view->horizontalScrollBar();
    QScrollBar* under = d_->footerScroll;
    QObject::connect(own, &QScrollBar::rangeChanged, under, [this, own, under](int min, int max) {
      under->setRange(min, max);
      under->setPageStep(own->pageStep());
      under->setSingleStep(own->singleStep());
      under->setVisible(showFooter_ && max > min);
    });
    // The two bars drive each other; setValue emits nothing when the value is unchanged, which
    // ends the round trip.
    QObject::connect(own, &QScrollBar::valueChanged, under, &QScrollBar::setValue);
    QObject::connect(under, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
  }
  registerWidget(d_->view, this);
  // Mouse events of a table arrive at its viewport, so it is registered as well as the view.
  registerWidget(d_->view->viewport(), this);
  d_->link = std::make_unique<GridLink>(this);

  // Connected after setModel, because setting a model gives the view a new selection model.
  QObject::connect(d_->view->selectionModel(), &QItemSelectionModel::currentChanged,
                   [this](const QModelIndex& cur, const QModelIndex&) {
                     if (!d_->syncing && cur.isValid()) currentFromView(cur.row(), cur.column());
                   });
  QObject::connect(d_->view->horizontalHeader(), &QHeaderView::sectionClicked, [this](int section) {
    if (TColumn* c = visibleColumn(section); c && c->Sorting() && OnTitleClick) Application->Guard([this, c] { OnTitleClick(c); });
  });
  QObject::connect(d_->view->horizontalHeader(), &QHeaderView::sectionResized, [this](int s, int, int size) {
    // Stored directly: the section already has this size, so going through SetWidth would be a
    // second resize.
    if (TColumn* c = visibleColumn(s)) c->width_ = size;
    d_->footer->update();
    if (showFilterRow_) d_->filters->place();
  });
  QObject::connect(d_->view->horizontalScrollBar(), &QScrollBar::valueChanged, [this](int) {
    if (showFilterRow_) d_->filters->place();
  });
  QObject::connect(d_->view, &QTableView::clicked, [this](const QModelIndex& index) {
    Application->Guard([this, index] {
      TColumn* c = visibleColumn(index.column());
      if (!c) return;
      if (options_ & dgMultiSelect) {
        // The press has already made the clicked row current, so Ctrl toggles that row; a plain
        // click drops the choice made before.
        if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
          selectedRows_.SetCurrentRowSelected(!selectedRows_.CurrentRowSelected());
        else if (selectedRows_.Count() > 0)
          selectedRows_.Clear();
      }
      // The box is toggled before OnCellClick, so the handler reads the new value.
      if (c->CheckBox()) ToggleCheck(c->Index());
      if (OnCellClick) OnCellClick(c);
    });
  });
  SetBounds(0, 0, 320, 120);
  ApplyLook();
}

TDBGrid::~TDBGrid() {
  if (QTableView* v = d_->view) {
    // Tearing the view down must not call back into this grid.
    v->blockSignals(true);
    // Blocked on its own, because blockSignals on the view does not reach the selection model or
    // the header.
    v->selectionModel()->blockSignals(true);
    v->horizontalHeader()->blockSignals(true);
    unregisterWidget(v->viewport());
    unregisterWidget(v);
    // The columns die with this object, before the base hides and deletes the widgets:
    // nothing may read them after this point.
    v->setModel(nullptr);
  }
  // The strips read the grid and its columns when they paint, so they go now and not with the base
  // class's widgets.
  delete d_->footer;
  d_->footer = nullptr;
  delete d_->footerScroll;
  d_->footerScroll = nullptr;
  delete d_->filters;
  d_->filters = nullptr;
  // Ends the dataset's notifications while the grid's members still exist.
  d_->link.reset();
}

TDataSource* TDBGrid::DataSource() const { return d_->link->DataSource(); }

void TDBGrid::SetDataSource(TDataSource* ds) {
  d_->link->SetDataSource(ds);
  d_->link->ActiveChanged();
}

// Null also for a closed dataset, so the rest of the grid needs a single test for "nothing to
// show".
TDataSet* TDBGrid::DataSet() const { return d_->link->Active() ? d_->link->DataSet() : nullptr; }

void TDBGrid::SetOptions(TDBGridOptions o) {
  options_ = o;
  d_->view->horizontalHeader()->setVisible(o & dgTitles);
  d_->view->verticalHeader()->setVisible(o & dgIndicator);
  // Qt has one switch for both directions, so either option turns on both kinds of line.
  d_->view->setShowGrid(o & (dgColLines | dgRowLines));
  // Without the option the user has no way to undo a choice by clicking, so none is left behind.
  if (!(o & dgMultiSelect)) selectedRows_.Clear();
}

void TDBGrid::SetShowFooter(bool v) {
  showFooter_ = v;
  d_->footer->setVisible(v);
  QScrollBar* own = d_->view->horizontalScrollBar();
  d_->view->setHorizontalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  // Copied here because the view's bar may not change its range now, and then rangeChanged would
  // not fire.
  d_->footerScroll->setRange(own->minimum(), own->maximum());
  d_->footerScroll->setPageStep(own->pageStep());
  d_->footerScroll->setValue(own->value());
  d_->footerScroll->setVisible(v && own->maximum() > own->minimum());
}

void TDBGrid::SetGridMode(bool on) {
  if (on == gridMode_) return;
  gridMode_ = on;
  syncRows();  // leaving reads every row; entering keeps the rows read
  footersDirty();
}

int TDBGrid::rowsToShow() const {
  TDataSet* ds = DataSet();
  if (!ds) return 0;
  // In grid mode the count of rows read so far; asking for RecordCount would defeat reading by
  // pages.
  return gridMode_ ? ds->FetchedCount() : ds->RecordCount();
}

// The rows shown follow the dataset's: new ones are added at the end, anything else
// lays the rows out again.
void TDBGrid::syncRows() {
  const int rows = rowsToShow();
  if (rows == d_->model->rows) return;
  // The former value is put back at the end, since this can run inside a caller that is already
  // syncing.
  const bool wasSyncing = std::exchange(d_->syncing, true);
  if (rows > d_->model->rows) {
    // Must be set before footersDirty at the end, which then continues the footer sums instead of
    // starting over.
    d_->appended = true;
    d_->model->grow(rows);
  } else {
    d_->model->reset(rows);
    // A model reset makes the header forget its section sizes, so they are taken from the columns
    // again.
    for (size_t s = 0; s < d_->model->columns.size(); ++s)
      d_->view->setColumnWidth(int(s), columns_.Items(d_->model->columns[s])->Width());
    if (!selectedRows_.items_.empty()) selectedRows_.Refresh();
  }
  d_->syncing = wasSyncing;
  applyFilters();
  footersDirty();
}

void TDBGrid::fetchPage() {
  constexpr int kPage = 256;
  Application->Guard([this] {
    TDataSet* ds = DataSet();
    if (!gridMode_ || !ds) return;
    // Reads a page only when the dataset has nothing beyond the rows shown; otherwise the rows
    // already read are enough.
    if (ds->FetchedCount() <= d_->model->rows) ds->FetchMore(kPage);
    syncRows();
  });
}

void TDBGrid::goLast() {
  Application->Guard([this] {
    if (TDataSet* ds = DataSet()) ds->Last();
    // The model must have the last row before currentFromDataSet can place the current cell on it.
    syncRows();
    currentFromDataSet();
  });
}

TColumn* TDBGrid::visibleColumn(int viewColumn) const {
  const auto& cols = d_->model->columns;
  // Null for a section outside the visible columns, which callers test for; a click beside the
  // cells gives -1.
  return viewColumn >= 0 && size_t(viewColumn) < cols.size() ? columns_.Items(cols[size_t(viewColumn)]) : nullptr;
}

int TDBGrid::viewColumnOf(int column) const {
  const auto& cols = d_->model->columns;
  // Gives -1 for a hidden column.
  auto it = std::find(cols.begin(), cols.end(), column);
  return it == cols.end() ? -1 : int(it - cols.begin());
}

void TDBGrid::columnsChanged() {
  if (columns_.updating_ > 0) {
    // Between BeginUpdate and EndUpdate changes are just noted, so that setting up many columns
    // costs one layout.
    columns_.pending_ = true;
    return;
  }
  TDataSet* ds = DataSet();
  d_->syncing = true;
  // Even with the row count unchanged a reset is needed, because the list of visible columns is
  // rebuilt in it.
  d_->model->reset(ds ? rowsToShow() : 0);
  for (size_t s = 0; s < d_->model->columns.size(); ++s)
    d_->view->setColumnWidth(int(s), columns_.Items(d_->model->columns[s])->Width());
  d_->syncing = false;
  // Deleting columns can leave the selection past the end; with no columns it becomes 0.
  selectedIndex_ = std::clamp(selectedIndex_, 0, std::max(0, columns_.Count() - 1));
  if (showFilterRow_) d_->filters->rebuild(d_->model->columns);
  applyFilters();
  footersDirty();
  currentFromDataSet();
}

void TDBGrid::dataChanged(bool rowsChanged) {
  const int rows = rowsToShow();
  // Paging adds rows at the end and keeps the scroll position, which the reset below would lose.
  if (!rowsChanged && gridMode_ && rows > d_->model->rows) {
    syncRows();
  } else if (rowsChanged || rows != d_->model->rows) {
    d_->syncing = true;
    d_->model->reset(rows);
    for (size_t s = 0; s < d_->model->columns.size(); ++s)
      d_->view->setColumnWidth(int(s), columns_.Items(d_->model->columns[s])->Width());
    d_->syncing = false;
    // After the rows changed, chosen records may be gone or stand elsewhere.
    if (!selectedRows_.items_.empty()) selectedRows_.Refresh();
  }
  applyFilters();
  footersDirty();
  currentFromDataSet();
  // With the same number of rows the model is not reset, so this repaint is what brings changed
  // values to the screen.
  Invalidate();
}

void TDBGrid::SetGroupField(const QString& name) {
  if (name == groupField_) return;
  // The former group column comes back before the new one is hidden, since its values no longer
  // stand in a heading.
  if (TColumn* c = columns_.ByFieldName(groupField_)) c->SetVisible(true);
  groupField_ = name;
  if (TColumn* c = columns_.ByFieldName(name)) c->SetVisible(false);
  // Needed even after SetVisible, as a group field without a column of its own changes the layout
  // too.
  columnsChanged();
}

int TDBGrid::ViewRowCount() const { return d_->model->viewRowCount(); }

// Headings and rows out of range give 0, which is no valid record number.
int TDBGrid::ViewRowRecNo(int row) const { return std::max(0, d_->model->recOf(row)); }

QString TDBGrid::GroupRowText(int row) const {
  const int r = d_->model->recOf(row);
  return r < 0 ? d_->model->groupTexts[size_t(-r - 1)] : QString();
}

void TDBGrid::SetShowFilterRow(bool v) {
  if (v == showFilterRow_) return;
  showFilterRow_ = v;
  // Cleared before applyFilters, which then brings back the hidden rows.
  if (!v) d_->filterTexts.clear();
  d_->filters->setVisible(v);
  if (v) d_->filters->rebuild(d_->model->columns);
  applyFilters();
}

QString TDBGrid::ColumnFilter(int column) const {
  auto it = d_->filterTexts.find(column);
  return it == d_->filterTexts.end() ? QString() : it->second;
}

void TDBGrid::SetColumnFilter(int column, const QString& text) {
  if (column < 0 || column >= columns_.Count() || !columns_.Items(column)->Filtering()) return;
  // An empty text removes its entry, so filterTexts.empty() means that no filter is in force.
  if (text.isEmpty()) d_->filterTexts.erase(column);
  else d_->filterTexts[column] = text;
  d_->filters->showTexts();
  applyFilters();
}

void TDBGrid::ClearFilters() {
  d_->filterTexts.clear();
  d_->filters->showTexts();
  applyFilters();
}

bool TDBGrid::RowShown(int recNo) const {
  if (!showFilterRow_) return true;
  // Filters on several columns add up: a row must contain every text in its column, in either
  // case. The formatted text is compared, as the user sees it.
  for (const auto& [column, text] : d_->filterTexts)
    if (!CellText(recNo, column).contains(text, Qt::CaseInsensitive)) return false;
  return true;
}

// Hides the rows the filters leave out; a current row that is hidden gives way to the first shown.
void TDBGrid::applyFilters() {
  // Without filters nothing to hide: pages added while scrolling cost no walk of every row.
  if (d_->filterTexts.empty() && !d_->rowsHidden) return;
  const int rows = d_->model->viewRowCount();
  std::optional<int> firstShown;
  bool currentHidden = false;
  d_->rowsHidden = false;
  TDataSet* ds = DataSet();
  const int current = ds ? ds->RecNo() : 0;
  for (int r = 0; r < rows; ++r) {
    const int recNo = d_->model->recOf(r);
    if (recNo <= 0) continue;  // a group's own row stays
    const bool shown = d_->filterTexts.empty() || RowShown(recNo);
    // Equality here means the view's state is the opposite of the wanted one; rows already right
    // are not touched.
    if (d_->view->isRowHidden(r) == shown) d_->view->setRowHidden(r, !shown);
    if (!shown) d_->rowsHidden = true;
    if (shown && !firstShown) firstShown = recNo;
    if (!shown && recNo == current) currentHidden = true;
  }
  // Moved after the loop, because moving the dataset can notify the grid and bring it back in
  // here. With no row left to show, the dataset stays where it is.
  if (currentHidden && firstShown && ds) Application->Guard([&] { ds->SetRecNo(*firstShown); });
}

void TDBGrid::currentFromDataSet() {
  TDataSet* ds = DataSet();
  // -1 without a dataset or when the record has no row yet; the view then keeps its current cell.
  const int row = ds ? d_->model->viewOf(ds->RecNo()) : -1;
  const int col = std::max(0, viewColumnOf(selectedIndex_));
  d_->syncing = true;
  if (row >= 0 && row < d_->model->viewRowCount() && col < d_->model->columnCount({})) {
    const QModelIndex idx = d_->model->index(row, col);
    // NoUpdate moves the current cell without selecting, in keeping with the grid painting its own
    // highlight.
    d_->view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    d_->view->scrollTo(idx);
  }
  d_->syncing = false;
}

void TDBGrid::currentFromView(int row, int viewCol) {
  Application->Guard([&] {
    const int recNo = d_->model->recOf(row);
    if (recNo <= 0) return;  // a group's own row is no record
    // The column is settled before the dataset moves, so scroll handlers already find the new
    // SelectedField.
    if (TColumn* c = visibleColumn(viewCol); c && c->Index() != selectedIndex_) SetSelectedIndex(c->Index());
    TDataSet* ds = DataSet();
    // Staying on the same record moves nothing, so a move between columns does not run the
    // dataset's scroll events.
    if (ds && ds->RecNo() != recNo) {
      try {
        ds->SetRecNo(recNo);
      } catch (...) {
        currentFromDataSet();  // the dataset refused to move: the grid follows it
        throw;
      }
    }
  });
  Invalidate();
}

void TDBGrid::SetSelectedIndex(int index) {
  if (columns_.Count() == 0) return;
  index = std::clamp(index, 0, columns_.Count() - 1);
  if (!columns_.Items(index)->Visible()) {
    // A hidden column cannot be current: the next visible one is, from the first after the last.
    int found = -1;
    // The search wraps: of five columns with 3 and 4 hidden, asking for 3 tries 4 and then 0, 1,
    // 2.
    for (int i = index + 1; i < columns_.Count() && found < 0; ++i)
      if (columns_.Items(i)->Visible()) found = i;
    for (int i = 0; i < index && found < 0; ++i)
      if (columns_.Items(i)->Visible()) found = i;
    if (found < 0) return;
    index = found;
  }
  // Events run for a real change alone.
  if (index == selectedIndex_) return;
  TColumn* old = columns_.Items(selectedIndex_ < columns_.Count() ? selectedIndex_ : 0);
  // Runs while selectedIndex_ still names the old column; OnColEnter runs once the new one is in
  // place.
  if (OnColExit) OnColExit(old);
  selectedIndex_ = index;
  currentFromDataSet();
  if (OnColEnter) OnColEnter(columns_.Items(index));
}

TField* TDBGrid::SelectedField() const {
  return selectedIndex_ < columns_.Count() ? columns_.Items(selectedIndex_)->Field() : nullptr;
}

QString TDBGrid::CellText(int recNo, int column) const {
  TDataSet* ds = DataSet();
  TColumn* c = column >= 0 && column < columns_.Count() ? columns_.Items(column) : nullptr;
  TField* f = c ? c->Field() : nullptr;
  if (!ds || !f) return {};
  // The fields answer for record recNo while the view exists, so a cell is read without moving the
  // current record.
  TDataSet::RecordView view(*ds, recNo);
  return view.Valid() ? f->DisplayText() : QString();
}

TCellLook TDBGrid::CellLook(int recNo, int column, bool selected) {
  TCellLook look;
  TColumn* c = columns_.Items(column);
  // Starting values, which a colour handler may then change in part.
  look.Background = selected ? clHighlight : c->Color();
  look.FontColor = selected ? clHighlightText : c->Font()->Color();
  look.Style = c->Font()->Style();
  if (OnGetCellColor) {
    TDataSet* ds = DataSet();
    if (!ds) return look;
    // Lets the handler read the fields of the row being painted, not those of the current row. An
    // invalid record keeps the starting values.
    TDataSet::RecordView view(*ds, recNo);
    if (view.Valid()) Application->Guard([&] { OnGetCellColor(this, c, selected, look); });
  }
  return look;
}

void TDBGrid::AddImage(const QImage& image) { d_->images.push_back(image); }
int TDBGrid::ImageCount() const { return int(d_->images.size()); }
QImage TDBGrid::imageAt(int i) const { return d_->images.at(size_t(i)); }

bool TDBGrid::CanEditColumn(int column) const {
  if (column < 0 || column >= columns_.Count()) return false;
  TColumn* c = columns_.Items(column);
  TField* f = c->Field();
  TDataSet* ds = DataSet();
  // Tick-box columns are left out because ToggleCheck changes them on a click without an editor.
  return (options_ & dgEditing) && !readOnly_ && !c->ReadOnly() && !c->CheckBox() && f && !f->ReadOnly() &&
         !f->Calculated() && ds && ds->CanModify();
}

bool TDBGrid::WriteCell(int recNo, int column, const QString& text) {
  TDataSet* ds = DataSet();
  if (!ds || !CanEditColumn(column)) return false;
  // A field writes into the current record, so the dataset must be on the edited row first.
  if (ds->RecNo() != recNo) ds->SetRecNo(recNo);
  TField* f = columns_.Items(column)->Field();
  // Closing an editor without typing would otherwise put the dataset in edit and leave a change to
  // post.
  if (f->Text() == text && ds->State() == dsBrowse) return true;  // nothing typed
  if (ds->State() == dsBrowse) ds->Edit();
  // The text goes into the field and the record stays in edit; posting is left to the dataset's
  // own course.
  f->SetText(text);
  return true;
}

void TDBGrid::ApplyEditor() { static_cast<GridView*>(d_->view)->applyEditor(); }

QRect TDBGrid::CellButtonRect(int recNo, int column) const {
  if (column < 0 || column >= columns_.Count() || columns_.Items(column)->Button() == cbNone) return {};
  const int row = d_->model->viewOf(recNo), col = viewColumnOf(column);
  // A button in a hidden column, or of a record without a row, has an empty rectangle and so
  // contains no click.
  if (row < 0 || row >= d_->model->viewRowCount() || col < 0) return {};
  return ui::detail::cellButtonRect(d_->view->visualRect(d_->model->index(row, col)), columns_.Items(column)->Button());
}

bool TDBGrid::ClickCellButton(int recNo, int column) {
  if (column < 0 || column >= columns_.Count()) return false;
  TColumn* c = columns_.Items(column);
  TDataSet* ds = DataSet();
  if (c->Button() == cbNone || !c->ButtonEnabled() || !ds || recNo < 1 || recNo > rowsToShow()) return false;
  // Record and column become current before the handler runs, so it works on the row whose button
  // was pressed.
  if (ds->RecNo() != recNo) ds->SetRecNo(recNo);
  SetSelectedIndex(column);
  if (c->OnButtonClick) c->OnButtonClick(c);
  return true;
}

void TDBGrid::ToggleCheck(int column) {
  TColumn* c = columns_.Items(column);
  TField* f = c->Field();
  TDataSet* ds = DataSet();
  if (!f || !ds || readOnly_ || c->ReadOnly() || ds->IsEmpty()) return;
  // Anything other than ValueChecked, null included, counts as unticked, so the first click ticks
  // the box.
  const bool checked = f->AsString() == c->ValueChecked();
  if (ds->State() == dsBrowse) ds->Edit();
  f->SetAsString(checked ? c->ValueUnchecked() : c->ValueChecked());
  // Posted at once, unlike a typed cell: the tick is a complete change by itself.
  ds->Post();
}

void TDBGrid::footersDirty() {
  // The sums survive only rows added at the end. The flag is lowered in the same step, and a
  // changed column count also starts over, since entries go by column index.
  if (!std::exchange(d_->appended, false) || d_->footerCache.size() != size_t(columns_.Count()))
    d_->footerCache.assign(size_t(columns_.Count()), Impl::FooterSum{});
  if (showFooter_ && d_->footer) d_->footer->update();
}

Variant TDBGrid::FooterValue(int column) {
  TColumn* c = columns_.Items(column);
  TDataSet* ds = DataSet();
  if (!ds || c->FooterKind() == fkNone) return Null();
  // Columns may have changed without footersDirty having run yet, and the index below must fit.
  if (d_->footerCache.size() != size_t(columns_.Count()))
    d_->footerCache.assign(size_t(columns_.Count()), Impl::FooterSum{});
  Impl::FooterSum& acc = d_->footerCache[size_t(column)];
  const int n = rowsToShow();  // in grid mode, the rows read so far
  // Starts over when nothing is kept or when rows have gone, since a sum cannot be taken back row
  // by row.
  if (!acc.valid || acc.rows > n) acc = Impl::FooterSum{true};
  // Working on a copy means an exception halfway leaves the kept sum as it was, and no row is
  // counted twice on the next try.
  TDataSet::Totals t = acc.totals;  // kept only once every row was read
  // Covers just the rows not yet counted: with 256 kept and 512 now, 256 are added.
  if (c->FooterKind() == fkCount) t.count += n - acc.rows;
  else if (TField* f = c->Field()) ds->AddTotals(f, acc.rows, n, t);
  acc.totals = t;
  acc.rows = n;
  switch (c->FooterKind()) {
    case fkCount: return Variant(double(t.count));
    // Without counted values the average is 0, not a division by zero.
    case fkAverage: return Variant(t.count ? t.sum / t.count : 0.0);
    case fkMin: return Variant(t.least);
    case fkMax: return Variant(t.greatest);
    default: return Variant(t.sum);
  }
}

QString TDBGrid::FooterText(int column) {
  if (column < 0 || column >= columns_.Count()) return {};
  const Variant v = FooterValue(column);
  // Null stands for no footer or no dataset, and gives an empty cell.
  if (VarIsNull(v)) return {};
  TColumn* c = columns_.Items(column);
  const double x = v.AsFloat();
  return c->FooterFormat().isEmpty() ? FloatToStr(x) : FormatFloat(c->FooterFormat(), x);
}

void TDBGrid::ExportRows(const std::function<void(const QStringList& cells)>& row) {
  QStringList titles;
  std::vector<int> cols;
  for (int i = 0; i < columns_.Count(); ++i)
    if (columns_.Items(i)->Visible()) {
      cols.push_back(i);
      titles << columns_.Items(i)->Title()->Caption();
    }
  // The first call passes the titles, so a receiver gets the heading before the data, also when
  // the dataset is closed.
  row(titles);
  TDataSet* ds = DataSet();
  if (!ds) return;
  // RecordCount rather than rowsToShow: the export covers the whole dataset in its own order,
  // whatever the filters, groups or pages on screen.
  const int n = ds->RecordCount();
  QStringList cells;
  for (int r = 1; r <= n; ++r) {
    TDataSet::RecordView view(*ds, r);
    // One list is refilled for each row, so a receiver that keeps the cells must copy them.
    cells.clear();
    for (int i : cols) {
      TColumn* c = columns_.Items(i);
      TField* f = c->Field();
      cells << (f ? f->DisplayText() : QString());
    }
    row(cells);
  }
  if (gridMode_) syncRows();  // the export read them all
}

QWidget* TDBGrid::FocusWidget() const { return d_->view; }

void TDBGrid::Invalidate() {
  if (!d_->view) return;
  // The table paints in its viewport, so that is what has to be updated; update() only schedules
  // the painting, and repeated calls merge into one.
  d_->view->viewport()->update();
  d_->view->horizontalHeader()->viewport()->update();  // titles that follow their field's label
}
