// The NF-e page's service status, emission mode and contingency against the scripted server:
// the status answer in the labels and the mode box, the cool-down of "Atualiza", the mode
// change, the motive list, the EPEC strip and the contingency rules over an answer.

#include <QComboBox>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_eDocEnvioLeitor.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Global_Library.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

// `codigo` follows "SCAN=" and "NORMAL=": four characters for the form's reader, thirteen for
// the record's.
std::string Status(const std::string& modo, const std::string& ambiente = "2|Homologação",
                   const std::string& codigo = "0000") {
  // Status("FS") yields AMBIENTE=2|Homologação, MODOATUAL=FS, SCAN=0000|Inativo and
  // NORMAL=0000|Serviço em operação, one per line. The labels are expected to show the environment
  // with a space for the bar and only the text after the code. The statistics block after NORMAL
  // must not leak into the last label.
  return "AMBIENTE=" + ambiente + "\r\nMODOATUAL=" + modo + "\r\nSCAN=" + codigo + "|Inativo\r\nNORMAL=" + codigo +
         "|Serviço em operação\r\n[Estatística]\r\nEnviadas=3";
}

// Fixture that runs the real page over the demo database while FakeEdocServer plays the manager.
// Tests register answers by method and target, drive the form inside Pagina and then count the
// requests the server received.
class StatusTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The page finds its server through company 1's parameters, so the port has to be stored
    // before any page opens. The motive text splits at the semicolons into five pieces, of which
    // only two hold words; the motive test expects exactly those two.
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) +
         "', edoc_motivos_contingencia = ' ; Falha na SEFAZ ;;  Sem internet ; ' where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    // Starting answers for every test: mode NORMAL and a certificate far from expiry. A test that
    // needs another answer registers the same target again, and the later one is then served.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    id = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and numero_documento = 8101")
                 .asInt());
  }
  void TearDown() override {
    // The form goes before the base class tears down what it was built on. Deleting a null pointer
    // does nothing, so a test that opened no page can end here too.
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // The NF-e page on `id`; `passo` acts while it shows.
  void Pagina(std::function<void(TF_eDoc&)> passo) {
    // The step is queued before the page is asked for, because it is picked up when F_eDoc shows.
    // The tests check results right after this call, so they rely on the step having run to its
    // end by then; its references to the test's locals stay valid for the same reason.
    ModalScript::push("F_eDoc", [passo](TForm& f) {
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarNFe(id);
  }
  // Counts exact matches of the whole target, query included, since the server was created. The
  // count is never reset, so a test that cares about one action compares it before and after.
  int Pedidos(const std::string& alvo) const {
    int n = 0;
    for (const auto& p : servidor.Pedidos()) n += p.alvo() == alvo;
    return n;
  }
  static QStringList Log(TF_eDoc& f) {
    QStringList l;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }

  int id = 0;
  // Built with the fixture object, hence already listening on a known port when SetUp writes that
  // port into the parameters.
  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
};

// Each row starts from the item in antes and must end on depois. The upper-case word NORMAL is not
// one the form knows, so the box stays on 2, while Normal moves it from 2 to 0. The motive box is
// expected on every item but 0, and only the EPEC answer starts no cool-down.
TEST_F(StatusTest, StatusAnswersFillTheLabelsTheModeAndTheMotiveBoxAndStartTheCoolDown) {
  const struct {
    const char* nome;
    std::string resposta;
    int antes, depois;
    const char *ambiente, *scan, *sefaz;
    bool motivo, resfriamento;
  } casos[] = {
      {"normal", Status("Normal"), 2, 0, "2 Homologação", "Inativo", "Serviço em operação", false, true},
      {"FS como FSDA", Status("FS"), 0, 1, "2 Homologação", "Inativo", "Serviço em operação", true, true},
      {"SVCRS no item da SVC", Status("SVCRS"), 0, 2, "2 Homologação", "Inativo", "Serviço em operação", true, true},
      {"palavra desconhecida", Status("NORMAL"), 2, 2, "2 Homologação", "Inativo", "Serviço em operação", true, true},
      {"EPEC sem resfriamento", Status("EPEC", "1|Produção"), 0, 3, "1 Produção", "Inativo", "Serviço em operação", true,
       false},
      {"sem o marcador SCAN", "AMBIENTE=1|Produção\r\nMODOATUAL=Normal\r\nNORMAL=0107|Em operação\r\n[Estatística]", 0, 0,
       "1 Produção", "", "Em operação", false, true},
  };
  Pagina([&](TF_eDoc& f) {
    EXPECT_TRUE(f.TimerAtualizaStatus->Enabled());  // running from the creation of the form
    // In milliseconds: 180000 is three minutes.
    EXPECT_EQ(f.TimerAtualizaStatus->Interval(), 180000);
    for (const auto& c : casos) {
      SCOPED_TRACE(c.nome);
      servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {c.resposta});
      // The rows share one form, so each puts back the state the last one left: after the EPEC row
      // no tick has given the button back. The timer is stopped so that finding it running below
      // can only come from this click. The starting item is 0 or 2, because from 1 or 3 the click
      // would ask nothing.
      f.btnAtualizaStatus->SetEnabled(true);
      f.TimerAtualizaStatus->SetEnabled(false);
      f.comboModo->SetItemIndex(c.antes);
      f.btnAtualizaStatus->Click();
      EXPECT_EQ(f.comboModo->ItemIndex(), c.depois);
      EXPECT_EQ(f.lblAmbiente->Caption(), QString::fromUtf8(c.ambiente));
      EXPECT_EQ(f.lblScan->Caption(), QString::fromUtf8(c.scan));
      EXPECT_EQ(f.lblSefaz->Caption(), QString::fromUtf8(c.sefaz));
      EXPECT_EQ(f.GroupBoxMotivoContingencia->Visible(), c.motivo);
      EXPECT_EQ(f.comboModo->Items()->Count(), 4);
      // A good answer writes nothing to the progress box.
      EXPECT_TRUE(Log(f).join("").isEmpty()) << Log(f).join("\n").toStdString();
      // At most one query per cool-down: its tick gives the button back.
      EXPECT_FALSE(f.btnAtualizaStatus->Enabled());
      EXPECT_EQ(f.TimerAtualizaStatus->Enabled(), c.resfriamento);
      if (c.resfriamento) {
        // The tick is called by hand instead of waiting out the interval. It must both free the
        // button and stop the timer, making the cool-down a single shot.
        f.TimerAtualizaStatus->OnTimer(f.TimerAtualizaStatus);
        EXPECT_TRUE(f.btnAtualizaStatus->Enabled());
        EXPECT_FALSE(f.TimerAtualizaStatus->Enabled());
      }
    }
    // The rows above have already sent requests to this target, so only the difference counts.
    const int consultas = Pedidos("/ManagerAPIWeb/nfe/status");
    // Disabled, or in FS-DA or EPEC: nothing is asked.
    for (int item : {0, 1, 3}) {
      f.comboModo->SetItemIndex(item);
      f.btnAtualizaStatus->SetEnabled(item != 0);
      // The handler is called directly rather than through Click, so for item 0 it is the handler
      // itself that has to respect the disabled button.
      f.btnAtualizaStatus->OnClick(f.btnAtualizaStatus);
    }
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfe/status"), consultas);
    // An expired certificate: the notice, and nothing else of the answer is read.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {"Erro: Certificado vencido em 01/01/2026 10:00:00 - renove"});
    // Starting on item 2 makes it visible that the mode box is left alone; a box already on 0
    // could not tell that from a reset to Normal.
    f.comboModo->SetItemIndex(2);
    f.btnAtualizaStatus->SetEnabled(true);
    f.TimerAtualizaStatus->SetEnabled(false);
    f.btnAtualizaStatus->Click();
    EXPECT_TRUE(f.pnlStatusComunicacaoManager->Visible());
    EXPECT_TRUE(f.MemoMensagemFalhaComunicacao->Lines()->Text().contains("Atenção! Certificado vencido em 01/01/2026"));
    EXPECT_EQ(f.comboModo->ItemIndex(), 2);
    EXPECT_FALSE(f.TimerAtualizaStatus->Enabled());
    // The next good answer has to take the notice down again. The button is enabled by hand
    // because the expired certificate started no cool-down that would do it.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {Status("Normal")});
    f.btnAtualizaStatus->SetEnabled(true);
    f.btnAtualizaStatus->Click();
    EXPECT_FALSE(f.pnlStatusComunicacaoManager->Visible());
    // An exception answer: red line, the button stays off and no cool-down starts.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {"EXCEPTION|EspdManException|Servidor parado"});
    f.comboModo->SetItemIndex(0);
    f.btnAtualizaStatus->SetEnabled(true);
    f.TimerAtualizaStatus->SetEnabled(false);
    f.btnAtualizaStatus->Click();
    const QStringList log = Log(f);
    // Stops the step here on an empty log, since last() on an empty list is not allowed.
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains("Servidor parado")) << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.size()) - 1), clRed);
    EXPECT_FALSE(f.btnAtualizaStatus->Enabled());
    EXPECT_FALSE(f.TimerAtualizaStatus->Enabled());
  });
}

