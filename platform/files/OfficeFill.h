#pragma once
// Filling word-processor files (.odt, .docx) ourselves: each "<<NAME>>" of their text parts
// (ODT content and styles, so headers and footers too; DOCX document, headers and footers)
// replaced by a value, also where the word processor split the placeholder across runs or
// spans. Values are written as text (escaped by the XML writer); the zip is written back
// with ODT's "mimetype" first and stored.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

#include "platform/files/Zip.h"

enum class OfficeKind { Odt, Docx };

// By the file name's extension (".odt", ".docx", ignoring case); raises Exception for any other.
OfficeKind OfficeKindOf(const QString& fileName);

// Placeholder names upper-case → values; a placeholder whose name is not here stays.
using OfficeValues = QHash<QString, QString>;

// One part's XML with its placeholders replaced; raises Exception when it is not XML.
QByteArray FillOfficeXml(const QByteArray& xml, OfficeKind kind, const OfficeValues& values);

// A template read once and written filled as often as needed.
class OfficeTemplate {
 public:
  // Raises Exception when the file is no zip or lacks its main part.
  OfficeTemplate(const QString& path, OfficeKind kind);
  OfficeKind Kind() const { return kind_; }
  // Writes a filled copy (an existing file is replaced); raises Exception on failure.
  void Write(const QString& outPath, const OfficeValues& values) const;

 private:
  OfficeKind kind_;
  std::vector<ZipEntry> entries_;  // in the template's order, "mimetype" first for ODT
  std::vector<bool> textPart_;
};
