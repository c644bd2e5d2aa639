/*
 * Connects the integrations to the managers that use them by registering services and factories in
 * one call, and adapts the reclassification data module to the interface its manager expects.
 */
#include "module/integrations/RegistraIntegracoes.h"

#include "module/edoc_server/U_eDoc.h"
#include "module/integrations/checkout/CieloCheckout.h"
#include "module/integrations/monitoramento/MonitoramentoEntrada.h"
#include "module/integrations/rastreabilidade/SafeTrace.h"
#include "module/integrations/soap_viagem/MonitoramentoViagem.h"
#include "module/integrations/webhook/WebhooksReclassificacao.h"

namespace {

// The manager's view of the reclassification data module: created for one post, freed after.
class WebhookReclassificacao final : public IReclassificacaoWebhook {
public:
  QString Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                               const QString& ATipoReclassificacao, const QString& AJsonRetorno) override {
    TReclassificacao modulo;
    Reclassificacao = &modulo;
    const QString r = modulo.Post_Reclassificacao(AId_Reclassificacao, AOperacao, ATipoReclassificacao, AJsonRetorno);
    Reclassificacao = nullptr;
    return r;
  }
};

}  // namespace

void RegistraIntegracoes() {
  // Registers a factory rather than an object, so each call of it yields an adapter of its own.
  // The lambda captures nothing and can outlive this function.
  RegistrarReclassificacaoWebhook([] { return std::make_unique<WebhookReclassificacao>(); });
  RegistraMonitoramentoViagens();
  soapviagem::RegistrarMonitoramentoSoap();
  safetrace::RegistrarSafeTrace();
  RegistrarCheckoutCieloProducao();
}
