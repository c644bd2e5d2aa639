// A payable title's 25 MB attachment: storing the file as the dialog does (the row, then the
// bytes as one blob parameter, in one transaction) and opening it (read over the module's
// connection, written into the private temporary folder), with the time and the peak memory
// of each. The anchors are native SQLite binding and reading the same bytes, and copying a file
// of that size with `cp` on this machine.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/payables/U_Titulo_Pagar_Anexos.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Variant.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"

namespace {

struct Installation {
  std::shared_ptr<sqlengine::Connection> db;
  QByteArray bytes = QByteArray(int(kTamanhoMaximoAnexo), 'x');
};

Installation& installation() {
  static Installation inst = [] {
    Installation i;
    i.db = suite::database::openDatabase(":memory:", true);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    for (int k = 0; k < i.bytes.size(); k += 4096) i.bytes[k] = char('a' + k % 26);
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

void Guarda(const QByteArray& bytes) {
  TDatabase& db = *TDatabase::Find(QStringLiteral("Data_Base"));
  db.StartTransaction();
  TQuery linha;
  linha.SetDatabaseName(QStringLiteral("Data_Base"));
  linha.SQL().SetText(QStringLiteral("DELETE FROM TAVRO_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = 1"));
  linha.ExecSQL();
  linha.SQL().SetText(QStringLiteral("INSERT INTO TAVRO_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, "
                                     "DESCRICAO, NOME_ARQUIVO) VALUES (1, 1, 'Planilha', 'planilha grande.xlsx')"));
  linha.ExecSQL();
  TQuery arquivo;
  arquivo.SetDatabaseName(QStringLiteral("Data_Base"));
  arquivo.SQL().SetText(
      QStringLiteral("UPDATE TAVRO_FIN.TITULO_PAGAR_ANEXOS SET ARQUIVO = :ARQUIVO WHERE ID_TITULO_PAGAR_ANEXOS = 1"));
  TParam& p = arquivo.ParamByName(QStringLiteral("ARQUIVO"));
  p.SetDataType(ftBlob);
  p.SetValue(Variant(QString::fromLatin1(bytes)));
  arquivo.ExecSQL();
  db.Commit();
}

void StoreAttachment(benchmark::State& state) {
  Installation& inst = installation();
  for (auto _ : state) Guarda(inst.bytes);
  state.counters["peak_rss_mb"] = peakRssMb();
  state.SetBytesProcessed(int64_t(state.iterations()) * inst.bytes.size());
}

void OpenAttachment(benchmark::State& state) {
  Installation& inst = installation();
  Guarda(inst.bytes);
  QTemporaryDir tmp;
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  SetShellRunner([](const QString&, const QStringList&) { return true; });
  const QString pasta = QDir(tmp.path()).filePath(QStringLiteral("tavro-%1/MORVELIN").arg(::geteuid()));
  for (auto _ : state) {
    if (!AbreAnexo(QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM TAVRO_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :ID"),
                   Variant(1)))
      state.SkipWithError("the attachment did not open");
    state.PauseTiming();
    QDir(pasta).removeRecursively();
    state.ResumeTiming();
  }
  SetShellRunner({});
  state.counters["peak_rss_mb"] = peakRssMb();
  state.SetBytesProcessed(int64_t(state.iterations()) * inst.bytes.size());
}

// The same bytes bound and read back by SQLite itself.
void NativeStoreAndRead(benchmark::State& state) {
  Installation& inst = installation();
  sqlite3* h = inst.db->handle();
  sqlite3_exec(h, "CREATE TABLE IF NOT EXISTS bench_blob (id INTEGER PRIMARY KEY, b BLOB)", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "INSERT OR REPLACE INTO bench_blob (id, b) VALUES (1, ?)", -1, &s, nullptr);
    sqlite3_bind_blob(s, 1, inst.bytes.constData(), int(inst.bytes.size()), SQLITE_STATIC);
    sqlite3_step(s);
    sqlite3_finalize(s);
    sqlite3_prepare_v2(h, "SELECT b FROM bench_blob WHERE id = 1", -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_blob(s, 0));
    sqlite3_finalize(s);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * inst.bytes.size() * 2);
}

// The same bytes as a file copied by `cp`.
void CopyWithCp(benchmark::State& state) {
  Installation& inst = installation();
  QTemporaryDir tmp;
  const QString origem = QDir(tmp.path()).filePath(QStringLiteral("origem.bin"));
  const QString destino = QDir(tmp.path()).filePath(QStringLiteral("copia.bin"));
  {
    QFile f(origem);
    if (!f.open(QIODevice::WriteOnly) || f.write(inst.bytes) != inst.bytes.size()) state.SkipWithError("no source file");
  }
  for (auto _ : state) {
    if (QProcess::execute(QStringLiteral("cp"), {origem, destino}) != 0) state.SkipWithError("cp failed");
    state.PauseTiming();
    QFile::remove(destino);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * inst.bytes.size());
}

}  // namespace

BENCHMARK(CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(NativeStoreAndRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StoreAttachment)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenAttachment)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
