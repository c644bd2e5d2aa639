/*
 * Signs chosen elements of an XML document with RSA-SHA1 and checks such signatures. Signing
 * parses the text into a tree, hashes the canonical form of each target, signs a SignedInfo built
 * as text, inserts the Signature right after the target and writes the tree back out. Verification
 * first compares the signature's structure with the one signing produces, then lets xmlsec check
 * it with the key of the certificate found in KeyInfo. Both entry points parse through ler, which
 * also starts the libraries, so nothing here may use xmlsec before it. Failures are reported as
 * exceptions.
 */
#include "platform/vendor/Assinatura.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/c14n.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/errors.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Certificado.h"

namespace vendor {

namespace {

void iniciarXmlSec() {
  static std::once_flag once;
  // If the function throws, call_once leaves the flag unset, so the next document tries the
  // start-up again instead of going on with a half-started library.
  std::call_once(once, [] {
    xmlInitParser();
    if (xmlSecInit() < 0 || xmlSecOpenSSLAppInit(nullptr) < 0 || xmlSecOpenSSLInit() < 0)
      throw Exception(QStringLiteral("Não foi possível iniciar a biblioteca de assinatura XML."));
    // Base64 on one line: the authority refuses line breaks inside the document.
    xmlSecBase64SetDefaultLineSize(1 << 20);
    xmlSecSetDefaultLineFeed(BAD_CAST "");
    // Failures reach the caller as exceptions; xmlsec's own trace would only go to stderr.
    xmlSecErrorsSetCallback([](const char*, int, const char*, const char*, const char*, int, const char*) {});
#if defined(__GLIBC__)
    // A lot's tree is some hundred thousand small blocks: by default the heap freed with it goes
    // back to the system and the next lot faults every page in again, which cost more than the
    // signing itself. Keep it (up to 256 MB) for the next document.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Makes the heap grow with 16 MB to spare, so the many small nodes of a tree need fewer
    // requests to the system.
    mallopt(M_TOP_PAD, 16 << 20);
#endif
  });
}

struct DocDel {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocDel>;

// Parses the text and hands over ownership of the tree; a null document never leaves here.
// Dropping blank nodes changes the tree before it is hashed, so a signature covers the text as
// gravar writes it, not the indentation of the input.
Doc ler(const QByteArray& xml) {
  iniciarXmlSec();
  // No network, no DTD, no entities from outside.
  xmlDoc* d = xmlReadMemory(xml.constData(), xml.size(), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  // No Doc owns the tree yet, so each refusal has to free it by hand before throwing.
  if (!d || !xmlDocGetRootElement(d)) {
    if (d) xmlFreeDoc(d);
    throw Exception(QStringLiteral("XML mal formado: não foi possível assiná-lo nem verificá-lo."));
  }
  // The parser fills intSubset when the text has a DOCTYPE, and that is refused even if it
  // declares nothing.
  if (d->intSubset) {
    xmlFreeDoc(d);
    throw Exception(QStringLiteral("XML com declaração de tipo de documento não é aceito."));
  }
  return Doc(d);
}

// Collects matching elements in document order among n, its following siblings and their
// descendants. Only the local name counts, not the namespace. A match is not searched inside, so
// no collected element contains another.
void coletar(xmlNode* n, const xmlChar* nome, std::vector<xmlNode*>& out) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(c->name, nome)) out.push_back(c);
    else coletar(c->children, nome, out);
  }
}

// The tree written as libxml2 writes it (no declaration, no indentation): elements, their
// namespace declarations and attributes, and text. Anything else in the tree (comments, CDATA,
// entity references, letters outside ASCII in an attribute) leaves it to libxml2's own writer.
class Gravador {
public:
  // Writes n and its subtree, recursing once per level. On false the buffer holds an unfinished
  // piece of text and must be thrown away, as gravar does.
  bool elemento(const xmlNode* n) {
    out_ += '<';
    if (!nome(n->ns, n->name)) return false;
    for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) {
      // The address is copied between double quotes without escaping, so one that contains a quote
      // is left to libxml2.
      if (ns->type != XML_NAMESPACE_DECL || !ns->href || std::strchr(reinterpret_cast<const char*>(ns->href), '"'))
        return false;
      out_ += " xmlns";
      if (ns->prefix) {
        out_ += ':';
        out_ += reinterpret_cast<const char*>(ns->prefix);
      }
      out_ += "=\"";
      out_ += reinterpret_cast<const char*>(ns->href);
      out_ += '"';
    }
    for (const xmlAttr* a = n->properties; a; a = a->next) {
      // An attribute without a child node has an empty value and is written as name="". More than
      // one child, or a child that is not text, means entity references, which this writer does
      // not handle.
      const xmlNode* t = a->children;
      if (a->type != XML_ATTRIBUTE_NODE || (t && (t->type != XML_TEXT_NODE || t->next))) return false;
      out_ += ' ';
      if (!nome(a->ns, a->name)) return false;
      out_ += "=\"";
      if (t && !atributo(t->content)) return false;
      out_ += '"';
    }
    if (!n->children) {
      out_ += "/>";
      return true;
    }
    out_ += '>';
    for (const xmlNode* c = n->children; c; c = c->next) {
      // The test on the name "text" matters because libxml2 marks text that must not be escaped
      // with another name while keeping the same node type.
      if (c->type == XML_ELEMENT_NODE) {
        if (!elemento(c)) return false;
      } else if (c->type == XML_TEXT_NODE && xmlStrEqual(c->name, BAD_CAST "text")) {
        texto(c->content);
      } else {
        return false;
      }
    }
    out_ += "</";
    // The result can be ignored: nome has no path that returns false.
    nome(n->ns, n->name);
    out_ += '>';
    return true;
  }
  QByteArray& saida() { return out_; }

private:
  bool nome(const xmlNs* ns, const xmlChar* local) {
    if (ns && ns->prefix) {
      out_ += reinterpret_cast<const char*>(ns->prefix);
      out_ += ':';
    }
    out_ += reinterpret_cast<const char*>(local);
    return true;
  }
  // Copies unchanged stretches in one go: desde marks the start of the stretch not yet written.
  // For "a<b" it appends "a", then "&lt;", moves desde to "b" and appends that after the loop.
  // Bytes of multibyte UTF-8 letters match no case and pass through as they are.
  void texto(const xmlChar* t) {
    if (!t) return;
    const char* p = reinterpret_cast<const char*>(t);
    const char* desde = p;
    for (; *p; ++p) {
      const char* troca = nullptr;
      switch (*p) {
        case '<': troca = "&lt;"; break;
        case '>': troca = "&gt;"; break;
        case '&': troca = "&amp;"; break;
        // A bare carriage return would be read back as a line feed, which would change the signed
        // content; the character reference survives parsing.
        case '\r': troca = "&#13;"; break;
        default: continue;
      }
      out_.append(desde, p - desde);
      out_ += troca;
      desde = p + 1;
    }
    out_.append(desde, p - desde);
  }
  bool atributo(const xmlChar* t) {
    if (!t) return true;
    const char* p = reinterpret_cast<const char*>(t);
    const char* desde = p;
    for (; *p; ++p) {
      const char* troca = nullptr;
      switch (*p) {
        case '<': troca = "&lt;"; break;
        case '>': troca = "&gt;"; break;
        case '&': troca = "&amp;"; break;
        case '"': troca = "&quot;"; break;
        // Line breaks and tabs written raw in an attribute become spaces when the document is
        // parsed again, so they go out as references to keep the digest valid.
        case '\n': troca = "&#10;"; break;
        case '\r': troca = "&#13;"; break;
        case '\t': troca = "&#9;"; break;
        default:
          // Gives the whole document to libxml2's writer, not just this attribute.
          if (static_cast<unsigned char>(*p) >= 0x80) return false;
          continue;
      }
      out_.append(desde, p - desde);
      out_ += troca;
      desde = p + 1;
    }
    out_.append(desde, p - desde);
    return true;
  }
  QByteArray out_;
};

