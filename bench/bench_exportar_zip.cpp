// The NF-e export of the incoming-invoices browse over 1 000 NF-e XML (key 25): each stored XML
// written under its key and packed into one ZIP archive in the chosen folder.
// Anchor: the same XML read from the same rows, written to files and packed by the `zip` program.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "module/edoc_control/U_ExportarDocumentosNFe.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/rtl/Variant.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// The rows inserted, the ids put in list 25 and the last number passed to the export all come from
// this count. The 1000 in the benchmark names is plain text and has to be changed by hand with it.
constexpr int kNotas = 1000;

// Built once, on the first call, and then shared by both benchmarks, so they read the same rows.
// Both call it ahead of their timed loop, which keeps the fill out of the measured time.
std::shared_ptr<sqlengine::Connection>& banco() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    auto d = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*d);
    d->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // The lowest authorised invoice of company 1 is the template for all the copies, so the demo
    // data must hold at least one.
    auto c = d->query("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and situacao = 'A'");
    c->next();
    const std::string modelo = c->value(0).asText();
    c.reset();
    // An authorised NF-e's XML of about 6 kB, different in every document.
    const std::string corpo(6000, 'x');
    // One transaction spans all the inserts, so there is a single commit instead of one per row.
    d->startTransaction();
    for (int n = 0; n < kNotas; ++n) {
      // For n = 7 the id is 900007 and the number 90007. The loop that fills list 25 counts from
      // the same 900000, so the two starting values must stay equal.
      const std::string id = std::to_string(900000 + n), numero = std::to_string(90000 + n);
      // The number, padded to nine digits, replaces characters 26 to 34 of the template's access
      // key: 25 kept + 9 new, then the rest from 35, so the length stays the same. Each copy gets
      // its own key, which matters because the anchor names its files by it.
      d->execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
                 "numero_documento, chave_acesso, nome_dest, valor_total, situacao, forma_emissao, emitente, arquivo_nfe) "
                 "select " + id + ", codigo_empresa, tipo_documento, especie, serie, " + numero +
                 ", substr(chave_acesso, 1, 25) || lpad(" + numero + ", 9, '0') || substr(chave_acesso, 35), nome_dest, "
                 "valor_total, 'A', 1, emitente, '<nfeProc><chNFe>" + numero + "</chNFe>" + corpo + "</nfeProc>' "
                 "from tavro_nfe.nota_fiscal where id_nota_fiscal = " + modelo);
    }
    d->commit();
    DBSync(nullptr, d.get(), nullptr);
    // The list is emptied first so that it holds just these ids. The anchor selects its rows
    // through the same key 25.
    LimpaClausulaIn(25);
    for (int n = 0; n < kNotas; ++n) InsereClausulaIn(25, Variant(900000 + n));
    return d;
  }();
  return db;
}

// Answers a box with mrOk at once, so a message during the export cannot leave the run waiting for
// a user.
struct Ok : ui::IBoxService {
  ui::BoxAnswer Show(const ui::Box&) override { return {mrOk, {}}; }
};

void ExportarXmlZip1000(benchmark::State& state) {
  banco();
  Ok ok;
  ui::SetBoxService(&ok);
  QTemporaryDir pasta;
  for (auto _ : state) ExportarDocumentosNFe(1, 0, 1, kNotas, pasta.path(), QString());
  // The service is a pointer to the local object, so it is taken back before that object goes out
  // of scope.
  ui::SetBoxService(nullptr);
  // Read while the temporary folder still exists, as its destructor deletes it. QFileInfo gives 0
  // for a file that is not there, so a zero counter means no archive of that name was written.
  state.counters["zip_bytes"] = double(QFileInfo(QDir(pasta.path()).filePath("ArquivosCompactados - XML.zip")).size());
}

BENCHMARK(ExportarXmlZip1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void AnchorZipCommand1000(benchmark::State& state) {
  auto& db = banco();
  QTemporaryDir pasta;
  for (auto _ : state) {
    // A new folder for each pass. It is destroyed at the end of the loop body, so creating and
    // deleting the files counts in the anchor's time.
    QTemporaryDir arquivos;
    QStringList nomes;
    auto q = db->query("select n.chave_acesso, n.arquivo_nfe from tavro_nfe.nota_fiscal n where n.id_nota_fiscal in "
                       "(select c.numero from tavro.clausula_in c where c.chave = 25)");
    while (q->next()) {
      const QString nome = QString::fromStdString(q->value(0).asText()) + QStringLiteral(".xml");
      QFile f(QDir(arquivos.path()).filePath(nome));
      f.open(QIODevice::WriteOnly | QIODevice::Truncate);
      const std::string xml = q->value(1).asText();
      f.write(xml.data(), qint64(xml.size()));
      nomes << nome;
    }
    q.reset();
    const QString zip = QDir(pasta.path()).filePath(QStringLiteral("anchor.zip"));
    // The zip program updates an archive that already exists, so the previous one is removed to
    // make each pass pack from nothing.
    QFile::remove(zip);
    QProcess p;
    // Running inside the files' folder lets the bare names work as arguments and keeps folder
    // names out of the archive's entries.
    p.setWorkingDirectory(arquivos.path());
    p.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), zip} + nomes);
    // -1 waits without a time limit; the default of 30 seconds could end the wait early on a slow
    // machine.
    p.waitForFinished(-1);
    if (p.exitCode() != 0) state.SkipWithError("zip failed");
  }
  state.counters["zip_bytes"] = double(QFileInfo(QDir(pasta.path()).filePath("anchor.zip")).size());
}

BENCHMARK(AnchorZipCommand1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is built, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Called after the last benchmark, while the application object is still alive.
  LibExit();
  return 0;
}
