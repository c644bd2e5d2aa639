// The TX2 of a lot of 50 NF-e of 100 items each: from rows in memory (the writer alone),
// from the database through the tag queries, and, as the anchor, the same rows read by
// native SQLite. Time and peak memory.
#include <sys/resource.h>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include "module/edoc_control/tx2/U_FonteNFe.h"
#include "module/edoc_control/tx2/U_TX2NFe.h"
#include "module/entry/Exports.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"

namespace {

using namespace edoc::tx2;

// Times the building of one batch of 50 invoice texts along two routes and, for comparison, a bare
// read of the same stored rows. The first route feeds gerarNFe from Fonte, whose answers are made
// in memory, so no query is timed. The second uses TFonteNFeBanco over the database that banco()
// fills once, and the native SQLite loop reads from that same database. In both routes each
// document's lines are moved into a batch that textoLote joins inside the timed loop. The database
// must be filled and handed to DBSync before the second route starts.
TColuna c(const QString& nome, const QString& valor) { return {nome, valor}; }

// Each NF-e: a header of 130 columns, 100 items of 130 columns with a fuel origin, two
// duplicates and a card payment.
struct Fonte : TFonteNFe {
  // Returns a single row of colunas generated columns plus a last column k holding the key, so
  // linhas(3, "D_", 7) gives D_0, D_1, D_2 and k = 7.
  TLinhas linhas(int colunas, const QString& prefixo, int chave) {
    TLinha l;
    for (int i = 0; i < colunas; ++i) l.push_back(c(prefixo + QString::number(i), QStringLiteral("valor %1").arg(i)));
    l.push_back(c(QStringLiteral("k"), QString::number(chave)));
    return {l};
  }
  // Fixed dates keep the output the same whatever day the benchmark runs; this one is later than
  // the date vigenciaPagamento returns.
  TDateTime hoje() override { return 46091; }
  TDateTime vigenciaPagamento(int) override { return 44300; }
  QString ambiente() override { return QStringLiteral("Produção"); }
  bool notaSaida(int) override { return true; }
  TLinhas pagamentoCartao(int id, const QString&) override { return linhas(8, QStringLiteral("YA_"), id); }
  TLinhas pagamentoOutro(int, const QString&) override { return {}; }
  TLinhas parteYB(int, const QString&) override { return {}; }
  void setarDigitacao(int) override {}
  void log(const QString&, bool) override {}
  TLinhas cabecalho(int id) override {
    TLinhas l = linhas(130, QStringLiteral("H_"), id);
    // Puts the key column ahead of H_0. The id is padded with zeros to 17 digits, so ids 1 to 50
    // give keys of equal length that differ only at the end.
    l.front().insert(l.front().begin(), c(QStringLiteral("ID_A03"),
                                          QStringLiteral("NFe3526031234567800019055001%1").arg(id, 17, 10, QLatin1Char('0'))));
    return l;
  }
  bool emitentePessoaFisica(int) override { return false; }
  QString categoriaSemEstorno(int) override { return {}; }
  // Nine groups, each without rows: the outer vector keeps its size although there is nothing to
  // write.
  std::vector<TLinhas> referenciadas(int) override { return std::vector<TLinhas>(9); }
  TLinhas fatura(int id) override { return linhas(4, QStringLiteral("Y_"), id); }
  // The second row is a copy of the first, so both carry the same values and the same k.
  TLinhas duplicatas(int id) override { TLinhas d = linhas(3, QStringLiteral("D_"), id); d.push_back(d.front()); return d; }
  TLinhas exportacao(int) override { return {}; }
  TLinhas obsCont(int) override { return {}; }
  TLinhas autorizaXML(int) override { return {}; }
  TLinhas itens(int id) override {
    TLinhas r;
    // linhas returns a one-row set, and front() takes that row out. The key id * 1000 + i stays
    // unique because i is below 100: item 5 of document 2 gets 2005.
    for (int i = 0; i < 100; ++i) r.push_back(linhas(130, QStringLiteral("I_"), id * 1000 + i).front());
    return r;
  }
  TLinhas di(int) override { return {}; }
  TLinhas adicoes(int) override { return {}; }
  TLinhas creditoPresumido(int) override { return {}; }
  TLinhas exportacaoItem(int) override { return {}; }
  TLinhas exportIndireta(int) override { return {}; }
  std::optional<QString> drawback(int) override { return std::nullopt; }
  TLinhas origemCombustivel(int id) override { return linhas(3, QStringLiteral("LA_"), id); }
  TLinhas rastro(int) override { return {}; }
  std::pair<QString, QString> emails(int) override { return {QStringLiteral("a@b.com"), QString()}; }
  QString numero(int id) override { return QString::number(id); }
  // The text is dropped; passing its size to DoNotOptimize keeps the compiler from treating the
  // result as unused.
  void gravarTX2(int, const QString& t) override { benchmark::DoNotOptimize(t.size()); }
};

void BM_LoteTX2NFe(benchmark::State& state) {
  Fonte fonte;
  qsizetype tamanho = 0;
  for (auto _ : state) {
    std::vector<QStringList> lote;
    for (int id = 1; id <= 50; ++id) {
      // A fresh document for each id, so no lines carry over; its line list is then moved, not
      // copied, into the batch.
      TNFeTX2 nfe{id, {}, {}};
      gerarNFe(nfe, fonte);
      lote.push_back(std::move(nfe.NFe));
    }
    tamanho = textoLote(lote).size();
  }
  // ru_maxrss is the peak of the whole process, in kilobytes on Linux. It never goes down, so it
  // also includes whatever ran earlier in the same process.
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["chars"] = double(tamanho);
  state.counters["peak_kb"] = double(uso.ru_maxrss);
}
BENCHMARK(BM_LoteTX2NFe)->Unit(benchmark::kMillisecond);

// The demo's sale copied to 50 NF-e of 100 items each.
struct Banco {
  std::shared_ptr<sqlengine::Connection> db;
  std::vector<int> notas;
};

// Built on the first call and kept until the process ends. The benchmarks call it before their
// timed loops, so filling the database is not measured.
Banco& banco() {
  static Banco b = [] {
    Banco r;
    r.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*r.db);
    r.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    auto cur = r.db->query("select id_nota_fiscal from tavro_nfe.nota_fiscal where numero_documento = 8101");
    cur->next();
    // The id is copied into a string because the cursor is released on the next line; it selects
    // the source rows in the inserts below.
    const std::string venda = std::to_string(cur->value(0).asInt());
    cur.reset();
    // One transaction spans all the inserts, 5000 item rows among them, instead of a commit for
    // each statement.
    r.db->startTransaction();
    for (int n = 0; n < 50; ++n) {
      const int id = 500000 + n;
      const std::string ids = std::to_string(id);
      // Copies the sale under a new id and number. In the access key, characters 26 to 34 are
      // replaced by the number padded to nine digits, so the length stays the same: n = 3 gives
      // 000060003.
      r.db->execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, "
                    "numero_documento, chave_acesso, data_emissao, data_saida_entrada, id_entidade_dest, situacao, "
                    "forma_emissao, natureza_operacao, finalidade_emissao, sequencial_pedido, categoria, base_icms, "
                    "valor_icms, valor_produtos, valor_total, modalidade_frete, sequencial_transportadora, placa_veiculo, "
                    "uf_placa, sequencial_romaneio, informacoes_complementares, origem) "
                    "select " + ids + ", codigo_empresa, tipo_documento, serie, " + std::to_string(60000 + n) +
                    ", substr(chave_acesso, 1, 25) || lpad(" + std::to_string(60000 + n) + ", 9, '0') || "
                    "substr(chave_acesso, 35), data_emissao, data_saida_entrada, id_entidade_dest, situacao, forma_emissao, "
                    "natureza_operacao, finalidade_emissao, sequencial_pedido, categoria, base_icms, valor_icms, "
                    "valor_produtos, valor_total, modalidade_frete, sequencial_transportadora, placa_veiculo, uf_placa, "
                    "sequencial_romaneio, informacoes_complementares, origem from tavro_nfe.nota_fiscal "
                    "where id_nota_fiscal = " + venda);
      // Shifts the source ids by 100000 + n * 10, so copies stay distinct as long as the sale's
      // own instalment ids span less than ten.
      r.db->execute("insert into tavro_nfe.nota_fiscal_duplicata (id_nota_fiscal_duplicata, id_nota_fiscal, numero, "
                    "data_vencimento, valor) select id_nota_fiscal_duplicata + " + std::to_string(100000 + n * 10) + ", " +
                    ids + ", numero, data_vencimento, valor from tavro_nfe.nota_fiscal_duplicata where id_nota_fiscal = " + venda);
      // Item ids are id * 100 + i, unique because i stops at 99: item 7 of note 500001 is
      // 50000107. The tax tag alternates, 000 for even i and 060 for odd.
      for (int i = 0; i < 100; ++i)
        r.db->execute("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, ean, "
                      "descricao, ncm, cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, modalidade_bc, "
                      "base_icms, aliquota_icms, valor_icms, cst_pis, base_pis, aliquota_pis, valor_pis, cst_cofins, "
                      "base_cofins, aliquota_cofins, valor_cofins) values (" + std::to_string(id * 100 + i) + ", " + ids +
                      ", " + std::to_string(i + 1) + ", 'P-" + std::to_string(i) + "', '7891234567895', 'PRODUTO " +
                      std::to_string(i) + "', '10063021', 5102, 'UN', 10, 2.5, 25, '" + (i % 2 ? "060" : "000") +
                      "', 3, 25, 17, 4.25, '01', 25, 1.65, 0.41, '01', 25, 7.6, 1.9)");
      r.notas.push_back(id);
    }
    r.db->commit();
    // Passes a raw pointer once the rows are committed; the shared pointer in Banco keeps
    // ownership and must outlive its use.
    DBSync(nullptr, r.db.get(), nullptr);
    return r;
  }();
  return b;
}

