// What stands beside a CT-e's send on the CT-e tab, as a user reaches it: the cancellation
// through its dialog and its refusals, the cargo-insurance registration with the insurer's
// fake, and the export and e-mail checks with the taker table.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/edoc_components/CTeFixture.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "support/FakeAverbacao.h"
#include "support/FakeEdocServer.h"
#include "support/FakeSoapXml.h"
#include "module/edoc_control/U_AverbacaoSeguro.h"
#include "platform/net/HttpClient.h"

namespace {

using ctetest::CTeNativoTest;
using tavrotest::RoteiroAverbacao;
using ui::testing::ModalScript;

// Adds an insurer fake and user-like steps to the CT-e fixture. The insurer is opt-in: a test that
// does not call Seguradora() leaves both pointers null, so it must not read seguradora.
class CTeSeguroTest : public CTeNativoTest {
protected:
  // The fake insurer is built over a reference to this server, so the server is declared first and
  // must outlive it; default destruction, in reverse order, keeps that too.
  std::unique_ptr<tavrotest::FakeEdocServer> peer;
  std::unique_ptr<tavrotest::FakeAverbacao> seguradora;

  // Call it before Autoriza() when the send itself is to register the insurance, because the form
  // reads the insurer's address from the row changed here.
  void Seguradora() {
    peer = std::make_unique<tavrotest::FakeEdocServer>();
    seguradora = std::make_unique<tavrotest::FakeAverbacao>(*peer, "averba-demo");
    Exec("update tavro_mat.integracao_api set url = '" + peer->Base() + "' where nome = 'AVERBACAO SEGURO ATM'");
    Sync();
  }
  // The insurer goes before the server it was built on, and the base fixture is taken down last,
  // once neither is left.
  void TearDown() override {
    seguradora.reset();
    peer.reset();
    CTeNativoTest::TearDown();
  }
  // 7301 sent and authorised.
  void Autoriza() {
    // ASSERT_EQ needs a function returning void and ends just this helper: a caller still runs its
    // next steps, with the failure already recorded.
    GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) { f.btnEnvia->Click(); });
    ASSERT_EQ(Cte(731001, "situacao"), "A");
  }
  // "Cancela" on the CT-e tab with every CT-e ticked, confirmed, the justification typed;
  // `aviso`, when given, the box that follows.
  void Cancela(TF_eDoc_Nativo& f, const QString& aviso = {}) {
    // The boxes and the dialog's script are queued before the click on btnCancela, since that
    // click runs the whole cancellation and each modal must find its answer waiting. The
    // confirmation comes first, then the optional notice.
    f.b_SelecionarTodos->Click();
    ui.expectBox("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
    if (!aviso.isEmpty()) ui.expectBox(aviso, mrOk);
    // The script is matched by the form's name, and the static_cast relies on that name belonging
    // to TF_eDocNFeCancelamento; change both together.
    ModalScript::push("F_eDocNFeCancelamento", [](TForm& form) {
      auto& d = static_cast<TF_eDocNFeCancelamento&>(form);
      ui::testing::typeInto(*d.MemoJustificativaCancelamento, QStringLiteral("Erro na digitacao do conhecimento"));
      ui::testing::click(*d.B_Sair);
      return mrOk;
    });
    ui::testing::click(*f.btnCancela);
  }
  // The column text is pasted into the select, so an expression works as well as a name: joining
  // numero_averbacao, a slash and situacao_averbacao reads 7320 as "0651310260007320/P" in one
  // call.
  QString Seguro(int id, const std::string& coluna) {
    return Texto("select " + coluna + " from tavro_fis.cte_seguro where responsavel_seguro = 4 and id_cte = " + std::to_string(id));
  }
};

// ---------------------------------------------------------------- cancellation

