// The loading-report screen: the shipped filter, IN-list key 12, the row colours, the three
// messages and the report run with its summaries, driven from the host's entry.
#include <QComboBox>
#include <QDir>
#include <QFile>

#include "module/printing/expedicao_fixture.h"
#include "module/printing/U_PrintingExports.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "platform/report/Render.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Buttons.h"

using namespace expedicaotest;
using ui::testing::ModalScript;

namespace {

const char* const kSemSelecao = "ATENÇÃO: É necessário selecionar o(s) romaneio(s) !";

class RelExpedicaoTest : public ExpedicaoTest {
protected:
  void TearDown() override {
    delete F_Rel_Expedicao;
    ExpedicaoTest::TearDown();
  }
  TF_Rel_Expedicao& Abre() {
    Ex_F_Rel_Expedicao(nullptr, false);
    EXPECT_NE(F_Rel_Expedicao, nullptr);
    return *F_Rel_Expedicao;
  }
  // The demo's romaneios of this report (9701–9705) the grid lists.
  static std::set<int> Listados(TF_Rel_Expedicao& f) {
    std::set<int> out;
    if (!f.Q_Romaneio->Active()) return out;
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      const int r = f.Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger();
      if (r >= 9701 && r <= 9705) out.insert(r);
    }
    return out;
  }
  // Both shipped boxes, then the search button: every romaneio of the period.
  void TodosDoPeriodo(TF_Rel_Expedicao& f) {
    if (!f.CheckBox2->Checked()) ui::testing::click(*f.CheckBox2);
    if (!f.CheckBox1->Checked()) ui::testing::click(*f.CheckBox1);
    f.b_executa->Click();
  }
};

TEST_F(RelExpedicaoTest, FiltroDeExpedidosReescreveAConsulta) {
  TF_Rel_Expedicao& f = Abre();
  EXPECT_EQ(f.combo_empresas->KeyValue().AsInteger(), 1);
  EXPECT_EQ(f.AdrockDateTimeEdit1->Text(), QStringLiteral("15/01/2026"));
  const struct {
    bool naoExpedidos, expedidos;
    std::set<int> romaneios;
    const char* contem;
    const char* naoContem;
  } casos[] = {
      {true, false, {9701, 9703}, " WHERE ((V.PEDIDOS = V.EXPEDIDOS AND V.TEM_ITEM_LOTE = 0) OR (V.EXPEDIDOS = 0 AND V.TEM_ITEM_LOTE = 0))",
       "IS NOT NULL"},
      {false, true, {9702, 9704}, "AND R.NUMERO_LACRE IS NOT NULL", "/*FILTRO*/ WHERE"},
      {true, true, {9701, 9702, 9703, 9704}, "-- AND R.NUMERO_LACRE IS NULL", "IS NOT NULL"},
      {false, false, {}, "AND R.NUMERO_LACRE IS NULL", "-- AND"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.contem));
    f.CheckBox1->SetChecked(c.naoExpedidos);
    f.CheckBox2->SetChecked(c.expedidos);
    f.b_executa->Click();
    const QString sql = f.Q_Romaneio->SQL().Text();
    EXPECT_TRUE(sql.contains(QString::fromUtf8(c.contem))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QString::fromUtf8(c.naoContem))) << sql.toStdString();
    EXPECT_EQ(Listados(f), c.romaneios);
    EXPECT_EQ(f.Q_Romaneio->Active(), c.naoExpedidos || c.expedidos);
  }
  // The grid stays empty with both unticked.
  EXPECT_EQ(f.DBGrid1->CellText(1, 1), QString());
}

