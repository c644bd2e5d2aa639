// The invoice totals on an invoice of 2 000 items: a new discount spread over the items (the
// header saved, then the database's spread) and the items' IBS/CBS summed into the header with
// the invoice total.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>
#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

constexpr int kItens = 2000;
constexpr int kNota = 2;  // a purchase of the demo

// The database is built on the first call and shared by both benchmarks, so whatever one of them
// saves is still there for the other. DBSync comes last, once the connection is filled.
std::shared_ptr<sqlengine::Connection>& banco() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    auto c = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*c);
    c->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    c->execute("update tavro.config_tavro set data_sistema_custo_ne = null");
    // The demo's own items of the invoice go first, so that it ends with exactly kItens lines.
    c->execute("delete tavro_mat.item_entrada where sequencial_nota_entrada = " + std::to_string(kNota));
    // One transaction around the inserts spares a commit for each of the 2 000 rows.
    c->startTransaction();
    // Keys run from 100001 to 102000. The goods value varies so that the items weigh differently
    // in a spread: i = 1 gives 11.37, i = 96 gives 106.37 and i = 97 falls back to 10.37.
    for (int i = 1; i <= kItens; ++i)
      c->execute("insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, valor_mercadoria, "
                 "valor_total, valor_ibs_uf, valor_ibs_mun, valor_cbs, base_calculo_ibs_cbs, tributacao_alterada_manual) "
                 "values (" + std::to_string(100000 + i) + ", " + std::to_string(kNota) + ", " +
                 std::to_string(10 + i % 97) + ".37, 10, 1.1, 0.3, 0.9, 10, 0)");
    c->commit();
    DBSync(nullptr, c.get(), nullptr);
    return c;
  }();
  return db;
}

// Runs `corpo` inside the invoice's header, opened as the browse opens it.
class Passo : public IModalRunner {
public:
  std::function<void(TF_NotasEntradaDetalhe&)> corpo;
  // Called in place of a user at a modal form. A form of another type skips the body but is
  // cancelled all the same; the query's Cancel drops an edit still pending before the form closes
  // with mrCancel.
  bool NextStep(TForm& form, TModalResult& result) override {
    if (auto* d = dynamic_cast<TF_NotasEntradaDetalhe*>(&form)) corpo(*d);
    F_NotasEntrada->Q_Nota_Entrada->Cancel();
    result = mrCancel;
    return true;
  }
};

// The whole benchmark loop runs inside the click on B_Altera, when the modal form reaches the
// runner. The body captures the caller's state by reference, which holds because the call returns
// only after the form has closed.
void NoCabecalho(const std::function<void(TF_NotasEntradaDetalhe&)>& corpo) {
  banco();
  Passo passo;
  passo.corpo = corpo;
  Application->SetModalRunner(&passo);
  // The global must be set before anything is shown or clicked: the runner and the benchmark
  // bodies reach the query through it.
  F_NotasEntrada = new TF_NotasEntrada(Application);
  F_NotasEntrada->Show();
  F_NotasEntrada->Combo_Empresa->SetKeyValue(0);
  // A period this wide keeps the invoice in the browse whatever its date; Locate then needs it
  // there.
  F_NotasEntrada->AdrockDateTimeEdit1->SetText("01/01/2000");
  F_NotasEntrada->AdrockDateTimeEdit2->SetText("31/12/2099");
  F_NotasEntrada->b_executa->Click();
  F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", kNota);
  F_NotasEntrada->B_Altera->Click();
  // The runner lives on this stack frame, so it is taken away before the function returns.
  Application->SetModalRunner(nullptr);
  delete F_NotasEntradaDetalhe;
  F_NotasEntradaDetalhe = nullptr;
  delete F_NotasEntrada;
  F_NotasEntrada = nullptr;
}

void RateioDoDesconto(benchmark::State& state) {
  NoCabecalho([&state](TF_NotasEntradaDetalhe& d) {
    double desconto = 10.01;
    // Setting the field and calling the exit handler stands for typing a discount and leaving the
    // edit.
    for (auto _ : state) {
      F_NotasEntrada->Q_Nota_Entrada->FieldByName(QStringLiteral("DESCONTOS"))->SetAsFloat(desconto);
      d.DBEdit39Exit(nullptr);
      // The value alternates so that each pass brings a real change. With five iterations the last
      // one typed is 10.01.
      desconto = desconto == 10.01 ? 20.02 : 10.01;
    }
  });
  state.counters["itens"] = kItens;
  // What the last spread left on the items (the last discount typed).
  auto c = banco()->query("select sum(desconto_nota) from tavro_mat.item_entrada where sequencial_nota_entrada = " +
                          std::to_string(kNota));
  c->next();
  state.counters["desconto_nos_itens"] = c->value(0).asDouble();
}

void TotaisDaNota(benchmark::State& state) {
  NoCabecalho([&state](TF_NotasEntradaDetalhe& d) {
    // Nothing changes between passes, so each one sums the same 2 000 items again.
    for (auto _ : state) d.AtualizaTotaisNota(0);
  });
  state.counters["itens"] = kItens;
}

BENCHMARK(RateioDoDesconto)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(TotaisDaNota)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // A platform already chosen in the environment wins; otherwise no display is needed.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
