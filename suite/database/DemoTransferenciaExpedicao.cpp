// Demo rows of the shipped-box transfer between sales orders. On the reader-shipped romaneio of
// the cancellation rows: the first invoiced order's boxes get numbers, weights, entry lots with
// their SIF and reception consistency rows (its category asks for them), so that a new billing
// to the approved order 5911 moves them all at once. Beside it, orders of their own (numbers
// 8001 on): a plain origin whose destination lacks one product that two consecutive boxes carry,
// a composite origin and a similar one with their destinations, and a local destination for the
// master's origin. The master database (the link "MASTER") gets its own orders on a shipping
// list of its own: a destination only it holds, an origin only it holds, and a destination for
// the reader-shipped order 5901 with its products (fillTransferMaster).
#include <string>
#include <vector>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;

// Products by id: code, description, loaded as a composition.
struct ProdutoTransferencia {
  int64_t id;
  const char* descricao;
  int composicao;
};
const ProdutoTransferencia kProdutosTransferencia[] = {
    {800001, "CONTRAFILE BOVINO RESFRIADO CX", 0}, {800002, "ALCATRA BOVINA RESFRIADA CX", 0},
    {800003, "KIT CHURRASCO", 1},                   {800004, "FRALDINHA BOVINA CX", 0},
    {800005, "MAMINHA BOVINA CX", 0},               {800006, "CAIXA MISTA CHURRASCO", 1},
};
constexpr int64_t kA = 800001, kB = 800002, kKit = 800003, kSub = 800004, kSimilar = 800005, kMista = 800006;

// An order with one item per product and, per item, its boxes (product of each box).
struct Pedido {
  int64_t id;
  int numero;
  const char* situacao;
  struct Item {
    int64_t produto;
    std::initializer_list<int64_t> caixas;
  };
  std::initializer_list<Item> itens;
};

// The products, their compositions (two levels: the mixed box holds the kit, which holds two
// cuts) and the similar product, in the database `at` (empty: this one, "@MASTER": the master).
void cadastros(Context& c, const std::string& at) {
  for (const ProdutoTransferencia& p : kProdutosTransferencia)
    c.insert("tavro_ven.produto" + at, {{"sequencial_produto", whole(p.id)},
                                        {"codigo_produto", txt(std::to_string(p.id))},
                                        {"descricao", txt(p.descricao)},
                                        {"romaneio_composicao", whole(p.composicao)},
                                        {"codigo_unidade_medida", txt("CX")}});
  for (auto [pai, filho] : {std::pair{kKit, kA}, std::pair{kKit, kSub}, std::pair{kMista, kKit}})
    c.insert("tavro_ven.composicao" + at, {{"sequencial_produto", whole(pai)}, {"sequencial_produto_filho", whole(filho)}});
  c.insert("tavro_ven.grupo_produto" + at,
           {{"id_grupo_produto", whole(800001)}, {"sequencial_produto", whole(kSimilar)}, {"produto_substituido", whole(kSub)}});
  c.insert("tavro_ven.categoria_pedido" + at, {{"sequencial_categoria_pedido", whole(800001)},
                                               {"descricao", txt("VENDA COM RECEPCAO DE CAIXAS")},
                                               {"gera_consistencia_entrada", whole(1)}});
}

