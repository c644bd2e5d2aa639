// The trip-monitoring form: checks, login and request frame, field search, log writer, buttons
// and look-ups, against the demo company's platforms on a scripted peer at 127.0.0.1.

#include <QStringList>

#include <gtest/gtest.h>

#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::RespostaFalsa;
using Form = TF_IntegracaoMonitoramentoViagens;

// Builds the Authorization value for basic authentication: the base64 of "user:secret" after the
// word Basic. The Trafegus look-ups use it twice, as a header required for the scripted answer and
// as the value expected in the recorded request, so both sides compare the same text.
std::string Basic(const std::string& u, const std::string& s) {
  return "Basic " + QByteArray::fromStdString(u + ":" + s).toBase64().toStdString();
}

// Shared ground for the database-backed cases. Letra and Status write the parameters and the
// load's state, Abre then opens a form on them, and Linhas, Ultimo and Pedidos read back the three
// things a run leaves: memo lines, log rows and requests at the peer.
class MonitoramentoTest : public entrytest::ModuleTest {
protected:
  // The demo rows have to exist before the addresses can be rewritten and before the load and the
  // API ids can be read back, so the order of these steps matters.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // Replaces just the host part of each address, so the path after it survives. That is why
    // requests reach the peer under /trafegus/, /pathfind/ or /ravex/ and can be told apart by
    // prefix.
    Exec("update tavro_mat.integracao_api set url = replace(url, 'http://127.0.0.1:8095', '" + peer.Base() + "')");
    Sync();
    RegistraIntegracoes();
    // Confirmation boxes are answered from the script, so a test has to queue its answer with
    // expectBox before the click that opens the box.
    ui::SetBoxService(&ui.script());
    // An aggregate returns one row even when no load matches, so a missing demo load shows up as
    // an empty number. The assertion below stops there, before that emptiness is spliced into
    // later SQL.
    romaneio = Scalar("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga monitorada Trafegus'").asText();
    ASSERT_FALSE(romaneio.empty());
    // One query per letter, each picking its own column: T, P and X are matched by name, and A
    // falls to the default branch, id_api_apisul. The ids stay text because they are mostly
    // spliced into SQL.
    for (const char* l : {"T", "P", "X", "A"}) api[l] = Scalar(std::string("select decode('") + l +
                                                                "', 'T', id_api_carga_trafegus, 'P', id_api_carga_pathfind, "
                                                                "'X', id_api_ravex, id_api_apisul) from tavro_ven.parametros "
                                                                "where codigo_empresa = 1").asText();
  }
  void TearDown() override {
    // Members are destroyed after TearDown has run, so without this reset the form would outlive
    // what the base fixture takes down.
    f.reset();
    ModuleTest::TearDown();
  }
  // Sets the platform letter of company 1. FormShow reads it to choose the API and the caption, so
  // call this before Abre; a form that is already open keeps its earlier choice.
  void Letra(const std::string& l) { Exec("update tavro_ven.parametros set layout_integracao = '" + l + "' where codigo_empresa = 1"); }
  // An empty text writes SQL null, a load that has no monitoring state yet, which the checks treat
  // differently from '0'. Any other text is quoted as given.
  void Status(const std::string& s) {
    Exec("update tavro_ven.romaneio set status_monitoramento = " + (s.empty() ? std::string("null") : "'" + s + "'") +
         " where sequencial_romaneio = " + romaneio);
  }
  // A fresh form on the demo load, shown as the manager does it (FormShow, never on screen).
  Form& Abre() {
    // The new form is built first and the previous one is destroyed by the assignment. A reference
    // returned by an earlier Abre is dangling from here on, so tests that open twice must go on
    // with the new reference.
    f = std::make_unique<Form>();
    F_IntegracaoMonitoramentoViagens = f.get();
    f->vCodigoEmpresa = 1;
    // Company and load are set before FormShow, which picks the API from the company's letter and
    // opens Q_Romaneio for this load.
    f->vSequencialRomaneio = std::stod(romaneio);
    // A default for the tests that expect an answer. A test that wants another limit must set it
    // after Abre, since each call writes 2000 again.
    f->vTempoLimite = 2000;
    f->FormShow(nullptr);
    return *f;
  }
  // Reads through f, so it shows the form opened last, even where a test still holds a reference
  // to an earlier one. The result is a copy and does not follow lines added later.
  QStringList Linhas() const { return f->memoRetorno->Lines()->ToQStringList(); }
  std::string Texto() const { return Linhas().join("\n").toStdString(); }
  // The condition goes into the SQL as it is, and the default counts all rows. Tests take the
  // count before and after a step and compare the difference, so rows that were already there do
  // not matter.
  int Logs(const std::string& where = "1 = 1") {
    return int(Scalar("select count(*) from tavro_mat.integracao_log where " + where).asInt());
  }
  // Reads from the row with the highest id, the newest one. The argument is spliced in as an SQL
  // expression, so "length(json_envio)" works as well as a plain column name.
  std::string Ultimo(const std::string& coluna) {
    return Scalar("select " + coluna + " from tavro_mat.integracao_log where id_integracao_log = "
                  "(select max(id_integracao_log) from tavro_mat.integracao_log)").asText();
  }
  // Copies the recorded requests whose path starts with the prefix, in the peer's order, so
  // element 0 is the first one sent. The default "/" matches any path. The match is on the path,
  // so a prefix needs no query string.
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& prefixo = "/") const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : peer.Pedidos())
      if (p.caminho.rfind(prefixo, 0) == 0) r.push_back(p);
    return r;
  }
  // Registers an answer that matches on the start of the target. "/ravex/estados?" therefore
  // serves whatever query follows, such as "sigla=MS&pais=Brasil". Look-ups that need required
  // headers or a delay build their RespostaFalsa themselves.
  void Responde(const std::string& metodo, const std::string& alvo, const std::string& corpo, int status = 200) {
    RespostaFalsa r{corpo, status, "application/json"};
    r.prefixo = true;
    peer.Responder(metodo, alvo, r);
  }
  // The value is placed in the SQL unquoted, so the caller passes either a quoted literal, as
  // Minutos returns, or the bare word null. The resource name is matched without regard to case.
  void Ponteiro(const std::string& api, const std::string& recurso, const std::string& valor) {
    Exec("update tavro_mat.integracao_recurso set ponteiro_integracao = " + valor + " where id_integracao_api = " + api +
         " and upper(nome_recurso) = upper('" + recurso + "')");
  }
  // Now() counts in days, so minutes are divided by 1440: 119 gives about 0.083 day back. A
  // negative argument lands in the future, as Minutos(-30) does. In this format nn is minutes and
  // mm is the month. The quotes are part of the result, ready for Ponteiro.
  static std::string Minutos(int antes) {
    return "'" + FormatDateTime("dd/mm/yyyy hh:nn:ss", Now() - antes / 1440.0).toStdString() + "'";
  }
  // Declared before the form, so it is destroyed after it and the form has a live peer for as long
  // as it exists.
  FakeEdocServer peer;
  ui::testing::ScriptedUi ui;
  // Owns the open form. F_IntegracaoMonitoramentoViagens merely points at the same object and must
  // not be deleted.
  std::unique_ptr<Form> f;
  std::string romaneio;
  // API ids by layout letter. Look up unknown letters with count first: operator[] would insert an
  // empty text, and std::stoi throws on that.
  std::map<std::string, std::string> api;
};

// ---------------------------------------------------------------------------- field search

