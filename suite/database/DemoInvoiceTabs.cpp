// Demo rows of the invoice header's tax, freight and cost tabs: kinds of other taxes and their
// withholding codes, the chart of accounts with commitments and cost objects per employee, split
// tables, freight links, a customer return with its lines, items with manual taxation and a tax
// summary that disagrees with its items. They change rows the earlier areas made and draw
// nothing from the generator, so the rest of the demo stays as it was.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// "3101" reads "3.1.01" in the chart.
std::string classification(int conta) {
  const std::string d = std::to_string(conta);
  std::string out = d.substr(0, 1);
  if (d.size() > 1) out += "." + d.substr(1, 1);
  if (d.size() > 2) out += "." + d.substr(2);
  return out;
}

bool exists(Context& c, const std::string& sql) {
  auto cur = c.db.query(sql);
  return cur->next() && cur->value(0).asInt() > 0;
}

void otherTaxKinds(Context& c) {
  // IRRF goes to the DIRF with a code; INSS is withheld at a fixed rate; CSLL only on supplies.
  c.db.execute("update tavro_fis.tipo_imposto set entrada = 1, permitir_todas_categorias = 1");
  c.db.execute("update tavro_fis.tipo_imposto set incluir_dirf = 1 where codigo_tipo_imposto = 5");
  c.db.execute("update tavro_fis.tipo_imposto set tipo_aliquota_imp_retencao = 'F', aliquota_fixa_imp_retencao = 11 "
               "where codigo_tipo_imposto = 6");
  c.db.execute("update tavro_fis.tipo_imposto set permitir_todas_categorias = 0 where codigo_tipo_imposto = 7");
  c.insert("tavro_fis.tipo_imposto_categoria_entrada",
           {{"codigo_tipo_imposto", whole(7)}, {"sequencial_categoria_entrada", whole(2)}});
  // A tax kind of exits only: never offered on an entry.
  c.insert("tavro_fis.tipo_imposto", {{"codigo_tipo_imposto", whole(12)},
                                      {"descricao", txt("ICMS SAÍDA INTERESTADUAL")},
                                      {"retencao_fonte", whole(0)},
                                      {"entrada", whole(0)}});
  for (int tax : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12})
    c.insert("tavro_fis.pais_tipo_imposto", {{"id_pais", whole(1)}, {"codigo_tipo_imposto", whole(tax)}});
  struct Code {
    int id, code, tax;
    const char* name;
  };
  static const Code kCodes[] = {{1, 1708, 5, "Remuneração de serviços profissionais"},
                                {2, 8045, 5, "Comissões e corretagens pagas a pessoa jurídica"},
                                {3, 1162, 6, "Retenção de contribuição previdenciária - serviços"},
                                {4, 5952, 7, "Retenção de CSLL, COFINS e PIS"}};
  for (const Code& k : kCodes) {
    c.insert("tavro_fis.tipo_retencao_irrf",
             {{"id_tipo_retencao_irrf", whole(k.id)}, {"codigo_retencao", whole(k.code)}, {"descricao", txt(k.name)}});
    c.insert("tavro_fis.tipo_imposto_ret_permitido",
             {{"codigo_tipo_imposto", whole(k.tax)}, {"id_tipo_retencao_irrf", whole(k.id)}});
  }
}

