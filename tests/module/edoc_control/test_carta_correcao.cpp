// The correction letters of the demo's authorised NF-e of the "M" company, opened from the
// incoming-invoices browse or from the list itself, against the scripted document server.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/edoc_control/U_CartaCorrecaoEletronica.h"
#include "module/edoc_control/U_CartaCorrecaoEletronicaDetalhe.h"
#include "module/edoc_control/U_CartaCorrecaoEletronicaImpressao.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/entry/test_entry_support.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::PedidoRecebido;
using ui::testing::ModalScript;

// This is the box expected after a send that stored nothing. The carriage return before
// "Verifique" belongs to the text, and so do the quotes round the field's title, so a change of
// wording in the dialog has to be made here too.
const char* kFalha =
    "Ocorreu um erro durante a transmissão da CCe.\rVerifique a mensagem destacada em vermelho no campo \"Progresso da "
    "Operação\" !";
const char* kSucesso = "Carta de Correção enviada com sucesso! ";
// Shown instead of kSucesso when the letter was registered and stored but no mail could go out.
// The two boxes share their opening sentence, so a test has to expect the right one of them in
// full.
const char* kSucessoSemEmail =
    "Carta de Correção enviada com sucesso! \rATENÇÃO: Ocorreu um erro de envio de e-mail do xml ao destinatário. Por "
    "favor execute o reenvio de e-mail manualmente na tela anterior.";

// An NF-e under the three names the tests need: `entrada` finds its row in the browse, `id` opens
// the list and selects the stored letters, and `chave` is the access key seen in the server's
// requests and in the PDF's name.
struct NotaDemo {
  int entrada = 0, id = 0;
  std::string chave;
};

