// Demo rows of an interstate purchase: a company in Rio Grande do Sul buying from a supplier of
// São Paulo under the Simples (nature 1, framing 2), so that every DIFAL parameter row of SP to
// RS matches its diesel item (class 9002); its second item is of the reduced IBS/CBS class
// (200003) and carries a relief rate, which the exempt code (040) turns into a relief with the RS
// adjustment code. A cattle invoice gets a free-text line with IBS and CBS and an observation typed
// on its tax summary.
#include <string>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// The purchase of supplies the copy starts from, and the company it belongs to in the copy.
constexpr int kCompraInsumos = 2;
constexpr int kEmpresaSul = 4;

// Company 4 in Porto Alegre with the first company's parameters.
void empresaSul(Context& c) {
  const std::string k = std::to_string(kEmpresaSul);
  const std::string cnpj = "'" + formatCnpj(c.newCnpj()) + "'";
  c.db.execute(colunas(c, "tavro_fis.empresa",
                       {{"codigo_empresa", k},
                        {"codigo_empresa_local", k},
                        {"razao_social", "'Boi Dourado Sul Comércio de Carnes Ltda'"},
                        {"nome_fantasia", "'Boi Dourado Sul'"},
                        {"cgc", cnpj},
                        {"cidade", "'Porto Alegre'"},
                        {"uf", "'RS'"},
                        {"id_cidade", "(select min(id_cidade) from tavro_fin.cidade where uf = 'RS')"},
                        {"exige_beneficio_fiscal_icms", "1"},
                        {"mail_faturamento_saida", "'faturamento4@boidourado.com.br'"}}) +
               " where codigo_empresa = 1");
  for (const char* tabela : {"tavro_nfe.parametros", "tavro_mat.nota_entrada_parametros", "tavro_ven.parametros",
                             "tavro_mat.parametro_materiais", "tavro_fin.parametros", "tavro_fro.parametro_empresa",
                             "tavro_ger.empenho_conta"})
    c.db.execute(colunas(c, tabela, {{"codigo_empresa", k}}) + " where codigo_empresa = 1");
  // The relief of the exempt code is a benefit the company holds.
  c.insert("tavro_fis.empresa_beneficio_icms", {{"codigo_empresa", whole(kEmpresaSul)},
                                                {"codigo_situacao_tributaria", Value::text("040")},
                                                {"codigo_beneficio", Value::text("RS804001")}});
}

// A firm of São Paulo under the Simples, nature 1; its own form is the single base.
Value fornecedorSimples(Context& c) {
  sqlengine::Binds b;
  b.set("N", whole(kCompraInsumos));
  const Value modelo = Um(c, "select codigo_fornecedor from tavro_mat.nota_entrada where sequencial_nota_entrada = :n", b);
  b.set("F", modelo);
  const Value entidadeModelo = Um(c, "select id_entidade from tavro_mat.fornecedor where codigo_fornecedor = :f", b);
  const int64_t entidade = Um(c, "select nvl(max(id_entidade), 0) + 1 from tavro_ven.entidade").asInt();
  const int64_t fornecedor = Um(c, "select nvl(max(codigo_fornecedor), 0) + 1 from tavro_mat.fornecedor").asInt();
  b.set("E", entidadeModelo);
  const std::string cnpj = "'" + formatCnpj(c.newCnpj()) + "'";
  c.db.execute(colunas(c, "tavro_ven.entidade",
                       {{"id_entidade", std::to_string(entidade)},
                        {"nome", "'Distribuidora Paulista de Combustíveis ME'"},
                        {"cpf_cnpj", cnpj},
                        {"simples_nacional", "1"}}) +
                   " where id_entidade = :e",
               b);
  c.db.execute(colunas(c, "tavro_mat.fornecedor",
                       {{"codigo_fornecedor", std::to_string(fornecedor)},
                        {"id_entidade", std::to_string(entidade)},
                        {"razao_social", "'Distribuidora Paulista de Combustíveis ME'"},
                        {"cgc", cnpj},
                        {"uf", "'SP'"},
                        {"id_cidade", "(select min(id_cidade) from tavro_fin.cidade where uf = 'SP')"},
                        {"natureza_estabelecimento", "1"},
                        {"forma_calculo_difal", "'U'"},
                        {"liminar_excluir_icms_base_pis", "0"},
                        {"situacao", "'A'"}}) +
                   " where codigo_fornecedor = :f",
               b);
  return whole(fornecedor);
}

