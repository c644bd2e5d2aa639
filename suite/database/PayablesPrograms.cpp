/*
 * Works out what a payable title is worth, what has been paid and what is still open on a given
 * day, and also gives index rates and a title's description. The value programs settle the day
 * first or pass it on as a whole day number, read the title's row into one struct and do the
 * arithmetic on that, while payments are summed by the database. The open value is the updated
 * value less the payments of the same day. Everything here only reads, through the caller's
 * connection.
 */
#include "suite/database/PayablesPrograms.h"

#include <cmath>
#include <ctime>

#include "platform/sqlengine/Engine.h"
#include "suite/database/ProgramBuilders_p.h"

namespace suite::database {

namespace {
using sqlengine::CallContext;
using sqlengine::Param;
using sqlengine::Program;
using sqlengine::Value;

using builders::function;
using builders::in;
using builders::optionalIn;

// Halves go away from zero: 2.125 becomes 2.13 and -2.125 becomes -2.13.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// The day asked for, or today's date on the server when the argument is empty.
double dayOf(CallContext& ctx, std::size_t arg) {
  // The size check allows calls that leave the argument out. The floor drops the time of day, so
  // 45000.75 becomes day 45000.
  if (arg < ctx.args.size() && !ctx.args[arg].isNull()) return std::floor(ctx.args[arg].asDouble());
  auto cur = ctx.connection.query("select trunc(sysdate) from dual");
  cur->next();
  return cur->value(0).asDouble();
}

// The rate of an index on a day: the latest quotation up to that day; the national
// currency is worth 1; an index never quoted is worth 0.
double rate(CallContext& ctx, const Value& index, double day) {
  if (index.isNull()) return 0;
  sqlengine::Binds b;
  b.set("INDICE", Value::number(index.asDouble()));
  // Tested before the quotations, so the national currency needs none. Without a configured one,
  // index 1 is taken as national.
  auto national = ctx.connection.query("select nvl(max(moeda_nacional), 1) from tavro.config_tavro");
  if (national->next() && national->value(0).asDouble() == index.asDouble()) return 1;
  b.set("DIA", Value::date(day));
  // With quotations on days 10 and 20, day 15 takes the one of day 10, and day 9 finds no row and
  // gives 0.
  auto cur = ctx.connection.query(
      "select valor from tavro_fin.cotacao_indice where codigo_indice = :indice "
      "   and data = (select max(data) from tavro_fin.cotacao_indice where codigo_indice = :indice and data <= :dia)",
      b);
  return cur->next() ? cur->value(0).asDouble() : 0;
}

// Terms of one title as read from its row. When found is false the other fields hold only their
// defaults. A due of 0 means no due date and a discountUntil of -1 no discount limit. The fine and
// the late charge each have an amount and a percentage, and both parts add up.
struct TitleTerms {
  bool found = false;
  double value = 0, fine = 0, finePct = 0, lateDaily = 0, latePct = 0, discount = 0, abatement = 0, expenses = 0;
  double due = 0, discountUntil = -1;
  bool settled = false;
  std::string discountKind;
};

TitleTerms readTitle(CallContext& ctx, const Value& key) {
  TitleTerms t;
  if (key.isNull()) return t;
  sqlengine::Binds b;
  b.set("CHAVE", Value::number(key.asDouble()));
  auto cur = ctx.connection.query(
      "select nvl(valor,0), nvl(multa,0), nvl(juros_multa,0), nvl(mora_diaria,0), nvl(juros_mora,0), nvl(desconto,0), "
      "       nvl(abatimento,0), nvl(despesas,0), data_vencimento, data_desconto, data_baixa, tipo_desconto "
      "  from tavro_fin.titulo_pagar where sequencial_titulo_pagar = :chave",
      b);
  if (!cur->next()) return t;
  t.found = true;
  t.value = cur->value(0).asDouble();
  t.fine = cur->value(1).asDouble();
  t.finePct = cur->value(2).asDouble();
  t.lateDaily = cur->value(3).asDouble();
  t.latePct = cur->value(4).asDouble();
  t.discount = cur->value(5).asDouble();
  t.abatement = cur->value(6).asDouble();
  t.expenses = cur->value(7).asDouble();
  // Whole days, as dayOf gives them, so a time stored with the date cannot shift the comparisons.
  t.due = cur->value(8).isNull() ? 0 : std::floor(cur->value(8).asDouble());
  t.discountUntil = cur->value(9).isNull() ? -1 : std::floor(cur->value(9).asDouble());
  t.settled = !cur->value(10).isNull();
  t.discountKind = cur->value(11).asText();
  return t;
}

// Value plus expenses, plus fine and daily late charge once the due date has passed, less
// the abatement and, up to its limit date, the discount.
double updatedValue(const TitleTerms& t, double day) {
  double v = t.value + t.expenses - t.abatement;
  // Nothing is charged on the due date itself. The monthly late percentage is spread over 30 days:
  // a value of 1000 with a fine of 10 plus 2% and 3% a month, 10 days late, gives 1000 + 30 + 10 *
  // 1 = 1040.
  if (t.due > 0 && day > t.due) {
    const double days = day - t.due;
    v += t.fine + t.value * t.finePct / 100.0;
    v += days * (t.lateDaily + t.value * t.latePct / 100.0 / 30.0);
  }
  // The limit day still earns the discount, and without a limit date there is none. Kind "V" takes
  // the discount as an amount, any other as a percentage of the bare value: 5 on 1000 takes off 5
  // or 50.
  if (t.discount != 0 && t.discountUntil >= 0 && day <= t.discountUntil)
    v -= t.discountKind == "V" ? t.discount : t.value * t.discount / 100.0;
  return round2(v);
}

double paidValue(CallContext& ctx, const Value& key, double day) {
  sqlengine::Binds b;
  b.set("CHAVE", Value::number(key.asDouble()));
  // Stretches the day to its last second, so payments stored with a time of day still count on
  // that day.
  b.set("DIA", Value::date(day + 0.99999));
  auto cur = ctx.connection.query(
      "select nvl(sum(valor_pago),0) from tavro_fin.pagamento_titulo "
      " where sequencial_titulo_pagar = :chave and (data_pagamento is null or data_pagamento <= :dia)",
      b);
  return cur->next() ? round2(cur->value(0).asDouble()) : 0;
}

// The same, of the payments made in `currency` (a payment without one is in the national
// currency), so amounts of different currencies are never added.
double paidValueIn(CallContext& ctx, const Value& key, double day, const Value& currency) {
  sqlengine::Binds b;
  b.set("CHAVE", Value::number(key.asDouble()));
  b.set("DIA", Value::date(day + 0.99999));
  // The currency must not be null here; the caller checks that. With 1 as national, payments of
  // 100 without a currency and 50 in currency 2 give 100 for 1 and 50 for 2.
  b.set("MOEDA", Value::number(currency.asDouble()));
  auto cur = ctx.connection.query(
      "select nvl(sum(p.valor_pago),0) from tavro_fin.pagamento_titulo p "
      " where p.sequencial_titulo_pagar = :chave and (p.data_pagamento is null or p.data_pagamento <= :dia)"
      "   and nvl(p.moeda_pagamento, (select nvl(max(moeda_nacional), 1) from tavro.config_tavro)) = :moeda",
      b);
  return cur->next() ? round2(cur->value(0).asDouble()) : 0;
}
}  // namespace

void registerPayablesPrograms(sqlengine::Registry& r) {
  r.add(function("TAVRO_FIN.VALOR_INDICE", {in("P_CODIGO_INDICE"), optionalIn("P_DATA")}, [](CallContext& ctx) {
    return Value::number(rate(ctx, ctx.args.at(0), dayOf(ctx, 1)));
  }));
  r.add(function("TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO", {in("P_CHAVE"), optionalIn("P_DATA")},
                 [](CallContext& ctx) {
                   const TitleTerms t = readTitle(ctx, ctx.args.at(0));
                   return t.found ? Value::number(updatedValue(t, dayOf(ctx, 1))) : Value::null();
                 }));
  // The payments in the currency the optional third argument names; without it, every payment.
  r.add(function("TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO", {in("P_CHAVE"), optionalIn("P_DATA"), optionalIn("P_MOEDA")},
                 [](CallContext& ctx) {
                   // Only a null key gives null. The title itself is not looked up, so a key
                   // without payments gives 0.
                   if (ctx.args.at(0).isNull()) return Value::null();
                   if (ctx.args.size() > 2 && !ctx.args[2].isNull())
                     return Value::number(paidValueIn(ctx, ctx.args.at(0), dayOf(ctx, 1), ctx.args[2]));
                   return Value::number(paidValue(ctx, ctx.args.at(0), dayOf(ctx, 1)));
                 }));
  // One function for both callers: the day defaults to today.
  r.add(function("TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO", {in("P_CHAVE"), optionalIn("P_DATA")},
                 [](CallContext& ctx) {
                   const TitleTerms t = readTitle(ctx, ctx.args.at(0));
                   if (!t.found) return Value::null();
                   // A settlement date closes the title whatever was paid and whichever day is
                   // asked for.
                   if (t.settled) return Value::number(0);
                   // Resolved once, so the value and the payments are taken on the same day.
                   const double day = dayOf(ctx, 1);
                   // Rounded again because subtracting two rounded doubles can leave a tiny
                   // residue. An overpaid title shows 0: 1040 less 1100 is not reported as -60.
                   return Value::number(std::max(0.0, round2(updatedValue(t, day) - paidValue(ctx, ctx.args.at(0), day))));
                 }));
  // What was paid of the title up to the day (today by default), in bank payments.
  r.add(function("TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO", {in("P_CHAVE"), optionalIn("P_DATA")}, [](CallContext& ctx) {
    if (ctx.args.at(0).isNull()) return Value::null();
    return Value::number(paidValue(ctx, ctx.args.at(0), dayOf(ctx, 1)));
  }));
  // "<species> <number> - <supplier>" of a title.
  r.add(function("TAVRO_FIN.DESCRICAO_TITULO", {in("P_CHAVE")}, [](CallContext& ctx) {
    if (ctx.args.at(0).isNull()) return Value::null();
    sqlengine::Binds b;
    b.set("CHAVE", Value::number(ctx.args.at(0).asDouble()));
    // Left joins keep a title that lacks a species or a supplier.
    auto cur = ctx.connection.query(
        "select nvl(e.codigo_especie, ''), t.numero_titulo, nvl(f.razao_social, '') "
        "  from tavro_fin.titulo_pagar t "
        "  left join tavro_fin.especie_titulo e on e.sequencial_especie_titulo = t.sequencial_especie_titulo "
        "  left join tavro_mat.fornecedor f on f.codigo_fornecedor = t.codigo_fornecedor "
        " where t.sequencial_titulo_pagar = :chave",
        b);
    if (!cur->next()) return Value::null();
    // Separators are added only beside a part that exists: species DP and number 123 without a
    // supplier give "DP 123".
    std::string d = cur->value(0).asText();
    if (!d.empty()) d += ' ';
    d += cur->value(1).asText();
    const std::string supplier = cur->value(2).asText();
    if (!supplier.empty()) d += " - " + supplier;
    return Value::text(d);
  }));
  registerReceiptPrograms(r);
}

}  // namespace suite::database
