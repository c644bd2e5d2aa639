/*
 * Plays a slip-registration service on the routes of a FakeEdocServer. Titles are kept by
 * integration id, while scripted outcomes are looked up by nosso number. Each route body is
 * wrapped by one helper that checks that the state still exists, checks the identifying headers
 * and takes the lock before the body runs. Inclusion yields an id, printing trades the id for a
 * protocol, and the PDF route accepts that protocol. A separate function renders a received
 * request as text with its token masked.
 */
#include "support/FakePlugBoleto.h"

#include "support/PdfTeste.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace tavrotest {

using nlohmann::json;

// State shared by the routes and the scripting methods, guarded by m; SituacaoDe expects the
// caller to hold the lock.
struct FakePlugBoleto::Estado {
  std::mutex m;
  std::map<std::string, std::string> registrados;  // id -> nosso
  std::map<std::string, int> recusas;
  // nosso -> error text, and whether the refusal still hands out an id.
  std::map<std::string, std::pair<std::string, bool>> recusasNaResposta;
  std::map<std::string, std::string> situacoes;  // nosso -> situation
  std::set<std::string> html;                     // nosso answered with a page, not JSON
  std::map<std::string, std::string> protocolos;  // protocol -> id
  // One counter serves ids and protocols: a first inclusion gives "pb1" and its print request then
  // gives "P2".
  int proximo = 1;

  // An empty result has two causes, an id that is not registered and a situation scripted as
  // empty; the routes answer both as not found. A registered title without a script is "SALVO".
  std::string SituacaoDe(const std::string& id) {
    const auto r = registrados.find(id);
    if (r == registrados.end()) return "";
    const auto s = situacoes.find(r->second);
    return s == situacoes.end() ? "SALVO" : s->second;
  }
};

namespace {

RespostaFalsa Json(const json& j, int status = 200) {
  RespostaFalsa r;
  r.corpo = j.dump();
  r.status = status;
  r.tipo = "application/json; charset=utf-8";
  return r;
}

// Returns the raw value without URL decoding. A parameter that has no "=" counts as present with
// an empty value, the same result as an absent one.
std::string Consulta(const std::string& consulta, const std::string& nome) {
  std::istringstream in(consulta);
  std::string par;
  while (std::getline(in, par, '&')) {
    const auto igual = par.find('=');
    if (par.substr(0, igual) == nome) return igual == std::string::npos ? "" : par.substr(igual + 1);
  }
  return "";
}

}  // namespace

std::string FakePlugBoleto::Pdf() { return PdfDeUmaPagina("Boleto PlugBoleto"); }

