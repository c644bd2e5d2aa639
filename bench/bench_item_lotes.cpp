// The item editor's batch tab on an item of 2 000 batches: opening the tab (the list and its
// converted total), and posting one batch (written at once, the total read again).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "module/entry/Exports.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Serves both as the number of batches and as the item's quantity, so the batches add up to the
// item exactly.
constexpr int kLotes = 2000;
// The key under which the item is inserted, the batches refer to it and Editor finds it in the
// list.
constexpr int kItem = 860000;

// Built once and shared by both benchmarks, so the batch numbers that GravaUmLote writes may stay
// in the database for whatever runs after it.
std::shared_ptr<sqlengine::Connection>& installation() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    auto c = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*c);
    c->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    c->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // One unit of the product is one stock unit: 2 000 batches of 1 make the item's quantity.
    c->execute("UPDATE tavro_mat.material SET utiliza_lote_validade = 'S' WHERE codigo_material = 9");
    // The conversion factor of 1 is what makes a batch of 1 count as one stock unit in the total.
    c->execute("INSERT INTO tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, "
               "codigo_produto, descricao, fator_conversao) VALUES (960001, 9, 'UN', 'B9', 'Produto 9', 1)");
    c->execute("INSERT INTO tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, unidade_medida) VALUES (960001, 0, 'UN')");
    // With a unit price of 1, quantity and value are the same number: 2 000 units at 1 make 2 000.
    c->execute("INSERT INTO tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, id_item_nota, "
               "sequencial_material, codigo_material, codigo_almoxarifado, quantidade_conversao, quantidade_und, "
               "valor_unitario_item, valor_mercadoria, valor_total) VALUES (" + std::to_string(kItem) +
               ", 2, 960001, 9, 9, 1, " + std::to_string(kLotes) + ", " + std::to_string(kLotes) + ", 1, " +
               std::to_string(kLotes) + ", " + std::to_string(kLotes) + ")");
    // Expiry dates run from 30 to 329 days ahead and repeat every 300 batches: i = 299 gives 329
    // days and i = 300 gives 30 again.
    c->execute("BEGIN FOR i IN 1 .. " + std::to_string(kLotes) +
               " LOOP INSERT INTO tavro_mat.lote_validade (id_lote_validade, sequencial_item_entrada, "
               "sequencial_produto, quantidade, data_validade, numero_lote_fabrica) VALUES (960000 + i, " +
               std::to_string(kItem) + ", 960001, 1, SYSDATE + 30 + MOD(i, 300), 'L' || i); END LOOP; END;");
    DBSync(nullptr, c.get(), nullptr);
    return c;
  }();
  return db;
}

// The header's item list on the batch item, with the editor on it.
struct Editor {
  // The order matters: the database has to be ready before the forms are created, and the list
  // must be open and on the right row before the editor is given it.
  Editor() {
    installation();
    F_NotasEntrada = new TF_NotasEntrada(Application);
    header = std::make_unique<TF_NotasEntradaDetalhe>(Application);
    header->Q_Item_Entrada->Params()[0].SetAsInteger(2);
    header->Q_Item_Entrada->Open();
    // Invoice 2 can hold other items too, so the list is moved to the batch item by its key
    // instead of relying on the first row.
    header->Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), kItem);
    item().MainTable = header->Q_Item_Entrada;
    // The batch page is made active here because the benchmarks then call PageControl1Change
    // directly, as if the user had just switched to it.
    item().PageControl1->SetActivePage(item().TabSheet3);
    item().MontaAlteracaoLote();
  }
  ~Editor() {
    // The header goes before the main form, the reverse of their creation.
    header.reset();
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }
  // Dereferences a global without a null test, so it may be used only once the forms have been
  // created.
  static TF_NotasEntradaDetalheItem& item() { return *F_NotasEntradaDetalheItem; }
  std::unique_ptr<TF_NotasEntradaDetalhe> header;
};

void AbreAbaDeLotes(benchmark::State& state) {
  Editor e;
  // Calls the page-change handler itself, so a pass measures the work of opening the tab and not
  // the switching of pages.
  for (auto _ : state) e.item().PageControl1Change(e.item().PageControl1);
  state.counters["lotes"] = e.item().Q_LoteValidade->RecordCount();
  // With 2 000 batches of 1 at factor 1, the total expected here is 2 000, the same as the row
  // count.
  state.counters["total"] = e.item().Q_TotalLote->Fields()[0]->AsFloat();
}

void GravaUmLote(benchmark::State& state) {
  Editor e;
  TF_NotasEntradaDetalheItem& f = e.item();
  // Opens the tab once, untimed, so that the batch list is ready to be edited in the loop.
  f.PageControl1Change(f.PageControl1);
  TQuery& lotes = *f.Q_LoteValidade;
  int n = 0;
  for (auto _ : state) {
    lotes.Edit();
    // The counter gives G1, G2, G3 and so on, so each post carries a value that differs from the
    // one before.
    lotes.FieldByName(QStringLiteral("NUMERO_LOTE_FABRICA"))->SetAsString(QStringLiteral("G%1").arg(++n));
    lotes.Post();
  }
  // The loop changes only the batch number, never a quantity, so the total should be the same as
  // before the posts.
  state.counters["total"] = f.Q_TotalLote->Fields()[0]->AsFloat();
}

BENCHMARK(AbreAbaDeLotes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GravaUmLote)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // Uses the environment's platform when there is one, else offscreen; QApplication reads it on
  // the next line.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
