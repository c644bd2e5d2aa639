// The goods item editor's data: the header's item list of an invoice of 2 000 items (every
// column, joins and formats), and the material search over 50 000 materials with the blocked
// check of the rows a dialog shows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "module/entry/Exports.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Number of items added to invoice 2, on top of those the demo may already have there.
constexpr int kItems = 2000;
// Number of materials added for the search; a tenth of them are marked as blocked.
constexpr int kMaterials = 50000;

// Both benchmarks share this one database. Whichever runs first builds it, before its timed loop
// starts.
std::shared_ptr<sqlengine::Connection>& installation() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    auto c = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*c);
    c->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    c->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // Each turn writes the item_nota row first and then the item_entrada row that refers to it,
    // both with id 800000 + i. MOD(i, 12) + 1 spreads the items over materials 1 to 12: i = 12
    // gives 1 and i = 13 gives 2. For i = 10 the quantity is 10 and the value 15.
    c->execute("BEGIN FOR i IN 1 .. " + std::to_string(kItems) +
               " LOOP INSERT INTO tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, unidade_medida) VALUES "
               "(800000 + i, 0, 'UN'); INSERT INTO tavro_mat.item_entrada (sequencial_item_entrada, "
               "sequencial_nota_entrada, id_item_nota, codigo_material, codigo_almoxarifado, quantidade_conversao, "
               "quantidade_und, valor_unitario_item, valor_mercadoria, valor_total) VALUES (800000 + i, 2, 800000 + i, "
               "MOD(i, 12) + 1, 1, i, i, 1.5, i * 1.5, i * 1.5); END LOOP; END;");
    // DECODE turns a remainder of 0 into 1, so every tenth material is blocked: i = 20 is, i = 21
    // is not.
    c->execute("BEGIN FOR i IN 1 .. " + std::to_string(kMaterials) +
               " LOOP INSERT INTO tavro_mat.material (sequencial_material, codigo_material, nome_material, "
               "codigo_unidade_medida, bloqueado) VALUES (700000 + i, 700000 + i, 'Material de consumo ' || i, 'UN', "
               "DECODE(MOD(i, 10), 0, 1, 0)); END LOOP; END;");
    DBSync(nullptr, c.get(), nullptr);
    return c;
  }();
  return db;
}

void ListaDeItens(benchmark::State& state) {
  installation();
  F_NotasEntrada = new TF_NotasEntrada(Application);
  auto header = std::make_unique<TF_NotasEntradaDetalhe>(Application);
  int rows = 0;
  for (auto _ : state) {
    // Closed first so that each pass runs the query again. Parameter 2 is the invoice that
    // installation() put the items on.
    header->Q_Item_Entrada->Close();
    header->Q_Item_Entrada->Params()[0].SetAsInteger(2);
    header->Q_Item_Entrada->Open();
    rows = header->Q_Item_Entrada->RecordCount();
  }
  state.counters["itens"] = rows;
  // The header is freed before the main form, the reverse of the order in which they were made.
  header.reset();
  delete F_NotasEntrada;
  F_NotasEntrada = nullptr;
}

void PesquisaDeMateriais(benchmark::State& state) {
  installation();
  TQuery lista;
  lista.SetDatabaseName(QStringLiteral("Data_Base"));
  // The outer join keeps materials without a supplier code, and NVL then counts them as supplier
  // 2, so only rows of other suppliers are dropped. Of the added names, the filter matches those
  // whose number starts with 4: 1 + 10 + 100 + 1 000 + 10 000 = 11 111 of the 50 000.
  lista.SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6775*/ * FROM (SELECT M.NOME_MATERIAL \"Nome\", M.CODIGO_MATERIAL \"Código\",\n"
      "       MF.CODIGO_MATERIAL_FORNECEDOR \"Código Fornecedor\"\n"
      "  FROM TAVRO_MAT.MATERIAL M, TAVRO_MAT.MATERIAL_FORNECEDOR MF\n"
      " WHERE MF.CODIGO_MATERIAL(+) = M.CODIGO_MATERIAL\n"
      "   AND NVL(MF.CODIGO_FORNECEDOR, 2) = 2)\n"
      "WHERE Upper(\"Nome\") LIKE '%CONSUMO 4%'"));
  TQuery bloqueado;
  bloqueado.SetDatabaseName(QStringLiteral("Data_Base"));
  bloqueado.SQL().SetText(
      QStringLiteral("SELECT /*PRG# 6775*/ TAVRO.VERIFICA_BLOQUEIO( :CODIGO_MATERIAL, 'M' ) BLOQUEADO FROM DUAL"));
  int rows = 0;
  for (auto _ : state) {
    lista.Close();
    lista.Open();
    rows = lista.RecordCount();
    lista.First();
    // Stops at 30 rows, or sooner when the search found fewer.
    for (int i = 0; i < 30 && !lista.Eof(); ++i, lista.Next()) {  // the rows a dialog shows
      bloqueado.Close();
      // Field 1 is the second column of the search, the material code, so the order of the columns
      // in that SELECT matters here.
      bloqueado.ParamByName(QStringLiteral("CODIGO_MATERIAL")).SetValue(lista.Fields()[1]->Value());
      bloqueado.Open();
      // Uses the value read, so that the compiler cannot drop the call as having no effect.
      benchmark::DoNotOptimize(bloqueado.Fields()[0]->AsString());
    }
  }
  state.counters["materiais"] = rows;
}

BENCHMARK(ListaDeItens)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PesquisaDeMateriais)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Keeps a platform given in the environment and falls back to offscreen, before QApplication
  // reads the setting.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
