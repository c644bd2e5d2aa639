/*
 * Stands in for the bank's server: it picks a canned answer by method and path, counts the tokens
 * it hands out and leaves the received requests readable for the test. Each request goes to the
 * antes hook if one is set, and reaches responder only when the hook returns false. A test sets
 * the hook, tokenJson or statusCob before the call it wants to influence, then reads pedidos or
 * semToken.
 */
#pragma once
// A fake PIX service of the bank on 127.0.0.1 over HTTPS: tokens, locations, cob and cobv as
// the Central Bank's PIX API answers them, with a hook that answers first.

#include <QTemporaryDir>
#include <atomic>
#include <cctype>
#include <string>

#include "support/FakeHttps.h"

namespace pixteste {

using tls_teste::Pedido;

// Without a question mark find gives npos, and substr then returns the whole target.
inline std::string semQuery(const std::string& alvo) { return alvo.substr(0, alvo.find('?')); }
inline bool termina(const std::string& s, const std::string& fim) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the ending.
  return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
}
// The last path segment.
inline std::string ultimo(const std::string& alvo) {
  // The query goes first, so "/loc/7?status_code=422" gives "7". A path that ends in a slash gives
  // an empty text.
  const std::string p = semQuery(alvo);
  return p.substr(p.rfind('/') + 1);
}

class FakePsp {
 public:
  // Member order matters: the certificates are written into dir, and the server starts from them.
  // Destruction runs backwards, so the server ends before its folder is removed.
  QTemporaryDir dir;
  tls_teste::Arquivos tls = tls_teste::Criar(dir.path().toStdString(), "senha-pfx-secreta");
  tls_teste::FakeHttps server{tls};
  // Answers first when it returns true.
  std::function<bool(const Pedido&, httplib::Response&)> antes;
  std::string tokenJson;  // empty: a new token of 300 seconds each time
  // Copied as it is into the answer to a GET of a cob; "CONCLUIDA" also adds a payment to it.
  std::string statusCob = "ATIVA";
  // Atomic because the server may answer on another thread while the test reads the count.
  std::atomic<int> tokens{0};

  FakePsp() {
    server.responder = [this](const Pedido& p, httplib::Response& res) {
      if (antes && antes(p, res)) return;
      responder(p, res);
    };
  }

  std::vector<Pedido> pedidos() { return server.pedidos(); }
  std::vector<Pedido> semToken() {
    std::vector<Pedido> r;
    // Lets a test count and index the business requests without caring whether a token was fetched
    // in between.
    for (const Pedido& p : server.pedidos())
      if (!ehToken(p)) r.push_back(p);
    return r;
  }
  static bool ehToken(const Pedido& p) {
    const std::string c = semQuery(p.alvo);
    return termina(c, "/api/jwt") || termina(c, "/as/token.oauth2");
  }
  static std::string locJson(int id, const std::string& txid = "TXLOC1") {
    return "{\"id\":" + std::to_string(id) + ",\"location\":\"pix.exemplo.com/qr/v2/" + std::to_string(id) +
           "\",\"tipoCob\":\"cob\",\"txid\":\"" + txid + "\",\"criacao\":\"2026-03-01T10:00:00Z\"}";
  }

 private:
  void responder(const Pedido& p, httplib::Response& res) {
    const std::string c = semQuery(p.alvo);
    if (ehToken(p)) {
      // Read once, so the access and refresh tokens of one answer carry the same number. The count
      // also rises when tokenJson supplies a fixed answer.
      const int n = ++tokens;
      res.set_content(tokenJson.empty() ? "{\"access_token\":\"token-" + std::to_string(n) +
                                              "\",\"token_type\":\"Bearer\",\"expires_in\":300,\"refresh_token\":\"refresh-" +
                                              std::to_string(n) + "\"}"
                                        : tokenJson,
                      "application/json");
    } else if (termina(c, "/solicitacao") || termina(c, "/renovacao")) {
      res.set_content("-----BEGIN CERTIFICATE-----\nCERT\n-----END CERTIFICATE-----\n", "text/plain");
    } else if (p.metodo == "POST" && termina(c, "/loc")) {
      res.status = 201;
      res.set_content(locJson(7), "application/json");
    } else if (p.metodo == "GET" && c.find("/loc/") != std::string::npos && isdigit(ultimo(p.alvo)[0])) {
      // Only reached when the last segment starts with a digit; an id such as "nada/" leaves an
      // empty segment and ends in the 404 below.
      res.set_content(locJson(std::stoi(ultimo(p.alvo))), "application/json");
    } else if (p.metodo == "PUT" && c.find("/cobv/") != std::string::npos) {
      res.status = 201;
      // This answer carries pixCopiaECola, while the one for cob below has none, so the two show
      // where the client takes its code from.
      res.set_content("{\"txid\":\"" + ultimo(p.alvo) +
                          "\",\"revisao\":0,\"loc\":{\"id\":8,\"location\":\"pix.exemplo.com/qr/v2/cobv/8\",\"tipoCob\":\"cobv\"},"
                          "\"status\":\"ATIVA\",\"pixCopiaECola\":\"COPIA-COBV\"}",
                      "application/json");
    } else if (p.metodo == "PATCH" && c.find("/cobv/") != std::string::npos) {
      res.set_content("{\"txid\":\"" + ultimo(p.alvo) + "\",\"status\":\"REMOVIDA_PELO_USUARIO_RECEBEDOR\"}", "application/json");
    } else if (p.metodo == "PUT" && c.find("/cob/") != std::string::npos) {
      res.status = 201;
      res.set_content("{\"txid\":\"" + ultimo(p.alvo) +
                          "\",\"revisao\":0,\"loc\":{\"id\":9,\"location\":\"pix.exemplo.com/qr/v2/cob/9\",\"tipoCob\":\"cob\"},"
                          "\"status\":\"ATIVA\"}",
                      "application/json");
    } else if (p.metodo == "GET" && c.find("/cob/") != std::string::npos) {
      std::string j = "{\"txid\":\"" + ultimo(p.alvo) + "\",\"revisao\":0,\"status\":\"" + statusCob +
                      "\",\"valor\":{\"original\":\"150.00\"},\"loc\":{\"id\":9,\"location\":\"pix.exemplo.com/qr/v2/cob/9\"}";
      if (statusCob == "CONCLUIDA")
        j += ",\"pix\":[{\"endToEndId\":\"E1234\",\"txid\":\"" + ultimo(p.alvo) +
             "\",\"valor\":\"150.00\",\"horario\":\"2026-03-02T12:30:00Z\"}]";
      res.set_content(j + "}", "application/json");
    } else {
      // Whatever no branch matched gets a plain text body, which shows how the client reports an
      // error that is not JSON.
      res.status = 404;
      res.set_content("não achei", "text/plain");
    }
  }
};

}  // namespace pixteste
