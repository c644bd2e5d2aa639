// The CT-e and trip pages of the document-server manager as a user takes them: the CT-e listed
// under key 15 (or the trips under key 14), the manager opened through its entry, "Envia"
// against the fake server's document book, and the rows, logs and requests at the end.

#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

#include "module/edoc_server/cte_fixture.h"
#include "support/EsquemaTx2.h"

namespace {

using namespace ctetest;


// The road: CT-e under key 15, the CT-e page with its ticks, strip and status, the user unticks
// the one in processing and presses "Envia"; one lot, one consultation by lot, the rows at the end.
TEST_F(CTeTest, Key15PageSendsTheLotAndTheRowsEndAuthorisedAndDenied) {
  Lista(15, {83102, 83106, 83111, 83112, 83115});
  servidor.Situacao(Chave(83106), Sit("DENEGADA", "Uso Denegado: irregularidade fiscal do emitente", "301"));
  Abrir([&](TF_eDoc& f) {
    EXPECT_TRUE(f.TabSheetCTe->TabVisible() && f.PageControl1->ActivePage() == f.TabSheetCTe);
    EXPECT_FALSE(f.TabSheetViagem->TabVisible());
    EXPECT_FALSE(f.TabSheetNFe->TabVisible());
    EXPECT_EQ(f.lblImpressao->Caption(), "DACTE");
    // Ticked: typing and processing, outside manual categories.
    EXPECT_EQ(Marcas(f.Q_Cte), (std::map<int, int>{{83102, 1}, {83106, 1}, {83111, 1}, {83112, 0}, {83115, 0}}));
    EXPECT_EQ(f.cxGridDBTCTeAvulso->Columns()->Items(4)->FieldName(), "NUMERO_DOCUMENTO");
    ASSERT_TRUE(f.Q_Cte->Locate("ID_CTE", Variant(83112)));
    EXPECT_EQ(f.Q_Cte->FieldByName("SITUACAO_NOTA")->AsString(), "Autorizado");
    EXPECT_EQ(f.Q_Cte->FieldByName("MODO")->AsString(), "Normal");
    EXPECT_EQ(f.Q_Cte->FieldByName("DESCRICAO_TIPO_CTE")->AsString(), "Normal");
    EXPECT_EQ(f.Q_Cte->FieldByName("VALOR_PREST_SERVICO_TOTAL")->DisplayText(), "1.300,00");
    EXPECT_TRUE(f.Q_Cte->FieldByName("PROTOCOLO")->AsString().startsWith("1352600003312 - "));
    EXPECT_EQ(f.lblInfoDataCertificado->Caption(), "31/12/2099 10:00:00");
    ASSERT_EQ(f.comboModo->Items()->Count(), 4);
    EXPECT_EQ(f.comboModo->Items()->Strings(3), "SVC-SP");
    // "Atualiza": the server's CT-e status into the labels, then the cool-down.
    ui::testing::click(*f.btnAtualizaStatus);
    EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
    EXPECT_EQ(f.lblAmbiente->Caption(), "2 Homologação");
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    EXPECT_FALSE(f.btnAtualizaStatus->Enabled());
    ui::testing::picture(f, "edoc_cte_pagina");
    Marcar(f, 83111);
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    EXPECT_FALSE(log.join("\n").contains("Função ainda não instalada.")) << log.join("\n").toStdString();
    EXPECT_EQ(Cor(f, "CTe 3302 adicionado ao lote."), clBlack);
    EXPECT_EQ(Cor(f, "CTe: 3302 : Resultado: 100  Autorizado o uso do CT-e"), clGreen);
    EXPECT_EQ(Cor(f, "CTe: 3306 : Resultado: 301  Uso Denegado: irregularidade fiscal do emitente"), clRed);
    // The insurance run follows; the sent CT-e's insurer does not register through the service.
    EXPECT_FALSE(log.join("\n").contains("Averbação")) << log.join("\n").toStdString();
    EXPECT_NE(f.RichProgresso->LineColor(int(log.size()) - 1), clRed);
    // The page is read again with the sent ones ticked.
    EXPECT_EQ(Marcas(f.Q_Cte)[83102], 1);
    ASSERT_TRUE(f.Q_Cte->Locate("ID_CTE", Variant(83102)));
    EXPECT_EQ(f.Q_Cte->FieldByName("SITUACAO")->AsString(), "A");
    ui::testing::picture(f, "edoc_cte_enviado");
  });
  const auto livro = servidor.Documentos();
  const auto& autorizado = livro.at(Chave(83102));
  EXPECT_EQ(Coluna(83102, "situacao"), "A");
  EXPECT_EQ(Coluna(83102, "numero_protocolo"), autorizado.protocolo);
  EXPECT_EQ(Coluna(83102, "to_char(data_autorizacao, 'dd/mm/yyyy hh24:mi:ss')"), autorizado.dataAutorizacao);
  EXPECT_EQ(Coluna(83102, "arquivo_cte"), autorizado.xml);
  EXPECT_EQ(Coluna(83102, "forma_emissao"), "1");
  // Denied: G, and the package's cancellation stamped it and released its trip orders.
  EXPECT_EQ(Coluna(83106, "situacao"), "G");
  EXPECT_NE(Coluna(83106, "data_cancelamento"), "-");
  EXPECT_EQ(Coluna(83111, "situacao"), "P");  // unticked: untouched
  // One lot: the envelope, the format and both CT-e's texts as stored; then its consultation.
  const auto envios = Pedidos("POST", "/ManagerAPIWeb/cte/envia");
  ASSERT_EQ(envios.size(), 1u);
  ASSERT_EQ(envios[0].campos.size(), 1u);
  ASSERT_EQ(envios[0].campos[0].first, "arquivo");
  const QStringList lote = QString::fromStdString(envios[0].campos[0].second).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_GE(lote.size(), 5);
  EXPECT_EQ(lote[0], "incluirenviCTe");
  EXPECT_TRUE(lote[1].startsWith("idLote="));
  EXPECT_EQ(lote.mid(2, 3), QStringList({"versao=3.00", "salvarenviCTe", "Formato=tx2"}));
  const QString tx2 = QString::fromStdString(Coluna(83102, "arquivo_tx2") + "\r\n" + Coluna(83106, "arquivo_tx2"));
  EXPECT_EQ(lote.mid(5), tx2.split("\r\n", Qt::SkipEmptyParts));
  const auto consultas = Pedidos("GET", "/ManagerAPIWeb/cte/consulta");
  ASSERT_EQ(consultas.size(), 1u);
  EXPECT_EQ(consultas[0].consulta,
            "Campos=nprotenvio,chave,cstat,xmotivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,nct,serie,"
            "nprotcanc,xmlcteautorizado&Visao=TspdCTe&Filtro=lote=" + lote[1].mid(7).toStdString());
  EXPECT_NE(envios[0].cookie.find("cnpj=" + Scalar("select cgc from tavro_fis.empresa where codigo_empresa = 1").asText()),
            std::string::npos);
}

// A scripted lot answer: authorised with its XML in the thirteenth field, cancelled, a line
// that fails to apply (logged red, the next one applied) and a stranger's key (skipped).
TEST_F(CTeTest, LotAnswerLinesBecomeStatesOneFailingWithoutStoppingTheRest) {
  Lista(15, {83102, 83103, 83106});
  const std::string k2 = Chave(83102), k3 = Chave(83103), k6 = Chave(83106);
  servidor.Responder("GET", "/ManagerAPIWeb/cte/consulta?Campos=",
                     {"1352601|" + k3 + "|100|Autorizado o uso do CT-e|AUTORIZADA|N|||99/99/9999 99:99:99|3303|1||\r\n" +
                      "1352602|" + k2 + "|100|Autorizado o uso do CT-e|AUTORIZADA|N|||10/01/2026 10:00:00|3302|1||"
                      "<![CDATA[<cteProc><a/></cteProc>]]>\r\n" +
                      "1352603|" + k6 + "|101|Cancelamento homologado|CANCELADA|N||11/01/2026 09:30:00|10/01/2026 10:00:00|"
                      "3306|1|1352699|\r\n" +
                      "1352604|50260100000000000000570010000099991000000000|100|x|AUTORIZADA|N|||10/01/2026 10:00:00|9999|1||\r\n"});
  servidor.Responder("GET", "/ManagerAPIWeb/cte/consulta?limite=1&Campos=nprotenvio",
                     {"1352603|" + k6 + "|101|Cancelamento homologado|CANCELADA|N||11/01/2026 09:30:00|10/01/2026 10:00:00|3306|1"});
  servidor.Responder("GET", "/ManagerAPIWeb/cte/consulta?limite=1&Campos=xmlctecancelamento",
                     {"<![CDATA[<procEventoCTe><c/></procEventoCTe>]]>"});
  servidor.Responder("GET", "/ManagerAPIWeb/cte/xml?ChaveNota=", {"EXCEPTION|EspdManCTeException|XML indisponivel"});
  Abrir([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    const auto erro = std::find_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith("Problemas ao setar a CTe para Autorizada"); });
    ASSERT_NE(erro, log.end()) << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(int(erro - log.begin())), clRed);
    EXPECT_EQ(Cor(f, "CTe: 3306 : Resultado: Cancelamento homologado"), clGreen);
    EXPECT_FALSE(log.join("\n").contains("9999")) << log.join("\n").toStdString();
  });
  EXPECT_EQ(Coluna(83102, "situacao || ' ' || numero_protocolo || ' ' || arquivo_cte"), "A 1352602 <cteProc><a/></cteProc>");
  // The failing line kept its CT-e in P; its XML request answered an exception: two blanks.
  EXPECT_EQ(Coluna(83103, "situacao || '[' || arquivo_cte || ']'"), "P[  ]");
  EXPECT_EQ(Coluna(83106, "situacao || ' ' || xml_cancelamento"), "C <procEventoCTe><c/></procEventoCTe>");
  EXPECT_NE(Coluna(83106, "usuario_cancelamento"), "-");  // the package's cancellation ran
}

