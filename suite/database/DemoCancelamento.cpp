// Demo rows of the NF-e cancellation at the document server: an authorised manifest, still
// open, that lists the romaneio's authorised NF-e, so that its cancellation is refused.
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

void edocCancellation(Context& c) {
  auto& db = c.db;
  auto nfe = db.query("select min(n.id_nota_fiscal), min(n.codigo_empresa) from tavro_nfe.nota_fiscal n "
                      "where n.sequencial_romaneio = 1 and n.situacao = 'A' and n.tipo_documento = 1");
  if (!nfe->next() || nfe->value(0).isNull()) return;
  const int64_t id = nfe->value(0).asInt(), empresa = nfe->value(1).asInt();
  nfe.reset();
  c.insert("tavro_fis.mdfe", {{"id_mdfe", sqlengine::Value::integer(84901)},
                              {"codigo_empresa", sqlengine::Value::integer(empresa)},
                              {"numero_mdfe", sqlengine::Value::integer(590)},
                              {"serie", sqlengine::Value::text("1")},
                              {"situacao_mdfe", sqlengine::Value::text("A")},
                              {"situacao_fechamento", sqlengine::Value::text("A")},
                              {"modelo_codigo_documento", sqlengine::Value::text("58")}});
  c.insert("tavro_fis.mdfe_documento", {{"id_mdfe_documento", sqlengine::Value::integer(84901)},
                                        {"id_mdfe", sqlengine::Value::integer(84901)},
                                        {"id_nota_fiscal", sqlengine::Value::integer(id)}});
}

}  // namespace suite::database::demo
