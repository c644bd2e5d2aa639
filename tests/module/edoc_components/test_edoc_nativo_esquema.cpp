// The NF-e road through the in-process components checked against the authority's published
// schema, driven as a user does: from the incoming-invoices browse to the nfeProc on the row
// and in the folder; the builders' outputs that the schema now takes; the inputs still
// refused and what they leave behind; EPEC per document; the mail server's own chain; the
// address, certificate and password refusals.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSmtp.h"
#include "module/edoc_components/NativoFixture.h"
#include "module/entry/Exports.h"
#include "module/framework/U_RetornoEdoc.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/vendor/Componentes.h"

namespace {

using ui::testing::ModalScript;

// The function-local statics are built on the first call and then shared by the tests of this
// process, so the key material is generated once. The directory is declared first: it exists
// before GerarPki writes into it and, as statics are destroyed in reverse order, it is removed
// after the object that names its files.
const fakesefaz::Pki& PkiEsquema() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p =
      fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("esquema-A1#7"));
  return p;
}

class EsquemaNativoTest : public nativotest::NativoBase {
protected:
  // Hands this suite's own certificates to the base fixture. The reference stays valid for the
  // whole run because it points at a static.
  const fakesefaz::Pki& Certificados() const override { return PkiEsquema(); }
  void SetUp() override {
    NativoBase::SetUp();
    // Done after the base's SetUp, so that nothing the base does there can overwrite the switch;
    // the sends of these tests then run with the parameter at 0.
    Exec("update tavro_fin.parametros set enviar_email_boleto = 0");
  }
  // Picks the lowest id of company 2 among documents still in 'D' with this nature and type. Since
  // the state is part of the filter, the same call can give another id, or none, once a document
  // has been authorised, so tests keep the id they got. With no match the query yields NULL, which
  // is why callers assert that the result is above zero.
  int Demo(const std::string& natureza, int tipo = 1) {
    return int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 2 and situacao = 'D' "
                      "and tipo_documento = " + std::to_string(tipo) + " and natureza_operacao = '" + natureza + "'")
                   .asInt());
  }
  // The expression is pasted into the statement, so a column name or a whole SQL expression will
  // do. A NULL comes back as a visible marker text that tests can compare against like a normal
  // value.
  std::string Coluna(int id, const std::string& expr) {
    const auto v = Scalar("select " + expr + " from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id));
    return v.isNull() ? std::string("<null>") : v.asText();
  }
  // Passes the selection to the manager through the table tavro.clausula_in under key 1. The old
  // rows are deleted first, or documents of an earlier selection would be sent again, and the
  // query is closed and reopened to read the new ones. The rows come in the query's order, which
  // need not be that of `ids`.
  TQuery* Seleciona(TF_eDoc_Nativo& f, std::initializer_list<int> ids) {
    Exec("delete from tavro.clausula_in where chave = 1");
    for (int id : ids) Exec("insert into tavro.clausula_in (chave, numero) values (1, " + std::to_string(id) + ")");
    f.Q_NFeSelecionada->Close();
    f.Q_NFeSelecionada->Open();
    return f.Q_NFeSelecionada;
  }
  // Counts the authorisation batches among the calls recorded so far. The count grows through a
  // test, so it says something only when compared with one taken before the step under test.
  size_t Lotes() const {
    size_t n = 0;
    for (const auto& c : sefaz->Chamadas()) n += c.servico == "NFeAutorizacao4" ? 1 : 0;
    return n;
  }
  // Index of the first progress line that contains the text, or -1. The index also fits LineColor,
  // so callers check that it is not negative before they ask for the colour.
  static int Linha(TF_eDoc_Nativo& f, const QString& contem) {
    const QStringList l = f.RichProgresso->Lines()->ToQStringList();
    for (int i = 0; i < l.size(); ++i)
      if (l[i].contains(contem)) return i;
    return -1;
  }
  // Joins the progress lines with a bar into one string, both to print it with a failed
  // expectation and to search the whole log at once.
  static std::string Log(TF_eDoc_Nativo& f) { return f.RichProgresso->Lines()->ToQStringList().join('|').toStdString(); }
};

// ---------------------------------------------------------------- the road from the browse

