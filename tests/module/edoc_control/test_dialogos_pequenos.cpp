// The small dialogs of the managers: the NFS-e key typed by hand, the delivery papers to
// print and the pending-slips question.

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "module/edoc_control/U_eDocSetaChaveNFSe.h"
#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"
#include "module/edoc_control/U_eDoc_MensagemBoleto.h"
#include "module/entry/test_entry_support.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;

// Fixture for three independent dialogs. Each test gets its own database file in a temporary
// folder, holding one rejected row (RPS 4521) and one authorised row (RPS 4522), so a change to
// the wrong row shows up.
class DialogosPequenosTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // Message boxes go to the script, so the expectBox calls in the tests can answer them.
    ui::SetBoxService(&ui.script());
    arquivo = pasta.filePath("edocnfse.db").toStdString();
    componente = sqlengine::Connection::open(arquivo);
    componente->execute("CREATE TABLE TSPDNFSE (NPROTOCOLO VARCHAR2(100), DTAUTORIZACAO DATE, NNOTA VARCHAR2(20), "
                        "CODVERIFICACAO VARCHAR2(20), SITUACAO VARCHAR2(20), NRPS VARCHAR2(20))");
    componente->execute("INSERT INTO TSPDNFSE (NRPS, SITUACAO, CODVERIFICACAO) VALUES ('4521', 'REJEITADA', 'X1')");
    componente->execute("INSERT INTO TSPDNFSE (NRPS, SITUACAO, CODVERIFICACAO) VALUES ('4522', 'AUTORIZADA', 'X2')");
    // The dialog takes its database and table from this setting rather than from the fixture's
    // connection; `componente` stays open to read the result back.
    DefinirBancoNFSe({QString::fromStdString(arquivo), QStringLiteral("TspdNFSe")});
  }
  void TearDown() override {
    // The setting outlives the dialog and names a file in this test's temporary folder, so it is
    // cleared before that folder goes.
    DefinirBancoNFSe({});
    componente.reset();
    ModuleTest::TearDown();
  }
  // The row as situacao|nprotocolo|nnota|codverificacao, with "-" for a null column: the rejected
  // row starts as "REJEITADA|-|-|X1". An RPS with no row gives an empty string.
  std::string Linha(const std::string& rps) {
    auto c = componente->query("select nvl(situacao, '-') || '|' || nvl(nprotocolo, '-') || '|' || nvl(nnota, '-') || '|' || "
                               "nvl(codverificacao, '-') from tspdnfse where nrps = '" + rps + "'");
    return c->next() ? c->value(0).asText() : std::string();
  }
  static void Png(TForm& f) { EXPECT_FALSE(ui::testing::picture(f, f.Name()).isNull()); }
  QTemporaryDir pasta;
  std::string arquivo;
  std::shared_ptr<sqlengine::Connection> componente;
  ui::testing::ScriptedUi ui;
};

