#pragma once
// The company's A1 certificate: a PKCS#12 file opened once with its password, the key kept in
// memory only. The password is wiped as soon as the file is open and goes nowhere else.
#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

#include "platform/rtl/DateTime.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace vendor {

// A secret held in a buffer that is overwritten when cleared or destroyed.
class Senha {
public:
  Senha() = default;
  explicit Senha(const QString& texto) { Definir(texto); }
  ~Senha() { Limpar(); }
  Senha(const Senha&) = delete;
  Senha& operator=(const Senha&) = delete;
  void Definir(const QString& texto);
  void Limpar();
  bool Vazia() const { return valor_.empty(); }
  const char* c_str() const { return valor_.c_str(); }

private:
  std::string valor_;
};

class CertificadoA1 {
public:
  ~CertificadoA1();
  // Opens the file; the password is wiped whatever the outcome. Raises Exception with a
  // Portuguese message for a missing file, a wrong password or a file that is not PKCS#12.
  static std::shared_ptr<CertificadoA1> Carregar(const QString& caminho, Senha& senha);

  X509* Certificado() const { return cert_; }
  EVP_PKEY* Chave() const { return chave_; }
  TDateTime Vencimento() const { return vencimento_; }
  TDateTime InicioValidade() const { return inicio_; }
  QString Titular() const { return titular_; }
  // The tax id the certificate was issued to: ICP-Brasil's CNPJ field, else the digits after
  // the last ":" of the common name.
  QString CNPJ() const { return cnpj_; }
  // Raises "Certificado digital vencido em ..." or "... ainda não é válido" at `agora`.
  void ExigirValido(TDateTime agora) const;

  static QString CNPJDoCertificado(X509* cert);

private:
  CertificadoA1() = default;
  X509* cert_ = nullptr;
  EVP_PKEY* chave_ = nullptr;
  TDateTime vencimento_ = 0, inicio_ = 0;
  QString titular_, cnpj_;
};

}  // namespace vendor
