// The payable-titles browse over a demo installation with 100 000 more titles: time from the
// first search (the screen's show: open titles not yet due) and from a search of every state to
// the first rows painted, the rows read from the engine by then and peak memory. The anchor is
// the fastest honest way to the same first rows: native SQLite reading the grid's stored and
// joined columns with the same filter and order, without the computed values.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

constexpr int kTitles = 100000;
constexpr int kPainted = 30;  // rows the grid shows at once

struct Installation {
  std::shared_ptr<sqlengine::Connection> db;
  double today = 0;
};

// Titles spread over two years around today, a third liquidated, in the demo's companies,
// suppliers and species, created by the demo user.
void addTitles(sqlengine::Connection& db) {
  auto cur = db.query(
      "SELECT NVL(MAX(SEQUENCIAL_TITULO_PAGAR), 0), TRUNC(SYSDATE), (SELECT MIN(CODIGO_FORNECEDOR) FROM TAVRO_MAT.FORNECEDOR), "
      "(SELECT MAX(CODIGO_FORNECEDOR) FROM TAVRO_MAT.FORNECEDOR), USER FROM TAVRO_FIN.TITULO_PAGAR");
  cur->next();
  const int64_t first = cur->value(0).asInt() + 1;
  const double today = cur->value(1).asDouble();
  const int64_t minSupplier = cur->value(2).asInt(), suppliers = cur->value(3).asInt() - minSupplier + 1;
  const std::string user = cur->value(4).asText();
  const std::string sql =
      "INSERT INTO TAVRO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, CODIGO_FORNECEDOR, "
      "NUMERO_TITULO, NUMERO_TITULO_BANCO, SEQUENCIAL_ESPECIE_TITULO, ORIGEM, SITUACAO_APROVACAO, DATA_EMISSAO, "
      "DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, DATA_BAIXA, VALOR, VALOR_PAGO, CODIGO_INDICE, TIPO_DESCONTO, "
      "MODALIDADE_PAGAMENTO, USUARIO_CRIACAO) VALUES (:K, :E, :E, :F, :N, '.', :S, 'D', 'N', :EM, :V, :V, :B, :VALOR, :PAGO, 1, "
      "'P', '00', :U)";
  db.startTransaction();
  for (int64_t i = 0; i < kTitles; ++i) {
    const double due = today - 365 + double(i * 7919 % 730);
    const bool settled = i % 3 == 0;
    const double value = 50 + double(i * 104729 % 500000) / 100.0;
    sqlengine::Binds b;
    b.set("K", sqlengine::Value::integer(first + i));
    b.set("E", sqlengine::Value::integer(1 + i % 2));
    b.set("F", sqlengine::Value::integer(minSupplier + i % suppliers));
    b.set("N", sqlengine::Value::text("B-" + std::to_string(i)));
    b.set("S", sqlengine::Value::integer(1 + i % 3));
    b.set("EM", sqlengine::Value::date(due - 30));
    b.set("V", sqlengine::Value::date(due));
    b.set("B", settled ? sqlengine::Value::date(due) : sqlengine::Value::null());
    b.set("VALOR", sqlengine::Value::number(value));
    b.set("PAGO", sqlengine::Value::number(settled ? value : 0));
    b.set("U", sqlengine::Value::text(user));
    db.execute(sql, b);
  }
  db.commit();
}

Installation& installation() {
  static Installation inst = [] {
    Installation i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    addTitles(*i.db);
    auto c = i.db->query("SELECT TRUNC(SYSDATE) FROM DUAL");
    c->next();
    i.today = c->value(0).asDouble();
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

// `all`: every state ticked, searched after the show; otherwise the show's own first search.
void Browse(benchmark::State& state, bool all) {
  Installation& inst = installation();
  const double setupPeak = peakRssMb();
  int read = 0, rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<TF_Titulo_Pagar>(Application);
    if (all) {
      form->Show();
      form->CheckBox1->SetChecked(true);
      form->CheckBox2->SetChecked(true);
      form->CheckBox3->SetChecked(true);
    }
    state.ResumeTiming();
    if (all) form->B_Pesquisa->Click();
    else form->Show();
    form->DBGrid1->Widget()->repaint();
    QApplication::processEvents();
    state.PauseTiming();
    read = form->Q_TituloPagar->FetchedCount();
    form.reset();
    state.ResumeTiming();
  }
  (void)inst;
  state.counters["rows_read_at_paint"] = read;
  state.counters["peak_rss_mb"] = peakRssMb();
  state.counters["setup_peak_rss_mb"] = setupPeak;
  (void)rows;
}

void BrowseFirstSearch(benchmark::State& state) { Browse(state, false); }
void BrowseEveryState(benchmark::State& state) { Browse(state, true); }

// The same first rows straight from SQLite: permitted companies and granted species resolved
// beforehand, stored and joined columns only.
void NativeFirstRows(benchmark::State& state, bool all) {
  Installation& inst = installation();
  sqlite3* h = inst.db->handle();
  const std::string sql = std::string(
      "SELECT T.CODIGO_EMPRESA, T.SEQUENCIAL_TITULO_PAGAR, ES.CODIGO_ESPECIE, T.NUMERO_TITULO, T.CODIGO_FORNECEDOR, "
      "F.RAZAO_SOCIAL, T.DATA_VENCIMENTO, I.CIFRA, T.VALOR, T.SITUACAO_APROVACAO, T.VALOR_PAGO, T.NUMERO_TITULO_BANCO, "
      "T.DATA_VENCIMENTO_ORIGINAL, T.DATA_BAIXA, T.CODIGO_TIPO_BAIXA "
      "FROM \"TAVRO_FIN.TITULO_PAGAR\" T "
      "JOIN \"TAVRO_FIN.INDICE\" I ON I.CODIGO_INDICE = T.CODIGO_INDICE "
      "JOIN \"TAVRO_FIN.ESPECIE_TITULO\" ES ON ES.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO "
      "LEFT JOIN \"TAVRO_MAT.FORNECEDOR\" F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
      "JOIN \"TAVRO_FIS.EMPRESA\" EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA "
      "WHERE T.CODIGO_EMPRESA IN (1, 2, 3) AND T.SEQUENCIAL_ESPECIE_TITULO IN "
      "(SELECT ID_ESPECIE_TITULO FROM \"TAVRO_FIN.ESPECIE_TITULO_USUARIO\" WHERE USUARIO = ?2) ") +
      (all ? "" : "AND T.DATA_BAIXA IS NULL AND T.DATA_VENCIMENTO >= ?1 ") + "ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_PAGAR";
  auto u = inst.db->query("SELECT USER FROM DUAL");
  u->next();
  const std::string user = u->value(0).asText();
  int rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_double(st, 1, inst.today);
    sqlite3_bind_text(st, 2, user.c_str(), -1, SQLITE_TRANSIENT);
    rows = 0;
    while (rows < kPainted && sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
      ++rows;
    }
    sqlite3_finalize(st);
  }
  state.counters["rows"] = rows;
}

void NativeFirstSearch(benchmark::State& state) { NativeFirstRows(state, false); }
void NativeEveryState(benchmark::State& state) { NativeFirstRows(state, true); }

BENCHMARK(NativeFirstSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BrowseFirstSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(NativeEveryState)->Unit(benchmark::kMillisecond);
BENCHMARK(BrowseEveryState)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
