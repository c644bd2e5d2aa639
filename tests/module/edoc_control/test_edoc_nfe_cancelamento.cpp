// The cancellation dialog in billing mode over the demo's reader-shipped orders: the closed
// reception, the destination order's checks, the transfer of the boxes and its undo.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/entry/test_entry_support.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "platform/ui/DBGrids.h"
#include "support/GradeCelulas.h"

namespace {

using ui::testing::ModalScript;

const QString kJust15 = QStringLiteral("Erro de digitaç");

// The shipped-box transfer as a stand-in: moves the origin order's boxes to the destination's
// first item, and back; an undo can be told to fail.
class TransferenciaFalsa : public ITransferenciaExpedicao {
public:
  TransferenciaFalsa(std::shared_ptr<sqlengine::Connection> db, bool& falhaDesfazer,
                     std::vector<std::pair<double, double>>& desfeitas)
      : db_(std::move(db)), falha_(falhaDesfazer), desfeitas_(desfeitas) {}
  void SetarPedidoOrigemDestino(double origem, double destino) override { mover(origem, destino); }
  bool DesfazerTransferenciaPedidoOrigemDestino(double origem, double destino) override {
    desfeitas_.emplace_back(origem, destino);
    if (falha_) return false;
    mover(destino, origem);
    return true;
  }
  bool vFinalizadaTransferencia() const override { return feita_; }

private:
  void mover(double de, double para) {
    const std::string d = std::to_string(int64_t(de)), p = std::to_string(int64_t(para));
    db_->execute("update tavro_ven.item_pedido_lote set sequencial_item_pedido = (select min(sequencial_item_pedido) from "
         "tavro_ven.item_pedido where sequencial_pedido = " + p + ") where sequencial_item_pedido in (select "
         "sequencial_item_pedido from tavro_ven.item_pedido where sequencial_pedido = " + d + ")");
    feita_ = true;
  }
  std::shared_ptr<sqlengine::Connection> db_;
  bool& falha_;
  std::vector<std::pair<double, double>>& desfeitas_;
  bool feita_ = false;
};

class NFeCancelamentoLeitorTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("update tavro_ven.parametros set exige_recepcao_cancelamento = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    parametros.SetDatabaseName("Data_Base");
    parametros.SQL().SetText("SELECT UTILIZA_NFE FROM TAVRO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 1");
    parametros.Open();
    producao = RegistrarTransferenciaExpedicao([this](TComponent*) {
      return std::make_unique<TransferenciaFalsa>(db, falhaDesfazer, desfeitas);
    });
  }
  void TearDown() override {
    RegistrarTransferenciaExpedicao(std::move(producao));
    ModuleTest::TearDown();
  }
  int Pedido(int numero) {
    return int(Scalar("select sequencial_pedido from tavro_ven.pedido where numero_pedido = " + std::to_string(numero)).asInt());
  }
  int Recepcao(int documento) {
    return int(Scalar("select id_recepcao_produto from tavro_ven.recepcao_produto where numero_documento = " +
                      std::to_string(documento))
                   .asInt());
  }
  int Caixas(int numero) {
    return int(Scalar("select count(*) from tavro_ven.item_pedido_lote l, tavro_ven.item_pedido i where "
                      "i.sequencial_item_pedido = l.sequencial_item_pedido and i.sequencial_pedido = " +
                      std::to_string(Pedido(numero)))
                   .asInt());
  }
  // The selected documents as a manager hands them over: the NF-e of the given orders' invoices
  // put under key 1, read by the document-server manager's statement.
  std::unique_ptr<TQuery> Selecao(const QString& pedidos) {
    LimpaClausulaIn(1);
    auto ids = db->query("select n.id_nota_fiscal from tavro_nfe.nota_fiscal n, tavro_ven.pedido p where p.sequencial_pedido = "
                         "n.sequencial_pedido and p.numero_pedido in (" + pedidos.toStdString() + ")");
    while (ids->next()) InsereClausulaIn(1, Variant(int(ids->value(0).asInt())));
    ids.reset();
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName("Data_Base");
    q->SQL().SetText(edocbd::SqlSelecaoNFe());
    q->SetCachedUpdates(true);
    q->Open();
    EXPECT_EQ(q->RecordCount(), pedidos.count(',') + 1);
    return q;
  }
  // Types into the field and leaves it with Tab, as the user does.
  static void Digita(TEdit& campo, const QString& texto) {
    campo.SetText(QString());
    ui::testing::typeInto(campo, texto);
    ui::testing::pressKey(campo, Qt::Key_Tab);
  }

