#include "Servicos.h"

#include <httplib.h>

namespace integracoesfake {

namespace {

tavrotest::RespostaFalsa Json(const std::string& corpo, std::vector<std::pair<std::string, std::string>> exige = {}) {
  tavrotest::RespostaFalsa r;
  r.corpo = corpo;
  r.tipo = "application/json";
  r.prefixo = true;
  r.exige = std::move(exige);
  return r;
}

std::string Basic(const std::string& usuario, const std::string& senha) {
  return httplib::make_basic_authentication_header(usuario, senha).second;
}

}  // namespace

const char* const kTokenPathFind = "pf-demo-7f3a";
const char* const kTokenRavex = "rvx-demo-91c2";

void Monitoramento(tavrotest::FakeEdocServer& peer) {
  // Trafegus: basic authentication and the installation's application code on every call.
  const std::vector<std::pair<std::string, std::string>> trafegus = {
      {"Authorization", Basic("demo", "demo-trafegus")}, {"X-App-Trafegus", "100"}};
  peer.Responder("GET", "/trafegus/veiculo/", Json("{\"codigo\":\"88041\",\"placa\":\"MTR2A41\"}", trafegus));
  peer.Responder("GET", "/trafegus/motorista/", Json("{\"codigo\":\"52998\",\"situacao\":\"ATIVO\"}", trafegus));
  // PathFind: the JSON login answers a token.
  peer.Responder("POST", "/pathfind/login", Json(std::string("{\"token\":\"") + kTokenPathFind + "\"}"));
  // Ravex: the OAuth 2.0 password grant, then the bearer token on each look-up.
  peer.Responder("POST", "/ravex/token",
                 Json(std::string("{\"access_token\":\"") + kTokenRavex + "\",\"token_type\":\"bearer\",\"expires_in\":7200}"));
  const std::vector<std::pair<std::string, std::string>> ravex = {{"Authorization", std::string("Bearer ") + kTokenRavex}};
  peer.Responder("GET", "/ravex/estados?", Json("{\"success\":true,\"data\":{\"id\":\"12\",\"sigla\":\"MS\"}}", ravex));
  peer.Responder("GET", "/ravex/cidades?", Json("{\"success\":true,\"data\":{\"id\":\"5002704\",\"nome\":\"Campo Grande\"}}", ravex));
}

}  // namespace integracoesfake
