// Demo rows of the NF-e cancellation at the document server: an authorised manifest, still
// open, that lists the romaneio's authorised NF-e, so that its cancellation is refused; and a
// romaneio of two reader-shipped orders with their invoices, a closed and an open reception of
// the returned boxes, and the orders a new billing may take the boxes to.
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

// Builds the manifest around an NF-e that is looked up, not created: the lowest key among the
// authorised ones of romaneio 1. The area that adds those NF-e therefore has to run first.
void edocCancellation(Context& c) {
  auto& db = c.db;
  auto nfe = db.query("select min(n.id_nota_fiscal), min(n.codigo_empresa) from tavro_nfe.nota_fiscal n "
                      "where n.sequencial_romaneio = 1 and n.situacao = 'A' and n.tipo_documento = 1");
  // An aggregate without group by gives one row even when nothing matches, with nulls in it, so
  // the null test is what detects a missing NF-e. In that case no manifest is added.
  if (!nfe->next() || nfe->value(0).isNull()) return;
  const int64_t id = nfe->value(0).asInt(), empresa = nfe->value(1).asInt();
  // Both values are already copied into integers, so the cursor can be closed before the inserts
  // begin.
  nfe.reset();
  // The manifest has a fixed key, 84901, unlike the rows further down, which ask proxima for
  // theirs. The company is the one read with the NF-e.
  c.insert("tavro_fis.mdfe", {{"id_mdfe", sqlengine::Value::integer(84901)},
                              {"codigo_empresa", sqlengine::Value::integer(empresa)},
                              {"numero_mdfe", sqlengine::Value::integer(590)},
                              {"serie", sqlengine::Value::text("1")},
                              {"situacao_mdfe", sqlengine::Value::text("A")},
                              {"situacao_fechamento", sqlengine::Value::text("A")},
                              {"modelo_codigo_documento", sqlengine::Value::text("58")}});
  // This link is what ties the NF-e to the open manifest; without it the manifest would have no
  // bearing on the cancellation.
  c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", sqlengine::Value::integer(84901)},
                                        {"id_mdfe", sqlengine::Value::integer(84901)},
                                        {"id_nota_fiscal", sqlengine::Value::integer(id)}});
}

namespace {
// Keys from 59001 on: clear of the small ones tests add by hand.
constexpr int64_t kChaveCancelamento = 59001;

// An order's outgoing invoice (number: the order's + 100) and its authorised NF-e on the
// romaneio; the invoice's key.
int64_t FaturaLeitor(Context& c, int empresa, int64_t romaneio, int64_t pedido, int numero, int64_t destinatario,
                     int64_t saida) {
  using sqlengine::Value;
  // Local versions that take int64_t, so that keys wider than an int pass unchanged.
  auto whole = [](int64_t v) { return Value::integer(v); };
  auto txt = [](const char* v) { return Value::text(v); };
  // The invoice goes in without its id_nota_fiscal, because the NF-e key is drawn only afterwards;
  // the update at the end supplies it. Order 5901 gives invoice number 6001.
  c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)}, {"codigo_empresa", whole(empresa)},
                                    {"nota_saida", whole(numero + 100)}, {"serie", txt("1")},
                                    {"data_emissao", Value::date(c.today - 1)}, {"codigo_cliente", whole(c.clients.front())},
                                    {"sequencial_pedido", whole(pedido)}, {"valor_total", Value::number(980.0)},
                                    {"situacao", txt("A")}});
  // NF-e keys come from the sequence rather than from proxima. A nextval from dual yields exactly
  // one row, hence the unchecked next().
  auto seq = c.db.query("select tavro_nfe.sq_nota_fiscal.nextval from dual");
  seq->next();
  const int64_t nfe = seq->value(0).asInt();
  seq.reset();
  // The access key is built from the same company, issue date and number as the columns of this
  // row, and number, date and total also repeat those of the nota_saida row. A change to one of
  // them has to be made in all these places.
  c.insert("tavro_nfe.nota_fiscal",
           {{"id_nota_fiscal", whole(nfe)}, {"codigo_empresa", whole(empresa)}, {"tipo_documento", whole(1)},
            {"especie", txt("NFe")}, {"serie", txt("1")}, {"numero_documento", whole(numero + 100)},
            {"chave_acesso", Value::text(accessKey(c, empresa, c.today - 1, 1, numero + 100, nfe))},
            {"data_emissao", Value::date(c.today - 1)}, {"nome_dest", txt("Distribuidora Leitor Ltda")},
            {"id_entidade_dest", whole(destinatario)},
            {"valor_total", Value::number(980.0)}, {"situacao", txt("A")}, {"forma_emissao", whole(1)},
            {"emitente", whole(0)}, {"origem", txt("RO")}, {"sequencial_romaneio", whole(romaneio)},
            {"sequencial_pedido", whole(pedido)}, {"sequencial_nota", whole(saida)}, {"versao_xml_nfe", txt("4.00")},
            {"usuario_criacao", txt("MSOUZA")}, {"data_criacao", Value::date(c.today - 1)}});
  // Closes the circle: the NF-e already names the invoice in sequencial_nota, and now the invoice
  // names the NF-e.
  c.db.execute("update tavro_mat.nota_saida set id_nota_fiscal = " + std::to_string(nfe) +
               " where sequencial_nota_saida = " + std::to_string(saida));
  // Hands back the key that was passed in, so that a caller can obtain the key within the call
  // itself and still use it for the reception.
  return saida;
}

