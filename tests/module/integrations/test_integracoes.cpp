// The integration console, its REST connection modules and the stock-reclassification webhook,
// against the scripted peer on 127.0.0.1 and the demo database.

#include <gtest/gtest.h>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/console/ConsoleIntegracao.h"
#include "module/integrations/console/MorvelinCheckoutConn.h"
#include "module/integrations/webhook/DataSetConverter.h"
#include "module/integrations/webhook/WebhooksConexao.h"
#include "module/integrations/webhook/WebhooksReclassificacao.h"
#include "platform/data/DBTables.h"
#include "platform/net/Json.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using net::TJSONValue;
using tavrotest::FakeEdocServer;
using tavrotest::PortaFechada;
using tavrotest::RespostaFalsa;
using ui::testing::ModalScript;

// Password of the demo user of the webhook service. The demo rows have to hold the same value,
// because the tests build the expected Basic header from it and then search the log rows and the
// SQL statements to show it was not written there.
const std::string kSenha = "demo-webhooks";

// Base of the database tests here. googletest builds a fresh object for each test, so the peer,
// with its own port, answers and recorded requests, starts anew each time, and a log count or a
// dropped sequence in one test doesn't reckon with another test's peer.
class IntegracoesTest : public entrytest::ModuleTest {
protected:
  // The order matters. The demo rows must exist before the updates, which find their rows by name
  // or company and would otherwise change nothing. The peer is already listening when this runs,
  // because its address is written into the API rows and its port into the invoice parameters.
  void SetUp() override {
    ModuleTest::SetUp();
    qputenv("TAVRO_ROLE_PASSWORD", "Segr3do");
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The address is stored here with a closing slash, while a later test stores it without one.
    // Both reach /webhooks/estoque/reclassificacao, so the joining of base and service has to cope
    // with either form.
    Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/webhooks/' where nome = 'MorvelinWebhooks'");
    // A checkout API of the console at the same peer.
    Exec("insert into tavro_mat.integracao_api (id_integracao_api, nome, url, usuario, senha, token) values "
         "(950, 'Checkout', '" + peer.Base() + "/api/', ' loja ', ' s3nha ', ' tok-123 ')");
    // This row enables the resource for API 950 and maps its name to the service path "pedidos".
    // The result of a call is also written back to it, as ultima_mensagem.
    Exec("insert into tavro_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, "
         "stored_procedure) values (950, 950, 'CapturarTransacao', 'pedidos')");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(peer.Porta()) + "' where codigo_empresa = 1");
    Sync();
    RegistraIntegracoes();
    ServidorEdoc();
    ui::SetBoxService(&ui.script());
  }
  // The form goes first, while what the base class set up still stands. Deleting a null pointer
  // does nothing.
  void TearDown() override {
    delete F_eDoc;
    ModuleTest::TearDown();
    qunsetenv("TAVRO_ROLE_PASSWORD");
  }
  // The peer is the manager's document server too: mode and certificate as it opens.
  void ServidorEdoc() {
    // The answer is a list of key=value lines ended by CR LF. Both answers differ by query string
    // alone, so the peer has to tell requests apart by path and query together.
    peer.Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    peer.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO",
                   {Scalar("select to_char(sysdate + 200, 'dd/mm/yyyy') || ' 10:00:00' from dual").asText()});
  }
  // Takes the newest load with that description and gives the id as text, ready to be spliced into
  // SQL and JSON. The description goes between quotes as it is, so it must hold no apostrophe.
  std::string Romaneio(const char* descricao) {
    return Scalar(std::string("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = '") + descricao + "'")
        .asText();
  }
  // The condition is pasted after "where"; the default, true for each row, counts the whole log.
  // Tests mostly compare counts before and after a call, since earlier rows stay.
  int Logs(const std::string& where = "1 = 1") {
    return int(Scalar("select count(*) from tavro_mat.integracao_log where " + where).asInt());
  }
  // Reads the row with the highest id, that is the last one written. When a call writes two rows,
  // this is the second. A null column reads as an empty string.
  std::string Ultimo(const std::string& coluna) {
    return Scalar("select " + coluna + " from tavro_mat.integracao_log where id_integracao_log = "
                  "(select max(id_integracao_log) from tavro_mat.integracao_log)").asText();
  }
  // The golden body of the demo load whose lots of A came from an entry stock of B.
  std::string CorpoFat(const std::string& romaneio, const char* operacao) {
    // A is looked up through the lots of the load's order items and B through the entry stock
    // those items point to, so the product ids need not be fixed here. Warehouse 3, quantity 2 and
    // weight 199.75 are those of this demo load, so the result fits no other load.
    const std::string a = Scalar("select min(l.sequencial_produto) from tavro_ven.item_pedido_lote l, tavro_ven.item_pedido i, "
                                 "tavro_ven.pedido p where l.sequencial_item_pedido = i.sequencial_item_pedido and "
                                 "i.sequencial_pedido = p.sequencial_pedido and p.sequencial_romaneio = " + romaneio).asText();
    const std::string b = Scalar("select min(cc.sequencial_produto) from tavro_ven.conta_corrente_produto cc, tavro_ven.item_pedido i, "
                                 "tavro_ven.pedido p where cc.seq_conta_corrente = i.seq_conta_corrente_entrada and "
                                 "i.sequencial_pedido = p.sequencial_pedido and p.sequencial_romaneio = " + romaneio).asText();
    // The tests compare this text character by character, so member order, the lack of spaces and
    // the bare numbers are part of the contract. The load id appears twice: as the number
    // id_integracao and inside the text "ROM" plus id.
    return std::string("{\"documento\":\"Reclassificacao\",\"operacao\":\"") + operacao + "\",\"id_integracao\":" + romaneio +
           ",\"dados\":{\"codigo_empresa\":1,\"data\":\"2026-12-15 08:30:00\",\"documento\":\"ROM" + romaneio +
           "\",\"itens\":[{\"codigo_produto_origem\":" + a + ",\"codigo_almoxarifado_origem\":3,\"id_endereco_origem\":\" \","
           "\"codigo_produto_destino\":" + b + ",\"codigo_almoxarifado_destino\":3,\"id_endereco_destino\":\" \","
           "\"quantidade\":2,\"peso\":199.75}]}}";
  }
  // HTTP Basic credentials: base64 of user, colon and password. For user "u" and password "p" that
  // is "Basic dTpw".
  static std::string Basic(const std::string& usuario, const std::string& senha) {
    return "Basic " + QByteArray::fromStdString(usuario + ":" + senha).toBase64().toStdString();
  }
  // Registers a JSON answer. Tests call it again for the same method and path between requests and
  // then expect the newest answer, which also serves repeated requests.
  void Responde(const std::string& metodo, const std::string& caminho, const std::string& corpo, int status = 200) {
    RespostaFalsa r{corpo, status, "application/json"};
    peer.Responder(metodo, caminho, r);
  }
  // Stands for the webhook service, the checkout API and the document server at once, so its
  // recorded requests can be a mixture and may need filtering by path.
  FakeEdocServer peer;
  // It may share its name with the namespace: a name before :: is looked up only among namespaces
  // and types, so ui::SetBoxService finds the namespace while ui.script() finds this member.
  ui::testing::ScriptedUi ui;
};

