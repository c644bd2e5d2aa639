// The grid over a 100 000-row dataset: time to first paint, scrolling to the end, and memory.
// Figures: wall time per iteration, and resident memory of the dataset and of the grid; over a
// query, also the rows read from the engine by the first paint, with grid mode off and on.
// Printed after the table: the grid's first paint against a plain QTableView over the same
// rows (limit 1.5), and a page-by-page scroll to the end of a query in grid mode, timed at
// 25 000, 50 000 and 100 000 rows (linear: the later figures 2 and 4 times the first).
#include "platform/data/DB.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;

// Rows held in memory as a query holds them after fetching: loaded through the editing
// calls and settled.
class Rows : public TDataSet {
public:
  Rows() { SetCachedUpdates(true); }
  void Load() {
    Open();
    for (int i = 0; i < kRows; ++i) {
      const Variant row[] = {Variant("0"),
                             Variant(i + 1),
                             Variant("1"),
                             Variant(QStringLiteral("Fornecedor %1 Ltda").arg(i % 977)),
                             Variant(i % 7 ? "Fechada" : "Cancelada"),
                             Variant(45000.0 + i % 365),
                             Variant(1000.0 + (i % 1000) * 0.37)};
      Append();
      for (int c = 0; c < 7; ++c) Fields()[c]->SetValue(row[c]);
      Post();
    }
    CommitUpdates();
    First();
  }

protected:
  void openCursor() override {
    defineColumns({{QStringLiteral("SELECAO"), ftString, 1},
                   {QStringLiteral("NOTA_ENTRADA"), ftInteger, 0},
                   {QStringLiteral("SERIE"), ftString, 3},
                   {QStringLiteral("NOME_CLIENTE_FORNECEDOR"), ftString, 60},
                   {QStringLiteral("DESC_SITUACAO"), ftString, 20},
                   {QStringLiteral("DATA_EMISSAO"), ftDateTime, 0},
                   {QStringLiteral("VALOR_TOTAL"), ftFloat, 0}});
  }
};

long residentKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return 0;
}

