/*
 * Collects texts by page, line and column and turns them into printer bytes or into plain rows for
 * a preview. Opening a job clears the old pages and makes the first one; printing files segments
 * under their line, and both outputs read them through PlacedLine. Segments keep columns, not
 * inches, so the pitch in force at output time decides where they land. Two free functions deliver
 * finished bytes to a queue or a path.
 */
#include "platform/report/TextPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace rpt {

namespace {

constexpr char ESC = 0x1B;
constexpr char SI = 0x0F;
constexpr char DC2 = 0x12;

// The codes that select a pitch: pica or elite, condensed or not (17 is condensed pica, 20
// condensed elite).
QByteArray pitchCodes(int cpi, bool cancelCondensed) {
  // Condensing is a switch apart from M and P, so going back to 10 cpi after Comp17 takes ESC P
  // and DC2. Straight after a reset it is already off.
  QByteArray out;
  out += ESC;
  out += (cpi == 12 || cpi == 20) ? 'M' : 'P';
  if (cpi == 17 || cpi == 20) out += SI;
  else if (cancelCondensed) out += DC2;
  return out;
}

QByteArray fontOn(TextFont f) {
  switch (f) {
    case TextFont::Normal: return {};
    case TextFont::Expandido: return QByteArray() + ESC + 'W' + char(1);
    // Without DC2, a 17 cpi page would still be condensed and ESC M would print at 20, not the 12
    // that CharInch counts on.
    case TextFont::Comp12: return QByteArray() + ESC + 'M' + DC2;
    case TextFont::Comp17: return QByteArray() + ESC + 'P' + SI;
  }
  return {};
}

// Absolute horizontal position, in sixtieths of an inch from the margin.
QByteArray positionAt(double inch) {
  // Low byte first: column 61 at 10 cpi is 6 inches, so n is 360 and the bytes are 104 and 1.
  const int n = std::max(0, int(std::lround(inch * 60.0)));
  return QByteArray() + ESC + '$' + char(n % 256) + char(n / 256);
}

}  // namespace

void TextPrinter::SetPage(int lines, int columns) {
  lines_ = std::max(1, lines);
  columns_ = std::max(1, columns);
}

void TextPrinter::SetPitch(int charsPerInch, int linesPerInch) {
  cpi_ = (charsPerInch == 12 || charsPerInch == 17 || charsPerInch == 20) ? charsPerInch : 10;
  lpi_ = linesPerInch == 8 ? 8 : 6;
}

void TextPrinter::Open() {
  pages_.clear();
  pages_.emplace_back();
  open_ = true;
}

void TextPrinter::Print(int line, int column, const QString& text, TextFont font) {
  if (!open_ || line < 1 || line > lines_ || column < 1 || column > columns_) return;
  pages_.back().lines[line].push_back({column, RemoveAccents(text), font});
}

void TextPrinter::NewPage() {
  if (open_) pages_.emplace_back();
}

void TextPrinter::Close() { open_ = false; }

double TextPrinter::CharInch(TextFont font) const {
  switch (font) {
    case TextFont::Normal: return 1.0 / cpi_;
    case TextFont::Expandido: return 2.0 / cpi_;
    case TextFont::Comp12: return 1.0 / 12.0;
    case TextFont::Comp17: return 1.0 / 17.0;
  }
  return 1.0 / cpi_;
}

std::vector<PlacedText> TextPrinter::PlacedLine(int page, int line) const {
  std::vector<PlacedText> out;
  if (page < 0 || page >= PageCount()) return out;
  const auto it = pages_[size_t(page)].lines.find(line);
  if (it == pages_[size_t(page)].lines.end()) return out;
  std::vector<TextSegment> segs = it->second;
  // Texts at one column stay in print order, so the earlier one gets no room, is cut to nothing
  // and drops out.
  std::stable_sort(segs.begin(), segs.end(),
                   [](const TextSegment& a, const TextSegment& b) { return a.column < b.column; });
  for (size_t i = 0; i < segs.size(); ++i) {
    PlacedText t{segs[i].column, double(segs[i].column - 1) / cpi_, CharInch(segs[i].font), segs[i].text,
                 segs[i].font};
    if (i + 1 < segs.size()) {
      const double room = double(segs[i + 1].column - 1) / cpi_ - t.inch;
      // At 10 cpi a text at column 1 before one at column 4 has 0.3 inch, and 0.3 / 0.1 falls just
      // below 3 in floating point; the small addition saves the third character.
      const int fits = int(std::floor(room / t.charInch + 1e-9));
      if (fits < t.text.size()) t.text.truncate(std::max(0, fits));
    }
    if (!t.text.isEmpty()) out.push_back(std::move(t));
  }
  return out;
}

