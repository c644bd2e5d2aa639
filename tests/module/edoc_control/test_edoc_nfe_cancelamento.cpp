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
#include "support/SelecaoCancelamento.h"

namespace {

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
  // The selected documents as the manager hands them over: the invoices of the given orders.
  std::unique_ptr<TQuery> Selecao(const QString& pedidos) { return tavrotest::SelecaoCancelamento(pedidos); }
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

}  // namespace
