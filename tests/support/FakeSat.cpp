/*
 * Plays a fiscal coupon service on the routes of a FakeEdocServer: sending, consulting,
 * cancelling, printing and fetching a PDF. Sending stores a coupon under its integration id and
 * gives it a 44-digit key; the consultation finds it by id, while cancelling works by key. The
 * handlers share one state object with the public methods, under its mutex, and keep it alive by
 * shared pointer.
 */
#include "support/FakeSat.h"

#include "support/PdfTeste.h"

#include <httplib.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <sstream>

namespace tavrotest {

struct ServicoSAT::Estado {
  mutable std::mutex m;
  // The text placed between the fields of an answer, as given to the constructor.
  std::string d;
  std::map<std::string, CupomSAT> cupons;
  // Integration id -> status and description that the next sending of that id gets.
  std::map<std::string, std::pair<std::string, std::string>> situacoes;
  std::vector<Impressao> impressoes;
  int proximo = 1, protocolos = 0;

  // Appends a modulo 11 check digit, with weights 2 to 9 repeating from the right. For "12" the
  // sum is 2*2 + 1*3 = 7, so the digit is 11 - 7 = 4 and the result "124"; a remainder of 0 or 1
  // gives 0. The input must hold digits only.
  static std::string digito(const std::string& k) {
    int soma = 0, peso = 2;
    for (auto it = k.rbegin(); it != k.rend(); ++it) {
      soma += (*it - '0') * peso;
      peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return k + char('0' + (r <= 1 ? 0 : 11 - r));
  }
  static std::string agora(const char* formato) {
    const std::time_t t = std::time(nullptr);
    char buf[32];
    std::strftime(buf, sizeof buf, formato, std::localtime(&t));
    return buf;
  }
};

namespace {

std::string Valor(const std::string& texto, const std::string& nome) {
  std::istringstream in(texto);
  std::string linha;
  while (std::getline(in, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.rfind(nome + "=", 0) == 0) return linha.substr(nome.size() + 1);
  }
  return {};
}

// The value after `nome` in a query, up to the next "&".
std::string DaConsulta(const std::string& consulta, const std::string& nome) {
  const auto p = consulta.find(nome);
  if (p == std::string::npos) return {};
  const auto fim = consulta.find('&', p);
  // The value is cut out before it is decoded, so an encoded "&" inside it does not end it early.
  // `nome` has to include the "=".
  return httplib::detail::decode_url(consulta.substr(p + nome.size(), fim == std::string::npos ? fim : fim - p - nome.size()),
                                     true);
}

std::string SoDigitos(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c >= '0' && c <= '9') r += c;
  return r;
}

}  // namespace

ServicoSAT::ServicoSAT(FakeEdocServer& servidor, std::string delimitador) : estado_(std::make_shared<Estado>()) {
  auto e = estado_;
  e->d = std::move(delimitador);
  const std::string base = "/ManagerAPIWeb/nfce/";
  RespostaFalsa envia;
  envia.gerar = [e](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    const std::string texto = httplib::detail::decode_url(p.corpo, true);
    const std::string id = Valor(texto, "IdIntegracao");
    const auto s = e->situacoes.find(id);
    // A scripted status other than 06000 refuses the coupon: nothing is stored and no number is
    // used. The two leading delimiters leave protocol and key empty, so the status is the third
    // field as in a success.
    if (s != e->situacoes.end() && s->second.first != "06000")
      return RespostaFalsa{e->d + e->d + s->second.first + e->d + s->second.second};
    CupomSAT c;
    c.id = id;
    c.texto = texto;
    char numero[16];
    std::snprintf(numero, sizeof numero, "%06d", e->proximo++);
    c.numero = numero;
    std::string cnpj = SoDigitos(Valor(texto, "CNPJ_C02"));
    // Pads a short or missing CNPJ with zeros and cuts a long one, so the key keeps its length.
    cnpj.resize(14, '0');
    // The parts have 2, 4, 14, 2, 9, 6, 1 and 5 digits, 43 in all, and the check digit makes 44.
    // Coupon 000001 contributes "000001" and, near the end, "00001".
    c.chave = Estado::digito("50" + Estado::agora("%y%m") + cnpj + "59" + "900001234" + c.numero + "1" + c.numero.substr(1));
    c.data = Estado::agora("%Y-%m-%d");
    c.hora = Estado::agora("%H%M%S");
    // Sending the same id again replaces the coupon, with a new number and key.
    e->cupons[id] = c;
    // The counter is raised before it is added, so the first protocol is 690001; cancellations
    // draw from the same sequence.
    return RespostaFalsa{std::to_string(++e->protocolos + 690000) + e->d + c.chave + e->d + "06000" + e->d +
                         "Emitido com sucesso + conteudo notas."};
  };
  servidor.Responder("POST", base + "envia", envia);
  RespostaFalsa consulta;
  consulta.gerar = [e](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    const auto c = e->cupons.find(DaConsulta(p.consulta, "idintegracao="));
    if (c == e->cupons.end()) return RespostaFalsa{"Nenhum registro foi encontrado"};
    const CupomSAT& k = c->second;
    const std::string d = e->d;
    // Only 07000 reads as cancelled; other statuses are shown as EMITIDO.
    const std::string palavra = k.stat == "07000" ? "CANCELADO" : "EMITIDO";
    return RespostaFalsa{k.chave + d + "H" + k.id + d + k.stat + d + palavra + d + k.data + d + k.hora + d + k.numero + d +
                         "19,90" + d + "" + d + k.descricao};
  };
  servidor.Responder("GET", base + "consultaoffline", consulta);
  RespostaFalsa cancela;
  cancela.gerar = [e](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    const std::string chave = Valor(httplib::detail::decode_url(p.corpo, true), "chavenota");
    for (auto& [id, c] : e->cupons)
      if (c.chave == chave && c.stat == "06000") {
        c.stat = "07000";
        c.descricao = "Cupom cancelado com sucesso";
        return RespostaFalsa{std::to_string(++e->protocolos + 690000) + e->d + "07000" + e->d + "Cupom cancelado com sucesso"};
      }
    return RespostaFalsa{e->d + "07007" + e->d + "Cupom não encontrado ou já cancelado"};
  };
  servidor.Responder("POST", base + "cancela", cancela);
  RespostaFalsa imprime;
  const std::string endereco = servidor.Base();
  imprime.gerar = [e, endereco](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    const std::string chave = DaConsulta(p.consulta, "ChaveNota=");
    // With Url=1 the answer is the address of the PDF and no print is recorded; otherwise the key
    // and the printer are noted.
    if (DaConsulta(p.consulta, "Url=") == "1") return RespostaFalsa{endereco + "/pdf/" + chave + ".pdf"};
    e->impressoes.push_back({chave, DaConsulta(p.consulta, "Impressora=")});
    return RespostaFalsa{"OK" + e->d + "Impressão enviada"};
  };
  servidor.Responder("GET", base + "imprime", imprime);
  RespostaFalsa pdf;
  pdf.prefixo = true;
  // Needs no state: it renders a page for whatever name follows the 5 characters of "/pdf/", so
  // "/pdf/123.pdf" is titled "CF-e 123".
  pdf.gerar = [](const PedidoRecebido& p) {
    RespostaFalsa r;
    const std::string nome = p.caminho.substr(5);
    r.corpo = PdfDeUmaPagina("CF-e " + nome.substr(0, nome.find('.')));
    r.tipo = "application/pdf";
    return r;
  };
  servidor.Responder("GET", "/pdf/", pdf);
}

// Read when the id is sent; a coupon already stored keeps its status.
void ServicoSAT::Situacao(const std::string& id, const std::string& stat, const std::string& descricao) {
  std::lock_guard<std::mutex> l(estado_->m);
  estado_->situacoes[id] = {stat, descricao};
}

// Stores the key as given, without computing a check digit, and leaves the coupon counter alone.
void ServicoSAT::Conhecer(const std::string& id, const std::string& chave, const std::string& stat) {
  std::lock_guard<std::mutex> l(estado_->m);
  CupomSAT c;
  c.id = id;
  c.chave = chave;
  c.stat = stat;
  // "00" plus the last four characters of the id: "1234567" gives "004567", and a shorter id such
  // as "12" is used whole and gives "0012".
  c.numero = "00" + id.substr(id.size() > 4 ? id.size() - 4 : 0);
  c.data = Estado::agora("%Y-%m-%d");
  c.hora = Estado::agora("%H%M%S");
  estado_->cupons[id] = c;
}

std::map<std::string, CupomSAT> ServicoSAT::Cupons() const {
  std::lock_guard<std::mutex> l(estado_->m);
  return estado_->cupons;
}

// A copy, in the order the print requests arrived.
std::vector<ServicoSAT::Impressao> ServicoSAT::Impressoes() const {
  std::lock_guard<std::mutex> l(estado_->m);
  return estado_->impressoes;
}

}  // namespace tavrotest
