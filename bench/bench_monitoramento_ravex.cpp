// The Ravex trip of a load of 100 authorised NF-e with 30 items each sent to the scripted peer
// by the trip-monitoring form (queries, bodies, ids stored, console rows), against the anchor:
// the same number of plain POSTs of the same bodies with HttpClient.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/net/HttpClient.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/ComCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"
#include "support/FakeEdocServer.h"

namespace {

// The form sends a trip from an in-memory database to a local fake server, and the ids in the
// answers are stored in the rows, so each run needs them cleared first. instalacao() builds the
// data once; Desfaz() clears the ids and gives the server its rules, and must run before a send
// because the setup registers none. The anchor lets the form send once outside the timing,
// collects the POSTs the server received and repeats them in its loop.
constexpr int kNotas = 100, kItens = 30;

struct Instalacao {
  std::shared_ptr<sqlengine::Connection> db;
  std::unique_ptr<tavrotest::FakeEdocServer> peer;
  std::string romaneio;
};

// The rule is marked as a prefix so that one entry serves paths that go on with an identifier.
void Responde(tavrotest::FakeEdocServer& peer, const char* metodo, const char* alvo, const char* corpo) {
  tavrotest::RespostaFalsa r{corpo, 200, "application/json"};
  r.prefixo = true;
  peer.Responder(metodo, alvo, r);
}

// The lookups answer with no data, and the POSTs answer with ids that appear in the paths that
// follow: trip 9100, delivery 9201, note 9301. Some paths are prefixes of longer ones, so check
// how the server chooses between rules before changing the order.
void Regras(tavrotest::FakeEdocServer& peer) {
  Responde(peer, "POST", "/ravex/token", R"({"access_token":"rvx-b"})");
  Responde(peer, "GET", "/ravex/viagens/identificador/", R"({"success":false,"data":null})");
  Responde(peer, "POST", "/ravex/viagens", R"({"success":true,"data":"9100"})");
  Responde(peer, "GET", "/ravex/viagens/9100/entregas/ponto/", R"({"success":false,"data":null})");
  Responde(peer, "POST", "/ravex/viagens/9100/entregas", R"({"success":true,"data":"9201"})");
  Responde(peer, "POST", "/ravex/viagens/9100/entregas/9201/notas", R"({"success":true,"data":"9301"})");
  Responde(peer, "POST", "/ravex/viagens/9100/entregas/9201/notas/9301/itens", R"({"success":true,"data":"9401"})");
}

Instalacao& instalacao() {
  static Instalacao inst = [] {
    Instalacao i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    i.peer = std::make_unique<tavrotest::FakeEdocServer>();
    // Points the integration addresses at the fake server, whose base is known only once it has
    // been created.
    i.db->execute("UPDATE TAVRO_MAT.INTEGRACAO_API SET URL = REPLACE(URL, 'http://127.0.0.1:8095', '" + i.peer->Base() + "')");
    i.db->execute("UPDATE TAVRO_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X' WHERE CODIGO_EMPRESA = 1");
    // One row: the highest-numbered load with this description and the lowest order on it, which
    // all the new notes share.
    auto q = i.db->query("SELECT MAX(SEQUENCIAL_ROMANEIO), (SELECT MIN(SEQUENCIAL_PEDIDO) FROM TAVRO_VEN.PEDIDO P WHERE "
                         "P.SEQUENCIAL_ROMANEIO = MAX(R.SEQUENCIAL_ROMANEIO)) FROM TAVRO_VEN.ROMANEIO R "
                         "WHERE R.DESCRICAO = 'Carga monitorada Trafegus'");
    q->next();
    i.romaneio = q->value(0).asText();
    const std::string pedido = q->value(1).asText();
    // The load's own NF-e give way to the 100 of the benchmark.
    i.db->startTransaction();
    i.db->execute("DELETE FROM TAVRO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = " + i.romaneio);
    for (int n = 0; n < kNotas; ++n) {
      // Notes get the ids 890000 to 890099. Desfaz finds their items by this lower bound, so the
      // two numbers must change together.
      const std::string nfe = std::to_string(890000 + n);
      i.db->execute("INSERT INTO TAVRO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SERIE, NUMERO_DOCUMENTO, SITUACAO, "
                    "SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO) VALUES (" + nfe + ", 1, '1', " + std::to_string(60000 + n) +
                    ", 'A', " + i.romaneio + ", " + pedido + ")");
      i.db->execute("INSERT INTO TAVRO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO, "
                    "ID_NOTA_FISCAL, SITUACAO, VALOR_TOTAL, PESO_BRUTO, PESO_LIQUIDO, QUANTIDADE_VOLUMES, SEQUENCIAL_ROMANEIO) "
                    "VALUES (" + std::to_string(880000 + n) + ", 1, " + std::to_string(60000 + n) + ", " + pedido + ", " + nfe +
                    ", 'I', 1530.25, 1234.5, 1200, 30, " + i.romaneio + ")");
      // Thirty ids per note keep the item ids apart: note 2, item 5 gets 8000000 + 2 x 30 + 5 =
      // 8000065.
      for (int k = 0; k < kItens; ++k)
        i.db->execute("INSERT INTO TAVRO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, CODIGO_PRODUTO, DESCRICAO, "
                      "UNIDADE_MEDIDA, QUANTIDADE, QUANTIDADE_VOLUMES, VALOR_UNITARIO) VALUES (" +
                      std::to_string(8000000 + n * kItens + k) + ", " + nfe + ", 'P" + std::to_string(k) +
                      "', 'ITEM DE TESTE', 'KG', 12.5, 1, 18.9)");
    }
    i.db->commit();
    DBSync(nullptr, i.db.get(), nullptr);
    RegistraIntegracoes();
    return i;
  }();
  return inst;
}

// Every row of the load unsent again.
void Desfaz(Instalacao& i) {
  i.db->execute("UPDATE TAVRO_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = NULL WHERE SEQUENCIAL_ROMANEIO = " + i.romaneio);
  i.db->execute("UPDATE TAVRO_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = NULL WHERE SEQUENCIAL_ROMANEIO = " + i.romaneio);
  i.db->execute("UPDATE TAVRO_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE SEQUENCIAL_ROMANEIO = " + i.romaneio);
  i.db->execute("UPDATE TAVRO_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE ID_NOTA_FISCAL >= 890000");
  // The rules are registered after Esquecer, so they are in force for the next send.
  i.peer->Esquecer();
  Regras(*i.peer);
}

void RavexViagem(benchmark::State& state) {
  Instalacao& inst = instalacao();
  std::size_t posts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Desfaz(inst);
    state.ResumeTiming();
    // Creating, showing and destroying the form are part of the measured time, as f lives to the
    // end of the pass, after timing has resumed.
    TF_IntegracaoMonitoramentoViagens f;
    f.vCodigoEmpresa = 1;
    f.vSequencialRomaneio = std::stod(inst.romaneio);
    f.FormShow(nullptr);
    f.btn_EnviaClick(nullptr);
    state.PauseTiming();
    // Reset in each pass, so the counter reports the last trip and not the sum of them.
    posts = 0;
    for (const auto& p : inst.peer->Pedidos()) posts += p.metodo == "POST" ? 1 : 0;
    state.ResumeTiming();
  }
  state.counters["posts"] = double(posts);
}

