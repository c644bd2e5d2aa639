/*
 * Calculates item taxes in C++ and puts the calculations in the engine's registry under the
 * package names SQL calls them by. A call arrives as a CallContext whose arguments are read by
 * position, so the parameter lists given at registration and the indexes in the bodies must agree.
 * The DIFAL functions work from their arguments alone, while the fuel check and the reform
 * programs also query the caller's connection. The reform calculation picks a classification, then
 * rates, then a base, and derives three taxes from them into a single row. Rule violations leave
 * as engine errors with their own numbers and a Portuguese message.
 */
#include "suite/database/TaxPrograms.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"
#include "suite/database/ProgramBuilders_p.h"

namespace suite::database {

namespace {
using sqlengine::CallContext;
using sqlengine::Param;
using sqlengine::Value;

// Wraps a body as a function returning a number. The order of params is the order in which the
// body finds its arguments, so a name moved here must be moved in the body's indexes too.
sqlengine::Program numberFunction(const char* name, std::vector<const char*> params,
                            std::function<Value(CallContext&)> body) {
  sqlengine::Program p;
  p.name = name;
  for (const char* n : params) p.params.push_back(Param{n, true, false, std::nullopt});
  p.kind = sqlengine::Program::Kind::Function;
  p.body = std::move(body);
  p.returns = sqlengine::Type::Number;
  return p;
}

using builders::numberOrZero;

// A base or value of money as the item keeps it: in cents, halves away from zero.
using builders::roundCents;

// The double-base form divides by what the internal rate leaves of the price.
void checkInternalRate(double internal) {
  // At exactly 100 the divisor 1 - internal / 100 would be zero, and above it the base would turn
  // negative. Both DIFAL functions call this, so that base and value refuse the same rates.
  if (internal >= 100)
    throw sqlengine::Error(20101, "Alíquota interna de ICMS deve ser menor que 100% para o cálculo do DIFAL.");
}

// p_forma, p_valor_mercadoria, p_diferencial, p_aliquota_origem, p_aliquota_interna, p_libera_base, p_base
Value difalBase(CallContext& ctx) {
  const auto& a = ctx.args;
  // This comes before the look at the form, so a typed base wins in either form, and it is
  // returned as typed, without rounding.
  if (numberOrZero(a.at(5)) == 1) return Value::number(numberOrZero(a.at(6)));  // the base the user typed is kept
  const double goods = numberOrZero(a.at(1));
  // Null is tested before the text is read. In any form but "D" the base is simply the goods
  // value, and the internal rate is not checked because nothing is divided by it.
  if (a.at(0).isNull() || a.at(0).asText() != "D") return Value::number(goods);
  const double internal = numberOrZero(a.at(4));
  checkInternalRate(internal);
  // The origin tax is taken out of the price and the internal tax is put inside it. With goods
  // 1000, origin 12 and internal 18: (1000 - 120) / 0.82 = 1073.17.
  return Value::number(roundCents((goods - goods * numberOrZero(a.at(3)) / 100) / (1 - internal / 100)));
}

// p_forma, p_valor_mercadoria, p_base, p_diferencial, p_aliquota_interna, p_aliquota_origem
Value difalValue(CallContext& ctx) {
  // The arguments stand in another order than in difalBase: here index 2 is the base, 3 the
  // differential and 5 the origin rate.
  const auto& a = ctx.args;
  const double base = numberOrZero(a.at(2));
  // The single-base form applies the differential straight to the base: 1000 at 6 gives 60.00.
  if (a.at(0).isNull() || a.at(0).asText() != "D") return Value::number(roundCents(base * numberOrZero(a.at(3)) / 100));
  const double internal = numberOrZero(a.at(4));
  checkInternalRate(internal);
  // The origin tax is taken on the goods value, not on the enlarged base. Continuing the example
  // of difalBase, 1073.17 * 18% - 1000 * 12% = 193.17 - 120 = 73.17.
  return Value::number(roundCents(base * internal / 100 - numberOrZero(a.at(1)) * numberOrZero(a.at(5)) / 100));
}

// 1 when the product's ANP code is one of the monophasic fuels.
Value monophasicProduct(CallContext& ctx) {
  // A null product is looked up as 0. A product without an ANP code never satisfies the join,
  // since null equals nothing in SQL, so it counts as not monophasic.
  sqlengine::Binds b;
  b.set("PRODUTO", Value::number(numberOrZero(ctx.args.at(0))));
  auto cur = ctx.connection.query(
      "select count(*) from tavro_ven.produto p inner join tavro_fis.combustiveis_trib_monofasic c "
      "on (c.codigo_produto_anp = p.codigo_produto_anp) where p.sequencial_produto = :produto",
      b);
  // The count is reduced to 1 or 0, so several matching rows in the fuel table still answer 1.
  return Value::integer(cur->next() && cur->value(0).asDouble() > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- consumption-tax reform

// A rate as the item's NUMBER columns keep it: four places, halves away from zero.
double rate4(double v) { return std::round(v * 10000 + (v >= 0 ? 1e-9 : -1e-9)) / 10000; }

// Turns null into an empty string, so that callers can test for a missing argument with empty()
// and never ask a null for its text.
std::string text(const Value& v) { return v.isNull() ? std::string() : v.asText(); }

// The reform's start, kept as "dd/mm/yyyy" text; nullopt when unset or no date.
std::optional<double> reformStart(sqlengine::Connection& db) {
  // The text is converted by the database, so the result is a day number that can be compared
  // directly with the issue date.
  auto cur = db.query("select to_date(inicio_reforma_tributaria, 'dd/mm/yyyy') from tavro.config_tavro "
                      "where inicio_reforma_tributaria is not null");
  if (!cur->next() || cur->value(0).isNull()) return std::nullopt;
  return cur->value(0).asDouble();
}

// The tax classification with its reductions and deferrals in percent. When found is false the
// other fields hold only their defaults, and reformTaxes fills them from its arguments.
struct Classification {
  std::string id, cst;
  double reductionIbs = 0, reductionCbs = 0, deferralIbs = 0, deferralCbs = 0;
  bool found = false;
};

// Looks a classification up by its id. An unknown id is not an error here: it returns with found
// false, and the caller decides whether to refuse it or to fall back to full taxation.
Classification classificationOf(sqlengine::Connection& db, const std::string& id) {
  Classification c;
  sqlengine::Binds b;
  b.set("ID", Value::text(id));
  auto cur = db.query(
      "select id_cclasstrib_ibs_cbs, cst_ibs_cbs, nvl(perc_reducao_ibs,0), nvl(perc_reducao_cbs,0), "
      "nvl(perc_diferimento_ibs,0), nvl(perc_diferimento_cbs,0) from tavro_fis.cclasstrib_ibs_cbs "
      "where id_cclasstrib_ibs_cbs = :id",
      b);
  if (!cur->next()) return c;
  c = {cur->value(0).asText(), cur->value(1).asText(), cur->value(2).asDouble(), cur->value(3).asDouble(),
       cur->value(4).asDouble(), cur->value(5).asDouble(), true};
  return c;
}

// Parameters of the calculation, in the order the callers pass them.
const char* const kReformParams[] = {
    "P_UF_DESTINO", "P_ID_CIDADE", "P_ID_CNAE", "P_ID_CLASSIFICACAO_FISCAL", "P_DATA_EMISSAO",
    "P_ID_CCLASSTRIB_IBS_CBS_DEV", "P_ID_ENTIDADE", "P_CALCULA_BASE_IBS_CBS", "P_BASE_CALCULO_IBS_CBS",
    "P_VALOR_TOTAL_PRODUTO", "P_VALOR_SERVICO", "P_VALOR_FRETE", "P_VALOR_SEGURO", "P_VALOR_OUTRAS_DESPESAS",
    "P_VALOR_IS", "P_VALOR_IMPOSTO_IMP", "P_VALOR_DESCONTO", "P_VALOR_PIS", "P_VALOR_COFINS", "P_VALOR_ICMS",
    "P_VALOR_ICMS_UF_DEST", "P_VALOR_FCP", "P_VALOR_FCP_UF_DEST", "P_VALOR_ICMS_MONO", "P_VALOR_ISSQN",
    "P_CALCULA_VALOR_IBS_UF", "P_VALOR_IBS_UF", "P_CALCULA_VALOR_IBS_MUN", "P_VALOR_IBS_MUN",
    "P_REALIZA_VALIDACOES", "P_MODELO_DOCUMENTO", "P_ALIQUOTA_IBS_UF", "P_ALIQUOTA_RED_IBS_UF",
    "P_PERC_DIFERIMENTO_IBS_UF", "P_ALIQUOTA_IBS_MUN", "P_ALIQUOTA_RED_IBS_MUN", "P_PERC_DIFERIMENTO_IBS_MUN",
    "P_ALIQUOTA_EFETIVA_IBS", "P_ALIQUOTA_CBS", "P_ALIQUOTA_RED_CBS", "P_PERC_DIFERIMENTO_CBS",
    "P_ALIQUOTA_EFETIVA_CBS",
};

// The result columns, in the order in which reformTaxes pushes its values. The row is built by
// position, so a column added or moved here needs the same change there.
const char* const kReformColumns[] = {
    "CST_IBS_CBS", "ID_CCLASSTRIB_IBS_CBS", "BASE_CALCULO_IBS_CBS", "ALIQUOTA_IBS_UF", "PERC_DIFERIMENTO_IBS_UF",
    "VALOR_DIFERIMENTO_IBS_UF", "VALOR_IBS_UF_DEVOLVIDO", "ALIQUOTA_REDUCAO_IBS_UF", "ALIQUOTA_EFETIVA_IBS_UF",
    "VALOR_IBS_UF", "ALIQUOTA_IBS_MUN", "PERC_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_IBS_MUN",
    "VALOR_IBS_MUN_DEVOLVIDO", "ALIQUOTA_REDUCAO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "VALOR_IBS_MUN", "VALOR_IBS",
    "ALIQUOTA_CBS", "PERC_DIFERIMENTO_CBS", "VALOR_DIFERIMENTO_CBS", "VALOR_CBS_DEVOLVIDO", "ALIQUOTA_REDUCAO_CBS",
    "ALIQUOTA_EFETIVA_CBS", "VALOR_CBS", "ALIQUOTA_IBS_UF_GOV", "VALOR_IBS_UF_GOV", "ALIQUOTA_IBS_MUN_GOV",
    "VALOR_IBS_MUN_GOV", "ALIQUOTA_CBS_GOV", "VALOR_CBS_GOV",
};

// Produces the table function's result: one row of IBS and CBS figures, or only the column
// headings when the reform does not apply to the issue date. The classification has to be settled
// before the taxes, because it supplies the reductions and deferrals.
sqlengine::Rows reformTaxes(CallContext& ctx) {
  auto& db = ctx.connection;
  std::map<std::string, Value> in;
  // Arguments are keyed by name, since over forty positions would be hard to follow. A name
  // missing from kReformParams would not fail on reading: the map's operator[] would quietly add a
  // default Value.
  for (std::size_t i = 0; i < std::size(kReformParams); ++i) in[kReformParams[i]] = ctx.args.at(i);
  auto n = [&](const char* name) { return numberOrZero(in[name]); };

  sqlengine::Rows out;
  for (const char* c : kReformColumns) {
    const bool isText = std::string(c) == "CST_IBS_CBS" || std::string(c) == "ID_CCLASSTRIB_IBS_CBS";
    out.columns.push_back(sqlengine::Column{c, isText ? "VARCHAR2" : "NUMBER", isText ? sqlengine::Type::Text : sqlengine::Type::Number});
  }
  // The time of day is cut off so that a document issued at any hour of the first day counts as
  // within the reform. A null date becomes 0.
  const double issued = in["P_DATA_EMISSAO"].isNull() ? 0 : std::floor(in["P_DATA_EMISSAO"].asDouble());
  const auto start = reformStart(db);
  // The columns are already in place, so the caller gets a well-formed empty result before the
  // start date or when none is set.
  if (!start || issued < *start) return out;

  // The classification: the returned document's when given, else the fiscal class's.
  std::string classId = text(in["P_ID_CCLASSTRIB_IBS_CBS_DEV"]);
  if (classId.size() < 2) classId.clear();  // the item editors send the return flag here
  std::string classCst;
  if (classId.empty()) {
    sqlengine::Binds b;
    b.set("ID", Value::text(text(in["P_ID_CLASSIFICACAO_FISCAL"])));
    auto cur = db.query("select id_cclasstrib_ibs_cbs, cst_ibs_cbs from tavro_fis.classificacao_fiscal "
                        "where id_classificacao_fiscal = :id", b);
    if (cur->next()) {
      classId = text(cur->value(0));
      classCst = text(cur->value(1));
    }
  }
  // A fiscal class that is unknown or has no classification leaves classId empty, which skips the
  // lookup and leads to the full-taxation case below.
  Classification c = classId.empty() ? Classification{} : classificationOf(db, classId);
  // Refusal happens only when the caller asks for validation. The CST is compared only if the id
  // came from the fiscal class, because classCst stays empty for a returned document. Without
  // validation an unknown id falls through to the defaults.
  if (numberOrZero(in["P_REALIZA_VALIDACOES"]) == 1 && !classId.empty() &&
      (!c.found || (!classCst.empty() && classCst != c.cst)))
    throw sqlengine::Error(20210, "A classificação tributária " + classId + " não pertence ao CST de IBS/CBS " +
                                      (classCst.empty() ? std::string("informado") : classCst) + ".");
  if (!c.found) {  // full taxation, with the reductions and deferrals given
    c.cst = "000";
    c.id = "000001";
    // One reduction and one deferral serve both shares of IBS, the state's and the city's; they
    // are taken from the state arguments.
    c.reductionIbs = n("P_ALIQUOTA_RED_IBS_UF");
    c.reductionCbs = n("P_ALIQUOTA_RED_CBS");
    c.deferralIbs = n("P_PERC_DIFERIMENTO_IBS_UF");
    c.deferralCbs = n("P_PERC_DIFERIMENTO_CBS");
  }

  // Rates: the most specific row of the period (city, then state, then the whole country).
  double rateUf = n("P_ALIQUOTA_IBS_UF"), rateMun = n("P_ALIQUOTA_IBS_MUN"), rateCbs = n("P_ALIQUOTA_CBS");
  {
    sqlengine::Binds b;
    b.set("DATA", Value::date(issued));
    b.set("UF", Value::text(text(in["P_UF_DESTINO"])));
    b.set("CIDADE", Value::text(text(in["P_ID_CIDADE"])));
    // The order decides, since only the first row is read: a city row beats a state row, which
    // beats a national one, and among equals the latest start wins. A null end date means the rate
    // is still in force.
    auto cur = db.query(
        "select aliquota_ibs_uf, aliquota_ibs_mun, aliquota_cbs from tavro_fis.aliquota_ibs_cbs "
        " where inicio_vigencia <= :data and (fim_vigencia is null or fim_vigencia >= :data) "
        "   and (uf is null or uf = :uf) and (id_cidade is null or to_char(id_cidade) = :cidade) "
        " order by case when id_cidade is not null then 0 when uf is not null then 1 else 2 end, inicio_vigencia desc",
        b);
    // A row found replaces all three rates together, with nulls read as 0. The rates given as
    // arguments survive only when no row matches.
    if (cur->next()) {
      rateUf = numberOrZero(cur->value(0));
      rateMun = numberOrZero(cur->value(1));
      rateCbs = numberOrZero(cur->value(2));
    }
  }

  double base = n("P_BASE_CALCULO_IBS_CBS");
  // The base given by the caller is kept unless this flag asks for a new one. Then charges are
  // added and the discount and other taxes removed: product 1000 + freight 50 - discount 30 - ICMS
  // 180 = 840.
  if (numberOrZero(in["P_CALCULA_BASE_IBS_CBS"]) == 1) {
    double plus = 0, minus = 0;
    for (const char* p : {"P_VALOR_TOTAL_PRODUTO", "P_VALOR_SERVICO", "P_VALOR_FRETE", "P_VALOR_SEGURO",
                          "P_VALOR_OUTRAS_DESPESAS", "P_VALOR_IS", "P_VALOR_IMPOSTO_IMP"})
      plus += n(p);
    for (const char* p : {"P_VALOR_DESCONTO", "P_VALOR_PIS", "P_VALOR_COFINS", "P_VALOR_ICMS", "P_VALOR_ICMS_UF_DEST",
                          "P_VALOR_FCP", "P_VALOR_FCP_UF_DEST", "P_VALOR_ICMS_MONO", "P_VALOR_ISSQN"})
      minus += n(p);
    base = roundCents(plus - minus);
  }

  struct Tax {
    double rate, reduction, effective, deferralPercent, deferral, value;
  };
  // Works out one tax on the shared base. Rates are filled in either way, but when the amount is
  // not asked for, the given value is passed through and the deferral stays 0. With base 1000,
  // rate 10, reduction 60 and deferral 50: effective rate 4, gross 40.00, deferred 20.00, value
  // 20.00.
  auto compute = [&](double rate, double reduction, double deferralPercent, bool asked, double given) {
    Tax t{rate4(rate), rate4(reduction), rate4(rate * (1 - reduction / 100)), rate4(deferralPercent), 0, given};
    if (asked) {
      // Gross and deferral are each rounded to cents before the subtraction, so value plus
      // deferral adds up to the gross shown.
      const double gross = roundCents(base * t.effective / 100);
      t.deferral = roundCents(gross * deferralPercent / 100);
      t.value = roundCents(gross - t.deferral);
    }
    return t;
  };
  const Tax uf = compute(rateUf, c.reductionIbs, c.deferralIbs, n("P_CALCULA_VALOR_IBS_UF") == 1, n("P_VALOR_IBS_UF"));
  const Tax mun =
      compute(rateMun, c.reductionIbs, c.deferralIbs, n("P_CALCULA_VALOR_IBS_MUN") == 1, n("P_VALOR_IBS_MUN"));
  // CBS has no flag of its own among the parameters, so it is calculated on each call.
  const Tax cbs = compute(rateCbs, c.reductionCbs, c.deferralCbs, true, 0);

  auto v = [](double d) { return Value::number(d); };
  const Value zero = v(0);
  // The values follow kReformColumns one for one. The returned amounts and the six _GOV columns
  // are filled with zero.
  out.rows.push_back({Value::text(c.cst), Value::text(c.id), v(base),
                      v(uf.rate), v(uf.deferralPercent), v(uf.deferral), zero, v(uf.reduction), v(uf.effective),
                      v(uf.value),
                      v(mun.rate), v(mun.deferralPercent), v(mun.deferral), zero, v(mun.reduction), v(mun.effective),
                      v(mun.value), v(roundCents(uf.value + mun.value)),
                      v(cbs.rate), v(cbs.deferralPercent), v(cbs.deferral), zero, v(cbs.reduction), v(cbs.effective),
                      v(cbs.value), zero, zero, zero, zero, zero, zero});
  return out;
}

// One refusal per rule, in the order they are checked.
void validateReformRules(CallContext& ctx) {
  auto& db = ctx.connection;
  const auto& a = ctx.args;
  // The positions are those of the validation program, not of the calculation: index 5 here is the
  // entity, while in kReformParams it is the returned document's classification.
  if (text(a.at(0)).empty()) throw sqlengine::Error(20211, "Informe a UF de destino para o cálculo de IBS/CBS.");
  if (text(a.at(1)).empty()) throw sqlengine::Error(20212, "Informe a cidade para o cálculo de IBS/CBS.");
  if (text(a.at(2)).empty()) throw sqlengine::Error(20213, "Informe o CNAE para o cálculo de IBS/CBS.");
  sqlengine::Binds b;
  b.set("ID", Value::text(text(a.at(3))));
  auto cls = db.query("select id_cclasstrib_ibs_cbs from tavro_fis.classificacao_fiscal "
                      "where id_classificacao_fiscal = :id", b);
  // An unknown fiscal class and a known one without a classification get the same refusal.
  if (!cls->next() || cls->value(0).isNull())
    throw sqlengine::Error(20214, "A classificação fiscal " + text(a.at(3)) +
                                      " não possui classificação tributária de IBS/CBS.");
  sqlengine::Binds e;
  e.set("ID", Value::text(text(a.at(5))));
  // The id is compared as text, so an argument that is not a number finds no row instead of
  // causing a conversion error.
  auto ent = db.query("select 1 from tavro_ven.entidade where to_char(id_entidade) = :id", e);
  if (!ent->next()) throw sqlengine::Error(20215, "Entidade " + text(a.at(5)) + " não cadastrada.");
}
}  // namespace

// Adds the programs to the registry, beginning with those of the two other groups. The parameter
// lists below must keep the order in which the bodies index their arguments.
void registerTaxPrograms(sqlengine::Registry& r) {
  registerItemPrograms(r);
  registerRetencaoPrograms(r);
  r.add(numberFunction("TAVRO_MAT.PKG_ITEM_ENTRADA.CALCULA_BASE_DIF_ALIQUOTA",
                 {"P_FORMA_CALCULO_DIFAL", "P_VALOR_MERCADORIA", "P_DIFERENCIAL_ALIQUOTA", "P_ALIQUOTA_ESTADO_ORIGEM",
                  "P_ALIQUOTA_ICMS_INTERNO", "P_LIBERA_BASE_DIF_ALIQUOTA", "P_BASE_DIFERENCIAL_ALIQUOTA"},
                 difalBase));
  r.add(numberFunction("TAVRO_MAT.PKG_ITEM_ENTRADA.CALCULA_VALOR_DIF_ALIQUOTA",
                 {"P_FORMA_CALCULO_DIFAL", "P_VALOR_MERCADORIA", "P_BASE_DIFERENCIAL_ALIQUOTA", "P_DIFERENCIAL_ALIQUOTA",
                  "P_ALIQUOTA_ICMS_INTERNO", "P_ALIQUOTA_ESTADO_ORIGEM"},
                 difalValue));
  r.add(numberFunction("TAVRO_VEN.PKG_PRODUTO_ORIGEM_COMBUSTIVEL.PRODUTO_TRIBUTACAO_MONOFASICA",
                 {"P_SEQUENCIAL_PRODUTO", "P_TIPO"}, monophasicProduct));

  sqlengine::Program reform;
  reform.name = "TAVRO_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.CALCULA_IMPOSTOS_REFORMA_TRIB";
  // Built from the same array that reformTaxes reads its arguments by, so the two cannot drift
  // apart.
  for (const char* p : kReformParams) reform.params.push_back(Param{p, true, false, std::nullopt});
  reform.kind = sqlengine::Program::Kind::TableFunction;
  reform.tableBody = reformTaxes;
  r.add(std::move(reform));

  sqlengine::Program validate;
  validate.name = "TAVRO_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.VALIDAR_REGRAS_REFORMA_TRIB";
  for (const char* p : {"P_UF_DESTINO", "P_ID_CIDADE", "P_ID_CNAE", "P_ID_CLASSIFICACAO_FISCAL", "P_DATA_EMISSAO",
                        "P_ID_ENTIDADE", "P_ITEM_DE_DEVOLUCAO"})
    validate.params.push_back(Param{p, true, false, std::nullopt});
  validate.kind = sqlengine::Program::Kind::Procedure;
  // A procedure has nothing to return: null means that the rules passed, and a refusal travels as
  // the thrown error.
  validate.body = [](CallContext& ctx) {
    validateReformRules(ctx);
    return Value::null();
  };
  r.add(std::move(validate));
}

}  // namespace suite::database
