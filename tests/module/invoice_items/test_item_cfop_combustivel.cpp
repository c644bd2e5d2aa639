// The item editor's CFOP, monophasic fuels, IVA page and remittance note over an engine that
// holds one invoice with one item and only the registers each case needs, driven on the shown
// editor as a user leaves its edits.
#include <QImage>
#include <QRegularExpression>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/invoice_items/item_editor_fixture.h"
#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using TF = TF_NotasEntradaDetalheItem;
using ui::testing::ModalScript;
using Campos = std::vector<std::pair<const char*, Variant>>;

std::string S(double v) { return FloatToStr(v).replace(QLatin1Char(','), QLatin1Char('.')).toStdString(); }

// Fixture for the cases below: it seeds one invoice with one item, opens the editor on it and
// offers short helpers to write fields, type into edits and read results. Fields are changed in
// the open dataset through Item, while the invoice and the registers are changed by SQL through
// Nota and Exec. GoogleTest builds a new fixture for each test, so the script of expected boxes
// starts empty.
class ItemFiscalTest : public entrytest::ModuleTest, protected itemtest::EditorDoItem {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Sync();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // Parent rows come before the rows that name them. The item has quantity 1000, unit price 5
    // and goods value 5000, and the expected figures in the tests are worked from these numbers.
    // Its material 7 gets no row here; Combustivel adds it for the tests that need the product.
    for (const char* sql : {
             "insert into tavro_fis.empresa (codigo_empresa, razao_social, uf) values (1, 'Posto Central', 'MT')",
             "insert into tavro_ven.entidade (id_entidade, nome, tipo_entidade) values (1, 'Distribuidora', 'J')",
             "insert into tavro_ven.entidade (id_entidade, nome, tipo_entidade) values (2, 'Outra', 'J')",
             "insert into tavro_mat.fornecedor (codigo_fornecedor, id_entidade, uf) values (1, 1, 'MT')",
             "insert into tavro_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao) values (1, 'Compra')",
             "insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada, codigo_fornecedor, "
             "sequencial_categoria_entrada, total_produtos, valor_servico, descontos, despesas_acessorias, frete, "
             "data_entrada) values (1, 1, 100, 1, 1, 5000, 0, 0, 0, 0, to_date('10/03/2026', 'dd/mm/yyyy'))",
             "insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_empresa, "
             "codigo_material, ncm, codigo_natureza_operacao, codigo_situacao_tributaria, situacao_tributaria_ipi, "
             "situacao_tributaria_pis, codigo_unidade_medida, quantidade_conversao, quantidade_und, valor_unitario_item, "
             "valor_mercadoria, valor_total, icms) values (1, 1, 1, 7, '27101921', '1101', '000', '03', '70', 'L', 1000, "
             "1000, 5, 5000, 5000, 12)",
         })
      Exec(sql);
    // tipo goes to codigo_tipo_tributacao and monofasica to the tributacao_monofasica flag, which
    // separates the fuel codes from the common ones.
    struct Cst {
      const char* codigo;
      int tipo, monofasica;
    };
    // 002, 015, 053 and 061 are the monophasic codes; 000, 020 and 060 are the common ones. The
    // insert also gives 020 and 015 a reduction type of 1 and marks 053 as deferred. Code 030 is
    // left out because ControlesPorCodigo inserts it itself.
    for (const Cst& c : {Cst{"000", 1, 0}, Cst{"020", 1, 0}, Cst{"060", 3, 0}, Cst{"002", 1, 1}, Cst{"015", 1, 1},
                         Cst{"053", 1, 1}, Cst{"061", 3, 1}})
      Exec("insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
           "codigo_tipo_tributacao, substituicao_tributaria, codigo_tipo_reducao, diferimento, tributacao_monofasica) "
           "values ('" + std::string(c.codigo) + "', 'ICMS " + c.codigo + "', " + std::to_string(c.tipo) + ", 0, " +
           (std::string(c.codigo) == "020" || std::string(c.codigo) == "015" ? "1" : "0") + ", " +
           (std::string(c.codigo) == "053" ? "1" : "0") + ", " + std::to_string(c.monofasica) + ")");
    Exec("insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, "
         "operacao, codigo_tipo_tributacao) values ('03', 'IPI 03', 'E', 2)");
    Exec("insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, "
         "descricao, operacao, codigo_tipo_tributacao) values ('70', 'PIS/COFINS 70', 'E', 2)");
    // Navegavel receives this fixture's Exec as a callback, so its statements run through the same
    // path as the seeds above.
    Navegavel([this](const char* sql) { Exec(sql); });
    // The member ui does not hide the namespace here, since a name before :: is looked up only
    // among namespaces and types. The box service is set before a test body runs, so the boxes the
    // editor raises reach this test's script.
    ui::SetBoxService(&ui.script());
  }

  // The editor is closed before the module goes down, the reverse of the order in which they came
  // up.
  void TearDown() override {
    TearDownEditor();
    ModuleTest::TearDown();
  }

  // Tests that reopen the editor for each case call this at the end of the loop body, and TearDown
  // calls it once more. FechaEditor therefore has to accept a call when the editor is already
  // closed.
  void TearDownEditor() { FechaEditor(); }

  // The CFOP register rows a case needs: code, kind, operation and its credit base and type.
  void Cfop(const char* codigo, const char* tipo, const char* operacao = "E", bool credito = true) {
    // The last two values are the DIEF operation with an ST value (1) and without one (4).
    // DefaultsDoCfop tells the two apart by setting VALOR_ICMS_ST to 0 and then to 30.
    Exec(std::string("insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza, "
                     "operacao_st_dief, operacao_st_dief_sem) values ('") +
         codigo + "', 'CFOP " + codigo + "', '" + operacao + "', '" + tipo + "', 1, 4)");
    // With credito false the CFOP has no row in either credit table, which is the state that makes
    // the editor refuse it for lack of credit configuration.
    if (!credito) return;
    // The base depends on the first digit: a code starting with 1 gets base 2, another gets base
    // 1. So 1403 is tied to base 2, and DefaultsDoCfop expects "Bens como insumo" for it.
    Exec(std::string("insert into tavro_fis.base_credito_cfop (codigo_natureza_operacao, codigo_base_credito) values ('") +
         codigo + "', " + (codigo[0] == '1' ? "2" : "1") + ")");
    Exec(std::string("insert into tavro_fis.tipo_credito_cfop (codigo_natureza_operacao, codigo_tipo_credito) values ('") +
         codigo + "', 101)");
  }
  // Registers the descriptions of the codes that Cfop links to: bases 1 and 2 and type 101. The
  // editor shows these texts beside the codes, so a test that expects a credit description needs
  // this call as well as Cfop.
  void Creditos() {
    Exec("insert into tavro_fis.base_credito_pis_cofins (codigo_credito, descricao) values (1, 'Bens para revenda')");
    Exec("insert into tavro_fis.base_credito_pis_cofins (codigo_credito, descricao) values (2, 'Bens como insumo')");
    Exec("insert into tavro_fis.tipo_credito_pis_cofins (codigo_credito, descricao) values (101, 'Alíquota básica')");
  }

  // A diesel blend whose product is monophasic: taxable unit L, ANP code `anp`, ad rem 1.2.
  void Combustivel(const char* anp = "820101034", double mistura = 27) {
    // The NCM matches the one on the seeded item, and the key 31 is what the product below uses to
    // point to this classification.
    Exec("insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, codigo_ncm, id_classificacao_fiscal, "
         "unidade_tributavel) values (1, '27101921', 31, 'L')");
    Exec("insert into tavro_mat.material (sequencial_material, codigo_material, nome_material, codigo_unidade_medida, "
         "tipo_material) values (7, 7, 'Óleo diesel B', 'L', 'P')");
    // Product 70 ties material 7 to the blend index and to ICMS group 5. The index 27 splits the
    // quantity 1000 into 270 and 730 for code 015, and group 5 is the one CargaDasAliquotas fills
    // with rates.
    Exec(std::string("insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, "
                     "id_classificacao_fiscal, codigo_produto_anp, indice_mistura, sequencial_grupo_icms) values "
                     "(70, 7, 'L', 31, '") + anp + "', " + S(mistura) + ", 5)");
    // The rate starts on 01/01/2026, before the invoice's entry date of 10/03/2026, so it is in
    // force for this invoice.
    Exec(std::string("insert into tavro_fis.combustiveis_trib_monofasic (codigo_produto_anp, adrem_icms, inicio_vigencia) "
                     "values ('") + anp + "', 1.2, to_date('01/01/2026', 'dd/mm/yyyy'))");
    // The item itself carries the ANP code too. The tests call this helper before Abre, so the
    // editor's row is read with the code already in it.
    Exec("update tavro_mat.item_entrada set codigo_produto_anp = '" + std::string(anp) + "'");
  }

  // The editor shown on the item, the row in edit as the header leaves it.
  TF& Abre(int remessa = 0) {
    // The order matters: the invoice is opened, then the remittance flag is set on its form, and
    // the item editor opens last and finds the flag in place. NotaRemessa expects the remittance
    // panel to be visible straight after this call.
    AbreNota(1);
    F_NotasEntradaDetalhe->vRealizaApontamentoRetornoNotaRemessa = remessa;
    return AbreItem(1);
  }

  // Takes the text of an SQL SET list. The query on the invoice form is closed and opened again,
  // because an update made behind an open dataset would not show in it. The form must exist, so
  // call this after Abre.
  void Nota(const std::string& sets) {
    Exec("update tavro_mat.nota_entrada set " + sets + " where sequencial_nota_entrada = 1");
    F_NotasEntrada->Q_Nota_Entrada->Close();
    F_NotasEntrada->Q_Nota_Entrada->Open();
  }

  void Item(const Campos& campos) {
    // Writes straight into the item's dataset without passing through an edit, so no exit handler
    // runs. The row must be in edit or insert state. Fields are written in list order and a later
    // call wins over an earlier one, which CalculoPorCodigo uses to lay case values over defaults.
    for (const auto& [nome, valor] : campos) q_->FieldByName(QString::fromLatin1(nome))->SetValue(valor);
  }

  // A null field reads as 0, so an expected 0 accepts both a null and a stored zero. Where the
  // difference matters, the tests ask the field for IsNull instead.
  double N(const char* nome) const {
    const TField* c = q_->FieldByName(QString::fromLatin1(nome));
    return c->IsNull() ? 0 : c->AsFloat();
  }
  QString T(const char* nome) const { return q_->FieldByName(QString::fromLatin1(nome))->AsString(); }

  // Types into an edit and leaves it; true when the exit refused the value.
  static bool Digita(TF& f, TDBEdit* e, const QString& texto) {
    // The control is brought into view first, since it may sit on a page that is not the active
    // one and could not take the focus there.
    MostraControle(e);
    // The old text is cleared so that the typed text replaces it and is not added to it. An empty
    // texto therefore means that the user emptied the edit.
    e->SetText(QString());
    ui::testing::typeInto(*e, texto);
    try {
      // Moving the focus to DBEdit10 is what makes the tested edit run its exit handler. A refusal
      // arrives here as EAbort; another kind of exception passes through and fails the test.
      // DBEdit10 cannot itself be the edit under test.
      f.DBEdit10->SetFocus();
    } catch (const EAbort&) {
      return true;
    }
    return false;
  }

  // The check made here is that a picture came back under the given name.
  static void Imagem(TForm& f, const std::string& nome) {
    EXPECT_FALSE(ui::testing::picture(f, nome).isNull());
  }

  // Looks a control up by component name, so the case tables can list names as text. The result is
  // null for a name that is not a TControl of the form, so the names in the tables must match
  // exactly.
  TControl* Controle(TF& f, const char* nome) { return dynamic_cast<TControl*>(f.FindComponent(QString::fromLatin1(nome))); }

  // Holds the boxes a test expects with the answer to give, and records those that were raised. An
  // expected box must be registered before the action that raises it.
  ui::testing::ScriptedUi ui;
};

}  // namespace

