// Sending the components company's NF-e as a user does, against the fake authority and the
// SMTP peer: synchronous and lot sends with their receipt, the replies as states, the
// refusals, the EPEC event, the recipients' e-mail, the XML export and the billing-date check.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <poppler-document.h>

#include <string>
#include <vector>

#include "FakeSmtp.h"
#include "module/edoc_control/U_RetornoSefaz.h"
#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/edoc_control/U_eDocContingenciaEPEC.h"
#include "module/edoc_components/NativoFixture.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

namespace {

// The fake server accepts this password, and the e-mail test later searches the clear text, the
// received messages and the log for it. Keep it a distinctive string: a common word could match
// unrelated text there and fail the test.
const char* const kSenhaSmtp = "demo-smtp";

// The demo company's own CNPJ: the authority compares the document's CNPJ with the certificate's.
const fakesefaz::Pki& PkiComponentes() {
  // Both statics are filled on the first call and shared by the tests of the process. The folder
  // has to be static as well, because QTemporaryDir deletes it on destruction and a local one
  // would take the generated files away on return.
  static QTemporaryDir dir;
  static const fakesefaz::Pki p =
      fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("envio-A1#2"));
  return p;
}

// The mail server's certificates, of a CA that is not the authority's.
const fakesefaz::Pki& PkiSmtp() {
  // A second folder of its own, so that the files of this set never mix with the authority's. It
  // is static for the same reason: the server reads certificate and key by path each time SetUp
  // builds it.
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("smtp"));
  return p;
}

// Fixture for sends that need both peers. SetUp starts the SMTP server and points company 2 at it;
// a test then picks documents with Id and Seleciona, opens the manager through Envio and acts on
// its buttons or methods. Results are read from three sides: the services called (Servicos), the
// stored row (Coluna) and the progress log (Linha, LineColor). The database, sefaz and ui members
// come from the base, so its SetUp has to run before anything here touches them.
class EnvioNativoTest : public nativotest::NativoBase {
protected:
  // Created after the base is set up and released after it is torn down, so the mail peer is
  // present for as long as the base's own objects are.
  std::unique_ptr<fakesmtp::Servidor> smtp;
  // Milliseconds the manager asked to wait, in order. It gathers over all Envio calls of one test,
  // so a test that loops over cases has to clear it; googletest builds a new fixture per test,
  // which starts it empty.
  std::vector<int> esperas;

  const fakesefaz::Pki& Certificados() const override { return PkiComponentes(); }
  void SetUp() override {
    PkiSmtp();  // made before the fixture points the temporary folder at its own
    NativoBase::SetUp();
    // The server needs file paths as std::string, hence the conversions. It must exist before the
    // port is written to the parameters below, since the port is asked from the running object.
    smtp = std::make_unique<fakesmtp::Servidor>(PkiSmtp().servidorCert.toStdString(), PkiSmtp().servidorChave.toStdString());
    // The mail peer's certificate has a different root from the authority's, so the chain used for
    // e-mail is set apart from the one in Certificados.
    cadeiaEmail = PkiSmtp().ca;
    Configuracao(2);
    smtp->Credenciais("nfe@componentes.demo.com.br", kSenhaSmtp);
    // An update, so it relies on the demo data having a parameter row for company 2; without one
    // the manager would not learn the port of this run.
    Exec("update tavro_nfe.parametros set porta_smtp = " + std::to_string(smtp->Porta()) + " where codigo_empresa = 2");
    // Has no where clause, so it holds for every company. Slip e-mails would otherwise add to the
    // message counts the tests compare exactly.
    Exec("update tavro_fin.parametros set enviar_email_boleto = 0");
    // The EPEC of the demo's NF-e left in EPEC reached the national environment before the run.
    auto cur = db->query("select chave_acesso from tavro_nfe.nota_fiscal where forma_emissao = 4 and situacao = 'P'");
    while (cur->next()) sefaz->ConhecerEPEC(cur->value(0).asText());
  }
  // Reverse of SetUp: the base goes first and the server last, so nothing the base still closes
  // finds the mail peer gone.
  void TearDown() override {
    NativoBase::TearDown();
    smtp.reset();
  }
  // Turns a document number such as 8204 into the id_nota_fiscal the other helpers take. The
  // company is part of the condition because the number alone does not identify a row. Rows made
  // with Nota(9100, ...) need no lookup: their first argument is the id.
  int Id(int numero) {
    return int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where codigo_empresa = 2 and numero_documento = " +
                      std::to_string(numero))
                   .asInt());
  }
  // The expression is placed in the select as it is, so a call may pass a column or something like
  // substr(chave_acesso, 35, 1). A null comes back as the text <null>, which lets a test tell "not
  // filled" from a value with a plain string comparison.
  std::string Coluna(int id, const std::string& expr) {
    const auto v = Scalar("select " + expr + " from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id));
    return v.isNull() ? std::string("<null>") : v.asText();
  }
  // Note "2025.001" in force (the demo's date) or not yet.
  void Sincrono(bool emVigor) {
    // The date decides how a single NF-e travels. With false it moves to 2099, the note is not in
    // force, and one document goes as a lot with a receipt, which is how the reply test reaches
    // NFeRetAutorizacao4.
    Exec(std::string("update tavro_nfe.nota_tecnica_vigencia set data_vigencia = ") +
         (emVigor ? "to_date('01/09/2025', 'dd/mm/yyyy')" : "to_date('01/01/2099', 'dd/mm/yyyy')") +
         " where codigo_nota = '2025.001'");
  }
  // Makes the given ids the manager's selection: rows under key 1 of clausula_in, read by
  // Q_NFeSelecionada. The delete keeps an earlier selection from leaking in, and the close and
  // open make the query see the new rows. An empty list is valid and gives an empty selection. The
  // query returned still belongs to the form.
  TQuery* Seleciona(TF_eDoc_Nativo& f, std::initializer_list<int> ids) {
    Exec("delete from tavro.clausula_in where chave = 1");
    for (int id : ids) Exec("insert into tavro.clausula_in (chave, numero) values (1, " + std::to_string(id) + ")");
    f.Q_NFeSelecionada->Close();
    f.Q_NFeSelecionada->Open();
    return f.Q_NFeSelecionada;
  }
  // The manager on `id` with its waits recorded instead of slept.
  void Envio(int id, const std::function<void(TF_eDoc_Nativo&)>& passo) {
    // The replacement of Aguardar has to come before the step runs, otherwise the first receipt
    // query would really wait its five seconds. Tests that never reach a receipt query call
    // Gerencia directly.
    Gerencia(id, [&](TF_eDoc_Nativo& f) {
      f.Aguardar = [this](int ms) { esperas.push_back(ms); };
      passo(f);
    });
  }
  // Services called since a count taken earlier, without the status queries, which are not part of
  // what a send is checked for. With desde = 4 and the later calls NFeStatusServico4 and
  // NFeAutorizacao4, the result is just NFeAutorizacao4.
  std::vector<std::string> Servicos(size_t desde) const {
    std::vector<std::string> r;
    // One copy of the calls is taken, so the bound and the elements of the loop belong to the same
    // list.
    const auto c = sefaz->Chamadas();
    for (size_t i = desde; i < c.size(); ++i)
      if (c[i].servico != "NFeStatusServico4") r.push_back(c[i].servico);
    return r;
  }
  // Index of the first log line equal to the whole text, or -1. The index is the one LineColor
  // takes, so callers assert it is not negative before asking for a colour. As it finds the first
  // match, a test that repeats an action clears the log before it.
  static int Linha(TF_eDoc_Nativo& f, const QString& texto) {
    return int(f.RichProgresso->Lines()->ToQStringList().indexOf(texto));
  }
  // The log on one line, used mostly as the message of a failed check.
  static std::string Log(TF_eDoc_Nativo& f) { return f.RichProgresso->Lines()->ToQStringList().join('|').toStdString(); }
};