// The reception of an invoice's returned boxes, with one item of the product.
void RecepcaoLeitor(Context& c, int empresa, int numero, int64_t saida, int64_t produto, bool encerrada) {
  using sqlengine::Value;
  auto whole = [](int64_t v) { return Value::integer(v); };
  // Held in a variable because the item below refers to it; the item's own key is needed by no
  // other row and is asked for in place.
  const int64_t recepcao = proxima(c, "tavro_ven.recepcao_produto", "id_recepcao_produto", kChaveCancelamento);
  // The document number is the order's (5901), not the invoice's (6001); the invoice is reached
  // through sequencial_nota_saida. A null data_encerramento leaves the reception open.
  c.insert("tavro_ven.recepcao_produto",
           {{"id_recepcao_produto", whole(recepcao)}, {"numero_documento", whole(numero)}, {"serie", Value::text("1")},
            {"codigo_empresa", whole(empresa)}, {"tipo_recepcao", Value::text("N")},
            {"data_encerramento", encerrada ? Value::date(c.today) : Value::null()},
            {"sequencial_nota_saida", whole(saida)}, {"data_recepcao", Value::date(c.today)}});
  // Four units, as many as the order's item holds, so the whole quantity comes back.
  c.insert("tavro_ven.item_recepcao_produto",
           {{"id_item_recepcao_produto", whole(proxima(c, "tavro_ven.item_recepcao_produto", "id_item_recepcao_produto", kChaveCancelamento))},
            {"id_recepcao_produto", whole(recepcao)}, {"sequencial_produto", whole(produto)},
            {"quantidade", whole(4)}});
}
}  // namespace

