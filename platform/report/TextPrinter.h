#pragma once
// The dot-matrix device: pages of so many lines and columns at a pitch in characters and
// lines per inch, texts put at a line and column in one of the printer's fonts, and the
// pages written as raw text with the printer's (ESC/P) codes and a form feed per page.
// Accents are removed, as those printers' own character sets differ.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace rpt {

enum class TextFont { Normal, Expandido, Comp12, Comp17 };

struct TextSegment {
  int column = 1;  // 1-based, in columns of the page's pitch
  QString text;    // without accents
  TextFont font = TextFont::Normal;
};

// A text where the paper gets it: its start from the left margin and the width of one of its
// characters, in inches, cut where the next text of its line begins.
struct PlacedText {
  int column = 1;
  double inch = 0;
  double charInch = 0.1;
  QString text;
  TextFont font = TextFont::Normal;
};

struct TextPage {
  std::map<int, std::vector<TextSegment>> lines;  // 1-based line → segments in print order
};

class TextPrinter {
 public:
  void SetPage(int lines, int columns);
  // 10, 12, 17 or 20 characters per inch (another is 10); 6 or 8 lines per inch.
  void SetPitch(int charsPerInch, int linesPerInch);
  int Lines() const { return lines_; }
  int Columns() const { return columns_; }
  int CharsPerInch() const { return cpi_; }
  int LinesPerInch() const { return lpi_; }

  // Starts the job with its first page; an open job is started again.
  void Open();
  bool IsOpen() const { return open_; }
  // A text at a line and column of the current page; outside the page it is cut or left out.
  void Print(int line, int column, const QString& text, TextFont font);
  void NewPage();
  // Ends the job; the pages stay for the preview and the output.
  void Close();

  const std::vector<TextPage>& Pages() const { return pages_; }
  int PageCount() const { return int(pages_.size()); }
  // Width of one character of the font on this page, in inches.
  double CharInch(TextFont font) const;
  // The texts of a line of a page in the order they lie on the paper: column c starts (c - 1)/P
  // inch from the margin, P the page's pitch; each text keeps its start and is cut where the
  // next one begins (of two at one column the later stays). Paper and preview both use it.
  std::vector<PlacedText> PlacedLine(int page, int line) const;
  // A page as text: one string per line, each text, cut as on the paper, at its column.
  QStringList PageLines(int index) const;
  // Every page as the printer receives it.
  QByteArray Raw() const;

  static QString RemoveAccents(const QString& text);

 private:
  int lines_ = 66, columns_ = 80, cpi_ = 10, lpi_ = 6;
  bool open_ = false;
  std::vector<TextPage> pages_;
};

// Sends raw bytes to a device: "cups:<queue>" goes to that CUPS queue as a raw job (lp -o
// raw), anything else is a file path written whole. False with the reason in `error`.
bool SendRaw(const QByteArray& data, const QString& device, QString* error = nullptr);
// Writes the bytes as a new file beside `path` and renames it over `path`: a link or file found
// under that name is replaced, never written through. Nothing is left under `path` on failure.
bool SendRawAsNewFile(const QByteArray& data, const QString& path, QString* error = nullptr);

}  // namespace rpt
