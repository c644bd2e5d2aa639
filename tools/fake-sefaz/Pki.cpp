/*
 * Builds a small test certificate hierarchy in a folder: a self-signed CA, a loopback server
 * certificate and three company bundles that share one key. GerarPki has each certificate signed
 * by the CA, so the CA and its key must exist first, then writes PEM and PKCS#12 files and returns
 * their paths. Each call makes new keys and writes the same file names, so a client that kept an
 * earlier CA will not accept the new certificates.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "FakeSefaz.h"

namespace fakesefaz {

namespace {

// The caller owns the key and releases it with EVP_PKEY_free.
EVP_PKEY* novaChave() {
  EVP_PKEY* k = EVP_RSA_gen(2048);
  if (!k) throw std::runtime_error("RSA key generation failed");
  return k;
}

// `valor` uses OpenSSL's configuration syntax; with no configuration database behind it, it cannot
// refer to a named section. X509_add_ext stores a copy, hence the free at the end.
void extensao(X509* cert, X509* emissor, int nid, const char* valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
  X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
  if (!e) throw std::runtime_error(std::string("bad extension ") + valor);
  X509_add_ext(cert, e, -1);
  X509_EXTENSION_free(e);
}

// `desde` and `ate` are seconds from now, negative for the past. A null `emissor` with a null
// `chaveEmissor` makes the certificate self-signed; a null `san` leaves that extension out.
X509* certificado(EVP_PKEY* chave, const std::string& cn, X509* emissor, EVP_PKEY* chaveEmissor, long desde, long ate,
                  bool ca, const char* san) {
  // Counts across calls, so certificates made by one process never share a serial under the same
  // CA name.
  static long serie = 1;
  X509* c = X509_new();
  // Versions count from zero: 2 is X.509 v3, which the extensions need.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serie++);
  X509_gmtime_adj(X509_getm_notBefore(c), desde);
  X509_gmtime_adj(X509_getm_notAfter(c), ate);
  X509_set_pubkey(c, chave);
  X509_NAME* nome = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  // The subject must be complete by now, since a self-signed certificate copies it as its issuer.
  X509_set_issuer_name(c, emissor ? X509_get_subject_name(emissor) : nome);
  X509* quem = emissor ? emissor : c;
  extensao(c, quem, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
  extensao(c, quem, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
  if (!ca) extensao(c, quem, NID_ext_key_usage, "serverAuth,clientAuth");
  if (san) extensao(c, quem, NID_subject_alt_name, san);
  // The signature covers every field above, so nothing may be set after it.
  X509_sign(c, chaveEmissor ? chaveEmissor : chave, EVP_sha256());
  return c;
}

void gravarPem(const QString& caminho, X509* cert, EVP_PKEY* chave) {
  BIO* b = BIO_new_file(caminho.toLocal8Bit().constData(), "w");
  if (cert) PEM_write_bio_X509(b, cert);
  if (chave) PEM_write_bio_PrivateKey(b, chave, nullptr, nullptr, 0, nullptr, nullptr);
  BIO_free(b);
}

// The CA travels in the bundle as its chain; the zeros take OpenSSL's default algorithms and
// iterations.
void gravarP12(const QString& caminho, const QString& senha, EVP_PKEY* chave, X509* cert, X509* ca) {
  STACK_OF(X509)* cadeia = sk_X509_new_null();
  sk_X509_push(cadeia, ca);
  PKCS12* p = PKCS12_create(senha.toUtf8().constData(), "A1", chave, cert, cadeia, 0, 0, 0, 0, 0);
  // Frees the stack alone: the CA still belongs to the caller.
  sk_X509_free(cadeia);
  if (!p) throw std::runtime_error("PKCS12_create failed");
  BIO* b = BIO_new_file(caminho.toLocal8Bit().constData(), "wb");
  i2d_PKCS12_bio(b, p);
  BIO_free(b);
  PKCS12_free(p);
}

}  // namespace

Pki GerarPki(const QString& pasta, const QString& cnpj, const QString& senha) {
  QDir().mkpath(pasta);
  Pki p;
  p.pasta = pasta;
  p.senha = senha;
  p.cnpj = cnpj;
  const long dia = 86400;
  EVP_PKEY* kCa = novaChave();
  X509* ca = certificado(kCa, "AC TESTE NFE", nullptr, nullptr, -dia, 3650 * dia, true, nullptr);
  EVP_PKEY* kSrv = novaChave();
  X509* srv = certificado(kSrv, "127.0.0.1", ca, kCa, -dia, 365 * dia, false, "IP:127.0.0.1,DNS:localhost");
  EVP_PKEY* kA1 = novaChave();
  const std::string outro = "otherName:2.16.76.1.3.3;UTF8:" + cnpj.toStdString();
  X509* a1 = certificado(kA1, "EMPRESA DEMONSTRACAO LTDA:" + cnpj.toStdString(), ca, kCa, -dia, 365 * dia, false,
                         outro.c_str());
  // Valid from 30 days ago until yesterday, so it is born expired; key, name and CNPJ equal the
  // good A1's, leaving the dates as the difference under test.
  X509* vencido = certificado(kA1, "EMPRESA DEMONSTRACAO LTDA:" + cnpj.toStdString(), ca, kCa, -30 * dia, -dia, false,
                              outro.c_str());
  X509* alheio = certificado(kA1, "OUTRA EMPRESA LTDA:11222333000181", ca, kCa, -dia, 365 * dia, false,
                             "otherName:2.16.76.1.3.3;UTF8:11222333000181");
  p.ca = QDir(pasta).filePath(QStringLiteral("ca.pem"));
  p.servidorCert = QDir(pasta).filePath(QStringLiteral("servidor.pem"));
  p.servidorChave = QDir(pasta).filePath(QStringLiteral("servidor-chave.pem"));
  p.a1 = QDir(pasta).filePath(QStringLiteral("empresa-a1.pfx"));
  p.a1Vencido = QDir(pasta).filePath(QStringLiteral("empresa-a1-vencido.pfx"));
  p.a1OutroCnpj = QDir(pasta).filePath(QStringLiteral("outra-a1.pfx"));
  gravarPem(p.ca, ca, nullptr);
  gravarPem(p.servidorCert, srv, nullptr);
  gravarPem(p.servidorChave, nullptr, kSrv);
  gravarP12(p.a1, senha, kA1, a1, ca);
  gravarP12(p.a1Vencido, senha, kA1, vencido, ca);
  gravarP12(p.a1OutroCnpj, senha, kA1, alheio, ca);
  // The three company certificates share kA1, so five certificates go with only three keys.
  for (X509* c : {ca, srv, a1, vencido, alheio}) X509_free(c);
  for (EVP_PKEY* k : {kCa, kSrv, kA1}) EVP_PKEY_free(k);
  return p;
}

}  // namespace fakesefaz
