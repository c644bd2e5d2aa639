// The customer-return lines of an invoice over an engine holding one return of one sales invoice:
// the tab and its dataset, the editor's total, CFOP, credit and situation rules, the
// recalculation the way the sale computed its taxes, and the save with its gate and the
// invoice's values settled after the editor closes.
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "module/entry/test_entry_support.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "module/invoice_items/U_NotasEntradaItemDevolucao.h"
#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using TFDevolucao = TF_NotasEntradaDetalheItemDevolucao;
using ui::testing::ModalScript;

// Each test starts from its own seeded engine: SetUp inserts the rows, Cabecalho builds the forms
// over them, Modifica runs a step inside the modal editor and Fecha removes the forms. A step that
// must not save has to cancel the dataset itself, because Modifica answers mrOk whatever the step
// did.
class ItemDevolucaoTest : public entrytest::ModuleTest {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Sync();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    for (const char* sql : {
             "insert into tavro_fis.empresa (codigo_empresa, razao_social, uf, ramo_atividade) "
             "values (1, 'Frigorifico', 'MT', 'FRIG')",
             "insert into tavro_fin.cliente (codigo_cliente, razao_social, uf) values (5, 'Mercado Central', 'MT')",
             "insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_cliente, nota_entrada, "
             "data_emissao, total_produtos, valor_servico, descontos, despesas_acessorias, frete, valor_ipi, "
             "substituicao_icms, eh_frete) values (1, 1, 5, 100, date '2026-03-10', 1000, 0, 0, 0, 0, 0, 0, 0)",
             "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) "
             "values ('1.202', 'Devolução de venda', 'E', 'DE')",
             "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) "
             "values ('1.201', 'Devolução de venda de produção', 'E', 'DE')",
             "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) "
             "values ('1.203', 'Devolução sem tipo de crédito', 'E', 'DE')",
             "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) "
             "values ('2.202', 'Devolução de venda fora do estado', 'E', 'FE')",
             "insert into tavro_fis.base_credito_pis_cofins (codigo_credito, descricao) values (1, 'Revenda')",
             "insert into tavro_fis.base_credito_pis_cofins (codigo_credito, descricao) values (2, 'Insumos')",
             "insert into tavro_fis.tipo_credito_pis_cofins (codigo_credito, descricao) values (102, 'Alíquota básica')",
             "insert into tavro_fis.tipo_credito_pis_cofins (codigo_credito, descricao) values (103, 'Alíquota diferenciada')",
             "insert into tavro_fis.base_credito_cfop (codigo_natureza_operacao, codigo_base_credito) values ('1.202', 1)",
             "insert into tavro_fis.base_credito_cfop (codigo_natureza_operacao, codigo_base_credito) values ('1.202', 2)",
             "insert into tavro_fis.base_credito_cfop (codigo_natureza_operacao, codigo_base_credito) values ('1.201', 1)",
             "insert into tavro_fis.base_credito_cfop (codigo_natureza_operacao, codigo_base_credito) values ('1.203', 1)",
             "insert into tavro_fis.base_credito_cfop (codigo_natureza_operacao, codigo_base_credito) values ('2.202', 1)",
             "insert into tavro_fis.tipo_credito_cfop (codigo_natureza_operacao, codigo_tipo_credito) values ('1.202', 102)",
             "insert into tavro_fis.tipo_credito_cfop (codigo_natureza_operacao, codigo_tipo_credito) values ('1.202', 103)",
             "insert into tavro_fis.tipo_credito_cfop (codigo_natureza_operacao, codigo_tipo_credito) values ('1.201', 102)",
             "insert into tavro_fis.tipo_credito_cfop (codigo_natureza_operacao, codigo_tipo_credito) values ('2.202', 102)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
             "codigo_tipo_tributacao, substituicao_tributaria, codigo_tipo_reducao, diferimento) "
             "values ('000', 'Tributada integralmente', 1, 0, 0, 0)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
             "codigo_tipo_tributacao, substituicao_tributaria, codigo_tipo_reducao, diferimento) "
             "values ('010', 'Com substituição tributária', 1, 1, 0, 0)",
             "insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
             "codigo_tipo_tributacao, substituicao_tributaria, codigo_tipo_reducao, diferimento) "
             "values ('040', 'Isenta', 2, 0, 0, 0)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, "
             "operacao, codigo_tipo_tributacao) values ('00', 'Entrada com crédito', 'E', 1)",
             "insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, "
             "operacao, codigo_tipo_tributacao) values ('03', 'Entrada não tributada', 'E', 2)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, "
             "descricao, operacao, codigo_tipo_tributacao) values ('50', 'Com crédito', 'E', 1)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, "
             "descricao, operacao, codigo_tipo_tributacao) values ('70', 'Sem crédito', 'E', 2)",
             "insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, "
             "descricao, operacao, codigo_tipo_tributacao) values ('98', 'Outras entradas', 'E', 3)",
             "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, codigo_ncm, id_classificacao_fiscal, "
             "descricao) values (31, '0201.30.00', 31, 'Carne bovina desossada')",
             "insert into tavro_mat.material (sequencial_material, codigo_material, nome_material) values (1, 1, 'Carne')",
             "insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, codigo_produto, "
             "descricao, descricao_faturamento, id_classificacao_fiscal) "
             "values (10, 1, 'KG', 'P10', 'Contrafilé', 'Contrafilé resfriado', 31)",
             "insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, codigo_produto, "
             "descricao, descricao_faturamento, id_classificacao_fiscal) "
             "values (11, 1, 'UN', 'P11', 'Tempero', 'Tempero sachê', 31)",
             "insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, codigo_produto, "
             "descricao, descricao_faturamento) values (12, 1, 'UN', 'P12', 'Não vendido', 'Não vendido')",
             "insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, data_emissao, "
             "codigo_cliente) values (500, 1, 7001, date '2026-02-20', 5)",
             "insert into tavro_ven.item_saida_produto (id_item_saida_produto, sequencial_nota_saida, sequencial_produto) "
             "values (1, 500, 10)",
             "insert into tavro_ven.item_saida_produto (id_item_saida_produto, sequencial_nota_saida, sequencial_produto) "
             "values (2, 500, 11)",
             "insert into tavro_ven.devolucao_cliente (id_devolucao_cliente, sequencial_nota_entrada, codigo_cliente) "
             "values (1, 1, 5)",
             "insert into tavro_ven.devolucao_cliente_nota (id_devolucao_cliente_nota, id_devolucao_cliente, "
             "sequencial_nota_saida) values (1, 1, 500)",
             // Line 1: 10 boxes weighing 250 kg at 4.00 the kilo, taxed in full.
             "insert into tavro_ven.devolucao_cliente_item (id_devolucao_cliente_item, id_devolucao_cliente_nota, "
             "sequencial_produto, quantidade, peso, valor_unitario, codigo_natureza_operacao, situacao_tributaria_icms, "
             "aliquota_icms_nfe, base_calculo_icms, valor_icms_nfe, situacao_tributaria_ipi, situacao_tributaria_pis, "
             "situacao_tributaria_cofins, aliquota_percentual_pis, aliquota_percentual_cofins, base_calculo_pis, "
             "valor_pis_nfe, codigo_base_credito, codigo_tipo_credito, ncm, data_emissao) values (1, 1, 10, 10, 250, 4, "
             "'1.202', '000', 12, 999, 119.88, '03', '50', '50', 1.65, 7.6, 5, 0.5, 1, 102, '02013000', "
             "date '2026-02-20')",
             // Line 2: 3 units at 0.125 without an ICMS code yet.
             "insert into tavro_ven.devolucao_cliente_item (id_devolucao_cliente_item, id_devolucao_cliente_nota, "
             "sequencial_produto, quantidade, peso, valor_unitario, valor_total, codigo_natureza_operacao, "
             "base_calculo_icms, situacao_tributaria_ipi, situacao_tributaria_pis, codigo_base_credito, "
             "codigo_tipo_credito, ncm) values (2, 1, 11, 3, 0, 0.125, 0.38, '1.202', 0.5, '03', '50', 1, 102, '02013000')",
             // A product the sales invoice never sold stays out.
             "insert into tavro_ven.devolucao_cliente_item (id_devolucao_cliente_item, id_devolucao_cliente_nota, "
             "sequencial_produto, quantidade) values (3, 1, 12, 1)",
         })
      Exec(sql);
    // Installed after the seeding, so message boxes are answered by this test's script. In the
    // qualified name the compiler looks for a namespace or type before the "::", which is why the
    // fixture's own member called ui does not get in the way.
    ui::SetBoxService(&ui.script());
  }

  // A step that stops early can leave the line in edit, so the edit is cancelled while its form
  // still exists. The pointer is tested first because a test that already called Fecha leaves it
  // null. The base fixture goes down last, after the forms that use its engine.
  void TearDown() override {
    if (F_NotasEntradaDetalhe && F_NotasEntradaDetalhe->Q_Item_Devolucao->State() == dsEdit)
      F_NotasEntradaDetalhe->Q_Item_Devolucao->Cancel();
    Fecha();
    ModuleTest::TearDown();
  }

  // May be called repeatedly: deleting a null pointer does nothing, and both globals are nulled
  // after the delete. Looping tests call it after each case so that the next Cabecalho starts
  // without old forms. The header's edit is cancelled first, and the detail form goes before the
  // browse because its MainTable belongs to the browse.
  void Fecha() {
    if (F_NotasEntrada && F_NotasEntrada->Q_Nota_Entrada->State() == dsEdit) F_NotasEntrada->Q_Nota_Entrada->Cancel();
    delete F_NotasEntradaDetalhe;
    F_NotasEntradaDetalhe = nullptr;
    delete F_NotasEntrada;
    F_NotasEntrada = nullptr;
  }

  // The header on the return invoice as the browse gives it, its returns tab open.
  TF_NotasEntradaDetalhe& Cabecalho() {
    // Nothing here assigns F_NotasEntradaDetalhe, and Fecha leaves it null, so creating or opening
    // the browse has to set it before it is dereferenced below. A second call in the same test
    // needs a Fecha in between, or the earlier browse is no longer reachable through the global.
    F_NotasEntrada = new TF_NotasEntrada(Application);
    TQuery* nota = F_NotasEntrada->Q_Nota_Entrada;
    // The query is closed before its text is replaced, and both open handlers are removed so that
    // the browse's own code does not run around this substitute query.
    nota->Close();
    nota->BeforeOpen = nullptr;
    nota->AfterOpen = nullptr;
    // A parameter of 0 switches its filter off. The joins are inner, so the invoice appears just
    // when its customer, company and return all exist. Customer and company columns are read when
    // the query opens, so a test that changes SUFRAMA data or the freight flag must do so before
    // calling Cabecalho.
    nota->SQL().SetText(QStringLiteral(
        "SELECT N.*, C.UF UF_CLIENTE_FORNECEDOR, C.SUFRAMA, C.DATA_VALIDADE_SUFRAMA,\n"
        "       NVL(C.BENEFICIO_PIS_COFINS, 0) BENEFICIO_PIS_COFINS, NVL(E.DEDUZ_ICMS_PIS, 0) DEDUZ_ICMS_PIS,\n"
        "       NVL(E.DEDUZ_ICMS_COFINS, 0) DEDUZ_ICMS_COFINS, 'DEVOLUCAO' DESC_ORIGEM, DC.ID_DEVOLUCAO_CLIENTE,\n"
        "       '55' CODIGO_MODELO_DOCUMENTO, C.CGC CGC_CLIENTE\n"
        "  FROM TAVRO_MAT.V_NOTA_ENTRADA N JOIN TAVRO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE\n"
        "  JOIN TAVRO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
        "  JOIN TAVRO_VEN.DEVOLUCAO_CLIENTE DC ON DC.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
        " WHERE (N.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0) AND (N.SEQUENCIAL_NOTA_ENTRADA = :CHAVE OR :CHAVE = 0)"));
    // Company 0 accepts any company, while key 1 narrows the result to the seeded return invoice.
    nota->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(0);
    nota->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(1);
    nota->Open();
    TF_NotasEntradaDetalhe& d = *F_NotasEntradaDetalhe;
    d.MainTable = nota;  // as the browse's "Altera" leaves it
    d.AbreItensDevolucao(1);
    // The parameters are bound to the same invoice, without freight; the query itself is not
    // opened here.
    d.Q_Grid_Tributacao->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(1);
    d.Q_Grid_Tributacao->ParamByName(QStringLiteral("frete")).SetValue(0);
    return d;
  }

  // "Modifica" on line `linha` with `passo` run in the shown editor.
  void Modifica(TF_NotasEntradaDetalhe& d, int linha, const std::function<void(TFDevolucao&)>& passo) {
    ASSERT_TRUE(d.Q_Item_Devolucao->Locate("ID_DEVOLUCAO_CLIENTE_ITEM", linha));
    ModalScript::push("F_NotasEntradaDetalheItemDevolucao", [passo](TForm& form) {
      // The cast is unchecked; it holds because the script is queued under the name of this
      // editor's form.
      passo(static_cast<TFDevolucao&>(form));
      return mrOk;
    });
    d.b_modifica_item_devolucao->Click();
  }

  // Null reads as 0, so an expected 0 does not tell a cleared field from a zero one. Where that
  // difference matters, the tests ask IsNull on the field.
  static double N(TFDevolucao& f, const char* nome) {
    const TField* c = f.MainTable->FieldByName(QString::fromLatin1(nome));
    return c->IsNull() ? 0 : c->AsFloat();
  }
  // Writes the dataset field and not the edit control, so no focus change takes place and the step
  // has to call the enter and exit handlers itself. The dataset is put into edit first if it is
  // not there yet, for instance after an earlier Cancel.
  static void Poe(TFDevolucao& f, const char* nome, const Variant& v) {
    if (f.MainTable->State() != dsEdit) f.MainTable->Edit();
    f.MainTable->FieldByName(QString::fromLatin1(nome))->SetValue(v);
  }
  // Leaving the CFOP edit after entering it with the row's CFOP and typing `cfop`.
  static void TrocaCfop(TFDevolucao& f, const char* cfop) {
    // Enter runs while the field still holds the old code. Passing the code the row already has
    // therefore gives an exit with nothing changed, which is how the test reaches the case of the
    // same CFOP.
    f.DBEditCFOPEnter(f.DBEditCFOP);
    Poe(f, "CODIGO_NATUREZA_OPERACAO", QString::fromLatin1(cfop));
    f.DBEditCFOPExit(f.DBEditCFOP);
  }
  // A changed quantity: the whole recalculation.
  static void Recalcula(TFDevolucao& f) {
    f.DBEdit3Enter(f.DBEdit3);
    f.qtde_Old = QStringLiteral("9");
    f.DBEdit3Exit(f.DBEdit3);
  }

  // Checks that a picture of the form could be made under this name; its content is not compared
  // here.
  static void Imagem(TForm& f, const char* nome) { EXPECT_FALSE(ui::testing::picture(f, nome).isNull()); }

  // Asks the engine and not an open dataset, so it shows what was really written to the tables.
  double Numero(const std::string& sql) { return Scalar(sql).asDouble(); }

  // GoogleTest builds a new fixture object for each test, so expected and recorded boxes do not
  // carry over from one test to the next.
  ui::testing::ScriptedUi ui;
};

}  // namespace

