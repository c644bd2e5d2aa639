// The components company's CT-e as a user reaches them, from e&Doc's factory: the CT-e tab
// with the service status of the CT-e servers, "Envia" to authorised with its cteProc against
// the fake authority, the refusals, and "Resolve" of one left in processing.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/edoc_components/CTeFixture.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/printing/U_eDocImpressaoDocumentos.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/Esquema.h"
#include "support/FakeAverbacao.h"
#include "support/FakeEdocServer.h"
#include "support/ZonaHost.h"

namespace {

using ctetest::CTeNativoTest;
using ui::testing::ModalScript;

TEST_F(CTeNativoTest, TheCTeTabReadsTheStatusOfTheCTeServers) {
  // The answer is scripted before the manager opens because the callback clicks nothing: the
  // labels it reads must already be filled by the opening itself. Scripted later, the 107 would
  // come after the query it is meant for.
  sefaz->Roteiro("CTeStatusServicoV4", {"107"});
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    EXPECT_TRUE(f.TabSheetCTe->TabVisible());
    EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
    EXPECT_EQ(f.lblAmbiente->Caption(), "Homologação");
    EXPECT_EQ(f.selecionarCTe()->RecordCount(), 1);
  });
  // A lower bound only, so the manager may ask for the status more than once while it opens
  // without breaking the test.
  EXPECT_GE(Chamadas("CTeStatusServicoV4"), 1);
}

// "Documentos" on the CT-e tab: the selected CT-e under key 16, the companion documents'
// dialog owned by this manager, shown modally and released.
TEST_F(CTeNativoTest, DocumentosOpensTheCompanionDocumentsOfTheSelectedCTe) {
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    bool mostrado = false;
    // Pushed before the click because the dialog is modal: Click() returns only once this script
    // has closed it with mrCancel. Pushed afterwards, it would find no dialog to act on.
    ModalScript::push("F_eDocImpressaoDocumentos", [&](TForm& form) {
      mostrado = true;
      EXPECT_EQ(form.Owner(), &f);
      EXPECT_EQ(form.Caption(), "Impressão de Documentos");
      // Read while the dialog is still open, when the selection must already be in the table. The
      // listagg also catches extras: a second row under key 16 would give "731001,731001" or
      // another id after the comma.
      EXPECT_EQ(Texto("select listagg(numero, ',') within group (order by numero) from tavro.clausula_in where chave = 16"),
                "731001");
      return mrCancel;
    });
    f.btnDocumentos->Click();
    // Without this flag the test could pass with no dialog at all, since the expectations inside
    // the script would simply not run.
    EXPECT_TRUE(mostrado);
    EXPECT_EQ(F_eDocImpressaoDocumentos, nullptr) << "released";
    EXPECT_TRUE(f.btnDocumentos->Enabled());
  });
}

TEST_F(CTeNativoTest, EnviaAuthorisesTheCTeWithItsXml) {
  const QString chave = Texto("select chave_acesso_cte from tavro_fis.v_cte where id_cte = 731001");
  // Stops here on an empty key, because QString::contains("") is true and the later check that the
  // XML holds the key would then pass on any text.
  ASSERT_EQ(chave.size(), 44);
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    f.btnEnvia->Click();
    const QStringList log = Log(f);
    // log is a QStringList, so contains() compares whole lines: the wording, the spacing and the
    // number padded to nine digits (7301 becomes 000007301) must match exactly. The checks on xml
    // further down are on a QString and look for a substring.
    EXPECT_TRUE(log.contains("CTe 7301 enviado a SEFAZ.")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("CTe: 000007301 : Resultado: 100  Autorizado o uso do CT-e")) << log.join('\n').toStdString();
    Png(f, "nativo_cte_autorizado");
  });
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731001"), "A");
  EXPECT_EQ(Texto("select numero_protocolo from tavro_fis.cte where id_cte = 731001").size(), 15);
  EXPECT_FALSE(Texto("select to_char(data_autorizacao, 'dd/mm/yyyy') from tavro_fis.cte where id_cte = 731001").isEmpty());
  const QString xml = Texto("select arquivo_cte from tavro_fis.cte where id_cte = 731001");
  EXPECT_TRUE(xml.contains("<cteProc")) << "the authorised CT-e's XML is kept";
  EXPECT_TRUE(xml.contains(chave));
  EXPECT_TRUE(QFile::exists(QDir(QDir(pasta.path()).filePath("xml")).filePath(chave + "-cte.xml")));
  const QString tx2 = Texto("select arquivo_tx2 from tavro_fis.cte where id_cte = 731001");
  // The text is stored from its first block on, without the "Formato=tx2" header. Whoever feeds a
  // stored or generated text to the component has to put that line in front, as the schema test
  // below does.
  EXPECT_TRUE(tx2.startsWith("incluirCTe")) << tx2.left(40).toStdString();
  EXPECT_FALSE(tx2.contains("Formato=tx2"));
  // Skipped in a normal run. When the variable is set, its value is the path of the file that
  // receives the text just sent; nothing is compared with it.
  if (qEnvironmentVariableIsSet("TAVRO_GRAVAR_EXEMPLO_CTE")) {
    QFile e(qEnvironmentVariable("TAVRO_GRAVAR_EXEMPLO_CTE"));
    e.open(QIODevice::WriteOnly);
    e.write(tx2.toUtf8());
  }
  // The authority received one signed CT-e that passed its schema step, document and road modal.
  int recepcoes = 0;
  // The fake authority records calls to its other services as well, so the receptions are picked
  // out by name and counted. The count after the loop matters: with no reception at all, the
  // expectations inside would not run and the loop would pass silently.
  for (const auto& c : sefaz->Chamadas())
    if (c.servico == "CTeRecepcaoSincV4") {
      ++recepcoes;
      EXPECT_EQ(c.resposta, "100");
      EXPECT_TRUE(c.esquema.empty()) << c.esquema;
      EXPECT_EQ(c.esquemas, "cte_v4.00.xsd cteModalRodoviario_v4.00.xsd");
    }
  EXPECT_EQ(recepcoes, 1);
}