TEST(MonitoramentoCampos, FieldSearchFollowsTheDocumentDepthFirst) {
  // Empty text is the result for no match, an empty match, a container and unreadable input alike,
  // so a caller cannot tell these apart. For arrays the contents decide: [] and [1,2] end the
  // search before "success" is reached, while [{"x":1}] holds an object without the field and the
  // search goes on to "true".
  const struct {
    const char *json, *campo, *esperado;
  } casos[] = {
      // A nested object's id comes before a later top-level one.
      {R"({"dados":{"id":"7","nome":"x"},"id":"99"})", "id", "7"},
      // An empty array met before the field fails the whole search.
      {R"({"data":[],"success":true})", "success", ""},
      {R"({"data":[1,2],"success":true})", "success", ""},
      {R"({"data":[{"codigo":"A1"},{"codigo":"B2"}]})", "codigo", "A1"},
      {R"({"data":[{"x":1}],"success":true})", "success", "true"},
      // Case and blanks around the name do not matter.
      {R"({" Codigo ":"55"})", "codigo", "55"},
      // An empty match lets the enclosing object go on.
      {R"({"a":{"id":""},"id":"3"})", "id", "3"},
      // The object holding a match stops at it, even when empty.
      {R"({"id":"","b":{"id":"9"}})", "id", ""},
      {R"({"id":"","id":"8"})", "id", ""},
      // Numbers, literals and null as written; a container is never the value.
      {R"({"valor":12.50})", "valor", "12.50"},
      {R"({"ok":false})", "ok", "false"},
      {R"({"n":null})", "n", "null"},
      {R"({"codigo":{"id":"4"}})", "codigo", ""},
      // Accents survive.
      {R"({"cidade":"São José"})", "cidade", "São José"},
      // Not an object, not JSON.
      {R"(["codigo"])", "codigo", ""},
      {R"("codigo")", "codigo", ""},
      {"<html>erro</html>", "codigo", ""},
      {"", "codigo", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    // The search is static and needs neither form nor database, hence a plain TEST. Both sides are
    // decoded as UTF-8 so that "São José" is compared by character and not by byte.
    EXPECT_EQ(Form::getCamposJsonString(QString::fromUtf8(c.json), QString::fromUtf8(c.campo)), QString::fromUtf8(c.esperado));
  }
}

// ---------------------------------------------------------------------------- checks

TEST_F(MonitoramentoTest, StatusCodesRaiseThePlatformMessages) {
  Form& form = Abre();
  // A null message means the code must pass without an exception. The rows mark the edges: 400 to
  // 499 raise, with a general text where no special one exists (402, 405, 499), while 0 and 500
  // pass and are left to the caller.
  const struct {
    int status;
    const char* mensagem;
  } casos[] = {{0, nullptr},
               {200, nullptr},
               {400, "Falha de Comunicação, verifique a URL no Cadastro de API"},
               {401, "Acesso não Autorizado, verifique as Credenciais no Cadastro de API"},
               {402, "Falha de Comunicação"},
               {403, "Falha de Comunicação, verifique as regras de Acesso a Internet"},
               {404, "Falha de Comunicação, verifique a URL no Cadastro de API"},
               {405, "Falha de Comunicação"},
               {499, "Falha de Comunicação"},
               {500, nullptr}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    try {
      form.ValidaStatusCode(c.status);
      // Reached when nothing was raised, so a row that has a message fails here. Without this line
      // a check that stopped raising would go unnoticed.
      EXPECT_EQ(c.mensagem, nullptr);
    } catch (const Exception& e) {
      // An exception on a row that expects none ends the test here, before its text is compared
      // with a null pointer.
      ASSERT_NE(c.mensagem, nullptr);
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.mensagem));
    }
  }
}

TEST_F(MonitoramentoTest, PreflightChecksByLetterActionAndState) {
  const char* kApi = "Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
                     "Parâmetros Comerciais, aba Sistema Monitoramento";
  // A local copy keeps the characters alive and unchanged while the table below holds r.c_str()
  // pointers to them.
  const std::string r = romaneio;
  const struct {
    // estado is the load's state, empty for null, and ajuste is a SET fragment that spoils one or
    // more parameters for this case, or null when the parameters stay complete.
    const char *letra, *acao, *estado, *ajuste;
    bool resultado;
    // The red lines expected in the memo, in order. The list is compared whole, so a check that
    // wrongly adds a second message fails the case as well.
    std::vector<std::string> linhas;
    // The context left for the log row. When several checks fail, the last one to write wins: with
    // T, Envia, state 2 and no PGR code, two lines appear but the context is "Validação Romaneio
    // Trafegus" and the load number, not the parameter's.
    const char *recurso, *identificador;
  } casos[] = {
      {"T", "Envia", "", nullptr, true, {}, "", ""},
      {"T", "Envia", "", "id_api_carga_trafegus = null", false, {kApi}, "Parametrização", "API não encontrada"},
      {"T", "Envia", "", "codigo_pgr_padrao = null", false,
       {"Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
        "Parâmetros Comerciais, aba Sistema Monitoramento"},
       "Parametrização", "Código PGR Padrão não encontrada"},
      // Row 4 only when row 3 passed.
      {"T", "Envia", "", "id_api_carga_trafegus = null, codigo_pgr_padrao = null", false, {kApi}, "Parametrização",
       "API não encontrada"},
      {"T", "Envia", "1", nullptr, false, {"Atenção Viagem Agendada, utilize a opção resolve!"}, "Validação Romaneio Trafegus", r.c_str()},
      {"T", "Cancela", "3", nullptr, false, {"Atenção, Viagem Cancelada"}, "Validação Romaneio Trafegus", r.c_str()},
      {"T", "Resolve", "0", nullptr, false, {"Atenção, viagem não enviada, utilize o botão Envia"}, "Validação Romaneio Trafegus", r.c_str()},
      {"T", "Envia", "3", nullptr, false, {"Atenção Viagem Cancelada"}, "Validação Romaneio Trafegus", r.c_str()},
      {"T", "Envia", "2", nullptr, false, {"Atenção Viagem Enviada!"}, "Validação Romaneio Trafegus", r.c_str()},
      // Several at once, in order.
      {"T", "Envia", "2", "codigo_pgr_padrao = null", false,
       {"Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
        "Parâmetros Comerciais, aba Sistema Monitoramento",
        "Atenção Viagem Enviada!"},
       "Validação Romaneio Trafegus", r.c_str()},
      {"P", "Envia", "", nullptr, true, {}, "", ""},
      {"P", "Envia", "", "id_api_carga_pathfind = null", false, {kApi}, "Parametrização", "API não encontrada"},
      {"P", "Cancela", "1", nullptr, false, {"Atenção viagem não liberada!"}, "Validação Romaneio ", "Viagem não liberada"},
      // Row 2 only when row 1 passed.
      {"P", "Cancela", "1", "id_api_carga_pathfind = null", false, {kApi}, "Parametrização", "API não encontrada"},
      {"P", "Envia", "3", nullptr, false, {"Viagem Liberada"}, "Validação Romaneio Pathfind", r.c_str()},
      {"P", "Envia", "2", nullptr, false, {"Viagem em Liberação, utilize a opção Resolve"}, "Validação Romaneio Pathfind", r.c_str()},
      {"P", "Resolve", "0", nullptr, false, {"Atenção, viagem não enviada, utilize o botão Envia"}, "Validação Romaneio Pathfind", r.c_str()},
      {"X", "Envia", "3", nullptr, true, {}, "", ""},
      {"X", "Resolve", "0", nullptr, true, {}, "", ""},
      {"X", "Envia", "", "id_api_ravex = null", false, {kApi}, "Parametrização", "API não encontrada"},
      // Letters other than P and T: row 8 fails without naming a resource, rows 9 and 10 only
      // leave their context.
      {"A", "Resolve", "0", nullptr, false, {"Atenção, viagem não enviada, utilize o botão Envia"}, "", r.c_str()},
      {"A", "Envia", "3", nullptr, true, {}, "", r.c_str()},
      {"Z", "Envia", "2", nullptr, true, {}, "", r.c_str()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.letra) + " " + c.acao + " [" + c.estado + "] " + (c.ajuste ? c.ajuste : ""));
    // Puts back all the parameters a case may have cleared. Without this, the null set by one row
    // would still be there in the next and add its message. The adjustment has to come after it.
    Exec("update tavro_ven.parametros set id_api_carga_trafegus = " + api["T"] + ", id_api_carga_pathfind = " + api["P"] +
         ", id_api_ravex = " + api["X"] + ", codigo_pgr_padrao = '2241' where codigo_empresa = 1");
    if (c.ajuste) Exec(std::string("update tavro_ven.parametros set ") + c.ajuste + " where codigo_empresa = 1");
    Letra(c.letra);
    Status(c.estado);
    // A new form for each case, because memo lines, the error flag and the log context stay on the
    // form from one check to the next.
    Form& form = Abre();
    // The action name selects the checks: state 3 stops Envia and Cancela under Trafegus with
    // different texts, and state 0 stops Resolve.
    form.actionButton = QString::fromUtf8(c.acao);
    EXPECT_EQ(form.ValidaParametrizacao(0, QString::fromUtf8(c.letra)), c.resultado);
    QStringList esperadas;
    for (const auto& l : c.linhas) esperadas << QString::fromStdString(l);
    EXPECT_EQ(Linhas(), esperadas);
    for (int i = 0; i < esperadas.size(); ++i) EXPECT_EQ(form.memoRetorno->LineColor(i), clRed);
    // The flag must mirror the result, since later steps look at the flag and not at the returned
    // value.
    EXPECT_EQ(form.vErro, !c.resultado);
    EXPECT_EQ(form.vRecurso, QString::fromUtf8(c.recurso));
    EXPECT_EQ(form.vIdentificador, QString::fromUtf8(c.identificador));
    // 999 is the status for a failure found without asking the platform; the log writer turns it
    // into "Integração Pendente (Falha)". It is set along with the context, even in the rows for A
    // and Z that pass.
    if (*c.identificador) EXPECT_EQ(form.vStatusCode, 999);
  }
}

