// The due dates of an invoice driven from its header as a user does: a new title filled from
// the invoice (number, supplier or client, dates, value), the automatic store with its cost
// row from a delivered order, change and delete through the payable screens with their rights
// and guards, and the unlink of advance and contract titles.
#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe.h"
#include "module/payables/U_Titulo_Pagar_GeraTitulo.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using ui::testing::ModalScript;

// Works the due-date tab of an invoice as a user would and checks in the tables what its add,
// change and delete buttons did. Each test prepares rows by SQL, then NoCabecalho rebuilds the
// browse, opens the invoice `nota` and runs the test's step inside the modal header. The payable
// detail and the message boxes open within that step, so their handlers and expected answers must
// be queued before the click that raises them. Results are read back through Scalar and Linha.
class VencimentoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    Sync();
    db->setLogging(false);
    ui::SetBoxService(&ui.script());
    // The demo's invoice with the delivered orders and the advance, contract and approved titles.
    nota = int(Scalar("select min(sequencial_nota_entrada) from tavro_fin.titulo_pagar where numero_titulo = 'ADT-1'").asInt());
    // The invoice in the browse's period, with complement 5.
    Exec("update tavro_mat.nota_entrada set data_entrada = to_date('15/01/2026', 'dd/mm/yyyy'), data_emissao = to_date('14/01/2026', 'dd/mm/yyyy'), data_livro = to_date('15/01/2026', 'dd/mm/yyyy'), "
         "numero_complemento = '5' where sequencial_nota_entrada = " + std::to_string(nota));
  }
  void TearDown() override {
    // The header goes before the browse because its MainTable points at a query the browse owns.
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    ModuleTest::TearDown();
  }

  // Starts with a space and fits both nota_entrada and titulo_pagar, which share the column name.
  // The column is unqualified, so in a join only one of the tables may have it.
  std::string Onde() const { return " where sequencial_nota_entrada = " + std::to_string(nota); }

  // Opens the invoice in its header, shows the due-date tab and lets `passo` press its buttons.
  void NoCabecalho(const std::function<void(TF_NotasEntradaDetalhe&)>& passo) {
    // A fresh browse reads the invoice as the case left it.
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
    {
      F_NotasEntrada = new TF_NotasEntrada(Application);
      F_NotasEntrada->Show();
      F_NotasEntrada->Combo_Empresa->SetKeyValue(0);
      // The period has to contain the entry date 15/01/2026 that SetUp gave the invoice, or the
      // Locate below finds nothing.
      F_NotasEntrada->AdrockDateTimeEdit1->SetText("01/01/2026");
      F_NotasEntrada->AdrockDateTimeEdit2->SetText("31/01/2026");
      F_NotasEntrada->b_executa->Click();
    }
    ASSERT_TRUE(F_NotasEntrada->qryGrid->Locate("SEQUENCIAL_NOTA_ENTRADA", nota));
    // Queued before the click, which does not return until the modal header closes; that is why
    // capturing `passo` by reference works.
    ModalScript::push("F_NotasEntradaDetalhe", [&](TForm& f) {
      auto& h = static_cast<TF_NotasEntradaDetalhe&>(f);
      h.PageControl1->SetActivePage(h.tsVencimentos);
      passo(h);
      // The header itself is cancelled, yet what the buttons stored stays, and the tests count on
      // that when they read the tables afterwards.
      return mrCancel;
    });
    F_NotasEntrada->B_Altera->Click();
  }

  // Positions the header's list on the title numbered `numero`.
  static void Escolhe(TF_NotasEntradaDetalhe& h, const char* numero) {
    ASSERT_TRUE(h.Q_Titulo_Pagar->Locate("NUMERO_TITULO", QString::fromLatin1(numero))) << numero;
  }

  // Flattens a result to one string: a space between columns and a semicolon after each row, so
  // two columns 1 and 10 give "1 10;". No rows give an empty string, which a test can expect as
  // "nothing stored".
  std::string Linha(const std::string& sql) {
    std::string s;
    auto cur = db->query(sql);
    while (cur->next()) {
      for (std::size_t i = 0; i < cur->columns().size(); ++i) s += (i ? " " : "") + cur->value(i).asText();
      s += ";";
    }
    return s;
  }

  ui::testing::ScriptedUi ui;
  // Key of the demo invoice, looked up in SetUp through its title ADT-1; Onde and NoCabecalho both
  // depend on it.
  int nota = 0;
};