// The orders with their items and boxes; box numbers are the line's key with "CX".
void pedidos(Context& c, const std::string& at, int64_t cliente, int empresa, int64_t romaneio,
             std::initializer_list<Pedido> lista, int64_t& item, int64_t& lote) {
  for (const Pedido& p : lista) {
    c.insert("tavro_ven.pedido" + at, {{"sequencial_pedido", whole(p.id)},
                                       {"codigo_empresa", whole(empresa)},
                                       {"numero_pedido", whole(p.numero)},
                                       {"codigo_cliente", whole(cliente)},
                                       {"data_pedido", Value::date(c.today - 2)},
                                       {"data_emissao", Value::date(c.today - 2)},
                                       {"situacao", txt(p.situacao)},
                                       {"sequencial_categoria_pedido", whole(800001)},
                                       {"sequencial_romaneio", romaneio ? whole(romaneio) : Value::null()}});
    for (const Pedido::Item& i : p.itens) {
      c.insert("tavro_ven.item_pedido" + at, {{"sequencial_item_pedido", whole(item)},
                                              {"sequencial_pedido", whole(p.id)},
                                              {"sequencial_produto", whole(i.produto)},
                                              {"quantidade", whole(4)},
                                              {"expedido", whole(i.caixas.size() ? 1 : 0)}});
      int n = 0;
      for (int64_t produto : i.caixas) {
        c.insert("tavro_ven.item_pedido_lote" + at,
                 {{"id_item_pedido_lote", whole(lote)},
                  {"sequencial_item_pedido", whole(item)},
                  {"sequencial_produto", whole(produto)},
                  {"numero_caixa", txt("CX" + std::to_string(lote))},
                  {"id_lote", whole(lote)},
                  {"quantidade", whole(1)},
                  {"peso", Value::number(18.5 + n)},
                  {"peso_embalagem", Value::number(0.6)},
                  {"data_producao", Value::date(c.today - 5)},
                  {"data_movimentacao", Value::date(c.today - 1)},
                  {"distribuido", whole(0)},
                  {"liberado", whole(1)},
                  {"usuario_criacao", txt("MSOUZA")}});
        ++lote;
        ++n;
      }
      ++item;
    }
  }
}
}  // namespace

