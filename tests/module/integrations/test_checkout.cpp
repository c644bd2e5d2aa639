// The card-payment checkout client against the scripted checkout peer on 127.0.0.1 and the
// demo's card-paid order: the order query, the token, every operation's preconditions, the
// amount rule, the status map and each writer, and the romaneio page's capture after a send.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/checkout/CieloCheckout.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeCheckout.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeCheckout;
using tavrotest::FakeEdocServer;
using tavrotest::PedidoRecebido;
using tavrotest::RespostaFalsa;
using tavrotest::RoteiroCheckout;
using ui::testing::ModalScript;

using Operacao = QString (TCieloCheckout::*)(const QString&, QString&);
// Pairs an operation with its name. The same names serve as nome_recurso in the console log, which
// is why the tests can hand one string to both Chama and Logs.
struct Op {
  const char* nome;
  Operacao f;
};
// Both the look-up by name and the loop over an unknown order read this table, so a new operation
// is covered by them only once it has a row here.
const Op kOperacoes[] = {
    {"CriarLinkPagamento", &TCieloCheckout::CriarLinkPagamento},
    {"AtualizarLinkPagamento", &TCieloCheckout::AtualizarLinkPagamento},
    {"ConsultarLinkPagamento", &TCieloCheckout::ConsultarLinkPagamento},
    {"ExcluirLinkPagamento", &TCieloCheckout::ExcluirLinkPagamento},
    {"ConsultarPagamentoIDLink", &TCieloCheckout::ConsultarPagamentoIDLink},
    {"ConsultarPagamentoCheckoutOrderNumber", &TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber},
    {"CapturarTransacao", &TCieloCheckout::CapturarTransacao},
    {"CancelarTransacao", &TCieloCheckout::CancelarTransacao},
};
// The name must match a row exactly. Chama calls through the result without testing it, so a
// misspelt name ends in a call through a null member pointer, not in a failed expectation.
Operacao OpDe(const std::string& nome) {
  for (const Op& o : kOperacoes)
    if (nome == o.nome) return o.f;
  return nullptr;
}

// Fixture for the client's tests: it points the integration's address at the scripted peer and
// offers short readers for the order, its history and the console log. Tests change the demo rows
// by SQL, call one operation through Chama and compare what the peer received with what was
// stored.
class CheckoutTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // Set before the demo is filled and unset in TearDown, since the environment belongs to the
    // whole process and would otherwise reach the tests that run later.
    qputenv("TAVRO_ROLE_PASSWORD", "Segr3do");
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The path prefix keeps the checkout's requests apart from the NF-e server's, which the same
    // peer answers in the road tests; Pedidos() filters on it. The address ends in a slash because
    // the resource paths are joined to it.
    Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/cielo/' where nome = 'CieloCheckout'");
    pedido = Scalar("select sequencial_pedido from tavro_ven.pedido where codigo_empresa = 1 and numero_pedido = 8701").asText();
    api = Scalar("select id_integracao_api from tavro_mat.integracao_api where nome = 'CieloCheckout'").asText();
    // The key is pasted into almost all the SQL below, so without the demo order there is nothing
    // sensible to run.
    ASSERT_FALSE(pedido.empty());
    Sync();
    RegistraIntegracoes();
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    delete F_eDoc;
    ModuleTest::TearDown();
    qunsetenv("TAVRO_ROLE_PASSWORD");
  }
  // Each call gets a new client, so nothing held in the object passes from one call to the next;
  // what must last, like the token, has to come from the database. The return value is the
  // operation's verdict, "OK" or an error text, while the service's raw answer comes out through
  // `json`. An empty `id` means the demo order.
  QString Chama(Operacao op, QString* json = nullptr, const std::string& id = "") {
    TCieloCheckout c;
    QString retorno;
    const QString r = (c.*op)(QString::fromStdString(id.empty() ? pedido : id), retorno);
    if (json) *json = retorno;
    return r;
  }
  QString Chama(const char* nome, QString* json = nullptr) { return Chama(OpDe(nome), json); }
  // The token holds for a day: no token request unless a test asks for one.
  void TokenValido() {
    Exec("update tavro_mat.integracao_api set token = 'cielo-tok-demo-1', validade_token = sysdate + 1 where nome = "
         "'CieloCheckout'");
  }
  std::vector<PedidoRecebido> Pedidos() {
    std::vector<PedidoRecebido> v;
    // rfind with position 0 is a prefix test: it looks at the start of the path and nowhere else.
    for (const auto& p : peer.Pedidos())
      if (p.caminho.rfind("/cielo/", 0) == 0) v.push_back(p);
    return v;
  }
  // `coluna` is pasted in as an SQL expression, so a test can join several columns and compare
  // them in one go, as in "C/R". Oracle joins a null as empty text, hence the nvl(..., 'nulo')
  // where a null has to be told apart.
  std::string Pedido(const std::string& coluna) {
    return Scalar("select " + coluna + " from tavro_ven.pedido where sequencial_pedido = " + pedido).asText();
  }
  // A column of the order's newest history row.
  std::string Ultimo(const std::string& coluna) {
    // Newest means the highest id, not the latest event date: the look-ups store the service's own
    // dates, which need not follow the order of insertion.
    return Scalar("select " + coluna + " from tavro_ven.historico_transacao_cartao where id_historico_transacao_cartao = "
                  "(select max(id_historico_transacao_cartao) from tavro_ven.historico_transacao_cartao where "
                  "sequencial_pedido = " + pedido + ")").asText();
  }
  // Tests compare this count before and after a call. An unchanged count is the proof that a
  // refused or failed operation wrote no history.
  int Historicos() {
    return int(Scalar("select count(*) from tavro_ven.historico_transacao_cartao where sequencial_pedido = " + pedido).asInt());
  }
  int Logs(const std::string& recurso) {
    // The resource's name is found through the join, and `chave` holds the order's key, so rows of
    // other orders or resources are not counted. Restaura leaves the log alone, so tests that call
    // it compare with an earlier count.
    return int(Scalar("select count(*) from tavro_mat.integracao_log l, tavro_mat.integracao_recurso r where "
                      "r.id_integracao_recurso = l.id_integracao_recurso and r.nome_recurso = '" + recurso +
                      "' and l.chave = '" + pedido + "'").asInt());
  }
  // The demo order as it was: its link, order number and card state, only the link's row.
  void Restaura() {
    // Rows with operacao 'A' stay because the link's validity is read from there. The rows that
    // captures, voids and payment look-ups add carry other letters and go.
    Exec("delete from tavro_ven.historico_transacao_cartao where operacao <> 'A' and sequencial_pedido = " + pedido);
    Exec("update tavro_ven.pedido set id_link = 'lnk-demo-4471', url_link = 'https://cielo.demo/lnk-demo-4471', "
         "order_number_link = 'ord-demo-88120', situacao = 'A', cartao_situacao = 'A' where sequencial_pedido = " + pedido);
    Exec("update tavro_fin.especie_cobranca set tipo_integracao_api = 1 where descricao = 'CARTAO CREDITO CHECKOUT'");
    // With 400.00 here the two titles add up to 1,000.00 again, below the 1,234.50 sent, which is
    // the starting point of the capture tests.
    Exec("update tavro_fin.titulo_receber set valor = 400 where numero_titulo = '8701/2'");
    // The case without titles parks the relation on order -1 instead of deleting it, so that this
    // line can give it back.
    Exec("update tavro_fin.relacionamento_titulo_receber set sequencial_pedido = " + pedido + " where sequencial_pedido = -1");
    Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "/cielo/' where nome = 'CieloCheckout'");
  }
  // Sets one fixed answer for a method and target. The content type is JSON even when the body is
  // not, which lets the tests feed the client unreadable text under a normal header.
  void Responde(const std::string& metodo, const std::string& alvo, const std::string& corpo, int status = 200) {
    peer.Responder(metodo, alvo, RespostaFalsa{corpo, status, "application/json"});
  }
  // Declared before `checkout`, which is built on it: members are constructed in this order and
  // destroyed in reverse, so the peer outlives its script.
  FakeEdocServer peer;
  FakeCheckout checkout{peer};
  ui::testing::ScriptedUi ui;
  std::string pedido, api;
};

