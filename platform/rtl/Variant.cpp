/*
 * Implements a tagged value: how it is copied and released, converted between kinds, compared and
 * printed. The tag decides which member of the payload union is live, so tag, lent_ and payload
 * have to change together. Conversions switch on the tag, take Unassigned as zero or empty text,
 * and throw on Null. Comparison is built on those conversions, choosing text, whole numbers, dates
 * or doubles from the two kinds, so comparing can throw as well. Text lent by a dataset stays as
 * raw bytes until str() asks for it, and LentText::fill then widens it.
 */
#include "platform/rtl/Variant.h"

#include <cmath>
#include <ostream>
#include <limits>

#include <QStringDecoder>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/rtl/SysUtils.h"

static_assert(sizeof(Variant) <= 32, "Variant must stay small: datasets hold millions of them");

namespace {

// Being [[noreturn]] lets the conversions end a case or a whole function with this call: no return
// value is needed and control cannot fall into the next case.
[[noreturn]] void castError(TVarType from, TVarType to) {
  throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                  .arg(VarTypeAsText(from), VarTypeAsText(to)));
}

// Boolean and Currency also live in u_.i but are left out, because their stored number is not
// their value: True is stored as 1 and converts to -1, and 1.5 in Currency is stored as 15000.
bool isIntType(TVarType t) noexcept {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

bool isFloatType(TVarType t) noexcept { return t == varSingle || t == varDouble; }

// Narrows with a range check instead of wrapping: 2147483647 passes, 2147483648 throws.
int checkedInt(int64_t v, TVarType from) {
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw EVariantError(QStringLiteral("Overflow while converting variant of type (%1) into type (Integer)")
                            .arg(VarTypeAsText(from)));
  return static_cast<int>(v);
}

// The bound sits a little under 2^63 (about 9.223e18), so the rounded result fits in int64_t. NaN
// and infinities are refused first, since they have no integer value.
int64_t roundToInt64(double d, TVarType from, TVarType to) {
  if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
    throw EVariantError(QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
                            .arg(VarTypeAsText(from), VarTypeAsText(to)));
  return Round(d);
}

}  // namespace

QString VarTypeAsText(TVarType t) {
  // The mask drops the bits above the low twelve, so 0x2003 is named like 0x0003, "Integer".
  switch (t & varTypeMask) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("SmallInt");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varOleStr: return QStringLiteral("OleStr");
    case varBoolean: return QStringLiteral("Boolean");
    case varShortInt: return QStringLiteral("ShortInt");
    case varByte: return QStringLiteral("Byte");
    case varWord: return QStringLiteral("Word");
    case varLongWord: return QStringLiteral("Cardinal");
    case varInt64: return QStringLiteral("Int64");
    case varString: return QStringLiteral("String");
    case varUString: return QStringLiteral("UnicodeString");
    default: return QStringLiteral("Unknown");
  }
}

// ---------------------------------------------------------------- life cycle

Variant::Variant(const char* utf8) : Variant(QString::fromUtf8(utf8)) {}
Variant::Variant(const char16_t* v) : Variant(QString::fromUtf16(v)) {}

// Starts as varEmpty with lent_ false, the state copyFrom needs: it builds a QString in place
// without releasing anything.
Variant::Variant(const Variant& o) : type_(varEmpty) { copyFrom(o); }

// The copy is made before the old value is released, so a copy that throws leaves the target as it
// was. The temporary owns its text even when o is lent, so moveFrom can take the buffer over.
Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    Variant tmp(o);
    destroy();
    moveFrom(std::move(tmp));
  }
  return *this;
}

// destroy() has to come first, because moveFrom constructs over the payload and would leak the old
// string. Without the self check, destroy() would wipe the very value about to be moved.
Variant& Variant::operator=(Variant&& o) noexcept {
  if (this != &o) {
    destroy();
    moveFrom(std::move(o));
  }
  return *this;
}


