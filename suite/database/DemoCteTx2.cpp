// Demo rows of the document-server company's (MENSAGEIRO "M") CT-e reaching every TX2 group:
// a 4.00 normal CT-e with an NF-e, components, cargo, five vehicles
// (one a third party's), two drivers and previous documents of two issuers; a 3.00 one; an
// oldest-layout one with insurance, toll vouchers and a pickup place; a complement of two
// CT-e; a substitute whose taker changed, carrying other documents; a 3.00 annulment; a multimodal one. The takers take
// the roles 0 to 4; the CT-e are in typing unless said.
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoData.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

// The CT-e of the first company of `mensageiro` ("= 'M'" or "<> 'M'"), ids from b + 1, numbers
// from n + 1.
void ctesTx2(Context& c, const std::string& mensageiro, int64_t b, int64_t n0) {
  // The `mensageiro` argument is spliced in as an operator plus a literal, so it must be valid SQL
  // straight after the column name. Sorting by company code makes the first match the same on each
  // run.
  auto cur = c.db.query(
      "select p.codigo_empresa, e.cgc, e.uf, e.id_cidade from tavro_nfe.parametros p, tavro_fis.empresa e "
      "where e.codigo_empresa = p.codigo_empresa and p.mensageiro " + mensageiro + " order by p.codigo_empresa");
  // With no matching company the function returns before its first insert, so no row is left half
  // done.
  if (!cur->next()) return;
  const int64_t empresa = cur->value(0).asInt();
  const std::string cnpjEmpresa = cur->value(1).asText();
  std::string cnpj;
  // The access keys built further down need bare digits, so the punctuation is dropped here.
  // `cnpjEmpresa` keeps the stored form and is used again as the toll voucher payer.
  for (char ch : cnpjEmpresa)
    if (ch >= '0' && ch <= '9') cnpj += ch;
  // Only the state gets a default when null. A null city stays null, and goes on to the first two
  // parties, the start of the route and the pickup place.
  const std::string uf = cur->value(2).isNull() ? "MS" : cur->value(2).asText();
  const Value cidadeEmpresa = cur->value(3).isNull() ? nada() : whole(cur->value(3).asInt());
  cur.reset();
  // The destination must differ from the company's state so that the route is interstate: "SP"
  // gives "PR", and any other state, such as "MS", gives "SP".
  const std::string destino = uf == "SP" ? "PR" : "SP";
  // Five parties of their own: sender, dispatcher (registration "ISENTO"), receiver, addressee
  // (not an ICMS payer), other taker; each with a billing e-mail.
  struct Parte {
    const char *nome, *fone;
    // True stores type "F" with a generated CPF, false stores "J" with a generated CNPJ.
    bool pessoa;
    // A null pointer means no state registration and is stored through `nada()`, whereas "ISENTO"
    // is stored as text.
    const char* ie;
    int indicador;
  };
  // The order matters: the position here becomes the index in `partes`, and the CT-e rows pick
  // sender, dispatcher, receiver, addressee and other taker as 0 to 4.
  const Parte kPartes[] = {{"FRIGORIFICO PANTANAL LTDA", "(67) 3321-1000", false, "283.456.001", 1},
                           {"ARMAZENS GERAIS CERRADO LTDA", "(67) 3321-2000", false, "ISENTO", 2},
                           {"CENTRAL DE DISTRIBUICAO PAULISTA LTDA", "(11) 4004-3000", false, "110.042.490.114", 1},
                           {"MERCADO BOA VIZINHANCA", "(11) 4004-4000", false, nullptr, 9},
                           {"MARCOS ANTONIO FERREIRA", "(67) 99911-5000", true, nullptr, 9}};
  std::vector<int64_t> partes;
  // Counts the parties already written. It is raised in the middle of the insert below, so its
  // value depends on where it is read.
  int n = 0;
  // Read once before the loop, so the five parties take consecutive ids from here. If it were read
  // inside the loop, adding `n` would leave gaps.
  const int64_t primeira = std::stoll(texto(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade"));
  for (const Parte& p : kPartes) {
    // Uses `n` before it is raised: the first party gets `primeira + 0`, the fifth `primeira + 4`.
    const int64_t id = primeira + n;
    const std::string doc = p.pessoa ? c.newCpf() : c.newCnpj();
    // The `++n` inside "numero" is seen by the entries after it, because a braced list is
    // evaluated left to right. For the first party the number is "100" and `n` is already 1 when
    // city and state are chosen. So parties 1 and 2 get the company's town and state, and 3 to 5 a
    // town in SP. Moving "id_cidade" or "uf" above "numero" would shift that split by one.
    // `std::stoll` throws on text without a number, so an SP town has to exist.
    c.insert("tavro_ven.entidade", {{"id_entidade", whole(id)},
                                    {"codigo_entidade", whole(id)},
                                    {"nome", txt(p.nome)},
                                    {"tipo_entidade", txt(p.pessoa ? "F" : "J")},
                                    {"cpf_cnpj", txt(doc)},
                                    {"inscricao_estadual", p.ie ? txt(p.ie) : nada()},
                                    {"indicador_ie", whole(p.indicador)},
                                    {"endereco", txt("AV. DAS NACOES")},
                                    {"numero", txt(std::to_string(100 * ++n))},
                                    {"bairro", txt("CENTRO")},
                                    {"cep", txt("79002-000")},
                                    {"id_cidade", n <= 2 ? cidadeEmpresa : whole(std::stoll(texto(c, "select min(id_cidade) from tavro_fin.cidade where uf = 'SP'")))},
                                    {"uf", txt(n <= 2 ? uf : "SP")},
                                    {"telefone", txt(p.fone)},
                                    {"ativa", whole(1)}});
    partes.push_back(id);
    // `n` has been raised by now, so the mailboxes run from faturamento1 to faturamento5, and the
    // addressee `partes[3]` has faturamento4.
    c.insert("tavro_ven.entidade_email", {{"id_entidade_email", proximo(c, "tavro_ven.sq_entidade_email")},
                                          {"id_entidade", whole(id)},
                                          {"tipo_mail", txt("FA")},
                                          {"email", txt("faturamento" + std::to_string(n) + "@cliente.com.br")}});
  }
  // The technical contact only for the document server's company: the components company's
  // NF-e texts stay as they were.
  // The document server's company issues on layout 4.00.
  if (mensageiro == "= 'M'")
    c.db.execute("update tavro_nfe.parametros set versao_cte_modal = '4.00' where codigo_empresa = " + std::to_string(empresa) +
                 " and versao_cte_modal is null");
  // The test compares the argument's exact text, so a caller writing the same condition with other
  // spacing would skip both updates. `nvl` keeps a contact CNPJ that is already set, while the
  // contact name is overwritten each time.
  if (mensageiro == "= 'M'")
    c.db.execute("update tavro_nfe.parametros set nome_resp_tecnico = 'Equipe Fiscal Tavro', "
                 "cnpj_resp_tecnico = nvl(cnpj_resp_tecnico, '" + cnpj + "') where codigo_empresa = " +
                 std::to_string(empresa));

  // Comparing digits only finds the operation whether it is stored as "5353" or "5.353", and `min`
  // settles on one if both exist.
  const std::string cfop = texto(c, "select min(codigo_natureza_operacao) from tavro_mat.natureza_operacao "
                                    "where tavro.so_numero(codigo_natureza_operacao) = '5353'");
  std::string natureza = cfop;
  // Empty text stands for no such operation. It is then created as "5.353", so the CT-e and their
  // documents have a code to refer to.
  if (natureza.empty()) {
    natureza = "5.353";
    c.insert("tavro_mat.natureza_operacao", {{"codigo_natureza_operacao", txt(natureza)},
                                             {"nome", txt("PRESTACAO DE SERVICO DE TRANSPORTE")},
                                             {"operacao", txt("S")}});
  }
  // The town of each end of the route: the company's and one of another state.
  const Value cidadeDestino = whole(std::stoll(texto(c, "select min(id_cidade) from tavro_fin.cidade where uf = '" + destino + "'")));
  // Two materials as the value components.
  std::vector<int64_t> materiais;
  // Takes at most two. With fewer materials the vector is shorter, and the component loops below
  // follow its size instead of assuming two.
  auto mat = c.db.query("select sequencial_material from tavro_mat.material order by sequencial_material");
  while (materiais.size() < 2 && mat->next()) materiais.push_back(mat->value(0).asInt());
  mat.reset();
  // The component id is `b + 1 + i`. The service and complement rows below rebuild it with the
  // same formula instead of looking it up, so the three places must change together.
  for (std::size_t i = 0; i < materiais.size(); ++i)
    c.insert("tavro_fis.cte_componente_transporte",
             {{"id_cte_componente_transporte", whole(int64_t(b + 1 + i))}, {"sequencial_material", whole(materiais[i])}});

  struct Cte {
    int64_t id, numero;
    // `tipo` 0 also brings in the dispatcher and the receiver. `tomador` 4 is the one role that
    // fills `id_tomador`, since roles 0 to 3 point at parties the CT-e already names.
    int tipo, servico, tomador;
    // `cst` selects the tax figures in the insert: "20" reduces the base, "40" adds the exemption
    // value and benefit code, and the others take the full base.
    const char *versao, *cst, *situacao;
  };
  // Later code addresses these rows by offset, for example `b + 5` for the substitute, and not
  // through this array. Reordering or renumbering the rows means revising each such use down to
  // the end of the function.
  const Cte ctes[] = {
      {b + 1, n0 + 1, 0, 0, 0, "4.00", "00", "D"},  // normal
      {b + 2, n0 + 2, 0, 0, 1, "3.00", "20", "D"},  // normal of layout 3.00
      {b + 3, n0 + 3, 0, 0, 4, "2.00", "60", "D"},  // oldest layout
      {b + 4, n0 + 4, 1, 0, 2, "4.00", "00", "D"},  // complement of two CT-e
      {b + 5, n0 + 5, 3, 0, 2, "4.00", "00", "D"},  // substitute of (b + 1), another taker
      {b + 6, n0 + 6, 2, 0, 3, "3.00", "40", "D"},  // annulment
      {b + 7, n0 + 7, 0, 4, 3, "4.00", "00", "D"},  // linked to a multimodal one
  };
  // Dates count in days, so this is ten hours into `c.today`. The `10.0` matters, as the integer
  // division `10 / 24` would give 0.
  const double emissao = c.today + 10.0 / 24;
  for (const Cte& t : ctes) {
    // For CST "20" the base is 4500.00 less 20%, that is 3600.00, and 12% of it is 432.00. For the
    // others 12% of 4500.00 is 540.00. `cst` is wrapped in `std::string` before each comparison
    // because `==` on two `const char*` would compare addresses. The amounts are written out, so a
    // change to the total, the rate or the reduction has to be carried through by hand.
    c.insert("tavro_fis.cte", {{"id_cte", whole(t.id)},
                               {"codigo_empresa", whole(empresa)},
                               {"numero_documento", whole(t.numero)},
                               {"serie", txt("1")},
                               {"situacao", txt(t.situacao)},
                               {"tomador_papel", whole(t.tomador)},
                               {"id_remetente", whole(partes[0])},
                               {"id_expedidor", t.tipo == 0 ? whole(partes[1]) : nada()},
                               {"id_recebedor", t.tipo == 0 ? whole(partes[2]) : nada()},
                               {"id_destinatario", whole(partes[3])},
                               {"id_tomador", t.tomador == 4 ? whole(partes[4]) : nada()},
                               {"tipo_cte", whole(t.tipo)},
                               {"tipo_servico", whole(t.servico)},
                               {"versao_modal", txt(t.versao)},
                               {"data_emissao", Value::date(emissao)},
                               {"codigo_natureza_operacao", txt(natureza)},
                               {"forma_pagamento", whole(1)},
                               {"tipo_impressao", whole(1)},
                               {"forma_emissao", whole(1)},
                               {"tipo_ambiente", whole(2)},
                               {"processo_emissao", whole(0)},
                               {"versao_processo", txt("TAVRO 1.0")},
                               {"id_cidade_inicio", cidadeEmpresa},
                               {"id_cidade_fim", cidadeDestino},
                               {"uf_inicio", txt(uf)},
                               {"uf_fim", txt(destino)},
                               {"retira", whole(1)},
                               {"observacoes_gerais", txt("Carga refrigerada.\nManter entre 0 e 4 graus.")},
                               {"valor_prestacao_servico_total", num(4500.00)},
                               {"valor_prestacao_serv_receber", num(4500.00)},
                               {"valor_carga", num(98000.00)},
                               {"produto_predominante", txt("CARNE BOVINA RESFRIADA")},
                               {"mrodo_rntrc", txt("12345678")},
                               {"icms_simples_nacional", whole(0)},
                               {"codigo_situacao_tributaria", txt(t.cst)},
                               {"base_calculo_icms", num(std::string(t.cst) == "20" ? 3600.00 : 4500.00)},
                               {"percentual_reducao_base_icms", std::string(t.cst) == "20" ? num(20) : nada()},
                               {"aliquota_icms", num(12)},
                               {"valor_icms", num(std::string(t.cst) == "20" ? 432.00 : 540.00)},
                               {"valor_desoneracao_icms", std::string(t.cst) == "40" ? num(540.00) : nada()},
                               {"codigo_beneficio_icms", std::string(t.cst) == "40" ? txt("MS800001") : nada()},
                               {"fechado", whole(1)}});
  }
  // The oldest layout: insurance, toll vouchers, the pickup place, the forecast and the CIOT.
  c.db.execute("update tavro_fis.cte set retirada_diferente = 1, retirada_cnpj = '" + c.newCnpj() +
               "', retirada_nome = 'Entreposto Pantanal', retirada_endereco = 'Rodovia BR-163', retirada_numero = 'KM 12', "
               "retirada_bairro = 'Zona Rural', retirada_id_cidade = id_cidade_inicio, mrodo_lotacao = 1, "
               "registro_ciot = '123456789012', mrodo_data_previsao_entrega = data_emissao + 2 where id_cte = " + std::to_string(b + 3));
  // The complement's complemented key (layout 4.00), the substitute's references, the annulment's.
  const std::string chave1 = texto(c, "select chave_acesso_cte from tavro_fis.v_cte where id_cte = " + std::to_string(b + 1));
  // Both keys are read through the view by id, so this has to come after the loop that inserts the
  // CT-e. They serve the complement, the substitute and the annulment.
  const std::string chave2 = texto(c, "select chave_acesso_cte from tavro_fis.v_cte where id_cte = " + std::to_string(b + 2));
  // The CT-e itself holds only the first complemented key. Both keys go into `cte_complemento`
  // near the end of the function.
  c.db.execute("update tavro_fis.cte set chave_acesso_complemento = '" + chave1 + "' where id_cte = " + std::to_string(b + 4));
  // The substitute points at `b + 1` twice, by id and by key. Its own role 2 against role 0 there
  // is what makes the taker differ. The NF-e key is the lowest one stored, whichever company
  // issued it.
  c.db.execute("update tavro_fis.cte set id_cte_substituido = " + std::to_string(b + 1) + ", ctesub_ch_acesso_cte_original = '" + chave1 +
               "', ctesub_tomador_icms = 1, ctesub_chv_nfe_emitido_tomador = 1, ctesub_chave_nfe = '" +
               texto(c, "select min(chave_acesso) from tavro_nfe.nota_fiscal where chave_acesso is not null") +
               "' where id_cte = " + std::to_string(b + 5));
  // The annulment targets `b + 2`, which is on the same 3.00 layout. The declaration is dated one
  // day before the emission.
  c.db.execute("update tavro_fis.cte set cteanu_ch_acesso_anulada = '" + chave2 +
               "', cteanu_data_declara_nao_icms = data_emissao - 1 where id_cte = " + std::to_string(b + 6));
  c.db.execute("update tavro_fis.cte set icms_simples_nacional = 0 where id_cte between " + std::to_string(b + 1) + " and " + std::to_string(b + 7));

  // Documents: an NF-e, a paper invoice, other documents (99 and 10).
  auto documento = [&](int64_t cte, int modelo, int64_t numero, bool retirada) {
    // `modelo` drives the row. 55 has zero ICMS figures and an access key, 99 and 10 have a
    // delivery forecast three days ahead, and 1 has neither key nor forecast. The key adds up to
    // 44 digits (6 + 14 + 5 + 9 + 1 + 8 + 1) only when `numero` has five digits, because the zeros
    // before it are fixed: 77001 becomes "000077001" and then "00077001". A number of another
    // length would shift the positions after it.
    c.insert("tavro_fis.cte_documento", {{"id_cte_documento", proximo(c, "tavro_fis.sq_cte_documento")},
                                         {"id_cte", whole(cte)},
                                         {"modelo_documento", whole(modelo)},
                                         {"serie", txt("1")},
                                         {"numero_documento", whole(numero)},
                                         {"data_emissao", Value::date(c.today - 1)},
                                         {"valor_base_icms", num(modelo == 55 ? 0 : 1000.00)},
                                         {"valor_icms", num(modelo == 55 ? 0 : 120.00)},
                                         {"valor_base_icms_st", num(0)},
                                         {"valor_icms_st", num(0)},
                                         {"valor_produtos", num(1000.00)},
                                         {"valor_total", num(1000.00)},
                                         {"codigo_natureza_operacao", txt(natureza)},
                                         {"nfe_chave_acesso", modelo == 55 ? txt("502601" + cnpj + "55001" + "0000" + std::to_string(numero) + "1" + "000" + std::to_string(numero) + "5") : nada()},
                                         {"nfe_pin", nada()},
                                         {"data_previsao_entrega", modelo == 99 || modelo == 10 ? Value::date(c.today + 3) : nada()},
                                         {"retirada_diferente", whole(retirada ? 1 : 0)},
                                         {"retirada_cnpj", retirada ? txt("12.345.678/0001-95") : nada()},
                                         {"retirada_nome", retirada ? txt("Entreposto Pantanal") : nada()},
                                         {"retirada_endereco", retirada ? txt("Rodovia BR-163") : nada()},
                                         {"retirada_numero", retirada ? txt("KM 12") : nada()},
                                         {"retirada_bairro", retirada ? txt("Zona Rural") : nada()},
                                         {"retirada_id_cidade", retirada ? cidadeEmpresa : nada()}});
  };
  // One kind per CT-e, as the layout's choice asks: NF-e on the normal ones, other documents on
  // the substitute, a paper invoice on the oldest one.
  for (int64_t cte : {(b + 1), (b + 2), (b + 7)}) documento(cte, 55, 77001, false);
  // The substitute gets one document of each kind that carries a delivery forecast.
  documento((b + 5), 99, 9901, false);
  documento((b + 5), 10, 1001, false);
  // The one document with its own pickup place, matching the pickup place set on the same CT-e
  // above.
  documento((b + 3), 1, 5502, true);
  documento((b + 6), 55, 77002, false);  // an annulment carries no documents

  // Components and cargo of every CT-e but the complement.
  for (int64_t cte : {(b + 1), (b + 2), (b + 3), (b + 4), (b + 5), (b + 7)}) {
    // The list above includes the complement `b + 4` and leaves out the annulment `b + 6`. With
    // two materials the components are 4000.00 and 500.00, which add up to the 4500.00 in the
    // CT-e's service total. Changing one side means changing the other.
    for (std::size_t i = 0; i < materiais.size(); ++i)
      c.insert("tavro_fis.cte_servico_componente",
               {{"id_cte_servico_componente", proximo(c, "tavro_fis.sq_cte_servico_componente")},
                {"id_cte", whole(cte)},
                {"id_cte_componente_transporte", whole(int64_t(b + 1 + i))},
                {"valor", num(i == 0 ? 4000.00 : 500.00)}});
    c.insert("tavro_fis.cte_carga", {{"id_cte_carga", proximo(c, "tavro_fis.sq_cte_carga")},
                                     {"id_cte", whole(cte)},
                                     {"codigo_unidade", txt("01")},
                                     {"tipo_medida", txt("PESO")},
                                     {"quantidade", num(24500.5)}});
  }
  // A second cargo line for `b + 1` alone, beside its weight line. Its unit "07" lasts only until
  // the last update of this function, which finds the row by that code.
  c.insert("tavro_fis.cte_carga", {{"id_cte_carga", proximo(c, "tavro_fis.sq_cte_carga")},
                                   {"id_cte", whole((b + 1))},
                                   {"codigo_unidade", txt("07")},
                                   {"tipo_medida", txt("CAIXAS")},
                                   {"quantidade", num(850)}});

  // Insurance and toll vouchers of the oldest layout.
  c.insert("tavro_fis.seguradora", {{"id_seguradora", whole((b + 1))}, {"nome", txt("Seguradora Rodoviária S.A.")}});
  // Both rows refer to the insurer inserted just above, whose id `b + 1` merely equals the first
  // CT-e's id. The insured value repeats the CT-e's `valor_carga` of 98000.00.
  for (int64_t cte : {(b + 1), (b + 3)})
    c.insert("tavro_fis.cte_seguro", {{"id_cte_seguro", proximo(c, "tavro_fis.sq_cte_seguro")},
                                      {"id_cte", whole(cte)},
                                      {"responsavel_seguro", whole(4)},
                                      {"id_seguradora", whole((b + 1))},
                                      {"numero_apolice", txt("AP-778812")},
                                      {"numero_averbacao", txt("0651310260000001")},
                                      {"valor_carga", num(98000.00)}});
  // One voucher each: purchase 4401 goes to `b + 3` and 4402 to `b + 1`. The payer is the
  // company's CNPJ in its stored form, not the bare digits.
  for (int v = 0; v < 2; ++v)
    c.insert("tavro_fis.cte_vale_pedagio", {{"id_cte_vale_pedagio", proximo(c, "tavro_fis.sq_cte_vale_pedagio")},
                                            {"id_cte", whole(v == 0 ? (b + 3) : (b + 1))},
                                            {"cnpj_fornecedor", txt("04.088.208/0001-65")},
                                            {"numero_compra", txt(std::to_string(4401 + v))},
                                            {"cnpj_pagador", txt(cnpjEmpresa)}});

  // Vehicles: five on the normal CT-e (the fifth never written), two on the others.
  struct Veiculo {
    int64_t cte;
    // `pessoa` and `ie` are read only when `propriedade` is "T". Such a row must set both, because
    // building a `std::string` from a null pointer is undefined.
    const char *placa, *rodado, *propriedade, *pessoa, *ie;
    // Kilograms. Zero marks a vehicle that carries no load itself, and it also changes the tare,
    // the volume and the body type below.
    int capacidade;
  };
  // The substitute and the multimodal CT-e have one vehicle each, with the same plate as the first
  // one of `b + 1`. The complement and the annulment have none.
  const Veiculo veiculos[] = {
      {(b + 1), "HTK1A23", "03", "P", nullptr, nullptr, 0},
      {(b + 1), "QAB4C56", "00", "T", "F", "ISENTO", 27000},
      {(b + 1), "QAB4C57", "00", "P", nullptr, nullptr, 27000},
      {(b + 1), "HTK1A24", "02", "P", nullptr, nullptr, 0},
      {(b + 1), "QAB4C58", "00", "P", nullptr, nullptr, 25000},
      {(b + 2), "HTK2B11", "03", "P", nullptr, nullptr, 0},
      {(b + 2), "QAC1D22", "00", "P", nullptr, nullptr, 30000},
      {(b + 3), "HTK3C33", "03", "P", nullptr, nullptr, 0},
      {(b + 3), "QAD2E44", "00", "T", "J", "28.123.456-7", 30000},
      {(b + 5), "HTK1A23", "03", "P", nullptr, nullptr, 0},
      {(b + 7), "HTK1A23", "03", "P", nullptr, nullptr, 0},
  };
  for (const Veiculo& v : veiculos) {
    const bool terceiro = std::string(v.propriedade) == "T";
    // Capacity decides three other columns. "QAB4C56" with 27000 gets tare 7400, 90 cubic metres
    // and body "02", while "HTK1A23" with 0 gets tare 8900 and neither of the others. The owner
    // columns are filled only for a third party's vehicle: "F" takes a CPF and "J" a CNPJ, and the
    // owner's state is the destination, so it differs from the vehicle's.
    c.insert("tavro_fis.cte_veiculo", {{"id_cte_veiculo", proximo(c, "tavro_fis.sq_cte_veiculo")},
                                       {"id_cte", whole(v.cte)},
                                       {"codigo_equipamento", txt(std::string("EQ-") + v.placa)},
                                       {"renavam", txt("1234567")},
                                       {"placa", txt(v.placa)},
                                       {"tara", whole(v.capacidade ? 7400 : 8900)},
                                       {"capacidade_kg", whole(v.capacidade)},
                                       {"capacidade_m3", v.capacidade ? whole(90) : nada()},
                                       {"tipo_propriedade_veiculo", txt(v.propriedade)},
                                       {"tipo_rodado", txt(v.rodado)},
                                       {"tipo_carroceria", v.capacidade ? txt("02") : nada()},
                                       {"uf", txt(uf)},
                                       {"proprietario_tipo_pessoa", terceiro ? txt(v.pessoa) : nada()},
                                       {"proprietario_cpf_cnpj",
                                        terceiro ? txt(std::string(v.pessoa) == "F" ? "123.456.789-09" : "07.526.557/0001-00") : nada()},
                                       {"proprietario_rntrc", terceiro ? txt("4567") : nada()},
                                       {"proprietario_nome", terceiro ? txt("Transportes Frio Sul") : nada()},
                                       {"proprietario_ie", terceiro ? txt(v.ie) : nada()},
                                       {"proprietario_uf", terceiro ? txt(destino) : nada()}});
  }
  // The CPF is stored just as the caller writes it. The calls below pass one with punctuation and
  // one with bare digits, so readers of this table meet both forms.
  auto motorista = [&](int64_t cte, const char* nome, const char* cpf) {
    c.insert("tavro_fis.cte_motorista", {{"id_cte_motorista", proximo(c, "tavro_fis.sq_cte_motorista")},
                                         {"id_cte", whole(cte)},
                                         {"nome", txt(nome)},
                                         {"cpf", txt(cpf)}});
  };
  motorista((b + 1), "João Batista Moreira", "012.345.678-90");
  motorista((b + 1), "Pedro Alves Cunha", "98765432100");
  motorista((b + 2), "João Batista Moreira", "012.345.678-90");
  motorista((b + 3), "Pedro Alves Cunha", "98765432100");

  // Previous documents of two issuers (the second's key names another CNPJ), and the
  // multimodal CT-e's keys.
  const std::string outroEmissor = c.newCnpj();
  // The parameters `cnpj` and `n` hide the outer variables of the same names, so the key carries
  // the issuer passed in. The number is padded to nine digits: 3101 becomes "000003101". With a
  // CNPJ of 14 bare digits the key has 44. A number of more than nine digits would make the
  // padding length wrap round and the string constructor throw.
  auto anterior = [&](int64_t cte, const std::string& cnpj, int n) {
    c.insert("tavro_fis.cte_docanterior",
             {{"id_cte_docanterior", proximo(c, "tavro_fis.sq_cte_docanterior")},
              {"id_cte", whole(cte)},
              {"chave_acesso", txt("502601" + cnpj + "57001" + std::string(9 - std::to_string(n).size(), '0') +
                                   std::to_string(n) + "1" + "00000000" + "0")}});
  };
  // The other issuer is a registered entity: its registration, state and name go with its keys.
  const int64_t emissor = std::stoll(texto(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade"));
  // The id was read after the five parties were inserted, so it follows theirs. `cpf_cnpj` has to
  // be the same `outroEmissor` used in the keys, since that is what ties a key to this entity.
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(emissor)},
                                  {"codigo_entidade", whole(emissor)},
                                  {"nome", txt("TRANSPORTADORA PARCEIRA DO CERRADO LTDA")},
                                  {"tipo_entidade", txt("J")},
                                  {"cpf_cnpj", txt(outroEmissor)},
                                  {"inscricao_estadual", txt("283.999.001")},
                                  {"uf", txt("MS")},
                                  {"ativa", whole(1)}});
  // The two issuers alternate here, so the rows of one issuer are not next to each other in
  // insertion order. Code that lists documents per issuer has to gather them.
  anterior((b + 1), cnpj, 3101);
  anterior((b + 1), outroEmissor, 3102);
  anterior((b + 1), cnpj, 3103);
  anterior((b + 7), outroEmissor, 3104);

  // The multimodal CT-e's addressee is the same shop's branch in the free-trade zone's register:
  // its own entity and CNPJ, with a SUFRAMA registration.
  const int64_t suframa = emissor + 1;
  // The addressee's CNPJ is read back and reduced to digits, because the next step cuts it by
  // position.
  std::string raiz;
  for (char ch : texto(c, "select cpf_cnpj from tavro_ven.entidade where id_entidade = " + std::to_string(partes[3])))
    if (ch >= '0' && ch <= '9') raiz += ch;
  // The first eight digits of a CNPJ identify the business and the next four the establishment.
  // Keeping the former and setting "0002" gives another branch of the same shop, and the check
  // digits are worked out again for the new number.
  const std::string filial = cnpjWithCheckDigits(raiz.substr(0, 8) + "0002");
  // One list serves both the insert and the select, which keeps the two in the same order. The id,
  // code, CNPJ and SUFRAMA columns stay out of it because the branch needs its own values there.
  const std::string colunas = "nome, nome_fantasia, tipo_entidade, inscricao_estadual, "
                              "indicador_ie, endereco, numero, bairro, cep, id_cidade, uf, telefone, email, ativa";
  c.db.execute("insert into tavro_ven.entidade (id_entidade, codigo_entidade, cpf_cnpj, suframa, " + colunas + ") select " +
               std::to_string(suframa) + ", " + std::to_string(suframa) + ", '" + filial + "', '200400029', " + colunas +
               " from tavro_ven.entidade where id_entidade = " + std::to_string(partes[3]));
  // Mailboxes live in a table of their own, which the copy above does not reach. The branch
  // therefore gets its own row with the shop's address.
  c.insert("tavro_ven.entidade_email", {{"id_entidade_email", proximo(c, "tavro_ven.sq_entidade_email")},
                                        {"id_entidade", whole(suframa)},
                                        {"tipo_mail", txt("FA")},
                                        {"email", txt("faturamento4@cliente.com.br")}});
  // Done only now because the branch has to exist first. The other CT-e keep the original shop as
  // addressee.
  c.db.execute("update tavro_fis.cte set id_destinatario = " + std::to_string(suframa) + " where id_cte = " +
               std::to_string(b + 7));

  // The complemented CT-e, two, with the components each complements.
  for (int k = 0; k < 2; ++k) {
    // The id is held in a variable because the header row and its component rows must share it.
    // Asking the sequence again would give another number.
    const Value complemento = proximo(c, "tavro_fis.sq_cte_complemento");
    c.insert("tavro_fis.cte_complemento",
             {{"id_cte_complemento", complemento}, {"id_cte", whole((b + 4))}, {"chave_acesso", txt(k == 0 ? chave1 : chave2)}});
    // Each component of the first key complements 150.00 and each of the second 75.50. With two
    // materials that makes 300.00 and 151.00.
    for (std::size_t i = 0; i < materiais.size(); ++i)
      c.insert("tavro_fis.cte_complemento_componente",
               {{"id_cte_complemento_componente", proximo(c, "tavro_fis.sq_cte_complemento_componente")},
                {"id_cte_complemento", complemento},
                {"id_cte_componente_transporte", whole(int64_t(b + 1 + i))},
                {"valor", num(k == 0 ? 150.00 : 75.50)}});
  }

  // The other issuer's second key on the normal CT-e: both issuers list several documents.
  anterior((b + 1), outroEmissor, 3105);
  // Its boxes counted as units: "07" is no unit of the 4.00 layout (00 to 05).
  c.db.execute("update tavro_fis.cte_carga set codigo_unidade = '03' where codigo_unidade = '07' and id_cte = " +
               std::to_string(b + 1));
}

// The CT-e take ids 83101 to 83107 and numbers 3301 to 3307. Components start at 83101 too, and
// the insurer is 83101, each in its own table. Other demo rows in these tables must stay clear of
// those values.
void cteTx2(Context& c) { ctesTx2(c, "= 'M'", 83100, 3300); }

}  // namespace suite::database::demo
