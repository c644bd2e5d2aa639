#pragma once
// What the remittance and return files of the banks share: a record built field by field at
// the positions of its layout, amounts and dates as the files write them, and a strict reader
// of return records that names the file, line, positions and field of what it refuses.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "module/bank_slips/gbBancos.h"
#include "module/bank_slips/gbCobranca.h"

namespace gbCNAB {

// One record: every field is placed at the positions the layout gives, so a field of the
// wrong width or out of order stops at once instead of shifting the rest of the line.
class Registro {
 public:
  explicit Registro(int tamanho) : tamanho_(tamanho) { linha_.reserve(tamanho); }
  // Positions from 1, both ends included.
  Registro& Campo(int de, int ate, const QString& texto);
  Registro& Brancos(int de, int ate) { return Campo(de, ate, QString(ate - de + 1, u' ')); }
  Registro& Zeros(int de, int ate) { return Campo(de, ate, QString(ate - de + 1, u'0')); }
  // The payer of a 400-position detail, positions 219 to 351: kind, document, name in
  // `larguraNome` (the rest of 235-274 blank) and address.
  Registro& Sacado400(const TgbTitulo& t, int larguraNome);
  // The finished line; a record that is not whole is a fault of its layout.
  const QString& Linha() const;

 private:
  int tamanho_;
  QString linha_;
};

// Whole centavos in `digitos` positions, zero-filled: 123,45 in 13 gives 0000000012345.
QString Valor(double v, int digitos);
QString DDMMAA(TDateTime d);
QString DDMMAAAA(TDateTime d);
QString HHMMSS(TDateTime d);
// Person kinds: "01"/"02"/"03" in the 400-position files.
QString TipoInscricao400(TTipoInscricao t);
// Street, number and complement joined by blanks.
QString EnderecoSacado(const TgbTitulo& t);
// A movement the layout does not map.
[[noreturn]] void OcorrenciaInvalida(const TgbTitulo& t);
// The first slip of a remittance; an empty batch is refused.
const TgbTitulo& PrimeiroTitulo(const TgbCobranca& cobranca);
// The slip's bank code right-aligned with zeros in 3 positions.
QString BancoDoTitulo(const TgbTitulo& t);

// Reads the fields of return records. Every failure names the file, the line (from 1), the
// positions, the field and the text found.
class Leitor {
 public:
  Leitor(const TgbCobranca& cobranca, const TStringList& linhas) : arquivo_(cobranca.NomeArquivo), linhas_(linhas) {}
  int Count() const { return linhas_.Count(); }
  const QString& Linha(int i) const { return linhas_[i]; }
  // Characters de..ate of line i as they stand (blanks where the line is short).
  QString Texto(int i, int de, int ate) const;
  // Every line that is read (all when `lida` is empty) must have the layout's length.
  void ExigeTamanho(int tamanho, const QString& layout, const std::function<bool(int)>& lida = {}) const;
  // Digits only (after trimming with `aparar`); blank or any other character is refused.
  qint64 Numero(int i, int de, int ate, const QString& campo, bool aparar = false) const;
  // The digits divided by 100.
  double Valor(int i, int de, int ate, const QString& campo, bool aparar = false) const;
  // DDMMYY (years above 69 are 19YY, else 20YY) or DDMMYYYY; zeros or blanks are no date
  // (0); a day or month that does not exist is refused.
  TDateTime Data(int i, int de, int ate, const QString& campo) const;
  [[noreturn]] void Recusa(int i, const QString& motivo) const;
  [[noreturn]] void RecusaCampo(int i, int de, int ate, const QString& campo,
                                const QString& motivo) const;

 private:
  QString arquivo_;
  const TStringList& linhas_;
};

// The slips of a return, handed to the collection only when the whole file was read, so a
// refused file never leaves part of its slips behind.
class Lidos {
 public:
  void Adiciona(const TgbTitulo& t);
  // The slips, the file's date and number.
  void Entrega(TgbCobranca& cobranca, TDateTime data, int numero);
  int Count() const { return static_cast<int>(titulos_.size()); }

 private:
  std::vector<std::unique_ptr<TgbTitulo>> titulos_;
};

// The start of every return: the collection's slips cleared, a return without lines refused;
// with `tamanho`, a first line of another length sets laOutro and is refused, else the
// collection takes `layout`.
void IniciaRetorno(TgbCobranca& cobranca, const TStringList& retorno, int tamanho = 0,
                   TLayoutArquivo layout = laOutro);

// The CNAB400 files of banks 341 and 653, which share one layout: the operations of the bank
// of that code and name.
TOpArquivo Remessa400(const QString& codigo, const QString& nome);
TOpArquivo Retorno400(const QString& codigo, const QString& nome);
// Bank 104's code and name in its files and messages.
inline const QString k104 = QStringLiteral("104");
inline const QString kNome104 = QStringLiteral("Caixa Econ. Federal");
// Bank 104's two layouts, and the choice between them by the collection's LayoutArquivo (the
// remittance) or the length of the first line (the return).
bool GerarRemessaCNAB400(TgbCobranca& cobranca, TStringList& remessa);
bool LerRetornoCNAB400(TgbCobranca& cobranca, const TStringList& retorno);
bool GerarRemessaCNAB240(TgbCobranca& cobranca, TStringList& remessa);
bool LerRetornoCNAB240(TgbCobranca& cobranca, const TStringList& retorno);
// Bank 104: the layout by the collection's LayoutArquivo, the return by its first line.
bool GerarRemessa104(TgbCobranca& cobranca, TStringList& remessa);
bool LerRetorno104(TgbCobranca& cobranca, const TStringList& retorno);

}  // namespace gbCNAB
