// Demo rows the NF-e TX2 builders read: the in-force dates of the technical notes.
#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

void nfeTx2(Context& c) {
  using sqlengine::Value;
  struct Nota { const char* codigo; double versao; int ano, mes, dia; };
  // Dates of the authority's calendar; homologation opens a month earlier.
  static const Nota kNotas[] = {
      {"2019.001", 1.62, 2021, 4, 1}, {"2020.005", 1.00, 2021, 6, 1}, {"2020.005", 1.20, 2022, 6, 1},
      {"2020.006", 1.00, 2021, 4, 5}, {"2020.006", 1.10, 2021, 4, 5}, {"2020.006", 1.20, 2021, 9, 1},
      {"2023.004", 1.11, 2024, 4, 1}, {"2022.001", 1.00, 2022, 6, 1}};
  for (const Nota& n : kNotas) {
    const double producao = dateOf(n.ano, n.mes, n.dia);
    for (const auto& [ambiente, data] : {std::pair{"P", producao}, std::pair{"H", producao - 30}})
      c.insert("tavro_nfe.nota_tecnica_vigencia", {{"codigo_nota", Value::text(n.codigo)},
                                                   {"versao", Value::number(n.versao)},
                                                   {"ambiente", Value::text(ambiente)},
                                                   {"data_vigencia", Value::date(data)}});
  }
}

}  // namespace suite::database::demo
