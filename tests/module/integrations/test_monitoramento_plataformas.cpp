// The Trafegus, PathFind and Ravex roads of the trip-monitoring form against a scripted peer: the
// Trafegus record inserts, the "viagem" document and its answers, the trip's effectivation, the
// PathFind loading confirmation and release, the Ravex trip with its deliveries, NF-e and items,
// and the Ravex master data record by record.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <ctime>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/ZonaHost.h"
#include "tests/module/integrations/ItensDasNotas_p.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::RespostaFalsa;
using Form = TF_IntegracaoMonitoramentoViagens;

// __FILE__ may be a relative path, so it is resolved from the folder above the test binary's own.
// An absolute __FILE__ passes through QDir::filePath unchanged. The golden folder is looked up
// beside this source file, so the lookup does not depend on the working directory.
QString CaminhoPlataformas(const char* nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

// With TAVRO_GOLDEN_DUMP set the file is written instead.
void GoldenPlataformas(const char* nome, const QString& texto) {
  // An ASSERT here leaves this helper but not the test that called it, so a missing golden file
  // marks the test failed and the test still runs on to its next step. In dump mode nothing is
  // compared: the text just produced becomes the expectation of later runs.
  QFile f(CaminhoPlataformas(nome));
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << nome;
    f.write(texto.toUtf8());
    return;
  }
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  // Both sides go through std::string so that a mismatch prints as readable UTF-8 text. Line
  // endings and indentation count, because the whole file is compared as one string.
  EXPECT_EQ(texto.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << nome;
}

// The workstation in Mato Grosso do Sul at a fixed instant.
struct FusoERelogio {
  // The old TZ value is copied into a std::string before setenv runs, since the pointer from
  // getenv may stop being valid once the environment changes. The clock is then pinned to 9 March
  // 2026, 14:30, so a document built during this object's life carries reproducible dates.
  FusoERelogio() {
    const char* tz = std::getenv("TZ");
    antes = tz ? tz : "";
    tinha = tz != nullptr;
    setenv("TZ", "America/Campo_Grande", 1);
    // setenv alone changes just the environment. The C library's time functions take the new zone
    // reliably after tzset, which is why the destructor repeats the call.
    tzset();
    SetClock([] { return EncodeDateTime(2026, 3, 9, 14, 30, 0, 0); });
  }
  ~FusoERelogio() {
    SetClock(nullptr);
    // An unset TZ and an empty TZ are different states: unset means the system's default zone,
    // while an empty value is read as UTC. The flag tinha keeps them apart, so later tests see the
    // environment they would have seen without this object.
    if (tinha) setenv("TZ", antes.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::string antes;
  bool tinha = false;
};

using monitoramentotest::ItensDasNotas;

// The Authorization value expected from Trafegus calls. The peer's scripts require it and the
// assertions compare against it, so both sides change together.
const std::string kBasic = "Basic " + QByteArray("demo:demo-trafegus").toBase64().toStdString();

// Base fixture for the three platforms. It owns the scripted peer, the form under test and the
// number of the load being worked on. Tests script the peer, open the form with Abre, run the
// handler or an operation, then check three places: the requests received, the lines in
// memoRetorno, and the database columns and log rows.
class MonitoramentoPlataformasTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The demo data points the platforms' addresses at a local port. They are rewritten to this
    // peer's own address before a form is opened, so the requests land in peer.Pedidos().
    Exec("update tavro_mat.integracao_api set url = replace(url, 'http://127.0.0.1:8095', '" + peer.Base() + "')");
    Sync();
    RegistraIntegracoes();
    ui::SetBoxService(&ui.script());
    // The load is found by its demo description, and the highest number wins if several share it.
    // It is kept as text because nearly every use concatenates it into SQL or into an expected
    // identifier. A fatal failure in SetUp keeps the test body from running, so no test works with
    // an empty number.
    romaneio = Scalar("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga monitorada Trafegus'").asText();
    ASSERT_FALSE(romaneio.empty());
  }
  void TearDown() override {
    // The form is destroyed before the base fixture tears down what the form was built on.
    // Swapping these two lines would let the form's destructor run after that.
    f.reset();
    ModuleTest::TearDown();
  }
  // Opens a form on the demo load as a user would find it: company, load and time limit are set
  // first, then FormShow is called by hand. A second call replaces the earlier form, so a
  // reference returned by an earlier call must not be used afterwards. Linhas and Texto read
  // whichever form was opened last.
  Form& Abre() {
    f = std::make_unique<Form>();
    F_IntegracaoMonitoramentoViagens = f.get();
    f->vCodigoEmpresa = 1;
    f->vSequencialRomaneio = std::stod(romaneio);
    f->vTempoLimite = 2000;
    f->FormShow(nullptr);
    return *f;
  }
  // Scripts one JSON answer for a method and target. Tests call it again with the same target
  // after Trafegus or Regras to put a refusal in place of the default answer, so the special case
  // has to come second. PathFind and Ravex pass trafegus = false, because their calls carry a
  // bearer token and not these two headers.
  void Responde(const std::string& metodo, const std::string& alvo, const std::string& corpo, int status = 200,
                bool trafegus = true) {
    RespostaFalsa r{corpo, status, "application/json"};
    // The target is a prefix: "/trafegus/viagem/" answers the PUT to
    // "/trafegus/viagem/774512/status", and "/trafegus/veiculo/" answers the search for any plate.
    r.prefixo = true;
    if (trafegus) r.exige = {{"Authorization", kBasic}, {"X-App-Trafegus", "100"}};
    peer.Responder(metodo, alvo, r);
  }
  // The platform as the demo scripts it, each record known or not.
  void Trafegus(bool veiculo, bool motorista, bool ajudante, bool transportador) {
    // A record the platform does not know is still an HTTP 200; what marks it is a "mensagem" list
    // in place of "codigo". Searches and inserts return different codes on purpose, such as 88041
    // from the vehicle search and 88042 from its insert, so the stored code shows which road was
    // taken.
    const std::string fora = R"({"mensagem":["não encontrado"]})";
    Responde("GET", "/trafegus/veiculo/", veiculo ? R"({"codigo":"88041"})" : fora);
    Responde("GET", "/trafegus/motorista/52998224725", motorista ? R"({"codigo":"52998"})" : fora);
    Responde("GET", "/trafegus/motorista/11144477735", ajudante ? R"({"codigo":"61001"})" : fora);
    Responde("GET", "/trafegus/transportador/", transportador ? R"({"codigo":"3300"})" : fora);
    Responde("POST", "/trafegus/veiculo", R"({"veiculo":[{"codigo_veiculo":"88042"}]})");
    Responde("POST", "/trafegus/motorista", R"({"motorista":[{"codigo_motorista":"52999"}]})");
    Responde("POST", "/trafegus/ajudante", R"({"ajudante":[{"codigo_embarcador":"61002"}]})");
    Responde("POST", "/trafegus/transportador", R"({"transportador":[{"codigo_transportador":"3307"}]})");
    Responde("POST", "/trafegus/viagem", R"({"cod_viagem":"774512"})");
    Responde("PUT", "/trafegus/viagem/", R"({"status_viagem":{"id_status":1}})", 201);
  }
  // Requests in order of arrival, such as "GET /trafegus/veiculo/MTR2A41". Comparing the whole
  // vector checks the order of the calls and also that no additional call was made.
  std::vector<std::string> Chamadas() const {
    std::vector<std::string> r;
    for (const auto& p : peer.Pedidos()) r.push_back(p.metodo + " " + p.caminho);
    return r;
  }
  std::string Corpo(const std::string& metodo, const std::string& caminho) const {
    // The first request with exactly this method and path decides. A request that was not sent
    // gives an empty string, the same result as a request with an empty body.
    for (const auto& p : peer.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) return p.corpo;
    return {};
  }
  QStringList Linhas() const { return f->memoRetorno->Lines()->ToQStringList(); }
  std::string Texto() const { return Linhas().join("\n").toStdString(); }
  // The argument is spliced in as an SQL expression, so callers can pass nvl(status_monitoramento,
  // 0) to read a null status as "0".
  std::string Coluna(const std::string& coluna) {
    return Scalar("select " + coluna + " from tavro_ven.romaneio where sequencial_romaneio = " + romaneio).asText();
  }
  // Reads the integration log of one resource, oldest row first, as "identifier|status text". The
  // resource name is compared without regard to case, but the identifiers and status texts are
  // returned exactly as stored.
  std::vector<std::string> Logs(const std::string& recurso) {
    std::vector<std::string> r;
    TQuery q;
    q.SetDatabaseName("Data_Base");
    q.SQL().SetText(QString::fromStdString(
        "select l.identificador || '|' || l.situacao from tavro_mat.integracao_log l, tavro_mat.integracao_recurso r "
        "where r.id_integracao_recurso = l.id_integracao_recurso and upper(r.nome_recurso) = upper('" + recurso +
        "') order by l.id_integracao_log"));
    q.Open();
    for (; !q.Eof(); q.Next()) r.push_back(q.Fields()[0]->AsString().toStdString());
    return r;
  }

  // A log row as Logs gives it: the identifier with the operation's word, the status's text.
  static std::string L(const std::string& identificador, int status) {
    // 999 must be tested first, because it would otherwise fall into the "status >= 500" branch.
    // So 999 gives "Falha", 201 gives "Concluida", 502 gives "Servidor", and what remains, such as
    // 401, gives "Cliente".
    const std::string situacao = status == 999                   ? "Integração Pendente (Falha)"
                                 : status >= 200 && status < 300 ? "Integração Concluida"
                                 : status >= 500                 ? "Integração Pendente (Servidor)"
                                                                 : "Integração Pendente (Cliente)";
    return identificador + " INCLUSÃO|" + situacao;
  }

  FakeEdocServer peer;
  ui::testing::ScriptedUi ui;
  std::unique_ptr<Form> f;
  std::string romaneio;
};

// ---------------------------------------------------------------------------- Trafegus records

TEST_F(MonitoramentoPlataformasTest, RecordsUnknownToThePlatformAreInsertedAndTheRunGoesOn) {
  const std::string R = "/trafegus/";
  // The carrier search puts this document in its path, so the expected path is built from the
  // database and not from a literal. It is reached from the load through the carrier to its entity
  // row.
  const std::string doc = Scalar("select e.cpf_cnpj from tavro_ven.romaneio r, tavro_ven.transportadora t, tavro_ven.entidade e "
                                 "where t.sequencial_transportadora = r.sequencial_transportadora and e.id_entidade = t.id_entidade "
                                 "and r.sequencial_romaneio = " + romaneio).asText();
  ASSERT_FALSE(doc.empty());
  // Each case says which records the platform knows, what it refuses, the exact calls expected and
  // the code left on the assistant. In "assistant refused" the trip is still posted after the
  // failed insert and the assistant's code stays empty; in "driver refused" the POST of the driver
  // is the last call.
  const struct {
    const char* caso;
    bool veiculo, motorista, ajudante, transportador;
    bool semAjudante, ajudanteRecusado, motoristaRecusado, semTipoRodado;
    std::vector<std::string> chamadas;
    const char* codigoAjudante;
    bool erro;
  } casos[] = {
      {"all known", true, true, true, true, false, false, false, false,
       {"GET " + R + "veiculo/MTR2A41", "GET " + R + "motorista/52998224725", "GET " + R + "motorista/11144477735",
        "GET " + R + "transportador/" + doc, "POST " + R + "viagem", "PUT " + R + "viagem/774512/status"},
       "61001", false},
      {"none known", false, false, false, false, false, false, false, false,
       {"GET " + R + "veiculo/MTR2A41", "POST " + R + "veiculo", "GET " + R + "motorista/52998224725", "POST " + R + "motorista",
        "GET " + R + "motorista/11144477735", "POST " + R + "ajudante", "GET " + R + "transportador/" + doc,
        "POST " + R + "transportador", "POST " + R + "viagem", "PUT " + R + "viagem/774512/status"},
       "61002", false},
      {"no assistant on the load", true, true, false, true, true, false, false, false,
       {"GET " + R + "veiculo/MTR2A41", "GET " + R + "motorista/52998224725", "GET " + R + "transportador/" + doc,
        "POST " + R + "viagem", "PUT " + R + "viagem/774512/status"},
       "", false},
      {"assistant refused: the run goes on", true, true, false, true, false, true, false, false,
       {"GET " + R + "veiculo/MTR2A41", "GET " + R + "motorista/52998224725", "GET " + R + "motorista/11144477735",
        "POST " + R + "ajudante", "GET " + R + "transportador/" + doc, "POST " + R + "viagem", "PUT " + R + "viagem/774512/status"},
       "", false},
      {"driver refused: the run stops", true, false, true, true, false, false, true, false,
       {"GET " + R + "veiculo/MTR2A41", "GET " + R + "motorista/52998224725", "POST " + R + "motorista"}, "", true},
      {"vehicle kind without a code", false, true, true, true, false, false, false, true,
       {"GET " + R + "veiculo/MTR2A41", "POST " + R + "veiculo", "GET " + R + "motorista/52998224725",
        "GET " + R + "motorista/11144477735", "GET " + R + "transportador/" + doc, "POST " + R + "viagem",
        "PUT " + R + "viagem/774512/status"},
       "61001", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Drops the requests recorded by the previous case, so that Chamadas and Corpo describe this
    // run alone.
    peer.Esquecer();
    // The cases share one load, so the status and trip code left by the previous run are cleared.
    // The assistant is the load's codigo_entregador: null means there is nobody to search for, and
    // the run goes from the driver straight to the carrier.
    Exec("update tavro_ven.romaneio set status_monitoramento = null, id_viagem_trafegus = null, codigo_entregador = " +
         std::string(c.semAjudante ? "null" : "(select codigo_funcionario from tavro_rh.funcionario where nome = 'PEDRO HENRIQUE AJUDANTE')") +
         " where sequencial_romaneio = " + romaneio);
    // Codes stored by an earlier case are removed from staff and vehicle, so the values checked
    // below can have come from this run alone. A tipo_rodado of '00' is expected as "1" in the
    // vehicle's body, and a null one as an empty string.
    Exec("update tavro_rh.funcionario set id_motorista_trafegus = null");
    Exec("update tavro_fro.equipamento set id_integracao_trafegus = null, tipo_rodado = " +
         std::string(c.semTipoRodado ? "null" : "'00'") + " where placa = 'MTR 2A41'");
    Exec("delete from tavro_mat.integracao_log");
    Trafegus(c.veiculo, c.motorista, c.ajudante, c.transportador);
    // Both refusals arrive with status 200 and are recognised by their "error" member. One is a
    // plain text and the other a list of objects, which covers both ways of showing it: the text
    // as it is, the list as its raw JSON.
    if (c.ajudanteRecusado) Responde("POST", "/trafegus/ajudante", R"({"error":"CPF do ajudante inválido"})");
    if (c.motoristaRecusado) Responde("POST", "/trafegus/motorista", R"({"error":[{"campo":"cpf_motorista","mensagem":"inválido"}]})");
    Form& form = Abre();
    form.btn_EnviaClick(nullptr);
    EXPECT_EQ(Chamadas(), c.chamadas) << Texto();
    EXPECT_EQ(form.vErro, c.erro) << Texto();
    for (const auto& p : peer.Pedidos()) {
      EXPECT_EQ(p.cabecalho("Authorization"), kBasic) << p.caminho;
      EXPECT_EQ(p.cabecalho("X-App-Trafegus"), "100") << p.caminho;
    }
    // The wrapped bodies.
    if (!c.veiculo)
      EXPECT_EQ(Corpo("POST", R + "veiculo"),
                std::string(R"({"veiculo":[{"placa":"MTR2A41","tipo_veiculo":")") + (c.semTipoRodado ? "" : "1") + "\"}]}");
    if (!c.motorista)
      EXPECT_EQ(Corpo("POST", R + "motorista"), R"({"motorista":[{"cpf_motorista":"52998224725","nome":"JOAO CARLOS MOTORISTA"}]})");
    if (!c.ajudante && !c.semAjudante)
      EXPECT_EQ(Corpo("POST", R + "ajudante"), R"({"ajudante":[{"cpf_ajudante":"11144477735","nome":"PEDRO HENRIQUE AJUDANTE"}]})");
    // The document and name come from the demo carrier, so this body is checked in pieces. rfind
    // with position 0 returns 0 when the body starts with the given text, which pins the wrapper
    // and the first field.
    if (!c.transportador) {
      const std::string corpo = Corpo("POST", R + "transportador");
      EXPECT_EQ(corpo.rfind(R"({"transportador":[{"documento_transportador":")", 0), 0u) << corpo;
      EXPECT_NE(corpo.find(R"("tipo_pessoa":"pjur","nome":")"), std::string::npos) << corpo;
    }
    // The codes stored.
    EXPECT_EQ(Scalar("select id_integracao_trafegus from tavro_fro.equipamento where placa = 'MTR 2A41'").asText(),
              c.veiculo ? "88041" : "88042");
    // A refused driver leaves no code. Otherwise 52998 came from the search and 52999 from the
    // insert.
    EXPECT_EQ(Scalar("select id_motorista_trafegus from tavro_rh.funcionario where nome = 'JOAO CARLOS MOTORISTA'").asText(),
              c.motoristaRecusado ? "" : c.motorista ? "52998" : "52999");
    EXPECT_EQ(Scalar("select id_motorista_trafegus from tavro_rh.funcionario where nome = 'PEDRO HENRIQUE AJUDANTE'").asText(),
              c.codigoAjudante);
    if (c.ajudanteRecusado) {
      // Two rows for the refusal: the answer's status, then 999.
      EXPECT_EQ(Logs("EnviarAjudante"), (std::vector<std::string>{L("EnviarAjudante Romaneio: " + romaneio, 200),
                                                                  L("EnviarAjudante Romaneio: " + romaneio, 999)}));
      EXPECT_TRUE(Linhas().contains("Falha! CPF do ajudante inválido")) << Texto();
    }
    // Unlike the assistant's refusal, the driver's leaves a single row with 999 and no row for the
    // answer's own 200. The load must stay at status 0, since the trip was not reached.
    if (c.motoristaRecusado) {
      EXPECT_TRUE(Linhas().contains(R"(Falha! [{"campo":"cpf_motorista","mensagem":"inválido"}])")) << Texto();
      EXPECT_EQ(Logs("EnviarMotorista"), (std::vector<std::string>{L("EnviarMotorista Romaneio: " + romaneio, 999)}));
      EXPECT_EQ(form.vMsgRetorno, "Falha");
      EXPECT_EQ(Coluna("nvl(status_monitoramento, 0)"), "0");
    } else {
      // 774512 is the "cod_viagem" of the scripted POST. Status 2 means both steps were done: the
      // trip was registered and then made effective by the PUT answered with 201.
      EXPECT_EQ(Coluna("id_viagem_trafegus"), "774512") << Texto();
      EXPECT_EQ(Coluna("status_monitoramento"), "2") << Texto();
      EXPECT_EQ(form.vMsgRetorno, "Sucesso");
      EXPECT_TRUE(form.vViagemFaturada);
      EXPECT_EQ(Linhas().back(), "Viagem Efetivada com sucesso!");
    }
  }
}

// A proxy-style failure: status 502 with an HTML body and no JSON to take a reason from. The red
// line therefore ends right after its dash, and the run stops before the driver is looked up.
TEST_F(MonitoramentoPlataformasTest, AFailedInsertEndsTheRunWithItsContext) {
  Trafegus(false, true, true, true);
  Responde("POST", "/trafegus/veiculo", "<html>erro</html>", 502);
  Form& form = Abre();
  form.btn_EnviaClick(nullptr);
  EXPECT_EQ(Chamadas(), (std::vector<std::string>{"GET /trafegus/veiculo/MTR2A41", "POST /trafegus/veiculo"}));
  EXPECT_TRUE(Linhas().contains("Atenção! Falha no Envio de Veículo - ")) << Texto();
  // The search that started the insert logs it.
  EXPECT_EQ(form.vRecurso, "BuscarVeiculo");
  EXPECT_EQ(form.vMsgRetorno, "Falha");
  EXPECT_EQ(Logs("BuscarVeiculo").size(), 1u);
  // nvl turns the null column into a visible word, so the check proves that the column is empty
  // and not merely that the text read was blank.
  EXPECT_EQ(Scalar("select nvl(id_integracao_trafegus, 'nenhum') from tavro_fro.equipamento where placa = 'MTR 2A41'").asText(), "nenhum");
}

TEST_F(MonitoramentoPlataformasTest, AFailedCarrierInsertIsLoggedUnderTheCarrierSearch) {
  Trafegus(true, true, true, false);
  Responde("POST", "/trafegus/transportador", "<html>erro</html>", 502);
  Form& form = Abre();
  form.btn_EnviaClick(nullptr);
  const QStringList l = Linhas();
  const int insercao = int(l.indexOf("Atenção! Falha no Envio do Transportador - "));
  ASSERT_GE(insercao, 0) << Texto();
  // The search reports after the insert it started, and quotes its own answer, the "não
  // encontrado" list, and not the insert's HTML.
  EXPECT_EQ(l.value(insercao + 1), QString::fromUtf8("Atenção! Falha na Busca do Transportador - {\"mensagem\":[\"não encontrado\"]}"))
      << Texto();
  EXPECT_EQ(form.vRecurso, "BuscarTransportador");
  // The run's row: the search's resource, identifier and request, "Falha".
  const std::string romaneioTexto = romaneio;
  // The newest log row is the one with the highest id. It must carry the search's identifier, with
  // "{}" as the request sent, although the call that failed was the insert's POST.
  EXPECT_EQ(Scalar("select l.identificador || '|' || l.json_envio || '|' || l.mensagem_retorno from tavro_mat.integracao_log l, "
                   "tavro_mat.integracao_recurso r where r.id_integracao_recurso = l.id_integracao_recurso and "
                   "l.id_integracao_log = (select max(id_integracao_log) from tavro_mat.integracao_log)").asText(),
            "BuscarTransportador Romaneio: " + romaneioTexto + " INCLUSÃO|{}|Falha");
  EXPECT_EQ(Scalar("select r.nome_recurso from tavro_mat.integracao_log l, tavro_mat.integracao_recurso r where "
                   "r.id_integracao_recurso = l.id_integracao_recurso and "
                   "l.id_integracao_log = (select max(id_integracao_log) from tavro_mat.integracao_log)").asText(),
            "BuscarTransportador");
  EXPECT_TRUE(Logs("EnviarTransportador").empty());
}

// A refusal carrying both a "mensagem" list and an "error": each insert shows its "error".
TEST_F(MonitoramentoPlataformasTest, ARefusedInsertShowsItsAnswersError) {
  // Each answer holds both members with different texts, so the line shown proves which one was
  // read. The driver's "error" is a list and is expected with its brackets and quotes.
  const struct {
    const char* caso;
    const char* caminho;
    const char* resposta;
    const char* linha;
  } casos[] = {
      {"veículo", "/trafegus/veiculo", R"({"mensagem":["placa recusada"],"error":"Placa inválida"})", "Falha! Placa inválida"},
      {"motorista", "/trafegus/motorista", R"({"mensagem":["motorista recusado"],"error":["CPF invalido"]})",
       R"(Falha! ["CPF invalido"])"},
      {"ajudante", "/trafegus/ajudante", R"({"mensagem":["ajudante recusado"],"error":"CPF do ajudante inválido"})",
       "Falha! CPF do ajudante inválido"},
      {"transportador", "/trafegus/transportador", R"({"mensagem":["transportador recusado"],"error":"CNPJ inválido"})",
       "Falha! CNPJ inválido"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    peer.Esquecer();
    const std::string caminho = c.caminho;
    // The record whose insert is under test is the one the platform does not know. The other three
    // are found, so the run makes just that one insert.
    Trafegus(caminho != "/trafegus/veiculo", caminho != "/trafegus/motorista", caminho != "/trafegus/ajudante",
             caminho != "/trafegus/transportador");
    Responde("POST", caminho, c.resposta);
    // A vehicle refused in one case must not influence the next, and neither may a trip completed
    // after the assistant's refusal, so the load starts again without status and trip code.
    Exec("update tavro_ven.romaneio set status_monitoramento = null, id_viagem_trafegus = null where sequencial_romaneio = " +
         romaneio);
    Form& form = Abre();
    form.btn_EnviaClick(nullptr);
    EXPECT_TRUE(Linhas().contains(QString::fromUtf8(c.linha))) << Texto();
    EXPECT_EQ(Texto().find("recusado\"]"), std::string::npos) << Texto();
  }
}

// The updates no road calls: a PUT of the record, its code stored only on a 200.
TEST_F(MonitoramentoPlataformasTest, RecordUpdatesStoreTheCodeOnlyOn200) {
  // These operations are called directly through member pointers. "guardado" is the query that
  // reads back the column where each one keeps its code.
  const struct {
    const char* recurso;
    bool (Form::*operacao)(double, const QString&);
    const char *caminho, *corpo, *resposta, *guardado;
  } casos[] = {
      {"AtualizarMotorista", &Form::AtualizarMotorista, "/trafegus/motorista",
       R"({"cpf_motorista":"52998224725","nome":"JOAO CARLOS MOTORISTA"})", R"({"codigo":"52990"})",
       "select id_motorista_trafegus from tavro_rh.funcionario where nome = 'JOAO CARLOS MOTORISTA'"},
      {"AtualizarAjudante", &Form::AtualizarAjudante, "/trafegus/ajudante",
       R"({"cpf_ajudante":"11144477735","nome":"PEDRO HENRIQUE AJUDANTE"})", R"({"codigo_embarcador":"61009"})",
       "select id_motorista_trafegus from tavro_rh.funcionario where nome = 'PEDRO HENRIQUE AJUDANTE'"},
      {"AtualizarVeiculo", &Form::AtualizarVeiculo, "/trafegus/veiculo/MTR2A41", R"({"placa":"MTR2A41","tipo_veiculo":"1"})",
       R"({"codigo":"88049"})", "select id_integracao_trafegus from tavro_fro.equipamento where placa = 'MTR 2A41'"},
  };
  for (const auto& c : casos) {
    // The same body, code included, is sent with 404 and with 200, so the status alone decides
    // whether the code is stored. Both calls return true: a 404 here is not reported through the
    // return value.
    for (const int status : {404, 200}) {
      SCOPED_TRACE(std::string(c.recurso) + " " + std::to_string(status));
      peer.Esquecer();
      Exec("update tavro_rh.funcionario set id_motorista_trafegus = null");
      Exec("update tavro_fro.equipamento set id_integracao_trafegus = null");
      Responde("PUT", c.caminho, c.resposta, status);
      Form& form = Abre();
      // The peer demands the Authorization header, and no button handler has prepared it here, so
      // the login has to come before the operation.
      ASSERT_TRUE(form.Autenticacao(form.vIdApi, "Authenticate"));
      EXPECT_TRUE((form.*c.operacao)(form.vIdApi, c.recurso));
      // Exactly one request is required before its body is read by index. An empty list would
      // otherwise make Pedidos()[0] invalid.
      ASSERT_EQ(Chamadas(), std::vector<std::string>{std::string("PUT ") + c.caminho});
      EXPECT_EQ(peer.Pedidos()[0].corpo, c.corpo);
      // Splitting at quotes makes the code the field with index 3: {"codigo":"52990"} gives {,
      // codigo, :, 52990 and }. This works for any key name as long as the answer has one text
      // member.
      const std::string codigo = QString::fromUtf8(c.resposta).section('"', 3, 3).toStdString();
      EXPECT_EQ(Scalar(c.guardado).asText(), status == 200 ? codigo : "");
    }
  }
}

// ---------------------------------------------------------------------------- the trip

TEST_F(MonitoramentoPlataformasTest, TheTripDocumentMatchesItsGoldenFiles) {
  // Zone and clock are set before the form opens and stay until the end of the test, because the
  // document holds dates that would otherwise change with each run and break the comparison.
  FusoERelogio fuso;
  Form& form = Abre();
  // The first delivery without CT-e (no "conhecimentos"), the last one with its CT-e, also as
  // the destination.
  GoldenPlataformas("trafegus_viagem.json", form.DocumentoViagemTrafegus());
  // Without any CT-e.
  Exec("delete from tavro_fis.cte_viagem_pedido");
  GoldenPlataformas("trafegus_viagem_sem_cte.json", form.DocumentoViagemTrafegus());
  // A load without invoices still posts an empty trip list.
  Exec("delete from tavro_mat.nota_saida where sequencial_romaneio = " + romaneio);
  const QString vazio = form.DocumentoViagemTrafegus();
  // The empty document is compared literally, four-space indentation included, because the same
  // text is expected as the request body below.
  EXPECT_EQ(vazio.toStdString(), "{\n    \"viagem\": []\n}");
  Trafegus(true, true, true, true);
  // InserirViagem is called without the button's handler, so the test clears vErro and logs in
  // itself. The posted body must equal the document built earlier, which shows that the insertion
  // sends it unchanged.
  form.vErro = false;
  form.Autenticacao(form.vIdApi, "Authenticate");
  EXPECT_TRUE(form.InserirViagem(form.vIdApi, "InserirViagem"));
  EXPECT_EQ(Corpo("POST", "/trafegus/viagem"), vazio.toStdString());
}

// The trip type follows each invoice's own and destination states, not the customer's.
TEST_F(MonitoramentoPlataformasTest, TheTripTypeIsTwoWhenAnInvoiceLeavesItsState) {
  const std::string notas = " from tavro_mat.nota_saida where sequencial_romaneio = " + romaneio;
  const std::string primeira = Scalar("select min(sequencial_nota_saida)" + notas).asText();
  const std::string cliente = Scalar("select min(codigo_cliente)" + notas).asText();
  // Remembered because the third case moves the customer to another state, and the column has to
  // be put back at the start of each pass.
  const std::string ufCliente = Scalar("select uf from tavro_fin.cliente where codigo_cliente = " + cliente).asText();
  const struct {
    const char* caso;
    std::string sql;
    const char* tipo;
  } casos[] = {
      {"todas no estado", "update tavro_mat.nota_saida set uf_dest = uf where sequencial_romaneio = " + romaneio, "1"},
      {"uma para outro estado", "update tavro_mat.nota_saida set uf_dest = 'SP' where sequencial_nota_saida = " + primeira, "2"},
      {"cliente de outro estado", "update tavro_fin.cliente set uf = 'PR' where codigo_cliente = " + cliente, "1"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Both columns return to the neutral state before each case, so a case's statement is the one
    // difference. Without it, the SP destination of the second case would carry into the third and
    // give "2".
    Exec("update tavro_mat.nota_saida set uf_dest = uf where sequencial_romaneio = " + romaneio);
    Exec("update tavro_fin.cliente set uf = '" + ufCliente + "' where codigo_cliente = " + cliente);
    Exec(c.sql);
    Form& form = Abre();
    const QString documento = form.DocumentoViagemTrafegus();
    EXPECT_TRUE(documento.contains(QStringLiteral("\"viag_ttra_codigo\": \"%1\"").arg(QLatin1String(c.tipo))))
        << documento.toStdString();
  }
}

TEST_F(MonitoramentoPlataformasTest, TheTripInsertionsAnswers) {
  // The first half answers the insertion with 401, the second with 200 but no trip code. The first
  // leaves the load at status 0, which is why the second needs no reset of the load.
  Trafegus(true, true, true, true);
  // 401: the status check's text after the red line of the insertion.
  Responde("POST", "/trafegus/viagem", R"({"error":["credenciais"]})", 401);
  Form& a = Abre();
  a.btn_EnviaClick(nullptr);
  const QStringList la = Linhas();
  ASSERT_GE(la.size(), 2);
  // The two last lines are checked by position because their order matters: the insertion's own
  // line with the raw "error" list first, then the general text for 401.
  EXPECT_EQ(la[la.size() - 2], R"(Atenção! Falha no Envio de Viagem - ["credenciais"])") << Texto();
  EXPECT_EQ(la.back(), "Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
  EXPECT_EQ(a.vRecurso, "enviarViagem");
  EXPECT_EQ(a.vStatusCode, 401);
  EXPECT_EQ(Coluna("nvl(status_monitoramento, 0)"), "0");

  // 200 without a trip code: load unchanged, vErro, row 999, no effectivation.
  peer.Esquecer();
  Trafegus(true, true, true, true);
  Responde("POST", "/trafegus/viagem", R"({"mensagem":["Placa sem rastreador"]})");
  Form& b = Abre();
  b.btn_EnviaClick(nullptr);
  EXPECT_TRUE(b.vErro);
  EXPECT_EQ(b.vMsgRetorno, "Falha");
  EXPECT_TRUE(Linhas().contains(R"(["Placa sem rastreador"])")) << Texto();
  EXPECT_EQ(Coluna("nvl(id_viagem_trafegus, 0)"), "0");
  // The HTTP answer was 200, but the log row holds the 999 text "Integração Pendente (Falha)",
  // because an answer without "cod_viagem" counts as a failed insertion.
  EXPECT_EQ(Logs("InserirViagem"), (std::vector<std::string>{L("InserirViagem Romaneio: " + romaneio, 999)}));
  // The POST being the last call shows that no PUT followed. Making a trip effective needs the
  // code that this answer did not give.
  EXPECT_EQ(Chamadas().back(), "POST /trafegus/viagem");
}

TEST_F(MonitoramentoPlataformasTest, TheTripIsEffectiveOnlyWith201) {
  for (const int status : {201, 200}) {
    SCOPED_TRACE(status);
    peer.Esquecer();
    Exec("update tavro_ven.romaneio set status_monitoramento = null, id_viagem_trafegus = null where sequencial_romaneio = " + romaneio);
    Trafegus(true, true, true, true);
    // The body is the same in both passes, so the status is what separates them. With 201 the load
    // reaches status 2. With 200 it stays at 1, registered but not effective, and the raw answer
    // becomes the last line.
    Responde("PUT", "/trafegus/viagem/", R"({"mensagem":"status não alterado"})", status);
    Form& form = Abre();
    form.btn_EnviaClick(nullptr);
    // The comparison is exact, including the space before the first brace and the spaces after the
    // colons. A serialiser with other spacing would fail here.
    EXPECT_EQ(Corpo("PUT", "/trafegus/viagem/774512/status"), R"( {"status_viagem": {"id_novo_status": 1}})");
    EXPECT_EQ(Coluna("status_monitoramento"), status == 201 ? "2" : "1") << Texto();
    EXPECT_EQ(Linhas().back(), status == 201 ? "Viagem Efetivada com sucesso!" : R"({"mensagem":"status não alterado"})");
    EXPECT_EQ(form.vMsgRetorno, status == 201 ? "Sucesso" : "Falha");
    // The 200 counts as a failure for the form, yet its log row reads "Integração Concluida" like
    // the 201, since L maps the whole range from 200 to 299 to that text.
    EXPECT_EQ(Logs("AtualizarViagem").back(), L("Efetivando viagem", status));
  }
}

// ---------------------------------------------------------------------------- PathFind

TEST_F(MonitoramentoPlataformasTest, PathFindConfirmsTheLoadingAndRequestsTheRelease) {
  // The company's layout letter decides which platform the form's button talks to: 'P' gives the
  // PathFind road here, and the Ravex fixture uses 'X'.
  Exec("update tavro_ven.parametros set layout_integracao = 'P' where codigo_empresa = 1");
  // The load's status follows the two answers: it starts at 0, a confirmation with 200 takes it to
  // 1, and a release with 202 takes it to 2. A refused confirmation therefore ends at 0 with no
  // release call, and a release answered with 200 ends at 1.
  const struct {
    const char* caso;
    bool rotasDiferentes;
    int confirmacao, liberacao;
    std::vector<std::string> chamadas;
    const char* estado;
  } casos[] = {
      {"0 -> 1 -> 2", false, 200, 202,
       {"POST /pathfind/login", "POST /pathfind/carregamento", "POST /pathfind/liberacao/ROTA-7301"}, "2"},
      {"different route ids: the first goes", true, 200, 202,
       {"POST /pathfind/login", "POST /pathfind/carregamento", "POST /pathfind/liberacao/ROTA-7301"}, "2"},
      {"refused confirmation: no release", false, 500, 202, {"POST /pathfind/login", "POST /pathfind/carregamento"}, "0"},
      {"200 instead of 202 leaves state 1", false, 200, 200,
       {"POST /pathfind/login", "POST /pathfind/carregamento", "POST /pathfind/liberacao/ROTA-7301"}, "1"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    peer.Esquecer();
    Exec("update tavro_ven.romaneio set status_monitoramento = null where sequencial_romaneio = " + romaneio);
    // A stored token would let the form skip the login, so it is removed before each case; this
    // keeps the login as the first expected call.
    Exec("update tavro_mat.integracao_api set token = null");
    // With different routes the orders 7301 and 7302 get ROTA-7301 and ROTA-7302. The expected
    // calls still name ROTA-7301 alone, because the first row supplies the route for the whole
    // load.
    Exec("update tavro_ven.pedido set rota_monitoramento_id = " + std::string(c.rotasDiferentes ? "'ROTA-' || numero_pedido" : "'ROTA-7301'") +
         " where sequencial_romaneio = " + romaneio);
    Exec("delete from tavro_mat.integracao_log");
    Responde("POST", "/pathfind/login", R"({"token":"pf-1"})", 200, false);
    Responde("POST", "/pathfind/carregamento", R"({"ok":true})", c.confirmacao, false);
    Responde("POST", "/pathfind/liberacao/", R"({"status":"PROCESSING"})", c.liberacao, false);
    Form& form = Abre();
    form.btn_EnviaClick(nullptr);
    EXPECT_EQ(Chamadas(), c.chamadas) << Texto();
    // Both points in one object's array, the route of the first row.
    EXPECT_EQ(Corpo("POST", "/pathfind/carregamento"), R"([{"idRoute":"ROTA-7301","pois":["POI-7301","POI-7302"]}])");
    // The login is left out of the check because it is the call that fetches the token, so it
    // cannot carry it yet.
    for (const auto& p : peer.Pedidos())
      if (p.caminho != "/pathfind/login") EXPECT_EQ(p.cabecalho("Authorization"), "Bearer pf-1");
    EXPECT_EQ(Coluna("nvl(status_monitoramento, 0)"), c.estado) << Texto();
    // Every failure is logged on the loading confirmation's resource.
    const auto logs = Logs("confirmarCarregamento");
    if (c.confirmacao != 200) {
      EXPECT_EQ(logs, (std::vector<std::string>{L("Confirmação de Careregamento Pendente", 500)}));
      EXPECT_TRUE(Texto().find("Atenção! Falha na Confirmação do Carregamento de Pedidos - {\"ok\":true}, verique no console de integração") !=
                  std::string::npos) << Texto();
    } else if (c.liberacao != 202) {
      // A release that did not reach 202 is logged beside the confirmation, under the
      // confirmation's resource. A successful one goes to consultarliberacaoViagem, as the last
      // branch shows. The 200 row reads "Concluida" in its status text although its identifier
      // says "Pendente".
      EXPECT_EQ(logs, (std::vector<std::string>{L("Confirmação de Careregamento Concluído", 200), L("Liberação de Viagem Pendente", 200)}));
      // The release has its route in the address, so what is kept as the sent content is that
      // address behind a fixed label.
      EXPECT_EQ(form.vJsonEnvio.toStdString(), "Apenas url: " + peer.Base() + "/pathfind/liberacao/ROTA-7301");
    } else {
      EXPECT_EQ(logs, (std::vector<std::string>{L("Confirmação de Careregamento Concluído", 200)}));
      EXPECT_EQ(Logs("consultarliberacaoViagem"), (std::vector<std::string>{L("Liberação de Viagem Concluído", 202)}));
    }
  }
}

// ---------------------------------------------------------------------------- Ravex trip

class MonitoramentoRavexTest : public MonitoramentoPlataformasTest {
protected:
  // Moves the company to the Ravex layout, marks the load's NF-e as authorised, adds items to the
  // invoices, and then scripts a platform that accepts everything. A test that wants a refusal
  // overrides single answers afterwards.
  void SetUp() override {
    MonitoramentoPlataformasTest::SetUp();
    Exec("update tavro_ven.parametros set layout_integracao = 'X' where codigo_empresa = 1");
    // The manager authorised the load's NF-e.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where sequencial_romaneio = " + romaneio);
    for (const auto& sql : ItensDasNotas(romaneio)) Exec(sql);
    Regras();
  }
  // The default answers form a chain in which each id appears in the next path: trip 9100,
  // delivery 9201, invoice 9301, item 9401. Searches answer "success":false with null data,
  // meaning not found. Because every creation of one kind returns the same id, tests tell new
  // records apart by counting requests, not by their ids.
  void Regras() {
    Responde("POST", "/ravex/token", R"({"access_token":"rvx-1","token_type":"bearer"})", 200, false);
    Responde("GET", "/ravex/viagens/identificador/", R"({"success":false,"data":null})", 200, false);
    Responde("POST", "/ravex/viagens", R"({"success":true,"data":"9100"})", 200, false);
    Responde("GET", "/ravex/viagens/9100/entregas/ponto/", R"({"success":false,"data":null})", 200, false);
    Responde("POST", "/ravex/viagens/9100/entregas", R"({"success":true,"data":"9201"})", 200, false);
    Responde("POST", "/ravex/viagens/9100/entregas/9201/notas", R"({"success":true,"data":"9301"})", 200, false);
    Responde("POST", "/ravex/viagens/9100/entregas/9201/notas/9301/itens", R"({"success":true,"data":"9401"})", 200, false);
  }
  // The path is matched by its beginning. Asking for "/ravex/viagens" therefore also returns the
  // deliveries, invoices and items below it, and callers that want one level compare the full path
  // as well.
  std::vector<tavrotest::PedidoRecebido> Ravex(const std::string& metodo, const std::string& inicio) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : peer.Pedidos())
      if (p.metodo == metodo && p.caminho.rfind(inicio, 0) == 0) r.push_back(p);
    return r;
  }
  // Joins the first column of every row with commas and gives an empty string when there are no
  // rows. The callers' nvl(..., '-') keeps a place for rows without an id, so "9301,-" reads as
  // first invoice sent, second not.
  std::string Ids(const std::string& sql) {
    std::string r;
    TQuery q;
    q.SetDatabaseName("Data_Base");
    q.SQL().SetText(QString::fromStdString(sql));
    q.Open();
    for (; !q.Eof(); q.Next()) r += (r.empty() ? "" : ",") + q.Fields()[0]->AsString().toStdString();
    return r;
  }
  std::string NotaIds() {
    return Ids("select nvl(id_integracao_monitoramento, '-') from tavro_nfe.nota_fiscal where sequencial_romaneio = " + romaneio +
               " order by id_nota_fiscal");
  }
  std::string ItemIds() {
    return Ids("select nvl(i.id_integracao_monitoramento, '-') from tavro_nfe.item_nota i, tavro_nfe.nota_fiscal n "
               "where n.id_nota_fiscal = i.id_nota_fiscal and n.sequencial_romaneio = " + romaneio + " order by i.id_item_nota");
  }
};

TEST_F(MonitoramentoRavexTest, TheTripItsDeliveriesInvoicesAndItemsAreRegisteredOnce) {
  Form& form = Abre();
  form.btn_EnviaClick(nullptr);
  EXPECT_FALSE(form.vErro) << Texto();
  EXPECT_EQ(Coluna("id_viagem_monitoramento"), "9100") << Texto();
  // Both orders show 9201 because the peer gives the same id to each delivery it creates.
  EXPECT_EQ(Ids("select nvl(id_entrega_monitoramento, '-') from tavro_ven.pedido where sequencial_romaneio = " + romaneio +
                " order by sequencial_pedido"), "9201,9201");
  EXPECT_EQ(NotaIds(), "9301,9301");
  EXPECT_EQ(ItemIds(), "9401,9401,9401,9401");
  for (const auto& p : peer.Pedidos())
    if (p.caminho != "/ravex/token") EXPECT_EQ(p.cabecalho("Authorization"), "Bearer rvx-1") << p.caminho;
  // The trip's decimals with a point: 1234,5 + 860,25.
  const auto viagem = Ravex("POST", "/ravex/viagens");
  ASSERT_FALSE(viagem.empty());
  // The gross weights of the two invoices are added: 1234.5 + 860.25 = 2094.75. The first request
  // returned is the trip itself, since the deliveries need its id in their path.
  EXPECT_NE(viagem[0].corpo.find(R"("pesoBrutoTotal":"2094.75")"), std::string::npos) << viagem[0].corpo;
  // Its dates the true instant in UTC with "Z", whatever the host's zone.
  const std::regex inicio(R"re("estimativaInicio":"([^"]*)")re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(viagem[0].corpo, m, inicio)) << viagem[0].corpo;
  const QDateTime estimativa = QDateTime::fromString(QString::fromStdString(m[1].str()), Qt::ISODate);
  EXPECT_EQ(m[1].str().back(), 'Z') << m[1].str();
  // The start is the real current time here, so it is accepted within 300 seconds. A date written
  // in local time but marked "Z" would be off by the zone's whole hours and fall far outside that
  // limit, unless the host itself runs on UTC.
  EXPECT_LE(std::abs(estimativa.secsTo(QDateTime::currentDateTimeUtc())), 300) << m[1].str();
  const auto notas = Ravex("POST", "/ravex/viagens/9100/entregas/9201/notas");
  std::vector<std::string> corpos;
  // Item requests begin with the same path as the invoices, so the exact comparison keeps them
  // out. Two bodies must remain before corpos[1] is read.
  for (const auto& p : notas)
    if (p.caminho == "/ravex/viagens/9100/entregas/9201/notas") corpos.push_back(p.corpo);
  ASSERT_EQ(corpos.size(), 2u) << Texto();
  // 1234,5 in the database goes as "1234.5"; the NF-e without CT-e has none of its fields.
  EXPECT_NE(corpos[0].find(R"("pesoBruto":"1234.5")"), std::string::npos) << corpos[0];
  EXPECT_EQ(corpos[0].find("Cte"), std::string::npos) << corpos[0];
  EXPECT_NE(corpos[1].find(R"("numeroCte":"501")"), std::string::npos) << corpos[1];
  EXPECT_NE(corpos[1].find(R"("valorCte":"18350.4")"), std::string::npos) << corpos[1];
  // The items: kilograms weigh their quantity, units the quantity times the product's weight.
  const auto itens = Ravex("POST", "/ravex/viagens/9100/entregas/9201/notas/9301/itens");
  ASSERT_EQ(itens.size(), 4u);
  EXPECT_NE(itens[0].corpo.find(R"("pesoBruto":"480")"), std::string::npos) << itens[0].corpo;
  EXPECT_NE(itens[1].corpo.find(R"("pesoBruto":"270")"), std::string::npos) << itens[1].corpo;

  // A second run sends nothing new: every row is integrated.
  peer.Esquecer();
  Regras();
  Form& outra = Abre();
  outra.btn_EnviaClick(nullptr);
  // The prefix covers the trip and everything under it, so an empty result shows that no delivery,
  // invoice or item was posted again either.
  EXPECT_TRUE(Ravex("POST", "/ravex/viagens").empty()) << Texto();
  EXPECT_TRUE(Linhas().contains("Viagem já está integrado com Ravex")) << Texto();
}

TEST_F(MonitoramentoRavexTest, TheTripsDistanceAndBoxesGoWithADecimalPoint) {
  // A route's distance as the import stores it, and a whole number.
  const struct {
    // The distance is given as SQL text, so the literal reaches the database without being
    // formatted by C++. The boxes are the sum over two invoices: 2 + 2 gives "4" and 1 + 1 gives
    // "2". The whole distance 412 must appear without a decimal part.
    const char* km;
    const char* volumes;  // of each of the load's two invoices
    const char* esperado;
  } casos[] = {{"12.5", "2", R"("kmEstimado":"12.5","quantidadeCaixas":"4")"},
               {"412", "1", R"("kmEstimado":"412","quantidadeCaixas":"2")"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.km);
    peer.Esquecer();
    Regras();
    // Clearing the trip's id makes the load count as not yet sent. Without this the second case
    // would be taken as already integrated and post no trip.
    Exec(std::string("update tavro_ven.romaneio set km_final = ") + c.km + ", id_viagem_monitoramento = null "
         "where sequencial_romaneio = " + romaneio);
    Exec(std::string("update tavro_mat.nota_saida set quantidade_volumes = ") + c.volumes + " where sequencial_romaneio = " +
         romaneio);
    Form& form = Abre();
    form.btn_EnviaClick(nullptr);
    const auto viagem = Ravex("POST", "/ravex/viagens");
    ASSERT_FALSE(viagem.empty()) << Texto();
    EXPECT_NE(viagem[0].corpo.find(c.esperado), std::string::npos) << viagem[0].corpo;
  }
}

// On a host kept on Brasília's time, the trip sent with Envia carries its dates as the instants
// in UTC with "Z": the server's 14:30 is 17:30Z, the CT-e's stored emission three hours on.
TEST_F(MonitoramentoRavexTest, OnABrasiliaHostTheTripsDatesGoInUtc) {
  // The host's zone and the database's clock are set separately, and both matter: the instant
  // comes from the server as 14:30, and the host's zone, three hours behind UTC, turns it into
  // 17:30Z. The expected end is exactly 24 hours after the start.
  tavrotest::ZonaHost zona("America/Sao_Paulo");
  db->setClock([] { return double(EncodeDateTime(2026, 3, 9, 14, 30, 0, 0)); });
  const std::string cte = Scalar("select to_char(max(ct.data_emissao), 'YYYY-MM-DD HH24:MI:SS') from tavro_fis.cte ct where ct.numero_documento = 501")
                              .asText();
  ASSERT_FALSE(cte.empty());
  Form& form = Abre();
  // This test presses the button through the test helper instead of calling the handler, so the
  // control's own route to the handler is used too.
  ui::testing::click(*form.btn_Envia);
  EXPECT_FALSE(form.vErro) << Texto();
  const auto viagem = Ravex("POST", "/ravex/viagens");
  ASSERT_FALSE(viagem.empty());
  EXPECT_NE(viagem[0].corpo.find(R"("estimativaInicio":"2026-03-09T17:30:00.000Z")"), std::string::npos) << viagem[0].corpo;
  EXPECT_NE(viagem[0].corpo.find(R"("estimativaFim":"2026-03-10T17:30:00.000Z")"), std::string::npos) << viagem[0].corpo;
  // The expected text is worked out from the stored emission by adding 3 × 3600 seconds, so it
  // does not depend on which date the demo data holds. The "Z" is appended by hand because the
  // format string has none.
  const std::string emissao =
      QDateTime::fromString(QString::fromStdString(cte), "yyyy-MM-dd HH:mm:ss").addSecs(3 * 3600).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString() + "Z";
  bool comCte = false;
  for (const auto& p : Ravex("POST", "/ravex/viagens/9100/entregas/9201/notas"))
    if (p.corpo.find("numeroCte") != std::string::npos) {
      comCte = true;
      EXPECT_NE(p.corpo.find("\"dataEmissaoCte\":\"" + emissao + "\""), std::string::npos) << p.corpo;
    }
  // The loop checks a date just for bodies with a CT-e. This flag makes the test fail if no such
  // body was sent, where the loop alone would pass without checking anything.
  EXPECT_TRUE(comCte) << Texto();
}

TEST_F(MonitoramentoRavexTest, AKnownTripWithoutItsIdIsSentAgainAndFailuresKeepWhatWasSent) {
  // The platform knows the trip, the load has no id: the look-up only reports.
  Responde("GET", "/ravex/viagens/identificador/", R"({"success":true,"data":{"id":"9100"}})", 200, false);
  // The second invoice fails; a refused item leaves its red line and the road goes on.
  const std::string notas = "/ravex/viagens/9100/entregas/9201/notas";
  // This answer is computed for each request: the first invoice receives id 9301 and the following
  // ones are refused. The counter sits behind a shared_ptr so that a lambda that is not mutable
  // can still increase it, and copies of the lambda share the same count.
  peer.Responder("POST", notas, {"", 200, "application/json", {}, false, {}, false, {},
                                 [n = std::make_shared<int>(0)](const tavrotest::PedidoRecebido&) {
                                   RespostaFalsa r{++*n == 1 ? R"({"success":true,"data":"9301"})" : R"({"success":false,"data":"nota duplicada"})",
                                                   200, "application/json"};
                                   return r;
                                 }});
  Responde("POST", notas + "/9301/itens", R"({"success":false,"data":"produto inativo"})", 200, false);
  Form& form = Abre();
  form.btn_EnviaClick(nullptr);
  EXPECT_TRUE(Linhas().contains("Viagem Faturada encontrada")) << Texto();
  // The look-up had already found trip 9100, and the trip is still posted. The id stored on the
  // load is the one from that POST, not from the search.
  EXPECT_EQ(Ravex("POST", "/ravex/viagens").size() >= 1, true);
  EXPECT_EQ(Coluna("id_viagem_monitoramento"), "9100");
  // The first invoice keeps its id although its items were refused and the second invoice failed.
  // Work already accepted by the platform is not undone by a later failure.
  EXPECT_EQ(NotaIds(), "9301,-") << Texto();
  EXPECT_EQ(ItemIds(), "-,-,-,-");
  EXPECT_TRUE(Linhas().contains(R"({"success":false,"data":"produto inativo"})")) << Texto();
  EXPECT_TRUE(Texto().find("Atenção! Falha no Envio de Notas Fiscais - ") != std::string::npos) << Texto();

  // The next run logs the first integrated and sends the rest.
  peer.Esquecer();
  // The default answers return, so everything still open can succeed. All four items must receive
  // an id, including those of the first invoice, which shows that an integrated invoice is skipped
  // while its unsent items are not.
  Regras();
  Form& outra = Abre();
  outra.btn_EnviaClick(nullptr);
  EXPECT_NE(Texto().find(" já está integrado com Ravex"), std::string::npos) << Texto();
  EXPECT_EQ(NotaIds(), "9301,9301") << Texto();
  EXPECT_EQ(ItemIds(), "9401,9401,9401,9401") << Texto();
}

// The walk goes on after the invoice it sent: each invoice and item is posted at most once a run.
TEST_F(MonitoramentoRavexTest, EachInvoiceAndItemIsPostedOnceARun) {
  // A third invoice of the first order, with the same two items.
  const std::string onde = " from tavro_nfe.nota_fiscal where numero_documento = 7301 and sequencial_romaneio = " + romaneio;
  // The id is chosen by hand as one above the highest, because three inserts need it: the fiscal
  // invoice, the outgoing note that refers to it, and the items.
  const std::string nova = std::to_string(Scalar("select max(id_nota_fiscal) + 1 from tavro_nfe.nota_fiscal").asInt());
  // A copy of invoice 7301 under number 7303, on the same load and the same order. The access key
  // keeps its first 43 characters and gets a new last one, so it stays 44 characters long.
  Exec("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, numero_documento, "
       "chave_acesso, data_emissao, data_saida_entrada, nome_dest, valor_total, situacao, forma_emissao, emitente, origem, "
       "sequencial_romaneio, sequencial_pedido, versao_xml_nfe) select " + nova + ", codigo_empresa, tipo_documento, especie, "
       "serie, 7303, substr(chave_acesso, 1, 43) || '9', data_emissao, data_saida_entrada, nome_dest, valor_total, situacao, "
       "forma_emissao, emitente, origem, sequencial_romaneio, sequencial_pedido, versao_xml_nfe" + onde);
  Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, sequencial_pedido, id_nota_fiscal, "
       "codigo_cliente, situacao, valor_total, sequencial_romaneio, peso_bruto, peso_liquido, quantidade_volumes) select "
       "(select max(sequencial_nota_saida) + 1 from tavro_mat.nota_saida), codigo_empresa, 7303, sequencial_pedido, " + nova +
       ", codigo_cliente, situacao, valor_total, sequencial_romaneio, peso_bruto, peso_liquido, quantidade_volumes from "
       "tavro_mat.nota_saida where nota_saida = 7301 and sequencial_romaneio = " + romaneio);
  Exec("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, sequencial_produto, codigo_produto, descricao, "
       "unidade_medida, quantidade, quantidade_volumes, valor_unitario) select id_item_nota + 20, " + nova + ", numero_item, "
       "sequencial_produto, codigo_produto, descricao, unidade_medida, quantidade, quantidade_volumes, valor_unitario from "
       "tavro_nfe.item_nota where id_nota_fiscal = (select id_nota_fiscal" + onde + ")");
  // The platform refuses the second invoice's last item.
  Exec("update tavro_nfe.item_nota set descricao = 'CAIXA RECUSADA' where id_item_nota = " + std::to_string(8900000 + 7302 * 10 + 2));
  const std::string itens = "/ravex/viagens/9100/entregas/9201/notas/9301/itens";
  // Regras comes first, because it scripts an accepting answer for the same item path, which is
  // then replaced by one that looks at the body. Every invoice has id 9301, so the items of all
  // three arrive at this one path.
  auto regras = [&] {
    Regras();
    peer.Responder("POST", itens, {"", 200, "application/json", {}, false, {}, false, {}, [](const tavrotest::PedidoRecebido& p) {
                     return RespostaFalsa{p.corpo.find("CAIXA RECUSADA") != std::string::npos
                                              ? R"({"success":false,"data":"item recusado"})"
                                              : R"({"success":true,"data":"9401"})",
                                          200, "application/json"};
                   }});
  };
  const auto recusados = [&] {
    int n = 0;
    for (const auto& p : Ravex("POST", itens)) n += p.corpo.find("CAIXA RECUSADA") != std::string::npos;
    return n;
  };
  // Counts the posts of invoices alone. The full path is compared because the prefix also returns
  // the items below each invoice.
  const auto notas = [&] {
    int n = 0;
    for (const auto& p : Ravex("POST", "/ravex/viagens/9100/entregas/9201/notas")) n += p.caminho == "/ravex/viagens/9100/entregas/9201/notas";
    return n;
  };
  peer.Esquecer();
  regras();
  Abre().btn_EnviaClick(nullptr);
  // Three invoices with two items each make 3 invoice posts and 6 item posts. One of the six is
  // the refused item, and it must appear once, not once for each invoice visited.
  EXPECT_EQ(notas(), 3) << Texto();
  EXPECT_EQ(Ravex("POST", itens).size(), 6u) << Texto();
  EXPECT_EQ(recusados(), 1) << Texto();
  EXPECT_EQ(NotaIds(), "9301,9301,9301") << Texto();

  // The next Envia: every invoice is integrated, only the refused item goes again.
  peer.Esquecer();
  regras();
  Abre().btn_EnviaClick(nullptr);
  for (const char* n : {"7301", "7302", "7303"})
    EXPECT_TRUE(Linhas().contains(QString::fromUtf8("Nota Fiscal Documento: %1 Série: 1 já está integrado com Ravex").arg(QLatin1String(n))))
        << n << "\n" << Texto();
  // Five of the six items now have an id, and so have all three invoices. The single post left is
  // the refused item, sent again under an invoice that is itself skipped.
  EXPECT_EQ(notas(), 0) << Texto();
  EXPECT_EQ(Ravex("POST", itens).size(), 1u) << Texto();
  EXPECT_EQ(recusados(), 1) << Texto();
}

TEST_F(MonitoramentoRavexTest, CancelledReturnedOrTranshippedLoadsGiveNoTripRow) {
  // Each statement ends where the load's number is appended. The first two mark the load itself;
  // the third records a return for its newest outgoing note, which is enough to exclude the whole
  // load.
  const char* casos[] = {
      "update tavro_ven.romaneio set situacao = 'C' where sequencial_romaneio = ",
      "update tavro_ven.romaneio set transbordo_carga = 1 where sequencial_romaneio = ",
      "insert into tavro_mat.nota_devolucao (id_nota_devolucao, sequencial_nota_saida) select 89001, max(sequencial_nota_saida) "
      "from tavro_mat.nota_saida where sequencial_romaneio = ",
  };
  for (const char* c : casos) {
    SCOPED_TRACE(c);
    // Undoes all three conditions before each case, so that an empty result can be put down to the
    // one condition just applied.
    Exec("update tavro_ven.romaneio set situacao = null, transbordo_carga = null where sequencial_romaneio = " + romaneio);
    Exec("delete from tavro_mat.nota_devolucao where id_nota_devolucao = 89001");
    Exec(c + romaneio);
    Form& form = Abre();
    form.openQuerys("MonitoramentoRavex");
    EXPECT_TRUE(form.Q_ViagemFaturada->IsEmpty());
  }
  Exec("update tavro_ven.romaneio set situacao = null, transbordo_carga = null where sequencial_romaneio = " + romaneio);
  Exec("delete from tavro_mat.nota_devolucao where id_nota_devolucao = 89001");
  // The counter-check: with the conditions removed the query gives a row again. Without it, a
  // query that returned nothing for another reason would pass the loop above.
  Form& form = Abre();
  form.openQuerys("MonitoramentoRavex");
  EXPECT_FALSE(form.Q_ViagemFaturada->IsEmpty());
}

// ---------------------------------------------------------------------------- Ravex master data

class RavexCadastrosTest : public MonitoramentoRavexTest {
protected:
  // Adds the customer of order 7301 and the load's vehicle to the Ravex fixture. Both are read
  // from the demo data as text, because the expected paths and queries are built from them.
  void SetUp() override {
    MonitoramentoRavexTest::SetUp();
    cliente = Scalar("select p.codigo_cliente from tavro_ven.pedido p where p.numero_pedido = 7301 and p.sequencial_romaneio = " +
                     romaneio).asText();
    veiculo = Scalar("select codigo_veiculo from tavro_ven.romaneio where sequencial_romaneio = " + romaneio).asText();
    CadastrosRespondem();
  }
  // The ids differ between roads: looking up a reference point gives 7001, creating one gives
  // 7002. A wrong stored id therefore shows which answer it was taken from.
  void CadastrosRespondem() {
    Responde("GET", "/ravex/pontosReferencia/codigo/", R"({"success":true,"data":{"id":"7001","nome":"Frigosul"}})", 200, false);
    Responde("GET", "/ravex/transportadoras/cnpj/", R"({"success":true,"data":{"id":"5521"}})", 200, false);
    // The first entry names std::pair and thereby settles the element type for the shorter entries
    // after it. Without that first type the braces could not be deduced.
    for (const auto& [alvo, id] : {std::pair{"/ravex/pontosReferencia", "7002"}, {"/ravex/gruposReferencia", "4402"},
                                   {"/ravex/pedidos", "6601"}, {"/ravex/pedidos/6601/itens", "6701"}, {"/ravex/produtos", "3303"},
                                   {"/ravex/tiposVeiculo", "2201"}, {"/ravex/veiculos", "8811"}})
      Responde("POST", alvo, std::string(R"({"success":true,"data":")") + id + R"("})", 200, false);
    Responde("PUT", "/ravex/veiculos/", R"({"success":true,"data":"8811"})", 200, false);
  }
  // The form logged in, with the order's, its items' and the vehicle's rows open as the
  // dispatchers open them.
  Form& Pronto(const char* pedido = "7301") {
    Form& form = Abre();
    idApi = form.Q_Parametros->FieldByName("ID_API_RAVEX")->AsFloat();
    EXPECT_TRUE(form.Autenticacao(idApi, "Authenticate")) << Texto();
    Reabre(form, pedido);
    return form;
  }
  // Operations read the open rows, and those keep the values they had when opened. Reopening
  // brings in ids that an earlier operation or an Exec has stored since. An order without items
  // leaves vSequencialItemPedido and vSequencialProduto as they were.
  void Reabre(Form& form, const char* pedido = "7301") {
    form.vSequencialPedido = Scalar(std::string("select sequencial_pedido from tavro_ven.pedido where numero_pedido = ") + pedido +
                                    " and sequencial_romaneio = " + romaneio).asDouble();
    form.openQuerys("EnviaPedidoRavex");
    form.Q_ItemPedido->Close();
    form.Q_ItemPedido->ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
    form.Q_ItemPedido->ParamByName("SEQUENCIAL_PEDIDO").SetAsFloat(form.vSequencialPedido);
    form.Q_ItemPedido->Open();
    if (!form.Q_ItemPedido->IsEmpty()) {
      form.vSequencialItemPedido = form.Q_ItemPedido->FieldByName("SEQUENCIAL_ITEM_PEDIDO")->AsFloat();
      form.vSequencialProduto = form.Q_ItemPedido->FieldByName("SEQUENCIAL_PRODUTO")->AsFloat();
    }
    for (TQuery* q : {form.Q_TipoVeiculo.get(), form.Q_Veiculo.get()}) {
      q->Close();
      q->ParamByName("CODIGO_EQUIPAMENTO").SetAsFloat(std::stod(veiculo));
      q->Open();
    }
  }
  // Reads one value through Ids. If the query matched several rows they would come back joined by
  // commas and fail the comparison, so an equal result also shows there was a single row.
  std::string Um(const std::string& sql) { return Ids(sql); }
  std::string cliente, veiculo;
  double idApi = 0;
};

TEST_F(RavexCadastrosTest, EachOperationSendsItsRecordAndStoresTheId) {
  struct Caso {
    const char* nome;
    bool (Form::*operacao)(double, const QString&);
    const char* recurso;
    std::string metodo, caminho;
    std::vector<std::string> trechos;
    std::string consulta, id;
  };
  const std::string item = "(select min(i.sequencial_item_pedido) from tavro_ven.item_pedido i, tavro_ven.pedido p where "
                           "p.sequencial_pedido = i.sequencial_pedido and p.numero_pedido = 7301 and p.sequencial_romaneio = " +
                           romaneio + ")";
  // The order of the cases matters, because later ones use ids stored by earlier ones. 7002 from
  // the reference point appears in the order, 6601 from the order in its item's path, 2201 from
  // the vehicle type in the vehicle, and 8811 in the path of the PUT. The fragments are compared
  // literally, decimal separator included: the vehicle goes with "48.5" when created and "48,5"
  // when altered.
  const std::vector<Caso> casos = {
      {"validarPontoReferencia", &Form::validarPontoReferencia, "validarPontoReferencia", "GET",
       "/ravex/pontosReferencia/codigo/" + cliente, {},
       "select id_integracao_ravex from tavro_fin.cliente where codigo_cliente = " + cliente, "7001"},
      {"enviarPontoReferencia", &Form::enviarPontoReferencia, "enviarPontoReferencia", "POST", "/ravex/pontosReferencia",
       {R"({"codigo":")" + cliente + R"(","tipoPessoa":"F",)", R"("telefone":"6733214400","email":"compras@frigosul.com.br","contato":"Marta Ribeiro")",
        R"("complemento":"",)", R"("latitude":"-20.4697","longitude":"-54.6201","grupoReferenciaId":"4401","cidadeId":"5002"})"},
       "select id_integracao_ravex from tavro_fin.cliente where codigo_cliente = " + cliente, "7002"},
      {"enviarGrupoReferencia", &Form::enviarGrupoReferencia, "enviarGrupoReferencia", "POST", "/ravex/gruposReferencia",
       {R"({"nome":"Atacado"})"}, "select id_integracao_ravex from tavro_fin.tipo_cliente where sequencial_tipo_cliente = 8901", "4402"},
      // Weights of the partly shipped order: 482.35 weighed at the dock + 120 units x 2.1.
      {"enviarPedido", &Form::enviarPedido, "enviarPedido", "POST", "/ravex/pedidos",
       {R"("pesoBruto":"734.35","pesoLiquido":"734.35","valorPedido":"10769.18")",
        R"("observacoes":"Entregar pela doca 3Agendar com o recebimento","unidadeId":"77","pontoReferenciaId":"7002"})"},
       "select id_integracao_ravex from tavro_ven.pedido where numero_pedido = 7301 and sequencial_romaneio = " + romaneio, "6601"},
      {"enviarItensPedido", &Form::enviarItensPedido, "enviarItensPedido", "POST", "/ravex/pedidos/6601/itens",
       {R"({"quantidade":"480","valorUnitario":"18.8","produtoId":"3301","pesoBruto":"482.35","pesoLiquido":"482.35"})"},
       "select id_integracao_ravex from tavro_ven.item_pedido where sequencial_item_pedido = " + item, "6701"},
      {"enviarProdutos", &Form::enviarProdutos, "enviarProdutos", "POST", "/ravex/produtos",
       {R"("unidade":"KG","pesoLiquido":"12,25","pesoBruto":"12,5"})"},
       "select id_integracao_ravex from tavro_ven.produto where sequencial_produto = (select sequencial_produto from "
       "tavro_ven.item_pedido where sequencial_item_pedido = " + item + ")", "3303"},
      {"enviarTipoVeiculo", &Form::enviarTipoVeiculo, "enviarTipoVeiculo", "POST", "/ravex/tiposVeiculo",
       {R"({"nome":"Transportes Pantanal Ltda","peso":"48,5","cubagem":"14000,75","tara":"7350,5","descricao":"","ehCavalo":false})"},
       "select id_integracao_ravex from tavro_fro.tipo_frota where codigo_tipo = 8901", "2201"},
      {"enviarVeiculoRavex", &Form::enviarVeiculoRavex, "enviarVeiculo", "POST", "/ravex/veiculos",
       {R"({"transportadoraId":"5521","tipoVeiculoId":"2201","frota":"F-102",)", R"("peso":"48.5","cubagem":"14000,75","tara":"7350.5",)",
        R"("spot":false,"estrangeiro":false})"},
       "select id_integracao_ravex from tavro_fro.equipamento where id_equipamento = " + veiculo, "8811"},
      {"localizarTransportadora", &Form::localizarTransportadora, "localizarTransportadora", "GET",
       "/ravex/transportadoras/cnpj/12.345.678/0001-95", {},  // sent as %2F, read decoded
       "select max(id_integracao_ravex) from tavro_fro.proprietario where cnpj_cpf = '12.345.678/0001-95'", "5521"},
      {"alterarVeiculoRavex", &Form::alterarVeiculoRavex, "alterarVeiculo", "PUT", "/ravex/veiculos/8811",
       {R"({"tipoVeiculoId":"2201","frota":"F-102","peso":"48,5","cubagem":"14000,75","tara":"7350,5","spot":true})"},
       "select id_integracao_ravex from tavro_fro.equipamento where id_equipamento = " + veiculo, "8811"},
  };
  // The customer not yet linked: the look-up links it.
  Exec("update tavro_fin.cliente set id_integracao_ravex = null where codigo_cliente = " + cliente);
  Form& form = Pronto();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    peer.Esquecer();
    Regras();
    CadastrosRespondem();
    // Needed before each operation so that it sees the id the previous case stored. With the old
    // rows the order would still carry the earlier reference point.
    Reabre(form);
    EXPECT_TRUE((form.*c.operacao)(idApi, c.recurso)) << Texto();
    // All requests with this method under "/ravex/" are taken, whatever their path, so a size of 1
    // also rules out an additional call to another resource.
    const auto pedidos = Ravex(c.metodo, "/ravex/");
    ASSERT_EQ(pedidos.size(), 1u) << Texto();
    EXPECT_EQ(pedidos[0].caminho, c.caminho);
    EXPECT_EQ(pedidos[0].cabecalho("Authorization"), "Bearer rvx-1");
    for (const auto& t : c.trechos) EXPECT_NE(pedidos[0].corpo.find(t), std::string::npos) << t << "\n" << pedidos[0].corpo;
    EXPECT_EQ(Um(c.consulta), c.id);
    EXPECT_EQ(Logs(c.recurso).size(), 1u);
  }
  // The flags come from the two look-ups and must still be up after the other operations have run
  // on the same form.
  EXPECT_TRUE(form.vExistePontoReferencia);
  EXPECT_TRUE(form.vExisteTransportadora);
  EXPECT_FALSE(form.vErro) << Texto();
  for (const char* linha : {"Ponto de Referência validado com sucesso...", "Ponto de Referência enviado com sucesso...",
                            "Tipo de Cliente enviado com sucesso...", "Tipo Veículo enviado com sucesso...",
                            "Veículo enviado com sucesso...", "Atualização Transportadora enviado com sucesso..."})
    EXPECT_TRUE(Linhas().contains(linha)) << linha << "\n" << Texto();
}

TEST_F(RavexCadastrosTest, TheWeightsOfAnOrderComeByProductWithTheTotalLast) {
  Form& form = Pronto();
  // The product "0" stands for all products of the order. The result has one row for each product
  // and a last row with the totals.
  form.AbrePeso(*form.Q_Peso, form.vSequencialPedido, "0");
  std::vector<std::string> linhas;
  for (form.Q_Peso->First(); !form.Q_Peso->Eof(); form.Q_Peso->Next())
    linhas.push_back((form.Q_Peso->FieldByName("QUANTIDADE_CAIXA")->AsString() + "|" + form.Q_Peso->FieldByName("PESO_BRUTO")->AsString())
                         .toStdString());
  // Shipped: its weighed 482.35 kg in 24 boxes; in units: 120 x 2.1 kg in 120 boxes.
  ASSERT_EQ(linhas.size(), 3u);
  // The order of the products is not part of what is checked, so they are sorted, while the total
  // is left out of the sort to prove that it comes last. The sort is by text, which puts "120.00"
  // before "24.00".
  std::sort(linhas.begin(), linhas.end() - 1);
  // For the units, 120 × 2.1 = 252.00. The totals add both rows: 120 + 24 = 144 boxes and 252.00 +
  // 482.35 = 734.35 kg.
  EXPECT_EQ(linhas[0], "120.00|252.00");
  EXPECT_EQ(linhas[1], "24.00|482.35");
  EXPECT_EQ(linhas[2], "144.00|734.35");
  form.Q_Peso->Last();
  EXPECT_EQ(form.Q_Peso->FieldByName("CODIGO_PRODUTO")->AsString(), "TOTAL");
  // Restricted to the product in units; the average weight, when set, comes before the net weight.
  Exec("update tavro_ven.produto set peso_medio_estoque = 2.5 where id_integracao_ravex = '3302'");
  form.Q_ItemPedido->Last();
  form.AbrePeso(*form.Q_Peso, form.vSequencialPedido, form.Q_ItemPedido->FieldByName("CODIGO_PRODUTO")->AsString());
  // The average weight now takes the place of 2.1: 120 × 2.5 = 300.00. The two records are the
  // product's own row and the total.
  EXPECT_EQ(form.Q_Peso->FieldByName("PESO_BRUTO")->AsString(), "300.00");
  EXPECT_EQ(form.Q_Peso->RecordCount(), 2);
  // Once the units are shipped too, their weighed quantity counts.
  const QString unidades = form.Q_ItemPedido->FieldByName("CODIGO_PRODUTO")->AsString();
  // The unit item is the one after the first item, hence the + 1. The cast to an integer matters,
  // because std::to_string on a double would write six decimals into the SQL.
  Exec("update tavro_ven.item_pedido set expedido = 1, quantidade_peso = 251.4, quantidade_expedido = 118 where sequencial_item_pedido = " +
       std::to_string(static_cast<long long>(form.vSequencialItemPedido) + 1));
  form.AbrePeso(*form.Q_Peso_Alt, form.vSequencialPedido, "0");
  // Stops at the product's row, or at the end if it is missing, and the assertion after the loop
  // tells the two apart before any field is read.
  for (form.Q_Peso_Alt->First(); !form.Q_Peso_Alt->Eof(); form.Q_Peso_Alt->Next())
    if (form.Q_Peso_Alt->FieldByName("CODIGO_PRODUTO")->AsString() == unidades) break;
  ASSERT_FALSE(form.Q_Peso_Alt->Eof());
  // Once shipped, the weighed 251.4 is used as it is, not 118 times a unit weight. The value
  // follows the weight: 251.4 × 6.75 = 1696.95. The same 6.75 fits the order's value in the
  // operations test, 482.35 × 18.8 + 252 × 6.75 = 10769.18.
  EXPECT_EQ(form.Q_Peso_Alt->FieldByName("PESO_BRUTO")->AsString(), "251.40");
  EXPECT_EQ(form.Q_Peso_Alt->FieldByName("QUANTIDADE_CAIXA")->AsString(), "118.00");
  EXPECT_EQ(form.Q_Peso_Alt->FieldByName("VALOR_TOTAL_ITEM")->AsString(), "1696.95");
}

TEST_F(RavexCadastrosTest, RefusalsAndMissingDataEndAsTheirOperationsSay) {
  // The reference point unknown to the platform: "data" null stores nothing and is no failure.
  Exec("update tavro_fin.cliente set id_integracao_ravex = null where codigo_cliente = " + cliente);
  // Scripted before Pronto so that it replaces the fixture's default answer, in which the customer
  // is known.
  Responde("GET", "/ravex/pontosReferencia/codigo/", R"({"success":true,"data":null})", 200, false);
  Form& form = Pronto();
  EXPECT_TRUE(form.validarPontoReferencia(idApi, "validarPontoReferencia"));
  EXPECT_FALSE(form.vExistePontoReferencia);
  EXPECT_EQ(Um("select nvl(id_integracao_ravex, '-') from tavro_fin.cliente where codigo_cliente = " + cliente), "-");

  // Without the platform's city id nothing is sent.
  Exec("update tavro_fin.cliente set id_cidade_ravex = null where codigo_cliente = " + cliente);
  // The customer's missing city id is visible to the operation just after the order's row has been
  // opened again. The recorded requests are then cleared, so that the empty result below covers
  // this attempt alone.
  Reabre(form);
  peer.Esquecer();
  Regras();
  CadastrosRespondem();
  EXPECT_THROW(form.enviarPontoReferencia(idApi, "enviarPontoReferencia"), EAbort);
  EXPECT_TRUE(Ravex("POST", "/ravex/pontosReferencia").empty());
  EXPECT_TRUE(Linhas().contains("cidadeId não encontrada, verifique se a cidade informada do cliente possui cadastro na plataforma "
                                "Ravex e envie novamente."))
      << Texto();

  // A refused group: its red line with the answer, a silent abort, nothing stored.
  const std::string recusa = R"({"success":false,"data":"nome já cadastrado"})";
  Responde("POST", "/ravex/gruposReferencia", recusa, 200, false);
  // EAbort ends the operation without a message box, so the test looks for the explanation in the
  // form's lines, vRecurso and vIdentificador. The customer type keeps its earlier 4401.
  EXPECT_THROW(form.enviarGrupoReferencia(idApi, "enviarGrupoReferencia"), EAbort);
  EXPECT_TRUE(Linhas().contains(QString::fromStdString("Atenção! Falha no Envio do Grupo de Referência - " + recusa +
                                                       ", verifique no console de integração")))
      << Texto();
  EXPECT_EQ(form.vRecurso, "enviarGrupoReferencia");
  EXPECT_EQ(form.vIdentificador, "Envio de Grupo de Referência Pendente");
  EXPECT_EQ(Um("select id_integracao_ravex from tavro_fin.tipo_cliente where sequencial_tipo_cliente = 8901"), "4401");

  // A refused order ends with False and vErro; a refused item with False and no line.
  Responde("POST", "/ravex/pedidos", R"({"success":false,"data":"ponto inexistente"})", 200, false);
  EXPECT_FALSE(form.enviarPedido(idApi, "enviarPedido"));
  EXPECT_TRUE(form.vErro);
  EXPECT_NE(Texto().find("Atenção! Falha no Envio do Pedido - "), std::string::npos);
  // The refused order received no id from the platform, and the item's path needs one, so it is
  // written by hand before the rows are opened again.
  Exec("update tavro_ven.pedido set id_integracao_ravex = '6601' where numero_pedido = 7301 and sequencial_romaneio = " + romaneio);
  Reabre(form);
  const int antes = Linhas().size();
  Responde("POST", "/ravex/pedidos/6601/itens", R"({"success":false,"data":"produto inativo"})", 200, false);
  EXPECT_FALSE(form.enviarItensPedido(idApi, "enviarItensPedido"));
  EXPECT_EQ(Linhas().size(), antes + 1) << Texto();  // only its progress line

  // A server failure on a product: False with vErro, its red line, nothing stored.
  form.vErro = false;
  Responde("POST", "/ravex/produtos", R"({"message":"erro interno"})", 500, false);
  EXPECT_FALSE(form.enviarProdutos(idApi, "enviarProdutos"));
  EXPECT_TRUE(form.vErro);
  EXPECT_NE(Texto().find("Atenção! Falha no Envio do Produto - "), std::string::npos) << Texto();
  EXPECT_EQ(Um("select id_integracao_ravex from tavro_ven.produto where sequencial_produto = " +
               std::to_string(static_cast<long long>(form.vSequencialProduto))), "3301");

  // A refused reference-point look-up aborts with the load as its pending identifier.
  Responde("GET", "/ravex/pontosReferencia/codigo/", R"({"success":false,"data":"token expirado"})", 200, false);
  // The same look-up with null data returned true at the start of this test. Here "success" is
  // false and "data" holds a text, and that is treated as a refusal. The resource is recorded with
  // a capital V, unlike the name passed in.
  EXPECT_THROW(form.validarPontoReferencia(idApi, "validarPontoReferencia"), EAbort);
  EXPECT_EQ(form.vRecurso, "ValidarPontoReferencia");
  EXPECT_EQ(form.vIdentificador.toStdString(), romaneio);
  EXPECT_TRUE(Linhas().contains(R"(Atenção! Falha na Validação do Ponto de Referência - {"success":false,"data":"token expirado"})"))
      << Texto();

  // The carrier unknown to the platform: no failure, the flag down.
  Responde("GET", "/ravex/transportadoras/cnpj/", R"({"success":false,"data":null})", 200, false);
  // For the carrier, "success":false with null data means not found: the call returns true and
  // only the flag tells the caller that there is nothing to link.
  EXPECT_TRUE(form.localizarTransportadora(idApi, "localizarTransportadora"));
  EXPECT_FALSE(form.vExisteTransportadora);
}

TEST_F(RavexCadastrosTest, AnOrderWithADeliveryPlaceSendsThePlacesAddress) {
  // Order 7302 has a delivery place of its own, and IDENTIFICAUF names it as the source of the
  // address. Street, district, postcode, coordinates and city id must then all come from that
  // place, while the customer code is the remittance customer's.
  Form& form = Pronto("7302");
  const TQuery& p = *form.Q_Pedido;
  EXPECT_EQ(p.FieldByName("IDENTIFICAUF")->AsString(), "localEntrega");
  EXPECT_TRUE(form.enviarPontoReferencia(idApi, "enviarPontoReferencia")) << Texto();
  const auto pedidos = Ravex("POST", "/ravex/pontosReferencia");
  ASSERT_EQ(pedidos.size(), 1u);
  for (const char* t : {R"("endereco":"Avenida das Nações Unidas, 880")", R"("bairro":"Distrito Industrial","cep":"79064000")",
                        R"("latitude":"-20.48172391","longitude":"-54.61938214")", R"("cidadeId":"5010"})"})
    EXPECT_NE(pedidos[0].corpo.find(t), std::string::npos) << t << "\n" << pedidos[0].corpo;
  // The remittance customer is the reference point.
  EXPECT_EQ(p.FieldByName("CODIGO_CLIENTE")->AsString().toStdString(),
            Scalar("select codigo_cliente_remessa from tavro_ven.pedido where numero_pedido = 7302 and sequencial_romaneio = " + romaneio)
                .asText());
}

}  // namespace