void BM_LoteTX2NFeDoBanco(benchmark::State& state) {
  Banco& b = banco();
  qsizetype tamanho = 0;
  for (auto _ : state) {
    // The context and source are rebuilt in each iteration, so their construction is timed and
    // nothing held in them passes to the next batch.
    TContextoNFe contexto;
    contexto.ambiente = QStringLiteral("Produção");
    TFonteNFeBanco fonte(std::move(contexto));
    std::vector<QStringList> lote;
    for (int id : b.notas) {
      TNFeTX2 nfe{id, {}, {}};
      gerarNFe(nfe, fonte);
      lote.push_back(std::move(nfe.NFe));
    }
    tamanho = textoLote(lote).size();
  }
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["chars"] = double(tamanho);
  state.counters["peak_kb"] = double(uso.ru_maxrss);
}
BENCHMARK(BM_LoteTX2NFeDoBanco)->Unit(benchmark::kMillisecond);

// The anchor: the NF-e and item rows of the lot read by native SQLite, every column as text.
void BM_LoteLinhasSQLiteNativo(benchmark::State& state) {
  Banco& b = banco();
  sqlite3* h = b.db->handle();
  sqlite3_stmt *nota = nullptr, *itens = nullptr;
  // Each table is one quoted identifier with the dot inside it, not a schema and a table. Both
  // statements are prepared once, outside the timing.
  sqlite3_prepare_v2(h, "SELECT * FROM \"TAVRO_NFE.NOTA_FISCAL\" WHERE ID_NOTA_FISCAL = ?", -1, &nota, nullptr);
  sqlite3_prepare_v2(h, "SELECT * FROM \"TAVRO_NFE.ITEM_NOTA\" WHERE ID_NOTA_FISCAL = ? ORDER BY NUMERO_ITEM", -1, &itens,
                     nullptr);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int id : b.notas)
      for (sqlite3_stmt* s : {nota, itens}) {
        sqlite3_bind_int(s, 1, id);
        while (sqlite3_step(s) == SQLITE_ROW)
          for (int c = 0; c < sqlite3_column_count(s); ++c) {
            // The order matters: asking for the text first converts the value, so the byte count
            // is that of its UTF-8 form. A NULL adds 0.
            sqlite3_column_text(s, c);
            bytes += std::size_t(sqlite3_column_bytes(s, c));
          }
        // A stepped statement must be reset before SQLite accepts a new value for its parameter.
        sqlite3_reset(s);
      }
  }
  sqlite3_finalize(nota);
  sqlite3_finalize(itens);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_LoteLinhasSQLiteNativo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
