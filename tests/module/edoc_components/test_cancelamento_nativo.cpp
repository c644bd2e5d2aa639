// Cancelling the components company's authorised NF-e as a user does, against the fake
// authority: the event, the states it leaves, the refusals, the print panel of a company
// without NF-e, the voiding button and the observations and billing undo of a shipping list.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NativoFixture.h"
#include "support/ZonaHost.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"
#include "module/edoc_control/U_eDocObservacao.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using ui::testing::ModalScript;

// Plain ASCII, so the same bytes appear in the typed text, the event XML and the database column.
// The first test repeats this text as a literal in its SQL and in its xJust check, so a change
// here must be made there too.
const char kJustificativa[] = "Erro de digitacao";  // 17 characters

// The key pair is made on the first call and shared by the tests of this class; dir is declared
// first because the files of p live in it. NativoBase::SetUp makes that first call before it
// points TMPDIR at the test's own temporary folder. Called later, dir would be created inside that
// folder and vanish with the first test.
const fakesefaz::Pki& PkiCancelamento() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p =
      fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("cancela-A1"));
  return p;
}

// Runs the manager's cancellation against a fake authority that already knows the company's
// authorised documents. The tests share one pattern: queue the expected boxes and dialogs, click
// or call inside Gerencia's step while the form is alive, then read the outcome from the database
// and from the calls the authority recorded.
class CancelamentoNativoTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return PkiCancelamento(); }
  void SetUp() override {
    // The base goes first: it fills the demo data that the next statement changes and creates the
    // authority that ConhecerAutorizadas talks to.
    NativoBase::SetUp();
    // Gives company 2 the CNPJ its certificate was made for: without punctuation this is
    // 69260154000119, the number passed to GerarPki. The two must be changed together.
    Exec("update tavro_fis.empresa set cgc = '69.260.154/0001-19' where codigo_empresa = 2");
    // Registers with the authority the keys and protocols of company 2 that are in state A now. A
    // document a test puts into A later is not known through this call.
    ConhecerAutorizadas();
  }
  // Finds a demo document by its recipient, which keeps generated ids out of the tests. The name
  // goes into the SQL as it stands, so it must hold no apostrophe and should match one document.
  int IdDe(const char* destinatario) {
    return Scalar(std::string("select id_nota_fiscal from tavro_nfe.nota_fiscal where nome_dest = '") + destinatario + "'").asInt();
  }
  // Reads the stored row, not the form's dataset, so a check made with it proves what reached the
  // database.
  std::string Situacao(int id) {
    return Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText();
  }
  // The dialog answered with a justification and OK (or closed without it).
  static void Dialogo(bool confirma) {
    // Queues the answer for when the dialog opens, so it has to be called before the click that
    // leads there. The lambda takes confirma by copy because it runs after Dialogo has returned.
    ModalScript::push("F_eDocNFeCancelamento", [confirma](TForm& form) {
      auto& d = static_cast<TF_eDocNFeCancelamento&>(form);
      // Leaves before typing or clicking, as a user who closes the dialog would.
      if (!confirma) return mrCancel;
      ui::testing::typeInto(*d.MemoJustificativaCancelamento, QString::fromUtf8(kJustificativa));
      ui::testing::click(*d.B_Sair);
      return mrOk;
    });
  }
};

