// The correction letters of the demo's components company (2): the event signed and sent to the
// fake authority, the row with its XML and protocol, the PDF and the XML mailed through the
// SMTP fake to every address of the recipient.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "FakeSmtp.h"
#include "module/edoc_components/NativoFixture.h"
#include "module/edoc_control/U_CartaCorrecaoEletronica.h"
#include "module/edoc_control/U_CartaCorrecaoEletronicaComponente.h"
#include "module/edoc_control/U_CartaCorrecaoEletronicaDetalhe.h"
#include "module/edoc_control/U_CartaCorrecaoEletronicaImpressao.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/files/Shell.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/CartaCorrecaoPdf.h"

namespace {

using ui::testing::ModalScript;

// The tests also search the mails for this text, to make sure the password does not end up in a
// message.
const char* const kSenhaSmtp = "demo-smtp";

// Made on first use and then shared by the tests of the process, as generating keys takes time.
// `dir` is declared before `p` because its path is needed there, and the folder stays until the
// process ends.
const fakesefaz::Pki& PkiCartas() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("cce-A1#2"));
  return p;
}

// The mail server gets its own authority and folder. SetUp makes its root the chain for mail,
// apart from the certificates used with the fake tax authority.
const fakesefaz::Pki& PkiSmtpCartas() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("smtp"));
  return p;
}

// Runs the letters of company 2 against two fakes: the authority, which comes with the base
// fixture, and the SMTP server added here. Unlike the document server's road, a letter that is
// refused still leaves a row.
class CartaComponenteTest : public nativotest::NativoBase {
protected:
  std::unique_ptr<fakesmtp::Servidor> smtp;
  int id = 0;
  std::string chave, ultimoLog;  // the detail's log of the last letter

