#include "platform/vendor/Assinatura.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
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

#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Certificado.h"

namespace vendor {

namespace {

void iniciarXmlSec() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    if (xmlSecInit() < 0 || xmlSecOpenSSLAppInit(nullptr) < 0 || xmlSecOpenSSLInit() < 0)
      throw Exception(QStringLiteral("Não foi possível iniciar a biblioteca de assinatura XML."));
    // Base64 on one line: the authority refuses line breaks inside the document.
    xmlSecBase64SetDefaultLineSize(1 << 20);
    xmlSecSetDefaultLineFeed(BAD_CAST "");
    // Failures reach the caller as exceptions; xmlsec's own trace would only go to stderr.
    xmlSecErrorsSetCallback([](const char*, int, const char*, const char*, const char*, int, const char*) {});
  });
}

struct DocDel {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocDel>;

Doc ler(const QByteArray& xml) {
  iniciarXmlSec();
  // No network, no DTD, no entities from outside.
  xmlDoc* d = xmlReadMemory(xml.constData(), xml.size(), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  if (!d || !xmlDocGetRootElement(d)) {
    if (d) xmlFreeDoc(d);
    throw Exception(QStringLiteral("XML mal formado: não foi possível assiná-lo nem verificá-lo."));
  }
  if (d->intSubset) {
    xmlFreeDoc(d);
    throw Exception(QStringLiteral("XML com declaração de tipo de documento não é aceito."));
  }
  return Doc(d);
}

void coletar(xmlNode* n, const xmlChar* nome, std::vector<xmlNode*>& out) {
  for (xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(c->name, nome)) out.push_back(c);
    else coletar(c->children, nome, out);
  }
}

void tirarBrancos(xmlNode* n) {
  for (xmlNode* c = n->children; c;) {
    xmlNode* prox = c->next;
    if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    } else if (c->type == XML_ELEMENT_NODE) {
      tirarBrancos(c);
    }
    c = prox;
  }
}

QByteArray gravar(xmlDoc* d) {
  xmlChar* buf = nullptr;
  int n = 0;
  xmlDocDumpMemoryEnc(d, &buf, &n, "UTF-8");
  QByteArray out(reinterpret_cast<const char*>(buf), n);
  xmlFree(buf);
  if (out.startsWith("<?xml")) out = out.mid(out.indexOf("?>") + 2);
  return out.trimmed();
}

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
  EVP_PKEY_up_ref(pkey);
  xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(pkey);
  if (!valor) {
    EVP_PKEY_free(pkey);
    throw Exception(QStringLiteral("Chave do certificado digital não suportada."));
  }
  std::unique_ptr<xmlSecKey, KeyDel> k(xmlSecKeyCreate());
  if (!k || xmlSecKeySetValue(k.get(), valor) < 0) {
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

xmlNode* filhoDs(xmlNode* n, const char* nome) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST nome)) return c;
  return nullptr;
}

QByteArray atributo(xmlNode* n, const char* nome) {
  if (!n) return {};
  xmlChar* v = xmlGetProp(n, BAD_CAST nome);
  QByteArray s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

}  // namespace

QByteArray AssinarXml(const QByteArray& xml, const QString& elemento, const CertificadoA1& cert) {
  Doc d = ler(xml);
  std::vector<xmlNode*> alvos;
  coletar(xmlDocGetRootElement(d.get()), BAD_CAST elemento.toUtf8().constData(), alvos);
  if (alvos.empty()) throw Exception(QStringLiteral("XML sem o elemento %1 a assinar.").arg(elemento));
  for (xmlNode* original : alvos) {
    // Each document of a lot is signed in a document of its own, so a lot of n documents
    // costs n signatures and not n passes over the whole lot. Its parent carries the
    // namespace, so the canonical form is the one it has inside the lot.
    xmlNode* pai = original->parent;
    Doc sozinho(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* copia = xmlDocCopyNode(pai, sozinho.get(), 1);
    xmlDocSetRootElement(sozinho.get(), copia);
    xmlReconciliateNs(sozinho.get(), copia);
    xmlNode* el = nullptr;
    for (xmlNode* c = copia->children; c && !el; c = c->next)
      if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, original->name)) el = c;
    const QString ident = id(el);
    if (ident.isEmpty()) throw Exception(QStringLiteral("Elemento %1 sem o atributo Id: não pode ser assinado.").arg(elemento));
    // A signature already there is replaced.
    if (el->next && el->next->type == XML_ELEMENT_NODE && xmlStrEqual(el->next->name, BAD_CAST "Signature")) {
      xmlNode* velha = el->next;
      xmlUnlinkNode(velha);
      xmlFreeNode(velha);
    }
    xmlNode* sig = xmlSecTmplSignatureCreate(sozinho.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    xmlAddNextSibling(el, sig);
    const QByteArray uri = "#" + ident.toUtf8();
    xmlNode* ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
    xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId);
    xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
    xmlNode* ki = xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr);
    xmlNode* x509 = xmlSecTmplKeyInfoAddX509Data(ki);
    xmlSecTmplX509DataAddCertificate(x509);
    tirarBrancos(sig);
    std::unique_ptr<xmlSecDSigCtx, CtxDel> ctx(xmlSecDSigCtxCreate(nullptr));
    ctx->signKey = chaveDe(cert.Chave(), cert.Certificado()).release();
    if (xmlSecDSigCtxSign(ctx.get(), sig) < 0)
      throw Exception(QStringLiteral("Falha ao assinar o elemento %1 %2.").arg(elemento, ident));
    tirarBrancos(sig);
    xmlNode* assinado = xmlDocCopyNode(copia, d.get(), 1);
    xmlReplaceNode(pai, assinado);
    xmlFreeNode(pai);
  }
  return gravar(d.get());
}

