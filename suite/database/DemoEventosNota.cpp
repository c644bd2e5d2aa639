// Demo rows of the NF-e event query: the document-server company asks its events of the same
// server its managers use (tools/edoc-fake on 127.0.0.1:8118), with the same access.
#include <string>

#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

void invoiceEvents(Context& c) {
  if (c.companies.empty()) return;
  // The password is the demo server's setting, as any installation's would be.
  c.db.execute("update tavro_nfe.parametros set xml_host = edoc_host, xml_porta = edoc_porta, xml_grupo = edoc_grupo, "
               "xml_usuario = edoc_usuario, xml_senha = edoc_senha where codigo_empresa = " +
               std::to_string(c.companies.front()));
}

}  // namespace suite::database::demo