// The cancel click is synchronous: the confirmation box, the dialog and the event have all been
// dealt with by the time it returns. That is why the answers are queued before it and the progress
// text is checked straight after it.
TEST_F(CancelamentoNativoTest, FromTheBrowseTheEventIsRegisteredAndTheDocumentCancelled) {
  const int id = IdDe("Cancela Componentes Ltda");
  ASSERT_GT(id, 0);
  const TNFe r = Gerencia(id, [&](TF_eDoc_Nativo& f) {
    EXPECT_FALSE(f.GroupCancelamento->Visible());
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    Dialogo(true);
    ui::testing::click(*f.btnCancela);
    // The group is hidden when the manager opens, so its being visible here shows that the run got
    // through; the progress log is printed if it did not.
    EXPECT_TRUE(f.GroupCancelamento->Visible()) << f.RichProgresso->Lines()->Text().toStdString();
    EXPECT_EQ(f.Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsInteger(), id);
    EXPECT_NE(f.RichProgresso->Lines()->Text().indexOf("Cancelamento"), -1) << f.RichProgresso->Lines()->Text().toStdString();
    Png(f, "nativo_cancelamento_concluido");
  });
  EXPECT_EQ(r.situacao, "C");
  EXPECT_EQ(Situacao(id), "C");
  const std::string n = std::to_string(id);
  // One count checks several columns of the same row: 1 means that the stored event has type
  // 110111, the NF-e cancellation, and that protocol, date and justification were saved with it.
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n +
                   " and xml_cancelamento like '%<procEventoNFe%<tpEvento>110111</tpEvento>%' and "
                   "numero_protocolo_cancelamento is not null and data_cancelamento is not null and "
                   "justificativa_cancelamento = 'Erro de digitacao'")
                .asInt(),
            1);
  // Without this flag the loop would pass unnoticed when no event had been sent, since its
  // expectations run just for matching calls.
  bool evento = false;
  for (const auto& ch : sefaz->Chamadas())
    if (ch.servico == "NFeRecepcaoEvento4") {
      evento = true;
      EXPECT_EQ(ch.esquema, "") << ch.esquema;
      // 135 is the authority's status for an event registered and linked to its NF-e.
      EXPECT_EQ(ch.resposta, "135");
      EXPECT_NE(ch.corpo.find("<xJust>Erro de digitacao</xJust>"), std::string::npos);
      EXPECT_NE(ch.corpo.find("<Signature"), std::string::npos);
    }
  EXPECT_TRUE(evento);
}

// The whole road from the browse: the own-issued entry's row, e&Doc, "Cancela", "Sim", a
// justification of 15 characters; the event valid against the published schema gets 135; the
// row is C with the component's procEventoNFe, protocol and date; back on the browse's same row.
TEST_F(CancelamentoNativoTest, FromTheIncomingInvoiceBrowseTheOwnEntrysNFeIsCancelled) {
  const int id = IdDe("Cancela Entrada Propria Ltda");
  ASSERT_GT(id, 0);
  // An invoice may be tied to several entry rows; min settles on one of them, and the same number
  // is used to find the row in the browse and to check it again at the end.
  const int entrada =
      int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where id_nota_fiscal = " + std::to_string(id))
              .asInt());
  ASSERT_GT(entrada, 0);
  const QString chave = QString::fromStdString(
      Scalar("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText());
  // Exactly 15 characters, the shortest justification the NF-e event layout accepts; the assertion
  // guards the boundary if the text is edited.
  const QString quinze = QStringLiteral("Erro de digitac");
  ASSERT_EQ(quinze.size(), 15);

  TF_NotasEntrada& b = Navegacao();
  // Besides checking that the row is listed, Locate makes it the current one, and the e&Doc button
  // clicked later works from that row.
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", entrada)) << "the browse lists the own entry";

  // The expectations inside the script run only if the manager opens. This flag turns a button
  // that opened nothing into a failure.
  bool aberto = false;
  QStringList verdes;
  // Pushed by hand because the browse's own button opens the manager here, not Gerencia. Capturing
  // by reference is sound since the locals outlive the click that runs the script.
  ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc_Nativo&>(form);
    aberto = true;
    EXPECT_FALSE(f.GroupCancelamento->Visible());
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    ModalScript::push("F_eDocNFeCancelamento", [&](TForm& d) {
      auto& c = static_cast<TF_eDocNFeCancelamento&>(d);
      ui::testing::typeInto(*c.MemoJustificativaCancelamento, quinze);
      ui::testing::click(*c.B_Sair);
      return mrOk;
    });
    ui::testing::click(*f.btnCancela);
    EXPECT_TRUE(f.GroupCancelamento->Visible());
    // The lines are copied while the form exists, because it frees itself once events are
    // processed after closing. Empty green lines are skipped so that they cannot satisfy the later
    // check.
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i)
      if (f.RichProgresso->LineColor(i) == clGreen && !f.RichProgresso->Lines()->Strings(i).isEmpty())
        verdes << f.RichProgresso->Lines()->Strings(i);
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "C");
    Png(f, "nativo_cancelamento_navegacao");
    return mrOk;
  });
  ui::testing::click(*b.BtneDoc);
  ASSERT_TRUE(aberto);
  QCoreApplication::processEvents();
  EXPECT_FALSE(verdes.isEmpty()) << "the authority's description in green";

  bool evento = false;
  for (const auto& ch : sefaz->Chamadas())
    if (ch.servico == "NFeRecepcaoEvento4") {
      evento = true;
      EXPECT_EQ(ch.esquema, "") << "valid against the published event schema: " << ch.esquema;
      EXPECT_EQ(ch.resposta, "135");
      EXPECT_NE(ch.corpo.find("<xJust>" + quinze.toStdString() + "</xJust>"), std::string::npos);
    }
  EXPECT_TRUE(evento);
  EXPECT_EQ(Situacao(id), "C");
  // The fixture's ini files name the xml folder under pasta as the component's output, and the
  // event file there is called after the access key.
  QFile caneve(QDir(pasta.path()).filePath("xml/" + chave + "-caneve.xml"));
  ASSERT_TRUE(caneve.open(QIODevice::ReadOnly)) << "the component keeps the event";
  const std::string n = std::to_string(id);
  // The column must equal the component's file byte for byte, so re-encoding or reformatting the
  // XML on its way to the database would fail here.
  EXPECT_EQ(Scalar("select xml_cancelamento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n).asText(),
            caneve.readAll().toStdString());
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n +
                   " and numero_protocolo_cancelamento is not null and data_cancelamento is not null")
                .asInt(),
            1);
  // Back in the browse: the same row, its NF-e cancelled.
  EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(), entrada);
  // Read from the browse's dataset, so it shows that the browse took in the new state after the
  // manager closed, which the database check above cannot tell.
  EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("SITUACAO_NFE")->AsString(), "C");
  // Navegacao leaves the browse in the global pointer and the fixture's TearDown frees only the
  // manager. The reference b is dead from here on.
  delete F_NotasEntrada;
  F_NotasEntrada = nullptr;
}

