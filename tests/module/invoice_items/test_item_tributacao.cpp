// The item editor's taxation over an engine holding one invoice with one item: the situation
// codes and what they recompute, the release and credit boxes, the family of tax and value edits
// and the PIS/COFINS credit, driven as a user does on the shown editor.
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <tuple>
#include <string>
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
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"

namespace {

using TF = TF_NotasEntradaDetalheItem;
using ui::testing::ModalScript;
using Campos = std::vector<std::pair<const char*, Variant>>;

class TributacaoItemTest : public entrytest::ModuleTest, protected itemtest::EditorDoItem {
protected:
  void SetUp() override {
    ModuleTest::SetUp();
    Sync();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    for (const char* sql : {
             "insert into tavro_fis.empresa (codigo_empresa, razao_social, uf, incidencia_trib_pis_cofins, deduz_icms_pis, "
             "deduz_icms_cofins) values (1, 'Frigorifico', 'MT', 1, 1, 0)",
             "insert into tavro_ven.entidade (id_entidade, nome, tipo_entidade) values (1, 'Fornecedor', 'J')",
             "insert into tavro_mat.fornecedor (codigo_fornecedor, id_entidade, liminar_excluir_icms_base_pis) values (1, 1, 0)",
             // A category that asks for the box quantity.
             "insert into tavro_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, utiliza_quantidade_caixa) "
             "values (1, 'Compra', 1)",
             "insert into tavro_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, nota_entrada, codigo_fornecedor, "
             "sequencial_categoria_entrada, total_produtos, valor_servico, descontos, despesas_acessorias, frete) "
             "values (1, 1, 100, 1, 1, 2000, 0, 0, 0, 0)",
             "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) "
             "values ('2101', 'Compra fora do estado', 'E', 'FE')",
             "insert into tavro_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao, tipo_natureza) "
             "values ('1101', 'Compra no estado', 'E', 'DE')",
             "insert into tavro_fis.classificacao_fiscal (codigo_classificacao_fiscal, codigo_ncm, id_classificacao_fiscal) "
             "values (1, '0201.10.00', 31)",
             "insert into tavro_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_empresa, "
             "codigo_material, ncm, codigo_natureza_operacao, codigo_situacao_tributaria, situacao_tributaria_ipi, "
             "situacao_tributaria_pis, quantidade_conversao, quantidade_und, valor_unitario_item, valor_mercadoria, "
             "valor_ipi, valor_total, icms, ipi, aliquota_percentual_pis, aliquota_percentual_cofins) "
             "values (1, 1, 1, 5, '02011000', '1101', '000', '00', '50', 10, 10, 100, 1000, 50, 1050, 12, 5, 1.65, 7.6)",
         })
      Exec(sql);
    struct Cst {
      const char* codigo;
      int tipo, st, reducao, diferimento;
    };
    for (const Cst& c : {Cst{"000", 1, 0, 0, 0}, Cst{"010", 1, 1, 0, 0}, Cst{"020", 1, 0, 1, 0}, Cst{"040", 2, 0, 0, 0},
                         Cst{"041", 2, 0, 0, 0}, Cst{"051", 1, 0, 0, 1}, Cst{"090", 3, 0, 0, 0}})
      Exec("insert into tavro_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, "
           "codigo_tipo_tributacao, substituicao_tributaria, codigo_tipo_reducao, diferimento) values ('" +
           std::string(c.codigo) + "', 'ICMS " + c.codigo + "', " + std::to_string(c.tipo) + ", " + std::to_string(c.st) +
           ", " + std::to_string(c.reducao) + ", " + std::to_string(c.diferimento) + ")");
    for (auto [codigo, tipo] : {std::pair{"00", 1}, std::pair{"03", 2}})
      Exec("insert into tavro_fis.situacao_tributaria_ipi (codigo_situacao_ipi, descricao, "
           "operacao, codigo_tipo_tributacao) values ('" + std::string(codigo) + "', 'IPI " + codigo + "', 'E', " +
           std::to_string(tipo) + ")");
    // 50 credited and in the average cost, 98 computed without credit, 70 not computed.
    for (auto [codigo, tipo, incide] : {std::tuple{"50", 1, 1}, std::tuple{"98", 3, 0}, std::tuple{"70", 2, 0}})
      Exec("insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, "
           "descricao, operacao, codigo_tipo_tributacao, permite_pessoa_fisica, incide_custo_medio, "
           "aliq_pis_nao_cumulativo, aliq_pis_cumulativo, aliq_cofins_nao_cumulativo, aliq_cofins_cumulativo) values ('" +
           std::string(codigo) + "', 'PIS/COFINS " + codigo + "', 'E', " + std::to_string(tipo) + ", 1, " +
           std::to_string(incide) + ", 1.65, 0.65, 7.6, 3)");
    Navegavel([this](const char* sql) { Exec(sql); });
    ui::SetBoxService(&ui.script());
  }

  void TearDown() override {
    TearDownEditor();
    ModuleTest::TearDown();
  }

  // Closes the editor and the forms of the invoice, so that a case may open them again.
  void TearDownEditor() { FechaEditor(); }

  // The editor shown on the item, the row in edit as the header leaves it.
  TF& Abre() {
    AbreNota(1);
    return AbreItem(1);
  }

  // The invoice's totals changed in the database and read again by the browse's row.
  void Nota(const std::string& sets) {
    Exec("update tavro_mat.nota_entrada set " + sets + " where sequencial_nota_entrada = 1");
    F_NotasEntrada->Q_Nota_Entrada->Close();
    F_NotasEntrada->Q_Nota_Entrada->Open();
  }

  void Item(const Campos& campos) {
    for (const auto& [nome, valor] : campos) q_->FieldByName(QString::fromLatin1(nome))->SetValue(valor);
  }

