// The slip e-mail as the issuing run queues it: one notification per slip to the client's
// finance addresses, in the company's own text, with the slip's PDF.
#include <QTemporaryDir>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_server/U_eDoc.h"
#include "platform/ui/ComCtrls.h"
#include "tests/module/bank_slips/EmissaoFixture.h"

namespace {

using emissaotest::EmissaoExecucao;

// The run reports e-mail problems to whichever manager its global pointer names, or in a box when
// there is none. The fixture therefore opens and closes these managers itself, and the tests read
// the outcome from their red lines and from the notification tables.
class EmissaoEmail : public EmissaoExecucao {
 protected:
  // The managers are global and would survive the fixture, so they are closed before the base
  // class tears down its part.
  void TearDown() override {
    FechaGerenciadores();
    EmissaoExecucao::TearDown();
  }
  // Deleting a null pointer does nothing, so this may be called with one, both or neither open.
  // Setting the pointers back to null matters because the tests, too, decide by them which log to
  // read.
  void FechaGerenciadores() {
    delete F_eDoc;
    F_eDoc = nullptr;
    delete F_eDoc_Nativo;
    F_eDoc_Nativo = nullptr;
  }
  // The managers as the run meets them: assigned, not on screen.
  void AbreEdoc() { F_eDoc = new TF_eDoc(Application); }
  void AbreEdocNativo() {
    // The folder is set before the manager is created, so that the manager is built with the
    // temporary folder already in place.
    DefinirPastaConfiguracaoComponentes(pastaComponentes.path());
    F_eDoc_Nativo = new TF_eDoc_Nativo(Application);
  }
  // Only red lines count as messages here; progress lines in other colours are left out, so an
  // empty result means no problem was logged.
  static QStringList Log(TRichEdit* r) {
    QStringList l;
    for (int i = 0; i < r->Lines()->Count(); ++i)
      if (r->LineColor(i) == clRed) l << r->Lines()->Strings(i);
    return l;
  }
  // Counts the whole table without a filter, and returns text because the expectations are kept as
  // strings.
  std::string Notificacoes() {
    return Texto("SELECT COUNT(*) FROM TAVRO.NOTIFICACAO");
  }
  QTemporaryDir pastaComponentes;
};

// Gives title 2 a client with finance addresses. With its own client the queueing is refused for
// lack of a recipient, which one of the edge cases relies on.
const char* const kCliente1NoTitulo2 = "UPDATE TAVRO_FIN.TITULO_RECEBER SET CODIGO_CLIENTE = 1 WHERE SEQUENCIAL_TITULO_RECEBER = 2";

TEST_F(EmissaoEmail, NewSlipGoesToBothFinanceAddressesInTheCompanysText) {
  Exec(kCliente1NoTitulo2);
  Lista(10, {2});
  // The true argument asks for the e-mail; the edge cases pass false in its place to store a slip
  // without queueing anything.
  ASSERT_TRUE(form->GerarBoleto("M", "I", 0, Date(), "", false, true, false, false));
  // Must hold before going on: the queries below read the notification without a WHERE and have
  // one answer only while there is one row.
  ASSERT_EQ(Notificacoes(), "1");
  const std::string empresa = Texto("SELECT RAZAO_SOCIAL FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");
  const std::string cliente = Texto("SELECT RAZAO_SOCIAL || ' (' || CGC || ')' FROM TAVRO_FIN.CLIENTE WHERE CODIGO_CLIENTE = 1");
  const std::string local = Texto("SELECT CIDADE || '/' || UF FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");
  const std::string nome = Texto("SELECT NOME_ARQUIVO FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 2");
  // Joins the fields with '|' so that one comparison covers them: after the addresses come the
  // table, the title 2 as key, company 1, process 3 and the flag 0 for not yet sent.
  EXPECT_EQ(Texto("SELECT REMETENTE || '|' || DESTINATARIO || '|' || TABELA || '|' || CHAVE || '|' || CODIGO_EMPRESA || '|' || "
                  "ID_PROCESSO_NOTIFICACAO || '|' || ENVIADO FROM TAVRO.NOTIFICACAO"),
            "financeiro@boidourado.com.br|financeiro@cliente1.com.br;contas@cliente1.com.br|TAVRO_FIN.TITULO_RECEBER|2|1|3|0");
  EXPECT_EQ(Texto("SELECT ASSUNTO FROM TAVRO.NOTIFICACAO"), "Boleto da NF 1001 - " + empresa);
  const std::string vencimento = Texto("SELECT TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY') FROM TAVRO_FIN.TITULO_RECEBER "
                                       "WHERE SEQUENCIAL_TITULO_RECEBER = 2");
  EXPECT_EQ(Texto("SELECT MENSAGEM FROM TAVRO.NOTIFICACAO"),
            "Prezado cliente " + cliente + ",\nsegue o boleto do título com vencimento em " + vencimento + ": " + nome +
                ".\n" + empresa + " - " + local);
  // The attachment is the stored slip, byte for byte.
  EXPECT_EQ(Texto("SELECT COUNT(*) || '|' || MAX(A.NOME_ARQUIVO) FROM TAVRO.NOTIFICACAO_ANEXO A"), "1|" + nome);
  const sqlengine::Value anexo = Scalar("SELECT ANEXO FROM TAVRO.NOTIFICACAO_ANEXO");
  const sqlengine::Value pdf =
      Scalar("SELECT BOLETO_IMPRESSO FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 2");
  // Without a minimum size, two empty values would pass the byte comparison that follows.
  EXPECT_GT(pdf.s.size(), 1000u);
  EXPECT_EQ(anexo.s, pdf.s);
  EXPECT_EQ(shell.join(","), "xdg-open Merge.pdf");
}

TEST_F(EmissaoEmail, SendingAnInvoiceQueuesStoredAndNewSlipsAndPrintsTheMerge) {
  // Invoice 1001: title 1 holds a stored slip (sent again), title 2 gets a new one.
  Exec("UPDATE TAVRO_FIN.TITULO_RECEBER SET CODIGO_CLIENTE = 1 WHERE SEQUENCIAL_TITULO_RECEBER IN (1, 2)");
  // The list holds the single value 1 under key 9, yet both titles of the invoice are expected in
  // the queue.
  Lista(9, {1});
  EXPECT_TRUE(form->GerenciarGeracaoBoleto(opEnviar, true, false, false));
  // Each entry reads title:attachments. A slip queued twice for title 1 would give "1:1,1:1,2:1",
  // and a lost PDF would show as ":0".
  EXPECT_EQ(Texto("SELECT LISTAGG(CHAVE || ':' || (SELECT COUNT(*) FROM TAVRO.NOTIFICACAO_ANEXO A WHERE A.ID_NOTIFICACAO = "
                  "N.ID_NOTIFICACAO), ',') WITHIN GROUP (ORDER BY CHAVE) FROM TAVRO.NOTIFICACAO N"),
            "1:1,2:1");
  EXPECT_EQ(shell.join(","), "xdg-open Merge.pdf");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(EmissaoEmail, EdgeCasesOfTheQueueing) {
  struct Caso {
    const char* nome;
    std::vector<const char*> preparo;
    int gerenciador;  // 0 none, 1 F_eDoc, 2 F_eDoc_Nativo
    bool enviar, armazenado;
    // The answer does not simply mean "queued". Missing notification data for the company still
    // gives true, with a message, while a missing sender or recipient gives false.
    const char* resultado;
    const char* linhaVermelha;  // the manager's red line, or the box when there is none
    const char* notificacoes;
    const char* anexos;
  } casos[] = {
      {"not sending", {kCliente1NoTitulo2}, 0, false, true, "true", "", "0", "0"},
      {"company does not e-mail slips",
       {kCliente1NoTitulo2, "UPDATE TAVRO_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 0"}, 1, true, true, "true", "", "0", "0"},
      {"no e-mail data, server manager", {"UPDATE TAVRO_FIN.TITULO_RECEBER SET CODIGO_CLIENTE = 99999 WHERE SEQUENCIAL_TITULO_RECEBER = 2"},
       1, true, true, "true", "Esta empresa não está com parâmetros de Notificação configurados.", "0", "0"},
      {"no e-mail data, in-process manager",
       {"UPDATE TAVRO_FIN.TITULO_RECEBER SET CODIGO_CLIENTE = 99999 WHERE SEQUENCIAL_TITULO_RECEBER = 2"}, 2, true, true,
       "true", "Esta empresa não está com parâmetros de Notificação configurados.", "0", "0"},
      {"no e-mail data, no manager",
       {"UPDATE TAVRO_FIN.TITULO_RECEBER SET CODIGO_CLIENTE = 99999 WHERE SEQUENCIAL_TITULO_RECEBER = 2"}, 0, true, true,
       "true", "ATENÇÃO! Esta empresa não está com parâmetros de Notificação configurados.", "0", "0"},
      {"no template: no sender", {kCliente1NoTitulo2, "UPDATE TAVRO_FIN.PARAMETROS SET ID_AUTO_TEXTO = NULL"}, 1, true, true,
       "false", "É necessário informar o email do remetente(Processo Notificação 1) para a NFe  série ", "0", "0"},
      {"client without finance addresses", {}, 2, true, true, "false",
       "É necessário informar o email do destinatário(Grupo Financeiro dos emails da Entidade) para a NFe  série ", "0", "0"},
      {"no stored slip and no path", {kCliente1NoTitulo2}, 0, true, false, "true", "", "1", "0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Reinicia();
    // The slip is stored before the preparation runs, so a change such as the client 99999 affects
    // the e-mail step and not the making of the slip.
    if (c.armazenado) {
      Lista(10, {2});
      ASSERT_TRUE(form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false));
    }
    for (const char* s : c.preparo) Exec(s);
    if (c.gerenciador == 1) AbreEdoc();
    if (c.gerenciador == 2) AbreEdocNativo();
    NovoForm();
    boxes.shown.clear();
    // Drops the statements of the setup, so that Statements() shows only what the call under test
    // executes.
    db->clearLog();
    const bool r = form->GerarNotificacaoEnvioBoleto(2, c.enviar);
    EXPECT_EQ(r ? "true" : "false", std::string(c.resultado));
    // When not asked to send, the method must return before it touches the database.
    if (!c.enviar) EXPECT_TRUE(Statements().empty());
    // Red lines and boxes go into one list, so a message that appeared in both places would be
    // seen as a duplicate.
    QStringList linhas;
    if (F_eDoc) linhas = Log(F_eDoc->RichProgresso);
    if (F_eDoc_Nativo) linhas = Log(F_eDoc_Nativo->RichProgresso);
    for (const auto& b : boxes.shown) linhas << b.text;
    EXPECT_EQ(linhas.join("\n"), QString::fromUtf8(c.linhaVermelha));
    EXPECT_EQ(Notificacoes(), c.notificacoes);
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO.NOTIFICACAO_ANEXO"), c.anexos);
    // With nothing to attach, the notification is still queued and the placeholder for the file
    // list stays unreplaced in the text.
    if (std::string(c.nome) == "no stored slip and no path")
      EXPECT_TRUE(Texto("SELECT MENSAGEM FROM TAVRO.NOTIFICACAO").find("<LISTA_ANEXO>") != std::string::npos);
    // Closed in each round, since the next case may expect no manager at all.
    FechaGerenciadores();
  }
}

// Both calls use the same form and meet the same missing sender. The first logs it and answers
// false; the second adds no line and answers true, so the order of the two expectations matters.
TEST_F(EmissaoEmail, TwoTitlesWithoutSenderLogOnceTheFirstAnswersFalse) {
  Exec("UPDATE TAVRO.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = NULL WHERE ID_PROCESSO_NOTIFICACAO = 3");
  Lista(10, {2});
  ASSERT_TRUE(form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false));
  AbreEdoc();
  EXPECT_FALSE(form->GerarNotificacaoEnvioBoleto(1, true));
  EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(2, true));
  const QStringList linhas = Log(F_eDoc->RichProgresso);
  ASSERT_EQ(linhas.size(), 1) << linhas.join("\n").toStdString();
  EXPECT_TRUE(linhas.front().startsWith(QString::fromUtf8("É necessário informar o email do remetente")));
  EXPECT_EQ(Notificacoes(), "0");
}

// A new slip of an invoice whose e-mail cannot go out, as the last of the run: the run
// answers false and the merged print is cancelled.
TEST_F(EmissaoEmail, AFailedEMailOfTheLastTitleCancelsTheMerge) {
  AbreEdoc();
  // No client is changed here, so title 2 keeps the one without finance addresses and fails after
  // title 1 has been queued.
  Lista(9, {1});
  EXPECT_FALSE(form->GerenciarGeracaoBoleto(opEnviar, true, false, false));
  const QStringList linhas = Log(F_eDoc->RichProgresso);
  ASSERT_EQ(linhas.size(), 1) << linhas.join("\n").toStdString();
  EXPECT_TRUE(linhas.front().startsWith(QString::fromUtf8("É necessário informar o email do destinatário")));
  EXPECT_TRUE(shell.isEmpty());
  // The notification of title 1 stays in the queue: the failure cancels the print, not the e-mail
  // already queued.
  EXPECT_EQ(Texto("SELECT LISTAGG(CHAVE, ',') WITHIN GROUP (ORDER BY CHAVE) FROM TAVRO.NOTIFICACAO"), "1");
}

}  // namespace
