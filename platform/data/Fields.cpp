/*
 * Gives dataset fields typed reading and writing and converts them to and from the text of
 * controls. A field does not hold its value: reads ask the owning dataset through ref(), and
 * writes go to SetValue, which applies the class's coerce and passes the result to the dataset.
 * Text goes out through getText and formatText, and comes in through parseText and SetValue,
 * unless an event handler takes over. The field classes differ mainly in coerce, formatText and
 * parseText, and TFields looks fields up by name.
 */
#include <cmath>

#include "platform/data/DB.h"

namespace {

// The dataset's name leads the message when it has one, so that the user can tell which of several
// open datasets failed.
[[noreturn]] void fieldError(const TField& f, const QString& message) {
  const TDataSet* ds = f.DataSet();
  if (ds && !ds->Name().isEmpty()) throw EDatabaseError(ds->Name() + QStringLiteral(": ") + message);
  throw EDatabaseError(message);
}

bool isStringType(TFieldType t) {
  return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo ||
         t == ftFmtMemo || t == ftOraClob;
}

bool isNumericType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency ||
         t == ftBCD || t == ftAutoInc || t == ftLargeint;
}

}  // namespace

// ---------------------------------------------------------------- TField

TField::TField(TDataSet* ds, const QString& name, TFieldType type, int size, TFieldKind kind)
    : dataSet_(ds), fieldName_(name), dataType_(type), fieldKind_(kind), size_(size) {
  if (isNumericType(type)) alignment_ = taRightJustify;
}

TField::~TField() = default;

// Controls already drawn show the field again with its new look.
void TField::setLook(QString& member, const QString& value) {
  // An unchanged value causes no notice, which spares the controls a needless redraw.
  if (member == value) return;
  member = value;
  if (dataSet_ && dataSet_->Active()) dataSet_->notify(TDataSet::Notice::Data, this);
}

void TField::SetDisplayLabel(const QString& s) { setLook(displayLabel_, s); }
void TField::SetDisplayFormat(const QString& s) { setLook(displayFormat_, s); }
void TField::SetEditFormat(const QString& s) { setLook(editFormat_, s); }
void TField::SetEditMask(const QString& s) { setLook(editMask_, s); }

Variant TField::ref() const { return dataSet_->valueOf(*this); }

// An empty variant leaves here as Null, so the caller has one form of "no value" to test.
Variant TField::valueSlow() const {
  Variant v = ref();
  if (v.IsEmpty()) v = Null();
  return v;
}

void TField::SetValue(const Variant& v) {
  // Null and empty skip coerce, which would otherwise turn them into a zero or an empty text.
  dataSet_->setFieldValue(*this, (v.IsNull() || v.IsEmpty()) ? Null() : coerce(v));
}

bool TField::IsNull() const { return dataSet_->isNullOf(*this); }

QString TField::AsString() const {
  const Variant v = ref();
  if (v.IsNull() || v.IsEmpty()) return QString();
  // The field type picks the format, so a date field shows no time part and a time field no date
  // part.
  if (dataType_ == ftDate) return DateToStr(v.AsDateTime());
  if (dataType_ == ftTime) return TimeToStr(v.AsDateTime());
  return v.AsString();
}

// The false tells parseText that this is not text from an edit control, so group separators are
// not stripped.
void TField::SetAsString(const QString& s) { SetValue(parseText(s, false)); }

double TField::AsFloat() const {
  const Variant v = ref();
  if (v.IsNull() || v.IsEmpty()) {
    if (isStringType(dataType_)) return StrToFloat(QString());  // raises, as the text is ''
    return 0;
  }
  if (v.IsStr()) return StrToFloat(v.AsString());
  return v.AsFloat();
}
void TField::SetAsFloat(double v) { SetValue(Variant(v)); }

// Null reads as 0 except in text fields, where the empty string goes to the conversion as in
// AsFloat. Fractions are rounded, not cut: 2.7 gives 3.
int TField::AsInteger() const {
  const Variant v = ref();
  if (v.IsNull() || v.IsEmpty()) {
    if (isStringType(dataType_)) return StrToInt(QString());
    return 0;
  }
  if (v.IsStr()) return StrToInt(v.AsString());
  if (v.Type() == varDouble || v.Type() == varSingle || v.Type() == varDate)
    return int(Round(v.AsFloat()));
  return v.AsInteger();
}
void TField::SetAsInteger(int v) { SetValue(Variant(v)); }