// ---------------------------------------------------------------------------- console tables

TEST(ConsoleIntegracao, StatusTextsByHttpStatus) {
  // The rows sit on the edges of the ranges: 200 to 299 is done, 300 to 414 waits on the client,
  // 500 to 511 on the server, and the gaps 415 to 499 and from 512 up are unknown. 10061 is no
  // HTTP status but the Winsock code for a refused connection. Of these rows, resolve_integracao
  // is 0 for the 2xx ones alone; 1 leaves the log row open for a later call to close.
  const struct {
    int status;
    const char *situacao, *mensagem;
    int resolve;
  } casos[] = {
      {199, "ERRO DESCONHECIDO", "Integração com pendências", 1},
      {200, "Integração Concluida", "Integração OK", 0},
      {299, "Integração Concluida", "Integração OK", 0},
      {300, "Integração Pendente (Cliente)", "Integração com pendências", 1},
      {414, "Integração Pendente (Cliente)", "Integração com pendências", 1},
      {415, "ERRO DESCONHECIDO", "Integração com pendências", 1},
      {499, "ERRO DESCONHECIDO", "Integração com pendências", 1},
      {500, "Integração Pendente (Servidor)", "Integração com pendências", 1},
      {511, "Integração Pendente (Servidor)", "Integração com pendências", 1},
      {512, "ERRO DESCONHECIDO", "Integração com pendências", 1},
      {999, "ERRO DESCONHECIDO", "Integração com pendências", 1},
      {10061, "Conexão Recusada (Servidor não está online)", "Não Houve Integração", 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    const auto st = integracoes::StatusIntegracao(c.status);
    EXPECT_EQ(st.situacao, QString::fromUtf8(c.situacao));
    EXPECT_EQ(st.ultima_mensagem, QString::fromUtf8(c.mensagem));
    EXPECT_EQ(st.resolve_integracao, c.resolve);
  }
}

// The two lookups read the letter differently. The method goes by the first character, so "Ixx" is
// still a POST, but the body operation wants the exact letter, so "Ixx" gives "update". Case
// counts too: "d" is not "D" and falls to PATCH. "G" has no operation of its own and takes the
// fallback "update".
TEST(ConsoleIntegracao, LettersGiveMethodWordAndBodyOperationByTheirFirstCharacter) {
  const struct {
    const char* letra;
    net::TRESTRequestMethod metodo;
    const char *palavra, *operacao;
  } casos[] = {{"I", net::rmPOST, "INCLUSÃO", "insert"},      {"U", net::rmPUT, "ALTERAÇÃO", "update"},
               {"G", net::rmGET, "CONSULTA", "update"},       {"D", net::rmDELETE, "EXCLUSÃO", "delete"},
               {"X", net::rmPATCH, "PATCH", "update"},        {"", net::rmPATCH, "PATCH", "update"},
               {"Ixx", net::rmPOST, "INCLUSÃO", "update"},    {"d", net::rmPATCH, "PATCH", "update"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.letra);
    const auto m = integracoes::RetornaMetodoRequisicao(c.letra);
    EXPECT_EQ(m, c.metodo);
    // The word is derived from the method, not from the letter, so unknown letters share the word
    // "PATCH".
    EXPECT_EQ(integracoes::PalavraOperacao(m), QString::fromUtf8(c.palavra));
    EXPECT_EQ(integracoes::RetornaOperacao(c.letra), c.operacao);
  }
  // The number selects the operation word: 3 is the exclusion and 0 the inclusion. With an empty
  // name the word stands alone, without a leading space.
  EXPECT_EQ(integracoes::IdentificadorLog("", 3), QString::fromUtf8("EXCLUSÃO"));
  EXPECT_EQ(integracoes::IdentificadorLog("Pedido", 0), QString::fromUtf8("Pedido INCLUSÃO"));
  // Quotes in the message must be escaped or the object would not parse. The errorCode is a
  // constant 404, even where the real status was another, such as the 422 tested below.
  EXPECT_EQ(integracoes::RetornaJsonErro("a \"b\""), "{\"errorCode\":\"404\",\"status\":\"Erro\",\"message\":\"a \\\"b\\\"\"}");
}

// ---------------------------------------------------------------------------- checkout REST module

TEST_F(IntegracoesTest, CheckoutRequestCarriesItsBodyOnEveryMethodWithBasicOrBearer) {
  TMorvelinCheckoutConn conn;
  // The resource is found regardless of case, and one without a row counts as disabled.
  EXPECT_TRUE(conn.RecursoHabilitado("950", "capturartransacao"));
  EXPECT_FALSE(conn.RecursoHabilitado("950", "Outro"));
  // The stored procedure column supplies the service path. A resource without a row falls back to
  // its own name, so this lookup gives no sign that nothing was found.
  EXPECT_EQ(conn.RetornaNomeServico("950", "CapturarTransacao"), "pedidos");
  EXPECT_EQ(conn.RetornaNomeServico("950", "Outro"), "Outro");
  // The id is passed as text but must leave as a JSON number, 77 and not "77".
  const TJSONValue corpo = TMorvelinCheckoutConn::RetornaHeadJson("Pedido", "insert", "77");
  EXPECT_EQ(corpo.ToJSON(), "{\"documento\":\"Pedido\",\"operacao\":\"insert\",\"id_integracao\":77}");
  // User, password and token are stored with spaces around them, and the expected headers have
  // none, so each value must be trimmed before the header is built. Letter "P" is not a known one
  // and reaches PATCH through the fallback.
  const struct {
    const char *letra, *metodo;
    integracoes::TAutenticacao aut;
    std::string autorizacao;
  } casos[] = {{"I", "POST", integracoes::BASIC, Basic("loja", "s3nha")},
               {"U", "PUT", integracoes::BASIC, Basic("loja", "s3nha")},
               {"G", "GET", integracoes::OAUTH2, "Bearer tok-123"},
               {"D", "DELETE", integracoes::OAUTH2, "Bearer tok-123"},
               {"P", "PATCH", integracoes::BASIC, Basic("loja", "s3nha")}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.metodo);
    // Clears the requests of the previous turn, so that the size of 1 asserted below counts this
    // call alone.
    peer.Esquecer();
    Responde(c.metodo, "/api/pedidos/9", "{\"ok\":1.50}");
    int status = 0;
    QString retorno;
    // The second "9", after the body, becomes the last part of the path: /api/ plus pedidos plus
    // /9. The next test passes it empty and is answered at /api/pedidos.
    EXPECT_EQ(conn.RequestJson("950", c.letra, "pedidos", "CapturarTransacao", "9", corpo, "9", status, retorno, c.letra,
                               c.aut, false, true),
              "OK");
    EXPECT_EQ(status, 200);
    // The answer comes back exactly as sent. Had it been parsed to a double and written again,
    // 1.50 would have turned into 1.5.
    EXPECT_EQ(retorno, "{\"ok\":1.50}");
    // Fatal on purpose: front() on an empty vector is undefined, so the test must stop here if
    // nothing arrived.
    ASSERT_EQ(peer.Pedidos().size(), 1u);
    const auto p = peer.Pedidos().front();
    EXPECT_EQ(p.metodo, c.metodo);
    // The peer's HTTP library never reads a GET's body; the length it was told shows it went.
    if (p.metodo != "GET") EXPECT_EQ(p.corpo, corpo.ToJSON().toStdString());
    // The length is counted in UTF-8 bytes, not in QString characters. The two agree for this
    // ASCII body but would differ for accented text.
    EXPECT_EQ(p.cabecalho("Content-Length"), std::to_string(corpo.ToJSON().toUtf8().size()));
    EXPECT_EQ(p.cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(p.cabecalho("Authorization"), c.autorizacao);
    EXPECT_EQ(Ultimo("situacao"), "Integração Concluida");
    EXPECT_EQ(Ultimo("json_envio"), corpo.ToJSON().toStdString());
    EXPECT_EQ(Ultimo("json_retorno") + "|" + Ultimo("mensagem_retorno"), "{\"ok\":1.50}|{\"ok\":1.50}");
  }
  // Left by the last turn, letter "P". No document name goes into the identifier here, so it is
  // the operation word alone.
  EXPECT_EQ(Ultimo("identificador"), "PATCH");
  EXPECT_EQ(Ultimo("chave"), "9");
  EXPECT_EQ(Scalar("select ultima_mensagem from tavro_mat.integracao_recurso where id_integracao_recurso = 950").asText(),
            "Integração OK");
}

TEST_F(IntegracoesTest, CheckoutFailuresGiveTheErrorObjectAndAreLogged) {
  TMorvelinCheckoutConn conn;
  const TJSONValue corpo = TJSONValue::Object();
  // Fixes the arguments that stay the same and varies the two flags at the end. Their defaults
  // describe a request without the expiry handling; true and false together ask for it. Status and
  // answer come back through the references, so each call sees what the previous one left in them.
  auto chama = [&](int& status, QString& retorno, bool vigencia = false, bool vigente = true) {
    return conn.RequestJson("950", "I", "pedidos", "CapturarTransacao", "9", corpo, "", status, retorno, "I",
                            integracoes::BASIC, vigencia, vigente);
  };
  int status = 0;
  QString retorno;
  // An error status: the answer as the error's text.
  Responde("POST", "/api/pedidos", "{\"erro\":\"negado\"}", 422);
  // The answer is JSON itself but is embedded as a string, so its quotes are escaped once for JSON
  // and once more for this C++ literal.
  EXPECT_EQ(chama(status, retorno), "{\"errorCode\":\"404\",\"status\":\"Erro\",\"message\":\"Erro ao executar {\\\"erro\\\":\\\"negado\\\"}\"}");
  EXPECT_EQ(status, 422);
  // 422 lies in the gap from 415 to 499, hence the unknown text although it is a client error. The
  // row stays open.
  EXPECT_EQ(Ultimo("situacao"), "ERRO DESCONHECIDO");
  EXPECT_EQ(Ultimo("resolve_integracao"), "1");
  // A server error raises in the client with the answer still read.
  Responde("POST", "/api/pedidos", "falhou", 503);
  EXPECT_EQ(chama(status, retorno), integracoes::RetornaJsonErro("Erro ao executar falhou"));
  EXPECT_EQ(Ultimo("situacao"), "Integração Pendente (Servidor)");
  // The expired payment: 404 with no content.
  Responde("POST", "/api/pedidos", "", 404);
  EXPECT_EQ(chama(status, retorno, true, false), "OK");
  // The answer is made up by the module, since the peer sent none. It carries creation dates that
  // change with the clock, so the test checks the fixed pieces around them instead of the whole
  // text.
  EXPECT_TRUE(retorno.startsWith("{\"$id\":\"1\",\"productId\":\"\",\"createdDate\":\"")) << retorno.toStdString();
  EXPECT_TRUE(retorno.contains("\"orders\":[{\"$id\":\"2\",\"orderNumber\":\"\",\"createdDate\":\""));
  EXPECT_TRUE(retorno.endsWith("\",\"status\":\"EXPIRED\"}}]}"));
  // The log still tells what really happened, a 404 with an empty answer, although the caller
  // received "OK" and an EXPIRED order.
  EXPECT_EQ(Ultimo("situacao"), "Integração Pendente (Cliente)");
  EXPECT_EQ(Ultimo("json_retorno"), "");
  // A dropped connection: the caller's status stays.
  RespostaFalsa cai;
  // The peer closes the connection without answering, so there is neither a status nor a text to
  // report.
  cai.derrubar = true;
  peer.Responder("POST", "/api/pedidos", cai);
  // A marker no answer here would bring. Finding it again after the call shows that the module
  // leaves the variable alone when it got no status.
  status = 7;
  EXPECT_EQ(chama(status, retorno), integracoes::RetornaJsonErro("Erro ao executar "));
  EXPECT_EQ(status, 7);
  // Nothing listens.
  Exec("update tavro_mat.integracao_api set url = 'http://127.0.0.1:" + std::to_string(PortaFechada()) + "/' where id_integracao_api = 950");
  EXPECT_EQ(chama(status, retorno), integracoes::RetornaJsonErro("Erro ao executar "));
  // No address: 500 and its message, logged.
  Exec("update tavro_mat.integracao_api set url = null where id_integracao_api = 950");
  EXPECT_FALSE(conn.RecursoHabilitado("950", "CapturarTransacao"));
  // The one baseline for the rest of the test. The missing address adds one row; the two cases
  // after it must add none, so they compare with the same antes + 1.
  const int antes = Logs();
  EXPECT_EQ(chama(status, retorno), integracoes::RetornaJsonErro("URL API não informado."));
  // No request took place: the module sets 500 itself and gives the same error object both as
  // result and as answer.
  EXPECT_EQ(status, 500);
  EXPECT_EQ(retorno, integracoes::RetornaJsonErro("URL API não informado."));
  EXPECT_EQ(Logs(), antes + 1);
  // A resource without a row: no log row, the result still comes.
  Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/api' where id_integracao_api = 950");
  // The base has no closing slash this time and the path is still /api/pedidos.
  Responde("POST", "/api/pedidos", "{}");
  EXPECT_EQ(conn.RequestJson("950", "I", "pedidos", "SemLinha", "9", corpo, "", status, retorno, "I", integracoes::BASIC,
                             false, true),
            "OK");
  EXPECT_EQ(Logs(), antes + 1);
  // A failing writer is swallowed.
  Exec("drop sequence tavro_mat.sq_integracao_log");
  // Without its sequence the log row can't get an id. The request itself has already succeeded, so
  // failing to log it must not turn the result into an error.
  EXPECT_EQ(chama(status, retorno), "OK");
  EXPECT_EQ(Logs(), antes + 1);
  // Asked directly, the same lookup does raise, so it is the log writing that holds the error
  // back, not this method.
  EXPECT_THROW(conn.Sequence("tavro_mat.sq_integracao_log"), Exception);
  try {
    conn.Sequence(" dual; delete x ");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Sequence dual; delete x não existe!"));
  }
  // No password in any row or in the statement log.
  const std::string tudo = Scalar("select listagg(json_envio || json_retorno || mensagem_retorno || identificador, '|') "
                                  "within group (order by id_integracao_log) from tavro_mat.integracao_log").asText();
  // The password of the checkout API is the one searched for here, over the text columns of the
  // whole log joined into one string.
  EXPECT_EQ(tudo.find("s3nha"), std::string::npos);
}

// ---------------------------------------------------------------------------- webhook connection

TEST_F(IntegracoesTest, WebhookAnswersByModeAndClosesTheOpenRowsOfTheSameKey) {
  TConexao conexao;
  // The API row is called MorvelinWebhooks, yet "morvelin" here and "Webhooks" below both find it:
  // a part of the name is enough and case doesn't matter.
  EXPECT_TRUE(conexao.RecursoHabilitado("morvelin", "reclassificacao"));
  EXPECT_EQ(conexao.RetornaNomeServico("Webhooks", "Reclassificacao"), "estoque/reclassificacao");
  // The reverse of the lookup above, from service path to resource name. RequestJson is given the
  // path, while the log and the pointer belong to the resource.
  EXPECT_EQ(conexao.RetornaNomeRecurso("Webhooks", "ESTOQUE/reclassificacao"), "Reclassificacao");
  const TJSONValue corpo = TMorvelinCheckoutConn::RetornaHeadJson("Reclassificacao", "delete", "5");
  const std::string caminho = "/webhooks/estoque/reclassificacao";
  // Turns an exception into text with the prefix "raise:", so one table column can hold both
  // returned and raised results. The letter "I" makes the request a POST, while letraLog sets just
  // the word in the log: a deletion is announced by POST and logged as EXCLUSÃO.
  auto chama = [&](const char* modo, const char* letraLog = "D") {
    int status = 0;
    try {
      return conexao.RequestJson("MorvelinWebhooks", "I", "estoque/reclassificacao", "5", corpo, status, letraLog, modo);
    } catch (const Exception& e) {
      return QStringLiteral("raise:") + e.Message();
    }
  };
  // Mode "N" interprets a 200: status OK gives "OK", with the text under either message or
  // mensagem; status ERRO raises the service's message and writes a second row; an object without
  // the expected members raises the format text. Mode "S" hands the answer over untouched. Other
  // statuses do not raise: a body is returned as it came, and an empty one is replaced by an error
  // object, with its own wording for 403.
  const struct {
    int status;
    std::string resposta;
    const char* modo;
    QString resultado;
    int linhas;  // rows written by the call
    const char* situacao;
  } casos[] = {
      {200, "{\"status\":\"OK\",\"mensagem\":\"gravado\"}", "N", "OK", 1, "Integração Concluida"},
      {200, "{\"status\":\"OK\",\"message\":\"gravado\"}", "S", "{\"status\":\"OK\",\"message\":\"gravado\"}", 1,
       "Integração Concluida"},
      {200, "{\"status\":\"ERRO\",\"message\":\"lote bloqueado\"}", "N", "raise:lote bloqueado", 2,
       "Integração Pendente (Cliente)"},
      {200, "{\"resultado\":\"ok\"}", "N",
       QString::fromUtf8("raise:Atenção Json fora do padrão esperado pelo Morvelin ERP! Campos esperados: status e message, "
                         "por favor verifique!"),
       1, "Integração Pendente (Cliente)"},
      {403, "", "N", integracoes::RetornaJsonErro(QString::fromUtf8("403 : Permissão negada")), 1,
       "Integração Pendente (Cliente)"},
      // Empty and not 403: the error object with the status, so the caller has something to show.
      {500, "", "N", integracoes::RetornaJsonErro(QStringLiteral("500 Internal Server Error")), 1,
       "Integração Pendente (Servidor)"},
      {400, "{\"status\":\"ERRO\",\"message\":\"inválido\"}", "N", QString::fromUtf8("{\"status\":\"ERRO\",\"message\":\"inválido\"}"), 1,
       "Integração Pendente (Cliente)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resposta + " " + std::to_string(c.status));
    peer.Esquecer();
    Responde("POST", caminho, c.resposta, c.status);
    // Rows of earlier turns stay in the log, so each turn is measured against its own start.
    const int antes = Logs();
    EXPECT_EQ(chama(c.modo), c.resultado);
    EXPECT_EQ(Logs(), antes + c.linhas);
    EXPECT_EQ(Ultimo("situacao"), c.situacao);
    EXPECT_EQ(Ultimo("identificador"), "EXCLUSÃO");
    ASSERT_EQ(peer.Pedidos().size(), 1u);
    EXPECT_EQ(peer.Pedidos()[0].corpo, corpo.ToJSON().toStdString());
    EXPECT_EQ(peer.Pedidos()[0].cabecalho("Authorization"), Basic("demo", kSenha));
    EXPECT_EQ(peer.Pedidos()[0].cabecalho("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
  }
  // The format failure is logged 404 with its message and the answer as the return.
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.integracao_log where json_retorno = '{\"resultado\":\"ok\"}' and "
                   "mensagem_retorno like 'Atenção Json%'").asInt(), 1);
  // Nothing listens: logged 10061.
  Exec("update tavro_mat.integracao_api set url = 'http://127.0.0.1:" + std::to_string(PortaFechada()) +
       "' where nome = 'MorvelinWebhooks'");
  // Just the prefix is compared, because the text of a refused connection comes from below this
  // module.
  EXPECT_TRUE(chama("N").startsWith("raise:"));
  EXPECT_EQ(Ultimo("situacao"), "Conexão Recusada (Servidor não está online)");
  // Every earlier open row of the key is closed by the next good call, which leaves the pointer.
  Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/webhooks' where nome = 'MorvelinWebhooks'");
  // The refusals above all used key "5" and left open rows. Asserting that there are some keeps
  // the check for zero from passing on an empty set.
  const int abertas = Logs("resolve_integracao = 1");
  ASSERT_GT(abertas, 0);
  // Plants a recognisable value, so that leaving the pointer alone can be told from writing the
  // same value again.
  Exec("update tavro_mat.integracao_recurso set ponteiro_integracao = 'antes' where nome_recurso = 'Reclassificacao'");
  Responde("POST", caminho, "{\"status\":\"OK\",\"message\":\"gravado\"}");
  EXPECT_EQ(chama("N"), "OK");
  EXPECT_EQ(Logs("resolve_integracao = 1"), 0);
  // The closed rows point to the id of the good row that closed them, and their number matches the
  // open ones counted before.
  EXPECT_EQ(Logs("id_resolve_integracao = (select max(id_integracao_log) from tavro_mat.integracao_log)"), abertas);
  EXPECT_EQ(Scalar("select ponteiro_integracao from tavro_mat.integracao_recurso where nome_recurso = 'Reclassificacao'").asText(),
            "antes");
  // Another key closes nothing and moves the pointer.
  int status = 0;
  // The key argument decides, not the body, which still carries id 5. Key "6" has no open rows, so
  // this good call takes the other branch and advances the pointer.
  conexao.RequestJson("MorvelinWebhooks", "I", "estoque/reclassificacao", "6", corpo, status, "D", "N");
  EXPECT_NE(Scalar("select ponteiro_integracao from tavro_mat.integracao_recurso where nome_recurso = 'Reclassificacao'").asText(),
            "antes");
  // No address: the error object, nothing sent or logged.
  Exec("update tavro_mat.integracao_api set url = null where nome = 'MorvelinWebhooks'");
  peer.Esquecer();
  // Unlike the checkout module, which logs a call without an address, this one writes no row for
  // it.
  const int antes = Logs();
  EXPECT_EQ(chama("N"), integracoes::RetornaJsonErro("URL API não informado."));
  EXPECT_EQ(Logs(), antes);
  EXPECT_TRUE(peer.Pedidos().empty());
  const std::string tudo = Scalar("select listagg(json_envio || json_retorno || mensagem_retorno, '|') within group (order by "
                                  "id_integracao_log) from tavro_mat.integracao_log").asText();
  EXPECT_EQ(tudo.find(kSenha), std::string::npos);
}

// ---------------------------------------------------------------------------- reclassification

TEST_F(IntegracoesTest, ReclassificationPostsTheGoldenBodyOfALoadAndRefusesWhatHasNoItem) {
  // Two loads that differ in one point: the lots of the first come from the entry stock of another
  // product, those of the second from stock of the same product.
  const std::string r = Romaneio("Carga desossa: traseiro sobre carcaça");
  const std::string igual = Romaneio("Carga desossa: lotes do próprio produto");
  Responde("POST", "/webhooks/estoque/reclassificacao", "{\"status\":\"OK\",\"message\":\"recebido\"}");
  TReclassificacao modulo;
  // The arguments are the record id, the operation letter, the kind of document and the answer
  // mode. The letter reaches the body as "delete" and the log as EXCLUSÃO, but the request stays a
  // POST.
  EXPECT_EQ(modulo.Post_Reclassificacao(QString::fromStdString(r), "D", "FAT", "N"), "OK");
  ASSERT_EQ(peer.Pedidos().size(), 1u);
  EXPECT_EQ(peer.Pedidos()[0].metodo, "POST");
  EXPECT_EQ(peer.Pedidos()[0].corpo, CorpoFat(r, "delete"));
  EXPECT_EQ(Ultimo("identificador"), "EXCLUSÃO");
  EXPECT_EQ(Ultimo("chave"), r);
  EXPECT_EQ(modulo.Post_Reclassificacao(QString::fromStdString(r), "I", "FAT", "N"), "OK");
  // The peer was not cleared in between, so the second request follows the first in the list.
  EXPECT_EQ(peer.Pedidos()[1].corpo, CorpoFat(r, "insert"));
  EXPECT_EQ(Ultimo("identificador"), "INCLUSÃO");
  // Lots of the entry stock's own product: nothing to reclassify.
  EXPECT_EQ(modulo.Post_Reclassificacao(QString::fromStdString(igual), "D", "FAT", "N"),
            QString::fromUtf8("Não foi encontrado o item para a Reclassificacao informada: ") + QString::fromStdString(igual));
  // No header row, and the resource off: "OK", nothing sent.
  EXPECT_EQ(modulo.Post_Reclassificacao("999999", "D", "FAT", "N"), "OK");
  // The id exists as a load but not as a production plan. The kind selects which tables are
  // searched, so no header row is found.
  EXPECT_EQ(modulo.Post_Reclassificacao(QString::fromStdString(r), "D", "OP", "N"), "OK");
  Exec("update tavro_mat.integracao_api set url = null where nome = 'MorvelinWebhooks'");
  EXPECT_EQ(modulo.Post_Reclassificacao(QString::fromStdString(r), "D", "FAT", "N"), "OK");
  // Still the two requests from the start: none of the four calls since then reached the peer.
  EXPECT_EQ(peer.Pedidos().size(), 2u);
}

// Builds one small case for each remaining kind and checks the posted item against sums that can
// be done by hand. The seeded ids lie in their own ranges, so they can be recognised in the body.
TEST_F(IntegracoesTest, ReclassificationOfTheOtherKindsReadsTheirBranch) {
  Exec("insert into tavro_mat.material (sequencial_material, codigo_material, nome_material, tipo_item_efd) values (8601, 8601, 'M1', '04')");
  Exec("insert into tavro_mat.material (sequencial_material, codigo_material, nome_material, tipo_item_efd) values (8602, 8602, 'M2', '04')");
  Exec("insert into tavro_ven.produto (sequencial_produto, codigo_material) values (8611, 8601)");
  Exec("insert into tavro_ven.produto (sequencial_produto, codigo_material) values (8612, 8602)");
  // OP: a plan of operation C whose order makes 8611 from plan items of 8612 with entry lots.
  Exec("insert into tavro_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, operacao, data_criacao) values (71, 1, 'C', to_date('10/12/2026 07:00', 'dd/mm/yyyy hh24:mi'))");
  Exec("insert into tavro_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, sequencial_produto) values (71, 71, 8611)");
  Exec("insert into tavro_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto) values (71, 71, 8612)");
  // Two lots in warehouse 3 give the expected line: quantity 2, the number of lots, and weight 10
  // + 15.5 = 25.5.
  Exec("insert into tavro_pcp.lote_entrada_pcp values (71, 71, 3, 10)");
  Exec("insert into tavro_pcp.lote_entrada_pcp values (72, 71, 3, 15.5)");
  // EP: plan 72 whose order of 8612 weighed 8611, a composition of child 8612, movements R/S.
  Exec("insert into tavro_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, operacao, data_criacao) values (72, 1, 'C', to_date('11/12/2026', 'dd/mm/yyyy'))");
  Exec("insert into tavro_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, sequencial_produto) values (72, 72, 8612)");
  // The two weighings supply quantity 2 and weight 20 + 22 = 42; the warehouse, 5, comes from the
  // movements that refer to them.
  Exec("insert into tavro_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto, peso) values (81, 72, 8611, 20)");
  Exec("insert into tavro_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, sequencial_produto, peso) values (82, 72, 8611, 22)");
  Exec("insert into tavro_ven.composicao_produto values (91, 8611, 8613, 4)");
  Exec("insert into tavro_ven.produto (sequencial_produto, codigo_material) values (8613, 8601)");
  Exec("insert into tavro_mat.movimento_estoque values (1, 72, 81, 8611, 5, 'R', 'S', 1)");
  Exec("insert into tavro_mat.movimento_estoque values (2, 72, 82, 8611, 5, 'R', 'S', 1)");
  // Differs from the row before by "E" in place of "S". It belongs to weighing 82 as well, so
  // reading it too could count the 22 a second time; the expected 2 and 42 show that it is left
  // out.
  Exec("insert into tavro_mat.movimento_estoque values (3, 72, 82, 8611, 5, 'R', 'E', 1)");
  // NF: an incoming invoice of material 8601 whose reception received 8612, child of 8614 (8601).
  const std::string nota = Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_fornecedor is not null").asText();
  // Removes the demo items, so that the single item inserted next decides what is reclassified.
  Exec("delete from tavro_mat.item_entrada where sequencial_nota_entrada = " + nota);
  Exec("insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material) values (86001, " + nota + ", 8601)");
  Exec("insert into tavro_ven.produto (sequencial_produto, codigo_material) values (8614, 8601)");
  Exec("insert into tavro_ven.composicao_produto values (92, 8614, 8612, 6)");
  // The reception holds no invoice id. It is tied to the invoice by number, series and the
  // supplier's entity, which is why those are copied from the invoice and why an invoice with a
  // supplier was chosen.
  Exec("insert into tavro_ven.recepcao_produto (id_recepcao_produto, numero_documento, serie, id_entidade) select 61, n.nota_entrada, n.serie, f.id_entidade from tavro_mat.nota_entrada n, "
       "tavro_mat.fornecedor f where f.codigo_fornecedor = n.codigo_fornecedor and n.sequencial_nota_entrada = " + nota);
  // A received quantity of 0 counts as 1: this row and the next give 1 + 3 = 4, while the weights
  // add up to 30 + 12 = 42.
  Exec("insert into tavro_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto, sequencial_produto, codigo_almoxarifado, quantidade, peso) values (61, 61, 8612, 4, 0, 30)");
  Exec("insert into tavro_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto, sequencial_produto, codigo_almoxarifado, quantidade, peso) values (62, 61, 8612, 4, 3, 12)");
  Responde("POST", "/webhooks/estoque/reclassificacao", "{\"status\":\"OK\",\"message\":\"recebido\"}");
  // Builds one expected item from origin, warehouse, destination, quantity and weight. The
  // warehouse goes to both sides, since a reclassification changes the product and not the place.
  // Quantity and weight are texts so that their digits compare exactly.
  const auto item = [](const char* o, int a, const char* d, const char* q, const char* p) {
    return std::string("{\"codigo_produto_origem\":") + o + ",\"codigo_almoxarifado_origem\":" + std::to_string(a) +
           ",\"id_endereco_origem\":\" \",\"codigo_produto_destino\":" + d + ",\"codigo_almoxarifado_destino\":" +
           std::to_string(a) + ",\"id_endereco_destino\":\" \",\"quantidade\":" + q + ",\"peso\":" + p + "}";
  };
  // An empty date means it isn't checked: the invoice comes from the demo data and its date isn't
  // fixed here.
  const struct {
    std::string id, tipo, data, documento, itens;
  } casos[] = {
      {"71", "OP", "2026-12-10 07:00:00", "OP71", item("8611", 3, "8612", "2", "25.5")},
      {"72", "EP", "2026-12-11 00:00:00", "EP72", item("8601", 5, "8612", "2", "42")},
      {nota, "NF", "", "NE" + nota, item("8601", 4, "8602", "4", "42")},
  };
  TReclassificacao modulo;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tipo);
    peer.Esquecer();
    Responde("POST", "/webhooks/estoque/reclassificacao", "{\"status\":\"OK\",\"message\":\"recebido\"}");
    EXPECT_EQ(modulo.Post_Reclassificacao(QString::fromStdString(c.id), "U", QString::fromStdString(c.tipo), "N"), "OK");
    ASSERT_EQ(peer.Pedidos().size(), 1u);
    const std::string corpo = peer.Pedidos()[0].corpo;
    EXPECT_NE(corpo.find("\"operacao\":\"update\",\"id_integracao\":" + c.id), std::string::npos) << corpo;
    // The closing brackets are part of the search, so the item must be the sole one in the list
    // and the list must end the body.
    EXPECT_NE(corpo.find("\"documento\":\"" + c.documento + "\",\"itens\":[" + c.itens + "]}}"), std::string::npos) << corpo;
    if (!c.data.empty()) EXPECT_NE(corpo.find("\"data\":\"" + c.data + "\""), std::string::npos) << corpo;
  }
}

