// The incoming-invoices browse over a demo installation of 100 000 invoices, with a period that
// matches 10 000 of them: time from "Executar" to the first rows painted, and peak memory (also the
// peak before the browse: the demo database itself), and the rows read from the engine by then.
// Printed after the table: the first screen from the form's creation (FormShow and its
// procedure calls included) through "Executar" to the first painted rows, the rows the
// engine handed over by then (limit two pages), and that time against SQLite stepping the
// same translated queries for the same rows (limit 2; blocks and procedure calls have no
// native counterpart and count only on the screen's side).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "module/entry/Exports.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"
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

// The demo's entries copied until there are kInvoices, keys after the demo's own: each round
// copies every entry so far under keys past the highest and books the copies half as many days
// earlier as there are entries (two a day, as the demo books them).
void bookInvoices(sqlengine::Connection& db) {
  std::string columns, copied;
  {
    auto c = db.query("SELECT * FROM TAVRO_MAT.NOTA_ENTRADA WHERE 1 = 0");
    for (const auto& col : c->columns()) {
      std::string name = col.name;
      for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      columns += (columns.empty() ? "" : ", ") + name;
      std::string expr = name;
      if (name == "SEQUENCIAL_NOTA_ENTRADA") expr = name + " + :desloca";
      else if (name == "DATA_EMISSAO" || name == "DATA_ENTRADA" || name == "DATA_LIVRO") expr = name + " - :dias";
      copied += (copied.empty() ? "" : ", ") + expr;
    }
  }
  const std::string insert = "INSERT INTO TAVRO_MAT.NOTA_ENTRADA (" + columns + ") SELECT " + copied +
                             " FROM TAVRO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA <= :ate";
  for (;;) {
    auto c = db.query("SELECT COUNT(*), MAX(SEQUENCIAL_NOTA_ENTRADA) FROM TAVRO_MAT.NOTA_ENTRADA");
    c->next();
    const int64_t count = c->value(0).asInt(), highest = c->value(1).asInt();
    if (count >= kInvoices) break;
    // The last round copies only the entries it needs, the lowest keys first.
    int64_t upTo = highest;
    if (count * 2 > kInvoices) {
      auto k = db.query("SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM (SELECT SEQUENCIAL_NOTA_ENTRADA FROM "
                        "(SELECT SEQUENCIAL_NOTA_ENTRADA FROM TAVRO_MAT.NOTA_ENTRADA ORDER BY 1) WHERE ROWNUM <= " +
                        std::to_string(kInvoices - count) + ")");
      k->next();
      upTo = k->value(0).asInt();
    }
    sqlengine::Binds b;
    b.set("desloca", sqlengine::Value::integer(highest));
    b.set("dias", sqlengine::Value::integer((count + 1) / 2));
    b.set("ate", sqlengine::Value::integer(upTo));
    db.execute(insert, b);
  }
}

Installation& installation() {
  static Installation inst = [] {
    Installation i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    bookInvoices(*i.db);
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

// Milliseconds of the first screen; `log` keeps the statements it sent.
double firstScreen(Installation& inst, std::vector<sqlengine::LogEntry>& log, int& read, int& pageRows) {
  inst.db->clearLog();
  inst.db->setLogging(true);
  QElapsedTimer t;
  t.start();
  auto form = std::make_unique<TF_NotasEntrada>(Application);
  form->Show();
  form->Combo_Empresa->SetKeyValue(0);
  form->AdrockDateTimeEdit1->SetText(inst.first);
  form->AdrockDateTimeEdit2->SetText(inst.last);
  form->b_executa->Click();
  form->gridNotas->Widget()->repaint();
  QApplication::processEvents();
  const double ms = double(t.nsecsElapsed()) / 1e6;
  inst.db->setLogging(false);
  log = inst.db->log();
  read = 0;
  for (const auto& e : log) read += int(e.rows);
  pageRows = form->qryGrid->FetchedCount();
  form.reset();
  return ms;
}

void bindNative(sqlite3_stmt* st, const sqlengine::Translation& tr, const sqlengine::LogEntry& e,
                const sqlengine::Nls& nls) {
  for (size_t k = 0; k < tr.params.size(); ++k) {
    const sqlengine::ParamSlot& slot = tr.params[k];
    auto it = e.binds.find(slot.key);
    const int idx = int(k + 1);
    if (it == e.binds.end()) continue;
    sqlengine::Value v = it->second;
    if (v.type == sqlengine::Type::Text && !v.s.empty() && slot.target == sqlengine::BindTarget::Number)
      v = sqlengine::textToNumber(v.s, nls);
    else if (v.type == sqlengine::Type::Text && !v.s.empty() && slot.target == sqlengine::BindTarget::Date)
      v = sqlengine::textToDate(v.s, "", nls);
    switch (v.type) {
      case sqlengine::Type::Integer: sqlite3_bind_int64(st, idx, v.i); break;
      case sqlengine::Type::Number:
      case sqlengine::Type::Date: sqlite3_bind_double(st, idx, v.d); break;
      case sqlengine::Type::Text:
        if (!v.s.empty()) sqlite3_bind_text(st, idx, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
        break;
      default: break;
    }
  }
}

// SQLite alone: each query of the log prepared from its translation and stepped for the rows
// the engine handed over, every column read.
double nativeSteps(Installation& inst, const std::vector<sqlengine::LogEntry>& log) {
  sqlengine::ConnectionImplBase& base = sqlengine::baseOf(*inst.db);
  std::vector<std::shared_ptr<sqlengine::Translation>> translations;
  for (const auto& e : log)
    translations.push_back(sqlengine::Connection::isQuery(e.sql) ? sqlengine::translate(base, e.sql) : nullptr);
  sqlite3* h = inst.db->handle();
  QElapsedTimer t;
  t.start();
  for (size_t k = 0; k < log.size(); ++k) {
    if (!translations[k]) continue;
    const auto& tr = *translations[k];
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, tr.sqlite.c_str(), int(tr.sqlite.size()), &st, nullptr) != SQLITE_OK) continue;
    bindNative(st, tr, log[k], inst.db->session().nls);
    const int columns = sqlite3_column_count(st);
    for (int64_t r = 0; r < log[k].rows && sqlite3_step(st) == SQLITE_ROW; ++r)
      for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    sqlite3_finalize(st);
  }
  return double(t.nsecsElapsed()) / 1e6;
}

void firstScreenFigures() {
  Installation& inst = installation();
  std::vector<double> ratios, times;
  int read = 0, pageRows = 0;
  for (int round = 0; round < 5; ++round) {
    std::vector<sqlengine::LogEntry> log;
    const double ours = firstScreen(inst, log, read, pageRows);
    const double native = nativeSteps(inst, log);
    ratios.push_back(ours / native);
    times.push_back(ours);
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(times.begin(), times.end());
  std::printf("first screen over %d invoices (%d in the period): %.0f ms; rows handed over by the engine %d, "
              "by the grid's query %d (limit 2 pages, 512)\n",
              kInvoices, kInPeriod, times[times.size() / 2], read, pageRows);
  std::printf("first screen / SQLite stepping the same queries = %.3f (limit 2)\n", ratios[ratios.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  firstScreenFigures();
  LibExit();
  return 0;
}