class CartaCorrecaoTest : public entrytest::ModuleTest {
protected:
  // The order matters: the demo data must exist before the company's port is overwritten, and the
  // two notes can be looked up only after that data is in place. 6101 comes with two letters
  // already stored, 6102 with none, so tests of a first letter use semCartas.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    // The fake server's port is known only at run time, so it is written into company 1's
    // parameters for each test. A test that clears the column has to put this value back before it
    // sends again.
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    comCartas = Nota(6101);
    semCartas = Nota(6102);
  }
  // Navegador leaves its form in the global F_NotasEntrada and nobody else frees it. It is deleted
  // before the base fixture's own teardown runs.
  void TearDown() override {
    delete F_NotasEntrada;
    ModuleTest::TearDown();
  }
  // Goes from the document number to the lowest entry row whose NF-e is in situation 'A', and from
  // that row to the id and the key. A test that changes the situation must do so after SetUp, or
  // the note would not be found here.
  NotaDemo Nota(int numero) {
    NotaDemo n;
    n.entrada = int(Scalar("select min(ne.sequencial_nota_entrada) from tavro_mat.nota_entrada ne, tavro_nfe.nota_fiscal n "
                           "where n.id_nota_fiscal = ne.id_nota_fiscal and n.situacao = 'A' and n.numero_documento = " +
                           std::to_string(numero))
                        .asInt());
    n.id = int(Scalar("select id_nota_fiscal from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                      std::to_string(n.entrada))
                   .asInt());
    n.chave = Scalar("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(n.id)).asText();
    return n;
  }
  // Counts the rows in the database itself, not in the list's table, so it tells whether a letter
  // was really stored.
  int Cartas(int id) {
    return int(Scalar("select count(*) from tavro_nfe.nota_fiscal_cce where id_nota_fiscal = " + std::to_string(id)).asInt());
  }
  // The answer is one line of fields parted by bars, with the key second and the state fourth.
  // AUTORIZADA there lets the send go on; the refused case further down has CANCELADA in the same
  // place.
  void ConsultaAutorizada(const std::string& chave) {
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta",
                       {"150270000000123|" + chave + "|Autorizado o uso da NF-e|AUTORIZADA|1|fiscal@x.com||"});
  }
  // The second field is the protocol that must turn up in NUMERO_PROTOCOLO, and the fourth, 135,
  // is the code the list gives back through getcStat. The mail answer is prepared too, because a
  // registered letter is mailed straight after it is stored.
  void EnvioAutorizado() {
    servidor.Responder("POST", "/ManagerAPIWeb/nfe/envia",
                       {"AUTORIZADA|135270000000999|Evento registrado e vinculado a NF-e|135"});
    servidor.Responder("POST", "/ManagerAPIWeb/nfe/email", {"OK"});
  }
  // Method and path must both match exactly. The query string is kept apart in `consulta`, so a
  // path is given here without its parameters.
  std::vector<PedidoRecebido> Pedidos(const std::string& metodo, const std::string& caminho) {
    std::vector<PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }
  // Gives the first field of that name. The marker for a missing field keeps it apart from a field
  // that was sent empty.
  static std::string Campo(const PedidoRecebido& p, const std::string& nome) {
    for (const auto& [n, v] : p.campos)
      if (n == nome) return v;
    return "<ausente>";
  }
  // The browse over the first company's invoices of every date, searched.
  TF_NotasEntrada& Navegador() {
    F_NotasEntrada = new TF_NotasEntrada(Application);
    TF_NotasEntrada& b = *F_NotasEntrada;
    b.Show();
    b.Combo_Empresa->SetKeyValue(1);
    // The range is wide enough that the dates of the demo's invoices play no part in what the
    // search finds.
    b.AdrockDateTimeEdit1->SetText("01/01/2000");
    b.AdrockDateTimeEdit2->SetText("31/12/2099");
    b.b_executa->Click();
    return b;
  }
  // The list of the NF-e shown modally; `passo` acts while it shows.
  short Lista(int id, std::function<void(TF_CartaCorrecaoEletronica&)> passo) {
    // The script must be queued before gerenciarCCE, which shows the form modally and comes back
    // only once it has closed. Queued later, nothing would act on the open list.
    ModalScript::push("F_CartaCorrecaoEletronica", [passo](TForm& f) {
      passo(static_cast<TF_CartaCorrecaoEletronica&>(f));
      return mrOk;
    });
    std::unique_ptr<TF_CartaCorrecaoEletronica> l(new TF_CartaCorrecaoEletronica(Application));
    // The list writes the number of letters into this variable. Starting from -1 tells a count of
    // zero from a call that never set it.
    short qtde = -1;
    l->gerenciarCCE(id, qtde);
    return qtde;
  }
  // "Novo" in the list: the text typed line by line, then OK; `depois` looks at the dialog.
  static void NovaCarta(TF_CartaCorrecaoEletronica& l, const QStringList& linhas,
                        std::function<void(TF_CartaCorrecaoEletronicaDetalhe&)> depois = {}) {
    // Queued before the click on "Novo" for the same reason as in Lista: the click does not return
    // while the dialog is open. `linhas` and `depois` are captured by value, so the script does
    // not lean on the caller's arguments.
    ModalScript::push("F_CartaCorrecaoEletronicaDetalhe", [linhas, depois](TForm& f) {
      auto& d = static_cast<TF_CartaCorrecaoEletronicaDetalhe&>(f);
      for (int i = 0; i < linhas.size(); ++i) {
        // Return goes between the lines and not before the first: two lines make one Return, and
        // the stored text then holds one carriage return and line feed between them.
        if (i > 0) ui::testing::pressKey(*d.cxMemoTextoCorrecao, Qt::Key_Return);
        Digita(*d.cxMemoTextoCorrecao, linhas[i]);
      }
      ui::testing::click(*d.B_Grava);
      // Runs after OK has done the whole send, while the dialog's log can still be read. The
      // mrCancel that follows ends the dialog in the cases where a failure has left it open.
      if (depois) depois(d);
      return mrCancel;
    });
    ui::testing::click(*l.B_Novo);
  }
  // Typed key by key; a letter outside ASCII goes as the key's text, as a keyboard layout sends it.
  static void Digita(TWinControl& c, const QString& texto) {
    // Focus is asked for only when it is missing, so the second line of a letter goes into the
    // memo without a new focus change.
    if (!c.Focused()) c.SetFocus();
    for (const QChar ch : texto) {
      // QTest's key clicks work from ASCII characters. In "caçamba" the ç is 231, not below 128,
      // so it takes the other branch and is sent as the text of an unknown key, while the
      // remaining letters are clicked.
      if (ch.unicode() < 128) QTest::keyClicks(ui::testing::keyTarget(c), QString(ch));
      else QTest::sendKeyEvent(QTest::Click, ui::testing::keyTarget(c), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
  // The picture is kept under the given name for people to look at; the test itself only asks that
  // the form could be drawn.
  static void Png(TForm& f, const char* nome) { EXPECT_FALSE(ui::testing::picture(f, nome).isNull()); }
  // The index of a line here is the index LineColor takes, so the tests can pair a text with its
  // colour.
  static QStringList Log(TF_CartaCorrecaoEletronicaDetalhe& d) { return d.logProgresso->Lines()->ToQStringList(); }

  NotaDemo comCartas, semCartas;
  // Holds both the prepared answers and the requests received, so one object scripts a test and
  // then proves what was sent.
  FakeEdocServer servidor;
  // Keeps the boxes expected and the boxes shown. SetUp hands its script to the box service, so a
  // message box is answered from here and does not wait for a user.
  ui::testing::ScriptedUi ui;
};

// ---------------------------------------------------------------- text cleaning

TEST_F(CartaCorrecaoTest, TextCleaningKeepsLettersDigitsBlanksAndTheSignsOnly) {
  // Only the cedilla loses its mark: "ação" becomes "acão", with the tilde kept. A carriage return
  // with its line feed becomes two blanks, while a lone line feed or a tab vanishes and joins its
  // neighbours. The apostrophe, the backslash, the euro and the section sign are dropped; º and ª
  // stay.
  const struct {
    const char* entrada;
    const char* saida;
  } casos[] = {
      {"Peso 18.340 kg", "Peso 18.340 kg"},
      {"<>!@#$%¨&*()_-+={}[]?;:,.|/~^´\"`", "<>!@#$%¨&*()_-+={}[]?;:,.|/~^´\"`"},
      {"caçamba Çaixa", "cacamba Caixa"},
      {"ação é àquela", "acão é àquela"},
      {"d'água", "dágua"},
      {"C:\\pasta", "C:pasta"},
      {"a\tb", "ab"},
      {"linha1\r\nlinha2", "linha1  linha2"},
      {"só\nLF", "sóLF"},
      {"€ º ª §", " º ª "},
  };
  for (const auto& c : casos) {
    // Names the input in a failure message, as the ten rows run through the same comparison.
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(TF_CartaCorrecaoEletronica::removeCaracteresEnter(QString::fromUtf8(c.entrada)).toStdString(), c.saida);
  }
}

// ---------------------------------------------------------------- the server road

TEST_F(CartaCorrecaoTest, ANewLetterFromTheBrowseIsSentStoredMailedAndCounted) {
  ConsultaAutorizada(semCartas.chave);
  EnvioAutorizado();
  TF_NotasEntrada& b = Navegador();
  // The button works on the browse's current row, so the test stops here if the invoice is not
  // found; going on would open the letters of some other note.
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", semCartas.entrada));

  ui.expectBox(QString::fromUtf8(kSucesso), mrOk);
  ModalScript::push("F_CartaCorrecaoEletronica", [&](TForm& f) {
    auto& l = static_cast<TF_CartaCorrecaoEletronica&>(f);
    // One empty row: nothing to print, mail or preview.
    EXPECT_EQ(l.MainTable->RecordCount(), 1);
    // The null id is what tells an NF-e without letters, since a table with one real letter also
    // has a record count of 1. The buttons below depend on that difference.
    EXPECT_TRUE(l.MainTable->FieldByName("ID_NOTA_FISCAL_CCE")->IsNull());
    EXPECT_FALSE(l.B_Print->Enabled());
    EXPECT_FALSE(l.B_Pesquisa_Principal->Enabled());
    EXPECT_FALSE(l.B_Filtro->Enabled());
    EXPECT_TRUE(l.B_Novo->Enabled());
    Png(f, "cce-lista-vazia");
    NovaCarta(l, {QStringLiteral("Onde se lê caixa"), QStringLiteral("leia-se caçamba")});
    // The dialog has closed by now and the list is still open, so these values show that it was
    // read again after the letter was stored.
    EXPECT_EQ(l.MainTable->FieldByName("SEQUENCIAL_EVENTO")->AsInteger(), 1);
    EXPECT_EQ(l.MainTable->FieldByName("NUMERO_PROTOCOLO")->AsString(), "135270000000999");
    EXPECT_TRUE(l.B_Print->Enabled());
    return mrOk;
  });
  ui::testing::click(*b.btnCartaCorrecao);
  // The count comes back to the browse when the list closes and is seen in its current row without
  // a new search.
  EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("CCE")->AsInteger(), 1);

  // The consultation, then the event with the cleaned text, the server's date and the state's codes.
  ASSERT_EQ(Pedidos("GET", "/ManagerAPIWeb/nfe/consulta").size(), 1u);
  // The size check above stops the test before this index could reach into an empty vector.
  EXPECT_NE(Pedidos("GET", "/ManagerAPIWeb/nfe/consulta")[0].consulta.find("Filtro=chave=" + semCartas.chave),
            std::string::npos);
  const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfe/envia");
  ASSERT_EQ(envios.size(), 1u);
  const std::string orgao = Scalar("select to_char(s.codigo_orgao_sefaz) from tavro_nfe.nota_fiscal n, tavro_mat.estado s "
                                   "where s.codigo_orgao_sefaz = n.uf and n.id_nota_fiscal = " + std::to_string(semCartas.id))
                                .asText();
  const std::string fuso = Scalar("select s.fuso_horario from tavro_nfe.nota_fiscal n, tavro_mat.estado s "
                                  "where s.codigo_orgao_sefaz = n.uf and n.id_nota_fiscal = " + std::to_string(semCartas.id))
                               .asText();
  // The event is dated in the NF-e's state, whatever the host's zone.
  const QTime f = QTime::fromString(QString::fromStdString(fuso).mid(1), QStringLiteral("HH:mm"));
  // The offset is built from its text. With "-03:00", mid(1) leaves "03:00", the first character
  // gives the sign, and the result is -(3 * 3600 + 0 * 60) = -10800 seconds. At 01:30 UTC such a
  // state is still on the day before, which the host's own date could get wrong.
  const std::string hoje = QDateTime::currentDateTimeUtc()
                               .toOffsetFromUtc((fuso[0] == '-' ? -1 : 1) * (f.hour() * 3600 + f.minute() * 60))
                               .toString(QStringLiteral("yyyy-MM-dd"))
                               .toStdString();
  const std::string arquivo = Campo(envios[0], "arquivo");
  // The check stops at the "T" because the time of day cannot be known beforehand; only the order
  // of the first lines, the key and the date are fixed.
  EXPECT_NE(arquivo.find("DOCUMENTO=CCE\r\nchavenota=" + semCartas.chave + "\r\ndhEvento=" + hoje + "T"), std::string::npos)
      << arquivo;
  // The two blanks after "caixa" are the typed line break after cleaning, and "cacamba" has lost
  // its cedilla. The lines are compared as one piece, so their order and their line ends count as
  // well.
  EXPECT_NE(arquivo.find("\r\norgao=" + orgao + "\r\nSeqEvento=1\r\ncorrecao=Onde se lê caixa  leia-se cacamba\r\nlote=0\r\n"
                         "fuso=" + fuso + "\r\n"),
            std::string::npos)
      << arquivo;
  // The separate dhEvento field ends at the seconds, with no offset. The zone is given on its own
  // in the "fuso" line of the file.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                  .match(QString::fromStdString(Campo(envios[0], "dhEvento")))
                  .hasMatch());
  EXPECT_EQ(Campo(envios[0], "correcao"), "Onde se lê caixa  leia-se cacamba");
  EXPECT_EQ(Campo(envios[0], "SeqEvento"), "1");

  // The row as typed, with its protocol and no XML; three mails and one stamp.
  EXPECT_EQ(Cartas(semCartas.id), 1);
  // The shared tail of the queries below. It picks by NF-e alone, which is enough because the line
  // above has found exactly one letter.
  const std::string onde = " from tavro_nfe.nota_fiscal_cce where id_nota_fiscal = " + std::to_string(semCartas.id);
  EXPECT_EQ(Scalar("select sequencial_evento" + onde).asInt(), 1);
  EXPECT_EQ(Scalar("select numero_protocolo" + onde).asText(), "135270000000999");
  // The stored text keeps the cedilla and the line break, unlike the one sent. Cleaning is for the
  // transmission and must not reach the column.
  EXPECT_EQ(Scalar("select texto_correcao" + onde).asText(), "Onde se lê caixa\r\nleia-se caçamba");
  EXPECT_TRUE(Scalar("select xml" + onde).isNull());
  EXPECT_FALSE(Scalar("select data_ultimo_email" + onde).isNull());
  EXPECT_EQ(Scalar("select usuario_ultimo_email" + onde).asText(), "TAVRO");
  const auto emails = Pedidos("POST", "/ManagerAPIWeb/nfe/email");
  ASSERT_EQ(emails.size(), 3u);
  // The body is percent-encoded, so it is decoded once before the search. The subject still shows
  // + and %C3%B4 afterwards, which means it was encoded by itself before it was put into the body.
  const std::string texto = QUrl::fromPercentEncoding(QByteArray::fromStdString(emails[2].corpo)).toStdString();
  EXPECT_NE(texto.find("DOCUMENTO=CCE\r\nEmailDestinatario=diretoria@serraazul.com.br\r\nChaveNota=" + semCartas.chave),
            std::string::npos)
      << texto;
  EXPECT_NE(texto.find("Assunto=Envio+de+Nota+Fiscal+Eletr%C3%B4nica"), std::string::npos) << texto;
  // The password travels only in the cookie.
  EXPECT_NE(emails[0].cookie.find("senha=demo-edoc"), std::string::npos);
  EXPECT_EQ(envios[0].corpo.find("demo-edoc"), std::string::npos);
}

// A protocol the database refuses to write is a red line; the letter stays stored and mailed.
TEST_F(CartaCorrecaoTest, AFailedProtocolUpdateIsARedLineAndTheLetterIsStillStored) {
  // The trigger fires on updates only, and only when the new protocol is not null. The insert of
  // the letter and the later mail stamp therefore pass, since the protocol is still null then, and
  // just the step under test fails.
  Exec("CREATE OR REPLACE TRIGGER TAVRO_NFE.TG_CCE_PROTOCOLO BEFORE UPDATE ON TAVRO_NFE.NOTA_FISCAL_CCE FOR EACH ROW "
       "BEGIN IF :NEW.NUMERO_PROTOCOLO IS NOT NULL THEN RAISE_APPLICATION_ERROR(-20032, 'Protocolo bloqueado'); END IF; END;");
  ConsultaAutorizada(semCartas.chave);
  EnvioAutorizado();
  ui.expectBox(QString::fromUtf8(kSucesso), mrOk);
  Lista(semCartas.id, [&](TF_CartaCorrecaoEletronica& l) {
    NovaCarta(l, {QStringLiteral("Correção do peso bruto da carga")}, [&](TF_CartaCorrecaoEletronicaDetalhe& d) {
      const QStringList log = Log(d);
      int vermelho = -1, sucesso = -1;
      // Both positions start at -1, so a line that never came fails the first check. The second
      // asks for a higher index, which proves that the red line came before the green one and did
      // not stop the send.
      for (int i = 0; i < log.size(); ++i) {
        if (d.logProgresso->LineColor(i) == clRed &&
            log[i].startsWith(QString::fromUtf8("Evento registrado porém houve erro ao recuperar número do protocolo! Erro ")) &&
            log[i].contains(QStringLiteral("Protocolo bloqueado")))
          vermelho = i;
        if (d.logProgresso->LineColor(i) == clGreen && log[i] == QStringLiteral("CCe enviada com sucesso!")) sucesso = i;
      }
      EXPECT_GE(vermelho, 0) << log.join(u'|').toStdString();
      EXPECT_GT(sucesso, vermelho) << log.join(u'|').toStdString();
    });
    // The code stays 135 because the server did register the event; only the writing of its
    // protocol failed.
    EXPECT_EQ(l.getcStat(), QStringLiteral("135"));
    EXPECT_EQ(l.MainTable->FieldByName("SEQUENCIAL_EVENTO")->AsInteger(), 1);
  });
  EXPECT_EQ(Cartas(semCartas.id), 1);
  const std::string onde = " from tavro_nfe.nota_fiscal_cce where id_nota_fiscal = " + std::to_string(semCartas.id);
  EXPECT_TRUE(Scalar("select numero_protocolo" + onde).isNull());
  EXPECT_EQ(Scalar("select texto_correcao" + onde).asText(), "Correção do peso bruto da carga");
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/email").size(), 3u);
  EXPECT_FALSE(Scalar("select data_ultimo_email" + onde).isNull());
}

// The count the database refuses to take back into the browse's row: the warning box, the letters kept.
TEST_F(CartaCorrecaoTest, TheBrowseWarnsWhenTheCountCannotBeWritten) {
  TF_NotasEntrada& b = Navegador();
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", comCartas.entrada));
  // Created after the search and before the click, and it refuses any update of the table. The
  // browse's own write of the count is what runs into it.
  Exec("CREATE OR REPLACE TRIGGER TAVRO_MAT.TG_NOTA_BLOQUEADA BEFORE UPDATE ON TAVRO_MAT.NOTA_ENTRADA FOR EACH ROW "
       "BEGIN RAISE_APPLICATION_ERROR(-20032, 'Nota de entrada bloqueada'); END;");
  // Matched by a pattern because the database puts its own code and position round the trigger's
  // words.
  ui.expectBox(QRegularExpression(QString::fromUtf8("^Problemas ao atualizar a quantidade de CCe´s!\r.*Nota de entrada bloqueada")),
               mrOk);
  ModalScript::push("F_CartaCorrecaoEletronica", [&](TForm& f) {
    EXPECT_EQ(static_cast<TF_CartaCorrecaoEletronica&>(f).MainTable->RecordCount(), 2);
    return mrOk;
  });
  ui::testing::click(*b.btnCartaCorrecao);
  // No script left over means the list did open; without this check a click that did nothing would
  // pass the letter count below.
  EXPECT_EQ(ModalScript::pendingCount(), 0);
  EXPECT_EQ(Cartas(comCartas.id), 2);
  EXPECT_TRUE(b.Showing());
}

// A check of the post that refuses the row after its own box (here the entry date before the
// emission) still gets the warning, with nothing after the carriage return; the count is not written.
TEST_F(CartaCorrecaoTest, TheBrowseWarnsAlsoWhenACheckRefusesThePost) {
  // Puts the entry date one day before the emission. It is done before the browse opens, so the
  // row is read with the bad pair and the check fails when the count is posted.
  Exec("update tavro_mat.nota_entrada set data_entrada = data_emissao - 1 where sequencial_nota_entrada = " +
       std::to_string(comCartas.entrada));
  TF_NotasEntrada& b = Navegador();
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", comCartas.entrada));
  // Gives 1 as long as the row still holds the dates set above.
  const std::string escrita = "select count(*) from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                              std::to_string(comCartas.entrada) + " and data_entrada < data_emissao";
  // The boxes are expected in this order: first the check's own message, then the warning. The
  // warning ends at its carriage return because no database error text is there to follow it.
  ui.expectBox("ATENÇÃO: A data emissão da nota não pode ser maior que a data entrada!", mrOk);
  ui.expectBox(QString::fromUtf8("Problemas ao atualizar a quantidade de CCe´s!\r"), mrOk);
  ModalScript::push("F_CartaCorrecaoEletronica", [](TForm&) { return mrOk; });
  ui::testing::click(*b.btnCartaCorrecao);
  EXPECT_EQ(ModalScript::pendingCount(), 0);
  ASSERT_EQ(ui.boxes().size(), 2u);
  EXPECT_EQ(ui.boxes().back().box.caption, QStringLiteral("Atenção"));
  EXPECT_EQ(Cartas(comCartas.id), 2);
  EXPECT_EQ(Scalar(escrita).asInt(), 1);  // the row was not written
  EXPECT_TRUE(b.Showing());
}

// Every way the send can fail leaves nothing stored, red lines and the dialog open; the
// next letter still takes the first sequence.
TEST_F(CartaCorrecaoTest, RefusedSendsStoreNothingAndKeepTheDialogOpen) {
  // Each row breaks the send at one point: at the consultation, in the server's answer to the
  // event, in the HTTP status or in the client's settings. An empty `vermelho` is met by any red
  // line, as an empty text is contained in every line.
  const struct {
    const char* nome;
    const char* consulta;  // nullptr: authorised
    const char* envio;
    int statusEnvio;
    const char* vermelho;  // a red line of the log
    bool problemaEnvio;    // the transmission's own box comes first
  } casos[] = {
      {"nao autorizada", "150|CHAVE|Cancelamento de NF-e homologado|CANCELADA|0|||", nullptr, 200, "", false},
      {"desconhecida", "Nenhum registro encontrado", nullptr, 200, "Nenhum registro encontrado.", false},
      {"excecao", "EXCEPTION|EFalha|Certificado do servidor vencido", nullptr, 200, "Certificado do servidor vencido", false},
      {"573", nullptr, "REJEITADA|0|573|Rejeição: Duplicidade de Evento", 200, "Rejeição: Duplicidade de Evento", false},
      {"http 500", nullptr, "erro interno", 500, "Falha no envio, CCe não registrada.", true},
      // The client's own message for a missing setting; nothing reaches the server.
      {"sem porta", nullptr, nullptr, 200, "Atenção! Porta não configurada!", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Drops the requests of the case before, so the counts and the empty checks below speak of
    // this case only.
    servidor.Esquecer();
    if (c.consulta) {
      std::string r = c.consulta;
      // Puts the real key in place of the word CHAVE. The answers without that word give npos and
      // go out as they are written.
      const auto p = r.find("CHAVE");
      if (p != std::string::npos) r.replace(p, 5, semCartas.chave);
      servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta", {r});
    } else {
      ConsultaAutorizada(semCartas.chave);
    }
    // Cases that must stop before the send still get an answer that would succeed. If one of them
    // went through by mistake, a letter would be stored and the count of zero below would fail.
    tavrotest::RespostaFalsa envio{c.envio ? c.envio : "AUTORIZADA|1|x|135"};
    envio.status = c.statusEnvio;
    servidor.Responder("POST", "/ManagerAPIWeb/nfe/envia", envio);
    const bool semPorta = std::string(c.nome) == "sem porta";
    if (semPorta) Exec("update tavro_nfe.parametros set edoc_porta = null where codigo_empresa = 1");
    if (c.problemaEnvio) ui.expectBox(QRegularExpression(QStringLiteral("^Problemas ao enviar CCe!\n")), mrOk);
    // Queued after the transmission's own box, because that is the order in which a failed HTTP
    // call shows them.
    ui.expectBox(QString::fromUtf8(kFalha), mrOk);
    Lista(semCartas.id, [&](TF_CartaCorrecaoEletronica& l) {
      NovaCarta(l, {QStringLiteral("Correção do peso líquido da carga")}, [&](TF_CartaCorrecaoEletronicaDetalhe& d) {
        EXPECT_TRUE(d.Showing());
        EXPECT_TRUE(d.B_Grava->Enabled());
        const QStringList log = Log(d);
        bool achou = false;
        for (int i = 0; i < log.size(); ++i)
          if (d.logProgresso->LineColor(i) == clRed && log[i].contains(QString::fromUtf8(c.vermelho))) achou = true;
        EXPECT_TRUE(achou) << log.join(u'|').toStdString();
        if (std::string(c.nome) == "573") Png(d, "cce-detalhe-rejeitada");
      });
      // An empty code and the empty placeholder row show that the list has taken over nothing from
      // the refused letter.
      EXPECT_TRUE(l.getcStat().isEmpty());
      EXPECT_TRUE(l.MainTable->FieldByName("ID_NOTA_FISCAL_CCE")->IsNull());
    });
    EXPECT_EQ(Cartas(semCartas.id), 0);
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/email").empty());
    // When the consultation already says no, the event itself must not be sent at all.
    if (c.consulta) EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/envia").empty());
    if (semPorta) {
      EXPECT_TRUE(servidor.Pedidos().empty());
      // The loop shares one database, and the letter sent after it needs the port again.
      Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    }
  }
  // The next letter is still the first.
  servidor.Esquecer();
  ConsultaAutorizada(semCartas.chave);
  EnvioAutorizado();
  ui.expectBox(QString::fromUtf8(kSucesso), mrOk);
  // Its sequence must be 1: six refused sends before it may not have used up a number.
  Lista(semCartas.id, [&](TF_CartaCorrecaoEletronica& l) { NovaCarta(l, {QStringLiteral("Texto final da correção")}); });
  EXPECT_EQ(Scalar("select max(sequencial_evento) from tavro_nfe.nota_fiscal_cce where id_nota_fiscal = " +
                   std::to_string(semCartas.id))
                .asInt(),
            1);
}

// Only the upper-case word marks the server's exception: an accepted answer whose logged text
// mentions "exception" stores the letter.
TEST_F(CartaCorrecaoTest, OnlyTheUpperCaseWordMarksAnException) {
  ConsultaAutorizada(semCartas.chave);
  // The fifth field carries the word in lower case, and the first still says AUTORIZADA. In the
  // table of refused sends the answer that counts as an exception begins with EXCEPTION.
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/envia",
                     {"AUTORIZADA|135270000000777|Evento registrado|135|sem exception no lote"});
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/email", {"OK"});
  ui.expectBox(QString::fromUtf8(kSucesso), mrOk);
  Lista(semCartas.id, [&](TF_CartaCorrecaoEletronica& l) {
    NovaCarta(l, {QStringLiteral("Correção do endereço")}, [](TF_CartaCorrecaoEletronicaDetalhe& d) {
      EXPECT_TRUE(Log(d).join(u'|').contains(QStringLiteral("sem exception no lote"))) << Log(d).join(u'|').toStdString();
    });
  });
  EXPECT_EQ(Cartas(semCartas.id), 1);
  EXPECT_EQ(Scalar("select numero_protocolo from tavro_nfe.nota_fiscal_cce where id_nota_fiscal = " +
                   std::to_string(semCartas.id))
                .asText(),
            "135270000000777");
}

TEST_F(CartaCorrecaoTest, ANotAuthorisedNFeShowsOnlyTheWarning) {
  Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + std::to_string(semCartas.id));
  ui.expectBox(QString::fromUtf8("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!"), mrOk);
  std::unique_ptr<TF_CartaCorrecaoEletronica> l(new TF_CartaCorrecaoEletronica(Application));
  short qtde = -1;
  // The refusal leaves through EAbort, the silent exception, after its box has been shown. The
  // caller must therefore expect no count: `qtde` keeps its -1, no form appears and no request
  // goes out.
  EXPECT_THROW(l->gerenciarCCE(semCartas.id, qtde), EAbort);
  EXPECT_EQ(qtde, -1);
  EXPECT_TRUE(ModalScript::shown().isEmpty());
  EXPECT_TRUE(servidor.Pedidos().empty());
}

