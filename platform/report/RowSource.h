#pragma once
// The rows a report prints, seen through a forward cursor. A dataset, a query result or a
// table built in code all fit behind it; the report never needs more than this.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/rtl/Variant.h"

namespace rpt {

// The field kinds the report and the exports tell apart.
enum class FieldKind {
  String, SmallInt, Integer, Word, LargeInt, Float, Currency, BCD,
  Date, Time, DateTime, Boolean, Memo, Blob, Unknown
};

bool IsNumericKind(FieldKind k) noexcept;  // the integer kinds, Float, Currency, BCD
bool IsDateKind(FieldKind k) noexcept;     // Date, Time, DateTime

class RowSource {
 public:
  virtual ~RowSource() = default;

  virtual int FieldCount() const = 0;
  virtual QString FieldName(int i) const = 0;
  virtual FieldKind FieldType(int i) const = 0;
  // The caption a column gets (a field's display label); the name by default.
  virtual QString DisplayLabel(int i) const { return FieldName(i); }
  // The field's own display mask (FormatFloat / FormatDateTime); empty for none.
  virtual QString DisplayFormat(int i) const { return {}; }

  virtual void First() = 0;
  virtual bool Eof() const = 0;
  virtual void Next() = 0;

  virtual Variant Value(int i) const = 0;
  // The value as the user reads it; by default FormatValue with the field's mask.
  virtual QString Text(int i) const;
  // Raw bytes of a blob (a logo); by default the value's text as UTF-8.
  virtual QByteArray Bytes(int i) const;

  // Index of a field by name, ignoring case; -1 when there is none.
  int IndexOf(const QString& name) const;
};

// Display text of a value: Null is "", a mask formats numbers with FormatFloat and dates with
// FormatDateTime; without a mask numbers follow FloatToStr and dates DateToStr/DateTimeToStr.
QString FormatValue(const Variant& v, FieldKind kind, const QString& mask);

// Rows held in memory, for reports built in code and for tests.
class TableRowSource : public RowSource {
 public:
  struct Column {
    Column(QString n, FieldKind k = FieldKind::String, QString l = {}, QString f = {})
        : name(std::move(n)), kind(k), label(std::move(l)), format(std::move(f)) {}
    QString name;
    FieldKind kind = FieldKind::String;
    QString label;   // empty: the name
    QString format;  // display mask
  };

  TableRowSource() = default;
  explicit TableRowSource(std::vector<Column> columns) : columns_(std::move(columns)) {}

  void AddColumn(Column c) { columns_.push_back(std::move(c)); }
  void AddRow(std::vector<Variant> values);
  int RowCount() const { return int(rows_.size()); }
  // Blob bytes of a cell, returned by Bytes() in place of the value's text.
  void SetBytes(int row, int col, const QByteArray& bytes);

  int FieldCount() const override { return int(columns_.size()); }
  QString FieldName(int i) const override { return columns_.at(size_t(i)).name; }
  FieldKind FieldType(int i) const override { return columns_.at(size_t(i)).kind; }
  QString DisplayLabel(int i) const override;
  QString DisplayFormat(int i) const override { return columns_.at(size_t(i)).format; }
  void First() override { row_ = 0; }
  bool Eof() const override { return row_ >= rows_.size(); }
  void Next() override { if (row_ < rows_.size()) ++row_; }
  Variant Value(int i) const override;
  QByteArray Bytes(int i) const override;

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<Variant>> rows_;
  std::vector<std::vector<QByteArray>> bytes_;
  size_t row_ = 0;
};

// The rows of another source whose field reads the given text, in that source's order.
class FilterRowSource : public RowSource {
 public:
  FilterRowSource(RowSource& inner, QString field, QString value)
      : inner_(inner), field_(std::move(field)), value_(std::move(value)) {}

  int FieldCount() const override { return inner_.FieldCount(); }
  QString FieldName(int i) const override { return inner_.FieldName(i); }
  FieldKind FieldType(int i) const override { return inner_.FieldType(i); }
  QString DisplayLabel(int i) const override { return inner_.DisplayLabel(i); }
  QString DisplayFormat(int i) const override { return inner_.DisplayFormat(i); }
  void First() override { inner_.First(); skip(); }
  bool Eof() const override { return inner_.Eof(); }
  void Next() override { inner_.Next(); skip(); }
  Variant Value(int i) const override { return inner_.Value(i); }
  QString Text(int i) const override { return inner_.Text(i); }
  QByteArray Bytes(int i) const override { return inner_.Bytes(i); }

 private:
  void skip() {
    const int f = inner_.IndexOf(field_);
    while (f >= 0 && !inner_.Eof() && inner_.Text(f) != value_) inner_.Next();
  }
  RowSource& inner_;
  QString field_, value_;
};

}  // namespace rpt
