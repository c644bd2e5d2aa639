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
  if (!cur->next() || cur->value(0).isNull()) return Value::number(0);
  return Value::number(ctx.args.at(0).asDouble() >= cur->value(0).asDouble() ? 1 : 0);
}

// An NF-e whose carrier is named must name one that exists, with a tax id.
Value regraTransportadora(CallContext& ctx) {
  sqlengine::Binds b;
  b.set("ID", ctx.args.at(0));
  auto cur = ctx.connection.query(
      "select n.sequencial_transportadora, t.sequencial_transportadora, t.cgc from tavro_nfe.nota_fiscal n, "
      "tavro_ven.transportadora t where t.sequencial_transportadora (+) = n.sequencial_transportadora "
      "and n.id_nota_fiscal = :id",
      b);
  if (!cur->next()) throw sqlengine::Error(20301, "Nota fiscal não encontrada para validar a transportadora.");
  if (cur->value(0).isNull()) return Value::null();
  if (cur->value(1).isNull())
    throw sqlengine::Error(20302, "Transportadora " + cur->value(0).asText() + " da nota fiscal não está cadastrada.");
  if (cur->value(2).isNull() || cur->value(2).asText().empty())
    throw sqlengine::Error(20303, "Transportadora " + cur->value(0).asText() + " sem CNPJ/CPF cadastrado.");
  return Value::null();
}

}  // namespace

void registerNativoPrograms(sqlengine::Registry& r) {
  sqlengine::Program ativa;
  ativa.name = "TAVRO_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA";
  ativa.params.push_back(Param{"P_DATA", true, false, std::nullopt});
  ativa.kind = sqlengine::Program::Kind::Function;
  ativa.returns = sqlengine::Type::Number;
  ativa.body = reformaAtiva;
  r.add(std::move(ativa));

  sqlengine::Program regra;
  regra.name = "TAVRO_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA";
  regra.params.push_back(Param{"P_ID_NOTA_FISCAL", true, false, std::nullopt});
  regra.kind = sqlengine::Program::Kind::Procedure;
  regra.body = regraTransportadora;
  r.add(std::move(regra));
}

}  // namespace suite::database