QStringList TextPrinter::PageLines(int index) const {
  QStringList out;
  if (index < 0 || index >= PageCount()) return out;
  for (int l = 1; l <= lines_; ++l) {
    QString row;
    for (const PlacedText& t : PlacedLine(index, l)) {
      const int at = t.column - 1;
      if (row.size() < at) row += QString(at - row.size(), u' ');
      // Comp17 fits 17 characters into ten columns of a 10 cpi page, so the row may already run
      // past this start; left(at) drops the excess.
      row = row.left(at) + t.text;
    }
    out << row;
  }
  while (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
  return out;
}

QByteArray TextPrinter::Raw() const {
  QByteArray out;
  out += ESC;
  out += '@';                                           // reset
  out += QByteArray() + ESC + (lpi_ == 8 ? '0' : '2');  // line spacing
  // ESC C counts in the line spacing in force, so the spacing has to be sent first.
  out += QByteArray() + ESC + 'C' + char(lines_);       // page length in lines
  out += pitchCodes(cpi_, false);
  for (int p = 0; p < PageCount(); ++p) {
    const TextPage& page = pages_[size_t(p)];
    const int last = page.lines.empty() ? 0 : page.lines.rbegin()->first;
    // Lines after the last used one are left to the form feed; empty ones before it still need CR
    // LF to move the paper.
    for (int l = 1; l <= last; ++l) {
      for (const PlacedText& t : PlacedLine(p, l)) {
        out += positionAt(t.inch);
        out += fontOn(t.font);
        out += t.text.toLatin1();
        if (t.font == TextFont::Expandido) out += QByteArray() + ESC + 'W' + char(0);
        if (t.font == TextFont::Comp12 || t.font == TextFont::Comp17) out += pitchCodes(cpi_, true);
      }
      out += "\r\n";
    }
    out += char(0x0C);
  }
  return out;
}

QString TextPrinter::RemoveAccents(const QString& text) {
  const QString d = text.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(d.size());
  for (QChar ch : d) {
    // Form D splits ã into a and a combining tilde, which is dropped here. Ordinal signs do not
    // split and are mapped by hand: "São nº 5" becomes "Sao no 5".
    if (ch.category() == QChar::Mark_NonSpacing) continue;
    const char16_t u = ch.unicode();
    if (u == u'º' || u == u'°') out += u'o';
    else if (u == u'ª') out += u'a';
    else if (u < 0x20 && u != u'\t') continue;
    else if (u > 0x7E) out += u'?';
    else out += ch;
  }
  return out;
}

bool SendRaw(const QByteArray& data, const QString& device, QString* error) {
  if (device.startsWith(QStringLiteral("cups:"), Qt::CaseInsensitive)) {
    const QString queue = device.mid(5).trimmed();
    if (queue.isEmpty()) {
      if (error) *error = QStringLiteral("Fila de impressão não informada.");
      return false;
    }
    // The queue travels as its own argument; no shell sees it.
    QProcess lp;
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw"),
                                     QStringLiteral("-")});
    if (!lp.waitForStarted(10000)) {
      if (error) *error = QStringLiteral("Não foi possível executar o lp: %1").arg(lp.errorString());
      return false;
    }
    lp.write(data);
    // lp reads the job from standard input and would wait for more until this closes the channel.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(60000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
      if (error)
        *error = QStringLiteral("A fila %1 recusou a impressão: %2")
                     .arg(queue, QString::fromLocal8Bit(lp.readAllStandardError()).trimmed());
      return false;
    }
    return true;
  }
  QFile f(device);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
    if (error) *error = QStringLiteral("Não foi possível gravar em %1: %2").arg(device, f.errorString());
    return false;
  }
  return true;
}

bool SendRawAsNewFile(const QByteArray& data, const QString& path, QString* error) {
  const QFileInfo destino(path);
  // Same directory as the target, because a rename cannot cross file systems.
  QTemporaryFile tmp(QDir(destino.absolutePath()).filePath(destino.fileName() + QStringLiteral(".XXXXXX")));
  tmp.setAutoRemove(true);
  // The flush brings out buffered write errors before the target is touched.
  if (!tmp.open() || tmp.write(data) != data.size() || !tmp.flush()) {
    if (error) *error = QStringLiteral("Não foi possível gravar em %1: %2").arg(path, tmp.errorString());
    return false;
  }
  tmp.close();
  if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(destino.absoluteFilePath()).constData()) != 0) {
    if (error) *error = QStringLiteral("Não foi possível gravar em %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  tmp.setAutoRemove(false);
  return true;
}

}  // namespace rpt
