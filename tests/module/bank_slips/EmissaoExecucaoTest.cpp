// The issuing run as the e-document managers drive it: create the form, list the invoices or
// titles, call GerenciarGeracaoBoleto, release.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include "module/bank_slips/emissao/GerenciadoresEdoc.h"
#include "tests/module/bank_slips/EmissaoFixture.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "module/framework/U_Preview.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "module/entry/test_entry_support.h"
#include "platform/files/Folders.h"
#include "platform/files/Shell.h"
#include "platform/rtl/SysUtils.h"


namespace {

using emissaotest::EmissaoExecucao;
using emissaotest::TextoPdf;

// Runs the whole road once over invoices 1 and 2, with the demo data as it stands, and checks
// every trace it leaves: shell call, number counters, notices, merged PDF, stored slips and PIX
// fields. Title 1 and titles 2 to 8 are checked apart, because title 1 starts with a stored slip
// and the others have theirs made by this run.
TEST_F(EmissaoExecucao, ManagersRunOverTheDemoInvoices) {
  // Slip numbers come from two places: numbering by account advances NUMERO_BOLETO in
  // CONTA_CORRENTE, numbering by bank advances it in BANCO. One counter of each kind is read, so
  // that a title drawing from the wrong place shows up.
  const std::string contador104 = "SELECT NUMERO_BOLETO FROM TAVRO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 102";
  const std::string contador341 = "SELECT NUMERO_BOLETO FROM TAVRO_FIN.BANCO WHERE CODIGO_BANCO = 341";
  // Key 9 marks the numbers as invoices, key 10 as titles. Lista empties the whole table first, so
  // a second call replaces the first list even under another key.
  Lista(9, {1, 2});
  // The global points at the form the fixture owns. It is set back to null at the end of the test,
  // because the fixture destroys the form in TearDown and the pointer would otherwise dangle.
  F_eDocImpressaoBoleto = form.get();
  form->Empresa = 1;
  // With 0 the slips already stored go into the merge as well, which is why title 1's stored text
  // is expected in the PDF. With 1 a run over title 1 alone opens nothing, as the
  // AllStoredWithSendOnlyIfMissing case shows.
  form->SetEnviaBoletoApenasSeNaoExistir(0);
  EXPECT_TRUE(form->GerenciarGeracaoBoleto(opVisualizar, false, false, false));
  EXPECT_TRUE(boxes.shown.empty());
  // The demo user reads slips on screen ("V"): the merge is opened, not printed.
  EXPECT_EQ(shell.join(","), "xdg-open Merge.pdf");
  EXPECT_EQ(Texto(contador104), "996");  // title 2, account numbering, near the end: one notice
  EXPECT_EQ(Texto(contador341), "1200");  // title 1 reuses its stored slip: nothing drawn
  EXPECT_EQ(std::count(modals.forms.begin(), modals.forms.end(), "TF_MensagemNossoNumero"), 1);
  // The shell list keeps only file names. The fixture's runner puts the full path of the last
  // argument in ultimoArquivo, and that path is needed to open the merge.
  const QString texto = TextoPdf(ultimoArquivo);
  EXPECT_TRUE(texto.contains("Boleto armazenado do titulo 1"));
  for (int t : {2, 3, 4, 5, 6, 7, 8}) {
    const std::string k = std::to_string(t);
    const std::string linha =
        Texto("SELECT LINHA_DIGITAVEL_BOLETO FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = " + k);
    // A typed line holds 47 digits in five groups. With three dots and four spaces between them it
    // is 47 + 3 + 4 = 54 characters, so an unformatted or cut line fails here.
    EXPECT_EQ(linha.size(), 54u) << t;
    EXPECT_TRUE(texto.contains(QString::fromStdString(linha))) << t;
    // One query checks three things: exactly one slip row, origin "A", and a stored document of
    // more than 1000 characters. The CASE has no ELSE, so a shorter document leaves the last part
    // empty and the text no longer equals "1|A|PDF".
    EXPECT_EQ(Texto("SELECT COUNT(*) || '|' || MAX(ORIGEM) || '|' || "
                    "MAX(CASE WHEN LENGTH(BOLETO_IMPRESSO) > 1000 THEN 'PDF' END) "
                    "FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = " + k),
              "1|A|PDF")
        << t;
  }
  // Still one row: reusing the stored slip must not add a second one for title 1.
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 1"), "1");
  // The PIX account's title: its request carried the client secret, its code is stored.
  EXPECT_EQ(pedidosPix.join(","), "demo-segredo");
  // 77 and TX77 are the values the fixture's SolicitaLocationPix puts into the slip, so finding
  // them here shows that the answer of the PIX request reaches the title's row.
  EXPECT_EQ(Texto("SELECT QR_CODE_ID_LOCATION || '|' || QR_CODE_ID_TX || '|' || QR_CODE_CHAVE_PIX FROM TAVRO_FIN.TITULO_RECEBER "
                  "WHERE SEQUENCIAL_TITULO_RECEBER = 3"),
            "77|TX77|financeiro@demo.com.br");
  // The client secret may reach the PIX request, but must not appear in the text of any recorded
  // SQL statement.
  for (const auto& l : Statements()) EXPECT_EQ(QString::fromStdString(l).indexOf("demo-segredo"), -1);
  F_eDocImpressaoBoleto = nullptr;
}

// A title whose PIX code does not come is left out without a word, also from the
// receivable-title screen; the others are merged and opened and the run answers the print's result.
TEST_F(EmissaoExecucao, TitlesWithoutPixCodeAreLeftOutQuietly) {
  const struct {
    const char* caso;
    bool falha;
    bool telaTitulo;
  } casos[] = {{"blank code", false, false},
               {"blank code, receivable-title screen", false, true},
               {"failing PSP", true, false},
               {"failing PSP, receivable-title screen", true, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // A fresh installation is needed because title 2 gets a slip in each case, and the next case
    // would find it stored. Reinicia also creates a new form, so settings on the form, such as
    // ImpressaoBoletoPelaTelaTituloReceber, must be made after it. The shell and pedidosPix lists
    // belong to the fixture and are not emptied by SetUp, hence the clearing by hand.
    Reinicia();
    boxes.shown.clear();
    shell.clear();
    pedidosPix.clear();
    // The fixture's PIX handler reads both flags when it is called and tests pixFalha first. With
    // falha set it throws; otherwise pixResponde = false makes it return without filling in a
    // code.
    pixResponde = false;
    pixFalha = c.falha;
    form->ImpressaoBoletoPelaTelaTituloReceber = c.telaTitulo;
    Lista(10, {2, 3});
    bool resultado = false;
    EXPECT_NO_THROW(resultado = form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false));
    EXPECT_TRUE(resultado);
    EXPECT_TRUE(boxes.shown.empty()) << (boxes.shown.empty() ? "" : boxes.shown.front().text.toStdString());
    // The request must have been made, and once only: title 3 is left out because of the answer,
    // not because it was skipped beforehand, and a failure is not retried.
    EXPECT_EQ(pedidosPix.size(), 1);
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 3"), "0");
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 2"), "1");
    EXPECT_EQ(shell.join(","), "xdg-open Merge.pdf");
    const QString merge = TextoPdf(ultimoArquivo);
    EXPECT_TRUE(merge.contains(QString::fromStdString(Texto(
        "SELECT LINHA_DIGITAVEL_BOLETO FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 2"))));
    // Title 3 must not keep a typed line either, or it would look issued although it has no slip.
    // NVL turns the missing line into "-".
    EXPECT_EQ(Texto("SELECT NVL(LINHA_DIGITAVEL_BOLETO, '-') FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 3"),
              "-");
  }
}

// Makes one SQL statement of the run fail and checks that the exception comes out of GerarBoleto
// and that title 2 is left without slip row or typed line. Both cases share one installation; this
// works because each must leave title 2 as it found it.
TEST_F(EmissaoExecucao, FailingDrawOrStorageEndsTheRun) {
  struct Caso {
    const char* sentenca;
    const char* descricao;
  } casos[] = {{"GERANOSSONUMERO", "draw"}, {"UPDATE TAVRO_FIN.TITULO_RECEBER SET LINHA", "title update"}};
  for (const Caso& c : casos) {
    const std::string alvo = c.sentenca;
    // The hook sees each statement and throws on those containing the case's text. Only the
    // statement is put in upper case, so the texts in the table must be written in upper case. The
    // list and counter statements that run while it is set contain neither text.
    db->setFaultHook([alvo](const std::string& sql, int64_t) {
      if (QString::fromStdString(sql).toUpper().contains(QString::fromStdString(alvo)))
        throw sqlengine::Error(20001, "Falha provocada");
    });
    Lista(10, {2});
    const std::string antes = Texto("SELECT NUMERO_BOLETO FROM TAVRO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 102");
    EXPECT_ANY_THROW(form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false)) << c.descricao;
    db->setFaultHook(nullptr);
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 2"), "0") << c.descricao;
    EXPECT_EQ(Texto("SELECT NVL(LINHA_DIGITAVEL_BOLETO, '-') FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 2"), "-")
        << c.descricao;
    // Only a failing draw has to leave the counter alone. When the title update fails a number may
    // already be spent, since the draw commits on its own, so the counter is not compared in that
    // case.
    if (alvo == "GERANOSSONUMERO")
      EXPECT_EQ(Texto("SELECT NUMERO_BOLETO FROM TAVRO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 102"), antes);
    EXPECT_TRUE(shell.isEmpty()) << c.descricao;
  }
}

