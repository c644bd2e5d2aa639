// The MDF-e page of the document-server manager driven as a user, from the caller's entry
// (manifests under key 16, gerenciarMDFe) to the rows, against the scripted server with its
// document book: the send and its refusals, the mode on the rows, "Resolve", the status and
// mode box, the XML stored.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/EsquemaTx2.h"
#include "module/edoc_server/mdfe_fixture.h"
#include "support/ZonaHost.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::SituacaoLivro;
using ui::testing::ModalScript;
using mdfetest::kStatus;
using mdfetest::MDFeTest;

const std::string kCamposLote =
    "nprotenvio,chave,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,dtEncerramento,"
    "nprotenc,nlote";
const std::string kCamposChave =
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,"
    "dtencerramento,nprotenc";

QString Golden(const char* nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  QFile f(QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome)));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}


// The caller's list under key 16 opens the MDF-e page with every closed manifest ticked, the
// mode box of the MDF-e and the grid's columns titled; an empty list only warns.
TEST_F(MDFeTest, OpensOnTheManifestsOfKey16) {
  Exec("update tavro_fis.mdfe set situacao_fechamento = 'A' where id_mdfe = " + std::to_string(ids[609]));
  Pagina([&](TF_eDoc& f) {
    EXPECT_TRUE(f.TabSheetMDFe->TabVisible());
    EXPECT_FALSE(f.TabSheetNFe->TabVisible());
    EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetMDFe);
    EXPECT_EQ(f.Q_MDFe->RecordCount(), 8);  // 609 is not closed
    for (f.Q_MDFe->First(); !f.Q_MDFe->Eof(); f.Q_MDFe->Next()) EXPECT_EQ(f.Q_MDFe->FieldByName("SEL")->AsInteger(), 1);
    f.Q_MDFe->First();
    EXPECT_EQ(f.Q_MDFe->FieldByName("NUMERO_MDFE")->AsInteger(), 601);
    EXPECT_EQ(f.Q_MDFe->FieldByName("DESCRICAO_SITUACAO")->AsString(), "Digitação");
    EXPECT_EQ(f.Q_MDFe->FieldByName("MODO")->AsString(), "Normal");
    EXPECT_EQ(f.Q_MDFe->FieldByName("DESCRICAO_TIPO_EMITENTE")->AsString(), "Prestador de serviço de transporte");
    EXPECT_EQ(f.Q_MDFe->FieldByName("TOTAL_QUANTIDADE_DOC")->AsInteger(), 2);
    EXPECT_EQ(f.Q_MDFe->FieldByName("TOTAL_VALOR_MERCADORIA_TRANSP")->DisplayText(), "154.320,75");
    ASSERT_EQ(f.comboModo->Items()->Count(), 2);
    EXPECT_EQ(f.comboModo->Items()->Strings(1), "Contingência");
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    for (int i = 1; i < f.cxGridDBTVMDFe->Columns()->Count(); ++i)
      EXPECT_FALSE(f.cxGridDBTVMDFe->Columns()->Items(i)->Title()->Caption().isEmpty()) << i;
    EXPECT_TRUE(f.b_SelecionarTodos->Visible());
    // The selection buttons of the page.
    ui::testing::click(*f.b_InverterSelecao);
    f.Q_MDFe->First();
    EXPECT_EQ(f.Q_MDFe->FieldByName("SEL")->AsInteger(), 0);
    ui::testing::click(*f.b_SelecionarTodos);
    EXPECT_EQ(f.selecionarMDFe()->RecordCount(), 8);
    // The print group: the label over "Preview", "Imprime" to its right, both whole before
    // "Exporta XML".
    EXPECT_EQ(f.lblImpressao->Caption(), "DAMDFE");
    EXPECT_TRUE(f.btnPreview->Visible());
    EXPECT_EQ(f.lblImpressao->Left(), f.btnPreview->Left());
    EXPECT_LT(f.lblImpressao->Top() + f.lblImpressao->Height(), f.btnPreview->Top() + 1);
    EXPECT_GE(f.btnImprime->Left(), f.btnPreview->Left() + f.btnPreview->Width());
    EXPECT_EQ(f.btnImprime->Top(), f.btnPreview->Top());
    EXPECT_LE(f.btnImprime->Left() + f.btnImprime->Width(), f.btnExporta->Left());
    EXPECT_FALSE(ui::testing::picture(f, "edoc_mdfe_pagina").isNull());
  });
  Chave16({});
  ui.expectBox("Nenhum documento eletrônico (Próprio) a ser gerenciado", mrOk);
  CriarGerenciadorEdoc(0, 1)->gerenciarMDFe();
}