// SetItemIndex stands for the user's pick and comboModoCloseUp for the list closing, which is what
// applies it. The path is question, request, then either a success box or an error box followed by
// a new reading of the server's mode. Every expected box is queued before the close-up that raises
// it.
TEST_F(StatusTest, ModeChangeConfirmedRefusedAndFailing) {
  // The text ends in a space that the progress line below does not have: what follows the bar is
  // trimmed before it is shown.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?Modo=FSDA", {"OK|Modo alterado para FSDA "});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?Modo=Normal", {"OK|Modo alterado para Normal"});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?Modo=SVCRS", {"EXCEPTION|EspdManException|Modo recusado"});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/status", {Status("Normal")});
  Pagina([&](TF_eDoc& f) {
    ASSERT_TRUE(f.vPermiteContigenciaFSDA);
    f.comboModo->SetItemIndex(1);
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrNo);
    f.comboModoCloseUp(f.comboModo);
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfe/modo?Modo=FSDA"), 0);
    // "No" puts the box back on the item it showed.
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
    f.comboModo->SetItemIndex(1);
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência FS-DA\rInforme o Motivo da Contingência.", mrOk);
    f.comboModoCloseUp(f.comboModo);
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfe/modo?Modo=FSDA"), 1);
    // Exactly three lines, so the pick answered with "No" before it left nothing in the progress
    // box.
    EXPECT_EQ(Log(f), QStringList({"Solicitando alteração de modo ...", "recuperando retorno ...", "Modo alterado para FSDA"}));
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
    f.comboModo->SetItemIndex(0);
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    // Going back to Normal asks for no motive: this message lacks the second sentence that the
    // contingency one carries after its line break.
    ui.expectBox("Modo de Emissão alterado com sucesso para Normal", mrOk);
    f.comboModoCloseUp(f.comboModo);
    EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
    // A failing change: the error box, then the server's mode puts the box back.
    const int modos = Pedidos("/ManagerAPIWeb/nfe/modo?getconfig");
    f.comboModo->SetItemIndex(2);
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    // The pattern [\s\S]* also crosses line breaks, so the server's own text may stand on any
    // later line of the box.
    ui.expectBox(QRegularExpression("^Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r[\\s\\S]*Modo "
                                    "recusado"),
                 mrOk);
    f.comboModoCloseUp(f.comboModo);
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfe/modo?getconfig"), modos + 1);
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
  });
  // The box ends on the server's mode during the status cool-down and with FS-DA shown, where
  // the status query answers nothing.
  const struct {
    const char* servidor;
    bool resfriando;
    int item;
  } casos[] = {{"NORMAL", true, 0}, {"FSDA", false, 1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.servidor);
    // The page opens on the mode given here: NORMAL on item 0, FSDA on item 1. SVCRS keeps the
    // refusal registered at the top of the test, so the pick of item 2 fails in both rows.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig",
                       {std::string("ModoOperacao=") + c.servidor + "\r\nNumeroAutomatico=0\r\n"});
    Pagina([&](TF_eDoc& f) {
      ASSERT_EQ(f.comboModo->ItemIndex(), c.item);
      if (c.resfriando) {
        // This click starts the cool-down. With the button off a status query would ask nothing,
        // so the return to item 0 has to come from the configuration request.
        f.btnAtualizaStatus->Click();
        ASSERT_FALSE(f.btnAtualizaStatus->Enabled());
      }
      f.comboModo->SetItemIndex(2);
      ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
      ui.expectBox(QRegularExpression("^Problemas ao alterar Modo!"), mrOk);
      f.comboModoCloseUp(f.comboModo);
      EXPECT_EQ(f.comboModo->ItemIndex(), c.item);
      EXPECT_EQ(f.GroupBoxMotivoContingencia->Visible(), c.item != 0);
    });
  }
  // The last row left the server on FSDA; the page below needs to open on Normal.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
  // FS-DA not allowed: its item greyed, the pick put back, a warning and nothing asked.
  Exec("update tavro_ven.parametros set permite_contigencia_fsda = 0 where codigo_empresa = 1");
  Pagina([&](TF_eDoc& f) {
    ASSERT_FALSE(f.vPermiteContigenciaFSDA);
    f.carregarModosNFe();
    EXPECT_EQ(f.comboModo->Items()->Strings(1), "FS-DA (Desabilitado)");
    EXPECT_EQ(f.comboModo->Items()->Strings(2), "SVC-RS");  // the company is in MS
    const auto* c = qobject_cast<QComboBox*>(f.comboModo->Widget());
    // The grey is stored on the item itself. The other items carry no colour of their own, which
    // shows as an invalid value for the same role.
    EXPECT_EQ(c->itemData(1, Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    EXPECT_FALSE(c->itemData(0, Qt::ForegroundRole).isValid());
    const struct {
      int item;
      bool selecionado;
      TColor fundo, texto;
    } aparencia[] = {{1, false, clWindow, clGray}, {1, true, clWhite, clGray}, {0, true, clHighlight, clWhite},
                     {3, false, clWindow, clBlack}};
    // The disabled item stays grey even when selected and gets a white background instead of the
    // highlight, so it never looks like a usable choice.
    for (const auto& a : aparencia)
      EXPECT_EQ(f.comboModoDrawItem(a.item, a.selecionado), std::make_pair(a.fundo, a.texto)) << a.item;
    EXPECT_EQ(f.obterFormaEmissao().codigo, 1);
    f.comboModo->SetItemIndex(1);
    EXPECT_EQ(f.obterFormaEmissao().codigo, 5);  // by its place, whatever its text
    EXPECT_EQ(f.obterFormaEmissao().descricao, "FS-DA");
    // comboModoChange accepts item 2 and then refuses item 1, going back to the 2 it accepted and
    // not to the item the page opened on.
    f.comboModo->SetItemIndex(2);
    f.comboModoChange(f.comboModo);
    f.comboModo->SetItemIndex(1);
    f.comboModoChange(f.comboModo);
    EXPECT_EQ(f.comboModo->ItemIndex(), 2);
    f.comboModo->SetItemIndex(1);
    ui.expectBox("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais.", mrOk);
    // The refusal shows its warning and then leaves by EAbort, so nothing after it in the close-up
    // runs; by then the box is already back on 0.
    EXPECT_THROW(f.comboModoCloseUp(f.comboModo), EAbort);
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    EXPECT_FALSE(ui::testing::picture(f, "edoc_modo_sem_fsda").isNull());
  });
  // The one request is the confirmed change on the first page; the refused pick has added none.
  EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfe/modo?Modo=FSDA"), 1);
}

TEST_F(StatusTest, EpecStripMotiveListAndTheModeStoredOnAnNFe) {
  Exec("update tavro_nfe.parametros set ativa_controle_epec = 1, controle_epec_intervalo = 10 where codigo_empresa = 1");
  // Clears the demo's own documents in form 4, so the strip starts from 0 and the later 3 comes
  // only from the rows changed below.
  Exec("update tavro_nfe.nota_fiscal set forma_emissao = 1 where forma_emissao = 4");
  // The key has 44 digits: state (2), year and month (4), CNPJ (14), then the model at positions
  // 20 and 21 counted from zero. Replacing the 55 there by 65 gives the key that must not be
  // counted.
  const std::string chave = "50260112345678000190550010000081011000000017";
  Pagina([&](TF_eDoc& f) {
    EXPECT_TRUE(f.TimerStandBy->Enabled());
    // The parameter is in minutes and the timer in milliseconds: 10 x 60000 = 600000.
    EXPECT_EQ(f.TimerStandBy->Interval(), 600000);
    EXPECT_FALSE(f.pnlAlerta->Visible());
    EXPECT_EQ(f.lblTextoDocumentosPendentes->Caption(), "Documentos em Contingência não Autorizados: 0 (Transmitir)");
    Exec("update tavro_nfe.nota_fiscal set situacao = 'P', forma_emissao = 4, chave_acesso = '" + chave +
         "' where codigo_empresa = 1 and numero_documento in (8102, 8103, 8104)");
    // A key of another model does not count.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'P', forma_emissao = 4, chave_acesso = '" +
         chave.substr(0, 20) + "65" + chave.substr(22) + "' where codigo_empresa = 1 and numero_documento = 8101");
    f.TimerStandBy->OnTimer(f.TimerStandBy);
    EXPECT_TRUE(f.pnlAlerta->Visible());
    EXPECT_TRUE(f.pnlAlerta->Enabled());
    EXPECT_EQ(f.lblTextoDocumentosPendentes->Caption(), "Documentos em Contingência não Autorizados: 3 (Transmitir)");
    // In a contingency mode the tick leaves the strip as it was.
    f.validarStatus(QString::fromStdString(Status("SVCAN")));
    // No document is pending any more, so a tick that counted again would hide the strip. That it
    // stays visible shows the tick did not count.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where forma_emissao = 4");
    f.TimerStandBy->OnTimer(f.TimerStandBy);
    EXPECT_TRUE(f.pnlAlerta->Visible());
    EXPECT_EQ(f.ComboBoxMotivoContingencia->Items()->ToQStringList(), QStringList({"Falha na SEFAZ", "Sem internet"}));
    EXPECT_EQ(f.ComboBoxMotivoContingencia->ItemIndex(), -1);
    // The mode and the motive selected go onto the NF-e; a contingency without a motive is refused.
    TNFe nfe;
    nfe.id_nota = id;
    // No motive is selected yet (index -1) and the page is in contingency, so the call must throw;
    // the line after it is reached only if it does not.
    try {
      f.aplicarFormaEmissao(nfe);
      ADD_FAILURE() << "sem erro";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith("Problemas ao setar a forma de Emissão para Contingência! ")) << e.Message().toStdString();
    }
    f.ComboBoxMotivoContingencia->SetItemIndex(1);
    f.aplicarFormaEmissao(nfe);
    EXPECT_EQ(nfe.descricaoFormaEmissao, "SVC-RS");
    // Both values go to the row in the database and not just to the record: 7 is the code of the
    // SVC item and the text is motive number 1 of the list.
    EXPECT_EQ(Scalar("select forma_emissao || ' ' || justificativa_contingencia from tavro_nfe.nota_fiscal where "
                     "id_nota_fiscal = " + std::to_string(id)).asText(),
              "7 Sem internet");
    EXPECT_FALSE(ui::testing::picture(f, "edoc_contingencia").isNull());
  });
  const struct {
    const char* lista;
    QStringList itens;
  } listas[] = {{"", {}}, {" ;  ; ", {}}, {"a;b", {"a", "b"}}, {"  um ;; dois ;", {"um", "dois"}}};
  Pagina([&](TF_eDoc& f) {
    for (const auto& l : listas) {
      // The lists are loaded one after another on the same form, so each load must replace the
      // earlier items. "  um ;; dois ;" gives um and dois: pieces are trimmed, blank ones dropped,
      // and nothing is left selected.
      f.carregarMotivosContingencia(QString::fromUtf8(l.lista));
      EXPECT_EQ(f.ComboBoxMotivoContingencia->Items()->ToQStringList(), l.itens) << l.lista;
      EXPECT_EQ(f.ComboBoxMotivoContingencia->ItemIndex(), -1);
    }
  });
}

