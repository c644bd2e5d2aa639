// The incoming-invoices browse over a demo installation of 100 000 invoices, with a period that
// matches 10 000 of them: time from "Executar" to the first rows painted, and peak memory (also the
// peak before the browse: the demo database itself), and the rows read from the engine by then.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QWidget>
#include <memory>

#include "module/entry/Exports.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

constexpr int kInvoices = 100000;
constexpr int kInPeriod = 10000;

struct Installation {
  std::shared_ptr<sqlengine::Connection> db;
  QString first, last;  // the period, dd/mm/yyyy
};

Installation& installation() {
  static Installation inst = [] {
    Installation i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::DemoOptions o;
    o.scale = kInvoices / 10;  // the demo makes ten invoices a step
    suite::database::fillDemo(*i.db, o);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // The newest kInPeriod entries by book date.
    auto c = i.db->query(
        "SELECT TO_CHAR(MIN(DATA_LIVRO), 'DD/MM/YYYY'), TO_CHAR(MAX(DATA_LIVRO), 'DD/MM/YYYY') FROM "
        "(SELECT DATA_LIVRO FROM (SELECT DATA_LIVRO FROM TAVRO_MAT.NOTA_ENTRADA ORDER BY DATA_LIVRO DESC) "
        "WHERE ROWNUM <= " + std::to_string(kInPeriod) + ")");
    c->next();
    i.first = QString::fromStdString(c->value(0).asText());
    i.last = QString::fromStdString(c->value(1).asText());
    DBSync(nullptr, i.db.get(), nullptr);
    return i;
  }();
  return inst;
}

double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void BrowseFirstRows(benchmark::State& state) {
  Installation& inst = installation();
  const double setupPeak = peakRssMb();  // the demo database and its filling
  int rows = 0;
  int read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<TF_NotasEntrada>(Application);
    form->Show();
    form->Combo_Empresa->SetKeyValue(0);
    form->AdrockDateTimeEdit1->SetText(inst.first);
    form->AdrockDateTimeEdit2->SetText(inst.last);
    state.ResumeTiming();
    form->b_executa->Click();
    form->gridNotas->Widget()->repaint();
    QApplication::processEvents();
    state.PauseTiming();
    read = form->qryGrid->FetchedCount();  // before counting, which reads them all
    rows = form->qryGrid->RecordCount();
    form.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["rows_read_at_paint"] = read;
  state.counters["peak_rss_mb"] = peakRssMb();
  state.counters["setup_peak_rss_mb"] = setupPeak;
}

BENCHMARK(BrowseFirstRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
