// Trip monitoring as a user reaches it: the document-server manager's romaneio page of company
// 1, the monitored load's NF-e ticked, "Envia"; the server authorises and the load goes to the
// trip-monitoring form, whose Trafegus look-ups reach the platform on the same scripted peer.

#include <QStringList>

#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/monitoramento/MonitoramentoEntrada.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/ui/StdCtrls.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "tests/module/integrations/ItensDasNotas_p.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::RespostaFalsa;
using ui::testing::ModalScript;

using monitoramentotest::ItensDasNotas;

// Sends demo loads to trip monitoring by the two ways a user has, the document-server manager and
// the host's own entry. One scripted peer plays both the document server and the platforms, so
// tests pick out requests by path. Envia selects the load, queues a script for the modal manager
// form, runs it and returns the log; other tests queue a script for the monitoring form and call
// TavroMonitoramento. A script must be queued before the call that opens its form. The member
// romaneio says which load the helpers work on.
class MonitoramentoPercursoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The manager finds its document server by this port and the platforms by the addresses
    // changed next; both lead to the same peer.
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(peer.Porta()) + "' where codigo_empresa = 1");
    Exec("update tavro_mat.integracao_api set url = replace(url, 'http://127.0.0.1:8095', '" + peer.Base() + "')");
    Sync();
    RegistraIntegracoes();
    ui::SetBoxService(&ui.script());
    // Also called again by tests after Esquecer, which is why the answers are kept in a method of
    // their own.
    Regras();
    romaneio = Scalar("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga monitorada Trafegus'").asText();
    ASSERT_FALSE(romaneio.empty());
  }
  // The peer as the document server and as Trafegus.
  void Regras() {
    // The same request in two spellings; they are registered separately so that either finds its
    // answer.
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      peer.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    peer.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    peer.Livro(true);
    // Trafegus knows the vehicle and the driver, not the assistant nor the carrier; every call
    // carries the console's user and the app's code.
    const std::string basic = "Basic " + QByteArray("demo:demo-trafegus").toBase64().toStdString();
    // The rules ending in a slash are prefixes for a plate or a document number. The longer driver
    // path, the assistant's, also fits the general driver rule and must win over it, or the
    // assistant would count as found and the POST to ajudante would not follow.
    const struct {
      const char *metodo, *alvo, *corpo;
      int status;
    } regras[] = {{"GET", "/trafegus/veiculo/", "{\"codigo\":\"88041\"}", 200},
                  {"GET", "/trafegus/motorista/", "{\"codigo\":\"52998\"}", 200},
                  {"GET", "/trafegus/motorista/11144477735", "{\"mensagem\":[\"não encontrado\"]}", 200},
                  {"POST", "/trafegus/ajudante", "{\"ajudante\":[{\"codigo_embarcador\":\"61002\"}]}", 200},
                  {"GET", "/trafegus/transportador/", "{\"mensagem\":[\"não encontrado\"]}", 200},
                  {"POST", "/trafegus/transportador", "{\"transportador\":[{\"codigo_transportador\":\"3307\"}]}", 200},
                  {"POST", "/trafegus/viagem", "{\"cod_viagem\":\"774512\"}", 200},
                  {"PUT", "/trafegus/viagem/", "{\"status_viagem\":{\"id_status\":1}}", 201}};
    for (const auto& g : regras) {
      RespostaFalsa r{g.corpo, g.status, "application/json"};
      r.prefixo = true;
      // Ties the answer to both headers, so a request without them doesn't get the success
      // scripted here.
      r.exige = {{"Authorization", basic}, {"X-App-Trafegus", "100"}};
      peer.Responder(g.metodo, g.alvo, r);
    }
  }
  void TearDown() override {
    // The manager form is reached through its global pointer and goes before the module is torn
    // down. Deleting a null pointer does nothing, which covers a test that opened no manager.
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // The romaneio page on the load; the NF-e of `numero` ticked; Envia.
  // `foto`: the manager's log scrolled to its end, kept as that picture.
  QStringList Envia(int numero, const std::string& foto = {}) {
    QStringList log;
    // gerenciarRomaneio takes no argument; the load is handed over in this table under key 14. Old
    // rows go first, so a second Envia in one test doesn't bring the earlier load along.
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + romaneio + ")");
    // The script runs while the manager is open and fills log by reference; log is therefore
    // complete once gerenciarRomaneio returns.
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
      // Writes SEL on each row and not just on the match: with 7301 asked for, 7301 gets 1 and the
      // load's other invoices 0, whatever was ticked before.
      for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
        f.Q_Romaneio->Edit();
        f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(f.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsInteger() == numero);
        f.Q_Romaneio->Post();
      }
      // The loop ends past the last row; the click should find the dataset on a real one.
      f.Q_Romaneio->First();
      ui::testing::click(*f.btnEnvia);
      log = f.RichProgresso->Lines()->ToQStringList();
      if (numero == 7301) ui::testing::picture(f, "monitoramento_romaneio_envio");
      if (!foto.empty()) {
        // The cast gives null when the control isn't a QTextEdit; the picture is then taken
        // without scrolling.
        if (auto* te = qobject_cast<QTextEdit*>(f.RichProgresso->Widget()))
          te->verticalScrollBar()->setValue(te->verticalScrollBar()->maximum());
        ui::testing::picture(f, foto);
      }
      return mrOk;
    });
    // Opens the form and comes back after the script has returned mrOk.
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    return log;
  }
  // Asks by number and load together, so an invoice with the same number on another load can't
  // answer.
  std::string Situacao(int numero) {
    return Scalar("select situacao from tavro_nfe.nota_fiscal where numero_documento = " + std::to_string(numero) +
                  " and sequencial_romaneio = " + romaneio).asText();
  }

  FakeEdocServer peer;
  ui::testing::ScriptedUi ui;
  // Reassigned by the test that goes through both loads; Envia and Situacao follow it.
  std::string romaneio;
};