  ui::testing::ScriptedUi ui;
  TQuery parametros;
  bool falhaDesfazer = false;
  std::vector<std::pair<double, double>> desfeitas;
  TCriaTransferenciaExpedicao producao;  // the form's own, put back afterwards
};

const QString kAberta = QStringLiteral(
    "Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, verifique!");

// "Desistência da Venda" of one reader document: only a closed reception with items of the
// document's own invoice passes.
TEST_F(NFeCancelamentoLeitorTest, WithdrawalTakesOnlyAClosedReception) {
  {
    // 6002's own reception is open, and 6001's closed one received another invoice's goods.
    auto outra = Selecao("5902");
    TF_eDocNFeCancelamento d(nullptr, outra.get(), &parametros, true, {});
    ui::testing::showForm(d);
    for (int recepcao : {Recepcao(5901), Recepcao(5902), 999999}) {
      SCOPED_TRACE(recepcao);
      ui.expectBox(kAberta, mrOk);
      Digita(*d.edtRecepcaoFisica, QString::number(recepcao));
    }
    d.Close();
  }
  auto um = Selecao("5901");
  TF_eDocNFeCancelamento d(nullptr, um.get(), &parametros, true, {});
  ui::testing::showForm(d);
  ASSERT_TRUE(d.edtRecepcaoFisica->Enabled());
  const struct {
    const char* caso;
    int recepcao;
    bool recusada;
  } casos[] = {{"closed", Recepcao(5901), false}, {"open", Recepcao(5902), true}, {"unknown", 999999, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const size_t antes = ui.boxes().size();
    if (c.recusada) ui.expectBox(kAberta, mrOk);
    Digita(*d.edtRecepcaoFisica, QString::number(c.recepcao));
    EXPECT_EQ(ui.boxes().size(), antes + (c.recusada ? 1 : 0));
  }
  // OK with the closed reception reports the motive and the reception.
  Digita(*d.edtRecepcaoFisica, QString::number(Recepcao(5901)));
  d.MemoJustificativaCancelamento->SetText(kJust15);
  ui::testing::click(*d.B_Sair);
  EXPECT_TRUE(d.vCancelar);
  EXPECT_EQ(d.vMotivoCancelamento, "D");
  EXPECT_EQ(d.vRecepcaoFisica, Recepcao(5901));
  EXPECT_EQ(d.vPedidoDestino, 0);
}

// "Novo Faturamento" of one reader document: each destination the Part refuses, typed and left.
TEST_F(NFeCancelamentoLeitorTest, NewBillingChecksTheDestinationOrder) {
  auto um = Selecao("5901");
  TF_eDocNFeCancelamento d(nullptr, um.get(), &parametros, true, {});
  ui::testing::showForm(d);
  ui::testing::click(*d.rdbNovoFaturamento);
  ASSERT_TRUE(d.edtPedidoDestino->Enabled());
  const QString composicao = QStringLiteral(
      "O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a transferência de "
      "produtos Expedidos manualmente!");
  const struct {
    const char* caso;
    int pedido;
    QString aviso;
  } casos[] = {
      {"not approved", 5916,
       "Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou não está na situação "
       "de Aprovado! Por favor, verifique!"},
      {"shipped romaneio", 5914,
       "Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! Por favor, verifique!"},
      {"own boxes on a shipped romaneio", 5913,
       "Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!"},
      {"similar", 5917, composicao + " "},
      {"composite material", 5918, composicao},
      {"loaded as a composition", 5919, composicao},
      {"equal to the origin", 5901, "O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "},
      {"boxes of its own", 5912,
       "Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, verifique!"},
      {"approved, shipping list, no boxes", 5911, QString()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const size_t antes = ui.boxes().size();
    if (!c.aviso.isEmpty()) ui.expectBox(c.aviso, mrOk);
    Digita(*d.edtPedidoDestino, QString::number(Pedido(c.pedido)));
    EXPECT_EQ(ui.boxes().size(), antes + (c.aviso.isEmpty() ? 0 : 1));
  }
  EXPECT_EQ(d.newPedido, Pedido(5911));
}

// The transfer moves the boxes; "&Sair" moves them back and closes, a failing undo keeps the
// dialog open; switching to "Desistência da Venda" after a transfer undoes it first.
TEST_F(NFeCancelamentoLeitorTest, TransferIsUndoneOnLeavingOrSwitchingMotive) {
  const int origem = Pedido(5901), destino = Pedido(5911);
  ASSERT_EQ(Caixas(5901), 2);
  auto transfere = [&](TF_eDocNFeCancelamento& d) {
    ui::testing::showForm(d);
    ui::testing::click(*d.rdbNovoFaturamento);
    Digita(*d.edtPedidoDestino, QString::number(destino));
    ui.expectBox("Transferência Concluída", mrOk);
    ui::testing::click(*d.btnTranferenciaExpedicao);
    EXPECT_TRUE(d.ckbRealizaTransferencia->Checked());
    EXPECT_EQ(Caixas(5901), 0);
    EXPECT_EQ(Caixas(5911), 2);
  };
  {
    auto um = Selecao("5901");
    TF_eDocNFeCancelamento d(nullptr, um.get(), &parametros, true, {});
    transfere(d);
    falhaDesfazer = true;
    ui::testing::click(*d.SpeedButton3);
    EXPECT_TRUE(d.Visible());
    EXPECT_EQ(Caixas(5911), 2);
    falhaDesfazer = false;
    ui::testing::click(*d.SpeedButton3);
    EXPECT_FALSE(d.Visible());
    EXPECT_EQ(Caixas(5901), 2);
    EXPECT_EQ(Caixas(5911), 0);
    ASSERT_EQ(desfeitas.size(), 2u);
    EXPECT_EQ(desfeitas.back(), std::make_pair(double(origem), double(destino)));
  }
  {
    desfeitas.clear();
    auto um = Selecao("5901");
    TF_eDocNFeCancelamento d(nullptr, um.get(), &parametros, true, {});
    transfere(d);
    ui::testing::click(*d.rdbDesistenciaVenda);
    EXPECT_TRUE(d.rdbDesistenciaVenda->Checked());
    EXPECT_EQ(Caixas(5901), 2);
    EXPECT_EQ(Caixas(5911), 0);
    EXPECT_EQ(desfeitas.size(), 1u);
    d.Close();
  }
}

// One reader document: F3 and the buttons beside the edits open the searches, a choice runs the
// edit's exit (a closed reception passes silently, a destination goes through the order
// checks), a cancelled search leaves the edit, F3 with the button disabled does nothing.
TEST_F(NFeCancelamentoLeitorTest, TheSearchesFillTheEditsAndRunTheirExits) {
  auto um = Selecao("5901");
  TF_eDocNFeCancelamento d(nullptr, um.get(), &parametros, true, {});
  ui::testing::showForm(d);
  auto escolhe = [&](const char* coluna, Variant valor, std::function<void(TF_PesquisaGlobal5&)> confere = {}) {
    ModalScript::push("F_PesquisaGlobal5", [=](TForm& f) {
      auto& p = dynamic_cast<TF_PesquisaGlobal5&>(f);
      if (confere) confere(p);
      EXPECT_TRUE(p.Query->Locate(QString::fromUtf8(coluna), valor));
      return mrOk;
    });
  };
  ASSERT_TRUE(d.spBtnPesquisaRecepFisica->Enabled());
  // Only the document's own closed reception is listed.
  escolhe("Nº Recepção Física", Recepcao(5901), [&](TF_PesquisaGlobal5& p) {
    EXPECT_EQ(p.Query->RecordCount(), 1);
    EXPECT_EQ(p.Query->Fields()[1]->FieldName(), QStringLiteral("Data Recepção"));
  });
  d.edtRecepcaoFisica->SetFocus();
  ui::testing::pressKey(*d.edtRecepcaoFisica, Qt::Key_F3);
  EXPECT_EQ(d.edtRecepcaoFisica->Text(), QString::number(Recepcao(5901)));
  EXPECT_TRUE(ui.boxes().empty());
  ModalScript::push("F_PesquisaGlobal5", [](TForm&) { return mrCancel; });
  ui::testing::click(*d.spBtnPesquisaRecepFisica);
  EXPECT_EQ(d.edtRecepcaoFisica->Text(), QString::number(Recepcao(5901)));
  d.spBtnPesquisaRecepFisica->SetEnabled(false);
  ui::testing::pressKey(*d.edtRecepcaoFisica, Qt::Key_F3);  // no search opens

  ui::testing::click(*d.rdbNovoFaturamento);
  ASSERT_TRUE(d.spBtnPesquisaPedidoDestino->Enabled());
  const QString composicao = QStringLiteral(
      "O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a transferência de "
      "produtos Expedidos manualmente! ");
  // The company's approved orders with a shipping list and no box, highest first.
  escolhe("Nº Pedido Destino", Pedido(5917), [&](TF_PesquisaGlobal5& p) {
    QStringList colunas;
    for (int i = 0; i < p.Query->FieldCount(); ++i) colunas << p.Query->Fields()[i]->FieldName();
    EXPECT_EQ(colunas, (QStringList{"Nº Pedido Destino", "Cliente", "Nome Fantasia", "Data Emissao"}));
    EXPECT_TRUE(p.Query->Locate(QStringLiteral("Nº Pedido Destino"), Pedido(5911)));
    EXPECT_FALSE(p.Query->Locate(QStringLiteral("Nº Pedido Destino"), Pedido(5912)));  // it has boxes
    EXPECT_FALSE(p.Query->Locate(QStringLiteral("Nº Pedido Destino"), Pedido(5916)));  // not approved
    double anterior = 1e18;
    for (p.Query->First(); !p.Query->Eof(); p.Query->Next()) {
      EXPECT_LT(p.Query->Fields()[0]->AsFloat(), anterior);
      anterior = p.Query->Fields()[0]->AsFloat();
    }
  });
  ui.expectBox(composicao, mrOk);
  ui::testing::click(*d.spBtnPesquisaPedidoDestino);
  EXPECT_EQ(ui.boxes().size(), 1u);
  escolhe("Nº Pedido Destino", Pedido(5911));
  d.edtPedidoDestino->SetFocus();
  ui::testing::pressKey(*d.edtPedidoDestino, Qt::Key_F3);
  EXPECT_EQ(d.edtPedidoDestino->Text(), QString::number(Pedido(5911)));
  EXPECT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(d.newPedido, Pedido(5911));
  ui::testing::picture(d, "edoc_cancelamento_pesquisa_destino");
  d.Close();
}

// Two reader documents under "Novo Faturamento": the destination typed in a row and Enter
// checks it and goes to the next row; each row's transfer button moves that row's boxes and
// ticks its "Transferência Expedição"; Enter after another destination asks the transfer form to
// undo the first one, which is back in the cell when the undo fails; "&Sair" undoes the rest.
TEST_F(NFeCancelamentoLeitorTest, EachRowHasItsTransferAndEnterUndoesTheOldDestination) {
  auto dois = Selecao("5901, 5903");
  TF_eDocNFeCancelamento d(nullptr, dois.get(), &parametros, true, {});
  ui::testing::showForm(d);
  ASSERT_TRUE(d.pnlDocumentosItensLeitor->Visible());
  ui::testing::click(*d.rdbNovoFaturamento);
  TDBGrid& g = *d.cxGrid2;
  const int destino = tavrotest::ColunaGrade(g, "SEQUENCIAL_PEDIDO_DESTINO"),
            feita = tavrotest::ColunaGrade(g, "FINALIZADA_TRANFERENCIA_PEDIDO");
  const int origem = Pedido(5901), valido = Pedido(5911), outro = Pedido(8002);
  tavrotest::DigitaCelula(g, 1, "SEQUENCIAL_PEDIDO_DESTINO", QString::number(valido));
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_EQ(dois->RecNo(), 2);
  // The cell's search writes the row.
  ModalScript::push("F_PesquisaGlobal5", [&](TForm& f) {
    EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal5&>(f).Query->Locate(QStringLiteral("Nº Pedido Destino"), outro));
    return mrOk;
  });
  tavrotest::BotaoCelula(g, 2, "SEQUENCIAL_PEDIDO_DESTINO");
  EXPECT_EQ(g.CellText(2, destino), QString::number(outro));

  ui.expectBox("Transferência Concluída", mrOk);
  tavrotest::BotaoCelula(g, 1, "BOTAO_TRANFERENCIA_PEDIDO");
  EXPECT_EQ(Caixas(5901), 0);
  EXPECT_EQ(Caixas(5911), 2);
  EXPECT_EQ(g.CellText(1, feita), "1");  // the check column's field
  EXPECT_EQ(dois->FieldByName("FINALIZADA_TRANFERENCIA_PEDIDO")->AsInteger(), 1);
  dois->Next();
  EXPECT_EQ(dois->FieldByName("FINALIZADA_TRANFERENCIA_PEDIDO")->AsInteger(), 0);
  ui::testing::picture(d, "edoc_cancelamento_documentos_transferencia");

  // Another destination on the first row: the undo fails, the old one comes back.
  falhaDesfazer = true;
  tavrotest::DigitaCelula(g, 1, "SEQUENCIAL_PEDIDO_DESTINO", QString::number(outro));
  ASSERT_EQ(desfeitas.size(), 1u);
  EXPECT_EQ(desfeitas.back(), std::make_pair(double(origem), double(valido)));
  EXPECT_EQ(g.CellText(1, destino), QString::number(valido));
  EXPECT_EQ(Caixas(5911), 2);
  // Now it succeeds: the boxes are back and the row needs a transfer of its own.
  falhaDesfazer = false;
  tavrotest::DigitaCelula(g, 1, "SEQUENCIAL_PEDIDO_DESTINO", QString::number(outro));
  EXPECT_EQ(desfeitas.size(), 2u);
  EXPECT_EQ(Caixas(5901), 2);
  EXPECT_EQ(g.CellText(1, destino), QString::number(outro));
  dois->First();
  EXPECT_EQ(dois->FieldByName("FINALIZADA_TRANFERENCIA_PEDIDO")->AsInteger(), 0);
  // Enter without a change undoes nothing.
  tavrotest::DigitaCelula(g, 1, "SEQUENCIAL_PEDIDO_DESTINO", QString::number(outro));
  EXPECT_EQ(desfeitas.size(), 2u);
  EXPECT_TRUE(ui.boxes().size() == 1u);
  ui::testing::click(*d.SpeedButton3);
  EXPECT_FALSE(d.Visible());
  EXPECT_FALSE(dois->Filtered());
}

}  // namespace