// The cattle entry of the demo, an own-issued incoming invoice: the browse filtered on the
// components company, its row, e&Doc, "Envia" (then `noGerenciador`); closed, the browse stands
// on the same row with the NF-e authorised, its protocol, date and nfeProc on the document.
class EstradaGadoTest : public EsquemaNativoTest {
protected:
  // Both are set by EnviaPeloBrowse. ArquivoIgualAoGuardado reads `id` and the tests build file
  // names from `chave`, so the send has to come first.
  int id = 0;
  QString chave;

  // Assertions that stop are used here because the function returns void; they leave this
  // function, not the calling test. `noGerenciador` runs while the manager is still open, after
  // the authorisation has been checked, so it can look at the form and press further buttons.
  void EnviaPeloBrowse(const std::function<void(TF_eDoc_Nativo&)>& noGerenciador) {
    id = Demo("COMPRA DE BOVINOS PARA ABATE", 0);
    ASSERT_GT(id, 0);
    // The browse is keyed by the incoming invoice's sequence, not by the document id, so the id is
    // translated before Locate can find the row.
    const int entrada =
        int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where id_nota_fiscal = " + std::to_string(id))
                .asInt());
    ASSERT_GT(entrada, 0) << "the cattle entry is an own-issued incoming invoice";
    chave = QString::fromStdString(Coluna(id, "chave_acesso"));

    TF_NotasEntrada& b = Navegacao();
    ASSERT_TRUE(b.qryGrid->Active());
    ASSERT_TRUE(b.qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", entrada)) << "the browse lists the cattle entry";
    EXPECT_EQ(b.qryGrid->FieldByName("ID_NOTA_FISCAL")->AsInteger(), id);

    // Set inside the modal script. Without the check after the click, a manager that did not open
    // would skip the script's expectations and the test would pass without having looked at
    // anything.
    bool aberto = false;
    // Queued before the click on BtneDoc, because the manager opens and closes within that click.
    // For the same reason the captured locals are still alive when the script runs.
    ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      aberto = true;
      // Replaces the manager's wait with an empty function, so the send does not spend real time
      // between its steps.
      f.Aguardar = [](int) {};
      EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
      // The fake authority has a single list of calls, and those made before the click are in it
      // too. Searching from this position finds the batch of this send.
      const size_t antes = sefaz->Chamadas().size();
      ui::testing::click(*f.btnEnvia);
      const auto c = sefaz->Chamadas();
      size_t lote = antes;
      while (lote < c.size() && c[lote].servico != "NFeAutorizacao4") ++lote;
      EXPECT_LT(lote, c.size()) << Log(f);
      // The script returns a modal result, so the ASSERT macros cannot be used in it; this return
      // keeps the next lines from indexing past the end when no batch was sent.
      if (lote >= c.size()) return mrOk;
      EXPECT_EQ(c[lote].esquema, "") << "the authority's own schema check";
      EXPECT_EQ(c[lote].resposta, "100") << "the signature verified and the document was authorised";
      EXPECT_EQ(Coluna(id, "situacao"), "A") << Log(f);
      noGerenciador(f);
      return mrOk;
    });
    ui::testing::click(*b.BtneDoc);
    ASSERT_TRUE(aberto);
    QCoreApplication::processEvents();  // the closed manager frees itself

    EXPECT_EQ(Coluna(id, "situacao"), "A");
    EXPECT_NE(Coluna(id, "numero_protocolo"), "<null>");
    EXPECT_NE(Coluna(id, "data_autorizacao"), "<null>");
    const std::string proc = Coluna(id, "arquivo_nfe");
    EXPECT_NE(proc.find("<nfeProc"), std::string::npos);
    EXPECT_NE(proc.find("<protNFe"), std::string::npos);
    // Back in the browse: the row the user stood on, its NF-e authorised.
    EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA")->AsInteger(), entrada);
    EXPECT_EQ(b.Q_Nota_Entrada->FieldByName("SITUACAO_NFE")->AsString(), "A");
    // The browse is destroyed here and its global pointer cleared at once, so that no later code
    // finds a pointer to a form that is gone.
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }
  // The file of the key in `pastaXml`, the same bytes as the stored nfeProc.
  void ArquivoIgualAoGuardado(const QString& pastaXml, const QString& nome) {
    // Opened without text conversion, so the comparison also covers line ends and encoding. A file
    // that cannot be opened ends the check with its path in the message.
    QFile arquivo(QDir(pastaXml).filePath(nome));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << arquivo.fileName().toStdString();
    EXPECT_EQ(arquivo.readAll().toStdString(), Coluna(id, "arquivo_nfe"));
  }
};

