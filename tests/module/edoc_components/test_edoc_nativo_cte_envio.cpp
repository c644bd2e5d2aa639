// "Envia" of the components company's CT-e as a user reaches it: three CT-e in the grid's own
// order from the CT-e screen, the trip tab of a shipping list, the refusals that write
// nothing, a component failure in the middle of a run, and the emission modes of a carrier
// of Mato Grosso do Sul with the service status (the greyed FS-DA entry: test_edoc_nativo.cpp).
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "module/edoc_components/CTeFixture.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/vendor/Componentes.h"
#include "support/FakeAverbacao.h"
#include "support/FakeEdocServer.h"

namespace {

using ctetest::CTeNativoTest;
using ui::testing::ModalScript;

// The numbers the grid draws, in its order.
std::vector<int> Ordem(TDBGrid& g, TQuery& q) {
  std::vector<int> r;
  for (int i = 0; i < g.ViewRowCount(); ++i)
    if (const int rec = g.ViewRowRecNo(i); rec > 0) {
      q.SetRecNo(rec);
      r.push_back(q.FieldByName("NUMERO_DOCUMENTO")->AsInteger());
    }
  return r;
}

// A click on the title of the grid's column `legenda`.
void ClicaTitulo(TDBGrid& g, const QString& legenda) {
  auto* view = g.Widget()->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  QHeaderView* h = view->horizontalHeader();
  for (int s = 0; s < view->model()->columnCount(); ++s)
    if (view->model()->headerData(s, Qt::Horizontal).toString() == legenda) {
      QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(h->sectionViewportPosition(s) + 5, h->height() / 2));
      return;
    }
  ADD_FAILURE() << "no column " << legenda.toStdString();
}

// The access keys of the CT-e the authority received, in the order they came.
std::vector<QString> ChavesRecebidas(const std::vector<fakesefaz::Chamada>& chamadas) {
  std::vector<QString> r;
  static const QRegularExpression id(QStringLiteral("Id=\"CTe(\\d{44})\""));
  for (const auto& c : chamadas)
    if (c.servico == "CTeRecepcaoSincV4") r.push_back(id.match(QString::fromStdString(c.corpo)).captured(1));
  return r;
}

class CTeEnvioTest : public CTeNativoTest {};

