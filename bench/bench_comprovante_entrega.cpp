// The delivery receipt both managers print. Receipts of a romaneio of 300 NF-e of 27 items
// laid out; anchor: the same item rows read by one statement and walked. Receipts of 50 NF-e
// of 27 items laid out and written as one PDF.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "module/edoc_control/impressao/U_eDocComprovanteEntrega.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Sets the cost of laying out delivery receipts against that of reading their item rows. Banco
// builds one in-memory database on first use and hands it to DBSync; Selecionar then fills list 1
// of note ids, which the anchor's statement reads as CHAVE = 1. The benchmarks share that database
// and list, so each calls Selecionar before its timed loop to set its own number of notes.
constexpr int kNotas = 300, kItens = 27;

// The demo database with a romaneio of 300 NF-e of 27 items, each with its exit invoice.
std::shared_ptr<sqlengine::Connection> Banco() {
  // Initialised once, on the first call, which comes from Selecionar and so outside the timed
  // loops. The static also keeps the connection alive for the rest of the run, as DBSync receives
  // a bare pointer.
  static std::shared_ptr<sqlengine::Connection> db = [] {
    auto d = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*d);
    d->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // One transaction holds all 8 700 inserts (300 notes of 1 + 1 + 27 rows), which spares a
    // commit per row.
    d->startTransaction();
    for (int n = 0; n < kNotas; ++n) {
      // The note and its exit invoice share this id, 760000 to 760299; Selecionar counts from the
      // same base, so the two must change together.
      const std::string id = std::to_string(760000 + n);
      d->execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, "
                 "numero_documento, nome_dest, cnpj_cpf_dest, id_entidade_dest, data_emissao, situacao, forma_emissao, "
                 "sequencial_romaneio) values (" +
                 id + ", 2, 1, '1', " + std::to_string(60000 + n) +
                 ", 'Cliente', '11222333000181', 720001, sysdate, 'A', 1, 7201)");
      d->execute("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, data_emissao, "
                 "situacao, id_nota_fiscal, origem) values (" +
                 id + ", 2, " + std::to_string(60000 + n) + ", '1', sysdate, 'I', " + id + ", 'A')");
      // Each note has a block of 100 item ids: item 27 of note 299 gets 76029927. More than 100
      // items a note would run into the next note's block.
      for (int i = 1; i <= kItens; ++i)
        d->execute("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, "
                   "unidade_comercial, quantidade_comercial, valor_unitario_comercial, valor_total) values (" +
                   std::to_string(76000000 + n * 100 + i) + ", " + id + ", " + std::to_string(i) + ", 'P" +
                   std::to_string(i) + "', 'Corte " + std::to_string(i) + "', '" + (i % 2 ? "KG" : "CX") +
                   "', 10, 12.5, 125)");
    }
    d->commit();
    DBSync(nullptr, d.get(), nullptr);
    return d;
  }();
  return db;
}

// Selects the first `notas` notes; beyond kNotas the ids would match no note. Banco comes first
// because the list calls take no connection of their own. Clearing the list matters when 50 notes
// are chosen after 300, or the other 250 would stay selected.
void Selecionar(int notas) {
  Banco();
  LimpaClausulaIn(1);
  for (int n = 0; n < notas; ++n) InsereClausulaIn(1, 760000 + n);
}

void Receipts300Of27LaidOut(benchmark::State& state) {
  Selecionar(kNotas);
  edocimp::ComprovanteEntrega recibo;
  int paginas = 0;
  // The receipts are laid out anew in every pass; the page count of the last one is reported, so a
  // run that laid out too little shows in the table.
  for (auto _ : state) paginas = recibo.montar(13).PageCount();
  state.counters["pages"] = paginas;
}
BENCHMARK(Receipts300Of27LaidOut)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same item rows, every column the receipt's lines print, read by one statement and walked.
void AnchorItemRowsOneStatement300(benchmark::State& state) {
  Selecionar(kNotas);
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT I.ID_NOTA_FISCAL, I.NUMERO_ITEM, I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE_COMERCIAL, I.QUANTIDADE_COMERCIAL,\n"
      "       I.VALOR_UNITARIO_COMERCIAL, NVL(I.VALOR_ICMS_ST, 0) VALOR_ICMS_ST\n"
      "  FROM TAVRO_NFE.ITEM_NOTA I\n"
      " WHERE I.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
      " ORDER BY I.ID_NOTA_FISCAL, I.NUMERO_ITEM"));
  int linhas = 0;
  for (auto _ : state) {
    // The previous pass's result is closed first, so every timing includes opening the query as
    // well as walking it.
    q.Close();
    q.Open();
    // Restarted in each pass, so the counter shows the rows of one walk: 300 notes of 27 items
    // give 8 100.
    linhas = 0;
    double total = 0;
    for (q.First(); !q.Eof(); q.Next()) {
      ++linhas;
      benchmark::DoNotOptimize(q.Fields()[2]->AsString());
      benchmark::DoNotOptimize(q.Fields()[3]->AsString());
      // Indexes follow the select list from 0: 5 is the quantity, 6 the unit price, 7 the ICMS ST.
      // Quantity and price give 10 x 12.5 = 125 a row. Reordering the columns means changing these
      // numbers.
      total += q.Fields()[5]->AsFloat() * q.Fields()[6]->AsFloat() + q.Fields()[7]->AsFloat();
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["rows"] = linhas;
}
BENCHMARK(AnchorItemRowsOneStatement300)->Unit(benchmark::kMillisecond)->Iterations(3);

void Receipts50Of27ToPdf(benchmark::State& state) {
  Selecionar(50);
  edocimp::ComprovanteEntrega recibo;
  QTemporaryDir pasta;
  int paginas = 0;
  for (auto _ : state) {
    // The layout is inside the timing too, so the result is the whole way from the database to the
    // file.
    const rpt::Document doc = recibo.montar(13);
    paginas = doc.PageCount();
    // The name is the same in every pass, so the folder does not collect one PDF per iteration.
    rpt::SavePdf(doc, QDir(pasta.path()).filePath(QStringLiteral("comprovantes.pdf")));
  }
  state.counters["pages"] = paginas;
}
BENCHMARK(Receipts50Of27ToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Has to precede the QApplication, which chooses its platform when constructed; a value given by
  // the caller is written back unchanged.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Called while the QApplication still exists, since `app` is destroyed when main returns.
  LibExit();
  return 0;
}
