// The NF-e lot of the document-server manager: the text of a lot of 50 NF-e of 100 items,
// encoded for the form field, and the 50 answer lines of its consultation read into letters.
#include <benchmark/benchmark.h>

#include <QStringList>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "module/framework/U_RetornoEdoc.h"

namespace {

// Times the two text ends of a lot, with neither server nor database. Lote50 makes notes of 603
// lines, 2 + 100 × 6 + 1, whose product names carry accents and a dash, so the encoder meets
// non-ASCII text. The second benchmark splits a synthetic answer and parses it line by line.
QList<QStringList> Lote50() {
  QList<QStringList> nfes;
  for (int n = 0; n < 50; ++n) {
    QStringList l{QStringLiteral("INCLUIR"), QStringLiteral("Id_A03=NFe5026011234567800019055001%1").arg(n, 9, 10, QChar(u'0'))};
    for (int i = 1; i <= 100; ++i) {
      l << QStringLiteral("INCLUIRITEM") << QStringLiteral("nItem_H02=%1").arg(i)
        << QStringLiteral("xProd_I04=PRODUTO DE TESTE Nº %1 – AÇÚCAR").arg(i) << QStringLiteral("vProd_I11=123.45")
        << QStringLiteral("CST_N12=00") << QStringLiteral("SALVARITEM");
    }
    l << QStringLiteral("SALVAR");
    nfes << l;
  }
  return nfes;
}

void MontarECodificarLote(benchmark::State& state) {
  // Built outside the loop: only joining and encoding are timed.
  const QList<QStringList> nfes = Lote50();
  for (auto _ : state) benchmark::DoNotOptimize(edoc::CodificaURL(edoc::envio::textoLote(123, nfes, false)));
}
BENCHMARK(MontarECodificarLote)->Unit(benchmark::kMillisecond);

void LerRespostaDoLote(benchmark::State& state) {
  QString resposta;
  for (int n = 0; n < 50; ++n)
    resposta += QStringLiteral("135%1|5026011234567800019055001%2|100|Autorizado o uso da NF-e|AUTORIZADA|N|||"
                               "10/01/2026 10:00:00|%1|1||<![CDATA[<nfeProc>%3</nfeProc>]]>\r\n")
                    .arg(n)
                    .arg(n, 19, 10, QChar(u'0'))
                    .arg(QString(4000, u'x'));
  for (auto _ : state)
    for (const QString& linha : edoc::LinhasResposta(resposta)) {
      // A fresh record for each line, so nothing carries over from the one before.
      TRetornoManager r;
      edoc::envio::lerLinhaNFe(linha, QStringLiteral("|"), 1, false, r);
      benchmark::DoNotOptimize(r.situacao);
    }
}
BENCHMARK(LerRespostaDoLote)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
