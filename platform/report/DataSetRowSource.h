#pragma once
// A dataset as the rows of a report. Header-only so that the report library does not link the
// dataset layer; code that includes it links tavro_data itself.

#if __has_include("platform/data/DB.h")

#include "platform/data/DB.h"
#include "platform/report/RowSource.h"

namespace rpt {

inline FieldKind FieldKindOf(TFieldType t) noexcept {
  switch (t) {
    case ftString: case ftFixedChar: case ftWideString: return FieldKind::String;
    case ftSmallint: return FieldKind::SmallInt;
    case ftInteger: case ftAutoInc: return FieldKind::Integer;
    case ftWord: return FieldKind::Word;
    case ftLargeint: return FieldKind::LargeInt;
    case ftBoolean: return FieldKind::Boolean;
    case ftFloat: return FieldKind::Float;
    case ftCurrency: return FieldKind::Currency;
    case ftBCD: return FieldKind::BCD;
    case ftDate: return FieldKind::Date;
    case ftTime: return FieldKind::Time;
    case ftDateTime: return FieldKind::DateTime;
    case ftMemo: case ftFmtMemo: case ftOraClob: return FieldKind::Memo;
    case ftBlob: case ftGraphic: case ftOraBlob: case ftBytes: case ftVarBytes: return FieldKind::Blob;
    default: return FieldKind::Unknown;
  }
}

// Reads the dataset's fields as they are (display labels, formats, OnGetText included).
// The report moves the dataset: it starts from the first row and leaves it at the end.
class DataSetRowSource : public RowSource {
 public:
  explicit DataSetRowSource(TDataSet& ds) : ds_(ds) {}

  int FieldCount() const override { return ds_.FieldCount(); }
  QString FieldName(int i) const override { return field(i)->FieldName(); }
  FieldKind FieldType(int i) const override { return FieldKindOf(field(i)->DataType()); }
  QString DisplayLabel(int i) const override { return field(i)->DisplayLabel(); }
  QString DisplayFormat(int i) const override { return field(i)->DisplayFormat(); }
  void First() override { ds_.First(); }
  bool Eof() const override { return ds_.Eof(); }
  void Next() override { ds_.Next(); }
  Variant Value(int i) const override { return field(i)->Value(); }
  QString Text(int i) const override { return field(i)->DisplayText(); }
  QByteArray Bytes(int i) const override {
    if (auto* blob = dynamic_cast<TBlobField*>(field(i))) return blob->AsBytes();
    return RowSource::Bytes(i);
  }

 private:
  TField* field(int i) const { return ds_.Fields().Fields(i); }
  TDataSet& ds_;
};

}  // namespace rpt

#endif