FakePlugBoleto::FakePlugBoleto(FakeEdocServer& servidor) : estado_(std::make_shared<Estado>()) {
  // The routes hold the state weakly, so the server may outlive this object; calls arriving after
  // that get 503.
  std::weak_ptr<Estado> fraco = estado_;
  // Builds a rule from a route body, which receives the locked state and the request. The body is
  // captured by value because the rule runs long after the constructor has returned.
  auto com = [fraco](auto corpo) {
    RespostaFalsa r;
    r.gerar = [fraco, corpo](const PedidoRecebido& p) -> RespostaFalsa {
      const auto e = fraco.lock();
      if (!e) return RespostaFalsa{"", 503};
      // Every call names the software house (its CNPJ and token) and the assignor, as the
      // service demands before anything else.
      const auto cnpj = [](const std::string& v) {
        // Exactly 14 digits without punctuation. The unsigned char parameter matters because
        // isdigit is undefined for negative values.
        return v.size() == 14 && std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); });
      };
      // Comes before the lock and the body, so a call refused here uses up no id and changes
      // nothing.
      if (!cnpj(p.cabecalho("cnpj-sh")) || p.cabecalho("token-sh").empty() || !cnpj(p.cabecalho("cnpj-cedente")))
        return Json({{"_status", "erro"},
                     {"_mensagem", "Falha na autenticação: informe cnpj-sh, token-sh e cnpj-cedente"}},
                    401);
      // Held for the whole body, so a body must not call the public methods, which lock the same
      // mutex. The pointer e was taken earlier and is released later, so the mutex is still alive
      // when it is unlocked.
      std::lock_guard<std::mutex> trava(e->m);
      return corpo(*e, p);
    };
    return r;
  };
  servidor.Responder("POST", "/api/v1/boletos/lote", com([](Estado& e, const PedidoRecebido& p) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is no array and so
    // ends in the 422 below.
    const json lista = json::parse(p.corpo, nullptr, false);
    if (!lista.is_array() || lista.empty())
      return Json({{"_status", "erro"}, {"_mensagem", "Corpo inválido"}}, 422);
    // Just the first title of the lot is read and answered.
    const json& t = lista[0];
    const std::string nosso = t.value("TituloNossoNumero", "");
    // The scripts are tried in a fixed order: HTML page, refusal by status, refusal inside a 200.
    // A number found in several gets the first of them.
    if (e.html.count(nosso)) {
      RespostaFalsa r;
      r.corpo = "<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1></body></html>";
      r.tipo = "text/html; charset=utf-8";
      return r;
    }
    if (const auto r = e.recusas.find(nosso); r != e.recusas.end())
      return Json({{"_status", "erro"}, {"_mensagem", "Requisição recusada"}, {"_dados", {{"TituloNossoNumero", nosso}}}},
                  r->second);
    if (const auto r = e.recusasNaResposta.find(nosso); r != e.recusasNaResposta.end()) {
      json falha = {{"_erro", {{"erros", {{"TituloNossoNumero", r->second.first}}}}}};
      // A refusal with an id also registers the title, so a later status request for "f1" finds it
      // and gives its situation.
      if (r->second.second) {
        const std::string id = "f" + std::to_string(e.proximo++);
        e.registrados[id] = nosso;
        falha["_dados"] = {{"idintegracao", id}};
      }
      return Json({{"_status", "erro"}, {"_dados", {{"_sucesso", json::array()}, {"_falha", json::array({falha})}}}});
    }
    // Nothing checks for a repeated nosso number: posting it twice registers two ids.
    const std::string id = "pb" + std::to_string(e.proximo++);
    e.registrados[id] = nosso;
    return Json({{"_status", "sucesso"},
                 {"_dados",
                  {{"_sucesso", json::array({{{"idintegracao", id}, {"situacao", "SALVO"}, {"TituloNossoNumero", nosso}}})},
                   {"_falha", json::array()}}}});
  }));
  servidor.Responder("GET", "/api/v1/boletos", com([](Estado& e, const PedidoRecebido& p) {
    const std::string id = Consulta(p.consulta, "IdIntegracao");
    const std::string situacao = e.SituacaoDe(id);
    // An unknown id is no error here: the answer is a success with an empty list, whereas printing
    // answers 404.
    if (situacao.empty()) return Json({{"_status", "sucesso"}, {"_dados", json::array()}});
    return Json({{"_status", "sucesso"},
                 {"_dados", json::array({{{"IdIntegracao", id}, {"situacao", situacao},
                                          {"TituloNossoNumero", e.registrados[id]}}})}});
  }));
  servidor.Responder("POST", "/api/v1/boletos/impressao/lote", com([](Estado& e, const PedidoRecebido& p) {
    const json pedido = json::parse(p.corpo, nullptr, false);
    std::string id;
    // Each level is tested before it is indexed; a body of another shape leaves id empty, which is
    // then looked up like an unknown one.
    if (pedido.is_object() && pedido.contains("Boletos") && pedido["Boletos"].is_array() && !pedido["Boletos"].empty() &&
        pedido["Boletos"][0].is_string())
      id = pedido["Boletos"][0].get<std::string>();
    const std::string situacao = e.SituacaoDe(id);
    if (situacao.empty()) return Json({{"_status", "erro"}, {"_mensagem", "Boleto não encontrado"}}, 404);
    // The failure travels under status 200 and without a protocol, so a client has to read the
    // body to notice it.
    if (situacao == "FALHA")
      return Json({{"_status", "erro"}, {"_dados", {{"situacao", "FALHA"}, {"idintegracao", id}}}});
    const std::string protocolo = "P" + std::to_string(e.proximo++);
    e.protocolos[protocolo] = id;
    json dados = {{"protocolo", protocolo}};
    // A title still in process gets its protocol too; only the added situation tells it apart.
    if (situacao == "PROCESSANDO") dados["situacao"] = "PROCESSANDO";
    return Json({{"_status", "sucesso"}, {"_dados", dados}});
  }));
  RespostaFalsa pdf = com([](Estado& e, const PedidoRecebido& p) {
    // The protocol is the last segment of the path. Only the protocol is checked, so discarding
    // the title after printing does not withdraw the PDF.
    const std::string protocolo = p.caminho.substr(p.caminho.rfind('/') + 1);
    if (!e.protocolos.count(protocolo)) return Json({{"_status", "erro"}, {"_mensagem", "Protocolo desconhecido"}}, 404);
    RespostaFalsa r;
    r.corpo = Pdf();
    r.tipo = "application/pdf";
    return r;
  });
  // The protocol is part of the path, so the rule has to match by prefix.
  pdf.prefixo = true;
  servidor.Responder("GET", "/api/v1/boletos/impressao/lote/", pdf);
  servidor.Responder("POST", "/api/v1/boletos/descarta/lote", com([](Estado& e, const PedidoRecebido& p) {
    const json lista = json::parse(p.corpo, nullptr, false);
    json feitos = json::array();
    if (lista.is_array())
      for (const json& id : lista)
        if (id.is_string() && e.registrados.erase(id.get<std::string>())) feitos.push_back({{"idintegracao", id}});
    return Json({{"_status", "sucesso"}, {"_dados", {{"_sucesso", feitos}, {"_falha", json::array()}}}});
  }));
}