// ---------------------------------------------------------------- CFOP

// The CFOP as a user leaves the edit: the place rules by the states of company and partner, a
// freight invoice that takes any entry CFOP, unknown and exit CFOPs.
TEST_F(ItemFiscalTest, CfopPorLugar) {
  Creditos();
  // The kinds pair with the place of the partner: DE with the company's own state, FE with another
  // state and EI with abroad. 5101 is registered as an exit operation so that it exists but cannot
  // be used on an entry.
  Cfop("1101", "DE");
  Cfop("2101", "FE");
  Cfop("3101", "EI");
  Cfop("5101", "DE", "S");
  // frete is 1 or 0 for the flag on the invoice, and a negative value stands for null. ufParceiro
  // is written to the supplier; the company stays in MT.
  struct Caso {
    const char* nome;
    int frete;
    const char *ufParceiro, *cfop, *erro;  // erro: nullptr when accepted
  };
  // A null freight flag must behave like 0 and keep the place rule. The exit CFOP is tried on a
  // freight invoice, where the place rule does not apply, so its refusal can come from the
  // operation alone.
  const Caso casos[] = {
      {"dentro", 0, "MT", "1101", nullptr},
      {"dentro_com_cfop_de_fora", 0, "MT", "2101", "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"},
      {"fora", 0, "SP", "2101", nullptr},
      {"fora_com_cfop_de_dentro", 0, "SP", "1101", "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
      {"exterior", 0, "EX", "3101", nullptr},
      {"exterior_com_cfop_de_dentro", 0, "EX", "1101", "Não pode utilizar esta CFOP, pois não é Exportação/Importação !"},
      {"exterior_com_cfop_de_fora", 0, "EX", "2101", "Não pode utilizar esta CFOP, pois não é Exportação/Importação !"},
      {"frete_qualquer_entrada", 1, "EX", "1101", nullptr},
      {"frete_nulo_tem_regra", -1, "SP", "1101", "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
      {"inexistente", 0, "MT", "1999", "É necessário informar um CFOP válido! Por favor verifique!"},
      {"de_saida", 1, "MT", "5101", "O CFOP informado não é de Entrada! Por favor, verifique! "},
  };
  TF& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The supplier's state changes in the database while the editor stays open, so the rule has to
    // work from the new state for the next exit.
    Exec(std::string("update tavro_mat.fornecedor set uf = '") + c.ufParceiro + "'");
    Nota(c.frete < 0 ? "eh_frete = null" : "eh_frete = " + std::to_string(c.frete));
    // Each case starts again from 1101 with the marker "antes". An accepted code must replace the
    // marker with its own description, so the check cannot pass on text left by an earlier case.
    Item({{"CODIGO_NATUREZA_OPERACAO", QStringLiteral("1101")}, {"DESCRICAO_NATUREZA_OPERACAO", QStringLiteral("antes")}});
    if (c.erro) ui.expectBox(QString::fromUtf8(c.erro), mrOk);
    EXPECT_EQ(Digita(f, f.DBEdit22, QString::fromLatin1(c.cfop)), c.erro != nullptr);
    if (!c.erro) {
      EXPECT_EQ(T("DESCRICAO_NATUREZA_OPERACAO"), QStringLiteral("CFOP ") + QString::fromLatin1(c.cfop));
    } else {
      // A refusal keeps the user in the CFOP edit.
      EXPECT_EQ(f.ActiveControl(), f.DBEdit22);
      // Out of the edit with an accepted code, as the user would leave it.
      Nota("eh_frete = 1");
      // The focus is still in the refused edit, so it has to be left before the next case. On a
      // freight invoice 1101 is accepted for a partner in any of these states, so this exit raises
      // no box that the script does not expect.
      f.DBEdit22->SetText(QStringLiteral("1101"));
      f.DBEdit10->SetFocus();
    }
  }
  // Seven of the eleven cases carry an error, and each must have raised exactly one box. A second
  // box for a single refusal would show up here.
  EXPECT_EQ(ui.boxes().size(), 7u);
}

// The search lists the CFOPs of the invoice's place, or every one on a freight invoice.
TEST_F(ItemFiscalTest, PesquisaDeCfopPorLugar) {
  Creditos();
  Cfop("1101", "DE");
  Cfop("2101", "FE");
  Cfop("3101", "EI");
  TF& f = Abre();
  // An SP partner should see the one FE code, 2101, and an EX partner the one EI code, 3101. With
  // freight the state stops counting, so SP lists the three registered codes.
  for (auto [frete, uf, esperados] : {std::tuple{0, "SP", 1}, std::tuple{0, "EX", 1}, std::tuple{1, "SP", 3}}) {
    SCOPED_TRACE(std::string(uf) + std::to_string(frete));
    Exec(std::string("update tavro_mat.fornecedor set uf = '") + uf + "'");
    Nota("eh_frete = " + std::to_string(frete));
    // The script is pushed before the click, because a modal form holds the caller until it
    // closes. uf and esperados are copied in by name since structured bindings cannot be captured
    // before C++20, and uf becomes a std::string so that == compares text and not pointers.
    ModalScript::push("F_PesquisaGlobal5", [&, uf = std::string(uf), esperados = esperados](TForm& form) {
      TQuery& lista = *dynamic_cast<TF_PesquisaGlobal5&>(form).Query;
      EXPECT_EQ(lista.RecordCount(), esperados);
      if (esperados == 1) EXPECT_TRUE(lista.Locate(QStringLiteral("Código"), uf == "SP" ? QStringLiteral("2101") : QStringLiteral("3101")));
      // Cancel closes the search without choosing a row.
      return mrCancel;
    });
    f.b_cfopClick(f.b_cfop);
  }
}

// Leaving the CFOP or the NCM edit fills what hangs on the CFOP: the credit base and type (kept
// when the CFOP did not change, cleared with a refusal when the CFOP has none), the credit boxes
// by the observations of the company or of every company, and the DIEF operation.
TEST_F(ItemFiscalTest, DefaultsDoCfop) {
  Creditos();
  Cfop("1101", "DE");
  // 1102 is registered without credit rows; it serves the refusal further down.
  Cfop("1102", "DE", "E", false);
  Cfop("1403", "DE");
  // 1101 has tax type 3 observed for company 1 and type 4 for a null company, meaning every
  // company. Both credit boxes are expected ticked, so both ways of matching are needed. The row
  // of 1403 belongs to company 2 and must not count for this invoice of company 1.
  Exec("insert into tavro_mat.observacao_imposto (sequencial_observacao_imposto, sequencial_natureza_operacao, "
       "codigo_tipo_imposto, codigo_empresa) values (1, '1101', 3, 1)");
  Exec("insert into tavro_mat.observacao_imposto (sequencial_observacao_imposto, sequencial_natureza_operacao, "
       "codigo_tipo_imposto, codigo_empresa) values (2, '1101', 4, null)");
  Exec("insert into tavro_mat.observacao_imposto (sequencial_observacao_imposto, sequencial_natureza_operacao, "
       "codigo_tipo_imposto, codigo_empresa) values (3, '1403', 3, 2)");
  TF& f = Abre();
  // The same CFOP again: the base and type the user chose stay.
  Item({{"CODIGO_BASE_CREDITO", 1}, {"DESCRICAO_BASE_CREDITO", QStringLiteral("escolhida")}, {"CODIGO_TIPO_CREDITO", 7},
        {"VALOR_ICMS_ST", 0}, {"VALOR_ICMS_ST_RETIDO", 0}});
  // The item already holds 1101, so typing it again is no change. Base 1 and type 7 differ from
  // the 2 and 101 that the register would load, so a reload would be visible in the checks that
  // follow.
  EXPECT_FALSE(Digita(f, f.DBEdit22, QStringLiteral("1101")));
  EXPECT_DOUBLE_EQ(N("CODIGO_BASE_CREDITO"), 1);
  EXPECT_EQ(T("DESCRICAO_BASE_CREDITO"), QStringLiteral("escolhida"));
  EXPECT_DOUBLE_EQ(N("CODIGO_TIPO_CREDITO"), 7);
  EXPECT_TRUE(f.cbPis->Checked());
  EXPECT_TRUE(f.cbCofins->Checked());
  EXPECT_DOUBLE_EQ(N("OPERACAO_ST_DIEF"), 4);  // no ST value: the CFOP's operation without ST
  // A new CFOP replaces them; another company's observation ticks nothing.
  Item({{"VALOR_ICMS_ST", 30}});
  // With an ST value of 30 on the item, the DIEF operation expected below is the CFOP's operation
  // with ST, 1, where the zero value before gave 4.
  EXPECT_FALSE(Digita(f, f.DBEdit22, QStringLiteral("1403")));
  EXPECT_DOUBLE_EQ(N("CODIGO_BASE_CREDITO"), 2);
  EXPECT_EQ(T("DESCRICAO_BASE_CREDITO"), QStringLiteral("Bens como insumo"));
  EXPECT_DOUBLE_EQ(N("CODIGO_TIPO_CREDITO"), 101);
  EXPECT_EQ(T("DESCRICAO_TIPO_CREDITO"), QStringLiteral("Alíquota básica"));
  EXPECT_FALSE(f.cbPis->Checked());
  EXPECT_FALSE(f.cbCofins->Checked());
  EXPECT_DOUBLE_EQ(N("OPERACAO_ST_DIEF"), 1);
  // Without credit configuration, left from the NCM edit: four fields cleared, focus kept there.
  Item({{"CODIGO_NATUREZA_OPERACAO", QStringLiteral("1102")}});
  // Item put 1102 into the field without an exit of the CFOP edit, so the missing configuration is
  // first met when the NCM edit is left. The NCM text is not touched.
  MostraControle(f.DBEdit24);
  ui.expectBox(QStringLiteral("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza "
                              "de Operação, para o CFOP 1102! Por favor, verifique!"),
               mrOk);
  // Digita is not used because it would clear and retype the NCM. The EAbort raised in the exit
  // comes out of SetFocus directly.
  EXPECT_THROW(f.DBEdit10->SetFocus(), EAbort);
  EXPECT_EQ(f.ActiveControl(), f.DBEdit24);
  for (const char* c : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "DESCRICAO_TIPO_CREDITO"})
    EXPECT_TRUE(q_->FieldByName(QString::fromLatin1(c))->IsNull()) << c;
  // An empty CFOP unticks both credit boxes.
  f.cbPis->SetChecked(true);
  Item({{"CODIGO_NATUREZA_OPERACAO", Null()}});
  // The handler is called directly because the field was emptied through the dataset and the focus
  // is not in the CFOP edit. cbPis was ticked just before, so finding it unticked shows that the
  // handler did it.
  f.DBEdit22Exit(f.DBEdit22);
  EXPECT_FALSE(f.cbPis->Checked());
  EXPECT_FALSE(f.cbCofins->Checked());
}

