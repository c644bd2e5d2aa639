#pragma once
// Delphi's Variant: a tagged value with the kinds and conversion rules the module's code
// relies on. 32 bytes, no heap for numbers; strings share QString's implicit buffer.

#include <QString>
#include <cstdint>
#include <iosfwd>
#include <new>
#include <utility>

#include "platform/rtl/DateTime.h"

// A text a dataset lends to the Variants it reads: counted without atomic operations, since a
// dataset and what it gives stay on one thread. A copy or a move of a Variant holding one owns
// a QString of its own, so only the Variant first given shares the dataset's buffer.
// The row's UTF-8 bytes are widened into s only when someone reads the string: a reader that
// asks only the kind or whether it is null pays nothing for the text.
struct LentText {
  QString s;
  int uses = 1;  // the lender's one included
  const char* p = nullptr;  // bytes still to widen into s, while not null
  std::uint32_t n = 0;
  bool ascii = false;
  void defer(const char* bytes, std::uint32_t len, bool isAscii) noexcept {
    p = bytes;
    n = len;
    ascii = isAscii;
  }
  const QString& text() noexcept {
    if (p) fill();
    return s;
  }
  void fill() noexcept;  // widens p into s, reusing s's buffer when nobody else holds it
};

// Variant type codes, numbered as Delphi numbers them.
using TVarType = uint16_t;
inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varUString = 0x0102;
inline constexpr TVarType varTypeMask = 0x0FFF;

// Result of VarCompareValue.
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant {
 public:
  Variant() noexcept : type_(varEmpty) { u_.i = 0; }
  Variant(int v) noexcept : type_(varInteger) { u_.i = v; }
  Variant(long v) noexcept : type_(varInt64) { u_.i = v; }
  Variant(long long v) noexcept : type_(varInt64) { u_.i = v; }
  Variant(unsigned int v) noexcept : type_(varLongWord) { u_.i = v; }
  // Above INT64_MAX the value wraps, as a cast to Int64 would.
  Variant(unsigned long v) noexcept : type_(varInt64) { u_.i = static_cast<int64_t>(v); }
  Variant(unsigned long long v) noexcept : type_(varInt64) { u_.i = static_cast<int64_t>(v); }
  Variant(double v) noexcept : type_(varDouble) { u_.d = v; }
  Variant(float v) noexcept : type_(varSingle) { u_.d = v; }
  Variant(bool v) noexcept : type_(varBoolean) { u_.i = v ? 1 : 0; }
  Variant(TDateTime v) noexcept : type_(varDate) { u_.d = v.value; }
  Variant(const QString& v) : type_(varUString) { new (&u_.s) QString(v); }
  Variant(QString&& v) noexcept : type_(varUString) { new (&u_.s) QString(std::move(v)); }
  Variant(const char* utf8);
  Variant(const char16_t* v);
  Variant(std::nullptr_t) = delete;  // say Null() or Unassigned()

  Variant(const Variant& o);
  Variant(Variant&& o) noexcept : type_(varEmpty) { moveFrom(std::move(o)); }
  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept;
  // Inline: datasets build and drop millions of these while walking rows.
  ~Variant() {
    if (isStrType(type_)) release();
  }
  // A UnicodeString Variant sharing t's text until it is copied or moved.
  static Variant Lend(LentText* t) noexcept { return Variant(t); }

  // Kinds without a C++ type of their own.
  static Variant FromSmallint(int16_t v);
  static Variant FromByte(uint8_t v);
  static Variant FromWord(uint16_t v);
  static Variant FromLongWord(uint32_t v);
  static Variant FromShortInt(int8_t v);
  static Variant FromCurrency(double v);         // rounded to 4 decimals, as Currency keeps it
  static Variant FromCurrencyScaled(int64_t v);  // v / 10000
  static Variant FromOleStr(const QString& v);
  static Variant FromAnsiString(const QString& v);  // varString

  TVarType Type() const noexcept { return type_; }
  bool IsNull() const noexcept { return type_ == varNull; }
  bool IsEmpty() const noexcept { return type_ == varEmpty; }
  bool IsStr() const noexcept { return isStrType(type_); }
  bool IsNumeric() const noexcept;  // integer kinds, floats and currency (not dates nor Booleans)
  bool IsOrdinal() const noexcept;

  // Conversions with Delphi's rules; each raises EVariantTypeCastError when Delphi would
  // ("Could not convert variant of type (Null) into type (Double)").
  QString AsString() const;
  int AsInteger() const;
  int64_t AsInt64() const;
  double AsFloat() const;
  double AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;

  // Stored payload without conversion, for code that has already checked Type().
  int64_t RawInt() const noexcept { return u_.i; }
  double RawDouble() const noexcept { return u_.d; }

  friend bool operator==(const Variant& a, const Variant& b);
  friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
  friend bool operator<(const Variant& a, const Variant& b);
  friend bool operator>(const Variant& a, const Variant& b) { return b < a; }
  friend bool operator<=(const Variant& a, const Variant& b) { return !(b < a); }
  friend bool operator>=(const Variant& a, const Variant& b) { return !(a < b); }

  static bool isStrType(TVarType t) noexcept {
    return t == varUString || t == varString || t == varOleStr;
  }

 private:
  struct NullTag {};
  explicit Variant(NullTag) noexcept : type_(varNull) { u_.i = 0; }
  explicit Variant(LentText* t) noexcept : type_(varUString), lent_(true) {
    ++t->uses;
    u_.lent = t;
  }
  friend Variant Null() noexcept;

  const QString& str() const noexcept {
    return lent_ ? u_.lent->text() : *std::launder(reinterpret_cast<const QString*>(&u_.s));
  }
  void release() noexcept {
    if (lent_) {
      if (--u_.lent->uses == 0) delete u_.lent;
    } else {
      std::launder(reinterpret_cast<QString*>(&u_.s))->~QString();
    }
  }
  void destroy() noexcept;
  void copyFrom(const Variant& o);
  void moveFrom(Variant&& o) noexcept {
    const TVarType t = o.type_;
    if (isStrType(t) && o.lent_) {
      new (&u_.s) QString(o.u_.lent->text());
      o.destroy();
    } else if (isStrType(t)) {
      new (&u_.s) QString(std::move(*std::launder(reinterpret_cast<QString*>(&o.u_.s))));
      o.destroy();
    } else {
      u_.i = o.u_.i;
    }
    type_ = t;
  }

  TVarType type_;
  bool lent_ = false;  // the text is a dataset's LentText
  union Payload {
    int64_t i;
    double d;
    LentText* lent;
    alignas(QString) unsigned char s[sizeof(QString)];
  } u_;
};

