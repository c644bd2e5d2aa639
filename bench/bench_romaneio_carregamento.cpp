// The loading report of 50 romaneios of 40 orders of 10 items each: laid out (statements,
// stock calculation, summaries and pages), against running its statements and walking their
// rows alone; and the dot-matrix run of the same to a file, against writing the same lines
// with QTextStream.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/printing/U_RDprint.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Adds generated loads to the demo database, opens the shipping report screen on them and times
// its paged and dot-matrix outputs beside two bare baselines. instalacao() prepares the database
// and a temporary folder once. tela() creates a new screen for each benchmark call, selects the
// generated loads and makes one complete run. The benchmarks read TextoSQL and the printed text
// pages from that screen, so tela() has to finish first.
constexpr int kRomaneios = 50, kPedidos = 40, kItens = 10;

struct Instalacao {
  std::shared_ptr<sqlengine::Connection> db;
  QTemporaryDir pasta;
};

// Creates 50 loads, 2,000 orders and 20,000 items in one transaction. Loads are numbered from
// 500000, orders from 5000001 and items from 50000001, the last two because their counters are
// raised before use.
void geraRomaneios(sqlengine::Connection& db) {
  using sqlengine::Value;
  auto hoje = db.query("SELECT TRUNC(SYSDATE), (SELECT MIN(CODIGO_CLIENTE) FROM TAVRO_FIN.CLIENTE) FROM DUAL");
  hoje->next();
  const double dia = hoje->value(0).asDouble();
  const int64_t cliente = hoje->value(1).asInt();
  db.startTransaction();
  int64_t pedido = 5000000, item = 50000000;
  for (int r = 0; r < kRomaneios; ++r) {
    sqlengine::Binds b;
    b.set("R", Value::integer(500000 + r));
    // Adding half a day to the truncated date gives noon today.
    b.set("D", Value::date(dia + 0.5));
    db.execute("INSERT INTO TAVRO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, DATA, OBSERVACOES, "
               "ID_REGIAO_VENDA) VALUES (:R, 1, :D, :D, 'Carga de teste', 1)",
               b);
    for (int p = 0; p < kPedidos; ++p) {
      ++pedido;
      sqlengine::Binds bp;
      bp.set("P", Value::integer(pedido));
      bp.set("R", Value::integer(500000 + r));
      bp.set("O", Value::integer(p + 1));
      bp.set("C", Value::integer(cliente));
      db.execute("INSERT INTO TAVRO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO, CODIGO_CLIENTE, "
                 "SEQUENCIAL_ROMANEIO, ORDEM_CARREGAMENTO, SITUACAO, CODIGO_REPRESENTANTE) VALUES (:P, 1, :P, :C, :R, :O, "
                 "'A', 9701)",
                 bp);
      for (int i = 0; i < kItens; ++i) {
        sqlengine::Binds bi;
        bi.set("I", Value::integer(++item));
        bi.set("P", Value::integer(pedido));
        // Ten items share eight products, so items 8 and 9 repeat products 97001 and 97002. They
        // also repeat the packing type of items 0 and 1, because that alternates between 1 and 2.
        bi.set("PR", Value::integer(97001 + (i % 8)));
        // Quantities run from 1 to 10 and the statement derives the weight from them: the last
        // item has quantity 10 and weight 120.
        bi.set("Q", Value::number(1 + i));
        bi.set("E", Value::integer(1 + i % 2));
        db.execute("INSERT INTO TAVRO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                   "ID_TIPO_EMBALAGEM, QUANTIDADE, PESO, EXPEDIDO) VALUES (:I, :P, :PR, :E, :Q, :Q * 12, 0)",
                   bi);
      }
    }
  }
  db.commit();
}

Instalacao& instalacao() {
  static Instalacao inst = [] {
    Instalacao i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    geraRomaneios(*i.db);
    DBSync(nullptr, i.db.get(), nullptr);
    return i;
  }();
  return inst;
}

