// The engine against SQLite used directly on the same data: a SELECT by key and an INSERT,
// repeated; the one-time translation of a 60-line statement and the cost of a cache hit.
// Prints the median ratios engine / native (the hot path should stay within 1.15).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <map>
#include <string>

#include "platform/sqlengine/Engine.h"
#include "platform/sqlengine/Translate.h"

using namespace sqlengine;

namespace {

constexpr int kRows = 10000;

std::shared_ptr<Connection> database() {
  auto db = Connection::open(":memory:");
  db->execute("CREATE TABLE TAVRO_MAT.MATERIAL (CODIGO NUMBER(10) PRIMARY KEY, DESCRICAO VARCHAR2(60), "
              "PRECO NUMBER(15,2), CADASTRO DATE)");
  db->execute("CREATE TABLE TAVRO_MAT.MOVIMENTO (ID NUMBER(10) PRIMARY KEY, CODIGO NUMBER(10), "
              "QUANTIDADE NUMBER(15,3), DATA DATE)");
  db->startTransaction();
  Binds b;
  for (int i = 1; i <= kRows; ++i) {
    b.set("c", Value::integer(i));
    b.set("d", Value::text("Material " + std::to_string(i)));
    b.set("p", Value::number(i * 1.25));
    b.set("t", Value::date(45000 + i % 365));
    db->execute("INSERT INTO TAVRO_MAT.MATERIAL (CODIGO, DESCRICAO, PRECO, CADASTRO) VALUES (:c, :d, :p, :t)", b);
  }
  db->commit();
  return db;
}

Connection& shared() {
  static std::shared_ptr<Connection> db = database();
  return *db;
}

void EngineSelectByKey(benchmark::State& state) {
  Connection& db = shared();
  Binds b;
  int key = 0;
  const std::string sql = "SELECT CODIGO, DESCRICAO, PRECO FROM TAVRO_MAT.MATERIAL WHERE CODIGO = :codigo";
  const std::string codigo = "codigo";
  for (auto _ : state) {
    b.set(codigo, Value::integer(key++ % kRows + 1));
    auto c = db.query(sql, b);
    c->next();
    benchmark::DoNotOptimize(c->value(1).s.size());
  }
}

void NativeSelectByKey(benchmark::State& state) {
  sqlite3* h = shared().handle();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v3(h, "SELECT CODIGO, DESCRICAO, PRECO FROM \"TAVRO_MAT.MATERIAL\" WHERE CODIGO = ?1", -1,
                     SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  int key = 0;
  std::string text;
  for (auto _ : state) {
    sqlite3_bind_int64(st, 1, key++ % kRows + 1);
    if (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
      text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
      benchmark::DoNotOptimize(sqlite3_column_double(st, 2));
      benchmark::DoNotOptimize(text.size());
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

int64_t nextId = 1;

void EngineInsert(benchmark::State& state) {
  Connection& db = shared();
  db.startTransaction();
  Binds b;
  const std::string sql = "INSERT INTO TAVRO_MAT.MOVIMENTO (ID, CODIGO, QUANTIDADE, DATA) VALUES (:id, :codigo, :qtd, :data)";
  // Parameter names as a dataset keeps them: strings made once.
  const std::string id = "id", codigo = "codigo", qtd = "qtd", data = "data";
  for (auto _ : state) {
    b.set(id, Value::integer(nextId++));
    b.set(codigo, Value::integer(nextId % kRows));
    b.set(qtd, Value::number(1.5));
    b.set(data, Value::date(45356));
    db.execute(sql, b);
  }
  db.rollback();  // every run starts from the same table
}

void NativeInsert(benchmark::State& state) {
  sqlite3* h = shared().handle();
  sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v3(h, "INSERT INTO \"TAVRO_MAT.MOVIMENTO\" (ID, CODIGO, QUANTIDADE, DATA) VALUES (?1, ?2, ?3, ?4)",
                     -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  for (auto _ : state) {
    sqlite3_bind_int64(st, 1, nextId++);
    sqlite3_bind_int64(st, 2, nextId % kRows);
    sqlite3_bind_double(st, 3, 1.5);
    sqlite3_bind_double(st, 4, 45356);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
}

const char* kLongStatement = R"(select /*PRG# 6773*/ m.codigo
     , m.descricao
     , nvl(m.preco, 0) preco
     , decode(m.codigo, 1, 'Um', 2, 'Dois', 'Outro') nome_codigo
     , to_char(m.cadastro, 'DD/MM/YYYY') data_cadastro
     , trunc(sysdate) - trunc(m.cadastro) dias
     , round(m.preco * 1.1, 2) preco_reajustado
     , substr(m.descricao, 1, 10) || ' - ' || lpad(m.codigo, 6, '0') rotulo
     , case
         when m.preco > 1000 then 'Caro'
         when m.preco > 100 then 'Medio'
         else 'Barato'
       end faixa
     , (select sum(v.quantidade)
          from tavro_mat.movimento v
         where v.codigo = m.codigo
           and v.data >= add_months(trunc(sysdate, 'MM'), -1)) quantidade_mes
     , (select count(*)
          from tavro_mat.movimento v2
         where v2.codigo = m.codigo) movimentos
     , nvl2(m.cadastro, 'S', 'N') tem_data
     , greatest(m.preco, 10) preco_minimo
     , to_char(last_day(m.cadastro), 'DD/MM/YYYY') fim_mes
     , upper(trim(m.descricao)) descricao_maiuscula
     , instr(m.descricao, ' ') espaco
     , mod(m.codigo, 7) grupo
     , user usuario
     , tavro.pkg_tavro.get_empresa empresa
  from tavro_mat.material m
     , tavro_mat.movimento mv
 where mv.codigo (+) = m.codigo
   and mv.data (+) >= to_date('01/01/2024', 'DD/MM/YYYY')
   and m.codigo between :inicio and :fim
   and m.descricao like '%' || :filtro || '%'
   and nvl(m.preco, 0) >= 0
   and m.codigo not in (select c.numero
                          from tavro.clausula_in c
                         where c.chave = 16)
   and exists (select 1
                 from tavro_mat.material m2
                where m2.codigo = m.codigo)
   and m.cadastro <= sysdate
   and rownum <= 100
/* Clausula WHERE */
/* Clausula ORDER BY */
order by m.codigo
       , m.descricao
       , 3 desc
)";

void TranslateLongStatement(benchmark::State& state) {
  Connection& db = shared();
  Program empresa;
  empresa.name = "TAVRO.PKG_TAVRO.GET_EMPRESA";
  empresa.body = [](CallContext&) { return Value::integer(1); };
  db.programs().add(empresa);
  static int n = 0;  // across repetitions too
  for (auto _ : state) {
    // A new text each time: the translation cache never answers.
    std::string sql = std::string(kLongStatement) + "-- " + std::to_string(n++);
    benchmark::DoNotOptimize(translateForSqlite(db, sql).size());
  }
}

void TranslationCacheHit(benchmark::State& state) {
  Connection& db = shared();
  std::string sql = "SELECT CODIGO, DESCRICAO, PRECO FROM TAVRO_MAT.MATERIAL WHERE CODIGO = :codigo";
  translateForSqlite(db, sql);
  for (auto _ : state) benchmark::DoNotOptimize(translateForSqlite(db, sql).size());
}

BENCHMARK(EngineSelectByKey)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(NativeSelectByKey)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(EngineInsert)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(NativeInsert)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(TranslateLongStatement)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(TranslationCacheHit)->Repetitions(3)->ReportAggregatesOnly(true);

// Keeps the medians to print the ratios after the table.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.aggregate_name == "median") medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

// Engine and native in alternating blocks, so that the load of the machine weighs on both alike;
// the median of the blocks' ratios.
template <class Engine, class Native>
double pairedRatio(Engine engine, Native native) {
  using clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  for (int round = 0; round < 21; ++round) {
    auto t0 = clock::now();
    engine(20000);
    auto t1 = clock::now();
    native(20000);
    auto t2 = clock::now();
    ratios.push_back(std::chrono::duration<double>(t1 - t0).count() / std::chrono::duration<double>(t2 - t1).count());
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b) {
    auto x = reporter.medians.find(a), y = reporter.medians.find(b);
    if (x != reporter.medians.end() && y != reporter.medians.end() && y->second > 0)
      std::printf("%s / %s = %.3f (medians of separate runs)\n", a, b, x->second / y->second);
  };
  ratio("EngineSelectByKey", "NativeSelectByKey");
  ratio("EngineInsert", "NativeInsert");

  Connection& db = shared();
  sqlite3* h = db.handle();
  {
    const std::string sql = "SELECT CODIGO, DESCRICAO, PRECO FROM TAVRO_MAT.MATERIAL WHERE CODIGO = :codigo";
    const std::string codigo = "codigo";
    Binds b;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(h, "SELECT CODIGO, DESCRICAO, PRECO FROM \"TAVRO_MAT.MATERIAL\" WHERE CODIGO = ?1", -1,
                       SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    int key = 0;
    std::string text;
    double r = pairedRatio(
        [&](int n) {
          for (int i = 0; i < n; ++i) {
            b.set(codigo, Value::integer(key++ % kRows + 1));
            auto c = db.query(sql, b);
            c->next();
            benchmark::DoNotOptimize(c->value(1).s.size());
          }
        },
        [&](int n) {
          for (int i = 0; i < n; ++i) {
            sqlite3_bind_int64(st, 1, key++ % kRows + 1);
            if (sqlite3_step(st) == SQLITE_ROW) {
              benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
              text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
              benchmark::DoNotOptimize(sqlite3_column_double(st, 2));
            }
            sqlite3_reset(st);
          }
        });
    sqlite3_finalize(st);
    std::printf("select by key, engine / native, median of paired blocks = %.3f (limit 1.15)\n", r);
  }
  {
    const std::string sql = "INSERT INTO TAVRO_MAT.MOVIMENTO (ID, CODIGO, QUANTIDADE, DATA) VALUES (:id, :codigo, :qtd, :data)";
    const std::string id = "id", codigo = "codigo", qtd = "qtd", data = "data";
    Binds b;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(h, "INSERT INTO \"TAVRO_MAT.MOVIMENTO\" (ID, CODIGO, QUANTIDADE, DATA) VALUES (?1, ?2, ?3, ?4)",
                       -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    double r = pairedRatio(
        [&](int n) {
          db.startTransaction();
          for (int i = 0; i < n; ++i) {
            b.set(id, Value::integer(nextId++));
            b.set(codigo, Value::integer(nextId % kRows));
            b.set(qtd, Value::number(1.5));
            b.set(data, Value::date(45356));
            db.execute(sql, b);
          }
          db.rollback();
        },
        [&](int n) {
          sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
          for (int i = 0; i < n; ++i) {
            sqlite3_bind_int64(st, 1, nextId++);
            sqlite3_bind_int64(st, 2, nextId % kRows);
            sqlite3_bind_double(st, 3, 1.5);
            sqlite3_bind_double(st, 4, 45356);
            sqlite3_step(st);
            sqlite3_reset(st);
          }
          sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        });
    sqlite3_finalize(st);
    std::printf("insert, engine / native, median of paired blocks = %.3f (limit 1.15)\n", r);
  }
  {
    // Money: SUM and GROUP BY over 1 000 000 NUMBER(15,2) rows, decimal in the engine, against
    // SQLite summing the same column as REAL.
    auto money = Connection::open(":memory:");
    money->execute("CREATE TABLE TAVRO_FIN.LANCAMENTO (ID NUMBER(10), GRUPO NUMBER(3), VALOR NUMBER(15,2))");
    sqlite3* m = money->handle();
    sqlite3_exec(m, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(m, "INSERT INTO \"TAVRO_FIN.LANCAMENTO\" VALUES (?1, ?2, ?3)", -1, &ins, nullptr);
    for (int i = 0; i < 1000000; ++i) {
      sqlite3_bind_int64(ins, 1, i);
      sqlite3_bind_int64(ins, 2, i % 50);
      sqlite3_bind_double(ins, 3, static_cast<double>(i % 100000) / 100.0);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(m, "COMMIT", nullptr, nullptr, nullptr);
    const std::string sql = "SELECT GRUPO, SUM(VALOR) FROM TAVRO_FIN.LANCAMENTO GROUP BY GRUPO";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m, "SELECT GRUPO, SUM(VALOR) FROM \"TAVRO_FIN.LANCAMENTO\" GROUP BY GRUPO", -1, &st, nullptr);
    using clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    double engineSeconds = 0;
    for (int round = 0; round < 5; ++round) {
      auto t0 = clock::now();
      auto c = money->query(sql);
      while (c->next()) benchmark::DoNotOptimize(c->value(1).d);
      auto t1 = clock::now();
      while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
      sqlite3_reset(st);
      auto t2 = clock::now();
      engineSeconds = std::chrono::duration<double>(t1 - t0).count();
      ratios.push_back(engineSeconds / std::chrono::duration<double>(t2 - t1).count());
    }
    sqlite3_finalize(st);
    std::sort(ratios.begin(), ratios.end());
    std::printf("money SUM/GROUP BY of 1000000 NUMBER(15,2) rows, engine / native REAL = %.3f (limit 1.5), engine %.0f ms\n",
                ratios[ratios.size() / 2], engineSeconds * 1000);
  }
  benchmark::Shutdown();
  return 0;
}