// Turns the deferred bytes into s. The bytes that p points to must stay valid until this runs;
// after it, text() returns s directly until the next defer().
void LentText::fill() noexcept {
  const qsizetype len = qsizetype(n);
  const char* bytes = p;
  // Clearing p marks the bytes as consumed, so later reads do not widen them again.
  p = nullptr;
  // A long text read once does not keep its buffer for the short ones after it.
  constexpr qsizetype kKept = 4096;
  if (s.capacity() > kKept && len <= kKept) s = QString();
  if (ascii) {
    s.resize(len);  // no new buffer when nobody else holds the last one and it is big enough
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype k = 0;
#ifdef __SSE2__
    // Sixteen characters at a time: every row's text read goes through here.
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zero bytes turns each ASCII byte into a 16-bit character: 0x41 becomes
    // 0x0041. The unaligned load and store forms are used, so neither buffer needs 16-byte
    // alignment.
    for (; k + 16 <= len; k += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(b, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(b, zero));
    }
    // Runs at most once, since fewer than 16 bytes remain, and loads exactly 8 so it does not read
    // past the end. A text of 30 bytes goes as 16, then 8, then 6 in the plain loop below.
    if (k + 8 <= len) {
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(b, zero));
      k += 8;
    }
#endif
    for (; k < len; ++k) out[k] = in[k];
  } else {
    // As fromUtf8: no state between reads, a leading BOM dropped, bad bytes as U+FFFD.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // requiredSpace is an upper bound, so the decoder can write straight into s; truncate then
    // cuts it to the characters really produced.
    s.resize(utf8.requiredSpace(len));
    QChar* begin = s.data();
    QChar* end = utf8.appendToBuffer(begin, QByteArrayView(bytes, len));
    s.truncate(end - begin);
  }
}

// Leaves a valid Unassigned value, unlike the destructor, which just releases. Resetting lent_
// matters because moveFrom does not set it: left true, str() would take the bytes of a QString for
// a LentText pointer.
void Variant::destroy() noexcept {
  if (isStrType(type_)) release();
  type_ = varEmpty;
  lent_ = false;
  u_.i = 0;
}

// Expects a target that holds no string and has lent_ false. Going through str() widens lent text
// if needed and gives this Variant its own QString, so the copy does not count as a user of the
// LentText.
void Variant::copyFrom(const Variant& o) {
  if (isStrType(o.type_)) {
    new (&u_.s) QString(o.str());
  } else {
    u_.i = o.u_.i;  // every non-string payload fits in 8 bytes
  }
  type_ = o.type_;
}


// These factories let an existing constructor fill the payload and then change the tag, which is
// sound because the new kind reads the same payload member. Signed values keep their sign and
// unsigned ones stay positive: Byte 200 is held as 200.
Variant Variant::FromSmallint(int16_t v) { Variant r{static_cast<int>(v)}; r.type_ = varSmallint; return r; }
Variant Variant::FromByte(uint8_t v) { Variant r{static_cast<int>(v)}; r.type_ = varByte; return r; }
Variant Variant::FromWord(uint16_t v) { Variant r{static_cast<int>(v)}; r.type_ = varWord; return r; }
Variant Variant::FromShortInt(int8_t v) { Variant r{static_cast<int>(v)}; r.type_ = varShortInt; return r; }
// Goes through long long because the upper half of the range, such as 4294967295, does not fit in
// int.
Variant Variant::FromLongWord(uint32_t v) {
  Variant r(static_cast<long long>(v));
  r.type_ = varLongWord;
  return r;
}
// Currency is kept as a whole number of ten-thousandths: 1.23456 becomes 12345.6, rounds to 12346
// and reads back as 1.2346. llround takes halves away from zero.
Variant Variant::FromCurrency(double v) {
  return FromCurrencyScaled(static_cast<int64_t>(std::llround(v * 10000.0)));
}
Variant Variant::FromCurrencyScaled(int64_t v) {
  Variant r(static_cast<long long>(v));
  r.type_ = varCurrency;
  return r;
}
Variant Variant::FromOleStr(const QString& v) { Variant r(v); r.type_ = varOleStr; return r; }
Variant Variant::FromAnsiString(const QString& v) { Variant r(v); r.type_ = varString; return r; }

bool Variant::IsNumeric() const noexcept {
  return isIntType(type_) || isFloatType(type_) || type_ == varCurrency;
}
bool Variant::IsOrdinal() const noexcept { return isIntType(type_) || type_ == varBoolean; }

// ---------------------------------------------------------------- conversions

QString Variant::AsString() const {
  switch (type_) {
    case varEmpty: return QString();
    case varNull: castError(type_, varUString);
    case varBoolean: return u_.i ? QStringLiteral("True") : QStringLiteral("False");
    case varSingle: case varDouble: return FloatToStr(u_.d);
    case varCurrency: return CurrToStr(static_cast<double>(u_.i) / 10000.0);
    case varDate: return DateTimeToStr(u_.d);
    default:
      if (isStrType(type_)) return str();
      if (isIntType(type_)) return IntToStr(u_.i);
      castError(type_, varUString);
  }
}

