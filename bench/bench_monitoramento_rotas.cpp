// The router's return of 50 routes of 40 orders each read from the scripted peer by the
// trip-monitoring form ("Processa Retorno": the requests, the checks of each order, the new
// shipping lists, the links and the console rows), against the anchor: the same inserts and
// updates as plain statements on the engine.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "module/entry/Exports.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/ComCtrls.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"
#include "support/FakeEdocServer.h"

namespace {

// 2 000 orders are inserted once into an in-memory database, and a local fake server answers with
// routes that name those orders. Both benchmarks write to the same tables, so each pass first
// calls Desfaz() outside the timing to free the orders and remove the lists, links and log rows of
// the pass before. Pedido() gives the order number to the inserts, the server's answers and the
// anchor, which keeps the three in agreement.
constexpr int kRotas = 50, kPedidos = 40;
constexpr long kPrimeiro = 950001;  // the benchmark's own orders

struct Instalacao {
  std::shared_ptr<sqlengine::Connection> db;
  std::unique_ptr<tavrotest::FakeEdocServer> peer;
  std::string romaneio, ponteiro;
};

// Registered as a prefix rule, so that a path which goes on after the target, such as one with a
// query string, can still match.
void Responde(tavrotest::FakeEdocServer& peer, const std::string& metodo, const std::string& alvo, const std::string& corpo) {
  tavrotest::RespostaFalsa r{corpo, 200, "application/json"};
  r.prefixo = true;
  peer.Responder(metodo, alvo, r);
}

// Numbers run without gaps: route 2, position 5 gives 950001 + 2 x 40 + 5 = 950086, and the last
// is 952000. Desfaz depends on this to reach them all with one range.
std::string Pedido(int rota, int i) { return std::to_string(kPrimeiro + rota * kPedidos + i); }

void Regras(tavrotest::FakeEdocServer& peer) {
  Responde(peer, "POST", "/ravex/token", R"({"access_token":"rvx-b"})");
  std::string rotas;
  for (int r = 0; r < kRotas; ++r) {
    const std::string id = "RB-" + std::to_string(r);
    rotas += std::string(r ? "," : "") + "{\"id\":\"" + id + R"(","veiculo":{"Placa":"RTB-2C34"},"distanciaAjustadaemMetros":15250})";
    std::string itens;
    for (int i = 0; i < kPedidos; ++i)
      itens += std::string(i ? "," : "") + "{\"id\":\"I" + std::to_string(i) + "\",\"pedido\":{\"numero\":\"" + Pedido(r, i) +
               "\"},\"sequencia\":\"" + std::to_string(i + 1) + "\"}";
    // The path is written up to /itens, so that the rule for RB-1 does not also match RB-10.
    Responde(peer, "GET", "/ravex/roteirizador/rotas/" + id + "/itens", R"({"success":true,"data":[)" + itens + "]}");
  }
  // The question mark keeps this prefix from matching the item paths, which continue with a slash.
  Responde(peer, "GET", "/ravex/roteirizador/rotas?", R"({"success":true,"data":[)" + rotas + "]}");
}

Instalacao& instalacao() {
  static Instalacao inst = [] {
    Instalacao i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.db->execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    i.peer = std::make_unique<tavrotest::FakeEdocServer>();
    i.db->execute("UPDATE TAVRO_MAT.INTEGRACAO_API SET URL = REPLACE(URL, 'http://127.0.0.1:8095', '" + i.peer->Base() + "')");
    i.db->execute("UPDATE TAVRO_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X' WHERE CODIGO_EMPRESA = 1");
    auto q = i.db->query("SELECT MAX(SEQUENCIAL_ROMANEIO) FROM TAVRO_VEN.ROMANEIO WHERE DESCRICAO = 'Carga monitorada Trafegus'");
    q->next();
    i.romaneio = q->value(0).asText();
    // Kept so that Desfaz can restore the starting value before each pass.
    auto p = i.db->query("SELECT PONTEIRO_INTEGRACAO FROM TAVRO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'obterRotas' "
                         "AND PONTEIRO_INTEGRACAO IS NOT NULL");
    p->next();
    i.ponteiro = p->value(0).asText();
    i.db->startTransaction();
    for (int r = 0; r < kRotas; ++r)
      for (int k = 0; k < kPedidos; ++k)
        i.db->execute("INSERT INTO TAVRO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO) VALUES (" + Pedido(r, k) +
                      ", 1, " + Pedido(r, k) + ")");
    i.db->commit();
    DBSync(nullptr, i.db.get(), nullptr);
    RegistraIntegracoes();
    // Once is enough here, because Desfaz does not touch the server.
    Regras(*i.peer);
    return i;
  }();
  return inst;
}