void shippedBoxTransfer(Context& c) {
  if (c.companies.empty() || c.clients.empty()) return;
  const int empresa = c.companies.front();
  auto romaneioCursor = c.db.query("select min(sequencial_romaneio) from tavro_ven.romaneio where descricao = 'Carga com leitor'");
  const int64_t romaneio = romaneioCursor->next() && !romaneioCursor->value(0).isNull() ? romaneioCursor->value(0).asInt() : 0;
  romaneioCursor.reset();
  cadastros(c, "");

  // The cancellation rows' products get codes and names, so that the form can pick them.
  c.db.execute("update tavro_ven.produto set codigo_produto = to_char(sequencial_produto), descricao = 'PRODUTO ' || "
               "sequencial_produto where codigo_produto is null and sequencial_produto in (select i.sequencial_produto from "
               "tavro_ven.item_pedido i, tavro_ven.pedido p where p.sequencial_pedido = i.sequencial_pedido and "
               "p.numero_pedido between 5901 and 5919)");
  // The first invoiced order's boxes: numbered, weighed, from entry lots with their SIF, with
  // reception consistency rows, and its category asking for them.
  c.db.execute("update tavro_ven.pedido set sequencial_categoria_pedido = 800001 where numero_pedido = 5901");
  c.db.execute("update tavro_ven.item_pedido_lote set numero_caixa = 'CX' || id_item_pedido_lote, id_lote = id_item_pedido_lote, "
               "quantidade = 1, peso = 20.5, peso_embalagem = 0.6, liberado = 1, "
               "distribuido = 0, usuario_criacao = 'MSOUZA', id_item_recepcao_produto = (select min(r.id_item_recepcao_produto) "
               "from tavro_ven.item_recepcao_produto r) where sequencial_item_pedido in (select i.sequencial_item_pedido from "
               "tavro_ven.item_pedido i, tavro_ven.pedido p where p.sequencial_pedido = i.sequencial_pedido and "
               "p.numero_pedido in (5901, 5902))");
  {
    sqlengine::Binds b;
    b.set("HOJE", Value::date(c.today - 4));
    c.db.execute("update tavro_ven.item_pedido_lote set data_producao = :hoje where data_producao is null and numero_caixa like 'CX%'", b);
  }
  c.insert("tavro_pcp.tabela_pcp", {{"id_tabela_pcp", whole(800001)}, {"codigo_empresa", whole(empresa)},
                                    {"operacao", txt("E")}, {"data_criacao", Value::date(c.today - 6)}});
  {
    auto caixas = c.db.query("select l.id_item_pedido_lote, l.numero_caixa, l.sequencial_produto, l.id_item_recepcao_produto, "
                             "i.sequencial_pedido from tavro_ven.item_pedido_lote l, tavro_ven.item_pedido i, tavro_ven.pedido p "
                             "where i.sequencial_item_pedido = l.sequencial_item_pedido and p.sequencial_pedido = "
                             "i.sequencial_pedido and p.numero_pedido = 5901 order by l.id_item_pedido_lote");
    std::vector<std::vector<Value>> linhas;
    while (caixas->next())
      linhas.push_back({caixas->value(0), caixas->value(1), caixas->value(2), caixas->value(3), caixas->value(4)});
    caixas.reset();
    int64_t n = 0;
    for (const auto& l : linhas) {
      // The first box's lot has the production table's SIF, the second only its own.
      if (n == 0)
        c.insert("tavro_pcp.item_tabela_pcp", {{"id_item_tabela_pcp", whole(800001)}, {"id_tabela_pcp", whole(800001)},
                                               {"sequencial_produto", l[2]}, {"codigo_sif", txt("4507")}});
      c.insert("tavro_pcp.lote_entrada", {{"id_lote_entrada", whole(800001 + n)}, {"numero_caixa", l[1]},
                                          {"id_tabela_pcp", n == 0 ? whole(800001) : Value::null()},
                                          {"codigo_sif", txt("1940")}, {"data_producao", Value::date(c.today - 5)},
                                          {"quantidade", whole(1)}});
      c.insert("tavro_ven.consistencia_item_recepcao",
               {{"id_consistencia_item_recepcao", whole(800001 + n)}, {"id_item_recepcao_produto", l[3].isNull() ? whole(0) : l[3]},
                {"codigo_empresa_origem", whole(empresa)}, {"sequencial_pedido", l[4]}, {"numero_caixa", l[1]}});
      ++n;
    }
  }

  int64_t item = 800101, lote = 800301;
  pedidos(c, "", c.clients.front(), empresa, romaneio,
          {{800101, 8001, "A", {{kA, {kA, kA}}, {kB, {kB, kB}}}},  // plain origin
           {800102, 8002, "A", {{kA, {}}}},                         // destination without the second product
           {800103, 8003, "A", {{kKit, {kA, kSub, kA}}}},           // composite origin
           {800104, 8004, "A", {{kMista, {}}, {kSub, {}}}},         // its destination: the mixed box and a cut
           {800105, 8005, "A", {{kSimilar, {kSimilar, kSimilar}}}}, // similar origin
           {800106, 8006, "A", {{kSimilar, {}}}},
           {800107, 8007, "A", {{kA, {}}}}},                        // local destination of the master's origin
          item, lote);
  // The composite origin was shipped by reader and invoiced (no NF-e yet): the cancellation
  // dialog takes it to a new billing, where its boxes are moved by hand.
  c.db.execute("update tavro_ven.item_pedido set modo_embarque = 'L' where sequencial_pedido = 800103");
  {
    auto seq = c.db.query("select greatest(nvl(max(sequencial_nota_saida), 0) + 1, 59001) from tavro_mat.nota_saida");
    seq->next();
    const int64_t saida = seq->value(0).asInt();
    seq.reset();
    c.insert("tavro_mat.nota_saida", {{"sequencial_nota_saida", whole(saida)}, {"codigo_empresa", whole(empresa)},
                                      {"nota_saida", whole(8103)}, {"serie", txt("1")},
                                      {"data_emissao", Value::date(c.today - 1)}, {"codigo_cliente", whole(c.clients.front())},
                                      {"sequencial_pedido", whole(800103)}, {"valor_total", Value::number(540.0)},
                                      {"situacao", txt("A")}});
  }
  // Consistency rows of the plain origin's boxes too.
  for (int64_t id = 800301; id < 800305; ++id)
    c.insert("tavro_ven.consistencia_item_recepcao",
             {{"id_consistencia_item_recepcao", whole(800100 + id - 800301)}, {"id_item_recepcao_produto", whole(0)},
              {"codigo_empresa_origem", whole(empresa)}, {"sequencial_pedido", whole(800101)},
              {"numero_caixa", txt("CX" + std::to_string(id))}});
}

