// The item editor's IBS/CBS tab, ICMS relief, DIFAL and social-security withholding over an
// engine holding one invoice with one item, driven as a user does on the shown editor.
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/invoice_items/item_editor_fixture.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "module/invoice_items/U_Nota_Entrada_Detalhe_Item_Processos.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using TF = TF_NotasEntradaDetalheItem;
using ui::testing::ModalScript;
using Campos = std::vector<std::pair<const char*, Variant>>;

// The warning text in full, expected by ParametrizacaoDiferenteAvisaUmaVez when the item's stored
// rates differ from those in force. A change of wording in the editor has to be made here too.
const char* const kDriftReforma =
    "Identificamos que a parametrização de IBS e CBS atual está diferente do que foi calculado na ocasião da emissão "
    "da Nota. As alíquotas e valores de IBS e CBS serão atualizados!";

// Base of all the tests here. SetUp seeds one invoice with one item, Abre shows the editor on it,
// and the tests then write fields through Item, run a handler or a click, and read the result back
// with N. The editor reads the seeded rows, so a test that needs other settings runs its update
// before Abre.
class ItemImpostosTest : public entrytest::ModuleTest, protected itemtest::EditorDoItem {
protected:
  // Seeds the rows the editor reads and puts the scripted message boxes in place. The base class
  // comes first, because the inserts run through what it prepares.
  void SetUp() override {
    ModuleTest::SetUp();
    Sync();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    // The order matters: the updates of the company and the supplier follow their inserts, and the
    // town and activity they refer to are already there. The expected figures rest on these rows:
    // goods of 1000, rates of 0.1, 0.1 and 0.9 percent, and an emission date of 2 March 2026,
    // which lies between the two reform start dates the tests use.
    for (const char* sql : {
             "insert into tavro.config_tavro (inicio_reforma_tributaria, calculo_faturamento) values ('01/01/2026', 'METODO_M')",
             "insert into tavro_fis.empresa (codigo_empresa, razao_social, uf, exige_beneficio_fiscal_icms) "
             "values (1, 'Frigorifico', 'RS', 1)",
             "insert into tavro_ven.entidade (id_entidade, nome, tipo_entidade) values (1, 'Fornecedor', 'J')",
             "insert into tavro_mat.fornecedor (codigo_fornecedor, id_entidade, liminar_excluir_icms_base_pis, "
             "forma_calculo_difal) values (1, 1, 0, 'U')",
             "insert into tavro_fin.cliente (codigo_cliente, razao_social) values (1, 'Cliente')",
             // What the browse's statement joins: the currency, the category's model, the company's town and
             // activity; the supplier from São Paulo.
             "insert into tavro_fin.indice (codigo_indice, descricao) values (1, 'Real')",
             "insert into tavro_fis.modelo_documento_efd (id_modelo_documento_efd, codigo, descricao) "
             "values (1, '55', 'NOTA FISCAL ELETRÔNICA')",
             "insert into tavro_fin.cidade (id_cidade, descricao, uf, codigo_ibge) values (4314902, 'Porto Alegre', 'RS', 4314902)",
             "insert into tavro_ven.cnae (id_cnae, codigo, descricao) values (111301, '0111301', 'Cultivo de arroz')",
             "update tavro_fis.empresa set id_cidade = 4314902, id_cnae = 111301 where codigo_empresa = 1",
             "update tavro_mat.fornecedor set uf = 'SP', cgc = '11.222.333/0001-81' where codigo_fornecedor = 1",
             "insert into tavro_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, utiliza_permissao_usuario, "
             "devolucao, id_modelo_documento_efd) values (1, 'Compra', 0, 0, 1)",
             "insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada, codigo_fornecedor, "
             "codigo_cliente, sequencial_categoria_entrada, total_produtos, data_emissao, data_entrada, data_livro, "
             "codigo_indice, origem, situacao) "
             "values (1, 1, 100, 1, 1, 1, 1000, date '2026-03-02', date '2026-03-05', date '2026-03-05', 1, 'M', 'F')",
             "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, ncm) values (1, 1, '02011000')",
             "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) "
             "values ('2102', 'Compra fora do estado', 'E', 'FE')",
             "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, codigo_ncm, id_classificacao_fiscal, "
             "id_cclasstrib_ibs_cbs, cst_ibs_cbs) values (1, '0201.10.00', 31, '000001', '000')",
             "insert into tavro_fis.cclasstrib_ibs_cbs (id_cclasstrib_ibs_cbs, cst_ibs_cbs, descricao) "
             "values ('000001', '000', 'Tributação integral')",
             "insert into tavro_fis.situacao_tributaria_ibscbs (codigo_sit_tributaria_ibscbs, descricao) "
             "values ('000', 'Tributação integral')",
             "insert into tavro_fis.aliquota_ibs_cbs (id_aliquota_ibs_cbs, inicio_vigencia, aliquota_ibs_uf, "
             "aliquota_ibs_mun, aliquota_cbs) values (1, date '2026-01-01', 0.1, 0.1, 0.9)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
             "codigo_tipo_tributacao, substituicao_tributaria, codigo_tipo_reducao, diferimento) "
             "values ('000', 'Tributada integralmente', 1, 0, 0, 0)",
             "insert into tavro_mat.material (sequencial_material, codigo_material, nome_material, codigo_unidade_medida, "
             "id_classificacao_fiscal) values (5, 5, 'Sal mineral', 'UN', 31)",
             // One item of 1000 from another state; its IBS/CBS as the database computes them today.
             "insert into tavro_mat.item_entrada (sequencial_item_entrada, id_item_nota, sequencial_nota_entrada, codigo_empresa, "
             "sequencial_material, codigo_material, codigo_natureza_operacao, codigo_situacao_tributaria, quantidade_conversao, quantidade_und, "
             "valor_unitario_item, valor_mercadoria, valor_total, base_calculo_icms, situacao_tributaria_ibscbs, "
             "id_cclasstrib_ibs_cbs, aliquota_ibs_uf, aliquota_efetiva_ibs_uf, aliquota_ibs_mun, aliquota_efetiva_ibs_mun, "
             "aliquota_cbs, aliquota_efetiva_cbs) "
             "values (1, 1, 1, 1, 5, 5, '2102', '000', 10, 10, 100, 1000, 1000, 1000, '000', '000001', 0.1, 0.1, 0.1, 0.1, 0.9, 0.9)",
         })
      Exec(sql);
    // From here on message boxes are answered by the script, so a test has to announce a box with
    // expectBox before the action that raises it.
    ui::SetBoxService(&ui.script());
  }

