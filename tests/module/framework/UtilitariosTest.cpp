/*
 * Compares text padding, number reading, check digits, access-key validation and digests with
 * results fixed in advance. Many tests build a table and loop over it, so a new case is a new row.
 * The key tests share a fixture that holds one valid key with the arguments matching it, and vary
 * arguments from there. Tests do not depend on one another; the one global touched,
 * FormatSettings, is put back by the test that changes it.
 */
#include <gtest/gtest.h>

#include "module/framework/U_Utilitarios.h"
#include "platform/rtl/SysUtils.h"

namespace {

TEST(TextosFixos, PaddingTrimmingAndRemoval) {
  // Results are computed while the table is built. RemoveTrecho counts from 1: from "abcdef", 2
  // and 3 take out "bcd"; a start of 0 or past the end changes nothing, and a count past the end
  // stops there.
  const struct {
    QString got, expected;
  } cases[] = {
      {EspacosEsquerda("12345678", 10), "  12345678"},
      {EspacosEsquerda("12345678", 5), "12345678"},
      {EspacosEsquerda(" 12 ", 6), "  12"},  // blanks counted before trimming
      {EspacosEsquerda("", 3), "   "},
      {ZerosEsquerda("42", 5), "00042"},
      {ZerosEsquerda("42", 0), "42"},
      {TiraEspacos("   abc  "), "abc"},
      {TiraEspacos("\tabc "), "\tabc"},
      {RepeteCaractere(u'-', 3), "---"},
      {RepeteCaractere(u'-', -1), ""},
      {TrocaCaractere("1.234.5", u'.', u','), "1,234,5"},
      {RemoveTrecho("abcdef", 2, 3), "aef"},
      {RemoveTrecho("abcdef", 5, 10), "abcd"},
      {RemoveTrecho("abcdef", 0, 2), "abcdef"},
      {RemoveTrecho("abcdef", 7, 1), "abcdef"},
      {RemoveTrecho("abcdef", 1, 0), "abcdef"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(TextosFixos, CnpjSomenteNumeros) {
  // Digits are kept, leading zeros dropped and the rest filled to 14 with zeros. Nothing
  // significant is cut: 18 digits stay 18, while a longer run of leading zeros shrinks to 14.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"11.222.333/0001-81", "11222333000181"},
      {"123.456.789-09", "00012345678909"},
      {"", "00000000000000"},
      {"sem dígitos", "00000000000000"},
      {"0000000000000000123", "00000000000123"},
      {"123456789012345678", "123456789012345678"},
  };
  for (const auto& c : cases) EXPECT_EQ(CNPJSomenteNumeros(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(TextosFixos, TextoParaValorReadsBrazilianNumbers) {
  // The second argument, -1 here, comes back for text that is no number. Dots are thousands
  // separators, so "1.000" is 1000.
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"1.234,56", 1234.56}, {"1234,5", 1234.5}, {"-0,5", -0.5}, {"1.000", 1000},
      {"", -1},              {"abc", -1},        {"1,2,3", -1},  {"12a", -1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextoParaValor(c.text, -1), c.expected) << c.text;

  // ',' stays the decimal separator on a workstation set otherwise
  const TFormatSettings saved = FormatSettings;
  // FormatSettings is global, so the saved copy goes back before the next test.
  FormatSettings = TFormatSettings::Invariant();
  EXPECT_DOUBLE_EQ(TextoParaValor("1.234,56", -1), 1234.56);
  FormatSettings = saved;
}

TEST(TextosFixos, DecodificaDataHora) {
  TPartesDataHora p;
  // Seven different values, so that two parts swapped would show.
  DecodificaDataHora(p, EncodeDateTime(2024, 3, 5, 14, 22, 10, 7));
  EXPECT_EQ((std::array<int, 7>{p.Ano, p.Mes, p.Dia, p.Hora, p.Minuto, p.Segundo, p.Milissegundo}),
            (std::array<int, 7>{2024, 3, 5, 14, 22, 10, 7}));
}

TEST(DigitosVerificadores, DigitoModulo) {
  // For 112223330001, weights 2 to 9 from the right give the sum 102, remainder 3 and digit 11 - 3
  // = 8. Modulo 10 uses weights 2 and 1 and adds the digits of each product: 001905009 sums to 25,
  // hence 5.
  const struct {
    const char* number;
    int modulo;
    int expected;
  } cases[] = {
      // CNPJ 11.222.333/0001-81 and 11.444.777/0001-61: both digits are modulo 11
      {"112223330001", 11, 8},
      {"1122233300018", 11, 1},
      {"11.222.333/0001", 11, 8},  // punctuation skipped without advancing the weight
      {"114447770001", 11, 6},
      {"1144477700016", 11, 1},
      {"6", 11, 0},  // sum 12: remainder 1 gives 0
      {"0", 11, 0},
      {"", 11, 0},
      {"001905009", 10, 5},  // first field of a typed line
      {"00190.5009", 10, 5},
      {"4014481606", 10, 9},
      {"0", 10, 0},
      {"abc", 10, 0},
      {"123", 7, 0},  // any other modulo
      {"123", 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DigitoModulo(c.number, c.modulo), c.expected) << c.number << " mod " << c.modulo;
}

TEST(DigitosVerificadores, Modulo11) {
  const QString key43 = "3524031122233300018155001000012345123456789";
  // The last argument chooses the raw remainder: the key sums to 563, which leaves 2, so the digit
  // is 11 - 2 = 9.
  EXPECT_EQ(Modulo11(key43, 9, false), "9");
  EXPECT_EQ(Modulo11(key43, 9, true), "2");
  EXPECT_EQ(Modulo11("6", 9, false), "0");  // remainder 1
  EXPECT_EQ(Modulo11("", 9, false), "0");
  EXPECT_EQ(Modulo11("1111111111", 7, true), "8");  // weights 2..7 then 2..5: sum 41
  EXPECT_THROW(Modulo11("12a", 9, false), EConvertError);
}

TEST(DigitosVerificadores, DigitoAgenciaConta) {
  // Weights 2 to 7 from the right, then 2 again, reproduce these rows: seven nines give 9 * 29 =
  // 261, remainder 8, digit 3. Eight digits are refused.
  const struct {
    const char* number;
    const char* expected;
  } cases[] = {{"1234", "3"}, {"0001", "9"}, {"5", "1"}, {"9999999", "3"}, {"", "0"}};
  for (const auto& c : cases) EXPECT_EQ(DigitoAgenciaConta(c.number), c.expected) << c.number;
  EXPECT_THROW(DigitoAgenciaConta("12345678"), EConvertError);
  EXPECT_THROW(DigitoAgenciaConta("12-3"), EConvertError);
}

TEST(DigitosVerificadores, CodigoDeBarrasELinhaDigitavel) {
  // The same slip in both forms. The barcode's last 25 digits are found in the line's three
  // fields, whose check digits sit at 9, 20 and 31 counted from 0; position 32 repeats the
  // barcode's general digit.
  const QString barcode = "00193373700000001000500940144816060680935031";
  const QString line = "00190500954014481606906809350314337370000000100";
  EXPECT_TRUE(ValidaCodigoBarras(barcode));
  EXPECT_TRUE(ValidaLinhaDigitavel(line));

  const struct {
    QString text;
    bool expected;
  } barcodes[] = {
      {QString(barcode).replace(4, 1, "4"), false},   // wrong general digit
      {QString(barcode).replace(20, 1, "9"), false},  // changed value
      {barcode.left(43), false},
      {"", false},
      {QString(barcode).replace(10, 1, "x"), false},
  };
  for (const auto& c : barcodes) EXPECT_EQ(ValidaCodigoBarras(c.text), c.expected) << c.text.toStdString();

  const struct {
    QString text;
    bool expected;
  } lines[] = {
      {QString(line).replace(9, 1, "6"), false},   // first field digit
      {QString(line).replace(20, 1, "0"), false},  // second
      {QString(line).replace(31, 1, "0"), false},  // third
      {QString(line).replace(32, 1, "9"), true},   // the general digit is not checked
      {line.left(46), false},
      {"", false},
      {QString(line).replace(0, 1, " "), false},
  };
  for (const auto& c : lines) EXPECT_EQ(ValidaLinhaDigitavel(c.text), c.expected) << c.text.toStdString();
}

// The key's fields, spaced out below, are also the defaults of check, so a change to one has to be
// made in both.
class ChaveAcesso : public ::testing::Test {
 protected:
  // 35 2403 11222333000181 55 001 000012345 1 23456789 9
  const QString chave = "35240311222333000181550010000123451234567899";
  const TDateTime emissao = EncodeDate(2024, 3, 15);
  const QString br = sLineBreak;
  const QString cabecalho = QString::fromUtf8("Divergencia entre Chave de Acesso e Informação Digitada na Nota: ") + sLineBreak;
  const QString rodape = QString::fromUtf8("Por Favor Corrija a Informação e Tente Novamente!");

  // A default argument cannot name a member, so a date of 0 stands for emissao. The default
  // alternative CNPJ is neither empty nor the key's, since either would let a wrong CNPJ through.
  QString check(const QString& key, int uf = 35, const QString& cnpj = "11222333000181",
                TDateTime data = 0, int modelo = 55, int serie = 1, int numero = 12345,
                const QString& alternativo = "99999999999999") const {
    return ValidaChaveAcesso(key, uf, cnpj, data == 0 ? emissao : data, modelo, serie, numero, alternativo);
  }
  QString divergence(const char* line) const {
    return cabecalho + QString::fromUtf8(line) + sLineBreak + rodape;
  }
  // The key with one field changed and its check digit recomputed.
  QString withField(int pos, const QString& value) const {
    // pos counts from 1 and the value must have the field's full width: 7 starts the CNPJ, 23 the
    // series. Without a fresh check digit the key would be refused before its fields are compared.
    QString k = chave.left(43);
    k.replace(pos - 1, value.size(), value);
    return k + Modulo11(k, 9, false);
  }
};

TEST_F(ChaveAcesso, MatchingKeyGivesNothing) {
  EXPECT_EQ(check(chave), "");
  EXPECT_EQ(check(chave, 35, "11222333000181", emissao, 55, 1, 12345, ""), "");
  // With no CNPJ the field comparison is skipped altogether, as the next test shows with wrong
  // fields.
  EXPECT_EQ(check(chave, 35, "", emissao, 55, 1, 12345, ""), "");
}

TEST_F(ChaveAcesso, LengthAndCheckDigitComeFirst) {
  EXPECT_EQ(check(chave.left(43)), QString::fromUtf8("Chave de Acesso deve possuir 44 dígitos") + br);
  EXPECT_EQ(check(""), QString::fromUtf8("Chave de Acesso deve possuir 44 dígitos") + br);
  // Modulo11 gives 9 for these 43 digits, so 0 is wrong.
  EXPECT_EQ(check(chave.left(43) + "0"), QString::fromUtf8("Chave de Acesso Inválida!") + br);
  // without a CNPJ only length and check digit count
  EXPECT_EQ(check(chave, 11, "", emissao, 57, 9, 1, ""), "");
  EXPECT_EQ(check(chave.left(43) + "0", 35, ""), QString::fromUtf8("Chave de Acesso Inválida!") + br);
}

TEST_F(ChaveAcesso, EachDivergenceHasItsLine) {
  // The key stores year and month as 2403; changing one of them leaves the other's line out.
  const struct {
    QString result;
    const char* line;
  } cases[] = {
      {check(chave, 41), "   Estado inválido"},
      {check(chave, 35, "11222333000181", EncodeDate(2024, 4, 15)), "   Mês Inválido"},
      {check(chave, 35, "11222333000181", EncodeDate(2023, 3, 15)), "   Ano Inválido"},
      {check(chave, 35, "11222333000199"), "   CNPJ/CPF inválido"},
      {check(chave, 35, "11222333000181", 0, 65), "   Modelo inválido"},
      {check(chave, 35, "11222333000181", 0, 55, 2), "   Série inválida"},
      {check(chave, 35, "11222333000181", 0, 55, 1, 12346), "   Número inválido"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, divergence(c.line)) << c.line;
}

TEST_F(ChaveAcesso, DivergencesAreListedInOrder) {
  const QString got = check(chave, 41, "11222333000199", EncodeDate(2023, 4, 1), 65, 2, 1);
  // Month comes before year here, although the key holds the year first.
  const QString lines = QString::fromUtf8(
      "   Estado inválido\r\n   Mês Inválido\r\n   Ano Inválido\r\n   CNPJ/CPF inválido\r\n"
      "   Modelo inválido\r\n   Série inválida\r\n   Número inválido\r\n");
  EXPECT_EQ(got, cabecalho + lines + rodape);
}

TEST_F(ChaveAcesso, CnpjRules) {
  // a CNPJ with fewer digits is padded with zeros before the comparison
  const QString shortCnpjKey = withField(7, "00222333000181");
  EXPECT_EQ(check(shortCnpjKey, 35, "222333000181"), "");
  // the alternative CNPJ (or its absence) lets a different CNPJ through
  EXPECT_EQ(check(chave, 35, "11222333000199", 0, 55, 1, 12345, "11222333000181"), "");
  EXPECT_EQ(check(chave, 35, "11222333000199", 0, 55, 1, 12345, ""), "");
  // series 890 to 899 are issued by the tax authority under its own CNPJ
  const QString avulsa = withField(23, "890");
  EXPECT_EQ(check(avulsa, 35, "11222333000199", 0, 55, 890), "");
  // 900 lies just past the series range, so the CNPJ counts again.
  EXPECT_EQ(check(withField(23, "900"), 35, "11222333000199", 0, 55, 900),
            divergence("   CNPJ/CPF inválido"));
}

TEST_F(ChaveAcesso, NonDigitsRaiseTheConversionError) {
  EXPECT_THROW(check(QString(chave).replace(10, 1, "A")), EConvertError);
  EXPECT_THROW(check(QString(44, u'x')), EConvertError);
  EXPECT_THROW(check(QString(chave).replace(0, 1, " ")), EConvertError);
  // the check digit itself is compared as text
  EXPECT_EQ(check(chave.left(43) + "x"), QString::fromUtf8("Chave de Acesso Inválida!") + br);
}

TEST(Digests, Sha1InHex) {
  const struct {
    const char* text;
    const char* hex;
  } cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"ação", "b56b17c43b9c70238c607ca12f781d7a8a86796a"},  // one byte per character
  };
  for (const auto& c : cases) {
    TSHA1Digest d{};
    CalculaSHA1(QString::fromUtf8(c.text), d);
    EXPECT_EQ(DigestHexa(d), c.hex) << c.text;
  }
}

TEST(Digests, SixBitEncodingWithItsAlphabet) {
  // The alphabet runs 0-9, A-Z, a-z and no padding is added: "abc" splits into 24, 22, 9 and 35,
  // hence O, M, 9, Z.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"abc", "OM9Z"}, {"ab", "OM8"}, {"a", "OG"},     {"", ""},
      {"Man", "JM5k"}, {"\xff\xff\xff", "////"},
  };
  for (const auto& c : cases) {
    // Latin-1 turns \xff into one character of value 255. The length stops at a zero byte, so
    // zeros have a case of their own below.
    const QString in = QString::fromLatin1(c.text, static_cast<qsizetype>(std::char_traits<char>::length(c.text)));
    EXPECT_EQ(CodificaBase64(in), c.expected) << c.text;
  }
  const QString zeros(2, QChar(0));
  EXPECT_EQ(CodificaBase64(zeros), "000");
  EXPECT_EQ(CodificaBase64(QString(7, u'a')).size(), 10);  // 56 bits: 10 characters
}

}  // namespace
