// The document-server manager as a user meets it: opened from the invoice browse or by its
// entries, against the scripted server on 127.0.0.1.

#include <QImage>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "module/edoc_control/U_ClienteEdoc.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::PortaFechada;
using ui::testing::ModalScript;

// Drives the electronic-document manager form against a filled demo database and a scripted HTTP
// server, then checks what the form shows, what it asks the server and what it leaves in the
// tables. A test prepares rows and server answers first, queues a step for the modal form, and
// then opens the form through the factory or a button. The step runs inside that opening call, and
// its return value is the form's modal result. The database, the server's request list and the
// global F_eDoc are shared between the test body, the steps and the form, so values read from them
// before an action must be read again after it.
class ManagerTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The port is known only from the running server object, so it is written into company 1's
    // parameters, where the manager looks for it. It has to be there before a manager opens;
    // ServerDownShowsTheNoticeAndLocksTheActions points the same column at a closed port to get a
    // failed connection.
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    Sync();
    // Before "::" the language looks up only namespaces, types and the like, so ui:: is the
    // namespace although the fixture has a member called ui; ui.script() is that member. From here
    // on the message boxes are answered by the script.
    ui::SetBoxService(&ui.script());
    // Defaults for tests that don't care: NORMAL puts the combo on item 0, and 200 days lies well
    // above the 30 and 50 day limits used below, so no expiry warning gets in the way. A test
    // overrides either by calling the helper again before it opens the form.
    Modo("NORMAL");
    Vencimento(200);
  }
  void TearDown() override {
    // Deleting a null pointer does nothing, so tests that opened no browse or no manager pass
    // through here too. The forms go before the base class tears down what it set up.
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // The answer is plain "key=value" lines ended by CRLF. A later call replaces the answer for the
  // same request, which the loop over modes in the browse test relies on. Automatic numbering
  // stays off here, so it does not refuse a send.
  void Modo(const std::string& modo) {
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig", {"ModoOperacao=" + modo + "\r\nNumeroAutomatico=0\r\n"});
  }
  // The certificate expires `dias` days after the database's today.
  void Vencimento(int dias) {
    // The database computes the date, so the days left are counted from its clock and not from the
    // test machine's. With 10/01/2026 as today, 30 gives "09/02/2026 10:00:00". The text
    // registered is only the beginning of the request: the real one goes on with the group and the
    // CNPJ.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO",
                       {Scalar("select to_char(sysdate + " + std::to_string(dias) + ", 'dd/mm/yyyy') || ' 10:00:00' from dual")
                            .asText()});
  }
  // The condition is pasted into the SQL as it stands, so the caller quotes its own literals.
  // min() picks the same row on every run when several match; with no match it still returns one
  // row, holding null.
  int NFe(const std::string& where) {
    return int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and " + where).asInt());
  }
  // A manager from the factory for company 1, opened on `id` from the browse; `passo` acts while it shows.
  TNFe Gerencia(int id, std::function<void(TF_eDoc&)> passo) {
    // The step must be queued before gerenciarNFe, because the form shows and closes inside that
    // call. For the same reason a step may capture the test's locals by reference. The copy of
    // passo is kept in the queued function.
    ModalScript::push("F_eDoc", [passo](TForm& f) {
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    // The pointer is the same object as F_eDoc and is not the caller's to delete: the next call of
    // the factory frees it, or TearDown does. The form therefore outlives its closing, and its
    // fields can still be read after this method returns.
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    return g->gerenciarNFe(id);
  }
  static QString Png(TForm& f, const char* nome) {
    // Checks only that a picture comes out, not what is in it.
    EXPECT_FALSE(ui::testing::picture(f, nome).isNull());
    return {};
  }
  // Returns a copy of the request targets, path and query, in the order of arrival. It doesn't
  // grow with later requests, so call it again after each action that talks to the server.
  std::vector<std::string> Alvos() const {
    std::vector<std::string> r;
    for (const auto& p : servidor.Pedidos()) r.push_back(p.alvo());
    return r;
  }

  // GoogleTest builds a new fixture object for each test, so every test starts with a fresh server
  // and an empty request list. As a member the server exists before SetUp, which needs its port.
  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
};

// ---------------------------------------------------------------- opening from the browse

TEST_F(ManagerTest, EDocOnAnInvoiceOfAnMCompanyOpensItsNFeWithTheServersMode) {
  // Two keys are needed for one invoice: this one finds the row in the browse, while
  // id_nota_fiscal is what the manager's own query must show. The join makes sure that the chosen
  // entry has an electronic document in state 'A'.
  const int nota = int(Scalar("select min(ne.sequencial_nota_entrada) from tavro_mat.nota_entrada ne, tavro_nfe.nota_fiscal n "
                              "where n.id_nota_fiscal = ne.id_nota_fiscal and ne.codigo_empresa = 1 and n.situacao = 'A'")
                           .asInt());
  const int id = int(Scalar("select id_nota_fiscal from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                            std::to_string(nota))
                         .asInt());
  F_NotasEntrada = new TF_NotasEntrada(Application);
  TF_NotasEntrada& b = *F_NotasEntrada;
  b.Show();
  b.Combo_Empresa->SetKeyValue(1);
  b.AdrockDateTimeEdit1->SetText("01/01/2026");
  b.AdrockDateTimeEdit2->SetText("31/01/2026");
  b.b_executa->Click();
  // The button opens the document of the current row, so the test can't go on unless the cursor
  // stands on the chosen invoice. The company and the dates have to be set before the search is
  // run, or the row might not be in the result.
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
  // Several server modes share one combo item: FS and FSDA give 1, SVCAN and SVCRS give 2, EPEC
  // gives 3 and NORMAL gives 0. NORMAL stands in the middle so that the contingency reason is seen
  // hidden again after it was shown, and then shown once more.
  const struct {
    const char* modo;
    int item;
  } casos[] = {{"FS", 1}, {"FSDA", 1}, {"NORMAL", 0}, {"SVCAN", 2}, {"SVCRS", 2}, {"EPEC", 3}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modo);
    Modo(c.modo);
    // The expectations inside the step don't run at all if the form never opens, so without this
    // flag a button that does nothing would pass.
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      aberto = true;
      EXPECT_EQ(F_eDoc, &f);
      EXPECT_TRUE(f.TabSheetNFe->TabVisible());
      EXPECT_FALSE(f.TabSheetDFe->TabVisible());
      EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetNFe);
      EXPECT_EQ(f.Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsInteger(), id);
      EXPECT_EQ(f.comboModo->ItemIndex(), c.item);
      EXPECT_EQ(f.GroupBoxMotivoContingencia->Visible(), c.item != 0);
      EXPECT_FALSE(f.pnlStatusComunicacaoManager->Visible());
      EXPECT_TRUE(f.btnEnvia->Enabled());
      EXPECT_EQ(f.Height(), 605);
      if (std::string(c.modo) == "FSDA") Png(f, "edoc_nfe");
      return mrOk;
    });
    ui::testing::click(*b.BtneDoc);
    EXPECT_TRUE(aberto);
    EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(), nota);
  }
  const auto alvos = Alvos();
  // The indexes below need at least two requests; ASSERT stops the test here instead of reading
  // past the end. The expiry date is asked first and the mode second, and the CNPJ is sent with
  // digits only.
  ASSERT_GE(alvos.size(), 2u);
  EXPECT_EQ(alvos[0], "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=TAVRO&CNPJ=" +
                          Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 1").asText());
  EXPECT_EQ(alvos[1], "/ManagerAPIWeb/nfe/modo?getconfig");
  // rfind with start position 0 can match only at the beginning, so the result 0 means that the
  // cookie starts with this text; anything else gives npos.
  EXPECT_EQ(servidor.Pedidos()[0].cookie.rfind("ManagerAPIWeb=cnpj=", 0), 0u);
}

