/*
 * Puts four demo invoices into a known state on one purchase order and opens the manager's page
 * for that order against a fake server. SetUp gives each invoice a key built by Chave, and Linha
 * builds server reply rows with the same function, so a row for index n refers to the invoice at
 * ids[n]. A test registers its rows with Lote, acts on the form inside Ordem, then checks the log,
 * the recorded requests or the stored status.
 */
#pragma once
// The purchase-order page of the document-server manager on the demo's four NF-e in typing,
// against the scripted server: the fixture of the send, selection and romaneio tests.
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

// A key of model 55 whose emission-mode character (35th) is `modo`.
std::string Chave(int n, char modo = '1') {
  // The prefix has 29 characters and 10000 + n adds five for n from 0 to 89999, so the first
  // resize normally changes nothing. For n = 2 the text ends in 10002, then comes modo as
  // character 35 and nine 7s up to 44.
  std::string c = "50260112345678000190550010000" + std::to_string(10000 + n);
  c.resize(34, '0');
  c += modo;
  c.resize(44, '7');
  return c;
}

class EnvioTest : public entrytest::ModuleTest {
protected:
  // SetUp stamps this order on the four invoices and Ordem opens the page with it, so both must
  // use the same value.
  static constexpr int kOrdem = 777;
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    Numeracao("0");
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    servidor.Responder("POST", "/ManagerAPIWeb/nfe/envia", {"OK"});
    servidor.Responder("POST", "/ManagerAPIWeb/nfe/descarta", {"OK"});
    // The demo's four buildable NF-e, in typing, on one purchase order, each with its own key.
    for (int n = 0; n < 4; ++n) {
      // Index n stands for document number 8101 + n, so 0 to 3 cover 8101 to 8104. The min gives a
      // single id even if a number occurs more than once.
      ids[n] = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and "
                          "numero_documento = " + std::to_string(8101 + n)).asInt());
      Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1, tipo_documento = 1, id_ordem_compra_gado = " +
           std::to_string(kOrdem) + ", chave_acesso = '" + Chave(n) + "' where id_nota_fiscal = " + std::to_string(ids[n]));
    }
  }
  void TearDown() override {
    // The form goes before the base class tears down the session it was opened on.
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  void Numeracao(const std::string& automatica) {
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=" + automatica + "\r\n"});
  }
  // The reply puts motivo before situacao, the reverse of the parameters: Linha(2, "A", "ok")
  // gives 1352, the key, 100, ok, A, N and so on, with 8103 as the document number. A modo other
  // than '1' yields a key that differs from the one SetUp stored.
  static std::string Linha(int n, const std::string& situacao, const std::string& motivo, const std::string& xml = {},
                           char modo = '1') {
    return "135" + std::to_string(n) + "|" + Chave(n, modo) + "|100|" + motivo + "|" + situacao + "|N|||10/01/2026 10:00:00|" +
           std::to_string(8101 + n) + "|1||" + xml;
  }
  // The text is sent as given, so a caller that joins several rows supplies the separators.
  void Lote(const std::string& linhas) {
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?Campos=", {linhas});
  }
  std::string Situacao(int n) {
    return Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[n])).asText();
  }
  // Opens the purchase-order page and runs `passo` while it shows.
  void Ordem(std::function<void(TF_eDoc&)> passo) {
    // Queued ahead of the entry call, which blocks while the form is shown; assertions inside
    // passo therefore run before Ordem returns.
    ModalScript::push("F_eDoc", [passo](TForm& f) {
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarOrdemCompra(kOrdem);
  }
  // Method and path must both match exactly; the result keeps the server's recorded order, so
  // tests can check sequence as well as count.
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& metodo, const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }
  static QStringList Log(TF_eDoc& f) {
    QStringList l;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }
  static void Png(TForm& f, const char* nome) {
    // An empty picture fails the test without stopping it.
    EXPECT_FALSE(ui::testing::picture(f, nome).isNull());
  }

  // Filled by SetUp and indexed by the same n that Chave, Linha and Situacao take, 0 to 3.
  int ids[4] = {};
  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
};

}  // namespace
