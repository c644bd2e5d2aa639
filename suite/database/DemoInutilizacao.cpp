// Demo rows of number voiding and EPEC contingency: voided ranges of the document-server
// company ("M") and of the components company, the "M" company's own carrier issuing CT-e
// (its own entity, the company's CNPJ), the EPEC control on for both companies and one NF-e
// of each left in EPEC (model 55, mode 4) waiting for authorisation, each company's made
// from an incoming invoice and from each other source document that has a regeneration.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
// The key with its emission-mode digit (the 35th) on EPEC and the check digit again.
std::string epecKey(std::string chave) {
  // A key that is not 44 digits long is returned as it came, since the fixed positions used below
  // exist only in a full key.
  if (chave.size() != 44) return chave;
  // Index 34 is the 35th digit counting from zero. It must change before the sum is taken, because
  // it is one of the 43 digits the check digit covers.
  chave[34] = '4';
  // Modulus 11: the digits are weighted from right to left, starting at 2 beside the check digit,
  // which is itself left out of the sum.
  int soma = 0, peso = 2;
  for (int i = 42; i >= 0; --i) {
    soma += (chave[std::size_t(i)] - '0') * peso;
    // Weights run 2 to 9 and start again, so the mode digit, eight places left of index 42, also
    // weighs 2. Going from mode 1 to 4 therefore adds 3 * 2 = 6 to the sum.
    peso = peso == 9 ? 2 : peso + 1;
  }
  // Example: a key whose remainder was 3 had check digit 8; with the 6 added by the mode change
  // the remainder is 9 and the digit becomes 2.
  const int resto = soma % 11;
  // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0.
  chave[43] = char('0' + (resto < 2 ? 0 : 11 - resto));
  return chave;
}

// The NF-e `numero` of `empresa` left in EPEC, made from source document `nota` of `origem`:
// its header and one item per source line, in the lines' order. `linhas` selects each line's
// code, text, unit, quantity, unit price and total by its key.
void epecNfe(Context& c, int empresa, int numero, const char* origem, int64_t nota, const char* natureza, int cfop,
             const std::string& linhas, double produtos, double total) {
  const std::string k = std::to_string(empresa);
  // The recipient is the lowest entity that has both street address and number and has already
  // received a document of this company. The source document's own customer or supplier is not
  // looked at here.
  const int64_t destino =
      scalar(c, "select min(e.id_entidade) from tavro_ven.entidade e where e.endereco is not null and e.numero is not null "
                "and e.id_entidade in (select id_entidade_dest from tavro_nfe.nota_fiscal where codigo_empresa = " + k + ")");
  // Without such a recipient neither header nor items are written. The caller has already advanced
  // its number, so the numbers of the following documents do not shift.
  if (destino == 0) return;
  // Drawn before the insert because the id is needed three times: as the header's key, inside the
  // access key and as the link of the items.
  const int64_t id = nextval(c, "tavro_nfe.sq_nota_fiscal");
  const std::string d = std::to_string(destino);
  sqlengine::Binds ontem;
  // One bound date serves issue, exit or entry, creation and contingency, and it is the same day
  // that is passed to accessKey below, so the dates of the document agree with its key.
  ontem.set("ONTEM", Value::date(c.today - 1));
  // The direction follows the CFOP: below 5000 is an entry (0), as 1202 for a customer's return;
  // from 5000 up an exit (1), as 5101 for a sale. Origins DS and DE are returns and get purpose 4,
  // the others 1. The number 20000000 + id goes both into the key and into senha_chave_acesso,
  // 20000015 for id 15, so the two must be changed together. The select reads one entity by its id
  // and so yields one header.
  c.db.execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
               "numero_documento, chave_acesso, senha_chave_acesso, data_emissao, data_saida_entrada, id_entidade_dest, "
               "nome_dest, situacao, forma_emissao, emitente, versao_xml_nfe, usuario_criacao, data_criacao, "
               "natureza_operacao, finalidade_emissao, valor_produtos, valor_total, origem, sequencial_nota, "
               "data_contingencia, justificativa_contingencia) "
               "select " + std::to_string(id) + ", " + k + ", " + (cfop < 5000 ? "0" : "1") + ", 'NFe', '1', " +
               std::to_string(numero) + ", '" + epecKey(accessKey(c, empresa, c.today - 1, 1, numero, 20000000 + id)) +
               "', " + std::to_string(20000000 + id) + ", :ontem, :ontem, e.id_entidade, e.nome, 'P', 4, 0, '4.00', "
               "'MSOUZA', :ontem, '" + natureza + "', " + (std::string(origem) == "DS" || std::string(origem) == "DE" ? "4" : "1") +
               ", " + std::to_string(produtos) + ", " + std::to_string(total) + ", '" + origem + "', " + std::to_string(nota) +
               ", :ontem, 'Sefaz fora do ar no momento da emissão' from tavro_ven.entidade e where e.id_entidade = " + d,
               ontem);
  // The columns are read by position, 0 to 5, in the order code, text, unit, quantity, unit price,
  // total. Further columns are ignored, which lets a caller add some just for sorting.
  auto cur = c.db.query(linhas);
  // The item id is worked out inside the loop, after the previous insert, so that two lines do not
  // get the same one: with 40 as the highest id, the lines get 41, 42 and so on. The position
  // starts at 1 and follows the query's order by.
  for (int posicao = 1; cur->next(); ++posicao)
    c.insert("tavro_nfe.item_nota",
             {{"id_item_nota", whole(scalar(c, "select nvl(max(id_item_nota), 0) + 1 from tavro_nfe.item_nota"))},
              {"id_nota_fiscal", whole(id)}, {"numero_item", whole(posicao)}, {"codigo_produto", cur->value(0)},
              {"descricao", cur->value(1)}, {"ncm", txt("02013000")}, {"cfop", whole(cfop)},
              {"unidade_medida", cur->value(2)}, {"quantidade", cur->value(3)}, {"valor_unitario", cur->value(4)},
              {"valor_total", cur->value(5)}, {"tag_icms", txt("041")}, {"cst_pis", txt("49")}, {"base_pis", num(0)},
              {"aliquota_pis", num(0)}, {"valor_pis", num(0)}, {"cst_cofins", txt("49")}, {"base_cofins", num(0)},
              {"aliquota_cofins", num(0)}, {"valor_cofins", num(0)}});
}

