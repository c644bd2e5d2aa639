// The checks on the selection, the facades by page, the billing-date control and the steps
// around the send on the romaneio page (card payments, the credit service) of the
// document-server manager, against the scripted server.

#include <QDir>
#include <QFile>

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocCancelamento.h"
#include "platform/ui/Buttons.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "envio_fixture.h"

namespace {

// Shared ground for the checks below: Estado and Pedido prepare rows in the database, Marcar then
// ticks NF-e in an open form, and the test calls the method under check. The number `n` is an
// index into `ids`, and the same index fixes the invoice number 8101 + n that the expected
// messages quote.
class SelecaoEdocTest : public EnvioTest {
protected:
  // Ticks exactly the NF-e `n` of the order page.
  void Marcar(TF_eDoc& f, std::initializer_list<int> n) {
    // count() on this set gives 1 or 0, which is written straight into SEL. Rows not listed are
    // therefore unticked, so a second Marcar in the same form replaces the earlier selection
    // instead of adding to it.
    std::set<int> marcadas;
    for (int i : n) marcadas.insert(ids[i]);
    for (f.Q_OrdemCompra->First(); !f.Q_OrdemCompra->Eof(); f.Q_OrdemCompra->Next()) {
      f.Q_OrdemCompra->Edit();
      f.Q_OrdemCompra->FieldByName("SEL")->SetAsInteger(marcadas.count(f.Q_OrdemCompra->FieldByName("ID_NOTA_FISCAL")->AsInteger()));
      f.Q_OrdemCompra->Post();
    }
  }
  // Customer 9900 is the one that every order made by Pedido refers to, so it is in place before a
  // test body starts.
  void SetUp() override {
    EnvioTest::SetUp();
    Exec("insert into tavro_fin.cliente (codigo_cliente, razao_social) values (9900, 'CLIENTE DO PEDIDO')");
  }
  // The emission mode is written on each call, so leaving `forma` out also puts the NF-e back in
  // mode 1.
  void Estado(int n, const std::string& situacao, int forma = 1) {
    Exec("update tavro_nfe.nota_fiscal set situacao = '" + situacao + "', forma_emissao = " + std::to_string(forma) +
         " where id_nota_fiscal = " + std::to_string(ids[n]));
  }
  // Exit invoice, order and customer of NF-e `n`.
  void Pedido(int n, const std::string& colunas = "") {
    // All keys derive from `n`: for 0 the order is 9100, the exit invoice row 9200 and the invoice
    // number 8101. Tests write these numbers out literally, so changing a base here breaks their
    // SQL and messages.
    const std::string p = std::to_string(9100 + n), id = std::to_string(ids[n]);
    Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, sequencial_pedido, "
         "id_nota_fiscal) values (" + std::to_string(9200 + n) + ", 1, " + std::to_string(8101 + n) + ", " + p + ", " + id + ")");
    Exec("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, codigo_cliente) values (" + p +
         ", 1, " + p + ", 9900)");
    // `colunas` is pasted in as the SET list of an update, for example "id_especie_cobranca =
    // 901", so it must be valid SQL assignments.
    if (!colunas.empty()) Exec("update tavro_ven.pedido set " + colunas + " where sequencial_pedido = " + p);
  }
};

