// The engine against SQLite used directly on the same data: a SELECT by key and an INSERT,
// repeated; the one-time translation of a 60-line statement and the cost of a cache hit.
// Prints the median ratios engine / native (the hot path should stay within 1.15), the
// translation of an IN list of 8 000 dates (limit 50 ms) and of a 13 KB statement (limit
// 1 ms), and whole scripts of literal statements through tavro-sql against the sqlite3
// program on byte-identical database files (limit 1.3).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <map>
#include <string>

#include "platform/sqlengine/Engine.h"
#include "platform/sqlengine/Translate.h"

using namespace sqlengine;

namespace {

// Measures what the engine adds on top of SQLite by running equal work through Connection and
// through the raw sqlite3 handle of that same connection. The registered benchmarks run first and
// MedianReporter keeps their medians; main then prints ratios from them, repeats the pairs in
// alternating blocks, and goes on to sums, sorting, translation and whole scripts. The benchmarks
// share one in-memory database and one id counter, so each insert run must roll back before the
// next begins. The limits are only printed beside the figures; exceeding one does not change the
// exit code.
constexpr int kRows = 10000;

// Builds MATERIAL with kRows rows and leaves MOVIMENTO empty; the insert benchmarks fill that one
// inside transactions they roll back.
std::shared_ptr<Connection> database() {
  auto db = Connection::open(":memory:");
  db->execute("CREATE TABLE TAVRO_MAT.MATERIAL (CODIGO NUMBER(10) PRIMARY KEY, DESCRICAO VARCHAR2(60), "
              "PRECO NUMBER(15,2), CADASTRO DATE)");
  db->execute("CREATE TABLE TAVRO_MAT.MOVIMENTO (ID NUMBER(10) PRIMARY KEY, CODIGO NUMBER(10), "
              "QUANTIDADE NUMBER(15,3), DATA DATE)");
  db->startTransaction();
  Binds b;
  // Codes start at 1 and have no gaps, which the key formula of the select benchmarks relies on to
  // find a row every time.
  for (int i = 1; i <= kRows; ++i) {
    b.set("c", Value::integer(i));
    b.set("d", Value::text("Material " + std::to_string(i)));
    b.set("p", Value::number(i * 1.25));
    // Dates are given as day numbers and cycle through 45000 to 45364.
    b.set("t", Value::date(45000 + i % 365));
    db->execute("INSERT INTO TAVRO_MAT.MATERIAL (CODIGO, DESCRICAO, PRECO, CADASTRO) VALUES (:c, :d, :p, :t)", b);
  }
  db->commit();
  return db;
}

// One connection for the whole process. The native side takes its handle from here too, so both
// sides read the same tables through the same page cache.
Connection& shared() {
  static std::shared_ptr<Connection> db = database();
  return *db;
}

void EngineSelectByKey(benchmark::State& state) {
  Connection& db = shared();
  Binds b;
  int key = 0;
  // The statement and the parameter name are built once outside the loop, so making strings does
  // not weigh on the engine's time.
  const std::string sql = "SELECT CODIGO, DESCRICAO, PRECO FROM TAVRO_MAT.MATERIAL WHERE CODIGO = :codigo";
  const std::string codigo = "codigo";
  for (auto _ : state) {
    // The remainder plus one stays within 1 to kRows: key 9999 asks for code 10000 and key 10000
    // starts again at 1.
    b.set(codigo, Value::integer(key++ % kRows + 1));
    auto c = db.query(sql, b);
    c->next();
    benchmark::DoNotOptimize(c->value(1).s.size());
  }
}

// The baseline is one prepared statement that is bound, stepped and reset, with no SQL text looked
// at inside the loop.
void NativeSelectByKey(benchmark::State& state) {
  sqlite3* h = shared().handle();
  sqlite3_stmt* st = nullptr;
  // Schema and table form a single quoted SQLite identifier with the dot inside it. Without the
  // quotes SQLite would look for a table MATERIAL in an attached database named TAVRO_MAT.
  sqlite3_prepare_v3(h, "SELECT CODIGO, DESCRICAO, PRECO FROM \"TAVRO_MAT.MATERIAL\" WHERE CODIGO = ?1", -1,
                     SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  int key = 0;
  std::string text;
  for (auto _ : state) {
    sqlite3_bind_int64(st, 1, key++ % kRows + 1);
    if (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
      // The copy takes the text out of SQLite's own buffer, which is valid only until the
      // statement is stepped or reset.
      text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
      benchmark::DoNotOptimize(sqlite3_column_double(st, 2));
      benchmark::DoNotOptimize(text.size());
    }
    // SQLite refuses new bindings on a statement that is still on a row, so the reset must come
    // before the next bind.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

// Shared by both insert benchmarks and by the paired inserts in main, and never set back. A
// rollback empties the table but not this counter, so ID, the primary key, cannot repeat.
int64_t nextId = 1;

void EngineInsert(benchmark::State& state) {
  Connection& db = shared();
  // All iterations share one transaction, so the loop measures inserts and not commits.
  db.startTransaction();
  Binds b;
  const std::string sql = "INSERT INTO TAVRO_MAT.MOVIMENTO (ID, CODIGO, QUANTIDADE, DATA) VALUES (:id, :codigo, :qtd, :data)";
  // Parameter names as a dataset keeps them: strings made once.
  const std::string id = "id", codigo = "codigo", qtd = "qtd", data = "data";
  for (auto _ : state) {
    b.set(id, Value::integer(nextId++));
    // nextId has already moved on here: the row with ID 1 gets CODIGO 2, and the one with ID 9999
    // gets 0. That is accepted because MOVIMENTO declares no foreign key.
    b.set(codigo, Value::integer(nextId % kRows));
    b.set(qtd, Value::number(1.5));
    b.set(data, Value::date(45356));
    db.execute(sql, b);
  }
  db.rollback();  // every run starts from the same table
}

void NativeInsert(benchmark::State& state) {
  sqlite3* h = shared().handle();
  // Begins a transaction directly on the shared connection. SQLite does not nest BEGIN, so the
  // engine's own transaction must have ended, as EngineInsert sees to with its rollback.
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

// Packs many Oracle forms into one text: decode, nvl2, (+) joins, rownum, scalar subqueries and a
// package call. It is only translated, never run, so its binds need no values. The line break at
// its end matters, because the caller appends a "--" comment that must start on its own line.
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
  // Registers the package function that the long statement calls, with a body that returns a
  // constant, so the name is known to the engine.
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
  // This first call puts the translation in the cache before timing starts, so the loop measures
  // lookups of the same text only.
  translateForSqlite(db, sql);
  for (auto _ : state) benchmark::DoNotOptimize(translateForSqlite(db, sql).size());
}

// Repetitions make the library compute aggregates, among them the median that MedianReporter
// collects. Without them the ratio lines for these pairs would not be printed.
BENCHMARK(EngineSelectByKey)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(NativeSelectByKey)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(EngineInsert)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(NativeInsert)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(TranslateLongStatement)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(TranslationCacheHit)->Repetitions(3)->ReportAggregatesOnly(true);

// Keeps the medians to print the ratios after the table.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by the bare function name, the same strings main passes to its ratio lambda. Benchmarks
  // registered without repetitions produce no median and leave no entry.
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.aggregate_name == "median") medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    // Passing the runs on to the base class is what still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
};

// Engine and native in alternating blocks, so that the load of the machine weighs on both alike;
// the median of the blocks' ratios.
template <class Engine, class Native>
double pairedRatio(Engine engine, Native native) {
  using clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  // The number of rounds is odd, so the sorted list has a true middle: element 10 of 21.
  for (int round = 0; round < 21; ++round) {
    auto t0 = clock::now();
    // In the select comparison 20000 calls go through the 10000 keys exactly twice, so both blocks
    // of a round ask for the same keys.
    engine(20000);
    auto t1 = clock::now();
    native(20000);
    auto t2 = clock::now();
    ratios.push_back(std::chrono::duration<double>(t1 - t0).count() / std::chrono::duration<double>(t2 - t1).count());
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

// Counts only the time this thread spent on a processor, so waiting for other processes is left
// out. For example, 0 s and 2500000 ns give 2.5 ms.
double threadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Median milliseconds of translating fresh texts made by `make`: the wall clock, and the
// thread's own processor time (what the translation costs when the machine is shared).
template <class Make>
std::pair<double, double> translationMilliseconds(Connection& db, Make make) {
  using clock = std::chrono::steady_clock;
  std::vector<double> ms, cpu;
  for (int round = 0; round < 7; ++round) {
    // The text is made before either clock is read, so building it is not counted. It has to
    // differ in each round, or the translation cache would answer.
    const std::string sql = make(round);
    const double c0 = threadCpuMilliseconds();
    auto t0 = clock::now();
    benchmark::DoNotOptimize(translateForSqlite(db, sql).size());
    ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
    cpu.push_back(threadCpuMilliseconds() - c0);
  }
  // The two lists are sorted separately, so the wall and processor medians may come from different
  // rounds.
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  return {ms[ms.size() / 2], cpu[cpu.size() / 2]};
}

// Makes a statement with count distinct dates. The salt goes into the last condition only, so
// texts with different salts have the same shape but miss the cache.
std::string inListOfDates(int count, int salt) {
  std::string sql = "SELECT CODIGO FROM TAVRO_MAT.MATERIAL WHERE CADASTRO IN (";
  for (int i = 0; i < count; ++i) {
    char date[16];
    // Days stop at 28, so each date is valid in any month, and the year moves on every 28 * 12 =
    // 336 entries. Entry 0 is 01/01/2000 and entry 7999 is 20/10/2023, with no date repeated.
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", i % 28 + 1, i / 28 % 12 + 1, 2000 + i / 336);
    sql += i ? ", '" : "'";
    sql += date;
    sql += "'";
  }
  return sql + ") OR CODIGO = " + std::to_string(salt);
}

// About 13 KB: the items and conditions of a large screen's query.
std::string largeStatement(int salt) {
  std::string items, where;
  // The size is tested before each pass, so the two parts end slightly above 12800 bytes; the head
  // and tail of the statement come on top. Each pass adds two columns and one condition numbered
  // by k, which keeps the column aliases unique.
  for (int k = 0; items.size() + where.size() < 12800; ++k) {
    const std::string n = std::to_string(k);
    items += ", nvl(m.preco, 0) * " + n + " + decode(m.codigo, " + n + ", 1, 0) valor_" + n +
             "\n     , to_char(m.cadastro, 'DD/MM/YYYY') || ' ' || upper(trim(m.descricao)) texto_" + n + "\n";
    where += "   and (m.codigo <> " + n + " or m.descricao like '%" + n + "%')\n";
  }
  return "select m.codigo\n" + items + "  from tavro_mat.material m\n where m.codigo > " + std::to_string(salt) +
         "\n" + where + " order by m.codigo";
}

// The same translations as Google benchmarks, for a profiler to run alone.
void TranslateInListOfDates(benchmark::State& state) {
  // Static, because the library may call the function several times while it looks for an
  // iteration count; starting again at 0 would repeat texts already in the cache.
  static int n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(translateForSqlite(shared(), inListOfDates(8000, n++)).size());
}

void TranslateLargeStatement(benchmark::State& state) {
  static int n = 0;
  // Here the text is built inside the timed loop, unlike in translationMilliseconds, so the figure
  // includes making the string.
  for (auto _ : state) benchmark::DoNotOptimize(translateForSqlite(shared(), largeStatement(n++)).size());
}

BENCHMARK(TranslateInListOfDates)->Unit(benchmark::kMillisecond);
BENCHMARK(TranslateLargeStatement)->Unit(benchmark::kMillisecond);

// Finds the folder of the running program through Linux's /proc link, whatever the working
// directory. With the error code given, a failed read yields an empty path instead of an
// exception.
std::string ownDirectory() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// Wall time of a complete shell command, including the start of the shell and of the program. A
// failing command is reported on stderr, yet its time is still returned.
double runSeconds(const std::string& command) {
  auto t0 = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "falhou: %s\n", command.c_str());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Median of the rounds' ratios tavro-sql / sqlite3, each round on fresh copies of one file and
// the order of the pair alternating.
double scriptRatio(const std::string& tavro, const std::string& base, const std::string& oracleScript,
                   const std::string& nativeScript, double& tavroSeconds) {
  namespace fs = std::filesystem;
  const std::string a = base + ".a", b = base + ".b";
  std::vector<double> ratios, times;
  for (int round = 0; round < 5; ++round) {
    // Both copies are renewed in every round. The insert script leaves its rows in the file, and
    // running it again on the same copy would repeat primary keys.
    fs::copy_file(base, a, fs::copy_options::overwrite_existing);
    fs::copy_file(base, b, fs::copy_options::overwrite_existing);
    const std::string ours = tavro + " " + a + " < " + oracleScript + " > /dev/null";
    const std::string theirs = "sqlite3 " + b + " < " + nativeScript + " > /dev/null";
    double t, n;
    // tavro-sql goes first in rounds 0, 2 and 4, and sqlite3 in rounds 1 and 3, so neither gets a
    // warmed-up machine every time.
    if (round % 2 == 0) {
      t = runSeconds(ours);
      n = runSeconds(theirs);
    } else {
      n = runSeconds(theirs);
      t = runSeconds(ours);
    }
    ratios.push_back(t / n);
    times.push_back(t);
  }
  fs::remove(a);
  fs::remove(b);
  std::sort(ratios.begin(), ratios.end());
  std::sort(times.begin(), times.end());
  // The time handed back is the median of tavro-sql's own runs, sorted apart from the ratios, so
  // it need not belong to the round whose ratio is returned.
  tavroSeconds = times[times.size() / 2];
  return ratios[ratios.size() / 2];
}

void wholeScripts() {
  namespace fs = std::filesystem;
  const std::string tavro = ownDirectory() + "/tavro-sql";
  // Both programs are checked first, and when either is absent the section prints a note and
  // returns, leaving the earlier figures valid.
  if (!fs::exists(tavro) || std::system("sqlite3 -version > /dev/null 2>&1") != 0) {
    std::printf("whole scripts: tavro-sql or the sqlite3 program missing (scripts/setup installs sqlite3)\n");
    return;
  }
  // The process id in the name keeps two simultaneous runs out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("bench_sqlengine." + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string empty = (dir / "vazio.db").string(), full = (dir / "cheio.db").string();
  // tavro-sql creates the file and the next command adds the table, so "vazio" means without rows,
  // not without schema. Both programs later start from copies of it.
  runSeconds(tavro + " --create " + empty + " > /dev/null");
  runSeconds(tavro + " " + empty + " -e \"CREATE TABLE TAVRO_MAT.ITEM (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(60), "
                                   "VALOR NUMBER(12,2), QTD NUMBER(5), DATA DATE)\" > /dev/null");
  const std::string oi = (dir / "insere.sql").string(), ni = (dir / "insere_nativo.sql").string();
  const std::string os = (dir / "consulta.sql").string(), ns = (dir / "consulta_nativo.sql").string();
  {
    // The enclosing block matters: leaving it closes both streams, so the scripts are fully
    // written to disk before any program reads them.
    std::ofstream o(oi), n(ni);
    o << "SET TRANSACTION READ WRITE;\n";
    n << "BEGIN;\n";
    // Both scripts get identical literals. For i = 1234 the row is (1234, 'Item 1234', 234.34, 2,
    // 45139).
    for (int i = 0; i < 100000; ++i) {
      const std::string values = "(" + std::to_string(i) + ", 'Item " + std::to_string(i) + "', " +
                                 std::to_string(i % 1000) + "." + std::to_string(i % 100) + ", " + std::to_string(i % 7) +
                                 ", " + std::to_string(45000 + i % 365) + ")";
      o << "INSERT INTO TAVRO_MAT.ITEM (ID, NOME, VALOR, QTD, DATA) VALUES " << values << ";\n";
      n << "INSERT INTO \"TAVRO_MAT.ITEM\" (ID, NOME, VALOR, QTD, DATA) VALUES " << values << ";\n";
    }
    o << "COMMIT;\n";
    n << "COMMIT;\n";
  }
  {
    std::ofstream o(os), n(ns);
    // Keys go in steps of seven up to 69993, all below the 100000 loaded ids, so every SELECT
    // finds one row and no two texts are equal.
    for (int i = 0; i < 10000; ++i) {
      const std::string where = " WHERE ID = " + std::to_string(i * 7) + ";\n";
      o << "SELECT ID, NOME, VALOR FROM TAVRO_MAT.ITEM" << where;
      n << "SELECT ID, NOME, VALOR FROM \"TAVRO_MAT.ITEM\"" << where;
    }
  }
  // The loaded file is made once, by running the insert script through tavro-sql. The query
  // comparison then copies it for both sides.
  fs::copy_file(empty, full);
  runSeconds(tavro + " " + full + " < " + oi + " > /dev/null");
  double seconds = 0;
  // The insert script starts from the file without rows; the SELECT script further down starts
  // from the loaded one.
  double r = scriptRatio(tavro, empty, oi, ni, seconds);
  std::printf("script of 100000 literal INSERTs in one transaction, tavro-sql / sqlite3 = %.3f (limit 1.3), %.0f ms\n", r,
              seconds * 1000);
  r = scriptRatio(tavro, full, os, ns, seconds);
  std::printf("script of 10000 distinct SELECTs by key, tavro-sql / sqlite3 = %.3f (limit 1.3), %.0f ms\n", r,
              seconds * 1000);
  fs::remove_all(dir);
}

}  // namespace

// Runs the registered benchmarks, then the comparisons that need their own pairing or databases.
// With the flag it stops after the table.
int main(int argc, char** argv) {
  // --table-only: the Google benchmarks alone (for a profiler), without the printed figures.
  bool tableOnly = false;
  for (int k = 1; k < argc; ++k)
    if (std::string(argv[k]) == "--table-only") {
      tableOnly = true;
      // The flag is taken out of argv before the library parses it. With three arguments and the
      // flag in the middle, the last one moves down a place and argc becomes 2.
      for (int j = k; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (tableOnly) {
    benchmark::Shutdown();
    return 0;
  }
  // Prints only when both medians exist, so a run filtered to other benchmarks leaves these lines
  // out instead of dividing by a missing value.
  auto ratio = [&](const char* a, const char* b) {
    auto x = reporter.medians.find(a), y = reporter.medians.find(b);
    if (x != reporter.medians.end() && y != reporter.medians.end() && y->second > 0)
      std::printf("%s / %s = %.3f (medians of separate runs)\n", a, b, x->second / y->second);
  };
  ratio("EngineSelectByKey", "NativeSelectByKey");
  ratio("EngineInsert", "NativeInsert");

  Connection& db = shared();
  // The raw handle belongs to db, so the native statements below act on the very tables the engine
  // uses.
  sqlite3* h = db.handle();
  {
    const std::string sql = "SELECT CODIGO, DESCRICAO, PRECO FROM TAVRO_MAT.MATERIAL WHERE CODIGO = :codigo";
    const std::string codigo = "codigo";
    Binds b;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(h, "SELECT CODIGO, DESCRICAO, PRECO FROM \"TAVRO_MAT.MATERIAL\" WHERE CODIGO = ?1", -1,
                       SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    // Both lambdas capture this counter by reference. Each block advances it by 20000, a multiple
    // of kRows, so every block starts again at code 1.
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
          // Starting and rolling back the transaction falls inside the timed block on both sides,
          // and each block finds MOVIMENTO empty.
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
    // A separate in-memory database keeps the million rows away from the shared one.
    money->execute("CREATE TABLE TAVRO_FIN.LANCAMENTO (ID NUMBER(10), GRUPO NUMBER(3), VALOR NUMBER(15,2))");
    sqlite3* m = money->handle();
    sqlite3_exec(m, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(m, "INSERT INTO \"TAVRO_FIN.LANCAMENTO\" VALUES (?1, ?2, ?3)", -1, &ins, nullptr);
    // Rows go in through the native handle, so loading does not involve the engine. Each of the 50
    // groups gets 20000 rows, with values from 0.00 to 999.99.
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
    // Both sides walk all 50 result rows in every round. The native statement is prepared once and
    // reset, while the engine receives its text anew each time.
    for (int round = 0; round < 5; ++round) {
      auto t0 = clock::now();
      auto c = money->query(sql);
      while (c->next()) benchmark::DoNotOptimize(c->value(1).d);
      auto t1 = clock::now();
      while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
      sqlite3_reset(st);
      auto t2 = clock::now();
      // Overwritten in each round, so the milliseconds printed are those of the last round, while
      // the ratio is the median.
      engineSeconds = std::chrono::duration<double>(t1 - t0).count();
      ratios.push_back(engineSeconds / std::chrono::duration<double>(t2 - t1).count());
    }
    sqlite3_finalize(st);
    std::sort(ratios.begin(), ratios.end());
    std::printf("money SUM/GROUP BY of 1000000 NUMBER(15,2) rows, engine / native REAL = %.3f (limit 1.5), engine %.0f ms\n",
                ratios[ratios.size() / 2], engineSeconds * 1000);
  }
  {
    // ORDER BY of 100 000 rows, a third of them NULL: Oracle's place for the NULLs against
    // SQLite's own ORDER BY ... NULLS LAST.
    auto ordered = Connection::open(":memory:");
    ordered->execute("CREATE TABLE TAVRO_FIN.ORDEM (ID NUMBER(10), V NUMBER(15,2), NOME VARCHAR2(20))");
    sqlite3* o = ordered->handle();
    sqlite3_exec(o, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(o, "INSERT INTO \"TAVRO_FIN.ORDEM\" VALUES (?1, ?2, ?3)", -1, &ins, nullptr);
    for (int i = 0; i < 100000; ++i) {
      sqlite3_bind_int64(ins, 1, i);
      // Every third row has a null V. The others are scattered by the multiplier, so rows are not
      // stored in sorted order: i = 1 gives 79.19 and i = 2 gives 158.38.
      if (i % 3 == 0) sqlite3_bind_null(ins, 2);
      else sqlite3_bind_double(ins, 2, static_cast<double>((i * 7919) % 100000) / 100.0);
      const std::string nome = i % 5 == 0 ? std::string() : "nome " + std::to_string((i * 104729) % 100000);
      // Oracle treats an empty string as NULL, so an empty name is bound as NULL and takes part in
      // the ordering as one.
      if (nome.empty()) sqlite3_bind_null(ins, 3);
      else sqlite3_bind_text(ins, 3, nome.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(o, "COMMIT", nullptr, nullptr, nullptr);
    // Oracle puts NULLs last in ascending order and first in descending order, without being told.
    // The native statement has to spell out both places to ask for the same order, since SQLite by
    // default treats NULL as the smallest value.
    const std::string sql = "SELECT ID, V, NOME FROM TAVRO_FIN.ORDEM ORDER BY V, NOME DESC";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(o, "SELECT ID, V, NOME FROM \"TAVRO_FIN.ORDEM\" ORDER BY V NULLS LAST, NOME DESC NULLS FIRST", -1,
                       &st, nullptr);
    using clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    double engineSeconds = 0;
    for (int round = 0; round < 7; ++round) {
      auto t0 = clock::now();
      auto c = ordered->query(sql);
      while (c->next()) benchmark::DoNotOptimize(c->value(0).i);
      auto t1 = clock::now();
      while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
      sqlite3_reset(st);
      auto t2 = clock::now();
      engineSeconds = std::chrono::duration<double>(t1 - t0).count();
      ratios.push_back(engineSeconds / std::chrono::duration<double>(t2 - t1).count());
    }
    sqlite3_finalize(st);
    std::sort(ratios.begin(), ratios.end());
    std::printf("ORDER BY of 100000 rows with NULLs, engine / native NULLS LAST = %.3f (limit 1.2), engine %.0f ms\n",
                ratios[ratios.size() / 2], engineSeconds * 1000);
  }
  {
    Connection& db = shared();
    // Salts the Google benchmarks above never reached: texts the cache has not seen.
    constexpr int kFresh = 1 << 30;
    // Salts run from 2^30 to 2^30 + 6, far above the counters that the benchmarks start at 0, so
    // each round has to translate anew.
    const auto in = translationMilliseconds(db, [](int round) { return inListOfDates(8000, kFresh + round); });
    std::printf("translation of an IN list of 8000 dates = %.2f ms (limit 50), processor %.2f ms\n", in.first,
                in.second);
    const auto large = translationMilliseconds(db, [](int round) { return largeStatement(kFresh + round); });
    std::printf("translation of a %zu-byte statement = %.3f ms (limit 1), processor %.3f ms\n",
                largeStatement(0).size(), large.first, large.second);
  }
  // Comes last because it starts other programs and writes temporary files, none of which can then
  // disturb the measurements above.
  wholeScripts();
  benchmark::Shutdown();
  return 0;
}
