// The shipped-box transfer over the demo (and the master's demo orders through the link
// "MASTER", an in-memory database of its own): the cancellation road of the document-server
// manager, the manual mode of a composite origin, the four pairs of places, the refusals.
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocCancelamento.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/NumEdit.h"
#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_ExportacaoProdutosExpedidos.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/Scripts.h"
#include "platform/ui/testing/UiTest.h"
#include "support/DemoCache.h"
#include "support/FakeEdocServer.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "support/SelecaoCancelamento.h"

namespace {

using ui::testing::ModalScript;

const QString kJust15 = QStringLiteral("Erro de digitaç");
const QString kPergunta =
    QStringLiteral("Deseja transferir as caixas selecionadas e atualizar as quantidades dos itens de pedido origem/destino ?");

class TransferenciaTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    tavrotest::AttachMaster(*db);
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
  }
  void TearDown() override {
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  int64_t N(const std::string& sql) { return Scalar(sql).asInt(); }
  std::string T(const std::string& sql) { return Scalar(sql).asText(); }
  int64_t Pedido(int numero) {
    return N("select nvl((select sequencial_pedido from tavro_ven.pedido where numero_pedido = " + std::to_string(numero) +
             "), (select sequencial_pedido from tavro_ven.pedido@master where numero_pedido = " + std::to_string(numero) + ")) from dual");
  }
  // The box numbers of an order's lines, in order, at one place.
  std::string Caixas(int64_t pedido, bool master = false) {
    const std::string at = master ? "@master" : "";
    return T("select listagg(l.numero_caixa, ',') within group (order by l.numero_caixa) from tavro_ven.item_pedido_lote" + at +
             " l, tavro_ven.item_pedido" + at + " i where i.sequencial_item_pedido = l.sequencial_item_pedido and "
             "i.sequencial_pedido = " + std::to_string(pedido));
  }
  // Shows the form as the dialogs do, `passo` acting on it; the form is released afterwards.
  bool Transfere(int64_t origem, int64_t destino, const std::function<void(TF_ExportacaoProdutosExpedidos&)>& passo) {
    TF_ExportacaoProdutosExpedidos f(nullptr);
    ModalScript::push("F_ExportacaoProdutosExpedidos", [&](TForm& form) {
      passo(static_cast<TF_ExportacaoProdutosExpedidos&>(form));
      if (form.Visible()) form.Close();
      return mrNone;
    });
    f.SetarPedidoOrigemDestino(double(origem), double(destino));
    return f.vFinalizadaTransferencia;
  }
  static void CtrlClick(TDBGrid& grade, int linha) {
    auto* v = qobject_cast<QTableView*>(grade.Widget());
    if (!v) v = grade.Widget()->findChild<QTableView*>();
    ASSERT_NE(v, nullptr);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, v->visualRect(v->model()->index(linha, 0)).center());
  }

  tavrotest::FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
};

