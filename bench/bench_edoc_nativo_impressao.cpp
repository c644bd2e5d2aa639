// Prints of the in-process manager. Preview of 50 authorised NF-e: 50 DANFE exported by the NF-e
// component and merged with JuntaPDFs; anchor: the same 50 exports joined by the `qpdf` program.
// The receipts of 50 NF-e of 27 items are bench_comprovante_entrega's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "Exemplos.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/rtl/Classes.h"
#include "platform/sqlengine/Engine.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/NFeXml.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Builds 50 authorised notes as XML in memory, exports a DANFE of each to a temporary folder and
// joins the PDFs into one. Both benchmarks go through the same Exportar inside the timing, so the
// difference between them is the joining: a library call in one, a separate process in the other.
// Xmls() keeps its result for the whole run, and the order of its vector becomes the order of the
// files handed to the joiner.
constexpr int kNotas = 50, kItens = 27;

// 50 authorised nfeProc of the document server builder's golden of one item per ICMS tag (12).
const std::vector<QString>& Xmls() {
  static const std::vector<QString> xmls = [] {
    std::vector<QString> r;
    for (int n = 0; n < kNotas; ++n) {
      fakesefaz::OpcoesExemplo o;
      o.golden = QStringLiteral("icms_normal.tx2");
      o.nNF = QString::number(5000 + n);
      // The code is the number padded to eight digits: 5007 gives 00005007. With a number of its
      // own, each note also gets its own key.
      o.cNF = QString::number(5000 + n).rightJustified(8, u'0');
      // Made from the same options as the note, so that the protocol names the key of the XML it
      // is wrapped with.
      const QString chave = fakesefaz::ChaveExemplo(o);
      // Each conversion gets the text of a single note, hence [0]. The envelope is put together by
      // hand, with cStat 100, the authority's code for an authorised note.
      r.push_back(QString::fromUtf8("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
                                    vendor::nfe::ConverterTx2(fakesefaz::Tx2Exemplo(o))[0].xml +
                                    "<protNFe versao=\"4.00\"><infProt><chNFe>" + chave.toUtf8() +
                                    "</chNFe><nProt>135250000000123</nProt><cStat>100</cStat></infProt></protNFe>"
                                    "</nfeProc>"));
    }
    return r;
  }();
  return xmls;
}

TStringList Exportar(vendor::TComponenteNFe& nfe, const QTemporaryDir& pasta) {
  TStringList arquivos;
  int n = 0;
  for (const QString& xml : Xmls()) {
    // Named by position, 0.pdf to 49.pdf, so a later round overwrites the files of the one before
    // and the folder does not grow.
    const QString destino = QDir(pasta.path()).filePath(QString::number(n++) + QStringLiteral(".pdf"));
    nfe.ExportarDanfe(QStringLiteral("1"), xml, QString(), 1, destino);
    arquivos.Add(destino);
  }
  return arquivos;
}

void Preview50Danfe(benchmark::State& state) {
  vendor::TComponenteNFe nfe;
  QTemporaryDir pasta;
  for (auto _ : state) {
    const TStringList arquivos = Exportar(nfe, pasta);
    // DoNotOptimize keeps the result in use, so the compiler cannot discard it.
    benchmark::DoNotOptimize(JuntaPDFs(arquivos, QStringLiteral("Danfe01012026000000.pdf")));
  }
}
BENCHMARK(Preview50Danfe)->Unit(benchmark::kMillisecond)->Iterations(3);

void AnchorExportQpdfProgram50(benchmark::State& state) {
  vendor::TComponenteNFe nfe;
  QTemporaryDir pasta;
  for (auto _ : state) {
    const TStringList arquivos = Exportar(nfe, pasta);
    // The command becomes: qpdf --empty --pages 0.pdf ... 49.pdf -- junto.pdf. It starts from an
    // empty document, takes the pages in list order, and "--" closes the list before the output
    // name.
    QStringList argumentos{QStringLiteral("--empty"), QStringLiteral("--pages")};
    for (int i = 0; i < arquivos.Count(); ++i) argumentos << arquivos.Strings(i);
    argumentos << QStringLiteral("--") << QDir(pasta.path()).filePath(QStringLiteral("junto.pdf"));
    QProcess qpdf;
    // Found through PATH and started without a shell, so the paths need no quoting. Starting the
    // process counts in the time.
    qpdf.start(QStringLiteral("qpdf"), argumentos);
    qpdf.waitForFinished(120000);
  }
}
BENCHMARK(AnchorExportQpdfProgram50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Has effect only if set before QApplication is built.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
