// Demo rows of accounts payable: species and their grants, titles of every origin and
// approval state, open, overdue, due today, liquidated and waiting for an electronic-payment
// return, in two companies and a foreign currency, with visas, approvals, sales orders,
// occurrences and contracts. Nothing is drawn from the generator.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// Fills accounts payable with a fixed table of titles and the rows around them. Reference rows
// come first (species, grants, parameters, quotes, sales orders, contracts, occurrences), because
// the titles point at them by literal key. One loop then turns each table entry into a title, and
// adds payment, approval, electronic-payment, invoice, favoured-party or occurrence rows depending
// on the entry's fields or its number. Dates are offsets from the context's today, so overdue and
// future titles keep their distance from the day of the run. payablesDetail() later finds several
// of these titles by number.
struct PayableTitle {
  int company;
  int species;  // SEQUENCIAL_ESPECIE_TITULO
  const char* number;
  // One letter stored as it stands in origem. The loop also reads it: "C" adds a document number
  // and "T" links contract 1.
  const char* origin;
  // Stored in situacao_aprovacao and also used to choose the approval history: "N" gets no rows,
  // "V" one, "A" and "R" two each.
  const char* approval;
  // Negative means already overdue: -20 is a due date twenty days ago, 0 is due today.
  int due;        // days from the demo's today
  // Since 99 is the marker for open, a liquidation 99 days ahead cannot be expressed.
  int settled;    // days from today of the liquidation, or 99 for open
  double value;
  // Stored as codigo_indice. Index 2 is quoted below at 5.10 ten days ago, 5.20 five days ago and
  // 5.30 today.
  int index;
  // Matters for CFERREIRA, whose view is limited to titles bearing this name; D-1103 is the one
  // entry created by that user.
  const char* creator;
  int order;      // ID_ORDEM_VENDA or 0
};
}  // namespace

