#pragma once
// The printers of the workstation and the road a printed document takes. Tests put a list and
// a sink in place, so that nothing reaches a real printer and what would print is recorded.

#include <QString>
#include <QStringList>
#include <functional>

namespace rpt {

struct Document;

// The installed printers in the system's order (Qt's list), or the list a test set.
QStringList InstalledPrinters();
using PrinterList = std::function<QStringList()>;
// Replaces the system's list; an empty function restores it. Returns the previous one.
PrinterList SetPrinterList(PrinterList list);

// Where PrintDocument(doc, printerName, ...) sends a document instead of a printer.
using PrintSink =
    std::function<bool(const Document& doc, const QString& printerName, int copies, QString* error)>;
// Installs the sink; an empty function restores real printing. Returns the previous one.
PrintSink SetPrintSink(PrintSink sink);
// The sink in place, or nullptr.
const PrintSink* CurrentPrintSink();

}  // namespace rpt