// The anchor: the bodies the form posted, posted again one by one.
void AncoraPosts(benchmark::State& state) {
  Instalacao& inst = instalacao();
  Desfaz(inst);
  {
    // The inner block destroys the form before the replay is timed.
    TF_IntegracaoMonitoramentoViagens f;
    f.vCodigoEmpresa = 1;
    f.vSequencialRomaneio = std::stod(inst.romaneio);
    f.FormShow(nullptr);
    f.btn_EnviaClick(nullptr);
    if (qEnvironmentVariableIsSet("TAVRO_BENCH_LOG")) std::fprintf(stderr, "%s\n", qPrintable(f.memoRetorno->Lines()->Text()));
  }
  // Copied before the first replayed POST, since the server's own list may grow as these requests
  // arrive.
  std::vector<std::pair<std::string, std::string>> envios;
  for (const auto& p : inst.peer->Pedidos())
    if (p.metodo == "POST") envios.emplace_back(inst.peer->Base() + p.caminho, p.corpo);
  net::HttpClient http;
  // The same token that the fake token rule hands out.
  http.setHeaders({"Authorization: Bearer rvx-b"});
  for (auto _ : state)
    for (const auto& [url, corpo] : envios) benchmark::DoNotOptimize(http.post(url, corpo, "application/json"));
  state.counters["posts"] = double(envios.size());
}

BENCHMARK(RavexViagem)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AncoraPosts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Read by QApplication, so it must be set before that is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