// The box is answered yes and the dialog is then cancelled, so this covers the last point at which
// the user can still back out: the document stays in A and no event is sent.
TEST_F(CancelamentoNativoTest, ADialogClosedWithoutConfirmingChangesNothing) {
  const int id = IdDe("Cancela Componentes Ltda");
  Gerencia(id, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    Dialogo(false);
    ui::testing::click(*f.btnCancela);
    EXPECT_FALSE(f.GroupCancelamento->Visible());
  });
  EXPECT_EQ(Situacao(id), "A");
  EXPECT_EQ(Eventos(), 0);
}

// A refused event leaves the document in processing and the next one is still cancelled; a
// component error ends the run before the next.
TEST_F(CancelamentoNativoTest, ARefusedEventLeavesPAndAComponentErrorStopsTheRun) {
  const int primeira = IdDe("Cancela Componentes Ltda"), segunda = IdDe("Cancela Segunda Ltda");
  // Replies are used in call order: the first event gets 573, a refusal, and the second gets 135.
  // That ties the refusal to primeira and the success to segunda.
  sefaz->Roteiro("NFeRecepcaoEvento4", {"573", "135"});
  Gerencia(primeira, [&](TF_eDoc_Nativo& f) {
    // Supplies directly what the dialog would have collected, so cancelarNFe can be called without
    // the box and the dialog. One call serves both documents that follow.
    f.dadosCancelamento(QString::fromUtf8(kJustificativa), "D", true, 0, 0, 0);
    f.cancelarNFe(primeira);
    f.cancelarNFe(segunda);
  });
  EXPECT_EQ(Situacao(primeira), "P");
  EXPECT_EQ(Situacao(segunda), "C");

  // The refusal left this document in P, so it is put back to A; the key 'X' is what makes the
  // component fail this time.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A', chave_acesso = 'X' where id_nota_fiscal = " + std::to_string(primeira));
  const int terceira = IdDe("Cancela Scan Ltda");
  Gerencia(primeira, [&](TF_eDoc_Nativo& f) {
    f.dadosCancelamento(QString::fromUtf8(kJustificativa), "D", true, 0, 0, 0);
    ui.expectBox(QRegularExpression("^Ocorreu um erro durante o cancelamento da NFe\\.\\rVerifique"), mrOk);
    bool falhou = false;
    try {
      // The exception has to leave cancelarNFe and so break the loop: primeira fails, terceira is
      // not reached and is still in A below. An error swallowed inside the method would let the
      // run go on.
      for (int id : {primeira, terceira}) f.cancelarNFe(id);
    } catch (const Exception& e) {
      falhou = e.Message().contains("Chave de acesso");
    }
    EXPECT_TRUE(falhou);
  });
  // The document was in A before the call and is in P after the error, so the change to P is kept
  // even though the component failed.
  EXPECT_EQ(Situacao(primeira), "P");
  EXPECT_EQ(Situacao(terceira), "A");
}

