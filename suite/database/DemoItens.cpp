// Demo rows of the goods item editor: the electronic invoice's item behind every goods item,
// units with their purchase conversions, the suppliers' own codes, a blocked material, the
// warehouses by company, a chain of complementary invoices and a box-quantity category.
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Every column of a table's row, for a copy that replaces some of them.
std::string colunas(Context& c, const std::string& tabela, const std::vector<std::pair<std::string, std::string>>& troca) {
  auto cur = c.db.query("select * from " + tabela + " where 1 = 0");
  std::string lista, valores;
  for (const auto& col : cur->columns()) {
    std::string valor = col.name;
    for (const auto& [nome, expr] : troca)
      if (strcasecmp(nome.c_str(), col.name.c_str()) == 0) valor = expr;
    lista += (lista.empty() ? "" : ", ") + col.name;
    valores += (valores.empty() ? "" : ", ") + valor;
  }
  return "insert into " + tabela + " (" + lista + ") select " + valores + " from " + tabela;
}

// A copy of a purchase with its goods items, under another origin letter and number.
int64_t copiaCompra(Context& c, int64_t nota, const char* origem, int numero) {
  auto seq = c.db.query("select tavro_mat.sq_nota_entrada.nextval from dual");
  seq->next();
  const int64_t chave = seq->value(0).asInt();
  sqlengine::Binds b;
  b.set("N", whole(nota));
  c.db.execute(colunas(c, "tavro_mat.nota_entrada",
                       {{"sequencial_nota_entrada", std::to_string(chave)}, {"origem", std::string("'") + origem + "'"},
                        {"nota_entrada", std::to_string(numero)}, {"chave_acesso_nfe", "null"},
                        {"id_nota_fiscal", "null"}, {"nota_complemento", "null"}, {"serie_complemento", "null"}}) +
                   " where sequencial_nota_entrada = :n",
               b);
  std::vector<Value> itens;
  auto cur = c.db.query("select sequencial_item_entrada from tavro_mat.item_entrada where sequencial_nota_entrada = :n "
                        "order by 1", b);
  while (cur->next()) itens.push_back(cur->value(0));
  for (const Value& item : itens) {
    sqlengine::Binds bi;
    bi.set("I", item);
    c.db.execute(colunas(c, "tavro_mat.item_entrada",
                         {{"sequencial_item_entrada", "tavro_mat.sq_item_entrada.nextval"},
                          {"sequencial_nota_entrada", std::to_string(chave)}}) +
                     " where sequencial_item_entrada = :i",
                 bi);
  }
  return chave;
}

