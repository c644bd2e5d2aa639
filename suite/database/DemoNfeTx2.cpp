// Demo rows the NF-e TX2 builders read: the in-force dates of the technical notes, and the
// NF-e of the company that sends through the document server (MENSAGEIRO "M") reaching
// every group: a sale with two ICMS families, instalments, carrier, trailer and card; an
// import with its declaration and additions; the return of an authorised sale; an export
// with a drawback, an export record and a fuel origin.
#include <algorithm>
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// Keys far above what the tests insert by hand.
constexpr int64_t kChaveNfeTx2 = 90001;

// A valid CNPJ from its first 12 digits, formatted.
std::string cnpjValido(const std::string& base) {
  // The copy grows as the digits are found: the pass with n = 12 appends the first check digit and
  // the pass with n = 13 counts it in for the second. For 615858650001 the sums are 248 and 263,
  // the remainders 6 and 10, the digits 5 and 1, which gives 61.585.865/0001-51. The argument must
  // be exactly 12 digits without punctuation, as nothing checks it.
  std::string d = base;
  for (int n : {12, 13}) {
    int soma = 0, peso = 2;
    for (int i = n - 1; i >= 0; --i) {
      soma += (d[std::size_t(i)] - '0') * peso;
      // The weights run from 2 to 9 starting at the rightmost digit and then begin again at 2.
      peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0.
    d += char('0' + (r < 2 ? 0 : 11 - r));
  }
  return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12, 2);
}

