/*
 * Checks how numbers become text and text becomes numbers, then rounding, Format, the string
 * helpers and exceptions. The default settings write a decimal comma and group thousands with a
 * point; TFormatSettings::Invariant swaps the two. FormatFloat is driven by a table of masks, and
 * the other groups loop over local tables or check single calls. Several values sit exactly on a
 * rounding half or just beside it, because the routines here do not all treat halves alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace {

struct FloatCase {
  const char* mask;
  double value;
  const char* expected;
};

class FormatFloatTest : public ::testing::TestWithParam<FloatCase> {};

// Mask and expected text are decoded as UTF-8, and a failure prints both the mask and the value.
TEST_P(FormatFloatTest, MatchesDelphiUnderPtBR) {
  const FloatCase& c = GetParam();
  EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
      << c.mask << " on " << c.value;
}

// Rounding comes before grouping, so 999.5 under "#,##0" becomes 1000 and then "1.000". A "#"
// place shows nothing for a missing digit, which leaves zero under "#.##" as an empty text, while
// "0" always prints. With an empty negative section, -3 falls back to the first section and keeps
// its minus sign; with only two sections, zero uses the first.
INSTANTIATE_TEST_SUITE_P(
    Masks, FormatFloatTest,
    ::testing::Values(
        FloatCase{"#,##0.00", 1234.5, "1.234,50"},
        FloatCase{"0000", 7, "0007"},
        FloatCase{"#,##0.00", -1234.5, "-1.234,50"},
        FloatCase{"###,###,##0.00", 1234567.891, "1.234.567,89"},
        FloatCase{"###,###,##0.00", 0, "0,00"},
        FloatCase{"#,##0.00", 1e15, "1.000.000.000.000.000,00"},
        FloatCase{",0.00", 1234.5, "1.234,50"},
        FloatCase{"#,0.00;-#,0.00", -0.5, "-0,50"},
        FloatCase{"#,##0", 999.5, "1.000"},
        FloatCase{"#,###", 100, "100"},
        FloatCase{"00000000000000", 123, "00000000000123"},
        FloatCase{"00000-000", 1310100, "01310-100"},  // literals between placeholders
        FloatCase{"#,##0", 0, "0"},
        FloatCase{"#.##", 0, ""},
        FloatCase{"####", 12.6, "13"},
        FloatCase{"#.##", 1.5, "1,5"},
        FloatCase{"#.## Kb", 1536.0 / 1024, "1,5 Kb"},
        FloatCase{"#.## bytes", -1, "-1 bytes"},
        FloatCase{"##,###,##0.0000", 0.12345, "0,1235"},
        FloatCase{"0.##", 2, "2"},
        FloatCase{"\"R$ \"#,##0.00", 5, "R$ 5,00"},
        FloatCase{"0.00 'kg'", 2.5, "2,50 kg"},
        FloatCase{"0.00E+00", 12345, "1,23E+04"},
        FloatCase{"0.0E-0", 0.00123, "1,2E-3"},
        // sections: positive; negative; zero
        FloatCase{"#,##0.00;(#,##0.00);\"zero\"", 1234.5, "1.234,50"},
        FloatCase{"#,##0.00;(#,##0.00);\"zero\"", -1234.5, "(1.234,50)"},
        FloatCase{"#,##0.00;(#,##0.00);\"zero\"", 0, "zero"},
        FloatCase{"#,##0.00;;\"zero\"", -3, "-3,00"},
        FloatCase{"0.00;(0.00)", 0, "0,00"},
        // halves round away from zero on the decimal digits of the double
        FloatCase{"0.00", 0.125, "0,13"},
        FloatCase{"0.00", -0.125, "-0,13"},
        FloatCase{"0", 2.5, "3"},
        FloatCase{"0", 3.5, "4"},
        FloatCase{"0", -2.5, "-3"},
        FloatCase{"0.00", 1.005, "1,00"},  // 1.00499999999999989...
        FloatCase{"0.00", 2.675, "2,67"},  // 2.67499999999999982...
        FloatCase{"0.00", 0.135, "0,14"},  // 0.13500000000000000888...
        FloatCase{"0.00", 9.995, "9,99"},
        FloatCase{"0.00", 9.9951, "10,00"},
        // rounded to zero: no minus sign, zero section when given
        FloatCase{"0.00", -0.001, "0,00"},
        FloatCase{"0.00;-0.00;\"nada\"", -0.001, "nada"}));

TEST(FormatFloat, EmptyMaskAndSpecialValues) {
  // An empty mask gives the general form, as FloatToStr does. Infinity and NaN ignore the mask
  // altogether.
  EXPECT_EQ(FormatFloat("", 1.5), "1,5");
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FormatFloat("0.00", std::nan("")), "NAN");
}

TEST(FormatFloat, OtherSettings) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, inv), "1,234.50");
}

struct GeneralCase {
  double value;
  const char* expected;
};

// Fifteen significant digits hide the binary remainder of 0.1 + 0.2. Notation changes with size:
// 123456789012345 has 15 digits and stays plain, 1e15 would need 16 and takes an exponent. On the
// small side 0.0001 is still plain and 0.00001 is not.
TEST(FloatToStr, ShortestTextWithFifteenDigits) {
  const GeneralCase cases[] = {
      {0, "0"},           {1.5, "1,5"},         {-2.25, "-2,25"},
      {0.1 + 0.2, "0,3"}, {1e15, "1E15"},        {123456789012345, "123456789012345"},
      {0.0001, "0,0001"}, {0.00001, "1E-5"},     {1.0 / 3, "0,333333333333333"},
      {100, "100"},       {-1.5e20, "-1,5E20"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
}

TEST(FloatToStrF, FixedNumberAndCurrency) {
  EXPECT_EQ(FloatToStrF(1234.567, ffFixed, 15, 2), "1234,57");
  EXPECT_EQ(FloatToStrF(1234.567, ffNumber, 15, 2), "1.234,57");
  EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2), "R$ 1.234,50");
  // The minus sign goes before the currency symbol, not between it and the digits.
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), "-R$ 1.234,50");
  EXPECT_EQ(FormatCurr("#,##0.00", 0.00005), "0,00");
  // Currency text keeps four decimals, so 1.23456 rounds to 1,2346.
  EXPECT_EQ(CurrToStr(1.23456), "1,2346");
}

struct ParseCase {
  const char* text;
  bool ok;
  double value;
};

// Blanks around the number are accepted, but not one between sign and digits. The point is refused
// even as a thousands separator, so "1.234,5" fails instead of being read as 1234.5.
TEST(StrToFloat, DecimalCommaOnly) {
  const ParseCase cases[] = {
      {"1,5", true, 1.5},   {" 2,25 ", true, 2.25}, {"-3", true, -3},    {"+4", true, 4},
      {",5", true, 0.5},    {"1e3", true, 1000},     {"1,5E-2", true, 0.015},
      {"1.5", false, 0},    {"1.234,5", false, 0},   {"", false, 0},     {"abc", false, 0},
      {",", false, 0},      {"1e", false, 0},        {"1,5x", false, 0}, {"- 1", false, 0},
  };
  for (const auto& c : cases) {
    // -99 is none of the expected values, so a conversion that reports success without storing a
    // result is caught.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_DOUBLE_EQ(StrToFloatDef(c.text, -7), c.ok ? c.value : -7) << c.text;
  }
}

TEST(StrToFloat, InvalidTextRaisesDelphisMessage) {
  try {
    StrToFloat("abc");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid floating point value");
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
  EXPECT_THROW(StrToFloat("1.5"), EConvertError);
  EXPECT_DOUBLE_EQ(StrToFloat("1.5", TFormatSettings::Invariant()), 1.5);
}

// "$", "x" and "0x" introduce hexadecimal. A blank may lead but not follow. 2147483648 is one past
// the largest int, so the default comes back instead of a wrapped number.
TEST(StrToInt, DelphiRules) {
  struct Case {
    const char* text;
    int def;
    int expected;
  } cases[] = {
      {"12", 0, 12},           {" 7", 0, 7},      {"-5", 0, -5},  {"+5", 0, 5},
      {"$1F", 0, 31},          {"x1F", 0, 31},          {"0x10", 0, 16},   {"abc", -1, -1}, {"", -1, -1},
      {"1,5", -1, -1},         {"7 ", -1, -1},    {"2147483647", 0, 2147483647},
      {"2147483648", -1, -1},  {"-2147483648", 0, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, c.def), c.expected) << c.text;
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  try {
    StrToInt("1x");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1x' is not a valid integer value");
  }
}

// Round and RoundTo send a half to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 1.125, which
// a double holds exactly, gives 1.12. SimpleRoundTo sends it away from zero on either side, and
// Trunc just drops the fraction.
TEST(Rounding, BankersRoundAndSimpleRoundTo) {
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(3.5), 4);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(1.235, -2), 1.24);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(-1.235, -2), -1.24);
  EXPECT_DOUBLE_EQ(RoundTo(1.125, -2), 1.12);
}

TEST(Format, DelphiSpecifiers) {
  EXPECT_EQ(Format("%s tem %d itens", {Variant("Nota"), Variant(3)}), "Nota tem 3 itens");
  // The double for 2.005 lies slightly below it, hence "2,00". A width pads with blanks, on the
  // right when it has a minus sign, while a precision on %d pads with zeros.
  EXPECT_EQ(Format("%.2f|%n|%5d|%-4s|%.3d|%x|%%", {Variant(1.005 + 1), Variant(1234.5), Variant(42),
                                                    Variant("ab"), Variant(7), Variant(255)}),
            "2,00|1.234,50|   42|ab  |007|FF|%");
  // The number before the colon picks the argument, counted from 0.
  EXPECT_EQ(Format("%1:s-%0:s", {Variant("a"), Variant("b")}), "b-a");
  EXPECT_THROW(Format("%d", {Variant("x")}), EConvertError);
  // Too few arguments raise an error, as does an argument of the wrong kind above.
  EXPECT_THROW(Format("%s %s", {Variant("x")}), EConvertError);
}

TEST(Strings, OneBasedHelpers) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  // UpperCase changes only a to z and leaves accented letters alone; AnsiUpperCase changes those
  // too.
  EXPECT_EQ(UpperCase(QString::fromUtf8("ação")), QString::fromUtf8("AçãO"));
  EXPECT_EQ(AnsiUpperCase(QString::fromUtf8("ação")), QString::fromUtf8("AÇÃO"));
  EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
  EXPECT_EQ(AnsiDequotedStr("'O''Brien'", u'\''), "O'Brien");
  EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
  // A start below 1 counts as 1 and the length is kept, so (0, 2) gives "ab". A length past the
  // end is cut, and a start past the end gives an empty text.
  EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
  EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
  EXPECT_EQ(Copy("abcdef", 7, 1), "");
  EXPECT_EQ(Pos("cd", "abcdef"), 3);
  EXPECT_EQ(Pos("x", "abcdef"), 0);
  // Positions start at 1, which leaves 0 for "not found". An empty search text counts as not
  // found.
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(StringReplace("a.b.c", ".", ",", rfReplaceAll), "a,b,c");
  // Without rfReplaceAll only the first match is replaced.
  EXPECT_EQ(StringReplace("a.b.c", ".", ",", 0), "a,b.c");
  EXPECT_EQ(StringReplace("aXbx", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-");
  EXPECT_TRUE(SameText("abc", "ABC"));
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false, true), "False");
}

TEST(Exceptions, AbortIsSilentAndCatchableAsException) {
  try {
    Abort();
  } catch (const Exception& e) {
    // The handler catches by reference, so the object keeps its real type and EAbort can still be
    // told apart from other exceptions.
    EXPECT_NE(dynamic_cast<const EAbort*>(&e), nullptr);
    EXPECT_EQ(e.Message(), "Operation aborted");
  }
  const Exception e(QString::fromUtf8("Não foi possível"));
  EXPECT_STREQ(e.what(), "Não foi possível");
}

}  // namespace
