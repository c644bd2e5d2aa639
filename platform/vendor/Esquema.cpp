#include "platform/vendor/Esquema.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace vendor::esquema {

struct ArquivoEsquema {
  const char* nome;
  const char* texto;
};
extern const ArquivoEsquema kArquivosEsquema[];
extern const std::size_t kTotalArquivosEsquema;

namespace {

const ArquivoEsquema* procurar(const char* url) {
  if (!url) return nullptr;
  const char* nome = url;
  for (const char* p = url; *p; ++p)
    if (*p == '/' || *p == '\\') nome = p + 1;
  for (std::size_t i = 0; i < kTotalArquivosEsquema; ++i)
    if (qstrcmp(kArquivosEsquema[i].nome, nome) == 0) return &kArquivosEsquema[i];
  return nullptr;
}

// Includes and imports are answered from the embedded set only: an unknown name fails
// instead of reaching a disk or a network.
xmlParserInputPtr carregador(const char* url, const char*, xmlParserCtxtPtr ctxt) {
  const ArquivoEsquema* a = procurar(url);
  if (!a) return nullptr;
  xmlParserInputPtr in = xmlNewStringInputStream(ctxt, reinterpret_cast<const xmlChar*>(a->texto));
  if (in) in->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
  return in;
}

void semMensagens(void*, xmlErrorPtr) {}

struct EsquemaCompilado {
  xmlSchemaPtr esquema = nullptr;
  QString erro;
};

std::mutex& trava() {
  static std::mutex m;
  return m;
}

// Parsed once per process and kept: validation contexts share it read-only.
xmlSchemaPtr compilado(const QString& arquivo) {
  static std::map<QString, EsquemaCompilado> cache;
  std::lock_guard<std::mutex> g(trava());
  auto it = cache.find(arquivo);
  if (it == cache.end()) {
    EsquemaCompilado c;
    const QByteArray base = QByteArray("/tavro/esquemas/nfe/") + arquivo.toUtf8();
    if (!procurar(base.constData())) {
      c.erro = QStringLiteral("Esquema %1 não faz parte do pacote da NF-e 4.00.").arg(arquivo);
    } else {
      const xmlExternalEntityLoader anterior = xmlGetExternalEntityLoader();
      xmlSetExternalEntityLoader(carregador);
      xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(base.constData());
      xmlSchemaSetParserStructuredErrors(p, semMensagens, nullptr);
      c.esquema = xmlSchemaParse(p);
      xmlSchemaFreeParserCtxt(p);
      xmlSetExternalEntityLoader(anterior);
      if (!c.esquema) c.erro = QStringLiteral("Esquema %1 não pôde ser lido.").arg(arquivo);
    }
    it = cache.emplace(arquivo, std::move(c)).first;
  }
  if (!it->second.esquema) throw Exception(it->second.erro);
  return it->second.esquema;
}

QString nomeLocal(const xmlNode* n) { return QString::fromUtf8(reinterpret_cast<const char*>(n->name)); }

// "/enviNFe/NFe[2]/infNFe/det[3]/prod/cEAN": the position only where a name repeats.
QString caminhoDe(const xmlNode* n) {
  QString out;
  for (; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
    int pos = 0, total = 0;
    for (const xmlNode* s = n->parent ? n->parent->children : n; s; s = s->next) {
      if (s->type != XML_ELEMENT_NODE || !xmlStrEqual(s->name, n->name)) continue;
      ++total;
      if (s == n) pos = total;
    }
    QString parte = QStringLiteral("/") + nomeLocal(n);
    if (total > 1) parte += QStringLiteral("[%1]").arg(pos);
    out.prepend(parte);
  }
  return out.isEmpty() ? QStringLiteral("/") : out;
}

QString chaveDe(const xmlNode* n) {
  for (; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
    if (!xmlStrEqual(n->name, BAD_CAST "NFe")) continue;
    for (const xmlNode* c = n->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE || !xmlStrEqual(c->name, BAD_CAST "infNFe")) continue;
      xmlChar* id = xmlGetProp(c, BAD_CAST "Id");
      const QString chave = id ? QString::fromUtf8(reinterpret_cast<const char*>(id)).mid(3) : QString();
      xmlFree(id);
      return chave;
    }
  }
  return {};
}

// The validator's message without its namespaces in braces and its trailing line break.
QString limpar(const char* m) {
  QString s = QString::fromUtf8(m ? m : "").trimmed();
  int a;
  while ((a = s.indexOf(QLatin1String("{http"))) >= 0) {
    const int b = s.indexOf(u'}', a);
    if (b < 0) break;
    s.remove(a, b - a + 1);
  }
  return s;
}

struct Coleta {
  std::vector<Falha> falhas;
};

void coletar(void* dados, xmlErrorPtr e) {
  auto* c = static_cast<Coleta*>(dados);
  Falha f;
  const xmlNode* n = static_cast<const xmlNode*>(e->node);
  f.caminho = n ? caminhoDe(n) : QStringLiteral("/");
  f.documento = n ? chaveDe(n) : QString();
  f.mensagem = limpar(e->message);
  c->falhas.push_back(std::move(f));
}

struct Doc {
  xmlDocPtr d;
  ~Doc() { xmlFreeDoc(d); }
};

}  // namespace

std::vector<Falha> Verificar(const QByteArray& xml, const QString& arquivo) {
  const xmlSchemaPtr esquema = compilado(arquivo);
  Coleta coleta;
  Doc doc{xmlReadMemory(xml.constData(), int(xml.size()), "mensagem.xml", "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
  if (!doc.d) {
    const xmlError* e = xmlGetLastError();
    coleta.falhas.push_back({QStringLiteral("/"), e ? limpar(e->message) : QStringLiteral("XML mal formado"), QString()});
    return coleta.falhas;
  }
  std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> v(xmlSchemaNewValidCtxt(esquema),
                                                                         xmlSchemaFreeValidCtxt);
  xmlSchemaSetValidStructuredErrors(v.get(), coletar, &coleta);
  const int r = xmlSchemaValidateDoc(v.get(), doc.d);
  if (r != 0 && coleta.falhas.empty())
    coleta.falhas.push_back({QStringLiteral("/"), QStringLiteral("falha interna do validador (%1)").arg(r), QString()});
  return coleta.falhas;
}

void Validar(const QByteArray& xml, const QString& arquivo, const QString& documento) {
  const std::vector<Falha> falhas = Verificar(xml, arquivo);
  if (falhas.empty()) return;
  const Falha& f = falhas.front();
  const QString quem = f.documento.isEmpty() ? documento : QStringLiteral("NF-e ") + f.documento;
  throw Exception(QStringLiteral("%1 recusada pelo esquema %2 da SEFAZ, elemento %3: %4 Nada foi enviado.")
                      .arg(quem, arquivo, f.caminho, f.mensagem));
}

QByteArray Texto(const QString& arquivo) {
  for (std::size_t i = 0; i < kTotalArquivosEsquema; ++i)
    if (arquivo == QLatin1String(kArquivosEsquema[i].nome)) return QByteArray(kArquivosEsquema[i].texto);
  return {};
}

QStringList Arquivos() {
  QStringList out;
  for (std::size_t i = 0; i < kTotalArquivosEsquema; ++i) out << QString::fromLatin1(kArquivosEsquema[i].nome);
  return out;
}

}  // namespace vendor::esquema