// ---------------------------------------------------------------------------- the order query

TEST(CheckoutPedido, CentsAreWholeNumbersAndItemsValueByTheirUnitAndShipping) {
  const struct {
    // 0.1 + 0.2 is slightly more than 0.3 in binary and must still give "30". The last row shows
    // that large amounts come out as plain digits, without separators or an exponent.
    double valor;
    const char* centavos;
  } centavos[] = {{1234.50, "123450"}, {1000, "100000"}, {0.1 + 0.2, "30"}, {0, "0"}, {1234567.89, "123456789"}};
  for (const auto& c : centavos) EXPECT_EQ(TCieloCheckout::Centavos(c.valor), c.centavos) << c.valor;

  // quantity 4, weighed 5.2, shipped 3 boxes, average 1.25, unit price 10
  const struct {
    // Value and weight follow separate rules, so both are pinned. With units in KG, shipped but
    // not weighed, the value is 4 x 1.25 x 10 = 50.00 while the weight is the bare quantity 4.
    // With units in CX, shipped and weighed, the value is 3 x 10 = 30.00 and the weight 5.2.
    bool unidades;
    const char* unidadePeso;
    bool expedido;
    double quantidadePeso, quantidadeExpedida, valor, peso;
  } itens[] = {
      {true, "KG", true, 5.2, 3, 52.00, 5.2},     // units in KG, shipped: weighed
      {true, "KG", true, 0, 3, 50.00, 4},         // ... not weighed: units times average
      {true, "KG", false, 5.2, 3, 50.00, 5},      // ... not shipped: units times average
      {true, "CX", true, 5.2, 3, 30.00, 5.2},     // units otherwise, shipped: the shipped units
      {true, "CX", true, 5.2, 0, 40.00, 5.2},     // ... none counted: the quantity
      {true, "CX", false, 5.2, 3, 40.00, 5},      // ... not shipped: the quantity
      {false, "KG", true, 5.2, 3, 52.00, 5.2},    // not in units, shipped: weighed
      {false, "KG", true, 0, 3, 40.00, 4},        // ... not weighed: the quantity
      {false, "KG", false, 5.2, 3, 40.00, 4},     // ... not shipped: the quantity
  };
  for (const auto& c : itens) {
    SCOPED_TRACE(std::string(c.unidades ? "unidades " : "peso ") + c.unidadePeso + (c.expedido ? " expedido" : ""));
    TItemCheckout i;
    i.unidades = c.unidades;
    i.unidadePeso = c.unidadePeso;
    i.expedido = c.expedido;
    i.quantidade = 4;
    i.quantidadePeso = c.quantidadePeso;
    i.quantidadeExpedida = c.quantidadeExpedida;
    i.pesoMedio = 1.25;
    i.valorUnitario = 10;
    EXPECT_DOUBLE_EQ(i.Valor(), c.valor);
    EXPECT_DOUBLE_EQ(i.Peso(), c.peso);
  }
  // The description pieces: padded and cut to 20, weight with three decimals, value in reais;
  // the whole text cut to 512.
  TItemCheckout curto;
  curto.descricao = "ACEM";
  // 1,234.5 x 2 = 2,469.00, printed with a point for thousands and a comma for decimals. The
  // second argument set to true leaves only the padded name and the bar.
  curto.quantidade = 1234.5;
  curto.valorUnitario = 2;
  EXPECT_EQ(TCieloCheckout::DescricaoProdutos({curto}, false), "ACEM                 - 1.234,500(KG) - R$ 2.469,00|");
  EXPECT_EQ(TCieloCheckout::DescricaoProdutos({curto}, true), "ACEM                |");
  QList<TItemCheckout> muitos;
  // One piece is 51 characters long, so twenty make 1,020 and the cut to 512 is sure to be
  // reached.
  for (int n = 0; n < 20; ++n) muitos << curto;
  EXPECT_EQ(TCieloCheckout::DescricaoProdutos(muitos, false).size(), 512);
}

