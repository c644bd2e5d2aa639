// Demo rows of the payable detail: a title paid through every kind of settlement (bank
// payments in the national and two foreign currencies, invoice settlements with a return
// rebate and a receivable, a pending workflow settlement and a reversal), its cancelled
// electronic payment and settlement, two approval levels, a cheque request, the demo user's
// collection place, payroll and tax-entry titles, an approved forecast, an approved invoice
// title, a compensated title with a sales order, a conversion and a blocked and an inactive
// supplier.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// Adds the rows that a detailed view of a payable title draws on, most of them hung on one title,
// H-8101. A helper inserts a title with common defaults and returns its key; columns it does not
// cover are set by updates afterwards. The main function first adjusts company and supplier
// settings, then builds the settlements of H-8101, then extends titles found by number. Those come
// from payables(), which therefore has to run first; where a lookup yields zero, the guarded
// inserts that depend on it are skipped. Small literal keys tie the child rows to one another.
int64_t detailTitle(Context& c, int company, int supplier, const char* number, const char* origin, const char* approval,
              int due, double value, int index, int species = 2) {
  const int64_t key = scalar(c, "select tavro_fin.sq_titulo_pagar.nextval from dual");
  c.insert("tavro_fin.titulo_pagar", {{"sequencial_titulo_pagar", whole(key)},
                                      {"codigo_empresa", whole(company)},
                                      {"codigo_empresa_local", whole(company)},
                                      {"codigo_fornecedor", whole(supplier)},
                                      {"numero_titulo", txt(number)},
                                      {"numero_titulo_banco", txt(".")},
                                      {"sequencial_especie_titulo", whole(species)},
                                      {"origem", txt(origin)},
                                      {"situacao_aprovacao", txt(approval)},
                                      {"data_emissao", Value::date(c.today - 10)},
                                      {"data_criacao", Value::date(c.today - 10 + 0.4)},
                                      {"data_vencimento", Value::date(c.today + due)},
                                      {"data_vencimento_original", Value::date(c.today + due)},
                                      {"valor", num(value)},
                                      {"codigo_indice", whole(index)},
                                      {"tipo_desconto", txt("P")},
                                      {"modalidade_pagamento", txt("00")},
                                      {"usuario_criacao", txt("TAVRO")}});
  return key;
}
}  // namespace

