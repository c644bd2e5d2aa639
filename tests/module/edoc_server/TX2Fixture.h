/*
 * Holds the rows as SQL text and feeds them to a callable supplied by the test, so the header
 * needs no database type of its own. Carregar runs the plain statements first, then the headers of
 * notes 5 and 6, their items and the technical notes; rows refer to earlier ones by fixed ids, so
 * that order matters. The ICMS items are kept as short records that InsertItemIcms expands into
 * full statements. CarregarCemItens reuses those records for note 7 and relies on the company and
 * customer that Carregar has already loaded.
 */
#pragma once
// The small company's NF-e rows that both builders' tests read from the database: a sale (two
// ICMS families, two instalments, carrier and trailer, card), an import with its declaration
// and two additions, a return of an authorised NF-e, an export with a drawback; the technical
// notes in force a year before the clock. Two more sales carry one item of each ICMS tag the
// builder writes, of the normal regime and of the simple one (the company switched to CRT 1).
#include <string>

namespace tx2fixture {

// 2026-03-10 10:00, the server's clock.
inline constexpr double kHoje = 46091.0 + 10.0 / 24;

// One element is one statement: the pieces of text run together until the comma, so a comma lost
// between two elements would merge them. The order is part of the data. Note 1 is inserted as 'D'
// and becomes 'A' just before the return that refers to it, and the closing update replaces note
// 1's first password, 1000012, by its number, 1234. The sale's figures agree: items of 200 and 100
// make 300, 18% of 200 is 36, and two instalments of 150 cover the total; a third has the value 0.
inline const char* const kLinhas[] = {
    "insert into tavro_mat.estado (uf, descricao_uf, codigo_orgao_sefaz) values ('SP', 'SAO PAULO', 35)",
    "insert into tavro_mat.estado (uf, descricao_uf, codigo_orgao_sefaz) values ('PR', 'PARANA', 41)",
    "insert into tavro_fin.cidade (id_cidade, descricao, uf, codigo_ibge) values (1, 'SAO PAULO', 'SP', 3550308)",
    "insert into tavro_fin.cidade (id_cidade, descricao, uf, codigo_ibge) values (2, 'CAMPINAS', 'SP', 3509502)",
    "insert into tavro_fin.cidade (id_cidade, descricao, uf, codigo_ibge) values (3, 'CURITIBA', 'PR', 4106902)",
    "insert into tavro_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cgc, inscricao_estadual, endereco, numero,"
    " bairro, cep, id_cidade, uf, telefone, regime_tributario) values (1, 'TAVRO DEMO LTDA', 'TAVRO', '12.345.678/0001-90',"
    " '111.222.333.444', 'RUA DAS FLORES', '100', 'CENTRO', '01001-000', 1, 'SP', '(11) 3333-4444', 3)",
    "insert into tavro_nfe.parametros (codigo_empresa, mensageiro, identificacao_ambiente_nfe, versao_processo,"
    " cnpj_resp_tecnico, contato_resp_tecnico, email_resp_tecnico, fone_resp_tecnico, envia_hash_resp_tecnico,"
    " id_csrt_resp_tecnico) values (1, 'M', 1, 'TAVRO 1.0', '99888777000166', 'SUPORTE', 'suporte@tavro.com.br',"
    " '1140040000', 0, '01')",
    "insert into tavro_ven.parametros (codigo_empresa, versao_xml_nfe, nao_enviar_transp_op_intermun) values (1, '4.00', 0)",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, inscricao_estadual, indicador_ie, endereco, numero,"
    " bairro, cep, id_cidade, uf, telefone, email) values (10, 'MERCADO BOM PRECO LTDA', '11.222.333/0001-81',"
    " '244.555.666.777', 1, 'AV BRASIL', '2000', 'JARDIM', '13010-000', 2, 'SP', '(19) 3232-1000', ' compras@bompreco.com.br ')",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, inscricao_estadual, endereco, id_cidade, uf)"
    " values (11, 'TRANSPORTES RAPIDO LTDA', '22.333.444/0001-05', '333.444.555.666', 'ROD ANHANGUERA KM 10', 1, 'SP')",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, uf) values (12, 'CONTABIL EXATA', '33.444.555/0001-10', 'SP')",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, uf) values (13, 'REDE CARTOES SA', '01.425.787/0001-04', 'SP')",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, indicador_ie, endereco, numero, bairro, uf) values (14,"
    " 'GLOBAL TRADING INC', 'US-7788', 9, '5TH AVENUE', '350', 'MANHATTAN', 'EX')",
    "insert into tavro_ven.entidade (id_entidade, nome, cpf_cnpj, id_cidade, uf) values (15, 'COMISSARIA PARANA LTDA',"
    " '44.555.666/0001-20', 3, 'PR')",
    "insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (1, 10, 'FA',"
    " 'nfe@bompreco.com.br')",
    "insert into tavro_ven.transportadora (sequencial_transportadora, id_entidade, razao_social) values (1, 11,"
    " 'TRANSPORTES RAPIDO LTDA')",
    "insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, placa_reboque) values (1, 1, 'xyz-9876')",
    "insert into tavro_fro.equipamento (id_equipamento, placa, uf_placa) values (1, 'XYZ9876', 'PR')",
    "insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, identificacao_perfil) values (1,"
    " 'VENDA', 'LOJA-01')",
    "insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, sub_operacao, venda_exportacao_lote)"
    " values (2, 'EXPORTACAO', 'EXP', 1)",
    "insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, tipo_especie_cobranca, obs_cont)"
    " values (100, 1, 500, 'CT', '01')",
    "insert into tavro_ven.transacao_cartao (id_transacao_cartao, sequencial_pedido, bandeira, codigo_autorizacao,"
    " id_entidade_credenciadora) values (1, 100, 'Mastercard', 'A1B2C3', 13)",
    "insert into tavro_ven.produto (sequencial_produto, codigo_material) values (7, 7)",
    "insert into tavro_ven.produto_origem_combustivel (id_produto_origem_combustivel, sequencial_produto,"
    " indicador_importacao, uf_origem, percentual) values (1, 7, 0, 'SP', 100)",
    // 1: a sale to Campinas, carried with a trailer, two instalments, paid by card.
    "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
    " chave_acesso, data_emissao, data_saida_entrada, id_entidade_dest, situacao, forma_emissao, natureza_operacao,"
    " finalidade_emissao, senha_chave_acesso, sequencial_pedido, categoria, base_icms, valor_icms, base_icms_st,"
    " valor_icms_st, valor_produtos, valor_total, modalidade_frete, sequencial_transportadora, placa_veiculo, uf_placa,"
    " sequencial_romaneio, quantidade_volumes, especie_volumes, peso_liquido, peso_bruto, informacoes_complementares,"
    " origem) values (1, 1, 1, '1', 1234, '35260312345678000190550010000012341000012341',"
    " to_date('10/03/2026 09:30:00', 'dd/mm/yyyy hh24:mi:ss'), to_date('10/03/2026 09:45:00', 'dd/mm/yyyy hh24:mi:ss'),"
    " 10, 'D', 1, 'VENDA DE MERCADORIA', 1, 1000012, 100, 1, 200, 36, null, null, 300, 300, 0, 1, 'abc-1234', 'SP', 1, 3,"
    " 'CAIXA', 120.5, 130, 'Pedido 77' || chr(13) || chr(10) || '  entrega   ' || chr(10) || 'na doca 3', 'M')",
    "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, ean, descricao, ncm,"
    " cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, modalidade_bc, base_icms, aliquota_icms,"
    " valor_icms, cst_pis, base_pis, aliquota_pis, valor_pis, cst_cofins, base_cofins, aliquota_cofins, valor_cofins)"
    " values (11, 1, 1, 'P-100', '7891234567895', 'ARROZ TIPO 1 5KG', '10063021', 5102, 'UN', 10, 20, 200, '000', 3,"
    " 200, 18, 36, '01', 200, 1.65, 3.3, '01', 200, 7.6, 15.2)",
    "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, ncm, cfop,"
    " unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, base_icms_st_retido, valor_icms_st_retido,"
    " cst_pis, cst_cofins, pedido_cliente, item_pedido_cliente) values (12, 1, 2, 'P-200', 'OLEO DE SOJA 900ML', '15079011',"
    " 5405, 'UN', 20, 5, 100, '060', 80, 14.4, '04', '04', 'PC-2026-000123-XYZ', '7')",
    "insert into tavro_nfe.nota_fiscal_duplicata (id_nota_fiscal_duplicata, id_nota_fiscal, numero, data_vencimento, valor)"
    " values (1, 1, 1, to_date('10/04/2026', 'dd/mm/yyyy'), 150)",
    "insert into tavro_nfe.nota_fiscal_duplicata (id_nota_fiscal_duplicata, id_nota_fiscal, numero, data_vencimento, valor)"
    " values (2, 1, 2, to_date('10/05/2026', 'dd/mm/yyyy'), 150)",
    "insert into tavro_nfe.nota_fiscal_duplicata (id_nota_fiscal_duplicata, id_nota_fiscal, numero, data_vencimento, valor)"
    " values (3, 1, 3, to_date('10/06/2026', 'dd/mm/yyyy'), 0)",
    "insert into tavro_nfe.nota_fiscal_autoriza_xml (id_nota_fiscal_autoriza_xml, id_nota_fiscal, id_entidade) values (1, 1, 12)",
    // 2: an import: one item with its declaration and two additions.
    "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
    " chave_acesso, data_emissao, id_entidade_dest, natureza_operacao, finalidade_emissao, forma_pgto_sefaz, valor_ii,"
    " valor_produtos, valor_total, origem, modalidade_frete) values (2, 1, 0, '1', 1235,"
    " '35260312345678000190550010000012351000012357', to_date('10/03/2026 08:00:00', 'dd/mm/yyyy hh24:mi:ss'), 14,"
    " 'COMPRA PARA COMERCIALIZACAO', 1, '90', 50, 1000, 1050, 'M', 9)",
    "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, ncm, cfop,"
    " unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, modalidade_bc, base_icms, aliquota_icms, valor_icms,"
    " base_ii, valor_ii, valor_despesas_aduaneiras, numero_di, data_desembaraco, local_desembaraco, uf_desembaraco,"
    " via_transporte, valor_afrmm, tipo_intermedio, id_entidade_exportador, cst_pis, base_pis, aliquota_pis, valor_pis,"
    " cst_cofins, base_cofins, aliquota_cofins, valor_cofins) values (21, 2, 1, 'IMP-1', 'ROLAMENTO 6204', '84821010',"
    " 3102, 'UN', 100, 10, 1000, '100', 3, 0, 0, 0, 1000, 50, 12.5, '2612345678', to_date('01/03/2026', 'dd/mm/yyyy'),"
    " 'SANTOS', 'SP', 1, 25.5, 2, 15, '73', 1000, 0, 0, '73', 1000, 0, 0)",
    "insert into tavro_nfe.item_nota_adicao (id_item_nota_adicao, id_item_nota, numero_adicao, codigo_fabricante) values"
    " (1, 21, 1, 'SKF-BR')",
    "insert into tavro_nfe.item_nota_adicao (id_item_nota_adicao, id_item_nota, numero_adicao, codigo_fabricante,"
    " valor_desconto) values (2, 21, 2, 'SKF-BR', 5)",
    // 3: the return of the sale, which is authorised.
    "update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal = 1",
    "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
    " chave_acesso, data_emissao, id_entidade_dest, natureza_operacao, finalidade_emissao, valor_produtos, valor_total,"
    " origem, modalidade_frete) values (3, 1, 1, '1', 1236, '35260312345678000190550010000012361000012362',"
    " to_date('10/03/2026 09:00:00', 'dd/mm/yyyy hh24:mi:ss'), 10, 'DEVOLUCAO DE VENDA', 4, 20, 20, 'M', 9)",
    "insert into tavro_nfe.nota_fiscal_devolucao (id_nota_fiscal_devolucao, id_nota_fiscal, id_nota_fiscal_devolvida)"
    " values (1, 3, 1)",
    "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, ncm, cfop,"
    " unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, percentual_devolucao, cst_pis, base_pis,"
    " aliquota_pis, valor_pis, cst_cofins, base_cofins, aliquota_cofins, valor_cofins) values (31, 3, 1, 'P-100',"
    " 'ARROZ TIPO 1 5KG', '10063021', 5202, 'UN', 1, 20, 20, '041', 100, '49', 20, 0, 0, '49', 20, 0, 0)",
    // 4: an export of own goods with a drawback and a fuel origin.
    "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
    " chave_acesso, data_emissao, id_entidade_dest, natureza_operacao, finalidade_emissao, cfop, categoria, uf_embarque,"
    " local_embarque, valor_produtos, valor_total, origem, modalidade_frete) values (4, 1, 1, '1', 1237,"
    " '35260312345678000190550010000012371000012378', to_date('10/03/2026 09:10:00', 'dd/mm/yyyy hh24:mi:ss'), 14,"
    " 'EXPORTACAO', 1, 7101, 2, 'SP', 'PORTO DE SANTOS', 500, 500, 'A', 9)",
    "insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, sequencial_produto, codigo_produto,"
    " descricao, ncm, cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, cst_pis, cst_cofins,"
    " numero_drawback, codigo_produto_anp, descricao_anp, percentual_bio) values (41, 4, 1, 7, 'ETANOL', 'ETANOL ANIDRO',"
    " '22071090', 7101, 'M3', 5, 100, 500, '041', '08', '08', '20269999999', '810101001', 'ETANOL ANIDRO', 0)",
    "insert into tavro_mat.item_nota_exportacao (id_item_nota_exportacao, id_item_nota, tipo, registro_exportacao,"
    " chave_acesso, quantidade) values (1, 41, 'R', '1234567890123', '35260211111111000111550010000000011000000010', 5)",
    // The keys carry each document's number as its code: the password says the same.
    "update tavro_nfe.nota_fiscal set senha_chave_acesso = numero_documento where id_nota_fiscal between 1 and 4",
};