void itemDetail(Context& c) {
  // The companies' activity and city, which the reform's rules ask for.
  c.insert("tavro_ven.cnae", {{"id_cnae", whole(1)}, {"codigo", txt("1011201")},
                              {"descricao", txt("Frigorífico - abate de bovinos")}});
  c.db.execute("update tavro_fis.empresa set id_cnae = 1, id_cidade = nvl(id_cidade, (select min(id_cidade) from "
               "tavro_fin.cidade c where c.uf = empresa.uf))");
  struct Unidade {
    const char *code, *name;
  };
  for (const Unidade& u : {Unidade{"UN", "Unidade"}, Unidade{"CX", "Caixa"}, Unidade{"CB", "Cabeça"},
                           Unidade{"KG", "Quilograma"}, Unidade{"TON", "Tonelada"}, Unidade{"L", "Litro"},
                           Unidade{"PC", "Peça"}, Unidade{"FD", "Fardo"}})
    c.insert("tavro_mat.unidade_medida", {{"codigo_unidade_medida", txt(u.code)}, {"descricao", txt(u.name)}});
  // Purchase units: boxes of 12 labels and trays, bundles of 10 boxes of cardboard, the stock unit itself.
  struct Conversao {
    int material;
    const char* unit;
    double factor;
  };
  for (const Conversao& k : {Conversao{6, "CX", 12}, Conversao{6, "UN", 1}, Conversao{12, "CX", 50},
                             Conversao{12, "UN", 1}, Conversao{4, "FD", 10}, Conversao{4, "UN", 1},
                             Conversao{3, "UN", 1}, Conversao{9, "UN", 1}, Conversao{10, "UN", 1},
                             Conversao{8, "UN", 1}, Conversao{5, "UN", 1}, Conversao{11, "UN", 1},
                             Conversao{1, "CB", 1}, Conversao{2, "CB", 1}})
    c.insert("tavro_mat.conversao_unidade", {{"codigo_material", whole(k.material)},
                                             {"unidade_medida_conversao", txt(k.unit)},
                                             {"fator_conversao", num(k.factor)}});
  c.insert("tavro_mat.unidade_equivalente", {{"codigo_material", whole(6)}, {"codigo_unidade_medida", txt("PC")}});
  // The suppliers' own codes; the cutting glove is listed only by supplier 3.
  struct Codigo {
    int material, supplier;
    const char* code;
  };
  for (const Codigo& k : {Codigo{3, 2, "SM-PROT-25"}, Codigo{10, 2, "FD-6POL"}, Codigo{11, 3, "LV-ACO-M"},
                          Codigo{6, 1, "ET-100150"}})
    c.insert("tavro_mat.material_fornecedor", {{"codigo_material", whole(k.material)},
                                               {"codigo_fornecedor", whole(k.supplier)},
                                               {"codigo_material_fornecedor", txt(k.code)}});
  c.db.execute("update tavro_mat.material set bloqueado = 1 where codigo_material = 7");
  c.db.execute("update tavro_mat.material set tipo_material = 'S' where codigo_material = 8");
  c.db.execute("update tavro_mat.almoxarifado set codigo_empresa = 1 where codigo_empresa is null");
  c.db.execute("update tavro_mat.categoria_nota_entrada set utiliza_quantidade_caixa = 1 "
               "where sequencial_categoria_entrada = 2");

  // Every goods item comes from an item of the supplier's electronic invoice.
  struct Item {
    Value key, material, unit, quantity, price;
  };
  std::vector<Item> items;
  auto cur = c.db.query(
      "select i.sequencial_item_entrada, i.codigo_material, nvl(i.codigo_unidade_medida, m.codigo_unidade_medida), "
      "i.quantidade_conversao, i.valor_unitario_item from tavro_mat.item_entrada i left join tavro_mat.material m "
      "on (m.codigo_material = i.codigo_material) where i.id_item_nota is null order by 1");
  while (cur->next()) items.push_back({cur->value(0), cur->value(1), cur->value(2), cur->value(3), cur->value(4)});
  // Keys of their own range, clear of the electronic-invoice demo's.
  auto ultimo = c.db.query("select nvl(max(id_item_nota), 0) from tavro_nfe.item_nota where id_item_nota > 900000");
  int64_t id = ultimo->next() ? std::max<int64_t>(int64_t(ultimo->value(0).asDouble()), 900000) : 900000;
  for (const Item& it : items) {
    ++id;
    c.insert("tavro_nfe.item_nota", {{"id_item_nota", whole(id)}, {"id_nota_fiscal", whole(0)},
                                     {"unidade_medida", it.unit}, {"unidade_tributavel", it.unit},
                                     {"quantidade", it.quantity}, {"valor_unitario", it.price}});
    sqlengine::Binds b;
    b.set("ID", whole(id));
    b.set("ITEM", it.key);
    c.db.execute("update tavro_mat.item_entrada set id_item_nota = :id, codigo_unidade_medida = "
                 "nvl(codigo_unidade_medida, unidade_entrada) where sequencial_item_entrada = :item", b);
  }

  // Labels enter stock by batch, as single labels or boxes of 12; their family takes the
  // purchase order's batches, one of which waits for the first label item.
  c.insert("tavro_mat.familia", {{"codigo_familia", whole(1)}, {"descricao", txt("Embalagens e rótulos")},
                                 {"lote_validade_compra", whole(1)}});
  c.insert("tavro_mat.familia", {{"codigo_familia", whole(2)}, {"descricao", txt("Insumos gerais")},
                                 {"lote_validade_compra", whole(0)}});
  c.db.execute("update tavro_mat.material set codigo_familia = case when codigo_material = 6 then 1 else 2 end");
  c.db.execute("update tavro_mat.material set utiliza_lote_validade = 'S' where codigo_material = 6");
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(801)}, {"codigo_material", whole(6)},
                                 {"codigo_unidade_medida", txt("UN")}, {"codigo_produto", txt("ET-UN")},
                                 {"descricao", txt("Etiqueta 100x150 avulsa")}, {"fator_conversao", num(1)}});
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(802)}, {"codigo_material", whole(6)},
                                 {"codigo_unidade_medida", txt("CX")}, {"codigo_produto", txt("ET-CX12")},
                                 {"descricao", txt("Etiqueta 100x150 caixa com 12")}, {"fator_conversao", num(12)}});
  c.db.execute("update tavro_mat.item_entrada set id_item_compra = 5001 where sequencial_item_entrada = (select "
               "min(sequencial_item_entrada) from tavro_mat.item_entrada where codigo_material = 6)");
  c.insert("tavro_mat.lote_validade", {{"id_lote_validade", whole(900001)}, {"sequencial_produto", whole(802)},
                                       {"quantidade", num(2)}, {"data_validade", Value::date(dateOf(2027, 6, 30))},
                                       {"numero_lote_fabrica", txt("PC-2026-017")}, {"documento", txt("PC 5001")},
                                       {"referencia", txt("Pedido de compra")}, {"id_item_compra", whole(5001)}});

  // The goods items of a received and of an automatic entry.
  copiaCompra(c, 2, "R", 40001);
  copiaCompra(c, 2, "A", 40002);

  // Invoice 3 complements invoice 2 (same supplier): the unit cost of their common material spans both.
  c.db.execute("update tavro_mat.nota_entrada set nota_complemento = (select nota_entrada from tavro_mat.nota_entrada "
               "where sequencial_nota_entrada = 2), serie_complemento = (select serie from tavro_mat.nota_entrada "
               "where sequencial_nota_entrada = 2), codigo_fornecedor = (select codigo_fornecedor from "
               "tavro_mat.nota_entrada where sequencial_nota_entrada = 2) where sequencial_nota_entrada = 3");
}

}  // namespace suite::database::demo