// Reads the order straight through AbrePedido, without any request. The amounts are texts in whole
// cents and the weight is in thousandths of a kilogram: 5.2 + 10.5 + 12 = 27.7 kg gives "27700".
// The rows are then changed one at a time, and the order is opened again after each change because
// the result is a copy of what was read.
TEST_F(CheckoutTest, TheDemoOrderReadsItsAmountsWeightInstallmentsAndDescription) {
  TPedidoCheckout p = TCieloCheckout::AbrePedido("Data_Base", QString::fromStdString(pedido));
  ASSERT_TRUE(p.achou);
  EXPECT_EQ(p.NUMERO_PEDIDO, "8701");
  EXPECT_EQ(p.TIPO_INTEGRACAO_API, 1);
  EXPECT_EQ(p.ID_INTEGRACAO_API.toStdString(), api);
  EXPECT_EQ(p.VALOR_ENVIADO, "123450");      // the newest history row's 1,234.50
  EXPECT_EQ(p.VALOR_TOTAL_NOTA, "100000");   // the linked titles' 600.00 + 400.00
  // 10 % of 786.85 is 78.685; the sum 865.535 is rounded to 865.54 before it becomes cents.
  EXPECT_EQ(p.VALOR_TOTAL, "86554");         // 786.85 of items plus the species' 10 %
  // 5.2 weighed + 10.5 kg not shipped + 6 boxes of 2 kg
  EXPECT_EQ(p.PESO, "27700");
  EXPECT_EQ(p.PARCELAS, 2);  // issued on the 15th: the third installment starts on the 16th
  EXPECT_EQ(p.DESCRICAO_PRODUTOS,
            "PICANHA BOVINA PECA  - 5,200(KG) - R$ 259,48|ACEM BOVINO RESFRIAD - 10,500(KG) - R$ 341,25|"
            "HAMBURGUER BOVINO    - 12,000(KG) - R$ 246,00|");
  EXPECT_EQ(p.DESCRICAO_SOMENTE_PRODUTO, "PICANHA BOVINA PECA |ACEM BOVINO RESFRIAD|HAMBURGUER BOVINO   |");

  // One day later the order is issued on the 16th, and the third installment counts at once.
  Exec("update tavro_ven.pedido set data_emissao = data_emissao + 1 where sequencial_pedido = " + pedido);
  EXPECT_EQ(TCieloCheckout::AbrePedido("Data_Base", QString::fromStdString(pedido)).PARCELAS, 3);
  // With 'N' the day of issue no longer matters: the next update moves the order back to the 15th
  // and the count stays at 3.
  Exec("update tavro_ven.condicao_pagamento set tipo_pagamento = 'N'");
  Exec("update tavro_ven.pedido set data_emissao = data_emissao - 1 where sequencial_pedido = " + pedido);
  EXPECT_EQ(TCieloCheckout::AbrePedido("Data_Base", QString::fromStdString(pedido)).PARCELAS, 3);
  // Without titles the invoice's total is the value sent; without history both are 0.
  Exec("delete from tavro_fin.relacionamento_titulo_receber where sequencial_pedido = " + pedido);
  p = TCieloCheckout::AbrePedido("Data_Base", QString::fromStdString(pedido));
  EXPECT_EQ(p.VALOR_TOTAL_NOTA, "123450");
  // Takes away the last source: the titles are already gone, so the value sent, and the invoice's
  // total that falls back on it, both become "0" and not an empty text.
  Exec("delete from tavro_ven.historico_transacao_cartao where sequencial_pedido = " + pedido);
  p = TCieloCheckout::AbrePedido("Data_Base", QString::fromStdString(pedido));
  EXPECT_EQ(p.VALOR_ENVIADO, "0");
  EXPECT_EQ(p.VALOR_TOTAL_NOTA, "0");
}

// ---------------------------------------------------------------------------- look-ups

TEST(CheckoutJson, StatusTextsInBothLanguagesAndAnyCase) {
  // The comparison ignores case, accented letters included, but not the accent itself: "NÃO
  // FINALIZADO" is 6 and "nao finalizado" is 0. Zero stands for a text the map does not know, an
  // empty one among them.
  const struct {
    const char* texto;
    int numero;
  } casos[] = {{"Pendente", 1},   {"PENDING", 1},     {"pago", 2},          {"Paid", 2},        {"negado", 3},
               {"Denied", 3},     {"expirado", 4},    {"EXPIRED", 4},       {"Cancelado", 5},   {"canceled", 5},
               {"anulado", 5},    {"Voided", 5},      {"não finalizado", 6}, {"NÃO FINALIZADO", 6}, {"Not Finished", 6},
               {"autorizado", 7}, {"authorized", 7},  {"chargeback", 8},    {"ChargeBack", 8},  {"", 0},
               {"Refunded", 0},   {"nao finalizado", 0}};
  for (const auto& c : casos) EXPECT_EQ(TCieloCheckout::StatusPagamento(QString::fromUtf8(c.texto)), c.numero) << c.texto;
}

// "status" gives "interno", the value nested under "a", and not the outer "fora". From the list
// only the first element is searched, so "x" is found and "y" is not. Names match in any case,
// numbers come back as text, and a null, an object or a missing name gives an empty string, so the
// caller cannot tell these apart.
TEST(CheckoutJson, TheFieldSearchGoesDepthFirstThroughObjectsAndFirstArrayElements) {
  const QString json = R"({"a":{"b":{"Status":"interno"}},"status":"fora","lista":[{"x":"1"},{"y":"2"}],"vazio":"",)"
                       R"("num":12.5,"nulo":null,"obj":{"k":"v"}})";
  const struct {
    const char* nome;
    const char* valor;
  } casos[] = {{"status", "interno"}, {"x", "1"}, {"y", ""},  {"vazio", ""}, {"NUM", "12.5"},
               {"nulo", ""},          {"obj", ""}, {"k", "v"}, {"nada", ""}};
  for (const auto& c : casos) EXPECT_EQ(TCieloCheckout::getCamposJsonString(json, c.nome), c.valor) << c.nome;
  EXPECT_EQ(TCieloCheckout::getCamposJsonString("não é json", "status"), "");
}

// ---------------------------------------------------------------------------- token