TEST_F(SelecaoEdocTest, ChecksRefuseTheUnsuitableSelectionWithTheirMessages) {
  using Check = void (TF_eDoc::*)(TQuery&);
  // Each row sets some states, ticks some NF-e and names the check to run. The invoice numbers in
  // the messages follow from the indexes: NF-e 1 in state D gives 8102 in the first row.
  const struct {
    const char* nome;
    Check check;
    std::vector<std::pair<int, std::string>> estados;  // NF-e, state and mode ("A4": A in mode 4)
    std::initializer_list<int> marcadas;
    const char* mensagem;  // nullptr: passes
  } casos[] = {
      {"exporta D", &TF_eDoc::verificaSelecaoExportaXml, {{0, "A"}, {1, "D"}, {2, "C"}}, {0, 1, 2},
       "A(s) nota(s) 8102 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas fiscais "
       "Autorizadas ou Canceladas! "},
      {"exporta A e C", &TF_eDoc::verificaSelecaoExportaXml, {{0, "A"}, {2, "C"}}, {0, 2}, nullptr},
      {"exporta nada", &TF_eDoc::verificaSelecaoExportaXml, {}, {}, "Atenção! Selecione uma nota para prosseguir! "},
      {"email D e P", &TF_eDoc::verificaSelecaoReenviarEmail, {{0, "D"}, {2, "P"}, {3, "A"}}, {0, 2, 3},
       "Para a(s) nota(s) 8101,8103 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
       "notas fiscais Autorizadas ou Canceladas! "},
      {"documentos em contingencia", &TF_eDoc::verificaSelecaoAutorizada, {{0, "D4"}, {1, "P5"}, {2, "A"}}, {0, 1, 2}, nullptr},
      {"documentos D normal", &TF_eDoc::verificaSelecaoAutorizada, {{0, "D"}, {1, "G4"}}, {0, 1},
       "Não é permitido a impressão dos Documentos da(s) nota(s) 8101,8102 pois somente é permitido a impressão de "
       "Documentos de notas fiscais Autorizadas ou Emitidas em Contingência! "},
      {"cancela D", &TF_eDoc::verificaSelecaoCancelamento, {{0, "A"}, {1, "D"}}, {0, 1},
       "Não é permitido o cancelamento da(s) nota(s) 8102 pois somente é permitido o cancelamento de notas fiscais "
       "Autorizadas! "},
      {"cancela SCAN", &TF_eDoc::verificaSelecaoCancelamento, {{0, "A"}, {1, "A3"}}, {0, 1},
       "Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada transmitida em Contigência "
       "SCAN "},
      {"cancela A", &TF_eDoc::verificaSelecaoCancelamento, {{0, "A"}, {1, "A"}}, {0, 1}, nullptr},
      {"observacoes A", &TF_eDoc::verificaSelecaoObservacoes, {{0, "A"}}, {0},
       "Somente é permitido alterar observações de notas fiscais em digitaçao!"},
      {"observacoes A e C", &TF_eDoc::verificaSelecaoObservacoes, {{0, "A"}, {1, "C"}}, {0, 1}, nullptr},
      {"observacoes D", &TF_eDoc::verificaSelecaoObservacoes, {{0, "D"}}, {0}, nullptr},
      {"desfazer A", &TF_eDoc::verificaSelecaoFaturamento, {{0, "D"}, {1, "A"}}, {0, 1},
       "Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!"},
      {"desfazer nada", &TF_eDoc::verificaSelecaoFaturamento, {}, {}, "Selecione uma nota para prosseguir!"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The first character is the state and an optional second one the mode: "A3" gives state A and
    // '3' - '0' = 3, while "D" falls back to mode 1. Modes of more than one digit do not fit this
    // form.
    for (const auto& [n, e] : c.estados) Estado(n, e.substr(0, 1), e.size() > 1 ? e[1] - '0' : 1);
    Ordem([&](TF_eDoc& f) {
      Marcar(f, c.marcadas);
      // The selection is taken after the ticks are posted, and the check receives that query
      // rather than the grid's own.
      TQuery& selecao = *f.selecionarNFe();
      if (c.mensagem) {
        // The box has to be announced before the check runs, because the check shows it and then
        // leaves by EAbort.
        ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
        EXPECT_THROW((f.*c.check)(selecao), EAbort);
      } else {
        EXPECT_NO_THROW((f.*c.check)(selecao));
      }
    });
    // Puts every NF-e of the order back to D in mode 1, so a row of the table depends on the
    // states it lists itself and not on those left by the row before.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D', forma_emissao = 1 where id_ordem_compra_gado = " +
         std::to_string(kOrdem));
  }
  // An invoice already linked to an invoiced order may be undone in any state; a return
  // occurrence keeps an NF-e from the cancellation, row by row.
  Pedido(0);
  Pedido(1);
  // This link is what separates NF-e 1 from the "desfazer A" row above: both are authorised, but
  // here the undo is accepted.
  Exec("update tavro_mat.nota_saida set sequencial_pedido_faturado = 1 where id_nota_fiscal = " + std::to_string(ids[1]));
  Exec("insert into tavro_ven.boletim_ocorrencia_dev (id_boletim_ocorrencia) values (1)");
  // The occurrence points at order 9100, which Pedido(0) tied to NF-e 0, so the block falls on
  // invoice 8101 alone.
  Exec("insert into tavro_ven.boletim_ocorrencia_dev_item (id_boletim_ocorrencia_item, id_boletim_ocorrencia, "
       "sequencial_pedido) values (1, 1, 9100)");
  Estado(0, "A");
  Estado(1, "A");
  Estado(2, "A");
  Exec("update tavro_nfe.nota_fiscal set reentrega = 1 where id_nota_fiscal = " + std::to_string(ids[2]));
  Ordem([&](TF_eDoc& f) {
    Marcar(f, {1, 2});  // linked to an invoiced order; a re-delivery
    EXPECT_NO_THROW(f.verificaSelecaoFaturamento(*f.selecionarNFe()));
    Marcar(f, {0});
    // Two boxes in this order: the first names the row held back by the occurrence, the second is
    // the message for an empty selection, since no other row was ticked. The number appears padded
    // to eight digits.
    ui.expectBox("Nota fiscal [00008101] \rcontem Ocorrencia de Devolução não podendo ser cancelada!", mrOk);
    ui.expectBox("Atenção! Selecione uma nota para prosseguir! ", mrOk);
    EXPECT_THROW(f.verificaSelecaoCancelamento(*f.selecionarNFe()), EAbort);
    Marcar(f, {1});
    // No box is announced: NF-e 1 is authorised and its order has no return occurrence. The check
    // also leaves its result in vNotaSaidaCancelamento, read next.
    f.verificaSelecaoCancelamento(*f.selecionarNFe());
    EXPECT_EQ(f.vNotaSaidaCancelamento, "1");  // an outgoing document
    EXPECT_EQ(f.gridAtiva(), f.DBTVOrdemCompra);
  });
}