TEST_F(CTeSeguroTest, CancelaGivesCWithTheEventsXmlAndCancelsTheInsurance) {
  Seguradora();
  Autoriza();
  // The precondition for the rest: without a registration in A, the C checked at the end would not
  // prove that an insurance was cancelled.
  ASSERT_EQ(Seguro(731001, "situacao_averbacao"), "A");
  const QString chave = Chave(731001);
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    Cancela(f);
    EXPECT_TRUE(Log(f).join('\n').contains("Cancelamento Averbação com Sucesso!")) << Log(f).join('\n').toStdString();
  });
  EXPECT_EQ(Chamadas("CTeRecepcaoEventoV4"), 1);
  EXPECT_EQ(Cte(731001, "situacao"), "C");
  EXPECT_EQ(Cte(731001, "numero_protocolo_cancelamento").size(), 15);
  const QString xml = Cte(731001, "xml_cancelamento");
  EXPECT_TRUE(xml.contains("<procEventoCTe") && xml.contains(chave));
  EXPECT_EQ(Seguro(731001, "situacao_averbacao"), "C");
  EXPECT_FALSE(Seguro(731001, "xml_retorno_cancelamento").isEmpty());
  ASSERT_EQ(seguradora->Chamadas().size(), 2u) << "the registration, then its cancellation";
}

// 220: the authority's message is raised, the work rolled back, the CT-e left in processing.
TEST_F(CTeSeguroTest, CancelaRefusedWith220RollsBackAndLeavesTheCTeInP) {
  Autoriza();
  // Scripted after Autoriza(), so the CT-e is already authorised and the refusal meets the
  // cancellation event.
  sefaz->Roteiro("CTeRecepcaoEventoV4", {"220"});
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    Cancela(f, "Ocorreu um erro durante o cancelamento da CTe.\rVerifique a mensagem destacada em vermelho no campo "
               "\"Progresso\" !");
    const QStringList log = Log(f);
    // Guards the index below: with an empty log, size minus 1 would ask for the colour of line -1.
    // The last line must be red, and so must the line with the authority's own text.
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.size()) - 1), clRed);
    EXPECT_EQ(Cor(f, "Rejeicao: CT-e autorizado ha mais de 7 dias (168 horas)"), clRed) << log.join('\n').toStdString();
  });
  // The CT-e was A before the attempt, so this P outlives the rollback, while the protocol, the
  // XML and the typed justification checked next do not.
  EXPECT_EQ(Cte(731001, "situacao"), "P");
  EXPECT_TRUE(Cte(731001, "numero_protocolo_cancelamento").isEmpty());
  EXPECT_TRUE(Cte(731001, "xml_cancelamento").isEmpty());
  EXPECT_TRUE(Cte(731001, "justificativa_cancelamento").isEmpty());
}

// A CT-e whose receivable title was received is refused, nothing sent.
TEST_F(CTeSeguroTest, CancelaRefusesACTeWhoseTitleWasReceived) {
  Autoriza();
  // Any title with a received amount above 0 will do; min makes the choice repeatable and returns
  // one row even when there is none, which the assertion below then catches before the insert is
  // built from it.
  const QString titulo = Texto("select min(sequencial_titulo_receber) from tavro_fin.titulo_receber "
                               "where tavro_fin.pkg_titulo_receber.valor_recebido_todos(sequencial_titulo_receber) > 0");
  ASSERT_FALSE(titulo.isEmpty()) << "the demo has received titles";
  Exec("insert into tavro_fis.cte_titulo_receber (id_cte_titulo_receber, id_cte, sequencial_titulo_receber) values (731001, 731001, " +
       titulo.toStdString() + ")");
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    Cancela(f, "Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele a baixa do "
               "Titulo se quiser continuar o Cancelamento!");
  });
  // No event reached the authority and the CT-e is still A, unlike the P left by a 220, so this
  // refusal comes before the send.
  EXPECT_EQ(Chamadas("CTeRecepcaoEventoV4"), 0);
  EXPECT_EQ(Cte(731001, "situacao"), "A");
}

// ---------------------------------------------------------------- insurance

