// 500 bank slips written to PDF, one file each, as the issuing run writes them: time per
// slip (s_per_slip) and the peak resident size against the size before the first run.
// BM_AncoraPaginaDireta is the anchor: the same pages, laid out beforehand, drawn straight on
// Qt's PDF writer (the same fonts, boxes and texts, the pictures decoded once, the bar codes as
// bars), one file each; the ratio of the two is printed after the table.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <vector>
#include <QFileInfo>
#include <QSet>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "module/bank_slips/gbBancos.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/bank_slips/layouts/TBoleto.h"
#include "module/bank_slips/layouts/TBoleto_p.h"
#include "platform/report/Barcode.h"
#include "platform/report/Font_p.h"
#include "platform/report/Layout.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Times two routes to the same 500 slips. preenche builds slip n for both: BM_500BoletosEmPdf
// times filling the slip and GerarPDF together, while BM_AncoraPaginaDireta prepares its pages
// before its clock starts and times just desenha. Both leave their seconds per slip in a global,
// and main prints the ratio once the runs are over. Peak memory cannot fall again, so the slip
// benchmark is registered ahead of the anchor, whose 500 prepared pages would otherwise count in
// its peak.
constexpr int kBoletos = 500;
// Wall-clock seconds per slip; zero means that the benchmark has not run, for instance because a
// filter left it out.
double segundosPorBoleto = 0, segundosAncora = 0;

// Linux gives ru_maxrss in kilobytes, so dividing by 1024 yields megabytes. It is a high-water
// mark: memory released earlier still counts.
double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}
// Read in main once the QGuiApplication exists, so Qt's start-up is in the baseline and not in the
// slips' growth.
double startMegabytes = 0;

// Everything varies with n alone, so both benchmarks get identical slips. The bank repeats every 7
// slips and the last field alternates every 2, so over 14 slips each bank occurs with both
// settings.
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
  // Due dates cover 30 days: slip 0 falls on 10 January 2027, slip 29 on 8 February, and slip 30
  // starts again at 10 January.
  t.DataVencimento = EncodeDate(2027, 1, 10) + n % 30;
  // Steps of 3.25 run from 100.00 for slip 0 to 1721.75 for slip 499.
  t.ValorDocumento = 100 + n * 3.25;
  t.Instrucoes.Add("Multa de 2% após o vencimento");
  t.Cedente.LinhaDigitavelRecibPagador = n % 2 ? "1" : "";
}