  double N(const char* nome) const {
    const TField* c = q_->FieldByName(QString::fromLatin1(nome));
    return c->IsNull() ? 0 : c->AsFloat();
  }

  // Types into an edit and leaves it for `proximo`, as a user does.
  static void Digita(TDBEdit& e, const QString& texto, TWinControl& proximo) {
    e.SetFocus();
    e.SetText(QString());
    ui::testing::typeInto(e, texto);
    proximo.SetFocus();
  }

  static void Imagem(TForm& f, const char* nome) {
    EXPECT_FALSE(ui::testing::picture(f, nome).isNull());
  }

  ui::testing::ScriptedUi ui;
};

}  // namespace

// verifica_situacao from a starting item and the flags its caller passes: the fields it leaves
// and which edits it opens.
TEST_F(TributacaoItemTest, VerificaSituacaoPorCaso) {
  struct Recalc {
    bool pergunta = false, base = false, valor = false, baseIpi = false, valorIpi = false, basePisCofins = false,
         baseIss = false, valorPis = false, valorCofins = false, valorIss = false, valorDesoneracao = false;
  };
  struct Caso {
    const char* nome;
    const char *icms, *ipi, *pis;
    Campos item;
    std::string nota;  // the invoice's totals
    double transferencia, regime, aliqNew;
    Recalc r;
    int resposta;  // the answer to the question, 0 when none is asked
    std::vector<std::pair<const char*, double>> espera;
    std::vector<std::pair<const char*, bool>> abertos;  // controls by name
  };
  Recalc valor;
  valor.valor = true;
  Recalc pergunta = valor;
  pergunta.pergunta = true;
  Recalc perguntaSemValor;
  perguntaSemValor.pergunta = true;
  Recalc ipi;
  ipi.baseIpi = ipi.valorIpi = true;
  Recalc pis;
  pis.basePisCofins = pis.valorPis = pis.valorCofins = true;
  Recalc iss;
  iss.baseIss = iss.valorIss = true;
  Recalc deson;
  deson.valorDesoneracao = true;
  const Variant nulo = Null();
  const Caso casos[] = {
      {"tributada", "000", "00", "50", {{"BASE_CALCULO_ICMS", nulo}}, "", 0, 0, 0, valor, 0,
       {{"BASE_CALCULO_ICMS", 1000}, {"VALOR_ICMS_NFE", 120}, {"REDUCAO_ICMS", 0}},
       {{"DBEdit20", false}, {"edtIcmsDiferido", false}}},
      // A code without a reduction type clears a stored reduction before the base: it is not reduced.
      {"sem_tipo_de_reducao", "000", "00", "50", {{"BASE_CALCULO_ICMS", nulo}, {"REDUCAO_ICMS", 10}}, "", 0, 0, 0, valor,
       0, {{"BASE_CALCULO_ICMS", 1000}, {"VALOR_ICMS_NFE", 120}, {"REDUCAO_ICMS", 0}}, {{"DBEdit20", false}}},
      // The automatic base takes the reduction on the item's total.
      {"reducao_no_total", "020", "00", "50", {{"BASE_CALCULO_ICMS", nulo}, {"REDUCAO_ICMS", 10}}, "", 0, 0, 0, valor, 0,
       {{"BASE_CALCULO_ICMS", 895}, {"VALOR_ICMS_NFE", 107.4}}, {{"DBEdit20", true}}},
      {"reducao_sim", "020", "00", "50", {{"BASE_CALCULO_ICMS", 500}, {"REDUCAO_ICMS", 10}}, "", 0, 0, 0, pergunta, mrYes,
       {{"BASE_CALCULO_ICMS", 900}, {"VALOR_ICMS_NFE", 108}}, {}},
      {"reducao_nao", "020", "00", "50", {{"BASE_CALCULO_ICMS", 500}, {"REDUCAO_ICMS", 10}, {"VALOR_ICMS_NFE", 77}}, "",
       0, 0, 0, perguntaSemValor, mrNo, {{"BASE_CALCULO_ICMS", 500}, {"VALOR_ICMS_NFE", 77}}, {}},
      {"pauta", "000", "00", "50",
       {{"BASE_CALCULO_ICMS", nulo}, {"MODALIDADE_ICMS", 1}, {"VALOR_UNITARIO_PAUTA", 120}}, "", 0, 0, 0, valor, 0,
       {{"BASE_CALCULO_ICMS", 1200}, {"VALOR_ICMS_NFE", 144}}, {}},
      {"diferida", "051", "00", "50", {{"BASE_CALCULO_ICMS", nulo}, {"ICMS_DIFERIDO", 40}}, "", 0, 0, 0, valor, 0,
       {{"VALOR_ICMS_NFE", 72}, {"ICMS_DIFERIDO", 40}}, {{"edtIcmsDiferido", true}}},
      {"sem_diferimento", "000", "00", "50", {{"BASE_CALCULO_ICMS", nulo}, {"ICMS_DIFERIDO", 40}}, "", 0, 0, 0, valor, 0,
       {{"VALOR_ICMS_NFE", 120}, {"ICMS_DIFERIDO", 0}}, {{"edtIcmsDiferido", false}}},
      {"isenta", "040", "00", "50", {{"BASE_CALCULO_ICMS", nulo}, {"REDUCAO_ICMS", 10}, {"VALOR_ICMS_NFE", 77}}, "", 0, 0,
       7, valor, 0, {{"ICMS", 0}, {"REDUCAO_ICMS", 0}, {"VALOR_ICMS_NFE", 0}, {"BASE_CALCULO_ICMS", 1000}},
       {{"DBEdit20", false}}},
      // "090" under a transfer or a special regime keeps the rate last typed.
      {"outras_transferencia", "090", "00", "50", {{"ICMS", 0}, {"BASE_CALCULO_ICMS", 1000}}, "", 1, 0, 7, valor, 0,
       {{"ICMS", 7}, {"VALOR_ICMS_NFE", 70}}, {{"DBEdit18", true}, {"DBEdit4", true}}},
      {"outras_regime", "090", "00", "50", {{"ICMS", 0}, {"BASE_CALCULO_ICMS", 1000}}, "", 0, 1, 4, valor, 0,
       {{"ICMS", 4}, {"VALOR_ICMS_NFE", 40}}, {}},
      {"nao_tributada_regime", "041", "00", "50", {{"BASE_CALCULO_ICMS", 1000}, {"VALOR_ICMS_NFE", 77}}, "", 0, 1, 4,
       valor, 0, {{"ICMS", 0}, {"VALOR_ICMS_NFE", 0}}, {}},
      // Discounts and expenses over products plus services, freight over products alone.
      {"rateios", "000", "00", "50", {{"BASE_CALCULO_ICMS", nulo}}, "descontos = 100, despesas_acessorias = 80, frete = 60",
       0, 0, 0, valor, 0, {{"BASE_CALCULO_ICMS", 1020}}, {}},
      {"rateios_servicos", "000", "00", "50", {{"BASE_CALCULO_ICMS", nulo}},
       "descontos = 100, despesas_acessorias = 80, frete = 60, valor_servico = 2000", 0, 0, 0, valor, 0,
       {{"BASE_CALCULO_ICMS", 1025}}, {}},
      {"totais_zero", "000", "00", "50", {{"BASE_CALCULO_ICMS", nulo}},
       "total_produtos = 0, descontos = 100, despesas_acessorias = 80, frete = 60", 0, 0, 0, valor, 0,
       {{"BASE_CALCULO_ICMS", 1000}}, {}},
      {"ipi_tributado", "000", "00", "50", {{"BASE_CALCULO_IPI", 0}}, "", 0, 0, 0, ipi, 0,
       {{"BASE_CALCULO_IPI", 1000}, {"VALOR_IPI_NFE", 50}, {"IPI", 5}}, {}},
      // Not taxed: the IPI base is the IPI value plus the goods value.
      {"ipi_nao_tributado", "000", "03", "50", {{"VALOR_IPI_NFE", 9}}, "", 0, 0, 0, ipi, 0,
       {{"BASE_CALCULO_IPI", 1050}, {"VALOR_IPI_NFE", 0}, {"IPI", 0}}, {}},
      {"st_com_credito", "010", "00", "50",
       {{"FORMATO_ICMS_ST_RETIDO", 2}, {"BASE_CALCULO_ICMS_ST_RETIDO", 300}, {"ALIQUOTA_ICMS_ST_RETIDO", 18}}, "", 0, 0,
       0, Recalc{}, 0, {{"FORMATO_ICMS_ST_RETIDO", 0}, {"BASE_CALCULO_ICMS_ST_RETIDO", 0}, {"ALIQUOTA_ICMS_ST_RETIDO", 0}},
       {{"DbEdtValorAproveitamentoICMSST", true}, {"DBLCBFormatoICMSST", false}}},
      // Format 1 with nothing withheld clears the ST value; format 2 keeps it.
      {"st_formato_1", "000", "00", "50",
       {{"FORMATO_ICMS_ST_RETIDO", 1}, {"VALOR_ICMS_ST_RETIDO", 0}, {"VALOR_ICMS_ST", 30}, {"BASE_CALCULO_ICMS_ST", 200}},
       "", 0, 0, 0, Recalc{}, 0, {{"VALOR_ICMS_ST", 0}, {"BASE_CALCULO_ICMS_ST", 0}},
       {{"DbEdtValorAproveitamentoICMSST", false}, {"DBEditBaseICMSSTRetido", true},
        {"DbEdtValorSAproveitamentoICMSST", true}}},
      {"st_formato_2", "000", "00", "50", {{"FORMATO_ICMS_ST_RETIDO", 2}, {"VALOR_ICMS_ST_RETIDO", 0}, {"VALOR_ICMS_ST", 30}},
       "", 0, 0, 0, Recalc{}, 0, {{"VALOR_ICMS_ST", 30}}, {{"DBEditBaseICMSSTRetido", true}}},
      {"st_sem_formato", "000", "00", "50", {{"FORMATO_ICMS_ST_RETIDO", nulo}, {"VALOR_ICMS_ST", 30}}, "", 0, 0, 0,
       Recalc{}, 0, {{"VALOR_ICMS_ST", 30}},
       {{"DBEditBaseICMSSTRetido", false}, {"DbEdtValorSAproveitamentoICMSST", false},
        {"DBLCBFormatoICMSST", true}}},
      {"pis_tipo_1", "000", "00", "50", {}, "", 0, 0, 0, pis, 0,
       {{"BASE_CALCULO_PIS", 1000}, {"BASE_CALCULO_COFINS", 1000}, {"VALOR_PIS_NFE", 16.5}, {"VALOR_COFINS_NFE", 76}}, {}},
      {"pis_tipo_3", "000", "00", "98", {}, "", 0, 0, 0, pis, 0, {{"VALOR_PIS_NFE", 16.5}, {"VALOR_COFINS_NFE", 76}}, {}},
      {"pis_tipo_2", "000", "00", "70", {{"VALOR_PIS_NFE", 9}, {"VALOR_COFINS_NFE", 8}}, "", 0, 0, 0, pis, 0,
       {{"BASE_CALCULO_PIS", 1000}, {"VALOR_PIS_NFE", 9}, {"VALOR_COFINS_NFE", 8}}, {}},
      {"iss", "000", "00", "50", {{"ALIQUOTA_ISS", 5}}, "", 0, 0, 0, iss, 0,
       {{"BASE_CALCULO_ISS", 1000}, {"VALOR_ISS", 50}}, {}},
      {"desoneracao_regime", "000", "00", "50", {{"BASE_CALCULO_ICMS", 1000}, {"ALIQUOTA_DESONERACAO", 10}}, "", 0, 1, 0,
       deson, 0, {{"VALOR_ICMS_NFE", 108}, {"VALOR_DESONERACAO", 12}}, {}},
      {"desoneracao_sem_regime", "000", "00", "50",
       {{"BASE_CALCULO_ICMS", 1000}, {"ALIQUOTA_DESONERACAO", 10}, {"VALOR_DESONERACAO", 5}}, "", 0, 0, 0, deson, 0,
       {{"VALOR_DESONERACAO", 5}}, {}},
  };
  TF& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Nota("total_produtos = 2000, valor_servico = 0, descontos = 0, despesas_acessorias = 0, frete = 0");
    if (!c.nota.empty()) Nota(c.nota);
    F_NotasEntradaDetalhe->vnotaTransferenciaICMS = c.transferencia;
    F_NotasEntradaDetalhe->V_PossuiRegimeEspecial = c.regime;
    f.aliq_New = c.aliqNew;
    Item({{"CODIGO_SITUACAO_TRIBUTARIA", QString::fromLatin1(c.icms)}, {"SITUACAO_TRIBUTARIA_IPI", QString::fromLatin1(c.ipi)},
          {"SITUACAO_TRIBUTARIA_PIS", QString::fromLatin1(c.pis)}, {"ICMS", 12}, {"IPI", 5}, {"REDUCAO_ICMS", 0},
          {"ICMS_DIFERIDO", 0}, {"MODALIDADE_ICMS", 3}, {"VALOR_UNITARIO_PAUTA", nulo}, {"FORMATO_ICMS_ST_RETIDO", nulo},
          {"ALIQUOTA_DESONERACAO", 0}, {"VALOR_DESONERACAO", 0}, {"VALOR_ICMS_DESTACADO_NFE", 0}});
    Item(c.item);
    if (c.resposta)
      ui.expectBox(QStringLiteral("Este item sofreu alterações que poderão refletir nos campos Base de Cálculo de ICMS e "
                                  "Valor Imposto! Deseja reprocessar o valor destes campos? "),
                   c.resposta);
    const Recalc& r = c.r;
    f.verifica_situacao(QString::fromLatin1(c.icms), QString::fromLatin1(c.ipi), QString::fromLatin1(c.pis), r.pergunta,
                        r.base, r.valor, r.baseIpi, r.valorIpi, r.basePisCofins, r.baseIss, r.valorPis, r.valorCofins,
                        r.valorIss, r.valorDesoneracao);
    for (const auto& [campo, valor] : c.espera) EXPECT_NEAR(N(campo), valor, 1e-9) << campo;
    for (const auto& [nome, aberto] : c.abertos)
      EXPECT_EQ(static_cast<TControl*>(f.FindComponent(QString::fromLatin1(nome)))->Enabled(), aberto) << nome;
    if (QString::fromLatin1(c.nome).startsWith(QLatin1String("st_formato")))
      EXPECT_EQ(f.DbEdtValorSAproveitamentoICMSST->DataField(), QStringLiteral("VALOR_ICMS_ST_RETIDO"));
  }
}