// Checks the lifetime of a manager: after closing, its state comes back in the result and the
// object stays alive in F_eDoc, and only the next call of the factory replaces it. Code that keeps
// a pointer to a closed manager loses it at that point.
TEST_F(ManagerTest, ResultCarriesTheStateAndTheFactoryFreesTheClosedManager) {
  // Freed with its owner: tells the first manager is gone even when the second takes its address.
  struct Sentinela : TComponent {
    bool* livre;
    Sentinela(TComponent* dono, bool* l) : TComponent(dono), livre(l) {}
    ~Sentinela() override { *livre = true; }
  };
  bool primeiroLiberado = false;
  const int id = NFe("situacao = 'C'");
  TF_eDoc* primeiro = nullptr;
  const TNFe r = Gerencia(id, [&](TF_eDoc& f) {
    primeiro = &f;
    // The form owns the sentinel and destroys it with itself, so nothing here deletes it. The flag
    // it writes to is a local of the test and must still exist when the form goes, which happens
    // in the second factory call below.
    new Sentinela(&f, &primeiroLiberado);
    EXPECT_TRUE(f.GroupBoxCancelamento->Visible());
  });
  EXPECT_EQ(r.id_nota, id);
  EXPECT_EQ(r.situacao, "C");
  EXPECT_EQ(r.descricao_situacao, "Cancelada");
  EXPECT_TRUE(r.chave_acesso.isEmpty());
  ASSERT_EQ(F_eDoc, primeiro);
  IImplementsEdoc* segundo = CriarGerenciadorEdoc(0, 1);
  // The cast gives both sides the interface type before the addresses are compared; the interface
  // part of a form need not lie at the form's own address.
  EXPECT_EQ(static_cast<IImplementsEdoc*>(F_eDoc), segundo);
  EXPECT_TRUE(primeiroLiberado);
  // The application owns one manager only.
  int gerenciadores = 0;
  for (int i = 0; i < Application->ComponentCount(); ++i)
    if (dynamic_cast<TF_eDoc*>(Application->Components(i))) ++gerenciadores;
  EXPECT_EQ(gerenciadores, 1);
}

TEST_F(ManagerTest, UnknownIdWarnsAndShowsNothing) {
  // The box is the only thing expected: no step is queued for the form. The result keeps its empty
  // values, id 0 and no state, and the empty request list shows that the document is looked up
  // before the server is asked for anything.
  ui.expectBox("Nenhum documento eletrônico (Próprio) a ser gerenciado", mrOk);
  IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
  const TNFe r = g->gerenciarNFe(987654);
  EXPECT_EQ(r.id_nota, 0);
  EXPECT_TRUE(r.situacao.isEmpty());
  EXPECT_TRUE(servidor.Pedidos().empty());
}

TEST_F(ManagerTest, ImportedInvoiceShowsOnlyTheDfePageWithItsThreeButtons) {
  const int id = int(Scalar("select id_nota_fiscal from tavro_mat.nota_entrada where importada = 1").asInt());
  Gerencia(id, [&](TF_eDoc& f) {
    EXPECT_TRUE(f.TabSheetDFe->TabVisible());
    EXPECT_FALSE(f.TabSheetNFe->TabVisible());
    EXPECT_EQ(f.TabSheetDFe->Caption(), " NFe ");
    EXPECT_EQ(f.lblImpressao->Caption(), "DANFE");
    for (TControl* c : std::initializer_list<TControl*>{f.btnPreview, f.btnImprime, f.btnExporta}) EXPECT_TRUE(c->Visible());
    // The list mixes buttons, group boxes and panels, whose pointers have different types, so the
    // common base has to be named; a bare brace list could not deduce it. The control's name is
    // added to the message because the loop would otherwise not tell which one failed.
    for (TControl* c : std::initializer_list<TControl*>{f.btnEnvia, f.btnResolve, f.btnCancela, f.btnReenvia, f.btnInutiliza,
                                                        f.btnDocumentos, f.btnCertificados, f.btnComprovante,
                                                        f.GroupBoxEdoc, f.pnlVerificaCertificado, f.Pnl_Impressao})
      EXPECT_FALSE(c->Visible()) << c->Name().toStdString();
    EXPECT_FALSE(f.comboModo->Enabled());
    EXPECT_EQ(f.btnExporta->Left(), 169);
    EXPECT_EQ(f.btnExporta->Width(), 75);
    EXPECT_EQ(f.Height(), 531);
    EXPECT_EQ(f.Q_NotasDestinadas->FieldByName("MODO")->AsString(), "Importação DFe");
    EXPECT_EQ(f.Q_NotasDestinadas->FieldByName("SITUACAO_NOTA")->AsString(), "Divergencias");
    Png(f, "edoc_dfe");
  });
  // No certificate check for an imported invoice: only the mode.
  EXPECT_EQ(Alvos(), (std::vector<std::string>{"/ManagerAPIWeb/nfe/modo?getconfig"}));
}

TEST_F(ManagerTest, CompanyWithoutNFeGetsThePrintPanelAndAsksTheServerNothing) {
  // The setting is changed before the form opens, since it decides at opening which panels are
  // shown and whether the server is contacted.
  Exec("update tavro_ven.parametros set utiliza_nfe = 0 where codigo_empresa = 1");
  const int id = NFe("situacao = 'A'");
  Gerencia(id, [&](TF_eDoc& f) {
    EXPECT_TRUE(f.Pnl_Impressao->Visible());
    EXPECT_FALSE(f.Panel1->Visible());
    EXPECT_FALSE(f.pnlVerificaCertificado->Visible());
    EXPECT_FALSE(f.btnFormulario->Enabled());
    // A hidden control keeps its height, so the form's expected height can be worked out from the
    // panel that is not shown.
    EXPECT_EQ(f.Height(), 607 - f.Panel1->Height());
    Png(f, "edoc_impressao");
  });
  EXPECT_TRUE(servidor.Pedidos().empty());
}

// ---------------------------------------------------------------- certificate strip

TEST_F(ManagerTest, ExpiryStripByDaysLeft) {
  const int id = NFe("situacao = 'A'");
  // The limit is exclusive: with 30 days to notify, 30 days left show nothing and 29 warn. A null
  // parameter counts as 50, so 49 warns and 50 does not. The certificate's hour is 10:00, yet day
  // 0 must read as "today" at whatever time the test runs, so whole days are what count.
  const struct {
    const char* nome;
    int dias;       // 9999: empty answer
    int notificar;  // -1: parameter empty
    const char* faixa;
    bool vermelho;
  } casos[] = {
      {"N days", 30, 30, "", false},
      {"N-1 days", 29, 30, "Faltam 29 Dia(s) para vencer o Certificado Digital!", true},
      {"today", 0, 30, "O Certificado Digital Vence Hoje!", true},
      {"expired", -3, 30, "O Certificado Digital expirou!", true},
      {"default 50: 49 days", 49, -1, "Faltam 49 Dia(s) para vencer o Certificado Digital!", true},
      {"default 50: 50 days", 50, -1, "", false},
      {"empty answer", 9999, 30, "Data de Validade do Certificado não encontrada!", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("update tavro_nfe.parametros set qtd_dias_notificacao = " +
         (c.notificar < 0 ? std::string("null") : std::to_string(c.notificar)) + " where codigo_empresa = 1");
    if (c.dias == 9999)
      servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {""});
    else
      Vencimento(c.dias);
    Gerencia(id, [&](TF_eDoc& f) {
      EXPECT_TRUE(f.pnlVerificaCertificado->Visible());
      EXPECT_EQ(f.lblInfoCertificado->Caption(), QString::fromUtf8(c.faixa));
      // The strip itself is visible in every row of the table; only its text and the colour of the
      // date change. A missing date is reported in the text but keeps the normal navy, as red is
      // for a near, present or past expiry.
      EXPECT_EQ(f.lblInfoDataCertificado->Font()->Color(), c.vermelho ? clRed : clNavy);
    });
  }
}

