#include "suite/database/TaxPrograms.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"

namespace suite::database {

namespace {

using sqlengine::CallContext;
using sqlengine::Param;
using sqlengine::Value;

sqlengine::Program function(const char* name, std::vector<const char*> params,
                            std::function<Value(CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  for (const char* n : params) p.params.push_back(Param{n, true, false, std::nullopt});
  p.kind = sqlengine::Program::Kind::Function;
  p.body = std::move(body);
  p.returns = sqlengine::Type::Number;
  return p;
}

double num(const Value& v) { return v.isNull() ? 0 : v.asDouble(); }

// The double-base form divides by what the internal rate leaves of the price.
void checkInternalRate(double internal) {
  if (internal >= 100)
    throw sqlengine::Error(20101, "Alíquota interna de ICMS deve ser menor que 100% para o cálculo do DIFAL.");
}

// p_forma, p_valor_mercadoria, p_diferencial, p_aliquota_origem, p_aliquota_interna, p_libera_base, p_base
Value difalBase(CallContext& ctx) {
  const auto& a = ctx.args;
  if (num(a.at(5)) == 1) return Value::number(num(a.at(6)));  // the base the user typed is kept
  const double goods = num(a.at(1));
  if (a.at(0).isNull() || a.at(0).asText() != "D") return Value::number(goods);
  const double internal = num(a.at(4));
  checkInternalRate(internal);
  return Value::number((goods - goods * num(a.at(3)) / 100) / (1 - internal / 100));
}

// p_forma, p_valor_mercadoria, p_base, p_diferencial, p_aliquota_interna, p_aliquota_origem
Value difalValue(CallContext& ctx) {
  const auto& a = ctx.args;
  const double base = num(a.at(2));
  if (a.at(0).isNull() || a.at(0).asText() != "D") return Value::number(base * num(a.at(3)) / 100);
  const double internal = num(a.at(4));
  checkInternalRate(internal);
  return Value::number(base * internal / 100 - num(a.at(1)) * num(a.at(5)) / 100);
}

// 1 when the product's ANP code is one of the monophasic fuels.
Value monophasicProduct(CallContext& ctx) {
  sqlengine::Binds b;
  b.set("PRODUTO", Value::number(num(ctx.args.at(0))));
  auto cur = ctx.connection.query(
      "select count(*) from tavro_ven.produto p inner join tavro_fis.combustiveis_trib_monofasic c "
      "on (c.codigo_produto_anp = p.codigo_produto_anp) where p.sequencial_produto = :produto",
      b);
  return Value::integer(cur->next() && cur->value(0).asDouble() > 0 ? 1 : 0);
}

}  // namespace

void registerTaxPrograms(sqlengine::Registry& r) {
  r.add(function("TAVRO_MAT.PKG_ITEM_ENTRADA.CALCULA_BASE_DIF_ALIQUOTA",
                 {"P_FORMA_CALCULO_DIFAL", "P_VALOR_MERCADORIA", "P_DIFERENCIAL_ALIQUOTA", "P_ALIQUOTA_ESTADO_ORIGEM",
                  "P_ALIQUOTA_ICMS_INTERNO", "P_LIBERA_BASE_DIF_ALIQUOTA", "P_BASE_DIFERENCIAL_ALIQUOTA"},
                 difalBase));
  r.add(function("TAVRO_MAT.PKG_ITEM_ENTRADA.CALCULA_VALOR_DIF_ALIQUOTA",
                 {"P_FORMA_CALCULO_DIFAL", "P_VALOR_MERCADORIA", "P_BASE_DIFERENCIAL_ALIQUOTA", "P_DIFERENCIAL_ALIQUOTA",
                  "P_ALIQUOTA_ICMS_INTERNO", "P_ALIQUOTA_ESTADO_ORIGEM"},
                 difalValue));
  r.add(function("TAVRO_VEN.PKG_PRODUTO_ORIGEM_COMBUSTIVEL.PRODUTO_TRIBUTACAO_MONOFASICA",
                 {"P_SEQUENCIAL_PRODUTO", "P_TIPO"}, monophasicProduct));
}

}  // namespace suite::database
