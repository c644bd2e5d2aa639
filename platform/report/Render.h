#pragma once
// Drawing laid-out pages: on any QPainter, to page images (preview, PNG), to PDF and to a
// printer. Needs a QGuiApplication (fonts).

#include <QString>
#include <vector>

class QImage;
class QPainter;
class QPrinter;

namespace rpt {

struct Document;

// Paints one page with the painter's origin at the paper's corner; `deviceDpi` is the
// device's resolution (the painter is scaled from layout units to it).
void RenderPage(const Document& doc, int pageIndex, QPainter& painter, double deviceDpi);

// One page as an image on white at `dpi` (96 is the layout's own scale).
QImage RenderPageImage(const Document& doc, int pageIndex, double dpi = 96);

// Writes every page to a PDF file; false with the reason in `error` when the file cannot be
// written.
bool SavePdf(const Document& doc, const QString& path, QString* error = nullptr, int dpi = 300);

// Prints on a configured printer (paper and orientation follow the document; the printer's
// page range, when set, limits the pages). False when the printer could not start.
bool PrintDocument(const Document& doc, QPrinter& printer, QString* error = nullptr);

// Prints on the named printer (empty: the system's default) without a dialog.
bool PrintDocument(const Document& doc, const QString& printerName, int copies = 1,
                   QString* error = nullptr);

}  // namespace rpt