// The road: the romaneio page of the manager, the reader-shipped NF-e ticked, "Cancela", "Novo
// Faturamento" with the approved destination, "Transferir Expedição": every box moves with no
// question; the items shipped, the consistency rows gone, the label rows written. "&Sair" undoes.
// The destination is here or only at the master: the dialog's check and the move follow it.
TEST_F(TransferenciaTest, NewBillingMovesEveryBoxAndLeavingUndoesIt) {
  for (const char* alvo : {"/ManagerAPIWeb/nfe/modo?getconfig", "/ManagerAPIWeb/nfe/modo?GetConfig"})
    servidor.Responder("GET", alvo, {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
  const int64_t origem = Pedido(5901);
  const std::string caixas = Caixas(origem);
  ASSERT_EQ(std::count(caixas.begin(), caixas.end(), ','), 1) << caixas;
  const std::string romaneio =
      T("select max(sequencial_romaneio) from tavro_nfe.nota_fiscal where nome_dest = 'Distribuidora Leitor Ltda'");
  ASSERT_EQ(N("select count(*) from tavro_ven.consistencia_item_recepcao where sequencial_pedido = " + std::to_string(origem)), 2);
  const struct {
    const char* nome;
    int numero;
    bool master;
  } casos[] = {{"a local destination", 5911, false}, {"a destination only the master holds", 8023, true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const int64_t destino = Pedido(caso.numero);
    const std::string at = caso.master ? "@master" : "";
    LimpaClausulaIn(14);
    InsereClausulaIn(14, std::stoi(romaneio));
    bool transferiu = false, saiu = false;
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
        f.Q_Romaneio->Edit();
        f.Q_Romaneio->FieldByName("SEL")->SetAsInteger(f.Q_Romaneio->FieldByName("NUMERO_DOCUMENTO")->AsInteger() == 6001);
        f.Q_Romaneio->Post();
      }
      ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
      ModalScript::push("F_eDocCancelamento", [&](TForm& d) {
        auto& c = static_cast<TF_eDocCancelamento&>(d);
        ui::testing::click(*c.rdbNovoFaturamento);
        const size_t avisos = ui.boxes().size();
        c.edtPedidoDestino->SetText(QString());
        if (caso.master) {
          ui::testing::typeInto(*c.edtPedidoDestino, QString::number(destino));
          ui::testing::pressKey(*c.edtPedidoDestino, Qt::Key_Tab);
        } else {
          // Chosen with F3 in the edit: the search lists the company's orders still to ship.
          ModalScript::push("F_PesquisaGlobal5", [&](TForm& p) {
            auto& pesquisa = dynamic_cast<TF_PesquisaGlobal5&>(p);
            EXPECT_TRUE(pesquisa.Query->Locate(QStringLiteral("Nº Pedido Destino"), double(destino)));
            return mrOk;
          });
          c.edtPedidoDestino->SetFocus();
          ui::testing::pressKey(*c.edtPedidoDestino, Qt::Key_F3);
          EXPECT_EQ(c.edtPedidoDestino->Text(), QString::number(destino));
        }
        EXPECT_EQ(ui.boxes().size(), avisos) << "the dialog refused the destination";
        ModalScript::push("F_ExportacaoProdutosExpedidos", [&](TForm& t) {
          auto& x = static_cast<TF_ExportacaoProdutosExpedidos&>(t);
          EXPECT_EQ(F_ExportacaoProdutosExpedidos, &x);
          EXPECT_EQ(x.link_PedidoDestino, caso.master ? "REMOTO" : "LOCAL");
          // Automatic: everything moved when it showed; only the exit is left.
          EXPECT_TRUE(x.Q_Origem->Active() && x.Q_Origem->IsEmpty());
          EXPECT_EQ(x.Q_Destino->RecordCount(), 2);
          EXPECT_FALSE(x.edtItemOrigem->Enabled());
          EXPECT_FALSE(x.pnlBotoes->Enabled());
          EXPECT_EQ(x.grdDestino->Columns()->Items(0)->Title()->Caption(), QStringLiteral("Número Caixa"));
          EXPECT_EQ(x.Q_Destino->FieldByName("PESO")->DisplayText(), QStringLiteral("20,5"));
          // The SIF is read here also for the master's lines.
          EXPECT_EQ(x.Q_Destino->FieldByName("CODIGO_SIF")->AsString(), QStringLiteral("4507"));
          if (!caso.master) ui::testing::picture(x, "exportacao_expedidos_automatica");
          EXPECT_EQ(Caixas(destino, caso.master), caixas);
          EXPECT_EQ(Caixas(origem), "");
          transferiu = true;
          ui::testing::click(*x.B_Sair);
          return mrNone;
        });
        ui.expectBox("Transferência Concluída", mrOk);
        ui::testing::click(*c.btnTranferenciaExpedicao);
        EXPECT_TRUE(c.ckbRealizaTransferencia->Checked());
        // The destination's item: shipped, its quantity and weight those of its boxes.
        EXPECT_EQ(T("select expedido || '/' || quantidade_expedido || '/' || peso_expedido from tavro_ven.item_pedido" + at +
                    " where sequencial_pedido = " + std::to_string(destino)),
                  "1/2/41");
        EXPECT_EQ(N("select count(*) from tavro_ven.consistencia_item_recepcao where sequencial_pedido = " + std::to_string(origem)),
                  0);
        EXPECT_EQ(N("select count(*) from tavro_ven.controle_etiqueta where sequencial_pedido_origem = " + std::to_string(origem) +
                    " and sequencial_pedido_destino = " + std::to_string(destino) + " and usuario_transferencia = user"),
                  2);
        // "&Sair": the transfer is undone, the boxes back and their label rows gone, none written.
        ui::testing::click(*c.SpeedButton3);
        saiu = true;
        return mrNone;
      });
      ui::testing::click(*f.btnCancela);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
    EXPECT_TRUE(transferiu);
    EXPECT_TRUE(saiu);
    EXPECT_EQ(Caixas(origem), caixas);
    EXPECT_EQ(Caixas(destino, caso.master), "");
    EXPECT_EQ(N("select count(*) from tavro_ven.controle_etiqueta"), 0);
    EXPECT_EQ(T("select nvl(max(quantidade_expedido), 0) from tavro_ven.item_pedido" + at + " where sequencial_pedido = " +
                std::to_string(destino)),
              "0");
    EXPECT_EQ(T("select situacao from tavro_nfe.nota_fiscal where numero_documento = 6001 and nome_dest = 'Distribuidora Leitor Ltda'"),
              "A");
  }
}

// A composite origin is moved by hand: the product chosen with F3, two boxes picked with CTRL,
// ">" answered No and then Yes, "<" bringing one back; the exit with boxes left says so.
TEST_F(TransferenciaTest, CompositeOriginIsMovedBoxByBox) {
  const int64_t origem = Pedido(8003), destino = Pedido(8004);
  const std::string antes = Caixas(origem);
  InsereClausulaIn(1, 424242);  // the manager's selection while the dialog is open
  const bool finalizada = Transfere(origem, destino, [&](TF_ExportacaoProdutosExpedidos& f) {
    EXPECT_TRUE(f.vSimilarComposicao);
    for (TControl* c : std::initializer_list<TControl*>{f.edtItemOrigem, f.edtItemDestino, f.pnlBotoes, f.btnOrigemDestinoTodos,
                                                         f.btnDestinoOrigemTodos, f.btnPesquisaItemOrigem, f.btnPesquisaItemDestino})
      EXPECT_TRUE(c->Enabled()) << c->Name().toStdString();
    EXPECT_FALSE(f.btnPesquisaPedidoOrigem->Enabled());
    EXPECT_EQ(f.lblClienteOrigem->Caption().isEmpty(), false);
    // F3 on each product edit: the products of the side's order.
    for (auto [edit, codigo] : {std::pair{f.edtItemOrigem, 800003}, std::pair{f.edtItemDestino, 800006}}) {
      ModalScript::push("F_PesquisaGlobal2", [codigo = codigo](TForm& form) {
        auto& p = dynamic_cast<TPesquisaSql&>(form);
        EXPECT_TRUE(p.Query->Locate(QStringLiteral("Produto"), QString::number(codigo)));
        return mrOk;
      });
      ui::testing::pressKey(*edit, Qt::Key_F3);
      EXPECT_EQ(edit->Value(), codigo);
    }
    EXPECT_EQ(f.lblItemOrigem->Caption(), QStringLiteral("KIT CHURRASCO"));
    EXPECT_EQ(f.Q_Origem->RecordCount(), 3);
    EXPECT_EQ(f.Q_Destino->RecordCount(), 0);
    CtrlClick(*f.grdOrigem, 0);
    CtrlClick(*f.grdOrigem, 1);
    EXPECT_EQ(f.grdOrigem->SelectedRows()->Count(), 2);
    ui::testing::picture(f, "exportacao_expedidos_manual");
    ui.expectBox(kPergunta, mrNo);
    ui::testing::click(*f.btnOrigemDestino);
    EXPECT_EQ(Caixas(origem), antes);
    ui.expectBox(kPergunta, mrYes);
    ui::testing::click(*f.btnOrigemDestino);
    EXPECT_EQ(f.Q_Origem->RecordCount(), 1);
    EXPECT_EQ(f.Q_Destino->RecordCount(), 2);
    // The mixed box holds the kit, the kit holds both cuts: two levels to the destination's item.
    EXPECT_EQ(N("select count(*) from tavro_ven.item_pedido_lote l, tavro_ven.item_pedido i, tavro_ven.produto p where "
                "i.sequencial_item_pedido = l.sequencial_item_pedido and p.sequencial_produto = i.sequencial_produto and "
                "p.codigo_produto = '800006' and i.sequencial_pedido = " + std::to_string(destino)),
              2);
    EXPECT_EQ(N("select count(*) from tavro_ven.controle_etiqueta where sequencial_pedido_destino = " + std::to_string(destino)), 2);
    EXPECT_EQ(N("select count(*) from tavro.clausula_in where chave = 1"), 1);
    EXPECT_EQ(N("select numero from tavro.clausula_in where chave = 1"), 424242);
    CtrlClick(*f.grdDestino, 0);
    ui.expectBox(kPergunta, mrYes);
    ui::testing::click(*f.btnDestinoOrigem);
    EXPECT_EQ(f.Q_Origem->RecordCount(), 2);
    EXPECT_EQ(N("select count(*) from tavro_ven.controle_etiqueta where sequencial_pedido_destino = " + std::to_string(destino)), 1);
  });
  EXPECT_FALSE(finalizada);
  EXPECT_EQ(N("select numero from tavro.clausula_in where chave = 1"), 424242);
  // The undo refuses while the destination holds boxes.
  TF_ExportacaoProdutosExpedidos f(nullptr);
  ui.expectBox(QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                              "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                              "Expedição\" de todos os Pedidos de Destino"),
               mrOk);
  EXPECT_FALSE(f.DesfazerTransferenciaPedidoOrigemDestino(double(origem), double(destino)));
  // Either order 0: nothing shows, the undo is done.
  EXPECT_TRUE(f.DesfazerTransferenciaPedidoOrigemDestino(0, double(destino)));
  f.SetarPedidoOrigemDestino(double(origem), 0);
  EXPECT_FALSE(f.Visible());
}

// The composite origin's invoice in the cancellation dialog, "Novo Faturamento": the transfer
// form opens by hand; one box moved and the form closed leaves boxes behind, so the dialog warns
// and keeps its check box clear, OK is refused, and "&Sair" cannot undo while the destination
// holds the box. Moving it back by hand lets "&Sair" close the dialog.
TEST_F(TransferenciaTest, ABoxLeftBehindByHandKeepsTheCancellationOpen) {
  const int64_t origem = Pedido(8003), destino = Pedido(8002);
  const std::string antes = Caixas(origem);
  auto selecao = tavrotest::SelecaoCancelamento("8003");
  ASSERT_EQ(selecao->RecordCount(), 1);
  TQuery parametros;
  parametros.SetDatabaseName("Data_Base");
  parametros.SQL().SetText("SELECT UTILIZA_NFE FROM TAVRO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 1");
  parametros.Open();
  TF_eDocNFeCancelamento d(nullptr, selecao.get(), &parametros, true, {});
  ui::testing::showForm(d);
  ui::testing::click(*d.rdbNovoFaturamento);
  const size_t avisos = ui.boxes().size();
  d.edtPedidoDestino->SetText(QString());
  ui::testing::typeInto(*d.edtPedidoDestino, QString::number(destino));
  ui::testing::pressKey(*d.edtPedidoDestino, Qt::Key_Tab);
  ASSERT_EQ(ui.boxes().size(), avisos) << "the dialog refused the destination";
  // Origin product the kit, destination product the plain cut; `passo` acts on the chosen lists.
  auto porMao = [&](const std::function<void(TF_ExportacaoProdutosExpedidos&)>& passo) {
    bool aberto = false;
    ModalScript::push("F_ExportacaoProdutosExpedidos", [&](TForm& t) {
      auto& x = static_cast<TF_ExportacaoProdutosExpedidos&>(t);
      aberto = true;
      EXPECT_TRUE(x.vSimilarComposicao);
      for (auto [edit, codigo] : {std::pair{x.edtItemOrigem, 800003}, std::pair{x.edtItemDestino, 800001}}) {
        ModalScript::push("F_PesquisaGlobal2", [codigo = codigo](TForm& form) {
          EXPECT_TRUE(dynamic_cast<TPesquisaSql&>(form).Query->Locate(QStringLiteral("Produto"), QString::number(codigo)));
          return mrOk;
        });
        ui::testing::pressKey(*edit, Qt::Key_F3);
      }
      passo(x);
      // The dialog's warning follows the form's close.
      ui.expectBox(QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                                  "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                                  "Expedição\""),
                   mrOk);
      ui::testing::click(*x.B_Sair);
      EXPECT_FALSE(x.vFinalizadaTransferencia);
      return mrNone;
    });
    ui::testing::click(*d.btnTranferenciaExpedicao);
    EXPECT_TRUE(aberto);
    EXPECT_FALSE(d.ckbRealizaTransferencia->Checked());
  };
  porMao([&](TF_ExportacaoProdutosExpedidos& x) {
    ASSERT_EQ(x.Q_Origem->RecordCount(), 3);
    CtrlClick(*x.grdOrigem, 0);
    ui.expectBox(kPergunta, mrYes);
    ui::testing::click(*x.btnOrigemDestino);
    EXPECT_EQ(x.Q_Origem->RecordCount(), 2);
    EXPECT_EQ(x.Q_Destino->RecordCount(), 1);
  });
  EXPECT_EQ(N("select count(*) from tavro_ven.item_pedido_lote l, tavro_ven.item_pedido i where i.sequencial_item_pedido = "
              "l.sequencial_item_pedido and i.sequencial_pedido = " + std::to_string(destino)),
            1);
  // OK: the transfer is not finished.
  d.MemoJustificativaCancelamento->SetText(QStringLiteral("Cliente pediu outra entrega"));
  ui.expectBox(QStringLiteral("ATENÇÃO!\rNão é possível prosseguir com o Cancelamento porque restaram itens da expedição pra "
                              "serem transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                              "Expedição."),
               mrOk);
  ui::testing::click(*d.B_Sair);
  EXPECT_TRUE(d.Visible());
  EXPECT_FALSE(d.vCancelar);
  // "&Sair": the composite origin's boxes come back only by hand, so the undo refuses.
  ui.expectBox(QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                              "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                              "Expedição\" de todos os Pedidos de Destino"),
               mrOk);
  ui::testing::click(*d.SpeedButton3);
  EXPECT_TRUE(d.Visible());
  // The box back by hand; then the undo has nothing left and the dialog closes.
  porMao([&](TF_ExportacaoProdutosExpedidos& x) {
    ASSERT_EQ(x.Q_Destino->RecordCount(), 1);
    CtrlClick(*x.grdDestino, 0);
    ui.expectBox(kPergunta, mrYes);
    ui::testing::click(*x.btnDestinoOrigem);
    EXPECT_EQ(x.Q_Origem->RecordCount(), 3);
  });
  EXPECT_EQ(Caixas(origem), antes);
  ui::testing::click(*d.SpeedButton3);
  EXPECT_FALSE(d.Visible());
  // There and back: the second move took the first one's label row away.
  EXPECT_EQ(N("select count(*) from tavro_ven.controle_etiqueta"), 0);
}