// From a load (through its master load) or a trip, their manifests take the grid, unticked.
TEST_F(MDFeTest, ManifestsOfALoadOrATrip) {
  const Variant romaneio(Scalar("select sequencial_romaneio from tavro_fis.mdfe where id_mdfe = " + std::to_string(ids[604]))
                             .asDouble());
  Exec("update tavro_fis.mdfe set id_cte_viagem = 777 where id_mdfe = " + std::to_string(ids[605]));
  Exec("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, sequencial_romaneio_mestre) values (988001, 1, " +
       std::to_string(qint64(romaneio.AsFloat())) + ")");
  Pagina([&](TF_eDoc& f) {
    struct Caso {
      Variant carga, viagem;
      int numero;
    } casos[] = {{romaneio, Null(), 604}, {Variant(988001.0), Null(), 604}, {Null(), Variant(777.0), 605}};
    for (const Caso& c : casos) {
      f.TabSheetMDFe->SetTabVisible(false);
      f.verificarMDFeViagem(c.carga, c.viagem);
      EXPECT_TRUE(f.TabSheetMDFe->TabVisible()) << c.numero;
      ASSERT_EQ(f.Q_MDFe->RecordCount(), 1) << c.numero;
      EXPECT_EQ(f.Q_MDFe->FieldByName("NUMERO_MDFE")->AsInteger(), c.numero);
      EXPECT_EQ(f.Q_MDFe->FieldByName("SEL")->AsInteger(), 0);
    }
    f.TabSheetMDFe->SetTabVisible(false);
    f.verificarMDFeViagem(Variant(1.0), Null());
    EXPECT_FALSE(f.TabSheetMDFe->TabVisible());
  });
}

// "Envia" on two: the lot is the two golden blocks, each key consulted, the answers applied
// (authorised with protocol and XML, denied), the audit rows written and the result lines
// coloured; then the states C, E and P, a garbage line red while the next one is applied, and a
// send line holding 999 taken whole.
TEST_F(MDFeTest, SendsTheTickedManifestsAndAppliesTheAnswers) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  SituacaoLivro denegada{"DENEGADA", "Uso Denegado", "301"};
  servidor.Situacao(Chave(602), denegada);
  Pagina([&](TF_eDoc& f) {
    // The environment shown: the notes in force in homologation write their fields.
    ui::testing::click(*f.btnAtualizaStatus);
    ASSERT_EQ(f.lblAmbiente->Caption(), "2 Homologação");
    Marcar(f, {601, 602});
    ui::testing::click(*f.btnEnvia);
    const auto envios = Pedidos("POST", "/ManagerAPIWeb/mdfe/envia");
    ASSERT_EQ(envios.size(), 1u);
    std::string arquivo;
    for (const auto& [k, v] : envios[0].campos)
      if (k == "arquivo") arquivo = v;
    const QString lote = QString::fromStdString(arquivo);
    const QString idLote = lote.section(QStringLiteral("idLote="), 1, 1).section(QStringLiteral("\r\n"), 0, 0);
    QString esperado = QStringLiteral("Formato=tx2\n") + Golden("mdfe_completo.tx2") + Golden("mdfe_contratante.tx2");
    esperado.replace(QStringLiteral("idLote=41"), QStringLiteral("idLote=") + idLote);
    EXPECT_EQ(QString(lote).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + QLatin1Char('\n'), esperado);
    for (int n : {601, 602}) {
      bool consultada = false;
      for (const auto& p : Pedidos("GET", "/ManagerAPIWeb/mdfe/consulta"))
        consultada |= p.consulta == "Campos=" + kCamposLote + "&Filtro=chave=" + Chave(n);
      EXPECT_TRUE(consultada) << n;
    }
    EXPECT_EQ(Coluna(601, "situacao_mdfe"), "A");
    EXPECT_NE(Coluna(601, "numero_protocolo"), "<null>");
    EXPECT_NE(Coluna(601, "data_autorizacao"), "<null>");
    // The XML stored is the server's document byte for byte, without the consultation's line end.
    ASSERT_EQ(servidor.Documentos().count(Chave(601)), 1u);
    EXPECT_EQ(Coluna(601, "arquivo_mdfe"), servidor.Documentos().at(Chave(601)).xml);
    EXPECT_TRUE(QString::fromStdString(Coluna(601, "arquivo_mdfe")).startsWith("<mdfeProc"));
    EXPECT_EQ(Coluna(601, "usuario_transmissao"), Scalar("select trim(user) from dual").asText());
    EXPECT_EQ(Coluna(602, "situacao_mdfe"), "G");
    EXPECT_EQ(Coluna(603, "situacao_mdfe"), "D");  // not ticked
    EXPECT_EQ(Cor(f, "MDFe: 601 : Resultado:"), clGreen);
    EXPECT_EQ(Cor(f, "MDFe: 602 : Resultado:"), clRed);
    EXPECT_EQ(Auditoria("Retorno MDFE - 602 - ").size(), 1u);
    EXPECT_EQ(Auditoria("Consulta MDFE - 602 - ").size(), 2u);
    // The selection is ticked again on the reopened page.
    EXPECT_EQ(f.Q_MDFe->FieldByName("SEL")->AsInteger(), 1);

    // Cancelled, closed and still in processing; 605's first consultation line is garbage.
    servidor.Situacao(Chave(603), {"CANCELADA", "Cancelamento de MDF-e homologado", "101"});
    servidor.Situacao(Chave(605), {"ENCERRADA", "Encerramento de MDF-e homologado", "132"});
    servidor.Situacao(Chave(601), {});
    Exec("update tavro_fis.mdfe set situacao_mdfe = 'D' where id_mdfe = " + std::to_string(ids[601]));
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/consulta?Campos=" + kCamposLote + "&Filtro=chave=" + Chave(601),
                       {"lixo|" + Chave(601) + "|sem campos"});
    Marcar(f, {601, 603, 605});
    ui::testing::click(*f.btnEnvia);
    EXPECT_EQ(Coluna(601, "situacao_mdfe"), "P");  // its line failed: left for "Resolve"
    EXPECT_EQ(Coluna(603, "situacao_mdfe"), "C");
    EXPECT_NE(Coluna(603, "data_cancelamento"), "<null>");
    EXPECT_TRUE(QString::fromStdString(Coluna(603, "xml_cancelamento")).endsWith("</procCancMDFe>"));
    EXPECT_EQ(Coluna(605, "situacao_mdfe"), "E");
    EXPECT_NE(Coluna(605, "numero_protocolo_encerramento"), "<null>");
    const QStringList log = Log(f);
    int erro = -1, cancelada = -1;
    for (int i = 0; i < log.size(); ++i) {
      if (log[i].contains("Resposta incompleta do servidor")) erro = i;
      if (log[i].startsWith("MDFe: 603 : Resultado: Cancelamento")) cancelada = i;
    }
    ASSERT_GE(erro, 0) << log.join("\n").toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(erro), clRed);
    EXPECT_GT(cancelada, erro);
    EXPECT_EQ(f.RichProgresso->LineColor(cancelada), clGreen);
    // The lot consultation carries no cStat: the code is empty.
    EXPECT_EQ(Cor(f, "MDFe: 605 : Resultado:   Encerramento"), clGreen);

    // A send line holding 999 is taken whole: its first field is the key consulted.
    servidor.Responder("POST", "/ManagerAPIWeb/mdfe/envia", {"999|" + Chave(606) + "|Registrada em contingência"});
    Exec("update tavro_fis.mdfe set situacao_mdfe = 'D' where id_mdfe = " + std::to_string(ids[606]));
    Marcar(f, {606});
    ui::testing::click(*f.btnEnvia);
    bool inteira = false;
    for (const auto& p : Pedidos("GET", "/ManagerAPIWeb/mdfe/consulta"))
      inteira |= p.consulta == "Campos=" + kCamposLote + "&Filtro=chave=999";
    EXPECT_TRUE(inteira);
    EXPECT_EQ(Coluna(606, "situacao_mdfe"), "P");
  });
}