// The steps share one form and depend on their order: each box or dialog is scripted just before
// the click that raises it, and the page shown at that moment decides which branch a facade takes.
TEST_F(SelecaoEdocTest, FacadesTakeTheBranchOfThePageShown) {
  Estado(0, "D");
  Ordem([&](TF_eDoc& f) {
    // An export refused: its warning, then a blank red line and the abort's text.
    Marcar(f, {0});
    ui.expectBox("A(s) nota(s) 8101 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas "
                 "fiscais Autorizadas ou Canceladas! ",
                 mrOk);
    // The export handler ends the abort itself and writes its text to the log, so the click
    // returns normally; the certificates handler further down lets EAbort out, hence its
    // EXPECT_THROW.
    f.btnExporta->Click();
    // (A blank first line of an empty log does not count as a line.)
    ASSERT_EQ(Log(f).join("").trimmed(), "Operation aborted");
    EXPECT_EQ(f.RichProgresso->LineColor(int(Log(f).size()) - 1), clRed);
    EXPECT_TRUE(f.btnEnvia->Enabled());
    // Certificates and observations check the selection before their forms.
    ui.expectBox("Não é permitido a impressão dos Documentos da(s) nota(s) 8101 pois somente é permitido a impressão de "
                 "Documentos de notas fiscais Autorizadas ou Emitidas em Contingência! ",
                 mrOk);
    EXPECT_THROW(f.btnCertificados->OnClick(f.btnCertificados), EAbort);
    // NF-e 0 is still in state D, which the observations check accepts, so the form does open and
    // is closed by the script.
    ModalScript::push("F_eDocObservacao", [](TForm&) { return mrCancel; });
    f.btnObservacoesCompraGado->OnClick(f.btnObservacoesCompraGado);
    // With the server's country of paper forms the status button asks nothing.
    Exec("delete from tavro.config_tavro");
    Exec("insert into tavro.config_tavro (codigo_pais_empresa) values (5860)");
    // With the button enabled by hand, the empty request list checked below cannot be the result
    // of a disabled button.
    f.btnAtualizaStatus->SetEnabled(true);
    f.btnAtualizaStatus->Click();
    // The row goes away at once so that the following steps do not run under this country setting.
    Exec("delete from tavro.config_tavro");
    EXPECT_TRUE(Pedidos("GET", "/ManagerAPIWeb/nfe/status").empty());
    // Voiding on the MDF-e page is not developed; on the others it opens its dialog.
    ModalScript::push("F_Inutilizacao_eDoc", [](TForm&) { return mrCancel; });
    f.btnInutiliza->Click();
    f.TabSheetMDFe->SetTabVisible(true);
    // Making the tab visible is a separate step from making it current; the same voiding button
    // now gives the box instead of the dialog opened just before.
    f.PageControl1->SetActivePage(f.TabSheetMDFe);
    ui.expectBox("Falta Desenvolver!", mrOk);
    f.btnInutiliza->Click();
    // The MDF-e page sends its own manifests: none here.
    ui.expectBox("Atenção! Selecione um MDFe para prosseguir! ", mrOk);
    // The refusal stays inside the facade: the box is shown, but no exception reaches the caller.
    EXPECT_NO_THROW(f.enviarFacade());
    f.TabSheetMDFe->SetTabVisible(false);
    // The CT-e page takes the CT-e's own resolve: its (empty) selection is refused first.
    f.TabSheetCTe->SetTabVisible(true);
    ui.expectBox("Atenção! Selecione um CTe para prosseguir! ", mrOk);
    // No SetActivePage precedes this call, unlike the MDF-e steps: hiding the MDF-e tab and
    // showing the CT-e one is all that leads to the CT-e message here.
    EXPECT_NO_THROW(f.resolverFacade());
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/cte/resolve").empty());
    f.TabSheetCTe->SetTabVisible(false);
    f.PageControl1->SetActivePage(f.TabSheetOrdemCompra);
  });
  // The cancellation of an authorised NF-e opens its dialog, and "&Sair" cancels nothing; the
  // slips' e-mail is offered even when the NF-e's is declined (an NF-e without an outgoing
  // invoice has no slip: nothing is logged).
  Estado(0, "A");
  // Set for the sake of the second question expected below, the one about the slips.
  Exec("update tavro_fin.parametros set enviar_email_boleto = 1 where codigo_empresa = 1");
  Ordem([&](TF_eDoc& f) {
    Marcar(f, {0});
    ui.expectBox("Deseja reenviar o email da nota Fiscal eletrônica?", mrNo);
    ui.expectBox("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?", mrYes);
    f.btnReenvia->Click();
    EXPECT_EQ(Log(f), QStringList());
    Marcar(f, {0});
    ui.expectBox("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    // The script presses the dialog's own button and returns mrNone, so it contributes no answer
    // of its own to the cancellation.
    ModalScript::push("F_eDocCancelamento", [](TForm& d) {
      static_cast<TF_eDocCancelamento&>(d).SpeedButton3->Click();
      return mrNone;
    });
    f.btnCancela->Click();
    EXPECT_EQ(Log(f).join("").trimmed(), "");
    // DadosCancelamento is read outside the dialog, so the flag shows that leaving it passed no
    // cancellation on to the caller.
    EXPECT_FALSE(DadosCancelamento().cancelamento_nota);
    EXPECT_TRUE(f.btnCancela->Enabled());
  });
}

TEST_F(SelecaoEdocTest, BillingDateControlRefusesTheSendOfAClosedDay) {
  // Gives the NF-e a romaneio, by which the page finds them, and the exit date 15/01/2026 that the
  // cases compare against.
  Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 555, data_saida_entrada = to_date('15/01/2026', 'dd/mm/yyyy') "
       "where id_ordem_compra_gado = " + std::to_string(kOrdem));
  // In the first two cases the dates agree and the state of the day, F or P, causes the refusal.
  // In the third the day is in state A, but 16/01/2026 differs from the exit date 15/01/2026, so
  // the date itself is refused.
  const struct {
    const char* situacao;
    const char* data;
    const char* mensagem;
  } casos[] = {
      {"F", "15/01/2026", "Operação não permitida! A Data de Faturamento escolhida está Fechada! "},
      {"P", "15/01/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
      {"A", "16/01/2026",
       "Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na tela principal! "
       "(Data Saída Nota: 15/01/2026 Data de Faturamento: 16/01/2026)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.situacao);
    // Leaves the case's own row as the sole one in the control table.
    Exec("delete from tavro_fis.controle_data_faturamento");
    Exec(std::string("insert into tavro_fis.controle_data_faturamento values (1, to_date('") + c.data + "', 'dd/mm/yyyy'), '" +
         c.situacao + "')");
    // The romaneio number reaches the manager through this table, not as an argument, so it is
    // inserted before each gerenciarRomaneio.
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 555)");
    // The script has to be queued before gerenciarRomaneio, which opens the form; the body then
    // runs while that call is in progress, so capturing `c` by reference is sound.
    ModalScript::push("F_eDoc", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc&>(form);
      ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
      // The handler is called directly so that its EAbort can be observed here.
      EXPECT_THROW(f.btnEnviaClick(f.btnEnvia), EAbort);
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    // The date chosen is the same as in the control row, and it must be set before the romaneio is
    // opened.
    g->parametroControleDataFaturamento(1, c.data, 1);
    g->gerenciarRomaneio();
  }
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/envia").empty());
}

// The checkout answers each order by script and records what it was asked.
struct CheckoutFalso : ICheckoutCartao {
  // Static because the factory registered in the test makes a new object on demand: the answers
  // are set beforehand and the requests read afterwards without holding any instance.
  static inline std::map<QString, QString> respostas;
  static inline QStringList pedidos;
  QString ConsultarPagamentoCheckoutOrderNumber(const QString& p, QString&) override {
    pedidos << "consulta " + p;
    // An order without a scripted answer counts as paid, so a test lists just the orders that
    // should fail.
    return respostas.count(p) ? respostas[p] : QStringLiteral("OK");
  }
  QString CapturarTransacao(const QString& p, QString&) override {
    // The prefix tells a capture from a look-up in the one shared list.
    pedidos << "captura " + p;
    return respostas.count(p) ? respostas[p] : QStringLiteral("OK");
  }
};

TEST_F(SelecaoEdocTest, CardPaymentsMarkTheNFeOfAFailingOrderInProcessing) {
  Exec("insert into tavro_fin.especie_cobranca (id_especie_cobranca, descricao, tipo, tipo_integracao_api) values "
       "(901, 'Cartão', 'CT', 1)");
  // Rows are tied to their position: the NF-e used is the row index modulo 3. "expirada" at index
  // 2 quotes order 9102, "sem historico" at 3 quotes 9100 and "negada" at 4 quotes 9101, so
  // inserting or moving a row changes the texts expected.
  const struct {
    const char* nome;
    bool historico;
    int dias, status;  // the pre-authorisation holds `dias` days from now
    double valor, total;
    const char* resposta;
    const char* linha;  // nullptr: passes silently
  } casos[] = {
      {"valida", true, 1, 2, 100, 100, "OK", nullptr},
      {"um centavo acima", true, 1, 7, 100, 100.01, "OK",
       "O Valor da Nota Fiscal (100,01) ultrapassa o valor Pré Autorizado no Cartão de Crédito (100,00)"},
      {"expirada", true, -1, 2, 100, 100, "OK", "A Pré Autorização do Cartão de Crédito do Pedido 9102 expirou!"},
      {"sem historico", false, 0, 0, 0, 100, "OK", "A Pré Autorização do Cartão de Crédito do Pedido 9100 expirou!"},
      {"negada", true, 1, 3, 100, 100, "OK", "A Pré Autorização do Cartão de Crédito do Pedido 9101 está com status (Negado)"},
      {"checkout recusa", true, 1, 2, 100, 100, "Pedido não foi encontrado, Verifique.",
       "Pedido não foi encontrado, Verifique."},
  };
  // The registration is global to the program, so it is undone at the end of the test.
  RegistrarCheckoutCartao([] { return std::make_unique<CheckoutFalso>(); });
  for (int i = 0; i < 4; ++i) Pedido(i, "id_especie_cobranca = 901");
  int caso = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const int n = caso++ % 3;
    const std::string pedido = std::to_string(9100 + n);
    Exec("delete from tavro_ven.historico_transacao_cartao");
    if (c.historico) {
      // For "expirada" the validity becomes sysdate + -1, yesterday. The older row added next has
      // status 2, nine days left and a value of 999, so a look-up that picked it would wrongly let
      // "negada" or "um centavo acima" pass.
      Exec("insert into tavro_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao, data, "
           "vigencia_autorizacao, status, valor) values (1, " + pedido + ", 'F', sysdate, sysdate + " + std::to_string(c.dias) +
           ", " + std::to_string(c.status) + ", " + std::to_string(c.valor) + ")");
      // An older look-up does not count.
      Exec("insert into tavro_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao, data, "
           "vigencia_autorizacao, status, valor) values (2, " + pedido + ", 'F', sysdate - 5, sysdate + 9, 2, 999)");
    }
    // Starting from A makes the outcome visible: a passing order leaves A, a failing one turns it
    // into P. For "um centavo acima" the total of 100.01 exceeds the 100 authorised.
    Exec("update tavro_nfe.nota_fiscal set situacao = 'A', valor_total = " + std::to_string(c.total) +
         " where id_nota_fiscal = " + std::to_string(ids[n]));
    CheckoutFalso::respostas = {{QString::fromStdString(pedido), QString::fromUtf8(c.resposta)}};
    CheckoutFalso::pedidos.clear();
    Ordem([&](TF_eDoc& f) {
      Marcar(f, {n});
      f.selecionarNFe();
      // Works on the selection loaded by the selecionarNFe just before, so that call cannot be
      // left out.
      f.consultarPagamentosCartao();
      const QStringList log = Log(f);
      // A failed ASSERT leaves this lambda only, not the test; it protects the log[0] below, while
      // the checks after Ordem still run.
      ASSERT_FALSE(log.isEmpty());
      EXPECT_TRUE(log[0].startsWith("Integração Vendas Cartão - Consultando Pagamento ...")) << log[0].toStdString();
      EXPECT_TRUE(log[0].endsWith(" " + QString::number(8101 + n))) << log[0].toStdString();
      if (c.linha) {
        ASSERT_EQ(log.size(), 2) << log.join("\n").toStdString();
        EXPECT_EQ(log[1], QString::fromUtf8(c.linha));
        EXPECT_EQ(f.RichProgresso->LineColor(1), clRed);
      } else {
        EXPECT_EQ(log.size(), 1) << log.join("\n").toStdString();
      }
    });
    // Exactly one look-up in every case, including those whose pre-authorisation is expired or
    // absent: the local checks do not spare the call to the checkout.
    EXPECT_EQ(CheckoutFalso::pedidos, QStringList({"consulta " + QString::fromStdString(pedido)}));
    EXPECT_EQ(Situacao(n), c.linha ? "P" : "A");
    Estado(n, "D");
  }
  // The capture after a send: a refused capture puts its NF-e back in processing; NF-e
  // not authorised, or of another charge kind, are not touched.
  Estado(0, "A");
  Estado(1, "A");
  Estado(2, "D");
  // Order 9101 loses its charge kind, so of the three ticked NF-e the first alone is both
  // authorised and paid by card.
  Exec("update tavro_ven.pedido set id_especie_cobranca = null where sequencial_pedido = 9101");
  CheckoutFalso::respostas = {{"9100", "Transação não autorizada"}};
  CheckoutFalso::pedidos.clear();
  Ordem([&](TF_eDoc& f) {
    Marcar(f, {0, 1, 2});
    f.selecionarNFe();
    f.capturarPagamentosCartao();
    const QStringList log = Log(f);
    ASSERT_EQ(log.size(), 2) << log.join("\n").toStdString();
    EXPECT_TRUE(log[0].startsWith("Integração Vendas Cartão - Atualizando valor da transação ...")) << log[0].toStdString();
    EXPECT_EQ(log[1], "Transação não autorizada");
  });
  // One request proves that NF-e 1 and 2 were skipped before the checkout was reached, not merely
  // accepted by its default "OK".
  EXPECT_EQ(CheckoutFalso::pedidos, QStringList({"captura 9100"}));
  EXPECT_EQ(Situacao(0), "P");
  EXPECT_EQ(Situacao(1), "A");
  // An empty factory takes the scripted checkout away, so later tests do not get it.
  RegistrarCheckoutCartao({});
}

TEST_F(SelecaoEdocTest, CreditServiceStopsTheSendWithoutAPreAuthorisationAndBillsAfterIt) {
  // Puts customer 9900, and so the order made by Pedido(0), under the credit analysis exercised
  // here.
  Exec("update tavro_fin.cliente set forma_analise_credito = 2 where codigo_cliente = 9900");
  // The NF-e is moved from the cattle order to romaneio 555, the page this test works on.
  Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 555, id_ordem_compra_gado = null where id_nota_fiscal = " +
       std::to_string(ids[0]));
  Pedido(0);
  // Each call opens a new manager and form, so what passes from the first run to the second is the
  // database. The step is copied into the script, which runs inside gerenciarRomaneio.
  auto romaneio = [&](std::function<void(TF_eDoc&)> passo) {
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 555)");
    ModalScript::push("F_eDoc", [passo](TForm& form) {
      passo(static_cast<TF_eDoc&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  };
  romaneio([&](TF_eDoc& f) {
    EXPECT_EQ(f.v_sequencial_romaneio_selecionado, 555);
    EXPECT_EQ(f.Q_Romaneio->FieldByName("VALOR_TOTAL")->DisplayFormat(), "#,0.00");
    EXPECT_EQ(f.gridAtiva(), f.DBTVRomaneio);
    // The order has no credit transaction yet, so the send ends at the validation, before any
    // request to the server.
    f.btnEnvia->Click();
    const QStringList log = Log(f);
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith("Supplier Pay - Validando Pré-Autorizações...")) << log[0].toStdString();
    EXPECT_TRUE(log.join("\n").contains("pré-autorização")) << log.join("\n").toStdString();
  });
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfe/envia").empty());
  EXPECT_EQ(Situacao(0), "D");
  // The order now carries a transaction code and an authorised amount, which is the difference
  // that lets the second send through.
  Exec("update tavro_ven.pedido set supplier_codigo_transacao = 'TX1', supplier_valor_autorizado = 100000 where "
       "sequencial_pedido = 9100");
  // The server's answer is scripted before the send; its authorisation is what brings the NF-e to
  // state A below.
  Lote(Linha(0, "AUTORIZADA", "Autorizado o uso da NF-e", "<![CDATA[<nfeProc/>]]>"));
  romaneio([&](TF_eDoc& f) {
    f.btnEnvia->Click();
    const QStringList log = Log(f);
    // One line for each stage: the validation ahead of the send, then the billing and the slips.
    // The check looks for their presence, not their order.
    for (const char* l : {"Supplier Pay - Pré-Autorizações - Ok", "Supplier Pay - Faturamento OK", "Supplier Pay - Boletos Ok"})
      EXPECT_TRUE(log.contains(QString::fromUtf8(l))) << l << "\n" << log.join("\n").toStdString();
  });
  EXPECT_EQ(Situacao(0), "A");
  // The billing and slip dates on the order show that both later stages were recorded, beyond what
  // the log says.
  EXPECT_EQ(Scalar("select count(*) from tavro_ven.pedido where sequencial_pedido = 9100 and supplier_data_faturamento is "
                   "not null and supplier_data_boletos is not null").asInt(), 1);
}

}  // namespace

