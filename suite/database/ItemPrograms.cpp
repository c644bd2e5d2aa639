// Stand-ins the goods item editor calls: purchase conversions, the purchase unit of an item,
// and the blocked check of a material.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"
#include "suite/database/TaxPrograms.h"

namespace suite::database {

namespace {

using sqlengine::CallContext;
using sqlengine::Param;
using sqlengine::Value;

sqlengine::Program function(const char* name, std::vector<const char*> params, sqlengine::Type returns,
                            std::function<Value(CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  for (const char* n : params) p.params.push_back(Param{n, true, false, std::nullopt});
  p.kind = sqlengine::Program::Kind::Function;
  p.body = std::move(body);
  p.returns = returns;
  return p;
}

// Stock units in one purchase unit of the material; 1 when the unit has no conversion.
std::optional<double> factor(sqlengine::Connection& db, const Value& material, const Value& unit) {
  sqlengine::Binds b;
  b.set("MATERIAL", material);
  b.set("UNIDADE", unit);
  auto cur = db.query("select fator_conversao from tavro_mat.conversao_unidade where codigo_material = :material "
                      "and unidade_medida_conversao = :unidade", b);
  if (!cur->next() || cur->value(0).isNull()) return std::nullopt;
  return cur->value(0).asDouble();
}

}  // namespace

void registerItemPrograms(sqlengine::Registry& r) {
  r.add(function("TAVRO_MAT.F_FATOR_CONVERSAO_COMPRA", {"P_CODIGO_MATERIAL", "P_UNIDADE"}, sqlengine::Type::Number,
                 [](CallContext& ctx) {
                   return Value::number(factor(ctx.connection, ctx.args.at(0), ctx.args.at(1)).value_or(1));
                 }));
  // The quantity in the stock unit of the material: a purchase unit converts by its factor, the
  // stock unit or an equivalent one is kept as it is; another unit has no answer.
  r.add(function("TAVRO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA",
                 {"P_CODIGO_MATERIAL", "P_QUANTIDADE", "P_UNIDADE"}, sqlengine::Type::Number, [](CallContext& ctx) {
                   const Value& quantidade = ctx.args.at(1);
                   if (quantidade.isNull()) return Value::null();
                   if (auto f = factor(ctx.connection, ctx.args.at(0), ctx.args.at(2)))
                     return Value::number(quantidade.asDouble() * *f);
                   sqlengine::Binds b;
                   b.set("MATERIAL", ctx.args.at(0));
                   b.set("UNIDADE", ctx.args.at(2));
                   auto cur = ctx.connection.query(
                       "select 1 from tavro_mat.material where codigo_material = :material "
                       "and codigo_unidade_medida = :unidade union all select 1 from tavro_mat.unidade_equivalente "
                       "where codigo_material = :material and codigo_unidade_medida = :unidade", b);
                   return cur->next() ? Value::number(quantidade.asDouble()) : Value::null();
                 }));
  // The unit of the invoice's electronic item when the material converts it, else its stock unit.
  r.add(function("TAVRO_MAT.F_UNIDADE_COMPRA", {"SEQUENCIAL_NOTA_ENTRADA#", "CODIGO_MATERIAL#"}, sqlengine::Type::Text,
                 [](CallContext& ctx) {
                   sqlengine::Binds b;
                   b.set("NOTA", ctx.args.at(0));
                   b.set("MATERIAL", ctx.args.at(1));
                   auto cur = ctx.connection.query(
                       "select n.unidade_medida from tavro_mat.item_entrada i, tavro_nfe.item_nota n, "
                       "tavro_mat.conversao_unidade c where i.sequencial_nota_entrada = :nota "
                       "and i.codigo_material = :material and n.id_item_nota = i.id_item_nota "
                       "and c.codigo_material = i.codigo_material and c.unidade_medida_conversao = n.unidade_medida",
                       b);
                   if (cur->next() && !cur->value(0).isNull()) return cur->value(0);
                   auto stock = ctx.connection.query(
                       "select codigo_unidade_medida from tavro_mat.material where codigo_material = :material", b);
                   return stock->next() ? stock->value(0) : Value::null();
                 }));
  // "B" for a blocked record, "L" otherwise; the kind "M" asks for materials.
  r.add(function("TAVRO.VERIFICA_BLOQUEIO", {"P_CODIGO", "P_TIPO"}, sqlengine::Type::Text, [](CallContext& ctx) {
    if (ctx.args.at(1).isNull() || ctx.args.at(1).asText() != "M") return Value::text("L");
    sqlengine::Binds b;
    b.set("CODIGO", ctx.args.at(0));
    auto cur = ctx.connection.query(
        "select nvl(max(bloqueado), 0) from tavro_mat.material where codigo_material = :codigo", b);
    return Value::text(cur->next() && cur->value(0).asDouble() == 1 ? "B" : "L");
  }));
}

}  // namespace suite::database
