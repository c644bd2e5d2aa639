// The trip-monitoring form's field search: 1 000 searches over a 2 MB platform answer whose
// field comes last, against the anchor, the answer parsed with the JSON classes and walked
// directly to the same field, 1 000 times.

#include <benchmark/benchmark.h>

#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/net/Json.h"

namespace {

// Builds one JSON text on first use and measures two ways of finding the same field in it. The
// text grows by whole deliveries until it reaches 2 Mi characters, and the wanted field is put
// after them at the end. Each benchmark repeats the search 1 000 times in one iteration.
QString Resposta() {
  QString s = QStringLiteral("{\"success\":true,\"data\":[{\"entregas\":[");
  for (int i = 0; s.size() < 2 * 1024 * 1024; ++i) {
    if (i) s += u',';
    s += QStringLiteral("{\"sequencia\":%1,\"cidade\":\"Campo Grande/MS\",\"peso\":%2.75,\"itens\":[{\"ref\":\"P%1\"}]}")
             .arg(i)
             .arg(100 + i % 900);
  }
  s += QStringLiteral("]}],\"codigo\":\"88041\"}");
  return s;
}

const QString& Texto() {
  static const QString t = Resposta();
  return t;
}

// Depth first, taking only the first object of an array. An empty array, or one that starts with
// another kind of value, ends the search of the current object at once, even if later members
// could match; an empty result means not found to the caller.
QString Anda(const net::TJSONValue& o, const QString& nome) {
  for (const auto& [k, v] : o.Members()) {
    if (v.IsObject()) {
      if (QString r = Anda(v, nome); !r.isEmpty()) return r;
    } else if (v.IsArray()) {
      if (v.Items().empty() || !v.Items().front().IsObject()) return {};
      if (QString r = Anda(v.Items().front(), nome); !r.isEmpty()) return r;
    } else if (k.compare(nome, Qt::CaseInsensitive) == 0) {
      return v.Value();
    }
  }
  return {};
}

void BM_BuscaCampo(benchmark::State& state) {
  const QString& t = Texto();
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(TF_IntegracaoMonitoramentoViagens::getCamposJsonString(t, "codigo"));
  // Two bytes per UTF-16 character.
  state.SetBytesProcessed(int64_t(state.iterations()) * 1000 * t.size() * 2);
}

void BM_AncoraParseEPercurso(benchmark::State& state) {
  const QString& t = Texto();
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) {
      const auto v = net::TJSONValue::Parse(t);
      benchmark::DoNotOptimize(Anda(*v, QStringLiteral("codigo")));
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * 1000 * t.size() * 2);
}

BENCHMARK(BM_BuscaCampo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AncoraParseEPercurso)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
