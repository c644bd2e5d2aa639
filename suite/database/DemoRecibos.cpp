// Demo rows of the payment receipts: the second supplier paid R-9101 in two bank payments,
// the second settling it, with a reversed cheque between them; R-9102 of the second company
// is still open after a bank payment, a cash payment, an invoice settlement and a rebate.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Builds two payable titles and the movements that settle them, one fully and one in part. The
// title keys come from a sequence and are kept in an array, through which the payments, the
// reversal, the invoice settlement and the rebate entry find their title. Bank movements use fixed
// numbers instead, and dates are counted from c.today, so the story keeps its shape on any day. At
// least one company and one supplier must exist beforehand, as no test guards the lists.
void payablesReceipts(Context& c) {
  // The remainder picks the second entry if there is one and otherwise the first: with three
  // companies 1 % 3 is 1, with a single one 1 % 1 is 0 and both titles fall to the same company.
  const int e1 = c.companies.at(0), e2 = c.companies.at(1 % c.companies.size());
  const int payee = c.suppliers.at(1 % c.suppliers.size());
  // A result of 0 is taken below to mean that there is no account, and the movements then store
  // null.
  const int64_t account = scalar(c, "select min(sequencial_conta_corrente) from tavro_fin.conta_corrente");
  // Cash carries no document; invoice settlements are payments too.
  c.insert("tavro_fin.tipo_baixa", {{"codigo_tipo_baixa", whole(29)}, {"descricao", txt("Pagamento em Dinheiro")},
                                    {"tipo", txt("D")}, {"pagar", whole(1)}});
  // Code 4 is used by the invoice settlement at the end and 29 by the cash payment. The bank
  // payments use code 3, which this function does not insert.
  c.insert("tavro_fin.tipo_baixa", {{"codigo_tipo_baixa", whole(4)}, {"descricao", txt("Compensação com Fatura")},
                                    {"tipo", txt("C")}, {"pagar", whole(1)}});
  // For R-9101, due -10 and settled -3 mean due ten days ago and settled three days ago, the day
  // of its last payment. Since 99 marks an open title, it can't serve as a real day count.
  const struct {
    const char* number;
    int company, due, settled;  // days from today; settled 99: open
    double value, rebate;
  } kTitles[] = {{"R-9101", e1, -10, -3, 1000.00, 0}, {"R-9102", e2, 5, 99, 300.00, 20.00}};
  // Filled in the order of kTitles, so index 0 is R-9101 and index 1 is R-9102; the payments below
  // rely on that order.
  int64_t keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    const auto& t = kTitles[i];
    keys[i] = scalar(c, "select tavro_fin.sq_titulo_pagar.nextval from dual");
    // The settled mark drives two columns at once: R-9101 gets a settlement date and 1000 as paid,
    // while R-9102 gets null and 0. The paid value is not summed from the payments, so it stays 0
    // on the open title despite its part payments. Issue at today - 15 lies before both due dates.
    c.insert("tavro_fin.titulo_pagar", {{"sequencial_titulo_pagar", whole(keys[i])},
                                        {"codigo_empresa", whole(t.company)},
                                        {"codigo_empresa_local", whole(t.company)},
                                        {"codigo_fornecedor", whole(payee)},
                                        {"numero_titulo", txt(t.number)},
                                        {"numero_titulo_banco", txt(".")},
                                        {"sequencial_especie_titulo", whole(2)},
                                        {"origem", txt("D")},
                                        {"situacao_aprovacao", txt("N")},
                                        {"data_emissao", Value::date(c.today - 15)},
                                        {"data_vencimento", Value::date(c.today + t.due)},
                                        {"data_vencimento_original", Value::date(c.today + t.due)},
                                        {"data_baixa", t.settled != 99 ? Value::date(c.today + t.settled) : Value::null()},
                                        {"valor", num(t.value)},
                                        {"valor_pago", num(t.settled != 99 ? t.value : 0)},
                                        {"abatimento", num(t.rebate)},
                                        {"codigo_indice", whole(1)},
                                        {"tipo_desconto", txt("P")},
                                        {"modalidade_pagamento", txt("00")},
                                        {"observacao", txt(i == 0 ? "Serviço de frete de novembro" : "Manutenção preventiva")},
                                        {"usuario_criacao", txt("TAVRO")}});
  }
  // The field title is an index into keys, not a title number. R-9101 is covered exactly by 400 +
  // 600 = 1000. R-9102 gets 100 + 30 here, then 50 by invoice and 20 of rebate, so 100 of its 300
  // stays open. Numbers 930004 and 930005 are left out because the cheque and its reversal take
  // them.
  const struct {
    int movement;
    int title;
    const char* species;
    const char* document;
    int day, kind;
    double value;
    const char* note;
  } kPayments[] = {{930001, 0, "TED", "6101", -8, 3, 400.00, nullptr},
                   {930002, 0, "TED", "6102", -3, 3, 600.00, "Quitação do saldo"},
                   {930003, 1, "DOC", "6103", -3, 3, 100.00, "Primeira parcela"},
                   {930006, 1, "DIN", "", -3, 29, 30.00, nullptr}};
  for (const auto& p : kPayments) {
    // Each payment makes two rows under one movement number: this one for the bank side, then the
    // one that ties it to the title. Both carry the same day.
    c.insert("tavro_fin.movimento_bancario", {{"sequencial_movimento_bancario", whole(p.movement)},
                                              {"sequencial_conta_corrente", account ? whole(account) : Value::null()},
                                              {"especie", txt(p.species)}, {"documento", txt(p.document)},
                                              {"situacao", txt("C")}, {"data", Value::date(c.today + p.day)}});
    // Looks up the real title key through the index, so 930003 with title 1 goes to R-9102.
    c.insert("tavro_fin.pagamento_titulo", {{"sequencial_movimento_bancario", whole(p.movement)},
                                            {"sequencial_titulo_pagar", whole(keys[p.title])},
                                            {"data_pagamento", Value::date(c.today + p.day)},
                                            {"valor_pago", num(p.value)},
                                            {"moeda_pagamento", whole(1)},
                                            {"codigo_tipo_baixa", whole(p.kind)},
                                            {"observacao", p.note ? txt(p.note) : Value::null()},
                                            {"usuario", txt("TAVRO")}});
  }
  // A cheque of 50 paid and reversed before the settlement.
  for (const auto& [movement, species] : {std::pair{930004, "CH"}, std::pair{930005, "EST"}})
    c.insert("tavro_fin.movimento_bancario", {{"sequencial_movimento_bancario", whole(movement)},
                                              {"sequencial_conta_corrente", account ? whole(account) : Value::null()},
                                              {"especie", txt(species)}, {"documento", txt("6104")},
                                              {"situacao", txt("C")}, {"data", Value::date(c.today - 6)}});
  // Joins the cheque to the movement that undid it. Neither has a pagamento_titulo row, so the 50
  // does not count towards the 1000 of R-9101. Day -6 keeps the pair between the payments of -8
  // and -3.
  c.insert("tavro_fin.estorno_pagamento_titulo", {{"id_estorno", whole(2)}, {"sequencial_titulo_pagar", whole(keys[0])},
                                                  {"id_movimento_estornado", whole(930004)},
                                                  {"id_movimento_gerado", whole(930005)},
                                                  {"data", Value::date(c.today - 6)}, {"valor", num(50.00)},
                                                  {"moeda", whole(1)}, {"usuario", txt("TAVRO")}});
  // Settles 50 of R-9102 without any bank movement, which is why it isn't among kPayments.
  c.insert("tavro_fin.pagamento_fatura", {{"id_pagamento_fatura", whole(3)}, {"sequencial_titulo_pagar", whole(keys[1])},
                                          {"data", Value::date(c.today - 3)}, {"codigo_tipo_baixa", whole(4)},
                                          {"valor", num(50.00)}, {"origem_lancamento", txt("LTP")},
                                          {"usuario", txt("TAVRO")}});
  // Records the rebate as text with a decimal comma; it has to match the 20.00 given to R-9102 in
  // kTitles. It is dated one day before that title's payments.
  c.insert("tavro_fin.historico_ocorrencia", {{"id_historico_ocorrencia", whole(2)}, {"sequencial_titulo_pagar", whole(keys[1])},
                                              {"id_ocorrencia_pagar", whole(1)}, {"complemento", txt("20,00")},
                                              {"data", Value::date(c.today - 4)}});
}

}  // namespace suite::database::demo
