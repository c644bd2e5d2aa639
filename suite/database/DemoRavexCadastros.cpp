// Demo rows for the Ravex master data of the monitored load of company 1: the console resources,
// two customer types (one known to the platform), the customers' contact and platform city ids
// (the second order's delivery place has its own), the orders' dates, values and notes, their
// items (one in kilograms already shipped, one in units estimated from the average weight), the
// products' units and weights, and the load's vehicle with its fleet type, asset number and tare.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

void ravexMasterData(Context& c) {
  if (c.companies.empty() || c.clients.size() < 2) return;
  const std::string k = std::to_string(c.companies.front());
  const int64_t romaneio = scalar(c, "select max(sequencial_romaneio) from tavro_ven.romaneio where codigo_empresa = " + k +
                                        " and descricao = 'Carga monitorada Trafegus'");
  if (!romaneio) return;
  const std::string r = std::to_string(romaneio);

  for (const auto& [nome, caminho] : {std::pair{"validarPontoReferencia", "pontosReferencia/codigo/"},
                                      {"enviarPontoReferencia", "pontosReferencia"},
                                      {"enviarGrupoReferencia", "gruposReferencia"},
                                      {"enviarPedido", "pedidos"},
                                      {"enviarItensPedido", "pedidos/:id_pedido/itens"},
                                      {"enviarProdutos", "produtos"},
                                      {"enviarTipoVeiculo", "tiposVeiculo"},
                                      {"enviarVeiculo", "veiculos"},
                                      {"localizarTransportadora", "transportadoras/cnpj/"},
                                      {"alterarVeiculo", "veiculos/"}})
    consoleResource(c, "Ravex", nome, caminho);

  // Customer types: wholesale known to the platform, retail not yet.
  c.insert("tavro_fin.tipo_cliente", {{"sequencial_tipo_cliente", whole(8901)}, {"descricao", txt("Atacado")},
                                      {"id_integracao_ravex", txt("4401")}});
  c.insert("tavro_fin.tipo_cliente", {{"sequencial_tipo_cliente", whole(8902)}, {"descricao", txt("Varejo")},
                                      {"id_integracao_ravex", Value::null()}});
  const std::string c0 = std::to_string(c.clients[0]), c1 = std::to_string(c.clients[1]);
  c.db.execute("update tavro_fin.cliente set sequencial_tipo_cliente = 8901, e_mail = 'compras@frigosul.com.br', "
               "contato = 'Marta Ribeiro', id_cidade_ravex = '5002', id_uf_ravex = '50', latitude = -20.4697, "
               "longitude = -54.6201 where codigo_cliente = " + c0);
  c.db.execute("update tavro_fin.cliente set sequencial_tipo_cliente = 8902, e_mail = 'logistica@atacadonorte.com.br', "
               "contato = 'Paulo Souza', id_cidade_ravex = '5003', id_uf_ravex = '50' where codigo_cliente = " + c1);
  c.db.execute("update tavro_ven.entidade set telefone = '(67) 3321-4400' where id_entidade = (select id_entidade from "
               "tavro_fin.cliente where codigo_cliente = " + c0 + ")");
  c.db.execute("update tavro_fin.local_entrega set id_cidade_ravex = '5010', id_uf_ravex = '50' where id_local_entrega = "
               "(select max(id_local_entrega) from tavro_ven.pedido where sequencial_romaneio = " + r + ")");
  c.db.execute("update tavro_ven.pedido set data_entrega = data_pedido + 2, valor = 12540.75, observacao = 'Entregar pela doca 3' || "
               "chr(13) || chr(10) || 'Agendar com o recebimento' where sequencial_romaneio = " + r);

  // The products: one in kilograms, one in units; the weights the platform takes as text.
  const int64_t produtoKg = scalar(c, "select min(sequencial_produto) from tavro_ven.produto where id_integracao_ravex = '3301'");
  const int64_t produtoUn = scalar(c, "select min(sequencial_produto) from tavro_ven.produto where id_integracao_ravex = '3302'");
  if (!produtoKg || !produtoUn) return;
  c.db.execute("update tavro_ven.produto set codigo_produto = nvl(codigo_produto, 'CB-RESF'), unidade_medida_indea = 'KG', "
               "tipo_unidade = 'K', peso_liquido = 12.25, "
               "preco_venda = 18.9 where sequencial_produto = " + std::to_string(produtoKg));
  c.db.execute("update tavro_ven.produto set codigo_produto = nvl(codigo_produto, 'CX-MIUD'), unidade_medida_indea = 'UN', "
               "tipo_unidade = 'U', peso_liquido = 2.1, "
               "preco_venda = 6.75 where sequencial_produto = " + std::to_string(produtoUn));

  // The first order's items: the kilograms shipped and weighed, the units not yet.
  const int64_t pedido = scalar(c, "select sequencial_pedido from tavro_ven.pedido where numero_pedido = 7301 and sequencial_romaneio = " + r);
  int64_t item = scalar(c, "select nvl(max(sequencial_item_pedido), 0) + 1 from tavro_ven.item_pedido");
  c.insert("tavro_ven.item_pedido", {{"sequencial_item_pedido", whole(item)}, {"sequencial_pedido", whole(pedido)},
                                     {"sequencial_produto", whole(produtoKg)}, {"quantidade", Value::number(480)},
                                     {"valor_unitario", Value::number(18.8)}, {"expedido", whole(1)},
                                     {"modo_embarque", txt("L")}, {"quantidade_peso", Value::number(482.35)},
                                     {"quantidade_expedido", Value::number(24)}});
  c.insert("tavro_ven.item_pedido", {{"sequencial_item_pedido", whole(item + 1)}, {"sequencial_pedido", whole(pedido)},
                                     {"sequencial_produto", whole(produtoUn)}, {"quantidade", Value::number(120)},
                                     {"valor_unitario", Value::number(6.75)}, {"expedido", whole(0)}});

  // The load's vehicle with its fleet type.
  c.insert("tavro_fro.tipo_frota", {{"codigo_tipo", whole(8901)}, {"descricao", txt("Truck refrigerado")},
                                    {"capacidade_m3", Value::number(48.5)}, {"capacidade_kg", Value::number(14000.75)},
                                    {"id_integracao_ravex", Value::null()}});
  c.db.execute("update tavro_fro.equipamento set codigo_tipo = 8901, numero_patrimonio = 'F-102', tara_kg = 7350.5 "
               "where placa = 'MTR 2A41'");
}

}  // namespace suite::database::demo
