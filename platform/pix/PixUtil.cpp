/*
 * Turns compressed answer bodies back into plain bytes with zlib, and wraps an OpenSSL private key
 * that is read from PEM, written back and used to sign a certificate request. InflarCorpo picks a
 * window setting from the coding's name and leaves the work to one shared loop. The key object
 * owns its handle from constructor to destructor and cannot be copied, so the handle is freed
 * once. A body that cannot be inflated, an unreadable key and a failed signature raise Exception.
 */
#include "platform/pix/PixUtil.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <memory>

#include "platform/rtl/SysUtils.h"

namespace pix {

namespace {

// janela is zlib's window setting, which also names the wrapper: 15 + 16 expects gzip, 15 the zlib
// header, -15 bare deflate data. The output is cleared first, so a second attempt with another
// setting keeps nothing of the first.
bool inflar(const QByteArray& entrada, int janela, QByteArray& saida) {
  z_stream z{};
  if (inflateInit2(&z, janela) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.constData()));
  z.avail_in = static_cast<uInt>(entrada.size());
  saida.clear();
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    saida.append(buf, int(sizeof buf - z.avail_out));
    // Input used up with room left in the buffer means the end mark will not come. A buffer filled
    // exactly goes round again, as zlib may still hold output.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // cut short
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

struct BioDel { void operator()(BIO* b) const { BIO_free(b); } };
struct ReqDel { void operator()(X509_REQ* r) const { X509_REQ_free(r); } };

[[noreturn]] void falhaSsl(const QString& o_que) { throw Exception(o_que); }

}  // namespace

QByteArray InflarCorpo(const QByteArray& corpo, const QString& codificacao) {
  const QString c = codificacao.trimmed().toLower();
  QByteArray saida;
  if (c == u"gzip" || c == u"x-gzip") {
    if (inflar(corpo, 15 + 16, saida)) return saida;
  } else if (c == u"deflate") {
    if (inflar(corpo, 15, saida) || inflar(corpo, -15, saida)) return saida;
  } else if (c == u"compress" || c == u"x-compress") {
    throw Exception(QStringLiteral("A resposta veio compactada no formato \"compress\", que não é suportado."));
  } else {
    throw Exception(QStringLiteral("A resposta veio compactada num formato desconhecido: %1.").arg(codificacao));
  }
  throw Exception(QStringLiteral("Não foi possível descompactar a resposta (%1).").arg(c));
}

TChavePrivada::TChavePrivada(const QByteArray& pem, const QByteArray& senha) {
  std::unique_ptr<BIO, BioDel> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  // Without a callback OpenSSL takes the last argument as the NUL-terminated password; the copy
  // gives it a writable pointer.
  QByteArray s = senha;
  chave_ = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, s.isEmpty() ? nullptr : s.data());
  if (!chave_) falhaSsl(QStringLiteral("Não foi possível ler a chave privada."));
}

TChavePrivada::~TChavePrivada() { EVP_PKEY_free(static_cast<EVP_PKEY*>(chave_)); }

QByteArray TChavePrivada::Pem() const {
  std::unique_ptr<BIO, BioDel> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), static_cast<EVP_PKEY*>(chave_), nullptr, nullptr, 0, nullptr, nullptr);
  char* p = nullptr;
  // p points into the BIO's own memory, so the bytes are copied before the BIO is freed.
  const long n = BIO_get_mem_data(bio.get(), &p);
  return QByteArray(p, int(n));
}

QByteArray TChavePrivada::GerarCSR(const Assunto& a) const {
  std::unique_ptr<X509_REQ, ReqDel> req(X509_REQ_new());
  X509_REQ_set_version(req.get(), 0);
  // The name belongs to the request: entries go straight into it and it is not freed here.
  X509_NAME* nome = X509_REQ_get_subject_name(req.get());
  const std::pair<const char*, const QString*> campos[] = {{"CN", &a.CN}, {"O", &a.O},   {"OU", &a.OU},
                                                           {"L", &a.L},   {"ST", &a.ST}, {"C", &a.C},
                                                           {"emailAddress", &a.Email}};
  for (const auto& [id, valor] : campos) {
    if (valor->isEmpty()) continue;
    const QByteArray v = valor->toUtf8();
    X509_NAME_add_entry_by_txt(nome, id, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(v.constData()),
                               int(v.size()), -1, 0);
  }
  auto* k = static_cast<EVP_PKEY*>(chave_);
  // The public key goes in before signing because the signature covers it. X509_REQ_sign returns
  // the signature's size, hence the test for <= 0 instead of != 1.
  if (X509_REQ_set_pubkey(req.get(), k) != 1 || X509_REQ_sign(req.get(), k, EVP_sha512()) <= 0)
    falhaSsl(QStringLiteral("Não foi possível assinar a requisição do certificado."));
  std::unique_ptr<BIO, BioDel> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509_REQ(bio.get(), req.get());
  char* p = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &p);
  return QByteArray(p, int(n));
}

}  // namespace pix