// The demo's CT-e on the company's layout 4.00, as a user sends them: the free-trade-zone
// addressee's registration and each previous documents' issuer with its own keys go out whole,
// each text passing the authority's schema; both authorised with protocol, date and XML.
TEST_F(CTeTest, SendsTheSuframaAddresseeAndThePreviousDocumentsIssuer) {
  // The fixture sets its lot cases on 3.00; the demo ships the company on 4.00.
  Exec("update tavro_nfe.parametros set versao_cte_modal = '4.00' where codigo_empresa = 1");
  Lista(15, {83107, 83101});
  Abrir([&](TF_eDoc& f) { ui::testing::click(*f.btnEnvia); });
  std::map<int, QStringList> textos;
  for (const auto& p : servidor.Pedidos())
    if (p.caminho == "/ManagerAPIWeb/cte/envia") {
      const QStringList linhas = QString::fromStdString(p.campos.at(0).second).split("\r\n", Qt::SkipEmptyParts);
      for (int id : {83101, 83107})
        if (linhas.contains("id_3=CTe" + QString::fromStdString(Chave(id)))) textos[id] = linhas;
    }
  ASSERT_EQ(textos.size(), 2u);
  EXPECT_TRUE(textos[83107].contains("isuf_204=200400029"));
  EXPECT_FALSE(textos[83101].join("\n").contains("isuf_204"));
  // Its two previous issuers, two keys each: a block per issuer, its registration, state and
  // name, then the keys it issued.
  std::vector<QStringList> emissores;
  for (const QString& l : textos[83101]) {
    if (l == "incluiremiDocAnt") emissores.emplace_back();
    else if (!emissores.empty() && emissores.back().value(emissores.back().size() - 1) != "salvaremiDocAnt")
      emissores.back() << l;
  }
  ASSERT_EQ(emissores.size(), 2u) << textos[83101].join("\n").toStdString();
  EXPECT_EQ(emissores[0].mid(1, 3),
            QStringList({"IE_286=283999001", "UF_287=MS", "xNome_288=TRANSPORTADORA PARCEIRA DO CERRADO LTDA"}));
  // The company's own entity has no registration: its name alone, the state going only with one.
  const std::string proprio = Scalar("select nome from tavro_ven.entidade where cpf_cnpj = "
                                     "(select cgc from tavro_fis.empresa where codigo_empresa = 1) and inscricao_estadual is null")
                                  .asText();
  ASSERT_FALSE(proprio.empty());
  EXPECT_EQ(emissores[1].mid(1, 2), QStringList({"xNome_288=" + QString::fromStdString(proprio), "incluiridDocAntEle"}));
  for (const QStringList& e : emissores) {
    const QString cnpj = e.value(0).mid(9);
    const QStringList chaves = e.filter(QRegularExpression("^chCTe_1410="));
    EXPECT_EQ(chaves.size(), 2) << cnpj.toStdString();
    for (const QString& ch : chaves) EXPECT_EQ(ch.mid(11 + 6, 14), cnpj);
  }
  // What the server makes of each text passes the authority's schema.
  for (int id : {83101, 83107}) EXPECT_EQ(esquematx2::FalhaCTe(textos[id].join("\r\n")), "") << id;
  for (int id : {83101, 83107}) {
    EXPECT_EQ(Coluna(id, "situacao"), "A") << id;
    EXPECT_NE(Coluna(id, "numero_protocolo"), "-") << id;
    EXPECT_NE(Coluna(id, "data_autorizacao"), "-") << id;
    EXPECT_NE(Coluna(id, "arquivo_cte"), "-") << id;
  }
}