// "001" is logged and nothing stored; another error stores P and logs the row's number.
TEST_F(CTeSeguroTest, InsurerErrorsAreLoggedAndOnly001StoresNothing) {
  Seguradora();
  seguradora->Roteiro({RoteiroAverbacao::Modo::Erro, "001", "Documento nao encontrado na base"});
  // State, number and XML length are joined into one string, so a single comparison before and
  // after the send shows a change in any of them.
  const std::string linha = "situacao_averbacao || '/' || numero_averbacao || '/' || length(xml_retorno_averbacao)";
  const QString antes = Seguro(731001, linha);
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    f.btnEnvia->Click();
    // This text hides the outer linha inside the lambda; the outer one, the column expression, is
    // used again after the form closes.
    const QString linha = "Averbação Seguro. CTe 7301. Erro: 001 | Documento nao encontrado na base";
    EXPECT_EQ(Cor(f, linha), clRed) << Log(f).join('\n').toStdString();
  });
  EXPECT_EQ(Seguro(731001, linha), antes) << "nothing stored";
  // The first error came through the send; this one comes through the manual button, so both ways
  // into the registration are covered on the same CT-e.
  seguradora->Roteiro({RoteiroAverbacao::Modo::Erro, "900", "Valor da mercadoria acima do limite da apólice"});
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    f.btnAverbarSeguroManual->Click();
    EXPECT_EQ(Log(f).first(), "Iniciando processo de Averbação Seguro CTe...");
    EXPECT_EQ(Cor(f, "Averbação Seguro. CTe 7301. Erro: 900 | Valor da mercadoria acima do limite da apólice"), clRed)
        << Log(f).join('\n').toStdString();
  });
  EXPECT_EQ(Seguro(731001, "situacao_averbacao"), "P");
  // The row must not carry the text of the earlier 001 answer either.
  EXPECT_FALSE(Seguro(731001, "xml_retorno_averbacao").contains("Documento nao encontrado")) << "only the state";
}

// 7320, authorised and registered once, lost its XML: the run from the CT-e tab says so in red,
// sends the insurer nothing and keeps its registration number.
TEST_F(CTeSeguroTest, ACTeWithoutItsXmlIsNotSentAndKeepsItsRegistration) {
  Seguradora();
  ASSERT_TRUE(Cte(731020, "arquivo_cte").isEmpty()) << "the demo's CT-e without XML";
  const QString antes = Seguro(731020, "numero_averbacao || '/' || situacao_averbacao");
  // Fixes the demo's starting point: a registration number already present with the state P, so
  // the run has something it could overwrite.
  ASSERT_EQ(antes, "0651310260007320/P");
  GerenciaCTe({731020}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    f.btnAverbarSeguroManual->Click();
    EXPECT_EQ(Cor(f, "Averbação Seguro. CTe 7320. Erro: CTe sem o XML autorizado: nada foi enviado à seguradora."), clRed)
        << Log(f).join('\n').toStdString();
  });
  // In the 44-digit access key the state, year and month, CNPJ, model and series take 2+4+14+2+3 =
  // 25 digits, so the nine from index 25 are the document number, 000007320 for CT-e 7320.
  for (const auto& ch : seguradora->Chamadas()) EXPECT_NE(ch.chave.substr(25, 9), "000007320") << "nothing posted for it";
  EXPECT_EQ(Seguro(731020, "numero_averbacao || '/' || situacao_averbacao"), antes);
}

