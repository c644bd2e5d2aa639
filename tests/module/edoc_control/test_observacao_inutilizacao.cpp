// The observations editor and the number voiding as the document-server manager opens them:
// the demo's purchase order and NF-e of the "M" company, against the scripted server.

#include <QCoreApplication>

#include <set>

#include <gtest/gtest.h>

#include "module/edoc_control/U_Inutilizacao_CTe.h"
#include "module/edoc_control/U_Inutilizacao_eDoc.h"
#include "module/edoc_control/U_eDocObservacao.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;
using ui::testing::ModalScript;

// The boxes are matched against this text as a whole, including the \r before the question, so it
// has to stay identical to the string the program shows. It is UTF-8 in a plain char pointer,
// hence the QString::fromUtf8 at each use.
const char* kMaisDeUma =
    "Atenção! Existe mais de uma NFe selecionada. Esta observação será aplicada em todas NFe´s selecionadas.\rCofirma a "
    "operação?";

// Each test drives real modal forms from inside. A handler is queued in ModalScript under a form's
// name, then the call that shows the form runs it. Handlers nest: the one for F_eDoc queues the
// next dialog's handler and only then clicks the button that opens it. What the dialogs did is
// judged afterwards from the database, the boxes recorded by `ui` and the requests recorded by
// `servidor`.
class DialogosEdocTest : public entrytest::ModuleTest {
protected:
  // Prepares company 1 on the demo data, points its parameters at the port of `servidor`, and then
  // builds `ordem`. The port can be read here because the member was constructed before SetUp
  // runs.
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa = 1");
    Sync();
    ui::SetBoxService(&ui.script());
    // Canned replies for the operating mode and the certificate's expiry. The expiry lies far
    // ahead, so it does not come due during a run.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    // The demo order holds one NF-e with its incoming invoice; a second one joins it, the
    // company's romaneio NF-e in typing with an incoming invoice that has no NF-e yet.
    const std::string segunda =
        Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and numero_documento = 7001")
            .asText();
    // Sets the order and clears the romaneio in one update, so the invoice belongs to purchase
    // order 1 alone and no longer counts among a romaneio's NF-e.
    Exec("update tavro_nfe.nota_fiscal set id_ordem_compra_gado = 1, sequencial_romaneio = null where id_nota_fiscal = " +
         segunda);
    // Only an incoming invoice without an NF-e is taken, so the link the demo order's first NF-e
    // already has stays intact. If none were free, min() would give null, the update would touch
    // no row, and `ordem` would come out too short for the size checks in the tests.
    Exec("update tavro_mat.nota_entrada set id_nota_fiscal = " + segunda + " where sequencial_nota_entrada = (select "
         "min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_empresa = 1 and id_nota_fiscal is null)");
    // The demo order's NF-e that have their incoming invoice.
    auto cur = db->query("select n.id_nota_fiscal from tavro_nfe.nota_fiscal n where n.id_ordem_compra_gado = 1 and exists "
                         "(select 1 from tavro_mat.nota_entrada ne where ne.id_nota_fiscal = n.id_nota_fiscal) "
                         "order by n.id_nota_fiscal");
    while (cur->next()) ordem.push_back(int(cur->value(0).asInt()));
  }
  // The global form is deleted before the base class tears down, while what the base set up is
  // still there. Deleting a null pointer does nothing, so tests that never open the form pass
  // through here too.
  void TearDown() override {
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  // Sets the status directly in the table, past the program's own rules. The tests use "D" for an
  // invoice in typing, "A" for an authorised one and "C" for a cancelled one.
  void Estado(int id, const std::string& s) {
    Exec("update tavro_nfe.nota_fiscal set situacao = '" + s + "' where id_nota_fiscal = " + std::to_string(id));
  }
  // max() makes the query give one row even when nothing matches, so a missing incoming invoice
  // and a null text both read as "<null>", distinct from any text the tests type.
  std::string Observacao(int id) {
    const auto v = Scalar("select max(observacoes_adicionais) from tavro_mat.nota_entrada where id_nota_fiscal = " +
                          std::to_string(id));
    return v.isNull() ? std::string("<null>") : v.asText();
  }
  // Writes SEL on each row of the order's page, not just on the wanted ones, so ticks the page set
  // by itself are cleared. The cursor is left past the last row.
  static void Marcar(TF_eDoc& f, const std::set<int>& ids) {
    for (f.Q_OrdemCompra->First(); !f.Q_OrdemCompra->Eof(); f.Q_OrdemCompra->Next()) {
      f.Q_OrdemCompra->Edit();
      // count() on a set is 1 or 0, which is exactly the value of the tick: with ids {a, b}, a
      // third row gets 0.
      f.Q_OrdemCompra->FieldByName("SEL")->SetAsInteger(ids.count(f.Q_OrdemCompra->FieldByName("ID_NOTA_FISCAL")->AsInteger()));
      f.Q_OrdemCompra->Post();
    }
  }
  // The demo order's page with `marcadas` ticked; "Observações" opens the editor, where `editor` acts.
  void Observacoes(const std::set<int>& marcadas, std::function<TModalResult(TForm&)> editor) {
    // The editor's handler is queued just before the click, since the click opens the editor
    // modally. An empty `editor` queues nothing and stands for the case where the program refuses
    // before opening it. A failing ASSERT here leaves only this lambda, and the page still closes
    // with mrOk.
    Ordem([&](TF_eDoc& f) {
      Marcar(f, marcadas);
      ASSERT_TRUE(f.btnObservacoesCompraGado->Visible());
      if (editor) ModalScript::push("F_eDocObservacao", editor);
      ui::testing::click(*f.btnObservacoesCompraGado);
    });
  }
  // The demo order's page; `passo` acts while it shows.
  void Ordem(std::function<void(TF_eDoc&)> passo) {
    // Queued before gerenciarOrdemCompra, because that call shows the form and runs the handler
    // before it returns. `passo` is captured by value, so the handler keeps its own copy.
    ModalScript::push("F_eDoc", [passo](TForm& f) {
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 1)->gerenciarOrdemCompra(1);
  }
  // Like Ordem, but for a single NF-e. The identifier is set on the manager before gerenciarNFe,
  // so it is in place when the page opens.
  TNFe Gerencia(int id, std::function<void(TF_eDoc&)> passo) {
    ModalScript::push("F_eDoc", [passo](TForm& f) {
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 1);
    g->fncSetIdentificador("Ex_F_Nota_Entrada_Novo");
    return g->gerenciarNFe(id);
  }
  static void Png(TForm& f, const char* nome) { EXPECT_FALSE(ui::testing::picture(f, nome).isNull()); }

  // NF-e ids of purchase order 1 that have an incoming invoice, in ascending order. The tests
  // index the first two and therefore assert the size first.
  std::vector<int> ordem;
  FakeEdocServer servidor;
  ui::testing::ScriptedUi ui;
};

// ---------------------------------------------------------------- observations

TEST_F(DialogosEdocTest, ObservationsOfTheTickedInvoicesAreWrittenTogetherOnlyWhenConfirmed) {
  ASSERT_GE(ordem.size(), 2u);
  const int a = ordem[0], b = ordem[1];
  // The "no" case has to come first. After "yes" both invoices would already hold the typed text,
  // and a wrongful write under "no" would go unnoticed. A null `esperado` means the text must stay
  // as it was.
  const struct {
    const char* nome;
    int resposta;
    const char* esperado;  // both invoices' text afterwards
  } casos[] = {{"nao", mrNo, nullptr}, {"sim", mrYes, "Gado pesado na fazenda, lote 12"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Statuses are set afresh for each case: everything authorised, then only the two ticked
    // invoices back in typing, so that no other invoice of the order is open to editing.
    for (int id : ordem) Estado(id, "A");
    Estado(a, "D");
    Estado(b, "D");
    // Read from the first invoice only, yet in the "no" case it is also what the second must hold.
    // The check therefore relies on both starting with the same text.
    const std::string antes = Observacao(a);
    ui.expectBox(QString::fromUtf8(kMaisDeUma), c.resposta);
    Observacoes({a, b}, [&](TForm& f) {
      auto& o = static_cast<TF_eDocObservacao&>(f);
      EXPECT_FALSE(o.DBMemo1->ReadOnly());
      // Cleared first so that the result is exactly the typed text, even when the editor loaded a
      // stored observation.
      o.DBMemo1->Lines()->Clear();
      ui::testing::typeInto(*o.DBMemo1, "Gado pesado na fazenda, lote 12");
      if (c.resposta == mrYes) Png(f, "observacoes-editavel");
      o.B_Grava->Click();
      return mrNone;
    });
    const std::string esperado = c.esperado ? c.esperado : antes;
    EXPECT_EQ(Observacao(a), esperado);
    EXPECT_EQ(Observacao(b), esperado);
  }
  // The question is a warning titled "Atenção", No by default.
  bool achou = false;
  // There is no break, so the question of both cases is checked. `achou` catches the opposite
  // situation, where no recorded box matches and the loop would pass without checking anything.
  for (const auto& r : ui.script().boxes())
    if (r.box.text == QString::fromUtf8(kMaisDeUma)) {
      achou = true;
      EXPECT_EQ(r.box.caption, QStringLiteral("Atenção"));
      // defaultButton is looked up in the button list to get the result it stands for, which must
      // be No, so that a careless Enter does not overwrite several invoices.
      EXPECT_EQ(r.box.buttons.value(r.box.defaultButton), mrNo);
    }
  EXPECT_TRUE(achou);
}

// Two outcomes for a single ticked invoice. Authorised: one box and no editor, hence the empty
// handler. Cancelled: the editor opens read-only, and clicking save must still leave the stored
// text unchanged. With one invoice the question about several is not expected.
TEST_F(DialogosEdocTest, ObservationsRefuseAnAuthorisedInvoiceAndShowACancelledOneReadOnly) {
  ASSERT_GE(ordem.size(), 2u);
  for (int id : ordem) Estado(id, "A");
  ui.expectBox("Somente é permitido alterar observações de notas fiscais em digitaçao!", mrOk);
  Observacoes({ordem[0]}, {});
  Estado(ordem[0], "C");
  const std::string antes = Observacao(ordem[0]);
  Observacoes({ordem[0]}, [&](TForm& f) {
    auto& o = static_cast<TF_eDocObservacao&>(f);
    EXPECT_TRUE(o.DBMemo1->ReadOnly());
    Png(f, "observacoes-somente-leitura");
    o.B_Grava->Click();
    return mrNone;
  });
  EXPECT_EQ(Observacao(ordem[0]), antes);
}

// Proves that the two updates form one unit. The first statement is let through and the second
// throws, so the first invoice keeps its old text only if its update is rolled back.
TEST_F(DialogosEdocTest, AFailureAtTheSecondUpdateLeavesNeitherInvoiceWritten) {
  ASSERT_GE(ordem.size(), 2u);
  for (int id : ordem) Estado(id, "A");
  Estado(ordem[0], "D");
  Estado(ordem[1], "D");
  const std::string a = Observacao(ordem[0]), b = Observacao(ordem[1]);
  int vistos = 0;
  ui.expectBox(QString::fromUtf8(kMaisDeUma), mrYes);
  // Only the start of the message and the simulated error's text are fixed; whatever lies between
  // them may vary.
  ui.expectBox(QRegularExpression(QStringLiteral("^Problemas ao gravar Observações!\r.*falha simulada")), mrOk);
  Observacoes({ordem[0], ordem[1]}, [&](TForm& f) {
    auto& o = static_cast<TF_eDocObservacao&>(f);
    o.DBMemo1->Lines()->Clear();
    ui::testing::typeInto(*o.DBMemo1, "Texto que nao fica");
    // Installed after the typing and removed right after the click, so only the statements of the
    // save can be hit. It refers to `vistos` in the test's body, another reason not to leave it
    // installed.
    db->setFaultHook([&](const std::string& sql, int64_t) {
      // The increment stands last in the condition, so only blocks that write the observations are
      // counted. The first matching block makes it 1 and runs; the second makes it 2 and throws.
      if (sql.rfind("BEGIN", 0) == 0 && sql.find("OBSERVACOES_ADICIONAIS = :") != std::string::npos && ++vistos == 2)
        throw sqlengine::Error(20999, "falha simulada");
    });
    o.B_Grava->Click();
    db->setFaultHook({});
    return mrNone;
  });
  // Exactly two: the first update was really reached, and none was tried after the failure.
  EXPECT_EQ(vistos, 2);
  EXPECT_EQ(Observacao(ordem[0]), a);
  EXPECT_EQ(Observacao(ordem[1]), b);
}

// The romaneio page writes the outgoing invoices' body observations: the demo romaneio's three
// NF-e, two of them back in typing and so ticked, the third authorised and left alone.
TEST_F(DialogosEdocTest, RomaneioObservationsGoToTheOutgoingInvoicesBody) {
  const std::string romaneio =
      Scalar("select sequencial_romaneio from tavro_ven.romaneio where descricao = 'Carga exportação XML'").asText();
  // Checked before use, since the value is put into the SQL below and parsed by std::stoi, which
  // throws on an empty string.
  ASSERT_FALSE(romaneio.empty());
  std::vector<int> nfe;
  auto cur = db->query("select id_nota_fiscal from tavro_nfe.nota_fiscal where sequencial_romaneio = " + romaneio +
                       " order by numero_documento");
  while (cur->next()) nfe.push_back(int(cur->value(0).asInt()));
  // Guards the fixed indexes below. Ordering by document number settles which NF-e is the third
  // one, the one that must stay untouched.
  ASSERT_EQ(nfe.size(), 3u);
  Estado(nfe[0], "D");
  Estado(nfe[1], "D");
  // The counterpart of Observacao for outgoing invoices: it reads observacoes_corpo from
  // nota_saida, with the same "<null>" for a missing row or a null text.
  auto corpo = [&](int id) {
    const auto v = Scalar("select max(observacoes_corpo) from tavro_mat.nota_saida where id_nota_fiscal = " + std::to_string(id));
    return v.isNull() ? std::string("<null>") : v.asText();
  };
  const std::string terceira = corpo(nfe[2]);
  // gerenciarRomaneio takes no argument, so the romaneio's id is handed over in the list under key
  // 14. Clearing it first drops ids left there earlier, which would otherwise be added to this
  // one.
  LimpaClausulaIn(14);
  InsereClausulaIn(14, std::stoi(romaneio));
  ui.expectBox(QString::fromUtf8(kMaisDeUma), mrYes);
  ModalScript::push("F_eDoc", [&](TForm& form) {
    auto& f = static_cast<TF_eDoc&>(form);
    EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetRomaneio);
    EXPECT_TRUE(f.btnObservacoesRomaneio->Visible());
    EXPECT_FALSE(f.btnObservacoesCompraGado->Visible());
    // Marcar is not called here: the test relies on the ticks the page itself gives to the
    // invoices in typing.
    ModalScript::push("F_eDocObservacao", [&](TForm& e) {
      auto& o = static_cast<TF_eDocObservacao&>(e);
      EXPECT_FALSE(o.DBMemo1->ReadOnly());
      o.DBMemo1->Lines()->Clear();
      ui::testing::typeInto(*o.DBMemo1, "Entregar na doca 3 antes das 6h");
      o.B_Grava->Click();
      return mrNone;
    });
    ui::testing::click(*f.btnObservacoesRomaneio);
    return mrOk;
  });
  CriarGerenciadorEdoc(0, 1)->gerenciarRomaneio();
  EXPECT_EQ(corpo(nfe[0]), "Entregar na doca 3 antes das 6h");
  EXPECT_EQ(corpo(nfe[1]), "Entregar na doca 3 antes das 6h");
  EXPECT_EQ(corpo(nfe[2]), terceira);
  // The text must not have landed in the incoming invoices' field, which is where the purchase
  // order's page writes it.
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.nota_entrada where observacoes_adicionais = 'Entregar na doca 3 antes das 6h'")
                .asInt(),
            0);
}

// ---------------------------------------------------------------- voiding

// Types the range and the motive into the dialog as the user does.
void Preenche(TF_Inutilizacao_eDoc& d, const QString& serie, const QString& ini, const QString& fin, const QString& motivo) {
  // An empty argument leaves its field unvisited, which is how the tests get a missing series or
  // limit. Tab after each text makes the field lose focus, so its exit handling runs as it would
  // for a user. The first pair is spelled out to fix the type of the list.
  for (auto [e, t] : {std::pair{d.edtSerie, serie}, {d.edtFaixaInicial, ini}, {d.edtFaixaFinal, fin}, {d.edtMotivo, motivo}})
    if (!t.isEmpty()) {
      ui::testing::typeInto(*e, t);
      ui::testing::pressKey(*e, Qt::Key_Tab);
    }
}

// The book answers the voiding as the server lays it out, so the box shows its text.
TEST_F(DialogosEdocTest, TheServersBookVoidingAnswerShowsItsText) {
  // No answer is scripted for the voiding address in this test; the fake server's book composes it
  // from the posted range, which is why 7111 and 7112 come back in the expected box.
  servidor.Livro(true);
  const int nfe = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and situacao = 'A'").asInt());
  ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
  ui.expectBox("Faixa 7111 a 7112 inutilizada", mrOk);
  Gerencia(nfe, [&](TF_eDoc& f) {
    ModalScript::push("F_Inutilizacao_eDoc", [&](TForm& tela) {
      auto& d = static_cast<TF_Inutilizacao_eDoc&>(tela);
      Preenche(d, "1", "7111", "7112", QStringLiteral("Numeracao pulada por erro"));
      ui::testing::click(*d.B_Grava);
      return mrOk;
    });
    ui::testing::click(*f.btnInutiliza);
  });
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 1 and numero_inicial = 7111 and "
                   "numero_protocolo is not null")
                .asInt(),
            1);
}