// The parts of a received message: content type line and decoded body.
std::vector<std::pair<std::string, QByteArray>> Partes(const std::string& dados) {
  std::vector<std::pair<std::string, QByteArray>> r;
  const QString texto = QString::fromStdString(dados);
  // Matches a base64 part: the type up to the semicolon (group 1), the transfer encoding on the
  // very next line, at most one more header, a blank line, then the encoded lines (group 2). A
  // part with two further headers or with bare LF line ends is not matched, and shows up as a
  // missing part in the count the caller asserts.
  const QRegularExpression re(QStringLiteral("Content-Type: ([^;\\r\\n]+)[^\\r\\n]*\\r\\nContent-Transfer-Encoding: base64\\r\\n"
                                             "(?:[^\\r\\n]+\\r\\n)?\\r\\n((?:[A-Za-z0-9+/=]+\\r\\n)+)"));
  for (auto it = re.globalMatch(texto); it.hasNext();) {
    const auto m = it.next();
    // Group 2 still holds its line breaks; fromBase64 skips characters outside the alphabet by
    // default, so they need no removal first.
    r.emplace_back(m.captured(1).toStdString(), QByteArray::fromBase64(m.captured(2).toLatin1()));
  }
  return r;
}

// ---------------------------------------------------------------- sync, lot and receipt

TEST_F(EnvioNativoTest, OneNFeGoesSynchronouslyAndTwoGoAsALotWithTheirReceipt) {
  // 8204 is sent alone through the button, then 8203 and 8206 together from the same open manager.
  // The number of documents is the sole difference that matters: one gets its answer in the reply
  // itself, two get a receipt that has to be queried.
  const int venda = Id(8204), devolucao = Id(8203), reforma = Id(8206);
  Envio(venda, [&](TF_eDoc_Nativo& f) {
    // Taken right before the click, so calls made while the manager opened are not counted as part
    // of the send.
    size_t antes = sefaz->Chamadas().size();
    f.btnEnvia->Click();
    EXPECT_EQ(Servicos(antes), std::vector<std::string>{"NFeAutorizacao4"}) << "no receipt query";
    // A synchronous answer needs no receipt query and therefore no wait.
    EXPECT_TRUE(esperas.empty());
    EXPECT_EQ(Coluna(venda, "situacao"), "A") << Log(f);
    EXPECT_NE(Coluna(venda, "numero_protocolo"), "<null>");
    // nfeProc is the envelope that joins the signed NF-e with the authority's protocol, so finding
    // it shows the authorised document was stored and not just the one that was sent.
    EXPECT_NE(Coluna(venda, "arquivo_nfe").find("<nfeProc"), std::string::npos);
    EXPECT_NE(Coluna(venda, "arquivo_tx2").find("INCLUIR"), std::string::npos);
    for (const char* l : {"Montando lote de envio NFe...", "NFe 8204 adicionado ao lote.",
                          "Enviando Lote...aguardando retorno da SEFAZ", "Processando Retorno Sincrono NFe ..."})
      EXPECT_GE(Linha(f, l), 0) << l << ": " << Log(f);
    // The reply's lines carry the number padded to nine digits (8204 becomes 000008204), while the
    // lot's own lines above use it plain.
    const int autorizada = Linha(f, "NFe: 000008204 : Autorizado o uso da NF-e");
    ASSERT_GE(autorizada, 0) << Log(f);
    EXPECT_EQ(f.RichProgresso->LineColor(autorizada), clGreen);
    EXPECT_TRUE(f.btnEnvia->Enabled());
    // The authorised document went to its recipient's invoicing address.
    const auto m = smtp->Mensagens();
    // An ASSERT, because the lines after it index the first message. The exact count also shows
    // that no second address or slip e-mail was involved.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].para, std::vector<std::string>{"nfe@superdourados.com.br"});
    EXPECT_TRUE(m[0].tls);
    Png(f, "nativo_envio");

    antes = sefaz->Chamadas().size();
    f.enviarNFeSelecionadas(Seleciona(f, {devolucao, reforma}));
    EXPECT_EQ(Servicos(antes), (std::vector<std::string>{"NFeAutorizacao4", "NFeRetAutorizacao4"})) << Log(f);
    // The list was still empty after the synchronous send, so this single 5000 belongs to the lot:
    // one wait for its one receipt query.
    EXPECT_EQ(esperas, std::vector<int>{5000});
    for (int id : {devolucao, reforma}) {
      EXPECT_EQ(Coluna(id, "situacao"), "A") << Log(f);
      EXPECT_NE(Coluna(id, "arquivo_nfe").find("<nfeProc"), std::string::npos);
    }
    EXPECT_NE(Coluna(devolucao, "numero_recibo"), "<null>");
    // Equal receipts prove the two documents went in one lot and not in two sends.
    EXPECT_EQ(Coluna(devolucao, "numero_recibo"), Coluna(reforma, "numero_recibo"));
  });
}

// Code 105 says the lot is still being processed. The manager asks again up to its limit and then
// gives up without an error: the documents stay in P with their receipt stored, ready to be
// resolved later.
TEST_F(EnvioNativoTest, AReceiptStillInProcessIsAskedForWithinTheAttempts) {
  // Each query is preceded by its own wait, so the two figures go together: three queries and
  // three waits of 5000 by default, one and one when NumeroTentativas is 0, since the first query
  // is not counted as a further attempt.
  const struct {
    const char* nome;
    const char* ini;
    size_t consultas;
    std::vector<int> esperas;
  } casos[] = {{"defaults", "", 3, {5000, 5000, 5000}}, {"no further attempt", "\n[NFe]\nNumeroTentativas=0\n", 1, {5000}}};
  const int a = Id(8203), b = Id(8206);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The previous case leaves both documents in P, which a send refuses. The receipt is cleared
    // too, so that the check for one below can only be met by this case's send.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', numero_recibo = null where id_nota_fiscal in (" + std::to_string(a) +
         ", " + std::to_string(b) + ")");
    // Written before Envio opens the manager, so that the form of this case starts with the case's
    // settings.
    Configuracao(2, QString::fromLatin1(c.ini));
    // Three replies cover the longest case. The second case uses just one of them.
    sefaz->Roteiro("NFeRetAutorizacao4", {"105", "105", "105"});
    // Waits of the previous case would otherwise be compared with this one's.
    esperas.clear();
    Envio(a, [&](TF_eDoc_Nativo& f) {
      const size_t antes = sefaz->Chamadas().size();
      f.enviarNFeSelecionadas(Seleciona(f, {a, b}));
      const auto s = Servicos(antes);
      EXPECT_EQ(size_t(std::count(s.begin(), s.end(), "NFeRetAutorizacao4")), c.consultas);
      EXPECT_EQ(esperas, c.esperas);
      for (int id : {a, b}) {
        EXPECT_EQ(Coluna(id, "situacao"), "P");
        EXPECT_NE(Coluna(id, "numero_recibo"), "<null>");
      }
      // Black sets a lot that is merely pending apart from the green of an authorisation and the
      // red of a rejection.
      const int linha = Linha(f, "Lote em processamento");
      ASSERT_GE(linha, 0) << Log(f);
      EXPECT_EQ(f.RichProgresso->LineColor(linha), clBlack);
    });
    // Replaces the script with an empty one, so that replies left over, two of them after the
    // second case, do not answer a later query.
    sefaz->Roteiro("NFeRetAutorizacao4", {});
  }
}