// A CT-e of 4.00 the server's schema step refuses (a CFOP of two digits): its exception ends the
// send in red and the server keeps nothing; the CT-e sent with it goes on and is authorised.
TEST_F(CTeTest, TheServerRefusesACTeThatFailsTheSchema) {
  Exec("update tavro_nfe.parametros set versao_cte_modal = '4.00' where codigo_empresa = 1");
  Exec("update tavro_fis.cte set codigo_natureza_operacao = '99' where id_cte = 83107");
  Lista(15, {83107, 83101});
  QStringList log;
  Abrir([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    log = Log(f);
  });
  const QString texto = log.join("\n");
  EXPECT_TRUE(texto.contains(QString::fromStdString("215 - Rejeicao: Falha no schema XML [CT-e " + Chave(83107) + ": ")))
      << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("CFOP"))) << texto.toStdString();
  const auto livro = servidor.Documentos();
  EXPECT_EQ(livro.count(Chave(83107)), 0u);
  EXPECT_EQ(livro.count(Chave(83101)), 1u);
  EXPECT_EQ(Coluna(83101, "situacao"), "A");
  EXPECT_NE(Coluna(83107, "situacao"), "A");
}

// Layout 4.00: one post per CT-e in the grid's order, each consulted by its key; a rejected
// one stays P without a result line; the stored text is the one sent.
TEST_F(CTeTest, Layout400PostsEachCTeInTheGridOrderAndConsultsItByKey) {
  Exec("update tavro_nfe.parametros set versao_cte_modal = '4.00' where codigo_empresa = 1");
  Lista(15, {83105, 83101, 83104});
  servidor.Situacao(Chave(83104), Sit("REJEITADA", "Rejeicao: CT-e complementado inexistente", "629"));
  Abrir([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    EXPECT_EQ(Cor(f, "CTe 3301 enviado a SEFAZ."), clBlack);
    EXPECT_EQ(Cor(f, "CTe: 3301 : Resultado: 100  Autorizado o uso do CT-e"), clGreen);
    EXPECT_FALSE(log.join("\n").contains("CTe: 3304 : Resultado")) << log.join("\n").toStdString();
  });
  std::vector<std::string> ordem;
  for (const auto& p : servidor.Pedidos())
    if (p.caminho == "/ManagerAPIWeb/cte/envia") {
      const QStringList linhas = QString::fromStdString(p.campos.at(0).second).split("\r\n", Qt::SkipEmptyParts);
      ASSERT_GE(linhas.size(), 3);
      EXPECT_EQ(linhas[0], "Formato=tx2");
      const int id = linhas[3] == "id_3=CTe" + QString::fromStdString(Chave(83101))   ? 83101
                     : linhas[3] == "id_3=CTe" + QString::fromStdString(Chave(83104)) ? 83104
                                                                                         : 83105;
      EXPECT_EQ(linhas.mid(1), QString::fromStdString(Coluna(id, "arquivo_tx2")).split("\r\n", Qt::SkipEmptyParts));
      ordem.push_back("envia " + std::to_string(id));
    } else if (p.caminho == "/ManagerAPIWeb/cte/consulta") {
      ordem.push_back("consulta " + p.consulta.substr(p.consulta.find("chave=") + 6));
    }
  EXPECT_EQ(ordem, (std::vector<std::string>{"envia 83101", "consulta " + Chave(83101), "envia 83104",
                                             "consulta " + Chave(83104), "envia 83105", "consulta " + Chave(83105)}));
  EXPECT_EQ(Coluna(83101, "situacao"), "A");
  EXPECT_EQ(Coluna(83104, "situacao"), "P");
  EXPECT_EQ(Coluna(83105, "situacao"), "A");
}