// Follows one invoice from authorisation to a trip in effect: first the log, then the order of the
// platform calls, then the codes stored from the answers, and last the refusal to send the same
// load twice.
TEST_F(MonitoramentoPercursoTest, SendingTheLoadsNFeTakesTheTripToTrafegus) {
  const QStringList log = Envia(7301);
  const std::string texto = log.join("\n").toStdString();
  EXPECT_EQ(Situacao(7301), "A") << texto;
  // A text must equal a whole log line to be found. The order isn't checked here; the request
  // chain below does that.
  for (const char* l : {"Iniciando Integração", "Executando Autenticação", "Buscando veículo",
                        "Veículo encontrado, iniciando atualização do veículo", "Buscando motorista",
                        "Motorista encontrado, iniciando atualização do motorista", "Buscando Ajudante",
                        "Ajudante não encontrado, iniciando inclusão do ajudante", "Ajudante enviado com sucesso!",
                        "Transportador não encontrado, iniciando inclusão do transportador", "Transportador enviado com sucesso!",
                        "Enviando Viagem", "Viagem enviado com sucesso!", "Efetivando Viagem", "Viagem Efetivada com sucesso!",
                        "Envio da Integração Concluída!"})
    EXPECT_TRUE(log.contains(QString::fromUtf8(l))) << l << "\n" << texto;
  // Joined first, because this is a search for part of a line, while contains on the list compares
  // whole lines.
  EXPECT_FALSE(log.join("\n").contains("ainda não instalada")) << texto;
  // The peer also recorded the document server's requests, so the platform's are picked by the
  // start of their path.
  std::vector<std::string> trafegus;
  for (const auto& p : peer.Pedidos())
    if (p.caminho.rfind("/trafegus/", 0) == 0) trafegus.push_back(p.metodo + " " + p.caminho);
  // The vehicle and the driver are found and need a GET alone. The assistant and the carrier
  // aren't, so a POST follows the GET. The trip comes after these and is put into effect last, by
  // the code its POST returned.
  const std::vector<std::string> cadeia = {"GET /trafegus/veiculo/MTR2A41", "GET /trafegus/motorista/52998224725",
                                           "GET /trafegus/motorista/11144477735", "POST /trafegus/ajudante",
                                           "GET /trafegus/transportador/", "POST /trafegus/transportador",
                                           "POST /trafegus/viagem", "PUT /trafegus/viagem/774512/status"};
  // Fatal, because the loop indexes trafegus by the length of cadeia.
  ASSERT_EQ(trafegus.size(), cadeia.size()) << texto;
  // Compares as far as the expected text goes; the carrier's look-up is listed up to its slash and
  // may carry more.
  for (std::size_t i = 0; i < cadeia.size(); ++i) EXPECT_EQ(trafegus[i].substr(0, cadeia[i].size()), cadeia[i]) << i;
  // 774512 is the cod_viagem answered to the trip's POST, and 2 is the state reached once the PUT
  // was answered with 201.
  EXPECT_EQ(Scalar("select id_viagem_trafegus || '/' || status_monitoramento from tavro_ven.romaneio where sequencial_romaneio = " +
                   romaneio).asText(), "774512/2");
  // The code the platform gave for the new assistant is kept on the employee, taken from
  // codigo_embarcador in the POST's answer.
  EXPECT_EQ(Scalar("select id_motorista_trafegus from tavro_rh.funcionario where nome = 'PEDRO HENRIQUE AJUDANTE'").asText(), "61002");

  // On screen through the host's option the form now refuses Envia for that load.
  QStringList tela;
  // The load is now in state 2 with a trip code, so this second send has to stop at the form's own
  // check.
  ModalScript::push("F_IntegracaoMonitoramentoViagens", [&](TForm& form) {
    auto& f = static_cast<TF_IntegracaoMonitoramentoViagens&>(form);
    ui::testing::click(*f.btn_Envia);
    tela = f.memoRetorno->Lines()->ToQStringList();
    ui::testing::picture(f, "monitoramento_trafegus_enviada");
    return mrOk;
  });
  // The entry returns 0 although the send was refused; the refusal shows in the memo alone.
  EXPECT_EQ(TavroMonitoramento(1, std::stod(romaneio), nullptr), 0);
  EXPECT_TRUE(tela.contains("Atenção Viagem Enviada!")) << tela.join("\n").toStdString();
}