TEST_F(EstradaGadoTest, CattleEntryIsAuthorisedWithItsNfeProcOnTheRowAndInTheFolder) {
  EnviaPeloBrowse([&](TF_eDoc_Nativo& f) { Png(f, "edoc_nativo_esquema_autorizada"); });
  ArquivoIgualAoGuardado(QDir(pasta.path()).filePath("xml"), chave + "-nfe.xml");
}

// Without the folder in nfeConfig.ini the installation's own one is written, stored and exported.
TEST_F(EstradaGadoTest, WithoutTheConfiguredFolderTheDefaultOneIsWrittenStoredAndExported) {
  QTemporaryDir dados, destino;
  // Kept so that the end of the test can restore it; the variable belongs to the process and would
  // otherwise reach the tests that follow.
  const QByteArray anterior = qgetenv("XDG_DATA_HOME");
  // On Linux this variable is the base folder for a user's application data. Pointing it at a
  // temporary folder before the manager opens keeps the default XML folder out of the real one and
  // lets the test recognise it by its prefix.
  qputenv("XDG_DATA_HOME", dados.path().toLocal8Bit());
  QString ini = sefaz->Configuracao(QDir(pasta.path()).filePath("envio"), QString());
  // Takes the whole entry out, up to and including its line end, so the manager meets a
  // configuration without the key and not one with a blank value. The pattern stops at the line
  // break and leaves the neighbouring entries alone.
  ini.remove(QRegularExpression(QStringLiteral("DiretorioXmlDestinatario=[^\\n]*\\n")));
  QFile f(QDir(pasta.path()).filePath("nfeConfig.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(ini.toUtf8());
  f.close();
  QString pastaXml;
  EnviaPeloBrowse([&](TF_eDoc_Nativo& m) {
    // Read while the manager is open, since the component belongs to it; the path is needed again
    // after the manager has closed.
    pastaXml = m.spdNFe->DiretorioXmlDestinatario();
    EXPECT_TRUE(pastaXml.startsWith(dados.path())) << pastaXml.toStdString();
    ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
    // The second box stands for the folder selection, and the last argument is the folder the user
    // picks. Both answers are queued before the click that asks for them.
    ui.expectBox("Selecione a pasta dos arquivos XML", mrOk, destino.path());
    ui::testing::click(*m.btnExporta);
  });
  ArquivoIgualAoGuardado(pastaXml, chave + "-nfe.xml");
  // The exported copy carries the bare key as its name, without the "-nfe" of the stored file, and
  // must hold the same bytes.
  ArquivoIgualAoGuardado(destino.path(), chave + ".xml");
  // qgetenv gives an empty array for a variable that is unset, so an empty value is restored by
  // removing the variable, not by setting it to an empty text.
  if (anterior.isEmpty()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", anterior);
}

// ---------------------------------------------------------------- what the builders write

// Builder outputs the components refused or sent invalid, each now through the schema.
TEST_F(EsquemaNativoTest, BuilderOutputsOnceRefusedNowPassTheAuthoritysSchema) {
  const struct {
    const char* caso;
    const char* natureza;
    int tipo;
    const char* preparo;
  } casos[] = {
      {"senha de 4 dígitos, os quatro ICMS monofásicos, dois lacres, RECOPI", "VENDA DE COMBUSTIVEIS", 1, nullptr},
      {"importação por conta e ordem de pessoa física", "COMPRA PARA COMERCIALIZACAO", 0, nullptr},
      {"compra governamental", "VENDA A ORGAO PUBLICO", 1, nullptr},
      {"destinatário no exterior", "EXPORTACAO DE MERCADORIA", 1, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Looked up inside the loop, so each case takes a document still in typing after the earlier
    // ones have been authorised.
    const int id = Demo(c.natureza, c.tipo);
    ASSERT_GT(id, 0);
    Gerencia(id, [&](TF_eDoc_Nativo& f) {
      f.Aguardar = [](int) {};
      const size_t antes = sefaz->Chamadas().size();
      f.enviarNFeSelecionadas(Seleciona(f, {id}));
      const auto ch = sefaz->Chamadas();
      ASSERT_GT(ch.size(), antes) << Log(f);
      // The first call after `antes` has to be the batch itself. An empty `esquema` means the fake
      // authority had no schema complaint; the size check above keeps the index inside the list.
      EXPECT_EQ(ch[antes].esquema, "") << Log(f);
      EXPECT_EQ(Coluna(id, "situacao"), "A") << Log(f);
    });
  }
}

// Inputs still refused, with their messages: nothing is posted and the document is back in
// typing in the normal mode, its reason in red.
TEST_F(EsquemaNativoTest, InputsStillRefusedLeaveTheDocumentInTypingAndPostNothing) {
  // The four ids are resolved before the first case runs, since the preparations refer to them by
  // number and change the very rows these queries read.
  const int governo = Demo("VENDA A ORGAO PUBLICO");
  const int reforma = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 2 and "
                                 "situacao = 'D' and id_local_entrega is not null").asInt());
  const int importacao = Demo("COMPRA PARA COMERCIALIZACAO", 0);
  const int exportacao = Demo("EXPORTACAO DE MERCADORIA");
  // The nine-digit case runs under a fixed id, so the loop's own check of `c.id` could not tell
  // that its source document is absent; that is why this one is checked here.
  ASSERT_GT(exportacao, 0);
  // Keeps the first 43 digits and moves the check digit on by one modulo ten: a final 7 becomes 8,
  // a final 9 becomes 0. The key keeps its length of 44 and differs in its last digit alone.
  const std::string chaveRuim = "substr(chave_acesso, 1, 43) || mod(to_number(substr(chave_acesso, 44, 1)) + 1, 10)";
  // `preparo` damages one thing in the database, `modo` is the caption picked in the mode combo,
  // and `mensagem` must occur in one progress line. In the description case it is the long dash
  // that falls outside the schema's characters, not the accented letter. The nine-digit case
  // renames the document and its items in one block, so both carry the new id.
  const struct {
    const char* caso;
    int id;
    std::string preparo;
    const char* mensagem;
    const char* modo;
  } casos[] = {
      {"ente governamental sem tpOperGov", governo,
       "update tavro_ven.entidade set tipo_operacao_gov = null where id_entidade = (select id_entidade_dest from "
       "tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(governo) + ")",
       "tpOperGov (B34)", "SVC-AN"},
      {"descrição fora dos caracteres do esquema", reforma,
       "update tavro_nfe.item_nota set descricao = 'MOTOR ELÉTRICO – 3CV' where id_nota_fiscal = " + std::to_string(reforma),
       "recusada pelo esquema enviNFe_v4.00.xsd da SEFAZ, elemento /enviNFe/NFe/infNFe/det/prod/xProd", "SVC-AN"},
      // Without a password the code is the id, and this one has nine digits.
      {"código numérico de nove dígitos", 123456789,
       "BEGIN UPDATE TAVRO_NFE.NOTA_FISCAL SET ID_NOTA_FISCAL = 123456789, SENHA_CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = " +
           std::to_string(exportacao) + "; UPDATE TAVRO_NFE.ITEM_NOTA SET ID_NOTA_FISCAL = 123456789 WHERE ID_NOTA_FISCAL = " +
           std::to_string(exportacao) + "; END;",
       "(cNF_B03) \"123456789\" não cabe em oito dígitos", "Normal"},
      // In the normal mode, so that no new key is made for the mode.
      {"dígito da chave que não confere", importacao,
       "update tavro_nfe.nota_fiscal set chave_acesso = " + chaveRuim + " where id_nota_fiscal = " + std::to_string(importacao),
       "dígito verificador não confere", "Normal"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    ASSERT_GT(c.id, 0);
    // Runs before the manager opens, so that it reads the altered row from the start.
    Exec(c.preparo);
    Gerencia(c.id, [&](TF_eDoc_Nativo& f) {
      f.comboModo->SetItemIndex(f.comboModo->Items()->IndexOf(c.modo));
      f.ComboBoxMotivoContingencia->SetItemIndex(0);
      const size_t lotes = Lotes();
      f.enviarNFeSelecionadas(Seleciona(f, {c.id}));
      EXPECT_EQ(Lotes(), lotes) << "nothing posted";
      const int linha = Linha(f, QString::fromUtf8(c.mensagem));
      ASSERT_GE(linha, 0) << Log(f);
      EXPECT_EQ(f.RichProgresso->LineColor(linha), clRed);
      EXPECT_EQ(Coluna(c.id, "situacao"), "D");
      // For the two cases sent in SVC-AN this shows that the refusal also took back the emission
      // mode, not just the state.
      EXPECT_EQ(Coluna(c.id, "forma_emissao"), "1");
      // Finding the prefix at position 0 means "starts with": the key in the log and the picture
      // are checked for the schema case alone.
      if (std::string(c.caso).rfind("descrição", 0) == 0) {
        EXPECT_NE(Log(f).find("NF-e " + Coluna(c.id, "chave_acesso")), std::string::npos) << "names the document";
        Png(f, "edoc_nativo_esquema_recusada");
      }
    });
  }
}

// ---------------------------------------------------------------- EPEC

TEST_F(EsquemaNativoTest, EpecRegistersEachDocumentOnItsOwnAndTheResendGoesToTheNormalService) {
  // Not const, because the two are swapped below when the query returns the documents in the other
  // order.
  int a = Demo("VENDA A ORGAO PUBLICO"), b = Demo("EXPORTACAO DE MERCADORIA");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  Gerencia(a, [&](TF_eDoc_Nativo& f) {
    f.Aguardar = [](int) {};
    f.comboModo->SetItemIndex(f.comboModo->Items()->IndexOf("EPEC"));
    f.ComboBoxMotivoContingencia->SetItemIndex(0);
    // Two scripted answers, one per event: the test expects the first to leave its document
    // registered and the second to leave its document refused.
    sefaz->Roteiro("NFeRecepcaoEvento4", {"136", "573"});
    const size_t antes = sefaz->Chamadas().size();
    f.enviarNFeSelecionadas(Seleciona(f, {a, b}));
    const auto ch = sefaz->Chamadas();
    size_t ev = antes;
    while (ev < ch.size() && ch[ev].servico != "NFeRecepcaoEvento4") ++ev;
    ASSERT_LT(ev, ch.size()) << Log(f);
    EXPECT_EQ(ch[ev].esquema, "") << "both events valid";
    const QString corpo = QString::fromStdString(ch[ev].corpo);
    // The captured identifier is "ID", the event code 110140, the 44 digits of the key and the
    // sequence 01: 2 + 6 + 44 + 2 = 54 characters. Two matches in one body show that both events
    // travelled in the same call.
    const QRegularExpression id(QStringLiteral("Id=\"(ID110140[0-9]{44}01)\""));
    QStringList ids;
    for (auto it = id.globalMatch(corpo); it.hasNext();) ids << it.next().captured(1);
    ASSERT_EQ(ids.size(), 2);
    // The events go in the selection's order; the first gets the first scripted answer.
    if (ids[0].toStdString() != "ID110140" + Coluna(a, "chave_acesso") + "01") std::swap(a, b);
    // The key is read from the row after the send, not before, as choosing another mode can give
    // the document a new key.
    EXPECT_EQ(ids[0].toStdString(), "ID110140" + Coluna(a, "chave_acesso") + "01");
    EXPECT_EQ(ids[1].toStdString(), "ID110140" + Coluna(b, "chave_acesso") + "01");
    const int verde = Linha(f, "EPEC NFe " + QString::fromStdString(Coluna(a, "numero_documento")) + ": Código 136");
    const int vermelha = Linha(f, "EPEC NFe " + QString::fromStdString(Coluna(b, "numero_documento")) + ": Código 573");
    ASSERT_GE(verde, 0) << Log(f);
    ASSERT_GE(vermelha, 0) << Log(f);
    EXPECT_EQ(f.RichProgresso->LineColor(verde), clGreen);
    EXPECT_EQ(f.RichProgresso->LineColor(vermelha), clRed);
    // One answer must not decide for the other: the accepted document moves to 'P' with emission
    // form 4, while the refused one is back in 'D' with form 1.
    EXPECT_EQ(Coluna(a, "situacao"), "P");
    EXPECT_EQ(Coluna(a, "forma_emissao"), "4");
    EXPECT_EQ(Coluna(b, "situacao"), "D");
    EXPECT_EQ(Coluna(b, "forma_emissao"), "1");

    // The single re-send reaches the state's own service whatever the component's mode.
    f.spdNFe->ModoOperacao = vendor::TModoOperacaoNFe::moSVCRS;
    // Taken after the EPEC send, so the search below meets just the calls of the re-send.
    size_t r = sefaz->Chamadas().size();
    f.reenviarNFe(QString::number(a), QString::fromStdString(Coluna(a, "chave_acesso")));
    const auto depois = sefaz->Chamadas();
    while (r < depois.size() && depois[r].servico != "NFeAutorizacao4") ++r;
    ASSERT_LT(r, depois.size()) << Log(f);
    EXPECT_EQ(depois[r].autorizador, "MS") << "the state's own service, not SVC-RS";
  });
}

// ---------------------------------------------------------------- mail, addresses, certificate

TEST_F(EsquemaNativoTest, MailTrustsItsOwnChainOrTheSystemsNeverTheAuthoritys) {
  QTemporaryDir dir;
  // A second chain, generated apart from the suite's, so that the mail server's certificate is not
  // signed by the authority's root.
  const fakesefaz::Pki correio = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("smtp"));
  fakesmtp::Servidor smtp(correio.servidorCert.toStdString(), correio.servidorChave.toStdString());
  smtp.Credenciais("nfe@componentes.demo.com.br", "demo-smtp");
  // The port is known once the fake server is running, so it is written into the company's
  // parameters afterwards.
  Exec("update tavro_nfe.parametros set porta_smtp = " + std::to_string(smtp.Porta()) + " where codigo_empresa = 2");
  const int id = Demo("VENDA A ORGAO PUBLICO");
  const std::string cliente = Coluna(id, "id_entidade_dest");
  Exec("insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (99101, " + cliente +
       ", 'FA', 'compras@dourados.ms.gov.br')");
  // With the mail server's own chain: the XML and the PDF arrive after the authorisation.
  cadeiaEmail = correio.ca;
  // Repeated after each change of `cadeiaEmail`, so that the manager opened next works with the
  // new chain.
  Configuracao(2);
  const size_t antes = smtp.Mensagens().size();
  Gerencia(id, [&](TF_eDoc_Nativo& f) {
    f.Aguardar = [](int) {};
    f.enviarNFeSelecionadas(Seleciona(f, {id}));
    ASSERT_EQ(Coluna(id, "situacao"), "A") << Log(f);
    // An assertion that stops, because the next line takes the last message and needs one to
    // exist.
    ASSERT_EQ(smtp.Mensagens().size(), antes + 1) << Log(f);
    const std::string& m = smtp.Mensagens().back().dados;
    EXPECT_NE(m.find("application/pdf"), std::string::npos);
    EXPECT_NE(m.find("application/xml"), std::string::npos);
  });
  // Without one, the system's trust store does not know that server: refused in red.
  cadeiaEmail.clear();
  Configuracao(2);
  Gerencia(id, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja reenviar o email da nota Fiscal eletrônica?", mrYes);
    f.btnReenvia->Click();
    // Still the total reached by the first send: the second attempt, on the document authorised
    // above, has added no message.
    EXPECT_EQ(smtp.Mensagens().size(), antes + 1) << "a server the system does not trust gets nothing";
    const int falha = Linha(f, "Falha na conexão segura com o servidor de e-mail");
    ASSERT_GE(falha, 0) << Log(f);
    EXPECT_EQ(f.RichProgresso->LineColor(falha), clRed);
  });
}