namespace {

struct MembroTributacao {
  const char* nome;
  const char* edit;
  Campos inicio;                     // the row when the edit is entered
  std::vector<const char*> marcadas;  // release boxes ticked before
  const char* digitado;              // the value left in the edit
  std::vector<const char*> desmarcadas;
  std::vector<std::pair<const char*, double>> espera;
};

}  // namespace

// Each member of the family left unchanged and changed: the boxes it takes back and what it
// recomputes.
TEST_F(TributacaoItemTest, FamiliaDeEdicoes) {
  const char* seis[] = {"chkLiberadaBaseICMS", "chkLiberadoICMS", "chkLiberadoIPI",
                        "chkLiberadoCOFINS",   "chkLiberadoPIS",  "chkLiberadoISS"};
  const MembroTributacao membros[] = {
      // Unchanged: no question, only the values without a ticked box are computed again.
      {"desconto_igual", "DBEdit12", {{"VALOR_ICMS_NFE", 77}, {"VALOR_IPI_NFE", 33}}, {"chkLiberadoIPI"}, "0", {},
       {{"BASE_CALCULO_ICMS", 1000}, {"VALOR_ICMS_NFE", 120}, {"VALOR_IPI_NFE", 33}}},
      // A new goods value takes back the six boxes and what was typed in them.
      {"mercadoria", "DBEdit14",
       {{"VALOR_ICMS_NFE", 77}, {"VALOR_IPI_NFE", 33}, {"VALOR_PIS_NFE", 1}, {"VALOR_COFINS_NFE", 2}, {"ALIQUOTA_ISS", 5}},
       {seis[0], seis[1], seis[2], seis[3], seis[4]}, "800", {seis[0], seis[1], seis[2], seis[3], seis[4]},
       {{"VALOR_TOTAL", 850}, {"BASE_CALCULO_ICMS", 800}, {"VALOR_ICMS_NFE", 96}, {"BASE_CALCULO_IPI", 800},
        {"VALOR_IPI_NFE", 40}, {"BASE_CALCULO_PIS", 800}, {"VALOR_PIS_NFE", 13.2}, {"VALOR_COFINS_NFE", 60.8},
        {"BASE_CALCULO_ISS", 800}}},
      // From no boxes to some, nothing is recomputed; from some boxes to more, all of it.
      {"caixas_de_zero", "DBEdit19", {{"QUANTIDADE_CAIXA", 0}, {"VALOR_ICMS_NFE", 77}}, {"chkLiberadoIPI"}, "5", {},
       {{"VALOR_ICMS_NFE", 77}, {"LIBERADO_VALOR_IPI_NFE", 1}}},
      {"caixas", "DBEdit19", {{"QUANTIDADE_CAIXA", 5}, {"VALOR_ICMS_NFE", 77}}, {"chkLiberadoIPI"}, "7",
       {"chkLiberadoIPI"}, {{"VALOR_ICMS_NFE", 120}, {"LIBERADO_VALOR_IPI_NFE", 0}}},
      {"aliquota_icms", "DBEdit18", {{"VALOR_ICMS_NFE", 77}}, {"chkLiberadoICMS"}, "10", {"chkLiberadoICMS"},
       {{"VALOR_ICMS_NFE", 100}, {"LIBERADO_VALOR_ICMS_NFE", 0}}},
      {"reducao", "DBEdit20", {{"CODIGO_SITUACAO_TRIBUTARIA", QStringLiteral("020")}, {"BASE_CALCULO_ICMS", 1000}},
       {"chkLiberadoICMS"}, "10", {"chkLiberadoICMS"}, {{"BASE_CALCULO_ICMS", 895}, {"VALOR_ICMS_NFE", 107.4}}},
      {"aliquota_pis", "DBEdit53", {{"BASE_CALCULO_PIS", 1000}, {"VALOR_PIS_NFE", 9}, {"VALOR_COFINS_NFE", 8}},
       {"chkLiberadoPIS", "chkLiberadoCOFINS"}, "1", {"chkLiberadoPIS"},
       {{"VALOR_PIS_NFE", 10}, {"VALOR_COFINS_NFE", 8}, {"CREDITA_PIS", 1}, {"CREDITA_COFINS", 1}}},
      {"base_ipi", "DBEdit47", {{"VALOR_IPI_NFE", 33}}, {"chkLiberadoIPI"}, "600", {"chkLiberadoIPI"},
       {{"VALOR_IPI_NFE", 30}}},
      {"base_iss", "DBEdit58", {{"ALIQUOTA_ISS", 5}}, {}, "200", {}, {{"VALOR_ISS", 10}}},
  };
  TF& f = Abre();
  const auto caixa = [&f](const char* nome) { return static_cast<TDBCheckBox*>(f.FindComponent(QString::fromLatin1(nome))); };
  for (const MembroTributacao& m : membros) {
    SCOPED_TRACE(m.nome);
    Item({{"CODIGO_SITUACAO_TRIBUTARIA", QStringLiteral("000")}, {"VALOR_MERCADORIA", 1000}, {"ICMS", 12},
          {"BASE_CALCULO_ICMS", 1000}, {"BASE_CALCULO_IPI", 1000}, {"BASE_CALCULO_PIS", 1000},
          {"BASE_CALCULO_COFINS", 1000}, {"ALIQUOTA_PERCENTUAL_PIS", 1.65}, {"ALIQUOTA_PERCENTUAL_COFINS", 7.6},
          {"PERCENTUAL_DESCONTO_ITEM", 0}, {"QUANTIDADE_CAIXA", 0}, {"REDUCAO_ICMS", 0}});
    for (const char* c : seis) caixa(c)->SetChecked(false);
    Item(m.inicio);
    for (const char* c : m.marcadas) caixa(c)->SetChecked(true);
    auto* e = static_cast<TDBEdit*>(f.FindComponent(QString::fromLatin1(m.edit)));
    MostraControle(e);
    if (e->ReadOnly()) {
      q_->FieldByName(e->DataField())->SetAsString(QString::fromLatin1(m.digitado));
    } else {
      e->SetText(QString());
      ui::testing::typeInto(*e, QString::fromLatin1(m.digitado));
    }
    f.DBEdit10->SetFocus();
    for (const char* c : m.desmarcadas) EXPECT_FALSE(caixa(c)->Checked()) << c;
    for (const auto& [campo, valor] : m.espera) EXPECT_NEAR(N(campo), valor, 1e-9) << campo;
  }
}

