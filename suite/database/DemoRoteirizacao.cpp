// Demo rows of the router's return on company 1's Ravex API at tools/integrations-fake: the
// route and route-item resources with the import's pointer, three orders ready for routing
// (numbers 74601 to 74603, orders 740001 to 740003, the last one cancelled) and the vehicles the
// fake's routes name by plate (one registered with a blank where the router writes a hyphen,
// one inactive); every order the routing screen lists has at least one item.
#include <cstdio>
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
// "dd/mm/yyyy" of a TDateTime's day (days since 30/12/1899), so the demo does not hang on the clock.
std::string dataBr(double t) {
  long z = long(t) - 25569 + 719468;  // days since 0000-03-01
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2);
  char b[16];
  std::snprintf(b, sizeof b, "%02ld/%02ld/%04ld", d, m, y);
  return b;
}
}  // namespace

void routerReturn(Context& c) {
  if (c.companies.empty()) return;
  const int company = c.companies.front();
  consoleResource(c, "Ravex", "obterRotas", "roteirizador/rotas?");
  consoleResource(c, "Ravex", "obterItensRota", "roteirizador/rotas/:id_rota/itens");
  // Routes planned since the day before the demo's today.
  c.db.execute("update tavro_mat.integracao_recurso set ponteiro_integracao = '" + dataBr(c.today - 1) + " 00:00:00' "
               "where nome_recurso = 'obterRotas' and id_integracao_api = (select id_integracao_api from "
               "tavro_mat.integracao_api where nome = 'Ravex')");
  c.db.execute("update tavro_ven.parametros set frete_padrao = '1' where codigo_empresa = " + std::to_string(company));
  struct Veiculo {
    const char* placa;
    const char* ativo;
  };
  for (const Veiculo& v : {Veiculo{"RTA 1B23", "A"}, Veiculo{"RTB2C34", "A"}, Veiculo{"RTC 3D45", "I"}}) {
    const int64_t id = scalar(c, "select nvl(max(id_equipamento), 0) + 1 from tavro_fro.equipamento");
    c.insert("tavro_fro.equipamento", {{"id_equipamento", Value::integer(id)},
                                       {"placa", Value::text(v.placa)},
                                       {"uf_placa", Value::text("MS")},
                                       {"descricao", Value::text("Caminhão baú roteirizado")},
                                       {"ativo_inativo", Value::text(v.ativo)}});
  }
  // Fixed numbers: the fake router's routes name them.
  for (int numero = 74601; numero <= 74603; ++numero) {
    const int64_t pedido = 740001 + (numero - 74601);
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", Value::integer(pedido)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"numero_pedido", Value::integer(numero)},
                                  {"codigo_cliente", c.clients.empty() ? Value::null() : Value::integer(c.clients.front())},
                                  {"data_pedido", Value::date(c.today)},
                                  {"data_emissao", Value::date(c.today)},
                                  {"situacao", numero == 74603 ? Value::text("R") : Value::null()}});
  }
  // The routing screen lists the company's orders without a shipping list: each goes to the
  // platform with its items, so one without any gets one of the demo's Ravex product.
  const int64_t produto = scalar(c, "select min(sequencial_produto) from tavro_ven.produto where id_integracao_ravex = '3301'");
  if (!produto) return;
  std::vector<int64_t> semItens;
  {
    auto cur = c.db.query("select p.sequencial_pedido from tavro_ven.pedido p where p.codigo_empresa = " +
                          std::to_string(company) + " and p.sequencial_romaneio is null and nvl(p.situacao, ' ') not in "
                          "('C', 'R') and not exists (select 1 from tavro_ven.item_pedido i where i.sequencial_pedido = "
                          "p.sequencial_pedido) order by p.sequencial_pedido");
    while (cur->next()) semItens.push_back(cur->value(0).asInt());
  }
  for (const int64_t pedido : semItens)
    c.insert("tavro_ven.item_pedido",
             {{"sequencial_item_pedido", Value::integer(scalar(c, "select nvl(max(sequencial_item_pedido), 0) + 1 from tavro_ven.item_pedido"))},
              {"sequencial_pedido", Value::integer(pedido)},
              {"sequencial_produto", Value::integer(produto)},
              {"quantidade", Value::number(120)},
              {"valor_unitario", Value::number(18.9)},
              {"expedido", Value::integer(0)}});
}

}  // namespace suite::database::demo
