// Demo rows of the item editor's taxation: the PIS/COFINS codes' defaults and deductions, a
// company of cumulative incidence, the PIS/COFINS of the goods' fiscal class for legal entities
// and natural persons, and an open purchase with discount, expenses, freight and services, under
// a court order, with an item whose ICMS base comes from the price list.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// The open purchase of the demo (state 'A'); its supplier is not the one of purchase 2, the one
// the item editor's other demo cases use.
constexpr int kNota = 6;
}  // namespace

void itemTaxation(Context& c) {
  // Codes with credit enter the average cost; 53 carries its own base deductions.
  c.db.execute("update tavro_fis.situacao_tributaria_pis_cofins set aliq_pis_nao_cumulativo = 1.65, "
               "aliq_pis_cumulativo = 0.65, aliq_cofins_nao_cumulativo = 7.6, aliq_cofins_cumulativo = 3, "
               "incide_custo_medio = case when codigo_tipo_tributacao = 1 then 1 else 0 end");
  c.db.execute("update tavro_fis.situacao_tributaria_pis_cofins set possui_excecao_base_pis_cofins = 1, "
               "deduz_icms_base_pis = 1, deduz_icms_base_cofins = 0 where codigo_situacao_pis_cofins = '53'");
  c.db.execute("update tavro_fis.empresa set incidencia_trib_pis_cofins = case when codigo_empresa = 2 then 2 else 1 end");
  // The packaging and tools class: its own PIS/COFINS for the interstate purchase CFOP.
  c.insert("tavro_fis.natureza_receita_pis_cofins", {{"codigo_natureza_receita", whole(101)},
                                                     {"descricao", txt("Receita de venda de embalagens")}});
  c.insert("tavro_fis.observacao_pis_cofins", {{"codigo_observacao", whole(1)},
                                               {"descricao", txt("Crédito pela aquisição de insumos")}});
  for (const char* tabela : {"tavro_fis.classificacao_fiscal_pc", "tavro_fis.classificacao_fiscal_pc_fisica"}) {
    const bool fisica = std::string(tabela).size() > 32;
    c.insert(tabela, {{"id_classificacao_fiscal_pc", whole(1)}, {"id_classificacao_fiscal", whole(9006)},
                      {"codigo_natureza_operacao", txt("2.101")}, {"codigo_situacao_pis_cofins", txt("50")},
                      {"aliquota_pis", num(fisica ? 0.99 : 1.65)}, {"aliquota_cofins", num(fisica ? 4.56 : 7.6)},
                      {"codigo_natureza_receita", whole(101)}, {"codigo_observacao", whole(1)}});
  }
  // The open purchase: its shares of discount, expenses and freight, services beside its goods.
  const std::string nota = std::to_string(kNota);
  c.db.execute("update tavro_mat.nota_entrada set descontos = 20, despesas_acessorias = 15, frete = nvl(frete, 0) + 25, "
               "valor_servico = 100, valor_total = valor_total + 5 where sequencial_nota_entrada = " + nota);
  c.db.execute("update tavro_mat.fornecedor set liminar_excluir_icms_base_pis = 1 where codigo_fornecedor = "
               "(select codigo_fornecedor from tavro_mat.nota_entrada where sequencial_nota_entrada = " + nota + ") "
               "and codigo_fornecedor <> (select codigo_fornecedor from tavro_mat.nota_entrada "
               "where sequencial_nota_entrada = 2)");
  c.db.execute("update tavro_mat.item_entrada set modalidade_icms = 1, valor_unitario_pauta = "
               "round(valor_unitario_item * 1.1, 2), valor_icms_destacado_nfe = valor_icms_nfe "
               "where sequencial_item_entrada = (select min(sequencial_item_entrada) from tavro_mat.item_entrada "
               "where sequencial_nota_entrada = " + nota + ")");
}

}  // namespace suite::database::demo
