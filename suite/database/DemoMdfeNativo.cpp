// Demo manifests of the components company (MENSAGEIRO other than "M"), ids 741001 on, numbers
// 7401 on: shipping list 2's (its NF-e and a CT-e unloaded in two towns, two seals, a complete
// CIOT, an insurance with two registration numbers and a blank one, freight paid by PIX in
// instalments); one in typing of a trip; one with toll vouchers; one with a contracting party;
// an authorised one to close and to cancel; one of gross weight 1000. Their dates are fixed and
// their keys made of the company's own CNPJ, so that their TX2 texts can be compared.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// Fills the tables behind six MDF-e manifests for the first company whose MENSAGEIRO is not "M",
// and inserts nothing when there is none. It reads the company, adds towns, then looks up rows
// that must already be there: the state, list 2's NF-e, a CT-e and its trip. A loop writes what
// the six manifests share, with m choosing the differences. The optional groups follow, most of
// them hung on manifest 741001. Towns and manifests have fixed ids, so parents can be named by
// arithmetic, while child rows take theirs from sequences.
void mdfeNativo(Context& c) {
  // A null MENSAGEIRO compared with 'M' gives unknown and would drop the company, so nvl turns it
  // into a blank first. The order makes the choice repeatable: the first row read is the lowest
  // company code.
  auto cur = c.db.query(
      "select p.codigo_empresa, e.cgc, nvl(e.uf, 'SP'), e.razao_social from tavro_nfe.parametros p, tavro_fis.empresa e "
      "where e.codigo_empresa = p.codigo_empresa and nvl(p.mensageiro, ' ') <> 'M' order by p.codigo_empresa");
  if (!cur->next()) return;
  const int64_t empresa = cur->value(0).asInt();
  // The CNPJ is joined into every key below, so it must come out as 14 bare digits: 2 + 4 + 14 + 2
  // + 3 + 9 + 1 + 8 makes the 43 that the check digit closes to 44.
  const std::string cnpj = digitos(cur->value(1).asText());
  const std::string uf = cur->value(2).asText();
  const std::string razao = cur->value(3).isNull() ? "Boi Dourado Transportes" : cur->value(3).asText();
  // All that is needed is in locals by now, so the cursor is released here instead of staying open
  // through the queries and inserts that follow.
  cur.reset();
  // The numeric code of the issuer's state. It opens each key built here and is stored as
  // emitente_uf_codigo_ibge, so both come from the same lookup.
  const int64_t cuf = scalar(c, "select codigo_orgao_sefaz from tavro_mat.estado where uf = '" + uf + "'");
  // Base of the fixed ids. Towns take 741001 to 741003 and manifests 741001 to 741006; the ranges
  // overlap but belong to different tables.
  constexpr int64_t b = 741000;

  // Towns: loading, and the two unloading ones.
  struct Cidade {
    const char *nome, *uf;
    int64_t ibge;
  };
  // Position decides the id: entry i becomes town b + 1 + i, and carga, campinas and ribeirao rely
  // on that order. Reordering the list would silently move the loading and unloading towns; a new
  // entry also needs the loop's bound of 3 raised.
  const Cidade cidades[] = {{"Presidente Prudente", "SP", 3541406}, {"Campinas", "SP", 3509502}, {"Ribeirão Preto", "SP", 3543402}};
  for (int i = 0; i < 3; ++i)
    c.insert("tavro_fin.cidade", {{"id_cidade", whole(b + 1 + i)},
                                  {"descricao", txt(cidades[i].nome)},
                                  {"uf", txt(cidades[i].uf)},
                                  {"codigo_ibge", whole(cidades[i].ibge)}});
  const int64_t carga = b + 1, campinas = b + 2, ribeirao = b + 3;

  // Shipping list 2's NF-e (the first one) and the company's CT-e of the trip.
  const std::string e = std::to_string(empresa);
  // The lowest id stands for the list when it has several notes. Zero is taken below as "no such
  // note": the recipient's mail is then skipped and the first manifest's document has no link.
  const int64_t notaLista = scalar(c, "select min(id_nota_fiscal) from tavro_nfe.nota_fiscal where sequencial_romaneio = 2 "
                                       "and codigo_empresa = " + e);
  // Limited to ids 731001 to 731999, so that a CT-e of the company outside that range is not
  // picked up. Zero leaves the document's link null further down.
  const int64_t cteViagem = scalar(c, "select min(id_cte) from tavro_fis.cte where codigo_empresa = " + e +
                                           " and id_cte between 731001 and 731999");
  // The highest trip number found on the company's CT-e; only manifest 2 uses it, and it stays
  // null there when the result is 0.
  const int64_t viagem = scalar(c, "select max(id_cte_viagem) from tavro_fis.cte where codigo_empresa = " + e);
  // The recipient of the list's NF-e reads its mail as "FA".
  const int64_t destinatario = notaLista ? scalar(c, "select id_entidade_dest from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                                                          std::to_string(notaLista))
                                         : 0;
  // Added only when the recipient has no "FA" address yet, so an existing one is neither doubled
  // nor replaced. With no recipient the test stops at the first operand and the count is not run.
  if (destinatario && !scalar(c, "select count(*) from tavro_ven.entidade_email where tipo_mail = 'FA' and id_entidade = " +
                                      std::to_string(destinatario)))
    c.insert("tavro_ven.entidade_email", {{"id_entidade_email", proximo(c, "tavro_ven.sq_entidade_email")},
                                          {"id_entidade", whole(destinatario)},
                                          {"tipo_mail", txt("FA")},
                                          {"email", txt("recebimento@destinatario-mdfe.com.br")}});

  // 1 list 2, 2 trip in typing, 3 toll vouchers, 4 contracting party, 5 authorised, 6 1000 kg.
  const double emitido = dateOf(2026, 12, 1);
  for (int m = 1; m <= 6; ++m) {
    // Id and number advance together: m = 3 gives id 741003 and number 7403. Rows added after the
    // loop reach a manifest again as b + m.
    const int64_t id = b + m, numero = 7400 + m;
    std::string chave = zeros(cuf, 2) + "2612" + cnpj + "58" + "001" + zeros(numero, 9) + "1" + zeros(id, 8);
    // Taken over the 43 characters before it is appended. For m = 1 those end in 58, 001,
    // 000007401, 1 and 00741001. The digit is kept as a character for the key and, less '0', as a
    // number for its own column.
    const char dv = digitoChave(chave);
    chave += dv;
    // What m changes must agree with the rows added later. Manifest 1 counts one CT-e and one
    // NF-e, two documents in all, and gets exactly those; the others count one NF-e. Emission is
    // at 8 + m hours, so manifest 5 is issued at 13:00 and authorised at 14:00, and it alone has
    // status A, a protocol and an authorisation date. Goods are worth 30000 + 1000 * m except on
    // the first (32000 for m = 2), and gross weight is 12500.5 + m except the flat 1000 of the
    // sixth.
    c.insert("tavro_fis.mdfe",
             {{"id_mdfe", whole(id)},
              {"codigo_empresa", whole(empresa)},
              {"numero_mdfe", whole(numero)},
              {"serie", txt("1")},
              {"chave_acesso", txt(chave)},
              {"chave_acesso_digito", whole(dv - '0')},
              {"situacao_mdfe", txt(m == 5 ? "A" : "D")},
              {"situacao_fechamento", txt("F")},
              {"modelo_codigo_documento", txt("58")},
              {"tipo_ambiente", whole(2)},
              // The company carries its own goods: an issuer of type 1 (transport service) lists no NF-e.
              {"tipo_emitente", whole(2)},
              {"tipo_transportador", txt("ETC")},
              {"modalidade_transporte", whole(1)},
              {"data_emissao", Value::date(emitido + (8 + m) / 24.0)},
              {"forma_emissao", whole(1)},
              {"processo_emissao", whole(0)},
              {"processo_emissao_versao", txt("3.00")},
              {"uf_carregamento_inicial", txt("SP")},
              {"uf_descarregamento_final", txt("SP")},
              {"emitente_uf_codigo_ibge", whole(cuf)},
              {"emitente_cnpj", txt(cnpj)},
              {"emitente_ie", txt("562377111111")},
              {"emitente_nome", txt(razao)},
              {"emitente_logradouro", txt("Rodovia Raposo Tavares")},
              {"emitente_numero", txt("KM 561")},
              {"emitente_bairro", txt("Distrito Industrial")},
              {"emitente_municipio_codigo", whole(3541406)},
              {"emitente_municipio", txt("Presidente Prudente")},
              {"emitente_cep", txt("19064-000")},
              {"emitente_uf", txt(uf)},
              {"emitente_fone", txt("1832220000")},
              {"emitente_email", txt("mdfe@boidourado.com.br")},
              {"total_quantidade_cte", whole(m == 1 ? 1 : 0)},
              {"total_quantidade_nfe", whole(1)},
              {"total_quantidade_doc", whole(m == 1 ? 2 : 1)},
              {"total_valor_mercadoria_transp", num(m == 1 ? 86400.5 : 30000.0 + 1000 * m)},
              {"total_unidade_medida_carga", txt("01")},
              {"total_peso_bruto_carga", num(m == 6 ? 1000.0 : 12500.5 + m)},
              {"informacao_complementar", m == 1 ? txt("Carga do romaneio 2") : nada()},
              {"tipo_carga", whole(3)},
              {"produto_predominante", txt("CARNE BOVINA RESFRIADA")},
              {"cep_inicial", txt("19064-000")},
              {"cep_final", txt("13010-000")},
              {"rntrc", txt("4455667")},
              {"sequencial_romaneio", m == 1 ? whole(2) : nada()},
              {"id_cte_viagem", m == 2 && viagem ? whole(viagem) : nada()},
              {"numero_protocolo", m == 5 ? txt("135260000074051") : nada()},
              {"data_autorizacao", m == 5 ? Value::date(emitido + 14 / 24.0) : nada()}});
    // Vehicles are told apart by manifest and ordem, with no sequence id. Each manifest gets just
    // this one, at ordem 1.
    c.insert("tavro_fis.mdfe_veiculo", {{"id_mdfe", whole(id)},
                                        {"ordem", whole(1)},
                                        {"codigo", txt("CV-74")},
                                        {"placa", txt("FTR7A40")},
                                        {"tara", whole(9100)},
                                        {"capacidade_kg", whole(30000)},
                                        {"capacidade_m3", whole(95)},
                                        {"outro_proprietario", whole(0)},
                                        {"tipo_rodado", txt("03")},
                                        {"tipo_carroceria", txt("02")},
                                        {"uf", txt("SP")}});
    // The loading town is Presidente Prudente for all six, the same town and state as in the
    // issuer's address and uf_carregamento_inicial above.
    c.insert("tavro_fis.mdfe_local_carregamento",
             {{"id_mdfe_local_carregamento", proximo(c, "tavro_fis.sq_mdfe_local_carregamento")},
              {"id_mdfe", whole(id)},
              {"id_cidade", whole(carga)}});
    c.insert("tavro_fis.mdfe_motorista", {{"id_mdfe_motorista", proximo(c, "tavro_fis.sq_mdfe_motorista")},
                                          {"id_mdfe", whole(id)},
                                          {"nome", txt("Pedro Almeida")},
                                          {"cpf", txt("52998224725")}});
    // Every manifest carries an NF-e: list 2's on the first, a key of its own on the others.
    std::string chaveNota = zeros(cuf, 2) + "2612" + cnpj + "55" + "001" + zeros(90000 + m, 9) + "1" + zeros(90000 + m, 8);
    // The right-hand side is worked out first, so the digit covers the 43 characters without
    // itself. Numbers run from 90001 to 90006, which keeps the six keys distinct.
    chaveNota += digitoChave(chaveNota);
    // Each row stores the generated key; the first also links to list 2's note when that was
    // found. All unload in Campinas, so the first manifest's second town has to come from its CT-e
    // below.
    c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", proximo(c, "tavro_fis.sq_mdfe_documento")},
                                          {"id_mdfe", whole(id)},
                                          {"modelo_tipo", whole(3)},
                                          {"id_nota_fiscal", m == 1 && notaLista ? whole(notaLista) : nada()},
                                          {"chave_acesso", txt(chaveNota)},
                                          {"municipio_descarregamento_id", whole(campinas)}});
  }
  // The first manifest's id, shared by the rows below that belong to list 2.
  const Value lista = whole(b + 1);
  // List 2's: its CT-e unloaded in the second town.
  std::string chaveCte = zeros(cuf, 2) + "2612" + cnpj + "57" + "001" + zeros(7301, 9) + "1" + zeros(7301, 8);
  // Built like the NF-e keys but with model 57 and the fixed number 7301, so the text is the same
  // whether or not a CT-e was found.
  chaveCte += digitoChave(chaveCte);
  // This is the CT-e that manifest 1 already counts in its totals; dropping it would leave
  // total_quantidade_cte and total_quantidade_doc one too high. It is modelo_tipo 1, against 3 for
  // the NF-e, and its different town gives the manifest two unloading groups.
  c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", proximo(c, "tavro_fis.sq_mdfe_documento")},
                                        {"id_mdfe", lista},
                                        {"modelo_tipo", whole(1)},
                                        {"id_cte", cteViagem ? whole(cteViagem) : nada()},
                                        {"chave_acesso", txt(chaveCte)},
                                        {"municipio_descarregamento_id", whole(ribeirao)}});
  // Loaded and unloaded in SP: no state of passage (the start and end states are never one).
  for (const char* lacre : {"LC-7401", "LC-7402"})
    c.insert("tavro_fis.mdfe_lacre",
             {{"id_mdfe_lacre", proximo(c, "tavro_fis.sq_mdfe_lacre")}, {"id_mdfe", lista}, {"numero_lacre", txt(lacre)}});
  // The CIOT sits on manifest 1 alone, which is what sets it apart from 7404 when the contracting
  // parties below are written or left out.
  c.insert("tavro_fis.mdfe_ciot", {{"id_mdfe_ciot", proximo(c, "tavro_fis.sq_mdfe_ciot")},
                                   {"id_mdfe", lista},
                                   {"registro_ciot", txt("740100000001")},
                                   {"cnpj", txt(cnpj)}});
  // Contracting parties: on the CIOT one and the toll-voucher one they stay out; on 7404 written.
  for (int m : {1, 3, 4})
    c.insert("tavro_fis.mdfe_contratante", {{"id_mdfe_contratante", proximo(c, "tavro_fis.sq_mdfe_contratante")},
                                            {"id_mdfe", whole(b + m)},
                                            {"cnpj", txt("33444555000181")},
                                            {"nome", txt("Frigorífico Pantanal Ltda")},
                                            {"numero_contrato", txt("CT-2026/74" + std::to_string(m))},
                                            {"valor_contrato_global", num(18000)}});
  // The road modal's purchase numbers are digits only.
  for (const char* compra : {"740301", "740302"})
    c.insert("tavro_fis.mdfe_vale_pedagio", {{"id_mdfe_vale_pedagio", proximo(c, "tavro_fis.sq_mdfe_vale_pedagio")},
                                             {"id_mdfe", whole(b + 3)},
                                             {"cnpj_fornecedor", txt("66777888000181")},
                                             {"cnpj_pagador", txt(cnpj)},
                                             {"numero_compra", txt(compra)},
                                             {"valor", num(compra[5] == '1' ? 143.2 : 88)},
                                             {"tipo", txt("01")},
                                             {"combinacao_veicular", whole(compra[5] == '1' ? 5 : 7)}});
  // Drawn once and kept, because the registrations below must point at this same policy; a second
  // call would take another number from the sequence.
  const Value seguro = proximo(c, "tavro_fis.sq_mdfe_seguro");
  c.insert("tavro_fis.mdfe_seguro", {{"id_mdfe_seguro", seguro},
                                     {"id_mdfe", lista},
                                     {"responsavel_seguro", whole(4)},
                                     {"cnpj_responsavel", txt(cnpj)},
                                     {"nome_seguradora", txt("Seguradora Rodoviária S.A.")},
                                     {"cnpj_seguradora", txt("77888999000181")},
                                     {"numero_apolice", txt("AP-740101")}});
  // Two registration numbers and one left blank.
  for (const char* n : {"06513102600000000000000000074011", "   ", "06513102600000000000000000074012"})
    c.insert("tavro_fis.mdfe_seguro_averbacao",
             {{"id_mdfe_seguro_averbacao", proximo(c, "tavro_fis.sq_mdfe_seguro_averbacao")},
              {"id_mdfe_seguro", seguro},
              {"numero_averbacao", txt(n)}});
  // Freight paid by PIX in two instalments (bank data stored too, left out under note 2021.001).
  const int64_t pagador = scalar(c, "select min(id_entidade) from tavro_ven.entidade where tipo_entidade = 'J'");
  // Kept for the same reason: the payment, its components and its instalments all share this id,
  // and the payment row goes in before those that refer to it.
  const Value pix = proximo(c, "tavro_fis.sq_mdfe_pagamento_frete");
  // The amounts tie up and should be changed together. The components, 320 + 8880, make the
  // contract's 9200; the advance of 2200 plus two instalments of 3500 makes 9200 as well. The
  // paying party is the lowest-numbered entity of type J, or null when there is none.
  c.insert("tavro_fis.mdfe_pagamento_frete", {{"id_mdfe_pagamento_frete", pix},
                                              {"id_mdfe", lista},
                                              {"id_responsavel_pagamento", pagador ? whole(pagador) : nada()},
                                              {"valor_contrato", num(9200)},
                                              {"transporte_alto_desempenho", whole(0)},
                                              {"tipo_pagamento", whole(1)},
                                              {"chave_pix", txt("financeiro@boidourado.com.br")},
                                              {"codigo_banco", whole(1)},
                                              {"codigo_agencia", txt("1234")},
                                              {"digito_agencia", txt("5")},
                                              {"cnpj_epef", txt("88999000000198")},
                                              {"valor_adiantamento", num(2200)},
                                              {"permite_antecipar_adiantamento", whole(0)},
                                              {"antecipacao_parcela", whole(0)}});
  // Type 1 carries 320 and type 99 the remaining 8880 of the contract.
  for (int tipo : {1, 99})
    c.insert("tavro_fis.mdfe_componentes_pag_frete",
             {{"id_mdfe_componentes_pag_frete", proximo(c, "tavro_fis.sq_mdfe_componentes_pag_frete")},
              {"id_mdfe_pagamento_frete", pix},
              {"tipo_componente", whole(tipo)},
              {"valor", num(tipo == 1 ? 320 : 8880)}});
  // Due on 10 January and 10 February 2027, after the December 2026 emission. Together they cover
  // the 7000 left once the advance is taken off.
  for (int mes : {1, 2})
    c.insert("tavro_fis.mdfe_pagamento_prazo",
             {{"id_mdfe_pagamento_prazo", proximo(c, "tavro_fis.sq_mdfe_pagamento_prazo")},
              {"id_mdfe_pagamento_frete", pix},
              {"data_vencimento", Value::date(dateOf(2027, mes, 10))},
              {"valor", num(mes == 1 ? 3500 : 3500)}});
}

}  // namespace suite::database::demo
