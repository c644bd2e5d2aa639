#pragma once
// The slip forms: the common one (TBoleto) and the forms of banks 021, 104 and of bank 399's
// unregistered slips. Each is a banded report of four panels (delivery receipt, payer's
// receipt, registration slip, compensation slip) whose components are found by name; the
// title fills them (PreencherBoleto*) and the output operations lay them out.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/rtl/DateTime.h"

namespace rpt {
class Report;
class Band;
struct Element;
struct Document;
}  // namespace rpt

class TBoleto {
 public:
  enum class Modelo { Comum, Banco021, Banco104, SemRegistro };

  TBoleto();
  virtual ~TBoleto();
  TBoleto(const TBoleto&) = delete;
  TBoleto& operator=(const TBoleto&) = delete;
  virtual QString ClassName() const { return QStringLiteral("TBoleto"); }
  Modelo ModeloBoleto() const { return modelo_; }

  rpt::Report& QuickRep() { return *rep_; }

  // Components by name, ignoring case; C raises when the design has none.
  bool Tem(const QString& nome) const;
  rpt::Element& C(const QString& nome);
  rpt::Band& Banda(const QString& nome);
  QString Caption(const QString& nome) { return texto(nome); }
  void SetCaption(const QString& nome, const QString& texto);
  bool Visivel(const QString& nome);
  void SetVisivel(const QString& nome, bool visivel);
  void SetFonte(const QString& nome, double pontos);
  void SetPosicao(const QString& nome, double top, double left);
  void SetTop(const QString& nome, double top);
  void SetLargura(const QString& nome, double largura);
  // Z-order inside the band: the last element paints over the others.
  void BringToFront(const QString& nome);
  void SendToBack(const QString& nome);
  // A memo's lines.
  QStringList Linhas(const QString& nome);
  void SetLinhas(const QString& nome, const QStringList& linhas);

  // The printer the report prints on: an index of rpt::InstalledPrinters(), -1 the default.
  int PrinterIndex = -1;
  QString NomeImpressora() const;

  // Lays out the pages (the report prints even without data); `agora` 0 reads the clock.
  rpt::Document Prepare(TDateTime agora = 0);

  // The compensation band's before-print handler: the bar image is already in place.
  void bandDetalheBeforePrint(rpt::Band& Sender, bool& PrintBand);

 protected:
  explicit TBoleto(Modelo modelo);

 private:
  QString texto(const QString& nome);
  std::unique_ptr<rpt::Report> rep_;
  Modelo modelo_;
};

class TBoleto021 : public TBoleto {
 public:
  TBoleto021() : TBoleto(Modelo::Banco021) {}
  QString ClassName() const override { return QStringLiteral("TBoleto021"); }
};

class TBoleto104 : public TBoleto {
 public:
  TBoleto104() : TBoleto(Modelo::Banco104) {}
  QString ClassName() const override { return QStringLiteral("TBoleto104"); }
};

class TBoletoSemRegistro : public TBoleto {
 public:
  TBoletoSemRegistro() : TBoleto(Modelo::SemRegistro) {}
  QString ClassName() const override { return QStringLiteral("TBoletoSemRegistro"); }
};

// The three lines of the bank-104 receipt's customer-service memo: an installation setting
// ("boletos.ini" beside the executable, section "Banco104", keys "Atendimento1" to
// "Atendimento3"), empty when unset.
QStringList LinhasAtendimento104();

// Our own logo of a bank word: the word lettered in a frame (PNG bytes, made once per word).
QByteArray LogotipoBanco(const QString& palavra);
