// The reclassification body of 10 000 item rows: the dataset converter (every field by its
// kind, the dataset back on its record) against the anchor, the same JSON written straight
// from the rows with the JSON classes.

#include <benchmark/benchmark.h>

#include "module/integrations/webhook/DataSetConverter.h"
#include "platform/data/DB.h"
#include "platform/net/Json.h"

namespace {

// Fills an in-memory dataset with n rows once, before the timed loops start, so both benchmarks
// read identical rows and neither time includes the filling.
class Itens : public TDataSet {
public:
  explicit Itens(int n) {
    SetCachedUpdates(true);
    Open();
    for (int i = 0; i < n; ++i) {
      Append();
      // The values depend only on i, so every run builds the same rows: this code repeats after
      // 700 rows, and row 701 gets 96001 again.
      Fields()[0]->SetValue(Variant(double(96000 + i % 700)));
      Fields()[1]->SetValue(Variant(3.0));
      Fields()[2]->SetValue(Variant(QStringLiteral(" ")));
      Fields()[3]->SetValue(Variant(double(97000 + i % 300)));
      Fields()[4]->SetValue(Variant(3.0));
      Fields()[5]->SetValue(Variant(QStringLiteral(" ")));
      Fields()[6]->SetValue(Variant(double(1 + i % 9)));
      // Differs in each row and keeps a fraction: row 0 holds 100.25, row 9999 holds 10099.25.
      Fields()[7]->SetValue(Variant(100.25 + i));
      Post();
    }
    First();
  }

protected:
  void openCursor() override {
    // The constructor fills the fields by position, so a column moved or inserted here must be
    // moved there too.
    defineColumns({{"codigo_produto_origem", ftFloat}, {"codigo_almoxarifado_origem", ftFloat},
                   {"id_endereco_origem", ftString, 1}, {"codigo_produto_destino", ftFloat},
                   {"codigo_almoxarifado_destino", ftFloat}, {"id_endereco_destino", ftString, 1},
                   {"quantidade", ftFloat}, {"peso", ftFloat}});
  }
};

void BM_Conversor(benchmark::State& state) {
  Itens itens(int(state.range(0)));
  for (auto _ : state) {
    const QString json = DataSetAsJSONArray(&itens).ToJSON();
    benchmark::DoNotOptimize(json.size());
  }
  // Counts rows, not whole bodies, so the reported rate is rows per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Ancora(benchmark::State& state) {
  Itens itens(int(state.range(0)));
  for (auto _ : state) {
    net::TJSONValue a = net::TJSONValue::Array();
    // First() is needed on each pass: the previous one left the cursor at Eof, and without the
    // rewind every later array would be empty.
    for (itens.First(); !itens.Eof(); itens.Next()) {
      net::TJSONValue o = net::TJSONValue::Object();
      // Two kinds are enough here because openCursor defines only ftString and ftFloat columns;
      // another kind would be written as a number.
      for (TField* f : itens.Fields())
        o.AddPair(f->FieldName(), f->DataType() == ftString ? net::TJSONValue::String(f->AsString())
                                                            : net::TJSONValue::Number(f->AsFloat()));
      a.Add(std::move(o));
    }
    const QString json = a.ToJSON();
    benchmark::DoNotOptimize(json.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Arg becomes state.range(0), the row count; keep it equal in both registrations or their times no
// longer compare.
BENCHMARK(BM_Conversor)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ancora)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