TEST_F(MonitoramentoTest, PathFindOrdersWithoutRouteIdOrPointStopTheRun) {
  Letra("P");
  // Clears the route id on one order of the load, so the message can be checked to name exactly
  // that order.
  Exec("update tavro_ven.pedido set rota_monitoramento_id = null where sequencial_romaneio = " + romaneio +
       " and numero_pedido = 7302");
  Form& form = Abre();
  form.actionButton = "Envia";
  const std::string pedido =
      Scalar("select sequencial_pedido from tavro_ven.pedido where numero_pedido = 7302 and sequencial_romaneio = " + romaneio).asText();
  EXPECT_FALSE(form.ValidaParametrizacao(0, "P"));
  EXPECT_EQ(Linhas(), QStringList({QString::fromStdString("Atenção, pedido " + pedido + " não possui id de monitoramento informado ")}));
  // Row 12 only when all the others passed; it names the load.
  Exec("update tavro_ven.pedido set rota_monitoramento_id = 'R', rota_monitoramento_poi = null where sequencial_romaneio = " + romaneio);
  // By now all orders of the load have a route id and none has a point, so the route check passes
  // and the last one is reached. This call destroys the first form, so the old reference must not
  // be used below.
  Form& outro = Abre();
  outro.actionButton = "Envia";
  EXPECT_FALSE(outro.ValidaParametrizacao(0, "P"));
  EXPECT_EQ(Linhas(), QStringList({QString::fromStdString("Atenção, pedido do romaneio " + romaneio +
                                                          " não possui poi de monitoramento informado ")}));
  EXPECT_EQ(outro.vIdentificador, "Pedido sem poi de monitoramento");
}

// ---------------------------------------------------------------------------- FormShow and login

TEST_F(MonitoramentoTest, FormShowTakesEachLettersApiAndCaption) {
  const struct {
    const char *letra, *caption;
  } casos[] = {{"P", "Integração Monioramento de Viagem - PathFind"},
               {"T", "Integração Monioramento de Viagem - Trafegus"},
               {"X", "Integração Monioramento de Viagem - Ravex"},
               {"A", "Integração Monioramento de Viagem - ApisulLog"},
               {"Q", "Integração Monioramento de Viagem"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.letra);
    Letra(c.letra);
    Form& form = Abre();
    EXPECT_EQ(form.Caption(), QString::fromUtf8(c.caption));
    // Q has no entry in the map and must leave the API id at 0. Asking count first avoids
    // converting an empty text.
    EXPECT_EQ(form.vIdApi, api.count(c.letra) ? std::stoi(api[c.letra]) : 0);
    // The load query gives two rows.
    EXPECT_EQ(form.Q_Romaneio->RecordCount(), 2);
    // The vehicle is stored as 'MTR 2A41', while the query gives it without the blank. The
    // platform address of the vehicle look-up uses this form.
    EXPECT_EQ(form.Q_Romaneio->FieldByName("PLACA_VEICULO")->AsString(), "MTR2A41");
    EXPECT_EQ(form.Q_Romaneio->FieldByName("TIPO_RODADO")->AsString(), "1");
  }
}

TEST_F(MonitoramentoTest, AnUnknownLetterOrNoParametersGivesBothLoginMessagesAndSendsNothing) {
  // The order of the two cases matters: the parameter row is deleted last, because the letter case
  // needs it and nothing puts it back within the test.
  for (const char* caso : {"letter", "row"}) {
    SCOPED_TRACE(caso);
    if (std::string(caso) == "letter") Letra("Q");
    else Exec("delete from tavro_ven.parametros where codigo_empresa = 1");
    Form& form = Abre();
    // Counted after the form is open, so the comparison at the end covers the click alone.
    const int antes = Logs();
    form.btn_EnviaClick(nullptr);
    // The whole list is compared, with the empty line that ends the run. The API is named as 0
    // because no letter matched, so the second message cannot point to a real one.
    EXPECT_EQ(Linhas(), QStringList({"Executando Autenticação",
                                     "Atenção, recurso login não parametrizado no Console de Integração",
                                     "Atenção, recurso Authenticate não parametrizado na API 0, verifique no console de Integração.",
                                     ""}));
    EXPECT_FALSE(form.vViagemFaturada);
    EXPECT_EQ(form.vIdApi, 0);
    EXPECT_TRUE(Pedidos().empty());
    // No row is added because API 0 has no resource to hang it on; the log writer leaves nothing
    // for a resource the API does not have.
    EXPECT_EQ(Logs(), antes);
  }
}

