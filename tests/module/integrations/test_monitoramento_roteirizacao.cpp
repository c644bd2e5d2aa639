// The routing buttons of the trip-monitoring form on Ravex: the orders listed under key 1 sent
// with their master data, and a load's vehicle data, against the scripted platform on 127.0.0.1.

#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "platform/data/DBTables.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::RespostaFalsa;
using Form = TF_IntegracaoMonitoramentoViagens;

// Presses the two sending buttons against a scripted platform and judges them by the requests it
// received, the memo and the rows left behind. Regras gives the default answers, and a test
// overrides one by scripting the same target again. The usual order is to prepare the rows, fill
// the list with Lista, open the form with Abre and then click.
class MonitoramentoRoteirizacaoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_mat.integracao_api set url = replace(url, 'http://127.0.0.1:8095', '" + peer.Base() + "')");
    Exec("update tavro_ven.parametros set layout_integracao = 'X' where codigo_empresa = 1");
    Sync();
    RegistraIntegracoes();
    ui::SetBoxService(&ui.script());
    romaneio = Scalar("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga monitorada Trafegus'").asText();
    ASSERT_FALSE(romaneio.empty());
    Regras();
  }
  void TearDown() override {
    f.reset();
    ModuleTest::TearDown();
  }
  // Matches by the start of the target, so "/ravex/pedidos" also answers the call for an order's
  // items, "/ravex/pedidos/6601/itens".
  void Responde(const std::string& metodo, const std::string& alvo, const std::string& corpo, int status = 200) {
    RespostaFalsa r{corpo, status, "application/json"};
    r.prefixo = true;
    peer.Responder(metodo, alvo, r);
  }
  // The platform knows no reference point, finds the carrier, and gives every record its id.
  void Regras() {
    Responde("POST", "/ravex/token", "{\"access_token\":\"rvx-9\"}");
    Responde("GET", "/ravex/estados?", "{\"success\":true,\"data\":{\"id\":\"12\"}}");
    Responde("GET", "/ravex/cidades?", "{\"success\":true,\"data\":{\"id\":\"5002704\"}}");
    // Success with null data means "not found", which makes the form create the reference point
    // with a POST.
    Responde("GET", "/ravex/pontosReferencia/codigo/", "{\"success\":true,\"data\":null}");
    Responde("GET", "/ravex/transportadoras/cnpj/", "{\"success\":true,\"data\":{\"id\":\"5521\"}}");
    // The first pair is spelled out so that the compiler can deduce the type of the list. The ids
    // differ from one another, so an id in a later path tells which answer it came from.
    for (const auto& [alvo, id] : {std::pair{"/ravex/pontosReferencia", "7002"}, {"/ravex/gruposReferencia", "4402"},
                                   {"/ravex/pedidos", "6601"}, {"/ravex/produtos", "3303"}, {"/ravex/tiposVeiculo", "2201"},
                                   {"/ravex/veiculos", "8811"}})
      Responde("POST", alvo, std::string("{\"success\":true,\"data\":\"") + id + "\"}");
  }
  // Sets the inputs before FormShow, as the form needs them there, and leaves the click to the
  // test. Each call replaces the form, so the memo starts anew, while the requests recorded by the
  // peer go on adding up.
  Form& Abre() {
    f = std::make_unique<Form>();
    F_IntegracaoMonitoramentoViagens = f.get();
    f->vCodigoEmpresa = 1;
    f->vSequencialRomaneio = std::stod(romaneio);
    f->vTempoLimite = 2000;
    f->FormShow(nullptr);
    return *f;
  }
  // Replaces the list under key 1. It takes order numbers but stores the orders' keys, and only
  // for orders of the demo load. With an empty text the list is just emptied, since "in ()" would
  // not be valid SQL.
  void Lista(const std::string& pedidos) {
    Exec("delete from tavro.clausula_in where chave = 1");
    if (!pedidos.empty())
      Exec("insert into tavro.clausula_in (chave, numero) select 1, sequencial_pedido from tavro_ven.pedido where "
           "sequencial_romaneio = " + romaneio + " and numero_pedido in (" + pedidos + ")");
  }
  std::string Pedido(int numero) {
    return Scalar("select sequencial_pedido from tavro_ven.pedido where numero_pedido = " + std::to_string(numero) +
                  " and sequencial_romaneio = " + romaneio).asText();
  }
  // Joins the three columns into one text: "E", "F" and "API" read as "EFAPI". The max returns a
  // row even when the order has none, and nvl turns that into "-".
  std::string Integracao(int numero) {
    return Scalar("select nvl(max(situacao_integracao || situacao_pedido || nome_arquivo), '-') from tavro_ven.pedido_integracao "
                  "where sequencial_pedido = " + Pedido(numero)).asText();
  }
  // The requests from position desde on, as method and path. Token calls are left out, so a run
  // that only logs in counts as having sent nothing.
  std::vector<std::string> Caminhos(std::size_t desde) const {
    std::vector<std::string> r;
    const auto todos = peer.Pedidos();
    for (std::size_t i = desde; i < todos.size(); ++i)
      if (todos[i].caminho != "/ravex/token") r.push_back(todos[i].metodo + " " + todos[i].caminho);
    return r;
  }
  QStringList Linhas() const { return f->memoRetorno->Lines()->ToQStringList(); }
  // The load's products, orders and items unknown to the platform.
  void Desconhecidos() {
    const std::string itens = "(select i.sequencial_pedido from tavro_ven.pedido i where i.sequencial_romaneio = " + romaneio + ")";
    // With the stored ids gone the form has to send the products, items and orders again instead
    // of taking them as known.
    Exec("update tavro_ven.produto set id_integracao_ravex = null where sequencial_produto in (select sequencial_produto from "
         "tavro_ven.item_pedido where sequencial_pedido in " + itens + ")");
    Exec("update tavro_ven.item_pedido set id_integracao_ravex = null where sequencial_pedido in " + itens);
    Exec("update tavro_ven.pedido set id_integracao_ravex = null where sequencial_romaneio = " + romaneio);
  }

  FakeEdocServer peer;
  ui::testing::ScriptedUi ui;
  std::unique_ptr<Form> f;
  std::string romaneio;
};

