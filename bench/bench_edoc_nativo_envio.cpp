// The in-process send of a full lot: 50 NF-e of 100 items each as TX2, converted into one
// lot, signed, sent to the fake authority on 127.0.0.1 and their receipt read. The TX2 texts
// are made outside the timing (the builder has its own benchmark).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "bench/AutoridadeFake.h"
#include "Exemplos.h"
#include "FakeSefaz.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/vendor/Componentes.h"

namespace {

constexpr int kNotas = 50;

struct Instalacao {
  benchedoc::AutoridadeFake autoridade;
  vendor::TComponenteNFe nfe;
};

Instalacao& instalacao() {
  static Instalacao i;
  static const bool pronto = [] {
    const QString ini =
        i.autoridade.Abrir(QStringLiteral("12345678000190"), QStringLiteral("bench-envio"), QStringLiteral("nfeConfig.ini"));
    i.autoridade.Configurar(i.nfe, ini);
    return true;
  }();
  (void)pronto;
  return i;
}

// A lot of new numbers each time: the authority refuses a key it has seen. The document server
// builder's golden of 100 items.
QString Lote(int& numero) {
  numero += kNotas;
  return fakesefaz::LoteExemplo(QStringLiteral("venda_100_itens.tx2"), kNotas, numero - kNotas + 1);
}

void EnviarLote50NFe100Itens(benchmark::State& state) {
  Instalacao& i = instalacao();
  int numero = 100000;
  int autorizadas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString texto = Lote(numero);
    state.ResumeTiming();
    const QString xml = i.nfe.ConverterLoteParaXml(texto);
    const QString resposta = i.nfe.EnviarNF(QStringLiteral("1"), i.nfe.AssinarNota(xml), false);
    TRetornoManager lido;
    LerRetornoProtocolo(resposta, lido);
    TRetornoRecibo recibo;
    LerRetornoRecibo(i.nfe.ConsultarRecibo(lido.recibo), kNotas, recibo);
    autorizadas = 0;
    for (const TRetornoManager& p : recibo.protNFe) autorizadas += p.situacao == u"100";
  }
  state.counters["authorised"] = autorizadas;
}

BENCHMARK(EnviarLote50NFe100Itens)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
