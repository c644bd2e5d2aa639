// Filling a word-processor model of 500 rows: 500 filled .odt copies written, no conversion,
// against the anchor of libzip rewriting the same 500 files with a plain replace of the same
// placeholders (which would miss a placeholder split across spans and escape nothing).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/files/OfficeFill.h"
#include "platform/files/Zip.h"

namespace {

constexpr int kLinhas = 500;
// The same names make the placeholders in the model and the keys of the values, so no placeholder
// is left without a value.
const char* kCampos[] = {"ROMANEIO", "PLACA", "MOTORISTA", "EMPRESA", "DATA", "PEDIDOS", "CLIENTES"};

// 40 paragraphs of seven placeholders each, 280 in all. The angle brackets are written as
// entities, since the body is XML text.
QByteArray Conteudo() {
  QByteArray body;
  for (int p = 0; p < 40; ++p) {
    body += "<text:p>Parágrafo " + QByteArray::number(p) + ": ";
    for (const char* c : kCampos) body += QByteArray("&lt;&lt;") + c + "&gt;&gt; ";
    body += "texto corrido do termo de compromisso para o transporte refrigerado.</text:p>";
  }
  return R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>)" +
         body + "</office:text></office:body></office:document-content>";
}

struct Modelo {
  QTemporaryDir dir;
  // Initialised from dir, so it must stay declared after it. The directory takes the model and all
  // its copies away when the object ends.
  QString caminho = dir.filePath("TERMO.odt");
  Modelo() {
    // OpenDocument wants the mimetype entry first in the package and uncompressed, hence its place
    // and the final true.
    ZipFiles(caminho, std::vector<ZipEntry>{
                          {"mimetype", {}, "application/vnd.oasis.opendocument.text", true},
                          {"content.xml", {}, Conteudo()},
                          {"styles.xml", {}, R"(<office:document-styles xmlns:office="o" xmlns:style="s" xmlns:text="t"><style:header><text:p>&lt;&lt;EMPRESA&gt;&gt;</text:p></style:header></office:document-styles>)"},
                          {"Pictures/logo.png", {}, QByteArray(20000, 'x')}});
  }
};

OfficeValues Linha(int i) {
  OfficeValues v;
  // Each value carries an ampersand, which XML text must escape: PLACA in row 3 is "PLACA 3 &
  // Cia".
  for (const char* c : kCampos) v.insert(QLatin1String(c), QStringLiteral("%1 %2 & Cia").arg(QLatin1String(c)).arg(i));
  return v;
}

void BM_PreencheModelo500(benchmark::State& state) {
  Modelo m;
  for (auto _ : state) {
    // The template is loaded once per pass, inside the timing, and serves all 500 rows. Later
    // passes write over the same file names.
    const OfficeTemplate t(m.caminho, OfficeKind::Odt);
    for (int i = 0; i < kLinhas; ++i) t.Write(m.dir.filePath(QStringLiteral("TERMO%1.odt").arg(i)), Linha(i));
  }
  state.counters["copias"] = kLinhas;
}
BENCHMARK(BM_PreencheModelo500)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Ancora_LibzipComReplace(benchmark::State& state) {
  Modelo m;
  for (auto _ : state) {
    // Read once per pass, as the template is on the other side.
    const std::vector<ZipEntry> entradas = ReadZipEntries(m.caminho);
    for (int i = 0; i < kLinhas; ++i) {
      // Each row starts from a fresh copy, because the replace uses the placeholders up; on a
      // shared set, row 1 would find none and repeat the values of row 0.
      std::vector<ZipEntry> copia = entradas;
      const OfficeValues v = Linha(i);
      for (ZipEntry& e : copia) {
        // Only the two parts that hold placeholders are changed; the picture and the mimetype pass
        // through as read.
        if (e.name != QLatin1String("content.xml") && e.name != QLatin1String("styles.xml")) continue;
        for (auto it = v.cbegin(); it != v.cend(); ++it)
          e.data.replace("&lt;&lt;" + it.key().toUtf8() + "&gt;&gt;", it.value().toUtf8());
      }
      // Marks the first entry to be stored uncompressed again. This relies on the entries coming
      // back in the order they were written, mimetype first.
      copia.front().stored = true;
      ZipFiles(m.dir.filePath(QStringLiteral("ANCORA%1.odt").arg(i)), copia);
    }
  }
  state.counters["copias"] = kLinhas;
}
// The same three passes as the component's side, so the two times compare directly.
BENCHMARK(BM_Ancora_LibzipComReplace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