void fillTransferMaster(sqlengine::Connection& connection, const std::string& link) {
  Context c(connection, {});
  const std::string at = "@" + link;
  const bool own = !connection.inTransaction();
  if (own) connection.startTransaction();
  try {
    cadastros(c, at);
    c.insert("tavro_fin.cliente" + at, {{"codigo_cliente", whole(800001)}, {"razao_social", txt("ATACADAO MATRIZ DE CARNES LTDA")},
                                        {"uf", txt("SP")}});
    // The master's shipping list, still to ship: its orders pass the cancellation dialog's check.
    c.insert("tavro_ven.romaneio" + at, {{"sequencial_romaneio", whole(800201)}, {"codigo_empresa", whole(1)},
                                         {"data_romaneio", Value::date(c.today)}, {"descricao", txt("Carga da matriz")},
                                         {"expedido", whole(0)}});
    int64_t item = 800501, lote = 800601;
    pedidos(c, at, 800001, 1, 800201,
            {{800201, 8021, "A", {{kA, {}}, {kB, {}}}},  // destination only the master holds
             {800202, 8022, "A", {{kA, {kA, kA}}, {kB, {}}}}},  // origin only the master holds
            item, lote);
    // A new billing of the reader-shipped order 5901 at the master: its products, replicated,
    // on an order only the master holds.
    c.db.execute("INSERT INTO tavro_ven.produto" + at + " (sequencial_produto, codigo_produto, descricao, codigo_unidade_medida) "
                 "SELECT DISTINCT r.sequencial_produto, r.codigo_produto, r.descricao, r.codigo_unidade_medida FROM "
                 "tavro_ven.produto r, tavro_ven.item_pedido i, tavro_ven.pedido p WHERE r.sequencial_produto = "
                 "i.sequencial_produto AND i.sequencial_pedido = p.sequencial_pedido AND p.numero_pedido = 5901 AND NOT "
                 "EXISTS (SELECT 1 FROM tavro_ven.produto" + at + " m WHERE m.sequencial_produto = r.sequencial_produto)");
    c.insert("tavro_ven.pedido" + at, {{"sequencial_pedido", whole(800203)}, {"codigo_empresa", whole(1)},
                                       {"numero_pedido", whole(8023)}, {"codigo_cliente", whole(800001)},
                                       {"data_pedido", Value::date(c.today - 1)}, {"data_emissao", Value::date(c.today - 1)},
                                       {"situacao", txt("A")}, {"sequencial_categoria_pedido", whole(800001)},
                                       {"sequencial_romaneio", whole(800201)}});
    std::vector<Value> produtos;
    {
      auto cur = c.db.query("SELECT DISTINCT i.sequencial_produto FROM tavro_ven.item_pedido i, tavro_ven.pedido p WHERE "
                            "i.sequencial_pedido = p.sequencial_pedido AND p.numero_pedido = 5901 ORDER BY 1");
      while (cur->next()) produtos.push_back(cur->value(0));
    }
    int64_t novo = 800591;
    for (const Value& produto : produtos)
      c.insert("tavro_ven.item_pedido" + at, {{"sequencial_item_pedido", whole(novo++)}, {"sequencial_pedido", whole(800203)},
                                              {"sequencial_produto", produto}, {"quantidade", whole(4)}, {"expedido", whole(0)}});
    if (own) connection.commit();
  } catch (...) {
    if (own) connection.rollback();
    throw;
  }
}

}  // namespace suite::database::demo