void accounts(Context& c) {
  // Company 2 is a branch of company 1 and books on its head office's chart.
  c.insert("tavro_fis.filial", {{"codigo_empresa", whole(1)}, {"codigo_empresa_filial", whole(2)}});
  struct Account {
    int id, company, conta, parent, costCentre;
    const char* name;
  };
  static const Account kAccounts[] = {
      {900, 1, 3, 0, 0, "Despesas"},
      {901, 1, 31, 900, 0, "Despesas operacionais"},
      {902, 1, 3101, 901, 1, "Compra de gado"},            // one cost object: filled and locked
      {903, 1, 3102, 901, 1, "Insumos de produção"},       // several cost objects
      {904, 1, 3103, 901, 0, "Despesas administrativas"},  // no cost centre
      {910, 11, 3101, 0, 1, "Compra de gado - exportadora"},
  };
  for (const Account& a : kAccounts)
    c.insert("tavro_fis.conta_contabil", {{"codigo_conta_contabil", whole(a.id)},
                                          {"classificacao", txt(classification(a.conta))},
                                          {"codigo_empresa", whole(a.company)},
                                          {"conta", whole(a.conta)},
                                          {"descricao", txt(a.name)},
                                          {"codigo_conta_contabil_pai", a.parent ? whole(a.parent) : Value::null()},
                                          {"possui_centro_custo", whole(a.costCentre)}});
  for (auto [account, object] : {std::pair{902, 10}, {903, 10}, {903, 20}, {910, 10}})
    c.insert("tavro_fis.conta_contabil_objeto_custo",
             {{"codigo_conta_contabil", whole(account)}, {"codigo_objeto_custo", whole(object)}});

  c.insert("tavro_ger.grupo_empenho", {{"codigo_grupo_empenho", whole(1)}, {"descricao", txt("Despesas")}, {"tipo", txt("D")}});
  c.insert("tavro_ger.grupo_empenho",
           {{"codigo_grupo_empenho", whole(2)}, {"descricao", txt("Não Operacionais")}, {"tipo", txt("I")}});
  c.insert("tavro_ger.grupo_empenho",
           {{"codigo_grupo_empenho", whole(3)}, {"descricao", txt("Investimentos")}, {"tipo", txt("V")}});
  c.db.execute("update tavro_ger.empenho set codigo_grupo_empenho = 1");
  // An inactive cost object the administrator still holds (refused when charged).
  c.insert("tavro_ger.objeto_custo", {{"codigo_objeto_custo", whole(50)}, {"descricao", txt("Manutenção")}, {"ativo", whole(0)}});
  // The commitments' accounts per company and cost object (not unified chart).
  for (int company : c.companies)
    for (auto [commitment, object, account] : {std::tuple{1, 10, 902}, {2, 20, 903}, {2, 10, 903}})
      c.insert("tavro_ger.empenho_conta", {{"codigo_empenho", whole(commitment)},
                                           {"codigo_empresa", whole(company)},
                                           {"codigo_objeto_custo", whole(object)},
                                           {"codigo_conta_contabil", whole(account)}});
  // TAVRO and the buyer charge production; only TAVRO the inactive maintenance object.
  for (auto [object, employee] : {std::pair{10, 1}, {20, 1}, {50, 1}, {10, 2}})
    c.insert("tavro_ger.objeto_custo_funcionario",
             {{"codigo_objeto_custo", whole(object)}, {"codigo_funcionario", whole(employee)}});
  c.insert("tavro_ger.tabela_rateio", {{"id_tabela_rateio", whole(1)}, {"descricao", txt("Abate e expedição 70/30")}});
  c.insert("tavro_ger.tabela_rateio", {{"id_tabela_rateio", whole(2)}, {"descricao", txt("Administrativo")}});
  struct Share {
    int id, table, commitment, object, account;
    double percent;
  };
  static const Share kShares[] = {{1, 1, 1, 10, 902, 70}, {2, 1, 2, 20, 903, 30}, {3, 2, 2, 10, 903, 100}};
  for (const Share& s : kShares)
    c.insert("tavro_ger.tabela_rateio_item", {{"id_tabela_rateio_item", whole(s.id)},
                                              {"id_tabela_rateio", whole(s.table)},
                                              {"codigo_empenho", whole(s.commitment)},
                                              {"codigo_objeto_custo", s.object ? whole(s.object) : Value::null()},
                                              {"codigo_conta_contabil", whole(s.account)},
                                              {"percentual", num(s.percent)}});
}