TEST_F(CheckoutTest, AValidTokenIsUsedAndAnExpiredOrMissingOneIsRenewedOnce) {
  // With a day of validity left, the client must go directly to the look-up: exactly one request,
  // carrying the stored token.
  TokenValido();
  EXPECT_EQ(Chama("ConsultarPagamentoCheckoutOrderNumber"), "OK");
  auto pedidos = Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].metodo, "GET");
  EXPECT_EQ(pedidos[0].caminho, "/cielo/public/v2/orders/ord-demo-88120");
  EXPECT_EQ(pedidos[0].cabecalho("Authorization"), "Bearer cielo-tok-demo-1");

  RoteiroCheckout r;
  r.token = "cielo-tok-novo-2";
  checkout.Roteiro(r);
  // One hour past (1 / 24 of a day) and no date at all: both must count as expired, although a
  // token is stored in each case.
  for (const char* validade : {"sysdate - 1 / 24", "null"}) {
    SCOPED_TRACE(validade);
    peer.Esquecer();
    checkout.Roteiro(r);
    Exec(std::string("update tavro_mat.integracao_api set token = 'velho', validade_token = ") + validade +
         " where nome = 'CieloCheckout'");
    // Counted over the whole table, not per resource, so that a row left by the token request
    // under any name would show.
    const int logs = int(Scalar("select count(*) from tavro_mat.integracao_log").asInt());
    // Empties the statement log, so the search below sees only what this one call ran.
    db->clearLog();
    EXPECT_EQ(Chama("ConsultarPagamentoCheckoutOrderNumber"), "OK");
    pedidos = Pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].metodo, "POST");
    EXPECT_EQ(pedidos[0].caminho, "/cielo/oauth2/token");
    // HTTP Basic authentication: user and password joined by a colon, in base64.
    EXPECT_EQ(pedidos[0].cabecalho("Authorization"),
              "Basic " + QByteArray("demo-loja:demo-checkout").toBase64().toStdString());
    EXPECT_EQ(pedidos[1].cabecalho("Authorization"), "Bearer cielo-tok-novo-2");
    EXPECT_EQ(Scalar("select token from tavro_mat.integracao_api where nome = 'CieloCheckout'").asText(), "cielo-tok-novo-2");
    // 1200 seconds from now.
    EXPECT_NEAR(Scalar("select (validade_token - sysdate) * 86400 from tavro_mat.integracao_api where nome = "
                       "'CieloCheckout'").asDouble(), 1200, 60);
    // The token request leaves no console row; the look-up leaves its own.
    EXPECT_EQ(Scalar("select count(*) from tavro_mat.integracao_log").asInt(), logs + 1);
    // The new token and the client's password must not be readable in any logged statement, and
    // the token in no logged bind value either. Null binds are passed over because they hold no
    // text to search.
    for (const auto& e : db->log()) {
      EXPECT_EQ(e.sql.find("cielo-tok-novo-2"), std::string::npos) << e.sql;
      EXPECT_EQ(e.sql.find("demo-checkout"), std::string::npos) << e.sql;
      for (const auto& [nome, v] : e.binds)
        if (!v.isNull()) EXPECT_EQ(v.asText().find("cielo-tok-novo-2"), std::string::npos) << nome;
    }
  }
  // A refusal of the token, no "Token" resource, an answer without a token or its lifetime: one text,
  // nothing else sent.
  const struct {
    // `prepara` runs after the normal script is loaded and breaks one thing. The last two cases
    // change the database and are not undone, so the order counts: a new case that needs the right
    // password or the "Token" resource has to stand before them.
    const char* caso;
    std::function<void()> prepara;
    const char* mensagem;
  } falhas[] = {
      {"sem token na resposta", [&] { Responde("POST", "/cielo/oauth2/token", "{\"expires_in\":1200}"); },
       "Falha ao gerar novo token."},
      {"sem validade na resposta", [&] { Responde("POST", "/cielo/oauth2/token", "{\"access_token\":\"t\"}"); },
       "Falha ao gerar novo token."},
      {"senha recusada", [&] { Exec("update tavro_mat.integracao_api set senha = 'errada' where nome = 'CieloCheckout'"); },
       "Falha ao gerar novo token."},
      {"sem recurso", [&] {
         Exec("delete from tavro_mat.integracao_recurso where nome_recurso = 'Token' and id_integracao_api = " + api);
       }, "Falha ao gerar novo token."},
  };
  for (const auto& f : falhas) {
    SCOPED_TRACE(f.caso);
    peer.Esquecer();
    checkout.Roteiro(r);
    // Forces a renewal in each round; with a token still valid, the broken part would never be
    // reached.
    Exec("update tavro_mat.integracao_api set validade_token = null where nome = 'CieloCheckout'");
    f.prepara();
    const int antes = Historicos();
    const std::string situacao = Pedido("situacao || '/' || cartao_situacao || '/' || id_link");
    EXPECT_EQ(Chama("ConsultarPagamentoCheckoutOrderNumber"), QString::fromUtf8(f.mensagem));
    // A loop and not a count, because the number of requests differs: the case without the
    // resource may send none. Whatever was sent must be a token request, so the look-up itself
    // never left.
    for (const auto& p : Pedidos()) EXPECT_EQ(p.caminho, "/cielo/oauth2/token");
    EXPECT_EQ(Historicos(), antes);
    EXPECT_EQ(Pedido("situacao || '/' || cartao_situacao || '/' || id_link"), situacao);
  }
}

// ---------------------------------------------------------------------------- preconditions

TEST_F(CheckoutTest, EachOperationRefusesWithItsMessageAndSendsNothing) {
  TokenValido();
  // Each case breaks a single condition by SQL and lists the operations that must notice it, with
  // the text they return. Blanks in id_link count as no link, and the title of 634.51 lifts the
  // invoice to 1,234.51, one cent above the value sent. Without an address the link's deletion has
  // a text of its own, and the order must keep its link.
  const struct {
    const char* caso;
    const char* sql;
    std::vector<std::string> operacoes;
    const char* mensagem;
  } casos[] = {
      {"espécie sem checkout", "update tavro_fin.especie_cobranca set tipo_integracao_api = 2 where descricao = 'CARTAO CREDITO CHECKOUT'",
       {"CriarLinkPagamento", "AtualizarLinkPagamento", "ConsultarLinkPagamento", "ExcluirLinkPagamento",
        "ConsultarPagamentoIDLink", "ConsultarPagamentoCheckoutOrderNumber", "CapturarTransacao", "CancelarTransacao"},
       "Espécie de Cobrança não configurada para Checkout Cielo, Verifique."},
      {"sem link", "update tavro_ven.pedido set id_link = '  ' where numero_pedido = 8701",
       {"AtualizarLinkPagamento", "ConsultarLinkPagamento", "ExcluirLinkPagamento", "ConsultarPagamentoIDLink"},
       "ID Link Checkout Cielo não localizado, Verifique."},
      {"sem order number", "update tavro_ven.pedido set order_number_link = null where numero_pedido = 8701",
       {"ConsultarPagamentoCheckoutOrderNumber", "CapturarTransacao", "CancelarTransacao"},
       "Order Number Link não gerado para o pedido, Verifique."},
      {"já cancelado", "update tavro_ven.pedido set cartao_situacao = 'C' where numero_pedido = 8701",
       {"CancelarTransacao"}, "A Transação já está cancelado no sistema Cielo, Verifique."},
      {"nota acima do enviado", "update tavro_fin.titulo_receber set valor = 634.51 where numero_titulo = '8701/2'",
       {"CapturarTransacao", "CancelarTransacao"},
       "O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de Crédito, Verifique."},
      {"recurso desabilitado", "update tavro_mat.integracao_api set url = null where nome = 'CieloCheckout'",
       {"CriarLinkPagamento", "AtualizarLinkPagamento", "ConsultarLinkPagamento", "ConsultarPagamentoIDLink",
        "ConsultarPagamentoCheckoutOrderNumber", "CapturarTransacao", "CancelarTransacao"},
       "Retorno da API vazio. Por favor verifique."},
      {"exclusão sem recurso", "update tavro_mat.integracao_api set url = null where nome = 'CieloCheckout'",
       {"ExcluirLinkPagamento"},
       "Recurso ExcluirLinkPagamento não habilitado na integração; o link do pedido não foi excluído, Verifique."},
  };
  const std::string estado = "id_link || '/' || url_link || '/' || order_number_link || '/' || situacao || '/' || cartao_situacao";
  // The state is taken after the case's SQL, so what is compared is the operation's effect and not
  // the case's own change. Restaura then mends the condition before the next case breaks another.
  for (const auto& c : casos) {
    Exec(c.sql);
    const std::string antes = Pedido(estado);
    const int historicos = Historicos();
    for (const auto& op : c.operacoes) {
      SCOPED_TRACE(std::string(c.caso) + ": " + op);
      EXPECT_EQ(Chama(op.c_str()), QString::fromUtf8(c.mensagem));
      EXPECT_EQ(Pedido(estado), antes);
      EXPECT_EQ(Historicos(), historicos);
    }
    Restaura();
  }
  // An order that does not exist is refused by each operation in the table with the same text.
  for (const Op& o : kOperacoes) EXPECT_EQ(Chama(o.f, nullptr, "999999999"), "Pedido não foi encontrado, Verifique.") << o.nome;
  // The peer's record is never cleared in this test, so this one check covers all the calls above.
  EXPECT_TRUE(Pedidos().empty());
}

