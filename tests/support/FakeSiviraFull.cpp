/*
 * Plays a SOAP trip service by registering one POST rule on a FakeEdocServer and handing each
 * matching request to Impl::Atender. A request goes through recording of its body, parsing, checks
 * of operation, SOAPAction and namespace, extraction of a ChamadaSivira, and then the answer the
 * current script asks for. Tests set the script with Roteiro before the client calls and read what
 * arrived through Chamadas and Envelopes afterwards. One mutex guards the script and both records,
 * and it is held only for short copies, not while XML is parsed or built.
 */
#include "support/FakeSiviraFull.h"

#include "support/FakeSoapXml.h"

#include <pugixml.hpp>

#include <mutex>

namespace tavrotest {

namespace {

using soapxml::Contar;
using soapxml::Escapar;
using soapxml::Filho;
using soapxml::Local;

RespostaFalsa Falha(const std::string& texto, int status = 500) {
  RespostaFalsa r;
  r.status = status;
  r.tipo = "text/xml; charset=utf-8";
  r.corpo = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>" + Escapar(texto) +
            "</faultstring><detail /></soap:Fault></soap:Body></soap:Envelope>";
  return r;
}

}  // namespace

// The script, calls and envelopes are shared under m. ns is read without the lock, so it must not
// change once the rule is registered.
struct FakeSiviraFull::Impl {
  std::string ns;
  mutable std::mutex m;
  RoteiroSivira roteiro;
  std::vector<ChamadaSivira> chamadas;
  std::vector<std::string> envelopes;

  RespostaFalsa Atender(const PedidoRecebido& p) {
    RoteiroSivira r;
    {
      std::lock_guard<std::mutex> l(m);
      // The body is stored before any check, so Envelopes also shows requests that end in a fault.
      // The script is copied under the same lock, and a later Roteiro call does not alter an
      // answer already under way.
      envelopes.push_back(p.corpo);
      r = roteiro;
    }
    pugi::xml_document d;
    if (!d.load_buffer(p.corpo.data(), p.corpo.size()))
      return Falha("Server was unable to process request. ---> Data at the root level is invalid.");
    const pugi::xml_node op = Filho(Filho(d.document_element(), "Body"), "ImportarViagem")
                                  ? Filho(Filho(d.document_element(), "Body"), "ImportarViagem")
                                  : Filho(Filho(d.document_element(), "Body"), "CancelarViagem");
    if (!op) return Falha("Server did not recognize the operation of the request.");
    ChamadaSivira c;
    c.operacao = Local(op.name());
    const std::string acao = p.cabecalho("SOAPAction");
    if (acao != "\"" + ns + "/" + c.operacao + "\"")
      return Falha("Server did not recognize the value of HTTP Header SOAPAction: " + acao + ".");
    // The namespace must be declared as a plain xmlns on the operation element itself; one
    // inherited from the envelope or bound to a prefix gets the fault.
    if (std::string(op.attribute("xmlns").value()) != ns) return Falha("Namespace não reconhecido.");
    c.login = Filho(op, "Login").text().get();
    if (c.operacao == "ImportarViagem") {
      const pugi::xml_node v = Filho(op, "Viagem");
      c.identificador = Filho(v, "Identificador").text().get();
      // Counts run over the whole trip, not per delivery: two deliveries with one and two invoices
      // give entregas 2 and notas 3. Nodes that are not elements, such as text, are skipped so
      // they do not inflate the counts.
      for (pugi::xml_node e : Filho(v, "Entregas").children()) {
        if (e.type() != pugi::node_element) continue;
        ++c.entregas;
        for (pugi::xml_node nf : Filho(e, "NotasFiscais").children()) {
          if (nf.type() != pugi::node_element) continue;
          ++c.notas;
          c.itens += Contar(Filho(nf, "Itens"));
        }
      }
    } else {
      c.idViagem = Filho(op, "IdViagem").text().get();
      c.identificador = Filho(op, "Identificador").text().get();
      c.anomalia = Filho(op, "Anomalia").text().get();
    }
    {
      std::lock_guard<std::mutex> l(m);
      // Only calls that passed the checks get here, so Chamadas can be shorter than Envelopes.
      // Scripted faults and garbage come later and are still recorded as calls.
      chamadas.push_back(c);
    }
    RespostaFalsa resposta;
    resposta.atraso = r.atraso;
    if (r.modo == RoteiroSivira::Modo::Falha) {
      // Falha builds a fresh answer, so the scripted delay has to be set on it again.
      RespostaFalsa f = Falha(r.mensagem);
      f.atraso = r.atraso;
      return f;
    }
    if (r.modo == RoteiroSivira::Modo::Lixo) {
      resposta.corpo = "<html>erro interno";
      resposta.tipo = "text/html";
      return resposta;
    }
    const int id = r.modo == RoteiroSivira::Modo::Recusar ? 0 : r.id;
    // r is this request's own copy, so filling in the default text leaves the stored script empty
    // and the next operation gets its own wording.
    if (r.mensagem.empty())
      r.mensagem = c.operacao == "ImportarViagem" ? "Viagem importada com sucesso" : "Viagem cancelada com sucesso";
    resposta.tipo = "text/xml; charset=utf-8";
    resposta.corpo = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                     "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
                     "<soap:Body><" + c.operacao + "Response xmlns=\"" + ns + "\"><" + c.operacao + "Result><Id>" +
                     std::to_string(id) + "</Id><Mensagem>" + Escapar(r.mensagem) + "</Mensagem><Identificador>" +
                     Escapar(c.identificador) + "</Identificador></" + c.operacao + "Result></" + c.operacao +
                     "Response></soap:Body></soap:Envelope>";
    return resposta;
  }
};

FakeSiviraFull::FakeSiviraFull(FakeEdocServer& peer, std::string ns) : impl_(std::make_shared<Impl>()), peer_(peer) {
  impl_->ns = std::move(ns);
  RespostaFalsa regra;
  // The rule holds only a weak pointer, so it does not keep Impl alive after the fake is
  // destroyed; from then on a request gets 503. While a request runs, the locked pointer keeps
  // Impl valid.
  std::weak_ptr<Impl> fraco = impl_;
  regra.gerar = [fraco](const PedidoRecebido& p) {
    if (auto i = fraco.lock()) return i->Atender(p);
    RespostaFalsa r;
    r.status = 503;
    return r;
  };
  peer_.Responder("POST", kCaminho, regra);
}

FakeSiviraFull::~FakeSiviraFull() = default;

void FakeSiviraFull::Roteiro(RoteiroSivira r) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->roteiro = std::move(r);
}

std::string FakeSiviraFull::Endereco() const { return peer_.Base() + kCaminho; }

std::vector<ChamadaSivira> FakeSiviraFull::Chamadas() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->chamadas;
}

std::vector<std::string> FakeSiviraFull::Envelopes() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->envelopes;
}

std::string MascararSenha(const std::string& texto) {
  std::string r = texto;
  // Resuming at p + 1 steps past the tag just handled, so each opening tag is visited once even
  // though the text changes length.
  for (std::size_t p = r.find("<Senha>"); p != std::string::npos; p = r.find("<Senha>", p + 1)) {
    const std::size_t ini = p + 7;
    const std::size_t fim = r.find("</Senha>", ini);
    if (fim == std::string::npos) break;
    // The mask is eight asterisks whatever the length, so it does not reveal it. For
    // <Senha>abc</Senha>, ini is 7 and fim is 10, and three characters are replaced.
    r.replace(ini, fim - ini, "********");
  }
  return r;
}

}  // namespace tavrotest