TEST_F(ManagerTest, ServerDownShowsTheNoticeAndLocksTheActions) {
  Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(PortaFechada()) + "' where codigo_empresa = 1");
  // Only the beginning of the text is matched, because the details of the connection error follow
  // it. The box comes up while the form is opening, so it must be expected before Gerencia is
  // called.
  ui.expectBox(QRegularExpression("^Não foi possível localizar o certificado digital\\. Favor verifique o cadastro no "
                                  "Manager eDoc!\rNão foi possível conectar"),
               mrOk);
  Gerencia(NFe("situacao = 'D'"), [&](TF_eDoc& f) {
    EXPECT_TRUE(f.FSemControle);
    EXPECT_TRUE(f.pnlStatusComunicacaoManager->Visible());
    EXPECT_FALSE(f.GroupBoxProgresso->Visible());
    EXPECT_FALSE(f.GroupBoxEdoc->Visible());
    EXPECT_TRUE(f.MemoMensagemFalhaComunicacao->Lines()->Text().contains(
        "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. [Não foi possível conectar"));
    EXPECT_FALSE(f.btnEnvia->Enabled());
    EXPECT_FALSE(f.btnCancela->Enabled());
    // Without the server the documents and receipt buttons stay usable, while sending and
    // cancelling are locked. It is the same split that habilitaBotoes(false, true) makes in
    // ResultLineOfADocumentByStateAndMode.
    EXPECT_TRUE(f.btnDocumentos->Enabled());
    EXPECT_TRUE(f.btnComprovante->Enabled());
    Png(f, "edoc_aviso");
  });
}

TEST_F(ManagerTest, NoticeOf99CharactersIsLargeAndCentredOf100SmallAndLeft) {
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) {
    // The layout changes between 99 and 100 characters: the short text is size 12, bold, centred
    // and pushed down by two empty lines, the long one size 8, plain, left-aligned and without
    // them.
    const struct {
      int tamanho;
      int fonte;
      bool negrito;
      TAlignment alinhamento;
    } casos[] = {{99, 12, true, taCenter}, {100, 8, false, taLeftJustify}};
    for (const auto& c : casos) {
      SCOPED_TRACE(c.tamanho);
      const QString texto(c.tamanho, u'x');
      f.exibirFalhaComunicacao(true, texto);
      TMemo* m = f.MemoMensagemFalhaComunicacao;
      EXPECT_EQ(m->Font()->Size(), c.fonte);
      EXPECT_EQ(bool(m->Font()->Style() & fsBold), c.negrito);
      EXPECT_EQ(m->Alignment(), c.alinhamento);
      EXPECT_EQ(m->Lines()->Text().trimmed(), texto);
      EXPECT_EQ(m->Lines()->Text().startsWith("\r\n\r\n"), c.tamanho < 100);
    }
    // The loop above left the notice on the form. An answer without an expired certificate returns
    // false and also takes that notice away.
    EXPECT_FALSE(f.verificarCertificadoVencido("AMBIENTE=2"));
    EXPECT_FALSE(f.pnlStatusComunicacaoManager->Visible());
    // The notice keeps just the part with the date and time: the "MODOATUAL=NORMAL|" before it and
    // " pelo emissor" after it are dropped, and "Atenção! " is put in front.
    EXPECT_TRUE(f.verificarCertificadoVencido("MODOATUAL=NORMAL|Certificado vencido em 10/01/2026 23:59:59 pelo emissor"));
    EXPECT_EQ(f.MemoMensagemFalhaComunicacao->Lines()->Text().trimmed(),
              "Atenção! Certificado vencido em 10/01/2026 23:59:59");
  });
}

// ---------------------------------------------------------------- log, EPEC, combo

TEST_F(ManagerTest, LogLinesKeepTheirColourAndAreBoldUnlessBlackAndCountry5860AlsoShowsThem) {
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) {
    f.RichProgresso->Lines()->Clear();
    f.exibirLog("Enviando NFe...", clBlack);
    f.exibirLog("NFe: 7003 : Autorizado o uso da NF-e", clGreen);
    f.exibirLog("", clGreen);
    f.exibirLog("NFe: 7004 : Código 204  Duplicidade", clRed);
    // The control's widget may be the text editor itself or a container around it. qobject_cast
    // gives null in the second case, and the child is searched for instead.
    auto* edit = qobject_cast<QTextEdit*>(f.RichProgresso->Widget());
    if (!edit) edit = f.RichProgresso->Widget()->findChild<QTextEdit*>();
    // ASSERT macros return from the function they stand in, here the step, which must therefore
    // return void. The form still closes normally and the test body goes on after Gerencia.
    ASSERT_NE(edit, nullptr);
    const TColor cores[] = {clBlack, clGreen, clGreen, clRed};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(f.RichProgresso->LineColor(i), cores[i]);
      const QTextBlock bloco = edit->document()->findBlockByNumber(i);
      // An empty line has no text fragment whose weight could be read, so for the third line only
      // the colour is checked. It still takes a place in the log and keeps its green.
      if (!bloco.text().isEmpty()) {
        EXPECT_EQ(bloco.begin().fragment().charFormat().fontWeight() == QFont::Bold, cores[i] != clBlack);
      }
    }
    // No box has come up so far, although one line was red. The row written next changes the
    // country to 5860 while the form is open, and the next log line must already follow it.
    EXPECT_TRUE(ui.boxes().empty());
    Exec("delete from tavro.config_tavro");
    Exec("insert into tavro.config_tavro (codigo_pais_empresa) values (5860)");
    ui.expectBox("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\rFalhou", mrOk);
    f.exibirLog("Falhou", clRed);
    f.exibirLog("", clGreen);  // an empty line opens no box
  });
}

TEST_F(ManagerTest, EpecControlArmsTheTimerByItsIntervalOrWarnsWithout) {
  // The interval is stored in minutes and the timer counts milliseconds: 10 * 60 * 1000 = 600000.
  Exec("update tavro_nfe.parametros set ativa_controle_epec = 1, controle_epec_intervalo = 10 where codigo_empresa = 1");
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) {
    EXPECT_TRUE(f.TimerStandBy->Enabled());
    EXPECT_EQ(f.TimerStandBy->Interval(), 600000);
    f.HabilitarControleContingenciaEPEC(false);
    EXPECT_FALSE(f.TimerStandBy->Enabled());
  });
  // The control stays switched on but has no usable interval, so the form warns at opening and
  // leaves the timer off.
  Exec("update tavro_nfe.parametros set controle_epec_intervalo = 0 where codigo_empresa = 1");
  ui.expectBox("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por favor Verique!", mrOk);
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) { EXPECT_FALSE(f.TimerStandBy->Enabled()); });
  // The interval is still 0 from the step before. With the control switched off, even a direct
  // request to enable it leaves the timer off, and no box is expected this time.
  Exec("update tavro_nfe.parametros set ativa_controle_epec = 0 where codigo_empresa = 1");
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) {
    f.HabilitarControleContingenciaEPEC(true);
    EXPECT_FALSE(f.TimerStandBy->Enabled());
  });
}

TEST_F(ManagerTest, AComboItemIsMarkedDisabledOnceAndOnlyWhenFsdaIsNotAllowed) {
  // Must be written before the form opens, because the form has already taken it into
  // vPermiteContigenciaFSDA when the step starts.
  Exec("update tavro_ven.parametros set permite_contigencia_fsda = 0 where codigo_empresa = 1");
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) {
    EXPECT_FALSE(f.vPermiteContigenciaFSDA);
    EXPECT_EQ(f.comboModo->Style(), csOwnerDrawFixed);
    f.comboModo->SetItemIndex(1);
    // The second call must not append "(Desabilitado)" again. Index 7 lies beyond the items that
    // the modes use and has to be ignored, and a call with false leaves its item's text alone,
    // here the name that comes from the parameters.
    f.desabilitarItemCombo(f.comboModo, 1, true);
    f.desabilitarItemCombo(f.comboModo, 1, true);
    f.desabilitarItemCombo(f.comboModo, 7, true);
    f.desabilitarItemCombo(f.comboModo, 2, false);
    EXPECT_EQ(f.comboModo->Items()->Strings(1), "FS-DA (Desabilitado)");
    EXPECT_EQ(f.comboModo->Items()->Strings(2), f.Q_Parametros->FieldByName("SVC")->AsString());
    EXPECT_EQ(f.comboModo->Tag(), -1);
    EXPECT_TRUE(f.ItemDesabilitado(f.comboModo, 1));
  });
}

// ---------------------------------------------------------------- routines