// Takes the lowest-numbered company whose mensageiro is 'M' and returns before any write when
// there is none. The people, carrier, load, order and product are stored first because the four
// notes refer to them by key. notasTx2Componentes later reuses two of these entities by name and
// the 'EXP' category, so renaming them here breaks the lookups there.
void notasTx2(Context& c) {
  auto& db = c.db;
  // The demo's today at 10:00, so the same options give the same rows.
  sqlengine::Binds b;
  // A date is a number of days here, so 10.0 / 24 adds ten hours to midnight.
  b.set("HOJE", Value::date(c.today + 10.0 / 24));
  auto q = db.query("select to_char(:hoje, 'dd/mm/yyyy hh24:mi') from dual", b);
  q->next();
  // agora is a piece of SQL, not a value: it is pasted into the statements below, where it can be
  // wrapped in trunc() or have a fraction of a day taken off.
  const std::string agora = "to_date('" + q->value(0).asText() + "', 'dd/mm/yyyy hh24:mi')";
  q.reset();
  auto cur = db.query("select e.codigo_empresa, e.id_cidade from tavro_fis.empresa e, "
                      "tavro_nfe.parametros p where p.codigo_empresa = e.codigo_empresa and p.mensageiro = 'M' "
                      "order by e.codigo_empresa");
  if (!cur->next()) return;
  const int empresa = int(cur->value(0).asInt());
  const std::string k = std::to_string(empresa);
  db.execute("update tavro_fis.empresa set regime_tributario = 3 where codigo_empresa = " + k);
  // nvl keeps an environment the company already has and fills in 2 just where the column is null;
  // the other columns are overwritten.
  db.execute("update tavro_nfe.parametros set versao_processo = 'TAVRO 1.0', cnpj_resp_tecnico = '99888777000166', "
             "contato_resp_tecnico = 'SUPORTE TAVRO', email_resp_tecnico = 'suporte@tavro.com.br', "
             "fone_resp_tecnico = '6733334444', id_csrt_resp_tecnico = '01', envia_hash_resp_tecnico = 0, "
             "identificacao_ambiente_nfe = nvl(identificacao_ambiente_nfe, 2) where codigo_empresa = " + k);

  // The name has to match descricao exactly, accents included, and the row is read without a test,
  // so Dourados, Campo Grande, São Paulo and Santos must be stored before this runs. The id comes
  // back as text, ready to be joined into an insert.
  auto cidade = [&](const char* nome) {
    auto q = db.query("select id_cidade, uf from tavro_fin.cidade where descricao = '" + std::string(nome) + "'");
    q->next();
    return std::pair{std::to_string(q->value(0).asInt()), q->value(1).asText()};
  };
  // extras and valores are the tails of the column list and of the value list. Each begins with a
  // comma, and the two must agree in number and order. A null cidadeNome marks a foreigner: no
  // city and the state 'EX'. The return value is the new id as text.
  auto entidade = [&](const std::string& nome, const std::string& doc, const std::string& ie, const char* cidadeNome,
                      const std::string& extras = {}, const std::string& valores = {}) {
    // The counter belongs to the Context, so the entities added by notasTx2Componentes continue
    // from it without reusing an id.
    const int id = c.nextEntity++;
    std::string idCidade = "null", uf = "'EX'";
    if (cidadeNome) {
      const auto [i, u] = cidade(cidadeNome);
      idCidade = i;
      uf = "'" + u + "'";
    }
    // Values are joined between single quotes as they come, so a name with an apostrophe would end
    // its literal early. An empty state registration is written as null rather than as an empty
    // text.
    db.execute("insert into tavro_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, inscricao_estadual, "
               "endereco, numero, bairro, cep, id_cidade, uf" + extras + ") values (" + std::to_string(id) + ", " +
               std::to_string(id) + ", '" + nome + "', '" + doc + "', " + (ie.empty() ? "null" : "'" + ie + "'") +
               ", 'AV. AFONSO PENA', '1500', 'CENTRO', '79002-000', " + idCidade + ", " + uf + valores + ")");
    return std::to_string(id);
  };
  // The e-mail keeps a blank at both ends on purpose of the data: a reader that does not trim it
  // will carry the blanks along. A second address, of type 'FA', is stored for the same customer
  // below.
  const std::string cliente = entidade("SUPERMERCADO DOURADOS LTDA", cnpjValido("615858650001"), "283.456.789", "Dourados",
                                       ", email, indicador_ie, telefone", ", ' compras@superdourados.com.br ', 1, '(67) 3421-0000'");
  const std::string transp = entidade("TRANSPORTADORA PANTANAL LTDA", cnpjValido("104901810001"), "283.111.222", "Campo Grande");
  const std::string contador = entidade("ESCRITORIO CONTABIL CAPITAL", cnpjValido("278657570001"), "", "Campo Grande");
  const std::string credenciadora = entidade("REDE CARTOES SA", cnpjValido("014257870001"), "", "São Paulo");
  // The document is no CNPJ and therefore does not pass through cnpjValido, which accepts digits
  // alone.
  const std::string estrangeiro = entidade("GLOBAL GRAIN TRADING INC", "US-55-0192", "", nullptr, ", indicador_ie", ", 9");
  const std::string comissaria = entidade("COMISSARIA SANTOS LTDA", cnpjValido("330001670001"), "", "Santos");
  db.execute("insert into tavro_ven.entidade_email (id_entidade_email, id_entidade, tipo_mail, email) values (" +
             std::to_string(proximaDesde(c, "tavro_ven.entidade_email", "id_entidade_email", kChaveNfeTx2)) + ", " + cliente +
             ", 'FA', 'nfe@superdourados.com.br')");
  const std::string seqTransp = std::to_string(proximaDesde(c, "tavro_ven.transportadora", "sequencial_transportadora", kChaveNfeTx2));
  db.execute("insert into tavro_ven.transportadora (sequencial_transportadora, id_entidade, razao_social) values (" +
             seqTransp + ", " + transp + ", 'TRANSPORTADORA PANTANAL LTDA')");
  const std::string romaneio = std::to_string(proximaDesde(c, "tavro_ven.romaneio", "sequencial_romaneio", kChaveNfeTx2));
  // The trailer's plate has a hyphen on the load and none on the vehicle inserted next, so the two
  // rows meet only in a comparison that ignores the hyphen.
  db.execute("insert into tavro_ven.romaneio (sequencial_romaneio, codigo_empresa, data_romaneio, descricao, placa_reboque) "
             "values (" + romaneio + ", " + k + ", trunc(" + agora + "), 'Carga para Dourados', 'HTX-4521')");
  db.execute("insert into tavro_fro.equipamento (id_equipamento, placa, uf_placa, descricao) values (" +
             std::to_string(proximaDesde(c, "tavro_fro.equipamento", "id_equipamento", kChaveNfeTx2)) + ", 'HTX4521', 'MS', 'Reboque graneleiro')");
  const std::string venda = std::to_string(proximaDesde(c, "tavro_ven.categoria_pedido", "sequencial_categoria_pedido", kChaveNfeTx2));
  db.execute("insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, identificacao_perfil) values (" +
             venda + ", 'VENDA LOJA VIRTUAL', 'LOJA-CG-01')");
  // This key is one above the category just inserted, without asking the table again. Its
  // sub_operacao 'EXP' is what notasTx2Componentes searches for.
  const std::string exportacao = std::to_string(std::stoll(venda) + 1);
  db.execute("insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, sub_operacao, "
             "venda_exportacao_lote) values (" + exportacao + ", 'EXPORTACAO EM LOTE', 'EXP', 1)");
  // The order is the hub of the sale: it points to the load, the card transaction points to it,
  // and the note names it in sequencial_pedido. It must exist before both of them.
  const std::string pedido = std::to_string(proximaDesde(c, "tavro_ven.pedido", "sequencial_pedido", kChaveNfeTx2));
  // The order travels on the load that carries its invoice.
  db.execute("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, data_pedido, "
             "tipo_especie_cobranca, obs_cont, sequencial_romaneio) values (" + pedido + ", " + k + ", 9001, trunc(" + agora +
             "), 'CT', '01', " + romaneio + ")");
  // The card is tied to the order and not to the note, so a reader gets from the note to the card
  // through sequencial_pedido. The acquirer is an entity of its own.
  db.execute("insert into tavro_ven.transacao_cartao (id_transacao_cartao, sequencial_pedido, data_transacao, bandeira, "
             "codigo_autorizacao, id_entidade_credenciadora) values (" +
             std::to_string(proximaDesde(c, "tavro_ven.transacao_cartao", "id_transacao_cartao", kChaveNfeTx2)) + ", " + pedido +
             ", trunc(" + agora + "), 'MASTERCARD', '0A1B2C', " + credenciadora + ")");
  // This product exists for the export note: its item names the key, and through it reaches the
  // ANP code and the origin row below, which gives 100 percent to MS.
  const std::string produto = std::to_string(proximaDesde(c, "tavro_ven.produto", "sequencial_produto", kChaveNfeTx2));
  db.execute("insert into tavro_ven.produto (sequencial_produto, codigo_unidade_medida, codigo_produto_anp) values (" +
             produto + ", 'M3', '810101001')");
  db.execute("insert into tavro_ven.produto_origem_combustivel (id_produto_origem_combustivel, sequencial_produto, "
             "indicador_importacao, uf_origem, percentual) values (" +
             std::to_string(proximaDesde(c, "tavro_ven.produto_origem_combustivel", "id_produto_origem_combustivel", kChaveNfeTx2)) + ", " +
             produto + ", 0, 'MS', 100)");

  // nota raises the counter before using it, so the notes of this function are numbered 8101 to
  // 8104.
  int numero = 8100;
  // The first free item key is read once and then counted in memory by itemNota. An insert into
  // tavro_nfe.item_nota that bypasses itemNota in this function could take a key the counter is
  // about to hand out.
  int64_t item = proximaDesde(c, "tavro_nfe.item_nota", "id_item_nota", kChaveNfeTx2);
  // Inserts a note header and returns its id as text. colunas and valores extend both lists as in
  // entidade, each with its leading comma. dest is used twice, as the recipient's id and in the
  // subselect that copies the name, so the entity has to be stored first; otherwise the name would
  // be null.
  auto nota = [&](int tipo, const std::string& natureza, int finalidade, const std::string& dest, const std::string& colunas,
                  const std::string& valores) {
    // The id also makes the key's code: 10000000 + id has eight digits while the id stays below 90
    // million, so id 57 gives 10000057. The same number goes into senha_chave_acesso, and the two
    // must stay equal.
    const int64_t id = nextval(c, "tavro_nfe.sq_nota_fiscal");
    ++numero;
    // The issue time is agora less one hour, 09:00, which is why the key is built from c.today +
    // 9.0 / 24. The exit follows half an hour later, at 09:30, so it never precedes the issue.
    db.execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
               "numero_documento, chave_acesso, senha_chave_acesso, data_emissao, data_saida_entrada, id_entidade_dest, "
               "nome_dest, situacao, forma_emissao, emitente, versao_xml_nfe, usuario_criacao, data_criacao, natureza_operacao, "
               "finalidade_emissao" + colunas + ") values (" + std::to_string(id) + ", " + k + ", " + std::to_string(tipo) +
               ", 'NFe', '1', " + std::to_string(numero) + ", '" + accessKey(c, empresa, c.today + 9.0 / 24, 1, numero, 10000000 + id) + "', " +
               std::to_string(10000000 + id) + ", " + agora + " - 1 / 24, " + agora + " - 1 / 48, " + dest +
               ", (select nome from tavro_ven.entidade where id_entidade = " + dest + "), 'D', 1, 0, '4.00', 'MSOUZA', " + agora + ", '" + natureza + "', " + std::to_string(finalidade) + valores + ")");
    return std::to_string(id);
  };
  // Returns the item's key so that additions and export records can hang on it. n is the line
  // number within the note, which the caller has to keep distinct.
  auto itemNota = [&](const std::string& nf, int n, const std::string& colunas, const std::string& valores) {
    const std::string id = std::to_string(item++);
    db.execute("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item" + colunas + ") values (" + id +
               ", " + nf + ", " + std::to_string(n) + valores + ")");
    return id;
  };

  // The sale: Campo Grande to Dourados, carrier and trailer, two instalments, card.
  const std::string nfVenda = nota(1, "VENDA DE MERCADORIA", 1, cliente,
                                   ", sequencial_pedido, categoria, base_icms, valor_icms, valor_produtos, valor_total, "
                                   "modalidade_frete, sequencial_transportadora, placa_veiculo, uf_placa, sequencial_romaneio, "
                                   "quantidade_volumes, especie_volumes, peso_liquido, peso_bruto, informacoes_complementares, "
                                   "origem, valor_pis, valor_cofins",
                                   ", " + pedido + ", " + venda + ", 2000, 340, 2900, 2900, 0, " + seqTransp + ", 'NRG-2B34', "
                                   "'MS', " + romaneio + ", 40, 'FARDO', 1180.5, 1200, 'Pedido 9001' || chr(10) || "
                                   "'Entrega no CD de Dourados', 'M', 47.85, 220.4");
  // The first item is taxed in full: 100 bales at 20 make 2000, ICMS at 17 percent is 340, PIS at
  // 1.65 percent is 33 and COFINS at 7.6 percent is 152.
  itemNota(nfVenda, 1,
           ", codigo_produto, ean, descricao, ncm, cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, "
           "modalidade_bc, base_icms, aliquota_icms, valor_icms, cst_pis, base_pis, aliquota_pis, valor_pis, cst_cofins, "
           "base_cofins, aliquota_cofins, valor_cofins",
           ", 'ARZ-5', '7891234567895', 'ARROZ TIPO 1 5KG', '10063021', 5102, 'FD', 100, 20, 2000, '000', 3, 2000, 17, 340, "
           "'01', 2000, 1.65, 33, '01', 2000, 7.6, 152");
  // The second item has its ICMS already withheld: 122.4 is 17 percent of 720. That is why the
  // note's ICMS base stays at 2000 although the goods total 2900. The contributions count both
  // items: 33 + 14.85 = 47.85 and 152 + 68.4 = 220.4, the header's figures.
  itemNota(nfVenda, 2,
           ", codigo_produto, descricao, ncm, cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, "
           "base_icms_st_retido, valor_icms_st_retido, cst_pis, base_pis, aliquota_pis, valor_pis, cst_cofins, base_cofins, "
           "aliquota_cofins, valor_cofins, pedido_cliente, item_pedido_cliente",
           ", 'OLS-900', 'OLEO DE SOJA 900ML', '15079011', 5405, 'CX', 100, 9, 900, '060', 720, 122.4, '01', 900, 1.65, "
           "14.85, '01', 900, 7.6, 68.4, 'PC-DOURADOS-77', '2'");
  // Two parts of 1450 make up the 2900 of the note, due 30 and 60 days after the day itself, since
  // trunc drops the 10:00. The key is asked for inside the loop, after the previous row is in.
  for (int d = 1; d <= 2; ++d)
    db.execute("insert into tavro_nfe.nota_fiscal_duplicata (id_nota_fiscal_duplicata, id_nota_fiscal, numero, "
               "data_vencimento, valor) values (" +
               std::to_string(proximaDesde(c, "tavro_nfe.nota_fiscal_duplicata", "id_nota_fiscal_duplicata", kChaveNfeTx2)) + ", " + nfVenda +
               ", " + std::to_string(d) + ", trunc(" + agora + ") + " + std::to_string(30 * d) + ", 1450)");
  // The accountant's entity is the one allowed to fetch the XML. The key comes from the table's
  // own sequence within the statement.
  db.execute("insert into tavro_nfe.nota_fiscal_autoriza_xml (id_nota_fiscal_autoriza_xml, id_nota_fiscal, id_entidade) "
             "values (tavro_nfe.sq_nota_fiscal_autoriza_xml.nextval, " + nfVenda + ", " + contador + ")");

  // The import: the declaration cleared at Santos through a trading company, two additions.
  const std::string nfImportacao =
      nota(0, "COMPRA PARA INDUSTRIALIZACAO", 1, estrangeiro,
           ", forma_pgto_sefaz, valor_ii, valor_produtos, valor_total, origem, modalidade_frete",
           ", '90', 480, 4800, 5280, 'M', 9");
  // 400 pieces at 12 make 4800, and the import duty of 480 is 10 percent of it, so the note totals
  // 5280. The trading company stands in id_entidade_exportador, while the foreign seller is the
  // note's recipient. The item key is kept for the additions.
  const std::string itemImp = itemNota(
      nfImportacao, 1,
      ", codigo_produto, descricao, ncm, cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, "
      "modalidade_bc, base_icms, aliquota_icms, valor_icms, base_ii, valor_ii, valor_despesas_aduaneiras, numero_di, "
      "data_desembaraco, local_desembaraco, uf_desembaraco, via_transporte, valor_afrmm, tipo_intermedio, "
      "id_entidade_exportador, cst_pis, base_pis, aliquota_pis, valor_pis, cst_cofins, base_cofins, aliquota_cofins, "
      "valor_cofins",
      ", 'ROL-6204', 'ROLAMENTO 6204 2RS', '84821010', 3101, 'PC', 400, 12, 4800, '100', 3, 0, 0, 0, 4800, 480, 96, "
      "'2612345678', trunc(" + agora + ") - 5, 'PORTO DE SANTOS', 'SP', 1, 120, 2, " + comissaria + ", '73', 0, 0, 0, '73', 0, 0, 0");
  // The additions differ in one point: the first has a discount of 0 and the second one of 15, so
  // a reader meets both cases.
  for (int a = 1; a <= 2; ++a)
    db.execute("insert into tavro_nfe.item_nota_adicao (id_item_nota_adicao, id_item_nota, numero_adicao, "
               "codigo_fabricante, valor_desconto) values (" +
               std::to_string(proximaDesde(c, "tavro_nfe.item_nota_adicao", "id_item_nota_adicao", kChaveNfeTx2)) + ", " + itemImp + ", " +
               std::to_string(a) + ", 'SKF-SE', " + (a == 2 ? "15" : "0") + ")");

  // The return of an authorised sale of the romaneio.
  const std::string nfDevolucao = nota(1, "DEVOLUCAO DE VENDA", 4, cliente,
                                       ", valor_produtos, valor_ipi_devolvido, valor_total, origem, modalidade_frete",
                                       ", 200, 5, 205, 'M', 9");
  // min() without a group returns a row even when nothing matches, so this insert takes place in
  // any case; if the company has no authorised note with a key, the reference to the returned note
  // is null. Otherwise it is the lowest id.
  db.execute("insert into tavro_nfe.nota_fiscal_devolucao (id_nota_fiscal_devolucao, id_nota_fiscal, "
             "id_nota_fiscal_devolvida) select " +
             std::to_string(proximaDesde(c, "tavro_nfe.nota_fiscal_devolucao", "id_nota_fiscal_devolucao", kChaveNfeTx2)) + ", " + nfDevolucao +
             ", min(id_nota_fiscal) from tavro_nfe.nota_fiscal where situacao = 'A' and chave_acesso is not null "
             "and codigo_empresa = " + k);
  // Ten bales at 20 make 200, and the returned IPI of 5 brings the note to 205. The rice is the
  // product of the sale's first item, with the return's own CFOP.
  itemNota(nfDevolucao, 1,
           ", codigo_produto, descricao, ncm, cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, "
           "percentual_devolucao, valor_ipi_devolvido, cst_pis, base_pis, aliquota_pis, valor_pis, cst_cofins, base_cofins, aliquota_cofins, "
           "valor_cofins",
           ", 'ARZ-5', 'ARROZ TIPO 1 5KG', '10063021', 5202, 'FD', 10, 20, 200, '041', 100, 5, '49', 0, 0, 0, '49', 0, 0, 0");

  // The export of own ethanol: drawback, the remittance's export record, the fuel's origin.
  const std::string nfExportacao =
      nota(1, "EXPORTACAO DE MERCADORIA", 1, estrangeiro,
           ", cfop, categoria, uf_embarque, local_embarque, valor_produtos, valor_total, origem, modalidade_frete",
           ", 7101, " + exportacao + ", 'SP', 'PORTO DE SANTOS', 15000, 15000, 'A', 9");
  // Five cubic metres at 3000 make the 15000 of the header. sequencial_produto leads to the fuel's
  // origin row, which the item itself does not carry.
  const std::string itemExp = itemNota(
      nfExportacao, 1,
      ", sequencial_produto, codigo_produto, descricao, ncm, cfop, unidade_medida, quantidade, valor_unitario, valor_total, "
      "tag_icms, cst_pis, cst_cofins, numero_drawback, codigo_produto_anp, descricao_anp, percentual_bio",
      ", " + produto + ", 'ETN-AN', 'ETANOL ANIDRO COMBUSTIVEL', '22071010', 7101, 'M3', 5, 3000, 15000, '041', '08', '08', "
      "'20269999999', '810101001', 'ETANOL ETILICO ANIDRO COMBUSTIVEL', 0");
  // The exported key belongs to number 7990, below the run that starts at 8101, so it cannot equal
  // the key of a note made here. Its quantity of 5 is the whole of the item.
  db.execute("insert into tavro_mat.item_nota_exportacao (id_item_nota_exportacao, id_item_nota, tipo, "
             "registro_exportacao, chave_acesso, quantidade) values (" +
             std::to_string(proximaDesde(c, "tavro_mat.item_nota_exportacao", "id_item_nota_exportacao", kChaveNfeTx2)) + ", " + itemExp +
             ", 'R', '2612345678901', '" + accessKey(c, empresa, c.today, 1, 7990, 10009990) + "', 5)");
}