// Each case plays one code as the answer to the receipt query and follows it to the stored letter,
// the log line and its colour: a denial gives G, a rejection gives D so that the document can be
// corrected and sent again, and an authorisation gives A. Code 132 writes no letter, which leaves
// the P set while the lot was on its way.
TEST_F(EnvioNativoTest, TheLotsRepliesBecomeTheDocumentsLetters) {
  // The authorised case stands last on purpose: the check after the loop reads the protocol number
  // it leaves in the row.
  const struct {
    const char* codigo;
    const char* letra;
    const char* linha;
    TColor cor;
  } casos[] = {
      {"110", "G", "NFe: 000008204 : Código 110  Uso Denegado", clRed},
      {"539", "D", "NFe: 000008204 : Código 539  Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso", clRed},
      {"132", "P", "NFe: 000008204 : Código 132  Rejeicao", clBlack},  // E: nothing written
      {"100", "A", "NFe: 000008204 : Autorizado o uso da NF-e", clGreen},
  };
  Sincrono(false);  // one NF-e as a lot with its receipt
  const int id = Id(8204);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    // Every case starts from a document that may be sent; the letters left by the case before,
    // such as G or P, would be refused.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1 where id_nota_fiscal = " + std::to_string(id));
    sefaz->Roteiro("NFeRetAutorizacao4", {c.codigo});
    Envio(id, [&](TF_eDoc_Nativo& f) {
      f.enviarNFeSelecionadas(Seleciona(f, {id}));
      EXPECT_EQ(Coluna(id, "situacao"), c.letra);
      // None of these replies may move the document to a contingency mode.
      EXPECT_EQ(Coluna(id, "forma_emissao"), "1");
      const int linha = Linha(f, QString::fromUtf8(c.linha));
      ASSERT_GE(linha, 0) << Log(f);
      EXPECT_EQ(f.RichProgresso->LineColor(linha), c.cor);
      if (std::string(c.codigo) == "539") Png(f, "nativo_envio_rejeicao");
    });
  }
  EXPECT_NE(Coluna(id, "numero_protocolo"), "<null>");
}

// ---------------------------------------------------------------- refusals

TEST_F(EnvioNativoTest, RefusedSelectionsSendNothing) {
  // Each refusal is tried in turn in the same open manager, and the calls and states are checked
  // once at the end, so a single document that slipped through any of them would show.
  const int venda = Id(8204), gado = Id(8201), devolucao = Id(8203);
  // One more than the limit of 50, with ids 9100 to 9150 and all in D, so their state cannot be
  // the reason for the refusal.
  for (int i = 0; i < 51; ++i) Nota(9100 + i, "D", 6100 + i);
  // Puts one document in P, to be selected next to one in D: a single wrong state has to refuse
  // the whole selection.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'P' where id_nota_fiscal = " + std::to_string(devolucao));
  Envio(venda, [&](TF_eDoc_Nativo& f) {
    const size_t antes = sefaz->Chamadas().size();
    // Boxes are scripted before the action that opens them, with the answer to give. The pending
    // count of zero at the end proves that every scripted box did appear.
    ui.expectBox("Atenção! Envio não permitido, selecione no máximo 50 NFe´s", mrOk);
    Exec("delete from tavro.clausula_in where chave = 1");
    // Seleciona takes a list written out in the code, so these 51 rows are inserted in a loop,
    // followed by the same close and open it does.
    for (int i = 0; i < 51; ++i) Exec("insert into tavro.clausula_in (chave, numero) values (1, " + std::to_string(9100 + i) + ")");
    f.Q_NFeSelecionada->Close();
    f.Q_NFeSelecionada->Open();
    f.enviarNFeSelecionadas(f.Q_NFeSelecionada);

    ui.expectBox("Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver caso tenha NFe em "
                 "Processamento.",
                 mrOk);
    f.enviarNFeSelecionadas(Seleciona(f, {venda, devolucao}));

    // A contingency mode with no reason chosen. The mode is put back to its first entry
    // afterwards, otherwise the next selection would be stopped by this same check and not by its
    // own.
    f.comboModo->SetItemIndex(f.comboModo->Items()->IndexOf("SVC-RS"));
    f.ComboBoxMotivoContingencia->SetItemIndex(-1);
    ui.expectBox("Atenção! Informe o motivo da Contingência para prosseguir! ", mrOk);
    f.enviarNFeSelecionadas(Seleciona(f, {venda}));
    f.comboModo->SetItemIndex(0);

    // The livestock entry and a return of one purchase order: the entry goes first.
    f.TabSheetOrdemCompra->SetTabVisible(true);
    // The purchase order tab is shown for this one refusal and hidden again right after it.
    ui.expectBox("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!", mrOk);
    f.enviarNFeSelecionadas(Seleciona(f, {gado, venda}));
    f.TabSheetOrdemCompra->SetTabVisible(false);

    EXPECT_EQ(ui.script().pendingCount(), 0);
    // Status queries may have happened, as Servicos leaves them out; what must be missing is any
    // send, receipt query or event.
    EXPECT_TRUE(Servicos(antes).empty());
    EXPECT_EQ(Coluna(venda, "situacao"), "D");
    EXPECT_EQ(Coluna(gado, "situacao"), "D");
    EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where situacao = 'D' and id_nota_fiscal between 9100 and 9150")
                  .asInt(),
              51);
  });
}

// ---------------------------------------------------------------- EPEC