// Orders are found by their numbers (5901 on), receptions by their documents (5901, 5902), the
// invoices' NF-e by their numbers (6001, 6002).
void edocCancellationReader(Context& c) {
  // front() of both lists is taken further down, so without a company or a client nothing is
  // added. The steps after this depend on each other's keys: products, customer and romaneios have
  // to exist before the orders that name them.
  if (c.companies.empty() || c.clients.empty()) return;
  using sqlengine::Value;
  const int empresa = c.companies.front();
  auto whole = [](int64_t v) { return Value::integer(v); };
  auto txt = [](const char* v) { return Value::text(v); };

  // Products: plain, one that stands in for another, one made of others, one loaded as a
  // composition, and the one replaced.
  const int64_t produto = proxima(c, "tavro_ven.produto", "sequencial_produto", kChaveCancelamento);
  // The nvl makes products without a material count as 0 instead of null when the next material
  // code is sought.
  const int64_t material = proxima(c, "tavro_ven.produto", "nvl(codigo_material, 0)", kChaveCancelamento);
  // One call supplies five consecutive keys, counted up by hand. Starting from 59001, the plain
  // product is 59001 and the replaced one 59005.
  const int64_t simples = produto, similar = produto + 1, composto = produto + 2, romaneado = produto + 3,
                substituido = produto + 4;
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(simples)}, {"codigo_unidade_medida", txt("CX")}});
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(similar)}, {"codigo_unidade_medida", txt("CX")}});
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(composto)}, {"codigo_material", whole(material)},
                                 {"codigo_unidade_medida", txt("CX")}});
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(romaneado)}, {"romaneio_composicao", whole(1)},
                                 {"codigo_unidade_medida", txt("CX")}});
  // No order uses this product; it exists so that the group row below has something to name as
  // replaced.
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(substituido)}, {"codigo_unidade_medida", txt("CX")}});
  c.insert("tavro_ven.grupo_produto", {{"id_grupo_produto", whole(proxima(c, "tavro_ven.grupo_produto", "id_grupo_produto", kChaveCancelamento))},
                                       {"sequencial_produto", whole(similar)}, {"produto_substituido", whole(substituido)}});
  // One composite holds two units of the plain product.
  c.insert("tavro_ven.composicao_produto",
           {{"id_composicao_produto", whole(proxima(c, "tavro_ven.composicao_produto", "id_composicao_produto", kChaveCancelamento))},
            {"seq_produto_pai", whole(composto)}, {"seq_produto_filho", whole(simples)}, {"quantidade_total", whole(2)}});

  // The customer of the reader orders, billed at two addresses.
  const int64_t destinatario = proxima(c, "tavro_ven.entidade", "id_entidade", kChaveCancelamento);
  // The name is more than a label: FaturaLeitor writes the same text as the NF-e's recipient, and
  // edocCancellationReaderMore finds this row by it. All three have to change together.
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(destinatario)}, {"nome", txt("Distribuidora Leitor Ltda")},
                                  {"tipo_entidade", txt("J")}, {"cpf_cnpj", Value::text(c.newCnpj())}, {"uf", txt("SP")}});
  for (const char* email : {"compras@leitor.com.br", "fiscal@leitor.com.br"}) {
    auto seq = c.db.query("select tavro_ven.sq_entidade_email.nextval from dual");
    seq->next();
    const int64_t id = seq->value(0).asInt();
    // The cursor is closed before the insert, and the next pass opens a new one for the second
    // address.
    seq.reset();
    c.insert("tavro_ven.entidade_email",
             {{"id_entidade_email", whole(id)}, {"id_entidade", whole(destinatario)}, {"tipo_mail", txt("FA")}, {"email", txt(email)}});
  }

  // Romaneios: the invoiced one, one still to ship, two shipped.
  const int64_t romaneio = proxima(c, "tavro_ven.romaneio", "sequencial_romaneio", kChaveCancelamento);
  // A romaneio's position here is the offset the orders below use, so 3 means "Carga expedida de
  // outro pedido". New entries belong at the end, and the loop's count of 4 has to follow. The
  // text "Carga com leitor" is also searched for by edocCancellationReaderMore.
  const struct {
    const char* descricao;
    int expedido;
  } kRomaneios[] = {{"Carga com leitor", 0}, {"Carga a expedir", 0}, {"Carga expedida com caixas", 1},
                    {"Carga expedida de outro pedido", 1}};
  for (int i = 0; i < 4; ++i)
    c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(romaneio + i)}, {"codigo_empresa", whole(empresa)},
                                    {"data_romaneio", Value::date(c.today)}, {"descricao", txt(kRomaneios[i].descricao)},
                                    {"expedido", whole(kRomaneios[i].expedido)}});

  // Orders: number, romaneio (offset), state, product, boxes shipped, reader item.
  const struct {
    // The romaneio is an offset from the first key, not a key.
    int numero, romaneio;
    const char* situacao;
    int64_t produto;
    // With caixas the item gets two box rows. With leitor it is marked "L", and the order also
    // gets an invoice, an NF-e and a reception.
    bool caixas, leitor;
  } kPedidos[] = {
      {5901, 0, "A", simples, true, true},    // invoiced, reader-shipped
      {5902, 0, "A", simples, true, true},    // invoiced, reader-shipped
      {5911, 1, "A", simples, false, false},  // a valid destination: approved, shipping list, no boxes
      {5912, 1, "A", simples, true, false},   // approved with boxes of its own
      {5913, 2, "A", simples, true, false},   // on a shipped romaneio, its own boxes
      {5914, 3, "A", simples, false, false},  // on a shipped romaneio whose other order has boxes
      {5915, 3, "A", simples, true, false},
      {5916, 1, "C", simples, false, false},  // not approved
      {5917, 1, "A", similar, false, false},  // similar product
      {5918, 1, "A", composto, false, false}, // composite material
      {5919, 1, "A", romaneado, false, false} // loaded as a composition
  };
  // The four counters are read once and then raised by hand, each at its own pace: order and item
  // once per entry, box once per box row, invoice only for reader orders. The eleven entries use
  // up eleven order keys, ten box keys and two invoice keys.
  int64_t pedido = proxima(c, "tavro_ven.pedido", "sequencial_pedido", kChaveCancelamento);
  int64_t item = proxima(c, "tavro_ven.item_pedido", "sequencial_item_pedido", kChaveCancelamento);
  int64_t lote = proxima(c, "tavro_ven.item_pedido_lote", "id_item_pedido_lote", kChaveCancelamento);
  int64_t saida = proxima(c, "tavro_mat.nota_saida", "sequencial_nota_saida", kChaveCancelamento);
  for (const auto& p : kPedidos) {
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(pedido)}, {"codigo_empresa", whole(empresa)},
                                  {"numero_pedido", whole(p.numero)}, {"codigo_cliente", whole(c.clients.front())},
                                  {"data_pedido", Value::date(c.today - 2)}, {"situacao", txt(p.situacao)},
                                  {"sequencial_romaneio", whole(romaneio + p.romaneio)}});
    c.insert("tavro_ven.item_pedido", {{"sequencial_item_pedido", whole(item)}, {"sequencial_pedido", whole(pedido)},
                                       {"sequencial_produto", whole(p.produto)}, {"quantidade", whole(4)},
                                       {"modo_embarque", p.leitor ? txt("L") : Value::null()}});
    // Lot numbers are the order's number times ten plus the box: 5901 gives L59010 and L59011.
    // They stay distinct between orders as long as an order has at most ten boxes.
    if (p.caixas)
      for (int caixa = 0; caixa < 2; ++caixa)
        c.insert("tavro_ven.item_pedido_lote", {{"id_item_pedido_lote", whole(lote++)}, {"sequencial_item_pedido", whole(item)},
                                                {"sequencial_produto", whole(p.produto)},
                                                {"numero_lote", Value::text("L" + std::to_string(p.numero * 10 + caixa))}});
    if (p.leitor) {
      // The romaneio is passed without the entry's offset, which is right because both reader
      // orders have offset 0. A reader order on another romaneio would need the sum, as in the
      // order's own row.
      FaturaLeitor(c, empresa, romaneio, pedido, p.numero, destinatario, saida);
      // The reception of the returned boxes: the first invoice's closed, the second's open.
      RecepcaoLeitor(c, empresa, p.numero, saida, p.produto, p.numero == 5901);
      // The second one's customer reported a return: its NF-e cannot be cancelled.
      if (p.numero == 5902) {
        // Shared by the report and its item, so it is fetched once, before either insert.
        const int64_t bo = proxima(c, "tavro_ven.boletim_ocorrencia_dev", "id_boletim_ocorrencia", kChaveCancelamento);
        c.insert("tavro_ven.boletim_ocorrencia_dev", {{"id_boletim_ocorrencia", whole(bo)}, {"sequencial_pedido", whole(pedido)},
                                                      {"data_ocorrencia", Value::date(c.today)}});
        // One unit of the four ordered is reported, so the return is partial.
        c.insert("tavro_ven.boletim_ocorrencia_dev_item",
                 {{"id_boletim_ocorrencia_item", whole(proxima(c, "tavro_ven.boletim_ocorrencia_dev_item", "id_boletim_ocorrencia_item", kChaveCancelamento))},
                  {"id_boletim_ocorrencia", whole(bo)}, {"sequencial_pedido", whole(pedido)}, {"quantidade", whole(1)}});
      }
      // Raised only here, since the other orders use no invoice key.
      ++saida;
    }
    // Raised last, because the item, boxes, invoice and report of this pass all refer to the
    // current order.
    ++pedido;
    ++item;
  }
}


