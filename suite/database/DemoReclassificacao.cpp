// Demo rows of the stock reclassification: the webhook API's password (a demo setting), a load
// of company 1 whose order sold lots of product A taken from an entry stock of product B in
// warehouse 3, and a load whose lots are of the entry stock's own product (nothing to post).
#include <algorithm>
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
// Takes the column's highest value plus one and raises it to at least 96001: an empty table or a
// maximum of 500 gives 96001, a maximum of 96001 gives 96002. Nothing is reserved, so the row must
// be inserted before the same key is asked for again. Both names are spliced into the SQL as they
// are.
int64_t chave(Context& c, const std::string& tabela, const std::string& coluna) {
  auto cur = c.db.query("select nvl(max(" + coluna + "), 0) + 1 from " + tabela);
  cur->next();
  return std::max<int64_t>(cur->value(0).asInt(), 96001);
}
}  // namespace

// Parents go in before the rows that point at them: warehouse, materials and products, stock
// account, and then the two loads through carga. The SQL text is built by concatenation, so keys
// are kept as strings throughout.
void stockReclassification(Context& c) {
  // The demo peer (tools/integrations-fake) receives the posts with this user and password.
  exec(c, "update tavro_mat.integracao_api set usuario = 'demo', senha = 'demo-webhooks' where nome = 'MorvelinWebhooks'");

  const std::string k = "1";
  auto cur = c.db.query("select count(*) from tavro_mat.almoxarifado where codigo_almoxarifado = 3");
  cur->next();
  // An existing warehouse 3 is left as it is. The count query returns one row even for an empty
  // table, which is why next() needs no test.
  if (cur->value(0).asInt() == 0)
    exec(c, "insert into tavro_mat.almoxarifado (codigo_almoxarifado, nome_almoxarifado, codigo_empresa) values (3, "
            "'CAMARA FRIA 3', 1)");
  // Two materials of an EFD item type and their products: A (traseiro) and B (carcaça).
  std::string produto[2];
  // The index is shared with produto[]: 0 is A and 1 is B. The carga calls at the end depend on
  // this order.
  const char* nomes[2] = {"TRASEIRO BOVINO RESFRIADO", "CARCACA BOVINA RESFRIADA"};
  for (int n = 0; n < 2; ++n) {
    // The two material keys are worked out separately and may differ, for instance 96002 here and
    // 96001 for the code when only the first column already reached 96001.
    const std::string mat = std::to_string(chave(c, "tavro_mat.material", "sequencial_material"));
    // This code, not sequencial_material, is what the product row stores as its link to the
    // material.
    const std::string codigo = std::to_string(chave(c, "tavro_mat.material", "codigo_material"));
    exec(c, "insert into tavro_mat.material (sequencial_material, codigo_material, nome_material, codigo_unidade_medida, "
            "tipo_item_efd) values (" + mat + ", " + codigo + ", '" + nomes[n] + "', 'KG', '04')");
    // Asked for inside the loop, after the previous product was inserted, so the second product
    // gets the next number. The product code is built from it, as in P96001.
    produto[n] = std::to_string(chave(c, "tavro_ven.produto", "sequencial_produto"));
    exec(c, "insert into tavro_ven.produto (sequencial_produto, codigo_material, codigo_unidade_medida, codigo_produto, "
            "descricao) values (" + produto[n] + ", " + codigo + ", 'KG', 'P" + produto[n] + "', '" + nomes[n] + "')");
  }
  // One account serves both loads; each order item made by carga points at it.
  const std::string conta = std::to_string(chave(c, "tavro_ven.conta_estoque", "id_conta_estoque"));
  exec(c, "insert into tavro_ven.conta_estoque (id_conta_estoque, descricao, entrada, controla_lote) values (" + conta +
          ", 'ENTRADA DESOSSA COM LOTE', 1, 1)");
  // Without clients the bare word null goes into the SQL, so the order, invoice and title are
  // still inserted, with no customer.
  const std::string cliente = c.clients.empty() ? "null" : std::to_string(c.clients.front());

  // One load: its order, the NF-e in typing, the outgoing invoice and its title; the order's
  // item with the entry stock row of `origemEstoque` and two lots of `lote`.
  auto carga = [&](const std::string& descricao, const std::string& estoque, const std::string& lote, int numero) {
    const std::string romaneio = std::to_string(chave(c, "tavro_ven.romaneio", "sequencial_romaneio"));
    exec(c, "insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao) values (" +
            romaneio + ", " + k + ", trunc(:hoje), '" + descricao + "')");
    // The same numero becomes the order number, the number of both invoice rows and the start of
    // the title number, so one value follows a load through the tables.
    const std::string pedido = std::to_string(chave(c, "tavro_ven.pedido", "sequencial_pedido"));
    exec(c, "insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, codigo_cliente, data_pedido, "
            "data_emissao, sequencial_romaneio) values (" + pedido + ", " + k + ", " + std::to_string(numero) + ", " +
            cliente + ", to_date('14/12/2026', 'dd/mm/yyyy'), to_date('15/12/2026 08:30:00', 'dd/mm/yyyy hh24:mi:ss'), " +
            romaneio + ")");
    // The entry row takes its product from `estoque` while the lots below take theirs from `lote`;
    // that difference is the whole point of the first load.
    const std::string cc = std::to_string(chave(c, "tavro_ven.conta_corrente_produto", "seq_conta_corrente"));
    exec(c, "insert into tavro_ven.conta_corrente_produto (seq_conta_corrente, sequencial_produto, codigo_almoxarifado, "
            "quantidade, peso) values (" + cc + ", " + estoque + ", 3, 2, 400)");
    // The item names no product of its own. Its product is known only through the entry stock row
    // and the lots.
    const std::string item = std::to_string(chave(c, "tavro_ven.item_pedido", "sequencial_item_pedido"));
    exec(c, "insert into tavro_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, id_conta_estoque, "
            "seq_conta_corrente_entrada) values (" + item + ", " + pedido + ", " + conta + ", " + cc + ")");
    // Kept as text so the decimals reach the SQL unchanged. Together they make 199.75, within the
    // entry row's 400.
    const char* pesos[2] = {"101.25", "98.5"};
    // The lot key is read again on each pass, after the previous insert, so the two lots get
    // consecutive numbers.
    for (const char* peso : pesos)
      exec(c, "insert into tavro_ven.item_pedido_lote (id_item_pedido_lote, sequencial_item_pedido, sequencial_produto, "
              "codigo_almoxarifado, peso) values (" + std::to_string(chave(c, "tavro_ven.item_pedido_lote", "id_item_pedido_lote")) +
              ", " + item + ", " + lote + ", 3, " + peso + ")");
    const std::string nf = std::to_string(chave(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal"));
    exec(c, "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
            "numero_documento, situacao, forma_emissao, sequencial_romaneio, sequencial_pedido, nome_dest, valor_total, "
            "data_emissao) values (" + nf + ", " + k + ", 1, 'NFe', '1', " + std::to_string(numero) + ", 'D', 1, " + romaneio +
            ", " + pedido + ", 'FRIGORIFICO CLIENTE', 2400, :hoje)");
    // Joins the order to the NF-e; its key is needed again for the title's link.
    const std::string ns = std::to_string(chave(c, "tavro_mat.nota_saida", "sequencial_nota_saida"));
    exec(c, "insert into tavro_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, sequencial_pedido, "
            "id_nota_fiscal, codigo_cliente, situacao) values (" + ns + ", " + k + ", " + std::to_string(numero) + ", " +
            pedido + ", " + nf + ", " + cliente + ", 'I')");
    // Numbered like 7701/1, for the same 2400 as the NF-e.
    const std::string titulo = std::to_string(chave(c, "tavro_fin.titulo_receber", "sequencial_titulo_receber"));
    exec(c, "insert into tavro_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, numero_titulo, codigo_cliente, "
            "valor) values (" + titulo + ", " + k + ", '" + std::to_string(numero) + "/1', " + cliente + ", 2400)");
    exec(c, "insert into tavro_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida, "
            "sequencial_pedido) values (" + titulo + ", " + ns + ", " + pedido + ")");
  };
  // The third argument is the lots' product and the second the entry stock's; swapping them would
  // reverse the reclassification.
  carga("Carga desossa: traseiro sobre carcaça", produto[1], produto[0], 7701);
  carga("Carga desossa: lotes do próprio produto", produto[1], produto[1], 7702);
}

}  // namespace suite::database::demo
