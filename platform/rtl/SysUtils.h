#pragma once
// Delphi's SysUtils as the module uses it: exceptions, locale settings, number and date
// formatting and parsing, and the string helpers whose 1-based rules the code relies on.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <initializer_list>

#include "platform/rtl/DateTime.h"

// ---------------------------------------------------------------- exceptions

// Base of every error the module raises: the message is the user's text.
class Exception : public std::exception {
 public:
  explicit Exception(const QString& message);
  const QString& Message() const noexcept { return message_; }
  void SetMessage(const QString& message);
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// The silent exception: ends an operation without showing anything.
class EAbort : public Exception {
 public:
  EAbort() : Exception(QStringLiteral("Operation aborted")) {}
  using Exception::Exception;
};
class EConvertError : public Exception { using Exception::Exception; };
class EVariantError : public Exception { using Exception::Exception; };
class EVariantTypeCastError : public EVariantError { using EVariantError::EVariantError; };
class EDatabaseError : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
class EStringListError : public EListError { using EListError::EListError; };

[[noreturn]] void Abort();

// ---------------------------------------------------------------- locale settings

struct TFormatSettings {
  QChar DecimalSeparator = u',';
  QChar ThousandSeparator = u'.';
  QChar DateSeparator = u'/';
  QChar TimeSeparator = u':';
  QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
  QString ShortTimeFormat = QStringLiteral("hh:nn");
  QString LongTimeFormat = QStringLiteral("hh:nn:ss");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  QString CurrencyString = QStringLiteral("R$");
  int CurrencyFormat = 2;  // "R$ 1"
  int NegCurrFormat = 9;   // "-R$ 1"
  int CurrencyDecimals = 2;
  int TwoDigitYearCenturyWindow = 50;
  QString ShortMonthNames[12];
  QString LongMonthNames[12];
  QString ShortDayNames[7];  // Sunday first
  QString LongDayNames[7];

  // Brazilian Portuguese, as the suite's workstations are set.
  static TFormatSettings PtBR();
  // Neutral settings: '.' decimals, no thousands, "yyyy-mm-dd" (for machine-readable text).
  static TFormatSettings Invariant();
};

// The process-wide settings, pt-BR at start-up.
extern TFormatSettings FormatSettings;

// ---------------------------------------------------------------- numbers

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Delphi's masks: 0 # . , E+ E- e+ e-, "..." and '...' literals, up to three sections
// positive;negative;zero. Halves round away from zero on the decimal value shown.
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const TFormatSettings& fs);
QString FormatCurr(const QString& format, double value);
QString FormatCurr(const QString& format, double value, const TFormatSettings& fs);
// Shortest text with up to 15 significant digits, decimal separator of the settings.
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& fs);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& fs);
QString CurrToStr(double value);
QString IntToStr(int64_t value);
QString IntToHex(int64_t value, int digits);

// Text to number. Blanks around are allowed; the decimal separator is the settings' one;
// thousands separators are not. Failures raise EConvertError with Delphi's messages:
// "'abc' is not a valid floating point value", "'abc' is not a valid integer value".
double StrToFloat(const QString& s);
double StrToFloat(const QString& s, const TFormatSettings& fs);
double StrToFloatDef(const QString& s, double def);
double StrToFloatDef(const QString& s, double def, const TFormatSettings& fs);
bool TryStrToFloat(const QString& s, double& value);
bool TryStrToFloat(const QString& s, double& value, const TFormatSettings& fs);
double StrToCurr(const QString& s);
double StrToCurrDef(const QString& s, double def);
int StrToInt(const QString& s);  // also "$1F" and "0x1F"
int StrToIntDef(const QString& s, int def);
bool TryStrToInt(const QString& s, int& value);
int64_t StrToInt64(const QString& s);
int64_t StrToInt64Def(const QString& s, int64_t def);
bool TryStrToInt64(const QString& s, int64_t& value);
bool StrToBool(const QString& s);  // "True"/"False" any case, or a number (0 is False)
bool TryStrToBool(const QString& s, bool& value);
QString BoolToStr(bool value, bool useBoolStrs = false);  // "-1"/"0", or "True"/"False"

// Delphi's Round: halves to even. Trunc towards zero. SimpleRoundTo: halves away from zero.
int64_t Round(double value) noexcept;
int64_t Trunc(double value) noexcept;
double Frac(double value) noexcept;
double Int(double value) noexcept;
double SimpleRoundTo(double value, int digit = -2);  // digit -2 = two decimals
double RoundTo(double value, int digit);              // banker's, digit as SimpleRoundTo

// ---------------------------------------------------------------- dates

// d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt am/pm a/p
// ampm c / : and quoted literals; "m" after "h" means minutes.
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs);
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value);  // the time is left out at midnight
QString DateToStr(TDateTime value, const TFormatSettings& fs);
QString TimeToStr(TDateTime value, const TFormatSettings& fs);
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs);

// Parsing by the order of day, month and year in ShortDateFormat; a missing year is the
// current one. Failures raise EConvertError "'x' is not a valid date" (time, date and time).
TDateTime StrToDate(const QString& s);
TDateTime StrToDate(const QString& s, const TFormatSettings& fs);
TDateTime StrToDateDef(const QString& s, TDateTime def);
bool TryStrToDate(const QString& s, TDateTime& value);
bool TryStrToDate(const QString& s, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToTime(const QString& s);
bool TryStrToTime(const QString& s, TDateTime& value);
bool TryStrToTime(const QString& s, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToDateTime(const QString& s);
TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs);
TDateTime StrToDateTimeDef(const QString& s, TDateTime def);
bool TryStrToDateTime(const QString& s, TDateTime& value);
bool TryStrToDateTime(const QString& s, TDateTime& value, const TFormatSettings& fs);

// ---------------------------------------------------------------- strings

// The line break of the module's messages and texts, as on the original platform.
inline const QString sLineBreak = QStringLiteral("\r\n");

QString Trim(const QString& s);       // drops characters up to ' ' (controls too) at both ends
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);
QString UpperCase(const QString& s);  // ASCII letters only, as Delphi's UpperCase
QString LowerCase(const QString& s);
QString AnsiUpperCase(const QString& s);  // every letter, accents included
QString AnsiLowerCase(const QString& s);
int CompareText(const QString& a, const QString& b);  // ASCII case-insensitive
bool SameText(const QString& a, const QString& b);
bool AnsiSameText(const QString& a, const QString& b);
QString QuotedStr(const QString& s);  // 'O''Brien'
QString AnsiQuotedStr(const QString& s, QChar quote);
QString AnsiDequotedStr(const QString& s, QChar quote);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
QString StringReplace(const QString& s, const QString& from, const QString& to,
                      TReplaceFlags flags);

// 1-based, out-of-range counts clipped, as Delphi's Copy/Pos/Delete/Insert.
QString Copy(const QString& s, int index, int count);
int Pos(const QString& sub, const QString& s, int offset = 1);  // 0 when absent
QString LeftStr(const QString& s, int count);
QString RightStr(const QString& s, int count);
QString StringOfChar(QChar c, int count);
QString DupeString(const QString& s, int count);

// Delphi's Format for the specifiers the module uses: %s %d %u %x %f %n %m %e %g %%,
// with index, width, precision and '-' ("%5.2f", "%-10s", "%.3d"). Raises EConvertError
// "Format '%s' invalid or incompatible with argument" on a mismatch.
class Variant;
QString Format(const QString& format, std::initializer_list<Variant> args);
QString Format(const QString& format, std::initializer_list<Variant> args,
               const TFormatSettings& fs);
