// A lot of 50 MDF-e of 200 documents in 20 unloading towns each: built from the database through
// the tag queries and posted to the scripted document server; the anchor reads the same rows by
// native SQLite. Time and peak memory.
#include <sys/resource.h>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/tx2/U_FonteMDFe.h"
#include "module/entry/Exports.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"
#include "support/FakeEdocServer.h"

namespace {

using namespace edoc::tx2;

// mdfe and chaves run in parallel: chaves[i] is the access key of the manifest whose id is
// mdfe[i], and the lot is built by walking both with one index.
struct Banco {
  std::shared_ptr<sqlengine::Connection> db;
  std::vector<int> mdfe;
  std::vector<std::string> chaves;
};

// The demo's bare manifest copied 50 times, each listing 200 NF-e unloaded in 20 towns.
Banco& banco() {
  static Banco b = [] {
    Banco r;
    r.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*r.db);
    r.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    auto cur = r.db->query("select id_mdfe from tavro_fis.mdfe where emitente_cnpj = '11222333000181' and numero_mdfe = 603");
    cur->next();
    const std::string base = std::to_string(cur->value(0).asInt());
    // Ends the read before the transaction begins; the id has already been copied into base.
    cur.reset();
    // One transaction covers all 20 towns, 50 manifests and 10 000 documents, sparing a commit for
    // each of the 10 070 inserts.
    r.db->startTransaction();
    for (int t = 0; t < 20; ++t)
      r.db->execute("insert into tavro_fin.cidade (id_cidade, descricao, uf, codigo_ibge) values (" +
                    std::to_string(700000 + t) + ", 'CIDADE " + std::to_string(t) + "', 'SP', " +
                    std::to_string(3500000 + t) + ")");
    for (int n = 0; n < 50; ++n) {
      const int id = 700000 + n;
      const std::string ids = std::to_string(id);
      // The parts add up to the 44 digits of an access key: 25 fixed, 9 from the number, 1, 8 and
      // 1. Manifest 7 gets 100000007 and 10000007 in its variable parts, so no two manifests share
      // a key.
      std::string chave = "5026011122233300018158001" + std::to_string(100000000 + n).substr(0, 9) + "1" +
                          std::to_string(10000000 + n) + "7";
      chave.resize(44, '0');
      // Everything not listed as a new value is copied from the base manifest. New are the id, the
      // number from 70000 up, the key, both states and the total of 200 documents.
      r.db->execute("insert into tavro_fis.mdfe (id_mdfe, codigo_empresa, numero_mdfe, serie, chave_acesso, chave_acesso_digito, "
                    "situacao_mdfe, situacao_fechamento, modelo_codigo_documento, tipo_ambiente, tipo_emitente, "
                    "modalidade_transporte, data_emissao, forma_emissao, processo_emissao, processo_emissao_versao, "
                    "uf_carregamento_inicial, uf_descarregamento_final, emitente_uf_codigo_ibge, emitente_cnpj, emitente_nome, "
                    "emitente_municipio_codigo, emitente_uf, total_quantidade_nfe, total_valor_mercadoria_transp, "
                    "total_unidade_medida_carga, total_peso_bruto_carga, tipo_carga, produto_predominante, rntrc) "
                    "select " + ids + ", codigo_empresa, " + std::to_string(70000 + n) + ", serie, '" + chave +
                    "', chave_acesso_digito, 'D', 'F', modelo_codigo_documento, tipo_ambiente, tipo_emitente, "
                    "modalidade_transporte, data_emissao, forma_emissao, processo_emissao, processo_emissao_versao, "
                    "uf_carregamento_inicial, uf_descarregamento_final, emitente_uf_codigo_ibge, emitente_cnpj, emitente_nome, "
                    "emitente_municipio_codigo, emitente_uf, 200, total_valor_mercadoria_transp, total_unidade_medida_carga, "
                    "total_peso_bruto_carga, tipo_carga, produto_predominante, rntrc from tavro_fis.mdfe where id_mdfe = " + base);
      for (int d = 0; d < 200; ++d) {
        // Multiplying by 1000 leaves room for the 200 documents of each manifest: manifest 2,
        // document 5 gives 100002005. The 34 digits so far are then filled up to 44 with ones.
        std::string k = "5026013344455500018155001" + std::to_string(100000000 + n * 1000 + d).substr(0, 9);
        k.resize(44, '1');
        // Document ids follow the same scheme, 700002005 for that document, which still fits an
        // int. The remainder of d by 20 spreads the documents evenly, ten to each town.
        r.db->execute("insert into tavro_fis.mdfe_documento (id_mdfe_documento, id_mdfe, modelo_tipo, chave_acesso, "
                      "municipio_descarregamento_id) values (" + std::to_string(id * 1000 + d) + ", " + ids + ", 3, '" + k +
                      "', " + std::to_string(700000 + d % 20) + ")");
      }
      r.mdfe.push_back(id);
      r.chaves.push_back(chave);
    }
    r.db->commit();
    DBSync(nullptr, r.db.get(), nullptr);
    return r;
  }();
  return b;
}