// Each refusal of the selection check with its box; nothing is written nor sent.
TEST_F(CancelamentoNativoTest, TheSelectionCheckRefusesWithItsBoxes) {
  // Each row names a document, a pattern for its box and an optional step run on the open form
  // before the click. The last two rows share a document that can otherwise be cancelled, so the
  // flag set by antes is the sole cause of their refusal.
  const struct {
    const char* nome;
    const char* destinatario;
    const char* caixa;
    std::function<void(TF_eDoc_Nativo&)> antes;
  } casos[] = {
      {"scan", "Cancela Scan Ltda", "^Atenção! Para prosseguir altere o modo de emissão para SCAN", nullptr},
      {"devolucao", "Cancela Devolucao Ltda", "^Nota fiscal \\[0000830[0-9]\\] \\rcontem Ocorrencia de Devolução", nullptr},
      {"sigsif", "Cancela Componentes Ltda", "Mapa de Abate SIGSIF",
       [](TF_eDoc_Nativo& f) { f.V_ValidaSigSifApuracaoFechamentoAbate = true; }},
      {"guias", "Cancela Componentes Ltda", "Guia\\(s\\) de Recolhimento de ICMS",
       [](TF_eDoc_Nativo& f) { f.V_ExistGuiaRecolhimento = true; }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const int id = IdDe(c.destinatario);
    Gerencia(id, [&](TF_eDoc_Nativo& f) {
      if (c.antes) c.antes(f);
      // No confirmation box is queued, because these refusals come before the question whether to
      // cancel.
      ui.expectBox(QRegularExpression(QString::fromUtf8(c.caixa)), mrOk);
      ui::testing::click(*f.btnCancela);
    });
    EXPECT_EQ(Situacao(id), "A");
  }
  // A document on an authorised MDF-e: the box names the manifest's state, the rest goes on.
  const int mdfe = IdDe("Cancela Manifesto Ltda");
  // This refusal comes later than the ones above: the question and the dialog are answered first
  // and the manifest's box follows, so the three are queued in that order.
  Gerencia(mdfe, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    Dialogo(true);
    ui.expectBox(QRegularExpression("^Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a "
                                    "situação \".+\"!$"),
                 mrOk);
    ui::testing::click(*f.btnCancela);
  });
  EXPECT_EQ(Situacao(mdfe), "A");
  // The authority is the same for the whole test, so this zero also covers the four cases of the
  // loop.
  EXPECT_EQ(Eventos(), 0);
}

