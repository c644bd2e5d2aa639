// Demo rows of the trip-monitoring form's Cancela and Resolve: the platforms' resources for the
// Trafegus trip's cancellation, PathFind's release request, query and reversal, the Ravex trip's
// cancellation and the router's route and order cancellations, at tools/integrations-fake.
#include "suite/database/DemoAreas.h"

namespace suite::database::demo {

void tripMonitoringCancellation(Context& c) {
  consoleResource(c, "Trafegus Cargas", "cancelarViagem", "viagem/:id_viagem/status");
  consoleResource(c, "PathFind", "liberarViagem", "liberacao/:idRoute");
  consoleResource(c, "PathFind", "consultaliberacaoViagem", "liberacao/:idRoute");
  consoleResource(c, "PathFind", "reverterliberacaoViagem", "reversao/:idRoute");
  consoleResource(c, "Ravex", "cancelarViagemFaturada", "viagens/:id_viagem_monitoramento/cancelamento");
  consoleResource(c, "Ravex", "cancelarRota", "roteirizador/rotas/:roteiro_integracao_ravex/cancelamento");
  consoleResource(c, "Ravex", "cancelarPedido", "roteirizador/rotas/:roteiro_integracao_ravex/pedidos/cancelamento");
}

}  // namespace suite::database::demo
