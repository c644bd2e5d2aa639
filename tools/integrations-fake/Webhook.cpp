/*
 * Registers one fixed JSON acknowledgement for POST, PUT and DELETE under the /webhooks/ prefix,
 * whatever body the request carries.
 */
#include "Servicos.h"

namespace integracoesfake {

void Webhook(tavrotest::FakeEdocServer& peer) {
  tavrotest::RespostaFalsa recebido;
  recebido.corpo = "{\"status\":\"OK\",\"message\":\"Reclassificação recebida\"}";
  recebido.tipo = "application/json";
  recebido.prefixo = true;
  for (const char* metodo : {"POST", "PUT", "DELETE"}) peer.Responder(metodo, "/webhooks/", recebido);
}

}  // namespace integracoesfake