// The tab lists the lines of products the returned sale sold, with the total by weight for "KG",
// the product's billing name and the sales invoice's number, titled and coloured; an empty tab's
// "Modifica" opens nothing.
TEST_F(ItemDevolucaoTest, AbaListaLinhasVendidasEModificaSemLinhaNadaFaz) {
  TF_NotasEntradaDetalhe& d = Cabecalho();
  TQuery& q = *d.Q_Item_Devolucao;
  // Three lines are stored, but product 12 of the third is not among the items of sales invoice
  // 500, which leaves two.
  EXPECT_EQ(q.RecordCount(), 2);
  ASSERT_TRUE(q.Locate("ID_DEVOLUCAO_CLIENTE_ITEM", 1));
  // By weight this is 250 x 4 = 1000; by quantity it would be 10 x 4 = 40. The seed gives this
  // line no total of its own.
  EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_TOTAL")->AsFloat(), 1000);
  EXPECT_EQ(q.FieldByName("DESCRICAO_PRODUTO")->AsString(), QStringLiteral("Contrafilé resfriado"));
  EXPECT_EQ(q.FieldByName("NOTA_SAIDA")->AsInteger(), 7001);
  EXPECT_EQ(q.FieldByName("DESCRICAO_NATUREZA_OPERACAO")->AsString(), QStringLiteral("Devolução de venda"));
  EXPECT_EQ(q.FieldByName("QUANTIDADE")->DisplayFormat(), QStringLiteral("###,###,##0.0000"));
  EXPECT_EQ(q.FieldByName("PESO")->DisplayFormat(), QStringLiteral(",0.000"));
  ASSERT_TRUE(q.Locate("ID_DEVOLUCAO_CLIENTE_ITEM", 2));
  // Sold by the unit: 3 x 0.125 = 0.375, which is 0.38 in cents and also the total stored on the
  // line.
  EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_TOTAL")->AsFloat(), 0.38);
  TColumn* total = d.DBGrid8->Columns()->ByFieldName(QStringLiteral("VALOR_TOTAL"));
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->Color(), TColor(14286077));
  EXPECT_EQ(d.DBGrid8->Columns()->ByFieldName(QStringLiteral("DESCRICAO_PRODUTO"))->Title()->Caption(),
            QStringLiteral("Descrição"));
  EXPECT_EQ(d.b_modifica_item_devolucao->Hint(), QStringLiteral("Modifica registro "));
  ui::testing::showForm(d);
  // The tab is made visible by hand so that it can become the active page for the picture.
  d.TabSheet4->SetTabVisible(true);
  d.PageControl1->SetActivePage(d.TabSheet4);
  Imagem(d, "notas_entrada_itens_devolucao");

  Exec("delete tavro_ven.devolucao_cliente_item");
  // Deleting in the engine does not empty a dataset that is already open, so the lines are loaded
  // again before the click.
  d.AbreItensDevolucao(1);
  // EAbort is the silent exception that ends an action without a message. No modal script and no
  // box are queued here, since neither an editor nor a message is expected.
  EXPECT_THROW(d.b_modifica_item_devolucao->Click(), EAbort);
}