// The trip page: the trips' CT-e under key 14, the trip issuer's CNPJ in the cookie, the same
// send; empty lists warn without showing the form.
TEST_F(CTeTest, TripPageSendsItsCTeAndEmptyListsOnlyWarn) {
  Lista(14, {8301});
  Abrir(
      [&](TF_eDoc& f) {
        EXPECT_TRUE(f.TabSheetViagem->TabVisible());
        EXPECT_FALSE(f.TabSheetCTe->TabVisible());
        EXPECT_EQ(Marcas(f.Q_Viagem), (std::map<int, int>{{83102, 1}, {83106, 1}}));
        EXPECT_EQ(f.cxGridDBTViagem->Columns()->Items(4)->FieldName(), "NUMERO_DOCUMENTO");
        ui::testing::picture(f, "edoc_cte_viagem");
        ui::testing::click(*f.btnEnvia);
        EXPECT_EQ(Cor(f, "CTe: 3306 : Resultado: 100  Autorizado o uso do CT-e"), clGreen);
      },
      true);
  EXPECT_EQ(Coluna(83102, "situacao"), "A");
  EXPECT_EQ(Coluna(83106, "situacao"), "A");
  const auto envios = Pedidos("POST", "/ManagerAPIWeb/cte/envia");
  ASSERT_EQ(envios.size(), 1u);
  const std::string cnpj = "cnpj=" + Scalar("select cpf_cnpj_emitente from tavro_fis.cte_viagem where id_cte_viagem = 8301").asText();
  EXPECT_NE(envios[0].cookie.find(cnpj), std::string::npos) << envios[0].cookie.substr(0, 40);
  delete F_eDoc;
  const struct {
    int chave;
    const char* aviso;
  } vazias[] = {{15, "Nenhum documento eletrônico (Próprio) a ser gerenciado"}, {14, "Nenhum documento eletrônico a ser gerenciado"}};
  for (const auto& v : vazias) {
    SCOPED_TRACE(v.chave);
    Lista(v.chave, {});
    ui.expectBox(v.aviso, mrOk);
    bool mostrou = false;
    ModalScript::push("F_eDoc", [&](TForm&) {
      mostrou = true;
      return mrOk;
    });
    IImplementsEdoc* m = CriarGerenciadorEdoc(0, 1);
    v.chave == 15 ? m->gerenciarCTe() : m->gerenciarViagem();
    EXPECT_FALSE(mostrou);
    ModalScript::reset();
    delete F_eDoc;
  }
}