// The demo's CT-e 10, 11 and 12 of the series 2, 3 and 1: ordered by series the grid shows
// 12, 10, 11, and that is the order they go in, one call each.
TEST_F(CTeEnvioTest, ThreeCTeGoInTheGridsOrderOneCallEachWithXmlMailAndInsurance) {
  tavrotest::FakeEdocServer peer;
  tavrotest::FakeAverbacao seguradora{peer, "averba-demo"};
  Exec("update tavro_mat.integracao_api set url = '" + peer.Base() + "' where nome = 'AVERBACAO SEGURO ATM'");
  // An MDF-e in typing carries CT-e 10 under its insurance.
  Exec("insert into tavro_fis.mdfe (id_mdfe, codigo_empresa, numero_mdfe, serie, situacao_mdfe) values (731902, 2, 7392, '1', 'D')");
  Exec("insert into tavro_fis.mdfe_documento (id_mdfe_documento, id_mdfe, id_cte) values (731902, 731902, 731014)");
  Exec("insert into tavro_fis.mdfe_seguro (id_mdfe_seguro, id_mdfe) values (731902, 731902)");
  Sync();
  sefaz->Roteiro("CTeStatusServicoV4", {"107"});
  const std::map<int, QString> chaves{{731014, Chave(731014)}, {731015, Chave(731015)}, {731016, Chave(731016)}};
  GerenciaCTe({731014, 731015, 731016}, [&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
    EXPECT_EQ(Ordem(*f.cxGridDBTCTeAvulso, *f.Q_Cte), (std::vector<int>{10, 11, 12}));
    ClicaTitulo(*f.cxGridDBTCTeAvulso, "Série");
    ASSERT_EQ(Ordem(*f.cxGridDBTCTeAvulso, *f.Q_Cte), (std::vector<int>{12, 10, 11}));
    f.btnEnvia->Click();
    const QStringList log = Log(f);
    const int a = int(log.indexOf("CTe 12 enviado a SEFAZ.")), b = int(log.indexOf("CTe 10 enviado a SEFAZ.")),
              c = int(log.indexOf("CTe 11 enviado a SEFAZ."));
    EXPECT_TRUE(a >= 0 && a < b && b < c) << log.join('\n').toStdString();
    for (const char* n : {"000000010", "000000011", "000000012"}) {
      const QString linha = QStringLiteral("CTe: %1 : Resultado: 100  Autorizado o uso do CT-e").arg(QLatin1String(n));
      EXPECT_EQ(Cor(f, linha), clGreen) << linha.toStdString() << "\n" << log.join('\n').toStdString();
    }
    EXPECT_EQ(Cor(f, "CTe 10 aguardando retorno da SEFAZ"), clBlack);
    // The grid, reopened in the user's order, shows what happened.
    EXPECT_EQ(Ordem(*f.cxGridDBTCTeAvulso, *f.Q_Cte), (std::vector<int>{12, 10, 11}));
    ASSERT_TRUE(f.Q_Cte->Locate("ID_CTE", 731014, {}));
    EXPECT_EQ(f.Q_Cte->FieldByName("SITUACAO")->AsString(), "A");
    EXPECT_EQ(f.Q_Cte->FieldByName("SITUACAO_AVERBACAO")->AsString(), "Aut");
    EXPECT_FALSE(f.Q_Cte->FieldByName("NUMERO_AVERBACAO")->AsString().isEmpty());
    Png(f, "nativo_cte_tres_enviados");
  });
  EXPECT_EQ(ChavesRecebidas(sefaz->Chamadas()), (std::vector<QString>{chaves.at(731016), chaves.at(731014), chaves.at(731015)}));
  for (const auto& c : sefaz->Chamadas())
    if (c.servico == "CTeRecepcaoSincV4") {
      EXPECT_EQ(c.resposta, "100") << "layout and signature verified by the authority";
      EXPECT_TRUE(c.esquema.empty()) << c.esquema;
    }
  for (const auto& [id, chave] : chaves) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Cte(id, "situacao"), "A");
    EXPECT_EQ(Cte(id, "numero_protocolo").size(), 15);
    EXPECT_FALSE(Cte(id, "to_char(data_autorizacao, 'dd/mm/yyyy hh24:mi:ss')").isEmpty());
    const QString xml = Cte(id, "arquivo_cte");
    EXPECT_TRUE(xml.contains("<cteProc") && xml.contains(chave));
    QFile arquivo(QDir(QDir(pasta.path()).filePath("xml")).filePath(chave + "-cte.xml"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(arquivo.readAll()), xml) << "ARQUIVO_CTE is the component's -cte.xml";
    const QString tx2 = Cte(id, "arquivo_tx2");
    EXPECT_TRUE(tx2.startsWith("incluirCTe"));
    EXPECT_FALSE(tx2.contains("Formato=tx2"));
    // Registered with the insurer, its number on the insurance row.
    const QString numero = Cte(id, "(select min(numero_averbacao) from tavro_fis.cte_seguro s where s.id_cte = cte.id_cte)");
    EXPECT_FALSE(numero.isEmpty());
    EXPECT_EQ(Cte(id, "(select min(situacao_averbacao) from tavro_fis.cte_seguro s where s.id_cte = cte.id_cte)"), "A");
  }
  EXPECT_EQ(seguradora.Chamadas().size(), 3u);
  // The MDF-e's insurance lists CT-e 10's number once, also after a second registration.
  const QString numero10 = Texto("select min(numero_averbacao) from tavro_fis.cte_seguro where id_cte = 731014");
  EXPECT_EQ(Texto("select count(*) || '/' || min(numero_averbacao) from tavro_fis.mdfe_seguro_averbacao where id_mdfe_seguro = 731902"),
            "1/" + numero10);
  GerenciaCTe({}, [&](TF_eDoc_Nativo& f) {
    f.b_SelecionarTodos->Click();
    f.btnAverbarSeguroManual->Click();
  });
  EXPECT_EQ(Texto("select count(*) from tavro_fis.mdfe_seguro_averbacao where id_mdfe_seguro = 731902"), "1");
  // Each taker's invoicing addresses got the XML and the DACTE.
  const auto mensagens = smtp->Mensagens();
  std::vector<std::string> para;
  for (const auto& m : mensagens) {
    para.insert(para.end(), m.para.begin(), m.para.end());
    EXPECT_NE(m.dados.find("application/pdf"), std::string::npos);
    EXPECT_NE(m.dados.find(".xml"), std::string::npos);
  }
  std::vector<std::string> esperados;
  for (int id : {731014, 731015, 731016}) {
    const QString emails = Texto(
        "select listagg(e.email, ',') within group (order by e.email) from tavro_ven.entidade_email e, tavro_fis.cte c "
        "where c.id_cte = " + std::to_string(id) +
        " and e.tipo_mail = 'FA' and e.id_entidade = decode(c.tomador_papel, 0, c.id_remetente, 1, c.id_expedidor, "
        "2, c.id_recebedor, 3, c.id_destinatario, 4, c.id_tomador)");
    for (const QString& e : emails.split(',', Qt::SkipEmptyParts)) esperados.push_back(e.toStdString());
  }
  EXPECT_FALSE(esperados.empty());
  std::sort(para.begin(), para.end());
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(para, esperados);
}

