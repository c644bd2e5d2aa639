// Demo rows of the loading report and the driver's stub list (company 1 unless said):
//  9701 unshipped, two embarkation places, export invoice data, stock with an old and a
//       refused-SIF lot so the stock calculation restricts part of it;
//  9702 sealed, first-in-first-out lines (by production and by validity date) with boxes;
//  9703 unshipped, no invoice data, an order with more products than a dot-matrix page,
//       a weighed product with zero net weight that is not the first row, a cancelled item;
//  9704 sealed, items with lots from slaughter lots, NF-e with and without stubs, a cancelled;
//  9705 of company 2 with one NF-e and an item still to ship; 9706 delivered to another
//  customer; two loose NF-e (one of company 3).
#include <string>

#include <tuple>

#include "suite/database/DemoAreas.h"
#include "suite/database/DemoValues_p.h"

namespace suite::database::demo {

namespace {
using sqlengine::Value;
// Dates are day numbers, so whole numbers move by days and fractions by hours: with today as a
// whole day, today + 0.3 is 07:12.
Value day(double d) { return Value::date(d); }

// linha holds the id of one of the four product lines, 9701 to 9704, which carry the embarkation
// place and the first-in-first-out setting.
struct ProdutoRomaneio {
  int seq;
  const char* codigo;
  const char* descricao;
  const char* unidade;
  const char* volume;  // PC or CX
  const char* pesagem;  // U or P
  double pesoLiquido;
  int linha;
};

// The order of the first three rows matters, because the long order of load 9703 cycles through
// them by index. The orders refer to the other products by seq.
const ProdutoRomaneio kProdutosRomaneio[] = {
    {97001, "1001", "Picanha Bovina Resfriada", "KG", "CX", "P", 1.2, 9701},
    {97002, "1002", "Contra Filé Bovino Resfriado", "KG", "CX", "P", 1.5, 9701},
    {97003, "1003", "Alcatra Completa Resfriada", "CX", "CX", "U", 18.0, 9701},
    {97004, "2001", "Fígado Bovino Congelado", "CX", "CX", "U", 12.0, 9702},
    {97005, "2002", "Coração Bovino Congelado", "PC", "PC", "U", 1.8, 9702},
    {97006, "3001", "Maminha Embalada a Vácuo", "CX", "CX", "U", 15.0, 9703},
    {97007, "3002", "Fraldinha Embalada a Vácuo", "CX", "CX", "U", 14.0, 9703},
    {97008, "4001", "Cupim Congelado Validade", "CX", "CX", "U", 16.0, 9704},
    {97009, "1009", "Músculo Dianteiro a Granel", "KG", "CX", "P", 0.0, 9701},
    {97010, "1010", "Quarto Traseiro Bovino", "PC", "PC", "U", 60.0, 9701},
};
}  // namespace

// Master data comes first, then loads, orders with their items, stock and finally invoices. Three
// small lambdas insert orders, items and invoices; they number rows from counters that live for
// the whole call, so moving a block changes the numbers of what follows it.
void romaneioCarregamento(Context& c) {
  // Three customers and one company are the minimum, since clients 0 to 2 are indexed directly.
  // With fewer nothing is inserted. Companies 2 and 3 are optional and replaced by the first one
  // where missing.
  if (c.companies.empty() || c.clients.size() < 3) return;
  const int empresa = c.companies[0];
  const double hoje = c.today;
  // There is no where clause, so the footer is set on every row of the configuration table.
  c.db.execute("update tavro.config_tavro set texto_rodape_relatorio = "
               "'Boi Dourado - Sistema Tavro de Gestão - (67) 3321-0000'");

  c.insert("tavro_ven.linha", {{"id_linha", whole(9701)}, {"descricao", txt("Bovinos Resfriados")},
                               {"local_embarque", whole(1)}, {"habilita_peps", whole(0)}});
  c.insert("tavro_ven.linha", {{"id_linha", whole(9702)}, {"descricao", txt("Miúdos Congelados")},
                               {"local_embarque", whole(2)}, {"habilita_peps", whole(0)}});
  // habilita_peps 1 is the setting for first-in-first-out by production date and 2, on the next
  // line, by validity date. Neither line has an embarkation place.
  c.insert("tavro_ven.linha", {{"id_linha", whole(9703)}, {"descricao", txt("Embalados PEPS Produção")},
                               {"local_embarque", Value::null()}, {"habilita_peps", whole(1)}});
  c.insert("tavro_ven.linha", {{"id_linha", whole(9704)}, {"descricao", txt("Congelados PEPS Validade")},
                               {"local_embarque", Value::null()}, {"habilita_peps", whole(2)}});
  c.insert("tavro_ven.tipo_embalagem", {{"id_tipo_embalagem", whole(1)}, {"descricao", txt("Caixa Papelão")}});
  c.insert("tavro_ven.tipo_embalagem", {{"id_tipo_embalagem", whole(2)}, {"descricao", txt("Saco Plástico")}});
  for (const ProdutoRomaneio& p : kProdutosRomaneio)
    c.insert("tavro_ven.produto", {{"sequencial_produto", whole(p.seq)}, {"codigo_produto", txt(p.codigo)},
                                   {"descricao", txt(p.descricao)}, {"codigo_unidade_medida", txt(p.unidade)},
                                   {"tipo_volume", txt(p.volume)}, {"tipo_pesagem", txt(p.pesagem)},
                                   {"peso_liquido", num(p.pesoLiquido)}, {"id_linha", whole(p.linha)},
                                   {"tipo_conservacao", txt(p.linha == 9702 || p.linha == 9704 ? "Congelado" : "Resfriado")}});

  c.insert("tavro_fin.regiao_venda", {{"id_regiao_venda", whole(1)}, {"descricao", txt("Centro-Oeste")}});
  c.insert("tavro_fin.regiao_venda", {{"id_regiao_venda", whole(2)}, {"descricao", txt("Sudeste")}});
  // MSOUZA sees only the Centre-West romaneios.
  c.db.execute("update tavro_rh.funcionario set visualizar_regioes = 0 where username = 'MSOUZA'");
  // With region 1 as the only one given here, loads 9702 and 9705, both of region 2, are the ones
  // this user should not see.
  c.insert("tavro_fin.regiao_usuario", {{"username", txt("MSOUZA")}, {"id_regiao_venda", whole(1)}});
  c.insert("tavro_ven.equipe_venda_usuario", {{"username", txt("TAVRO")}, {"id_equipe_venda", whole(1)}});
  // The first and last cities are used, so the city list must not be empty; with a single city
  // both agents share it.
  c.insert("tavro_fin.representante", {{"codigo_representante", whole(9701)}, {"razao_social", txt("Rep. Campo Grande Ltda")},
                                       {"nome_fantasia", txt("Agente Campo Grande")}, {"id_cidade", whole(c.cities.front())}});
  c.insert("tavro_fin.representante", {{"codigo_representante", whole(9702)}, {"razao_social", txt("Rep. Paulista Ltda")},
                                       {"nome_fantasia", txt("Agente São Paulo")}, {"id_cidade", whole(c.cities.back())}});
  c.insert("tavro_ven.cliente_linha", {{"codigo_cliente", whole(c.clients[0])}, {"id_linha", whole(9701)},
                                       {"limite_data_producao", whole(30)}, {"sif_bloqueado", txt("2500,3100")}});
  c.insert("tavro_ven.cliente_linha", {{"codigo_cliente", whole(c.clients[1])}, {"id_linha", whole(9702)},
                                       {"limite_data_producao", whole(90)}, {"sif_bloqueado", txt("4100")}});

  // A null lacre means the load is not sealed, and a null invoice means it has no export data.
  struct Romaneio {
    int seq, empresa, regiao, motorista;
    const char* lacre;
    const char* placa;
    const char* invoice;
    const char* obs;
  };
  // Load 9705 goes to the second company when there is one. Its order and its NF-e repeat the same
  // choice further down and must stay in step with it.
  const Romaneio romaneios[] = {
      {9701, empresa, 1, 0, nullptr, "HRT4B21", "EXP-2026/0142", "Carregar miúdos por último. Conferir lacres."},
      {9702, empresa, 2, 0, "LC-88231", "QAB7C19", nullptr, "Entrega programada PEPS."},
      {9703, empresa, 1, 0, nullptr, "NRS2D44", nullptr, "Carga fracionada para o interior."},
      {9704, empresa, 1, 0, "LC-90117", "HQX1E07", nullptr, "Carga com lotes de abate."},
      {9705, c.companies.size() > 1 ? c.companies[1] : empresa, 2, 0, "LC-90200", "OOP3F55", nullptr, "Três Lagoas."},
      {9706, empresa, 1, 0, nullptr, "JKL5F62", nullptr, "Entregas em outro endereço."},
  };
  int motorista = 0;
  {
    // min() gives one row even when there are no employees, but a null one, hence the isNull test;
    // the driver code then stays 0.
    auto cur = c.db.query("select min(codigo_funcionario) from tavro_rh.funcionario");
    if (cur->next() && !cur->value(0).isNull()) motorista = int(cur->value(0).asInt());
  }
  // The export order and the container are filled only when the load has an invoice number, so the
  // three appear together, on 9701 alone. Load 9705 is left without a driver.
  for (const Romaneio& r : romaneios)
    c.insert("tavro_ven.romaneio",
             {{"sequencial_romaneio", whole(r.seq)}, {"codigo_empresa", whole(r.empresa)},
              {"data_romaneio", day(hoje)}, {"data", day(hoje + 0.3)}, {"descricao", txt("Romaneio " + std::to_string(r.seq))},
              {"numero_lacre", r.lacre ? txt(r.lacre) : Value::null()}, {"observacoes", txt(r.obs)},
              {"id_regiao_venda", whole(r.regiao)}, {"placa_veiculo", txt(r.placa)},
              {"codigo_motorista", r.seq == 9705 ? Value::null() : whole(motorista)},
              {"numero_invoice", r.invoice ? txt(r.invoice) : Value::null()},
              {"id_ordem_venda", r.invoice ? whole(5521) : Value::null()},
              {"numero_container", r.invoice ? txt("MSCU4471203") : Value::null()}});

  // Counters are raised before use, so the first order is 9870001 and the first item 98700001. The
  // fixed ranges let other rows refer to them without asking the database.
  int pedidoSeq = 9870000, itemSeq = 98700000, loteSeq = 9870000;
  // Returns the new order's key for its items. An empty obs or a team of 0 is stored as null. The
  // visible order number is the key less 9860000, so the first one is 10001.
  auto pedido = [&](int romaneio, int emp, int cliente, int ordem, int representante, const char* situacao,
                    const std::string& obs, int equipe) {
    ++pedidoSeq;
    c.insert("tavro_ven.pedido",
             {{"sequencial_pedido", whole(pedidoSeq)}, {"codigo_empresa", whole(emp)},
              {"numero_pedido", whole(pedidoSeq - 9860000)}, {"codigo_cliente", whole(cliente)},
              {"data_pedido", day(hoje - 2)}, {"sequencial_romaneio", whole(romaneio)},
              {"ordem_carregamento", whole(ordem)}, {"situacao", txt(situacao)},
              {"observacao", obs.empty() ? Value::null() : txt(obs)}, {"codigo_representante", whole(representante)},
              {"id_equipe_venda", equipe ? whole(equipe) : Value::null()}});
    return pedidoSeq;
  };
  // A shipped item copies its ordered quantity and weight into the shipped columns; an unshipped
  // one leaves them null rather than 0. A packaging of 0 also becomes null.
  auto item = [&](int ped, int produto, double qtde, double peso, int embalagem, bool expedido,
                  const char* rotulo = nullptr, const char* embarque = nullptr) {
    ++itemSeq;
    c.insert("tavro_ven.item_pedido",
             {{"sequencial_item_pedido", whole(itemSeq)}, {"sequencial_pedido", whole(ped)},
              {"sequencial_produto", whole(produto)}, {"id_tipo_embalagem", embalagem ? whole(embalagem) : Value::null()},
              {"quantidade", num(qtde)}, {"peso", num(peso)},
              {"quantidade_expedido", expedido ? num(qtde) : Value::null()},
              {"peso_expedido", expedido ? num(peso) : Value::null()}, {"expedido", whole(expedido ? 1 : 0)},
              {"rotulo", rotulo ? txt(rotulo) : Value::null()}, {"tipo_embarque", embarque ? txt(embarque) : Value::null()}});
    return itemSeq;
  };
  const int cl0 = c.clients[0], cl1 = c.clients[1], cl2 = c.clients[2];

  // 9701: two places, three orders, one of them cancelled.
  int p = pedido(9701, empresa, cl0, 1, 9701, "A", "Entregar pela manhã.", 1);
  // Products with pesagem P are ordered by weight, so the quantity is 0 and only the weight
  // counts.
  item(p, 97001, 0, 240.0, 1, false);
  // Unit products weigh quantity times net weight: 12 x 18.0 = 216. The nullptr skips the label to
  // reach the boarding type.
  item(p, 97003, 12, 216.0, 1, false, nullptr, "(S/LEITOR)");
  item(p, 97004, 8, 96.0, 2, false);
  p = pedido(9701, empresa, cl1, 2, 9701, "A", "", 0);
  item(p, 97002, 0, 180.0, 1, false);
  // Packaging 0 leaves the type null; 40 x 1.8 = 72.
  item(p, 97005, 40, 72.0, 0, false);
  item(p, 97010, 4, 240.0, 0, false);
  // The cancelled order still gets an item of 50.0, so a total that forgets to leave out situation
  // C shows it.
  p = pedido(9701, empresa, cl2, 3, 9701, "C", "Pedido cancelado", 1);
  item(p, 97001, 0, 50.0, 1, false);

  // 9702: FIFO lines, shipped, no lots on the items; the boxes come from the weighing.
  p = pedido(9702, empresa, cl1, 1, 9702, "A", "", 1);
  // 97006 belongs to the line ordered by production date and 97008, next, to the one ordered by
  // validity.
  item(p, 97006, 10, 150.0, 1, true);
  item(p, 97008, 6, 96.0, 1, true);
  p = pedido(9702, empresa, cl2, 2, 9702, "A", "", 1);
  item(p, 97007, 5, 70.0, 1, true);
  int64_t caixa = 97000000;
  // The box counts add up to what was ordered: 6 + 4 = 10 for 97006, 6 for 97008 and 5 for 97007.
  // The boxes' real weights differ slightly from the order: 6 x 15.1 + 4 x 14.9 = 150.2 against
  // 150.
  const struct {
    int produto, dias, validade, caixas;
    double peso;
  } caixas[] = {{97006, 5, 60, 6, 15.1}, {97006, 3, 62, 4, 14.9}, {97008, 20, 340, 6, 16.0}, {97007, 4, 61, 5, 14.0}};
  // One row per box. Validity counts from production, not from today: made 5 days ago with 60 days
  // of validity, a box expires 55 days from now.
  for (const auto& k : caixas)
    for (int i = 0; i < k.caixas; ++i)
      c.insert("tavro_pcp.caixa", {{"id_caixa", whole(++caixa)}, {"sequencial_romaneio", whole(9702)},
                                   {"sequencial_produto", whole(k.produto)}, {"data_producao", day(hoje - k.dias)},
                                   {"data_validade", day(hoje - k.dias + k.validade)}, {"peso_liquido", num(k.peso)}});

  // 9703: one order longer than a dot-matrix page; a weighed product without net weight
  // after the first row; a cancelled item.
  p = pedido(9703, empresa, cl2, 1, 9702, "A", "Cliente recebe até 17h.", 0);
  // Cycles through the first three products with quantities from 2 to 6, 15.0 of weight per unit
  // and alternating packaging. For i = 4 that is product 97002, quantity 6, weight 90.0, packaging
  // 1.
  for (int i = 0; i < 66; ++i) item(p, kProdutosRomaneio[size_t(i % 3)].seq, 2 + i % 5, (2 + i % 5) * 15.0, 1 + i % 2, false);
  p = pedido(9703, empresa, cl0, 2, 9702, "A", "", 0);
  // Has a net weight of 18.0 and must come first, so that the zero-weight product is met on a
  // later row.
  item(p, 97003, 3, 54.0, 1, false);
  // Both the quantity and the product's net weight are 0 here, so a number of pieces cannot be
  // found by dividing 35.0 by the net weight.
  item(p, 97009, 0, 35.0, 1, false);
  item(p, 97002, 0, 30.0, 1, false, "CANC-01");

  // 9704: shipped with lots from two slaughter lots; invoices with and without stubs.
  c.insert("tavro_pcp.lote_abate", {{"numero_lote", txt("AB-0412")}, {"data_abate", day(hoje - 12)},
                                    {"origem", txt("Fazenda Santa Rita - Aquidauana/MS")}});
  // Lots are identified by their text number, which the item lots below repeat exactly.
  c.insert("tavro_pcp.lote_abate", {{"numero_lote", txt("AB-0415")}, {"data_abate", day(hoje - 8)},
                                    {"origem", txt("Fazenda Boa Vista - Miranda/MS")}});
  // The three order keys are kept under their own names because both the lots and the NF-e need
  // them later.
  const int p41 = pedido(9704, empresa, cl0, 1, 9701, "A", "", 1);
  const int p42 = pedido(9704, empresa, cl1, 2, 9701, "A", "", 1);
  const int p43 = pedido(9704, empresa, cl2, 3, 9701, "A", "", 1);
  const struct {
    int ped, produto;
    double qtde;
    const char* lote;
    int dias;
    const char* sif;
  } lotes[] = {{p41, 97001, 10, "AB-0412", 11, "1940"}, {p41, 97001, 4, "AB-0415", 45, "2500"},
               {p42, 97004, 8, "AB-0415", 7, "4100"},   {p43, 97003, 5, "AB-0412", 10, "1940"}};
  for (const auto& l : lotes) {
    // Every lot gets its own item, so product 97001 appears twice in the first order. The item
    // weighs 12.5 per unit and its lot 12.4: for 10 units, 125 against 124.
    const int it = item(l.ped, l.produto, l.qtde, l.qtde * 12.5, 1, true);
    c.insert("tavro_ven.item_pedido_lote",
             {{"id_item_pedido_lote", whole(++loteSeq)}, {"sequencial_item_pedido", whole(it)},
              {"numero_lote", txt(l.lote)}, {"data_producao", day(hoje - l.dias)},
              {"data_validade", day(hoje - l.dias + 90)}, {"quantidade", num(l.qtde)},
              {"peso", num(l.qtde * 12.4)}, {"sif", txt(l.sif)}});
  }
  p = pedido(9705, c.companies.size() > 1 ? c.companies[1] : empresa, cl1, 1, 9702, "A", "", 0);
  // Shipped, 3 x 12.0 = 36, so the load has one finished item beside the open one.
  item(p, 97004, 3, 36.0, 1, true);
  item(p, 97005, 2, 24.0, 1, false);  // still to ship: company 2's stock to calculate
  // Saved under its own name because p is reused for load 9706, while the NF-e of this order is
  // made only at the end.
  const int p51 = p;

  // 9706: two orders delivered to another customer, one of a category that generates a delivery
  // note (the report shows the delivery customer's city) and one of a category that does not.
  c.insert("tavro_ven.categoria_pedido", {{"sequencial_categoria_pedido", whole(9761)},
                                          {"descricao", txt("VENDA COM NOTA DE ENTREGA")}, {"gera_nota_entrega", whole(1)}});
  c.insert("tavro_ven.categoria_pedido", {{"sequencial_categoria_pedido", whole(9762)},
                                          {"descricao", txt("VENDA SEM NOTA DE ENTREGA")}, {"gera_nota_entrega", whole(0)}});
  // The buyers are the first two customers and the delivery goes to the third, so the buyer and
  // delivery customer differ in both orders.
  for (const auto& [cliente, ordem, categoria] : {std::tuple{cl0, 1, 9761}, std::tuple{cl1, 2, 9762}}) {
    p = pedido(9706, empresa, cliente, ordem, 9701, "A", "", 0);
    item(p, 97001, 2, 24.0, 1, false);
    // The pedido lambda does not take these two columns, so they are set afterwards by the key it
    // returned.
    c.db.execute("update tavro_ven.pedido set codigo_cliente_entrega = " + std::to_string(cl2) +
                 ", sequencial_categoria_pedido = " + std::to_string(categoria) +
                 " where sequencial_pedido = " + std::to_string(p));
  }

  // Stock of the unshipped romaneios: a lot beyond the customers' 30 days and one of a
  // refused SIF go first.
  const struct {
    // Only product 97001 has a lot past 30 days: 100 units of 40 days ago, leaving 400 newer ones.
    // Weights follow the net weight, as in 100 x 1.2 = 120.
    int produto, dias;
    const char* sif;
    double qtde, peso;
  } estoque[] = {{97001, 40, "1940", 100, 120}, {97001, 2, "1940", 400, 480}, {97002, 3, "2500", 60, 90},
                 {97002, 1, "1940", 400, 600},  {97003, 5, "1940", 300, 5400}, {97004, 10, "4100", 20, 240},
                 {97005, 4, "1940", 100, 180}, {97010, 2, "1940", 10, 600}};
  // All these lots belong to the first company; a load of another company finds none of them.
  for (const auto& e : estoque)
    c.insert("tavro_ven.estoque_produto_lote", {{"codigo_empresa", whole(empresa)}, {"sequencial_produto", whole(e.produto)},
                                                {"data_producao", day(hoje - e.dias)}, {"sif", txt(e.sif)},
                                                {"quantidade", num(e.qtde)}, {"peso", num(e.peso)}});
  // Company 2's own lot for 9705's item still to ship.
  if (c.companies.size() > 1)
    c.insert("tavro_ven.estoque_produto_lote", {{"codigo_empresa", whole(c.companies[1])}, {"sequencial_produto", whole(97005)},
                                                {"data_producao", day(hoje - 3)}, {"sif", txt("1940")},
                                                {"quantidade", num(30)}, {"peso", num(54)}});

  // The NF-e: of orders (9704, 9705) and loose ones.
  int64_t saida = 9870000;
  // One number run serves all companies, starting at 52001.
  int numero = 52000;
  // Writes the NF-e, the outgoing invoice that points at it and, if asked, the stub. A 0 for
  // order, load or stub means there is none.
  auto nfe = [&](int emp, int ped, int cliente, int romaneio, char situacao, const char* origem, const char* placa,
                 int canhoto) {
    // This id comes from the table's sequence, unlike the fixed counters used elsewhere here, so
    // it does not collide with other ids drawn from it.
    auto cur = c.db.query("select tavro_nfe.sq_nota_fiscal.nextval from dual");
    cur->next();
    const int64_t id = cur->value(0).asInt();
    ++numero;
    ++saida;
    // Varies the value by number, between 1500.00 and 3368.70: 52001 leaves 5 when divided by 7,
    // so it gives 1500 + 5 x 311.45 = 3057.25.
    const double valor = 1500.0 + (numero % 7) * 311.45;
    sqlengine::Binds bc;
    bc.set("C", Value::integer(cliente));
    // The NF-e holds the recipient's name and tax number in its own columns, so they are read from
    // the customer, which must exist.
    auto dest = c.db.query("select razao_social, cgc from tavro_fin.cliente where codigo_cliente = :c", bc);
    dest->next();
    const Value nome = dest->value(0), cnpj = dest->value(1);
    // The access key is built from the same company, day and number as the row, so these must
    // change together. Here the situation is only C or A: an 'N' passed in is stored as A.
    c.insert("tavro_nfe.nota_fiscal", {{"id_nota_fiscal", whole(id)}, {"codigo_empresa", whole(emp)},
                                       {"tipo_documento", whole(1)}, {"especie", txt("NFe")}, {"serie", txt("1")},
                                       {"numero_documento", whole(numero)},
                                       {"chave_acesso", txt(accessKey(c, emp, hoje, 1, numero, 70000 + numero))},
                                       {"data_emissao", day(hoje)}, {"valor_total", num(valor)},
                                       {"nome_dest", nome}, {"cnpj_cpf_dest", cnpj},
                                       {"situacao", txt(situacao == 'C' ? "C" : "A")}});
    // Keeps the situation as passed, N or C, unlike the NF-e row. An invoice without an order is a
    // loose one and gets the counter-sale note.
    c.insert("tavro_mat.nota_saida",
             {{"sequencial_nota_saida", whole(saida)}, {"codigo_empresa", whole(emp)}, {"nota_saida", whole(numero)},
              {"serie", txt("1")}, {"data_emissao", day(hoje)}, {"codigo_cliente", whole(cliente)},
              {"sequencial_pedido", ped ? whole(ped) : Value::null()}, {"valor_total", num(valor)},
              {"situacao", txt(std::string(1, situacao))}, {"id_nota_fiscal", whole(id)}, {"origem", txt(origem)},
              {"placa_veiculo", placa ? txt(placa) : Value::null()},
              {"sequencial_romaneio", romaneio ? whole(romaneio) : Value::null()},
              {"observacoes", ped ? Value::null() : txt("Venda balcão retirada pelo cliente.")}});
    // No stub row at all when the number is 0, so such an invoice counts as one whose stub has not
    // come back.
    if (canhoto)
      c.insert("tavro_mat.nota_saida_canhoto", {{"sequencial_nota_saida", whole(saida)},
                                                {"numero_canhoto", whole(canhoto)}, {"data_recebimento", day(hoje)}});
  };
  nfe(empresa, p41, cl0, 9704, 'N', "A", nullptr, 0);
  nfe(empresa, p42, cl1, 9704, 'N', "A", nullptr, 88101);
  // Cancelled and yet with a stub, so the situation and the stub have to be looked at separately.
  nfe(empresa, p43, cl2, 9704, 'C', "A", nullptr, 88102);
  // Picks the company just as load 9705 and its order did, so the three agree even when there is
  // only one company.
  nfe(c.companies.size() > 1 ? c.companies[1] : empresa, p51, cl1, 9705, 'N', "A", nullptr, 0);
  // With no load to take a vehicle from, the loose invoices carry their own plate.
  nfe(empresa, 0, cl2, 0, 'N', "M", "KLM8G12", 0);
  // Falls back to the first company when there are fewer than three, so both loose invoices then
  // belong to the same one.
  nfe(c.companies.size() > 2 ? c.companies[2] : empresa, 0, cl0, 0, 'N', "M", "PQR5H90", 0);
}

}  // namespace suite::database::demo
