#pragma once
// The auxiliary documents other than the DANFE, laid out from their authorised XML through
// platform/report: the DANFCE of an NFC-e (roll paper, its QR code from infNFeSupl), the
// DACTE of a CT-e and the DAMDFE of an MDF-e (A4, the key's Code 128 bar code and the QR
// code of infCTeSupl / infMDFeSupl). A document without its protocol prints as such.
#include <QByteArray>
#include <QString>

namespace rpt {
struct Document;
}

namespace vendor {

// Each raises Exception when the XML does not hold its kind of document.
rpt::Document MontarDanfce(const QByteArray& xml, const QString& logotipo = {});
rpt::Document MontarDacte(const QByteArray& xml, const QString& logotipo = {});
rpt::Document MontarDamdfe(const QByteArray& xml, const QString& logotipo = {});

// The document as a PDF file, or on a printer (empty: the default).
void GravarDocumentoPdf(const rpt::Document& doc, const QString& caminhoPdf, const QString& tipo);
void ImprimirDocumento(const rpt::Document& doc, const QString& impressora, const QString& tipo);

}  // namespace vendor
