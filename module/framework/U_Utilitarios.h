#pragma once
// Plain routines shared by the payment, bank-slip, printing and e-document screens: fixed-width
// texts, digits-only document numbers, check digits of bank slips, branches and accounts,
// the NF-e access-key check, SHA-1 and the module's six-bit text encoding.

#include <QString>
#include <array>
#include <cstdint>

#include "platform/rtl/DateTime.h"

// ---------------------------------------------------------------- texts and numbers

// Blanks (or zeros) before the trimmed text; their count is Tamanho minus the length of the
// text before trimming, none when that is 0 or less.
QString EspacosEsquerda(const QString& Texto, int Tamanho);
QString ZerosEsquerda(const QString& Texto, int Tamanho);
// Removes the blanks (only ' ') at the end, then at the start.
QString TiraEspacos(const QString& Texto);
QString RepeteCaractere(QChar Caractere, int Quantidade);
// The digits of Texto as a number with at least 14 digits; "00000000000000" without digits.
QString CNPJSomenteNumeros(const QString& Texto);
QString TrocaCaractere(const QString& Texto, QChar De, QChar Para);
// "1.234,56" -> 1234.56; Padrao when the text is no number. ',' is always the decimal
// separator, whatever the workstation's settings.
double TextoParaValor(const QString& Texto, double Padrao);
// Texto without Quantidade characters from position Inicio (1-based, out of range ignored).
QString RemoveTrecho(const QString& Texto, int Inicio, int Quantidade);

struct TPartesDataHora {
  uint16_t Ano = 0;
  uint16_t Mes = 0;
  uint16_t Dia = 0;
  uint16_t Hora = 0;
  uint16_t Minuto = 0;
  uint16_t Segundo = 0;
  uint16_t Milissegundo = 0;
};
void DecodificaDataHora(TPartesDataHora& Partes, TDateTime Data);

// ---------------------------------------------------------------- check digits

// General digit (position 5) of a 44-digit bank-slip bar code. False for any text that is
// not 44 digits.
bool ValidaCodigoBarras(const QString& CodigoBarras);
// The general digit over the bar code's other 43 digits: weights 2..9 from the right, 11
// minus the remainder; remainders 0, 1 and 10 give 1. A non-digit raises EConvertError.
QString DigitoGeralCodigoBarras(const QString& Digitos43);
// Field digits (positions 10, 21, 32) of a 47-digit typed line. False for any text that is
// not 47 digits.
bool ValidaLinhaDigitavel(const QString& Linha);
// Check digit of a branch or account of at most 7 digits. A non-digit or a longer number
// raises EConvertError.
QString DigitoAgenciaConta(const QString& Numero);
// Modulo-10 or modulo-11 digit of the digits of Numero (other characters are skipped);
// 0 for any other modulo.
int DigitoModulo(const QString& Numero, int Modulo);
// Modulo-11 sum with weights 2..Base from the right: the remainder (Resto) or the check
// digit, as text. A non-digit raises EConvertError.
QString Modulo11(const QString& Numero, int Base, bool Resto);
// Empty when the access key matches the invoice typed; otherwise the message to show.
// A non-digit where a number is read raises EConvertError.
QString ValidaChaveAcesso(const QString& Chave, int CodigoUF, const QString& CNPJ,
                          TDateTime DataEmissao, int Modelo, int Serie, int Numero,
                          const QString& CNPJAlternativo);
// The access key carries the emission type in its 35th digit under its check digit: the key
// of the same document in the type `tpEmis` (the key itself when it is no key, `tpEmis` no
// type, or the key already of that type: the check digit is made again only with the type).
QString ChaveDoTipoEmissao(const QString& chave, const QString& tpEmis);

// ---------------------------------------------------------------- digests

using TSHA1Digest = std::array<uint8_t, 20>;
// SHA-1 of the text's characters, one byte per character (the low byte of each).
void CalculaSHA1(const QString& Texto, TSHA1Digest& Digest);
QString DigestHexa(const TSHA1Digest& Digest);  // 40 lower-case hex digits
// Six bits at a time, alphabet "0-9A-Za-z+/", no '=' padding; one byte per character.
QString CodificaBase64(const QString& Texto);
