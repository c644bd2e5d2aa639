/*
 * Supplies the engine with replacements for three stored programs of the accounting packages. Two
 * of them share one flag in the session's package state, set when an inconsistency is recorded and
 * erased when it is cleared, so it lives per session and never reaches a table. The third answers
 * from the chart of accounts with a count query.
 */
#include "suite/database/AccountingPrograms.h"

#include "platform/sqlengine/Engine.h"

namespace suite::database {

namespace {
constexpr const char* kPending = "TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.PENDENTE";

// Adapts a body that returns nothing to the engine's value-returning one by answering null.
sqlengine::Program noArgProcedure(const char* name, std::function<void(sqlengine::CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  p.kind = sqlengine::Program::Kind::Procedure;
  p.body = [body = std::move(body)](sqlengine::CallContext& ctx) {
    body(ctx);
    return sqlengine::Value::null();
  };
  return p;
}

// 1 when some account of the chart hangs from the given one (it is not a leaf), else 0.
sqlengine::Program hasChildren() {
  sqlengine::Program p;
  p.name = "TAVRO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS";
  p.params = {sqlengine::Param{"P_CODIGO_CONTA_CONTABIL", true, false, std::nullopt}};
  p.kind = sqlengine::Program::Kind::Function;
  p.body = [](sqlengine::CallContext& ctx) {
    const sqlengine::Value& conta = ctx.args.at(0);
    // A null account has no children, so it answers 0 without a query.
    if (conta.isNull()) return sqlengine::Value::integer(0);
    sqlengine::Binds b;
    b.set("CONTA", sqlengine::Value::number(conta.asDouble()));
    auto cur = ctx.connection.query(
        "select count(*) from tavro_fis.conta_contabil where codigo_conta_contabil_pai = :conta", b);
    // The count becomes a plain 0 or 1: three child accounts still give 1.
    return sqlengine::Value::integer(cur->next() && cur->value(0).asInt() > 0 ? 1 : 0);
  };
  return p;
}
}  // namespace

void registerAccountingPrograms(sqlengine::Registry& registry) {
  registry.add(noArgProcedure("TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", [](sqlengine::CallContext& ctx) {
    ctx.session.packageState[kPending] = sqlengine::Value::integer(1);
  }));
  registry.add(noArgProcedure("TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
                         [](sqlengine::CallContext& ctx) { ctx.session.packageState.erase(kPending); }));
  registry.add(hasChildren());
}

}  // namespace suite::database
