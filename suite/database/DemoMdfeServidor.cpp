// Demo manifests of the document-server company (MENSAGEIRO "M") for its MDF-e page, numbers
// 601 on: one of a transport service reaching every carrier's group (two loading towns, the
// route, unloading towns holding CT-e, a CT-e whose town has no row, seals, trailers 2 to 4 with
// one of another owner, CIOT, drivers, toll vouchers, insurance with two registrations, freight
// paid by PIX with components and instalments; no paper CT or NF, which the layout 3.00 no
// longer has); one of its issuer's own cargo with a contracting party, neither CIOT nor voucher,
// its NF-e (one in FS-DA with its contingency key) and freight paid by bank; two without any
// optional group (603, and 610 never weighed); two of own cargo whose loads hold an NF-e in
// processing (604) and one in contingency typing (605); and manifests in P, A, C and E. As the
// authority has it, a transport service (issuer type 1) lists CT-e and own cargo (type 2)
// NF-e; every key carries the manifest's code and its true check digit, every manifest its
// tractor and driver, its loading town and its documents' unloading towns. Their tax ids and dates are
// fixed so that the TX2 texts can be compared byte for byte.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// 10/01/2026 plus an hour of the day.
Value emissao(double horas) { return Value::date(46032.0 + horas / 24.0); }
// A key of model 58, series 1, emission mode 1, of the issuer's state: the manifest's number, its
// code (its id, as its TX2 writes it) and the check digit.
std::string chaveMDFe(int numero, int64_t codigo) {
  const std::string k = "50" "2601" "11222333000181" "58" "001" + zeros(numero, 9) + "1" + zeros(codigo, 8);
  return k + digitoChave(k);
}
// A key of an NF-e (55) or CT-e (57) of January 2026, series 1, code the number, with its check digit.
std::string chaveDocumento(const std::string& uf, const std::string& cnpj, int modelo, int numero, int forma = 1) {
  const std::string k = uf + "2601" + cnpj + std::to_string(modelo) + "001" + zeros(numero, 9) + std::to_string(forma) +
                        zeros(numero, 8);
  return k + digitoChave(k);
}
std::string chaveNFe(int numero, int forma) { return chaveDocumento("50", "11222333000181", 55, numero, forma); }
std::string chaveCTe(int numero) { return chaveDocumento("50", "11222333000181", 57, numero); }
}  // namespace

