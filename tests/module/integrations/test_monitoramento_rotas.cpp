// The router's return on Ravex ("Processa Retorno"): each planned route a new shipping list with
// its orders in loading order, against a scripted router on 127.0.0.1; and the form opened in the
// routing setting through the module's entry, as the host's --roteirizacao does; the roads of the
// routing setting and of the Trafegus loads against the shipped fake peer.

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>
#include <httplib.h>

#include "module/entry/test_entry_support.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/monitoramento/MonitoramentoEntrada.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/ZonaHost.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::RespostaFalsa;
using Form = TF_IntegracaoMonitoramentoViagens;
using ui::testing::ModalScript;

// Runs the import twice over: a scripted HTTP peer answers as the router, and the database holds
// what the form made of it. SetUp loads the demo and turns the stored API addresses to the peer,
// Roteiriza scripts the routes, Processa drives a form without showing it modally, and the tests
// compare its memo, the rows and the requests the peer saw. The load and the pointer read in SetUp
// are the baseline for later comparisons, so they must be read before an import runs.
class MonitoramentoRotasTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The peer's address is known only at run time, so the demo's fixed base is replaced inside
    // the stored URLs; their paths stay as they are.
    Exec("update tavro_mat.integracao_api set url = replace(url, 'http://127.0.0.1:8095', '" + peer.Base() + "')");
    Exec("update tavro_ven.parametros set layout_integracao = 'X' where codigo_empresa = 1");
    Sync();
    RegistraIntegracoes();
    ui::SetBoxService(&ui.script());
    romaneio = Scalar("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga monitorada Trafegus'").asText();
    ASSERT_FALSE(romaneio.empty());
    // Kept before an import can move it: the tests compare against this text, and the edge cases
    // write it back between rounds.
    ponteiro = Ponteiro();
    ASSERT_FALSE(ponteiro.empty());
    Responde("POST", "/ravex/token", "{\"access_token\":\"rvx-9\"}");
  }
  void TearDown() override {
    // The form goes before the base fixture takes down what it set up.
    f.reset();
    ModuleTest::TearDown();
  }
  // Scripts an answer matched by the start of the target, so a query string that varies from run
  // to run need not be spelled out. The caller picks how much to give:
  // "/ravex/roteirizador/rotas?" ends in the question mark so that it does not also cover
  // "/ravex/roteirizador/rotas/R-1/itens".
  void Responde(const std::string& metodo, const std::string& alvo, const std::string& corpo, int status = 200) {
    RespostaFalsa r{corpo, status, "application/json"};
    r.prefixo = true;
    peer.Responder(metodo, alvo, r);
  }
  struct Rota {
    std::string id, placa, distancia;  // distancia as JSON (a number or a text)
    std::vector<std::pair<std::string, std::string>> itens;  // order, sequencia
  };
  // Scripts the two steps of the router's answer: the list with every route given, and for each
  // route its own items under its id. An empty vector still gives a valid answer with an empty
  // "data" list. Texts go into the JSON unescaped, and distancia without quotes around it, so
  // 12500 arrives as a number while a value carrying its own quotes arrives as text.
  void Roteiriza(const std::vector<Rota>& rotas) {
    std::string dados;
    for (const Rota& r : rotas) {
      if (!dados.empty()) dados += ",";
      dados += "{\"id\":\"" + r.id + "\",\"veiculo\":{\"Placa\":\"" + r.placa + "\"},\"distanciaAjustadaemMetros\":" + r.distancia + "}";
      std::string itens;
      for (const auto& [pedido, seq] : r.itens) {
        if (!itens.empty()) itens += ",";
        itens += "{\"id\":\"IT-" + pedido + "\",\"pedido\":{\"numero\":\"" + pedido + "\"},\"sequencia\":\"" + seq + "\"}";
      }
      Responde("GET", "/ravex/roteirizador/rotas/" + r.id + "/itens", "{\"success\":true,\"data\":[" + itens + "]}");
    }
    Responde("GET", "/ravex/roteirizador/rotas?", "{\"success\":true,\"data\":[" + dados + "]}");
  }
  // Turns the demo's order number into the order's key, which is what the router's items carry as
  // "numero" and what the later queries look up. It stays text because it is joined into both JSON
  // and SQL.
  std::string Pedido(int numero) {
    return Scalar("select sequencial_pedido from tavro_ven.pedido where numero_pedido = " + std::to_string(numero) +
                  " and codigo_empresa = 1").asText();
  }
  // The text has the form dd/mm/yyyy hh:mm:ss; the tests cut day, month, year and time out of it
  // by position.
  std::string Ponteiro() {
    return Scalar("select r.ponteiro_integracao from tavro_mat.integracao_recurso r, tavro_mat.integracao_api a where "
                  "a.id_integracao_api = r.id_integracao_api and a.nome = 'Ravex' and r.nome_recurso = 'obterRotas'").asText();
  }
  int Conta(const std::string& sql) { return int(Scalar(sql).asInt()); }
  // A filled id_integracao_ravex marks a list that came from a route, so the demo's own loads are
  // not counted.
  int Romaneios() { return Conta("select count(*) from tavro_ven.romaneio where id_integracao_ravex is not null"); }
  int Logs(const std::string& recurso) {
    return Conta("select count(*) from tavro_mat.integracao_log l, tavro_mat.integracao_recurso r where "
                 "r.id_integracao_recurso = l.id_integracao_recurso and r.nome_recurso = '" + recurso + "'");
  }
  // Stands in for the entry point: sets the form's inputs, then calls the show and click handlers
  // directly, so no modal loop is needed. The inputs must be set before FormShow. Each call builds
  // a new form, so the memo returned holds the lines of this run only, and the global pointer is
  // moved to the new form before its handlers run.
  QStringList Processa() {
    f = std::make_unique<Form>();
    F_IntegracaoMonitoramentoViagens = f.get();
    f->vCodigoEmpresa = 1;
    f->vSequencialRomaneio = std::stod(romaneio);
    f->vTempoLimite = 2000;
    // Comes back as codigo_modalidade_frete on the lists the import creates.
    f->vFretePadrao = "1";
    f->FormShow(nullptr);
    f->btnProcessaRetornoClick(nullptr);
    return f->memoRetorno->Lines()->ToQStringList();
  }

  FakeEdocServer peer;
  ui::testing::ScriptedUi ui;
  std::unique_ptr<Form> f;
  std::string romaneio, ponteiro;
};