// The purchase: closed, category 1 (the one the parameters name), two items.
void compraInterestadual(Context& c, const Value& fornecedor) {
  // Origin A, as the other purchases the item editor's cases start from: its titles are not the demo's concern.
  const int64_t nota = copiaCompra(c, kCompraInsumos, "A", 94001);
  sqlengine::Binds b;
  b.set("N", whole(nota));
  b.set("F", fornecedor);
  b.set("EMPRESA", whole(kEmpresaSul));
  c.db.execute("update tavro_mat.nota_entrada set codigo_empresa = :empresa, "
               "codigo_fornecedor = :f, sequencial_categoria_entrada = 1, situacao = 'F', "
               "data_emissao = date '2026-01-12', data_entrada = date '2026-01-15', data_livro = date '2026-01-15' "
               "where sequencial_nota_entrada = :n",
               b);
  // Exactly two items, the second a copy of the first.
  c.db.execute("delete tavro_mat.item_entrada where sequencial_nota_entrada = :n and sequencial_item_entrada > "
               "(select min(sequencial_item_entrada) from tavro_mat.item_entrada where sequencial_nota_entrada = :n)",
               b);
  c.db.execute(colunas(c, "tavro_mat.item_entrada", {{"sequencial_item_entrada", "tavro_mat.sq_item_entrada.nextval"}}) +
                   " where sequencial_nota_entrada = :n",
               b);
  const std::string comum =
      "codigo_empresa = :empresa, quantidade = 10, quantidade_conversao = 10, quantidade_und = 10, "
      "valor_unitario_item = 100, valor_unitario = 100, valor_mercadoria = 1000, valor_total = 1000, "
      "valor_desconto = 0, valor_frete = 0, despesas_acessorias = 0, situacao_tributaria_ipi = '03', ipi = 0, "
      "base_calculo_ipi = 1000, valor_ipi = 0, "
      "valor_ipi_nfe = 0, base_calculo_pis = 1000, base_calculo_cofins = 1000, aliquota_percentual_pis = 1.65, "
      "aliquota_percentual_cofins = 7.6, valor_pis_nfe = 16.5, valor_cofins_nfe = 76, codigo_base_credito = 1, "
      "codigo_tipo_credito = 101, codigo_natureza_operacao = '2.102', aliquota_estado_origem = 12, "
      "aliquota_icms_interno = 17, diferencial_aliquota = 5, forma_calculo_difal = 'U', "
      "credita_diferencial_aliquota = 0, libera_base_dif_aliquota = 0, base_diferencial_aliquota = 1000, "
      "valor_diferencial_aliquota = 50";
  c.db.execute("update tavro_mat.item_entrada set " + comum +
                   ", sequencial_material = 9, codigo_material = 9, codigo_situacao_tributaria = '000', "
                   "base_calculo_icms = 1000, icms = 12, valor_icms_nfe = 120, aliquota_desoneracao = 0 "
                   "where sequencial_item_entrada = (select min(sequencial_item_entrada) from tavro_mat.item_entrada "
                   "where sequencial_nota_entrada = :n)",
               b);
  c.db.execute("update tavro_mat.item_entrada set " + comum +
                   ", sequencial_material = 3, codigo_material = 3, codigo_situacao_tributaria = '000', "
                   "base_calculo_icms = 1000, icms = 12, valor_icms_nfe = 120, aliquota_desoneracao = 12, "
                   "possui_resolucao_icms_sefaz = 1, valor_desoneracao = 0, motivo_desoneracao_icms = 9, "
                   "cod_ajuste_icms_desonerado = null "
                   "where sequencial_item_entrada = (select max(sequencial_item_entrada) from tavro_mat.item_entrada "
                   "where sequencial_nota_entrada = :n)",
               b);
  c.db.execute("update tavro_mat.nota_entrada set total_produtos = 2000, valor_ipi = 0, "
               "valor_total = 2000 + nvl(frete, 0) - nvl(descontos, 0) where sequencial_nota_entrada = :n",
               b);
  itemsIbsCbs(c, nota);
  c.db.execute("BEGIN Tavro_mat.pkg_tributacao_entrada.gera_tributacao_item(:n); END;", b);
}

