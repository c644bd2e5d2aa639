// A browse listing of 10 000 rows: laid out, and laid out and written to PDF. Prints the time
// per run, the pages, the PDF's size and the process's peak resident memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

#include "platform/report/Layout.h"
#include "platform/report/Listing.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/DateTime.h"

namespace {

// Lays out a browse listing over generated rows, in one benchmark alone and in the other followed
// by PDF output, and reports memory beside the time. rows() supplies the data and buildListing()
// the bands; both are prepared outside the timed loop, and each iteration makes a new Document
// from them. main records startMegabytes before the first benchmark, so the difference from the
// peak shows what the runs added.
std::unique_ptr<rpt::TableRowSource> rows(int n) {
  using rpt::FieldKind;
  // AddRow passes its values by position, so they must follow this column order.
  auto t = std::make_unique<rpt::TableRowSource>(std::vector<rpt::TableRowSource::Column>{
      {"NUMERO", FieldKind::Integer}, {"SERIE", FieldKind::String},
      {"FORNECEDOR", FieldKind::String}, {"EMISSAO", FieldKind::Date},
      {"VALOR", FieldKind::Float, {}, "#,##0.00"}, {"SITUACAO", FieldKind::String}});
  // Supplier names repeat after 500 rows and dates after 365; rows 0, 3, 6 and so on are
  // "Digitada", the others "Liberada".
  for (int i = 0; i < n; ++i)
    t->AddRow({100000 + i, "1", QStringLiteral("Fornecedor de Materiais %1 Ltda").arg(i % 500),
               Variant(TDateTime(46000.0 + i % 365)), 1234.56 + i, i % 3 ? "Liberada" : "Digitada"});
  return t;
}

void buildListing(rpt::Report& r) {
  using namespace rpt;
  // AddBand adds to what the report already holds, so it is emptied first.
  r.Clear();
  r.page = PageSetup::A4();
  r.title = "Listagem Notas de Entrada";
  Band& header = r.AddBand(BandKind::PageHeader, "QRBand2", 40);
  header.AddLabel("QRLabel1", r.title, 120, 8, 500, 24).font.size = 14;
  Band& footer = r.AddBand(BandKind::PageFooter, "QRBand4", 20);
  footer.AddLabel("QRLabel4", "TAVRO - Sistemas Corporativos", 0, 2, 250);
  footer.AddSys("QRSysData1", SysKind::DateTime, "Emissão: ", 330, 2, 200);
  footer.AddSys("QRSysData2", SysKind::PageNumber, "Página ", 600, 2, 100);
  // cols is used after the detail band has been added, so its reference must stay valid across
  // later AddBand calls.
  Band& cols = r.AddBand(BandKind::ColumnHeader, "ColumnHeaderBand1", 18);
  Band& detail = r.AddBand(BandKind::Detail, "DetailBand1", 15);
  // The final list refers by name to the two system fields placed in the footer above; renaming
  // one means changing it here too.
  AddListingColumns(r, cols, detail,
                    {{"Número", "NUMERO", 60, Align::Right, Align::Right},
                     {"Série", "SERIE", 30},
                     {"Fornecedor", "FORNECEDOR", 250},
                     {"Emissão", "EMISSAO", 70},
                     {"Valor", "VALOR", 90, Align::Right, Align::Right},
                     {"Situação", "SITUACAO", 80}},
                    {"QRSysData1", "QRSysData2"});
}

double startMegabytes = 0;  // resident size before the first run: libraries, fonts, the rows

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is a high-water mark
// for the process and does not fall, so a later benchmark's figure includes the peaks of earlier
// ones.
double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void BM_Listing10kLayout(benchmark::State& state) {
  auto data = rows(10000);
  rpt::Report r;
  buildListing(r);
  int pages = 0;
  for (auto _ : state) {
    // A fixed time, noon of day 46000, is passed so that the output does not depend on the clock.
    const rpt::Document doc = rpt::LayoutReport(r, data.get(), {TDateTime(46000.5)});
    pages = doc.PageCount();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = pages;
  state.counters["peak_rss_MB"] = peakMegabytes();
  state.counters["start_rss_MB"] = startMegabytes;
}
BENCHMARK(BM_Listing10kLayout)->Unit(benchmark::kMillisecond);

void BM_Listing10kPdf(benchmark::State& state) {
  auto data = rows(10000);
  rpt::Report r;
  buildListing(r);
  // The folder and the PDF in it are deleted when the function returns, so the file size has to be
  // read before that.
  QTemporaryDir dir;
  const QString path = dir.filePath("listagem.pdf");
  int pages = 0;
  for (auto _ : state) {
    const rpt::Document doc = rpt::LayoutReport(r, data.get(), {TDateTime(46000.5)});
    if (!rpt::SavePdf(doc, path)) state.SkipWithError("PDF not written");
    pages = doc.PageCount();
  }
  state.counters["pages"] = pages;
  state.counters["pdf_KB"] = double(QFileInfo(path).size()) / 1024.0;
  state.counters["peak_rss_MB"] = peakMegabytes();
  state.counters["start_rss_MB"] = startMegabytes;
}
BENCHMARK(BM_Listing10kPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts
  {
    // These rows are freed at the end of the block, but the peak they caused remains in the
    // recorded baseline.
    auto warm = rows(10000);  // measured with the rows in memory, as the runs have them
    startMegabytes = peakMegabytes();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