// The release boxes as the user clicks them, and as code calls their handler.
TEST_F(TributacaoItemTest, CaixasDeLiberacao) {
  TF& f = Abre();
  // A click while the item is not being edited changes nothing but the box.
  q_->Cancel();
  const QString valor = q_->FieldByName("VALOR_ICMS_NFE")->AsString();
  f.chkLiberadoICMS->SetChecked(true);
  EXPECT_EQ(q_->FieldByName("VALOR_ICMS_NFE")->AsString(), valor);
  EXPECT_TRUE(f.DBEdit5->ReadOnly());
  f.chkLiberadoICMS->SetChecked(false);
  q_->Edit();

  // Ticking the manual base takes back the released value and computes it from the typed base.
  f.PageControl2->SetActivePage(f.tsICMS);
  Item({{"BASE_CALCULO_ICMS", 500}, {"VALOR_ICMS_NFE", 77}});
  ui::testing::click(*f.chkLiberadoICMS);
  ASSERT_TRUE(f.chkLiberadoICMS->Checked());
  EXPECT_FALSE(f.DBEdit5->ReadOnly());
  EXPECT_EQ(f.DBEdit5->Color(), TColor(0xAEFFFF));
  ui::testing::click(*f.chkLiberadaBaseICMS);
  EXPECT_TRUE(f.chkLiberadaBaseICMS->Checked());
  EXPECT_FALSE(f.chkLiberadoICMS->Checked());
  EXPECT_DOUBLE_EQ(N("BASE_CALCULO_ICMS"), 500);
  EXPECT_DOUBLE_EQ(N("VALOR_ICMS_NFE"), 60);
  EXPECT_DOUBLE_EQ(N("TRIBUTACAO_ALTERADA_MANUAL"), 1);
  // Unticking it computes the base again, with the PIS/COFINS bases.
  Item({{"BASE_CALCULO_PIS", 3}});
  ui::testing::click(*f.chkLiberadaBaseICMS);
  EXPECT_DOUBLE_EQ(N("BASE_CALCULO_ICMS"), 1000);
  EXPECT_DOUBLE_EQ(N("VALOR_ICMS_NFE"), 120);
  EXPECT_DOUBLE_EQ(N("BASE_CALCULO_PIS"), 1000);

  // Unticking the PIS box computes PIS alone.
  f.PageControl2->SetActivePage(f.tsPISCOFINS);
  f.chkLiberadoPIS->SetChecked(true);
  f.chkLiberadoCOFINS->SetChecked(true);
  Item({{"BASE_CALCULO_PIS", 1000}, {"BASE_CALCULO_COFINS", 1000}, {"VALOR_PIS_NFE", 9}, {"VALOR_COFINS_NFE", 8}});
  ui::testing::click(*f.chkLiberadoPIS);
  EXPECT_FALSE(f.chkLiberadoPIS->Checked());
  EXPECT_DOUBLE_EQ(N("VALOR_PIS_NFE"), 16.5);
  EXPECT_DOUBLE_EQ(N("VALOR_COFINS_NFE"), 8);
  EXPECT_DOUBLE_EQ(N("LIBERADO_VALOR_COFINS_NFE"), 1);

  // Without a PIS/COFINS code either box unticks and locks both.
  Item({{"SITUACAO_TRIBUTARIA_PIS", Null()}});
  ui::testing::click(*f.chkLiberadoPIS);
  EXPECT_FALSE(f.chkLiberadoPIS->Checked());
  EXPECT_FALSE(f.chkLiberadoCOFINS->Checked());
  for (TDBEdit* e : {f.DBEdit56, f.DBEdit57}) {
    EXPECT_TRUE(e->ReadOnly());
    EXPECT_EQ(e->Color(), clBtnFace);
  }

  // Called by code, the handler recomputes only when its box has the focus.
  f.PageControl2->SetActivePage(f.tsIPI);
  Item({{"BASE_CALCULO_IPI", 1000}, {"VALOR_IPI_NFE", 33}});
  f.DBEdit10->SetFocus();
  f.chkLiberadoICMSClick(f.chkLiberadoIPI);
  EXPECT_DOUBLE_EQ(N("VALOR_IPI_NFE"), 33);
  f.chkLiberadoIPI->SetFocus();
  f.chkLiberadoICMSClick(f.chkLiberadoIPI);
  EXPECT_DOUBLE_EQ(N("VALOR_IPI_NFE"), 50);
}