// True gives -1 although it is stored as 1, so this differs from RawInt() for Booleans.
int64_t Variant::AsInt64() const {
  switch (type_) {
    case varEmpty: return 0;
    case varNull: castError(type_, varInt64);
    case varBoolean: return u_.i ? -1 : 0;
    case varSingle: case varDouble: case varDate: return roundToInt64(u_.d, type_, varInt64);
    case varCurrency: return roundToInt64(static_cast<double>(u_.i) / 10000.0, type_, varInt64);
    default:
      if (isIntType(type_)) return u_.i;
      if (isStrType(type_)) {
        const QString& s = str();
        int64_t i;
        // The integer parse goes first so that long numbers stay exact: 9007199254740993 does not
        // fit a double. Text with a fraction is then rounded, and Boolean words are the last
        // attempt.
        if (TryStrToInt64(s, i)) return i;
        double d;
        if (TryStrToFloat(s, d)) return roundToInt64(d, type_, varInt64);
        bool b;
        if (TryStrToBool(s, b)) return b ? -1 : 0;
      }
      castError(type_, varInt64);
  }
}

int Variant::AsInteger() const {
  if (type_ == varNull) castError(type_, varInteger);
  if (isStrType(type_)) {
    try {
      // Catching the cast error here makes the message name Integer as the target instead of the
      // Int64 that AsInt64 reports.
      return checkedInt(AsInt64(), type_);
    } catch (const EVariantTypeCastError&) {
      castError(type_, varInteger);
    }
  }
  return checkedInt(AsInt64(), type_);
}

double Variant::AsFloat() const {
  switch (type_) {
    case varEmpty: return 0;
    case varNull: castError(type_, varDouble);
    case varBoolean: return u_.i ? -1 : 0;
    case varSingle: case varDouble: case varDate: return u_.d;
    case varCurrency: return static_cast<double>(u_.i) / 10000.0;
    default:
      if (isIntType(type_)) return static_cast<double>(u_.i);
      if (isStrType(type_)) {
        double d;
        if (TryStrToFloat(str(), d)) return d;
        bool b;
        if (TryStrToBool(str(), b)) return b ? -1 : 0;
      }
      castError(type_, varDouble);
  }
}

// Currency values are just unscaled; others are rounded to four decimals, so 2.71828 gives
// 27182.8, then 27183, then 2.7183. A cast error from AsFloat is raised again with Currency as the
// target.
double Variant::AsCurrency() const {
  if (type_ == varCurrency) return static_cast<double>(u_.i) / 10000.0;
  if (type_ == varNull) castError(type_, varCurrency);
  try {
    return std::round(AsFloat() * 10000.0) / 10000.0;
  } catch (const EVariantTypeCastError&) {
    castError(type_, varCurrency);
  }
}

// Numbers are taken directly as the date value, while text has to parse as a date and gets no
// numeric attempt here.
TDateTime Variant::AsDateTime() const {
  switch (type_) {
    case varEmpty: return 0.0;
    case varNull: castError(type_, varDate);
    case varDate: case varSingle: case varDouble: return u_.d;
    case varCurrency: return static_cast<double>(u_.i) / 10000.0;
    case varBoolean: return u_.i ? -1.0 : 0.0;
    default:
      if (isIntType(type_)) return static_cast<double>(u_.i);
      if (isStrType(type_)) {
        TDateTime d;
        if (TryStrToDateTime(str(), d)) return d;
      }
      castError(type_, varDate);
  }
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case varEmpty: return false;
    case varNull: castError(type_, varBoolean);
    case varSingle: case varDouble: case varDate: return u_.d != 0;
    default:
      // Currency can be tested in its scaled form, since scaling keeps zero and nonzero apart:
      // 0.0001 is stored as 1 and gives true.
      if (isIntType(type_) || type_ == varCurrency || type_ == varBoolean) return u_.i != 0;
      if (isStrType(type_)) {
        bool b;
        if (TryStrToBool(str(), b)) return b;
      }
      castError(type_, varBoolean);
  }
}

bool VarIsType(const Variant& v, TVarType t) noexcept { return v.Type() == t; }
bool VarIsEmptyOrNull(const Variant& v) noexcept { return v.IsNull() || v.IsEmpty(); }

QString VarToStr(const Variant& v) { return VarToStrDef(v, QString()); }

// Testing first keeps Null away from AsString, which would throw.
QString VarToStrDef(const Variant& v, const QString& def) {
  return VarIsEmptyOrNull(v) ? def : v.AsString();
}

TDateTime VarToDateTime(const Variant& v) { return v.AsDateTime(); }
Variant VarFromDateTime(TDateTime d) { return Variant(d); }

