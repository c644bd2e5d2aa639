/*
 * Plays a cargo-insurance SOAP service for the tests. The constructor puts one POST rule on a
 * FakeEdocServer, and its generator hands the request to Impl::Atender, which checks headers and
 * envelope, records the call, picks the script for the document's key and builds the answer.
 * Scripts and recorded calls sit in Impl behind one mutex, because a test sets and reads them
 * while the server's threads answer. The rule holds Impl by a weak reference, so the peer may
 * outlive this object.
 */
#include "support/FakeAverbacao.h"

#include <pugixml.hpp>

#include <mutex>

#include "support/FakeSoapXml.h"

namespace tavrotest {

namespace {

using soapxml::Escapar;
using soapxml::Filho;
using soapxml::Local;

// Envelope and Body are left open here: whoever appends to this text must close both. The
// declaration promises ISO-8859-1, so text added after it goes through Latin1 first.
const char kEnvelope[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>";

// The text of the first element named `nome` in an XML text, found by plain search.
std::string Elemento(const std::string& xml, const std::string& nome) {
  // The tag is matched literally, so an element written with attributes or with a prefix is not
  // found.
  const std::string abre = "<" + nome + ">";
  const auto a = xml.find(abre);
  if (a == std::string::npos) return {};
  const auto b = xml.find("</" + nome + ">", a);
  // In "<nCT>12</nCT>" a is 0, the opening tag takes 5 characters and b is 7, so substr(5, 2)
  // gives "12". A missing closing tag gives empty text, not the rest of the document.
  return b == std::string::npos ? std::string() : xml.substr(a + abre.size(), b - a - abre.size());
}

// A CT-e or MDF-e, authorised or as its event: what the insurer registers.
bool DocumentoAverbavel(const std::string& xml) {
  pugi::xml_document d;
  if (xml.empty() || !d.load_buffer(xml.data(), xml.size())) return false;
  static const char* const raizes[] = {"cteProc", "CTe", "procEventoCTe", "mdfeProc", "MDFe", "procEventoMDFe"};
  // Only well-formedness and the root's name count: the contents are not validated, so a test may
  // send a minimal document.
  const std::string raiz = Local(d.document_element().name());
  for (const char* r : raizes)
    if (raiz == r) return true;
  return false;
}

// Prefers the text of chCTe, and otherwise takes the 44 characters after Id="CTe, a marker of 7
// characters. With neither, the key stays empty and the call is answered by the general script
// unless an empty key was scripted.
std::string Chave(const std::string& xml) {
  std::string c = Elemento(xml, "chCTe");
  if (c.empty()) {
    const auto p = xml.find("Id=\"CTe");
    if (p != std::string::npos) c = xml.substr(p + 7, 44);
  }
  return c;
}

// UTF-8 to Latin-1 (the answers hold nothing outside it).
std::string Latin1(const std::string& utf8) {
  std::string r;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) r += char(c);
    else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      // The lead byte gives 5 bits and the next one 6: "é" is C3 A9, so (0x03 << 6) | 0x29 is
      // 0xE9. Longer sequences fall to the last branch, with one "?" per byte.
      r += char(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      ++i;
    } else r += '?';
  }
  return r;
}

// SOAP 1.1 sends a Fault over HTTP with status 500. The text is escaped before it is recoded, and
// the delay is left unset, so a caller that wants one sets it on the result.
RespostaFalsa Falha(const std::string& texto) {
  RespostaFalsa r;
  r.status = 500;
  r.tipo = "text/xml; charset=ISO-8859-1";
  r.corpo = std::string(kEnvelope) + "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + Latin1(Escapar(texto)) +
            "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  return r;
}

}  // namespace

// Gives 12 characters after "ATM" whatever the key's length: a shorter key is padded on the left,
// so "123" becomes "ATM000000000123".
std::string FakeAverbacao::Protocolo(const std::string& chave) {
  return "ATM" + (chave.size() > 12 ? chave.substr(chave.size() - 12) : std::string(12 - chave.size(), '0') + chave);
}

// The mutex guards roteiro, porChave and chamadas. senha is set before the rule is installed and
// not changed afterwards, so it is read without the lock.
struct FakeAverbacao::Impl {
  std::string senha;
  mutable std::mutex m;
  RoteiroAverbacao roteiro;
  std::map<std::string, RoteiroAverbacao> porChave;
  std::vector<ChamadaAverbacao> chamadas;

