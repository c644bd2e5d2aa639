// Stand-ins the NF-e builders call: technical-note dates and the GTIN check digit.
#include <gtest/gtest.h>

#include "Support.h"
#include "suite/database/NfePrograms.h"

namespace {

TEST(NfePrograms, GtinCheckDigit) {
  // Weights 3 and 1 alternate leftwards from the digit before the check digit: 7891000315507 sums
  // to 73, so its last digit must be 7 and 8 is refused. The 12-digit 789100031550 has a valid
  // length but needs a 7 as well.
  struct Caso { const char* gtin; bool valido; } casos[] = {
      {"7891000315507", true}, {"7891000315508", false}, {"17891000315504", true}, {"96385074", true},
      {"036000291452", true}, {"789100031550", false}, {"78910003155O7", false}, {"", false}, {"SEM GTIN", false}};
  for (const Caso& caso : casos) EXPECT_EQ(suite::database::gtinValido(caso.gtin), caso.valido) << caso.gtin;
}

TEST(NfePrograms, NoteDateByVersionAndEnvironment) {
  auto db = suitedbtest::demoDatabase();
  // The same note moves its date with version (1.10 or 1.11) and environment, which is read in
  // either letter case. A combination without a date gives 2099-12-31, not null.
  struct Caso { const char* args; const char* data; } casos[] = {
      {"'2020.006', 1, '55', 1.10, 'P'", "2021-04-05"},
      {"'2020.006', 1, '55', 1.10, 'Homologação'", "2021-03-06"},
      {"'2020.006', 1, null, 1.10, 'p'", "2021-04-05"},
      {"'2023.004', 1, '55', 1.11, 'P'", "2024-04-01"},
      {"'2023.004', 1, '55', 1.10, 'P'", "2099-12-31"},
      {"'9999.999', 1, '55', 1, 'P'", "2099-12-31"},
  };
  for (const Caso& caso : casos) {
    const auto row = suitedbtest::firstRow(
        *db, std::string("select tavro_pdv.datavigencianotatecnica(") + caso.args + ") from dual");
    ASSERT_EQ(row.size(), 1u) << caso.args;
    EXPECT_EQ(row[0].substr(0, 10), caso.data) << caso.args;
  }
  // A null code answers N rather than null.
  EXPECT_EQ(suitedbtest::firstRow(*db, "select tavro.valida_gtin('7891000315507'), tavro.valida_gtin(null) from dual"),
            (std::vector<std::string>{"S", "N"}));
}

}  // namespace
