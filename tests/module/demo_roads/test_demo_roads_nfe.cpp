// The document-server manager's NF-e page on the demo as shipped, opened as its callers open it
// (`gerenciarNFe` with the NF-e's id) and driven as a user: click, answer the box, type the
// motive or the range, against the fake document server. No row or column is the test's: only
// the server's port and what the server already holds are.
#include "module/demo_roads/demo_roads_fixture.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"
#include "module/edoc_server/U_eDocCancelamento.h"

namespace demoroads_nfe {

using demoroads::DemoRoadsTest;
using ui::testing::ModalScript;

QString LogDaPagina(TF_eDoc& f) { return f.RichProgresso->Lines()->ToQStringList().join("\n"); }

class DemoRoadsNFeTest : public DemoRoadsTest {
protected:
  void SetUp() override {
    DemoRoadsTest::SetUp();
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GetConfig=1", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=", {"OK"});
  }
  void TearDown() override {
    delete F_eDoc;
    F_eDoc = nullptr;
    DemoRoadsTest::TearDown();
  }
  // The demo's NF-e of company 1 numbered `numero` in `situacao`.
  int NFe(int numero, const char* situacao, const std::string& estrada) {
    const int id = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and "
                              "especie = 'NFe' and numero_documento = " + std::to_string(numero) + " and situacao = '" +
                              situacao + "'").asInt());
    EXPECT_GT(id, 0) << estrada << ": a demonstração não tem a NF-e " << numero << " em " << situacao;
    return id;
  }
  std::string Coluna(const std::string& expr, int id) {
    return Texto("select " + expr + " from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(id));
  }
  // The NF-e page on `id`, `passo` acting while it shows.
  void Pagina(const std::string& estrada, int id, const std::function<void(TF_eDoc&)>& passo) {
    bool aberto = false;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      aberto = true;
      auto& f = static_cast<TF_eDoc&>(form);
      EXPECT_TRUE(f.TabSheetNFe->TabVisible()) << estrada;
      passo(f);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarNFe(id);
    ASSERT_TRUE(aberto) << estrada << ": o gerenciador não abriu";
    EXPECT_TRUE(ui.script().pending().empty()) << estrada << ": uma caixa esperada não apareceu";
  }
};

// "Cancela" of the demo's authorised NF-e 83004, "Sim", the motive typed in the dialog: the row
// ends C with the server's protocol and date, the motive and the event's XML.
TEST_F(DemoRoadsNFeTest, CancelsTheDemosAuthorisedNFe) {
  const std::string estrada = "Cancelamento da NF-e";
  const int id = NFe(83004, "A", estrada);
  ASSERT_GT(id, 0);
  const std::string chave = Coluna("chave_acesso", id);
  ASSERT_EQ(chave.size(), 44u) << estrada << ": a NF-e não tem chave de acesso";
  servidor.Conhecer(chave);
  const QString motivo = QStringLiteral("Pedido cancelado pelo cliente antes do envio");
  QString log;
  bool dialogo = false;
  Pagina(estrada, id, [&](TF_eDoc& f) {
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    ModalScript::push("F_eDocCancelamento", [&](TForm& form) {
      auto& d = static_cast<TF_eDocCancelamento&>(form);
      dialogo = true;
      EXPECT_TRUE(d.pnlJustificativa->Visible());
      ui::testing::typeInto(*d.MemoJustificativaCancelamento, motivo);
      ui::testing::click(*d.B_Sair);
      return mrNone;
    });
    ui::testing::click(*f.btnCancela);
    log = LogDaPagina(f);
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "C") << log.toStdString();
    EXPECT_TRUE(f.GroupBoxCancelamento->Visible());
  });
  EXPECT_TRUE(dialogo) << estrada << ": o diálogo de cancelamento não abriu";
  std::vector<tavrotest::PedidoRecebido> pedidos;
  for (const auto& p : servidor.Pedidos())
    if (p.metodo == "POST" && p.caminho == "/ManagerAPIWeb/nfe/cancela") pedidos.push_back(p);
  ASSERT_EQ(pedidos.size(), 1u) << estrada << ": o cancelamento não chegou ao servidor\n" << log.toStdString();
  ASSERT_GE(pedidos[0].campos.size(), 2u) << pedidos[0].corpo;
  const std::vector<std::pair<std::string, std::string>> campos(pedidos[0].campos.begin(), pedidos[0].campos.begin() + 2);
  EXPECT_EQ(campos, (std::vector<std::pair<std::string, std::string>>{{"ChaveNota", chave}, {"Justificativa", motivo.toStdString()}}));
  const auto livro = servidor.Documentos().at(chave);
  ASSERT_FALSE(livro.protocoloCancelamento.empty()) << estrada << ": o cancelamento não chegou ao servidor\n"
                                                    << log.toStdString();
  EXPECT_EQ(Coluna("situacao", id), "C") << estrada << "\n" << log.toStdString();
  EXPECT_EQ(Coluna("numero_protocolo_cancelamento", id), livro.protocoloCancelamento);
  EXPECT_EQ(Coluna("to_char(data_cancelamento, 'dd/mm/yyyy hh24:mi:ss')", id), livro.dataCancelamento);
  EXPECT_EQ(QString::fromStdString(Coluna("justificativa_cancelamento", id)), motivo);
  EXPECT_EQ(Coluna("xml_cancelamento", id), livro.xmlCancelamento);
  EXPECT_NE(livro.xmlCancelamento.find(motivo.toStdString()), std::string::npos);
  EXPECT_TRUE(log.contains("Cancelamento de NF-e homologado")) << log.toStdString();
  EXPECT_FALSE(log.contains("ainda não instalada")) << log.toStdString();
}