// ---------------------------------------------------------------------------- capture and void

TEST_F(CheckoutTest, TheAmountGoesOnThePathOnlyWhenTheInvoiceIsBelowTheValueSent) {
  TokenValido();
  // The amount is sent when 600.00 + 400.00 = 1,000.00 is below the 1,234.50 captured in advance.
  // With 600.00 + 634.50 both are equal and the path goes without it; without titles the invoice's
  // total falls back on the value sent, which makes them equal again. The history row holds the
  // amount in force in all three cases.
  const struct {
    const char* caso;
    const char* sql;
    const char* alvo;
    const char* valor;
  } casos[] = {
      {"nota menor", nullptr, "/cielo/public/v2/orders/ord-demo-88120/capture?amount=100000", "100000"},
      {"valores iguais", "update tavro_fin.titulo_receber set valor = 634.50 where numero_titulo = '8701/2'",
       "/cielo/public/v2/orders/ord-demo-88120/capture", "123450"},
      {"sem títulos", "update tavro_fin.relacionamento_titulo_receber set sequencial_pedido = -1 where sequencial_pedido = "
                      "(select sequencial_pedido from tavro_ven.pedido where numero_pedido = 8701)", "/cielo/public/v2/orders/ord-demo-88120/capture", "123450"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    if (c.sql) Exec(c.sql);
    peer.Esquecer();
    checkout.Roteiro({});
    const int logs = Logs("CapturarTransacao");
    QString json;
    EXPECT_EQ(Chama("CapturarTransacao", &json), "OK");
    const auto pedidos = Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].metodo, "PUT");
    EXPECT_EQ(pedidos[0].alvo(), c.alvo);
    EXPECT_EQ(pedidos[0].corpo, "{}");
    EXPECT_TRUE(json.contains("\"status\":2")) << json.toStdString();
    EXPECT_EQ(Pedido("cartao_situacao"), "A");
    EXPECT_EQ(Ultimo("operacao"), "V");
    // Multiplied by 100 so that the text has no decimal separator and does not depend on the
    // session's number format.
    EXPECT_EQ(Ultimo("to_char(valor * 100)"), c.valor);
    EXPECT_EQ(Ultimo("status"), "2");
    EXPECT_EQ(Logs("CapturarTransacao"), logs + 1);
    Restaura();
  }
  // The void of the same order: "/void" with the invoice's amount; "C" on order and history.
  peer.Esquecer();
  checkout.Roteiro({});
  EXPECT_EQ(Chama("CancelarTransacao"), "OK");
  ASSERT_EQ(Pedidos().size(), 1u);
  EXPECT_EQ(Pedidos()[0].alvo(), "/cielo/public/v2/orders/ord-demo-88120/void?amount=100000");
  EXPECT_EQ(Pedido("cartao_situacao"), "C");
  EXPECT_EQ(Ultimo("operacao || '/' || status || '/' || to_char(valor * 100)"), "C/5/100000");
  EXPECT_EQ(Logs("CancelarTransacao"), 1);
}

// Runs a capture and then a void for each status the service may give. A capture succeeds only on
// 2 and 7; any other status returns an error text and leaves order and history alone. A void takes
// 1 to 8 as done and stores the status it was given.
TEST_F(CheckoutTest, TheCaptureAndVoidWritersByStatus) {
  TokenValido();
  const char* em = "Erro ao capturar a transação: Transação em processamento";
  const struct {
    int status;
    const char* captura;  // nullptr: "OK" with "A" and a "V" row
  } casos[] = {{1, em},
               {2, nullptr},
               {3, "Erro ao capturar a transação: Transação não autorizada"},
               {4, "Erro ao capturar a transação: Transação expirada"},
               {5, "Erro ao capturar a transação: Transação cancelada pelo logista"},
               {6, em},
               {7, nullptr},
               {8, "Erro ao capturar a transação: Transação cancelada pelo cliente"},
               {9, "Erro ao capturar a transação: situação 9 desconhecida."},
               {0, "Erro ao capturar a transação: situação 0 desconhecida."}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    RoteiroCheckout r;
    // One script serves both calls of the round, so the capture and the void get the same status
    // back.
    r.situacaoCaptura = r.situacaoCancelamento = c.status;
    checkout.Roteiro(r);
    const int antes = Historicos();
    EXPECT_EQ(Chama("CapturarTransacao"), c.captura ? QString::fromUtf8(c.captura) : QStringLiteral("OK"));
    EXPECT_EQ(Pedido("cartao_situacao"), "A");
    EXPECT_EQ(Historicos(), antes + (c.captura ? 0 : 1));
    if (!c.captura) EXPECT_EQ(Ultimo("operacao || '/' || status"), "V/" + std::to_string(c.status));
    // A void writes "C" for every status from 1 to 8; others are an error naming the status.
    const bool valido = c.status >= 1 && c.status <= 8;
    // The void is refused when the order already stands at "C", so the state is put back to "A"
    // and does not hang on what the capture left.
    Exec("update tavro_ven.pedido set cartao_situacao = 'A' where sequencial_pedido = " + pedido);
    EXPECT_EQ(Chama("CancelarTransacao"),
              valido ? QStringLiteral("OK")
                     : QStringLiteral("Erro ao cancelar a transação: situação ") + QString::number(c.status) +
                           QStringLiteral(" desconhecida."));
    EXPECT_EQ(Pedido("cartao_situacao"), valido ? "C" : "A");
    if (valido) EXPECT_EQ(Ultimo("operacao || '/' || status"), "C/" + std::to_string(c.status));
    // A successful void leaves "C" and a history row; without this the next round would start from
    // a cancelled order.
    Restaura();
  }
  // An empty answer.
  Responde("PUT", "/cielo/public/v2/orders/ord-demo-88120/capture", "");
  EXPECT_EQ(Chama("CapturarTransacao"), "Retorno da API vazio. Por favor verifique.");
}

// ---------------------------------------------------------------------------- look-ups' writers