// The database cancellation runs once in the transaction and once more when marking: the
// second call on a cancelled document changes nothing.
TEST_F(CancelamentoNativoTest, TheSecondDatabaseCancellationChangesNothing) {
  const int id = IdDe("Cancela Componentes Ltda");
  const std::string n = std::to_string(id);
  // The order is marked as billed before each of the two calls. If the second call undid the
  // billing again, the date would be empty at the end and the last count would be 0 instead of 1.
  Exec("update tavro_ven.pedido set data_faturamento = sysdate where sequencial_pedido = "
       "(select sequencial_pedido from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n + ")");
  const char* bloco =
      "begin tavro_nfe.pkg_nota_fiscal.cancelar_nfe(:id, 0, :j, to_date(:d, 'dd/mm/yyyy hh24:mi:ss'), 'D', null, null); end;";
  // The two calls differ in text and date so that the stored values tell which of them wrote the
  // row: the first leaves 01/02/2026, the second would leave 02/02/2026.
  auto chamar = [&](const char* justificativa, const char* data) {
    sqlengine::Binds b;
    b.set("ID", sqlengine::Value::integer(id));
    b.set("J", sqlengine::Value::text(justificativa));
    b.set("D", sqlengine::Value::text(data));
    Exec(bloco, b);
  };
  chamar("Primeira justificativa", "01/02/2026 10:00:00");
  Exec("update tavro_ven.pedido set data_faturamento = sysdate where sequencial_pedido = "
       "(select sequencial_pedido from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n + ")");
  chamar("Segunda justificativa", "02/02/2026 11:00:00");
  EXPECT_EQ(Scalar("select justificativa_cancelamento || ' ' || to_char(data_cancelamento, 'dd/mm/yyyy') from "
                   "tavro_nfe.nota_fiscal where id_nota_fiscal = " + n)
                .asText(),
            "Primeira justificativa 01/02/2026");
  EXPECT_EQ(Scalar("select count(*) from tavro_ven.pedido where data_faturamento is not null and sequencial_pedido = "
                   "(select sequencial_pedido from tavro_nfe.nota_fiscal where id_nota_fiscal = " + n + ")")
                .asInt(),
            1);
}

// "Inutiliza" on the NF-e tab opens the voiding dialog, which reaches the authority.
TEST_F(CancelamentoNativoTest, TheVoidingButtonOpensTheDialogAndStoresOn102) {
  const int id = IdDe("Cancela Componentes Ltda");
  // Counted beforehand so that voidings already in the demo data do not matter.
  const auto antes = Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 2").asInt();
  Gerencia(id, [&](TF_eDoc_Nativo& f) {
    ModalScript::push("F_Inutilizacao_eDoc", [&](TForm& form) {
      auto& d = static_cast<TF_Inutilizacao_eDoc&>(form);
      EXPECT_EQ(form.Owner(), &f);
      // The first element spells out std::pair so that the braced ones after it take its type. Tab
      // follows each text to leave the field as a user would, which lets its exit handling run
      // before the next one.
      for (auto [e, t] : {std::pair{d.edtSerie, "1"}, {d.edtFaixaInicial, "8401"}, {d.edtFaixaFinal, "8402"},
                          {d.edtMotivo, "Numeracao pulada no faturamento"}}) {
        ui::testing::typeInto(*e, QString::fromUtf8(t));
        ui::testing::pressKey(*e, Qt::Key_Tab);
      }
      ui::testing::click(*d.B_Grava);
      return mrOk;
    });
    // These boxes belong to the save click inside the dialog, yet they must be queued here, before
    // the click that opens it. The second shows the authority's reply; 102 is its status for an
    // accepted voiding.
    ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
    ui.expectBox(QRegularExpression("^102 - "), mrOk);
    ui::testing::click(*f.btnInutiliza);
  });
  // The range 8401 to 8402 covers two numbers but is stored as one row, hence antes + 1.
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 2").asInt(), antes + 1);
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe where numero_inicial = 8401 and numero_protocolo is not null "
                   "and xml like '%<cStat>102</cStat>%'")
                .asInt(),
            1);
  for (const auto& ch : sefaz->Chamadas()) {
    if (ch.servico == "NFeInutilizacao4") {
      EXPECT_EQ(ch.esquema, "") << ch.esquema;
    }
  }
  // The MDF-e and CT-e tabs give their boxes and open no dialog.
  auto inutilizacoes = [&] {
    int n = 0;
    for (const auto& ch : sefaz->Chamadas()) n += ch.servico == "NFeInutilizacao4";
    return n;
  };
  // Taken after the successful voiding, so the comparison at the end shows whether the other two
  // tabs sent anything more.
  const int chamadas = inutilizacoes();
  Gerencia(id, [&](TF_eDoc_Nativo& f) {
    // The same button acts according to the active page, so each tab is made visible and then
    // active before the click.
    f.TabSheetMDFe->SetTabVisible(true);
    f.PageControl1->SetActivePage(f.TabSheetMDFe);
    ui.expectBox("Falta Desenvolver!", mrOk);
    ui::testing::click(*f.btnInutiliza);
    f.TabSheetCTe->SetTabVisible(true);
    f.PageControl1->SetActivePage(f.TabSheetCTe);
    ui.expectBox(QRegularExpression("^A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de "
                                    "produção o serviço de Inutilização de CT-e será desativado pela SEFAZ conforme Norma "
                                    "Técnica 2023\\.001$"),
                 mrOk);
    ui::testing::click(*f.btnInutiliza);
  });
  // An expected box that did not appear would still be pending, so zero proves that both messages
  // were shown.
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_EQ(inutilizacoes(), chamadas);
}

