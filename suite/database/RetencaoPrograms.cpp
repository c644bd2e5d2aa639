// The social-security withholding of an item: principal = base × rate / 100, additional = the
// sum of each retirement base × its rate / 100, both to the cent.
#include <cmath>

#include "platform/sqlengine/Engine.h"
#include "suite/database/ProgramBuilders_p.h"
#include "suite/database/TaxPrograms.h"

namespace suite::database {

namespace {
using sqlengine::Value;
using builders::numberOrZero;
using builders::roundCents;

// Both flags are set because the body writes its result back into the same argument slot.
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
        // Arguments are reached by position in the parameter list above, so 2 is P_VALOR_PRINCIPAL
        // and 9 is P_VALOR_ADICIONAL; inserting or moving a parameter shifts these indexes.
        auto& a = ctx.args;
        a[2] = Value::number(roundCents(numberOrZero(a[0]) * numberOrZero(a[1]) / 100));
        // The three products are summed before the single rounding: parts of 0.004 each give 0.012
        // and so 0.01, where rounding each part first would give 0.
        a[9] = Value::number(roundCents(numberOrZero(a[3]) * numberOrZero(a[4]) / 100 + numberOrZero(a[5]) * numberOrZero(a[6]) / 100 +
                                   numberOrZero(a[7]) * numberOrZero(a[8]) / 100));
      }));
}

}  // namespace suite::database