TEST_F(DialogosPequenosTest, TheNFSeKeyIsAppliedOnlyToTheRejectedRowOfItsRps) {
  const std::string hoje = QDate::currentDate().toString("dd/MM/yyyy").toStdString();
  // The order matters: the last case rewrites row 4521, which the first expects untouched. A null
  // `linha` skips the check inside the loop; the rewritten row is checked after it.
  const struct {
    const char* nome;
    const char* rps;
    const char* chave;
    const char* mensagem;
    bool fecha;
    const char* linha;  // the RPS's row afterwards
  } casos[] = {
      {"sete letras", "4521", "ABCD-XY", "Informe a chave!", false, "REJEITADA|-|-|X1"},
      {"sem RPS", "", "ABCD-XYZW", "Informe a chave!", false, nullptr},
      {"autorizada fica", "4522", "ABCD-XYZW", "Ok, chave aplicada!", true, "AUTORIZADA|-|-|X2"},
      {"oito letras", "4521", "abcd-xyzw", "Ok, chave aplicada!", true, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TF_eDocSetaChaveNFSe d;
    int resultado = mrNone;
    ModalScript::push("F_eDocSetaChaveNFSe", [&](TForm& f) {
      EXPECT_TRUE(d.edNFSe->ReadOnly());
      ui::testing::typeInto(*d.edChave, QString::fromUtf8(c.chave));
      if (std::string(c.nome) == "oito letras") Png(f);
      ui::testing::click(*d.B_OK);
      // With mrNone the button's own result closes the form, and ShowModal gives mrOk. After a
      // refusal the form is still open, so the script must end it with mrCancel.
      return c.fecha ? mrNone : mrCancel;
    });
    // The edit is read-only to the user, so the RPS is set from code before the form is shown.
    d.edNFSe->SetText(QString::fromUtf8(c.rps));
    ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
    resultado = d.ShowModal();
    EXPECT_EQ(resultado, c.fecha ? mrOk : mrCancel);
    if (c.linha) EXPECT_EQ(Linha(c.rps), c.linha);
  }
  // The key typed as "abcd-xyzw" is stored in upper case and opens the protocol, followed by
  // today's date. The note number takes the RPS, and the old verification code X1 is cleared.
  EXPECT_EQ(Linha("4521"), "ENVIADA|ABCD-XYZW_" + hoje + " 00:00:00_1_2705101|4521|-");
}

TEST_F(DialogosPequenosTest, TheNFSeTableSettingMustBeAPlainName) {
  DefinirBancoNFSe({QString::fromStdString(arquivo), QStringLiteral("TspdNFSe; DROP TABLE TSPDNFSE")});
  TF_eDocSetaChaveNFSe d;
  d.edNFSe->SetText("4521");
  d.edChave->SetText("ABCD-XYZW");
  // The handler is called directly, not through a click, so the exception reaches EXPECT_THROW.
  EXPECT_THROW(d.B_OKClick(nullptr), Exception);
  EXPECT_EQ(Linha("4521"), "REJEITADA|-|-|X1");
}

TEST_F(DialogosPequenosTest, DeliveryPapersPrintOnlyWithAReceiptAndPreviewWithAnyPaper) {
  // Printing needs the delivery receipt or the list of slips; the control paper alone is refused.
  // Preview accepts the control paper or the packing list alone, but not an empty selection.
  const struct {
    const char* nome;
    bool entrega, canhotos, controle, romaneio;
    bool visualiza;  // the button pressed: preview or print
    bool aceita;
  } casos[] = {
      {"padrao imprime", true, true, false, false, false, true},
      {"controle so imprime", false, false, true, false, false, false},
      {"controle so visualiza", false, false, true, false, true, true},
      {"romaneio so visualiza", false, false, false, true, true, true},
      {"nada visualiza", false, false, false, false, true, false},
      {"so relacao imprime", false, true, false, false, false, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TF_eDoc_Impressao_Comprovantes d;
    ModalScript::push("F_eDoc_Impressao_Comprovantes", [&](TForm& f) {
      if (std::string(c.nome) == "padrao imprime") {
        EXPECT_TRUE(d.cbxComprovanteEntrega->Checked());
        EXPECT_TRUE(d.cbxRelacaoCanhotos->Checked());
        EXPECT_FALSE(d.cbxControleCanhoto->Checked());
        Png(f);
      }
      const std::pair<TCheckBox*, bool> caixas[] = {{d.cbxComprovanteEntrega, c.entrega},
                                                    {d.cbxRelacaoCanhotos, c.canhotos},
                                                    {d.cbxControleCanhoto, c.controle},
                                                    {d.cbxRomaneioExpedicao, c.romaneio}};
      // A click toggles, so only boxes that differ from the wanted state are clicked. The form
      // opens with the first two ticked: "controle so imprime" therefore takes three clicks, "so
      // relacao imprime" just one.
      for (auto [cb, marcada] : caixas)
        if (cb->Checked() != marcada) ui::testing::click(*cb);
      ui::testing::click(c.visualiza ? *d.B_Visualiza : *d.B_Imprime);
      return c.aceita ? mrNone : mrCancel;
    });
    if (!c.aceita) ui.expectBox("Não foi selecionado uma opção para impressão!", mrOk);
    EXPECT_EQ(d.ShowModal(), c.aceita ? mrOk : mrCancel);
    // `vVisualiza` tells the caller which button closed the form, so it is checked only when the
    // form accepted.
    if (c.aceita) EXPECT_EQ(d.vVisualiza, c.visualiza);
  }
}

TEST_F(DialogosPequenosTest, TheSlipQuestionAnswersSixSevenOrTwoAndIgnoresTheTitleBar) {
  const std::pair<const char*, int> casos[] = {{"Sim", 6}, {"Não", 7}, {"Cancela", 2}};
  for (const auto& [botao, resposta] : casos) {
    SCOPED_TRACE(botao);
    TF_eDoc_MensagemBoleto d;
    // `botao` is a structured binding, which C++17 lambdas cannot capture directly, hence the copy
    // `b`.
    ModalScript::push("F_eDoc_MensagemBoleto", [&, b = botao](TForm& f) {
      // Closing from the title bar is refused: the form stays up until a button answers.
      f.Close();
      // Still 0 after the refused close: no answer has been recorded yet.
      EXPECT_EQ(d.RespostaTela, 0);
      if (std::string(b) == "Sim") Png(f);
      TButton* alvo = std::string(b) == "Sim" ? d.btnSim : std::string(b) == "Cancela" ? d.btnCancela : d.btnNao;
      EXPECT_EQ(alvo->Caption(), QString::fromUtf8(b));
      ui::testing::click(*alvo);
      return mrNone;
    });
    // The answer comes back twice, as the modal result and in `RespostaTela`, and the two must
    // agree.
    EXPECT_EQ(d.ShowModal(), resposta);
    EXPECT_EQ(d.RespostaTela, resposta);
  }
}

}  // namespace