// The line total: "KG" by weight only for a meat packer, halves to the even cent.
TEST_F(ItemDevolucaoTest, ValorTotalPorRamoEArredondamentoPar) {
  struct Caso {
    const char* ramo;
    int linha;
    double quantidade, peso, unitario, total;
  };
  TF_NotasEntradaDetalhe& d = Cabecalho();
  // For "FRIG" and "KG" the weight counts, 250 x 4 = 1000; another branch gives 10 x 4 = 40, and
  // so does a weight of 0, which falls back to the quantity. The last two are exact halves in
  // binary: 37.5 cents go up to 38 and 62.5 go down to 62. The 0.62 is the telling case, since
  // rounding halves up would give 0.63.
  for (const Caso& c : {Caso{"FRIG", 1, 10, 250, 4, 1000}, Caso{"ALIM", 1, 10, 250, 4, 40},
                        Caso{"FRIG", 1, 10, 0, 4, 40}, Caso{"FRIG", 2, 3, 0, 0.125, 0.38},
                        Caso{"FRIG", 2, 5, 0, 0.125, 0.62}}) {
    SCOPED_TRACE(std::string(c.ramo) + " " + std::to_string(c.quantidade) + " x " + std::to_string(c.unitario));
    // The branch changes while the same header stays open, so the expected totals hold only if the
    // company is read again for each editor.
    Exec("update tavro_fis.empresa set ramo_atividade = '" + std::string(c.ramo) + "'");
    if (c.linha == 2) ui.expectBox("Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!", mrOk);
    Modifica(d, c.linha, [&](TFDevolucao& f) {
      Poe(f, "QUANTIDADE", c.quantidade);
      Poe(f, "PESO", c.peso);
      Poe(f, "VALOR_UNITARIO", c.unitario);
      f.Valor_Total();
      EXPECT_DOUBLE_EQ(N(f, "VALOR_TOTAL"), c.total);
      // Dropping the edit lets the next case start again from the stored line.
      f.MainTable->Cancel();
    });
  }
}

