// The NF-e component's heavy steps: a lot of 50 NF-e of 100 items converted from TX2 and
// signed, and the DANFE of the 100-item NF-e written to PDF.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "Exemplos.h"
#include "FakeSefaz.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/Danfe.h"
#include "platform/vendor/NFeXml.h"

namespace {

const fakesefaz::Pki& pki() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000190"), QStringLiteral("bench"));
  return p;
}

// The document server builder's golden of 100 items, under numbers of their own.
QString lote(int documentos) { return fakesefaz::LoteExemplo(QStringLiteral("venda_100_itens.tx2"), documentos, 1000); }

void BM_ConverterEAssinar50NFe100Itens(benchmark::State& state) {
  vendor::TComponenteNFe nfe;
  nfe.CaminhoCertificado = pki().a1;
  nfe.SetSenhaCertificado(pki().senha);
  nfe.VencimentoCertificado();  // the certificate opened outside the loop
  const QString tx2 = lote(50);
  qsizetype tamanho = 0;
  for (auto _ : state) {
    const QString assinado = nfe.AssinarNota(nfe.ConverterLoteParaXml(tx2));
    tamanho = assinado.size();
    benchmark::DoNotOptimize(assinado);
  }
  state.counters["bytes_lote"] = double(tamanho);
}
BENCHMARK(BM_ConverterEAssinar50NFe100Itens)->Unit(benchmark::kMillisecond);

void BM_Converter50NFe100Itens(benchmark::State& state) {
  vendor::TComponenteNFe nfe;
  const QString tx2 = lote(50);
  for (auto _ : state) benchmark::DoNotOptimize(nfe.ConverterLoteParaXml(tx2));
}
BENCHMARK(BM_Converter50NFe100Itens)->Unit(benchmark::kMillisecond);

void BM_Danfe100ItensPdf(benchmark::State& state) {
  const QByteArray xml = vendor::nfe::ConverterTx2(lote(1))[0].xml;
  QTemporaryDir dir;
  const QString pdf = QDir(dir.path()).filePath(QStringLiteral("danfe.pdf"));
  for (auto _ : state) vendor::GravarDanfePdf(xml, pdf);
  state.counters["bytes_pdf"] = double(QFileInfo(pdf).size());
}
BENCHMARK(BM_Danfe100ItensPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
