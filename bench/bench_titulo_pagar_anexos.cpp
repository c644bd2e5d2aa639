// A payable title's 25 MB attachment: stored through the attachment dialog's save (the file
// chosen, described, "&Grava") and opened through the detail's "Arquivo" link (read over the
// module's connection, written into the private temporary folder), with the time and the peak
// memory of each; beside them the same store and fetch without the screens. The anchors are
// native SQLite binding and reading the same bytes, and copying a file of that size with `cp` on
// this machine.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Anexos.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/Scripts.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

struct Installation {
  std::shared_ptr<sqlengine::Connection> db;
  // The buffer has the size of the attachment limit constant, and every benchmark here moves these
  // same bytes, so their times and rates compare directly.
  QByteArray bytes = QByteArray(int(kTamanhoMaximoAnexo), 'x');
};

// Built once, on the first call, which each benchmark makes before its timing loop, so the demo
// data never counts as measured time. The connection stays owned by the static object, while
// DBSync gets only the raw pointer; the object must therefore outlive every query made through
// Data_Base.
Installation& installation() {
  static Installation inst = [] {
    Installation i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // Saving an attachment stores the title first; its due period is not what is measured.
    i.db->execute("update tavro_fin.parametros set dias_minimo_vencimento = 0");
    // Marks one byte in each 4096 with a letter and leaves the rest as x: offset 4096 gives 4096 %
    // 26 = 14, the letter o, and offset 8192 gives 2, the letter c. All bytes stay plain ASCII.
    for (int k = 0; k < i.bytes.size(); k += 4096) i.bytes[k] = char('a' + k % 26);
    DBSync(nullptr, i.db.get(), nullptr);
    return i;
  }();
  return inst;
}

// The figure is the high-water mark of the whole process, which Linux gives in kilobytes. It never
// goes down, so a counter also includes the setup and whatever ran earlier in the same process.
double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// Stores the bytes in two steps inside one transaction: first the row without its file, then an
// UPDATE that binds the content. Deleting row 1 first lets each round insert the same id again.
// installation() must have run before, because the database is looked up by name and dereferenced
// at once.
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
  // Latin-1 turns each byte into exactly one character, so no value is lost on the way into the
  // string. A QString uses two bytes per character, so this copy alone takes twice the size of the
  // buffer and shows in the peak memory.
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
  // One store before the loop gives AbreAnexo a row to fetch; its cost is not timed, though its
  // memory is part of the peak.
  Guarda(inst.bytes);
  QTemporaryDir tmp;
  // Has to be set before the first open, so that the temporary folder falls inside this
  // benchmark's own directory, which goes away with tmp.
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  // Stands in for the desktop's program: nothing is launched, and returning true reports a
  // successful start.
  SetShellRunner([](const QString&, const QStringList&) { return true; });
  // The folder carries the effective user id; for user 1000 it is tavro-1000/MORVELIN under the
  // temporary directory.
  const QString pasta = QDir(tmp.path()).filePath(QStringLiteral("tavro-%1/MORVELIN").arg(::geteuid()));
  for (auto _ : state) {
    if (!AbreAnexo(QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM TAVRO_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :ID"),
                   Variant(1)))
      state.SkipWithError("the attachment did not open");
    state.PauseTiming();
    // Removed outside the timing, so every round creates the folder and writes the file anew
    // instead of meeting the previous round's copy.
    QDir(pasta).removeRecursively();
    state.ResumeTiming();
  }
  SetShellRunner({});
  state.counters["peak_rss_mb"] = peakRssMb();
  state.SetBytesProcessed(int64_t(state.iterations()) * inst.bytes.size());
}

