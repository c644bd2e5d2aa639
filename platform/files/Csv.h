#pragma once
// CSV as the suite's exports write it: every value, the last one included, followed by ";",
// values never quoted (a ";" inside a value is dropped), lines ending in CR LF, the file in
// UTF-8 with the byte-order mark.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TCsvWriter {
 public:
  void AddLine(const QStringList& values);
  int LineCount() const { return lines_; }
  // The file's bytes: BOM, then each line with its CR LF.
  QByteArray Bytes() const;
  // Raises Exception with the reason when the file cannot be written.
  void SaveToFile(const QString& path) const;

 private:
  QString text_;
  int lines_ = 0;
};

// One line's text without its line end: "a;b;c;".
QString CsvLine(const QStringList& values);
