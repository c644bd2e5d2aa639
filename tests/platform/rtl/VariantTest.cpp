/*
 * Checks Variant, a value that carries its own kind: the kind each constructor gives, conversion
 * to text, numbers, dates and booleans, comparison across kinds, and copying. Tables pair a
 * Variant with its expected result or with the exception it must raise. The thread through the
 * tests is the difference between Null and Unassigned: Unassigned converts to an empty text, zero
 * or False, while Null refuses conversion. Text is converted with the decimal comma and the
 * day-first dates of the default settings.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace {

// 2024-03-05 is day 45356. kMoment adds 14:22:10, about 0.5987 of a day, so it rounds up to 45357
// as an integer.
const TDateTime kDay = EncodeDate(2024, 3, 5);
const TDateTime kMoment = EncodeDateTime(2024, 3, 5, 14, 22, 10, 0);

struct KindCase {
  const char* name;
  Variant v;
  TVarType type;
  const char* asString;  // nullptr: raises EVariantTypeCastError
};

// The kind follows the C++ type passed in: an unsigned int becomes varLongWord, a size_t varInt64
// and a float varSingle. Narrower or older kinds that have no C++ type of their own here come from
// the From functions. A date at midnight is written without a time.
TEST(Variant, KindsAndTextOfEachKind) {
  const KindCase cases[] = {
      {"Unassigned", Unassigned(), varEmpty, ""},
      {"Null", Null(), varNull, nullptr},
      {"int", Variant(5), varInteger, "5"},
      {"int64", Variant(5000000000LL), varInt64, "5000000000"},
      {"smallint", Variant::FromSmallint(-3), varSmallint, "-3"},
      {"byte", Variant::FromByte(200), varByte, "200"},
      {"word", Variant::FromWord(60000), varWord, "60000"},
      {"longword", Variant::FromLongWord(4000000000u), varLongWord, "4000000000"},
      {"unsigned", Variant(4000000000u), varLongWord, "4000000000"},
      {"size_t", Variant(size_t{7}), varInt64, "7"},
      {"double", Variant(1.5), varDouble, "1,5"},
      {"single", Variant(0.25f), varSingle, "0,25"},
      {"currency", Variant::FromCurrency(1.23456), varCurrency, "1,2346"},
      {"date", Variant(kDay), varDate, "05/03/2024"},
      {"date-time", Variant(kMoment), varDate, "05/03/2024 14:22:10"},
      {"true", Variant(true), varBoolean, "True"},
      {"false", Variant(false), varBoolean, "False"},
      {"string", Variant(QStringLiteral("abc")), varUString, "abc"},
      {"utf8", Variant("ação"), varUString, "ação"},
      {"ansi", Variant::FromAnsiString("x"), varString, "x"},
      {"olestr", Variant::FromOleStr("y"), varOleStr, "y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VarType(c.v), c.type) << c.name;
    // nullptr and "" differ here: nullptr expects the exception, and "" expects an empty text, as
    // Unassigned gives.
    if (c.asString) {
      EXPECT_EQ(c.v.AsString(), QString::fromUtf8(c.asString)) << c.name;
    } else {
      EXPECT_THROW(c.v.AsString(), EVariantTypeCastError) << c.name;
    }
  }
}

struct NumberCase {
  const char* name;
  Variant v;
  bool ok;  // false: both conversions raise EVariantTypeCastError
  int asInteger;
  double asFloat;
};

// Fractions go to int with halves to even, so 2.5 gives 2, 3.5 gives 4 and the text "1,5" gives 2.
// True counts as -1, also when it arrives as text. Empty text is an error, unlike Unassigned,
// which is 0.
TEST(Variant, NumericConversions) {
  const NumberCase cases[] = {
      {"Unassigned", Unassigned(), true, 0, 0},
      {"Null", Null(), false, 0, 0},
      {"int", Variant(-7), true, -7, -7},
      {"double half to even", Variant(2.5), true, 2, 2.5},
      {"double half to even up", Variant(3.5), true, 4, 3.5},
      {"currency", Variant::FromCurrency(10.5), true, 10, 10.5},
      {"true is -1", Variant(true), true, -1, -1},
      {"false", Variant(false), true, 0, 0},
      {"date", Variant(kMoment), true, 45357, kMoment.value},
      {"integer text", Variant("42"), true, 42, 42},
      {"decimal comma text", Variant("1,5"), true, 2, 1.5},
      {"text with blanks", Variant(" 3 "), true, 3, 3},
      {"boolean text", Variant("True"), true, -1, -1},
      {"decimal point text", Variant("1.5"), false, 0, 0},
      {"words", Variant("abc"), false, 0, 0},
      {"empty text", Variant(""), false, 0, 0},
  };
  for (const auto& c : cases) {
    if (c.ok) {
      EXPECT_EQ(c.v.AsInteger(), c.asInteger) << c.name;
      EXPECT_DOUBLE_EQ(c.v.AsFloat(), c.asFloat) << c.name;
    } else {
      EXPECT_THROW(c.v.AsInteger(), EVariantTypeCastError) << c.name;
      EXPECT_THROW(c.v.AsFloat(), EVariantTypeCastError) << c.name;
    }
  }
}

TEST(Variant, CastErrorsNameBothKinds) {
  const struct {
    // Each conversion is wrapped in a function so that it runs inside the try block below and not
    // while the table is being built.
    std::function<void()> convert;
    const char* message;
  } cases[] = {
      {[] { (void)Null().AsString(); }, "Could not convert variant of type (Null) into type (UnicodeString)"},
      {[] { (void)Null().AsInteger(); }, "Could not convert variant of type (Null) into type (Integer)"},
      {[] { (void)Null().AsFloat(); }, "Could not convert variant of type (Null) into type (Double)"},
      {[] { (void)Null().AsDateTime(); }, "Could not convert variant of type (Null) into type (Date)"},
      {[] { (void)Null().AsBoolean(); }, "Could not convert variant of type (Null) into type (Boolean)"},
      {[] { (void)Variant("abc").AsInteger(); }, "Could not convert variant of type (UnicodeString) into type (Integer)"},
      {[] { (void)Variant("abc").AsFloat(); }, "Could not convert variant of type (UnicodeString) into type (Double)"},
      {[] { (void)Variant("abc").AsDateTime(); }, "Could not convert variant of type (UnicodeString) into type (Date)"},
  };
  for (const auto& c : cases) {
    try {
      c.convert();
      // ADD_FAILURE records the miss and lets the loop go on to the remaining cases, where FAIL
      // would leave the test.
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const EVariantTypeCastError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // 1e12 is a valid number but lies beyond the int range, and that raises an error instead of
  // wrapping.
  EXPECT_THROW((void)Variant(1e12).AsInteger(), EVariantError);
}

TEST(Variant, DatesAndBooleansFromText) {
  EXPECT_DOUBLE_EQ(Variant("05/03/2024").AsDateTime(), kDay);
  EXPECT_DOUBLE_EQ(Variant("05/03/2024 14:22:10").AsDateTime(), kMoment);
  // A plain number is taken as a day serial, so 45356 is the same day as the text above.
  EXPECT_DOUBLE_EQ(Variant(45356).AsDateTime(), kDay);
  EXPECT_TRUE(Variant("true").AsBoolean());
  // Text may hold a word or a number. "0" is False, a number other than zero such as 2 is True,
  // and a word that is neither raises.
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_TRUE(Variant(2).AsBoolean());
  EXPECT_FALSE(Unassigned().AsBoolean());
  EXPECT_THROW(Variant("talvez").AsBoolean(), EVariantTypeCastError);
}

TEST(Variant, NullAgainstUnassigned) {
  const Variant n = Null(), e = Unassigned();
  EXPECT_TRUE(VarIsNull(n));
  EXPECT_FALSE(VarIsNull(e));
  EXPECT_TRUE(VarIsEmpty(e));
  EXPECT_FALSE(VarIsEmpty(n));
  EXPECT_TRUE(VarIsEmptyOrNull(n) && VarIsEmptyOrNull(e));
  EXPECT_EQ(VarToStr(n), "");  // VarToStr forgives Null, AsString does not
  EXPECT_EQ(VarToStrDef(n, "-"), "-");
  EXPECT_EQ(e.AsString(), "");
  EXPECT_THROW(n.AsString(), EVariantTypeCastError);
  // Null equals only Null here, although VarIsEmptyOrNull puts the two together.
  EXPECT_FALSE(n == e);
  EXPECT_TRUE(n == Null());
  EXPECT_TRUE(e == Unassigned());
}

// The kinds on both sides decide how they are compared. Text against a number is read as a number,
// so "1,5" is less than 2; text against a date is read as a date; two texts compare with case.
// Unassigned matches both 0 and an empty text. The two large integers differ by 1 above 2^53,
// where a double cannot hold the odd one, so comparing them as doubles would call them equal.
TEST(Variant, EqualityAndOrderAcrossKinds) {
  const struct {
    const char* name;
    Variant a, b;
    TVariantRelationship rel;
  } cases[] = {
      {"Null/Null", Null(), Null(), vrEqual},
      {"Null/int", Null(), Variant(0), vrNotEqual},
      {"Null/Unassigned", Null(), Unassigned(), vrNotEqual},
      {"Unassigned/0", Unassigned(), Variant(0), vrEqual},
      {"Unassigned/empty text", Unassigned(), Variant(""), vrEqual},
      {"int/double", Variant(5), Variant(5.0), vrEqual},
      {"int/int64", Variant(5), Variant(5LL), vrEqual},
      {"text/number", Variant("5"), Variant(5), vrEqual},
      {"text/number less", Variant("1,5"), Variant(2), vrLessThan},
      {"text case", Variant("abc"), Variant("ABC"), vrGreaterThan},
      {"text order", Variant("abc"), Variant("abd"), vrLessThan},
      {"true/-1", Variant(true), Variant(-1), vrEqual},
      {"date/double", Variant(kDay), Variant(kDay.value), vrEqual},
      {"date/text", Variant(kDay), Variant("05/03/2024"), vrEqual},
      {"text/date", Variant("04/03/2024"), Variant(kDay), vrLessThan},
      {"currency/double", Variant::FromCurrency(1.5), Variant(1.5), vrEqual},
      {"big int64", Variant(9007199254740993LL), Variant(9007199254740992LL), vrGreaterThan},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VarCompareValue(c.a, c.b), c.rel) << c.name;
    // The operators must agree with VarCompareValue. For vrNotEqual both == and < are false.
    EXPECT_EQ(c.a == c.b, c.rel == vrEqual) << c.name;
    EXPECT_EQ(c.a < c.b, c.rel == vrLessThan) << c.name;
  }
  // ordering takes Null as Unassigned
  EXPECT_TRUE(Null() < Variant(1));
  // Null counts as 0 for ordering, so -1 comes before it, although Null == 0 is false in the table
  // above.
  EXPECT_TRUE(Variant(-1) < Null());
  // Comparing with a number needs the text to be one, so "abc" raises instead of answering "not
  // equal".
  EXPECT_THROW((void)(Variant("abc") == Variant(1)), EVariantTypeCastError);
}

TEST(Variant, CopiesAndMovesKeepTheirValue) {
  // The text is long so that it needs storage of its own. Giving a new value to a must leave the
  // copy in b intact.
  Variant a(QStringLiteral("texto longo o bastante para ter buffer próprio"));
  Variant b = a;
  a = Variant(3);
  EXPECT_EQ(b.AsString(), QString::fromUtf8("texto longo o bastante para ter buffer próprio"));
  Variant c = std::move(b);
  // A moved-from Variant is left Unassigned, not holding the old text, so it can still be read and
  // assigned to.
  EXPECT_TRUE(VarIsEmpty(b));
  EXPECT_EQ(VarType(c), varUString);
  c = c;  // self-assignment
  // The length counts UTF-16 units, so "ó" is one and the text has 46.
  EXPECT_EQ(c.AsString().size(), 46);
  // The value moves back into b, and the emptied c then takes a copy, which covers assignment to a
  // moved-from object.
  b = std::move(c);
  c = b;
  EXPECT_TRUE(b == c);
  EXPECT_EQ(VarType(VarAsType(Variant("12"), varInteger)), varInteger);
  EXPECT_EQ(VarAsType(Variant(12), varUString).AsString(), "12");
  EXPECT_EQ(VarType(VarAsType(Variant(1.5), varCurrency)), varCurrency);
}

}  // namespace