// The DIEF list by the CFOP's operation and kind and the item's ST value.
TEST_F(ItemFiscalTest, ListaDief) {
  // Codes 1 to 5 belong to entries. Code 9 belongs to exits, yet it must not appear in any of the
  // lists, not even the one for operation S.
  for (auto [codigo, descricao] : {std::pair{1, "Com retenção"}, std::pair{2, "Antecipação"}, std::pair{3, "Já recolhido"},
                                   std::pair{4, "Isenta"}, std::pair{5, "Uso e consumo"}})
    Exec("insert into tavro_fis.operacao_st_dief (codigo, operacao, descricao) values (" + std::to_string(codigo) +
         ", 'E', '" + descricao + "')");
  Exec("insert into tavro_fis.operacao_st_dief (codigo, operacao, descricao) values (9, 'S', 'Saída')");
  struct Caso {
    const char *operacao, *tipo;
    double st;
    std::vector<int> codigos;  // 0: the entry without code
    bool habilitada;
  };
  // An ST value leaves just code 1; without it, 3, 4 and 5 are offered, and FE adds 2. EI gives
  // the entry without code alone and closes the combo. Operation S gives an empty list but leaves
  // the combo open.
  const Caso casos[] = {
      {"E", "DE", 10, {0, 1}, true},       {"E", "DE", 0, {0, 3, 4, 5}, true}, {"E", "FE", 10, {0, 1}, true},
      {"E", "FE", 0, {0, 2, 3, 4, 5}, true}, {"E", "EI", 10, {0}, false},      {"E", "EI", 0, {0}, false},
      {"S", "DE", 0, {}, true},
  };
  TF& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.operacao) + c.tipo + S(c.st));
    // Code 3 is set before the call to see whether it survives. It must be kept even where the new
    // list lacks it, as for DE with an ST value of 10, and cleared just where the combo is closed.
    Item({{"OPERACAO_ST_DIEF", 3}});
    f.configurarDief(QString::fromLatin1(c.operacao), QString::fromLatin1(c.tipo), c.st);
    std::vector<int> lidos;
    for (f.qryDief->First(); !f.qryDief->Eof(); f.qryDief->Next()) {
      // A null code is noted as 0 so that the entry without code can stand in the expected vectors
      // beside the real ones. Its description is the text NULL, not an empty field.
      lidos.push_back(f.qryDief->FieldByName("CODIGO")->IsNull() ? 0 : f.qryDief->FieldByName("CODIGO")->AsInteger());
      if (lidos.back() == 0) EXPECT_EQ(f.qryDief->FieldByName("DESCRITIVO")->AsString(), QStringLiteral("NULL"));
    }
    EXPECT_EQ(lidos, c.codigos);
    EXPECT_EQ(f.lkpcb_Dief->Enabled(), c.habilitada);
    EXPECT_EQ(q_->FieldByName("OPERACAO_ST_DIEF")->IsNull(), !c.habilitada);
  }
  // FE without an ST value gives the longest list, so it is the one used for the picture. The
  // entry without code comes first, which is why one Next reaches code 2.
  f.configurarDief(QStringLiteral("E"), QStringLiteral("FE"), 0);
  f.qryDief->First();
  f.qryDief->Next();
  EXPECT_EQ(f.qryDief->FieldByName("DESCRITIVO")->AsString(), QStringLiteral("2 - Antecipação"));
  f.PageControl2->SetActivePage(f.tsICMSST);
  Imagem(f, "item_icms_st_dief");
}