  const fakesefaz::Pki& Certificados() const override { return PkiCartas(); }
  void SetUp() override {
    PkiSmtpCartas();
    NativoBase::SetUp();
    smtp = std::make_unique<fakesmtp::Servidor>(PkiSmtpCartas().servidorCert.toStdString(),
                                                PkiSmtpCartas().servidorChave.toStdString());
    cadeiaEmail = PkiSmtpCartas().ca;
    Configuracao(2);
    smtp->Credenciais("nfe@componentes.demo.com.br", kSenhaSmtp);
    // Possible only once the fake exists, since its port is not known before. Only the port is
    // replaced; the other mail settings stay as they were set up.
    Exec("update tavro_nfe.parametros set porta_smtp = " + std::to_string(smtp->Porta()) + " where codigo_empresa = 2");
    id = int(Scalar("select min(n.id_nota_fiscal) from tavro_nfe.nota_fiscal n, tavro_mat.nota_entrada ne "
                    "where ne.id_nota_fiscal = n.id_nota_fiscal and n.codigo_empresa = 2 and n.numero_documento = 6103")
                 .asInt());
    chave = Scalar("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)).asText();
    // The NF-e's letters go to the state its key names, whatever the company's state is now.
    Exec("update tavro_nfe.nota_fiscal set uf = " + chave.substr(0, 2) + " where id_nota_fiscal = " + std::to_string(id));
    ConhecerAutorizadas();
  }
  // The mail fake is dropped last, so it is still there while the base fixture closes down.
  void TearDown() override {
    NativoBase::TearDown();
    smtp.reset();
  }
  // `expr` may be any SQL expression, as in count(*), and is read for one letter picked by its
  // sequence. Null comes back as a visible marker, which a failed comparison then prints.
  std::string Coluna(const std::string& expr, int seq) {
    const auto v = Scalar("select " + expr + " from tavro_nfe.nota_fiscal_cce where id_nota_fiscal = " + std::to_string(id) +
                          " and sequencial_evento = " + std::to_string(seq));
    return v.isNull() ? std::string("<null>") : v.asText();
  }
  // The list of the NF-e, "Novo" with the text, OK; `depois` looks at the list afterwards.
  void NovaCarta(const QString& texto, std::function<void(TF_CartaCorrecaoEletronica&)> depois = {}) {
    // The scripts are queued first, because gerenciarCCE returns only after the list and the
    // dialog above it have closed.
    ListaComNovaCarta(texto, depois);
    std::unique_ptr<TF_CartaCorrecaoEletronica> l = CriarListaCCeComponentes(Application);
    short qtde = 0;
    l->gerenciarCCE(id, qtde);
  }
  // The components list, when it shows, takes a new letter with `texto`.
  void ListaComNovaCarta(const QString& texto, std::function<void(TF_CartaCorrecaoEletronica&)> depois = {}) {
    // `texto` and `depois` are copied into the script on purpose: it runs after this function has
    // returned, when references to its parameters would no longer be valid. Another parameter used
    // inside would have to be copied in the same way.
    ModalScript::push("F_CartaCorrecaoEletronicaComponente", [&, texto, depois](TForm& f) {
      auto& l = static_cast<TF_CartaCorrecaoEletronica&>(f);
      ModalScript::push("F_CartaCorrecaoEletronicaDetalhe", [this, texto](TForm& d) {
        auto& det = static_cast<TF_CartaCorrecaoEletronicaDetalhe&>(d);
        ui::testing::typeInto(*det.cxMemoTextoCorrecao, texto);
        ui::testing::click(*det.B_Grava);
        // Read before the dialog closes, so that later checks can print the log and show why a
        // send went wrong.
        ultimoLog = det.logProgresso->Lines()->ToQStringList().join(u'|').toStdString();
        return mrCancel;
      });
      ui::testing::click(*l.B_Novo);
      if (depois) depois(l);
      return mrOk;
    });
  }
};

TEST_F(CartaComponenteTest, TheLetterGoesToTheAuthorityIsStoredWithItsXmlAndMailedWithPdfAndXml) {
  ASSERT_GT(id, 0);
  // Scripts the authority's answers by service, one for each request. The consultation must say
  // 100 before the event is sent.
  sefaz->Roteiro("NFeConsultaProtocolo4", {"100"});
  ui.expectBox(QString::fromUtf8("Carta de Correção enviada com sucesso! "), mrOk);
  std::vector<QString> abertos;
  // Keeps only the arguments of each command. The lambda refers to the local vector, so the former
  // runner is put back before the test goes on to its checks.
  const ShellRunner antes = SetShellRunner([&](const QString&, const QStringList& args) {
    abertos.push_back(args.join(u' '));
    return true;
  });
  ui.expectBox(QString::fromUtf8("Documento impresso na impressora padrão!"), mrOk);
  NovaCarta(QStringLiteral("Onde se le placa ABC1234 leia-se placa HQX4821"), [&](TF_CartaCorrecaoEletronica& l) {
    ui::testing::click(*l.B_Filtro);
    // The print dialog of a company outside the document server prints the component's PDF.
    ModalScript::push("F_CartaCorrecaoEletronicaImpressao", [&](TForm& f) {
      auto& p = static_cast<TF_CartaCorrecaoEletronicaImpressao&>(f);
      EXPECT_FALSE(p.GroupBox1->Enabled());
      Png(f, "cce-impressao-componentes");
      ui::testing::click(*p.B_Print);
      return mrOk;
    });
    // The dialog is made here by hand, so the company has to be set before it is shown; company 2
    // is what turns off the group for printing on the server.
    std::unique_ptr<TF_CartaCorrecaoEletronicaImpressao> impressao(new TF_CartaCorrecaoEletronicaImpressao(Application));
    impressao->vEmpresa = 2;
    impressao->ShowModal();
  });
  SetShellRunner(antes);

  // The event checked by the authority and registered.
  bool evento = false;
  for (const auto& c : sefaz->Chamadas())
    if (c.servico == "NFeRecepcaoEvento4") {
      evento = true;
      EXPECT_EQ(c.esquema, "");
      EXPECT_EQ(c.resposta, "135");
      EXPECT_NE(c.corpo.find("<tpEvento>110110</tpEvento>"), std::string::npos);
      EXPECT_NE(c.corpo.find("<xCorrecao>Onde se le placa ABC1234 leia-se placa HQX4821</xCorrecao>"), std::string::npos);
    }
  // Without this flag the loop would pass when no event had been sent at all, as its checks run
  // only for calls it finds.
  EXPECT_TRUE(evento) << ultimoLog;
  EXPECT_NE(Coluna("numero_protocolo", 1), "<null>");
  const std::string xml = Coluna("xml", 1);
  EXPECT_NE(xml.find("<procEventoNFe"), std::string::npos);
  // Ties the two columns together: the protocol inside the stored XML must be the one written in
  // the row.
  EXPECT_NE(xml.find("<nProt>" + Coluna("numero_protocolo", 1) + "</nProt>"), std::string::npos);
  EXPECT_TRUE(QFile::exists(QDir(pasta.path()).filePath("xml/" + QString::fromStdString(chave) + "-cce.xml")));

  // One mail per address, each with the letter's PDF and XML.
  const auto m = smtp->Mensagens();
  ASSERT_EQ(m.size(), 3u);
  for (const auto& x : m) {
    EXPECT_NE(x.dados.find(chave + ".pdf"), std::string::npos);
    EXPECT_NE(x.dados.find(chave + ".xml"), std::string::npos);
    EXPECT_EQ(x.dados.find(kSenhaSmtp), std::string::npos);
  }
  // Each address gets a message of its own, so this one names a single recipient.
  EXPECT_EQ(m[2].para, std::vector<std::string>{"diretoria@serraazul.com.br"});
  EXPECT_NE(Coluna("data_ultimo_email", 1), "<null>");

  // The preview opened the letter's PDF; its page as the component lays it out.
  ASSERT_EQ(abertos.size(), 2u);
  EXPECT_TRUE(abertos[0].endsWith(QString::fromStdString(chave) + ".pdf"));
  // The print call comes second. Its path follows a "--", which by convention ends the options, so
  // a file name cannot be taken for one.
  EXPECT_TRUE(abertos[1].startsWith("-- ") && abertos[1].endsWith(QString::fromStdString(chave) + ".pdf")) << abertos[1].toStdString();
  // The page is built from the XML read back from the database, which shows that the stored text
  // is enough to make the PDF again.
  const rpt::Document doc = vendor::MontarCCe(QByteArray::fromStdString(xml));
  const QImage pagina = ui::testing::keep(rpt::RenderPageImage(doc, 0), QStringLiteral("cce-pdf-pagina"));
  EXPECT_FALSE(pagina.isNull());
}

TEST_F(CartaComponenteTest, ARejectedLetterIsStoredWithoutProtocolAndTheNextTakesTheNextSequence) {
  ASSERT_GT(id, 0);
  sefaz->Roteiro("NFeConsultaProtocolo4", {"100", "100"});
  // Only the first event is scripted to be refused. The second letter finds no scripted answer
  // left and is registered.
  sefaz->Roteiro("NFeRecepcaoEvento4", {"573"});
  ui.expectBox(QString::fromUtf8("Ocorreu um erro durante a transmissão da CCe.\rVerifique a mensagem destacada em vermelho "
                                 "no campo \"Progresso da Operação\" !"),
               mrOk);
  NovaCarta(QStringLiteral("Correcao da placa do veiculo transportador"));
  // On this road the row is written even though the event was refused, with protocol and XML left
  // null. That is why the next letter takes sequence 2.
  EXPECT_EQ(Coluna("count(*)", 1), "1") << ultimoLog;
  EXPECT_EQ(Coluna("numero_protocolo", 1), "<null>");
  EXPECT_EQ(Coluna("xml", 1), "<null>") << "no -cce.xml file: an empty XML";
  EXPECT_TRUE(smtp->Mensagens().empty());

  ui.expectBox(QString::fromUtf8("Carta de Correção enviada com sucesso! "), mrOk);
  NovaCarta(QStringLiteral("Correcao da placa do veiculo transportador"));
  EXPECT_NE(Coluna("numero_protocolo", 2), "<null>");
  // Overwritten at each event, so after the loop it holds the last one sent, the second letter's.
  std::string segundo;
  for (const auto& c : sefaz->Chamadas())
    if (c.servico == "NFeRecepcaoEvento4") segundo = c.corpo;
  EXPECT_NE(segundo.find("<nSeqEvento>2</nSeqEvento>"), std::string::npos);
}

// The authorised letter's file stays in the folder: a letter refused after it stores no XML.
TEST_F(CartaComponenteTest, ALetterRefusedAfterAnAuthorisedOneStoresNoXml) {
  ASSERT_GT(id, 0);
  sefaz->Roteiro("NFeConsultaProtocolo4", {"100", "100"});
  sefaz->Roteiro("NFeRecepcaoEvento4", {"135", "573"});
  ui.expectBox(QString::fromUtf8("Carta de Correção enviada com sucesso! "), mrOk);
  NovaCarta(QStringLiteral("Correcao da placa do veiculo transportador"));
  EXPECT_NE(Coluna("numero_protocolo", 1), "<null>");
  EXPECT_NE(Coluna("xml", 1).find("<nSeqEvento>1</nSeqEvento>"), std::string::npos) << Coluna("xml", 1);

  ui.expectBox(QString::fromUtf8("Ocorreu um erro durante a transmissão da CCe.\rVerifique a mensagem destacada em vermelho "
                                 "no campo \"Progresso da Operação\" !"),
               mrOk);
  NovaCarta(QStringLiteral("Correcao do peso liquido da carga"));
  EXPECT_EQ(Coluna("count(*)", 2), "1") << ultimoLog;
  EXPECT_EQ(Coluna("numero_protocolo", 2), "<null>");
  // The file's name holds the key and no sequence, so the first letter's file lies under the very
  // name the second would use. It must not be taken for the XML of the refused one.
  EXPECT_EQ(Coluna("xml", 2), "<null>");
}


TEST_F(CartaComponenteTest, TheBrowsesButtonSendsTheComponentsCompanysLetterToTheAuthority) {
  ASSERT_GT(id, 0);
  const int entrada =
      int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where id_nota_fiscal = " + std::to_string(id))
              .asInt());
  sefaz->Roteiro("NFeConsultaProtocolo4", {"100"});
  F_NotasEntrada = new TF_NotasEntrada(Application);
  // This fixture has no delete of its own for the browse, so the pointer frees it when the test
  // body ends, before TearDown.
  std::unique_ptr<TF_NotasEntrada> dono(F_NotasEntrada);
  TF_NotasEntrada& b = *F_NotasEntrada;
  b.Show();
  b.Combo_Empresa->SetKeyValue(2);
  b.AdrockDateTimeEdit1->SetText("01/01/2000");
  b.AdrockDateTimeEdit2->SetText("31/12/2099");
  b.b_executa->Click();
  ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", entrada));