TEST_F(StatusTest, PointOfSaleRoutinesReadTheRecordAndSendTheirWords) {
  servidor.Responder("GET", "/ManagerAPIWeb/nfce/modo?modo=", {"OK"});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?Modo=", {"OK"});
  servidor.Responder("GET", "/ManagerAPIWeb/nfce/modo", {"EXCEPTION|EspdManException|inativo"});
  Pagina([&](TF_eDoc& f) {
    // FS and FSDA share number 1, and SVCAN and EPEC share 4. An unknown word gives 0, the same as
    // Normal, unlike the form's reader, which leaves the box where it was.
    const struct {
      const char* palavra;
      int modo;
    } modos[] = {{"Normal", 0}, {"FS", 1}, {"FSDA", 1}, {"DPEC", 2}, {"SCAN", 3}, {"SVCAN", 4}, {"EPEC", 4}, {"SVCRS", 5},
                 {"OUTRO", 0}};
    for (const auto& m : modos) {
      // Here the code is 0000|12345678, thirteen characters with a bar inside, so the record's
      // reader has to go by length: stopping at the first bar would put the digits into the text.
      const TStatusNFCe s = f.ValidarStatusNFeParametros(QString::fromStdString(Status(m.palavra, "2|Homologação", "0000|12345678")));
      EXPECT_EQ(s.Modo, m.modo) << m.palavra;
      EXPECT_EQ(s.SitScan, "Inativo");
      EXPECT_EQ(s.SitSefaz, "Serviço em operação");
      EXPECT_EQ(s.Ambiente, "2 Homologação");
    }
    for (const char* modo : {"1", "5", "9", "4"}) f.SetarModoManagerNFCe(modo);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência FS-DA\r", mrOk);
    f.AlterarModoNFeParametros("FS-DA");
    // An empty mode queues no box and must send nothing for FSDA; the count at the end of the test
    // still finds one such request.
    f.AlterarModoNFeParametros("");
    EXPECT_FALSE(f.verificarManagerAtivoNFCe());
    EXPECT_EQ(f.gridAtiva(), nullptr);
    // The recipient's cancellation XML: the answer less its first 9 characters, up to the
    // closing tag; an exception answer gives nothing.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdNFe&Filtro=chave=K1",
                       {"<![CDATA[<procCancNFe><a/></procCancNFe>]]>"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdNFe&Filtro=chave=K2",
                       {"EXCEPTION|EspdManException|sem xml"});
    EXPECT_EQ(f.obterXmlCancelamentoDestinatario("K1"), "<procCancNFe><a/></procCancNFe>");
    EXPECT_EQ(f.obterXmlCancelamentoDestinatario("K2"), "");
  });
  std::vector<std::string> alvos;
  // The comparison is case-sensitive: the point-of-sale routine sends modo= and the NF-e one
  // Modo=, so only the former is collected.
  for (const auto& p : servidor.Pedidos())
    if (p.caminho.find("/modo") != std::string::npos && p.consulta.rfind("modo=", 0) == 0) alvos.push_back(p.consulta);
  // In call order: "1" sends 1, "5" sends FSDA, "9" sends 10 and "4" sends an empty word.
  EXPECT_EQ(alvos, std::vector<std::string>({"modo=1", "modo=FSDA", "modo=10", "modo="}));
  EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfe/modo?Modo=FSDA"), 1);
}

