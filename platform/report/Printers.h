#pragma once
// The printers of the workstation and the road a printed document takes. Tests put a list and
// a sink in place, so that nothing reaches a real printer and what would print is recorded.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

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

// The application's printer: the one jobs go to when they name none (empty: the system's
// default).
QString ApplicationPrinter();
void SetApplicationPrinter(const QString& name);

// Named paper forms kept for a printer, in thousandths of a millimetre, the whole sheet
// printable. CUPS takes a custom size per job, so nothing is defined on the printer itself:
// the selected form sets the paper of the jobs that follow.
struct PaperForm {
  QString name;
  int widthUm = 0, heightUm = 0;
};
std::vector<PaperForm> PaperForms(const QString& printerName);
// Adds the form (one of the same name replaced) and selects it. Nothing happens and true is
// returned when the printer is not installed; false with the reason for a form it refuses.
bool DefinePaperForm(const QString& printerName, const PaperForm& form, QString* error = nullptr);
// The selected form of the printer, or nullptr.
const PaperForm* SelectedPaperForm(const QString& printerName);
// Forgets every form (tests).
void ClearPaperForms();

}  // namespace rpt
