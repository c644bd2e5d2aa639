/*
 * Installs on a FakeEdocServer the rules that play a card checkout service: token, payment links,
 * orders, capture and void. Instala builds them from a snapshot of the script, and the generators
 * keep copies of it, so a new script takes effect because Roteiro stores it and then installs
 * everything again. Nothing is removed first: of two rules with the same target the server takes
 * the later one.
 */
#include "support/FakeCheckout.h"

#include <httplib.h>

namespace tavrotest {

namespace {

RespostaFalsa Json(const std::string& corpo, int status = 200) {
  RespostaFalsa r;
  r.corpo = corpo;
  r.status = status;
  r.tipo = "application/json";
  return r;
}

// The last path segment before `fim` (or the last one).
std::string Segmento(const std::string& caminho, const std::string& fim = "") {
  std::string p = caminho;
  // With "/payments" as the ending, "/cielo/public/v1/products/lnk-7/payments" is cut to end in
  // "lnk-7", which is then returned.
  if (!fim.empty() && p.size() >= fim.size() && p.compare(p.size() - fim.size(), fim.size(), fim) == 0)
    p.resize(p.size() - fim.size());
  const auto barra = p.rfind('/');
  return barra == std::string::npos ? p : p.substr(barra + 1);
}

std::string Link(const std::string& id) {
  return "{\"id\":\"" + id + "\",\"shortUrl\":\"https://cielo.demo/" + id +
         "\",\"price\":\"86554\",\"expirationDate\":\"2026-12-31T23:59:00\"}";
}

}  // namespace

FakeCheckout::FakeCheckout(FakeEdocServer& peer, RoteiroCheckout roteiro) : peer_(peer), r_(std::move(roteiro)) { Instala(); }

void FakeCheckout::Roteiro(const RoteiroCheckout& r) {
  {
    // The lock ends before Instala runs, because Instala calls Atual, which takes the same
    // non-recursive mutex.
    std::lock_guard<std::mutex> l(m_);
    r_ = r;
  }
  Instala();
}

RoteiroCheckout FakeCheckout::Atual() const {
  std::lock_guard<std::mutex> l(m_);
  return r_;
}

void FakeCheckout::Instala() {
  const RoteiroCheckout r = Atual();
  const std::string base = "/cielo/";
  RespostaFalsa token = Json("{\"access_token\":\"" + r.token + "\",\"token_type\":\"bearer\",\"expires_in\":" +
                             std::to_string(r.expiraEm) + "}");
  // The helper returns a name and value pair; only the value, "Basic" and the encoded credentials,
  // is compared.
  token.exige = {{"Authorization", httplib::make_basic_authentication_header(r.usuario, r.senha).second}};
  peer_.Responder("POST", base + "oauth2/token", token);

  const std::vector<std::pair<std::string, std::string>> bearer = {{"Authorization", "Bearer " + r.token}};
  // Captures by reference because it is used only inside this call. The generators outlive it, so
  // those that need the script capture it by value.
  auto regra = [&](const char* metodo, const std::string& alvo, std::function<RespostaFalsa(const PedidoRecebido&)> gerar) {
    RespostaFalsa f;
    f.prefixo = true;
    f.exige = bearer;
    f.gerar = std::move(gerar);
    peer_.Responder(metodo, base + alvo, f);
  };
  const std::string links = "public/v1/products";
  regra("POST", links, [](const PedidoRecebido&) { return Json(Link("lnk-new-5001"), 201); });
  regra("PUT", links + "/", [](const PedidoRecebido& p) { return Json(Link(Segmento(p.caminho))); });
  regra("DELETE", links + "/", [](const PedidoRecebido&) { return Json("", 204); });
  // The id stands in the middle of the payments path, where a prefix rule cannot tell the two
  // queries apart, so one rule serves both and the ending decides.
  regra("GET", links + "/", [r](const PedidoRecebido& p) {
    if (p.caminho.size() > 9 && p.caminho.compare(p.caminho.size() - 9, 9, "/payments") == 0)
      return Json("{\"$id\":\"1\",\"productId\":\"" + Segmento(p.caminho, "/payments") +
                  "\",\"orders\":[{\"$id\":\"2\",\"orderNumber\":\"ord-demo-88120\",\"createdDate\":\"2026-12-15T10:00:00\","
                  "\"payment\":{\"$id\":\"3\",\"price\":\"123450\",\"numberOfPayments\":\"1\","
                  "\"createdDate\":\"2026-12-15T10:00:00\",\"status\":\"" + r.situacaoLink + "\"}}]}");
    return Json(Link(Segmento(p.caminho)));
  });
  const std::string ordens = "public/v2/orders/";
  regra("GET", ordens, [r](const PedidoRecebido& p) {
    const std::string itens = r.semItens ? "[]" : "[{\"name\":\"Pedido\",\"unitPrice\":" + r.precoItem + ",\"quantity\":1}]";
    return Json("{\"orderNumber\":\"" + Segmento(p.caminho) + "\",\"cart\":{\"items\":" + itens +
                "},\"payment\":{\"status\":\"" + r.situacaoPedido +
                "\",\"createdDate\":\"2026-12-15T10:00:00\",\"finishedDate\":\"2026-12-15T10:05:00\","
                "\"authorizationCode\":\"A71234\",\"brand\":\"Visa\",\"numberOfPayments\":3}}");
  });
  regra("PUT", ordens, [r](const PedidoRecebido& p) {
    // Capture and void share this rule: a path that does not end in "/capture" is answered as a
    // void.
    const bool captura = p.caminho.size() > 8 && p.caminho.compare(p.caminho.size() - 8, 8, "/capture") == 0;
    std::string valor;
    const auto i = p.consulta.find("amount=");
    // Skips the 7 characters of "amount=" and takes the rest of the query, so the amount has to be
    // its last parameter: "amount=5000" is echoed as "5000".
    if (i != std::string::npos) valor = p.consulta.substr(i + 7);
    return Json("{\"success\":true,\"status\":" + std::to_string(captura ? r.situacaoCaptura : r.situacaoCancelamento) +
                ",\"amount\":\"" + valor + "\"}");
  });
}

}  // namespace tavrotest
