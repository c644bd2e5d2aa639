// Cancela and Resolve of the trip-monitoring form on the demo's monitored load, per platform and
// state, against the scripted platforms on 127.0.0.1; the router's route cancellation.

#include <QStringList>

#include <gtest/gtest.h>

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
#include "support/FakeSmp.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::FakeSmp;
using tavrotest::RespostaFalsa;
using tavrotest::RoteiroSmp;
using ui::testing::ModalScript;
using Form = TF_IntegracaoMonitoramentoViagens;

// Drives the trip-monitoring form's cancel, resolve and route-cancel buttons and checks what they
// leave behind. SetUp points the integration addresses at one scripted peer and picks a demo load.
// A test then scripts the peer's answers, sets the platform letter and the load's state, opens the
// form and clicks. The outcome is read from the peer's request list, the load's row, the
// integration log and the form's memo. Answers, letter and state have to be in place before the
// click, and the log mark is taken before it too, so that earlier rows stay out.
class MonitoramentoCancelaTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // Replaces just the host part of the stored addresses, so the paths behind it stay as the demo
    // data has them and reach the peer.
    Exec("update tavro_mat.integracao_api set url = replace(url, 'http://127.0.0.1:8095', '" + peer.Base() + "')");
    Sync();
    RegistraIntegracoes();
    ui::SetBoxService(&ui.script());
    // The variable's previous value is kept before it is overwritten, so TearDown can put it back
    // for whatever runs next in the process.
    url = qgetenv("TAVRO_SMP_URL");
    qputenv("TAVRO_SMP_URL", QByteArray::fromStdString(smp.Endereco()));
    // With several loads of that description, max takes the one with the highest number. The
    // number is kept as text because it is pasted into the SQL below.
    romaneio = Scalar("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga monitorada Trafegus'").asText();
    // A fatal failure here makes gtest skip the test body, so no statement runs with an empty load
    // number.
    ASSERT_FALSE(romaneio.empty());
    // The trip code 774512 becomes part of the Trafegus path that the tests expect,
    // /trafegus/viagem/774512/status.
    Exec("update tavro_ven.romaneio set id_viagem_trafegus = 774512 where sequencial_romaneio = " + romaneio);
    Responde("POST", "/pathfind/login", "{\"token\":\"pf-9\"}", 200);
    Responde("POST", "/ravex/token", "{\"access_token\":\"rvx-9\"}", 200);
  }
  void TearDown() override {
    // The form goes before the base class tears down the module it was opened on.
    f.reset();
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; testing isNull keeps the two apart, so an unset variable ends up unset again.
    if (url.isNull()) qunsetenv("TAVRO_SMP_URL");
    else qputenv("TAVRO_SMP_URL", url);
    ModuleTest::TearDown();
  }
  void Responde(const std::string& metodo, const std::string& alvo, const std::string& corpo, int status) {
    RespostaFalsa r{corpo, status, "application/json"};
    // The path is registered as a prefix, so one rule can answer requests that carry more after
    // it.
    r.prefixo = true;
    peer.Responder(metodo, alvo, r);
  }
  // Sets the two things the cases vary: the letter on company 1 selects the platform (T Trafegus,
  // P PathFind, X Ravex, A the SMP service) and the number is the load's monitoring state.
  void Estado(const std::string& letra, int estado) {
    Exec("update tavro_ven.parametros set layout_integracao = '" + letra + "' where codigo_empresa = 1");
    Exec("update tavro_ven.romaneio set status_monitoramento = " + std::to_string(estado) + " where sequencial_romaneio = " + romaneio);
  }
  // Reads one column of the load as text, with '-' for null, so that a cleared id is told apart
  // from a zero: "0 -" is state 0 with the id gone.
  std::string Romaneio(const std::string& coluna) {
    return Scalar("select nvl(to_char(" + coluna + "), '-') from tavro_ven.romaneio where sequencial_romaneio = " + romaneio).asText();
  }
  // Builds the form without showing it. Assigning to f destroys the form of the previous case,
  // after the new one has been constructed.
  Form& Abre() {
    f = std::make_unique<Form>();
    // Code that reaches the form through its global pointer has to find this instance, not that of
    // an earlier case.
    F_IntegracaoMonitoramentoViagens = f.get();
    f->vCodigoEmpresa = 1;
    f->vSequencialRomaneio = std::stod(romaneio);
    f->vTempoLimite = 2000;
    // Called by hand because the form isn't shown here, and after the fields above, which it may
    // read.
    f->FormShow(nullptr);
    return *f;
  }
  // The platform's requests since `desde` (logins left out), as "METHOD path".
  std::vector<std::string> Pedidos(std::size_t desde) const {
    std::vector<std::string> r;
    // Works on a copy of the list, so the size and the elements belong to the same moment.
    const auto todos = peer.Pedidos();
    for (std::size_t i = desde; i < todos.size(); ++i)
      if (todos[i].caminho != "/pathfind/login" && todos[i].caminho != "/ravex/token")
        r.push_back(todos[i].metodo + " " + todos[i].caminho);
    return r;
  }
  // A mark for Rows: the highest log id so far, or 0 for an empty table.
  int64_t UltimoLog() { return Scalar("select nvl(max(id_integracao_log), 0) from tavro_mat.integracao_log").asInt(); }
  // The rows since `desde`, the logins' token rows left out.
  std::vector<std::string> Rows(int64_t desde) {
    std::vector<std::string> r;
    // Gives "identificador|situacao" in id order. A row with a null identificador drops out as
    // well, since NOT LIKE on null isn't true.
    auto cur = db->query("select identificador || '|' || situacao from tavro_mat.integracao_log where id_integracao_log > " +
                         std::to_string(desde) + " and identificador not like 'Atualização Token%' order by id_integracao_log");
    while (cur->next()) r.push_back(cur->value(0).asText());
    return r;
  }

  FakeEdocServer peer;
  // Built on peer, so it must stay declared after it: members are constructed in this order and
  // destroyed in reverse.
  FakeSmp smp{peer};
  // The member has the same name as the namespace. In ui::testing the compiler looks for a
  // namespace or type before the ::, so both uses work side by side.
  ui::testing::ScriptedUi ui;
  std::unique_ptr<Form> f;
  std::string romaneio;
  QByteArray url;
};