TEST_F(MonitoramentoRoteirizacaoTest, TheListedOrdersGoWithTheirMasterDataInOrder) {
  // Nothing listed: nothing sent.
  Lista("");
  Abre();
  f->btnEnviaPedidos->Click();
  // The login did take place, as the memo line below shows, but Caminhos does not count it.
  EXPECT_TRUE(Caminhos(0).empty());
  EXPECT_EQ(Linhas(), QStringList{"Executando Autenticação"});

  // Both orders: their master data in the Part's order, then their items; both marked "E".
  Desconhecidos();
  Lista("7301, 7302");
  Abre();
  f->btnEnviaPedidos->Click();
  const QStringList l = Linhas();
  const std::string texto = l.join("\n").toStdString();
  for (int n : {7301, 7302}) {
    EXPECT_TRUE(l.contains(QString::fromStdString("Pedido " + Pedido(n) + " integrado com sucesso..."))) << texto;
    EXPECT_EQ(Integracao(n), "EFAPI") << n;
  }
  EXPECT_EQ(l.count("...................................."), 2) << texto;
  // Products, then the order, then its items.
  const auto caminhos = Caminhos(0);
  // Position of the first request that starts with c, or the number of requests when there is
  // none.
  const auto primeiro = [&](const std::string& c) {
    return std::find_if(caminhos.begin(), caminhos.end(), [&](const std::string& x) { return x.rfind(c, 0) == 0; }) - caminhos.begin();
  };
  EXPECT_LT(primeiro("POST /ravex/produtos"), primeiro("POST /ravex/pedidos")) << texto;
  EXPECT_LT(primeiro("POST /ravex/pedidos"), primeiro("POST /ravex/pedidos/6601/itens")) << texto;
  // Closes the chain: the items were found, and since the other two come before them, they were
  // found too.
  EXPECT_LT(primeiro("POST /ravex/pedidos/6601/itens"), std::ptrdiff_t(caminhos.size())) << texto;

  // A row already in "E" stays as it is and the success line still comes.
  const std::string antes = Scalar("select count(*) from tavro_ven.pedido_integracao").asText();
  Lista("7301");
  Abre();
  f->btnEnviaPedidos->Click();
  EXPECT_TRUE(Linhas().contains(QString::fromStdString("Pedido " + Pedido(7301) + " integrado com sucesso...")));
  // Counts the whole table, so a second row for this order would show.
  EXPECT_EQ(Scalar("select count(*) from tavro_ven.pedido_integracao").asText(), antes);
  EXPECT_EQ(Integracao(7301), "EFAPI");
}