// The demo title D-1004 opened with "&Altera"; `passo` runs in its detail, then it is left.
void NoDetalhe(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passo) {
  F_Titulo_Pagar = new TF_Titulo_Pagar(Application);
  // With all three states ticked the search cannot leave the title out because of its state.
  for (TCheckBox* c : {F_Titulo_Pagar->CheckBox1, F_Titulo_Pagar->CheckBox2, F_Titulo_Pagar->CheckBox3}) c->SetChecked(true);
  F_Titulo_Pagar->Show();
  F_Titulo_Pagar->B_Pesquisa->Click();
  TQuery* t = F_Titulo_Pagar->Q_TituloPagar;
  // The loop has no body beyond the step to the next row; it stops on the wanted title, or at the
  // end of the rows if the number is not there.
  for (t->First(); !t->Eof() && t->FieldByName(QStringLiteral("NUMERO_TITULO"))->AsString() != QLatin1String("D-1004");) t->Next();
  // The script must be queued before the click below, since that click opens the detail modally
  // and returns only once it is closed. For the same reason the lambda can hold passo by
  // reference.
  ui::testing::ModalScript::push(QStringLiteral("F_Titulo_Pagar_Detalhe"), [&](TForm& f) {
    passo(static_cast<TF_Titulo_Pagar_Detalhe&>(f));
    // Drops the pending edit of the title, so leaving with mrCancel has no change left to deal
    // with.
    F_Titulo_Pagar->Q_TituloPagar->Cancel();
    return mrCancel;
  });
  F_Titulo_Pagar->B_Altera->Click();
  delete F_Titulo_Pagar;
  // The form is reached through this global, so it is cleared along with the delete, and the next
  // round builds a new one.
  F_Titulo_Pagar = nullptr;
}

// The 25 MB file on disk, as the user picks it.
QString ArquivoDoUsuario(const QTemporaryDir& tmp) {
  const QString caminho = QDir(tmp.path()).filePath(QStringLiteral("planilha grande.xlsx"));
  QFile f(caminho);
  if (f.open(QIODevice::WriteOnly)) f.write(installation().bytes);
  return caminho;
}

// "&Adiciona" on the attachments, the file chosen in the file dialog, described, "&Grava": the
// timed part is the dialog's save.
void StoreThroughDialog(benchmark::State& state) {
  installation();
  QTemporaryDir tmp;
  const QString arquivo = ArquivoDoUsuario(tmp);
  ui::testing::BoxScript caixas;
  for (auto _ : state) {
    state.PauseTiming();
    // The answer to the file dialog, OK with this path, is queued before the click on b_Arquivo
    // asks for it.
    caixas.expectBox(QString(), mrOk, arquivo);
    NoDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
      ui::testing::ModalScript::push(QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos"), [&](TForm&) {
        TF_Titulo_Pagar_Detalhe_Anexos& a = *F_Titulo_Pagar_Detalhe_Anexos;
        a.b_Arquivo->Click();
        a.MainTable->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("Planilha"));
        // The clock has been stopped since the top of the round and runs only across the save.
        // Pauses and resumes must keep alternating: it stops again right after the click and
        // restarts at the end of the round, once everything is closed.
        state.ResumeTiming();
        a.B_Grava->Click();
        state.PauseTiming();
        return mrCancel;
      });
      d.B_AdicionaAnexos->Click();
    });
    // Exactly one box, the file dialog, may have appeared, and its answer must have been used. A
    // second box would mean the save stopped to tell the user something, and the time would not be
    // that of a complete save.
    if (caixas.pendingCount() != 0 || caixas.boxes().size() != size_t(1)) {
      state.SkipWithError("a box stopped the save");
      break;
    }
    // Empties the record of boxes, so that the next round's count starts at zero again.
    caixas.clear();
    state.ResumeTiming();
  }
  state.counters["peak_rss_mb"] = peakRssMb();
  state.SetBytesProcessed(int64_t(state.iterations()) * installation().bytes.size());
}