// From the shipping-list entry: shipping list 2's trip tab shows its CT-e, and "Envia" there
// sends it as from the CT-e screen; a carried NF-e not authorised refuses it first.
TEST_F(CTeEnvioTest, TheTripTabOfShippingListTwoSendsItsCTe) {
  const QString chave = Chave(731012);
  const std::string nfe = "(select min(n.id_nota_fiscal) from tavro_nfe.nota_fiscal n, tavro_fis.cte_viagem_pedido p "
                          "where p.id_cte_viagem_pedido = 7101 and n.sequencial_nota = p.sequencial_nota_saida)";
  Exec("update tavro_nfe.nota_fiscal set situacao = 'P' where id_nota_fiscal = " + nfe);
  Romaneio(2, [&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.TabSheetViagem->TabVisible());
    f.PageControl1->SetActivePage(f.TabSheetViagem);
    ASSERT_TRUE(f.Q_Viagem->Locate("ID_CTE", 731012, {}));
    EXPECT_EQ(f.Q_Viagem->FieldByName("NUMERO_DOCUMENTO")->AsInteger(), 3101);
    EXPECT_EQ(f.Q_Viagem->FieldByName("SEL")->AsInteger(), 1);
    ui.expectBox("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \rCTe 3101 - NFe 8103", mrOk);
    f.btnEnvia->Click();
  });
  EXPECT_EQ(Chamadas("CTeRecepcaoSincV4"), 0);
  EXPECT_EQ(Cte(731012, "situacao"), "D");
  EXPECT_TRUE(Cte(731012, "arquivo_tx2").isEmpty());

  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = " + nfe);
  Romaneio(2, [&](TF_eDoc_Nativo& f) {
    f.PageControl1->SetActivePage(f.TabSheetViagem);
    f.btnEnvia->Click();
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("CTe 3101 enviado a SEFAZ.")) << log.join('\n').toStdString();
    EXPECT_EQ(Cor(f, "CTe: 000003101 : Resultado: 100  Autorizado o uso do CT-e"), clGreen) << log.join('\n').toStdString();
    ASSERT_TRUE(f.Q_Viagem->Locate("ID_CTE", 731012, {}));
    EXPECT_EQ(f.Q_Viagem->FieldByName("SITUACAO")->AsString(), "A");
    Png(f, "nativo_cte_viagem_enviado");
  });
  EXPECT_EQ(ChavesRecebidas(sefaz->Chamadas()), std::vector<QString>{chave});
  EXPECT_EQ(Cte(731012, "situacao"), "A");
  EXPECT_TRUE(Cte(731012, "arquivo_cte").contains("<cteProc"));
}

