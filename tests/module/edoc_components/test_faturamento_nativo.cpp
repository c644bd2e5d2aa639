// The components manager opened on the demo's shipping list 2 (key 14, as the suite's
// shipping-list screen calls it) and on cattle purchase orders: observations, the undo of a
// billing with its retained ICMS-ST control, the billing date before a cancellation and the
// purchase-order flags that refuse a cancellation.
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

#include "NativoFixture.h"
#include "support/FakeEdocServer.h"
#include "module/edoc_control/U_eDocObservacao.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

using ui::testing::ModalScript;

// Both statics are built on the first call and then shared by later callers, so the certificates
// are generated once per run. `dir` is declared before `p` and is therefore destroyed after it,
// which keeps the temporary directory on disk for as long as the certificates are in use.
const fakesefaz::Pki& PkiFaturamento() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p =
      fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("faturamento-A1"));
  return p;
}

class FaturamentoNativoTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return PkiFaturamento(); }
  void SetUp() override {
    NativoBase::SetUp();
    // These are the same fourteen digits that PkiFaturamento gives to GerarPki, here with
    // punctuation. Change the two together, or company 2 and the certificate no longer carry the
    // same number.
    Exec("update tavro_fis.empresa set cgc = '69.260.154/0001-19' where codigo_empresa = 2");
  }
  // The shipping list's entry (list 2 unless `romaneios` names others).
  void Romaneio(std::function<void(TF_eDoc_Nativo&)> passo, std::initializer_list<int> romaneios = {2}) {
    // Key 14 is emptied first because a test may call this more than once: each call must open
    // only the lists it names, not those left by the call before.
    Exec("delete from tavro.clausula_in where chave = 14");
    for (int r : romaneios) Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(r) + ")");
    // The script is queued before the entry is called, since gerenciarRomaneio opens the form
    // modally and the step has to run while it is open. A fatal ASSERT inside `passo` leaves only
    // that step; the test body after Romaneio still runs.
    ModalScript::push("F_eDoc_Nativo", [passo](TForm& form) {
      passo(static_cast<TF_eDoc_Nativo&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    QCoreApplication::processEvents();
  }
  // `situacoes` is a set of one-letter codes, not a single value: "DA" ticks the rows whose
  // SITUACAO is D or A. The other rows are written as 0, so a second call replaces the earlier
  // selection instead of adding to it.
  static void Marcar(TF_eDoc_Nativo& f, const QString& situacoes) {
    for (f.Q_Romaneio->First(); !f.Q_Romaneio->Eof(); f.Q_Romaneio->Next()) {
      f.Q_Romaneio->Edit();
      f.Q_Romaneio->FieldByName("SEL")->SetValue(Variant(situacoes.contains(f.Q_Romaneio->FieldByName("SITUACAO")->AsString()) ? 1 : 0));
      f.Q_Romaneio->Post();
    }
    // The loop leaves the dataset past its end. Going back to the first row gives the buttons a
    // known current row, which the tests with two lists depend on.
    f.Q_Romaneio->First();
  }
  std::string Digitacao() {
    // With no typed document in list 2 the nvl gives "0", so the text can still be joined into
    // another query, where it stands for an id to look up.
    return Scalar("select nvl(max(id_nota_fiscal), 0) from tavro_nfe.nota_fiscal where sequencial_romaneio = 2 and situacao = 'D'")
        .asText();
  }
  // Finds the exit invoice through the typed document, so call it before an undo and keep the
  // result; the tests reuse that id to check what became of the row.
  std::string NotaSaidaDigitacao() {
    return Scalar("select sequencial_nota_saida from tavro_mat.nota_saida where id_nota_fiscal = " + Digitacao()).asText();
  }
  // The exit invoice of the list's typed NF-e.
  std::string NotaSaidaDe(int romaneio) {
    // The invoice number is derived from the list number: list 7101 gives 8700 + 7101 - 7090 =
    // 8711, and list 7102 gives 8712. The formula has to stay in step with the numbers in the test
    // data.
    return Scalar("select max(sequencial_nota_saida) from tavro_mat.nota_saida where sequencial_romaneio = " +
                  std::to_string(romaneio) + " and nota_saida = " + std::to_string(8700 + romaneio - 7090))
        .asText();
  }
  // Gives a count rather than a bool, so that tests can add up several invoices and compare the
  // sum with 0. An empty `saida` would leave the SQL without its right-hand operand.
  int Existe(const std::string& saida) {
    return int(Scalar("select count(*) from tavro_mat.nota_saida where sequencial_nota_saida = " + saida).asInt());
  }
  // `saida` used 25 units of an entry item of 100 of which another exit invoice used 30.
  void Controle(const std::string& saida) {
    Exec("insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, sequencial_material, quantidade) "
         "values (717101, 717101, 7101, 100)");
    // This is the other invoice's row (exit invoice 917101), the one Disponivel reads. It starts
    // with 0 available, so a later value can only come from the release.
    Exec("insert into tavro_ven.controle_icmsst_retido (id_controle_icmsst_retido, sequencial_nota_saida, sequencial_nota_entrada, "
         "sequencial_material, unidades_utilizadas, unidades_disponiveis) values (717101, 917101, 717101, 7101, 30, 0)");
    // The row under test. Once it is released, only the other invoice's 30 of the 100 units remain
    // in use, which leaves 100 - 30 = 70 available.
    Exec("insert into tavro_ven.controle_icmsst_retido (id_controle_icmsst_retido, sequencial_nota_saida, sequencial_nota_entrada, "
         "sequencial_material, unidades_utilizadas, unidades_disponiveis) values (717102, " + saida + ", 717101, 7101, 25, 0)");
  }
  std::string Disponivel() {
    return Scalar("select unidades_disponiveis from tavro_ven.controle_icmsst_retido where id_controle_icmsst_retido = 717101")
        .asText();
  }
  // The webhook at a peer of the test answering `corpo`.
  void Webhook(const std::string& corpo, int status = 200) {
    // The stored address stops at "/webhooks/", while the answer is registered under the full
    // path, so the caller has to add "estoque/reclassificacao". This is an update, so the
    // integration's row must already exist.
    Exec("update tavro_mat.integracao_api set url = '" + webhook.Base() + "/webhooks/' where nome = 'MorvelinWebhooks'");
    webhook.Responder("POST", "/webhooks/estoque/reclassificacao", tavrotest::RespostaFalsa{corpo, status, "application/json"});
  }
  std::vector<tavrotest::PedidoRecebido> Reclassificacoes() const {
    std::vector<tavrotest::PedidoRecebido> r;
    // Filtering by method and path keeps other requests to the same server out of the counts that
    // the tests compare.
    for (const auto& p : webhook.Pedidos())
      if (p.metodo == "POST" && p.caminho == "/webhooks/estoque/reclassificacao") r.push_back(p);
    return r;
  }
  // googletest builds a new fixture object for each test, so the recorded requests and prepared
  // answers start afresh every time.
  tavrotest::FakeEdocServer webhook;
};

TEST_F(FaturamentoNativoTest, ObservationsAreRefusedForAMixAndSavedIntoEveryTypedInvoice) {
  // Counts how often the editor really opened. It is 1 after the first block, which shows that the
  // refused click on the mixed selection did not get as far as the editor.
  int abertos = 0;
  auto editor = [&abertos](const char* texto) {
    ModalScript::push("F_eDocObservacao", [&abertos, texto](TForm& form) {
      auto& o = static_cast<TF_eDocObservacao&>(form);
      ++abertos;
      // A read-only memo is left as it is, but the save button is clicked in either case, so one
      // helper serves both states of the editor.
      if (!o.DBMemo1->ReadOnly()) {
        o.DBMemo1->Lines()->Clear();
        ui::testing::typeInto(*o.DBMemo1, texto);
      }
      ui::testing::click(*o.B_Grava);
      return mrOk;
    });
  };
  Romaneio([&](TF_eDoc_Nativo& f) {
    Marcar(f, "DA");
    // The box is announced before the click because it appears during it. The refusal then leaves
    // the handler as EAbort, which the next line has to absorb for the step to go on.
    ui.expectBox("Somente é permitido alterar observações de notas fiscais em digitaçao!", mrOk);
    EXPECT_THROW(f.btnObservacoesRomaneio->Click(), EAbort);
    Marcar(f, "D");
    editor("Entregar pela doca 3");
    f.btnObservacoesRomaneio->Click();
    EXPECT_EQ(abertos, 1);
  });
  // Read back from the exit invoice in the database, not from the form, so it proves that the text
  // was stored.
  EXPECT_EQ(Scalar("select observacoes_corpo from tavro_mat.nota_saida where id_nota_fiscal = " + Digitacao()).asText(),
            "Entregar pela doca 3");
  // A selection holding a cancelled document passes the check.
  Exec("update tavro_nfe.nota_fiscal set situacao = 'C' where sequencial_romaneio = 2 and situacao = 'A'");
  // The list is opened again so that its rows are loaded with the situation changed just above.
  Romaneio([&](TF_eDoc_Nativo& f) {
    Marcar(f, "DC");
    editor("Segunda observacao");
    // The box about several selected documents is answered with No, and the editor is still
    // reached: the count below goes from 1 to 2.
    ui.expectBox(QRegularExpression("^Atenção! Existe mais de uma NFe selecionada"), mrNo);
    f.btnObservacoesRomaneio->Click();
    EXPECT_EQ(abertos, 2);
  });
}

TEST_F(FaturamentoNativoTest, UndoAsksForTheUnselectedRedeliveryAndReleasesTheRowsOwnControl) {
  // Taken before the undo, because the lookup goes through the typed document and its exit
  // invoice, and the undo deletes the latter.
  const std::string saida = NotaSaidaDigitacao();
  ASSERT_FALSE(saida.empty());
  // The exit invoice used 25 units of an entry item of 100; another exit invoice used 30.
  Exec("insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, sequencial_material, quantidade) "
       "values (717101, 717101, 7101, 100)");
  // The other invoice's id is written as `saida` + 900000 and added up by the database, so it
  // differs from the row's own id whatever that is.
  Exec("insert into tavro_ven.controle_icmsst_retido (id_controle_icmsst_retido, sequencial_nota_saida, sequencial_nota_entrada, "
       "sequencial_material, unidades_utilizadas, unidades_disponiveis) values (717101, " + saida + " + 900000, 717101, 7101, 30, 0)");
  Exec("insert into tavro_ven.controle_icmsst_retido (id_controle_icmsst_retido, sequencial_nota_saida, sequencial_nota_entrada, "
       "sequencial_material, unidades_utilizadas, unidades_disponiveis) values (717102, " + saida + ", 717101, 7101, 25, 0)");
  // No to the re-delivery question: nothing changes.
  Romaneio([&](TF_eDoc_Nativo& f) {
    // Only the D rows are ticked, so the list's re-delivery orders stay outside the selection and
    // the second question comes up.
    Marcar(f, "D");
    ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    ui.expectBox("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?", mrNo);
    f.btnDesfazer->Click();
  });
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.nota_saida where sequencial_nota_saida = " + saida).asInt(), 1);
  // Yes: the billing is undone and the row's own control released to the other invoice and deleted.
  Romaneio([&](TF_eDoc_Nativo& f) {
    Marcar(f, "D");
    ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    ui.expectBox("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?", mrYes);
    ui.expectBox("Processamento Concluído!", mrOk);
    f.btnDesfazer->Click();
    // The button must be usable again once the run has finished.
    EXPECT_TRUE(f.btnDesfazer->Enabled());
  });
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.nota_saida where sequencial_nota_saida = " + saida).asInt(), 0);
  EXPECT_EQ(Scalar("select count(*) from tavro_ven.controle_icmsst_retido where sequencial_nota_saida = " + saida).asInt(), 0);
  // 70 is the entry item's 100 less the 30 this invoice uses. Adding the released 25 to the stored
  // 0 would give 25, so the check tells a recalculated balance from a simple increment.
  EXPECT_EQ(Scalar("select unidades_disponiveis from tavro_ven.controle_icmsst_retido where sequencial_nota_saida = " + saida +
                   " + 900000")
                .asText(),
            "70");
  // The undo is clicked twice, but only the click answered with Yes may call the procedure. The
  // search compares the exact text, including the two spaces after BEGIN.
  int desfeitos = 0;
  for (const std::string& s : Statements())
    desfeitos += s.find("BEGIN  TAVRO_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:seq_romaneio, :sequencial_pedido); END;") !=
                 std::string::npos;
  EXPECT_EQ(desfeitos, 1);
}

TEST_F(FaturamentoNativoTest, AClosedAccountAndOrderRemittanceStopsTheUndo) {
  const std::string saida = NotaSaidaDigitacao();
  // The block is set up from three facts: an order category with the flag set to 1, a closing date
  // on the list, and an acquirer's sales invoice for the same list.
  Exec("insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, exigir_chave_adiquirente_roman) "
       "values (7199, 'Remessa por conta e ordem', 1)");
  Exec("update tavro_ven.pedido set sequencial_categoria_pedido = 7199 where sequencial_pedido = (select sequencial_pedido "
       "from tavro_mat.nota_saida where sequencial_nota_saida = " + saida + ")");
  Exec("update tavro_ven.romaneio set data_fechamento_remessa = sysdate where sequencial_romaneio = 2");
  Exec("insert into tavro_ven.nota_venda_adquirente (id_nota_venda_adquirente, sequencial_romaneio) values (1, 2)");
  Romaneio([&](TF_eDoc_Nativo& f) {
    // P rows are ticked as well as D rows here, and the question about unselected re-deliveries is
    // not among the expected boxes.
    Marcar(f, "DP");
    ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    ui.expectBox("Atenção! Este Romaneio possui Remessa por Conta e Ordem fechada.\rÉ necessário \"desfazer o fechamento\" da "
                 "Remessa por Conta e Ordem desse romaneio para cancelar o faturamento.",
                 mrOk);
    // Unlike the refused cancellations, this stop comes back as a normal return after the box, so
    // the click needs no EXPECT_THROW.
    f.btnDesfazer->Click();
  });
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.nota_saida where sequencial_nota_saida = " + saida).asInt(), 1);
}

// The billing date of the shipping list's invoices stops a cancellation before anything is sent.
TEST_F(FaturamentoNativoTest, TheBillingDateRefusesACancellationFromTheShippingList) {
  // The cases are offsets from the list's own latest date rather than from the clock, so the
  // result does not depend on the day the test runs.
  const std::string hoje = Scalar("select to_char(max(data_saida_entrada), 'dd/mm/yyyy') from tavro_nfe.nota_fiscal "
                                  "where sequencial_romaneio = 2")
                               .asText();
  // A null `situacao` means that no control row is inserted, which is the "not opened" case.
  // `dias` shifts the billing date from the documents' date, and `caixa` is a regular expression,
  // hence the escaped parentheses.
  const struct {
    const char* nome;
    const char* situacao;
    int dias;
    const char* caixa;
  } casos[] = {{"not opened", nullptr, 0, "^Operação não permitida! A Data de Faturamento escolhida não foi aberta! $"},
               {"closed", "F", 0, "^Operação não permitida! A Data de Faturamento escolhida está Fechada! $"},
               {"a day after", "A", 1, "^Operação não permitida! A nota selecionada não pertence a mesma data de faturamento"},
               {"a day before", "A", -1, "^A Data Movimento .* maior que a Data do Faturamento "},
               // Equal dates pass: the selection check comes next (list 2's rows are not authorised).
               {"equal", "A", 0, "^Não é permitido o cancelamento da\\(s\\) nota\\(s\\) "}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case starts from an empty control table, so at most the one row inserted below can
    // decide the outcome.
    Exec("delete from tavro_fis.controle_data_faturamento");
    // Kept as an SQL expression used both for the control row and for the form's date, so the two
    // name the same day. With `dias` = -1 it ends in "+ -1", which is still valid SQL.
    const std::string data = "to_date('" + hoje + "', 'dd/mm/yyyy') + " + std::to_string(c.dias);
    if (c.situacao)
      Exec("insert into tavro_fis.controle_data_faturamento values (2, " + data + ", '" + c.situacao + "')");
    const std::string faturamento = Scalar("select to_char(" + data + ", 'dd/mm/yyyy') from dual").asText();
    Romaneio([&](TF_eDoc_Nativo& f) {
      // The billing date must be set before the click, since the cancellation compares it with the
      // selected documents.
      f.parametroControleDataFaturamento(1, QString::fromStdString(faturamento), 2);
      ui.expectBox(QRegularExpression(QString::fromUtf8(c.caixa)), mrOk);
      EXPECT_THROW(f.btnCancela->Click(), EAbort);
    });
  }
  EXPECT_EQ(Scalar("select count(*) from tavro_nfe.nota_fiscal where sequencial_romaneio = 2 and situacao = 'C'").asInt(), 0);
  // The local situation alone would not show whether a request had gone out, so the fake service's
  // calls are searched for the event service too.
  for (const auto& ch : sefaz->Chamadas()) EXPECT_NE(ch.servico, "NFeRecepcaoEvento4");
}

// The purchase-order entry sets the SIGSIF and guide flags, which refuse the cancellation, and
// clears them when it returns.
TEST_F(FaturamentoNativoTest, ThePurchaseOrderFlagsRefuseTheCancellation) {
  const struct {
    const char* destinatario;
    const char* caixa;
  } casos[] = {{"Cancela Ordem Sigsif", "Data de Abate está fechada na Apuração do Mapa de Abate SIGSIF"},
               {"Cancela Ordem Guia", "possui\\(em\\) Guia\\(s\\) de Recolhimento de ICMS vinculada\\(s\\)"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.destinatario);
    // The two cases use different orders, each found through the recipient name on its document.
    const int ordem = Scalar(std::string("select id_ordem_compra_gado from tavro_nfe.nota_fiscal where nome_dest = '") +
                             c.destinatario + "'")
                          .asInt();
    // Filled in by the script and only compared with null afterwards. It proves that the form
    // opened; without it the expectations inside the script could be skipped unnoticed. The
    // pointer is not followed after the entry returns.
    TF_eDoc_Nativo* gerente = nullptr;
    ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
      auto& f = static_cast<TF_eDoc_Nativo&>(form);
      gerente = &f;
      EXPECT_TRUE(f.TabSheetOrdemCompra->TabVisible());
      EXPECT_EQ(f.Q_OrdemCompra->RecordCount(), 1);
      EXPECT_EQ(f.Q_OrdemCompra->FieldByName("TIPO")->AsString(), "S");
      EXPECT_EQ(f.Q_OrdemCompra->FieldByName("MODELO")->AsString(), "55");
      // The expected text comes from the database function, so the test does not repeat the
      // wording.
      EXPECT_EQ(f.Q_OrdemCompra->FieldByName("MODO")->AsString().toStdString(),
                Scalar("select tavro_nfe.descricao_forma_emissao(1) from dual").asText());
      // Only the user name and the space after it are compared, leaving out the rest of the field.
      EXPECT_EQ(f.Q_OrdemCompra->FieldByName("CRIACAO")->AsString().left(7), "MSOUZA ");
      f.Q_OrdemCompra->Edit();
      f.Q_OrdemCompra->FieldByName("SEL")->SetValue(Variant(1));
      // The tick is posted before the click, so the row is no longer in edit mode when the
      // selection is read.
      f.Q_OrdemCompra->Post();
      ui.expectBox(QRegularExpression(QString::fromUtf8(c.caixa)), mrOk);
      EXPECT_THROW(f.btnCancela->Click(), EAbort);
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarOrdemCompra(ordem);
    ASSERT_NE(gerente, nullptr);
    EXPECT_EQ(Scalar(std::string("select situacao from tavro_nfe.nota_fiscal where nome_dest = '") + c.destinatario + "'").asText(),
              "A");
    QCoreApplication::processEvents();
  }
}

// Two lists undone together: the control of each selected row is decided by that row's own exit
// invoice, also for the row that was not current when the undo started; the list whose order
// sells lots of a stock current account posts its reclassification to the webhook.
TEST_F(FaturamentoNativoTest, EachRowsOwnControlIsReleasedAndTheReclassificationPosted) {
  // The answer has to be in place before the undo, as the post is made while the rows are being
  // processed.
  Webhook("{\"status\":\"OK\",\"message\":\"Reclassificação recebida\"}");
  const std::string lista2 = NotaSaidaDigitacao(), lista7101 = NotaSaidaDe(7101);
  ASSERT_FALSE(lista7101.empty());
  // The control is tied to list 7101 only, the row that is not current. Code that looked at the
  // current row's invoice for every selected row would leave this control in place.
  Controle(lista7101);
  Romaneio(
      [&](TF_eDoc_Nativo& f) {
        Marcar(f, "D");
        f.Q_Romaneio->First();
        // Guards the premise of the test: if the row order changed and list 7101 came first, the
        // checks below would pass without proving anything.
        ASSERT_NE(f.Q_Romaneio->FieldByName("SEQUENCIAL_NOTA_SAIDA")->AsString().toStdString(), lista7101)
            << "the current row is the other list's";
        ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
        ui.expectBox("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?", mrYes);
        ui.expectBox("Processamento Concluído!", mrOk);
        f.btnDesfazer->Click();
      },
      {2, 7101});
  EXPECT_EQ(Existe(lista2) + Existe(lista7101), 0);
  EXPECT_EQ(Scalar("select count(*) from tavro_ven.controle_icmsst_retido where sequencial_nota_saida = " + lista7101).asInt(), 0);
  EXPECT_EQ(Disponivel(), "70");
  const auto posts = Reclassificacoes();
  // Two rows are undone but one post is expected, so the number of posts follows the stock account
  // and not the number of rows.
  ASSERT_EQ(posts.size(), 1u) << "list 2 sells nothing of a stock current account";
  // The body is searched as plain text, so these checks also depend on the JSON having no space
  // after the colons.
  EXPECT_NE(posts[0].corpo.find("\"operacao\":\"delete\""), std::string::npos) << posts[0].corpo;
  EXPECT_NE(posts[0].corpo.find("\"id_integracao\":7101"), std::string::npos) << posts[0].corpo;
}

// The release runs in the row's transaction: when it fails, the row's undone billing is rolled
// back with it and the run ends with the error.
TEST_F(FaturamentoNativoTest, AFailedControlReleaseRollsTheRowBack) {
  const std::string saida = NotaSaidaDigitacao();
  Controle(saida);
  // The other invoice's control row cannot take what is given back.
  Exec("alter table tavro_ven.controle_icmsst_retido drop column unidades_disponiveis");
  Romaneio([&](TF_eDoc_Nativo& f) {
    Marcar(f, "D");
    ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    ui.expectBox("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?", mrYes);
    // The handler is called directly, and the exception must come out of it instead of being
    // swallowed inside the run.
    EXPECT_THROW(f.btnDesfazerClick(nullptr), Exception);
    EXPECT_TRUE(f.btnDesfazer->Enabled());
    EXPECT_EQ(f.Q_Romaneio->FieldByName("SEL")->AsInteger(), 1) << "the selection ticked again";
  });
  EXPECT_EQ(Existe(saida), 1) << "the undone billing came back";
  // The invoice and its control row must both survive; either one missing would mean that the row
  // was only partly rolled back.
  EXPECT_EQ(Scalar("select count(*) from tavro_ven.controle_icmsst_retido where sequencial_nota_saida = " + saida).asInt(), 1);
}

// A webhook that refuses: that row rolled back, the run ended with the service's text; the row
// before it stays undone.
TEST_F(FaturamentoNativoTest, AWebhookFailureRollsItsRowBackAndKeepsTheRowsBefore) {
  // The HTTP status stays at the default 200, so the failure is told only by the "status" field in
  // the body.
  Webhook("{\"status\":\"ERRO\",\"message\":\"Lote bloqueado no estoque\"}");
  const std::string lista2 = NotaSaidaDigitacao(), lista7101 = NotaSaidaDe(7101);
  Romaneio(
      [&](TF_eDoc_Nativo& f) {
        Marcar(f, "D");
        ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
        ui.expectBox("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?", mrYes);
        // A try block is used instead of EXPECT_THROW because the message is compared too: a fixed
        // prefix, a carriage return and the service's own "message" text.
        try {
          f.btnDesfazerClick(nullptr);
          ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), "Erro ao comunicar com o WebHooks \rLote bloqueado no estoque");
        }
        EXPECT_TRUE(f.btnDesfazer->Enabled());
      },
      {2, 7101});
  // List 2's row is processed first and is finished before list 7101 fails, so the later rollback
  // does not reach it.
  EXPECT_EQ(Existe(lista2), 0) << "the row before stays undone";
  EXPECT_EQ(Existe(lista7101), 1);
  // Exactly one request also shows that the refused post was not repeated.
  EXPECT_EQ(Reclassificacoes().size(), 1u);
}