// 5 and 6: sales of one item per ICMS tag; the simple regime's (6) is built with the company in
// regime 1. Each item: 1 x 100,00 with PIS and COFINS at their rates; the first with a presumed
// credit.
inline const char* const kLinhasIcms[] = {
    "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
    " chave_acesso, data_emissao, id_entidade_dest, situacao, forma_emissao, natureza_operacao, finalidade_emissao,"
    " senha_chave_acesso, forma_pgto_sefaz, base_icms, valor_icms, valor_produtos, valor_total, origem, modalidade_frete)"
    " values (5, 1, 1, '1', 1238, '35260312345678000190550010000012381000012383',"
    " to_date('10/03/2026 09:20:00', 'dd/mm/yyyy hh24:mi:ss'), 10, 'D', 1, 'VENDA DE MERCADORIA', 1, 1238, '90', 656.67,"
    " 94.20, 1200, 1200, 'M', 9)",
    "insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
    " chave_acesso, data_emissao, id_entidade_dest, situacao, forma_emissao, natureza_operacao, finalidade_emissao,"
    " senha_chave_acesso, forma_pgto_sefaz, valor_produtos, valor_total, origem, modalidade_frete)"
    " values (6, 1, 1, '1', 1239, '35260312345678000190550010000012391000012399',"
    " to_date('10/03/2026 09:25:00', 'dd/mm/yyyy hh24:mi:ss'), 10, 'D', 1, 'VENDA DE MERCADORIA', 1, 1239, '90', 800, 800,"
    " 'M', 9)",
};