TEST_F(ManagerTest, ResultLineOfADocumentByStateAndMode) {
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) {
    const struct {
      const char* situacao;
      const char* forma;
      TColor cor;
      const char* linha;
    } casos[] = {
        {"P", "EPEC", clGreen, "NFe: 12 : Em contingência"},
        {"P", "Normal", clRed, "NFe: 12 : Código 105  Em contingência"},
        {"C", "", clGreen, "NFe: 12 : Em contingência"},
        {"G", "", clRed, "NFe: 12 : Código 105  Em contingência"},
        {"E", "", clBlack, "NFe: 12 : Código 105  Em contingência"},
        {"A", "", clGreen, "NFe: 12 : Em contingência"},
    };
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(c.situacao) + c.forma);
      TRetornoManager r;
      r.situacao = c.situacao;
      r.descricaoFormaEmissao = c.forma;
      r.numero_documento = "12";
      r.codigoRetorno = " 105 ";
      r.descricaoRetorno = QString::fromUtf8("Em contingência");
      f.exibirRetornoDocumento(r, "NFe");
      // Opening the form may have logged lines of its own and earlier cases add theirs, so the
      // line just written is found from the end.
      const int ultima = f.RichProgresso->Lines()->Count() - 1;
      EXPECT_EQ(f.RichProgresso->Lines()->Strings(ultima), QString::fromUtf8(c.linha));
      EXPECT_EQ(f.RichProgresso->LineColor(ultima), c.cor);
    }
    // The two arguments steer two groups. The five buttons checked first follow the second
    // argument and stay on; the ten after them follow the first and go off.
    f.habilitaBotoes(false, true);
    for (TButton* b : {f.btnObservacoesRomaneio, f.btnDocumentos, f.btnTermoCompromisso, f.btnObservacoesCompraGado,
                       f.btnComprovante})
      EXPECT_TRUE(b->Enabled());
    for (TButton* b : {f.btnEnvia, f.btnResolve, f.btnCancela, f.btnImprime, f.btnPreview, f.btnReenvia, f.btnExporta,
                       f.btnInutiliza, f.btnEncerra, f.btnAtualizaStatus})
      EXPECT_FALSE(b->Enabled());
  });
}

TEST_F(ManagerTest, EmailLinesOfAnNFe) {
  const int id = NFe("situacao = 'D'");
  Exec("insert into tavro_ven.entidade (id_entidade, nome) values (9001, 'Dest')");
  Exec("insert into tavro_ven.entidade (id_entidade, nome) values (9002, 'Transp')");
  // The two addresses are reached by different ways: the recipient directly through
  // id_entidade_dest, the carrier through its transportadora row, which points to entity 9002.
  // Both links must exist before incluirEmailNFe can find the e-mails.
  Exec("update tavro_nfe.nota_fiscal set id_entidade_dest = 9001, sequencial_transportadora = 1 where id_nota_fiscal = " +
       std::to_string(id));
  Exec("update tavro_ven.transportadora set id_entidade = 9002 where sequencial_transportadora = 1");
  // With no address nothing is added, not even a subject. A carrier without a recipient moves up
  // to the main address; with both present it goes to EmailCCo, and several recipients are joined
  // by commas.
  const struct {
    const char* nome;
    std::vector<std::string> dest, transp;
    std::vector<QString> linhas;
  } casos[] = {
      {"neither", {}, {}, {}},
      {"carrier only", {}, {"t@x.com"}, {"EmailDestinatario=t@x.com"}},
      {"both", {"a@x.com", "b@x.com"}, {"t@x.com"}, {"EmailDestinatario=a@x.com,b@x.com", "EmailCCo=t@x.com"}},
  };
  const QString numero = QString::fromStdString(
      Scalar("select numero_documento from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText());
  Gerencia(id, [&](TF_eDoc& f) {
    // Runs on across the cases, so every inserted address gets a new key, beginning with 101.
    int k = 100;
    for (const auto& c : casos) {
      SCOPED_TRACE(c.nome);
      // Removes the addresses of the case before, which would otherwise add to this one. The last
      // case's rows stay, and the NFS-e check after the loop uses them.
      Exec("delete from tavro_ven.entidade_email where id_entidade in (9001, 9002)");
      for (const auto& e : c.dest)
        Exec("insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (" +
             std::to_string(++k) + ", 9001, 'FA', '" + e + "')");
      for (const auto& e : c.transp)
        Exec("insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (" +
             std::to_string(++k) + ", 9002, 'FA', '" + e + "')");
      TNFe nfe;
      nfe.id_nota = id;
      f.incluirEmailNFe(nfe);
      std::vector<QString> esperado = c.linhas;
      if (!esperado.empty()) {
        esperado.push_back(QString::fromUtf8("Assunto=NOTA FISCAL ELETRÔNICA : ") + numero);
        esperado.push_back(QString::fromUtf8("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica "));
        esperado.push_back("AnexaPDF=1");
      }
      std::vector<QString> obtido;
      for (int i = 0; i < nfe.NFe->Count(); ++i) obtido.push_back((*nfe.NFe)[i]);
      EXPECT_EQ(obtido, esperado);
    }
    // The NFS-e: ";" between the addresses, its own subject and text, no attachment line.
    TNFe nfse;
    nfse.id_nota = id;
    f.incluirEmailNFSe(nfse);
    EXPECT_EQ(nfse.NFe->ToQStringList(),
              (QStringList{"EmailDestinatario=a@x.com;b@x.com", "EmailCCo=t@x.com",
                           QString::fromUtf8("Assunto=NOTA FISCAL DE SERVICO ELETRONICA : ") + numero,
                           QString::fromUtf8("Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ")}));
  });
}

TEST_F(ManagerTest, BillingDateCheck) {
  // Three days with three states: the 10th is 'P', the 11th is closed ('F') and the 12th is open
  // ('A'). The 9th gets no row on purpose, and a missing day has to be refused with the same text
  // as one that was not opened.
  Exec("insert into tavro_fis.controle_data_faturamento (codigo_empresa, data_faturamento, situacao) values "
       "(1, to_date('10/01/2026','dd/mm/yyyy'), 'P')");
  Exec("insert into tavro_fis.controle_data_faturamento (codigo_empresa, data_faturamento, situacao) values "
       "(1, to_date('11/01/2026','dd/mm/yyyy'), 'F')");
  Exec("insert into tavro_fis.controle_data_faturamento (codigo_empresa, data_faturamento, situacao) values "
       "(1, to_date('12/01/2026','dd/mm/yyyy'), 'A')");
  // Even on the open 12th the exit date must be the same day: the 11th is refused as another
  // billing date, the 13th as later than it, and the 12th passes.
  const struct {
    const char* faturamento;
    const char* saida;
    const char* caixa;  // nullptr: passes
  } casos[] = {
      {"10/01/2026", "10/01/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
      {"09/01/2026", "09/01/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
      {"11/01/2026", "11/01/2026", "Operação não permitida! A Data de Faturamento escolhida está Fechada! "},
      {"12/01/2026", "11/01/2026",
       "Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na tela principal! "
       "(Data Saída Nota: 11/01/2026 Data de Faturamento: 12/01/2026)"},
      {"12/01/2026", "13/01/2026", "A Data Movimento 13/01/2026 maior que a Data do Faturamento 12/01/2026"},
      {"12/01/2026", "12/01/2026", nullptr},
  };
  // This form is never shown and has no owner; it lives on the stack and is destroyed at the end
  // of the test. The routine needs only the form object and the database.
  TF_eDoc f(nullptr);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.faturamento + std::string(" ") + c.saida);
    if (c.caixa) {
      ui.expectBox(QString::fromUtf8(c.caixa), mrOk);
      // EAbort is the framework's silent exception: the box has already told the user why, so the
      // exception only stops the operation.
      EXPECT_THROW(f.validarDataFaturamento(c.faturamento, c.saida, 1), EAbort);
    } else {
      EXPECT_NO_THROW(f.validarDataFaturamento(c.faturamento, c.saida, 1));
    }
  }
}

TEST_F(ManagerTest, ServerChecksOfConfigurationNumberingAndStoppedService) {
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) {
    // Automatic numbering: "1" refuses, a missing line lets the send go on.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GetConfig=1", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=1"});
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?GetConfig=1", {"ModoOperacao=NORMAL"});
    EXPECT_EQ(f.obterNumeroAutomatico("NFE"), "1");
    EXPECT_EQ(f.obterNumeroAutomatico("CTE"), "");
    EXPECT_EQ(f.obterNumeroAutomatico("NFSE"), "");
    // The whole message is compared, which EXPECT_THROW can't do. If nothing is thrown,
    // ADD_FAILURE reports it, since the catch block with its check would simply be skipped.
    try {
      f.verificarNumeracaoAutomatica("NFE");
      ADD_FAILURE() << "sem recusa";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8("Atenção! Operação não permitida!\r    O ducumento NF-e está com numeração\r"
                                               "      automática ativa no ManagerEdoc."));
    }
    EXPECT_NO_THROW(f.verificarNumeracaoAutomatica("CTE"));
    // Taxable unit: "1" only when an item of the selection differs.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada", {"OK"});
    const int id = f.Q_NFe->FieldByName("ID_NOTA_FISCAL")->AsInteger();
    // The two units are equal here, so the first call must send 0. The update to KG below makes
    // them differ, and the second call must send 1.
    Exec("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, unidade_medida, unidade_tributavel) values (1, " +
         std::to_string(id) + ", 'CX', 'CX')");
    // The routine takes its documents from the selection list under key 1. The list is emptied
    // first so that ids left by something else can't influence the answer.
    LimpaClausulaIn(1);
    InsereClausulaIn(1, id);
    f.configurarImpressaoUnidadeTributada();
    Exec("update tavro_nfe.item_nota set unidade_tributavel = 'KG'");
    f.configurarImpressaoUnidadeTributada();
    {
      const auto alvos = Alvos();
      // Each of the two calls sent one request, so the last two targets belong to them, in order.
      // The size has to come from the same copy of the list that is indexed.
      EXPECT_EQ(alvos[alvos.size() - 2], "/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=0");
      EXPECT_EQ(alvos.back(), "/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=1");
    }
    // An installation that always prints it: a setting of CONFIG_TAVRO, and the installation's
    // name stays its own with both settings set.
    const QString nome = NomeInstalacao();
    Exec("update tavro_nfe.item_nota set unidade_tributavel = 'CX'");
    // The setting is a list separated by ";", and the blank after the separator must not matter.
    // The units were made equal again just before, so the 1 sent now can come only from the
    // installation's name in the list; with 'OUTRA' alone it falls back to 0.
    Exec("update tavro.config_tavro set edoc_unidade_tributavel = 'OUTRA; " + nome.toStdString() +
         "', embalagem_nfe_instalacao = '" + nome.toStdString() + "'");
    f.configurarImpressaoUnidadeTributada();
    EXPECT_EQ(Alvos().back(), "/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=1");
    EXPECT_EQ(NomeInstalacao(), nome);
    EXPECT_EQ(nome, "FRIGORÍFICO BOI DOURADO");
    Exec("update tavro.config_tavro set edoc_unidade_tributavel = 'OUTRA'");
    f.configurarImpressaoUnidadeTributada();
    EXPECT_EQ(Alvos().back(), "/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=0");
    // CT-e mode in contingency puts the combo on FS-DA and names the environment.
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?getconfig", {"ModoOperacao=FSDA\r\nAmbiente=2\r\n"});
    EXPECT_EQ(f.retornaModoCTe(), "CONTINGENCIA");
    EXPECT_EQ(f.lblAmbiente->Caption(), "Homologação");
    EXPECT_EQ(f.comboModo->ItemIndex(), 1);
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?getconfig", {"ModoOperacao=NORMAL"});
    EXPECT_EQ(f.retornaModoCTe(), "NORMAL");
    // A code alone is not enough: 108 with "em operacao" does not count as stopped and logs
    // nothing. The word "paralisado" must be there too, in upper or lower case, and the code then
    // selects the log line.
    const struct {
      const char* resposta;
      bool parado;
      const char* log;
    } casos[] = {{"108|Servico Paralisado Momentaneamente", true, "SEFAZ: Serviço paralizado Momentaneamente"},
                 {"109|Servico PARALISADO sem previsao", true, "SEFAZ: Serviço paralizado sem Previsão"},
                 {"108|Servico em operacao", false, nullptr}};
    for (const auto& c : casos) {
      SCOPED_TRACE(c.resposta);
      // The count before the call is also the index of the first line that the call adds.
      const int antes = f.RichProgresso->Lines()->Count();
      EXPECT_EQ(f.verificarServicoParalisado(c.resposta), c.parado);
      if (c.log) {
        EXPECT_EQ(f.RichProgresso->Lines()->Strings(antes), QString::fromUtf8(c.log));
      } else {
        EXPECT_EQ(f.RichProgresso->Lines()->Count(), antes);
      }
    }
    // Both extractors cut the element out of the text around it, with its own tags kept: digits
    // and trailing text are dropped here, the CDATA wrapper in the next check.
    EXPECT_EQ(TF_eDoc::extrairProcEventoCTe("123456789<procEventoCTe><a/></procEventoCTe>resto"),
              "<procEventoCTe><a/></procEventoCTe>");
    EXPECT_EQ(f.extrairXMLProc("<![CDATA[<nfeProc><x/></nfeProc>]]>"), "<nfeProc><x/></nfeProc>");
  });
}

