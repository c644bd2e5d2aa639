// The remittance note of an item of the demo's storage-return purchase, looked up when its edit
// is left, over 100 000 outgoing invoices of every customer and order category.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "module/entry/Exports.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/DBCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Number of outgoing invoices added, each with one product row, so the loop makes twice as many
// inserts.
constexpr int kNotas = 100000;

// Returns the first column of the first row as a number, or 0 when the query finds no row.
double Um(sqlengine::Connection& db, const std::string& sql) {
  auto cur = db.query(sql);
  return cur->next() ? cur->value(0).asDouble() : 0;
}

// Owns the database, the item query and the data source; f only borrows the global item form.
// Members are destroyed in reverse order, so the data source goes before the query it points to.
struct Editor {
  std::shared_ptr<sqlengine::Connection> db;
  std::unique_ptr<TQuery> item;
  std::unique_ptr<TDataSource> ds;
  TF_NotasEntradaDetalheItem* f = nullptr;

  Editor() {
    db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*db);
    db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The purchase is known by its printed number, and this finds the internal key that the two
    // queries below filter on.
    const int nota = int(Um(*db, "select sequencial_nota_entrada from tavro_mat.nota_entrada where nota_entrada = 880002"));
    // Outgoing invoices to every customer, a tenth of them storage remittances, each with one
    // product; the demo's own remittances stay among them.
    const double primeira = Um(*db, "select max(sequencial_nota_saida) + 1 from tavro_mat.nota_saida");
    // Used as a modulus to give customer codes 1 to this count, so it must not be 0 and the demo's
    // codes should run from 1 without gaps. The highest product key is used the same way.
    const double clientes = Um(*db, "select count(*) from tavro_fin.cliente");
    const double produtos = Um(*db, "select max(sequencial_produto) from tavro_ven.produto");
    const double remessa = Um(*db, "select min(sequencial_categoria_pedido) from tavro_ven.categoria_pedido "
                                   "where remessa_armazenagem = 1");
    // NVL treats an empty flag as 0, so categories without a value count as ordinary ones.
    const double venda = Um(*db, "select min(sequencial_categoria_pedido) from tavro_ven.categoria_pedido "
                                 "where nvl(remessa_armazenagem, 0) = 0");
    // A single transaction around the whole fill avoids a commit for each invoice.
    db->startTransaction();
    for (int i = 0; i < kNotas; ++i) {
      sqlengine::Binds b;
      b.set("K", sqlengine::Value::number(primeira + i));
      b.set("N", sqlengine::Value::integer(100000 + i));
      b.set("C", sqlengine::Value::integer(1 + i % int(clientes)));
      // Every tenth invoice is a storage remittance: i = 30 takes that category, while i = 25
      // takes the other one.
      b.set("P", sqlengine::Value::number(i % 10 == 0 ? remessa : venda));
      b.set("R", sqlengine::Value::integer(1 + i % int(produtos)));
      db->execute("insert into tavro_mat.nota_saida (sequencial_nota_saida, nota_saida, codigo_cliente, situacao, "
                  "sequencial_categoria_pedido, data_saida) values (:k, :n, :c, 'I', :p, sysdate)",
                  b);
      // The key :k is bound twice, so the item row has the same id as the invoice it belongs to.
      db->execute("insert into tavro_ven.item_saida_produto (id_item_saida_produto, sequencial_nota_saida, "
                  "sequencial_produto) values (:k, :k, :r)",
                  b);
    }
    db->commit();
    DBSync(nullptr, db.get(), nullptr);
    F_NotasEntrada = new TF_NotasEntrada(Application);
    TQuery* n = F_NotasEntrada->Q_Nota_Entrada;
    n->Close();
    // The form's own handlers are removed before the query is given new SQL, so that reopening it
    // does not run them.
    n->BeforeOpen = nullptr;
    n->AfterOpen = nullptr;
    n->SQL().SetText(QStringLiteral("SELECT N.* FROM TAVRO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = ") +
                     QString::number(nota));
    n->Open();
    item = std::make_unique<TQuery>();
    item->SetDatabaseName(QStringLiteral("Data_Base"));
    item->SQL().SetText(QStringLiteral("SELECT V.*, V.NCM NCM_ITEM FROM TAVRO_MAT.V_ITEM_ENTRADA V\n"
                                       " WHERE V.SEQUENCIAL_NOTA_ENTRADA = ") + QString::number(nota));
    // With cached updates the edits stay in memory, and cancelling them at the end leaves the
    // stored item as it was.
    item->SetCachedUpdates(true);
    item->Open();
    ds = std::make_unique<TDataSource>();
    ds->SetDataSet(item.get());
    f = F_NotasEntradaDetalheItem;
    f->LigaDados(ds.get());
    f->MainTable = item.get();
    // The row must be in edit state, because the benchmark writes to one of its fields directly.
    item->Edit();
  }
  // The form is detached from the data source and the query here, because both are destroyed right
  // after this body ends. The edit is cancelled first, while everything is still connected.
  ~Editor() {
    item->Cancel();
    f->LigaDados(nullptr);
    f->MainTable = nullptr;
    // Deleting a null pointer does nothing, so this holds whether or not a header form exists.
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }
};

void SaidaDaNotaRemessa(benchmark::State& state) {
  Editor e;
  TField* numero = e.item->FieldByName(QStringLiteral("NOTA_REMESSA"));
  for (auto _ : state) {
    // Written again in each pass so that every lookup starts from the same number. The added
    // invoices are numbered from 100000 to 199999, so 7702 can only match notes of the demo
    // itself.
    numero->SetAsInteger(7702);  // two qualifying notes of this number
    e.f->edtNotaRemessaExit(e.f->edtNotaRemessa);
  }
  // Shows the key of the note that the lookup left on the item after the last pass.
  state.counters["nota"] = e.item->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsFloat();
}

BENCHMARK(SaidaDaNotaRemessa)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  // An existing platform setting wins over offscreen, and must be in place before QApplication is
  // built.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
