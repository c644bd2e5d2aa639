// Demo rows of an advance's balance: A-3001 paid D-1003 in part and is being reimbursed by a
// receivable already partly received.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Ties together an advance of 5000, the 800 of it used on D-1003 and a reimbursement title of 1000
// with 400 received, leaving 600 of that title open. Titles A-3001 and D-1003, a commitment and a
// company must exist beforehand. Several ids are the fixed value 1, so it is meant for tables
// without such rows.
void payablesAdvances(Context& c) {
  const int64_t advance = scalar(c, "select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = 'A-3001'");
  const int64_t paid = scalar(c, "select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = 'D-1003'");
  const int64_t commitment = scalar(c, "select min(codigo_empenho) from tavro_ger.empenho");
  // A zero from any of the three lookups ends the work before the first insert, so no half of the
  // chain is left behind.
  if (!advance || !paid || !commitment) return;
  const int64_t cost = scalar(c, "select tavro_fin.sq_custo_titulo_pagar.nextval from dual");
  c.insert("tavro_fin.custo_titulo_pagar", {{"id_custo_titulo_pagar", whole(cost)}, {"sequencial_titulo_pagar", whole(advance)},
                                            {"codigo_empenho", Value::text(std::to_string(commitment))}, {"valor", num(5000)}});
  c.insert("tavro_fin.adiantamento_fornecedor", {{"id_adiantamento_fornecedor", whole(1)}, {"sequencial_titulo_pagar", whole(advance)},
                                                 {"valor_adiantamento", num(5000)}});
  // Here the advance acts as the means of payment: one column names the title being paid, the
  // other the advance title that pays it.
  c.insert("tavro_fin.pagamento_tit_com_adiantamento",
           {{"id_pagamento_tit_com_adiantamento", whole(1)}, {"sequencial_titulo_pagar", whole(paid)},
            {"sequencial_titulo_adiantamento", whole(advance)}, {"valor_pago", num(800)}, {"data", Value::date(c.today - 2)}});
  // The next free id is the highest plus one; nvl makes it 1 on an empty table.
  const int64_t receivable = scalar(c, "select nvl(max(sequencial_titulo_receber), 0) + 1 from tavro_fin.titulo_receber");
  c.insert("tavro_fin.titulo_receber", {{"sequencial_titulo_receber", whole(receivable)}, {"codigo_empresa", whole(c.companies.at(0))},
                                        {"numero_titulo", Value::text("RES-3001")}, {"valor", num(1000)},
                                        {"data_emissao", Value::date(c.today - 5)}, {"data_vencimento", Value::date(c.today + 25)}});
  const int64_t receipt = 93001;  // far from the ids the slip tests insert
  c.insert("tavro_fin.titulo_receber_recebimento", {{"id_recebimento", whole(receipt)}, {"sequencial_titulo_receber", whole(receivable)},
                                                    {"data_recebimento", Value::date(c.today - 1)}, {"valor", num(400)}});
  // Closes the chain from the advance to the receivable, using the id 1 given to the advance
  // above.
  c.insert("tavro_fin.adiantamento_resarcimento", {{"id_adiantamento_resarcimento", whole(1)}, {"id_adiantamento_fornecedor", whole(1)},
                                                   {"sequencial_titulo_receber", whole(receivable)}});
}

}  // namespace suite::database::demo