// The root element as UTF-8, without the declaration, straight into one buffer.
QByteArray gravar(xmlDoc* d, qsizetype tamanho) {
  Gravador g;
  // Leaves room for the signatures so the buffer seldom has to move: an input of 10,000 bytes
  // reserves 10,000 + 2,500 + 1,024 = 13,524.
  g.saida().reserve(tamanho + tamanho / 4 + 1024);
  if (g.elemento(xmlDocGetRootElement(d))) return std::move(g.saida());
  // The fallback starts again from the root with an empty buffer; what the Gravador had written is
  // dropped.
  xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
  if (!buf) throw Exception(QStringLiteral("Sem memória para gravar o documento assinado."));
  xmlNodeDumpOutput(buf, d, xmlDocGetRootElement(d), 0, 0, "UTF-8");
  xmlOutputBufferFlush(buf);
  // Copied before the close, which frees the content.
  QByteArray out(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)), qsizetype(xmlOutputBufferGetSize(buf)));
  xmlOutputBufferClose(buf);
  return out.trimmed();
}

// Returns the Id and also registers it with the document. Without a DTD the parser does not know
// that this attribute is an identifier, and xmlsec could not resolve a reference such as "#Id". An
// element without the attribute gives an empty string.
QString id(xmlNode* el) {
  xmlAttr* a = xmlHasProp(el, BAD_CAST "Id");
  if (!a) return {};
  xmlChar* v = xmlNodeListGetString(el->doc, a->children, 1);
  const QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
  xmlFree(v);
  xmlAddID(nullptr, el->doc, BAD_CAST s.toUtf8().constData(), a);
  return s;
}

