// The issuing run as the managers call it, over 1 000 receivable titles of 100 invoices on the
// demo database (banks 341, 237 and 021 through its PIX-free account): nosso número drawn,
// slip filled, PDF rendered and stored, one merge at the end. Reports the time per title
// (s_per_title), the peak resident size against the size before the run, and, as the anchor,
// the time per title of the slip query alone: the rest of a title's time is drawing, filling,
// rendering and storing its slip (bench_boletos measures the PDF rendering by itself).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

constexpr int kNotas = 100;
constexpr int kTitulosPorNota = 10;
constexpr int kTitulos = kNotas * kTitulosPorNota;

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}
double startMegabytes = 0;

// Every box and modal form answered at once: the run must never wait for a user.
class SemUsuario : public ui::IBoxService, public IModalRunner {
 public:
  int caixas = 0;
  ui::BoxAnswer Show(const ui::Box& box) override {
    ++caixas;
    return {box.buttons.isEmpty() ? mrOk : box.buttons.front(), {}};
  }
  bool NextStep(TForm&, TModalResult& result) override {
    result = mrOk;
    return true;
  }
};

void titulos(sqlengine::Connection& db) {
  const int bancos[] = {341, 237, 21};
  db.execute("DELETE FROM TAVRO.CLAUSULA_IN");
  for (int n = 0; n < kNotas; ++n) {
    const int nota = 1000 + n;
    db.execute("INSERT INTO TAVRO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_EMISSAO, "
               "CODIGO_CLIENTE, VALOR_TOTAL, SITUACAO, SITUACAO_APROVACAO) VALUES (" + std::to_string(nota) + ", 1, " +
               std::to_string(20000 + n) + ", '1', DATE '2026-01-15', " + std::to_string(1 + n % 12) + ", 1000, 'I', 'A')");
    db.execute("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (9, " + std::to_string(nota) + ")");
    for (int t = 0; t < kTitulosPorNota; ++t) {
      const int seq = 10000 + n * kTitulosPorNota + t;
      db.execute("INSERT INTO TAVRO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO, "
                 "CODIGO_CLIENTE, CODIGO_BANCO, VALOR, DATA_EMISSAO, DATA_VENCIMENTO, ID_ESPECIE_COBRANCA, MULTA, "
                 "MORA_DIARIA) VALUES (" + std::to_string(seq) + ", 1, 'B" + std::to_string(seq) + "/1', " +
                 std::to_string(1 + n % 12) + ", " + std::to_string(bancos[t % 3]) + ", " + std::to_string(100 + t) +
                 ", DATE '2026-01-15', DATE '2026-02-" + std::to_string(10 + t) + "', 1, 2, 0.5)");
      db.execute("INSERT INTO TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
                 "VALUES (" + std::to_string(seq) + ", " + std::to_string(nota) + ")");
    }
  }
  // The demo's PIX account asks an outside service: not in a benchmark.
  db.execute("DELETE FROM TAVRO_FIN.PARAMETROS_COBRANCA");
}

struct Ambiente {
  QTemporaryDir dir;
  std::shared_ptr<sqlengine::Connection> db;
  SemUsuario semUsuario;
  Ambiente() {
    qputenv("TMPDIR", dir.path().toUtf8());
    db = suite::database::openDatabase(dir.filePath("emissao.db").toStdString(), true);
    suite::database::fillDemo(*db);
    titulos(*db);
    DBSync(nullptr, db.get(), nullptr);
    ui::SetBoxService(&semUsuario);
    Application->SetModalRunner(&semUsuario);
    SetShellRunner([](const QString&, const QStringList&) { return true; });
  }
  ~Ambiente() {
    SetShellRunner(nullptr);
    Application->SetModalRunner(nullptr);
    ui::SetBoxService(nullptr);
    LibExit();
    db.reset();
    qunsetenv("TMPDIR");
  }
};

void BM_ExecucaoMilTitulos(benchmark::State& state) {
  Ambiente a;
  int64_t boletos = 0;
  for (auto _ : state) {
    TF_eDocImpressaoBoleto form;
    form.Imprimir = 0;
    if (!form.GerenciarGeracaoBoleto(opVisualizar, false, false, false)) state.SkipWithError("the run failed");
    state.PauseTiming();
    auto c = a.db->query("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER >= 10000");
    c->next();
    boletos = c->value(0).asInt();
    state.ResumeTiming();
  }
  if (boletos != kTitulos) state.SkipWithError("not every title got its slip");
  state.counters["s_per_title"] =
      benchmark::Counter(kTitulos, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["slips"] = double(boletos);
  state.counters["boxes"] = a.semUsuario.caixas;
  state.counters["peak_rss_MB"] = peakMegabytes();
  state.counters["start_rss_MB"] = startMegabytes;
}
BENCHMARK(BM_ExecucaoMilTitulos)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The anchor: the slip query over the same 1 000 titles, opened and read to the end.
void BM_ConsultaMilTitulos(benchmark::State& state) {
  Ambiente a;
  TF_eDocImpressaoBoleto form;
  for (auto _ : state) {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(form.sql_boleto_laser);
    AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-00")}, false);
    q.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(0);
    q.ParamByName(QStringLiteral("DATA_BASE")).SetValue(Variant(Date()));
    q.Open();
    int n = 0;
    for (q.First(); !q.Eof(); q.Next()) ++n;
    if (n < kTitulos) state.SkipWithError("rows missing");
  }
  state.counters["s_per_title"] =
      benchmark::Counter(kTitulos, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConsultaMilTitulos)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  startMegabytes = peakMegabytes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
