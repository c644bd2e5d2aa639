// Demo rows of the components manager's cancellation: authorised NF-e of the components
// company ready to be cancelled (one sent in SCAN, one whose order has return occurrences, one
// on an authorised MDF-e), each under its own recipient so tests find them by name; and, on
// shipping list 2, the exit invoice of its NF-e in typing with its billed order, so that its
// billing can be undone; an NFC-e row with its coupon; two cattle
// purchase orders, one with a closed SIGSIF apportionment and one with an ICMS guide.
#include <cstdio>
#include <string>
#include <utility>

#include "suite/database/DemoFaixaComponentes.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

// Inserts demo documents and their linked rows for the second company of the context, so that a
// cancellation can be tried against different kinds of dependants. Keys come from a query that
// adds one to the highest key between 710001 and 719999, and gives 710001 while that range is
// empty. The query reserves nothing, so a row has to be inserted before the next key of the same
// table is drawn. The seeding function then works through one block per scenario; the blocks share
// the access key and protocol builders and, except for the shipping list, a running document
// number.
int64_t proximaFaixaComponentes(Context& c, const std::string& tabela, const std::string& coluna) {
  auto cur = c.db.query("select nvl(max(" + coluna + "), 710000) + 1 from " + tabela + " where " + coluna +
                        " between 710001 and 719999");
  cur->next();
  return cur->value(0).asInt();
}

namespace {
using sqlengine::Value;

}  // namespace