struct KeyDel {
  void operator()(xmlSecKey* k) const { xmlSecKeyDestroy(k); }
};
struct CtxDel {
  void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};

std::unique_ptr<xmlSecKey, KeyDel> chaveDe(EVP_PKEY* pkey, X509* cert) {
  // xmlsec adopts one reference to the key, so one is added for it here and the caller still has
  // to free its own.
  EVP_PKEY_up_ref(pkey);
  xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(pkey);
  if (!valor) {
    // Nothing was adopted, so the reference added above is given back.
    EVP_PKEY_free(pkey);
    throw Exception(QStringLiteral("Chave do certificado digital não suportada."));
  }
  std::unique_ptr<xmlSecKey, KeyDel> k(xmlSecKeyCreate());
  if (!k || xmlSecKeySetValue(k.get(), valor) < 0) {
    // The value belongs to the key only after xmlSecKeySetValue succeeds; until then it must be
    // destroyed separately.
    xmlSecKeyDataDestroy(valor);
    throw Exception(QStringLiteral("Não foi possível preparar a chave do certificado digital."));
  }
  if (cert) {
    xmlSecKeyDataPtr x = xmlSecKeyEnsureData(k.get(), xmlSecOpenSSLKeyDataX509Id);
    X509* a = X509_dup(cert);
    X509* b = X509_dup(cert);
    if (!x || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x, a) < 0 || xmlSecOpenSSLKeyDataX509AdoptCert(x, b) < 0)
      throw Exception(QStringLiteral("Não foi possível anexar o certificado digital à assinatura."));
  }
  return k;
}

// Looks only at direct children and takes the first match. A null parent gives null, so calls can
// be nested along a path and the result tested once at the end.
xmlNode* filhoDs(xmlNode* n, const char* nome) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST nome)) return c;
  return nullptr;
}

// A missing node and a missing attribute both give an empty value, so in VerificarAssinatura they
// fail the comparison with the expected text like any wrong value.
QByteArray atributo(xmlNode* n, const char* nome) {
  if (!n) return {};
  xmlChar* v = xmlGetProp(n, BAD_CAST nome);
  QByteArray s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

}  // namespace

namespace {

// The nodes of the signed element's subtree, for its canonical form (the reference "#Id"
// with the enveloped transform: the signature is its sibling, so nothing is taken out).
int visivel(void* alvo, xmlNodePtr no, xmlNodePtr pai) {
  // A namespace declaration is not a full node and has no parent link to follow, so the climb
  // starts at the element it was reported for.
  const xmlNode* n = (!no || no->type == XML_NAMESPACE_DECL) ? pai : no;
  for (; n; n = n->parent)
    if (n == alvo) return 1;
  return 0;
}

QByteArray canonico(xmlDoc* d, xmlNode* el) {
  xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
  if (!buf) throw Exception(QStringLiteral("Sem memória para assinar o documento."));
  // The whole document is walked and visivel decides what is written, so namespaces declared above
  // el still count as being in scope for it.
  const int r = xmlC14NExecute(d, visivel, el, XML_C14N_1_0, nullptr, 0, buf);
  QByteArray out;
  if (r >= 0) out = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)), int(xmlOutputBufferGetSize(buf)));
  // Closed before the error is thrown, so neither outcome leaks the buffer.
  xmlOutputBufferClose(buf);
  if (r < 0) throw Exception(QStringLiteral("Não foi possível obter a forma canônica do documento a assinar."));
  return out;
}

