/*
 * Validates CT-e and MDF-e messages against the published packages and builds the 215 rejection
 * for those that fail. RecusaPorEsquemaDFe gets the message out of the service's data,
 * FalhaDeEsquemaDFe validates it from the root, and grupos then walks the tree to validate the
 * contents of infModal and detEvento, each by a schema of its own. The first failure ends the work
 * and its text travels up unchanged into xMotivo. Parsed schemas are shared through a cache
 * guarded by a mutex; documents and validation contexts belong to one call.
 */
#include "EsquemaFakeDFe.h"
#include "Comum.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <QFile>
#include <map>
#include <mutex>

namespace fakesefaz {

namespace {

std::string caminho(const std::string& pacote, const std::string& arquivo) {
  return std::string(TAVRO_ESQUEMAS_DFE) + "/" + pacote + "/" + arquivo;
}

// Asked before a schema is chosen, so that a message or event without a file gets a text of its
// own and not the one for an unreadable schema.
bool existe(const std::string& pacote, const std::string& arquivo) {
  return QFile::exists(QString::fromStdString(caminho(pacote, arquivo)));
}

// Parsed from disk on first use; includes resolve beside the root file.
xmlSchemaPtr esquema(const std::string& pacote, const std::string& arquivo) {
  static std::mutex m;
  // Never destroyed: the schemas stay reachable until the process ends.
  static auto& cache = *new std::map<std::string, xmlSchemaPtr>;
  std::lock_guard<std::mutex> g(m);
  // The full path is the key, which keeps files of equal name in the two packages apart.
  const std::string c = caminho(pacote, arquivo);
  auto it = cache.find(c);
  if (it != cache.end()) return it->second;
  xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(c.c_str());
  xmlSchemaPtr s = xmlSchemaParse(p);
  xmlSchemaFreeParserCtxt(p);
  cache[c] = s;
  return s;
}

// Error callback of validar: a string already filled is left alone, so the first error stands and
// the ones that follow from it are dropped.
void primeira(void* dados, xmlErrorPtr e) {
  auto* s = static_cast<std::string*>(dados);
  if (!s->empty() || !e || !e->message) return;
  *s = e->message;
  while (!s->empty() && (s->back() == '\n' || s->back() == ' ')) s->pop_back();
  if (e->node) *s = std::string(reinterpret_cast<const char*>(static_cast<xmlNodePtr>(e->node)->name)) + ": " + *s;
}

std::string validar(xmlDocPtr doc, const std::string& pacote, const std::string& arquivo) {
  xmlSchemaPtr s = esquema(pacote, arquivo);
  if (!s) return "esquema " + arquivo + " ilegivel";
  std::string falha;
  xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
  xmlSchemaSetValidStructuredErrors(v, primeira, &falha);
  const int r = xmlSchemaValidateDoc(v, doc);
  xmlSchemaFreeValidCtxt(v);
  // Empty means valid to the callers, so a failure code without a message gets a text here.
  if (r != 0 && falha.empty()) falha = arquivo + ": invalido (" + std::to_string(r) + ")";
  return falha;
}

// Anything other than "cte" counts as MDF-e and gets version 3.00.
std::string versao(const std::string& pacote) { return pacote == "cte" ? "_v4.00.xsd" : "_v3.00.xsd"; }

// The schema of an open group's content: the modal by its element, an event by its detail's.
std::string esquemaDoGrupo(const std::string& pacote, const std::string& grupo, const std::string& nome) {
  if (grupo == "infModal") {
    static const std::map<std::string, std::string> cte = {
        {"rodo", "cteModalRodoviario"}, {"rodoOS", "cteModalRodoviarioOS"}, {"aereo", "cteModalAereo"},
        {"aquav", "cteModalAquaviario"}, {"ferrov", "cteModalFerroviario"}, {"duto", "cteModalDutoviario"},
        {"multimodal", "cteMultiModal"}};
    static const std::map<std::string, std::string> mdfe = {{"rodo", "mdfeModalRodoviario"},
                                                            {"aereo", "mdfeModalAereo"},
                                                            {"aquav", "mdfeModalAquaviario"},
                                                            {"ferrov", "mdfeModalFerroviario"}};
    // The same element name leads to different files: "rodo" is cteModalRodoviario_v4.00.xsd in
    // one package and mdfeModalRodoviario_v3.00.xsd in the other. A name outside the table returns
    // empty, which grupos reports as a failure.
    const auto& m = pacote == "cte" ? cte : mdfe;
    const auto it = m.find(nome);
    return it == m.end() ? std::string() : it->second + versao(pacote);
  }
  // This event's element and its schema file are named differently; for the others the element's
  // name is the file's stem.
  const std::string base = nome == "evIncDFeMDFe" ? "evInclusaoDFeMDFe" : nome;
  // Event schemas carry versions of their own, so the first file that exists wins, from the
  // highest version down.
  for (const char* v : {"_v4.00.xsd", "_v3.00.xsd", "_v1.00.xsd"})
    if (existe(pacote, base + v)) return base + v;
  return {};
}

// Walks n and its following siblings depth first and returns the first failure. Groups are found
// at whatever depth they stand, but the walk does not go down into a group once its content is
// validated.
std::string grupos(const std::string& pacote, xmlNodePtr n, std::vector<std::string>* esquemas) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string nome = reinterpret_cast<const char*>(n->name);
    if (nome != "infModal" && nome != "detEvento") {
      const std::string f = grupos(pacote, n->children, esquemas);
      if (!f.empty()) return f;
      continue;
    }
    xmlNodePtr c = n->children;
    while (c && c->type != XML_ELEMENT_NODE) c = c->next;
    // A group with no element inside has nothing to validate here; whether it may be empty is the
    // root schema's matter.
    if (!c) continue;
    const std::string conteudo = reinterpret_cast<const char*>(c->name);
    const std::string xsd = esquemaDoGrupo(pacote, nome, conteudo);
    if (xsd.empty()) return conteudo + ": grupo sem esquema publicado";
    if (esquemas) esquemas->push_back(xsd);
    // The group's schema declares the content element as a root, so the element is copied into a
    // document where it is the root. The original tree stays as it was for the rest of the walk.
    xmlDocPtr copia = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr raiz = xmlDocCopyNode(c, copia, 1);
    xmlDocSetRootElement(copia, raiz);
    // The content may use a namespace declared on an ancestor that was not copied; this puts the
    // declaration on the new root, without which the schema would not recognise the element.
    xmlReconciliateNs(copia, raiz);
    const std::string f = validar(copia, pacote, xsd);
    xmlFreeDoc(copia);
    if (!f.empty()) return f;
  }
  return {};
}