TEST_F(CTeNativoTest, EnviaRefusesWhatIsNotInTypingAndWhatTheLayoutRefuses) {
  // Makes the selection a mixed one: 731001 could be sent, 731004 is in processing. One unsuitable
  // CT-e holds back the whole selection, which is why 731001 is expected to be still "D" with no
  // reception recorded.
  Exec("update tavro_fis.cte set situacao = 'P' where id_cte = 731004");
  GerenciaCTe({731001, 731004}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão resolver caso tenha CTe "
                 "em Processamento.",
                 mrOk);
    f.btnEnvia->Click();
  });
  EXPECT_EQ(Chamadas("CTeRecepcaoSincV4"), 0);
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731001"), "D");
  // A CT-e of an older layout: the component names the version and nothing leaves.
  Exec("delete from tavro.clausula_in where chave = 15");
  GerenciaCTe({731002}, [&](TF_eDoc_Nativo& f) {
    f.btnEnvia->Click();
    EXPECT_TRUE(Log(f).join('\n').contains("CT-e na versão 3.00 do leiaute: a SEFAZ aceita somente a versão 4.00. Nada foi "
                                           "enviado."))
        << Log(f).join('\n').toStdString();
  });
  // The count covers the whole test, so this zero speaks for both attempts: the mixed selection
  // and the older layout.
  EXPECT_EQ(Chamadas("CTeRecepcaoSincV4"), 0);
}

// The demo's CT-e 7317 holds an NF-e, a paper invoice and another document: "Envia" logs the
// builder's refusal in red, nothing reaches the authority and the CT-e stays in typing with its
// previous text.
TEST_F(CTeNativoTest, EnviaRefusesACTeWhoseDocumentsAreOfDifferentKinds) {
  // Kept for the comparison at the end: a builder that fails halfway must not leave a partial or
  // empty text over the one stored before.
  const QString antes = Texto("select arquivo_tx2 from tavro_fis.cte where id_cte = 731017");
  GerenciaCTe({731017}, [&](TF_eDoc_Nativo& f) {
    f.btnEnvia->Click();
    const QStringList log = Log(f);
    const QString recusa = QStringLiteral("CT-e 7317: documentos de tipos diferentes (NF, NF-e, outros) no mesmo conhecimento; "
                                          "o leiaute 4.00 aceita um tipo por CT-e.");
    // ASSERT rather than EXPECT because the next line looks up the colour by indexOf(recusa),
    // which would be -1 if the line were missing. It leaves only this callback; the database
    // checks after it still run.
    ASSERT_TRUE(log.contains(recusa)) << log.join('\n').toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.indexOf(recusa))), clRed);
    Png(f, "nativo_cte_tipos_de_documento");
  });
  EXPECT_EQ(Chamadas("CTeRecepcaoSincV4"), 0);
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731017"), "D");
  EXPECT_EQ(Texto("select forma_emissao from tavro_fis.cte where id_cte = 731017"), "1");
  EXPECT_EQ(Texto("select arquivo_tx2 from tavro_fis.cte where id_cte = 731017"), antes);
}

