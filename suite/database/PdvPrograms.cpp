// The point of sale's stand-ins of TAVRO_PDV: the coupon's amounts and dates in the form the
// NFC-e layout writes them, the digits of a text and the payment indicator of a coupon.
#include <cmath>
#include <cstdio>

#include "platform/sqlengine/Engine.h"
#include "suite/database/ProgramBuilders_p.h"

namespace suite::database {

namespace {

using sqlengine::CallContext;
using sqlengine::Value;
using namespace builders;

// The amount with `decimais` decimals and a point, halves away from zero; Null stays Null.
Value formatValor(CallContext& ctx) {
  const Value& v = ctx.args.at(0);
  if (v.isNull()) return Value::null();
  const int casas = ctx.args.at(1).isNull() ? 2 : int(ctx.args.at(1).asInt());
  const double escala = std::pow(10.0, casas);
  const double x = v.asDouble();
  // The amount as stored, rounded on its decimal digits (2.675 is 2.68).
  const double arredondado = std::round(std::abs(x) * escala + 1e-7) / escala;
  char texto[64];
  std::snprintf(texto, sizeof texto, "%s%.*f", x < 0 && arredondado != 0 ? "-" : "", casas, arredondado);
  return Value::text(texto);
}

// Days since 1899-12-30 as "YYYY-MM-DDTHH:MI:SS" followed by the offset of the company's state
// (Brasília's, -03:00, for a state without one).
Value formatDate(CallContext& ctx) {
  const Value& v = ctx.args.at(0);
  if (v.isNull()) return Value::null();
  std::string fuso = "-03:00";
  if (!ctx.args.at(1).isNull()) {
    sqlengine::Binds b;
    b.set("EMPRESA", Value::number(ctx.args.at(1).asDouble()));
    auto cur = ctx.connection.query(
        "select s.fuso_horario from tavro_fis.empresa e, tavro_mat.estado s "
        " where e.codigo_empresa = :empresa and s.uf = e.uf",
        b);
    if (cur->next() && !cur->value(0).isNull() && !cur->value(0).asText().empty()) fuso = cur->value(0).asText();
  }
  const double dias = v.asDouble();
  const long long segundosTotal = std::llround(dias * 86400.0);
  long long dia = segundosTotal / 86400;
  long long seg = segundosTotal % 86400;
  if (seg < 0) {
    seg += 86400;
    --dia;
  }
  // Civil date from days since 1899-12-30 (days since 1970-01-01 minus 25569).
  long long z = dia - 25569 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = (long long)yoe + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  char texto[64];
  std::snprintf(texto, sizeof texto, "%04lld-%02u-%02uT%02lld:%02lld:%02lld%s", y, m, d, seg / 3600, (seg / 60) % 60,
                seg % 60, fuso.c_str());
  return Value::text(texto);
}

Value soNumero(CallContext& ctx) {
  const Value& v = ctx.args.at(0);
  if (v.isNull()) return Value::null();
  std::string digits;
  for (char ch : v.asText())
    if (ch >= '0' && ch <= '9') digits += ch;
  return digits.empty() ? Value::null() : Value::text(digits);
}

// The layout's payment indicator of a coupon: 1 (on credit) when a payment is the store's
// credit (code 05), 2 (other) without payments, else 0 (cash).
Value formaPagamento(CallContext& ctx) {
  sqlengine::Binds b;
  b.set("CUPOM", Value::number(ctx.args.at(0).isNull() ? 0 : ctx.args.at(0).asDouble()));
  auto cur = ctx.connection.query(
      "select count(*), sum(case when f.codigo_forma_pgto_sefaz = '05' then 1 else 0 end) "
      "  from tavro_pdv.cupom_recebimento r, tavro_pdv.forma_pagamento f "
      " where r.id_cupom = :cupom and f.id_forma_pagamento = r.id_forma_pagamento",
      b);
  if (!cur->next() || cur->value(0).asInt() == 0) return Value::text("2");
  return Value::text(!cur->value(1).isNull() && cur->value(1).asInt() > 0 ? "1" : "0");
}

}  // namespace

void registerPdvPrograms(sqlengine::Registry& r) {
  auto valor = function("TAVRO_PDV.FORMAT_VALOR_NFCE", {in("P_VALOR"), optionalIn("P_DECIMAIS")}, formatValor);
  valor.returns = sqlengine::Type::Text;
  r.add(std::move(valor));
  auto data = function("TAVRO_PDV.FORMAT_DATE_NFCE", {in("P_DATA"), optionalIn("P_CODIGO_EMPRESA")}, formatDate);
  data.returns = sqlengine::Type::Text;
  r.add(std::move(data));
  auto numero = function("TAVRO_PDV.SO_NUMERO", {in("P_TEXTO")}, soNumero);
  numero.returns = sqlengine::Type::Text;
  r.add(std::move(numero));
  auto forma = function("TAVRO_PDV.RETORNA_FORMA_PGTO_NFCE", {in("P_ID_CUPOM")}, formaPagamento);
  forma.returns = sqlengine::Type::Text;
  r.add(std::move(forma));
}

}  // namespace suite::database
