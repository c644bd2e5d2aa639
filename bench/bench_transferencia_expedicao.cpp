// The shipped-box transfer's ">>" on an origin of 5 000 boxes, to a local destination and to one
// the master holds; anchors: the same changes straight on the engine, one UPDATE for the local
// move, one INSERT ... SELECT with its DELETE for the move to the master.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "module/entry/Exports.h"
#include "module/printing/U_ExportacaoProdutosExpedidos.h"
#include "module/framework/NumEdit.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Forms.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

constexpr int kCaixas = 5000;
constexpr int64_t kOrigem = 809001, kItem = 809001;       // a local order of the product A
constexpr int64_t kDestinoLocal = 800107, kItemLocal = 800109;  // demo order 8007
constexpr int64_t kDestinoMaster = 800201;                 // demo order 8021, at the master

// The process id keeps two simultaneous runs from sharing a file, and yields the same path at each
// call within one run.
std::string masterFile() {
  return (std::filesystem::temp_directory_path() / ("bench-master-" + std::to_string(::getpid()) + ".db")).string();
}

// Returns the shared pointer itself by reference, not a copy, so that main can release the
// connection before it deletes the master's file.
std::shared_ptr<sqlengine::Connection>& installation() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    auto c = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*c);
    // A file left by an earlier process with the same id would otherwise be attached with its old
    // contents.
    std::filesystem::remove(masterFile());
    suite::database::attachLinkedDatabase(*c, "MASTER", masterFile());
    suite::database::fillMasterDemo(*c);
    c->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    c->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    DBSync(nullptr, c.get(), nullptr);
    // The origin order takes its company, customer and category from demo order 800101, so only
    // the key, the number and the state are set here. Its single item is ordered for all 5000
    // boxes.
    c->execute("INSERT INTO tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, codigo_cliente, situacao, "
               "sequencial_categoria_pedido) SELECT " + std::to_string(kOrigem) + ", codigo_empresa, 8091, codigo_cliente, "
               "'A', sequencial_categoria_pedido FROM tavro_ven.pedido WHERE sequencial_pedido = 800101");
    c->execute("INSERT INTO tavro_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade, "
               "expedido) VALUES (" + std::to_string(kItem) + ", " + std::to_string(kOrigem) + ", 800001, " +
               std::to_string(kCaixas) + ", 1)");
    return c;
  }();
  return db;
}

// The origin's boxes, made again before each round (the ids are the round's own).
void caixasNaOrigem(int rodada) {
  auto& c = *installation();
  // Each round has its own block of ids: round 1 starts from 905000 and makes boxes 905001 to
  // 910000, and round 2 goes on at 910001.
  const std::string base = std::to_string(900000 + rodada * kCaixas);
  // Both local ends are emptied, because the previous round may have left its boxes at the
  // destination; the statement after this one does the same for the order at the master.
  c.execute("DELETE FROM tavro_ven.item_pedido_lote WHERE sequencial_item_pedido IN (" + std::to_string(kItem) + ", " +
            std::to_string(kItemLocal) + ")");
  c.execute("DELETE FROM tavro_ven.item_pedido_lote@master WHERE sequencial_item_pedido IN (SELECT sequencial_item_pedido "
            "FROM tavro_ven.item_pedido@master WHERE sequencial_pedido = " + std::to_string(kDestinoMaster) + ")");
  c.execute("BEGIN FOR i IN 1 .. " + std::to_string(kCaixas) +
            " LOOP INSERT INTO tavro_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, sequencial_produto, "
            "numero_caixa, id_lote, quantidade, peso, peso_embalagem, liberado, distribuido, usuario_criacao) VALUES (" + base +
            " + i, " + std::to_string(kItem) + ", 800001, 'B' || (" + base + " + i), " + base +
            " + i, 1, 20, 0.6, 1, 0, 'MSOUZA'); END LOOP; END;");
  // Clears the lists stored under keys 1 and 2 too, so that no selection of an earlier round is
  // carried into this one.
  c.execute("DELETE FROM tavro.clausula_in WHERE chave IN (1, 2)");
}