// Each refusal shows its message and posts nothing; the mode is written only on the manifests
// that reach the lot: "Contingência" 2, the server's date and the motive, "Normal" 1 and nulls.
TEST_F(MDFeTest, RefusalsAndTheModeOnTheRows) {
  Pagina([&](TF_eDoc& f) {
    struct Caso {
      const char* nome;
      std::initializer_list<int> marcadas;
      std::function<void()> antes;
      const char* mensagem;
      bool aborta;
    } casos[] = {
        {"empty selection", {}, [] {}, "Atenção! Selecione um MDFe para prosseguir! ", false},
        {"not in typing", {606}, [] {},
         "Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver caso tenha MDFe em Processamento.",
         false},
        {"contingency without a motive", {601}, [&] { f.comboModo->SetItemIndex(1); },
         "Atenção! Informe o motivo da Contingência para prosseguir! ", false},
        {"the first manifest's load has an NF-e in processing", {604, 605}, [&] { f.comboModo->SetItemIndex(0); },
         "Atenção! Não foi possível transmitir MDFe: Documento 604\rPossui nota(s) em que a situação não está Autorizada, "
         "Cancelada ou Contingência.",
         true},
    };
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      c.antes();
      Marcar(f, c.marcadas);
      ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
      if (c.aborta) EXPECT_THROW(f.btnEnvia->Click(), EAbort);
      else ui::testing::click(*f.btnEnvia);
      EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/mdfe/envia").empty());
    }
    EXPECT_EQ(Coluna(601, "situacao_mdfe"), "D");
    // Automatic numbering at the server: the refusal in red, nothing written or posted.
    Numeracao("1");
    Marcar(f, {601});
    ui::testing::click(*f.btnEnvia);
    EXPECT_TRUE(Log(f).join("\n").contains("automática ativa no ManagerEdoc."));
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/mdfe/envia").empty());
    EXPECT_EQ(Coluna(601, "situacao_mdfe"), "D");
    Numeracao("0");

    // An NF-e of the load in contingency typing does not block; contingency with its motive.
    Exec("update tavro_fis.mdfe set contingencia_justificativa = 'antes' where id_mdfe = " + std::to_string(ids[602]));
    f.comboModo->SetItemIndex(1);
    f.ComboBoxMotivoContingencia->SetItemIndex(1);
    Marcar(f, {605});
    ui::testing::click(*f.btnEnvia);
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/mdfe/envia").size(), 1u);
    EXPECT_EQ(Coluna(605, "forma_emissao"), "2");
    EXPECT_EQ(Coluna(605, "contingencia_justificativa"), "Sefaz fora do ar");
    EXPECT_EQ(Scalar("select count(*) from tavro_fis.mdfe where contingencia_data = trunc(sysdate) and id_mdfe = " +
                     std::to_string(ids[605]))
                  .asInt(),
              1);
    EXPECT_EQ(Coluna(602, "contingencia_justificativa"), "antes");  // not in the lot
    f.comboModo->SetItemIndex(0);
    Exec("update tavro_fis.mdfe set situacao_mdfe = 'D' where id_mdfe = " + std::to_string(ids[605]));
    Marcar(f, {605});
    ui::testing::click(*f.btnEnvia);
    EXPECT_EQ(Coluna(605, "forma_emissao"), "1");
    EXPECT_EQ(Coluna(605, "contingencia_justificativa"), "<null>");
    EXPECT_EQ(Coluna(605, "contingencia_data"), "<null>");
  });
}