TEST_F(EnvioNativoTest, EpecEventRegisteredKeepsTheNFeWaitingAndRefusedPutsItBack) {
  // One document goes through the whole life of an EPEC: event registered, NF-e sent again and
  // still pending, resolved in the normal mode, then a second event that is refused. The steps
  // depend on the state left by the one before, so their order matters.
  const int id = Id(8204);
  Envio(id, [&](TF_eDoc_Nativo& f) {
    f.comboModo->SetItemIndex(f.comboModo->Items()->IndexOf("EPEC"));
    // A reason is needed in this mode; without it the send would stop at the box checked in the
    // refusals test.
    f.ComboBoxMotivoContingencia->SetItemIndex(0);
    // Two replies for two events: 136 answers the first send below and 573 the last one. This
    // works because the re-send and the resolve between them do not call the event service, as
    // their lists of services show.
    sefaz->Roteiro("NFeRecepcaoEvento4", {"136", "573"});
    size_t antes = sefaz->Chamadas().size();
    f.enviarNFeSelecionadas(Seleciona(f, {id}));
    EXPECT_EQ(Servicos(antes), std::vector<std::string>{"NFeRecepcaoEvento4"});
    EXPECT_GE(Linha(f, "Finalizada transmissao EPEC"), 0) << Log(f);
    const int registrado = Linha(f, "EPEC NFe 8204: Código 136  Rejeicao");
    ASSERT_GE(registrado, 0) << Log(f);
    // Green although the text says Rejeicao: the colour follows code 136, an event that was
    // registered.
    EXPECT_EQ(f.RichProgresso->LineColor(registrado), clGreen);
    EXPECT_EQ(Coluna(id, "situacao"), "P");
    EXPECT_EQ(Coluna(id, "forma_emissao"), "4");
    // The 44-digit key starts with state (2), year and month (4), CNPJ (14), model (2), series (3)
    // and number (9), 34 digits in all, so position 35 is the emission type. It must be 4 in EPEC,
    // which means the key was rebuilt when the mode changed.
    EXPECT_EQ(Coluna(id, "substr(chave_acesso, 35, 1)"), "4") << "the key follows the mode";
    EXPECT_TRUE(smtp->Mensagens().empty()) << "nothing mailed before the authorisation";

    // The single re-send of an EPEC answer asks for its receipt at once, and a reply that is
    // again an EPEC one in processing waits for Resolve instead of a further send.
    sefaz->Roteiro("NFeRetAutorizacao4", {"204"});
    antes = sefaz->Chamadas().size();
    // The key is read from the row at this point, because the EPEC send has just changed it.
    f.ReenviarNFe(QString::number(id), QString::fromStdString(Coluna(id, "chave_acesso")));
    EXPECT_EQ(Servicos(antes), (std::vector<std::string>{"NFeAutorizacao4", "NFeRetAutorizacao4"})) << Log(f);
    // Unlike the lot of two, which waits 5000 before its receipt query, this re-send asks without
    // waiting.
    EXPECT_TRUE(esperas.empty());
    EXPECT_EQ(Coluna(id, "situacao"), "P");
    EXPECT_NE(Coluna(id, "numero_recibo"), "<null>");
    sefaz->Roteiro("NFeRetAutorizacao4", {});

    // Back in the normal mode, Resolve transmits it again as a lot of one.
    f.comboModo->SetItemIndex(0);
    antes = sefaz->Chamadas().size();
    // In the normal mode this lot of one is answered synchronously, hence a single service and no
    // receipt query.
    f.resolverNFeFacade(Seleciona(f, {id}));
    EXPECT_EQ(Servicos(antes), std::vector<std::string>{"NFeAutorizacao4"}) << Log(f);
    EXPECT_EQ(Coluna(id, "situacao"), "A") << Log(f);

    // The document is authorised by now and a send would refuse it. Setting both columns back also
    // gives the refused event a known state to return to.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1 where id_nota_fiscal = " + std::to_string(id));
    f.comboModo->SetItemIndex(f.comboModo->Items()->IndexOf("EPEC"));
    f.RichProgresso->Lines()->Clear();
    f.enviarNFeSelecionadas(Seleciona(f, {id}));
    const int recusado = Linha(f, "EPEC NFe 8204: Código 573  Rejeicao: Duplicidade de evento");
    ASSERT_GE(recusado, 0) << Log(f);
    EXPECT_EQ(f.RichProgresso->LineColor(recusado), clRed);
    // The counterpart of the registered event, which left P and 4: a refused one has to leave the
    // document as it was before, in D with the normal emission type, so that it can be sent again.
    EXPECT_EQ(Coluna(id, "situacao"), "D");
    EXPECT_EQ(Coluna(id, "forma_emissao"), "1");
  });
}

// The components company's demo NF-e left in EPEC, its incoming invoice corrected afterwards: the
// manager's EPEC button, the dialog's "&Resolver" on that NF-e alone. It is made again from the
// invoice and transmitted at the fake authority as a lot of one, and comes back authorised with
// the corrected values.
TEST_F(EnvioNativoTest, EpecDialogsResolverRegeneratesAndTransmitsAtTheAuthority) {
  // Found by its state instead of a fixed number. The two asserts on next() demand exactly one
  // such row, since a second would make the choice of document arbitrary.
  auto cur = db->query("select id_nota_fiscal, sequencial_nota, numero_documento from tavro_nfe.nota_fiscal "
                       "where codigo_empresa = 2 and forma_emissao = 4 and situacao = 'P' and origem = 'ES'");
  ASSERT_TRUE(cur->next());
  const int id = int(cur->value(0).asInt());
  const std::string nota = cur->value(1).asText(), numero = cur->value(2).asText();
  ASSERT_FALSE(cur->next());
  // The cursor is closed before the updates that follow; the values needed from it were copied out
  // above.
  cur.reset();
  // Item and invoice header are corrected together and must agree: 12 at 5 gives 60, the total
  // that is expected later in the row and in the XML.
  Exec("update tavro_mat.item_entrada set quantidade = 12, valor_unitario = 5, valor_total = 60 "
       "where sequencial_nota_entrada = " + nota);
  Exec("update tavro_mat.nota_entrada set total_produtos = 60, valor_total = 60 where sequencial_nota_entrada = " + nota);
  size_t antes = 0;
  Envio(id, [&](TF_eDoc_Nativo& f) {
    // The manager itself is in the normal mode, so what follows comes from the dialog and not from
    // an EPEC mode chosen in the combo.
    ASSERT_EQ(f.obterFormaEmissao().codigo, 1);
    antes = sefaz->Chamadas().size();
    // Shows that the dialog did open. The checks inside the handler would otherwise be skipped
    // without a sign if the button did nothing.
    bool aberto = false;
    // Queued before the click, because the dialog is modal and the handler has to be in place when
    // it opens. The cast relies on the form name given here being that of TF_eDocContingenciaEPEC.
    ui::testing::ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) {
      auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
      aberto = true;
      // Both companies' EPEC NF-e are listed; only this one is ticked.
      ui::testing::click(*d.b_DesmarcarTodos);
      // Locate moves the dataset to this NF-e; the edit below acts on the current row, so a failed
      // search would tick another document.
      EXPECT_TRUE(d.Q_Nota->Locate(QStringLiteral("ID_NOTA_FISCAL"), Variant(id)));
      d.Q_Nota->Edit();
      d.Q_Nota->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
      d.Q_Nota->Post();
      // The row ticked stays current: its company names the manager the run goes through.
      ui::testing::click(*d.b_Resolver);
      EXPECT_EQ(d.lblAutorizados->Caption(), QStringLiteral("Autorizados: 1"));
      // The last line is read with value(), which yields an empty string for an empty log, so a
      // run that wrote nothing fails the comparison instead of reading out of range.
      const QStringList log = d.RichProgresso->Lines()->ToQStringList();
      EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("Processo Concluído")) << log.join('|').toStdString();
      Png(tela, "nativo_epec_resolvido");
      return mrOk;
    });
    ui::testing::click(*f.btnContingencia);
    EXPECT_TRUE(aberto);
  });
  // Counted after the manager has closed, from the mark taken inside it, so calls made by any step
  // up to the closing are covered too.
  EXPECT_EQ(Servicos(antes), std::vector<std::string>{"NFeAutorizacao4"});
  EXPECT_EQ(Coluna(id, "situacao"), "A");
  EXPECT_NE(Coluna(id, "numero_protocolo"), "<null>");
  EXPECT_EQ(Coluna(id, "valor_total"), "60");
  // What went to the authority is the regenerated NF-e.
  const std::string xml = Coluna(id, "arquivo_nfe");
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
  // The XML writes the total with two decimals, while the column read above gives plain 60.
  EXPECT_NE(xml.find("<vNF>60.00</vNF>"), std::string::npos) << xml.substr(0, 400);
  EXPECT_NE(xml.find("<nNF>" + numero + "</nNF>"), std::string::npos);
}