// The canonical walk visits every node of the document it is given, so each document of a
// lot stands in for the lot's root while it is made canonical and goes back to its place: a
// lot of n documents costs n passes over one document each, not over the whole lot, and no
// node is copied. Only a document that declares its own namespace (the NF-e does) is lifted,
// so its canonical form is the one it has inside the lot; the small event lots are walked
// whole.
QByteArray canonicoIsolado(xmlDoc* d, xmlNode* el) {
  xmlNode* topo = el->parent;
  xmlNode* raiz = xmlDocGetRootElement(d);
  // With the target directly under the root, or as the root itself, there is no enclosing document
  // to lift out.
  if (!topo || topo->type != XML_ELEMENT_NODE || topo == raiz) return canonico(d, el);
  bool declarado = !topo->ns;
  // Compares pointers, not addresses as text: the namespace in use must be the very declaration
  // made on topo. One inherited from further up would be out of reach once topo is lifted.
  for (xmlNs* n = topo->nsDef; n && !declarado; n = n->next) declarado = n == topo->ns;
  if (!declarado) return canonico(d, el);
  // The place in the lot is noted first, because unlinking clears these links.
  xmlNode* pai = topo->parent;
  xmlNode* prox = topo->next;
  xmlUnlinkNode(topo);
  // Detaches the lot's root without freeing it. Until raiz is put back, the Doc does not own the
  // rest of the lot.
  xmlDocSetRootElement(d, topo);
  QByteArray out;
  try {
    out = canonico(d, el);
  } catch (...) {
    // The exception is held back so that the tree is restored first; the empty result then raises
    // the error below.
    out.clear();
  }
  xmlDocSetRootElement(d, raiz);
  // Goes back in front of its former next sibling, or to the end if it was the last child, so the
  // order of the lot does not change.
  if (prox) xmlAddPrevSibling(prox, topo);
  else xmlAddChild(pai, topo);
  if (out.isEmpty()) throw Exception(QStringLiteral("Não foi possível obter a forma canônica do documento a assinar."));
  return out;
}

QByteArray sha1(const QByteArray& dados) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(dados.constData(), size_t(dados.size()), md, &n, EVP_sha1(), nullptr);
  return QByteArray(reinterpret_cast<const char*>(md), int(n));
}

// The first EVP_DigestSignFinal, without a buffer, only gives the largest possible size; the
// second one signs and sets n to the length really used, to which the result is cut.
QByteArray rsaSha1(EVP_PKEY* chave, const QByteArray& dados) {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> c(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t n = 0;
  if (!c || EVP_DigestSignInit(c.get(), nullptr, EVP_sha1(), nullptr, chave) != 1 ||
      EVP_DigestSignUpdate(c.get(), dados.constData(), size_t(dados.size())) != 1 ||
      EVP_DigestSignFinal(c.get(), nullptr, &n) != 1)
    throw Exception(QStringLiteral("Falha ao assinar com a chave do certificado digital."));
  QByteArray s(qsizetype(n), '\0');
  if (EVP_DigestSignFinal(c.get(), reinterpret_cast<unsigned char*>(s.data()), &n) != 1)
    throw Exception(QStringLiteral("Falha ao assinar com a chave do certificado digital."));
  s.resize(qsizetype(n));
  return s;
}

}  // namespace