  // Closes the editor before the base class takes down what it stands on.
  void TearDown() override {
    Fecha();
    ModuleTest::TearDown();
  }

  // Tests with several cases call this between them and TearDown calls it once more, so
  // FechaEditor must accept that no editor is open.
  void Fecha() { FechaEditor(); }

  // The editor shown on the item in edit, the invoice opened as the browse opens it.
  TF& Abre() {
    // Both ids are the seeded ones. The invoice has to be open before its item can be.
    AbreNota(1);
    return AbreItem(1);
  }

  // Writes straight to the dataset's fields, not through the controls, so no OnEnter or OnExit
  // runs. A test that needs the effect of leaving a field calls that handler itself.
  void Item(const Campos& campos) {
    for (const auto& [nome, valor] : campos) q_->FieldByName(QString::fromLatin1(nome))->SetValue(valor);
  }

  // Null reads as 0, so an expected 0 does not tell an empty column from a zero one. Where the
  // difference counts, the tests compare the field's Value instead.
  double N(const char* nome) const {
    const TField* c = q_->FieldByName(QString::fromLatin1(nome));
    return c->IsNull() ? 0 : c->AsFloat();
  }

  // Only checks that a picture could be taken, not what it shows. The page meant to appear in it
  // has to be made active first.
  static void Imagem(TForm& f, const char* nome) {
    EXPECT_FALSE(ui::testing::picture(f, nome).isNull());
  }

  // The member shares its name with the namespace ui. That works because a name before :: is
  // looked up only among namespaces and types, so ui::testing::click still means the namespace
  // inside the tests.
  ui::testing::ScriptedUi ui;
};

// VALOR_IBS is left out, as it is the sum of the state and municipal values and not an amount of
// its own.
const char* const kValoresIBSCBS[] = {"BASE_CALCULO_IBS_CBS", "VALOR_DIFERIMENTO_IBS_UF", "VALOR_IBS_UF",
                                      "VALOR_DIFERIMENTO_IBS_MUN", "VALOR_IBS_MUN", "VALOR_DIFERIMENTO_CBS", "VALOR_CBS"};

}  // namespace

// ---------------------------------------------------------------- IBS/CBS

// Before the reform nothing is shown, computed or zeroed; before its start only what the user
// took over is kept; from it on the base and values come from the database.
TEST_F(ItemImpostosTest, ReformaPorDataDeInicio) {
  Exec("update tavro.config_tavro set inicio_reforma_tributaria = null");
  TF& f = Abre();
  EXPECT_FALSE(f.tsIBSCBS->TabVisible());
  // A calculation over the seeded item would give 9 and 2, so finding 7 and 3 afterwards shows
  // that nothing was computed.
  Item({{"VALOR_CBS", 7}, {"VALOR_IBS", 3}});
  f.prc_liberadoIBSCBS(nullptr, false, false);
  EXPECT_DOUBLE_EQ(N("VALOR_CBS"), 7);
  EXPECT_DOUBLE_EQ(N("VALOR_IBS"), 3);
  Fecha();

  // Emitted before the start: zeros, but for the ticked CBS value.
  Exec("update tavro.config_tavro set inicio_reforma_tributaria = '01/06/2026'");
  TF& g = Abre();
  // The tick is set through its column, without a click. Only VALOR_CBS has one, so the state
  // value and the base, though filled in here, must fall to zero.
  Item({{"LIBERADO_VALOR_CBS", 1}, {"VALOR_CBS", 7}, {"VALOR_IBS_UF", 4}, {"BASE_CALCULO_IBS_CBS", 900}});
  g.prc_liberadoIBSCBS(nullptr, false, false);
  EXPECT_DOUBLE_EQ(N("VALOR_CBS"), 7);
  for (const char* c : {"VALOR_IBS_UF", "BASE_CALCULO_IBS_CBS", "VALOR_IBS"}) EXPECT_DOUBLE_EQ(N(c), 0) << c;
  Fecha();

  Exec("update tavro.config_tavro set inicio_reforma_tributaria = '01/01/2026'");
  TF& h = Abre();
  EXPECT_TRUE(h.tsIBSCBS->TabVisible());
  EXPECT_EQ(h.AbaReforma->pgcReformaTributaria->ActivePageIndex(), 0);
  h.prc_liberadoIBSCBS(nullptr, false, false);
  // The goods value of 1000 is the base: 0.1 percent gives 1 for the state and 1 for the
  // municipality, 0.9 percent gives 9, and VALOR_IBS is 1 + 1 = 2.
  EXPECT_DOUBLE_EQ(N("BASE_CALCULO_IBS_CBS"), 1000);
  EXPECT_DOUBLE_EQ(N("VALOR_IBS_UF"), 1);
  EXPECT_DOUBLE_EQ(N("VALOR_IBS_MUN"), 1);
  EXPECT_DOUBLE_EQ(N("VALOR_CBS"), 9);
  EXPECT_DOUBLE_EQ(N("VALOR_IBS"), 2);
  h.PageControl2->SetActivePage(h.tsIBSCBS);
  Imagem(h, "item_entrada_ibs_cbs_aba");
}