  // Checks go from the envelope inwards, and a failed one returns its Fault before the call is
  // recorded. Chamadas() therefore holds calls that named the right operation, including those
  // with a wrong password.
  RespostaFalsa Atender(const PedidoRecebido& p) {
    pugi::xml_document d;
    // With encoding_auto the parser follows the XML declaration and keeps its texts in UTF-8, so
    // the fields read below need no decoding.
    if (!d.load_buffer(p.corpo.data(), p.corpo.size(), pugi::parse_default, pugi::encoding_auto))
      return Falha("Envelope inválido");
    const pugi::xml_node env = d.document_element();
    if (Local(env.name()) != "Envelope" ||
        std::string(env.attribute("xmlns:SOAP-ENV").value()) != "http://schemas.xmlsoap.org/soap/envelope/")
      return Falha("Não é um envelope SOAP 1.1");
    const std::string tipo = p.cabecalho("Content-Type");
    if (tipo.find("ISO-8859-1") == std::string::npos) return Falha("Codificação esperada: ISO-8859-1");
    pugi::xml_node op = Filho(Filho(env, "Body"), "averbaCTe20");
    if (!op) return Falha("Operação desconhecida");
    const std::string nome = op.name();
    // The namespace must be declared on the operation element itself, under its own prefix:
    // "NS1:averbaCTe20" is looked up as "xmlns:NS1", and a name without a prefix as "xmlns".
    const auto dois = nome.find(':');
    const std::string atributo = dois == std::string::npos ? "xmlns" : "xmlns:" + nome.substr(0, dois);
    if (std::string(op.attribute(atributo.c_str()).value()) != "urn:ATMWebSvr") return Falha("Namespace não reconhecido");
    // The double quotes belong to the expected header value; the same text without them is
    // refused.
    if (p.cabecalho("SOAPAction") != "\"urn:ATMWebSvr#averbaCTe20\"") return Falha("SOAPAction não reconhecida");
    ChamadaAverbacao c;
    c.operacao = Local(op.name());
    c.usuario = Filho(op, "usuario").text().get();
    c.codatm = Filho(op, "codatm").text().get();
    c.xml = Filho(op, "xmlCTe").text().get();
    c.senhaConfere = std::string(Filho(op, "senha").text().get()) == senha;
    c.chave = Chave(c.xml);
    c.corpo = p.corpo;
    RoteiroAverbacao r;
    {
      // The script is copied while the lock is held, so a test that changes it meanwhile affects
      // later calls and not the rest of this answer.
      std::lock_guard<std::mutex> l(m);
      chamadas.push_back(c);
      const auto k = porChave.find(c.chave);
      r = k == porChave.end() ? roteiro : k->second;
    }
    RespostaFalsa resposta;
    resposta.atraso = r.atraso;
    resposta.tipo = "text/xml; charset=ISO-8859-1";
    // Comes before the modes, so a wrong password gets its Fault whatever the script says, and at
    // once.
    if (!c.senhaConfere) return Falha("Usuário ou senha inválidos");
    using M = RoteiroAverbacao::Modo;
    if (r.modo == M::Derrubar) {
      resposta.derrubar = true;
      return resposta;
    }
    if (r.modo == M::Falha) {
      // Falha builds a new answer, so the scripted delay has to be copied to it.
      RespostaFalsa f = Falha("Erro interno do serviço de averbação");
      f.atraso = r.atraso;
      return f;
    }
    if (r.modo == M::Lixo) {
      resposta.corpo = "<html><body>Serviço indisponível</body>";
      // Status 200 means the client can tell this failure only by the body.
      resposta.status = 200;
      return resposta;
    }
    // No document, or one that is no CT-e or MDF-e XML, is the insurer's error, whatever the script.
    if (!DocumentoAverbavel(c.xml)) {
      resposta.corpo = std::string(kEnvelope) +
                       "<NS1:averbaCTe20Response xmlns:NS1=\"urn:ATMWebSvr\" "
                       "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><return xsi:type=\"xsd:string\">" +
                       Latin1(Escapar("<Resposta><ERRO><ERRODETALHE><CODIGO>" + std::string(kCodigoSemDocumento) +
                                      "</CODIGO><DESCCOMPLETA>" + kTextoSemDocumento +
                                      "</DESCCOMPLETA></ERRODETALHE></ERRO></Resposta>")) +
                       "</return></NS1:averbaCTe20Response></SOAP-ENV:Body></SOAP-ENV:Envelope>";
      return resposta;
    }
    const std::string cancelamento = c.xml.find("procEventoCTe") != std::string::npos ? "1" : "0";
    // An event's XML names the CT-e by its key alone: number and series from the key.
    std::string numero = Elemento(c.xml, "nCT"), serie = Elemento(c.xml, "serie");
    // In the 44-digit key the series is the 3 digits from position 22 and the number the 9 from
    // position 25. Going through an integer drops the leading zeros: "000005001" becomes "5001".
    if (numero.empty() && c.chave.size() == 44) {
      numero = std::to_string(std::stoll(c.chave.substr(25, 9)));
      serie = std::to_string(std::stoi(c.chave.substr(22, 3)));
    }
    const std::string documento = "<NUMDOC>" + numero + "</NUMDOC><SERIEDOC>" + serie +
                                  "</SERIEDOC><FILIALDOC>1</FILIALDOC><CNPJEMISSOR>" + Elemento(c.xml, "CNPJ") +
                                  "</CNPJEMISSOR>";
    const std::string protocolo = "<PROTOCOLO><DATA>17/12/2026</DATA><HORA>10:30:00</HORA><PROTOCOLONUMERO>" +
                                  Protocolo(c.chave) + "</PROTOCOLONUMERO></PROTOCOLO>";
    std::string retorno;
    if (r.modo == M::Averbado) retorno = "<Resposta cancelamento=\"" + cancelamento + "\"><AVERBADO>" + documento + protocolo + "</AVERBADO></Resposta>";
    else if (r.modo == M::Teste) retorno = "<Resposta><TESTE>" + documento + protocolo + "</TESTE></Resposta>";
    else {
      // Code 001 overrides the script's code and text. It alone among the errors carries the
      // protocol, the same one the registration gave, since that depends on the key only.
      const bool jaAverbado = r.modo == M::Erro001;
      retorno = "<Resposta><ERRO>" + documento + "<ERRODETALHE><CODIGO>" + (jaAverbado ? "001" : r.codigo) +
                "</CODIGO><VALORENVIADO>35000,00</VALORENVIADO><VALORESPERADO>30000,00</VALORESPERADO><LIMITE>30000,00</LIMITE>"
                "<DESCCOMPLETA>" +
                (jaAverbado ? std::string("Documento já averbado") : r.descricao) + "</DESCCOMPLETA>" +
                (jaAverbado ? protocolo : std::string()) + "</ERRODETALHE></ERRO></Resposta>";
    }
    // The inner XML travels escaped, as the text of the return element, so a client parses twice:
    // the envelope, then the string it holds.
    resposta.corpo = std::string(kEnvelope) +
                     "<NS1:averbaCTe20Response xmlns:NS1=\"urn:ATMWebSvr\" "
                     "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><return xsi:type=\"xsd:string\">" +
                     Latin1(Escapar(retorno)) + "</return></NS1:averbaCTe20Response></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return resposta;
  }
};