// The demo's NF-e of the company reach every group of the TX2; the row keeps the text.
TEST_F(ManagerTest, TheDemoNFeBecomeTx2FromTheDatabase) {
  const int venda = NFe("numero_documento = 8101");
  // The four demo invoices cover different groups of the TX2 between them, and the lines listed
  // are samples that must appear somewhere in the result; order is checked only for the first and
  // the last line.
  struct Caso { const char* numero; std::vector<const char*> linhas; } casos[] = {
      {"8101", {"INCLUIRCOBRANCA", "nDup_Y08=002", "INCLUIRPARTE=AUTXML", "placa_X23=HTX4521", "UF_X24=MS", "CST_N12=60",
                "INCLUIRPARTE=YA", "TBAND_YA06=02", "xCampo_Z05=Filial", "EmailDestinatario=nfe@superdourados.com.br"}},
      {"8102", {"INCLUIRPARTE=DI", "INCLUIRPARTE=ADI", "nSeqAdic_I27=2", "vDescDI_I29=15.00", "SALVARPARTE=DI"}},
      {"8103", {"INCLUIRPARTE=Nref", "finNFe_B25=4"}},
      {"8104", {"UFSaidaPais_ZA02=SP", "INCLUIRPARTE=detExport", "nDraw_I51=20269999999", "INCLUIRPARTE=ExportInd",
                "INCLUIRPARTE=LA18", "cProdANP_LA02=810101001"}},
  };
  Gerencia(venda, [&](TF_eDoc& f) {
    for (const Caso& c : casos) {
      TNFe nfe;
      // NFe(...) is the fixture's lookup by condition, while nfe.NFe is the list of lines that
      // gerarNFe fills. The form was opened on 8101, but the document generated depends on this id
      // alone.
      nfe.id_nota = NFe(std::string("numero_documento = ") + c.numero);
      f.gerarNFe(nfe);
      QStringList linhas;
      for (int i = 0; i < nfe.NFe->Count(); ++i) linhas << nfe.NFe->Strings(i);
      for (const char* l : c.linhas) EXPECT_TRUE(linhas.contains(QString::fromUtf8(l))) << c.numero << " " << l;
      EXPECT_EQ(linhas.first(), "INCLUIR");
      EXPECT_EQ(linhas.last(), "SALVAR");
      // gerarNFe also stores what it built: the column must hold the same lines joined by CRLF,
      // without one after the last.
      EXPECT_EQ(QString::fromStdString(Scalar("select arquivo_tx2 from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                                              std::to_string(nfe.id_nota)).asText()),
                linhas.join("\r\n")) << c.numero;
    }
  });
}

TEST_F(ManagerTest, TheStoredTx2AndTheAuditRow) {
  const int id = NFe("situacao = 'D'");
  Gerencia(id, [&](TF_eDoc& f) {
    f.gravarTX2NFe(id, TStringList{"INCLUIR", "Id_A03=1", "SALVAR"});
    f.Registra_Log_Retorno("F_eDoc", "Retorno MDFE", "lote 1");
    // Makes the next store fail with a database error. gravarTX2NFe has to report that as a red
    // log line and not throw, and the text stored by the first call must survive, which is checked
    // after the form has closed.
    db->failStatement(1, 1031, "insufficient privileges");
    f.gravarTX2NFe(id, TStringList{"INCLUIR"});
    const int ultima = f.RichProgresso->Lines()->Count() - 1;
    EXPECT_TRUE(f.RichProgresso->Lines()->Strings(ultima).startsWith("Não foi possível gravar o TX2 da NFe"));
    EXPECT_EQ(f.RichProgresso->LineColor(ultima), clRed);
  });
  const QString tx2 = QString::fromStdString(
      Scalar("select arquivo_tx2 from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText());
  // Splitting on an optional CR plus LF and skipping empty parts makes the comparison independent
  // of the kind of line break and of one at the end.
  EXPECT_EQ(tx2.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts), (QStringList{"INCLUIR", "Id_A03=1", "SALVAR"}));
  EXPECT_EQ(Scalar("select form || '/' || action || '/' || observacao from tavro.log_tavro where action = 'Retorno MDFE'").asText(),
            "F_eDoc/Retorno MDFE/lote 1");
  EXPECT_EQ(TF_eDoc::obterEmpresaNotaFiscal(id), 1);
  EXPECT_EQ(TF_eDoc::obterModeloNFe(id), "55");
  EXPECT_EQ(TF_eDoc::obterTipoDocumentoNFe(id), 1);
}

// ---------------------------------------------------------------- purchase order and romaneio

TEST_F(ManagerTest, PurchaseOrderWithGuideAndClosedTally) {
  // These rows form one chain for order 1: a slaughter lot, its settlement, and a tally of the
  // same day that is closed ('F') and contains the lot. The form's two flags, guide present and
  // tally closed, come out true from it.
  Exec("insert into tavro_pec.lote_abate (id_lote_abate, data_abate, numero_lote) values (1, to_date('05/01/2026','dd/mm/yyyy'), 1)");
  Exec("insert into tavro_pec.acerto_lote (id_acerto, id_lote_abate) values (1, 1)");
  Exec("insert into tavro_pcp.sigsif_apuracao_abate (id_sigsif_apuracao_abate, data_abate, fechamento_data, situacao) "
       "values (1, to_date('05/01/2026','dd/mm/yyyy'), to_date('06/01/2026','dd/mm/yyyy'), 'F')");
  Exec("insert into tavro_pcp.sigsif_apuracao_abate_lote (id_sigsif_apuracao_abate, id_lote_abate) values (1, 1)");
  TF_eDoc* aberto = nullptr;
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    aberto = &f;
    EXPECT_TRUE(f.TabSheetOrdemCompra->TabVisible());
    EXPECT_FALSE(f.TabSheetNFe->TabVisible());
    EXPECT_TRUE(f.Panel4->Visible());
    EXPECT_TRUE(f.V_ExistGuiaRecolhimento);
    EXPECT_TRUE(f.V_ValidaSigSifApuracaoFechamentoAbate);
    EXPECT_GT(f.Q_OrdemCompra->RecordCount(), 0);
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarOrdemCompra(1);
  ASSERT_NE(aberto, nullptr);
  // The object is still alive after closing, so its fields and routines can be used here. Closing
  // has reset the guide flag, though the guide itself is still there, as the query routine shows
  // below.
  EXPECT_FALSE(aberto->V_ExistGuiaRecolhimento);
  Exec("update tavro_pcp.sigsif_apuracao_abate set situacao = 'A'");
  EXPECT_FALSE(aberto->apuracaoSigSifFechada(1));
  EXPECT_TRUE(aberto->existeGuiaRecolhimentoICMS(1, 1));
  // Without this parameter a guide no longer counts, even though the same call returned true a
  // moment ago on the same data.
  Exec("update tavro_pec.parametro_ordem_compra_gado set informar_guia_recolhimento = null");
  EXPECT_FALSE(aberto->existeGuiaRecolhimentoICMS(1, 1));
}

TEST_F(ManagerTest, SelectAllOnA80RowRomaneioAnsweredYesAndNo) {
  // The demo's romaneio 1 brings 6 invoices; these 74 make the 80 rows that the step expects,
  // enough to raise the question about the first 50.
  for (int i = 0; i < 74; ++i)
    Exec("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, numero_documento, situacao, "
         "sequencial_romaneio) values (" + std::to_string(50000 + i) + ", 1, 1, " + std::to_string(8000 + i) + ", 'A', 1)");
  LimpaClausulaIn(14);
  InsereClausulaIn(14, 1);
  const struct {
    int resposta;
    int marcados;
  } casos[] = {{mrYes, 50}, {mrNo, 80}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.marcados);
    // Opening the romaneio uses up the selection under key 14, as the last check of this test
    // shows, so it has to be filled again for each pass.
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 1);
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
      EXPECT_EQ(f.Q_Romaneio->RecordCount(), 80);
      ui.expectBox("Deseja selecionar apenas as 50 primeiras NFe´s ?", c.resposta);
      f.b_SelecionarTodos->Click();
      int marcados = 0, primeiros = 0, linha = 0;
      for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next(), ++linha) {
        const bool m = f.Q_Romaneio->FieldByName("SEL")->AsInteger() == 1;
        marcados += m;
        // Counts the marks among rows 0 to 49. With Yes there are 50 marks in total and 50 here,
        // so they are exactly the first rows and not just any 50; with No these 50 are part of the
        // 80.
        primeiros += m && linha < 50;
      }
      EXPECT_EQ(marcados, c.marcados);
      EXPECT_EQ(primeiros, 50);
      // With every mark cleared, inverting must mark all 80 rows, so the sum of the 0 and 1 values
      // equals the row count. No limit of 50 applies to the inversion.
      f.b_DesmarcarTodos->Click();
      f.Q_Romaneio->First();
      f.b_InverterSelecao->Click();
      marcados = 0;
      for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) marcados += f.Q_Romaneio->FieldByName("SEL")->AsInteger();
      EXPECT_EQ(marcados, 80);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  }
  // The list of romaneios is used up.
  EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 14").asInt(), 0);
}

