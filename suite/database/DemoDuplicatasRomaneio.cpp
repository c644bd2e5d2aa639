// Demo rows of "Documentos" on a shipping list of company 1 (appended after every area): the
// list "Carga com duplicatas" with NF-e 9761, charged by card ("CA", printed as duplicates), and
// NF-e 9762, charged by slip, each with two receivable titles; its customer is an entity of its
// own; the titles are of the demo's homologated slip kind and account. Beside them the representatives the duplicate statement switches to: the customer's own
// on a commission of composition "R" (a marchant) and one on commission type 3. As shipped the
// orders have no representative and the list distributes nothing.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

// Inserts parent rows before the rows that refer to them: the list, the entity with its customer,
// commission kinds, representatives and charge kinds, and then per invoice the order, the fiscal
// document, the outgoing note and its titles. Ids are kept in local variables and passed down, so
// moving a block above the one that sets its id breaks the links.
void edocDocumentsDuplicates(Context& c) {
  // Without a company there is nothing to attach the rows to, and front() on an empty container is
  // undefined, so this test must stay first.
  if (c.companies.empty()) return;
  using sqlengine::Value;
  auto whole = [](int64_t v) { return Value::integer(v); };
  const int empresa = c.companies.front();
  // Passed as the last argument of each proxima call here, so these rows share one base number
  // across their tables.
  constexpr int64_t kPiso = 976001;
  const int64_t romaneio = proxima(c, "tavro_ven.romaneio", "sequencial_romaneio", kPiso);
  c.insert("tavro_ven.romaneio", {{"sequencial_romaneio", whole(romaneio)}, {"codigo_empresa", whole(empresa)},
                                  {"data_romaneio", Value::date(c.today)}, {"descricao", Value::text("Carga com duplicatas")},
                                  {"expedido", whole(1)}});
  const int64_t entidade = proxima(c, "tavro_ven.entidade", "id_entidade", kPiso);
  // Taken once and stored in both the entity and the customer, so that the two rows carry the same
  // tax number.
  const std::string cnpj = c.newCnpj();
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidade)}, {"nome", Value::text("Casa de Carnes Duplicata Ltda")},
                                  {"tipo_entidade", Value::text("J")}, {"cpf_cnpj", Value::text(cnpj)},
                                  {"uf", Value::text("SP")}});
  const int64_t cliente = proxima(c, "tavro_fin.cliente", "codigo_cliente", kPiso);
  // The customer points to the entity through id_entidade; the first representative below points
  // to the same entity, and that shared id is what makes it the customer's own.
  c.insert("tavro_fin.cliente", {{"codigo_cliente", whole(cliente)}, {"id_entidade", whole(entidade)},
                                 {"razao_social", Value::text("Casa de Carnes Duplicata Ltda")}, {"cgc", Value::text(cnpj)},
                                 {"uf", Value::text("SP")}});
  // The commission kinds: a marchant's (composition R) and type 3.
  const int64_t revenda = proxima(c, "tavro_fin.tipo_comissao", "id_tipo_comissao", kPiso);
  c.insert("tavro_fin.tipo_comissao", {{"id_tipo_comissao", whole(revenda)}, {"descricao", Value::text("MARCHANT")},
                                       {"composicao", Value::text("R")}});
  // This kind has a fixed id instead of one from proxima, so it is inserted only when the table
  // does not have it yet. An existing row 3 keeps its own description and composition.
  if (scalar(c, "select count(*) from tavro_fin.tipo_comissao where id_tipo_comissao = 3") == 0)
    c.insert("tavro_fin.tipo_comissao", {{"id_tipo_comissao", whole(3)}, {"descricao", Value::text("SEM TITULOS")},
                                         {"composicao", Value::text("P")}});
  const int64_t marchant = proxima(c, "tavro_fin.representante", "codigo_representante", kPiso);
  c.insert("tavro_fin.representante", {{"codigo_representante", whole(marchant)},
                                       {"razao_social", Value::text("Casa de Carnes Duplicata Ltda")},
                                       {"id_entidade", whole(entidade)}, {"id_tipo_comissao", whole(revenda)}});
  // The id is the previous one plus 1, without another proxima call, so that number must be free
  // as well. This row names no entity, which keeps it unrelated to the customer.
  c.insert("tavro_fin.representante", {{"codigo_representante", whole(marchant + 1)},
                                       {"razao_social", Value::text("Representante Sem Titulos")},
                                       {"id_tipo_comissao", whole(3)}});
  // The charge kinds.
  const int64_t especie = proxima(c, "tavro_fin.especie_cobranca", "id_especie_cobranca", kPiso);
  c.insert("tavro_fin.especie_cobranca", {{"id_especie_cobranca", whole(especie)}, {"descricao", Value::text("CARTAO DUPLICATA")},
                                          {"tipo", Value::text("CA")}});
  // It must keep the id directly after the card kind, because the loop below finds the charge kind
  // by adding its counter to the first id.
  c.insert("tavro_fin.especie_cobranca", {{"id_especie_cobranca", whole(especie + 1)}, {"descricao", Value::text("BOLETO DUPLICATA")},
                                          {"tipo", Value::text("CO")}});
  // The counter picks number and charge kind together: 0 gives 9761 with the card kind, 1 gives
  // 9762 with the slip kind. A third pass would need a third charge kind at especie + 2.
  for (int n = 0; n < 2; ++n) {
    const int numero = 9761 + n;
    const int64_t cobranca = especie + n;
    const int64_t pedido = proxima(c, "tavro_ven.pedido", "sequencial_pedido", kPiso);
    // The order is dated one day before its invoice and carries the list's id and the charge kind,
    // which the outgoing note below repeats.
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", whole(pedido)}, {"codigo_empresa", whole(empresa)},
                                  {"numero_pedido", whole(numero)}, {"codigo_cliente", whole(cliente)},
                                  {"data_pedido", Value::date(c.today - 1)}, {"situacao", Value::text("F")},
                                  {"sequencial_romaneio", whole(romaneio)}, {"id_especie_cobranca", whole(cobranca)}});
    // Both ids are obtained before either row is inserted, because the rows refer to each other:
    // the fiscal document stores the outgoing note's number in sequencial_nota, and the note
    // stores the document's id in id_nota_fiscal.
    const int64_t saida = proxima(c, "tavro_mat.nota_saida", "sequencial_nota_saida", kPiso);
    const int64_t nfe = nextval(c, "tavro_nfe.sq_nota_fiscal");
    // The access key is made from the same company, date, number and id as the row, so a change to
    // one of these must reach both places.
    c.insert("tavro_nfe.nota_fiscal",
             {{"id_nota_fiscal", whole(nfe)}, {"codigo_empresa", whole(empresa)}, {"tipo_documento", whole(1)},
              {"especie", Value::text("NFe")}, {"serie", Value::text("1")}, {"numero_documento", whole(numero)},
              {"chave_acesso", Value::text(accessKey(c, empresa, c.today, 1, numero, nfe))},
              {"data_emissao", Value::date(c.today)}, {"nome_dest", Value::text("Casa de Carnes Duplicata Ltda")},
              {"id_entidade_dest", whole(entidade)}, {"valor_total", Value::number(1200.0)}, {"situacao", Value::text("A")},
              {"forma_emissao", whole(1)}, {"emitente", whole(0)}, {"origem", Value::text("RO")},
              {"sequencial_romaneio", whole(romaneio)}, {"sequencial_pedido", whole(pedido)},
              {"sequencial_nota", whole(saida)}, {"versao_xml_nfe", Value::text("4.00")},
              {"usuario_criacao", Value::text("MSOUZA")}, {"data_criacao", Value::date(c.today)}});
    // The total repeats the 1200.00 of the fiscal document, and the two must stay equal.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)}, {"codigo_empresa", whole(empresa)},
                                      {"nota_saida", whole(numero)}, {"serie", Value::text("1")},
                                      {"data_emissao", Value::date(c.today)}, {"codigo_cliente", whole(cliente)},
                                      {"sequencial_pedido", whole(pedido)}, {"valor_total", Value::number(1200.0)},
                                      {"id_nota_fiscal", whole(nfe)}, {"id_especie_cobranca", whole(cobranca)},
                                      {"situacao", Value::text("I")}});
    // Two instalments of 600.00 add up to the note's 1200.00, so changing their count or value
    // means changing the total too. They fall due 30 and 60 days from today and are numbered like
    // 9761/1 and 9761/2.
    for (int parcela = 1; parcela <= 2; ++parcela) {
      const int64_t titulo = proxima(c, "tavro_fin.titulo_receber", "sequencial_titulo_receber", kPiso);
      // The title does not take the charge kind of its note: it points to kind 1 and account 1,
      // which are not inserted here and have to exist beforehand. Only the order and the note
      // carry the card or slip kind made above.
      c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(titulo)}, {"codigo_empresa", whole(empresa)},
                                            {"numero_titulo", Value::text(std::to_string(numero) + "/" + std::to_string(parcela))},
                                            {"codigo_cliente", whole(cliente)}, {"valor", Value::number(600.0)},
                                            {"data_emissao", Value::date(c.today)},
                                            {"data_vencimento", Value::date(c.today + 30 * parcela)},
                                            // The titles themselves are the demo's homologated slips.
                                            {"id_especie_cobranca", whole(1)}, {"sequencial_conta_corrente", whole(1)}});
      // The title row itself names neither note nor order; this row ties it to both, so each title
      // needs one.
      c.insert("tavro_fin.relacionamento_titulo_receber", {{"sequencial_titulo_receber", whole(titulo)},
                                                           {"sequencial_nota_saida", whole(saida)},
                                                           {"sequencial_pedido", whole(pedido)}});
    }
  }
}

}  // namespace suite::database::demo
