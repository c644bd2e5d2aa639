/*
 * Pads, cleans and converts short texts, and computes or verifies the check digits of bank slips,
 * accounts and NF-e access keys. Modulo11 is the shared core: the bar-code digit, the access-key
 * check and the change of emission type run on it, while DigitoAgenciaConta, DigitoModulo and the
 * typed-line check sum their own weights. The routines keep no state between calls, so their order
 * is free. The SHA-1 and six-bit encoders both take their input through bytesOf.
 */
#include "module/framework/U_Utilitarios.h"

#include <QCryptographicHash>

#include "platform/rtl/SysUtils.h"

namespace {

// A text already Tamanho long or longer gets no padding and is not cut, so callers needing an
// exact width must check the length themselves.
QString padLeft(const QString& Texto, int Tamanho, QChar c) {
  const qsizetype n = Tamanho - Texto.size();
  return (n > 0 ? QString(n, c) : QString()) + Trim(Texto);
}

// Accepts ASCII digits only, unlike QChar::isDigit, because digitUtilitarios subtracts '0' and
// would give wrong values for the digits of other scripts.
bool isDigitUtilitarios(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// An empty text passes, so a caller that needs digits must test the length too.
bool allDigits(const QString& s) {
  for (QChar c : s)
    if (!isDigitUtilitarios(c)) return false;
  return true;
}

int digitUtilitarios(QChar c) { return c.unicode() - u'0'; }

// The characters as bytes, one per character, as the digests expect them.
QByteArray bytesOf(const QString& s) {
  QByteArray r;
  r.reserve(s.size());
  for (QChar c : s) r.append(static_cast<char>(c.unicode() & 0xFF));
  return r;
}

// Integer conversion of a slice of the key; a non-digitUtilitarios raises the conversion error.
int keyNumber(const QString& chave, int from, int count) { return StrToInt(Copy(chave, from, count)); }

}  // namespace

// ---------------------------------------------------------------- texts and numbers

QString EspacosEsquerda(const QString& Texto, int Tamanho) { return padLeft(Texto, Tamanho, u' '); }
QString ZerosEsquerda(const QString& Texto, int Tamanho) { return padLeft(Texto, Tamanho, u'0'); }

QString TiraEspacos(const QString& Texto) {
  qsizetype b = 0, e = Texto.size();
  while (e > 0 && Texto[e - 1] == u' ') --e;
  while (b < e && Texto[b] == u' ') ++b;
  return Texto.mid(b, e - b);
}

QString RepeteCaractere(QChar Caractere, int Quantidade) {
  return Quantidade > 0 ? QString(Quantidade, Caractere) : QString();
}

QString CNPJSomenteNumeros(const QString& Texto) {
  // Kept as text: a number of more than 15 digits would lose digits in a double.
  QString digits;
  for (QChar c : Texto)
    if (isDigitUtilitarios(c)) digits += c;
  // Leading zeros go before the padding, so sixteen digits "0000000000000012" come back as
  // fourteen; more than 14 significant digits are kept whole.
  qsizetype z = 0;
  while (z < digits.size() && digits[z] == u'0') ++z;
  return digits.mid(z).rightJustified(14, u'0');
}

QString TrocaCaractere(const QString& Texto, QChar De, QChar Para) {
  QString r = Texto;
  for (QChar& c : r)
    if (c == De) c = Para;
  return r;
}

double TextoParaValor(const QString& Texto, double Padrao) {
  TFormatSettings fs = FormatSettings;
  fs.DecimalSeparator = u',';
  QString t = Texto;
  // Dots count as thousands marks wherever they stand, so "12.5" reads as 125.
  t.remove(u'.');
  double v;
  return TryStrToFloat(t, v, fs) ? v : Padrao;
}

QString RemoveTrecho(const QString& Texto, int Inicio, int Quantidade) {
  if (Inicio < 1 || Inicio > Texto.size() || Quantidade <= 0) return Texto;
  QString r = Texto;
  return r.remove(Inicio - 1, Quantidade);
}

void DecodificaDataHora(TPartesDataHora& Partes, TDateTime Data) {
  int y, m, d, h, n, s, z;
  DecodeDateTime(Data, y, m, d, h, n, s, z);
  Partes = {static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d),
            static_cast<uint16_t>(h), static_cast<uint16_t>(n), static_cast<uint16_t>(s),
            static_cast<uint16_t>(z)};
}