// The complement is joined with " a " only when it holds more than blanks: 1234, /A and 5 give
// "1234/A a 5", while a single space after 88 leaves just "88".
TEST(NumeroDoTituloDaNota, NotaComplementoDaEmpresaENumeroComplementar) {
  EXPECT_EQ(titulonota::NumeroDoTitulo("1234", "/A", "5"), QStringLiteral("1234/A a 5"));
  EXPECT_EQ(titulonota::NumeroDoTitulo("1234", "/A", ""), QStringLiteral("1234/A"));
  EXPECT_EQ(titulonota::NumeroDoTitulo("88", "", " "), QStringLiteral("88"));
}

// Supplier, client of kind 3 and another client: the title's supplier, number and fields.
TEST_F(VencimentoTest, AdicionaPreencheDaNotaOuRecusaOClienteQueNaoEFornecedor) {
  // Read before the cases run, since the later ones set the invoice's supplier to 0.
  const int fornecedor = int(Scalar("select codigo_fornecedor from tavro_mat.nota_entrada" + Onde()).asInt());
  // A supplier's code that is a client's too (the client of kind 3 reads its state as a client).
  const int outro = int(Scalar("select max(codigo_fornecedor) from tavro_mat.fornecedor where codigo_fornecedor <> " +
                               std::to_string(fornecedor) + " and codigo_fornecedor in (select codigo_cliente from tavro_fin.cliente)")
                            .asInt());
  Exec("insert into tavro_ven.entidade (id_entidade, codigo_entidade, nome) values (99001, " + std::to_string(outro) +
       ", 'Cliente e fornecedor')");
  Exec("insert into tavro_ven.relacionamento_entidade (id_entidade, id_tipo_entidade) values (99001, 3)");
  // Must differ from `outro`, which now has kind 3; this client gets kind 1 and is the one to be
  // refused.
  const int cliente = int(Scalar("select max(codigo_cliente) from tavro_fin.cliente where codigo_cliente <> " +
                                 std::to_string(outro)).asInt());
  Exec("insert into tavro_ven.entidade (id_entidade, codigo_entidade, nome) values (99002, " + std::to_string(cliente) +
       ", 'Só cliente')");
  Exec("insert into tavro_ven.relacionamento_entidade (id_entidade, id_tipo_entidade) values (99002, 1)");
  const double total = Scalar("select valor_total from tavro_mat.nota_entrada" + Onde()).asDouble();
  const std::string numero = Scalar("select nota_entrada from tavro_mat.nota_entrada" + Onde()).asText() + "/A";
  struct Caso {
    const char* nome;
    // SQL run before the case and not undone, so the cases build on each other. Clearing
    // numero_complemento in the second is why the third, with its new supplier, also expects the
    // number without " a 5".
    std::string preparo;
    int esperado;  // supplier of the title; 0: refused
    std::string numero;
  };
  const Caso casos[] = {
      {"fornecedor", "", fornecedor, numero + " a 5"},
      {"sem complemento", "update tavro_mat.nota_entrada set numero_complemento = null" + Onde(), fornecedor, numero},
      {"cliente tipo 3", "update tavro_mat.nota_entrada set codigo_fornecedor = 0, codigo_cliente = " + std::to_string(outro) +
                             Onde(), outro, numero},
      {"outro cliente", "update tavro_mat.nota_entrada set codigo_fornecedor = 0, codigo_cliente = " + std::to_string(cliente) +
                             Onde(), 0, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (!c.preparo.empty()) Exec(c.preparo);
    // Counts again at each call, so the same lambda serves before and after the click.
    const auto titulos = [&] { return Scalar("select count(*) from tavro_fin.titulo_pagar" + Onde()).asInt(); };
    const int64_t antes = titulos();
    if (c.esperado == 0) {
      ui.expectBox("Atenção! Este cliente não é um fornecedor!", mrOk);
      NoCabecalho([&](TF_NotasEntradaDetalhe& h) {
        // A refusal may leave the click with EAbort, the silent exception; it is caught here so
        // that the check below still runs inside the open header.
        try {
          h.b_add_vencimento->Click();
        } catch (const EAbort&) {
        }
        EXPECT_EQ(F_Titulo_Pagar, nullptr);  // released
      });
      EXPECT_EQ(titulos(), antes);
      continue;
    }
    NoCabecalho([&](TF_NotasEntradaDetalhe& h) {
      ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
        // The payable browse and detail exist only while the add button is at work, so their
        // globals are read inside this handler.
        TQuery* t = F_Titulo_Pagar->Q_TituloPagar;
        // Still an unsaved insert at this point; the title reaches the table only through the
        // B_Grava click below.
        EXPECT_EQ(t->State(), dsInsert);
        EXPECT_TRUE(F_Titulo_Pagar_Detalhe->AtivaOuDesativa);
        EXPECT_EQ(F_Titulo_Pagar_Detalhe->Novo1->ShortCut(), 0);
        F_Titulo_Pagar_Detalhe->B_Grava->Click();
        return mrOk;
      });
      h.b_add_vencimento->Click();
      // The list is read again and shows the new title.
      EXPECT_TRUE(h.Q_Titulo_Pagar->Locate("NUMERO_TITULO", QString::fromLatin1(c.numero)));
      // Once the payable screens are closed the header must work on the invoice's query, not on a
      // title's.
      EXPECT_EQ(h.MainTable, F_NotasEntrada->Q_Nota_Entrada);
    });
    ASSERT_EQ(titulos(), antes + 1);
    // The highest key picks out the title just added among those of the invoice. Both dates are
    // expected as 15/01/2026, the entry date, although the invoice was issued on 14/01/2026; the
    // joined table supplies the DUP.
    EXPECT_EQ(Linha("select numero_titulo, codigo_fornecedor, origem, valor, codigo_indice, numero_titulo_banco, "
                    "to_char(data_emissao, 'dd/mm/yyyy'), to_char(data_vencimento, 'dd/mm/yyyy'), codigo_especie "
                    "from tavro_fin.titulo_pagar t, tavro_fin.especie_titulo e " +
                    Onde() + " and e.sequencial_especie_titulo = t.sequencial_especie_titulo and "
                             "t.sequencial_titulo_pagar = (select max(sequencial_titulo_pagar) from tavro_fin.titulo_pagar" +
                    Onde() + ")"),
              c.numero + " " + std::to_string(c.esperado) + " M " + QString::number(total).toStdString() +
                  " 1 . 15/01/2026 15/01/2026 DUP;");
  }
}