TEST_F(ManagerTest, TwoOrderDocumentsOfOneNumberAreEachMarkedByTheirIdAndTheNFePageIgnoresTheButtons) {
  // The demo's order 1: its NF-e and a second one in typing with the same number and series.
  ASSERT_EQ(Scalar("select count(distinct numero_documento || '/' || serie) || ':' || count(*) from tavro_nfe.nota_fiscal "
                   "where id_ordem_compra_gado = 1").asText(),
            "1:2");
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    // Reads the marks row by row in query order, so the vector also fixes the number of rows. It
    // moves the query's cursor to the end, and the buttons clicked afterwards must not depend on
    // where it stands.
    auto marcas = [&] {
      std::vector<int> r;
      for (f.Q_OrdemCompra->First(); !f.Q_OrdemCompra->Eof(); f.Q_OrdemCompra->Next())
        r.push_back(f.Q_OrdemCompra->FieldByName("SEL")->AsInteger());
      return r;
    };
    ui::testing::click(*f.b_SelecionarTodos);
    EXPECT_EQ(marcas(), (std::vector<int>{1, 1}));
    // Inverted, both rows are off and neither is sent.
    ui::testing::click(*f.b_InverterSelecao);
    EXPECT_EQ(marcas(), (std::vector<int>{0, 0}));
    ui.expectBox("Atenção! Selecione uma nota para prosseguir! ", mrOk);
    ui::testing::click(*f.btnEnvia);
    // Refusing with a box is not enough: no request may have reached the send path. The path is
    // compared without its query.
    for (const auto& p : servidor.Pedidos()) EXPECT_NE(p.caminho, "/ManagerAPIWeb/nfe/envia");
    ui::testing::click(*f.b_DesmarcarTodos);
    EXPECT_EQ(marcas(), (std::vector<int>{0, 0}));
    ui::testing::click(*f.b_InverterSelecao);
    EXPECT_EQ(marcas(), (std::vector<int>{1, 1}));
    ui::testing::click(*f.b_DesmarcarTodos);
    ui.expectBox("Atenção! Selecione uma nota para prosseguir! ", mrOk);
    ui::testing::click(*f.btnEnvia);
    // Counts document 60001 only if it has left state 'D', so 0 means that the refused sends did
    // not touch it.
    EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where id_ordem_compra_gado = 1 and id_nota_fiscal = 60001 "
                     "and situacao <> 'D'").asInt(), 0);
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarOrdemCompra(1);
  // The page of a single invoice has its one row marked from the start. Neither selecting all nor
  // inverting may change that, or the document shown could not be sent.
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) {
    f.b_SelecionarTodos->Click();
    f.b_InverterSelecao->Click();
    EXPECT_EQ(f.Q_NFe->FieldByName("SEL")->AsInteger(), 1);
  });
}

