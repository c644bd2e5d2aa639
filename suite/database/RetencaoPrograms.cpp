// The social-security withholding of an item: principal = base × rate / 100, additional = the
// sum of each retirement base × its rate / 100, both to the cent.
#include <cmath>

#include "platform/sqlengine/Engine.h"
#include "suite/database/ProgramBuilders_p.h"
#include "suite/database/TaxPrograms.h"

namespace suite::database {

namespace {

using sqlengine::Value;

double num(const Value& v) { return v.isNull() ? 0 : v.asDouble(); }

// Halves away from zero, in cents.
double cents(double v) { return std::round(v * 100 + (v >= 0 ? 1e-9 : -1e-9)) / 100; }

sqlengine::Param inOut(const char* name) { return sqlengine::Param{name, true, true, std::nullopt}; }

}  // namespace

void registerRetencaoPrograms(sqlengine::Registry& r) {
  using builders::in;
  r.add(builders::procedure(
      "TAVRO_MAT.PKG_ITEM_ENTRADA.CALCULAR_IMPOSTOS_PREVIDENCIA",
      {in("P_PREV_BASE_CALCULO"), in("P_PREV_ALIQUOTA"), inOut("P_VALOR_PRINCIPAL"), in("P_PREV_BASE_15_ANOS"),
       in("P_PREV_ALIQUOTA_15_ANOS"), in("P_PREV_BASE_20_ANOS"), in("P_PREV_ALIQUOTA_20_ANOS"),
       in("P_PREV_BASE_25_ANOS"), in("P_PREV_ALIQUOTA_25_ANOS"), inOut("P_VALOR_ADICIONAL")},
      [](sqlengine::CallContext& ctx) {
        auto& a = ctx.args;
        a[2] = Value::number(cents(num(a[0]) * num(a[1]) / 100));
        a[9] = Value::number(cents(num(a[3]) * num(a[4]) / 100 + num(a[5]) * num(a[6]) / 100 +
                                   num(a[7]) * num(a[8]) / 100));
      }));
}

}  // namespace suite::database
