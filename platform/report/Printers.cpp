#include "platform/report/Printers.h"

#include <QPrinterInfo>

namespace rpt {

namespace {
PrinterList& lista() {
  static PrinterList l;
  return l;
}
PrintSink& sink() {
  static PrintSink s;
  return s;
}
}  // namespace

QStringList InstalledPrinters() {
  if (lista()) return lista()();
  return QPrinterInfo::availablePrinterNames();
}

PrinterList SetPrinterList(PrinterList list) {
  PrinterList previous = std::move(lista());
  lista() = std::move(list);
  return previous;
}

PrintSink SetPrintSink(PrintSink s) {
  PrintSink previous = std::move(sink());
  sink() = std::move(s);
  return previous;
}

const PrintSink* CurrentPrintSink() { return sink() ? &sink() : nullptr; }

}  // namespace rpt
