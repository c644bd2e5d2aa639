// The components manager on a shipping list of 500 NF-e, as the suite's shipping-list screen
// opens it (key 14, the factory, gerenciarRomaneio): from the entry until the form shows, the
// whole list selected with "Selecionar Todos"; the anchor is the grid's own statement run once
// on the engine alone, rows walked.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "bench/AutoridadeFake.h"
#include "bench/PassoModal.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_Nativo_p.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/ui/StdCtrls.h"

namespace {

constexpr int kNotas = 500;
constexpr int kLista = 7690;

struct Installation {
  benchedoc::AutoridadeFake autoridade;
  std::shared_ptr<sqlengine::Connection> db;
};

Installation& installation() {
  static Installation i;
  static const bool pronto = [] {
    i.autoridade.Abrir(QStringLiteral("69260154000119"), QStringLiteral("bench-A1"), QStringLiteral("nfeConfig.ini"));
    i.db = i.autoridade.DemoDaEmpresa2();
    benchedoc::ListaDeNotas(*i.db, kLista, kNotas, 790000, 40000);
    DBSync(nullptr, i.db.get(), nullptr);
    return true;
  }();
  (void)pronto;
  return i;
}

using benchedoc::Nao;
using benchedoc::Passo;

// From gerenciarRomaneio until the form shows (the grid, the company's parameters, the
// certificate, the service status at the fake authority), then the whole list selected.
void RomaneioNativo500AteMostrarESelecionar(benchmark::State& state) {
  installation();
  Nao nao;
  ui::SetBoxService(&nao);
  Passo passo;
  int linhas = 0, marcados = 0;
  passo.passo = [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    f.b_SelecionarTodos->Click();
    linhas = f.Q_Romaneio->RecordCount();
    marcados = 0;
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next())
      marcados += f.Q_Romaneio->FieldByName("SEL")->AsInteger();
  };
  Application->SetModalRunner(&passo);
  for (auto _ : state) {
    LimpaClausulaIn(14);
    InsereClausulaIn(14, kLista);
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    QCoreApplication::processEvents();  // the closed form frees itself
  }
  Application->SetModalRunner(nullptr);
  ui::SetBoxService(nullptr);
  state.counters["rows"] = linhas;
  state.counters["marked"] = marcados;
}

// The anchor: the grid's statement over the same key 14, on the engine alone, rows walked.
void AncoraConsultaRomaneio500(benchmark::State& state) {
  Installation& i = installation();
  i.db->execute("delete from tavro.clausula_in where chave = 14");
  i.db->execute("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(kLista) + ")");
  const std::string sql = nativosql::kRomaneio.toStdString();
  int linhas = 0;
  for (auto _ : state) {
    auto cur = i.db->query(sql);
    linhas = 0;
    while (cur->next()) ++linhas;
    benchmark::DoNotOptimize(linhas);
  }
  state.counters["rows"] = linhas;
}

BENCHMARK(RomaneioNativo500AteMostrarESelecionar)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AncoraConsultaRomaneio500)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