// The load page: scrolling to a load whose orders are on a CT-e trip shows the trip page with
// that load's CT-e; turning to it reads the CT-e modes and status with the trip's CNPJ. On the
// trip page, scrolling to another trip finds that trip's MDF-e.
TEST_F(CTeTest, LoadScrollShowsItsTripPageAndTripScrollFindsItsManifest) {
  const int romaneio = int(Scalar("select nvl(sequencial_romaneio, 0) from tavro_fis.cte_viagem where id_cte_viagem = 8302").asInt());
  ASSERT_GT(romaneio, 0);
  const int outro = int(Scalar("select max(sequencial_romaneio) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and "
                               "tipo_documento = 1 and sequencial_romaneio <> " + std::to_string(romaneio)).asInt());
  ASSERT_GT(outro, 0);
  Lista(14, {romaneio, outro});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig", {"ModoOperacao=NORMAL\r\n"});
  const std::function<void(TF_eDoc&)> naCarga = [&](TF_eDoc& f) {
    ASSERT_TRUE(f.Q_Romaneio->Locate("SEQUENCIAL_ROMANEIO", Variant(outro)));
    ASSERT_TRUE(f.Q_Romaneio->Locate("SEQUENCIAL_ROMANEIO", Variant(romaneio)));
    EXPECT_TRUE(f.TabSheetViagem->TabVisible());
    EXPECT_EQ(f.v_sequencial_romaneio_viagem, romaneio);
    EXPECT_EQ(Marcas(f.Q_Viagem), (std::map<int, int>{{83116, 1}}));
    Aba(f, f.TabSheetViagem);
    ASSERT_EQ(f.comboModo->Items()->Count(), 4);
    EXPECT_EQ(f.comboModo->Items()->Strings(3), "SVC-SP");
    EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
    EXPECT_EQ(f.lblImpressao->Caption(), "DACTE");
    EXPECT_FALSE(f.btnComprovante->Visible());
    EXPECT_FALSE(f.btnTermoCompromisso->Visible());
    EXPECT_TRUE(f.btnPreview->Visible() && f.btnExporta->Visible() && f.btnInutiliza->Visible() && f.btnDocumentos->Visible());
    EXPECT_EQ(Marcas(f.Q_Viagem), (std::map<int, int>{{83116, 1}}));
    const auto status = Pedidos("GET", "/ManagerAPIWeb/cte/status");
    ASSERT_EQ(status.size(), 1u);
    const std::string cnpj = "cnpj=" + Scalar("select cpf_cnpj_emitente from tavro_fis.cte_viagem where id_cte_viagem = 8302").asText();
    EXPECT_NE(status[0].cookie.find(cnpj), std::string::npos) << status[0].cookie.substr(0, 40);
    ui::testing::picture(f, "edoc_cte_viagem_romaneio");
  };
  ModalScript::push("F_eDoc", [&](TForm& form) {
    naCarga(static_cast<TF_eDoc&>(form));
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  delete F_eDoc;
  Exec("insert into tavro_fis.mdfe (id_mdfe, codigo_empresa, numero_mdfe, serie, situacao_mdfe, id_cte_viagem) "
       "values (84999, 1, 591, '1', 'D', 8302)");
  Lista(14, {8301, 8302});
  Abrir(
      [&](TF_eDoc& f) {
        // The first row's trip has none; the trip's manifest then takes the MDF-e page.
        EXPECT_FALSE(f.Q_MDFe->Active() && f.Q_MDFe->Locate("ID_MDFE", Variant(84999)));
        ASSERT_TRUE(f.Q_Viagem->Locate("ID_CTE", Variant(83116)));
        EXPECT_TRUE(f.TabSheetMDFe->TabVisible());
        ASSERT_TRUE(f.Q_MDFe->Active());
        EXPECT_TRUE(f.Q_MDFe->Locate("ID_MDFE", Variant(84999)));
      },
      true);
}

// The strip of the company's NF-e pending in EPEC belongs to the form: the CT-e page shows it
// too while such NF-e are pending, and not once they are authorised.
TEST_F(CTeTest, PendingEpecStripIsTheFormsOnTheCTePageToo) {
  Exec("update tavro_nfe.parametros set ativa_controle_epec = 1, controle_epec_intervalo = 5 where codigo_empresa = 1");
  const std::string pendentes = "from tavro_nfe.nota_fiscal where codigo_empresa = 1 and chave_acesso is not null and "
                                "substr(chave_acesso, 21, 2) = '55' and situacao = 'P' and forma_emissao = '4'";
  if (Scalar("select count(*) " + pendentes).asInt() == 0)
    Exec("update tavro_nfe.nota_fiscal set situacao = 'P', forma_emissao = '4' where id_nota_fiscal = (select min(id_nota_fiscal) "
         "from tavro_nfe.nota_fiscal where codigo_empresa = 1 and chave_acesso is not null and substr(chave_acesso, 21, 2) = '55')");
  const std::string n = Scalar("select count(*) " + pendentes).asText();
  Lista(15, {83102});
  Abrir([&](TF_eDoc& f) {
    EXPECT_TRUE(f.pnlAlerta->Visible() && f.pnlAlerta->Enabled());
    EXPECT_EQ(f.lblTextoDocumentosPendentes->Caption(), "Documentos em Contingência não Autorizados: " + QString::fromStdString(n) +
                                                            " (Transmitir)");
  });
  delete F_eDoc;
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (select id_nota_fiscal " + pendentes + ")");
  Abrir([&](TF_eDoc& f) { EXPECT_FALSE(f.pnlAlerta->Visible()); });
}

// Refusals with their messages and nothing posted; a CT-e failing its checks stays D while
// the other goes.
TEST_F(CTeTest, RefusalsPostNothingAndAFailingCheckLeavesItsCTeInTyping) {
  Lista(15, {83102, 83111, 83116});
  const struct {
    const char* caso;
    std::vector<int> desmarcar;
    std::vector<const char*> avisos;
    bool fsda = false, romaneio = false;
  } casos[] = {
      {"vazia", {83102, 83111, 83116}, {"Atenção! Selecione um CTe para prosseguir! "}},
      {"em P", {83116}, {"Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão resolver caso tenha CTe em Processamento."}},
      {"NF-e", {83111}, {"Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \rCTe 3316 - NFe "}, false, true},
      {"FS-DA", {83111, 83116}, {"Atenção! Informe o motivo da Contingência para prosseguir! "}, true},
  };
  const std::string notaRomaneio =
      Scalar("select n.numero_documento from tavro_fis.cte_viagem_pedido p, tavro_mat.nota_saida ns, tavro_nfe.nota_fiscal n "
             "where p.id_cte_viagem_pedido = 830201 and ns.sequencial_nota_saida = p.sequencial_nota_saida and "
             "n.id_nota_fiscal = ns.id_nota_fiscal").asText();
  const int romaneio = int(Scalar("select nvl(sequencial_romaneio, 0) from tavro_fis.cte_viagem where id_cte_viagem = 8302").asInt());
  ASSERT_GT(romaneio, 0);
  Abrir([&](TF_eDoc& f) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.caso);
      f.reselecionarCTe(nullptr);
      for (int id : c.desmarcar) Marcar(f, id);
      f.comboModo->SetItemIndex(c.fsda ? 1 : 0);
      f.v_sequencial_romaneio_viagem = 0;
      if (c.romaneio) f.verificarViagemRomaneio(romaneio);
      for (const char* a : c.avisos) ui.expectBox(std::string(a) == std::string(casos[2].avisos[0]) ? QString(a) + QString::fromStdString(notaRomaneio) : QString(a), mrOk);
      ui::testing::click(*f.btnEnvia);
    }
    f.comboModo->SetItemIndex(0);
    f.v_sequencial_romaneio_viagem = 0;
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/cte/envia").empty());
    // Automatic numbering at the server: a red line and nothing posted.
    servidor.Esquecer();
    servidor.Livro(true);
    Regras("1");
    f.reselecionarCTe(nullptr);
    Marcar(f, 83111);
    Marcar(f, 83116);
    ui::testing::click(*f.btnEnvia);
    EXPECT_EQ(Cor(f, "Atenção! Operação não permitida!"), clRed);
    EXPECT_EQ(Log(f).mid(Log(f).indexOf("Atenção! Operação não permitida!") + 1, 2),
              QStringList({"    O ducumento CT-e está com numeração", "      automática ativa no ManagerEdoc."}));
  });
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/cte/envia").empty());
  EXPECT_EQ(Coluna(83102, "situacao"), "D");
  // A vehicle's plate state that is no state: that CT-e stays D, the other goes alone.
  Exec("update tavro_fis.cte_veiculo set uf = 'XX' where id_cte = 83103");
  Lista(15, {83103, 83102});
  Regras("0");
  Abrir([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    const auto erro = std::find_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith("ERRO TAG CTe 3303.O campo UF Placa"); });
    ASSERT_NE(erro, log.end()) << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(int(erro - log.begin())), clRed);
    EXPECT_TRUE(erro != log.begin() && (erro - 1)->isEmpty());  // the first failure follows an empty red line
    EXPECT_FALSE(log.contains("CTe 3303 adicionado ao lote."));
  });
  EXPECT_EQ(Coluna(83103, "situacao"), "D");
  EXPECT_EQ(Coluna(83102, "situacao"), "A");
}