// A company that prints its invoices: "Integral" cancels one in A and refuses one in D.
TEST_F(CancelamentoNativoTest, ThePrintPanelCancelsAPrintedInvoice) {
  // Replaces the 1 that the fixture's SetUp stored, and must run before Gerencia, as the manager
  // shows the print panel for this setting when it opens.
  Exec("update tavro_ven.parametros set utiliza_nfe = 0 where codigo_empresa = 2");
  const int id = IdDe("Cancela Componentes Ltda");
  Gerencia(id, [&](TF_eDoc_Nativo& f) {
    EXPECT_TRUE(f.Pnl_Impressao->Visible());
    Png(f, "nativo_painel_impressao");
    ui.expectBox("Deseja realmente Cancelar esta(s) Nota(s)?", mrYes);
    Dialogo(true);
    ui::testing::click(*f.BtnCancelaIntegral);
    EXPECT_TRUE(f.BtnCancelaIntegral->Enabled());
  });
  EXPECT_EQ(Situacao(id), "C");
  // The printed invoice reached C through the database alone, with no event sent to the authority.
  EXPECT_EQ(Eventos(), 0);
  // One in typing reaches the printed invoice's own check.
  const int digitacao = IdDe("Cancela Segunda Ltda");
  Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + std::to_string(digitacao));
  Gerencia(digitacao, [&](TF_eDoc_Nativo& f) {
    // The method is called directly, without the button and its selection check, so that the
    // document in D gets as far as the check inside cancelarNotaImpressa.
    f.dadosCancelamento(QString::fromUtf8(kJustificativa), "D", true, 0, 0, 0);
    ui.expectBox("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!", mrOk);
    f.cancelarNotaImpressa(digitacao);
  });
  EXPECT_EQ(Situacao(digitacao), "D");
}

// A consultation that fails after a registered event: the event's own reply gives the data.
TEST_F(CancelamentoNativoTest, AFailedConsultationTakesTheDataFromTheEventReply) {
  const int id = IdDe("Cancela Componentes Ltda");
  // Only the consultation is scripted to come back malformed; the event itself is answered
  // normally. The cancellation must still end in C with protocol and date filled, which then come
  // from the event's reply.
  sefaz->Roteiro("NFeConsultaProtocolo4", {"MALFORMADA"});
  Gerencia(id, [&](TF_eDoc_Nativo& f) {
    f.dadosCancelamento(QString::fromUtf8(kJustificativa), "D", true, 0, 0, 0);
    f.cancelarNFe(id);
  });
  EXPECT_EQ(Situacao(id), "C");
  // Holds the reply status of the last event sent and stays empty if there was none, so the
  // comparison also fails when no event went out.
  std::string protocolo;
  for (const auto& ch : sefaz->Chamadas())
    if (ch.servico == "NFeRecepcaoEvento4") protocolo = ch.resposta;
  EXPECT_EQ(protocolo, "135");
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id) +
                   " and numero_protocolo_cancelamento is not null and data_cancelamento is not null")
                .asInt(),
            1);
}