TEST_F(RelExpedicaoTest, ChaveDozeLimitaCaixasEGerenteNaoOBotao) {
  Exec("insert into tavro.clausula_in (chave, numero) values (12, 9703)");
  TF_Rel_Expedicao& f = Abre();
  ui::testing::click(*f.CheckBox2);  // both ticked now: a check box's search
  EXPECT_EQ(f.Q_Romaneio->ParamByName(QStringLiteral("TELA")).AsInteger(), 1);
  EXPECT_EQ(Listados(f), (std::set<int>{9703}));
  f.b_executa->Click();
  EXPECT_EQ(Listados(f), (std::set<int>{9701, 9702, 9703, 9704}));

  // The manager's call: prepared without a sender, searched with its company and dates.
  TF_Rel_Expedicao manager;
  manager.carregaFShow(nullptr);
  EXPECT_TRUE(manager.CheckBox1->Checked());
  EXPECT_TRUE(manager.CheckBox2->Checked());
  manager.executaPesquisa(nullptr, 1, QStringLiteral("15/01/2026"), QStringLiteral("15/01/2026"));
  EXPECT_EQ(Listados(manager), (std::set<int>{9703}));
  manager.b_selecionaClick(nullptr);
  EXPECT_EQ(manager.DBGrid1->SelectedRows()->Count(), manager.Q_Romaneio->RecordCount());
}

TEST_F(RelExpedicaoTest, CoresDasLinhas) {
  TF_Rel_Expedicao& f = Abre();
  TodosDoPeriodo(f);
  ASSERT_TRUE(f.Q_Romaneio->Locate(QStringLiteral("SEQUENCIAL_ROMANEIO"), 9702));
  const int lacrado = f.Q_Romaneio->RecNo();
  ASSERT_TRUE(f.Q_Romaneio->Locate(QStringLiteral("SEQUENCIAL_ROMANEIO"), 9701));
  const int aberto = f.Q_Romaneio->RecNo();
  EXPECT_EQ(f.DBGrid1->CellLook(lacrado, 1, false).FontColor, clRed);
  EXPECT_EQ(f.DBGrid1->CellLook(aberto, 1, false).FontColor, clBlack);
  EXPECT_EQ(f.DBGrid1->CellLook(lacrado, 1, true).FontColor, clWhite);
  for (int c = 0; c < f.DBGrid1->Columns()->Count(); ++c)
    EXPECT_FALSE(f.DBGrid1->Columns()->Items(c)->Title()->Caption().isEmpty());
  EXPECT_EQ(f.DBGrid1->Columns()->Items(2)->Width(), 280);
  SelecionaComCtrl(*f.DBGrid1, *f.Q_Romaneio, "SEQUENCIAL_ROMANEIO", {9701, 9704});
  EXPECT_EQ(f.DBGrid1->SelectedRows()->Count(), 2);
  ui::testing::picture(f, "rel_expedicao_tela");
}

TEST_F(RelExpedicaoTest, AsTresMensagens) {
  TF_Rel_Expedicao& f = Abre();
  TodosDoPeriodo(f);
  // Nothing selected: the report and the dot-matrix run refuse alike.
  ui.expectBox(QString::fromUtf8(kSemSelecao), mrOk);
  f.B_Visualiza->Click();
  ui.expectBox(QString::fromUtf8(kSemSelecao), mrOk);
  f.SpeedButton1->Click();

  // A romaneio whose orders are all cancelled has nothing to print.
  Exec("update tavro_ven.pedido set situacao = 'C' where sequencial_romaneio = 9703");
  SelecionaComCtrl(*f.DBGrid1, *f.Q_Romaneio, "SEQUENCIAL_ROMANEIO", {9703});
  ui.expectBox(QStringLiteral("Não há pedidos a serem impressos para o(s) romaneio(s) selecionado(s) ou os mesmos não "
                              "estão aprovados."),
               mrOk);
  f.B_Visualiza->Click();
  EXPECT_FALSE(f.Q_Relatorio->Active());

  // The first row weighed without net weight stops the run before the preview.
  Exec("update tavro_ven.pedido set situacao = 'A' where sequencial_romaneio = 9703");
  Exec("update tavro_ven.produto set peso_liquido = 0 where sequencial_produto = 97001");
  ui.expectBox(QStringLiteral("O Peso Líquido do Produto \"Picanha Bovina Resfriada\" está zerado! Por favor, verifique "
                              "no Cadastro! "),
               mrOk);
  f.B_Visualiza->Click();
  EXPECT_TRUE(ModalScript::shown().isEmpty());
  for (const auto& b : ui.boxes()) EXPECT_EQ(b.box.icon, ui::BoxIcon::Information);
}