TEST_F(MonitoramentoTest, BearerTokenIsKeptFor120MinutesAfterTheLoginsLastLoggedCall) {
  Letra("P");
  Responde("POST", "/pathfind/login", "{\"token\":\"novo-pf\"}");
  const std::string a = api["P"];
  // The stored token is reused while the pointer plus 120 minutes is still ahead. 119 minutes back
  // leaves one minute, so nothing is asked; 121 is one minute over and logs in. An empty token or
  // an empty pointer forces a login whatever the other one says.
  const struct {
    const char* caso;
    const char* token;
    std::string ponteiro;
    bool pede;
  } casos[] = {{"119 minutes", "guardado", Minutos(119), false},
               {"121 minutes", "guardado", Minutos(121), true},
               {"empty token, future validity", nullptr, Minutos(-30), true},
               {"pointer never written", "guardado", "null", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Starts each case from an empty record, so the number of logins counted below belongs to this
    // case. The answer is registered again right after it.
    peer.Esquecer();
    Responde("POST", "/pathfind/login", "{\"token\":\"novo-pf\"}");
    Exec("update tavro_mat.integracao_api set token = " + (c.token ? "'" + std::string(c.token) + "'" : std::string("null")) +
         " where id_integracao_api = " + a);
    // Has to be written anew for each case: a login that was logged moves the pointer to the
    // current time, and the next case would then find a fresh token.
    Ponteiro(a, "Authenticate", c.ponteiro);
    Form& form = Abre();
    form.actionButton = "Envia";
    EXPECT_TRUE(form.Autenticacao(std::stod(a), "authenticate"));  // another case is the same resource
    EXPECT_EQ(Pedidos("/pathfind/login").size(), c.pede ? 1u : 0u);
    EXPECT_EQ(form.accessToken, c.pede ? "novo-pf" : "guardado");
    // The authenticator must carry the token on both paths, the newly received and the reused one,
    // or later requests would go out without it.
    EXPECT_EQ(form.OAuth2Authenticator.AccessToken, form.accessToken);
    // Read back from the table: a new token replaces the stored one, and a reused one is left as
    // it was.
    EXPECT_EQ(Scalar("select token from tavro_mat.integracao_api where id_integracao_api = " + a).asText(),
              c.pede ? "novo-pf" : "guardado");
  }
}

TEST_F(MonitoramentoTest, PathFindLoginSendsTheUuidToThePeerAndNeverToTheConsole) {
  Letra("P");
  Responde("POST", "/pathfind/login", "{\"status\":\"ok\",\"token\":\"tk-pf-1\"}");
  const std::string a = api["P"];
  Form& form = Abre();
  EXPECT_TRUE(form.Autenticacao(std::stod(a), "Authenticate"));
  const auto pedidos = Pedidos("/pathfind/login");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].metodo, "POST");
  // Compared as exact text, so the order of the fields counts too. The uuid goes out in the
  // request and is missing from the logged copy of it checked below.
  EXPECT_EQ(pedidos[0].corpo, "{\"operationCode\":\"4012\",\"userCode\":\"demo\",\"uuid\":\"8c1f0e4a-demo-pathfind\"}");
  EXPECT_EQ(pedidos[0].cabecalho("Content-Type"), "application/json");
  EXPECT_EQ(Ultimo("identificador"), "Atualização Token INCLUSÃO");
  EXPECT_EQ(Ultimo("json_envio"), "{\"operationCode\":\"4012\",\"userCode\":\"demo\"}");
  // The answer is logged with its structure intact and the token's value masked by eight
  // asterisks, so the console still shows that a token came.
  EXPECT_EQ(Ultimo("json_retorno"), "{\"status\":\"ok\",\"token\":\"********\"}");
  // A login is filed under the load number, so its row can be found from the load being sent.
  EXPECT_EQ(Ultimo("chave"), romaneio);
  // Looks through the statements recorded by the test database, not just the log insert: the uuid
  // may not appear in their text or binds, nor the token in the binds.
  for (const auto& e : db->log()) {
    EXPECT_EQ(e.sql.find("8c1f0e4a-demo-pathfind"), std::string::npos) << e.sql;
    for (const auto& [k, v] : e.binds) {
      EXPECT_EQ(v.asText().find("tk-pf-1"), std::string::npos) << k;
      EXPECT_EQ(v.asText().find("8c1f0e4a-demo-pathfind"), std::string::npos) << k;
    }
  }
  EXPECT_FALSE(QString::fromStdString(Texto()).contains("tk-pf-1"));
}

TEST_F(MonitoramentoTest, RavexLoginIsAPasswordGrantAndItsBearerReachesTheLookups) {
  Letra("X");
  // An empty stored token forces the login whatever the pointer says, so the test does not depend
  // on when the demo data last logged in.
  Exec("update tavro_mat.integracao_api set token = null where id_integracao_api = " + api["X"]);
  // Ravex names the field access_token where PathFind says token, so the reading of the answer
  // depends on the platform.
  Responde("POST", "/ravex/token", "{\"access_token\":\"rvx-1\",\"token_type\":\"bearer\"}");
  Responde("GET", "/ravex/estados?", "{\"success\":true,\"data\":{\"id\":\"12\"}}");
  Form& form = Abre();
  ASSERT_TRUE(form.Autenticacao(std::stod(api["X"]), "Authenticate"));
  const auto login = Pedidos("/ravex/token");
  ASSERT_EQ(login.size(), 1u);
  // The comparison is of an ordered list of pairs, so both the values and the order of the form
  // fields are fixed.
  EXPECT_EQ(login[0].campos, (std::vector<std::pair<std::string, std::string>>{
                                 {"password", "demo-ravex"}, {"username", "demo"}, {"grant_type", "password"}}));
  // The form fields hold the password, so the log row carries an empty object in place of the
  // request.
  EXPECT_EQ(Ultimo("json_envio"), "{}");
  const std::string pedido = Scalar("select min(sequencial_pedido) from tavro_ven.pedido where sequencial_romaneio = " + romaneio).asText();
  // The order number has to be set before openQuerys, which opens the order's data that the state
  // and city look-ups send and store by.
  form.vSequencialPedido = std::stod(pedido);
  form.openQuerys("EnviaPedidoRavex");
  EXPECT_TRUE(form.ObterEstado(std::stod(api["X"]), "obterEstado"));
  const auto estados = Pedidos("/ravex/estados");
  ASSERT_EQ(estados.size(), 1u);
  EXPECT_EQ(estados[0].cabecalho("Authorization"), "Bearer rvx-1");
}

TEST_F(MonitoramentoTest, ATokenAnswerWithoutTheTokenFailsAndLeavesTheStoredOne) {
  Letra("P");
  const std::string a = api["P"];
  // A stored token with no pointer counts as expired, so the login is really tried, and the old
  // value makes an unwanted overwrite visible.
  Exec("update tavro_mat.integracao_api set token = 'antigo' where id_integracao_api = " + a);
  Ponteiro(a, "Authenticate", "null");
  // The status is 200 on purpose: what decides is the missing token in the answer, not the HTTP
  // code.
  Responde("POST", "/pathfind/login", "{\"erro\":\"usuário bloqueado\"}", 200);
  Form& form = Abre();
  EXPECT_FALSE(form.Autenticacao(std::stod(a), "Authenticate"));
  EXPECT_TRUE(form.vErro);
  // The platform's answer is appended unchanged, so the user reads the refusal in its own words.
  EXPECT_EQ(Linhas().last(), "Erro ao executar {\"erro\":\"usuário bloqueado\"}");
  EXPECT_EQ(form.vIdentificador, "Validação Token Pendente");
  EXPECT_EQ(form.vRecurso, "Authenticate");
  EXPECT_EQ(Ultimo("identificador"), "Atualização Token Falha INCLUSÃO");
  EXPECT_EQ(Ultimo("situacao"), "Integração Pendente (Falha)");
  EXPECT_EQ(Scalar("select token from tavro_mat.integracao_api where id_integracao_api = " + a).asText(), "antigo");
  // No peer at all: the transport's message, nothing stored. (The failure's row moved the
  // login's pointer, which would make the stored token count as fresh again.)
  Ponteiro(a, "Authenticate", "null");
  // Points the API at a port where nobody listens, so the connection fails and there is no HTTP
  // answer at all.
  Exec("update tavro_mat.integracao_api set url = 'http://127.0.0.1:" + std::to_string(tavrotest::PortaFechada()) +
       "/pathfind/' where id_integracao_api = " + a);
  Form& outro = Abre();
  EXPECT_FALSE(outro.Autenticacao(std::stod(a), "Authenticate"));
  EXPECT_TRUE(Linhas().last().startsWith("Erro ao executar ")) << Texto();
  // The transport's wording is not fixed here; it is enough that some reason follows the prefix.
  EXPECT_GT(Linhas().last().size(), QString("Erro ao executar ").size());
  // No answer means status 0, which is different from the 999 used for failures found before
  // sending.
  EXPECT_EQ(outro.vStatusCode, 0);
  EXPECT_EQ(Scalar("select token from tavro_mat.integracao_api where id_integracao_api = " + a).asText(), "antigo");
}