// ---------------------------------------------------------------- e-mail

TEST_F(CartaCorrecaoTest, ARecipientWithoutAddressesGetsTheWarningAndTheResendSaysSo) {
  // Removes the addresses of this NF-e's recipient only. The mail answer is prepared all the same,
  // so the empty request list at the end shows that no mail was even tried.
  Exec("delete from tavro_ven.entidade_email where id_entidade = (select id_entidade_dest from tavro_nfe.nota_fiscal "
       "where id_nota_fiscal = " + std::to_string(semCartas.id) + ")");
  ConsultaAutorizada(semCartas.chave);
  EnvioAutorizado();
  ui.expectBox(QString::fromUtf8(kSucessoSemEmail), mrOk);
  // These two boxes belong to the second step, the resend from the list: the question is answered
  // with yes, and the missing addresses are then reported as an error.
  ui.expectBox(QString::fromUtf8("Deseja reenviar XML da Carta de Correção Eletrônica ?"), mrYes);
  ui.expectBox(QString::fromUtf8("Problemas ao reenviar e-mail!\nNão Existe Emails Cadastrados para o Destinatário."), mrOk);
  const short qtde = Lista(semCartas.id, [&](TF_CartaCorrecaoEletronica& l) {
    NovaCarta(l, {QStringLiteral("Correção do endereço de entrega")});
    ui::testing::click(*l.B_Pesquisa_Principal);
  });
  // A failed mail does not undo the letter: it is counted and stored, with its mail date left
  // null.
  EXPECT_EQ(qtde, 1);
  EXPECT_EQ(Cartas(semCartas.id), 1);
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/email").empty());
  EXPECT_TRUE(Scalar("select data_ultimo_email from tavro_nfe.nota_fiscal_cce where id_nota_fiscal = " +
                     std::to_string(semCartas.id))
                  .isNull());
}

