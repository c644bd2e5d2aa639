// The grid over a 100 000-row dataset: time to first paint, scrolling to the end, and memory.
// Figures: wall time per iteration, and resident memory of the dataset and of the grid; over a
// query, also the rows read from the engine by the first paint, with grid mode off and on.
#include "platform/data/DB.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
