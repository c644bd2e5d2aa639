// Opening and walking a 100 000-row, 20-column query through TQuery against the engine's
// cursor reading the same rows at its fastest (every value of a row at once, no value built);
// and the memory the query's rows take against the bytes of the values themselves (8 for a
// number or a date, the length of a text). Prints the median time ratios (limit 1.3, goal 1.2)
// and the memory ratio (limit 1.5, goal 1.2).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"

namespace {

constexpr int kRows = 100000;
const char* const kSelect = "SELECT * FROM TAVRO_MAT.BENCH_ITEM";

std::shared_ptr<sqlengine::Connection> build() {
  auto db = sqlengine::Connection::open(":memory:");
  std::string ddl = "CREATE TABLE TAVRO_MAT.BENCH_ITEM (ID NUMBER(10)";
  for (int i = 1; i <= 7; ++i) ddl += ", VALOR_" + std::to_string(i) + " NUMBER(15,2)";
  for (int i = 1; i <= 4; ++i) ddl += ", DATA_" + std::to_string(i) + " DATE";
  for (int i = 1; i <= 8; ++i) ddl += ", TEXTO_" + std::to_string(i) + " VARCHAR2(30)";
  db->execute(ddl + ")");
  std::string ins = "INSERT INTO TAVRO_MAT.BENCH_ITEM VALUES (:ID";
  for (int i = 1; i <= 7; ++i) ins += ", :V" + std::to_string(i);
  for (int i = 1; i <= 4; ++i) ins += ", :D" + std::to_string(i);
  for (int i = 1; i <= 8; ++i) ins += ", :T" + std::to_string(i);
  ins += ")";
  db->startTransaction();
  sqlengine::Binds b;
  for (int r = 1; r <= kRows; ++r) {
    b.set("ID", sqlengine::Value::integer(r));
    for (int i = 1; i <= 7; ++i) b.set("V" + std::to_string(i), sqlengine::Value::number(r * 0.25 + i));
    for (int i = 1; i <= 4; ++i) b.set("D" + std::to_string(i), sqlengine::Value::date(45000 + r % 700 + i));
    for (int i = 1; i <= 8; ++i)
      b.set("T" + std::to_string(i), sqlengine::Value::text("texto " + std::to_string(r * 8 + i)));
    db->execute(ins, b);
  }
  db->commit();
  return db;
}

sqlengine::Connection& conn() {
  static std::shared_ptr<sqlengine::Connection> c = build();
  return *c;
}

TDatabase& database() {
  static TDatabase* db = [] {
    auto* d = new TDatabase;  // lives for the process, as the module's one database does
    d->SetDatabaseName("Data_Base");
    d->SetHandle(&conn());
    return d;
  }();
  return *db;
}

// The anchor: the cursor's own fastest read.
void CursorRawWalk(benchmark::State& state) {
  sqlengine::Connection& c = conn();
  std::vector<sqlengine::RawValue> raw;
  for (auto _ : state) {
    auto cur = c.query(kSelect);
    const size_t n = cur->columns().size();
    raw.resize(n);
    size_t sum = 0;
    while (cur->next()) {
      cur->rawRow(raw.data());
      for (size_t i = 0; i < n; ++i) sum += size_t(raw[i].type) + size_t(raw[i].d) + raw[i].n;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void CursorWalk(benchmark::State& state) {
  sqlengine::Connection& c = conn();
  for (auto _ : state) {
    auto cur = c.query(kSelect);
    const size_t n = cur->columns().size();
    size_t sum = 0;
    while (cur->next())
      for (size_t i = 0; i < n; ++i) {
        const sqlengine::Value& v = cur->value(i);
        sum += size_t(v.type) + size_t(v.d) + v.s.size();
      }
    benchmark::DoNotOptimize(sum);
  }
}

void QueryOpenAndWalk(benchmark::State& state) {
  database();
  TQuery q;
  q.SetDatabaseName("Data_Base");
  q.SQL().Add(kSelect);
  for (auto _ : state) {
    q.Open();
    const int n = q.FieldCount();
    size_t sum = 0;
    for (q.First(); !q.Eof(); q.Next())
      for (int i = 0; i < n; ++i) {
        const Variant v = q.Fields()[i]->Value();
        sum += v.Type();
      }
    benchmark::DoNotOptimize(sum);
    q.Close();
  }
}

// The same opening, reading only two fields a row, as a screen's totalling loop does.
void QueryOpenAndWalkTwoFields(benchmark::State& state) {
  database();
  TQuery q;
  q.SetDatabaseName("Data_Base");
  q.SQL().Add(kSelect);
  for (auto _ : state) {
    q.Open();
    TField* valor = q.FieldByName("VALOR_1");
    TField* texto = q.FieldByName("TEXTO_1");
    double total = 0;
    size_t chars = 0;
    for (q.First(); !q.Eof(); q.Next()) {
      total += valor->AsFloat();
      chars += size_t(texto->AsString().size());
    }
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(chars);
    q.Close();
  }
}

BENCHMARK(CursorRawWalk)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(CursorWalk)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(QueryOpenAndWalk)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(QueryOpenAndWalkTwoFields)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.aggregate_name == "median") medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

// Bytes in use: the heap's allocated bytes, plus every private writable mapping outside the
// heap (the allocator's own large blocks and any mapped directly, as the query's row blocks).
size_t inUse() {
  const auto m = mallinfo2();
  size_t dataKb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmData: %zu kB", &dataKb) == 1) break;
    std::fclose(f);
  }
  return m.uordblks + (dataKb * 1024 - m.arena);
}

// Bytes in use for the rows held as the engine's values, and for the query's own rows.
void memory() {
  conn();
  database();
  size_t raw = 0, payload = 0;
  {
    const size_t before = inUse();
    std::vector<std::vector<sqlengine::Value>> rows;
    auto cur = conn().query(kSelect);
    const size_t n = cur->columns().size();
    while (cur->next()) {
      std::vector<sqlengine::Value> row;
      row.reserve(n);
      for (size_t i = 0; i < n; ++i) {
        row.push_back(cur->value(i));
        payload += row.back().type == sqlengine::Type::Text ? row.back().s.size() : 8;
      }
      rows.push_back(std::move(row));
    }
    cur.reset();
    raw = inUse() - before;
  }
  TQuery q;
  q.SetDatabaseName("Data_Base");
  q.SQL().Add(kSelect);
  const size_t before = inUse();
  q.Open();
  q.Last();  // the query reads its rows on demand: hold them all before measuring
  const size_t held = inUse() - before;
  q.Close();
  std::printf("rows: %d x %d columns\n", kRows, 20);
  std::printf("raw rows (engine values held): %.1f MB; value bytes alone: %.1f MB\n", raw / 1e6,
              payload / 1e6);
  std::printf("query rows: %.1f MB (%.0f bytes a row)\n", held / 1e6, double(held) / kRows);
  std::printf("memory query / raw rows = %.3f\n", double(held) / double(raw));
  std::printf("memory query / value bytes = %.3f (limit 1.5, goal 1.2)\n", double(held) / double(payload));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  conn();
  // Before any query has run: blocks a closed query leaves for the next would hide the bytes.
  memory();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b, const char* note) {
    auto x = reporter.medians.find(a), y = reporter.medians.find(b);
    if (x != reporter.medians.end() && y != reporter.medians.end() && y->second > 0)
      std::printf("%s / %s = %.3f%s\n", a, b, x->second / y->second, note);
  };
  ratio("QueryOpenAndWalk", "CursorRawWalk", " (limit 1.3, goal 1.2)");
  ratio("QueryOpenAndWalkTwoFields", "CursorRawWalk", "");
  ratio("CursorWalk", "CursorRawWalk", " (the cursor building every value)");
  benchmark::Shutdown();
  return 0;
}