struct Fixture {
  long rssBefore = residentKb("VmRSS:");
  std::unique_ptr<Rows> rows = [] {
    auto r = std::make_unique<Rows>();
    r->Load();
    return r;
  }();
  long rssData = residentKb("VmRSS:");
  TDataSource source;
  Fixture() { source.SetDataSet(rows.get()); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// A browse form: the grid with the screens' colour handler and a footer sum.
std::unique_ptr<TForm> makeBrowse(TDataSource& source, TDBGrid*& grid, bool gridMode = false) {
  auto form = std::make_unique<TForm>();
  form->SetBounds(0, 0, 1024, 640);
  grid = new TDBGrid(form.get());
  grid->SetParent(form.get());
  grid->SetAlign(alClient);
  grid->SetShowFooter(true);
  TDataSet* ds = source.DataSet();
  TField* situacao = ds->FieldByName(QStringLiteral("DESC_SITUACAO"));
  grid->OnGetCellColor = [situacao](TObject*, TColumn*, bool selected, TCellLook& look) {
    if (situacao->AsString() == QStringLiteral("Cancelada")) look.FontColor = clRed;
    if (selected) look.FontColor = clWhite, look.Background = 0x6A240A;
  };
  grid->SetGridMode(gridMode);
  grid->SetDataSource(&source);
  grid->Columns()->Items(6)->SetFooterKind(fkSum);
  grid->Columns()->Items(6)->SetFooterFormat(QStringLiteral("#,##0.00"));
  return form;
}

void paint(TForm& form) {
  QImage image(form.Widget()->size(), QImage::Format_RGB32);
  QPainter p(&image);
  form.Widget()->render(&p);
}

void BM_GridFirstPaint(benchmark::State& state) {
  Fixture& f = fixture();
  long rssGrid = 0;
  for (auto _ : state) {
    TDBGrid* grid = nullptr;
    auto form = makeBrowse(f.source, grid);
    form->Show();
    paint(*form);
    rssGrid = std::max(rssGrid, residentKb("VmRSS:"));
    benchmark::DoNotOptimize(grid);
  }
  state.counters["rows"] = kRows;
  state.counters["dataset_MB"] = double(f.rssData - f.rssBefore) / 1024.0;
  state.counters["grid_MB"] = double(rssGrid - f.rssData) / 1024.0;
  state.counters["peak_MB"] = double(residentKb("VmHWM:")) / 1024.0;
}
BENCHMARK(BM_GridFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_GridScrollToEndAndPaint(benchmark::State& state) {
  Fixture& f = fixture();
  TDBGrid* grid = nullptr;
  auto form = makeBrowse(f.source, grid);
  form->Show();
  paint(*form);
  auto* view = grid->Widget()->findChild<QTableView*>();
  bool end = false;
  for (auto _ : state) {
    end = !end;
    f.rows->SetRecNo(end ? kRows : 1);  // the grid follows the dataset's current row
    paint(*form);
  }
  benchmark::DoNotOptimize(view->verticalScrollBar()->value());
}
BENCHMARK(BM_GridScrollToEndAndPaint)->Unit(benchmark::kMillisecond);

// The same rows in a table of the engine, read by a query.
struct QueryFixture {
  std::shared_ptr<sqlengine::Connection> conn = sqlengine::Connection::open(":memory:");
  TDatabase db;
  TQuery query;
  TDataSource source;
  QueryFixture() {
    conn->execute(
        "CREATE TABLE N (SELECAO VARCHAR2(1), NOTA_ENTRADA NUMBER(10), SERIE VARCHAR2(3), "
        "NOME_CLIENTE_FORNECEDOR VARCHAR2(60), DESC_SITUACAO VARCHAR2(20), DATA_EMISSAO DATE, VALOR_TOTAL NUMBER(15,2))");
    conn->startTransaction();
    sqlengine::Binds b;
    for (int i = 0; i < kRows; ++i) {
      b.set("N", sqlengine::Value::integer(i + 1));
      b.set("NOME", sqlengine::Value::text("Fornecedor " + std::to_string(i % 977) + " Ltda"));
      b.set("SIT", sqlengine::Value::text(i % 7 ? "Fechada" : "Cancelada"));
      b.set("D", sqlengine::Value::integer(i % 365));
      b.set("V", sqlengine::Value::integer(1000 + i % 1000));
      conn->execute("INSERT INTO N VALUES ('0', :N, '1', :NOME, :SIT, TO_DATE('01/03/2023', 'DD/MM/YYYY') + :D, :V)", b);
    }
    conn->commit();
    db.SetDatabaseName(QStringLiteral("Data_Base"));
    db.SetHandle(conn.get());
    query.SetDatabaseName(QStringLiteral("Data_Base"));
    query.SQL().Add(QStringLiteral("SELECT * FROM N ORDER BY NOTA_ENTRADA"));
    source.SetDataSet(&query);
  }
};

QueryFixture& queryFixture() {
  static QueryFixture f;
  return f;
}

// Open, show and paint; the argument turns grid mode on.
void BM_QueryGridFirstPaint(benchmark::State& state) {
  QueryFixture& f = queryFixture();
  const bool gridMode = state.range(0) != 0;
  int read = 0;
  long grown = 0;
  for (auto _ : state) {
    const long before = residentKb("VmRSS:");
    f.query.Open();
    TDBGrid* grid = nullptr;
    auto form = makeBrowse(f.source, grid, gridMode);
    form->Show();
    paint(*form);
    read = f.query.FetchedCount();
    grown = std::max(grown, residentKb("VmRSS:") - before);
    form.reset();
    f.query.Close();
  }
  state.counters["rows"] = kRows;
  state.counters["rows_read_at_paint"] = read;
  state.counters["open_and_grid_MB"] = double(grown) / 1024.0;
}
BENCHMARK(BM_QueryGridFirstPaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// The anchor: Qt's own table over the same rows, read through the dataset's fields.
class PlainModel : public QAbstractTableModel {
 public:
  explicit PlainModel(TDataSet& ds) : ds_(ds) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : ds_.RecordCount(); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : ds_.FieldCount(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    TDataSet::RecordView view(ds_, index.row() + 1);
    return ds_.Fields()[index.column()]->AsString();
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return QAbstractTableModel::headerData(section, o, role);
    return ds_.Fields()[section]->FieldName();
  }
 private:
  TDataSet& ds_;
};

template <class F>
double milliseconds(F f) {
  QElapsedTimer t;
  t.start();
  f();
  return double(t.nsecsElapsed()) / 1e6;
}

// The plain view painted as the grid is: the same rows (height, indicator), column widths,
// font and visible area, so both sides draw the same cells.
struct PlainLook {
  QSize size;
  QFont font;
  std::vector<int> widths;
  int rowHeight = 0, indicator = 0;
};

PlainLook lookOfGrid(TDataSource& source) {
  TDBGrid* g = nullptr;
  auto form = makeBrowse(source, g);
  form->Show();
  auto* view = g->Widget()->findChild<QTableView*>();
  PlainLook look{view->size(), view->font(), {}, view->verticalHeader()->defaultSectionSize(),
                 view->verticalHeader()->width()};
  for (int s = 0; s < view->model()->columnCount({}); ++s) look.widths.push_back(view->columnWidth(s));
  return look;
}

// First paint of the grid and of a plain QTableView, in alternating pairs: the median ratio.
void firstPaintAgainstPlainView() {
  Fixture& f = fixture();
  const PlainLook look = lookOfGrid(f.source);
  std::vector<double> ratios;
  for (int round = 0; round < 11; ++round) {
    auto grid = [&] {
      TDBGrid* g = nullptr;
      auto form = makeBrowse(f.source, g);
      form->Show();
      paint(*form);
    };
    auto plain = [&] {
      QTableView view;
      view.resize(look.size);
      view.setFont(look.font);
      view.verticalHeader()->setDefaultSectionSize(look.rowHeight);
      view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
      view.verticalHeader()->setFixedWidth(look.indicator);
      PlainModel model(*f.rows);
      view.setModel(&model);
      for (size_t s = 0; s < look.widths.size(); ++s) view.setColumnWidth(int(s), look.widths[s]);
      view.show();
      QImage image(view.size(), QImage::Format_RGB32);
      QPainter p(&image);
      view.render(&p);
    };
    double g, q;
    if (round % 2 == 0) {
      g = milliseconds(grid);
      q = milliseconds(plain);
    } else {
      q = milliseconds(plain);
      g = milliseconds(grid);
    }
    ratios.push_back(g / q);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("first paint, grid / plain QTableView = %.3f (limit 1.5)\n", ratios[ratios.size() / 2]);
}

// Grid mode over the query: a page down and a paint at a time, to the last row.
void scrollPageByPage() {
  QueryFixture& f = queryFixture();
  f.query.Open();
  TDBGrid* grid = nullptr;
  auto form = makeBrowse(f.source, grid, true);
  form->Show();
  paint(*form);
  auto* view = grid->Widget()->findChild<QTableView*>();
  QScrollBar* bar = view->verticalScrollBar();
  const int marks[] = {25000, 50000, kRows};
  double at[3] = {0, 0, 0};
  size_t next = 0;
  QElapsedTimer t;
  t.start();
  for (int guard = 0; guard < 10 * kRows && next < 3; ++guard) {
    bar->setValue(bar->value() + bar->pageStep());
    QApplication::processEvents();
    paint(*form);
    const int shown = view->model()->rowCount();
    while (next < 3 && (shown >= marks[next] || (f.query.AllRowsFetched() && bar->value() == bar->maximum()))) {
      at[next++] = double(t.nsecsElapsed()) / 1e6;
    }
  }
  std::printf("page-by-page scroll in grid mode: %.0f ms to 25000 rows, %.0f ms to 50000 (x%.2f), %.0f ms to 100000 (x%.2f)\n",
              at[0], at[1], at[0] > 0 ? at[1] / at[0] : 0.0, at[2], at[0] > 0 ? at[2] / at[0] : 0.0);
  form.reset();
  f.query.Close();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  firstPaintAgainstPlainView();
  scrollPageByPage();
  benchmark::Shutdown();
  return 0;
}