void BM_500BoletosEmPdf(benchmark::State& state) {
  RegistraClassesBancos();
  QTemporaryDir dir;
  // Qt takes its temporary path from TMPDIR on Unix. The count below accepts just the files found
  // under this folder.
  qputenv("TMPDIR", dir.path().toUtf8());
  QSet<QString> gravados;  // the files the run says it wrote
  QElapsedTimer relogio;
  relogio.start();
  for (auto _ : state) {
    for (int n = 0; n < kBoletos; ++n) {
      TgbTitulo t;
      preenche(t, n);
      TStringList mensagem;
      gravados.insert(t.GerarPDF("X", "A", mensagem));
    }
  }
  // Read before the files are checked, so that the check is not timed. With one iteration, 10 s
  // for 500 slips gives 0.02.
  segundosPorBoleto = double(relogio.nsecsElapsed()) / 1e9 / double(kBoletos * state.iterations());
  // Counted on disk: a slip written over another's name or not written at all is missing.
  double bytes = 0;
  int files = 0;
  for (const QString& f : gravados) {
    const QFileInfo info(f);
    if (!info.isFile() || !info.absoluteFilePath().startsWith(QDir(dir.path()).absolutePath())) continue;
    ++files;
    bytes += double(info.size());
  }
  // The library multiplies by the iterations, divides by the time and inverts: 500 slips in 10 s
  // are 50 per second, shown as 0.02 s. It uses CPU time here, while segundosPorBoleto is
  // wall-clock, so the two can differ.
  state.counters["s_per_slip"] =
      benchmark::Counter(kBoletos, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["files"] = files;
  state.counters["bytes_per_file"] = files ? bytes / files : 0;
  state.counters["peak_rss_MB"] = peakMegabytes();
  state.counters["start_rss_MB"] = startMegabytes;
  // The folder is deleted on return; with TMPDIR still naming it, the anchor's QTemporaryDir would
  // have no parent to be created in.
  qunsetenv("TMPDIR");
}
BENCHMARK(BM_500BoletosEmPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Both vectors run parallel to the items of the document's first page: entry k belongs to item k,
// and an item of another kind holds an empty entry to keep the indexes aligned.
struct PaginaPronta {
  rpt::Document doc;
  std::vector<QImage> figuras;                 // per item: its picture decoded
  std::vector<rpt::BarcodeModules> barras;     // per item: its bar code's modules
};

// Draws the first page alone, item by item in the document's order, so later items cover earlier
// ones.
void desenha(const PaginaPronta& pp, const QString& caminho) {
  constexpr int dpi = 300;
  const rpt::PageSetup& ps = pp.doc.page;
  QPdfWriter w(caminho);
  w.setResolution(dpi);
  w.setPageLayout(QPageLayout(QPageSize(QSizeF(ps.widthMm, ps.heightMm), QPageSize::Millimeter),
                              ps.orientation == rpt::Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                              QMarginsF(0, 0, 0, 0)));
  // Declared after the writer and so destroyed before it, which ends the painting while the writer
  // still exists.
  QPainter p(&w);
  // Item rectangles are in report units; after this, kUnitsPerInch units span 300 dots and the
  // coordinates can be used as they stand.
  p.scale(dpi / rpt::kUnitsPerInch, dpi / rpt::kUnitsPerInch);
  p.setRenderHint(QPainter::Antialiasing, true);
  const auto& itens = pp.doc.pages.at(0).items;
  for (size_t k = 0; k < itens.size(); ++k) {
    const rpt::Item& it = itens[k];
    const QRectF r(it.rect.x, it.rect.y, it.rect.w, it.rect.h);
    switch (it.kind) {
      case rpt::ElementKind::Shape: {
        QPen pen{QColor(QRgb(it.penColor))};
        pen.setWidthF(it.penWidth);
        // A QPen of width 0 still draws a hairline, so a shape without a border needs NoPen.
        p.setPen(it.penWidth > 0 ? pen : QPen(Qt::NoPen));
        // A negative colour stands for no fill.
        p.setBrush(it.brushColor >= 0 ? QBrush(QColor(QRgb(uint32_t(it.brushColor)))) : QBrush(Qt::NoBrush));
        if (it.shape == rpt::ShapeKind::HorizontalLine) p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        else if (it.shape == rpt::ShapeKind::VerticalLine) p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        else p.drawRect(r);
        break;
      }
      case rpt::ElementKind::Image:
        if (!pp.figuras[k].isNull()) p.drawImage(r, pp.figuras[k]);
        break;
      case rpt::ElementKind::Barcode: {
        const rpt::BarcodeModules& m = pp.barras[k];
        // A code that could not be encoded is left out, before its column and row counts are used
        // as divisors.
        if (!m.Ok()) break;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double mw = r.width() / m.columns, mh = r.height() / m.rows;
        for (int row = 0; row < m.rows; ++row)
          for (int c = 0; c < m.columns; ++c)
            if (m.Dark(row, c)) p.drawRect(QRectF(r.left() + c * mw, r.top() + row * mh, mw, mh));
        break;
      }
      default:
        if (it.text.isEmpty()) break;
        p.setFont(rpt::detail::MakeFont(it.font, dpi));
        p.setPen(QColor(QRgb(it.font.color)));
        p.drawText(r, (it.align == rpt::Align::Center ? Qt::AlignHCenter : it.align == rpt::Align::Right ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignTop | (it.wordWrap ? Qt::TextWordWrap : 0), it.text);
    }
  }
}

void BM_AncoraPaginaDireta(benchmark::State& state) {
  RegistraClassesBancos();
  QTemporaryDir dir;
  std::vector<PaginaPronta> paginas;
  for (int n = 0; n < kBoletos; ++n) {
    TgbTitulo t;
    preenche(t, n);
    PaginaPronta pp{gbLayout::CriaEPreenche(t)->Prepare(), {}, {}};
    // Pushes one entry to both vectors for every item, whatever its kind, as desenha indexes them
    // by item position. Decoding and encoding here keeps them out of the timing.
    for (const rpt::Item& it : pp.doc.pages.at(0).items) {
      pp.figuras.push_back(it.kind == rpt::ElementKind::Image ? QImage::fromData(it.picture) : QImage());
      pp.barras.push_back(it.kind == rpt::ElementKind::Barcode ? rpt::EncodeBarcode(it.barcode, it.text) : rpt::BarcodeModules());
    }
    paginas.push_back(std::move(pp));
  }
  QElapsedTimer relogio;
  relogio.start();
  for (auto _ : state)
    for (int n = 0; n < kBoletos; ++n) desenha(paginas[size_t(n)], dir.filePath(QStringLiteral("a%1.pdf").arg(n)));
  segundosAncora = double(relogio.nsecsElapsed()) / 1e9 / double(kBoletos * state.iterations());
  state.counters["s_per_slip"] =
      benchmark::Counter(kBoletos, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AncoraPaginaDireta)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QGuiApplication, which picks its platform when constructed. A platform
  // set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts
  startMegabytes = peakMegabytes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // Both figures are needed; if a filter skipped either benchmark, no ratio is printed.
  if (segundosPorBoleto > 0 && segundosAncora > 0)
    std::printf("slip page / the same page drawn straight with Qt's PDF writer = %.2f (goal 2)\n",
                segundosPorBoleto / segundosAncora);
  benchmark::Shutdown();
  return 0;
}
