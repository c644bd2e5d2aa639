// The rush after a contingency: the TX2 of 1 000 coupons of 30 items each, built from the
// database on the point-of-sale connection as the send builds it (one source, its queries
// prepared once); time, text size and peak resident size. Anchor: the same rows (coupon,
// items, payments) read by native SQLite.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <memory>

#include "module/edoc_control/tx2/U_FonteNFCe.h"
#include "module/entry/Exports.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

// Measures how long the TX2 text of many coupons takes to generate and how far memory rises
// meanwhile. instalacao() fills an in-memory database on first use and registers it both as the
// general and as the point-of-sale connection. The generator then pulls each coupon through a
// single TFonteNFCeBanco, while the anchor reads the same ids with prepared SQLite statements.
// main records the resident size before any of this, as the base for comparison.
constexpr int kCupons = 1000, kItens = 30, kPrimeiro = 900000;

// Linux reports ru_maxrss in kilobytes, so 204800 becomes 200. It is a high-water mark and never
// falls, even after memory is released.
double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}
double startMegabytes = 0;

struct Instalacao {
  std::shared_ptr<sqlengine::Connection> db;
};

// The demo's anonymous coupon 101 copied 1 000 times, each with 30 items and its payments.
Instalacao& instalacao() {
  static Instalacao inst = [] {
    Instalacao i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // The script has its own literals: 0 .. 999, 1 .. 30 and 900000 must follow kCupons, kItens
    // and kPrimeiro. Item keys leave 100 per coupon, so coupon 1 starts at 5000101 and more than
    // 100 items would collide. New coupons are numbered from 50000, so none is picked up as the
    // source, number 101. The payment of 750 is 30 items at 25.
    i.db->execute("begin\n"
                  "  for n in 0 .. 999 loop\n"
                  "    insert into tavro_pdv.cupom (id_cupom, codigo_empresa, sequencial_pdv, numero_cupom, serie, chave_acesso,\n"
                  "           situacao, id_modelo_documento_efd, cpf, email, valor_total, valor_troco, data_emissao,\n"
                  "           tipo_emissao_nfce, senha_chave_acesso, criacao_data)\n"
                  "    select 900000 + n, codigo_empresa, sequencial_pdv, 50000 + n, serie, chave_acesso, 'D',\n"
                  "           id_modelo_documento_efd, cpf, email, valor_total, valor_troco, data_emissao, tipo_emissao_nfce,\n"
                  "           senha_chave_acesso, criacao_data\n"
                  "      from tavro_pdv.cupom where numero_cupom = 101;\n"
                  "    for k in 1 .. 30 loop\n"
                  "      insert into tavro_pdv.cupom_item (id_cupom_item, id_cupom, sequencial_ins, codigo_produto, descricao,\n"
                  "             codigo_barras, ncm, cest, cfop, codigo_natureza, natureza_operacao, unidade, quantidade,\n"
                  "             valor_unitario, valor_total, origem, cst_icms, base_icms, aliquota_icms, valor_icms, cst_pis,\n"
                  "             base_pis, aliquota_pis, valor_pis, cst_cofins, base_cofins, aliquota_cofins, valor_cofins,\n"
                  "             valor_tributos)\n"
                  "      values (5000000 + n * 100 + k, 900000 + n, k * 10, '10' || k, 'PRODUTO ' || k || ' AÇÚCAR',\n"
                  "             '7891234567895', '1006.30.21', null, 5102, 5102, 'VENDA DE MERCADORIA', 'UN', 2, 12.5, 25,\n"
                  "             0, '000', 25, 17, 4.25, '01', 25, 1.65, 0.41, '01', 25, 7.6, 1.9, 7.86);\n"
                  "    end loop;\n"
                  "    insert into tavro_pdv.cupom_recebimento (id_cupom_recebimento, id_cupom, id_forma_pagamento, origem, valor,\n"
                  "           valor_troco)\n"
                  "    values (5000000 + n, 900000 + n, 1, 'M', 750, 0);\n"
                  "  end loop;\n"
                  "  commit;\n"
                  "end;");
    DBSync(nullptr, i.db.get(), nullptr);
    DBSyncPontoVenda(i.db.get());
    return i;
  }();
  return inst;
}

// Filled by position: the order of the four texts has to follow that of TParametrosCupom.
edoc::tx2::TParametrosCupom parametros() { return {QStringLiteral("4.00"), QStringLiteral("4.00"), QStringLiteral("E"), QStringLiteral("NFCE")}; }

void BM_TX2De1000Cupons30Itens(benchmark::State& state) {
  instalacao();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Context and source are made anew in each iteration, inside the timing, so preparing the
    // queries is part of the result; the 1 000 coupons then share them.
    edoc::tx2::TContextoNFCe ctx;
    ctx.parametros = parametros();
    // A fixed answer for the environment.
    ctx.ambiente = [] { return QStringLiteral("Produção"); };
    edoc::tx2::TFonteNFCeBanco fonte(std::move(ctx));
    bytes = 0;
    for (int n = 0; n < kCupons; ++n)
      for (const QString& l : edoc::tx2::gerarNFCe(kPrimeiro + n, teNFCE, fonte)) bytes += std::size_t(l.size());
  }
  state.counters["bytes_tx2"] = double(bytes);
  state.counters["peak_rss_MB"] = peakMegabytes();
  // The peak less this figure covers the database and its rows as well as the generation.
  state.counters["start_rss_MB"] = startMegabytes;
}
BENCHMARK(BM_TX2De1000Cupons30Itens)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same coupon, item and payment rows read by SQLite's own statements.
void BM_AncoraSQLiteMesmasLinhas(benchmark::State& state) {
  // Builds the fixture if this benchmark runs alone; otherwise the existing one is reused.
  sqlite3* h = instalacao().db->handle();
  std::vector<sqlite3_stmt*> consultas;
  for (const char* sql : {"SELECT * FROM \"TAVRO_PDV.CUPOM\" WHERE ID_CUPOM = ?",
                          "SELECT * FROM \"TAVRO_PDV.CUPOM_ITEM\" WHERE ID_CUPOM = ? ORDER BY SEQUENCIAL_INS",
                          "SELECT * FROM \"TAVRO_PDV.CUPOM_RECEBIMENTO\" WHERE ID_CUPOM = ? ORDER BY ID_CUPOM_RECEBIMENTO"}) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
    consultas.push_back(s);
  }
  std::size_t linhas = 0;
  for (auto _ : state) {
    linhas = 0;
    for (int n = 0; n < kCupons; ++n)
      for (sqlite3_stmt* s : consultas) {
        sqlite3_bind_int(s, 1, kPrimeiro + n);
        while (sqlite3_step(s) == SQLITE_ROW) {
          ++linhas;
          // Forces each column to be converted to text and keeps the compiler from dropping the
          // unused result.
          for (int c = 0; c < sqlite3_column_count(s); ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
        }
        sqlite3_reset(s);
      }
  }
  for (sqlite3_stmt* s : consultas) sqlite3_finalize(s);
  state.counters["rows"] = double(linhas);
  // 1 000 × (1 coupon + 30 items + 1 payment) = 32 000; a different "rows" means the fixture and
  // the constants have drifted apart.
  state.counters["expected_rows"] = double(kCupons * (1 + kItens + 1));
}
BENCHMARK(BM_AncoraSQLiteMesmasLinhas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Taken after the QApplication exists and before the database does, so Qt's own start-up is
  // already in the base.
  startMegabytes = peakMegabytes();
  benchmark::Initialize(&argc, argv);
  // A mistyped option ends the run with code 1 before the costly fixture is built.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
