// Demo rows of the item editor's CFOP, fuels and remittance notes: the DIEF operations and
// each entry CFOP's defaults, a CFOP without credit configuration, PIS/COFINS observations of one
// company and of every company, fuels by ANP code with their ad-rem rates and blend index, ICMS
// groups by region, an open purchase of fuel items under each monophasic code, and a
// storage-return purchase whose supplier received storage remittances (two of one number).
#include <string>
#include <tuple>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

int64_t Proxima(Context& c, const std::string& tabela, const std::string& coluna) {
  auto cur = c.db.query("select nvl(max(" + coluna + "), 0) + 1 from " + tabela);
  cur->next();
  return cur->value(0).asInt();
}

// A copy booked as closed (the browse lists closed invoices), its totals from its items.
void Fecha(Context& c, int64_t nota) {
  sqlengine::Binds b;
  b.set("N", whole(nota));
  c.db.execute("update tavro_mat.nota_entrada n set situacao = 'F', total_produtos = (select sum(i.valor_total) from "
               "tavro_mat.item_entrada i where i.sequencial_nota_entrada = n.sequencial_nota_entrada) "
               "where sequencial_nota_entrada = :n", b);
  c.db.execute("update tavro_mat.nota_entrada set valor_total = total_produtos + nvl(frete, 0) + nvl(valor_ipi, 0) - "
               "nvl(descontos, 0) where sequencial_nota_entrada = :n", b);
}

// The open purchase the item editor's demo cases start from.
constexpr int kCompraAberta = 6;
}  // namespace

