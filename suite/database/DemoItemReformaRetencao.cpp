// Demo rows of the item editor's reform, relief, DIFAL and withholding: the IBS/CBS situation codes, the relief cases
// (SUFRAMA valid and expired, a public body, the company's benefits and adjustment codes),
// interstate items with the destination's DIFAL rates, the social-security withholding types,
// a supplier paying on gross revenue and processes of a head office and of its branch.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

void executa(Context& c, const std::string& sql) { c.db.execute(sql); }
}  // namespace

void itemReformReliefWithholding(Context& c) {
  struct Cst {
    const char *code, *name;
  };
  for (const Cst& s : {Cst{"000", "Tributação integral"}, Cst{"200", "Alíquota reduzida"},
                       Cst{"410", "Imunidade e não incidência"}, Cst{"510", "Diferimento"}})
    c.insert("tavro_fis.situacao_tributaria_ibscbs",
             {{"codigo_sit_tributaria_ibscbs", txt(s.code)}, {"descricao", txt(s.name)}});

  // Relief: the benefits the first company holds and the adjustment code of every category in RS.
  const int company = c.companies.empty() ? 1 : c.companies.front();
  for (const char* cst : {"020", "040", "051"})
    c.insert("tavro_fis.empresa_beneficio_icms", {{"codigo_empresa", whole(company)},
                                                  {"codigo_situacao_tributaria", txt(cst)},
                                                  {"codigo_beneficio", txt(std::string("RS8") + cst + "01")}});
  int adjustment = 0;
  auto categories = c.db.query("select sequencial_categoria_entrada from tavro_mat.categoria_nota_entrada order by 1");
  std::vector<Value> keys;
  while (categories->next()) keys.push_back(categories->value(0));
  for (const Value& k : keys)
    for (const char* uf : {"RS", "MT", "SP"})
      c.insert("tavro_mat.categoria_ajustes_efd",
               {{"id_categoria_ajustes_efd", whole(++adjustment)}, {"uf", txt(uf)}, {"finalidade", txt("ID")},
                {"sequencial_categoria_entrada", k}, {"codigo_ajuste", txt(std::string(uf) + "10000001")}});

  // The clients of customer invoices: one with a valid SUFRAMA, one expired, one public body.
  executa(c, "update tavro_fin.cliente set suframa = '200400029', data_validade_suframa = date '2027-12-31' "
          "where codigo_cliente = (select min(codigo_cliente) from tavro_mat.nota_entrada where codigo_cliente is not null)");
  executa(c, "update tavro_fin.cliente set suframa = '200400030', data_validade_suframa = date '2024-06-30' "
          "where codigo_cliente = (select max(codigo_cliente) from tavro_mat.nota_entrada where codigo_cliente is not null)");
  executa(c, "update tavro_fin.cliente set orgao_publico = 1 where suframa is null and codigo_cliente = "
          "(select min(codigo_cliente) from tavro_fin.cliente where suframa is null)");
  // Their items, and the exempt and reduced items of purchases, carry a relief rate.
  executa(c, "update tavro_mat.item_entrada set aliquota_desoneracao = 7 where sequencial_nota_entrada in "
          "(select sequencial_nota_entrada from tavro_mat.nota_entrada where codigo_cliente is not null)");
  executa(c, "update tavro_mat.item_entrada set aliquota_desoneracao = 12, possui_resolucao_icms_sefaz = 1 "
          "where codigo_situacao_tributaria in ('020', '040') and nvl(aliquota_desoneracao, 0) = 0");

  // DIFAL: interstate items get the destination's rates; the double base comes from the
  // parameter table or the fiscal class, the single one from the rest.
  executa(c, "update tavro_mat.item_entrada set difal_aliquota_icms_destino = 17, difal_aliquota_interestadual = 12, "
          "difal_percentual_partilha = 100, difal_percentual_pobreza = 2, aliquota_icms_interno = 17, "
          "aliquota_estado_origem = 12 where substr(codigo_natureza_operacao, 1, 1) in ('2', '3')");
  executa(c, "update tavro_mat.fornecedor set forma_calculo_difal = 'D' where codigo_fornecedor = "
          "(select max(codigo_fornecedor) from tavro_mat.fornecedor)");

  // Withholding: INSS of services by the register's rates; one kind only for the service category.
  executa(c, "update tavro_fis.tipo_imposto set reinf_retencao_previdenciaria = 1, reinf_aliquota_principal = 11, "
          "reinf_aliquota_cprb = 3.5, reinf_aliquota_15_anos = 4, reinf_aliquota_20_anos = 3, "
          "reinf_aliquota_25_anos = 2 where codigo_tipo_imposto = 6");
  c.insert("tavro_fis.tipo_imposto", {{"codigo_tipo_imposto", whole(13)},
                                      {"descricao", txt("INSS - Cessão de mão de obra")},
                                      {"retencao_fonte", whole(1)},
                                      {"entrada", whole(1)},
                                      {"reinf_retencao_previdenciaria", whole(1)},
                                      {"reinf_aliquota_principal", num(11)},
                                      {"reinf_aliquota_cprb", num(3.5)},
                                      {"permitir_aliquotas_diversas", whole(1)},
                                      {"permitir_todas_categorias", whole(0)}});
  c.insert("tavro_fis.tipo_imposto_categoria_entrada",
           {{"codigo_tipo_imposto", whole(13)}, {"sequencial_categoria_entrada", whole(2)}});
  executa(c, "update tavro_mat.fornecedor set previdencia_sobre_receita_bru = 1 where codigo_fornecedor = "
          "(select min(codigo_fornecedor) from tavro_mat.fornecedor)");

  // Processes of the head office (company 1) and of its branch (company 2).
  struct Processo {
    int id, company, kind;
    const char *number, *indicative;
  };
  const Processo processes[] = {{1, 1, 2, "50012342020404710000", "01"},
                                {2, 1, 1, "10880721201920190001", "03"},
                                {3, 2, 2, "50098762021404710000", "05"}};
  for (const Processo& p : processes) {
    c.insert("tavro_fis.reinf_processo",
             {{"id_reinf_processo", whole(p.id)}, {"numero_processo", txt(p.number)},
              {"codigo_tipo_processo", whole(p.kind)}, {"codigo_empresa", whole(p.company)},
              {"inicio_validade", Value::date(dateOf(2024, 1, 1))}});
    c.insert("tavro_fis.reinf_processo_suspensao",
             {{"id_reinf_processo_suspensao", whole(p.id)}, {"id_reinf_processo", whole(p.id)},
              {"codigo_suspensao", txt(std::to_string(p.id))}, {"codigo_indicativo_suspensao", txt(p.indicative)},
              {"data_decisao", Value::date(dateOf(2024, 3, 10 + p.id))}});
  }
  // An item of a service invoice with its withholding and the head office's two processes.
  auto item = c.db.query("select min(sequencial_item_entrada) from tavro_mat.item_entrada where codigo_empresa = 1");
  if (!item->next() || item->value(0).isNull()) return;
  const Value key = item->value(0);
  sqlengine::Binds b;
  b.set("ITEM", key);
  c.db.execute("update tavro_mat.item_entrada set prev_possui_contribuicao = 1, codigo_tipo_imposto = 6, "
               "descricao_tipo_imposto = 'INSS', codigo_tipo_servico = 100000001, "
               "descricao_tipo_servico = 'Limpeza, conservação ou zeladoria', prev_base_calculo = valor_mercadoria, "
               "prev_aliquota = 11, prev_retencao_principal = round(valor_mercadoria * 0.11, 2), "
               "prev_retencao_subcontratado = 0, prev_base_15_anos = 0, prev_base_20_anos = 0, prev_base_25_anos = 0, "
               "prev_aliquota_15_anos = 4, prev_aliquota_20_anos = 3, prev_aliquota_25_anos = 2, "
               "prev_retencao_adicional = 0 where sequencial_item_entrada = :item",
               b);
  for (auto [suspension, value] : {std::pair{1, 100.0}, std::pair{2, 50.5}}) {
    sqlengine::Binds p;
    p.set("ITEM", key);
    p.set("SUSPENSAO", whole(suspension));
    p.set("VALOR", num(value));
    c.db.execute("insert into tavro_mat.item_entrada_processo (id_item_entrada_processo, sequencial_item_entrada, tipo, "
                 "id_reinf_processo_suspensao, valor) values (tavro_mat.sq_item_entrada_processo.nextval, :item, 'P', "
                 ":suspensao, :valor)",
                 p);
  }
}

}  // namespace suite::database::demo