// The CT-e and MDF-e pages invert each row by its id: two documents of one number both flip.
TEST_F(ManagerTest, InvertingTheCTeAndMDFePagesFlipsEachRowOfOneNumber) {
  struct Caso {
    bool mdfe;
    int a, b;
  } casos[] = {{false, 86401, 86402}, {true, 96507, 96501}};
  for (const char* tipo : {"cte", "mdfe"}) {
    const std::string modo = std::string("/ManagerAPIWeb/") + tipo + "/modo";
    // The configuration is asked with differently spelled queries, and the answer is registered
    // for each of them. The expiry date lies so far ahead that no warning is raised.
    for (const char* alvo : {"?getconfig", "?GetConfig", "?GetConfig=1"})
      servidor.Responder("GET", modo + alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", modo + "?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
  }
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mdfe ? "MDF-e" : "CT-e");
    const std::string tabela = c.mdfe ? "tavro_fis.mdfe" : "tavro_fis.cte", id = c.mdfe ? "id_mdfe" : "id_cte",
                      numero = c.mdfe ? "numero_mdfe" : "numero_documento";
    // The two documents share a number.
    Exec("update " + tabela + " set " + numero + " = (select " + numero + " from " + tabela + " where " + id + " = " +
         std::to_string(c.a) + ") where " + id + " = " + std::to_string(c.b));
    // The two pages take their documents from separate selection lists, key 15 for the CT-e and 16
    // for the MDF-e.
    Exec("delete from tavro.clausula_in where chave = " + std::string(c.mdfe ? "16" : "15"));
    for (int i : {c.a, c.b})
      Exec("insert into tavro.clausula_in (chave, numero) values (" + std::string(c.mdfe ? "16" : "15") + ", " +
           std::to_string(i) + ")");
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      TQuery* q = c.mdfe ? f.Q_MDFe : f.Q_Cte;
      auto marcas = [&] {
        std::vector<int> r;
        for (q->First(); !q->Eof(); q->Next()) r.push_back(q->FieldByName("SEL")->AsInteger());
        return r;
      };
      ui::testing::click(*f.b_SelecionarTodos);
      ui::testing::click(*f.b_InverterSelecao);
      EXPECT_EQ(marcas(), (std::vector<int>{0, 0}));
      ui::testing::click(*f.b_DesmarcarTodos);
      ui::testing::click(*f.b_InverterSelecao);
      EXPECT_EQ(marcas(), (std::vector<int>{1, 1}));
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    c.mdfe ? g->gerenciarMDFe() : g->gerenciarCTe();
    // The next pass starts without a manager. The pointer is cleared as well, so the delete in
    // TearDown meets null and not a freed form after the last pass.
    delete F_eDoc;
    F_eDoc = nullptr;
  }
}

TEST_F(ManagerTest, NumberSeriesAndKeyOfASentNFeAreRefreshedOnItsOwnRow) {
  LimpaClausulaIn(14);
  InsereClausulaIn(14, 1);
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    f.Q_Romaneio->First();
    const int id = f.Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger();
    // Changes the row in the database while the form's query still holds the old values, as
    // happens when the server numbers a document on sending. Number, series and the 44-character
    // key must all come over.
    Exec("update tavro_nfe.nota_fiscal set numero_documento = 9911, serie = '3', chave_acesso = '" + std::string(44, '7') +
         "' where id_nota_fiscal = " + std::to_string(id));
    f.atualizarNumeracaoNFe(*f.Q_Romaneio);
    // The refresh must leave the cursor on the same document, or the new values would be read
    // from, or written to, another invoice of the romaneio.
    EXPECT_EQ(f.Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger(), id);
    EXPECT_EQ(f.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsInteger(), 9911);
    EXPECT_EQ(f.Q_Romaneio->FieldByName("SERIE")->AsString(), "3");
    EXPECT_EQ(f.Q_Romaneio->FieldByName("CHAVE_ACESSO")->AsString(), QString(44, u'7'));
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
}

}  // namespace

namespace {

TEST_F(ManagerTest, CteStateWriterPayerEmailAndCategory) {
  // Category 1 marks its documents as issued outside the system; category 2 leaves the flag null.
  // Null must read as 0, and so must a CT-e that doesn't exist, id 3 below.
  Exec("insert into tavro_fis.categoria_cte (id_categoria_cte, descricao, documento_emitido_fora_sistema) values (1, 'Manual', 1)");
  Exec("insert into tavro_fis.categoria_cte (id_categoria_cte, descricao) values (2, 'Própria')");
  Exec("insert into tavro_ven.entidade (id_entidade, nome) values (9101, 'Destinatário Sem Email')");
  Exec("insert into tavro_ven.entidade (id_entidade, nome) values (9102, 'Remetente')");
  Exec("insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (9102, 9102, 'FA', 'r@x.com')");
  Exec("insert into tavro_fis.cte (id_cte, codigo_empresa, situacao, id_categoria_cte, tomador_papel, id_remetente, "
       "id_destinatario) values (1, 1, 'D', 1, 3, 9102, 9101)");
  Exec("insert into tavro_fis.cte (id_cte, codigo_empresa, situacao, id_categoria_cte, tomador_papel, id_remetente) "
       "values (2, 1, 'D', 2, 0, 9102)");
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) {
    f.setarSituacaoCTeProcessamento(1);
    EXPECT_EQ(TF_eDoc::documentoEmitidoForaSistema(1), 1);
    EXPECT_EQ(TF_eDoc::documentoEmitidoForaSistema(2), 0);
    EXPECT_EQ(TF_eDoc::documentoEmitidoForaSistema(3), 0);
    const struct {
      int id;
      QString linha;
      QStringList log;
    } casos[] = {{1, "emaildestinatario=",
                  {"Email não enviado ao Destinatario", "Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\"",
                   "Destinatario: 9101 - Destinatário Sem Email"}},
                 {2, "emaildestinatario=r@x.com", {}}};
    for (const auto& c : casos) {
      SCOPED_TRACE(c.id);
      f.RichProgresso->Lines()->Clear();
      TCTe cte;
      cte.id_cte = c.id;
      f.incluirEmailCTe(cte);
      ASSERT_EQ(cte.CTe->Count(), 1);
      EXPECT_EQ((*cte.CTe)[0], c.linha);
      EXPECT_EQ(f.RichProgresso->Lines()->ToQStringList(), c.log);
    }
  });
  // The first CT-e must have gone from 'D' to 'P' together with the name of the database user who
  // transmitted it.
  EXPECT_EQ(Scalar("select situacao || '/' || usuario_transmissao from tavro_fis.cte where id_cte = 1").asText(),
            "P/" + Scalar("select user from dual").asText());
}

TEST_F(ManagerTest, UndoneOutgoingInvoiceGivesTheRetainedIcmsStBack) {
  const int nota = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.item_entrada").asInt());
  const std::string n = std::to_string(nota);
  const int material = int(Scalar("select min(sequencial_material) from tavro_mat.item_entrada where sequencial_nota_entrada = " + n).asInt());
  const std::string m = std::to_string(material);
  // The item holds 100 units, and invoices 500, 501 and 502 below took 30, 20 and 50 of them.
  // Undoing 500 leaves 20 + 50 = 70 in use, so 100 - 70 = 30 become available on the first
  // remaining row, the one of 501.
  Exec("update tavro_mat.item_entrada set quantidade = 100 where sequencial_nota_entrada = " + n + " and sequencial_material = " + m);
  Exec("insert into tavro_ven.controle_icmsst_retido values (1, 500, " + n + ", " + m + ", 30, 0)");
  Exec("insert into tavro_ven.controle_icmsst_retido values (2, 501, " + n + ", " + m + ", 20, 0)");
  Exec("insert into tavro_ven.controle_icmsst_retido values (3, 502, " + n + ", " + m + ", 50, 0)");
  TF_eDoc f(nullptr);
  f.restaurarIcmsStRetido("500");
  // The first of the other invoices' rows gets what they leave of the item.
  EXPECT_EQ(Scalar("select unidades_disponiveis from tavro_ven.controle_icmsst_retido where id_controle_icmsst_retido = 2").asDouble(),
            30.0);
  // The sum equals the 30 of that one row, so no other row received units as well.
  EXPECT_EQ(Scalar("select sum(unidades_disponiveis) from tavro_ven.controle_icmsst_retido").asDouble(), 30.0);
  f.restaurarIcmsStRetido("999");  // no row: nothing
}

}  // namespace