// The screen with the 50 romaneios selected, as the user leaves it before a run.
std::unique_ptr<TF_Rel_Expedicao> tela() {
  auto f = std::make_unique<TF_Rel_Expedicao>(nullptr);
  f->carregaFShow(nullptr);
  f->CheckBox2->SetChecked(true);
  f->b_executa->Click();
  // Selects by key, so loads numbered below 500000 stay out of the report.
  for (f->Q_Romaneio->First(); !f->Q_Romaneio->Eof(); f->Q_Romaneio->Next())
    if (f->Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger() >= 500000)
      f->DBGrid1->SelectedRows()->SetCurrentRowSelected(true);
  // One dot-matrix run to a file leaves the selection under IN-list key 0, as a run does.
  f->RDprint1->Preview = false;
  // The printer device is pointed at a file in the temporary folder, which must happen before the
  // click that prints.
  instalacao().db->execute("UPDATE TAVRO.CONFIG_TAVRO SET DISPOSITIVO_MATRICIAL = '" +
                           instalacao().pasta.filePath(QStringLiteral("bench.prn")).toStdString() + "'");
  f->SpeedButton1->Click();
  return f;
}

void RelatorioDisposto(benchmark::State& state) {
  instalacao();
  auto f = tela();
  int paginas = 0;
  for (auto _ : state) {
    f->Q_Relatorio->Close();
    // The line break keeps the clause apart from the end of TextoSQL. The sort brings the rows of
    // a load together, then those of one loading place and packing type.
    f->Q_Relatorio->SQL().SetText(f->TextoSQL + QStringLiteral("\nOrder By Sequencial_Romaneio, local_embarque, "
                                                               "tipo_embalagem, ordem_carregamento, sequencial_pedido"));
    f->Q_Relatorio->Open();
    paginas = f->MontaRelatorio().PageCount();
  }
  state.counters["pages"] = paginas;
  // Worked out from the constants, 50 * 40 * 10 = 20,000, not counted from the result.
  state.counters["rows"] = kRomaneios * kPedidos * kItens;
}

// The anchor: the report statement's rows walked once, without summaries or pages.
void AncoraConsultas(benchmark::State& state) {
  instalacao();
  auto f = tela();
  for (auto _ : state) {
    f->Q_Relatorio->Close();
    // This text has no ORDER BY, so the gap between this anchor and RelatorioDisposto includes the
    // cost of sorting.
    f->Q_Relatorio->SQL().SetText(f->TextoSQL);
    f->Q_Relatorio->Open();
    int n = 0;
    for (; !f->Q_Relatorio->Eof(); f->Q_Relatorio->Next()) ++n;
    benchmark::DoNotOptimize(n);
  }
}

void Matricial(benchmark::State& state) {
  Instalacao& inst = instalacao();
  auto f = tela();
  (void)inst;
  // tela() has already turned the preview off and set the output file, so the click can be
  // repeated without further setup.
  for (auto _ : state) f->SpeedButton1->Click();
  state.counters["pages"] = f->RDprint1->Texto().PageCount();
}

// The anchor: the same text lines written with QTextStream.
void AncoraQTextStream(benchmark::State& state) {
  Instalacao& inst = instalacao();
  auto f = tela();
  const rpt::TextPrinter& t = f->RDprint1->Texto();
  QStringList linhas;
  // Lines are collected before timing starts, with a form feed entry closing each page, so the
  // loop measures writing alone.
  for (int p = 0; p < t.PageCount(); ++p) linhas << t.PageLines(p) << QStringLiteral("\f");
  for (auto _ : state) {
    QFile file(inst.pasta.filePath(QStringLiteral("anchor.txt")));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Declared after file and therefore destroyed first, which flushes the buffered text while the
    // file is still open.
    QTextStream out(&file);
    for (const QString& l : linhas) out << l << "\r\n";
  }
}

BENCHMARK(AncoraConsultas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RelatorioDisposto)->Unit(benchmark::kMillisecond)->Iterations(3);
// Without a fixed count the library may call the function several times while choosing one, and
// each call builds a new screen through tela(). The other three are limited to 3 iterations.
BENCHMARK(AncoraQTextStream)->Unit(benchmark::kMillisecond);
BENCHMARK(Matricial)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Runs before app is destroyed; the static installation still holds the connection at this
  // point.
  LibExit();
  return 0;
}
