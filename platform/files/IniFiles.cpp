/*
 * Holds an INI file as its raw lines and answers each lookup by scanning them, so comments, blank
 * lines and order survive a rewrite. The constructor loads the lines and notes the encoding, byte
 * order mark and line ending. Lookups go through sectionLine and keyLine, whose line indexes go
 * stale once a line is inserted or erased. Writes and deletions edit the lines in memory and then
 * call UpdateFile, which writes them all back in the noted form.
 */
#include "platform/files/IniFiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/rtl/SysUtils.h"

namespace {

// Blanks inside the brackets go too: "[ Mail ]" gives "Mail". The result is empty for "[]" as well
// as for a line that is no header, so callers ask isSection first.
QString sectionName(const QString& line) {
  const QString t = line.trimmed();
  if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']')) return t.mid(1, t.size() - 2).trimmed();
  return {};
}

bool isSection(const QString& line) {
  const QString t = line.trimmed();
  return t.startsWith(u'[') && t.endsWith(u']');
}

bool isComment(const QString& line) {
  const QString t = line.trimmed();
  return t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#');
}

// The first "=" splits the line: "a=b=c" has the key "a" and the value "b=c".
QString keyOf(const QString& line) {
  const int eq = line.indexOf(u'=');
  return eq < 0 ? QString() : line.left(eq).trimmed();
}

QString valueOf(const QString& line) {
  const int eq = line.indexOf(u'=');
  QString v = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
  // The size check keeps a lone quote from counting as both ends. Trimming came before, so blanks
  // inside the quotes stay.
  if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) v = v.mid(1, v.size() - 2);
  return v;
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {
  QFile f(fileName);
  // A file that cannot be opened leaves no lines and the defaults: UTF-8, no mark, "\n".
  if (!f.open(QIODevice::ReadOnly)) return;
  QByteArray bytes = f.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    bom_ = true;
    bytes.remove(0, 3);
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) {  // files written by Windows programs are in the ANSI code page
    utf8_ = false;
    // Latin-1 maps each byte to the character of the same number, so this cannot fail and
    // UpdateFile can give the same bytes back.
    text = QString::fromLatin1(bytes);
  }
  // One "\r\n" anywhere makes it the ending of all lines at the next write.
  if (text.contains(QStringLiteral("\r\n"))) eol_ = QStringLiteral("\r\n");
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QStringList lines = text.split(u'\n');
  lines_.assign(lines.begin(), lines.end());
  // Text ending in a line break splits into a last empty piece: "a\nb\n" gives "a", "b" and "". It
  // is dropped because UpdateFile ends each line itself and would otherwise add a blank line.
  if (!lines_.empty() && lines_.back().isEmpty()) lines_.pop_back();
}

// With duplicate sections the first one wins, here and in all that builds on this.
int TIniFile::sectionLine(const QString& section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (isSection(lines_[i]) && sectionName(lines_[i]).compare(section, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

// With the header at 0, keys at 1 and 2, a blank at 3 and the next header at 4, the first loop
// stops at 4 and the second steps back to 3. An empty section gives header + 1.
int TIniFile::sectionEnd(int header) const {
  int end = header + 1;
  while (size_t(end) < lines_.size() && !isSection(lines_[size_t(end)])) ++end;
  // New keys go after the last entry, before the blank lines that separate sections.
  while (end > header + 1 && lines_[size_t(end - 1)].trimmed().isEmpty()) --end;
  return end;
}

int TIniFile::keyLine(const QString& section, const QString& ident) const {
  const int h = sectionLine(section);
  if (h < 0) return -1;
  for (size_t i = size_t(h) + 1; i < lines_.size() && !isSection(lines_[i]); ++i)
    if (!isComment(lines_[i]) && keyOf(lines_[i]).compare(ident, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

// The default stands in for a missing key; a key present with nothing after "=" gives an empty
// string.
QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const {
  const int i = keyLine(section, ident);
  return i < 0 ? def : valueOf(lines_[size_t(i)]);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int def) const {
  // The empty default turns a missing key into text that is no number, so one fallback covers both
  // cases.
  return StrToIntDef(ReadString(section, ident, QString()), def);
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& ident, double def) const {
  return StrToFloatDef(ReadString(section, ident, QString()), def);
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  const QString line = ident + u'=' + value;
  const int k = keyLine(section, ident);
  if (k >= 0) {
    // The whole line is replaced, so the key takes the caller's spelling and old quotes go.
    lines_[size_t(k)] = line;
  } else {
    int h = sectionLine(section);
    if (h < 0) {
      // A blank line sets the new section apart, unless the file is empty or already ends in one.
      if (!lines_.empty() && !lines_.back().trimmed().isEmpty()) lines_.emplace_back();
      lines_.push_back(u'[' + section + u']');
      h = int(lines_.size()) - 1;
    }
    // For a section just added the header is the last line, so the key lands at the end.
    lines_.insert(lines_.begin() + sectionEnd(h), line);
  }
  UpdateFile();
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TIniFile::ReadSections() const {
  QStringList out;
  for (const QString& l : lines_)
    if (isSection(l)) out << sectionName(l);
  return out;
}

QStringList TIniFile::ReadSection(const QString& section) const {
  QStringList out;
  const int h = sectionLine(section);
  if (h < 0) return out;
  for (size_t i = size_t(h) + 1; i < lines_.size() && !isSection(lines_[i]); ++i)
    if (!isComment(lines_[i]) && lines_[i].contains(u'=')) out << keyOf(lines_[i]);
  return out;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  QStringList out;
  for (const QString& key : ReadSection(section)) out << key + u'=' + ReadString(section, key, {});
  return out;
}

bool TIniFile::SectionExists(const QString& section) const { return sectionLine(section) >= 0; }

bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
  return keyLine(section, ident) >= 0;
}

void TIniFile::DeleteKey(const QString& section, const QString& ident) {
  const int k = keyLine(section, ident);
  if (k < 0) return;
  lines_.erase(lines_.begin() + k);
  UpdateFile();
}

// Unlike sectionEnd, the range runs up to the next header, so the blank lines between go too.
void TIniFile::EraseSection(const QString& section) {
  const int h = sectionLine(section);
  if (h < 0) return;
  int end = h + 1;
  while (size_t(end) < lines_.size() && !isSection(lines_[size_t(end)])) ++end;
  lines_.erase(lines_.begin() + h, lines_.begin() + end);
  UpdateFile();
}

void TIniFile::UpdateFile() {
  QString text;
  for (const QString& l : lines_) {
    text += l;
    text += eol_;
  }
  // The old encoding stays while each character fits in one byte: "é" (0xE9) does, "€" (0x20AC)
  // turns the whole file into UTF-8.
  bool latin1 = !utf8_;
  if (latin1)
    for (QChar c : text)
      if (c.unicode() > 0xFF) {  // cannot stay in the old code page
        latin1 = false;
        break;
      }
  QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
  if (bom_ && !latin1) bytes.prepend("\xEF\xBB\xBF");
  // QSaveFile replaces the target at commit, so a failed write leaves the old file in place.
  QSaveFile f(fileName_);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName_, f.errorString()));
  // Set after the commit, so a failed write does not change the noted encoding.
  utf8_ = !latin1;
}