// The orders free again, the new lists and rows gone, the window back.
void Desfaz(Instalacao& i) {
  const std::string faixa = " BETWEEN " + std::to_string(kPrimeiro) + " AND " + std::to_string(kPrimeiro + kRotas * kPedidos);
  // Orders let go of their list first, and links go before the return rows they name, so no row of
  // the benchmark is left pointing at a deleted one.
  i.db->execute("UPDATE TAVRO_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = NULL, ORDEM_CARREGAMENTO = NULL WHERE SEQUENCIAL_PEDIDO" + faixa);
  i.db->execute("DELETE FROM TAVRO_VEN.RETORNO_ROTEIRIZADOR_PEDIDO WHERE SEQUENCIAL_PEDIDO" + faixa);
  // RB- begins the route ids given by Regras and by the anchor, so the lists of either benchmark
  // are found.
  i.db->execute("DELETE FROM TAVRO_VEN.ROMANEIO WHERE ID_INTEGRACAO_RAVEX LIKE 'RB-%'");
  // Emptied whole, with any rows of the demo data: the anchor numbers its rows from 1 in this
  // table and in the log, and needs those ids free.
  i.db->execute("DELETE FROM TAVRO_VEN.RETORNO_ROTEIRIZADOR");
  i.db->execute("DELETE FROM TAVRO_MAT.INTEGRACAO_LOG");
  i.db->execute("UPDATE TAVRO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = '" + i.ponteiro + "' WHERE NOME_RECURSO = 'obterRotas'");
}

void ProcessaRetorno(benchmark::State& state) {
  Instalacao& inst = instalacao();
  std::size_t ligados = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Desfaz(inst);
    state.ResumeTiming();
    // The form is created and shown inside the timing, and destroyed there too, at the end of the
    // pass.
    TF_IntegracaoMonitoramentoViagens f;
    f.vCodigoEmpresa = 1;
    f.vSequencialRomaneio = std::stod(inst.romaneio);
    f.FormShow(nullptr);
    f.btnProcessaRetornoClick(nullptr);
    state.PauseTiming();
    // Counted with the timing paused, to be compared with the 2 000 that the anchor reports.
    auto q = inst.db->query("SELECT COUNT(*) FROM TAVRO_VEN.RETORNO_ROTEIRIZADOR_PEDIDO");
    q->next();
    ligados = std::size_t(q->value(0).asInt());
    state.ResumeTiming();
  }
  state.counters["pedidos"] = double(ligados);
}

// The anchor: each route's return row and shipping list, each order's link, update and console
// row, written as plain statements, each order in its own transaction.
void AncoraComandos(benchmark::State& state) {
  Instalacao& inst = instalacao();
  for (auto _ : state) {
    state.PauseTiming();
    Desfaz(inst);
    state.ResumeTiming();
    for (int r = 0; r < kRotas; ++r) {
      // Route 3 gets return row 4 and shipping list 990003.
      const std::string rot = std::to_string(r + 1), lista = std::to_string(990000 + r);
      inst.db->execute("INSERT INTO TAVRO_VEN.RETORNO_ROTEIRIZADOR (ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA, DATA_IMPORTACAO, "
                       "NOME_ARQUIVO, SITUACAO) VALUES (" + rot + ", 1, SYSDATE, 'Retorno Integração RAVEX', 'F')");
      // The 15.25 is the 15250 metres of the server's routes in kilometres.
      inst.db->execute("INSERT INTO TAVRO_VEN.ROMANEIO (ID_INTEGRACAO_RAVEX, ID_RETORNO_ROTEIRIZADOR, SEQUENCIAL_ROMANEIO, "
                       "CODIGO_EMPRESA, EXPEDIDO, LIBERADO, KM_FINAL, CODIGO_VEICULO) VALUES ('RB-" + std::to_string(r) + "', " +
                       rot + ", " + lista + ", 1, 1, 1, 15.25, 1)");
      for (int k = 0; k < kPedidos; ++k) {
        inst.db->startTransaction();
        // Ids run on across routes: route 1, order 0 gets 1 x 40 + 0 + 1 = 41.
        inst.db->execute("INSERT INTO TAVRO_VEN.RETORNO_ROTEIRIZADOR_PEDIDO (ID_RETORNO_ROTEIRIZADOR_PEDIDO, ID_RETORNO_ROTEIRIZADOR, "
                         "CODIGO_EMPRESA, PLACA, ORDEM_CARREGAMENTO, SEQUENCIAL_PEDIDO) VALUES (" +
                         std::to_string(r * kPedidos + k + 1) + ", " + rot + ", 1, 'RTB-2C34', " + std::to_string(k + 1) + ", " +
                         Pedido(r, k) + ")");
        // The loading order is the reverse of the sequence kept in the link row: k = 0 gets 40 and
        // k = 39 gets 1.
        inst.db->execute("UPDATE TAVRO_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = " + lista + ", ORDEM_CARREGAMENTO = " +
                         std::to_string(kPedidos - k) + ", DATA_INCLUSAO_ROMANEIO = SYSDATE WHERE SEQUENCIAL_PEDIDO = " + Pedido(r, k));
        inst.db->execute("INSERT INTO TAVRO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, IDENTIFICADOR, JSON_RETORNO) VALUES (" +
                         std::to_string(r * kPedidos + k + 1) + ", 'Atualização de Ítens Rotas Concluído', '{}')");
        inst.db->commit();
      }
    }
  }
  // Computed, not counted, as the loops write a fixed number of orders.
  state.counters["pedidos"] = double(kRotas * kPedidos);
}

BENCHMARK(ProcessaRetorno)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AncoraComandos)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which reads it when constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