// A CT-e whose documents are of two kinds, sent from the CT-e page: the builder's refusal in red,
// that CT-e posted never and back in typing; in the lot of the older layouts the CT-e built
// before it go back to typing with it, nothing of the lot posted.
TEST_F(CTeTest, DocumentsOfDifferentKindsAreRefusedAndTheirCTeStaysInTyping) {
  Exec("update tavro_fis.cte_documento set modelo_documento = 1 where id_cte = 83105 and modelo_documento = 10");
  const QString recusa = "CT-e 3305: documentos de tipos diferentes (NF, outros) no mesmo conhecimento; o leiaute 4.00 "
                         "aceita um tipo por CT-e.";
  const struct {
    const char* versao;
    std::vector<int> outro;
  } casos[] = {{"4.00", {}}, {"3.00", {83102}}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.versao);
    Exec(std::string("update tavro_nfe.parametros set versao_cte_modal = '") + c.versao + "' where codigo_empresa = 1");
    if (c.outro.empty()) Lista(15, {83105});
    else Lista(15, {c.outro[0], 83105});
    Abrir([&](TF_eDoc& f) {
      ui::testing::click(*f.btnEnvia);
      EXPECT_EQ(Cor(f, recusa), clRed);
    });
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/cte/envia").empty());
    EXPECT_EQ(Coluna(83105, "situacao"), "D");
    for (int id : c.outro) EXPECT_EQ(Coluna(id, "situacao"), "D");
  }
}