// The CT-e of the oldest layout carries a seven-character capacity: reported in red, nothing
// of it written, while the 4.00 one beside it goes.
TEST_F(CTeEnvioTest, ASevenCharacterCapacityIsReportedInRedWhileTheOthersGo) {
  const QString chave = Chave(731013);
  GerenciaCTe({731001, 731013}, [&](TF_eDoc_Nativo& f) {
    f.btnEnvia->Click();
    const QString erro = "ERRO TAG CTe " + chave + ".O campo Capacidade (KG) do Veículo QAD2E44 ultrapassou 6 caracteres.";
    EXPECT_EQ(Cor(f, erro), clRed) << Log(f).join('\n').toStdString();
    EXPECT_FALSE(Log(f).contains("CTe 7313 enviado a SEFAZ."));
    EXPECT_EQ(Cor(f, "CTe: 000007301 : Resultado: 100  Autorizado o uso do CT-e"), clGreen);
  });
  EXPECT_EQ(Chamadas("CTeRecepcaoSincV4"), 1);
  EXPECT_EQ(Cte(731001, "situacao"), "A");
  EXPECT_EQ(Cte(731013, "situacao"), "D");
  EXPECT_TRUE(Cte(731013, "arquivo_tx2").isEmpty());
  EXPECT_TRUE(Cte(731013, "usuario_transmissao").isEmpty());
}

// The authority's answer to the second of three is garbage: the first is authorised, the
// second stays in processing, the third is not touched and nobody is mailed.
TEST_F(CTeEnvioTest, AComponentErrorOnTheSecondOfThreeEndsTheRun) {
  sefaz->Roteiro("CTeRecepcaoSincV4", {"100", "MALFORMADA"});
  const QString forma3 = Cte(731016, "forma_emissao");
  GerenciaCTe({731014, 731015, 731016}, [&](TF_eDoc_Nativo& f) {
    f.btnEnvia->Click();
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("CTe 11 enviado a SEFAZ."));
    EXPECT_FALSE(log.contains("CTe 12 enviado a SEFAZ.")) << log.join('\n').toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.size()) - 1), clRed) << log.join('\n').toStdString();
  });
  EXPECT_EQ(Chamadas("CTeRecepcaoSincV4"), 2);
  EXPECT_EQ(Cte(731014, "situacao"), "A");
  EXPECT_EQ(Cte(731015, "situacao"), "P");
  EXPECT_EQ(Cte(731016, "situacao"), "D");
  EXPECT_TRUE(Cte(731016, "arquivo_tx2").isEmpty());
  EXPECT_TRUE(Cte(731016, "usuario_transmissao").isEmpty());
  EXPECT_EQ(Cte(731016, "forma_emissao"), forma3);
  EXPECT_TRUE(smtp->Mensagens().empty());
}

// ---------------------------------------------------------------- modes and status

TEST_F(CTeEnvioTest, ModesOfACarrierOfMatoGrossoDoSul) {
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.comboModo->Items()->ToQStringList(), (QStringList{"Normal", "FS-DA", "SVC-RS", "EPEC", "NFF"}));
    EXPECT_EQ(f.Label22->Caption(), "Situação SVC-RS");
    EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
    // FS-DA: the reason box and its announcement; Normal hides it and clears the reason.
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência FS-DA\r\nInforme o Motivo da Contingência.", mrOk);
    Modo(f, "FS-DA");
    EXPECT_EQ(f.spdCTe->ModoOperacao, vendor::TModoOperacaoCTe::moFSDA);
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
    f.ComboBoxMotivoContingencia->SetItemIndex(0);
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Normal", mrOk);
    Modo(f, "Normal");
    EXPECT_EQ(f.spdCTe->ModoOperacao, vendor::TModoOperacaoCTe::moNormal);
    EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
    EXPECT_EQ(f.ComboBoxMotivoContingencia->ItemIndex(), -1);
    // EPEC: the component's mode, code 2 on the CT-e; without a motive nothing leaves.
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência EPEC\r\nInforme o Motivo da Contingência.", mrOk);
    Modo(f, "EPEC");
    EXPECT_EQ(f.spdCTe->ModoOperacao, vendor::TModoOperacaoCTe::moEPEC);
    ui.expectBox("Atenção! Informe o motivo da Contingência para prosseguir! ", mrOk);
    f.btnEnvia->Click();
    EXPECT_EQ(Chamadas("CTeRecepcaoEventoV4"), 0);
    f.ComboBoxMotivoContingencia->SetItemIndex(1);
    f.btnEnvia->Click();
    // The EPEC answered as one: the CT-e waits in P for the authoriser's return.
    EXPECT_TRUE(Log(f).join(u'\n').contains("NFe emitida em Contingência EPEC")) << Log(f).join(u'\n').toStdString();
  });
  EXPECT_EQ(Cte(731001, "forma_emissao"), "2");
  EXPECT_EQ(Cte(731001, "situacao"), "P");
  EXPECT_EQ(Cte(731001, "contingencia_justificativa"), "SEFAZ fora do ar");
  // Its EPEC (110113) went to the contingency authoriser of MS's carriers, never as a CT-e to
  // the authorisation.
  EXPECT_EQ(Chamadas("CTeRecepcaoSincV4"), 0);
  std::vector<fakesefaz::Chamada> epec;
  for (const auto& c : sefaz->Chamadas())
    if (c.servico == "CTeRecepcaoEventoV4") epec.push_back(c);
  ASSERT_EQ(epec.size(), 1u);
  EXPECT_EQ(epec[0].autorizador, "SVCRS");
  EXPECT_EQ(epec[0].resposta, "136");
  EXPECT_EQ(epec[0].esquemas, "eventoCTe_v4.00.xsd evEPECCTe_v4.00.xsd");
  EXPECT_NE(epec[0].corpo.find("<xJust>SEFAZ fora do ar</xJust>"), std::string::npos) << epec[0].corpo;
}

