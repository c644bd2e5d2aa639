/*
 * Gathers semicolon-terminated lines in memory and writes them out in one go, so nothing reaches
 * the disk before SaveToFile.
 */
#include "platform/files/Csv.h"

#include <QSaveFile>

#include "platform/rtl/SysUtils.h"

QString CsvLine(const QStringList& values) {
  QString line;
  for (const QString& v : values) {
    QString clean = v;
    clean.remove(u';');
    line += clean;
    line += u';';
  }
  return line;
}

void TCsvWriter::AddLine(const QStringList& values) {
  text_ += CsvLine(values);
  text_ += QStringLiteral("\r\n");
  ++lines_;
}

QByteArray TCsvWriter::Bytes() const { return QByteArray("\xEF\xBB\xBF") + text_.toUtf8(); }

void TCsvWriter::SaveToFile(const QString& path) const {
  // QSaveFile writes to a temporary file and replaces the target on commit; a short write skips
  // the commit and leaves an existing file untouched.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    throw Exception(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(path, f.errorString()));
  const QByteArray bytes = Bytes();
  if (f.write(bytes) != bytes.size() || !f.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, f.errorString()));
}