// The DIFAL page follows the CFOP left in the edit, also when the exit refuses it.
TEST_F(ItemFiscalTest, PaginaDifalPeloCfop) {
  Creditos();
  Cfop("1102", "DE");
  Cfop("2102", "FE");
  Cfop("3102", "EI");
  // Freight is switched on before the editor opens, so the supplier in MT does not cause 2102 and
  // 3102 to be refused by the place rule.
  Exec("update tavro_mat.nota_entrada set eh_frete = 1");
  TF& f = Abre();
  // The page goes from shown to hidden and back to shown, so the test covers the change in both
  // directions.
  for (auto [cfop, visivel] : {std::pair{"2102", true}, std::pair{"1102", false}, std::pair{"3102", true}}) {
    SCOPED_TRACE(cfop);
    EXPECT_FALSE(Digita(f, f.DBEdit22, QString::fromLatin1(cfop)));
    EXPECT_EQ(f.tsDIFAL->TabVisible(), visivel);
    EXPECT_EQ(f.tsDIFAL->Enabled(), visivel);
  }
  // Only the credit base is deleted and the credit type of 2102 remains, so one missing half is
  // enough for the refusal.
  Exec("delete tavro_fis.base_credito_cfop where codigo_natureza_operacao = '2102'");
  ui.expectBox(QRegularExpression(QStringLiteral("^É necessário parametrizar")), mrOk);
  EXPECT_TRUE(Digita(f, f.DBEdit22, QStringLiteral("2102")));
  EXPECT_TRUE(f.tsDIFAL->TabVisible());
}

// ---------------------------------------------------------------- monophasic fuels

// The ICMS code cannot cross the monophasic boundary, nor leave or reach 015.
TEST_F(ItemFiscalTest, TravaDoCodigoMonofasico) {
  Combustivel();
  const QString monofasica = QStringLiteral(
      "Não é possível gravar! A Situação Tributária de ICMS deste item é de Tributação Monofásica e não pode ser "
      "modificada para outra que não seja do mesmo tipo!");
  const QString comum = QStringLiteral(
      "Não é possível gravar! A Situação Tributária de ICMS deste item NÃO é de Tributação Monofásica e não pode ser "
      "modificada para uma que seja do tipo Monofásico. A alteração deve ser feita para uma situação tributária do "
      "mesmo tipo.");
  const QString total = QStringLiteral(
      "Não é permitido alterar a situação Tributária do item quando ela reflete no Valor Total da Nota!.");
  struct Caso {
    const char *antes, *depois;
    QString erro;  // empty: accepted
  };
  // 061 to 060 and 060 to 061 cross the monophasic boundary in either direction. 002 to 053 stays
  // inside it and is accepted. 015 to 053 and back also stay inside, but 015 has a rule of its
  // own, tied to the total of the invoice.
  const Caso casos[] = {{"061", "060", monofasica}, {"060", "061", comum}, {"002", "053", {}},
                        {"015", "053", total},      {"053", "015", total}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.antes) + ">" + c.depois);
    // The starting code is stored before the editor opens, so it is the item's saved code that the
    // typed one is judged against. The editor is closed at the end of the case for the same
    // reason.
    Exec(std::string("update tavro_mat.item_entrada set codigo_situacao_tributaria = '") + c.antes + "'");
    TF& f = Abre();
    if (!c.erro.isEmpty()) ui.expectBox(c.erro, mrOk);
    EXPECT_EQ(Digita(f, f.DBEdit23, QString::fromLatin1(c.depois)), !c.erro.isEmpty());
    if (!c.erro.isEmpty()) EXPECT_EQ(f.ActiveControl(), f.DBEdit23);
    TearDownEditor();
  }
}

