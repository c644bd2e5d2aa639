// The managers' "Envia" and "Imprime" on the demo's documents, each manager opened as its caller
// opens it (the NF-e by its id, the CT-e and MDF-e pages on the IN list the host fills), against
// the fake document server; and the host's trip-monitoring entry on the demo's monitored load,
// against the shipped fake of the integrations. No row or column is the test's: only the peers'
// ports are.
#include <QProcess>
#include <QRegularExpression>

#include "module/demo_roads/demo_roads_fixture.h"
#include "module/integrations/RegistraIntegracoes.h"
#include "module/integrations/monitoramento/MonitoramentoEntrada.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"

namespace {

using demoroads::DemoRoadsTest;
using ui::testing::ModalScript;

// Selects the manager page. The value decides which query is ticked, which IN list is filled and
// which call opens the manager.
enum Pagina { NFe, CTe, MDFe };

QStringList Log(TF_eDoc& f) { return f.RichProgresso->Lines()->ToQStringList(); }

// The document of the page, ticked alone.
void MarcaSo(TF_eDoc& f, Pagina p, int id) {
  // The NF-e page is opened on a single id, so it has nothing to tick.
  if (p == NFe) return;
  TQuery& q = p == CTe ? *f.Q_Cte : *f.Q_MDFe;
  ui::testing::click(*f.b_DesmarcarTodos);
  // Walks all the rows and writes SEL on each: 1 where the id matches and 0 elsewhere. With the
  // sent and the printed document both listed, this keeps a click from acting on the other one.
  for (q.First(); !q.Eof(); q.Next()) {
    q.Edit();
    q.FieldByName("SEL")->SetAsInteger(q.FieldByName(p == CTe ? "ID_CTE" : "ID_MDFE")->AsInteger() == id);
    q.Post();
  }
}

// "Envia" of a document in typing and "Imprime" of an authorised one, per manager: the sent one
// ends authorised with the server's protocol and XML, the printed one at the server's printer.
TEST_F(DemoRoadsTest, ManagersSendAndPrintTheDemosDocuments) {
  // Both answers are set for the three document types before any manager opens, so the first loop
  // below can't meet a request for the mode without a reply.
  for (const char* doc : {"nfe", "cte", "mdfe"}) {
    const std::string modo = std::string("/ManagerAPIWeb/") + doc + "/modo";
    servidor.Responder("GET", modo + "?GetConfig=1", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", modo + "?ImprimirUnidadeTributada=", {"OK"});
  }
  const struct {
    const char* estrada;
    Pagina pagina;
    const char* envio;      // id and key of the document in typing
    const char* impressao;  // id and key of the authorised one
    // Ends in "= ", ready for the id of the sent document to be appended.
    const char* tabela;     // where the sent one's state, protocol and XML are
  } estradas[] = {
      {"NF-e: envia a 8102 e imprime a 6101", NFe,
       "select n.id_nota_fiscal, n.chave_acesso from tavro_nfe.nota_fiscal n, tavro_mat.nota_entrada e where "
       "e.id_nota_fiscal = n.id_nota_fiscal and e.codigo_empresa = 1 and n.numero_documento = 8102 and n.situacao = 'D'",
       "select n.id_nota_fiscal, n.chave_acesso from tavro_nfe.nota_fiscal n, tavro_mat.nota_entrada e where "
       "e.id_nota_fiscal = n.id_nota_fiscal and e.codigo_empresa = 1 and e.nota_entrada = 6101 and n.situacao = 'A'",
       "select situacao, numero_protocolo, arquivo_nfe from tavro_nfe.nota_fiscal where id_nota_fiscal = "},
      {"CT-e: envia o 3302 e imprime o 3312", CTe,
       "select c.id_cte, v.chave_acesso_cte from tavro_fis.cte c, tavro_fis.v_cte v where v.id_cte = c.id_cte and "
       "c.codigo_empresa = 1 and c.numero_documento = 3302 and c.situacao = 'D'",
       "select c.id_cte, v.chave_acesso_cte from tavro_fis.cte c, tavro_fis.v_cte v where v.id_cte = c.id_cte and "
       "c.codigo_empresa = 1 and c.numero_documento = 3312 and c.situacao = 'A'",
       "select situacao, numero_protocolo, arquivo_cte from tavro_fis.cte where id_cte = "},
      {"MDF-e: envia o 601 e imprime o 621", MDFe,
       "select id_mdfe, chave_acesso from tavro_fis.mdfe where codigo_empresa = 1 and numero_mdfe = 601 and "
       "situacao_mdfe = 'D'",
       "select id_mdfe, chave_acesso from tavro_fis.mdfe where codigo_empresa = 1 and numero_mdfe = 621 and "
       "situacao_mdfe = 'A'",
       "select situacao_mdfe, numero_protocolo, arquivo_mdfe from tavro_fis.mdfe where id_mdfe = "},
  };
  for (const auto& e : estradas) {
    SCOPED_TRACE(e.estrada);
    // Reads id and key from the first row. It uses EXPECT because ASSERT can't be used in a lambda
    // that returns a value; the ids are asserted right after the call.
    auto documento = [&](const char* sql) {
      auto cur = db->query(sql);
      EXPECT_TRUE(cur->next()) << e.estrada << ": a demonstração não tem o documento";
      return std::make_pair(int(cur->value(0).asInt()), cur->value(1).asText());
    };
    const auto paraEnviar = documento(e.envio), paraImprimir = documento(e.impressao);
    const int envio = paraEnviar.first, impresso = paraImprimir.first;
    const std::string chaveEnvio = paraEnviar.second, chaveImpresso = paraImprimir.second;
    ASSERT_GT(envio, 0);
    ASSERT_GT(impresso, 0);
    // The document to print was authorised in the demo, not by this server, so the server has to
    // be told of it first. The MDF-e has its own call, and the last argument of the other one
    // tells a CT-e from an NF-e.
    if (e.pagina == MDFe) servidor.ConhecerMDFe(chaveImpresso, "AUTORIZADA");
    else servidor.Conhecer(chaveImpresso, "AUTORIZADA", e.pagina == CTe);
    // The server is shared by the three rounds, so the print check compares with the count at the
    // start of this round: from 1 it must go to 2.
    const size_t impressoes = servidor.Impressoes().size();

    // Each manager's session: the NF-e page opens once per document, the others on both.
    auto abre = [&](int id, const std::function<void(TF_eDoc&)>& passo) {
      bool aberto = false;
      ModalScript::push("F_eDoc", [&](TForm& form) {
        aberto = true;
        passo(static_cast<TF_eDoc&>(form));
        return mrOk;
      });
      IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
      if (e.pagina == NFe) {
        g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
        g->gerenciarNFe(id);
      } else {
        // The CT-e page reads list 15 and the MDF-e page list 16.
        const int lista = e.pagina == CTe ? 15 : 16;
        // Old rows under the key would add documents to the page, so the list is emptied before
        // the two ids go in.
        Exec("delete from tavro.clausula_in where chave = " + std::to_string(lista));
        for (int i : {envio, impresso})
          Exec("insert into tavro.clausula_in (chave, numero) values (" + std::to_string(lista) + ", " + std::to_string(i) + ")");
        e.pagina == CTe ? g->gerenciarCTe() : g->gerenciarMDFe();
      }
      ASSERT_TRUE(aberto) << e.estrada << ": o gerenciador não abriu";
      // The form is dropped and the global cleared after each session, so the next opening starts
      // with a new one.
      delete F_eDoc;
      F_eDoc = nullptr;
    };
    // Declared outside the script because the form and its log are gone by the time the checks
    // run.
    QStringList logEnvio;
    auto envia = [&](TF_eDoc& f) {
      MarcaSo(f, e.pagina, envio);
      ui::testing::click(*f.btnEnvia);
      logEnvio = Log(f);
    };
    auto imprime = [&](TF_eDoc& f) {
      MarcaSo(f, e.pagina, impresso);
      // Queued before the click, since the message box comes up while the click is still being
      // handled.
      ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
      ui::testing::click(*f.btnImprime);
    };
    if (e.pagina == NFe) {
      abre(envio, envia);
      abre(impresso, imprime);
    } else {
      // Both steps share one session here, so MarcaSo has to move the tick from the sent document
      // to the printed one in between.
      abre(0, [&](TF_eDoc& f) {
        envia(f);
        imprime(f);
      });
    }
    const std::string log = logEnvio.join("\n").toStdString();
    EXPECT_FALSE(logEnvio.join("\n").contains("Função ainda não instalada.")) << log;
    auto cur = db->query(e.tabela + std::to_string(envio));
    ASSERT_TRUE(cur->next());
    const auto livro = servidor.Documentos();
    // Fatal, because at() below throws for a key the server never received. The manager's log goes
    // into the message to show why.
    ASSERT_EQ(livro.count(chaveEnvio), 1u) << e.estrada << ": o documento não chegou ao servidor\n" << log;
    EXPECT_EQ(cur->value(0).asText(), "A") << e.estrada << ": o documento não foi autorizado\n" << log;
    // Protocol and XML are compared with the server's own record, so it isn't enough that the
    // columns are filled.
    EXPECT_EQ(cur->value(1).asText(), livro.at(chaveEnvio).protocolo) << e.estrada;
    EXPECT_EQ(cur->value(2).asText(), livro.at(chaveEnvio).xml) << e.estrada;
    const auto lado = servidor.Impressoes();
    // Exactly one more print: a second copy fails as well as none.
    ASSERT_EQ(lado.size(), impressoes + 1) << e.estrada << ": nada foi impresso";
    EXPECT_EQ(lado.back().chave, chaveImpresso) << e.estrada;
    if (e.pagina == NFe) {
      // The import's NF-e references the NF-e of the exit invoice it relates to.
      const std::string saida = Texto(
          "select n.chave_acesso from tavro_mat.nota_entrada_documentos d, tavro_mat.nota_saida s, tavro_nfe.nota_fiscal n, "
          "tavro_mat.nota_entrada e where e.id_nota_fiscal = " + std::to_string(envio) +
          " and d.sequencial_nota_entrada = e.sequencial_nota_entrada and s.sequencial_nota_saida = d.sequencial_nota_saida "
          "and n.id_nota_fiscal = s.id_nota_fiscal");
      // Without a full key the search below would look for the bare prefix "refNFe_BA02=" and
      // could pass on any reference.
      ASSERT_EQ(saida.size(), 44u) << e.estrada << ": a importação não tem a nota de saída relacionada";
      // The server's record names the lot the document came in, and the reference is looked for in
      // that lot's text.
      const QString lote = QString::fromStdString(servidor.TextoDoLote(livro.at(chaveEnvio).lote));
      EXPECT_TRUE(lote.contains(QString::fromStdString("refNFe_BA02=" + saida))) << lote.toStdString();
    }
  }
}

// "Envia" on the NF-e page of romaneio 1's sale 7001: its lot references the NF-e its exit invoice
// names among its documents.
TEST_F(DemoRoadsTest, SaleSentWithTheDocumentsOfItsExitInvoice) {
  // min() picks one id if several rows match, and still yields a row when none does.
  const int id = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and "
                            "numero_documento = 7001 and situacao = 'D'").asInt());
  ASSERT_GT(id, 0) << "Documentos da nota de saída: a NF-e 7001 não está na demonstração";
  const std::string chave = Texto("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id));
  // Goes from the NF-e to its exit invoice, then through that invoice's documents to the NF-e they
  // refer to, whose key the lot must carry.
  const std::string referida = Texto(
      "select n.chave_acesso from tavro_mat.nota_saida s, tavro_mat.nota_saida_documentos d, tavro_nfe.nota_fiscal n where "
      "s.id_nota_fiscal = " + std::to_string(id) + " and d.sequencial_nota_saida = s.sequencial_nota_saida and "
      "n.id_nota_fiscal = d.id_nota_fiscal");
  ASSERT_EQ(referida.size(), 44u) << "Documentos da nota de saída: a venda 7001 não refere nenhuma NF-e";
  QStringList log;
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    // Its titles carry neither account nor bank: the slips' check warns after the send.
    ui.expectBox(QString::fromUtf8("ATENÇÃO: Não está homologada a impressão de boleto para a conta , espécie de cobrança "
                                   "00000  e versão do sistema  1.0 e não será possível a emissão do boleto, por favor, "
                                   "contacte o administrador do sistema!"),
                 mrOk);
    ui::testing::click(*f.btnEnvia);
    log = Log(f);
    return mrOk;
  });
  IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
  // The form is modal: the script above has run by the time this returns, so the log is filled for
  // the checks below.
  g->gerenciarNFe(id);
  const auto livro = servidor.Documentos();
  ASSERT_EQ(livro.count(chave), 1u) << "Documentos da nota de saída: a NF-e não chegou ao servidor\n"
                                    << log.join("\n").toStdString();
  // What is checked is the text that reached the server, not what the form shows.
  const QString lote = QString::fromStdString(servidor.TextoDoLote(livro.at(chave).lote));
  EXPECT_TRUE(lote.contains(QString::fromStdString("refNFe_BA02=" + referida))) << lote.toStdString();
  // The demo's row started at 'D', so 'A' shows that the server's answer was written back.
  EXPECT_EQ(Texto("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id)), "A");
}

// The trip page of the demo's trip 8301, as its caller opens it (key 14): "Envia" sends its
// CT-e, which end authorised.
TEST_F(DemoRoadsTest, TripPageSendsItsCTe) {
  // Only the configuration reply is set up, as this test sends and doesn't print.
  for (const char* alvo : {"/ManagerAPIWeb/cte/modo?GetConfig=1"})
    servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
  // Gives the trip's CT-e as one line of number and state, ordered by number, such as "10:D,11:D".
  // The same query is run before and after sending.
  const std::string ctes = "select listagg(c.numero_documento || ':' || c.situacao, ',') within group (order by c.numero_documento) "
                           "from tavro_fis.cte c where c.id_cte_viagem = 8301";
  const std::string antes = Texto(ctes);
  // With no CT-e the list is empty, and the comparisons below would prove nothing.
  ASSERT_FALSE(antes.empty()) << "Página da viagem: a viagem 8301 não tem CT-e na demonstração";
  // Key 14 is the trip page's IN list; clearing it first leaves trip 8301 as the sole entry.
  Exec("delete from tavro.clausula_in where chave = 14");
  Exec("insert into tavro.clausula_in (chave, numero) values (14, 8301)");
  bool aberto = false;
  QStringList log;
  ModalScript::push("F_eDoc", [&](TForm& form) {
    aberto = true;
    auto& f = static_cast<TF_eDoc&>(form);
    // The trip page has to be showing before the click, as the send button is not tied to this
    // test's page by anything else here.
    EXPECT_TRUE(f.TabSheetViagem->TabVisible());
    ui::testing::click(*f.btnEnvia);
    log = Log(f);
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarViagem();
  ASSERT_TRUE(aberto) << "Página da viagem: o gerenciador não abriu";
  const std::string depois = Texto(ctes);
  // Some state must have changed; otherwise a trip already authorised in the demo would pass the
  // next check without a send.
  EXPECT_NE(depois, antes) << "Página da viagem: nada foi enviado\n" << log.join("\n").toStdString();
  // Each CT-e contributes one colon, so equal counts mean that every one ended in 'A'. "10:A,11:A"
  // gives 2 and 2 and passes; "10:A,11:D" gives 1 and 2 and fails.
  EXPECT_EQ(QString::fromStdString(depois).count(":A"), QString::fromStdString(depois).count(':'))
      << "Página da viagem: " << antes << " -> " << depois << "\n" << log.join("\n").toStdString();
}

// The manager on the demo's imported invoice, as e&Doc opens it: the DFe page prints its document at the server and
// exports the XML the demo keeps of it.
TEST_F(DemoRoadsTest, ImportedInvoicesDfePagePrintsAndExports) {
  // Takes the imported invoice with the lowest sequence among those linked to an NF-e, because the
  // manager is opened by the NF-e's id.
  const int entrada = int(Scalar("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where importada = 1 and "
                                 "id_nota_fiscal is not null").asInt());
  ASSERT_GT(entrada, 0) << "Página DFe: a demonstração não tem nota importada";
  const std::string chave = Texto("select chave_acesso_nfe from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                                  std::to_string(entrada));
  ASSERT_EQ(chave.size(), 44u);
  // The server has to know the key before the page asks it to print, as nothing is sent in this
  // test.
  servidor.Conhecer(chave);
  const size_t impressoes = servidor.Impressoes().size();
  const int id = int(Scalar("select id_nota_fiscal from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                            std::to_string(entrada)).asInt());
  // The path given to the export and read back at the end. It lies in the test's temporary folder.
  const QString destino = pasta.filePath(QString::fromStdString(chave) + "-procNFe.xml");
  bool aberto = false;
  ModalScript::push("F_eDoc", [&](TForm& form) {
    aberto = true;
    auto& f = static_cast<TF_eDoc&>(form);
    EXPECT_TRUE(f.TabSheetDFe->TabVisible()) << "Página DFe: a página não abriu";
    ui.expectBox("Documento impresso na impressora padrão!", mrOk);
    ui::testing::click(*f.btnImprime);
    // The pattern accepts any text, since what matters is the path that goes with the answer. It
    // is queued after the print click, so it can't take the place of the print message.
    ui.expectBox(QRegularExpression(".*"), mrOk, destino);
    ui::testing::click(*f.btnExporta);
    return mrOk;
  });
  // As the browse's e&Doc opens it for the invoice's NF-e.
  IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
  g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
  // The DFe page comes up from this ordinary NF-e call; the script above checks that its tab is
  // the visible one.
  g->gerenciarNFe(id);
  ASSERT_TRUE(aberto) << "Página DFe: o gerenciador não abriu";
  ASSERT_EQ(servidor.Impressoes().size(), impressoes + 1) << "Página DFe: nada foi impresso";
  EXPECT_EQ(servidor.Impressoes().back().chave, chave);
  QFile salvo(destino);
  ASSERT_TRUE(salvo.open(QIODevice::ReadOnly)) << "Página DFe: o XML não foi gravado";
  // The key is looked for inside its own tag, so another document's XML, or one that merely refers
  // to this key, doesn't pass.
  EXPECT_TRUE(salvo.readAll().contains(("<chNFe>" + chave + "</chNFe>").c_str()));
}

// "Documentos" on the NF-e page of invoice 1007 (company 1, account 112 under homologation): the
// warning, the slip stored with its fingerprint and mailed to the client's finance addresses,
// the merged file opened.
TEST_F(DemoRoadsTest, SlipsOfTheDemosAuthorisedNFe) {
  const int id = int(Scalar("select n.id_nota_fiscal from tavro_nfe.nota_fiscal n, tavro_mat.nota_saida s where "
                            "s.id_nota_fiscal = n.id_nota_fiscal and s.nota_saida = 1007 and n.situacao = 'A' and "
                            "n.codigo_empresa = 1").asInt());
  ASSERT_GT(id, 0) << "Boletos: a demonstração não tem a NF-e autorizada da nota 1007";
  // Counted before the click, because the demo may already hold slips and only the increase is
  // checked.
  const std::string antes = Texto("select count(*) from tavro_fin.titulo_receber_boleto");
  QStringList log;
  bool aberto = false;
  size_t paginas = 0;
  ModalScript::push("F_eDoc", [&](TForm& form) {
    aberto = true;
    auto& f = static_cast<TF_eDoc&>(form);
    ui.expectBox(QString::fromUtf8("ATENÇÃO! Conta Corrente em Homologação!"), mrOk);
    // The preview opens from within the click below, on top of the manager, so its script is
    // queued beforehand from inside the manager's script.
    ModalScript::push("F_Preview", [&](TForm& p) {
      // A viewer without a document leaves the count at 0, which the last check reports.
      if (const rpt::Document* d = static_cast<TF_Preview&>(p).ppViewer1->Document()) paginas = d->pages.size();
      return mrOk;
    });
    ui::testing::click(*f.btnDocumentos);
    log = Log(f);
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarNFe(id);
  ASSERT_TRUE(aberto) << "Boletos: o gerenciador não abriu";
  const std::string texto = log.join("\n").toStdString();
  // The homologation warning was queued as expected; if it is still pending, it never came up,
  // which means the account isn't in that state in the demo.
  EXPECT_TRUE(ui.script().pending().empty()) << "Boletos: a conta 112 não está em homologação na demonstração\n" << texto;
  EXPECT_FALSE(log.join("\n").contains("Não está homologada")) << texto;
  // Exactly one more slip than before: with 3 stored, 4 are expected.
  EXPECT_EQ(std::stoi(Texto("select count(*) from tavro_fin.titulo_receber_boleto")), std::stoi(antes) + 1)
      << "Boletos: nenhum boleto foi gravado\n" << texto;
  // The null fingerprint is turned into '-', so the comparison fails when none was stored.
  EXPECT_NE(Texto("select nvl(chave_boleto, '-') from tavro_fin.homologacao_boleto where id_especie_cobranca = 1 and "
                  "sequencial_conta_corrente = 112"),
            "-");
  // max() gives a single value however many notifications there are. Both addresses are expected
  // in one field, separated by a semicolon.
  EXPECT_EQ(Texto("select max(destinatario) from tavro.notificacao"), "financeiro@cliente1.com.br;contas@cliente1.com.br");
  // The opened paths are joined and searched, so other files may have been opened as well.
  EXPECT_TRUE(abertos.join(",").contains("Merge.pdf")) << abertos.join(",").toStdString();
  EXPECT_GT(paginas, 0u) << texto;
}

// The host's "--monitoramento 1 ROMANEIO" on the demo's monitored load, "Envia" on the form: the
// trip reaches the shipped fake of the platforms and the load keeps its code.
TEST_F(DemoRoadsTest, TripMonitoringFormSendsTheDemosLoad) {
  const int porta = tavrotest::PortaFechada();
  QProcess fake;
  // Errors and normal output are read as one stream, so a start-up failure shows in the message of
  // the ASSERT below.
  fake.setProcessChannelMode(QProcess::MergedChannels);
  fake.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tavro-integracoes-fake"), {QString::number(porta)});
  ASSERT_TRUE(fake.waitForStarted(5000));
  QString saida;
  // Waits for the line the fake prints once it serves, for at most 50 reads of 100 ms, about 5
  // seconds. The output is gathered in saida because it may arrive in pieces.
  for (int i = 0; i < 50 && !saida.contains(QStringLiteral("Serviços das integrações em")); ++i) {
    fake.waitForReadyRead(100);
    saida += QString::fromUtf8(fake.readAll());
  }
  ASSERT_TRUE(saida.contains(QStringLiteral("Serviços das integrações em"))) << saida.toStdString();
  // Only addresses that contain the fake's usual host and port change; replace() leaves the others
  // as they were.
  Exec("update tavro_mat.integracao_api set url = replace(url, '127.0.0.1:8095', '127.0.0.1:" + std::to_string(porta) + "')");
  Sync();
  RegistraIntegracoes();
  // Takes the latest load with this description and keeps its number as text, to be put into the
  // final query.
  const std::string romaneio =
      Texto("select max(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga monitorada Trafegus'");
  ASSERT_FALSE(romaneio.empty()) << "Monitoramento de viagem: a demonstração não tem a carga monitorada";
  bool aberto = false;
  QStringList tela;
  ModalScript::push("F_IntegracaoMonitoramentoViagens", [&](TForm& form) {
    // Shows that the entry point did open the form; otherwise the checks on its text would fail
    // without saying why.
    aberto = true;
    auto& f = static_cast<TF_IntegracaoMonitoramentoViagens&>(form);
    EXPECT_TRUE(f.btn_Envia->Visible());
    ui::testing::click(*f.btn_Envia);
    // Copied while the form is open, for the checks that follow its closing.
    tela = f.memoRetorno->Lines()->ToQStringList();
    return mrOk;
  });
  // The entry the host runs: company 1 and the load's number. It returns after the scripted form
  // closes, and 0 is the expected result.
  EXPECT_EQ(TavroMonitoramento(1, std::stod(romaneio), nullptr), 0);
  // Stopped before the checks that can end the test early, and waited for so that the QProcess
  // isn't destroyed with its program still running.
  fake.kill();
  fake.waitForFinished(5000);
  ASSERT_TRUE(aberto) << "Monitoramento de viagem: o formulário não abriu";
  const std::string texto = tela.join("\n").toStdString();
  // contains() on a list wants a whole line equal to this text, while the next check searches for
  // a fragment in the joined text.
  EXPECT_TRUE(tela.contains(QStringLiteral("Viagem Efetivada com sucesso!"))) << texto;
  EXPECT_FALSE(tela.join("\n").contains("ainda não instalada")) << texto;
  // The code and the state are joined so that one comparison covers both: 774512 is the trip's
  // code stored on the load and 2 its monitoring state.
  EXPECT_EQ(Texto("select id_viagem_trafegus || '/' || status_monitoramento from tavro_ven.romaneio where "
                  "sequencial_romaneio = " + romaneio),
            "774512/2")
      << texto;
}

}  // namespace