// The components company's demo EPEC NF-e of a sale, a service invoice, a customer's return
// and a return to a supplier, each source line corrected after the NF-e went out (37 at 11,
// 407) and the document's total with it: from company 2's manager, the EPEC dialog's
// "&Resolver" on that NF-e alone rebuilds its header and items from the source, and the
// components build, sign and send it (emission type 4, its EPEC known to the authority), which
// authorises it with the corrected item.
TEST_F(EnvioNativoTest, EpecResolverRebuildsEachOriginsNFeAndTheAuthorityAuthorisesIt) {
  // One row per origin, with two statements: correct the lowest item of the source document, then
  // bring its header total in line. 37 at 11 gives 407. The service invoice sets no unit value,
  // yet 11 is expected of it too, which is 407 / 37. The supplier return writes 407 straight as
  // its total where the others sum their items.
  const struct {
    const char* origem;
    const char* linha;  // :nota is the source document
    // Has to run after the item's statement, because the sums read the value that statement has
    // just changed.
    const char* total;
  } casos[] = {
      {"F",
       "update tavro_ven.item_saida_produto set quantidade = 37, valor_unitario = 11, valor_total = 407 where "
       "id_item_saida_produto = (select min(id_item_saida_produto) from tavro_ven.item_saida_produto where "
       "sequencial_nota_saida = :nota)",
       "update tavro_mat.nota_saida set valor_total = (select sum(valor_total) from tavro_ven.item_saida_produto where "
       "sequencial_nota_saida = :nota) where sequencial_nota_saida = :nota"},
      {"A",
       "update tavro_mat.item_nota_servico set quantidade = 37, valor_total = 407 where sequencial_item_nota_servico = "
       "(select min(sequencial_item_nota_servico) from tavro_mat.item_nota_servico where sequencial_nota_saida = :nota)",
       "update tavro_mat.nota_saida set valor_total = (select sum(valor_total) from tavro_mat.item_nota_servico where "
       "sequencial_nota_saida = :nota) where sequencial_nota_saida = :nota"},
      {"DS",
       "update tavro_ven.devolucao_cliente_item set quantidade = 37, valor_unitario = 11, valor_total = 407 where "
       "id_devolucao_cliente_item = (select min(i.id_devolucao_cliente_item) from tavro_ven.devolucao_cliente_item i, "
       "tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente d where dn.id_devolucao_cliente_nota = "
       "i.id_devolucao_cliente_nota and d.id_devolucao_cliente = dn.id_devolucao_cliente and "
       "d.sequencial_nota_entrada = :nota)",
       "update tavro_mat.nota_entrada set valor_total = (select sum(i.valor_total) from tavro_ven.devolucao_cliente_item i, "
       "tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente d where dn.id_devolucao_cliente_nota = "
       "i.id_devolucao_cliente_nota and d.id_devolucao_cliente = dn.id_devolucao_cliente and "
       "d.sequencial_nota_entrada = :nota) where sequencial_nota_entrada = :nota"},
      {"DE",
       "update tavro_pec.item_nota_devolucao set quantidade = 37, valor_unitario = 11, valor_total = 407 where "
       "id_item_nota_devolucao = (select min(i.id_item_nota_devolucao) from tavro_pec.item_nota_devolucao i, "
       "tavro_mat.entrada_nota_devolucao e, tavro_mat.nota_devolucao d where e.id_entrada_nota_devolucao = "
       "i.id_entrada_nota_devolucao and d.id_nota_devolucao = e.id_nota_devolucao and d.sequencial_nota_saida = :nota)",
       "update tavro_mat.nota_saida set valor_total = 407 where sequencial_nota_saida = :nota"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.origem);
    // Each origin has its own pending NF-e, so the cases do not disturb one another and nothing is
    // reset between them.
    auto cur = db->query(std::string("select id_nota_fiscal, sequencial_nota, chave_acesso from tavro_nfe.nota_fiscal "
                                     "where codigo_empresa = 2 and forma_emissao = 4 and situacao = 'P' and origem = '") +
                         c.origem + "'");
    ASSERT_TRUE(cur->next());
    const int id = int(cur->value(0).asInt());
    const std::string nota = cur->value(1).asText(), chave = cur->value(2).asText();
    ASSERT_FALSE(cur->next());
    cur.reset();
    // Replaces every :nota, as several statements name the document twice. The 5 is the length of
    // that mark, and the loop ends because the number put in its place cannot contain it. With
    // nota 77, both places in the header update become 77.
    const auto comNota = [&](std::string sql) {
      for (std::size_t p; (p = sql.find(":nota")) != std::string::npos;) sql.replace(p, 5, nota);
      return sql;
    };
    Exec(comNota(c.linha));
    Exec(comNota(c.total));
    // Read back from the source after the corrections, because the document may hold other items
    // besides the corrected one. The customer's return is recorded as an incoming invoice, so its
    // total is in the other table.
    const std::string total = Scalar(std::string("select valor_total from ") +
                                     (std::string(c.origem) == "DS" ? "tavro_mat.nota_entrada where sequencial_nota_entrada = "
                                                                    : "tavro_mat.nota_saida where sequencial_nota_saida = ") +
                                     nota).asText();
    size_t antes = 0;
    // The manager is opened on 8201, not on the document to resolve, which shows that the dialog's
    // ticked row decides what is sent.
    Envio(Id(8201), [&](TF_eDoc_Nativo& f) {
      antes = sefaz->Chamadas().size();
      ui::testing::ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) {
        auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
        ui::testing::click(*d.b_DesmarcarTodos);
        EXPECT_TRUE(d.Q_Nota->Locate(QStringLiteral("ID_NOTA_FISCAL"), Variant(id)));
        d.Q_Nota->Edit();
        d.Q_Nota->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
        d.Q_Nota->Post();
        ui::testing::click(*d.b_Resolver);
        EXPECT_EQ(d.lblAutorizados->Caption(), QStringLiteral("Autorizados: 1"));
        // The caption has the form "Documentos Enviados: 1 / n"; the part after the slash depends
        // on the list and is cut off here.
        EXPECT_EQ(d.lblEnviados->Caption().section(u'/', 0, 0).trimmed(), QStringLiteral("Documentos Enviados: 1"));
        if (std::string(c.origem) == "DE") Png(tela, "nativo_epec_origens");
        return mrOk;
      });
      ui::testing::click(*f.btnContingencia);
      EXPECT_EQ(Coluna(id, "situacao"), "A") << Log(f);
    });
    EXPECT_EQ(Servicos(antes), std::vector<std::string>{"NFeAutorizacao4"});
    // The key must survive the rebuilding. The authority was told of the EPEC under this very key
    // in SetUp, so an NF-e with a new one would not match the registered event.
    EXPECT_EQ(Coluna(id, "chave_acesso"), chave);
    EXPECT_NE(Coluna(id, "numero_protocolo"), "<null>");
    EXPECT_EQ(Coluna(id, "valor_total"), total);
    // The three values are joined into one text so that a single comparison covers the line. Item
    // 1 is expected to be the corrected one, the lowest id of the source.
    EXPECT_EQ(Scalar("select quantidade || '|' || valor_unitario || '|' || valor_total from tavro_nfe.item_nota where "
                     "id_nota_fiscal = " + std::to_string(id) + " and numero_item = 1").asText(), "37|11|407");
    // What the authority authorised is the rebuilt NF-e, in EPEC under its own key.
    const std::string xml = Coluna(id, "arquivo_nfe");
    EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
    EXPECT_NE(xml.find("Id=\"NFe" + chave + "\""), std::string::npos) << xml.substr(0, 400);
    EXPECT_NE(xml.find("<tpEmis>4</tpEmis>"), std::string::npos);
    // Quantities are written with four decimals and amounts with two, so the search texts carry
    // the zeros.
    EXPECT_NE(xml.find("<qCom>37.0000</qCom>"), std::string::npos);
    EXPECT_NE(xml.find("<vProd>407.00</vProd>"), std::string::npos);
    EXPECT_NE(xml.find("<cStat>100</cStat>"), std::string::npos);
  }
}