void staffRights(Context& c) {
  // TAVRO may do everything; the buyer neither changes nor deletes; the controllers change
  // and delete but not on approved titles.
  c.db.execute("update tavro_rh.funcionario set permite_excluir_distrib_fin = 0");
  c.db.execute("update tavro_rh.funcionario set permite_excluir_distrib_fin = 1 where username in ('TAVRO', 'CFERREIRA', "
               "'HCOSTA')");
}

void invoices(Context& c) {
  // Keys follow the order the invoices were made in (key = position + 1).
  const auto key = [](int position) { return whole(position + 1); };
  sqlengine::Binds b;
  // A title endorsed for payment by the purchasing module (origin P) on a closed purchase.
  b.set("NOTA", key(2));
  c.db.execute("update tavro_fin.titulo_pagar set situacao_aprovacao = 'V', origem = 'P' "
               "where sequencial_nota_entrada = :nota and numero_titulo like '%/2'", b);
  // Taxation of the items of two purchases: by the database, and one item changed by hand.
  b.set("NOTA", key(1));
  c.db.execute("update tavro_mat.item_entrada set tributacao_alterada_manual = 0 where sequencial_nota_entrada = :nota", b);
  b.set("NOTA", key(2));
  c.db.execute("update tavro_mat.item_entrada set tributacao_alterada_manual = 0 where sequencial_nota_entrada = :nota", b);
  c.db.execute("update tavro_mat.item_entrada set tributacao_alterada_manual = 1 where sequencial_item_entrada = "
               "(select min(sequencial_item_entrada) from tavro_mat.item_entrada where sequencial_nota_entrada = :nota)", b);
  // The invoice with divergences has a summary line that no longer matches its items.
  b.set("NOTA", key(6));
  c.db.execute("update tavro_mat.tributacao_entrada set imposto_creditado = imposto_creditado + 10 "
               "where sequencial_tributacao_entrada = (select min(sequencial_tributacao_entrada) from "
               "tavro_mat.tributacao_entrada where sequencial_nota_entrada = :nota and origem = 'A')", b);
  // A freight document of the first company carries the freight of two of its purchases.
  const Value frete = key(9);
  b.set("NOTA", frete);
  c.db.execute("update tavro_mat.nota_entrada set eh_frete = 1 where sequencial_nota_entrada = :nota", b);
  for (int goods : {0, 6})
    c.insert("tavro_mat.frete_nota_entrada", {{"sequencial_frete_nota_entrada", whole(nextval(c, "tavro_mat.sq_frete_nota_entrada"))},
                                              {"sequencial_nota_frete", frete},
                                              {"sequencial_nota_entrada", key(goods)}});
  struct Other {
    int position, tax, withholding;
    const char* cfop;
    double base, rate;
  };
  // Other taxes of each kind: ISS and IRRF with its code on the freight, INSS and CSLL on a purchase.
  static const Other kOthers[] = {{9, 11, 0, "2.101", 1000, 5}, {9, 5, 1, "2.101", 1000, 1.5},
                                  {1, 6, 3, "2.101", 500, 11}, {1, 7, 4, "2.101", 500, 1}};
  for (const Other& o : kOthers) {
    b.set("NOTA", key(o.position));
    if (!exists(c, "select count(*) from tavro_mat.nota_entrada where sequencial_nota_entrada = " +
                       std::to_string(o.position + 1)))
      continue;
    c.insert("tavro_mat.tributacao_entrada",
             {{"sequencial_tributacao_entrada", whole(nextval(c, "tavro_mat.sq_tributacao_entrada"))},
              {"sequencial_nota_entrada", key(o.position)},
              {"codigo_tipo_imposto", whole(o.tax)},
              {"codigo_tipo_tributacao", whole(1)},
              {"codigo_natureza_operacao", txt(o.cfop)},
              {"base_calculo", num(o.base)},
              {"aliquota", num(o.rate)},
              {"imposto_creditado", num(o.base * o.rate / 100)},
              {"destacado", whole(1)},
              {"id_tipo_retencao_irrf", o.withholding ? whole(o.withholding) : Value::null()},
              {"origem", txt("M")}});
  }
  // The purchases of supplies book their other taxes: the category shows them on the header.
  c.db.execute("update tavro_mat.categoria_nota_entrada set conta_debito = 1 where sequencial_categoria_entrada = 2");
  // The customer return gives back two lines of one sales invoice, with freight and insurance.
  auto ret = c.db.query("select min(id_devolucao_cliente) from tavro_ven.devolucao_cliente");
  if (!ret->next() || ret->value(0).isNull()) return;
  const Value devolucao = ret->value(0);
  c.insert("tavro_ven.devolucao_cliente_nota",
           {{"id_devolucao_cliente_nota", whole(1)}, {"id_devolucao_cliente", devolucao}, {"nota_saida", whole(88001)}});
  struct Line {
    int id;
    double quantity, total, freight, insurance;
  };
  for (const Line& l : {Line{1, 10, 1500, 40, 12.5}, Line{2, 4, 620.4, 20, 0}})
    c.insert("tavro_ven.devolucao_cliente_item", {{"id_devolucao_cliente_item", whole(l.id)},
                                                  {"id_devolucao_cliente_nota", whole(1)},
                                                  {"codigo_natureza_operacao", txt("1.202")},
                                                  {"quantidade", num(l.quantity)},
                                                  {"valor_total", num(l.total)},
                                                  {"valor_frete", num(l.freight)},
                                                  {"valor_seguro", num(l.insurance)},
                                                  {"base_calculo_icms", num(l.total)},
                                                  {"aliquota_icms", num(12)},
                                                  {"valor_icms", num(l.total * 0.12)},
                                                  {"aliquota_icms_nfe", num(12)},
                                                  {"valor_icms_nfe", num(l.total * 0.12)}});
}
// The header's producer searches: a farm of the producer of invoice 30003 (origin E, so its
// property can be changed), and an open cattle order of the supplier of the first cattle
// purchase of company 1.
void producerSearches(Context& c) {
  c.db.execute("insert into tavro_pec.propriedade_rural (id_propriedade_rural, descricao, id_entidade, inscricao_estadual, "
               "id_cidade) select (select nvl(max(id_propriedade_rural), 0) + 1 from tavro_pec.propriedade_rural), "
               "'Fazenda Santa Clara', f.id_entidade, '283746519', f.id_cidade from tavro_mat.nota_entrada n, "
               "tavro_mat.fornecedor f where f.codigo_fornecedor = n.codigo_fornecedor and n.nota_entrada = 30003 and "
               "n.origem = 'E' and not exists (select 1 from tavro_pec.propriedade_rural p where p.id_entidade = f.id_entidade)");
  // The order's owner is the entity bearing the supplier's code, as the search ties them.
  sqlengine::Binds b;
  b.set("D", Value::date(c.today - 12));
  c.db.execute("insert into tavro_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_entidade_proprietario, "
               "data_ordem, situacao) select (select nvl(max(id_ordem_compra_gado), 0) + 1 from tavro_pec.ordem_compra_gado), "
               "1, min(e.id_entidade), :d, 'AB' from tavro_ven.entidade e where e.codigo_entidade = (select "
               "n.codigo_fornecedor from tavro_mat.nota_entrada n where n.sequencial_nota_entrada = (select "
               "min(sequencial_nota_entrada) from tavro_mat.nota_entrada where codigo_empresa = 1 and origem = 'M' and "
               "situacao = 'F' and sequencial_categoria_entrada = 1)) having count(*) > 0", b);
}

}  // namespace

void invoiceTabs(Context& c) {
  otherTaxKinds(c);
  accounts(c);
  staffRights(c);
  invoices(c);
  producerSearches(c);
}

}  // namespace suite::database::demo
