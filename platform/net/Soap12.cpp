/*
 * Sends a body in a SOAP 1.2 envelope over HttpClient and returns the answer's payload as XML
 * text. postSoap12 drives the exchange: envelopeSoap12 builds the request, then corpoSoap12 parses
 * the answer and serialises the first element inside its Body. Elements are matched by local name,
 * so the prefixes a service picks do not matter. Nothing is kept between calls, and a bad answer
 * or a Fault leaves as Exception.
 */
#include <pugixml.hpp>

#include <sstream>

#include "platform/net/HttpClient.h"
#include "platform/rtl/SysUtils.h"

namespace net {

namespace {
constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";

struct Escritor : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Local name of an element, whatever its prefix.
std::string local(const pugi::xml_node& n) {
  const std::string nome = n.name();
  const auto p = nome.find(':');
  return p == std::string::npos ? nome : nome.substr(p + 1);
}

pugi::xml_node filho(const pugi::xml_node& n, const char* nome) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && local(c) == nome) return c;
  // An empty node has no children either, so lookups can be chained, as for Reason and Text, with
  // one test at the end.
  return {};
}
}  // namespace

std::string envelopeSoap12(const std::string& body) {
  std::string b = body;
  // XML allows a declaration only at the start of a document, so the body's own must go before it
  // is embedded.
  if (b.rfind("<?xml", 0) == 0) b = b.substr(b.find("?>") + 2);
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope xmlns:soap12=\"") + kSoap12 +
         "\"><soap12:Body>" + b + "</soap12:Body></soap12:Envelope>";
}

std::string corpoSoap12(const std::string& envelope) {
  pugi::xml_document d;
  if (!d.load_buffer(envelope.data(), envelope.size(), pugi::parse_default, pugi::encoding_utf8))
    throw Exception(QStringLiteral("Resposta do serviço não é XML válido."));
  const pugi::xml_node env = d.document_element();
  if (local(env) != "Envelope") throw Exception(QStringLiteral("Resposta do serviço não é um envelope SOAP 1.2."));
  const pugi::xml_node body = filho(env, "Body");
  if (!body) throw Exception(QStringLiteral("Resposta do serviço sem o corpo SOAP."));
  pugi::xml_node c = body.first_child();
  while (c && c.type() != pugi::node_element) c = c.next_sibling();
  if (!c) throw Exception(QStringLiteral("Resposta do serviço com o corpo SOAP vazio."));
  if (local(c) == "Fault") {
    const pugi::xml_node razao = filho(filho(c, "Reason"), "Text");
    throw Exception(QStringLiteral("O serviço recusou a mensagem: %1").arg(QString::fromUtf8(razao.text().get())));
  }
  Escritor w;
  c.print(w, "", pugi::format_raw);
  return w.out;
}

std::string postSoap12(HttpClient& http, const std::string& url, const std::string& action, const std::string& body) {
  const HttpResponse r = http.post(url, envelopeSoap12(body), "application/soap+xml; charset=utf-8; action=\"" + action + "\"");
  try {
    return corpoSoap12(r.body);
  } catch (const Exception& e) {
    // The body is read before the status counts, so a Fault sent with HTTP 500 still shows its
    // reason, here with address and status in front.
    if (r.status >= 400 || r.status < 200)
      throw Exception(QStringLiteral("O serviço %1 respondeu HTTP %2: %3")
                          .arg(QString::fromStdString(enderecoParaMensagem(url)))
                          .arg(r.status)
                          .arg(e.Message()));
    throw;
  }
}

}  // namespace net