// Signs each element with the given local name and returns the document without an XML
// declaration. The first failure throws and nothing is returned, so a lot is never delivered
// partly signed.
QByteArray AssinarXml(const QByteArray& xml, const QString& elemento, const CertificadoA1& cert) {
  Doc d = ler(xml);
  // Collected before the tree is changed. The pointers stay valid because the loop only adds or
  // removes Signature siblings and puts a lifted document back as the same node.
  std::vector<xmlNode*> alvos;
  coletar(xmlDocGetRootElement(d.get()), BAD_CAST elemento.toUtf8().constData(), alvos);
  if (alvos.empty()) throw Exception(QStringLiteral("XML sem o elemento %1 a assinar.").arg(elemento));
  unsigned char* der = nullptr;
  // With der null, OpenSSL allocates the buffer itself, so it has to be released with
  // OPENSSL_free. The certificate is the same for every target and is encoded once.
  const int tamanho = i2d_X509(cert.Certificado(), &der);
  if (tamanho <= 0) throw Exception(QStringLiteral("Certificado digital ilegível: não pode ir na assinatura."));
  const QByteArray certificado = QByteArray(reinterpret_cast<const char*>(der), tamanho).toBase64();
  OPENSSL_free(der);
  for (xmlNode* el : alvos) {
    xmlAttr* a = xmlHasProp(el, BAD_CAST "Id");
    xmlChar* v = a ? xmlNodeListGetString(el->doc, a->children, 1) : nullptr;
    const QByteArray ident(reinterpret_cast<const char*>(v));
    xmlFree(v);
    // The Reference points to the element by its Id, so without one there would be nothing to
    // refer to.
    if (ident.isEmpty()) throw Exception(QStringLiteral("Elemento %1 sem o atributo Id: não pode ser assinado.").arg(elemento));
    // A signature already there is replaced.
    xmlNode* prox = el->next;
    while (prox && prox->type != XML_ELEMENT_NODE) prox = prox->next;
    if (prox && xmlStrEqual(prox->name, BAD_CAST "Signature")) {
      xmlUnlinkNode(prox);
      xmlFreeNode(prox);
    }
    // A SHA-1 digest has 20 bytes, which makes 28 Base64 characters.
    const QByteArray digest = sha1(canonicoIsolado(d.get(), el)).toBase64();
    // Written by hand already in canonical form: start and end tags even for empty elements,
    // double quotes, no blanks between tags. These bytes are signed without a canonical pass, so a
    // self-closing tag or an added space here would make the signatures fail verification.
    const QByteArray assinado =
        "<SignedInfo><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">"
        "</CanonicalizationMethod><SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
        "<Reference URI=\"#" + ident + "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-"
        "signature\"></Transform><Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform>"
        "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod><DigestValue>" +
        digest + "</DigestValue></Reference></SignedInfo>";
    // SignedInfo's canonical form carries the signature's namespace it inherits.
    QByteArray canonicoSI = assinado;
    // "<SignedInfo" has 11 characters, so the declaration lands just before the ">". In the
    // document itself it stands only on Signature, from which SignedInfo inherits it.
    canonicoSI.insert(11, " xmlns=\"http://www.w3.org/2000/09/xmldsig#\"");
    const QByteArray valor = rsaSha1(cert.Chave(), canonicoSI).toBase64();
    const QByteArray assinatura = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" + assinado +
                                  "<SignatureValue>" + valor + "</SignatureValue><KeyInfo><X509Data><X509Certificate>" +
                                  certificado + "</X509Certificate></X509Data></KeyInfo></Signature>";
    xmlNode* lista = nullptr;
    // Parsed in the context of the parent, so the new nodes belong to the same document and can be
    // linked in directly.
    if (xmlParseInNodeContext(el->parent, assinatura.constData(), int(assinatura.size()), 0, &lista) != XML_ERR_OK || !lista)
      throw Exception(QStringLiteral("Falha ao assinar o elemento %1 %2.").arg(elemento, QString::fromUtf8(ident)));
    // From here the tree owns the signature. As a sibling of the target it stays outside the
    // digest just computed.
    xmlAddNextSibling(el, lista);
  }
  return gravar(d.get(), xml.size());
}