// Every CT-e of layout 4.00 of the components company's demo, built from its rows and converted and
// signed by the manager's component: valid against the published schema, document and road
// modal; the one of three document kinds is refused by the builder.
TEST_F(CTeNativoTest, EveryDemoCTeOfLayout400PassesThePublishedSchema) {
  // The ids come back as one comma-separated string. SkipEmptyParts turns an empty answer into no
  // ids instead of a single empty part, which toInt() would read as id 0.
  std::vector<int> ids;
  for (const QString& id : Texto("select listagg(id_cte, ',') within group (order by id_cte) from tavro_fis.cte where "
                                 "id_cte between 731001 and 731999 and versao_modal = '4.00'")
                               .split(u',', Qt::SkipEmptyParts))
    ids.push_back(id.toInt());
  // A floor against an empty pass: with few or no rows found, the loop below would check next to
  // nothing and still succeed. Demo CT-e added later are taken in without changing this number.
  ASSERT_GE(ids.size(), 8u);
  // 731001 only serves to open the manager. The loop does not go through its selection or "Envia":
  // it fills a TCTe by hand with id and key and calls the builder and the component directly, so
  // nothing is sent.
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    int validos = 0;
    for (int id : ids) {
      SCOPED_TRACE(id);
      TCTe cte;
      cte.id_cte = id;
      cte.chave_acesso = Texto("select chave_acesso_cte from tavro_fis.v_cte where id_cte = " + std::to_string(id));
      try {
        f.gerarTX2CTe(cte);
      } catch (const Exception& e) {
        // An exception is accepted from 731017 alone; from another id it fails the test, with the
        // builder's message. The continue leaves that CT-e out of validos, on which the final
        // count relies.
        EXPECT_EQ(id, 731017) << e.Message().toStdString();
        continue;
      }
      // The component needs the format header that the builder's lines do not carry, followed by
      // the lines joined with CR LF.
      const QString texto = QStringLiteral("Formato=tx2\r\n") + cte.CTe->ToQStringList().join(QStringLiteral("\r\n"));
      // Each in the mode it was issued in (7321 in EPEC): the component never re-keys.
      f.spdCTe->ModoOperacao = Texto("select forma_emissao from tavro_fis.cte where id_cte = " + std::to_string(id)) == u"2"
                                   ? vendor::TModoOperacaoCTe::moEPEC
                                   : vendor::TModoOperacaoCTe::moNormal;
      // Conversion comes first, then the signature, and the signed result is what gets checked.
      // The mode set just above must already be in place, as it has to agree with the key the CT-e
      // was issued under.
      const QByteArray assinado = f.spdCTe->AssinarCT(f.spdCTe->GerarXMLporTX2(texto)).toUtf8();
      // Each violation is reported with its path in the XML and the loop goes on, so one run shows
      // the faults of all the CT-e instead of stopping at the first.
      for (const auto& falha : vendor::esquema::Verificar(assinado, QStringLiteral("cte_v4.00.xsd")))
        ADD_FAILURE() << (falha.caminho + QStringLiteral(": ") + falha.mensagem).toStdString();
      ++validos;
    }
    // Exactly one CT-e must have been refused. Together with the id check in the catch this proves
    // it was 731017: had the builder accepted it, validos would equal the number of ids and the
    // test would fail.
    EXPECT_EQ(validos, int(ids.size()) - 1);
  });
}

TEST_F(CTeNativoTest, ResolveReadsTheAuthorisationOfACTeLeftInProcessing) {
  // A real send comes first so that the fake authority knows the CT-e and has a protocol for it.
  // The update further down then wipes only the local side, which is the state a lost reply
  // leaves.
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) { f.btnEnvia->Click(); });
  ASSERT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731001"), "A");
  const QString protocolo = Texto("select numero_protocolo from tavro_fis.cte where id_cte = 731001");
  // The reply was lost: still in processing here, without its protocol or XML.
  Exec("update tavro_fis.cte set situacao = 'P', numero_protocolo = null, data_autorizacao = null, arquivo_cte = null "
       "where id_cte = 731001");
  // No id is passed: the CT-e put back in processing is what "Resolve" finds to work on. The same
  // opening after it is authorised finds nothing, as the last part of the test shows.
  GerenciaCTe({}, [&](TF_eDoc_Nativo& f) {
    f.btnResolve->Click();
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("Consultando CTe ...")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("CTe: 000007301 : Resultado: 100  Autorizado o uso do CT-e")) << log.join('\n').toStdString();
  });
  EXPECT_GE(Chamadas("CTeConsultaV4"), 1);
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731001"), "A");
  // Equality with the protocol saved before the wipe shows that it was read back from the
  // authority and not issued again by a second send.
  EXPECT_EQ(Texto("select numero_protocolo from tavro_fis.cte where id_cte = 731001"), protocolo);
  EXPECT_TRUE(Texto("select arquivo_cte from tavro_fis.cte where id_cte = 731001").contains("<cteProc"));
  // An authorised CT-e does not come selected; one in typing is refused.
  GerenciaCTe({}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Atenção! Selecione um CTe para prosseguir! ", mrOk);
    f.btnResolve->Click();
  });
  GerenciaCTe({731004}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Atenção! Somente é permitido resolver CTe em Processamento!\rUtilize o botão enviar caso tenha CTe em "
                 "Digitação.",
                 mrOk);
    f.btnResolve->Click();
  });
}

