#pragma once
// The id band of the components manager's cancellation and shipping-list demo rows.
#include <cstdint>
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

// The next id of `coluna` in 710001-719999, above the small ids other areas' tests insert and
// below their high ranges.
int64_t proximaFaixaComponentes(Context& c, const std::string& tabela, const std::string& coluna);

}  // namespace suite::database::demo