// One item reduced to what differs between ICMS tags. Everything the items have in common, such as
// quantity, price, PIS and COFINS, is written by InsertItemIcms. The pointers refer to string
// literals, so a record can be copied freely and owns nothing.
struct ItemIcms {
  // The row's id, the note it belongs to and its position in that note. The id has to be unique
  // over all items loaded, those of kLinhas included; the position starts again at 1 for each
  // note.
  int id, nota, numero;
  // Three digits, used three times in the statement: in the product code, in the description and
  // as tag_icms. It is pasted between quotes, so it must hold none itself.
  const char* tag;
  // Appended to a column list that is already complete, hence the leading comma. A tag without
  // columns of its own, such as "040", has an empty text here and in valores, and the statement is
  // still well formed.
  const char* colunas;  // the tag's own columns, each preceded by ", "
  // Must match colunas in number and order, as nothing here checks it; a mismatch shows up when
  // the database runs the statement. Text values bring their own quotes, as 'SP800001' does, and
  // decimals use a point.
  const char* valores;
};

// The first twelve belong to note 5, the other eight to note 6; CarregarCemItens counts on those
// twelve standing first. The amounts follow from 100.00 per item. Tag 020: a reduction of 33.33%
// leaves a base of 66.67, and 18% of it is 12. Tag 010: a margin of 40% gives a substitution base
// of 140, 18% is 25.20, less the item's own 18 leaves 7.20. Tag 070: the base of 90 gives 16.20,
// the substitution base is 90 x 1.4 = 126, and 22.68 less 16.20 is 6.48. Tag 051 defers all of its
// 18, so its ICMS is 0.
inline const ItemIcms kItensIcms[] = {
    {51, 5, 1, "000",
     ", modalidade_bc, base_icms, aliquota_icms, valor_icms, codigo_cred_presumido, perc_cred_presumido,"
     " valor_cred_presumido",
     ", 3, 100, 18, 18, 'SP800001', 2, 2"},
    {52, 5, 2, "010",
     ", modalidade_bc, base_icms, aliquota_icms, valor_icms, modalidade_bc_st, margem_valor_agregado, base_icms_st,"
     " aliquota_icms_st, valor_icms_st",
     ", 3, 100, 18, 18, 4, 40, 140, 18, 7.2"},
    {53, 5, 3, "020", ", modalidade_bc, percentual_reducao_bc, base_icms, aliquota_icms, valor_icms", ", 3, 33.33, 66.67, 18, 12"},
    {54, 5, 4, "030", ", modalidade_bc_st, margem_valor_agregado, base_icms_st, aliquota_icms_st, valor_icms_st",
     ", 4, 40, 140, 18, 7.2"},
    {55, 5, 5, "040", "", ""},
    {56, 5, 6, "041", "", ""},
    {57, 5, 7, "050", "", ""},
    {58, 5, 8, "051",
     ", modalidade_bc, base_icms, aliquota_icms, valor_icms, percentual_diferimento, valor_icms_operacao,"
     " valor_icms_diferido",
     ", 3, 100, 18, 0, 100, 18, 18"},
    {59, 5, 9, "060", ", base_icms_st_retido, valor_icms_st_retido, aliquota_consumidor_final, valor_icms_substituto",
     ", 100, 18, 18, 0"},
    {60, 5, 10, "070",
     ", modalidade_bc, percentual_reducao_bc, base_icms, aliquota_icms, valor_icms, modalidade_bc_st,"
     " margem_valor_agregado, base_icms_st, aliquota_icms_st, valor_icms_st",
     ", 3, 10, 90, 18, 16.2, 4, 40, 126, 18, 6.48"},
    {61, 5, 11, "090", ", modalidade_bc, base_icms, aliquota_icms, valor_icms", ", 3, 100, 12, 12"},
    {62, 5, 12, "002", ", monofasico, qtd_bc_mono, aliq_ad_rem, valor_icms_mono", ", 1, 10, 1.2, 12"},
    {63, 6, 1, "101", ", aliquota_credito_sn, valor_credito_sn", ", 2.56, 2.56"},
    {64, 6, 2, "102", "", ""},
    {65, 6, 3, "103", "", ""},
    {66, 6, 4, "203", ", modalidade_bc_st, margem_valor_agregado, base_icms_st, aliquota_icms_st, valor_icms_st",
     ", 4, 40, 140, 18, 7.2"},
    {67, 6, 5, "300", "", ""},
    {68, 6, 6, "400", "", ""},
    {69, 6, 7, "500", "", ""},
    {70, 6, 8, "900", ", modalidade_bc, base_icms, aliquota_icms, valor_icms", ", 3, 100, 12, 12"},
};