inline Variant Null() noexcept { return Variant(Variant::NullTag{}); }
inline Variant Unassigned() noexcept { return Variant(); }

inline TVarType VarType(const Variant& v) noexcept { return v.Type(); }
inline bool VarIsNull(const Variant& v) noexcept { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) noexcept { return v.IsEmpty(); }
inline bool VarIsClear(const Variant& v) noexcept { return v.IsEmpty(); }
inline bool VarIsStr(const Variant& v) noexcept { return v.IsStr(); }
inline bool VarIsNumeric(const Variant& v) noexcept { return v.IsNumeric(); }
inline bool VarIsOrdinal(const Variant& v) noexcept { return v.IsOrdinal(); }
bool VarIsType(const Variant& v, TVarType t) noexcept;
bool VarIsEmptyOrNull(const Variant& v) noexcept;  // Delphi's VarIsNull(v) or VarIsEmpty(v)

// Null and Unassigned give "" (Delphi's VarToStr); everything else as AsString().
QString VarToStr(const Variant& v);
QString VarToStrDef(const Variant& v, const QString& def);
TDateTime VarToDateTime(const Variant& v);
Variant VarFromDateTime(TDateTime d);
Variant VarAsType(const Variant& v, TVarType t);
// The type's name as Delphi's messages print it: "Null", "Integer", "UnicodeString"...
QString VarTypeAsText(TVarType t);

// Delphi's VarCompareValue: Null equals only Null, Unassigned compares as 0 or "".
// Text against a number compares numbers, text against a date compares dates.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);

// GoogleTest prints a Variant as its kind and text: Integer(5), Null, UnicodeString("x").
void PrintTo(const Variant& v, std::ostream* os);
