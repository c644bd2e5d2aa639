// "Envia" of the document-server manager's CT-e page on a lot of 50 CT-e of 20 documents, 4
// vehicles and 2 drivers each (layout 3.00): every CT-e checked, put in processing with its
// mode, built as TX2 from the database, the lot posted to the fake server's document book on
// 127.0.0.1 and consulted, and the 50 answer lines applied (AUTORIZADA with their cteProc).
// Time and peak memory. Anchor: the same rows (CT-e, documents, vehicles, drivers) read by
// native SQLite, every column as text.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/PassoModal.h"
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

// Times the sending of a CT-e lot through the real form and, as a floor, a plain SQLite read of
// the lot's rows. instalacao() clones demo rows into a private id range and points the company's
// parameters at the scripted server. The send benchmark hands those ids over in list 15, then
// clicks the form's button from inside the modal callback. Both benchmarks work on the same
// database, so the anchor reads the rows in the state the send left them when that ran first.
constexpr int kCTe = 50, kDocumentos = 20, kVeiculos = 4, kMotoristas = 2, kPrimeiro = 700001;

struct Instalacao {
  std::shared_ptr<sqlengine::Connection> db;
  std::unique_ptr<tavrotest::FakeEdocServer> servidor;
};

// The columns of a table as SQLite holds them, `troca` replacing some by expressions.
std::string Colunas(sqlite3* h, const std::string& tabela, const std::function<std::string(const std::string&)>& troca) {
  // Builds the middle of an "insert ... select" that copies rows whatever columns the table has:
  // for columns A and B, with troca giving 7 for A, the result is "(A, B) select 7, B". An empty
  // answer from troca means the column is copied as it is.
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(h, ("PRAGMA table_info(\"" + tabela + "\")").c_str(), -1, &s, nullptr);
  std::string nomes, valores;
  while (sqlite3_step(s) == SQLITE_ROW) {
    // Copied into a string at once, because SQLite's pointer is valid only until the next step.
    const std::string nome = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    nomes += (nomes.empty() ? "" : ", ") + nome;
    const std::string t = troca(nome);
    valores += (valores.empty() ? "" : ", ") + (t.empty() ? nome : t);
  }
  sqlite3_finalize(s);
  return "(" + nomes + ") select " + valores;
}

Instalacao& instalacao() {
  static Instalacao inst = [] {
    Instalacao i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.servidor = std::make_unique<tavrotest::FakeEdocServer>();
    // The two targets differ only in letter case and get the same answer.
    for (const char* alvo : {"/ManagerAPIWeb/cte/modo?getconfig", "/ManagerAPIWeb/cte/modo?GetConfig"})
      i.servidor->Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    i.servidor->Responder("GET", "/ManagerAPIWeb/cte/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 23:59:59"});
    i.servidor->Responder("GET", "/ManagerAPIWeb/cte/status",
                          {"AMBIENTE=2|Homologação\r\nMODOATUAL=NORMAL\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em "
                           "operação\r\n[Estatística]\r\n"});
    i.servidor->Livro(true);
    i.db->execute("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(i.servidor->Porta()) +
                  "', versao_cte_modal = '3.00' where codigo_empresa = 1");
    // The raw handle belongs to the same connection, so the column lists are read inside the
    // transaction that makes the copies.
    sqlite3* h = i.db->handle();
    i.db->startTransaction();
    // Copies of the demo's 3.00 CT-e, each with the documents, vehicles and drivers of the bench.
    for (int n = 0; n < kCTe; ++n) {
      const std::string id = std::to_string(kPrimeiro + n);
      // Each copy needs its own id and number. The access key and the trip link are emptied
      // instead of being shared by 50 CT-e.
      i.db->execute("insert into tavro_fis.cte " + Colunas(h, "TAVRO_FIS.CTE", [&](const std::string& c) -> std::string {
                      if (c == "ID_CTE") return id;
                      if (c == "NUMERO_DOCUMENTO") return std::to_string(50000 + n);
                      if (c == "CHAVE_ACESSO" || c == "ID_CTE_VIAGEM") return "null";
                      return {};
                    }) + " from tavro_fis.cte where id_cte = 83102");
      // Makes `quantos` copies of one row, the lowest key that meets `fonte`. Copies get another
      // ID_CTE, so they never become the source themselves. If nothing meets `fonte`, the
      // subselect is null and no row is inserted, without an error.
      const auto filhos = [&](const char* tabela, const char* chave, const char* fonte, int quantos, int base) {
        for (int k = 0; k < quantos; ++k)
          i.db->execute(std::string("insert into ") + tabela +
                        Colunas(h, tabela, [&](const std::string& c) -> std::string {
                          // Each CT-e has a block of 100 keys: the first takes 70000100 to
                          // 70000119 for documents, 70000130 to 70000133 for vehicles, 70000140
                          // and 70000141 for drivers. The next starts at 70000200, so base + k
                          // must stay under 100.
                          if (c == chave) return std::to_string((kPrimeiro + n) * 100 + base + k);
                          if (c == "ID_CTE") return id;
                          if (c == "NUMERO_DOCUMENTO") return std::to_string(900000 + k);
                          return {};
                        }) +
                        " from " + tabela + " where " + chave + " = (select min(" + chave + ") from " + tabela + " where " +
                        fonte + ")");
      };
      filhos("TAVRO_FIS.CTE_DOCUMENTO", "ID_CTE_DOCUMENTO", "id_cte = 83101 and modelo_documento = 55", kDocumentos, 0);
      filhos("TAVRO_FIS.CTE_VEICULO", "ID_CTE_VEICULO", "id_cte = 83101", kVeiculos, 30);
      filhos("TAVRO_FIS.CTE_MOTORISTA", "ID_CTE_MOTORISTA", "id_cte = 83101", kMotoristas, 40);
    }
    i.db->commit();
    DBSync(nullptr, i.db.get(), nullptr);
    return i;
  }();
  return inst;
}

