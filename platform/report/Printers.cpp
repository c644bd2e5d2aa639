/*
 * Keeps process-wide printing state: a replaceable printer list and print sink, the application's
 * printer, and the paper forms defined per printer. It lives in function-local statics, built on
 * first use, and the forms are held in memory only.
 */
#include "platform/report/Printers.h"

#include <QPrinterInfo>

#include <map>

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

// Returns the previous list so that a caller can put it back; setting an empty one brings back
// Qt's own list.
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

// Points at the shared sink itself, so a later SetPrintSink changes what the caller sees through
// it.
const PrintSink* CurrentPrintSink() { return sink() ? &sink() : nullptr; }

namespace {
QString& aplicacao() {
  static QString n;
  return n;
}
struct Formularios {
  std::vector<PaperForm> lista;
  int selecionado = -1;
};
std::map<QString, Formularios>& formularios() {
  static std::map<QString, Formularios> f;
  return f;
}
}  // namespace

QString ApplicationPrinter() { return aplicacao(); }
void SetApplicationPrinter(const QString& name) { aplicacao() = name; }

std::vector<PaperForm> PaperForms(const QString& printerName) {
  const auto it = formularios().find(printerName);
  return it == formularios().end() ? std::vector<PaperForm>{} : it->second.lista;
}

bool DefinePaperForm(const QString& printerName, const PaperForm& form, QString* error) {
  if (!InstalledPrinters().contains(printerName)) return true;
  if (form.name.trimmed().isEmpty() || form.widthUm <= 0 || form.heightUm <= 0) {
    if (error) *error = QStringLiteral("O parâmetro está incorreto: formulário \"%1\" de %2 x %3")
                            .arg(form.name).arg(form.widthUm).arg(form.heightUm);
    return false;
  }
  Formularios& f = formularios()[printerName];
  // A form of the same name is replaced and moves to the end: with A and B stored, redefining A
  // gives B, A and selects index 1.
  std::erase_if(f.lista, [&](const PaperForm& p) { return p.name == form.name; });
  f.lista.push_back(form);
  f.selecionado = int(f.lista.size()) - 1;
  return true;
}

// The pointer leads into the stored list: use it before the next DefinePaperForm for that printer
// or ClearPaperForms.
const PaperForm* SelectedPaperForm(const QString& printerName) {
  const auto it = formularios().find(printerName);
  if (it == formularios().end() || it->second.selecionado < 0) return nullptr;
  return &it->second.lista[size_t(it->second.selecionado)];
}

void ClearPaperForms() { formularios().clear(); }

}  // namespace rpt
