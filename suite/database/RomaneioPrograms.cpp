/*
 * Registers four programs that SQL can call by name: two join texts of a romaneio into one value,
 * one returns its boxes as rows and one shares out stock lots among order items. The first three
 * take the romaneio from their first argument through one bind helper and only read. The stock
 * calculation leaves its result in tavro_ven.estoque_embarque_item, deleting the rows of the
 * requested scope before writing new ones, so a repeated run replaces them. It opens no
 * transaction and commits nothing; that stays with the caller.
 */
#include "suite/database/RomaneioPrograms.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"
#include "suite/database/ProgramBuilders_p.h"

namespace suite::database {

namespace {

using sqlengine::CallContext;
using sqlengine::Value;
using namespace builders;

// A null romaneio is bound as 0, so the queries look for number 0.
sqlengine::Binds romaneio(const Value& v) {
  sqlengine::Binds b;
  b.set("ROMANEIO", Value::number(v.isNull() ? 0 : v.asDouble()));
  return b;
}

// Distinct texts of the query's first column, in its order, joined by ", ".
Value joined(CallContext& ctx, const std::string& sql, const sqlengine::Binds& b) {
  auto cur = ctx.connection.query(sql, b);
  std::string out;
  std::vector<std::string> seen;
  while (cur->next()) {
    if (cur->value(0).isNull()) continue;
    const std::string t = cur->value(0).asText();
    // A linear search keeps the query's order: A, B, A gives "A, B". The comparison is exact, so
    // texts differing only in case both stay.
    bool dup = false;
    for (const auto& s : seen) dup = dup || s == t;
    if (dup) continue;
    seen.push_back(t);
    if (!out.empty()) out += ", ";
    out += t;
  }
  // No row, or only null ones, gives null rather than an empty text.
  return out.empty() ? Value::null() : Value::text(out);
}

// The trade names of the representatives of the romaneio's orders.
Value concatenaAgente(CallContext& ctx) {
  return joined(ctx,
                "select nvl(r.nome_fantasia, r.razao_social) from tavro_ven.pedido p, tavro_fin.representante r "
                " where p.sequencial_romaneio = :romaneio and r.codigo_representante = p.codigo_representante "
                " order by 1",
                romaneio(ctx.args.at(0)));
}

// The romaneio's observations, then those of its orders, in loading order.
Value concatenaObservacaoTodas(CallContext& ctx) {
  // Columns 2 and 3 exist only for sorting, 0 for the romaneio's own text and 1 for its orders;
  // joined reads just the first column. It also drops the repeats that union all lets through.
  return joined(ctx,
                "select observacoes, 0, 0 from tavro_ven.romaneio where sequencial_romaneio = :romaneio "
                "union all "
                "select p.observacao, 1, nvl(p.ordem_carregamento, 0) from tavro_ven.pedido p "
                " where p.sequencial_romaneio = :romaneio and nvl(p.situacao, 'A') not in ('E', 'C') "
                " order by 2, 3",
                romaneio(ctx.args.at(0)));
}

// The boxes loaded on the romaneio per product, production and validity date.
sqlengine::Rows caixaExpedida(CallContext& ctx) {
  sqlengine::Rows out;
  using sqlengine::Type;
  // The order here must match the select list below, because the values are copied by position.
  out.columns = {{"SEQUENCIAL_PRODUTO", "NUMBER", Type::Number}, {"DATA_PRODUCAO", "DATE", Type::Date},
                 {"DATA_VALIDADE", "DATE", Type::Date},          {"CAIXAS", "NUMBER", Type::Number},
                 {"PESO", "NUMBER", Type::Number}};
  auto cur = ctx.connection.query(
      "select sequencial_produto, data_producao, data_validade, count(*), sum(nvl(peso_liquido, 0)) "
      "  from tavro_pcp.caixa where sequencial_romaneio = :romaneio "
      " group by sequencial_produto, data_producao, data_validade "
      " order by sequencial_produto, data_producao, data_validade",
      romaneio(ctx.args.at(0)));
  while (cur->next()) {
    std::vector<Value> row;
    for (int i = 0; i < 5; ++i) row.push_back(cur->value(i));
    out.rows.push_back(std::move(row));
  }
  return out;
}

bool sifBloqueado(const std::string& lista, const std::string& sif) {
  if (sif.empty() || lista.empty()) return false;
  // Commas around both the list and the number make only whole entries match: "12" is found in
  // "12,34" but not in "112,34". Entries must be separated by commas alone, since a blank beside
  // one would prevent the match.
  return ("," + lista + ",").find("," + sif + ",") != std::string::npos;
}

// Allocates the stock lots, oldest production first, to the unshipped order items of the
// company's romaneios of the period (or of one order or product when given) and writes one
// work row per item and lot; a lot older than the customer line's limit or of a refused SIF
// is allocated as restricted. What stays unallocated has no row.
void calculaEstoqueEmbarque(CallContext& ctx) {
  auto& db = ctx.connection;
  const auto& a = ctx.args;
  sqlengine::Binds b;
  b.set("EMPRESA", Value::number(a.at(0).isNull() ? 0 : a.at(0).asDouble()));
  // Dates lose their time of day to match the trunc in the queries. A null bound gets a fixed
  // limit, because between with a null bound would select no row.
  b.set("INICIO", a.at(1).isNull() ? Value::date(0) : Value::date(std::floor(a.at(1).asDouble())));
  b.set("FIM", a.at(2).isNull() ? Value::date(2958465) : Value::date(std::floor(a.at(2).asDouble())));
  // Null becomes 0, which the queries read as no filter on the order; the product works the same
  // way.
  b.set("PEDIDO", Value::number(a.at(3).isNull() ? 0 : a.at(3).asDouble()));
  b.set("PRODUTO", Value::number(a.at(4).isNull() ? 0 : a.at(4).asDouble()));
  // The third column is the quantity to allocate: for tipo_pesagem 'P' it is weight over net
  // weight, so 50 at 12.5 each gives 4. The outer join keeps items without a customer line; their
  // limit and SIF list are null, so nothing restricts them. The order by decides which item draws
  // on the stock first.
  const std::string itens =
      "select i.sequencial_item_pedido, i.sequencial_produto, "
      "       case when pr.tipo_pesagem = 'P' and nvl(pr.peso_liquido, 0) > 0 then nvl(i.peso, 0) / pr.peso_liquido "
      "            else nvl(i.quantidade, 0) end, nvl(i.peso, 0), "
      "       cl.limite_data_producao, cl.sif_bloqueado "
      "  from tavro_ven.romaneio r, tavro_ven.pedido p, tavro_ven.item_pedido i, tavro_ven.produto pr, "
      "       tavro_ven.cliente_linha cl "
      " where r.codigo_empresa = :empresa "
      "   and trunc(nvl(r.data, r.data_romaneio)) between :inicio and :fim "
      "   and p.sequencial_romaneio = r.sequencial_romaneio "
      "   and nvl(p.situacao, 'A') not in ('E', 'C') "
      "   and i.sequencial_pedido = p.sequencial_pedido and i.rotulo is null and nvl(i.expedido, 0) = 0 "
      "   and (:pedido = 0 or p.sequencial_pedido = :pedido) "
      "   and (:produto = 0 or i.sequencial_produto = :produto) "
      "   and pr.sequencial_produto = i.sequencial_produto "
      "   and cl.codigo_cliente (+) = p.codigo_cliente and cl.id_linha (+) = pr.id_linha "
      " order by nvl(p.ordem_carregamento, 0), p.sequencial_pedido, i.sequencial_item_pedido";
  struct Item {
    Value seq, produto;
    double quantidade, peso;
    Value limite;
    std::string sifs;
  };
  std::vector<Item> lista;
  {
    auto cur = db.query(itens, b);
    while (cur->next())
      lista.push_back({cur->value(0), cur->value(1), cur->value(2).asDouble(), cur->value(3).asDouble(), cur->value(4),
                       cur->value(5).isNull() ? std::string() : cur->value(5).asText()});
  }
  sqlengine::Binds limpa = b;
  // This filter is wider than the one that picked the items: it ignores order status, rotulo and
  // expedido, so rows left from items since shipped or cancelled disappear too.
  db.execute(
      "delete from tavro_ven.estoque_embarque_item where sequencial_item_pedido in ("
      "select i.sequencial_item_pedido from tavro_ven.romaneio r, tavro_ven.pedido p, tavro_ven.item_pedido i "
      " where r.codigo_empresa = :empresa and trunc(nvl(r.data, r.data_romaneio)) between :inicio and :fim "
      "   and p.sequencial_romaneio = r.sequencial_romaneio and i.sequencial_pedido = p.sequencial_pedido "
      "   and (:pedido = 0 or p.sequencial_pedido = :pedido) and (:produto = 0 or i.sequencial_produto = :produto))",
      limpa);

  // Quantity and weight are what is still free in the lot and shrink as items take from it.
  struct Lote {
    double data;
    std::string sif;
    double quantidade, peso;
  };
  std::map<std::string, std::vector<Lote>> estoque;  // by product
  auto cHoje = db.query("select trunc(sysdate) from dual");
  const double today = cHoje->next() ? cHoje->value(0).asDouble() : 0;
  for (const Item& it : lista) {
    const std::string chave = it.produto.asText();
    // Each product's lots are loaded once and then shared by its items: if the first takes 6 of a
    // lot of 10, the next finds 4. A product without lots keeps an empty entry and is not queried
    // again.
    if (!estoque.count(chave)) {
      sqlengine::Binds e;
      e.set("EMPRESA", b.get("EMPRESA"));
      e.set("PRODUTO", it.produto);
      auto cur = db.query(
          "select data_producao, sif, nvl(quantidade, 0), nvl(peso, 0) from tavro_ven.estoque_produto_lote "
          " where codigo_empresa = :empresa and sequencial_produto = :produto order by data_producao, sif",
          e);
      auto& v = estoque[chave];
      while (cur->next())
        v.push_back({cur->value(0).asDouble(), cur->value(1).isNull() ? std::string() : cur->value(1).asText(),
                     cur->value(2).asDouble(), cur->value(3).asDouble()});
    }
    double falta = it.quantidade;
    for (Lote& l : estoque[chave]) {
      // The tolerance keeps tiny floating-point remainders from producing rows of almost nothing.
      if (falta <= 0.0005) break;
      if (l.quantidade <= 0.0005) continue;
      const double usa = std::min(falta, l.quantidade);
      // Weight follows the share of quantity taken: 40 out of 100 units weighing 250 takes 100 and
      // leaves 60 units weighing 150, so the weight per unit stays the same.
      const double peso = l.quantidade > 0 ? l.peso * usa / l.quantidade : 0;
      // With a limit of 30 days, a lot made exactly 30 days ago still passes and one of 31 days is
      // old. A null limit accepts lots of any age.
      const bool velho = !it.limite.isNull() && l.data < today - it.limite.asDouble();
      const bool restrito = velho || sifBloqueado(it.sifs, l.sif);
      sqlengine::Binds w;
      w.set("ITEM", it.seq);
      w.set("DATA", Value::date(l.data));
      w.set("SIF", l.sif.empty() ? Value::null() : Value::text(l.sif));
      w.set("QTDE", Value::number(usa));
      // Only the stored weight is rounded, to three decimals; the lot's balance goes on with the
      // unrounded value, so rounding does not build up.
      w.set("PESO", Value::number(std::round(peso * 1000) / 1000));
      w.set("RESTRICAO", Value::integer(restrito ? 1 : 0));
      db.execute(
          "insert into tavro_ven.estoque_embarque_item (sequencial_item_pedido, data_producao, sif, quantidade, peso, "
          "restricao) values (:item, :data, :sif, :qtde, :peso, :restricao)",
          w);
      // Restricted lots are used up like the others, so a restricted row also lowers what the item
      // still needs.
      l.quantidade -= usa;
      l.peso -= peso;
      falta -= usa;
    }
  }
}

}  // namespace

void registerRomaneioPrograms(sqlengine::Registry& r) {
  r.add(function("TAVRO_VEN.PKG_ROMANEIO.CONCATENA_AGENTE", {in("P_SEQUENCIAL_ROMANEIO")}, concatenaAgente));
  r.add(function("TAVRO_VEN.PKG_ROMANEIO.CONCATENA_OBSERVACAO_TODAS", {in("P_SEQUENCIAL_ROMANEIO")},
                 concatenaObservacaoTodas));
  // Filled in by hand because it returns rows through tableBody, unlike the programs made by the
  // function and procedure builders.
  sqlengine::Program caixas;
  caixas.name = "TAVRO_PCP.PKG_LOTE_ENTRADA.PPL_CAIXA_EXPEDIDA";
  caixas.params.push_back(in("P_SEQUENCIAL_ROMANEIO"));
  caixas.kind = sqlengine::Program::Kind::TableFunction;
  caixas.tableBody = caixaExpedida;
  r.add(std::move(caixas));
  r.add(procedure("TAVRO_VEN.CALCULA_ESTOQUE_EMBARQUE",
                  {in("P_CODIGO_EMPRESA"), in("P_DATA_INICIAL"), in("P_DATA_FINAL"), in("P_SEQUENCIAL_PEDIDO"),
                   in("P_SEQUENCIAL_PRODUTO")},
                  calculaEstoqueEmbarque));
}

}  // namespace suite::database
