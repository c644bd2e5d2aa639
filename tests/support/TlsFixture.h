/*
 * Makes throwaway P-256 keys and X.509 certificates in memory, signs the server's and the client's
 * with a self-signed authority, and writes them all to a folder. `Criar` runs the whole sequence,
 * with the authority first because its key signs the other two, and returns the paths.
 */
#pragma once
// Certificates made by a test: an authority, a server certificate for 127.0.0.1 and a client
// certificate, written as PEM files (and the client's as a PFX) into a folder of the test.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <string>

namespace tls_teste {

struct Arquivos {
  std::string ca, servidorCert, servidorChave, clienteCert, clienteChave, clientePfx;
  std::string clienteChavePem;  // content
};

// The caller owns the key and frees it with EVP_PKEY_free.
inline EVP_PKEY* novaChave() { return EVP_EC_gen("P-256"); }

// Without an issuer the certificate names and signs itself, which is how the authority is made.
// The caller owns the result.
inline X509* emitir(EVP_PKEY* chave, const char* cn, X509* emissor, EVP_PKEY* chaveEmissor, bool ca, long serie) {
  X509* x = X509_new();
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serie);
  // Valid from an hour ago, so a small clock difference does not make it "not yet valid"; it ends
  // in 30 days.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 30);
  X509_set_pubkey(x, chave);
  X509_NAME* nome = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(x, emissor ? X509_get_subject_name(emissor) : nome);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Gives the extension builder its issuer and subject; a self-signed certificate is both.
  X509V3_set_ctx(&ctx, emissor ? emissor : x, x, nullptr, nullptr, 0);
  auto ext = [&](int nid, const char* valor) {
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
  };
  if (ca) {
    ext(NID_basic_constraints, "critical,CA:TRUE");
    ext(NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ext(NID_basic_constraints, "CA:FALSE");
    // A client that connects by IP address checks this entry, not the common name.
    ext(NID_subject_alt_name, "IP:127.0.0.1");
  }
  // Signed last, since the signature covers all the fields and extensions set above.
  X509_sign(x, chaveEmissor ? chaveEmissor : chave, EVP_sha256());
  return x;
}

inline void gravarCert(const std::string& arq, X509* x) {
  FILE* f = std::fopen(arq.c_str(), "wb");
  PEM_write_X509(f, x);
  std::fclose(f);
}
inline void gravarChave(const std::string& arq, EVP_PKEY* k) {
  FILE* f = std::fopen(arq.c_str(), "wb");
  // No cipher and no password: the key is written as plain PEM.
  PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

inline std::string ler(const std::string& arq) {
  std::ifstream in(arq, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline Arquivos Criar(const std::string& pasta, const char* senhaPfx) {
  // Follows the declaration order of `Arquivos`; the last member is filled once the key file
  // exists.
  Arquivos a{pasta + "/ca.pem", pasta + "/srv.pem", pasta + "/srv.key", pasta + "/cli.pem", pasta + "/cli.key",
             pasta + "/cli.pfx", {}};
  EVP_PKEY* kca = novaChave();
  X509* ca = emitir(kca, "Autoridade de teste", nullptr, nullptr, true, 1);
  EVP_PKEY* ksrv = novaChave();
  X509* srv = emitir(ksrv, "127.0.0.1", ca, kca, false, 2);
  EVP_PKEY* kcli = novaChave();
  X509* cli = emitir(kcli, "cliente", ca, kca, false, 3);
  gravarCert(a.ca, ca);
  gravarCert(a.servidorCert, srv);
  gravarChave(a.servidorChave, ksrv);
  gravarCert(a.clienteCert, cli);
  gravarChave(a.clienteChave, kcli);
  // The PFX carries the client's key and certificate but not the authority; the zeros choose
  // OpenSSL's default algorithms and iteration counts.
  PKCS12* p12 = PKCS12_create(senhaPfx, "cliente", kcli, cli, nullptr, 0, 0, 0, 0, 0);
  FILE* f = std::fopen(a.clientePfx.c_str(), "wb");
  i2d_PKCS12_fp(f, p12);
  std::fclose(f);
  PKCS12_free(p12);
  a.clienteChavePem = ler(a.clienteChave);
  // Certificates and keys are reference counted, so each is released on its own.
  for (X509* x : {ca, srv, cli}) X509_free(x);
  for (EVP_PKEY* k : {kca, ksrv, kcli}) EVP_PKEY_free(k);
  return a;
}

}  // namespace tls_teste