// The CFOP rule: places and freight invoices, the credit base and type it requires and sets, the
// user's codes kept for the same CFOP, and a typed base the CFOP does not allow.
TEST_F(ItemDevolucaoTest, CfopLugarCreditoECodigosDoUsuario) {
  struct Caso {
    const char* nome;
    int frete;
    const char* cfop;
    const char* mensagem;  // nullptr: accepted
  };
  // Company and customer are both in MT, so 2.202, whose type is FE, is refused on an ordinary
  // invoice and accepted once the invoice is marked as freight. 1.203 exists but has no credit
  // type, and 1.999 is not in the table at all.
  for (const Caso& c :
       {Caso{"frete aceita FE", 1, "2.202", nullptr},
        Caso{"FE no estado", 0, "2.202", "Não pode utilizar este CFOP, pois não é de Dentro do Estado!"},
        Caso{"base sem tipo", 0, "1.203",
             "É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza de Operação, para o "
             "CFOP 1.203! Por favor, verifique!"},
        Caso{"desconhecido", 0, "1.999", "É necessário informar um CFOP válido! Por favor verifique!"}}) {
    SCOPED_TRACE(c.nome);
    // Updated before Cabecalho, because the header's row carries the freight flag from the moment
    // it is opened.
    Exec("update tavro_mat.nota_entrada set eh_frete = " + std::to_string(c.frete));
    TF_NotasEntradaDetalhe& d = Cabecalho();
    Modifica(d, 1, [&](TFDevolucao& f) {
      if (c.mensagem) {
        // The box comes from leaving the CFOP edit and not from the opening, so it is queued
        // inside the step, right before the call that raises it.
        ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
        EXPECT_THROW(TrocaCfop(f, c.cfop), EAbort);
      } else {
        TrocaCfop(f, c.cfop);
        EXPECT_EQ(f.MainTable->FieldByName("DESCRICAO_NATUREZA_OPERACAO")->AsString(),
                  QStringLiteral("Devolução de venda fora do estado"));
      }
      // qstrcmp compares the text, where == would compare two pointers. The line came in with base
      // 1 and type 102, so the nulls show that the refused CFOP cleared both codes, even the base
      // that 1.203 does have.
      if (qstrcmp(c.nome, "base sem tipo") == 0) {
        EXPECT_TRUE(f.MainTable->FieldByName("CODIGO_BASE_CREDITO")->IsNull());
        EXPECT_TRUE(f.MainTable->FieldByName("CODIGO_TIPO_CREDITO")->IsNull());
      }
      f.MainTable->Cancel();
    });
    Fecha();
  }

  // New forms are needed, as the loop closed the last ones. Its final case left the freight flag
  // at 0, so this part runs on an ordinary invoice.
  TF_NotasEntradaDetalhe& d = Cabecalho();
  Modifica(d, 1, [&](TFDevolucao& f) {
    // Both 2 and 103 are allowed for 1.202 but are not its lowest codes, so a reset to 1 and 102
    // would be noticed.
    Poe(f, "CODIGO_BASE_CREDITO", 2);
    Poe(f, "CODIGO_TIPO_CREDITO", 103);
    TrocaCfop(f, "1.202");  // the same CFOP keeps the user's codes
    EXPECT_DOUBLE_EQ(N(f, "CODIGO_BASE_CREDITO"), 2);
    EXPECT_DOUBLE_EQ(N(f, "CODIGO_TIPO_CREDITO"), 103);
    TrocaCfop(f, "1.201");  // another takes its smallest
    EXPECT_DOUBLE_EQ(N(f, "CODIGO_BASE_CREDITO"), 1);
    EXPECT_DOUBLE_EQ(N(f, "CODIGO_TIPO_CREDITO"), 102);
    EXPECT_EQ(f.MainTable->FieldByName("DESCRICAO_BASE_CREDITO")->AsString(), QStringLiteral("Revenda"));
    // Base 2 exists in the catalogue but is not linked to 1.201, so it is refused for this CFOP
    // and not as an unknown code. Field and edit text get the same value, so the exit finds 2 in
    // either place. The message shows the CFOP without its point, and its trailing space is part
    // of the expected text.
    Poe(f, "CODIGO_BASE_CREDITO", 2);
    f.DBEdit49->SetText(QStringLiteral("2"));
    ui.expectBox("Base de Crédito não permitido para o CFOP 1201! ", mrOk);
    EXPECT_THROW(f.DBEdit49Exit(f.DBEdit49), EAbort);
    f.MainTable->Cancel();
  });
}

