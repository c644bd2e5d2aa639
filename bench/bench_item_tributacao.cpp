// The item editor's taxation on the demo's open purchase: one run of verifica_situacao with the
// flags of a goods-value change, one exit of the goods-value edit with a new value, and the same
// exit while the seven IBS/CBS release boxes are ticked (each unticked and computed again).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "module/entry/Exports.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/DBCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// The open purchase of the demo, with discount, expenses, freight and services.
constexpr int kNota = 6;

// Each benchmark makes its own Editor with a new in-memory database, so values changed by one do
// not reach the next. f is borrowed from the global, while the smart pointers own the rest.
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
    // The connection is handed over before the first form is created, since the forms' queries are
    // opened right after.
    DBSync(nullptr, db.get(), nullptr);
    F_NotasEntrada = new TF_NotasEntrada(Application);
    TQuery* nota = F_NotasEntrada->Q_Nota_Entrada;
    nota->Close();
    // Without the form's handlers, the query can be reopened with the SQL below and nothing else
    // happens around it.
    nota->BeforeOpen = nullptr;
    nota->AfterOpen = nullptr;
    // The left join keeps the invoice even when its supplier is not found, and NVL makes a missing
    // flag 0.
    nota->SQL().SetText(QStringLiteral(
        "SELECT N.*, NVL(F.LIMINAR_EXCLUIR_ICMS_BASE_PIS, 0) LIMINAR_EXCLUIR_ICMS_BASE_PIS\n"
        "  FROM TAVRO_MAT.NOTA_ENTRADA N LEFT JOIN TAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n"
        " WHERE N.SEQUENCIAL_NOTA_ENTRADA = ") + QString::number(kNota));
    nota->Open();
    item = std::make_unique<TQuery>();
    item->SetDatabaseName(QStringLiteral("Data_Base"));
    // With what the header brings beside the row for the reform's inputs.
    item->SQL().SetText(QStringLiteral(
        "SELECT V.*, V.NCM NCM_ITEM, V.SITUACAO_TRIBUTARIA_IBSCBS CST_IBS_CBS, E.UF UF_EMPRESA,\n"
        "       E.ID_CIDADE ID_CIDADE_EMPRESA, E.ID_CNAE ID_CNAE_EMPRESA, F.ID_ENTIDADE ENTIDADE_FORNECEDOR\n"
        "  FROM TAVRO_MAT.V_ITEM_ENTRADA V LEFT JOIN TAVRO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = V.EMPRESA_NOTA\n"
        "  LEFT JOIN TAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = V.FORNECEDOR_NOTA\n"
        " WHERE V.SEQUENCIAL_NOTA_ENTRADA = ") + QString::number(kNota));
    // Changes are held in memory and dropped by Cancel in the destructor, so the item in the
    // database stays as the demo made it.
    item->SetCachedUpdates(true);
    item->Open();
    ds = std::make_unique<TDataSource>();
    ds->SetDataSet(item.get());
    f = F_NotasEntradaDetalheItem;
    // The data source is already linked to the open query at this point, so the form's controls
    // get a current row at once.
    f->LigaDados(ds.get());
    f->MainTable = item.get();
    item->Edit();
    // Shown last, when the data is attached and the row is in edit state.
    f->Show();
  }
  // Undoes the constructor from the inside out: cancel the edit, close the form, detach it from
  // the query, then free the forms. Detaching must come before the members are destroyed, or the
  // form would keep pointers to them.
  ~Editor() {
    item->Cancel();
    f->Close();
    f->LigaDados(nullptr);
    f->MainTable = nullptr;
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }
  // Reads the field's current text from the item row, so a code changed by an earlier calculation
  // is seen by the next call.
  QString codigo(const char* campo) const { return item->FieldByName(QString::fromLatin1(campo))->AsString(); }
};

void VerificaSituacao(benchmark::State& state) {
  Editor e;
  // The three codes are read again in every pass and are part of the measured time. Of the flags,
  // only the first and the last are false.
  for (auto _ : state)
    e.f->verifica_situacao(e.codigo("CODIGO_SITUACAO_TRIBUTARIA"), e.codigo("SITUACAO_TRIBUTARIA_IPI"),
                           e.codigo("SITUACAO_TRIBUTARIA_PIS"), false, true, true, true, true, true, true, true, true,
                           true, false);
  state.counters["base_icms"] = e.item->FieldByName(QStringLiteral("BASE_CALCULO_ICMS"))->AsFloat();
}

void SaidaDoValorDaMercadoria(benchmark::State& state) {
  Editor e;
  TField* mercadoria = e.item->FieldByName(QStringLiteral("VALOR_MERCADORIA"));
  // The starting value is kept apart so that each pass works from it and the amounts do not grow
  // with the number of iterations.
  const double valor = mercadoria->AsFloat();
  int vez = 0;
  for (auto _ : state) {
    // Entry and exit handlers are called directly and as a pair, with the change between them, in
    // the order a user's edit would cause them.
    e.f->DBEdit14->OnEnter(e.f->DBEdit14);
    mercadoria->SetAsFloat(valor + (++vez % 2));  // changed each time: the six boxes and set A
    e.f->DBEdit14->OnExit(e.f->DBEdit14);
  }
  state.counters["valor_icms"] = e.item->FieldByName(QStringLiteral("VALOR_ICMS_NFE"))->AsFloat();
}

void SaidaDoValorDesmarcaLiberacoesIBSCBS(benchmark::State& state) {
  Editor e;
  TField* mercadoria = e.item->FieldByName(QStringLiteral("VALOR_MERCADORIA"));
  const double valor = mercadoria->AsFloat();
  // A reference to the tab owned by the item form, so it is valid only while e exists.
  const TAbaReformaTributaria& aba = *e.f->AbaReforma;
  int vez = 0;
  int desmarcadas = 0;
  for (auto _ : state) {
    // Ticking the boxes again only prepares the next pass, so the clock is stopped for it.
    state.PauseTiming();
    for (int i = 0; i < TAbaReformaTributaria::kPares; ++i) aba.Pares()[i].caixa->SetChecked(true);
    state.ResumeTiming();
    e.f->DBEdit14->OnEnter(e.f->DBEdit14);
    // Alternates between one above the original value and the original itself: from 100 it goes
    // 101, 100, 101, so the value differs from the last one each time.
    mercadoria->SetAsFloat(valor + (++vez % 2));
    e.f->DBEdit14->OnExit(e.f->DBEdit14);
    // Adds one for each box that the exit left unticked, summed over all the passes.
    for (int i = 0; i < TAbaReformaTributaria::kPares; ++i) desmarcadas += aba.Pares()[i].caixa->Checked() ? 0 : 1;
  }
  // The average per pass; it is 7 when all seven boxes were unticked every time, and lower if any
  // stayed ticked.
  state.counters["caixas_desmarcadas"] = double(desmarcadas) / double(state.iterations());
  state.counters["valor_cbs"] = e.item->FieldByName(QStringLiteral("VALOR_CBS"))->AsFloat();
}

BENCHMARK(VerificaSituacao)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(SaidaDoValorDaMercadoria)->Unit(benchmark::kMillisecond)->Iterations(50);
// Fixed counts make every run do the same number of edits, so the alternating value ends at the
// same amount each time.
BENCHMARK(SaidaDoValorDesmarcaLiberacoesIBSCBS)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  // Falls back to offscreen only when the environment names no platform, ahead of QApplication.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