// Which list the run reads, and which form of the query, depends on the state of the two managers.
// The states differ by position: nfse and escondido only in the second flag, nfse and semAbas only
// in the fourth; the third is false in all of them. The expected box tells the roads apart: title
// 9 is found without a bank in the first variant and not found at all in the second.
TEST_F(EmissaoExecucao, OriginAndVariantFollowTheManagerOnScreen) {
  // Key 9 lists invoice 1001 (titles 1 and 2), key 10 title 9, which has no bank: origin "A"
  // issues the invoice's slips; origin "M" finds title 9 only in the laser variant.
  const TEstadoGerenciadorEdoc ausente{}, nfse{true, true, false, true}, semAbas{true, true, false, false},
      escondido{true, false, false, true};
  struct Caso {
    const char* nome;
    // edoc is what the server manager's reader answers, nativo what the in-process manager's
    // answers. The row with semAbas and nfse together shows that a server manager on screen
    // decides, even while the other one is on its NFS-e page.
    TEstadoGerenciadorEdoc edoc, nativo;
    TOperacaoBoleto operacao;
    const char* resultado;  // "true", or the box of the silent end
  } casos[] = {
      {"no manager: key 9", ausente, ausente, opVisualizar, "true"},
      {"server manager's NFS-e page: key 10, second variant", nfse, ausente, opVisualizar,
       "Não há boletos a serem impressos!"},
      {"in-process manager's NFS-e page", ausente, nfse, opVisualizar, "Não há boletos a serem impressos!"},
      {"server manager without its pages: the first variant", semAbas, nfse, opVisualizar,
       "O título referente a nota 1004 não esta relacionado a nenhum banco!"},
      {"NFS-e page but sending: key 9", nfse, ausente, opEnviar, "true"},
      {"manager not on screen: key 9", escondido, ausente, opVisualizar, "true"},
  };
  // Both keys are filled at once, so the outcome reveals which one was read. The key 10 row goes
  // in with a plain INSERT because another call to Lista would delete the key 9 row.
  Lista(9, {1});
  Exec("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, 9)");
  for (const Caso& c : casos) {
    // The state is copied into the reader, which stays installed until TearDown, after the table
    // and the loop variable are gone.
    SetLeituraEdoc([e = c.edoc] { return e; });
    SetLeituraEdocNativo([e = c.nativo] { return e; });
    boxes.shown.clear();
    QString r;
    try {
      r = form->GerenciarGeracaoBoleto(c.operacao, false, false, false) ? "true" : "false";
    } catch (const EAbort&) {
      // A silent end carries its reason in the box shown before it, so the box text becomes the
      // result. "abort" stands for an end without any box and matches no row of the table.
      r = boxes.shown.empty() ? QString("abort") : boxes.shown.front().text;
    }
    EXPECT_EQ(r, QString::fromUtf8(c.resultado)) << c.nome;
  }
}