// The situation codes: a first ICMS code recomputes nothing, a changed one recomputes; an exempt
// code zeroes the ICMS; PIS/COFINS of type 3 keeps the rates and recomputes from the total,
// type 2 zeroes them.
TEST_F(ItemDevolucaoTest, SituacoesTributarias) {
  TF_NotasEntradaDetalhe& d = Cabecalho();
  // The show's exit of the line's missing code refuses it; the editor still opens.
  ui.expectBox("Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!", mrOk);
  Modifica(d, 2, [&](TFDevolucao& f) {
    // The line has no ICMS code, so the remembered one is empty and the code written below counts
    // as the first.
    EXPECT_TRUE(f.sit_trib_Old.isEmpty());
    f.DBEdtSTributariaICMSEnter(f.DBEdtSTributariaICMS);
    Poe(f, "SITUACAO_TRIBUTARIA_ICMS", QStringLiteral("000"));
    f.DBEdtSTributariaICMSExit(f.DBEdtSTributariaICMS);
    // The stored base of 0.5 survives. It differs from the line's total of 0.38 on purpose, since
    // a recalculation from the total would have replaced it.
    EXPECT_DOUBLE_EQ(N(f, "BASE_CALCULO_ICMS"), 0.5);
    f.MainTable->Cancel();
  });
  Modifica(d, 1, [&](TFDevolucao& f) {
    // The opening has already remembered the line's code, so the exit below sees "000" become
    // "040" without a call to the enter handler.
    EXPECT_EQ(f.sit_trib_Old, QStringLiteral("000"));
    Poe(f, "SITUACAO_TRIBUTARIA_ICMS", QStringLiteral("040"));
    f.DBEdtSTributariaICMSExit(f.DBEdtSTributariaICMS);
    EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_ICMS_NFE"), 0);
    EXPECT_DOUBLE_EQ(N(f, "VALOR_ICMS_NFE"), 0);
    // The seeded base was 999; 250 kg x 4 = 1000 shows that the total was taken again even though
    // the tax itself is now zero.
    EXPECT_DOUBLE_EQ(N(f, "BASE_CALCULO_ICMS"), 1000);  // recomputed without own ICMS
    EXPECT_FALSE(f.DBEdtReducaoICMS->Enabled());

    // The exit of the PIS code settles COFINS as well: 1000 x 1.65 % = 16.5 and 1000 x 7.6 % = 76,
    // with the rates left alone.
    Poe(f, "SITUACAO_TRIBUTARIA_PIS", QStringLiteral("98"));
    f.DBEdit51Exit(f.DBEdit51);
    EXPECT_DOUBLE_EQ(N(f, "ALIQUOTA_PERCENTUAL_PIS"), 1.65);
    EXPECT_DOUBLE_EQ(N(f, "BASE_CALCULO_PIS"), 1000);
    EXPECT_NEAR(N(f, "VALOR_PIS_NFE"), 16.5, 1e-9);
    EXPECT_NEAR(N(f, "VALOR_COFINS_NFE"), 76, 1e-9);
    // Follows "98" within the same edit, so the rates and values are not zero just before this
    // exit and the zeros below are its own work.
    Poe(f, "SITUACAO_TRIBUTARIA_PIS", QStringLiteral("70"));
    f.DBEdit51Exit(f.DBEdit51);
    for (const char* n : {"ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE"})
      EXPECT_DOUBLE_EQ(N(f, n), 0) << n;
    f.MainTable->Cancel();
  });
}