// The stored file opened from its "Arquivo" cell in the detail: the timed part is the click.
void OpenThroughLink(benchmark::State& state) {
  // Nothing is stored here: the row is found by its file name, so an attachment of that name must
  // already be on the title, as left by the benchmarks registered earlier.
  installation();
  QTemporaryDir tmp;
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  int abertos = 0;
  SetShellRunner([&abertos](const QString&, const QStringList&) { return ++abertos, true; });
  const QString pasta = QDir(tmp.path()).filePath(QStringLiteral("tavro-%1/MORVELIN").arg(::geteuid()));
  ui::testing::BoxScript caixas;
  for (auto _ : state) {
    state.PauseTiming();
    NoDetalhe([&](TF_Titulo_Pagar_Detalhe& d) {
      TDBGrid* g = d.cxGridAnexos;
      TQuery* anexos = d.Q_TituloPagarAnexos;
      for (anexos->First(); !anexos->Eof() && anexos->FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString() !=
                                                 QLatin1String("planilha grande.xlsx");)
        anexos->Next();
      TColumn* arquivo = nullptr;
      // The column is found by field name, so its position in the grid does not matter.
      for (int i = 0; i < g->Columns()->Count(); ++i)
        if (g->Columns()->Items(i)->FieldName() == QLatin1String("NOME_ARQUIVO")) arquivo = g->Columns()->Items(i);
      state.ResumeTiming();
      g->OnCellClick(arquivo);
      state.PauseTiming();
    });
    if (!caixas.boxes().empty()) {
      state.SkipWithError(("a box stopped the fetch: " + caixas.boxes().front().box.text.toStdString()).c_str());
      break;
    }
    // The file on disk bears the name NomeAnexoTemporario returns, not the stored one. A missing
    // file has size 0 here, so one comparison catches both an absent and a truncated file.
    if (QFileInfo(pasta + u'/' + NomeAnexoTemporario(QStringLiteral("planilha grande.xlsx"))).size() != installation().bytes.size()) {
      state.SkipWithError("the attachment did not land in the private folder");
      break;
    }
    QDir(pasta).removeRecursively();
    state.ResumeTiming();
  }
  // The runner holds a reference to the local counter, so it has to be replaced before this
  // function returns.
  SetShellRunner({});
  // Each round must have called the runner exactly once; five rounds need a count of 5.
  if (abertos != int(state.iterations())) state.SkipWithError("the desktop's program was not called");
  state.counters["peak_rss_mb"] = peakRssMb();
  state.SetBytesProcessed(int64_t(state.iterations()) * installation().bytes.size());
}

// The same bytes bound and read back by SQLite itself.
void NativeStoreAndRead(benchmark::State& state) {
  Installation& inst = installation();
  sqlite3* h = inst.db->handle();
  sqlite3_exec(h, "CREATE TABLE IF NOT EXISTS bench_blob (id INTEGER PRIMARY KEY, b BLOB)", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "INSERT OR REPLACE INTO bench_blob (id, b) VALUES (1, ?)", -1, &s, nullptr);
    // SQLITE_STATIC makes SQLite use the buffer without copying it. That requires the bytes to
    // stay unchanged until the statement is finalized, which holds because they belong to the
    // static installation.
    sqlite3_bind_blob(s, 1, inst.bytes.constData(), int(inst.bytes.size()), SQLITE_STATIC);
    sqlite3_step(s);
    sqlite3_finalize(s);
    sqlite3_prepare_v2(h, "SELECT b FROM bench_blob WHERE id = 1", -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_blob(s, 0));
    sqlite3_finalize(s);
  }
  // Doubled because each round both writes and reads the whole buffer.
  state.SetBytesProcessed(int64_t(state.iterations()) * inst.bytes.size() * 2);
}

// The same bytes as a file copied by `cp`.
void CopyWithCp(benchmark::State& state) {
  Installation& inst = installation();
  QTemporaryDir tmp;
  const QString origem = QDir(tmp.path()).filePath(QStringLiteral("origem.bin"));
  const QString destino = QDir(tmp.path()).filePath(QStringLiteral("copia.bin"));
  {
    // The inner block closes the file before the loop, so all buffered data is on disk when cp
    // reads it.
    QFile f(origem);
    if (!f.open(QIODevice::WriteOnly) || f.write(inst.bytes) != inst.bytes.size()) state.SkipWithError("no source file");
  }
  for (auto _ : state) {
    // execute waits for the child to end, so the time includes starting the process as well as the
    // copy.
    if (QProcess::execute(QStringLiteral("cp"), {origem, destino}) != 0) state.SkipWithError("cp failed");
    state.PauseTiming();
    QFile::remove(destino);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * inst.bytes.size());
}

}  // namespace

// The benchmarks run in the order registered, each with a fixed five rounds. OpenThroughLink comes
// last because it needs an attachment stored before it.
BENCHMARK(CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(NativeStoreAndRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StoreAttachment)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenAttachment)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StoreThroughDialog)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenThroughLink)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  // Chosen before QApplication is built, since it reads the variable then. A platform set by the
  // caller is kept; otherwise no display is needed.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
