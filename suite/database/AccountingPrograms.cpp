#include "suite/database/AccountingPrograms.h"

#include "platform/sqlengine/Engine.h"

namespace suite::database {

namespace {

constexpr const char* kPending = "TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.PENDENTE";

sqlengine::Program procedure(const char* name, std::function<void(sqlengine::CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  p.kind = sqlengine::Program::Kind::Procedure;
  p.body = [body = std::move(body)](sqlengine::CallContext& ctx) {
    body(ctx);
    return sqlengine::Value::null();
  };
  return p;
}

}  // namespace

void registerAccountingPrograms(sqlengine::Registry& registry) {
  registry.add(procedure("TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", [](sqlengine::CallContext& ctx) {
    ctx.session.packageState[kPending] = sqlengine::Value::integer(1);
  }));
  registry.add(procedure("TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
                         [](sqlengine::CallContext& ctx) { ctx.session.packageState.erase(kPending); }));
}

}  // namespace suite::database