// A manifest typed in normal mode and sent in contingency goes with the key of the mode it is
// sent in (emission type in the key's 35th digit, its check digit made again), kept on its row,
// so the authority finds its Id made of its fields; sent again in normal mode it gets its first
// key back.
TEST_F(MDFeTest, AManifestSentInAnotherModeGoesWithTheKeyOfThatMode) {
  const QString digitada = QString::fromStdString(Chave(605));
  ASSERT_EQ(digitada.mid(34, 1), "1");
  auto digito = [](const QString& k) {
    int soma = 0, peso = 2;
    for (qsizetype i = k.size() - 1; i >= 0; --i) {
      soma += k[i].digitValue() * peso;
      peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return QString::number(r <= 1 ? 0 : 11 - r);
  };
  Pagina([&](TF_eDoc& f) {
    const struct {
      int item;
      const char* tpEmis;
    } casos[] = {{1, "2"}, {0, "1"}};
    for (const auto& c : casos) {
      SCOPED_TRACE(c.tpEmis);
      Exec("update tavro_fis.mdfe set situacao_mdfe = 'D' where id_mdfe = " + std::to_string(ids[605]));
      f.comboModo->SetItemIndex(c.item);
      f.ComboBoxMotivoContingencia->SetItemIndex(1);
      Marcar(f, {605});
      ui::testing::click(*f.btnEnvia);
      const auto envios = Pedidos("POST", "/ManagerAPIWeb/mdfe/envia");
      ASSERT_FALSE(envios.empty());
      std::string arquivo;
      for (const auto& [k, v] : envios.back().campos)
        if (k == "arquivo") arquivo = v;
      QString chave, tpEmis, cDV;
      for (const QString& l : QString::fromStdString(arquivo).split(QStringLiteral("\r\n"))) {
        if (l.startsWith(QStringLiteral("id_3=MDFe"))) chave = l.mid(9);
        if (l.startsWith(QStringLiteral("tpEmis_15="))) tpEmis = l.mid(10);
        if (l.startsWith(QStringLiteral("cDV_12="))) cDV = l.mid(7);
      }
      ASSERT_EQ(chave.size(), 44) << arquivo;
      EXPECT_EQ(tpEmis, c.tpEmis);
      EXPECT_EQ(chave.mid(34, 1), tpEmis);
      EXPECT_EQ(chave.right(1), digito(chave.left(43)));
      EXPECT_EQ(cDV, chave.right(1));
      EXPECT_EQ(chave.left(34) + chave.mid(35, 8), digitada.left(34) + digitada.mid(35, 8));
      EXPECT_EQ(esquematx2::FalhaMDFe(QString::fromStdString(arquivo)), "");
      EXPECT_EQ(QString::fromStdString(Chave(605)), chave);
      EXPECT_EQ(QString::fromStdString(Coluna(605, "chave_acesso_digito")), cDV);
      EXPECT_FALSE(Log(f).join("\n").contains(QStringLiteral("502"))) << Log(f).join("\n").toStdString();
      EXPECT_EQ(Cor(f, "MDFe: 605 : Resultado:"), clGreen) << Log(f).join("\n").toStdString();
    }
  });
  EXPECT_EQ(QString::fromStdString(Chave(605)), digitada);
}

// A toll voucher whose purchase number is not digits: the builder's refusal in red, nothing of
// the lot posted, and the manifest refused with the one built before it back in typing.
TEST_F(MDFeTest, APurchaseNumberNotOfDigitsPostsNothingAndLeavesTheLotInTyping) {
  // The voucher on 603, built after 601.
  Exec("update tavro_fis.mdfe_vale_pedagio set numero_compra = 'VP-1001', id_mdfe = " + std::to_string(ids[603]) +
       " where numero_compra = '1001'");
  Pagina([&](TF_eDoc& f) {
    Marcar(f, {601, 603});
    ui::testing::click(*f.btnEnvia);
    EXPECT_EQ(Cor(f, "MDF-e 603: o vale-pedágio de número de compra \"VP-1001\" (fornecedor 66777888000181) não é aceito: "
                     "o leiaute 3.00 pede somente dígitos, até 20, no número de compra."),
              clRed);
  });
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/mdfe/envia").empty());
  EXPECT_EQ(Coluna(601, "situacao_mdfe"), "D");
  EXPECT_EQ(Coluna(603, "situacao_mdfe"), "D");
}

// A manifest never weighed goes in the same lot as the one ticked with it, at the least weight
// the layout takes; a selection failing two checks shows both warnings and posts nothing.
TEST_F(MDFeTest, AManifestWithoutWeightGoesWithTheOthers) {
  Chave16({601, 602, 603, 604, 605, 606, 607, 608, 609, 610});
  Pagina([&](TF_eDoc& f) {
    Marcar(f, {603, 610});
    ui::testing::click(*f.btnEnvia);
    const auto envios = Pedidos("POST", "/ManagerAPIWeb/mdfe/envia");
    ASSERT_EQ(envios.size(), 1u) << Log(f).join("\n").toStdString();
    std::string arquivo;
    for (const auto& [k, v] : envios[0].campos)
      if (k == "arquivo") arquivo = v;
    const QString lote = QString::fromStdString(arquivo);
    EXPECT_EQ(lote.count(QStringLiteral("\r\nid_3=MDFe")), 2) << arquivo;
    EXPECT_TRUE(lote.contains(QStringLiteral("\r\nqCarga_75=0.0001\r\n"))) << arquivo;
    EXPECT_TRUE(lote.contains(QStringLiteral("\r\nqCarga_75=1002.0000\r\n"))) << arquivo;
    EXPECT_LE(Pedidos("GET", "/ManagerAPIWeb/mdfe/status").size(), 1u);
    for (int n : {603, 610}) {
      int consultas = 0;
      for (const auto& p : Pedidos("GET", "/ManagerAPIWeb/mdfe/consulta"))
        consultas += p.consulta == "Campos=" + kCamposLote + "&Filtro=chave=" + Chave(n);
      EXPECT_EQ(consultas, 1) << n;
      EXPECT_EQ(Coluna(n, "situacao_mdfe"), "A") << n;
      EXPECT_NE(Coluna(n, "numero_protocolo"), "<null>") << n;
      EXPECT_NE(Coluna(n, "data_autorizacao"), "<null>") << n;
      EXPECT_TRUE(QString::fromStdString(Coluna(n, "arquivo_mdfe")).startsWith("<mdfeProc")) << n;
      EXPECT_EQ(Cor(f, "MDFe: " + QString::number(n) + " : Resultado:"), clGreen) << n;
    }

    // 606 is in processing and the mode is contingency without a motive: both warnings, in order.
    f.comboModo->SetItemIndex(1);
    f.ComboBoxMotivoContingencia->SetItemIndex(-1);
    Marcar(f, {606});
    ui.expectBox(QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver caso "
                                "tenha MDFe em Processamento."),
                 mrOk);
    ui.expectBox(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "), mrOk);
    ui::testing::click(*f.btnEnvia);
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/mdfe/envia").size(), 1u);
    EXPECT_EQ(Coluna(606, "situacao_mdfe"), "P");
    f.comboModo->SetItemIndex(0);
  });
}

// A manifest of its issuer's own cargo, sent from the page: the NF-e it counts go under their
// unloading town, the one in FS-DA with its contingency key, the text passes the authority's
// schema, and the row ends authorised with its protocol, date and XML.
TEST_F(MDFeTest, AManifestOfOwnCargoListsItsNFeUnderItsUnloadingTown) {
  Pagina([&](TF_eDoc& f) {
    Marcar(f, {602});
    ui::testing::click(*f.btnEnvia);
    const auto envios = Pedidos("POST", "/ManagerAPIWeb/mdfe/envia");
    ASSERT_EQ(envios.size(), 1u) << Log(f).join("\n").toStdString();
    std::string arquivo;
    for (const auto& [k, v] : envios[0].campos)
      if (k == "arquivo") arquivo = v;
    const QStringList linhas = QString::fromStdString(arquivo).split(QStringLiteral("\r\n"));
    auto nfe = [&](int numero) {
      return QString::fromStdString(
          Scalar("select n.chave_acesso from tavro_fis.mdfe_documento d, tavro_nfe.nota_fiscal n where "
                 "n.id_nota_fiscal = d.id_nota_fiscal and n.numero_documento = " + std::to_string(numero) +
                 " and d.id_mdfe = " + std::to_string(ids[602])).asText());
    };
    EXPECT_TRUE(linhas.contains(QStringLiteral("tpEmit_7=2")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("qNFe_71=2")));
    for (int n : {9604, 9601}) EXPECT_EQ(nfe(n).mid(6, 14), QStringLiteral("11222333000181")) << n;  // the issuer's own
    const qsizetype descarga = linhas.indexOf(QStringLiteral("incluirinfMunDescarga"));
    ASSERT_GE(descarga, 0) << arquivo;
    EXPECT_EQ(linhas.mid(descarga + 1, 10),
              QStringList({"cMunDescarga_46=3550308", "xMunDescarga_47=Sao Paulo (Capital)", "incluirinfNFe",
                           "chNFe_58=" + nfe(9604), "salvarinfNFe", "incluirinfNFe", "chNFe_58=" + nfe(9601),
                           "SegCodBarra_59=501000000009601500000000000000961234", "salvarinfNFe", "salvarinfMunDescarga"}));
    EXPECT_TRUE(linhas.contains(QStringLiteral("cMunCarrega_21=3550308")));
    EXPECT_EQ(esquematx2::FalhaMDFe(QString::fromStdString(arquivo)), "");
    EXPECT_EQ(Cor(f, "MDFe: 602 : Resultado:"), clGreen) << Log(f).join("\n").toStdString();
  });
  EXPECT_EQ(Coluna(602, "situacao_mdfe"), "A");
  EXPECT_NE(Coluna(602, "numero_protocolo"), "<null>");
  EXPECT_NE(Coluna(602, "data_autorizacao"), "<null>");
  EXPECT_TRUE(QString::fromStdString(Coluna(602, "arquivo_mdfe")).startsWith("<mdfeProc"));
  EXPECT_EQ(Coluna(602, "arquivo_mdfe"), servidor.Documentos().at(Chave(602)).xml);
}

// The server checks each manifest of a lot against the published schema before the authority
// gets it: 610 without its driver makes it refuse the lot whole with its exception, which ends
// the send in red; it keeps neither manifest and both wait in processing for "Resolve".
TEST_F(MDFeTest, TheServerRefusesALotWhoseManifestFailsTheSchema) {
  Exec("delete from tavro_fis.mdfe_motorista where id_mdfe = " + std::to_string(ids[610]));
  Chave16({603, 610});
  Pagina([&](TF_eDoc& f) {
    Marcar(f, {603, 610});
    ui::testing::click(*f.btnEnvia);
    ASSERT_EQ(Pedidos("POST", "/ManagerAPIWeb/mdfe/envia").size(), 1u);
    const QString log = Log(f).join("\n");
    const QString falha = QStringLiteral("Falha no schema XML [MDF-e ") + QString::fromStdString(Chave(610)) + QStringLiteral(": ");
    EXPECT_TRUE(log.contains(falha)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("condutor: obrigatório e ausente"))) << log.toStdString();
    EXPECT_EQ(Cor(f, "EspdManMDFeException 215 - Rejeicao: Falha no schema XML"), clRed) << log.toStdString();
    EXPECT_TRUE(Pedidos("GET", "/ManagerAPIWeb/mdfe/consulta").empty());
  });
  for (int n : {603, 610}) {
    EXPECT_EQ(servidor.Documentos().count(Chave(n)), 0u) << n;
    EXPECT_EQ(Coluna(n, "situacao_mdfe"), "P") << n;
    EXPECT_EQ(Coluna(n, "numero_protocolo"), "<null>") << n;
  }
}