// NF-e of the components company (the in-process builder): a cattle entry with its animal
// transit guides and one instalment due on the day, a return under the tax reform whose
// item refers to the returned sale's item, and a marketplace sale paid by card.
void notasTx2Componentes(Context& c) {
  // The company is the second in the list, so at least two are needed. The function also relies on
  // what notasTx2 stored: the customer, the card acquirer and the export category are looked up,
  // not created.
  if (c.companies.size() < 2) return;
  auto& db = c.db;
  const int empresa = c.companies[1];
  const std::string k = std::to_string(empresa);
  sqlengine::Binds b;
  b.set("HOJE", Value::date(c.today + 10.0 / 24));
  auto q = db.query("select to_char(:hoje, 'dd/mm/yyyy hh24:mi') from dual", b);
  q->next();
  const std::string agora = "to_date('" + q->value(0).asText() + "', 'dd/mm/yyyy hh24:mi')";
  q.reset();
  // True just when the counting query yields more than zero; a result without a row counts as
  // false.
  auto existe = [&](const std::string& sql) {
    auto e = db.query(sql);
    return e->next() && e->value(0).asInt() > 0;
  };
  // The parameters row may already have been made by another demo step. It is then updated,
  // because a second row for the company would leave two sets of parameters.
  if (existe("select count(*) from tavro_ven.parametros where codigo_empresa = " + k))
    db.execute("update tavro_ven.parametros set versao_xml_nfe = '4.00' where codigo_empresa = " + k);
  else
    db.execute("insert into tavro_ven.parametros (codigo_empresa, versao_xml_nfe, nao_enviar_transp_op_intermun) values (" +
               k + ", '4.00', 0)");
  db.execute("update tavro_nfe.parametros set versao_processo = 'TAVRO 1.0', identificacao_ambiente_nfe = "
             "nvl(identificacao_ambiente_nfe, 2) where codigo_empresa = " + k);
  // Unlike the row above, this one is inserted without a look at what is there, so nothing else
  // may have stored slaughter parameters for this company before.
  db.execute("insert into tavro_pec.parametros (codigo_empresa, envia_gta_xml, cadastrar_gta_lote_abate) values (" + k +
             ", 1, 0)");
  // Despite sharing its name with the lambda of notasTx2, this one looks an entity up and creates
  // nothing. min() settles on the lowest id if the name occurs twice, and gives a null when it
  // does not occur, so the names must match those stored earlier letter by letter.
  auto entidade = [&](const std::string& nome) {
    auto e = db.query("select min(id_entidade) from tavro_ven.entidade where nome = '" + nome + "'");
    e->next();
    return std::to_string(e->value(0).asInt());
  };
  const std::string cliente = entidade("SUPERMERCADO DOURADOS LTDA"), credenciadora = entidade("REDE CARTOES SA");
  // The id is taken before the insert because the cattle note needs it as text. The insert draws
  // the city and state from the row of Campo Grande; without that row it would store no farm and
  // raise no error.
  const std::string fazenda = std::to_string(c.nextEntity++);
  db.execute("insert into tavro_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, inscricao_estadual, endereco, "
             "numero, bairro, cep, id_cidade, uf, indicador_ie) select " + fazenda + ", " + fazenda +
             ", 'FAZENDA SANTA LUZIA', '" + cnpjValido("456123780001") + "', '283.555.444', 'ROD MS 080 KM 12', 'SN', "
             "'ZONA RURAL', '79100-000', id_cidade, uf, 1 from tavro_fin.cidade where descricao = 'Campo Grande'");

  // As in notasTx2, the number is raised before use, so the first note here is 8201. The distance
  // from 8100 keeps the two runs apart.
  int numero = 8200;
  // Read again rather than carried over, since notasTx2 has used keys of the same table in the
  // meantime.
  int64_t item = proximaDesde(c, "tavro_nfe.item_nota", "id_item_nota", kChaveNfeTx2);
  // Here the status is a parameter, because one sale must be authorised. Freight 9 and origem 'M'
  // are fixed in the insert, so colunas must not name modalidade_frete or origem again: a column
  // listed twice is refused. The key's code starts from 20000000 and is again the same number as
  // senha_chave_acesso.
  auto nota = [&](int tipo, const std::string& natureza, int finalidade, const std::string& dest, const std::string& situacao,
                  const std::string& colunas, const std::string& valores) {
    const int64_t id = nextval(c, "tavro_nfe.sq_nota_fiscal");
    ++numero;
    db.execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
               "numero_documento, chave_acesso, senha_chave_acesso, data_emissao, data_saida_entrada, id_entidade_dest, "
               "nome_dest, situacao, forma_emissao, emitente, versao_xml_nfe, usuario_criacao, data_criacao, "
               "natureza_operacao, finalidade_emissao, modalidade_frete, origem" + colunas + ") values (" +
               std::to_string(id) + ", " + k + ", " + std::to_string(tipo) + ", 'NFe', '1', " + std::to_string(numero) +
               ", '" + accessKey(c, empresa, c.today + 9.0 / 24, 1, numero, 20000000 + id) + "', " + std::to_string(20000000 + id) + ", " + agora +
               " - 1 / 24, " + agora + " - 1 / 48, " + dest + ", (select nome from tavro_ven.entidade where id_entidade = " +
               dest + "), '" + situacao + "', 1, 0, '4.00', 'MSOUZA', " + agora + ", '" + natureza + "', " +
               std::to_string(finalidade) + ", 9, 'M'" + valores + ")");
    return std::to_string(id);
  };
  // The item's total is worked out here as quantity times unit price, for example 12 x 3000 =
  // 36000, so callers pass no total. std::to_string writes six decimals, which turns 2.5 into
  // 2.500000. The returned key lets another item or an addition refer to this one.
  auto itemNota = [&](const std::string& nf, const std::string& produto, const std::string& descricao, int cfop,
                      double quantidade, double unitario, const std::string& tag, const std::string& extras = {},
                      const std::string& valores = {}) {
    const std::string id = std::to_string(item++);
    db.execute("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, "
               "ncm, cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, cst_pis, cst_cofins" + extras +
               ") values (" + id + ", " + nf + ", 1, '" + produto + "', '" + descricao + "', '01022990', " +
               std::to_string(cfop) + ", 'UN', " + std::to_string(quantidade) + ", " + std::to_string(unitario) + ", " +
               std::to_string(quantidade * unitario) + ", '" + tag + "', '08', '08'" + valores + ")");
    return id;
  };
  // The due date is counted in days from today at midnight, so 0 means due on the day of issue.
  auto duplicata = [&](const std::string& nf, int n, int dias, double valor) {
    db.execute("insert into tavro_nfe.nota_fiscal_duplicata (id_nota_fiscal_duplicata, id_nota_fiscal, numero, "
               "data_vencimento, valor) values (" +
               std::to_string(proximaDesde(c, "tavro_nfe.nota_fiscal_duplicata", "id_nota_fiscal_duplicata", kChaveNfeTx2)) + ", " + nf + ", " +
               std::to_string(n) + ", trunc(" + agora + ") + " + std::to_string(dias) + ", " + std::to_string(valor) + ")");
  };

  // The cattle entry: the settlement's guides of live cattle (the first is written) and of
  // carcasses (never), one instalment due on the issue date (no duplicate block).
  const std::string nfGado = nota(0, "COMPRA DE BOVINOS PARA ABATE", 1, fazenda, "D",
                                  ", forma_pgto_sefaz, valor_produtos, valor_total", ", '90', 36000, 36000");
  // Early-slaughter cattle of the state's incentive: the settlement's map is an observation.
  itemNota(nfGado, "BOI-GORDO", "BOVINO MACHO PARA ABATE", 1101, 12, 3000, "041", ", incentivo_precoce", ", 1");
  // The single instalment carries the full 36000 and falls on the day of issue, which makes this
  // the case of payment without a term.
  duplicata(nfGado, 1, 0, 36000);
  // One number fills both the settlement's key and its cattle purchase order. The note is reached
  // through tavro_pec.acerto_nfe, so guides and incentive map belong to the settlement and not to
  // the note.
  const int64_t acerto = proximaDesde(c, "tavro_pec.acerto", "id_acerto", kChaveNfeTx2);
  db.execute("insert into tavro_pec.acerto (id_acerto, id_ordem_compra_gado, codigo_empresa, data_acerto, "
             "numero_mapa_incentivo) values (" +
             std::to_string(acerto) + ", " + std::to_string(acerto) + ", " + k + ", trunc(" + agora + "), 'MS-2026-0042')");
  db.execute("insert into tavro_pec.acerto_nfe (id_acerto, id_nota_fiscal, tipo) values (" + std::to_string(acerto) + ", " +
             nfGado + ", 'E')");
  // The species keys 1 and 2 are fixed and used again in guias below, so the table must not hold
  // them yet.
  db.execute("insert into tavro_pec.especie (id_especie, descricao, classe_fiscal) values (1, 'BOVINO', 'AV')");
  db.execute("insert into tavro_pec.especie (id_especie, descricao, classe_fiscal) values (2, 'CARCACA BOVINA', 'CA')");
  // The carcass guide stands first on purpose of the order: a reader that takes the lowest id
  // without looking at the species' class would get 000912 instead of 551122. The guide ids run 1,
  // 2, 3 in this sequence.
  const struct { int especie; const char* serie; const char* numero; } guias[] = {
      {2, "B", "000912"}, {1, "A", "551122"}, {1, "A", "551123"}};
  int gta = 1;
  for (const auto& g : guias)
    db.execute("insert into tavro_pec.gta (id_gta, id_acerto, id_especie, uf, serie, numero) values (" +
               std::to_string(gta++) + ", " + std::to_string(acerto) + ", " + std::to_string(g.especie) + ", 'MS', '" +
               g.serie + "', '" + g.numero + "')");

  // The sale that is returned, authorised, and the return under the reform: its item names
  // the sale's item (VC), and it also references a typed key of another exit.
  const std::string nfVendida = nota(1, "VENDA DE MERCADORIA", 1, cliente, "A", ", valor_produtos, valor_total", ", 900, 900");
  // The sale has 3 motors at 300, 900 in all, and the return below takes back one of them for 300.
  // The item's key is kept because the returned item must name this exact row.
  const std::string itemVendido = itemNota(nfVendida, "MOT-12", "MOTOR ELETRICO 1CV", 5102, 3, 300, "041");
  const std::string nfRetorno = nota(1, "DEVOLUCAO DE COMPRA", 4, cliente, "D", ", valor_produtos, valor_total", ", 300, 300");
  // This row ties note to note; id_item_nota_referenciado on the item below ties line to line. The
  // sale has to be inserted before both.
  db.execute("insert into tavro_nfe.nota_fiscal_devolucao (id_nota_fiscal_devolucao, id_nota_fiscal, "
             "id_nota_fiscal_devolvida) values (" +
             std::to_string(proximaDesde(c, "tavro_nfe.nota_fiscal_devolucao", "id_nota_fiscal_devolucao", kChaveNfeTx2)) + ", " + nfRetorno +
             ", " + nfVendida + ")");
  itemNota(nfRetorno, "MOT-12", "MOTOR ELETRICO 1CV", 5202, 1, 300, "041", ", id_item_nota_referenciado", ", " + itemVendido);
  // The key is built for number 8190, below the first number of this run, so it stands for a note
  // that is not among those created here.
  db.execute("insert into tavro_nfe.nota_fiscal_referenciada (id_nota_fiscal_referenciada, id_nota_fiscal, tipo, "
             "chave_acesso) values (" +
             std::to_string(proximaDesde(c, "tavro_nfe.nota_fiscal_referenciada", "id_nota_fiscal_referenciada", kChaveNfeTx2)) + ", " +
             nfRetorno + ", 'SD', '" + accessKey(c, empresa, c.today, 1, 8190, 20008190) + "')");

  // The marketplace sale: the category's intermediary, a VISA card, two instalments.
  std::string cnpjMkt;
  // cnpjValido returns the number with punctuation, while cnpj_intermediador gets the 14 digits
  // alone. For 090123450001 the sums are 140 and 155, the remainders 8 and 1, the digits 3 and 0,
  // so the result is 09012345000130.
  for (char ch : cnpjValido("090123450001"))
    if (ch >= '0' && ch <= '9') cnpjMkt += ch;
  const std::string categoria = std::to_string(proximaDesde(c, "tavro_ven.categoria_pedido", "sequencial_categoria_pedido", kChaveNfeTx2));
  db.execute("insert into tavro_ven.categoria_pedido (sequencial_categoria_pedido, descricao, cnpj_intermediador, "
             "identificacao_perfil) values (" + categoria + ", 'VENDA MARKETPLACE', '" + cnpjMkt + "', 'MKT-COMPONENTES')");
  const std::string pedido = std::to_string(proximaDesde(c, "tavro_ven.pedido", "sequencial_pedido", kChaveNfeTx2));
  db.execute("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, data_pedido, "
             "tipo_especie_cobranca) values (" + pedido + ", " + k + ", 9201, trunc(" + agora + "), 'CT')");
  // The brand is in lower case here and in capitals in the sale of notasTx2, so a comparison of
  // brands has to ignore case to recognise both.
  db.execute("insert into tavro_ven.transacao_cartao (id_transacao_cartao, sequencial_pedido, data_transacao, bandeira, "
             "codigo_autorizacao, id_entidade_credenciadora) values (" +
             std::to_string(proximaDesde(c, "tavro_ven.transacao_cartao", "id_transacao_cartao", kChaveNfeTx2)) + ", " + pedido +
             ", trunc(" + agora + "), 'visa', '9Z8Y7X', " + credenciadora + ")");
  // Two inverters at 600 make 1200, which the two instalments of 600 cover at 30 and 60 days. The
  // category brings the intermediary and the order brings the card.
  const std::string nfMkt = nota(1, "VENDA DE MERCADORIA", 1, cliente, "D",
                                 ", sequencial_pedido, categoria, utiliza_intermediador, forma_pgto_sefaz, valor_produtos, "
                                 "valor_total",
                                 ", " + pedido + ", " + categoria + ", 1, '03', 1200, 1200");
  itemNota(nfMkt, "INV-2K", "INVERSOR DE FREQUENCIA 2KW", 5102, 2, 600, "041");
  duplicata(nfMkt, 1, 30, 600);
  duplicata(nfMkt, 2, 60, 600);

  // The export of motors in two containers: the item's export fields come from the first
  // container product of its ordered item, its drawback also gives the detExport part.
  const std::string estrangeiro = std::to_string(c.nextEntity++);
  // Neither id_cidade nor a postal code is given, so both stay unset for this foreign customer.
  // The import further down uses the same entity as its supplier.
  db.execute("insert into tavro_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, endereco, numero, bairro, "
             "uf, indicador_ie) values (" + estrangeiro + ", " + estrangeiro + ", 'MOTORS TRADING LLC', 'US-88-4412', "
             "'MAIN STREET', '400', 'DOWNTOWN', 'EX', 9)");
  // The category is the one notasTx2 stored, or an older one with the same sub_operacao if its key
  // is lower, as min() takes the lowest.
  auto cat = db.query("select min(sequencial_categoria_pedido) from tavro_ven.categoria_pedido where sub_operacao = 'EXP'");
  cat->next();
  const std::string categoriaExp = std::to_string(cat->value(0).asInt());
  cat.reset();
  const std::string pedidoExp = std::to_string(proximaDesde(c, "tavro_ven.pedido", "sequencial_pedido", kChaveNfeTx2));
  db.execute("insert into tavro_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, data_pedido) values (" +
             pedidoExp + ", " + k + ", 9202, trunc(" + agora + "))");
  // The ordered item is the link between the containers and the note: container_produto points to
  // it, and so does the note's item through sequencial_item_pedido.
  const std::string itemPedido = std::to_string(proximaDesde(c, "tavro_ven.item_pedido", "sequencial_item_pedido", kChaveNfeTx2));
  db.execute("insert into tavro_ven.item_pedido (sequencial_item_pedido, sequencial_pedido) values (" + itemPedido + ", " +
             pedidoExp + ")");
  // The registration alone, without the exported key and quantity that the 4.00 layout asks
  // for beside it, would not pass the layout: the first container has none.
  const struct { const char* container; double quantidade; const char* drawback; const char* re; } containers[] = {
      {"MSCU1234565", 30, "20261234567", nullptr}, {"MSCU7654321", 20, "20261234567", "261234567002"}};
  // The containers hold 30 and 20 motors, together the 50 of the note's item. A null re is written
  // as an SQL null without quotes, and that branch also keeps std::string from being built on a
  // null pointer.
  for (const auto& ct : containers)
    db.execute("insert into tavro_ven.container_produto (id_container_produto, numero_container, sequencial_item_pedido, "
               "quantidade, drawback, numero_re) values (" +
               std::to_string(proximaDesde(c, "tavro_ven.container_produto", "id_container_produto", kChaveNfeTx2)) + ", '" + ct.container +
               "', " + itemPedido + ", " + std::to_string(ct.quantidade) + ", '" + ct.drawback + "', " +
               (ct.re ? "'" + std::string(ct.re) + "'" : std::string("null")) + ")");
  const std::string nfExp = nota(1, "EXPORTACAO DE MERCADORIA", 1, estrangeiro, "D",
                                 ", sequencial_pedido, categoria, cfop, uf_embarque, local_embarque, valor_produtos, valor_total",
                                 ", " + pedidoExp + ", " + categoriaExp + ", 7101, 'SP', 'PORTO DE SANTOS', 15000, 15000");
  // nota has already written 'M' in origem and the column cannot be passed a second time in
  // colunas, so it is changed afterwards.
  db.execute("update tavro_nfe.nota_fiscal set origem = 'A' where id_nota_fiscal = " + nfExp);
  // 50 motors at 300 make the 15000 of the header. The drawback number is the one both containers
  // carry, so item and containers agree.
  itemNota(nfExp, "MOT-75", "MOTOR ELETRICO 7,5CV", 7101, 50, 300, "041", ", sequencial_item_pedido, numero_drawback",
           ", " + itemPedido + ", '20261234567'");
  // The containers travel on an export invoice of an ordinary sales order, insured for their
  // value; the export parameters put that value and the RCDC mark among the observations.
  const std::string ordem = std::to_string(proximaDesde(c, "tavro_ven.ordem_venda", "id_ordem_venda", kChaveNfeTx2));
  db.execute("insert into tavro_ven.ordem_venda (id_ordem_venda, descricao, tipo_ordem_venda) values (" + ordem +
             ", 'MOTORS TRADING 2026/01', 'EX')");
  // The invoice needs its sales order first, and the container rows below need the invoice.
  const std::string invoice = std::to_string(proximaDesde(c, "tavro_ven.invoice", "id_invoice", kChaveNfeTx2));
  db.execute("insert into tavro_ven.invoice (id_invoice, id_ordem_venda) values (" + invoice + ", " + ordem + ")");
  // The insured value uses the same price of 300 per motor as the note: 9000 for the first
  // container and 6000 for the second, 15000 together. The container numbers come from the same
  // array as before, so the two tables match.
  for (const auto& ct : containers)
    db.execute("insert into tavro_ven.pedido_container (id_pedido_container, sequencial_pedido, numero_container, "
               "id_invoice, valor_cobertura) values (" +
               std::to_string(proximaDesde(c, "tavro_ven.pedido_container", "id_pedido_container", kChaveNfeTx2)) + ", " + pedidoExp + ", '" +
               ct.container + "', " + invoice + ", " + std::to_string(ct.quantidade * 300) + ")");
  db.execute("insert into tavro_ven.parametros_exportacao (codigo_empresa, inclui_valor_container_xml, incluir_rcdc) "
             "values (" + k + ", 1, 1)");

  // A sale under the tax reform, delivered at the customer's distribution centre: IBS of the
  // state and of the town and CBS on its item, the totals of both.
  const std::string local = std::to_string(proximaDesde(c, "tavro_fin.local_entrega", "id_local_entrega", kChaveNfeTx2));
  // The place belongs to the customer through id_entidade but has a CNPJ of its own, whose branch
  // part is 0002. As the row is selected from the city of Dourados, no place is stored if that
  // city is absent, and the note would name a missing key.
  db.execute("insert into tavro_fin.local_entrega (id_local_entrega, id_entidade, cpf_cnpj, nome, endereco, numero, bairro, "
             "id_cidade, cep, telefone, email) select " + local + ", " + cliente + ", '" + cnpjValido("334455660002") +
             "', 'SUPERMERCADO DOURADOS CD', 'AV MARCELINO PIRES', '5100', 'JARDIM CLIMAX', id_cidade, '79800-001', "
             "'(67) 3422-1000', 'cd@dourados.com.br' from tavro_fin.cidade where descricao = 'Dourados'");
  const std::string nfReforma = nota(1, "VENDA DE MERCADORIA", 1, cliente, "D",
                                     ", id_local_entrega, forma_pgto_sefaz, valor_produtos, valor_total",
                                     ", " + local + ", '01', 2000, 2000");
  // Four motors at 500 give a base of 2000: the state's IBS at 0.1 percent is 2, the town's at 0
  // is 0 and CBS at 0.9 percent is 18. valor_item stays at 2000, so these taxes are not added to
  // it.
  itemNota(nfReforma, "MOT-30", "MOTOR ELETRICO 3CV", 5102, 4, 500, "041",
           ", situacao_tributaria_ibscbs, classificacao_tributaria_ibscbs, base_calculo_ibs_cbs, aliquota_ibs_uf, "
           "valor_ibs_uf, aliquota_ibs_mun, valor_ibs_mun, aliquota_cbs, valor_cbs, valor_item",
           ", '000', '000001', 2000, 0.1, 2, 0, 0, 0.9, 18, 2000");

  // A fuel sale with an item of each monophasic ICMS situation, in a volume with two seals,
  // and a RECOPI paper item; its key password is below 10 000 000 (the key's code is padded).
  const std::string nfCombustivel = nota(1, "VENDA DE COMBUSTIVEIS", 1, cliente, "D",
                                         ", quantidade_volumes, especie_volumes, peso_liquido, peso_bruto, numero_lacre, "
                                         "valor_produtos, valor_total",
                                         ", 1, 'TANQUE', 3200, 3300, 'LAC-0001;LAC-0002', 8450, 8450");
  // The monophasic totals of its items: quantities, own, retained and previously retained.
  db.execute("update tavro_nfe.nota_fiscal set base_icms = 2500, valor_icms = 2688.10, qtd_bc_mono_reten = 1000, "
             "valor_icms_mono_reten = 1063.50, qtd_bc_mono_ret = 100, valor_icms_mono_ret = 120 where id_nota_fiscal = " +
             nfCombustivel);
  // This must run before the next call of nota, because numero still holds this note's number.
  // Company, month and series are those nota used, so the new key differs in its code, 00004711
  // after padding, and in the check digit that depends on it. senha_chave_acesso changes in the
  // same statement so that the pair stays equal.
  db.execute("update tavro_nfe.nota_fiscal set senha_chave_acesso = 4711, chave_acesso = '" +
             accessKey(c, empresa, c.today + 9.0 / 24, 1, numero, 4711) + "' where id_nota_fiscal = " + nfCombustivel);
  // The first three fuel items share these columns. The fourth has amounts retained earlier and
  // lists its own, so a change here does not reach it.
  const std::string comb = ", monofasico, codigo_produto_anp, descricao_anp, qtd_bc_mono, aliq_ad_rem, valor_icms_mono";
  // The tax is a fixed amount per unit, not a percentage of the price: 1000 x 1.2571 = 1257.10.
  itemNota(nfCombustivel, "GLP-13", "GAS LIQUEFEITO DE PETROLEO", 5656, 1000, 2, "002", comb,
           ", 1, '210203001', 'GLP', 1000, 1.2571, 1257.10");
  // Own tax and retained tax are both 1000 x 1.0635 = 1063.50. The retained part feeds the note's
  // qtd_bc_mono_reten and valor_icms_mono_reten.
  itemNota(nfCombustivel, "DIESEL-S10", "OLEO DIESEL B S10", 5656, 1000, 3, "015",
           comb + ", qtd_bc_mono_reten, aliq_ad_rem_reten, valor_icms_mono_reten, perc_red_ad_rem, motivo_red_ad_rem",
           ", 1, '820101034', 'OLEO DIESEL B S10 - COMUM', 1000, 1.0635, 1063.50, 1000, 1.0635, 1063.50, 10, 1");
  // 500 x 1.47 gives 735.00 for the operation; half is deferred, which leaves 367.50 due. With the
  // two items above, the own tax is 1257.10 + 1063.50 + 367.50 = 2688.10 on 2500 units, as the
  // note's totals say.
  itemNota(nfCombustivel, "GAS-C", "GASOLINA C COMUM", 5656, 500, 4, "053",
           comb + ", valor_icms_mono_op, perc_diferimento_mono, valor_icms_mono_dif",
           ", 1, '320102001', 'GASOLINA C COMUM', 500, 1.4700, 367.50, 735.00, 50, 367.50");
  // 100 x 1.2 = 120.00, the previously retained amount of the header. It has no share in the
  // 2688.10.
  itemNota(nfCombustivel, "ETANOL-H", "ETANOL HIDRATADO COMUM", 5656, 100, 2.5, "061",
           ", monofasico, codigo_produto_anp, descricao_anp, qtd_bc_mono_ret, aliq_ad_rem_ret, valor_icms_mono_ret",
           ", 1, '810101001', 'ETANOL HIDRATADO COMUM', 100, 1.2000, 120.00");
  itemNota(nfCombustivel, "PAPEL-IMUNE", "PAPEL PARA IMPRESSAO DE LIVROS", 5102, 1, 100, "041", ", numero_recopi",
           ", '20250123456789012345'");

  // An import on behalf of a natural person: the acquirer's CPF goes in its declaration.
  const std::string adquirente = std::to_string(c.nextEntity++);
  // The CPF is stored with punctuation, and tipo_entidade 'F' marks a natural person. In the
  // import of notasTx2 the same role is held by a company with a CNPJ, so the two cover both kinds
  // of document.
  db.execute("insert into tavro_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, endereco, numero, bairro, "
             "cep, id_cidade, uf, indicador_ie, tipo_entidade) select " + adquirente + ", " + adquirente +
             ", 'JOAO CARLOS PEREIRA', '529.982.247-25', 'RUA DAS PALMEIRAS', '45', 'CENTRO', '79002-000', id_cidade, uf, 9, 'F' "
             "from tavro_fin.cidade where descricao = 'Campo Grande'");
  const std::string nfImportacao = nota(0, "COMPRA PARA COMERCIALIZACAO", 1, estrangeiro, "D",
                                        ", forma_pgto_sefaz, valor_ii, valor_produtos, valor_total", ", '90', 120, 1200, 1320");
  // Four pumps at 300 make 1200, and the duty of 120 is 10 percent, which gives the note's 1320.
  // The acquirer goes into id_entidade_exportador, the column that held the trading company in
  // notasTx2.
  const std::string itemImportado = itemNota(
      nfImportacao, "BOMBA-INJ", "BOMBA INJETORA DIESEL", 3102, 4, 300, "100",
      ", modalidade_bc, base_icms, aliquota_icms, valor_icms, base_ii, valor_ii, numero_di, data_desembaraco, "
      "local_desembaraco, uf_desembaraco, via_transporte, valor_afrmm, tipo_intermedio, id_entidade_exportador",
      ", 3, 0, 0, 0, 1200, 120, '2612345001', trunc(" + agora + ") - 5, 'PORTO DE PARANAGUA', 'PR', 1, 30, 2, " + adquirente);
  // A single addition, with no discount column at all, unlike the additions of notasTx2, which
  // give one explicitly.
  db.execute("insert into tavro_nfe.item_nota_adicao (id_item_nota_adicao, id_item_nota, numero_adicao, codigo_fabricante) "
             "values (" + std::to_string(proximaDesde(c, "tavro_nfe.item_nota_adicao", "id_item_nota_adicao", kChaveNfeTx2)) + ", " +
             itemImportado + ", 1, 'BOSCH-DE')");

  // A sale to a government customer under the reform: entity type, reduction and operation.
  const std::string governo = std::to_string(c.nextEntity++);
  // The three government values are kept on the customer and not on the note, so a reader must go
  // through the recipient to find them. The state registration is null, and city and state again
  // come from the row of Dourados.
  db.execute("insert into tavro_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, inscricao_estadual, endereco, "
             "numero, bairro, cep, id_cidade, uf, indicador_ie, tipo_ente_governamental, percentual_redutor_gov, "
             "tipo_operacao_gov) select " + governo + ", " + governo + ", 'PREFEITURA MUNICIPAL DE DOURADOS', '" +
             cnpjValido("031263170001") + "', null, 'RUA JOAO ROSA GOES', '1761', 'VILA PROGRESSO', '79825-070', id_cidade, "
             "uf, 9, 3, 10, 1 from tavro_fin.cidade where descricao = 'Dourados'");
  const std::string nfGoverno = nota(1, "VENDA A ORGAO PUBLICO", 1, governo, "D", ", forma_pgto_sefaz, valor_produtos, valor_total",
                                     ", '15', 1500, 1500");
  // The item holds the taxes before the customer's 10 percent reduction: 0.1 percent of 1500 is
  // 1.5 and 0.9 percent is 13.5.
  itemNota(nfGoverno, "MOT-30", "MOTOR ELETRICO 3CV", 5102, 3, 500, "041",
           ", situacao_tributaria_ibscbs, classificacao_tributaria_ibscbs, base_calculo_ibs_cbs, aliquota_ibs_uf, "
           "valor_ibs_uf, aliquota_ibs_mun, valor_ibs_mun, aliquota_cbs, valor_cbs, valor_item",
           ", '000', '000001', 1500, 0.1, 1.5, 0, 0, 0.9, 13.5, 1500");
}
}  // namespace