// ---------------------------------------------------------------- check digits

bool ValidaCodigoBarras(const QString& CodigoBarras) {
  if (CodigoBarras.size() != 44 || !allDigits(CodigoBarras)) return false;
  return CodigoBarras.mid(4, 1) == DigitoGeralCodigoBarras(CodigoBarras.left(4) + CodigoBarras.mid(5));
}

QString DigitoGeralCodigoBarras(const QString& Digitos43) {
  // A remainder of 0 or 1 would give 11 or 10, two characters where the bar code has room for one,
  // hence the fixed 1. A remainder of 4 gives 7.
  const int r = Modulo11(Digitos43, 9, true).toInt();
  return QString::number((r == 0 || r == 1 || r == 10) ? 1 : 11 - r);
}

bool ValidaLinhaDigitavel(const QString& Linha) {
  if (Linha.size() != 47 || !allDigits(Linha)) return false;
  struct Field {
    int from, count, check;  // 1-based positions
  };
  static constexpr Field kFields[] = {{1, 9, 10}, {11, 10, 21}, {22, 10, 32}};
  for (const Field& f : kFields) {
    int sum = 0, weight = 2;
    for (int i = f.from + f.count - 1; i >= f.from; --i) {
      // Weights alternate 2, 1, 2 from the right of each field, and a two-digit product counts as
      // the sum of its digits: 9 * 2 = 18 adds 9. A field sum of 27 then needs the digit 3.
      const int p = digitUtilitarios(Linha[i - 1]) * weight;
      sum += p > 9 ? p / 10 + p % 10 : p;
      weight = weight == 2 ? 1 : 2;
    }
    const int dv = sum % 10 == 0 ? 0 : 10 - sum % 10;
    if (digitUtilitarios(Linha[f.check - 1]) != dv) return false;
  }
  return true;
}

