// Trip monitoring as a user reaches it: the document-server manager's romaneio page of company
// 1, the monitored load's NF-e ticked, "Envia"; the server authorises and the load goes to the
// trip-monitoring form, whose Trafegus look-ups reach the platform on the same scripted peer.

#include <QStringList>

#include <gtest/gtest.h>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::RespostaFalsa;
using ui::testing::ModalScript;

class MonitoramentoPercursoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(peer.Porta()) + "' where codigo_empresa = 1");
    Exec("update tavro_mat.integracao_api set url = replace(url, 'http://127.0.0.1:8095', '" + peer.Base() + "')");
    Sync();
    RegistraIntegracoes();
    ui::SetBoxService(&ui.script());
    Regras();
    romaneio = Scalar("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga monitorada Trafegus'").asText();
    ASSERT_FALSE(romaneio.empty());
  }
  // The peer as the document server and as Trafegus.
  void Regras() {
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      peer.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    peer.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    peer.Livro(true);
    // Trafegus knows the vehicle and the driver, with the console's user and the app's code.
    const std::string basic = "Basic " + QByteArray("demo:demo-trafegus").toBase64().toStdString();
    for (const auto& [alvo, corpo] : {std::pair{"/trafegus/veiculo/", "{\"codigo\":\"88041\"}"},
                                      {"/trafegus/motorista/", "{\"codigo\":\"52998\"}"}}) {
      RespostaFalsa r{corpo, 200, "application/json"};
      r.prefixo = true;
      r.exige = {{"Authorization", basic}, {"X-App-Trafegus", "100"}};
      peer.Responder("GET", alvo, r);
    }
  }
  void TearDown() override {
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // The romaneio page on the load; the NF-e of `numero` ticked; Envia.
  QStringList Envia(int numero) {
    QStringList log;
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + romaneio + ")");
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
      for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
        f.Q_Romaneio->Edit();
        f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(f.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsInteger() == numero);
        f.Q_Romaneio->Post();
      }
      f.Q_Romaneio->First();
      ui::testing::click(*f.btnEnvia);
      log = f.RichProgresso->Lines()->ToQStringList();
      if (numero == 7301) ui::testing::picture(f, "monitoramento_romaneio_envio");
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    return log;
  }
  std::string Situacao(int numero) {
    return Scalar("select situacao from tavro_nfe.nota_fiscal where numero_documento = " + std::to_string(numero) +
                  " and sequencial_romaneio = " + romaneio).asText();
  }

  FakeEdocServer peer;
  ui::testing::ScriptedUi ui;
  std::string romaneio;
};

TEST_F(MonitoramentoPercursoTest, SendingTheLoadsNFeHandsTheLoadToTheTrafegusLookups) {
  const int antes = int(Scalar("select count(*) from tavro_mat.integracao_log").asInt());
  const QStringList log = Envia(7301);
  const std::string texto = log.join("\n").toStdString();
  EXPECT_EQ(Situacao(7301), "A") << texto;
  for (const char* l : {"Iniciando Integração", "Executando Autenticação", "Buscando veículo",
                        "Veículo encontrado, iniciando atualização do veículo", "Buscando motorista",
                        "Motorista encontrado, iniciando atualização do motorista", "Buscando Ajudante",
                        "BuscarTransportador: Função ainda não instalada."})
    EXPECT_TRUE(log.contains(QString::fromUtf8(l))) << l << "\n" << texto;
  // The form's memo comes back as the manager's error: the run stops at the carrier.
  EXPECT_TRUE(log.join("\n").contains("Erro: Executando Autenticação")) << texto;
  std::vector<tavrotest::PedidoRecebido> trafegus;
  for (const auto& p : peer.Pedidos())
    if (p.caminho.rfind("/trafegus/", 0) == 0) trafegus.push_back(p);
  ASSERT_EQ(trafegus.size(), 3u) << texto;
  EXPECT_EQ(trafegus[0].caminho, "/trafegus/veiculo/MTR2A41");
  EXPECT_EQ(trafegus[1].caminho, "/trafegus/motorista/52998224725");
  EXPECT_EQ(trafegus[2].caminho, "/trafegus/motorista/11144477735");
  EXPECT_EQ(Scalar("select id_integracao_trafegus from tavro_fro.equipamento where placa = 'MTR 2A41'").asText(), "88041");
  EXPECT_EQ(Scalar("select id_motorista_trafegus from tavro_rh.funcionario where nome = 'JOAO CARLOS MOTORISTA'").asText(), "52998");
  EXPECT_EQ(Scalar("select id_motorista_trafegus from tavro_rh.funcionario where nome = 'PEDRO HENRIQUE AJUDANTE'").asText(), "52998");
  // One console row per look-up and the one of the step that stopped.
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.integracao_log").asInt(), antes + 4);
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.integracao_log where identificador like 'BuscarVeiculo Placa: MTR2A41%'").asInt(), 1);

  // The company's PGR code cleared: the check's message after "Erro: ", nothing sent.
  Exec("update tavro_ven.parametros set codigo_pgr_padrao = null where codigo_empresa = 1");
  peer.Esquecer();
  Regras();
  const QStringList outro = Envia(7302);
  const std::string t2 = outro.join("\n").toStdString();
  EXPECT_EQ(Situacao(7302), "A") << t2;
  EXPECT_TRUE(outro.join("\n").contains("Erro: Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não "
                                        "parametrizada. Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento"))
      << t2;
  for (const auto& p : peer.Pedidos()) EXPECT_NE(p.caminho.rfind("/trafegus/", 0), 0u) << p.caminho;
}

}  // namespace