// Quantities and values of each code from the taxable quantity 1000.
TEST_F(ItemFiscalTest, CalculoPorCodigo) {
  struct Caso {
    const char* nome;
    const char *cst, *anp;
    Campos item;
    std::vector<std::pair<const char*, double>> espera;
  };
  // Index 27, retained ad rem 1.5 and own ad rem 1.2 are the common starting values. For code 015,
  // 27% of 1000 gives the retained base 270, and 270 times 1.5 gives 405. The rest, 730, times 1.2
  // gives 876.
  const Campos quinze{{"PERCENTUAL_INDICE_MISTURA", 27}, {"ADREMICMSRETEN", 1.5}, {"ICMS", 1.2}};
  // The destination figure counts for two of the ANP codes, in different ways: 50 is a percentage,
  // 405 to 202.5, while 1.5 is a factor, 405 to 607.5. For 820101034 it is ignored. Code 053 takes
  // 40% of 1200, 480, as deferred and leaves 720. Code 061 clears its own base and value, starting
  // from 9, and computes 1000 times 1.1 as 1100.
  const Caso casos[] = {
      {"15", "015", "820101034", quinze,
       {{"BASE_CALCULO_ICMS", 730}, {"VALOR_ICMS_NFE", 876}, {"QBCMONORETEN", 270}, {"VICMSMONORETEN", 405}}},
      {"15_destino_50", "015", "420102004", {{"PERCENTUAL_DESTINO", 50}}, {{"VICMSMONORETEN", 202.5}}},
      {"15_destino_1_5", "015", "420105001", {{"PERCENTUAL_DESTINO", 1.5}}, {{"VICMSMONORETEN", 607.5}}},
      {"15_destino_outro_anp", "015", "820101034", {{"PERCENTUAL_DESTINO", 50}}, {{"VICMSMONORETEN", 405}}},
      {"53_sem_diferimento", "053", "820101034", {{"ICMS", 1.2}, {"ICMS_DIFERIDO", 0}},
       {{"BASE_CALCULO_ICMS", 1000}, {"VICMSMONOOP", 1200}, {"VICMSMONODIF", 0}, {"VALOR_ICMS_NFE", 1200}}},
      {"53_diferido", "053", "820101034", {{"ICMS", 1.2}, {"ICMS_DIFERIDO", 40}},
       {{"VICMSMONOOP", 1200}, {"VICMSMONODIF", 480}, {"VALOR_ICMS_NFE", 720}}},
      {"02", "002", "820101034", {{"ICMS", 1.2}}, {{"BASE_CALCULO_ICMS", 1000}, {"VALOR_ICMS_NFE", 1200}}},
      {"61", "061", "820101034", {{"ADREMICMSRET", 1.1}, {"BASE_CALCULO_ICMS", 9}, {"VALOR_ICMS_NFE", 9}},
       {{"BASE_CALCULO_ICMS", 0}, {"VALOR_ICMS_NFE", 0}, {"QBCMONORET", 1000}, {"VICMSMONORET", 1100}}},
  };
  Combustivel();
  TF& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The two fields set to 5 are leftovers that the calculation must bring to 0 for every code;
    // the checks after the loop over the expected fields look at them.
    Item({{"CODIGO_SITUACAO_TRIBUTARIA", QString::fromLatin1(c.cst)}, {"CODIGO_PRODUTO_ANP", QString::fromLatin1(c.anp)},
          {"VALOR_ICMS_DESTACADO_NFE", 5}, {"BASE_DIFERENCIAL_ALIQUOTA", 5}});
    // The editor stays open through the loop, so the shared rates and the destination figure are
    // put back before the case's own values, which are written last and win. ICMS_DIFERIDO is not
    // among the values put back here, so a case that depends on it has to set it.
    Item(quinze);
    Item({{"PERCENTUAL_DESTINO", 0}});
    Item(c.item);
    f.calcularIcmsMonofasico();
    for (const auto& [campo, valor] : c.espera) EXPECT_NEAR(N(campo), valor, 1e-9) << campo;
    EXPECT_DOUBLE_EQ(N("VALOR_ICMS_DESTACADO_NFE"), 0);
    EXPECT_DOUBLE_EQ(N("BASE_DIFERENCIAL_ALIQUOTA"), 0);
    EXPECT_TRUE(f.tsMonofasica->TabVisible());
    EXPECT_EQ(f.Label24->Caption(), QStringLiteral("Valor ad rem"));
  }
}