void itemFuelsAndRemittances(Context& c) {
  // DIEF operations; every entry CFOP proposes one with ST value and one without.
  const char* const dief[] = {"Entrada com retenção do ICMS-ST", "Entrada interestadual com antecipação do ICMS-ST",
                              "Entrada com ICMS-ST recolhido anteriormente", "Entrada isenta ou não tributada por ST",
                              "Entrada para uso, consumo ou ativo"};
  for (int i = 0; i < 5; ++i)
    c.insert("tavro_fis.operacao_st_dief", {{"codigo", whole(i + 1)}, {"operacao", txt("E")}, {"descricao", txt(dief[i])}});
  c.insert("tavro_fis.operacao_st_dief", {{"codigo", whole(1)}, {"operacao", txt("S")},
                                          {"descricao", txt("Saída com retenção do ICMS-ST")}});
  c.db.execute("update tavro_mat.natureza_operacao set operacao_st_dief = 1, operacao_st_dief_sem = "
               "decode(tipo_natureza, 'DE', 3, 'FE', 2) where operacao = 'E' and tipo_natureza in ('DE', 'FE')");
  // A CFOP nobody configured credits for: leaving it asks for the configuration.
  c.insert("tavro_mat.natureza_operacao", {{"codigo_natureza_operacao", txt("1.949")},
                                           {"nome", txt("Outras entradas de mercadorias")},
                                           {"operacao", txt("E")}, {"tipo_natureza", txt("DE")},
                                           {"operacao_st_dief", whole(1)}, {"operacao_st_dief_sem", whole(5)}});
  // Observations: PIS of the purchases inside the state for the first company, COFINS for every one.
  int obs = 0;
  for (const auto& [cfop, imposto, empresa] : {std::tuple{"1.101", 3, 1}, std::tuple{"1.101", 4, 0},
                                               std::tuple{"2.101", 3, 2}})
    c.insert("tavro_mat.observacao_imposto", {{"sequencial_observacao_imposto", whole(++obs)},
                                              {"sequencial_natureza_operacao", txt(cfop)},
                                              {"codigo_tipo_imposto", whole(imposto)},
                                              {"codigo_empresa", empresa ? whole(empresa) : Value::null()},
                                              {"observacao", txt("Crédito por aquisição de insumo")}});

  // Fuels: diesel B (the three codes whose retained ICMS follows the destination share),
  // LPG and hydrated ethanol; one rate that ended.
  struct Combustivel {
    const char* anp;
    double adRem;
    int inicio, fim;  // years; 0 without bound
  };
  for (const Combustivel& k : {Combustivel{"420102004", 1.12, 2025, 0}, Combustivel{"420102005", 1.12, 2025, 0},
                               Combustivel{"420105001", 1.12, 2025, 0}, Combustivel{"210203001", 1.39, 2025, 0},
                               Combustivel{"810101001", 1.22, 2024, 0}, Combustivel{"420102004", 0.94, 2023, 2024}})
    c.insert("tavro_fis.combustiveis_trib_monofasic",
             {{"codigo_produto_anp", txt(k.anp)}, {"adrem_icms", num(k.adRem)},
              {"inicio_vigencia", Value::date(dateOf(k.inicio, 1, 1))},
              {"fim_vigencia", k.fim ? Value::date(dateOf(k.fim, 12, 31)) : Value::null()}});
  // Diesel B for resale: the product's fuel, by the litre, 14 % biodiesel.
  const int64_t diesel = Proxima(c, "tavro_mat.material", "codigo_material");
  c.insert("tavro_mat.material", {{"sequencial_material", whole(diesel)}, {"codigo_material", whole(diesel)},
                                  {"nome_material", txt("Óleo diesel B S10 para revenda")},
                                  {"codigo_unidade_medida", txt("L")}, {"ncm", txt("27101921")},
                                  {"id_classificacao_fiscal", whole(9002)}, {"tipo_material", txt("P")},
                                  {"codigo_produto_anp", txt("420102004")}, {"indice_mistura", num(14)},
                                  {"custo_medio", num(5.8)}});
  const int64_t produto = Proxima(c, "tavro_ven.produto", "sequencial_produto");
  c.insert("tavro_ven.produto", {{"sequencial_produto", whole(produto)}, {"codigo_material", whole(diesel)},
                                 {"codigo_unidade_medida", txt("L")}, {"id_classificacao_fiscal", whole(9002)},
                                 {"codigo_produto_anp", txt("420102004")}, {"indice_mistura", num(14)},
                                 {"sequencial_grupo_icms", whole(1)}});
  // The ICMS group of the product by region (1 North ... 5 South) and code.
  int linha = 0;
  for (int regiao = 1; regiao <= 5; ++regiao)
    for (const auto& [cst, aliquota, anterior, reducao, diferido] :
         {std::tuple{"002", 1.12, 0.0, 0.0, 0.0}, std::tuple{"015", 1.12, 0.0, 5.0, 0.0},
          std::tuple{"053", 1.12, 0.0, 0.0, 40.0}, std::tuple{"061", 0.0, 1.12, 0.0, 0.0}})
      c.insert("tavro_ven.item_grupo_icms",
               {{"sequencial_item_grupo_icms", whole(++linha)}, {"sequencial_grupo_icms", whole(1)},
                {"destino", txt(std::to_string(regiao))}, {"codigo_situacao_tributaria", txt(cst)},
                {"aliquota", num(aliquota + (regiao - 1) * 0.01)}, {"adremicmsret", num(anterior)},
                {"reducao", num(reducao)}, {"motredadrem", whole(9)}, {"icms_diferido", num(diferido)},
                {"aliquota_destino", num(regiao == 5 ? 50 : 0)}});

  // An open purchase of diesel: its items under codes 015, 053, 061 and 002 in turn.
  const int64_t combustivel = copiaCompra(c, kCompraAberta, "A", 880001);
  {
    std::vector<Value> itens;
    sqlengine::Binds b;
    b.set("N", whole(combustivel));
    // Three more items, copies of the first (the same NF-e item behind them): one per code.
    std::string lista;
    for (const auto& col : c.db.query("select * from tavro_mat.item_entrada where 1 = 0")->columns())
      if (col.name != "SEQUENCIAL_ITEM_ENTRADA") lista += ", " + col.name;
    for (int copia = 0; copia < 3; ++copia)
      c.db.execute("insert into tavro_mat.item_entrada (sequencial_item_entrada" + lista +
                       ") select tavro_mat.sq_item_entrada.nextval" + lista +
                       " from tavro_mat.item_entrada where sequencial_item_entrada = (select min(sequencial_item_entrada) "
                       "from tavro_mat.item_entrada where sequencial_nota_entrada = :n)",
                   b);
    auto cur = c.db.query("select sequencial_item_entrada from tavro_mat.item_entrada where sequencial_nota_entrada = :n "
                          "order by 1", b);
    while (cur->next()) itens.push_back(cur->value(0));
    const char* const codigos[] = {"015", "053", "061", "002"};
    for (size_t i = 0; i < itens.size(); ++i) {
      sqlengine::Binds bi;
      bi.set("I", itens[i]);
      bi.set("CST", txt(codigos[i % 4]));
      bi.set("M", whole(diesel));
      c.db.execute("update tavro_mat.item_entrada set codigo_material = :m, sequencial_material = :m, "
                   "codigo_unidade_medida = 'L', unidade_entrada = 'L', quantidade = 1000, quantidade_conversao = 1000, "
                   "quantidade_und = 1000, valor_unitario_item = 5.8, valor_mercadoria = 5800, valor_total = 5800, "
                   "codigo_situacao_tributaria = :cst, codigo_produto_anp = '420102004', "
                   "percentual_indice_mistura = decode(:cst, '015', 14, 0), icms = decode(:cst, '061', 0, 1.12), "
                   "adremicmsreten = decode(:cst, '015', 1.12, 0), adremicmsret = decode(:cst, '061', 1.12, 0), "
                   "icms_diferido = decode(:cst, '053', 40, 0), motredadrem = 9, percentual_destino = 0, "
                   "base_calculo_icms = decode(:cst, '015', 860, '061', 0, 1000), "
                   "valor_icms_nfe = decode(:cst, '015', 963.2, '053', 672, '061', 0, 1120), "
                   "qbcmonoreten = decode(:cst, '015', 140, 0), vicmsmonoreten = decode(:cst, '015', 156.8, 0), "
                   "qbcmonoret = decode(:cst, '061', 1000, 0), vicmsmonoret = decode(:cst, '061', 1120, 0), "
                   "vicmsmonoop = decode(:cst, '053', 1120, 0), vicmsmonodif = decode(:cst, '053', 448, 0) "
                   "where sequencial_item_entrada = :i",
                   bi);
    }
  }

  Fecha(c, combustivel);

  // A storage-return category and a purchase under it.
  const int64_t categoria = Proxima(c, "tavro_mat.categoria_nota_entrada", "sequencial_categoria_entrada");
  {
    sqlengine::Binds b;
    b.set("N", whole(kCompraAberta));
    const Value origem = Um(c, "select sequencial_categoria_entrada from tavro_mat.nota_entrada "
                               "where sequencial_nota_entrada = :n", b);
    sqlengine::Binds bc;
    bc.set("C", origem);
    bc.set("K", whole(categoria));
    c.db.execute("insert into tavro_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao) "
                 "values (:k, 'Retorno de mercadoria depositada em armazém')", bc);
    c.db.execute("update tavro_mat.categoria_nota_entrada set realizar_apontamento_ret_rem = 1 "
                 "where sequencial_categoria_entrada = :k", bc);
  }
  const int64_t retorno = copiaCompra(c, kCompraAberta, "A", 880002);
  sqlengine::Binds br;
  br.set("N", whole(retorno));
  br.set("K", whole(categoria));
  c.db.execute("update tavro_mat.nota_entrada set sequencial_categoria_entrada = :k where sequencial_nota_entrada = :n", br);
  // Diesel left at a general warehouse comes back.
  br.set("M", whole(diesel));
  c.db.execute("update tavro_mat.item_entrada set nota_remessa = null, sequencial_nota_saida = null, "
               "codigo_material = :m, sequencial_material = :m where sequencial_nota_entrada = :n", br);
  Fecha(c, retorno);
  const Value fornecedor = Um(c, "select codigo_fornecedor from tavro_mat.nota_entrada where sequencial_nota_entrada = :n", br);
  sqlengine::Binds bf;
  bf.set("F", fornecedor);
  const Value entidade = Um(c, "select id_entidade from tavro_mat.fornecedor where codigo_fornecedor = :f", bf);
  const Value outraEntidade = Um(c, "select min(id_entidade) from tavro_mat.fornecedor where codigo_fornecedor <> :f "
                                    "and id_entidade is not null", bf);
  // The supplier and another one as customers of the remittances.
  const int64_t cliente = Proxima(c, "tavro_fin.cliente", "codigo_cliente");
  c.insert("tavro_fin.cliente", {{"codigo_cliente", whole(cliente)}, {"razao_social", txt("Armazém Geral Depositário")},
                                 {"cgc", txt(c.newCnpj())}, {"id_entidade", entidade}, {"uf", txt("MT")}});
  c.insert("tavro_fin.cliente", {{"codigo_cliente", whole(cliente + 1)}, {"razao_social", txt("Outro Depositário")},
                                 {"cgc", txt(c.newCnpj())}, {"id_entidade", outraEntidade}, {"uf", txt("MT")}});
  const int64_t pedido = Proxima(c, "tavro_ven.categoria_pedido", "sequencial_categoria_pedido");
  c.insert("tavro_ven.categoria_pedido", {{"sequencial_categoria_pedido", whole(pedido)},
                                          {"descricao", txt("Remessa para depósito em armazém geral")},
                                          {"remessa_armazenagem", whole(1)}});
  c.insert("tavro_ven.categoria_pedido", {{"sequencial_categoria_pedido", whole(pedido + 1)},
                                          {"descricao", txt("Venda de mercadoria")}, {"remessa_armazenagem", whole(0)}});
  // Another material's product, for the remittance that does not carry the diesel.
  const Value outroProduto = Um(c, "select min(sequencial_produto) from tavro_ven.produto where codigo_material <> " +
                                       std::to_string(diesel));
  // Remittances: three that qualify (two of number 7702), one to another customer, one of a
  // sales order, one without the material, one cancelled.
  struct Remessa {
    int numero, dia;
    bool outroCliente, venda, semMaterial;
    const char* situacao;
  };
  const int64_t primeira = Proxima(c, "tavro_mat.nota_saida", "sequencial_nota_saida");
  int64_t chave = primeira;
  for (const Remessa& r : {Remessa{7701, 3, false, false, false, "I"}, Remessa{7702, 5, false, false, false, "I"},
                           Remessa{7702, 9, false, false, false, "I"}, Remessa{7703, 10, true, false, false, "I"},
                           Remessa{7704, 12, false, true, false, "I"}, Remessa{7705, 14, false, false, true, "I"},
                           Remessa{7706, 15, false, false, false, "C"}}) {
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(chave)}, {"nota_saida", whole(r.numero)},
                                      {"serie", txt("1")}, {"codigo_cliente", whole(cliente + (r.outroCliente ? 1 : 0))},
                                      {"data_emissao", Value::date(dateOf(2026, 1, r.dia))},
                                      {"data_saida", Value::date(dateOf(2026, 1, r.dia))},
                                      {"situacao", txt(r.situacao)},
                                      {"sequencial_categoria_pedido", whole(pedido + (r.venda ? 1 : 0))}});
    c.insert("tavro_ven.item_saida_produto",
             {{"id_item_saida_produto", whole(chave)}, {"sequencial_nota_saida", whole(chave)},
              {"sequencial_produto", r.semMaterial ? outroProduto : whole(produto)}, {"quantidade", num(100)}});
    ++chave;
  }
}

}  // namespace suite::database::demo