// The technical-note gates of a lot read one environment: with the status caption empty the
// server's status is asked once for the whole send, with it filled never.
TEST_F(MDFeTest, TheLotsGatesAskTheEnvironmentOnce) {
  // The demo's notes are in force in homologation only: the vehicle combination of 2021.001
  // shows which environment gated the lot.
  struct Caso {
    const char* nome;
    const char* legenda;
    bool responde;
    size_t pedidos;
    bool homologacao;
  } casos[] = {{"caption empty", "", true, 1, true},
               {"caption filled", "Homologação", true, 0, true},
               {"caption empty, server not answering: production", "", false, 1, false}};
  Pagina([&](TF_eDoc& f) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      tavrotest::RespostaFalsa status{kStatus};
      if (!c.responde) status = tavrotest::RespostaFalsa{"falha interna", 500};
      servidor.Responder("GET", "/ManagerAPIWeb/mdfe/status", status);
      for (int n : {601, 602}) Exec("update tavro_fis.mdfe set situacao_mdfe = 'D' where id_mdfe = " + std::to_string(ids[n]));
      Marcar(f, {601, 602});
      f.btnAtualizaStatus->SetEnabled(false);  // as during a send: the status button is off
      f.lblAmbiente->SetCaption(QString::fromUtf8(c.legenda));
      const size_t antes = Pedidos("GET", "/ManagerAPIWeb/mdfe/status").size();
      const size_t envios = Pedidos("POST", "/ManagerAPIWeb/mdfe/envia").size();
      ui::testing::click(*f.btnEnvia);
      EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/mdfe/envia").size(), envios + 1) << Log(f).join("\n").toStdString();
      EXPECT_EQ(Pedidos("GET", "/ManagerAPIWeb/mdfe/status").size() - antes, c.pedidos);
      std::string arquivo;
      const auto postados = Pedidos("POST", "/ManagerAPIWeb/mdfe/envia");
      for (const auto& [k, v] : postados.back().campos)
        if (k == "arquivo") arquivo = v;
      EXPECT_EQ(arquivo.find("CATEGCOMBVEIC_RODO_213=") != std::string::npos, c.homologacao);
    }
  });
}