// ---------------------------------------------------------------------------- log writer

TEST_F(MonitoramentoTest, LogWriterStatusTextsIdentifierCutsAndPointer) {
  Letra("X");
  Form& form = Abre();
  const double x = std::stod(api["X"]);
  // Status texts do not follow the hundreds: 404 counts as the client's fault, yet 415 is unknown.
  // All but the 204 row set resolve_integracao to 1, which marks the row as still to be resolved.
  const struct {
    int status;
    const char* situacao;
    int resolve;
  } casos[] = {{204, "Integração Concluida", 0},
               {404, "Integração Pendente (Cliente)", 1},
               {415, "ERRO DESCONHECIDO", 1},
               {503, "Integração Pendente (Servidor)", 1},
               {999, "Integração Pendente (Falha)", 1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    // The second argument picks the word added to the identifier: 0 gives INCLUSÃO, 1 ALTERAÇÃO
    // and 2 CONSULTA. The answer comes before the request in the argument list, which is easy to
    // swap since both are texts.
    form.GravarLogIntegracao("obterEstado", 0, "Id", "{}", "{}", "k", c.status, x);
    EXPECT_EQ(Ultimo("situacao"), c.situacao);
    EXPECT_EQ(Ultimo("resolve_integracao"), std::to_string(c.resolve));
    EXPECT_EQ(Ultimo("identificador"), "Id INCLUSÃO");
  }
  // With an empty identifier the word stands alone, without a leading blank.
  form.GravarLogIntegracao("obterEstado", 2, "", "{}", "{}", "k", 200, x);
  EXPECT_EQ(Ultimo("identificador"), "CONSULTA");
  // Plain one-byte letters, so 3000 characters are also 3000 bytes and the lengths read back do
  // not depend on the encoding.
  const QString longo(3000, u'r');
  const QString pedido(3000, u'e');
  // Of the 3000 characters of the answer, 2000 are kept in both json_retorno and mensagem_retorno,
  // and the rest is cut. The request is stored whole.
  form.GravarLogIntegracao("obterEstado", 1, "Longo", longo, pedido, "k", 200, x);
  EXPECT_EQ(Ultimo("length(json_retorno)"), "2000");
  EXPECT_EQ(Ultimo("length(mensagem_retorno)"), "2000");
  EXPECT_EQ(Ultimo("length(json_envio)"), "3000");
  EXPECT_EQ(Ultimo("identificador"), "Longo ALTERAÇÃO");
  // Layout T: the message column takes the short outcome.
  Letra("T");
  // The letter is taken when the form is shown, so the change to T needs a new form. The earlier
  // reference ends here.
  Form& t = Abre();
  // Under layout T the look-ups leave "Sucesso" or "Falha" in this field, and the writer takes it
  // from there and not from its arguments.
  t.vMsgRetorno = "Sucesso";
  t.GravarLogIntegracao("BuscarVeiculo", 2, "V", longo, "", "k", 200, std::stod(api["T"]));
  EXPECT_EQ(Ultimo("mensagem_retorno"), "Sucesso");
  EXPECT_EQ(Ultimo("length(json_retorno)"), "2000");
  // The pointer moves to now, except for the route import's resource.
  const std::string recurso = "select ponteiro_integracao from tavro_mat.integracao_recurso where id_integracao_api = " +
                              api["T"] + " and nome_recurso = ";
  EXPECT_FALSE(Scalar(recurso + "'BuscarVeiculo'").isNull());
  // Adds the route import's resource with a known old pointer, so that any move would show when it
  // is read back.
  Exec("insert into tavro_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, stored_procedure, "
       "ponteiro_integracao) values (9801, " + api["T"] + ", 'obterRotas', 'rotas', '01/01/2026 00:00:00')");
  // Written in capitals while the row says obterRotas: both finding the resource and exempting its
  // pointer must ignore case.
  t.GravarLogIntegracao("OBTERROTAS", 2, "R", "{}", "{}", "k", 200, std::stod(api["T"]));
  EXPECT_EQ(Ultimo("identificador"), "R CONSULTA");
  EXPECT_EQ(Scalar(recurso + "'obterRotas'").asText(), "01/01/2026 00:00:00");
  // A resource the API does not have leaves nothing.
  const int antes = Logs();
  t.GravarLogIntegracao("Inexistente", 0, "N", "{}", "{}", "k", 200, std::stod(api["T"]));
  EXPECT_EQ(Logs(), antes);
}

// ---------------------------------------------------------------------------- log lines

TEST_F(MonitoramentoTest, LinesAreColouredBoldUnlessBlackAndReachTheManagerWhileItShows) {
  Form& form = Abre();
  // The four colours stand for a step, a failure, a success and something already done.
  const std::pair<const char*, TColor> linhas[] = {{"passo", clBlack}, {"falha", clRed}, {"ok", clGreen}, {"já integrado", clHighlight}};
  for (const auto& [t, c] : linhas) form.exibirLog(QString::fromUtf8(t), c);
  EXPECT_EQ(Linhas(), QStringList({"passo", "falha", "ok", "já integrado"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form.memoRetorno->LineColor(i), linhas[i].second);
  // The manager on screen gets the line alone: the memo stays as it was.
  F_eDoc = new TF_eDoc();
  // Which target a line goes to is decided on each call by whether the manager is visible, not
  // when the form opens. The checks from here to the delete are EXPECTs, so a failure does not
  // skip the clean-up.
  F_eDoc->Show();
  F_eDoc->RichProgresso->Lines()->Clear();
  form.memoRetorno->Lines()->Clear();
  form.exibirLog("no gerenciador", clRed);
  EXPECT_EQ(F_eDoc->RichProgresso->Lines()->ToQStringList(), QStringList({"no gerenciador"}));
  EXPECT_EQ(F_eDoc->RichProgresso->LineColor(0), clRed);
  // Read after the line was added: a coloured line is bold, and the style is still on the
  // insertion point.
  EXPECT_EQ(F_eDoc->RichProgresso->SelAttributes()->Style(), fsBold);
  EXPECT_TRUE(Linhas().isEmpty());
  // Hidden, as the manager made in-process is: the memo again.
  F_eDoc->Hide();
  form.exibirLog("sem gerenciador", clBlack);
  EXPECT_EQ(F_eDoc->RichProgresso->Lines()->Count(), 1);
  EXPECT_EQ(Linhas(), QStringList({"sem gerenciador"}));
  // The pointer is global, so it is cleared after the delete; otherwise the next exibirLog would
  // ask a destroyed form whether it is visible.
  delete F_eDoc;
  F_eDoc = nullptr;
}

// ---------------------------------------------------------------------------- buttons

TEST_F(MonitoramentoTest, CancelAskedNoSendsNothingAndAFailedActionLeavesOneBlackLineAndOneRow) {
  Form& form = Abre();
  // Queued before the click, because the click does not return until the box has been answered.
  ui.expectBox("Atenção! Confirma o cancelamento?!", mrNo);
  form.btnCancela->Click();
  EXPECT_TRUE(Linhas().isEmpty());
  // The action name is set after the answer, so a refused cancel leaves no trace that later checks
  // or log rows could pick up.
  EXPECT_TRUE(form.actionButton.isEmpty());
  EXPECT_TRUE(Pedidos().empty());
  // Yes: the checks and the login run; the API without its user ends the click at the login.
  Exec("update tavro_mat.integracao_api set usuario = null where id_integracao_api = " + api["T"]);
  // Counted after the refused click, so the single new row below belongs to the confirmed one.
  const int antes = Logs();
  form.vErro = true;  // left by an earlier look-up: it does not stop this action
  ui.expectBox("Atenção! Confirma o cancelamento?!", mrYes);
  Status("1");
  form.btnCancela->Click();
  EXPECT_EQ(form.actionButton, "Cancela");
  const QStringList l = Linhas();
  // Stops the test here if the list is too short, since the checks below index from its end.
  ASSERT_GE(l.size(), 2) << Texto();
  EXPECT_EQ(l[0], "Executando Autenticação");
  EXPECT_EQ(l[l.size() - 2], "Atenção, recurso login não parametrizado no Console de Integração");
  EXPECT_TRUE(Pedidos("/trafegus/").empty());
  // "Operation aborted" is the standard text of the silent abort exception. The step that failed
  // has already written its own red line just before.
  EXPECT_EQ(l.last(), "Operation aborted");
  EXPECT_EQ(form.memoRetorno->LineColor(l.size() - 1), clBlack);
  // The login check logs nothing itself; the one row comes from the click's handler and takes the
  // abort's text as the answer.
  EXPECT_EQ(Logs(), antes + 1);
  EXPECT_EQ(Ultimo("json_retorno"), "Operation aborted");
  EXPECT_EQ(Ultimo("situacao"), "Integração Pendente (Falha)");
  EXPECT_EQ(Ultimo("chave"), romaneio);
  // Envia Carga names the platform's refusal in red.
  form.memoRetorno->Lines()->Clear();
  // The login stops the click before any request goes out, so the handler reads the status left
  // here. Setting it by hand is what drives the cases that follow.
  form.restResponse.StatusCode = 0;
  form.btnEnviaCarga->Click();
  // Status 0 has no text of its own and the abort's text is held back, so the closing line is
  // empty but still red.
  EXPECT_EQ(Linhas().last(), "");
  EXPECT_EQ(form.memoRetorno->LineColor(Linhas().size() - 1), clRed);
  EXPECT_EQ(form.actionButton, "Envia Carga");
  const struct {
    int status;
    const char* linha;
  } mapa[] = {{400, "Falha de Comunicação, verifique a URL no Cadastro de API"},
              {403, "Falha de Comunicação, verifique as regras de Acesso a Internet"},
              {401, "Acesso não Autorizado, verifique as Credenciais no Cadastro de API"},
              {404, "Operation aborted"}};
  for (const auto& m : mapa) {
    SCOPED_TRACE(m.status);
    form.restResponse.StatusCode = m.status;
    form.btnEnviaCarga->Click();
    // "Operation aborted" in the table marks a status this button gives no text for: 404 ends in
    // an empty red line, as 0 does, although ValidaStatusCode does have a text for 404.
    EXPECT_EQ(Linhas().last(), QString::fromUtf8(m.linha) == "Operation aborted" ? QString() : QString::fromUtf8(m.linha));
    EXPECT_EQ(form.memoRetorno->LineColor(Linhas().size() - 1), clRed);
  }
  // The other buttons keep the error's own text, in black.
  form.restResponse.StatusCode = 401;
  // With 401 still set, Envia Carga would name the credentials. This button does not translate the
  // status, so the abort's text stays.
  form.btnCorrige->Click();
  EXPECT_EQ(Linhas().last(), "Operation aborted");
  EXPECT_EQ(form.memoRetorno->LineColor(Linhas().size() - 1), clBlack);
}

// ---------------------------------------------------------------------------- look-ups

TEST_F(MonitoramentoTest, TrafegusLookupsByAnswer) {
  const std::string t = api["T"];
  const std::string motorista = Scalar("select id_entidade from tavro_rh.funcionario where nome = 'JOAO CARLOS MOTORISTA'").asText();
  const std::string ajudante = Scalar("select id_entidade from tavro_rh.funcionario where nome = 'PEDRO HENRIQUE AJUDANTE'").asText();
  // falha means the look-up must end in an exception. guardado is a query for the id that a
  // success stores, empty when nothing is to be read back, and msg is the short outcome that
  // layout T logs.
  const struct {
    const char* busca;
    const char* alvo;
    std::string corpo;
    int status;
    bool falha;
    std::vector<std::pair<std::string, TColor>> linhas;
    std::string guardado;
    const char* msg;
  } casos[] = {
      {"BuscarVeiculo", "/trafegus/veiculo/MTR2A41", "{\"codigo\":\"88041\"}", 200, false,
       {{"Buscando veículo", clBlack}, {"Veículo encontrado, iniciando atualização do veículo", clGreen}},
       "select id_integracao_trafegus from tavro_fro.equipamento where placa = 'MTR 2A41'", "Sucesso"},
      {"BuscarMotorista", "/trafegus/motorista/52998224725", "{\"dados\":{\"codigo\":\"52998\"}}", 200, false,
       {{"Buscando motorista", clBlack}, {"Motorista encontrado, iniciando atualização do motorista", clGreen}},
       "select id_motorista_trafegus from tavro_rh.funcionario where nome = 'JOAO CARLOS MOTORISTA'", "Sucesso"},
      {"BuscarAjudante", "/trafegus/motorista/11144477735", "{\"codigo\":\"111\"}", 200, false,
       {{"Buscando Ajudante", clBlack}, {"Ajudante encontrado, iniciando atualização do ajudante", clBlack}},
       "select id_motorista_trafegus from tavro_rh.funcionario where nome = 'PEDRO HENRIQUE AJUDANTE'", ""},
      {"BuscarMotorista", "/trafegus/motorista/52998224725", "{\"mensagem\":\"não encontrado\"}", 200, true,
       {{"Buscando motorista", clBlack},
        {"Motorista não encontrado, iniciando inclusão do motorista", clBlack},
        {"Enviando Motorista", clBlack},
        {"Atenção! Falha no Envio do Motorista - ", clRed},
        {"Atenção! Falha na Busca de Motorista - {\"mensagem\":\"não encontrado\"}", clRed}},
       "", "Falha"},
      {"BuscarVeiculo", "/trafegus/veiculo/MTR2A41", "{\"erro\":\"placa inválida\"}", 400, true,
       {{"Buscando veículo", clBlack}, {"Atenção! Falha na Busca de Veículo - {\"erro\":\"placa inválida\"}", clRed}}, "",
       "Falha"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.busca) + " " + c.corpo);
    peer.Esquecer();
    // Without the prefix flag the target is given in full, so a request with a wrong plate or
    // document number finds no answer here.
    tavrotest::RespostaFalsa r{c.corpo, c.status, "application/json"};
    r.exige = {{"Authorization", Basic("demo", "demo-trafegus")}, {"X-App-Trafegus", "100"}};
    peer.Responder("GET", c.alvo, r);
    Letra("T");
    Form& form = Abre();
    // Needed even though Trafegus issues no token: this step prepares the credentials that the
    // look-up sends as basic authentication.
    ASSERT_TRUE(form.Autenticacao(std::stod(t), "Authenticate"));
    // Removes the login's lines, so the list below holds those of the look-up alone.
    form.memoRetorno->Lines()->Clear();
    const int antes = Logs();
    // Stays false when the call throws, which is why the result can be compared with the failure
    // flag in both outcomes.
    bool ok = false;
    bool levantou = false;
    try {
      const std::string b = c.busca;
      ok = b == "BuscarVeiculo"     ? form.BuscarVeiculoTrafegus(std::stod(t), "BuscarVeiculo")
           : b == "BuscarMotorista" ? form.BuscarMotorista(std::stod(t), "BuscarMotorista")
                                    : form.BuscarAjudante(std::stod(t), "BuscarAjudante");
    } catch (const std::exception&) {
      levantou = true;
    }
    EXPECT_EQ(levantou, c.falha);
    EXPECT_EQ(ok, !c.falha);
    // An assertion and not an expectation, because the loop below indexes the memo by the expected
    // count.
    ASSERT_EQ(Linhas().size(), int(c.linhas.size())) << Texto();
    for (int i = 0; i < int(c.linhas.size()); ++i) {
      EXPECT_EQ(Linhas()[i], QString::fromStdString(c.linhas[i].first));
      EXPECT_EQ(form.memoRetorno->LineColor(i), c.linhas[i].second) << i;
    }
    EXPECT_EQ(form.vMsgRetorno, c.msg);
    // The look-up first; a driver not found is then inserted (the peer has no answer for it).
    const auto pedidos = Pedidos("/trafegus/");
    // Five lines occur in one case, the driver that was not found: its look-up is followed by an
    // insert, so two requests arrive. The vehicle refused with 400 stops after its look-up and
    // sends one.
    ASSERT_EQ(pedidos.size(), c.linhas.size() == 5 ? 2u : 1u);
    EXPECT_EQ(pedidos[0].metodo, "GET");
    EXPECT_EQ(pedidos[0].cabecalho("Authorization"), Basic("demo", "demo-trafegus"));
    EXPECT_EQ(pedidos[0].cabecalho("X-App-Trafegus"), "100");
    if (!c.guardado.empty()) {
      EXPECT_FALSE(Scalar(c.guardado).isNull());
      EXPECT_EQ(Logs(), antes + 1);
      // A GET has no body, so the full address is logged in the request column.
      EXPECT_EQ(Ultimo("json_envio"), peer.Base() + c.alvo);
      EXPECT_EQ(Ultimo("identificador").substr(0, std::string(c.busca).size()), c.busca);
    }
    if (c.falha) {
      // The status kept is that of the look-up: 200 for the driver not found, although the insert
      // that followed it failed.
      EXPECT_EQ(form.vStatusCode, c.status);
      EXPECT_EQ(form.vJsonEnvio, "");
    }
  }
  // The driver's id comes from the second case and must survive the fourth, where the same driver
  // was not found.
  EXPECT_EQ(Scalar("select id_motorista_trafegus from tavro_rh.funcionario where id_entidade = " + motorista).asText(), "52998");
  EXPECT_EQ(Scalar("select id_motorista_trafegus from tavro_rh.funcionario where id_entidade = " + ajudante).asText(), "111");
  // Without its resource row the login check fails first: its red line, and a silent end.
  Exec("delete from tavro_mat.integracao_recurso where id_integracao_api = " + t + " and nome_recurso = 'BuscarMotorista'");
  peer.Esquecer();
  Form& form = Abre();
  // The missing resource ends the look-up with the silent abort, so the red line in the memo is
  // what tells the user why.
  EXPECT_THROW(form.BuscarMotorista(std::stod(t), "BuscarMotorista"), EAbort);
  EXPECT_EQ(Linhas(), QStringList({"Buscando motorista", "Atenção, recurso login não parametrizado no Console de Integração"}));
  EXPECT_EQ(form.vIdentificador, "Autenticação Pendente");
  EXPECT_TRUE(Pedidos().empty());
}

TEST_F(MonitoramentoTest, RavexStateAndCityStoreOnThePlaceOrTheCustomer) {
  Letra("X");
  const std::string x = api["X"];
  Responde("POST", "/ravex/token", "{\"access_token\":\"rvx-2\"}");
  Responde("GET", "/ravex/estados?", "{\"success\":true,\"data\":{\"id\":\"12\"}}");
  Responde("GET", "/ravex/cidades?", "{\"success\":true,\"data\":{\"id\":\"5002704\"}}");
  const std::string pedido = Scalar("select min(sequencial_pedido) from tavro_ven.pedido where sequencial_romaneio = " + romaneio).asText();
  const std::string cliente = Scalar("select codigo_cliente from tavro_ven.pedido where sequencial_pedido = " + pedido).asText();
  // The state look-up is expected to ask for sigla=MS, so the test place gets a city of that
  // state.
  const std::string cidade = Scalar("select min(id_cidade) from tavro_fin.cidade where uf = 'MS'").asText();
  Exec("insert into tavro_fin.local_entrega (id_local_entrega, nome, id_cidade) values (9901, 'CD Norte', " + cidade + ")");
  Exec("insert into tavro_fin.local_entrega (id_local_entrega, nome) values (9902, 'Doca sem cidade')");
  // local is spliced in as an SQL literal, which lets "null" stand for an order without a delivery
  // place. A null tabela means the ids are expected on the customer.
  const struct {
    const char* local;
    const char* tabela;
  } casos[] = {{"9901", "tavro_fin.local_entrega where id_local_entrega = 9901"},
               // A known place without a city reads "cliente": the customer gets the id.
               {"9902", nullptr},
               {"null", nullptr}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.local);
    Exec(std::string("update tavro_ven.pedido set id_local_entrega = ") + c.local + " where sequencial_pedido = " + pedido);
    // Clears both possible targets, so the ids read at the end were stored by this case and not by
    // the one before.
    Exec("update tavro_fin.cliente set id_uf_ravex = null, id_cidade_ravex = null where codigo_cliente = " + cliente);
    Exec("update tavro_fin.local_entrega set id_uf_ravex = null, id_cidade_ravex = null");
    Form& form = Abre();
    ASSERT_TRUE(form.Autenticacao(std::stod(x), "Authenticate"));
    // The order has to be known before openQuerys, which also fills in the customer code checked
    // next.
    form.vSequencialPedido = std::stod(pedido);
    form.openQuerys("EnviaPedidoRavex");
    EXPECT_EQ(form.vCodigoCliente, std::stod(cliente));
    form.memoRetorno->Lines()->Clear();
    EXPECT_TRUE(form.ObterEstado(std::stod(x), "obterEstado"));
    EXPECT_TRUE(form.ObterCidade(std::stod(x), "obterCidade"));
    EXPECT_EQ(Linhas(), QStringList({"Buscando Estado...", "Estado encontrado com sucesso...", "Buscando Cidade...",
                                     "Cidade encontrado com sucesso..."}));
    const std::string onde = c.tabela ? c.tabela : "tavro_fin.cliente where codigo_cliente = " + cliente;
    // Joins both ids into one text: if either had not been stored, its side of the slash would be
    // empty.
    EXPECT_EQ(Scalar("select id_uf_ravex || '/' || id_cidade_ravex from " + onde).asText(), "12/5002704");
    EXPECT_EQ(Ultimo("identificador"), "ObterCidade INCLUSÃO");
    // Look-ups are filed under the order number, whereas the login is filed under the load's.
    EXPECT_EQ(Ultimo("chave"), pedido);
  }
  const auto estados = Pedidos("/ravex/estados");
  ASSERT_FALSE(estados.empty());
  // Nothing is forgotten during the loop, so the first recorded request is that of the first case,
  // the place with a city.
  EXPECT_EQ(estados[0].alvo(), "/ravex/estados?sigla=MS&pais=Brasil");
  // A city name goes percent-encoded into the address.
  const auto cidades = Pedidos("/ravex/cidades");
  ASSERT_FALSE(cidades.empty());
  EXPECT_EQ(cidades[0].consulta.find(' '), std::string::npos) << cidades[0].consulta;
  // Not found, a failure, and nothing sent while the flag is up.
  peer.Esquecer();
  Responde("GET", "/ravex/estados?", "{\"success\":false}");
  Responde("GET", "/ravex/cidades?", "<html>502</html>", 502);
  Form& form = Abre();
  // Sets the token by hand, so this part runs without a login and the peer sees just the look-ups.
  form.accessToken = "rvx-2";
  form.vSequencialPedido = std::stod(pedido);
  form.openQuerys("EnviaPedidoRavex");
  // "Not found" counts as a normal outcome: the call returns true, shows a highlighted line and
  // leaves the error flag down, so the city is still asked for next.
  EXPECT_TRUE(form.ObterEstado(std::stod(x), "obterEstado"));
  EXPECT_EQ(Linhas().last(), "Estado não encontrada");
  EXPECT_EQ(form.memoRetorno->LineColor(Linhas().size() - 1), clHighlight);
  // A 502 is a failure: the call returns false, the raw body goes into the message and the flag
  // goes up, which the next two calls depend on.
  EXPECT_FALSE(form.ObterCidade(std::stod(x), "obterCidade"));
  EXPECT_EQ(Linhas().last(), "Atenção! Falha no Localiza Entrega - <html>502</html>, verifique no console de integração");
  EXPECT_TRUE(form.vErro);
  const auto antes = peer.Pedidos().size();
  // With the flag up both look-ups return true at once without sending, so a true result does not
  // prove that the platform was asked or that an id was stored.
  EXPECT_TRUE(form.ObterEstado(std::stod(x), "obterEstado"));
  EXPECT_TRUE(form.ObterCidade(std::stod(x), "obterCidade"));
  EXPECT_EQ(peer.Pedidos().size(), antes);
}

// ---------------------------------------------------------------------------- the send

TEST_F(MonitoramentoTest, TrafegusSendLooksUpVehicleDriverAndAssistantThenStopsAtTheCarrier) {
  // The carrier gets no scripted answer on purpose, so the run stops at a known step after three
  // good look-ups.
  Responde("GET", "/trafegus/veiculo/", "{\"codigo\":\"88041\"}");
  Responde("GET", "/trafegus/motorista/52998224725", "{\"codigo\":\"52998\"}");
  Responde("GET", "/trafegus/motorista/11144477735", "{\"codigo\":\"111\"}");
  Form& form = Abre();
  const int antes = Logs();
  form.btn_EnviaClick(nullptr);
  const QStringList l = Linhas();
  // Checks that each line is present, not where it stands, so further lines between the steps do
  // not break the test.
  for (const char* linha : {"Executando Autenticação", "Buscando veículo", "Veículo encontrado, iniciando atualização do veículo",
                            "Buscando motorista", "Motorista encontrado, iniciando atualização do motorista",
                            "Buscando Ajudante", "Ajudante encontrado, iniciando atualização do ajudante",
                            "Buscando Transportador"})
    EXPECT_TRUE(l.contains(QString::fromUtf8(linha))) << linha << "\n" << Texto();
  // The peer does not answer the carrier: the status check's text ends the run.
  EXPECT_EQ(l.last(), "Falha de Comunicação, verifique a URL no Cadastro de API");
  EXPECT_FALSE(form.vViagemFaturada);
  // Three look-up rows and the frame's row of the step that stopped.
  EXPECT_EQ(Logs(), antes + 4);
  EXPECT_EQ(Ultimo("identificador"), "BuscarTransportador Romaneio: " + romaneio + " INCLUSÃO");
  EXPECT_EQ(Ultimo("situacao"), "Integração Pendente (Cliente)");
  // The ids stored before the stop are kept: a later failure does not undo the look-ups that
  // succeeded.
  EXPECT_EQ(Scalar("select id_integracao_trafegus from tavro_fro.equipamento where placa = 'MTR 2A41'").asText(), "88041");
  // Trafegus takes basic authentication: no token is asked for.
  EXPECT_TRUE(Pedidos("/trafegus/login").empty());
  // The last answer's status names the failure: a 401 of the vehicle look-up.
  peer.Esquecer();
  // Once the answers are forgotten, the vehicle look-up is the first request to fail, so its 401
  // is the last status the handler sees.
  Responde("GET", "/trafegus/veiculo/", "{\"message\":\"negado\"}", 401);
  Form& outro = Abre();
  outro.btn_EnviaClick(nullptr);
  EXPECT_EQ(Linhas().last(), "Acesso não Autorizado, verifique as Credenciais no Cadastro de API") << Texto();
  // The row holds the raised text and not the platform's JSON body, so the console shows the same
  // words as the memo.
  EXPECT_EQ(Ultimo("json_retorno"), "Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
  EXPECT_EQ(Ultimo("situacao"), "Integração Pendente (Cliente)");
}

TEST_F(MonitoramentoTest, ALookupThatTimesOutSaysWhyAndStoresNothing) {
  RespostaFalsa lenta{"{\"codigo\":\"88041\"}", 200, "application/json"};
  // The answer would be valid but comes after 1500 ms, well past the limit of 300 set below, so
  // its code must not be stored.
  lenta.atraso = std::chrono::milliseconds(1500);
  lenta.prefixo = true;
  peer.Responder("GET", "/trafegus/veiculo/", lenta);
  Form& form = Abre();
  // Set after Abre, which writes 2000 each time; with that value the answer would arrive in time.
  form.vTempoLimite = 300;
  const int antes = Logs();
  form.btn_EnviaClick(nullptr);
  const QStringList l = Linhas();
  ASSERT_GE(l.size(), 3) << Texto();
  // The look-up's own line is the last but one, because the click adds a closing line after it.
  EXPECT_TRUE(l[l.size() - 2].startsWith("Atenção! Falha na Busca de Veículo - ")) << Texto();
  EXPECT_GT(l[l.size() - 2].size(), QString("Atenção! Falha na Busca de Veículo - ").size()) << Texto();
  EXPECT_TRUE(Scalar("select id_integracao_trafegus from tavro_fro.equipamento where placa = 'MTR 2A41'").isNull());
  // One row: the send's, with the look-up's context and no answer.
  EXPECT_EQ(Logs(), antes + 1);
  EXPECT_EQ(Ultimo("identificador"), "BuscarVeiculo Placa: MTR2A41 INCLUSÃO");
  // No answer means there is no HTTP status to classify, so the writer falls to the same text as
  // for a code it does not know.
  EXPECT_EQ(Ultimo("situacao"), "ERRO DESCONHECIDO");
}

TEST_F(MonitoramentoTest, TheFormOnScreenShowsItsHeaderButtonsAndARunsColours) {
  Form& form = Abre();
  EXPECT_TRUE(form.btn_Envia->Visible());
  EXPECT_TRUE(form.btnCorrige->Visible());
  EXPECT_TRUE(form.btnCancela->Visible());
  // These belong to other platforms. The demo company is on Trafegus, so showing them would offer
  // actions its API does not have.
  for (TButton* b : {form.btnEnviaCarga, form.btnProcessaRetorno, form.btnCancelaRota, form.btnEnviaPedidos,
                     form.btnApisulEnvia, form.btnApisulCancela, form.btnApisulBusca})
    EXPECT_FALSE(b->Visible());
  EXPECT_FALSE(form.mmRequest->Visible());
  form.Show();
  ui::testing::picture(form, "monitoramento_trafegus");
  Responde("GET", "/trafegus/veiculo/", "{\"codigo\":\"88041\"}");
  // The shorter prefix answers for the driver and the assistant alike, so both get the same code;
  // that does not matter for a picture.
  Responde("GET", "/trafegus/motorista/", "{\"codigo\":\"52998\"}");
  form.btn_EnviaClick(nullptr);
  // Added by hand so that the picture also holds a highlighted line, which the look-ups of this
  // run do not produce.
  form.exibirLog("Viagem já está integrado com Ravex", clHighlight);
  ui::testing::picture(form, "monitoramento_execucao");
  form.Hide();
}

}  // namespace
