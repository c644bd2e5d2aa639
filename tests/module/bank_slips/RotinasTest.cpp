/*
 * Checks the calculations and text helpers used for bank slips: modulo 10 and 11 check digits, the
 * due-date factor, fixed-width fields, masks and the removal of leading zeros. Most tables hold
 * the result of a call next to the expected text, so the calls run while the table is built and
 * the loop merely compares. An exception in one of those calls ends its test before any
 * comparison. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "module/bank_slips/gbCobranca.h"
#include "platform/rtl/SysUtils.h"

namespace {

TEST(RotinasBoleto, DigitosModulo10e11) {
  const struct {
    // Results are text because a bare remainder may have two digits, as in "10". Modulo11 turns
    // remainder 2 into 11 - 2 = 9, but 0 and 1 would give 11 and 10, so both become "0".
    // Modulo11Variante differs at remainder 0 alone.
    QString got, expected;
  } cases[] = {
      // Modulo10: weights 2, 1 from the right, digits of the products added.
      {Modulo10("0"), "0"},
      {Modulo10("1"), "8"},          // 2 -> 10 - 2
      {Modulo10("5"), "9"},          // 10 -> 1 + 0 = 1 -> 9
      {Modulo10("12345"), "5"},      // 1 + 4 + 6 + 2 + 2 = 15
      {Modulo10("001912345"), "4"},  // 1 + 4 + 6 + 2 + 2 + 9 + 2 = 26
      // Modulo11 with weights up to the base; the digit, or the bare remainder.
      {Modulo11("1234567", 9, false), "9"},  // 14 + 18 + 20 + 20 + 18 + 14 + 8 = 112, r 2
      {Modulo11("1234567", 9, true), "2"},
      {Modulo11("0", 9, false), "0"},
      {Modulo11("0", 9, true), "0"},
      {Modulo11("6", 9, false), "0"},  // 12, r 1
      {Modulo11("6", 9, true), "1"},
      {Modulo11("19", 9, false), "1"},  // 18 + 3 = 21, r 10
      {Modulo11("19", 9, true), "10"},
      {Modulo11("11111111", 7, true), "10"},  // weights 2..7 then 2, 3: 32, r 10
      {Modulo11Simples("1234567"), "9"},
      {Modulo11Simples("14000000000000123"), "1"},  // 6 + 6 + 4 + 4*9 + 1*2 = 54, r 10
      // Modulo11Variante: remainder 0 gives 1, remainder 1 gives 0.
      {Modulo11Variante("0", 9, false), "1"},
      {Modulo11Variante("6", 9, false), "0"},
      {Modulo11Variante("1234567", 9, false), "9"},
      {Modulo11Variante("19", 9, false), "1"},
      {Modulo11Variante("6", 9, true), "1"},
      // Modulo10Pesos1973: weights 0 1 9 7 3 1 9 7 ... from the left, the sum modulo 10.
      {Modulo10Pesos1973("111111111111111111111"), "0"},  // 0 + 5 * (1 + 9 + 7 + 3) = 100
      {Modulo10Pesos1973("100000000000000000002"), "6"},  // 1*0 + 2*3
      {Modulo10Pesos1973("000000000000000000001"), "3"},
      {Modulo10Pesos1973("012345678901234567890"), "0"},  // 440
      {Modulo10Pesos1973("0127"), "8"},                   // 0 + 1 + 18 + 49 = 68, shorter input
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(RotinasBoleto, NaoDigitoNomeiaOValor) {
  // Passes if f raises EConvertError with the whole input in double quotes. Returning normally is
  // reported as a failure, and an exception of another type escapes and fails the test.
  const auto falha = [](auto&& f, const QString& valor) {
    try {
      f();
      ADD_FAILURE() << "no error for " << valor.toStdString();
    } catch (const EConvertError& e) {
      EXPECT_TRUE(e.Message().contains(u'"' + valor + u'"')) << e.Message().toStdString();
    }
  };
  falha([] { Modulo10("12A"); }, "12A");
  falha([] { Modulo11Simples("1 2"); }, "1 2");
  // A conversion to a number would accept the sign; the check is made on the characters.
  falha([] { Modulo11Variante("-1", 9, false); }, "-1");
  falha([] { Modulo10Pesos1973("12.3"); }, "12.3");
  // Digits alone, yet refused for length: 21 are accepted in the test above, and so are fewer.
  falha([] { Modulo10Pesos1973("0123456789012345678901"); }, "0123456789012345678901");  // 22 digits
}

// The factor counts days from 7 October 1997 and, after 9999, starts again at 1000, so 3 July 2000
// and 22 February 2025 share "1000". From there 3 March is 9 days on: "1009". Day zero gives "0",
// without padding.
TEST(RotinasBoleto, FatorDeVencimento) {
  const struct {
    TDateTime data;
    QString fator;
  } cases[] = {
      {EncodeDate(2025, 2, 21), "9999"},
      {EncodeDate(2025, 2, 22), "1000"},
      {EncodeDate(2025, 3, 3), "1009"},
      {EncodeDate(2025, 3, 10), "1016"},
      {EncodeDate(2000, 7, 3), "1000"},
      {EncodeDate(1997, 10, 7), "0"},
      {EncodeDate(2025, 3, 3) + 0.75, "1009"},  // the time of day does not count
  };
  for (const auto& c : cases) EXPECT_EQ(CalcularFatorVencimento(c.data), c.fator);
}

// The text is trimmed before it is fitted to the width, so "  abc " in 5 places gives "00ABC".
// Characters with no plain counterpart become one blank each, which keeps later ones in place.
TEST(RotinasBoleto, Formatar) {
  const struct {
    QString got, expected;
  } cases[] = {
      {Formatar(QString::fromUtf8("ação"), 6, true, u' '), "ACAO  "},
      {Formatar(QString::fromUtf8("Àéíõü ñ"), 7, true, u' '), "AEIOU N"},
      {Formatar("  abc ", 5, false, u'0'), "00ABC"},
      {Formatar("123456", 3, false, u'0'), "456"},  // right-aligned keeps the last ones
      {Formatar("123456", 3, true, u'0'), "123"},   // left-aligned the first ones
      {Formatar("1", 3, false, u'*'), "  1"},       // a fill that is no letter or digit is a blank
      {Formatar("1", 3, true, u'x'), "1XX"},  // the whole result upper-cased
      {Formatar("", 2, true, u'0'), "00"},
      {Formatar("abc", 0, true, u' '), ""},
      {Formatar(QString::fromUtf8("a?b€c§d"), 7, true, u' '), "A B C D"},
      {Formatar(QString::fromUtf8("aÅ\tb"), 4, true, u' '), "A  B"},
      {Formatar("`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>", 31, true, u' '),
       "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Backslashes are doubled for C++; in the mask, one makes the next character literal. Text made
// only of zeros comes back empty, not as "0".
TEST(RotinasBoleto, MascarasETirarZeros) {
  const struct {
    QString got, expected;
  } cases[] = {
      {FormatarComMascara("!000\\.000\\.000\\-00;0; ", "12345678901"), "123.456.789-01"},
      {FormatarComMascara("!00\\.000\\.000\\/0000\\-00;0; ", "12345678000195"), "12.345.678/0001-95"},
      {FormatarComMascara("00000-000;0; ", "01310100"), "01310-100"},
      {TirarZerosEsquerda("000123"), "123"},
      {TirarZerosEsquerda("105"), "105"},
      {TirarZerosEsquerda("00-5"), "-5"},
      {TirarZerosEsquerda("A0B1"), "1"},
      {TirarZerosEsquerda("0000"), ""},
      {TirarZerosEsquerda(""), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