TEST_F(CheckoutTest, TheOrderNumberWriterByStatusWithItsValidity) {
  TokenValido();
  // The letter in the history depends on the outcome: "C" when the payment was refused, expired or
  // cancelled, "F" when it was paid or authorized. A status can be known and still write nothing,
  // as with "Pending", which is 1. The call answers "OK" in all the cases, since the look-up
  // itself worked.
  const struct {
    const char* texto;
    const char* cartao;    // the order's new state; nullptr: nothing written
    const char* operacao;
    int status;
  } casos[] = {{"Negado", "R", "C", 3},      {"Expired", "C", "C", 4}, {"cancelado", "C", "C", 5},
               {"Chargeback", "C", "C", 8},  {"PAGO", "A", "F", 2},    {"authorized", "A", "F", 7},
               {"Pending", nullptr, "", 1},  {"Não Finalizado", nullptr, "", 6}, {"Estranho", nullptr, "", 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    // Starting from "P", a value that none of the cases writes, shows whether the order was
    // touched at all.
    Exec("update tavro_ven.pedido set cartao_situacao = 'P' where sequencial_pedido = " + pedido);
    RoteiroCheckout r;
    r.situacaoPedido = c.texto;
    checkout.Roteiro(r);
    // Taken in each round because the log rows pile up: Restaura clears the history but not the
    // console log.
    const int antes = Historicos(), logs = Logs("ConsultarPagamentoCheckoutOrderNumber");
    EXPECT_EQ(Chama("ConsultarPagamentoCheckoutOrderNumber"), "OK");
    EXPECT_EQ(Logs("ConsultarPagamentoCheckoutOrderNumber"), logs + 1);
    EXPECT_EQ(Pedido("cartao_situacao"), c.cartao ? c.cartao : "P");
    EXPECT_EQ(Historicos(), antes + (c.cartao ? 1 : 0));
    if (c.cartao) {
      EXPECT_EQ(Ultimo("operacao || '/' || status || '/' || to_char(valor * 100) || '/' || bandeira || '/' || codigo_autorizacao"),
                std::string(c.operacao) + "/" + std::to_string(c.status) + "/123450/Visa/A71234");
      // "finishedDate" plus 15 days; the event at "createdDate".
      EXPECT_EQ(Ultimo("to_char(vigencia_autorizacao, 'dd/mm/yyyy hh24:mi')"), "30/12/2026 10:05");
      EXPECT_EQ(Ultimo("to_char(data_evento, 'dd/mm/yyyy hh24:mi')"), "15/12/2026 10:00");
    }
    Restaura();
  }
  // An order whose card state is null keeps it; an answer without items leaves the value null.
  Exec("update tavro_ven.pedido set cartao_situacao = null where sequencial_pedido = " + pedido);
  RoteiroCheckout r;
  r.semItens = true;
  checkout.Roteiro(r);
  EXPECT_EQ(Chama("ConsultarPagamentoCheckoutOrderNumber"), "OK");
  EXPECT_EQ(Pedido("nvl(cartao_situacao, 'nulo')"), "nulo");
  EXPECT_EQ(Ultimo("operacao || '/' || nvl(to_char(valor * 100), 'nulo')"), "F/nulo");
}

// The steps build on each other without Restaura: an authorized payment, a denied one, then a 404
// after and before the end of the link's validity. The order and history left by one step are the
// start of the next.
TEST_F(CheckoutTest, PaymentsByLinkWriteBetweenTheReplicationSwitchesAndTheExpiredLinkCancels) {
  TokenValido();
  db->clearLog();
  EXPECT_EQ(Chama("ConsultarPagamentoIDLink"), "OK");
  ASSERT_EQ(Pedidos().size(), 1u);
  EXPECT_EQ(Pedidos()[0].caminho, "/cielo/public/v1/products/lnk-demo-4471/payments");
  EXPECT_EQ(Pedido("situacao || '/' || cartao_situacao || '/' || order_number_link"), "A/A/ord-demo-88120");
  // The same status 7 is stored as "P" when it is found by link and as "F" when it is found by
  // order number.
  EXPECT_EQ(Ultimo("operacao || '/' || status || '/' || to_char(valor * 100) || '/' || nvl(link_preautorizacao, 'nulo')"),
            "P/7/123450/nulo");
  EXPECT_NEAR(Scalar("select (vigencia_autorizacao - sysdate) * 24 from tavro_ven.historico_transacao_cartao where "
                     "id_historico_transacao_cartao = (select max(id_historico_transacao_cartao) from "
                     "tavro_ven.historico_transacao_cartao)").asDouble(), 360, 1);
  // Keeps the text of the block that turns replication off around its writes; the switches, the
  // two writes and the COMMIT must all stand in that single statement.
  std::string bloco;
  for (const auto& e : db->log())
    if (e.sql.find("ENABLE_REPLICATION_MODE") != std::string::npos) bloco = e.sql;
  const auto liga = bloco.find("ENABLE_REPLICATION_MODE"), atualiza = bloco.find("UPDATE TAVRO_VEN.PEDIDO"),
             insere = bloco.find("INSERT INTO TAVRO_VEN.HISTORICO"), commit = bloco.find("COMMIT"),
             desliga = bloco.find("DISABLE_REPLICATION_MODE");
  ASSERT_NE(desliga, std::string::npos) << bloco;
  // A piece that is missing has position npos, the largest value, and so breaks the chain as
  // surely as a wrong order does. DISABLE must come last, after the COMMIT, so that the writes are
  // committed while the mode is on.
  EXPECT_TRUE(liga < atualiza && atualiza < insere && insere < commit && commit < desliga) << bloco;

  // A denied payment by link: situation and card state move with it.
  RoteiroCheckout r;
  r.situacaoLink = "Denied";
  checkout.Roteiro(r);
  EXPECT_EQ(Chama("ConsultarPagamentoIDLink"), "OK");
  EXPECT_EQ(Pedido("situacao || '/' || cartao_situacao"), "C/R");
  EXPECT_EQ(Ultimo("operacao || '/' || status"), "C/3");

  // 404 with nothing: after the link's validity the payment counts as expired.
  Responde("GET", "/cielo/public/v1/products/lnk-demo-4471/payments", "", 404);
  Exec("update tavro_ven.historico_transacao_cartao set vigencia_autorizacao = sysdate - 1 where operacao = 'A' and "
       "sequencial_pedido = " + pedido);
  EXPECT_EQ(Chama("ConsultarPagamentoIDLink"), "OK");
  EXPECT_EQ(Pedido("situacao || '/' || cartao_situacao"), "C/C");
  EXPECT_EQ(Ultimo("operacao || '/' || status || '/' || to_char(valor * 100)"), "C/4/0");
  // Before it, the same answer is the error object and nothing is written.
  Exec("update tavro_ven.historico_transacao_cartao set vigencia_autorizacao = sysdate + 1 where operacao = 'A' and "
       "sequencial_pedido = " + pedido);
  // Counted after the expired case has written its row, so only the last call is measured.
  const int antes = Historicos();
  const QString erro = Chama("ConsultarPagamentoIDLink");
  EXPECT_TRUE(erro.startsWith("{\"errorCode\":\"404\",\"status\":\"Erro\",\"message\":\"Erro ao executar")) << erro.toStdString();
  EXPECT_EQ(Historicos(), antes);
  // Four calls, four rows: the log is written for the denied, the expired and the failed look-up
  // too.
  EXPECT_EQ(Logs("ConsultarPagamentoIDLink"), 4);
}

TEST_F(CheckoutTest, TheLinkWriterCreatesUpdatesQueriesAndDeletesTheLink) {
  TokenValido();
  // The demo may already hold notices, so the creation is measured against this count.
  const int notificacoes = int(Scalar("select count(*) from tavro.notificacao").asInt());
  EXPECT_EQ(Chama("CriarLinkPagamento"), "OK");
  auto pedidos = Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].metodo, "POST");
  EXPECT_EQ(pedidos[0].caminho, "/cielo/public/v1/products");
  // The body is compared as a whole, so the order of the fields and the amounts sent as texts are
  // pinned as well. The price is the order's total with the 10 % on top, not the invoice's total.
  EXPECT_EQ(pedidos[0].corpo,
            "{\"Type\":\"Asset\",\"name\":\"Pedido (8701)\",\"description\":\"PICANHA BOVINA PECA  - 5,200(KG) - R$ 259,48|"
            "ACEM BOVINO RESFRIAD - 10,500(KG) - R$ 341,25|HAMBURGUER BOVINO    - 12,000(KG) - R$ 246,00|\","
            "\"showDescription\":\"true\",\"price\":\"86554\",\"weight\":\"27700\",\"shipping\":{\"type\":\"Free\"},"
            "\"SoftDescriptor\":\"Pedido8701\"}");
  // The percentage used is kept on the order, next to the new link.
  EXPECT_EQ(Pedido("prec_acresc_pre_autorizado"), "10");
  EXPECT_EQ(Pedido("id_link || '/' || url_link || '/' || situacao || '/' || cartao_situacao"),
            "lnk-new-5001/https://cielo.demo/lnk-new-5001/E/P");
  EXPECT_EQ(Ultimo("operacao || '/' || status || '/' || to_char(valor * 100) || '/' || link_preautorizacao"),
            "A/1/86554/https://cielo.demo/lnk-new-5001");
  EXPECT_EQ(Ultimo("to_char(vigencia_autorizacao, 'dd/mm/yyyy hh24:mi')"), "31/12/2026 23:59");
  // The customer's notice with the link.
  EXPECT_EQ(Scalar("select count(*) from tavro.notificacao").asInt(), notificacoes + 1);
  EXPECT_EQ(Scalar("select assunto || ' | ' || mensagem from tavro.notificacao where id_notificacao = (select "
                   "max(id_notificacao) from tavro.notificacao)").asText(),
            "Pagamento do pedido 8701 | Pague seu pedido com cartão pelo link: https://cielo.demo/lnk-new-5001");

  // Both go to the id that the creation has just stored, not to the demo's old link; the paths
  // below prove that the order was updated.
  EXPECT_EQ(Chama("AtualizarLinkPagamento"), "OK");
  EXPECT_EQ(Chama("ConsultarLinkPagamento"), "OK");
  pedidos = Pedidos();
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[1].metodo + " " + pedidos[1].caminho, "PUT /cielo/public/v1/products/lnk-new-5001");
  EXPECT_EQ(pedidos[1].corpo.find("showDescription"), std::string::npos);
  EXPECT_EQ(pedidos[2].metodo + " " + pedidos[2].caminho, "GET /cielo/public/v1/products/lnk-new-5001");
  // The peer's HTTP library never reads a GET's body; the length shows the empty object went.
  EXPECT_EQ(pedidos[2].cabecalho("Content-Length"), "2");
  // The demo's own row plus one each from the creation, the update and the query.
  EXPECT_EQ(Historicos(), 4);

  EXPECT_EQ(Chama("ExcluirLinkPagamento"), "OK");
  pedidos = Pedidos();
  ASSERT_EQ(pedidos.size(), 4u);
  EXPECT_EQ(pedidos[3].metodo + " " + pedidos[3].caminho, "DELETE /cielo/public/v1/products/lnk-new-5001");
  // The deletion empties both link columns and cancels the card state, while the order's own
  // situation stays at "E".
  EXPECT_EQ(Pedido("nvl(id_link, 'nulo') || '/' || nvl(url_link, 'nulo') || '/' || situacao || '/' || cartao_situacao"),
            "nulo/nulo/E/C");
  EXPECT_EQ(Ultimo("operacao || '/' || status || '/' || nvl(to_char(valor * 100), 'nulo') || '/' || "
                   "nvl(to_char(vigencia_autorizacao), 'nulo')"), "C/5/nulo/nulo");
  for (const char* op : {"CriarLinkPagamento", "AtualizarLinkPagamento", "ConsultarLinkPagamento", "ExcluirLinkPagamento"})
    EXPECT_EQ(Logs(op), 1) << op;
}