TDateTime TField::AsDateTime() const {
  const Variant v = ref();
  if (v.IsNull() || v.IsEmpty()) {
    // Same rule as for numbers: a null text field goes through the conversion of an empty string,
    // other types give the zero date.
    if (isStringType(dataType_)) return StrToDateTime(QString());
    return 0.0;
  }
  if (v.IsStr()) return StrToDateTime(v.AsString());
  return v.AsDateTime();
}
void TField::SetAsDateTime(TDateTime v) { SetValue(Variant(v)); }

bool TField::AsBoolean() const {
  const Variant v = ref();
  if (v.IsNull() || v.IsEmpty()) return false;
  if (v.IsStr()) {
    const QString s = v.AsString();
    // Only the first character counts, in either case: "Sim", "yes" and "T" are true, while "1",
    // "N" and text with a leading blank are false. Unknown text raises nothing here, unlike
    // TBooleanField::parseText.
    return !s.isEmpty() && QStringLiteral("TtYySs").contains(s[0]);
  }
  return v.AsBoolean();
}
void TField::SetAsBoolean(bool v) { SetValue(Variant(v)); }

Variant TField::OldValue() const { return dataSet_->oldValueOf(*this); }

bool TField::Modified() const { return dataSet_->blobModified(*this); }

QString TField::getText(bool display) const {
  // A handler replaces the formatting altogether, null values included; if it leaves text alone,
  // the result is empty.
  if (OnGetText) {
    QString text;
    OnGetText(const_cast<TField*>(this), text, display);
    return text;
  }
  const Variant v = ref();
  // Blobs go on to formatText even when null, because their display text is a placeholder that
  // also marks the empty case.
  if ((v.IsNull() || v.IsEmpty()) && !IsBlob()) return QString();
  return formatText(v, display);
}

void TField::SetText(const QString& s) {
  // With a handler set, nothing is stored here; the handler has to assign the value itself.
  if (OnSetText) {
    OnSetText(this, s);
    return;
  }
  SetValue(parseText(s, true));
}

QString TField::formatText(const Variant& v, bool) const { return v.AsString(); }

Variant TField::parseText(const QString& s, bool) const { return Variant(s); }

// ---------------------------------------------------------------- strings

TStringField::TStringField(TDataSet* ds, const QString& name, int size, TFieldKind kind)
    : TField(ds, name, ftString, size, kind) {}

Variant TStringField::coerce(const Variant& v) const {
  QString s = v.AsString();
  // Longer text is cut without an error: with size 5, "ABCDEFG" is stored as "ABCDE". Size 0 means
  // no limit.
  if (Size() > 0 && s.size() > Size()) s.truncate(Size());
  return Variant(std::move(s));
}

// ---------------------------------------------------------------- numbers

QString TNumericField::formatText(const Variant& v, bool display) const {
  // Editing falls back on the display format when no edit format is set. The edit text can then
  // hold group separators, which parseText removes.
  const QString& fmt = (display || EditFormat().isEmpty()) ? DisplayFormat() : EditFormat();
  const double d = v.AsFloat();
  if (fmt.isEmpty()) {
    // Without a format, only the fractional types keep their decimals; the others are written as
    // 64-bit integers.
    if (DataType() == ftFloat || DataType() == ftCurrency || DataType() == ftBCD)
      return FloatToStr(d);
    return IntToStr(v.AsInt64());
  }
  return FormatFloat(fmt, d);
}

// Blank text means Null, not zero. With '.' as the thousand separator, an edited "1.234" becomes
// "1234" before conversion; with edit false the separator stays and the conversion judges it. The
// error quotes the text as it was given.
Variant TNumericField::parseText(const QString& s, bool edit) const {
  QString t = Trim(s);
  // The edit text carries the display format's group separators; they mean nothing here.
  if (edit) t.remove(FormatSettings.ThousandSeparator);
  if (t.isEmpty()) return Null();
  double d;
  if (!TryStrToFloat(t, d))
    fieldError(*this, QStringLiteral("'%1' não é um valor numérico válido para o campo '%2'")
                          .arg(s, DisplayName()));
  return Variant(d);
}

