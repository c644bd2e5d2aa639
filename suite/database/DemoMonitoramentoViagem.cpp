// Demo rows that take the monitored load of company 1 all the way to its platform: the
// Trafegus record inserts and the trip's effectivation as console resources, the loading order
// of the two orders (the second is loaded first, so it is the last delivery, at a delivery
// place of another customer), the route polyline, and an authorised CT-e on the last delivery;
// for Ravex the departure and distance, the vehicle's owner and ids, the invoices' weights and
// boxes, and two products with their weights and Ravex ids (one sold in kilograms, one in
// units).
// The company's letter in TAVRO_VEN.PARAMETROS.LAYOUT_INTEGRACAO chooses the platform ("T"
// Trafegus, "P" PathFind, "X" Ravex).
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

void consoleResource(Context& c, const char* api, const char* nome, const char* caminho) {
  const int64_t id = scalar(c, std::string("select id_integracao_api from tavro_mat.integracao_api where nome = '") + api + "'");
  if (!id) return;
  const int64_t existe = scalar(c, "select count(*) from tavro_mat.integracao_recurso where id_integracao_api = " + std::to_string(id) +
                                      " and nome_recurso = '" + nome + "'");
  if (existe) {
    c.db.execute(std::string("update tavro_mat.integracao_recurso set stored_procedure = '") + caminho +
                 "' where id_integracao_api = " + std::to_string(id) + " and nome_recurso = '" + nome + "'");
    return;
  }
  c.insert("tavro_mat.integracao_recurso",
           {{"id_integracao_recurso", whole(scalar(c, "select tavro_mat.sq_integracao_recurso.nextval from dual"))},
            {"id_integracao_api", whole(id)},
            {"nome_recurso", txt(nome)},
            {"stored_procedure", txt(caminho)},
            {"frequencia", whole(0)}});
}