// From company 2's manager, with every demo EPEC NF-e ticked as the list opens (company 1's 8191
// first, then its 8193-8197 and company 2's 8192-8196 of an incoming invoice, a sale, a service
// invoice and both returns): the run goes through this manager with company 2's five only, each
// built, signed and authorised; each of company 1's stays in P with its red line, and the
// counter names the five documents the manager reached.
TEST_F(EnvioNativoTest, TheEpecRunHandsTheManagerOnlyItsOwnCompanysNFe) {
  // Ids of a company's pending EPEC documents in order of number, so the first of company 1 is
  // 8191. Called before the run, since the documents it authorises would no longer match.
  const auto ids = [&](int empresa) {
    std::vector<int> r;
    auto cur = db->query("select id_nota_fiscal from tavro_nfe.nota_fiscal where forma_emissao = 4 and situacao = 'P' and "
                         "codigo_empresa = " + std::to_string(empresa) + " order by numero_documento");
    while (cur->next()) r.push_back(int(cur->value(0).asInt()));
    return r;
  };
  const std::vector<int> nossas = ids(2), outras = ids(1);
  // These counts fix the figures used below: 5 and 6 make the 11 records of the list and the "5 /
  // 11" of the counter.
  ASSERT_EQ(nossas.size(), 5u);
  ASSERT_EQ(outras.size(), 6u);
  size_t antes = 0;
  Envio(Id(8201), [&](TF_eDoc_Nativo& f) {
    antes = sefaz->Chamadas().size();
    ui::testing::ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) -> TModalResult {
      auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
      // Matters because the run starts with a document the open manager may not send; a run that
      // took its company from the first row would go wrong here.
      EXPECT_EQ(d.Q_Nota->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger(), outras[0]) << "company 1's on top";
      EXPECT_EQ(d.Q_Nota->RecordCount(), 11);
      ui::testing::click(*d.b_Resolver);
      const QStringList log = d.RichProgresso->Lines()->ToQStringList();
      for (const int numero : {8191, 8193, 8194, 8195, 8196, 8197}) {
        const int linha = int(log.indexOf(QStringLiteral("NF-e %1 da empresa 1 não foi enviada: o Gerenciador e-Doc aberto é "
                                                         "da empresa 2.").arg(numero)));
        EXPECT_GE(linha, 0) << numero << ": " << log.join('|').toStdString();
        // The check before it does not stop the test, so the colour is asked only when the line
        // was found; -1 is no line.
        if (linha >= 0) EXPECT_EQ(d.RichProgresso->LineColor(linha), clRed);
      }
      EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("Processo Concluído"));
      EXPECT_EQ(d.lblEnviados->Caption(), QStringLiteral("Documentos Enviados: 5 / 11"));
      EXPECT_EQ(d.lblAutorizados->Caption(), QStringLiteral("Autorizados: 5"));
      Png(tela, "nativo_epec_outra_empresa");
      return mrOk;
    });
    ui::testing::click(*f.btnContingencia);
  });
  // Five calls for five documents: each goes on its own, and none of company 1's reaches the
  // authority.
  EXPECT_EQ(Servicos(antes), std::vector<std::string>(5, "NFeAutorizacao4"));
  for (const int id : nossas) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Coluna(id, "situacao"), "A");
    EXPECT_NE(Coluna(id, "numero_protocolo"), "<null>");
    EXPECT_NE(Coluna(id, "arquivo_nfe").find("<tpEmis>4</tpEmis>"), std::string::npos);
  }
  for (const int id : outras) EXPECT_EQ(Coluna(id, "situacao"), "P") << id;
}

// The slips after the run: company 2's 8192, charged by slip, already has its slip's
// digitable line, and the module's own remittance ("SM") takes the re-send, not a new slip.
TEST_F(EnvioNativoTest, AnEpecNFeWhoseSlipExistsHasItsSlipSentAgain) {
  const int id = Id(8192);
  const std::string nota = Coluna(id, "sequencial_nota");
  // The filled linha_digitavel marks the slip as already issued, which is what should turn the
  // step into a re-send.
  Exec("insert into tavro_nfe.nota_fiscal_boleto (id_nota_fiscal_boleto, sequencial_nota, parcela, data_vencimento, valor, "
       "linha_digitavel) values (819201, " + nota + ", 1, sysdate + 30, 1000, "
       "'34191.79001 01043.510047 91020.150008 1 96610000100000')");
  // Added only when missing, so the insert can be repeated without a duplicate key. The invoice
  // inserted next refers to it as its kind of charge.
  Exec("insert into tavro_fin.especie_cobranca (id_especie_cobranca, descricao, tipo) select 819202, 'CO', 'CO' from dual "
       "where not exists (select 1 from tavro_fin.especie_cobranca where id_especie_cobranca = 819202)");
  Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, id_nota_fiscal, id_especie_cobranca) "
       "values (819203, 2, 8192, " + std::to_string(id) + ", 819202)");
  // Filled by the fake slip generator. It is captured by reference, so it has to outlive the
  // registration made below.
  std::vector<int> operacoes;
  // Registers a factory: a new generator is made for each request, and all of them write into the
  // one vector, so the order and number of operations are kept whichever object gets them.
  RegistrarGeracaoBoletos([&operacoes] {
    struct G : IGeracaoBoletos {
      std::vector<int>* ops;
      explicit G(std::vector<int>* o) : ops(o) {}
      void Configurar(double, int, int) override {}
      // Records the operation asked for and reports success, so the slip step carries on as if the
      // slip had been handled.
      bool GerenciarGeracaoBoleto(int op, bool, bool, bool) override {
        ops->push_back(op);
        return true;
      }
      bool ImprimeBoletoGerado(double, bool) override { return true; }
      bool VisualizarDuplicatas() override { return false; }
    };
    return std::make_unique<G>(&operacoes);
  });
  Envio(Id(8201), [&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.tipoRemessaContaPadrao(), "SM");
    ui::testing::ModalScript::push("F_eDocContingenciaEPEC", [&](TForm& tela) -> TModalResult {
      auto& d = static_cast<TF_eDocContingenciaEPEC&>(tela);
      // No row is ticked or unticked here: the run takes the list as it opens.
      ui::testing::click(*d.B_Grava);
      return mrOk;
    });
    ui::testing::click(*f.btnContingencia);
  });
  // The registration outlives this test, and the factory holds a reference to a local vector, so
  // it is taken back before the test returns.
  RegistrarGeracaoBoletos(nullptr);
  EXPECT_EQ(Coluna(id, "situacao"), "A");
  // The exact list matters: a new slip, or a second operation for another document of the same
  // run, would appear as a further entry.
  EXPECT_EQ(operacoes, std::vector<int>{1}) << "1 is the re-send";
}