// The insurer refuses a request without a CT-e or MDF-e document with its own error.
TEST_F(CTeSeguroTest, TheInsurerRefusesARequestWithoutADocument) {
  Seguradora();
  // Three ways of having no usable document: an empty text, a well-formed document of another kind
  // and plain text that is not XML.
  for (const char* xml : {"", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", "texto"}) {
    SCOPED_TRACE(xml);
    net::HttpClient http;
    // The envelope is written by hand to reach the fake without the form. The document is escaped
    // because it travels as text inside xmlCTe, not as child elements.
    const std::string corpo =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body><NS1:averbaCTe20 xmlns:NS1=\"urn:ATMWebSvr\"><usuario>tavro.transportes</usuario><senha>averba-demo</senha>"
        "<codatm>ATM0731</codatm><xmlCTe>" + tavrotest::soapxml::Escapar(xml) + "</xmlCTe></NS1:averbaCTe20></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    http.setHeaders({"SOAPAction: \"urn:ATMWebSvr#averbaCTe20\""});
    const auto r = http.post(seguradora->Endereco(), corpo, "text/xml; charset=ISO-8859-1");
    // The first section keeps what follows the opening return tag, the second cuts at its closing
    // tag, and the replacements turn the escaped angle brackets back into XML for the reader. If
    // the opening tag is absent the reader gets an empty text.
    const TXMLAverbacao lido = LerRetornoAverbacao(QString::fromStdString(r.body).section(QStringLiteral("<return xsi:type=\"xsd:string\">"), 1)
                                                       .section(QStringLiteral("</return>"), 0, 0)
                                                       .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                                                       .replace(QStringLiteral("&gt;"), QStringLiteral(">")));
    EXPECT_EQ(lido.tipoRetorno, TTipoRetorno::trErroAverbacao) << r.body;
    EXPECT_EQ(lido.CodigoErro.toStdString(), tavrotest::kCodigoSemDocumento);
  }
}

// The cancelled 7311 waits for its registration's cancellation: issued 3 days ago, retried by
// an insurer that allows 5 days, not by one that allows 2; the selection is then the pending.
TEST_F(CTeSeguroTest, PendingCancellationsAreRetriedWithinTheInsurersDays) {
  Seguradora();
  // Three days lies between the two limits tried below: 3 exceeds 2, so nothing is sent, and is
  // within 5, so one call goes out.
  Exec("update tavro_fis.cte set data_emissao = trunc(sysdate) - 3 where id_cte = 731011");
  // Nothing of the user's ticked: only the pending cancellations go.
  for (const auto& [dias, espera] : {std::pair{2, 0}, std::pair{5, 1}}) {
    SCOPED_TRACE(dias);
    Exec("update tavro_fis.seguradora set numero_dia_envio = " + std::to_string(dias) + " where id_seguradora = 731001");
    // The same insurer serves both rounds, so each counts the difference. The round with 5 days
    // comes last because its success moves the registration to C.
    const size_t antes = seguradora->Chamadas().size();
    GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
      f.b_InverterSelecao->Click();
      f.btnAverbarSeguroManual->Click();
    });
    EXPECT_EQ(seguradora->Chamadas().size() - antes, size_t(espera));
  }
  EXPECT_EQ(Seguro(731011, "situacao_averbacao"), "C");
  // The form was opened on 731001, yet the stored selection holds 731011 alone: the pending
  // cancellation replaced it.
  EXPECT_EQ(Texto("select listagg(numero, ',') within group (order by numero) from tavro.clausula_in where chave = 1"),
            "731011");
}

TEST_F(CTeSeguroTest, ACompanyWithoutTheWebServiceLogsNothing) {
  Seguradora();
  Autoriza();
  // Switched off after Autoriza(), and for every insurer since there is no where clause; the call
  // count is taken afterwards, so whatever the send registered is not counted.
  Exec("update tavro_fis.seguradora set utiliza_web_service = 0");
  const size_t antes = seguradora->Chamadas().size();
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    f.btnAverbarSeguroManual->Click();
    // The whole log is compared, so any line beyond the opening one, even an error, fails the
    // test.
    EXPECT_EQ(Log(f), QStringList{"Iniciando processo de Averbação Seguro CTe..."});
  });
  EXPECT_EQ(seguradora->Chamadas().size(), antes);
}

// ---------------------------------------------------------------- export and e-mail

