// 500 bank slips written to PDF, one file each, as the issuing run writes them: time per
// slip (s_per_slip) and the peak resident size against the size before the first run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "module/bank_slips/gbBancos.h"
#include "module/bank_slips/gbCobranca.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int kBoletos = 500;

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}
double startMegabytes = 0;

void preenche(TgbTitulo& t, int n) {
  const QString bancos[] = {"341", "001", "237", "033", "104", "021", "756"};
  t.Cedente.ContaBancaria.Banco.SetCodigo(bancos[n % 7]);
  t.Cedente.ContaBancaria.CodigoAgencia = "1234";
  t.Cedente.ContaBancaria.NumeroConta = "67890";
  t.Cedente.CodigoCedente = "1234567";
  t.Cedente.Nome = QString::fromUtf8("Frigorífico Modelo Ltda");
  t.Cedente.EnderecoCedente = "Rodovia BR 101, km 12 - Itajai/SC";
  t.Sacado.Nome = QStringLiteral("Cliente %1 Ltda").arg(n);
  t.Sacado.TipoInscricao = tiPessoaJuridica;
  t.Sacado.NumeroCPFCGC = "98765432000110";
  t.Sacado.Endereco.Rua = "Rua das Flores";
  t.Sacado.Endereco.CEP = "89010000";
  t.NossoNumero = QString::number(1000 + n);
  t.NumeroDocumento = QStringLiteral("NF%1").arg(n);
  t.Carteira = "109";
  t.DataDocumento = EncodeDate(2026, 12, 10);
  t.DataVencimento = EncodeDate(2027, 1, 10) + n % 30;
  t.ValorDocumento = 100 + n * 3.25;
  t.Instrucoes.Add("Multa de 2% após o vencimento");
  t.Cedente.LinhaDigitavelRecibPagador = n % 2 ? "1" : "";
}

void BM_500BoletosEmPdf(benchmark::State& state) {
  RegistraClassesBancos();
  QTemporaryDir dir;
  qputenv("TMPDIR", dir.path().toUtf8());
  QSet<QString> gravados;  // the files the run says it wrote
  for (auto _ : state) {
    for (int n = 0; n < kBoletos; ++n) {
      TgbTitulo t;
      preenche(t, n);
      TStringList mensagem;
      gravados.insert(t.GerarPDF("X", "A", mensagem));
    }
  }
  // Counted on disk: a slip written over another's name or not written at all is missing.
  double bytes = 0;
  int files = 0;
  for (const QString& f : gravados) {
    const QFileInfo info(f);
    if (!info.isFile() || !info.absoluteFilePath().startsWith(QDir(dir.path()).absolutePath())) continue;
    ++files;
    bytes += double(info.size());
  }
  state.counters["s_per_slip"] =
      benchmark::Counter(kBoletos, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["files"] = files;
  state.counters["bytes_per_file"] = files ? bytes / files : 0;
  state.counters["peak_rss_MB"] = peakMegabytes();
  state.counters["start_rss_MB"] = startMegabytes;
  qunsetenv("TMPDIR");
}
BENCHMARK(BM_500BoletosEmPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts
  startMegabytes = peakMegabytes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