// Literal keys such as 1, 2 and 3 are used without asking a sequence, so a second run on the same
// database would add the same keys again.
void payablesDetail(Context& c) {
  // Has no condition, so it applies to every configuration row. Currency 3, named here as the
  // second foreign one, is the currency of payment 910002 below.
  c.db.execute("update tavro.config_tavro set utiliza_academico = 1, moeda_estrangeira2 = 3");
  const int e1 = c.companies.at(0), e2 = c.companies.at(1 % c.companies.size());
  const int s1 = c.suppliers.at(0);
  // Company 1 asks for two approvals and a minimum of 5 days between issue and due date.
  c.db.execute("update tavro_fin.parametros set qtde_aprovacao_financeira = 2, dias_minimo_vencimento = 5, id_parametro = 1 "
               "where codigo_empresa = " + std::to_string(e1));
  // Hangs on id_parametro 1, which the preceding update gave to company 1. Commitment "99" thus
  // has a minimum of 3 days beside the company's 5.
  c.insert("tavro_fin.parametros_empenho", {{"id_parametro", whole(1)}, {"codigo_empenho", txt("99")},
                                            {"dias_minimo_vencimento", whole(3)}});
  // The demo user collects company 1's invoice titles at company 2.
  c.insert("tavro_fin.parametro_local_cobranca",
           {{"codigo_empresa", whole(e1)}, {"usuario", txt("TAVRO")}, {"codigo_empresa_local", whole(e2)}});

  // The last supplier is blocked, the third from last had its entity deactivated (no invoice of
  // the base installation is theirs).
  const int blocked = c.suppliers.back(), inactive = c.suppliers.at(c.suppliers.size() - 3);
  // The block began thirty days ago and gets no end date here. Picking the third supplier from the
  // end as well means that the list must hold at least three; with fewer, at() throws.
  c.insert("tavro_mat.bloqueio_fornecedor", {{"codigo_fornecedor", whole(blocked)}, {"data_inicio", Value::date(c.today - 30)},
                                             {"motivo", txt("Pendência de documentação")}});
  // The active flag sits on the entity, not on the supplier, so the update goes through the
  // supplier's id_entidade. A supplier sharing that entity would be affected too.
  c.db.execute("update tavro_ven.entidade set ativa = 0 where id_entidade = (select id_entidade from tavro_mat.fornecedor "
               "where codigo_fornecedor = " + std::to_string(inactive) + ")");

  // A title settled every way; bank movements on the first demo account.
  const int64_t account = scalar(c, "select min(sequencial_conta_corrente) from tavro_fin.conta_corrente");
  // The helper fills neither the liquidation date nor the paid value, and nothing below sets them
  // for this title. What was settled shows only in the child rows.
  const int64_t h = detailTitle(c, e1, s1, "H-8101", "D", "A", -15, 5000.00, 1);
  // The times follow the title's creation: created at 0.4 of the day (09:36), "V" at 0.6 (14:24)
  // and "A" at 0.7 (16:48), all ten days ago. Unlike the history rows of payables(), these carry
  // their own ids.
  c.insert("tavro_fin.titulo_pagar_aprovacao", {{"sequencial_titulo_pagar", whole(h)}, {"tipo", txt("V")},
                                                {"usuario", txt("HCOSTA")}, {"data", Value::date(c.today - 10 + 0.6)},
                                                {"id_titulo_pagar_aprovacao", whole(1)}});
  c.insert("tavro_fin.titulo_pagar_aprovacao", {{"sequencial_titulo_pagar", whole(h)}, {"tipo", txt("A")},
                                                {"usuario", txt("MSOUZA")}, {"data", Value::date(c.today - 10 + 0.7)},
                                                {"id_titulo_pagar_aprovacao", whole(2)}});
  // The first three movements back the payments below. The last two form the reversal, 910004
  // being the cheque reversed and 910005 the entry generated by it, and share document 1002.
  const struct {
    int movement;
    const char* species;
    const char* document;
    const char* situation;
  } kMovements[] = {{910001, "CH", "1001", "C"}, {910002, "TED", "77", "N"}, {910003, "DOC", "78", "N"},
                    {910004, "CH", "1002", "C"}, {910005, "EST", "1002", "N"}};
  for (const auto& m : kMovements)
    c.insert("tavro_fin.movimento_bancario", {{"sequencial_movimento_bancario", whole(m.movement)},
                                              {"sequencial_conta_corrente", account ? whole(account) : Value::null()},
                                              {"especie", txt(m.species)}, {"documento", txt(m.document)},
                                              {"situacao", txt(m.situation)}, {"data", Value::date(c.today - 9)}});
  // Its 800 equals the payment of movement 910002, which names this row as its modality. The
  // cancelled electronic payment refers to it as well, so the key must stay 1.
  c.insert("tavro_fin.titulo_pagar_modalidade", {{"id_titulo_pagar_modalidade", whole(1)}, {"sequencial_titulo_pagar", whole(h)},
                                                 {"codigo_banco", whole(1)}, {"modalidade_pagamento", txt("41")},
                                                 {"valor", num(800)}});
  // One payment for each currency: 2 at 5.12, 3 at 6.01 and 1 at a rate of 1. Only the first has
  // an addition and a discount, and only the second a modality; 0 is stored as null.
  const struct {
    int movement;
    double value, addition, discount, rate;
    int currency, modality;
  } kPayments[] = {{910001, 1000.00, 10.00, 5.00, 5.12, 2, 0}, {910002, 800.00, 0, 0, 6.01, 3, 1}, {910003, 500.00, 0, 0, 1, 1, 0}};
  // Lowered after each use, so the three payments fall nine, eight and seven days ago in the order
  // of the table.
  int day = 9;
  for (const auto& p : kPayments)
    c.insert("tavro_fin.pagamento_titulo", {{"sequencial_movimento_bancario", whole(p.movement)},
                                            {"sequencial_titulo_pagar", whole(h)},
                                            {"data_pagamento", Value::date(c.today - day--)},
                                            {"valor_pago", num(p.value)},
                                            {"acrescimo1", num(p.addition)},
                                            {"desconto1", num(p.discount)},
                                            {"moeda_pagamento", whole(p.currency)},
                                            {"valor_cotacao", num(p.rate)},
                                            {"id_titulo_pagar_modalidade", p.modality ? whole(p.modality) : Value::null()},
                                            {"codigo_tipo_baixa", whole(1)},
                                            {"usuario", txt("TAVRO")},
                                            {"data_criacao", Value::date(c.today - 9 + 0.5)}});
  // Return note 1 is linked to a settlement further down, once that settlement exists.
  c.insert("tavro_mat.nota_devolucao", {{"id_nota_devolucao", whole(1)}, {"numero_nota", txt("555")}});
  // The two settlements differ in origin, LTP and LTR. Both use settlement type 2, whose own row
  // is inserted later in this function.
  const struct {
    int id;
    double value;
    const char* origin;
  } kSettlements[] = {{1, 700.00, "LTP"}, {2, 300.00, "LTR"}};
  for (const auto& s : kSettlements)
    c.insert("tavro_fin.pagamento_fatura", {{"id_pagamento_fatura", whole(s.id)}, {"sequencial_titulo_pagar", whole(h)},
                                            {"data", Value::date(c.today - 6)}, {"codigo_tipo_baixa", whole(2)},
                                            {"valor", num(s.value)}, {"origem_lancamento", txt(s.origin)},
                                            {"usuario", txt("MSOUZA")}, {"data_criacao", Value::date(c.today - 6 + 0.5)}});
  // Ties the return note to settlement 1, the 700.00 one. Settlement 2 gets no such row, so a
  // reader can tell a rebate from an ordinary settlement.
  c.insert("tavro_mat.nota_devolucao_abatimento", {{"id_pagamento_fatura", whole(1)}, {"id_nota_devolucao", whole(1)}});
  // Still in state "P", and kept in a separate workflow table, so its 250.00 is not among the
  // settlements of pagamento_fatura above.
  c.insert("tavro_ger.pagamento_fatura_wf", {{"id_pagamento_fatura_wf", whole(1)}, {"sequencial_titulo_pagar", whole(h)},
                                             {"situacao", txt("P")}, {"data", Value::date(c.today - 2)},
                                             {"codigo_tipo_baixa", whole(2)}, {"valor", num(250.00)},
                                             {"usuario", txt("JOLIVEIRA")}, {"data_criacao", Value::date(c.today - 2 + 0.5)}});
  // The same title with another state, and without a settlement type or a creation date. A query
  // for pending rows should return the 250.00 and not this 99.00.
  c.insert("tavro_ger.pagamento_fatura_wf", {{"id_pagamento_fatura_wf", whole(2)}, {"sequencial_titulo_pagar", whole(h)},
                                             {"situacao", txt("A")}, {"data", Value::date(c.today - 3)},
                                             {"valor", num(99.00)}, {"usuario", txt("JOLIVEIRA")}});
  // Joins the two movements of document 1002. Neither of them has a payment row in this function,
  // so the 400.00 appears only as a reversal.
  c.insert("tavro_fin.estorno_pagamento_titulo", {{"id_estorno", whole(1)}, {"sequencial_titulo_pagar", whole(h)},
                                                  {"id_movimento_estornado", whole(910004)},
                                                  {"id_movimento_gerado", whole(910005)},
                                                  {"data", Value::date(c.today - 5)}, {"valor", num(400.00)},
                                                  {"moeda", whole(1)}, {"usuario", txt("TAVRO")},
                                                  {"data_criacao", Value::date(c.today - 5 + 0.5)}});
  // The cancellation below refers to key 1, while 4455 is the payment's separate number.
  c.insert("tavro_fin.pagamento_eletronico", {{"id_pagamento_eletronico", whole(1)}, {"numero_pagamento", whole(4455)}});
  // The settlement date is filled with 1899-12-30 instead of null, so a test for null alone treats
  // this row as having a date.
  c.insert("tavro_fin.historico_cancelamento_pagfor",
           {{"id_historico", whole(1)}, {"sequencial_titulo_pagar", whole(h)}, {"id_pagamento_eletronico", whole(1)},
            {"id_titulo_pagar_modalidade", whole(1)}, {"data_cancelamento", Value::date(c.today - 4 + 0.4)},
            {"usuario", txt("TAVRO")}, {"retorno", txt("R")}, {"data_baixa", Value::date(dateOf(1899, 12, 30))}});
  // The document is identified by type and key together: "P" with the key of H-8101. Value and day
  // match the reversal above, 400.00 five days ago.
  c.insert("tavro_fin.historico_cancelamento_liquida",
           {{"id_historico", whole(1)}, {"tipo", txt("P")}, {"id_documento", whole(h)},
            {"data_criacao", Value::date(c.today - 5 + 0.6)}, {"data", Value::date(c.today - 5)},
            {"usuario", txt("TAVRO")}, {"valor", num(400.00)}});

  // A cheque already requested, a tax entry's title, an approved forecast, a title due in
  // two days (under company 1's minimum) and one compensated against a receivable.
  const int64_t cheque = detailTitle(c, e1, s1, "CH-8201", "D", "N", 20, 650.00, 1);
  // The helper has no parameter for the cheque request, hence the update once the key is known.
  c.db.execute("update tavro_fin.titulo_pagar set pedido_cheque = 1 where sequencial_titulo_pagar = " + std::to_string(cheque));
  const int64_t tax = detailTitle(c, e1, s1, "TE-8301", "D", "N", 25, 1234.56, 1);
  // With no tax entry in the database the minimum is null and key 1 is used instead, so the title
  // carries a reference either way.
  const int64_t taxEntry = scalar(c, "select nvl(min(sequencial_tributacao_entrada), 1) from tavro_mat.tributacao_entrada");
  c.db.execute("update tavro_fin.titulo_pagar set sequencial_tributacao_entrada = " + std::to_string(taxEntry) +
               " where sequencial_titulo_pagar = " + std::to_string(tax));
  // The returned key is dropped because no further row is attached; the title is approved by its
  // state alone, without history rows.
  detailTitle(c, e1, s1, "P-4002", "P", "A", 40, 900.00, 1);
  const int64_t soon = detailTitle(c, e1, s1, "D-8501", "D", "N", 2, 150.00, 1);
  // The helper dates the issue ten days back, which leaves twelve days to the due date and
  // satisfies the minimum of 5. Moving the issue to the current day cuts the gap to two days,
  // below company 1's 5 and also below the 3 of commitment "99". This relies on the context's
  // today being the database's current day.
  c.db.execute("update tavro_fin.titulo_pagar set data_emissao = trunc(sysdate) where sequencial_titulo_pagar = " +
               std::to_string(soon));
  // Types 1 and 2 are already in use by number, 1 in the bank payments and 2 in the invoice
  // settlements above, so these codes cannot be changed alone.
  c.insert("tavro_fin.tipo_baixa", {{"codigo_tipo_baixa", whole(1)}, {"descricao", txt("Pagamento")}, {"tipo", txt("PG")}});
  c.insert("tavro_fin.tipo_baixa", {{"codigo_tipo_baixa", whole(2)}, {"descricao", txt("Compensação")}, {"tipo", txt("CD")}});
  const int64_t export_ = scalar(c, "select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = 'EX-8001'");
  // Zero means that payables() has not inserted EX-8001; the whole compensation is then left out
  // rather than tied to a missing title.
  if (export_) {
    // EX-8001's supplier is also a client: 500 of it went against the receipt of the client's
    // invoice of sales order 502, liquidated in dollars.
    c.insert("tavro_fin.transacao_titulo_pagar",
             {{"id_transacao", whole(1)}, {"sequencial_titulo_pagar", whole(export_)}, {"valor", num(500)}});
    // Read from the title instead of assuming the first supplier, so the client is the same party
    // even if the title table changes.
    const int64_t cliente = scalar(c, "select codigo_fornecedor from tavro_fin.titulo_pagar where sequencial_titulo_pagar = " +
                                          std::to_string(export_));
    // Client and supplier share the same code. The not exists condition keeps an existing client
    // as it is and avoids a second row for it.
    c.db.execute("insert into tavro_fin.cliente (codigo_cliente, razao_social, cgc, situacao) "
                 "select f.codigo_fornecedor, f.razao_social, f.cgc, 'A' from tavro_mat.fornecedor f "
                 "where f.codigo_fornecedor = " + std::to_string(cliente) +
                 " and not exists (select 1 from tavro_fin.cliente k where k.codigo_cliente = f.codigo_fornecedor)");
    // Order 502 and index 2 are also those of EX-8001, so both sides of the compensation agree.
    // The 500 is part of the title's 2500.00 and leaves 2000.00.
    c.insert("tavro_fin.recebimento_fatura",
             {{"id_recebimento_fatura", whole(1)}, {"codigo_empresa", whole(e1)}, {"codigo_cliente", whole(cliente)},
              {"numero_fatura", txt("FX-2026/001")}, {"id_ordem_venda", whole(502)}, {"codigo_indice", whole(2)},
              {"valor", num(500)}, {"data_recebimento", Value::date(c.today - 3)}});
    // The bridge between the two sides: receipt 1 on one end, transaction 1, which holds the
    // payable title, on the other. The amount has to be the same 500 in all of these rows.
    c.insert("tavro_fin.transacao_receber_pagar", {{"id_transacao_receber_pagar", whole(1)},
                                                   {"id_recebimento_fatura", whole(1)}, {"id_transacao", whole(1)},
                                                   {"valor", num(500)}});
    c.insert("tavro_fin.transacao_tipo_baixa", {{"id_transacao", whole(1)}, {"codigo_tipo_baixa", whole(2)}, {"valor", num(500)}});
    // The liquidation stores its own quote of 5.1. The latest quote of index 2 up to that day is
    // 5.20, so taking the quote from the table instead gives a different figure.
    c.insert("tavro_fin.transacao_liquidacao", {{"id_transacao", whole(1)}, {"data_liquidacao", Value::date(c.today - 3)},
                                                {"codigo_indice", whole(2)}, {"cotacao", num(5.1)}, {"valor", num(500)}});
  }
  // The receipt: bank settlements are payments; D-1004 was paid once from the first account,
  // T-2001 is paid two ways; the installation prints the layout that asks for the date.
  c.insert("tavro_fin.tipo_baixa", {{"codigo_tipo_baixa", whole(3)}, {"descricao", txt("Baixa Bancária")}, {"tipo", txt("B")},
                                    {"pagar", whole(1)}});
  // Needs the modality row of H-8101 inserted above, which was created without a description.
  c.db.execute("update tavro_fin.titulo_pagar_modalidade set descricao_modalidade = 'TED' where id_titulo_pagar_modalidade = 1");
  const int64_t paid = scalar(c, "select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = 'D-1004'");
  // payables() numbers its payments by a counter, so the movement is looked up through the title
  // instead of being written as a literal. The minimum settles on one row if there are several.
  const int64_t paidMovement =
      scalar(c, "select min(sequencial_movimento_bancario) from tavro_fin.pagamento_titulo where sequencial_titulo_pagar = " +
                    std::to_string(paid));
  if (paidMovement) {
    // Supplies the movement row that the payment of D-1004 refers to. Its date, five days ago, is
    // the title's liquidation day in payables().
    c.insert("tavro_fin.movimento_bancario", {{"sequencial_movimento_bancario", whole(paidMovement)},
                                              {"sequencial_conta_corrente", account ? whole(account) : Value::null()},
                                              {"especie", txt("TED")}, {"documento", txt("5521")},
                                              {"situacao", txt("C")}, {"data", Value::date(c.today - 5)}});
    // payables() leaves the settlement type of the payment row empty. Type 3 marks it as a bank
    // settlement, while the title itself keeps type 1.
    c.db.execute("update tavro_fin.pagamento_titulo set codigo_tipo_baixa = 3 where sequencial_movimento_bancario = " +
                 std::to_string(paidMovement));
  }
  const int64_t twoWays = scalar(c, "select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = 'T-2001'");
  // Ids continue after 1, which belongs to H-8101. Each of the two gets 6000, and together they
  // make up the 12000.00 of T-2001.
  const struct {
    int id;
    const char* modality;
    const char* description;
  } kModalities[] = {{2, "01", "CREDITO EM CONTA"}, {3, "31", "BOLETO"}};
  // The check sits inside the loop, so without T-2001 neither modality is inserted.
  for (const auto& m : kModalities)
    if (twoWays)
      c.insert("tavro_fin.titulo_pagar_modalidade", {{"id_titulo_pagar_modalidade", whole(m.id)},
                                                     {"sequencial_titulo_pagar", whole(twoWays)}, {"codigo_banco", whole(1)},
                                                     {"modalidade_pagamento", txt(m.modality)},
                                                     {"descricao_modalidade", txt(m.description)}, {"valor", num(6000)}});
  c.db.execute("update tavro.config_tavro set imprime_recibo_pagar = 'LAYOUT_C'");
  // A forecast brought in by the old integration.
  c.db.execute("update tavro_fin.titulo_pagar set data_integracao = data_emissao, numero_recno_dataflex = 4242 "
               "where numero_titulo = 'P-4001'");
  // The conversion that made O-6001's destination.
  const int64_t from = scalar(c, "select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = 'D-1004'");
  const int64_t to = scalar(c, "select sequencial_titulo_pagar from tavro_fin.titulo_pagar where numero_titulo = 'O-6001'");
  // Both ends must exist, since a conversion with a zero key would point at no title. D-1004 is
  // the origin and O-6001 the destination.
  if (from && to)
    c.insert("tavro_fin.item_conversao_pagar", {{"sequencial_conversao", whole(1)}, {"sequencial_titulo_origem", whole(from)},
                                                {"sequencial_titulo_destino", whole(to)}});
  // The first instalment of company 1's first closed invoice went through approval.
  const int64_t invoiceTitle = scalar(
      c, "select min(sequencial_titulo_pagar) from tavro_fin.titulo_pagar where origem = 'M' and situacao_aprovacao = 'A' "
         "and codigo_empresa = " + std::to_string(e1));
  // M-1201 has state "N" and the installment titles have "P", so neither can be the approved
  // invoice title found here. Approval id 3 follows the two ids of H-8101, and 0.5 puts the
  // approval at noon yesterday.
  if (invoiceTitle)
    c.insert("tavro_fin.titulo_pagar_aprovacao", {{"sequencial_titulo_pagar", whole(invoiceTitle)}, {"tipo", txt("A")},
                                                  {"usuario", txt("MSOUZA")}, {"data", Value::date(c.today - 1 + 0.5)},
                                                  {"id_titulo_pagar_aprovacao", whole(3)}});
}

}  // namespace suite::database::demo
