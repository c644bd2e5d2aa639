// Demo customer-return lines: each return invoice gives back one sales invoice, whose sold
// products come back with the sale's terms. The meat packer's return (company 1) holds lines by
// the kilo above and below the list price (one adding its IPI to the ICMS base), a sale to a
// public body and one under ICMS-ST with a profit margin; the other company's return (company 2,
// whose line of business is not a meat packer's; an invoice of its own for the customer of that
// company's returns) holds a line by the kilo and one by the unit.
// The two returns' customers hold a valid and an expired SUFRAMA registration (set with the
// items' relief cases); the CFOP 1.202 has PIS/COFINS observation rows, 2.202 none.
#include <cctype>
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// Takes a plain max() and treats null or no row as 0, so an empty table starts at step itself:
// with step 100 it gives 100, and a highest key of 40 gives 140.
int64_t maxPlus(Context& c, const std::string& sql, int64_t step) {
  auto q = c.db.query(sql);
  return (q->next() && !q->value(0).isNull() ? q->value(0).asInt() : 0) + step;
}

// A product to register; nome fills both descriptions, and unidade helps decide whether a line is
// totalled by weight.
struct ProdutoDevolucao {
  const char *codigo, *nome, *unidade;
};
// The order matters: lines name a product by its position here, and the keys are handed out in the
// same order.
const ProdutoDevolucao kProdutosDevolucao[] = {{"DV-101", "Contrafilé bovino resfriado", "KG"},
                             {"DV-102", "Costela bovina congelada", "KG"},
                             {"DV-103", "Hambúrguer bovino caixa 36 un", "CX"},
                             {"DV-104", "Charque dianteiro", "KG"}};

// The terms of one line, filled by position in the tables further down, so a field added or moved
// here must be moved there too. The index refers to kProdutosDevolucao.
struct LinhaDevolucao {
  int produto;  // index into kProdutos
  // A peso of 0 makes the line total go by quantity, even for a product in KG. pauta is only
  // stored with the line and takes no part in its sums.
  double quantidade, peso, unitario, pauta;
  const char *cfop, *icms, *ipi, *pis;
  // Percentages, so 12 means 12% and is divided by 100 where an amount is computed.
  double aliquotaIcms, aliquotaIpi, reducao;
  int orgaoPublico, agregaIpi;
  double margem, aliquotaSt, seguro, frete;
};

// A copy of the return invoice `nota` for `empresa` and `cliente`, with a return record of its own.
int64_t copiaDevolucao(Context& c, const Value& nota, int empresa, const Value& cliente) {
  // The key comes from the table's sequence and serves twice, for the invoice copy and for its
  // return record.
  auto seq = c.db.query("select tavro_mat.sq_nota_entrada.nextval from dual");
  seq->next();
  const int64_t chave = seq->value(0).asInt();
  // This query is run for its column list only; the values are copied inside the database by the
  // insert ... select below, so a column added to the table is carried along.
  auto linha = c.db.query("select * from tavro_mat.nota_entrada where sequencial_nota_entrada = " + nota.asText());
  std::string colunas, valores;
  for (const sqlengine::Column& col : linha->columns()) {
    // Each column starts as its own expression, which copies it unchanged; the tests below replace
    // only those that must differ.
    std::string nome = col.name, valor = col.name;
    // toupper needs a value in the unsigned char range, hence the cast. The names are compared in
    // upper case, so the result does not depend on how the driver spells them.
    for (char& ch : nome) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The replacements are SQL text: a new key, company and customer, a number 10 higher, and no
    // NF-e or access key, so the copy does not claim the source's electronic document. A null
    // customer keeps the source's own.
    if (nome == "SEQUENCIAL_NOTA_ENTRADA") valor = std::to_string(chave);
    else if (nome == "CODIGO_EMPRESA") valor = std::to_string(empresa);
    else if (nome == "CODIGO_CLIENTE") valor = cliente.isNull() ? "codigo_cliente" : cliente.asText();
    else if (nome == "NOTA_ENTRADA") valor = "nota_entrada + 10";
    else if (nome == "ID_NOTA_FISCAL" || nome == "CHAVE_ACESSO_NFE") valor = "null";
    // Both lists grow in the same pass, which keeps the nth column paired with the nth expression.
    colunas += (colunas.empty() ? "" : ", ") + nome;
    valores += (valores.empty() ? "" : ", ") + valor;
  }
  c.db.execute("insert into tavro_mat.nota_entrada (" + colunas + ") select " + valores +
               " from tavro_mat.nota_entrada where sequencial_nota_entrada = " + nota.asText());
  // Written after the invoice it refers to. Here cliente is stored as given, without the fallback
  // used above; the caller passes one that is not null.
  c.insert("tavro_ven.devolucao_cliente", {{"id_devolucao_cliente", whole(chave)}, {"sequencial_nota_entrada", whole(chave)},
                                           {"codigo_cliente", cliente}});
  return chave;
}
}  // namespace

