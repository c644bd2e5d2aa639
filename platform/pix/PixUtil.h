#pragma once
// What a PIX client needs of zlib and OpenSSL: the compressed answer bodies, the private key
// and the certificate signing request of a client certificate.

#include <QByteArray>
#include <QString>

namespace pix {

// The body of a "gzip" or "deflate" answer inflated (a "deflate" body with or without its zlib
// wrapper). Raises Exception for "compress", for any other coding and for a damaged body.
QByteArray InflarCorpo(const QByteArray& corpo, const QString& codificacao);

// A PEM private key made readable from its text (PEM, with the password when it is encrypted);
// raises Exception when the text holds no key.
class TChavePrivada {
 public:
  explicit TChavePrivada(const QByteArray& pem, const QByteArray& senha = {});
  ~TChavePrivada();
  TChavePrivada(const TChavePrivada&) = delete;
  TChavePrivada& operator=(const TChavePrivada&) = delete;
  QByteArray Pem() const;  // the key again as unencrypted PEM text

  struct Assunto {
    QString CN, O, OU, L, ST, C, Email;
  };
  // A PKCS#10 request of that subject (empty fields left out) signed with SHA-512, as PEM.
  QByteArray GerarCSR(const Assunto& assunto) const;

 private:
  void* chave_ = nullptr;  // EVP_PKEY
};

}  // namespace pix