TEST_F(CTeNativoTest, CancelaRegistersTheEventAndCancelsTheCTe) {
  // Cancelling needs an authorised CT-e, so one is sent first and its status asserted. The manager
  // is then opened a second time, where an authorised CT-e does not come selected; hence the
  // select-all button before "Cancela".
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) { f.btnEnvia->Click(); });
  ASSERT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731001"), "A");
  const QString chave = Texto("select chave_acesso_cte from tavro_fis.v_cte where id_cte = 731001");
  GerenciaCTe({}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    ui.expectBox("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
    // The confirmation box and the reason dialog both open inside the click on "Cancela", so their
    // answers are queued before it. The static_cast relies on the form name given to push.
    ModalScript::push("F_eDocNFeCancelamento", [](TForm& form) {
      auto& d = static_cast<TF_eDocNFeCancelamento&>(form);
      ui::testing::typeInto(*d.MemoJustificativaCancelamento, QStringLiteral("Erro na digitacao do conhecimento"));
      ui::testing::click(*d.B_Sair);
      return mrOk;
    });
    ui::testing::click(*f.btnCancela);
    const QString log = Log(f).join('\n');
    EXPECT_TRUE(log.contains("Recebendo Retorno...")) << log.toStdString();
    Png(f, "nativo_cte_cancelado");
  });
  // Counted for the same reason as the receptions in the send test: the schema expectations in the
  // loop prove nothing unless exactly one event went through it.
  int eventos = 0;
  for (const auto& c : sefaz->Chamadas())
    if (c.servico == "CTeRecepcaoEventoV4") {
      ++eventos;
      // The authority's schema step passed: the envelope and its cancellation detail.
      EXPECT_EQ(c.resposta, "135");
      EXPECT_TRUE(c.esquema.empty()) << c.esquema;
      EXPECT_EQ(c.esquemas, "eventoCTe_v4.00.xsd evCancCTe_v4.00.xsd");
    }
  EXPECT_EQ(eventos, 1);
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731001"), "C");
  EXPECT_EQ(Texto("select numero_protocolo_cancelamento from tavro_fis.cte where id_cte = 731001").size(), 15);
  EXPECT_EQ(Texto("select justificativa_cancelamento from tavro_fis.cte where id_cte = 731001"),
            "Erro na digitacao do conhecimento");
  EXPECT_TRUE(Texto("select xml_cancelamento from tavro_fis.cte where id_cte = 731001").contains("<procEventoCTe"));
  // The cancellation leaves its own file beside the CT-e's, told apart by suffix: the key followed
  // by "-caneve.xml" here, "-cte.xml" for the authorisation.
  EXPECT_TRUE(QFile::exists(QDir(QDir(pasta.path()).filePath("xml")).filePath(chave + "-caneve.xml")));
}

