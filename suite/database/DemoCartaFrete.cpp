// Demo rows of what the document-server manager prints around a load: two authorised CT-e of
// a trip subcontracted to an outside carrier, each with its freight letter (one trip order
// with a CIOT registration, one without), the carrier as a supplier for the letters' incoming
// invoices; a return occurrence settled by a voucher still unused (and one settled otherwise)
// for the customer of the romaneio NF-e with pallets; the days after which that company's
// stubs count as overdue; the EFD item types.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Inserts the item types, then builds two independent sets of rows: freight letters based on CT-e
// 83112, and return occurrences based on an authorised romaneio NF-e. The first set copies
// company, parties and route from that CT-e, creates the carrier, and writes one trip shared by
// two CT-e. Each CT-e is followed by its trip order and letter, and then updated to point back at
// the letter. A set whose source rows are absent is skipped without an error, so those rows have
// to be in place first. Most keys are fixed numbers inserted without looking for existing rows, so
// this is meant to run once per database.
void freightLetters(Context& c) {
  const char* const kTipos[][2] = {{"00", "Mercadoria para Revenda"}, {"01", "Matéria-Prima"},
                                   {"04", "Produto Acabado"},         {"07", "Material de Uso e Consumo"},
                                   {"99", "Outras"}};
  // The codes go in as text, which keeps the leading zero of "00" to "07". This runs ahead of the
  // CT-e check, so the item types exist even when no letters are made.
  for (const auto& t : kTipos) c.insert("tavro_fis.tipo_item_efd", {{"codigo", txt(t[0])}, {"descricao", txt(t[1])}});

  // The CT-e of the document-server company, as its CT-e pages send them.
  const int64_t modelo = scalar(c, "select id_cte from tavro_fis.cte where id_cte = 83112");
  // Selecting the id itself makes the result an existence test: nonzero proves that the row is
  // there, which is why the q->next() below needs no check of its own.
  if (modelo) {
    // The column order here fixes the indexes 0 to 6 read below; a column added in the middle
    // shifts the ones after it.
    auto q = c.db.query("select codigo_empresa, id_emitente, id_remetente, id_destinatario, id_categoria_cte, uf_inicio, uf_fim "
                        "from tavro_fis.cte where id_cte = 83112");
    q->next();
    // All seven values are copied into locals because the cursor is released before the inserts
    // and both CT-e reuse them.
    const int64_t empresa = q->value(0).asInt(), emitente = q->value(1).asInt(), remetente = q->value(2).asInt(),
                  destinatario = q->value(3).asInt(), categoria = q->value(4).asInt();
    const std::string ufIni = q->value(5).asText(), ufFim = q->value(6).asText();
    // From here on q is empty and must not be read again.
    q.reset();
    // Taking the lowest id makes the choice repeatable for the same city table. The entity and the
    // supplier share it.
    const int64_t cidade = scalar(c, "select min(id_cidade) from tavro_fin.cidade");

    // The outside carrier the trip is subcontracted to, a supplier of the company.
    const int64_t carreteiro = scalar(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade");
    // The new id is the highest one plus one, so 500 gives 501 and an empty table gives 1 through
    // nvl. The same number serves as codigo_entidade. The entity comes before the supplier, which
    // refers to it.
    c.insert("tavro_ven.entidade", {{"id_entidade", whole(carreteiro)},
                                    {"codigo_entidade", whole(carreteiro)},
                                    {"nome", txt("Transportes Rodovia Azul Ltda")},
                                    {"tipo_entidade", txt("J")},
                                    {"cpf_cnpj", txt("12.345.678/0001-95")},
                                    {"inscricao_estadual", txt("283445566")},
                                    {"endereco", txt("Rodovia BR-163, Km 12")},
                                    {"numero", txt("1200")},
                                    {"cep", txt("79100-000")},
                                    {"id_cidade", whole(cidade)},
                                    {"uf", txt("MS")},
                                    {"telefone", txt("(67) 3321-4455")},
                                    {"ativa", whole(1)}});
    // Supplier codes are counted in their own table, so this number can differ from carreteiro.
    // The letters below refer to the entity id, not to this code.
    const int64_t fornecedor = scalar(c, "select nvl(max(codigo_fornecedor), 0) + 1 from tavro_mat.fornecedor");
    // freightLettersComponents finds this carrier by the exact text of razao_social. If the name
    // changes here, its query has to change too, or it will stop without adding its rows.
    c.insert("tavro_mat.fornecedor", {{"codigo_fornecedor", whole(fornecedor)},
                                      {"id_entidade", whole(carreteiro)},
                                      {"razao_social", txt("Transportes Rodovia Azul Ltda")},
                                      {"cgc", txt("12.345.678/0001-95")},
                                      {"uf", txt("MS")},
                                      {"id_cidade", whole(cidade)}});

    // Stays empty when the issuer has no entity row or no number there; the trip is inserted all
    // the same.
    std::string cnpj;
    {
      // The inner block ends the cursor's life before the next insert.
      auto e = c.db.query("select cpf_cnpj from tavro_ven.entidade where id_entidade = " + std::to_string(emitente));
      if (e->next() && !e->value(0).isNull()) cnpj = e->value(0).asText();
    }
    // Trip 6201 is written before the CT-e and trip orders that carry its number, and has the same
    // date as the CT-e, two days before today.
    c.insert("tavro_fis.cte_viagem", {{"id_cte_viagem", whole(6201)}, {"codigo_empresa", whole(empresa)},
                                      {"cpf_cnpj_emitente", txt(cnpj)}, {"data_viagem", Value::date(c.today - 2)}});
    // Holds what differs between the two letters; the rest is fixed in the loop. A null ciot
    // stands for a trip order without registration.
    struct Carta {
      int64_t cte, numero, pedido, carta;
      const char* ciot;
      double total, adiantamento, pedagio, inss, sest, irrf, seguro;
    };
    // In both rows inss is 2.2 percent of total and sest 1 percent: 4500.00 gives 99.00 and 45.00,
    // 3200.00 gives 70.40 and 32.00. They are typed in, not computed, so a new total needs new
    // values here as well. Only the first letter has irrf.
    const Carta kCartas[] = {{620001, 6201, 620101, 6201, "123456789012", 4500.00, 1500.00, 120.00, 99.00, 45.00, 30.00, 25.00},
                             {620002, 6202, 620102, 6202, nullptr, 3200.00, 1000.00, 80.00, 70.40, 32.00, 0.00, 18.00}};
    // The CT-e row already names its trip order, which is inserted just after it, so an
    // immediately checked foreign key on that column would reject this sequence. The CT-e id is
    // also the key of the driver, vehicle and document rows, which works because each CT-e gets
    // one of each.
    for (const Carta& k : kCartas) {
      // The service price is the subcontract total plus a quarter: 4500.00 becomes 5625.00 and
      // 3200.00 becomes 4000.00. The access key joins 30 fixed digits, the number and 10 more
      // digits. With a four-digit number that makes the 44 digits of a CT-e key, so a longer or
      // shorter number would break the length.
      c.insert("tavro_fis.cte", {{"id_cte", whole(k.cte)},
                                 {"codigo_empresa", whole(empresa)},
                                 {"numero_documento", whole(k.numero)},
                                 {"serie", txt("1")},
                                 {"modelo", txt("57")},
                                 {"situacao", txt("A")},
                                 {"fechado", whole(1)},
                                 {"versao_modal", txt("3.00")},
                                 {"tipo_cte", whole(0)},
                                 {"tipo_servico", whole(1)},
                                 {"data_emissao", Value::date(c.today - 2)},
                                 {"forma_emissao", whole(1)},
                                 {"tomador_papel", whole(0)},
                                 {"id_remetente", whole(remetente)},
                                 {"id_destinatario", whole(destinatario)},
                                 {"id_emitente", whole(emitente)},
                                 {"id_categoria_cte", whole(categoria)},
                                 {"uf_inicio", txt(ufIni)},
                                 {"uf_fim", txt(ufFim)},
                                 {"produto_predominante", txt("CARNE BOVINA RESFRIADA")},
                                 {"valor_prestacao_servico_total", num(k.total * 1.25)},
                                 {"valor_carga", num(86500.00)},
                                 {"chave_acesso", txt("502601123456780001955700100000" + std::to_string(k.numero) + "1000620115")},
                                 {"numero_protocolo", txt("150260000" + std::to_string(k.numero))},
                                 {"data_autorizacao", Value::date(c.today - 2)},
                                 {"id_cte_viagem", whole(6201)},
                                 {"id_cte_viagem_pedido", whole(k.pedido)}});
      // The pointer is tested before txt is called, so the second order stores a database null for
      // its CIOT.
      c.insert("tavro_fis.cte_viagem_pedido", {{"id_cte_viagem_pedido", whole(k.pedido)},
                                               {"id_cte_viagem", whole(6201)},
                                               {"id_cte", whole(k.cte)},
                                               {"registro_ciot", k.ciot ? txt(k.ciot) : Value::null()}});
      // Both total columns receive the same gross amount. Advance, toll, insurance and taxes are
      // stored beside it and not subtracted, so the balance is left to whoever reads the letter.
      c.insert("tavro_fis.cte_carta_frete", {{"sequencial_carta_frete", whole(k.carta)},
                                             {"id_cte", whole(k.cte)},
                                             {"id_subcontratado", whole(carreteiro)},
                                             {"total_subcontratacao", num(k.total)},
                                             {"valor_subcontratacao", num(k.total)},
                                             {"subcontratado_adiantamento", num(k.adiantamento)},
                                             {"carta_frete_seguro_valor", num(k.seguro)},
                                             {"carta_frete_pedagio_valor", num(k.pedagio)},
                                             {"valor_inss", num(k.inss)},
                                             {"valor_sest_senat", num(k.sest)},
                                             {"valor_irrf", num(k.irrf)},
                                             {"quantidade_entregue", num(18500)},
                                             {"percentual_tolerancia", num(0.25)},
                                             {"tipo_tolerancia", txt("Peso")}});
      // CT-e and letter refer to each other, so one side has to be filled in afterwards. The
      // letter got its id_cte on insert; here CT-e 620001 receives letter 6201, and 620002
      // receives 6202.
      c.db.execute("update tavro_fis.cte set sequencial_carta_frete = " + std::to_string(k.carta) +
                   " where id_cte = " + std::to_string(k.cte));
      // Both CT-e repeat the same driver, and below the same vehicle, because they travel on one
      // trip.
      c.insert("tavro_fis.cte_motorista", {{"id_cte_motorista", whole(k.cte)},
                                           {"id_cte", whole(k.cte)},
                                           {"nome", txt("Valdir Antunes Rocha")},
                                           {"cpf", txt("529.982.247-25")}});
      c.insert("tavro_fis.cte_veiculo", {{"id_cte_veiculo", whole(k.cte)},
                                         {"id_cte", whole(k.cte)},
                                         {"codigo_equipamento", txt("6201")},
                                         {"placa", txt("QAZ4E21")},
                                         {"uf", txt("MS")}});
      // Adding 90000 gives the transported NF-e the numbers 96201 and 96202, apart from the CT-e
      // numbers.
      c.insert("tavro_fis.cte_documento", {{"id_cte_documento", whole(k.cte)},
                                           {"id_cte", whole(k.cte)},
                                           {"modelo_documento", whole(55)},
                                           {"numero_documento", whole(k.numero + 90000)},
                                           {"valor_total", num(43250.00)}});
    }
  }

  // The romaneio NF-e whose order went with pallets: its customer's return occurrences.
  auto nfe = c.db.query("select max(n.codigo_empresa) keep (dense_rank last order by n.numero_documento), "
                        "max(ns.sequencial_pedido) keep (dense_rank last order by n.numero_documento) "
                        "from tavro_nfe.nota_fiscal n, tavro_mat.nota_saida ns "
                        "where n.sequencial_romaneio is not null and n.situacao = 'A' and n.tipo_documento = 1 "
                        "and ns.id_nota_fiscal = n.id_nota_fiscal and ns.sequencial_pedido is not null");
  // An aggregate without group by returns one row even when nothing matches, so the null order
  // number, not a missing row, tells that there is no such invoice.
  if (nfe->next() && !nfe->value(1).isNull()) {
    // Both values come from the invoice with the highest document number and are copied out before
    // the cursor is released.
    const int64_t empresa = nfe->value(0).asInt(), pedido = nfe->value(1).asInt();
    nfe.reset();
    // An incoming invoice that names a customer is taken as the return. One is enough, as both
    // occurrences refer to it.
    const int64_t devolucao = scalar(c, "select min(ne.sequencial_nota_entrada) from tavro_mat.nota_entrada ne "
                                         "where ne.codigo_cliente is not null");
    // Without a return invoice only the occurrences are left out; the overdue limit further down
    // is still set.
    if (devolucao) {
      // Option C marks the voucher case. The row below also has a valor_voucher, so the option has
      // to be checked before adding up: the open voucher is 350.00, while a plain sum of the
      // column gives 440.00.
      c.insert("tavro_ven.boletim_ocorrencia_dev", {{"id_boletim_ocorrencia", whole(62001)},
                                                    {"sequencial_nota_entrada", whole(devolucao)},
                                                    {"sequencial_pedido", whole(pedido)},
                                                    {"data_ocorrencia", Value::date(c.today - 20)},
                                                    {"opcao_devolucao", txt("C")},
                                                    {"valor_voucher", num(350.00)}});
      // Settled by a refund: no voucher.
      c.insert("tavro_ven.boletim_ocorrencia_dev", {{"id_boletim_ocorrencia", whole(62002)},
                                                    {"sequencial_nota_entrada", whole(devolucao)},
                                                    {"sequencial_pedido", whole(pedido)},
                                                    {"data_ocorrencia", Value::date(c.today - 12)},
                                                    {"opcao_devolucao", txt("D")},
                                                    {"valor_voucher", num(90.00)}});
    }
    // Every stub of the demo's romaneio invoices is still out: five days are enough. The company
    // does not print the list at invoicing until a user ticks it (IMPRIME_CANHOTO_PENDENTE_FAT).
    c.db.execute("update tavro_ven.parametros set canhoto_pendente_dias = 5 "
                 "where codigo_empresa = " + std::to_string(empresa));
  }
}

}  // namespace suite::database::demo