// A sale whose exit invoice has no receivable title, with the module's own slips ("SM"): the
// slip form finds nothing to issue, says so in its own box and ends its run; the send is not
// failed by it: no red line, no abort out of the button, the NF-e authorised.
TEST_F(EnvioNativoTest, AnExitInvoiceWithoutTitlesEndsTheSlipStepWithoutFailingTheSend) {
  const int venda = Id(8204);
  // The invoice is tied to the NF-e but given no title, which is the state the slip step has to
  // cope with.
  Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, id_nota_fiscal, "
       "situacao) values (820401, 2, 8204, '1', " + std::to_string(venda) + ", 'N')");
  ui.expectBox("Não há boletos a serem impressos!", mrOk);
  Envio(venda, [&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.tipoRemessaContaPadrao(), "SM");
    // Catches just EAbort, the silent abort a button may raise; another exception still fails the
    // test by itself.
    bool abortou = false;
    try {
      f.btnEnvia->Click();
    } catch (const EAbort&) {
      abortou = true;
    }
    EXPECT_FALSE(abortou);
    EXPECT_EQ(Coluna(venda, "situacao"), "A") << Log(f);
    // Proves the slip step was entered. Without it the absence of red lines would also be met by a
    // step that never ran.
    const int inicio = Linha(f, "Iniciando geração e envio dos Boletos...");
    EXPECT_GE(inicio, 0) << Log(f);
    EXPECT_LT(Linha(f, "Falha no Envio dos Boletos!"), 0) << Log(f);
    // Looks from the slip step's first line to the end. The max covers a missing first line, whose
    // -1 is no valid index.
    for (int i = std::max(inicio, 0); i < f.RichProgresso->Lines()->Count(); ++i)
      EXPECT_NE(f.RichProgresso->LineColor(i), clRed) << f.RichProgresso->Lines()->Strings(i).toStdString();
    EXPECT_TRUE(f.btnEnvia->Enabled());
  });
  EXPECT_TRUE(ui.script().pending().isEmpty());
}

// ---------------------------------------------------------------- e-mail