// The rates each code loads, from the fuel table or (categories asking for it) from the ICMS
// group of the material's product for the partner's region; a new row receives nothing.
TEST_F(ItemFiscalTest, CargaDasAliquotas) {
  Combustivel();
  // The chain for the group rates is client 3, state GO, region 5. The group rows below carry
  // destino '5', and they are found through that region and the product's group 5.
  Exec("insert into tavro_mat.estado (uf, descricao_uf, codigo_regiao_uf) values ('GO', 'Goiás', 5)");
  Exec("insert into tavro_fin.cliente (codigo_cliente, razao_social, uf) values (3, 'Cliente GO', 'GO')");
  Exec("update tavro_mat.nota_entrada set codigo_cliente = 3");
  struct Grupo {
    const char* cst;
    double aliquota, adremret, reducao, diferido;
  };
  int id = 0;
  // There are rows for 053 and 061 but none for 002, which the last case uses to see what happens
  // when the group has no line for the code.
  for (const Grupo& g : {Grupo{"053", 0.9, 0, 5, 40}, Grupo{"061", 0, 1.4, 0, 0}})
    Exec("insert into tavro_ven.item_grupo_icms (sequencial_item_grupo_icms, sequencial_grupo_icms, destino, "
         "codigo_situacao_tributaria, aliquota, adremicmsret, reducao, icms_diferido) values (" +
         std::to_string(++id) + ", 5, '5', '" + g.cst + "', " + S(g.aliquota) + ", " + S(g.adremret) + ", " +
         S(g.reducao) + ", " + S(g.diferido) + ")");
  struct Caso {
    const char* nome;
    int grupo;
    const char* cst;
    Campos item;
    std::vector<std::pair<const char*, double>> espera;
  };
  // From the table, 015 takes 1.2 less 10%, 1.08, and rounds the typed 1.45678 to four places,
  // 1.4568. Code 061 fills its zero rate with 1.2. From the group, 053 keeps the rate 0.9 as it
  // stands and brings the reduction 5 and the deferral 40 as separate fields. With no line in the
  // group the old rate 7 becomes 0 and is not kept.
  const Caso casos[] = {
      {"15_tabela", 0, "015", {{"REDUCAO_ICMS", 10}, {"ADREMICMSRETEN", 1.45678}, {"QBCMONORET", 3}, {"QBCMONORETEN", 8}},
       {{"ICMS", 1.08}, {"ADREMICMSRETEN", 1.4568}, {"PERCENTUAL_INDICE_MISTURA", 27}, {"QBCMONORET", 0},
        {"QBCMONORETEN", 8}, {"REDUCAO_ICMS", 10}}},
      {"02_tabela", 0, "002", {{"QBCMONORETEN", 8}, {"MOTREDADREM", 1}},
       {{"ICMS", 1.2}, {"QBCMONORETEN", 0}, {"MOTREDADREM", 9}}},
      {"61_tabela_sem_anterior", 0, "061", {{"ADREMICMSRET", 0}, {"QBCMONORET", 3}}, {{"ICMS", 0}, {"ADREMICMSRET", 1.2}, {"QBCMONORET", 3}}},
      {"53_grupo", 1, "053", {{"QBCMONORETEN", 8}},
       {{"ICMS", 0.9}, {"REDUCAO_ICMS", 5}, {"ICMS_DIFERIDO", 40}, {"QBCMONORETEN", 0}}},
      {"61_grupo", 1, "061", {}, {{"ICMS", 0}, {"ADREMICMSRET", 1.4}}},
      {"sem_linha_no_grupo", 1, "002", {{"ICMS", 7}}, {{"ICMS", 0}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // This flag of the invoice's category chooses the source of the rates: 0 for the fuel table, 1
    // for the ICMS group. It is changed with the editor closed, and the editor is opened
    // afterwards.
    Exec("update tavro_mat.categoria_nota_entrada set solicitar_boletim_ocorrencia = " + std::to_string(c.grupo));
    TF& f = Abre();
    // The tax code is written before the case's other values, so whatever the row does on a change
    // of code cannot overwrite them.
    Item({{"CODIGO_SITUACAO_TRIBUTARIA", QString::fromLatin1(c.cst)}});
    Item(c.item);
    f.carregarDadosMonofasicos();
    for (const auto& [campo, valor] : c.espera) EXPECT_NEAR(N(campo), valor, 1e-9) << campo;
    TearDownEditor();
  }
  // A new row: nothing is written beyond the header's defaults of a new item.
  TF& f = Abre();
  // Abre leaves the existing row in edit, so that edit is dropped before a new row is started in
  // the same dataset.
  q_->Cancel();
  q_->Insert();
  Item({{"CODIGO_MATERIAL", 7}, {"CODIGO_SITUACAO_TRIBUTARIA", QStringLiteral("002")}});
  // The reason is noted after the insert because a new item may already have a default there.
  // Comparing before and after tests that the load adds nothing, without fixing the default.
  // VarToStr lets a null be compared as text.
  const QString motivo = VarToStr(q_->FieldByName("MOTREDADREM")->Value());
  f.carregarDadosMonofasicos();
  EXPECT_TRUE(q_->FieldByName("ICMS")->IsNull() || N("ICMS") == 0);
  EXPECT_EQ(VarToStr(q_->FieldByName("MOTREDADREM")->Value()), motivo);
}

// A ticked box keeps the typed value; the user's untick computes it again, the program's does not.
TEST_F(ItemFiscalTest, CaixasMonofasicas) {
  Combustivel();
  // With these values the computed retained base is 270 and its tax 405. The typed 100 used below
  // differs from 270, so a kept value and a computed one cannot be confused.
  Exec("update tavro_mat.item_entrada set codigo_situacao_tributaria = '015', percentual_indice_mistura = 27, "
       "adremicmsreten = 1.5, icms = 1.2");
  TF& f = Abre();
  f.PageControl2->SetActivePage(f.tsMonofasica);
  // The tick must do three things: store the flag in the row, open the edit for typing and move
  // the focus into it.
  ui::testing::click(*f.CkB_Libera_qBCMonoReten);
  EXPECT_DOUBLE_EQ(N("LIBERA_QBCMONORETEN"), 1);
  EXPECT_TRUE(f.BEdt_qBCMonoReten->Enabled());
  EXPECT_FALSE(f.BEdt_qBCMonoReten->ReadOnly());
  EXPECT_EQ(f.ActiveControl(), f.BEdt_qBCMonoReten);
  f.BEdt_qBCMonoReten->SetText(QString());
  ui::testing::typeInto(*f.BEdt_qBCMonoReten, QStringLiteral("100"));
  f.Edt_PercentualDestino->SetFocus();  // a changed quantity computes the rest, the typed one kept
  EXPECT_DOUBLE_EQ(N("QBCMONORETEN"), 100);
  // 100 times the rate 1.5. A value of 405 here would mean that the typed quantity had been
  // replaced by the computed 270.
  EXPECT_DOUBLE_EQ(N("VICMSMONORETEN"), 150);
  // The program's untick leaves the value.
  f.Edt_PercentualDestino->SetFocus();
  // The box is changed by code while the focus is on another control. The flag in the row must
  // follow, but the quantity 100 must stay.
  f.CkB_Libera_qBCMonoReten->SetChecked(false);
  EXPECT_DOUBLE_EQ(N("LIBERA_QBCMONORETEN"), 0);
  EXPECT_DOUBLE_EQ(N("QBCMONORETEN"), 100);
  // The user's untick computes it again.
  f.CkB_Libera_qBCMonoReten->SetChecked(true);
  f.CkB_Libera_qBCMonoReten->SetFocus();
  ui::testing::click(*f.CkB_Libera_qBCMonoReten);
  EXPECT_FALSE(f.CkB_Libera_qBCMonoReten->Checked());
  // 27% of 1000 replaces the typed 100, and the tax follows as 270 times 1.5.
  EXPECT_DOUBLE_EQ(N("QBCMONORETEN"), 270);
  EXPECT_DOUBLE_EQ(N("VICMSMONORETEN"), 405);
  // An emptied rate counts as 0 and computes.
  EXPECT_FALSE(Digita(f, f.BEdt_adRemICMSReten, QString()));
  EXPECT_DOUBLE_EQ(N("VICMSMONORETEN"), 0);
}

// Which controls each code opens and closes, and their colours.
TEST_F(ItemFiscalTest, ControlesPorCodigo) {
  Combustivel();
  struct Caso {
    const char* cst;
    std::vector<std::pair<const char*, bool>> abertos;
  };
  // The pairs give a control's name and whether it must be enabled. BEdt_qBCMonoReten has its
  // release flag set in the row throughout: 015, 053 and 061 leave it open, while 002 and 000
  // close it in spite of the flag.
  const Caso casos[] = {
      {"002", {{"DBEdit20", false}, {"edtIcmsDiferido", false}, {"CkB_Libera_qBCMonoReten", false},
               {"BEdt_qBCMonoReten", false}, {"BEdt_adRemICMSReten", false}, {"Edt_adRemICMSRet", false},
               {"DBEdit25", false}, {"DBEdit37", false}, {"DBEdit4", true}}},
      {"015", {{"DBEdit20", true}, {"edtIcmsDiferido", false}, {"CkB_Libera_qBCMonoReten", true},
               {"CkB_LiberavICMSMonoReten", true}, {"BEdt_adRemICMSReten", true}, {"Edt_PercentualDestino", true},
               {"RdG_MotivoReducaoAdRem", true}, {"BEdt_qBCMonoReten", true}, {"Edt_vICMSMonoReten", false},
               {"CkB_LiberaqBCMonoRet", false}, {"chkLiberadaValorDesoneracao", true}}},
      {"053", {{"edtIcmsDiferido", true}, {"DBEdit20", false}, {"CkB_Libera_qBCMonoReten", false},
               {"BEdt_qBCMonoReten", true}, {"Edt_vICMSMonoReten", false}, {"BEdt_adRemICMSReten", false}}},
      {"061", {{"DBEdit4", false}, {"chkLiberadaBaseICMS", false}, {"Edt_ValorIcmsDestacadoNfe", false},
               {"CkB_LiberaqBCMonoRet", true}, {"CkB_LiberavICMSMonoRet", true}, {"Edt_adRemICMSRet", true},
               {"Edt_qBCMonoRet", false}, {"BEdt_qBCMonoReten", true}}},
      {"000", {{"DBEdit4", true}, {"DBEdit25", true}, {"DBEdit37", true}, {"BEdt_qBCMonoReten", false},
               {"Edt_PercentualDestino", false}, {"RdG_MotivoReducaoAdRem", false}}},
  };
  TF& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cst);
    // One release flag is set and two are not, so an edit with its box ticked and one without can
    // be compared in the same case. Under 015 that opens BEdt_qBCMonoReten and leaves
    // Edt_vICMSMonoReten closed.
    Item({{"CODIGO_SITUACAO_TRIBUTARIA", QString::fromLatin1(c.cst)}, {"LIBERA_QBCMONORETEN", 1},
          {"LIBERA_VICMSMONORETEN", 0}, {"LIBERA_QBCMONORET", 0}});
    // These controls are opened again because an earlier case may have closed them, as 002 does
    // with DBEdit25 and DBEdit37. A control found closed was then closed by the call being tested.
    for (const char* n : {"DBEdit4", "DBEdit25", "DBEdit37", "chkLiberadaValorDesoneracao"}) Controle(f, n)->SetEnabled(true);
    // The method takes the last two digits of the code, so 015 is passed as 15.
    f.configurarCamposMonofasicos(QString::fromLatin1(c.cst).right(2));
    for (const auto& [nome, aberto] : c.abertos) EXPECT_EQ(Controle(f, nome)->Enabled(), aberto) << nome;
    if (std::string(c.cst) == "015") {
      // TColor keeps its bytes in blue, green, red order, so 0xAEFFFF is a light yellow. It is
      // expected for 015, while 053, with the same box ticked, shows the plain window colour.
      EXPECT_EQ(f.BEdt_qBCMonoReten->Color(), TColor(0xAEFFFF));  // its group's code, box ticked
      EXPECT_EQ(f.Edt_vICMSMonoReten->Color(), clMenu);
      EXPECT_EQ(f.Edt_vICMSMonoReten->Font()->Color(), clGray);
      EXPECT_EQ(f.BEdt_adRemICMSReten->Color(), clWindow);
    }
    if (std::string(c.cst) == "053") EXPECT_EQ(f.BEdt_qBCMonoReten->Color(), clWindow);
  }
  // A monophasic code outside the table leaves everything as it was.
  Exec("insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
       "codigo_tipo_tributacao, tributacao_monofasica) values ('030', 'Outro', 1, 1)");
  Item({{"CODIGO_SITUACAO_TRIBUTARIA", QStringLiteral("030")}});
  // The codes 002 and 053 close DBEdit20, so finding it still open after the call shows that 30
  // was passed over and not handled like one of them.
  f.DBEdit20->SetEnabled(true);
  f.configurarCamposMonofasicos(QStringLiteral("30"));
  EXPECT_TRUE(f.DBEdit20->Enabled());
}