TEST_F(CartaCorrecaoTest, TheListShowsTheLettersAndResendsToEveryAddress) {
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/email", {"OK"});
  ui.expectBox(QString::fromUtf8("Deseja reenviar XML da Carta de Correção Eletrônica ?"), mrYes);
  ui.expectBox(QString::fromUtf8("XML da Carta de Correção Eletrônica enviado com sucesso para o Destinatário da NFe!\r"
                                 "Enviada para: diretoria@serraazul.com.br"),
               mrOk);
  const short qtde = Lista(comCartas.id, [&](TF_CartaCorrecaoEletronica& l) {
    ASSERT_EQ(l.MainTable->RecordCount(), 2);
    TDBGrid& g = *l.cxGrid1DBTableView1;
    EXPECT_EQ(g.Columns()->Items(0)->Title()->Caption(), "Id Evento");
    EXPECT_EQ(g.Columns()->Items(5)->Title()->Caption(), QString::fromUtf8("Último Email"));
    // The first letter was mailed, the second never: it is drawn in red.
    EXPECT_EQ(g.CellLook(1, 0, false).FontColor, clBlack);
    EXPECT_EQ(g.CellLook(2, 0, false).FontColor, clRed);
    EXPECT_EQ(g.CellLook(2, 0, true).Background, TColor(6956042));
    EXPECT_TRUE(l.B_Print->Enabled());
    EXPECT_EQ(l.lblCodigoEntidade->Caption(), QString::fromUtf8("Código Fornecedor"));
    Png(l, "cce-lista-com-cartas");
    // Moves to the second letter, the one never mailed, since the resend takes the current row.
    // The checks after the click show that the list stays on that letter and has its mail column
    // filled.
    l.MainTable->Last();
    ui::testing::click(*l.B_Pesquisa_Principal);
    EXPECT_FALSE(l.MainTable->FieldByName("EMAIL")->AsString().trimmed().isEmpty());
    EXPECT_EQ(l.MainTable->FieldByName("SEQUENCIAL_EVENTO")->AsInteger(), 2);
  });
  EXPECT_EQ(qtde, 2);
  EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfe/email").size(), 3u);
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal_cce where data_ultimo_email is null and id_nota_fiscal = " +
                   std::to_string(comCartas.id))
                .asInt(),
            0);
}

