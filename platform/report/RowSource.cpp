/*
 * Turns field values into display text and implements the in-memory table. The base class builds
 * Text from the virtual Value, FieldType and DisplayFormat, so a source need not write its own.
 * The table keeps its values and blob bytes in two parallel vectors read through one cursor.
 */
#include "platform/report/RowSource.h"

#include "platform/rtl/SysUtils.h"

namespace rpt {

bool IsNumericKind(FieldKind k) noexcept {
  switch (k) {
    case FieldKind::SmallInt: case FieldKind::Integer: case FieldKind::Word:
    case FieldKind::LargeInt: case FieldKind::Float: case FieldKind::Currency:
    case FieldKind::BCD:
      return true;
    default:
      return false;
  }
}

bool IsDateKind(FieldKind k) noexcept {
  return k == FieldKind::Date || k == FieldKind::Time || k == FieldKind::DateTime;
}

QString FormatValue(const Variant& v, FieldKind kind, const QString& mask) {
  if (v.IsNull() || v.IsEmpty()) return {};
  // A date value counts as a date even in a field of another kind, and is tested before the
  // numbers so that it never meets a numeric mask.
  const bool dateValue = IsDateKind(kind) || v.Type() == varDate;
  if (dateValue) {
    const TDateTime d = v.AsDateTime();
    if (!mask.isEmpty()) return FormatDateTime(mask, d);
    if (kind == FieldKind::Date) return DateToStr(d);
    if (kind == FieldKind::Time) return TimeToStr(d);
    return DateTimeToStr(d);
  }
  const bool number = IsNumericKind(kind) || v.IsNumeric();
  // A string held in a numeric field skips the mask and shows as it stands: "12" with the mask
  // "0.00" stays "12".
  if (number && !v.IsStr()) {
    if (!mask.isEmpty()) return FormatFloat(mask, v.AsFloat());
    switch (v.Type()) {
      case varDouble: case varSingle: case varCurrency:
        return FloatToStr(v.AsFloat());
      default:
        return v.AsString();
    }
  }
  if (v.Type() == varBoolean) return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
  return v.AsString();
}

QString RowSource::Text(int i) const { return FormatValue(Value(i), FieldType(i), DisplayFormat(i)); }

QByteArray RowSource::Bytes(int i) const { return VarToStr(Value(i)).toUtf8(); }

// When two fields share a name, the first one is found.
int RowSource::IndexOf(const QString& name) const {
  const int n = FieldCount();
  for (int i = 0; i < n; ++i)
    if (FieldName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Missing cells are filled with default Variants and surplus ones dropped. Add the columns first:
// a row keeps the width it got here, and Value throws for a column added later.
void TableRowSource::AddRow(std::vector<Variant> values) {
  values.resize(columns_.size());
  rows_.push_back(std::move(values));
  // An empty entry keeps both vectors at the same length, since one row index serves both.
  bytes_.emplace_back();
}

// The row's cells are allocated on the first blob set; a row or column out of range throws.
void TableRowSource::SetBytes(int row, int col, const QByteArray& bytes) {
  auto& cells = bytes_.at(size_t(row));
  if (cells.size() < columns_.size()) cells.resize(columns_.size());
  cells.at(size_t(col)) = bytes;
}

QString TableRowSource::DisplayLabel(int i) const {
  const Column& c = columns_.at(size_t(i));
  return c.label.isEmpty() ? c.name : c.label;
}

Variant TableRowSource::Value(int i) const {
  if (Eof()) return Null();
  return rows_[row_].at(size_t(i));
}

QByteArray TableRowSource::Bytes(int i) const {
  if (Eof()) return {};
  const auto& cells = bytes_[row_];
  // Rows without blobs have no cells, hence the size test. An empty but non-null array counts as
  // set and is returned; a null one falls back to the value's text.
  if (size_t(i) < cells.size() && !cells[size_t(i)].isNull()) return cells[size_t(i)];
  return RowSource::Bytes(i);
}

}  // namespace rpt