TEST_F(CTeSeguroTest, ExportAndEmailChecksListTheNumbersTheyRefuse) {
  Autoriza();
  // Counted after the authorisation, so a mail sent along with it does not disturb the final
  // comparison.
  const size_t mensagens = smtp->Mensagens().size();
  GerenciaCTe({731001, 731004, 731005}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    // All three are ticked but 7301 is authorised, so the message names just 7304 and 7305. The
    // box text is given in full, including its trailing space.
    ui.expectBox("A(s) CTe(s) 7304,7305 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes "
                 "Autorizadas ou Canceladas! ",
                 mrOk);
    ui::testing::click(*f.btnExporta);
    ui.expectBox("Para a(s) cte(s) 7304,7305 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail "
                 "de CTes Autorizadas ou Canceladas! ",
                 mrOk);
    ui::testing::click(*f.btnReenvia);
  });
  EXPECT_EQ(smtp->Mensagens().size(), mensagens) << "nothing mailed";
}

// The CT-e context comes before the NFS-e tab: with both tabs visible and the NFS-e showing, the
// CT-e's question is asked.
TEST_F(CTeSeguroTest, TheCTeEmailComesBeforeTheNFSeTab) {
  Autoriza();
  const std::size_t antes = smtp->Mensagens().size();
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    f.TabSheetNFSe->SetTabVisible(true);
    f.PageControl1->SetActivePage(f.TabSheetNFSe);
    // Answering no is enough: the wording of the question shows which context was chosen, and no
    // mail may follow.
    ui.expectBox("Deseja reenviar o email da CTe?", mrNo);
    ui::testing::click(*f.btnReenvia);
  });
  EXPECT_EQ(smtp->Mensagens().size(), antes);
}

// "Reenvia Email" by the taker's role: 4 mails the other taker, 7 names nobody in red.
TEST_F(CTeSeguroTest, ReenviaMailsTheTakerOfTheRole) {
  Autoriza();
  const std::size_t antes = smtp->Mensagens().size();
  // Borrowing the taker of 731003 gives 7301 a recipient whose address can be looked up separately
  // below.
  Exec("update tavro_fis.cte set tomador_papel = 4, id_tomador = (select id_tomador from tavro_fis.cte where id_cte = 731003) "
       "where id_cte = 731001");
  const std::string outro =
      Texto("select min(e.email) from tavro_ven.entidade_email e, tavro_fis.cte c where c.id_cte = 731003 "
            "and e.id_entidade = c.id_tomador and e.tipo_mail = 'FA'")
          .toStdString();
  ASSERT_FALSE(outro.empty());
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    ui.expectBox("Deseja reenviar o email da CTe?", mrYes);
    ui::testing::click(*f.btnReenvia);
    EXPECT_EQ(Cor(f, "! CTe: 7301 ! Destinatário :MARCOS ANTONIO FERREIRA"), clGreen) << Log(f).join('\n').toStdString();
  });
  auto m = smtp->Mensagens();
  // Fatal on purpose: back() on an empty list would be undefined, and the recipient check needs
  // the newest mail to be this one.
  ASSERT_EQ(m.size(), antes + 1);
  EXPECT_EQ(m.back().para, std::vector<std::string>{outro});
  EXPECT_NE(m.back().dados.find("application/pdf"), std::string::npos);

  // id_tomador keeps the value set above, yet the name in the expected line is empty: the
  // recipient follows the role, not merely the stored id.
  Exec("update tavro_fis.cte set tomador_papel = 7 where id_cte = 731001");
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    ui.expectBox("Deseja reenviar o email da CTe?", mrYes);
    ui::testing::click(*f.btnReenvia);
    EXPECT_EQ(Cor(f, "Não existe email cadastrado para destinatário: , cte :7301"), clRed) << Log(f).join('\n').toStdString();
  });
  // Still one more than at the start, the mail of role 4; role 7 added none.
  EXPECT_EQ(smtp->Mensagens().size(), antes + 1);
}

}  // namespace
