// Demo rows of the older SOAP trip integration: company 1's service settings (the fake peer of
// tools/integrations-fake, a demo login and password), the postal code of its town, a sales
// region, a weighing, a monitored carrier and a master load transhipped onto a second load. On
// that load: a customer delivered at one of its places and another with two orders without
// one, their invoices in "I" with lines, order items, lots and packaging. Company 1 is put on
// the integration with the line of suite/database/README.md.
#include <map>
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
// Keys of their own range, whatever other areas made, so that the rows read the same always.
struct ChavesViagem {
  // How many keys each table has handed out so far; a table not seen yet starts at zero because
  // operator[] creates its entry.
  std::map<std::string, int64_t> usadas;
  // The post-increment returns the count before raising it, so a table's first key is 98301 and
  // its second 98302. The count lives in this object and the database is not consulted, so the
  // range has to be free in the tables written, and one object must serve the whole run.
  int64_t operator()(const std::string& tabela) { return 98301 + usadas[tabela]++; }
};
}  // namespace

// Rows go in parents first: a key is drawn into a local, its row is inserted, and later statements
// splice that same key in as their reference. Moving a block above the one that draws its key
// breaks this chain.
void tripMonitoringSoap(Context& c) {
  // Customers 0 and 1 are both read further down; leaving before the first statement means a short
  // list writes no part of the trip.
  if (c.clients.size() < 2) return;
  ChavesViagem chave;
  exec(c, "update tavro_ven.parametros set web_service_url = 'http://127.0.0.1:8095/sivirafull/Service.asmx', "
          "web_service_usuario = 'demo', web_service_senha = 'demo-sivira', codigo_cancelamento = '12', "
          "temperatura_minima = -2, temperatura_maxima = 4, tipo_monitoramento = 'REFRIGERADO' where codigo_empresa = 1");
  // The code of the town comes from joining the company's id_cidade to the town table. The "not
  // exists" test keeps a postal code that is already registered from being inserted again.
  exec(c, "insert into tavro_fin.cep (cep, codigo_cidade, logradouro) select e.cep, cd.codigo, e.endereco "
          "from tavro_fis.empresa e, tavro_fin.cidade cd where e.codigo_empresa = 1 and cd.id_cidade = e.id_cidade "
          "and not exists (select 1 from tavro_fin.cep x where x.cep = e.cep)");
  const int64_t regiao = chave("tavro_fin.regiao_venda");
  exec(c, "insert into tavro_fin.regiao_venda (id_regiao_venda, descricao) values (" + s(regiao) + ", 'CENTRO-OESTE')");
  const int64_t pesagem = chave("tavro_pec.pesagem");
  exec(c, "insert into tavro_pec.pesagem (id_pesagem, data_pesagem, peso_bruto, peso_tara) values (" + s(pesagem) +
          ", trunc(:hoje), 18450.5, 8120)");
  // The driver is the staff's driver; his phone is the one the service calls.
  exec(c, "update tavro_ven.entidade set telefone = '(67) 99876-5432' where id_entidade = "
          "(select id_entidade from tavro_rh.funcionario where codigo_funcionario = 6)");
  const int64_t transportadora = chave("tavro_ven.transportadora");
  exec(c, "insert into tavro_ven.transportadora (sequencial_transportadora, razao_social, utiliza_sistema_monitoramento) "
          "values (" + s(transportadora) + ", 'TRANSPORTES FRIO SUL LTDA', 1)");
  // The master load holds the driver, the region and the weighing; the orders and invoices below
  // hang on the second load instead.
  const int64_t mestre = chave("tavro_ven.romaneio");
  exec(c, "insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao, "
          "sequencial_transportadora, placa_veiculo, codigo_motorista, id_regiao_venda, id_pesagem, "
          "possui_romaneio_transbordo, status_monitoramento) values (" + s(mestre) + ", 1, trunc(:hoje), "
          "'Viagem monitorada: carga mestre', " + s(transportadora) + ", 'QAZ1B23', 6, " + s(regiao) + ", " +
          s(pesagem) + ", 1, 'P')");
  // Second key drawn for this table, so 98302 after the master's 98301. The link runs from this
  // row to the master, which therefore has to be inserted first.
  const int64_t transbordo = chave("tavro_ven.romaneio");
  exec(c, "insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao, "
          "sequencial_transportadora, placa_veiculo, transbordo, sequencial_romaneio_mestre) values (" + s(transbordo) +
          ", 1, trunc(:hoje), 'Viagem monitorada: transbordo', " + s(transportadora) + ", 'WSX4E56', 1, " + s(mestre) + ")");

  const int64_t representante = chave("tavro_fin.representante");
  // The ampersand in the name, like the "<" and "&" in the invoices' notes, is a character that
  // XML text must escape.
  exec(c, "insert into tavro_fin.representante (codigo_representante, razao_social, fone, e_mail) values (" +
          s(representante) + ", 'Representações Pantanal & Filhos', '(67) 3321-4455', 'vendas@pantanal.com.br')");
  const std::string a = s(c.clients[0]), b = s(c.clients[1]);
  // B's orders name no delivery place, so its coordinates are put on the customer's own row; A's
  // go on the place inserted next.
  exec(c, "update tavro_fin.cliente set endereco = 'Av. Afonso Pena', numero = '1200', latitude = -20.4697, "
          "longitude = -54.6201 where codigo_cliente = " + b);
  const int64_t local = chave("tavro_fin.local_entrega");
  // Entity and town are copied from A's row by the select, so the place belongs to the same entity
  // as the customer.
  exec(c, "insert into tavro_fin.local_entrega (id_local_entrega, id_entidade, nome, endereco, numero, bairro, id_cidade, "
          "codigo_local, latitude, longitude) select " + s(local) + ", cl.id_entidade, 'CD NORTE', 'Rua das Palmeiras', "
          "'45', 'Jardim dos Estados', cl.id_cidade, 'CD-NORTE', -20.4411, -54.6463 from tavro_fin.cliente cl "
          "where cl.codigo_cliente = " + a);

  const int64_t embalagem = chave("tavro_ven.embalagem");
  exec(c, "insert into tavro_ven.embalagem (id_embalagem, descricao, peso) values (" + s(embalagem) + ", 'CAIXA PAPELAO 20KG', 0.8)");
  // Two products: boxed beef weighed with its packing, and a carcass quarter ("CCO") without.
  int64_t produto[2];
  const char* descricao[2] = {"CONTRA FILE RESFRIADO CX", "QUARTO TRASEIRO RESFRIADO"};
  for (int n = 0; n < 2; ++n) {
    produto[n] = chave("tavro_ven.produto");
    // Both arms of the choice must supply the last six columns in the listed order, from
    // embalagem_individual to id_embalagem; the second product ends in null because it has no
    // packaging row.
    exec(c, "insert into tavro_ven.produto (sequencial_produto, codigo_unidade_medida, codigo_produto, descricao, "
            "embalagem_individual, embalagem_coletiva, quantidade_embalagem, tara_producao, tipo_classificacao, "
            "id_embalagem) values (" + s(produto[n]) + ", 'KG', 'VM" + s(produto[n]) + "', '" + descricao[n] + "', " +
            (n == 0 ? "0.05, 0.3, 10, 0.2, 'CXA', " + s(embalagem) : "0, 0, 0, 0, 'CCO', null") + ")");
  }

  // The orders: A at its delivery place, B twice without one.
  struct Pedido {
    // Points at the strings a or b above, which have to outlive the array.
    const std::string* cliente;
    // Chooses the delivery place and also the number of lines: two when true, one when false.
    bool local;
    int ordem;
    double valor, peso;
  };
  // A's weight of 812.4 is the sum of its two invoice lines, 400 and 412.4.
  const Pedido pedidos[] = {{&a, true, 1, 1500.56, 812.4}, {&b, false, 2, 10.04, 5.2}, {&b, false, 3, 20.02, 9.9}};
  // Shared by an order and its invoice, and separate from the row keys: the three pairs get 98101,
  // 98102 and 98103.
  int numero = 98101;
  for (const Pedido& p : pedidos) {
    const int64_t pedido = chave("tavro_ven.pedido");
    // The delivery time is today's midnight plus one day plus 8/24 of a day, which is tomorrow at
    // 08:00.
    exec(c, "insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, codigo_cliente, data_pedido, "
            "sequencial_romaneio, ordem_carregamento, codigo_representante, id_local_entrega, data_entrega) values (" +
            s(pedido) + ", 1, " + s(numero) + ", " + *p.cliente + ", trunc(:hoje), " + s(transbordo) + ", " + s(p.ordem) +
            ", " + s(representante) + ", " + (p.local ? s(local) : "null") + ", trunc(:hoje) + 1 + 8 / 24)");
    const int64_t nota = chave("tavro_mat.nota_saida");
    // std::to_string writes six decimals, so A's gross weight goes in as 812.400000 and its net,
    // 0.8 less, as 811.600000.
    exec(c, "insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, data_emissao, "
            "data_saida, codigo_cliente, sequencial_pedido, valor_total, situacao, sequencial_romaneio, peso_bruto, "
            "peso_liquido, observacoes_corpo, observacoes_adicionais) values (" + s(nota) + ", 1, " + s(numero) +
            ", '1', trunc(:hoje), trunc(:hoje), " + *p.cliente + ", " + s(pedido) + ", " + std::to_string(p.valor) +
            ", 'I', " + s(transbordo) + ", " + std::to_string(p.peso) + ", " + std::to_string(p.peso - 0.8) +
            ", 'Entrega agendada', 'Manter < 4 °C & não empilhar')");
    // One line per product; the first with two lots of the order's item.
    for (int n = 0; n < (p.local ? 2 : 1); ++n) {
      exec(c, "insert into tavro_ven.item_saida_produto (id_item_saida_produto, sequencial_nota_saida, sequencial_produto, "
              "quantidade, valor_unitario, peso) values (" + s(chave("tavro_ven.item_saida_produto")) +
              ", " + s(nota) + ", " + s(produto[n]) + ", " + (n == 0 ? "20" : "2") + ", " + (n == 0 ? "42.5" : "310.8") +
              ", " + (n == 0 ? "400" : "412.4") + ")");
      const int64_t item = chave("tavro_ven.item_pedido");
      // Each arm fills the six columns from quantidade to quantidade_faturar, so a column added
      // among them needs a value in both.
      exec(c, "insert into tavro_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade, "
              "peso, modo_embarque, quantidade_peso, quantidade_peso_bruto, quantidade_faturar) values (" + s(item) + ", " +
              s(pedido) + ", " + s(produto[n]) + ", " + (n == 0 ? "20, 400, 'L', 400, 416, 20" : "2, 412.4, 'B', 412.4, 413.4, 2") + ")");
      // Product 1 gets no lots; its order item ends here.
      if (n != 0) continue;
      for (int l = 0; l < 2; ++l) {
        // The key doubles as the lot number, for example L98301. Two lots of 10 units and 200 in
        // weight add up to the item's 20 and 400.
        const int64_t ipl = chave("tavro_ven.item_pedido_lote");
        exec(c, "insert into tavro_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, sequencial_produto, "
                "numero_lote, data_producao, data_validade, quantidade, peso) values (" + s(ipl) + ", " + s(item) + ", " +
                s(produto[0]) + ", 'L" + s(ipl) + "', trunc(:hoje) - " + s(3 + l) + ", trunc(:hoje) + " + s(40 + l) +
                ", 10, 200)");
        // Repeats the lot's dates: 3 days back and 40 ahead for the first, 4 and 41 for the
        // second. One tare is 8.5 and the other null, so both cases occur under every first item.
        exec(c, "insert into tavro_pcp.lote_entrada (id_lote_entrada, id_item_pedido_lote, data_producao, data_validade, "
                "tara_total, quantidade) values (" + s(chave("tavro_pcp.lote_entrada")) + ", " +
                s(ipl) + ", trunc(:hoje) - " + s(3 + l) + ", trunc(:hoje) + " + s(40 + l) + ", " + (l == 0 ? "8.5" : "null") +
                ", 10)");
      }
    }
    // Raised after the lines are written, so order and invoice have both used the same number by
    // then.
    ++numero;
  }
}

}  // namespace suite::database::demo