// The NFC-e's coupon is cancelled with the whole cancellation; a refused event leaves it as it was.
TEST_F(CancelamentoNativoTest, TheCouponIsCancelledOnlyWithTheWholeCancellation) {
  // The fixture writes the ini files for NF-e, CT-e and MDF-e but none for NFC-e; this one points
  // the NFC-e at the same fake authority.
  QFile::copy(QDir(pasta.path()).filePath("nfeConfig.ini"), QDir(pasta.path()).filePath("nfceConfig.ini"));
  const int id = IdDe("Cancela Consumidor Final");
  const std::string cupom =
      Scalar("select id_cupom from tavro_mat.nota_saida where id_nota_fiscal = " + std::to_string(id)).asText();
  // The id is pasted into the SQL below, and an empty one would leave those statements incomplete.
  ASSERT_FALSE(cupom.empty());
  // Joins the coupon's state and its receipt's sent flag into one text: A1 is an active coupon
  // whose receipt is marked as sent, C0 a cancelled one with the mark removed.
  auto estado = [&] {
    return Scalar("select c.situacao || r.recebimento_enviado from tavro_pdv.cupom c, tavro_pdv.cupom_recebimento r "
                  "where r.id_cupom = c.id_cupom and c.id_cupom = " + cupom)
        .asText();
  };
  sefaz->Roteiro("NFeRecepcaoEvento4", {"573", "135"});
  // Both rounds cancel the same document. The first meets the reply 573 and must leave the coupon
  // at A1; the second starts from what the refusal left, meets 135 and must reach C0.
  for (const char* esperado : {"A1", "C0"}) {
    SCOPED_TRACE(esperado);
    Gerencia(id, [&](TF_eDoc_Nativo& f) {
      EXPECT_TRUE(f.FIs_NFCe);
      ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
      Dialogo(true);
      ui::testing::click(*f.btnCancela);
    });
    EXPECT_EQ(estado(), esperado);
  }
  EXPECT_EQ(Situacao(id), "C");
  EXPECT_EQ(Scalar("select cancelamento_motivo from tavro_pdv.cupom where id_cupom = " + cupom).asText(), kJustificativa);
}


// A host kept on UTC cancelling for the demo's company in Mato Grosso do Sul: the event is dated
// in Campo Grande's wall time with its -04:00, the true instant, and the authority registers it.
TEST_F(CancelamentoNativoTest, OnAUtcHostAnMSCompanysEventIsDatedInCampoGrande) {
  // Declared before any time is taken, so that the manager and the checks run under the same host
  // zone.
  tavrotest::ZonaHost zona("UTC");
  const int id = IdDe("Cancela Componentes Ltda");
  ASSERT_GT(id, 0);
  // A second of slack on either side, because dhEvento carries whole seconds: an event made at
  // 12:00:00.7 is written as 12:00:00 and would seem older than a start taken at 12:00:00.5.
  const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
  const TNFe r = Gerencia(id, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    Dialogo(true);
    ui::testing::click(*f.btnCancela);
  });
  const QDateTime depois = QDateTime::currentDateTimeUtc().addSecs(1);
  EXPECT_EQ(r.situacao, "C");
  int eventos = 0;
  for (const auto& ch : sefaz->Chamadas())
    if (ch.servico == "NFeRecepcaoEvento4") {
      ++eventos;
      EXPECT_EQ(ch.resposta, "135");
      const size_t i = ch.corpo.find("<dhEvento>");
      // Must stop the test here: npos + 10 wraps round to 9, and substr would quietly return text
      // from the start of the body.
      ASSERT_NE(i, std::string::npos);
      // Skips the 10 characters of the opening tag and takes 25: 19 for date and time and 6 for
      // the offset.
      const QString dh = QString::fromStdString(ch.corpo.substr(i + 10, 25));
      EXPECT_TRUE(dh.endsWith("-04:00")) << dh.toStdString();
      // Parsed with its offset, the text becomes an instant that can be compared with the UTC
      // bounds whatever the host's zone.
      const QDateTime instante = QDateTime::fromString(dh, Qt::ISODate);
      EXPECT_TRUE(instante >= antes && instante <= depois) << dh.toStdString();
      // The wall time is Campo Grande's: four hours behind the UTC host's clock.
      EXPECT_EQ(dh.left(19), instante.toUTC().addSecs(-4 * 3600).toString("yyyy-MM-ddTHH:mm:ss")) << dh.toStdString();
    }
  EXPECT_EQ(eventos, 1);
}