QString DigitoAgenciaConta(const QString& Numero) {
  if (Numero.size() > 7 || !allDigits(Numero))
    throw EConvertError(
        QStringLiteral("Número de agência ou conta inválido: '%1' (até 7 dígitos)").arg(Numero));
  const QString n = Numero.rightJustified(7, u'0');
  // From the right the weights run 2 to 7 and start again at 2. "1234" becomes "0001234", sums 5 +
  // 8 + 9 + 8 = 30, leaves remainder 8 and gives "3".
  static constexpr int kWeights[7] = {2, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  for (int i = 0; i < 7; ++i) sum += digitUtilitarios(n[i]) * kWeights[i];
  const int r = sum % 11;
  return QString::number(r <= 1 ? 0 : 11 - r);
}

int DigitoModulo(const QString& Numero, int Modulo) {
  int sum = 0, weight = 2;
  for (qsizetype i = Numero.size() - 1; i >= 0; --i) {
    if (!isDigitUtilitarios(Numero[i])) continue;
    const int p = digitUtilitarios(Numero[i]) * weight;
    if (Modulo == 10) {
      // Splitting the product also suits values below 10, which stay as they are. For "123" modulo
      // 10 sums 6 + 2 + 2 = 10 and gives 0; modulo 11 sums 6 + 6 + 4 = 16, remainder 5, and gives
      // 6.
      sum += p / 10 + p % 10;
      weight = weight == 2 ? 1 : 2;
    } else {
      sum += p;
      weight = (Modulo == 11 && weight == 9) ? 2 : weight + 1;
    }
  }
  if (Modulo != 10 && Modulo != 11) return 0;  // also keeps a zero modulo from dividing
  const int r = sum % Modulo;
  if (r == 0) return 0;
  if (Modulo == 10) return 10 - r;
  return r == 1 ? 0 : 11 - r;
}

QString Modulo11(const QString& Numero, int Base, bool Resto) {
  // The weight returns to 2 after Base. "123" with Base 9 sums 16: "5" when Resto is set,
  // otherwise "6".
  int sum = 0, weight = 2;
  for (qsizetype i = Numero.size() - 1; i >= 0; --i) {
    sum += StrToInt(QString(Numero[i])) * weight;
    weight = weight >= Base ? 2 : weight + 1;
  }
  const int r = sum % 11;
  if (Resto) return QString::number(r);
  return QString::number(r <= 1 ? 0 : 11 - r);
}

QString ChaveDoTipoEmissao(const QString& chave, const QString& tpEmis) {
  if (chave.size() != 44 || tpEmis.size() != 1 || !tpEmis.front().isDigit() || tpEmis == u"0" || chave.mid(34, 1) == tpEmis)
    return chave;
  // The first 34 digits, the new type and the 8 digits after it make 43; the old last digit is
  // left out because it was computed for the old type.
  const QString base = chave.left(34) + tpEmis + chave.mid(35, 8);
  return base + Modulo11(base, 9, false);
}

QString ValidaChaveAcesso(const QString& Chave, int CodigoUF, const QString& CNPJ,
                          TDateTime DataEmissao, int Modelo, int Serie, int Numero,
                          const QString& CNPJAlternativo) {
  if (Chave.size() != 44) return QString::fromUtf8("Chave de Acesso deve possuir 44 dígitos") + sLineBreak;
  // Modulo11 reads the first 43 characters, so a non-digit among them raises here, before the
  // fields are compared. Failures up to this point return at once; the comparisons below collect
  // one line each.
  if (Chave.mid(43, 1) != Modulo11(Chave.left(43), 9, false))
    return QString::fromUtf8("Chave de Acesso Inválida!") + sLineBreak;
  if (CNPJ.isEmpty()) return QString();

  QString lines;
  auto add = [&](const char* text) { lines += QString::fromUtf8(text) + sLineBreak; };
  if (keyNumber(Chave, 1, 2) != CodigoUF) add("   Estado inválido");
  if (Copy(Chave, 5, 2) != FormatDateTime(QStringLiteral("mm"), DataEmissao)) add("   Mês Inválido");
  if (Copy(Chave, 3, 2) != FormatDateTime(QStringLiteral("yy"), DataEmissao)) add("   Ano Inválido");
  const QString keyCnpj = Copy(Chave, 7, 14);
  int keySerie = -1;
  const bool taxAuthoritySerie = TryStrToInt(Copy(Chave, 23, 3), keySerie) && keySerie >= 890 &&
                                 keySerie <= 899;
  // A different CNPJ is reported only when an alternative was given and differs too, and the key's
  // series lies outside 890 to 899.
  if (keyCnpj != ZerosEsquerda(CNPJ, 14) && !CNPJAlternativo.isEmpty() &&
      keyCnpj != CNPJAlternativo && !taxAuthoritySerie)
    add("   CNPJ/CPF inválido");
  if (keyNumber(Chave, 21, 2) != Modelo) add("   Modelo inválido");
  if (keyNumber(Chave, 23, 3) != Serie) add("   Série inválida");
  if (keyNumber(Chave, 26, 9) != Numero) add("   Número inválido");
  if (lines.isEmpty()) return QString();
  return QString::fromUtf8("Divergencia entre Chave de Acesso e Informação Digitada na Nota: ") +
         sLineBreak + lines + QString::fromUtf8("Por Favor Corrija a Informação e Tente Novamente!");
}

// ---------------------------------------------------------------- digests

void CalculaSHA1(const QString& Texto, TSHA1Digest& Digest) {
  const QByteArray h = QCryptographicHash::hash(bytesOf(Texto), QCryptographicHash::Sha1);
  std::copy(h.begin(), h.end(), Digest.begin());
}

QString DigestHexa(const TSHA1Digest& Digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  QString r;
  r.reserve(40);
  for (uint8_t b : Digest) {
    r += QChar(kHex[b >> 4]);
    r += QChar(kHex[b & 0x0F]);
  }
  return r;
}

QString CodificaBase64(const QString& Texto) {
  static constexpr char kAlphabet[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
  const QByteArray bytes = bytesOf(Texto);
  QString r;
  r.reserve((bytes.size() * 8 + 5) / 6);
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : bytes) {
    // At most 5 bits wait between bytes, so older bits may fall off the top of acc without loss.
    acc = (acc << 8) | static_cast<uint8_t>(ch);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      r += QChar(kAlphabet[(acc >> bits) & 0x3F]);
    }
  }
  // The last 2 or 4 bits are filled with zeros on the right to make a full group: "A" (0x41) gives
  // 010000 and then 01 widened to 010000, so "GG".
  if (bits > 0) r += QChar(kAlphabet[(acc << (6 - bits)) & 0x3F]);
  return r;
}