TFloatField::TFloatField(TDataSet* ds, const QString& name, TFieldKind kind)
    : TNumericField(ds, name, ftFloat, 0, kind) {}

Variant TFloatField::coerce(const Variant& v) const {
  if (v.IsStr()) {
    // Text takes the same road as SetAsString, so blank text becomes Null and bad text raises an
    // error naming the field.
    Variant p = parseText(v.AsString(), false);
    return p.IsNull() ? p : Variant(p.AsFloat());
  }
  return Variant(v.AsFloat());
}

TIntegerField::TIntegerField(TDataSet* ds, const QString& name, TFieldKind kind)
    : TNumericField(ds, name, ftInteger, 0, kind) {}
TIntegerField::TIntegerField(TDataSet* ds, const QString& name, TFieldType type, TFieldKind kind)
    : TNumericField(ds, name, type, 0, kind) {}

Variant TIntegerField::coerce(const Variant& v) const {
  if (v.IsStr()) {
    Variant p = parseText(v.AsString(), false);
    return p.IsNull() ? p : Variant(int(Round(p.AsFloat())));
  }
  // Types that can carry a fraction are rounded first, so 7.6 is stored as 8 whether it comes as a
  // number or as text.
  if (v.Type() == varDouble || v.Type() == varSingle || v.Type() == varDate ||
      v.Type() == varCurrency)
    return Variant(int(Round(v.AsFloat())));
  return Variant(v.AsInteger());
}

TSmallintField::TSmallintField(TDataSet* ds, const QString& name, TFieldKind kind)
    : TIntegerField(ds, name, ftSmallint, kind) {}

TLargeintField::TLargeintField(TDataSet* ds, const QString& name, TFieldKind kind)
    : TNumericField(ds, name, ftLargeint, 0, kind) {}

// Integer variants go through AsInt64 and keep all 64 bits. Text and floating values pass through
// a double, which holds whole numbers exactly up to 2^53.
Variant TLargeintField::coerce(const Variant& v) const {
  if (v.IsStr()) {
    Variant p = parseText(v.AsString(), false);
    return p.IsNull() ? p : Variant(static_cast<long long>(Round(p.AsFloat())));
  }
  if (v.Type() == varDouble || v.Type() == varSingle || v.Type() == varDate)
    return Variant(static_cast<long long>(Round(v.AsFloat())));
  return Variant(static_cast<long long>(v.AsInt64()));
}

// ---------------------------------------------------------------- Booleans

TBooleanField::TBooleanField(TDataSet* ds, const QString& name, TFieldKind kind)
    : TField(ds, name, ftBoolean, 0, kind) {}

Variant TBooleanField::coerce(const Variant& v) const {
  if (v.IsStr()) return parseText(v.AsString(), false);
  return Variant(v.AsBoolean());
}

QString TBooleanField::formatText(const Variant& v, bool) const {
  return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
}

Variant TBooleanField::parseText(const QString& s, bool) const {
  const QString t = Trim(s);
  if (t.isEmpty()) return Null();
  bool b;
  if (TryStrToBool(t, b)) return Variant(b);
  // The Portuguese words are tried only after the usual forms fail. Matching is on the whole
  // trimmed word, case aside, and anything else raises an error.
  if (SameText(t, QStringLiteral("S")) || SameText(t, QStringLiteral("Sim"))) return Variant(true);
  if (SameText(t, QStringLiteral("N")) || SameText(t, QStringLiteral("Não"))) return Variant(false);
  fieldError(*this, QStringLiteral("'%1' não é um valor lógico válido para o campo '%2'")
                        .arg(s, DisplayName()));
}

// ---------------------------------------------------------------- dates

TDateTimeField::TDateTimeField(TDataSet* ds, const QString& name, TFieldKind kind)
    : TField(ds, name, ftDateTime, 0, kind) {}