void tripMonitoringRoads(Context& c) {
  if (c.companies.empty() || c.clients.size() < 2) return;
  const int company = c.companies.front();
  const std::string k = std::to_string(company);
  const int64_t romaneio = scalar(c, "select max(sequencial_romaneio) from tavro_ven.romaneio where codigo_empresa = " + k +
                                        " and descricao = 'Carga monitorada Trafegus'");
  if (!romaneio) return;
  const std::string r = std::to_string(romaneio);

  // The platforms' resources the trip roads use.
  auto recurso = [&](const char* api, const char* nome, const char* caminho) { consoleResource(c, api, nome, caminho); };
  recurso("Trafegus Cargas", "EnviarVeiculo", "veiculo");
  recurso("Trafegus Cargas", "EnviarMotorista", "motorista");
  recurso("Trafegus Cargas", "EnviarAjudante", "ajudante");
  recurso("Trafegus Cargas", "EnviarTransportador", "transportador");
  recurso("Trafegus Cargas", "AtualizarViagem", "viagem/:id_viagem/status");
  recurso("Trafegus Cargas", "AtualizarMotorista", "motorista");
  recurso("Trafegus Cargas", "AtualizarAjudante", "ajudante");
  recurso("Trafegus Cargas", "AtualizarVeiculo", "veiculo/");
  recurso("PathFind", "consultarliberacaoViagem", "liberacao/:idRoute");
  recurso("Ravex", "localizarViagemFaturadaIdentificador", "viagens/identificador/");
  recurso("Ravex", "enviarViagemFaturada", "viagens");
  recurso("Ravex", "localizarEntrega", "viagens/:id_viagem_monitoramento/entregas/ponto/:id_integracao_ravex_pedido");
  recurso("Ravex", "enviarEntregas", "viagens/:id_viagem_monitoramento/entregas");
  recurso("Ravex", "enviarNotasFiscais", "viagens/:id_viagem_monitoramento/entregas/:id_entrega_monitoramento/notas");
  recurso("Ravex", "enviarItensNotasFiscais",
          "viagens/:id_viagem_monitoramento/entregas/:id_entrega_monitoramento/notas/:id_integracao_monitoramento_nota/itens");

  c.db.execute("update tavro_ven.romaneio set polyline_roteirizador = 'nvzbCfhypHs@iBwAcE' where sequencial_romaneio = " + r);
  c.db.execute("update tavro_fin.cliente set numero = '1450' where codigo_cliente = " + std::to_string(c.clients[0]));

  // The second order goes to a delivery place of another customer and is loaded first.
  const int64_t cidade = c.cities.empty() ? 0 : c.cities.front();
  const int64_t local = scalar(c, "select nvl(max(id_local_entrega), 0) + 1 from tavro_fin.local_entrega");
  c.insert("tavro_fin.local_entrega", {{"id_local_entrega", whole(local)},
                                       {"nome", txt("CD Atacadista Norte")},
                                       {"endereco", txt("Avenida das Nações Unidas")},
                                       {"numero", txt("880")},
                                       {"bairro", txt("Distrito Industrial")},
                                       {"id_cidade", cidade ? whole(cidade) : Value::null()},
                                       {"cep", txt("79064-000")},
                                       {"latitude", Value::number(-20.48172391)},
                                       {"longitude", Value::number(-54.61938214)}});
  c.db.execute("update tavro_ven.pedido set ordem_carregamento = 2 where numero_pedido = 7301 and sequencial_romaneio = " + r);
  c.db.execute("update tavro_ven.pedido set ordem_carregamento = 1, codigo_cliente_remessa = " + std::to_string(c.clients[1]) +
               ", id_local_entrega = " + std::to_string(local) + " where numero_pedido = 7302 and sequencial_romaneio = " + r);

  // One CT-e trip of the load with an authorised CT-e on the last delivery.
  // Keys of their own range, away from those other rows and tests take.
  const int64_t viagem = 89001;
  c.insert("tavro_fis.cte_viagem", {{"id_cte_viagem", whole(viagem)}, {"codigo_empresa", whole(company)},
                                    {"sequencial_romaneio", whole(romaneio)}});
  int numero = 501;
  for (const auto& [pedido, valor] : {std::pair{7302, 980.50}}) {
    const int64_t saida = scalar(c, "select max(ns.sequencial_nota_saida) from tavro_mat.nota_saida ns, tavro_ven.pedido p "
                                   "where p.sequencial_pedido = ns.sequencial_pedido and p.numero_pedido = " +
                                       std::to_string(pedido) + " and ns.sequencial_romaneio = " + r);
    const int64_t cte = 89000 + numero;
    c.insert("tavro_fis.cte", {{"id_cte", whole(cte)},
                               {"codigo_empresa", whole(company)},
                               {"numero_documento", whole(numero)},
                               {"serie", txt("1")},
                               {"situacao", txt("A")},
                               {"data_emissao", Value::date(c.today)},
                               {"valor_total_carga", Value::number(18350.40)},
                               {"valor_prestacao_servico_total", Value::number(valor)}});
    c.insert("tavro_fis.cte_viagem_pedido",
             {{"id_cte_viagem_pedido", whole(89000 + numero)},
              {"id_cte_viagem", whole(viagem)},
              {"sequencial_nota_saida", whole(saida)},
              {"id_cte", whole(cte)}});
    ++numero;
  }

  // Ravex: the vehicle's owner known to the platform, the customer of the first order too.
  c.insert("tavro_fro.proprietario", {{"codigo_proprietario", whole(scalar(c, "select nvl(max(codigo_proprietario), 0) + 1 from tavro_fro.proprietario"))},
                                      {"descricao", txt("Transportes Pantanal Ltda")},
                                      {"cnpj_cpf", txt("12.345.678/0001-95")},
                                      {"id_integracao_ravex", txt("5521")}});
  c.db.execute("update tavro_fro.equipamento set codigo_proprietario = (select max(codigo_proprietario) from tavro_fro.proprietario), "
               "id_integracao_ravex = '8810' where placa = 'MTR 2A41'");
  c.db.execute("update tavro_ven.romaneio set data_saida = data_romaneio, km_final = 412 where sequencial_romaneio = " + r);
  c.db.execute("update tavro_fin.cliente set id_integracao_ravex = '7001' where codigo_cliente = " + std::to_string(c.clients[0]));
  const int64_t produtoKg = scalar(c, "select min(sequencial_produto) from tavro_ven.produto");
  const int64_t produtoUn = scalar(c, "select max(sequencial_produto) from tavro_ven.produto");
  c.db.execute("update tavro_ven.produto set peso_bruto = 12.5, id_integracao_ravex = '3301' where sequencial_produto = " +
               std::to_string(produtoKg));
  c.db.execute("update tavro_ven.produto set peso_bruto = 2.25, id_integracao_ravex = '3302' where sequencial_produto = " +
               std::to_string(produtoUn));
  struct Saida {
    int pedido;
    double bruto, liquido;
    int caixas;
  };
  for (const Saida& s : {Saida{7301, 1234.5, 1200.0, 48}, Saida{7302, 860.25, 840.0, 30}}) {
    const std::string onde = " where sequencial_romaneio = " + r + " and sequencial_pedido = (select sequencial_pedido from "
                             "tavro_ven.pedido where numero_pedido = " + std::to_string(s.pedido) + " and sequencial_romaneio = " + r + ")";
    c.db.execute("update tavro_mat.nota_saida set peso_bruto = " + std::to_string(s.bruto) + ", peso_liquido = " +
                 std::to_string(s.liquido) + ", quantidade_volumes = " + std::to_string(s.caixas) + onde);
  }
}

}  // namespace suite::database::demo
