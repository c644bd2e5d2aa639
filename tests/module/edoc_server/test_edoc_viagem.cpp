// The trips of the demo from the manager's entries as a user works them: the load whose NF-e
// travel in trip 8401 brings the trip page and the load's MDF-e, each page its own action bar,
// modes and status request; on the trip page the undoing of a CT-e invoicing, the
// observations of a CT-e in typing, the freight letters of the subcontracted trip and the
// buttons that follow a tick by the CT-e's kind.

#include <QStringList>
#include <QTableView>

#include <gtest/gtest.h>

#include "cte_fixture.h"
#include "module/edoc_control/U_eDocObservacao.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_Preview.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace {

using ctetest::ModalScript;

constexpr int kRomaneio = 84010;

class ViagemTest : public ctetest::CTeTest {
protected:
  void SetUp() override {
    CTeTest::SetUp();
    for (const char* c : {"mdfe/modo?getconfig", "mdfe/modo?GETVENCIMENTOCERTIFICADO", "nfe/modo?getconfig",
                          "nfe/modo?GETVENCIMENTOCERTIFICADO"})
      servidor.Responder("GET", std::string("/ManagerAPIWeb/") + c,
                         {std::string(c).find("VENC") != std::string::npos ? "31/12/2099 10:00:00" : "ModoOperacao=NORMAL\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/mdfe/status", {ctetest::kStatus});
    if (Scalar("select count(*) from tavro_rh.funcionario where username = trim(user)").asInt() == 0)
      Exec("insert into tavro_rh.funcionario (codigo_funcionario, nome, username) values (849901, 'Usuário Viagem', trim(user))");
    Exec("update tavro_rh.funcionario set cte_permitir_faturar = 1 where username = trim(user)");
    sink = rpt::SetPrintSink([this](const rpt::Document& doc, const QString&, int, QString*) {
      impressos.push_back(doc);
      return true;
    });
  }
  void TearDown() override {
    rpt::SetPrintSink(sink);
    CTeTest::TearDown();
  }
  // The romaneio manager over the demo load and another before it.
  void AbrirRomaneio(std::function<void(TF_eDoc&)> passo) {
    const int outro = int(Scalar("select min(sequencial_romaneio) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and "
                                 "tipo_documento = 1 and sequencial_romaneio < " + std::to_string(kRomaneio)).asInt());
    ASSERT_GT(outro, 0);
    Lista(14, {outro, kRomaneio});
    ModalScript::push("F_eDoc", [passo](TForm& f) {
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  }
  // A click on the row's tick cell.
  static void Clicar(TDBGrid& g, TQuery& q, int id) {
    ASSERT_TRUE(q.Locate("ID_CTE", Variant(id))) << id;
    QTableView* v = g.Widget()->findChild<QTableView*>();
    ASSERT_NE(v, nullptr);
    const QModelIndex i = v->model()->index(q.RecNo() - 1, 0);
    v->scrollTo(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(i).center());
  }
  static void SoMarcar(TF_eDoc& f, std::initializer_list<int> ids) {
    for (f.Q_Viagem->First(); !f.Q_Viagem->Eof(); f.Q_Viagem->Next())
      if (f.Q_Viagem->FieldByName("SEL")->AsString() == QLatin1String("1")) f.cxGridDBTViagem->ToggleCheck(0);
    for (int id : ids) Marcar(f, id, true);
  }
  // The requests the server got after the first `desde`.
  std::vector<std::string> Caminhos(size_t desde) const {
    std::vector<std::string> r;
    const auto pedidos = servidor.Pedidos();
    for (size_t i = desde; i < pedidos.size(); ++i)
      r.push_back(pedidos[i].caminho + (pedidos[i].consulta.empty() ? "" : "?" + pedidos[i].consulta));
    return r;
  }
  static std::string Visiveis(TF_eDoc& f) {
    std::string r;
    const std::pair<TButton*, const char*> botoes[] = {
        {f.btnComprovante, "Comprovantes"}, {f.btnDocumentos, "Documentos"}, {f.btnTermoCompromisso, "Termo"},
        {f.btnEncerra, "Encerra"},          {f.btnPreview, "Preview"},        {f.btnExporta, "Exporta"},
        {f.btnInutiliza, "Inutiliza"},      {f.btnCertificados, "Certificados"}};
    for (auto [b, n] : botoes)
      if (b->Visible()) r += std::string(r.empty() ? "" : ",") + n;
    return r;
  }

  rpt::PrintSink sink;
  std::vector<rpt::Document> impressos;
};

// The load road: opened on two loads, the grid on the first; moving to the demo load shows the
// trip page with its two CT-e and the MDF-e page with the load's MDF-e; moving between the
// load's own NF-e runs no statement; each page turned to brings its row of the action bar, its
// modes and its status request (the MDF-e one after the cool-down).
TEST_F(ViagemTest, LoadInATripBringsTripAndManifestPagesEachWithItsOwnBar) {
  AbrirRomaneio([&](TF_eDoc& f) {
    EXPECT_FALSE(f.TabSheetViagem->TabVisible());
    EXPECT_FALSE(f.TabSheetMDFe->TabVisible());
    ASSERT_TRUE(f.Q_Romaneio->Locate("ID_NOTA_FISCAL", Variant(840501)));
    EXPECT_TRUE(f.TabSheetViagem->TabVisible());
    EXPECT_TRUE(f.TabSheetMDFe->TabVisible());
    EXPECT_EQ(Marcas(f.Q_Viagem), (std::map<int, int>{{840101, 1}, {840102, 1}}));
    EXPECT_EQ(f.Q_Viagem->FieldByName("VALOR_TOTAL_CARGA")->DisplayText(), "64.800,00");
    EXPECT_EQ(f.v_id_viagem_romaneio, 8401);
    ASSERT_TRUE(f.Q_MDFe->Active());
    EXPECT_TRUE(f.Q_MDFe->Locate("ID_MDFE", Variant(840601)));
    // The load's other NF-e: nothing read again.
    db->clearLog();
    ASSERT_TRUE(f.Q_Romaneio->Locate("ID_NOTA_FISCAL", Variant(840502)));
    EXPECT_TRUE(Statements().empty()) << Statements().front();
    ui::testing::picture(f, "edoc_romaneio_viagem");

    size_t marca = servidor.Pedidos().size();
    Aba(f, f.TabSheetViagem);
    EXPECT_EQ(Visiveis(f), "Documentos,Preview,Exporta,Inutiliza");
    EXPECT_EQ(f.lblImpressao->Caption(), "DACTE");
    EXPECT_EQ(f.comboModo->Items()->Count(), 4);
    EXPECT_EQ(f.comboModo->Items()->Strings(3), "SVC-SP");
    EXPECT_EQ(Caminhos(marca), (std::vector<std::string>{"/ManagerAPIWeb/cte/status"}));
    ui::testing::picture(f, "edoc_viagem_barra");

    marca = servidor.Pedidos().size();
    Aba(f, f.TabSheetRomaneio);
    EXPECT_EQ(Visiveis(f), "Comprovantes,Documentos,Termo,Preview,Exporta,Inutiliza");
    EXPECT_EQ(f.lblImpressao->Caption(), "DANFE");
    EXPECT_EQ(f.comboModo->Items()->Strings(3), "EPEC");
    EXPECT_TRUE(Caminhos(marca).empty());

    // The status button's cool-down ends.
    f.TimerAtualizaStatusTimer(nullptr);
    marca = servidor.Pedidos().size();
    Aba(f, f.TabSheetMDFe);
    EXPECT_EQ(Visiveis(f), "Encerra,Exporta");
    EXPECT_FALSE(f.btnInserirCondutor->Visible());
    EXPECT_EQ(f.lblImpressao->Caption(), "DAMDFE");
    EXPECT_EQ(f.btnImprime->Left(), f.btnPreview->Left());
    ASSERT_EQ(f.comboModo->Items()->Count(), 2);
    EXPECT_EQ(f.comboModo->Items()->Strings(1), "Contingência");
    EXPECT_EQ(Caminhos(marca), (std::vector<std::string>{"/ManagerAPIWeb/mdfe/status"}));
    ASSERT_FALSE(servidor.Pedidos().empty());
    EXPECT_NE(servidor.Pedidos().back().cookie.find("cnpj=" + Scalar("select emitente_cnpj from tavro_fis.mdfe where id_mdfe = 840601").asText()),
              std::string::npos);
    ui::testing::picture(f, "edoc_romaneio_mdfe");

    Aba(f, f.TabSheetViagem);
    EXPECT_NE(f.btnImprime->Left(), f.btnPreview->Left());
  });
}

// On the trip page the MDF-e follows the trip scrolled to; while the load page shows, it follows
// the load.
TEST_F(ViagemTest, TripScrollFindsTheTripsManifestOnlyWithoutTheLoadPage) {
  Lista(14, {8301, 8401});
  Abrir(
      [&](TF_eDoc& f) {
        ASSERT_TRUE(f.Q_Viagem->Locate("ID_CTE", Variant(840101)));
        EXPECT_TRUE(f.TabSheetMDFe->TabVisible());
        EXPECT_TRUE(f.Q_MDFe->Locate("ID_MDFE", Variant(840601)));
        EXPECT_EQ(f.v_sequencial_viagem_selecionada, 8401);
        db->clearLog();
        ASSERT_TRUE(f.Q_Viagem->Locate("ID_CTE", Variant(840102)));
        EXPECT_TRUE(Statements().empty());
      },
      true);
}

// Undoing the invoicing of the ticked CT-e: "No" changes nothing; "Yes" runs the trip form of the
// package on the trip page and the load form when the page came from a load, the CT-e back in
// typing, open, off the trip, its title gone; a failing package gives the buttons back, the ticks
// too, and the error.
TEST_F(ViagemTest, UndoingTheInvoicingFollowsTheAnswerAndThePagesOrigin) {
  const auto titulos = [&](int cte) {
    return Scalar("select count(*) from tavro_fin.titulo_receber t, tavro_fis.cte_titulo_receber c where c.id_cte = " +
                  std::to_string(cte) + " and t.sequencial_titulo_receber = c.sequencial_titulo_receber").asInt();
  };
  ASSERT_EQ(titulos(840101), 1);
  Lista(14, {8401});
  Abrir(
      [&](TF_eDoc& f) {
        SoMarcar(f, {840101});
        ui.expectBox("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?", mrNo);
        db->clearLog();
        ui::testing::click(*f.btnDesfazerFaturamentoCTe);
        for (const auto& s : Statements()) EXPECT_EQ(s.find("DESFATURAR"), std::string::npos) << s;
        EXPECT_EQ(Coluna(840101, "fechado"), "1");

        // A received amount on the other CT-e's title: the package refuses it.
        Exec("insert into tavro_fin.titulo_receber_recebimento (id_recebimento, sequencial_titulo_receber, data_recebimento, valor) "
             "select 849901, sequencial_titulo_receber, sysdate, 10 from tavro_fis.cte_titulo_receber where id_cte = 840102");
        SoMarcar(f, {840102});
        ui.expectBox("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?", mrYes);
        QString erro;
        ModalScript::push("F_Erro", [&](TForm& form) {
          erro = static_cast<TF_Erro&>(form).Memo1->Lines()->Text();
          return mrOk;
        });
        ui::testing::click(*f.btnDesfazerFaturamentoCTe);
        EXPECT_TRUE(erro.contains("O CT-e 840102 possui título a receber com valor recebido.")) << erro.toStdString();
        EXPECT_TRUE(f.btnEnvia->Enabled() && f.btnDesfazerFaturamentoCTe->Enabled());
        // The page read again (the CT-e in typing ticked) with the selection ticked over it.
        EXPECT_EQ(Marcas(f.Q_Viagem), (std::map<int, int>{{840101, 1}, {840102, 1}}));
        EXPECT_EQ(Coluna(840102, "fechado"), "1");

        SoMarcar(f, {840101});
        ui.expectBox("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?", mrYes);
        ui.expectBox("Processamento Concluído!", mrOk);
        db->clearLog();
        ui::testing::click(*f.btnDesfazerFaturamentoCTe);
        bool viagem = false;
        for (const auto& s : Statements()) {
          EXPECT_EQ(s.find("DESFATURAR_CTE_ROMANEIO"), std::string::npos) << s;
          viagem |= s.find("TAVRO_FIS.PKG_CTE.DESFATURAR_CTE(:p_id_viagem, :p_id_cte)") != std::string::npos;
        }
        EXPECT_TRUE(viagem);
        // The undone CT-e left the page; the other, in typing, comes ticked.
        EXPECT_EQ(Marcas(f.Q_Viagem), (std::map<int, int>{{840102, 1}}));
        EXPECT_TRUE(f.btnEnvia->Enabled());
      },
      true);
  EXPECT_EQ(Coluna(840101, "situacao") + Coluna(840101, "fechado") + Coluna(840101, "id_cte_viagem") +
                Coluna(840101, "id_cte_viagem_pedido"),
            "D0--");
  EXPECT_EQ(titulos(840101), 0);
  EXPECT_TRUE(Scalar("select id_cte from tavro_fis.cte_viagem_pedido where id_cte_viagem_pedido = 840111").isNull());
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_receber where numero_titulo = 'CTE8411-1'").asInt(), 0);
  EXPECT_EQ(titulos(840102), 1);
  delete F_eDoc;
  F_eDoc = nullptr;

  // From the load: the load form of the package for the other CT-e.
  Exec("delete from tavro_fin.titulo_receber_recebimento where id_recebimento = 849901");
  AbrirRomaneio([&](TF_eDoc& f) {
    ASSERT_TRUE(f.Q_Romaneio->Locate("ID_NOTA_FISCAL", Variant(840502)));
    Aba(f, f.TabSheetViagem);
    ASSERT_EQ(Marcas(f.Q_Viagem), (std::map<int, int>{{840102, 1}}));
    ui.expectBox("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?", mrYes);
    ui.expectBox("Processamento Concluído!", mrOk);
    db->clearLog();
    ui::testing::click(*f.btnDesfazerFaturamentoCTe);
    bool romaneio = false;
    for (const auto& s : Statements()) romaneio |= s.find("TAVRO_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO(0, :p_id_cte)") != std::string::npos;
    EXPECT_TRUE(romaneio);
  });
  EXPECT_EQ(Coluna(840102, "fechado"), "0");
  EXPECT_EQ(titulos(840102), 0);
}

// The package itself: an unknown CT-e and one not in typing are refused with their codes.
TEST_F(ViagemTest, UndoPackageRefusesUnknownAndSentCTe) {
  const struct {
    const char* bloco;
    const char* erro;
  } casos[] = {{"BEGIN TAVRO_FIS.PKG_CTE.DESFATURAR_CTE(8401, 999999); END;", "ORA-20101: CT-e 999999 não encontrado."},
               {"BEGIN TAVRO_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO(0, 999999); END;", "ORA-20101: CT-e 999999 não encontrado."},
               {"BEGIN TAVRO_FIS.PKG_CTE.DESFATURAR_CTE(8402, 840201); END;",
                "ORA-20107: Somente CT-e em digitação pode ter o faturamento desfeito."}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.bloco);
    try {
      Exec(c.bloco);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Coluna(840201, "situacao") + Coluna(840201, "fechado"), "A1");
}

// Trip observations: nothing ticked and a CT-e not in typing refused with their warnings; one in
// typing opens the editor on its text and the save writes the CT-e's general observations.
TEST_F(ViagemTest, TripObservationsOnlyForACTeInTyping) {
  Lista(14, {8401, 8402});
  Exec("update tavro_fis.cte set observacoes_gerais = 'Entregar na doca 3' where id_cte = 840101");
  Abrir(
      [&](TF_eDoc& f) {
        SoMarcar(f, {});
        ui.expectBox("Selecione um conhecimento para prosseguir!", mrOk);
        ui::testing::click(*f.btnObservacoesViagem);
        SoMarcar(f, {840101, 840201});
        ui.expectBox("Somente é permitido alterar observações de conhecimento de transporte em digitaçao!", mrOk);
        ui::testing::click(*f.btnObservacoesViagem);
        SoMarcar(f, {840101});
        QString lido;
        ModalScript::push("F_eDocObservacao", [&](TForm& form) {
          auto& o = static_cast<TF_eDocObservacao&>(form);
          lido = o.DBMemo1->Lines()->Text().trimmed();
          EXPECT_FALSE(o.DBMemo1->ReadOnly());
          o.DBMemo1->Lines()->SetText(QStringLiteral("Entregar na doca 5, com agendamento"));
          o.B_GravaClick(nullptr);
          return mrOk;
        });
        ui::testing::click(*f.btnObservacoesViagem);
        EXPECT_EQ(lido, "Entregar na doca 3");
      },
      true);
  EXPECT_EQ(Coluna(840101, "observacoes_gerais"), "Entregar na doca 5, com agendamento");
}

// Freight letters of the subcontracted trip: the first print registered once and sent to the
// printer without a dialog; the one printed before through the reprint question; the own fleet's
// CT-e gives no letter; the not-authorised normal one warns and is left out, the contingency one
// prints; nothing ticked warns.
TEST_F(ViagemTest, FreightLettersFromTheTripPage) {
  Lista(14, {8402});
  Exec("delete from tavro_fis.parametros_usuario_2via");
  Exec("insert into tavro_fis.parametros_usuario_2via (usuario) values (trim(user))");
  Abrir(
      [&](TF_eDoc& f) {
        SoMarcar(f, {840201, 840202, 840203, 840204});
        ui.expectBox("O CT-e 8424 Não esta com situação Autorizada! Por favor Verifique.", mrOk);
        QString pergunta;
        ModalScript::push("F_ReimpressaoCartaFrete", [&](TForm& form) {
          pergunta = static_cast<TLabel*>(form.FindComponent("lblMensagem"))->Caption();
          static_cast<TCheckBox*>(form.FindComponent("chkModoRascunho"))->SetChecked(false);
          return mrYes;
        });
        f.imprimeCartaFrete(true);
        EXPECT_EQ(pergunta, "Carta Frete  Nº [18421] já impressa.\rDeseja reimprimir?");
        ASSERT_EQ(impressos.size(), 2u);
        EXPECT_EQ(impressos[0].PageCount(), 1);  // the contingency CT-e's letter; the own fleet's has none
        EXPECT_EQ(impressos[0].pages[0].Find("DBNumeroCarta1")->text, "0000000018423");
        EXPECT_EQ(impressos[1].pages[0].Find("DBNumeroCarta1")->text, "0000000018421");
        SoMarcar(f, {});
        ui.expectBox("Nenhum Documento Selecionado para ser Impresso!", mrOk);
        EXPECT_THROW(f.imprimeCartaFrete(true), EAbort);
        EXPECT_TRUE(f.btnEnvia->Enabled());
      },
      true);
  // The demo's earlier print of 8421, its reprint registered (draft unticked), 8423's first print.
  EXPECT_EQ(Scalar("select listagg(id_cte_carta_frete, ',') within group (order by id_cte_carta_frete) from "
                   "tavro_fis.cte_carta_frete_emissao where id_cte_carta_frete between 8421 and 8424").asText(),
            "8421,8421,8423");
}

// The buttons after a tick, by the kind of the last ticked CT-e and whether its category is
// issued outside the module.
TEST_F(ViagemTest, TicksSetTheButtonsByKind) {
  Lista(14, {8401, 8403});
  const int manual = int(Scalar("select id_categoria_cte from tavro_fis.cte where id_cte = 840301").asInt());
  const struct {
    const char* caso;
    int cte;
    int fora;
    bool envia, imprime, cancela, termo;
  } casos[] = {
      {"CTe", 840101, 0, true, true, true, true},
      {"CTe outside", 840101, 1, true, true, true, true},
      {"CT by hand", 840301, 0, false, true, false, false},
      {"CT by hand outside", 840301, 1, false, true, true, false},
      {"nothing ticked", 0, 0, false, false, false, true},
  };
  Abrir(
      [&](TF_eDoc& f) {
        for (const auto& c : casos) {
          SCOPED_TRACE(c.caso);
          Exec("update tavro_fis.categoria_cte set documento_emitido_fora_sistema = " + std::to_string(c.fora) +
               " where id_categoria_cte in (" + std::to_string(manual) + ", (select id_categoria_cte from tavro_fis.cte where id_cte = 840101))");
          f.btnTermoCompromisso->SetVisible(true);
          SoMarcar(f, {});
          if (c.cte) Clicar(*f.cxGridDBTViagem, *f.Q_Viagem, c.cte);
          else {
            // Ticked and unticked again: the selection is empty.
            Clicar(*f.cxGridDBTViagem, *f.Q_Viagem, 840101);
            Clicar(*f.cxGridDBTViagem, *f.Q_Viagem, 840101);
          }
          EXPECT_EQ(Scalar("select count(*) from tavro.clausula_in where chave = 1").asInt(), c.cte ? 1 : 0);
          EXPECT_EQ(f.btnEnvia->Enabled(), c.envia);
          EXPECT_EQ(f.btnResolve->Enabled(), c.envia);
          EXPECT_EQ(f.btnDocumentos->Enabled(), c.envia);
          EXPECT_EQ(f.btnImprime->Enabled(), c.imprime);
          EXPECT_EQ(f.btnPreview->Enabled(), c.imprime);
          EXPECT_EQ(f.btnCancela->Enabled(), c.cancela);
          EXPECT_EQ(f.btnTermoCompromisso->Visible(), c.termo);
        }
      },
      true);
}

}  // namespace