TEST_F(EnvioNativoTest, EmailAgainGoesToEachInvoicingAddressWithTheXmlAndThePdf) {
  const int id = Id(8204);
  const std::string cliente = Coluna(id, "id_entidade_dest");
  Envio(id, [&](TF_eDoc_Nativo& f) {
    f.btnEnvia->Click();
    ASSERT_EQ(Coluna(id, "situacao"), "A") << Log(f);
    // Added after the first send, so that one went just to the address already there. This second
    // invoicing address must now get the message too, while the purchasing one below, of type CO,
    // must not.
    Exec("insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (99001, " + cliente +
         ", 'FA', 'fiscal@superdourados.com.br')");
    Exec("insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (99002, " + cliente +
         ", 'CO', 'compras@superdourados.com.br')");
    const size_t antes = smtp->Mensagens().size();
    ui.expectBox("Deseja reenviar o email da nota Fiscal eletrônica?", mrYes);
    f.btnReenvia->Click();
    const auto m = smtp->Mensagens();
    // Two more messages, one per invoicing address, and none for the CO address.
    ASSERT_EQ(m.size(), antes + 2) << Log(f);
    std::vector<std::string> para;
    for (size_t i = antes; i < m.size(); ++i) {
      para.push_back(m[i].para.at(0));
      EXPECT_NE(m[i].dados.find("Subject: =?UTF-8?B?"), std::string::npos);
      const auto partes = Partes(m[i].dados);
      // Text, PDF and XML, in that order; the checks below go by position, so the count is
      // asserted first.
      ASSERT_EQ(partes.size(), 3u);
      EXPECT_EQ(QString::fromUtf8(partes[0].second), "Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
      EXPECT_EQ(partes[1].first, "application/pdf");
      // Loading the attachment shows that it is a readable PDF and not just named as one. Poppler
      // does not copy the raw data, so the part has to live longer than the document, which the
      // order of declaration ensures.
      std::unique_ptr<poppler::document> pdf(
          poppler::document::load_from_raw_data(partes[1].second.constData(), int(partes[1].second.size())));
      ASSERT_TRUE(pdf);
      EXPECT_GE(pdf->pages(), 1);
      EXPECT_EQ(partes[2].first, "application/xml");
      EXPECT_TRUE(partes[2].second.contains("<nfeProc"));
    }
    // The address inserted last is expected first: the order is alphabetical, not that of
    // insertion.
    EXPECT_EQ(para, (std::vector<std::string>{"fiscal@superdourados.com.br", "nfe@superdourados.com.br"}));
    const int enviado = Linha(f, "! Nota: 8204 ! Destinatário :SUPERMERCADO DOURADOS LTDA");
    ASSERT_GE(enviado, 0) << Log(f);
    EXPECT_EQ(f.RichProgresso->LineColor(enviado), clGreen);

    // A refused login: the red line, and the operation still ends with the buttons back.
    smtp->RecusarLogin(true);
    f.RichProgresso->Lines()->Clear();
    ui.expectBox("Deseja reenviar o email da nota Fiscal eletrônica?", mrYes);
    f.btnReenvia->Click();
    const QStringList linhas = f.RichProgresso->Lines()->ToQStringList();
    // A search by regular expression in a QStringList has to match the entire line, hence the .*
    // at both ends.
    const int recusa = int(linhas.indexOf(QRegularExpression(".*recusou o usuário ou a senha.*")));
    ASSERT_GE(recusa, 0) << Log(f);
    EXPECT_EQ(f.RichProgresso->LineColor(recusa), clRed);
    EXPECT_TRUE(f.btnEnvia->Enabled());
    // Still the count from before the refusal: no message came through without a login.
    EXPECT_EQ(smtp->Mensagens().size(), antes + 2);

    // No invoicing address: one red line naming the recipient and the document.
    Exec("delete from tavro_ven.entidade_email where tipo_mail = 'FA' and id_entidade = " + cliente);
    f.RichProgresso->Lines()->Clear();
    ui.expectBox("Deseja reenviar o email da nota Fiscal eletrônica?", mrYes);
    f.btnReenvia->Click();
    // The server still refuses logins at this point, yet the line expected is the one about the
    // missing address.
    const int sem = Linha(f, "Não  existe email cadastrado para destinatário: SUPERMERCADO DOURADOS LTDA, nota :8204");
    ASSERT_GE(sem, 0) << Log(f);
    EXPECT_EQ(f.RichProgresso->LineColor(sem), clRed);

    // The password went only inside TLS: never in the clear, a message or the log.
    EXPECT_EQ(smtp->TextoAberto().find(kSenhaSmtp), std::string::npos);
    for (const auto& x : smtp->Mensagens()) EXPECT_EQ(x.dados.find(kSenhaSmtp), std::string::npos);
    EXPECT_EQ(Log(f).find(kSenhaSmtp), std::string::npos);
    // The component keeps no password once the operation has ended.
    EXPECT_TRUE(f.spdNFe->EmailSettings.Senha.isEmpty());
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// Of the three documents 9001 is authorised, so the first box names just 4712 and 4713, the denied
// one and the one still in D. Both checks end in EAbort after their box, which stops the operation
// that called them; an empty selection has a box of its own.
TEST_F(EnvioNativoTest, EmailAndExportChecksListTheDocumentsOutOfAOrC) {
  Nota(9002, "G", 4712);
  Nota(9003, "D", 4713);
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Para a(s) nota(s) 4712,4713 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail "
                 "de notas fiscais Autorizadas ou Canceladas! ",
                 mrOk);
    EXPECT_THROW(f.verificaSelecaoReenviarEmail(Seleciona(f, {9001, 9002, 9003}), false), EAbort);
    f.verificaSelecaoReenviarEmail(Seleciona(f, {9002}), true);  // after a send: no check
    ui.expectBox("A(s) nota(s) 4712 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas fiscais "
                 "Autorizadas ou Canceladas! ",
                 mrOk);
    EXPECT_THROW(f.verificaSelecaoExportaXml(Seleciona(f, {9002})), EAbort);
    ui.expectBox("Atenção! Selecione uma nota para prosseguir! ", mrOk);
    EXPECT_THROW(f.verificaSelecaoExportaXml(Seleciona(f, {})), EAbort);
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// ---------------------------------------------------------------- export

TEST_F(EnvioNativoTest, ExportWritesTheStoredXmlNamedByTheKeysDigits) {
  QTemporaryDir destino;
  Exec("update tavro_nfe.nota_fiscal set arquivo_nfe = '<nfeProc versao=\"4.00\">autorizada</nfeProc>' where id_nota_fiscal = 9001");
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
    // The second box stands for the folder choice and hands back the path, so the two have to be
    // scripted in the order the button opens them.
    ui.expectBox("Selecione a pasta dos arquivos XML", mrOk, destino.path());
    f.btnExporta->Click();
    QFile x(QDir(destino.path()).filePath("3525011234567800019555001000004711100047110.xml"));
    ASSERT_TRUE(x.open(QIODevice::ReadOnly)) << Log(f);
    // Compared as a whole: the export writes the stored text as it is, without reformatting it or
    // adding a header.
    EXPECT_EQ(x.readAll(), "<nfeProc versao=\"4.00\">autorizada</nfeProc>");
    const int ok = Linha(f, "Xml gerado com Sucesso no caminho: " + destino.path());
    ASSERT_GE(ok, 0) << Log(f);
    EXPECT_EQ(f.RichProgresso->LineColor(ok), clGreen);

    // A key that is not one stays inside the folder.
    Exec("update tavro_nfe.nota_fiscal set chave_acesso = '../../x3525' where id_nota_fiscal = 9001");
    // The file name keeps only the digits of the key: "../../x3525" loses dots, slashes and letter
    // and becomes 3525.xml, so it cannot lead out of the chosen folder.
    f.recuperarXML("../../x3525", destino.path(), 9001);
    EXPECT_TRUE(QFile::exists(QDir(destino.path()).filePath("3525.xml")));
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// ---------------------------------------------------------------- billing date and status answer

TEST_F(EnvioNativoTest, BillingDateOfTheShippingListStopsSendAndResolve) {
  // The billing date is 10/12/2026 throughout; what varies is its state and the exit date of the
  // note. The date must have been opened and not closed, and the exit must fall on that same day:
  // the 9th and the 11th are refused with different messages, and the 10th passes.
  const struct {
    const char* nome;
    const char* situacao;  // nullptr: no row
    const char* saida;
    const char* mensagem;  // nullptr: passes
  } casos[] = {
      {"no row", nullptr, "10/12/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
      {"planned", "P", "10/12/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
      {"closed", "F", "10/12/2026", "Operação não permitida! A Data de Faturamento escolhida está Fechada! "},
      {"earlier exit", "A", "09/12/2026",
       "Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na tela principal! (Data "
       "Saída Nota: 09/12/2026 Data de Faturamento: 10/12/2026)"},
      {"later exit", "A", "11/12/2026", "A Data Movimento 11/12/2026 maior que a Data do Faturamento 10/12/2026"},
      {"same day", "A", "10/12/2026", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Leaves at most the row of the current case, so the state of an earlier one cannot answer for
    // it.
    Exec("delete from tavro_fis.controle_data_faturamento");
    if (c.situacao)
      Exec(std::string("insert into tavro_fis.controle_data_faturamento values (2, to_date('10/12/2026', 'dd/mm/yyyy'), '") +
           c.situacao + "')");
    if (c.mensagem) {
      ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
      EXPECT_THROW(TF_eDoc_Nativo::validarDataFaturamento("10/12/2026", c.saida, 2), EAbort);
    } else {
      EXPECT_NO_THROW(TF_eDoc_Nativo::validarDataFaturamento("10/12/2026", c.saida, 2));
    }
  }
  // The buttons of the shipping list check every NF-e in the normal mode before they act.
  Exec("delete from tavro_fis.controle_data_faturamento");
  Exec("delete from tavro.clausula_in where chave = 14");
  // Key 14 carries the selected shipping list, here number 2, as key 1 carries the selected NF-e.
  // Q_Romaneio has to be reopened below to see it.
  Exec("insert into tavro.clausula_in (chave, numero) values (14, 2)");
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    f.parametroControleDataFaturamento(1, "10/12/2026", 2);
    f.Q_Romaneio->Close();
    f.Q_Romaneio->Open();
    ASSERT_FALSE(f.Q_Romaneio->IsEmpty());
    const size_t antes = sefaz->Chamadas().size();
    // No row exists for the date any more, so both buttons meet the "not opened" box. Each has to
    // be enabled again even though the click ends in an exception; otherwise the user could not
    // try again.
    for (TButton* b : {f.btnEnvia, f.btnResolve}) {
      ui.expectBox("Operação não permitida! A Data de Faturamento escolhida não foi aberta! ", mrOk);
      EXPECT_THROW(b->Click(), EAbort);
      EXPECT_TRUE(b->Enabled());
    }
    EXPECT_TRUE(Servicos(antes).empty());
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

// A process without control refuses to send or resolve before anything changes.
TEST_F(EnvioNativoTest, WithoutControlSendAndResolveRefuse) {
  // The flag is set on the open form, and document 9001 is already authorised, so the refusal has
  // to come from the flag's own check, with its own text, ahead of any check on the state.
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    f.FSemControle = true;
    const size_t antes = sefaz->Chamadas().size();
    const std::pair<TButton*, const char*> casos[] = {
        {f.btnEnvia, "Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle."},
        {f.btnResolve, "Atenção! \"Não poder ser efetuado o Evento de Resolver\"! Processo sem Controle."}};
    for (const auto& [botao, texto] : casos) {
      ui.expectBox(QString::fromUtf8(texto), mrOk);
      EXPECT_THROW(botao->Click(), EAbort);
      EXPECT_TRUE(botao->Enabled());
    }
    EXPECT_TRUE(Servicos(antes).empty());
    EXPECT_EQ(Coluna(9001, "situacao"), "A");
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
}

TEST_F(EnvioNativoTest, DocumentServerStatusAnswerFillsTheLabelsAndTheMode) {
  // Values end at a bar, a semicolon or the line's end. "MODOATUAL=SVCAN;" gives SVCAN, the third
  // entry of the combo, and shows the reason box because it is a contingency mode. "NORMAL=108
  // |Serviço paralisado;[Estatística]" gives only the text between bar and semicolon: the code is
  // dropped, and so is the section title that follows on the same line.
  Gerencia(9001, [&](TF_eDoc_Nativo& f) {
    const QString modo = f.validarStatus(
        "[Status]\r\nAMBIENTE=Homologação|\r\nMODOATUAL=SVCAN;\r\nSCAN=107 |Serviço em operação\r\n"
        "NORMAL=108 |Serviço paralisado;[Estatística]\r\nTempo=1");
    EXPECT_EQ(modo, "SVCAN");
    EXPECT_EQ(f.lblAmbiente->Caption(), "Homologação");
    EXPECT_EQ(f.comboModo->ItemIndex(), 2);
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
    EXPECT_EQ(f.lblScan->Caption(), "Serviço em operação");
    EXPECT_EQ(f.lblSefaz->Caption(), "Serviço paralisado");
  });
}

}  // namespace