  ui.expectBox(QString::fromUtf8("Carta de Correção enviada com sucesso! "), mrOk);
  bool componentes = false;
  // The scripts are queued before the button is clicked. The flag is captured by reference, which
  // works because the test body is still running when the list opens.
  ListaComNovaCarta(QStringLiteral("Onde se le lote 4471 leia-se lote 4417 do produto"), [&](TF_CartaCorrecaoEletronica& l) {
    componentes = true;  // the script is keyed by the components form's name
    EXPECT_EQ(l.MainTable->FieldByName("SEQUENCIAL_EVENTO")->AsInteger(), 1);
  });
  ui::testing::click(*b.btnCartaCorrecao);
  // Shows that the browse chose the components list for company 2; the document server's list has
  // another form name and would not have run this script.
  EXPECT_TRUE(componentes);
  EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("CCE")->AsInteger(), 1);

  std::string evento;
  for (const auto& c : sefaz->Chamadas())
    if (c.servico == "NFeRecepcaoEvento4") {
      EXPECT_EQ(c.resposta, "135");
      evento = c.corpo;
    }
  EXPECT_NE(evento.find("<xCorrecao>Onde se le lote 4471 leia-se lote 4417 do produto</xCorrecao>"), std::string::npos)
      << ultimoLog;
  EXPECT_NE(evento.find("<chNFe>" + chave + "</chNFe>"), std::string::npos);
  EXPECT_NE(Coluna("numero_protocolo", 1), "<null>");
  EXPECT_NE(Coluna("xml", 1).find("<procEventoNFe"), std::string::npos);
  EXPECT_EQ(smtp->Mensagens().size(), 3u);
}

}  // namespace
