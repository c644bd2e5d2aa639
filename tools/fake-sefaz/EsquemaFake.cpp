/*
 * Validates a received NF-e message against a published XSD with libxml2 and returns the first
 * complaint as text. EsquemaDaMensagem picks the file from the root element and event type, and
 * FalhaDeEsquema then validates the text against it. Parsed schemas sit in a cache shared by the
 * whole process and guarded by a mutex, while each validation has a document and context of its
 * own.
 */
#include "EsquemaFake.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <mutex>

namespace fakesefaz {

namespace {

// libxml2 calls this for each error. Only the first is kept, because a string already filled is
// left alone; the later ones are often consequences of it. The element's name goes in front when
// the error carries a node.
void juntar(void* dados, xmlErrorPtr e) {
  auto* s = static_cast<std::string*>(dados);
  if (!s->empty() || !e || !e->message) return;
  *s = e->message;
  while (!s->empty() && (s->back() == '\n' || s->back() == ' ')) s->pop_back();
  if (e->node) *s = std::string(reinterpret_cast<const char*>(static_cast<xmlNodePtr>(e->node)->name)) + ": " + *s;
}

// Parsed from disk on first use; includes resolve beside the root file.
xmlSchemaPtr esquema(const std::string& arquivo) {
  static std::mutex m;
  static std::map<std::string, xmlSchemaPtr> cache;
  // Held through the parse too, so two requests that need the same file at once parse it once.
  std::lock_guard<std::mutex> g(m);
  auto it = cache.find(arquivo);
  if (it != cache.end()) return it->second;
  const std::string caminho = std::string(TAVRO_ESQUEMAS_NFE) + "/" + arquivo;
  xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(caminho.c_str());
  xmlSchemaPtr s = xmlSchemaParse(p);
  xmlSchemaFreeParserCtxt(p);
  // A failed parse is kept as null as well: later calls get the same null without reading the disk
  // again.
  cache[arquivo] = s;
  return s;
}

}  // namespace

std::string EsquemaDaMensagem(const std::string& raiz, const std::string& tpEvento) {
  // The type counts for envEvento alone; with another root it is ignored.
  if (raiz == "envEvento") {
    if (tpEvento == "110110") return "envCCe_v1.00.xsd";
    return tpEvento == "110140" ? "envEPEC_v1.00.xsd" : tpEvento == "110111" ? "envEventoCancNFe_v1.00.xsd"
                                                                              : "envEvento_v1.00.xsd";
  }
  static const std::map<std::string, std::string> m = {{"enviNFe", "enviNFe_v4.00.xsd"},
                                                       {"consReciNFe", "consReciNFe_v4.00.xsd"},
                                                       {"consSitNFe", "consSitNFe_v4.00.xsd"},
                                                       {"inutNFe", "inutNFe_v4.00.xsd"},
                                                       {"consStatServ", "consStatServ_v4.00.xsd"}};
  auto it = m.find(raiz);
  return it == m.end() ? std::string() : it->second;
}

std::string FalhaDeEsquema(const std::string& xml, const std::string& arquivo) {
  xmlSchemaPtr s = esquema(arquivo);
  if (!s) return "esquema " + arquivo + " ilegivel";
  // No network access, and parse errors stay off stderr; the caller learns of them by the null
  // document.
  xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "recebido.xml", "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return "XML mal formado";
  std::string falha;
  xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
  xmlSchemaSetValidStructuredErrors(v, juntar, &falha);
  const int r = xmlSchemaValidateDoc(v, doc);
  xmlSchemaFreeValidCtxt(v);
  xmlFreeDoc(doc);
  // An empty result means valid to the callers, so a nonzero code that came without a message
  // still needs some text.
  if (r != 0 && falha.empty()) falha = "invalido (" + std::to_string(r) + ")";
  return falha;
}

}  // namespace fakesefaz