// The credit boxes store their flag, give PIS and COFINS their credited rate and recompute the
// unit cost.
TEST_F(TributacaoItemTest, CaixasDeCredito) {
  TF& f = Abre();
  Item({{"CREDITA_ICMS", 0}, {"CREDITA_PIS", 0}, {"ALIQUOTA_PIS", 0}, {"VALOR_PIS_NFE", 16.5}});
  const double custo = N("VALOR_UNITARIO");
  ui::testing::click(*f.cbIcms);
  EXPECT_DOUBLE_EQ(N("CREDITA_ICMS"), 1);
  EXPECT_LT(N("VALOR_UNITARIO"), custo);  // the ICMS credit leaves the cost
  ui::testing::click(*f.cbPis);
  EXPECT_DOUBLE_EQ(N("CREDITA_PIS"), 1);
  EXPECT_DOUBLE_EQ(N("ALIQUOTA_PIS"), 1.65);
  ui::testing::click(*f.cbPis);
  EXPECT_DOUBLE_EQ(N("ALIQUOTA_PIS"), 0);
}

// A PIS/COFINS code typed in the edit takes the rates of the item's fiscal class for the kind of
// supplier, else the code's rates under the company's incidence; typed again unchanged on a known
// class and supplier it leaves boxes and rates alone.
TEST_F(TributacaoItemTest, PadroesPisCofins) {
  for (const char* tabela : {"classificacao_fiscal_pc", "classificacao_fiscal_pc_fisica"})
    Exec(std::string("insert into tavro_fis.") + tabela +
         " (id_classificacao_fiscal_pc, id_classificacao_fiscal, codigo_natureza_operacao, codigo_situacao_pis_cofins, "
         "aliquota_pis, aliquota_cofins) values (1, 31, '1101', '50', " +
         (std::string(tabela).size() > 24 ? "0.5, 2.5)" : "2.1, 9.65)"));
  struct Caso {
    const char* nome;
    std::string preparo;
    const char *antes, *digitado;
    double pis, cofins;
    bool creditado;
  };
  const Caso casos[] = {
      {"classe_juridica", "", "70", "50", 2.1, 9.65, true},
      {"classe_fisica", "update tavro_ven.entidade set tipo_entidade = 'F'", "70", "50", 0.5, 2.5, true},
      {"empresa_nao_cumulativa", "update tavro_mat.item_entrada set ncm = '99999999'", "70", "50", 1.65, 7.6, true},
      {"empresa_cumulativa",
       "update tavro_fis.empresa set incidencia_trib_pis_cofins = 2; update tavro_mat.item_entrada set ncm = '99999999'",
       "70", "98", 0.65, 3, false},
      // The same code again: what the user set stays.
      {"mesmo_codigo", "", "50", "50", 3, 4, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("update tavro_ven.entidade set tipo_entidade = 'J'");
    Exec("update tavro_fis.empresa set incidencia_trib_pis_cofins = 1");
    Exec("update tavro_mat.item_entrada set ncm = '02011000'");
    for (const std::string& sql : {c.preparo.substr(0, c.preparo.find(';')),
                                   c.preparo.find(';') == std::string::npos ? std::string()
                                                                            : c.preparo.substr(c.preparo.find(';') + 1)})
      if (!sql.empty()) Exec(sql);
    TF& f = Abre();
    Item({{"SITUACAO_TRIBUTARIA_PIS", QString::fromLatin1(c.antes)}, {"ALIQUOTA_PERCENTUAL_PIS", 3},
          {"ALIQUOTA_PERCENTUAL_COFINS", 4}, {"CREDITA_PIS", 0}, {"CREDITA_COFINS", 0}});
    f.cbPis->SetEnabled(true);
    MostraControle(f.DBEdit51);
    f.DBEdit51->SetText(QString());
    ui::testing::typeInto(*f.DBEdit51, QString::fromLatin1(c.digitado));
    f.DBEdit10->SetFocus();
    EXPECT_DOUBLE_EQ(N("ALIQUOTA_PERCENTUAL_PIS"), c.pis);
    EXPECT_DOUBLE_EQ(N("ALIQUOTA_PERCENTUAL_COFINS"), c.cofins);
    EXPECT_EQ(f.cbPis->Checked(), c.creditado);
    EXPECT_EQ(f.cbCofins->Checked(), c.creditado);
    EXPECT_EQ(f.cbPis->Enabled(), std::string(c.nome) == "mesmo_codigo");
    EXPECT_DOUBLE_EQ(N("VALOR_PIS_NFE"), c.pis * N("BASE_CALCULO_PIS") / 100);
    TearDownEditor();
  }
}

// Under a court order the highlighted ICMS leaves the PIS/COFINS bases by the company's flags or
// the code's own; without it, or for an ICMS that is not taxed here, nothing is deducted.
// A value written by code shows in the ICMS edit, and its change refreshes the highlighted copy.
TEST_F(TributacaoItemTest, IcmsEscritoPorCodigoChegaAoDestacado) {
  Exec("update tavro_mat.item_entrada set codigo_situacao_tributaria = '000', valor_icms_destacado_nfe = 55, "
       "base_calculo_icms = 1000, valor_icms_nfe = 120");
  Abre();
  Item({{"VALOR_ICMS_NFE", 150}});
  EXPECT_DOUBLE_EQ(N("VALOR_ICMS_DESTACADO_NFE"), 150);
  TearDownEditor();
}

TEST_F(TributacaoItemTest, LiminarEIcmsDestacado) {
  struct Caso {
    const char* nome;
    int liminar;
    const char* icms;
    Campos item;
    double destacado, basePis, baseCofins;
  };
  const Caso casos[] = {
      {"liminar_empresa_so_pis", 1, "000", {}, 120, 880, 1000},
      {"liminar_excecao_do_codigo", 1, "000",
       {{"POSSUI_EXCECAO_BASE_PIS_COFINS", 1}, {"DEDUZ_ICMS_BASE_PIS", 0}, {"DEDUZ_ICMS_BASE_COFINS", 1},
        {"DEDUZ_FECP_BASE_PIS", 1}, {"DIFAL_VALOR_COMBATE_POBREZA", 15}},
       120, 985, 880},
      {"sem_liminar", 0, "000", {}, 120, 1000, 1000},
      // Not taxed here: the highlighted ICMS stays as typed.
      {"nao_tributada", 1, "040", {}, 55, 945, 1000},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("update tavro_mat.fornecedor set liminar_excluir_icms_base_pis = " + std::to_string(c.liminar));
    Exec(std::string("update tavro_mat.item_entrada set codigo_situacao_tributaria = '") + c.icms +
         "', valor_icms_destacado_nfe = 55, base_calculo_icms = 1000, valor_icms_nfe = 120");
    TF& f = Abre();
    Item(c.item);
    Item({{"BASE_CALCULO_PIS", 1000}, {"BASE_CALCULO_COFINS", 1000}, {"VALOR_ICMS_DESTACADO_NFE", 55}});
    f.atualizarIcmsDestacado();
    EXPECT_DOUBLE_EQ(N("VALOR_ICMS_DESTACADO_NFE"), c.destacado);
    if (std::string(c.icms) == "040") {  // the user's highlighted ICMS, left as typed
      MostraControle(f.Edt_ValorIcmsDestacadoNfe);
      f.Edt_ValorIcmsDestacadoNfe->SetText(QString());
      ui::testing::typeInto(*f.Edt_ValorIcmsDestacadoNfe, QStringLiteral("55"));
      f.DBEdit10->SetFocus();
    }
    EXPECT_DOUBLE_EQ(N("BASE_CALCULO_PIS"), c.basePis);
    EXPECT_DOUBLE_EQ(N("BASE_CALCULO_COFINS"), c.baseCofins);
    EXPECT_DOUBLE_EQ(N("VALOR_PIS_NFE"), 1.65 * c.basePis / 100);
    TearDownEditor();
  }
}

// The credit base and type the CFOP allows: an empty base is accepted, one the CFOP does not
// allow is refused with the routine's message.
TEST_F(TributacaoItemTest, BaseETipoDeCredito) {
  Exec("insert into tavro_fis.base_credito_pis_cofins (codigo_credito, descricao) values (1, 'Aquisição de bens para revenda')");
  Exec("insert into tavro_fis.base_credito_pis_cofins (codigo_credito, descricao) values (9, 'Outras')");
  Exec("insert into tavro_fis.base_credito_cfop (codigo_natureza_operacao, codigo_base_credito) values ('1101', 1)");
  Exec("insert into tavro_fis.tipo_credito_pis_cofins (codigo_credito, descricao) values (101, 'Alíquota básica')");
  Exec("insert into tavro_fis.tipo_credito_cfop (codigo_natureza_operacao, codigo_tipo_credito) values ('1101', 101)");
  TF& f = Abre();
  // Leaving the edit; true when the exit refused it.
  const auto digita = [&f](TDBEdit* e, const char* texto) {
    MostraControle(e);
    e->SetText(QString());
    ui::testing::typeInto(*e, QString::fromLatin1(texto));
    try {
      f.DBEdit10->SetFocus();
    } catch (const EAbort&) {
      return true;
    }
    return false;
  };
  EXPECT_FALSE(digita(f.DBEdit49, ""));
  EXPECT_TRUE(q_->FieldByName("CODIGO_BASE_CREDITO")->IsNull());
  ui.expectBox(QStringLiteral("Base de Crédito não permitido para o CFOP 1101! "), mrOk);
  EXPECT_TRUE(digita(f.DBEdit49, "9"));
  EXPECT_TRUE(f.DBEdit49->Focused());
  EXPECT_EQ(q_->FieldByName("DESCRICAO_BASE_CREDITO")->AsString(), QString());
  q_->FieldByName("CODIGO_BASE_CREDITO")->SetAsInteger(1);  // what the user types next, so focus may leave
  EXPECT_FALSE(digita(f.DBEdit49, "1"));
  EXPECT_EQ(q_->FieldByName("DESCRICAO_BASE_CREDITO")->AsString(), QStringLiteral("Aquisição de bens para revenda"));
  EXPECT_FALSE(digita(f.DBEdit50, "101"));
  EXPECT_EQ(q_->FieldByName("DESCRICAO_TIPO_CREDITO")->AsString(), QStringLiteral("Alíquota básica"));
  ui.expectBox(QStringLiteral("Tipo de Crédito não permitido para o CFOP 1101! "), mrOk);
  EXPECT_TRUE(digita(f.DBEdit50, "5"));
  q_->FieldByName("CODIGO_TIPO_CREDITO")->Clear();
  EXPECT_FALSE(digita(f.DBEdit50, ""));
  EXPECT_TRUE(q_->FieldByName("DESCRICAO_TIPO_CREDITO")->IsNull());
}

// The tax pages after a taxed and an untaxed ICMS code, drawn for a look.
TEST_F(TributacaoItemTest, PaginasDeImpostos) {
  TF& f = Abre();
  for (const char* cst : {"000", "040"}) {
    MostraControle(f.DBEdit23);
    f.DBEdit23->SetText(QString());
    ui::testing::typeInto(*f.DBEdit23, QString::fromLatin1(cst));
    f.DBEdit10->SetFocus();
    EXPECT_EQ(f.DBEdit18->Enabled(), std::string(cst) == "000");
    for (auto [pagina, nome] : {std::pair{f.tsICMS, "icms"}, std::pair{f.tsICMSST, "icms_st"}, std::pair{f.tsIPI, "ipi"},
                                std::pair{f.tsPISCOFINS, "pis_cofins"}, std::pair{f.tsISS, "iss"}}) {
      f.PageControl2->SetActivePage(pagina);
      Imagem(f, (std::string("item_tributacao_") + cst + "_" + nome).c_str());
    }
  }
}

// F3 in a code edit opens its search: a code chosen goes into the row and the edit's exit runs as
// if the user left it; a cancelled search changes nothing; the credit bases listed are the CFOP's.
TEST_F(TributacaoItemTest, PesquisasDosCodigos) {
  Exec("insert into tavro_fis.base_credito_pis_cofins (codigo_credito, descricao) values (1, 'Revenda')");
  Exec("insert into tavro_fis.base_credito_pis_cofins (codigo_credito, descricao) values (9, 'Outras')");
  Exec("insert into tavro_fis.base_credito_cfop (codigo_natureza_operacao, codigo_base_credito) values ('1101', 1)");
  Exec("insert into tavro_fis.situacao_tributaria_pis_cofins (codigo_situacao_pis_cofins, descricao, "
       "operacao, codigo_tipo_tributacao) values ('01', 'Saída', 'S', 1)");
  TF& f = Abre();
  const auto escolhe = [](const char* coluna, const Variant& valor, int resultado, QStringList* codigos = nullptr) {
    ModalScript::push("F_PesquisaGlobal5", [=](TForm& form) {
      TQuery& lista = *dynamic_cast<TF_PesquisaGlobal5&>(form).Query;
      if (codigos)
        for (lista.First(); !lista.Eof(); lista.Next()) *codigos << lista.FieldByName(QStringLiteral("Código"))->AsString();
      EXPECT_TRUE(lista.Locate(QString::fromUtf8(coluna), valor));
      return resultado;
    });
  };
  MostraControle(f.DBEdit23);
  escolhe("Código", Variant(QStringLiteral("040")), mrOk);
  ui::testing::pressKey(*f.DBEdit23, Qt::Key_F3);
  EXPECT_EQ(q_->FieldByName("CODIGO_SITUACAO_TRIBUTARIA")->AsString(), QStringLiteral("040"));
  EXPECT_EQ(q_->FieldByName("DESCRICAO_SITUACAO_TRIBUTARIA")->AsString(), QStringLiteral("ICMS 040"));
  EXPECT_DOUBLE_EQ(N("ICMS"), 0);  // the exit ran: an untaxed code has no rate

  MostraControle(f.DBEdit38);
  escolhe("Código", Variant(QStringLiteral("03")), mrCancel);
  ui::testing::pressKey(*f.DBEdit38, Qt::Key_F3);
  EXPECT_EQ(q_->FieldByName("SITUACAO_TRIBUTARIA_IPI")->AsString(), QStringLiteral("00"));

  QStringList pis;
  MostraControle(f.DBEdit51);
  escolhe("Código", Variant(QStringLiteral("98")), mrOk, &pis);
  ui::testing::pressKey(*f.DBEdit51, Qt::Key_F3);
  EXPECT_EQ(pis, (QStringList{QStringLiteral("50"), QStringLiteral("70"), QStringLiteral("98")}));  // entries only
  EXPECT_EQ(q_->FieldByName("SITUACAO_TRIBUTARIA_PIS")->AsString(), QStringLiteral("98"));

  QStringList bases;
  MostraControle(f.DBEdit49);
  escolhe("Código", Variant(1), mrOk, &bases);
  ui::testing::pressKey(*f.DBEdit49, Qt::Key_F3);
  EXPECT_EQ(bases, QStringList{QStringLiteral("1")});
  EXPECT_EQ(q_->FieldByName("DESCRICAO_BASE_CREDITO")->AsString(), QStringLiteral("Revenda"));
}
