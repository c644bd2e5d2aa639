/*
 * Plays a WCF-style SOAP service behind one POST rule of a FakeEdocServer, with a separate script
 * for each operation name. Impl::Atender stores the body, takes the first element in the SOAP Body
 * as the operation, checks it against SOAPAction, notes what the request held, and then builds a
 * fault, garbage, an empty response or a result from the script. Scripts, calls and envelopes
 * share one mutex, taken briefly at the start and again once the request has been read. Tests set
 * scripts before the client calls and read the records afterwards.
 */
#include "support/FakeSmp.h"

#include "support/FakeSoapXml.h"

#include <pugixml.hpp>

#include <mutex>
#include <regex>

namespace tavrotest {

namespace {

constexpr const char* kServico = "http://tempuri.org/";
constexpr const char* kBase = "http://schemas.datacontract.org/2004/07/";

using soapxml::Contar;
using soapxml::Escapar;
using soapxml::Filho;
using soapxml::Local;

// The caller picks the HTTP status: 400 for a body that cannot be read as a request, 500 for a
// wrong action, and the script's own value for a scripted fault.
RespostaFalsa Falha(const std::string& texto, int status) {
  RespostaFalsa r;
  r.status = status;
  r.tipo = "text/xml; charset=utf-8";
  r.corpo = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
            "<faultcode xmlns:a=\"http://schemas.microsoft.com/net/2005/12/windowscommunicationfoundation/dispatcher\">"
            "a:InternalServiceFault</faultcode><faultstring xml:lang=\"pt-BR\">" + Escapar(texto) +
            "</faultstring></s:Fault></s:Body></s:Envelope>";
  return r;
}

// Writes one list of return messages under the given element name. An empty list still yields the
// element, with nothing inside. The b prefix is not declared here, so the text is valid only
// inside the Result element built in Atender.
std::string Mensagens(const char* nome, const std::vector<MensagemSmp>& ms) {
  std::string r = std::string("<b:") + nome + ">";
  for (const auto& m : ms)
    r += "<b:RetornoMensagem><b:Codigo>" + std::to_string(m.codigo) + "</b:Codigo><b:Mensagem>" + Escapar(m.texto) +
         "</b:Mensagem></b:RetornoMensagem>";
  return r + "</b:" + nome + ">";
}

}  // namespace

struct FakeSmp::Impl {
  mutable std::mutex m;
  // Keyed by operation name; an operation without an entry is answered from a default RoteiroSmp.
  std::map<std::string, RoteiroSmp> roteiros;
  std::vector<ChamadaSmp> chamadas;
  std::vector<std::string> envelopes;