// Picks a return, copies it for company 2, prepares the tax tables and products, then writes for
// each return a sales invoice, its link and its lines. The link row is what marks a return as
// used, so the query below does not pick it again.
void itemCustomerReturn(Context& c) {
  // The meat packer's return that has no lines yet; the other company gets one of its own.
  auto livre = c.db.query(
      "select d.id_devolucao_cliente, n.sequencial_nota_entrada, n.codigo_cliente, n.data_emissao "
      "  from tavro_ven.devolucao_cliente d, tavro_mat.nota_entrada n "
      " where n.sequencial_nota_entrada = d.sequencial_nota_entrada and n.codigo_empresa = 1 "
      "   and n.codigo_cliente is not null "
      "   and not exists (select 1 from tavro_ven.devolucao_cliente_nota dn "
      "                    where dn.id_devolucao_cliente = d.id_devolucao_cliente) "
      " order by d.id_devolucao_cliente");
  // Only the lowest free return is used; without one nothing has been written yet, so the function
  // can simply leave.
  if (!livre->next()) return;
  // What the writing loop needs of a return: its key, company, customer and issue date.
  struct Devolucao {
    Value id, empresa, cliente, emissao;
  };
  std::vector<Devolucao> lista{{livre->value(0), whole(1), livre->value(2), livre->value(3)}};
  // The invoice key is kept apart from the return's key in the list, because the copy is made from
  // the invoice.
  const Value notaFrigorifico = livre->value(1);
  auto outra = c.db.query(
      "select min(n.codigo_cliente) from tavro_ven.devolucao_cliente d, tavro_mat.nota_entrada n "
      " where n.sequencial_nota_entrada = d.sequencial_nota_entrada and n.codigo_empresa = 2");
  // min() gives a row even when company 2 has no returns, but with a null; the first return's
  // customer then stands in. That one is not null, as its query demands it.
  const Value clienteOutra = outra->next() && !outra->value(0).isNull() ? outra->value(0) : lista[0].cliente;
  const int64_t copia = copiaDevolucao(c, notaFrigorifico, 2, clienteOutra);
  // The copy keeps data_emissao unchanged, so the first return's date is valid for it too.
  lista.push_back({whole(copia), whole(2), clienteOutra, lista[0].emissao});

  // The trading company computes a line total by its quantity.
  c.db.execute("update tavro_fis.empresa set ramo_atividade = 'ALIM' where codigo_empresa = 2");
  // Both CFOPs get a credit base and a credit type, each added only where missing. The values 1
  // and 102 are the same ones the return lines store below.
  for (const char* cfop : {"1.202", "2.202"}) {
    if (!c.db.query("select 1 from tavro_fis.base_credito_cfop where codigo_natureza_operacao = '" + std::string(cfop) + "'")
             ->next())
      c.insert("tavro_fis.base_credito_cfop", {{"codigo_natureza_operacao", txt(cfop)}, {"codigo_base_credito", whole(1)}});
    if (!c.db.query("select 1 from tavro_fis.tipo_credito_cfop where codigo_natureza_operacao = '" + std::string(cfop) + "'")
             ->next())
      c.insert("tavro_fis.tipo_credito_cfop", {{"codigo_natureza_operacao", txt(cfop)}, {"codigo_tipo_credito", whole(102)}});
  }
  // Tax types 3 and 4 carry the PIS and the COFINS text, under consecutive keys.
  int64_t observacao = maxPlus(c, "select max(sequencial_observacao_imposto) from tavro_mat.observacao_imposto", 100);
  for (int imposto : {3, 4})
    c.insert("tavro_mat.observacao_imposto",
             {{"sequencial_observacao_imposto", whole(observacao++)}, {"sequencial_natureza_operacao", txt("1.202")},
              {"codigo_tipo_imposto", whole(imposto)}, {"codigo_tipo_tributacao", whole(1)},
              {"observacao", txt(imposto == 3 ? "PIS sobre a devolução" : "COFINS sobre a devolução")}});

  // The returned meat's fiscal class, so the lines' NCM is a registered one (the livestock lines
  // took class 9101 before: the meat gets its own, with its IBS/CBS classification).
  const int64_t classe = 9102;
  // Looked up by its fixed key, so an existing class stays as it is. The code has dots here, while
  // the lines store the same digits without them.
  if (!c.db.query("select 1 from tavro_fis.classificacao_fiscal where id_classificacao_fiscal = 9102")->next())
    c.insert("tavro_fis.classificacao_fiscal",
             {{"codigo_classificacao_fiscal", whole(classe)}, {"id_classificacao_fiscal", whole(classe)},
              {"codigo_ncm", txt("0201.30.00")}, {"descricao", txt("Carnes de bovino, desossadas, frescas ou refrigeradas")},
              {"unidade_tributavel", txt("KG")}, {"id_cclasstrib_ibs_cbs", txt("000001")}, {"cst_ibs_cbs", txt("000")}});
  // The four products all hang on the lowest material code. On an empty table min() would give
  // null, so materials must exist before this runs.
  auto material = c.db.query("select min(codigo_material) from tavro_mat.material");
  material->next();
  const Value codigoMaterial = material->value(0);
  int64_t produto = maxPlus(c, "select max(sequencial_produto) from tavro_ven.produto", 100);
  // Saved before the loop advances produto, since a line finds its product as this key plus its
  // index: first key 140 and index 2 give 142.
  const int64_t primeiroProduto = produto;
  for (const ProdutoDevolucao& p : kProdutosDevolucao)
    c.insert("tavro_ven.produto", {{"sequencial_produto", whole(produto++)}, {"codigo_material", codigoMaterial},
                                   {"codigo_unidade_medida", txt(p.unidade)}, {"codigo_produto", txt(p.codigo)},
                                   {"descricao", txt(p.nome)}, {"descricao_faturamento", txt(p.nome)},
                                   {"codigo_almoxarifado", whole(1)}, {"id_classificacao_fiscal", whole(classe)}});

  // Starting keys for four tables, read once and advanced in memory while the loops write.
  int64_t saida = maxPlus(c, "select max(sequencial_nota_saida) from tavro_mat.nota_saida", 1000);
  int64_t itemSaida = maxPlus(c, "select max(id_item_saida_produto) from tavro_ven.item_saida_produto", 1000);
  int64_t devolucaoNota = maxPlus(c, "select max(id_devolucao_cliente_nota) from tavro_ven.devolucao_cliente_nota", 100);
  int64_t linha = maxPlus(c, "select max(id_devolucao_cliente_item) from tavro_ven.devolucao_cliente_item", 100);

  // By weight, the first line is 250 * 32.9 = 8225 and the second 192.4 * 17.5 = 3367. The third
  // has no weight and goes by quantity, 30 * 96 = 2880; the fourth is 120 * 41 = 4920.
  const LinhaDevolucao kFrigorifico[] = {
      // Above the list price; below it adding the IPI; a public body; ICMS-ST with a margin.
      {0, 10, 250, 32.9, 28.0, "1.202", "000", "00", "50", 12, 0, 0, 0, 0, 0, 0, 15.5, 40},
      {1, 8, 192.4, 17.5, 21.0, "1.202", "020", "00", "50", 12, 5, 20, 0, 1, 0, 0, 0, 0},
      {2, 30, 0, 96.0, 0, "1.202", "000", "03", "53", 12, 0, 0, 1, 0, 0, 0, 0, 0},
      {3, 6, 120, 41.0, 0, "1.202", "010", "00", "50", 12, 5, 0, 0, 0, 35, 17, 0, 25}};
  // Line one is 96.5 * 33 = 3184.50 by weight, line two 12 * 98 = 1176 by the box. Code "70"
  // leaves the second without PIS/COFINS credit.
  const LinhaDevolucao kOutra[] = {{0, 4, 96.5, 33.0, 28.0, "2.202", "000", "00", "50", 7, 0, 0, 0, 0, 0, 0, 0, 0},
                          {2, 12, 0, 98.0, 0, "2.202", "000", "03", "70", 7, 0, 0, 0, 0, 0, 0, 0, 0}};
  for (const Devolucao& d : lista) {
    const bool frigorifico = d.empresa.asInt() == 1;
    // Dates count in days, so the sale is dated 20 days before the return.
    const double vendida = d.emissao.asDouble() - 20;
    // The printed number is 70000 plus the key's last three digits: key 2345 gives 70345. The link
    // row below repeats the formula, and the two must stay equal.
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)}, {"codigo_empresa", d.empresa},
                                      {"nota_saida", whole(70000 + saida % 1000)}, {"serie", txt("1")},
                                      {"data_emissao", Value::date(vendida)}, {"codigo_cliente", d.cliente},
                                      {"situacao", txt("F")}});
    // Joins the return to the sale. Its key goes into every line below, so it is written before
    // them.
    c.insert("tavro_ven.devolucao_cliente_nota", {{"id_devolucao_cliente_nota", whole(devolucaoNota)},
                                                  {"id_devolucao_cliente", d.id},
                                                  {"nota_saida", whole(70000 + saida % 1000)},
                                                  {"sequencial_nota_saida", whole(saida)}});
    // The two tables differ in length, so the loop runs over a pair of pointers; both must be
    // chosen by the same test.
    const LinhaDevolucao* inicio = frigorifico ? std::begin(kFrigorifico) : std::begin(kOutra);
    const LinhaDevolucao* fim = frigorifico ? std::end(kFrigorifico) : std::end(kOutra);
    for (const LinhaDevolucao* l = inicio; l != fim; ++l) {
      const int64_t seq = primeiroProduto + l->produto;
      // The sale holds exactly the quantity that comes back, so each return line is a full return
      // of its sold item.
      c.insert("tavro_ven.item_saida_produto", {{"id_item_saida_produto", whole(itemSaida++)},
                                                {"sequencial_nota_saida", whole(saida)},
                                                {"sequencial_produto", whole(seq)},
                                                {"quantidade", num(l->quantidade)}});
      // Needs both the unit KG and a weight; otherwise the quantity counts.
      const bool kg = std::string(kProdutosDevolucao[l->produto].unidade) == "KG" && l->peso > 0;
      const double total = l->unitario * (kg ? l->peso : l->quantidade);
      // The reduction is a percentage taken off the total: 3367 less 20% gives 2693.60. A public
      // body's base is 0, which also brings its ICMS amount to 0 although the table holds 12%.
      const double base = l->orgaoPublico ? 0 : total * (1 - l->reducao / 100);
      // Only "70" goes without credit; "50" and "53" both get 1.65% and 7.6%.
      const bool credita = std::string(l->pis) != "70";
      // IPI, PIS and COFINS are figured on the full total, and only ICMS on the reduced base. The
      // second line pays 5% of 3367 = 168.35 of IPI but 12% of 2693.60 = 323.23 of ICMS. The
      // promotional discount of 2 goes to the product at index 1.
      c.insert("tavro_ven.devolucao_cliente_item",
               {{"id_devolucao_cliente_item", whole(linha++)}, {"id_devolucao_cliente_nota", whole(devolucaoNota)},
                {"sequencial_produto", whole(seq)}, {"quantidade", num(l->quantidade)}, {"peso", num(l->peso)},
                {"valor_unitario", num(l->unitario)}, {"valor_total", num(total)}, {"codigo_almoxarifado", whole(1)},
                {"codigo_natureza_operacao", txt(l->cfop)}, {"situacao_tributaria_icms", txt(l->icms)},
                {"aliquota_icms_nfe", num(l->orgaoPublico ? 0 : l->aliquotaIcms)},
                {"reducao_base_icms", num(l->reducao)}, {"base_calculo_icms", num(base)},
                {"valor_icms_nfe", num(base * l->aliquotaIcms / 100)}, {"situacao_tributaria_ipi", txt(l->ipi)},
                {"aliquota_ipi_nfe", num(l->aliquotaIpi)}, {"base_calculo_ipi", num(total)},
                {"valor_ipi_nfe", num(total * l->aliquotaIpi / 100)}, {"agregar_ipi_icms", whole(l->agregaIpi)},
                {"situacao_tributaria_pis", txt(l->pis)}, {"situacao_tributaria_cofins", txt(l->pis)},
                {"aliquota_percentual_pis", num(credita ? 1.65 : 0)}, {"aliquota_percentual_cofins", num(credita ? 7.6 : 0)},
                {"base_calculo_pis", num(total)}, {"base_calculo_cofins", num(total)},
                {"valor_pis_nfe", num(credita ? total * 0.0165 : 0)}, {"valor_cofins_nfe", num(credita ? total * 0.076 : 0)},
                {"codigo_base_credito", whole(1)}, {"codigo_tipo_credito", whole(102)},
                {"venda_orgao_publico", whole(l->orgaoPublico)}, {"valor_unitario_pauta", num(l->pauta)},
                {"desconto_promocional", num(l->produto == 1 ? 2 : 0)}, {"desconto_concedido", num(0)},
                {"margem_lucro", num(l->margem)}, {"aliquota_icms_st", num(l->aliquotaSt)},
                {"valor_seguro", num(l->seguro)}, {"valor_frete", num(l->frete)},
                {"data_emissao", Value::date(vendida)}, {"ncm", txt("02013000")}});
    }
    // Both keys move only after the last line, since all lines of a return share one sale and one
    // link.
    ++saida;
    ++devolucaoNota;
  }
}

}  // namespace suite::database::demo