// Both demo loads from the manager: each line of the run once in its log, the trip typed by the
// invoices' states, the load holding the trip code and the effective state.
TEST_F(MonitoramentoPercursoTest, EachLoadGoesWithTheTripTypeOfItsInvoices) {
  // tipo is the trip type expected in the request body: "1" for the load of invoice 7301, "2" for
  // the interstate load of 7311.
  const struct {
    const char* descricao;
    int numero;
    const char* tipo;
  } casos[] = {{"Carga monitorada Trafegus", 7301, "1"}, {"Carga monitorada Trafegus interestadual", 7311, "2"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    // Moves the fixture to the load of this case, so that the helpers below send and read that
    // one.
    romaneio = Scalar(std::string("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = '") + c.descricao + "'")
                   .asText();
    ASSERT_FALSE(romaneio.empty());
    // Clears the first load's requests; otherwise the search for the trip's POST below would stop
    // at the body of the first load. The answers are then registered again.
    peer.Esquecer();
    Regras();
    const QStringList log = Envia(c.numero, std::string("monitoramento_romaneio_trafegus_tipo_") + c.tipo);
    const std::string texto = log.join("\n").toStdString();
    // filter keeps the lines that contain the text, so a size of 1 proves both that the step ran
    // and that its line wasn't written twice.
    for (const char* l : {"Executando Autenticação", "Buscando veículo", "Ajudante enviado com sucesso!",
                          "Transportador enviado com sucesso!", "Viagem enviado com sucesso!", "Viagem Efetivada com sucesso!"})
      EXPECT_EQ(log.filter(QString::fromUtf8(l)).size(), 1) << l << "\n" << texto;
    // Nothing of the run again after the manager's closing line.
    const int efetivada = int(log.indexOf("Viagem Efetivada com sucesso!"));
    // value gives an empty string for an index past the end, so a log that stops too early fails
    // the comparison without reading out of bounds.
    EXPECT_EQ(log.value(efetivada + 1), "Envio da Integração Concluída!") << texto;
    EXPECT_FALSE(log.mid(efetivada + 1).join("\n").contains("Buscando")) << texto;
    // Takes the body of the first trip request. Without one it is empty, and the search below then
    // fails with that empty body in its message.
    const std::string corpo = [&] {
      for (const auto& p : peer.Pedidos())
        if (p.metodo == "POST" && p.caminho == "/trafegus/viagem") return p.corpo;
      return std::string();
    }();
    // The space after the colon is part of the text searched for, so this depends on how the body
    // is laid out as well as on the value.
    EXPECT_NE(corpo.find(std::string("\"viag_ttra_codigo\": \"") + c.tipo + "\""), std::string::npos) << corpo;
    EXPECT_EQ(Scalar("select id_viagem_trafegus || '/' || status_monitoramento from tavro_ven.romaneio where "
                     "sequencial_romaneio = " + romaneio).asText(), "774512/2");
  }
}

// Uses 7302, another invoice of the same load. The invoice must still be authorised, since the
// missing code stops the trip and not the document.
TEST_F(MonitoramentoPercursoTest, ThePGRCodeClearedStopsTheRunBeforeThePlatform) {
  // The company's PGR code cleared: the check's message once, in the manager's log, then "Erro: "
  // alone; nothing sent.
  Exec("update tavro_ven.parametros set codigo_pgr_padrao = null where codigo_empresa = 1");
  peer.Esquecer();
  // The Trafegus answers are registered although no call is expected: one made by mistake would
  // run its course and be caught by the last loop.
  Regras();
  const QStringList outro = Envia(7302);
  const std::string t2 = outro.join("\n").toStdString();
  EXPECT_EQ(Situacao(7302), "A") << t2;
  const QString pgr = QString::fromUtf8("Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não "
                                        "parametrizada. Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento");
  EXPECT_EQ(outro.filter(pgr).size(), 1) << t2;
  // escape makes the full stop in the message literal instead of a pattern character.
  const int mensagem = int(outro.indexOf(QRegularExpression(QRegularExpression::escape(pgr))));
  // Fatal, because a result of -1 would be used as an index in the next line.
  ASSERT_GE(mensagem, 0) << t2;
  EXPECT_FALSE(outro[mensagem].startsWith("Erro")) << t2;
  // The line must be exactly "Erro: " and come later than the message. A missing line gives -1,
  // which fails here too.
  EXPECT_GT(outro.indexOf("Erro: "), mensagem) << t2;
  // rfind with position 0 tests for a prefix: it gives 0 when the path starts with /trafegus/ and
  // npos otherwise.
  for (const auto& p : peer.Pedidos()) EXPECT_NE(p.caminho.rfind("/trafegus/", 0), 0u) << p.caminho;
}

// The form on screen through the host's option, the company on PathFind and then on Ravex: Envia.
TEST_F(MonitoramentoPercursoTest, OnScreenEnviaTakesTheLoadToPathFindAndToRavex) {
  auto responde = [&](const char* metodo, const char* alvo, const char* corpo, int status) {
    RespostaFalsa r{corpo, status, "application/json"};
    r.prefixo = true;
    peer.Responder(metodo, alvo, r);
  };
  responde("POST", "/pathfind/login", "{\"token\":\"pf-9\"}", 200);
  responde("POST", "/pathfind/carregamento", "{\"ok\":true}", 200);
  responde("POST", "/pathfind/liberacao/", "{\"status\":\"PROCESSING\"}", 202);
  responde("POST", "/ravex/token", "{\"access_token\":\"rvx-9\"}", 200);
  // success false means that nothing was found, so the form goes on to create the trip; the
  // look-up of the delivery point below works the same way.
  responde("GET", "/ravex/viagens/identificador/", "{\"success\":false,\"data\":null}", 200);
  // Each id answered is part of the next path: trip 9100, delivery 9201, invoice 9301. As prefixes
  // these POST rules overlap, so the longest fitting one has to win; otherwise a delivery would be
  // given the trip's id.
  responde("POST", "/ravex/viagens", "{\"success\":true,\"data\":\"9100\"}", 200);
  responde("GET", "/ravex/viagens/9100/entregas/ponto/", "{\"success\":false,\"data\":null}", 200);
  responde("POST", "/ravex/viagens/9100/entregas", "{\"success\":true,\"data\":\"9201\"}", 200);
  responde("POST", "/ravex/viagens/9100/entregas/9201/notas", "{\"success\":true,\"data\":\"9301\"}", 200);
  responde("POST", "/ravex/viagens/9100/entregas/9201/notas/9301/itens", "{\"success\":true,\"data\":\"9401\"}", 200);
  // Marks the invoices as authorised directly, since this test doesn't pass through the document
  // server.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where sequencial_romaneio = " + romaneio);
  for (const auto& sql : ItensDasNotas(romaneio)) Exec(sql);
  // PathFind makes 3 calls: login, load and release. Ravex makes 13: the token, the trip's look-up
  // and creation, then for two invoices a look-up, a delivery and a note (6), and 4 items. Three
  // of those look-ups find nothing, which leaves 13 - 3 = 10 log rows.
  const struct {
    const char* letra;
    const char* prefixo;
    const char* consulta;
    const char* esperado;
    int chamadas, linhas;  // the look-ups that find nothing leave no row
  } casos[] = {
      {"P", "/pathfind/", "select status_monitoramento from tavro_ven.romaneio where sequencial_romaneio = ", "2", 3, 3},
      {"X", "/ravex/",
       "select r.id_viagem_monitoramento || '/' || (select min(p.id_entrega_monitoramento) || '-' || "
       "max(p.id_entrega_monitoramento) from tavro_ven.pedido p where p.sequencial_romaneio = r.sequencial_romaneio) || '/' || "
       "(select count(*) from tavro_nfe.nota_fiscal n where n.sequencial_romaneio = r.sequencial_romaneio "
       "and n.id_integracao_monitoramento = '9301') || '/' || (select count(*) from tavro_nfe.item_nota i, "
       "tavro_nfe.nota_fiscal n where n.sequencial_romaneio = r.sequencial_romaneio and i.id_nota_fiscal = n.id_nota_fiscal "
       "and i.id_integracao_monitoramento = '9401') from tavro_ven.romaneio r where r.sequencial_romaneio = ",
       "9100/9201-9201/2/4", 13, 10},
  };
  // The load isn't reset between the platforms: Ravex takes it in state 2, as PathFind left it.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.letra);
    Exec(std::string("update tavro_ven.parametros set layout_integracao = '") + c.letra + "' where codigo_empresa = 1");
    // Counts whole tables before and after, so the login and token rows are part of the expected
    // figures.
    const int antes = int(Scalar("select count(*) from tavro_mat.integracao_log").asInt());
    // The peer keeps the PathFind requests and the answers registered above, so counting starts
    // from this position.
    const std::size_t vistos = peer.Pedidos().size();
    QStringList tela;
    ModalScript::push("F_IntegracaoMonitoramentoViagens", [&](TForm& form) {
      auto& f = static_cast<TF_IntegracaoMonitoramentoViagens&>(form);
      ui::testing::click(*f.btn_Envia);
      tela = f.memoRetorno->Lines()->ToQStringList();
      ui::testing::picture(f, std::string("monitoramento_envia_") + c.letra);
      return mrOk;
    });
    EXPECT_EQ(TavroMonitoramento(1, std::stod(romaneio), nullptr), 0);
    const std::string texto = tela.join("\n").toStdString();
    // For Ravex, "9100/9201-9201/2/4" reads as the trip, the lowest and highest delivery id of the
    // orders, two invoices with 9301 and four items with 9401.
    EXPECT_EQ(Scalar(c.consulta + romaneio).asText(), c.esperado) << texto;
    int chamadas = 0;
    const auto pedidos = peer.Pedidos();
    for (std::size_t i = vistos; i < pedidos.size(); ++i)
      if (pedidos[i].caminho.rfind(c.prefixo, 0) == 0) ++chamadas;
    EXPECT_EQ(chamadas, c.chamadas) << texto;
    EXPECT_EQ(int(Scalar("select count(*) from tavro_mat.integracao_log").asInt()) - antes, c.linhas) << texto;
    EXPECT_FALSE(tela.join("\n").contains("ainda não instalada")) << texto;
  }
}

}  // namespace