// Builds the whole insert by joining text: twenty common columns, then the tag's own, then the
// values in the same sequence. Nothing is escaped or bound, which suits the fixed records above
// but would not suit text containing a quote.
inline std::string InsertItemIcms(const ItemIcms& i) {
  const std::string n = std::to_string(i.numero);
  // The first literal is made a std::string so that the additions join text; two plain character
  // pointers cannot be added. For item 63 the result has the code 'ICMS-101', the description
  // 'MERCADORIA TRIBUTADA 101' and ends in ", 2.56, 2.56)". PIS and COFINS are the same for all
  // items: 1.65% and 7.6% of 100 are 1.65 and 7.60. A column added to the common list needs its
  // value before i.valores, not after it.
  return std::string("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao,"
                     " ncm, cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, cst_pis, base_pis,"
                     " aliquota_pis, valor_pis, cst_cofins, base_cofins, aliquota_cofins, valor_cofins") +
         i.colunas + ") values (" + std::to_string(i.id) + ", " + std::to_string(i.nota) + ", " + n + ", 'ICMS-" + i.tag +
         "', 'MERCADORIA TRIBUTADA " + i.tag + "', '10063021', 5102, 'UN', 1, 100, 100, '" + i.tag +
         "', '01', 100, 1.65, 1.65, '01', 100, 7.6, 7.6" + i.valores + ")";
}

