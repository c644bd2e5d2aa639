// "Documentos" on the demo's shipping list "Carga com duplicatas" (company 1): the duplicate
// statement an installation's layout is handed follows the company's line of business, the
// list's distribution and its orders' representatives; the slips of the other invoice follow.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "module/edoc_control/U_PassosRomaneio.h"
#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocLayoutsDuplicata.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using ui::testing::ModalScript;

// Presses "Documentos" in the real romaneio dialog under five setups and compares what a
// registered layout routine receives with the SQL expected for that setup. The fixture owns the
// fake document server, the scripted message boxes and the vector boletos, which a substitute slip
// generator fills. Data passes from the table clausula_in under key 14 into the form, then through
// the form's sql_impressao_duplicata and key 8 into the routine. The routines registered here hold
// references to the fixture and to the test's locals, so TearDown has to unregister them.
class DuplicatasTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    // Both spellings of the query get the same answer, normal mode with automatic numbering off,
    // so either request finds the state in which documents can be handled.
    for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
      servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    romaneio = Scalar("select sequencial_romaneio from tavro_ven.romaneio where descricao = 'Carga com duplicatas'").asText();
    RegistrarGeracaoBoletos([this] {
      struct G : IGeracaoBoletos {
        DuplicatasTest* t;
        explicit G(DuplicatasTest* t) : t(t) {}
        void Configurar(double, int, int) override {}
        // Keeps the first argument alone, so a test can tell how often the slips were asked for
        // and with which operation; returning true lets the caller go on as after a success.
        bool GerenciarGeracaoBoleto(int op, bool, bool, bool) override {
          t->boletos.push_back(op);
          return true;
        }
        bool VisualizarDuplicatas() override { return true; }
        bool ImprimeBoletoGerado(double, bool) override { return true; }
      };
      return std::make_unique<G>(this);
    });
  }
  void TearDown() override {
    RegistrarGeracaoBoletos(nullptr);
    RegistrarLayoutDuplicataEdoc("CLIENTE", nullptr);
    delete F_eDoc;
    F_eDoc = nullptr;
    ModuleTest::TearDown();
  }
  // Gives the numbers under one key in ascending order, so 5 and 3 read "3,5" and the result can
  // be compared as text. With no rows listagg yields null, which becomes an empty string.
  std::string Lista(int chave) {
    const auto r = Scalar("select listagg(numero, ',') within group (order by numero) from tavro.clausula_in where chave = " +
                          std::to_string(chave));
    return r.isNull() ? "" : r.asText();
  }

  tavrotest::FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
  std::string romaneio;
  std::vector<int> boletos;
};

// What the installation's routine is handed, case by case: the statement chosen, the rows it
// reads and the duplicate invoices under key 8; the slips of 9762 are viewed after it.
TEST_F(DuplicatasTest, TheDuplicateStatementFollowsTheLineOfBusiness) {
  ASSERT_FALSE(romaneio.empty());
  Exec("update tavro.config_tavro set imprime_duplicata = 'CLIENTE', layouts_duplicata_edoc = 'CLIENTE'");
  const std::string saida9761 =
      Scalar("select sequencial_nota_saida from tavro_mat.nota_saida where nota_saida = 9761 and codigo_empresa = 1").asText();
  // linhas starts at -1 so that a routine that never ran differs from a query that found no rows.
  struct Recebido {
    QString sql;
    int linhas = -1;
    std::string chave8;
  } recebido;
  // The statement is run and key 8 read inside the callback, since the keys are empty again once
  // the dialog is done, as the last check of the loop requires.
  RegistrarLayoutDuplicataEdoc("CLIENTE", [&](TF_eDoc& f) {
    recebido.sql = f.sql_impressao_duplicata;
    TQuery q;
    q.SetDatabaseName("Data_Base");
    q.SQL().SetText(f.sql_impressao_duplicata);
    q.Open();
    recebido.linhas = q.RecordCount();
    recebido.chave8 = Lista(8);
  });
  const std::string marchant =
      Scalar("select min(codigo_representante) from tavro_fin.representante where razao_social = 'Casa de Carnes Duplicata Ltda'")
          .asText();
  const std::string tipo3 =
      Scalar("select min(codigo_representante) from tavro_fin.representante where id_tipo_comissao = 3").asText();
  const struct {
    const char* caso;
    std::string preparo;
    const QString& sql;
    int linhas;
  } casos[] = {
      {"FRIG as shipped: method C, one per invoice", "", edocpassos::SqlImpressaoDuplicataMetodoC(), 1},
      {"the list distributes: the marchant's", "update tavro_ven.romaneio set distribuir = 'C' where sequencial_romaneio = " + romaneio,
       edocpassos::SqlDuplicataMarchant(), 2},
      {"the customer's own representative on composition R: the marchant's",
       "update tavro_ven.pedido set codigo_representante = " + marchant + " where sequencial_romaneio = " + romaneio,
       edocpassos::SqlDuplicataMarchant(), 2},
      {"a representative of commission type 3: without titles",
       "update tavro_ven.pedido set codigo_representante = " + tipo3 + " where sequencial_romaneio = " + romaneio,
       edocpassos::SqlDuplicataSemTitulo(), 1},
      {"line of business ALIM: the plain one", "update tavro_fis.empresa set ramo_atividade = 'ALIM' where codigo_empresa = 1",
       edocpassos::SqlImpressaoDuplicata(), 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Puts back the common starting point, because a case's update stays in the database: without
    // this the 'C' of the second case would still choose the marchant's statement in the later
    // ones.
    Exec("update tavro_ven.romaneio set distribuir = null where sequencial_romaneio = " + romaneio);
    Exec("update tavro_ven.pedido set codigo_representante = null where sequencial_romaneio = " + romaneio);
    Exec("update tavro_fis.empresa set ramo_atividade = 'FRIG' where codigo_empresa = 1");
    if (!c.preparo.empty()) Exec(c.preparo);
    // Clears the previous case's results, so a routine or slip call that fails to happen cannot
    // pass on old values.
    recebido = {};
    boletos.clear();
    LimpaClausulaIn(14);
    InsereClausulaIn(14, std::stoi(romaneio));
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      EXPECT_EQ(f.Q_Romaneio->RecordCount(), 2);
      f.b_SelecionarTodos->Click();
      ui::testing::click(*f.btnDocumentos);
      EXPECT_TRUE(f.btnDocumentos->Enabled());
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    // The next case needs a new form, and the pointer is nulled because TearDown deletes it again.
    delete F_eDoc;
    F_eDoc = nullptr;
    EXPECT_EQ(recebido.sql, c.sql);
    EXPECT_EQ(recebido.linhas, c.linhas);
    EXPECT_EQ(recebido.chave8, saida9761);
    // Comparing the whole vector also fixes the count: one call with operation 2, so a second call
    // for 9761 would fail here.
    EXPECT_EQ(boletos, std::vector<int>{2}) << "the slips of the invoice charged by slip, viewed";
    for (int chave : {7, 8, 9}) EXPECT_EQ(Lista(chave), "") << chave;
  }
}

}  // namespace