// With `insere_titulo_automatico_nf` 1 the title is stored before the detail opens, with one
// cost row of the first order that has a commitment; an invoice of 0 gets none.
TEST_F(VencimentoTest, GravacaoAutomaticaComUmaLinhaDeCustoDoPedido) {
  Exec("update tavro.config_tavro set insere_titulo_automatico_nf = 1");
  Exec("update tavro_fin.parametros set dias_minimo_vencimento = 0");  // due on the entry day may be left
  // The rate of 5 is dated one day before the issue date, so the conversion has to accept an
  // earlier rate and not only one of the same day.
  Exec("insert into tavro_fin.cotacao_indice (codigo_indice, data, valor) select 2, data_emissao - 1, 5 "
       "from tavro_mat.nota_entrada" + Onde());
  // Puts the order in index 2, so its value must be converted before it becomes a cost in the
  // title's currency.
  Exec("update tavro_mat.ordem_compra set codigo_indice = 2 where numero_ordem_compra = 9001");
  const double total = Scalar("select valor_total from tavro_mat.nota_entrada" + Onde()).asDouble();
  const double pedido = Scalar("select valor_total from tavro_mat.ordem_compra where numero_ordem_compra = 9001").asDouble();
  struct Caso {
    const char* nome;
    std::string preparo;
    std::string custos;
  };
  // The order's converted value as a share of the invoice, applied to the title, which is worth
  // the whole invoice, and rounded to cents. With an order of 100 and an invoice of 300: 100 * 5 /
  // 300 * 300 * 100 = 50000, that is 500.00.
  const long long cota = llround(pedido * 5 / total * total * 100);
  const Caso casos[] = {
      {"dois pedidos, uma linha, na moeda do pedido", "", "1 10 " + QString::number(cota / 100.0).toStdString() + ";"},
      {"nota de valor 0", "update tavro_mat.nota_entrada set valor_total = 0" + Onde() +
                              ";delete from tavro_mat.nota_entrada_custo" + Onde(), ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A preparation may hold several statements split at semicolons, so none may contain one
    // itself; the empty preparation of the first case runs nothing.
    for (const QString& sql : QString::fromStdString(c.preparo).split(';', Qt::SkipEmptyParts)) Exec(sql.toStdString());
    // Taken afresh in each case, so "greater than this key" means the titles of this case alone,
    // although those of the case before are still stored.
    const int64_t ultimo = Scalar("select max(sequencial_titulo_pagar) from tavro_fin.titulo_pagar").asInt();
    NoCabecalho([&](TF_NotasEntradaDetalhe& h) {
      ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
        // Stored already, and back in edit for the user.
        EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->State(), dsEdit);
        // Counted while the detail is open, which shows that the store came before the user could
        // press anything.
        EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar where sequencial_titulo_pagar > " +
                         std::to_string(ultimo)).asInt(), 1);
        return mrCancel;
      });
      h.b_add_vencimento->Click();
    });
    // Leaving the detail without saving keeps them.
    EXPECT_EQ(Linha("select c.codigo_empenho, c.codigo_objeto_custo, c.valor from tavro_fin.custo_titulo_pagar c, "
                    "tavro_fin.titulo_pagar t where t.sequencial_titulo_pagar = c.sequencial_titulo_pagar and "
                    "t.sequencial_titulo_pagar > " + std::to_string(ultimo)),
              c.custos);
  }
}