// The texts "Envia" writes for the 4.00 CT-e (authorised) and the 3.00 one (refused by the
// component, its text kept). TAVRO_GOLDEN_DUMP=1 writes the files instead of comparing.
TEST_F(CTeNativoTest, GoldenTextsOfThe40AndThe30CTe) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  // One send yields both texts. The 3.00 CT-e is refused only after its text has been stored, so
  // it can still be compared. The zone above must be set before this call, since the texts are
  // built here.
  GerenciaCTe({731001, 731002}, [&](TF_eDoc_Nativo& f) { f.btnEnvia->Click(); });
  const struct {
    int id;
    const char* arquivo;
  } casos[] = {{731001, "cte_nativo_4.00.tx2"}, {731002, "cte_nativo_3.00.tx2"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo);
    const QString texto = Texto("select arquivo_tx2 from tavro_fis.cte where id_cte = " + std::to_string(c.id));
    // Comes before the dump branch on purpose, so that regenerating the golden files cannot
    // replace one with an empty text.
    ASSERT_FALSE(texto.isEmpty());
    QFile f(QStringLiteral(TAVRO_SOURCE_ROOT "/tests/module/edoc_components/golden/") + QLatin1String(c.arquivo));
    // In this mode the loop writes both files and skips the comparison, but the checks on v4 and
    // v3 below still run on the fresh texts.
    if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(texto.toUtf8());
      continue;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is opened without QIODevice::Text, so its CR LF line ends are compared as they are.
    // An editor or a checkout that converts line ends in the golden files makes this fail.
    EXPECT_EQ(texto.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
  }
  const QString v4 = Texto("select arquivo_tx2 from tavro_fis.cte where id_cte = 731001");
  const QString v3 = Texto("select arquivo_tx2 from tavro_fis.cte where id_cte = 731002");
  // Homologation: 4.00 names every party with the authority's sentence.
  EXPECT_TRUE(v4.contains("xNome_97=CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
  EXPECT_FALSE(v4.contains("emaildestinatario="));
  EXPECT_TRUE(v3.contains("versao_2=3.00"));
  // 3.00 carries plates and drivers as observations.
  EXPECT_TRUE(v3.contains("incluirObsCont\r\nxCampo_89=PLACA\r\nxTexto_90=HTK2B11\r\nsalvarObsCont"));
  EXPECT_TRUE(v3.contains("xCampo_89=MOTORISTA\r\nxTexto_90=João Batista Moreira"));
}

// After "Envia" the authorised CT-e is registered with its insurer.
TEST_F(CTeNativoTest, EnviaRegistersTheInsuranceOfTheAuthorisedCTe) {
  tavrotest::FakeEdocServer peer;
  tavrotest::FakeAverbacao seguradora{peer, "averba-demo"};
  // The insurer's address is taken from the database, so it has to point at the local fake before
  // "Envia" is clicked. The fake server is created before the insurer because the insurer is built
  // on it.
  Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "' where nome = 'AVERBACAO SEGURO ATM'");
  Sync();
  const QString chave = Texto("select chave_acesso_cte from tavro_fis.v_cte where id_cte = 731001");
  // Declared outside the callback because the line to look for contains the protocol, which is
  // worked out from the recorded call only after the manager has closed.
  QStringList log;
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    f.btnEnvia->Click();
    log = Log(f);
  });
  const auto chamadas = seguradora.Chamadas();
  // Must stop the test when it fails, since the lines below index chamadas[0].
  ASSERT_EQ(chamadas.size(), 1u);
  EXPECT_EQ(chamadas[0].operacao, "averbaCTe20");
  EXPECT_TRUE(chamadas[0].senhaConfere);
  EXPECT_NE(chamadas[0].xml.find("<cteProc"), std::string::npos) << "the authorised CT-e's XML is registered";
  EXPECT_NE(chamadas[0].xml.find("Id=\"CTe" + chave.toStdString()), std::string::npos);
  // The insurer's fake takes the first key of the XML (here a previous document's) for its protocol.
  const QString protocolo = QString::fromStdString(tavrotest::FakeAverbacao::Protocolo(chamadas[0].chave));
  EXPECT_TRUE(log.contains("Averbação Seguro. CTe 7301 Averbado com Sucesso! Protocolo Averbação: " + protocolo))
      << log.join('\n').toStdString();
  // Status and number are read in one value: "A/" followed by the protocol the log showed, so the
  // stored number and the reported one cannot differ unnoticed.
  EXPECT_EQ(Texto("select situacao_averbacao || '/' || numero_averbacao from tavro_fis.cte_seguro where id_cte = 731001"),
            "A/" + protocolo);
}

// A CT-e the authority does not know (217): back to typing.
TEST_F(CTeNativoTest, ResolveOfACTeTheAuthorityDoesNotKnowPutsItBackInTyping) {
  Exec("update tavro_fis.cte set situacao = 'P' where id_cte = 731004");
  GerenciaCTe({731004}, [&](TF_eDoc_Nativo& f) {
    f.btnResolve->Click();
    EXPECT_TRUE(Log(f).contains("CTe: 000007304 : Resultado: 217  Rejeicao: CT-e nao consta na base de dados da SEFAZ"))
        << Log(f).join('\n').toStdString();
  });
  EXPECT_EQ(Chamadas("CTeConsultaV4"), 1);
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731004"), "D");
  // The same rejection without its text: the resolve's own.
  Exec("update tavro_fis.cte set situacao = 'P' where id_cte = 731004");
  // The part before the slash is the code and the part after it the text, left out here. With a
  // text the log shows the authority's words, as in the first half; without one it falls back on
  // the message of "Resolve" itself.
  sefaz->Roteiro("CTeConsultaV4", {"217/"});
  GerenciaCTe({}, [&](TF_eDoc_Nativo& f) {
    f.btnResolve->Click();
    const QString linha = "CTe: 000007304 : Resultado: 217  CTe Resolvido, faça as correções e transmita novamente";
    EXPECT_EQ(Cor(f, linha), clRed) << Log(f).join('\n').toStdString();
  });
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731004"), "D");
}

// A CT-e of a category issued outside the system is cancelled in the database only.
TEST_F(CTeNativoTest, CancelaOfACTeIssuedOutsideTheSystemSendsNothing) {
  // 731009 is already authorised in the demo data, so no send is needed before cancelling it.
  GerenciaCTe({731009}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    ui.expectBox("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
    ModalScript::push("F_eDocNFeCancelamento", [](TForm& form) {
      auto& d = static_cast<TF_eDocNFeCancelamento&>(form);
      ui::testing::typeInto(*d.MemoJustificativaCancelamento, QStringLiteral("Conhecimento emitido em duplicidade"));
      ui::testing::click(*d.B_Sair);
      return mrOk;
    });
    ui::testing::click(*f.btnCancela);
    EXPECT_TRUE(Log(f).contains("Configurando Cancelamento...")) << Log(f).join('\n').toStdString();
    // This line does appear when an event is sent, as the cancellation test above shows. Its
    // absence, together with the zero event calls, is what tells the local cancellation from one
    // registered with the authority.
    EXPECT_FALSE(Log(f).contains("Recebendo Retorno..."));
  });
  EXPECT_EQ(Chamadas("CTeRecepcaoEventoV4"), 0);
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731009"), "C");
}

