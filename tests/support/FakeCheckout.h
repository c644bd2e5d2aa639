#pragma once
// The card acquirer's checkout service at /cielo/ of a FakeEdocServer: the token by POST with
// basic authentication; payment links (create, update, query, delete), payments by link,
// payment by order number, capture and void, each with the bearer token (401 otherwise).
// What it answers is scripted by the fields below; the server records every request.
#include <mutex>
#include <string>

#include "support/FakeEdocServer.h"

namespace tavrotest {

struct RoteiroCheckout {
  std::string usuario = "demo-loja", senha = "demo-checkout";
  std::string token = "cielo-tok-demo-1";
  int expiraEm = 1200;            // seconds of "expires_in"
  std::string situacaoPedido = "Authorized";  // the payment's status text by order number
  std::string situacaoLink = "Authorized";    // the payment's status text by link
  int situacaoCaptura = 2, situacaoCancelamento = 5;
  std::string precoItem = "123450";           // the first cart item's "unitPrice"
  bool semItens = false;                      // the order-number answer has no cart items
};

class FakeCheckout {
public:
  static constexpr const char* kBase = "/cielo/";
  explicit FakeCheckout(FakeEdocServer& peer, RoteiroCheckout roteiro = {});
  void Roteiro(const RoteiroCheckout& r);
  RoteiroCheckout Atual() const;

private:
  void Instala();
  FakeEdocServer& peer_;
  mutable std::mutex m_;
  RoteiroCheckout r_;
};

}  // namespace tavrotest
