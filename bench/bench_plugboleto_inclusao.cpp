// The inclusion of 200 titles in the slip-registration service against its scripted fake on
// 127.0.0.1: each title's JSON built through the column map, posted, its answer read, its id
// stored and its history row written. Anchor: the layer's HTTP client posting the same 200
// bodies in a loop (nothing read, stored or logged).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "module/bank_slips/plugboleto/U_PlugBoleto.h"
#include "module/entry/Exports.h"
#include "platform/data/DBTables.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"
#include "support/FakePlugBoleto.h"

namespace {

// Registers a block of titles through IncluiBoletosPlugBoleto and, as a yardstick, posts
// equivalent bodies with a bare HTTP client. The titles exist twice under the same keys, 890000 to
// 890199: as database rows that instalacao() copies from one demo title, and as the in-memory
// Titulos dataset handed to the module. instalacao() runs its setup once, starts the fake server
// and points the module's environment variables at it, so both benchmarks call it before they use
// the service.
constexpr int kTitulos = 200, kPrimeiro = 890000;

// The titles as the manager's query gives them to the client, one per demo copy of title 79001.
class Titulos : public TDataSet {
public:
  // Keys, bank numbers and title numbers must agree with the rows inserted by instalacao(): i = 0
  // gives 890000 and "8000/1" in both places.
  Titulos() {
    SetCachedUpdates(true);
    Open();
    for (int i = 0; i < kTitulos; ++i) {
      Append();
      FieldByName("SEQUENCIAL_TITULO_RECEBER")->SetValue(Variant(double(kPrimeiro + i)));
      FieldByName("NUMERO_TITULO_BANCO")->SetValue(Variant(QString::number(kPrimeiro + i)));
      FieldByName("NUMERO_TITULO")->SetValue(Variant(QStringLiteral("%1/1").arg(8000 + i)));
      FieldByName("NOME_CLIENTE")->SetValue(Variant(QStringLiteral("Casa de Carnes Boa Praça Ltda")));
      FieldByName("ENDERECO")->SetValue(Variant(QStringLiteral("Avenida Álvares Cabral")));
      FieldByName("CODIGO_BANCO")->SetValue(Variant(979.0));
      FieldByName("VALOR")->SetValue(Variant(1234.5 + i));
      // Counted from today, so the titles are not overdue whenever the benchmark runs.
      FieldByName("DATA_VENCIMENTO")->SetValue(Variant(TDateTime(Date() + 30)));
      FieldByName("SEQ_CONTA_CORRENTE_DEFAULT")->SetValue(Variant(7979.0));
      FieldByName("CNPJ")->SetValue(Variant(QStringLiteral("12345678000195")));
      FieldByName("conta_homologada")->SetValue(Variant(0.0));
      // A far expiry date keeps the certificate well outside the 30 warning days set on the next
      // line.
      FieldByName("certificado_boleto_vencimento")->SetValue(Variant(TDateTime(EncodeDate(2099, 12, 31))));
      FieldByName("certificado_boleto_dias_aviso")->SetValue(Variant(30.0));
      Post();
    }
    First();
  }

protected:
  // ID_INTEGRACAO_PLUGBOLETO is defined here but left unfilled by the constructor, so the titles
  // start without an integration id.
  void openCursor() override {
    defineColumns({{"SEQUENCIAL_TITULO_RECEBER", ftFloat}, {"NUMERO_TITULO_BANCO", ftString, 30},
                   {"NUMERO_TITULO", ftString, 20}, {"NOME_CLIENTE", ftString, 100}, {"ENDERECO", ftString, 100},
                   {"CODIGO_BANCO", ftFloat}, {"VALOR", ftFloat}, {"DATA_VENCIMENTO", ftDate},
                   {"SEQ_CONTA_CORRENTE_DEFAULT", ftFloat}, {"CNPJ", ftString, 20}, {"conta_homologada", ftFloat},
                   {"certificado_boleto_vencimento", ftDate}, {"certificado_boleto_dias_aviso", ftFloat},
                   {"ID_INTEGRACAO_PLUGBOLETO", ftString, 60}});
  }
};

// Members are destroyed in reverse order, so servico goes before the servidor it was constructed
// on. Both live on the heap, which keeps the server's address unchanged when the struct is
// returned from the lambda.
struct Instalacao {
  std::shared_ptr<sqlengine::Connection> db;
  std::unique_ptr<tavrotest::FakeEdocServer> servidor;
  std::unique_ptr<tavrotest::FakePlugBoleto> servico;
};

Instalacao& instalacao() {
  static Instalacao inst = [] {
    Instalacao i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.servidor = std::make_unique<tavrotest::FakeEdocServer>();
    i.servico = std::make_unique<tavrotest::FakePlugBoleto>(*i.servidor);
    // One transaction covers the 200 inserts, which avoids a commit for each row.
    i.db->startTransaction();
    // Each statement copies title 79001 and replaces its key, title number and bank number. The
    // "insert ... select" form inserts nothing if that title is not in the demo data.
    for (int n = 0; n < kTitulos; ++n)
      i.db->execute("insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, "
                    "codigo_cliente, codigo_banco, valor, data_emissao, data_vencimento, numero_titulo_banco, multa, "
                    "id_especie_cobranca) select " + std::to_string(kPrimeiro + n) + ", codigo_empresa, '" +
                    std::to_string(8000 + n) + "/1', codigo_cliente, codigo_banco, valor, data_emissao, data_vencimento, '" +
                    std::to_string(kPrimeiro + n) + "', multa, id_especie_cobranca from tavro_fin.titulo_receber "
                    "where sequencial_titulo_receber = 79001");
    i.db->commit();
    DBSync(nullptr, i.db.get(), nullptr);
    const std::string base = i.servidor->Base();
    qputenv("TAVRO_PLUGBOLETO_HOST_REGISTRO_HOMOLOGACAO", base.c_str());
    qputenv("TAVRO_PLUGBOLETO_HOST_IMPRESSAO_HOMOLOGACAO", base.c_str());
    // The anchor benchmark repeats this value and the next one literally in its request headers,
    // so they have to be changed together.
    qputenv("TAVRO_PLUGBOLETO_CNPJ_SH", "11222333000181");
    qputenv("TAVRO_PLUGBOLETO_TOKEN_SH", "token-do-bench");
    return i;
  }();
  return inst;
}

void InclusaoDe200Titulos(benchmark::State& state) {
  Instalacao& inst = instalacao();
  Titulos titulos;
  // BETWEEN includes both ends, hence the minus one: the range is 890000 to 890199, exactly 200
  // keys.
  const std::string faixa = " where sequencial_titulo_receber between " + std::to_string(kPrimeiro) + " and " +
                            std::to_string(kPrimeiro + kTitulos - 1);
  for (auto _ : state) {
    state.PauseTiming();
    // Returns the titles to their unregistered state, so that each iteration has the same work to
    // do. It runs with the timer paused.
    inst.db->execute("update tavro_fin.titulo_receber set id_integracao_plugboleto = null, tipo_remessa = null" + faixa);
    state.ResumeTiming();
    IncluiBoletosPlugBoleto(nullptr, titulos, nullptr, nullptr);
  }
  // Counted once after the loop. As the ids are cleared before each iteration, this shows the last
  // iteration's result and cannot exceed 200.
  auto c = inst.db->query("select count(*) from tavro_fin.titulo_receber" + faixa + " and id_integracao_plugboleto is not null");
  c->next();
  state.counters["registered"] = double(c->value(0).asInt());
  state.SetItemsProcessed(state.iterations() * kTitulos);
}
BENCHMARK(InclusaoDe200Titulos)->Unit(benchmark::kMillisecond);

// The same bodies, with the same headers and time-outs, posted one after another.
void AncoraPostsDoCliente(benchmark::State& state) {
  // Called for its side effects, the running server and the environment variables, which the
  // service address below depends on.
  instalacao();
  Titulos titulos;
  std::vector<std::string> corpos;
  // Each title is wrapped in brackets, so a request carries an array with one element. The bodies
  // are built before the timed loop, leaving JSON work out of the measurement.
  for (const auto& elemento : plugboleto::MontaJSONTitulos(titulos, nullptr)) corpos.push_back("[" + elemento.dump() + "]");
  TServicosPlugBoleto servicos;
  // Chosen before the address is requested; instalacao() redirects just the HOMOLOGACAO hosts to
  // the fake server.
  servicos.Producao = QStringLiteral("0");
  const std::string url = servicos.IncluiServicoBoleto().toStdString();
  net::HttpClient http;
  http.setConnectTimeout(std::chrono::milliseconds(servicos.Configuracao().TimeoutMs));
  http.setTimeout(std::chrono::milliseconds(servicos.Configuracao().TimeoutMs));
  // The last header carries the same CNPJ that the Titulos rows hold.
  http.setHeaders({"cnpj-sh: 11222333000181", "token-sh: token-do-bench", "cnpj-cedente: 12345678000195"});
  int ok = 0;
  for (auto _ : state)
    for (const std::string& corpo : corpos) ok += http.post(url, corpo, "application/json").status == 200;
  // ok adds up over all iterations and kAvgIterations divides it again: 600 good answers in 3
  // iterations show as 200.
  state.counters["answered_200"] = benchmark::Counter(ok, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * kTitulos);
}
BENCHMARK(AncoraPostsDoCliente)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Called while app still exists; the connection and the fake server are statics and outlive
  // main.
  LibExit();
  return 0;
}