// An exception answer to the post and the server down: the send ends red, its CT-e in P.
TEST_F(CTeTest, ExceptionAnswerOrServerDownEndsTheSendInRed) {
  Lista(15, {83102});
  servidor.Responder("POST", "/ManagerAPIWeb/cte/envia", {"EXCEPTION|EspdManCTeException|Lote com CT-e de outro emitente"});
  Abrir([&](TF_eDoc& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    const auto erro = std::find_if(log.begin(), log.end(), [](const QString& l) { return l.contains("Lote com CT-e de outro emitente"); });
    ASSERT_NE(erro, log.end()) << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(int(erro - log.begin())), clRed);
    EXPECT_TRUE(f.btnEnvia->Enabled());
  });
  EXPECT_EQ(Coluna(83102, "situacao"), "P");
  EXPECT_TRUE(Pedidos("GET", "/ManagerAPIWeb/cte/consulta").empty());
  Exec("update tavro_fis.cte set situacao = 'D' where id_cte = 83102");
  Abrir([&](TF_eDoc& f) {
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(tavrotest::PortaFechada()) + "' where codigo_empresa = 1");
    f.setarParametrosEDoc(f.Q_Cte->FieldByName("CNPJ")->Value());
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(f.RichProgresso->LineColor(int(log.size()) - 1), clRed) << log.join("\n").toStdString();
  });
  EXPECT_EQ(Coluna(83102, "situacao"), "D");  // the first request failed before anything was written
}

// The status answer into the labels, the mode box and the motive group.
TEST_F(CTeTest, StatusAnswerSetsLabelsModeAndMotiveGroup) {
  Lista(15, {83102});
  const struct {
    const char* modo;
    int inicial, item;
    bool motivo;
  } casos[] = {{"NORMAL", 2, 0, false}, {"Normal", 3, 0, false}, {"FSDA", 0, 1, true},  {"SVCRS", 0, 2, false},
               {"SVCSP", 1, 3, false},  {"SVCXX", 2, 2, false}, {"", 3, 3, false}};
  Abrir([&](TF_eDoc& f) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.modo);
      f.comboModo->SetItemIndex(c.inicial);
      f.validarStatusCTe(QString::fromUtf8("AMBIENTE=2|Homologação\r\nMODOATUAL=") + c.modo +
                         "\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em operação\r\n[Estatística]\r\n");
      EXPECT_EQ(f.comboModo->ItemIndex(), c.item);
      EXPECT_EQ(f.GroupBoxMotivoContingencia->Visible(), c.motivo);
      EXPECT_EQ(f.lblAmbiente->Caption(), "2 Homologação");
      EXPECT_EQ(f.lblScan->Caption(), "Inativo");
      EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
    }
    // The mode the box names, by its place.
    const std::pair<int, int> formas[] = {{0, 1}, {1, 5}, {2, 7}, {3, 8}, {-1, 1}};
    for (auto [indice, codigo] : formas) {
      f.comboModo->SetItemIndex(indice);
      EXPECT_EQ(f.obterFormaEmissaoCTe().codigo, codigo) << indice;
    }
    // An expired certificate: the notice instead of the log, nothing read, no cool-down.
    f.comboModo->SetItemIndex(2);
    f.TimerAtualizaStatus->SetEnabled(false);
    servidor.Responder("GET", "/ManagerAPIWeb/cte/status",
                       {"EXCEPTION|EspdManCTeException|Certificado vencido em 01/12/2026 23:59:59. Renove o certificado."});
    f.btnAtualizaStatus->SetEnabled(true);
    ui::testing::click(*f.btnAtualizaStatus);
    EXPECT_TRUE(f.pnlStatusComunicacaoManager->Visible());
    EXPECT_FALSE(f.GroupBoxProgresso->Visible());
    EXPECT_TRUE(f.MemoMensagemFalhaComunicacao->Lines()->Text().contains("Atenção! Certificado vencido em 01/12/2026 23:59:59"))
        << f.MemoMensagemFalhaComunicacao->Lines()->Text().toStdString();
    EXPECT_EQ(f.comboModo->ItemIndex(), 2);
    EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
    EXPECT_FALSE(f.btnAtualizaStatus->Enabled());
    EXPECT_FALSE(f.TimerAtualizaStatus->Enabled());
    ui::testing::picture(f, "edoc_cte_certificado_vencido");
    // The next answer without the notice hides it again.
    servidor.Responder("GET", "/ManagerAPIWeb/cte/status", {kStatus});
    f.btnAtualizaStatus->SetEnabled(true);
    ui::testing::click(*f.btnAtualizaStatus);
    EXPECT_FALSE(f.pnlStatusComunicacaoManager->Visible());
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    f.comboModo->SetItemIndex(0);
    // A failed status request leaves "Atualiza" disabled.
    servidor.Responder("GET", "/ManagerAPIWeb/cte/status", {"erro interno", 500});
    f.btnAtualizaStatus->SetEnabled(true);
    ui::testing::click(*f.btnAtualizaStatus);
    EXPECT_FALSE(f.btnAtualizaStatus->Enabled());
    EXPECT_FALSE(Log(f).isEmpty());
  });
}