TEST_F(EsquemaNativoTest, HttpAddressExpiredCertificateAndWrongPasswordSendNothingAndKeepThePasswordSecret) {
  const int id = Demo("VENDA A ORGAO PUBLICO");
  const std::string senha = PkiEsquema().senha.toStdString();
  // The cases build on one another through the database and nfeConfig.ini. The second and third
  // call Configuracao first to undo what the case before them left behind, and the wrong password
  // of the last one stays in place for the "Atualiza" step after the loop, so the order matters.
  const struct {
    const char* caso;
    std::function<void()> preparo;
    const char* mensagem;
    bool caixaAoAbrir = false;  // the certificate check of the opening says it in a box first
  } casos[] = {
      {"endereço http",
       [&] {
         QString s = sefaz->Configuracao(QDir(pasta.path()).filePath("envio"), QDir(pasta.path()).filePath("xml"));
         s.replace(QStringLiteral("https://"), QStringLiteral("http://"));
         QFile f(QDir(pasta.path()).filePath("nfeConfig.ini"));
         f.open(QIODevice::WriteOnly | QIODevice::Truncate);
         f.write(s.toUtf8());
       },
       "não é https"},
      {"certificado vencido",
       [&] {
         Configuracao(2);
         sqlengine::Binds b;
         b.set("C", sqlengine::Value::text(PkiEsquema().a1Vencido.toStdString()));
         Exec("update tavro_nfe.parametros set caminho_certificado = :C where codigo_empresa = 2", b);
       },
       "vencido"},
      {"senha errada",
       [&] {
         Configuracao(2);
         sqlengine::Binds b;
         // The certificate itself is the valid one, so the refusal can come from the password
         // alone and not from the expired file of the previous case.
         b.set("C", sqlengine::Value::text(PkiEsquema().a1.toStdString()));
         Exec("update tavro_nfe.parametros set caminho_certificado = :C, senha_certificado = 'errada-0417' "
              "where codigo_empresa = 2", b);
       },
       "Senha do certificado digital inválida", true},
  };
  // Anchored at the start and lenient about the blanks between the two sentences; whatever follows
  // them in the box is left open.
  const QRegularExpression caixaCertificado(QStringLiteral(
      "^Não foi possível localizar o certificado digital\\. Favor verifique o parâmetro \"caminho do certificado\"!\\s*"
      "Senha do certificado digital inválida"));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    c.preparo();
    // Puts the document back into typing in the normal mode, so each case starts from the same
    // state whatever the one before did to it.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1 where id_nota_fiscal = " + std::to_string(id));
    // The box appears while the manager is opening, so its answer has to be queued before
    // Gerencia.
    if (c.caixaAoAbrir) ui.expectBox(caixaCertificado, mrOk);
    Gerencia(id, [&](TF_eDoc_Nativo& f) {
      f.Aguardar = [](int) {};
      const size_t lotes = Lotes();
      f.enviarNFeSelecionadas(Seleciona(f, {id}));
      EXPECT_EQ(Lotes(), lotes);
      EXPECT_GE(Linha(f, QString::fromUtf8(c.mensagem)), 0) << Log(f);
      EXPECT_EQ(Coluna(id, "situacao"), "D");
      EXPECT_EQ(Log(f).find(senha), std::string::npos);
      EXPECT_EQ(Log(f).find("errada-0417"), std::string::npos);
    });
  }
  // "Atualiza" with that password: its red line, and the button is there for the next try.
  ui.expectBox(caixaCertificado, mrOk);
  Gerencia(id, [&](TF_eDoc_Nativo& f) {
    // Enabled by hand so that the click reaches the handler; the check below then shows that the
    // failed attempt did not leave it disabled.
    f.btnAtualizaStatus->SetEnabled(true);
    ui::testing::click(*f.btnAtualizaStatus);
    const int linha = Linha(f, "Senha do certificado digital inválida");
    ASSERT_GE(linha, 0) << Log(f);
    EXPECT_EQ(f.RichProgresso->LineColor(linha), clRed);
    EXPECT_TRUE(f.btnAtualizaStatus->Enabled());
    EXPECT_EQ(Log(f).find("errada-0417"), std::string::npos);
  });
  // Nor in any file the run wrote.
  for (const QString& raiz : {pasta.path(), temporaria.path()}) {
    QDirIterator it(raiz, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      // The suffix is tested first, so certificate containers are not even opened; files that
      // cannot be read are passed over as well.
      if (f.fileName().endsWith(".pfx") || !f.open(QIODevice::ReadOnly)) continue;
      const QByteArray conteudo = f.readAll();
      EXPECT_FALSE(conteudo.contains(QByteArray::fromStdString(senha))) << f.fileName().toStdString();
      EXPECT_FALSE(conteudo.contains("errada-0417")) << f.fileName().toStdString();
    }
  }
}

}  // namespace
