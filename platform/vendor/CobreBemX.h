#pragma once
// Stand-in of the bank-slip COM component "CobreBemX.ContaCorrente": objects with the
// component's automation names, each write and call kept in order in one record
// ("Objeto.Membro=valor", "Objeto.Metodo()"; a password reads "***"). A member the component
// does not have is refused, as automation refuses it. ImprimeBoletosSemPreview lays out one
// page per charging document and prints it on the default printer (platform/report's sink)
// without a preview.
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/Variant.h"

namespace rpt {
struct Document;
}

namespace cobrebemx {

class TObjeto {
 public:
  TObjeto(QString caminho, QStringList membros, std::shared_ptr<QStringList> registro);
  virtual ~TObjeto();
  TObjeto(const TObjeto&) = delete;
  TObjeto& operator=(const TObjeto&) = delete;

  void Set(const QString& membro, const Variant& valor);
  Variant Get(const QString& membro) const;
  // A sub-object by its name.
  TObjeto& Objeto(const QString& nome);
  const TObjeto* Objeto(const QString& nome) const;
  const QString& Caminho() const { return caminho_; }
  void AdicionaObjeto(const QString& nome, std::unique_ptr<TObjeto> objeto);

 protected:
  void Registra(const QString& linha) const;
  std::shared_ptr<QStringList> registro_;

 private:
  QString caminho_;
  QStringList membros_;
  std::map<QString, Variant> valores_;
  std::map<QString, std::unique_ptr<TObjeto>> objetos_;
};

// One charging document.
class TDocumento : public TObjeto {
 public:
  TDocumento(const QString& caminho, std::shared_ptr<QStringList> registro);
  // EnderecosEmailSacado.Add: a new address object (Nome, Endereco).
  TObjeto& AdicionaEnderecoEmail();
  int EnderecosEmail() const { return int(enderecos_.size()); }
  const TObjeto& EnderecoEmail(int i) const { return *enderecos_.at(size_t(i)); }

 private:
  std::vector<std::unique_ptr<TObjeto>> enderecos_;
};

class TDocumentosCobranca : public TObjeto {
 public:
  TDocumentosCobranca(const QString& caminho, std::shared_ptr<QStringList> registro);
  void Clear();
  TDocumento& Add();
  int Count() const { return int(documentos_.size()); }
  const TDocumento& Item(int i) const { return *documentos_.at(size_t(i)); }

 private:
  std::vector<std::unique_ptr<TDocumento>> documentos_;
};

class TContaCorrente : public TObjeto {
 public:
  TContaCorrente();
  // The record of everything written and called, in order.
  const QStringList& Registro() const { return *registro_; }
  TDocumentosCobranca& DocumentosCobranca() { return *documentos_; }
  TObjeto& PadroesBoleto() { return Objeto(QStringLiteral("PadroesBoleto")); }
  // Lays out and prints every document without a preview; a printer that does not start
  // raises.
  void ImprimeBoletosSemPreview();
  // The pages ImprimeBoletosSemPreview prints.
  rpt::Document Paginas() const;

 private:
  TDocumentosCobranca* documentos_ = nullptr;
};

// Creates the component ("CobreBemX.ContaCorrente").
std::shared_ptr<TContaCorrente> CriaContaCorrente();

// The nosso número with the check digit the component adds (modulo 11, weights 2 to 9 from
// the right; 10 and 11 give 0).
QString NossoNumeroComDac(const QString& NossoNumero);

}  // namespace cobrebemx
