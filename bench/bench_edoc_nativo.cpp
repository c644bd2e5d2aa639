// The in-process manager: from gerenciarNFe to the form shown (parameters, the certificate's
// expiry and the service status read through the NF-e component from the fake authority on
// 127.0.0.1), and "Selecionar Todos" on a shipping list of 1 000 NF-e.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "bench/AutoridadeFake.h"
#include "bench/PassoModal.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Opens the in-process manager against a fake authority and a demo database that are set up once
// and shared. One benchmark times the whole opening, creating a manager in each round; the other
// opens a single form and times the button inside the modal step. Both install a Passo as modal
// runner before calling the manager and remove it afterwards. Here kRomaneio is how many notes the
// list has, and kLista is the number it is opened by.
constexpr int kRomaneio = 1000;
constexpr int kLista = 7691;

struct Installation {
  benchedoc::AutoridadeFake autoridade;
  std::shared_ptr<sqlengine::Connection> db;
};

Installation& installation() {
  // The object is built in place and then filled by the initialiser of pronto, which runs once, so
  // the authority is never copied or moved after Abrir.
  static Installation i;
  static const bool pronto = [] {
    i.autoridade.Abrir(QStringLiteral("12345678000195"), QStringLiteral("bench-A1"), QStringLiteral("nfeConfig.ini"));
    i.db = i.autoridade.DemoDaEmpresa2();
    // The NF-e the manager opens, and a list of 1 000 the grid shows whole.
    i.db->execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, numero_documento, "
                  "situacao, valor_total) values (200000, 2, 1, 30000, 'D', 100)");
    benchedoc::ListaDeNotas(*i.db, kLista, kRomaneio, 880000, 50000);
    DBSync(nullptr, i.db.get(), nullptr);
    return true;
  }();
  (void)pronto;
  return i;
}

using benchedoc::Nao;
using benchedoc::Passo;

void GerenciarNFeNativoAteMostrar(benchmark::State& state) {
  installation();
  Passo passo;
  // No step is given to passo, so nothing but opening and closing the form is measured.
  Application->SetModalRunner(&passo);
  for (auto _ : state) {
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 2);
    g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    benchmark::DoNotOptimize(g->gerenciarNFe(200000));
    // Inside the loop, so the freeing is timed and closed forms do not pile up over the rounds.
    QCoreApplication::processEvents();  // the closed form frees itself
  }
  Application->SetModalRunner(nullptr);
}

void SelecionarTodosRomaneioNativo1000(benchmark::State& state) {
  installation();
  Nao nao;
  ui::SetBoxService(&nao);
  Passo passo;
  int marcados = 0;
  passo.passo = [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    for (auto _ : state) f.b_SelecionarTodos->Click();
    // Adds up SEL over the whole dataset after the timing, so a full selection gives 1000 with SEL
    // at 1.
    marcados = 0;
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next())
      marcados += f.Q_Romaneio->FieldByName("SEL")->AsInteger();
  };
  Application->SetModalRunner(&passo);
  LimpaClausulaIn(14);
  InsereClausulaIn(14, kLista);
  CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
  // Lets the closed form go while the runner and box service it was using are still installed.
  QCoreApplication::processEvents();
  Application->SetModalRunner(nullptr);
  ui::SetBoxService(nullptr);
  state.counters["marked"] = marcados;
}

BENCHMARK(GerenciarNFeNativoAteMostrar)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SelecionarTodosRomaneioNativo1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication reads it; a platform already chosen is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
