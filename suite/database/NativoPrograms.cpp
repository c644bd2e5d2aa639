/*
 * Answers whether a date falls on or after the start date kept in the configuration table, under
 * two program names that share one body.
 */
#include "suite/database/NativoPrograms.h"

#include "platform/sqlengine/Engine.h"

namespace suite::database {

namespace {

using sqlengine::CallContext;
using sqlengine::Param;
using sqlengine::Value;

// 1 from the reform's start date of the installation on; 0 before it or without one.
Value reformaAtiva(CallContext& ctx) {
  if (ctx.args.at(0).isNull()) return Value::number(0);
  auto cur = ctx.connection.query("select to_date(inicio_reforma_tributaria, 'dd/mm/yyyy') from tavro.config_tavro "
                                  "where inicio_reforma_tributaria is not null");
  // A missing start date gives 0, as a null argument does, so the result is never null.
  if (!cur->next() || cur->value(0).isNull()) return Value::number(0);
  // The start day itself counts: with a start of 10/03/2030, 09/03/2030 gives 0 and 10/03/2030
  // gives 1.
  return Value::number(ctx.args.at(0).asDouble() >= cur->value(0).asDouble() ? 1 : 0);
}

}  // namespace

void registerNativoPrograms(sqlengine::Registry& r) {
  sqlengine::Program ativa;
  ativa.name = "TAVRO_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA";
  ativa.params.push_back(Param{"P_DATA", true, false, std::nullopt});
  ativa.kind = sqlengine::Program::Kind::Function;
  ativa.returns = sqlengine::Type::Number;
  ativa.body = reformaAtiva;
  // The CT-e's reads the same start date.
  sqlengine::Program cte = ativa;
  cte.name = "TAVRO_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA_CTE";
  // The copy above has to come before this move, which gives ativa's contents away.
  r.add(std::move(ativa));
  r.add(std::move(cte));
}

}  // namespace suite::database
