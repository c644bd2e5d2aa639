// SOAP 1.1 in RPC style: the services that declare an encoding and typed string arguments.
#include <pugixml.hpp>

#include "platform/net/HttpClient.h"
#include "platform/net/Soap.h"

namespace net::soap {

namespace {

std::string Local(const char* nome) {
  const std::string n(nome);
  const auto p = n.find(':');
  return p == std::string::npos ? n : n.substr(p + 1);
}

// Looks at direct children alone and ignores prefixes; the first match wins, and an empty node
// means none.
pugi::xml_node Filho(const pugi::xml_node& n, const char* nome) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && Local(c.name()) == nome) return c;
  return {};
}

pugi::xml_node PrimeiroElemento(const pugi::xml_node& n) {
  pugi::xml_node c = n.first_child();
  while (c && c.type() != pugi::node_element) c = c.next_sibling();
  return c;
}

// Case does not matter; any other name, the empty one included, means UTF-8. EnvelopeRpc and
// ChamarRpc both ask here, so the declaration, the bytes and the Content-Type charset agree.
bool Latin1(const std::string& codificacao) {
  QString c = QString::fromStdString(codificacao).toUpper();
  return c == QLatin1String("ISO-8859-1") || c == QLatin1String("LATIN1");
}

// The text of an element: markup escaped; outside Latin-1, a character reference.
QString Escapar(const QString& t, bool latin1) {
  QString r;
  r.reserve(t.size());
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c == u'&') r += QLatin1String("&amp;");
    else if (c == u'<') r += QLatin1String("&lt;");
    else if (c == u'>') r += QLatin1String("&gt;");
    else if (latin1 && c.unicode() > 0xFF) {
      char32_t cp = c.unicode();
      // QString holds a character beyond U+FFFF as two units. They are joined into one reference,
      // and ++i steps over the second: D83D DE00 becomes &#128512;.
      if (c.isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) cp = QChar::surrogateToUcs4(c, t[++i]);
      r += QStringLiteral("&#%1;").arg(quint32(cp));
    } else r += c;
  }
  return r;
}

}  // namespace

std::string EnvelopeRpc(const Interface& i, const std::string& operacao, const std::vector<ArgumentoRpc>& args) {
  const bool latin1 = Latin1(i.codificacao);
  QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QString::fromStdString(latin1 ? "ISO-8859-1" : "utf-8"));
  x += QStringLiteral(
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<NS1:%1 xmlns:NS1=\"%2\">")
           .arg(QString::fromStdString(operacao), QString::fromStdString(i.ns));
  for (const ArgumentoRpc& a : args) {
    const QString nome = QString::fromStdString(a.nome);
    // The value is joined on after arg() has run, so a "%1" inside it stays plain text.
    x += QStringLiteral("<%1 xsi:type=\"xsd:string\">").arg(nome) + Escapar(a.valor, latin1) + QStringLiteral("</%1>").arg(nome);
  }
  x += QStringLiteral("</NS1:%1></SOAP-ENV:Body></SOAP-ENV:Envelope>").arg(QString::fromStdString(operacao));
  // toLatin1 cannot keep a character above 0xFF; Escapar has already turned those in the values
  // into references.
  const QByteArray b = latin1 ? x.toLatin1() : x.toUtf8();
  return std::string(b.constData(), std::size_t(b.size()));
}

QString LerRespostaRpc(std::string_view envelope, const std::string& operacao) {
  pugi::xml_document d;
  // The declaration names the encoding (ISO-8859-1 or UTF-8); pugixml reads both.
  if (!d.load_buffer(envelope.data(), envelope.size(), pugi::parse_default, pugi::encoding_auto))
    throw Exception(QStringLiteral("Resposta do serviço não é XML válido."));
  const pugi::xml_node env = d.document_element();
  if (Local(env.name()) != "Envelope") throw Exception(QStringLiteral("Resposta do serviço não é um envelope SOAP."));
  const pugi::xml_node body = Filho(env, "Body");
  if (!body) throw Exception(QStringLiteral("Resposta do serviço sem o corpo SOAP."));
  // The payload is the Body's first element, which skips white space and comments before it.
  const pugi::xml_node c = PrimeiroElemento(body);
  if (!c) throw Exception(QStringLiteral("Resposta do serviço com o corpo SOAP vazio."));
  if (Local(c.name()) == "Fault") {
    QString texto = QString::fromUtf8(Filho(c, "faultstring").text().get()).trimmed();
    if (texto.isEmpty()) texto = QStringLiteral("O serviço respondeu com uma falha SOAP sem descrição.");
    // The separate type lets ChamarRpc tell a fault, whose text must reach the user, from an
    // answer it could not read.
    throw ESoapFault(QStringLiteral("O serviço recusou a chamada: ") + texto);
  }
  // For operation Consulta the element must be ConsultaResponse, under any prefix.
  if (Local(c.name()) != operacao + "Response")
    throw Exception(QStringLiteral("Resposta do serviço inesperada: %1 no lugar de %2Response.")
                        .arg(QString::fromUtf8(c.name()), QString::fromStdString(operacao)));
  // The result is taken by position, whatever its name. An answer without a child element gives an
  // empty string, as does an empty result.
  const pugi::xml_node r = PrimeiroElemento(c);
  return r ? QString::fromUtf8(r.text().get()) : QString();
}

QString ChamarRpc(TSoapCliente& cliente, const Interface& i, const std::string& operacao, const std::vector<ArgumentoRpc>& args) {
  if (cliente.URL().empty()) throw Exception(QStringLiteral("Endereço do serviço SOAP não informado."));
  const std::string corpo = EnvelopeRpc(i, operacao, args);
  // The hook gets the same text that is posted, and runs first, so an exception from it stops the
  // call before anything is sent.
  if (cliente.OnBeforeExecute) cliente.OnBeforeExecute(operacao, corpo);
  const std::string charset = Latin1(i.codificacao) ? "ISO-8859-1" : "utf-8";
  std::vector<std::string> cabecalhos{"Content-Type: text/xml; charset=" + charset};
  if (!i.acaoPadrao.empty()) cabecalhos.push_back("SOAPAction: \"" + i.Acao(operacao) + "\"");
  const HttpResponse r = cliente.Http().send("POST", cliente.URL(), cabecalhos, &corpo);
  try {
    return LerRespostaRpc(r.body, operacao);
  } catch (const ESoapFault&) {
    // SOAP 1.1 sends faults with HTTP 500, so they must pass here before the status test below
    // would replace the service's own words.
    throw;
  } catch (const Exception&) {
    // Outside 2xx an unreadable answer is often an error page, so the status says more than the
    // parse error. Within 2xx the parse error goes on unchanged.
    if (r.status < 200 || r.status >= 300)
      throw Exception(QStringLiteral("O serviço %1 respondeu HTTP %2.")
                          .arg(QString::fromStdString(enderecoParaMensagem(cliente.URL())))
                          .arg(r.status));
    throw;
  }
}

}  // namespace net::soap
