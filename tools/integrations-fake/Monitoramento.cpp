#include "Servicos.h"

#include <httplib.h>

#include <regex>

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

// Ravex takes its dates in UTC with "Z", its numbers with a decimal point and each record with
// the fields it requires (`exigidos`); a body that breaks them is refused as the platform refuses
// it (400, "success" false and the field's text), whatever the path would answer.
tavrotest::RespostaFalsa UtcRavex(tavrotest::RespostaFalsa r, std::vector<std::string> exigidos = {}) {
  const tavrotest::RespostaFalsa aceita = r;
  r.gerar = [aceita, exigidos](const tavrotest::PedidoRecebido& p) {
    static const std::regex data(R"re("(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?)([^"]*)")re");
    static const std::regex virgula(R"re("([A-Za-z]+)"\s*:\s*"(-?\d+,\d+)")re");
    tavrotest::RespostaFalsa a = aceita;
    a.gerar = {};
    const auto recusa = [&a](const std::string& texto) {
      a.status = 400;
      a.corpo = "{\"success\":false,\"data\":null,\"message\":\"" + texto + "\"}";
    };
    for (auto it = std::sregex_iterator(p.corpo.begin(), p.corpo.end(), data); it != std::sregex_iterator(); ++it)
      if ((*it)[4].str() != "Z") {
        recusa("Data invalida (esperado UTC yyyy-MM-ddTHH:mm:ssZ): " + (*it)[1].str() + (*it)[4].str());
        return a;
      }
    std::smatch m;
    if (std::regex_search(p.corpo, m, virgula)) {
      recusa("Valor numerico invalido em " + m[1].str() + " (esperado ponto decimal): " + m[2].str());
      return a;
    }
    for (const std::string& campo : exigidos) {
      const std::regex presente("\"" + campo + "\"\\s*:\\s*(\"[^\"]+\"|-?[0-9]|true|false|\\{|\\[)");
      if (!std::regex_search(p.corpo, presente)) {
        recusa("O campo " + campo + " e obrigatorio");
        return a;
      }
    }
    return a;
  };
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
  // The demo load's assistant and carrier are not known yet: they are inserted.
  peer.Responder("GET", "/trafegus/motorista/11144477735",
                 Json("{\"mensagem\":[\"Motorista não encontrado\"]}", trafegus));
  peer.Responder("GET", "/trafegus/transportador/", Json("{\"mensagem\":[\"Transportador não encontrado\"]}", trafegus));
  peer.Responder("POST", "/trafegus/veiculo", Json("{\"veiculo\":[{\"codigo_veiculo\":\"88041\"}]}", trafegus));
  peer.Responder("POST", "/trafegus/motorista", Json("{\"motorista\":[{\"codigo_motorista\":\"52998\"}]}", trafegus));
  peer.Responder("POST", "/trafegus/ajudante", Json("{\"ajudante\":[{\"codigo_embarcador\":\"61002\"}]}", trafegus));
  peer.Responder("POST", "/trafegus/transportador",
                 Json("{\"transportador\":[{\"codigo_transportador\":\"3307\"}]}", trafegus));
  peer.Responder("POST", "/trafegus/viagem", Json("{\"cod_viagem\":\"774512\",\"mensagem\":[]}", trafegus));
  {
    auto efetivada = Json("{\"status_viagem\":{\"id_status\":1}}", trafegus);
    efetivada.status = 201;
    peer.Responder("PUT", "/trafegus/viagem/", efetivada);
  }
  // PathFind: the JSON login answers a token.
  peer.Responder("POST", "/pathfind/login", Json(std::string("{\"token\":\"") + kTokenPathFind + "\"}"));
  const std::vector<std::pair<std::string, std::string>> pathfind = {{"Authorization", std::string("Bearer ") + kTokenPathFind}};
  peer.Responder("POST", "/pathfind/carregamento", Json("{\"result\":\"OK\"}", pathfind));
  {
    auto aceita = Json("{\"status\":\"PROCESSING\"}", pathfind);
    aceita.status = 202;
    peer.Responder("POST", "/pathfind/liberacao/", aceita);
  }
  peer.Responder("GET", "/pathfind/liberacao/", Json("{\"status\":\"DONE\"}", pathfind));
  peer.Responder("POST", "/pathfind/reversao/", Json("{\"status\":\"REVERTED\"}", pathfind));
  // Ravex: the OAuth 2.0 password grant, then the bearer token on each look-up.
  peer.Responder("POST", "/ravex/token",
                 Json(std::string("{\"access_token\":\"") + kTokenRavex + "\",\"token_type\":\"bearer\",\"expires_in\":7200}"));
  const std::vector<std::pair<std::string, std::string>> ravex = {{"Authorization", std::string("Bearer ") + kTokenRavex}};
  peer.Responder("GET", "/ravex/estados?", Json("{\"success\":true,\"data\":{\"id\":\"12\",\"sigla\":\"MS\"}}", ravex));
  peer.Responder("GET", "/ravex/cidades?", Json("{\"success\":true,\"data\":{\"id\":\"5002704\",\"nome\":\"Campo Grande\"}}", ravex));
  // The trip is not known yet; each record sent gets its id.
  peer.Responder("GET", "/ravex/viagens/identificador/", Json("{\"success\":false,\"data\":null}", ravex));
  peer.Responder("POST", "/ravex/viagens", UtcRavex(Json("{\"success\":true,\"data\":\"9100\"}", ravex), {"identificador"}));
  peer.Responder("GET", "/ravex/viagens/9100/entregas/ponto/", Json("{\"success\":false,\"data\":null}", ravex));
  peer.Responder("POST", "/ravex/viagens/9100/entregas", UtcRavex(Json("{\"success\":true,\"data\":\"9201\"}", ravex), {"pontoReferenciaId"}));
  peer.Responder("POST", "/ravex/viagens/9100/entregas/9201/notas", UtcRavex(Json("{\"success\":true,\"data\":\"9301\"}", ravex), {"numero", "serie"}));
  peer.Responder("POST", "/ravex/viagens/9100/entregas/9201/notas/9301/itens", UtcRavex(Json("{\"success\":true,\"data\":\"9401\"}", ravex), {"produtoId"}));
  // Master data: the first customer is a known reference point, the others are not; the carrier
  // is known by its CNPJ; every record sent gets its id.
  peer.Responder("GET", "/ravex/pontosReferencia/codigo/", Json("{\"success\":true,\"data\":null}", ravex));
  peer.Responder("GET", "/ravex/transportadoras/cnpj/", Json("{\"success\":true,\"data\":{\"id\":\"5521\"}}", ravex));
  for (const auto& [alvo, id] : {std::pair{"/ravex/pontosReferencia", "7002"}, {"/ravex/gruposReferencia", "4402"},
                                 {"/ravex/pedidos", "6601"}, {"/ravex/pedidos/6601/itens", "6701"}, {"/ravex/produtos", "3303"}, {"/ravex/tiposVeiculo", "2201"},
                                 {"/ravex/veiculos", "8811"}})
    peer.Responder("POST", alvo, UtcRavex(Json(std::string("{\"success\":true,\"data\":\"") + id + "\"}", ravex)));
  peer.Responder("PUT", "/ravex/veiculos/", UtcRavex(Json("{\"success\":true,\"data\":\"8810\"}", ravex)));
  // The trip's cancellation (motivoId) and the router's route and order cancellations.
  peer.Responder("PUT", "/ravex/viagens/", UtcRavex(Json("{\"success\":true,\"data\":\"9100\"}", ravex)));
  peer.Responder("PUT", "/ravex/roteirizador/rotas/", UtcRavex(Json("{\"success\":true,\"data\":\"ROTA 31\"}", ravex)));
  // The router's return: two planned routes of the demo's routing orders (740001 to 740003), the
  // first plate written with a hyphen where the register has a blank.
  peer.Responder("GET", "/ravex/roteirizador/rotas?",
                 Json("{\"success\":true,\"data\":[{\"id\":\"R-5501\",\"veiculo\":{\"Placa\":\"RTA-1B23\"},"
                      "\"distanciaAjustadaemMetros\":12500},{\"id\":\"R-5502\",\"veiculo\":{\"Placa\":\"RTB2C34\"},"
                      "\"distanciaAjustadaemMetros\":\"48200\"}]}",
                      ravex));
  peer.Responder("GET", "/ravex/roteirizador/rotas/R-5501/itens",
                 Json("{\"success\":true,\"data\":[{\"id\":\"I-1\",\"pedido\":{\"numero\":\"740002\"},\"sequencia\":\"1\"},"
                      "{\"id\":\"I-2\",\"pedido\":{\"numero\":\"740001\"},\"sequencia\":\"2\"}]}",
                      ravex));
  peer.Responder("GET", "/ravex/roteirizador/rotas/R-5502/itens",
                 Json("{\"success\":true,\"data\":[{\"id\":\"I-3\",\"pedido\":{\"numero\":\"740003\"},\"sequencia\":\"1\"}]}",
                      ravex));
}

}  // namespace integracoesfake
