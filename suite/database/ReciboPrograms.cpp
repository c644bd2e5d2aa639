// Stand-ins of the programs the payment receipts call: the net value of a title and the
// texts that join a payee's selected titles (IN-list key 0).
#include "platform/sqlengine/Engine.h"
#include "suite/database/ProgramBuilders_p.h"
#include "suite/database/PayablesPrograms.h"

namespace suite::database {

namespace {

using sqlengine::CallContext;
using sqlengine::Param;
using sqlengine::Program;
using sqlengine::Value;

using builders::function;
using builders::in;
using builders::optionalIn;

// `expression` of each selected title of the payee, in the order of the numbers, joined by
// `separator`. With a date, the titles paid that day, unless none of them was.
Value Concatena(CallContext& ctx, const std::string& expression, const std::string& separator) {
  if (ctx.args.at(0).isNull()) return Value::null();
  sqlengine::Binds b;
  b.set("PAYEE", Value::number(ctx.args.at(0).asDouble()));
  b.set("DIA", ctx.args.size() > 1 ? ctx.args.at(1) : Value::null());
  auto cur = ctx.connection.query(
      "select " + expression + ", case when :dia is not null and exists (select 1 from tavro_fin.pagamento_titulo p "
      "        where p.sequencial_titulo_pagar = t.sequencial_titulo_pagar and trunc(p.data_pagamento) = trunc(:dia)) "
      "       then 1 else 0 end "
      "  from tavro_fin.titulo_pagar t "
      " where t.sequencial_titulo_pagar in (select c.numero from tavro.clausula_in c where c.chave = 0) "
      "   and nvl(t.codigo_cliente, t.codigo_fornecedor) = :payee "
      " order by t.numero_titulo, t.sequencial_titulo_pagar",
      b);
  std::vector<std::string> all, paid;
  while (cur->next()) {
    if (cur->value(0).isNull()) continue;
    all.push_back(cur->value(0).asText());
    if (cur->value(1).asInt() == 1) paid.push_back(all.back());
  }
  const std::vector<std::string>& chosen = paid.empty() ? all : paid;
  if (chosen.empty()) return Value::null();
  std::string out;
  for (const std::string& s : chosen) out += (out.empty() ? "" : separator) + s;
  return Value::text(out.substr(0, 4000));
}

}  // namespace

void registerReceiptPrograms(sqlengine::Registry& r) {
  const struct {
    const char* name;
    const char* expression;
    const char* separator;
  } kJoins[] = {{"TAVRO_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO", "t.numero_titulo", ", "},
                {"TAVRO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO", "to_char(t.data_emissao, 'DD/MM/YYYY')", ", "},
                {"TAVRO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO", "to_char(t.data_vencimento, 'DD/MM/YYYY')", ", "},
                {"TAVRO_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO", "substr(t.observacao, 1, 255)", "; "}};
  for (const auto& j : kJoins) {
    const std::string expression = j.expression, separator = j.separator;
    r.add(function(j.name, {in("P_CODIGO_FORNECEDOR"), optionalIn("P_DATA")},
                   [expression, separator](CallContext& ctx) { return Concatena(ctx, expression, separator); }));
  }
  // What settles the title: its updated value on the settlement day, or today while open.
  r.add(function("TAVRO_FIN.VALOR_LIQUIDO_PAGAR", {in("P_CHAVE")}, [](CallContext& ctx) {
    if (ctx.args.at(0).isNull()) return Value::null();
    sqlengine::Binds b;
    b.set("CHAVE", Value::number(ctx.args.at(0).asDouble()));
    auto cur = ctx.connection.query(
        "select tavro_fin.pkg_titulo_pagar.valor_atualizado(t.sequencial_titulo_pagar, nvl(trunc(t.data_baixa), trunc(sysdate))) "
        "  from tavro_fin.titulo_pagar t where t.sequencial_titulo_pagar = :chave",
        b);
    return cur->next() ? cur->value(0) : Value::null();
  }));
}

}  // namespace suite::database
