/*
 * Builds and reads fixed-width bank records. Writing goes through Registro, which takes fields
 * strictly from left to right and hands over its text once the record is full. Reading goes
 * through Leitor, which cuts fields out by position and refuses bad content with an exception
 * naming the file and the line. IniciaRetorno empties the slip list before a return is read, Lidos
 * gathers copies of the slips, and Entrega moves them into the TgbCobranca at the end, so that a
 * refusal midway leaves no partial list.
 */
#include <cmath>

#include "module/bank_slips/banks/gbCNAB_p.h"
#include "platform/rtl/SysUtils.h"

namespace gbCNAB {

// A field is accepted when it starts right after the text so far, has exactly ate - de + 1
// characters and ends within the record. Campo(16, 17, "01") thus needs 15 characters already in
// place; a gap, an overlap or unpadded text throws.
Registro& Registro::Campo(int de, int ate, const QString& texto) {
  if (linha_.size() != de - 1 || texto.size() != ate - de + 1 || ate > tamanho_)
    throw Exception(QStringLiteral("Registro mal formado: posições %1 a %2 com \"%3\" após %4 caracteres.")
                        .arg(QString::number(de), QString::number(ate), texto,
                             QString::number(linha_.size())));
  linha_ += texto;
  return *this;
}

const QString& Registro::Linha() const {
  if (linha_.size() != tamanho_)
    throw Exception(QStringLiteral("Registro incompleto: %1 de %2 caracteres.").arg(linha_.size()).arg(tamanho_));
  return linha_;
}

// Appends 219 to 351, so the line must already hold 218 characters. larguraNome may be at most 40:
// with 30 the name ends at 264 and blanks fill 265 to 274, while a wider name would make the
// address at 275 fail.
Registro& Registro::Sacado400(const TgbTitulo& t, int larguraNome) {
  const TgbPessoa& s = t.Sacado;
  Campo(219, 220, TipoInscricao400(s.TipoInscricao));
  Campo(221, 234, Formatar(s.NumeroCPFCGC, 14, false, u'0'));
  Campo(235, 234 + larguraNome, Formatar(s.Nome, larguraNome));
  if (larguraNome < 40) Brancos(235 + larguraNome, 274);
  return Campo(275, 314, Formatar(EnderecoSacado(t), 40))
      .Campo(315, 326, Formatar(s.Endereco.Bairro, 12))
      .Campo(327, 334, Formatar(s.Endereco.CEP, 8, true, u'0'))
      .Campo(335, 349, Formatar(s.Endereco.Cidade, 15))
      .Campo(350, 351, Formatar(s.Endereco.Estado, 2, false, u' '));
}

// Writes the amount in cents without a separator. Rounding matters: 1.15 * 100 falls just below
// 115 in binary, and truncating would lose a cent.
QString Valor(double v, int digitos) {
  return Formatar(QString::number(std::llround(v * 100)), digitos, false, u'0');
}

QString DDMMAA(TDateTime d) { return FormatDateTime(QStringLiteral("ddmmyy"), d); }
QString DDMMAAAA(TDateTime d) { return FormatDateTime(QStringLiteral("ddmmyyyy"), d); }
QString HHMMSS(TDateTime d) { return FormatDateTime(QStringLiteral("hhnnss"), d); }

QString TipoInscricao400(TTipoInscricao t) {
  return t == tiPessoaFisica ? QStringLiteral("01") : t == tiPessoaJuridica ? QStringLiteral("02") : QStringLiteral("03");
}

QString EnderecoSacado(const TgbTitulo& t) {
  const TgbEndereco& e = t.Sacado.Endereco;
  return e.Rua + u' ' + e.Numero + u' ' + e.Complemento;
}

void OcorrenciaInvalida(const TgbTitulo& t) {
  throw Exception(QString::fromUtf8("Ocorrência inválida em remessa - Nosso número: %1 / Seu número: %2")
                      .arg(t.NossoNumero, t.SeuNumero));
}

const TgbTitulo& PrimeiroTitulo(const TgbCobranca& cobranca) {
  if (cobranca.Titulos.Count() == 0) throw Exception(QString::fromUtf8("Não há títulos para gerar remessa"));
  return *cobranca.Titulos[0];
}

QString BancoDoTitulo(const TgbTitulo& t) {
  return Formatar(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, u'0');
}

// ---------------------------------------------------------------- reading

QString Leitor::Texto(int i, int de, int ate) const {
  // Positions count from 1 and include both ends, while i counts from 0. A short line is padded,
  // so the result has the full field width.
  return linhas_[i].mid(de - 1, ate - de + 1).leftJustified(ate - de + 1, u' ');
}

void Leitor::Recusa(int i, const QString& motivo) const {
  throw Exception(QString::fromUtf8("Arquivo %1, linha %2: %3").arg(arquivo_, QString::number(i + 1), motivo));
}

void Leitor::RecusaCampo(int i, int de, int ate, const QString& campo, const QString& motivo) const {
  const QString onde = de == ate ? QString::fromUtf8("posição %1").arg(de)
                                 : QString::fromUtf8("posições %1 a %2").arg(de).arg(ate);
  throw Exception(QString::fromUtf8("Arquivo %1, linha %2, %3 (%4): \"%5\" %6")
                      .arg(arquivo_, QString::number(i + 1), onde, campo, Texto(i, de, ate), motivo));
}

void Leitor::ExigeTamanho(int tamanho, const QString& layout, const std::function<bool(int)>& lida) const {
  for (int i = 0; i < Count(); ++i)
    if ((!lida || lida(i)) && linhas_[i].size() != tamanho)
      Recusa(i, QString::fromUtf8("o registro tem %1 caracteres; o layout %2 tem registros de %3.")
                    .arg(linhas_[i].size()).arg(layout).arg(tamanho));
}

// Signs, separators and blanks are refused, and so is an empty field. With aparar the outer blanks
// go first, so "  123" reads as 123, but a wholly blank field is still refused.
qint64 Leitor::Numero(int i, int de, int ate, const QString& campo, bool aparar) const {
  QString s = Texto(i, de, ate);
  if (aparar) s = Trim(s);
  bool ok = !s.isEmpty();
  for (QChar c : s) ok = ok && c.unicode() >= u'0' && c.unicode() <= u'9';
  if (!ok) RecusaCampo(i, de, ate, campo, QString::fromUtf8("não é um número."));
  return s.toLongLong();
}

double Leitor::Valor(int i, int de, int ate, const QString& campo, bool aparar) const {
  return static_cast<double>(Numero(i, de, ate, campo, aparar)) / 100.0;
}

TDateTime Leitor::Data(int i, int de, int ate, const QString& campo) const {
  const QString s = Texto(i, de, ate);
  bool zeros = true, digitos = true;
  for (QChar c : s) {
    zeros = zeros && (c == u'0' || c == u' ');
    digitos = digitos && c.unicode() >= u'0' && c.unicode() <= u'9';
  }
  // A field of zeros or blanks means no date and is not an error.
  if (zeros) return TDateTime();
  TDateTime d;
  if (digitos) {
    int ano = s.mid(4).toInt();
    // Two-digit years turn at 70: 70 becomes 1970 and 69 becomes 2069.
    if (s.size() == 6) ano += ano > 69 ? 1900 : 2000;
    if (TryEncodeDate(ano, s.mid(2, 2).toInt(), s.left(2).toInt(), d)) return d;
  }
  RecusaCampo(i, de, ate, campo, QString::fromUtf8("não é uma data válida."));
}

void Lidos::Adiciona(const TgbTitulo& t) {
  auto copia = std::make_unique<TgbTitulo>();
  copia->Assign(t);
  titulos_.push_back(std::move(copia));
}

void Lidos::Entrega(TgbCobranca& cobranca, TDateTime data, int numero) {
  cobranca.DataArquivo = data;
  cobranca.NumeroArquivo = numero;
  // release() gives the slip up to the list, and the emptied pointers are then cleared.
  for (auto& t : titulos_) cobranca.Titulos.Insert(cobranca.Titulos.Count(), t.release());
  titulos_.clear();
}

void IniciaRetorno(TgbCobranca& cobranca, const TStringList& retorno, int tamanho, TLayoutArquivo layout) {
  cobranca.Titulos = TgbTituloList();
  if (retorno.Count() == 0) throw Exception(QString::fromUtf8("O retorno está vazio. Não há dados para processar"));
  if (tamanho == 0) return;
  if (retorno[0].size() != tamanho) {
    // The layout is set before the throw, so the caller can still see that the size was not
    // recognised.
    cobranca.LayoutArquivo = laOutro;
    throw Exception(QStringLiteral("Tamanho de registro diferente de %1 bytes. Tamanho = %2 bytes")
                        .arg(tamanho)
                        .arg(retorno[0].size()));
  }
  cobranca.LayoutArquivo = layout;
}

}  // namespace gbCNAB