TEST_F(DialogosEdocTest, VoidingARangeAtTheServerStoresItWithItsProtocolAndListsIt) {
  const int nfe = int(Scalar("select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where codigo_empresa = 1 and situacao = 'A'").asInt());
  // The answer has three parts cut at '|': protocol, code and text. The box shows only what
  // follows the comma in the text, "Faixa 7101 a 7103 inutilizada", while the first part is stored
  // as the protocol.
  servidor.Responder("POST", "/ManagerAPIWeb/nfe/inutiliza",
                     {"150260000009999|102|Inutilizacao de numero homologado, Faixa 7101 a 7103 inutilizada"});
  const std::string motivo = "Numeracao pulada por erro";
  // Filled inside the dialog's handler and checked after the page closes; had the dialog not
  // opened, it would still be 0 and the later check would fail.
  int listadas = 0;
  ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
  ui.expectBox("Faixa 7101 a 7103 inutilizada", mrOk);
  Gerencia(nfe, [&](TF_eDoc& f) {
    ModalScript::push("F_Inutilizacao_eDoc", [&](TForm& tela) {
      auto& d = static_cast<TF_Inutilizacao_eDoc&>(tela);
      listadas = d.Q_Inutilizacoes->RecordCount();
      Preenche(d, "1", "7101", "7103", QString::fromStdString(motivo));
      ui::testing::click(*d.B_Grava);
      // The list is refreshed while the dialog stays open, and its current row is the new range,
      // so the protocol can be read without searching for it.
      EXPECT_EQ(d.Q_Inutilizacoes->RecordCount(), listadas + 1);
      EXPECT_EQ(d.Q_Inutilizacoes->FieldByName("NUMERO_PROTOCOLO")->AsString(), "150260000009999");
      Png(tela, "inutilizacao-nfe-faixas");
      return mrOk;
    });
    ui::testing::click(*f.btnInutiliza);
  });
  EXPECT_GE(listadas, 2);  // the demo's ranges of the company
  std::vector<tavrotest::PedidoRecebido> pedidos;
  // The server records every request, including those for mode and certificate, so the voiding is
  // picked out by its path before counting.
  for (const auto& p : servidor.Pedidos())
    if (p.caminho == "/ManagerAPIWeb/nfe/inutiliza") pedidos.push_back(p);
  ASSERT_EQ(pedidos.size(), 1u);
  std::vector<std::string> nomes;
  for (const auto& [n, v] : pedidos[0].campos) nomes.push_back(n);
  // Fixes the names and also their order. The numeric indexes below depend on it: 1 is CNPJ, 2 is
  // Ano, 6 is Justificativa.
  EXPECT_EQ(nomes, (std::vector<std::string>{"Grupo", "CNPJ", "Ano", "Serie", "NFIni", "NFFin", "Justificativa"}));
  EXPECT_EQ(pedidos[0].campos[0].second, "TAVRO");
  EXPECT_EQ(pedidos[0].campos[3].second, "1");
  EXPECT_EQ(pedidos[0].campos[6].second, motivo);
  const std::string cnpj = Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 1").asText();
  EXPECT_EQ(pedidos[0].campos[1].second, cnpj);
  // The year is sent with two digits. The expectation comes from the database clock, so the test
  // does not age.
  EXPECT_EQ(pedidos[0].campos[2].second, Scalar("select to_char(sysdate, 'YY') from dual").asText());
  EXPECT_NE(pedidos[0].cookie.find("ManagerAPIWeb=cnpj=" + cnpj + "&grupo=TAVRO&usuario=tavro&senha=demo-edoc;"), std::string::npos)
      << pedidos[0].cookie;
  EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe where codigo_empresa = 1 and numero_inicial = 7101 and "
                   "numero_final = 7103 and numero_protocolo = '150260000009999' and serie = '1' and indicador_operacao = 1 "
                   "and usuario_criacao is not null and data_criacao is not null")
                .asInt(),
            1);
}