// Builds the 44-digit key: 2 digits of the state, 4 of year and month, 14 of the CNPJ, 2 of the
// model, 3 of the series, 9 of the number, 1 of the emission type, 8 of the code and the check
// digit. Of emitted, only year and month count, so two days of one month give the same key. An
// empty text comes back when the company does not exist or its city is not found.
std::string accessKey(Context& c, int company, double emitted, int series, int64_t number, int64_t code, const char* model,
                      int emissionType) {
  sqlengine::Binds b;
  b.set("EMISSAO", Value::date(emitted));
  auto cur = c.db.query("select substr(to_char(ci.codigo_ibge), 1, 2), to_char(:emissao, 'yymm'), tavro.so_numero(e.cgc) "
                        "from tavro_fis.empresa e, tavro_fin.cidade ci where ci.id_cidade = e.id_cidade and "
                        "e.codigo_empresa = " + std::to_string(company), b);
  if (!cur->next()) return {};
  // zeros pads number and code to their widths: series 1 becomes 001 and number 8101 becomes
  // 000008101. A code of more than eight digits has no place in the layout, which is why callers
  // keep theirs within that limit.
  const std::string k = cur->value(0).asText() + cur->value(1).asText() + cur->value(2).asText() + model +
                        zeros(series, 3) + zeros(number, 9) + std::to_string(emissionType) + zeros(code, 8);
  // Modulo 11, weights 2 to 9 from the right.
  int soma = 0, peso = 2;
  // Each character is taken as a digit, so the CNPJ must already be free of punctuation, which the
  // query sees to, and the model must be numeric.
  for (auto it = k.rbegin(); it != k.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  // As in cnpjValido, remainders 0 and 1 give 0; a remainder of 6 gives 5. A change to any part of
  // the key requires this digit to be worked out again.
  return k + std::to_string(resto < 2 ? 0 : 11 - resto);
}

// Needs neither a company nor other demo rows, so it does not depend on nfeTx2Documentos.
void nfeTx2(Context& c) {
  // A codigo may occur several times with different versions, each with its own start date, so the
  // code alone does not identify an entry.
  struct Nota { const char* codigo; double versao; int ano, mes, dia; };
  // Dates of the authority's calendar; homologation opens a month earlier.
  static const Nota kNotas[] = {
      {"2019.001", 1.62, 2021, 4, 1}, {"2020.005", 1.00, 2021, 6, 1}, {"2020.005", 1.20, 2022, 6, 1},
      {"2020.006", 1.00, 2021, 4, 5}, {"2020.006", 1.10, 2021, 4, 5}, {"2020.006", 1.20, 2021, 9, 1},
      {"2023.004", 1.11, 2024, 4, 1}, {"2022.001", 1.00, 2022, 6, 1}};
  for (const Nota& n : kNotas) {
    // Each entry becomes two rows, 'P' on the listed date and 'H' exactly 30 days before it,
    // whatever the month's length: 1 April 2021 gives 2 March 2021.
    const double producao = dateOf(n.ano, n.mes, n.dia);
    for (const auto& [ambiente, data] : {std::pair{"P", producao}, std::pair{"H", producao - 30}})
      c.insert("tavro_nfe.nota_tecnica_vigencia", {{"codigo_nota", Value::text(n.codigo)},
                                                   {"versao", Value::number(n.versao)},
                                                   {"ambiente", Value::text(ambiente)},
                                                   {"data_vigencia", Value::date(data)}});
  }
}

// The order is fixed: the second function looks up the supermarket, the card acquirer and the
// 'EXP' category that the first one inserts, and takes its item keys after those the first has
// used.
void nfeTx2Documentos(Context& c) {
  notasTx2(c);
  notasTx2Componentes(c);
}

}  // namespace suite::database::demo