// A status query that fails on the contingency server leaves the component in the mode it
// had (NFF here); a company of country 5860 asks nothing.
TEST_F(CTeEnvioTest, StatusFailureInTheContingencyStepKeepsTheModeAnd5860AsksNothing) {
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência NFF\r\nInforme o Motivo da Contingência.", mrOk);
    Modo(f, "NFF");
    ASSERT_EQ(f.spdCTe->ModoOperacao, vendor::TModoOperacaoCTe::moNFF);
    sefaz->Roteiro("CTeStatusServicoV4", {"107", "MALFORMADA"});
    const int antes = Chamadas("CTeStatusServicoV4");
    f.btnAtualizaStatus->Click();
    EXPECT_EQ(Chamadas("CTeStatusServicoV4"), antes + 2);
    EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
    EXPECT_EQ(f.lblScan->Caption(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(f.spdCTe->ModoOperacao, vendor::TModoOperacaoCTe::moNFF);
  });
  Exec("update tavro.config_tavro set codigo_pais_empresa = 5860");
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    const int antes = Chamadas("CTeStatusServicoV4");
    f.TimerAtualizaStatus->SetEnabled(false);
    f.btnAtualizaStatus->SetEnabled(true);
    f.btnAtualizaStatus->Click();
    EXPECT_EQ(Chamadas("CTeStatusServicoV4"), antes);
  });
}

// The document server's CT-e mode, as the form offers it: FS-DA there selects the second
// entry with the reason box and names the server's environment; anything else is NORMAL; an
// exception answer raises its text.
TEST_F(CTeEnvioTest, RetornaModoCTeAsksTheDocumentServer) {
  tavrotest::FakeEdocServer servidor;
  Exec("update tavro_nfe.parametros set edoc_host = '127.0.0.1', edoc_porta = '" + std::to_string(servidor.Porta()) +
       "', edoc_grupo = 'G2', edoc_usuario = 'ana', edoc_senha = 's3gr3d0', edoc_delimitador = '|' where codigo_empresa = 2");
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?getconfig", {"ModoOperacao=Normal|Ambiente=2|"});
    EXPECT_EQ(f.retornaModoCTe(), "NORMAL");
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?getconfig", {"ModoOperacao=fsda|Ambiente=1|"});
    EXPECT_EQ(f.retornaModoCTe(), "CONTINGENCIA");
    EXPECT_EQ(f.comboModo->ItemIndex(), 1);
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
    EXPECT_EQ(f.lblAmbiente->Caption(), "Produção");
    servidor.Responder("GET", "/ManagerAPIWeb/cte/modo?getconfig", {"EXCEPTION|Grupo sem CT-e"});
    EXPECT_THROW(f.retornaModoCTe(), Exception);
  });
}

}  // namespace
