#pragma once
// The printed correction letter (CC-e) of an NF-e, laid out from its procEventoNFe through
// platform/report: issuer, access key, sequence, date and time, protocol, the correction and
// the layout's condition of use.
#include <QByteArray>
#include <QString>

namespace rpt {
struct Document;
}

namespace vendor {

// Raises Exception when the XML holds no correction letter.
rpt::Document MontarCCe(const QByteArray& xml, const QString& logotipo = {});
void GravarCCePdf(const QByteArray& xml, const QString& caminhoPdf, const QString& logotipo = {});
void ImprimirCCeXml(const QByteArray& xml, const QString& impressora, const QString& logotipo = {});

}  // namespace vendor