// Checks that the order's update and the history's insert stand or fall together, and that odd
// characters in a link id do not break the request.
TEST_F(CheckoutTest, AWriterFailureLeavesOrderAndHistoryAsTheyWereAndIdsArePercentEncoded) {
  TokenValido();
  Exec("update tavro_ven.pedido set cartao_situacao = 'P' where sequencial_pedido = " + pedido);
  // A brand longer than its column: the insert fails after the order's update.
  Responde("GET", "/cielo/public/v2/orders/ord-demo-88120",
           "{\"cart\":{\"items\":[{\"unitPrice\":100}]},\"payment\":{\"status\":\"Paid\",\"brand\":\"" +
               std::string(40, 'V') + "\"}}");
  const int antes = Historicos();
  const QString r = Chama("ConsultarPagamentoCheckoutOrderNumber");
  // The database's own error text must reach the caller, or a payment that was found but not
  // stored would pass as done.
  EXPECT_NE(r, "OK");
  EXPECT_TRUE(r.contains("ORA-")) << r.toStdString();
  EXPECT_EQ(Pedido("cartao_situacao"), "P");
  EXPECT_EQ(Historicos(), antes);
  // The console row survives although the writes were undone, so the exchange can still be traced.
  EXPECT_EQ(Logs("ConsultarPagamentoCheckoutOrderNumber"), 1);
  // A link id with a slash and a blank stays one path segment.
  Exec("update tavro_ven.pedido set id_link = 'a b/c' where sequencial_pedido = " + pedido);
  peer.Esquecer();
  checkout.Roteiro({});
  Chama("ConsultarLinkPagamento");
  ASSERT_EQ(Pedidos().size(), 1u);
  EXPECT_EQ(Pedidos()[0].caminho, "/cielo/public/v1/products/a b/c");
}

TEST_F(CheckoutTest, TheServiceDownOrAnsweringGarbageGivesAClearTextAndStoresNothing) {
  TokenValido();
  const int antes = Historicos();
  // Three kinds of trouble follow: an HTTP error whose body is carried into the text, a good
  // status with a body that is not JSON, and a port where nobody listens.
  Responde("GET", "/cielo/public/v2/orders/ord-demo-88120", "<html>erro</html>", 500);
  QString r = Chama("ConsultarPagamentoCheckoutOrderNumber");
  EXPECT_TRUE(r.contains("Erro ao executar <html>erro</html>")) << r.toStdString();
  Responde("GET", "/cielo/public/v2/orders/ord-demo-88120", "isto não é json");
  EXPECT_EQ(Chama("ConsultarPagamentoCheckoutOrderNumber"), "Retorno da API inválido. Por favor verifique.");
  Exec("update tavro_mat.integracao_api set url = 'http://127.0.0.1:" + std::to_string(tavrotest::PortaFechada()) +
       "/cielo/' where nome = 'CieloCheckout'");
  r = Chama("ConsultarPagamentoCheckoutOrderNumber");
  EXPECT_TRUE(r.contains("Erro ao executar")) << r.toStdString();
  EXPECT_EQ(Historicos(), antes);
  // Each of the three calls left its console row.
  EXPECT_EQ(Logs("ConsultarPagamentoCheckoutOrderNumber"), 3);
}