// ---------------------------------------------------------------- preview and print

class CartaCorrecaoPdfTest : public CartaCorrecaoTest {
protected:
  // The shell runner is replaced by one that only notes the command, so no viewer or printer is
  // started. The PDF's name is fixed by the key, so a file left by an earlier run is removed
  // first; otherwise the checks for its existence would prove nothing.
  void SetUp() override {
    CartaCorrecaoTest::SetUp();
    servidor.Responder("GET", "/arquivos/cce.pdf", {"%PDF-1.4\n%carta\n", 200, "application/pdf"});
    // SetShellRunner gives back the runner it replaces, which TearDown needs. The lambda holds
    // `this`, so it must be taken out again before the fixture goes away.
    antes = SetShellRunner([this](const QString& programa, const QStringList& args) {
      chamadas.push_back(programa + u' ' + args.join(u' '));
      return true;
    });
    pdf = QDir::tempPath() + u'/' + QString::fromStdString(comCartas.chave) + QStringLiteral(".pdf");
    QFile::remove(pdf);
  }
  void TearDown() override {
    SetShellRunner(antes);
    QFile::remove(pdf);
    CartaCorrecaoTest::TearDown();
  }
  // Sets what the server says to a print request: the address of a PDF, a plain OK or an error
  // text, depending on the test.
  void Imprime(const char* resposta) {
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/imprime", {resposta});
  }
  ShellRunner antes;
  std::vector<QString> chamadas;
  QString pdf;
};