// Called from the receivable-title screen, a failure must arrive as an exception carrying the
// message, with no box shown. Title 99 yields no row, so the run has nothing to print.
TEST_F(EmissaoExecucao, FromTheTitleScreenFailuresRaise) {
  form->ImpressaoBoletoPelaTelaTituloReceber = true;
  Lista(10, {99});
  // The three ways to miss the expectation are told apart: a normal return, a silent EAbort, and
  // an exception with the wrong text. EAbort is caught ahead of the general Exception so that it
  // is not taken for a raised message.
  try {
    form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false);
    ADD_FAILURE() << "no exception";
  } catch (const EAbort&) {
    ADD_FAILURE() << "silent abort";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Não há boletos a serem impressos!"));
  }
  EXPECT_TRUE(boxes.shown.empty());
}

// ---------------------------------------------------------------- the run's edge cases

struct CasoExecucao {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* nome;
  std::vector<const char*> preparo;  // statements before the run
  // 9 for invoices, 10 for titles. The test also puts the server manager on its NFS-e page for key
  // 10, so those rows run through the second variant of the query.
  int chave;
  std::vector<int> lista;
  TOperacaoBoleto operacao;
  // Handed to GerenciarGeracaoBoleto in this order. The rows are filled by position, so a swapped
  // pair would compile and quietly test something else.
  bool enviar, somenteLinha, somenteGerado;
  int apenasSeNaoExistir;
  // Outcome: "abort", "true" or "false"; the first box; the shell calls; the slips of these
  // titles afterwards; the counter of bank 320.
  const char* resultado;
  const char* caixa;
  const char* chamadas;
  // Pairs of title and expected number of slip rows. Titles that are not named here are not
  // checked.
  std::vector<std::pair<int, int>> boletos;
  const char* contador320;
  // Kept last with a default, so that rows which do not care about it can leave it out.
  double bancoNN = 0;  // the bank whose range was checked last; 0: not looked at
};

// A class of its own, because GoogleTest wants all tests of one suite to share the same fixture
// class and the plain tests already use EmissaoExecucao.
class EmissaoCasos : public EmissaoExecucao, public ::testing::WithParamInterface<CasoExecucao> {};