// ---------------------------------------------------------------------------- the user's road

class CheckoutRoadTest : public CheckoutTest {
protected:
  void SetUp() override {
    // The base comes first: the lines below need the peer's address and the key in `pedido`.
    CheckoutTest::SetUp();
    // The request is answered in both spellings, so either one the client sends finds the
    // operating mode.
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      peer.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    peer.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    peer.Livro(true);
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(peer.Porta()) + "' where codigo_empresa = 1");
    romaneio = Scalar("select sequencial_romaneio from tavro_ven.pedido where sequencial_pedido = " + pedido).asText();
    // The demo's buildable NF-e of company 1 becomes the invoice of the card-paid order's load.
    id = Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and numero_documento = 8101")
             .asText();
    ASSERT_FALSE(id.empty());
    // Puts the invoice into the state from which the page can send it and moves it into the
    // order's load. The next update ties it to the order through the outgoing invoice's row.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1, tipo_documento = 1, sequencial_romaneio = " +
         romaneio + " where id_nota_fiscal = " + id);
    Exec("update tavro_mat.nota_saida set id_nota_fiscal = " + id + " where sequencial_pedido = " + pedido);
    Sync();
  }
  // The romaneio page on the order's load, its NF-e ticked; `passo` acts.
  void Pagina(std::function<void(TF_eDoc&)> passo) {
    // Key 14 holds the loads the page is opened on. Old rows go first, so the page shows this
    // romaneio and no other.
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + romaneio + ")");
    // The expectations inside the handler run only if the page opens. Without this flag a page
    // that never came up would pass unnoticed.
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      aberto = true;
      auto& f = static_cast<TF_eDoc&>(form);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
      EXPECT_TRUE(f.Q_Romaneio->Locate("ID_NOTA_FISCAL", std::stoi(id)));
      // The tick is posted before `passo` runs, so the buttons work on a stored row and not on one
      // still being edited.
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
      f.Q_Romaneio->Post();
      passo(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    EXPECT_TRUE(aberto);
  }
  static QStringList Log(TF_eDoc& f) { return f.RichProgresso->Lines()->ToQStringList(); }
  std::string Nfe() { return Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + id).asText(); }
  std::string romaneio, id;
};

// TokenValido is not called here, so the send has to fetch a token first: two requests, the token
// and then the capture. The amount is the invoice's 1,000.00 and not the 1,234.50 reserved when
// the link was paid.
TEST_F(CheckoutRoadTest, SendingTheNFeOfACardPaidOrderCapturesTheInvoicesAmount) {
  // The card order's title has no account: the slip step's approval check warns.
  ui.expectBox(QRegularExpression(QString::fromUtf8("^ATENÇÃO: Não está homologada a impressão de boleto para a conta , "
                                                    "espécie de cobrança 07902 ")),
               mrOk);
  Pagina([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    const std::string texto = log.join("\n").toStdString();
    EXPECT_FALSE(log.join("\n").contains("Função ainda não instalada.")) << texto;
    const int ok = int(log.indexOf("Integração Vendas Cartão - Transação OK"));
    ASSERT_GE(ok, 0) << texto;
    // The colour is part of the result: success is green here and the failed capture in the next
    // test is red.
    EXPECT_EQ(f.RichProgresso->LineColor(ok), clGreen);
    // The step's announcement must stand directly above its outcome. QStringList::value gives an
    // empty string outside the list, so a missing line fails the check and does not crash.
    EXPECT_TRUE(log.value(ok - 1).startsWith("Integração Vendas Cartão - Atualizando valor da transação ...")) << texto;
    ui::testing::picture(f, "checkout_captura_ok");
  });
  EXPECT_EQ(Nfe(), "A");
  const auto pedidos = Pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].metodo + " " + pedidos[0].caminho, "POST /cielo/oauth2/token");
  EXPECT_EQ(pedidos[1].metodo + " " + pedidos[1].alvo(), "PUT /cielo/public/v2/orders/ord-demo-88120/capture?amount=100000");
  EXPECT_EQ(Ultimo("operacao || '/' || status || '/' || to_char(valor * 100)"), "V/2/100000");
  EXPECT_EQ(Pedido("cartao_situacao"), "A");
  EXPECT_EQ(Logs("CapturarTransacao"), 1);
}

// Status 6 is an error for the capture even though the invoice itself was sent. The NF-e must then
// end in "P" and not in "A", with no history row and the card state unchanged.
TEST_F(CheckoutRoadTest, ACaptureInProcessingPutsTheNFeBackInProcessingInRed) {
  RoteiroCheckout r;
  r.situacaoCaptura = 6;
  checkout.Roteiro(r);
  const int antes = Historicos();
  Pagina([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    const int erro = int(log.indexOf("Erro ao capturar a transação: Transação em processamento"));
    ASSERT_GE(erro, 0) << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(erro), clRed);
    ui::testing::picture(f, "checkout_captura_em_processamento");
  });
  EXPECT_EQ(Nfe(), "P");
  EXPECT_EQ(Historicos(), antes);
  EXPECT_EQ(Pedido("cartao_situacao"), "A");
}

TEST_F(CheckoutRoadTest, ATokenThatCannotBeRenewedStopsTheCaptureWithItsText) {
  // The expired date forces a renewal and the wrong password makes it fail, so the capture is
  // stopped before its own request.
  Exec("update tavro_mat.integracao_api set validade_token = sysdate - 1, senha = 'errada' where nome = 'CieloCheckout'");
  const int antes = Historicos();
  const std::string pedidoAntes = Pedido("situacao || '/' || cartao_situacao || '/' || id_link");
  Pagina([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    // Looks for the text anywhere in a line, because the page may put words of its own around it.
    const auto linha = std::find_if(log.begin(), log.end(), [](const QString& l) { return l.contains("Falha ao gerar novo token."); });
    ASSERT_NE(linha, log.end()) << log.join("\n").toStdString();
    EXPECT_FALSE(log.join("\n").contains("Token de Autenticação")) << log.join("\n").toStdString();
  });
  // Token requests may have been made, but no capture went out. The two checks below confirm that
  // the history and the order are as they were before the send.
  for (const auto& p : Pedidos()) EXPECT_EQ(p.caminho, "/cielo/oauth2/token");
  EXPECT_EQ(Historicos(), antes);
  EXPECT_EQ(Pedido("situacao || '/' || cartao_situacao || '/' || id_link"), pedidoAntes);
}

}  // namespace