// A refused save check of the automatic store stores neither the title nor its cost row.
TEST_F(VencimentoTest, GravacaoAutomaticaRecusadaNaoGuardaNada) {
  Exec("update tavro.config_tavro set insere_titulo_automatico_nf = 1");
  // An inactive supplier is what makes the save check refuse; the box expected below belongs to
  // it.
  Exec("update tavro_mat.fornecedor set situacao = 'I' where codigo_fornecedor = (select codigo_fornecedor "
       "from tavro_mat.nota_entrada" + Onde() + ")");
  // Both counts cover the whole table, so a row left behind under another invoice or title would
  // show too.
  const int64_t titulos = Scalar("select count(*) from tavro_fin.titulo_pagar").asInt();
  const int64_t custos = Scalar("select count(*) from tavro_fin.custo_titulo_pagar").asInt();
  ui.expectBox("ATENÇÃO: Este fornecedor está inativo !", mrOk);
  NoCabecalho([&](TF_NotasEntradaDetalhe& h) {
    try {
      h.b_add_vencimento->Click();
    } catch (const EAbort&) {
    }
  });
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.titulo_pagar").asInt(), titulos);
  EXPECT_EQ(Scalar("select count(*) from tavro_fin.custo_titulo_pagar").asInt(), custos);
}

TEST_F(VencimentoTest, ModificaSoOQueOUsuarioVe) {
  // Inserted directly with a fixed key, taking company and supplier from the invoice. The creator
  // TAVRO is what matters, as the two halves of the test differ only in the session's user.
  Exec("insert into tavro_fin.titulo_pagar (sequencial_titulo_pagar, codigo_empresa, codigo_empresa_local, codigo_fornecedor, "
       "numero_titulo, numero_titulo_banco, sequencial_especie_titulo, sequencial_nota_entrada, origem, situacao_aprovacao, "
       "valor, codigo_indice, tipo_desconto, modalidade_pagamento, usuario_criacao, data_emissao, data_vencimento, "
       "data_vencimento_original) select 99102, codigo_empresa, codigo_empresa, codigo_fornecedor, 'MOD-1', '.', 1, "
       "sequencial_nota_entrada, 'M', 'P', 5, 1, 'P', '00', 'TAVRO', data_entrada, data_entrada + 10, data_entrada + 10 "
       "from tavro_mat.nota_entrada" + Onde());
  // Carlos sees only the titles he created: this one is the administrator's.
  db->session().user = "CFERREIRA";
  ui.expectBox("Usuário não possui direitos para alterar este vencimento !", mrOk);
  NoCabecalho([&](TF_NotasEntradaDetalhe& h) {
    Escolhe(h, "MOD-1");
    h.b_modifica_vencimento->Click();
    // After the refusal the payable browse must be gone again, as nothing else would close it.
    EXPECT_EQ(F_Titulo_Pagar, nullptr);
  });
  // Same title and same button, now as its creator: this time the detail opens.
  db->session().user = "TAVRO";
  NoCabecalho([&](TF_NotasEntradaDetalhe& h) {
    Escolhe(h, "MOD-1");
    ModalScript::push("F_Titulo_Pagar_Detalhe", [&](TForm&) {
      EXPECT_TRUE(F_Titulo_Pagar_Detalhe->AtivaOuDesativa);
      EXPECT_FALSE(F_Titulo_Pagar_Detalhe->B_Novo->Visible());
      EXPECT_FALSE(F_Titulo_Pagar_Detalhe->Novo1->Enabled());
      // Opened from an invoice, the title may be changed but not given another origin, and the
      // checks above rule out starting a new one.
      EXPECT_TRUE(F_Titulo_Pagar_Detalhe->RG_Origem->ReadOnly());
      EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->FieldByName("NUMERO_TITULO")->AsString(), QStringLiteral("MOD-1"));
      return mrCancel;
    });
    h.b_modifica_vencimento->Click();
  });
}