namespace {

// Stands in for the integration: it returns a fixed reply and notes its arguments joined by "/".
// The notes go to a list owned by the test, because the object itself is created anew by the
// factory and may be gone when the test looks.
struct WebhookFalso final : IReclassificacaoWebhook {
  QString resposta;
  QStringList* chamadas;
  QString Post_Reclassificacao(const QString& id, const QString& op, const QString& tipo, const QString& json) override {
    *chamadas << id + u'/' + op + u'/' + tipo + u'/' + json;
    return resposta;
  }
};

TEST_F(ManagerTest, ReclassificationWebhookOnlyForARomaneioSoldFromEntryStockWithLots) {
  // Account 1 is an entry account with lots, account 2 is not an entry account. Romaneio 1 sells
  // from the first through order 71 and romaneio 2 from the second through order 72, so a post is
  // due only for romaneio 1.
  Exec("insert into tavro_ven.conta_estoque (id_conta_estoque, descricao, entrada, controla_lote) values (1, 'Entrada', 1, 1)");
  Exec("insert into tavro_ven.conta_estoque (id_conta_estoque, descricao, entrada, controla_lote) values (2, 'Saída', 0, 1)");
  Exec("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, sequencial_romaneio) values (71, 1, 1)");
  Exec("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, sequencial_romaneio) values (72, 1, 2)");
  Exec("insert into tavro_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, id_conta_estoque) values (1, 71, 1)");
  Exec("insert into tavro_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, id_conta_estoque) values (2, 72, 2)");
  QStringList chamadas;
  QString resposta;
  TF_eDoc f(nullptr);
  // Turns the outcome into text that a table can hold: the exception's message, or an empty string
  // when nothing was thrown.
  auto erro = [&](const QString& romaneio) {
    try {
      f.enviarReclassificacaoWebhook(romaneio, "D");
    } catch (const Exception& e) {
      return e.Message();
    }
    return QString();
  };
  // Start-up installs the integrations' webhook; taken out, a due post names the missing hook.
  RegistrarReclassificacaoWebhook(nullptr);
  EXPECT_EQ(erro("1"), QString::fromUtf8("Erro ao comunicar com o WebHooks \rGancho não instalado: TPostReclassificacao"));
  // The factory holds references to the test's locals and reads the reply when it is called, so
  // changing resposta is enough for the next post. It must be taken out again before those locals
  // end, which the last line of the test does.
  RegistrarReclassificacaoWebhook([&] {
    auto w = std::make_unique<WebhookFalso>();
    w->resposta = resposta;
    w->chamadas = &chamadas;
    return w;
  });
  // The last column counts the posts made so far, not those of the row: an answer other than "OK"
  // was still posted and gives 2, while romaneio 2 and the non-numeric "x" post nothing and stay
  // at 2 without an error.
  const struct {
    const char* romaneio;
    const char* resposta;
    const char* erro;
    int chamadas;
  } casos[] = {{"1", "OK", "", 1}, {"1", "recurso fora do ar", "Erro ao comunicar com o WebHooks \rrecurso fora do ar", 2},
               {"2", "OK", "", 2}, {"x", "OK", "", 2}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.romaneio + std::string(" ") + c.resposta);
    resposta = c.resposta;
    EXPECT_EQ(erro(c.romaneio), QString::fromUtf8(c.erro));
    EXPECT_EQ(chamadas.size(), c.chamadas);
  }
  EXPECT_EQ(chamadas.front(), "1/D/FAT/N");
  // Without this resource row the integration counts as switched off: the same romaneio that
  // posted before now gives neither an error nor a third call.
  Exec("delete from tavro_mat.integracao_recurso where nome_recurso = 'Reclassificacao'");
  EXPECT_EQ(erro("1"), "");
  EXPECT_EQ(chamadas.size(), 2);
  RegistrarReclassificacaoWebhook(nullptr);
}

}  // namespace

namespace {

TEST_F(ManagerTest, ExportGroupOfAnItemByTheCompanysLayout) {
  const int id = NFe("situacao = 'D'");
  // The registration is stored with leading, trailing and doubled blanks and a line break. Since
  // the TX2 is one field per line, all of that has to shrink to single blanks: "RE 55 01".
  Exec("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_drawback, registro_exportacao) values "
       "(1, " + std::to_string(id) + ", '20260000123', '  RE 55\r\n  01 ')");
  Exec("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal) values (2, " + std::to_string(id) + ")");
  TF_eDoc f(nullptr);
  // Both layout versions must give the same lines. Item 2 exists without export data and item 3
  // doesn't exist; both leave the list empty.
  const struct {
    const char* versao;
    int item;
    QStringList linhas;
  } casos[] = {{"4.00", 1, {"nDraw_I51=20260000123", "nRE_I53=RE 55 01"}},
               {"3.10", 1, {"nDraw_I51=20260000123", "nRE_I53=RE 55 01"}},
               {"4.00", 2, {}},
               {"4.00", 3, {}}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.versao) + " " + std::to_string(c.item));
    Exec(std::string("update tavro_ven.parametros set versao_xml_nfe = '") + c.versao + "' where codigo_empresa = 1");
    TStringList tx2;
    f.incluirExportacaoItem(tx2, c.item);
    EXPECT_EQ(tx2.ToQStringList(), c.linhas);
  }
}

}  // namespace

namespace {

TEST_F(ManagerTest, CertificateIsAskedAtTheKindsPathWithGroupTaxIdAndTownForNfse) {
  const std::string cnpj = Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 1").asText();
  // The town goes into the query string, so it is encoded the same way as the form does it; a
  // blank or an accent would otherwise not match.
  const std::string cidade = edoc::CodificaURL(QString::fromStdString(
      Scalar("select cidade from tavro_fis.empresa where codigo_empresa = 1").asText())).toStdString();
  Gerencia(NFe("situacao = 'A'"), [&](TF_eDoc& f) {
    // The kind selects the path. For nfse alone the town is sent too, and it stands before the
    // group and the CNPJ.
    const struct {
      const char* tipo;
      std::string alvo;
    } casos[] = {
        {"cte", "/ManagerAPIWeb/cte/modo?GETVENCIMENTOCERTIFICADO&Grupo=TAVRO&CNPJ=" + cnpj},
        {"mdfe", "/ManagerAPIWeb/mdfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=TAVRO&CNPJ=" + cnpj},
        {"nfse", "/ManagerAPIWeb/nfse/modo?GETVENCIMENTOCERTIFICADO&nomecidade=" + cidade + "&Grupo=TAVRO&CNPJ=" + cnpj},
    };
    for (const auto& c : casos) {
      SCOPED_TRACE(c.tipo);
      servidor.Responder("GET", std::string("/ManagerAPIWeb/") + c.tipo + "/modo?GETVENCIMENTOCERTIFICADO", {""});
      f.VerificaVencimentoCertificado(c.tipo);
      EXPECT_EQ(Alvos().back(), c.alvo);
      EXPECT_EQ(f.lblInfoCertificado->Caption(), "Data de Validade do Certificado não encontrada!");
    }
    // An exception answer shows the box and the manager goes on.
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?GETVENCIMENTOCERTIFICADO", {"EXCEPTION|ECertificado|não cadastrado"});
    ui.expectBox("Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager eDoc!\r"
                 "ECertificado não cadastrado",
                 mrOk);
    f.VerificaVencimentoCertificado("cte");
    // Puts a line into the log so that the clearing can be seen; with an empty log the last check
    // would prove nothing. The log is emptied even though the dialog is cancelled.
    f.exibirLog("linha", clBlack);
    // The voiding clears the log and opens its dialog.
    ModalScript::push("F_Inutilizacao_eDoc", [](TForm&) { return mrCancel; });
    f.btnInutiliza->Click();
    EXPECT_EQ(f.RichProgresso->Lines()->Count(), 0);
  });
}

}  // namespace