void BM_LoteMDFeDoBancoPostado(benchmark::State& state) {
  Banco& b = banco();
  tavrotest::FakeEdocServer servidor;
  servidor.Responder("POST", "/ManagerAPIWeb/mdfe/envia", {"OK"});
  // The server's port is known only once it exists, so it is written to the parameters before the
  // query below reads them; the client then takes its settings from that row.
  b.db->execute("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) +
                "' where codigo_empresa = 1");
  TQuery parametros;
  parametros.SetDatabaseName(QStringLiteral("Data_Base"));
  parametros.SQL().SetText(edoc::SqlParametros());
  parametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(1);
  parametros.Open();
  edoc::TClienteEdoc cliente;
  cliente.Configurar(parametros, Variant(QStringLiteral("11222333000181")));
  qsizetype tamanho = 0;
  for (auto _ : state) {
    // A new source each round means nothing read in one round is kept for the next, so every round
    // queries the database for all 50 manifests.
    TFonteMDFeBanco fonte([](int) { return TNotasMDFe{true, true, true}; });
    std::vector<QStringList> lote;
    for (std::size_t i = 0; i < b.mdfe.size(); ++i) {
      // The generator gets the id and the key and fills MDFe, whose lines are then moved, not
      // copied, into the lot.
      TMDFeTX2 m{b.mdfe[i], QString::fromStdString(b.chaves[i]), {}};
      gerarTX2MDFe(m, 1, fonte);
      lote.push_back(std::move(m.MDFe));
    }
    TStringList campos;
    // The whole lot travels as a single form field, so its text must be URL-encoded; otherwise
    // characters such as & or + would be read as part of the form's syntax.
    campos.Add(QStringLiteral("arquivo=") + edoc::CodificaURL(textoLoteMDFe(lote)));
    // Adds the characters of the reply to those of the request. The value is that of the last
    // round, not a sum over all rounds.
    tamanho = cliente.Post(QStringLiteral("/ManagerAPIWeb/mdfe/envia"), campos).size() + campos.Text().size();
  }
  rusage uso{};
  // This is the peak of the process, in kilobytes on Linux, so building the demo database counts
  // in it as well.
  getrusage(RUSAGE_SELF, &uso);
  state.counters["chars"] = double(tamanho);
  state.counters["peak_kb"] = double(uso.ru_maxrss);
}
BENCHMARK(BM_LoteMDFeDoBancoPostado)->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor: the manifest and document rows of the lot read by native SQLite, every column as text.
void BM_LoteMDFeLinhasSQLiteNativo(benchmark::State& state) {
  Banco& b = banco();
  sqlite3* h = b.db->handle();
  sqlite3_stmt *mdfe = nullptr, *docs = nullptr;
  // Both statements are prepared once and reused for all manifests, so the loop measures binding,
  // stepping and reading but not parsing the SQL.
  sqlite3_prepare_v2(h, "SELECT * FROM \"TAVRO_FIS.MDFE\" WHERE ID_MDFE = ?", -1, &mdfe, nullptr);
  sqlite3_prepare_v2(h,
                     "SELECT D.*, C.* FROM \"TAVRO_FIS.MDFE_DOCUMENTO\" D JOIN \"TAVRO_FIN.CIDADE\" C "
                     "ON C.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID WHERE D.ID_MDFE = ? ORDER BY C.CODIGO_IBGE",
                     -1, &docs, nullptr);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Starts again each round, so the counter gives the size of one lot whatever number of rounds
    // the library chooses.
    bytes = 0;
    for (int id : b.mdfe)
      for (sqlite3_stmt* s : {mdfe, docs}) {
        sqlite3_bind_int(s, 1, id);
        while (sqlite3_step(s) == SQLITE_ROW)
          for (int c = 0; c < sqlite3_column_count(s); ++c) {
            // Asking for the text first converts numbers to text, so the byte count that follows
            // is the length of that text.
            sqlite3_column_text(s, c);
            bytes += std::size_t(sqlite3_column_bytes(s, c));
          }
        // A statement that has been stepped must be reset before it can take a new parameter;
        // without this the next manifest's id would be refused.
        sqlite3_reset(s);
      }
  }
  sqlite3_finalize(mdfe);
  sqlite3_finalize(docs);
  state.counters["bytes"] = double(bytes);
}
// No round count is fixed here: the library repeats this short read until the time is stable,
// while the full lot above runs three times.
BENCHMARK(BM_LoteMDFeLinhasSQLiteNativo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
