#pragma once
// The SOAP interface of an outside route-planning service: declared and registered at load,
// called by nothing in the module.
#include <QString>

namespace soapviagem {

class VisiLog_Rotas_PRO_WSSoap {
public:
  virtual ~VisiLog_Rotas_PRO_WSSoap() = default;
  virtual QString getRotas(const QString& parametros) = 0;
  virtual QString deletePedidosLote(const QString& parametros) = 0;
  virtual QString getRotasPer(const QString& parametros) = 0;
};

// Document style, UTF-8, the service stack's default namespace and its per-operation action.
void RegistrarRotasVisiLog();

}  // namespace soapviagem
