#include "module/integrations/soap_viagem/RotasVisiLog.h"

#include "platform/net/Soap.h"

namespace soapviagem {

void RegistrarRotasVisiLog() {
  // The namespace a web service has when it declares none.
  const std::string ns = "http://tempuri.org/";
  net::soap::Registro::Global().RegistrarInterface(
      {"VisiLog_Rotas_PRO_WSSoap", ns, "utf-8", ns + "%operationName%", true, {"getRotas", "deletePedidosLote", "getRotasPer"}});
}

}  // namespace soapviagem