// A ticked base is sent as typed and kept, the values follow it; a typed CBS value stays.
TEST_F(ItemImpostosTest, ValoresTomadosPeloUsuario) {
  TF& f = Abre();
  TAbaReformaTributaria& a = *f.AbaReforma;
  // Ticking the box opens its edit for typing and changes the edit's colour; both are checked
  // before a value is entered.
  ui::testing::click(*a.chkLiberadoBaseIBSCBS);
  EXPECT_FALSE(a.edtBaseCalculoIBSCBS->ReadOnly());
  EXPECT_EQ(a.edtBaseCalculoIBSCBS->Color(), TColor(0xAEFFFF));
  Item({{"BASE_CALCULO_IBS_CBS", 500}});
  // Item has bypassed the control, so its exit is called by hand to start the recalculation. With
  // 500 as base, 0.9 percent gives 4.5 and 0.1 percent gives 0.5.
  a.edtBaseCalculoIBSCBS->OnExit(a.edtBaseCalculoIBSCBS);
  EXPECT_DOUBLE_EQ(N("BASE_CALCULO_IBS_CBS"), 500);
  EXPECT_DOUBLE_EQ(N("VALOR_CBS"), 4.5);
  EXPECT_DOUBLE_EQ(N("VALOR_IBS_UF"), 0.5);

  ui::testing::click(*a.chkLiberadoValorCBS);
  // A value the rates cannot produce: the base of 500 would give 4.5. If it survives the
  // recalculation, the tick protected it, while the unticked state value is still computed.
  Item({{"VALOR_CBS", 12.34}});
  f.prc_liberadoIBSCBS(nullptr, false, false);
  EXPECT_DOUBLE_EQ(N("VALOR_CBS"), 12.34);
  EXPECT_DOUBLE_EQ(N("VALOR_IBS_UF"), 0.5);

  // A changed goods value takes every value back from the user.
  ui::testing::click(*a.chkLiberadoDifIBSMun);
  // Enter runs while the goods value is still 1000 and exit once it is 2000, the order in which a
  // user's edit reaches the handlers.
  f.DBEdit14->OnEnter(f.DBEdit14);
  Item({{"VALOR_MERCADORIA", 2000}, {"VALOR_TOTAL", 2000}});
  f.DBEdit14->OnExit(f.DBEdit14);
  // Three boxes were ticked above: the base, the CBS value and the municipal deferral. The loop
  // goes through all the pairs, so the boxes that were never ticked are checked as well.
  for (int i = 0; i < TAbaReformaTributaria::kPares; ++i) {
    EXPECT_FALSE(a.Pares()[i].caixa->Checked()) << a.Pares()[i].coluna;
    EXPECT_TRUE(a.Pares()[i].valor->ReadOnly()) << a.Pares()[i].coluna;
  }
  // The typed 500 and 12.34 are gone: the base is the new goods value, and 0.9 percent of 2000 is
  // 18.
  EXPECT_DOUBLE_EQ(N("BASE_CALCULO_IBS_CBS"), 2000);
  EXPECT_DOUBLE_EQ(N("VALOR_CBS"), 18);
}