// "Resolve" on a manifest in processing, by what the consultation by key reads.
TEST_F(MDFeTest, ResolveByTheConsultedSituation) {
  const std::string chave = Chave(606);
  auto linha = [&](const std::string& palavra, const std::string& motivo) {
    return "135|" + chave + "|100|" + motivo + "|" + palavra + "|N||||606|1|||";
  };
  struct Caso {
    const char* nome;
    std::vector<std::string> consultas;  // one answer per consultation, the last repeated
    std::string resolve;
    const char* estado;
    bool resolvePostado, descartado;
  } casos[] = {
      {"authorised: applied without a resolve", {linha("AUTORIZADA", "Autorizado o uso do MDF-e")}, "OK", "A", false, false},
      {"REJEITADA posts resolve and applies its answer",
       {linha("REJEITADA", "Rejeição: CNPJ do emitente inválido"), linha("AUTORIZADA", "Autorizado o uso do MDF-e")}, "OK", "A",
       true, false},
      {"a missing handle: typing, no discard", {"Nenhum registro encontrado"},
       "EXCEPTION|EspdManCTeHandleNotFoundException|Handle não encontrado", "D", true, false},
      {"any other failure: typing and discard", {"Nenhum registro encontrado"}, "EXCEPTION|EspdManMDFeException|Falha", "D",
       true, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    servidor.Esquecer();
    SetUpServidor();
    Exec("update tavro_fis.mdfe set situacao_mdfe = 'P' where id_mdfe = " + std::to_string(ids[606]));
    auto vez = std::make_shared<size_t>(0);
    const std::vector<std::string> respostas = c.consultas;
    tavrotest::RespostaFalsa consulta;
    consulta.gerar = [vez, respostas](const tavrotest::PedidoRecebido&) {
      tavrotest::RespostaFalsa r;
      r.corpo = respostas[std::min(*vez, respostas.size() - 1)];
      ++*vez;
      return r;
    };
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=" + kCamposChave, consulta);
    servidor.Responder("POST", "/ManagerAPIWeb/mdfe/resolve", {c.resolve});
    servidor.Responder("POST", "/ManagerAPIWeb/mdfe/descarta", {"OK"});
    Pagina([&](TF_eDoc& f) {
      Marcar(f, {606});
      ui::testing::click(*f.btnResolve);
      EXPECT_EQ(Coluna(606, "situacao_mdfe"), c.estado) << Log(f).join("\n").toStdString();
      EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/mdfe/resolve").size(), c.resolvePostado ? 1u : 0u);
      EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/mdfe/descarta").size(), c.descartado ? 1u : 0u);
      if (c.resolvePostado) EXPECT_EQ(Auditoria("Resolve MDFE - 606 - ").size(), 1u);
    });
    Exec("delete from tavro.log_tavro");
  }
  // Refused in contingency, before anything is asked.
  servidor.Esquecer();
  SetUpServidor();
  Pagina([&](TF_eDoc& f) {
    f.comboModo->SetItemIndex(1);
    Marcar(f, {606});
    ui.expectBox("Atenção! Somente é possível utilizar o Resolve no modo Normal!", mrOk);
    ui::testing::click(*f.btnResolve);
  });
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/mdfe/resolve").empty());
}

// Status answers into the labels, the box and the motive group; a change of mode as the user
// picks it and back; a failed change shows its box and reads the status again.
TEST_F(MDFeTest, StatusAndModeOfTheServer) {
  Pagina([&](TF_eDoc& f) {
    struct Caso {
      std::string resposta;
      const char *ambiente, *sefaz;
      int item;
    } casos[] = {
        {kStatus, "2 Homologação", "Serviço em operação", 0},
        {"AMBIENTE=1|Produção\r\nMODOATUAL=Normal\r\nNORMAL=0107|Serviço em operação;\r\n[Estatística]", "1 Produção",
         "Serviço em operação", 0},
        {"AMBIENTE=2|Homologação\r\nMODOATUAL=CONTINGENCIA\r\nNORMAL=0108|Serviço paralisado\r\n[Estatística]",
         "2 Homologação", "Serviço paralisado", 1},
    };
    for (const Caso& c : casos) {
      f.validarStatusMDFe(QString::fromStdString(c.resposta));
      EXPECT_EQ(f.lblAmbiente->Caption(), QString::fromUtf8(c.ambiente)) << c.resposta;
      EXPECT_EQ(f.lblSefaz->Caption(), QString::fromUtf8(c.sefaz)) << c.resposta;
      EXPECT_EQ(f.comboModo->ItemIndex(), c.item) << c.resposta;
      EXPECT_EQ(f.GroupBoxMotivoContingencia->Visible(), c.item == 1) << c.resposta;
    }
    // "Atualiza" asks the server and then rests.
    f.btnAtualizaStatus->SetEnabled(true);
    ui::testing::click(*f.btnAtualizaStatus);
    EXPECT_EQ(Pedidos("GET", "/ManagerAPIWeb/mdfe/status").size(), 1u);
    EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
    EXPECT_FALSE(f.btnAtualizaStatus->Enabled());

    // The user picks "Contingência", confirms, and is told to give the motive; then back.
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Contingência \rInforme o Motivo da Contingência.", mrOk);
    f.comboModo->SetItemIndex(1);
    f.comboModo->OnSelect(f.comboModo);
    EXPECT_TRUE(f.GroupBoxMotivoContingencia->Visible());
    EXPECT_FALSE(ui::testing::picture(f, "edoc_mdfe_contingencia").isNull());
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox("Modo de Emissão alterado com sucesso para Normal", mrOk);
    f.comboModo->SetItemIndex(0);
    f.comboModo->OnSelect(f.comboModo);
    EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
    std::vector<std::string> modos;
    for (const auto& p : Pedidos("GET", "/ManagerAPIWeb/mdfe/modo"))
      if (p.consulta.rfind("Modo=", 0) == 0) modos.push_back(p.consulta);
    EXPECT_EQ(modos, (std::vector<std::string>{"Modo=CONTINGENCIA", "Modo=NORMAL"}));

    // A failed change: the error box, then the status read again.
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/modo?Modo=", {"EXCEPTION|EspdManMDFeException|Modo inválido"});
    f.btnAtualizaStatus->SetEnabled(true);
    ui.expectBox("Deseja realmente mudar o Modo de Transmissão?", mrYes);
    ui.expectBox(QRegularExpression(QStringLiteral("^Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo "
                                                   "Progresso!\r.*Modo inválido")),
                 mrOk);
    f.comboModo->SetItemIndex(1);
    f.comboModo->OnSelect(f.comboModo);
    EXPECT_EQ(Pedidos("GET", "/ManagerAPIWeb/mdfe/status").size(), 2u);
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);  // the server's mode
  });
}