// The last cattle invoice: a new free-text line bearing IBS and CBS beside its livestock lines
// (whose values the header sums from the livestock table alone), and an observation on its ICMS
// summary line.
void gadoComTexto(Context& c) {
  const Value nota = Um(c, "select max(sequencial_nota_entrada) from tavro_pec.item_especie_nota "
                           "where id_item_especie_nota is not null");
  if (nota.isNull()) return;
  sqlengine::Binds b;
  b.set("N", nota);
  const int64_t item = Um(c, "select nvl(max(id_item_nota), 0) + 1 from tavro_nfe.item_nota").asInt();
  const int64_t linha = Um(c, "select nvl(max(sequencial_item_descricao), 0) + 1 from tavro_pec.item_descricao_nota").asInt();
  const Value fiscal = Um(c, "select max(i.id_nota_fiscal) from tavro_nfe.item_nota i, tavro_pec.item_especie_nota e "
                             "where e.sequencial_nota_entrada = :n and i.id_item_nota = e.id_item_nota",
                          b);
  b.set("ITEM", whole(item));
  b.set("LINHA", whole(linha));
  b.set("FISCAL", fiscal);
  c.db.execute("insert into tavro_nfe.item_nota (id_item_nota, id_nota_fiscal, ncm) values (:item, :fiscal, '02011000')",
               b);
  c.db.execute(
      "insert into tavro_pec.item_descricao_nota (sequencial_item_descricao, id_item_descricao_nota, id_item_nota, "
      "sequencial_nota_entrada, descricao, codigo_unidade_medida, quantidade, peso, valor_unitario, valor_total_item, "
      "codigo_natureza_operacao, codigo_situacao_tributaria, aliquota_icms, valor_icms_nfe, situacao_tributaria_ipi, "
      "situacao_tributaria_pis, situacao_tributaria_cofins, aliquota_percentual_pis, valor_pis_nfe, "
      "aliquota_percentual_cofins, valor_cofins_nfe, base_calculo_pis, base_calculo_cofins, ncm, cst_ibs_cbs, "
      "id_cclasstrib_ibs_cbs, base_calculo_ibs_cbs, aliquota_ibs_uf, aliquota_efetiva_ibs_uf, valor_ibs_uf, valor_ibs, "
      "aliquota_cbs, aliquota_efetiva_cbs, valor_cbs) "
      "values (:linha, :linha, :item, :n, 'Sal mineral para o gado', 'UN', 20, 0, 50, 1000, '1101', '000', 12, 120, "
      "'03', '50', '50', 1.65, 16.5, 7.6, 76, 1000, 1000, '02011000', '000', '000001', 1000, 0.1, 0.1, 1, 1, 0.9, "
      "0.9, 9)",
      b);
  b.set("EMPRESA", Um(c, "select codigo_empresa from tavro_mat.nota_entrada where sequencial_nota_entrada = :n", b));
  c.db.execute("BEGIN tavro_mat.pkg_tributacao_entrada.gera_trib_gado_avulsa(:n, :empresa); END;", b);
  c.db.execute("update tavro_mat.tributacao_entrada set observacoes = 'Conferido com o romaneio de abate' "
               "where sequencial_tributacao_entrada = (select min(sequencial_tributacao_entrada) from "
               "tavro_mat.tributacao_entrada where sequencial_nota_entrada = :n and origem = 'A' "
               "and codigo_tipo_imposto = 1)",
               b);
}
}  // namespace

void interstateSimples(Context& c) {
  empresaSul(c);
  compraInterestadual(c, fornecedorSimples(c));
  gadoComTexto(c);
}

}  // namespace suite::database::demo
