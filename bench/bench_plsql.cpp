// Anonymous blocks: a repeated block (parsed once, then served by text) against the same block
// parsed afresh each time, a loop of assignments, and the module's audit block.
// Prints the ratio fresh / repeated: the cache should keep it well above 1, and the time of a
// stored PL/SQL procedure called 100 000 times from a block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "platform/sqlengine/Engine.h"

using namespace sqlengine;

namespace {

std::shared_ptr<Connection> database() {
  auto db = Connection::open(":memory:");
  db->execute("CREATE TABLE TAVRO.LOG_TAVRO (USUARIO VARCHAR2(30), DATA DATE, FORM VARCHAR2(100), "
              "ACTION VARCHAR2(100), OBSERVACAO VARCHAR2(2000))");
  Program p;
  p.name = "TAVRO.PKG_BENCH.SOMA";
  p.kind = Program::Kind::Procedure;
  p.params = {{"P_A", true, false, {}}, {"P_B", true, false, Value::integer(1)}, {"P_R", false, true, {}}};
  p.body = [](CallContext& cx) {
    cx.args[2] = Value::integer(cx.args[0].asInt() + cx.args[1].asInt());
    return Value{};
  };
  db->programs().add(p);
  return db;
}

Connection& shared() {
  static std::shared_ptr<Connection> db = database();
  return *db;
}

// A typical block of the module: a declaration, a call with named arguments, a condition.
const std::string kBlock =
    "DECLARE\n"
    "  v_r NUMBER;\n"
    "BEGIN\n"
    "  pkg_bench.soma(p_a => :a, p_r => v_r);\n"
    "  IF v_r > 10 THEN\n"
    "    :x := v_r;\n"
    "  ELSE\n"
    "    :x := 0;\n"
    "  END IF;\n"
    "END;";

void RepeatedBlock(benchmark::State& state) {
  Connection& db = shared();
  Binds b;
  int64_t k = 0;
  for (auto _ : state) {
    b.set("a", Value::integer(k++ % 20));
    db.execute(kBlock, b);
    benchmark::DoNotOptimize(b.get("x").i);
  }
}

void FreshBlock(benchmark::State& state) {
  Connection& db = shared();
  Binds b;
  int64_t k = 0;
  for (auto _ : state) {
    b.set("a", Value::integer(k % 20));
    // A different comment makes a different text: nothing is reused.
    db.execute(kBlock + "\n-- " + std::to_string(k++), b);
    benchmark::DoNotOptimize(b.get("x").i);
  }
}

void LoopOfAssignments(benchmark::State& state) {
  Connection& db = shared();
  const std::string block =
      "DECLARE s NUMBER := 0; BEGIN FOR i IN 1..1000 LOOP s := s + i; END LOOP; :x := s; END;";
  Binds b;
  for (auto _ : state) {
    db.execute(block, b);
    benchmark::DoNotOptimize(b.get("x").i);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void AuditBlock(benchmark::State& state) {
  Connection& db = shared();
  const std::string block =
      "begin\n"
      " begin\n"
      "  insert into TAVRO.LOG_TAVRO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
      "    values (USER, sysdate, :form, :action, :log ); \n"
      "  commit;\n"
      " EXCEPTION WHEN others THEN\n"
      "   null;\n"
      " end;\n"
      "end;";
  Binds b;
  b.set("form", Value::text("TF_NotasEntrada"));
  b.set("action", Value::text("Alterar"));
  b.set("log", Value::text("Nota 123 alterada"));
  for (auto _ : state) db.execute(block, b);
}

BENCHMARK(RepeatedBlock);
BENCHMARK(FreshBlock);
BENCHMARK(LoopOfAssignments);
BENCHMARK(AuditBlock);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double repeated = times_["RepeatedBlock"], fresh = times_["FreshBlock"];
    if (repeated > 0) std::printf("fresh / repeated block: %.2f\n", fresh / repeated);
  }
 private:
  std::map<std::string, double> times_;
};

}  // namespace

// A stored PL/SQL procedure with an OUT parameter, called from a loop of one block.
void StoredProcedureCalls() {
  auto db = Connection::open(":memory:");
  db->execute("CREATE OR REPLACE PROCEDURE TAVRO.SOMA_PLSQL (P_A IN NUMBER, P_B IN NUMBER, P_R OUT NUMBER) IS\n"
              "BEGIN\n  P_R := P_A + P_B;\nEND;");
  const int calls = 100000;
  Binds b;
  b.set("n", Value::integer(calls));
  auto t0 = std::chrono::steady_clock::now();
  db->execute("DECLARE v NUMBER := 0; BEGIN FOR i IN 1 .. :n LOOP TAVRO.SOMA_PLSQL(v, 1, v); END LOOP; :r := v; END;", b);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("stored PL/SQL procedure called %d times from a block: %.0f ms, %.1f us per call (result %lld)\n", calls,
              s * 1000, s * 1e6 / calls, static_cast<long long>(b.get("r").asInt()));
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  StoredProcedureCalls();
  benchmark::Shutdown();
  return 0;
}