TEST_F(CartaCorrecaoPdfTest, PreviewDownloadsTheServersPdfAndOpensIt) {
  Imprime((servidor.Base() + "/arquivos/cce.pdf").c_str());
  Lista(comCartas.id, [&](TF_CartaCorrecaoEletronica& l) { ui::testing::click(*l.B_Filtro); });
  const auto imprime = Pedidos("GET", "/ManagerAPIWeb/nfe/imprime");
  ASSERT_EQ(imprime.size(), 1u);
  // With url=1 the server answers with an address and not with the document, so a second request
  // has to fetch the file.
  EXPECT_EQ(imprime[0].consulta, "DOCUMENTO=CCE&ChaveNota=" + comCartas.chave + "&url=1&ModoImpressao=PDF");
  ASSERT_TRUE(QFile::exists(pdf));
  ASSERT_EQ(chamadas.size(), 1u);
  EXPECT_TRUE(chamadas[0].contains(pdf));
  // The file's download carries no cookie.
  EXPECT_TRUE(Pedidos("GET", "/arquivos/cce.pdf").at(0).cookie.empty());
}

// The printer's name is sent only for B, the second entry of the list. A is in the list too but
// stands first, and it goes out as an empty name, just like Z, which is not in the list.
TEST_F(CartaCorrecaoPdfTest, ServerPrintingSendsThePrinterTheUserPrefers) {
  const struct {
    const char* preferida;
    const char* enviada;
  } casos[] = {{"B", "B"}, {"A", ""}, {"Z", ""}};
  // The empty entry between the two separators must not become a printer: the combo box is
  // expected to hold A and B alone.
  Exec("update tavro_nfe.parametros set impressoras_edoc = 'A;;B' where codigo_empresa = 1");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.preferida);
    servidor.Esquecer();
    Imprime("OK");
    Exec(std::string("update tavro.usuario_preferencias set utiliza_impressao_edoc = 1, impressora = '") + c.preferida + "'");
    ui.expectBox(QString::fromUtf8("Documento impresso na impressora padrão!"), mrOk);
    Lista(comCartas.id, [&](TF_CartaCorrecaoEletronica& l) {
      // Pushed from inside the list's script, because the print dialog opens on top of the list
      // when its button is clicked.
      ModalScript::push("F_CartaCorrecaoEletronicaImpressao", [&](TForm& f) {
        auto& p = static_cast<TF_CartaCorrecaoEletronicaImpressao&>(f);
        EXPECT_TRUE(p.CheckUtilizaImpressaoEdoc->Checked());
        EXPECT_TRUE(p.ComboBoxImpressoras->Visible());
        EXPECT_EQ(p.ComboBoxImpressoras->Items()->ToQStringList(), (QStringList{"A", "B"}));
        if (std::string(c.preferida) == "B") Png(f, "cce-impressao-servidor");
        ui::testing::click(*p.B_Print);
        return mrOk;
      });
      ui::testing::click(*l.B_Print);
    });
    const auto imprime = Pedidos("GET", "/ManagerAPIWeb/nfe/imprime");
    ASSERT_EQ(imprime.size(), 1u);
    EXPECT_EQ(imprime[0].consulta, "DOCUMENTO=CCE&ChaveNota=" + comCartas.chave + "&Impressora=" + c.enviada +
                                       "&ModoImpressao=Impressora&quantidade=1&Url=0");
    // The server does the printing here, so nothing may be started on this machine.
    EXPECT_TRUE(chamadas.empty());
  }
}