TEST_F(CTeNativoTest, CancelaRefusesACTeThatIsNotAuthorised) {
  GerenciaCTe({731004}, [&](TF_eDoc_Nativo& f) {
    // This refusal is the only box queued: it comes before the question whether to cancel and
    // before the reason dialog, so neither needs an answer here.
    ui.expectBox("Não é permitido o cancelamento da(s) CTe(s) 7304 pois somente é permitido o cancelamento de CTe "
                 "Autorizadas! ",
                 mrOk);
    ui::testing::click(*f.btnCancela);
  });
  EXPECT_EQ(Chamadas("CTeRecepcaoEventoV4"), 0);
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731004"), "D");
}

TEST_F(CTeNativoTest, CancelaRefusesACTeOnAnAuthorisedManifest) {
  // A manifest in situation "A" and its link to 731009 are the only difference from the test that
  // cancels this same CT-e successfully, so the refusal can be put down to the manifest.
  Exec("insert into tavro_fis.mdfe (id_mdfe, codigo_empresa, numero_mdfe, serie, situacao_mdfe) values (731901, 2, 7391, '1', 'A')");
  Exec("insert into tavro_fis.mdfe_documento (id_mdfe_documento, id_mdfe, id_cte) values (731901, 731901, 731009)");
  GerenciaCTe({731009}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    ui.expectBox("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
    ModalScript::push("F_eDocNFeCancelamento", [](TForm& form) {
      auto& d = static_cast<TF_eDocNFeCancelamento&>(form);
      ui::testing::typeInto(*d.MemoJustificativaCancelamento, QStringLiteral("Conhecimento emitido em duplicidade"));
      ui::testing::click(*d.B_Sair);
      return mrOk;
    });
    // Queued last because the manifest is checked only after the user has confirmed and typed a
    // reason. The pattern leaves the situation's name open, as it is shown in words between the
    // quotes.
    ui.expectBox(QRegularExpression("^Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a "
                                    "situação \".+\"!$"),
                 mrOk);
    ui::testing::click(*f.btnCancela);
  });
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731009"), "A");
}

TEST_F(CTeNativoTest, EnviaInFsdaWithoutAReasonIsRefused) {
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    // Both boxes open while the mode change is handled, so they are queued before the signal is
    // emitted: first the question, then the notice of the new mode.
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox(QRegularExpression("^Modo de Emissão alterado com sucesso para Contingência FS-DA"), mrOk);
    auto* combo = qobject_cast<QComboBox*>(f.comboModo->Widget());
    const int i = f.comboModo->Items()->IndexOf("FS-DA");
    ASSERT_GE(i, 0);
    combo->setCurrentIndex(i);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // Without this emit the combo would show the new mode while the handler for it had not run.
    emit combo->activated(i);
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
    // Clears the reason explicitly, so the refusal does not depend on what the combo holds when
    // its group becomes visible.
    f.ComboBoxMotivoContingencia->SetItemIndex(-1);
    ui.expectBox("Atenção! Informe o motivo da Contingência para prosseguir! ", mrOk);
    f.btnEnvia->Click();
  });
  EXPECT_EQ(Chamadas("CTeRecepcaoSincV4"), 0);
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731001"), "D");
}

TEST_F(CTeNativoTest, EnviaRefusesACTeNotClosed) {
  // The row is changed inside the callback, after the tab has loaded it as closed. The refusal
  // therefore proves that "Envia" checks the database again and does not rely on the rows on
  // screen.
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    // Reopened for editing elsewhere after the tab was loaded.
    Exec("update tavro_fis.cte set fechado = 0 where id_cte = 731001");
    ui.expectBox("Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão resolver caso tenha CTe "
                 "em Processamento.",
                 mrOk);
    f.btnEnvia->Click();
  });
  EXPECT_EQ(Chamadas("CTeRecepcaoSincV4"), 0);
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731001"), "D");
  EXPECT_TRUE(Texto("select arquivo_tx2 from tavro_fis.cte where id_cte = 731001").isEmpty()) << "nothing written";
}

// In a run of two-letter codes, counted from 1, a real code starts at an odd place: 1, 3, 5. A
// pair such as PM or GR, found only where one code ends and the next begins, starts at an even
// place and is refused. Lower case is accepted, as "ms" shows.
TEST(CTeNativo, UfValidaSearchesTheStatesAtTheirOwnPositions) {
  const struct {
    const char* uf;
    bool valida;
  } casos[] = {{"SP", true}, {"ms", true}, {"RO", true}, {"FN", true}, {"", true}, {"PM", false},
               {"GR", false}, {"XX", false}, {"EX", false},
               // The search's own rule: one letter found first at an odd place passes.
               {"S", true}, {"P", false}};
  for (const auto& c : casos) EXPECT_EQ(TF_eDoc_Nativo::ufValida(QString::fromLatin1(c.uf)), c.valida) << c.uf;
}