TEST_P(EmissaoCasos, Run) {
  const CasoExecucao& c = GetParam();
  for (const char* s : c.preparo) Exec(s);
  // Only empties the table. The keys are known at run time, in a vector, and an initializer_list
  // cannot be built from one, so they are inserted one by one below.
  Lista(c.chave, std::initializer_list<int>{});
  for (int k : c.lista)
    Exec("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (" + std::to_string(c.chave) + ", " + std::to_string(k) + ")");
  if (c.chave == 10)
    SetLeituraEdoc([] { return TEstadoGerenciadorEdoc{true, true, false, true}; });  // the NFS-e page
  form->SetEnviaBoletoApenasSeNaoExistir(c.apenasSeNaoExistir);
  std::string r;
  // Only the silent abort is an expected outcome. Any other exception leaves the test body and
  // fails the case.
  try {
    r = form->GerenciarGeracaoBoleto(c.operacao, c.enviar, c.somenteLinha, c.somenteGerado) ? "true" : "false";
  } catch (const EAbort&) {
    r = "abort";
  }
  EXPECT_EQ(r, c.resultado);
  EXPECT_EQ(boxes.shown.empty() ? QString() : boxes.shown.front().text, QString::fromUtf8(c.caixa));
  EXPECT_EQ(shell.join(","), c.chamadas);
  for (const auto& [titulo, quantos] : c.boletos)
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = " +
                    std::to_string(titulo)),
              std::to_string(quantos))
        << "title " << titulo;
  // Compared in every case, also where bank 320 plays no part: "10" means its range was not
  // touched, "11" that one number was drawn from it.
  EXPECT_EQ(Texto("SELECT NUMERO_BOLETO FROM TAVRO_FIN.BANCO WHERE CODIGO_BANCO = 320"), c.contador320);
  if (c.bancoNN != 0) EXPECT_EQ(form->banco_NN, c.bancoNN);
}

const char* const kSemConta341 = "UPDATE TAVRO_FIN.BANCO SET SEQ_CONTA_CORRENTE_DEFAULT = NULL WHERE CODIGO_BANCO = 341";
// Without a WHERE, so it applies whoever the run takes as its user. Mode 'I' sends the merge to
// the printer, seen as "lp Merge.pdf" instead of "xdg-open Merge.pdf".
const char* const kUsuarioImprime = "UPDATE TAVRO_RH.FUNCIONARIO SET MODO_EMISSAO_DOCUMENTO_EDOC = 'I'";
// Replaces title 1's stored document with text that is no PDF. Nothing fails until the merge reads
// it, so title 2 is already stored by then and the run answers false instead of aborting.
const char* const kSlipQuebrado =
    "UPDATE TAVRO_FIN.TITULO_RECEBER_BOLETO SET BOLETO_IMPRESSO = 'nada' WHERE SEQUENCIAL_TITULO_RECEBER = 1";

// Each row pins how far a run gets before it ends. In ApprovalStopKeepsEarlierSlips invoices 1 and
// 4 are listed: title 1 keeps its slip, title 2 gets one, title 10 stops the run. The counts are
// therefore 1, 1 and 0, and no shell call is expected because the merge is never opened.
INSTANTIATE_TEST_SUITE_P(
    Tabela, EmissaoCasos,
    ::testing::Values(
        CasoExecucao{"EmptySelection", {}, 9, {99}, opVisualizar, false, false, false, 0, "abort",
                     "Não há boletos a serem impressos!", "", {}, "10"},
        CasoExecucao{"FirstRowWithoutBank", {}, 9, {3}, opVisualizar, false, false, false, 0, "abort",
                     "O título referente a nota 1004 não esta relacionado a nenhum banco!", "", {{9, 0}}, "10"},
        CasoExecucao{"FirstRowWithoutAccount", {kSemConta341}, 10, {1, 2}, opVisualizar, false, false, false, 0, "abort",
                     "Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!", "", {{2, 0}}, "10"},
        CasoExecucao{"ApprovalStopKeepsEarlierSlips", {}, 9, {1, 4}, opVisualizar, false, false, false, 0, "abort",
                     "Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não autorizada!",
                     "", {{1, 1}, {2, 1}, {10, 0}}, "10"},
        // Title 10 is on Itaú's account 101, which the demo has under homologation.
        CasoExecucao{"TypedLineOnlySkipsTheApproval", {}, 9, {4}, opVisualizar, false, true, false, 0, "true",
                     "ATENÇÃO! Conta Corrente em Homologação!", "xdg-open Merge.pdf", {{10, 1}}, "10"},
        CasoExecucao{"AllStoredWithSendOnlyIfMissing", {}, 10, {1}, opVisualizar, false, false, false, 1, "true", "", "",
                     {{1, 1}}, "10"},
        CasoExecucao{"OnlyStoredDrawsNothing", {}, 9, {1}, opVisualizar, false, false, true, 0, "true", "",
                     "xdg-open Merge.pdf", {{1, 1}, {2, 0}}, "10"},
        // Title 5's species is not sent by invoicing: stored, but off the list.
        CasoExecucao{"NotIssuedByInvoicingIsStoredNotListed", {kUsuarioImprime}, 9, {2}, opEnviar, true, false, false, 0,
                     "true", "", "lp Merge.pdf", {{4, 1}, {5, 1}}, "11"},
        CasoExecucao{"CorrespondentRangeAdvances", {}, 10, {4}, opVisualizar, false, false, false, 0, "true", "",
                     "xdg-open Merge.pdf", {{4, 1}}, "11", 320},
        // The component prints the first title that reaches it and ends the run.
        CasoExecucao{"ComponentAccountPrintsAndEndsTheRun",
                     {"UPDATE TAVRO_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 104"}, 10,
                     {2, 4}, opVisualizar, false, false, false, 0, "abort", "", "",
                     {{2, 1}, {4, 0}}, "11", 320},
        CasoExecucao{"MergeFailureIsTheResult", {kSlipQuebrado}, 9, {1}, opVisualizar, false, false, false, 0, "false", "",
                     "", {{2, 1}}, "10"}),
    [](const ::testing::TestParamInfo<CasoExecucao>& i) { return std::string(i.param.nome); });