// The company chosen in the box is the one whose stock the run calculates: company 2's work
// rows are written for the period, company 1's left as they were.
TEST_F(RelExpedicaoTest, OEstoqueCalculadoEDaEmpresaEscolhida) {
  const std::string linhas =
      "select count(*) || '/' || nvl(sum(e.quantidade), 0) from tavro_ven.estoque_embarque_item e, tavro_ven.item_pedido i, "
      "tavro_ven.pedido p where i.sequencial_item_pedido = e.sequencial_item_pedido "
      "and p.sequencial_pedido = i.sequencial_pedido and p.codigo_empresa = ";
  const std::string antes1 = Scalar(linhas + "1").asText();
  ASSERT_EQ(Scalar(linhas + "2").asText(), "0/0");
  TF_Rel_Expedicao& f = Abre();
  auto* combo = static_cast<QComboBox*>(f.combo_empresas->Widget());
  int indice = -1;
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemText(i).contains(QStringLiteral("Boi Dourado Alimentos"))) indice = i;
  ASSERT_GE(indice, 0);
  emit combo->activated(indice);  // the user picks company 02
  EXPECT_EQ(f.combo_empresas->KeyValue().AsInteger(), 2);
  EXPECT_EQ(f.Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger(), 2);
  TodosDoPeriodo(f);
  SelecionaComCtrl(*f.DBGrid1, *f.Q_Romaneio, "SEQUENCIAL_ROMANEIO", {9705});
  rpt::Document relatorio;
  CapturaPreview(relatorio);
  f.B_Visualiza->Click();
  const std::string calculado2 = Scalar(linhas + "2").asText();
  EXPECT_NE(calculado2, "0/0");
  EXPECT_EQ(Scalar(linhas + "1").asText(), antes1);

  // As the components manager runs it for an NF-e of company 2: the search with that company
  // sets the box, and the list row the run calculates is that company's.
  delete F_Rel_Expedicao;
  F_Rel_Expedicao = new TF_Rel_Expedicao(nullptr);
  F_Rel_Expedicao->carregaFShow(nullptr);
  ASSERT_EQ(F_Rel_Expedicao->Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger(), 1);
  const QString dia = QString::fromStdString(
      Scalar("select to_char(nvl(data, data_romaneio), 'DD/MM/YYYY') from tavro_ven.romaneio where sequencial_romaneio = 9705")
          .asText());
  F_Rel_Expedicao->executaPesquisa(nullptr, 2, dia, dia);
  EXPECT_EQ(F_Rel_Expedicao->combo_empresas->KeyValue().AsInteger(), 2);
  EXPECT_EQ(F_Rel_Expedicao->Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger(), 2);
}

// The city of each order: the delivery customer's for an order whose category generates a
// delivery note, the customer's for one whose category does not.
TEST_F(RelExpedicaoTest, ACidadeDaEntregaSoParaCategoriaQueGeraNotaDeEntrega) {
  const auto cidade = [this](const std::string& cliente) {
    return QString::fromStdString(Scalar("select ci.descricao || ' - ' || ci.uf from tavro_fin.cliente c, tavro_fin.cidade ci "
                                         "where ci.id_cidade = c.id_cidade and c.codigo_cliente = " + cliente).asText());
  };
  const std::string entrega = "(select max(codigo_cliente_entrega) from tavro_ven.pedido where sequencial_romaneio = 9706)";
  const std::string segundo = "(select codigo_cliente from tavro_ven.pedido where sequencial_romaneio = 9706 "
                              "and sequencial_categoria_pedido = 9762)";
  ASSERT_NE(cidade(entrega), cidade(segundo));
  TF_Rel_Expedicao& f = Abre();
  TodosDoPeriodo(f);
  SelecionaComCtrl(*f.DBGrid1, *f.Q_Romaneio, "SEQUENCIAL_ROMANEIO", {9706});
  rpt::Document relatorio;
  CapturaPreview(relatorio);
  f.B_Visualiza->Click();
  const auto cidades = Textos(relatorio, QStringLiteral("ppDBTextCidade"));
  EXPECT_TRUE(Tem(cidades, cidade(entrega))) << cidade(entrega).toStdString();
  EXPECT_TRUE(Tem(cidades, cidade(segundo))) << cidade(segundo).toStdString();
  const std::string primeiro = "(select codigo_cliente from tavro_ven.pedido where sequencial_romaneio = 9706 "
                               "and sequencial_categoria_pedido = 9761)";
  if (cidade(primeiro) != cidade(entrega)) EXPECT_FALSE(Tem(cidades, cidade(primeiro)));
}