// EPEC NF-e of `empresa` made from a sale ('F', 8193), a service invoice ('A', 8194), a
// customer's return ('DS', 8195, the company's return with lines), a return of livestock to a
// supplier ('DE', 8196), each source document of its own, and, with `gado`, its cattle invoice
// with a free-text line ('FE', 8197).
void epecDeOutrasOrigens(Context& c, int empresa, int numero, bool gado) {
  // The parameter numero is a copy, raised by one before each document, so the caller's counter
  // stays where it was. A source document that cannot be found still uses up its number, which
  // keeps the number of every origin fixed relative to the starting value.
  const std::string k = std::to_string(empresa);
  // The customer is borrowed from an exit invoice the company already has; 0 means there is none,
  // and the new invoices are then stored with a null customer.
  const int64_t cliente = scalar(c, "select min(codigo_cliente) from tavro_mat.nota_saida where codigo_empresa = " + k);
  const int64_t produto = scalar(c, "select min(sequencial_produto) from tavro_ven.produto");
  // Writes the exit invoice that a sale, a service or a supplier return hangs from and returns its
  // key. It inserts the header only; the caller adds the lines to the table of its own origin.
  const auto saida = [&](int nota, double total) {
    const int64_t seq = proxima(c, "tavro_mat.nota_saida", "sequencial_nota_saida", 1);
    // The invoice carries the same number as the EPEC NF-e made from it and is dated yesterday
    // like it.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(seq)}, {"codigo_empresa", whole(empresa)},
                                      {"nota_saida", whole(nota)}, {"serie", txt("1")},
                                      {"data_emissao", Value::date(c.today - 1)},
                                      {"codigo_cliente", cliente ? whole(cliente) : nada()}, {"valor_total", num(total)},
                                      {"situacao", txt("I")}});
    return seq;
  };

  // A sale of 20 kg at 42.5.
  const int64_t venda = saida(++numero, 850);
  // The line must exist before epecNfe runs, since the NF-e items are read back from the table and
  // not passed in.
  const int64_t itemVenda = proxima(c, "tavro_ven.item_saida_produto", "id_item_saida_produto", 1);
  // Quantity times price has to match the total given to saida and to epecNfe: 20 * 42.5 = 850.
  c.insert("tavro_ven.item_saida_produto", {{"id_item_saida_produto", whole(itemVenda)},
                                            {"sequencial_nota_saida", whole(venda)}, {"sequencial_produto", whole(produto)},
                                            {"quantidade", num(20)}, {"valor_unitario", num(42.5)},
                                            {"valor_total", num(850)}, {"codigo_unidade_medida", txt("KG")}});
  // The item code is built from the product's key, PRD-7 for product 7.
  epecNfe(c, empresa, numero, "F", venda, "VENDA DE PRODUCAO DO ESTABELECIMENTO", 5101,
          "select 'PRD-' || sequencial_produto, 'CARNE BOVINA RESFRIADA', codigo_unidade_medida, quantidade, "
          "valor_unitario, valor_total from tavro_ven.item_saida_produto where sequencial_nota_saida = " +
              std::to_string(venda) + " order by id_item_saida_produto",
          850, 850);

  // A service invoice: 3 hours of cold storage.
  const int64_t servico = saida(++numero, 390);
  // A service line is stored with quantity and total but no unit price; the query below derives
  // it.
  c.insert("tavro_mat.item_nota_servico",
           {{"sequencial_item_nota_servico",
             whole(proxima(c, "tavro_mat.item_nota_servico", "sequencial_item_nota_servico", 1))},
            {"sequencial_nota_saida", whole(servico)}, {"codigo_produto", txt("SRV-01")},
            {"descricao", txt("ARMAZENAGEM FRIGORIFICADA")}, {"unidade", txt("H")}, {"quantidade", num(3)},
            {"valor_total", num(390)}});
  // The unit price is total over quantity, 390 / 3 = 130, so the quantity of the line must not be
  // zero.
  epecNfe(c, empresa, numero, "A", servico, "PRESTACAO DE SERVICO", 5933,
          "select codigo_produto, descricao, unidade, quantidade, valor_total / quantidade, valor_total "
          "from tavro_mat.item_nota_servico where sequencial_nota_saida = " + std::to_string(servico) +
              " order by sequencial_item_nota_servico",
          390, 390);

  // The company's customer return with lines, on its incoming invoice.
  ++numero;
  // This fragment ends at an equals sign on purpose, and each use appends what the entry invoice
  // is compared with: the outer query's column when searching for an invoice, the found key when
  // summing and listing its lines. Its aliases i, dn and d are used by the select lists and the
  // order by, so renaming one means changing those too.
  const std::string devolucao =
      "from tavro_ven.devolucao_cliente_item i, tavro_ven.devolucao_cliente_nota dn, tavro_ven.devolucao_cliente d "
      "where dn.id_devolucao_cliente_nota = i.id_devolucao_cliente_nota and d.id_devolucao_cliente = dn.id_devolucao_cliente "
      "and d.sequencial_nota_entrada = ";
  // Picks the lowest incoming invoice of this company that belongs to a customer return with at
  // least one line. Inside the exists, d is the fragment's own alias and hides the outer one,
  // while n still refers to the outer invoice.
  const int64_t entrada = scalar(c, "select min(d.sequencial_nota_entrada) from tavro_ven.devolucao_cliente d, "
                                    "tavro_mat.nota_entrada n where n.sequencial_nota_entrada = d.sequencial_nota_entrada "
                                    "and n.codigo_empresa = " + k + " and exists (select 1 " + devolucao +
                                    "n.sequencial_nota_entrada)");
  // With no such invoice the DS document is left out, but its number has been taken, so the
  // supplier return after it keeps its own.
  if (entrada != 0) {
    const std::string e = std::to_string(entrada);
    auto somas = c.db.query("select sum(i.valor_total) " + devolucao + e);
    somas->next();
    // sum() gives null when no line has a total; the goods value is then 0.
    const double produtos = somas->value(0).isNull() ? 0 : somas->value(0).asDouble();
    // The goods value is the sum of the return's lines, while the document total comes from the
    // entry invoice, so the two come from different tables and may differ. A line without a
    // product gets the code PRD-0.
    epecNfe(c, empresa, numero, "DS", entrada, "DEVOLUCAO DE VENDA", 1202,
            "select 'PRD-' || nvl(i.sequencial_produto, 0), 'PRODUTO DEVOLVIDO', 'KG', i.quantidade, i.valor_unitario, "
            "i.valor_total " + devolucao + e + " order by i.id_devolucao_cliente_item",
            produtos, Um(c, "select nvl(valor_total, 0) from tavro_mat.nota_entrada where sequencial_nota_entrada = " + e)
                          .asDouble());
  }

  // Two head of cattle back to the supplier they came from, on an exit invoice.
  const int64_t retorno = saida(++numero, 6400);
  // A supplier return is a chain of four rows: exit invoice, return note, entry of the note, and
  // item. Each row stores the key of the one before it, so they are created in that order.
  const int64_t nd = proxima(c, "tavro_mat.nota_devolucao", "id_nota_devolucao", 1);
  c.insert("tavro_mat.nota_devolucao", {{"id_nota_devolucao", whole(nd)}, {"numero_nota", txt(std::to_string(numero))},
                                        {"sequencial_nota_saida", whole(retorno)}});
  const int64_t end_ = proxima(c, "tavro_mat.entrada_nota_devolucao", "id_entrada_nota_devolucao", 1);
  c.insert("tavro_mat.entrada_nota_devolucao", {{"id_entrada_nota_devolucao", whole(end_)}, {"id_nota_devolucao", whole(nd)}});
  // Two head at 3200 make the 6400 that the exit invoice and the NF-e also carry.
  c.insert("tavro_pec.item_nota_devolucao",
           {{"id_item_nota_devolucao", whole(proxima(c, "tavro_pec.item_nota_devolucao", "id_item_nota_devolucao", 1))},
            {"id_entrada_nota_devolucao", whole(end_)}, {"quantidade", num(2)}, {"valor_unitario", num(3200)},
            {"valor_total", num(6400)}});
  // The NF-e points to the exit invoice as its source document, but its lines are reached from the
  // return note, through the entry row that links note and item.
  epecNfe(c, empresa, numero, "DE", retorno, "DEVOLUCAO DE COMPRA", 5202,
          "select 'BOV-01', 'BOVINO MACHO', 'CAB', i.quantidade, i.valor_unitario, i.valor_total "
          "from tavro_pec.item_nota_devolucao i, tavro_mat.entrada_nota_devolucao e where "
          "e.id_entrada_nota_devolucao = i.id_entrada_nota_devolucao and e.id_nota_devolucao = " + std::to_string(nd) +
              " order by i.id_item_nota_devolucao",
          6400, 6400);

  // The company's cattle invoice with a free-text line too ('FE'): the livestock lines, then
  // the free-text ones.
  if (!gado) return;
  // Only an invoice that has livestock lines and free-text lines at once will do, so that the NF-e
  // shows both kinds; of several, the one with the highest key is taken.
  const int64_t compra = scalar(c, "select max(n.sequencial_nota_entrada) from tavro_mat.nota_entrada n where "
                                   "n.codigo_empresa = " + k + " and exists (select 1 from tavro_pec.item_especie_nota e "
                                   "where e.sequencial_nota_entrada = n.sequencial_nota_entrada and e.id_item_especie_nota "
                                   "is not null) and exists (select 1 from tavro_pec.item_descricao_nota t where "
                                   "t.sequencial_nota_entrada = n.sequencial_nota_entrada and t.id_item_descricao_nota is not null)");
  ++numero;
  if (compra != 0) {
    const std::string g = std::to_string(compra);
    // Both values come from the invoice header, unlike the customer return, whose goods value is
    // summed from its lines.
    auto somas = c.db.query("select total_produtos, valor_total from tavro_mat.nota_entrada where sequencial_nota_entrada = " + g);
    somas->next();
    // The two kinds of line are joined by a union and sorted by columns 7 and 8, the group and the
    // line's key: group 1 puts the livestock first, group 2 the free text after it. epecNfe reads
    // the first six columns, so the sort columns do not reach the items. Adding or removing a
    // column before them means changing the positions in the order by. A text line without a unit
    // gets UN.
    epecNfe(c, empresa, numero, "FE", compra, "COMPRA DE GADO", 1101,
            "select 'BOV-' || nvl(id_especie_gado, 0), 'BOVINO', 'CB', quantidade, valor_unitario, valor_total, 1 grupo, "
            "id_item_especie_nota chave from tavro_pec.item_especie_nota where sequencial_nota_entrada = " + g +
                " and id_item_especie_nota is not null union all "
                "select 'TXT-' || id_item_descricao_nota, descricao, nvl(codigo_unidade_medida, 'UN'), quantidade, "
                "valor_unitario, valor_total, 2 grupo, id_item_descricao_nota chave from tavro_pec.item_descricao_nota "
                "where sequencial_nota_entrada = " + g + " and id_item_descricao_nota is not null order by 7, 8",
            somas->value(0).isNull() ? 0 : somas->value(0).asDouble(), somas->value(1).isNull() ? 0 : somas->value(1).asDouble());
  }
}
}  // namespace