// Advance and contract titles are only unlinked; an approved one is refused; another is deleted.
TEST_F(VencimentoTest, ExcluiDesvinculaAdiantamentoEContratoERecusaOAprovado) {
  Exec("update tavro.config_tavro set aprovacao_pagamento = 1");
  // COUNT of a column skips nulls, so an unlinked title counts 0 here while `existe`, which counts
  // rows, still gives 1. The pair tells an unlink from a delete.
  const auto ligado = [&](const char* numero) {
    return Scalar(std::string("select count(sequencial_nota_entrada) from tavro_fin.titulo_pagar where numero_titulo = '") +
                  numero + "'").asInt();
  };
  const auto existe = [&](const char* numero) {
    return Scalar(std::string("select count(*) from tavro_fin.titulo_pagar where numero_titulo = '") + numero + "'").asInt();
  };
  db->session().user = "CFERREIRA";  // the unlink does not ask who may see the title
  NoCabecalho([&](TF_NotasEntradaDetalhe& h) {
    for (const char* n : {"ADT-1", "CTR-1"}) {
      Escolhe(h, n);
      // No box is queued for these two: the unlink asks for no confirmation, unlike the delete
      // further down.
      h.b_exclui_vencimento->Click();
      EXPECT_FALSE(h.Q_Titulo_Pagar->Locate("NUMERO_TITULO", QString::fromLatin1(n)));
    }
  });
  db->session().user = "TAVRO";
  EXPECT_EQ(ligado("ADT-1") + ligado("CTR-1"), 0);
  // Both rows survive; only their link to the invoice is gone.
  EXPECT_EQ(existe("ADT-1") + existe("CTR-1"), 2);
  // A plain title, neither approved nor an advance or contract, so the delete has no reason to
  // refuse it.
  Exec("insert into tavro_fin.titulo_pagar (sequencial_titulo_pagar, codigo_empresa, codigo_empresa_local, codigo_fornecedor, "
       "numero_titulo, sequencial_especie_titulo, sequencial_nota_entrada, origem, situacao_aprovacao, valor, codigo_indice, "
       "usuario_criacao, data_emissao, data_vencimento) select 99101, codigo_empresa, codigo_empresa, codigo_fornecedor, "
       "'DEL-1', 1, sequencial_nota_entrada, 'M', 'P', 5, 1, 'TAVRO', data_entrada, data_entrada from tavro_mat.nota_entrada" +
       Onde());
  // The answers follow the order of the clicks: APR-1 is confirmed and then refused, and DEL-1 is
  // confirmed and deleted. Changing the click order means changing this order too.
  ui.expectBox("Deseja excluir registro?", mrYes);
  ui.expectBox("Atenção! Não é permitido excluir um título já aprovado!", mrOk);
  ui.expectBox("Deseja excluir registro?", mrYes);
  NoCabecalho([&](TF_NotasEntradaDetalhe& h) {
    Escolhe(h, "APR-1");
    // The refusal may end the click with an exception; catching it lets the same open header go on
    // to DEL-1.
    try {
      h.b_exclui_vencimento->Click();
    } catch (const std::exception&) {
    }
    Escolhe(h, "DEL-1");
    h.b_exclui_vencimento->Click();
    EXPECT_FALSE(h.Q_Titulo_Pagar->Locate("NUMERO_TITULO", QStringLiteral("DEL-1")));
  });
  EXPECT_EQ(existe("APR-1"), 1);
  // A refused delete must not fall back to an unlink, so APR-1 keeps its invoice as well as its
  // row.
  EXPECT_EQ(ligado("APR-1"), 1);
  EXPECT_EQ(existe("DEL-1"), 0);
}

TEST_F(VencimentoTest, AbaDeVencimentosEmImagem) {
  NoCabecalho([&](TF_NotasEntradaDetalhe& h) {
    ui::testing::showForm(h);
    h.PageControl1->SetActivePage(h.tsVencimentos);
    const QImage img = h.Widget()->grab().toImage();
    EXPECT_FALSE(img.isNull());
    // The picture is written only when the variable names a directory; the checks around it run
    // either way.
    if (const char* dir = std::getenv("TAVRO_PNG_DIR")) img.save(QString::fromLocal8Bit(dir) + "/vencimentos_nota.png");
    EXPECT_EQ(h.DBGridVencimentos->Columns()->Count(), 7);
  });
}

}  // namespace
