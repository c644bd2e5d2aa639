// The customer-return lines' tab: the header's return-line list of a return invoice of 2 000
// lines (every column, the joins to product, material, sales invoice and codes, and formats).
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

// Sets how many return lines are inserted. The counter "linhas" can be compared with it.
constexpr int kLinhas = 2000;

// The demo's first return invoice with a returned sales invoice, its lines made 2 000.
int64_t& notaDevolucao() {
  // Stays 0 until installation() has filled it, so read it only after that call.
  static int64_t nota = 0;
  return nota;
}

// The static's initialiser runs once. It also sets notaDevolucao(), so the connection and the
// invoice number belong together.
std::shared_ptr<sqlengine::Connection>& installation() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    auto c = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*c);
    c->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    c->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The sales invoice must be present because the lines inserted below take their product from
    // its items.
    auto q = c->query(
        "select min(dn.id_devolucao_cliente_nota) from tavro_ven.devolucao_cliente_nota dn "
        " where dn.sequencial_nota_saida is not null");
    q->next();
    const std::string dn = std::to_string(q->value(0).asInt());
    // The tab is opened by incoming invoice, not by return note, so the note is followed through
    // its return to sequencial_nota_entrada.
    auto n = c->query("select d.sequencial_nota_entrada from tavro_ven.devolucao_cliente d, tavro_ven.devolucao_cliente_nota dn "
                      "where dn.id_devolucao_cliente = d.id_devolucao_cliente and dn.id_devolucao_cliente_nota = " + dn);
    n->next();
    notaDevolucao() = n->value(0).asInt();
    // The demo's own lines of this note go first, which leaves it with exactly kLinhas lines after
    // the loop.
    c->execute("delete tavro_ven.devolucao_cliente_item where id_devolucao_cliente_nota = " + dn);
    // MIN without GROUP BY yields exactly one row, however many items the sales invoice has, so
    // each turn of the loop adds one line. For i = 4 that is id 900004, quantity 4 and weight 10.
    c->execute("BEGIN FOR i IN 1 .. " + std::to_string(kLinhas) +
               " LOOP INSERT INTO tavro_ven.devolucao_cliente_item (id_devolucao_cliente_item, id_devolucao_cliente_nota, "
               "sequencial_produto, quantidade, peso, valor_unitario, codigo_natureza_operacao, situacao_tributaria_icms, "
               "aliquota_icms_nfe, situacao_tributaria_ipi, situacao_tributaria_pis, situacao_tributaria_cofins, "
               "codigo_base_credito, codigo_tipo_credito) SELECT 900000 + i, " + dn +
               ", MIN(ip.sequencial_produto), i, i * 2.5, 18.9, '1.202', '000', 12, '03', '50', '50', 1, 102 "
               "FROM tavro_ven.item_saida_produto ip, tavro_ven.devolucao_cliente_nota dn "
               "WHERE dn.id_devolucao_cliente_nota = " + dn +
               " AND ip.sequencial_nota_saida = dn.sequencial_nota_saida; END LOOP; END;");
    DBSync(nullptr, c.get(), nullptr);
    return c;
  }();
  return db;
}

void AbaDevolucao(benchmark::State& state) {
  installation();
  // The main form is created before the header and freed after it. Both are built outside the
  // loop, so only opening the list is timed.
  F_NotasEntrada = new TF_NotasEntrada(Application);
  auto header = std::make_unique<TF_NotasEntradaDetalhe>(Application);
  int rows = 0;
  for (auto _ : state) {
    header->AbreItensDevolucao(Variant(static_cast<int>(notaDevolucao())));
    // A count below kLinhas would mean that the joins dropped some of the inserted lines.
    rows = header->Q_Item_Devolucao->RecordCount();
  }
  state.counters["linhas"] = rows;
  header.reset();
  delete F_NotasEntrada;
  // The global is cleared after the delete so that it does not keep pointing at a freed form.
  F_NotasEntrada = nullptr;
}

BENCHMARK(AbaDevolucao)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // A platform already set in the environment is kept; offscreen is used only when the variable is
  // empty or missing. It must be settled before QApplication is built.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Runs after the benchmark has freed its forms, with the application object still alive.
  LibExit();
  return 0;
}