// Which columns a recalculation writes, by the box that started it.
TEST_F(ItemImpostosTest, DevolucaoDosValoresPorRemetente) {
  TF& f = Abre();
  TAbaReformaTributaria& a = *f.AbaReforma;
  // The box is held as a pointer to member, so the table does not depend on a particular editor
  // object; a.*c.caixa picks the real control when the case runs.
  struct Caso {
    TDBCheckBox* TAbaReformaTributaria::* caixa;  // nullptr: the data source
    std::vector<const char*> escritas;
  };
  // Eight columns, the total VALOR_IBS included, because the cases also check when the total is
  // rewritten.
  const std::vector<const char*> todas{"BASE_CALCULO_IBS_CBS", "VALOR_DIFERIMENTO_IBS_UF", "VALOR_IBS_UF",
                                       "VALOR_DIFERIMENTO_IBS_MUN", "VALOR_IBS_MUN", "VALOR_DIFERIMENTO_CBS",
                                       "VALOR_CBS", "VALOR_IBS"};
  // A box on one of the two IBS shares writes that share and the total that depends on it. A
  // deferral box and the CBS value box write just their own column, while the base box writes as
  // much as the data source does.
  const Caso casos[] = {
      {nullptr, todas},
      {&TAbaReformaTributaria::chkLiberadoBaseIBSCBS, todas},
      {&TAbaReformaTributaria::chkLiberadoValorIBSUF, {"VALOR_IBS_UF", "VALOR_IBS"}},
      {&TAbaReformaTributaria::chkLiberadoValorIBSMun, {"VALOR_IBS_MUN", "VALOR_IBS"}},
      {&TAbaReformaTributaria::chkLiberadoDifIBSUF, {"VALOR_DIFERIMENTO_IBS_UF"}},
      {&TAbaReformaTributaria::chkLiberadoDifCBS, {"VALOR_DIFERIMENTO_CBS"}},
      {&TAbaReformaTributaria::chkLiberadoValorCBS, {"VALOR_CBS"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.escritas.size());
    // 55 marks a column as untouched. The item's base of 1000 and its values of 1, 1, 9 and 2
    // never come to 55, so any other number afterwards means the column was written.
    for (const char* col : todas) Item({{col, 55}});
    // The box is only passed as the sender and is not ticked, so the case shows what the sender
    // alone decides.
    f.prc_liberadoIBSCBS(c.caixa ? a.*c.caixa : nullptr, false, false);
    for (const char* col : todas) {
      // The string_view makes the search compare the text of the names; two const char* would be
      // compared by address.
      const bool escrita = std::find(c.escritas.begin(), c.escritas.end(), std::string_view(col)) != c.escritas.end();
      EXPECT_EQ(N(col) != 55, escrita) << col;
    }
  }
}

// Rates that differ from today's are replaced once per showing, with a full write-back even
// from a deferral box; a click while only browsing changes nothing, not even the colour.
TEST_F(ItemImpostosTest, ParametrizacaoDiferenteAvisaUmaVez) {
  // Differs from the rate in force by only 0.0001, which is already enough for the warning. It is
  // changed before the editor opens, so the item is loaded with the old rate.
  Exec("update tavro_mat.item_entrada set aliquota_cbs = 0.8999 where sequencial_item_entrada = 1");
  TF& f = Abre();
  TAbaReformaTributaria& a = *f.AbaReforma;
  for (const char* col : kValoresIBSCBS) Item({{col, 55}});
  // The box is raised during the click and so has to be announced first. Without differing rates
  // this click would write only VALOR_DIFERIMENTO_IBS_UF; here the CBS value and the base are
  // written too.
  ui.expectBox(kDriftReforma, mrOk);
  ui::testing::click(*a.chkLiberadoDifIBSUF);
  EXPECT_DOUBLE_EQ(N("ALIQUOTA_CBS"), 0.9);
  EXPECT_DOUBLE_EQ(N("VALOR_DIFERIMENTO_IBS_UF"), 55);  // its box is ticked
  EXPECT_DOUBLE_EQ(N("VALOR_CBS"), 9);
  EXPECT_DOUBLE_EQ(N("BASE_CALCULO_IBS_CBS"), 1000);
  // A new difference made while the same editor is showing. The rate still being 0.2 after the
  // click shows that the comparison is not made a second time.
  Item({{"ALIQUOTA_IBS_UF", 0.2}});
  ui::testing::click(*a.chkLiberadoDifIBSUF);  // no second message
  EXPECT_DOUBLE_EQ(N("ALIQUOTA_IBS_UF"), 0.2);

  q_->Cancel();
  // Cancel has ended the edit. The colour is noted before the tick, because in edit a tick would
  // open the field and recolour it, as ValoresTomadosPeloUsuario shows for the base.
  const TColor cor = a.edtValorCBS->Color();
  Item({});
  a.chkLiberadoValorCBS->SetChecked(true);
  EXPECT_EQ(a.edtValorCBS->Color(), cor);
  EXPECT_TRUE(a.edtValorCBS->ReadOnly());
}

// The searches bind the item's code and hand the choice to the exits; a code the registers do
// not hold is refused and kept for correction.
TEST_F(ItemImpostosTest, PesquisasESaidasDaReforma) {
  // A second classification, under another code. With two rows in the register, a search that
  // finds one must have been limited to the item's code 000.
  Exec("insert into tavro_fis.cclasstrib_ibs_cbs (id_cclasstrib_ibs_cbs, cst_ibs_cbs, descricao) "
       "values ('200003', '200', 'Redução de 60%')");
  TF& f = Abre();
  TAbaReformaTributaria& a = *f.AbaReforma;
  // Queued before the button is pressed, since the search dialog opens and closes inside that
  // call. The cast to a reference throws if another form comes up under this name.
  ModalScript::push("F_PesquisaGlobal5", [](TForm& form) {
    auto& p = dynamic_cast<TF_PesquisaGlobal5&>(form);
    EXPECT_EQ(p.Query->RecordCount(), 1);  // only the classifications of code 000
    return mrOk;
  });
  a.btnClasTribIBSCBSClick(nullptr);
  // The choice fills two columns, the one the user types in and the key ID_CCLASSTRIB_IBS_CBS, and
  // both must agree.
  EXPECT_EQ(q_->FieldByName("CLASSIFICACAO_TRIB_IBSCBS")->AsString(), QStringLiteral("000001"));
  EXPECT_EQ(q_->FieldByName("ID_CCLASSTRIB_IBS_CBS")->AsString(), QStringLiteral("000001"));

  struct Caso {
    const char* coluna;
    const char* valor;
    void (TAbaReformaTributaria::*saida)(TObject*);
    const char* mensagem;
  };
  const Caso casos[] = {
      {"CST_IBS_CBS", "999", &TAbaReformaTributaria::edtSitTribIBSCBSExit, "Situação tributária IBS/CBS não cadastrada!"},
      {"CLASSIFICACAO_TRIB_IBSCBS", "999999", &TAbaReformaTributaria::edtClasTribIBSCBSExit,
       "Classificação tributária IBS/CBS não cadastrada!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.coluna);
    // The unknown code is put in the field and the exit called as if the user had left it. The
    // exit must refuse it without clearing it, so the same text is read back.
    Item({{c.coluna, QString::fromLatin1(c.valor)}});
    ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
    (a.*c.saida)(nullptr);
    EXPECT_EQ(q_->FieldByName(c.coluna)->AsString(), QString::fromLatin1(c.valor));
  }
  // Without a situation code there is nothing to search by. No dialog is scripted, because the
  // button must stop at the message.
  Item({{"CST_IBS_CBS", Null()}});
  ui.expectBox("A Situação Tributária não foi informada.", mrOk);
  a.btnClasTribIBSCBSClick(nullptr);
}

// ---------------------------------------------------------------- ICMS relief

TEST_F(ItemImpostosTest, DesoneracaoPorCaso) {
  // Gives the company a benefit for situation 000. The cases that fall through to the benefit
  // expect reason 9.
  Exec("insert into tavro_fis.empresa_beneficio_icms (codigo_empresa, codigo_situacao_tributaria, codigo_beneficio) "
       "values (1, '000', 'RS052001')");
  // The adjustment code for the company's state and the invoice's category. The table expects it
  // only where reason 9 meets POSSUI_RESOLUCAO_ICMS_SEFAZ set to 1.
  Exec("insert into tavro_mat.categoria_ajustes_efd (id_categoria_ajustes_efd, uf, finalidade, "
       "sequencial_categoria_entrada, codigo_ajuste) values (1, 'RS', 'ID', 1, 'RS10000001')");
  struct Caso {
    const char* nome;
    const char* metodo;
    const char* cliente;  // SUFRAMA, validity and public body of the invoice's client
    int tipo, diferimento, tipoReducao, resolucao;
    double aliquota, reducao;
    // Worked values: 7 percent of 1000 is 70. Method E at 12 percent gives 1000 / 0.88 * 0.12,
    // about 136.36. In "regra C" the 20 percent reduction lowers 12 to 9.6 percent, so 1000 *
    // 0.904 / 0.88 - 1000 gives about 27.27.
    double valor;  // expected relieved value
    // Variants, so that a case can expect null as well as a number or a code.
    Variant motivo, codigo;
  };
  const Variant nulo = Null();
  // Under METODO_M a valid SUFRAMA gives reason 7 and a public body 8, but a public body with a
  // SUFRAMA gives 7 even when it has expired. An expired one alone leads to the benefit's 9. Under
  // METODO_O and the unknown method the starting 5 and 3 stay, deferral 2 clears both value and
  // reason, and a zero rate clears only the value.
  const Caso casos[] = {
      {"suframa valida", "METODO_M", "suframa = '123', data_validade_suframa = date '2026-12-31'", 1, 0, 0, 0, 7, 0,
       70, 7, nulo},
      {"orgao publico", "METODO_M", "orgao_publico = 1", 1, 0, 0, 0, 7, 0, 70, 8, nulo},
      {"orgao com suframa vencida", "METODO_M", "orgao_publico = 1, suframa = '1', data_validade_suframa = date '2025-01-01'",
       1, 0, 0, 0, 7, 0, 70, 7, nulo},
      {"suframa vencida vai ao beneficio", "METODO_M", "suframa = '1', data_validade_suframa = date '2025-01-01'", 1, 0,
       0, 0, 7, 0, 70, 9, nulo},
      {"metodo O com suframa", "METODO_O", "suframa = '123', data_validade_suframa = date '2026-12-31'", 2, 0, 0, 1, 12,
       0, 5, 3, nulo},
      {"metodo E ignora suframa", "METODO_E", "suframa = '123', data_validade_suframa = date '2026-12-31'", 2, 0, 0, 1,
       12, 0, 1000 / 0.88 * 0.12, 9, "RS10000001"},
      {"regra C", "METODO_M", "suframa = null", 1, 0, 1, 1, 12, 20, 1000 * (1 - 0.12 * 0.8) / 0.88 - 1000, 9,
       "RS10000001"},
      {"diferimento 2 limpa", "METODO_H", "suframa = null", 1, 2, 0, 1, 12, 0, 0, nulo, nulo},
      {"valor zero guarda o motivo", "METODO_M", "suframa = '123', data_validade_suframa = date '2026-12-31'", 1, 0, 0,
       0, 0, 0, 0, 3, nulo},
      {"metodo desconhecido", "METODO_X", "suframa = null", 1, 0, 0, 0, 7, 0, 5, 3, nulo},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(std::string("update tavro.config_tavro set calculo_faturamento = '") + c.metodo + "'");
    // All cases share one client row and each sets only the columns it names, so the previous
    // case's data is cleared first.
    Exec("update tavro_fin.cliente set suframa = null, data_validade_suframa = null, orgao_publico = 0");
    Exec(std::string("update tavro_fin.cliente set ") + c.cliente);
    TF& f = Abre();
    // 5 and 3 are starting marks: finding them again means the calculation left value and reason
    // alone. The release flag starts at 1 and must end at 0 in each case, even in those that keep
    // the value.
    Item({{"ALIQUOTA_DESONERACAO", c.aliquota}, {"REDUCAO_ICMS", c.reducao}, {"VALOR_DESONERACAO", 5},
          {"MOTIVO_DESONERACAO_ICMS", 3}, {"COD_AJUSTE_ICMS_DESONERADO", Null()}, {"LIBERA_VALOR_DESONERACAO", 1},
          {"POSSUI_RESOLUCAO_ICMS_SEFAZ", c.resolucao}});
    // Set directly on the editor, after it opens, so that a case can combine type, deferral and
    // reduction without a seeded tax situation for each combination.
    f.V_Codigo_TipoTributacao = c.tipo;
    f.V_Diferimento = c.diferimento;
    f.V_CodigoTipoReducao = c.tipoReducao;
    f.V_CodigoSituacaoTributaria = QStringLiteral("000");
    f.calcularDesoneracao();
    // Compared with a tolerance, because the cases that divide by 0.88 have no exact result.
    EXPECT_NEAR(N("VALOR_DESONERACAO"), c.valor, 1e-9);
    EXPECT_EQ(VarToStr(q_->FieldByName("MOTIVO_DESONERACAO_ICMS")->Value()), VarToStr(c.motivo));
    EXPECT_EQ(VarToStr(q_->FieldByName("COD_AJUSTE_ICMS_DESONERADO")->Value()), VarToStr(c.codigo));
    EXPECT_DOUBLE_EQ(N("LIBERA_VALOR_DESONERACAO"), 0);
    Fecha();
  }
}

// ---------------------------------------------------------------- DIFAL

TEST_F(ItemImpostosTest, PartilhaDoDifal) {
  struct Caso {
    const char* nome;
    const char* forma;
    double destino, interestadual, partilha, pobreza, mercadoria;
    double base, valorDestino, valorInicio, valorPobreza, partilhaFinal;
  };
  // Form U takes 18 - 12 = 6 percent of 1000, which is 60. Form D's base equals (1000 - 120) / (1
  // - 0.20) = 1100, and its 80 equals 1100 * 0.20 - 120 - 20. The 2 percent is 20 in both. A share
  // of 60 splits 60 into 36 and 24. Without rates the base keeps its value and the amounts become
  // 0; without goods nothing changes.
  const Caso casos[] = {
      {"forma U", "U", 18, 12, 100, 2, 1000, 1000, 60, 0, 20, 100},
      {"forma D", "D", 18, 12, 100, 2, 1000, 1100, 80, 0, 20, 100},
      {"partilha vazia vira 100", "D", 18, 12, 0, 2, 1000, 1100, 80, 0, 20, 100},
      {"partilha de 60", "U", 18, 12, 60, 0, 1000, 1000, 36, 24, 0, 60},
      {"sem aliquotas zera", "U", 0, 0, 100, 2, 1000, 7, 0, 0, 0, 100},
      {"mercadoria zero nao mexe", "U", 18, 12, 100, 2, 0, 7, 7, 7, 7, 100},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(std::string("update tavro_mat.fornecedor set forma_calculo_difal = '") + c.forma + "'");
    TF& f = Abre();
    // The four results start at 7, so a case that expects 7 shows that the column was not written.
    Item({{"DIFAL_ALIQUOTA_ICMS_DESTINO", c.destino}, {"DIFAL_ALIQUOTA_INTERESTADUAL", c.interestadual},
          {"DIFAL_PERCENTUAL_PARTILHA", c.partilha}, {"DIFAL_PERCENTUAL_POBREZA", c.pobreza},
          {"VALOR_MERCADORIA", c.mercadoria}, {"DIFAL_BASE_ICMS_DESTINO", 7}, {"DIFAL_VALOR_ICMS_DESTINO", 7},
          {"DIFAL_VALOR_ICMS_INICIO", 7}, {"DIFAL_VALOR_COMBATE_POBREZA", 7}});
    f.calcularDifalPartilha();
    EXPECT_DOUBLE_EQ(N("DIFAL_BASE_ICMS_DESTINO"), c.base);
    EXPECT_DOUBLE_EQ(N("DIFAL_VALOR_ICMS_DESTINO"), c.valorDestino);
    EXPECT_DOUBLE_EQ(N("DIFAL_VALOR_ICMS_INICIO"), c.valorInicio);
    EXPECT_DOUBLE_EQ(N("DIFAL_VALOR_COMBATE_POBREZA"), c.valorPobreza);
    EXPECT_DOUBLE_EQ(N("DIFAL_PERCENTUAL_PARTILHA"), c.partilhaFinal);
    // The item carries the supplier's form of calculation, also in the cases where the amounts are
    // left alone.
    EXPECT_EQ(q_->FieldByName("FORMA_CALCULO_DIFAL")->AsString(), QString::fromLatin1(c.forma));
    Fecha();
  }
}

// The page by the CFOP's origin; "Calcular" asks before it replaces shares already there, and a
// destination rate of 100 % is refused.
TEST_F(ItemImpostosTest, PaginaEBotaoCalcular) {
  TF& f = Abre();
  // A code starting with 1 hides the page, one starting with 2 or 3 shows it, and a missing code
  // hides it.
  for (auto [cfop, visivel] : {std::pair{"1102", false}, std::pair{"2102", true}, std::pair{"3102", true},
                               std::pair{"", false}}) {
    // The empty entry is written as null, so the case covers an item with no code at all.
    Item({{"CODIGO_NATUREZA_OPERACAO", *cfop ? Variant(QString::fromLatin1(cfop)) : Null()}});
    f.configurarAbaDifal();
    EXPECT_EQ(f.tbDifal->TabVisible(), visivel) << cfop;
  }
  // The loop ended on a null code, which hides the page. It has to be visible again before the
  // button can be used.
  Item({{"CODIGO_NATUREZA_OPERACAO", QStringLiteral("2102")}});
  f.configurarAbaDifal();
  f.PageControl2->SetActivePage(f.tsDIFAL);
  Item({{"DIFAL_ALIQUOTA_ICMS_DESTINO", 18}, {"DIFAL_ALIQUOTA_INTERESTADUAL", 12}, {"DIFAL_PERCENTUAL_PARTILHA", 100},
        {"DIFAL_PERCENTUAL_POBREZA", 0}});
  ui::testing::click(*f.btnCalculoDifal);  // nothing there yet: no question
  EXPECT_DOUBLE_EQ(N("DIFAL_VALOR_ICMS_DESTINO"), 60);
  // At 20 percent the result would be 8 percent of 1000, which is 80. After the answer No it must
  // still be 60, and only Yes brings the 80.
  Item({{"DIFAL_ALIQUOTA_ICMS_DESTINO", 20}});
  ui.expectBox("Deseja recalcular o DIFAL? Os valores da aba DIFAL serão atualizados.", mrNo);
  ui::testing::click(*f.btnCalculoDifal);
  EXPECT_DOUBLE_EQ(N("DIFAL_VALOR_ICMS_DESTINO"), 60);
  ui.expectBox("Deseja recalcular o DIFAL? Os valores da aba DIFAL serão atualizados.", mrYes);
  ui::testing::click(*f.btnCalculoDifal);
  EXPECT_DOUBLE_EQ(N("DIFAL_VALOR_ICMS_DESTINO"), 80);
  // Only the refusal is announced, although an amount is already there: the rate is checked before
  // the question is asked. The 80 stays.
  Item({{"DIFAL_ALIQUOTA_ICMS_DESTINO", 100}});
  ui.expectBox("A alíquota da UF de término deve ser menor que 100%!", mrOk);
  ui::testing::click(*f.btnCalculoDifal);
  EXPECT_DOUBLE_EQ(N("DIFAL_VALOR_ICMS_DESTINO"), 80);
  // Puts back the rate that belongs to the 80 on the screen, so the picture shows matching
  // figures.
  Item({{"DIFAL_ALIQUOTA_ICMS_DESTINO", 20}});
  Imagem(f, "item_entrada_difal_partilha");
}

// ---------------------------------------------------------------- withholding

class RetencaoTest : public ItemImpostosTest {
protected:
  // Adds to the base data a second category and two tax types that differ in which categories may
  // use them.
  void SetUp() override {
    ItemImpostosTest::SetUp();
    Exec("insert into tavro_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao) values (2, 'Serviço')");
    // Type 20 leaves permitir_todas_categorias null and is accepted for category 1 without a link.
    // It also carries the reduced rate and the three retirement rates.
    Exec("insert into tavro_fis.tipo_imposto (codigo_tipo_imposto, descricao, entrada, reinf_retencao_previdenciaria, "
         "reinf_aliquota_principal, reinf_aliquota_cprb, reinf_aliquota_15_anos, reinf_aliquota_20_anos, "
         "reinf_aliquota_25_anos, permitir_todas_categorias) values (20, 'INSS retido', 1, 1, 11, 3.5, 4, 3, 2, null)");
    Exec("insert into tavro_fis.tipo_imposto (codigo_tipo_imposto, descricao, entrada, reinf_retencao_previdenciaria, "
         "reinf_aliquota_principal, permitir_todas_categorias) values (21, 'INSS de serviços', 1, 1, 11, 0)");
    // Type 21 has permitir_todas_categorias at 0, so it needs this link: it is found for category
    // 2 and refused for category 1.
    Exec("insert into tavro_fis.tipo_imposto_categoria_entrada (codigo_tipo_imposto, sequencial_categoria_entrada) "
         "values (21, 2)");
  }
};

TEST_F(RetencaoTest, AliquotasPorFornecedorECategoria) {
  struct Caso {
    const char* nome;
    // Text that goes into the SQL as it stands, which lets a case pass null as well as 0 or 1.
    const char* receitaBruta;
    int tipo, categoria;
    double aliquota, principal;
    const char* descricao;
  };
  // On a base of 1000 the principal rate of 11 percent gives 110. A supplier taxed on gross
  // revenue gets 3.5 percent and 35; null there counts as 0. An empty description marks the case
  // in which the type is refused and rate and withholding read 0.
  const Caso casos[] = {
      {"principal", "0", 20, 1, 11, 110, "INSS retido"},
      {"sem valor no fornecedor", "null", 20, 1, 11, 110, "INSS retido"},
      {"receita bruta", "1", 20, 1, 3.5, 35, "INSS retido"},
      {"tipo da categoria", "0", 21, 2, 11, 110, "INSS de serviços"},
      {"tipo de outra categoria", "0", 21, 1, 0, 0, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(std::string("update tavro_mat.fornecedor set previdencia_sobre_receita_bru = ") + c.receitaBruta);
    Exec("update tavro_mat.nota_entrada set sequencial_categoria_entrada = " + std::to_string(c.categoria));
    TF& f = Abre();
    Item({{"PREV_POSSUI_CONTRIBUICAO", 1}, {"PREV_BASE_CALCULO", 1000}, {"CODIGO_TIPO_IMPOSTO", c.tipo}});
    // Only the refused type raises a box, so it is announced for that case alone, before the exit
    // that triggers it.
    if (!*c.descricao)
      ui.expectBox("Código tipo imposto informado não foi encontrado.\r Verifique o cadastro de Tipo Imposto!", mrOk);
    f.edtTipoImposto->OnExit(f.edtTipoImposto);
    EXPECT_EQ(q_->FieldByName("DESCRICAO_TIPO_IMPOSTO")->AsString(), QString::fromUtf8(c.descricao));
    EXPECT_DOUBLE_EQ(N("PREV_ALIQUOTA"), c.aliquota);
    EXPECT_DOUBLE_EQ(N("PREV_RETENCAO_PRINCIPAL"), c.principal);
    Fecha();
  }
}

// The box proposes the base from the goods, expenses and discount; the release boxes keep a
// typed withholding; the additional one sums each retirement base by its rate.
TEST_F(RetencaoTest, BaseCaixasETotais) {
  // Goods of 1000 plus expenses of 50 less a discount of 30 give 1020; when the discount is not
  // considered, 1050.
  for (auto [naoConsidera, base] : {std::pair{0, 1020.0}, std::pair{1, 1050.0}}) {
    TF& f = Abre();
    // The base is set to 0 because a proposal is made only then; the 500 further down shows that
    // an existing base is kept.
    Item({{"DESPESAS_ACESSORIAS", 50}, {"DESCONTO_NOTA", 30}, {"NAO_CONSIDERA_DESCONTO", naoConsidera},
          {"PREV_BASE_CALCULO", 0}});
    ui::testing::click(*f.chkPossuiContribuicao);
    EXPECT_DOUBLE_EQ(N("PREV_BASE_CALCULO"), base);
    EXPECT_TRUE(f.chkLiberaRetencaoPrincipal->Enabled());
    Fecha();
  }
  TF& f = Abre();
  Item({{"PREV_BASE_CALCULO", 500}});
  ui::testing::click(*f.chkPossuiContribuicao);
  EXPECT_DOUBLE_EQ(N("PREV_BASE_CALCULO"), 500);  // a base already there stays
  Item({{"CODIGO_TIPO_IMPOSTO", 20}, {"PREV_BASE_15_ANOS", 100}, {"PREV_BASE_20_ANOS", 200},
        {"PREV_BASE_25_ANOS", 300}, {"PREV_RETENCAO_SUBCONTRATADO", 5}, {"PREV_VALOR_PROCESSO_PRINCIPAL", 10}});
  f.edtTipoImposto->OnExit(f.edtTipoImposto);
  // 11 percent of 500.
  EXPECT_DOUBLE_EQ(N("PREV_RETENCAO_PRINCIPAL"), 55);
  EXPECT_DOUBLE_EQ(N("PREV_RETENCAO_ADICIONAL"), 16);  // 4 + 6 + 6
  // The subcontracted withholding and the process value come off the principal: 55 - 5 - 10 = 40.
  // The general total adds the additional withholding, 40 + 16 = 56.
  EXPECT_DOUBLE_EQ(N("PREV_TOTAL_PRINCIPAL"), 40);
  EXPECT_DOUBLE_EQ(N("PREV_TOTAL_GERAL"), 56);
  ui::testing::click(*f.chkLiberaRetencaoPrincipal);
  EXPECT_FALSE(f.edtPrincipalRetApurada->ReadOnly());
  Item({{"PREV_RETENCAO_PRINCIPAL", 70}});
  // Leaving the base recalculates the withholding, yet the typed 70 stays while the release box is
  // ticked. Unticking it brings back the computed 55 and locks the field again.
  f.edtPrevBaseCalculo->OnExit(f.edtPrevBaseCalculo);
  EXPECT_DOUBLE_EQ(N("PREV_RETENCAO_PRINCIPAL"), 70);
  ui::testing::click(*f.chkLiberaRetencaoPrincipal);
  EXPECT_DOUBLE_EQ(N("PREV_RETENCAO_PRINCIPAL"), 55);
  EXPECT_TRUE(f.edtPrincipalRetApurada->ReadOnly());
  f.PageControl2->SetActivePage(f.tsRetencao);
  Imagem(f, "item_entrada_previdencia");
}

// The processes of the item: written as they change, a process without value refused, and their
// sum lowering the principal total.
TEST_F(RetencaoTest, ProcessosDoItem) {
  // One process with one suspension, so the search in the dialog has a row to choose and the item
  // row has descriptions to show.
  Exec("insert into tavro_fis.reinf_processo (id_reinf_processo, numero_processo, codigo_tipo_processo, codigo_empresa) "
       "values (1, '12345672020404000199', 2, 1)");
  Exec("insert into tavro_fis.reinf_processo_suspensao (id_reinf_processo_suspensao, id_reinf_processo, "
       "codigo_suspensao, codigo_indicativo_suspensao, data_decisao) values (1, 1, '1', '01', date '2025-05-10')");
  TF& f = Abre();
  // The item's save writes what the withholding needs of it.
  TUpdateSQL grava;
  // The label's click posts the item before the dialog opens. This statement writes only the base
  // and the rate, the two figures the principal withholding is computed from.
  grava.ModifySQL().SetText(QStringLiteral(
      "UPDATE TAVRO_MAT.ITEM_ENTRADA SET PREV_BASE_CALCULO = :PREV_BASE_CALCULO, PREV_ALIQUOTA = :PREV_ALIQUOTA\n"
      " WHERE SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA"));
  // Kept so that it can be put back at the end: grava is a local, and the dataset is still in use
  // when TearDown closes the editor.
  TUpdateSQL* doCabecalho = q_->UpdateObject();
  q_->SetUpdateObject(&grava);
  q_->BeforePost = nullptr;  // the header's item checks are another case's
  Item({{"PREV_POSSUI_CONTRIBUICAO", 1}, {"PREV_BASE_CALCULO", 1000}, {"PREV_ALIQUOTA", 11}});
  // Runs inside the label's click further down, while the test's locals it captures by reference
  // are still alive. The searches are scripted in here, each just before the button that opens it.
  ModalScript::push("F_Nota_Entrada_Detalhe_Item_Processos", [&](TForm& form) {
    auto& d = static_cast<TF_Nota_Entrada_Detalhe_Item_Processos&>(form);
    TQuery& q = *d.qryItemProcesso;
    // A new row takes the chosen suspension's process; without a choice it is dropped.
    ModalScript::push("F_PesquisaGlobal5", [](TForm& p) {
      // Placing the search on the suspension makes it the row that mrOk returns.
      EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal5&>(p).Query->Locate(QStringLiteral("ID"), 1));
      return mrOk;
    });
    ui::testing::click(*d.btnAdiciona);
    EXPECT_EQ(q.FieldByName("DESCRICAO_TIPO_PROCESSO")->AsString(), QStringLiteral("Judicial"));
    EXPECT_EQ(q.FieldByName("DESCRICAO_INDICATIVO_SUSPENSAO")->AsString(),
              QStringLiteral("Liminar em Mandado de Segurança"));
    EXPECT_EQ(q.FieldByName("TIPO")->AsString(), QStringLiteral("P"));
    q.FieldByName("VALOR")->SetAsFloat(100);
    q.Post();
    // A cancelled search must not leave a half-filled row: the dataset is back in browse with the
    // one posted row.
    ModalScript::push("F_PesquisaGlobal5", [](TForm&) { return mrCancel; });
    ui::testing::click(*d.btnAdiciona);
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(q.RecordCount(), 1);
    // Rows added without the search. The first, of 50.50, posts; the second, with no value, raises
    // the message, and its Post ends in EAbort, after which Cancel drops the row.
    for (double valor : {50.50, 0.0}) {
      q.Append();
      q.FieldByName("ID_REINF_PROCESSO_SUSPENSAO")->SetAsInteger(1);
      q.FieldByName("NUMERO_PROCESSO")->SetAsString(QStringLiteral("12345672020404000199"));
      q.FieldByName("VALOR")->SetAsFloat(valor);
      if (valor == 0) ui.expectBox("O valor retido não foi informado", mrOk);
      try {
        q.Post();
      } catch (const EAbort&) {
        q.Cancel();
      }
    }
    // 100 + 50.50, so the refused row is not in the sum.
    EXPECT_EQ(d.grdProcessos->FooterText(5), QStringLiteral("R$ 150,50"));
    Imagem(d, "item_entrada_processos_retencao");
    return mrOk;
  });
  f.lblPrevProcessoPrincipalClick(f.lblPrevProcessoPrincipal);
  // Checks inside a scripted dialog run only if it opens. An empty queue proves that all of them
  // did.
  EXPECT_EQ(ModalScript::pendingCount(), 0);
  EXPECT_DOUBLE_EQ(N("PREV_VALOR_PROCESSO_PRINCIPAL"), 150.50);
  // The processes exceed the 110 withheld, and the total goes to -40.50 instead of stopping at
  // zero.
  EXPECT_DOUBLE_EQ(N("PREV_TOTAL_PRINCIPAL"), 110 - 150.50);
  // The click saved the item, yet the user can go on editing it afterwards.
  EXPECT_EQ(q_->State(), dsEdit);
  // Read from the database, not from the dialog's dataset, to show that the rows were written as
  // they were posted.
  EXPECT_DOUBLE_EQ(Scalar("select sum(valor) from tavro_mat.item_entrada_processo where tipo = 'P'").asDouble(), 150.50);

  // A save the gate refuses keeps the dialog closed and the item in edit.
  q_->BeforePost = [](TDataSet*) {
    MessageDlg(QStringLiteral("Informe a alíquota de redução."), mtError, mbOK);
    // Raises EAbort, which stops the post and passes out of the click. No dialog is scripted, as
    // none may open after a refused save.
    Abort();
  };
  ui.expectBox("Informe a alíquota de redução.", mrOk);
  EXPECT_THROW(f.lblPrevProcessoPrincipalClick(f.lblPrevProcessoPrincipal), EAbort);
  EXPECT_EQ(q_->State(), dsEdit);
  // The refusing handler is removed before the edit is cancelled and the header's own update
  // object put back, so the editor closes without the test's replacements.
  q_->BeforePost = nullptr;
  q_->Cancel();
  q_->SetUpdateObject(doCabecalho);
}