// The replication modes (this side, the master) that a statement of a move block moving a box
// line sees, recorded as the statement is about to run; `falha` fails the master's insert.
struct Modos {
  std::vector<std::string> vistos;
  bool falha = false;
  void instala(sqlengine::Connection& db) {
    db.setFaultHook([this, &db](const std::string& sql, int64_t) {
      const size_t at = sql.find_first_not_of(" \n");
      if (at == std::string::npos || sql.find("TAVRO_VEN.ITEM_PEDIDO_LOTE") == std::string::npos) return;
      const std::string w = sql.substr(at, 6);
      if (w != "INSERT" && w != "UPDATE" && w != "DELETE") return;
      auto cur = db.query("select tavro.pkg_rpl.is_replication_mode || tavro.pkg_rpl.is_replication_mode@master from dual");
      cur->next();
      vistos.push_back(cur->value(0).asText());
      if (falha && w == "INSERT" && sql.find("@MASTER") != std::string::npos)
        throw sqlengine::Error(3113, "end-of-file on communication channel");
    });
  }
};

// The four pairs of places, on two databases: where the box line ends, its key, what the copy
// keeps and clears, and replication mode on only inside the blocks, on the sides they cross.
TEST_F(TransferenciaTest, FourPairsOfPlacesMoveTheLineWhereItsOrderIs) {
  const struct {
    const char* nome;
    int origem, destino;
    bool origemRemota, destinoRemoto;
    const char* modos;  // inside the block
  } casos[] = {{"local to local", 5901, 5911, false, false, "00"},
               {"local to remote", 8001, 8021, false, true, "11"},
               {"remote to local", 8022, 8007, true, false, "11"},
               {"remote to remote", 8021, 8022, true, true, "01"}};
  Modos modos;
  modos.instala(*db);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const int64_t origem = Pedido(c.origem), destino = Pedido(c.destino);
    const std::string antes = Caixas(origem, c.origemRemota);
    ASSERT_FALSE(antes.empty());
    modos.vistos.clear();
    const bool finalizada = Transfere(origem, destino, [&](TF_ExportacaoProdutosExpedidos& f) {
      EXPECT_EQ(f.link_PedidoOrigem, c.origemRemota ? "REMOTO" : "LOCAL");
      EXPECT_EQ(f.link_PedidoDestino, c.destinoRemoto ? "REMOTO" : "LOCAL");
      EXPECT_EQ(f.Q_Origem->RecordCount(), 0);
    });
    EXPECT_TRUE(finalizada);
    EXPECT_EQ(Caixas(origem, c.origemRemota), "");
    EXPECT_EQ(Caixas(destino, c.destinoRemoto), antes);
    ASSERT_FALSE(modos.vistos.empty());
    for (const std::string& v : modos.vistos) EXPECT_EQ(v, c.modos);
    EXPECT_EQ(N("select tavro.pkg_rpl.is_replication_mode || tavro.pkg_rpl.is_replication_mode@master from dual"), 0);
    const std::string at = c.destinoRemoto ? "@master" : "";
    if (c.origemRemota != c.destinoRemoto)
      EXPECT_EQ(T("select min(liberado) || '/' || min(usuario_criacao) || '/' || count(sequencial_conta_corrente) || "
                  "count(data_devolucao) || count(id_item_recepcao_produto) || count(id_item_saida_produto) || "
                  "count(conta_corrente_cancelada) || '/' || min(case when id_item_pedido_lote >= 810001 then 1 else 0 end) "
                  "from tavro_ven.item_pedido_lote" + at + " l, tavro_ven.item_pedido" + at + " i where "
                  "i.sequencial_item_pedido = l.sequencial_item_pedido and i.sequencial_pedido = " + std::to_string(destino)),
                "1/" + T("select user from dual") + "/00000/1");
    EXPECT_EQ(N("select min(expedido) from tavro_ven.item_pedido" + at + " i where sequencial_pedido = " +
                std::to_string(destino) + " and exists (select 1 from tavro_ven.item_pedido_lote" + at +
                " l where l.sequencial_item_pedido = i.sequencial_item_pedido)"),
              1);
  }
  db->setFaultHook({});
}