// Runs without the page, server or database: the reading and the second consultation are passed in
// as functions. RetornoDeContingencia decides whether an answer counts as a contingency issue, and
// tratarRetornoContingencia must agree with it when it fills the record.
TEST(ContingenciaRetorno, ModeAnswerAndEpecGiveTheResult) {
  const QString chave = "50260112345678000190550010000100011000000017";
  auto linha = [&](const char* cstat, const char* motivo, const char* situacao) {
    return "1|" + chave + "|" + cstat + "|" + motivo + "|" + situacao + "|N|||||1|1|";
  };
  // When aceite is true the situation becomes P and the description names the mode; the
  // CONTINGENCIA row also has its code 1 replaced by 999. Otherwise the line's own values stand,
  // with AUTORIZADA shortened to A. For EPEC, ENVIADA is accepted and RECEBIDA is not, while DPEC
  // accepts RECEBIDA.
  const struct {
    const char* modo;
    QString resposta;
    bool aceite;
    const char *codigo, *situacao, *descricao;
  } casos[] = {
      {"FS-DA", linha("999", "registrada em contingencia", "REGISTRADA"), true, "999", "P", "NFe emitida em Contingência FS-DA"},
      {"FS-DA", linha("100", "registrada", "REGISTRADA"), false, "100", "REGISTRADA", "registrada"},
      {"CONTINGENCIA", linha("1", "Registrada", "REGISTRADA"), true, "999", "P", "MDFe emitido em Contingência"},
      {"DPEC", linha("124", "DPEC recebido", "RECEBIDA"), true, "124", "P", "NFe emitida em Contingência DPEC"},
      {"EPEC", linha("124", "EPEC enviado", "ENVIADA"), true, "124", "P", "NFe emitida em Contingência EPEC"},
      {"EPEC", linha("124", "Recebido", "RECEBIDA"), false, "124", "RECEBIDA", "Recebido"},
      {"Normal", linha("999", "REGISTRADA", "AUTORIZADA"), false, "999", "A", "REGISTRADA"},
      {"", linha("100", "Autorizado", "AUTORIZADA"), false, "100", "A", "Autorizado"},
  };
  const auto ler = [](const QString& l, double id, TRetornoManager& r) { edoc::envio::lerLinhaNFe(l, "|", id, false, r); };
  // Fails the test if it is ever called: with the fifth argument false, the answer in hand must be
  // enough.
  const auto semConsulta = [](const QString&, double, TRetornoManager&) { ADD_FAILURE() << "consultou"; };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.modo) + " " + c.resposta.toStdString());
    EXPECT_EQ(RetornoDeContingencia(c.resposta, c.modo), c.aceite);
    const TRetornoManager r = edoc::envio::tratarRetornoContingencia(7, chave, c.resposta, c.modo, false, ler, semConsulta);
    EXPECT_EQ(r.id_documento, 7);
    EXPECT_EQ(r.codigoRetorno, c.codigo);
    EXPECT_EQ(r.situacao, c.situacao);
    EXPECT_EQ(r.descricaoRetorno, QString::fromUtf8(c.descricao));
    EXPECT_EQ(r.descricaoFormaEmissao, c.aceite ? QString::fromUtf8(c.modo) : QString());
    if (c.aceite) {
      EXPECT_EQ(r.descricaoSituacao, "Processamento");
    }
  }
  // An EPEC document refused with 468 is told to wait; a second consultation reads by key.
  const QString epec = "1|" + chave.left(34) + "4" + chave.mid(35) + "|468|Rejeicao|REJEITADA|N|||||1|1|";
  QString consultada;
  // With the flag true the text passed as the answer is not read as a line; the record comes from
  // the consultation, which receives the key K unchanged.
  const TRetornoManager r = edoc::envio::tratarRetornoContingencia(
      3, "K", "resposta do resolve", "", true, ler, [&](const QString& k, double id, TRetornoManager& out) {
        consultada = k;
        edoc::envio::lerLinhaNFe(epec, "|", id, false, out);
      });
  EXPECT_EQ(consultada, "K");
  EXPECT_EQ(r.situacao, "P");
  EXPECT_EQ(r.descricaoRetorno, QString::fromUtf8("Rejeicao\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz "
                                                  "Nacional e Realize a Trasmissão da NFe Novamente."));
  try {
    // Two fields are too few for a line of the manager, so it is reported as a problem with the
    // document instead of giving a half-filled record.
    edoc::envio::tratarRetornoContingencia(1, chave, "1|2", "EPEC", false, ler, semConsulta);
    ADD_FAILURE() << "sem erro";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r"));
  }
}

}  // namespace