// Converts through the As* methods, so their errors come out of here too; Null converts only to
// varNull and varEmpty. A value already of kind t is returned as a plain copy.
Variant VarAsType(const Variant& v, TVarType t) {
  if (v.Type() == t) return v;
  switch (t) {
    case varEmpty: return Unassigned();
    case varNull: return Null();
    case varSmallint: return Variant::FromSmallint(static_cast<int16_t>(v.AsInteger()));
    case varInteger: return Variant(v.AsInteger());
    case varShortInt: return Variant::FromShortInt(static_cast<int8_t>(v.AsInteger()));
    case varByte: return Variant::FromByte(static_cast<uint8_t>(v.AsInteger()));
    case varWord: return Variant::FromWord(static_cast<uint16_t>(v.AsInteger()));
    case varLongWord: return Variant::FromLongWord(static_cast<uint32_t>(v.AsInt64()));
    case varInt64: return Variant(static_cast<long long>(v.AsInt64()));
    // The cast to float drops precision before the payload stores it as a double, so a Single of
    // 0.1 reads back as about 0.100000001.
    case varSingle: return Variant(static_cast<float>(v.AsFloat()));
    case varDouble: return Variant(v.AsFloat());
    case varCurrency: return Variant::FromCurrency(v.AsCurrency());
    case varDate: return Variant(v.AsDateTime());
    case varBoolean: return Variant(v.AsBoolean());
    case varString: return Variant::FromAnsiString(v.AsString());
    case varOleStr: return Variant::FromOleStr(v.AsString());
    case varUString: return Variant(v.AsString());
    default: castError(v.Type(), t);
  }
}

// ---------------------------------------------------------------- comparison

namespace {

template <typename T>
TVariantRelationship rel(const T& a, const T& b) {
  return a < b ? vrLessThan : (b < a ? vrGreaterThan : vrEqual);
}

// Both sides present (no Null); Unassigned takes the other side's zero.
TVariantRelationship compareValues(const Variant& a, const Variant& b) {
  const TVarType ta = a.Type(), tb = b.Type();
  if (ta == varEmpty && tb == varEmpty) return vrEqual;
  const bool sa = Variant::isStrType(ta), sb = Variant::isStrType(tb);
  // Two texts compare by character, so "10" is less than "9"; against the number 9 the same "10"
  // goes through AsFloat and is greater. Unassigned joins this branch as "", equal to an empty
  // text.
  if ((sa || ta == varEmpty) && (sb || tb == varEmpty)) {
    const int c = QString::compare(a.AsString(), b.AsString(), Qt::CaseSensitive);
    return c < 0 ? vrLessThan : (c > 0 ? vrGreaterThan : vrEqual);
  }
  // Whole numbers compare exactly; anything else as double.
  auto integral = [](TVarType t) {
    return t == varEmpty || t == varBoolean || t == varSmallint || t == varInteger ||
           t == varShortInt || t == varByte || t == varWord || t == varLongWord || t == varInt64;
  };
  // int64_t keeps large Int64 values apart that would round to the same double. Booleans take part
  // as -1 and 0, so True equals the integer -1, not 1.
  if (integral(ta) && integral(tb)) return rel(a.AsInt64(), b.AsInt64());
  if ((ta == varDate && sb) || (tb == varDate && sa))
    return rel(a.AsDateTime().value, b.AsDateTime().value);
  return rel(a.AsFloat(), b.AsFloat());
}

}  // namespace

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? vrEqual : vrNotEqual;
  return compareValues(a, b);
}

bool operator==(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  return compareValues(a, b) == vrEqual;
}

// With Null read as Unassigned, Null < 5 holds because 0 < 5, while operator== still tells Null
// from 0. The operators >, <= and >= in the header are derived from this one and follow the same
// rule.
bool operator<(const Variant& a, const Variant& b) {
  // Ordering treats Null as Unassigned.
  static const Variant empty;
  const Variant& x = a.IsNull() ? empty : a;
  const Variant& y = b.IsNull() ? empty : b;
  return compareValues(x, y) == vrLessThan;
}

void PrintTo(const Variant& v, std::ostream* os) {
  const QByteArray kind = VarTypeAsText(v.Type()).toUtf8();
  // Null must return here, before AsString, which throws for it; Unassigned has no text to show
  // either.
  if (v.IsNull() || v.IsEmpty()) {
    *os << kind.constData();
    return;
  }
  const QByteArray text = v.AsString().toUtf8();
  if (v.IsStr())
    *os << kind.constData() << "(\"" << text.constData() << "\")";
  else
    *os << kind.constData() << '(' << text.constData() << ')';
}
