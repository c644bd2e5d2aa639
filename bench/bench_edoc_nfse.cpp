// A lot of 50 RPS of Birigui's layout, 20 service items and two titles each, built from the
// database (print data, header, titles, items) into the lot text the document server takes.
// Time and peak memory. Anchor: the same rows (NF-e, outgoing invoice, items, titles) read by
// native SQLite, every column as text.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "module/edoc_control/tx2/U_TX2NFSe.h"
#include "module/entry/Exports.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Copies one service note of the demo into 50, with their invoices, items and title links, and
// then reads them in two ways. The first benchmark has the RPS builder fetch and format each note
// and joins the results into one lot text. The second runs prepared statements straight on the
// connection's SQLite handle and touches every column. Both use the one database that banco()
// fills on its first call, and the consecutive ids from kPrimeiro are what links the seeding to
// the loops.
constexpr int kRPS = 50, kItens = 20, kPrimeiro = 800001;

// Writes the column part of an "insert ... select" that clones a row without naming its columns.
// troca returns the SQL for a column to change, or an empty string to keep the source's value.
// With 800001 for ID_NOTA_FISCAL the result starts "(ID_NOTA_FISCAL, ...) select 800001, ...". The
// caller appends the from and where. Replacements go in as SQL text, so a string would need its
// own quotes.
std::string Colunas(sqlite3* h, const std::string& tabela, const std::function<std::string(const std::string&)>& troca) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(h, ("PRAGMA table_info(\"" + tabela + "\")").c_str(), -1, &s, nullptr);
  std::string nomes, valores;
  while (sqlite3_step(s) == SQLITE_ROW) {
    // Column 1 of table_info is the name. SQLite's pointer lasts only until the next step, so the
    // text is copied.
    const std::string nome = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    nomes += (nomes.empty() ? "" : ", ") + nome;
    const std::string t = troca(nome);
    valores += (valores.empty() ? "" : ", ") + (t.empty() ? nome : t);
  }
  sqlite3_finalize(s);
  return "(" + nomes + ") select " + valores;
}

std::shared_ptr<sqlengine::Connection>& banco() {
  static std::shared_ptr<sqlengine::Connection> db = [] {
    auto d = std::shared_ptr<sqlengine::Connection>(suite::database::openDatabase(":memory:", true));
    suite::database::fillDemo(*d);
    d->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    sqlite3* h = d->handle();
    // For queries known to give a row; it reads the first value without testing next().
    auto um = [&](const std::string& sql) {
      auto c = d->query(sql);
      c->next();
      return c->value(0).asText();
    };
    const std::string modelo = um("select id_nota_fiscal from tavro_nfe.nota_fiscal where especie = 'NFSE' and "
                                  "numero_documento = 6711");
    const std::string saida = um("select sequencial_nota_saida from tavro_mat.nota_saida where id_nota_fiscal = " + modelo);
    d->startTransaction();
    for (int n = 0; n < kRPS; ++n) {
      const std::string id = std::to_string(kPrimeiro + n), ns = std::to_string(kPrimeiro + n);
      // The names compared here must be in the case table_info reports. A name that does not match
      // is not replaced, and the copy would keep the model's value.
      d->execute("insert into tavro_nfe.nota_fiscal " + Colunas(h, "TAVRO_NFE.NOTA_FISCAL", [&](const std::string& c) -> std::string {
                   if (c == "ID_NOTA_FISCAL") return id;
                   if (c == "NUMERO_DOCUMENTO") return std::to_string(70000 + n);
                   return {};
                 }) + " from tavro_nfe.nota_fiscal where id_nota_fiscal = " + modelo);
      d->execute("insert into tavro_mat.nota_saida " + Colunas(h, "TAVRO_MAT.NOTA_SAIDA", [&](const std::string& c) -> std::string {
                   if (c == "SEQUENCIAL_NOTA_SAIDA") return ns;
                   if (c == "ID_NOTA_FISCAL") return id;
                   return {};
                 }) + " from tavro_mat.nota_saida where sequencial_nota_saida = " + saida);
      // Twenty clones of the model's first item, differing in id, invoice and sequence. The id is
      // the invoice number times 100 plus k, so 800001 has 80000100 to 80000119 and 800002 starts
      // at 80000200; more than 100 items would run into the next invoice.
      for (int k = 0; k < kItens; ++k)
        d->execute("insert into tavro_mat.item_saida_servico " +
                   Colunas(h, "TAVRO_MAT.ITEM_SAIDA_SERVICO", [&](const std::string& c) -> std::string {
                     if (c == "SEQUENCIAL_ITEM_SAIDA_SERVICO") return std::to_string((kPrimeiro + n) * 100 + k);
                     if (c == "SEQUENCIAL_NOTA_SAIDA") return ns;
                     if (c == "SEQUENCIA") return std::to_string(k + 1);
                     return {};
                   }) +
                   " from tavro_mat.item_saida_servico where sequencial_item_saida_servico = (select min("
                   "sequencial_item_saida_servico) from tavro_mat.item_saida_servico where sequencial_nota_saida = " +
                   saida + ")");
      // The titles themselves are not copied: each new invoice is linked to those of the model, so
      // the 50 notes share them.
      d->execute("insert into tavro_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida) "
                 "select sequencial_titulo_receber, " + ns + " from tavro_fin.relacionamento_titulo_receber "
                 "where sequencial_nota_saida = " + saida);
    }
    d->commit();
    DBSync(nullptr, d.get(), nullptr);
    return d;
  }();
  return db;
}