// The XML of a result: the line's own, else fetched by key; an exception answer stored as two
// blanks; a failed fetch stores nothing; a consultation reading C stores the cancellation XML.
TEST_F(MDFeTest, StoresTheXmlOfEachResult) {
  Pagina([&](TF_eDoc& f) {
    const std::string chave = Chave(607);
    TRetornoManager r;
    r.id_documento = ids[607];
    r.chaveAcesso = QString::fromStdString(chave);
    const std::string xml = "/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=xml&Visao=TspdMDFe&Filtro=chave=" + chave;
    // The consultation's answer closes its record with a line end, which the column does not keep.
    servidor.Responder("GET", xml, {"<mdfeProc>buscado</mdfeProc>\r\n"});
    f.gravarXMLMDFe(r);
    EXPECT_EQ(Coluna(607, "arquivo_mdfe"), "<mdfeProc>buscado</mdfeProc>");
    r.xmlDestinatario = "<mdfeProc>da linha</mdfeProc>";
    f.gravarXMLMDFe(r);
    EXPECT_EQ(Coluna(607, "arquivo_mdfe"), "<mdfeProc>da linha</mdfeProc>");
    r.xmlDestinatario.clear();
    servidor.Responder("GET", xml, {"EXCEPTION|EspdManMDFeException|XML não encontrado"});
    f.gravarXMLMDFe(r);
    EXPECT_EQ(Coluna(607, "arquivo_mdfe"), "  ");
    tavrotest::RespostaFalsa derruba;
    derruba.derrubar = true;
    servidor.Responder("GET", xml, derruba);
    Exec("update tavro_fis.mdfe set arquivo_mdfe = 'antes' where id_mdfe = " + std::to_string(ids[607]));
    f.gravarXMLMDFe(r);
    EXPECT_EQ(Coluna(607, "arquivo_mdfe"), "antes");

    // A consultation that reads C: the cancellation's date and XML, cut after its prefix.
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=" + kCamposChave,
                       {"135|" + chave + "|101|Cancelamento homologado|CANCELADA|N||12/01/2026 09:30:00||607|1|935||"});
    servidor.Responder("GET",
                       "/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdMDFe&Filtro=chave=" + chave,
                       {"<![CDATA[<procCancMDFe><x/></procCancMDFe>]]>"});
    f.setarSituacaoMDFeCancelado(QString::fromStdString(chave), ids[607]);
    EXPECT_EQ(Coluna(607, "situacao_mdfe"), "C");
    EXPECT_EQ(Coluna(607, "xml_cancelamento"), "<procCancMDFe><x/></procCancMDFe>");
    EXPECT_EQ(Scalar("select to_char(data_cancelamento, 'dd/mm/yyyy hh24:mi') from tavro_fis.mdfe where id_mdfe = " +
                     std::to_string(ids[607]))
                  .asText(),
              "12/01/2026 09:30");
  });
}