TEST_F(MonitoramentoRotasTest, ARouteBecomesAShippingListWithItsOrdersInLoadingOrder) {
  // The demo has this order cancelled, and the import leaves cancelled orders out; clearing the
  // state lets all three orders be linked here.
  Exec("update tavro_ven.pedido set situacao = null where numero_pedido = 74603");
  const std::string a = Pedido(74601), b = Pedido(74602), c = Pedido(74603);
  // The sequences 5, 6 and 7 differ from the loading orders 3, 2 and 1 and from the positions in
  // the answer, so a mix-up of the three shows in the checks below.
  Roteiriza({{"R-1", "RTA-1B23", "12500", {{b, "5"}, {a, "6"}, {c, "7"}}}});
  const QStringList l = Processa();
  const std::string texto = l.join("\n").toStdString();
  for (const char* linha : {"Localizando Rotas", "Rotas Localizadas", "Iniciando Roteirização", "Rota R-1",
                            "Localizando Ítens Rotas...", "Roteirização id: R-1 concluída..."})
    EXPECT_TRUE(l.contains(QString::fromUtf8(linha))) << linha << "\n" << texto;
  // Stops here on any other count, because the queries below expect a single list for R-1.
  ASSERT_EQ(Romaneios(), 1) << texto;
  // The new list: dispatched, released, the vehicle found through the hyphenated plate, the
  // distance in kilometres (the session writes decimals with a comma), the default freight modality.
  const std::string novo = Scalar("select sequencial_romaneio from tavro_ven.romaneio where id_integracao_ravex = 'R-1'").asText();
  const std::string veiculo = Scalar("select id_equipamento from tavro_fro.equipamento where placa = 'RTA 1B23'").asText();
  // Eleven columns in one text, so a failure shows the whole row at once. 12500 metres become 12,5
  // in both distance columns.
  EXPECT_EQ(Scalar("select expedido || '/' || liberado || '/' || tipo_transporte || '/' || frete || '/' || local_expedicao || '/' || "
                   "codigo_modalidade_frete || '/' || km_final || '/' || km_total_viagem_roteirizacao || '/' || codigo_veiculo || '/' "
                   "|| valor_frete || '/' || km_inicial from tavro_ven.romaneio where sequencial_romaneio = " + novo).asText(),
            "1/1/PR/E/L/1/12,5/12,5/" + veiculo + "/0/0");
  // The join goes through the list's id_retorno_roteirizador, so it also proves that the list
  // points at its return row.
  EXPECT_EQ(Scalar("select r.nome_arquivo || '/' || r.situacao || '/' || r.codigo_empresa from tavro_ven.retorno_roteirizador r, "
                   "tavro_ven.romaneio o where o.id_retorno_roteirizador = r.id_retorno_roteirizador and o.sequencial_romaneio = " + novo)
                .asText(),
            "Retorno Integração RAVEX/F/1");
  // Loading order N - i in answer order; the router's own sequence kept on the return's rows.
  const struct {
    std::string pedido;
    const char *ordem, *sequencia;
  } esperados[] = {{b, "3", "5"}, {a, "2", "6"}, {c, "1", "7"}};
  // With N = 3, b at position 0 gets 3, a at position 1 gets 2 and c at position 2 gets 1: the
  // first order in the answer is loaded last.
  for (const auto& e : esperados) {
    // The date and user of the linking depend on the run, so nvl2 reduces them to a letter that
    // only says they are filled.
    EXPECT_EQ(Scalar("select sequencial_romaneio || '/' || ordem_carregamento || '/' || nvl2(data_inclusao_romaneio, 'D', '-') || "
                     "nvl2(usuario_inclusao_romaneio, 'U', '-') from tavro_ven.pedido where sequencial_pedido = " + e.pedido).asText(),
              novo + "/" + e.ordem + "/DU") << e.pedido;
    // The plate is kept here as the router wrote it, with the hyphen, although the vehicle is
    // registered with a space.
    EXPECT_EQ(Scalar("select ordem_carregamento || '/' || placa from tavro_ven.retorno_roteirizador_pedido where sequencial_pedido = " +
                     e.pedido).asText(),
              std::string(e.sequencia) + "/RTA-1B23") << e.pedido;
  }
  // The pointer moved; the closing row; one row per linked order.
  EXPECT_NE(Ponteiro(), ponteiro);
  EXPECT_EQ(Logs("obterRotas"), 1);
  EXPECT_EQ(Logs("obterItensRota"), 3);
  // The wildcards stand where the text has accented letters.
  EXPECT_EQ(Conta("select count(*) from tavro_mat.integracao_log where identificador like 'Roteiriza%R-1 conclu%'"), 1);
  // The request window: the stored pointer as UTC with milliseconds.
  std::string janela;
  // The path is compared without its query, so the items calls do not match; with several matches
  // the last one would win.
  for (const auto& p : peer.Pedidos())
    if (p.caminho == "/ravex/roteirizador/rotas") janela = p.consulta;
  // Turns dd/mm/yyyy into yyyy-mm-dd.
  const std::string dia = ponteiro.substr(6, 4) + "-" + ponteiro.substr(3, 2) + "-" + ponteiro.substr(0, 2);
  // The 49 characters are 13 for "pDataInicial=", 24 for the time and 12 for "&pDataFinal=".
  // Midnight stays midnight only where the tests run in UTC; other zones have a test of their own
  // below.
  EXPECT_EQ(janela.substr(0, 49), "pDataInicial=" + dia + "T00:00:00.000Z&pDataFinal=") << janela;
  // The end of the window varies with the run, so only its length is checked: 49 plus another 24
  // characters makes 73.
  EXPECT_EQ(janela.size(), std::size_t(73)) << janela;
}