// A failure at the master's insert leaves both databases as they were and both lists reloaded.
TEST_F(TransferenciaTest, AFailureAtTheMasterLeavesBothDatabases) {
  const int64_t origem = Pedido(8001), destino = Pedido(8021);
  const std::string local = Caixas(origem), master = Caixas(destino, true);
  const int64_t consistencia = N("select count(*) from tavro_ven.consistencia_item_recepcao");
  Modos modos;
  modos.instala(*db);
  modos.falha = true;
  // The move fails as the form shows: the error goes to the caller, both lists are reloaded.
  TF_ExportacaoProdutosExpedidos f(nullptr);
  EXPECT_THROW(f.SetarPedidoOrigemDestino(double(origem), double(destino)), EDBEngineError);
  EXPECT_TRUE(f.Q_Origem->Active());
  EXPECT_EQ(f.Q_Origem->RecordCount(), 4);
  EXPECT_TRUE(f.Q_Destino->Active());
  if (f.Visible()) f.Close();
  db->setFaultHook({});
  EXPECT_EQ(modos.vistos, std::vector<std::string>{"11"});
  EXPECT_EQ(Caixas(origem), local);
  EXPECT_EQ(Caixas(destino, true), master);
  EXPECT_EQ(N("select count(*) from tavro_ven.consistencia_item_recepcao"), consistencia);
  EXPECT_EQ(N("select count(*) from tavro_ven.controle_etiqueta"), 0);
  EXPECT_EQ(N("select tavro.pkg_rpl.is_replication_mode || tavro.pkg_rpl.is_replication_mode@master from dual"), 0);
}