// ---------------------------------------------------------------------------- the converter

// A dataset of fields of chosen kinds, filled by the test.
class Memoria : public TDataSet {
public:
  // There is no table behind this dataset; cached updates keep the posted rows in memory.
  explicit Memoria(std::vector<ColumnDef> colunas) : colunas_(std::move(colunas)) { SetCachedUpdates(true); }
protected:
  // Defines the columns and fetches nothing, so the set opens empty and each record comes from the
  // test or the converter.
  void openCursor() override { defineColumns(colunas_); }
private:
  std::vector<ColumnDef> colunas_;
};

// Every kind of field the platform's datasets make (currency and BCD columns arrive as float,
// time as date and time, word and auto-increment as integer).
TEST(ConversorDataSet, EachFieldKindWithValueAndNull) {
  // Null has no uniform form: texts become "", numbers 0, booleans false, blobs an empty array and
  // dates null. A null number therefore can't be told from 0 in the JSON. 9007199254740993 is 2^53
  // + 1, which a double can't hold, so it would come out changed if large integers passed through
  // floating point.
  const struct {
    TFieldType tipo;
    Variant valor;
    const char *json, *nulo;
  } casos[] = {
      {ftString, Variant(QString("a\"b")), "\"a\\\"b\"", "\"\""},
      {ftMemo, Variant(QString("texto")), "\"texto\"", "\"\""},
      {ftWideString, Variant(QString("ç")), "\"ç\"", "\"\""},
      {ftSmallint, Variant(7), "7", "0"},
      {ftInteger, Variant(-12), "-12", "0"},
      {ftLargeint, Variant(qint64(9007199254740993LL)), "9007199254740993", "0"},
      {ftFloat, Variant(2.5), "2.5", "0"},
      {ftDate, Variant(TDateTime(EncodeDate(2026, 12, 15))), "\"2026-12-15\"", "null"},
      {ftDateTime, Variant(TDateTime(EncodeDateTime(2026, 12, 15, 8, 5, 9, 0))), "\"2026-12-15 08:05:09\"", "null"},
      {ftBoolean, Variant(true), "true", "false"},
      {ftBlob, Variant(QString::fromLatin1("\x01\xff", 2)), "[1,255]", "[]"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(int(c.tipo));
    // The column name is upper case here and lower case in the JSON, and the way back must match
    // it all the same.
    Memoria ds({{"VALOR", c.tipo, 20}});
    ds.Open();
    ds.Append();
    ds.Fields()[0]->SetValue(c.valor);
    ds.Post();
    EXPECT_EQ(DataSetAsJSONObject(&ds).ToJSON().toStdString(), std::string("{\"valor\":") + c.json + "}");
    // And back: a second record from the object.
    const auto objeto = TJSONValue::Parse(DataSetAsJSONObject(&ds).ToJSON());
    // The converter receives a plain pointer to the value held by objeto, which therefore has to
    // outlive the call.
    TConverter::JSON(&*objeto).ToDataSet(&ds);
    EXPECT_EQ(ds.RecordCount(), 2);
    // The dataset now stands on the record just added, so this reads what came back from the JSON
    // and not the original.
    EXPECT_EQ(DataSetAsJSONObject(&ds).ToJSON().toStdString(), std::string("{\"valor\":") + c.json + "}");
    ds.Edit();
    ds.Fields()[0]->Clear();
    ds.Post();
    EXPECT_EQ(DataSetAsJSONObject(&ds).ToJSON().toStdString(), std::string("{\"valor\":") + c.nulo + "}");
  }
}

// Covers the refusals of the converter and what they leave behind. ADD_FAILURE after each call
// makes the test fail if no exception comes.
TEST(ConversorDataSet, MissingInputsInvalidValuesAndTheRecordKept) {
  Memoria estranho({{"CODIGO", ftInteger, 0}});
  estranho.Open();
  try {
    DataSetAsJSONArray(nullptr);
    ADD_FAILURE();
  } catch (const EDataSetConverterException& e) {
    EXPECT_EQ(e.Message(), "DataSet Uninformed.");
  }
  try {
    TConverter::JSON(nullptr).ToDataSet(&estranho);
    ADD_FAILURE();
  } catch (const EDataSetConverterException& e) {
    EXPECT_EQ(e.Message(), "JSON Value Uninformed.");
  }
  Memoria ds({{"ID", ftInteger, 0}, {"VALOR", ftFloat, 0}, {"DIA", ftDate, 0}});
  ds.Open();
  // The second object has no "dia". The record is still added and the field stays null, as the
  // array below shows.
  const auto lista = TJSONValue::Parse(QString("[{\"id\":1,\"valor\":1.5,\"dia\":\"2026-01-02\"},{\"id\":2,\"valor\":2}]"));
  TConverter::JSON(&*lista).ToDataSet(&ds);
  ASSERT_EQ(ds.RecordCount(), 2);
  ds.First();
  EXPECT_EQ(DataSetAsJSONArray(&ds).ToJSON(), "[{\"id\":1,\"valor\":1.5,\"dia\":\"2026-01-02\"},{\"id\":2,\"valor\":2,\"dia\":null}]");
  // The array leaves the dataset on its record.
  ds.Last();
  DataSetAsJSONArray(&ds);
  EXPECT_EQ(ds.RecNo(), 2);
  // The id is valid and the value isn't. The count of 2 afterwards shows that the whole record is
  // dropped, not kept half filled; the message names the field as the JSON spells it.
  const auto ruim = TJSONValue::Parse(QString("{\"id\":3,\"valor\":\"muito\"}"));
  try {
    TConverter::JSON(&*ruim).ToDataSet(&ds);
    ADD_FAILURE();
  } catch (const EDataSetConverterException& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Valor [muito] inválido para o campo [valor]"));
  }
  EXPECT_EQ(ds.RecordCount(), 2);
}

// ---------------------------------------------------------------------------- JSON classes

TEST(Json, MembersKeepTheirOrderAndNumbersTheirText) {
  const struct {
    const char *entrada, *saida;
  } casos[] = {{" {\"b\":1.50,\"a\":[true,null,-0.0e+1],\"c\":\"\\u00e7\\n\"} ", "{\"b\":1.50,\"a\":[true,null,-0.0e+1],\"c\":\"ç\\n\"}"},
               {"[]", "[]"}, {"{}", "{}"}, {"\"x\"", "\"x\""}, {"12345678901234567890", "12345678901234567890"}};
  for (const auto& c : casos) {
    const auto v = TJSONValue::Parse(QString::fromUtf8(c.entrada));
    ASSERT_TRUE(v) << c.entrada;
    EXPECT_EQ(v->ToJSON().toStdString(), c.saida);
  }
  // One case for each rule: empty input, unclosed object, trailing comma, name without value,
  // leading zero, point without digits, unknown escape, cut literal, text after the value, and a
  // raw line break inside a string.
  for (const char* ruim : {"", "{", "[1,]", "{\"a\"}", "01", "1.", "\"\\x\"", "tru", "{} x", "\"a\nb\""})
    EXPECT_FALSE(TJSONValue::Parse(QString::fromUtf8(ruim))) << ruim;
  // Balanced and correct by the grammar, yet refused: the parser limits the nesting depth, so deep
  // input can't exhaust the stack through recursion.
  EXPECT_FALSE(TJSONValue::Parse(QString(600, u'[') + QString(600, u']')));
}

// ---------------------------------------------------------------------------- REST client

TEST(ClienteRest, RedirectsKeepTheCredentialsWithinTheOriginOnly) {
  // Two peers on the same host have different ports and so different origins, which is what
  // decides whether the credentials travel on.
  FakeEdocServer a, b;
  // The Location is relative and must be resolved against the first peer. The answer at the target
  // is registered for POST, so the client has to keep the method on a 302, where many clients
  // would change to GET.
  RespostaFalsa mesma{"", 302};
  mesma.cabecalhos = {{"Location", "/novo"}};
  a.Responder("POST", "/velho", mesma);
  a.Responder("POST", "/novo", {"{\"ok\":true}", 200, "application/json"});
  // A 307 requires method and body to be repeated, so the second peer must receive the "{}" even
  // though it must not receive the credentials.
  RespostaFalsa outra{"", 307};
  outra.cabecalhos = {{"Location", b.Base() + "/fora"}};
  a.Responder("POST", "/sai", outra);
  b.Responder("POST", "/fora", {"{}", 200, "application/json"});
  b.Responder("POST", "/erro", {"quebrou", 500});
  net::THTTPBasicAuthenticator aut;
  aut.Username = "u";
  aut.Password = "p";
  net::TRESTClient cliente;
  cliente.BaseURL = QString::fromStdString(a.Base()) + "/";
  cliente.Authenticator = &aut;
  net::TRESTResponse resposta;
  net::TRESTRequest pedido;
  // Client, response and authenticator are linked by address, so these locals have to live as long
  // as requests are executed.
  pedido.Client = &cliente;
  pedido.Response = &resposta;
  pedido.Method = net::rmPOST;
  pedido.SetBody("{}", "application/json");
  pedido.Resource = "/velho";
  pedido.Execute();
  EXPECT_EQ(resposta.StatusCode, 200);
  EXPECT_EQ(resposta.Content, "{\"ok\":true}");
  // The first entry is the redirected request and the second the one that followed it; the header
  // is checked on the second.
  ASSERT_EQ(a.Pedidos().size(), 2u);
  EXPECT_EQ(a.Pedidos()[1].cabecalho("Authorization"), "Basic dTpw");
  // Written without the leading slash that "/velho" had; both forms join correctly with the base.
  pedido.Resource = "sai";
  pedido.Execute();
  ASSERT_EQ(b.Pedidos().size(), 1u);
  EXPECT_EQ(b.Pedidos()[0].corpo, "{}");
  EXPECT_EQ(b.Pedidos()[0].cabecalho("Authorization"), "");
  // A server error raises with the answer read; a refused connection says so.
  cliente.BaseURL = QString::fromStdString(b.Base());
  pedido.Resource = "erro";
  try {
    pedido.Execute();
    ADD_FAILURE();
  } catch (const net::ERESTException& e) {
    // The server did answer, so this is not a refusal, and the response object was filled before
    // the exception left Execute.
    EXPECT_FALSE(e.ConexaoRecusada());
    EXPECT_EQ(resposta.StatusCode, 500);
    EXPECT_EQ(resposta.Content, "quebrou");
  }
  cliente.BaseURL = QStringLiteral("http://127.0.0.1:%1").arg(PortaFechada());
  try {
    pedido.Execute();
    ADD_FAILURE();
  } catch (const net::ERESTException& e) {
    EXPECT_TRUE(e.ConexaoRecusada());
    // The 500 of the previous call must be gone, or a caller would take it for an answer to this
    // one.
    EXPECT_EQ(resposta.StatusCode, 0);
    EXPECT_FALSE(e.Message().contains("dTpw"));
  }
}

// ---------------------------------------------------------------------------- the user's road

TEST_F(IntegracoesTest, UndoingTheInvoicingFromTheRomaneioPagePostsTheReclassification) {
  const std::string r = Romaneio("Carga desossa: traseiro sobre carcaça");
  // Adds up the three traces of the invoicing: invoices, outgoing notes and links to receivables.
  // The demo load gives 3. As no count can be negative, 0 means that all three are gone.
  auto nfe = [&] {
    return Scalar("select count(*) from tavro_nfe.nota_fiscal where sequencial_romaneio = " + r).asInt() +
           Scalar("select count(*) from tavro_mat.nota_saida ns, tavro_ven.pedido p where ns.sequencial_pedido = "
                  "p.sequencial_pedido and p.sequencial_romaneio = " + r).asInt() +
           Scalar("select count(*) from tavro_fin.relacionamento_titulo_receber rt, tavro_ven.pedido p where "
                  "rt.sequencial_pedido = p.sequencial_pedido and p.sequencial_romaneio = " + r).asInt();
  };
  // Runs one attempt as a user would: choose the load, open the page, tick the row, confirm. The
  // old selection is deleted first, so repeated attempts still find exactly one row. The callback
  // then presses the button and checks that attempt's outcome.
  auto desfaz = [&](std::function<void(TF_eDoc&)> depois) {
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + r + ")");
    // The script is queued before the form is opened and runs while the form is shown. It captures
    // by reference, which holds because gerenciarRomaneio is called within this same lambda.
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
      EXPECT_EQ(f.Q_Romaneio->RecordCount(), 1);
      f.Q_Romaneio->First();
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
      f.Q_Romaneio->Post();
      // Registered before the callback presses the button, since the question appears during the
      // click.
      ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
      depois(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  };
  // The service refuses: the red line carries its text, the invoice stays.
  Responde("POST", "/webhooks/estoque/reclassificacao", "{\"status\":\"ERRO\",\"message\":\"Lote 77 bloqueado no estoque\"}");
  desfaz([&](TF_eDoc& f) {
    try {
      // Calls the handler itself, so its exception arrives in this try and its text can be
      // compared.
      f.btnDesfazerClick(nullptr);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Erro ao comunicar com o WebHooks \rLote 77 bloqueado no estoque");
    }
    const QString texto = f.RichProgresso->Lines()->ToQStringList().join('\n');
    EXPECT_TRUE(texto.contains("Lote 77 bloqueado no estoque")) << texto.toStdString();
    ui::testing::picture(f, "integracoes_desfazer_recusado");
  });
  // All three traces remain: the refusal of the service stops the undoing as a whole.
  EXPECT_EQ(nfe(), 3);
  // The service is down.
  peer.Esquecer();
  ServidorEdoc();
  Exec("update tavro_mat.integracao_api set url = 'http://127.0.0.1:" + std::to_string(PortaFechada()) +
       "/webhooks' where nome = 'MorvelinWebhooks'");
  desfaz([&](TF_eDoc& f) {
    EXPECT_THROW(f.btnDesfazerClick(nullptr), Exception);
  });
  EXPECT_EQ(nfe(), 3);
  // The failed attempt left its log row although the invoicing itself was not changed.
  EXPECT_EQ(Ultimo("situacao"), "Conexão Recusada (Servidor não está online)");
  // The service takes it: the golden body with basic authentication, the invoice gone.
  Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/webhooks/' where nome = 'MorvelinWebhooks'");
  Responde("POST", "/webhooks/estoque/reclassificacao", "{\"status\":\"OK\",\"message\":\"Reclassificação recebida\"}");
  desfaz([&](TF_eDoc& f) {
    // This box is announced for the good attempt alone; the two failing ones end in an exception
    // before it.
    ui.expectBox("Processamento Concluído!", mrOk);
    f.btnDesfazer->Click();
  });
  // The peer also receives the requests meant for the document server, so the webhook posts are
  // picked out by method and by the start of the path.
  std::vector<tavrotest::PedidoRecebido> posts;
  for (const auto& p : peer.Pedidos())
    if (p.metodo == "POST" && p.caminho.rfind("/webhooks/", 0) == 0) posts.push_back(p);
  // The refused post was cleared before the second attempt, which went to a closed port, so just
  // the successful one is left.
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].corpo, CorpoFat(r, "delete"));
  EXPECT_EQ(posts[0].cabecalho("Authorization"), Basic("demo", kSenha));
  EXPECT_EQ(nfe(), 0);
  EXPECT_EQ(Ultimo("situacao"), "Integração Concluida");
  // The refused rows of the load were closed by the good call.
  EXPECT_EQ(Logs("chave = '" + r + "' and resolve_integracao = 1"), 0);
  for (const auto& e : db->log()) EXPECT_EQ(e.sql.find(kSenha), std::string::npos) << e.sql;
}