QString VerificarAssinatura(const QByteArray& xml, const QString& elemento) {
  Doc d = ler(xml);
  std::vector<xmlNode*> alvos;
  coletar(xmlDocGetRootElement(d.get()), BAD_CAST elemento.toUtf8().constData(), alvos);
  if (alvos.empty()) throw Exception(QStringLiteral("XML sem o elemento %1.").arg(elemento));
  QString cnpj;
  for (xmlNode* el : alvos) {
    const QString ident = id(el);
    xmlNode* sig = el->next;
    while (sig && sig->type != XML_ELEMENT_NODE) sig = sig->next;
    if (!sig || !xmlStrEqual(sig->name, BAD_CAST "Signature"))
      throw Exception(QStringLiteral("Elemento %1 %2 sem assinatura.").arg(elemento, ident));
    xmlNode* si = filhoDs(sig, "SignedInfo");
    xmlNode* ref = filhoDs(si, "Reference");
    const QByteArray c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    if (atributo(ref, "URI") != "#" + ident.toUtf8())
      throw Exception(QStringLiteral("Assinatura de %1 não referencia o Id %2.").arg(elemento, ident));
    if (atributo(filhoDs(si, "CanonicalizationMethod"), "Algorithm") != c14n ||
        atributo(filhoDs(si, "SignatureMethod"), "Algorithm") != "http://www.w3.org/2000/09/xmldsig#rsa-sha1" ||
        atributo(filhoDs(ref, "DigestMethod"), "Algorithm") != "http://www.w3.org/2000/09/xmldsig#sha1")
      throw Exception(QStringLiteral("Assinatura de %1 com algoritmos diferentes dos do manual.").arg(elemento));
    xmlNode* tr = filhoDs(ref, "Transforms");
    std::vector<QByteArray> transf;
    for (xmlNode* t = tr ? tr->children : nullptr; t; t = t->next)
      if (t->type == XML_ELEMENT_NODE) transf.push_back(atributo(t, "Algorithm"));
    if (transf != std::vector<QByteArray>{"http://www.w3.org/2000/09/xmldsig#enveloped-signature", c14n})
      throw Exception(QStringLiteral("Assinatura de %1 com transformações diferentes das do manual.").arg(elemento));
    xmlNode* certNo = filhoDs(filhoDs(filhoDs(sig, "KeyInfo"), "X509Data"), "X509Certificate");
    if (!certNo) throw Exception(QStringLiteral("Assinatura de %1 sem o certificado em KeyInfo.").arg(elemento));
    xmlChar* b64 = xmlNodeGetContent(certNo);
    const QByteArray der = QByteArray::fromBase64(QByteArray(reinterpret_cast<const char*>(b64)));
    xmlFree(b64);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, der.size());
    if (!cert) throw Exception(QStringLiteral("Certificado da assinatura de %1 ilegível.").arg(elemento));
    EVP_PKEY* pub = X509_get_pubkey(cert);
    cnpj = CertificadoA1::CNPJDoCertificado(cert);
    X509_free(cert);
    std::unique_ptr<xmlSecDSigCtx, CtxDel> ctx(xmlSecDSigCtxCreate(nullptr));
    auto k = chaveDe(pub, nullptr);
    EVP_PKEY_free(pub);
    ctx->signKey = k.release();
    // Only the key given: the KeyInfo is read by us, not by xmlsec's key search.
    ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_DONT_STOP_ON_KEY_FOUND;
    if (xmlSecDSigCtxVerify(ctx.get(), sig) < 0 || ctx->status != xmlSecDSigStatusSucceeded)
      throw Exception(QStringLiteral("Assinatura de %1 %2 inválida.").arg(elemento, ident));
  }
  return cnpj;
}

}  // namespace vendor
