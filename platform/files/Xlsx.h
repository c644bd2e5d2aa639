#pragma once
// Excel 2007 workbooks (.xlsx) written cell by cell: numbers stay numbers, dates are date
// cells with a date format, texts are shared strings. Rows and columns count from 0.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/DateTime.h"

class Variant;

class TXlsxWriter {
 public:
  // Raises Exception when the workbook cannot be started.
  explicit TXlsxWriter(const QString& path);
  ~TXlsxWriter();  // closes an unclosed workbook, ignoring its errors
  TXlsxWriter(const TXlsxWriter&) = delete;
  TXlsxWriter& operator=(const TXlsxWriter&) = delete;

  // Adds a sheet and makes it the one written to. Names longer than 31 characters are cut and
  // the characters Excel refuses ([]:*?/\) become "_".
  void AddSheet(const QString& name);

  void WriteString(int row, int col, const QString& text);
  void WriteNumber(int row, int col, double value);
  void WriteBoolean(int row, int col, bool value);
  void WriteDate(int row, int col, TDateTime value);      // shown "dd/mm/yyyy"
  void WriteDateTime(int row, int col, TDateTime value);  // shown "dd/mm/yyyy hh:mm:ss"
  // By the value's kind: numbers as numbers, dates as dates (with the time when it has one),
  // Booleans as Booleans, Null and Unassigned as nothing, anything else as text.
  void WriteVariant(int row, int col, const Variant& value);
  void SetColumnWidth(int col, double characters);

  // Writes the file; raises Exception with the library's reason when it fails.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// A sheet with the header in row 0 and one row per entry below it.
void WriteXlsxTable(const QString& path, const QString& sheetName, const QStringList& header,
                    const std::vector<std::vector<Variant>>& rows);
