// Demo rows of the components manager's shipping-list grid: shipping list 2's invoices each with
// its exit invoice on the list, its order (category, charge kind) and, for the one in process,
// two slips still to issue and its finished re-delivery; a re-delivery still on its way, which
// the list does not show; and three lists of the components company: 7101 with a typed
// invoice whose order takes lots from a stock current account, 7102 whose account-and-order
// remittance is closed, and 7103 with the authorised NF-e ready to be cancelled together and
// one denied beside them.
#include <string>
#include <utility>
#include <vector>

#include "suite/database/DemoData.h"
#include "suite/database/DemoValues_p.h"
#include "suite/database/DemoFaixaComponentes.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Fills linked rows across the order, exit invoice, NF-e and receivable tables for the second demo
// company. Reference rows go in first, because each later order points at their ids. The lambdas
// then build on one another: pedido writes an order and returns its key, titulo hangs a receivable
// on an exit invoice and its order, and documento calls pedido before writing the NF-e and the
// exit invoice. Invoices already on list 2, the products and the cancellation area's invoices are
// read from the database, so the code that inserts them has to run earlier. Many ids are fixed
// numbers, so a second run on the same database would insert them again.
void nativeShippingList(Context& c) {
  // The rows belong to the second company, so with fewer than two nothing is written at all, not
  // even the shared charge kinds.
  if (c.companies.size() < 2) return;
  const int company = c.companies[1];
  const std::string empresa = std::to_string(company);
  // The charge kinds: a slip ("CO") and a card ("CA"); the category issuing model 55.
  const int64_t boleto = 710901, cartao = 710902, categoria = 710903;
  c.insert("tavro_fin.especie_cobranca", {{"id_especie_cobranca", Value::integer(boleto)},
                                          {"descricao", Value::text("BOLETO COMPONENTES")},
                                          {"tipo", Value::text("CO")}});
  c.insert("tavro_fin.especie_cobranca", {{"id_especie_cobranca", Value::integer(cartao)},
                                          {"descricao", Value::text("CARTAO COMPONENTES")},
                                          {"tipo", Value::text("CA")}});
  // Model 55 may already be in the table, so it is added only when absent. The new id is one above
  // the highest, and nvl turns the null maximum of an empty table into 0, which makes the first id
  // 1.
  if (scalar(c, "select count(*) from tavro_fis.modelo_documento_efd where codigo = '55'") == 0)
    c.insert("tavro_fis.modelo_documento_efd",
             {{"id_modelo_documento_efd", Value::integer(scalar(c, "select nvl(max(id_modelo_documento_efd), 0) + 1 from "
                                                                  "tavro_fis.modelo_documento_efd"))},
              {"codigo", Value::text("55")},
              {"descricao", Value::text("NOTA FISCAL ELETRÔNICA")}});
  // The model id is read back by its code instead of being remembered, so the category gets the
  // right one whether the row was there before or was just inserted. This must stay after the
  // check above.
  c.insert("tavro_ven.categoria_pedido",
           {{"sequencial_categoria_pedido", Value::integer(categoria)},
            {"descricao", Value::text("VENDA POR ROMANEIO")},
            {"id_modelo_documento_efd",
             Value::integer(scalar(c, "select min(id_modelo_documento_efd) from tavro_fis.modelo_documento_efd where codigo = '55'"))}});
  // The same number serves in both tables without clashing, since each has its own key column.
  // 710001 comes back below as the id of several other single rows.
  const int64_t entidade = 710001, transportadora = 710001;
  c.insert("tavro_ven.entidade", {{"id_entidade", Value::integer(entidade)},
                                  {"codigo_entidade", Value::integer(7101)},
                                  {"nome", Value::text("Atacadista Romaneio Componentes Ltda")},
                                  {"tipo_entidade", Value::text("J")},
                                  {"cpf_cnpj", Value::text(formatCnpj(c.newCnpj()))}});
  c.insert("tavro_ven.transportadora", {{"sequencial_transportadora", Value::integer(transportadora)},
                                        {"razao_social", Value::text("Transportes Componentes Ltda")}});

  // An order of `romaneio` for an invoice; `reentrega` marks a re-delivery.
  auto pedido = [&](int romaneio, int numero, bool reentrega, int64_t especie) {
    // The key is kept in a variable because the caller needs it to tie the invoice, titles and
    // delivery control to this order.
    const int64_t p = proximaFaixaComponentes(c, "tavro_ven.pedido", "sequencial_pedido");
    // Dated yesterday and billed today, so the order precedes the invoices issued on c.today. The
    // category is the same for each order made here; list 7102 replaces its own afterwards.
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", Value::integer(p)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"numero_pedido", Value::integer(numero)},
                                  {"data_pedido", Value::date(c.today - 1)},
                                  {"data_faturamento", Value::date(c.today)},
                                  {"sequencial_romaneio", Value::integer(romaneio)},
                                  {"sequencial_categoria_pedido", Value::integer(categoria)},
                                  {"id_especie_cobranca", Value::integer(especie)},
                                  {"reentrega", Value::integer(reentrega ? 1 : 0)}});
    return p;
  };
  // A receivable title of an exit invoice, with its slip stored or not.
  auto titulo = [&](int64_t saida, int64_t p, int parcela, int64_t especie, bool comBoleto) {
    const int64_t t = proximaFaixaComponentes(c, "tavro_fin.titulo_receber", "sequencial_titulo_receber");
    // The instalment number drives the title's number, due date and bank: for exit invoice 500,
    // instalment 2 becomes "500/2", due in 60 days at bank 237, while instalment 1 is due in 30
    // days at bank 1.
    c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", Value::integer(t)},
                                          {"codigo_empresa", Value::integer(company)},
                                          {"numero_titulo", Value::text(std::to_string(saida) + "/" + std::to_string(parcela))},
                                          {"valor", Value::number(1000.0)},
                                          {"data_vencimento", Value::date(c.today + 30 * parcela)},
                                          {"id_especie_cobranca", Value::integer(especie)},
                                          {"codigo_banco", Value::integer(parcela == 1 ? 1 : 237)}});
    // The title row itself holds neither the invoice nor the order, so this row is what connects
    // it to both.
    c.insert("tavro_fin.relacionamento_titulo_receber", {{"sequencial_titulo_receber", Value::integer(t)},
                                                         {"sequencial_nota_saida", Value::integer(saida)},
                                                         {"sequencial_pedido", Value::integer(p)}});
    // A title without this row is one whose slip is still to issue. The slip takes the title's key
    // as its own id, which keeps it unique as long as a title has one slip.
    if (comBoleto)
      c.insert("tavro_fin.titulo_receber_boleto", {{"id_titulo_receber_boleto", Value::integer(t)},
                                                   {"sequencial_titulo_receber", Value::integer(t)},
                                                   {"data_criacao", Value::date(c.today)}});
  };

  // Shipping list 2: every invoice on the list through its exit invoice and order.
  auto notas = c.db.query("select id_nota_fiscal, numero_documento, situacao, nvl(reentrega, 0), sequencial_nota "
                          "from tavro_nfe.nota_fiscal where sequencial_romaneio = 2 and codigo_empresa = " + empresa +
                          " order by id_nota_fiscal");
  // The rows are filled by position with braces, in the order id, numero, sequencial, situacao,
  // reentrega. That differs from the column order of the query, so moving a member here means
  // changing the push_back as well.
  struct Nota {
    int64_t id, numero, sequencial;
    std::string situacao;
    bool reentrega;
  };
  // The whole result is copied before anything is written, so the loop that follows can run its
  // own queries and updates without reading from an open result.
  std::vector<Nota> lista;
  // A null sequencial_nota is stored as 0, which the loop takes to mean that the NF-e names no
  // exit invoice. A null reentrega has already become 0 in the query and counts as an ordinary
  // delivery.
  while (notas->next())
    lista.push_back({notas->value(0).asInt(), notas->value(1).asInt(), notas->value(4).isNull() ? 0 : notas->value(4).asInt(),
                     notas->value(2).asText(), notas->value(3).asInt() == 1});
  for (const Nota& n : lista) {
    const std::string id = std::to_string(n.id);
    // If several exit invoices point at this NF-e, the one with the highest key is used. With
    // none, max gives null, and only a value above zero is taken as found.
    int64_t saida = scalar(c, "select max(sequencial_nota_saida) from tavro_mat.nota_saida where id_nota_fiscal = " + id);
    if (saida > 0) {
      // The typed one was billed by the cancellation area's order: it joins the list.
      c.db.execute("update tavro_mat.nota_saida set sequencial_romaneio = 2 where sequencial_nota_saida = " +
                   std::to_string(saida));
      // The order is reached through its exit invoice. It gets the category that shows model 55
      // and the slip charge kind, whatever the state of the NF-e.
      c.db.execute("update tavro_ven.pedido set sequencial_romaneio = 2, sequencial_categoria_pedido = " +
                   std::to_string(categoria) + ", id_especie_cobranca = " + std::to_string(boleto) +
                   " where sequencial_pedido = (select sequencial_pedido from tavro_mat.nota_saida where sequencial_nota_saida = " +
                   std::to_string(saida) + ")");
      // Going on from here would create a second order and exit invoice for the same NF-e. It also
      // means that an invoice billed elsewhere gets no titles from this loop.
      continue;
    }
    // The order reuses the invoice number as its own. Situation "A" is charged by card and any
    // other by slip, matching the titles created further down.
    const int64_t p = pedido(2, int(n.numero), n.reentrega, n.situacao == "A" ? cartao : boleto);
    // When the NF-e already names an exit invoice key, the row is created under that key so the
    // two sides agree: a sequencial_nota of 450 gives exit invoice 450. Otherwise a new key is
    // drawn.
    saida = n.sequencial > 0 ? n.sequencial : proximaFaixaComponentes(c, "tavro_mat.nota_saida", "sequencial_nota_saida");
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", Value::integer(saida)},
                                      {"codigo_empresa", Value::integer(company)},
                                      {"nota_saida", Value::integer(n.numero)},
                                      {"serie", Value::text("1")},
                                      {"data_emissao", Value::date(c.today)},
                                      {"sequencial_pedido", Value::integer(p)},
                                      {"sequencial_romaneio", Value::integer(2)},
                                      {"id_nota_fiscal", Value::integer(n.id)}});
    // The goods first left on list 1 and go out again on list 2, and "F" with yesterday's date
    // marks that delivery as finished. The id is fixed, so this expects a single re-delivery among
    // the invoices handled here.
    if (n.reentrega)
      c.insert("tavro_ven.controle_pedido_entregas", {{"id_controle_pedido_entregas", Value::integer(710001)},
                                                      {"sequencial_pedido", Value::integer(p)},
                                                      {"sequencial_romaneio", Value::integer(1)},
                                                      {"seq_romaneio_reentrega", Value::integer(2)},
                                                      {"situacao", Value::text("F")},
                                                      {"data_entrega", Value::date(c.today - 1)}});
    // Only situations "P" and "A" receive titles; an invoice in another state has an order and an
    // exit invoice but nothing to collect. The three instalments here fall due in 30, 60 and 90
    // days.
    if (n.situacao == "P") {
      // Two slips still to issue and one already stored.
      for (int parcela = 1; parcela <= 3; ++parcela) titulo(saida, p, parcela, boleto, parcela == 3);
    } else if (n.situacao == "A") {
      // A single card title, with no slip row because a card sale has none to issue.
      titulo(saida, p, 1, cartao, false);
    }
  }

  // A re-delivery whose delivery is still open: its invoice is not on list 2 yet.
  // `naLista`: the NF-e names the list too (a re-delivery still on its way does not).
  auto documento = [&](int romaneio, int numero, const char* situacao, const char* destinatario, bool reentrega,
                       bool naLista = true) {
    // The NF-e, order and exit invoice refer to each other, so their keys are obtained before the
    // last two are inserted.
    const int64_t id = proximaFaixaComponentes(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal");
    // Each document made here is charged by slip, but no title is created for it.
    const int64_t p = pedido(romaneio, numero, reentrega, boleto);
    const int64_t saida = proximaFaixaComponentes(c, "tavro_mat.nota_saida", "sequencial_nota_saida");
    // The total is derived from the number so that documents differ in value: 8191 gives 11291.0
    // and 8711 gives 11811.0.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", Value::integer(id)},
                                       {"codigo_empresa", Value::integer(company)},
                                       {"tipo_documento", Value::integer(1)},
                                       {"especie", Value::text("NFe")},
                                       {"serie", Value::text("1")},
                                       {"numero_documento", Value::integer(numero)},
                                       {"data_emissao", Value::date(c.today)},
                                       {"data_saida_entrada", Value::date(c.today)},
                                       {"nome_dest", Value::text(destinatario)},
                                       {"id_entidade_dest", Value::integer(entidade)},
                                       {"sequencial_transportadora", Value::integer(transportadora)},
                                       {"valor_total", Value::number(3100.0 + numero)},
                                       {"peso_bruto", Value::number(1250.5)},
                                       {"situacao", Value::text(situacao)},
                                       {"forma_emissao", Value::integer(1)},
                                       {"emitente", Value::integer(0)},
                                       {"origem", Value::text("RO")},
                                       {"sequencial_pedido", Value::integer(p)},
                                       {"sequencial_romaneio", naLista ? Value::integer(romaneio) : Value::null()},
                                       {"versao_xml_nfe", Value::text("4.00")},
                                       {"usuario_criacao", Value::text("MSOUZA")},
                                       {"data_criacao", Value::date(c.today)}});
    // The list is written here even when naLista is false, so such an invoice is tied to the list
    // by its order and exit invoice while its NF-e holds null.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", Value::integer(saida)},
                                      {"codigo_empresa", Value::integer(company)},
                                      {"nota_saida", Value::integer(numero)},
                                      {"serie", Value::text("1")},
                                      {"data_emissao", Value::date(c.today)},
                                      {"sequencial_pedido", Value::integer(p)},
                                      {"sequencial_pedido_faturado", Value::integer(p)},
                                      {"sequencial_romaneio", Value::integer(romaneio)},
                                      {"id_nota_fiscal", Value::integer(id)}});
    // The order key comes first and the exit invoice key second. The code below attaches its extra
    // rows through the order.
    return std::pair{p, saida};
  };
  // Created after the loop over list 2, so it does not pass through it and gets neither titles nor
  // a finished delivery record.
  const auto pendente = documento(2, 8191, "D", "Reentrega Pendente Ltda", true, false);
  // The same pair of lists as the finished re-delivery, but with "P" in place of "F" and no
  // delivery date. The id has to differ from the 710001 used in the loop.
  c.insert("tavro_ven.controle_pedido_entregas", {{"id_controle_pedido_entregas", Value::integer(710002)},
                                                  {"sequencial_pedido", Value::integer(pendente.first)},
                                                  {"sequencial_romaneio", Value::integer(1)},
                                                  {"seq_romaneio_reentrega", Value::integer(2)},
                                                  {"situacao", Value::text("P")}});

  // Lists 7101 and 7102, one typed invoice each; 7102's account-and-order remittance is closed.
  for (int romaneio : {7101, 7102})
    c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", Value::integer(romaneio)},
                                    {"codigo_empresa", Value::integer(company)},
                                    {"data_romaneio", Value::date(c.today)},
                                    {"descricao", Value::text(romaneio == 7101 ? "Carga componentes aberta"
                                                                                 : "Carga componentes remessa fechada")},
                                    {"distribuir", Value::integer(romaneio == 7101 ? 1 : 0)}});
  // With naLista left at its default, the order, the NF-e and the exit invoice all name list 7101,
  // which the loop above has just inserted.
  const auto aberto = documento(7101, 8711, "D", "Romaneio Aberto Ltda", false);
  // Its order sells lots of one product taken from a stock current account of another, both of
  // an EFD item type: a reclassification to post.
  const std::string efd = "from tavro_ven.produto p, tavro_mat.material m "
                          "where m.codigo_material = p.codigo_material and m.tipo_item_efd is not null";
  // The lowest and highest keys under one filter give two different products whenever at least two
  // qualify: from 12, 15 and 40 they pick 12 and 40.
  const int64_t produto = scalar(c, "select min(p.sequencial_produto) " + efd);
  const int64_t lote = scalar(c, "select max(p.sequencial_produto) " + efd);
  // With no qualifying product, or only one, there is nothing to reclassify. The stock rows are
  // then left out and list 7101 keeps just its invoice.
  if (produto > 0 && lote != produto) {
    // The current account holds the first product. Its warehouse and weight are repeated in the
    // lot below, so that the product is the only difference between the two.
    c.insert("tavro_ven.conta_corrente_produto", {{"seq_conta_corrente", Value::integer(710001)},
                                                  {"sequencial_produto", Value::integer(produto)},
                                                  {"codigo_almoxarifado", Value::integer(3)},
                                                  {"quantidade", Value::integer(1)},
                                                  {"peso", Value::number(120.0)}});
    // This item is the link in the chain: it belongs to the list's order and names the current
    // account that the goods come from.
    c.insert("tavro_ven.item_pedido", {{"sequencial_item_pedido", Value::integer(710001)},
                                       {"sequencial_pedido", Value::integer(aberto.first)},
                                       {"seq_conta_corrente_entrada", Value::integer(710001)}});
    // The lot carries the other product, so following the item to its account gives one product
    // and following it to its lot gives another.
    c.insert("tavro_ven.item_pedido_lote", {{"id_item_pedido_lote", Value::integer(710001)},
                                            {"sequencial_item_pedido", Value::integer(710001)},
                                            {"sequencial_produto", Value::integer(lote)},
                                            {"codigo_almoxarifado", Value::integer(3)},
                                            {"peso", Value::number(120.0)}});
  }
  const auto fechado = documento(7102, 8712, "D", "Romaneio Remessa Fechada Ltda", false);
  // This category, unlike the first one, sets exigir_chave_adiquirente_roman and names no document
  // model.
  c.insert("tavro_ven.categoria_pedido", {{"sequencial_categoria_pedido", Value::integer(710904)},
                                          {"descricao", Value::text("REMESSA POR CONTA E ORDEM")},
                                          {"exigir_chave_adiquirente_roman", Value::integer(1)}});
  // The pedido lambda gives every order the ordinary category, so the remittance one is put in
  // afterwards, for this order alone.
  c.db.execute("update tavro_ven.pedido set sequencial_categoria_pedido = 710904 where sequencial_pedido = " +
               std::to_string(fechado.first));
  // The closing date is copied from the list's own date, which is today. List 7101 gets no closing
  // date and so stays open.
  c.db.execute("update tavro_ven.romaneio set data_fechamento_remessa = data_romaneio where sequencial_romaneio = 7102");
  c.insert("tavro_ven.nota_venda_adquirente",
           {{"id_nota_venda_adquirente", Value::integer(710001)}, {"sequencial_romaneio", Value::integer(7102)}});

  // List 7103: the cancellation area's first two authorised NF-e and one denied beside them.
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", Value::integer(7103)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"data_romaneio", Value::date(c.today)},
                                  {"descricao", Value::text("Carga componentes autorizada")}});
  // The invoices are found by recipient name, so the cancellation area's rows must exist by now;
  // if none match, nothing changes. Only the exit invoices move to 7103, and the next update finds
  // their orders through that new list number, so the two must keep this order.
  c.db.execute("update tavro_mat.nota_saida set sequencial_romaneio = 7103 where id_nota_fiscal in (select id_nota_fiscal "
               "from tavro_nfe.nota_fiscal where nome_dest in ('Cancela Componentes Ltda', 'Cancela Segunda Ltda'))");
  // Their orders sell by the list, so the grid shows their model.
  c.db.execute("update tavro_ven.pedido set sequencial_categoria_pedido = " + std::to_string(categoria) +
               " where sequencial_pedido in (select sequencial_pedido from tavro_mat.nota_saida where sequencial_romaneio = 7103)");
  // This one needs no update, since documento already gives its order the category and puts all
  // three rows on list 7103. The returned keys are dropped because nothing more hangs on this
  // order.
  documento(7103, 8713, "G", "Romaneio Denegada Ltda", false);
}

}  // namespace suite::database::demo