TEST_F(DialogosEdocTest, VoidingRefusesTheFieldsAndTheServerAnswersItDoesNotAccept) {
  const std::string aceita = "150260000000777|102|Inutilizacao de numero homologado, Faixa inutilizada";
  // The reasons of 14 and 15 characters mark the limit: 14 is refused and 15 accepted. The
  // accepted case also voids 10 to 10, showing that equal limits are valid and only a first number
  // above the last is refused. In the last three cases the server answers but nothing may be
  // stored, and the box shows what follows the second comma, leading space included.
  const struct {
    const char* nome;
    const char* serie;
    const char* ini;
    const char* fin;
    const char* motivo;
    const char* resposta;  // nullptr: nothing is posted
    const char* caixa;     // the box after the question (a regular expression)
    bool grava;
  } casos[] = {
      {"sem faixa inicial", "1", "", "10", "Motivo com quinze", nullptr, "^O Campo faixa inicial deve ser preenchido!$", false},
      {"sem faixa final", "1", "10", "", "Motivo com quinze", nullptr, "^O Campo faixa final deve ser preenchido!$", false},
      {"sem serie", "", "10", "12", "Motivo com quinze", nullptr, "^O Campo Série deve ser preenchido!$", false},
      {"invertida", "1", "12", "10", "Motivo com quinze", nullptr,
       "^O campo faixa inicial não pode ser maior que o campo faixa final!$", false},
      {"motivo de 14", "1", "10", "12", "Motivo de cato", nullptr,
       "^O Campo motivo deve ser preenchido e ter mais de 15 caracteres!$", false},
      {"motivo de 15 e numero unico", "1", "10", "10", "Motivo com 15 c", aceita.c_str(), "^Faixa inutilizada$", true},
      {"102 com EXCEPTION", "1", "20", "21", "Motivo com quinze", "EXCEPTION,ManagerException,|102| falhou no servidor",
       "^Problemas ao inutilizar faixa de numeração!\r\\|102\\| falhou no servidor$", false},
      {"102 com REJEICAO", "1", "20", "21", "Motivo com quinze", "999|102|Rejeicao, 241, Um numero da faixa ja foi utilizado",
       "^Problemas ao inutilizar faixa de numeração!\r Um numero da faixa ja foi utilizado$", false},
      {"sem 102", "1", "20", "21", "Motivo com quinze", "999|563|Duplicidade, de pedido, de inutilizacao",
       "^Problemas ao inutilizar faixa de numeração!\r de inutilizacao$", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // With no answer given, the one from an earlier case stays in place; the request count below
    // shows that it was not asked for.
    if (c.resposta) servidor.Responder("POST", "/ManagerAPIWeb/nfe/inutiliza", {c.resposta});
    const auto antes = Scalar("select count(*) from tavro_mat.inutilizacao_nfe").asInt();
    // Counts requests of all kinds, so the check after the dialog also shows that it sends nothing
    // besides the voiding itself.
    const size_t postados = servidor.Pedidos().size();
    TF_Inutilizacao_eDoc d;
    d.setarTipoInutilizacao(0);
    ModalScript::push("F_Inutilizacao_eDoc", [&](TForm&) {
      Preenche(d, c.serie, c.ini, c.fin, c.motivo);
      ui::testing::click(*d.B_Grava);
      return mrOk;
    });
    // Expected in the cases with a bad field too: the question comes before the fields are
    // checked.
    ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
    ui.expectBox(QRegularExpression(QString::fromUtf8(c.caixa)), mrOk);
    d.ShowModal();
    EXPECT_EQ(Scalar("select count(*) from tavro_mat.inutilizacao_nfe").asInt(), antes + (c.grava ? 1 : 0));
    EXPECT_EQ(servidor.Pedidos().size(), postados + (c.resposta ? 1 : 0));
  }
}

TEST_F(DialogosEdocTest, AnswerReadersCutTheProtocolAndTheText) {
  using inutilizacao::LerResposta;
  // Outer blanks are dropped and the text starts after the comma; without a comma the third part
  // is returned whole. The flag is false for answers cut at '|' and true for those cut at ';'. An
  // empty answer gives an empty protocol.
  EXPECT_EQ(LerResposta(" 150|102|Homologado, Faixa 1 a 2 ", false).protocolo, QStringLiteral("150"));
  EXPECT_EQ(LerResposta(" 150|102|Homologado, Faixa 1 a 2 ", false).retorno, QStringLiteral("Faixa 1 a 2"));
  EXPECT_EQ(LerResposta("151;102;Inutilizacao homologada", true).protocolo, QStringLiteral("151"));
  EXPECT_EQ(LerResposta("151;102;Inutilizacao homologada", true).retorno, QStringLiteral("Inutilizacao homologada"));
  EXPECT_EQ(LerResposta("", false).protocolo, QString());
  // An answer is refused when 102 is missing, and also when 102 is there together with a rejection
  // word, in whatever case: "rejeicao" here, "Rejeicao" in the table above.
  EXPECT_TRUE(inutilizacao::Recusada(QStringLiteral("1|101|x")));
  EXPECT_TRUE(inutilizacao::Recusada(QStringLiteral("1|102|rejeicao")));
  EXPECT_FALSE(inutilizacao::Recusada(QStringLiteral("1|102|ok")));
  EXPECT_EQ(inutilizacao::TextoRecusa(QStringLiteral("sem virgula")), QStringLiteral("sem virgula"));
}

// ---------------------------------------------------------------- CT-e voiding

TEST_F(DialogosEdocTest, CteVoidingTakesTheCompanysOwnCarrierAndRefusesWhatItCannotSend) {
  const std::string cnpj = Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 1").asText();
  // This text has no comma, so the box expected below shows it complete.
  servidor.Responder("POST", "/ManagerAPIWeb/cte/inutiliza", {"135260000000555|102|Inutilizacao de numero homologado"});
  // Default issuer: the company's own carrier, and the voiding goes through.
  {
    TF_Inutilizacao_CTe d;
    ModalScript::push("F_Inutilizacao_CTe", [&](TForm& f) {
      EXPECT_FALSE(d.edtEmitente->Text().isEmpty());
      EXPECT_FALSE(d.lblNomeEmitente->Caption().isEmpty());
      for (auto [e, t] : {std::pair{d.edtSerie, "2"}, {d.edtFaixaInicial, "40"}, {d.edtFaixaFinal, "41"},
                          {d.edtMotivo, "CT-e pulado na emissao"}}) {
        ui::testing::typeInto(*e, QString::fromUtf8(t));
        ui::testing::pressKey(*e, Qt::Key_Tab);
      }
      ui::testing::click(*d.B_Grava);
      // One row after saving means the list was empty before. The cleared series field shows that
      // the dialog is ready for another range.
      EXPECT_EQ(d.Q_Inutilizacoes->RecordCount(), 1);
      EXPECT_TRUE(d.edtSerie->Text().isEmpty());
      Png(f, "inutilizacao-cte-faixas");
      return mrOk;
    });
    ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
    ui.expectBox("Inutilizacao de numero homologado", mrOk);
    d.ShowModal();
    EXPECT_EQ(Scalar("select count(*) from tavro_fis.cte_inutilizacao where numero_protocolo = '135260000000555' and "
                     "codigo_empresa = 1 and numero_inicial = 40 and id_entidade_emit = (select id_entidade from "
                     "tavro_fis.empresa where codigo_empresa = 1)")
                  .asInt(),
              1);
    // back() on an empty list is undefined, so this has to stop the test first. The voiding is the
    // last request sent, hence back().
    ASSERT_FALSE(servidor.Pedidos().empty());
    const auto p = servidor.Pedidos().back();
    std::vector<std::string> nomes;
    for (const auto& [n, v] : p.campos) nomes.push_back(n);
    // The field set differs from the NF-e's: no Grupo, cnpj in lower case, and a closing `arquivo`
    // that repeats the range as CTIni and CTFin lines ending in CRLF.
    EXPECT_EQ(nomes, (std::vector<std::string>{"Ano", "cnpj", "Serie", "CTIni", "CTFin", "Justificativa", "arquivo"}));
    EXPECT_EQ(p.campos[1].second, cnpj);
    EXPECT_NE(p.campos[6].second.find("CTIni=40\r\nCTFin=41\r\n"), std::string::npos);
  }
  const auto postados = servidor.Pedidos().size();
  // The cases build on each other and must keep this order: the first switches the carrier's flag
  // off, the second restores it and moves the parameters to company 91, the third brings them back
  // to company 1 with mensageiro 'N'.
  const struct {
    const char* nome;
    std::function<void()> prepara;
    std::vector<const char*> caixas;
  } casos[] = {
      {"sem emitente",
       [&] { Exec("update tavro_ven.transportadora set gerar_conhecimento_transporte = 0 where id_entidade = (select "
                  "id_entidade from tavro_fis.empresa where codigo_empresa = 1)"); },
       {"^O Emitente deve ser preenchido!$"}},
      {"sem parametros",
       [&] {
         // Restores the flag first, so the refusal comes from the missing parameters and not from
         // the missing issuer again.
         Exec("update tavro_ven.transportadora set gerar_conhecimento_transporte = 1 where id_entidade = (select "
              "id_entidade from tavro_fis.empresa where codigo_empresa = 1)");
         Exec("update tavro_nfe.parametros set codigo_empresa = 91 where codigo_empresa = 1");
       },
       {"^Parâmetros não cadastrados para empresa 1! Por Favor verifique!$", "^Problemas ao inutilizar faixa de numeração!\r"}},
      {"empresa sem M",
       [&] { Exec("update tavro_nfe.parametros set codigo_empresa = 1, mensageiro = 'N' where codigo_empresa = 91"); },
       {"^A partir de 24/04/2023 .* Norma Técnica 2023.001$", "^Problemas ao inutilizar faixa de numeração!\r"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Runs before the dialog is created, because the default issuer is already filled in when it
    // shows.
    c.prepara();
    const auto antes = Scalar("select count(*) from tavro_fis.cte_inutilizacao").asInt();
    TF_Inutilizacao_CTe d;
    ModalScript::push("F_Inutilizacao_CTe", [&](TForm&) {
      for (auto [e, t] : {std::pair{d.edtSerie, "2"}, {d.edtFaixaInicial, "50"}, {d.edtFaixaFinal, "51"},
                          {d.edtMotivo, "CT-e pulado na emissao"}}) {
        ui::testing::typeInto(*e, QString::fromUtf8(t));
        ui::testing::pressKey(*e, Qt::Key_Tab);
      }
      ui::testing::click(*d.B_Grava);
      return mrOk;
    });
    ui.expectBox("Deseja realmente Inutilizar essa faixa de numeração?", mrYes);
    for (const char* cx : c.caixas) ui.expectBox(QRegularExpression(QString::fromUtf8(cx)), mrOk);
    d.ShowModal();
    EXPECT_EQ(Scalar("select count(*) from tavro_fis.cte_inutilizacao").asInt(), antes);
  }
  // Checked once for all three cases: the count taken after the successful voiding has not moved,
  // so none of the refusals reached the server.
  EXPECT_EQ(servidor.Pedidos().size(), postados);
}

}  // namespace
