// The IBS/CBS of one item computed by the database 10 000 times on the demo: every amount
// change of an item runs it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/rtl/DateTime.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Calls the module's tax function 10 000 times for one item on a fresh demo database and counts
// the whole batch as one timed iteration. The results come back through reference arguments.
// DBSync must pass the connection to the module before the first call.
void ImpostosReforma(benchmark::State& state) {
  auto db = suite::database::openDatabase(":memory:", true);
  suite::database::fillDemo(*db);
  db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
  DBSync(nullptr, db.get(), nullptr);
  double base = 0, difUF = 0, ibsUF = 0, difMun = 0, ibsMun = 0, difCBS = 0, cbs = 0, ibs = 0;
  double t[12];
  QString classTrib, cst;
  const TDateTime emissao = EncodeDate(2026, 3, 10);
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      // The amount runs through 97 values, 1000 to 1096, and starts again at i = 97, so
      // neighbouring calls differ.
      CalculaImpostosReformaTributaria("RS", "4314902", "0111301", "9001", emissao, "", "1", 1000 + i % 97, 0, 30, 0,
                                       0, 0, 0, 10, 16.5, 76, 120, 0, 0, 0, 0, 0, true, true, true, base, difUF,
                                       ibsUF, difMun, ibsMun, difCBS, cbs, ibs, t[0], t[1], t[2], t[3], t[4], t[5],
                                       t[6], t[7], t[8], t[9], t[10], t[11], classTrib, cst, false, "", 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0);
      benchmark::DoNotOptimize(cbs);
    }
  }
  // Called here and not in main, because db is local and closes when this function returns.
  LibExit();
}

// The reported time covers 10 000 calls: 500 ms would mean 50 microseconds per call.
BENCHMARK(ImpostosReforma)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