// Expects companies and suppliers to be filled in the context already. The updates without a key
// condition act on the rows present at that moment, so their place before or after the inserts
// matters.
void payables(Context& c) {
  struct Species {
    int key;
    const char* code;
    const char* name;
    int approval;
  };
  // The keys are fixed because the title table, the grants and the other demo functions refer to
  // them by number. Key 5 is used by payablesInstallments(), so a new species here needs another
  // one.
  static const Species kSpecies[] = {
      {1, "DUP", "Duplicata", 1}, {2, "TIT", "Título", 0}, {3, "NF", "Nota Fiscal", 0}, {4, "ALU", "Aluguel", 1}};
  for (const Species& s : kSpecies)
    c.insert("tavro_fin.especie_titulo", {{"sequencial_especie_titulo", whole(s.key)},
                                          {"codigo_especie", txt(s.code)},
                                          {"descricao", txt(s.name)},
                                          {"necessita_aprovacao", whole(s.approval)}});
  // Rent ("ALU") is granted to nobody here; JOLIVEIRA holds only "NF".
  const std::pair<int, const char*> kGrants[] = {{1, "TAVRO"},  {2, "TAVRO"},     {3, "TAVRO"},     {2, "MSOUZA"},
                                                 {3, "MSOUZA"}, {3, "JOLIVEIRA"}, {1, "CFERREIRA"}, {2, "CFERREIRA"},
                                                 {3, "CFERREIRA"}, {1, "HCOSTA"}};
  // One row per pair of species and user. Species 4 is missing from the list, so the title ALU-01
  // belongs to a species without a grant from here.
  for (const auto& [species, user] : kGrants)
    c.insert("tavro_fin.especie_titulo_usuario", {{"id_especie_titulo", whole(species)}, {"usuario", txt(user)}});
  // The titles of invoices are duplicates.
  c.db.execute("update tavro_fin.titulo_pagar set sequencial_especie_titulo = 1 where sequencial_especie_titulo is null");
  // Carlos sees only the titles he created.
  c.db.execute("update tavro_rh.funcionario set visualizar_titulo_pagar = 0 where username = 'CFERREIRA'");

  // Company 1 keeps approved titles locked, company 2 lets them be changed.
  for (int e : c.companies) {
    // Only the first company gets 0 and 30; each further company, not just the second, gets 1 and
    // 0.
    const bool first = e == c.companies.front();
    c.db.execute("update tavro_fin.parametros set altera_titulo_pagar = " + std::string(first ? "0" : "1") +
                 ", dias_vencimento_futuro_pagar = " + (first ? "30" : "0") + " where codigo_empresa = " + std::to_string(e));
  }
  c.insert("tavro_fis.parametro_contabil", {{"nome", txt("p$dias_emissao_titulo_avulso")}, {"valor_n", num(5)}});

  // The dollar moved over the last days; the euro was never quoted.
  for (int d = 10; d >= 0; d -= 5)
    c.insert("tavro_fin.cotacao_indice",
             {{"codigo_indice", whole(2)}, {"data", Value::date(c.today - d)}, {"valor", num(5.10 + 0.02 * (10 - d))}});

  // Order 501 is referred to by the title T-2001 and order 502 by EX-8001, so both keys must match
  // the last column of the title table.
  c.insert("tavro_ven.ordem_venda", {{"id_ordem_venda", whole(501)}, {"descricao", txt("OV 501 - Exportação Hong Kong")}});
  c.insert("tavro_ven.ordem_venda", {{"id_ordem_venda", whole(502)}, {"descricao", txt("OV 502 - Mercado interno")}});
  // Runs after both inserts because it derives the references from the keys: order 501 becomes
  // FRI-501 and CLI-601, order 502 becomes FRI-502 and CLI-602.
  c.db.execute("update tavro_ven.ordem_venda set numero_referencia_frigorifico = 'FRI-' || id_ordem_venda, "
               "numero_referencia_cliente = 'CLI-' || (id_ordem_venda + 100)");
  // Export invoices of the two orders; the first invoice with due dates belongs to both.
  c.insert("tavro_ven.invoice", {{"id_invoice", whole(7001)}, {"id_ordem_venda", whole(501)}});
  c.insert("tavro_ven.invoice", {{"id_invoice", whole(7002)}, {"id_ordem_venda", whole(502)}});
  {
    // An aggregate without grouping returns a row even when nothing matches, so the null check,
    // not next(), tells that no invoice has a due date with a title.
    auto vn = c.db.query("select min(sequencial_nota_entrada) from tavro_mat.vencimentos_nota where sequencial_titulo_pagar is not null");
    if (vn->next() && !vn->value(0).isNull())
      for (int invoice : {7001, 7002})
        c.insert("tavro_mat.nota_entrada_invoice", {{"sequencial_nota_entrada", vn->value(0)}, {"id_invoice", whole(invoice)}});
  }
  // The second supplier's own account, the fallback of an account row without its data.
  c.db.execute("update tavro_mat.fornecedor set codigo_agencia = '1503', digito_agencia = '0', conta_corrente = '778812', "
               "digito_conta_corrente = '3' where codigo_fornecedor = " + std::to_string(c.suppliers.at(1 % c.suppliers.size())));
  // Contracts 1 and 2 use the first type and contract 3 the second, so a filter on the type has
  // something to leave out.
  c.insert("tavro_fin.tipo_contrato", {{"id_tipo_contrato", whole(1)}, {"tipo", txt("FO")}});
  c.insert("tavro_fin.tipo_contrato", {{"id_tipo_contrato", whole(2)}, {"tipo", txt("LO")}});
  // The modulo falls back to the first supplier when there is just one: 1 % 1 is 0, and s2 then
  // equals s1. With two or more it picks the second.
  const int s1 = c.suppliers.at(0), s2 = c.suppliers.at(1 % c.suppliers.size());
  c.insert("tavro_fin.contrato", {{"id_contrato", whole(1)}, {"id_tipo_contrato", whole(1)}, {"codigo_fornecedor", whole(s1)}});
  // A contract without a supplier, next to two that belong to the first one, for readers that join
  // on the supplier.
  c.insert("tavro_fin.contrato", {{"id_contrato", whole(2)}, {"id_tipo_contrato", whole(1)}, {"codigo_fornecedor", Value::null()}});
  c.insert("tavro_fin.contrato", {{"id_contrato", whole(3)}, {"id_tipo_contrato", whole(2)}, {"codigo_fornecedor", whole(s1)}});
  // Occurrence 1 is the one recorded on D-1002 at the end of the title loop, so its key must stay
  // 1.
  c.insert("tavro_fin.ocorrencia_pagar", {{"id_ocorrencia_pagar", whole(1)}, {"descricao", txt("Abatimento")},
                                          {"tipo_complemento", txt("N")}, {"campo_modificacao", txt("A")},
                                          {"tipo_modificacao", txt("A")}, {"atualiza_titulo", whole(1)}});
  // The opposite case to occurrence 1: the flags differ and atualiza_titulo is 0. No title below
  // receives it.
  c.insert("tavro_fin.ocorrencia_pagar", {{"id_ocorrencia_pagar", whole(2)}, {"descricao", txt("Protesto")},
                                          {"tipo_complemento", txt("T")}, {"campo_modificacao", txt("N")},
                                          {"tipo_modificacao", txt("N")}, {"atualiza_titulo", whole(0)}});

  // With a single company e2 equals e1, and the D-11xx titles land in the same company as the
  // others.
  const int e1 = c.companies.at(0), e2 = c.companies.at(1 % c.companies.size());
  // The numbers are keys in practice: the loop tests some of them, and payablesDetail() looks up
  // D-1004, T-2001, P-4001, O-6001 and EX-8001. Renaming one silently drops the rows that depend
  // on it. Reading an entry: D-1004 fell due twenty days ago and was liquidated five days ago,
  // fifteen days late.
  const PayableTitle kTitles[] = {
      {e1, 2, "D-1001", "D", "N", 30, 99, 1500.00, 1, "TAVRO", 0},
      {e1, 2, "D-1002", "D", "N", 0, 99, 320.50, 1, "TAVRO", 0},
      {e1, 3, "D-1003", "D", "N", -1, 99, 89.90, 1, "TAVRO", 0},
      {e1, 3, "D-1004", "D", "N", -20, -5, 2400.00, 1, "TAVRO", 0},
      {e1, 1, "T-2001", "T", "A", 45, 99, 12000.00, 1, "MSOUZA", 501},
      {e1, 1, "A-3001", "A", "V", 15, 99, 5000.00, 1, "MSOUZA", 0},
      {e1, 2, "P-4001", "P", "R", 60, 99, 780.00, 1, "TAVRO", 0},
      {e1, 2, "C-5001", "C", "N", 20, 99, 450.00, 1, "TAVRO", 0},
      {e1, 2, "O-6001", "O", "N", -40, -30, 99.00, 1, "TAVRO", 0},
      {e1, 3, "L-7001", "L", "N", 5, 99, 15300.00, 1, "TAVRO", 0},
      {e1, 2, "EX-8001", "D", "A", 90, 99, 2500.00, 2, "TAVRO", 502},
      {e1, 2, "PF-9001", "D", "N", 10, 99, 640.00, 1, "TAVRO", 0},
      {e1, 2, "PF-9002", "D", "N", -3, 99, 175.00, 1, "TAVRO", 0},
      {e2, 2, "D-1101", "D", "A", 25, 99, 980.00, 1, "TAVRO", 0},
      {e2, 3, "D-1102", "D", "N", -8, 99, 133.33, 1, "MSOUZA", 0},
      {e2, 2, "D-1103", "D", "V", 400, 99, 210.00, 1, "CFERREIRA", 0},
      {e1, 4, "ALU-01", "D", "N", 12, 99, 3200.00, 1, "TAVRO", 0},
      {e1, 2, "SILVA-01", "D", "N", 800, 99, 100.00, 1, "TAVRO", 0},
      {e1, 2, "SILVA-02", "D", "N", 900, 99, 99.99, 1, "TAVRO", 0},
      {e1, 1, "M-1201", "M", "N", 35, 99, 7300.00, 1, "TAVRO", 0},
      {e1, 2, "FAV-01", "D", "N", 50, 99, 410.00, 1, "TAVRO", 0},
  };
  // Both counters are raised before use, so the first payment is 900001 (D-1004) and the next
  // 900002 (O-6001). payablesDetail() numbers its own movements from 910001, which keeps the two
  // ranges apart.
  int item = 0, payment = 900000;
  for (const PayableTitle& t : kTitles) {
    // Kept for the whole pass, since the child rows and the later updates of this title need it.
    const int64_t key = nextval(c, "tavro_fin.sq_titulo_pagar");
    const bool settled = t.settled != 99;
    // Tests for a prefix: rfind starting at position 0 can match only at the beginning. The two
    // SILVA titles go to the second supplier, all others to the first.
    const bool silva = std::string(t.number).rfind("SILVA", 0) == 0;
    // Liquidation date and settlement type are null for an open title, and the paid value is 0; a
    // settled one is paid in full. D-1001 carries a note of 304 characters, 300 letters followed
    // by " fim", so a display that cuts long notes loses the ending.
    c.insert("tavro_fin.titulo_pagar",
             {{"sequencial_titulo_pagar", whole(key)},
              {"codigo_empresa", whole(t.company)},
              {"codigo_empresa_local", whole(t.company)},
              {"codigo_fornecedor", whole(silva ? s2 : s1)},
              {"numero_titulo", txt(t.number)},
              {"numero_titulo_banco", txt(".")},
              {"sequencial_especie_titulo", whole(t.species)},
              {"origem", txt(t.origin)},
              {"situacao_aprovacao", txt(t.approval)},
              {"data_emissao", Value::date(c.today - 20)},
              {"data_vencimento", Value::date(c.today + t.due)},
              {"data_vencimento_original", Value::date(c.today + t.due)},
              {"data_baixa", settled ? Value::date(c.today + t.settled) : Value::null()},
              {"valor", num(t.value)},
              {"valor_pago", num(settled ? t.value : 0)},
              {"codigo_tipo_baixa", settled ? whole(1) : Value::null()},
              {"codigo_indice", whole(t.index)},
              {"tipo_desconto", txt("P")},
              {"modalidade_pagamento", txt("00")},
              {"documento", std::string(t.origin) == "C" ? txt("1234") : Value::null()},
              {"id_contrato", std::string(t.origin) == "T" ? whole(1) : Value::null()},
              {"id_ordem_venda", t.order ? whole(t.order) : Value::null()},
              {"observacao", std::string(t.number) == "D-1001" ? txt(std::string(300, 'x') + " fim") : Value::null()},
              {"usuario_criacao", txt(t.creator)}});
    // The payment repeats the title's date and value. Its bank movement number has no movement row
    // from this function; payablesDetail() adds one for D-1004.
    if (settled)
      c.insert("tavro_fin.pagamento_titulo", {{"sequencial_movimento_bancario", whole(++payment)},
                                              {"sequencial_titulo_pagar", whole(key)},
                                              {"data_pagamento", Value::date(c.today + t.settled)},
                                              {"valor_pago", num(t.value)},
                                              {"moeda_pagamento", whole(1)}});
    const std::string approval = t.approval;
    // The fraction is part of a day: 0.375 of 24 hours is 09:00, two days ago. Rows of one title
    // share that time, so their order cannot be told from the date.
    const auto history = [&](const char* kind, const char* user) {
      c.insert("tavro_fin.titulo_pagar_aprovacao", {{"sequencial_titulo_pagar", whole(key)},
                                                    {"tipo", txt(kind)},
                                                    {"usuario", txt(user)},
                                                    {"data", Value::date(c.today - 2 + 0.375)}});
    };
    // A title approved or rejected went through the "V" step first, so T-2001 gets V and A, P-4001
    // gets V and R, and A-3001 stops at V.
    if (approval == "V" || approval == "A" || approval == "R") history("V", "HCOSTA");
    if (approval == "A") history("A", "MSOUZA");
    if (approval == "R") history("R", "MSOUZA");
    // Two titles went out in an electronic-payment file; one came back already.
    const std::string number = t.number;
    // Following the table's order, D-1001 becomes item 1 with a return code, while PF-9001 and
    // PF-9002 become items 2 and 3 with a null one, still waiting.
    if (number == "PF-9001" || number == "PF-9002" || number == "D-1001")
      c.insert("tavro_fin.item_pagamento_eletronico",
               {{"id_item_pagamento_eletronico", whole(++item)},
                {"sequencial_titulo_pagar", whole(key)},
                {"retorno", number == "D-1001" ? txt("BD") : Value::null()}});
    if (number == "M-1201") {
      // An invoice's title with no due-date rows: its sales orders come straight from the invoice.
      // An invoice still being entered, with no title yet: the title carries its total.
      auto inv = c.db.query(
          "select n.sequencial_nota_entrada, n.valor_total from tavro_mat.nota_entrada n where n.sequencial_nota_entrada = "
          "(select min(m.sequencial_nota_entrada) from tavro_mat.nota_entrada m where m.situacao <> 'F' "
          "    and not exists (select 1 from tavro_fin.titulo_pagar t where t.sequencial_nota_entrada = m.sequencial_nota_entrada) "
          "    and not exists (select 1 from tavro_mat.vencimentos_nota v where v.sequencial_nota_entrada = m.sequencial_nota_entrada))");
      // If no invoice qualifies, the inner minimum is null, the outer query returns no row, and
      // M-1201 stays without an invoice at its 7300.00.
      if (inv->next() && !inv->value(0).isNull()) {
        sqlengine::Binds b;
        b.set("NOTA", inv->value(0));
        // May be null; the nvl in the update then keeps the value the title was inserted with.
        b.set("VALOR", inv->value(1));
        b.set("CHAVE", whole(key));
        c.db.execute("update tavro_fin.titulo_pagar set sequencial_nota_entrada = :nota, valor = nvl(:valor, valor) "
                     " where sequencial_titulo_pagar = :chave", b);
        // Gives the invoice a path to a sales order that needs no due-date rows: export invoice
        // 7001 belongs to order 501.
        c.insert("tavro_mat.nota_entrada_invoice", {{"sequencial_nota_entrada", inv->value(0)}, {"id_invoice", whole(7001)}});
      }
    }
    if (number == "FAV-01") {
      // Paid to the second supplier, into the account the first keeps for it.
      auto ent = c.db.query("select f.id_entidade, v.id_entidade from tavro_mat.fornecedor f, tavro_mat.fornecedor v "
                            " where f.codigo_fornecedor = " + std::to_string(s1) + " and v.codigo_fornecedor = " + std::to_string(s2));
      // Both entities are needed, the holder's and the favoured party's. If either is null, the
      // title stays an ordinary one of the first supplier.
      if (ent->next() && !ent->value(0).isNull() && !ent->value(1).isNull()) {
        c.insert("tavro_fin.conta_corrente_entidade", {{"id_conta_corrente_entidade", whole(1)},
                                                        {"id_entidade", ent->value(0)},
                                                        {"id_entidade_favorecido", ent->value(1)},
                                                        // The holder's kind and the favoured party's differ, so a
                                                        // reader of the wrong column shows.
                                                        {"tipo_pessoa", txt("F")},
                                                        {"tipo_pessoa_favorecido", txt("J")},
                                                        {"codigo_banco", whole(341)},
                                                        {"agencia", txt("0912")},
                                                        {"digito_agencia", txt("4")},
                                                        {"conta", txt("45120")},
                                                        {"digito_conta", txt("7")}});
        // The title's supplier remains the first one; only the favoured party is the second. The
        // account key 1 is the row inserted just above.
        c.db.execute("update tavro_fin.titulo_pagar set codigo_favorecido = " + std::to_string(s2) +
                     ", id_conta_corrente_entidade = 1 where sequencial_titulo_pagar = " + std::to_string(key));
      }
    }
    // The complement is text with a decimal comma, so a reader has to parse 20,50 itself. This
    // function leaves the title's value at 320.50.
    if (number == "D-1002")
      c.insert("tavro_fin.historico_ocorrencia", {{"id_historico_ocorrencia", whole(1)},
                                                  {"sequencial_titulo_pagar", whole(key)},
                                                  {"id_ocorrencia_pagar", whole(1)},
                                                  {"complemento", txt("20,50")}});
  }
}

}  // namespace suite::database::demo