using benchedoc::Passo;

// Answers mrOk to every box, so that no question stops the run.
struct Sim : ui::IBoxService {
  ui::BoxAnswer Show(const ui::Box&) override { return {mrOk, {}}; }
};

// "id_cte between 700001 and 700050", both ends included; it keeps the demo's own CT-e out of the
// reset and the count.
const std::string kFaixa = "id_cte between " + std::to_string(kPrimeiro) + " and " + std::to_string(kPrimeiro + kCTe - 1);

void EnviarLoteCTe50(benchmark::State& state) {
  Instalacao& inst = instalacao();
  Sim sim;
  ui::SetBoxService(&sim);
  Passo passo;
  int autorizados = 0;
  passo.passo = [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    for (auto _ : state) {
      state.PauseTiming();
      // Untimed reset: the previous pass changed these rows, so they go back to 'D' without a
      // file. The form's query is then closed and reopened to drop the rows it had already read.
      inst.db->execute("update tavro_fis.cte set situacao = 'D', arquivo_cte = null where " + kFaixa);
      f.Q_Cte->Close();
      f.Q_Cte->Open();
      f.btnAtualizaStatus->SetEnabled(true);
      state.ResumeTiming();
      // The only timed statement; the whole send happens within this click.
      f.btnEnvia->Click();
    }
    // Looks at the last pass only, since every pass starts by resetting the rows; 50 means the
    // whole lot was authorised.
    auto c = inst.db->query("select count(*) from tavro_fis.cte where situacao = 'A' and " + kFaixa);
    c->next();
    autorizados = int(c->value(0).asInt());
  };
  Application->SetModalRunner(&passo);
  // The list is global state, so earlier entries are cleared before the lot's ids go in.
  LimpaClausulaIn(15);
  for (int n = 0; n < kCTe; ++n) InsereClausulaIn(15, kPrimeiro + n);
  CriarGerenciadorEdoc(0, 1)->gerenciarCTe();
  Application->SetModalRunner(nullptr);
  ui::SetBoxService(nullptr);
  rusage uso{};
  // ru_maxrss is the highest resident size of the whole process, in kilobytes on Linux. It
  // therefore includes the fixture and the demo data, not just the send.
  getrusage(RUSAGE_SELF, &uso);
  state.counters["authorised"] = autorizados;
  state.counters["peak_kb"] = double(uso.ru_maxrss);
}
BENCHMARK(EnviarLoteCTe50)->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor: the lot's CT-e, document, vehicle and driver rows read by native SQLite.
void LinhasCTeSQLiteNativo(benchmark::State& state) {
  Instalacao& inst = instalacao();
  sqlite3* h = inst.db->handle();
  // Prepared once outside the timing and reused for each CT-e, so the loop measures binding,
  // stepping and reading.
  std::vector<sqlite3_stmt*> consultas;
  for (const char* sql : {"SELECT * FROM \"TAVRO_FIS.CTE\" WHERE ID_CTE = ?",
                          "SELECT * FROM \"TAVRO_FIS.CTE_DOCUMENTO\" WHERE ID_CTE = ? ORDER BY ID_CTE_DOCUMENTO",
                          "SELECT * FROM \"TAVRO_FIS.CTE_VEICULO\" WHERE ID_CTE = ? ORDER BY ID_CTE_VEICULO",
                          "SELECT * FROM \"TAVRO_FIS.CTE_MOTORISTA\" WHERE ID_CTE = ? ORDER BY ID_CTE_MOTORISTA"}) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
    consultas.push_back(s);
  }
  std::size_t bytes = 0, linhas = 0;
  for (auto _ : state) {
    // Restarted in each pass, so the counters describe one reading of the lot: 50 × (1 + 20 + 4 +
    // 2) = 1 350 rows with every copy in place.
    bytes = linhas = 0;
    for (int n = 0; n < kCTe; ++n)
      for (sqlite3_stmt* s : consultas) {
        sqlite3_bind_int(s, 1, kPrimeiro + n);
        while (sqlite3_step(s) == SQLITE_ROW) {
          ++linhas;
          for (int c = 0; c < sqlite3_column_count(s); ++c) {
            // Asking for the text first makes SQLite convert the value; the byte count on the next
            // line is then the length of that text, 0 for a null.
            sqlite3_column_text(s, c);
            bytes += std::size_t(sqlite3_column_bytes(s, c));
          }
        }
        // A statement has to be reset before the next id can be bound to it.
        sqlite3_reset(s);
      }
  }
  for (sqlite3_stmt* s : consultas) sqlite3_finalize(s);
  state.counters["rows"] = double(linhas);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(LinhasCTeSQLiteNativo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The form is deleted before LibExit and before the QApplication goes out of scope.
  delete F_eDoc;
  LibExit();
  return 0;
}