// The form on both orders with both lists loaded, as the automatic mode leaves it before ">>".
void transferePeloFormulario(benchmark::State& state, int64_t destino) {
  installation();
  // The starting rounds 0, 100, 200 and 300 keep the id blocks of the four benchmarks apart for up
  // to 100 rounds each. The first master round is 101, whose ids begin after 1405000.
  int rodada = destino == kDestinoLocal ? 0 : 100;
  for (auto _ : state) {
    state.PauseTiming();
    caixasNaOrigem(++rodada);
    TF_ExportacaoProdutosExpedidos f(nullptr);
    f.edtPedidoOrigem->SetValue(double(kOrigem));
    // The exit handlers are called by hand, in the order a user would leave the fields: both
    // orders first, then the items, so that the lists are ready before the clock starts.
    f.edtPedidoOrigemExit();
    f.edtPedidoDestino->SetValue(double(destino));
    f.edtPedidoDestinoExit();
    f.edtItemOrigemExit();
    f.edtItemDestinoExit();
    state.ResumeTiming();
    f.TransfereCaixas(true, true);
    state.PauseTiming();
    // Counts the boxes still in the origin list after the transfer. Each round overwrites it, so
    // the report shows the last one.
    state.counters["restaram"] = f.Q_Origem->RecordCount();
    state.ResumeTiming();
  }
}

void LocalParaLocal(benchmark::State& state) { transferePeloFormulario(state, kDestinoLocal); }
void LocalParaMaster(benchmark::State& state) { transferePeloFormulario(state, kDestinoMaster); }

void AncoraUpdate(benchmark::State& state) {
  auto& c = *installation();
  int rodada = 200;
  for (auto _ : state) {
    state.PauseTiming();
    caixasNaOrigem(++rodada);
    state.ResumeTiming();
    // The local move only changes the item that the boxes belong to, so one statement covers all
    // 5000 rows without making new ones.
    c.execute("UPDATE tavro_ven.item_pedido_lote SET sequencial_item_pedido = " + std::to_string(kItemLocal) +
              " WHERE sequencial_item_pedido = " + std::to_string(kItem));
  }
}

void AncoraInsertDelete(benchmark::State& state) {
  auto& c = *installation();
  int rodada = 300;
  for (auto _ : state) {
    state.PauseTiming();
    caixasNaOrigem(++rodada);
    state.ResumeTiming();
    // Between databases the rows must be created anew, with ids from the master's own sequence.
    // The INSERT has to come before the DELETE, because it reads the very rows that the DELETE
    // removes.
    c.execute("BEGIN\n"
              "  INSERT INTO tavro_ven.item_pedido_lote@master (id_item_pedido_lote, sequencial_item_pedido, id_lote, peso,\n"
              "         numero_caixa, sequencial_produto, quantidade, peso_embalagem, liberado, usuario_criacao)\n"
              "  SELECT tavro_ven.sq_item_pedido_lote.nextval@master, 800501, l.id_lote, l.peso, l.numero_caixa,\n"
              "         l.sequencial_produto, l.quantidade, l.peso_embalagem, 1, USER\n"
              "    FROM tavro_ven.item_pedido_lote l WHERE l.sequencial_item_pedido = " + std::to_string(kItem) + ";\n"
              "  DELETE FROM tavro_ven.item_pedido_lote WHERE sequencial_item_pedido = " + std::to_string(kItem) + ";\n"
              "END;");
  }
}

// Each transfer through the form is followed by its anchor. Two rounds are fixed because each one
// needs 5000 boxes rebuilt outside the timing.
BENCHMARK(LocalParaLocal)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(AncoraUpdate)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(LocalParaMaster)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(AncoraInsertDelete)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The reference is dropped before the file is removed, so that the connection no longer holds
  // the master's database when its file goes.
  installation().reset();
  std::filesystem::remove(masterFile());
  LibExit();
  return 0;
}