// The refusals: lookups, equal orders, the steps of a move, and the product a destination lacks
// (named once for its two boxes; no label row for that click).
TEST_F(TransferenciaTest, RefusalsStopWithTheirBox) {
  const int64_t origem = Pedido(8001), destino = Pedido(8002);
  // The information box pictured as a message box of its text, icon and button, then answered.
  struct Fotografa : ui::IBoxService {
    ui::IBoxService& depois;
    explicit Fotografa(ui::IBoxService& d) : depois(d) {}
    ui::BoxAnswer Show(const ui::Box& b) override {
      // Icon, text and button laid out as a message box is.
      QDialog caixa;
      caixa.setWindowTitle(b.caption);
      auto* grade = new QGridLayout(&caixa);
      auto* icone = new QLabel;
      icone->setPixmap(caixa.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
      grade->addWidget(icone, 0, 0, Qt::AlignTop);
      grade->addWidget(new QLabel(QString(b.text).replace(QLatin1Char('\r'), QLatin1Char('\n'))), 0, 1);
      grade->addWidget(new QPushButton(QStringLiteral("OK")), 1, 1, Qt::AlignRight);
      caixa.adjustSize();
      ui::testing::keep(caixa.grab().toImage(), "exportacao_expedidos_caixa_recusa");
      return depois.Show(b);
    }
  } fotografa(ui.script());
  ui::SetBoxService(&fotografa);
  ui.expectBox(QStringLiteral("Os seguintes produtos não estão cadastrados no pedido destino e não puderam ser transferidos.\r"
                              "00800002 - ALCATRA BOVINA RESFRIADA CX"),
               mrOk);
  Transfere(origem, destino, [&](TF_ExportacaoProdutosExpedidos& f) {
    // Automatic: the plain boxes moved, the two of the missing product stayed and were named once.
    EXPECT_EQ(f.Q_Origem->RecordCount(), 2);
    EXPECT_EQ(f.Q_Destino->RecordCount(), 2);
  });
  ui::SetBoxService(&ui.script());
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(N("select count(*) from tavro_ven.controle_etiqueta"), 0);
  // The box that did not move keeps its consistency rows; the moved ones lost theirs.
  EXPECT_EQ(N("select count(*) from tavro_ven.consistencia_item_recepcao where sequencial_pedido = " + std::to_string(origem)), 2);

  const int64_t composto = Pedido(8003), similar = Pedido(8005);
  const struct {
    const char* nome;
    std::function<void(TF_ExportacaoProdutosExpedidos&)> age;
    QString texto;
  } casos[] = {
      {"unknown origin", [](auto& f) { f.edtPedidoOrigem->SetValue(999999); f.edtPedidoOrigemExit(); },
       QStringLiteral("Pedido Inexistente ou já Faturado!")},
      {"unknown destination", [](auto& f) { f.edtPedidoDestino->SetValue(999999); f.edtPedidoDestinoExit(); },
       QStringLiteral("Pedido Inexistente, Cancelado ou já Faturado!")},
      {"same orders", [&](auto& f) { f.edtPedidoDestino->SetValue(double(composto)); f.edtPedidoDestinoExit(); },
       QStringLiteral("Pedido de Origem e Destino iguais, verifique!")},
      {"unknown product", [](auto& f) { f.edtItemOrigem->SetValue(123); f.edtItemOrigemExit(); },
       QStringLiteral("Item Pedido inexistente!")},
      {"composite to all", [](auto& f) { f.edtItemOrigem->SetValue(0); f.edtItemOrigemExit(); },
       QStringLiteral("O Pedido Origem possui itens com produto composto! É necessário transferir item a item!")},
      {"no destination item", [](auto& f) {
         f.edtItemOrigem->SetValue(800003); f.edtItemOrigemExit();
         f.edtItemDestino->SetValue(0); f.TransfereCaixas(true, true); },
       QStringLiteral("Selecione o item de destino!")},
      {"nothing selected", [](auto& f) {
         f.edtItemOrigem->SetValue(800003); f.edtItemOrigemExit();
         f.edtItemDestino->SetValue(800006); f.edtItemDestinoExit(); f.TransfereCaixas(true, false); },
       QStringLiteral("Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !")},
      {"origin order cleared", [](auto& f) {
         f.edtItemOrigem->SetValue(800003); f.edtItemOrigemExit();
         f.edtItemDestino->SetValue(800006); f.edtItemDestinoExit();
         f.edtPedidoOrigem->SetValue(0); f.edtPedidoOrigemExit(); f.TransfereCaixas(true, true); },
       QStringLiteral("É necessário selecionar o pedido onde se encontram as etiquetas !")},
      {"destination order cleared", [](auto& f) {
         f.edtItemOrigem->SetValue(800003); f.edtItemOrigemExit();
         f.edtItemDestino->SetValue(800006); f.edtItemDestinoExit();
         f.edtPedidoDestino->SetValue(0); f.edtPedidoDestinoExit(); f.TransfereCaixas(true, true); },
       QStringLiteral("É necessário selecionar o pedido para onde serão movidas as etiquetas !")},
      {"empty source", [](auto& f) {
         f.edtItemDestino->SetValue(800006); f.edtItemDestinoExit(); f.TransfereCaixas(false, true); },
       QStringLiteral("Nenhum Registro encontrado para transferir !")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string antes = Caixas(composto) + "|" + Caixas(Pedido(8004));
    Transfere(composto, Pedido(8004), [&](TF_ExportacaoProdutosExpedidos& f) {
      ui.expectBox(c.texto, mrOk);
      EXPECT_THROW(c.age(f), EAbort);
    });
    EXPECT_EQ(Caixas(composto) + "|" + Caixas(Pedido(8004)), antes);
  }
  // A similar origin may not go all at once either.
  Transfere(similar, Pedido(8006), [&](TF_ExportacaoProdutosExpedidos& f) {
    ui.expectBox(QStringLiteral("O Pedido Origem possui itens com produto similar! É necessário transferir item a item!"), mrOk);
    f.edtItemOrigem->SetValue(0);
    EXPECT_THROW(f.edtItemOrigemExit(), EAbort);
    ui::testing::picture(f, "exportacao_expedidos_recusa");
  });
}

}  // namespace