// The validator's text can quote characters such as "<", which would break the reply it is put
// into. Quotes need no change, since the text goes into element content and not into an attribute.
std::string escapar(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '&') out += "&amp;";
    else if (ch == '<') out += "&lt;";
    else if (ch == '>') out += "&gt;";
    else out += ch;
  }
  return out;
}

}  // namespace

std::string FalhaDeEsquemaDFe(const std::string& xml, const std::string& pacote, std::vector<std::string>* esquemas) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "recebido.xml", "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return "XML mal formado";
  const xmlNodePtr raiz = xmlDocGetRootElement(doc);
  std::string nome = raiz ? reinterpret_cast<const char*>(raiz->name) : "";
  // The schema files of the documents themselves are in lower case: CTe becomes "cte", then
  // "cte_v4.00.xsd". Other roots keep their case.
  if (nome == "CTe" || nome == "MDFe")
    for (char& ch : nome) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  const std::string xsd = nome + versao(pacote);
  std::string falha;
  if (nome.empty() || !existe(pacote, xsd)) falha = "mensagem " + nome + " sem esquema publicado";
  else {
    if (esquemas) esquemas->push_back(xsd);
    falha = validar(doc, pacote, xsd);
  }
  // The open groups are looked at only once the root schema has passed, so a failure of the
  // message itself is reported first.
  if (falha.empty()) falha = grupos(pacote, raiz, esquemas);
  xmlFreeDoc(doc);
  return falha;
}

std::string RejeicaoDeEsquemaDFe(const std::string& servico, const std::string& pacote, const std::string& falha) {
  const bool cte = pacote == "cte";
  const std::string ns = cte ? "http://www.portalfiscal.inf.br/cte" : "http://www.portalfiscal.inf.br/mdfe";
  const std::string v = cte ? "4.00" : "3.00";
  const std::string ret = "<tpAmb>2</tpAmb><verAplic>" + std::string(cte ? "FAKE-CTE-4.00" : "FAKE-MDFE-3.00") +
                          "</verAplic>";
  const std::string motivo = "<cStat>215</cStat><xMotivo>Rejeicao: Falha no schema XML [" + escapar(falha) + "]</xMotivo>";
  const std::string tipo = cte ? "CTe" : "MDFe";
  // Puts the reply's element, namespace and version around a body; the branches below differ in
  // the name and in where cUF or cOrgao stands.
  auto raiz = [&](const std::string& nome, const std::string& corpo) {
    return "<" + nome + " xmlns=\"" + ns + "\" versao=\"" + v + "\">" + corpo + "</" + nome + ">";
  };
  // The service's name decides the reply: one containing "Evento" gets retEventoCTe or
  // retEventoMDFe, and a name with none of the three words gets retCTe or retMDFe.
  if (servico.find("Evento") != std::string::npos)
    return raiz("retEvento" + tipo, "<infEvento>" + ret + "<cOrgao>" + (cte ? "35" : "43") + "</cOrgao>" + motivo + "</infEvento>");
  if (servico.find("Consulta") != std::string::npos) return raiz("retConsSit" + tipo, ret + motivo + "<cUF>35</cUF>");
  if (servico.find("Status") != std::string::npos) return raiz("retConsStatServ" + tipo, ret + motivo);
  return raiz("ret" + tipo, ret + "<cUF>" + (cte ? "35" : "43") + "</cUF>" + motivo);
}

bool RecusaPorEsquemaDFe(const std::string& servico, const pugi::xml_node& dados, bool mdfe, Chamada& chamada,
                         std::string& resposta) {
  std::string msg;
  if (servico == "CTeRecepcaoSincV4" || servico == "MDFeRecepcaoSinc") {
    bool ok = false;
    msg = gunzip(QByteArray::fromBase64(QByteArray(dados.text().get())), ok);
    if (!ok) return false;
  } else {
    // Skips text and comments before the message's element. With no element at all the step has
    // nothing to judge, and false hands the call on to the service.
    pugi::xml_node m = dados.first_child();
    while (m && m.type() != pugi::node_element) m = m.next_sibling();
    if (!m) return false;
    msg = xmlDe(m);
  }
  const std::string pacote = mdfe ? "mdfe" : "cte";
  std::vector<std::string> usados;
  chamada.esquema = FalhaDeEsquemaDFe(msg, pacote, &usados);
  // Cleared and rebuilt as one text, the names separated by a space, the root's schema first and
  // those of the groups after it. This is done for valid messages too.
  chamada.esquemas.clear();
  for (const std::string& u : usados) chamada.esquemas += (chamada.esquemas.empty() ? "" : " ") + u;
  if (chamada.esquema.empty()) return false;
  chamada.corpo = msg;
  resposta = RejeicaoDeEsquemaDFe(servico, pacote, chamada.esquema);
  return true;
}

}  // namespace fakesefaz
