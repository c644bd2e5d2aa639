// Installment generation from the payable detail: 120 installments of a title split over 10
// cost rows, each installment numbered, checked for duplicates and given its scaled split, all
// in one transaction. Between runs the installments are deleted (not timed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payables/U_Titulo_Pagar_Parcelas.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/Scripts.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Runs the real payable screens under scripted dialogs and times little more than the OK click of
// the installment dialog. installation() builds one in-memory demo database on first use and keeps
// it for the whole process. GeraParcelas then removes the previous iteration's titles, opens the
// browse, locates the prepared title and queues the answers. The scripts nest: clicking B_Altera
// opens the detail, whose script queues the next one and clicks b_parcela, so each script must be
// pushed before the click that opens its form.
constexpr int kParcelas = 120;
constexpr int kCustos = 10;

struct Installation {
  std::shared_ptr<sqlengine::Connection> db;
  int64_t titulo = 0;
};

// Returns the first column of the first row as an integer. A query without rows gives 0, which the
// caller cannot tell from a stored 0.
int64_t scalar(sqlengine::Connection& db, const std::string& sql) {
  auto c = db.query(sql);
  return c->next() ? c->value(0).asInt() : 0;
}

Installation& installation() {
  static Installation inst = [] {
    Installation i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    i.titulo = scalar(*i.db, "select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = '4711'");
    // The BEN- prefix is how the later deletes and the count recognise the titles. The value 1000
    // equals the ten cost rows of 100 inserted below.
    i.db->execute("update tavro_fin.titulo_pagar set numero_titulo = 'BEN-1', valor = 1000 where sequencial_titulo_pagar = " +
                  std::to_string(i.titulo));
    // The demo's commitments 1 and 2, whose codes are numbers as the detail's query joins them.
    for (int k = 0; k < kCustos; ++k)
      i.db->execute("insert into tavro_fin.custo_titulo_pagar (id_custo_titulo_pagar, sequencial_titulo_pagar, "
                    "codigo_empenho, valor) values (tavro_fin.sq_custo_titulo_pagar.nextval, " +
                    std::to_string(i.titulo) + ", '" + std::to_string(1 + k % 2) + "', 100)");
    // The module gets a raw pointer, so the static Installation has to own the connection for as
    // long as the screens use it.
    DBSync(nullptr, i.db.get(), nullptr);
    return i;
  }();
  return inst;
}

void GeraParcelas(benchmark::State& state) {
  Installation& inst = installation();
  ui::testing::BoxScript boxes;
  ui::SetBoxService(&boxes);
  int64_t geradas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string depois = std::to_string(inst.titulo);
    // Cost rows go first, because the subselect finds them through titles that the next statement
    // deletes. The "greater than" test spares the source title and relies on generated keys being
    // higher than its own.
    inst.db->execute("delete from tavro_fin.custo_titulo_pagar where sequencial_titulo_pagar in (select sequencial_titulo_pagar "
                     "from tavro_fin.titulo_pagar where numero_titulo like 'BEN-%' and sequencial_titulo_pagar > " + depois + ")");
    inst.db->execute("delete from tavro_fin.titulo_pagar where numero_titulo like 'BEN-%' and sequencial_titulo_pagar > " + depois);
    auto browse = std::make_unique<TF_Titulo_Pagar>(Application);
    F_Titulo_Pagar = browse.get();
    for (TCheckBox* c : {browse->CheckBox1, browse->CheckBox2, browse->CheckBox3}) c->SetChecked(true);
    browse->B_Pesquisa->Click();
    browse->Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", double(inst.titulo));
    boxes.expectBox(QStringLiteral("Confirma a criação das parcelas?"), mrYes);
    boxes.expectBox(QStringLiteral("Parcelas geradas com sucesso !"), mrOk);
    ui::testing::ModalScript::push(QStringLiteral("F_Titulo_Pagar_Detalhe"), [&](TForm&) {
      ui::testing::ModalScript::push(QStringLiteral("F_GerarParcelasContasPagar"), [&](TForm& f) {
        auto& g = static_cast<TF_GerarParcelasContasPagar&>(f);
        g.Edit1->SetText(QString::number(kParcelas));
        g.Edit2->SetText(QStringLiteral("30"));
        state.ResumeTiming();
        g.B_OK->Click();
        state.PauseTiming();
        return mrCancel;
      });
      F_Titulo_Pagar_Detalhe->b_parcela->Click();
      return mrCancel;
    });
    browse->B_Altera->Click();
    // The source title matches the pattern too, hence the minus one: 121 matching rows mean 120
    // installments.
    geradas = scalar(*inst.db, "select count(*) from tavro_fin.titulo_pagar where numero_titulo like 'BEN-%'") - 1;
    F_Titulo_Pagar = nullptr;
    browse.reset();
    // The loop stops the timer itself when it ends, so each iteration must finish with the timer
    // running.
    state.ResumeTiming();
  }
  // boxes is a local object, so the service is detached before it goes out of scope.
  ui::SetBoxService(nullptr);
  state.counters["installments"] = double(geradas);
}

BENCHMARK(GeraParcelas)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Keeps a platform chosen in the environment and falls back to offscreen. QApplication reads the
  // variable while it is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