// 7: a sale of 100 items cycling through the normal regime's items of 5, for the texts of many
// items (the DANFE's pages, the lots of the benchmarks). Loaded only where asked.
template <typename Exec>
void CarregarCemItens(Exec exec) {
  // The header goes in before its items, which refer to it as note 7. Its totals are fixed at
  // 10000, that is 100 items of 100.00, so a different number of items in the loop needs new
  // totals here. The password is the document's number, 1240, as in the other notes.
  exec("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, serie, numero_documento,"
       " chave_acesso, data_emissao, id_entidade_dest, situacao, forma_emissao, natureza_operacao, finalidade_emissao,"
       " senha_chave_acesso, forma_pgto_sefaz, valor_produtos, valor_total, origem, modalidade_frete)"
       " values (7, 1, 1, '1', 1240, '35260312345678000190550010000012401000012403',"
       " to_date('10/03/2026 09:40:00', 'dd/mm/yyyy hh24:mi:ss'), 10, 'D', 1, 'VENDA DE MERCADORIA', 1, 1240, '90',"
       " 10000, 10000, 'M', 9)");
  // Counts from 1 because n also serves as the item's number in the note, which starts at 1; the
  // table index below takes one off.
  for (int n = 1; n <= 100; ++n) {
    // A copy, so the changes below leave the shared table as it is. The remainder keeps to the
    // twelve items of the normal regime: n = 12 takes the last of them, "002", and n = 13 starts
    // again at "000". A hundred items make eight full rounds and four more, ending with "030". If
    // a normal-regime tag is added to the table, the 12 has to grow with it.
    ItemIcms i = kItensIcms[(n - 1) % 12];
    // Gives ids 7001 to 7100, well clear of the 51 to 70 that the copied records carry and of the
    // items in kLinhas; keeping the record's own id would repeat it from one round to the next.
    i.id = 7000 + n;
    i.nota = 7;
    i.numero = n;
    // Columns and values still come from the copied record; just the id, the note and the position
    // differ from the item it was taken from.
    exec(InsertItemIcms(i));
  }
}

