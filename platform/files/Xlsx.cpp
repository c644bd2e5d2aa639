/*
 * Writes an .xlsx workbook through libxlsxwriter, turning its error codes into Exception. Cells go
 * to the current sheet, the one added last, and the first write adds one when there is none. The
 * file is produced when the workbook is closed, so Close comes last and no cell can be written
 * after it. WriteXlsxTable runs the whole sequence for a header and its rows.
 */
#include "platform/files/Xlsx.h"

#include <xlsxwriter.h>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

// The library owns the sheet and the formats and frees them with the book, so nothing here is
// freed on its own. A null book means the workbook was closed.
struct TXlsxWriter::Impl {
  QString path;
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* date = nullptr;
  lxw_format* dateTime = nullptr;
  int sheets = 0;
};

namespace {

[[noreturn]] void fail(const QString& path, const QString& why) {
  throw Exception(QStringLiteral("Não foi possível gravar a planilha %1: %2").arg(path, why));
}

void check(const QString& path, lxw_error err) {
  if (err != LXW_NO_ERROR) fail(path, QString::fromUtf8(lxw_strerror(err)));
}

}  // namespace

TXlsxWriter::TXlsxWriter(const QString& path) : d_(std::make_unique<Impl>()) {
  d_->path = path;
  d_->book = workbook_new(path.toUtf8().constData());
  if (!d_->book) fail(path, QStringLiteral("a pasta de trabalho não pôde ser criada"));
  d_->date = workbook_add_format(d_->book);
  format_set_num_format(d_->date, "dd/mm/yyyy");
  d_->dateTime = workbook_add_format(d_->book);
  format_set_num_format(d_->dateTime, "dd/mm/yyyy hh:mm:ss");
}

TXlsxWriter::~TXlsxWriter() {
  // Reached with a book when Close was not, for instance after an exception. The result is dropped
  // because a destructor must not throw.
  if (d_ && d_->book) workbook_close(d_->book);
}

void TXlsxWriter::AddSheet(const QString& name) {
  // Excel allows 31 characters in a sheet name and forbids the ones listed below. Each is swapped
  // for one "_", so the length stays: "a/b" becomes "a_b".
  QString clean = name.left(31);
  for (QChar& c : clean)
    if (QStringLiteral("[]:*?/\\").contains(c)) c = u'_';
  const QByteArray utf8 = clean.toUtf8();
  // A null name lets the library choose its default one.
  d_->sheet = workbook_add_worksheet(d_->book, clean.isEmpty() ? nullptr : utf8.constData());
  if (!d_->sheet) fail(d_->path, QStringLiteral("a planilha \"%1\" não pôde ser criada").arg(clean));
  ++d_->sheets;
}


void TXlsxWriter::WriteString(int row, int col, const QString& text) {
  if (!d_->sheet) AddSheet(QString());
  check(d_->path, worksheet_write_string(d_->sheet, lxw_row_t(row), lxw_col_t(col),
                                         text.toUtf8().constData(), nullptr));
}

void TXlsxWriter::WriteNumber(int row, int col, double value) {
  if (!d_->sheet) AddSheet(QString());
  check(d_->path, worksheet_write_number(d_->sheet, lxw_row_t(row), lxw_col_t(col), value, nullptr));
}

void TXlsxWriter::WriteBoolean(int row, int col, bool value) {
  if (!d_->sheet) AddSheet(QString());
  check(d_->path, worksheet_write_boolean(d_->sheet, lxw_row_t(row), lxw_col_t(col), value, nullptr));
}

// The workbook's day numbers count from 1899-12-30 like TDateTime (for dates from March
// 1900 on), so the value is written as it is, with a date format.
void TXlsxWriter::WriteDate(int row, int col, TDateTime value) {
  if (!d_->sheet) AddSheet(QString());
  check(d_->path, worksheet_write_number(d_->sheet, lxw_row_t(row), lxw_col_t(col), value.value, d_->date));
}

void TXlsxWriter::WriteDateTime(int row, int col, TDateTime value) {
  if (!d_->sheet) AddSheet(QString());
  check(d_->path,
        worksheet_write_number(d_->sheet, lxw_row_t(row), lxw_col_t(col), value.value, d_->dateTime));
}

void TXlsxWriter::WriteVariant(int row, int col, const Variant& v) {
  // The cell is left unwritten, so it stays blank instead of holding an empty text.
  if (v.IsNull() || v.IsEmpty()) return;
  // Dates are tested before numbers, so that they get a date format whatever IsNumeric says of
  // them.
  if (v.Type() == varDate) {
    const TDateTime d = v.AsDateTime();
    // The fraction is the time of day: 45000 is written as a date, 45000.5 as the same day at
    // 12:00:00. A value at exactly midnight therefore shows no time.
    if (Frac(d.value) == 0) WriteDate(row, col, d);
    else WriteDateTime(row, col, d);
  } else if (v.Type() == varBoolean) {
    WriteBoolean(row, col, v.AsBoolean());
  } else if (v.IsNumeric()) {
    WriteNumber(row, col, v.AsFloat());
  } else {
    WriteString(row, col, v.AsString());
  }
}

void TXlsxWriter::SetColumnWidth(int col, double characters) {
  if (!d_->sheet) AddSheet(QString());
  check(d_->path, worksheet_set_column(d_->sheet, lxw_col_t(col), lxw_col_t(col), characters, nullptr));
}

void TXlsxWriter::Close() {
  // A second call does nothing.
  if (!d_->book) return;
  if (!d_->sheet) AddSheet(QString());
  lxw_workbook* book = d_->book;
  // workbook_close frees the book even when it fails. Clearing the pointers first keeps the
  // destructor from closing it again when check raises.
  d_->book = nullptr;
  d_->sheet = nullptr;
  check(d_->path, workbook_close(book));
}

void WriteXlsxTable(const QString& path, const QString& sheetName, const QStringList& header,
                    const std::vector<std::vector<Variant>>& rows) {
  TXlsxWriter w(path);
  w.AddSheet(sheetName);
  for (int c = 0; c < header.size(); ++c) w.WriteString(0, c, header[c]);
  // Row 0 belongs to the header, even when that is empty. Rows may differ in length; each fills
  // just its own columns.
  int r = 1;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) w.WriteVariant(r, int(c), row[c]);
    ++r;
  }
  // Closing here lets a failed write raise; left to the destructor, the error would be dropped.
  w.Close();
}
