#include <gtest/gtest.h>

#include "platform/rtl/MaskUtils.h"

TEST(FormatMaskText, Table) {
  struct Case {
    const char* mask;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      // CPF, CNPJ and CEP as the slips print them.
      {"!000\\.000\\.000\\-00;0; ", "12345678901", "123.456.789-01"},
      {"!000\\.000\\.000\\-00;0; ", "345678901", "  3.456.789-01"},
      {"!00\\.000\\.000\\/0000\\-00;0; ", "12345678000195", "12.345.678/0001-95"},
      {"!00\\.000\\.000\\/0000\\-00;0; ", "", "  .   .   /    -  "},
      {"00000-000;0; ", "12345678", "12345-678"},
      {"00000-000;0; ", "1234", "1234 -   "},
      // Extra characters stay after the mask (before it when filling from the right).
      {"00000-000;0; ", "123456789", "12345-6789"},
      {"!00-00;0; ", "123456", "1234-56"},
      // Literals saved with the value are taken over, missing ones put in.
      {"00000-000;1; ", "12345-678", "12345-678"},
      {"00000-000;1; ", "12345678", "12345-678"},
      // Directives take no place; "/" and ":" are the locale's separators, "_" a blank.
      {">LL<ll;0; ", "AbCd", "AbCd"},
      {"99/99/9999;0; ", "01022025", "01/02/2025"},
      {"99:99_9;0; ", "12345", "12:34 5"},
      {"", "abc", "abc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)),
              QString::fromUtf8(c.expected))
        << c.mask << " / " << c.value;
}
