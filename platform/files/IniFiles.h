#pragma once
// INI files as the module keeps its settings (nfeConfig.ini, traducaodevexpress.ini beside
// the executable): [sections] of key=value lines, names matched without case. Writing keeps
// comments, order and the file's encoding and line ends, and goes to disk at once.

#include <QString>
#include <QStringList>
#include <vector>

class TIniFile {
 public:
  // Reads the file when it exists; a missing file is an empty one.
  explicit TIniFile(const QString& fileName);

  const QString& FileName() const { return fileName_; }

  // Values are trimmed; a value in double quotes loses them.
  QString ReadString(const QString& section, const QString& ident, const QString& def) const;
  int ReadInteger(const QString& section, const QString& ident, int def) const;
  bool ReadBool(const QString& section, const QString& ident, bool def) const;  // "0" is false
  double ReadFloat(const QString& section, const QString& ident, double def) const;

  // Each write updates the file; failures raise Exception.
  void WriteString(const QString& section, const QString& ident, const QString& value);
  void WriteInteger(const QString& section, const QString& ident, int value);
  void WriteBool(const QString& section, const QString& ident, bool value);  // "1" / "0"

  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;        // its keys
  QStringList ReadSectionValues(const QString& section) const;  // its "key=value" lines
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& ident) const;
  void DeleteKey(const QString& section, const QString& ident);
  void EraseSection(const QString& section);

  // Writes the lines back (the writes above already did).
  void UpdateFile();

 private:
  int sectionLine(const QString& section) const;  // index of "[section]", -1 when absent
  int sectionEnd(int header) const;               // first line after its entries
  int keyLine(const QString& section, const QString& ident) const;

  QString fileName_;
  std::vector<QString> lines_;
  bool utf8_ = true;
  bool bom_ = false;
  QString eol_ = QStringLiteral("\n");
};
