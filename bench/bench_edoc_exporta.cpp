// "Exporta XML" of the document-server manager over 500 selected NF-e of a romaneio: each XML
// asked of the fake server on 127.0.0.1 and written into the chosen folder under its key.
// Anchor: the same 500 GETs with the net layer's client writing the same files.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "bench/PassoModal.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/Exports.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/net/HttpClient.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"
#include "support/FakeEdocServer.h"

namespace {

// Seeds an in-memory demo database and the fake server's answers on the first call of
// instalacao(), and both benchmarks share the result. The manager's timing loop sits inside the
// step given to Passo, because its form is there only while gerenciarRomaneio runs it through the
// modal runner. The anchor needs no form and walks the keys collected in chaves. Runner, box
// service and the list under 14 must be set before the manager is called.
constexpr int kNotas = 500, kRomaneio = 7003;

struct Instalacao {
  std::shared_ptr<sqlengine::Connection> db;
  std::unique_ptr<tavrotest::FakeEdocServer> servidor;
  std::vector<std::string> chaves;
};

const std::string kXml(6000, 'x');

Instalacao& instalacao() {
  static Instalacao inst = [] {
    Instalacao i;
    i.db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*i.db);
    i.db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    i.servidor = std::make_unique<tavrotest::FakeEdocServer>();
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      i.servidor->Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    i.servidor->Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 23:59:59"});
    // The target ends at "ChaveNota=", so one body of 6019 bytes (6000 plus the two tags) serves
    // whichever key is asked.
    i.servidor->Responder("GET", "/ManagerAPIWeb/nfe/xml?ChaveNota=", {"<nfeProc>" + kXml + "</nfeProc>"});
    // The port is known only once the server is built, so the parameters are pointed at it here.
    i.db->execute("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(i.servidor->Porta()) +
                  "' where codigo_empresa = 1");
    auto c = i.db->query("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and "
                         "sequencial_romaneio = 1 and situacao = 'A'");
    c->next();
    const std::string modelo = c->value(0).asText();
    c.reset();
    i.db->startTransaction();
    for (int n = 0; n < kNotas; ++n) {
      // Ids run from 700000 to 700499. The number, padded to nine digits, replaces characters 26
      // to 34 of the model's key: n = 7 puts 000080007 there. Without it the copies would share
      // one key, and so one file name.
      const std::string id = std::to_string(700000 + n), numero = std::to_string(80000 + n);
      i.db->execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
                    "numero_documento, chave_acesso, data_emissao, data_saida_entrada, nome_dest, valor_total, situacao, "
                    "forma_emissao, emitente, origem, sequencial_romaneio) "
                    "select " + id + ", codigo_empresa, tipo_documento, especie, serie, " + numero +
                    ", substr(chave_acesso, 1, 25) || lpad(" + numero + ", 9, '0') || substr(chave_acesso, 35), data_emissao, "
                    "data_saida_entrada, nome_dest, valor_total, 'A', 1, emitente, origem, " + std::to_string(kRomaneio) +
                    " from tavro_nfe.nota_fiscal where id_nota_fiscal = " + modelo);
    }
    i.db->commit();
    auto k = i.db->query("select chave_acesso from tavro_nfe.nota_fiscal where sequencial_romaneio = " +
                         std::to_string(kRomaneio) + " order by numero_documento");
    while (k->next()) i.chaves.push_back(k->value(0).asText());
    // DBSync gets a raw pointer; the static inst keeps the connection alive until after main.
    DBSync(nullptr, i.db.get(), nullptr);
    return i;
  }();
  return inst;
}

using benchedoc::Passo;

// "Only the first 50?" No: all of them.
struct Nao : ui::IBoxService {
  ui::BoxAnswer Show(const ui::Box&) override { return {mrNo, {}}; }
};

void ExportarXml500(benchmark::State& state) {
  Instalacao& inst = instalacao();
  Nao nao;
  ui::SetBoxService(&nao);
  QTemporaryDir pasta;
  Passo passo;
  qint64 arquivos = 0;
  passo.passo = [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    f.marcarRomaneio(1);
    // The selection is read again in each round, so it is timed with the export. The rounds write
    // the same names into one folder, so the count below stays at 500 rather than 1500.
    for (auto _ : state) f.gerenciaExportacao(*f.selecionarNFe(), pasta.path());
    arquivos = QDir(pasta.path()).entryList(QDir::Files).size();
  };
  Application->SetModalRunner(&passo);
  LimpaClausulaIn(14);
  InsereClausulaIn(14, kRomaneio);
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  // passo and nao live on this stack frame, so the global pointers to them are cleared before it
  // ends.
  Application->SetModalRunner(nullptr);
  ui::SetBoxService(nullptr);
  state.counters["files"] = double(arquivos);
  (void)inst;
}

BENCHMARK(ExportarXml500)->Unit(benchmark::kMillisecond)->Iterations(3);

void AnchorExportarXml500(benchmark::State& state) {
  Instalacao& inst = instalacao();
  QTemporaryDir pasta;
  const std::string base = inst.servidor->Base() + "/ManagerAPIWeb/nfe/xml?ChaveNota=";
  for (auto _ : state) {
    // One client per round: its creation is timed, and the 500 requests of the round share it.
    net::HttpClient http;
    for (const std::string& chave : inst.chaves) {
      const net::HttpResponse r = http.get(base + chave);
      QFile f(QDir(pasta.path()).filePath(QString::fromStdString(chave) + ".xml"));
      // Later rounds meet the files of the first; Truncate replaces their content.
      f.open(QIODevice::WriteOnly | QIODevice::Truncate);
      f.write(r.body.data(), qint64(r.body.size()));
    }
  }
  state.counters["files"] = double(QDir(pasta.path()).entryList(QDir::Files).size());
}

BENCHMARK(AnchorExportarXml500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when QApplication is built, so this comes first. A value already
  // set wins.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The form goes while QApplication still exists, and before the library is shut down.
  delete F_eDoc;
  LibExit();
  return 0;
}