// The recalculation of line 1 (10 boxes, 250 kg at 4.00, ICMS 12 %) as the sale computed it.
TEST_F(ItemDevolucaoTest, RecalculoComoAVenda) {
  // Each case prepares the data with at most one statement and lists just the fields it cares
  // about; fields outside the map are not compared.
  struct Caso {
    const char* nome;
    std::string preparo;  // run on the engine before the header opens
    std::map<std::string, double> esperado;
  };
  const std::string linha = "update tavro_ven.devolucao_cliente_item set ";
  const std::string fim = " where id_devolucao_cliente_item = 1";
  // With a list price of 5 above the sale's 4, the ICMS base is 250 x 5 + 10 insurance = 1260 and
  // 12 % of it is 151.2, while IPI stays on 1000 and gives 100. Adding that IPI makes 1360 and
  // 163.2. With a list price of 3 the sale's price wins: 1000 + 10 = 1010 for both taxes, IPI 101,
  // and MODALIDADE_ICMS goes back from 1 to 3.
  const std::vector<Caso> casos = {
      {"peso", "", {{"VALOR_TOTAL", 1000}, {"BASE_CALCULO_ICMS", 1000}, {"VALOR_ICMS_NFE", 120}, {"MODALIDADE_ICMS", 3}}},
      {"órgão público", linha + "venda_orgao_publico = 1" + fim,
       {{"ALIQUOTA_ICMS_NFE", 0}, {"VALOR_ICMS_NFE", 0}, {"BASE_CALCULO_ICMS", 1000}}},
      {"abaixo da pauta", linha + "situacao_tributaria_ipi = '00', valor_unitario_pauta = 5, valor_seguro = 10, aliquota_ipi_nfe = 10" + fim,
       {{"BASE_CALCULO_IPI", 1000}, {"VALOR_IPI_NFE", 100}, {"BASE_CALCULO_ICMS", 1260}, {"VALOR_ICMS_NFE", 151.2},
        {"MODALIDADE_ICMS", 1}}},
      {"pauta com IPI agregado",
       linha + "situacao_tributaria_ipi = '00', valor_unitario_pauta = 5, valor_seguro = 10, aliquota_ipi_nfe = 10, agregar_ipi_icms = 1" + fim,
       {{"BASE_CALCULO_ICMS", 1360}, {"VALOR_ICMS_NFE", 163.2}, {"MODALIDADE_ICMS", 1}}},
      {"acima da pauta", linha + "situacao_tributaria_ipi = '00', valor_unitario_pauta = 3, valor_seguro = 10, aliquota_ipi_nfe = 10" + fim,
       {{"BASE_CALCULO_IPI", 1010}, {"VALOR_IPI_NFE", 101}, {"BASE_CALCULO_ICMS", 1010}, {"MODALIDADE_ICMS", 3}}},
      {"SUFRAMA válida", "update tavro_fin.cliente set suframa = '200400029', data_validade_suframa = date '2026-12-31'",
       {{"BASE_CALCULO_IPI", 77}, {"VALOR_IPI_NFE", 7.7}}},
      {"SUFRAMA vencida", "update tavro_fin.cliente set suframa = '200400029', data_validade_suframa = date '2026-01-31'",
       {{"BASE_CALCULO_IPI", 1000}, {"VALOR_IPI_NFE", 0}}},
      {"sem observações", "", {{"BASE_CALCULO_PIS", 5}, {"VALOR_PIS_NFE", 0.5}}},
      {"com observações",
       "insert into tavro_mat.observacao_imposto (sequencial_observacao_imposto, sequencial_natureza_operacao, "
       "codigo_tipo_imposto) values (1, '1.202', 3)",
       {{"BASE_CALCULO_PIS", 1000}, {"VALOR_PIS_NFE", 16.5}}},
      {"ST sem alíquota", linha + "situacao_tributaria_icms = '010', margem_lucro = 30, base_calculo_icms_st = 11, "
                                  "valor_icms_st = 2" + fim,
       {{"BASE_CALCULO_ICMS_ST", 11}, {"VALOR_ICMS_ST", 2}}},
      {"ST com margem", linha + "situacao_tributaria_icms = '010', margem_lucro = 30, aliquota_icms_st = 17" + fim,
       {{"BASE_CALCULO_ICMS_ST", 1300}, {"VALOR_ICMS_ST", 1300 * 0.17 - 120}}},
  };
  // A valid SUFRAMA leaves the IPI at 77 and 7.7; an expired one lets it be computed, base 1000
  // and value 0. The sale and the return are both dated between the two expiry dates. PIS keeps 5
  // and 0.5 until a tax note exists for CFOP 1.202, then becomes 1000 and 16.5.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // 77 and 7.7 match none of the computed results, so finding them afterwards proves that the
    // recalculation left the IPI alone.
    Exec("update tavro_ven.devolucao_cliente_item set base_calculo_ipi = 77, valor_ipi_nfe = 7.7 " + fim);
    if (!c.preparo.empty()) Exec(c.preparo);
    TF_NotasEntradaDetalhe& d = Cabecalho();
    Modifica(d, 1, [&](TFDevolucao& f) {
      // The show's situation routine sets the IPI base from the total; the stored one stands in again.
      Poe(f, "BASE_CALCULO_IPI", 77);
      Poe(f, "VALOR_IPI_NFE", 7.7);
      // The same figures as in the seed, written again so that the recalculation starts from them
      // whatever the opening did to the fields.
      Poe(f, "BASE_CALCULO_PIS", 5);
      Poe(f, "VALOR_PIS_NFE", 0.5);
      Recalcula(f);
      // For substitution without a rate, the stored 11 and 2 remain. With a margin of 30 and a
      // rate of 17, the base is 1000 x 1.30 = 1300 and the tax is 221 less the own ICMS of 120,
      // which is 101. The small tolerance absorbs binary fractions such as 0.17.
      for (const auto& [campo, valor] : c.esperado) EXPECT_NEAR(N(f, campo.c_str()), valor, 1e-9) << campo;
      f.MainTable->Cancel();
    });
    Fecha();
    // The cases share one engine, so what a case prepared has to be undone before the next. This
    // update and the two statements after it cover the columns and rows the current cases touch; a
    // new case that prepares another column must have it reset here too.
    Exec("update tavro_ven.devolucao_cliente_item set venda_orgao_publico = 0, valor_unitario_pauta = 0, valor_seguro = 0, "
         "aliquota_ipi_nfe = 0, agregar_ipi_icms = 0, situacao_tributaria_icms = '000', margem_lucro = 0, "
         "aliquota_icms_st = 0, base_calculo_icms_st = 0, valor_icms_st = 0, situacao_tributaria_ipi = '03'" + fim);
    Exec("update tavro_fin.cliente set suframa = null, data_validade_suframa = null");
    Exec("delete tavro_mat.observacao_imposto");
  }
}

