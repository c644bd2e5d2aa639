// A lot of 50 NFS-e of the demo built, posted to the scripted document server and each answer
// line consulted by handle, resolved and read, through the NFS-e routines both managers use.
// Anchor: posting the same 50 encoded RPS texts with libcurl alone, one request, no reading.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_control/tx2/U_TX2NFSe.h"
#include "module/edoc_control/U_eDocNFSeServidor.h"
#include "module/entry/Exports.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Variant.h"
#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"
#include "tests/support/FakeEdocServer.h"
#include "tests/support/FakeNFSe.h"

namespace {

// Both Lote and the docs list count to this, so RPS n and document n carry the same id; changing
// the lot size here changes both together.
constexpr int kNFSe = 50;

// The fake server is declared before the book because the book is constructed on a reference to
// it. The members are destroyed in reverse order, so the book also goes first.
struct Ambiente {
  std::shared_ptr<sqlengine::Connection> db;
  tavrotest::FakeEdocServer servidor;
  tavrotest::LivroNFSe livro{servidor};
  int id = 0;
  Ambiente() {
    db = std::shared_ptr<sqlengine::Connection>(suite::database::openDatabase(":memory:", true));
    suite::database::fillDemo(*db);
    db->execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    auto c = db->query("select id_nota_fiscal from tavro_nfe.nota_fiscal where especie = 'NFSE' and numero_documento = 6801");
    c->next();
    // The row is read without testing next(), so the demo data must hold NFSE number 6801. Its id
    // is the source of every RPS in the lot.
    id = int(c->value(0).asInt());
    c.reset();
    // The connection is lent as a raw pointer while db keeps ownership, so this object has to
    // outlive the queries run on "Data_Base".
    DBSync(nullptr, db.get(), nullptr);
  }
};

// Built on the first call and then shared. Both benchmarks call it before their loops, which keeps
// the database and server setup out of the measured time.
Ambiente& ambiente() {
  static Ambiente a;
  return a;
}

// The client on the fake as the components company's parameters would set it.
void Configurar(edoc::TClienteEdoc& cliente, int porta) {
  // The port is stored before the parameters are queried, so the row read below for the same
  // company 2 already points at the running fake server.
  ambiente().db->execute("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(porta) + "' where codigo_empresa = 2");
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(edoc::SqlParametros());
  q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Variant(2));
  q.Open();
  cliente.Configurar(q, Null());
}

std::vector<QStringList> Lote(int id) {
  edoc::tx2::TFonteNFSeBanco fonte;
  std::vector<QStringList> rps;
  for (int n = 0; n < kNFSe; ++n) {
    // The same invoice is generated each time and only its id text is swapped: n = 0 becomes
    // 900000 and n = 49 becomes 900049. The swap matches the literal "idIntegracao=" followed by
    // the id, so it depends on that spelling in the generated lines.
    QStringList b = edoc::tx2::gerarRPS(id, {}, fonte);
    // Each RPS its own integration id, so that the book keeps 50 of them.
    b.replaceInStrings(QStringLiteral("idIntegracao=") + QString::number(id),
                       QStringLiteral("idIntegracao=") + QString::number(900000 + n));
    rps.push_back(std::move(b));
  }
  return rps;
}

void LoteNFSe50EnviadoEConsultado(benchmark::State& state) {
  Ambiente& a = ambiente();
  edoc::TClienteEdoc cliente;
  Configurar(cliente, a.servidor.Porta());
  edoc::nfse::TFormularioNFSe f;
  int aplicados = 0;
  f.log = [](const QString&, TColor) {};
  // Only authorisations are counted; the other handlers have empty bodies, so no interface work
  // enters the time.
  f.autorizada = [&aplicados](const TRetornoManager&) { ++aplicados; };
  f.cancelada = [](const TRetornoManager&) {};
  f.denegada = f.processamento = f.digitacao = [](double) {};
  f.exibirRetorno = [](const TRetornoManager&) {};
  f.chave = [](const QString&) {};
  f.remarcar = [] {};
  edoc::nfse::TServicoNFSe servico(cliente, QStringLiteral("Campo Grande"), QStringLiteral("1"), f);
  std::vector<edoc::nfse::TDocumentoNFSe> docs;
  // The ids repeat the 900000 + n of Lote, while all the documents share number 6801, so only the
  // id tells them apart.
  for (int n = 0; n < kNFSe; ++n) docs.push_back({double(900000 + n), QString::number(6801), QStringLiteral("1")});
  for (auto _ : state) {
    // Reset on each pass, so the counter reported after the loop is that of the last lot and not a
    // running total.
    aplicados = 0;
    // Lote runs inside the timed loop, so building the texts is part of this figure; the anchor
    // builds them beforehand.
    servico.enviarLote(Lote(a.id), docs, edoc::nfse::TNumeroChave::PelaConsulta);
  }
  state.counters["autorizadas"] = aplicados;
}
BENCHMARK(LoteNFSe50EnviadoEConsultado)->Unit(benchmark::kMillisecond);

// libcurl takes any return value other than the full n * m as a write error and aborts the
// transfer. Without a callback it would print the answer to standard output.
size_t Descarta(char*, size_t n, size_t m, void*) { return n * m; }

// The anchor: the same 50 texts encoded and posted in one request by libcurl.
void LoteNFSe50SoCurl(benchmark::State& state) {
  Ambiente& a = ambiente();
  const std::string corpo =
      "arquivo=" + edoc::CodificaURL(edoc::tx2::textoLoteNFSe(QStringLiteral("Campo Grande"), Lote(a.id))).toStdString();
  const std::string url = a.servidor.Base() + "/ManagerAPIWeb/nfse/envia";
  CURL* c = curl_easy_init();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Descarta);
  for (auto _ : state) {
    // libcurl keeps this pointer without copying the text, so corpo must stay alive and unchanged
    // until the request ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(corpo.size()));
    curl_easy_perform(c);
  }
  curl_easy_cleanup(c);
  state.counters["bytes"] = double(corpo.size());
}
BENCHMARK(LoteNFSe50SoCurl)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when QApplication is constructed, so the variable is set before that. A
  // value already given by the caller is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  LibExit();
  return 0;
}