TEST_F(RelExpedicaoTest, RelatorioDeDoisRomaneiosComResumo) {
  Exec("update tavro.config_tavro set codigo_pais_empresa = 5860");
  TF_Rel_Expedicao& f = Abre();
  TodosDoPeriodo(f);
  SelecionaComCtrl(*f.DBGrid1, *f.Q_Romaneio, "SEQUENCIAL_ROMANEIO", {9701, 9704});
  rpt::Document relatorio, resumo;
  CapturaPreview(relatorio);
  CapturaPreview(resumo);
  f.B_Visualiza->Click();
  ASSERT_EQ(ModalScript::shown(), (QStringList{"F_Preview", "F_Preview"}));

  // The stock calculation's work rows: 9701's unshipped items, a part restricted (a lot of 40
  // days for a customer line of 30, another of a refused SIF).
  EXPECT_GT(Scalar("select count(*) from tavro_ven.estoque_embarque_item e, tavro_ven.item_pedido i, tavro_ven.pedido p "
                   "where i.sequencial_item_pedido = e.sequencial_item_pedido and p.sequencial_pedido = i.sequencial_pedido "
                   "and p.sequencial_romaneio = 9701").asInt(),
            0);
  EXPECT_GT(Scalar("select count(*) from tavro_ven.estoque_embarque_item where restricao = 1").asInt(), 0);

  ASSERT_GE(relatorio.PageCount(), 2);
  const auto romaneios = Textos(relatorio, QStringLiteral("ppDBTextRomaneio"));
  EXPECT_TRUE(Tem(romaneios, QStringLiteral("9701")));
  EXPECT_TRUE(Tem(romaneios, QStringLiteral("9704")));
  EXPECT_TRUE(Tem(Textos(relatorio, QStringLiteral("ppDBTextLocal")), QStringLiteral("Local de Embarque 1")));
  EXPECT_TRUE(Tem(Textos(relatorio, QStringLiteral("ppDBTextLocal")), QStringLiteral("Local de Embarque 2")));
  EXPECT_TRUE(Tem(Textos(relatorio, QStringLiteral("ppDBText11")), QStringLiteral("1 - FUNDO")));
  EXPECT_TRUE(Tem(Textos(relatorio, QStringLiteral("ppDBText11")), QStringLiteral("3 - PORTA")));
  EXPECT_TRUE(Tem(Textos(relatorio, QStringLiteral("ppLabelCodigo")), QStringLiteral("VEN082")));
  EXPECT_TRUE(Tem(Textos(relatorio, QStringLiteral("ppLabelUsuario")), QStringLiteral("Usuário: TAVRO")));
  // Both kinds of product summary, with their totals per kind.
  EXPECT_FALSE(Textos(relatorio, QStringLiteral("ppSubReportCaixasQtdeTotal")).empty());
  EXPECT_FALSE(Textos(relatorio, QStringLiteral("ppSubReportPecasQtdeTotal")).empty());
  EXPECT_TRUE(Tem(Textos(relatorio, QStringLiteral("ppSubReportPecasDescricao")), QStringLiteral("Coração Bovino Congelado")));
  // The cancelled order of 9701 is left out.
  EXPECT_FALSE(Tem(Textos(relatorio, QStringLiteral("ppDBTextCliente")), QString()));
  // The slaughter lots of 9704 for the 5860 installation.
  const auto lotes = Textos(relatorio, QStringLiteral("AbateNUMERO_LOTE"));
  EXPECT_TRUE(Tem(lotes, QStringLiteral("AB-0412")));
  EXPECT_TRUE(Tem(lotes, QStringLiteral("AB-0415")));
  // Invoice data: 9701 shows it over both its places, 9704 hides it.
  EXPECT_EQ(Textos(relatorio, QStringLiteral("ppDBTextInvoice")),
            (std::vector<QString>{QStringLiteral("EXP-2026/0142"), QStringLiteral("EXP-2026/0142")}));

  // The summary of both: the list of romaneios in the grid's order (newest first) and the grand total of boxes and pieces.
  EXPECT_EQ(Textos(resumo, QStringLiteral("QRMemo1")), std::vector<QString>{QStringLiteral("9704, 9701")});
  const auto totalCaixas = Textos(resumo, QStringLiteral("ProdutoCaixaQtdeTotal"));
  const auto totalPecas = Textos(resumo, QStringLiteral("ProdutoPecaQtdeTotal"));
  const auto geral = Textos(resumo, QStringLiteral("QRChildBand1Qtde"));
  ASSERT_EQ(totalCaixas.size(), 1u);
  ASSERT_EQ(totalPecas.size(), 1u);
  ASSERT_EQ(geral.size(), 1u);
  EXPECT_EQ(StrToFloat(geral[0]), StrToFloat(totalCaixas[0]) + StrToFloat(totalPecas[0]));
  EXPECT_NE(Textos(resumo, QStringLiteral("QRChildBand1Unidades")), std::vector<QString>{QStringLiteral("0,00")});
  EXPECT_TRUE(Scalar("select count(*) from tavro.clausula_in where chave = 0").asInt() == 2);
  EXPECT_EQ(F_Relatorio_Resumo_Expedicao, nullptr);

  if (const char* dir = std::getenv("TAVRO_SCREENSHOT_DIR")) {
    rpt::RenderPageImage(relatorio, 0, 110).save(QString::fromLocal8Bit(dir) + "/rel_expedicao_pagina1.png");
    for (int i = 0; i < relatorio.PageCount(); ++i)
      if (!relatorio.pages[size_t(i)].ItemsOf(QStringLiteral("ppSubReportCaixasQtdeTotal")).empty()) {
        rpt::RenderPageImage(relatorio, i, 110).save(QString::fromLocal8Bit(dir) + "/rel_expedicao_resumo_local.png");
        break;
      }
    rpt::RenderPageImage(resumo, 0, 110).save(QString::fromLocal8Bit(dir) + "/rel_expedicao_resumo_romaneios.png");
  }
}

