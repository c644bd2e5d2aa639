// Demo rows of the bank pages whose lists come from the database and of the Itaú and Bradesco
// CNAB 240 pages: a supplier with a PIX key and no account, one with an account and no key, and a
// title of 700.00 with one stored row per page (PIX key, PIX QR code, DOC, TED, slip); a title
// with a favoured party paid by a Sicoob credit to the favoured account, and an HSBC
// administrative credit; a title without a favoured party credited by Santander and by Banco Real
// ("01") to the supplier's account at the paying bank itself.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Prepares two suppliers with opposite registry data, then builds four titles through one local
// helper and hangs fixed-id modality rows on them from two tables. The first table varies the
// payment form under a single title; the second varies the paying bank and the account credited.
void payablesModalityBanks(Context& c) {
  // Indexes 3 and 4 are read next, so five suppliers are the minimum. With fewer, the function
  // leaves before its first write and no partial set of rows remains.
  if (c.suppliers.size() < 5) return;
  const int comChave = c.suppliers.at(3), comConta = c.suppliers.at(4);
  // Every account column is emptied so that the PIX key is the only way left to pay this supplier.
  // Row 9101 repeats the same key and key type.
  c.db.execute("update tavro_mat.fornecedor set codigo_banco = null, codigo_agencia = null, digito_agencia = null, "
               "conta_corrente_fornecedor = null, digito_conta_corrente = null, tipo_chave = '04', "
               "chave_pix = '7D9F0335-8DCC-4054-9BF9-0DBD61D36906' where codigo_fornecedor = " +
               std::to_string(comChave));
  // The mirror case: a full account, with the key columns set to null in case earlier data filled
  // them. The account rows of the first table repeat these values, as numbers where the column is
  // numeric: '0812' here is 812 there.
  c.db.execute("update tavro_mat.fornecedor set codigo_banco = 748, codigo_agencia = '0812', digito_agencia = '1', "
               "conta_corrente_fornecedor = '55231', digito_conta_corrente = '7', tipo_conta = '1', tipo_chave = null, "
               "chave_pix = null where codigo_fornecedor = " + std::to_string(comConta));

  const int e1 = c.companies.at(0);
  // Draws a key, stores a title under it and returns the key for the rows that follow. Only
  // supplier, number and amount vary; the rest is shared by all four titles, so a change here
  // reaches each of them.
  const auto titulo = [&](int fornecedor, const char* numero, double valor) {
    const int64_t chave = scalar(c, "select tavro_fin.sq_titulo_pagar.nextval from dual");
    c.insert("tavro_fin.titulo_pagar", {{"sequencial_titulo_pagar", Value::integer(chave)},
                                        {"codigo_empresa", Value::integer(e1)},
                                        {"codigo_empresa_local", Value::integer(e1)},
                                        {"codigo_fornecedor", Value::integer(fornecedor)},
                                        {"numero_titulo", Value::text(numero)},
                                        {"numero_titulo_banco", Value::text(".")},
                                        {"sequencial_especie_titulo", Value::integer(2)},
                                        {"origem", Value::text("D")},
                                        {"situacao_aprovacao", Value::text("N")},
                                        {"data_emissao", Value::date(c.today - 1)},
                                        {"data_criacao", Value::date(c.today - 1)},
                                        {"data_vencimento", Value::date(c.today + 10)},
                                        {"data_vencimento_original", Value::date(c.today + 10)},
                                        {"valor", Value::number(valor)},
                                        {"codigo_indice", Value::integer(1)},
                                        {"tipo_desconto", Value::text("P")},
                                        {"modalidade_pagamento", Value::text("00")},
                                        {"usuario_criacao", Value::text("TAVRO")}});
    return chave;
  };
  // The amount equals the sum of the rows below, seven at 100 each. Adding or removing a row in
  // the table means adjusting this 700.
  const int64_t key = titulo(comChave, "MOD-9010", 700);
  // Lets the table say nullptr for a column that a page does not use; it is stored as a database
  // null, not as empty text.
  const auto txt = [](const char* v) { return v ? Value::text(v) : Value::null(); };
  // One entry per bank page. The PIX entries fill the key columns or the QR code and end in 0; the
  // DOC and TED entries leave those null and end in a supplier bank.
  const struct {
    int id, banco;
    const char* modalidade;
    const char* descricao;
    const char* compensacao;
    const char* tipoChave;
    const char* chave;
    const char* qrcode;
    const char* finalidade;
    const char* tipoDocumento;
    int bancoFornecedor;  // 0: none (PIX rows)
  } kLinhas[] = {
      {9101, 41, "45", "Transferências via PIX", "009", "04", "7D9F0335-8DCC-4054-9BF9-0DBD61D36906", nullptr, nullptr,
       nullptr, 0},
      {9102, 341, "45", "PIX TRANSFERÊNCIA", nullptr, "02", "FINANCEIRO@FORNECEDOR.COM.BR", nullptr, "20", nullptr, 0},
      {9103, 237, "45", "Pix Transferência", nullptr, "01", "+5511987654321", nullptr, "01", nullptr, 0},
      {9104, 637, "47", "Pix QR-CODE", nullptr, nullptr, nullptr,
       "00020126580014br.gov.bcb.pix01367d9f0335-8dcc-4054-9bf9-0dbd61d369065204000053039865802BR5913FORNECEDOR "
       "DEMO6009SAO PAULO62070503***6304A1B2",
       "01", nullptr, 0},
      {9105, 756, "03", "DOC/TED", "700", nullptr, nullptr, nullptr, nullptr, nullptr, 748},
      {9106, 748, "43", "TED - Mesma Titularidade", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 748},
      {9107, 422, "TED", "TED - Transferência Eletrônica", "02", nullptr, nullptr, nullptr, nullptr, "OUT", 748},
  };
  for (const auto& l : kLinhas) {
    // This one flag switches all five account columns, so a row has either a complete account or
    // none.
    const bool conta = l.bancoFornecedor != 0;
    // The caller passes the constants 812 and 55231 for every row, and the flag decides whether
    // they are kept. Row 9101 has bank 0 and stores five nulls; row 9105 has bank 748 and stores
    // 748, 812, "1", 55231 and "7".
    const auto numero = [conta](int64_t v) { return conta ? Value::integer(v) : Value::null(); };
    const auto texto = [conta](const char* v) { return conta ? Value::text(v) : Value::null(); };
    // The account type is "01" even on PIX rows, as it does not depend on the account flag.
    c.insert("tavro_fin.titulo_pagar_modalidade",
             {{"id_titulo_pagar_modalidade", Value::integer(l.id)}, {"sequencial_titulo_pagar", Value::integer(key)},
              {"codigo_banco_modalidade", Value::integer(l.banco)},  {"modalidade_pagamento", Value::text(l.modalidade)},
              {"descricao_modalidade", Value::text(l.descricao)},    {"valor", Value::number(100)},
              {"codigo_indice", Value::integer(1)},                  {"codigo_compensacao", txt(l.compensacao)},
              {"tipo_chave", txt(l.tipoChave)},                      {"chave_pix", txt(l.chave)},
              {"pix_qrcode", txt(l.qrcode)},                         {"finalidade_doc", txt(l.finalidade)},
              {"tipo_documento", txt(l.tipoDocumento)},              {"tipo_conta", Value::text("01")},
              {"indicativo_forma_pagamento", Value::text("01")},     {"tipo_pessoa_favorecido", Value::text("J")},
              {"codigo_banco_fornecedor", numero(l.bancoFornecedor)}, {"codigo_agencia_fornecedor", numero(812)},
              {"digito_agencia_fornecedor", texto("1")},             {"conta_corrente_fornecedor", numero(55231)},
              {"digito_conta_fornecedor", texto("7")}});
  }

  // The second supplier as favoured party, paid through Sicoob into its account at Itaú.
  const int64_t favorecido = titulo(c.suppliers.at(0), "MOD-9011", 300);
  // The helper has no parameter for a favoured party, so the column is set afterwards by key. The
  // title still belongs to the first supplier; only the party to be paid changes.
  c.db.execute("update tavro_fin.titulo_pagar set codigo_favorecido = " + std::to_string(c.suppliers.at(1)) +
               " where sequencial_titulo_pagar = " + std::to_string(favorecido));
  // This title and the next stay with the first supplier and get no favoured party.
  const int64_t hsbc = titulo(c.suppliers.at(0), "MOD-9012", 400);
  // Its 500 is split evenly between rows 9131 and 9132, so one title shows two paying banks.
  const int64_t credito = titulo(c.suppliers.at(0), "MOD-9013", 500);
  // The entries hold generated title keys, so the table can only be built after the three titles
  // exist. Row 9111 is the one that crosses banks, paid by 756 into an account at 341; in the
  // other three the paying bank and the supplier bank are the same, for example 33 and 33 in row
  // 9131.
  const struct {
    int id;
    int64_t titulo;
    int banco;
    const char* modalidade;
    const char* descricao;
    double valor;
    int bancoFornecedor, agencia, conta;
  } kMais[] = {{9111, favorecido, 756, "01", "Crédito em Conta Corrente", 300, 341, 912, 45120},
               {9112, hsbc, 399, "02", "Crédito Administrativo", 400, 399, 1234, 98765},
               {9131, credito, 33, "01", "Crédito em Conta Corrente", 250, 33, 3310, 130045},
               {9132, credito, 356, "01", "Crédito em Conta Corrente", 250, 356, 5560, 560021}};
  // Every row here has an account, so the values are written directly, without the null helpers of
  // the first loop. The check digits "4" and "7" are the same for all four rows, while bank,
  // branch and account come from the table.
  for (const auto& l : kMais)
    c.insert("tavro_fin.titulo_pagar_modalidade",
             {{"id_titulo_pagar_modalidade", Value::integer(l.id)}, {"sequencial_titulo_pagar", Value::integer(l.titulo)},
              {"codigo_banco_modalidade", Value::integer(l.banco)}, {"modalidade_pagamento", Value::text(l.modalidade)},
              {"descricao_modalidade", Value::text(l.descricao)},   {"valor", Value::number(l.valor)},
              {"codigo_indice", Value::integer(1)},                 {"tipo_conta", Value::text("1")},
              {"finalidade_doc", Value::text("01")},               {"tipo_pessoa_favorecido", Value::text("J")},
              {"codigo_banco_fornecedor", Value::integer(l.bancoFornecedor)},
              {"codigo_agencia_fornecedor", Value::integer(l.agencia)},
              {"digito_agencia_fornecedor", Value::text("4")},
              {"conta_corrente_fornecedor", Value::integer(l.conta)},
              {"digito_conta_fornecedor", Value::text("7")}});
}

}  // namespace suite::database::demo
