// The document-server manager's other pages on the demo as shipped, each opened through the entry
// its caller takes (`gerenciarRomaneio`, `gerenciarOrdemCompra`, `gerenciarNFSe`, `gerenciarCTe`,
// `gerenciarMDFe`) and driven as a user: tick, click, answer the box, type the motive, against
// the fake document server (and the fake insurer on the same port). No row or column is the
// test's: only the peers' ports and what the server already holds are.
#include "module/demo_roads/demo_roads_fixture.h"
#include "module/edoc_control/U_eDocSetaChaveNFSe.h"
#include "module/edoc_server/U_eDocCancelamento.h"
#include "support/FakeAverbacao.h"
#include "support/FakeNFSe.h"

namespace demoroads_paginas {

using demoroads::DemoRoadsTest;
using ui::testing::ModalScript;

QString LogDaPagina(TF_eDoc& f) { return f.RichProgresso->Lines()->ToQStringList().join("\n"); }

// The slip step's own warning for titles with neither account nor charge kind, as the demo's
// sales are (the send goes on).
const char kBoletoNaoHomologado[] =
    "ATENÇÃO: Não está homologada a impressão de boleto para a conta , espécie de cobrança 00000  e versão do sistema  "
    "1.0 e não será possível a emissão do boleto, por favor, contacte o administrador do sistema!";

// The rows of `q` ticked where `campo` is `valor`, the others cleared, as the user clicks them:
// the row clicked last stays current (the NFS-e page's print and cancellation take that row).
void MarcaSo(TF_eDoc& f, TQuery& q, const char* campo, int valor) {
  ui::testing::click(*f.b_DesmarcarTodos);
  for (q.First(); !q.Eof(); q.Next())
    if (q.FieldByName(campo)->AsInteger() == valor) {
      q.Edit();
      q.FieldByName("SEL")->SetAsInteger(1);
      q.Post();
    }
  EXPECT_TRUE(q.Locate(campo, Variant(valor))) << campo << " " << valor;
}

// The cancellation dialog answered with the typed motive and OK.
void Justifica(const QString& texto) {
  ModalScript::push("F_eDocCancelamento", [texto](TForm& form) {
    auto& d = static_cast<TF_eDocCancelamento&>(form);
    ui::testing::typeInto(*d.MemoJustificativaCancelamento, texto);
    ui::testing::click(*d.B_Sair);
    return mrNone;
  });
}

class DemoRoadsPaginasTest : public DemoRoadsTest {
protected:
  void SetUp() override {
    DemoRoadsTest::SetUp();
    for (const char* doc : {"nfe", "nfse", "cte", "mdfe"}) {
      const std::string modo = std::string("/ManagerAPIWeb/") + doc + "/modo";
      servidor.Responder("GET", modo + "?GetConfig=1", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
      servidor.Responder("GET", modo + "?ImprimirUnidadeTributada=", {"OK"});
      servidor.Responder("GET", modo + "?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    }
  }
  void TearDown() override {
    delete F_eDoc;
    F_eDoc = nullptr;
    DemoRoadsTest::TearDown();
  }
  // The caller's IN list `chave` holding these ids.
  void Lista(int chave, std::initializer_list<int> ids) {
    Exec("delete from tavro.clausula_in where chave = " + std::to_string(chave));
    for (int id : ids)
      Exec("insert into tavro.clausula_in (chave, numero) values (" + std::to_string(chave) + ", " + std::to_string(id) + ")");
  }
  // The manager opened by `entrada`, `passo` acting while it shows.
  void Gerencia(const std::string& estrada, const std::function<void(IImplementsEdoc&)>& entrada,
                const std::function<void(TF_eDoc&)>& passo) {
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      aberto = true;
      passo(static_cast<TF_eDoc&>(form));
      return mrOk;
    });
    entrada(*CriarGerenciadorEdoc(0, 1));
    ASSERT_TRUE(aberto) << estrada << ": o gerenciador não abriu";
    EXPECT_TRUE(ui.script().pending().empty()) << estrada << ": uma caixa esperada não apareceu";
  }
  int Id(const std::string& sql, const std::string& estrada) {
    const int id = int(Scalar(sql).asInt());
    EXPECT_GT(id, 0) << estrada << ": a demonstração não tem o documento";
    return id;
  }
};

// The romaneio page of the demo's romaneio 1: "Envia" of its sale 7001 in typing ends authorised
// with the server's protocol and XML; "Imprime" of its authorised 7003 prints at the server.
TEST_F(DemoRoadsPaginasTest, RomaneioPageSendsAndPrintsItsNFe) {
  const std::string estrada = "Página do romaneio";
  const int envio = Id("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where sequencial_romaneio = 1 and "
                       "numero_documento = 7001 and situacao = 'D'", estrada);
  const int impresso = Id("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where sequencial_romaneio = 1 and "
                          "numero_documento = 7003 and situacao = 'A'", estrada);
  ASSERT_TRUE(envio && impresso);
  const std::string chave = Texto("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(envio));
  const std::string chaveImpressa =
      Texto("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(impresso));
  servidor.Conhecer(chaveImpressa);
  Lista(14, {1});
  QString log;
  Gerencia(estrada, [](IImplementsEdoc& g) { g.gerenciarRomaneio(); }, [&](TF_eDoc& f) {
    EXPECT_TRUE(f.TabSheetRomaneio->TabVisible());
    MarcaSo(f, *f.Q_Romaneio, "ID_NOTA_FISCAL", envio);
    ui.expectBox(QString::fromUtf8(kBoletoNaoHomologado), mrOk);
    ui::testing::click(*f.btnEnvia);
    log = LogDaPagina(f);
    MarcaSo(f, *f.Q_Romaneio, "ID_NOTA_FISCAL", impresso);
    ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
    ui::testing::click(*f.btnImprime);
  });
  const auto livro = servidor.Documentos();
  ASSERT_EQ(livro.count(chave), 1u) << estrada << ": a NF-e não chegou ao servidor\n" << log.toStdString();
  auto cur = db->query("select situacao, numero_protocolo, arquivo_nfe from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                       std::to_string(envio));
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(cur->value(0).asText(), "A") << estrada << "\n" << log.toStdString();
  EXPECT_EQ(cur->value(1).asText(), livro.at(chave).protocolo);
  EXPECT_EQ(QString::fromStdString(cur->value(2).asText()).trimmed().toStdString(), livro.at(chave).xml);
  EXPECT_FALSE(log.contains("ainda não instalada")) << log.toStdString();
  ASSERT_FALSE(servidor.Impressoes().empty()) << estrada << ": nada foi impresso";
  EXPECT_EQ(servidor.Impressoes().back().chave, chaveImpressa);
}

// The purchase-order page of the demo's cattle order 1: "Envia" of its NF-e in typing ends
// authorised with the server's protocol.
TEST_F(DemoRoadsPaginasTest, PurchaseOrderPageSendsItsNFe) {
  const std::string estrada = "Página da ordem de compra";
  const int envio = Id("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where id_ordem_compra_gado = 1 and "
                       "situacao = 'D'", estrada);
  ASSERT_GT(envio, 0);
  const std::string chave = Texto("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(envio));
  ASSERT_EQ(chave.size(), 44u) << estrada << ": a NF-e em digitação não tem chave de acesso";
  QString log;
  Gerencia(estrada, [](IImplementsEdoc& g) { g.gerenciarOrdemCompra(1); }, [&](TF_eDoc& f) {
    EXPECT_TRUE(f.TabSheetOrdemCompra->TabVisible());
    MarcaSo(f, *f.Q_OrdemCompra, "ID_NOTA_FISCAL", envio);
    ui::testing::click(*f.btnEnvia);
    log = LogDaPagina(f);
  });
  const auto livro = servidor.Documentos();
  ASSERT_EQ(livro.count(chave), 1u) << estrada << ": a NF-e não chegou ao servidor\n" << log.toStdString();
  EXPECT_EQ(Texto("select situacao || '/' || numero_protocolo from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                  std::to_string(envio)),
            "A/" + livro.at(chave).protocolo)
      << log.toStdString();
  EXPECT_FALSE(log.contains("ainda não instalada")) << log.toStdString();
}

// The NFS-e page on the caller's list of company 1's service invoices: "Envia" of RPS 6701 (the
// key dialog left without a key) ends authorised with the server's protocol; "Imprime" of the
// authorised 6705 prints at the server; "Cancela" of the sent one, the motive typed, ends in C.
TEST_F(DemoRoadsPaginasTest, NfsePageSendsAndPrintsTheDemosRps) {
  const std::string estrada = "Página da NFS-e";
  tavrotest::LivroNFSe nfse(servidor);
  auto rps = [&](int numero, const char* situacao) {
    return Id("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and especie = 'NFSE' and "
              "numero_documento = " + std::to_string(numero) + " and situacao = '" + situacao + "'", estrada);
  };
  const int envio = rps(6701, "D"), impresso = rps(6705, "A");
  ASSERT_TRUE(envio && impresso);
  const int chave = 77;
  Lista(chave, {envio, impresso});
  const QString motivo = QStringLiteral("Servico faturado em duplicidade");
  QString log, cancelamento;
  std::string enviada;
  QStringList dialogos;
  Gerencia(estrada, [&](IImplementsEdoc& g) { g.gerenciarNFSe(chave); }, [&](TF_eDoc& f) {
    EXPECT_TRUE(f.TabSheetNFSe->TabVisible());
    MarcaSo(f, *f.Q_NFSe, "ID_NOTA_FISCAL", envio);
    ModalScript::push("F_eDocSetaChaveNFSe", [&](TForm& form) {
      dialogos << static_cast<TF_eDocSetaChaveNFSe&>(form).edNFSe->Text();
      return mrCancel;
    });
    ui.expectBox(QString::fromUtf8(kBoletoNaoHomologado), mrOk);
    ui::testing::click(*f.btnEnvia);
    log = LogDaPagina(f);
    enviada = Texto("select situacao || '/' || numero_protocolo from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                    std::to_string(envio));
    MarcaSo(f, *f.Q_NFSe, "ID_NOTA_FISCAL", impresso);
    ui.expectBox("Documentos impressos na impressora padrão!", mrOk);
    ui::testing::click(*f.btnImprime);
    // The RPS just authorised, cancelled with the motive typed.
    MarcaSo(f, *f.Q_NFSe, "ID_NOTA_FISCAL", envio);
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    Justifica(motivo);
    ui::testing::click(*f.btnCancela);
    cancelamento = LogDaPagina(f);
  });
  const auto notas = nfse.Notas();
  ASSERT_EQ(notas.count(std::to_string(envio)), 1u) << estrada << ": o RPS não chegou ao servidor\n" << log.toStdString();
  EXPECT_EQ(dialogos, QStringList{"6701"});
  EXPECT_EQ(enviada, "A/" + notas.at(std::to_string(envio)).protocolo) << log.toStdString();
  EXPECT_EQ(nfse.Notas().at(std::to_string(envio)).palavra, "CANCELADA") << cancelamento.toStdString();
  EXPECT_EQ(Texto("select situacao || '/' || justificativa_cancelamento from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                  std::to_string(envio)),
            "C/" + motivo.toStdString())
      << cancelamento.toStdString();
  ASSERT_FALSE(servidor.Impressoes().empty()) << estrada << ": nada foi impresso";
  EXPECT_EQ(servidor.Impressoes().back().tipo, "nfse");
  EXPECT_EQ(servidor.Impressoes().back().chave,
            Texto("select chave_acesso from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(impresso)));
}

// The CT-e page: "Cancela" of the demo's authorised CT-e 6401, "Sim", the motive typed in the
// dialog: C with the server's protocol, the motive and the event's XML; its cargo insurance
// cancelled at the insurer.
TEST_F(DemoRoadsPaginasTest, CtePageCancelsTheDemosAuthorisedCTe) {
  const std::string estrada = "Cancelamento do CT-e";
  tavrotest::FakeAverbacao seguradora(servidor, "averba-demo");
  Exec("update tavro_mat.integracao_api set url = '" + servidor.Base() + "' where nome = 'AVERBACAO SEGURO ATM'");
  Sync();
  const int id = Id("select min(id_cte) from tavro_fis.cte where codigo_empresa = 1 and numero_documento = 6401 and "
                    "situacao = 'A'", estrada);
  ASSERT_GT(id, 0);
  const std::string chave = Texto("select chave_acesso_cte from tavro_fis.v_cte where id_cte = " + std::to_string(id));
  servidor.Conhecer(chave, "AUTORIZADA", true, "6401");
  const QString motivo = QStringLiteral("Frete registrado em duplicidade para o cliente");
  Lista(15, {id});
  QString log;
  Gerencia(estrada, [](IImplementsEdoc& g) { g.gerenciarCTe(); }, [&](TF_eDoc& f) {
    MarcaSo(f, *f.Q_Cte, "ID_CTE", id);
    ui.expectBox("Deseja realmente Cancelar esta(s) CTe(s)?", mrYes);
    Justifica(motivo);
    ui::testing::click(*f.btnCancela);
    log = LogDaPagina(f);
  });
  const auto livro = servidor.Documentos().at(chave);
  auto cur = db->query("select situacao, numero_protocolo_cancelamento, justificativa_cancelamento, xml_cancelamento "
                       "from tavro_fis.cte where id_cte = " + std::to_string(id));
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(cur->value(0).asText(), "C") << estrada << "\n" << log.toStdString();
  EXPECT_EQ(cur->value(1).asText(), livro.protocoloCancelamento);
  EXPECT_EQ(QString::fromStdString(cur->value(2).asText()), motivo);
  EXPECT_NE(cur->value(3).asText().find("<procEventoCTe"), std::string::npos);
  EXPECT_TRUE(log.contains("Evento registrado e vinculado a CT-e")) << log.toStdString();
  EXPECT_EQ(Texto("select situacao_averbacao from tavro_fis.cte_seguro where responsavel_seguro = 4 and id_cte = " +
                  std::to_string(id)),
            "C")
      << log.toStdString();
}

// The MDF-e page on the demo's authorised 621 and 622: "Inserir Condutor" (the button the page
// hides, clicked as its handler) with the driver picked in the staff search, "Encerra" of 621
// answered yes, "Cancela" of 622 with the motive typed: the driver's row, E with the closure's
// protocol, C with the cancellation's.
TEST_F(DemoRoadsPaginasTest, MdfePageAddsADriverClosesAndCancels) {
  const std::string estrada = "Eventos do MDF-e";
  auto mdfe = [&](int numero) {
    return Id("select min(id_mdfe) from tavro_fis.mdfe where codigo_empresa = 1 and numero_mdfe = " + std::to_string(numero) +
              " and situacao_mdfe = 'A'", estrada);
  };
  const int encerrado = mdfe(621), cancelado = mdfe(622);
  ASSERT_TRUE(encerrado && cancelado);
  auto chave = [&](int id) { return Texto("select chave_acesso from tavro_fis.mdfe where id_mdfe = " + std::to_string(id)); };
  servidor.ConhecerMDFe(chave(encerrado), "AUTORIZADA", "621");
  servidor.ConhecerMDFe(chave(cancelado), "AUTORIZADA", "622");
  const std::string motorista = Texto("select max(f.nome) from tavro_rh.funcionario f where f.nome = 'João Conceição Brandão'");
  ASSERT_FALSE(motorista.empty()) << estrada << ": a demonstração não tem o motorista";
  const QString motivo = QStringLiteral("Viagem desfeita, carga devolvida para a origem");
  Lista(16, {encerrado, cancelado});
  QString log;
  Gerencia(estrada, [](IImplementsEdoc& g) { g.gerenciarMDFe(); }, [&](TF_eDoc& f) {
    MarcaSo(f, *f.Q_MDFe, "ID_MDFE", encerrado);
    ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal5&>(form);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Nome"), Variant(QString::fromStdString(motorista))));
      return mrOk;
    });
    f.btnInserirCondutor->OnClick(f.btnInserirCondutor);
    ui.expectBox("Deseja realmente Encerrar esta(s) MDFe(s)?", mrYes);
    ui::testing::click(*f.btnEncerra);
    MarcaSo(f, *f.Q_MDFe, "ID_MDFE", cancelado);
    ui.expectBox("Deseja realmente Cancelar esta(s) MDFe(s)?", mrYes);
    Justifica(motivo);
    ui::testing::click(*f.btnCancela);
    log = LogDaPagina(f);
  });
  const auto livro = servidor.Documentos();
  const auto& e = livro.at(chave(encerrado));
  const auto& c = livro.at(chave(cancelado));
  EXPECT_EQ(e.condutores.size(), 1u) << estrada << ": o condutor não chegou ao servidor\n" << log.toStdString();
  EXPECT_EQ(Texto("select listagg(nome, ',') within group (order by nome) from tavro_fis.mdfe_motorista where id_mdfe = " +
                  std::to_string(encerrado) + " and nome = '" + motorista + "'"),
            motorista);
  EXPECT_EQ(Texto("select situacao_mdfe || '/' || numero_protocolo_encerramento from tavro_fis.mdfe where id_mdfe = " +
                  std::to_string(encerrado)),
            "E/" + e.protocoloEncerramento)
      << log.toStdString();
  EXPECT_EQ(Texto("select situacao_mdfe || '/' || numero_protocolo_cancelamento || '/' || justificativa_cancelamento from "
                  "tavro_fis.mdfe where id_mdfe = " + std::to_string(cancelado)),
            "C/" + c.protocoloCancelamento + "/" + motivo.toStdString())
      << log.toStdString();
}

}  // namespace demoroads_paginas
