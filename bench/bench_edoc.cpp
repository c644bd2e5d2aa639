// The document-server manager: from gerenciarNFe to the form shown (parameters, certificate
// and mode asked of a scripted server on 127.0.0.1), and "Selecionar Todos" on a romaneio of
// 1 000 NF-e.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "bench/PassoModal.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"
#include "support/FakeEdocServer.h"

namespace {

// Times two uses of the document-server form against one shared fixture. installation() builds an
// in-memory demo database and a scripted local server on its first call, writes the server's port
// into the company's parameters, and keeps both for the life of the process. A Passo set as modal
// runner takes the user's place, so it must be installed before a gerenciar call opens a form and
// removed before it goes out of scope.
constexpr int kRomaneio = 1000;

struct Installation {
  std::shared_ptr<sqlengine::Connection> db;
  std::unique_ptr<tavrotest::FakeEdocServer> servidor;
  int nfe = 0;
};

Installation& installation() {
  static Installation inst = [] {
    Installation i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.servidor = std::make_unique<tavrotest::FakeEdocServer>();
    i.servidor->Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    i.servidor->Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 23:59:59"});
    i.db->execute("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(i.servidor->Porta()) +
                  "' where codigo_empresa = 1");
    // Ids 100000 to 100999 and numbers 20000 to 20999, all on romaneio 2, the value
    // SelecionarTodosRomaneio1000 puts in list 14.
    for (int k = 0; k < kRomaneio; ++k)
      i.db->execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, numero_documento, "
                    "situacao, sequencial_romaneio, valor_total) values (" + std::to_string(100000 + k) + ", 1, 1, " +
                    std::to_string(20000 + k) + ", 'A', 2, 100)");
    // The rows just inserted meet this filter, so min() cannot come back null.
    auto c = i.db->query("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and situacao = 'A'");
    c->next();
    i.nfe = int(c->value(0).asInt());
    DBSync(nullptr, i.db.get(), nullptr);
    return i;
  }();
  return inst;
}

// Every modal form "shown" is closed at once; `passo` runs while it shows.
using benchedoc::Passo;

struct Nao : ui::IBoxService {
  ui::BoxAnswer Show(const ui::Box&) override { return {mrNo, {}}; }
};

void GerenciarNFeAteMostrar(benchmark::State& state) {
  Installation& inst = installation();
  Passo passo;
  Application->SetModalRunner(&passo);
  for (auto _ : state) {
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    benchmark::DoNotOptimize(g->gerenciarNFe(inst.nfe));
  }
  Application->SetModalRunner(nullptr);
  // Divides the server's whole request list by the iterations: 40 recorded requests over 20
  // iterations give 2.
  state.counters["requests"] = double(inst.servidor->Pedidos().size()) / double(state.iterations());
}

void SelecionarTodosRomaneio1000(benchmark::State& state) {
  installation();
  Nao nao;
  ui::SetBoxService(&nao);
  Passo passo;
  int marcados = 0;
  // The benchmark loop runs inside the modal callback, so opening the form is not timed, only the
  // clicks. The cast is unchecked: the form shown has to be a TF_eDoc.
  passo.passo = [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    for (auto _ : state) f.b_SelecionarTodos->Click();
    marcados = 0;
    // Counted after the last click, outside the timing, by adding up SEL over the romaneio's rows.
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next())
      marcados += f.Q_Romaneio->FieldByName("SEL")->AsInteger();
  };
  Application->SetModalRunner(&passo);
  LimpaClausulaIn(14);
  InsereClausulaIn(14, 2);
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  Application->SetModalRunner(nullptr);
  ui::SetBoxService(nullptr);
  state.counters["marked"] = marcados;
}

BENCHMARK(GerenciarNFeAteMostrar)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(SelecionarTodosRomaneio1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // The platform plugin is picked in the QApplication constructor, so the variable has to be set
  // first; a non-empty value from the environment is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The form goes while the QApplication still exists and before LibExit.
  delete F_eDoc;
  LibExit();
  return 0;
}
