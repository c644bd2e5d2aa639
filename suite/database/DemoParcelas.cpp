// Demo rows of installment generation: titles numbered 123-1 (invoice-linked, split 60 + 40),
// 123-1/3, 4711, NF-A and 555-1 (whose 555-3 already exists), and two titles of a species that
// requires the split, RAT-1 matching it to the cent and RTX-1 missing a cent.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// Builds payable titles whose numbers and cost splits give installment generation different
// starting points. One helper draws a key from the title sequence, inserts the title and returns
// the key; the other hangs cost rows on that key, so a title must exist before its costs. The
// public function adds species 5 first, looks for an invoice that no title refers to yet, then
// inserts the titles in turn. Species 2 and 3 are used by number here and are inserted by
// payables() in DemoPayables.cpp. An invoice argument of zero is stored as null.
int64_t installmentTitle(Context& c, int company, int64_t supplier, const char* number, int species, double value, int64_t invoice) {
  const int64_t key = scalar(c, "select tavro_fin.sq_titulo_pagar.nextval from dual");
  c.insert("tavro_fin.titulo_pagar", {{"sequencial_titulo_pagar", Value::integer(key)},
                                      {"codigo_empresa", Value::integer(company)},
                                      {"codigo_empresa_local", Value::integer(company)},
                                      {"codigo_fornecedor", Value::integer(supplier)},
                                      {"numero_titulo", Value::text(number)},
                                      {"numero_titulo_banco", Value::text(".")},
                                      {"sequencial_especie_titulo", Value::integer(species)},
                                      {"sequencial_nota_entrada", invoice ? Value::integer(invoice) : Value()},
                                      {"origem", Value::text("M")},
                                      {"situacao_aprovacao", Value::text("P")},
                                      {"data_emissao", Value::date(dateOf(2027, 1, 21))},
                                      {"data_criacao", Value::date(c.today - 5)},
                                      {"data_vencimento", Value::date(dateOf(2027, 1, 31))},
                                      {"data_vencimento_original", Value::date(dateOf(2027, 1, 31))},
                                      {"valor", Value::number(value)},
                                      {"codigo_indice", Value::integer(1)},
                                      {"tipo_desconto", Value::text("P")},
                                      {"modalidade_pagamento", Value::text("00")},
                                      {"usuario_criacao", Value::text("TAVRO")}});
  return key;
}

// Nothing here compares the rows with the title's value, so the amounts passed by the caller
// decide whether the split adds up. Object "10" applies unless another is named.
void cost(Context& c, int64_t title, const char* commitment, double value, const char* object = "10") {
  c.insert("tavro_fin.custo_titulo_pagar",
           {{"id_custo_titulo_pagar", Value::integer(scalar(c, "select tavro_fin.sq_custo_titulo_pagar.nextval from dual"))},
            {"sequencial_titulo_pagar", Value::integer(title)},
            {"codigo_empenho", Value::text(commitment)},
            {"codigo_objeto_custo", Value::text(object)},
            {"valor", Value::number(value)},
            {"origem", Value::text("M")}});
}
}  // namespace

void payablesInstallments(Context& c) {
  const int e1 = c.companies.at(0);
  const int64_t s1 = c.suppliers.at(0);
  // Titles of kind "RAT" must be split over costs to the cent.
  c.insert("tavro_fin.especie_titulo", {{"sequencial_especie_titulo", Value::integer(5)},
                                        {"codigo_especie", Value::text("RAT")},
                                        {"descricao", Value::text("Rateio obrigatório")},
                                        {"necessita_aprovacao", Value::integer(0)},
                                        {"obrigatorio_rateio_custo_pagar", Value::integer(1)}});
  // This is the one grant for species 5; the grants in payables() stop at species 3.
  c.insert("tavro_fin.especie_titulo_usuario", {{"id_especie_titulo", Value::integer(5)}, {"usuario", Value::text("MSOUZA")}});
  // The invoice of company 1 with the largest total and no title yet.
  const int64_t invoice = scalar(c, "select max(sequencial_nota_entrada) from tavro_mat.nota_entrada n where codigo_empresa = " +
                                        std::to_string(e1) + " and valor_total >= 1000 and codigo_fornecedor is not null and "
                                        "not exists (select 1 from tavro_fin.titulo_pagar t "
                                        "where t.sequencial_nota_entrada = n.sequencial_nota_entrada)");
  // Zero means no invoice qualified: the first supplier then stands in and the title is stored
  // without an invoice. Otherwise the supplier is read from the invoice, so that title and invoice
  // agree.
  const int64_t supplier =
      invoice ? scalar(c, "select codigo_fornecedor from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                              std::to_string(invoice))
              : s1;
  // The value is fixed at 100.00 although the invoice totals at least 1000, so the title covers
  // only part of it.
  const int64_t t123 = installmentTitle(c, e1, supplier, "123-1", 3, 100.00, invoice);
  // The two shares differ in commitment and in cost object, and 60.00 + 40.00 gives the title's
  // 100.00.
  cost(c, t123, "1", 60.00);
  cost(c, t123, "2", 40.00, "20");
  installmentTitle(c, e1, s1, "123-1/3", 2, 250.00, 0);
  installmentTitle(c, e1, s1, "4711", 2, 80.00, 0);
  installmentTitle(c, e1, s1, "NF-A", 2, 45.50, 0);
  installmentTitle(c, e1, s1, "555-1", 2, 10.00, 0);
  // Same company and supplier as 555-1, so number 3 of the series is taken while 2 is still free.
  installmentTitle(c, e1, s1, "555-3", 2, 10.00, 0);
  cost(c, installmentTitle(c, e1, s1, "RAT-1", 5, 100.00, 0), "1", 100.00);
  // 99.99 against 100.00 leaves 0.01 without a cost, which species 5 does not accept.
  cost(c, installmentTitle(c, e1, s1, "RTX-1", 5, 100.00, 0), "1", 99.99);
}

}  // namespace suite::database::demo
