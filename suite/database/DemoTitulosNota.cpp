// Demo rows of the titles an invoice header creates and of their cost split: accounting
// histories, the kinds of entity (a client of kind 3 is paid as a supplier, another client is
// not), the company's title
// complement and cost object, two orders with commitments delivered with a closed invoice,
// and titles of that invoice of origin "A", "T" and an approved "M" one. Existing invoices
// keep their rows, so the counts of the other areas stay as they were.
#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
}  // namespace

void payablesInvoiceTitles(Context& c) {
  c.insert("tavro_fis.historico", {{"id_historico", whole(1)}, {"codigo_historico", txt("101")},
                                   {"descricao", txt("Pagamento a fornecedores")}});
  c.insert("tavro_fis.historico", {{"id_historico", whole(2)}, {"codigo_historico", txt("205")},
                                   {"descricao", txt("Despesas bancárias")}});
  c.insert("tavro_fis.parametro_contabil", {{"nome", txt("p$_visualiza_historico_titulo_pagar")}, {"valor_n", whole(1)}});
  const int e1 = c.companies.at(0);
  c.db.execute("update tavro_fis.empresa set codigo_objeto_custo = 10 where codigo_empresa = " + std::to_string(e1));
  c.db.execute("update tavro_mat.parametro_materiais set complemento_titulo = '/A' where codigo_empresa = " +
               std::to_string(e1));

  for (auto [id, name] : {std::pair{1, "Cliente"}, {2, "Fornecedor"}, {3, "Cliente e Fornecedor"}})
    c.insert("tavro_ven.tipo_entidade", {{"id_tipo_entidade", whole(id)}, {"codigo_tipo_entidade", whole(id)},
                                         {"descricao", txt(name)}});
  if (c.suppliers.size() > 1 && !c.clients.empty()) {
    const auto relate = [&](int64_t code, int kind) {
      const int64_t entity = scalar(c, "select min(id_entidade) from tavro_ven.entidade where codigo_entidade = " +
                                           std::to_string(code));
      if (entity) c.insert("tavro_ven.relacionamento_entidade", {{"id_entidade", whole(entity)}, {"id_tipo_entidade", whole(kind)}});
    };
    relate(c.suppliers.at(1), 3);  // invoices of this client code are paid to the supplier of that code
    if (c.clients.back() != c.suppliers.at(1)) relate(c.clients.back(), 1);
  }

  // A closed invoice of company 1 without items or titles: two delivered orders with commitments, and titles that are only unlinked.
  const int64_t invoice = scalar(c,
      "select min(sequencial_nota_entrada) from tavro_mat.nota_entrada n where situacao = 'F' and origem = 'M' "
      "and codigo_empresa = 1 and not exists (select 1 from tavro_mat.item_entrada i "
      "where i.sequencial_nota_entrada = n.sequencial_nota_entrada) and not exists (select 1 from tavro_fin.titulo_pagar t "
      "where t.sequencial_nota_entrada = n.sequencial_nota_entrada)");
  if (!invoice) return;
  const std::string nota = std::to_string(invoice);
  int number = 9001;
  for (int commitment : {1, 2}) {
    c.db.execute("insert into tavro_mat.ordem_compra (ano, numero_ordem_compra, codigo_empresa, codigo_fornecedor, data_emissao, "
                 "codigo_empenho, codigo_indice, valor_total) select 2026, " + std::to_string(number) + ", codigo_empresa, "
                 "codigo_fornecedor, data_emissao, " + std::to_string(commitment) + ", 1, round(valor_total / 2, 2) "
                 "from tavro_mat.nota_entrada where sequencial_nota_entrada = " + nota);
    c.insert("tavro_mat.ordem_compra_entregue", {{"sequencial_nota_entrada", whole(invoice)}, {"ano", whole(2026)},
                                                 {"numero_ordem_compra", whole(number)}});
    ++number;
  }
  struct Linked {
    const char* number;
    const char* origin;
    const char* approval;
  };
  for (const Linked& l : {Linked{"ADT-1", "A", "P"}, Linked{"CTR-1", "T", "P"}, Linked{"APR-1", "M", "A"}}) {
    const int64_t key = scalar(c, "select tavro_fin.sq_titulo_pagar.nextval from dual");
    c.db.execute("insert into tavro_fin.titulo_pagar (sequencial_titulo_pagar, codigo_empresa, codigo_empresa_local, "
                 "codigo_fornecedor, numero_titulo, numero_titulo_banco, sequencial_especie_titulo, sequencial_nota_entrada, "
                 "origem, situacao_aprovacao, data_emissao, data_criacao, data_vencimento, data_vencimento_original, valor, "
                 "codigo_indice, tipo_desconto, modalidade_pagamento, usuario_criacao) "
                 "select " + std::to_string(key) + ", codigo_empresa, codigo_empresa, codigo_fornecedor, '" + l.number +
                 "', '.', 1, sequencial_nota_entrada, '" + l.origin + "', '" + l.approval + "', data_entrada, data_entrada, "
                 "data_entrada + 30, data_entrada + 30, 10, 1, 'P', '00', 'TAVRO' "
                 "from tavro_mat.nota_entrada where sequencial_nota_entrada = " + nota);
    if (std::string(l.approval) == "A")
      c.insert("tavro_fin.titulo_pagar_aprovacao", {{"sequencial_titulo_pagar", whole(key)}, {"tipo", txt("A")},
                                                    {"usuario", txt("MSOUZA")}, {"data", Value::date(c.today - 1)}});
  }
}

}  // namespace suite::database::demo