void LoteRPSBirigui50(benchmark::State& state) {
  banco();
  edoc::tx2::TFonteNFSeBanco fonte;
  edoc::tx2::TOpcoesRPS opcoes;
  // Goes together with kCidadeBirigui below: one sets the layout of each RPS, the other that of
  // the lot around them.
  opcoes.birigui = true;
  std::size_t tamanho = 0;
  for (auto _ : state) {
    std::vector<QStringList> rps;
    rps.reserve(kRPS);
    for (int n = 0; n < kRPS; ++n) rps.push_back(edoc::tx2::gerarRPS(kPrimeiro + n, opcoes, fonte));
    tamanho = std::size_t(edoc::tx2::textoLoteNFSe(edoc::tx2::kCidadeBirigui, rps).size());
  }
  // ru_maxrss is the highest memory the process has reached so far, in kilobytes on Linux. It
  // never falls, so it includes the seeding and whatever ran earlier.
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["chars"] = double(tamanho);
  state.counters["peak_kb"] = double(uso.ru_maxrss);
}
BENCHMARK(LoteRPSBirigui50)->Unit(benchmark::kMillisecond);

// The anchor: the rows the lot reads, by native SQLite.
void LinhasRPSSQLiteNativo(benchmark::State& state) {
  sqlite3* h = banco()->handle();
  // Prepared once, outside the timing. Each statement takes the note's id as its one parameter,
  // which lets a single loop serve them all.
  std::vector<sqlite3_stmt*> consultas;
  for (const char* sql :
       {"SELECT * FROM \"TAVRO_NFE.NOTA_FISCAL\" WHERE ID_NOTA_FISCAL = ?",
        "SELECT * FROM \"TAVRO_MAT.NOTA_SAIDA\" WHERE ID_NOTA_FISCAL = ?",
        "SELECT I.* FROM \"TAVRO_MAT.ITEM_SAIDA_SERVICO\" I, \"TAVRO_MAT.NOTA_SAIDA\" S WHERE S.ID_NOTA_FISCAL = ? "
        "AND I.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA ORDER BY I.SEQUENCIA",
        "SELECT T.* FROM \"TAVRO_FIN.TITULO_RECEBER\" T, \"TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER\" R, "
        "\"TAVRO_MAT.NOTA_SAIDA\" S WHERE S.ID_NOTA_FISCAL = ? AND R.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA "
        "AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER"}) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
    consultas.push_back(s);
  }
  std::size_t bytes = 0, linhas = 0;
  for (auto _ : state) {
    // Cleared each round, so the counters describe one lot. With two titles a note has 1 + 1 + 20
    // + 2 = 24 rows, or 1200 for the lot.
    bytes = linhas = 0;
    for (int n = 0; n < kRPS; ++n)
      for (sqlite3_stmt* s : consultas) {
        sqlite3_bind_int(s, 1, kPrimeiro + n);
        while (sqlite3_step(s) == SQLITE_ROW) {
          ++linhas;
          for (int c = 0; c < sqlite3_column_count(s); ++c) {
            // The text call comes first because it converts the value to UTF-8; the byte count
            // then refers to that text. A NULL adds 0.
            sqlite3_column_text(s, c);
            bytes += std::size_t(sqlite3_column_bytes(s, c));
          }
        }
        // SQLite refuses a new binding on a statement that has been stepped and not reset.
        sqlite3_reset(s);
      }
  }
  // Finalized here because the handle belongs to the shared connection, and SQLite will not fully
  // close one that still has statements.
  for (sqlite3_stmt* s : consultas) sqlite3_finalize(s);
  state.counters["rows"] = double(linhas);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(LinhasRPSSQLiteNativo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Falls back to offscreen when nothing is set, before QApplication reads it.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Runs while the static connection still exists, as that is destroyed after main returns.
  LibExit();
  return 0;
}