namespace {

// The coupon re-send's writer works on the point-of-sale connection the host provides.
TEST_F(StatusTest, CouponBackToNotTransmittedOnThePointOfSaleConnection) {
  // No point-of-sale connection has been adopted yet, so the first call must fail with its own
  // message. This has to stay ahead of the adoption below.
  try {
    TF_eDoc::setarSituacaoNFCeNaoTransmitida(5);
    ADD_FAILURE() << "sem erro";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Problemas ao setar a situação da NFCe para Não Transmitido\r")) << e.Message().toStdString();
  }
  Exec("insert into tavro_pdv.cupom (id_cupom, codigo_empresa, sequencial_pdv, situacao) values (5, 1, 1, 'R')");
  // A second coupon in the same state shows that the update is limited to the id given: 5 turns to
  // B and 6 keeps R.
  Exec("insert into tavro_pdv.cupom (id_cupom, codigo_empresa, sequencial_pdv, situacao) values (6, 1, 1, 'R')");
  TGlobal_Library pdv;
  // Lends the test's open database connection to the point-of-sale library, so the writer's change
  // can be read back by the query below.
  pdv.AdotaConexao(TDatabase::Find("Data_Base")->Handle());
  TF_eDoc::setarSituacaoNFCeNaoTransmitida(5);
  EXPECT_EQ(Scalar("select listagg(id_cupom || situacao, ',') within group (order by id_cupom) from tavro_pdv.cupom "
                   "where id_cupom in (5, 6)").asText(),
            "5B,6R");
}

}  // namespace

