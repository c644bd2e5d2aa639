// Demo rows of the delivery receipt both managers print, on a load of the components company
// of its own (7201, with its driver, region and plate): an automatic NF-e of 27 items whose
// customer has main and commercial phones, its order with agent, charge kind, condition and
// loading order, and two receivable titles; a manual NF-e with its order and one without
// (agent and condition from the invoice, the charge kind from its title) to a customer with
// phone and mobile only; an NF-e of a composite product, shown as its components, whose order
// shipped boxes of a slaughter lot; an NF-e in typing with duplicates for the conference
// DANFE; an authorised NFC-e whose XML only its coupon keeps. The company prints the lots and the payment receipt.
// The load was made the invoices' day and its orders ask for products of their own, so its
// loading list lists them.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"
#include "suite/database/DemoDocumentosXml.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Builds its rows under fixed ids, and later rows find earlier ones by repeating the number. In
// the main loop an invoice's id is also that of its order and exit invoice, its items are id * 100
// + i and its titles id * 10 + p. Driver, customers and products go in before the documents that
// name them, so keep the order of the steps and change an id wherever it is repeated.
void deliveryReceipts(Context& c) {
  // Leaves before any write when there is no second company or no town, because companies[1] and
  // cities.front() are used below without another test.
  if (c.companies.size() < 2 || c.cities.empty()) return;
  const int company = c.companies[1];
  // This is an update, so a company without a row in parametros gets none of these settings. The
  // quantity decimals set further down go to the same row.
  c.db.execute("update tavro_ven.parametros set imp_rastreab_comprov_entrega = 1, exibe_prod_pai_composicao = 1, "
               "imprime_recibo_pgto_entrega = 1 where codigo_empresa = " + std::to_string(company));

  // The number 7201 is also used for the region, load, agent, condition, charge kind and category.
  // They live in different tables, so each use is an id of its own.
  c.insert("tavro_rh.funcionario", {{"codigo_funcionario", whole(7201)}, {"nome", txt("JOÃO BATISTA MOTORISTA")}});
  c.insert("tavro_fin.regiao_venda", {{"id_regiao_venda", whole(7201)}, {"descricao", txt("CENTRO-OESTE")}});
  // Names the driver and region inserted just above. The 0.3 added to data is a fraction of a day,
  // 7.2 hours or 07:12, while data_romaneio keeps the plain day.
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(7201)},
                                  {"codigo_empresa", whole(company)},
                                  {"data_romaneio", Value::date(c.today)},
                                  {"data", Value::date(c.today + 0.3)},  // loaded this morning
                                  {"descricao", txt("Carga para Dourados")},
                                  {"observacoes", txt("Carregar resfriados por último.")},
                                  {"codigo_motorista", whole(7201)},
                                  {"id_regiao_venda", whole(7201)},
                                  {"placa_veiculo", txt("QAB7D21")}});
  // The agent is reached by two paths: through the order where there is one, and through the exit
  // invoice where there is none.
  c.insert("tavro_fin.representante", {{"codigo_representante", whole(7201)},
                                       {"razao_social", txt("REPRESENTAÇÕES PANTANAL LTDA")},
                                       {"nome_fantasia", txt("REP PANTANAL")},
                                       {"id_cidade", whole(c.cities.front())}});
  c.insert("tavro_ven.condicao_pagamento", {{"id_condicao_pagamento", whole(7201)}, {"descricao", txt("30/60 DIAS")}});
  // Only the exit invoice without an order uses this condition, so a receipt that shows it took it
  // from the invoice.
  c.insert("tavro_ven.condicao_pagamento", {{"id_condicao_pagamento", whole(7202)}, {"descricao", txt("À VISTA")}});
  c.insert("tavro_fin.especie_cobranca", {{"id_especie_cobranca", whole(7201)}, {"descricao", txt("BOLETO BANCÁRIO")}});
  // Goes only to the titles of the invoice without an order; the orders and their titles use kind
  // 7201.
  c.insert("tavro_fin.especie_cobranca", {{"id_especie_cobranca", whole(7202)}, {"descricao", txt("DEPÓSITO EM CONTA")}});
  // Named by the exit invoices of the loop below, with or without an order, and not by the orders
  // themselves.
  c.insert("tavro_ven.categoria_pedido", {{"sequencial_categoria_pedido", whole(7201)}, {"descricao", txt("VENDA ATACADO")}});

  // Two customers: typed phones, and phone and mobile only.
  const struct {
    // Serves as entity id, entity code and customer code alike, so the documents below can use one
    // number for all three.
    int64_t id;
    const char *nome, *fantasia, *endereco, *numero, *bairro, *cep, *telefone, *celular;
  } clientes[] = {{720001, "DISTRIBUIDORA RECEITA BOA LTDA", "RECEITA BOA", "RUA DAS PALMEIRAS", "120", "CENTRO", "79800-010",
                   "(67) 3000-0000", nullptr},
                  {720002, "MERCEARIA SÃO BENTO LTDA", "SÃO BENTO", "AV. MARCELINO PIRES", "2045", "JARDIM AMÉRICA",
                   "79830-000", "(67) 3422-1100", "(67) 99911-2200"}};
  // Runs parallel to clientes. The number made for a customer is kept here so that its entity, its
  // customer row and the notes written by nota all carry the same one.
  std::string cnpjs[2];
  for (const auto& k : clientes) {
    const std::string cnpj = c.newCnpj();
    // The index is the distance from the start of the array. This works only because k is a
    // reference into clientes; a copy of the element would have an address outside it.
    cnpjs[&k - clientes] = cnpj;
    c.insert("tavro_ven.entidade", {{"id_entidade", whole(k.id)},
                                    {"codigo_entidade", whole(k.id)},
                                    {"nome", txt(k.nome)},
                                    {"nome_fantasia", txt(k.fantasia)},
                                    {"tipo_entidade", txt("J")},
                                    {"cpf_cnpj", txt(cnpj)},
                                    {"endereco", txt(k.endereco)},
                                    {"numero", txt(k.numero)},
                                    {"bairro", txt(k.bairro)},
                                    {"cep", txt(k.cep)},
                                    {"id_cidade", whole(c.cities.front())},
                                    {"telefone", txt(k.telefone)},
                                    {"celular", k.celular ? txt(k.celular) : Value::null()},
                                    {"ativa", whole(1)}});
    // The customer repeats the entity's id, name and CNPJ; id_entidade is the link that leads from
    // a customer to its phone rows.
    c.insert("tavro_fin.cliente",
             {{"codigo_cliente", whole(k.id)}, {"id_entidade", whole(k.id)}, {"razao_social", txt(k.nome)},
              {"nome_fantazia", txt(k.fantasia)}, {"cgc", txt(cnpj)},
              {"bairro", txt(k.bairro)}, {"id_cidade", whole(c.cities.front())}, {"situacao", txt("A")}});
  }
  // The state of their town and their IE indicator (not taxpayers), as any NF-e recipient has them.
  c.db.execute("update tavro_ven.entidade e set uf = (select d.uf from tavro_fin.cidade d where d.id_cidade = e.id_cidade), "
               "indicador_ie = 9 "
               "where e.id_entidade in (720001, 720002)");
  // Does the same town lookup for the customer rows. It needs id_cidade to be stored already, and
  // leaves uf null if the town is not found.
  c.db.execute("update tavro_fin.cliente k set uf = (select d.uf from tavro_fin.cidade d where d.id_cidade = k.id_cidade) "
               "where k.codigo_cliente in (720001, 720002)");
  // The three phone rows all belong to customer 720001. Customer 720002 gets none, so its phones
  // are only the telefone and celular of its entity row.
  c.insert("tavro_ven.entidade_telefone",
           {{"id_entidade_telefone", whole(720001)}, {"id_entidade", whole(720001)}, {"tipo_telefone", txt("PR")},
            {"telefone", txt("(67) 3321-0001")}});
  // The 720002 here is the phone row's own id and not the second customer; id_entidade says whose
  // phone it is.
  c.insert("tavro_ven.entidade_telefone",
           {{"id_entidade_telefone", whole(720002)}, {"id_entidade", whole(720001)}, {"tipo_telefone", txt("CO")},
            {"telefone", txt("(67) 3321-0002")}});
  c.insert("tavro_ven.entidade_telefone",
           {{"id_entidade_telefone", whole(720003)}, {"id_entidade", whole(720001)}, {"tipo_telefone", txt("FX")},
            {"telefone", txt("(67) 3321-0009")}});

  // The composite product and its two components, a part each of its weight and value.
  const struct {
    int64_t id;
    const char *codigo, *descricao;
  } produtos[] = {{720010, "7210", "KIT CHURRASCO BOVINO"}, {720011, "7211", "PICANHA BOVINA RESFRIADA"},
                  {720012, "7212", "FRALDINHA BOVINA RESFRIADA"}};
  for (const auto& p : produtos)
    c.insert("tavro_ven.produto", {{"sequencial_produto", whole(p.id)},
                                   {"codigo_produto", txt(p.codigo)},
                                   {"descricao", txt(p.descricao)},
                                   {"codigo_unidade_medida", txt("KG")}});
  // The parts 0.6 and 0.4 add up to 1. The composite item below, 10 KG worth 500.00, so splits
  // into 6 KG and 300.00 for the first component and 4 KG and 200.00 for the second.
  c.insert("tavro_ven.composicao_produto", {{"id_composicao_produto", whole(720011)}, {"seq_produto_pai", whole(720010)},
                                            {"seq_produto_filho", whole(720011)}, {"quantidade_total", num(0.6)}});
  c.insert("tavro_ven.composicao_produto", {{"id_composicao_produto", whole(720012)}, {"seq_produto_pai", whole(720010)},
                                            {"seq_produto_filho", whole(720012)}, {"quantidade_total", num(0.4)}});
  // The cuts the orders ask for, sold by weight (odd) or by the box (even), as the NF-e items
  // name them.
  for (int i = 1; i <= 27; ++i) {
    // The item loop further down repeats this odd and even rule. Change both together, or an item
    // would be in KG while its product is sold in boxes.
    const bool kg = i % 2 == 1;
    // Ids run from 720101 to 720127 and codes from 7301 to 7327, the same sums the items use to
    // name them. The 0.45 of a box product explains the 4.5 of an order item: ten boxes at 0.45.
    c.insert("tavro_ven.produto", {{"sequencial_produto", whole(720100 + i)},
                                   {"codigo_produto", txt(std::to_string(7300 + i))},
                                   {"descricao", txt("CORTE BOVINO " + std::to_string(i))},
                                   {"codigo_unidade_medida", txt(kg ? "KG" : "CX")},
                                   {"tipo_volume", txt("CX")},
                                   {"tipo_pesagem", txt(kg ? "P" : "U")},
                                   {"peso_liquido", num(kg ? 2.5 : 0.45)}});
  }
  // The lot is four days old, one day older than the production date of the boxes that the last
  // insert ties to it by the number L7201.
  c.insert("tavro_pcp.lote_abate", {{"numero_lote", txt("L7201")},
                                    {"data_abate", Value::date(c.today - 4)},
                                    {"origem", txt("FAZENDA BOA VISTA")},
                                    {"especie", txt("BOVINO")},
                                    {"sequencia_abate", whole(15)}});

  // An NF-e of the company on the load, to customer `k`.
  auto nota = [&](int64_t id, int numero, int k, const char* situacao, const std::string& chave, double valor) {
    // Here k is an index into clientes and cnpjs, 0 or 1, and not a customer id. An empty chave is
    // stored as null. The note is written as an NFe on load 7201 whatever the caller passes, so a
    // caller that needs another kind must update the row afterwards, as the NFC-e does. The
    // 72000000 + numero is the same number that both accessKey calls below receive; keep them
    // equal.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)},
                                       {"codigo_empresa", whole(company)},
                                       {"tipo_documento", whole(1)},
                                       {"especie", txt("NFe")},
                                       {"serie", txt("1")},
                                       {"numero_documento", whole(numero)},
                                       {"chave_acesso", chave.empty() ? Value::null() : txt(chave)},
                                       {"data_emissao", Value::date(c.today)},
                                       {"nome_dest", txt(clientes[k].nome)},
                                       {"cnpj_cpf_dest", txt(cnpjs[k])},
                                       {"id_entidade_dest", whole(clientes[k].id)},
                                       {"valor_total", num(valor)},
                                       {"situacao", txt(situacao)},
                                       {"forma_emissao", whole(1)},
                                       {"emitente", whole(0)},
                                       {"origem", txt("RO")},
                                       {"sequencial_romaneio", whole(7201)},
                                       {"versao_xml_nfe", txt("4.00")},
                                       {"natureza_operacao", txt("VENDA DE MERCADORIA")},
                                       {"finalidade_emissao", whole(1)},
                                       {"modalidade_frete", whole(9)},
                                       {"senha_chave_acesso", whole(72000000 + numero)},
                                       {"data_saida_entrada", Value::date(c.today)},
                                       {"usuario_criacao", txt("MSOUZA")},
                                       {"data_criacao", Value::date(c.today)}});
  };
  const struct {
    // Reused as the id of the order and of the exit invoice.
    int64_t id;
    int numero;
    int64_t cliente;
    const char* origem;  // of the exit invoice
    // When false, no order and no order items are written; agent and condition then go on the exit
    // invoice.
    bool pedido;
    // Must stay at 100 or below, because a larger count runs into the next note's item ids: 720001
    // * 100 + 101 is 72000201, the first item of 720002.
    int itens;
  } notas[] = {{720001, 7201, 720001, "A", true, 27},
               {720002, 7202, 720002, "M", true, 2},
               {720003, 7203, 720002, "M", false, 2},
               {720004, 7204, 720001, "A", true, 1}};
  // Each pass writes the note, the order if there is one, the exit invoice and the items, and only
  // then the totals and titles, because the total is known once the items are summed.
  for (const auto& n : notas) {
    const std::string chave = accessKey(c, company, c.today, 1, n.numero, 72000000 + n.numero);
    const bool composto = n.id == 720004;
    // The total starts at 0 and is set after the items. The customer's id is turned here into the
    // index that nota expects.
    nota(n.id, n.numero, n.cliente == 720001 ? 0 : 1, "A", chave, 0);
    // Zero means no order and is tested as false from here on; the columns that would name the
    // order get null, not 0.
    const int64_t pedido = n.pedido ? n.id : 0;
    // The order's number differs from the invoice's: 17201 for invoice 7201. The loading order is
    // numero - 7200, which gives 1, 2 and 4; 3 is missing because that invoice has no order.
    if (pedido)
      c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(pedido)},
                                    {"codigo_empresa", whole(company)},
                                    {"numero_pedido", whole(n.numero + 10000)},
                                    {"codigo_cliente", whole(n.cliente)},
                                    {"data_pedido", Value::date(c.today - 2)},
                                    {"codigo_representante", whole(7201)},
                                    {"id_condicao_pagamento", whole(7201)},
                                    {"id_especie_cobranca", whole(7201)},
                                    {"ordem_carregamento", whole(n.numero - 7200)},
                                    {"sequencial_romaneio", whole(7201)}});
    const int64_t saida = n.id;
    // Agent and condition are filled only when there is no order. With an order they stay null
    // here, so they have to be read from the order.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)},
                                      {"codigo_empresa", whole(company)},
                                      {"nota_saida", whole(n.numero)},
                                      {"serie", txt("1")},
                                      {"data_emissao", Value::date(c.today)},
                                      {"codigo_cliente", whole(n.cliente)},
                                      {"sequencial_pedido", pedido ? whole(pedido) : Value::null()},
                                      {"situacao", txt("I")},
                                      {"id_nota_fiscal", whole(n.id)},
                                      {"origem", txt(n.origem)},
                                      {"sequencial_categoria_pedido", whole(7201)},
                                      {"codigo_representante", pedido ? Value::null() : whole(7201)},
                                      {"id_condicao_pagamento", pedido ? Value::null() : whole(7202)},
                                      {"sequencial_romaneio", whole(7201)}});
    double total = 0;
    for (int i = 1; i <= n.itens; ++i) {
      const bool kg = composto || i % 2 == 1;
      const double quantidade = 10, unitario = composto ? 50 : 12.5;
      // The only item of note 720004 becomes 72000401, the id that the lot row at the end repeats.
      const int64_t item = n.id * 100 + i;
      // Each item records as shipped the measure its unit does not give: an item in KG gets a
      // shipped quantity of 2 and no shipped weight, a boxed one a shipped weight of 4.5 and no
      // shipped quantity.
      if (pedido)
        c.insert("tavro_ven.item_pedido", {{"sequencial_item_pedido", whole(item)},
                                           {"sequencial_pedido", whole(pedido)},
                                           {"sequencial_produto", whole(composto ? 720010 : 720100 + i)},
                                           {"quantidade", num(quantidade)},
                                           {"peso", num(kg ? quantidade : 4.5)},
                                           {"quantidade_expedido", kg ? num(2) : Value::null()},
                                           {"peso_expedido", kg ? Value::null() : num(4.5)},
                                           {"valor_unitario", num(unitario)}});
      // Only the composite item names its product by id, the value that leads to its rows in
      // composicao_produto. The cuts carry just code and description, plus the order item where
      // there is an order.
      c.insert("tavro_nfe.item_nota", {{"id_item_nota", whole(item)},
                                       {"id_nota_fiscal", whole(n.id)},
                                       {"numero_item", whole(i)},
                                       {"sequencial_produto", composto ? whole(720010) : Value::null()},
                                       {"codigo_produto", txt(composto ? "7210" : std::to_string(7300 + i))},
                                       {"descricao", txt(composto ? "KIT CHURRASCO BOVINO" : "CORTE BOVINO " + std::to_string(i))},
                                       {"unidade_comercial", txt(kg ? "KG" : "CX")},
                                       {"quantidade_comercial", num(quantidade)},
                                       {"valor_unitario_comercial", num(unitario)},
                                       {"valor_total", num(quantidade * unitario)},
                                       {"sequencial_item_pedido", pedido ? whole(item) : Value::null()}});
      total += quantidade * unitario;
    }
    // Replaces the 0 passed to nota. The four totals are 3,375.00 (27 items of 125.00), 250.00,
    // 250.00 and 500.00.
    c.db.execute("update tavro_nfe.nota_fiscal set valor_total = " + std::to_string(total) +
                 " where id_nota_fiscal = " + std::to_string(n.id));
    // The exit invoice was inserted without a total, so it gets the same one as its note.
    c.db.execute("update tavro_mat.nota_saida set valor_total = " + std::to_string(total) +
                 " where sequencial_nota_saida = " + std::to_string(saida));
    // Two equal halves fall due after 30 and 60 days: invoice 7201 gives titles 7201/1 and 7201/2
    // of 1,687.50 each, with ids 7200011 and 7200012. The ids of different notes stay apart while
    // p is a single digit.
    for (int p = 1; p <= 2; ++p) {
      const int64_t titulo = n.id * 10 + p;
      // For the invoice without an order, kind 7202 on these titles is the only charge kind
      // stored.
      c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(titulo)},
                                            {"codigo_empresa", whole(company)},
                                            {"numero_titulo", txt(std::to_string(n.numero) + "/" + std::to_string(p))},
                                            {"valor", num(total / 2)},
                                            {"data_emissao", Value::date(c.today)},
                                            {"data_vencimento", Value::date(c.today + 30 * p)},
                                            {"id_especie_cobranca", whole(pedido ? 7201 : 7202)}});
      // The title's own row names neither invoice nor order, so this row is what connects them.
      c.insert("tavro_fin.relacionamento_titulo_receber",
               {{"sequencial_titulo_receber", whole(titulo)}, {"sequencial_nota_saida", whole(saida)}});
    }
  }
  // An NF-e in typing for the conference DANFE: quantities in the company's three decimal
  // places, a returned item of kind "V" without quantity, duplicates of which one is of 0.
  c.db.execute("update tavro_ven.parametros set casa_decimal_quantidade_nfe = 3 where codigo_empresa = " +
               std::to_string(company));
  // This note also sits on load 7201, but in situation D and without order, exit invoice or
  // titles. Its value 1250.5 equals the sum of the duplicates below.
  nota(720005, 7205, 0, "D", accessKey(c, company, c.today, 1, 7205, 72007205), 1250.5);
  // The quantity needs its third decimal: 100.125 * 12.49 is 1250.56125, stored as 1250.56, while
  // 100.13 would give 1250.62. The ids keep the pattern of note id * 100 + item number.
  c.insert("tavro_nfe.item_nota", {{"id_item_nota", whole(72000501)}, {"id_nota_fiscal", whole(720005)},
                                   {"numero_item", whole(1)}, {"codigo_produto", txt("7301")},
                                   {"descricao", txt("CORTE BOVINO 1")}, {"unidade_comercial", txt("KG")},
                                   {"quantidade_comercial", num(100.125)}, {"valor_unitario_comercial", num(12.49)},
                                   {"valor_total", num(1250.56)}});
  // Adds nothing to the value, since price and total are 0; tipo_devolucao is what sets it apart
  // from item 1, which leaves that column out.
  c.insert("tavro_nfe.item_nota", {{"id_item_nota", whole(72000502)}, {"id_nota_fiscal", whole(720005)},
                                   {"numero_item", whole(2)}, {"codigo_produto", txt("7302")},
                                   {"descricao", txt("CAIXA RETORNÁVEL")}, {"unidade_comercial", txt("UN")},
                                   {"quantidade_comercial", num(3)}, {"valor_unitario_comercial", num(0)},
                                   {"valor_total", num(0)}, {"tipo_devolucao", txt("V")}});
  // The zero stands between two real amounts, so a reader that drops it still has to keep numbers
  // 1 and 3 with their own dates. 600.00 + 0.00 + 650.50 make the note's 1,250.50.
  const struct {
    int numero, dias;
    double valor;
  } duplicatas[] = {{1, 30, 600.0}, {2, 60, 0.0}, {3, 90, 650.5}};
  for (const auto& d : duplicatas)
    c.insert("tavro_nfe.nota_fiscal_duplicata", {{"id_nota_fiscal_duplicata", whole(720050 + d.numero)},
                                                 {"id_nota_fiscal", whole(720005)},
                                                 {"numero", whole(d.numero)},
                                                 {"data_vencimento", Value::date(c.today + d.dias)},
                                                 {"valor", num(d.valor)}});

  // An authorised NFC-e whose XML is kept on its point-of-sale coupon only.
  {
    auto cur = c.db.query("select cgc from tavro_fis.empresa where codigo_empresa = " + std::to_string(company));
    std::string emitente;
    // Keeps only the digits, as cgc may be stored with punctuation. Without a company row,
    // emitente stays empty.
    if (cur->next())
      for (char ch : cur->value(0).asText())
        if (ch >= '0' && ch <= '9') emitente += ch;
    // The key and the XML are both built from emitente and number 7206, and the same key goes to
    // the coupon and to the note, so the two rows can be matched by it.
    const std::string chave = demoxml::Chave(emitente, 65, 7206);
    // The XML goes into xml_sefaz here and nowhere else in this function; the note written next
    // holds only the key.
    c.insert("tavro_pdv.cupom", {{"id_cupom", whole(720006)},
                                 {"codigo_empresa", whole(company)},
                                 {"sequencial_pdv", whole(1)},
                                 {"numero_cupom", whole(7206)},
                                 {"serie", whole(1)},
                                 {"chave_acesso", txt(chave)},
                                 {"situacao", txt("A")},
                                 {"valor_total", num(59.9)},
                                 {"data_emissao", Value::date(c.today)},
                                 {"xml_sefaz", txt(demoxml::NFCe(emitente, 7206))}});
    // Goes in first as an ordinary NFe on the load, because nota knows no other kind; the update
    // that follows corrects it.
    nota(720006, 7206, 0, "A", chave, 59.9);
    // Must come after the insert. Without it the coupon's note would count as an NFe and appear
    // among the notes of load 7201.
    c.db.execute("update tavro_nfe.nota_fiscal set especie = 'NFCe', origem = 'PD', sequencial_romaneio = null "
                 "where id_nota_fiscal = 720006");
    // Joins the two sides: id_cupom leads to the coupon with the XML and id_nota_fiscal to the
    // note, so the XML can be found from the note. It names no customer, order or load.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(720006)},
                                      {"codigo_empresa", whole(company)},
                                      {"nota_saida", whole(7206)},
                                      {"serie", txt("1")},
                                      {"data_emissao", Value::date(c.today)},
                                      {"id_cupom", whole(720006)},
                                      {"id_nota_fiscal", whole(720006)}});
  }

  // What the NF-e text reads of the items, so these documents also convert like any other.
  c.db.execute("update tavro_nfe.item_nota set ncm = nvl(ncm, '02013000'), cfop = nvl(cfop, 5101), "
               "tag_icms = nvl(tag_icms, '041'), cst_pis = nvl(cst_pis, '08'), cst_cofins = nvl(cst_cofins, '08'), "
               "unidade_medida = nvl(unidade_medida, unidade_comercial), quantidade = nvl(quantidade, quantidade_comercial), "
               "valor_unitario = nvl(valor_unitario, valor_unitario_comercial) "
               "where id_nota_fiscal between 720001 and 720006");

  // The boxes of the composite product's order came from the slaughter lot.
  c.insert("tavro_ven.item_pedido_lote", {{"id_item_pedido_lote", whole(720401)},
                                          {"sequencial_item_pedido", whole(72000401)},
                                          {"sequencial_produto", whole(720010)},
                                          {"numero_lote", txt("L7201")},
                                          {"data_producao", Value::date(c.today - 3)},
                                          {"quantidade", num(2)},
                                          {"peso", num(10)}});
}

}  // namespace suite::database::demo
