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

const char* const kPacotes[] = {"nfe", "cte", "mdfe"};

// By the package's folder and the file's name: the packages share file names (the signature,
// the basic types) that are not the same text.
const ArquivoEsquema* procurar(const char* url) {
  if (!url) return nullptr;
  const char* nome = url;
  const char* pasta = url;
  for (const char* p = url; *p; ++p)
    if (*p == '/' || *p == '\\') {
      pasta = nome;
      nome = p + 1;
    }
  const QByteArray chave = QByteArray(pasta, int(nome - pasta - (nome > pasta ? 1 : 0))) + '/' + nome;
  for (std::size_t i = 0; i < kTotalArquivosEsquema; ++i)
    if (qstrcmp(kArquivosEsquema[i].nome, chave.constData()) == 0) return &kArquivosEsquema[i];
  return nullptr;
}

const ArquivoEsquema* doPacote(const QString& pacote, const QString& arquivo) {
  const QByteArray url = QByteArray("/tavro/esquemas/") + pacote.toUtf8() + '/' + arquivo.toUtf8();
  return procurar(url.constData());
}

// The package whose root schema this is: root names are unique across the three.
QString pacoteDe(const QString& arquivo) {
  for (const char* p : kPacotes)
    if (doPacote(QLatin1String(p), arquivo)) return QLatin1String(p);
  return {};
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
xmlSchemaPtr compilado(const QString& pacote, const QString& arquivo) {
  // Never destroyed: the schemas stay reachable until the process ends, and no exit path frees
  // one still in use.
  static auto& cache = *new std::map<QString, EsquemaCompilado>;
  std::lock_guard<std::mutex> g(trava());
  const QString nome = pacote + u'/' + arquivo;
  auto it = cache.find(nome);
  if (it == cache.end()) {
    EsquemaCompilado c;
    const QByteArray base = QByteArray("/tavro/esquemas/") + nome.toUtf8();
    if (pacote.isEmpty() || !procurar(base.constData())) {
      c.erro = QStringLiteral("Esquema %1 não faz parte dos pacotes publicados da NF-e 4.00, do CT-e 4.00 e do MDF-e 3.00.")
                   .arg(arquivo);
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
    it = cache.emplace(nome, std::move(c)).first;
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

// The document an element lies in: its kind and key, from the Id of its inf group.
struct Documento {
  QString chave, modelo;
};
Documento documentoDe(const xmlNode* n) {
  static const struct {
    const char *raiz, *inf, *modelo;
    int prefixo;
  } kTipos[] = {{"NFe", "infNFe", "NF-e", 3}, {"CTe", "infCte", "CT-e", 3}, {"MDFe", "infMDFe", "MDF-e", 4}};
  for (; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
    for (const auto& t : kTipos) {
      if (!xmlStrEqual(n->name, BAD_CAST t.raiz)) continue;
      for (const xmlNode* c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !xmlStrEqual(c->name, BAD_CAST t.inf)) continue;
        xmlChar* id = xmlGetProp(c, BAD_CAST "Id");
        const QString chave = id ? QString::fromUtf8(reinterpret_cast<const char*>(id)).mid(t.prefixo) : QString();
        xmlFree(id);
        return {chave, QLatin1String(t.modelo)};
      }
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
  QString prefixo;             // the open group's path in the whole message
  const xmlNode* origem = nullptr;  // that group, for the document it lies in
};

void coletar(void* dados, xmlErrorPtr e) {
  auto* c = static_cast<Coleta*>(dados);
  Falha f;
  const xmlNode* n = static_cast<const xmlNode*>(e->node);
  f.caminho = c->prefixo + (n ? caminhoDe(n) : (c->prefixo.isEmpty() ? QStringLiteral("/") : QString()));
  const Documento d = documentoDe(c->origem ? c->origem : n);
  f.documento = d.chave;
  f.modelo = d.modelo;
  f.mensagem = limpar(e->message);
  c->falhas.push_back(std::move(f));
}

struct Doc {
  xmlDocPtr d;
  ~Doc() { xmlFreeDoc(d); }
};

void validarDoc(xmlSchemaPtr esquema, xmlDocPtr doc, Coleta& coleta) {
  std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> v(xmlSchemaNewValidCtxt(esquema),
                                                                         xmlSchemaFreeValidCtxt);
  xmlSchemaSetValidStructuredErrors(v.get(), coletar, &coleta);
  const int r = xmlSchemaValidateDoc(v.get(), doc);
  if (r != 0 && coleta.falhas.empty())
    coleta.falhas.push_back({coleta.prefixo.isEmpty() ? QStringLiteral("/") : coleta.prefixo,
                             QStringLiteral("falha interna do validador (%1)").arg(r), QString(), QString()});
}

// The schema of the content of an open group of a CT-e or MDF-e package: the modal by its
// element, the event by its detail's element.
QString esquemaDoGrupo(const QString& pacote, const QByteArray& grupo, const QByteArray& conteudo) {
  if (grupo == "infModal") {
    static const std::map<QByteArray, const char*> cte = {
        {"rodo", "cteModalRodoviario_v4.00.xsd"}, {"rodoOS", "cteModalRodoviarioOS_v4.00.xsd"},
        {"aereo", "cteModalAereo_v4.00.xsd"},     {"aquav", "cteModalAquaviario_v4.00.xsd"},
        {"ferrov", "cteModalFerroviario_v4.00.xsd"}, {"duto", "cteModalDutoviario_v4.00.xsd"},
        {"multimodal", "cteMultiModal_v4.00.xsd"}};
    static const std::map<QByteArray, const char*> mdfe = {{"rodo", "mdfeModalRodoviario_v3.00.xsd"},
                                                           {"aereo", "mdfeModalAereo_v3.00.xsd"},
                                                           {"aquav", "mdfeModalAquaviario_v3.00.xsd"},
                                                           {"ferrov", "mdfeModalFerroviario_v3.00.xsd"}};
    const auto& m = pacote == u"cte" ? cte : mdfe;
    const auto it = m.find(conteudo);
    return it == m.end() ? QString() : QString::fromLatin1(it->second);
  }
  // An event's schema is named after its element, in the version it was published in.
  const QString nome = conteudo == "evIncDFeMDFe" ? QStringLiteral("evInclusaoDFeMDFe") : QString::fromUtf8(conteudo);
  for (const char* v : {"_v4.00.xsd", "_v3.00.xsd", "_v1.00.xsd"})
    if (doPacote(pacote, nome + QLatin1String(v))) return nome + QLatin1String(v);
  return {};
}

// Each open group's content, copied into a document of its own (its namespace with it) and
// validated against its schema.
void validarGrupos(const QString& pacote, xmlNodePtr n, Coleta& coleta) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const bool aberto = xmlStrEqual(n->name, BAD_CAST "infModal") || xmlStrEqual(n->name, BAD_CAST "detEvento");
    if (!aberto) {
      validarGrupos(pacote, n->children, coleta);
      continue;
    }
    xmlNodePtr conteudo = n->children;
    while (conteudo && conteudo->type != XML_ELEMENT_NODE) conteudo = conteudo->next;
    if (!conteudo) continue;  // the root schema already refuses an empty group
    const QByteArray nome(reinterpret_cast<const char*>(conteudo->name));
    const QString xsd = esquemaDoGrupo(pacote, QByteArray(reinterpret_cast<const char*>(n->name)), nome);
    Coleta grupo;
    grupo.prefixo = caminhoDe(n);
    grupo.origem = n;
    if (xsd.isEmpty()) {
      const Documento d = documentoDe(n);
      coleta.falhas.push_back({grupo.prefixo + u'/' + QString::fromUtf8(nome),
                               QStringLiteral("O grupo %1 não tem esquema publicado no pacote.").arg(QString::fromUtf8(nome)),
                               d.chave, d.modelo});
      continue;
    }
    const xmlSchemaPtr esquema = compilado(pacote, xsd);
    Doc copia{xmlNewDoc(BAD_CAST "1.0")};
    xmlNodePtr raiz = xmlDocCopyNode(conteudo, copia.d, 1);
    if (!raiz) continue;
    xmlDocSetRootElement(copia.d, raiz);
    xmlReconciliateNs(copia.d, raiz);
    validarDoc(esquema, copia.d, grupo);
    for (auto& f : grupo.falhas) coleta.falhas.push_back(std::move(f));
  }
}

}  // namespace

std::vector<Falha> Verificar(const QByteArray& xml, const QString& arquivo) {
  const QString pacote = pacoteDe(arquivo);
  const xmlSchemaPtr esquema = compilado(pacote, arquivo);
  Coleta coleta;
  Doc doc{xmlReadMemory(xml.constData(), int(xml.size()), "mensagem.xml", "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
  if (!doc.d) {
    const xmlError* e = xmlGetLastError();
    coleta.falhas.push_back(
        {QStringLiteral("/"), e ? limpar(e->message) : QStringLiteral("XML mal formado"), QString(), QString()});
    return coleta.falhas;
  }
  validarDoc(esquema, doc.d, coleta);
  if (pacote != u"nfe") validarGrupos(pacote, xmlDocGetRootElement(doc.d), coleta);
  return coleta.falhas;
}

void Validar(const QByteArray& xml, const QString& arquivo, const QString& documento) {
  const std::vector<Falha> falhas = Verificar(xml, arquivo);
  if (falhas.empty()) return;
  const Falha& f = falhas.front();
  const QString quem = f.documento.isEmpty() ? documento : f.modelo + u' ' + f.documento;
  // The NF-e is feminine; the CT-e, the MDF-e and what the components send of them masculine.
  const bool feminino = pacoteDe(arquivo) == u"nfe" || quem.startsWith(QLatin1String("Consulta"));
  throw Exception(QStringLiteral("%1 %2 pelo esquema %3 da SEFAZ, elemento %4: %5 Nada foi enviado.")
                      .arg(quem, feminino ? QStringLiteral("recusada") : QStringLiteral("recusado"), arquivo, f.caminho,
                           f.mensagem));
}

QByteArray Texto(const QString& arquivo, const QString& pacote) {
  const ArquivoEsquema* a = doPacote(pacote, arquivo);
  return a ? QByteArray(a->texto) : QByteArray();
}

QStringList Arquivos(const QString& pacote) {
  QStringList out;
  const QByteArray prefixo = pacote.toUtf8() + '/';
  for (std::size_t i = 0; i < kTotalArquivosEsquema; ++i) {
    const QByteArray nome(kArquivosEsquema[i].nome);
    if (nome.startsWith(prefixo)) out << QString::fromLatin1(nome.mid(prefixo.size()));
  }
  return out;
}

}  // namespace vendor::esquema
