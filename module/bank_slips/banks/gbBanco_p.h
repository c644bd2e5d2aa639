#pragma once
// What the bank classes share: the short names of the fields they read, the widths they
// format them to, the check-digit helpers and the publishing of their operations.

#include <QString>

#include "module/bank_slips/gbBancos.h"
#include "module/bank_slips/gbCobranca.h"

namespace gbBanco {

// x(n): right-aligned in n positions, zero-filled; a longer x keeps its last n characters.
inline QString Z(const QString& x, int n) { return Formatar(x, n, false, u'0'); }
// x(n, blank): the same, blank-filled.
inline QString B(const QString& x, int n) { return Formatar(x, n, false, u' '); }
// x<n>: left-aligned, blank-filled on the right; a longer x keeps its first n characters.
inline QString E(const QString& x, int n) { return Formatar(x, n, true, u' '); }
// x<n, "0">: left-aligned, zero-filled on the right.
inline QString EZ(const QString& x, int n) { return Formatar(x, n, true, u'0'); }
// The beneficiary code zero-filled to 7 positions, or to as many as it has beyond 7.
QString CedW(const QString& ced);
// The last two digits of the current year.
QString AnoHoje();

// Check digits over digits only: a non-digit stops the operation naming the text.
QString M10(const QString& s);
QString M11(const QString& s, int base);
int R11(const QString& s, int base);  // the bare remainder
QString M11V(const QString& s, int base);
// r = 1 gives "P", r = 0 gives "0", any other r gives 11 - r.
QString RegraP(int r);

// The fields of a slip the bank rules read, by their short names.
struct Campos {
  explicit Campos(const TgbTitulo& t);
  QString ag, dvag, posto, conta, dvconta, tipoconta, tipocontrato, contrato, dvcontrato, corr,
      agcorr, uso, ced, dvced, conv, emp, cart, nosso, parcela, juliana;
  TDateTime venc;
};

// What GerarRemessa and LerRetorno do.
enum class Arquivos {
  Recusados,             // both refuse with the bank's code and name
  RecusadosOutroRetorno,  // the same, the return message speaking of "remessa"
  Nenhum,                // both answer false
  Proprios,              // the bank's own files, published by GB_CLASSE_BANCO_ARQUIVOS
};

// The operations of a bank class; an empty one is left out of the class.
struct Regras {
  QString codigo, nome;
  TOpTitulo digito, campoLivre;
  TOpFormatarBoleto formatar;
  Arquivos arquivos = Arquivos::Recusados;
  TOpDataJuliano dataJuliano;  // bank 399 only
};

// The operations published by their names.
TgbMetodos Publica(const Regras& r);
// The same with the bank's own remittance and return.
TgbMetodos Publica(const Regras& r, TOpArquivo remessa, TOpArquivo retorno);

// A bank class over a table of operations published once.
template <class Self>
class TgbBancoTabela : public TgbBancoClasse {
 public:
  const TgbMetodos& Metodos() const override {
    static const TgbMetodos m = Self::Tabela();
    return m;
  }
};

// The rules that several banks share.
namespace comum {
// 133, 274, 329, 457: the P rule of R11(cart(2) + nosso(11), 7).
QString DigitoCart2Nosso11(TgbTitulo& t);
// ag(4) + cart(2) + nosso(11) + conta(7) + "0".
QString LivreAgCart2Nosso11Conta7(TgbTitulo& t);
// 212, 224, 246, 594, 604, 637, 643, 707: Modulo10(ag(4) + cart(3) + nosso(10)).
QString DigitoAgCart3Nosso10(TgbTitulo& t);
// ag(4) + cart(3) + conv(7) + nosso(10) + DV.
QString LivreAgCart3Conv7Nosso10(TgbTitulo& t);
// 275, 356: Modulo10(nosso(15) + ag(4) + conta(7)).
QString DigitoNosso15AgConta7(TgbTitulo& t);
// 208, 237: the digit and the free field by the correspondent bank.
QString DigitoCorrespondente(TgbTitulo& t);
QString LivreCorrespondente(TgbTitulo& t);
// 133, 208, 274, 457: the printed fields.
void FormatarAgCart2Nosso11(TgbTitulo& t, QString& ag, QString& nosso, QString& cart,
                            QString& especie, QString& uso, const QString& dv);
// 329, 594.
void FormatarNosso11(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie,
                     QString& uso, const QString& dv);
// 212, 246.
void FormatarAg5Ced8(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& especie,
                     QString& uso);
// uso(7) when T(uso) is not empty; else the caller's value stays.
void UsoSePreenchido(const QString& usoBanco, QString& uso);
}  // namespace comum

}  // namespace gbBanco

// One registration routine per bank class.
void RegistraTgbBanco001(); void RegistraTgbBanco004(); void RegistraTgbBanco021();
void RegistraTgbBanco033(); void RegistraTgbBanco094(); void RegistraTgbBanco104();
void RegistraTgbBanco133(); void RegistraTgbBanco208(); void RegistraTgbBanco212();
void RegistraTgbBanco224(); void RegistraTgbBanco237(); void RegistraTgbBanco246();
void RegistraTgbBanco274(); void RegistraTgbBanco275(); void RegistraTgbBanco329();
void RegistraTgbBanco336(); void RegistraTgbBanco341(); void RegistraTgbBanco347();
void RegistraTgbBanco356(); void RegistraTgbBanco399(); void RegistraTgbBanco409();
void RegistraTgbBanco422(); void RegistraTgbBanco453(); void RegistraTgbBanco457();
void RegistraTgbBanco479(); void RegistraTgbBanco594(); void RegistraTgbBanco604();
void RegistraTgbBanco637(); void RegistraTgbBanco643(); void RegistraTgbBanco653();
void RegistraTgbBanco707(); void RegistraTgbBanco745(); void RegistraTgbBanco748();
void RegistraTgbBanco756();

// The class TgbBanco<c> over the Regras that `regras()` returns, and its registration.
#define GB_CLASSE_BANCO(c, regras)                                                         \
  class TgbBanco##c final : public gbBanco::TgbBancoTabela<TgbBanco##c> {                 \
   public:                                                                                \
    QString ClassName() const override { return QStringLiteral("TgbBanco" #c); }          \
    static TgbMetodos Tabela() { return gbBanco::Publica(regras()); }                     \
  };                                                                                      \
  void RegistraTgbBanco##c() {                                                            \
    RegisterClass(QStringLiteral("TgbBanco" #c), [] { return std::make_unique<TgbBanco##c>(); }); \
  }

// The same for a bank that writes and reads its own files.
#define GB_CLASSE_BANCO_ARQUIVOS(c, regras, remessa, retorno)                              \
  class TgbBanco##c final : public gbBanco::TgbBancoTabela<TgbBanco##c> {                 \
   public:                                                                                \
    QString ClassName() const override { return QStringLiteral("TgbBanco" #c); }          \
    static TgbMetodos Tabela() { return gbBanco::Publica(regras(), remessa, retorno); }   \
  };                                                                                      \
  void RegistraTgbBanco##c() {                                                            \
    RegisterClass(QStringLiteral("TgbBanco" #c), [] { return std::make_unique<TgbBanco##c>(); }); \
  }