TEST_F(MonitoramentoCancelaTest, EachPlatformsButtonsMoveTheLoadByItsState) {
  const std::string trip = "/trafegus/viagem/774512/status";
  const std::string rota = "/pathfind/liberacao/ROTA-7301", reversao = "/pathfind/reversao/ROTA-7301";
  // A case gives the state before the click and what must hold after it. For Trafegus the HTTP
  // status decides: the same PUT from state 2 moves the load to 3 on 201 and leaves it at 2 on
  // 200.
  const struct {
    const char* caso;
    const char* letra;
    bool cancela;  // else Resolve
    // Read in the Cancela cases; Resolve is clicked without a scripted box, so there the value has
    // no effect.
    int mrConfirma;
    int antes;
    // May hold more answers than the case should use. PathFind Resolve has both its POST and its
    // GET scripted, so a request made in the wrong state gets an answer and shows up in the list.
    std::vector<std::tuple<std::string, std::string, std::string, int>> respostas;  // method, path, body, status
    std::vector<std::string> pedidos;
    int depois;
    std::string linha;  // the last line
    std::vector<std::string> rows;
  } casos[] = {
      {"Trafegus Cancela in 0: nothing sent", "T", true, mrYes, 0, {}, {}, 0, "Executando Autenticação", {}},
      {"Trafegus Cancela in 2 answered 201", "T", true, mrYes, 2, {{"PUT", trip, "{\"ok\":true}", 201}}, {"PUT " + trip}, 3,
       "Viagem Cancelada com sucesso!", {"Cancelamento viagem INCLUSÃO|Integração Concluida"}},
      {"Trafegus Cancela in 2 answered 200: the answer in red, the row with its status", "T", true, mrYes, 2,
       {{"PUT", trip, "{\"mensagem\":[\"Viagem em trânsito\"]}", 200}}, {"PUT " + trip}, 2,
       "{\"mensagem\":[\"Viagem em trânsito\"]}", {"Cancelamento viagem INCLUSÃO|Integração Concluida"}},
      {"Trafegus Cancela refused with 422: its row keeps the status", "T", true, mrYes, 1,
       {{"PUT", trip, "{\"mensagem\":[\"Status inválido\"]}", 422}}, {"PUT " + trip}, 1,
       "{\"mensagem\":[\"Status inválido\"]}", {"Cancelamento viagem INCLUSÃO|ERRO DESCONHECIDO"}},
      {"Trafegus Resolve in 1: the trip put into effect", "T", false, mrYes, 1,
       {{"PUT", trip, "{\"status_viagem\":{\"id_status\":1}}", 201}}, {"PUT " + trip}, 2, "Viagem Efetivada com sucesso!",
       {"Efetivando viagem INCLUSÃO|Integração Concluida"}},
      {"Cancela answered No", "T", true, mrNo, 2, {{"PUT", trip, "{}", 201}}, {}, 2, "", {}},
      {"PathFind Resolve in 1: only the release requested", "P", false, mrYes, 1,
       {{"POST", rota, "{\"status\":\"PROCESSING\"}", 202}, {"GET", rota, "{\"status\":\"DONE\"}", 200}}, {"POST " + rota}, 2,
       "", {"Liberação de Viagem Concluído INCLUSÃO|Integração Concluida"}},
      {"PathFind Resolve in 2: only the release asked after", "P", false, mrYes, 2,
       {{"POST", rota, "{\"status\":\"PROCESSING\"}", 202}, {"GET", rota, "{\"status\":\"DONE\"}", 200}}, {"GET " + rota}, 3,
       "", {"Processo de Liberação de Viagem Concluído INCLUSÃO|Integração Concluida"}},
      {"PathFind Cancela in 3 REVERTED", "P", true, mrYes, 3, {{"POST", reversao, "{\"status\":\"REVERTED\"}", 200}},
       {"POST " + reversao}, 0, "Liberação de Viagem Cancelada",
       {"Processo de Cancelamento da Liberação de Viagem Concluído INCLUSÃO|Integração Concluida"}},
      {"PathFind Cancela in 3 another status", "P", true, mrYes, 3, {{"POST", reversao, "{\"status\":\"FAILED\"}", 200}},
       {"POST " + reversao}, 3, "statuscode: 200 error: {\"status\":\"FAILED\"}",
       {"Processo de Cancelamento da Liberação de Viagem INCLUSÃO|Integração Concluida"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Drops the earlier cases' requests, so index 0 below is the first request of this case. The
    // login answer is registered again after it.
    peer.Esquecer();
    Responde("POST", "/pathfind/login", "{\"token\":\"pf-9\"}", 200);
    for (const auto& [m, alvo, corpo, status] : c.respostas) Responde(m, alvo, corpo, status);
    Estado(c.letra, c.antes);
    Abre();
    // Taken after the form has opened, so rows written while opening don't count as the button's.
    const int64_t antes = UltimoLog();
    if (c.cancela) {
      // The answer must be queued before the click, because the box comes up during it.
      ui.expectBox("Atenção! Confirma o cancelamento?!", c.mrConfirma);
      ui::testing::click(*f->btnCancela);
    } else {
      ui::testing::click(*f->btnCorrige);
    }
    const QStringList l = f->memoRetorno->Lines()->ToQStringList();
    const std::string texto = l.join("\n").toStdString();
    // Compares the whole list, so a missing, repeated or additional request fails the case as well
    // as a wrong one.
    EXPECT_EQ(Pedidos(0), c.pedidos) << texto;
    EXPECT_EQ(Romaneio("status_monitoramento"), std::to_string(c.depois)) << texto;
    // An empty linha leaves the last line unchecked; that is so for the two PathFind Resolve cases
    // and for the Cancela answered No.
    if (!c.linha.empty()) {
      ASSERT_FALSE(l.isEmpty());
      EXPECT_EQ(l.last().toStdString(), c.linha) << texto;
    }
    // The refused confirmation has no last line to compare; instead the memo must have stayed
    // empty.
    if (c.mrConfirma == mrNo) EXPECT_TRUE(l.isEmpty()) << texto;
    std::vector<std::string> rows = Rows(antes);
    EXPECT_EQ(rows, c.rows) << texto;
    // letra is a char pointer, so one side is made a std::string to compare the text and not the
    // addresses. Resolve is left out, as it uses the same path with another purpose.
    if (c.letra == std::string("T") && !c.pedidos.empty() && c.cancela) {
      const auto p = peer.Pedidos();
      // The leading space belongs to the expected body; the comparison is exact.
      EXPECT_EQ(p.back().corpo, " {\"status_viagem\": {\"id_novo_status\": 2}}");
    }
  }

  // SMP: Cancela and Resolve reach the service through its buttons.
  peer.Esquecer();
  // Hides the fixture's smp: set up again on the peer just cleared, with a call list of its own.
  // The form still uses the address stored in the environment by SetUp, so both must answer at the
  // same one.
  FakeSmp smp{peer};
  Exec("update tavro_ven.romaneio set id_integracao_apisul = '90417/2026' where sequencial_romaneio = " + romaneio);
  Estado("A", 7);
  RoteiroSmp status;
  // Resolve looks the request up, and the answer "Recusada" makes it drop the protocol and return
  // the load from state 7 to 0.
  status.status = "Recusada";
  smp.Roteiro("BuscaSMP", status);
  Abre();
  ui::testing::click(*f->btnCorrige);
  EXPECT_EQ(Romaneio("status_monitoramento") + " " + Romaneio("id_integracao_apisul"), "0 -");
  // Puts back the state and protocol that Resolve has just cleared. The form isn't reopened, so
  // Cancela works on a row changed since FormShow.
  Exec("update tavro_ven.romaneio set status_monitoramento = 7, id_integracao_apisul = '90417/2026' where sequencial_romaneio = " +
       romaneio);
  ui.expectBox("Atenção! Confirma o cancelamento?!", mrYes);
  ui::testing::click(*f->btnCancela);
  EXPECT_EQ(Romaneio("status_monitoramento") + " " + Romaneio("id_integracao_apisul"), "0 -");
  // Fatal, because the two lines below index the list. Two calls in all means one look-up for
  // Resolve and one cancellation for Cancela, with no further look-up.
  ASSERT_EQ(smp.Chamadas().size(), 2u);
  EXPECT_EQ(smp.Chamadas()[0].operacao, "BuscaSMP");
  EXPECT_EQ(smp.Chamadas()[1].operacao, "CancelaSMP");
}

// Ravex: the trip cancelled clears every platform id of the load in one piece.
TEST_F(MonitoramentoCancelaTest, RavexCancelaClearsTheLoadsIdsOrNone) {
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A', id_integracao_monitoramento = '9301' where sequencial_romaneio = " + romaneio);
  // Adds three items to each invoice of the load. The id is 8800000 + number * 10 + item, so item
  // 2 of invoice 7301 gets 8873012, and the ids stay distinct while items are below 10. Taking the
  // single product with the lowest number keeps the join at one row per invoice.
  for (int item = 1; item <= 3; ++item)
    Exec("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, sequencial_produto, codigo_produto, descricao, "
         "unidade_medida, quantidade, quantidade_volumes, valor_unitario, id_integracao_monitoramento) "
         "select 8800000 + n.numero_documento * 10 + " + std::to_string(item) + ", n.id_nota_fiscal, " + std::to_string(item) +
         ", p.sequencial_produto, p.sequencial_produto, 'CORTE BOVINO', 'KG', 10, 1, 18.9, '9401' from tavro_nfe.nota_fiscal n, "
         "tavro_ven.produto p where n.sequencial_romaneio = " + romaneio +
         " and p.sequencial_produto = (select min(sequencial_produto) from tavro_ven.produto)");
  Exec("update tavro_ven.romaneio set id_viagem_monitoramento = 9100 where sequencial_romaneio = " + romaneio);
  Exec("update tavro_ven.pedido set id_entrega_monitoramento = '9201' where sequencial_romaneio = " + romaneio);
  // One line with the trip id and then the numbers of orders, invoices and items that still hold
  // an id. count(column) skips nulls, so a cleared id lowers its figure.
  const std::string ids =
      "select r.id_viagem_monitoramento || '/' || (select count(p.id_entrega_monitoramento) from tavro_ven.pedido p "
      "where p.sequencial_romaneio = r.sequencial_romaneio) || '/' || (select count(n.id_integracao_monitoramento) from "
      "tavro_nfe.nota_fiscal n where n.sequencial_romaneio = r.sequencial_romaneio) || '/' || (select "
      "count(i.id_integracao_monitoramento) from tavro_nfe.item_nota i, tavro_nfe.nota_fiscal n where n.sequencial_romaneio = "
      "r.sequencial_romaneio and i.id_nota_fiscal = n.id_nota_fiscal) from tavro_ven.romaneio r where r.sequencial_romaneio = " +
      romaneio;
  // The starting point: trip 9100, two orders, two invoices and 2 * 3 = 6 items. Without it the
  // later comparisons would prove nothing.
  ASSERT_EQ(Scalar(ids).asText(), "9100/2/2/6");
  Estado("X", 0);
  Responde("PUT", "/ravex/viagens/9100/cancelamento", "{\"success\":true,\"data\":\"9100\"}", 200);

  // A failure half-way (the items' column gone): every id stays, with the red line.
  Exec("create table tavro_nfe.item_nota_copia as select * from tavro_nfe.item_nota");
  // The platform still accepts the cancellation, so the failure comes afterwards, in the database.
  // The copy made just before keeps the item ids that go with the column.
  Exec("alter table tavro_nfe.item_nota drop column id_integracao_monitoramento");
  Abre();
  ui.expectBox("Atenção! Confirma o cancelamento?!", mrYes);
  ui::testing::click(*f->btnCancela);
  QStringList l = f->memoRetorno->Lines()->ToQStringList();
  // Compares the start alone, since the text after the dash comes from the error itself.
  EXPECT_TRUE(l.last().startsWith("Atenção! Falha no Cancelamento da Viagem Faturada - ")) << l.join("\n").toStdString();
  // The column returns with nulls; the next statement fills it from the copy, matched by item id,
  // so the accepted run below starts from the full set again.
  Exec("alter table tavro_nfe.item_nota add (id_integracao_monitoramento varchar2(30))");
  Exec("update tavro_nfe.item_nota i set id_integracao_monitoramento = (select c.id_integracao_monitoramento from "
       "tavro_nfe.item_nota_copia c where c.id_item_nota = i.id_item_nota)");
  EXPECT_EQ(Scalar(ids).asText(), "9100/2/2/6");

  // Accepted: the load, its orders, its invoices and their items lose their ids; the body names the reason.
  const int64_t antes = UltimoLog();
  Abre();
  ui.expectBox("Atenção! Confirma o cancelamento?!", mrYes);
  ui::testing::click(*f->btnCancela);
  l = f->memoRetorno->Lines()->ToQStringList();
  EXPECT_EQ(l.last(), "Viagem Faturada cancelada com sucesso") << l.join("\n").toStdString();
  // The cleared trip id is null and adds nothing to the text, hence the empty part before the
  // first slash.
  EXPECT_EQ(Scalar(ids).asText(), "/0/0/0");
  EXPECT_EQ(peer.Pedidos().back().corpo, "{\"motivoId\":20020}");
  // The mark was taken after the failed attempt, so this is the single row of the accepted one.
  EXPECT_EQ(Rows(antes), std::vector<std::string>{"Cancelamento Viagem Faturada Concluído INCLUSÃO|Integração Concluida"});
}

// On screen as the host's --monitoramento opens it, for the load after its send: Resolve and
// Cancela (its box answered Yes) reach the peer and move the load.
TEST_F(MonitoramentoCancelaTest, OnScreenResolveAndCancelaMoveTheLoadThroughTheHostsEntry) {
  // Needed by the Ravex case, whose path contains the trip id; the other two don't use it.
  Exec("update tavro_ven.romaneio set id_viagem_monitoramento = 9100 where sequencial_romaneio = " + romaneio);
  const struct {
    const char* letra;
    int antes;
    bool cancela;
    const char *metodo, *alvo, *corpo;
    int status;
    const char *coluna, *depois;
  } casos[] = {
      {"P", 1, false, "POST", "/pathfind/liberacao/ROTA-7301", "{\"status\":\"PROCESSING\"}", 202, "status_monitoramento", "2"},
      {"T", 2, true, "PUT", "/trafegus/viagem/774512/status", "{\"ok\":true}", 201, "status_monitoramento", "3"},
      {"X", 0, true, "PUT", "/ravex/viagens/9100/cancelamento", "{\"success\":true,\"data\":\"9100\"}", 200,
       "id_viagem_monitoramento", "-"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.letra);
    Responde(c.metodo, c.alvo, c.corpo, c.status);
    Estado(c.letra, c.antes);
    // The peer isn't cleared in this test, which keeps the login answers from SetUp. The requests
    // of earlier cases remain too, so this position marks where the new ones begin.
    const std::size_t vistos = peer.Pedidos().size();
    QStringList tela;
    // Queued before the entry is called: TavroMonitoramento opens the form modally, and the script
    // runs inside that call and closes it with mrOk.
    ModalScript::push("F_IntegracaoMonitoramentoViagens", [&](TForm& form) {
      auto& tf = static_cast<Form&>(form);
      if (c.cancela) {
        ui.expectBox("Atenção! Confirma o cancelamento?!", mrYes);
        ui::testing::click(*tf.btnCancela);
      } else {
        ui::testing::click(*tf.btnCorrige);
      }
      // Copied while the form is still open, for the failure messages after the call.
      tela = tf.memoRetorno->Lines()->ToQStringList();
      return mrOk;
    });
    EXPECT_EQ(TavroMonitoramento(1, std::stod(romaneio), nullptr), 0);
    EXPECT_EQ(Romaneio(c.coluna), c.depois) << tela.join("\n").toStdString();
    bool chegou = false;
    const auto todos = peer.Pedidos();
    // Looks for the expected request among the new ones; others, such as a login, may stand beside
    // it.
    for (std::size_t i = vistos; i < todos.size(); ++i) chegou |= todos[i].metodo == c.metodo && todos[i].caminho == c.alvo;
    EXPECT_TRUE(chegou) << tela.join("\n").toStdString();
  }
}

// The router's route cancellation: the route, then its orders; a failed order cancellation fails
// the route's too.
TEST_F(MonitoramentoCancelaTest, RouteCancellationNeedsBothAnswers) {
  Exec("update tavro_ven.parametros set layout_integracao = 'X' where codigo_empresa = 1");
  // Set once for the three cases, and 31 is expected in the path each time, so a successful
  // cancellation must leave this column usable for the next.
  Exec("update tavro_ven.romaneio set id_retorno_roteirizador = 31 where sequencial_romaneio = " + romaneio);
  const std::string rota = "/ravex/roteirizador/rotas/31/cancelamento", pedidos = "/ravex/roteirizador/rotas/31/pedidos/cancelamento";
  const struct {
    const char* caso;
    // dataRota is raw JSON placed after "data":, so the text case carries its own quotes. Text
    // ends up in front of INCLUSÃO in the log rows, while an object leaves INCLUSÃO alone.
    std::string dataRota, respostaPedidos;
    int statusPedidos;
    std::vector<std::string> linhas;  // the last ones
    std::vector<std::string> rows;
  } casos[] = {
      {"data as text", "\"ROTA 31\"", "{\"success\":true,\"data\":\"ROTA 31\"}", 200,
       {"Cancelando Pedidos...", "Roteirização Cancelada com sucesso..."}, {"ROTA 31 INCLUSÃO|Integração Concluida",
                                                                             "ROTA 31 INCLUSÃO|Integração Concluida"}},
      {"data as an object", "{\"id\":31}", "{\"success\":true,\"data\":{\"id\":31}}", 200,
       {"Cancelando Pedidos...", "Roteirização Cancelada com sucesso..."}, {"INCLUSÃO|Integração Concluida",
                                                                             "INCLUSÃO|Integração Concluida"}},
      {"the orders' cancellation refused", "\"ROTA 31\"", "{\"success\":false}", 500,
       {"Atenção! Falha na Atualização do Veículo - {\"success\":false}, verifique no console de integração",
        "Atenção! Falha no Cancelamento da Roteirização - {\"success\":false}, verifique no console de integração",
        "Operation aborted"},
       {"Cancelamento da Roteirização Pendente INCLUSÃO|Integração Pendente (Servidor)"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    peer.Esquecer();
    Responde("POST", "/ravex/token", "{\"access_token\":\"rvx-9\"}", 200);
    // The route's own cancellation is accepted in all three cases; what varies is the orders'
    // answer.
    Responde("PUT", rota, "{\"success\":true,\"data\":" + c.dataRota + "}", 200);
    Responde("PUT", pedidos, c.respostaPedidos, c.statusPedidos);
    Abre();
    const int64_t antes = UltimoLog();
    f->btnCancelaRota->Click();
    const QStringList l = f->memoRetorno->Lines()->ToQStringList();
    const std::string texto = l.join("\n").toStdString();
    ASSERT_GE(l.size(), int(c.linhas.size())) << texto;
    // Lines the expected texts up with the end of the memo: with 5 lines and 2 expected, it
    // compares indexes 3 and 4. The size check above keeps the index from going negative.
    for (std::size_t i = 0; i < c.linhas.size(); ++i)
      EXPECT_EQ(l[l.size() - int(c.linhas.size()) + int(i)].toStdString(), c.linhas[i]) << texto;
    // The same two requests in the refused case: the route has already been cancelled on the
    // platform when the orders' answer fails the whole.
    EXPECT_EQ(Pedidos(0), (std::vector<std::string>{"PUT " + rota, "PUT " + pedidos})) << texto;
    EXPECT_EQ(Rows(antes), c.rows) << texto;
  }
}

}  // namespace