TEST_F(RelExpedicaoTest, LotesDeAbateSoParaOPais5860EUmRomaneioSemResumo) {
  TF_Rel_Expedicao& f = Abre();
  TodosDoPeriodo(f);
  SelecionaComCtrl(*f.DBGrid1, *f.Q_Romaneio, "SEQUENCIAL_ROMANEIO", {9704});
  rpt::Document relatorio;
  CapturaPreview(relatorio);
  f.B_Visualiza->Click();
  EXPECT_EQ(ModalScript::shown(), QStringList{"F_Preview"});  // one romaneio: no summary of several
  EXPECT_TRUE(Textos(relatorio, QStringLiteral("AbateNUMERO_LOTE")).empty());
  EXPECT_TRUE(Textos(relatorio, QStringLiteral("ppDBTextInvoice")).empty());
}

TEST_F(RelExpedicaoTest, ResumoPorDataDeProducaoNasLinhasPeps) {
  TF_Rel_Expedicao& f = Abre();
  TodosDoPeriodo(f);
  SelecionaComCtrl(*f.DBGrid1, *f.Q_Romaneio, "SEQUENCIAL_ROMANEIO", {9702});
  rpt::Document relatorio;
  CapturaPreview(relatorio);
  f.B_Visualiza->Click();
  // No item of 9702 carries lots: the boxes are summed by production date.
  const auto datas = Textos(relatorio, QStringLiteral("ppSubReportCaixasData"));
  EXPECT_TRUE(Tem(datas, QStringLiteral("10/01/2026")));
  EXPECT_TRUE(Tem(datas, QStringLiteral("12/01/2026")));
  EXPECT_TRUE(Tem(Textos(relatorio, QStringLiteral("ppSubReportCaixasQtdeTotal")), QStringLiteral("21")));
}

}  // namespace
