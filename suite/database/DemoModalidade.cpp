// Demo rows of the payment modalities: thirteen paying banks with their remittance and PagFor layout
// (Bradesco on "CNAB 240"), the first supplier's account, PIX key and savings account type,
// a title of 1000.00 with a stored row of 600.00, a rejected and a settled electronic payment,
// a title of a closed invoice with its row, and one whose supplier is paid into its entity's
// active account.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Runs top to bottom against one database: bank registry first, then the first supplier, then
// three titles with their rows, then the account fallback and one tax parameter. It needs one
// company and three suppliers in the context, as at() throws std::out_of_range when an index is
// missing. Title keys come from a sequence, while the rows below them use fixed ids (901 to 903),
// so those ids must be free when this is called.
void payablesModality(Context& c) {
  const struct {
    int codigo;
    const char* nome;
  } kBancos[] = {{1, "Banco do Brasil"}, {33, "Santander"}, {41, "Banrisul"},  {237, "Bradesco"}, {341, "Itaú"},
                 {356, "Banco Real"},    {399, "HSBC"},     {409, "Unibanco"}, {422, "Safra"},    {637, "Sofisa"},
                 {745, "Citibank"},      {748, "Sicredi"}};
  // Sicoob (756) stays out of the registry: the slip tests register it themselves.
  for (const auto& b : kBancos) {
    // The code goes into both the SQL and the paths without zero padding: bank 1 gets
    // '/pagfor/1/remessa' and bank 33 gets '/pagfor/33/remessa'.
    const std::string cod = std::to_string(b.codigo);
    // A bank that is already registered keeps its row and its name; only a code with a count of
    // zero is inserted. The update below then runs in both cases, so older rows get the layout and
    // the paths too.
    if (!scalar(c, "select count(*) from tavro_fin.banco where codigo_banco = " + cod))
      c.insert("tavro_fin.banco", {{"codigo_banco", Value::integer(b.codigo)}, {"nome", Value::text(b.nome)}});
    // Only 237 takes "CNAB 240"; each other code in the list takes "PAGFOR". The where clause
    // limits the change to this one bank.
    c.db.execute("update tavro_fin.banco set leiaute_pagfor = '" + std::string(b.codigo == 237 ? "CNAB 240" : "PAGFOR") +
                 "', remessa_pagamento_eletronico = '/pagfor/" + cod + "/remessa', retorno_pagamento_eletronico = '/pagfor/" +
                 cod + "/retorno' where codigo_banco = " + cod);
  }
  // The same supplier owns MOD-9001 and MOD-9002 below, so the account and key set here are the
  // registry data behind both titles.
  const int s1 = c.suppliers.at(0);
  c.db.execute("update tavro_mat.fornecedor set codigo_banco = 341, codigo_agencia = '1234', digito_agencia = '5', "
               "conta_corrente_fornecedor = '98765', digito_conta_corrente = '4', tipo_conta = '2', tipo_chave = '02', "
               "chave_pix = 'financeiro@fornecedor.com.br' where codigo_fornecedor = " + std::to_string(s1));
  // Changes a row that must already be there under id 1. If it is missing, the update matches
  // nothing and raises no error. Paying bank and supplier bank are both 341, in line with the
  // supplier's account set just above.
  c.db.execute("update tavro_fin.titulo_pagar_modalidade set codigo_banco_modalidade = 341, modalidade_pagamento = '01', "
               "descricao_modalidade = 'CRÉDITO EM CONTA CORRENTE NO ITAÚ', codigo_banco_fornecedor = 341 "
               "where id_titulo_pagar_modalidade = 1");

  // The key is drawn before the insert because the modality rows and the electronic payment items
  // further down must carry the same number.
  const int64_t key = scalar(c, "select tavro_fin.sq_titulo_pagar.nextval from dual");
  const int e1 = c.companies.at(0);
  // The title is worth 1000 and the two rows below take 600 and 150, so 250 of it stays without a
  // row. Keep that sum in mind when changing an amount. Dates are relative to the context's today,
  // so the title falls due 30 days ahead whenever the data is built.
  c.insert("tavro_fin.titulo_pagar", {{"sequencial_titulo_pagar", Value::integer(key)},
                                      {"codigo_empresa", Value::integer(e1)},
                                      {"codigo_empresa_local", Value::integer(e1)},
                                      {"codigo_fornecedor", Value::integer(s1)},
                                      {"numero_titulo", Value::text("MOD-9001")},
                                      {"numero_titulo_banco", Value::text(".")},
                                      {"sequencial_especie_titulo", Value::integer(2)},
                                      {"origem", Value::text("D")},
                                      {"situacao_aprovacao", Value::text("N")},
                                      {"data_emissao", Value::date(c.today - 3)},
                                      {"data_criacao", Value::date(c.today - 3)},
                                      {"data_vencimento", Value::date(c.today + 30)},
                                      {"data_vencimento_original", Value::date(c.today + 30)},
                                      {"valor", Value::number(1000)},
                                      {"codigo_indice", Value::integer(1)},
                                      {"tipo_desconto", Value::text("P")},
                                      {"modalidade_pagamento", Value::text("00")},
                                      {"usuario_criacao", Value::text("TAVRO")}});
  // Each entry yields two records, a modality row and its electronic payment item; retorno goes to
  // the item, the other fields to the row.
  const struct {
    int id, banco;
    const char* modalidade;
    const char* descricao;
    double valor;
    const char* retorno;
  } kLinhas[] = {{901, 237, "01", "Crédito Conta Corrente", 600.00, "O"},
                 {902, 33, "03", "Transferências para outros bancos (DOC, TED CIP e TED STR)", 150.00, "R"}};
  // Counts up in step with the row ids, so item 901 belongs to row 901 and item 902 to row 902.
  // The link itself is the id_titulo_pagar_modalidade column, not the equal numbers.
  int item = 901;
  for (const auto& l : kLinhas) {
    c.insert("tavro_fin.titulo_pagar_modalidade",
             {{"id_titulo_pagar_modalidade", Value::integer(l.id)}, {"sequencial_titulo_pagar", Value::integer(key)},
              {"codigo_banco_modalidade", Value::integer(l.banco)}, {"modalidade_pagamento", Value::text(l.modalidade)},
              {"descricao_modalidade", Value::text(l.descricao)}, {"valor", Value::number(l.valor)},
              {"codigo_indice", Value::integer(1)}, {"tipo_conta", Value::text("1")}});
    // Inserted after its modality row, since it refers to that row by id as well as to the title.
    c.insert("tavro_fin.item_pagamento_eletronico",
             {{"id_item_pagamento_eletronico", Value::integer(item++)}, {"sequencial_titulo_pagar", Value::integer(key)},
              {"retorno", Value::text(l.retorno)}, {"id_titulo_pagar_modalidade", Value::integer(l.id)}});
  }
  // A title of a closed invoice, whose rows are only looked at.
  const int64_t fechada = scalar(
      c, "select min(n.sequencial_nota_entrada) from tavro_mat.nota_entrada n where n.situacao = 'F' and not exists "
         "(select 1 from tavro_fin.titulo_pagar t where t.sequencial_nota_entrada = n.sequencial_nota_entrada) and "
         "(n.origem <> 'M' or not exists (select 1 from tavro_mat.item_entrada i "
         "where i.sequencial_nota_entrada = n.sequencial_nota_entrada))");
  // Taken after the invoice was chosen. The choice skips invoices that already have a title, so
  // once MOD-9002 is stored the same query would no longer return that invoice.
  const int64_t key2 = scalar(c, "select tavro_fin.sq_titulo_pagar.nextval from dual");
  // A title of a supplier without bank data in its registry: its rows take its entity's active account.
  const int s3 = c.suppliers.at(2);
  // No modality row is inserted here for this key, unlike the other two titles.
  const int64_t key3 = scalar(c, "select tavro_fin.sq_titulo_pagar.nextval from dual");
  // Both tuples must have the same type for the braced list to compile, hence int64_t(0) and not a
  // plain 0. Zero marks a title without an invoice.
  for (const auto& [chave, fornecedor, numero, nota] :
       {std::tuple{key2, s1, "MOD-9002", fechada}, std::tuple{key3, s3, "MOD-9003", int64_t(0)}}) {
    // The invoice number drives two columns together: a nonzero one gives origem "M" and the link,
    // zero gives "D" and a null link. MOD-9003 takes the second path, and so would MOD-9002 if the
    // lookup yielded 0.
    c.insert("tavro_fin.titulo_pagar", {{"sequencial_titulo_pagar", Value::integer(chave)},
                                        {"codigo_empresa", Value::integer(e1)},
                                        {"codigo_empresa_local", Value::integer(e1)},
                                        {"codigo_fornecedor", Value::integer(fornecedor)},
                                        {"numero_titulo", Value::text(numero)},
                                        {"numero_titulo_banco", Value::text(".")},
                                        {"sequencial_especie_titulo", Value::integer(2)},
                                        {"origem", Value::text(nota ? "M" : "D")},
                                        {"sequencial_nota_entrada", nota ? Value::integer(nota) : Value::null()},
                                        {"situacao_aprovacao", Value::text("N")},
                                        {"data_emissao", Value::date(c.today - 2)},
                                        {"data_criacao", Value::date(c.today - 2)},
                                        {"data_vencimento", Value::date(c.today + 20)},
                                        {"data_vencimento_original", Value::date(c.today + 20)},
                                        {"valor", Value::number(500)},
                                        {"codigo_indice", Value::integer(1)},
                                        {"tipo_desconto", Value::text("P")},
                                        {"modalidade_pagamento", Value::text("00")},
                                        {"usuario_criacao", Value::text("TAVRO")}});
  }
  // The row carries the full 500 of MOD-9002, so nothing of that title is left to distribute. It
  // gets no electronic payment item, unlike rows 901 and 902.
  c.insert("tavro_fin.titulo_pagar_modalidade",
           {{"id_titulo_pagar_modalidade", Value::integer(903)}, {"sequencial_titulo_pagar", Value::integer(key2)},
            {"codigo_banco_modalidade", Value::integer(341)}, {"modalidade_pagamento", Value::text("01")},
            {"descricao_modalidade", Value::text("CRÉDITO EM CONTA CORRENTE NO ITAÚ")}, {"valor", Value::number(500)},
            {"codigo_indice", Value::integer(1)}, {"tipo_conta", Value::text("1")}});
  // Clears whatever bank data the supplier had before, because the entity's account is meant to
  // matter only when the registry holds none. The PIX columns are left as they were.
  c.db.execute("update tavro_mat.fornecedor set codigo_banco = null, codigo_agencia = null, digito_agencia = null, "
               "conta_corrente_fornecedor = null, digito_conta_corrente = null where codigo_fornecedor = " +
               std::to_string(s3));
  // The accounts hang on the entity, not on the supplier code, so the entity id has to be looked
  // up first. It is used below both as owner and as favoured party.
  const int64_t entidade = scalar(c, "select id_entidade from tavro_mat.fornecedor where codigo_fornecedor = " + std::to_string(s3));
  // nvl covers an empty table, where max is null and the first id becomes 1. With a highest id of
  // 7 the inactive account gets 8 and the active one 9. The active account is at bank 756, which
  // the list above leaves out, so its code has no bank row from this function.
  const int64_t proxima = scalar(c, "select nvl(max(id_conta_corrente_entidade), 0) + 1 from tavro_fin.conta_corrente_entidade");
  // An inactive account first: only the active one is a fallback.
  for (const auto& [id, banco, ativa] : {std::tuple{proxima, 1, 0}, std::tuple{proxima + 1, 756, 1}})
    c.insert("tavro_fin.conta_corrente_entidade", {{"id_conta_corrente_entidade", Value::integer(id)},
                                                    {"id_entidade", Value::integer(entidade)},
                                                    {"id_entidade_favorecido", Value::integer(entidade)},
                                                    {"tipo_pessoa", Value::text("J")},
                                                    {"tipo_pessoa_favorecido", Value::text("J")},
                                                    {"codigo_banco", Value::integer(banco)},
                                                    {"agencia", Value::text(ativa ? "3041" : "0001")},
                                                    {"digito_agencia", Value::text("2")},
                                                    {"conta", Value::text(ativa ? "778812" : "1")},
                                                    {"digito_conta", Value::text("9")},
                                                    {"ativa", Value::integer(ativa)}});
  // Written with the fixed id 1 and without the existence check used for the banks, so the table
  // must not hold that id yet.
  c.insert("tavro_rh.parametro_pagamento_inss", {{"id_parametro_pagamento_inss", Value::integer(1)},
                                                 {"codigo", Value::text("2100")},
                                                 {"descricao", Value::text("Empresas em geral - CNPJ")}});
}

}  // namespace suite::database::demo