// Appended after every area, so that no key above moves: on "Carga com leitor" a third
// reader-shipped order (5903) with its authorised invoice 6003 and its own closed reception,
// and an order without reader items (5904) with its authorised invoice 6004.
void edocCancellationReaderMore(Context& c) {
  if (c.companies.empty() || c.clients.empty()) return;
  using sqlengine::Value;
  // Reads a single number and turns both a missing row and a null into 0. That can serve as "not
  // found" because the keys sought here are not 0.
  auto um = [&](const std::string& sql) {
    auto cur = c.db.query(sql);
    return cur->next() && !cur->value(0).isNull() ? cur->value(0).asInt() : int64_t(0);
  };
  const int empresa = c.companies.front();
  // The keys were assigned at run time by edocCancellationReader, so its rows are found again by
  // their texts and by order number 5901.
  const int64_t romaneio = um("select min(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga com leitor'");
  const int64_t destinatario = um("select min(id_entidade) from tavro_ven.entidade where nome = 'Distribuidora Leitor Ltda'");
  const int64_t produto = um("select min(i.sequencial_produto) from tavro_ven.item_pedido i, tavro_ven.pedido p "
                             "where p.sequencial_pedido = i.sequencial_pedido and p.numero_pedido = 5901");
  // If any of the three is missing, nothing is added; this function therefore has an effect only
  // after edocCancellationReader has run.
  if (!romaneio || !destinatario || !produto) return;
  for (const auto& [numero, leitor] : {std::pair{5903, true}, std::pair{5904, false}}) {
    // Keys are asked for afresh in each pass, after the rows of the previous one are in, instead
    // of being counted up.
    const int64_t pedido = proxima(c, "tavro_ven.pedido", "sequencial_pedido", kChaveCancelamento);
    const int64_t item = proxima(c, "tavro_ven.item_pedido", "sequencial_item_pedido", kChaveCancelamento);
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", Value::integer(pedido)}, {"codigo_empresa", Value::integer(empresa)},
                                  {"numero_pedido", Value::integer(numero)}, {"codigo_cliente", Value::integer(c.clients.front())},
                                  {"data_pedido", Value::date(c.today - 2)}, {"situacao", Value::text("A")},
                                  {"sequencial_romaneio", Value::integer(romaneio)}});
    c.insert("tavro_ven.item_pedido", {{"sequencial_item_pedido", Value::integer(item)}, {"sequencial_pedido", Value::integer(pedido)},
                                       {"sequencial_produto", Value::integer(produto)}, {"quantidade", Value::integer(4)},
                                       {"modo_embarque", leitor ? Value::text("L") : Value::null()}});
    // Both orders get boxes, the one without reader items too: L59030 and L59031, then L59040 and
    // L59041. Each box asks for its own key, as the one before has just taken one.
    for (int caixa = 0; caixa < 2; ++caixa)
      c.insert("tavro_ven.item_pedido_lote",
               {{"id_item_pedido_lote", Value::integer(proxima(c, "tavro_ven.item_pedido_lote", "id_item_pedido_lote", kChaveCancelamento))},
                {"sequencial_item_pedido", Value::integer(item)}, {"sequencial_produto", Value::integer(produto)},
                {"numero_lote", Value::text("L" + std::to_string(numero * 10 + caixa))}});
    // Runs for both orders, whatever their items, and yields invoices 6003 and 6004.
    const int64_t saida = FaturaLeitor(c, empresa, romaneio, pedido, numero, destinatario,
                                       proxima(c, "tavro_mat.nota_saida", "sequencial_nota_saida", kChaveCancelamento));
    // Only 5903 has boxes returned, in a reception already closed; 5904 is left with an invoice
    // and no reception.
    if (leitor) RecepcaoLeitor(c, empresa, numero, saida, produto, true);
  }
}

}  // namespace suite::database::demo