// ---------------------------------------------------------------- the slip query's columns

TEST_F(EmissaoExecucao, SlipQueryColumnsOfBothVariants) {
  // Each row runs one variant of the query, laser or avulso, and looks at one column of one title.
  // Worked numbers for title 2, due 14/02/2026: VENCIMENTO_JULIANO "0456" is day 045 of the year
  // plus the 6 of 2026. Under option 2 the value is 250,40 + 5,01 fine + ten days at 0,50 =
  // 260,41. Under option 1 a receipt of 50 leaves 200,4.
  struct Caso {
    std::vector<const char*> preparo;
    bool avulso;
    int opcao;
    int titulo;
    const char* coluna;
    const char* esperado;  // "<none>": the title yields no row
  } casos[] = {
      {{}, false, 0, 2, "VALOR", "250,4"},
      {{}, false, 0, 2, "NUMERO_TITULO", "DM5002/1"},
      {{}, false, 0, 2, "CODIGO_CEDENTE", "123456"},  // numbering by account: the account's code
      {{}, false, 0, 2, "DIGITO_CEDENTE", "3"},
      {{}, false, 0, 2, "CODIGO_CEDENTE_FORMATADO", "123456-3"},
      {{}, false, 0, 1, "CODIGO_CEDENTE", "123456"},  // numbering by bank: the bank's code and digit
      {{}, false, 0, 1, "DIGITO_CEDENTE", "7"},
      {{}, false, 0, 2, "LOCAL_PAGAMENTO", "PAGÁVEL PREFERENCIALMENTE NA CAIXA"},
      {{}, false, 0, 2, "VALOR_DESCONTO", "12,52"},
      {{}, false, 0, 2, "VALOR_MULTA", "5,01"},
      {{}, false, 0, 2, "MORA", "0,0033"},
      {{}, false, 0, 2, "DATA_PROTESTO", "19/02/2026"},
      {{}, false, 0, 2, "VENCIMENTO_JULIANO", "0456"},
      {{}, false, 0, 2, "DATA_VENCIMENTO_HSBC", "140226"},
      {{}, false, 0, 2, "PARCELA", "002"},
      {{}, false, 0, 2, "CONTA_CORRENTE_DEFAULT", "20102"},
      {{}, false, 0, 1, "ENDERECO", "Caixa Postal 77"},  // the charging address
      {{}, false, 0, 1, "CEP", "01002000"},
      {{}, false, 0, 2, "ENDERECO", "Rua Direita 100"},
      {{}, false, 0, 1, "DESCONTO_ABATIMENTO", "12,5"},
      {{}, false, 0, 1, "CODIGO_CLIENTE_REPRESENTANTE", "2/31"},
      {{}, false, 0, 4, "SACADOR_AVALISTA_CNPJ", "11.222.333/0001-81"},  // the correspondent account's
      {{}, false, 0, 4, "LOCAL_PAGAMENTO", ""},                          // bank 320 has none
      {{}, false, 0, 9, "CODIGO_BANCO", ""},
      {{}, true, 0, 9, "CODIGO_BANCO", "<none>"},
      {{}, false, 0, 11, "NOTA_SAIDA", ""},  // linked to the order only
      {{}, true, 0, 11, "NOTA_SAIDA", "<none>"},
      {{}, false, 0, 12, "VALOR", "<none>"},  // a species that is no slip
      {{}, false, 0, 1, "TIPO_IMPRESSAO_PLUGBOLETO", "0"},
      {{}, false, 0, 2, "SITUACAO_APROVACAO", "A"},
      {{}, false, 0, 10, "SITUACAO_APROVACAO", "P"},
      {{}, false, 0, 2, "NAO_EMITE_BOLETO_FATURAMENTO", "0"},
      {{}, false, 0, 6, "COBRANCA_REGISTRADA", "0"},
      {{}, false, 0, 2, "TIPO_IDENTIFICADOR_BOLETO", "4"},
      {{}, false, 0, 2, "CIP", "000"},
      {{}, false, 0, 2, "BOLETO_RESPONSABILIDADE", "B"},
      {{}, false, 0, 2, "CNPJ_CLIENTE", "<digits>"},
      {{}, true, 0, 2, "CNPJ_CLIENTE", "<punctuated>"},
      // Values at the base date: the updated value with fine and ten days of interest.
      {{}, false, 2, 2, "VALOR", "260,41"},
      {{}, false, 2, 2, "DATA_VENCIMENTO", "24/02/2026"},
      {{"INSERT INTO TAVRO_FIN.TITULO_RECEBER_RECEBIMENTO VALUES (1, 2, DATE '2026-01-15', 50)"}, false, 1, 2, "VALOR",
       "200,4"},
      {{"UPDATE TAVRO_FIN.ESPECIE_COBRANCA SET IMPRESSAO_VENCIMENTO_FAT = 'O' WHERE ID_ESPECIE_COBRANCA = 1"}, false, 0, 2,
       "DATA_VENCIMENTO", "12/02/2026"},
      {{"UPDATE TAVRO_FIN.BANCO SET NUMERO_DOCUMENTO_BOLETO = 'N' WHERE CODIGO_BANCO = 104"}, false, 0, 2, "NUMERO_TITULO",
       "1001"},
      {{"UPDATE TAVRO_FIN.BANCO SET NUMERO_DOCUMENTO_BOLETO = 'P' WHERE CODIGO_BANCO = 104"}, true, 0, 2,
       "NUMERO_DOCUMENTO", "5501"},
      {{"UPDATE TAVRO_FIN.TITULO_RECEBER SET SEQUENCIAL_CONTA_CORRENTE = 101 WHERE SEQUENCIAL_TITULO_RECEBER = 2"}, false, 0,
       2, "CONTA_CORRENTE_DEFAULT", "20101"},
      {{"INSERT INTO TAVRO_FIN.INSTRUCAO_BANCO VALUES (4, 341, 1)"}, false, 0, 1, "DESCONTO_ABATIMENTO", "0"},
      {{"INSERT INTO TAVRO_FIN.INSTRUCAO_BANCO VALUES (4, 341, 1)"}, true, 0, 1, "DESCONTO_ABATIMENTO", "12,5"},
      {{"UPDATE TAVRO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 756 WHERE SEQUENCIAL_TITULO_RECEBER = 3"}, false, 0, 3,
       "PARCELA", "001"},
      {{"UPDATE TAVRO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 756 WHERE SEQUENCIAL_TITULO_RECEBER = 3",
        "INSERT INTO TAVRO_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (756, 'Sicoob')"},
       true, 0, 3, "PARCELA", "001"},
  };
  Lista(10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // The customer's number is read from the demo data instead of being written in the table. The
  // rows only say whether it comes with or without punctuation.
  const std::string cnpj = Texto("SELECT C.CGC FROM TAVRO_FIN.CLIENTE C, TAVRO_FIN.TITULO_RECEBER T "
                                 "WHERE C.CODIGO_CLIENTE = T.CODIGO_CLIENTE AND T.SEQUENCIAL_TITULO_RECEBER = 2");
  for (const Caso& c : casos) {
    const std::string onde = std::string(c.avulso ? "avulso " : "laser ") + std::to_string(c.titulo) + " " + c.coluna;
    // The preparation of each row is undone by the rollback at the end of the loop, so rows may
    // change the same bank or title without affecting one another.
    db->startTransaction();
    for (const char* sql : c.preparo) Exec(sql);
    TQuery q;
    q.SetDatabaseName("Data_Base");
    q.SQL().SetText(c.avulso ? form->sql_boleto_avulso : form->sql_boleto_laser);
    AtivaCriteriosSQL(q, {"CRITERIO-01"}, false);
    q.ParamByName("OPCAO_VALOR").SetAsInteger(c.opcao);
    q.ParamByName("DATA_BASE").SetValue(Variant(TDateTime(EncodeDate(2026, 2, 24))));
    q.Open();
    const bool achou = q.Locate("SEQUENCIAL_TITULO_RECEBER", Variant(c.titulo));
    std::string valor = achou ? q.FieldByName(c.coluna)->AsString().toStdString() : "<none>";
    if (valor == cnpj) valor = "<punctuated>";
    else if (!cnpj.empty() && valor == QString::fromStdString(cnpj).remove(QRegularExpression("[./-]")).toStdString())
      valor = "<digits>";
    EXPECT_EQ(valor, c.esperado) << onde;
    q.Close();
    db->rollback();
  }
  // Both variants carry the program's mark.
  EXPECT_TRUE(form->sql_boleto_laser.startsWith("SELECT /*PRG# 9070*/"));
  EXPECT_TRUE(form->sql_boleto_avulso.startsWith("SELECT /*PRG# 9070*/"));
}

// ---------------------------------------------------------------- the slip of each title

TEST_F(EmissaoExecucao, SlipFieldsPerTitle) {
  // Checks the slip object after the run, where several values differ from the stored ones. Titles
  // 7 and 8, of banks 107 and 741, must both carry bank code 237, and title 2's beneficiary code
  // 123456 must be padded to nine digits, 000123456. The cases share one installation and the
  // draws add up, so no expectation here may depend on a slip number.
  struct Caso {
    std::vector<int> titulos;  // the run's titles; the slip object keeps the last one
    int opcao;
    std::function<QString(const TgbTitulo&)> campo;
    const char* nome;
    const char* esperado;
  } casos[] = {
      {{7}, 0, [](const TgbTitulo& b) { return b.Cedente.ContaBancaria.Banco.Codigo(); }, "bank 107", "237"},
      {{8}, 0, [](const TgbTitulo& b) { return b.Cedente.ContaBancaria.Banco.Codigo() + "/" + b.Carteira; }, "bank 741", "237/19"},
      {{6}, 0, [](const TgbTitulo& b) { return b.Carteira; }, "399 unregistered", "CNR"},
      {{6}, 0, [](const TgbTitulo& b) { return QString::number(b.Cedente.Endereco.Rua.isEmpty()); }, "399 address", "0"},
      {{1}, 0, [](const TgbTitulo& b) { return b.LocalPagamento; }, "341 place", "APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ"},
      {{1}, 0, [](const TgbTitulo& b) { return QString::number(b.AceiteDocumento == adSim); }, "341 accept", "1"},
      {{1}, 0, [](const TgbTitulo& b) { return b.SacadoAvalista.Nome + "|" + b.SacadoAvalista.NumeroCPFCGC; }, "341 guarantor",
       "Fomento Mercantil Demo S.A.|11222333000181"},
      {{1}, 0, [](const TgbTitulo& b) { return FloatToStr(b.DescontoAbatimento); }, "341 abatement", "12,5"},
      {{1}, 0, [](const TgbTitulo& b) { return QString::number(b.EspecieDocumento == edDuplicataMercantil); }, "DM kind", "1"},
      {{2}, 0, [](const TgbTitulo& b) { return FloatToStr(b.DescontoAbatimento); }, "observation states it", "0"},
      {{2}, 0, [](const TgbTitulo& b) { return FloatToStr(b.ValorDesconto) + "|" + FormatDateTime("dd/mm/yyyy", b.DataDesconto); },
       "discount", "12,52|04/02/2026"},
      {{2}, 0, [](const TgbTitulo& b) { return FloatToStr(b.ValorMoraJuros); }, "interest", "0,5"},
      {{2}, 2, [](const TgbTitulo& b) { return FloatToStr(b.ValorDesconto + b.ValorMoraJuros + b.ValorAbatimento); },
       "value option 2", "0"},
      {{2}, 0, [](const TgbTitulo& b) { return b.Sacado.NumeroCPFCGC.size() == 14 ? QString("14") : b.Sacado.NumeroCPFCGC; },
       "payer", "14"},
      {{2}, 0, [](const TgbTitulo& b) { return b.Cedente.CodigoCedente + "|" + b.Cedente.DigitoCodigoCedente; }, "beneficiary",
       "000123456|3"},
      {{2}, 0, [](const TgbTitulo& b) { return QString::number(b.ImprimeComprovanteEntrega == aSim); }, "receipt", "1"},
      {{4}, 0, [](const TgbTitulo& b) { return QString::number(b.Cedente.NumeroCPFCGC.size()) + "|" + b.SacadoAvalista.Nome; },
       "correspondent 320", "14|Fomento Mercantil Demo S.A."},
      // A title after one with a guarantor prints none of its own.
      {{1, 2}, 0, [](const TgbTitulo& b) { return b.SacadoAvalista.Nome + "|" + b.SacadoAvalista.NumeroCPFCGC; },
       "no guarantor carried over", "|"},
  };
  for (const Caso& c : casos) {
    // A new form per case keeps fields of the previous case out of the slip object. Carrying over
    // within one run is what the last row, with titles 1 and 2, looks for.
    NovoForm();
    Lista(10, {});
    for (int t : c.titulos) Exec("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, " + std::to_string(t) + ")");
    form->GerarBoleto("M", "I", c.opcao, EncodeDate(2026, 2, 24), "", true, false, false, false);
    EXPECT_EQ(c.campo(*form->gbBoleto), QString::fromUtf8(c.esperado)) << c.nome;
  }
}

// ---------------------------------------------------------------- instruction lines stored

TEST_F(EmissaoExecucao, ObservationsAndStoredLines) {
  // Compares all eight stored instruction lines. Stored text ends at 70 characters: the two lines
  // that break off, "... EXPRESSA NO CA" and "... feito por ", are exactly that long. A line of
  // two spaces is a stored blank line and differs from NULL, and an observation without a full
  // stop leaves all eight NULL.
  struct Caso {
    const char* nome;
    const char* metodo;
    std::vector<const char*> preparo;
    int titulo;
    int opcao;
    std::vector<const char*> linhas;  // the stored lines up to the last non-empty one
  } casos[] = {
      {"placeholders of the bank", "METODO_M", {}, 1, 0, {"Cliente 2.", "Referente à NF 1001."}},
      {"standard phrases of the account", "METODO_M", {}, 2, 0,
       {"Multa de R$ 5,01 após o vencimento.", ".", "Sujeito a Protesto após 5 dias do Vencimento."}},
      {"no observation, no method", "METODO_M", {}, 5, 0, {}},
      {"option 2", "METODO_M", {}, 5, 2,
       {"ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CA",
        "VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS."}},
      {"method B above 300", "METODO_B", {}, 5, 0,
       {"  ", "PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO", "  ", "C.N.P.J./CEDENTE - <cgc>", "  ", "  ", "  ",
        "(6/31) (NF: 1002)"}},
      {"method E without observation", "METODO_E", {}, 5, 0,
       {"Apos o vencimento cobrar 2%", "***Ordem de pagamento nao quita o boleto***",
        "Sujeito a protesto apos 03 dias do vencimento"}},
      {"method H, bank 107", "METODO_H", {}, 7, 0,
       {"Após o vencimento cobrar R$1.640,00 diários, referentes a mora.",
        "Crédito empenhado ao banco BBM o pagamento somente pode ser feito por "}},
      {"observation without a period", "METODO_M",
       {"UPDATE TAVRO_FIN.BANCO SET OBSERVACAO_BOLETO = 'Pagar somente em <numero nota>' WHERE CODIGO_BANCO = 341"}, 1, 0,
       {}},
  };
  const std::string cgc = Texto("SELECT CGC FROM TAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");
  for (const Caso& c : casos) {
    db->startTransaction();
    // Must come before NovoForm, because the form reads the charging methods when it is created.
    // Every case writes its own method, so it does not depend on what the case before it left.
    Exec(std::string("UPDATE TAVRO.CONFIG_TAVRO SET CALCULO_FATURAMENTO = '") + c.metodo + "'");
    for (const char* sql : c.preparo) Exec(sql);
    NovoForm();
    Lista(10, {c.titulo});
    form->GerarBoleto("M", "I", c.opcao, EncodeDate(2026, 2, 24), "", true, false, false, false);
    std::vector<std::string> esperadas;
    for (const char* l : c.linhas)
      esperadas.push_back(std::string(l) == "" ? "NULL" : QString::fromUtf8(l).replace("<cgc>", QString::fromStdString(cgc)).toStdString());
    while (esperadas.size() < 8) esperadas.push_back("NULL");
    std::vector<std::string> gravadas;
    // The newest row is the one of this run. Title 1 has a stored slip from the start, and titles
    // 1 and 5 appear in several cases.
    for (int i = 1; i <= 8; ++i)
      gravadas.push_back(Texto("SELECT LINHA_INSTRUCAO_" + std::to_string(i) +
                               " FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = " +
                               std::to_string(c.titulo) + " ORDER BY ID_TITULO_RECEBER_BOLETO DESC"));
    EXPECT_EQ(gravadas, esperadas) << c.nome;
    db->rollback();
  }
  // With the correspondent bank 320 no blank line precedes the observation.
  Exec("UPDATE TAVRO_FIN.BANCO SET OBSERVACAO_BOLETO = 'Pague em dia.' WHERE CODIGO_BANCO = 320");
  NovoForm();
  Lista(10, {4});
  form->GerarBoleto("M", "I", 0, EncodeDate(2026, 2, 24), "", true, false, false, false);
  // Ends the test here when there are no instructions, as the next check reads the first one.
  ASSERT_GT(form->gbBoleto->Instrucoes.Count(), 0);
  EXPECT_EQ(form->gbBoleto->Instrucoes[0], "Pague em dia.");
}

// ---------------------------------------------------------------- what the user sees

TEST_F(EmissaoExecucao, DuplicateReportAndSlipRender) {
  // Invoice 1002: its own titles at their values, and title 11, linked to its order only, at
  // the invoice total.
  Lista(8, {2});
  // The duplicate report reads its invoices from the list under key 8, filled just above. The
  // query belongs to the form and is opened by hand here so that its rows can be checked before
  // the report is laid out from them.
  TQuery& q = *form->Q_Duplicata;
  q.Open();
  ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_RECEBER", Variant(11)));
  EXPECT_EQ(q.FieldByName("VALOR_DUPLICATA")->AsString(), "5133,9");
  EXPECT_EQ(q.FieldByName("VALOR_EXTENSO")->AsString(),
            QString::fromUtf8("**cinco mil cento e trinta e três reais e noventa centavos**"));
  ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_RECEBER", Variant(4)));
  EXPECT_EQ(q.FieldByName("VALOR_EXTENSO")->AsString(), QString::fromUtf8("**três mil e duzentos reais**"));
  EXPECT_TRUE(q.FieldByName("MENSAGEM")->AsString().startsWith(QString::fromUtf8("Reconheço (cemos) a exatidão desta DUPLICATA")));
  // Eight rows must give eight pages: the report prints each title on a page of its own.
  EXPECT_EQ(q.RecordCount(), 8);
  const rpt::Document doc = form->ppRpDuplicata->Produce();
  EXPECT_EQ(doc.pages.size(), 8u);
  // The pictures go next to the test program and not into the temporary folder, which is deleted
  // with the fixture, so they can still be looked at afterwards.
  const QString dir = QCoreApplication::applicationDirPath();
  ASSERT_TRUE(rpt::RenderPageImage(doc, 0, 96).save(dir + "/duplicata_pagina.png"));
  q.Close();

  // The form itself, and the slip a run produced.
  form->Show();
  ASSERT_TRUE(GrabToPng(*form, dir + "/emissao_boleto_form.png"));
  form->Hide();
  // Replaces the invoice list of the report by title 2, for a run that issues a slip.
  Lista(10, {2});
  // Asserted, because the image below is drawn from the slip object that this run fills in.
  ASSERT_TRUE(form->GerarBoleto("M", "I", 0, Date(), "", false, false, false, false));
  const QImage slip = form->gbBoleto->ImagemBoleto();
  ASSERT_FALSE(slip.isNull());
  ASSERT_TRUE(slip.save(dir + "/emissao_boleto_gerado.png"));
}

}  // namespace