TEST_F(CartaCorrecaoPdfTest, LocalPrintingPrintsTheDownloadedPdfAndAnAnswerThatIsNoAddressPrintsNothing) {
  Exec("update tavro.usuario_preferencias set utiliza_impressao_edoc = 0");
  // A std::string and not a literal, because the first address contains the fake server's base and
  // is put together at run time.
  const struct {
    std::string resposta;
    bool imprime;
  } casos[] = {{servidor.Base() + "/arquivos/cce.pdf", true}, {"Erro ao gerar o PDF", false}, {"file:///etc/passwd", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resposta);
    // Both traces of the case before are wiped; else the PDF of the first row would still be there
    // for the two that must not print.
    chamadas.clear();
    QFile::remove(pdf);
    Imprime(c.resposta.c_str());
    ui.expectBox(QString::fromUtf8("Documento impresso na impressora padrão!"), mrOk);
    Lista(comCartas.id, [&](TF_CartaCorrecaoEletronica& l) {
      ModalScript::push("F_CartaCorrecaoEletronicaImpressao", [&](TForm& f) {
        auto& p = static_cast<TF_CartaCorrecaoEletronicaImpressao&>(f);
        EXPECT_FALSE(p.CheckUtilizaImpressaoEdoc->Checked());
        EXPECT_FALSE(p.ComboBoxImpressoras->Visible());
        if (c.imprime) Png(f, "cce-impressao-local");
        ui::testing::click(*p.B_Print);
        return mrOk;
      });
      ui::testing::click(*l.B_Print);
    });
    // The box is the same in all three cases, so the file and the shell call are what tells them
    // apart: only the http address is downloaded and printed.
    EXPECT_EQ(QFile::exists(pdf), c.imprime);
    EXPECT_EQ(chamadas.size(), c.imprime ? 1u : 0u);
  }
}

}  // namespace
