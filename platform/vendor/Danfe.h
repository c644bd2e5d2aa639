#pragma once
// The DANFE of an NF-e, laid out from its XML (an nfeProc, or a signed NFe) through
// platform/report: issuer, the access key with its Code 128 bar code, recipient, taxes,
// transport, items and additional information. The authorisation protocol prints when the
// XML carries it.
#include <QByteArray>
#include <QString>

namespace rpt {
struct Document;
class Report;
}  // namespace rpt

namespace vendor {

// Raises Exception when the XML holds no NF-e.
rpt::Document MontarDanfe(const QByteArray& xml, const QString& logotipo = {});
void GravarDanfePdf(const QByteArray& xml, const QString& caminhoPdf, const QString& logotipo = {});
void ImprimirDanfeXml(const QByteArray& xml, const QString& impressora, const QString& logotipo = {});

}  // namespace vendor