void mdfeDocumentServer(Context& c) {
  auto cur = c.db.query(
      "select p.codigo_empresa from tavro_nfe.parametros p, tavro_fis.empresa e "
      "where e.codigo_empresa = p.codigo_empresa and p.mensageiro = 'M' order by p.codigo_empresa");
  if (!cur->next()) return;
  const int64_t empresa = cur->value(0).asInt();
  cur.reset();

  // Towns: two with the same IBGE code (one unloading group), the loading ones, the unloading ones
  // (of the manifest's end state).
  const int64_t cidade0 = proxima(c, "tavro_fin.cidade", "id_cidade", 96501);
  struct Cidade {
    const char *nome, *uf;
    int64_t ibge;
  };
  const Cidade cidades[] = {{"Campo Grande", "MS", 5002704}, {"Dourados", "MS", 5003702},
                            {"São Paulo", "SP", 3550308},    {"Sao Paulo (Capital)", "SP", 3550308},
                            {"Campinas", "SP", 3509502}};
  for (int i = 0; i < 5; ++i)
    c.insert("tavro_fin.cidade", {{"id_cidade", whole(cidade0 + i)},
                                  {"descricao", txt(cidades[i].nome)},
                                  {"uf", txt(cidades[i].uf)},
                                  {"codigo_ibge", whole(cidades[i].ibge)}});
  const int64_t semCidade = cidade0 + 50;  // no CIDADE row

  // The freight's paying parties and the linked CT-e and NF-e.
  const int64_t entidade0 = proxima(c, "tavro_ven.entidade", "id_entidade", 96501);
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidade0)},
                                  {"nome", txt("Frigorífico Pantanal Ltda")},
                                  {"tipo_entidade", txt("J")},
                                  {"cpf_cnpj", txt("33444555000181")}});
  c.insert("tavro_ven.entidade", {{"id_entidade", whole(entidade0 + 1)},
                                  {"nome", txt("Antônio Carreteiro")},
                                  {"tipo_entidade", txt("F")},
                                  {"cpf_cnpj", txt("12345678909")}});
  const int64_t cte = proxima(c, "tavro_fis.cte", "id_cte", 96501);
  c.insert("tavro_fis.cte", {{"id_cte", whole(cte)},
                             {"codigo_empresa", whole(empresa)},
                             {"numero_documento", whole(9601)},
                             {"serie", txt("1")},
                             {"situacao", txt("A")},
                             {"chave_acesso", txt(chaveCTe(9601))}});
  const int64_t nota0 = proxima(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal", 96501);
  c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(nota0)},
                                     {"codigo_empresa", whole(empresa)},
                                     {"tipo_documento", whole(1)},
                                     {"especie", txt("NFE")},
                                     {"nome_dest", txt("Atacadista Paulista Ltda")},
                                     {"serie", txt("1")},
                                     {"numero_documento", whole(9601)},
                                     {"chave_acesso", txt(chaveNFe(9601, 5))},
                                     {"situacao", txt("A")},
                                     {"forma_emissao", whole(5)},
                                     {"chave_acesso_contingencia", txt("501000000009601500000000000000961234")}});
  // The load of manifest 604 holds an NF-e in processing; 605's an NF-e in contingency typing.
  c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(nota0 + 1)},
                                     {"codigo_empresa", whole(empresa)},
                                     {"tipo_documento", whole(1)},
                                     {"especie", txt("NFE")},
                                     {"nome_dest", txt("Atacadista Paulista Ltda")},
                                     {"serie", txt("1")},
                                     {"numero_documento", whole(9602)},
                                     {"chave_acesso", txt(chaveNFe(9602, 1))},
                                     {"situacao", txt("P")},
                                     {"forma_emissao", whole(1)}});
  c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(nota0 + 2)},
                                     {"codigo_empresa", whole(empresa)},
                                     {"tipo_documento", whole(1)},
                                     {"especie", txt("NFE")},
                                     {"nome_dest", txt("Atacadista Paulista Ltda")},
                                     {"serie", txt("1")},
                                     {"numero_documento", whole(9603)},
                                     {"chave_acesso", txt(chaveNFe(9603, 2))},
                                     {"situacao", txt("D")},
                                     {"forma_emissao", whole(2)}});
  const int64_t saida0 = proxima(c, "tavro_mat.nota_saida", "sequencial_nota_saida", 96501);
  const int64_t romaneio = proxima(c, "tavro_fis.mdfe", "nvl(sequencial_romaneio, 0)", 96501);
  for (int i = 0; i < 2; ++i)
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida0 + i)},
                                      {"codigo_empresa", whole(empresa)},
                                      {"nota_saida", whole(9602 + i)},
                                      {"id_nota_fiscal", whole(nota0 + 1 + i)},
                                      {"sequencial_romaneio", whole(romaneio + i)}});

  // The manifests: 601 full, 602 own cargo with a contracting party, 603 bare, 604 own cargo
  // whose load is in P, 605 own cargo whose load is in contingency typing, 606 P, 607 A, 608 C,
  // 609 E, 610 bare and never weighed.
  const int64_t mdfe0 = proxima(c, "tavro_fis.mdfe", "id_mdfe", 96501);
  const char* situacoes = "DDDDDPACED";
  for (int m = 0; m < 10; ++m) {
    const bool ms = m != 1;  // 602 starts in São Paulo
    const bool nua = m == 2 || m == 9;
    const bool propria = m == 1 || m == 3 || m == 4;  // own cargo: lists NF-e
    const bool autorizada = m >= 6 && m <= 8;          // A, C and E: 610 is in typing
    c.insert("tavro_fis.mdfe",
             {{"id_mdfe", whole(mdfe0 + m)},
              {"codigo_empresa", whole(empresa)},
              {"numero_mdfe", whole(601 + m)},
              {"serie", txt("1")},
              // The key's state is the issuer's, wherever the manifest starts.
              {"chave_acesso", txt(chaveMDFe(601 + m, mdfe0 + m))},
              {"chave_acesso_digito", whole(chaveMDFe(601 + m, mdfe0 + m).back() - '0')},
              {"situacao_mdfe", txt(std::string(1, situacoes[m]))},
              {"situacao_fechamento", txt("F")},
              {"modelo_codigo_documento", txt("58")},
              {"tipo_ambiente", whole(2)},
              {"tipo_emitente", whole(propria ? 2 : 1)},
              {"tipo_transportador", nua ? Value::null() : txt(m == 1 ? "TAC" : "ETC")},
              {"modalidade_transporte", whole(1)},
              {"data_emissao", emissao(10 + m / 4.0)},
              {"forma_emissao", whole(1)},
              {"processo_emissao", whole(0)},
              {"processo_emissao_versao", txt("3.00")},
              {"uf_carregamento_inicial", txt(ms ? "MS" : "SP")},
              {"uf_descarregamento_final", txt(nua ? "MS" : "SP")},
              {"emitente_uf_codigo_ibge", whole(50)},
              {"emitente_cnpj", txt("11222333000181")},
              {"emitente_ie", txt("283456789")},
              {"emitente_nome", txt("Transportadora Demonstração Ltda")},
              {"emitente_fantasia", nua ? Value::null() : txt("TransDemo")},
              {"emitente_logradouro", txt("Avenida Afonso Pena")},
              {"emitente_numero", txt("1500")},
              {"emitente_complemento", m == 0 ? txt("Sala 4\r\nBloco B") : Value::null()},
              {"emitente_bairro", txt("Centro")},
              {"emitente_municipio_codigo", whole(5002704)},
              {"emitente_municipio", txt("Campo Grande")},
              {"emitente_cep", txt("79002-070")},
              {"emitente_uf", txt("MS")},
              {"emitente_fone", txt("6733334444")},
              {"emitente_email", txt("mdfe@transdemo.com.br")},
              {"total_quantidade_cte", whole(m == 0 ? 2 : (propria ? 0 : 1))},
              {"total_quantidade_ct", whole(0)},
              {"total_quantidade_nfe", whole(m == 1 ? 2 : (propria ? 1 : 0))},
              {"total_quantidade_nf", whole(0)},
              {"total_valor_mercadoria_transp", num(m == 0 ? 154320.75 : 20000.00 + 1000 * m)},
              {"total_unidade_medida_carga", txt("01")},
              {"total_peso_bruto_carga", m == 9 ? Value::null() : num(m == 0 ? 24500.1234 : 1000.0 + m)},
              {"informacao_fisco", m == 0 ? txt("Carga refrigerada") : Value::null()},
              {"informacao_complementar", m == 0 ? txt("Entrega agendada") : Value::null()},
              {"tipo_carga", whole(nua ? 5 : 3)},
              {"produto_predominante", txt("CARNE BOVINA RESFRIADA")},
              {"cep_inicial", txt("79002-070")},
              {"cep_final", txt(nua ? "79800-000" : "01001-000")},
              {"rntrc", txt("1234567")},
              {"sequencial_romaneio", m == 3 ? whole(romaneio) : (m == 4 ? whole(romaneio + 1) : Value::null())},
              {"numero_protocolo", autorizada ? txt("9502600000" + std::to_string(601 + m)) : Value::null()},
              {"data_autorizacao", autorizada ? emissao(11) : Value::null()}});
    // The tractor of every manifest, the bare ones too: the authority asks for one.
    c.insert("tavro_fis.mdfe_veiculo", {{"id_mdfe", whole(mdfe0 + m)},
                                        {"ordem", whole(1)},
                                        {"codigo", txt("CV-07")},
                                        {"placa", txt("HTK1A23")},
                                        {"tara", whole(8900)},
                                        {"capacidade_kg", whole(0)},
                                        {"capacidade_m3", whole(0)},
                                        {"outro_proprietario", whole(m == 1 ? 1 : 0)},
                                        {"proprietario_tipo_pessoa", txt("F")},
                                        {"proprietario_cpf_cnpj", txt("12345678909")},
                                        {"proprietario_rntrc", txt("7654321")},
                                        {"proprietario_nome", txt("Antônio Carreteiro")},
                                        {"proprietario_ie", txt("ISENTO")},
                                        {"proprietario_uf", txt("SP")},
                                        {"tipo_rodado", txt("03")},
                                        {"tipo_carroceria", txt("00")},
                                        {"uf", txt("MS")}});
  }
  const Value cheio = whole(mdfe0);
  // Trailers 2 to 4; 3 belongs to a carrier.
  for (int v = 2; v <= 4; ++v)
    c.insert("tavro_fis.mdfe_veiculo", {{"id_mdfe", cheio},
                                        {"ordem", whole(v)},
                                        {"codigo", txt("SR-3" + std::to_string(v))},
                                        {"placa", txt("QAB4C5" + std::to_string(v))},
                                        {"tara", whole(7000 + v)},
                                        {"capacidade_kg", whole(27000)},
                                        {"capacidade_m3", whole(90)},
                                        {"outro_proprietario", whole(v == 3 ? 1 : 0)},
                                        {"proprietario_tipo_pessoa", txt("J")},
                                        {"proprietario_cpf_cnpj", txt("44555666000181")},
                                        {"proprietario_rntrc", txt("87654321")},
                                        {"proprietario_nome", txt("Transportes Frio Sul Ltda")},
                                        {"proprietario_ie", txt("9012345678")},
                                        {"proprietario_uf", txt("PR")},
                                        {"tipo_carroceria", txt("02")},
                                        {"uf", txt(v == 3 ? "PR" : "MS")}});
  for (int i : {0, 1, 0})  // the first town twice: one group
    c.insert("tavro_fis.mdfe_local_carregamento",
             {{"id_mdfe_local_carregamento", proximo(c, "tavro_fis.sq_mdfe_local_carregamento")},
              {"id_mdfe", cheio},
              {"id_cidade", whole(cidade0 + i)}});
  // The route: the states between the start and the end.
  for (const char* uf : {"PR"})
    c.insert("tavro_fis.mdfe_uf_percurso",
             {{"id_mdfe_uf_percurso", proximo(c, "tavro_fis.sq_mdfe_uf_percurso")}, {"id_mdfe", cheio}, {"uf", txt(uf)}});
  struct Documento {
    int tipo;
    int64_t cidade;
    Value cte, nota, chave, numero, valor;
  };
  const Documento documentos[] = {
      {1, cidade0 + 2, whole(cte), Value::null(), txt("00000000000000000000000000000000000000000000"), Value::null(), Value::null()},
      {1, cidade0 + 4, Value::null(), Value::null(), txt(chaveDocumento("41", "44555666000103", 57, 1234)), Value::null(),
       Value::null()},
      {1, semCidade, Value::null(), Value::null(), txt(chaveCTe(9999)), Value::null(), Value::null()},
  };
  for (const Documento& d : documentos)
    c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", proximo(c, "tavro_fis.sq_mdfe_documento")},
                                          {"id_mdfe", cheio},
                                          {"modelo_tipo", whole(d.tipo)},
                                          {"id_cte", d.cte},
                                          {"id_nota_fiscal", d.nota},
                                          {"chave_acesso", d.chave},
                                          {"municipio_descarregamento_id", whole(d.cidade)},
                                          {"numero", d.numero},
                                          {"serie", d.numero.isNull() ? Value::null() : txt("1")},
                                          {"data_emissao", d.numero.isNull() ? Value::null() : emissao(8)},
                                          {"valor", d.valor},
                                          {"cnpj_emitente", d.tipo == 4 ? txt("55666777000181") : Value::null()},
                                          {"pin_suframa", Value::null()}});
  // The NF-e of the loads of 604 and 605, listed on them.
  for (int m : {3, 4})
    c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", proximo(c, "tavro_fis.sq_mdfe_documento")},
                                          {"id_mdfe", whole(mdfe0 + m)},
                                          {"modelo_tipo", whole(3)},
                                          {"id_nota_fiscal", whole(nota0 + m - 2)},
                                          {"municipio_descarregamento_id", whole(cidade0 + 2)}});
  for (const char* lacre : {"LC-0001", "LC-0002"})
    c.insert("tavro_fis.mdfe_lacre",
             {{"id_mdfe_lacre", proximo(c, "tavro_fis.sq_mdfe_lacre")}, {"id_mdfe", cheio}, {"numero_lacre", txt(lacre)}});
  c.insert("tavro_fis.mdfe_ciot", {{"id_mdfe_ciot", proximo(c, "tavro_fis.sq_mdfe_ciot")},
                                   {"id_mdfe", cheio},
                                   {"registro_ciot", txt("987654321")},
                                   {"cnpj", txt("11222333000181")}});
  // A contracting party that stays out: the full manifest has a CIOT.
  c.insert("tavro_fis.mdfe_contratante", {{"id_mdfe_contratante", proximo(c, "tavro_fis.sq_mdfe_contratante")},
                                          {"id_mdfe", cheio},
                                          {"cnpj", txt("33444555000181")},
                                          {"nome", txt("Frigorífico Pantanal Ltda")}});
  c.insert("tavro_fis.mdfe_contratante", {{"id_mdfe_contratante", proximo(c, "tavro_fis.sq_mdfe_contratante")},
                                          {"id_mdfe", whole(mdfe0 + 1)},
                                          {"cpf", txt("12345678909")},
                                          {"nome", txt("Antônio Carreteiro")},
                                          {"numero_contrato", txt("CT-2026/601")},
                                          {"valor_contrato_global", num(12500.5)}});
  // Two drivers on 601, one on each other manifest: the authority asks for one.
  for (int m = 0; m < 10; ++m)
    for (const char* nome : {"Joao da Silva", "Pedro Souza"}) {
      if (m != 0 && nome[0] == 'P') continue;
      c.insert("tavro_fis.mdfe_motorista", {{"id_mdfe_motorista", proximo(c, "tavro_fis.sq_mdfe_motorista")},
                                            {"id_mdfe", whole(mdfe0 + m)},
                                            {"nome", txt(nome)},
                                            {"cpf", txt(nome[0] == 'J' ? "11144477735" : "52998224725")}});
    }
  struct Vale {
    const char* compra;
    double valor;
    int combinacao;
  };
  for (const Vale& v : {Vale{"1001", 182.4, 4}, Vale{"1002", 96, 7}})
    c.insert("tavro_fis.mdfe_vale_pedagio", {{"id_mdfe_vale_pedagio", proximo(c, "tavro_fis.sq_mdfe_vale_pedagio")},
                                             {"id_mdfe", cheio},
                                             {"cnpj_fornecedor", txt("66777888000181")},
                                             {"cnpj_pagador", txt("11222333000181")},
                                             {"numero_compra", txt(v.compra)},
                                             {"valor", num(v.valor)},
                                             {"tipo", txt("01")},
                                             {"combinacao_veicular", whole(v.combinacao)}});
  const Value seguro = proximo(c, "tavro_fis.sq_mdfe_seguro");
  c.insert("tavro_fis.mdfe_seguro", {{"id_mdfe_seguro", seguro},
                                     {"id_mdfe", cheio},
                                     {"responsavel_seguro", whole(4)},
                                     {"cnpj_responsavel", txt("11222333000181")},
                                     {"nome_seguradora", txt("Seguradora Rodoviária S.A.")},
                                     {"cnpj_seguradora", txt("77888999000181")},
                                     {"numero_apolice", txt("AP-960101")}});
  for (const char* n : {"06513102600000000000000000096011", "06513102600000000000000000096012"})
    c.insert("tavro_fis.mdfe_seguro_averbacao",
             {{"id_mdfe_seguro_averbacao", proximo(c, "tavro_fis.sq_mdfe_seguro_averbacao")},
              {"id_mdfe_seguro", seguro},
              {"numero_averbacao", txt(n)}});
  c.insert("tavro_fis.mdfe_seguro", {{"id_mdfe_seguro", proximo(c, "tavro_fis.sq_mdfe_seguro")},
                                     {"id_mdfe", whole(mdfe0 + 1)},
                                     {"responsavel_seguro", whole(5)},
                                     {"cnpj_responsavel", txt("33444555000181")},
                                     {"nome_seguradora", txt("Seguradora Rodoviária S.A.")},
                                     {"cnpj_seguradora", txt("77888999000181")},
                                     {"numero_apolice", txt("AP-960201")}});
  // Freight paid by PIX in instalments on 601, by bank in cash on 602: the components follow a
  // manifest's payments and belong to the last, so each manifest pays once.
  const Value pix = proximo(c, "tavro_fis.sq_mdfe_pagamento_frete");
  const Value banco = proximo(c, "tavro_fis.sq_mdfe_pagamento_frete");
  c.insert("tavro_fis.mdfe_pagamento_frete", {{"id_mdfe_pagamento_frete", pix},
                                              {"id_mdfe", cheio},
                                              {"id_responsavel_pagamento", whole(entidade0)},
                                              {"valor_contrato", num(8500)},
                                              {"transporte_alto_desempenho", whole(1)},
                                              {"tipo_pagamento", whole(1)},
                                              {"chave_pix", txt("financeiro@pantanal.com.br")},
                                              {"codigo_banco", whole(1)},
                                              {"codigo_agencia", txt("3456")},
                                              {"digito_agencia", txt("7")},
                                              {"cnpj_epef", txt("88999000000198")},
                                              {"valor_adiantamento", num(2000)},
                                              {"permite_antecipar_adiantamento", whole(1)},
                                              {"antecipacao_parcela", whole(1)}});
  c.insert("tavro_fis.mdfe_pagamento_frete", {{"id_mdfe_pagamento_frete", banco},
                                              {"id_mdfe", whole(mdfe0 + 1)},
                                              {"id_responsavel_pagamento", whole(entidade0 + 1)},
                                              {"transporte_alto_desempenho", whole(0)},
                                              {"tipo_pagamento", whole(0)},
                                              {"codigo_banco", whole(104)},
                                              {"codigo_agencia", txt("0123")},
                                              {"digito_agencia", txt("4")}});
  struct Componente {
    Value pagamento;
    int tipo;
    double valor;
  };
  for (const Componente& k : {Componente{pix, 1, 278.4}, Componente{pix, 99, 8221.6}, Componente{banco, 3, 15}})
    c.insert("tavro_fis.mdfe_componentes_pag_frete",
             {{"id_mdfe_componentes_pag_frete", proximo(c, "tavro_fis.sq_mdfe_componentes_pag_frete")},
              {"id_mdfe_pagamento_frete", k.pagamento},
              {"tipo_componente", whole(k.tipo)},
              {"valor", num(k.valor)}});
  // Due dates out of order: written by date.
  for (double dia : {46080.0, 46050.0})
    c.insert("tavro_fis.mdfe_pagamento_prazo",
             {{"id_mdfe_pagamento_prazo", proximo(c, "tavro_fis.sq_mdfe_pagamento_prazo")},
              {"id_mdfe_pagamento_frete", pix},
              {"data_vencimento", Value::date(dia)},
              {"valor", num(dia == 46050.0 ? 3000 : 3500)}});

  // The notes that change the MDF-e's fields: in force in homologation, not yet in production.
  struct Nota {
    const char* codigo;
    double versao;
  };
  for (const Nota& n : {Nota{"2021.001", 1.01}, Nota{"2021.002", 1.02}, Nota{"2022.001", 1.00}}) {
    c.insert("tavro_nfe.nota_tecnica_vigencia", {{"codigo_nota", txt(n.codigo)},
                                                 {"versao", num(n.versao)},
                                                 {"modelo", txt("58")},
                                                 {"ambiente", txt("H")},
                                                 {"data_vigencia", Value::date(44348.0)}});  // 01/06/2021
    c.insert("tavro_nfe.nota_tecnica_vigencia", {{"codigo_nota", txt(n.codigo)},
                                                 {"versao", num(n.versao)},
                                                 {"modelo", txt("58")},
                                                 {"ambiente", txt("P")},
                                                 {"data_vigencia", Value::date(73051.0)}});  // 01/01/2100
  }

  // 602, its issuer's own cargo: the NF-e it counts, issued by the same company and authorised,
  // the one in FS-DA after it, unloaded in São Paulo, loaded there too.
  const int64_t propria = proxima(c, "tavro_nfe.nota_fiscal", "id_nota_fiscal", 96501);
  c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(propria)},
                                     {"codigo_empresa", whole(empresa)},
                                     {"tipo_documento", whole(1)},
                                     {"especie", txt("NFE")},
                                     {"nome_dest", txt("Atacadista Paulista Ltda")},
                                     {"serie", txt("1")},
                                     {"numero_documento", whole(9604)},
                                     {"chave_acesso", txt(chaveNFe(9604, 1))},
                                     {"situacao", txt("A")},
                                     {"forma_emissao", whole(1)}});
  for (int64_t nota : {propria, nota0})
    c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", proximo(c, "tavro_fis.sq_mdfe_documento")},
                                          {"id_mdfe", whole(mdfe0 + 1)},
                                          {"modelo_tipo", whole(3)},
                                          {"id_nota_fiscal", whole(nota)},
                                          {"municipio_descarregamento_id", whole(cidade0 + 3)}});
  c.insert("tavro_fis.mdfe_local_carregamento",
           {{"id_mdfe_local_carregamento", proximo(c, "tavro_fis.sq_mdfe_local_carregamento")},
            {"id_mdfe", whole(mdfe0 + 1)},
            {"id_cidade", whole(cidade0 + 2)}});
  // The others load in Campo Grande; those that list nothing carry one CT-e of the company,
  // unloaded in their end state (Dourados for the bare ones, São Paulo for the others).
  for (int m = 2; m < 10; ++m) {
    c.insert("tavro_fis.mdfe_local_carregamento",
             {{"id_mdfe_local_carregamento", proximo(c, "tavro_fis.sq_mdfe_local_carregamento")},
              {"id_mdfe", whole(mdfe0 + m)},
              {"id_cidade", whole(cidade0)}});
    if (m == 3 || m == 4) continue;
    c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", proximo(c, "tavro_fis.sq_mdfe_documento")},
                                          {"id_mdfe", whole(mdfe0 + m)},
                                          {"modelo_tipo", whole(1)},
                                          {"chave_acesso", txt(chaveCTe(9611 + m))},
                                          {"municipio_descarregamento_id", whole(m == 2 || m == 9 ? cidade0 + 1 : cidade0 + 2)}});
  }
}

}  // namespace suite::database::demo
