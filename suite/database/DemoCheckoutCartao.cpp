// Demo rows of the card checkout: company 1's card charge kind handled by the checkout (its
// API at the demo peer, tools/integrations-fake, with the "Token" resource and one per
// operation), and a card-paid order on a load with its payment link and the checkout's order
// number, a link row of 1,234.50 in its card history, titles of 1,000.00 and items in units
// and in kilograms, shipped and not, under a payment condition by emission day.
#include <algorithm>
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
int64_t conta(Context& c, const std::string& sql) {
  auto cur = c.db.query(sql);
  return cur->next() && !cur->value(0).isNull() ? cur->value(0).asInt() : 0;
}
}  // namespace

void cardCheckout(Context& c) {
  if (c.companies.empty() || c.clients.empty()) return;
  const std::string k = s(c.companies.front());
  const std::string cliente = s(c.clients.front());

  // The checkout's API: the password is a demo setting the peer expects; no token yet.
  const int64_t api = conta(c, "select tavro_mat.sq_integracao_api.nextval from dual");
  exec(c, "insert into tavro_mat.integracao_api (id_integracao_api, nome, url, usuario, senha) values (" + s(api) +
              ", 'CieloCheckout', 'http://127.0.0.1:8095/cielo/', 'demo-loja', 'demo-checkout')");
  const char* recursos[][2] = {{"Token", "oauth2/token"},
                               {"CriarLinkPagamento", "public/v1/products"},
                               {"AtualizarLinkPagamento", "public/v1/products"},
                               {"ConsultarLinkPagamento", "public/v1/products"},
                               {"ExcluirLinkPagamento", "public/v1/products"},
                               {"ConsultarPagamentoIDLink", "public/v1/products"},
                               {"ConsultarPagamentoCheckoutOrderNumber", "public/v2/orders"},
                               {"CapturarTransacao", "public/v2/orders"},
                               {"CancelarTransacao", "public/v2/orders"}};
  for (const auto& r : recursos) consoleResource(c, "CieloCheckout", r[0], r[1]);

  // The customer's notice with the link.
  const int64_t processo = proximaDesde(c, "tavro.processo_notificacao", "id_processo_notificacao", 87);
  exec(c, "insert into tavro.processo_notificacao (id_processo_notificacao, descricao) values (" + s(processo) +
              ", 'Link de pagamento por cartão')");
  const int64_t texto = proximaDesde(c, "tavro.auto_texto", "id_auto_texto", 87);
  exec(c, "insert into tavro.auto_texto (id_auto_texto, id_processo_notificacao, assunto, mensagem) values (" + s(texto) + ", " +
              s(processo) + ", 'Pagamento do pedido <numero pedido>', 'Pague seu pedido com cartão pelo link: <link>')");
  const int64_t especie = proximaDesde(c, "tavro_fin.especie_cobranca", "id_especie_cobranca", 87);
  exec(c, "insert into tavro_fin.especie_cobranca (id_especie_cobranca, descricao, tipo, tipo_integracao_api, "
          "id_integracao_api, prec_acresc_pre_autorizado, id_auto_texto_integracao, nao_emite_boleto_faturamento) values (" +
              s(especie) + ", 'CARTAO CREDITO CHECKOUT', 'CT', 1, " + s(api) + ", 10, " + s(texto) + ", 1)");

  // Units: "UN" counted in units, "KG" a weight.
  for (const char* u : {"UN", "KG", "CX"}) {
    if (!conta(c, std::string("select count(*) from tavro_mat.unidade_medida where codigo_unidade_medida = '") + u + "'"))
      exec(c, std::string("insert into tavro_mat.unidade_medida (codigo_unidade_medida, descricao) values ('") + u + "', '" +
                  u + "')");
  }
  exec(c, "update tavro_mat.unidade_medida set tipo_unidade_medida = 'U' where codigo_unidade_medida in ('UN', 'CX')");
  exec(c, "update tavro_mat.unidade_medida set tipo_unidade_medida = 'P' where codigo_unidade_medida = 'KG'");

  // Three installments, the third only for orders issued from the 16th on.
  const int64_t condicao = proximaDesde(c, "tavro_ven.condicao_pagamento", "id_condicao_pagamento", 87);
  exec(c, "insert into tavro_ven.condicao_pagamento (id_condicao_pagamento, descricao, tipo_pagamento) values (" +
              s(condicao) + ", 'CARTAO 30/60 POR DIA DE EMISSAO', 'D')");
  const int faixas[][3] = {{1, 1, 31}, {2, 1, 31}, {3, 16, 31}};
  for (const auto& f : faixas)
    exec(c, "insert into tavro_ven.condicao_pagamento_parcela (id_condicao_pagamento, parcela, dias, dia_emissao_inicial, "
            "dia_emissao_final) values (" + s(condicao) + ", " + s(f[0]) + ", " + s(30 * f[0]) + ", " + s(f[1]) + ", " +
                s(f[2]) + ")");

  const int64_t romaneio = proximaDesde(c, "tavro_ven.romaneio", "sequencial_romaneio", 97001);
  exec(c, "insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao) values (" +
              s(romaneio) + ", " + k + ", trunc(:hoje), 'Carga venda cartão checkout')");
  const int64_t pedido = proximaDesde(c, "tavro_ven.pedido", "sequencial_pedido", 97001);
  exec(c, "insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, codigo_cliente, data_pedido, "
          "data_emissao, data_entrega, sequencial_romaneio, id_especie_cobranca, id_condicao_pagamento, id_link, url_link, "
          "order_number_link, situacao, cartao_situacao) values (" + s(pedido) + ", " + k + ", 8701, " + cliente +
              ", trunc(:hoje) - 2, to_date('15/12/2026 09:00:00', 'dd/mm/yyyy hh24:mi:ss'), trunc(:hoje) + 3, " +
              s(romaneio) + ", " + s(especie) + ", " + s(condicao) +
              ", 'lnk-demo-4471', 'https://cielo.demo/lnk-demo-4471', 'ord-demo-88120', 'A', 'A')");

  // Products: one counted in units weighed in KG, one sold by the kilogram, one in boxes.
  struct Produto {
    const char *descricao, *unidade, *peso;
    double liquido;
  } produtos[] = {{"PICANHA BOVINA PECA RESFRIADA", "UN", "KG", 1.2},
                  {"ACEM BOVINO RESFRIADO", "KG", nullptr, 0},
                  {"HAMBURGUER BOVINO", "CX", "CX", 2}};
  int64_t seq[3];
  for (int n = 0; n < 3; ++n) {
    seq[n] = proximaDesde(c, "tavro_ven.produto", "sequencial_produto", 97001);
    exec(c, "insert into tavro_ven.produto (sequencial_produto, codigo_unidade_medida, codigo_unidade_peso, peso_liquido, "
            "codigo_produto, descricao) values (" + s(seq[n]) + ", '" + produtos[n].unidade + "', " +
                (produtos[n].peso ? std::string("'") + produtos[n].peso + "'" : std::string("null")) + ", " +
                std::to_string(produtos[n].liquido) + ", 'C" + s(seq[n]) + "', '" + produtos[n].descricao + "')");
  }
  // Items: shipped units with their weighed kilograms (packed "L"), kilograms not shipped,
  // boxes not shipped.
  struct Item {
    int produto;
    const char *quantidade, *peso, *expedida, *medio, *unitario, *embalagem;
    int expedido;
  } itens[] = {{0, "4", "5.2", "4", "1.25", "49.9", "L", 1},
               {1, "10.5", "null", "null", "null", "32.5", "null", 0},
               {2, "6", "null", "null", "null", "41", "null", 0}};
  for (const auto& i : itens)
    exec(c, "insert into tavro_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade, "
            "quantidade_peso, quantidade_expedido, peso_medio_estoque, valor_unitario, embalagem, expedido) values (" +
                s(proximaDesde(c, "tavro_ven.item_pedido", "sequencial_item_pedido", 97001)) + ", " + s(pedido) + ", " +
                s(seq[i.produto]) + ", " + i.quantidade + ", " + i.peso + ", " + i.expedida + ", " + i.medio + ", " +
                i.unitario + ", " + (std::string(i.embalagem) == "null" ? "null" : std::string("'") + i.embalagem + "'") +
                ", " + s(i.expedido) + ")");

  // The link's row: 1,234.50 sent to the card, valid for two weeks.
  exec(c, "insert into tavro_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao, "
          "data, data_evento, vigencia_autorizacao, valor, status, link_preautorizacao) values "
          "(tavro_ven.sq_historico_transacao_cartao.nextval, " + s(pedido) +
              ", 'A', :hoje - 1, :hoje - 1, :hoje + 14, 1234.50, 1, 'https://cielo.demo/lnk-demo-4471')");

  // The invoice's outgoing note (its NF-e not made yet) and two card titles of 600.00 and 400.00
// (the card charge kind gives no bank slips).
  const int64_t ns = proximaDesde(c, "tavro_mat.nota_saida", "sequencial_nota_saida", 97001);
  exec(c, "insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, sequencial_pedido, "
          "codigo_cliente, situacao) values (" + s(ns) + ", " + k + ", 8701, " + s(pedido) + ", " + cliente + ", 'I')");
  const char* valores[] = {"600", "400"};
  int parcela = 1;
  for (const char* v : valores) {
    const int64_t titulo = proximaDesde(c, "tavro_fin.titulo_receber", "sequencial_titulo_receber", 97001);
    exec(c, "insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, codigo_cliente, "
            "valor, id_especie_cobranca, data_vencimento) values (" + s(titulo) + ", " + k + ", '8701/" + s(parcela) + "', " +
                cliente + ", " + v + ", " + s(especie) + ", trunc(:hoje) + " + s(30 * parcela) + ")");
    ++parcela;
    exec(c, "insert into tavro_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida, "
            "sequencial_pedido) values (" + s(titulo) + ", " + s(ns) + ", " + s(pedido) + ")");
  }
}

}  // namespace suite::database::demo
