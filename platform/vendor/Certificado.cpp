/*
 * Opens a PKCS#12 file into an object that owns the certificate and its private key, and answers
 * for its validity period and tax id. Carregar reads the file, verifies the password, takes key
 * and certificate out, then caches the dates, holder and CNPJ. The password buffer is overwritten
 * on leaving Carregar, by return or exception, so a caller needs to fill it again for another
 * attempt. ExigirValido is a separate step: loading alone does not reject an expired certificate.
 */
#include "platform/vendor/Certificado.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <QFile>
#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace vendor {

void Senha::Definir(const QString& texto) {
  // The old secret is overwritten before the new one is stored, and the temporary UTF-8 copy is
  // overwritten afterwards.
  Limpar();
  QByteArray b = texto.toUtf8();
  valor_.assign(b.constData(), size_t(b.size()));
  OPENSSL_cleanse(b.data(), size_t(b.size()));
}

void Senha::Limpar() {
  // Must precede clear(), after which the size of the bytes to overwrite is lost. OPENSSL_cleanse
  // is used because a plain memset on memory about to be released may be optimised away.
  if (!valor_.empty()) OPENSSL_cleanse(valor_.data(), valor_.size());
  valor_.clear();
  valor_.shrink_to_fit();
}

namespace {

TDateTime paraData(const ASN1_TIME* t) {
  struct tm tm {};
  ASN1_TIME_to_tm(t, &tm);
  // struct tm counts years from 1900 and months from 0, so 126 and 0 mean January 2026. The time
  // is GMT, as ASN1_TIME_to_tm delivers it.
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

void carregarProvedorLegado() {
  // Certificates exported by older tools use RC2/3DES: OpenSSL 3 keeps them in "legacy".
  static std::once_flag once;
  std::call_once(once, [] {
    // The final 1 keeps OpenSSL's fallback providers available beside "legacy". The result is not
    // checked: without that provider, files needing its algorithms fail later when opened.
    OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
  });
}

}  // namespace

CertificadoA1::~CertificadoA1() {
  // Both functions accept null, so an object left half filled by a failed load is destroyed
  // correctly.
  X509_free(cert_);
  EVP_PKEY_free(chave_);
}

QString CertificadoA1::CNPJDoCertificado(X509* cert) {
  // ICP-Brasil: otherName 2.16.76.1.3.3 in subjectAltName holds the CNPJ.
  GENERAL_NAMES* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  QString cnpj;
  if (nomes) {
    ASN1_OBJECT* oid = OBJ_txt2obj("2.16.76.1.3.3", 1);
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && cnpj.isEmpty(); ++i) {
      const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
      if (g->type != GEN_OTHERNAME || OBJ_cmp(g->d.otherName->type_id, oid) != 0) continue;
      const ASN1_TYPE* v = g->d.otherName->value;
      // These types share the asn1_string member of the union; a value of another type is passed
      // over and the search goes on.
      if (v->type == V_ASN1_OCTET_STRING || v->type == V_ASN1_UTF8STRING || v->type == V_ASN1_PRINTABLESTRING ||
          v->type == V_ASN1_IA5STRING) {
        const ASN1_STRING* s = v->value.asn1_string;
        cnpj = QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
      }
    }
    ASN1_OBJECT_free(oid);
    GENERAL_NAMES_free(nomes);
  }
  if (cnpj.isEmpty()) {
    char cn[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn);
    const QString s = QString::fromUtf8(cn);
    // For a common name "EMPRESA:123" this leaves "123". Without a colon, lastIndexOf gives -1 and
    // the whole name is kept, to be reduced to its digits below.
    cnpj = s.mid(s.lastIndexOf(u':') + 1);
  }
  QString digitos;
  for (QChar c : cnpj)
    if (c.isDigit()) digitos += c;
  return digitos;
}

std::shared_ptr<CertificadoA1> CertificadoA1::Carregar(const QString& caminho, Senha& senha) {
  // Declared ahead of the first throw, so that its destructor wipes the caller's password on every
  // way out.
  struct Limpa {
    Senha& s;
    ~Limpa() { s.Limpar(); }
  } limpa{senha};
  if (caminho.trimmed().isEmpty()) throw Exception(QStringLiteral("Caminho do certificado digital não informado."));
  QFile f(caminho);
  if (!f.exists()) throw Exception(QStringLiteral("Certificado digital não encontrado: %1").arg(caminho));
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Não foi possível ler o certificado digital %1.").arg(caminho));
  const QByteArray dados = f.readAll();
  carregarProvedorLegado();
  // d2i_PKCS12 advances the pointer it is given, hence a separate variable over the buffer.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.constData());
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, dados.size());
  if (!p12)
    throw Exception(QStringLiteral("O arquivo %1 não é um certificado digital A1 (PKCS#12).").arg(caminho));
  // The constructor is private, which rules out make_shared. From here c owns whatever
  // PKCS12_parse stores in it, so the throw below releases a partial result.
  std::shared_ptr<CertificadoA1> c(new CertificadoA1);
  STACK_OF(X509)* cadeia = nullptr;
  const int ok = PKCS12_verify_mac(p12, senha.c_str(), -1) == 1 &&
                 PKCS12_parse(p12, senha.c_str(), &c->chave_, &c->cert_, &cadeia) == 1;
  // Released before the outcome is tested, so the error path leaks neither the container nor the
  // extra certificates. Clearing the error queue keeps these failures from surfacing in later
  // OpenSSL calls on this thread.
  PKCS12_free(p12);
  sk_X509_pop_free(cadeia, X509_free);
  ERR_clear_error();
  if (!ok || !c->cert_ || !c->chave_)
    throw Exception(QStringLiteral("Senha do certificado digital inválida ou certificado corrompido: %1").arg(caminho));
  c->vencimento_ = paraData(X509_get0_notAfter(c->cert_));
  c->inicio_ = paraData(X509_get0_notBefore(c->cert_));
  char cn[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(c->cert_), NID_commonName, cn, sizeof cn);
  c->titular_ = QString::fromUtf8(cn);
  c->cnpj_ = CNPJDoCertificado(c->cert_);
  return c;
}

void CertificadoA1::ExigirValido(TDateTime agora) const {
  // Both limits are inclusive: a moment equal to either date passes.
  if (agora > vencimento_)
    throw Exception(QStringLiteral("Certificado digital vencido em %1.").arg(FormatDateTime(QStringLiteral("dd/mm/yyyy"), vencimento_)));
  if (agora < inicio_)
    throw Exception(QStringLiteral("Certificado digital ainda não é válido (a partir de %1).")
                        .arg(FormatDateTime(QStringLiteral("dd/mm/yyyy"), inicio_)));
}

}  // namespace vendor