TEST_F(CTeNativoTest, ResolveIsRefusedOutsideTheNormalMode) {
  Exec("update tavro_fis.cte set situacao = 'P' where id_cte = 731001");
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox(QRegularExpression("^Modo de Emissão alterado com sucesso para Contingência SVC-RS"), mrOk);
    // A reason is chosen before the mode is changed, so the refusal of "Resolve" below can only be
    // about the mode and not about a missing reason.
    f.ComboBoxMotivoContingencia->SetItemIndex(0);
    auto* combo = qobject_cast<QComboBox*>(f.comboModo->Widget());
    const int i = f.comboModo->Items()->IndexOf("SVC-RS");
    ASSERT_GE(i, 0);
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    ui.expectBox("Atenção! Somente é possível utilizar o Resolve no modo Normal!", mrOk);
    f.btnResolve->Click();
  });
  EXPECT_EQ(Chamadas("CTeConsultaV4"), 0);
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731001"), "P");
}

// The check before a send, message by message: the vehicles (written with their capacity and
// states in the oldest layout only) and the ICMS group of each CST. Each case is undone after.
TEST_F(CTeNativoTest, ValidarTagsCTeNamesEachFieldItRefuses) {
  // muda prepares the row and desfaz restores it; when either is empty, nothing is run. The order
  // within erros counts, because the log is compared line by line: CST 00 names base, rate, value,
  // while CST 60 names base, value, rate.
  const struct Caso {
    const char* nome;
    int id;
    std::string muda, desfaz;
    std::vector<QString> erros;  // after "ERRO TAG CTe " and the key
  } casos[] = {
      {"a 4.00 CT-e that conforms", 731001, "", "", {}},
      {"CST 00 without base, rate and value", 731001,
       "update tavro_fis.cte set base_calculo_icms = null, aliquota_icms = null, valor_icms = null where id_cte = 731001",
       "update tavro_fis.cte set base_calculo_icms = 4500, aliquota_icms = 12, valor_icms = 540 where id_cte = 731001",
       {".O campo Base de Cálculo ICMS deverá ser preenchido.", ".O campo Alíquota ICMS deverá ser preenchido.",
        ".O campo Valor Imposto ICMS deverá ser preenchido."}},
      {"CST 20 with a reduction of 0.00", 731002, "update tavro_fis.cte set percentual_reducao_base_icms = 0 where id_cte = 731002",
       "update tavro_fis.cte set percentual_reducao_base_icms = 20 where id_cte = 731002",
       {".O campo Alíquota Redução ICMS deverá ser preenchido."}},
      {"CST 20 without the reduction", 731002, "update tavro_fis.cte set percentual_reducao_base_icms = null where id_cte = 731002",
       "update tavro_fis.cte set percentual_reducao_base_icms = 20 where id_cte = 731002",
       {".O campo Alíquota Redução ICMS deverá ser preenchido."}},
      {"CST 60 without the withheld values", 731003,
       "update tavro_fis.cte set base_calculo_icms = null, aliquota_icms = null, valor_icms = null where id_cte = 731003",
       "update tavro_fis.cte set base_calculo_icms = 4500, aliquota_icms = 12, valor_icms = 540 where id_cte = 731003",
       {".O campo Base de Cálculo ICMS deverá ser preenchido.", ".O campo Valor Imposto ICMS deverá ser preenchido.",
        ".O campo Alíquota ICMS deverá ser preenchido."}},
      {"a capacity of seven characters", 731013, "", "", {".O campo Capacidade (KG) do Veículo QAD2E44 ultrapassou 6 caracteres."}},
      {"a plate's state that is none", 731003, "update tavro_fis.cte_veiculo set uf = 'EX' where id_cte = 731003 and placa = 'HTK3C33'",
       "update tavro_fis.cte_veiculo set uf = (select uf from tavro_fis.empresa where codigo_empresa = 2) where id_cte = 731003",
       {".O campo UF Placa do Veículo HTK3C33 está incorreto."}},
      {"an owner's state across two codes", 731003,
       "update tavro_fis.cte_veiculo set proprietario_uf = 'GR' where id_cte = 731003 and placa = 'QAD2E44'",
       "update tavro_fis.cte_veiculo set proprietario_uf = 'PR' where id_cte = 731003 and placa = 'QAD2E44'",
       {".O campo UF do Proprietário do Veículo QAD2E44 está incorreto."}},
  };
  // Built directly, without opening a tab, because only the check and its log are needed. The same
  // form serves all the cases and is freed at the end of the test.
  auto* f = new TF_eDoc_Nativo(Application);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (!c.muda.empty()) Exec(c.muda);
    // As in a send: the run's earlier lines, then the check's.
    f->RichProgresso->Lines()->Clear();
    // An earlier line is needed to see how the check sets its errors apart: it puts one blank line
    // before the first of them, and only when there are errors. CST 00 thus gives 1 + 1 + 3 = 5
    // lines, while the conforming CT-e leaves just this one.
    f->exibirLog(QStringLiteral("CTe anterior enviado a SEFAZ."), clBlack);
    const QString chave = Chave(c.id);
    const bool ok = f->validarTagsCTe(chave, c.id);
    QStringList esperado{QStringLiteral("CTe anterior enviado a SEFAZ.")};
    if (!c.erros.empty()) esperado << QString();
    for (const QString& e : c.erros) esperado << "ERRO TAG CTe " + chave + e;
    EXPECT_EQ(ok, c.erros.empty());
    EXPECT_EQ(Log(*f), esperado);
    // Starts at 1 to pass over the earlier black line; the blank separator is expected to be red
    // as well.
    for (int i = 1; i < int(esperado.size()); ++i) EXPECT_EQ(f->RichProgresso->LineColor(i), clRed);
    // Several cases share 731002 and 731003, so a change left in place would add its errors to the
    // next case's list.
    if (!c.desfaz.empty()) Exec(c.desfaz);
  }
  // Without a vehicle: a black line, and the check passes.
  Exec("update tavro_fis.cte_veiculo set id_cte = -731003 where id_cte = 731003");
  f->RichProgresso->Lines()->Clear();
  EXPECT_TRUE(f->validarTagsCTe(Chave(731003), 731003));
  // With the log cleared first, the expected list is this single line: no blank line goes before
  // it, unlike the red errors. The text begins with "ERRO", yet it does not stop the send, since
  // the method returns true.
  EXPECT_EQ(Log(*f), QStringList{"ERRO CTE: " + Chave(731003) + ". É necessário informar um veículo."});
  EXPECT_EQ(f->RichProgresso->LineColor(0), clBlack);
  f->Free();
}