TDateTimeField::TDateTimeField(TDataSet* ds, const QString& name, TFieldType type,
                               TFieldKind kind)
    : TField(ds, name, type, 0, kind) {}

Variant TDateTimeField::coerce(const Variant& v) const {
  if (v.IsStr()) return parseText(v.AsString(), false);
  return Variant(TDateTime(v.AsDateTime()));
}

// The display format serves display only. Edit text uses the standard form of the type, because
// parseText reads that form and knows nothing of DisplayFormat.
QString TDateTimeField::formatText(const Variant& v, bool display) const {
  const TDateTime d = v.AsDateTime();
  if (display && !DisplayFormat().isEmpty()) return FormatDateTime(DisplayFormat(), d);
  if (DataType() == ftDate) return DateToStr(d);
  if (DataType() == ftTime) return TimeToStr(d);
  return DateTimeToStr(d);
}

Variant TDateTimeField::parseText(const QString& s, bool) const {
  const QString t = Trim(s);
  // Clearing the control's text stores Null, not the zero date.
  if (t.isEmpty()) return Null();
  TDateTime d;
  if (!TryStrToDateTime(t, d))
    fieldError(*this, QStringLiteral("'%1' não é uma data válida para o campo '%2'")
                          .arg(s, DisplayName()));
  return Variant(d);
}

TDateField::TDateField(TDataSet* ds, const QString& name, TFieldKind kind)
    : TDateTimeField(ds, name, ftDate, kind) {}

// ---------------------------------------------------------------- blobs and memos

TBlobField::TBlobField(TDataSet* ds, const QString& name, TFieldKind kind)
    : TField(ds, name, ftBlob, 0, kind) {}
TBlobField::TBlobField(TDataSet* ds, const QString& name, TFieldType type, TFieldKind kind)
    : TField(ds, name, type, 0, kind) {}

Variant TBlobField::coerce(const Variant& v) const { return Variant(v.AsString()); }

// Display never shows the content: an empty memo gives "(Memo)" and a filled one "(MEMO)", so the
// capitals tell that there is something to open. With display false the content itself is
// returned.
QString TBlobField::formatText(const Variant& v, bool display) const {
  const bool empty = v.IsNull() || v.IsEmpty() || v.AsString().isEmpty();
  if (display) {
    const bool memo = DataType() == ftMemo || DataType() == ftOraClob || DataType() == ftFmtMemo;
    QString s = memo ? QStringLiteral("(Memo)") : QStringLiteral("(Blob)");
    return empty ? s : s.toUpper();
  }
  return empty ? QString() : v.AsString();
}

QByteArray TBlobField::AsBytes() const {
  const Variant v = Value();
  if (v.IsNull()) return {};
  // Bytes live in the variant as one Latin-1 character each, so byte 0xE9 is U+00E9 and comes back
  // unchanged. SetAsBytes must use the same encoding or the content changes on the way.
  return v.AsString().toLatin1();
}

void TBlobField::SetAsBytes(const QByteArray& bytes) {
  // Empty content is stored as Null, so the two cannot be told apart when read back.
  SetValue(bytes.isEmpty() ? Null() : Variant(QString::fromLatin1(bytes)));
}

TMemoField::TMemoField(TDataSet* ds, const QString& name, TFieldKind kind)
    : TBlobField(ds, name, ftMemo, kind) {}

// ---------------------------------------------------------------- TFields

void TFields::outOfRange(int i) {
  throw EDatabaseError(QStringLiteral("Índice de campo fora dos limites (%1)").arg(i));
}

TField* TFields::FindField(const QString& name) const {
  // Keys in byName_ must be upper case, or this lookup misses them.
  auto it = byName_.find(name.toUpper());
  return it == byName_.end() ? nullptr : it->second;
}

// Throws instead of returning null, so callers such as TDataSet::resolveFilter use the result
// unchecked.
TField* TFields::FieldByName(const QString& name) const {
  if (TField* f = FindField(name)) return f;
  const QString msg = QStringLiteral("Campo '%1' não encontrado").arg(name);
  if (owner_ && !owner_->Name().isEmpty()) throw EDatabaseError(owner_->Name() + QStringLiteral(": ") + msg);
  throw EDatabaseError(msg);
}
