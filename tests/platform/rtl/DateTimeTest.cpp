/*
 * Checks the date and time routines: serial numbers and their parts, month arithmetic, formatting
 * by mask and parsing of typed text. A TDateTime counts days in its whole part and the time of day
 * in its fraction, and the expectations are worked out from that. Parsing tests that depend on
 * today's date run under ClockFixture, which puts a fixed moment in place of the clock. The texts
 * expected without explicit settings are Brazilian: day before month, with Portuguese names.
 */
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

namespace {

TDateTime fixedNow() { return EncodeDateTime(2026, 12, 15, 18, 30, 0, 0); }

// The clock is shared by the whole process, so TearDown passes nullptr to take the fixed one out
// again. Otherwise later tests would still read 2026-12-15 18:30.
class ClockFixture : public ::testing::Test {
 protected:
  void SetUp() override { SetClock(&fixedNow); }
  void TearDown() override { SetClock(nullptr); }
};

// Day 0 is 1899-12-30 and earlier dates are negative. Each case goes both ways, from date to
// serial and back.
TEST(Calendar, SerialNumbersAreDelphis) {
  struct Case {
    int y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2},     {1899, 12, 29, -1},
      {2000, 1, 1, 36526}, {2024, 2, 29, 45351}, {2024, 3, 5, 45356}, {1, 1, 1, -693593},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << '-' << c.m << '-' << c.d;
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    // The three parts are packed into one number, 2024-03-05 as 20240305, so one comparison covers
    // them all.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
  }
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // Tuesday
  EXPECT_EQ(DayOfWeek(0), 7);                        // 1899-12-30 was a Saturday
}

TEST(Calendar, TimeSplitsAtTheMillisecond) {
  int h, n, s, z;
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, z);
  // Hour, minute, second and millisecond are packed as decimal digits: 23:59:59.999 reads
  // 235959999.
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 235959999);
  // the fraction of a negative date counts forward from midnight, as Delphi
  DecodeTime(-1.25, h, n, s, z);
  // -1.25 is day -1, 1899-12-29, plus a quarter of a day, so it means 6 o'clock on the 29th and
  // not 18 o'clock on the 28th.
  EXPECT_EQ(h, 6);
  EXPECT_EQ(DayOf(-1.25), 29);
  // a hair below midnight rounds into the next day
  EXPECT_EQ(DayOf(EncodeDate(2024, 3, 5) + 0.99999999999), 6);
}

TEST(Calendar, IncMonthClipsToTheLastDay) {
  EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
  EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2023, 1, 31), 1), EncodeDate(2023, 2, 28));
  EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 3, 15), -3), EncodeDate(2023, 12, 15));
  // Month 11 plus 14 is 25, which carries two years and leaves January 2026. The day is clipped
  // only when the target month is shorter.
  EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 11, 30), 14), EncodeDate(2026, 1, 30));
  const TDateTime withTime = EncodeDateTime(2024, 1, 31, 12, 0, 0, 0);
  EXPECT_DOUBLE_EQ(IncMonth(withTime, 1), EncodeDateTime(2024, 2, 29, 12, 0, 0, 0));
  EXPECT_DOUBLE_EQ(EndOfTheMonth(EncodeDate(2024, 2, 10)), EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
  // The distance is 3.5 days, and only whole days count.
  EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 5), EncodeDateTime(2024, 3, 1, 12, 0, 0, 0)), 3);
}

struct DateFormatCase {
  const char* format;
  const char* expected;
};

TEST(FormatDateTime, TokensUnderPtBR) {
  const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 22, 10, 7);
  // "mm" depends on what stands before it. In "ddmmyyyyhhmmss" the first one is the month, 03, and
  // the one after "hh" is the minutes, 22. An empty mask gives the same text as "c".
  const DateFormatCase cases[] = {
      {"dd/mm/yyyy hh:nn:ss", "05/03/2024 14:22:10"},
      {"dd/mm/yyyy hh:mm:ss", "05/03/2024 14:22:10"},  // m after h is minutes
      {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T14:22:10"},
      {"ddmmyyyyhhmmss", "05032024142210"},
      {"d/m/yy", "5/3/24"},
      {"mmmm", "março"},
      {"mmm", "mar"},
      {"dddd", "terça-feira"},
      {"ddd", "ter"},
      {"dddddd", "terça-feira, 5 de março de 2024"},
      {"ddddd", "05/03/2024"},
      {"h:n:s.zzz", "14:22:10.007"},
      {"h:nn am/pm", "2:22 pm"},
      {"hh AM/PM", "02 PM"},
      {"h:nn a/p", "2:22 p"},
      {"'dia' d 'de' mmmm", "dia 5 de março"},
      {"c", "05/03/2024 14:22:10"},
      {"", "05/03/2024 14:22:10"},
      {"tt", "14:22:10"},
      {"t", "14:22"},
      {"mm/yyyy", "03/2024"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), t), QString::fromUtf8(c.expected)) << c.format;
  // The twelve-hour clock has no hour 0, so five past midnight shows as 12:05 am.
  EXPECT_EQ(FormatDateTime("hh:nn am/pm", EncodeTime(0, 5, 0, 0)), "12:05 am");
  // A value with no time of day is written as the date alone, without 00:00:00.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
  EXPECT_EQ(DateToStr(t), "05/03/2024");
  EXPECT_EQ(TimeToStr(t), "14:22:10");
}

