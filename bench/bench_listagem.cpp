// A 10 000-row grid printed through TF_Listagem5: the listing built from the grid, laid out
// and written to PDF. Prints the time per run, the pages, the PDF's size and the process's
// peak resident memory.
//
// The benchmarks link the platform libraries only, so the listing's units are compiled in
// here, with the company logo left out (no database).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

#include "module/framework/U_Listagem5.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_Relatorio_Default.h"
#include "module/framework/U_Relatorio_Default5.h"
#include "platform/data/DB.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "platform/report/Render.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBGrids.h"

namespace {

// A data set filled in memory that stands in for a query, so the grid has rows to print without a
// database.
class Rows : public TDataSet {
public:
  explicit Rows(int n) {
    // Cached updates are switched on before opening, so that the posted rows stay in the data set;
    // CommitUpdates afterwards settles them as ordinary rows.
    SetCachedUpdates(true);
    Open();
    for (int i = 0; i < n; ++i) {
      Append();
      // Values are set by position, so the order here must follow the columns in openCursor.
      Fields()[0]->SetValue(100000 + i);
      Fields()[1]->SetValue(QStringLiteral("1"));
      Fields()[2]->SetValue(QStringLiteral("Fornecedor de Materiais %1 Ltda").arg(i % 500));
      // Dates cover 365 days from day 46000 and then repeat, as the supplier names do after 500
      // rows.
      Fields()[3]->SetValue(Variant(TDateTime(46000.0 + i % 365)));
      Fields()[4]->SetValue(1234.56 + i);
      // Remainder 0 gives "Digitada", so rows 0, 3, 6 and so on have it and the other two thirds
      // are "Liberada".
      Fields()[5]->SetValue(i % 3 ? QStringLiteral("Liberada") : QStringLiteral("Digitada"));
      Post();
    }
    CommitUpdates();
    FieldByName("VALOR")->SetDisplayFormat(QStringLiteral("#,##0.00"));
  }

protected:
  // Reached through Open() in the constructor. By then the object is already a Rows, so this
  // override is the one called.
  void openCursor() override {
    defineColumns({{"NUMERO", ftInteger}, {"SERIE", ftString, 3}, {"FORNECEDOR", ftString, 60},
                   {"EMISSAO", ftDate}, {"VALOR", ftFloat}, {"SITUACAO", ftString, 20}});
  }
};

// On Linux ru_maxrss is in kilobytes. It is the highest value of the whole process and never
// falls, so a later benchmark reports at least the peak of those before it.
long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_Listagem10000ToPdf(benchmark::State& state) {
  // The row count comes from the Arg in the registration. Filling the rows is done before the loop
  // and is not timed.
  Rows rows(int(state.range(0)));
  TDataSource source;
  source.SetDataSet(&rows);
  TDBGrid grid(nullptr);
  grid.SetDataSource(&source);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("listagem.pdf"));
  int pages = 0;
  for (auto _ : state) {
    // A new listing in each pass, so building it from the grid is measured together with the
    // layout and the PDF.
    TF_Listagem5 listing;
    listing.CriaRelatorio(&grid);
    listing.QRLabel1().text = QStringLiteral("Listagem Notas de Entrada");
    const rpt::Document doc = listing.Prepare();
    // SkipWithError marks the run as failed and ends the loop, so a failed write does not show up
    // as a fast time.
    if (!rpt::SavePdf(doc, path)) state.SkipWithError("PDF não gravado");
    pages = doc.PageCount();
  }
  state.counters["pages"] = pages;
  // The file is overwritten by each pass, so this is the size of the last one, read before the
  // temporary folder is deleted.
  state.counters["pdf_kb"] = double(QFileInfo(path).size()) / 1024.0;
  state.counters["peak_rss_mb"] = double(PeakRssKb()) / 1024.0;
}
BENCHMARK(BM_Listagem10000ToPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Listagem10000Layout(benchmark::State& state) {
  Rows rows(int(state.range(0)));
  TDataSource source;
  source.SetDataSet(&rows);
  TDBGrid grid(nullptr);
  grid.SetDataSource(&source);
  // Built once outside the loop, unlike in the PDF benchmark, so only Prepare is timed, called
  // again and again on the same listing.
  TF_Listagem5 listing;
  listing.CriaRelatorio(&grid);
  for (auto _ : state) {
    const rpt::Document doc = listing.Prepare();
    benchmark::DoNotOptimize(doc.PageCount());
  }
  state.counters["peak_rss_mb"] = double(PeakRssKb()) / 1024.0;
}
// No fixed iteration count here, so the library chooses how many passes it needs.
BENCHMARK(BM_Listagem10000Layout)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Always offscreen, whatever the environment says, and set before QApplication reads it.
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
