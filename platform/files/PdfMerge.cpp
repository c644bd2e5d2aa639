#include "platform/files/PdfMerge.h"

// The library's smart pointers as std::shared_ptr, without its transition warning.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <dlfcn.h>

#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"

void MergePdfFiles(const QStringList& inputs, const QString& output) {
  try {
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper target(out);
    // The inputs must outlive the write: their pages are copied lazily.
    std::vector<std::unique_ptr<QPDF>> sources;
    for (const QString& path : inputs) {
      auto in = std::make_unique<QPDF>();
      in->setSuppressWarnings(true);  // a damaged input fails below with its reason
      const QByteArray path8 = QFile::encodeName(path);
      in->processFile(path8.constData());
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*in).getAllPages())
        target.addPage(page, false);
      sources.push_back(std::move(in));
    }
    const QByteArray target8 = QFile::encodeName(output);  // the writer keeps the pointer
    QPDFWriter w(out, target8.constData());
    w.write();
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Não foi possível juntar os arquivos PDF: ") + QString::fromUtf8(e.what()));
  }
}

QString PdfMergeLibrary() {
  Dl_info info{};
  const auto simbolo = &QPDF::QPDFVersion;
  if (dladdr(reinterpret_cast<void*>(simbolo), &info) == 0 || !info.dli_fname) return {};
  return QString::fromLocal8Bit(info.dli_fname);
}