// The cancelled write whose update fails raises its text and leaves replication mode off; the
// denied write switches it off again once it has stored G.
TEST_F(MDFeTest, CancelledAndDeniedWritesLeaveReplicationModeOff) {
  const auto modo = [this] {
    const auto& estado = db->session().packageState;
    const auto it = estado.find("TAVRO.PKG_RPL.REPLICATION_MODE");
    return it == estado.end() ? 0 : int(it->second.asInt());
  };
  Pagina([&](TF_eDoc& f) {
    const std::string chave = Chave(607);
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=" + kCamposChave,
                       {"135|" + chave + "|101|Cancelamento homologado|CANCELADA|N||99/99/9999 99:99:99||607|1|935||"});
    servidor.Responder("GET",
                       "/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdMDFe&Filtro=chave=" + chave,
                       {"<![CDATA[<procCancMDFe><x/></procCancMDFe>]]>"});
    const std::string antes = Coluna(607, "situacao_mdfe");
    try {
      f.setarSituacaoMDFeCancelado(QString::fromStdString(chave), ids[607]);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith("Problemas ao setar a MDFe Cancelado\r")) << e.Message().toStdString();
    }
    EXPECT_EQ(modo(), 0);
    EXPECT_EQ(Coluna(607, "situacao_mdfe"), antes);
    f.setarSituacaoMDFeDenegado(ids[608]);
    EXPECT_EQ(modo(), 0);
    EXPECT_EQ(Coluna(608, "situacao_mdfe"), "G");
    // A denied write the database refuses: its text, nothing stored, replication mode off again.
    Exec("CREATE OR REPLACE TRIGGER TAVRO_FIS.TG_MDFE_BLOQUEADO BEFORE UPDATE ON TAVRO_FIS.MDFE FOR EACH ROW "
         "BEGIN IF :NEW.ID_MDFE = " + std::to_string(ids[609]) +
         " THEN RAISE_APPLICATION_ERROR(-20032, 'MDFe bloqueado'); END IF; END;");
    const std::string antes609 = Coluna(609, "situacao_mdfe");
    try {
      f.setarSituacaoMDFeDenegado(ids[609]);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith("Problemas ao setar a MDFe Denegada\r")) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains("MDFe bloqueado")) << e.Message().toStdString();
    }
    EXPECT_EQ(modo(), 0);
    EXPECT_EQ(Coluna(609, "situacao_mdfe"), antes609);
  });
}

}  // namespace