TEST(FormatDateTime, AllMonthAndDayNames) {
  const char* months[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                          "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  for (int m = 1; m <= 12; ++m)
    EXPECT_EQ(FormatDateTime("mmmm", EncodeDate(2024, m, 1)), QString::fromUtf8(months[m - 1]));
  const char* days[] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                        "quinta-feira", "sexta-feira", "sábado"};
  for (int d = 0; d < 7; ++d)  // 2024-03-03 was a Sunday
    EXPECT_EQ(FormatDateTime("dddd", EncodeDate(2024, 3, 3 + d)), QString::fromUtf8(days[d]));
}

// A two-digit year falls in the hundred years that start 50 before the clock's year. With 2026
// that is 1976 to 2075, so 76 gives 1976 and 75 gives 2075. A date without a year takes the
// clock's year. Both results would change with the real date, hence the fixture.
TEST_F(ClockFixture, StrToDateFollowsTheShortFormat) {
  struct Case {
    const char* text;
    bool ok;
    int y, m, d;
  } cases[] = {
      {"05/03/2024", true, 2024, 3, 5}, {" 5/3/2024 ", true, 2024, 3, 5},
      {"5/3/24", true, 2024, 3, 5},     {"5/3/80", true, 1980, 3, 5},
      {"5/3/76", true, 1976, 3, 5}, {"5/3/75", true, 2075, 3, 5},     {"5/3", true, 2026, 3, 5},
      {"31/02/2024", false, 0, 0, 0},   {"2024-03-05", false, 0, 0, 0},
      {"", false, 0, 0, 0},             {"  /  /    ", false, 0, 0, 0},
      {"05/03/2024x", false, 0, 0, 0},  {"05/13/2024", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TDateTime v;
    EXPECT_EQ(TryStrToDate(c.text, v), c.ok) << c.text;
    if (c.ok) EXPECT_DOUBLE_EQ(v, EncodeDate(c.y, c.m, c.d)) << c.text;
  }
  try {
    StrToDate("31/02/2024");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'31/02/2024' is not a valid date");
  }
  // The invariant settings read year-month-day, the same text that the default settings refuse
  // above.
  EXPECT_DOUBLE_EQ(StrToDate("2024-03-05", TFormatSettings::Invariant()), EncodeDate(2024, 3, 5));
}

TEST_F(ClockFixture, StrToDateTimeTakesAnOptionalTime) {
  EXPECT_DOUBLE_EQ(StrToDateTime("05/03/2024 14:22:10"), EncodeDateTime(2024, 3, 5, 14, 22, 10, 0));
  EXPECT_DOUBLE_EQ(StrToDateTime("05/03/2024 14:22"), EncodeDateTime(2024, 3, 5, 14, 22, 0, 0));
  EXPECT_DOUBLE_EQ(StrToDateTime("05/03/2024 2:22 PM"), EncodeDateTime(2024, 3, 5, 14, 22, 0, 0));
  EXPECT_DOUBLE_EQ(StrToDateTime("05/03/2024"), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(StrToTime("14:22:10"), EncodeTime(14, 22, 10, 0));
  EXPECT_THROW(StrToDateTime("05/03/2024 25:00"), EConvertError);
  // A time needs at least hours and minutes, so a lone "14" is refused.
  EXPECT_THROW(StrToTime("14"), EConvertError);
  // Date and Time are the two halves of the one fixed moment, the day without its time and the
  // time without its day.
  EXPECT_DOUBLE_EQ(Date(), EncodeDate(2026, 12, 15));
  EXPECT_DOUBLE_EQ(Time(), EncodeTime(18, 30, 0, 0));
}

}  // namespace