// Shows that the log is written outside the main transaction. Otherwise a rollback after a failed
// call would also wipe out the record of that call.
TEST_F(IntegracoesTest, AWebhookRowOfAnOpenMainTransactionStaysAfterItsRollback) {
  Responde("POST", "/webhooks/estoque/reclassificacao", "{\"status\":\"OK\",\"message\":\"ok\"}");
  const std::string r = Romaneio("Carga desossa: traseiro sobre carcaça");
  TDatabase* principal = TDatabase::Find("Data_Base");
  const int antes = Logs();
  principal->StartTransaction();
  // An uncommitted change that serves as a probe: its return after the rollback shows that the
  // main transaction really was undone.
  Exec("delete from tavro_nfe.nota_fiscal where sequencial_romaneio = " + r);
  TReclassificacao modulo;
  EXPECT_EQ(modulo.Post_Reclassificacao(QString::fromStdString(r), "D", "FAT", "N"), "OK");
  EXPECT_EQ(Logs(), antes + 1);
  principal->Rollback();
  EXPECT_EQ(Logs(), antes + 1);
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where sequencial_romaneio = " + r).asInt(), 1);
  // The status on the resource row outlives the rollback together with the log row.
  EXPECT_EQ(Scalar("select ultima_mensagem from tavro_mat.integracao_recurso where nome_recurso = 'Reclassificacao'").asText(),
            "Integração OK");
}

TEST_F(IntegracoesTest, WithoutTheSharedDataModuleTheClientsDoNotConnect) {
  // The pointer is global, so it is kept here and put back at the end; the steps between use
  // checks that don't leave the test early.
  TDataModule_Library* dm = DataModule_Library;
  DataModule_Library = nullptr;
  try {
    TConexao c;
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Não foi possível conectar ao banco de dados."));
  }
  TReclassificacao modulo;
  // The connection class raises from its constructor, whereas this method catches that and returns
  // the text as its result, so callers have to look at the return value.
  EXPECT_EQ(modulo.Post_Reclassificacao("1", "D", "FAT", "N"), QString::fromUtf8("Não foi possível conectar ao banco de dados."));
  DataModule_Library = dm;
}

}  // namespace