namespace {

// The MDF-e's note gates: the note's date for its company, model and the page's environment,
// in force after 01/01/2021 and up to the server's date.
TEST_F(StatusTest, MdfeNoteInForceByItsDateModelAndEnvironment) {
  // This row names no model and is matched by the note for model 58, while 902 is stored as 59.
  // Number 903 is never inserted, for the row about a missing document.
  Exec("insert into tavro_fis.mdfe (id_mdfe, codigo_empresa) values (901, 1)");
  Exec("insert into tavro_fis.mdfe (id_mdfe, codigo_empresa, modelo_codigo_documento) values (902, 1, '59')");
  // This answer would say homologation. The row with an empty caption must still count as
  // production, and the last check of the test finds that the server was not asked.
  servidor.Responder("GET", "/ManagerAPIWeb/mdfe/status", {Status("Normal", "2|Homologação")});
  const struct {
    const char* nome;
    const char* ambiente;  // the page's caption
    const char* data;      // the note's date in homologation, model 58
    int mdfe;
    bool vigente;
  } casos[] = {
      {"hoje", "2 Homologação", "trunc(sysdate)", 901, true},
      {"amanhã", "2 Homologação", "trunc(sysdate) + 1", 901, false},
      {"no primeiro dia de 2021", "2 Homologação", "to_date('01/01/2021', 'dd/mm/yyyy')", 901, false},
      {"no segundo dia de 2021", "2 Homologação", "to_date('02/01/2021', 'dd/mm/yyyy')", 901, true},
      {"em produção, sem data", "1 Produção", "trunc(sysdate)", 901, false},
      {"outro modelo", "2 Homologação", "trunc(sysdate)", 902, false},
      {"MDF-e que não existe", "2 Homologação", "trunc(sysdate)", 903, false},
      {"sem ambiente na tela: produção, sem perguntar ao servidor", "", "trunc(sysdate)", 901, false},
  };
  Pagina([&](TF_eDoc& f) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.nome);
      // Leaves exactly one note row per case. It is stored for environment H, so a page showing
      // production finds no date and the note is not in force.
      Exec("delete tavro_nfe.nota_tecnica_vigencia where codigo_nota = '2021.001'");
      Exec(std::string("insert into tavro_nfe.nota_tecnica_vigencia (codigo_nota, versao, modelo, ambiente, data_vigencia)"
                       " values ('2021.001', 1.01, '58', 'H', ") + c.data + ")");
      f.lblAmbiente->SetCaption(QString::fromUtf8(c.ambiente));
      // The dedicated check and the general one with version 1.01 must agree in every row; version
      // 1.00 has no row, so it is never in force.
      EXPECT_EQ(f.notaTecnica2021001Vigente(c.mdfe), c.vigente);
      EXPECT_EQ(f.notaTecnicaVigente(QStringLiteral("2021.001"), 1.01, c.mdfe), c.vigente);
      EXPECT_FALSE(f.notaTecnicaVigente(QStringLiteral("2021.001"), 1.00, c.mdfe)) << "another version";
      EXPECT_EQ(f.lblAmbiente->Caption(), QString::fromUtf8(c.ambiente)) << "the caption is not written";
    }
  });
  EXPECT_EQ(Pedidos("/ManagerAPIWeb/mdfe/status"), 0);
}

}  // namespace