// Gives up the state the routes watch, which turns their later answers into 503.
FakePlugBoleto::~FakePlugBoleto() = default;

// Stays in force for later inclusions of this number too; calling again replaces the status.
void FakePlugBoleto::Recusar(const std::string& nosso, int status) {
  std::lock_guard<std::mutex> t(estado_->m);
  estado_->recusas[nosso] = status;
}
void FakePlugBoleto::RecusarNaResposta(const std::string& nosso, const std::string& erro, bool comId) {
  std::lock_guard<std::mutex> t(estado_->m);
  estado_->recusasNaResposta[nosso] = {erro, comId};
}
// Read at each status or print request, so it also changes titles registered before the call.
void FakePlugBoleto::Situacao(const std::string& nosso, const std::string& situacao) {
  std::lock_guard<std::mutex> t(estado_->m);
  estado_->situacoes[nosso] = situacao;
}
void FakePlugBoleto::ResponderHtml(const std::string& nosso) {
  std::lock_guard<std::mutex> t(estado_->m);
  estado_->html.insert(nosso);
}
// The id is taken as given and the counter does not move.
void FakePlugBoleto::Conhecer(const std::string& id, const std::string& nosso) {
  std::lock_guard<std::mutex> t(estado_->m);
  estado_->registrados[id] = nosso;
}
std::map<std::string, std::string> FakePlugBoleto::Registrados() const {
  std::lock_guard<std::mutex> t(estado_->m);
  return estado_->registrados;
}

// Only four headers are printed, the token as "***"; the others are left out.
std::string DescricaoPedido(const PedidoRecebido& p) {
  std::string s = p.metodo + " " + p.alvo() + "\n";
  for (const auto& [nome, valor] : p.cabecalhos) {
    std::string n = nome;
    // Header names have no fixed case, so a lowercase copy is compared while the name is printed
    // as it came.
    for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (n == "cnpj-sh" || n == "cnpj-cedente" || n == "content-type") s += "  " + nome + ": " + valor + "\n";
    else if (n == "token-sh") s += "  " + nome + ": ***\n";
  }
  // A PDF body is recognised by its first four bytes and left out of the text.
  if (!p.corpo.empty() && p.corpo.compare(0, 4, "%PDF") != 0) s += "  " + p.corpo + "\n";
  return s;
}

}  // namespace tavrotest
