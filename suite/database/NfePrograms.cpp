#include "suite/database/NfePrograms.h"

#include "platform/sqlengine/Engine.h"

namespace suite::database {

namespace {

using sqlengine::CallContext;
using sqlengine::Value;

sqlengine::Program function(const char* name, std::vector<const char*> params,
                            std::function<Value(CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  for (const char* n : params) p.params.push_back(sqlengine::Param{n, true, false, std::nullopt});
  p.kind = sqlengine::Program::Kind::Function;
  p.body = std::move(body);
  return p;
}

// The in-force date of a note for a model and environment; a note not registered is
// taken as not yet in force (31/12/2099), so no gated field goes out by accident.
Value dataVigencia(CallContext& ctx) {
  sqlengine::Binds b;
  b.set("NOTA", Value::text(ctx.args.at(0).asText()));
  b.set("MODELO", ctx.args.at(2).isNull() ? Value::text("55") : Value::text(ctx.args.at(2).asText()));
  b.set("VERSAO", Value::number(ctx.args.at(3).isNull() ? 0 : ctx.args.at(3).asDouble()));
  b.set("AMBIENTE", Value::text(ctx.args.at(4).isNull() ? "P" : ctx.args.at(4).asText().substr(0, 1)));
  auto cur = ctx.connection.query(
      "select min(data_vigencia) from tavro_nfe.nota_tecnica_vigencia where codigo_nota = :nota "
      "and versao = :versao and upper(ambiente) = upper(:ambiente) and (modelo is null or modelo = :modelo)",
      b);
  if (cur->next() && !cur->value(0).isNull()) return cur->value(0);
  return Value::date(73050.0);  // 31/12/2099
}

}  // namespace

bool gtinValido(const std::string& gtin) {
  const std::size_t n = gtin.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) return false;
  int soma = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (gtin[i] < '0' || gtin[i] > '9') return false;
    if (i + 1 == n) break;
    const int d = gtin[i] - '0';
    // Weights 3,1,3,1... from the digit next to the check digit.
    soma += ((n - 1 - i) % 2 == 1) ? 3 * d : d;
  }
  return (10 - soma % 10) % 10 == gtin[n - 1] - '0';
}

void registerNfePrograms(sqlengine::Registry& r) {
  // The modulo-11 check digit of the first 43 digits of an access key (weights 2 to 9 from
  // the right; a remainder of 0 or 1 gives 0).
  r.add(function("TAVRO_FIS.DIGITO_CHAVE_ACESSO", {"P_CHAVE"}, [](CallContext& ctx) {
    const Value& v = ctx.args.at(0);
    if (v.isNull()) return Value::null();
    const std::string k = v.asText();
    int soma = 0, peso = 2;
    for (auto it = k.rbegin(); it != k.rend(); ++it) {
      if (*it < '0' || *it > '9') return Value::null();
      soma += (*it - '0') * peso;
      peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return Value::text(std::to_string(resto < 2 ? 0 : 11 - resto));
  }));
  auto vigencia = function("TAVRO_PDV.DATAVIGENCIANOTATECNICA",
                           {"CODTECNICO", "EMPRESA", "MODELO_DOCUMENTO", "VERSAO", "AMBIENTE"}, dataVigencia);
  vigencia.returns = sqlengine::Type::Date;
  r.add(std::move(vigencia));
  r.add(function("TAVRO.VALIDA_GTIN", {"P_GTIN"}, [](CallContext& ctx) {
    return Value::text(!ctx.args.at(0).isNull() && gtinValido(ctx.args.at(0).asText()) ? "S" : "N");
  }));
}

}  // namespace suite::database
