#include "platform/report/TextPrinter.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cmath>

namespace rpt {

namespace {

// Width of one character of the font in columns of the page's pitch (10 cpi).
double widthOf(TextFont f) {
  switch (f) {
    case TextFont::Normal: return 1.0;
    case TextFont::Expandido: return 2.0;
    case TextFont::Comp12: return 10.0 / 12.0;
    case TextFont::Comp17: return 10.0 / 17.0;
  }
  return 1.0;
}

constexpr char ESC = 0x1B;

QByteArray fontOn(TextFont f) {
  switch (f) {
    case TextFont::Normal: return {};
    case TextFont::Expandido: return QByteArray() + ESC + 'W' + char(1);
    case TextFont::Comp12: return QByteArray() + ESC + 'M';
    case TextFont::Comp17: return QByteArray(1, char(0x0F));
  }
  return {};
}

QByteArray fontOff(TextFont f) {
  switch (f) {
    case TextFont::Normal: return {};
    case TextFont::Expandido: return QByteArray() + ESC + 'W' + char(0);
    case TextFont::Comp12: return QByteArray() + ESC + 'P';
    case TextFont::Comp17: return QByteArray(1, char(0x12));
  }
  return {};
}

}  // namespace

void TextPrinter::SetPage(int lines, int columns) {
  lines_ = std::max(1, lines);
  columns_ = std::max(1, columns);
}

void TextPrinter::SetPitch(int charsPerInch, int linesPerInch) {
  cpi_ = charsPerInch > 0 ? charsPerInch : 10;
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

QStringList TextPrinter::PageLines(int index) const {
  QStringList out;
  if (index < 0 || index >= PageCount()) return out;
  const TextPage& page = pages_[size_t(index)];
  for (int l = 1; l <= lines_; ++l) {
    QString row;
    auto it = page.lines.find(l);
    if (it != page.lines.end())
      for (const TextSegment& s : it->second) {
        const int at = s.column - 1;
        if (row.size() < at) row += QString(at - row.size(), u' ');
        row = row.left(at) + s.text + row.mid(at + int(s.text.size()));
      }
    out << row;
  }
  while (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
  return out;
}

QByteArray TextPrinter::Raw() const {
  QByteArray out;
  out += ESC;
  out += '@';                                   // reset
  out += QByteArray() + ESC + (lpi_ == 8 ? '0' : '2');  // line spacing
  out += QByteArray() + ESC + 'C' + char(lines_);       // page length in lines
  out += QByteArray() + ESC + (cpi_ == 12 ? 'M' : 'P');  // pitch
  if (cpi_ == 17) out += char(0x0F);
  for (const TextPage& page : pages_) {
    int last = page.lines.empty() ? 0 : page.lines.rbegin()->first;
    for (int l = 1; l <= last; ++l) {
      auto it = page.lines.find(l);
      if (it != page.lines.end()) {
        std::vector<TextSegment> segs = it->second;
        std::stable_sort(segs.begin(), segs.end(),
                         [](const TextSegment& a, const TextSegment& b) { return a.column < b.column; });
        double pos = 1;
        for (const TextSegment& s : segs) {
          const int gap = int(std::lround(s.column - pos));
          if (gap > 0) {
            out += QByteArray(gap, ' ');
            pos += gap;
          }
          out += fontOn(s.font);
          out += s.text.toLatin1();
          out += fontOff(s.font);
          pos += double(s.text.size()) * widthOf(s.font);
        }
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

}  // namespace rpt