namespace {

// The expedition file of an invoice queued as an e-mail with the file attached, the order's
// number in the company's text; without the text, a red line and nothing queued.
TEST_F(SelecaoEdocTest, ExpeditionFileIsQueuedWithItsAttachment) {
  Pedido(0);
  Exec("update tavro_nfe.nota_fiscal set sequencial_romaneio = 555 where id_nota_fiscal = " + std::to_string(ids[0]));
  // The process row may already be in the database, so it is inserted only when absent; the update
  // after it sets the sender in both cases.
  if (Scalar("select count(*) from tavro.processo_notificacao where id_processo_notificacao = 7").asInt() == 0)
    Exec("insert into tavro.processo_notificacao (id_processo_notificacao, descricao) values (7, 'Expedição')");
  Exec("update tavro.processo_notificacao set remetente_default = 'expedicao@empresa.com' where id_processo_notificacao = 7");
  // The placeholder is in capitals in the subject and in small letters in the message; both must
  // become 9100, so the replacement has to ignore case.
  Exec("insert into tavro.auto_texto (id_auto_texto, id_processo_notificacao, assunto, mensagem) values (9701, 7, "
       "'Expedição do pedido <NUMERO_PEDIDO>', 'Segue o arquivo do pedido <numero_pedido>.')");
  const QString arquivo = QDir::temp().filePath("expedicao_9100.txt");
  {
    // The inner block closes the file, which flushes it to disk before the form reads it as an
    // attachment.
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 12 bytes in the first line and 8 in the second, line ends included, make the 20 expected for
    // the attachment at the end.
    f.write("caixa;peso\r\n1;10,5\r\n");
  }
  Exec("insert into tavro.clausula_in (chave, numero) values (14, 555)");
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    // The same form is used without and then with the text, so the setting has to be read again on
    // each call.
    Exec("update tavro_ven.parametros set id_auto_texto_exped_fat_email = null where codigo_empresa = 1");
    f.gerarNotificacaoArquivoExpedicao(arquivo, "cliente@x.com", 1, "8101", QString::number(ids[0]));
    EXPECT_FALSE(f.vExisteAutoTexto);
    EXPECT_EQ(Log(f).size(), 1);
    EXPECT_TRUE(Log(f).value(0).startsWith("Não foi possível enviar o arquivo da Expedição por E-mail"));
    EXPECT_EQ(f.RichProgresso->LineColor(0), clRed);
    Exec("update tavro_ven.parametros set id_auto_texto_exped_fat_email = 9701 where codigo_empresa = 1");
    // The flag turns true and the log stays at one line: the successful call adds nothing to the
    // red line of the first.
    f.gerarNotificacaoArquivoExpedicao(arquivo, "cliente@x.com", 1, "8101", QString::number(ids[0]));
    EXPECT_TRUE(f.vExisteAutoTexto);
    EXPECT_EQ(Log(f).size(), 1);
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  // The fields are joined to compare the row in one go. The 0 for `enviado` shows a message queued
  // but not yet sent, and table and key point back to the NF-e.
  EXPECT_EQ(Scalar("select remetente || '|' || destinatario || '|' || assunto || '|' || mensagem || '|' || tabela || '|' || "
                   "chave || '|' || enviado || '|' || codigo_empresa || '|' || tipo from tavro.notificacao where "
                   "id_processo_notificacao = 7").asText(),
            "expedicao@empresa.com|cliente@x.com|Expedição do pedido 9100|Segue o arquivo do pedido 9100.|"
            "TAVRO_NFE.NOTA_FISCAL|" + std::to_string(ids[0]) + "|0|1|E");
  // The attachment is stored under the bare file name, without the temporary folder's path.
  EXPECT_EQ(Scalar("select nome_arquivo || ' ' || length(anexo) from tavro.notificacao_anexo a, tavro.notificacao n where "
                   "a.id_notificacao = n.id_notificacao and n.id_processo_notificacao = 7").asText(),
            "expedicao_9100.txt 20");
  QFile::remove(arquivo);
}

}  // namespace