// A customer the platform does not know yet: one press finds its state, then its city with that
// state's id, and goes on to the reference point and the order.
TEST_F(MonitoramentoRoteirizacaoTest, OnePressFindsTheStateThenTheCityWithItsId) {
  Desconhecidos();
  const std::string cliente = Scalar("select codigo_cliente from tavro_ven.pedido where sequencial_pedido = " + Pedido(7301)).asText();
  // The stored ids would spare the form its look-ups; without them it has to ask for the state,
  // the city and the reference point.
  Exec("update tavro_fin.cliente set id_uf_ravex = null, id_cidade_ravex = null, id_integracao_ravex = null "
       "where codigo_cliente = " + cliente);
  // A single order, so exactly one city look-up is expected.
  Lista("7301");
  Abre();
  f->btnEnviaPedidos->Click();
  const std::string texto = Linhas().join("\n").toStdString();
  std::vector<std::string> cidades;
  // The path is compared without the query, while alvo() keeps it for the checks below.
  for (const auto& p : peer.Pedidos())
    if (p.caminho == "/ravex/cidades") cidades.push_back(p.alvo());
  ASSERT_EQ(cidades.size(), 1u) << texto;
  EXPECT_EQ(cidades[0].rfind("/ravex/cidades?estadoId=12&nome=", 0), 0u) << cidades[0];
  // Longer than the bare prefix, so a city name was really sent after "nome=".
  EXPECT_GT(cidades[0].size(), std::string("/ravex/cidades?estadoId=12&nome=").size()) << cidades[0];
  EXPECT_EQ(Scalar("select id_uf_ravex || '/' || id_cidade_ravex from tavro_fin.cliente where codigo_cliente = " + cliente).asText(),
            "12/5002704");
  // Compared as whole texts here, so the call for the order's items does not pass for the order
  // itself.
  const auto caminhos = Caminhos(0);
  for (const char* c : {"POST /ravex/pontosReferencia", "POST /ravex/pedidos"})
    EXPECT_NE(std::find(caminhos.begin(), caminhos.end(), c), caminhos.end()) << c << "\n" << texto;
  EXPECT_TRUE(Linhas().contains(QString::fromStdString("Pedido " + Pedido(7301) + " integrado com sucesso..."))) << texto;
}

TEST_F(MonitoramentoRoteirizacaoTest, AFailingProductLeavesTheNextOrderUntouched) {
  Desconhecidos();
  // Takes the place of the answer given by Regras for the same target.
  Responde("POST", "/ravex/produtos", "{\"success\":false,\"message\":\"Produto inválido\"}", 400);
  Lista("7301, 7302");
  Abre();
  f->btnEnviaPedidos->Click();
  const QStringList l = Linhas();
  const std::string texto = l.join("\n").toStdString();
  EXPECT_TRUE(l.contains(QString::fromStdString("Integrando Pedido " + Pedido(7301) + "..."))) << texto;
  // The failure ends the whole run, not just the first order: the second one is not even
  // announced.
  EXPECT_FALSE(l.contains(QString::fromStdString("Integrando Pedido " + Pedido(7302) + "..."))) << texto;
  // "-" means no integration row was written, neither for the order that failed nor for the one
  // after it.
  for (int n : {7301, 7302}) EXPECT_EQ(Integracao(n), "-") << n;
  for (const auto& c : Caminhos(0)) EXPECT_NE(c, "POST /ravex/pedidos") << texto;
}

TEST_F(MonitoramentoRoteirizacaoTest, TheLoadsVehicleIsSentOnlyWhenTheCarrierIsUnknown) {
  const struct {
    const char* caso;
    std::string transportadora;
    bool veiculoEnviado;
  } casos[] = {{"carrier found", "{\"success\":true,\"data\":{\"id\":\"5521\"}}", false},
               {"carrier not found", "{\"success\":false,\"data\":null}", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    peer.Esquecer();
    Regras();
    // Scripted after Regras, whose default is a carrier that is found.
    Responde("GET", "/ravex/transportadoras/cnpj/", c.transportadora);
    // Cleared in each round, so a stored id cannot be the reason why no vehicle is sent.
    Exec("update tavro_fro.equipamento set id_integracao_ravex = null where id_equipamento = (select codigo_veiculo from "
         "tavro_ven.romaneio where sequencial_romaneio = " + romaneio + ")");
    Abre();
    f->btnEnviaCarga->Click();
    const QStringList l = Linhas();
    const std::string texto = l.join("\n").toStdString();
    bool veiculo = false;
    // Compared as a whole, so the call for the vehicle type does not count.
    for (const auto& p : Caminhos(0)) veiculo = veiculo || p == "POST /ravex/veiculos";
    EXPECT_EQ(veiculo, c.veiculoEnviado) << texto;
    // One flag serves both checks: the memo names the missing carrier exactly when the vehicle is
    // sent.
    EXPECT_EQ(l.contains("Transportadora não localizada"), c.veiculoEnviado) << texto;
  }
}

}  // namespace