// The notes in force a year ago, in production and homologation.
inline const char* const kNotas[][2] = {{"2019.001", "1.62"}, {"2020.005", "1"}, {"2020.005", "1.2"}, {"2020.006", "1"},
                                 {"2020.006", "1.1"},  {"2020.006", "1.2"}, {"2023.004", "1.11"}};

// Loads the rows and the notes through `exec` (one statement at a time).
template <typename Exec>
void Carregar(Exec exec) {
  // These go first, since they create the company, the customers and the towns that the later rows
  // name by id. The callable gets a std::string here as in the other loops, so it needs to accept
  // a single argument type.
  for (const char* l : kLinhas) exec(std::string(l));
  // The headers of notes 5 and 6, ahead of the items that name them. Their product totals, 1200
  // and 800, are twelve and eight items of 100.00, so an item added to kItensIcms calls for a new
  // total in its note.
  for (const char* l : kLinhasIcms) exec(std::string(l));
  // Ids 51 to 70 lie above the item ids used in kLinhas, the highest of which is 41, so the two
  // sets can be loaded together.
  for (const ItemIcms& i : kItensIcms) exec(InsertItemIcms(i));
  // Two rows per note, production "P" and homologation "H": seven notes give fourteen. The note's
  // code is quoted as text while the version is pasted as a number, so "1.62" must stay a plain
  // decimal. The date is exactly one year before the day of kHoje, so a builder running on that
  // clock finds all of them in force. Its mask is spelled out, which keeps the statement
  // independent of the session's date format.
  for (const auto& n : kNotas)
    for (const char* amb : {"P", "H"})
      exec(std::string("insert into tavro_nfe.nota_tecnica_vigencia (codigo_nota, versao, ambiente, data_vigencia) values ('") +
           n[0] + "', " + n[1] + ", '" + amb + "', to_date('10/03/2025', 'dd/mm/yyyy'))");
}

}  // namespace tx2fixture