// The save: the gate refuses with nothing written; a saved line reaches the database within the
// save and, after the editor closes, the invoice's values are settled from its lines.
TEST_F(ItemDevolucaoTest, GravaComPortaoECalculaValores) {
  // One field is set on top of a line that was changed correctly, so a refusal can be traced to
  // that field.
  struct Caso {
    const char* nome;
    const char* campo;
    Variant valor;
    const char* mensagem;  // nullptr: saved
  };
  // The saving case stands last because it changes the stored line, and the refused cases before
  // it expect to find the seeded quantity of 10. The deferral of 100.01 lies just past the limit
  // of 100, and the unknown NCM differs from 0201.30.00, the one code in the catalogue.
  for (const Caso& c :
       {Caso{"diferido 100,01", "ICMS_DIFERIDO", 100.01,
             "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"},
        Caso{"sem CFOP", "CODIGO_NATUREZA_OPERACAO", Null(), "É necessário informar um CFOP válido! Por favor verifique!"},
        Caso{"sem tipo de crédito", "CODIGO_TIPO_CREDITO", Null(), "Tipo de Crédito não permitido para o CFOP 1202! "},
        Caso{"NCM desconhecido", "NCM", QStringLiteral("12345678"),
             "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
        Caso{"quantidade", "QUANTIDADE", 12, nullptr}}) {
    SCOPED_TRACE(c.nome);
    TF_NotasEntradaDetalhe& d = Cabecalho();
    Modifica(d, 1, [&](TFDevolucao& f) {
      Poe(f, "QUANTIDADE", 12);
      Poe(f, "PESO", 300);
      // Takes the total from the new weight, 300 x 4 = 1200, before the case's own field is
      // written over the good line.
      f.Valor_Total();
      Poe(f, c.campo, c.valor);
      if (!c.mensagem) {
        f.B_Grava->Click();
      } else {
        ui.expectBox(QString::fromUtf8(c.mensagem), mrOk);
        EXPECT_THROW(f.B_Grava->Click(), EAbort);
        if (std::string(c.campo) == "ICMS_DIFERIDO") {
          // back() is the box shown last, here the refusal just raised; caption and icon are
          // checked for the deferral message alone.
          EXPECT_EQ(ui.boxes().back().box.caption, QStringLiteral("Atenção"));
          EXPECT_EQ(ui.boxes().back().box.icon, ui::BoxIcon::Error);
        }
        // After a refusal the line is still being edited, so the typed values are not lost. The
        // step then cancels, and the query below finds the old quantity.
        EXPECT_EQ(f.MainTable->State(), dsEdit);
        f.MainTable->Cancel();
      }
    });
    // Read after Modifica has returned, when the editor is closed and the work that follows the
    // click is done.
    const double quantidade =
        Numero("select quantidade from tavro_ven.devolucao_cliente_item where id_devolucao_cliente_item = 1");
    if (c.mensagem) {
      EXPECT_DOUBLE_EQ(quantidade, 10);
    } else {
      EXPECT_DOUBLE_EQ(quantidade, 12);
      EXPECT_DOUBLE_EQ(Numero("select valor_total from tavro_ven.devolucao_cliente_item where id_devolucao_cliente_item = 1"),
                       1200);
      // CalculaValores: the invoice's products are its lines' totals (1200 + 0.38).
      EXPECT_DOUBLE_EQ(Numero("select total_produtos from tavro_mat.nota_entrada where sequencial_nota_entrada = 1"),
                       1200.38);
      // The open header shows the new total without the test reopening it. Freight, discounts,
      // services and the other extras are seeded as 0, so the invoice's total equals its products,
      // and the seeded 1000 has been replaced.
      EXPECT_DOUBLE_EQ(F_NotasEntrada->Q_Nota_Entrada->FieldByName("VALOR_TOTAL")->AsFloat(), 1200.38);
    }
    Fecha();
  }
}

// The editor as a user sees it, the ICMS page and the PIS/COFINS page.
TEST_F(ItemDevolucaoTest, EditorDesenhado) {
  // The row is taken from dual so that the engine fills in the session's own user name. It gives
  // that user the right to change invoice values, which makes the locked product button below a
  // matter of the panel and not of the right.
  Exec("insert into tavro_rh.funcionario (codigo_funcionario, nome, username, alterar_valor_nota) "
       "select 1, 'Conferente', user, 1 from dual");
  TF_NotasEntradaDetalhe& d = Cabecalho();
  Modifica(d, 1, [&](TFDevolucao& f) {
    EXPECT_EQ(f.Caption(), QStringLiteral("Detalhes Item Entrada - Devolução"));
    EXPECT_FALSE(f.B_Novo->Visible());
    EXPECT_FALSE(f.b_produto->Enabled());  // the top panel is locked whatever the right
    // The quantity keeps the normal window colour for this user.
    EXPECT_EQ(f.DBEdit3->Color(), clWindow);
    EXPECT_EQ(f.ramoAtividade, QStringLiteral("FRIG"));
    EXPECT_EQ(f.DBEdit7->Text(), QStringLiteral("KG"));
    ui::testing::showForm(f);
    Imagem(f, "item_devolucao_icms");
    // The second picture needs its page active first; the one before it shows the page the editor
    // opened on.
    f.PageControl2->SetActivePage(f.TabSheet6);
    Imagem(f, "item_devolucao_pis_cofins");
    f.MainTable->Cancel();
  });
}

// From the reform's start the return editor shows its IBS/CBS tab (hidden before it).
TEST_F(ItemDevolucaoTest, AbaIbsCbsDesdeOInicioDaReforma) {
  // The start date lies before the return invoice of March 2026. The other tests insert no such
  // row.
  Exec("insert into tavro.config_tavro (inicio_reforma_tributaria) values ('01/01/2026')");
  Exec("insert into tavro_fin.cidade (id_cidade, codigo, descricao, uf) values (9, 5103403, 'Cuiabá', 'MT')");
  // There is one company, one fiscal classification and one customer in the seed, so the updates
  // need no filter. They are made before Cabecalho, so the header and the editor open on the
  // completed data.
  Exec("update tavro_fis.empresa set id_cidade = 9, id_cnae = 1011201");
  Exec("update tavro_fis.classificacao_fiscal set id_cclasstrib_ibs_cbs = '000001'");
  Exec("insert into tavro_ven.entidade (id_entidade, nome) values (70, 'Mercado Central')");
  Exec("update tavro_fin.cliente set id_entidade = 70");
  TF_NotasEntradaDetalhe& d = Cabecalho();
  Modifica(d, 1, [&](TFDevolucao& f) {
    EXPECT_TRUE(f.tbsReformaTributaria->TabVisible());
    // Besides showing the tab, the opening has to release the reform's calculation; the flag is
    // checked before anything in the editor is touched.
    EXPECT_TRUE(f.v_liberado_executar_calculo_reforma);
    ui::testing::showForm(f);
    f.PageControl2->SetActivePage(f.tbsReformaTributaria);
    Imagem(f, "item_devolucao_ibs_cbs");
    f.MainTable->Cancel();
  });
}