// The demo company's own certificate: the authority with its whole base's rules.
class CancelamentoBaseTest : public nativotest::NativoBase {
protected:
  // Here the certificate follows the company's stored CNPJ instead of the other way round, so the
  // demo data must be loaded before the first call, as the base SetUp does. The const_cast is
  // needed because this method is const and Scalar is not. Nothing registers the documents in
  // advance: the authority knows a key only after Conhecer.
  const fakesefaz::Pki& Certificados() const override {
    static QTemporaryDir dir;
    static const fakesefaz::Pki p = fakesefaz::GerarPki(
        dir.path(),
        QString::fromStdString(const_cast<CancelamentoBaseTest*>(this)
                                   ->Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 2")
                                   .asText()),
        QStringLiteral("empresa-A1"));
    return p;
  }
  int IdDe(const char* destinatario) {
    return Scalar(std::string("select id_nota_fiscal from tavro_nfe.nota_fiscal where nome_dest = '") + destinatario + "'").asInt();
  }
  // A null column comes back as empty text, which lets a test compare with "" to show that nothing
  // was stored.
  std::string Coluna(int id, const std::string& coluna) {
    const auto v = Scalar("select " + coluna + " from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id));
    return v.isNull() ? std::string() : v.asText();
  }
  // "Cancela" on the manager opened from e&Doc, confirmed, the justification typed; the log.
  QStringList Cancela(int id) {
    // Lives outside the step because the form and its progress lines are gone by the time Gerencia
    // returns; the step copies them after the click.
    QStringList log;
    Gerencia(id, [&](TF_eDoc_Nativo& f) {
      ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
      ModalScript::push("F_eDocNFeCancelamento", [](TForm& form) {
        auto& d = static_cast<TF_eDocNFeCancelamento&>(form);
        ui::testing::typeInto(*d.MemoJustificativaCancelamento, QString::fromUtf8(kJustificativa));
        ui::testing::click(*d.B_Sair);
        return mrOk;
      });
      ui::testing::click(*f.btnCancela);
      log = f.RichProgresso->Lines()->ToQStringList();
    });
    return log;
  }
};

// An NF-e the authority never authorised is refused with its text and nothing of the
// cancellation is stored; one it authorised is cancelled, and the protocol stored is the one in
// the stored event.
TEST_F(CancelamentoBaseTest, TheAuthorityRefusesAKeyItNeverAuthorisedAndTheStoredProtocolIsTheEvents) {
  const int nunca = IdDe("Cancela Componentes Ltda");
  ASSERT_GT(nunca, 0);
  const QStringList log = Cancela(nunca);
  EXPECT_TRUE(log.join('\n').contains("Rejeicao: NF-e nao consta na base de dados da SEFAZ")) << log.join('\n').toStdString();
  // Tested as anything but C, since a refusal does not put the document back into A.
  EXPECT_NE(Coluna(nunca, "situacao"), "C");
  EXPECT_EQ(Coluna(nunca, "numero_protocolo_cancelamento"), "");
  EXPECT_EQ(Coluna(nunca, "xml_cancelamento"), "");

  const int autorizada = IdDe("Cancela Segunda Ltda");
  // Has to come before Cancela: this is what separates the document from the one refused above.
  sefaz->Conhecer(Coluna(autorizada, "chave_acesso"), Coluna(autorizada, "numero_protocolo"));
  Cancela(autorizada);
  ASSERT_EQ(Coluna(autorizada, "situacao"), "C");
  const std::string protocolo = Coluna(autorizada, "numero_protocolo_cancelamento");
  ASSERT_EQ(protocolo.size(), 15u);
  const std::string xml = Coluna(autorizada, "xml_cancelamento");
  // The closing tags matter. A cancellation event also carries the authorisation's protocol in its
  // request part, so matching nProt right before the end of retEvento makes sure the stored number
  // is the one from the authority's reply.
  EXPECT_NE(xml.find("<nProt>" + protocolo + "</nProt></infEvento></retEvento>"), std::string::npos) << xml;
  EXPECT_NE(protocolo, Coluna(autorizada, "numero_protocolo")) << "the event's, not the authorisation's";
}

}  // namespace