// Each way the import stops or skips, by what it leaves behind.
TEST_F(MonitoramentoRotasTest, EdgeCasesLeaveTheRowsThePartsSay) {
  const std::string a = Pedido(74601), b = Pedido(74602), c = Pedido(74603);
  // An order already on the demo load. It provokes the "já está vinculado" stop, and after every
  // case it must still be on that load.
  const std::string ligado = Scalar("select min(sequencial_pedido) from tavro_ven.pedido where sequencial_romaneio = " + romaneio).asText();
  const std::string outraEmpresa = "99999999";  // no order of this company
  // What a case feeds in and what must be left afterwards. An empty linhas checks no memo line;
  // ligados is the complete set of orders on new lists, not a sample.
  struct Caso {
    const char* nome;
    std::vector<Rota> rotas;
    std::vector<const char*> linhas;
    int romaneios, inconsistencias;
    // Of these cases only the one that skips a cancelled order runs to its end and moves the
    // pointer; the others, the empty answer included, leave it for the next attempt.
    bool ponteiroMove;
    std::vector<std::string> ligados;  // orders linked to a new list afterwards
  };
  // The stops differ in what stays behind. An unknown vehicle or an unreadable distance ends the
  // import before a list exists. An order that is already linked, or that belongs to another
  // company, is met after the list was made, so that list remains; with R-4 the order after the
  // linked one is still attached, but R-5 gets no list. In R-3 the quoted "48200" shows that a
  // distance sent as text is accepted when it reads as a number.
  const std::vector<Caso> casos = {
      {"nenhuma rota", {}, {"Nenhuma Roteirização Disponível..."}, 0, 0, false, {}},
      {"veículo inativo",
       {{"R-2", "RTC-3D45", "1000", {{a, "1"}}}},
       {"Atenção! Veículo não cadastrado, verifique no console de integração", "Atenção! Falha na Atualização de Rotas"},
       0, 1, false, {}},
      {"pedido cancelado", {{"R-3", "RTB2C34", "\"48200\"", {{c, "1"}, {a, "2"}}}}, {}, 1, 0, true, {a}},
      {"pedido já ligado: a rota seguinte não vem",
       {{"R-4", "RTB2C34", "1000", {{ligado, "1"}, {a, "2"}}}, {"R-5", "RTA 1B23", "1000", {{b, "1"}}}},
       {"Pedido já está vinculado a um romaneio"}, 1, 0, false, {a}},
      {"pedido de outra empresa", {{"R-6", "RTB2C34", "1000", {{outraEmpresa, "1"}}}}, {"Pedido não é da empresa corrente"}, 1, 0, false, {}},
      {"distância que não é número", {{"R-7", "RTB2C34", "\"12.500,5 m\"", {{a, "1"}}}}, {"Atenção! Falha na Atualização de Rotas"}, 0, 0, false, {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // Each case from the demo as it was.
    Exec("update tavro_ven.pedido set sequencial_romaneio = null, ordem_carregamento = null where numero_pedido in (74601, 74602, 74603)");
    // Comes after the orders were released above, so no order is left pointing at a deleted list.
    Exec("delete from tavro_ven.romaneio where id_integracao_ravex is not null");
    // Emptied so that the row left by R-2 does not count in the cases after it. The integration
    // log is left alone, because the check after the loop looks there for the cancelled order's
    // line.
    Exec("delete from tavro_ven.retorno_roteirizador_inconsis");
    // Without this the pointer moved by R-3 would make every later case look as if it had moved it
    // too.
    Exec("update tavro_mat.integracao_recurso set ponteiro_integracao = '" + ponteiro + "' where nome_recurso = 'obterRotas'");
    peer.Esquecer();
    Responde("POST", "/ravex/token", "{\"access_token\":\"rvx-9\"}");
    Roteiriza(k.rotas);
    const QStringList l = Processa();
    const std::string texto = l.join("\n").toStdString();
    for (const char* linha : k.linhas) EXPECT_TRUE(l.contains(QString::fromUtf8(linha))) << linha << "\n" << texto;
    EXPECT_EQ(Romaneios(), k.romaneios) << texto;
    // The row is about the vehicle, so it carries order 0 even though the route brought an order;
    // the plate is the one the router sent.
    EXPECT_EQ(Conta("select count(*) from tavro_ven.retorno_roteirizador_inconsis where descricao_inconsistencia = "
                    "'Veículo não cadastrado.' and placa = 'RTC-3D45' and sequencial_pedido = 0"),
              k.inconsistencias) << texto;
    EXPECT_EQ(Ponteiro() != ponteiro, k.ponteiroMove) << texto;
    // The total here and the single look-ups below together prove the exact set: no order is
    // missing and no other one was linked.
    EXPECT_EQ(Conta("select count(*) from tavro_ven.pedido p, tavro_ven.romaneio r where r.sequencial_romaneio = p.sequencial_romaneio "
                    "and r.id_integracao_ravex is not null"),
              int(k.ligados.size())) << texto;
    for (const std::string& p : k.ligados)
      EXPECT_EQ(Conta("select count(*) from tavro_ven.pedido p, tavro_ven.romaneio r where r.sequencial_romaneio = p.sequencial_romaneio "
                      "and r.id_integracao_ravex is not null and p.sequencial_pedido = " + p),
                1) << p << "\n" << texto;
    EXPECT_EQ(Scalar("select sequencial_romaneio from tavro_ven.pedido where sequencial_pedido = " + ligado).asText(), romaneio);
  }
  // The cancelled order's line names it and the new list, and its row carries that text.
  EXPECT_EQ(Conta("select count(*) from tavro_mat.integracao_log where identificador like 'O Pedido " + c +
                  " está cancelado e não será vinculado ao Romaneio %'"),
            1);
}

TEST_F(MonitoramentoRotasTest, ARefusedOrBrokenAnswerStoresNothingButItsRows) {
  // The 503 case has a body that would pass as a success with no routes, so only the status can
  // make it fail. The last case differs from an empty "data" list, which counts as "no routes" and
  // not as a failure.
  const struct {
    const char* nome;
    const char* corpo;
    int status;
    int linhas;  // log rows of obterRotas
  } casos[] = {
      {"success false", "{\"success\":false,\"message\":\"janela inválida\"}", 200, 2},
      {"erro do servidor", "{\"success\":true,\"data\":[]}", 503, 2},
      {"lixo", "<html>gateway</html>", 200, 2},
      {"sem data", "{\"success\":true}", 200, 1},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nome);
    // The row counts below are absolute, so each case starts with an empty log.
    Exec("delete from tavro_mat.integracao_log");
    peer.Esquecer();
    Responde("POST", "/ravex/token", "{\"access_token\":\"rvx-9\"}");
    Responde("GET", "/ravex/roteirizador/rotas?", k.corpo, k.status);
    const QStringList l = Processa();
    const std::string texto = l.join("\n").toStdString();
    EXPECT_TRUE(l.contains(QString::fromUtf8("Atenção! Falha na Atualização de Rotas"))) << texto;
    EXPECT_EQ(Romaneios(), 0);
    // The window starts at the pointer, so leaving it unmoved makes the next import ask again from
    // the same time.
    EXPECT_EQ(Ponteiro(), ponteiro);
    EXPECT_EQ(Logs("obterRotas"), k.linhas) << texto;
    EXPECT_EQ(Conta("select count(*) from tavro_mat.integracao_log where identificador like 'Atualiza%o de Rotas Pendente%'"), 1) << texto;
  }
}

// The stored window (the server's wall time) goes as its instant in UTC on every host.
TEST_F(MonitoramentoRotasTest, TheRequestWindowIsTheStoredTimesInstantInUtc) {
  const std::string dia = ponteiro.substr(6, 4) + "-" + ponteiro.substr(3, 2) + "-" + ponteiro.substr(0, 2);
  const std::string hora = ponteiro.substr(11, 8);
  // The expected times below are worked out from midnight; another time in the demo would make
  // them wrong, so the test stops here.
  ASSERT_EQ(hora, "00:00:00") << ponteiro;
  // Midnight is three hours behind UTC in São Paulo and four in Cuiabá, hence 03:00 and 04:00.
  // Both fall on the same day, which is why one dia serves all the hosts.
  const struct {
    const char* host;
    const char* inicio;
  } casos[] = {{"UTC", "T00:00:00.000Z"}, {"America/Sao_Paulo", "T03:00:00.000Z"}, {"America/Cuiaba", "T04:00:00.000Z"}};
  for (const auto& c : casos) {
    // Lives until the end of the round, so the form is built and the request written under this
    // zone.
    tavrotest::ZonaHost zona(c.host);
    peer.Esquecer();
    Responde("POST", "/ravex/token", "{\"access_token\":\"rvx-9\"}");
    // A refusal on purpose: it leaves the pointer where it was, so every zone starts from the same
    // stored time.
    Responde("GET", "/ravex/roteirizador/rotas?", "{\"success\":false,\"message\":\"janela inválida\"}");
    Processa();
    std::string janela;
    for (const auto& p : peer.Pedidos())
      if (p.caminho == "/ravex/roteirizador/rotas") janela = p.consulta;
    // The closing "&" makes the comparison cover the whole value, up to the next parameter.
    const std::string esperado = "pDataInicial=" + dia + c.inicio + "&";
    EXPECT_EQ(janela.substr(0, esperado.size()), esperado) << c.host << " " << janela;
  }
}

// As the host's --roteirizacao opens it: the routing buttons, the company's orders ready for
// routing under key 1, and "Processa Retorno" clicked.
TEST_F(MonitoramentoRotasTest, TheRoutingSettingImportsTheRoutesOnScreen) {
  const std::string a = Pedido(74601), b = Pedido(74602);
  Roteiriza({{"R-5501", "RTA-1B23", "12500", {{b, "1"}, {a, "2"}}}});
  // Filled by the script while the form is open and checked after the entry has returned.
  QStringList tela;
  bool botoes = false;
  std::string listados;
  // Queued before the entry is called, because the call opens the form modally and comes back only
  // once the script has given its result.
  ModalScript::push("F_IntegracaoMonitoramentoViagens", [&](TForm& form) {
    auto& f = static_cast<Form&>(form);
    botoes = f.btnEnviaPedidos->Visible() && f.btnEnviaCarga->Visible() && f.btnProcessaRetorno->Visible() &&
             f.btnCancelaRota->Visible() && !f.btn_Envia->Visible();
    // Read while the form is open, to see the list as the routing buttons would use it.
    listados = Scalar("select count(*) from tavro.clausula_in where chave = 1 and numero in (" + a + ", " + b + ")").asText();
    ui::testing::click(*f.btnProcessaRetorno);
    tela = f.memoRetorno->Lines()->ToQStringList();
    ui::testing::picture(f, "monitoramento_roteirizacao_importada");
    return mrOk;
  });
  EXPECT_EQ(TavroRoteirizacao(1, std::stod(romaneio), nullptr), 0);
  EXPECT_TRUE(botoes);
  EXPECT_EQ(listados, "2");
  const std::string texto = tela.join("\n").toStdString();
  EXPECT_TRUE(tela.contains(QString::fromUtf8("Roteirização id: R-5501 concluída..."))) << texto;
  // Two orders on the list, with freight modality 1. Processa sets that default by hand; here the
  // test sets nothing, so it has to come with the form as the entry opens it.
  EXPECT_EQ(Scalar("select count(*) || '/' || min(r.codigo_modalidade_frete) from tavro_ven.pedido p, tavro_ven.romaneio r where "
                   "r.sequencial_romaneio = p.sequencial_romaneio and r.id_integracao_ravex = 'R-5501'").asText(),
            "2/1");
}

// ---------------------------------------------------------------------------- the shipped peer

// The roads of the module's README on the demo as shipped, against tools/integrations-fake
// started on a port of its own.
class IntegracoesFakeTest : public entrytest::ModuleTest {
protected:
  // The peer must be up before the stored addresses are turned to it. One port number goes both to
  // the process as its argument and into the URLs, so the peer can run beside another one on the
  // usual port.
  void SetUp() override {
    ModuleTest::SetUp();
    porta = tavrotest::PortaFechada();
    // Both output channels arrive as one stream, so Espera finds a line whichever of them it was
    // printed on.
    fake.setProcessChannelMode(QProcess::MergedChannels);
    fake.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tavro-integracoes-fake"), {QString::number(porta)});
    ASSERT_TRUE(fake.waitForStarted(5000));
    // A started process may not be serving yet; its own opening line is the sign to go on.
    ASSERT_TRUE(Espera("Serviços das integrações em")) << saida.toStdString();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_mat.integracao_api set url = replace(url, '127.0.0.1:8095', '127.0.0.1:" + std::to_string(porta) + "')");
    Exec("update tavro_ven.parametros set layout_integracao = 'X' where codigo_empresa = 1");
    Sync();
    RegistraIntegracoes();
    ui::SetBoxService(&ui.script());
    romaneio = Scalar("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga monitorada Trafegus'").asText();
    ASSERT_FALSE(romaneio.empty());
  }
  void TearDown() override {
    // Ended by force, then waited for, so the process is gone before the base fixture and the
    // QProcess object are taken down.
    fake.kill();
    fake.waitForFinished(5000);
    ModuleTest::TearDown();
  }
  // The peer's print so far; waits until it holds `texto`.
  bool Espera(const QString& texto) {
    // At most 50 rounds of up to 100 ms, about five seconds. What is read is added to saida even
    // when the text does not come, so a call is also a way to collect the print.
    for (int i = 0; i < 50; ++i) {
      fake.waitForReadyRead(100);
      saida += QString::fromUtf8(fake.readAll());
      if (saida.contains(texto)) return true;
    }
    return false;
  }
  // Looks only at what Espera has already read; call Espera first for recent requests.
  QStringList Pedidos(const QString& inicio) const {
    QStringList r;
    for (const QString& l : saida.split(u'\n'))
      if (l.startsWith(inicio)) r << l;
    return r;
  }

  QProcess fake;
  QString saida;
  ui::testing::ScriptedUi ui;
  std::string romaneio;
  int porta = 0;
};

// The Ravex peer refuses what the platform refuses: dates not in UTC with "Z", a number written
// with a decimal comma, a record without a field it requires, a call without its bearer token.
TEST_F(IntegracoesFakeTest, TheRavexPeerRefusesWhatThePlatformRefuses) {
  // Talks to the peer directly, without the form, so the refusals are proved for the peer itself.
  httplib::Client http("127.0.0.1", porta);
  const httplib::Headers token = {{"Authorization", "Bearer rvx-demo-91c2"}};  // the token the fake grants
  const struct {
    const char* caso;
    const char* alvo;
    const char* corpo;
    bool autenticado;
    int status;
    // Looked for anywhere in the body, so the rest of the answer is free to change.
    const char* mensagem;
  } casos[] = {
      {"a trip in order", "/ravex/viagens", R"({"identificador":"R1","estimativaInicio":"2026-01-15T10:00:00Z","kmEstimado":12.5})", true,
       200, "9100"},
      {"a date in the host's offset", "/ravex/viagens", R"({"identificador":"R1","estimativaInicio":"2026-01-15T07:00:00-03:00"})",
       true, 400, "Data invalida (esperado UTC yyyy-MM-ddTHH:mm:ssZ): 2026-01-15T07:00:00-03:00"},
      {"a decimal comma", "/ravex/viagens", R"({"identificador":"R1","kmEstimado":"12,5"})", true, 400,
       "Valor numerico invalido em kmEstimado (esperado ponto decimal): 12,5"},
      {"a trip without its identifier", "/ravex/viagens", R"({"kmEstimado":12.5})", true, 400, "O campo identificador e obrigatorio"},
      {"an empty identifier", "/ravex/viagens", R"({"identificador":"","kmEstimado":12.5})", true, 400,
       "O campo identificador e obrigatorio"},
      {"an invoice without its series", "/ravex/viagens/9100/entregas/9201/notas", R"({"numero":"7101"})", true, 400,
       "O campo serie e obrigatorio"},
      {"no bearer token", "/ravex/viagens", R"({"identificador":"R1"})", false, 401, "Credenciais"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const auto r = http.Post(c.alvo, c.autenticado ? token : httplib::Headers{}, c.corpo, "application/json");
    // The result is empty when no answer came, and reading its status would then be invalid.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    EXPECT_NE(r->body.find(c.mensagem), std::string::npos) << r->body;
  }
}

// The routing setting imports the fake router's routes, sends every listed order in one press,
// and the trip of an imported load goes to Ravex with its distance written with a point.
TEST_F(IntegracoesFakeTest, TheRoutingRoadRunsToTheEndOnTheShippedDemo) {
  QStringList tela;
  std::vector<std::string> listados;
  ModalScript::push("F_IntegracaoMonitoramentoViagens", [&](TForm& form) {
    auto& f = static_cast<Form&>(form);
    TQuery q;
    q.SetDatabaseName("Data_Base");
    q.SQL().SetText("select numero from tavro.clausula_in where chave = 1 order by numero");
    q.Open();
    // Taken before the buttons are pressed, so it holds the orders as the entry listed them.
    for (; !q.Eof(); q.Next()) listados.push_back(q.Fields()[0]->AsString().toStdString());
    ui::testing::click(*f.btnProcessaRetorno);
    // Drops the import's lines, so tela holds only what sending the orders wrote.
    f.memoRetorno->Lines()->Clear();
    ui::testing::click(*f.btnEnviaPedidos);
    tela = f.memoRetorno->Lines()->ToQStringList();
    ui::testing::picture(f, "monitoramento_roteirizacao_envia_pedidos");
    return mrOk;
  });
  EXPECT_EQ(TavroRoteirizacao(1, std::stod(romaneio), nullptr), 0);
  const std::string texto = tela.join("\n").toStdString();
  // With nothing listed the loop below would pass without checking a single order.
  ASSERT_FALSE(listados.empty());
  // One press: every listed order reaches the platform.
  for (const std::string& p : listados)
    EXPECT_TRUE(tela.contains(QString::fromStdString("Pedido " + p + " integrado com sucesso..."))) << p << "\n" << texto;
  // The demo's customer is known to the platform already: any city look-up still carries its state.
  Espera(QStringLiteral("POST /ravex/pedidos"));
  // No look-up at all is fine here; the loop then has nothing to check.
  for (const QString& c : Pedidos(QStringLiteral("GET /ravex/cidades?")))
    EXPECT_TRUE(c.startsWith("GET /ravex/cidades?estadoId=12&nome=")) << c.toStdString();
  // Cut before the last letter so that it covers both the masculine and the feminine ending.
  EXPECT_FALSE(tela.join("\n").contains("não encontrad")) << texto;

  // The first imported load: its trip with the route's 12.5 km, the walk to its end.
  const std::string importado =
      Scalar("select max(sequencial_romaneio) from tavro_ven.romaneio where id_integracao_ravex = 'R-5501'").asText();
  // R-5501 comes from the shipped peer's own routes and was imported by the click in the first
  // script.
  ASSERT_FALSE(importado.empty()) << texto;
  QStringList envio;
  ModalScript::push("F_IntegracaoMonitoramentoViagens", [&](TForm& form) {
    auto& f = static_cast<Form&>(form);
    ui::testing::click(*f.btn_Envia);
    envio = f.memoRetorno->Lines()->ToQStringList();
    return mrOk;
  });
  EXPECT_EQ(TavroMonitoramento(1, std::stod(importado), nullptr), 0);
  EXPECT_TRUE(envio.contains("Notas Fiscal Concluída")) << envio.join("\n").toStdString();
  // The route's 12500 metres, written with a point. The peer's print may arrive after the form has
  // closed, hence the wait.
  ASSERT_TRUE(Espera(QStringLiteral("\"kmEstimado\":\"12.5\""))) << saida.toStdString();
}

// Both demo Trafegus loads on the trip-monitoring form: the trip typed by its invoices' states,
// its code and the effective state stored.
TEST_F(IntegracoesFakeTest, EachTrafegusLoadGoesWithTheTripTypeOfItsInvoices) {
  // SetUp chose the Ravex layout; this one sends the same form down the Trafegus road.
  Exec("update tavro_ven.parametros set layout_integracao = 'T' where codigo_empresa = 1");
  const struct {
    const char* descricao;
    const char* tipo;
  } casos[] = {{"Carga monitorada Trafegus", "1"}, {"Carga monitorada Trafegus interestadual", "2"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    const std::string carga =
        Scalar(std::string("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = '") + c.descricao + "'").asText();
    ASSERT_FALSE(carga.empty());
    // Marks where this load's print starts, so the trip type is not looked for in earlier
    // requests.
    const qsizetype antes = saida.size();
    QStringList tela;
    ModalScript::push("F_IntegracaoMonitoramentoViagens", [&](TForm& form) {
      ui::testing::click(*static_cast<Form&>(form).btn_Envia);
      tela = static_cast<Form&>(form).memoRetorno->Lines()->ToQStringList();
      return mrOk;
    });
    EXPECT_EQ(TavroMonitoramento(1, std::stod(carga), nullptr), 0);
    EXPECT_TRUE(tela.contains("Viagem Efetivada com sucesso!")) << tela.join("\n").toStdString();
    // The update of the trip comes after its creation, so once it is printed the body with the
    // trip type has been read as well.
    ASSERT_TRUE(Espera(QStringLiteral("PUT /trafegus/viagem/774512"))) << saida.toStdString();
    EXPECT_TRUE(saida.mid(antes).contains(QStringLiteral("\"viag_ttra_codigo\": \"%1\"").arg(QLatin1String(c.tipo))))
        << saida.mid(antes).toStdString();
    // Both loads get the same trip code from the peer. Without clearing, the wait for the second
    // load would be met at once by the first load's line.
    saida.clear();
    EXPECT_EQ(Scalar("select id_viagem_trafegus || '/' || status_monitoramento from tavro_ven.romaneio where sequencial_romaneio = " +
                     carga).asText(), "774512/2");
  }
}

}  // namespace