// Works in four steps: voided ranges, one EPEC purchase note per company, the EPEC notes of the
// other origins, and the carrier of the first company. The order matters between the second and
// third, because the numbers of the other origins continue from the last one the purchase loop
// used.
void edocVoidingEpec(Context& c) {
  if (c.companies.empty()) return;
  const int servidor = c.companies.front();
  // min() over no rows leads to 0, which the steps below take to mean that there is no components
  // company.
  const int componentes = int(scalar(c, "select min(codigo_empresa) from tavro_nfe.parametros where mensageiro <> 'M'"));

  // Ranges already voided, newest last.
  struct Faixa {
    // Zero here marks a range of the absent components company, which the loop skips.
    int empresa;
    const char* serie;
    // Both ends belong to the range: 6901 to 6905 voids five numbers, 6950 to 6950 just one.
    int inicial, final_;
    const char* motivo;
    const char* protocolo;
    // Days before today on which the range was voided; counting back from the demo date keeps the
    // rows recent whenever the data is filled.
    int dias;
  };
  const Faixa faixas[] = {
      {servidor, "1", 6901, 6905, "Numeração pulada por falha no sistema de faturamento", "150260000001234", 40},
      {servidor, "1", 6950, 6950, "Nota cancelada antes da transmissão à SEFAZ", "150260000001290", 12},
      {componentes, "1", 3101, 3102, "Numeração pulada na troca do certificado digital", "135260000004321", 20},
  };
  for (const Faixa& f : faixas) {
    if (f.empresa == 0) continue;
    // The id is drawn first instead of inside the insert because the update further down has to
    // find this same row.
    const int64_t id = scalar(c, "select tavro_mat.sq_inutilizacao_nfe.nextval from dual");
    c.insert("tavro_mat.inutilizacao_nfe", {{"id_inutilizacao_nfe", whole(id)},
                                            {"serie", txt(f.serie)},
                                            {"numero_inicial", whole(f.inicial)},
                                            {"numero_final", whole(f.final_)},
                                            {"data_criacao", Value::date(c.today - f.dias)},
                                            {"usuario_criacao", txt("MSOUZA")},
                                            {"motivo", txt(f.motivo)},
                                            {"codigo_empresa", whole(f.empresa)},
                                            {"numero_protocolo", txt(f.protocolo)},
                                            {"indicador_operacao", whole(1)}});
    // Only the components company's range keeps the authority's answer as XML, with status 102 and
    // the same protocol number as the column. The first company's ranges are left without one.
    if (f.empresa == componentes)
      c.db.execute("update tavro_mat.inutilizacao_nfe set xml = '<retInutNFe versao=\"4.00\"><infInut><cStat>102</cStat>"
                   "<xMotivo>Inutilizacao de numero homologado</xMotivo><nProt>" + std::string(f.protocolo) +
                   "</nProt></infInut></retInutNFe>' where id_inutilizacao_nfe = " + std::to_string(id));
  }

  // EPEC: the control on, and an NF-e of entry ('ES') issued in EPEC and not yet authorised,
  // made from one of the company's incoming invoices of a single goods line.
  int numero = 8190;
  // An absent company or one without a usable invoice is passed over with continue, and as the
  // number is raised only after those checks, no number is lost. With both companies served the
  // notes are 8191 and 8192.
  for (const int empresa : {servidor, componentes}) {
    if (empresa == 0) continue;
    const std::string k = std::to_string(empresa);
    // The control is switched on before any source invoice is looked for, so it is on even for a
    // company that ends up without a note.
    c.db.execute("update tavro_nfe.parametros set ativa_controle_epec = 1, controle_epec_intervalo = 5 where codigo_empresa = " + k);
    // The text stops after the count of lines, and the comparison is appended by the two calls
    // below. The supplier must be linked to an entity, since the recipient is looked up through
    // that link.
    const std::string comItens = "select min(n.sequencial_nota_entrada) from tavro_mat.nota_entrada n, tavro_mat.fornecedor f "
                                 " where n.codigo_empresa = " + k + " and f.codigo_fornecedor = n.codigo_fornecedor "
                                 "   and f.id_entidade is not null and (select count(*) from tavro_mat.item_entrada i "
                                 " where i.sequencial_nota_entrada = n.sequencial_nota_entrada) ";
    int64_t origem = scalar(c, comItens + "= 1");
    // With no invoice of exactly one line, the lowest with at least one is taken; an invoice
    // without lines would give an NF-e without items.
    if (origem == 0) origem = scalar(c, comItens + "> 0");
    if (origem == 0) continue;
    const std::string o = std::to_string(origem);
    // The supplier is the recipient; without the full address the XML asks for, the company's
    // usual recipient stands in.
    int64_t destino = scalar(c, "select e.id_entidade from tavro_mat.nota_entrada n, tavro_mat.fornecedor f, tavro_ven.entidade e "
                                " where n.sequencial_nota_entrada = " + o + " and f.codigo_fornecedor = n.codigo_fornecedor "
                                "   and e.id_entidade = f.id_entidade and e.endereco is not null and e.numero is not null");
    if (destino == 0)
      destino = scalar(c, "select min(e.id_entidade) from tavro_ven.entidade e where e.endereco is not null and e.numero is not "
                          "null and e.id_entidade in (select id_entidade_dest from tavro_nfe.nota_fiscal where codigo_empresa = " +
                          k + ")");
    if (destino == 0) continue;
    // The id links the header to its items. In the item insert below, a line's position is the
    // count of the invoice's lines with a key up to its own, so keys 12, 15 and 20 become items 1,
    // 2 and 3. Their ids are the table's highest plus that position, since one statement inserts
    // them together and a plain maximum plus one would repeat.
    const int64_t id = scalar(c, "select tavro_nfe.sq_nota_fiscal.nextval from dual");
    ++numero;
    // The header copies totals from the source invoice instead of taking them as arguments as
    // epecNfe does. Invoice and entity are each fixed by key in the where clause, so the unjoined
    // pair gives a single row.
    c.db.execute("insert into tavro_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_documento, especie, serie, "
                 "numero_documento, chave_acesso, senha_chave_acesso, data_emissao, data_saida_entrada, id_entidade_dest, nome_dest, situacao, "
                 "forma_emissao, emitente, versao_xml_nfe, usuario_criacao, data_criacao, natureza_operacao, "
                 "finalidade_emissao, valor_produtos, valor_total, origem, sequencial_nota, data_contingencia, "
                 "justificativa_contingencia) "
                 "select " + std::to_string(id) + ", n.codigo_empresa, 0, 'NFe', '1', " + std::to_string(numero) + ", '" +
                 epecKey(accessKey(c, empresa, c.today - 1, 1, numero, 20000000 + id)) + "', " +
                 std::to_string(20000000 + id) + ", n.data_emissao, n.data_entrada, "
                 "e.id_entidade, e.nome, 'P', 4, 0, '4.00', 'MSOUZA', n.data_emissao, 'COMPRA DE MERCADORIA', 1, "
                 "n.total_produtos, n.valor_total, 'ES', n.sequencial_nota_entrada, n.data_emissao, "
                 "'Sefaz fora do ar no momento da emissão' "
                 "from tavro_mat.nota_entrada n, tavro_ven.entidade e "
                 "where n.sequencial_nota_entrada = " + o + " and e.id_entidade = " + std::to_string(destino));
    // One item per line, in the invoice's order; untaxed on entry, as the return's item.
    c.db.execute("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, ncm, "
                 "cfop, unidade_medida, quantidade, valor_unitario, valor_total, tag_icms, cst_pis, base_pis, aliquota_pis, "
                 "valor_pis, cst_cofins, base_cofins, aliquota_cofins, valor_cofins) "
                 "select (select nvl(max(id_item_nota), 0) from tavro_nfe.item_nota) + p.posicao, " + std::to_string(id) +
                 ", p.posicao, nvl(i.codigo_material_fornecedor, 'MAT-' || i.codigo_material), "
                 "nvl(i.codigo_material_fornecedor, 'MATERIAL ' || i.codigo_material), nvl(substr(i.ncm, 1, 8), '10063021'), "
                 "1102, nvl(i.codigo_unidade_medida, 'UN'), i.quantidade, i.valor_unitario, i.valor_total, '041', '49', 0, 0, "
                 "0, '49', 0, 0, 0 "
                 "from tavro_mat.item_entrada i, (select o.sequencial_item_entrada chave, (select count(*) from "
                 "tavro_mat.item_entrada x where x.sequencial_nota_entrada = o.sequencial_nota_entrada and "
                 "x.sequencial_item_entrada <= o.sequencial_item_entrada) posicao from tavro_mat.item_entrada o "
                 "where o.sequencial_nota_entrada = " + o + ") p where i.sequencial_item_entrada = p.chave");
  }

  // Both companies have one of each other origin: the server's resolved through its document
  // server, the components company's built, signed and sent by its own manager.
  epecDeOutrasOrigens(c, servidor, numero, true);
  // The counter was passed by value to the first call too, so both companies start from the same
  // number and use the same series of numbers, kept apart by company code. From 8192 the sale is
  // 8193 and the supplier return 8196. The cattle invoice, 8197, is left out here.
  if (componentes != 0) epecDeOutrasOrigens(c, componentes, numero, false);

  // The company's own entity carries its CT-e: a carrier row for it, when it has none.
  const int64_t entidade = scalar(c, "select id_entidade from tavro_fis.empresa where codigo_empresa = " + std::to_string(servidor));
  // A company without an entity gets no carrier, because the carrier row is tied to the company
  // through that entity alone.
  if (entidade != 0) {
    // Looking for an existing row first avoids a second carrier for the same entity; either branch
    // ends with the issuing of CT-e switched on.
    if (scalar(c, "select count(*) from tavro_ven.transportadora where id_entidade = " + std::to_string(entidade)) == 0) {
      // On an empty table the maximum is null, which nvl turns into 0, so the first carrier gets
      // key 1.
      const int64_t seq = scalar(c, "select nvl(max(sequencial_transportadora), 0) + 1 from tavro_ven.transportadora");
      c.insert("tavro_ven.transportadora", {{"sequencial_transportadora", whole(seq)},
                                            {"id_entidade", whole(entidade)},
                                            {"razao_social", txt("Frigorífico Boi Dourado S.A.")},
                                            {"gerar_conhecimento_transporte", whole(1)}});
    } else {
      // An existing carrier keeps its name and other data; just the flag changes, on every carrier
      // row of the entity if it has several.
      c.db.execute("update tavro_ven.transportadora set gerar_conhecimento_transporte = 1 where id_entidade = " +
                   std::to_string(entidade));
    }
  }
}

}  // namespace suite::database::demo
