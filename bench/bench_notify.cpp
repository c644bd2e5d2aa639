// Queuing notifications in code, as the payment-document e-mail does: 1 000 recipients, each
// with the same two attachments of 1 MB, into a database file (2 GB of attachment rows). Prints
// the time, the rows and bytes queued and the peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "module/entry/Exports.h"
#include "module/framework/U_Notify.h"
#include "platform/rtl/Classes.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"

namespace {

constexpr int kRecipients = 1000;
// 1 048 576 bytes, so 1 000 recipients with two files each queue 2 000 MB.
constexpr int kFileBytes = 1 << 20;

// Linux gives ru_maxrss in kilobytes. It is the high-water mark of the whole process and never
// falls, so the untimed preparation counts in it too.
double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// Reads the first column of the first row without checking that there is one, so it suits
// aggregates without GROUP BY, which return exactly one row.
int64_t scalar(sqlengine::Connection& db, const std::string& sql) {
  auto c = db.query(sql);
  c->next();
  return c->value(0).asInt();
}

void NotificarMilDestinatariosComDoisAnexos(benchmark::State& state) {
  QTemporaryDir dir;
  const QString files[] = {dir.filePath("danfe.pdf"), dir.filePath("boleto.pdf")};
  for (const QString& f : files) {
    QFile out(f);
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray(kFileBytes, 'x'));
  }
  int64_t rows = 0, bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass starts from a new queue file, so the counts below cover that pass alone.
    QFile::remove(dir.filePath("fila.db"));
    auto db = suite::database::openDatabase(dir.filePath("fila.db").toStdString(), true);
    DBSync(nullptr, db.get(), nullptr);
    // These pointers own the notifications while the list holds raw ones, so they must stay alive
    // until notificar has returned.
    std::vector<std::unique_ptr<TNotificacoes>> own;
    TStringList list;
    for (int i = 1; i <= kRecipients; ++i) {
      auto n = std::make_unique<TNotificacoes>();
      n->chave = Variant(i);
      n->tabela = QStringLiteral("TAVRO_FIN.TITULO_RECEBER");
      n->remetente = QStringLiteral("cobranca@boidourado.com.br");
      n->destinatario = QStringLiteral("cliente%1@exemplo.com.br").arg(i);
      n->assunto = QStringLiteral("Boletos de <NOME>");
      n->mensagem = QStringLiteral("Prezado <NOME>, seguem: <LISTA_ANEXO>.");
      n->nome = QStringLiteral("Cliente %1").arg(i);
      n->idProcesso = Variant(1);
      n->codigoEmpresa = Variant(1);
      n->Entidade->idEntidade = Variant(i);
      // The two tags match the placeholders written in the subject and the message above.
      n->Entidade->adicionarTag(QStringLiteral("<NOME>"), n->nome);
      n->Entidade->adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QString());
      for (const QString& f : files) {
        // Each notification gets attachment objects of its own, though all of them point at the
        // same two files on disk.
        auto* a = new TAnexo;
        a->nomeArquivo = QFileInfo(f).fileName();
        a->caminhoArquivo = f;
        a->tamanhoArquivo = getTamanhoArquivoFormatado(f);
        a->idEntidade = Variant(0);
        n->ListaAnexos->AddObject(a->nomeArquivo.AsString(), a);
      }
      // The raw pointer is taken before the move on the next line, which leaves n null.
      list.AddObject(QString::number(i), n.get());
      own.push_back(std::move(n));
    }
    auto form = std::make_unique<TF_Notify>();
    state.ResumeTiming();
    // Only this call is timed. SkipWithError does not leave the loop body, so the counts and the
    // teardown still run after a failure.
    if (!form->notificar(&list)) state.SkipWithError("not every notification was queued");
    state.PauseTiming();
    rows = scalar(*db, "select count(*) from tavro.notificacao");
    bytes = scalar(*db, "select sum(length(anexo)) from tavro.notificacao_anexo");
    // The form and the library go before the connection, which DBSync received only as a raw
    // pointer.
    form.reset();
    LibExit();
    db.reset();
    // The timer has to be running again when the loop asks for its next pass.
    state.ResumeTiming();
  }
  state.counters["notifications"] = double(rows);
  // Back to units of 1 << 20 bytes: a full queue shows 2 000.
  state.counters["attachment_mb"] = double(bytes) / (1 << 20);
  state.counters["peak_rss_mb"] = peakRssMb();
}

// A single pass, since each one writes about 2 GB.
BENCHMARK(NotificarMilDestinatariosComDoisAnexos)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
