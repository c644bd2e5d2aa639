/*
 * Holds a statement's parameters, each with a type, a value and a flag telling whether a value was
 * given, in a list searched by name without regard to case. The typed setters write all three
 * together, and the typed getters turn a null into zero, false or an empty date. TQuery::parse
 * rebuilds its list when the text changes and carries the values over with AssignValues; bindValue
 * later reads the flag to refuse an input that was never set.
 */
#include "platform/data/DB.h"

namespace {

TFieldType typeOfVariant(const Variant& v) {
  switch (v.Type()) {
    case varSmallint: case varShortInt: case varByte: return ftSmallint;
    case varInteger: case varWord: return ftInteger;
    case varLongWord: case varInt64: return ftLargeint;
    case varSingle: case varDouble: return ftFloat;
    case varCurrency: return ftCurrency;
    case varDate: return ftDateTime;
    case varBoolean: return ftBoolean;
    default: return v.IsStr() ? ftString : ftUnknown;
  }
}

}  // namespace

void TParam::SetDataType(TFieldType t) {
  dataType_ = t;
}

// A type already set is kept: an integer given to an ftFloat parameter leaves it ftFloat, and only
// ftUnknown is settled from the variant. An empty variant leaves the parameter unbound.
void TParam::SetValue(const Variant& v) {
  if (dataType_ == ftUnknown) dataType_ = typeOfVariant(v);
  value_ = v;
  bound_ = !v.IsEmpty();
}

void TParam::SetAsString(const QString& s) {
  dataType_ = ftString;
  value_ = Variant(s);
  bound_ = true;
}

double TParam::AsFloat() const { return IsNull() ? 0 : value_.AsFloat(); }
void TParam::SetAsFloat(double v) {
  dataType_ = ftFloat;
  value_ = Variant(v);
  bound_ = true;
}

int TParam::AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
void TParam::SetAsInteger(int v) {
  dataType_ = ftInteger;
  value_ = Variant(v);
  bound_ = true;
}

TDateTime TParam::AsDateTime() const { return IsNull() ? TDateTime() : value_.AsDateTime(); }
void TParam::SetAsDateTime(TDateTime v) {
  dataType_ = ftDateTime;
  value_ = Variant(v);
  bound_ = true;
}

bool TParam::AsBoolean() const { return IsNull() ? false : value_.AsBoolean(); }
void TParam::SetAsBoolean(bool v) {
  dataType_ = ftBoolean;
  value_ = Variant(v);
  bound_ = true;
}

// Counts as bound whatever the field holds, unlike SetValue, which derives the flag from the
// value.
void TParam::AssignField(const TField* f) {
  dataType_ = f->DataType();
  value_ = f->Value();
  bound_ = true;
}

TParam& TParams::operator[](int i) {
  if (i < 0 || i >= Count())
    throw EDatabaseError(QStringLiteral("Índice de parâmetro fora dos limites (%1)").arg(i));
  return items_[size_t(i)];
}

const TParam& TParams::operator[](int i) const { return const_cast<TParams&>(*this)[i]; }

TParam* TParams::FindParam(const QString& name) {
  for (TParam& p : items_)
    if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

const TParam* TParams::FindParam(const QString& name) const {
  return const_cast<TParams*>(this)->FindParam(name);
}

TParam& TParams::ParamByName(const QString& name) {
  if (TParam* p = FindParam(name)) return *p;
  throw EDatabaseError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

TParam& TParams::CreateParam(TFieldType type, const QString& name, TParamType kind) {
  items_.emplace_back(name, type, kind);
  return items_.back();
}

TParam& TParams::AddParam(const TParam& p) {
  items_.push_back(p);
  return items_.back();
}

// The order matters: the type goes first so that SetValue does not derive another, and the flag
// last because SetValue recomputes it. An unbound source passes on its type and kind but no value.
void TParams::AssignValues(const TParams& other) {
  for (TParam& p : items_)
    if (const TParam* o = other.FindParam(p.Name())) {
      p.SetDataType(o->DataType());
      p.SetParamType(o->ParamType());
      if (o->Bound()) p.SetValue(o->Value());
      p.SetBound(o->Bound());
    }
}