  RespostaFalsa Atender(const PedidoRecebido& p) {
    {
      std::lock_guard<std::mutex> l(m);
      // Stored ahead of parsing, so a body that is not XML also appears in Envelopes.
      envelopes.push_back(p.corpo);
    }
    pugi::xml_document d;
    if (!d.load_buffer(p.corpo.data(), p.corpo.size())) return Falha("The request is not valid XML.", 400);
    const pugi::xml_node body = Filho(d.document_element(), "Body");
    // The operation is found by position, not by name. Names outside the three known ones are also
    // answered if the SOAPAction agrees, with just the error list and TransacaoOk in the result.
    pugi::xml_node op = body.first_child();
    while (op && op.type() != pugi::node_element) op = op.next_sibling();
    if (!op) return Falha("The request has no operation.", 400);
    ChamadaSmp c;
    c.operacao = Local(op.name());
    c.acao = p.cabecalho("SOAPAction");
    if (c.acao != "\"" + std::string(kServico) + "ISMP/" + c.operacao + "\"")
      return Falha("The message with Action '" + c.acao + "' cannot be processed at the receiver.", 500);
    c.token = Filho(op, "token").text().get();
    if (c.operacao == "InsereSMP") {
      const pugi::xml_node s = Filho(op, "smp");
      c.veiculos = Contar(Filho(s, "Veiculos"));
      c.motoristas = Contar(Filho(s, "Motoristas"));
      c.pontos = Contar(Filho(s, "Pontos"));
    } else {
      // The number and year sit in a wrapper element beside the token. Its name is not checked:
      // the first sibling not called token is taken.
      pugi::xml_node pedido = op.first_child();
      while (pedido && Local(pedido.name()) == "token") pedido = pedido.next_sibling();
      c.numeroSMP = Filho(pedido, "NumeroSMP").text().get();
      c.anoSMP = Filho(pedido, "AnoSMP").text().get();
    }
    RoteiroSmp r;
    {
      std::lock_guard<std::mutex> l(m);
      chamadas.push_back(c);
      // Looked up with find rather than operator[], so asking for an unscripted operation adds no
      // entry to the map. The call is recorded under the same lock, before the script decides how
      // it ends.
      const auto i = roteiros.find(c.operacao);
      if (i != roteiros.end()) r = i->second;
    }
    RespostaFalsa resposta;
    if (r.modo == RoteiroSmp::Modo::Falha) {
      resposta = Falha(r.falha, r.statusHttp);
      resposta.atraso = r.atraso;
      return resposta;
    }
    resposta.atraso = r.atraso;
    if (r.modo == RoteiroSmp::Modo::Lixo) {
      resposta.status = r.statusHttp;
      resposta.corpo = "<html><body>Service Unavailable";
      resposta.tipo = "text/html";
      return resposta;
    }
    // Left empty for SemResultado, so the client gets a well-formed Response element with no
    // Result inside.
    std::string resultado;
    if (r.modo != RoteiroSmp::Modo::SemResultado) {
      std::string campos = Mensagens("MensagensErro", r.erro);
      if (!r.semTransacaoOk) campos += std::string("<b:TransacaoOk>") + (r.transacaoOk ? "true" : "false") + "</b:TransacaoOk>";
      if (c.operacao == "InsereSMP") {
        campos += Mensagens("MensagensAviso", r.aviso) + Mensagens("MensagensSucesso", r.sucesso);
        if (!r.semAno) campos += "<a:AnoSMP>" + std::to_string(r.ano) + "</a:AnoSMP>";
        // The id is derived from the number so that the two differ and a client mixing them up is
        // noticed: number 90417 gives id 7090417.
        campos += "<a:IdSMP>" + std::to_string(7000000 + r.numero) + "</a:IdSMP><a:NumeroSMP>" + std::to_string(r.numero) +
                  "</a:NumeroSMP>";
      } else if (c.operacao == "CancelaSMP") {
        campos += std::string("<a:SMPCancelada>") + (r.cancelada ? "true" : "false") + "</a:SMPCancelada>";
      } else if (c.operacao == "BuscaSMP") {
        campos += "<a:SMP xmlns:c=\"" + std::string(kBase) + "ApisulLog.Integracao.Modelo\">";
        // The number and year come from the request, not the script, and a field the request left
        // blank is omitted. Only the status is scripted.
        if (!c.anoSMP.empty()) campos += "<c:AnoSMP>" + c.anoSMP + "</c:AnoSMP>";
        if (!c.numeroSMP.empty()) campos += "<c:NumeroSMP>" + c.numeroSMP + "</c:NumeroSMP>";
        campos += "<c:Status>" + Escapar(r.status) + "</c:Status></a:SMP>";
      }
      // The a and b prefixes used in campos are declared on this element, so every field has to
      // stay inside it.
      resultado = "<" + c.operacao + "Result xmlns:a=\"" + kBase + "ApisulLog.Integracao.Modelo.Retorno\" xmlns:b=\"" +
                  kBase + "ApisulLog.Modelo.Retorno\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">" + campos +
                  "</" + c.operacao + "Result>";
    }
    resposta.tipo = "text/xml; charset=utf-8";
    resposta.corpo = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + c.operacao +
                     "Response xmlns=\"" + kServico + "\">" + resultado + "</" + c.operacao +
                     "Response></s:Body></s:Envelope>";
    return resposta;
  }
};

FakeSmp::FakeSmp(FakeEdocServer& peer) : impl_(std::make_shared<Impl>()), peer_(peer) {
  RespostaFalsa regra;
  // A weak pointer keeps the rule from prolonging Impl's life; requests arriving after the fake is
  // gone get 503.
  std::weak_ptr<Impl> fraco = impl_;
  regra.gerar = [fraco](const PedidoRecebido& p) {
    if (auto i = fraco.lock()) return i->Atender(p);
    RespostaFalsa r;
    r.status = 503;
    return r;
  };
  peer_.Responder("POST", kCaminho, regra);
}

FakeSmp::~FakeSmp() = default;

// Replaces the operation's whole script, so fields left unset go back to their defaults. The name
// must match the request element's local name, case included.
void FakeSmp::Roteiro(const std::string& operacao, RoteiroSmp r) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->roteiros[operacao] = std::move(r);
}

std::string FakeSmp::Endereco() const { return peer_.Base() + kCaminho; }

std::vector<ChamadaSmp> FakeSmp::Chamadas() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->chamadas;
}

std::vector<std::string> FakeSmp::Envelopes() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->envelopes;
}

std::string MascararTokenSmp(const std::string& texto) {
  // Group 1 keeps the opening tag with any prefix and attributes, and group 4 the start of the
  // closing one. <t:token>abc</t:token> becomes <t:token>********</t:token>, and an empty value is
  // masked too. Requiring whitespace or > after the name leaves longer names, such as tokenId,
  // alone.
  static const std::regex token("(<([\\w.-]+:)?token(\\s[^>]*)?>)[^<]*(</)");
  return std::regex_replace(texto, token, "$1********$4");
}

}  // namespace tavrotest