// "Inutiliza" from the NF-e page of company 1: the range typed field by field, "&Inutilizar",
// "Sim": the server's text shown, the range stored with the server's protocol, the company, the
// motive, the operation ("1 - Saída") and who and when, and listed among the voided ranges.
TEST_F(DemoRoadsNFeTest, VoidsARangeOfNumbers) {
  const std::string estrada = "Inutilização de numeração";
  const int id = NFe(83004, "A", estrada);
  ASSERT_GT(id, 0);
  const QString motivo = QStringLiteral("Numeracao pulada por falha do sistema");
  const std::string antes = Texto("select count(*) from tavro_mat.inutilizacao_nfe");
  int listadas = -1;
  Pagina(estrada, id, [&](TF_eDoc& f) {
    ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
    ui.expectBox("Faixa 7201 a 7205 inutilizada", mrOk);
    ModalScript::push("F_Inutilizacao_eDoc", [&](TForm& tela) {
      auto& d = static_cast<TF_Inutilizacao_eDoc&>(tela);
      for (auto [e, t] : {std::pair{d.edtSerie, QStringLiteral("1")}, {d.edtFaixaInicial, QStringLiteral("7201")},
                          {d.edtFaixaFinal, QStringLiteral("7205")}, {d.edtMotivo, motivo}}) {
        ui::testing::typeInto(*e, t);
        ui::testing::pressKey(*e, Qt::Key_Tab);
      }
      ui::testing::click(*d.B_Grava);
      listadas = d.Q_Inutilizacoes->Locate("NUMERO_INICIAL", Variant(7201)) ? 1 : 0;
      return mrOk;
    });
    ui::testing::click(*f.btnInutiliza);
  });
  std::vector<tavrotest::PedidoRecebido> pedidos;
  for (const auto& p : servidor.Pedidos())
    if (p.metodo == "POST" && p.caminho == "/ManagerAPIWeb/nfe/inutiliza") pedidos.push_back(p);
  ASSERT_EQ(pedidos.size(), 1u) << estrada << ": a faixa não chegou ao servidor";
  EXPECT_EQ(std::stoi(Texto("select count(*) from tavro_mat.inutilizacao_nfe")), std::stoi(antes) + 1);
  auto cur = db->query("select serie, numero_final, motivo, codigo_empresa, numero_protocolo, indicador_operacao, "
                       "nvl(usuario_criacao, '-'), to_char(data_criacao, 'yyyy') from tavro_mat.inutilizacao_nfe where "
                       "numero_inicial = 7201");
  ASSERT_TRUE(cur->next()) << estrada << ": a faixa não foi gravada";
  EXPECT_EQ(cur->value(0).asText(), "1");
  EXPECT_EQ(cur->value(1).asInt(), 7205);
  EXPECT_EQ(QString::fromStdString(cur->value(2).asText()), motivo);
  EXPECT_EQ(cur->value(3).asInt(), 1);
  EXPECT_EQ(cur->value(4).asText().rfind("13526", 0), 0u) << cur->value(4).asText();
  EXPECT_EQ(cur->value(4).asText().size(), 15u) << cur->value(4).asText();
  EXPECT_EQ(cur->value(5).asInt(), 1);
  EXPECT_NE(cur->value(6).asText(), "-");
  EXPECT_EQ(cur->value(7).asText(), QDate::currentDate().toString("yyyy").toStdString());
  EXPECT_FALSE(cur->next());
  EXPECT_EQ(listadas, 1) << estrada << ": a faixa não aparece entre as inutilizadas";
}

// "Resolve" of the demo's NF-e 9602, left in processing (its lot's answer lost) while the server
// holds it authorised: the row ends A with the server's protocol and XML.
TEST_F(DemoRoadsNFeTest, ResolvesTheDemosNFeInProcessing) {
  const std::string estrada = "Resolve da NF-e";
  const int id = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and "
                            "numero_documento = 9602 and situacao = 'P'").asInt());
  ASSERT_GT(id, 0) << estrada << ": a demonstração não tem a NF-e 9602 em processamento";
  const std::string chave = Coluna("chave_acesso", id);
  ASSERT_EQ(chave.size(), 44u) << estrada << ": a NF-e não tem chave de acesso";
  servidor.Conhecer(chave);
  QString log;
  Pagina(estrada, id, [&](TF_eDoc& f) {
    ui::testing::click(*f.btnResolve);
    log = LogDaPagina(f);
    EXPECT_EQ(f.Q_NFe->FieldByName("SITUACAO")->AsString(), "A") << log.toStdString();
  });
  const auto livro = servidor.Documentos().at(chave);
  ASSERT_FALSE(livro.protocolo.empty());
  EXPECT_EQ(Coluna("situacao || '/' || numero_protocolo", id), "A/" + livro.protocolo) << estrada << "\n" << log.toStdString();
  EXPECT_EQ(QString::fromStdString(Coluna("arquivo_nfe", id)).trimmed().toStdString(), livro.xml) << log.toStdString();
  EXPECT_FALSE(log.contains("ainda não instalada")) << log.toStdString();
}

}  // namespace demoroads_nfe