FakeAverbacao::FakeAverbacao(FakeEdocServer& peer, std::string senha) : impl_(std::make_shared<Impl>()), peer_(peer) {
  impl_->senha = std::move(senha);
  RespostaFalsa regra;
  // The peer keeps the rule after this object is gone. From then on lock() yields nothing and the
  // rule answers 503; while a call is being answered, the locked pointer keeps Impl alive.
  std::weak_ptr<Impl> fraco = impl_;
  regra.gerar = [fraco](const PedidoRecebido& p) {
    if (auto i = fraco.lock()) return i->Atender(p);
    RespostaFalsa r;
    r.status = 503;
    return r;
  };
  peer_.Responder("POST", kCaminho, regra);
}

FakeAverbacao::~FakeAverbacao() = default;

void FakeAverbacao::Roteiro(RoteiroAverbacao r) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->roteiro = std::move(r);
}

// A key's script replaces the general one whole, delay and error text included; setting it again
// overwrites the earlier one.
void FakeAverbacao::RoteiroChave(const std::string& chave, RoteiroAverbacao r) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->porChave[chave] = std::move(r);
}

std::string FakeAverbacao::Endereco() const { return peer_.Base() + kCaminho; }

std::vector<ChamadaAverbacao> FakeAverbacao::Chamadas() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->chamadas;
}

}  // namespace tavrotest