// The page and the ICMS captions of every code, as shown.
TEST_F(ItemFiscalTest, ImagensDaPaginaMonofasica) {
  Combustivel();
  for (const char* cst : {"002", "015", "053", "061"}) {
    SCOPED_TRACE(cst);
    // The code is stored before the editor opens, so the pictures show the page as the opening
    // itself sets it up, without an exit from the code edit.
    Exec(std::string("update tavro_mat.item_entrada set codigo_situacao_tributaria = '") + cst + "'");
    TF& f = Abre();
    EXPECT_TRUE(f.tsMonofasica->TabVisible());
    EXPECT_EQ(f.Label5->Caption(), QStringLiteral("Base ICMS Monofásico"));
    EXPECT_FALSE(f.Label25->Visible());
    f.PageControl2->SetActivePage(f.tsMonofasica);
    Imagem(f, std::string("item_monofasica_") + cst);
    f.PageControl2->SetActivePage(f.tsICMS);
    if (std::string(cst) == "015") Imagem(f, "item_icms_monofasico");
    TearDownEditor();
  }
  // Not a fuel: no page, the usual captions.
  Exec("delete tavro_fis.combustiveis_trib_monofasic");
  // Both conditions are removed, the fuel table's rows and the monophasic code, before the editor
  // opens on an ordinary item.
  Exec("update tavro_mat.item_entrada set codigo_situacao_tributaria = '000'");
  TF& f = Abre();
  EXPECT_FALSE(f.tsMonofasica->TabVisible());
  EXPECT_EQ(f.Label24->Caption(), QStringLiteral("Alíquota"));
  EXPECT_TRUE(f.Label25->Visible());
  EXPECT_EQ(f.Label12->Caption(), QStringLiteral("Valor Imposto"));
}

// ---------------------------------------------------------------- IVA

// A company of country 5860 opens on the IVA page; the first heading computes nothing, a later
// change does; leaving base or rate unchanged keeps the values.
TEST_F(ItemFiscalTest, PaginaIva) {
  // An update that finds no row does nothing and gives no error, so the count that follows decides
  // whether the configuration row has to be inserted.
  Exec("update tavro.config_tavro set codigo_pais_empresa = 5860");
  if (Scalar("select count(*) from tavro.config_tavro").asDouble() == 0)
    Exec("insert into tavro.config_tavro (codigo_pais_empresa) values (5860)");
  // The item opens without a heading, so the first one typed below is a filling in and not a
  // change.
  Exec("update tavro_mat.item_entrada set codigo_situacao_tributaria = null, iva_inciso = 'a', iva_caixa = '12'");
  TF& f = Abre();
  // Without a heading the show cleared the rate: the row as the user finds it.
  Item({{"BASE_CALCULO_ICMS", 500}, {"VALOR_ICMS_NFE", 77}, {"ICMS", 12}});
  EXPECT_EQ(f.PageControl2->ActivePage(), f.tsIVA);
  EXPECT_TRUE(f.tsIVA->TabVisible());
  EXPECT_FALSE(f.tsICMS->TabVisible());
  EXPECT_EQ(f.DBEditCasilla->Text(), QStringLiteral("12"));
  Imagem(f, "item_iva");
  // 12% of 500 would be 60. The stored 77 does not match on purpose, so its survival here and
  // after retyping the same base and rate shows that nothing was computed.
  EXPECT_FALSE(Digita(f, f.DBEditRubro, QStringLiteral("000")));
  EXPECT_EQ(T("DESCRICAO_SITUACAO_TRIBUTARIA"), QStringLiteral("ICMS 000"));
  EXPECT_DOUBLE_EQ(N("BASE_CALCULO_ICMS"), 500);
  EXPECT_DOUBLE_EQ(N("VALOR_ICMS_NFE"), 77);
  EXPECT_FALSE(Digita(f, f.DBEditBaseIVA, QStringLiteral("500")));
  EXPECT_FALSE(Digita(f, f.DBEditAliquotaIVA, QStringLiteral("12")));
  EXPECT_DOUBLE_EQ(N("VALOR_ICMS_NFE"), 77);
  // A changed base is used as typed: 12% of 400 is 48.
  EXPECT_FALSE(Digita(f, f.DBEditBaseIVA, QStringLiteral("400")));
  EXPECT_DOUBLE_EQ(N("VALOR_ICMS_NFE"), 48);
  EXPECT_FALSE(Digita(f, f.DBEditAliquotaIVA, QStringLiteral("10")));  // the base from the goods value again
  // A changed rate works differently from a changed base: the typed 400 is dropped for the goods
  // value 5000, and 10% of it gives 500.
  EXPECT_DOUBLE_EQ(N("BASE_CALCULO_ICMS"), 5000);
  EXPECT_DOUBLE_EQ(N("VALOR_ICMS_NFE"), 500);
  // The base is set to 300 so that a recalculation can be seen. Going from heading 000 to 020 must
  // bring it back to the goods value 5000.
  Item({{"BASE_CALCULO_ICMS", 300}});
  EXPECT_FALSE(Digita(f, f.DBEditRubro, QStringLiteral("020")));
  EXPECT_DOUBLE_EQ(N("BASE_CALCULO_ICMS"), 5000);
}