// The complement's blocks: no documents, components or cargo of its own, one block per
// complemented CT-e with its components, and the 4.00 complement key; a null column and the
// key column write no line.
TEST_F(CTeNativoTest, TheComplementsTextAndANullColumn) {
  Exec("update tavro_fis.cte set observacoes_gerais = null where id_cte = 731001");
  GerenciaCTe({731001, 731004}, [&](TF_eDoc_Nativo& f) { f.btnEnvia->Click(); });
  const QString comp = Cte(731004, "arquivo_tx2");
  ASSERT_FALSE(comp.isEmpty());
  // Two of the names end in CR LF so that they match a whole line: "incluirInfNF" alone would also
  // be found inside "incluirInfNFe". The search is case-sensitive, so the expected
  // "incluircompComp" blocks do not count as "incluirComp".
  for (const char* ausente : {"incluirInfNFe", "incluirInfNF\r\n", "incluirInfOutros", "incluirComp\r\n", "incluirinfQ", "id_cte="})
    EXPECT_FALSE(comp.contains(QLatin1String(ausente))) << ausente;
  EXPECT_EQ(comp.count("incluirinfCTeComp"), 3) << "two complemented CT-e and the 4.00 key";
  // Each component block that is opened must also be closed; a missing "salvar" line would leave
  // the next block nested in it.
  EXPECT_EQ(comp.count("incluircompComp"), comp.count("salvarcompComp"));
  EXPECT_GE(comp.count("incluircompComp"), 2);
  const qsizetype bloco = comp.indexOf("incluirinfCTeComp"), componente = comp.indexOf("incluircompComp");
  EXPECT_TRUE(bloco >= 0 && bloco < componente) << "each complemented CT-e, then its components";
  EXPECT_TRUE(comp.contains("chCTE_1414=" + Cte(731004, "chave_acesso_complemento"))) << comp.toStdString();
  const QString normal = Cte(731001, "arquivo_tx2");
  EXPECT_FALSE(normal.contains("xObs_87=")) << "the null observations write no line";
  EXPECT_FALSE(normal.contains("id_cte="));
  // Six vehicles written as four, the traction ones first.
  QStringList placas;
  // Drivers are written in the same xTexto_90 field as plates, so only the first four values are
  // taken, which relies on the plates coming first. mid(10) drops the ten characters of
  // "xTexto_90=", leaving for example "HTK1A23".
  for (const QString& l : normal.split("\r\n"))
    if (l.startsWith("xTexto_90=") && placas.size() < 4) placas << l.mid(10);
  EXPECT_EQ(normal.count("xCampo_89=PLACA"), 4);
  EXPECT_EQ(placas, (QStringList{"HTK1A23", "HTK1A24", "HTK9Z99", "QAB4C56"}));
  // Confirms that the table still holds six vehicles, so the four plates above come from a limit
  // applied while writing the text and not from missing rows.
  EXPECT_EQ(Texto("select count(*) from tavro_fis.cte_veiculo where id_cte = 731001"), "6");
}

}  // namespace