// The writers raise their own texts; the cancelled one's failing update leaves replication
// mode off; the denied one runs the package, which releases the trip order.
TEST_F(CTeTest, WritersRaiseTheirTexts) {
  Lista(15, {83102});
  Abrir([&](TF_eDoc& f) {
    TRetornoManager r;
    r.id_documento = 83102;
    r.situacao = "A";
    r.protocolo = "1";
    r.dataAutorizacao = "31/02/2026 10:00:00";
    try {
      f.setarSituacaoCTeAutorizado(r);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith("Problemas ao setar a CTe para Autorizada\r")) << e.Message().toStdString();
    }
    // Denied on a CT-e the package does not know as sent: its ORA- text alone, nothing stays.
    Exec("update tavro_fis.cte set situacao = 'D' where id_cte = 83102");
    try {
      f.setarSituacaoCTeDenegado(99999999);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith("ORA-20")) << e.Message().toStdString();
    }
    f.setarSituacaoCTeDigitacao(83102);
    // Cancelled with a date the update cannot read: its text, and replication mode off again.
    servidor.Responder("GET", "/ManagerAPIWeb/cte/consulta?limite=1&Campos=nprotenvio",
                       {"1|" + Chave(83102) + "|101|Cancelamento homologado|CANCELADA|N||99/99/9999 99:99:99|||3302|1"});
    try {
      f.setarSituacaoCTeCancelado(83102, QString::fromStdString(Chave(83102)), "R");
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith("Problemas ao setar a CTe Cancelado\r")) << e.Message().toStdString();
    }
    EXPECT_EQ(ModoReplicacao(), 0);
    // Every writer on a CT-e whose updates the database refuses: each raises its own text with
    // the database's; the denied one the database's alone, with replication mode off again.
    Exec("CREATE OR REPLACE TRIGGER TAVRO_FIS.TG_CTE_BLOQUEADA BEFORE UPDATE ON TAVRO_FIS.CTE FOR EACH ROW "
         "BEGIN IF :NEW.ID_CTE = 83102 THEN RAISE_APPLICATION_ERROR(-20032, 'CTe bloqueado'); END IF; END;");
    TRetornoManager autorizado;
    autorizado.id_documento = 83102;
    autorizado.situacao = "A";
    autorizado.protocolo = "1";
    autorizado.dataAutorizacao = "10/01/2026 10:00:00";
    autorizado.xmlDestinatario = "<cteProc/>";
    TCTe cte;
    cte.id_cte = 83102;
    const struct {
      const char* escritor;
      std::function<void()> chamar;
      const char* texto;
    } escritores[] = {
        {"autorizado", [&] { f.setarSituacaoCTeAutorizado(autorizado); }, "Problemas ao setar a CTe para Autorizada\r"},
        {"digitação", [&] { f.setarSituacaoCTeDigitacao(83102); }, "Problemas ao setar a CTe em digitação\r"},
        {"denegado", [&] { f.setarSituacaoCTeDenegado(83102); }, ""},
        {"XML", [&] { f.gravarXMLCTe(autorizado); }, "Problemas ao setar o XML no CTe!\r"},
        {"modo", [&] { f.setarFormaEmissaoCTe(cte); }, "Problemas ao setar a forma de Emissão do CTe! "},
    };
    for (const auto& e : escritores) {
      SCOPED_TRACE(e.escritor);
      try {
        e.chamar();
        ADD_FAILURE() << "no error";
      } catch (const Exception& erro) {
        const QString esperado = QString::fromUtf8(e.texto) + "ORA-20032";
        EXPECT_TRUE(erro.Message().startsWith(esperado)) << erro.Message().toStdString();
        EXPECT_TRUE(erro.Message().contains("CTe bloqueado")) << erro.Message().toStdString();
      }
      EXPECT_EQ(ModoReplicacao(), 0);
    }
    // Denied: G, then the package's cancellation frees the CT-e's trip order.
    f.setarSituacaoCTeDenegado(83116);
    EXPECT_EQ(ModoReplicacao(), 0);
  });
  EXPECT_EQ(Coluna(83102, "situacao || forma_emissao"), "D1");
  EXPECT_EQ(Coluna(83116, "situacao"), "G");
  EXPECT_NE(Coluna(83116, "data_cancelamento"), "-");
  EXPECT_EQ(Scalar("select nvl(to_char(id_cte), '-') from tavro_fis.cte_viagem_pedido where id_cte_viagem_pedido = 830201").asText(),
            "-");
}

}  // namespace