// The blocks run in a fixed order because the document number runs on through them: 8301 to 8305
// for the listed notes, 8306 for the coupon, 8307 and 8308 for the cattle orders, and 8309 for the
// incoming invoice. Moving or adding a block shifts the numbers, access keys and protocols of
// those after it.
void nativeCancellation(Context& c) {
  // The components company is taken by position, the second entry, so with fewer than two
  // companies there is nothing to attach the rows to and no row is written.
  if (c.companies.size() < 2) return;
  const int company = c.companies[1];
  // The company's own keys: its state, CNPJ and the month of each document's emission.
  const auto chaveAcesso = [&](int numero, int forma, double emissao, const char* modelo = "55") {
    // The sixth argument varies with the document number, 8301 giving 10008301, so keys of
    // different documents differ there as well. The emission date passed here has to be the one
    // stored in the document row, or key and row would disagree on the month.
    return accessKey(c, company, emissao, 1, numero, 10000000 + numero, modelo, forma);
  };
  // Drawn and set aside: the CNPJs drawn after it, which other demo areas' texts name, stay theirs.
  (void)c.newCnpj();
  // The CNPJ is reduced to its digits in the database, because the manifest row further down
  // stores it as the issuer. The value is read without testing for a row, so the company has to
  // exist in this table.
  auto cgc = c.db.query("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = " + std::to_string(company));
  cgc->next();
  const std::string cnpj = cgc->value(0).asText();
  cgc.reset();
  // An authorisation protocol of the key's state and year.
  const auto protocolo = [](const std::string& chave, int numero) {
    // The result has 15 characters: a 1, the first four of the key, and the number padded with
    // zeros to ten. A key starting with 5025 and number 8301 give 150250000008301. The padding
    // length is an unsigned subtraction, so the number must not take more than ten characters.
    const std::string n = std::to_string(numero);
    return "1" + chave.substr(0, 4) + std::string(10 - n.size(), '0') + n;
  };
  // A row of this table describes one authorised NF-e. The recipient is the name tests search for,
  // the form of emission goes into both the access key and the document row, and the two flags
  // switch on the dependants that are added after the common rows.
  const struct {
    const char* destinatario;
    int forma;
    bool devolucao, mdfe;
  } notas[] = {{"Cancela Componentes Ltda", 1, false, false},
               {"Cancela Segunda Ltda", 1, false, false},
               {"Cancela Scan Ltda", 3, false, false},
               {"Cancela Devolucao Ltda", 1, true, false},
               {"Cancela Manifesto Ltda", 1, false, true}};
  // The counter is raised before use, so 8300 itself is not given to a document and the first note
  // gets 8301.
  int numero = 8300;
  for (const auto& n : notas) {
    ++numero;
    // Three keys can be drawn in a row here because they belong to three different tables. Two
    // draws from one table without an insert between them would return the same key.
    const int64_t id = proximaFaixaComponentes(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal");
    const int64_t pedido = proximaFaixaComponentes(c, "tavro_ven.pedido", "sequencial_pedido");
    const int64_t saida = proximaFaixaComponentes(c, "tavro_mat.nota_saida", "sequencial_nota_saida");
    // The order goes in first because both the NF-e and the exit invoice carry its key. It is
    // dated two days ago and billed yesterday, the day on which the NF-e is issued.
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", Value::integer(pedido)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"numero_pedido", Value::integer(numero)},
                                  {"data_pedido", Value::date(c.today - 2)},
                                  {"data_faturamento", Value::date(c.today - 1)}});
    // The access key is built twice with the same arguments, once for its own column and once for
    // the protocol, which takes its first four characters; a change to one call has to be made in
    // the other. The total includes the document number, so 8301 gives 10401.00 and no two of
    // these notes share a value.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", Value::integer(id)},
                                       {"codigo_empresa", Value::integer(company)},
                                       {"tipo_documento", Value::integer(1)},
                                       {"especie", Value::text("NFe")},
                                       {"serie", Value::text("1")},
                                       {"numero_documento", Value::integer(numero)},
                                       {"chave_acesso", Value::text(chaveAcesso(numero, n.forma, c.today - 1))},
                                       {"numero_protocolo", Value::text(protocolo(chaveAcesso(numero, n.forma, c.today - 1), numero))},
                                       {"data_emissao", Value::date(c.today - 1)},
                                       {"data_saida_entrada", Value::date(c.today - 1)},
                                       {"nome_dest", Value::text(n.destinatario)},
                                       {"valor_total", Value::number(2100.0 + numero)},
                                       {"situacao", Value::text("A")},
                                       {"forma_emissao", Value::integer(n.forma)},
                                       {"emitente", Value::integer(0)},
                                       {"origem", Value::text("PE")},
                                       {"sequencial_pedido", Value::integer(pedido)},
                                       {"versao_xml_nfe", Value::text("4.00")},
                                       {"usuario_criacao", Value::text("MSOUZA")},
                                       {"data_criacao", Value::date(c.today - 1)}});
    // The exit invoice ties the order to the NF-e by carrying both keys, and it repeats the
    // number, series and emission date of the NF-e so that the two describe the same document.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", Value::integer(saida)},
                                      {"codigo_empresa", Value::integer(company)},
                                      {"nota_saida", Value::integer(numero)},
                                      {"serie", Value::text("1")},
                                      {"data_emissao", Value::date(c.today - 1)},
                                      {"sequencial_pedido", Value::integer(pedido)},
                                      {"id_nota_fiscal", Value::integer(id)}});
    // The return occurrence is linked through the order and not through the NF-e, so it is found
    // by going from the document to its order.
    if (n.devolucao) {
      const int64_t bo = proximaFaixaComponentes(c, "tavro_ven.boletim_ocorrencia_dev", "id_boletim_ocorrencia");
      c.insert("tavro_ven.boletim_ocorrencia_dev", {{"id_boletim_ocorrencia", Value::integer(bo)},
                                                    {"sequencial_pedido", Value::integer(pedido)},
                                                    {"data_ocorrencia", Value::date(c.today)}});
      // The item has a key range of its own, and its key is drawn while the argument list is
      // built, before the insert runs. It repeats the order key next to the key of its header.
      c.insert("tavro_ven.boletim_ocorrencia_dev_item",
               {{"id_boletim_ocorrencia_item", Value::integer(proximaFaixaComponentes(c, "tavro_ven.boletim_ocorrencia_dev_item", "id_boletim_ocorrencia_item"))},
                {"id_boletim_ocorrencia", Value::integer(bo)},
                {"sequencial_pedido", Value::integer(pedido)},
                {"quantidade", Value::integer(1)}});
    }
    // The manifest reuses the number of the note, 8305 for the one entry that asks for it. Its
    // document status and its closing status are separate columns, set to A and F.
    if (n.mdfe) {
      const int64_t mdfe = proximaFaixaComponentes(c, "tavro_fis.mdfe", "id_mdfe");
      c.insert("tavro_fis.mdfe", {{"id_mdfe", Value::integer(mdfe)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"numero_mdfe", Value::integer(numero)},
                                  {"serie", Value::text("1")},
                                  {"situacao_mdfe", Value::text("A")},
                                  {"situacao_fechamento", Value::text("F")},
                                  {"emitente_cnpj", Value::text(cnpj)}});
      // The manifest header does not name the NF-e. This row is what puts the document on the
      // manifest, so without it the note would look like one that was never shipped.
      c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", Value::integer(proximaFaixaComponentes(c, "tavro_fis.mdfe_documento", "id_mdfe_documento"))},
                                            {"id_mdfe", Value::integer(mdfe)},
                                            {"id_nota_fiscal", Value::integer(id)}});
    }
  }

  // Shipping list 2: the exit invoice of its NF-e in typing, billed by an order.
  auto nota = c.db.query("select id_nota_fiscal, numero_documento from tavro_nfe.nota_fiscal "
                         "where sequencial_romaneio = 2 and situacao = 'D' order by id_nota_fiscal");
  // If shipping list 2 has no document in typing, this block adds nothing. If it has several, the
  // ordering by key makes the oldest key the one that is used, so repeated set-ups choose the same
  // document.
  if (nota->next()) {
    const int64_t id = nota->value(0).asInt();
    // The number is taken from the existing document and not from the running counter, so this
    // block leaves the numbering of the later ones unchanged whether or not it finds a document.
    const int numeroD = int(nota->value(1).asInt());
    const int64_t pedido = proximaFaixaComponentes(c, "tavro_ven.pedido", "sequencial_pedido");
    // Billing is dated today, like the exit invoice below, while the order itself is from
    // yesterday.
    c.insert("tavro_ven.pedido", {{"sequencial_pedido", Value::integer(pedido)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"numero_pedido", Value::integer(numeroD)},
                                  {"data_pedido", Value::date(c.today - 1)},
                                  {"data_faturamento", Value::date(c.today)}});
    const int64_t saida = proximaFaixaComponentes(c, "tavro_mat.nota_saida", "sequencial_nota_saida");
    // Unlike the exit invoices of the loop above, this one also fills the billed order column,
    // with the same order key. That second link marks the order as billed by this invoice, which
    // is what undoing the billing has to find.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", Value::integer(saida)},
                                      {"codigo_empresa", Value::integer(company)},
                                      {"nota_saida", Value::integer(numeroD)},
                                      {"serie", Value::text("1")},
                                      {"data_emissao", Value::date(c.today)},
                                      {"sequencial_pedido", Value::integer(pedido)},
                                      {"sequencial_pedido_faturado", Value::integer(pedido)},
                                      {"id_nota_fiscal", Value::integer(id)}});
  }

  // A model-65 document of the company with its coupon and a payment of code 05.
  {
    // The counter continues from the five notes, so coupon, NFC-e and exit invoice all carry 8306.
    ++numero;
    const int64_t id = proximaFaixaComponentes(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal");
    const int64_t cupom = proximaFaixaComponentes(c, "tavro_pdv.cupom", "id_cupom");
    // The key is built once and kept, because the coupon and the fiscal document must hold the
    // same one. Passing 65 replaces the default model 55.
    const std::string chave = chaveAcesso(numero, 1, c.today, "65");
    c.db.execute("insert into tavro_fis.modelo_documento_efd (id_modelo_documento_efd, codigo, descricao) "
                 "select nvl(max(id_modelo_documento_efd), 0) + 1, '65', 'NOTA FISCAL DE CONSUMIDOR ELETRÔNICA' "
                 "from tavro_fis.modelo_documento_efd where not exists (select 1 from tavro_fis.modelo_documento_efd "
                 "where codigo = '65')");
    // The id of the model is not a constant, so it is looked up by its code for use in the fiscal
    // document row. Taking the maximum yields a single id even if the code occurs on more than one
    // row.
    auto modelo = c.db.query("select max(id_modelo_documento_efd) from tavro_fis.modelo_documento_efd where codigo = '65'");
    modelo->next();
    const int64_t modelo65 = modelo->value(0).asInt();
    // The coupon comes before its receipt, the fiscal document and the exit invoice. Its total of
    // 59.90 has to equal both the receipt and the total of the NFC-e, so the three amounts must be
    // changed together.
    c.insert("tavro_pdv.cupom", {{"id_cupom", Value::integer(cupom)},
                                 {"codigo_empresa", Value::integer(company)},
                                 {"sequencial_pdv", Value::integer(1)},
                                 {"numero_cupom", Value::integer(numero)},
                                 {"serie", Value::integer(1)},
                                 {"chave_acesso", Value::text(chave)},
                                 {"situacao", Value::text("A")},
                                 {"valor_total", Value::number(59.9)},
                                 {"data_emissao", Value::date(c.today)}});
    // The payment method gets a row of its own, so the test does not depend on what methods the
    // database already has. It has to be in place before the receipt that names it.
    const int64_t forma = proximaFaixaComponentes(c, "tavro_pdv.forma_pagamento", "id_forma_pagamento");
    c.insert("tavro_pdv.forma_pagamento", {{"id_forma_pagamento", Value::integer(forma)},
                                           {"descricao", Value::text("Vale Alimentação")},
                                           {"codigo_forma_pgto_sefaz", Value::text("05")},
                                           {"ativo", Value::integer(1)}});
    // One receipt covers the whole coupon, leaving no balance open, and it is flagged as already
    // sent.
    c.insert("tavro_pdv.cupom_recebimento", {{"id_cupom_recebimento", Value::integer(proximaFaixaComponentes(c, "tavro_pdv.cupom_recebimento", "id_cupom_recebimento"))},
                                             {"id_cupom", Value::integer(cupom)},
                                             {"id_forma_pagamento", Value::integer(forma)},
                                             {"valor", Value::number(59.9)},
                                             {"recebimento_enviado", Value::integer(1)}});
    // This row names no order and no coupon: the coupon shares its access key, and the exit
    // invoice below holds the keys of both. The kind, the model id and the origin PD set it apart
    // from the NF-e rows above.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", Value::integer(id)},
                                       {"codigo_empresa", Value::integer(company)},
                                       {"tipo_documento", Value::integer(1)},
                                       {"especie", Value::text("NFCe")},
                                       {"id_modelo_documento_efd", Value::integer(modelo65)},
                                       {"serie", Value::text("1")},
                                       {"numero_documento", Value::integer(numero)},
                                       {"chave_acesso", Value::text(chave)},
                                       {"numero_protocolo", Value::text(protocolo(chave, numero))},
                                       {"data_emissao", Value::date(c.today)},
                                       {"nome_dest", Value::text("Cancela Consumidor Final")},
                                       {"valor_total", Value::number(59.9)},
                                       {"situacao", Value::text("A")},
                                       {"forma_emissao", Value::integer(1)},
                                       {"emitente", Value::integer(0)},
                                       {"origem", Value::text("PD")},
                                       {"versao_xml_nfe", Value::text("4.00")},
                                       {"usuario_criacao", Value::text("MSOUZA")},
                                       {"data_criacao", Value::date(c.today)}});
    // The coupon key stands where the earlier exit invoices have an order key. The key of this row
    // is drawn inside the list because no other row needs to refer to it.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", Value::integer(proximaFaixaComponentes(c, "tavro_mat.nota_saida", "sequencial_nota_saida"))},
                                      {"codigo_empresa", Value::integer(company)},
                                      {"nota_saida", Value::integer(numero)},
                                      {"serie", Value::text("1")},
                                      {"data_emissao", Value::date(c.today)},
                                      {"id_cupom", Value::integer(cupom)},
                                      {"id_nota_fiscal", Value::integer(id)}});
  }

  // Two cattle purchase orders of the company, each with the authorised return NF-e of its
  // closed settlement: the first's slaughter lot is in a closed SIGSIF apportionment, the
  // second has an ICMS guide.
  c.db.execute("insert into tavro_pec.parametro_ordem_compra_gado (codigo_empresa, informar_guia_recolhimento) "
               "select " + std::to_string(company) + ", 1 from dual where not exists (select 1 from "
               "tavro_pec.parametro_ordem_compra_gado where codigo_empresa = " + std::to_string(company) + ")");
  // The first pass builds the order with the slaughter apportionment and the second the order with
  // the guide. Everything before the final branch is common to both, so the two cases differ just
  // in the recipient name, the numbers and the dependant that is added.
  for (int o = 0; o < 2; ++o) {
    ++numero;
    const int64_t ordem = proximaFaixaComponentes(c, "tavro_pec.ordem_compra_gado", "id_ordem_compra_gado");
    const int64_t acerto = proximaFaixaComponentes(c, "tavro_pec.acerto", "id_acerto");
    const int64_t id = proximaFaixaComponentes(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal");
    // The exit invoice key is drawn well before its row is written, because the settlement already
    // names it as the return invoice. No other exit invoice may be inserted in between, or it
    // would be given the same key.
    const int64_t saida = proximaFaixaComponentes(c, "tavro_mat.nota_saida", "sequencial_nota_saida");
    c.insert("tavro_pec.ordem_compra_gado", {{"id_ordem_compra_gado", Value::integer(ordem)},
                                             {"codigo_empresa", Value::integer(company)},
                                             {"data_ordem", Value::date(c.today - 10)}});
    // The settlement is closed and dated five days ago, the same day as the return NF-e, and five
    // days after the purchase order.
    c.insert("tavro_pec.acerto", {{"id_acerto", Value::integer(acerto)},
                                  {"id_ordem_compra_gado", Value::integer(ordem)},
                                  {"codigo_empresa", Value::integer(company)},
                                  {"data_acerto", Value::date(c.today - 5)},
                                  {"encerrado", Value::integer(1)},
                                  {"seq_nota_saida_devolucao", Value::integer(saida)}});
    // The fiscal document points straight at the cattle order, not at the settlement. The total
    // again depends on the number: 48000 plus 8307 gives 56307.00 for the first order.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", Value::integer(id)},
                                       {"codigo_empresa", Value::integer(company)},
                                       {"tipo_documento", Value::integer(1)},
                                       {"especie", Value::text("NFe")},
                                       {"serie", Value::text("1")},
                                       {"numero_documento", Value::integer(numero)},
                                       {"chave_acesso", Value::text(chaveAcesso(numero, 1, c.today - 5))},
                                       {"numero_protocolo", Value::text(protocolo(chaveAcesso(numero, 1, c.today - 5), numero))},
                                       {"data_emissao", Value::date(c.today - 5)},
                                       {"nome_dest", Value::text(o == 0 ? "Cancela Ordem Sigsif" : "Cancela Ordem Guia")},
                                       {"valor_total", Value::number(48000.0 + numero)},
                                       {"situacao", Value::text("A")},
                                       {"forma_emissao", Value::integer(1)},
                                       {"emitente", Value::integer(0)},
                                       {"origem", Value::text("FS")},
                                       {"id_ordem_compra_gado", Value::integer(ordem)},
                                       {"versao_xml_nfe", Value::text("4.00")},
                                       {"usuario_criacao", Value::text("MSOUZA")},
                                       {"data_criacao", Value::date(c.today - 5)}});
    // This is the row the settlement announced. It has no sales order and leads on to the NF-e,
    // which completes the path from settlement to return invoice to fiscal document.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", Value::integer(saida)},
                                      {"codigo_empresa", Value::integer(company)},
                                      {"nota_saida", Value::integer(numero)},
                                      {"serie", Value::text("1")},
                                      {"data_emissao", Value::date(c.today - 5)},
                                      {"id_nota_fiscal", Value::integer(id)}});
    // The apportionment is reached in several steps: settlement, slaughter lot, then the lot's
    // entry in the apportionment. The whole chain has to be present, since a missing link would
    // leave the order looking free of it.
    if (o == 0) {
      const int64_t lote = proximaFaixaComponentes(c, "tavro_pec.lote_abate", "id_lote_abate");
      const int64_t apuracao = proximaFaixaComponentes(c, "tavro_pcp.sigsif_apuracao_abate", "id_sigsif_apuracao_abate");
      // The slaughter date, six days ago, lies between the order and its settlement, and the
      // apportionment below has to use the same date.
      c.insert("tavro_pec.lote_abate", {{"id_lote_abate", Value::integer(lote)}, {"data_abate", Value::date(c.today - 6)},
                                        {"numero_lote", Value::integer(numero)}});
      c.insert("tavro_pec.acerto_lote", {{"id_acerto", Value::integer(acerto)}, {"id_lote_abate", Value::integer(lote)}});
      // The closed state is expressed twice, by the status F and by a closing date of yesterday,
      // and the two should stay together.
      c.insert("tavro_pcp.sigsif_apuracao_abate", {{"id_sigsif_apuracao_abate", Value::integer(apuracao)},
                                                   {"data_abate", Value::date(c.today - 6)},
                                                   {"fechamento_data", Value::date(c.today - 1)},
                                                   {"situacao", Value::text("F")}});
      c.insert("tavro_pcp.sigsif_apuracao_abate_lote",
               {{"id_sigsif_apuracao_abate", Value::integer(apuracao)}, {"id_lote_abate", Value::integer(lote)}});
    } else {
      // The guide hangs directly on the purchase order, with no settlement or lot in between.
      c.insert("tavro_pec.ordem_compra_guia_rec_icms",
               {{"id_ordem_compra_gado", Value::integer(ordem)}, {"numero_guia", Value::text("GNRE-2026-7102")}});
    }
  }

  // An own-issued incoming invoice of the company, closed, whose NF-e is authorised: "e&Doc" on
  // its row of the browse reaches "Cancela".
  auto origem = c.db.query("select min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_empresa = " +
                           std::to_string(company) +
                           " and situacao in ('D', 'F') and id_nota_fiscal is null and codigo_fornecedor is not null");
  // An aggregate query returns a row even when no invoice matches, with null in it, so testing for
  // a row alone is not enough. Without a suitable purchase to copy, the block is skipped and the
  // counter stays where it was.
  if (origem->next() && !origem->value(0).isNull()) {
    const int64_t modelo = origem->value(0).asInt();
    // The key has been copied out, so the cursor is released before the statements that write to
    // the table it was reading.
    origem.reset();
    ++numero;
    const int64_t id = proximaFaixaComponentes(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal");
    const std::string chave = chaveAcesso(numero, 1, c.today - 1);
    // The invoice and its NF-e refer to each other, so they are written in three steps: copy the
    // invoice, insert the NF-e with the key of the copy, then update the copy with the id of the
    // NF-e.
    const int64_t entrada = copiaCompra(c, modelo, "M", numero);
    // Document type 0 marks this as an incoming document, where the others in this function use 1.
    // The sequencial_nota column holds the key of the copied invoice.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", Value::integer(id)},
                                       {"codigo_empresa", Value::integer(company)},
                                       {"tipo_documento", Value::integer(0)},
                                       {"especie", Value::text("NFe")},
                                       {"serie", Value::text("1")},
                                       {"numero_documento", Value::integer(numero)},
                                       {"chave_acesso", Value::text(chave)},
                                       {"numero_protocolo", Value::text(protocolo(chave, numero))},
                                       {"data_emissao", Value::date(c.today - 1)},
                                       {"data_saida_entrada", Value::date(c.today - 1)},
                                       {"nome_dest", Value::text("Cancela Entrada Propria Ltda")},
                                       {"valor_total", Value::number(5200.0)},
                                       {"situacao", Value::text("A")},
                                       {"forma_emissao", Value::integer(1)},
                                       {"emitente", Value::integer(0)},
                                       {"origem", Value::text("NE")},
                                       {"sequencial_nota", Value::integer(entrada)},
                                       {"versao_xml_nfe", Value::text("4.00")},
                                       {"usuario_criacao", Value::text("MSOUZA")},
                                       {"data_criacao", Value::date(c.today - 1)}});
    // This closes the circle between the two rows. The invoice must receive exactly the access key
    // stored in the NF-e, which is why both use the same variable.
    c.db.execute("update tavro_mat.nota_entrada set id_nota_fiscal = " + std::to_string(id) + ", chave_acesso_nfe = '" + chave +
                 "', especie = 'NFe', situacao = 'F', observacoes = 'Entrada própria: NF-e autorizada a cancelar' "
                 "where sequencial_nota_entrada = " + std::to_string(entrada));
    // The number passed on is the document number followed by /1, so invoice 8309 gives 8309/1.
    tituloUnicoDaCompra(c, entrada, std::to_string(numero) + "/1");
  }
}

}  // namespace suite::database::demo