// A closed account-and-order remittance on the second list stops there; the first list's row
// stays undone.
TEST_F(FaturamentoNativoTest, AClosedRemittanceStopsAtItsListAndTheRowsBeforeStayUndone) {
  // An accepting answer is needed because undoing list 7101 posts a reclassification; a refusal
  // would end the run before it reached list 7102.
  Webhook("{\"status\":\"OK\",\"message\":\"ok\"}");
  const std::string aberta = NotaSaidaDe(7101), fechada = NotaSaidaDe(7102);
  Romaneio(
      [&](TF_eDoc_Nativo& f) {
        Marcar(f, "D");
        ui.expectBox("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
        ui.expectBox("Atenção! Este Romaneio possui Remessa por Conta e Ordem fechada.\rÉ necessário \"desfazer o fechamento\" "
                     "da Remessa por Conta e Ordem desse romaneio para cancelar o faturamento.",
                     mrOk);
        // The click returns normally after the box, with no completion message expected, although
        // one of the two rows has already been undone.
        f.btnDesfazer->Click();
        EXPECT_TRUE(f.btnDesfazer->Enabled());
      },
      {7101, 7102});
  EXPECT_EQ(Existe(aberta), 0);
  EXPECT_EQ(Existe(fechada), 1);
}

}  // namespace