// ---------------------------------------------------------------- remittance note

// A qualifying note is an exit storage remittance to the supplier's entity with the item's
// material; of two of one number the lowest key answers; clearing the number clears the key.
TEST_F(ItemFiscalTest, NotaRemessa) {
  Combustivel();
  // Client 10 shares entity 1 with the supplier and client 11 does not. The link between the
  // supplier and the exit note's client is the entity, not the code or the name.
  Exec("insert into tavro_fin.cliente (codigo_cliente, razao_social, id_entidade) values (10, 'Distribuidora', 1)");
  Exec("insert into tavro_fin.cliente (codigo_cliente, razao_social, id_entidade) values (11, 'Outra', 2)");
  Exec("insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, remessa_armazenagem) "
       "values (1, 'Remessa para armazém', 1)");
  Exec("insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, remessa_armazenagem) "
       "values (2, 'Venda', 0)");
  Exec("insert into tavro_ven.produto (sequencial_produto, codigo_material) values (71, 8)");
  // This local type hides the fixture's Nota method inside the test, so the invoice cannot be
  // changed through that short name here.
  struct Nota {
    int chave, numero, cliente, categoria, produto;
    const char* situacao;
  };
  // Note 500 meets every condition. The others that must fail each break one: 501 has another
  // entity, 502 has product 71 of material 8, 504 has a category that is no storage remittance and
  // 505 has status C. Number 503 is held by keys 6 and 5, inserted in that order, so the lowest
  // key is not simply the first row.
  for (const Nota& n : {Nota{1, 500, 10, 1, 70, "I"}, Nota{2, 501, 11, 1, 70, "I"}, Nota{3, 502, 10, 1, 71, "I"},
                        Nota{6, 503, 10, 1, 70, "I"}, Nota{5, 503, 10, 1, 70, "I"}, Nota{7, 504, 10, 2, 70, "I"},
                        Nota{8, 505, 10, 1, 70, "C"}}) {
    // The day comes from the number, 500 on 01/02 up to 505 on 06/02, which gives the search a
    // date order to follow. The fixed leading zero holds while the number stays between 500 and
    // 508.
    Exec("insert into tavro_mat.nota_saida (sequencial_nota_saida, nota_saida, codigo_cliente, situacao, "
         "sequencial_categoria_pedido, data_saida) values (" + std::to_string(n.chave) + ", " + std::to_string(n.numero) +
         ", " + std::to_string(n.cliente) + ", '" + n.situacao + "', " + std::to_string(n.categoria) +
         ", to_date('0" + std::to_string(n.numero - 499) + "/02/2026', 'dd/mm/yyyy'))");
    Exec("insert into tavro_ven.item_saida_produto (id_item_saida_produto, sequencial_nota_saida, sequencial_produto) "
         "values (" + std::to_string(n.chave) + ", " + std::to_string(n.chave) + ", " + std::to_string(n.produto) + ")");
  }
  TF& f = Abre(1);
  EXPECT_TRUE(f.pnlNotaSaida->Visible());
  EXPECT_TRUE(f.btnNotaRemessa->Enabled());
  EXPECT_FALSE(f.edtNotaRemessa->ReadOnly());
  Imagem(f, "item_nota_remessa");
  const QString nao = QStringLiteral("Atenção! Nota Remessa não localizada. Por favor verifique.");
  for (auto [numero, chave] : {std::pair{"500", 1}, std::pair{"501", 0}, std::pair{"502", 0}, std::pair{"503", 5},
                               std::pair{"504", 0}, std::pair{"505", 0}}) {
    SCOPED_TRACE(numero);
    // Key 99 belongs to no note here. If a refused number left the old key in place, the check for
    // 0 would find 99.
    Item({{"SEQUENCIAL_NOTA_SAIDA", 99}});
    if (!chave) ui.expectBox(nao, mrOk);
    EXPECT_EQ(Digita(f, f.edtNotaRemessa, QString::fromLatin1(numero)), chave == 0);
    EXPECT_DOUBLE_EQ(N("SEQUENCIAL_NOTA_SAIDA"), chave);
    if (!chave) {  // the focus stayed: out of the edit emptied
      // Leaving the edit empty is accepted, so the case can end without a second box.
      f.edtNotaRemessa->SetText(QString());
      f.DBEdit10->SetFocus();
    }
  }
  EXPECT_FALSE(Digita(f, f.edtNotaRemessa, QString()));
  EXPECT_TRUE(q_->FieldByName("SEQUENCIAL_NOTA_SAIDA")->IsNull());
  // The search lists the qualifying numbers once each, by date, supplier and material bound.
  db->clearLog();
  ModalScript::push("F_PesquisaGlobal5", [](TForm& form) {
    TQuery& lista = *dynamic_cast<TF_PesquisaGlobal5&>(form).Query;
    std::vector<int> numeros;
    // The first column of the search is the note number.
    for (lista.First(); !lista.Eof(); lista.Next()) numeros.push_back(lista.Fields()[0]->AsInteger());
    // 503 appears once although two notes carry it, and it follows 500 because its date is 04/02
    // against 01/02.
    EXPECT_EQ(numeros, (std::vector<int>{500, 503}));
    return mrCancel;
  });
  f.btnNotaRemessaClick(f.btnNotaRemessa);
  // The expectations inside the loop run only for a statement that reads the exit notes. The flag
  // makes the test fail if no such statement was logged, instead of passing without having checked
  // anything.
  bool ligado = false;
  for (const std::string& s : Statements())
    if (s.find("NOTA_SAIDA NS") != std::string::npos) {
      ligado = true;
      // The supplier and the material must appear as named parameters in the statement text, not
      // as values written into it.
      EXPECT_NE(s.find(":CODIGO_FORNECEDOR"), std::string::npos);
      EXPECT_NE(s.find(":CODIGO_MATERIAL"), std::string::npos);
    }
  EXPECT_TRUE(ligado);
}
