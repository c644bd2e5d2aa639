// Demo rows of the goods items' save checks, batches and cost-object split: the credit base and
// type of every goods item, assets of the company group (vehicles and an industrial object),
// the fleet's fuel, a closed and a books-only commitment, and a copy of the
// supplies purchase under a category that requires every item's split, with shares that agree,
// one of an unknown commitment and one in another warehouse.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

int64_t inteiroTruncado(Context& c, const std::string& sql, const sqlengine::Binds& b = {}) {
  auto cur = c.db.query(sql, b);
  return cur->next() && !cur->value(0).isNull() ? int64_t(cur->value(0).asDouble()) : 0;
}
}  // namespace

void itemBatchesSplit(Context& c) {
  // Goods items buy for resale or as input, at the basic rate; their CFOPs allow both.
  c.db.execute("update tavro_mat.item_entrada set codigo_base_credito = 1, codigo_tipo_credito = 101");
  c.db.execute("insert into tavro_fis.base_credito_cfop (codigo_natureza_operacao, codigo_base_credito) "
               "select distinct i.codigo_natureza_operacao, 1 from tavro_mat.item_entrada i "
               "where i.codigo_natureza_operacao is not null and not exists (select 1 from tavro_fis.base_credito_cfop b "
               "where b.codigo_natureza_operacao = i.codigo_natureza_operacao and b.codigo_base_credito = 1)");
  c.db.execute("insert into tavro_fis.tipo_credito_cfop (codigo_natureza_operacao, codigo_tipo_credito) "
               "select distinct i.codigo_natureza_operacao, 101 from tavro_mat.item_entrada i "
               "where i.codigo_natureza_operacao is not null and not exists (select 1 from tavro_fis.tipo_credito_cfop t "
               "where t.codigo_natureza_operacao = i.codigo_natureza_operacao and t.codigo_tipo_credito = 101)");

  // Taxed IPI and PIS/COFINS carry their values, as the invoice's electronic items give them.
  c.db.execute("update tavro_mat.item_entrada set valor_ipi_nfe = valor_ipi where nvl(valor_ipi_nfe, 0) = 0 "
               "and nvl(valor_ipi, 0) > 0");
  c.db.execute("update tavro_mat.item_entrada set base_calculo_pis = valor_mercadoria, base_calculo_cofins = "
               "valor_mercadoria, aliquota_percentual_pis = 1.65, aliquota_percentual_cofins = 7.6, "
               "valor_pis_nfe = round(valor_mercadoria * 0.0165, 2), valor_cofins_nfe = round(valor_mercadoria * 0.076, 2) "
               "where situacao_tributaria_pis = '50' and nvl(valor_pis_nfe, 0) = 0");

  // A closed commitment and one of the books only.
  c.insert("tavro_ger.empenho", {{"codigo_empenho", whole(97)}, {"descricao", txt("Obras encerradas")},
                                 {"ativo", whole(0)}, {"codigo_grupo_empenho", whole(1)}});
  c.insert("tavro_ger.empenho", {{"codigo_empenho", whole(98)}, {"descricao", txt("Provisões contábeis")},
                                 {"tipo_empenho_financeiro", whole(0)}, {"codigo_grupo_empenho", whole(1)}});

  // Assets: a truck of the head office, an inactive van of its branch, a boiler, and a truck of
  // a company outside the group.
  struct Bem {
    int id, codigo, empresa, objeto;
    const char* nome;
    const char* placa;  // null: an industrial object
    const char* ativo;
  };
  static const Bem kBens[] = {{1, 101, 1, 10, "Caminhão Volvo FH 540", "QWE1A23", "A"},
                              {2, 102, 2, 20, "Furgão Fiorino", "RTY2B34", "I"},
                              {3, 201, 1, 20, "Caldeira a lenha 2 t/h", nullptr, "A"},
                              {4, 103, 11, 10, "Caminhão Scania R450", "UIO3C45", "A"}};
  for (const Bem& b : kBens) {
    c.insert("tavro_fis.bem", {{"id_bem", whole(b.id)}, {"codigo_bem", whole(b.codigo)}, {"descricao", txt(b.nome)},
                               {"codigo_empresa", whole(b.empresa)}, {"codigo_objeto_custo", whole(b.objeto)}});
    if (b.placa)
      c.insert("tavro_fro.equipamento", {{"id_equipamento", whole(9000 + b.id)}, {"placa", txt(b.placa)},
                                         {"uf_placa", txt("GO")}, {"descricao", txt(b.nome)},
                                         {"id_bem", whole(b.id)}, {"ativo_inativo", txt(b.ativo)}});
    else
      c.insert("tavro_man.objeto_industria", {{"id_objeto_industria", whole(b.id)}, {"id_bem", whole(b.id)}});
  }

  // A category that requires every item's split and asks for the asset.
  const int64_t categoria = inteiroTruncado(c, "select max(sequencial_categoria_entrada) + 1 from tavro_mat.categoria_nota_entrada");
  c.insert("tavro_mat.categoria_nota_entrada", {{"sequencial_categoria_entrada", whole(categoria)},
                                                {"descricao", txt("Compra com rateio por item")},
                                                {"objeto_custo_item_nota_entrada", whole(1)},
                                                {"informar_equipamento_item", whole(1)}});
  const int64_t nota = copiaCompra(c, 2, "A", 40003);
  sqlengine::Binds bn;
  bn.set("N", whole(nota));
  bn.set("C", whole(categoria));
  c.db.execute("update tavro_mat.nota_entrada set sequencial_categoria_entrada = :c where sequencial_nota_entrada = :n", bn);
  // Bought free of IPI, so the items' totals are those the editor computes.
  c.db.execute("update tavro_mat.item_entrada set situacao_tributaria_ipi = '03', ipi = 0, valor_ipi = 0, "
               "valor_ipi_nfe = 0, base_calculo_ipi = 0, credita_ipi = 0 where sequencial_nota_entrada = :n", bn);
  c.db.execute("update tavro_mat.nota_entrada set valor_ipi = 0, valor_total = total_produtos + frete - descontos "
               "where sequencial_nota_entrada = :n", bn);
  const int64_t item = inteiroTruncado(c, "select min(sequencial_item_entrada) from tavro_mat.item_entrada "
                                  "where sequencial_nota_entrada = :n and codigo_material <> 6", bn);
  sqlengine::Binds bi;
  bi.set("I", whole(item));
  // The first item's material is the fleet's fuel (its group and family).
  c.insert("tavro_mat.familia", {{"codigo_familia", whole(3)}, {"descricao", txt("Combustíveis e lubrificantes")},
                                 {"lote_validade_compra", whole(0)}});
  c.db.execute("update tavro_mat.material set codigo_grupo = 50, codigo_familia = 3 where codigo_material = "
               "(select codigo_material from tavro_mat.item_entrada where sequencial_item_entrada = :i)", bi);
  for (int empresa : c.companies)
    c.insert("tavro_fro.parametro_empresa", {{"codigo_empresa", whole(empresa)}, {"codigo_grupo_combustivel", whole(50)},
                                             {"codigo_familia_combustivel", whole(3)}});

  // Its shares add up to the item as the editor totals it (goods, IPI, ST, freight, expenses);
  // a share of an unknown commitment is not listed, one in another warehouse only shows in the
  // totals.
  auto cur = c.db.query("select i.sequencial_nota_entrada, i.codigo_material, i.codigo_almoxarifado, "
                        "nvl(i.valor_mercadoria, 0) + nvl(i.valor_ipi, 0) + nvl(i.valor_icms_st, 0) + nvl(i.valor_frete, 0) + nvl(i.despesas_acessorias, 0) - "
                        "case when nvl(n.descontos, 0) > 0 and nvl(n.total_produtos, 0) + nvl(n.valor_servico, 0) > 0 "
                        "then nvl(i.desconto_nota, 0) else 0 end "
                        "from tavro_mat.item_entrada i, tavro_mat.nota_entrada n "
                        "where i.sequencial_item_entrada = :i and n.sequencial_nota_entrada = i.sequencial_nota_entrada",
                        bi);
  cur->next();
  const double valor = cur->value(3).asDouble();
  const double primeira = double(int64_t(valor * 60)) / 100;
  struct Parcela {
    int id, empenho, objeto, almoxarifado;  // almoxarifado 0: the item's
    double valor;
    int bem;
  };
  const Parcela kParcelas[] = {{501, 1, 10, 0, primeira, 1},
                               {502, 2, 20, 0, valor - primeira, 0},
                               {503, 999, 10, 0, 0, 0},
                               {504, 2, 10, 99, 15, 0}};
  for (const Parcela& p : kParcelas)
    c.insert("tavro_mat.objeto_custo_item_entrada",
             {{"id_objeto_custo_item_entrada", whole(p.id)}, {"sequencial_nota_entrada", whole(nota)},
              {"sequencial_item_entrada", whole(item)}, {"codigo_material", cur->value(1)},
              {"codigo_almoxarifado", p.almoxarifado ? whole(p.almoxarifado) : cur->value(2)},
              {"codigo_empenho", whole(p.empenho)}, {"codigo_objeto_custo", whole(p.objeto)}, {"valor", num(p.valor)},
              {"km_atual", whole(p.id == 501 ? 152300 : 0)}, {"id_bem", p.bem ? whole(p.bem) : Value::null()},
              {"quantidade_combustivel", num(p.id == 501 ? 420 : 0)}});
}

}  // namespace suite::database::demo