// Checks the signature of each element with the given local name and throws at the first one that
// fails. The result is what CNPJDoCertificado gives for the certificate of the last element
// checked.
QString VerificarAssinatura(const QByteArray& xml, const QString& elemento) {
  Doc d = ler(xml);
  std::vector<xmlNode*> alvos;
  coletar(xmlDocGetRootElement(d.get()), BAD_CAST elemento.toUtf8().constData(), alvos);
  if (alvos.empty()) throw Exception(QStringLiteral("XML sem o elemento %1.").arg(elemento));
  QString cnpj;
  for (xmlNode* el : alvos) {
    // Needed for more than the messages: it registers the Id that xmlsec looks up during the
    // verification below.
    const QString ident = id(el);
    // The supplementary group of the QR code (infCTeSupl, infNFeSupl) sits between the signed
    // element and its signature.
    xmlNode* sig = el->next;
    auto suplementar = [](xmlNode* n) {
      // Matches by both ends of the name: "infCTeSupl" starts with "inf" and ends with "Supl", so
      // it is stepped over, while "Signature" stops the search.
      const QByteArray nome(reinterpret_cast<const char*>(n->name));
      return nome.startsWith("inf") && nome.endsWith("Supl");
    };
    while (sig && (sig->type != XML_ELEMENT_NODE || suplementar(sig))) sig = sig->next;
    if (!sig || !xmlStrEqual(sig->name, BAD_CAST "Signature"))
      throw Exception(QStringLiteral("Elemento %1 %2 sem assinatura.").arg(elemento, ident));
    xmlNode* si = filhoDs(sig, "SignedInfo");
    xmlNode* ref = filhoDs(si, "Reference");
    const QByteArray c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    // Ties the signature to this element. Otherwise a signature that is valid for some other
    // element of the document would be accepted for this one.
    if (atributo(ref, "URI") != "#" + ident.toUtf8())
      throw Exception(QStringLiteral("Assinatura de %1 não referencia o Id %2.").arg(elemento, ident));
    // These are the algorithms AssinarXml writes; a change there has to be made here too.
    if (atributo(filhoDs(si, "CanonicalizationMethod"), "Algorithm") != c14n ||
        atributo(filhoDs(si, "SignatureMethod"), "Algorithm") != "http://www.w3.org/2000/09/xmldsig#rsa-sha1" ||
        atributo(filhoDs(ref, "DigestMethod"), "Algorithm") != "http://www.w3.org/2000/09/xmldsig#sha1")
      throw Exception(QStringLiteral("Assinatura de %1 com algoritmos diferentes dos do manual.").arg(elemento));
    xmlNode* tr = filhoDs(ref, "Transforms");
    std::vector<QByteArray> transf;
    for (xmlNode* t = tr ? tr->children : nullptr; t; t = t->next)
      if (t->type == XML_ELEMENT_NODE) transf.push_back(atributo(t, "Algorithm"));
    // Compares the whole list, so a missing, extra or swapped transform is refused as well.
    if (transf != std::vector<QByteArray>{"http://www.w3.org/2000/09/xmldsig#enveloped-signature", c14n})
      throw Exception(QStringLiteral("Assinatura de %1 com transformações diferentes das do manual.").arg(elemento));
    xmlNode* certNo = filhoDs(filhoDs(filhoDs(sig, "KeyInfo"), "X509Data"), "X509Certificate");
    if (!certNo) throw Exception(QStringLiteral("Assinatura de %1 sem o certificado em KeyInfo.").arg(elemento));
    xmlChar* b64 = xmlNodeGetContent(certNo);
    const QByteArray der = QByteArray::fromBase64(QByteArray(reinterpret_cast<const char*>(b64)));
    xmlFree(b64);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_X509 moves the pointer it is given, which is why p is a separate variable and der keeps
    // its start.
    X509* cert = d2i_X509(nullptr, &p, der.size());
    if (!cert) throw Exception(QStringLiteral("Certificado da assinatura de %1 ilegível.").arg(elemento));
    // Gives a reference of its own, so the key outlives the certificate freed below.
    EVP_PKEY* pub = X509_get_pubkey(cert);
    cnpj = CertificadoA1::CNPJDoCertificado(cert);
    X509_free(cert);
    std::unique_ptr<xmlSecDSigCtx, CtxDel> ctx(xmlSecDSigCtxCreate(nullptr));
    auto k = chaveDe(pub, nullptr);
    // chaveDe added its own reference, so this one can go as soon as it returns.
    EVP_PKEY_free(pub);
    // The context takes over the key and destroys it together with itself; keeping it in k as well
    // would free it twice.
    ctx->signKey = k.release();
    // Only the key given: the KeyInfo is read by us, not by xmlsec's key search.
    ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_DONT_STOP_ON_KEY_FOUND;
    // A result that is not negative only means that the signature could be processed. Whether
    // digest and signature value match is told by status, so both must be tested.
    if (xmlSecDSigCtxVerify(ctx.get(), sig) < 0 || ctx->status != xmlSecDSigStatusSucceeded)
      throw Exception(QStringLiteral("Assinatura de %1 %2 inválida.").arg(elemento, ident));
  }
  return cnpj;
}

}  // namespace vendor
