#pragma once
// TDateTime: days since 1899-12-30 with the time as the fraction, the number the database
// stores. A distinct type so that a Variant built from it has the kind varDate.

#include <cstdint>

struct TDateTime {
  double value = 0;
  constexpr TDateTime() noexcept = default;
  constexpr TDateTime(double v) noexcept : value(v) {}
  constexpr operator double() const noexcept { return value; }
};

inline constexpr double HoursPerDay = 24;
inline constexpr double MinsPerDay = 24 * 60;
inline constexpr double SecsPerDay = 24 * 60 * 60;
inline constexpr double MSecsPerDay = 24.0 * 60 * 60 * 1000;

// Raise EConvertError for an impossible date or time, as Delphi does.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out) noexcept;
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) noexcept;
void DecodeDate(TDateTime d, int& year, int& month, int& day) noexcept;
void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec) noexcept;
void DecodeDateTime(TDateTime d, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) noexcept;

// The workstation's clock. Tests fix it with SetClock; SetClock(nullptr) restores the real one.
using TClockFunc = TDateTime (*)();
void SetClock(TClockFunc clock) noexcept;
TDateTime Now();
TDateTime Date();  // today at 00:00
TDateTime Time();  // time of day only

int YearOf(TDateTime d) noexcept;
int MonthOf(TDateTime d) noexcept;
int DayOf(TDateTime d) noexcept;
int HourOf(TDateTime d) noexcept;
int MinuteOf(TDateTime d) noexcept;
int SecondOf(TDateTime d) noexcept;
int DayOfWeek(TDateTime d) noexcept;  // 1 = Sunday ... 7 = Saturday
bool IsLeapYear(int year) noexcept;
int DaysInAMonth(int year, int month) noexcept;
TDateTime DateOf(TDateTime d) noexcept;  // the date without the time
TDateTime TimeOf(TDateTime d) noexcept;
TDateTime IncMonth(TDateTime d, int months = 1);  // day clipped to the month's last day
TDateTime IncDay(TDateTime d, int days = 1) noexcept;
TDateTime StartOfTheMonth(TDateTime d);
TDateTime EndOfTheMonth(TDateTime d);  // last day, 23:59:59.999
int DaysBetween(TDateTime a, TDateTime b) noexcept;  // whole days apart, never negative
